// Layout, painting and hit testing of a whole text document.
#include "VyTextBlock.h"
#include "VyTextCursor.h"
#include "VyTextDocument.h"
#include "VyTextFragment.h"
#include "VyTextLine.h"

#include "VyPDFLibrary.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <limits>

void VyTextDocument::updateLayout(bool p_silent)
{
    shareBlockFormats();
    shareCharFormats();
    // y starts again at 0 in each pass, and the paragraphs are laid out in document order.
    auto layOutAll = [this]() {
        double y = 0.0;
        for (VyTextBlock *block : qAsConst(m_paragraphs))
            block->layout(y, m_sizeMode, m_sizePt, m_tabStopDistance);
    };
    layOutAll();
    if (m_sizeMode == FitContent) {
        // The first pass only serves to measure here. The size is taken from its lines, and a
        // second pass follows when the box changes.
        const QSizeF natural = naturalSize();
        if (natural != m_sizePt) {
            m_sizePt = natural;
            // Alignment offsets depend on the box width.
            layOutAll();
            // Receivers still see the occupied size of the previous layout, as it is measured
            // further down.
            if (!p_silent)
                emit sSizePtChanged(natural);
        }
    }
    QSizeF occupied(0, 0);
    for (const VyTextBlock *block : qAsConst(m_paragraphs)) {
        for (const VyTextLine *line : block->lines()) {
            occupied.setWidth(qMax(occupied.width(), line->rect().right()));
            occupied.setHeight(qMax(occupied.height(), line->rect().bottom()));
        }
    }
    if (occupied != m_occupiedSizePt) {
        m_occupiedSizePt = occupied;
        if (!p_silent)
            emit sOccupiedSizePtChanged(occupied);
    }
}

// Reads the line rectangles of the last layout, so the result is only as current as that layout.
// Without paragraphs it is a fixed 12 × 12.
QSizeF VyTextDocument::naturalSize() const
{
    if (m_paragraphs.isEmpty())
        return QSizeF(12, 12);
    double w = 0.0, h = 0.0;
    for (const VyTextBlock *block : m_paragraphs) {
        for (const VyTextLine *line : block->lines()) {
            // The width, not the right edge: otherwise the offset of a centred line would enlarge
            // a box that should fit its text.
            w = qMax(w, line->rect().width());
            h = qMax(h, line->rect().bottom());
        }
    }
    if (m_paragraphs.size() == 1) {
        const QVector<VyTextLine *> &lines = m_paragraphs.first()->lines();
        if (lines.isEmpty() || lines.first()->runs().isEmpty())
            w = h;
    }
    return QSizeF(w, h);
}

// For a box 100 high with 40 occupied, the offset is 30 centred and 60 at the bottom. It turns
// negative when the content is taller than the box. Line rectangles do not include it, so painting
// adds it and hit testing subtracts it.
double VyTextDocument::verticalOffsetPt() const
{
    if (m_verticalAlignment == VyTextAlignCentre)
        return m_sizePt.height() * 0.5 - m_occupiedSizePt.height() * 0.5;
    if (m_verticalAlignment == VyTextAlignBottom)
        return m_sizePt.height() - m_occupiedSizePt.height();
    return 0.0;
}

void VyTextDocument::paint(QPainter *p_painter, const QTransform &p_transform, const VyTextCursor *p_cursor,
                           int p_extraCaretPosition)
{
    if (!p_painter)
        return;
    VyPDFEngineLocker locker;
    // Comes before the offset, which depends on both sizes it sets. The size signals may thus be
    // sent while painting.
    updateLayout(false);
    const double v = verticalOffsetPt();
    QTransform t = p_transform;
    // The left factor applies first, so the shift happens in box coordinates, before p_transform.
    if (v != 0.0)
        t = QTransform::fromTranslate(0, v) * p_transform;

    p_painter->save();
    if (m_renderMode == 2) {
        QPainterPath clip;
        // Uses p_transform without the vertical shift, since the box stays put while its content
        // moves. The clip replaces the painter's own until restore().
        clip.addPolygon(p_transform.map(QPolygonF(QRectF(QPointF(0, 0), m_sizePt))));
        clip.closeSubpath();
        p_painter->setClipPath(clip, Qt::ReplaceClip);
        p_painter->setClipping(true);
    }
    const bool hasCaret = p_cursor && p_cursor->isValid();
    // Painted before the text so that the glyphs lie over the tint. fillPath does the filling;
    // with no brush set, drawPolygon adds only the outline.
    if (hasCaret && p_cursor->hasSelection()) {
        QList<QPolygonF> polygons;
        p_cursor->selectionShape(p_cursor->position(), p_cursor->anchor(), nullptr, &polygons);
        const QBrush fill(QColor(80, 150, 255, 96));
        p_painter->setPen(QColor(80, 150, 255, 255));
        p_painter->setBrush(Qt::NoBrush);
        for (const QPolygonF &polygon : qAsConst(polygons)) {
            const QPolygonF mapped = t.map(polygon);
            QPainterPath path;
            path.addPolygon(mapped);
            path.setFillRule(Qt::OddEvenFill);
            p_painter->fillPath(path, fill);
            p_painter->drawPolygon(mapped, Qt::OddEvenFill);
        }
    }
    for (const VyTextBlock *block : qAsConst(m_paragraphs))
        block->paint(p_painter, t, m_renderMode != 0);

    p_painter->setPen(Qt::black);
    if (hasCaret && !p_cursor->hasSelection()) {
        const QLineF caret = p_cursor->caretLine(p_cursor->position(), 1);
        if (!caret.isNull())
            p_painter->drawLine(t.map(caret));
    }
    // The drop caret appears beside a selection too, unlike the cursor's own caret.
    if (p_extraCaretPosition != -1 && p_cursor) {
        const QLineF caret = p_cursor->caretLine(p_extraCaretPosition, 1);
        if (!caret.isNull())
            p_painter->drawLine(t.map(caret));
    }
    p_painter->restore();
}

int VyTextDocument::positionAt(const QPointF &p_point) const
{
    const double y = p_point.y() - verticalOffsetPt();
    if (m_paragraphs.isEmpty())
        return -1;
    const VyTextLine *nearest = nullptr;
    int nearestBlock = -1;
    int nearestStart = 0;
    double nearestDistance = std::numeric_limits<double>::infinity();
    double nearestSigned = 0.0;
    int start = 0;
    for (int b = 0; b < m_paragraphs.size(); ++b) {
        const VyTextBlock *block = m_paragraphs.at(b);
        for (const VyTextLine *line : block->lines()) {
            const QRectF &rect = line->rect();
            // Both edges count, so on an edge shared by two lines the upper one wins. p_point is
            // passed on unshifted, because positionInLine subtracts the offset itself.
            if (rect.top() <= y && y <= rect.bottom())
                return positionInLine(p_point, line, start);
            const double d = y - rect.center().y();
            if (std::abs(d) < nearestDistance) {
                nearestDistance = std::abs(d);
                nearestSigned = d;
                nearest = line;
                nearestBlock = b;
                nearestStart = start;
            }
        }
        // The extra 1 is the separator: after a paragraph of 3 fragments the next one starts at 4.
        start += block->size() + 1;
    }
    if (!nearest)
        return -1;
    const VyTextBlock *block = m_paragraphs.at(nearestBlock);
    // Above the first line means the document's start, and below the last line its end, whatever x
    // is. In a gap between lines the nearest line decides by x.
    if (nearestBlock == 0 && nearest == block->lines().first() && nearestSigned < 0)
        return 0;
    if (nearestBlock == m_paragraphs.size() - 1 && nearest == block->lines().last() && nearestSigned > 0)
        return nearestStart + block->size();
    return positionInLine(p_point, nearest, nearestStart);
}

int VyTextDocument::positionInLine(const QPointF &p_point, const VyTextLine *p_line, int p_paragraphStart) const
{
    if (!p_line || !p_line->fragments())
        return -1;
    const double y = p_point.y() - verticalOffsetPt();
    const VyTextFragmentList &fragments = *p_line->fragments();
    if (fragments.isEmpty())
        return p_paragraphStart;
    if (p_line->to() < p_line->from())
        return -1;
    // The paragraph's last line may end at its end position.
    bool lastLine = false;
    for (const VyTextBlock *block : m_paragraphs) {
        // The address of the fragment list tells which paragraph the line belongs to.
        if (&block->fragments() == p_line->fragments()) {
            lastLine = !block->lines().isEmpty() && block->lines().last() == p_line;
            break;
        }
    }
    // On a line covering fragments 0 to 4, a click on the right half of 4 gives 5 only if the line
    // is the paragraph's last. Otherwise 5 starts the next line and the caret would jump there, so
    // the result stays at 4.
    const int upper = p_line->to() + (lastLine ? 1 : 0);
    const double x = p_point.x();
    int nearest = -1;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (int i = p_line->from(); i <= p_line->to() && i < fragments.size(); ++i) {
        const QRectF &rect = fragments.at(i)->rect();
        if (rect.isValid() && rect.contains(x, y))
            return p_paragraphStart + qMin(i + (x >= rect.center().x() ? 1 : 0), upper);
        // For a point outside the fragments only x counts: left of the line the first fragment is
        // nearest, right of it the last.
        const double distance = std::abs(rect.center().x() - x);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    if (nearest < 0)
        return -1;
    const QRectF &rect = fragments.at(nearest)->rect();
    return p_paragraphStart + qMin(nearest + (x >= rect.center().x() ? 1 : 0), upper);
}

// Finds the paragraph's start for callers that have only the line; −1 if the line belongs to no
// paragraph here.
int VyTextDocument::positionInLine(const QPointF &p_point, const VyTextLine *p_line) const
{
    if (!p_line)
        return -1;
    for (const VyTextBlock *block : m_paragraphs) {
        if (&block->fragments() == p_line->fragments())
            return positionInLine(p_point, p_line, positionOf(block, 0));
    }
    return -1;
}

bool VyTextDocument::selectionContains(const QPointF &p_point, const VyTextCursor *p_cursor) const
{
    if (!p_cursor || !p_cursor->isValid() || !p_cursor->hasSelection())
        return false;
    // The selection rectangles are in layout coordinates, so the point is shifted back to match
    // them.
    const QPointF point(p_point.x(), p_point.y() - verticalOffsetPt());
    QList<QRectF> rects;
    p_cursor->selectionShape(p_cursor->position(), p_cursor->anchor(), &rects, nullptr);
    for (const QRectF &rect : qAsConst(rects)) {
        if (rect.contains(point))
            return true;
    }
    return false;
}
