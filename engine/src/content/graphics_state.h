// The parts of a page object's graphics state: colours, line, general
// (transparency, blend and rendering parameters), clipping, text state and
// content marks. Parts are shared between objects and copied on write.
#ifndef VY_CONTENT_GRAPHICS_STATE_H
#define VY_CONTENT_GRAPHICS_STATE_H

#include "content/path.h"
#include "core/scoped.h"

#include <memory>
#include <string>
#include <vector>

namespace vy {
namespace content {

// Names of the blend modes by index (PDFium's order) and of the rendering
// intents by index.
extern const char *const kBlendNames[16];
extern const char *const kIntentNames[4];

struct Color
{
    enum Space { None, Gray, RGB, CMYK, Other, Pattern };
    Space space = None;
    ObjRef csObj; // Other: the colour space (array or name); Pattern: the pattern space array
    int n = 0; // components of the space (Other) or of the pattern's base space
    std::vector<float> comps;
    ObjRef pattern; // Pattern: the pattern dictionary
    int patternType = 0; // 1 tiling, 2 shading
    bool patternColored = true;
    bool hasRgb = false; // the RGB fallback, 0..1
    float rgb[3] = {0, 0, 0};
};

// The colour's RGB fallback and an alpha (0..1) as 0..255 values; false
// when the colour has no RGB fallback.
bool colorToRgba(const Color &c, float alpha, unsigned *R, unsigned *G, unsigned *B, unsigned *A);

struct ColorState
{
    Color fill;
    Color stroke;
};

struct LineState
{
    float width = 1;
    int cap = 0;
    int join = 0;
    float miter = 10;
    std::vector<float> dash;
    float phase = 0;
};

struct GeneralState
{
    float fillAlpha = 1;
    float strokeAlpha = 1;
    int blend = 0;
    ObjRef softMask;
    // The CTM in force where the graphics state naming the soft mask was
    // set: the mask lies in that space, not in the object's.
    fz_matrix softMaskCtm = fz_identity;
    bool alphaIsShape = false;
    int intent = 0;
    float flatness = 1;
    float smoothness = 0;
    bool fillOverprint = false;
    bool strokeOverprint = false;
    int overprintMode = 0;
    bool strokeAdjust = false;
};

class TextObject;

// Marked-content tag around the clipping text the writer writes.
constexpr const char *kTextClipTag = "VyPDF_TextClip";

struct ClipPath
{
    struct Entry
    {
        Path path; // holder space
        int rule = 0; // 0 none, 1 nonzero winding, 2 even-odd
    };
    std::vector<Entry> paths;
    // Text that clips: each group is the clipping text of one BT ... ET.
    std::vector<std::vector<std::shared_ptr<const TextObject>>> texts;
};

struct Font;

struct TextState
{
    std::shared_ptr<Font> font;
    std::string fontResName;
    float size = 0;
    float charSpace = 0;
    float wordSpace = 0;
    float horzScale = 1;
    float leading = 0;
    float rise = 0;
    int renderMode = 0;
};

struct MarkItem
{
    std::string name;
    ObjRef params; // dictionary or null
    std::string propName; // name in the Properties resources, when the parameters came from there
};
using MarkList = std::vector<std::shared_ptr<MarkItem>>;

// The graphics state an object draws with. Objects drawn in the same state
// share one record, and the record shares its parts with other records;
// a record and its parts are copied when one object changes them.
struct GraphicsState
{
    std::shared_ptr<const ColorState> color;
    std::shared_ptr<const LineState> line;
    std::shared_ptr<const GeneralState> general;
    std::shared_ptr<const ClipPath> clip;
    MarkList marks;
};

// The part p points to, made the caller's own first when it is shared.
template<typename T>
T &ownState(std::shared_ptr<const T> &p)
{
    if (!p || p.use_count() > 1)
        p = std::make_shared<T>(p ? *p : T());
    return const_cast<T &>(*p);
}

} // namespace content
} // namespace vy

#endif
