/*
 * Wraps the engine's text page of one PDF page and answers questions about its characters: where
 * they lie, where a caret goes, what is selected, which headline tags they carry. A caret position
 * is a double whose whole part is a character index and whose fraction tells how far across that
 * character it is. buildSpans turns character ranges into line quads, on which hit testing, line
 * moves, selection, highlight and markup rest. Line and selection spans are made on demand, so a
 * change of ranges must mark the latter stale. Methods take the engine lock while calling others
 * that take it too, so it has to allow nesting.
 */
#include "VyPDFPageText.h"

#include "VyGeometry.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include <fpdf_edit.h>
#include <fpdf_text.h>

#include <QHash>
#include <QMap>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>

// The name of the mark put on tagged text objects; its integer parameters "Tag" and "Group" hold
// the headline's level and group.
const char *const VyPDFPageText::TagMarkName = "XXVYPDF_TextTag";

namespace {

// The starting value for nearest-distance searches, meant to lose against any distance on a page.
constexpr double NoDistance = 2147483647.0;
constexpr double RadiansToDegrees = 57.29577951308232;

// The first four points of a rectangle's polygon (start-bottom, end-bottom,
// end-top, start-top in an upright y-up frame).
QPolygonF rectPolygon(const QRectF &r)
{
    // A polygon made from a rectangle has five points, the last repeating the first; dropping it
    // leaves the corners at indexes 0 to 3, which the rest of the code relies on.
    QPolygonF p(r);
    p.resize(4);
    return p;
}

bool polygonContains(const QPolygonF &p, const QPointF &point, Qt::FillRule rule)
{
    return p.containsPoint(point, rule);
}

QPointF midpoint(const QPointF &a, const QPointF &b)
{
    return (a + b) / 2.0;
}

// Whether the quad and the rectangle overlap.
bool quadIntersects(const QPolygonF &quad, const QRectF &rect)
{
    // The quad lacks a closing point, so its outline is closed by hand. The path test also counts
    // one shape lying wholly inside the other as an overlap.
    QPainterPath a;
    a.addPolygon(quad);
    a.closeSubpath();
    QPainterPath b;
    b.addRect(rect);
    return a.intersects(b);
}

} // namespace

// Loads at once; a failure shows in the load state and not as an error here, so the other methods
// test for it themselves.
VyPDFPageText::VyPDFPageText(VyPDFPage *p_page) : m_page(p_page)
{
    load();
}

VyPDFPageText::~VyPDFPageText()
{
    VyPDFEngineLocker locker;
    if (m_textPage)
        FPDFText_ClosePage(m_textPage);
    m_textPage = nullptr;
}

void VyPDFPageText::load()
{
    m_loadState = VyPDFPageTextLoading;
    VyPDFEngineLocker locker;
    // A page without a handle or an open document ends in its own state, kept apart from the
    // engine failing to make the text page.
    if (!m_page || !m_page->handle() || !m_page->document() || !m_page->document()->handle()) {
        m_loadState = VyPDFPageTextNoPage;
        return;
    }
    m_textPage = FPDFText_LoadPage(m_page->handle());
    if (!m_textPage) {
        m_loadState = VyPDFPageTextEngineFailed;
        return;
    }
    m_loadState = VyPDFPageTextLoaded;
    // Counted once after loading; the methods below use m_count as the bound for their indexes.
    m_count = FPDFText_CountChars(m_textPage);
}

const QList<VyPDFTextSpan> &VyPDFPageText::lineSpans() const
{
    // Made on first use: a page text made only to be searched needs none.
    if (!m_lineSpansBuilt) {
        // Set before building, so an empty result, as from a page without text, is kept and not
        // built again with each call.
        m_lineSpansBuilt = true;
        buildSpans({VyPDFCharRange {0, m_count - 1}}, m_lineSpans);
    }
    return m_lineSpans;
}

// Asks the engine afresh instead of giving m_count, and tells a missing text page (-1) from a page
// without characters (0).
int VyPDFPageText::charCount() const
{
    if (!m_textPage)
        return -1;
    VyPDFEngineLocker locker;
    return FPDFText_CountChars(m_textPage);
}

int VyPDFPageText::charType(int p_index) const
{
    return VyPDFText_GetCharType(m_textPage, p_index);
}

unsigned VyPDFPageText::unicodeAt(int p_index) const
{
    return FPDFText_GetUnicode(m_textPage, p_index);
}

double VyPDFPageText::charAngle(int p_index) const
{
    return FPDFText_GetCharAngle(m_textPage, p_index);
}

FPDF_PAGEOBJECT VyPDFPageText::charObject(int p_index) const
{
    return VyPDFText_GetCharTextObject(m_textPage, p_index);
}

bool VyPDFPageText::isSeparator(int p_index) const
{
    // Generated characters part words whatever their code; of the real ones tab, line feed,
    // carriage return and space do.
    if (isGenerated(p_index))
        return true;
    const unsigned u = unicodeAt(p_index);
    return u == 9 || u == 10 || u == 13 || u == 32;
}

// ---- geometry ---------------------------------------------------------------

bool VyPDFPageText::charQuad(int p_index, VyPDFCharQuad &p_quad) const
{
    // Builds the character's box in a frame where its text runs level, widens it there, and turns
    // it back into page space. The quad's corners are start-bottom, end-bottom, end-top, start-top
    // along the text, whatever its angle. On false p_quad is left untouched.
    if (!isLoaded())
        return false;
    VyPDFEngineLocker locker;
    const double a = charAngle(p_index);
    // The engine reports an angle it cannot give as a negative number.
    if (a < 0)
        return false;
    FS_POINTF corners[4];
    double ox = 0, oy = 0, advance = 0;
    FS_RECTF loose;
    if (!FPDFText_GetCharBox(m_textPage, p_index, &corners[0], &corners[1], &corners[2], &corners[3])
        || !FPDFText_GetCharOrigin(m_textPage, p_index, &ox, &oy)
        || !VyPDFText_GetCharAdvance(m_textPage, p_index, &advance)
        || !FPDFText_GetLooseCharBox(m_textPage, p_index, &loose))
        return false;
    // The loose box gives the line height and the depth below the origin. For level text with the
    // origin at y 100 and a loose box from 97 to 109, h is 12 and d is 3, so the quad reaches at
    // least from 97 to 109.
    const double h = std::fabs(double(loose.bottom) - loose.top);
    const double d = oy - loose.bottom;
    // Both turns are about the page's origin, so the second undoes the first exactly.
    QTransform up;
    up.rotateRadians(a);
    QTransform down;
    down.rotateRadians(-a);
    QPolygonF box;
    for (const FS_POINTF &c : corners)
        box << QPointF(c.x, c.y);
    QRectF r = up.map(box).boundingRect();
    const QPointF o = up.map(QPointF(ox, oy));
    // Reaching from the origin over the full advance gives a blank without ink a width as well,
    // and lets neighbouring quads meet. Page space has y upwards, so the rectangle's top, its
    // smaller y, is the lower edge of the character.
    r.setLeft(std::min(r.left(), o.x()));
    r.setRight(std::max(r.right(), o.x() + advance));
    r.setTop(std::min(r.top(), o.y() - d));
    r.setBottom(std::max(r.bottom(), o.y() - d + h));
    p_quad.quad = down.map(rectPolygon(r));
    p_quad.boundingRect = p_quad.quad.boundingRect();
    return true;
}

// Cuts ranges of characters into spans, one per line piece of a single direction. Within a span
// the quads are united in the upright frame of its first character, so that slanted text gets a
// tight quad and not a page-aligned box. Earlier contents of p_spans are dropped, also when
// nothing is loaded.
void VyPDFPageText::buildSpans(const QList<VyPDFCharRange> &p_ranges, QList<VyPDFTextSpan> &p_spans) const
{
    p_spans.clear();
    if (!isLoaded() || m_count <= 0)
        return;
    VyPDFEngineLocker locker;
    // No two points of the page lie further apart, so a strip this long reaches the page's edge
    // from any line on it.
    const double diagonal = m_page ? m_page->diagonal() : 0.0;
    for (const VyPDFCharRange &range : p_ranges) {
        // Clamped so that callers may pass bounds beyond the text: with 10 characters, 5 to 40
        // becomes 5 to 9.
        const int first = std::clamp(range.first, 0, m_count - 1);
        const int last = std::clamp(range.last, 0, m_count - 1);
        bool open = false;
        int start = 0;
        double spanAngle = 0;
        QTransform up, down;
        QRectF upright;
        for (int i = first; i <= last; ++i) {
            const double a = charAngle(i);
            const int t = charType(i);
            const unsigned u = unicodeAt(i);
            VyPDFCharQuad q;
            // Characters of type 1 neither open a span nor widen it; their boxes are not asked
            // for.
            if (a >= 0 && t != 1 && charQuad(i, q)) {
                if (!open) {
                    open = true;
                    start = i;
                    spanAngle = a;
                    up = QTransform().rotateRadians(a);
                    down = QTransform().rotateRadians(-a);
                    upright = up.map(q.quad).boundingRect();
                } else {
                    upright |= up.map(q.quad).boundingRect();
                }
            }
            // A generated space inside a line must not reach the angle test below, where it could
            // split the line. As the last character it goes on, because the open span still has to
            // be closed.
            if (u == 32 && t == 1 && i < last)
                continue;
            // Skips what lies between lines: after a generated carriage return has closed the
            // span, the line feed behind it finds none open.
            if (!open)
                continue;
            // The character that closes a span still belongs to it, so a span's last index may be
            // a generated line break. Callers needing a real character use lastRealChar.
            const bool close = !fuzzyEqual(a, spanAngle, 5) || (t == 1 && (u == 13 || u == 10)) || t == 3 || i == last;
            if (!close)
                continue;
            VyPDFTextSpan span;
            span.first = start;
            span.last = i;
            span.angle = spanAngle;
            span.quad = down.map(rectPolygon(upright));
            span.boundingRect = span.quad.boundingRect();
            // Strips as high as the line, before its start and behind its end, let
            // charIndexAtPoint match a point beside the text. The left strip touches the line with
            // corners 1 and 2, the right one with corners 0 and 3.
            span.leftExtension =
                    down.map(rectPolygon(QRectF(upright.left() - diagonal, upright.top(), diagonal, upright.height())));
            span.leftExtensionRect = span.leftExtension.boundingRect();
            span.rightExtension =
                    down.map(rectPolygon(QRectF(upright.right(), upright.top(), diagonal, upright.height())));
            span.rightExtensionRect = span.rightExtension.boundingRect();
            p_spans.append(span);
            open = false;
        }
    }
}

bool VyPDFPageText::isOnText(const QPointF &p_point) const
{
    // The bounding rectangle is a cheap first test; the quad decides, as for slanted text the
    // rectangle covers much more than the line.
    for (const VyPDFTextSpan &s : lineSpans()) {
        if (s.boundingRect.contains(p_point) && polygonContains(s.quad, p_point, Qt::OddEvenFill))
            return true;
    }
    return false;
}

// Gives -1 for a character in no span, such as the line feed of a generated carriage return and
// line feed pair.
int VyPDFPageText::spanOfChar(int p_index) const
{
    for (int k = 0; k < lineSpans().size(); ++k) {
        if (p_index >= lineSpans().at(k).first && p_index <= lineSpans().at(k).last)
            return k;
    }
    return -1;
}

// The first character of the span that the engine did not generate, or -1 when there is none.
int VyPDFPageText::firstRealChar(const VyPDFTextSpan &p_span) const
{
    for (int i = std::max(p_span.first, 0); i < m_count && i <= p_span.last; ++i) {
        if (!isGenerated(i))
            return i;
    }
    return -1;
}

int VyPDFPageText::lastRealChar(const VyPDFTextSpan &p_span) const
{
    for (int i = std::min(p_span.last, m_count - 1); i >= std::max(p_span.first, 0); --i) {
        if (!isGenerated(i))
            return i;
    }
    return -1;
}

// Turns a page point into a caret position. The first line containing the point settles the answer
// through its characters; a point on no line is matched with the strips beside the lines if
// p_useLineEnds is set. p_hitKind may be null.
double VyPDFPageText::charIndexAtPoint(const QPointF &p_point, bool p_nearest, bool p_useLineEnds, int *p_hitKind) const
{
    auto kind = [&](int k) {
        if (p_hitKind)
            *p_hitKind = k;
    };
    if (!isLoaded()) {
        kind(VyPDFTextHitNone);
        return -1;
    }
    VyPDFEngineLocker locker;
    for (const VyPDFTextSpan &s : lineSpans()) {
        if (!s.boundingRect.contains(p_point) || !polygonContains(s.quad, p_point, Qt::OddEvenFill))
            continue;
        double best = NoDistance;
        double nearest = -1;
        for (int i = std::max(s.first, 0); i < m_count && i <= s.last; ++i) {
            if (isGenerated(i))
                continue;
            VyPDFCharQuad q;
            if (!charQuad(i, q))
                continue;
            const QPointF p0 = q.quad.at(0), p1 = q.quad.at(1);
            const double edge = pointDistance(p0, p1);
            double f = 0;
            if (edge > 0) {
                const QPointF unit = (p1 - p0) / edge;
                const QPointF v = p_point - p0;
                // The point is projected on the character's bottom edge and taken as a share of
                // its length: 4 units along a 10 unit edge of character 7 gives 7.4. The cap at
                // AfterChar has to stay below 1, or rounding down would give the next character.
                f = std::clamp((v.x() * unit.x() + v.y() * unit.y()) / edge, 0.0, AfterChar);
            }
            if (q.boundingRect.contains(p_point) && polygonContains(q.quad, p_point, Qt::OddEvenFill)) {
                kind(VyPDFTextHitOnChar);
                return i + f;
            }
            // The point may lie in a gap between characters; the one with the nearest centre is
            // then taken, with the fraction clamped to its nearer end.
            if (p_nearest) {
                const QPointF centre = (q.quad.at(0) + q.quad.at(1) + q.quad.at(2) + q.quad.at(3)) / 4.0;
                const double dist = pointDistance(centre, p_point);
                if (dist < best) {
                    best = dist;
                    nearest = i + f;
                }
            }
        }
        kind(VyPDFTextHitNearest);
        return p_nearest ? nearest : -1;
    }
    if (!p_useLineEnds) {
        kind(VyPDFTextHitNone);
        return -1;
    }
    // The strips of several lines can cover the point, so the line whose end is closest wins.
    // Beside a line's start the result is its first real character, beside its end the last one
    // plus AfterChar.
    double best = NoDistance;
    double result = -1;
    bool atEnd = false;
    for (const VyPDFTextSpan &s : lineSpans()) {
        if (s.leftExtensionRect.contains(p_point) && polygonContains(s.leftExtension, p_point, Qt::OddEvenFill)) {
            const double dist = pointDistance(p_point, midpoint(s.leftExtension.at(1), s.leftExtension.at(2)));
            if (dist < best) {
                const int c = firstRealChar(s);
                // A line of generated characters alone must not set the distance, or it would shut
                // out a usable line further away.
                if (c >= 0) {
                    best = dist;
                    result = c;
                    atEnd = false;
                }
            }
        } else if (s.rightExtensionRect.contains(p_point)
                   && polygonContains(s.rightExtension, p_point, Qt::OddEvenFill)) {
            const double dist = pointDistance(p_point, midpoint(s.rightExtension.at(0), s.rightExtension.at(3)));
            if (dist < best) {
                const int c = lastRealChar(s);
                if (c >= 0) {
                    best = dist;
                    result = c + AfterChar;
                    atEnd = true;
                }
            }
        }
    }
    kind(atEnd ? VyPDFTextHitLineEnd : VyPDFTextHitLineStart);
    return result;
}

bool VyPDFPageText::caretLine(double p_position, QLineF &p_line) const
{
    if (!isLoaded() || p_position < 0 || p_position > m_count)
        return false;
    const int c = int(std::floor(p_position));
    VyPDFCharQuad q;
    if (c >= m_count || !charQuad(c, q))
        return false;
    if (p_position - c < 0.5)
        p_line = QLineF(q.quad.at(0), q.quad.at(3));
    else
        p_line = QLineF(q.quad.at(1), q.quad.at(2));
    return true;
}

// Widens from the character under the position to the separators around it. In "to be" position
// 3.4 gives 3 and 4 + AfterChar. On a separator it returns false and leaves the outputs alone.
bool VyPDFPageText::wordAt(double p_position, double &p_start, double &p_end) const
{
    if (!isLoaded() || p_position < 0 || p_position >= m_count)
        return false;
    VyPDFEngineLocker locker;
    const int c = int(std::floor(p_position));
    if (isSeparator(c))
        return false;
    int start = c;
    while (start > 0 && !isSeparator(start - 1))
        --start;
    int end = c + 1;
    while (end < m_count && !isSeparator(end))
        ++end;
    p_start = start;
    p_end = end - 1 + AfterChar;
    return true;
}

// ---- caret moves --------------------------------------------------------------

double VyPDFPageText::nextPosition(double p_position, bool *p_offPage) const
{
    // Like the other moves, returns -1 when there is no place to go and sets p_offPage when the
    // page's end is the reason. The flag is not cleared in any of them, so the caller has to start
    // it at false.
    if (!isLoaded() || p_position < 0 || p_position >= m_count)
        return -1;
    VyPDFEngineLocker locker;
    const double c = std::floor(p_position);
    // From the front half of a character the step goes to its own end, before the next character
    // is considered.
    if (p_position - c <= 0.5)
        return c + AfterChar;
    // Adding 1 keeps the fraction, so the caret stays behind a character when the next one is
    // real. Generated ones are jumped, landing in front of what follows: from the end of character
    // 4, with 5 and 6 generated, the result is 7.
    double q = p_position + 1;
    while (q <= m_count) {
        const int i = int(std::floor(q));
        if (i >= m_count || !isGenerated(i))
            return q;
        q = i + 1;
    }
    if (p_offPage)
        *p_offPage = true;
    return -1;
}

double VyPDFPageText::previousPosition(double p_position, bool *p_offPage) const
{
    if (!isLoaded() || p_position < 0 || p_position >= m_count)
        return -1;
    VyPDFEngineLocker locker;
    const double c = std::floor(p_position);
    // The mirror of nextPosition: from the back half the step goes to the character's own start.
    if (p_position - c > 0.5)
        return c;
    double q = p_position - 1;
    while (q >= 0) {
        const int i = int(std::floor(q));
        if (!isGenerated(i))
            return q;
        // Just below i means behind the character before it. From position 7, with 6 and 5
        // generated, the result is 4.99999, the end of character 4.
        q = i - 0.00001;
    }
    if (p_offPage)
        *p_offPage = true;
    return -1;
}

double VyPDFPageText::nextWordStart(double p_position, bool *p_offPage) const
{
    if (!isLoaded() || p_position < 0 || p_position >= m_count)
        return -1;
    VyPDFEngineLocker locker;
    // Rounded and not cut, so a caret behind a character counts as standing before the next one:
    // 4.7 starts the search at 5.
    const int n = int(std::lround(p_position));
    if (n == m_count) {
        if (p_offPage)
            *p_offPage = true;
        return -1;
    }
    bool metSeparator = false;
    // A separator has to be met first, so the rest of the current word is passed over: in "to be"
    // position 0 gives 3.
    for (int i = n; i < m_count; ++i) {
        if (isSeparator(i)) {
            metSeparator = true;
            continue;
        }
        if (metSeparator)
            return i;
    }
    // Without a further word the caret goes to the end of the last character, a value still below
    // m_count as the other moves require.
    return m_count - 0.00001;
}

double VyPDFPageText::previousWordStart(double p_position, bool *p_offPage) const
{
    if (!isLoaded() || p_position < 0 || p_position >= m_count)
        return -1;
    VyPDFEngineLocker locker;
    const int n = int(std::lround(p_position));
    if (n == 0) {
        if (p_offPage)
            *p_offPage = true;
        return -1;
    }
    // Steps back over separators first and then over the word before them, so from inside a word
    // it finds that word's start and from its start the previous one. In "to be" both 1 and 3 lead
    // to 0.
    int k = n - 1;
    while (k >= 0 && isSeparator(k))
        --k;
    while (k >= 0 && !isSeparator(k))
        --k;
    return k < 0 ? 0 : k + 1;
}

// Moves to the neighbouring span in character order, which need not be the nearest line on the
// page. Keeps the caret's place across the line where it can and otherwise falls back to an end of
// the new line.
double VyPDFPageText::lineMove(double p_position, bool p_down, bool *p_offPage) const
{
    if (!isLoaded() || p_position < 0 || p_position >= m_count)
        return -1;
    VyPDFEngineLocker locker;
    const int span = spanOfChar(int(std::floor(p_position)));
    if (span < 0)
        return -1;
    const int other = p_down ? span + 1 : span - 1;
    if (other < 0 || other >= lineSpans().size()) {
        if (p_offPage)
            *p_offPage = true;
        return -1;
    }
    const VyPDFTextSpan &cur = lineSpans().at(span);
    const VyPDFTextSpan &next = lineSpans().at(other);
    // Lines turned against each other by 20 degrees or more have no common place across, so the
    // crossing is tried for similar directions alone.
    if (periodicDistance(cur.angle, next.angle) * RadiansToDegrees < 20) {
        QLineF caret;
        if (caretLine(p_position, caret)) {
            const QLineF centre(midpoint(next.quad.at(3), next.quad.at(0)), midpoint(next.quad.at(2), next.quad.at(1)));
            QPointF cross;
            // The caret edge is taken as endless, so a crossing outside both segments counts;
            // parallel lines alone give none. If it falls beyond a shorter line, the line-end
            // search in charIndexAtPoint brings the caret to that line's end.
            if (caret.intersects(centre, &cross) != QLineF::NoIntersection) {
                const double p = charIndexAtPoint(cross, true, true, nullptr);
                if (p >= 0)
                    return p;
            }
        }
    }
    // The fallback follows the reading order: down to the start of the next line, up to the end of
    // the previous one.
    if (p_down) {
        const int c = firstRealChar(next);
        return c < 0 ? -1 : c;
    }
    const int c = lastRealChar(next);
    return c < 0 ? -1 : c + AfterChar;
}

double VyPDFPageText::nextLinePosition(double p_position, bool *p_offPage) const
{
    return lineMove(p_position, true, p_offPage);
}

double VyPDFPageText::previousLinePosition(double p_position, bool *p_offPage) const
{
    return lineMove(p_position, false, p_offPage);
}

// ---- selection ------------------------------------------------------------------

void VyPDFPageText::setSelection(int p_first, int p_last, bool p_wholeObjects)
{
    m_selectedRanges.clear();
    // A last index below the first leaves the selection empty, which gives callers a way to clear
    // it.
    if (p_last >= p_first) {
        m_selectedRanges.append(VyPDFCharRange {p_first, p_last});
        if (p_wholeObjects)
            extendSelectionToObjects();
    }
    markStale();
}

void VyPDFPageText::selectAll()
{
    m_selectedRanges = {VyPDFCharRange {0, charCount() - 1}};
    markStale();
}

void VyPDFPageText::setSelectedRanges(const QList<VyPDFCharRange> &p_ranges)
{
    m_selectedRanges = p_ranges;
    markStale();
}

void VyPDFPageText::clearSelection()
{
    m_selectedRanges.clear();
    markStale();
}

// The start of the first range in list order, -1 without a selection; with several ranges the
// characters up to selectionLast need not all be selected.
int VyPDFPageText::selectionFirst() const
{
    return m_selectedRanges.isEmpty() ? -1 : m_selectedRanges.first().first;
}

int VyPDFPageText::selectionLast() const
{
    return m_selectedRanges.isEmpty() ? -1 : m_selectedRanges.last().last;
}

// Selects the characters whose quads overlap the rectangle, as separate ranges for each line. The
// old selection is gone even when no text is loaded.
void VyPDFPageText::selectInRect(const QRectF &p_rect, bool p_wholeObjects)
{
    m_selectedRanges.clear();
    markStale();
    if (!isLoaded())
        return;
    VyPDFEngineLocker locker;
    // A rectangle dragged leftwards or against the y axis has a negative size, which the overlap
    // tests need turned round.
    const QRectF rect = p_rect.normalized();
    for (const VyPDFTextSpan &s : lineSpans()) {
        if (!s.boundingRect.intersects(rect) || !quadIntersects(s.quad, rect))
            continue;
        int start = -1;
        const int last = std::min(s.last, m_count - 1);
        for (int i = std::max(s.first, 0); i <= last; ++i) {
            // Generated characters and characters without a usable quad
            // neither start nor end a range.
            VyPDFCharQuad q;
            if (!isGenerated(i) && charQuad(i, q) && !q.boundingRect.isEmpty()) {
                const bool selected = q.boundingRect.intersects(rect) && quadIntersects(q.quad, rect);
                if (selected && start < 0) {
                    start = i;
                } else if (!selected && start >= 0) {
                    // The range ends right before the first real character outside, so generated
                    // ones in between stay in it: with 3 to 6 inside, 7 generated and 8 outside,
                    // it is 3 to 7.
                    m_selectedRanges.append(VyPDFCharRange {start, i - 1});
                    start = -1;
                }
            }
            // Closes a range still open at the line's end, so that none runs on into the next
            // line.
            if (i == last && start >= 0)
                m_selectedRanges.append(VyPDFCharRange {start, i});
        }
    }
    if (p_wholeObjects)
        extendSelectionToObjects();
}

void VyPDFPageText::extendSelectionToObjects()
{
    if (!isLoaded())
        return;
    VyPDFEngineLocker locker;
    // Each end moves outwards while the neighbouring character belongs to the same text object: a
    // range of 6 to 7 in an object holding 4 to 9 becomes 4 to 9. An end without an object stays
    // put.
    for (VyPDFCharRange &r : m_selectedRanges) {
        if (FPDF_PAGEOBJECT o = charObject(r.first)) {
            while (r.first > 0 && charObject(r.first - 1) == o)
                --r.first;
        }
        if (FPDF_PAGEOBJECT o = charObject(r.last)) {
            while (r.last + 1 < m_count && charObject(r.last + 1) == o)
                ++r.last;
        }
    }
    // Two ranges in one object now overlap, and unmerged their text would be taken twice.
    mergeSelectedRanges();
    markStale();
}

// Joins overlapping ranges in one pass. The list must be in ascending order by start and by end,
// since a joined range takes over the end of the later one.
void VyPDFPageText::mergeSelectedRanges()
{
    if (m_selectedRanges.isEmpty())
        return;
    QList<VyPDFCharRange> merged;
    VyPDFCharRange current = m_selectedRanges.first();
    for (int k = 1; k < m_selectedRanges.size(); ++k) {
        const VyPDFCharRange &next = m_selectedRanges.at(k);
        // Ranges that merely touch stay apart: 2 to 5 and 6 to 9 remain two, while 2 to 5 and 5 to
        // 9 become 2 to 9.
        if (current.last < next.first) {
            merged.append(current);
            current = next;
        } else {
            current.last = next.last;
        }
    }
    merged.append(current);
    m_selectedRanges = merged;
}

// Rebuilds the spans if the ranges have changed since the last call. The reference shows the new
// spans after a later rebuild, so a caller should not keep it across a change of selection.
const QList<VyPDFTextSpan> &VyPDFPageText::selectionSpans()
{
    if (m_selectionStale) {
        m_selectionStale = false;
        buildSpans(m_selectedRanges, m_selectionSpans);
    }
    return m_selectionSpans;
}

bool VyPDFPageText::selectionContains(const QPointF &p_point)
{
    for (const VyPDFTextSpan &s : selectionSpans()) {
        if (s.boundingRect.contains(p_point) && polygonContains(s.quad, p_point, Qt::OddEvenFill))
            return true;
    }
    return false;
}

namespace {
// Appends one code point as UTF-16LE.
void appendUtf16(unsigned p_code, QByteArray &p_out)
{
    // The low byte goes first, whatever the byte order of the machine.
    auto unit = [&](unsigned v) {
        p_out.append(char(v & 0xFF));
        p_out.append(char((v >> 8) & 0xFF));
    };
    if (p_code > 0xFFFF) {
        // Codes above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D and lower ten bits 0x200 give 0xD83D and 0xDE00.
        p_code -= 0x10000;
        unit(0xD800 + (p_code >> 10));
        unit(0xDC00 + (p_code & 0x3FF));
    } else {
        unit(p_code);
    }
}
} // namespace

// Decides what a character adds to extracted text. Generated line breaks add nothing, as the
// callers put their own newline between pieces; generated spaces are kept, and type 3 comes out as
// a hyphen whatever its code.
void VyPDFPageText::appendCharText(int p_index, QByteArray &p_out) const
{
    const int t = charType(p_index);
    const unsigned u = unicodeAt(p_index);
    if ((t == 0 || t == 4) && u != 0)
        appendUtf16(u, p_out);
    else if (t == 1 && u == 32)
        appendUtf16(32, p_out);
    else if (t == 3)
        appendUtf16('-', p_out);
}

// Goes by spans and not by ranges, so a selection over several lines gets a newline between them
// and none after the last. The text is appended; p_out is not cleared first.
void VyPDFPageText::selectedText(QByteArray &p_out)
{
    if (!isLoaded())
        return;
    const QList<VyPDFTextSpan> &spans = selectionSpans();
    VyPDFEngineLocker locker;
    for (int k = 0; k < spans.size(); ++k) {
        const VyPDFTextSpan &s = spans.at(k);
        for (int i = std::max(s.first, 0); i <= std::min(s.last, m_count - 1); ++i)
            appendCharText(i, p_out);
        if (k + 1 < spans.size())
            appendUtf16('\n', p_out);
    }
}

// Unlike selectedText, puts a newline between ranges and not between lines, so generated line
// breaks inside a range leave no trace.
void VyPDFPageText::textOfRanges(const QList<VyPDFCharRange> &p_ranges, QByteArray &p_out) const
{
    if (!isLoaded())
        return;
    VyPDFEngineLocker locker;
    for (int k = 0; k < p_ranges.size(); ++k) {
        const VyPDFCharRange &r = p_ranges.at(k);
        for (int i = std::max(r.first, 0); i <= std::min(r.last, m_count - 1); ++i)
            appendCharText(i, p_out);
        if (k + 1 < p_ranges.size())
            appendUtf16('\n', p_out);
    }
}

// ---- highlight ------------------------------------------------------------------------

void VyPDFPageText::setHighlight(int p_first, int p_last)
{
    // The highlight has its own spans and leaves the selection alone; a new one replaces the old.
    buildSpans({VyPDFCharRange {p_first, p_last}}, m_highlightSpans);
}

QRectF VyPDFPageText::highlightBoundingRect() const
{
    QRectF r;
    for (int k = 0; k < m_highlightSpans.size(); ++k)
        r = k == 0 ? m_highlightSpans.at(k).boundingRect : r.united(m_highlightSpans.at(k).boundingRect);
    return r;
}

// ---- headline tags ------------------------------------------------------------------------

bool VyPDFPageText::objectTag(FPDF_PAGEOBJECT p_object, int &p_level, int &p_group)
{
    // Reads the tag of one object. Both parameters have to be present, and the outputs are written
    // on success alone. It takes no lock itself; the callers here hold it.
    FPDF_PAGEOBJECTMARK mark = p_object ? VyPDFPageObj_GetMarkByName(p_object, TagMarkName) : nullptr;
    int level = 0, group = 0;
    if (!mark || !FPDFPageObjMark_GetParamIntValue(mark, "Tag", &level)
        || !FPDFPageObjMark_GetParamIntValue(mark, "Group", &group))
        return false;
    // As unsigned a negative level becomes a huge number, so one comparison admits just 0 to 6.
    if (unsigned(level) > 6u)
        return false;
    p_level = level;
    p_group = group;
    return true;
}

bool VyPDFPageText::pageHasTags(FPDF_PAGE p_page)
{
    if (!p_page)
        return false;
    VyPDFEngineLocker locker;
    // Forms nest only so deep in real files; deeper ones are not searched.
    std::function<bool(int, const std::function<FPDF_PAGEOBJECT(int)> &, int)> search =
            [&search](int p_count, const std::function<FPDF_PAGEOBJECT(int)> &p_at, int p_depth) {
                // Stops at the first tagged text object. The same search serves the page and the
                // forms in it, because p_at hides which list the objects come from.
                for (int i = 0; i < p_count; ++i) {
                    FPDF_PAGEOBJECT o = p_at(i);
                    const int type = FPDFPageObj_GetType(o);
                    int level = 0, group = 0;
                    if (type == FPDF_PAGEOBJ_TEXT && objectTag(o, level, group))
                        return true;
                    if (type == FPDF_PAGEOBJ_FORM && p_depth < 16
                        && search(
                                FPDFFormObj_CountObjects(o),
                                [o](int k) { return FPDFFormObj_GetObject(o, (unsigned long)k); }, p_depth + 1))
                        return true;
                }
                return false;
            };
    return search(
            FPDFPage_CountObjects(p_page), [p_page](int k) { return FPDFPage_GetObject(p_page, k); }, 0);
}

// The text objects behind the ranges, each once, in the order of their first character. The caller
// holds the engine lock.
QList<FPDF_PAGEOBJECT> VyPDFPageText::objectsOfRanges(const QList<VyPDFCharRange> &p_ranges) const
{
    QList<FPDF_PAGEOBJECT> objects;
    QSet<FPDF_PAGEOBJECT> seen;
    for (const VyPDFCharRange &r : p_ranges) {
        for (int i = std::max(r.first, 0); i <= std::min(r.last, m_count - 1); ++i) {
            FPDF_PAGEOBJECT o = charObject(i);
            if (o && !seen.contains(o)) {
                seen.insert(o);
                objects.append(o);
            }
        }
    }
    return objects;
}

// Changes to marks live in the loaded objects until the page's content is generated again; without
// this they would be missing from a saved document.
void VyPDFPageText::regenerateContent()
{
    if (m_page && m_page->handle())
        FPDFPage_GenerateContent(m_page->handle(), 1);
}

// Tags whole text objects, even when a range covers part of one. p_level has to be 0 to 6, as
// objectTag refuses other values on reading.
void VyPDFPageText::setHeadlineTag(int p_level, int p_group, const QList<VyPDFCharRange> &p_ranges)
{
    if (p_ranges.isEmpty() || !isLoaded())
        return;
    VyPDFEngineLocker locker;
    FPDF_DOCUMENT document = m_page->document()->handle();
    if (!document)
        return;
    for (FPDF_PAGEOBJECT o : objectsOfRanges(p_ranges)) {
        // A mark already there is reused and its parameters overwritten, so tagging again does not
        // pile up marks on the object.
        FPDF_PAGEOBJECTMARK mark = VyPDFPageObj_GetMarkByName(o, TagMarkName);
        if (!mark)
            mark = FPDFPageObj_AddMark(o, TagMarkName);
        if (!mark)
            continue;
        FPDFPageObjMark_SetIntParam(document, o, mark, "Tag", p_level);
        FPDFPageObjMark_SetIntParam(document, o, mark, "Group", p_group);
        VyPDFPageObj_SetDirty(o);
    }
    regenerateContent();
}

QList<VyPDFTextTagRun> VyPDFPageText::tagRuns() const
{
    QList<VyPDFTextTagRun> runs;
    if (!isLoaded())
        return runs;
    VyPDFEngineLocker locker;
    // Sorted by level and then group, which is also the order of the runs returned.
    QMap<QPair<int, int>, QList<VyPDFCharRange>> ranges;
    QPair<int, int> previous(-1, -1);
    bool broken = true;
    for (int i = 0; i < m_count; ++i) {
        // A character without an object does not break a range, so a headline over two lines stays
        // whole: 0 to 4 and 6 to 9 with one tag and a generated 5 between them give 0 to 9.
        FPDF_PAGEOBJECT o = charObject(i);
        if (!o)
            continue;
        int level = 0, group = 0;
        if (!objectTag(o, level, group)) {
            // Untagged text ends the current range; the same tag further on starts a second range
            // in the same run.
            broken = true;
            continue;
        }
        const QPair<int, int> tag(level, group);
        QList<VyPDFCharRange> &list = ranges[tag];
        if (list.isEmpty() || broken || tag != previous)
            list.append(VyPDFCharRange {i, i});
        else
            list.last().last = i;
        previous = tag;
        broken = false;
    }
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
        VyPDFTextTagRun run;
        run.level = it.key().first;
        run.group = it.key().second;
        run.ranges = it.value();
        buildSpans(it.value(), run.spans);
        runs.append(run);
    }
    return runs;
}

QSet<QPair<int, int>> VyPDFPageText::tagsInRanges(const QList<VyPDFCharRange> &p_ranges) const
{
    QSet<QPair<int, int>> tags;
    if (!isLoaded())
        return tags;
    VyPDFEngineLocker locker;
    for (FPDF_PAGEOBJECT o : objectsOfRanges(p_ranges)) {
        int level = 0, group = 0;
        if (objectTag(o, level, group))
            tags.insert(qMakePair(level, group));
    }
    return tags;
}

// The largest group number on the page's text, or -1 without any. The group counts even if the
// mark's level is one that objectTag refuses.
int VyPDFPageText::maxTagGroup() const
{
    if (!isLoaded())
        return -1;
    VyPDFEngineLocker locker;
    int best = -1;
    for (FPDF_PAGEOBJECT o : objectsOfRanges({VyPDFCharRange {0, m_count - 1}})) {
        FPDF_PAGEOBJECTMARK mark = VyPDFPageObj_GetMarkByName(o, TagMarkName);
        int group = 0;
        if (mark && FPDFPageObjMark_GetParamIntValue(mark, "Group", &group))
            best = std::max(best, group);
    }
    return best;
}

void VyPDFPageText::removeHeadlineTags(const QSet<QPair<int, int>> &p_tags)
{
    // Works on the page's objects and not on its characters, so it needs no loaded text page and
    // also reaches text objects that gave no characters.
    if (p_tags.isEmpty() || !m_page || !m_page->handle())
        return;
    VyPDFEngineLocker locker;
    // Every text object of the page, forms included, through the page's
    // own and its forms' object lists.
    std::function<void(FPDF_PAGEOBJECT)> visit = [&](FPDF_PAGEOBJECT o) {
        const int type = FPDFPageObj_GetType(o);
        if (type == FPDF_PAGEOBJ_FORM) {
            for (int k = 0; k < FPDFFormObj_CountObjects(o); ++k)
                visit(FPDFFormObj_GetObject(o, (unsigned long)k));
            return;
        }
        if (type != FPDF_PAGEOBJ_TEXT)
            return;
        int level = 0, group = 0;
        if (objectTag(o, level, group) && p_tags.contains(qMakePair(level, group))) {
            // Removing a mark leaves the object lists as they are, so the loops around can go on
            // counting.
            FPDFPageObj_RemoveMark(o, VyPDFPageObj_GetMarkByName(o, TagMarkName));
            VyPDFPageObj_SetDirty(o);
        }
    };
    FPDF_PAGE page = m_page->handle();
    for (int k = 0; k < FPDFPage_CountObjects(page); ++k)
        visit(FPDFPage_GetObject(page, k));
    regenerateContent();
}

// ---- annotations over the selection --------------------------------------------------

bool VyPDFPageText::selectionMarkupGeometry(QRectF &p_rect, QVector<float> &p_quadPoints)
{
    p_rect = QRectF();
    p_quadPoints.clear();
    if (!isLoaded() || !hasSelection())
        return false;
    bool any = false;
    for (const VyPDFTextSpan &s : selectionSpans()) {
        if (s.quad.size() < 4)
            continue;
        p_rect = any ? p_rect.united(s.boundingRect) : s.boundingRect;
        any = true;
        // Eight floats per line, upper edge before lower: a level line from x 10 to 60 and y 20 to
        // 32 gives 10, 32, 60, 32, 10, 20, 60, 20.
        for (int k : {3, 2, 0, 1}) {
            p_quadPoints.append(float(s.quad.at(k).x()));
            p_quadPoints.append(float(s.quad.at(k).y()));
        }
    }
    return any;
}

// Makes one annotation for the whole selection, with a quad per line. Kinds 1 to 4 are text
// markups, passed on as 0 to 3, and 5 is a link, for which p_color is not used.
void VyPDFPageText::createMarkupAnnotation(int p_kind, QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations,
                                           const QColor &p_color)
{
    if (p_kind < 1 || p_kind > 5 || !isLoaded() || !m_page || !m_page->document() || !m_page->document()->handle()
        || !hasSelection())
        return;
    QRectF rect;
    QVector<FS_QUADPOINTSF> quads;
    for (const VyPDFTextSpan &span : selectionSpans()) {
        const QPolygonF &q = span.quad;
        if (q.size() < 4)
            continue;
        rect = rect.isNull() ? span.boundingRect : rect.united(span.boundingRect);
        // Upper start, upper end, lower start, lower end.
        quads << FS_QUADPOINTSF {float(q[3].x()), float(q[3].y()), float(q[2].x()), float(q[2].y()),
                                 float(q[0].x()), float(q[0].y()), float(q[1].x()), float(q[1].y())};
    }
    if (quads.isEmpty())
        return;
    const QRectF r = rect.normalized();
    // FS_RECTF wants the upper edge second. With y upwards that is the larger value, which QRectF
    // calls bottom.
    const FS_RECTF box {float(r.left()), float(r.bottom()), float(r.right()), float(r.top())};
    FPDF_DOCUMENT document = m_page->document()->handle();
    const int page = m_page->index();
    VYPDF_ANNOTDICT annotation = p_kind == 5 ? VyPDFAnnotationHelper::createLinkAnnotation(document, page, box, quads)
                                             : VyPDFAnnotationHelper::createTextMarkupAnnotation(
                                                     document, page, p_kind - 1, box, quads, p_color);
    // A failed creation adds nothing to the list, so the caller finds usable handles there, paired
    // with the page index.
    if (annotation)
        p_annotations << qMakePair(annotation, page);
}
