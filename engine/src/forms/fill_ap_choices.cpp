// Combos and list boxes: the shown option, the combo button and the rows
// of a list with the selected ones highlighted.
#include "forms/fill_ap_impl.h"

namespace vy {
namespace forms {
namespace fillap {

namespace {

// The selected option of a choice field: the first index in "I", else the
// option "V" names; -1 for none.
int selectedOption(const Pdf &pdf, pdf_obj *widget, pdf_obj *options)
{
    // An index from "I" is returned as stored, even when it lies outside the options, so callers
    // must check its range as resetCombo does.
    pdf_obj *selection = inherited(pdf, widget, "I");
    if (pdf.len(selection) > 0 && pdf.isNumber(pdf.at(selection, 0)))
        return pdf.toInt(pdf.at(selection, 0));
    pdf_obj *value = inherited(pdf, widget, "V");
    if (pdf.isArray(value))
        value = pdf.at(value, 0);
    const std::string text = pdf.text(value);
    // The test on text in the loop condition makes an empty value match nothing, even when an
    // option is empty too; the result is then -1.
    for (int i = 0, n = pdf.len(options); i < n && !text.empty(); ++i) {
        pdf_obj *option = pdf.at(options, i);
        // Matching uses element 0 of an array option, while optionLabel shows element 1. With the
        // option [(de) (Germany)], a value "de" is found here and "Germany" is drawn.
        const std::string match = pdf.isArray(option) ? pdf.text(pdf.at(option, 0)) : pdf.text(option);
        if (match == text)
            return i;
    }
    return -1;
}

// The text to show for an option: the second element of an array, the only element of a
// one-element array, or the plain string itself.
std::string optionLabel(const Pdf &pdf, pdf_obj *options, int index)
{
    pdf_obj *option = pdf.at(options, index);
    if (pdf.isArray(option))
        return pdf.text(pdf.at(option, pdf.len(option) > 1 ? 1 : 0));
    return pdf.text(option);
}

// Takes the selection from "I" alone and does not check the range. An index without a matching row
// does no harm, since listRows only compares these numbers with the rows it draws.
std::vector<int> selectedIndices(const Pdf &pdf, pdf_obj *widget)
{
    std::vector<int> out;
    pdf_obj *selection = inherited(pdf, widget, "I");
    for (int s = 0, m = pdf.len(selection); s < m; ++s)
        out.push_back(pdf.toInt(pdf.at(selection, s)));
    return out;
}

} // namespace

// Builds the normal appearance in paint order: the frame, the shown value, then the button with
// its arrow on top.
void resetCombo(const Pdf &pdf, pdf_obj *widget, const FillWidget &w)
{
    const Box client = clientRect(w);
    Box button = w.window;
    // The button is half as wide as the window is high, but no wider than the window. A window 100
    // by 20 gets a button 10 wide; one 6 by 20 is all button.
    button.left = std::max(button.right - w.window.height() / 2, button.left);
    button = button.normalized();
    Box edit = client;
    // The text ends one unit before the button. Clamping to client.left gives an empty box instead
    // of an inverted one in a narrow widget.
    edit.right = std::max(button.left - 1, client.left);
    edit = edit.normalized();

    pdf_obj *options = inherited(pdf, widget, "Opt");
    const int selected = selectedOption(pdf, widget, options);
    // Without a usable index the text of "V" itself is shown, which covers a value that is not
    // among the options.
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
        // In this style the face is inset by 2 * bw, leaving a white band around it on which the
        // solid frame is then drawn. The other style fills the whole button and gets a bevel of
        // twice the width.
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
        // The arrow is a triangle 2a wide and a high, pointing down. For a button 10 wide centred
        // on (95, 10), a is 2.5 and the corners are (92.5, 11.25), (97.5, 11.25) and (95, 8.75).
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
    // Down and rollover streams left from before would still show the old value; without them a
    // viewer uses "N" for those states.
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
    // A negative top starts at row 0, and one past the end gives no rows. The last row may reach
    // below client.bottom, so the caller has to clip.
    for (int i = std::max(0, top), n = pdf.len(options); i < n && y > client.bottom; ++i) {
        const bool isSelected = std::find(selected.begin(), selected.end(), i) != selected.end();
        VariableText row(font.fonts);
        // Each option is laid out alone on a plate at y 0; its place in the list comes in later
        // through content(0, y, true).
        row.setPlateRect(Box {client.left, 0, client.right, 0});
        row.setFontSize(isZero(font.size) ? 12.0f : font.size);
        row.layout(optionLabel(pdf, options, i));
        const float height = row.contentRect().height();
        // Written as a negation so that NaN stops the loop too. A row without height could not
        // move y down, so the listing ends here.
        if (!(height > 0))
            break;
        // The highlight is painted before the text so that it lies behind it. With y 100 and
        // height 14 it covers 86 to 100, and the next row starts at 86.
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

// Joins all labels before choosing the font, so that one font set, with its substitute if needed,
// serves every row.
FieldFont optionsFont(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *options = inherited(pdf, widget, "Opt");
    std::string all;
    for (int i = 0, n = pdf.len(options); i < n; ++i)
        all += optionLabel(pdf, options, i);
    return fieldFont(pdf, widget, all);
}

void resetList(const Pdf &pdf, pdf_obj *widget, const FillWidget &w)
{
    const Box client = clientRect(w);
    FieldFont font = optionsFont(pdf, widget);
    pdf_obj *topIndex = inherited(pdf, widget, "TI");
    const int top = pdf.isNumber(topIndex) ? std::max(0, pdf.toInt(topIndex)) : 0;
    const Content rows = listRows(pdf, widget, font, client, top, selectedIndices(pdf, widget), w.text, nullptr);
    Content out = frame(w, w.window, w.background);
    // Rows are clipped to the client box, which cuts off a last row that sticks out, and the
    // closing Q lifts the clip. Without rows only the frame is written.
    if (!rows.str().empty()) {
        out << "/Tx BMC\nq\n"
            << client.left << " " << client.bottom << " " << client.width() << " " << client.height() << " re\nW\nn\n"
            << rows.str() << "Q\nEMC\n";
    }
    writeStream(pdf, widget, w, "N", std::string(), out, &font);
    removeKeys(pdf, widget, {"D", "R"});
}

} // namespace fillap

} // namespace forms
} // namespace vy
