#pragma once

#include <fpdfview.h>
#include <vypdf_annot.h>

#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QVector>

class VyPDFPage;

// An inclusive range of character indices of a page's text.
struct VyPDFCharRange
{
    int first = 0;
    int last = -1;
    bool operator==(const VyPDFCharRange &o) const { return first == o.first && last == o.last; }
};

// A run of characters on one line with one angle, with the areas painting
// and hit tests use. Polygons are in PDF user space and run start-bottom,
// end-bottom, end-top, start-top (start and end in reading direction,
// bottom on the descent side).
struct VyPDFTextSpan
{
    int first = 0;
    int last = -1;
    double angle = 0; // radians, the text page's angle of the first character
    QRectF boundingRect;
    QPolygonF quad;
    QPolygonF leftExtension; // the line continued before its start by the page diagonal
    QRectF leftExtensionRect;
    QPolygonF rightExtension; // and after its end
    QRectF rightExtensionRect;
};

// The quad of one character, same point order.
struct VyPDFCharQuad
{
    QPolygonF quad;
    QRectF boundingRect;
};

// The characters carrying one headline tag (level and group).
struct VyPDFTextTagRun
{
    int level = 0;
    int group = 0;
    // The stretches of consecutive tagged characters, in text order; a
    // stretch may run over a line break.
    QList<VyPDFCharRange> ranges;
    // The same characters as line spans.
    QList<VyPDFTextSpan> spans;
};

// Where a point lies relative to the text (VyPDFPageText::charIndexAtPoint).
enum VyPDFTextHitKind : int {
    VyPDFTextHitNone = 0,
    VyPDFTextHitOnChar = 1,
    VyPDFTextHitNearest = 2, // in a line, nearest character
    VyPDFTextHitLineStart = 3, // left of a line (or nothing found)
    VyPDFTextHitLineEnd = 4 // right of a line
};

// Load states of a page text.
enum VyPDFPageTextLoadState : int {
    VyPDFPageTextNotLoaded = -2,
    VyPDFPageTextLoaded = 0,
    VyPDFPageTextNoPage = 1, // no page or no engine document
    VyPDFPageTextEngineFailed = 2, // the engine text page could not be loaded
    VyPDFPageTextLoading = 3
};

// The text model of one loaded page, over the engine's text page: the
// page's characters as line spans with quads that follow rotated text,
// hit tests, caret and word moves, the page's text selection and one
// highlighted range (the current search hit), the selected text, and the
// headline tags the table of contents is made from. Built once from the
// page content; after a content change the page makes a new one. Used from
// the GUI thread; engine calls hold the engine lock.
//
// A caret position is a double: its whole part is a character index, its
// fraction the side (index itself: before the character, index + 0.99999:
// after it).
class VyPDFPageText
{
public:
    // Headline tags are marks of this name on text objects, with the
    // integer parameters "Tag" (level) and "Group".
    static const char *const TagMarkName;
    static constexpr double AfterChar = 0.99999;

    explicit VyPDFPageText(VyPDFPage *p_page);
    virtual ~VyPDFPageText();
    Q_DISABLE_COPY(VyPDFPageText)

    int loadState() const { return m_loadState; }
    bool isLoaded() const { return m_loadState == VyPDFPageTextLoaded; }
    FPDF_TEXTPAGE textPage() const { return m_textPage; }
    VyPDFPage *page() const { return m_page; }
    // Number of characters; -1 without engine text page.
    int charCount() const;

    // Selection.
    void setSelection(int p_first, int p_last, bool p_wholeObjects);
    void selectInRect(const QRectF &p_rect, bool p_wholeObjects);
    void selectAll();
    // Takes ranges kept while the text was not made (valid, in order).
    void setSelectedRanges(const QList<VyPDFCharRange> &p_ranges);
    void clearSelection();
    bool hasSelection() const { return !m_selectedRanges.isEmpty(); }
    int selectionFirst() const;
    int selectionLast() const;
    const QList<VyPDFCharRange> &selectedRanges() const { return m_selectedRanges; }
    const QList<VyPDFTextSpan> &selectionSpans();
    bool selectionContains(const QPointF &p_point);
    // Appends the selected text as UTF-16LE: generated spaces as spaces,
    // a line-end hyphen as "-", a line feed between spans.
    void selectedText(QByteArray &p_out);
    // Appends the text of character ranges as UTF-16LE: generated spaces
    // kept, generated line breaks left out, a line-end hyphen as "-", a
    // line feed between two ranges.
    void textOfRanges(const QList<VyPDFCharRange> &p_ranges, QByteArray &p_out) const;
    void extendSelectionToObjects();
    void mergeSelectedRanges();

    // Comments over the selection: kinds 1 to 4 a text markup (highlight,
    // underline, squiggly underline, strike-out) in the colour, 5 a link;
    // the annotation made is appended with the page index. Nothing for
    // another kind or without a selection.
    void createMarkupAnnotation(int p_kind, QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations, const QColor &p_color);

    // Highlight (the current search hit).
    void setHighlight(int p_first, int p_last);
    void clearHighlight() { m_highlightSpans.clear(); }
    bool hasHighlight() const { return !m_highlightSpans.isEmpty(); }
    const QList<VyPDFTextSpan> &highlightSpans() const { return m_highlightSpans; }
    QRectF highlightBoundingRect() const;

    // Geometry and hit tests.
    // The spans of the whole page (made on first use).
    const QList<VyPDFTextSpan> &lineSpans() const;
    void buildSpans(const QList<VyPDFCharRange> &p_ranges, QList<VyPDFTextSpan> &p_spans) const;
    bool charQuad(int p_index, VyPDFCharQuad &p_quad) const;
    bool isOnText(const QPointF &p_point) const;
    double charIndexAtPoint(const QPointF &p_point, bool p_nearest, bool p_useLineEnds, int *p_hitKind) const;
    bool caretLine(double p_position, QLineF &p_line) const;
    bool wordAt(double p_position, double &p_start, double &p_end) const;

    // Caret moves: the new position, or a negative value; the flag is set
    // when the move ran off the page's end (forward) or start (backward).
    double nextPosition(double p_position, bool *p_offPage) const;
    double previousPosition(double p_position, bool *p_offPage) const;
    double nextWordStart(double p_position, bool *p_offPage) const;
    double previousWordStart(double p_position, bool *p_offPage) const;
    double nextLinePosition(double p_position, bool *p_offPage) const;
    double previousLinePosition(double p_position, bool *p_offPage) const;

    // Headline tags.
    void setHeadlineTag(int p_level, int p_group, const QList<VyPDFCharRange> &p_ranges);
    QList<VyPDFTextTagRun> tagRuns() const;
    // Whether any text object of a loaded page (forms included) carries a
    // headline tag; reads the page objects only, no text is made.
    static bool pageHasTags(FPDF_PAGE p_page);
    QSet<QPair<int, int>> tagsInRanges(const QList<VyPDFCharRange> &p_ranges) const;
    int maxTagGroup() const;
    void removeHeadlineTags(const QSet<QPair<int, int>> &p_tags);

    // The rectangle (PDF user space, top the larger y) and the quad points
    // (8 floats each: upper start, upper end, lower start, lower end) a
    // text-markup or link annotation over the selection takes; false
    // without selection.
    bool selectionMarkupGeometry(QRectF &p_rect, QVector<float> &p_quadPoints);

private:
    void load();
    void markStale() { m_selectionStale = true; }
    int charType(int p_index) const;
    // Appends character p_index as selectedText and textOfRanges give it.
    void appendCharText(int p_index, QByteArray &p_out) const;
    unsigned unicodeAt(int p_index) const;
    double charAngle(int p_index) const;
    bool isGenerated(int p_index) const { return charType(p_index) == 1; }
    bool isSeparator(int p_index) const;
    FPDF_PAGEOBJECT charObject(int p_index) const;
    // The valid (level, group) of a text object's headline mark.
    static bool objectTag(FPDF_PAGEOBJECT p_object, int &p_level, int &p_group);
    int spanOfChar(int p_index) const;
    int firstRealChar(const VyPDFTextSpan &p_span) const;
    int lastRealChar(const VyPDFTextSpan &p_span) const;
    double lineMove(double p_position, bool p_down, bool *p_offPage) const;
    QList<FPDF_PAGEOBJECT> objectsOfRanges(const QList<VyPDFCharRange> &p_ranges) const;
    void regenerateContent();

    int m_loadState = VyPDFPageTextNotLoaded;
    FPDF_TEXTPAGE m_textPage = nullptr;
    VyPDFPage *m_page = nullptr;
    int m_count = 0;
    mutable QList<VyPDFTextSpan> m_lineSpans;
    mutable bool m_lineSpansBuilt = false;
    QList<VyPDFCharRange> m_selectedRanges;
    bool m_selectionStale = false;
    QList<VyPDFTextSpan> m_selectionSpans;
    QList<VyPDFTextSpan> m_highlightSpans;
};
