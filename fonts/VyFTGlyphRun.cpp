/*
 * Lays glyph records out along a line, measures them and paints them. The constructor runs layOut,
 * which walks a pen over the records, holds a FreeType outline for each glyph that has one and
 * ends in computeBounds. moveTo derives placed boxes from the stored positions and
 * hideGlyphsOutside tests those boxes, so moveTo has to come first. paint works from the positions
 * and bounds instead, and shares rendered bitmaps and the colour table through the library.
 */
#include "VyFTGlyphRun.h"
#include "VyFTFontMetrics.h"
#include "VyFTGlyphBitmapCache.h"

#include "VyPDFLibrary.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

VyFTGlyphRun::VyFTGlyphRun(VyFTGlyphIndexIterator *p_glyphs, const VyFTFaceHandle *p_faceHandle, double p_size,
                           bool p_vertical, bool p_reversed)
    : m_faceHandle(p_faceHandle), m_size(p_size), m_vertical(p_vertical), m_reversed(p_reversed)
{
    layOut(p_glyphs);
}

VyFTGlyphRun::~VyFTGlyphRun()
{
    // Each held image pins a node in FreeType's cache, and release hands it back through that
    // cache's manager. Runs must therefore be destroyed before the library shuts the cache down.
    for (VyFTPositionedGlyph &glyph : m_glyphs) {
        if (glyph.image.node)
            glyph.image.release();
    }
}

// Without a face or an iterator the run stays empty and its metrics stay zero.
void VyFTGlyphRun::layOut(VyFTGlyphIndexIterator *p_glyphs)
{
    VyPDFEngineLocker locker;
    const FT_Face face = m_faceHandle ? m_faceHandle->ftFace() : nullptr;
    if (!face || !p_glyphs)
        return;
    const VyFTFontMetrics m(m_faceHandle, m_size);
    const bool kerning = FT_HAS_KERNING(face);
    // d is the direction along the line; f and g put it on the x or the y axis. A horizontal
    // reversed run has f = -1 and g = 0, so an advance of 6 moves the pen to x = -6.
    const double d = m_reversed ? -1.0 : 1.0;
    const double f = m_vertical ? 0.0 : d;
    const double g = m_vertical ? d : 0.0;

    QRectF substituteBox;
    QPointF substituteAdvance;
    const bool substituteUsable = m.caretShape(m_vertical, substituteBox, substituteAdvance);

    // Outlines are loaded unhinted and without embedded bitmaps, because paint transforms the
    // outline before rendering it.
    const FT_Int32 loadFlags =
            FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_PEDANTIC | (m_vertical ? FT_LOAD_VERTICAL_LAYOUT : 0);
    m_glyphs.reserve(p_glyphs->count());
    QPointF pen;
    int previous = 0;
    for (int i = 0; p_glyphs->hasNext(); ++i) {
        const VyFTGlyphInfo *r = p_glyphs->next();
        if (!r)
            break;
        VyFTPositionedGlyph glyph;
        glyph.hasImage = true;
        glyph.info = *r;
        glyph.position = pen;
        const int glyphIndex = r->glyphIndex;
        const double s = m_size * r->spacing;

        // A tab leaves the pen where it is; setGlyphAdvance can widen it later. One side of its
        // box is 1 long, so the rectangle is not null and still counts in the bounds.
        if (r->kind == VyFTGlyphInfo::Tab) {
            glyph.visible = false;
            glyph.box = m_vertical ? QRectF(-1, 0, 1, 0) : QRectF(0, -1, 0, 1);
            m_glyphs.append(glyph);
            previous = glyphIndex > 0 ? glyphIndex : 0;
            continue;
        }
        if (glyphIndex > 0) {
            glyph.image = m_faceHandle->glyphImage(FT_UInt(glyphIndex), loadFlags, m.size26d6(), 0, 72, 72);
            if (!glyph.image.isValid())
                glyph.image = m_faceHandle->glyphImage(FT_UInt(glyphIndex), loadFlags & ~FT_LOAD_PEDANTIC, m.size26d6(),
                                                       0, 72, 72);
        }
        // No outline, as for glyph index 0: the caret shape stands in, and paint draws it as a
        // polygon. Without a usable shape the record is kept, invisible and without advance, so
        // indexes still match the input.
        if (!glyph.image.isValid()) {
            glyph.hasImage = false;
            if (substituteUsable) {
                glyph.visible = true;
                glyph.box = substituteBox;
                glyph.advance = QPointF(substituteAdvance.x() * f, substituteAdvance.y() * g);
                glyph.spacing =
                        QPointF(f * std::max(s, -substituteAdvance.x()), g * std::max(s, -substituteAdvance.y()));
                pen += glyph.advance + glyph.spacing;
                if (m_reversed)
                    glyph.position = pen;
            } else {
                glyph.visible = false;
            }
            m_glyphs.append(glyph);
            previous = glyphIndex > 0 ? glyphIndex : 0;
            continue;
        }
        glyph.visible = true;
        // Kerning comes in font units and shifts this glyph: -80 units at a scale of 0.01 move it
        // by -0.8 points when f is 1. In a reversed run the current glyph stands left of the
        // previous one, so the pair is swapped for the lookup.
        if (kerning && i > 0 && !m_vertical && glyphIndex != 0 && previous != 0) {
            FT_Vector k = {0, 0};
            const FT_UInt left = FT_UInt(m_reversed ? glyphIndex : previous);
            const FT_UInt right = FT_UInt(m_reversed ? previous : glyphIndex);
            if (FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &k) == 0 && k.x != 0) {
                glyph.kerning = k.x * m.scale();
                pen += QPointF(glyph.kerning * f, 0);
                glyph.position = pen;
            }
        }
        const QPointF a = m.glyphAdvance(FT_UInt(glyphIndex), true);
        const QPointF advance(a.x(), -a.y());
        glyph.advance = QPointF(advance.x() * f, -advance.y() * g);
        // Negative spacing can cancel the advance but not turn the pen back: an advance of 6 with
        // s = -10 gets a spacing of -6.
        glyph.spacing = QPointF(f * std::max(s, -advance.x()), g * std::max(s, advance.y()));
        pen += glyph.advance + glyph.spacing;
        // The pen has already passed the glyph, so the new pen position is its origin: starting at
        // 0 with an advance of 6, the glyph stands from -6 to 0.
        if (m_reversed)
            glyph.position = pen;
        if (r->kind == VyFTGlyphInfo::WhiteSpace) {
            glyph.visible = false;
            glyph.box = m_vertical ? QRectF(-1, 0, 1, std::abs(glyph.advance.y()))
                                   : QRectF(0, -1, std::abs(glyph.advance.x()), 1);
        } else {
            glyph.box = m.glyphBounds(FT_UInt(glyphIndex));
        }
        m_glyphs.append(glyph);
        previous = glyphIndex;
    }
    computeBounds(m);
}

void VyFTGlyphRun::computeBounds(const VyFTFontMetrics &p_metrics)
{
    m_bounds = QRectF();
    m_ascent = p_metrics.ascender();
    m_descent = p_metrics.descender();
    m_lineGap = p_metrics.lineGap();
    m_maxAscent = m_ascent;
    m_maxDescent = m_descent;
    // y grows downwards, while ascents count upwards and descents are negative, hence the sign
    // changes. With an ascender of 8 and a descender of -2, bounds from -9 to 3 give maxAscent 9
    // and maxDescent -3.
    for (const VyFTPositionedGlyph &glyph : qAsConst(m_glyphs)) {
        m_bounds = m_bounds.united(glyph.box.translated(glyph.position));
        m_maxAscent = std::max(m_maxAscent, -m_bounds.top());
        m_maxDescent = std::min(m_maxDescent, -m_bounds.bottom());
    }
}

void VyFTGlyphRun::updateMetrics()
{
    VyPDFEngineLocker locker;
    if (!m_faceHandle || !m_faceHandle->ftFace())
        return;
    computeBounds(VyFTFontMetrics(m_faceHandle, m_size));
}

QPointF VyFTGlyphRun::advance() const
{
    if (m_glyphs.isEmpty())
        return QPointF();
    // In a reversed run layOut stored the pen after each move as the position, so the last
    // position is already the end.
    const VyFTPositionedGlyph &last = m_glyphs.last();
    return m_reversed ? last.position : last.position + last.advance + last.spacing;
}

void VyFTGlyphRun::moveTo(const QPointF &p_point)
{
    // Bounds starting at (0, -9) and a point (100, 50) give the offset (100, 59). position is left
    // alone, so repeated calls do not add up.
    const QPointF offset = p_point - m_bounds.topLeft();
    for (VyFTPositionedGlyph &glyph : m_glyphs)
        glyph.placedBox = glyph.box.translated(glyph.position + offset);
}

void VyFTGlyphRun::hideGlyphsOutside(const QRectF &p_rect)
{
    for (VyFTPositionedGlyph &glyph : m_glyphs) {
        // Glyphs without a placed area keep their flag. The others are set either way, so a later
        // call with another rectangle can show them again.
        if (glyph.visible && glyph.placedBox.isValid())
            glyph.hidden = !p_rect.intersects(glyph.placedBox);
    }
}

void VyFTGlyphRun::setGlyphAdvance(int p_index, double p_advanceX)
{
    if (p_index < 0 || p_index >= m_glyphs.size())
        return;
    VyFTPositionedGlyph &glyph = m_glyphs[p_index];
    // Only this glyph changes; later ones keep their positions.
    glyph.advance.setX(p_advanceX);
    glyph.box.setRight(glyph.box.left() + p_advanceX);
    if (!glyph.placedBox.isNull())
        glyph.placedBox.setRight(glyph.placedBox.left() + p_advanceX);
}

VyFTDecorationLine VyFTGlyphRun::decorationLine(int p_kind, const VyFTFontMetrics *p_metrics) const
{
    VyFTDecorationLine line;
    line.kind = p_kind;
    if (m_glyphs.isEmpty())
        return line;
    const VyFTFontMetrics own(m_faceHandle, m_size);
    const VyFTFontMetrics &m = p_metrics ? *p_metrics : own;
    const VyFTPositionedGlyph &first = m_glyphs.first();
    const VyFTPositionedGlyph &last = m_glyphs.last();
    line.length = last.position.x() - first.position.x();
    if (!m_reversed)
        line.length += last.advance.x() + last.spacing.x();
    line.thickness = m.underlineThickness() != 0 ? m.underlineThickness() : m_size * 0.1;
    if (p_kind == 0) {
        // Font positions count upwards, offset counts downwards. Without a position the line's
        // lower edge is put on the descender: -2.4 with thickness 1.2 gives offset 1.8, and 1.8 +
        // 0.6 is 2.4.
        line.offset = -m.underlinePosition();
        if (line.offset == 0)
            line.offset = -(m.descender() + line.thickness / 2);
    } else if (p_kind == 1) {
        // Half the x-height, else half the capital height, else the middle of the text height
        // above the descender: -2 and 12 give -4.
        const double x = m.xHeight();
        if (x != 0) {
            line.offset = -x / 2;
        } else {
            const double cap = m.capHeight();
            line.offset = cap != 0 ? -cap / 2 : -(m.descender() + m.textHeight() / 2);
        }
    }
    line.valid = true;
    return line;
}

void VyFTGlyphRun::paint(QVector<QRgb> *p_colorTable, QPainter *p_painter, const QPointF &p_position,
                         const QColor &p_color, const QTransform &p_transform, bool p_skipHidden, bool p_underline,
                         bool p_strikeOut) const
{
    if (m_glyphs.isEmpty() || !p_colorTable || !p_painter)
        return;
    VyPDFEngineLocker locker;

    // A 256-step ramp of the colour's alpha: the coverage bitmaps index it.
    bool rebuild = false;
    if (p_colorTable->isEmpty()) {
        p_colorTable->fill(0, 256);
        rebuild = true;
    }
    const QRgb wanted = p_color.rgba();
    // Entry 255 holds the full colour, so comparing it tells whether the shared ramp fits. For
    // alpha 128, entry 100 gets 100 * 128 / 255 = 50.
    if (rebuild || p_colorTable->last() != wanted) {
        const int a = p_color.alpha();
        for (int i = 0; i < 256; ++i)
            (*p_colorTable)[i] = qRgba(p_color.red(), p_color.green(), p_color.blue(), i * a / 255);
    }

    const VyFTFontMetrics m(m_faceHandle, m_size);
    FT_Matrix matrix;
    matrix.xx = FT_Fixed(qRound(p_transform.m11() * 65536.0));
    matrix.xy = FT_Fixed(qRound(p_transform.m12() * 65536.0));
    matrix.yx = FT_Fixed(qRound(p_transform.m21() * 65536.0));
    matrix.yy = FT_Fixed(qRound(p_transform.m22() * 65536.0));
    // Applied left to right: the bounds' corner goes to the origin, then to p_position, and
    // p_transform acts last, on the position as well.
    QTransform placement;
    placement.translate(-m_bounds.left(), -m_bounds.top());
    placement = placement * QTransform::fromTranslate(p_position.x(), p_position.y()) * p_transform;

    const QPen savedPen = p_painter->pen();
    const double penWidth = placement.mapRect(QRectF(0, 0, m_size * 0.05, m_size * 0.05)).width();
    p_painter->setPen(QPen(p_color, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));

    // Rendered glyphs are kept: the same glyph under the same transform in
    // the same colour is rendered once.
    VyFTGlyphBitmapCache *cache = VyFTLibrary::instance()->glyphBitmapCache();
    // The key holds no position, so one bitmap serves wherever the glyph appears. The colour is
    // part of it because the image is stored already coloured.
    VyFTGlyphBitmapCache::Key key;
    key.face = m_faceHandle;
    key.size26d6 = m.size26d6();
    key.vertical = m_vertical;
    key.xx = matrix.xx;
    key.xy = matrix.xy;
    key.yx = matrix.yx;
    key.yy = matrix.yy;
    key.color = wanted;
    for (const VyFTPositionedGlyph &glyph : m_glyphs) {
        if (!glyph.visible || (p_skipHidden && glyph.hidden))
            continue;
        if (!glyph.hasImage) {
            p_painter->drawPolygon(placement.map(QPolygonF(glyph.box.translated(glyph.position))));
            continue;
        }
        key.glyphIndex = glyph.info.glyphIndex;
        const VyFTGlyphBitmapCache::Bitmap *cached = cache ? cache->find(key) : nullptr;
        VyFTGlyphBitmapCache::Bitmap rendered;
        if (!cached) {
            FT_Glyph copy = nullptr;
            // The outline belongs to FreeType's cache, so a copy is transformed.
            // FT_Glyph_To_Bitmap replaces the copy on success and leaves it on failure;
            // FT_Done_Glyph frees whichever is there.
            if (FT_Glyph_Copy(glyph.image.glyph, &copy) != 0 || !copy)
                continue;
            FT_Glyph_Transform(copy, &matrix, nullptr);
            const bool ok = FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
            if (ok) {
                const auto *bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(copy);
                const FT_Bitmap &bitmap = bitmapGlyph->bitmap;
                if (bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    // image only wraps the bitmap's buffer. The conversion makes pixels of its own
                    // and must happen before FT_Done_Glyph frees that buffer.
                    QImage image(bitmap.buffer, int(bitmap.width), int(bitmap.rows), bitmap.pitch,
                                 QImage::Format_Indexed8);
                    image.setColorTable(*p_colorTable);
                    rendered.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    rendered.offset = QPoint(bitmapGlyph->left, bitmapGlyph->top);
                }
            }
            FT_Done_Glyph(copy);
            if (!ok)
                continue;
            // A glyph without pixels is cached as a null image and not rendered again. When the
            // cache is absent or refuses the bitmap, the local one is drawn.
            cached = cache ? cache->insert(key, rendered) : nullptr;
            if (!cached)
                cached = &rendered;
        }
        if (cached->image.isNull())
            continue;
        const QPointF origin = placement.map(glyph.position);
        // The bitmap's top counts upwards from the baseline: with the origin at y = 59 and a top
        // of 9, the image starts at y = 50.
        p_painter->drawImage(QPointF(cached->offset.x() + origin.x(), origin.y() - cached->offset.y()), cached->image);
    }

    const VyFTPositionedGlyph &first = m_glyphs.first();
    for (int kind : {1, 0}) {
        if ((kind == 1 && !p_strikeOut) || (kind == 0 && !p_underline))
            continue;
        const VyFTDecorationLine line = decorationLine(kind, &m);
        if (!line.valid)
            continue;
        const QRectF rect(first.position.x(), first.position.y() + line.offset - line.thickness / 2, line.length,
                          line.thickness);
        QPainterPath path;
        // Mapped as a polygon, so that the line follows a rotated run.
        path.addPolygon(placement.map(QPolygonF(rect)));
        p_painter->fillPath(path, p_color);
    }
    p_painter->setPen(savedPen);
}

QRectF measureText(const QString &p_text, const VyFTFaceHandle *p_faceHandle, double p_size, bool p_vertical,
                   bool p_reversed)
{
    if (!p_faceHandle)
        return QRectF();
    QVector<VyFTGlyphInfo> glyphs;
    p_faceHandle->mapStringToGlyphs(p_text, glyphs, nullptr);
    // The vector only has to live through the run's constructor, which copies each record.
    VyFTVectorGlyphIndexIterator it(glyphs);
    const VyFTGlyphRun run(&it, p_faceHandle, p_size, p_vertical, p_reversed);
    return run.bounds();
}
