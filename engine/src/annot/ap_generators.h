// The appearance generators by subtype and what they share: the
// generation in progress, the style entries every generator reads and the
// writing of the appearance stream.
#ifndef VY_ANNOT_AP_GENERATORS_H
#define VY_ANNOT_AP_GENERATORS_H

#include "annot/ap_writer.h"

#include <vector>

namespace vy {
namespace annot {

struct Generation
{
    fz_context *ctx = nullptr;
    pdf_document *doc = nullptr;
    pdf_obj *dict = nullptr;
    // Off: a new stream; on: rewrite the existing normal stream.
    bool regenerate = false;
    // When given, every point drawn is appended.
    std::vector<FS_POINTF> *points = nullptr;
    // The points drawn so far (by the generators that collect them).
    std::vector<FS_POINTF> drawn;

    void collect(const FS_POINTF &p)
    {
        drawn.push_back(p);
        if (points)
            points->push_back(p);
    }
};

// The entries most generators read.
struct Style
{
    // BS W when BS has W, else Border's third entry, else 1.
    float width = 1;
    // BS D when BS S is D, else Border's fourth entry (exactly four
    // entries); at most ten numbers.
    float dashes[10] = {};
    int dashCount = 0;
    bool hasC = false; // C is an array
    Color c;
    bool hasIC = false; // IC is an array
    Color ic;
    int icEntries = 0;
    FS_RECTF rect {0, 0, 0, 0}; // as stored
};
Style readStyle(Generation &g);

// The numbers of an array (non-numbers read as 0); empty for other values.
std::vector<float> numbersOf(fz_context *ctx, pdf_obj *array);
// The entries of an array (borrowed), empty for other values.
std::vector<pdf_obj *> entriesOf(fz_context *ctx, pdf_obj *array);

// The quadrilaterals of QuadPoints (whole groups of eight numbers).
struct Quad
{
    FS_POINTF p[4]; // P1..P4
};
std::vector<Quad> quadsOf(Generation &g);
// Their bounding rectangle (all zero without any).
FS_RECTF boundingRect(const std::vector<Quad> &quads);

// The rectangle an appearance that draws within drawn is placed in: Rect
// when it holds drawn; otherwise (an empty Rect, one too small or one
// elsewhere) drawn, written back as the annotation's Rect, so that nothing
// drawn is cut off or moved.
FS_RECTF rectHolding(Generation &g, const FS_RECTF &rect, const FS_RECTF &drawn);

// Writes content as the normal appearance: a new stream, or in place when
// regenerating (false when there is no normal stream then). Resources
// hold the graphics state GS (the annotation's CA, blendMode), with a
// standard font's name that font as FONT, and with the object number of
// the document's fallback font that font as FALLBACK.
bool writeAppearance(Generation &g, const Content &content, const char *blendMode, const FS_RECTF &bbox,
                     const char *baseFont = nullptr, int fallbackFont = 0);

// Text of generated appearances: each character of UTF-8 text in a
// standard font (its WinAnsiEncoding byte) when that encoding holds it,
// else in the document's fallback font (its glyph id); characters neither
// has, and those of scripts that need shaping or a right-to-left order,
// are left out, line breaks kept.
struct ShownChar
{
    bool fallback = false;
    bool lineBreak = false;
    bool space = false;
    unsigned code = 0;
    float advance = 0; // at the size asked for
};
struct ShownText
{
    std::vector<ShownChar> chars;
    bool anyFallback = false;
};
using ShownLine = std::vector<ShownChar>;
ShownText shownText(fz_context *ctx, const std::string &utf8, const char *baseFont, float size);
// Lines of at most width, broken after spaces where possible.
std::vector<ShownLine> wrapShown(const ShownText &text, float width);
ShownLine withoutTrailingSpaces(const ShownLine &line);
float lineWidth(const ShownLine &line);
// Shows the line in text mode, switching between FONT and FALLBACK at size
// (inFallback: which of them is set, updated).
void writeShownLine(Content &out, const ShownLine &line, float size, bool &inFallback);
// The fallback font's object number when the text needs it (added to the
// document then), else 0.
int fallbackFontFor(Generation &g, const ShownText &text);
// A PDF string literal of bytes.
std::string literalString(const std::string &bytes);

// A unit vector along d, or d itself when shorter than 0.0001.
FS_POINTF direction(FS_POINTF d);

bool generateText(Generation &g);
bool generateFreeText(Generation &g);
bool generateLine(Generation &g);
bool generatePoly(Generation &g, bool closed);
bool generateSquare(Generation &g);
bool generateCircle(Generation &g);
bool generateHighlight(Generation &g);
bool generateUnderline(Generation &g);
bool generateSquiggly(Generation &g);
bool generateStrikeOut(Generation &g);
bool generateInk(Generation &g);
bool generatePopup(Generation &g);

// Line endings of Line and PolyLine at point p, outward direction d and
// side direction m.
struct Ending
{
    FS_POINTF p;
    FS_POINTF d;
    FS_POINTF m;
};
void writeLineEnding(Generation &g, Content &out, const std::string &name, const Ending &e, float width, bool fill);

} // namespace annot
} // namespace vy

#endif
