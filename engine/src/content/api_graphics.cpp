// The graphics state of page objects: blend mode, fill and stroke colours
// with their alpha, line width, cap, join and dash.
#include "content/api_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace vy::content;

// Takes components from 0 to 255, which setColor has checked, and stores them as fractions: 51
// becomes 0.2 and 255 becomes 1.
void setRgb(Color &c, unsigned R, unsigned G, unsigned B)
{
    // Starting from a fresh Color drops whatever the previous colour space left behind.
    c = Color();
    c.space = Color::RGB;
    c.n = 3;
    c.comps = {R / 255.f, G / 255.f, B / 255.f};
    c.hasRgb = true;
    // The rgb copy has to agree with comps, since hasRgb declares it valid.
    c.rgb[0] = c.comps[0], c.rgb[1] = c.comps[1], c.rgb[2] = c.comps[2];
}

// Shared by the fill and stroke setters. The colour goes into the colour state and the alpha into
// the general state, so one call changes both.
FPDF_BOOL setColor(FPDF_PAGEOBJECT page_object, bool fill, unsigned R, unsigned G, unsigned B, unsigned A)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) {
        // All four values are tested before anything is written, so a refused call leaves the
        // object unchanged and not dirty. A negative int arrives as a large unsigned value and is
        // refused too.
        if (R > 255 || G > 255 || B > 255 || A > 255)
            return 0;
        setRgb(fill ? o.mutableColor().fill : o.mutableColor().stroke, R, G, B);
        (fill ? o.mutableGeneral().fillAlpha : o.mutableGeneral().strokeAlpha) = A / 255.f;
        o.markDirty();
        return 1;
    });
}

FPDF_BOOL getColor(FPDF_PAGEOBJECT page_object, bool fill, unsigned *R, unsigned *G, unsigned *B, unsigned *A)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) {
        if (!R || !G || !B || !A)
            return 0;
        // Colour and alpha come from two separate states. The call fails when colorToRgba cannot
        // express the stored colour as RGBA.
        const bool known = fill ? colorToRgba(o.color()->fill, o.general()->fillAlpha, R, G, B, A)
                                : colorToRgba(o.color()->stroke, o.general()->strokeAlpha, R, G, B, A);
        return known ? 1 : 0;
    });
}

// Changes a line value when valid(value) allows it.
template<typename V, typename Valid>
FPDF_BOOL setLine(FPDF_PAGEOBJECT page_object, V LineState::*member, V value, Valid &&valid)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) {
        // The test comes before mutableLine() and markDirty(), so a refused value neither changes
        // the object nor causes its content to be rewritten.
        if (!valid(value))
            return 0;
        o.mutableLine().*member = value;
        o.markDirty();
        return 1;
    });
}

// Reads a line value.
template<typename V>
FPDF_BOOL getLine(FPDF_PAGEOBJECT page_object, V LineState::*member, V *out)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) {
        if (!out)
            return 0;
        *out = (*o.line()).*member;
        return 1;
    });
}

} // namespace

extern "C" {

void FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT page_object, FPDF_BYTESTRING blend_mode)
{
    withObject(page_object, [&](fz_context *, PageObject &o) {
        if (!blend_mode)
            return;
        // A name that matches no entry of kBlendNames is not refused: mode stays 0 and the object
        // gets the first entry. The comparison is case sensitive.
        int mode = 0;
        for (int i = 0; i < 16; ++i)
            if (!std::strcmp(blend_mode, kBlendNames[i]))
                mode = i;
        o.mutableGeneral().blend = mode;
        o.markDirty();
    });
}

FPDF_BOOL FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G, unsigned int B,
                                   unsigned int A)
{
    return setColor(page_object, true, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_GetFillColor(FPDF_PAGEOBJECT page_object, unsigned int *R, unsigned int *G, unsigned int *B,
                                   unsigned int *A)
{
    return getColor(page_object, true, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_SetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G, unsigned int B,
                                     unsigned int A)
{
    return setColor(page_object, false, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_GetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int *R, unsigned int *G, unsigned int *B,
                                     unsigned int *A)
{
    return getColor(page_object, false, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_SetStrokeWidth(FPDF_PAGEOBJECT page_object, float width)
{
    // Zero is a valid width, because only values below it are refused.
    return setLine(page_object, &LineState::width, width, [](float w) { return !(w < 0); });
}

FPDF_BOOL FPDFPageObj_GetStrokeWidth(FPDF_PAGEOBJECT page_object, float *width)
{
    return getLine(page_object, &LineState::width, width);
}

// Joins and caps are returned directly, so failure needs a value outside 0 to 2: -1.
int FPDFPageObj_GetLineJoin(FPDF_PAGEOBJECT page_object)
{
    return withObject(page_object, -1, [](fz_context *, PageObject &o) { return o.line()->join; });
}

FPDF_BOOL FPDFPageObj_SetLineJoin(FPDF_PAGEOBJECT page_object, int line_join)
{
    // PDF defines exactly three joins: 0 miter, 1 round and 2 bevel.
    return setLine(page_object, &LineState::join, line_join, [](int j) { return j >= 0 && j <= 2; });
}

int FPDFPageObj_GetLineCap(FPDF_PAGEOBJECT page_object)
{
    return withObject(page_object, -1, [](fz_context *, PageObject &o) { return o.line()->cap; });
}

FPDF_BOOL FPDFPageObj_SetLineCap(FPDF_PAGEOBJECT page_object, int line_cap)
{
    // PDF defines exactly three caps: 0 butt, 1 round and 2 projecting square.
    return setLine(page_object, &LineState::cap, line_cap, [](int c) { return c >= 0 && c <= 2; });
}

FPDF_BOOL FPDFPageObj_GetDashPhase(FPDF_PAGEOBJECT page_object, float *phase)
{
    return getLine(page_object, &LineState::phase, phase);
}

FPDF_BOOL FPDFPageObj_SetDashPhase(FPDF_PAGEOBJECT page_object, float phase)
{
    // Any phase is accepted, and the dash array stays as it is; FPDFPageObj_SetDashArray replaces
    // both together.
    return setLine(page_object, &LineState::phase, phase, [](float) { return true; });
}

// Gives the size the buffer for FPDFPageObj_GetDashArray must have at least. 0 means a solid line
// and -1 a failure.
int FPDFPageObj_GetDashCount(FPDF_PAGEOBJECT page_object)
{
    return withObject(page_object, -1, [](fz_context *, PageObject &o) { return (int)o.line()->dash.size(); });
}

FPDF_BOOL FPDFPageObj_GetDashArray(FPDF_PAGEOBJECT page_object, float *dash_array, size_t dash_count)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) {
        // A buffer that is too short gets nothing rather than a part: with 4 dashes stored, a
        // dash_count of 3 fails, while 6 succeeds and leaves the last two elements untouched. The
        // pointer must not be null even when there are no dashes.
        if (!dash_array || dash_count < o.line()->dash.size())
            return 0;
        std::copy(o.line()->dash.begin(), o.line()->dash.end(), dash_array);
        return 1;
    });
}

FPDF_BOOL FPDFPageObj_SetDashArray(FPDF_PAGEOBJECT page_object, const float *dash_array, size_t dash_count, float phase)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) {
        // A count that came from a negative int is refused as well.
        if ((long long)dash_count < 0 || dash_count > (size_t)1 << 24)
            return 0;
        LineState &l = o.mutableLine();
        // Clearing first makes a null array or a count of 0 the way to return to a solid line. The
        // phase is stored in that case as well.
        l.dash.clear();
        if (dash_array && dash_count > 0)
            l.dash.assign(dash_array, dash_array + dash_count);
        l.phase = phase;
        o.markDirty();
        return 1;
    });
}

} // extern "C"
