#pragma once

#include <QVector>

// One character of a text mapped to a glyph of a face.
struct VyFTGlyphInfo
{
    enum Kind { NoGlyph = 0, Glyph = 1, WhiteSpace = 2, Tab = 3 };

    // Glyph index in the face; 0 when the face has no glyph for the code.
    int glyphIndex = -1;
    // The caller's pointer given to the mapping (the fragment or format the
    // glyph came from).
    const void *source = nullptr;
    int kind = Glyph;
    // Unicode code point (UCS-4).
    int code = -1;
    // The code looked up in the face's character map.
    int charCode = -1;
    // Extra advance after this glyph, as a fraction of the font size.
    double spacing = 0.0;
};

// The sequence of glyph records a glyph run is laid out from.
class VyFTGlyphIndexIterator
{
public:
    virtual ~VyFTGlyphIndexIterator() = default;
    virtual bool hasNext() const = 0;
    // The next record; advances.
    virtual const VyFTGlyphInfo *next() = 0;
    // Number of records the iterator covers.
    virtual int count() const = 0;
};

// Iterates a vector, which must stay alive and unchanged meanwhile.
class VyFTVectorGlyphIndexIterator : public VyFTGlyphIndexIterator
{
public:
    explicit VyFTVectorGlyphIndexIterator(const QVector<VyFTGlyphInfo> &p_infos);

    bool hasNext() const override;
    const VyFTGlyphInfo *next() override;
    int count() const override;

private:
    const VyFTGlyphInfo *m_end;
    const VyFTGlyphInfo *m_current;
    int m_count;
};
