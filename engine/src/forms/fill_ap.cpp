// The form-fill generator of widget appearances.
#include "forms/fill_ap.h"

#include "forms/default_appearance.h"
#include "forms/document_font.h"
#include "forms/field_model.h"
#include "forms/groups.h"
#include "forms/widget_resources.h"

#include "core/guarded.h"
#include "core/scoped.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace forms {

const char *const kSubstituteFont = "VyPDF_Fo_Sub";

// The font characters missing from the DA font are shown in: a Unicode
// font of the system, embedded once in the form's DR.
const char *const kSubstituteFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool lacksCharacters(const DocumentFont &font, const std::string &text)
{
    for (uint32_t c : codePoints(text))
        if (c >= 0x20 && c != 0xFFFD && font.charCode(c) < 0)
            return true;
    return false;
}

Node substituteFont(const Pdf &pdf, pdf_obj *fonts)
{
    Node font = pdf.node(fonts, kSubstituteFont);
    if (font)
        return font;
    FontRef program;
    ObjRef ref;
    const bool made = guarded(pdf.ctx(), [&] {
        program.reset(fz_new_font_from_file(pdf.ctx(), nullptr, kSubstituteFontFile, 0, 0));
        ref.reset(pdf_add_cid_font(pdf.ctx(), pdf.doc(), program.get()));
    });
    const int num = made && ref ? pdf.numOf(ref.get()) : 0;
    if (num <= 0)
        return Node();
    pdf.putRef(fonts, kSubstituteFont, num);
    return pdf.node(fonts, kSubstituteFont);
}

namespace {

constexpr float kEpsilon = 0.0001f;
constexpr float kBezier = 0.5522847498f;
constexpr float kPi = 3.1415926f;

Color gray(float level)
{
    Color c;
    c.type = 1;
    c.c[0] = level;
    return c;
}

// Colour arithmetic of the generator: darker and halved.
Color minus(Color c, float amount)
{
    const int n = c.type == 1 ? 1 : c.type == 2 ? 3 : c.type == 3 ? 4 : 0;
    for (int i = 0; i < n; ++i)
        c.c[i] = c.type == 3 ? std::min(1.0f, c.c[i] + amount) : std::max(0.0f, c.c[i] - amount);
    return c;
}

Color halved(Color c)
{
    for (float &v : c.c)
        v /= 2.0f;
    return c;
}

bool isZero(float v)
{
    return std::fabs(v) < kEpsilon;
}

// The largest square centred in the rectangle.
Box centerSquare(const Box &r)
{
    const float s = std::min(r.width(), r.height());
    const float cx = (r.left + r.right) / 2, cy = (r.bottom + r.top) / 2;
    return Box {cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2};
}

Box scaledFromCenter(const Box &r, float scale)
{
    const float cx = (r.left + r.right) / 2, cy = (r.bottom + r.top) / 2;
    const float hw = r.width() * scale / 2, hh = r.height() * scale / 2;
    return Box {cx - hw, cy - hh, cx + hw, cy + hh};
}

// ---- Glyphs of check boxes and radios -----------------------------------------

void checkPath(Content &out, const Box &b)
{
    static const float pts[8][3][2] = {
            {{0.28f, 0.52f}, {0.27f, 0.48f}, {0.29f, 0.40f}}, {{0.30f, 0.33f}, {0.31f, 0.29f}, {0.31f, 0.28f}},
            {{0.39f, 0.28f}, {0.49f, 0.29f}, {0.77f, 0.67f}}, {{0.76f, 0.68f}, {0.78f, 0.69f}, {0.76f, 0.75f}},
            {{0.76f, 0.75f}, {0.73f, 0.80f}, {0.68f, 0.75f}}, {{0.68f, 0.74f}, {0.68f, 0.74f}, {0.44f, 0.47f}},
            {{0.43f, 0.47f}, {0.40f, 0.47f}, {0.41f, 0.58f}}, {{0.40f, 0.60f}, {0.28f, 0.66f}, {0.30f, 0.56f}}};
    const auto x = [&](int i, int j) { return pts[i][j][0] * b.width() + b.left; };
    const auto y = [&](int i, int j) { return pts[i][j][1] * b.height() + b.bottom; };
    out << x(0, 0) << " " << y(0, 0) << " m\n";
    for (int i = 0; i < 8; ++i) {
        const int next = i < 7 ? i + 1 : 0;
        const float px1 = x(i, 1) - x(i, 0), py1 = y(i, 1) - y(i, 0);
        const float px2 = x(i, 2) - x(next, 0), py2 = y(i, 2) - y(next, 0);
        out << (x(i, 0) + px1 * kBezier) << " " << (y(i, 0) + py1 * kBezier) << " " << (x(next, 0) + px2 * kBezier)
            << " " << (y(next, 0) + py2 * kBezier) << " " << x(next, 0) << " " << y(next, 0) << " c\n";
    }
}

void circlePath(Content &out, const Box &b)
{
    const float w = b.width(), h = b.height();
    const float x1 = b.left, y1 = b.bottom + h / 2, x2 = b.left + w / 2, y2 = b.top;
    const float x3 = b.right, y3 = b.bottom + h / 2, x4 = b.left + w / 2, y4 = b.bottom;
    out << x1 << " " << y1 << " m\n";
    out << x1 << " " << (y1 + (y2 - y1) * kBezier) << " " << (x2 - (x2 - x1) * kBezier) << " " << y2 << " " << x2 << " "
        << y2 << " c\n";
    out << (x2 + (x3 - x2) * kBezier) << " " << y2 << " " << x3 << " " << (y3 + (y2 - y3) * kBezier) << " " << x3 << " "
        << y3 << " c\n";
    out << x3 << " " << (y3 - (y3 - y4) * kBezier) << " " << (x4 + (x3 - x4) * kBezier) << " " << y4 << " " << x4 << " "
        << y4 << " c\n";
    out << (x4 - (x4 - x1) * kBezier) << " " << y4 << " " << x1 << " " << (y1 - (y1 - y4) * kBezier) << " " << x1 << " "
        << y1 << " c\n";
}

void halfCirclePath(Content &out, const Box &b, float rotate)
{
    const float w = b.width(), h = b.height();
    out << std::cos(rotate) << " " << std::sin(rotate) << " " << -std::sin(rotate) << " " << std::cos(rotate) << " "
        << (b.left + w / 2) << " " << (b.bottom + h / 2) << " cm\n";
    const float x1 = -w / 2, y1 = 0, x2 = 0, y2 = h / 2, x3 = w / 2, y3 = 0;
    out << x1 << " " << y1 << " m\n";
    out << x1 << " " << (y1 + (y2 - y1) * kBezier) << " " << (x2 - (x2 - x1) * kBezier) << " " << y2 << " " << x2 << " "
        << y2 << " c\n";
    out << (x2 + (x3 - x2) * kBezier) << " " << y2 << " " << x3 << " " << (y3 + (y2 - y3) * kBezier) << " " << x3 << " "
        << y3 << " c\n";
}

enum class Glyph { Check, Circle, Cross, Diamond, Square, Star };

Glyph glyphOf(const std::string &caption, Glyph fallback)
{
    switch (caption.empty() ? 0 : caption[0]) {
    case '4':
        return Glyph::Check;
    case '8':
        return Glyph::Cross;
    case 'H':
        return Glyph::Star;
    case 'l':
        return Glyph::Circle;
    case 'n':
        return Glyph::Square;
    case 'u':
        return Glyph::Diamond;
    default:
        return fallback;
    }
}

// The glyph in the centre square of the client rectangle, scaled by the
// given factors (check, circle, others).
void writeGlyph(Content &out, const Box &client, Glyph glyph, const Color &color, float checkScale, float circleScale)
{
    Box b = centerSquare(client);
    out << "q\n";
    switch (glyph) {
    case Glyph::Check:
        b = scaledFromCenter(b, checkScale);
        out.color(color, false);
        checkPath(out, b);
        out << "f\n";
        break;
    case Glyph::Circle:
        b = scaledFromCenter(b, circleScale);
        out.color(color, false);
        circlePath(out, b);
        out << "f\n";
        break;
    case Glyph::Cross:
        out.color(color, true);
        out << b.left << " " << b.top << " m\n"
            << b.right << " " << b.bottom << " l\n"
            << b.left << " " << b.bottom << " m\n"
            << b.right << " " << b.top << " l\n"
            << "S\n";
        break;
    case Glyph::Diamond: {
        b = scaledFromCenter(b, 2.0f / 3.0f);
        out << "1 w\n";
        out.color(color, false);
        const float cx = b.left + b.width() / 2, cy = b.bottom + b.height() / 2;
        out << b.left << " " << cy << " m\n"
            << cx << " " << b.top << " l\n"
            << b.right << " " << cy << " l\n"
            << cx << " " << b.bottom << " l\n"
            << b.left << " " << cy << " l\n"
            << "f\n";
        break;
    }
    case Glyph::Square:
        b = scaledFromCenter(b, 2.0f / 3.0f);
        out.color(color, false);
        out << b.left << " " << b.top << " m\n"
            << b.right << " " << b.top << " l\n"
            << b.right << " " << b.bottom << " l\n"
            << b.left << " " << b.bottom << " l\n"
            << b.left << " " << b.top << " l\n"
            << "f\n";
        break;
    case Glyph::Star: {
        b = scaledFromCenter(b, 2.0f / 3.0f);
        out.color(color, false);
        const float radius = b.height() / (1 + std::cos(kPi / 5.0f));
        const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        float px[5], py[5];
        float angle = kPi / 10.0f;
        for (int i = 0; i < 5; ++i) {
            px[i] = cx + radius * std::cos(angle);
            py[i] = cy + radius * std::sin(angle);
            angle += kPi * 2 / 5.0f;
        }
        out << px[0] << " " << py[0] << " m\n";
        for (int i = 0, next = 0; i < 5; ++i) {
            next = (next + 2) % 5;
            out << px[next] << " " << py[next] << " l\n";
        }
        out << "f\n";
        break;
    }
    }
    out << "Q\n";
}

// The border of a circle (radio buttons with the circle glyph).
void writeCircleBorder(Content &out, const Box &rect, const BorderSpec &b, const Color &color)
{
    const float w = b.width;
    if (!(w > 0))
        return;
    out << "q\n";
    const float half = w / 2;
    const Box byHalf = rect.deflated(half);
    const Box by75 = rect.deflated(half * 0.75f);
    const auto stroked = [&](float width, const Color &c, auto &&path) {
        if (!c.type)
            return;
        out << "q\n" << width << " w\n";
        out.color(c, true);
        path();
        out << " S\n"
            << "Q\n";
    };
    switch (b.style) {
    case BorderBeveled:
    case BorderInset:
        stroked(half, color, [&] { circlePath(out, rect); });
        stroked(half, b.leftTop, [&] { halfCirclePath(out, by75, kPi / 4.0f); });
        stroked(half, b.rightBottom, [&] { halfCirclePath(out, by75, kPi * 5 / 4.0f); });
        break;
    case BorderDashed:
        if (color.type) {
            out << "q\n" << w << " w\n[3 3] 0 d\n";
            out.color(color, true);
            circlePath(out, byHalf);
            out << " S\n"
                << "Q\n";
        }
        break;
    default:
        stroked(w, color, [&] { circlePath(out, byHalf); });
        break;
    }
    out << "Q\n";
}

void writeCircleFill(Content &out, const Box &rect, const Color &color)
{
    if (!color.type)
        return;
    out << "q\n";
    out.color(color, false);
    circlePath(out, rect);
    out << "f\n"
        << "Q\n";
}

// The border of the generator: always inside q/Q when the width is above 0.
void writeFillBorder(Content &out, const Box &rect, const BorderSpec &b, const Color &color)
{
    if (!(b.width > 0))
        return;
    out << "q\n";
    writeBorder(out, rect, b, color, DashSpacing::Tight);
    out << "Q\n";
}

// ---- Fonts and text ------------------------------------------------------------

// The DA's font and size: the DA font from DR (made as Helvetica in DR
// when missing) as font 0, and, when the text has characters it lacks, the
// substitute font of the form as font 1; each with its resource name.
struct FieldFont
{
    DocumentFonts fonts;
    std::vector<std::pair<std::string, int>> resources;
    float size = 0;
};

FieldFont fieldFont(const Pdf &pdf, pdf_obj *widget, const std::string &text)
{
    FieldFont f;
    const DefaultAppearance da = parseDefaultAppearance(fieldDAString(pdf, widget));
    f.size = da.hasFont ? std::max(da.size, 0.0f) : 12.0f;
    const std::string alias = da.hasFont && !da.font.empty() ? da.font : std::string(kDefaultFieldFont);
    pdf_obj *form = pdf.acroForm();
    if (!form)
        return f;
    pdf_obj *fonts = pdf.ensureDict(pdf.ensureDict(form, "DR"), "Font");
    Node font = pdf.node(fonts, alias.c_str());
    if (!font) {
        font = pdf.newIndirectDict();
        pdf.putName(font.dict, "Type", "Font");
        pdf.putName(font.dict, "Subtype", "Type1");
        pdf.putName(font.dict, "BaseFont", "Helvetica");
        pdf.putName(font.dict, "Encoding", "WinAnsiEncoding");
        pdf.putRef(fonts, alias.c_str(), font.num);
    }
    DocumentFont main;
    if (!main.load(pdf, font.dict))
        return f;
    f.fonts.add(main, alias);
    f.resources.emplace_back(alias, font.num);
    if (!lacksCharacters(main, text))
        return f;
    const Node sub = substituteFont(pdf, fonts);
    DocumentFont substitute;
    if (sub && substitute.load(pdf, sub.dict)) {
        f.fonts.add(substitute, kSubstituteFont);
        f.resources.emplace_back(kSubstituteFont, sub.num);
    }
    return f;
}

void applySize(VariableText &vt, float size)
{
    if (isZero(size))
        vt.setAutoFontSize(true);
    else
        vt.setFontSize(size);
}

// "/Tx BMC", the text in its rectangle (clipped when it is larger) and
// "EMC"; nothing without text.
void writeTextBlock(Content &out, VariableText &vt, const Box &rect, const Color &color, bool centred, bool continuous,
                    const std::string &text)
{
    vt.setPlateRect(rect);
    vt.layout(text);
    const Box content = vt.contentRect();
    const float offsetY = centred ? (content.height() - rect.height()) / 2.0f : 0.0f;
    const std::string body = vt.content(0, offsetY, continuous);
    if (body.empty())
        return;
    out << "/Tx BMC\nq\n";
    if (content.width() > rect.width() || content.height() > rect.height())
        out << rect.left << " " << rect.bottom << " " << rect.width() << " " << rect.height() << " re\nW\nn\n";
    out << "BT\n";
    out.color(color, false);
    out << body << "ET\nQ\nEMC\n";
}

// ---- Streams ---------------------------------------------------------------------

// Writes content under key (and state) of the widget's "AP", reusing a
// stream there; the font the text used goes into its resources.
void writeStream(const Pdf &pdf, pdf_obj *widget, const FillWidget &w, const char *key, const std::string &state,
                 const Content &content, const FieldFont *font)
{
    pdf_obj *stream = appearanceStreamAt(pdf, pdf.ensureDict(widget, "AP"), key, state);
    const bool turned = w.rotation == 90 || w.rotation == 270;
    setFormGeometry(pdf, stream,
                    appearanceMatrix(w.rotation, turned ? w.window.height() : w.window.width(),
                                     turned ? w.window.width() : w.window.height()));
    if (font && !font->resources.empty()) {
        pdf_obj *fonts = pdf.ensureDict(pdf.ensureDict(stream, "Resources"), "Font");
        for (const auto &r : font->resources)
            if (r.second > 0)
                pdf.putRef(fonts, r.first.c_str(), r.second);
    }
    pdf.setStreamData(stream, content.str());
}

void removeKeys(const Pdf &pdf, pdf_obj *widget, std::initializer_list<const char *> keys)
{
    pdf_obj *ap = pdf.get(widget, "AP");
    if (pdf.isDict(ap))
        for (const char *key : keys)
            pdf.del(ap, key);
}

// ---- Kinds ------------------------------------------------------------------------

// The widget background and border of the window rectangle.
Content frame(const FillWidget &w, const Box &rect, const Color &background)
{
    Content out;
    writeFilledRect(out, rect, background, w.border.radiusX, w.border.radiusY);
    writeFillBorder(out, rect, w.border, w.borderColor);
    return out;
}

// The down state's edge colours: beveled swapped, inset darker.
BorderSpec downBorder(const BorderSpec &b)
{
    BorderSpec d = b;
    if (b.style == BorderBeveled)
        std::swap(d.leftTop, d.rightBottom);
    else if (b.style == BorderInset) {
        d.leftTop = gray(0);
        d.rightBottom = gray(1);
    }
    return d;
}

std::string onStateFor(const Pdf &pdf, pdf_obj *widget)
{
    const std::string name = firstOnState(pdf, widget);
    return name.empty() ? std::string("Yes") : name;
}

std::string normalCaption(const Pdf &pdf, pdf_obj *widget, const char *key = "CA")
{
    pdf_obj *mk = pdf.get(widget, "MK");
    return pdf.isDict(mk) ? pdf.text(pdf.get(mk, key)) : std::string();
}

void resetCheck(const Pdf &pdf, pdf_obj *widget, const FillWidget &w, bool radio)
{
    // The square at the left edge carries background, border and glyph.
    const double s = std::min(w.window.width(), w.window.height());
    const double h = w.window.height();
    FillWidget square = w;
    square.window = Box {0, float(h / 2 - s / 2), float(s), float(h / 2 + s / 2)};
    const Box client = clientRect(square);
    const Glyph glyph = glyphOf(normalCaption(pdf, widget), radio ? Glyph::Circle : Glyph::Check);
    Content normalOn, normalOff, downOn, downOff;
    const Color downBackground = minus(w.background, 0.25f);
    if (radio && glyph == Glyph::Circle) {
        const Box center = centerSquare(square.window).deflated(1);
        BorderSpec nb = square.border;
        if (nb.style == BorderBeveled) {
            nb.leftTop = gray(1);
            nb.rightBottom = downBackground;
        } else if (nb.style == BorderInset) {
            nb.leftTop = gray(0.5f);
            nb.rightBottom = gray(0.75f);
        }
        writeCircleFill(normalOn, center, w.background);
        writeCircleBorder(normalOn, center, nb, w.borderColor);
        BorderSpec db = nb;
        Color fill = downBackground;
        if (nb.style == BorderBeveled) {
            db.leftTop = downBackground;
            db.rightBottom = gray(1);
            fill = w.background;
        } else if (nb.style == BorderInset) {
            db.leftTop = gray(0);
            db.rightBottom = gray(1);
        }
        writeCircleFill(downOn, center, fill);
        writeCircleBorder(downOn, center, db, w.borderColor);
    } else {
        normalOn = frame(square, square.window, w.background);
        FillWidget down = square;
        down.border = downBorder(square.border);
        downOn = frame(down, square.window, downBackground);
    }
    normalOff = normalOn;
    downOff = downOn;
    Content glyphContent;
    if (radio)
        writeGlyph(glyphContent, client, glyph, w.text, 1.0f, 0.5f);
    else
        writeGlyph(glyphContent, client, glyph, w.text, 1.5f, 2.0f / 3.0f);
    normalOn << glyphContent.str();
    downOn << glyphContent.str();
    const std::string on = onStateFor(pdf, widget);
    writeStream(pdf, widget, w, "N", on, normalOn, nullptr);
    writeStream(pdf, widget, w, "N", "Off", normalOff, nullptr);
    writeStream(pdf, widget, w, "D", on, downOn, nullptr);
    writeStream(pdf, widget, w, "D", "Off", downOff, nullptr);
    removeKeys(pdf, widget, {"R"});
    if (pdf.bytes(pdf.get(widget, "AS")).empty())
        pdf.putName(widget, "AS", "Off");
}

// The selected option of a choice field: the first index in "I", else the
// option "V" names; -1 for none.
int selectedOption(const Pdf &pdf, pdf_obj *widget, pdf_obj *options)
{
    pdf_obj *selection = inherited(pdf, widget, "I");
    if (pdf.len(selection) > 0 && pdf.isNumber(pdf.at(selection, 0)))
        return pdf.toInt(pdf.at(selection, 0));
    pdf_obj *value = inherited(pdf, widget, "V");
    if (pdf.isArray(value))
        value = pdf.at(value, 0);
    const std::string text = pdf.text(value);
    for (int i = 0, n = pdf.len(options); i < n && !text.empty(); ++i) {
        pdf_obj *option = pdf.at(options, i);
        const std::string match = pdf.isArray(option) ? pdf.text(pdf.at(option, 0)) : pdf.text(option);
        if (match == text)
            return i;
    }
    return -1;
}

std::string optionLabel(const Pdf &pdf, pdf_obj *options, int index)
{
    pdf_obj *option = pdf.at(options, index);
    if (pdf.isArray(option))
        return pdf.text(pdf.at(option, pdf.len(option) > 1 ? 1 : 0));
    return pdf.text(option);
}

void resetCombo(const Pdf &pdf, pdf_obj *widget, const FillWidget &w)
{
    const Box client = clientRect(w);
    Box button = w.window;
    button.left = std::max(button.right - w.window.height() / 2, button.left);
    button = button.normalized();
    Box edit = client;
    edit.right = std::max(button.left - 1, client.left);
    edit = edit.normalized();

    pdf_obj *options = inherited(pdf, widget, "Opt");
    const int selected = selectedOption(pdf, widget, options);
    const std::string value = selected >= 0 && selected < pdf.len(options)
                                      ? optionLabel(pdf, options, selected)
                                      : valueText(pdf, inherited(pdf, widget, "V"));
    FieldFont font = fieldFont(pdf, widget, value);
    Content out = frame(w, w.window, w.background);
    VariableText vt(font.fonts);
    applySize(vt, font.size);
    writeTextBlock(out, vt, edit, w.text, true, true, value);

    if (button.width() > 0 && button.height() > 0) {
        const float bw = w.border.width;
        const Color face = rgb255(216, 224, 231);
        const auto fillFace = [&](const Box &r, const Color &c) {
            out.color(c, false);
            if (w.border.rounded()) {
                writeRoundedPath(out, r, w.border.radiusX, w.border.radiusY);
                out << "f\n";
            } else {
                out << r.left << " " << r.bottom << " " << r.width() << " " << r.height() << " re f\n";
            }
        };
        out << "q\n";
        if (w.uiStyle) {
            Color white;
            white.type = 2;
            white.c[0] = white.c[1] = white.c[2] = 1;
            fillFace(button, white);
            fillFace(button.deflated(2 * bw), face);
        } else {
            fillFace(button, face);
        }
        out << "Q\n";
        BorderSpec frameSpec;
        frameSpec.radiusX = w.border.radiusX;
        frameSpec.radiusY = w.border.radiusY;
        if (w.uiStyle) {
            frameSpec.width = bw;
            frameSpec.style = BorderSolid;
            frameSpec.dash.clear();
        } else {
            frameSpec.width = 2 * bw;
            frameSpec.style = BorderBeveled;
            frameSpec.leftTop = gray(1);
            frameSpec.rightBottom = halved(face);
        }
        out << "q\n";
        writeFillBorder(out, button, frameSpec, w.borderColor);
        out << "Q\n";
        const float cx = (button.left + button.right) / 2, cy = (button.bottom + button.top) / 2;
        const float a = (button.right - button.left) / 4;
        out << "q\n";
        out.color(w.text, false);
        out << "\n"
            << (cx - a) << " " << (cy + a / 2) << " m\n"
            << (cx + a) << " " << (cy + a / 2) << " l\n"
            << cx << " " << (cy - a / 2) << " l\n"
            << (cx - a) << " " << (cy + a / 2) << " l f\n"
            << "Q\n";
    }
    writeStream(pdf, widget, w, "N", std::string(), out, &font);
    removeKeys(pdf, widget, {"D", "R"});
}

// The rows of a choice field's options from top in client, the selected
// ones in the selection colour; each row's extent (as a caret line) goes
// to rowsOut.
Content listRows(const Pdf &pdf, pdf_obj *widget, FieldFont &font, const Box &client, int top,
                 const std::vector<int> &selected, const Color &text, std::vector<TextLook::Caret> *rowsOut)
{
    pdf_obj *options = inherited(pdf, widget, "Opt");
    Content rows;
    float y = client.top;
    for (int i = std::max(0, top), n = pdf.len(options); i < n && y > client.bottom; ++i) {
        const bool isSelected = std::find(selected.begin(), selected.end(), i) != selected.end();
        VariableText row(font.fonts);
        row.setPlateRect(Box {client.left, 0, client.right, 0});
        row.setFontSize(isZero(font.size) ? 12.0f : font.size);
        row.layout(optionLabel(pdf, options, i));
        const float height = row.contentRect().height();
        if (!(height > 0))
            break;
        if (isSelected) {
            rows << "q\n";
            rows.color(rgb255(49, 68, 112), false);
            rows << client.left << " " << (y - height) << " " << client.width() << " " << height << " re f\n"
                 << "Q\n"
                 << "BT\n";
            rows.color(gray(1), false);
        } else {
            rows << "BT\n";
            rows.color(text, false);
        }
        rows << row.content(0, y, true) << "ET\n";
        if (rowsOut)
            rowsOut->push_back(TextLook::Caret {float(i), y - height, y});
        y -= height;
    }
    return rows;
}

FieldFont optionsFont(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *options = inherited(pdf, widget, "Opt");
    std::string all;
    for (int i = 0, n = pdf.len(options); i < n; ++i)
        all += optionLabel(pdf, options, i);
    return fieldFont(pdf, widget, all);
}

std::vector<int> selectedIndices(const Pdf &pdf, pdf_obj *widget)
{
    std::vector<int> out;
    pdf_obj *selection = inherited(pdf, widget, "I");
    for (int s = 0, m = pdf.len(selection); s < m; ++s)
        out.push_back(pdf.toInt(pdf.at(selection, s)));
    return out;
}

void resetList(const Pdf &pdf, pdf_obj *widget, const FillWidget &w)
{
    const Box client = clientRect(w);
    FieldFont font = optionsFont(pdf, widget);
    pdf_obj *topIndex = inherited(pdf, widget, "TI");
    const int top = pdf.isNumber(topIndex) ? std::max(0, pdf.toInt(topIndex)) : 0;
    const Content rows = listRows(pdf, widget, font, client, top, selectedIndices(pdf, widget), w.text, nullptr);
    Content out = frame(w, w.window, w.background);
    if (!rows.str().empty()) {
        out << "/Tx BMC\nq\n"
            << client.left << " " << client.bottom << " " << client.width() << " " << client.height() << " re\nW\nn\n"
            << rows.str() << "Q\nEMC\n";
    }
    writeStream(pdf, widget, w, "N", std::string(), out, &font);
    removeKeys(pdf, widget, {"D", "R"});
}

// MaxLen of the field, else of any of its widgets (0 when none).
int maxLength(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *v = inherited(pdf, widget, "MaxLen");
    if (pdf.isNumber(v))
        return pdf.toInt(v);
    const Node parent = parentOf(pdf, widget);
    pdf_obj *kids = parent ? pdf.get(parent.dict, "Kids") : nullptr;
    for (int i = 0, n = pdf.len(kids); i < n; ++i) {
        pdf_obj *kid = pdf.at(kids, i);
        pdf_obj *m = pdf.isDict(kid) ? pdf.get(kid, "MaxLen") : nullptr;
        if (pdf.isNumber(m))
            return pdf.toInt(m);
    }
    return 0;
}

// The text of a text field laid out in its window: the content (comb
// dividers and text block), the fonts used and the caret positions.
struct TextBlock
{
    FieldFont font;
    Content content;
    std::vector<TextLook::Caret> carets;
};

TextBlock textBlock(const Pdf &pdf, pdf_obj *widget, const FillWidget &w, const std::string &value)
{
    TextBlock b;
    b.font = fieldFont(pdf, widget, value);
    const Box client = clientRect(w);
    const unsigned ff = fieldFlags(pdf, widget);
    const int maxLen = maxLength(pdf, widget);
    pdf_obj *q = inherited(pdf, widget, "Q");
    const int alignment = pdf.isInt(q) ? pdf.toInt(q) : 0;
    const bool multiLine = ff & FlagMultiline;
    const bool comb = (ff & FlagComb) && !(ff & (FlagPassword | FlagFileSelect)) && maxLen > 0
                      && client.width() / float(maxLen) >= 0.1f;
    VariableText vt(b.font.fonts);
    vt.setAlignment(alignment >= 0 && alignment <= 2 ? alignment : 0);
    vt.setMultiLine(multiLine);
    vt.setAutoReturn(multiLine);
    if (ff & FlagPassword)
        vt.setPasswordChar('*');
    if (comb)
        vt.setCharArray(maxLen);
    else if (maxLen > 0)
        vt.setLimitChar(maxLen);
    applySize(vt, b.font.size);

    if (comb && (w.border.style == BorderSolid || w.border.style == BorderDashed) && w.borderColor.type) {
        b.content << "q\n" << (w.border.width) << " w\n";
        b.content.color(w.borderColor, true);
        if (w.border.style == BorderSolid)
            b.content << " 0 J 0 j\n";
        else
            b.content << "\n[3 3 ] 0 d\n";
        for (int i = 1; i < maxLen; ++i) {
            const float x = client.left + i * (client.width() / float(maxLen));
            b.content << x << " " << client.bottom << " m\n" << x << " " << client.top << " l S\n";
        }
        b.content << "Q\n";
    }
    writeTextBlock(b.content, vt, client, w.text, !multiLine, !comb, value);

    // Caret positions: before the first character, after each one.
    vt.setPlateRect(client);
    vt.layout(value);
    const float size = vt.fontSize();
    const Box laid = vt.contentRect();
    const float offsetY = !multiLine ? (laid.height() - client.height()) / 2.0f : 0.0f;
    const float ascent = b.font.fonts.ascent(0) * size / 1000.0f;
    const float descent = b.font.fonts.descent(0) * size / 1000.0f;
    const std::vector<VariableText::Word> words = vt.words();
    const std::vector<uint32_t> cps = codePoints(value);
    float startX = client.left + 2;
    if (alignment == 1)
        startX = (client.left + client.right) / 2;
    else if (alignment == 2)
        startX = client.right - 2;
    float baseline = multiLine ? client.top - ascent : (client.bottom + client.top - ascent - descent) / 2;
    TextLook::Caret last {startX, baseline + descent, baseline + ascent};
    b.carets.push_back(last);
    size_t k = 0;
    bool lineStart = true;
    for (size_t i = 0; i < cps.size(); ++i) {
        const bool lineBreak = cps[i] == '\n' || cps[i] == '\r';
        if (lineBreak) {
            // The next line starts at the left of the client area.
            last = TextLook::Caret {client.left + 2, last.bottom - (ascent - descent), last.top - (ascent - descent)};
            lineStart = true;
        } else if (k < words.size()) {
            const VariableText::Word &word = words[k++];
            const uint32_t shown = vt.passwordChar() ? vt.passwordChar() : word.character;
            const float advance = b.font.fonts.charWidth(word.fontIndex, shown) * size / 1000.0f;
            const float y = word.y - offsetY;
            if (lineStart)
                b.carets.back() = TextLook::Caret {word.x, y + descent, y + ascent};
            lineStart = false;
            last = TextLook::Caret {word.x + advance, y + descent, y + ascent};
        }
        b.carets.push_back(last);
    }
    return b;
}

void resetText(const Pdf &pdf, pdf_obj *widget, const FillWidget &w)
{
    const std::string value = valueText(pdf, inherited(pdf, widget, "V"));
    TextBlock block = textBlock(pdf, widget, w, value);
    Content out = frame(w, w.window, w.background);
    out << block.content.str();
    writeStream(pdf, widget, w, "N", std::string(), out, &block.font);
    removeKeys(pdf, widget, {"D", "R"});
}

// ---- Push buttons ---------------------------------------------------------------------

// How an icon is fitted into its rectangle (MK IF): scaled always, only
// when bigger, only when smaller, or never; proportionally or not; placed
// by A.
struct IconFit
{
    char when = 'A';
    bool proportional = true;
    float left = 0.5f, bottom = 0.5f;
    bool fittingBounds = false;
};

IconFit iconFitOf(const Pdf &pdf, pdf_obj *mk)
{
    IconFit fit;
    pdf_obj *f = pdf.isDict(mk) ? pdf.get(mk, "IF") : nullptr;
    if (!pdf.isDict(f))
        return fit;
    const std::string sw = pdf.bytes(pdf.get(f, "SW"));
    if (!sw.empty())
        fit.when = sw[0];
    fit.proportional = pdf.bytes(pdf.get(f, "S")) != "A";
    pdf_obj *a = pdf.get(f, "A");
    if (pdf.len(a) >= 2) {
        fit.left = pdf.toReal(pdf.at(a, 0));
        fit.bottom = pdf.toReal(pdf.at(a, 1));
    }
    pdf_obj *fb = pdf.get(f, "FB");
    int bounds = 0;
    checked(pdf.ctx(), [&] { bounds = pdf_to_bool(pdf.ctx(), fb); });
    fit.fittingBounds = bounds != 0;
    return fit;
}

struct Icon
{
    int num = 0;
    pdf_obj *stream = nullptr;
    std::string alias;
};

// An icon stream of MK (I, RI, IX), named (its "Name", given a default
// when missing).
Icon iconOf(const Pdf &pdf, pdf_obj *mk, const char *key, const char *defaultName)
{
    Icon icon;
    pdf_obj *raw = pdf.isDict(mk) ? pdf.getRaw(mk, key) : nullptr;
    if (!pdf.isStream(raw))
        return icon;
    icon.num = pdf.numOf(raw);
    icon.stream = pdf.get(mk, key);
    if (!pdf.has(icon.stream, "Name"))
        pdf.putBytes(icon.stream, "Name", defaultName);
    icon.alias = pdf.bytes(pdf.get(icon.stream, "Name"));
    return icon;
}

void writeIcon(const Pdf &pdf, Content &out, const IconFit &fit, const Icon &icon, const Box &rect)
{
    if (!icon.stream || icon.alias.empty() || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    FS_RECTF bbox {0, 0, 0, 0};
    fz_matrix matrix = fz_identity;
    checked(pdf.ctx(), [&] {
        bbox = annot::readRect(pdf.ctx(), icon.stream, PDF_NAME(BBox));
        matrix = pdf_dict_get_matrix(pdf.ctx(), icon.stream, PDF_NAME(Matrix));
    });
    const float imageW = std::fabs(bbox.right - bbox.left), imageH = std::fabs(bbox.top - bbox.bottom);
    if (!(imageW > 0) || !(imageH > 0))
        return;
    float sx = 1, sy = 1;
    const float plateW = rect.width(), plateH = rect.height();
    switch (fit.when) {
    case 'B':
        if (plateW < imageW)
            sx = plateW / imageW;
        if (plateH < imageH)
            sy = plateH / imageH;
        break;
    case 'S':
        if (plateW > imageW)
            sx = plateW / imageW;
        if (plateH > imageH)
            sy = plateH / imageH;
        break;
    case 'N':
        break;
    default:
        sx = plateW / imageW;
        sy = plateH / imageH;
        break;
    }
    if (fit.proportional)
        sx = sy = std::min(sx, sy);
    const float ox = (plateW - imageW * sx) * fit.left, oy = (plateH - imageH * sy) * fit.bottom;
    const fz_matrix inverse = fz_invert_matrix(matrix);
    out << "q\n"
        << rect.left << " " << rect.bottom << " " << plateW << " " << plateH << " re W n\n"
        << sx << " 0 0 " << sy << " " << (rect.left + ox) << " " << (rect.bottom + oy) << " cm\n"
        << inverse.a << " " << inverse.b << " " << inverse.c << " " << inverse.d << " " << inverse.e << " " << inverse.f
        << " cm\n"
        << "0 g 0 G 1 w /" << icon.alias << " Do\n"
        << "Q\n";
}

// The caption and icon of one state, laid out by TP in rect.
Content pushButtonFace(const Pdf &pdf, FieldFont &font, const Box &rect, const IconFit &fit, const Icon &icon,
                       const std::string &caption, const Color &text, int layout)
{
    const float autoScale = 1.0f / 3.0f;
    VariableText label(font.fonts);
    label.setAlignment(1);
    applySize(label, font.size);
    label.setPlateRect(rect);
    label.layout(caption);
    const Box content = label.contentRect();
    Box labelRect, iconRect;
    const bool hasIcon = icon.stream != nullptr;
    const bool automatic = isZero(font.size);
    switch (layout) {
    case 1:
        iconRect = rect;
        break;
    case 2: // icon above the caption
    case 3: // icon below the caption
        if (!hasIcon) {
            labelRect = rect;
            break;
        }
        {
            const float h = automatic ? rect.height() * autoScale : content.height();
            if (!automatic && rect.bottom + h > rect.top) {
                labelRect = rect;
            } else if (layout == 2) {
                labelRect = Box {rect.left, rect.bottom, rect.right, rect.bottom + h};
                iconRect = Box {rect.left, labelRect.top, rect.right, rect.top};
            } else {
                labelRect = Box {rect.left, rect.top - h, rect.right, rect.top};
                iconRect = Box {rect.left, rect.bottom, rect.right, labelRect.bottom};
            }
        }
        break;
    case 4: // icon left of the caption
    case 5: // icon right of the caption
        if (!hasIcon) {
            labelRect = rect;
            break;
        }
        {
            float w = content.width();
            if (automatic) {
                const float full = rect.width();
                w = content.width() < full * autoScale ? full * autoScale : content.width();
                if (!(content.width() < full * autoScale) && !(content.width() < full)) {
                    labelRect = rect;
                    break;
                }
            } else if (rect.left + w > rect.right) {
                labelRect = rect;
                break;
            }
            if (layout == 4) {
                labelRect = Box {rect.right - w, rect.bottom, rect.right, rect.top};
                iconRect = Box {rect.left, rect.bottom, labelRect.left, rect.top};
            } else {
                labelRect = Box {rect.left, rect.bottom, rect.left + w, rect.top};
                iconRect = Box {labelRect.right, rect.bottom, rect.right, rect.top};
            }
        }
        break;
    case 6:
        labelRect = rect;
        iconRect = rect;
        break;
    default:
        labelRect = rect;
        break;
    }
    Content inner;
    writeIcon(pdf, inner, fit, icon, iconRect);
    if (labelRect.width() > 0 && labelRect.height() > 0) {
        label.setPlateRect(labelRect);
        label.layout(caption);
        const float offsetY = (label.contentRect().height() - labelRect.height()) / 2.0f;
        const std::string words = label.content(0, offsetY, true);
        if (!words.empty()) {
            inner << "BT\n";
            inner.color(text, false);
            inner << words << "ET\n";
        }
    }
    Content out;
    if (!inner.str().empty())
        out << "q\n"
            << rect.left << " " << rect.bottom << " " << rect.width() << " " << rect.height() << " re W n\n"
            << inner.str() << "Q\n";
    return out;
}

void addIcon(const Pdf &pdf, pdf_obj *widget, const char *key, const Icon &icon)
{
    if (!icon.stream || icon.num <= 0)
        return;
    pdf_obj *stream = pdf.get(pdf.get(widget, "AP"), key);
    pdf_obj *xobjects = pdf.putNewDict(pdf.ensureDict(stream, "Resources"), "XObject");
    pdf.putRef(xobjects, icon.alias.c_str(), icon.num);
}

void resetPushButton(const Pdf &pdf, pdf_obj *widget, const FillWidget &w)
{
    pdf_obj *mk = pdf.get(widget, "MK");
    pdf_obj *tp = pdf.isDict(mk) ? pdf.get(mk, "TP") : nullptr;
    const int layout = pdf.isNumber(tp) ? pdf.toInt(tp) : 0;
    const IconFit fit = iconFitOf(pdf, mk);
    const Box faceRect = fit.fittingBounds ? w.window : clientRect(w);
    const bool hasMk = pdf.isDict(mk);
    std::string captions[3] = {hasMk ? normalCaption(pdf, widget, "CA") : std::string(),
                               hasMk ? normalCaption(pdf, widget, "RC") : std::string(),
                               hasMk ? normalCaption(pdf, widget, "AC") : std::string()};
    FieldFont font = fieldFont(pdf, widget, captions[0] + captions[1] + captions[2]);
    Icon icons[3] = {iconOf(pdf, mk, "I", "ImgA"), iconOf(pdf, mk, "RI", "ImgB"), iconOf(pdf, mk, "IX", "ImgC")};

    Content normal = frame(w, w.window, w.background);
    normal << pushButtonFace(pdf, font, faceRect, fit, icons[0], captions[0], w.text, layout).str();
    writeStream(pdf, widget, w, "N", std::string(), normal, &font);
    addIcon(pdf, widget, "N", icons[0]);
    const std::string mode = pdf.bytes(pdf.get(widget, "H"));
    if (mode != "P" && mode != "T") {
        removeKeys(pdf, widget, {"D", "R"});
        return;
    }
    if (captions[1].empty() && !icons[1].stream) {
        captions[1] = captions[0];
        icons[1] = icons[0];
    }
    Content rollover = frame(w, w.window, w.background);
    rollover << pushButtonFace(pdf, font, faceRect, fit, icons[1], captions[1], w.text, layout).str();
    writeStream(pdf, widget, w, "R", std::string(), rollover, &font);
    addIcon(pdf, widget, "R", icons[1]);
    if (captions[2].empty() && !icons[2].stream) {
        captions[2] = captions[0];
        icons[2] = icons[0];
    }
    FillWidget down = w;
    down.border = downBorder(w.border);
    Content pressed = frame(down, w.window, minus(w.background, 0.25f));
    pressed << pushButtonFace(pdf, font, faceRect, fit, icons[2], captions[2], w.text, layout).str();
    writeStream(pdf, widget, w, "D", std::string(), pressed, &font);
    addIcon(pdf, widget, "D", icons[2]);
}

} // namespace

FillWidget fillWidget(const Pdf &pdf, pdf_obj *widget)
{
    FillWidget w;
    FS_RECTF r {0, 0, 0, 0};
    if (pdf.isArray(pdf.get(widget, "Rect")))
        checked(pdf.ctx(), [&] { r = annot::readRect(pdf.ctx(), widget, PDF_NAME(Rect)); });
    const Box rect = Box {r.left, r.bottom, r.right, r.top}.normalized();
    w.rotation = widgetRotation(pdf, widget);
    w.window = w.rotation == 90 || w.rotation == 270 ? Box {0, 0, rect.height(), rect.width()}
                                                     : Box {0, 0, rect.width(), rect.height()};
    pdf_obj *mk = pdf.get(widget, "MK");
    if (pdf.isDict(mk)) {
        w.borderColor = colorOf(pdf, pdf.get(mk, "BC"));
        w.background = colorOf(pdf, pdf.get(mk, "BG"));
    }
    const DefaultAppearance da = parseDefaultAppearance(fieldDAString(pdf, widget));
    w.text = da.color.type ? da.color : gray(0);
    pdf_obj *style = inherited(pdf, widget, kUIStyleKey);
    w.uiStyle = pdf.isInt(style) && pdf.toInt(style) == 1;

    BorderSpec &b = w.border;
    pdf_obj *bs = pdf.get(widget, "BS");
    pdf_obj *border = pdf.get(widget, "Border");
    const int n = pdf.len(border);
    if (pdf.isDict(bs)) {
        pdf_obj *width = pdf.get(bs, "W");
        b.width = width ? pdf.toReal(width) : 1.0f;
    } else if (pdf.isArray(border)) {
        b.width = n > 2 ? pdf.toReal(pdf.at(border, 2)) : 0.0f;
        b.radiusX = n > 0 ? pdf.toReal(pdf.at(border, 0)) : 0.0f;
        b.radiusY = n > 1 ? pdf.toReal(pdf.at(border, 1)) : 0.0f;
    }
    const std::string s = pdf.isDict(bs) ? pdf.bytes(pdf.get(bs, "S")) : std::string();
    const char letter = s.empty() ? 0 : s[0];
    if (letter == 'S')
        b.style = BorderSolid;
    else if (letter == 'D')
        b.style = BorderDashed;
    else if (letter == 'B')
        b.style = BorderBeveled;
    else if (letter == 'I')
        b.style = BorderInset;
    else if (letter == 'U')
        b.style = BorderUnderline;
    else
        b.style = n > 3 && pdf.len(pdf.at(border, 3)) > 0 ? BorderDashed : BorderSolid;
    b.dash = b.style == BorderDashed ? std::vector<float> {3, 3} : std::vector<float> {3, 0};
    if (b.style == BorderBeveled) {
        b.width *= 2;
        b.leftTop = gray(1);
        b.rightBottom = halved(w.background);
    } else if (b.style == BorderInset) {
        b.width *= 2;
        b.leftTop = gray(0.5f);
        b.rightBottom = gray(0.75f);
    }
    return w;
}

Box clientRect(const FillWidget &w)
{
    return w.window.deflated(w.border.width);
}

bool resetWidgetAppearance(const Pdf &pdf, const Node &widget)
{
    const FillWidget w = fillWidget(pdf, widget.dict);
    switch (fieldKind(pdf, widget.dict)) {
    case VyPDFFieldType_PushButton:
        resetPushButton(pdf, widget.dict, w);
        return true;
    case VyPDFFieldType_CheckBox:
        resetCheck(pdf, widget.dict, w, false);
        return true;
    case VyPDFFieldType_RadioButton:
        resetCheck(pdf, widget.dict, w, true);
        return true;
    case VyPDFFieldType_ComboBox:
        resetCombo(pdf, widget.dict, w);
        return true;
    case VyPDFFieldType_ListBox:
        resetList(pdf, widget.dict, w);
        return true;
    case VyPDFFieldType_TextField:
        resetText(pdf, widget.dict, w);
        return true;
    default:
        return false;
    }
}

TextLook textLook(const Pdf &pdf, pdf_obj *widget, const std::string &text)
{
    const FillWidget w = fillWidget(pdf, widget);
    TextBlock block = textBlock(pdf, widget, w, text);
    TextLook look;
    look.content = block.content.str();
    look.fonts = block.font.resources;
    look.carets = std::move(block.carets);
    const bool turned = w.rotation == 90 || w.rotation == 270;
    look.geometry = appearanceMatrix(w.rotation, turned ? w.window.height() : w.window.width(),
                                     turned ? w.window.width() : w.window.height());
    return look;
}

TextLook listLook(const Pdf &pdf, pdf_obj *widget, const Box &client, int top, const std::vector<int> &selected)
{
    const FillWidget w = fillWidget(pdf, widget);
    FieldFont font = optionsFont(pdf, widget);
    TextLook look;
    look.content = listRows(pdf, widget, font, client, top, selected, w.text, &look.carets).str();
    look.fonts = font.resources;
    return look;
}

} // namespace forms
} // namespace vy
