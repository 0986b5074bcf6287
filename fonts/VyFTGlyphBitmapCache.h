#pragma once

#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QPoint>
#include <QRgb>

class VyFTFaceHandle;

// Rendered glyphs, ready to draw: one glyph of one face at one size, under
// one linear transform, in one colour. Painting looks glyphs up here before
// it renders them again. Owned by the font library, emptied at shutdown.
class VyFTGlyphBitmapCache
{
public:
    struct Key
    {
        const VyFTFaceHandle *face = nullptr;
        int glyphIndex = 0;
        int size26d6 = 0;
        bool vertical = false;
        // The FreeType matrix of the transform, 16.16.
        long xx = 0, xy = 0, yx = 0, yy = 0;
        QRgb color = 0;

        bool operator==(const Key &p_other) const;
    };
    struct Bitmap
    {
        // Premultiplied; null for a glyph that covers no pixel.
        QImage image;
        // FreeType's bitmap left and top.
        QPoint offset;
    };

    // p_maxBytes: the image bytes kept at most.
    explicit VyFTGlyphBitmapCache(int p_maxBytes);
    Q_DISABLE_COPY(VyFTGlyphBitmapCache)

    // Null when not cached; valid until the next insert.
    const Bitmap *find(const Key &p_key) const;
    const Bitmap *insert(const Key &p_key, const Bitmap &p_bitmap);
    int count() const { return m_bitmaps.count(); }
    void clear() { m_bitmaps.clear(); }

private:
    QCache<Key, Bitmap> m_bitmaps;
};

uint qHash(const VyFTGlyphBitmapCache::Key &p_key, uint p_seed = 0);
