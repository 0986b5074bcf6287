// Keys under which a holder remembers the resources the writer made: the
// ExtGState dictionaries by their graphics values and the fonts by their
// names and kind, so that objects with equal states share one resource.
#ifndef VY_CONTENT_RESOURCE_KEYS_H
#define VY_CONTENT_RESOURCE_KEYS_H

extern "C" {
#include <mupdf/pdf.h>
}

#include <string>
#include <vector>

namespace vy {
namespace content {

struct GraphicsData
{
    float fillAlpha = 1, strokeAlpha = 1;
    int blend = 0;
    float miter = 10;
    std::vector<float> dash;
    float phase = 0;
    pdf_obj *softMask = nullptr;
    bool alphaIsShape = false;
    int intent = 0;
    float flatness = 1, smoothness = 0;
    bool fillOverprint = false, strokeOverprint = false;
    int overprintMode = 0;
    bool strokeAdjust = false;
    bool operator<(const GraphicsData &o) const;
    bool operator==(const GraphicsData &o) const { return !(*this < o) && !(o < *this); }
};

struct FontData
{
    std::string baseFont, type, fontId;
    bool operator<(const FontData &o) const
    {
        if (baseFont != o.baseFont)
            return baseFont < o.baseFont;
        if (type != o.type)
            return type < o.type;
        return fontId < o.fontId;
    }
};

} // namespace content
} // namespace vy

#endif
