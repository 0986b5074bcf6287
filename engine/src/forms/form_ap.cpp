// The engine's appearance generator for text, combo-box and list-box
// widgets.
#include "forms/form_ap.h"
#include "forms/fill_ap.h"

#include "forms/default_appearance.h"
#include "forms/document_font.h"
#include "forms/field_model.h"
#include "forms/widget_border.h"
#include "forms/widget_ap.h"
#include "forms/widget_resources.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace forms {

namespace {

// Builds the drawing of a text, combo-box or list-box widget as PDF operators and stores it as the
// widget's normal appearance. generateFormAP first settles the default appearance, the fonts and
// the box, then writes background, border and text into one Content in that order, so later parts
// paint over earlier ones. The stream's resources must name the fonts that the text operators
// select, so they are filled in from the form's DR before the text is laid out.
// generateFormAPIfNeeded decides whether a widget gets an appearance at all, and falls back to the
// form-fill generator when this one is not asked for or returns false.
enum class FormKind { Text, Combo, List };

// Sizes closer to zero than this count as zero, and a list row starting this close to the bottom
// edge counts as being on it.
constexpr float kEpsilon = 0.0001f;
// Comb cells narrower than this are laid out as a plain field.
constexpr float kMinCombCell = 0.1f;

// The field's default appearance: the widget's inherited DA, else the
// AcroForm's; empty when neither is a non-empty string.
std::string generatorDA(const Pdf &pdf, pdf_obj *widget, pdf_obj *form)
{
    // An inherited DA that is not a string is treated like an absent one, so the form's DA still
    // gets its chance.
    pdf_obj *da = inherited(pdf, widget, "DA");
    std::string text = pdf.isString(da) ? pdf.bytes(da) : std::string();
    if (text.empty())
        text = pdf.bytes(pdf.get(form, "DA"));
    return text;
}

// The font dictionary of the DA's font in DR, made (Helvetica, WinAnsi)
// when DR has none under that name; null without DR fonts.
pdf_obj *daFontDict(const Pdf &pdf, pdf_obj *form, const std::string &name)
{
    pdf_obj *dr = pdf.get(form, "DR");
    pdf_obj *fonts = pdf.isDict(dr) ? pdf.get(dr, "Font") : nullptr;
    if (!pdf.isDict(fonts))
        return nullptr;
    pdf_obj *font = pdf.get(fonts, name.c_str());
    if (pdf.isDict(font))
        return font;
    // The new font is an indirect object entered in DR under the requested name, so the next
    // widget using that name finds it, and generateFormAP can later copy its reference into the
    // stream's resources.
    const Node made = pdf.newIndirectDict();
    pdf.putName(made.dict, "Type", "Font");
    pdf.putName(made.dict, "Subtype", "Type1");
    pdf.putName(made.dict, "BaseFont", "Helvetica");
    pdf.putName(made.dict, "Encoding", "WinAnsiEncoding");
    pdf.putRef(fonts, name.c_str(), made.num);
    return made.dict;
}

void writeClip(Content &out, const Box &r)
{
    // The W operator only takes effect with the next painting operator; n ends the path without
    // drawing it. Callers open a q before this so that their Q lifts the clip again.
    out << r.left << " " << r.bottom << " " << r.width() << " " << r.height() << " re\nW\nn\n";
}

// The text part of a text field or combo box in its rectangle.
void writeTextPart(Content &out, VariableText &vt, const Box &rect, const Color &textColor, bool multiLine,
                   bool continuous, bool alwaysClip, const std::string &value)
{
    // The plate rectangle has to be set before the layout, which the content size read below
    // depends on.
    vt.setPlateRect(rect);
    vt.layout(value);
    const Box content = vt.contentRect();
    // Centres a single line vertically: content 12 high in a rectangle 20 high gives (12 - 20) / 2
    // = -4. Multi-line text gets no offset.
    const float offsetY = multiLine ? 0.0f : (content.height() - rect.height()) / 2.0f;
    const std::string body = vt.content(0, offsetY, continuous);
    // Without text nothing is written, not even the marked-content pair.
    if (body.empty())
        return;
    out << "/Tx BMC\nq\n";
    // Text that fits needs no clip unless the caller insists on one, as the combo box does.
    if (alwaysClip || content.width() > rect.width() || content.height() > rect.height())
        writeClip(out, rect);
    out << "BT\n";
    out.color(textColor, false);
    out << body << "ET\nQ\nEMC\n";
}

void setSize(VariableText &vt, float size)
{
    // A DA size of 0 or below asks for automatic sizing; 0.00005 also counts as 0.
    if (std::fabs(size) < kEpsilon || size < 0)
        vt.setAutoFontSize(true);
    else
        vt.setFontSize(size);
}

int intEntry(const Pdf &pdf, pdf_obj *widget, const char *key)
{
    // An absent or non-numeric entry reads as 0, which the callers use as their default: Q 0 is
    // left-aligned, TI 0 starts at the first option.
    pdf_obj *v = inherited(pdf, widget, key);
    return pdf.isNumber(v) ? pdf.toInt(v) : 0;
}

} // namespace

bool generateFormAP(fz_context *ctx, pdf_document *doc, pdf_obj *widget)
{
    // The returns of false come before the widget's AP is touched, so a caller can then try
    // another generator. The form's DR may already have gained a font by that point.
    const Pdf pdf(ctx, doc);
    pdf_obj *form = pdf.acroForm();
    if (!form)
        return false;
    const std::string type = pdf.bytes(inherited(pdf, widget, "FT"));
    const unsigned ff = fieldFlags(pdf, widget);
    FormKind kind;
    if (type == "Tx")
        kind = FormKind::Text;
    else if (type == "Ch")
        kind = (ff & FlagCombo) ? FormKind::Combo : FormKind::List;
    else
        return false;
    const DefaultAppearance da = parseDefaultAppearance(generatorDA(pdf, widget, form));
    if (!da.hasFont)
        return false;
    pdf_obj *fontDict = daFontDict(pdf, form, da.font);
    DocumentFont font;
    if (!fontDict || !font.load(pdf, fontDict))
        return false;
    DocumentFonts fonts;
    fonts.add(font, da.font);
    // Characters the DA font lacks come from the substitute font.
    std::string shown = valueText(pdf, inherited(pdf, widget, "V"));
    pdf_obj *options = inherited(pdf, widget, "Opt");
    for (int i = 0, n = pdf.len(options); i < n; ++i) {
        pdf_obj *o = pdf.at(options, i);
        // An option may be a pair of export value and label; its last element is taken, so for [1,
        // One] the characters of One are checked against the font.
        shown += pdf.text(pdf.isArray(o) ? pdf.at(o, pdf.len(o) - 1) : o);
    }
    Node substitute;
    if (lacksCharacters(font, shown)) {
        substitute = substituteFont(pdf, pdf.ensureDict(pdf.ensureDict(form, "DR"), "Font"));
        DocumentFont sub;
        if (substitute && sub.load(pdf, substitute.dict))
            fonts.add(sub, kSubstituteFont);
        else
            substitute = Node();
    }

    FS_RECTF r {0, 0, 0, 0};
    checked(ctx, [&] { r = annot::readRect(ctx, widget, PDF_NAME(Rect)); });
    // The Rect may name its corners in either order; normalizing gives the width and height their
    // proper sign.
    const Box rect = Box {r.left, r.bottom, r.right, r.top}.normalized();
    // The drawing below uses the box of this geometry, and the same geometry is stored with the
    // stream at the end; the two must agree for a rotated widget to show correctly.
    const StreamGeometry geometry = appearanceMatrix(widgetRotation(pdf, widget), rect.width(), rect.height());
    const Box bbox {geometry.bbox[0], geometry.bbox[1], geometry.bbox[2], geometry.bbox[3]};

    const BorderSpec border = generatorBorder(pdf, widget);
    pdf_obj *mk = pdf.get(widget, "MK");
    const Color borderColor = pdf.isDict(mk) ? colorOf(pdf, pdf.get(mk, "BC")) : Color();
    const Color background = pdf.isDict(mk) ? colorOf(pdf, pdf.get(mk, "BG")) : Color();

    Content out;
    writeFilledRect(out, bbox, background, 0, 0);
    // The border goes to a buffer of its own so that the q and Q pair is written only when there
    // is something to draw.
    Content frame;
    writeBorder(frame, bbox, border, borderColor);
    if (!frame.str().empty())
        out << "q\n" << frame.str() << "Q\n";
    // The area inside the border, in which the three kinds below lay out their content.
    const Box body = bbox.deflated(border.width).normalized();

    pdf_obj *stream = appearanceStreamAt(pdf, pdf.ensureDict(widget, "AP"), "N", std::string());
    pdf_obj *resources = pdf.get(stream, "Resources");
    // Existing resources keep their entries; only a missing DA font is added, as the raw DR entry,
    // so that a reference stays a reference.
    if (pdf.isDict(resources)) {
        pdf_obj *resourceFonts = pdf.ensureDict(resources, "Font");
        if (!pdf.has(resourceFonts, da.font.c_str()))
            pdf.put(resourceFonts, da.font.c_str(), pdf.getRaw(pdf.get(pdf.get(form, "DR"), "Font"), da.font.c_str()));
    } else {
        // The stream gets its own copy of DR, so adding entries to its Resources leaves the DR
        // dictionary itself alone. ObjRef is declared outside the guarded call so that it releases
        // the copy even when the call fails.
        ObjRef copy;
        pdf_obj *dr = pdf.get(form, "DR");
        checked(ctx, [&] {
            copy.reset(pdf_deep_copy_obj(ctx, dr));
            pdf_dict_put(ctx, stream, PDF_NAME(Resources), copy.get());
        });
    }

    if (substitute)
        pdf.putRef(pdf.ensureDict(pdf.ensureDict(stream, "Resources"), "Font"), kSubstituteFont, substitute.num);

    VariableText vt(fonts);
    const std::string value = valueText(pdf, inherited(pdf, widget, "V"));
    switch (kind) {
    case FormKind::Text: {
        const int alignment = intEntry(pdf, widget, "Q");
        const int maxLength = intEntry(pdf, widget, "MaxLen");
        const bool multiLine = ff & FlagMultiline;
        // Q knows 0, 1 and 2 for left, centred and right; other values fall back to left.
        vt.setAlignment(alignment >= 0 && alignment <= 2 ? alignment : 0);
        setSize(vt, da.size);
        vt.setMultiLine(multiLine);
        vt.setAutoReturn(multiLine);
        if (ff & FlagPassword)
            vt.setPasswordChar('*');
        // The positive-length test must come before the division. A body 100 wide with MaxLen 20
        // gives cells of 5 and is a comb; the same body with MaxLen 2000 gives 0.05 and is laid
        // out as a plain field.
        const bool comb = (ff & FlagComb) && !(ff & (FlagPassword | FlagFileSelect)) && maxLength > 0
                          && body.width() / float(maxLength) >= kMinCombCell;
        if (comb)
            vt.setCharArray(maxLength);
        else
            vt.setLimitChar(maxLength);
        // Divider lines of a comb, before the text.
        if (comb && (border.style == BorderSolid || border.style == BorderDashed) && borderColor.type) {
            out << "q\n"
                << border.width << " w"
                << "\n";
            out.color(borderColor, true);
            if (border.style == BorderSolid)
                out << " 0 J 0 j"
                    << "\n";
            else
                out << "\n"
                    << "[3 3 ] 0 d\n";
            // Only the inner boundaries get a line, since the border draws the outer ones: a body
            // from 0 to 100 with 4 cells has lines at 25, 50 and 75.
            for (int j = 1; j < maxLength; ++j) {
                const float x = body.left + (body.right - body.left) / float(maxLength) * float(j);
                out << x << " " << body.bottom << " m"
                    << "\n"
                    << x << " " << body.top << " l "
                    << "S\n";
            }
            out << "Q\n";
        }
        writeTextPart(out, vt, body, da.color, multiLine, !comb, false, value);
        break;
    }
    case FormKind::Combo: {
        Box button = body;
        // The drop-down button takes the rightmost 13 units and the text the rest: a body from 0
        // to 100 gives a button from 87 to 100 and an edit area from 0 to 87.
        button.left = button.right - 13;
        button = button.normalized();
        Box edit = body;
        edit.right = button.left;
        edit = edit.normalized();
        setSize(vt, da.size);
        // The clip is forced here so that the value cannot run into the button's area.
        writeTextPart(out, vt, edit, da.color, false, true, true, value);
        if (button.width() > 0 && button.height() > 0) {
            const Color face = rgb255(220, 220, 220);
            writeFilledRect(out, button, face, 0, 0);
            // A raised look: a white left and top edge, a mid-grey right and bottom edge.
            BorderSpec bevel;
            bevel.width = 2;
            bevel.style = BorderBeveled;
            bevel.leftTop.type = 1;
            bevel.leftTop.c[0] = 1;
            bevel.rightBottom.type = 1;
            bevel.rightBottom.c[0] = 0.5f;
            Color black;
            black.type = 1;
            Content bevelContent;
            writeBorder(bevelContent, button, bevel, black);
            out << "q\n" << bevelContent.str() << "Q\n";
            const float cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
            // The arrow has a fixed size, 6 wide and 3 high, so it is left out of a button that is
            // no larger. Around the centre (50, 10) its corners are (47, 11.5), (53, 11.5) and
            // (50, 8.5).
            if (button.width() > 6 && button.height() > 6) {
                out << "q\n"
                    << " 0 g\n";
                out << (cx - 3) << " " << (cy + 1.5f) << " m\n"
                    << (cx + 3) << " " << (cy + 1.5f) << " l\n"
                    << cx << " " << (cy - 1.5f) << " l\n"
                    << (cx - 3) << " " << (cy + 1.5f) << " l f\n";
                out.color(face, false);
                out << "Q\n";
            }
        }
        break;
    }
    case FormKind::List: {
        pdf_obj *options = inherited(pdf, widget, "Opt");
        pdf_obj *selection = inherited(pdf, widget, "I");
        // TI is the index of the first option shown. A negative one counts as 0; one past the last
        // option leaves the list without rows.
        const int top = std::max(0, intEntry(pdf, widget, "TI"));
        Content rows;
        float y = body.top;
        for (int i = top, n = pdf.len(options); i < n; ++i) {
            // A row that starts inside the body is still drawn and its overhang clipped. With the
            // body from 50 down to 0 and rows 12 high, rows start at 50, 38, 26, 14 and 2; the
            // loop ends at -10.
            if (y < body.bottom && std::fabs(y - body.bottom) >= kEpsilon)
                break;
            pdf_obj *option = pdf.at(options, i);
            std::string item;
            if (pdf.isString(option))
                item = pdf.text(option);
            else if (pdf.isArray(option))
                item = pdf.text(pdf.at(option, 1));
            bool selected = false;
            for (int s = 0, m = pdf.len(selection); s < m && !selected; ++s) {
                pdf_obj *entry = pdf.at(selection, s);
                selected = pdf.isNumber(entry) && pdf.toInt(entry) == i;
            }
            VariableText row(fonts);
            // The plate has no height of its own; the row's height comes from the laid-out text.
            row.setPlateRect(Box {body.left, 0, body.right, 0});
            // Rows are not sized automatically: a DA size of 0 becomes 12.
            row.setFontSize(std::fabs(da.size) < kEpsilon || da.size < 0 ? 12.0f : da.size);
            row.layout(item);
            const float height = row.contentRect().height();
            if (selected) {
                // The bar is filled before the text begins, so the white text lies on top of it.
                rows << "q\n";
                rows.color(rgb255(49, 68, 112), false);
                rows << body.left << " " << (y - height) << " " << body.width() << " " << height << " re f\n"
                     << "Q\n";
                Color white;
                white.type = 1;
                white.c[0] = 1;
                rows << "BT\n";
                rows.color(white, false);
            } else {
                rows << "BT\n";
                rows.color(da.color, false);
            }
            rows << row.content(0, y, true) << "ET\n";
            y -= height;
        }
        // An empty list writes no marked content and no clip.
        if (!rows.str().empty()) {
            out << "/Tx BMC\nq\n";
            writeClip(out, body);
            out << rows.str() << "Q\nEMC\n";
        }
        break;
    }
    }

    pdf.setStreamData(stream, out.str());
    // MuPDF draws a form XObject only with its type and subtype.
    setFormGeometry(pdf, stream, geometry);
    return true;
}

void generateFormAPIfNeeded(fz_context *ctx, pdf_document *doc, pdf_obj *widget)
{
    const Pdf pdf(ctx, doc);
    pdf_obj *ap = pdf.get(widget, "AP");
    pdf_obj *normal = pdf.isDict(ap) ? pdf.get(ap, "N") : nullptr;
    bool skip = false;
    checked(ctx, [&] {
        // N may be a stream or a dictionary of states; either counts as an appearance. Bit 2 of F
        // is the annotation flag Hidden.
        skip = pdf_is_dict(ctx, normal) || pdf_is_stream(ctx, normal)
               || (pdf_dict_get_int(ctx, widget, PDF_NAME(F)) & 2);
    });
    // Widgets with their appearance and hidden ones stay as they are. The
    // widgets of an XFA form get theirs from the AcroForm too: the XFA part
    // is not read, and the AcroForm is what shows of it.
    if (skip)
        return;
    pdf_obj *form = pdf.acroForm();
    pdf_obj *need = form ? pdf.get(form, "NeedAppearances") : nullptr;
    int on = 0;
    // A NeedAppearances that is absent or not a boolean counts as false.
    checked(ctx, [&] { on = pdf_is_bool(ctx, need) && pdf_to_bool(ctx, need); });
    // A form that asks for appearances gets this generator's look for its
    // text and choice fields; every other widget without appearance gets
    // the form-fill generator's, from its value, MK and DA, so that it
    // shows as it will once filled. Either is kept and marked as made by
    // the engine.
    bool made = on && !pdf.isDict(ap) && generateFormAP(ctx, doc, widget);
    // Reached for other field kinds, for a false from generateFormAP, and also for a widget whose
    // AP is a dictionary without a usable N, even when NeedAppearances is true.
    if (!made)
        made = resetWidgetAppearance(pdf, Node {widget, pdf.numOf(widget)});
    if (made)
        setGeneratedMark(pdf, widget);
}

} // namespace forms
} // namespace vy
