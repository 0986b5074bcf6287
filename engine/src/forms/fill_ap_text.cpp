// Text fields: the value laid out in the window, comb fields divided
// into cells.
#include "forms/fill_ap_impl.h"

namespace vy {
namespace forms {
namespace fillap {

namespace {

// MaxLen of the field (its own or inherited from its ancestors), else of
// another widget of the same field (0 when none). A widget with a name is
// a field of its own: the other kids of its parent are other fields, whose
// limits are theirs.
int maxLength(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *v = inherited(pdf, widget, "MaxLen");
    if (pdf.isNumber(v))
        return pdf.toInt(v);
    if (pdf.get(widget, "T"))
        return 0;
    const Node parent = parentOf(pdf, widget);
    pdf_obj *kids = parent ? pdf.get(parent.dict, "Kids") : nullptr;
    for (int i = 0, n = pdf.len(kids); i < n; ++i) {
        pdf_obj *kid = pdf.at(kids, i);
        if (!pdf.isDict(kid) || pdf.get(kid, "T"))
            continue;
        pdf_obj *m = pdf.get(kid, "MaxLen");
        if (pdf.isNumber(m))
            return pdf.toInt(m);
    }
    return 0;
}

} // namespace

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
    // The order of tests keeps a zero maxLen out of the division. Cells narrower than 0.1 turn
    // comb off: a client 100 wide with maxLen 2000 gives 0.05, so the limit then only caps the
    // text length.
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
        // Draws the inner dividers only, maxLen - 1 of them. With client.left 0, width 100 and
        // maxLen 4 they stand at x 25, 50 and 75.
        for (int i = 1; i < maxLen; ++i) {
            const float x = client.left + i * (client.width() / float(maxLen));
            b.content << x << " " << client.bottom << " m\n" << x << " " << client.top << " l S\n";
        }
        b.content << "Q\n";
    }
    writeTextBlock(b.content, vt, client, w.text, !multiLine, !comb, value);

    // Caret positions: before the first character, after each one.
    vt.setPlateRect(client);
    // The same vt, with its alignment, limit and password settings, is laid out again on the
    // client box to find the carets.
    vt.layout(value);
    const float size = vt.fontSize();
    const Box laid = vt.contentRect();
    // Moves a single line to the middle: text 12 high in a client 20 high gives -4, which lowers
    // it by 4.
    const float offsetY = !multiLine ? (laid.height() - client.height()) / 2.0f : 0.0f;
    const float ascent = b.font.fonts.ascent(0) * size / 1000.0f;
    const float descent = b.font.fonts.descent(0) * size / 1000.0f;
    const std::vector<VariableText::Word> words = vt.words();
    const std::vector<uint32_t> cps = codePoints(value);
    // This start position is what remains for an empty value; otherwise the first character's own
    // position replaces it below.
    float startX = client.left + 2;
    if (alignment == 1)
        startX = (client.left + client.right) / 2;
    else if (alignment == 2)
        startX = client.right - 2;
    // For a client from 0 to 20, ascent 9 and descent -3, a single line gets baseline 7, so the
    // caret runs from 4 to 16 with equal gaps.
    float baseline = multiLine ? client.top - ascent : (client.bottom + client.top - ascent - descent) / 2;
    TextLook::Caret last {startX, baseline + descent, baseline + ascent};
    b.carets.push_back(last);
    // k counts laid out characters and i code points. They differ because a line break takes a
    // caret but no word.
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
            // The advance must be that of the character drawn, so a password field measures the
            // mask and not the hidden character.
            const uint32_t shown = vt.passwordChar() ? vt.passwordChar() : word.character;
            const float advance = b.font.fonts.charWidth(word.fontIndex, shown) * size / 1000.0f;
            const float y = word.y + offsetY;
            // The caret before a line's first character was only estimated; now that the
            // character's place is known, the estimate is replaced.
            if (lineStart)
                b.carets.back() = TextLook::Caret {word.x, y + descent, y + ascent};
            lineStart = false;
            last = TextLook::Caret {word.x + advance, y + descent, y + ascent};
        }
        // Every code point adds one caret, so the list has cps.size() + 1 entries. Characters
        // beyond the laid out words repeat the last position.
        b.carets.push_back(last);
    }
    return b;
}

void resetText(const Pdf &pdf, pdf_obj *widget, const FillWidget &w)
{
    const std::string value = valueText(pdf, inherited(pdf, widget, "V"));
    TextBlock block = textBlock(pdf, widget, w, value);
    Content out = frame(w, w.window, w.background);
    // The text goes after the frame because the background would otherwise cover it.
    out << block.content.str();
    writeStream(pdf, widget, w, "N", std::string(), out, &block.font);
    removeKeys(pdf, widget, {"D", "R"});
}

} // namespace fillap

} // namespace forms
} // namespace vy
