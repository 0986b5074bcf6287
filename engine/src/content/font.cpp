/*
 * Answers what text handling asks of a PDF font: the width, CID, Unicode text, glyph box, ascent
 * and descent for a character code, and the code for a Unicode value. makeFont reads the
 * dictionary and has MuPDF load the font; loadFont and standInFont put the result in the holder's
 * cache, so one Font serves every use of a dictionary there. A code usually passes through cidOf
 * first, and the CID then selects the metrics, the glyph or the Unicode value. The opposite
 * direction uses tables built on first demand. These tables and other results sit in mutable
 * members, so a const call may still write to the Font, and they are not refreshed if the
 * description changes later.
 */
#include "content/font.h"

#include "content/holder.h"
#include "core/guarded.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace vy {
namespace content {

namespace {

// Reverse entries of a CMap (output value -> input code): ranges, extended
// ranges and single-value entries of the multi-value table, then the CMap
// it uses. The first input code found for an output wins. At most limit
// entries are visited in all.
void addReverse(const pdf_cmap *cm, std::unordered_map<uint32_t, uint32_t> &out, size_t &budget, int depth = 0)
{
    // The depth limit ends a usecmap chain that is very long or loops back on itself: depths 0 to
    // 8 are read, nine maps in all.
    if (!cm || depth > 8)
        return;
    for (int i = 0; i < cm->rlen && budget; ++i) {
        const pdf_range &r = cm->ranges[i];
        // An entry with low 5 and out 0x41 turns output 0x43 into input 7. emplace leaves an
        // existing key alone, which is what makes the first code found win.
        for (uint32_t c = r.low; c <= r.high && budget; ++c, --budget)
            out.emplace(uint32_t(r.out) + (c - r.low), c);
    }
    for (int i = 0; i < cm->xlen && budget; ++i) {
        const pdf_xrange &r = cm->xranges[i];
        for (uint32_t c = r.low; c <= r.high && budget; ++c, --budget) {
            out.emplace(r.out + (c - r.low), c);
            // When high is 0xFFFFFFFF, the increment would wrap c to 0 and the condition would
            // hold again, so the loop has to end here.
            if (c == 0xFFFFFFFFu)
                break;
        }
    }
    for (int i = 0; i < cm->mlen && budget; ++i, --budget) {
        const pdf_mrange &m = cm->mranges[i];
        // dict holds a count at m.out followed by that many values. Outputs of several values have
        // no single key to be found by and are passed over; the bounds test comes first so that
        // both reads stay inside dict.
        if ((int)m.out + 1 < cm->dlen && cm->dict[m.out] == 1)
            out.emplace(uint32_t(cm->dict[m.out + 1]), m.low);
    }
    // The base map comes last so that the entries of the map built on it take precedence. The
    // budget is shared by reference through the whole chain.
    addReverse(cm->usecmap, out, budget, depth + 1);
}

bool isIdentityCMap(const pdf_cmap *cm)
{
    // With either of these maps the code and the CID are the same number, which lets the callers
    // skip the step from CID to code. A null map gives false.
    return cm && (!strcmp(cm->cmap_name, "Identity-H") || !strcmp(cm->cmap_name, "Identity-V"));
}

// Combines UTF-16 surrogate pairs among code points.
std::u32string combineSurrogates(const int *v, int n)
{
    std::u32string s;
    for (int i = 0; i < n; ++i) {
        uint32_t c = uint32_t(v[i]);
        // A high surrogate counts as half of a pair only when a low one follows directly; a lone
        // surrogate is passed through unchanged.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && uint32_t(v[i + 1]) >= 0xDC00 && uint32_t(v[i + 1]) <= 0xDFFF) {
            // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 for the low half, plus 0x10000,
            // gives U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(v[i + 1]) - 0xDC00);
            ++i;
        }
        s += char32_t(c);
    }
    return s;
}

// The code points of a glyph name made of several (a ligature "f_f_i", or
// "uni00660069"); empty for any other name or one with a part that names
// no character.
std::u32string unicodeOfCompoundName(const char *glyphName)
{
    std::string name(glyphName);
    // A suffix after the dot marks a variant of the same characters, so "f_i.alt" is read as
    // "f_i". A name starting with a dot, such as ".notdef", becomes empty and gives no result.
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    auto isHex = [](const std::string &s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit((unsigned char)c); });
    };
    // More than seven characters means at least two groups of four digits: "uni00660069" has eight
    // digits and qualifies, while "uni0041" names one character and is left to the ordinary
    // lookup.
    const bool multiUni =
            name.size() > 7 && name.compare(0, 3, "uni") == 0 && (name.size() - 3) % 4 == 0 && isHex(name.substr(3));
    if (name.find('_') == std::string::npos && !multiUni)
        return std::u32string();
    std::u32string out;
    size_t start = 0;
    // The bound includes name.size() so that the empty part after a trailing underscore is seen
    // too: "f_" gives "f" and then "", and the empty part rejects the whole name. Without a
    // trailing underscore, start ends one past the size.
    while (start <= name.size()) {
        size_t end = name.find('_', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.size() > 3 && part.compare(0, 3, "uni") == 0 && (part.size() - 3) % 4 == 0 && isHex(part.substr(3))) {
            for (size_t i = 3; i < part.size(); i += 4)
                out += char32_t(std::stoul(part.substr(i, 4), nullptr, 16));
        } else {
            const int u = part.empty() ? 0 : fz_unicode_from_glyph_name(part.c_str());
            // One unknown part discards everything gathered so far, so a caller gets the complete
            // text or nothing and can go on to its other sources.
            if (u <= 0 || u == 0xFFFD)
                return std::u32string();
            out += char32_t(u);
        }
        start = end + 1;
    }
    return out;
}

// The first operator of a Type 3 glyph procedure: "d1" gives its box in
// glyph space. The procedure is only read, never run.
bool readD1Box(fz_context *ctx, fz_buffer *proc, fz_rect *box)
{
    // The box is written only on success, so callers must not read it after false.
    if (!proc)
        return false;
    StreamRef stream;
    if (!guarded(ctx, [&] { stream.reset(fz_open_buffer(ctx, proc)); }))
        return false;
    pdf_lexbuf lb;
    pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
    float nums[6];
    int count = 0;
    bool found = false;
    // A d1 operator needs seven tokens, six numbers and the keyword. The limit of 16 keeps a
    // procedure that opens with a long run of numbers from being read through.
    for (int tokens = 0; tokens < 16; ++tokens) {
        pdf_token tok = PDF_TOK_EOF;
        fz_stream *stm = stream.get();
        // Every way out of this loop is a break, not a return, because the lexer buffer set up
        // above must still be released below.
        if (!guarded(ctx, [&] { tok = pdf_lex(ctx, stm, &lb); }) || tok == PDF_TOK_EOF)
            break;
        if (tok == PDF_TOK_INT || tok == PDF_TOK_REAL) {
            const float v = tok == PDF_TOK_INT ? float(lb.i) : lb.f;
            if (count < 6)
                nums[count] = v;
            // Counting goes on past the six stored values, so seven operands before d1 fail the
            // count == 6 test instead of passing as six.
            ++count;
            continue;
        }
        // The operands are the advance (two numbers) and then two opposite corners, so the box
        // starts at nums[2]. The corners may come in either order, hence the minimum and maximum.
        if (tok == PDF_TOK_KEYWORD && !strcmp(lb.scratch, "d1") && count == 6) {
            *box = fz_make_rect(std::min(nums[2], nums[4]), std::min(nums[3], nums[5]), std::max(nums[2], nums[4]),
                                std::max(nums[3], nums[5]));
            found = true;
        }
        // Any first token that is not a number ends the search, whether it was d1, d0 or something
        // else.
        break;
    }
    pdf_lexbuf_fin(ctx, &lb);
    return found;
}

} // namespace

bool Font::isVertical() const
{
    return desc && desc.get()->wmode;
}

int Font::cidOf(uint32_t code) const
{
    pdf_font_desc *d = desc.get();
    if (!d || !d->encoding)
        return int(code);
    // A code the encoding does not cover falls back to CID 0, so callers always get an index that
    // is not negative from this lookup.
    const int cid = pdf_lookup_cmap(d->encoding, code);
    return cid < 0 ? 0 : cid;
}

float Font::width(uint32_t code) const
{
    pdf_font_desc *d = desc.get();
    if (!d)
        return 0;
    // Simple fonts keep their 256 widths at hand.
    if (!isComposite() && code < 256) {
        // The table is filled in one go on the first request. An empty vector means not yet
        // filled, and all 256 entries come from the same lookups used below for composite fonts.
        if (m_simpleWidths.empty()) {
            m_simpleWidths.resize(256);
            fz_context *ctx = vy::ctx();
            for (int c = 0; c < 256; ++c)
                m_simpleWidths[size_t(c)] = float(d->wmode ? pdf_lookup_vmtx(ctx, d, cidOf(uint32_t(c))).w
                                                           : pdf_lookup_hmtx(ctx, d, cidOf(uint32_t(c))).w);
        }
        return m_simpleWidths[code];
    }
    // Composite fonts, and codes above 255 on a simple font, are looked up afresh at each call.
    fz_context *ctx = vy::ctx();
    const int cid = cidOf(code);
    if (d->wmode)
        return (float)pdf_lookup_vmtx(ctx, d, cid).w;
    return (float)pdf_lookup_hmtx(ctx, d, cid).w;
}

void Font::verticalOrigin(uint32_t code, float *vx, float *vy) const
{
    *vx = *vy = 0;
    pdf_font_desc *d = desc.get();
    // The outputs are already zero here, so a horizontal font or a missing description leaves a
    // zero displacement.
    if (!d || !d->wmode)
        return;
    const pdf_vmtx v = pdf_lookup_vmtx(vy::ctx(), d, cidOf(code));
    *vx = v.x;
    *vy = v.y;
}

int Font::codeLength(uint32_t code) const
{
    pdf_font_desc *d = desc.get();
    if (!isComposite() || !d || !d->encoding)
        return 1;
    // The ranges are compared by numeric value, the map's own before those of the maps it uses,
    // and the first match decides. With ranges 00-80 of one byte and 8140-9FFC of two, 0x20 gives
    // 1 and 0x8150 gives 2.
    for (const pdf_cmap *cm = d->encoding; cm; cm = cm->usecmap) {
        for (int i = 0; i < cm->codespace_len; ++i) {
            if (code >= cm->codespace[i].low && code <= cm->codespace[i].high)
                return cm->codespace[i].n;
        }
    }
    // A composite code outside every codespace range counts as two bytes.
    return 2;
}

std::u32string Font::unicodeOf(uint32_t code) const
{
    auto it = m_unicode.find(code);
    // Empty results are stored as well, so a code without Unicode text goes through the full
    // search once.
    if (it == m_unicode.end())
        it = m_unicode.emplace(code, lookUpUnicode(code)).first;
    return it->second;
}

std::u32string Font::lookUpUnicode(uint32_t code) const
{
    pdf_font_desc *d = desc.get();
    if (!d)
        return std::u32string();
    const int cid = cidOf(code);
    // The map is asked by CID, not by the code from the content string. It has the first say;
    // glyph names and the CID table follow when it gives nothing usable.
    if (d->to_unicode) {
        int buf[16];
        // A lookup in a loaded map: no MuPDF error can come of it.
        const int n = pdf_lookup_cmap_full(d->to_unicode, (unsigned)cid, buf);
        // A single 0 or U+FFFD says that the character is unknown, so it is treated like a missing
        // entry and the later sources get their turn.
        if (n > 0 && !(n == 1 && (buf[0] == 0 || buf[0] == 0xFFFD)))
            return combineSurrogates(buf, std::min(n, 16));
    }
    if (!isComposite()) {
        // A ligature glyph known only by its name gives its letters.
        char name[64];
        if (glyphName(code, name, sizeof name)) {
            // This step also runs when a ToUnicode map exists but had no usable entry for the
            // code.
            const std::u32string letters = unicodeOfCompoundName(name);
            if (!letters.empty())
                return letters;
        }
        // Without a map of its own, the program's glyph names come before
        // the standard encodings: a program drawing other letters at the
        // codes of Latin ones names them.
        if (!d->to_unicode) {
            const char32_t u = programGlyphUnicode(code);
            if (u)
                return std::u32string(1, u);
        }
    }
    // The last source is the table MuPDF built for the font. The range test is needed because the
    // table may be shorter than the range of CIDs, or absent with length 0.
    if (cid >= 0 && size_t(cid) < d->cid_to_ucs_len) {
        const uint32_t u = d->cid_to_ucs[cid];
        if (u != 0 && u != 0xFFFD)
            return std::u32string(1, char32_t(u));
    }
    return std::u32string();
}

bool Font::glyphName(uint32_t code, char *buf, int size) const
{
    pdf_font_desc *d = desc.get();
    // Names belong to the codes 0 to 255 of simple fonts, and the buffer needs room for at least
    // one character and the terminator.
    if (!d || size < 2 || code > 255)
        return false;
    fz_context *ctx = vy::ctx();
    pdf_obj *top = resolved.get();
    bool found = false;
    buf[0] = 0;
    guarded(ctx, [&] {
        pdf_obj *diff = pdf_dict_get(ctx, pdf_dict_get(ctx, top, PDF_NAME(Encoding)), PDF_NAME(Differences));
        const int n = pdf_array_len(ctx, diff);
        // A number in Differences sets the current code and each name then takes the next one: in
        // [65 /A /B 97 /x], A is 65, B is 66 and x is 97. If a code is named twice, the first name
        // is used.
        int at = 0;
        for (int i = 0; i < n && !found; ++i) {
            pdf_obj *item = pdf_array_get(ctx, diff, i);
            if (pdf_is_int(ctx, item)) {
                at = pdf_to_int(ctx, item);
            } else if (pdf_is_name(ctx, item)) {
                if (at == int(code)) {
                    fz_strlcpy(buf, pdf_to_name(ctx, item), size_t(size));
                    found = true;
                }
                ++at;
            }
        }
        FT_Face face = d->font ? (FT_Face)fz_font_ft_face(ctx, d->font) : nullptr;
        // The dictionary's own name takes precedence; the font program is asked only when
        // Differences has none for this code and the face carries glyph names.
        if (!found && face && FT_HAS_GLYPH_NAMES(face)) {
            fz_get_glyph_name(ctx, d->font, pdf_font_cid_to_gid(ctx, d, int(code)), buf, size);
            found = buf[0] != 0;
        }
    });
    return found;
}

char32_t Font::programGlyphUnicode(uint32_t code) const
{
    pdf_font_desc *d = desc.get();
    // Without an embedded program the glyphs come from a substitute, whose names say nothing about
    // the document's own encoding.
    if (!d || !d->is_embedded || !d->font || code > 255)
        return 0;
    fz_context *ctx = vy::ctx();
    pdf_obj *top = resolved.get();
    int u = 0;
    guarded(ctx, [&] {
        // Where the dictionary has Differences, u stays 0 and the caller goes on to the CID table.
        if (pdf_dict_get(ctx, pdf_dict_get(ctx, top, PDF_NAME(Encoding)), PDF_NAME(Differences)))
            return;
        FT_Face face = (FT_Face)fz_font_ft_face(ctx, d->font);
        if (!face || !FT_HAS_GLYPH_NAMES(face))
            return;
        char name[64];
        name[0] = 0;
        fz_get_glyph_name(ctx, d->font, pdf_font_cid_to_gid(ctx, d, int(code)), name, int(sizeof name));
        char *dot = std::strchr(name, '.');
        // "A.sc" is cut to "A", but a leading dot is kept so that ".notdef" stays whole for the
        // comparison below.
        if (dot && dot != name)
            *dot = 0;
        // Names of a letter and digits only ("g12", "a7") number glyphs:
        // they name no character.
        const size_t len = std::strlen(name);
        // For "g12" the length is 3 and the digits after the letter number 2, so it counts as
        // numbered. A lone "a" fails len > 1 and is still read as a letter.
        const bool numbered =
                len > 1 && std::isalpha((unsigned char)name[0]) && std::strspn(name + 1, "0123456789") == len - 1;
        if (name[0] && !numbered && std::strcmp(name, ".notdef") != 0)
            u = fz_unicode_from_glyph_name(name);
    });
    return u > 0 && u != 0xFFFD ? char32_t(u) : 0;
}

void Font::buildReverseMap() const
{
    // Set before the work, so a font without a description, or one that yields no entries, is not
    // gone through again at each call of codeOf.
    m_reverseBuilt = true;
    pdf_font_desc *d = desc.get();
    if (!d)
        return;
    if (!isComposite()) {
        // The 256 codes of a simple font are looked up one by one (codeOf).
        return;
    }
    // Unicode -> CID from the ToUnicode map and the collection's table,
    // then CID -> code through the encoding.
    std::unordered_map<uint32_t, uint32_t> cidOfUnicode;
    // At most 1,048,576 entries are visited, which bounds time and memory when a map declares huge
    // ranges. The encoding below gets a fresh budget of the same size.
    size_t budget = 1u << 20;
    addReverse(d->to_unicode, cidOfUnicode, budget);
    // emplace keeps what the ToUnicode map already supplied, so this table only fills gaps; among
    // CIDs with the same character the lowest stays.
    for (size_t cid = 0; cid < d->cid_to_ucs_len; ++cid) {
        if (d->cid_to_ucs[cid] && d->cid_to_ucs[cid] != 0xFFFD)
            cidOfUnicode.emplace(d->cid_to_ucs[cid], uint32_t(cid));
    }
    std::unordered_map<uint32_t, uint32_t> codeOfCid;
    const bool identity = isIdentityCMap(d->encoding);
    if (!identity) {
        budget = 1u << 20;
        addReverse(d->encoding, codeOfCid, budget);
    }
    for (const auto &kv : cidOfUnicode) {
        if (identity) {
            m_codeOfUnicode.emplace(kv.first, kv.second);
        } else {
            // A character whose CID no code reaches through the encoding is left out, since it
            // could not be written in a content string.
            auto it = codeOfCid.find(kv.second);
            if (it != codeOfCid.end())
                m_codeOfUnicode.emplace(kv.first, it->second);
        }
    }
}

uint32_t Font::codeOf(uint32_t unicode) const
{
    if (!isComposite()) {
        if (m_simpleUnicode.empty()) {
            m_simpleUnicode.resize(256);
            for (uint32_t c = 0; c < 256; ++c) {
                const std::u32string u = unicodeOf(c);
                // Codes that give several characters, such as ligatures, are stored as 0 like
                // those that give none, so a search for one letter does not land on a ligature.
                m_simpleUnicode[c] = u.size() == 1 ? u[0] : 0;
            }
        }
        // The lowest matching code is returned. The test for 0 is needed because 0 marks the
        // unusable entries.
        for (uint32_t c = 0; c < 256; ++c) {
            if (m_simpleUnicode[c] == unicode && unicode != 0)
                return c;
        }
        return kNoCode;
    }
    if (!m_reverseBuilt)
        buildReverseMap();
    auto it = m_codeOfUnicode.find(unicode);
    if (it != m_codeOfUnicode.end())
        return it->second;
    // A composite font with identity encoding and glyph ids as CIDs (as
    // the engine makes them) shows whatever its program maps.
    pdf_font_desc *d = desc.get();
    // The glyph id can serve as the code only when nothing renumbers it on the way: identity takes
    // code to CID, and the absence of cid_to_gid takes CID to glyph. Glyph 0 is the missing glyph
    // and counts as not found.
    if (d && isComposite() && isIdentityCMap(d->encoding) && !d->cid_to_gid && d->font) {
        fz_context *ctx = vy::ctx();
        int gid = 0;
        guarded(ctx, [&] { gid = fz_encode_character(ctx, d->font, int(unicode)); });
        if (gid > 0)
            return uint32_t(gid);
    }
    return kNoCode;
}

uint32_t Font::spaceCode() const
{
    if (m_spaceKnown)
        return m_spaceCode;
    // Noted before the search, so a font without a space keeps kNoCode as its answer and is not
    // searched again.
    m_spaceKnown = true;
    pdf_font_desc *d = desc.get();
    // With any other encoding a CID must still be turned into a code, which needs the reverse map,
    // so the general path is taken.
    if (!isComposite() || !d || (d->encoding && !isIdentityCMap(d->encoding))) {
        m_spaceCode = codeOf(' ');
        return m_spaceCode;
    }
    // A composite font with identity encoding: the CID of the space is the
    // code, looked for in the ToUnicode map and the collection's table
    // without building the whole reverse map.
    m_spaceCode = kNoCode;
    for (const pdf_cmap *cm = d->to_unicode; cm && m_spaceCode == kNoCode; cm = cm->usecmap) {
        for (int i = 0; i < cm->rlen && m_spaceCode == kNoCode; ++i) {
            const pdf_range &r = cm->ranges[i];
            // The range holds the space when 0x20 lies between its first and last output. With low
            // 0, high 94 and out 0x1D, the outputs run from 0x1D to 0x7B and the space is code 0 +
            // 3 = 3.
            if (r.out <= 0x20 && 0x20 <= r.out + (r.high - r.low))
                m_spaceCode = r.low + (0x20 - r.out);
        }
        for (int i = 0; i < cm->xlen && m_spaceCode == kNoCode; ++i) {
            const pdf_xrange &r = cm->xranges[i];
            if (r.out <= 0x20 && 0x20 <= r.out + (r.high - r.low))
                m_spaceCode = r.low + (0x20 - r.out);
        }
    }
    for (size_t cid = 0; cid < d->cid_to_ucs_len && m_spaceCode == kNoCode; ++cid) {
        if (d->cid_to_ucs[cid] == 0x20)
            m_spaceCode = uint32_t(cid);
    }
    return m_spaceCode;
}

fz_rect Font::type3GlyphBox(uint32_t code) const
{
    fz_rect box = fz_empty_rect;
    pdf_font_desc *d = desc.get();
    fz_font *f = d ? d->font : nullptr;
    if (f && f->t3procs && code < 256) {
        fz_rect glyph;
        // glyph is set only if the d1 box was read, so the order of the two tests matters. A
        // procedure without a usable d1 box falls back to the font's overall box; a code without a
        // procedure keeps the empty box.
        if (readD1Box(vy::ctx(), f->t3procs[code], &glyph) && !fz_is_empty_rect(glyph))
            box = fz_transform_rect(glyph, f->t3matrix);
        else if (f->t3procs[code])
            box = fz_transform_rect(f->bbox, f->t3matrix);
        if (!fz_is_empty_rect(box))
            box = fz_make_rect(box.x0 * 1000, box.y0 * 1000, box.x1 * 1000, box.y1 * 1000);
    }
    return box;
}

fz_rect Font::glyphBox(uint32_t code) const
{
    auto it = m_glyphBoxes.find(code);
    // Empty boxes are kept too, so blank glyphs are not measured again.
    if (it == m_glyphBoxes.end())
        it = m_glyphBoxes.emplace(code, isType3() ? type3GlyphBox(code) : programGlyphBox(code)).first;
    return it->second;
}

fz_rect Font::programGlyphBox(uint32_t code) const
{
    pdf_font_desc *d = desc.get();
    if (!d || !d->font)
        return fz_empty_rect;
    fz_context *ctx = vy::ctx();
    fz_rect r = fz_empty_rect;
    const int cid = cidOf(code);
    guarded(ctx, [&] {
        const int gid = pdf_font_cid_to_gid(ctx, d, cid);
        r = fz_bound_glyph(ctx, d->font, gid, fz_identity);
    });
    // A width under 0.0001 of the em, a tenth of a thousandth, counts as no ink. If MuPDF fails, r
    // is still empty and ends here as well.
    if (fz_is_empty_rect(r) || !std::isfinite(r.x0) || !std::isfinite(r.y1) || (r.x1 - r.x0) < 1e-4f)
        return fz_empty_rect;
    return fz_make_rect(r.x0 * 1000, r.y0 * 1000, r.x1 * 1000, r.y1 * 1000);
}

void Font::computeMetrics() const
{
    // The flag goes up first; whatever values are reached below, even zeros, stand for the life of
    // the font.
    m_metricsDone = true;
    pdf_font_desc *d = desc.get();
    if (!d)
        return;
    fz_context *ctx = vy::ctx();
    bool fromDescriptor = false;
    pdf_obj *fd = nullptr;
    pdf_obj *top = resolved.get();
    guarded(ctx, [&] {
        fd = pdf_dict_get(ctx, top, PDF_NAME(FontDescriptor));
        // A composite font keeps its descriptor in its first descendant font, not in the top
        // dictionary.
        if (!fd) {
            pdf_obj *df = pdf_array_get(ctx, pdf_dict_get(ctx, top, PDF_NAME(DescendantFonts)), 0);
            fd = pdf_dict_get(ctx, df, PDF_NAME(FontDescriptor));
        }
        if (pdf_is_dict(ctx, fd)) {
            m_ascent = pdf_dict_get_int(ctx, fd, PDF_NAME(Ascent));
            m_descent = pdf_dict_get_int(ctx, fd, PDF_NAME(Descent));
            // Ascent and Descent have the final word only if the descriptor also has a FontBBox
            // array. Otherwise the font program's figures replace them where it has any.
            fromDescriptor = pdf_is_array(ctx, pdf_dict_get(ctx, fd, PDF_NAME(FontBBox)));
        }
    });
    // Some descriptors give the descent as a positive depth; 212 becomes -212 to match the sign
    // used elsewhere. Values from 1 to 10 are left as they are.
    if (m_descent > 10)
        m_descent = -m_descent;
    if (!fromDescriptor && d->font) {
        FT_Face face = static_cast<FT_Face>(fz_font_ft_face(ctx, d->font));
        if (face && face->units_per_EM) {
            // Font units are scaled to thousandths of the em: an ascender of 1900 with 2048 units
            // per em gives 927.7, rounded to 928.
            m_ascent = int(std::lround(face->ascender * 1000.0 / face->units_per_EM));
            m_descent = int(std::lround(face->descender * 1000.0 / face->units_per_EM));
        } else if (isType3()) {
            // A Type 3 font has no FreeType face, so its overall box, taken through the font
            // matrix, stands for both values.
            const fz_rect b = fz_transform_rect(d->font->bbox, d->font->t3matrix);
            m_ascent = int(b.y1 * 1000);
            m_descent = int(b.y0 * 1000);
        }
    }
    // With both values still 0, the drawn shapes decide: the top of "A" and the bottom of "g". A
    // letter the font cannot show leaves its value at 0.
    if (m_ascent == 0 && m_descent == 0) {
        const uint32_t a = codeOf('A'), g = codeOf('g');
        const fz_rect ra = a == kNoCode ? fz_empty_rect : glyphBox(a);
        const fz_rect rg = g == kNoCode ? fz_empty_rect : glyphBox(g);
        m_ascent = fz_is_empty_rect(ra) ? 0 : int(ra.y1);
        m_descent = fz_is_empty_rect(rg) ? 0 : int(rg.y0);
    }
}

int Font::typeAscent() const
{
    if (!m_metricsDone)
        computeMetrics();
    return m_ascent;
}

int Font::typeDescent() const
{
    if (!m_metricsDone)
        computeMetrics();
    return m_descent;
}

int Font::weight() const
{
    if (weightEntry >= 1 && weightEntry <= 1000)
        return weightEntry;
    // Both formulas meet at a StemV of 140, which gives 700; a StemV of 80 gives 400. The
    // arithmetic is done in long long so that an extreme StemV cannot overflow, and a result
    // outside the int range becomes 400.
    const long long w = stemV < 140 ? (long long)stemV * 5 : (long long)stemV * 4 + 140;
    return w > INT32_MAX || w < INT32_MIN ? 400 : int(w);
}

std::shared_ptr<Font> makeFont(fz_context *ctx, pdf_document *doc, pdf_obj *resources, pdf_obj *fontRef)
{
    pdf_obj *key = nullptr;
    guarded(ctx, [&] { key = pdf_resolve_indirect_chain(ctx, fontRef); });
    if (!key)
        return nullptr;
    auto f = std::make_shared<Font>();
    f->dict = ObjRef::keep(fontRef);
    f->resolved = ObjRef::keep(key);
    // If the substitute cannot be loaded either, desc stays empty and the Font is still returned,
    // which is why the methods test desc before using it.
    if (!guarded(ctx, [&] { f->desc.reset(pdf_load_font(ctx, doc, resources, key)); }))
        guarded(ctx, [&] { f->desc.reset(pdf_load_hail_mary_font(ctx, doc)); });
    const char *base = nullptr;
    const char *sub = nullptr;
    pdf_obj *idObj = nullptr;
    pdf_obj *fd = nullptr;
    guarded(ctx, [&] {
        base = pdf_dict_get_name(ctx, key, PDF_NAME(BaseFont));
        sub = pdf_dict_get_name(ctx, key, PDF_NAME(Subtype));
        idObj = pdf_dict_gets(ctx, key, "VYPDF_FontID");
        fd = pdf_dict_get(ctx, key, PDF_NAME(FontDescriptor));
        if (!fd) {
            pdf_obj *df = pdf_array_get(ctx, pdf_dict_get(ctx, key, PDF_NAME(DescendantFonts)), 0);
            fd = pdf_dict_get(ctx, df, PDF_NAME(FontDescriptor));
        }
    });
    f->baseFont = base ? base : "";
    f->subtype = sub ? sub : "";
    if (idObj && pdf_is_string(ctx, idObj))
        f->fontId.assign(pdf_to_str_buf(ctx, idObj), pdf_to_str_len(ctx, idObj));
    const char *family = nullptr;
    size_t familyLen = 0;
    guarded(ctx, [&] {
        if (!pdf_is_dict(ctx, fd))
            return;
        f->hasDescriptor = true;
        if (pdf_obj *fam = pdf_dict_gets(ctx, fd, "FontFamily")) {
            if (pdf_is_string(ctx, fam)) {
                // family points into the dictionary's own data, which f->resolved keeps alive
                // until the bytes are copied below.
                family = pdf_to_str_buf(ctx, fam);
                familyLen = pdf_to_str_len(ctx, fam);
            } else if (pdf_is_name(ctx, fam)) {
                family = pdf_to_name(ctx, fam);
                familyLen = strlen(family);
            }
        }
        f->weightEntry = pdf_to_int(ctx, pdf_dict_gets(ctx, fd, "FontWeight"));
        pdf_obj *flags = pdf_dict_get(ctx, fd, PDF_NAME(Flags));
        f->flags = flags ? pdf_to_int(ctx, flags) : 32;
        f->italicAngle = pdf_dict_get_int(ctx, fd, PDF_NAME(ItalicAngle));
        f->stemV = pdf_dict_get_int(ctx, fd, PDF_NAME(StemV));
        f->leading = pdf_to_int(ctx, pdf_dict_gets(ctx, fd, "Leading"));
        f->embedded = pdf_dict_get(ctx, fd, PDF_NAME(FontFile)) || pdf_dict_get(ctx, fd, PDF_NAME(FontFile2))
                      || pdf_dict_get(ctx, fd, PDF_NAME(FontFile3));
    });
    if (family)
        f->family.assign(family, familyLen);
    if (f->italicAngle < 0)
        f->flags |= Font::kItalicFlag;
    return f;
}

std::shared_ptr<Font> loadFont(fz_context *ctx, Holder *holder, pdf_obj *fontRef)
{
    pdf_obj *key = nullptr;
    guarded(ctx, [&] { key = pdf_resolve_indirect_chain(ctx, fontRef); });
    if (!key)
        return nullptr;
    Holder::FontCache &cache = *holder->fontCache;
    // The key is the address of the resolved dictionary, so different references to one dictionary
    // share a Font. The Font's resolved member holds that object, so the address cannot be reused
    // while the entry exists.
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    std::shared_ptr<Font> f = makeFont(ctx, holder->doc, holder->resources.get(), fontRef);
    if (f)
        cache[key] = f;
    return f;
}

std::shared_ptr<Font> standInFont(fz_context *ctx, Holder *holder)
{
    // Cached under no dictionary: no font resource is null.
    Holder::FontCache &cache = *holder->fontCache;
    auto it = cache.find(nullptr);
    if (it != cache.end())
        return it->second;
    auto f = std::make_shared<Font>();
    pdf_document *doc = holder->doc;
    // The description and the dictionary are made as one step: if any call fails, nothing is
    // cached and the next request tries again.
    const bool made = guarded(ctx, [&] {
        f->desc.reset(pdf_load_hail_mary_font(ctx, doc));
        f->dict.reset(pdf_new_dict(ctx, doc, 3));
        pdf_dict_put(ctx, f->dict.get(), PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, f->dict.get(), PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(ctx, f->dict.get(), PDF_NAME(BaseFont), "Times-Roman");
    });
    if (!made)
        return nullptr;
    // These fields are set by hand because makeFont, which reads them from a dictionary, is not
    // used here. The Type1 subtype makes the methods treat this as a simple font with one-byte
    // codes.
    f->baseFont = "Times-Roman";
    f->subtype = "Type1";
    cache[nullptr] = f;
    return f;
}

} // namespace content
} // namespace vy
