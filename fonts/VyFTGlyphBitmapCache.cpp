/*
 * Keeps rendered glyph images in a QCache bounded by their bytes; lookups compare the whole key,
 * and an insert may evict the least recently used entries.
 */
#include "VyFTGlyphBitmapCache.h"

bool VyFTGlyphBitmapCache::Key::operator==(const Key &p_other) const
{
    return face == p_other.face && glyphIndex == p_other.glyphIndex && size26d6 == p_other.size26d6
           && vertical == p_other.vertical && xx == p_other.xx && xy == p_other.xy && yx == p_other.yx
           && yy == p_other.yy && color == p_other.color;
}

// Mixes the same nine fields that operator== compares. A new Key field must join operator==, or
// different renderings would share an entry.
uint qHash(const VyFTGlyphBitmapCache::Key &p_key, uint p_seed)
{
    QtPrivate::QHashCombine combine;
    uint seed = p_seed;
    seed = combine(seed, p_key.face);
    seed = combine(seed, p_key.glyphIndex);
    seed = combine(seed, p_key.size26d6);
    seed = combine(seed, p_key.vertical);
    seed = combine(seed, qlonglong(p_key.xx));
    seed = combine(seed, qlonglong(p_key.xy));
    seed = combine(seed, qlonglong(p_key.yx));
    seed = combine(seed, qlonglong(p_key.yy));
    return combine(seed, p_key.color);
}

VyFTGlyphBitmapCache::VyFTGlyphBitmapCache(int p_maxBytes) : m_bitmaps(p_maxBytes) { }

const VyFTGlyphBitmapCache::Bitmap *VyFTGlyphBitmapCache::find(const Key &p_key) const
{
    return m_bitmaps.object(p_key);
}

const VyFTGlyphBitmapCache::Bitmap *VyFTGlyphBitmapCache::insert(const Key &p_key, const Bitmap &p_bitmap)
{
    // Every entry costs at least one byte, so that empty ones are bounded too.
    const int cost = int(qMax<qsizetype>(p_bitmap.image.sizeInBytes(), 1));
    auto *bitmap = new Bitmap(p_bitmap);
    // QCache owns the object from here and deletes it at once when its cost exceeds the whole
    // limit, so bitmap must not be touched after a refusal.
    if (!m_bitmaps.insert(p_key, bitmap, cost))
        return nullptr;
    return bitmap;
}
