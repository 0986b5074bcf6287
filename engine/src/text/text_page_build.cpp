// Building the text page from the page-object model.
#include "text/text_page.h"

#include "content/api_support.h"
#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/text_object.h"
#include "core/guarded.h"
#include "core/page.h"
#include "core/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <optional>
#include <set>

namespace vy {
namespace text {

using content::Font;
using content::Holder;
using content::PageObject;
using content::TextObject;

namespace {

// Sizes below this count as none: queue() and process() pass over objects that narrow, and
// codeChar() gives such a box another width or height.
constexpr float kSizeEpsilon = 0.01f;
constexpr uint32_t kNoCode = 0xFFFFFFFFu;
constexpr char32_t kNoUnicodeMark = 0xFFFE; // stands for a character without Unicode while a line is collected
constexpr int kMaxFormDepth = 16;

enum class Orientation { Unknown, Horizontal, Vertical };
// What comes between two objects. Hyphen means the last character breaks a word at the line end:
// no line break is written and the word runs on.
enum class Between { Nothing, Space, LineBreak, Hyphen };

bool isHyphenCode(char32_t c)
{
    return c == 0x2D || c == 0xAD;
}

bool isLetter(char32_t c)
{
    // isLetter() decides what may stand before a line-end hyphen, and through isLetterOrDigit()
    // what may follow it and what counts as left-to-right.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // Letters of the other scripts; punctuation and symbol blocks are left out.
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF) && !(c >= 0x3000 && c <= 0x303F)
           && !(c >= 0xFE30 && c <= 0xFE4F) && !(c >= 0xFF00 && c <= 0xFF20) && c != 0xFFFD && c != 0xFFFE;
}

bool isLetterOrDigit(char32_t c)
{
    return isLetter(c) || (c >= '0' && c <= '9');
}

// Letters of the scripts written from right to left (Hebrew, Arabic,
// Syriac, Thaana, N'Ko and their presentation forms). The historic scripts
// beyond the first plane are left as they are drawn, as other readers do.
bool isRightToLeft(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

// Characters that set the direction of the text around them.
bool isStrongLeftToRight(char32_t c)
{
    // Digits count as left-to-right, so a number keeps the order of its digits when a
    // right-to-left line is turned.
    return !isRightToLeft(c) && (isLetterOrDigit(c) && c != kNoUnicodeMark);
}

bool isControl(const CharInfo &c)
{
    // Characters with these codes get no place in the page text. A line-end hyphen is exempt,
    // since process() gives it the code 0x2 and addToText() still has to write it as a hyphen.
    switch (c.unicode) {
    case 0x2:
    case 0x3:
    case 0x93:
    case 0x94:
    case 0x96:
    case 0x97:
    case 0x98:
    case 0xFFFE:
        return c.type != Hyphen;
    default:
        return false;
    }
}

// The pieces of the typographic ligatures U+FB00..U+FB06.
std::u32string ligaturePieces(char32_t c)
{
    switch (c) {
    case 0xFB00:
        return U"ff";
    case 0xFB01:
        return U"fi";
    case 0xFB02:
        return U"fl";
    case 0xFB03:
        return U"ffi";
    case 0xFB04:
        return U"ffl";
    case 0xFB05:
        return U"\u017Ft";
    case 0xFB06:
        return U"st";
    default:
        return std::u32string();
    }
}

// Length of a distance d along the matrix's x axis.
float transformDistance(const fz_matrix &m, float d)
{
    return std::hypot(m.a * d, m.b * d);
}

float normalizeThreshold(float t, int t1, int t2, int t3)
{
    // The wider the character, the smaller the share of its width that a gap must exceed. With
    // limits 400, 700 and 800, a width of 300 gives 150, 500 gives 125, 750 gives 150 and 1200
    // gives 200.
    if (t < t1)
        return t / 2;
    if (t < t2)
        return t / 4;
    if (t < t3)
        return t / 5;
    return t / 6;
}

bool isIdentity(const fz_matrix &m)
{
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

float rectWidth(const fz_rect &r)
{
    return r.x1 - r.x0;
}
float rectHeight(const fz_rect &r)
{
    return r.y1 - r.y0;
}
bool rectEmpty(const fz_rect &r)
{
    // Written with negated comparisons so that a rectangle with a NaN coordinate also counts as
    // empty. A box without height is empty even if it has a width, as the box of a lone space can
    // be.
    return !(r.x0 < r.x1) || !(r.y0 < r.y1);
}
bool rectContains(const fz_rect &r, const fz_point &p)
{
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}
fz_rect unionRect(const fz_rect &a, const fz_rect &b)
{
    // Empty rectangles are not skipped: their coordinates widen the result like those of others.
    // Callers therefore need a real first rectangle to start from.
    return fz_make_rect(std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1));
}
fz_rect intersectRect(const fz_rect &a, const fz_rect &b)
{
    fz_rect r = fz_make_rect(std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1));
    // Rectangles that lie apart give the zero rectangle; those that just touch give one without
    // width or height. rectEmpty() holds for both.
    if (r.x0 > r.x1 || r.y0 > r.y1)
        return fz_make_rect(0, 0, 0, 0);
    return r;
}

// One code of a text object as the builder sees it.
struct Item
{
    uint32_t code = kNoCode; // kNoCode: a kerning entry
    float kerning = 0; // of a kerning entry
    fz_point origin = {0, 0}; // text space (the vertical origin taken off for vertical writing)
    int index = 0; // in the object's code list
    // What the font tells of the code, asked once.
    float width = 0; // advance in thousandths (the vertical one for vertical writing)
    float charWidth = 0; // horizontal width in thousandths, else the glyph's width
    fz_rect glyph = {0, 0, 0, 0}; // in thousandths, relative to the origin
    std::u32string unicode;

    // Falls back to the code itself when the font has no Unicode for it, as process() does, so
    // that between() judges the same character that will later enter the line. A kerning entry
    // gives 0.
    char32_t firstUnicode() const { return code == kNoCode ? 0 : unicode.empty() ? char32_t(code) : unicode[0]; }
};

// What the builder keeps of a text object.
struct ObjectText
{
    TextObject *object = nullptr;
    Holder *holder = nullptr;
    fz_matrix formMatrix = fz_identity; // holder space -> page space
    fz_matrix matrix = fz_identity; // text space -> page space
    fz_rect rect = {0, 0, 0, 0}; // page space, from the glyph boxes
    fz_point pos = {0, 0}; // the origin in page space
    std::vector<Item> items;
    int realCount = 0; // items that are codes
    const Font *font = nullptr;
    float size = 0;
    ObjectText *repeatOf = nullptr; // left out as a repeat of that object
    std::vector<ObjectText *> repeats; // objects left out as repeats of this one

    // Counts codes only and steps over kerning entries. Null when the object has n codes or fewer,
    // so realCount - 1 is the last valid argument.
    const Item *realItem(int n) const
    {
        for (const Item &it : items) {
            if (it.code != kNoCode && n-- == 0)
                return &it;
        }
        return nullptr;
    }
};

} // namespace

// Turns page objects into the characters of a TextPage in three stages. queue() gathers the
// objects of one line in left-to-right order, process() turns each into characters in lineChars
// and lineText, and closeLine() moves the finished line into the output. The stages must be
// emptied in that order at the end. lineChars and lineText run in parallel: entry i of one belongs
// to entry i of the other, so whatever inserts, erases or reorders must do it to both.
class Builder
{
public:
    Builder(fz_context *ctx, TextPage &out) : ctx(ctx), out(out) { }

    void run(FPDF_PAGE page, content::PageHolder *holder);

private:
    struct Queued
    {
        ObjectText *text;
        size_t position; // in its holder
    };

    ObjectText *objectText(TextObject *o, Holder *holder, const fz_matrix &formMatrix);
    float charWidth(uint32_t code, const Font *font) const;

    Orientation pageOrientation(Holder *holder);
    Orientation writingMode(const ObjectText *t) const;
    void walkForm(PageObject *form, const fz_matrix &outer, int depth);
    bool hiddenGroup(pdf_obj *group);
    bool hidden(const PageObject *o);
    void reorderRightToLeft();
    void spaceLettersPlacedApart();
    void queue(ObjectText *t, size_t position);
    bool sameAsEarlier(ObjectText *t, size_t position);
    bool sameText(ObjectText *earlier, ObjectText *t) const;
    void flushQueue();
    void process(ObjectText *t);
    Between between(ObjectText *t);
    bool endsWithHyphen(char32_t next) const;
    float baseSpace(const ObjectText &t) const;
    const CharInfo *previousChar() const;
    std::optional<CharInfo> generated(char32_t unicode) const;
    CharInfo generatedAfter(const CharInfo &p, char32_t unicode) const;
    void appendGenerated(char32_t unicode, const fz_matrix &formMatrix);
    void closeLine();
    void addToText(char32_t c, CharInfo &&info);
    CharInfo codeChar(const ObjectText &t, const Item &item) const;

    fz_context *ctx;
    TextPage &out;
    PageGeometry geometry;
    // Page space to display space. Line order and line changes are judged in it; it stays the
    // identity if the page has no geometry.
    fz_matrix display = fz_identity;
    Orientation orientation = Orientation::Unknown;
    // Owns the records. Other members keep plain pointers to them, which stay valid when the map
    // grows because each record has its own allocation.
    std::unordered_map<TextObject *, std::unique_ptr<ObjectText>> texts;
    // Objects of the line being gathered, sorted by their x in display space.
    std::vector<Queued> queued;
    // Streams of the forms being walked now, from the outermost to the current one.
    std::set<pdf_obj *> formPath;
    std::unordered_map<pdf_obj *, bool> hiddenGroups;
    pdf_document *doc = nullptr;
    bool anyRepeatedObject = false;

    // The object that the next one is measured against. between() may set it back to the owner of
    // the last character kept.
    ObjectText *prev = nullptr;
    // Union of the object boxes since the last line break; between() tests vertical text against
    // it.
    fz_rect lineRect = {0, 0, 0, 0};
    std::vector<CharInfo> lineChars;
    std::u32string lineText;
};

float Builder::charWidth(uint32_t code, const Font *font) const
{
    if (code == kNoCode || !font)
        return 0;
    float w = font->isVertical() ? 0 : font->width(code);
    // For vertical writing the font's width is the vertical advance, so the horizontal width is
    // looked up in the font's horizontal metrics.
    if (font->isVertical() && font->desc)
        w = float(pdf_lookup_hmtx(ctx, font->desc.get(), font->cidOf(code)).w);
    if (w > 0)
        return w;
    // No usable advance: the width of the drawn glyph stands in, or 0 for a glyph without ink.
    const fz_rect box = font->glyphBox(code);
    return rectEmpty(box) ? 0 : std::max(rectWidth(box), 0.f);
}

ObjectText *Builder::objectText(TextObject *o, Holder *holder, const fz_matrix &formMatrix)
{
    // Each object is measured once. Later calls return the same record and do not look at the
    // holder or form matrix they are given.
    auto it = texts.find(o);
    if (it != texts.end())
        return it->second.get();
    auto t = std::make_unique<ObjectText>();
    t->object = o;
    t->holder = holder;
    t->formMatrix = formMatrix;
    t->matrix = fz_concat(o->matrix, formMatrix);
    t->pos = fz_transform_point(fz_make_point(o->matrix.e, o->matrix.f), formMatrix);
    t->font = o->text ? o->text->font.get() : nullptr;
    t->size = o->text ? o->text->size : 0;
    t->items.reserve(o->codes.size());
    bool any = false;
    fz_rect r = fz_make_rect(0, 0, 0, 0);
    float minY = 0, maxY = 0;
    bool anyInk = false;
    for (size_t i = 0; i < o->codes.size(); ++i) {
        Item item;
        item.index = int(i);
        if (o->codes[i] == TextObject::kInvalid) {
            // The kerning list may be shorter than the code list; entries beyond its end count as
            // 0.
            item.kerning = i < o->kerning.size() ? o->kerning[i] : 0;
            t->items.push_back(item);
            continue;
        }
        item.code = o->codes[i];
        item.origin = o->textOrigin(i);
        if (t->font) {
            item.width = t->font->width(item.code);
            item.glyph = t->font->glyphBox(item.code);
            item.unicode = t->font->unicodeOf(item.code);
            item.charWidth = t->font->isVertical() ? charWidth(item.code, t->font) : item.width;
            if (item.charWidth <= 0)
                item.charWidth = rectEmpty(item.glyph) ? 0 : std::max(rectWidth(item.glyph), 0.f);
        }
        if (t->font && t->font->isVertical()) {
            float vx = 0, vy = 0;
            t->font->verticalOrigin(item.code, &vx, &vy);
            // The glyph hangs from its vertical origin, given in thousandths: with vx 500 at size
            // 12 the horizontal origin lies 6 units further left.
            item.origin.x -= t->size * vx / 1000;
            item.origin.y -= t->size * vy / 1000;
        }
        t->items.push_back(item);
        ++t->realCount;
        // Extent along the writing direction from origin and advance,
        // across it from the glyph's ink.
        const float scale = t->size / 1000;
        const fz_rect &g = item.glyph;
        const float advance = std::fabs(item.width) * t->size / 1000;
        float x0 = item.origin.x, x1 = item.origin.x + advance;
        if (!rectEmpty(g)) {
            x0 = std::min(x0, item.origin.x + g.x0 * scale);
            x1 = std::max(x1, item.origin.x + g.x1 * scale);
            const float y0 = item.origin.y + std::min(g.y0, g.y1) * scale;
            const float y1 = item.origin.y + std::max(g.y0, g.y1) * scale;
            minY = anyInk ? std::min(minY, y0) : y0;
            maxY = anyInk ? std::max(maxY, y1) : y1;
            anyInk = true;
        }
        const fz_rect c = fz_make_rect(std::min(x0, x1), item.origin.y, std::max(x0, x1), item.origin.y);
        // The first extent is taken as it is. A union with the initial zero rectangle would
        // stretch the box to the origin of text space.
        r = any ? unionRect(r, c) : c;
        any = true;
    }
    if (any) {
        // Without ink, as for spaces alone, the box keeps its width from the advances but has no
        // height.
        if (anyInk) {
            r.y0 = std::min(r.y0, minY);
            r.y1 = std::max(r.y1, maxY);
        }
        t->rect = fz_transform_rect(r, t->matrix);
    } else {
        // Without a single code the box is a point. Its width of 0 makes queue() drop the object.
        t->rect = fz_make_rect(t->pos.x, t->pos.y, t->pos.x, t->pos.y);
    }
    ObjectText *raw = t.get();
    texts.emplace(o, std::move(t));
    return raw;
}

Orientation Builder::pageOrientation(Holder *holder)
{
    const int width = int(geometry.width);
    const int height = int(geometry.height);
    if (width <= 0 || height <= 0)
        return Orientation::Unknown;
    // One flag per unit of page width and of page height, set where a text box projects onto it.
    // Horizontal lines tend to fill the width without a break and leave gaps down the page;
    // vertical columns do the opposite.
    std::vector<bool> across(size_t(width), false), down(size_t(height), false);
    float lineHeight = 0;
    int startH = width, endH = 0, startV = height, endV = 0;
    for (const auto &o : holder->objects) {
        if (o->type() != PageObject::Text)
            continue;
        const fz_rect r = objectText(static_cast<TextObject *>(o.get()), holder, fz_identity)->rect;
        // Clamping to the page keeps the indices within the masks; a box wholly outside collapses
        // and is skipped below.
        const int minH = int(std::clamp(r.x0, 0.f, float(width)));
        const int maxH = int(std::clamp(r.x1, 0.f, float(width)));
        const int minV = int(std::clamp(r.y0, 0.f, float(height)));
        const int maxV = int(std::clamp(r.y1, 0.f, float(height)));
        if (minH >= maxH || minV >= maxV)
            continue;
        std::fill(across.begin() + minH, across.begin() + maxH, true);
        std::fill(down.begin() + minV, down.begin() + maxV, true);
        startH = std::min(startH, minH);
        endH = std::max(endH, maxH);
        startV = std::min(startV, minV);
        endV = std::max(endV, maxV);
        if (lineHeight <= 0)
            lineHeight = rectHeight(r);
    }
    // Text that spans less than two line heights in one direction is a single line or column. If
    // no box was counted, startV is the page height and endV 0, so the span is negative and the
    // answer is Horizontal.
    const int twoLines = int(2 * lineHeight);
    if (endV - startV < twoLines)
        return Orientation::Horizontal;
    if (endH - startH < twoLines)
        return Orientation::Vertical;
    auto filled = [](const std::vector<bool> &mask, int start, int end) -> float {
        if (start >= end)
            return 0;
        return float(std::count(mask.begin() + start, mask.begin() + end, true)) / float(end - start);
    };
    // The share of flagged units between the outermost boxes. More than 0.8 across settles it for
    // horizontal; below that the direction with the larger share wins, and a tie stays Unknown.
    const float h = filled(across, startH, endH);
    if (h > 0.8f)
        return Orientation::Horizontal;
    const float v = filled(down, startV, endV);
    if (h > v)
        return Orientation::Horizontal;
    if (h < v)
        return Orientation::Vertical;
    return Orientation::Unknown;
}

Orientation Builder::writingMode(const ObjectText *t) const
{
    // A single code shows no direction, so the page's orientation is used.
    if (!t || t->realCount <= 1)
        return orientation;
    const Item *first = t->realItem(0);
    const Item *last = t->realItem(t->realCount - 1);
    const fz_matrix &m = t->object->matrix;
    const fz_point a = fz_transform_point(first->origin, m);
    const fz_point b = fz_transform_point(last->origin, m);
    const float dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
    if (dx <= 0.0001f && dy <= 0.0001f)
        return Orientation::Unknown;
    // dy / len is the sine of the slope from the first to the last code, and 0.0872 is the sine of
    // about 5 degrees. With dx 100 and dy 3 it is 0.03, so the text is horizontal. Slanted text
    // takes the page's orientation.
    const float len = std::hypot(dx, dy);
    const bool xSmall = dx / len <= 0.0872f;
    if (dy / len <= 0.0872f)
        return xSmall ? orientation : Orientation::Horizontal;
    return xSmall ? Orientation::Vertical : orientation;
}

void Builder::run(FPDF_PAGE page, content::PageHolder *holder)
{
    out.m_page = page;
    out.m_pageHolder = holder;
    doc = page->doc ? pdfOf(page->doc) : nullptr;
    if (geometryOfPage(ctx, page, geometry))
        display = DisplayMatrix(geometry, 0, 0, int(geometry.width), int(geometry.height), 0);
    if (!holder->objects.empty()) {
        size_t codes = 0;
        for (const auto &o : holder->objects) {
            if (o->type() == PageObject::Text)
                codes += static_cast<TextObject *>(o.get())->codes.size();
        }
        out.m_chars.reserve(codes + codes / 8 + 16);
        lineChars.reserve(256);
        texts.reserve(holder->objects.size());
        // Has to come before the first queue() call, since writingMode() falls back on it. It also
        // measures the page's own text objects, whose records are then reused.
        orientation = pageOrientation(holder);
        for (size_t i = 0; i < holder->objects.size(); ++i) {
            PageObject *o = holder->objects[i].get();
            if (hidden(o))
                continue;
            if (o->type() == PageObject::Text)
                queue(objectText(static_cast<TextObject *>(o), holder, fz_identity), i);
            else if (o->type() == PageObject::Form)
                walkForm(o, fz_identity, 0);
        }
        // The queue goes first: process() still adds characters to the line that closeLine() then
        // writes out.
        flushQueue();
        closeLine();
    }
    // Characters of objects that were drawn again as a whole name the
    // repeated glyphs.
    for (CharInfo &c : out.m_chars) {
        if (!anyRepeatedObject)
            break;
        if (c.type == Generated || !c.object)
            continue;
        auto it = texts.find(c.object);
        if (it == texts.end())
            continue;
        // sameText() accepts only equal code lists, so a character's index in its own object also
        // names the repeated glyph in the other one.
        for (ObjectText *r : it->second->repeats)
            c.repeats.push_back(Repeat {r->object, r->holder, c.indexInObject});
    }
    // The reverse of textIndex. Control characters have -1 there and get no entry, so they cannot
    // be reached from a text position.
    out.m_charOfText.assign(out.m_text.size(), -1);
    for (int i = 0; i < out.count(); ++i) {
        const int t = out.m_chars[size_t(i)].textIndex;
        if (t >= 0 && size_t(t) < out.m_charOfText.size())
            out.m_charOfText[size_t(t)] = i;
    }
}

void Builder::walkForm(PageObject *o, const fz_matrix &outer, int depth)
{
    auto *form = static_cast<content::FormObject *>(o);
    pdf_obj *stream = form->stream.get();
    // Only forms still open are in formPath, so the same form may be drawn several times one after
    // another, but not inside itself.
    if (depth >= kMaxFormDepth || !stream || formPath.count(stream))
        return; // a form that draws itself, or nesting beyond reason
    pdf_obj *group = nullptr;
    guarded(ctx, [&] { group = pdf_dict_get(ctx, stream, PDF_NAME(OC)); });
    if (group && hiddenGroup(group))
        return;
    content::FormHolder *fh = content::formOf(ctx, o);
    if (!fh)
        return;
    // The form's objects carry its Matrix already; its CTM and the outer
    // forms' bring them to the page.
    const fz_matrix m = fz_concat(form->matrix, outer);
    formPath.insert(stream);
    for (size_t i = 0; i < fh->objects.size(); ++i) {
        PageObject *child = fh->objects[i].get();
        if (hidden(child))
            continue;
        if (child->type() == PageObject::Text)
            queue(objectText(static_cast<TextObject *>(child), fh, m), i);
        else if (child->type() == PageObject::Form)
            walkForm(child, m, depth + 1);
    }
    // Leaving the form makes its stream available again to later siblings.
    formPath.erase(stream);
}

// Whether an optional content group or membership dictionary is off for
// viewing; the answer is kept per dictionary.
bool Builder::hiddenGroup(pdf_obj *group)
{
    if (!doc)
        return false;
    auto it = hiddenGroups.find(group);
    if (it != hiddenGroups.end())
        return it->second;
    int off = 0;
    guarded(ctx, [&] { off = pdf_is_ocg_hidden(ctx, doc, nullptr, "View", group); });
    hiddenGroups.emplace(group, off != 0);
    return off != 0;
}

// Objects inside marked content of a group that is off are not drawn, and
// their text is not on the page.
bool Builder::hidden(const PageObject *o)
{
    // One mark whose group is off is enough to hide the object, whatever its other marks say.
    for (const auto &m : o->marks()) {
        if (m && m->name == "OC" && m->params && hiddenGroup(m->params.get()))
            return true;
    }
    return false;
}

void Builder::queue(ObjectText *t, size_t position)
{
    // Objects without width, such as those made of kerning entries only, leave no text.
    if (std::fabs(rectWidth(t->rect)) < kSizeEpsilon)
        return;
    if (queued.empty()) {
        queued.push_back({t, position});
        return;
    }
    // A repeat is recorded with the object it repeats and does not enter the line.
    if (sameAsEarlier(t, position))
        return;
    const ObjectText *last = queued.back().text;
    if (last->items.empty())
        return;
    const Item &lastItem = last->items.back();
    const float lastWidth = transformDistance(last->matrix, std::fabs(lastItem.charWidth * last->size / 1000));
    const Item *firstReal = t->items.empty() ? nullptr : &t->items.front();
    const float thisWidth =
            transformDistance(t->matrix, std::fabs(firstReal ? firstReal->charWidth * t->size / 1000 : 0));
    // A quarter of the wider of the two characters that meet. With widths of 6 and 5 it is 1.5,
    // and an object whose origin lies more than 3 units higher or lower starts a new line.
    const float threshold = std::max(lastWidth, thisWidth) / 4;
    const fz_point lastPos = fz_transform_point(last->pos, display);
    const fz_point thisPos = fz_transform_point(t->pos, display);
    if (std::fabs(thisPos.y - lastPos.y) > threshold * 2) {
        flushQueue();
        queued.push_back({t, position});
        return;
    }
    // Goes back from the end to the last object that does not start further right and inserts
    // behind it, so objects at the same x keep their content order.
    for (size_t i = queued.size(); i > 0; --i) {
        const fz_point p = fz_transform_point(queued[i - 1].text->pos, display);
        if (thisPos.x >= p.x) {
            queued.insert(queued.begin() + long(i), {t, position});
            return;
        }
    }
    queued.insert(queued.begin(), {t, position});
}

void Builder::flushQueue()
{
    // The queued order becomes the order of the characters, because process() appends to the line
    // and measures each object against the one before.
    for (const Queued &q : queued)
        process(q.text);
    queued.clear();
}

bool Builder::sameAsEarlier(ObjectText *t, size_t position)
{
    Holder *h = t->holder;
    int compared = 0;
    // Looks back from the object's own place in its holder and compares it with up to five text
    // objects before it, nearest first.
    for (size_t i = std::min(position, h->objects.size()); i > 0 && compared < 5; --i) {
        PageObject *o = h->objects[i - 1].get();
        if (o == t->object || o->type() != PageObject::Text)
            continue;
        ObjectText *earlier = objectText(static_cast<TextObject *>(o), h, t->formMatrix);
        if (sameText(earlier, t)) {
            // Follow a chain of repeats to the object that is really in the text. run() reads the
            // repeats from the record that owns the characters, so a link to a left-out object
            // would be lost.
            while (earlier->repeatOf)
                earlier = earlier->repeatOf;
            t->repeatOf = earlier;
            earlier->repeats.push_back(t);
            anyRepeatedObject = true;
            return true;
        }
        ++compared;
    }
    return false;
}

// The same codes drawn again at almost the same place (simulated bold).
bool Builder::sameText(ObjectText *earlier, ObjectText *t) const
{
    fz_rect mine = t->rect;
    const fz_rect other = earlier->rect;
    if (rectEmpty(mine) && rectEmpty(other)) {
        const float dx = std::fabs(mine.x0 - other.x0);
        const size_t n = out.m_chars.size();
        if (n >= 2 && dx > rectWidth(out.m_chars[n - 2].box))
            return false;
    }
    if (!rectEmpty(mine) || !rectEmpty(other)) {
        mine = intersectRect(mine, other);
        if (rectEmpty(mine))
            return false;
        // The overlap must cover at least half of the earlier box's width: of a box 10 wide, an
        // overlap of 4 is too little.
        if (std::fabs(rectWidth(mine) - rectWidth(other)) > rectWidth(other) / 2)
            return false;
        if (t->size != earlier->size)
            return false;
    }
    if (t->items.size() != earlier->items.size())
        return false;
    if (t->items.empty())
        return true;
    // Kerning entries all carry kNoCode, so their places are compared here but not their amounts.
    for (size_t i = 0; i < t->items.size(); ++i) {
        if (t->items[i].code != earlier->items[i].code)
            return false;
    }
    const float dx = earlier->pos.x - t->pos.x, dy = earlier->pos.y - t->pos.y;
    const float charSize = t->items.back().charWidth;
    const float maxSize = std::max(std::max(rectHeight(mine), rectWidth(mine)), t->size);
    // How far the second drawing may be shifted: sideways 0.9 of the last character's width, so
    // 5.4 units for a width of 500 at size 12, and up or down an eighth of the largest measure.
    return std::fabs(dx) <= 0.9f * charSize * t->size / 1000 && std::fabs(dy) <= maxSize / 8;
}

const CharInfo *Builder::previousChar() const
{
    // The open line comes first; if it is empty, the last character already written out. Null only
    // before the first character of the page.
    if (!lineChars.empty())
        return &lineChars.back();
    return out.m_chars.empty() ? nullptr : &out.m_chars.back();
}

std::optional<CharInfo> Builder::generated(char32_t unicode) const
{
    // Without a character before it there is nothing to place the new one behind, so the page text
    // does not begin with a generated space or line break.
    const CharInfo *p = previousChar();
    if (!p)
        return std::nullopt;
    return generatedAfter(*p, unicode);
}

CharInfo Builder::generatedAfter(const CharInfo &p, char32_t unicode) const
{
    CharInfo c;
    c.textIndex = int(out.m_text.size());
    c.unicode = unicode;
    c.type = Generated;
    float width = 0;
    if (p.object && p.code != kNoCode && p.object->text)
        width = charWidth(p.code, p.object->text->font.get());
    float size = p.object && p.object->text ? p.object->text->size : rectHeight(p.box);
    if (size == 0)
        size = 1;
    // A generated character has a box without size at the end of the advance before it: behind an
    // origin at x 100, a width of 500 at size 12 puts it at 106.
    c.origin = fz_make_point(p.origin.x + width * size / 1000, p.origin.y);
    c.box = fz_make_rect(c.origin.x, c.origin.y, c.origin.x, c.origin.y);
    for (fz_point &q : c.quad)
        q = c.origin;
    return c;
}

void Builder::appendGenerated(char32_t unicode, const fz_matrix &formMatrix)
{
    // Has to come before the text grows, because the new character takes the current text length
    // as its index. It writes to the output directly, so the open line must have been closed
    // first.
    std::optional<CharInfo> c = generated(unicode);
    if (!c)
        return;
    out.m_text += unicode;
    if (!isIdentity(formMatrix))
        c->matrix = formMatrix;
    out.m_chars.push_back(*c);
}

void Builder::addToText(char32_t c, CharInfo &&info)
{
    CharInfo ci = std::move(info);
    if (isControl(ci)) {
        // Kept as a character with its box and object but left out of the text, so character and
        // text indices differ from here on.
        ci.textIndex = -1;
        out.m_chars.push_back(ci);
        return;
    }
    const std::u32string pieces = ligaturePieces(c);
    if (pieces.empty()) {
        ci.textIndex = int(out.m_text.size());
        // A line-end hyphen shows as a hyphen in the text.
        out.m_text += ci.type == Hyphen ? char32_t('-') : c;
        out.m_chars.push_back(std::move(ci));
        return;
    }
    // Each letter of the ligature gets its own record and text index, while box, origin and code
    // are those of the whole glyph. U+FB03 gives three records for "ffi".
    for (char32_t p : pieces) {
        ci.textIndex = int(out.m_text.size());
        ci.unicode = p;
        ci.type = Piece;
        out.m_text += p;
        out.m_chars.push_back(ci);
    }
}

void Builder::closeLine()
{
    if (lineChars.empty())
        return;
    // One space where the line has several in a row.
    for (size_t i = 1; i < lineText.size();) {
        // After an erase, i stays where it is, because the next character has moved there and may
        // be a space too. The first space of a run remains.
        if (lineText[i] == ' ' && lineText[i - 1] == ' ') {
            lineText.erase(i, 1);
            lineChars.erase(lineChars.begin() + long(i));
        } else {
            ++i;
        }
    }
    // Must run before the line is reordered: it measures gaps from left to right, and in a turned
    // line the next letter would lie to the left.
    spaceLettersPlacedApart();
    reorderRightToLeft();
    for (size_t i = 0; i < lineChars.size(); ++i)
        addToText(lineText[i], std::move(lineChars[i]));
    lineChars.clear();
    lineText.clear();
}

// A line of letters each placed on its own (a heading set with tracking,
// letters written one by one) parts its words by its own spacing: when
// every letter stands further than a tenth of an em from where the one
// before it ends, the narrowest gap is the line's letter spacing, and a
// gap parts two words when it is at least 1.3 times that, or 0.4 em
// (pdftotext's rule). Lines with any letters closer than that, or with
// spaces of their own, keep the spaces found between their objects.
void Builder::spaceLettersPlacedApart()
{
    struct Placed
    {
        size_t index; // in lineChars
        float start, end, em; // along the line, in display space
    };
    std::vector<Placed> letters;
    float baseline = 0;
    for (size_t i = 0; i < lineChars.size(); ++i) {
        const CharInfo &c = lineChars[i];
        // Spaces the builder put in earlier are ignored here, since the gaps decide anew.
        if (c.type == Generated && c.unicode == ' ')
            continue;
        // A real space, a ligature piece, a line-end hyphen or a character without a code ends the
        // attempt, and the line stays as it is.
        if ((c.type != Normal && c.type != NotUnicode) || c.unicode == ' ' || !c.object || !c.object->text
            || c.code == kNoCode)
            return;
        const content::TextState &ts = *c.object->text;
        const Font *font = ts.font.get();
        // Two neighbouring letters of one object mean that the letters were not placed one by one.
        if (!font || font->isVertical() || (!letters.empty() && lineChars[letters.back().index].object == c.object))
            return;
        // Along the line from left to right, upright.
        const fz_matrix m = fz_concat(c.matrix, display);
        // Sheared, rotated or mirrored letters do not qualify: off-axis parts may reach one
        // hundredth of the scale.
        if (m.a <= 0 || std::fabs(m.b) > 0.01f * m.a || std::fabs(m.c) > 0.01f * std::fabs(m.d))
            return;
        const fz_point origin = fz_transform_point(c.origin, display);
        // Character spacing counts as part of the advance, so the gap measured later is only what
        // placing the objects adds.
        const float advance = font->width(c.code) / 1000 * ts.size + ts.charSpace;
        const float em = std::fabs(ts.size * m.d);
        if (letters.empty())
            baseline = origin.y;
        else if (std::fabs(origin.y - baseline) > 0.2f * em)
            return;
        letters.push_back({i, origin.x, origin.x + advance * m.a, em});
    }
    if (letters.size() < 2)
        return;
    float narrowest = 0;
    for (size_t k = 1; k < letters.size(); ++k) {
        const float gap = letters[k].start - letters[k - 1].end;
        // Up to here nothing in the line has been changed, so returning keeps the spaces found
        // between the objects.
        if (gap <= 0.1f * letters[k - 1].em)
            return;
        narrowest = k == 1 ? gap : std::min(narrowest, gap);
    }
    std::u32string text;
    std::vector<CharInfo> chars;
    for (size_t k = 0; k < letters.size(); ++k) {
        CharInfo &c = lineChars[letters[k].index];
        if (k > 0) {
            const float gap = letters[k].start - letters[k - 1].end;
            // Gaps of 2, 2 and 3 at an em of 10 give a narrowest gap of 2 and a limit of min(2.6,
            // 4) = 2.6, so only the gap of 3 gets a space.
            if (gap >= std::min(1.3f * narrowest, 0.4f * letters[k - 1].em)) {
                // Taken from the new list, since the records already handled have been moved out
                // of lineChars.
                CharInfo space = generatedAfter(chars.back(), ' ');
                auto it = texts.find(c.object);
                if (it != texts.end() && !isIdentity(it->second->formMatrix))
                    space.matrix = it->second->formMatrix;
                text += ' ';
                chars.push_back(space);
            }
        }
        text += lineText[letters[k].index];
        chars.push_back(std::move(c));
    }
    lineText = std::move(text);
    lineChars = std::move(chars);
}

// Right-to-left text is drawn in visual order; the line is turned into
// the order it is read in. A line with more right-to-left letters than
// others reads from the right as a whole, with the left-to-right runs in
// it (Latin words, numbers) kept as they are; in other lines only the
// right-to-left runs turn.
void Builder::reorderRightToLeft()
{
    if (std::none_of(lineText.begin(), lineText.end(), isRightToLeft))
        return;
    // Turns text and records together so that each letter keeps its own record.
    auto reverse = [this](size_t from, size_t to) {
        std::reverse(lineText.begin() + long(from), lineText.begin() + long(to));
        std::reverse(lineChars.begin() + long(from), lineChars.begin() + long(to));
    };
    // Runs of characters whose strong letters have the given direction;
    // the characters between two runs stay outside of them.
    auto turnRuns = [&](bool rightToLeft) {
        size_t i = 0;
        while (i < lineText.size()) {
            auto strong = [&](char32_t c) { return rightToLeft ? isRightToLeft(c) : isStrongLeftToRight(c); };
            if (!strong(lineText[i])) {
                ++i;
                continue;
            }
            // last marks the final strong letter of the run. Blanks and punctuation behind it are
            // passed over while the run may still go on, but are not turned with it.
            size_t end = i + 1, last = i;
            for (; end < lineText.size(); ++end) {
                const char32_t c = lineText[end];
                if (strong(c))
                    last = end;
                else if (rightToLeft ? isStrongLeftToRight(c) : isRightToLeft(c))
                    break;
            }
            reverse(i, last + 1);
            i = last + 1;
        }
    };
    const auto rightToLeft = std::count_if(lineText.begin(), lineText.end(), isRightToLeft);
    const auto leftToRight = std::count_if(lineText.begin(), lineText.end(), isStrongLeftToRight);
    // A line drawn as "12 CBA", the capitals standing for right-to-left letters, is turned to "ABC
    // 21", and then the number is turned back to give "ABC 12". A tie counts as a left-to-right
    // line.
    if (rightToLeft > leftToRight) {
        reverse(0, lineText.size());
        turnRuns(false);
    } else {
        turnRuns(true);
    }
}

bool Builder::endsWithHyphen(char32_t next) const
{
    // Right after a line has been closed lineText is empty, and the end of the page text is looked
    // at instead.
    const std::u32string &s = !lineText.empty() ? lineText : out.m_text;
    if (s.empty())
        return false;
    size_t i = s.size() - 1;
    while (i > 0 && s[i] == ' ')
        --i;
    if (!isHyphenCode(s[i]))
        return false;
    // A hyphen breaks a word only after a letter and before a letter or digit: "co-" followed by
    // "operate" qualifies, "5-" followed by "3" does not.
    if (i > 0 && isLetter(s[i - 1]) && isLetterOrDigit(next))
        return true;
    const CharInfo *p = previousChar();
    return p && p->type == Piece && isHyphenCode(p->unicode);
}

float Builder::baseSpace(const ObjectText &t) const
{
    const content::TextState &ts = *t.object->text;
    if (ts.charSpace == 0 || t.items.size() < 3)
        return 0;
    bool allCodes = true;
    // Finds the spacing that the whole object shares, which process() takes off each gap so that
    // evenly tracked text gets no spaces. With character spacing 3, size 10 and a kerning of 100,
    // the smallest gap is 3 - 1 = 2 and becomes the base.
    const float spacing = transformDistance(t.matrix, ts.charSpace);
    float base = spacing;
    const float sizeH = ts.size * std::hypot(t.object->matrix.a, t.object->matrix.b);
    for (const Item &it : t.items) {
        if (it.code == kNoCode) {
            base = std::min(base, -sizeH * it.kerning / 1000 + spacing);
            allCodes = false;
        }
    }
    if (base < 0 || (t.items.size() == 3 && !allCodes))
        return 0;
    return base;
}

Between Builder::between(ObjectText *t)
{
    // The object processed last may have added no character, for example if its glyphs were
    // repeats. The gap is measured from the object that owns the last character kept.
    if (const CharInfo *p = previousChar()) {
        if (p->object) {
            auto it = texts.find(p->object);
            if (it != texts.end())
                prev = it->second.get();
        }
    }
    Orientation mode = writingMode(t);
    // The new object gives no direction of its own, so that of the object before it decides.
    if (mode == Orientation::Unknown)
        mode = writingMode(prev);
    if (prev->items.empty() || t->items.empty())
        return Between::Nothing;
    const Item &prevItem = prev->items.back();
    const Item &item = t->items.front();
    const char32_t cur = item.firstUnicode();
    if (mode == Orientation::Horizontal) {
        const fz_rect &a = t->rect, &b = prev->rect;
        // Both boxes are tall enough to trust and share no height: with 100 to 110 and 120 to 130
        // the larger bottom, 120, is not below the smaller top, 110.
        if (rectHeight(a) > 4.5f && rectHeight(b) > 4.5f && std::max(a.y0, b.y0) >= std::min(a.y1, b.y1))
            return endsWithHyphen(cur) ? Between::Hyphen : Between::LineBreak;
    } else if (mode == Orientation::Vertical) {
        const fz_rect &a = t->rect, &b = prev->rect;
        // Compared with the box of the whole column so far, not just the last object: no shared
        // width means a new column.
        if (rectWidth(a) > t->size * 0.1f && rectWidth(b) > prev->size * 0.1f
            && std::min(a.x1, lineRect.x1) <= std::max(a.x0, lineRect.x0))
            return endsWithHyphen(cur) ? Between::Hyphen : Between::LineBreak;
    }
    const float lastPos = prevItem.code == kNoCode ? prevItem.kerning : prevItem.origin.x;
    const float lastW = prevItem.charWidth;
    // The gap is measured from where the last character's advance ends: a
    // glyph the font gives no advance ends at its origin, however wide it is
    // drawn, so that letters placed apart one by one stay apart.
    const bool noAdvance = prevItem.code != kNoCode && prevItem.width == 0 && prev->font && !prev->font->isVertical();
    const float lastWidth = noAdvance ? 0 : std::fabs(lastW * prev->size / 1000);
    const float thisW = item.charWidth;
    const float thisWidth = std::fabs(thisW * t->size / 1000);
    float threshold = std::max(lastWidth, thisWidth) / 4;
    const fz_matrix prevMatrix = prev->matrix;
    const fz_matrix reverse = fz_invert_matrix(prevMatrix);
    // The new origin in the text space of the previous object. From here on distances run along
    // that object's baseline, however it is rotated or scaled.
    const fz_point pos = fz_transform_point(t->pos, reverse);
    if (lastWidth < thisWidth)
        threshold = transformDistance(reverse, threshold);
    bool newLine = false;
    if (mode == Orientation::Horizontal) {
        const fz_rect r = prev->rect;
        // With characters 6 units wide the threshold is 1.5, so an origin 14 below the baseline
        // starts a new line while one 3 below, such as a subscript, does not.
        if ((rectEmpty(r) && rectHeight(r) > 5)
            || ((pos.y > threshold * 2 || pos.y < threshold * -3)
                && (std::fabs(pos.y) >= 1 || std::fabs(pos.y) > std::fabs(pos.x)))) {
            newLine = true;
            const Item *firstOfPrev = prev->realItem(0);
            const fz_matrix &m = prev->object->matrix;
            if (prev->items.size() > 1 && firstOfPrev && prevItem.origin.x > firstOfPrev->origin.x && display.a > 0.9f
                && display.b < 0.1f && display.c < 0.1f && display.d < -0.9f && m.b < 0.1f && m.c < 0.1f) {
                // Objects of one line written out of order: the other one's
                // origin lies within this one's height.
                if (rectContains(fz_make_rect(0, prev->rect.y0, 1000, prev->rect.y1), t->pos)
                    || rectContains(fz_make_rect(0, t->rect.y0, 1000, t->rect.y1), prev->pos))
                    newLine = false;
            }
        }
    }
    if (newLine)
        return endsWithHyphen(cur) ? Between::Hyphen : Between::LineBreak;
    if (t->realCount == 1 && isHyphenCode(cur) && endsWithHyphen(cur))
        return Between::Hyphen;
    // A space drawn by either object already parts the words; a generated one would double it.
    if (cur == ' ')
        return Between::Nothing;
    const std::u32string &prevText = prevItem.unicode;
    if (!prevText.empty() && prevText.back() == ' ')
        return Between::Nothing;
    // For widths of 500 at size 12 this gives 500 / 4 = 125 and then 1.5 units. If the last
    // character starts at 20 and ends at 26, an object at 27 follows directly, while one at 29
    // gets a space: its distance of 9 exceeds 6 + 1.5.
    float threshold2 = normalizeThreshold(std::max(lastW, thisW), 400, 700, 800);
    if (lastW >= thisW) {
        threshold2 *= std::fabs(prev->size);
    } else {
        threshold2 *= std::fabs(t->size);
        threshold2 = transformDistance(t->matrix, threshold2);
        threshold2 = transformDistance(reverse, threshold2);
    }
    threshold2 /= 1000;
    if ((threshold2 < 1.4881f && threshold2 > 1.4879f) || (threshold2 < 1.39001f && threshold2 > 1.38999f))
        threshold2 *= 1.5f;
    // A gap wider than the threshold between where the last character
    // ended and where this object starts is a space.
    if (std::fabs(lastPos + lastWidth - pos.x) <= threshold2)
        return Between::Nothing;
    const float thresholdPos = threshold2 + lastWidth;
    const float diff = pos.x - lastPos;
    // The distance counts in both directions, so an object placed far back before the last
    // character is parted from it too.
    if (std::fabs(diff) > thresholdPos || (pos.x < 0 && -thresholdPos > diff) || diff > thisWidth + lastWidth)
        return Between::Space;
    return Between::Nothing;
}

CharInfo Builder::codeChar(const ObjectText &t, const Item &item) const
{
    CharInfo c;
    c.code = item.code;
    c.object = t.object;
    c.holder = t.holder;
    c.indexInObject = item.index;
    c.matrix = t.matrix;
    c.fontSize = t.size;
    c.origin = fz_transform_point(item.origin, t.matrix);
    const float scale = t.size / 1000;
    const fz_rect &g = item.glyph;
    // Without ink all four edges start at the origin, and the two checks below give the box some
    // size.
    const bool ink = !rectEmpty(g);
    float left = item.origin.x + (ink ? g.x0 * scale : 0);
    float right = item.origin.x + (ink ? g.x1 * scale : 0);
    float bottom = item.origin.y + (ink ? g.y0 * scale : 0);
    float top = item.origin.y + (ink ? g.y1 * scale : 0);
    if (std::fabs(top - bottom) < kSizeEpsilon)
        top = bottom + scale;
    // A space has no ink, so its box takes the advance: a width of 250 at size 12 gives 3 units.
    if (std::fabs(right - left) < kSizeEpsilon)
        right = left + std::fabs(item.width) * t.size / 1000;
    const fz_point corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    // The corners are transformed one by one so that the quad follows rotated text; the box is
    // then the upright rectangle around them.
    for (int k = 0; k < 4; ++k)
        c.quad[k] = fz_transform_point(corners[k], t.matrix);
    c.box = fz_make_rect(std::min(std::min(c.quad[0].x, c.quad[1].x), std::min(c.quad[2].x, c.quad[3].x)),
                         std::min(std::min(c.quad[0].y, c.quad[1].y), std::min(c.quad[2].y, c.quad[3].y)),
                         std::max(std::max(c.quad[0].x, c.quad[1].x), std::max(c.quad[2].x, c.quad[3].x)),
                         std::max(std::max(c.quad[0].y, c.quad[1].y), std::max(c.quad[2].y, c.quad[3].y)));
    return c;
}

void Builder::process(ObjectText *t)
{
    if (std::fabs(rectWidth(t->rect)) < kSizeEpsilon)
        return;
    const content::TextState &ts = *t->object->text;
    if (prev) {
        const Between b = between(t);
        // Only a line break starts a new box. After a line-end hyphen the word runs on, and the
        // box grows with it.
        lineRect = b == Between::LineBreak ? t->rect : unionRect(lineRect, t->rect);
        switch (b) {
        case Between::Nothing:
            break;
        case Between::Space:
            if (std::optional<CharInfo> c = generated(' ')) {
                if (!isIdentity(t->formMatrix))
                    c->matrix = t->formMatrix;
                lineText += ' ';
                lineChars.push_back(*c);
            }
            break;
        case Between::LineBreak:
            // The line has to be written out first, because the CR and LF go straight to the
            // output and would otherwise come before it.
            closeLine();
            if (!out.m_text.empty()) {
                appendGenerated('\r', t->formMatrix);
                appendGenerated('\n', t->formMatrix);
            }
            break;
        case Between::Hyphen:
            // Returns before prev is set, so the next object is still measured against the one
            // before this hyphen.
            if (t->realCount == 1 && isHyphenCode(t->realItem(0)->firstUnicode()))
                return; // the hyphen itself, drawn on its own
            // Spaces behind the hyphen would otherwise be marked in its place.
            while (!lineText.empty() && lineText.back() == ' ') {
                lineText.pop_back();
                lineChars.pop_back();
            }
            if (!lineChars.empty()) {
                // The hyphen stays as a record with the code 0x2, and addToText() writes "-" for
                // it. The line is left open, so both halves of the word end up next to each other.
                lineChars.back().unicode = 0x2;
                lineChars.back().type = Hyphen;
                lineText.back() = kNoUnicodeMark;
            }
            break;
        }
    } else {
        lineRect = t->rect;
    }
    prev = t;
    const float base = baseSpace(*t);
    const float sizeH = ts.size * std::hypot(t->object->matrix.a, t->object->matrix.b);
    const uint32_t spaceCode = t->font ? t->font->spaceCode() : kNoCode;
    float spacing = 0;
    for (size_t i = 0; i < t->items.size(); ++i) {
        const Item &item = t->items[i];
        if (item.code == kNoCode) {
            const std::u32string &s = !lineText.empty() ? lineText : out.m_text;
            // A gap behind an existing space is not counted, or the same place would get two
            // spaces.
            if (s.empty() || s.back() == ' ')
                continue;
            // Kerning is given in thousandths and moves against the writing direction: -300 at
            // size 12 widens the gap by 3.6.
            spacing = -sizeH * item.kerning / 1000;
            continue;
        }
        if (ts.charSpace > 0.001f)
            spacing += transformDistance(t->matrix, ts.charSpace);
        else if (ts.charSpace < -0.001f)
            spacing -= transformDistance(t->matrix, std::fabs(ts.charSpace));
        spacing -= base;
        // The gap before the first entry has already been judged by between().
        if (spacing != 0 && i > 0) {
            float threshold = 0;
            if (spaceCode != kNoCode && t->font)
                threshold = sizeH * t->font->width(spaceCode) / 1000;
            // Half a space is enough: a space of 250 at size 12 is 3 wide and the threshold 1.5,
            // so a gap of 3.6 parts the words. A space wider than a third of the size is no
            // measure, and the character's own width decides instead.
            threshold = threshold > sizeH / 3 ? 0 : threshold / 2;
            if (threshold == 0)
                threshold = sizeH * normalizeThreshold(item.charWidth, 300, 500, 700) / 1000;
            if (threshold != 0 && spacing >= threshold) {
                CharInfo c;
                c.unicode = ' ';
                c.type = Generated;
                // Unlike the spaces between objects, this one names its object, so between() can
                // find the record again if it is the last character.
                c.object = t->object;
                c.holder = t->holder;
                c.textIndex = int(out.m_text.size());
                c.matrix = t->formMatrix;
                c.origin = fz_transform_point(item.origin, t->matrix);
                c.box = fz_make_rect(c.origin.x, c.origin.y, c.origin.x, c.origin.y);
                for (fz_point &q : c.quad)
                    q = c.origin;
                lineText += ' ';
                lineChars.push_back(c);
            }
        }
        // The gap belongs to this code alone; the next one starts from zero.
        spacing = 0;
        std::u32string unicode = item.unicode;
        CharInfo c = codeChar(*t, item);
        if (unicode.empty() && item.code) {
            unicode = std::u32string(1, char32_t(item.code));
            c.type = NotUnicode;
        }
        if (unicode.empty()) {
            c.unicode = 0;
            lineChars.push_back(c);
            lineText += kNoUnicodeMark;
            continue;
        }
        // The same glyph drawn again over itself (simulated bold) counts once:
        // closer than 0.07 em, and closer than half its advance (a font whose
        // advances are narrower than that still shows each character).
        bool repeated = false;
        const float advance = transformDistance(c.matrix, std::fabs(item.width) * t->size / 1000);
        // At size 10 a width of 500 gives min(0.7, 2.5) = 0.7, and a width of 100 gives min(0.7,
        // 0.5) = 0.5. Without an advance only the first limit applies.
        const float near = std::min(transformDistance(c.matrix, 0.07f * t->size), advance > 0 ? advance / 2 : 1e30f);
        const size_t n = lineChars.size();
        // Looks at no more than the last seven characters of the line. The smaller of the two
        // counts is subtracted so that the unsigned bound does not wrap on a short line.
        for (size_t k = n; k > n - std::min<size_t>(n, 7); --k) {
            CharInfo &o = lineChars[k - 1];
            if (o.code == c.code && o.object && o.object->text && o.object->text->font.get() == t->font
                && std::fabs(o.origin.x - c.origin.x) < near && std::fabs(o.origin.y - c.origin.y) < near) {
                repeated = true;
                // The left-out glyph stays known through the character that is kept.
                o.repeats.push_back(Repeat {t->object, t->holder, item.index});
                break;
            }
        }
        if (!repeated) {
            // The letters of one glyph (a ligature) are its pieces.
            if (unicode.size() > 1)
                c.type = Piece;
            // One record per Unicode value, all with the same code, box and origin, so text and
            // records keep the same length.
            for (char32_t u : unicode) {
                c.unicode = u;
                lineText += u ? u : kNoUnicodeMark;
                lineChars.push_back(c);
            }
        } else if (i == 0 && !lineText.empty() && lineText.back() == ' ') {
            // The space was put in before this object, but its first glyph turned out to be a
            // repeat, so the space would part nothing.
            lineText.pop_back();
            lineChars.pop_back();
        }
    }
}

std::unique_ptr<TextPage> TextPage::build(fz_context *ctx, FPDF_PAGE page)
{
    if (!page || !page->doc)
        return nullptr;
    auto tp = std::make_unique<TextPage>();
    // Set here as well as in run(), so that a page without text still knows its handle.
    tp->m_page = page;
    // A page the object model refuses (its dictionary is no page) has no text.
    if (content::PageHolder *holder = content::pageHolder(ctx, page))
        Builder(ctx, *tp).run(page, holder);
    return tp;
}

} // namespace text
} // namespace vy
