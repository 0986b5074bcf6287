/*
 * Builds a table of contents from the heading tags of a PDF's pages and inserts it as new pages.
 * collectHeadlines reads, sorts and numbers the tagged headlines, layout turns them into
 * positioned entries, renderPreviewPage paints those entries into an image, and writeToDocument
 * puts the same entries into the document. Both lists, m_headlines and m_entries, must be filled
 * before previewing or writing, which otherwise refuse. Stored positions count y upward from the
 * page's lower edge, while text documents count it downward from their own top.
 */
#include "VyPDFTableOfContentsGenerator.h"

#include "VyPDFCommentPopupManager.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFDocumentSingleViewBase.h"
#include "VyPDFDocumentView.h"

#include "VyPDFTextFragWriter.h"
#include "VyTextBlock.h"
#include "VyTextDocument.h"
#include "VyTextLine.h"

#include "VyFTDefaultFaces.h"
#include "VyFTFontDatabase.h"
#include "VyFTFontMetrics.h"
#include "VyFTGlyphRun.h"
#include "VyFTLibrary.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFEngineAccess.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyReport.h"

#include "VyApplication.h"

#include <fpdf_pageobj.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Negative spacings count as none, so they cannot pull entries over each other. A NaN also becomes
// 0, because it fails the comparison.
double atLeastZero(double p_value)
{
    return p_value > 0 ? p_value : 0;
}

double screenScale()
{
    VyApplication *app = VyApplication::instance();
    return app ? app->dpiScale() : 1.0;
}

// The face a font id names, else the standard Helvetica.
VyFTFaceHandle *faceOfFontId(const QByteArray &p_fontId)
{
    VyFTLibrary *fonts = VyFTLibrary::instance();
    VyFTFontDatabase *database = fonts->database();
    VyFTCache *cache = fonts->cache();
    if (!database || !cache)
        return nullptr;
    // An empty id skips the lookup and goes straight to the fallback face. The result can still be
    // null, when the fonts are not set up or the fallback face is not found either.
    const VyFTFontDBFace *face = p_fontId.isEmpty() ? nullptr : database->faceFromFontId(p_fontId);
    if (!face)
        face = database->standardFace(4);
    return face ? cache->faceHandle(face, true) : nullptr;
}

// Control characters other than the line feed leave a headline's text.
QString plainHeadlineText(const QString &p_text)
{
    QString out;
    out.reserve(p_text.size());
    for (const QChar c : p_text) {
        // Drops 0x00 to 0x1F except the line feed, 0x7F, and 0x80 to 0x9F. Tabs go without a
        // replacement, so "1", tab, "Intro" becomes "1Intro"; the no-break space 0xA0 stays.
        if (c == QLatin1Char('\n')
            || !(c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0)))
            out.append(c);
    }
    return out;
}

bool isBlank(const VyFTPositionedGlyph &p_glyph)
{
    return p_glyph.info.kind == VyFTGlyphInfo::WhiteSpace || p_glyph.info.kind == VyFTGlyphInfo::Tab;
}

// The glyphs of a line in order, each with its run.
struct LineGlyph
{
    const VyTextLineRun *run;
    const VyFTPositionedGlyph *glyph;
};

// The result holds pointers into the line's runs, not copies, so it must not be kept across a new
// layout of the document. Runs without a glyph run are passed over.
QVector<LineGlyph> lineGlyphs(const VyTextLine *p_line)
{
    QVector<LineGlyph> glyphs;
    for (const VyTextLineRun *run : p_line->runs()) {
        if (!run->glyphRun)
            continue;
        for (const VyFTPositionedGlyph &g : run->glyphRun->glyphs())
            glyphs.append({run, &g});
    }
    return glyphs;
}

// The first or last line of a document that has glyphs; null without one.
const VyTextLine *edgeLine(const VyTextDocument *p_document, bool p_last)
{
    const int count = p_document->blockCount();
    for (int k = 0; k < count; ++k) {
        const VyTextBlock *block = p_document->block(p_last ? count - 1 - k : k);
        if (!block)
            continue;
        const QVector<VyTextLine *> &lines = block->lines();
        for (int j = 0; j < lines.size(); ++j) {
            const VyTextLine *line = lines.at(p_last ? lines.size() - 1 - j : j);
            // Empty lines at the edge are skipped, but a line of nothing but spaces still has
            // glyphs and is returned; edgePoint deals with its blanks.
            if (!lineGlyphs(line).isEmpty())
                return line;
        }
    }
    return nullptr;
}

// A glyph's box in document coordinates.
QRectF glyphBox(const LineGlyph &p_glyph)
{
    if (p_glyph.glyph->placedBox.isValid())
        return p_glyph.glyph->placedBox;
    // Without a placed box the position is put together: the run's position marks where the upper
    // left corner of its bounds lies, so that corner is subtracted before the glyph's own offset
    // counts.
    const QRectF bounds = p_glyph.run->glyphRun->bounds();
    return p_glyph.glyph->box.translated(p_glyph.glyph->position + p_glyph.run->position - bounds.topLeft());
}

// Finds where the visible text starts or ends: the outer edge of the first or last glyph that is
// not blank, at the height of its baseline. The y value counts down from the document's top, so
// callers subtract it from the document's position on the page. A null document gives (0, 0); one
// without glyphs gives x 0 and its full height.
QPointF edgePoint(const VyTextDocument *p_document, bool p_end)
{
    if (!p_document)
        return QPointF();
    const VyTextLine *line = edgeLine(p_document, p_end);
    if (!line)
        return QPointF(0, p_document->sizePt().height());
    const QVector<LineGlyph> glyphs = lineGlyphs(line);
    int i = p_end ? glyphs.size() - 1 : 0;
    const int stop = p_end ? 0 : glyphs.size() - 1;
    // The walk stops at the far end of the line even if that glyph is blank, so the index stays in
    // range on a line made of spaces only.
    while (i != stop && isBlank(*glyphs.at(i).glyph))
        i += p_end ? -1 : 1;
    const QRectF box = glyphBox(glyphs.at(i));
    const double v = p_document->verticalOffsetPt();
    return QPointF(p_end ? box.right() : box.left(), glyphs.at(i).run->baseline + v);
}

// The displayed upper left corner of a rectangle on a page turned by
// p_rotation quarter turns (clockwise), in unrotated page space.
QPointF shownUpperLeft(const QRectF &p_rect, int p_rotation)
{
    switch (p_rotation) {
    case 1:
        return QPointF(p_rect.left(), p_rect.top());
    case 2:
        return QPointF(p_rect.right(), p_rect.top());
    case 3:
        return QPointF(p_rect.right(), p_rect.bottom());
    default:
        return QPointF(p_rect.left(), p_rect.bottom());
    }
}

// Negative values count as 0, which still takes one digit; 99 gives 2 and 100 gives 3.
int decimalDigits(int p_value)
{
    return QString::number(std::max(p_value, 0)).size();
}

} // namespace

// ---- Records -----------------------------------------------------------------------

void VyPDFTOCEntry::releaseTextDocuments()
{
    // The entry owns its three documents. Setting the pointers to null afterwards makes a second
    // call harmless, since deleting null does nothing.
    delete textDocument;
    delete pageNrDocument;
    delete numberingDocument;
    textDocument = pageNrDocument = numberingDocument = nullptr;
}

VyPDFTableOfContentsGenerator::HeadlineStyle::HeadlineStyle() : fontId(defaultFontId()) { }

VyPDFTableOfContentsGenerator::Options::Options() : mainHeadlineFontId(defaultFontId())
{
    // Each level is indented by the same step, 72 / 2.54 or about 28.35 points, which is one
    // centimetre: level 1 starts at 0 and level 6 at five steps.
    static const double indentations[6] = {
            0, 28.346456692913385, 56.69291338582677, 85.03937007874015, 113.38582677165354, 141.73228346456693};
    for (int i = 0; i < 6; ++i)
        headlineStyles[i].indentation = indentations[i];
}

// Gives an empty id when no face is found; faceOfFontId then uses its fallback face, so an empty
// id is a valid setting.
QByteArray VyPDFTableOfContentsGenerator::defaultFontId()
{
    const VyFTFontDBFace *face = vyArialOrHelveticaFace(VyFTLibrary::instance()->database());
    return face ? face->fontId() : QByteArray();
}

// ---- Generator ------------------------------------------------------------------------

VyPDFTableOfContentsGenerator::VyPDFTableOfContentsGenerator(QWidget *p_documentView, VyPDFDocument *p_document,
                                                             const Options &p_options)
    : m_documentView(p_documentView), m_document(p_document), m_options(p_options)
{ }

// Entries and headlines are owned here and deleted. The document view and the document are only
// used, not deleted.
VyPDFTableOfContentsGenerator::~VyPDFTableOfContentsGenerator()
{
    clearEntries();
    clearHeadlines();
}

// Null when the widget is not a VyPDFDocumentView. writeToDocument then refuses, while layout and
// preview only ask for the widget to be there.
VyPDFDocumentView *VyPDFTableOfContentsGenerator::view() const
{
    return qobject_cast<VyPDFDocumentView *>(m_documentView);
}

void VyPDFTableOfContentsGenerator::clearEntries()
{
    qDeleteAll(m_entries);
    m_entries.clear();
}

void VyPDFTableOfContentsGenerator::clearHeadlines()
{
    qDeleteAll(m_headlines);
    m_headlines.clear();
}

// Returns true only if at least one headline was found. Without a view or document it returns
// before clearing, so earlier lists stay; otherwise the entries go too, since they were laid out
// from the old headlines.
bool VyPDFTableOfContentsGenerator::collectHeadlines()
{
    if (!m_documentView || !m_document)
        return false;
    clearEntries();
    clearHeadlines();
    const int count = m_document->pageCount();
    for (int i = 0; i < count; ++i) {
        // A page loaded only for this pass is given back after it, so that
        // memory does not grow with the pages.
        const bool wasLoaded = m_document->isPageLoaded(i);
        QSharedPointer<VyPDFPage> page = m_document->page(i, true).toStrongRef();
        collectPage(i, page.data());
        // The strong reference is dropped before releasePage, so that this loop does not itself
        // hold the page it gives back.
        page.reset();
        if (!wasLoaded)
            m_document->releasePage(i);
    }
    // Headlines follow the pages and, within a page, run from the displayed top down. Reading the
    // first range needs no check, as collectPage skips runs without ranges; the stable sort keeps
    // tag order for headlines at equal height.
    std::stable_sort(m_headlines.begin(), m_headlines.end(), [](const VyPDFTOCHeadline *a, const VyPDFTOCHeadline *b) {
        if (a->pageIndex != b->pageIndex)
            return a->pageIndex < b->pageIndex;
        return a->ranges.first().key < b->ranges.first().key;
    });
    // Numbering counts headlines in list order, so it has to come after the sort.
    numberHeadlines();
    return !m_headlines.isEmpty();
}

// Turns each tagged run of the page into a headline. The character ranges get a box and a key for
// their displayed height, are sorted by that key, and only then is the text read, so that it
// follows the order seen on the page.
void VyPDFTableOfContentsGenerator::collectPage(int p_index, VyPDFPage *p_page)
{
    // Untagged pages make no text.
    if (!p_page || !VyPDFPageText::pageHasTags(p_page->handle()))
        return;
    VyPDFPageText *text = p_page->pageText();
    if (!text)
        return;
    // The width and height are those of the page as displayed. For a quarter turn they are swapped
    // below to get the box of the unrotated page, in which the span points are given.
    const double w = p_page->widthPt(), h = p_page->heightPt();
    const int r = p_page->rotation() & 3;
    const bool quarter = r == 1 || r == 3;
    for (const VyPDFTextTagRun &run : text->tagRuns()) {
        // Tags come from files: levels outside 1..6 make no headline.
        if (run.ranges.isEmpty() || run.level < 1 || run.level > 6)
            continue;
        auto *headline = new VyPDFTOCHeadline;
        headline->pageIndex = p_index;
        headline->level = run.level;
        headline->group = run.group;
        headline->pageRotation = r;
        for (const VyPDFCharRange &chars : run.ranges) {
            VyPDFTOCHeadlineRange range;
            range.chars = chars;
            QList<VyPDFTextSpan> spans;
            text->buildSpans({chars}, spans);
            for (const VyPDFTextSpan &span : qAsConst(spans)) {
                range.boundingRect =
                        range.boundingRect.isNull() ? span.boundingRect : range.boundingRect.united(span.boundingRect);
                for (const QPointF &p : span.quad)
                    range.points.append(p);
            }
            // The key is the distance of the range's highest point from the displayed upper edge:
            // on a page 792 points high, a point at y 700 gives 92. A range without points keeps
            // the maximum and sorts last.
            range.key = std::numeric_limits<double>::max();
            for (const QPointF &p : qAsConst(range.points)) {
                const QPointF turned = rotatePointInBox(p, 0, r, quarter ? h : w, quarter ? w : h);
                range.key = std::min(range.key, h - turned.y());
            }
            headline->ranges.append(range);
        }
        std::stable_sort(headline->ranges.begin(), headline->ranges.end(),
                         [](const VyPDFTOCHeadlineRange &a, const VyPDFTOCHeadlineRange &b) { return a.key < b.key; });
        QList<VyPDFCharRange> sorted;
        for (const VyPDFTOCHeadlineRange &range : qAsConst(headline->ranges))
            sorted.append(range.chars);
        QByteArray bytes;
        text->textOfRanges(sorted, bytes);
        // The bytes are UTF-16 units, hence half as many characters as bytes.
        headline->text = plainHeadlineText(
                QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2));
        // A run that yields no text is discarded. One whose characters were all removed as control
        // characters stays in the list with an empty text: it still takes a number, but layoutPass
        // makes no entry for it.
        if (bytes.isEmpty()) {
            delete headline;
            continue;
        }
        m_headlines.append(headline);
    }
}

// Gives each headline one counter per level down to its own, counted from 0, with -1 for a level
// not yet seen. Levels 1, 2, 2, 3, 1 give [0], [0,0], [0,1], [0,1,0], [1]. Going up a level cuts
// the deeper counters off, so they start afresh the next time.
void VyPDFTableOfContentsGenerator::numberHeadlines()
{
    QVector<int> stack;
    int previous = -1;
    for (VyPDFTOCHeadline *headline : qAsConst(m_headlines)) {
        const int d = headline->level - 1;
        if (d < 0 || d > 5)
            continue;
        if (previous < 0)
            stack = QVector<int>(headline->level, -1);
        else if (d > previous)
            stack.resize(stack.size() + (d - previous));
        else if (d < previous)
            stack.resize(stack.size() - (previous - d));
        // Levels just entered start at -1, because resize fills with 0 and the increment below
        // would then begin at 1. Only the last one is incremented: a jump from level 1 to level 3
        // gives [0,-1,0], and the skipped level is shown as "0".
        for (int k = previous + 1; previous >= 0 && k <= d; ++k)
            stack[k] = -1;
        ++stack.last();
        headline->numbering = stack;
        previous = d;
    }
}

// Counters start at 0, so 0 is shown as "1", "A" or "a", and a negative counter of a skipped level
// as "0" in any type. Letters repeat after 26: counter 26 is "A" again. An unknown type gives no
// text.
QString VyPDFTableOfContentsGenerator::formatNumber(int p_counter, int p_type)
{
    if (p_counter < 0)
        return QStringLiteral("0");
    switch (p_type) {
    case 0:
        return QString::number(p_counter + 1);
    case 1:
        return QString(QChar('A' + p_counter % 26));
    case 2:
        return QString(QChar('a' + p_counter % 26));
    default:
        return QString();
    }
}

// Joins the counters as the headline's own level asks. For counters [0,1,2] shown as digits with
// "." as delimiter, parent type 0 gives "3", 1 gives "2.3" and 2 gives "1.2.3". Each number takes
// the type set for its own level, even if numbering is switched off there, while the prefix and
// postfix come from the headline's level.
QString VyPDFTableOfContentsGenerator::numberingText(const VyPDFTOCHeadline &p_headline) const
{
    const QVector<int> &v = p_headline.numbering;
    const int n = v.size();
    if (n == 0 || n > 6)
        return QString();
    const HeadlineStyle &s = m_options.headlineStyles[n - 1];
    if (!s.numberingEnabled)
        return QString();
    auto number = [&](int level) { return formatNumber(v.at(level), m_options.headlineStyles[level].numberingType); };
    QString numbers;
    switch (s.numberingParentType) {
    case 0:
        numbers = number(n - 1);
        break;
    case 1:
        if (n >= 2)
            numbers = number(n - 2) + s.numberingDelimiter;
        numbers += number(n - 1);
        break;
    case 2:
        for (int k = 0; k < n; ++k) {
            // The full form puts the delimiter of level k before number k, unlike the parent form
            // above, which uses the headline's own delimiter.
            if (k > 0)
                numbers += m_options.headlineStyles[k].numberingDelimiter;
            numbers += number(k);
        }
        break;
    default:
        break;
    }
    return s.numberingPrefix + numbers + s.numberingPostfix;
}

QPointF VyPDFTableOfContentsGenerator::textStartPoint(const VyTextDocument *p_document)
{
    return edgePoint(p_document, false);
}

QPointF VyPDFTableOfContentsGenerator::textEndPoint(const VyTextDocument *p_document)
{
    return edgePoint(p_document, true);
}

// Makes a laid out document of one style, which the caller owns. A negative width fits the size to
// the text and ignores the height; a positive width with a negative height wraps the text and then
// takes the height it needs; two positive values are kept. A width or height of exactly 0 gives
// null, so callers must check for it where a column can be empty.
VyTextDocument *VyPDFTableOfContentsGenerator::createTextDocument(const HeadlineStyle &p_style, const QString &p_text,
                                                                  int p_alignment, int p_verticalAlignment,
                                                                  double p_width, double p_height) const
{
    if (p_width == 0 || p_height == 0)
        return nullptr;
    auto *document = new VyTextDocument;
    const bool fit = p_width <= 0;
    document->setSizeMode(fit ? VyTextDocument::FitContent : VyTextDocument::FixedSize);
    if (!fit)
        document->setSizePt(QSizeF(p_width > 0 ? p_width : 1, p_height > 0 ? p_height : 1));
    document->setRenderMode(0);
    document->setVerticalTextAlignment(VyTextAlignment(p_verticalAlignment));
    document->setPlainText(p_text);
    VyTextCharFormat format = document->defaultCharFormat();
    format.setFaceHandle(faceOfFontId(p_style.fontId));
    format.setSize(p_style.fontSize);
    format.setColor(p_style.color);
    document->setCharFormatAll(format);
    VyTextBlockFormat block;
    block.setAlignment(p_alignment);
    document->setBlockFormatAll(block);
    document->updateLayout(true);
    // The width stays, so the lines laid out stay as they are.
    if (!fit && p_height <= 0)
        document->setSizePt(QSizeF(p_width, document->occupiedSizePt().height() + 1));
    // A document fitted to its text is fixed at the size it has reached, which the callers read as
    // its measure.
    document->setSizeMode(VyTextDocument::FixedSize);
    return document;
}

// Finds a column width that holds any number of p_digits digits on every level down to p_deepest
// that shows page numbers. If the widest digit string measures 18 points and the spacing is 4, the
// level needs 22; the widest level wins. With no such level the result is 0 and the text gets the
// room.
double VyPDFTableOfContentsGenerator::pageNumberColumn(int p_digits, int p_deepest) const
{
    double column = 0;
    bool any = false;
    for (int s = 0; s <= p_deepest && s < 6; ++s) {
        const HeadlineStyle &style = m_options.headlineStyles[s];
        if (!style.pageNrEnabled)
            continue;
        // The widest digit of the style repeated, so that every number of
        // that many digits fits.
        double widest = 0;
        for (int d = 0; d <= 9; ++d) {
            std::unique_ptr<VyTextDocument> sample(
                    createTextDocument(style, QString(p_digits, QChar('0' + d)), 0, 0, -1, -1));
            if (sample)
                widest = std::max(widest, sample->sizePt().width());
        }
        column = std::max(column, atLeastZero(widest + style.pageNrSpacing));
        any = true;
    }
    return any ? column : 0;
}

// Checks the input, measures the numbering and page number columns, then runs layoutPass until the
// page number column is wide enough. On failure the entries are empty and m_layoutFailure says
// why, so a later writeToDocument refuses instead of writing an outdated layout.
bool VyPDFTableOfContentsGenerator::layout()
{
    m_layoutFailure.clear();
    if (!m_documentView || !m_document || m_headlines.isEmpty()) {
        clearEntries();
        m_layoutFailure = tr("There are no headlines to lay out.");
        return false;
    }
    clearEntries();
    VyFTLibrary *fonts = VyFTLibrary::instance();
    if (!fonts->database() || !fonts->cache()) {
        m_layoutFailure = tr("No fonts are available to lay out the table of contents.");
        return false;
    }
    const double W = m_options.pageWidth, H = m_options.pageHeight;
    // Written as a negated comparison so that NaN is refused as well.
    if (!(W > 0) || !(H > 0)) {
        m_layoutFailure = tr("The page width and height must be greater than zero.");
        return false;
    }
    // A margin takes at most half the page. On a page 600 wide, margins of 400 on both sides
    // become 300 each, which leaves a width of 0 and is refused below.
    auto limit = [](double margin, double half) { return std::clamp(margin, 0.0, half); };
    const double left = limit(m_options.marginLeft, W / 2), right = limit(m_options.marginRight, W / 2);
    const double top = limit(m_options.marginTop, H / 2), bottom = limit(m_options.marginBottom, H / 2);
    // In page space y grows upward, so this rectangle's top() is the lower edge of the content and
    // its bottom() the upper edge. The link rectangles of the entries follow the same rule.
    const QRectF content(left, bottom, W - left - right, H - top - bottom);
    if (content.isEmpty() || content.isNull() || !content.isValid()) {
        m_layoutFailure = tr("The page margins leave no room for the table of contents.");
        return false;
    }
    VyPDFEngineLocker locker;

    int deepest = 0;
    for (const VyPDFTOCHeadline *headline : qAsConst(m_headlines)) {
        const int s = headline->level - 1;
        if (s >= 0 && s <= 5 && m_options.headlineStyles[s].fontSize > 0)
            deepest = std::max(deepest, s);
    }
    // Each level has one numbering column as wide as its widest numbering plus spacing, so that
    // the texts of a level start at the same x. Levels without numbering keep 0.
    QVector<double> numbering(6, 0.0);
    for (const VyPDFTOCHeadline *headline : qAsConst(m_headlines)) {
        const int s = headline->level - 1;
        if (s < 0 || s > 5 || !m_options.headlineStyles[s].numberingEnabled)
            continue;
        const HeadlineStyle &style = m_options.headlineStyles[s];
        std::unique_ptr<VyTextDocument> text(createTextDocument(style, numberingText(*headline), 0, 0, -1, -1));
        if (text)
            numbering[s] = std::max(numbering[s], atLeastZero(text->sizePt().width() + style.numberingSpacing));
    }
    // An index equal to the page count appends the contents after the last page.
    const int firstPage = std::clamp(m_options.insertAtPageIndex, 0, m_document->pageCount());
    // The widest number shown depends on how many pages the contents take,
    // which depends on the column's width: lay out again until the digits
    // of the largest number stay the same.
    int largestSource = 0;
    for (const VyPDFTOCHeadline *headline : qAsConst(m_headlines))
        largestSource = std::max(largestSource, headline->pageIndex);
    // Pages from the insertion point on move back by the number of contents pages. The added 1
    // turns the index into the number shown.
    auto largestShown = [&](int pages) {
        return (largestSource < firstPage ? largestSource : largestSource + pages) + 1;
    };
    int pages = 1;
    int digits = decimalDigits(largestShown(pages));
    // With the last headline on page index 97, insertion at 0 and one contents page assumed, the
    // largest number is 99, so 2 digits. If the pass fills two pages it becomes 100, and a second
    // pass runs with 3 digits. Digits only grow, so the loop cannot swing between two widths; a
    // column wider than needed is accepted.
    for (int round = 0; round < 8; ++round) {
        pages = layoutPass(content, firstPage, pageNumberColumn(digits, deepest), numbering);
        const int shownDigits = decimalDigits(largestShown(pages));
        if (shownDigits <= digits)
            break;
        digits = shownDigits;
    }
    return true;
}

// Places the entries from the top down and returns how many pages they take. The page numbers and
// leader lines follow in further loops, because the targets depend on the final page count. Each
// round starts from an empty list, as layout may call this several times.
int VyPDFTableOfContentsGenerator::layoutPass(const QRectF &p_content, int p_firstPage, double p_pageNrWidth,
                                              const QVector<double> &p_numbering)
{
    clearEntries();
    const QRectF &R = p_content;
    const double lower = R.top(), upper = R.bottom();
    const double P = p_pageNrWidth;
    int c = p_firstPage;
    double y = upper;
    // A new page starts only when the current one holds a line, so that an
    // item taller than the page leaves no empty page before it.
    bool pageHoldsEntry = false;
    // Only decides on the page; the caller lowers y afterwards. With the lower edge at 50 and y at
    // 60, an item 20 high would end at 40 and so moves to the next page.
    auto place = [&](double h) {
        if (lower > y - h && pageHoldsEntry) {
            ++c;
            y = upper;
        }
        pageHoldsEntry = true;
    };

    if (m_options.mainHeadlineEnabled && !m_options.mainHeadlineTitle.isEmpty() && m_options.mainHeadlineFontSize > 0) {
        HeadlineStyle title;
        title.fontId = m_options.mainHeadlineFontId;
        title.fontSize = m_options.mainHeadlineFontSize;
        title.color = m_options.mainHeadlineColor;
        // The first layout, with a height of 1, only serves to wrap the title at the content
        // width; the measured height then sets the real size. The document cannot be null here,
        // since layout refuses an empty content width.
        VyTextDocument *document = createTextDocument(title, m_options.mainHeadlineTitle,
                                                      m_options.mainHeadlineAlignment, 0, R.width(), 1);
        const double t = document->occupiedSizePt().height();
        document->setSizePt(QSizeF(R.width(), t + 1));
        place(t);
        auto *e = new VyPDFTOCEntry;
        e->textDocument = document;
        e->textPosition = QPointF(R.left(), y);
        e->linkRect = QRectF(R.left(), y - (t + 1), R.width(), t + 1);
        e->tocPageIndex = c;
        e->isMainHeadline = true;
        m_entries.append(e);
        y -= (t + 1) + atLeastZero(m_options.mainHeadlineSpacing);
    }

    for (const VyPDFTOCHeadline *headline : qAsConst(m_headlines)) {
        const int s = headline->level - 1;
        if (headline->text.isEmpty() || s < 0 || s > 5 || !(m_options.headlineStyles[s].fontSize > 0))
            continue;
        const HeadlineStyle &S = m_options.headlineStyles[s];
        const double n = p_numbering.at(s);
        auto *e = new VyPDFTOCEntry;
        m_entries.append(e);
        // The width left for the text: 500 points less an indentation of 28, a page number column
        // of 20 and a numbering column of 30 leave 422. The page number column is taken off even
        // on levels that show no number, so that all texts end before it.
        const double a = R.width() - S.indentation - P - n;
        double h = 0;
        if (a > 0) {
            e->textDocument = createTextDocument(S, headline->text, 0, 0, a, -1);
            h = e->textDocument ? e->textDocument->sizePt().height() : 0;
        } else if (VyFTFaceHandle *face = faceOfFontId(S.fontId)) {
            // With no room for text the entry still takes the height of one line, so that its
            // numbering, page number and link have a place.
            h = VyFTFontMetrics(face, S.fontSize).height();
        }
        h = atLeastZero(h);
        place(h);
        if (e->textDocument)
            e->textPosition = QPointF(R.left() + S.indentation + n, y);
        if (S.numberingEnabled && n > 0) {
            e->numberingDocument = createTextDocument(S, numberingText(*headline), 0, 0, n, h);
            e->numberingPosition = QPointF(R.left() + S.indentation, y);
        }
        // The rectangle starts at the indentation, so the numbering is part of the link. It
        // reaches over the page number column only if the level shows numbers.
        e->linkRect = QRectF(R.left() + S.indentation, y - h, R.width() - S.indentation - (S.pageNrEnabled ? 0 : P), h);
        e->tocPageIndex = c;
        e->sourcePageIndex = e->targetPageIndex = headline->pageIndex;
        // The ranges are sorted by displayed height, so the first one is where the headline begins
        // and where the link should lead.
        e->targetPoint = shownUpperLeft(headline->ranges.first().boundingRect, headline->pageRotation);
        e->styleIndex = s;
        y -= h + atLeastZero(S.spacing);
    }

    // The page count is known only now, so the targets are set in a loop of their own. With three
    // contents pages inserted at index 2, source page 1 stays 1 and is shown as "2", while source
    // page 5 becomes 8 and is shown as "9".
    const int K = c - p_firstPage + 1;
    for (VyPDFTOCEntry *e : qAsConst(m_entries)) {
        if (!e->isMainHeadline)
            e->targetPageIndex = e->sourcePageIndex < p_firstPage ? e->sourcePageIndex : e->sourcePageIndex + K;
    }
    for (VyPDFTOCEntry *e : qAsConst(m_entries)) {
        if (e->isMainHeadline)
            continue;
        const HeadlineStyle &S = m_options.headlineStyles[e->styleIndex];
        if (P > 0 && S.pageNrEnabled) {
            e->pageNrDocument =
                    createTextDocument(S, QString::number(e->targetPageIndex + 1), 2, 2, P, e->linkRect.height());
            e->pageNrPosition = QPointF(R.right() - P, e->linkRect.bottom());
        }
        if (!S.lineEnabled)
            continue;
        // Without a page number the leader runs to the right edge, and without text it starts
        // after the numbering column. Its height is the baseline of the text's last line, else
        // that of the page number, else the entry's lower edge; the order of the two blocks below
        // makes the text win.
        double x1 = R.left() + S.indentation + p_numbering.at(e->styleIndex), x2 = R.right();
        double v = e->linkRect.top();
        if (e->pageNrDocument) {
            const QPointF start = textStartPoint(e->pageNrDocument);
            x2 = e->pageNrPosition.x() + start.x() - S.lineGap;
            v = e->pageNrPosition.y() - start.y();
        }
        if (e->textDocument) {
            const QPointF end = textEndPoint(e->textDocument);
            x1 = e->textPosition.x() + end.x() + S.lineGap;
            v = e->textPosition.y() - end.y();
        }
        // A line shorter than a point, or one that would run backwards,
        // is left out.
        e->leaderLine = x2 - x1 >= 1 ? QLineF(x1, v, x2, v) : QLineF();
    }
    return K;
}

// Paints one laid out page. The index is that of the page in the document after insertion, so it
// must lie between the first and last contents page; any other index gives a null image.
QImage VyPDFTableOfContentsGenerator::renderPreviewPage(int p_pageIndex, double p_scale) const
{
    if (!m_documentView || !m_document || m_headlines.isEmpty() || m_entries.isEmpty() || !(p_scale > 0))
        return QImage();
    int first = std::numeric_limits<int>::max(), last = std::numeric_limits<int>::min();
    for (const VyPDFTOCEntry *e : m_entries) {
        first = std::min(first, e->tocPageIndex);
        last = std::max(last, e->tocPageIndex);
    }
    if (p_pageIndex < first || p_pageIndex > last)
        return QImage();
    const double f = p_scale * screenScale();
    // The page size and line styles come from the current options, but the positions from the last
    // layout, so after an option changes layout must run again before this is called.
    const double W = m_options.pageWidth, H = m_options.pageHeight;
    const int width = int(W * f), height = int(H * f);
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const VyPDFTOCEntry *e : m_entries) {
        if (e->tocPageIndex != p_pageIndex)
            continue;
        const QPair<VyTextDocument *, QPointF> documents[3] = {{e->textDocument, e->textPosition},
                                                               {e->pageNrDocument, e->pageNrPosition},
                                                               {e->numberingDocument, e->numberingPosition}};
        for (const auto &d : documents) {
            if (!d.first)
                continue;
            // Turns the upward y into a distance from the image's top, then scales. On a page 842
            // high, y 792 lies 50 points down, which at a factor of 2 is pixel 100.
            const QTransform t =
                    QTransform::fromTranslate(d.second.x(), H - d.second.y()) * QTransform::fromScale(f, f);
            d.first->paint(&painter, t, nullptr, -1);
        }
        if (e->leaderLine.isNull() || e->styleIndex < 0)
            continue;
        const HeadlineStyle &S = m_options.headlineStyles[e->styleIndex];
        painter.save();
        QPen pen(S.lineColor, S.lineStrokeWidth * f, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (S.lineDashPattern.size() >= 2 && S.lineStrokeWidth > 0) {
            // Qt measures dashes in pen widths.
            QVector<qreal> dashes;
            // The pen is already scaled by f, so dividing by the unscaled width keeps dashes in
            // proportion: a dash of 6 with width 2 is 3 pen widths, and at f 1.5 the pen is 3
            // pixels wide and the dash 9. The check for a positive width above prevents a division
            // by zero.
            for (float d : S.lineDashPattern)
                dashes << d / S.lineStrokeWidth;
            pen.setDashPattern(dashes);
            pen.setDashOffset(S.lineDashOffset / S.lineStrokeWidth);
        }
        painter.setPen(pen);
        const QLineF &l = e->leaderLine;
        painter.drawLine(QPoint(int(l.x1() * f), int((H - l.y1()) * f)),
                         QPoint(int(l.x2() * f), int((H - l.y2()) * f)));
        painter.restore();
    }
    painter.end();
    return image;
}

// Adds a link annotation to a contents page. The target index counts the inserted pages, so the
// pages must be in the document before this is called. If no destination can be set, the link is
// returned all the same; null means that no annotation was made.
VYPDF_ANNOTDICT VyPDFTableOfContentsGenerator::createLink(const QRectF &p_rect, int p_pageIndex, int p_targetPageIndex,
                                                          const QPointF &p_targetPoint)
{
    VyPDFEngineLocker locker;
    if (!m_documentView || !m_document || !m_document->handle())
        return nullptr;
    FS_RECTF rect;
    // The rectangle's top() is its lower edge in page space, so top and bottom change places here.
    rect.left = float(p_rect.left());
    rect.bottom = float(p_rect.top());
    rect.right = float(p_rect.right());
    rect.top = float(p_rect.bottom());
    FS_QUADPOINTSF quad;
    // The corners go in the order upper left, upper right, lower left, lower right, not around the
    // outline.
    quad.x1 = rect.left;
    quad.y1 = rect.top;
    quad.x2 = rect.right;
    quad.y2 = rect.top;
    quad.x3 = rect.left;
    quad.y3 = rect.bottom;
    quad.x4 = rect.right;
    quad.y4 = rect.bottom;
    VYPDF_ANNOTDICT link = VyPDFAnnotationHelper::createLinkAnnotation(m_document->handle(), p_pageIndex, rect, {quad});
    if (!link)
        return nullptr;
    const VyPDFDestinationData destination =
            makeDestinationData(p_targetPageIndex, 1, {float(p_targetPoint.x()), float(p_targetPoint.y())});
    FPDF_LINK asLink = VyPDFAnnotDict_AsLink(link);
    if (destination.valid && asLink)
        setLinkDestination(m_document->handle(), asLink, destination);
    return link;
}

// Inserts the pages, writes texts, leader lines and links, commits the pages, and then tells the
// view. It uses the entries as layout left them, so the document's pages must not have changed
// since then.
bool VyPDFTableOfContentsGenerator::writeToDocument()
{
    VyPDFEngineLocker locker;
    VyPDFDocumentView *documentView = view();
    if (!documentView || !m_document || m_headlines.isEmpty() || m_entries.isEmpty())
        return false;
    int first = std::numeric_limits<int>::max(), last = std::numeric_limits<int>::min();
    for (const VyPDFTOCEntry *e : qAsConst(m_entries)) {
        first = std::min(first, e->tocPageIndex);
        last = std::max(last, e->tocPageIndex);
    }
    if (last - first + 1 <= 0 || first > m_document->pageCount())
        return false;
    // A document of 10 pages with contents on indices 2 to 4 ends up with 13. Page loops below
    // that run to this count cover the new pages and those moved back by them.
    const int newCount = m_document->pageCount() + (last - first + 1);

    // Open page texts, the focused popup and the selection are let go before the insertion shifts
    // the page indices.
    m_document->closeAllPageTexts();
    VyPDFCommentPopupManager *popups = vyCommentPopupManager(documentView);
    if (popups)
        popups->clearFocusPopup();
    if (VyPDFInteractionManager *interaction = vyInteractionManager(documentView))
        interaction->clearSelection();

    // Inserting in ascending order puts each new page right behind the one before, so every
    // entry's tocPageIndex matches its page.
    for (int i = first; i <= last; ++i)
        m_document->insertNewPage(i, m_options.pageWidth, m_options.pageHeight);

    VyPDFTextFragWriter writer;
    writer.setMarkNames(QString(), QString());
    QList<QPair<VYPDF_ANNOTDICT, int>> links;
    for (const VyPDFTOCEntry *e : qAsConst(m_entries)) {
        const QSharedPointer<VyPDFPage> page = m_document->page(e->tocPageIndex, true).toStrongRef();
        if (!page || !page->handle())
            continue;
        auto write = [&](VyTextDocument *document, const QPointF &position) {
            if (document)
                writer.writeTextDocument(page.data(), 0, document, position, 0, false, QSizeF(), false, nullptr, false);
        };
        write(e->textDocument, e->textPosition);
        if (e->isMainHeadline)
            continue;
        write(e->pageNrDocument, e->pageNrPosition);
        write(e->numberingDocument, e->numberingPosition);
        const HeadlineStyle &S = m_options.headlineStyles[e->styleIndex];
        if (!e->leaderLine.isNull()) {
            const QLineF &l = e->leaderLine;
            // Path points are in page space like the entries, so y is not turned over as it is in
            // the preview.
            FPDF_PAGEOBJECT path = FPDFPageObj_CreateNewPath(float(l.x1()), float(l.y1()));
            if (path) {
                FPDFPath_LineTo(path, float(l.x2()), float(l.y2()));
                FPDFPageObj_SetStrokeColor(path, S.lineColor.red(), S.lineColor.green(), S.lineColor.blue(),
                                           S.lineColor.alpha());
                FPDFPageObj_SetFillColor(path, 0, 0, 0, 0);
                FPDFPageObj_SetStrokeWidth(path, float(S.lineStrokeWidth));
                // In PDF the value 1 means round for both join and cap, which matches the pen of
                // the preview. The draw mode below strokes the path without filling it.
                FPDFPageObj_SetLineJoin(path, 1);
                FPDFPageObj_SetLineCap(path, 1);
                FPDFPath_SetDrawMode(path, 0, true);
                FPDFPageObj_SetDashArray(path, S.lineDashPattern.constData(), size_t(S.lineDashPattern.size()),
                                         S.lineDashOffset);
                // The page owns the path from here on, so it is not destroyed here.
                FPDFPage_InsertObject(page->handle(), path, 0);
            }
        }
        if (S.addLink && !e->linkRect.isNull() && !e->linkRect.isEmpty() && e->linkRect.isValid()) {
            if (VYPDF_ANNOTDICT link = createLink(e->linkRect, e->tocPageIndex, e->targetPageIndex, e->targetPoint))
                links.append(qMakePair(link, e->tocPageIndex));
        }
    }
    // A page can hold many entries, so it is committed once, after all of them have been written.
    for (int j = first; j <= last; ++j) {
        const QSharedPointer<VyPDFPage> page = m_document->page(j, true).toStrongRef();
        if (page)
            writer.commitPage(page.data());
    }

    documentView->applyDocumentWideTextToAllPages(false, true, {-1, -2, -4}, true, first, last, false, {}, -1);
    // This call runs to the end of the document rather than to the last new page, because the
    // pages behind the contents have new indices. The popups below are removed over the same span
    // for that reason.
    documentView->applyDocumentWideTextToAllPages(false, true, {-3}, true, first, newCount - 1, false, {}, -1);
    if (popups) {
        for (int k = first; k < newCount; ++k)
            popups->removePopupsOfPage(k);
    }

    const VyReportSource source(VyReportSource::ContentsGenerator, -1);
    if (!links.isEmpty()) {
        QList<VyReportEntity *> entities;
        for (const auto &link : qAsConst(links))
            entities.append(new VyFPDFVyAnnotationReportEntity(link.first, link.second));
        // The reports live on the stack, so a receiver must not keep the pointer after
        // handleReport returns. New links are reported first, then the changed page contents, then
        // the changed page list; the views are laid out again only after all of them.
        VyReport report(source, VyReport::Added, VyReport::Annotations, entities);
        documentView->handleReport(&report);
    }
    {
        QList<VyReportEntity *> entities;
        for (int k = first; k < newCount; ++k)
            entities.append(new VyPageAssociatedReportEntity(k));
        VyReport report(source, VyReport::Changed, VyReport::PageContent, entities);
        documentView->handleReport(&report);
    }
    {
        VyReport report(source, VyReport::PagesChanged, VyReport::PageList);
        documentView->handleReport(&report);
    }
    documentView->relayoutSingleViews();
    documentView->refreshSingleViews(true, true);
    return true;
}
