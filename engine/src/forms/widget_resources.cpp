// The private fonts and shadings of the styled field appearances.
#include "forms/widget_resources.h"

#include "fonts/standard_fonts.h"
#include "forms/default_appearance.h"
#include "forms/field_model.h"
#include "forms/fill_ap.h"

namespace vy {
namespace forms {

// Keeps the fonts and gradients of the styled field appearances once in the AcroForm's DR and lets
// each appearance stream refer to them. installWidgetResources fills DR and should run first,
// because setAppearanceResources passes over names it does not find there. A shading's name is one
// of these prefixes plus a state letter, and both functions have to form it alike. For the stream
// itself, appearanceStreamAt finds or makes the object, and the result of appearanceMatrix goes to
// setFormGeometry.
const char *const kPushButtonFont = "VyPDF_Fo_PB";
const char *const kPushButtonShading = "VyPDF_Sh_PB_";
const char *const kCheckBoxShading = "VyPDF_Sh_CB_";
const char *const kRadioDotShading = "VyPDF_Sh_RB_";

namespace {

struct ShadingSpec
{
    // Compared by address in installWidgetResources, so an entry has to use the prefix constants
    // themselves, not an equal literal.
    const char *prefix;
    const char *suffix;
    // End colours as red, green and blue from 0 to 255; c0 belongs to the first point or circle of
    // the gradient, c1 to the second.
    int c0[3];
    int c1[3];
};

const ShadingSpec kShadings[] = {
        {kPushButtonShading, "N", {190, 203, 216}, {242, 245, 247}},
        {kPushButtonShading, "R", {174, 212, 248}, {234, 246, 255}},
        {kPushButtonShading, "D", {112, 186, 255}, {178, 222, 255}},
        {kCheckBoxShading, "N", {190, 203, 216}, {242, 245, 247}},
        {kCheckBoxShading, "R", {174, 212, 248}, {234, 246, 255}},
        {kCheckBoxShading, "D", {112, 186, 255}, {178, 222, 255}},
        {kRadioDotShading, "N", {45, 51, 66}, {90, 102, 132}},
        {kRadioDotShading, "R", {52, 74, 124}, {104, 148, 248}},
        {kRadioDotShading, "D", {34, 54, 96}, {68, 108, 192}},
};

// addShading turns type 0 away beforehand, so what is left for the last case is a CMYK colour.
const char *colorSpaceOf(const Color &c)
{
    return c.type == 1 ? "DeviceGray" : c.type == 2 ? "DeviceRGB" : "DeviceCMYK";
}

void pushNumbers(const Pdf &pdf, pdf_obj *array, std::initializer_list<float> numbers)
{
    for (float n : numbers)
        pdf.pushReal(array, n);
}

// A new indirect shading under name: type, Coords and the colours.
bool addShading(const Pdf &pdf, pdf_obj *shadings, const std::string &name, int type,
                std::initializer_list<float> coords, const Color &c0, const Color &c1)
{
    // One ColorSpace serves both end colours, so their types must match, and a transparent colour
    // has no components to blend. The test comes before the new object is made, so a refused
    // shading leaves nothing behind in the document.
    if (!shadings || c0.type == 0 || c0.type != c1.type)
        return false;
    const Node shading = pdf.newIndirectDict();
    pdf.putRef(shadings, name.c_str(), shading.num);
    pdf.putInt(shading.dict, "ShadingType", type);
    pdf.putName(shading.dict, "ColorSpace", colorSpaceOf(c0));
    // Four numbers for an axial shading (type 2), six for a radial one (type 3): x, y and radius
    // of each circle.
    pushNumbers(pdf, pdf.putNewArray(shading.dict, "Coords"), coords);
    pushNumbers(pdf, pdf.putNewArray(shading.dict, "Domain"), {0, 1});
    // Both ends extend, so the end colours go on past the gradient. The radio dot needs this: its
    // outer circle of radius 0.5 does not reach the corners of the unit square.
    pdf_obj *extend = pdf.putNewArray(shading.dict, "Extend");
    pdf.push(extend, PDF_TRUE);
    pdf.push(extend, PDF_TRUE);
    pdf_obj *function = pdf.putNewDict(shading.dict, "Function");
    pdf.putInt(function, "FunctionType", 2);
    pushNumbers(pdf, pdf.putNewArray(function, "Domain"), {0, 1});
    fillColorArray(pdf, pdf.putNewArray(function, "C0"), c0);
    fillColorArray(pdf, pdf.putNewArray(function, "C1"), c1);
    // Exponent 1 makes the blend linear: halfway between components 190 and 242 it gives 216.
    pdf.putInt(function, "N", 1);
    return true;
}

// The AcroForm DR's entry name of a resource kind, as a value for another
// resource dictionary (a reference, or a copy of a direct object); null
// when DR lacks it.
pdf_obj *sharedResource(const Pdf &pdf, pdf_obj *drKind, const std::string &name)
{
    return drKind ? pdf.getRaw(drKind, name.c_str()) : nullptr;
}

// An indirect entry is put in as the same reference, so all streams share one object. A direct one
// is copied, since sharing it between two dictionaries would let a change in one show in the
// other. A missing entry leaves target without the name.
void referTo(const Pdf &pdf, pdf_obj *target, pdf_obj *drKind, const std::string &name)
{
    pdf_obj *value = sharedResource(pdf, drKind, name);
    if (!value)
        return;
    if (pdf.isIndirect(value)) {
        pdf.put(target, name.c_str(), value);
        return;
    }
    ObjRef copy;
    checked(pdf.ctx(), [&] {
        // pdf_dict_puts takes a reference of its own, so the one held by copy remains separate and
        // has to be released by it.
        copy.reset(pdf_deep_copy_obj(pdf.ctx(), value));
        pdf_dict_puts(pdf.ctx(), target, name.c_str(), copy.get());
    });
}

} // namespace

bool addStandardFontResource(const Pdf &pdf, pdf_obj *fonts, const char *name, int index)
{
    const char *baseFont = fonts::standardFontName(index);
    // Tested before the indirect object is made, so a refused call adds nothing to the document.
    if (!fonts || !name || !*name || !baseFont)
        return false;
    const Node font = pdf.newIndirectDict();
    pdf.putRef(fonts, name, font.num);
    pdf.putName(font.dict, "Type", "Font");
    pdf.putName(font.dict, "Subtype", "Type1");
    pdf.putName(font.dict, "Encoding", "WinAnsiEncoding");
    pdf.putName(font.dict, "BaseFont", baseFont);
    return true;
}

bool addAxialShadingResource(const Pdf &pdf, pdf_obj *shadings, const std::string &name, Point from, Point to,
                             const Color &c0, const Color &c1)
{
    return addShading(pdf, shadings, name, 2, {from.x, from.y, to.x, to.y}, c0, c1);
}

bool addRadialShadingResource(const Pdf &pdf, pdf_obj *shadings, const std::string &name, Point c0Centre, float r0,
                              Point c1Centre, float r1, const Color &c0, const Color &c1)
{
    return addShading(pdf, shadings, name, 3, {c0Centre.x, c0Centre.y, r0, c1Centre.x, c1Centre.y, r1}, c0, c1);
}

// Can be run again on the same DR: a name already present is skipped, whatever it holds.
bool installWidgetResources(const Pdf &pdf, pdf_obj *dr)
{
    if (!dr)
        return false;
    pdf_obj *fonts = pdf.ensureDict(dr, "Font");
    pdf_obj *shadings = pdf.ensureDict(dr, "Shading");
    if (!fonts || !shadings)
        return false;
    bool ok = true;
    // The call stands to the left of "&& ok", so after one failure the remaining resources are
    // still tried and the result still reports it.
    if (!pdf.has(fonts, kDefaultFieldFont))
        ok = addStandardFontResource(pdf, fonts, kDefaultFieldFont, 4) && ok;
    if (!pdf.has(fonts, kPushButtonFont))
        ok = addStandardFontResource(pdf, fonts, kPushButtonFont, 5) && ok;
    for (const ShadingSpec &s : kShadings) {
        const std::string name = std::string(s.prefix) + s.suffix;
        if (pdf.has(shadings, name.c_str()))
            continue;
        const Color c0 = rgb255(s.c0[0], s.c0[1], s.c0[2]);
        const Color c1 = rgb255(s.c1[0], s.c1[1], s.c1[2]);
        // Coordinates lie in the unit square that the drawing code scales to the shape. The radio
        // dot runs from the full circle to a point at 0.3 0.7, up and left of the centre. The push
        // button runs from bottom to top, and the check box from the top left to the bottom right
        // corner.
        if (s.prefix == kRadioDotShading)
            ok = addRadialShadingResource(pdf, shadings, name, {0.5f, 0.5f}, 0.5f, {0.3f, 0.7f}, 0, c0, c1) && ok;
        else if (s.prefix == kPushButtonShading)
            ok = addAxialShadingResource(pdf, shadings, name, {0, 0}, {0, 1}, c0, c1) && ok;
        else
            ok = addAxialShadingResource(pdf, shadings, name, {0, 1}, {1, 0}, c0, c1) && ok;
    }
    return ok;
}

bool setAppearanceResources(const Pdf &pdf, pdf_obj *resources, const std::string &suffix, int kind, bool substitute)
{
    if (!resources)
        return false;
    pdf.clear(resources);
    // Relies on the field kinds being numbered without a foreign value between push button and
    // text field. Other kinds keep the emptied dictionary, and that counts as success.
    if (kind < VyPDFFieldType_PushButton || kind > VyPDFFieldType_TextField)
        return true;
    pdf_obj *form = pdf.acroForm();
    pdf_obj *dr = form ? pdf.get(form, "DR") : nullptr;
    pdf_obj *drFonts = pdf.isDict(dr) ? pdf.get(dr, "Font") : nullptr;
    pdf_obj *drShadings = pdf.isDict(dr) ? pdf.get(dr, "Shading") : nullptr;
    if (!pdf.isDict(drFonts))
        drFonts = nullptr;
    if (!pdf.isDict(drShadings))
        drShadings = nullptr;
    pdf_obj *fonts = pdf.putNewDict(resources, "Font");
    // Null for kinds that are not buttons, whose case below uses fonts only.
    pdf_obj *shadings = isButton(kind) ? pdf.putNewDict(resources, "Shading") : nullptr;
    switch (kind) {
    case VyPDFFieldType_PushButton:
        referTo(pdf, fonts, drFonts, kPushButtonFont);
        referTo(pdf, shadings, drShadings, kPushButtonShading + suffix);
        break;
    case VyPDFFieldType_CheckBox:
        referTo(pdf, fonts, drFonts, kDefaultFieldFont);
        referTo(pdf, shadings, drShadings, kCheckBoxShading + suffix);
        break;
    case VyPDFFieldType_RadioButton:
        referTo(pdf, fonts, drFonts, kDefaultFieldFont);
        // A radio button stream gets two gradients: for suffix "N" these are VyPDF_Sh_CB_N and
        // VyPDF_Sh_RB_N.
        referTo(pdf, shadings, drShadings, kCheckBoxShading + suffix);
        referTo(pdf, shadings, drShadings, kRadioDotShading + suffix);
        break;
    default:
        referTo(pdf, fonts, drFonts, kDefaultFieldFont);
        break;
    }
    // The font a value's or caption's characters the field font lacks are
    // shown in, for a stream that shows some.
    if (substitute) {
        const Node font = substituteFont(pdf, drFonts, false);
        // Without an object number there is nothing to refer to directly, so the entry in DR is
        // used if there is one.
        if (font.num > 0)
            pdf.putRef(fonts, kSubstituteFont, font.num);
        else
            referTo(pdf, fonts, drFonts, kSubstituteFont);
    }
    return true;
}

// For quarter turns the box swaps width and height, and the matrix turns it back onto the widget.
// With rotation 90, width 100 and height 20, the box is 0 0 20 100 and the matrix 0 1 -1 0 100 0,
// which takes 0 0 to 100 0 and 20 100 to 0 20.
StreamGeometry appearanceMatrix(int rotation, float width, float height)
{
    StreamGeometry g;
    int r = normalizedRotation(rotation);
    // A negative result from normalizedRotation is treated as no rotation.
    if (r < 0)
        r = 0;
    const float w = width, h = height;
    const auto set = [&g](std::initializer_list<float> m, std::initializer_list<float> box) {
        // The copies are not bounded by the target: each list must have exactly six and four
        // numbers.
        std::copy(m.begin(), m.end(), g.matrix);
        std::copy(box.begin(), box.end(), g.bbox);
    };
    switch (r) {
    case 90:
        set({0, 1, -1, 0, w, 0}, {0, 0, h, w});
        break;
    case 180:
        set({-1, 0, 0, -1, w, h}, {0, 0, w, h});
        break;
    case 270:
        set({0, -1, 1, 0, 0, h}, {0, 0, h, w});
        break;
    default:
        set({1, 0, 0, 1, 0, 0}, {0, 0, w, h});
        break;
    }
    return g;
}

pdf_obj *appearanceStreamAt(const Pdf &pdf, pdf_obj *ap, const char *key, const std::string &state)
{
    pdf_obj *holder = ap;
    std::string entry = key;
    if (!state.empty()) {
        holder = pdf.get(ap, key);
        // In MuPDF a stream also passes as a dictionary, so it is tested separately. A single
        // stream under key gives way to a new dictionary, which can then hold one stream for each
        // state.
        if (!pdf.isDict(holder) || pdf.isStream(pdf.getRaw(ap, key)))
            holder = pdf.putNewDict(ap, key);
        entry = state;
    }
    // The stream test needs the unresolved entry, because MuPDF knows a stream by its reference.
    if (!pdf.isStream(pdf.getRaw(holder, entry.c_str())))
        pdf.putRef(holder, entry.c_str(), pdf.newIndirectStream());
    return pdf.get(holder, entry.c_str());
}

void setFormGeometry(const Pdf &pdf, pdf_obj *stream, const StreamGeometry &geometry)
{
    pdf.putInt(stream, "FormType", 1);
    pdf.putName(stream, "Type", "XObject");
    pdf.putName(stream, "Subtype", "Form");
    pdf_obj *matrix = pdf.putNewArray(stream, "Matrix");
    for (float v : geometry.matrix)
        pdf.pushReal(matrix, v);
    pdf_obj *bbox = pdf.putNewArray(stream, "BBox");
    for (float v : geometry.bbox)
        pdf.pushReal(bbox, v);
}

void fillColorArray(const Pdf &pdf, pdf_obj *array, const Color &color)
{
    pdf.clear(array);
    // A transparent colour leaves the array empty, which is how PDF's MK entries express no
    // colour.
    const int n = color.type == 1 ? 1 : color.type == 2 ? 3 : color.type == 3 ? 4 : 0;
    for (int i = 0; i < n; ++i)
        pdf.pushReal(array, color.c[i]);
}

} // namespace forms
} // namespace vy
