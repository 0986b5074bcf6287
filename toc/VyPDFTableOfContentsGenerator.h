#pragma once

#include "VyPDFPageText.h"

#include <vypdf_annot.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QWidget;
class VyPDFDocument;
class VyPDFDocumentView;
class VyPDFPage;
class VyTextDocument;

// One stretch of a headline's characters with where it lies on its page
// (unrotated page space, y up) and its reading-order key.
struct VyPDFTOCHeadlineRange
{
    VyPDFCharRange chars;
    QRectF boundingRect;
    QVector<QPointF> points;
    // Smaller keys lie higher on the page as it is shown.
    double key = 0;
};

// A tagged headline collected from a page.
struct VyPDFTOCHeadline
{
    // Before any contents page is inserted.
    int pageIndex = 0;
    int level = 0;
    int group = 0;
    // Top to bottom as the page is shown.
    QList<VyPDFTOCHeadlineRange> ranges;
    QString text;
    // One zero-based counter per level from 1 to level; -1 for a level that
    // was skipped.
    QVector<int> numbering;
    // Quarter turns of the page, for the link target's corner.
    int pageRotation = 0;
};

// One laid-out line of the contents (a headline or the main headline).
// Positions are page-space points of the contents page, y up; a text
// document's position is its upper left corner.
struct VyPDFTOCEntry
{
    VyPDFTOCEntry() = default;
    ~VyPDFTOCEntry() { releaseTextDocuments(); }
    Q_DISABLE_COPY(VyPDFTOCEntry)
    void releaseTextDocuments();

    VyTextDocument *textDocument = nullptr;
    QPointF textPosition;
    VyTextDocument *pageNrDocument = nullptr;
    QPointF pageNrPosition;
    VyTextDocument *numberingDocument = nullptr;
    QPointF numberingPosition;
    QRectF linkRect;
    // In the document after the contents pages are inserted.
    int tocPageIndex = -1;
    int sourcePageIndex = -1;
    int targetPageIndex = -1;
    // The corner of the headline's first stretch shown upper left.
    QPointF targetPoint;
    // Level − 1; -1 for the main headline.
    int styleIndex = -1;
    bool isMainHeadline = false;
    // A null line draws nothing.
    QLineF leaderLine;
};

// Makes contents pages from the headlines tagged on a document's pages:
// collects them in reading order and numbers them, lays out one line per
// headline under an optional main headline, draws previews and writes the
// pages into the document with leader lines and links to the headlines.
// One generator serves one run of the generate command; GUI thread.
class VyPDFTableOfContentsGenerator : public QObject
{
    Q_OBJECT
public:
    // The look of one headline level. Lengths in points.
    struct HeadlineStyle
    {
        HeadlineStyle();
        double indentation = 0;
        bool pageNrEnabled = true;
        double pageNrSpacing = 14.173228346456693;
        double numberingSpacing = 7.086614173228346;
        double spacing = 0;
        QByteArray fontId;
        double fontSize = 12.0;
        QColor color = QColor(0, 0, 0);
        bool addLink = true;
        bool lineEnabled = false;
        double lineStrokeWidth = 1.0;
        QColor lineColor = QColor(0, 0, 0);
        QVector<float> lineDashPattern;
        float lineDashOffset = 0;
        double lineGap = 3.0;
        bool numberingEnabled = false;
        // 0 digits, 1 upper-case letter, 2 lower-case letter.
        int numberingType = 0;
        // 0 the own level, 1 parent and own level, 2 every level.
        int numberingParentType = 0;
        QString numberingPrefix;
        QString numberingDelimiter = QStringLiteral(".");
        QString numberingPostfix = QStringLiteral(")");
    };

    // What one run makes: page size and margins, where the pages go, the
    // main headline and the six levels' styles. Lengths in points.
    struct Options
    {
        Options();
        double pageWidth = 595.275590551181;
        double pageHeight = 841.8897637795275;
        int insertAtPageIndex = 0;
        double marginLeft = 56.69291338582677;
        double marginTop = 56.69291338582677;
        double marginRight = 56.69291338582677;
        double marginBottom = 56.69291338582677;
        bool mainHeadlineEnabled = true;
        QString mainHeadlineTitle;
        QByteArray mainHeadlineFontId;
        double mainHeadlineFontSize = 24.0;
        QColor mainHeadlineColor = QColor(0, 0, 0);
        // 0 left, 1 centre, 2 right.
        int mainHeadlineAlignment = 0;
        double mainHeadlineSpacing = 28.346456692913385;
        HeadlineStyle headlineStyles[6];
    };

    // p_documentView is the document view (a VyPDFDocumentView).
    VyPDFTableOfContentsGenerator(QWidget *p_documentView, VyPDFDocument *p_document, const Options &p_options);
    ~VyPDFTableOfContentsGenerator() override;

    Options &options() { return m_options; }
    const Options &options() const { return m_options; }
    const QList<VyPDFTOCHeadline *> &headlines() const { return m_headlines; }
    const QList<VyPDFTOCEntry *> &entries() const { return m_entries; }
    VyPDFDocument *document() const { return m_document; }

    // Reads the tagged headlines of every page; true when there is one.
    bool collectHeadlines();
    // Lays the contents out with the current options; false, with the
    // reason in layoutFailure(), when it cannot.
    bool layout();
    QString layoutFailure() const { return m_layoutFailure; }
    // The contents page p_pageIndex (document index after insertion) drawn
    // at p_scale times the screen's scale; null when nothing can be drawn.
    QImage renderPreviewPage(int p_pageIndex, double p_scale) const;
    // Inserts the laid-out pages into the document; false, with the
    // document unchanged, when there is nothing to write.
    bool writeToDocument();
    // A link on contents page p_pageIndex to the XYZ point of a page.
    VYPDF_ANNOTDICT createLink(const QRectF &p_rect, int p_pageIndex, int p_targetPageIndex,
                               const QPointF &p_targetPoint);

    // One number of a numbering text; a skipped level (counter below 0)
    // shows "0".
    static QString formatNumber(int p_counter, int p_type);
    QString numberingText(const VyPDFTOCHeadline &p_headline) const;
    // From a laid-out document's upper left corner to the start of its
    // first glyph and the end of its last glyph, on their baselines.
    static QPointF textStartPoint(const VyTextDocument *p_document);
    static QPointF textEndPoint(const VyTextDocument *p_document);
    // "ArialMT" by its exact name, else the standard Helvetica; empty
    // without a font database.
    static QByteArray defaultFontId();

private:
    void clearEntries();
    void clearHeadlines();
    // The headlines of one page.
    void collectPage(int p_index, VyPDFPage *p_page);
    void numberHeadlines();
    // One pass over the headlines with page-number column p_pageNrWidth;
    // the number of contents pages it took.
    int layoutPass(const QRectF &p_content, int p_firstPage, double p_pageNrWidth, const QVector<double> &p_numbering);
    double pageNumberColumn(int p_digits, int p_deepest) const;
    VyTextDocument *createTextDocument(const HeadlineStyle &p_style, const QString &p_text, int p_alignment,
                                       int p_verticalAlignment, double p_width, double p_height) const;
    VyPDFDocumentView *view() const;

    QWidget *m_documentView;
    VyPDFDocument *m_document;
    Options m_options;
    QList<VyPDFTOCHeadline *> m_headlines;
    QList<VyPDFTOCEntry *> m_entries;
    QString m_layoutFailure;
};
