#pragma once

#include <fpdfview.h>
#include <vypdf_annot.h>

#include <QList>
#include <QObject>
#include <QString>

class VyPDFDocument;
class VyProgressReportInterface;

// Where a page-text search stands between two steps.
struct VyPDFDocumentTextSearchResult
{
    VyPDFDocumentTextSearchResult() = default;
    VyPDFDocumentTextSearchResult(const QString &p_text, int p_startPage, int p_startPosition)
        : text(p_text), startPage(p_startPage), startPosition(p_startPosition)
    { }

    QString text;
    int matchPage = -1;
    int matchStart = -1;
    int matchEnd = -2; // last character of the match (inclusive)
    int matchLength = 0;
    int startPage = -1;
    int startPosition = 0;
    int wraps = 0; // passes over the last (forward) or first (backward) page
    bool finished = false;
    int matchCount = 0;

    bool isValid() const { return !text.isEmpty() && startPage >= 0; }
    bool hasMatch() const { return matchPage >= 0 && matchStart >= 0 && matchLength > 0 && matchEnd >= matchStart; }
    bool isFinished() const { return finished; }
    void clearMatch()
    {
        matchPage = -1;
        matchStart = -1;
        matchEnd = -2;
        matchLength = 0;
    }
};

// A comment of a page as the comment search sees it: its pop-up and its
// annotation (either may be null).
struct VyPDFComment
{
    VYPDF_ANNOTDICT popup = nullptr;
    VYPDF_ANNOTDICT annotation = nullptr;
    bool operator==(const VyPDFComment &o) const { return popup == o.popup && annotation == o.annotation; }
    bool isNull() const { return !popup && !annotation; }
};

// Where a comment search stands between two steps.
struct VyPDFAnnotationTextSearchResult
{
    VyPDFAnnotationTextSearchResult() = default;
    VyPDFAnnotationTextSearchResult(const QString &p_text, FPDF_DOCUMENT p_document, const VyPDFComment &p_start,
                                    int p_startPage, int p_startPosition)
        : text(p_text), document(p_document), startPage(p_startPage), start(p_start), startPosition(p_startPosition)
    { }

    QString text;
    VyPDFComment match;
    int matchPage = -1;
    int matchStart = -1;
    int matchEnd = -1; // position after the last matched character
    FPDF_DOCUMENT document = nullptr; // the engine document searched
    int startPage = -1;
    VyPDFComment start;
    int startPosition = 0;
    int wraps = 0;
    bool finished = false;
    int matchCount = 0;

    bool isValid() const { return !text.isEmpty() && startPage >= 0; }
    bool hasMatch() const { return !match.isNull() && matchPage >= 0 && matchStart >= 0 && matchEnd >= matchStart; }
    bool isFinished() const { return finished; }
    void clearMatch()
    {
        match = VyPDFComment();
        matchPage = -1;
        matchStart = -1;
        matchEnd = -1;
    }
};

// One step of a search through the text of a document's pages: from the
// state's position to the next (or previous) match, wrapping around the
// document once. All state lives in the record the caller keeps.
class VyPDFDocumentTextSearch : public QObject
{
    Q_OBJECT

public:
    explicit VyPDFDocumentTextSearch(VyPDFDocument *p_document) : m_document(p_document) { }

    // Moves the state to the next match; true when there is one. With a
    // progress reporter, its maximum becomes the page count and it follows
    // the pages searched (at most one report per 40 ms).
    bool find(VyPDFDocumentTextSearchResult &p_state, bool p_wholeWords, bool p_matchCase, bool p_forward,
              VyProgressReportInterface *p_progress);

private:
    VyPDFDocument *m_document;
};

// The same over the texts of comments: their rich text or contents as
// plain text, searched with QTextDocument (external resources blocked).
// Comments are listed and read through the annotation functions of the
// document model; a subclass may supply them itself.
class VyPDFAnnotationTextSearch : public QObject
{
    Q_OBJECT

public:
    struct Match
    {
        VyPDFComment comment;
        int page = -1;
        int start = -1;
        int end = -1;
        bool isValid() const { return !comment.isNull() && page >= 0 && start >= 0 && end >= start; }
    };

    explicit VyPDFAnnotationTextSearch(VyPDFDocument *p_document) : m_document(p_document) { }

    // A state starting at the first comment of the page, position 0.
    VyPDFAnnotationTextSearchResult stateForPage(const QString &p_text, int p_page);

    bool find(VyPDFAnnotationTextSearchResult &p_state, bool p_wholeWords, bool p_matchCase, bool p_forward,
              VyProgressReportInterface *p_progress);
    Match findInComment(const QString &p_text, int p_startPosition, const VyPDFComment &p_comment, int p_page,
                        bool p_wholeWords, bool p_matchCase, bool p_forward);

protected:
    // The comments of a page in their order, and the text of a comment:
    // the annotation's rich text (*p_rich set) or contents, else its
    // pop-up's; empty when it has none.
    virtual QList<VyPDFComment> commentsOfPage(int p_page);
    virtual QString commentText(const VyPDFComment &p_comment, bool *p_rich);

private:
    VyPDFDocument *m_document;
};
