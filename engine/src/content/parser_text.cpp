// The text operators: the text state, the text matrices and the text
// objects that showing text makes, with the clips of clipping text.
#include "content/parser_impl.h"

namespace vy {
namespace content {
namespace parsing {

namespace {

// Appends the character codes of a string as the current font encodes them.
void appendCodes(TextObject *t, const TextState &ts, const unsigned char *p, const unsigned char *e)
{
    // Without a font descriptor or its encoding, each byte is a code of its own: bytes 41 42 hex
    // give codes 65 and 66, each of length 1.
    pdf_cmap *enc = ts.font && ts.font->desc ? ts.font->desc.get()->encoding : nullptr;
    while (p < e) {
        unsigned int cpt = 0;
        int n = 1;
        if (enc) {
            n = pdf_decode_cmap(enc, const_cast<unsigned char *>(p), const_cast<unsigned char *>(e), &cpt);
            // Every round must use at least one byte, or a string that cannot be decoded would
            // loop forever.
            if (n <= 0)
                n = 1;
        } else {
            cpt = *p;
        }
        t->codes.push_back(cpt);
        t->codeLen.push_back((uint8_t)n);
        // The three lists stay in step, one entry each per code; the kerning entries of
        // showTextArray() keep to this as well.
        t->kerning.push_back(0);
        p += n;
    }
}

} // namespace

// The text state, positioning and showing operators.
void Parser::textOperator(const char *kw)
{
    auto is = [kw](const char *s) { return !strcmp(kw, s); };
    if (is("Tc"))
        ownState(cur.text).charSpace = arg(0);
    else if (is("Tw"))
        ownState(cur.text).wordSpace = arg(0);
    else if (is("Tz"))
        ownState(cur.text).horzScale = arg(0) / 100;
    else if (is("TL"))
        ownState(cur.text).leading = arg(0);
    else if (is("Ts"))
        ownState(cur.text).rise = arg(0);
    else if (is("Tr"))
        ownState(cur.text).renderMode = (int)arg(0);
    else if (is("Tf")) {
        std::string fn = name(1);
        pdf_obj *f = resource("Font", fn);
        TextState &t = ownState(cur.text);
        t.size = arg(0);
        t.fontResName = fn;
        t.font = f ? loadFont(ctx, holder, f) : nullptr;
        if (!t.font)
            t.font = standInFont(ctx, holder);
    } else if (is("Td")) {
        // The offset counts from the start of the line, not from the pen, and in the units of the
        // line matrix: under a scale of 2, "10 0 Td" moves by 20. Copying tlm to tm drops what
        // shown text has advanced.
        tlm = fz_pre_translate(tlm, arg(0), arg(1));
        tm = tlm;
    } else if (is("TD")) {
        // "0 -14 TD" leaves a leading of 14, so a later "T*" moves down by the same 14.
        ownState(cur.text).leading = -arg(1);
        tlm = fz_pre_translate(tlm, arg(0), arg(1));
        tm = tlm;
    } else if (is("Tm")) {
        tlm = tm = fz_make_matrix(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
    } else if (is("T*")) {
        tlm = fz_pre_translate(tlm, 0, -cur.text->leading);
        tm = tlm;
    } else if (is("Tj")) {
        const Operand *s = top(0);
        if (s && s->kind == Operand::Str)
            showText((const unsigned char *)s->str.data(), s->str.size());
    } else if (is("TJ")) {
        const Operand *s = top(0);
        if (s && s->kind == Operand::Obj && pdf_is_array(ctx, s->obj.get()))
            showTextArray(s->obj.get());
    } else if (is("'")) {
        tlm = fz_pre_translate(tlm, 0, -cur.text->leading);
        tm = tlm;
        const Operand *s = top(0);
        if (s && s->kind == Operand::Str)
            showText((const unsigned char *)s->str.data(), s->str.size());
    } else if (is("\"")) {
        TextState &t = ownState(cur.text);
        // Both spacings are set before the string is shown, so they apply to it, and they stay set
        // afterwards.
        t.wordSpace = arg(0);
        t.charSpace = arg(1);
        tlm = fz_pre_translate(tlm, 0, -cur.text->leading);
        tm = tlm;
        const Operand *s = top(0);
        if (s && s->kind == Operand::Str)
            showText((const unsigned char *)s->str.data(), s->str.size());
    }
}

void Parser::beginText()
{
    ++tDepth;
    tm = tlm = fz_identity;
}

// Places the text at the current tm and only then moves the pen to after, which the caller must
// have worked out from the old tm.
void Parser::finishText(std::unique_ptr<TextObject> t, const fz_matrix &after)
{
    const TextState &ts = *cur.text;
    // Scale and rise act first, then tm, then the page matrix: with horzScale 0.5 and rise 3, the
    // point (10, 0) enters tm as (5, 3).
    fz_matrix trm = fz_concat(fz_make_matrix(ts.horzScale, 0, 0, 1, 0, ts.rise), tm);
    t->matrix = fz_concat(trm, cur.ctm);
    t->ctm = cur.ctm;
    t->layout();
    if (clipOnlyDepth > 0) {
        t->setState(currentState());
        textClips.push_back(std::shared_ptr<const TextObject>(std::move(t)));
    } else {
        // Modes 4 to 7 add the text to the clip. The clone must be made before addObject() takes
        // the object itself.
        if (ts.renderMode >= 4 && ts.renderMode <= 7)
            textClips.push_back(std::shared_ptr<const TextObject>(t->clone()));
        addObject(std::move(t));
    }
    tm = after;
}

// The pen moves glyph by glyph with the renderer's own steps and rounding,
// so that the next text starts exactly where the renderer's pen stands
// (summed widths drift over long chains of small moves). Codes the font
// cannot map draw nothing and do not move the pen; without a font nothing
// moves.
fz_matrix Parser::penAfterString(fz_matrix m, const unsigned char *p, const unsigned char *e) const
{
    const TextState &ts = *cur.text;
    pdf_font_desc *d = ts.font && ts.font->desc ? ts.font->desc.get() : nullptr;
    if (!d || !d->encoding)
        return m;
    while (p < e) {
        unsigned int cpt = 0;
        int n = pdf_decode_cmap(d->encoding, const_cast<unsigned char *>(p), const_cast<unsigned char *>(e), &cpt);
        if (n <= 0)
            n = 1;
        p += n;
        const int cid = pdf_lookup_cmap(d->encoding, cpt);
        if (cid >= 0) {
            if (d->wmode) {
                // Widths are in thousandths of the font size: width 500 at size 12 with charSpace
                // 1 and horzScale 0.5 advances (6 + 1) * 0.5 = 3.5. Vertical writing leaves
                // horzScale out.
                const float w1 = pdf_lookup_vmtx(ctx, d, cid).w * 0.001f;
                m = fz_pre_translate(m, 0, w1 * ts.size + ts.charSpace);
            } else {
                const float w0 = pdf_lookup_hmtx(ctx, d, cid).w * 0.001f;
                m = fz_pre_translate(m, (w0 * ts.size + ts.charSpace) * ts.horzScale, 0);
            }
        }
        // Word spacing goes with a one-byte code 32 only; a longer code of the same value gets
        // none.
        if (cpt == 32 && n == 1)
            m = penAfterSpace(m, ts.wordSpace);
    }
    return m;
}

// Takes a distance not yet scaled horizontally, for word spacing and for the numbers of "TJ"
// alike.
fz_matrix Parser::penAfterSpace(const fz_matrix &m, float adjust) const
{
    const TextState &ts = *cur.text;
    if (!ts.font || !ts.font->desc)
        return m;
    return ts.font->desc.get()->wmode ? fz_pre_translate(m, 0, adjust) : fz_pre_translate(m, adjust * ts.horzScale, 0);
}

void Parser::showText(const unsigned char *s, size_t len)
{
    if (!len)
        return;
    auto t = std::make_unique<TextObject>();
    t->text = cur.text;
    appendCodes(t.get(), *cur.text, s, s + len);
    // Must step through the bytes just as appendCodes() does, one byte on a failed decode
    // included, or codes and pen would disagree.
    finishText(std::move(t), penAfterString(tm, s, s + len));
}

void Parser::showTextArray(pdf_obj *arr)
{
    const TextState &ts = *cur.text;
    int n = pdf_array_len(ctx, arr);
    // Gather the whole array into one text object with kerning entries, as
    // long as it holds any string; leading numbers move the pen before it.
    auto t = std::make_unique<TextObject>();
    t->text = cur.text;
    // The pen runs ahead through the whole array, while tm stays where the text object starts.
    fz_matrix pen = tm;
    float pendingKern = 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        pdf_obj *item = nullptr;
        guarded(ctx, [&] { item = pdf_array_get(ctx, arr, i); });
        if (!pdf_is_string(ctx, item)) {
            const float k = pdf_to_real(ctx, item);
            // Positive numbers pull the pen back: 200 at size 10 moves it by -2.
            pen = penAfterSpace(pen, -k * ts.size * 0.001f);
            if (!any)
                tm = pen;
            else if (pdf_is_number(ctx, item))
                pendingKern += k;
            continue;
        }
        const unsigned char *p = (const unsigned char *)pdf_to_str_buf(ctx, item);
        const unsigned char *e = p + pdf_to_str_len(ctx, item);
        pen = penAfterString(pen, p, e);
        // An empty string starts no text and leaves the pending kerning alone, so "(A) 100 () 50
        // (B)" gives a single entry of 150.
        if (p == e)
            continue;
        if (any && pendingKern != 0) {
            // A kerning entry is an invalid code of length 0, taking no bytes of the string.
            t->codes.push_back(TextObject::kInvalid);
            t->codeLen.push_back(0);
            t->kerning.push_back(pendingKern);
        }
        pendingKern = 0;
        any = true;
        appendCodes(t.get(), ts, p, e);
    }
    if (!any) {
        // An array without text makes no object, but its numbers still move the pen.
        tm = pen;
        return;
    }
    finishText(std::move(t), pen);
}

void Parser::endText()
{
    // Set to zero rather than counted down, so one "ET" ends any number of "BT".
    tDepth = 0;
    if (!textClips.empty()) {
        // All clipping text since the last "ET" joins the clip as one group, and only here, so it
        // does not clip text shown before the "ET".
        ownState(cur.clip).texts.push_back(std::move(textClips));
        textClips.clear();
    }
}

} // namespace parsing
} // namespace content
} // namespace vy
