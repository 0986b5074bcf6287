// The text page functions of the C interface: loading and closing, the
// characters and their geometry, the text, and search.
#include "text/text_find.h"
#include "text/text_page.h"

#include "content/font.h"
#include "content/page_object.h"
#include "content/text_object.h"
#include "core/entry.h"

#include "fpdf_text.h"

#include <cmath>

// Puts text extraction and search behind opaque C handles, each of which owns one C++ object until
// its close function deletes it. A text page is built from a page, then read by character index or
// searched through a second handle made from it. Functions about one character go through
// withChar, which checks handle and index in one place and returns the fallback when they are no
// good. Text is held as whole code points inside and crosses the interface as UTF-16, so character
// counts and unit counts can differ.
struct fpdf_textpage_t__
{
    std::unique_ptr<vy::text::TextPage> page;
};

// Keeps the state of a search between calls: FindNext and FindPrev move it, and the result
// functions read where it stands.
struct fpdf_schhandle_t__
{
    std::unique_ptr<vy::text::TextFind> find;
};

namespace {

using vy::text::CharInfo;
using vy::text::TextPage;

// A character function: body(page, char) under entry() for a valid text
// page and index, else the fallback.
template<typename D, typename F>
auto withChar(FPDF_TEXTPAGE text_page, int index, D fallback, F &&body)
{
    using R = decltype(body(std::declval<const TextPage &>(), std::declval<const CharInfo &>()));
    // R is the type the body returns, so a fallback such as 0 or nullptr is converted to it and
    // both ways out agree.
    return vy::entry(R(fallback), [&](fz_context *) -> R {
        // The index is checked before at() is called, so the bodies can use the character without
        // a check of their own.
        if (!text_page || !text_page->page || !text_page->page->valid(index))
            return R(fallback);
        return body(*text_page->page, text_page->page->at(index));
    });
}

// The fill or stroke colour of the character's text object; false for
// generated characters, characters without object and colours without an
// RGB value.
FPDF_BOOL charColor(FPDF_TEXTPAGE text_page, int index, bool fill, unsigned int *R, unsigned int *G, unsigned int *B,
                    unsigned int *A)
{
    return withChar(text_page, index, 0, [&](const TextPage &, const CharInfo &c) {
        // A generated character counts as having no object here, whatever its object field holds.
        const vy::content::TextObject *o = c.type == vy::text::Generated ? nullptr : c.object;
        if (!o || !R || !G || !B || !A)
            return 0;
        // The colour comes from the object's colour state but the alpha from its general state,
        // each with separate values for fill and stroke.
        const bool known = fill ? vy::content::colorToRgba(o->color()->fill, o->general()->fillAlpha, R, G, B, A)
                                : vy::content::colorToRgba(o->color()->stroke, o->general()->strokeAlpha, R, G, B, A);
        return known ? 1 : 0;
    });
}

// Turns a NUL-terminated UTF-16 string into code points; a null pointer gives an empty string.
std::u32string fromUtf16(FPDF_WIDESTRING s)
{
    std::u32string out;
    for (; s && *s; ++s) {
        char32_t c = *s;
        // Reading s[1] stays inside the string, since at worst it is the terminator. A surrogate
        // without its partner fails this test and is kept as a value of its own.
        if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step below skips
            // the second half of the pair.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[1]) - 0xDC00);
            ++s;
        }
        out += c;
    }
    return out;
}

void appendUtf16(std::u16string &out, char32_t c)
{
    if (c > 0xFFFF && c <= 0x10FFFF) {
        // The reverse of fromUtf16: 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
        // whose lower ten bits 0x200 give DE00.
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
        out += char16_t(c);
    }
}

} // namespace

extern "C" {

FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_TEXTPAGE {
        std::unique_ptr<TextPage> tp = TextPage::build(ctx, page);
        if (!tp)
            return nullptr;
        // Made only once the text page exists, so a page that cannot be built yields a null
        // handle, not an empty one.
        auto *h = new fpdf_textpage_t__;
        h->page = std::move(tp);
        return h;
    });
}

void FPDFText_ClosePage(FPDF_TEXTPAGE text_page)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) { delete text_page; });
}

int FPDFText_CountChars(FPDF_TEXTPAGE text_page)
{
    // The -1 tells a missing text page from one without characters, which gives 0.
    return vy::entry<vy::Needs::Lock>(
            -1, [&](fz_context *) { return text_page && text_page->page ? text_page->page->count() : -1; });
}

unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE text_page, int index)
{
    // The value is returned whole, not split into surrogates as FPDFText_GetText does. A bad index
    // gives 0.
    return withChar(text_page, index, 0u, [](const TextPage &, const CharInfo &c) { return (unsigned int)c.unicode; });
}

double FPDFText_GetFontSize(FPDF_TEXTPAGE text_page, int index)
{
    // A character without a text object reports size 1, while 0 is left for a bad index.
    return withChar(text_page, index, 0.0,
                    [](const TextPage &, const CharInfo &c) { return c.object ? double(c.fontSize) : 1.0; });
}

FPDF_BOOL FPDFText_GetFillColor(FPDF_TEXTPAGE text_page, int index, unsigned int *R, unsigned int *G, unsigned int *B,
                                unsigned int *A)
{
    return charColor(text_page, index, true, R, G, B, A);
}

FPDF_BOOL FPDFText_GetStrokeColor(FPDF_TEXTPAGE text_page, int index, unsigned int *R, unsigned int *G, unsigned int *B,
                                  unsigned int *A)
{
    return charColor(text_page, index, false, R, G, B, A);
}

FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE text_page, int index, FS_POINTF *p0, FS_POINTF *p1, FS_POINTF *p2,
                              FS_POINTF *p3)
{
    return withChar(text_page, index, 0, [&](const TextPage &, const CharInfo &c) {
        if (!p0 || !p1 || !p2 || !p3)
            return 0;
        // Four corners instead of a rectangle, so the box of rotated text keeps its slant.
        FS_POINTF *outs[4] = {p0, p1, p2, p3};
        for (int k = 0; k < 4; ++k)
            *outs[k] = FS_POINTF {c.quad[k].x, c.quad[k].y};
        return 1;
    });
}

FPDF_BOOL FPDFText_GetLooseCharBox(FPDF_TEXTPAGE text_page, int index, FS_RECTF *rect)
{
    return withChar(text_page, index, 0, [&](const TextPage &tp, const CharInfo &) {
        if (!rect)
            return 0;
        // The y values swap places because FS_RECTF lists left, top, right, bottom and y grows
        // upwards: a box from (10, 20) to (16, 32) comes out as 10, 32, 16, 20.
        const fz_rect r = tp.looseBox(index);
        *rect = FS_RECTF {r.x0, r.y1, r.x1, r.y0};
        return 1;
    });
}

FPDF_BOOL FPDFText_GetCharOrigin(FPDF_TEXTPAGE text_page, int index, double *x, double *y)
{
    return withChar(text_page, index, 0, [&](const TextPage &, const CharInfo &c) {
        if (!x || !y)
            return 0;
        *x = c.origin.x;
        *y = c.origin.y;
        return 1;
    });
}

FPDF_BOOL FPDFText_GetMatrix(FPDF_TEXTPAGE text_page, int index, FS_MATRIX *matrix)
{
    return withChar(text_page, index, 0, [&](const TextPage &, const CharInfo &c) {
        if (!matrix)
            return 0;
        *matrix = FS_MATRIX {c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.e, c.matrix.f};
        return 1;
    });
}

float FPDFText_GetCharAngle(FPDF_TEXTPAGE text_page, int index)
{
    return withChar(text_page, index, -1.0f, [](const TextPage &, const CharInfo &c) {
        // atan2 gives -pi to pi, and a full turn is added to negative angles, so a real angle
        // cannot be mistaken for the -1 of a bad index. The matrix 0 1 -1 0 gives -pi/2, returned
        // as 3 pi/2.
        float angle = std::atan2(c.matrix.c, c.matrix.a);
        if (angle < 0)
            angle += 2 * float(M_PI);
        return angle;
    });
}

// The start and count are in characters, but the result is written in UTF-16 units. The buffer
// must have room for two units for each character above 0xFFFF and for the closing 0.
int FPDFText_GetText(FPDF_TEXTPAGE text_page, int start_index, int count, unsigned short *result)
{
    return vy::entry(0, [&](fz_context *) -> int {
        if (!text_page || !text_page->page || start_index < 0 || count < 0 || !result)
            return 0;
        const TextPage &tp = *text_page->page;
        const int available = tp.count() - start_index;
        if (available <= 0)
            return 0;
        // Cuts the request at the end of the page: with 10 characters, start 8 and count 5 give 2.
        count = std::min(count, available);
        std::u16string units;
        for (char32_t c : tp.text(start_index, count))
            appendUtf16(units, c);
        for (size_t i = 0; i < units.size(); ++i)
            result[i] = units[i];
        result[units.size()] = 0;
        // Counts units with the terminator, so three characters of which one needs a surrogate
        // pair return 5. The 0 of the early exits therefore means that nothing was written.
        return int(units.size()) + 1;
    });
}

FPDF_SCHHANDLE FPDFText_FindStart(FPDF_TEXTPAGE text_page, FPDF_WIDESTRING findwhat, unsigned long flags,
                                  int start_index)
{
    return vy::entry(nullptr, [&](fz_context *) -> FPDF_SCHHANDLE {
        if (!text_page || !text_page->page)
            return nullptr;
        vy::text::TextFind::Options options;
        options.matchCase = flags & FPDF_MATCHCASE;
        options.wholeWord = flags & FPDF_MATCHWHOLEWORD;
        options.consecutive = flags & FPDF_CONSECUTIVE;
        auto *h = new fpdf_schhandle_t__;
        // A negative start index is passed on as no start position at all. The handle says nothing
        // about whether there is a match; that comes from FindNext or FindPrev.
        h->find =
                std::make_unique<vy::text::TextFind>(*text_page->page, fromUtf16(findwhat), options,
                                                     start_index >= 0 ? std::optional<int>(start_index) : std::nullopt);
        return h;
    });
}

FPDF_BOOL FPDFText_FindNext(FPDF_SCHHANDLE handle)
{
    return vy::entry(0, [&](fz_context *) { return handle && handle->find && handle->find->next() ? 1 : 0; });
}

FPDF_BOOL FPDFText_FindPrev(FPDF_SCHHANDLE handle)
{
    return vy::entry(0, [&](fz_context *) { return handle && handle->find && handle->find->previous() ? 1 : 0; });
}

int FPDFText_GetSchResultIndex(FPDF_SCHHANDLE handle)
{
    // A missing handle gives 0, which is also a possible match position, so the index means
    // something only after FindNext or FindPrev has returned 1.
    return vy::entry(0, [&](fz_context *) { return handle && handle->find ? handle->find->matchIndex() : 0; });
}

int FPDFText_GetSchCount(FPDF_SCHHANDLE handle)
{
    return vy::entry(0, [&](fz_context *) { return handle && handle->find ? handle->find->matchCount() : 0; });
}

void FPDFText_FindClose(FPDF_SCHHANDLE handle)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) { delete handle; });
}

int VyPDFText_GetCharType(FPDF_TEXTPAGE text_page, int index)
{
    return withChar(text_page, index, -1, [](const TextPage &, const CharInfo &c) { return int(c.type); });
}

int VyPDFText_GetCharAdvance(FPDF_TEXTPAGE text_page, int index, double *advance)
{
    return withChar(text_page, index, 0, [&](const TextPage &, const CharInfo &c) {
        if (!advance)
            return 0;
        // Generated characters are treated as having no font and get their advance from the box
        // below.
        const vy::content::TextObject *o = c.type == vy::text::Generated ? nullptr : c.object;
        const vy::content::Font *font = o && o->text ? o->text->font.get() : nullptr;
        // A font size within 0.0001 of zero would make the advance vanish, so such characters use
        // their box too.
        if (font && !(c.fontSize > -0.0001f && c.fontSize < 0.0001f)) {
            // Glyph widths are in thousandths of the font size: width 500 at size 12 gives 6, and
            // a matrix with a = 2 and c = 0 doubles that to 12.
            const double width = std::fabs(font->width(c.code)) * c.fontSize / 1000.0;
            *advance = width * std::sqrt(double(c.matrix.a) * c.matrix.a + double(c.matrix.c) * c.matrix.c);
        } else {
            // Without a usable font the advance is the diagonal of the character's box, so a box
            // of 3 by 4 gives 5.
            const double w = c.box.x1 - c.box.x0, h = c.box.y1 - c.box.y0;
            *advance = std::sqrt(w * w + h * h);
        }
        return 1;
    });
}

FPDF_PAGEOBJECT VyPDFText_GetCharTextObject(FPDF_TEXTPAGE text_page, int index)
{
    return withChar(text_page, index, nullptr, [](const TextPage &, const CharInfo &c) -> FPDF_PAGEOBJECT {
        // Null has three causes here: a bad index, a generated character, or a character without
        // an object.
        return c.type == vy::text::Generated ? nullptr : reinterpret_cast<FPDF_PAGEOBJECT>(c.object);
    });
}

VYPDF_OBJECTHOLDER VyPDFText_GetCharObjectHolder(FPDF_TEXTPAGE text_page, int index)
{
    return withChar(text_page, index, nullptr, [&](const TextPage &tp, const CharInfo &) {
        return reinterpret_cast<VYPDF_OBJECTHOLDER>(tp.holderHandle(index));
    });
}

int VyPDFText_GetCharIndexInObject(FPDF_TEXTPAGE text_page, int index)
{
    return withChar(text_page, index, -1, [](const TextPage &, const CharInfo &c) {
        // The same -1 stands for a bad index and for a character that belongs to no text object,
        // since 0 is a real position.
        return c.type == vy::text::Generated || !c.object ? -1 : c.indexInObject;
    });
}

int VyPDFText_CountCharRepeats(FPDF_TEXTPAGE text_page, int index)
{
    return withChar(text_page, index, 0, [](const TextPage &, const CharInfo &c) { return int(c.repeats.size()); });
}

int VyPDFText_GetCharRepeat(FPDF_TEXTPAGE text_page, int index, int repeat, FPDF_PAGEOBJECT *object,
                            VYPDF_OBJECTHOLDER *holder, int *index_in_object)
{
    return withChar(text_page, index, 0, [&](const TextPage &tp, const CharInfo &c) {
        // Repeats are numbered from 0 up to one less than VyPDFText_CountCharRepeats returns, so a
        // count of 2 allows 0 and 1.
        if (repeat < 0 || size_t(repeat) >= c.repeats.size())
            return 0;
        const vy::text::Repeat &r = c.repeats[size_t(repeat)];
        // Unlike the geometry getters, this one lets each out pointer be null, so a caller can ask
        // for just the parts it needs.
        if (object)
            *object = reinterpret_cast<FPDF_PAGEOBJECT>(r.object);
        if (holder)
            *holder = reinterpret_cast<VYPDF_OBJECTHOLDER>(tp.holderHandle(r.holder));
        if (index_in_object)
            *index_in_object = r.indexInObject;
        return 1;
    });
}

} // extern "C"
