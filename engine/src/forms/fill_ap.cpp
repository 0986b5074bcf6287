// The form-fill generator of widget appearances: the steps the kinds
// share and the entry points.
#include "forms/fill_ap_impl.h"

#include "core/document_registry.h"
#include "fonts/fallback_font.h"

namespace vy {
namespace forms {

const char *const kSubstituteFont = "VyPDF_Fo_Sub";

bool lacksCharacters(const DocumentFont &font, const std::string &text)
{
    for (uint32_t c : codePoints(text))
        if (c >= 0x20 && c != 0xFFFD && font.charCode(c) < 0)
            return true;
    return false;
}

Node substituteFont(const Pdf &pdf, pdf_obj *fonts, bool add)
{
    // A form written by an earlier version holds its own whole copy of the
    // face in DR: its appearances keep using it.
    if (Node own = pdf.node(fonts, kSubstituteFont))
        return own;
    FPDF_DOCUMENT document = pdf.document() ? pdf.document() : documentOf(pdf.doc());
    const int num = fonts::fallbackFont(pdf.ctx(), document, add);
    if (num <= 0)
        return Node();
    ObjRef ref;
    checked(pdf.ctx(), [&] { ref.reset(pdf_new_indirect(pdf.ctx(), pdf.doc(), num, 0)); });
    // The node carries the resolved dictionary for loading and the object number for references in
    // resources.
    const Node font {pdf.resolve(ref.get()), num};
    return pdf.isDict(font.dict) ? font : Node();
}

namespace fillap {

constexpr float kEpsilon = 0.0001f;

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
    // Type 0 has no components, so a missing colour passes through unchanged.
    const int n = c.type == 1 ? 1 : c.type == 2 ? 3 : c.type == 3 ? 4 : 0;
    // More ink is darker in CMYK, so the amount is added there and subtracted for grey and RGB.
    // Clamping keeps the result within 0 to 1: 0.2 minus 0.25 gives 0.
    for (int i = 0; i < n; ++i)
        c.c[i] = c.type == 3 ? std::min(1.0f, c.c[i] + amount) : std::max(0.0f, c.c[i] - amount);
    return c;
}

Color halved(Color c)
{
    // The type stays as it is, so halving a missing colour still gives no colour.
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
    // A box of 100 by 20 gives a side of 20 around the centre (50, 10), so left is 40 and right is
    // 60.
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

// The border of the generator: always inside q/Q when the width is above 0.
void writeFillBorder(Content &out, const Box &rect, const BorderSpec &b, const Color &color)
{
    // Written as a negation so that a width that is not a number is turned away along with zero
    // and negative ones.
    if (!(b.width > 0))
        return;
    // Colour, line width and dash set for the border must not carry over to what is drawn next.
    out << "q\n";
    writeBorder(out, rect, b, color, DashSpacing::Tight);
    out << "Q\n";
}

FieldFont fieldFont(const Pdf &pdf, pdf_obj *widget, const std::string &text)
{
    FieldFont f;
    const DefaultAppearance da = parseDefaultAppearance(fieldDAString(pdf, widget));
    // A negative size counts as 0, which applySize() turns into automatic sizing. A string without
    // "Tf" gets 12 points.
    f.size = da.hasFont ? std::max(da.size, 0.0f) : 12.0f;
    const std::string alias = da.hasFont && !da.font.empty() ? da.font : std::string(kDefaultFieldFont);
    pdf_obj *form = pdf.acroForm();
    if (!form)
        return f;
    pdf_obj *fonts = pdf.ensureDict(pdf.ensureDict(form, "DR"), "Font");
    Node font = pdf.node(fonts, alias.c_str());
    if (font && font.num <= 0) {
        // A font written into DR directly becomes an object of its own, so
        // that the appearance streams can name it in their resources.
        font = pdf.newIndirectCopy(font.dict);
        // DR has to point at the new object, or the next call would find the direct dictionary
        // again and make another copy.
        pdf.putRef(fonts, alias.c_str(), font.num);
    }
    // The string names a font that DR lacks. A Helvetica entry is stored under that very name, so
    // the DA stays valid and later calls find it.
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
    // Size 0 in a DA means that the size is chosen to suit the field. The tolerance also takes in
    // values that are only nearly 0.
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
    // The rectangle is set before layout(), and contentRect() is read after it because the text's
    // extent is known only then.
    vt.setPlateRect(rect);
    vt.layout(text);
    const Box content = vt.contentRect();
    // Half the difference in height: a text 12 high in a rectangle of 20 gives an offset of -4.
    const float offsetY = centred ? (content.height() - rect.height()) / 2.0f : 0.0f;
    const std::string body = vt.content(0, offsetY, continuous);
    if (body.empty())
        return;
    out << "/Tx BMC\nq\n";
    // The clip is set before BT, because path operators may not stand inside a text object. The
    // surrounding q and Q end it together with the text.
    if (content.width() > rect.width() || content.height() > rect.height())
        out << rect.left << " " << rect.bottom << " " << rect.width() << " " << rect.height() << " re\nW\nn\n";
    out << "BT\n";
    out.color(color, false);
    out << body << "ET\nQ\nEMC\n";
}

// Writes content under key (and state) of the widget's "AP", reusing a
// stream there; the font the text used goes into its resources.
void writeStream(const Pdf &pdf, pdf_obj *widget, const FillWidget &w, const char *key, const std::string &state,
                 const Content &content, const FieldFont *font)
{
    pdf_obj *stream = appearanceStreamAt(pdf, pdf.ensureDict(widget, "AP"), key, state);
    // fillWidget() swapped the window's sides for a quarter turn, and they are swapped back here.
    // A Rect of 100 by 20 turned by 90 has a window of 20 by 100, yet the matrix is given 100 and
    // 20.
    const bool turned = w.rotation == 90 || w.rotation == 270;
    setFormGeometry(pdf, stream,
                    appearanceMatrix(w.rotation, turned ? w.window.height() : w.window.width(),
                                     turned ? w.window.width() : w.window.height()));
    if (font && !font->resources.empty()) {
        // Existing resources are kept; only the names used by this text are set. Fonts without an
        // object number cannot be referenced and are left out.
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

// The widget background and border of the window rectangle.
Content frame(const FillWidget &w, const Box &rect, const Color &background)
{
    Content out;
    // The background goes first so that the border is painted over it.
    writeFilledRect(out, rect, background, w.border.radiusX, w.border.radiusY);
    writeFillBorder(out, rect, w.border, w.borderColor);
    return out;
}

// The down state's edge colours: beveled swapped, inset darker.
BorderSpec downBorder(const BorderSpec &b)
{
    BorderSpec d = b;
    // Swapping the light and dark edges makes a raised border look pressed in. Styles other than
    // beveled and inset come back unchanged.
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
    if (!name.empty())
        return name;
    // Without appearance states, the state the widget is shown in names
    // its on state when it is not Off.
    pdf_obj *as = pdf.get(widget, "AS");
    const std::string shown = pdf.isName(as) ? pdf.bytes(as) : std::string();
    // An "AS" of "Choice1" gives "Choice1"; a missing one or "Off" gives "Yes". "Off" cannot serve
    // as the on state, since it names the unchecked one.
    return shown.empty() || shown == "Off" ? std::string("Yes") : shown;
}

std::string normalCaption(const Pdf &pdf, pdf_obj *widget, const char *key)
{
    pdf_obj *mk = pdf.get(widget, "MK");
    return pdf.isDict(mk) ? pdf.text(pdf.get(mk, key)) : std::string();
}

} // namespace fillap

using namespace fillap;

FillWidget fillWidget(const Pdf &pdf, pdf_obj *widget)
{
    FillWidget w;
    // Without a "Rect" array the rectangle stays empty, and window and drawing have no extent.
    FS_RECTF r {0, 0, 0, 0};
    if (pdf.isArray(pdf.get(widget, "Rect")))
        checked(pdf.ctx(), [&] { r = annot::readRect(pdf.ctx(), widget, PDF_NAME(Rect)); });
    // The corners may be stored in either order; normalizing gives a width and height that are not
    // negative.
    const Box rect = Box {r.left, r.bottom, r.right, r.top}.normalized();
    w.rotation = widgetRotation(pdf, widget);
    // The window starts at the origin and is seen upright by the content. For a quarter turn its
    // sides trade places, and the matrix set with the stream turns it back.
    w.window = w.rotation == 90 || w.rotation == 270 ? Box {0, 0, rect.height(), rect.width()}
                                                     : Box {0, 0, rect.width(), rect.height()};
    pdf_obj *mk = pdf.get(widget, "MK");
    if (pdf.isDict(mk)) {
        w.borderColor = colorOf(pdf, pdf.get(mk, "BC"));
        w.background = colorOf(pdf, pdf.get(mk, "BG"));
    }
    const DefaultAppearance da = parseDefaultAppearance(fieldDAString(pdf, widget));
    // Text is black when the DA sets no colour.
    w.text = da.color.type ? da.color : gray(0);
    pdf_obj *style = inherited(pdf, widget, kUIStyleKey);
    // Only the integer 1 turns this on; other values and types read as false.
    w.uiStyle = pdf.isInt(style) && pdf.toInt(style) == 1;

    BorderSpec &b = w.border;
    pdf_obj *bs = pdf.get(widget, "BS");
    pdf_obj *border = pdf.get(widget, "Border");
    // The length of "Border" is taken even when "BS" is present, because the choice of style below
    // may still look at its dash array.
    const int n = pdf.len(border);
    // "BS" wins over "Border" for the width. Without "W" it means 1, whereas a "Border" array with
    // fewer than three entries means no border.
    if (pdf.isDict(bs)) {
        pdf_obj *width = pdf.get(bs, "W");
        b.width = width ? pdf.toReal(width) : 1.0f;
    } else if (pdf.isArray(border)) {
        b.width = n > 2 ? pdf.toReal(pdf.at(border, 2)) : 0.0f;
        b.radiusX = n > 0 ? pdf.toReal(pdf.at(border, 0)) : 0.0f;
        b.radiusY = n > 1 ? pdf.toReal(pdf.at(border, 1)) : 0.0f;
    }
    const std::string s = pdf.isDict(bs) ? pdf.bytes(pdf.get(bs, "S")) : std::string();
    // Only the first letter of the style name counts. Without a known letter, a dash array with
    // entries as the fourth item of "Border" makes the border dashed, and otherwise it is solid.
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
    // Dashes are 3 on and 3 off; the other styles get a gap of 0.
    b.dash = b.style == BorderDashed ? std::vector<float> {3, 3} : std::vector<float> {3, 0};
    if (b.style == BorderBeveled) {
        // These two styles draw light and dark edges inside the border, so the width is doubled: 1
        // becomes 2. clientRect() uses the doubled value, which keeps the content clear of the
        // edges.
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
    // Relies on the width as fillWidget() adjusted it, so the FillWidget must come from there.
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
        // Signature fields and dictionaries without a known type are not drawn, and the caller
        // learns this from the false.
        return false;
    }
}

TextLook textLook(const Pdf &pdf, pdf_obj *widget, const std::string &text)
{
    const FillWidget w = fillWidget(pdf, widget);
    // The block uses the same FillWidget as the geometry below, so the content and its matrix
    // agree on rotation and size.
    TextBlock block = textBlock(pdf, widget, w, text);
    TextLook look;
    look.content = block.content.str();
    look.fonts = block.font.resources;
    // The carets are moved out of the local block, which is not used for them again.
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
    // The caller chooses the client box and the first row shown, and listRows() fills in the
    // carets through the pointer. The geometry of the result is not set here.
    look.content = listRows(pdf, widget, font, client, top, selected, w.text, &look.carets).str();
    look.fonts = font.resources;
    return look;
}

} // namespace forms
} // namespace vy
