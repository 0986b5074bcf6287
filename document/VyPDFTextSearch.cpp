/*
 * Searches for text one match per call, either in the page text or in the comments of annotations.
 * The caller keeps a state object and hands it to find again: its last match sets where the next
 * call resumes, while wraps and finished record the way around the document. Both searches go page
 * by page with stepPage, wrap at the document's end and stop when they come back to where they
 * began. A comment is first laid out as a text document, so rich text is matched by its words and
 * not its markup.
 */
#include "VyPDFTextSearch.h"

#include "VyPDFAnnotationHelper.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VyProgressReportInterface.h"

#include <fpdf_text.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTime>

#include <climits>

namespace {

constexpr int ReportIntervalMs = 40;

void startProgress(VyProgressReportInterface *p_progress, int p_pageCount)
{
    if (!p_progress)
        return;
    p_progress->setMaximum(p_pageCount);
    // The interval travels as a time of day: 40 ms is 00:00:00.040.
    p_progress->setThrottling(true, QTime(0, 0).addMSecs(ReportIntervalMs));
}

// Steps to the next page in the search direction, wrapping around the
// document; true when the search has come back to where it started.
bool stepPage(int &p_page, int &p_wraps, int p_step, int p_pageCount, int p_startPage)
{
    p_page += p_step;
    if (p_step > 0 && p_page >= p_pageCount) {
        p_page = 0;
        ++p_wraps;
    } else if (p_step < 0 && p_page < 0) {
        p_page = p_pageCount - 1;
        --p_wraps;
    }
    // The start page is visited twice, as its part on the other side of the start position comes
    // last. With 3 pages, a forward search from page 1 goes 1, 2, 0, 1, and the step to 2 ends it.
    // From page 2 there is no higher page, so there the second wrap ends it.
    if (p_step > 0)
        return p_wraps > 0 && (p_page > p_startPage || p_wraps > 1);
    return p_wraps < 0 && (p_page < p_startPage || p_wraps < -1);
}

// Rich text of a comment, laid out without fetching anything it refers to.
class VyCommentTextDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

bool VyPDFDocumentTextSearch::find(VyPDFDocumentTextSearchResult &p_state, bool p_wholeWords, bool p_matchCase,
                                   bool p_forward, VyProgressReportInterface *p_progress)
{
    // Copied first, because the resume position below comes from the match that clearMatch takes
    // out.
    const VyPDFDocumentTextSearchResult previous = p_state;
    p_state.clearMatch();
    if (p_state.text.isEmpty() || p_state.finished || !m_document)
        return false;
    int page = p_state.startPage;
    int position = p_state.startPosition;
    if (previous.matchPage >= 0 && previous.matchStart >= 0 && previous.matchLength >= 1
        && previous.matchEnd >= previous.matchStart) {
        page = previous.matchPage;
        // matchEnd is the last matched character itself: after a match from 10 to 14 the search
        // resumes at 15 forward or at 9 backward.
        position = p_forward ? previous.matchEnd + 1 : previous.matchStart - 1;
    }
    const int pageCount = m_document->pageCount();
    if (page < 0 || page >= pageCount)
        return false;
    startProgress(p_progress, pageCount);
    const int step = p_forward ? 1 : -1;
    const unsigned long flags = (p_wholeWords ? FPDF_MATCHWHOLEWORD : 0) | (p_matchCase ? FPDF_MATCHCASE : 0);
    bool firstPage = true;
    for (;;) {
        // Counts the pages walked in either direction. Of 10 pages, start 7 and page 2 after a
        // forward wrap give 10 + 2 - 7 = 5; start 2 and page 9 after a backward wrap give -(-10 +
        // 9 - 2) = 3.
        if (p_progress)
            p_progress->setValue(step * (pageCount * p_state.wraps + page - p_state.startPage));
        // A page loaded only to be searched is let go again unless it holds
        // the match: a search through a long document keeps no more pages.
        const bool wasLoaded = m_document->isPageLoaded(page);
        QSharedPointer<VyPDFPage> pdfPage = m_document->page(page, true).toStrongRef();
        VyPDFPageText *text = pdfPage ? pdfPage->pageText() : nullptr;
        const int count = text && text->isLoaded() ? text->charCount() : 0;
        // A search that continues behind the page's last character (or
        // before its first) has nothing more to find on this page.
        const bool beyond = firstPage && (p_forward ? position >= count : position < 0);
        // Without the beyond test the clamp below would pull position 100 of 100 characters back
        // to 99, and a match on the last character alone would be found again.
        if (count > 0 && !beyond) {
            int start = firstPage ? position : (p_forward ? 0 : INT_MAX);
            start = qBound(0, start, count - 1);
            // The copy carries the wraps and match count so far, and p_state stays without a match
            // when this one is refused below.
            VyPDFDocumentTextSearchResult found = p_state;
            {
                // PDFium is not thread-safe, so the search handle is opened, used and closed under
                // one lock.
                VyPDFEngineLocker locker;
                FPDF_SCHHANDLE handle = FPDFText_FindStart(
                        text->textPage(), reinterpret_cast<FPDF_WIDESTRING>(p_state.text.utf16()), flags, start);
                if (handle && (p_forward ? FPDFText_FindNext(handle) : FPDFText_FindPrev(handle))) {
                    found.matchPage = page;
                    found.matchStart = FPDFText_GetSchResultIndex(handle);
                    found.matchLength = FPDFText_GetSchCount(handle);
                    found.matchEnd = found.matchStart + found.matchLength - 1;
                }
                FPDFText_FindClose(handle);
            }
            if (found.hasMatch()) {
                // Back on the start page after a wrap, the matches on the near side of the start
                // position belong to the first pass. For a forward search begun at 50, a match at
                // 20 is still new and one at 60 ends the search.
                if (page == p_state.startPage
                    && ((p_forward && p_state.wraps > 0 && found.matchStart >= p_state.startPosition)
                        || (!p_forward && p_state.wraps < 0 && p_state.startPosition >= found.matchEnd))) {
                    p_state.finished = true;
                    return false;
                }
                p_state = found;
                ++p_state.matchCount;
                return true;
            }
        }
        if (!wasLoaded) {
            // The strong reference held here goes before the document is asked to release the
            // page.
            pdfPage.reset();
            m_document->releasePage(page);
        }
        firstPage = false;
        if (stepPage(page, p_state.wraps, step, pageCount, p_state.startPage)) {
            p_state.finished = true;
            return false;
        }
    }
}

VyPDFAnnotationTextSearchResult VyPDFAnnotationTextSearch::stateForPage(const QString &p_text, int p_page)
{
    // On a page without comments the start is a null comment, and find then moves straight on to
    // the next page.
    const QList<VyPDFComment> comments = commentsOfPage(p_page);
    return VyPDFAnnotationTextSearchResult(p_text, m_document ? m_document->handle() : nullptr,
                                           comments.isEmpty() ? VyPDFComment() : comments.first(), p_page, 0);
}

QList<VyPDFComment> VyPDFAnnotationTextSearch::commentsOfPage(int p_page)
{
    QList<VyPDFComment> comments;
    if (!m_document || !m_document->handle())
        return comments;
    QList<QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT>> popups;
    VyPDFAnnotationHelper::popupsOfPage(m_document->handle(), p_page, popups);
    for (const auto &pair : qAsConst(popups))
        comments << VyPDFComment {pair.first, pair.second};
    return comments;
}

QString VyPDFAnnotationTextSearch::commentText(const VyPDFComment &p_comment, bool *p_rich)
{
    // The annotation's own text when it has one, else its pop-up's; rich
    // text before the plain contents.
    auto textOf = [p_rich](VYPDF_ANNOTDICT p_annotation) {
        *p_rich = VyPDFAnnotDict_HasRichText(p_annotation);
        return *p_rich ? VyPDFAnnotationHelper::annotationRichText(p_annotation)
                       : VyPDFAnnotationHelper::annotationContents(p_annotation);
    };
    *p_rich = false;
    VYPDF_ANNOTDICT annotation = p_comment.annotation;
    // An unsupported annotation, or one with neither key, leaves the text to its pop-up.
    if (annotation && VyPDFAnnotationHelper::isSupportedAnnotation(annotation)
        && (VyPDFAnnotDict_HasKey(annotation, "RC") || VyPDFAnnotDict_HasKey(annotation, "Contents")))
        return textOf(annotation);
    return p_comment.popup ? textOf(p_comment.popup) : QString();
}

VyPDFAnnotationTextSearch::Match VyPDFAnnotationTextSearch::findInComment(const QString &p_text, int p_startPosition,
                                                                          const VyPDFComment &p_comment, int p_page,
                                                                          bool p_wholeWords, bool p_matchCase,
                                                                          bool p_forward)
{
    Match match;
    if (p_comment.isNull() || p_text.isEmpty() || p_page < 0)
        return match;
    VyPDFEngineLocker locker;
    bool rich = false;
    const QString text = commentText(p_comment, &rich);
    VyCommentTextDocument document;
    if (rich)
        document.setHtml(text);
    else
        document.setPlainText(text);
    // Brings INT_MAX, the start of a backward search, down to the last cursor position: plain
    // "abc" counts 4 characters with its closing paragraph separator, so 3.
    const int start = qBound(0, p_startPosition, qMax(0, document.characterCount() - 1));
    QTextDocument::FindFlags flags;
    if (p_wholeWords)
        flags |= QTextDocument::FindWholeWords;
    if (p_matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (!p_forward)
        flags |= QTextDocument::FindBackward;
    const QTextCursor found = document.find(p_text, start, flags);
    if (found.isNull())
        return match;
    match.comment = p_comment;
    match.page = p_page;
    match.start = found.selectionStart();
    match.end = found.selectionEnd();
    return match;
}

bool VyPDFAnnotationTextSearch::find(VyPDFAnnotationTextSearchResult &p_state, bool p_wholeWords, bool p_matchCase,
                                     bool p_forward, VyProgressReportInterface *p_progress)
{
    const VyPDFAnnotationTextSearchResult previous = p_state;
    p_state.clearMatch();
    if (p_state.text.isEmpty() || p_state.finished || !p_state.document || !m_document)
        return false;
    QList<VyPDFComment> comments = commentsOfPage(p_state.startPage);
    // If the start comment is not on the page, the index past the list lets a forward search cover
    // the whole page after wrapping and makes a backward one end there at once.
    const int startIndex = comments.contains(p_state.start) ? comments.indexOf(p_state.start) : comments.size();
    VyPDFComment comment = p_state.start;
    int page = p_state.startPage;
    int position = p_state.startPosition;
    if (previous.hasMatch()) {
        comment = previous.match;
        page = previous.matchPage;
        // Here matchEnd is the cursor position behind the match, so going forward needs no + 1,
        // unlike in the page text search.
        position = p_forward ? previous.matchEnd : previous.matchStart - 1;
    }
    const int pageCount = m_document->pageCount();
    if (page < 0 || page >= pageCount)
        return false;
    startProgress(p_progress, pageCount);
    const int step = p_forward ? 1 : -1;
    if (page != p_state.startPage)
        comments = commentsOfPage(page);
    // A comment no longer listed gives an index past the list, and the loop moves on to the next
    // page.
    int index = comments.isEmpty() ? -1 : (comments.contains(comment) ? comments.indexOf(comment) : comments.size());
    bool firstComment = true;
    for (;;) {
        if (p_progress)
            p_progress->setValue(step * (pageCount * p_state.wraps + page - p_state.startPage));
        if (index < 0 || index >= comments.size()) {
            if (stepPage(page, p_state.wraps, step, pageCount, p_state.startPage)) {
                p_state.finished = true;
                return false;
            }
            comments = commentsOfPage(page);
            index = comments.isEmpty() ? -1 : (p_forward ? 0 : comments.size() - 1);
            // The resume position belongs to the comment the search came from and must not be used
            // on another page's comments.
            firstComment = false;
            continue;
        }
        // Ends the search by list index before any text is read. With the start at index 2 of 5, a
        // wrapped forward search covers 0 and 1 and ends at 2; a wrapped backward one covers 4, 3
        // and 2 and ends at 1.
        if (page == p_state.startPage
            && ((p_forward && p_state.wraps > 0 && index >= startIndex)
                || (!p_forward && p_state.wraps < 0 && index < startIndex))) {
            p_state.finished = true;
            return false;
        }
        const int from = firstComment ? position : (p_forward ? 0 : INT_MAX);
        firstComment = false;
        const Match m =
                findInComment(p_state.text, from, comments.at(index), page, p_wholeWords, p_matchCase, p_forward);
        if (m.isValid()) {
            // The start comment itself can be searched again after a backward wrap: with start
            // position 30, a match from 40 to 45 is new, while one ending at 30 or before was met
            // in the first pass.
            if (page == p_state.startPage && m.comment == p_state.start
                && ((p_forward && p_state.wraps > 0 && m.start >= p_state.startPosition)
                    || (!p_forward && p_state.wraps < 0 && m.end <= p_state.startPosition))) {
                p_state.finished = true;
                return false;
            }
            p_state.match = m.comment;
            p_state.matchPage = m.page;
            p_state.matchStart = m.start;
            p_state.matchEnd = m.end;
            ++p_state.matchCount;
            return true;
        }
        // May leave the list at either end; the check at the top of the loop then changes the
        // page.
        index += step;
    }
}
