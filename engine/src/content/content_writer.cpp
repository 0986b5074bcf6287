// The content writer: writes page objects back as content, rewriting only the
// content streams that hold changed objects (and the streams bound to them),
// wrapping each rewritten page stream in the CTM it was parsed with.
#include "../core/guarded.h"
#include "content_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <cfloat>

namespace vy {
namespace content {

// ---- numbers, names, strings ------------------------------------------------------

void appendNumber(std::string &out, float v)
{
    // The comparison with zero also catches negative zero, so "-0" is not written. NaN has no
    // spelling in PDF and becomes 0 as well.
    if (std::isnan(v) || v == 0) {
        out += '0';
        return;
    }
    // Infinity cannot be spelled in a content stream, so the largest finite float of the same sign
    // takes its place and goes through the formatting below.
    if (std::isinf(v))
        v = v > 0 ? FLT_MAX : -FLT_MAX;
    // Whole numbers print without a decimal point, so 12.0f gives "12". The 1e9 bound keeps the
    // cast within a 32-bit long and the text within the 16-byte buffer.
    if (v == std::trunc(v) && std::fabs(v) < 1e9f) {
        char b[16];
        auto r = std::to_chars(b, b + sizeof b, (long)v);
        out.append(b, r.ptr);
        return;
    }
    // Fixed notation is requested because PDF numbers have no exponent form. Without a precision,
    // to_chars gives the shortest digits that read back as the same float, so 0.1f gives "0.1".
    // Fixed notation makes very large and very small floats long, around 40 to 50 characters,
    // which is why this buffer is larger than the one above.
    char b[128];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
    out.append(b, r.ptr);
}

// Writes the six numbers with single spaces between them and none at the end, so callers start the
// operator that follows with a space, as in " cm " or " Tm ".
void appendMatrix(std::string &out, const fz_matrix &m)
{
    appendNumber(out, m.a);
    out += ' ';
    appendNumber(out, m.b);
    out += ' ';
    appendNumber(out, m.c);
    out += ' ';
    appendNumber(out, m.d);
    out += ' ';
    appendNumber(out, m.e);
    out += ' ';
    appendNumber(out, m.f);
}

void appendName(std::string &out, const std::string &name)
{
    static const char *hex = "0123456789ABCDEF";
    out += '/';
    // Bytes are read as unsigned so that the shift and mask below give indexes from 0 to 15 for
    // values above 127 too. Blanks, control bytes, delimiters and "#" itself are escaped: the name
    // "A B" is written as /A#20B.
    for (unsigned char c : name) {
        if (c <= 32 || c >= 127 || strchr("#()<>[]{}/%", c)) {
            out += '#';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += (char)c;
        }
    }
}

// Writes bytes as a hexadecimal string, two digits for each byte, so nothing needs escaping
// whatever the font's encoding is. An empty input gives "<>", which is still a valid string
// operand.
static void appendHex(std::string &out, const std::string &bytes)
{
    static const char *hex = "0123456789ABCDEF";
    out += '<';
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    out += '>';
}

static void appendInt(std::string &out, int v)
{
    char b[16];
    auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

// ---- content manager --------------------------------------------------------------

namespace {

// The "Contents" of a page: one stream or an array of streams.
class ContentManager
{
public:
    // The dictionary pointer is borrowed from the holder's reference, so the holder has to outlive
    // this object.
    ContentManager(fz_context *c, Holder *h) : ctx(c), doc(h->doc), dict(h->dict.get()) { }

    // A "Contents" entry that is neither an array nor a stream counts as no streams. The result is
    // also the index that the next add() gives its stream.
    int count()
    {
        int n = 0;
        guarded(ctx, [&] {
            pdf_obj *c = pdf_dict_get(ctx, dict, PDF_NAME(Contents));
            n = pdf_is_array(ctx, c) ? pdf_array_len(ctx, c) : (pdf_is_stream(ctx, c) ? 1 : 0);
        });
        return n;
    }

    // Appends a stream; returns its index or -1.
    int add(const std::string &data)
    {
        int index = -1;
        pdf_document *d = doc;
        pdf_obj *pd = dict;
        const char *bytes = data.data();
        size_t len = data.size();
        fz_buffer *buf = nullptr;
        pdf_obj *ref = nullptr;
        guarded(ctx, [&] {
            // MuPDF copies the bytes here, so the new stream does not depend on the caller's
            // string afterwards.
            buf = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)bytes, len);
            ref = pdf_add_stream(ctx, d, buf, nullptr, 0);
            pdf_obj *c = pdf_dict_get(ctx, pd, PDF_NAME(Contents));
            if (pdf_is_array(ctx, c)) {
                pdf_array_push(ctx, c, ref);
                index = pdf_array_len(ctx, c) - 1;
            } else if (pdf_is_stream(ctx, c)) {
                // A single stream turns into the array [old, new], so the old stream keeps index 0
                // and the new one gets index 1. The array takes its own reference to the old
                // stream before the entry that held it is replaced, and pdf_dict_put_drop hands
                // the array over to the dictionary.
                pdf_obj *arr = pdf_new_array(ctx, d, 2);
                pdf_array_push(ctx, arr, pdf_dict_get(ctx, pd, PDF_NAME(Contents)));
                pdf_array_push(ctx, arr, ref);
                pdf_dict_put_drop(ctx, pd, PDF_NAME(Contents), arr);
                index = 1;
            } else {
                pdf_dict_put(ctx, pd, PDF_NAME(Contents), ref);
                index = 0;
            }
        });
        // The document and "Contents" hold their own references by now, so the local ones are
        // released. MuPDF's drop functions accept null, so a value that was not created needs no
        // check.
        guarded(ctx, [&] {
            fz_drop_buffer(ctx, buf);
            pdf_drop_obj(ctx, ref);
        });
        return index;
    }

    // Replaces the content of stream i. The index counts only when "Contents" is an array;
    // otherwise the single entry is replaced.
    void set(int i, const std::string &data)
    {
        pdf_document *d = doc;
        pdf_obj *pd = dict;
        const char *bytes = data.data();
        size_t len = data.size();
        fz_buffer *buf = nullptr;
        guarded(ctx, [&] {
            buf = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)bytes, len);
            pdf_obj *c = pdf_dict_get(ctx, pd, PDF_NAME(Contents));
            pdf_obj *s = pdf_is_array(ctx, c) ? pdf_array_get(ctx, c, i) : c;
            // pdf_update_stream works on an indirect stream, whose object number then stays the
            // same. Anything else in that slot is replaced by a newly added stream. The last
            // argument, 0, says that the bytes are not compressed.
            if (pdf_is_stream(ctx, s) && pdf_is_indirect(ctx, s)) {
                pdf_update_stream(ctx, d, s, buf, 0);
            } else {
                pdf_obj *ref = pdf_add_stream(ctx, d, buf, nullptr, 0);
                if (pdf_is_array(ctx, c))
                    pdf_array_put(ctx, c, i, ref);
                else
                    pdf_dict_put(ctx, pd, PDF_NAME(Contents), ref);
                pdf_drop_obj(ctx, ref);
            }
        });
        guarded(ctx, [&] { fz_drop_buffer(ctx, buf); });
    }

    // Removals are only collected here, because deleting an array entry at once would shift the
    // indexes that later set() calls still use.
    void scheduleRemoval(int i) { removals.insert(i); }

    // Removes the scheduled streams; returns the old-to-new index mapping of
    // the streams that remain (empty when nothing was removed or "Contents"
    // was a single stream).
    std::map<int, int> executeRemovals(bool *contentsGone)
    {
        std::map<int, int> mapping;
        *contentsGone = false;
        if (removals.empty())
            return mapping;
        pdf_obj *pd = dict;
        int n = 0, isArray = 0;
        guarded(ctx, [&] {
            pdf_obj *c = pdf_dict_get(ctx, pd, PDF_NAME(Contents));
            isArray = pdf_is_array(ctx, c);
            n = isArray ? pdf_array_len(ctx, c) : 1;
        });
        // Without an array the only valid index is 0, and removing it means deleting the whole
        // "Contents" entry. The mapping stays empty in this case, so contentsGone is what tells
        // the caller that something was removed.
        if (!isArray) {
            if (removals.count(0)) {
                guarded(ctx, [&] { pdf_dict_del(ctx, pd, PDF_NAME(Contents)); });
                *contentsGone = true;
            }
            return mapping;
        }
        // Deletes from the highest index down, so each deletion leaves the indexes still to be
        // deleted where they were. With 1 and 3 scheduled, entry 3 goes first and entry 1 is still
        // entry 1.
        for (auto it = removals.rbegin(); it != removals.rend(); ++it) {
            int idx = *it;
            if (idx < 0 || idx >= n)
                continue;
            guarded(ctx, [&] { pdf_array_delete(ctx, pdf_dict_get(ctx, pd, PDF_NAME(Contents)), idx); });
        }
        // Numbers the remaining streams in order. With four streams and 1 removed, the mapping is
        // 0 to 0, 2 to 1 and 3 to 2; removed streams have no entry.
        int next = 0;
        for (int i = 0; i < n; ++i)
            if (!removals.count(i))
                mapping[i] = next++;
        return mapping;
    }

private:
    fz_context *ctx;
    pdf_document *doc;
    pdf_obj *dict;
    std::set<int> removals;
};

// Gives 0 for null and for direct objects, which callers take as "no number to compare".
static int objNum(fz_context *ctx, pdf_obj *o)
{
    return o && pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : 0;
}

class Generator
{
public:
    Generator(fz_context *c, Holder *h, bool regen, int depth = 0)
        : ctx(c), holder(h), doc(h->doc), regenerateForms(regen), depth(depth)
    { }

    std::map<int, std::string> generateModifiedStreams();
    void updateContentStreams(std::map<int, std::string> &streams);
    bool processPageObjects(std::string &buf);
    void processPageObject(std::string &buf, PageObject *o);
    std::string defaultGraphicsName();

private:
    fz_context *ctx;
    Holder *holder;
    pdf_document *doc;
    bool regenerateForms;
    int depth;

    bool findResourceName(pdf_obj *obj, const char *type, std::string *name);
    std::string realizeResource(pdf_obj *obj, const char *type);
    void processDefaultGraphics(std::string &buf);
    void processGraphics(std::string &buf, PageObject *o);
    void processColor(std::string &buf, PageObject *o, bool fill);
    void processExtGState(std::string &buf, PageObject *o);
    void processPathPoints(std::string &buf, const Path &path);
    void processPath(std::string &buf, PathObject *o);
    void processImage(std::string &buf, ImageObject *o);
    void processForm(std::string &buf, FormObject *o);
    void processShading(std::string &buf, ShadingObject *o);
    void processText(std::string &buf, TextObject *o);
    bool fontName(const TextObject *o, std::string *name);
    bool textBody(std::string &buf, const TextObject *o, int mode);
    void processMarks(std::string &buf, const MarkList &want, MarkList &open);
    pdf_obj *resourcesDict(bool create);
};

// Returns the holder's resource dictionary as a borrowed pointer. With create set, a missing or
// unusable one is replaced by a new indirect dictionary, which is stored both in the holder's own
// dictionary and in holder->resources so that the two agree. The result can still be null when
// creation fails, so callers check it.
pdf_obj *Generator::resourcesDict(bool create)
{
    pdf_obj *r = holder->resources.get();
    int isDict = 0;
    if (r)
        guarded(ctx, [&] { isDict = pdf_is_dict(ctx, r); });
    if (isDict || !create)
        return isDict ? r : nullptr;
    // No resources, or something that is not a dictionary: the holder gets
    // a dictionary of its own.
    pdf_obj *dict = holder->dict.get();
    pdf_document *d = doc;
    pdf_obj *ref = nullptr;
    guarded(ctx, [&] {
        ref = pdf_add_new_dict(ctx, d, 4);
        pdf_dict_put(ctx, dict, PDF_NAME(Resources), ref);
    });
    // ObjRef takes a reference of its own, so the one returned by pdf_add_new_dict is dropped
    // right after.
    holder->resources = ObjRef(ref);
    if (ref)
        pdf_drop_obj(ctx, ref);
    return holder->resources.get();
}

// Looks for an entry of the given resource category that already stands for obj. It changes
// nothing in the dictionary, and name is set only when the result is true.
bool Generator::findResourceName(pdf_obj *obj, const char *type, std::string *name)
{
    pdf_obj *res = holder->resources.get();
    if (!obj || !res)
        return false;
    int num = objNum(ctx, obj);
    std::vector<std::pair<std::string, pdf_obj *>> entries;
    pdf_obj *sub = nullptr;
    int n = 0;
    guarded(ctx, [&] {
        sub = pdf_dict_gets(ctx, res, type);
        n = pdf_is_dict(ctx, sub) ? pdf_dict_len(ctx, sub) : 0;
    });
    for (int i = 0; i < n; ++i) {
        pdf_obj *k = nullptr;
        pdf_obj *v = nullptr;
        guarded(ctx, [&] {
            k = pdf_dict_get_key(ctx, sub, i);
            v = pdf_dict_get_val(ctx, sub, i);
        });
        if (k)
            entries.emplace_back(pdf_to_name(ctx, k), v);
    }
    // Sorting by name makes the choice independent of the dictionary's internal order: an object
    // listed under both F2 and F1 is reported as F1.
    std::sort(entries.begin(), entries.end(),
              [](const std::pair<std::string, pdf_obj *> &a, const std::pair<std::string, pdf_obj *> &b) {
                  return a.first < b.first;
              });
    for (const auto &e : entries) {
        // Two references to one object can be separate pdf_obj values, so the object number is
        // compared as well as the pointer. A direct object has no number and matches only by
        // pointer.
        if (e.second == obj || (num > 0 && pdf_is_indirect(ctx, e.second) && pdf_to_num(ctx, e.second) == num)) {
            *name = e.first;
            return true;
        }
    }
    return false;
}

// Returns the name under which obj can be used in the content, adding it to the resources if
// needed. The existing entries are searched first, so a shared indirect object keeps one name. An
// empty string means that there was no dictionary to put it in.
std::string Generator::realizeResource(pdf_obj *obj, const char *type)
{
    pdf_obj *res = resourcesDict(true);
    std::string name;
    if (!res)
        return name;
    if (findResourceName(obj, type, &name))
        return name;
    pdf_document *d = doc;
    pdf_obj *sub = nullptr;
    guarded(ctx, [&] {
        sub = pdf_dict_gets(ctx, res, type);
        if (!pdf_is_dict(ctx, sub))
            sub = pdf_dict_puts_dict(ctx, res, type, 4);
    });
    if (!sub)
        return name;
    // New names are "FX", the first letter of the category and the first free number. An ExtGState
    // gets FXE1, or FXE2 when FXE1 is taken, so entries that came with the document are not
    // overwritten.
    for (int i = 1;; ++i) {
        name = "FX";
        name += type[0];
        appendInt(name, i);
        pdf_obj *existing = nullptr;
        const char *key = name.c_str();
        guarded(ctx, [&] { existing = pdf_dict_gets(ctx, sub, key); });
        if (!existing)
            break;
    }
    const char *key = name.c_str();
    guarded(ctx, [&] {
        // A reference is stored as it is. A direct object is first added to the document, and the
        // dictionary then takes over the new reference.
        if (pdf_is_indirect(ctx, obj)) {
            pdf_dict_puts(ctx, sub, key, obj);
        } else {
            pdf_obj *ref = pdf_add_object(ctx, d, obj);
            pdf_dict_puts_drop(ctx, sub, key, ref);
        }
    });
    return name;
}

// Collects the state that is written through an ExtGState resource, which is also the key of
// holder->graphicsMap. Line width, cap and join are missing on purpose: processGraphics writes
// them as operators. A field added to the key needs a matching entry in processExtGState, or two
// different states would produce the same dictionary.
static GraphicsData graphicsDataOf(const PageObject *o)
{
    GraphicsData g;
    const GeneralState &s = *o->general;
    g.fillAlpha = s.fillAlpha;
    g.strokeAlpha = s.strokeAlpha;
    g.blend = s.blend;
    g.miter = o->line->miter;
    g.dash = o->line->dash;
    g.phase = o->line->phase;
    g.softMask = s.softMask.get();
    g.alphaIsShape = s.alphaIsShape;
    g.intent = s.intent;
    g.flatness = s.flatness;
    g.smoothness = s.smoothness;
    g.fillOverprint = s.fillOverprint;
    g.strokeOverprint = s.strokeOverprint;
    g.overprintMode = s.overprintMode;
    g.strokeAdjust = s.strokeAdjust;
    return g;
}

// Returns the name of the ExtGState that sets the default values, building it once per holder and
// then taking it from graphicsMap under the default key.
std::string Generator::defaultGraphicsName()
{
    GraphicsData def;
    auto it = holder->graphicsMap.find(def);
    if (it != holder->graphicsMap.end())
        return it->second;
    pdf_document *d = doc;
    pdf_obj *ref = nullptr;
    guarded(ctx, [&] {
        pdf_obj *g = pdf_new_dict(ctx, d, 16);
        fz_try(ctx)
        {
            // An ExtGState changes only the parameters it contains, so the defaults are spelled
            // out here instead of being left out. processExtGState relies on this by writing just
            // the differences.
            pdf_dict_put(ctx, g, PDF_NAME(Type), PDF_NAME(ExtGState));
            pdf_dict_put_real(ctx, g, PDF_NAME(ca), 1);
            pdf_dict_put_real(ctx, g, PDF_NAME(CA), 1);
            pdf_dict_put(ctx, g, PDF_NAME(BM), PDF_NAME(Normal));
            pdf_dict_put_real(ctx, g, PDF_NAME(ML), 10);
            // The dash entry is the pair [[] 0]: an empty dash array, which means a solid line,
            // and a phase of 0.
            pdf_obj *dash = pdf_dict_put_array(ctx, g, PDF_NAME(D), 2);
            pdf_array_push_array(ctx, dash, 0);
            pdf_array_push_int(ctx, dash, 0);
            pdf_dict_puts(ctx, g, "AIS", PDF_FALSE);
            pdf_dict_put_name(ctx, g, PDF_NAME(RI), "RelativeColorimetric");
            pdf_dict_put_real(ctx, g, PDF_NAME(FL), 1);
            pdf_dict_puts_drop(ctx, g, "SM", pdf_new_real(ctx, 0));
            pdf_dict_put_bool(ctx, g, PDF_NAME(op), 0);
            pdf_dict_put_bool(ctx, g, PDF_NAME(OP), 0);
            pdf_dict_put_int(ctx, g, PDF_NAME(OPM), 0);
            pdf_dict_puts(ctx, g, "SA", PDF_FALSE);
            ref = pdf_add_object(ctx, d, g);
        }
        // pdf_add_object keeps its own reference to the dictionary, so the local one is dropped on
        // success and on error alike. The rethrow passes the error on to guarded().
        fz_always(ctx) pdf_drop_obj(ctx, g);
        fz_catch(ctx) fz_rethrow(ctx);
    });
    if (!ref)
        return std::string();
    std::string name = realizeResource(ref, "ExtGState");
    pdf_drop_obj(ctx, ref);
    holder->graphicsMap[def] = name;
    return name;
}

// Puts a rewritten page stream into a known state: black colours, width 1, cap 0, join 0 and the
// default ExtGState. processGraphics and processExtGState leave out exactly these values, so
// changing one here without changing the test there would alter how objects are drawn.
void Generator::processDefaultGraphics(std::string &buf)
{
    buf += "0 0 0 RG 0 0 0 rg 1 w 0 J 0 j\n";
    appendName(buf, defaultGraphicsName());
    buf += " gs ";
}

// Writes the fill or stroke colour, preferring the object's own colour space. When that cannot be
// written, because a pattern, a space or enough components are missing, control reaches the RGB
// fallback at the end. Without a fallback no colour operator is completed and the colour in force
// stays.
void Generator::processColor(std::string &buf, PageObject *o, bool fill)
{
    const Color &c = fill ? o->color->fill : o->color->stroke;
    if (c.space == Color::None)
        return;
    const char *cs = fill ? "cs" : "CS";
    const char *scn = fill ? "scn" : "SCN";
    auto comps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            appendNumber(buf, c.comps[(size_t)i]);
            buf += ' ';
        }
    };
    if (c.space == Color::Pattern) {
        // Shading patterns and coloured tiling patterns bring their own colours, so the plain
        // Pattern space and the pattern's name are enough, for example "/Pattern cs /FXP1 scn".
        if (c.pattern && (c.patternType == 2 || c.patternColored)) {
            buf += "/Pattern ";
            buf += cs;
            buf += ' ';
            appendName(buf, realizeResource(c.pattern.get(), "Pattern"));
            buf += ' ';
            buf += scn;
            buf += ' ';
            return;
        }
        // An uncoloured tiling pattern is painted in a colour given with it, so it needs the
        // pattern space array, the components in the base space and then the name: "/FXC1 cs 1 0 0
        // /FXP1 scn" for a red one over an RGB base.
        if (c.pattern && c.csObj && c.n > 0 && (int)c.comps.size() >= c.n) {
            appendName(buf, realizeResource(c.csObj.get(), "ColorSpace"));
            buf += ' ';
            buf += cs;
            buf += ' ';
            comps(c.n);
            appendName(buf, realizeResource(c.pattern.get(), "Pattern"));
            buf += ' ';
            buf += scn;
            buf += ' ';
            return;
        }
    } else {
        int n = 0;
        const char *op = nullptr;
        switch (c.space) {
        case Color::RGB:
            n = 3, op = fill ? "rg" : "RG";
            break;
        case Color::CMYK:
            n = 4, op = fill ? "k" : "K";
            break;
        case Color::Gray:
            n = 1, op = fill ? "g" : "G";
            break;
        default:
            // Other spaces have to be selected by resource name before their components are given.
            // The device spaces above need no such step, since rg, k and g select the space and
            // the colour together.
            if (c.csObj) {
                appendName(buf, realizeResource(c.csObj.get(), "ColorSpace"));
                buf += ' ';
                buf += cs;
                buf += ' ';
                n = c.n;
                op = scn;
            }
            break;
        }
        // The component count is checked before anything is read, since comps() indexes the vector
        // without a check of its own.
        if (op && n > 0 && (int)c.comps.size() >= n) {
            comps(n);
            buf += op;
            buf += ' ';
            return;
        }
    }
    // Each component is clamped, rounded to a step of 1/255 and written as a fraction again: 0.5
    // becomes 128 and is written as about 0.502.
    if (c.hasRgb) {
        for (int i = 0; i < 3; ++i) {
            // Values pass through 0..255 as the conversion gives them.
            int v = (int)std::lround(std::clamp(c.rgb[i], 0.f, 1.f) * 255);
            appendNumber(buf, v / 255.f);
            buf += ' ';
        }
        buf += fill ? "rg " : "RG ";
    }
}

// Opens the "q" that each caller must close with "Q", then writes colours, line values and
// clipping. It has to run before the object's own "cm", because clip paths are in the holder's
// space and would otherwise be transformed by the object's matrix.
void Generator::processGraphics(std::string &buf, PageObject *o)
{
    buf += "q ";
    processColor(buf, o, true);
    processColor(buf, o, false);
    const LineState &l = *o->line;
    if (l.width != 1) {
        appendNumber(buf, l.width);
        buf += " w ";
    }
    if (l.cap != 0) {
        appendInt(buf, l.cap);
        buf += " J ";
    }
    if (l.join != 0) {
        appendInt(buf, l.join);
        buf += " j ";
    }
    // Each entry is a path of its own, and successive clips intersect. W or W* only marks the
    // path; the clip takes effect with the painting operator after it, here "n", which draws
    // nothing. Rule 0 ends the path without clipping.
    for (const ClipPath::Entry &e : o->clip->paths) {
        processPathPoints(buf, e.path);
        if (e.rule == 1)
            buf += " W ";
        else if (e.rule == 2)
            buf += " W* ";
        buf += "n ";
    }
    // Clipping text, one BT ... ET per group as it was read, invisible.
    for (const auto &group : o->clip->texts) {
        // The texts of one group share a single BT ... ET because text clipping takes effect at
        // ET, as the union of the glyphs shown since BT. Separate blocks would intersect with each
        // other instead. Mode 7 adds glyphs to the clip without painting them, and a text without
        // a usable font is left out.
        std::string text;
        for (const auto &t : group) {
            std::string one;
            if (textBody(one, t.get(), 7))
                text += one + ' ';
        }
        // The tag tells the parser that this text only clips, so reading
        // the stream back gives no extra objects.
        if (!text.empty())
            buf += "/" + std::string(kTextClipTag) + " BMC BT " + text + "ET EMC ";
    }
}

// Writes a "gs" for the state that differs from the defaults, reusing a resource already made for
// an equal state. An object with default values writes nothing, since the stream's default
// graphics still apply.
void Generator::processExtGState(std::string &buf, PageObject *o)
{
    GraphicsData g = graphicsDataOf(o);
    static const GraphicsData def;
    if (g == def)
        return;
    std::string name;
    auto it = holder->graphicsMap.find(g);
    if (it != holder->graphicsMap.end()) {
        name = it->second;
    } else {
        pdf_document *d = doc;
        pdf_obj *ref = nullptr;
        const GeneralState *s = o->general.get();
        const GraphicsData *pg = &g;
        const float *dash = g.dash.data();
        int dashLen = (int)g.dash.size();
        // Dash array and phase share one entry of the dictionary, so a change in either means
        // writing both.
        bool dashDiffers = g.dash != def.dash || g.phase != def.phase;
        guarded(ctx, [&] {
            pdf_obj *gs = pdf_new_dict(ctx, d, 16);
            fz_try(ctx)
            {
                pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
                if (pg->fillAlpha != 1)
                    pdf_dict_put_real(ctx, gs, PDF_NAME(ca), pg->fillAlpha);
                if (pg->strokeAlpha != 1)
                    pdf_dict_put_real(ctx, gs, PDF_NAME(CA), pg->strokeAlpha);
                // An index outside the name table falls back to Normal, so the table is not read
                // out of bounds.
                if (pg->blend != 0)
                    pdf_dict_put_name(ctx, gs, PDF_NAME(BM),
                                      pg->blend >= 0 && pg->blend < 16 ? kBlendNames[pg->blend] : "Normal");
                if (pg->miter != 10)
                    pdf_dict_put_real(ctx, gs, PDF_NAME(ML), pg->miter);
                if (dashDiffers) {
                    pdf_obj *da = pdf_dict_put_array(ctx, gs, PDF_NAME(D), 2);
                    pdf_obj *arr = pdf_array_push_array(ctx, da, dashLen);
                    for (int i = 0; i < dashLen; ++i)
                        pdf_array_push_real(ctx, arr, dash[i]);
                    pdf_array_push_real(ctx, da, pg->phase);
                }
                // The mask is resolved to the dictionary itself before copying, so the new
                // ExtGState holds a direct dictionary. The copy is shallow: the entries inside,
                // such as the group, are still shared with the original.
                if (s->softMask && pdf_is_dict(ctx, s->softMask.get()))
                    pdf_dict_put_drop(ctx, gs, PDF_NAME(SMask),
                                      pdf_copy_dict(ctx, pdf_resolve_indirect_chain(ctx, s->softMask.get())));
                if (pg->alphaIsShape)
                    pdf_dict_puts(ctx, gs, "AIS", PDF_TRUE);
                if (pg->intent != 0)
                    pdf_dict_put_name(ctx, gs, PDF_NAME(RI),
                                      pg->intent >= 0 && pg->intent < 4 ? kIntentNames[pg->intent] : kIntentNames[0]);
                if (pg->flatness != 1)
                    pdf_dict_put_real(ctx, gs, PDF_NAME(FL), pg->flatness);
                if (pg->smoothness != 0)
                    pdf_dict_puts_drop(ctx, gs, "SM", pdf_new_real(ctx, pg->smoothness));
                if (pg->fillOverprint)
                    pdf_dict_put_bool(ctx, gs, PDF_NAME(op), 1);
                if (pg->strokeOverprint)
                    pdf_dict_put_bool(ctx, gs, PDF_NAME(OP), 1);
                if (pg->overprintMode != 0)
                    pdf_dict_put_int(ctx, gs, PDF_NAME(OPM), pg->overprintMode);
                if (pg->strokeAdjust)
                    pdf_dict_puts(ctx, gs, "SA", PDF_TRUE);
                ref = pdf_add_object(ctx, d, gs);
            }
            fz_always(ctx) pdf_drop_obj(ctx, gs);
            fz_catch(ctx) fz_rethrow(ctx);
        });
        // Without a resource there is no name to write, so the object goes out with the state
        // already in force.
        if (!ref)
            return;
        name = realizeResource(ref, "ExtGState");
        pdf_drop_obj(ctx, ref);
        // Caches the name so that later objects with the same state share this resource.
        holder->graphicsMap[g] = name;
    }
    appendName(buf, name);
    buf += " gs ";
}

// Writes path construction operators only; the caller adds the clipping or painting operator. It
// serves both clip paths and path objects, and the coordinates are written as stored, so the
// caller must have the matching CTM in force.
void Generator::processPathPoints(std::string &buf, const Path &path)
{
    const auto &pts = path.pts;
    auto point = [&](size_t i) {
        appendNumber(buf, pts[i].x);
        buf += ' ';
        appendNumber(buf, pts[i].y);
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i > 0)
            buf += ' ';
        float x, y, w, h;
        // A figure that is still a rectangle is written as one "re", which closes itself. It takes
        // up five points: the step of 4 here and the loop's own increment move from point 0 to
        // point 5.
        if (path.rectAt(i, &x, &y, &w, &h)) {
            appendNumber(buf, x);
            buf += ' ';
            appendNumber(buf, y);
            buf += ' ';
            appendNumber(buf, w);
            buf += ' ';
            appendNumber(buf, h);
            buf += " re";
            i += 4;
            continue;
        }
        point(i);
        if (pts[i].kind == PathPoint::Move) {
            buf += " m";
        } else if (pts[i].kind == PathPoint::Line) {
            buf += " l";
        } else {
            if (i + 2 >= pts.size() || pts[i + 1].kind != PathPoint::Bezier || pts[i + 2].kind != PathPoint::Bezier) {
                buf += " h";
                break;
            }
            // A curve occupies three Bezier points in a row: the two control points and then the
            // end point.
            buf += ' ';
            point(i + 1);
            buf += ' ';
            point(i + 2);
            buf += " c";
            // Moves to the curve's end point, so the close flag tested below is that of the end
            // point and not of the first control point.
            i += 2;
        }
        if (pts[i].close)
            buf += " h";
    }
}

// The order matters: processGraphics writes the clip in the holder's space, then "cm" switches to
// the object's space, in which the points are stored.
void Generator::processPath(std::string &buf, PathObject *o)
{
    processGraphics(buf, o);
    appendMatrix(buf, o->matrix);
    buf += " cm ";
    processExtGState(buf, o);
    processPathPoints(buf, o->path);
    // The numbering here is the reverse of ClipPath's rule: for filling, 1 is even-odd and 2 is
    // nonzero, while for clipping 1 is nonzero and 2 is even-odd. Copying one into the other
    // without conversion would swap the rules.
    if (o->fillMode == 2)
        buf += o->stroke ? " B" : " f";
    else if (o->fillMode == 1)
        buf += o->stroke ? " B*" : " f*";
    else
        buf += o->stroke ? " S" : " n";
    buf += " Q\n";
}

// Writes an image as a named XObject, or as its own "BI" ... "EI" text when it was inline. The
// cases that cannot be drawn return before processGraphics, so no "q" is left open.
void Generator::processImage(std::string &buf, ImageObject *o)
{
    // An image fills the unit square mapped by its matrix. A degenerate matrix flattens the square
    // to a line or a point, so nothing is written.
    if (isDegenerate(o->matrix))
        return;
    if (o->isInline) {
        // Inline images are written back as they were read.
        if (o->inlineData.empty())
            return;
        processGraphics(buf, o);
        appendMatrix(buf, o->matrix);
        buf += " cm ";
        processExtGState(buf, o);
        buf += o->inlineData;
        buf += " Q\n";
        return;
    }
    if (!o->stream)
        return;
    // An in-memory stream becomes an object of the document the first time it is written. The
    // image keeps the new reference, so writing it again finds the same resource by its number and
    // does not add another copy.
    if (!pdf_is_indirect(ctx, o->stream.get())) {
        pdf_obj *ref = nullptr;
        pdf_obj *s = o->stream.get();
        pdf_document *d = doc;
        guarded(ctx, [&] { ref = pdf_add_object(ctx, d, s); });
        if (!ref)
            return;
        o->stream = ObjRef(ref);
        pdf_drop_obj(ctx, ref);
        // The decoded image belongs to the former stream object. It is released and cleared,
        // leaving the lazily filled field empty again.
        if (o->image) {
            fz_drop_image(ctx, o->image);
            o->image = nullptr;
        }
    }
    processGraphics(buf, o);
    appendMatrix(buf, o->matrix);
    buf += " cm ";
    processExtGState(buf, o);
    appendName(buf, realizeResource(o->stream.get(), "XObject"));
    buf += " Do Q\n";
}

// Moves the form's Matrix into its BBox: the box is transformed and the Matrix becomes the
// identity. With Matrix [2 0 0 2 10 0], the box [0 0 5 5] becomes [10 0 20 10]. The old matrix is
// read before it is overwritten. A second call changes nothing, because it transforms by the
// identity.
static void adjustFormMatrix(fz_context *ctx, pdf_obj *stream)
{
    guarded(ctx, [&] {
        pdf_obj *m = pdf_dict_get(ctx, stream, PDF_NAME(Matrix));
        if (!pdf_is_array(ctx, m))
            return;
        fz_matrix mat = pdf_to_matrix(ctx, m);
        pdf_dict_put_matrix(ctx, stream, PDF_NAME(Matrix), fz_identity);
        pdf_obj *bb = pdf_dict_get(ctx, stream, PDF_NAME(BBox));
        if (pdf_is_array(ctx, bb))
            pdf_dict_put_rect(ctx, stream, PDF_NAME(BBox), fz_transform_rect(pdf_to_rect(ctx, bb), mat));
    });
}

// Writes the "Do" for a form and, when forms are regenerated, rewrites the form's own stream as
// well. This recurses through generateFormContent for nested forms.
void Generator::processForm(std::string &buf, FormObject *o)
{
    if (isDegenerate(o->matrix) || !o->form || !o->stream)
        return;
    // From depth 32 on, a form is still drawn by name but its stream is left as it is, which ends
    // the recursion.
    bool regen = regenerateForms && depth < 32;
    // The stream is regenerated from the parsed objects, so an unparsed form would come out empty.
    // Parsing also comes before adjustFormMatrix, which overwrites the Matrix entry of the stream
    // being parsed.
    if (regen && !o->form->parsed)
        parseHolder(ctx, o->form.get());
    if (regen)
        adjustFormMatrix(ctx, o->stream.get());
    processGraphics(buf, o);
    appendMatrix(buf, o->matrix);
    buf += " cm ";
    processExtGState(buf, o);
    appendName(buf, realizeResource(o->stream.get(), "XObject"));
    buf += " Do Q\n";
    // The last argument is false because the matrix was already moved into the box above.
    if (regen)
        generateFormContent(ctx, o->form.get(), true, false);
}

// The "sh" operator paints the whole current clip area, so the extent of the shading comes from
// the clip that processGraphics writes.
void Generator::processShading(std::string &buf, ShadingObject *o)
{
    if (isDegenerate(o->matrix) || !o->shading)
        return;
    processGraphics(buf, o);
    appendMatrix(buf, o->matrix);
    buf += " cm ";
    processExtGState(buf, o);
    appendName(buf, realizeResource(o->shading.get(), "Shading"));
    buf += " sh Q\n";
}

// Finds or creates the resource name of a text's font. The font's own dictionary is tried first,
// then the name remembered for an equal base font, type and id, and only then is a resource added.
// A text without a font is treated as Helvetica. On false, callers must not write the text.
bool Generator::fontName(const TextObject *o, std::string *name)
{
    const TextState &ts = *o->text;
    Font *font = ts.font.get();
    if (font && font->dict && findResourceName(font->dict.get(), "Font", name))
        return true;
    FontData key;
    pdf_obj *dict = font ? font->dict.get() : nullptr;
    if (font) {
        key.baseFont = font->baseFont;
        key.fontId = font->fontId;
        // MMType1 shares the key type of Type1, so fonts of these two subtypes with the same base
        // name and id share one map entry.
        if (font->subtype == "Type0")
            key.type = "Type0";
        else if (font->subtype == "TrueType")
            key.type = "TrueType";
        else if (font->subtype == "Type1" || font->subtype == "MMType1")
            key.type = "Type1";
        else
            key.type = font->subtype; // Type3 and others: written under their own dictionary
    } else {
        key.baseFont = "Helvetica";
        key.type = "Type1";
    }
    auto it = holder->fontMap.find(key);
    if (it != holder->fontMap.end()) {
        *name = it->second;
        return true;
    }
    pdf_obj *made = nullptr;
    // The resource should refer to an indirect font. A direct dictionary is copied into a new
    // object, and a missing one is replaced by a minimal font with WinAnsiEncoding. An indirect
    // dictionary is used as it is.
    if (!dict || !pdf_is_indirect(ctx, dict)) {
        pdf_document *d = doc;
        const char *base = key.baseFont.c_str();
        const char *type = key.type.c_str();
        pdf_obj *src = dict;
        guarded(ctx, [&] {
            pdf_obj *f;
            if (src) {
                f = pdf_copy_dict(ctx, src);
            } else {
                f = pdf_new_dict(ctx, d, 4);
                pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
                pdf_dict_put_name(ctx, f, PDF_NAME(Subtype), type);
                pdf_dict_put_name(ctx, f, PDF_NAME(BaseFont), base);
                pdf_dict_put(ctx, f, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
            }
            fz_try(ctx) made = pdf_add_object(ctx, d, f);
            fz_always(ctx) pdf_drop_obj(ctx, f);
            fz_catch(ctx) fz_rethrow(ctx);
        });
        if (!made)
            return false;
        dict = made;
    }
    *name = realizeResource(dict, "Font");
    // The resource dictionary holds its own reference by now, so the one from pdf_add_object can
    // go.
    if (made)
        pdf_drop_obj(ctx, made);
    if (name->empty())
        return false;
    holder->fontMap[key] = *name;
    return true;
}

// Writes one text without BT and ET, so that several clipping texts can share a block. The render
// mode is a parameter because clipping text is written with mode 7 whatever its own state says.
// False is returned before anything has been added to buf.
bool Generator::textBody(std::string &buf, const TextObject *o, int mode)
{
    std::string fname;
    if (!fontName(o, &fname))
        return false;
    const TextState &ts = *o->text;
    // The matrix already contains the CTM and the horizontal scale, so neither "cm" nor "Tz" is
    // written for text.
    appendMatrix(buf, o->matrix);
    buf += " Tm ";
    appendName(buf, fname);
    buf += ' ';
    appendNumber(buf, ts.size);
    buf += " Tf ";
    // Spacing is written even when it is 0, because a previous text in the same clipping group may
    // have set another value that would carry over.
    appendNumber(buf, ts.charSpace);
    buf += " Tc ";
    appendNumber(buf, ts.wordSpace);
    buf += " Tw ";
    appendInt(buf, mode >= 0 && mode <= 7 ? mode : 0);
    buf += " Tr ";
    bool type0 = ts.font && ts.font->subtype == "Type0";
    // Turns a code back into bytes, highest byte first. The recorded length is used when there is
    // one, otherwise 2 bytes for Type0 and 1 for other fonts. Code 0x0141 with length 2 gives 01
    // 41; a wrong length would shift how the rest of the string is read.
    auto encode = [&](size_t i, std::string &bytes) {
        int len = i < o->codeLen.size() && o->codeLen[i] ? o->codeLen[i] : (type0 ? 2 : 1);
        for (int k = len - 1; k >= 0; --k)
            bytes += (char)((o->codes[i] >> (8 * k)) & 0xFF);
    };
    // Decides between TJ and Tj. The scan starts at 1 because an adjustment in front of the first
    // code is not written either.
    bool kerned = false;
    for (size_t i = 1; i < o->codes.size(); ++i) {
        if (o->codes[i] == TextObject::kInvalid) {
            float k = i < o->kerning.size() ? o->kerning[i] : 0;
            if (k != 0 || std::isnan(k))
                kerned = true;
        }
    }
    std::string bytes;
    if (kerned) {
        buf += '[';
        for (size_t i = 0; i < o->codes.size(); ++i) {
            if (o->codes[i] != TextObject::kInvalid) {
                encode(i, bytes);
                continue;
            }
            float k = i < o->kerning.size() ? o->kerning[i] : 0;
            if (i == 0 || k == 0 || std::isnan(k))
                continue;
            // Codes gathered so far are written before the number that follows them. The codes 41
            // and 56 with an adjustment of -120 between them give "[ <41> -120 <56> ] TJ". Zero
            // adjustments are skipped, so the codes around them stay in one string, and adjacent
            // adjustments simply follow one another.
            if (!bytes.empty()) {
                buf += ' ';
                appendHex(buf, bytes);
                bytes.clear();
            }
            buf += ' ';
            appendNumber(buf, k);
        }
        if (!bytes.empty()) {
            buf += ' ';
            appendHex(buf, bytes);
        }
        buf += " ] TJ";
    } else {
        for (size_t i = 0; i < o->codes.size(); ++i)
            if (o->codes[i] != TextObject::kInvalid)
                encode(i, bytes);
        appendHex(buf, bytes);
        buf += " Tj";
    }
    return true;
}

void Generator::processText(std::string &buf, TextObject *o)
{
    // Decided before anything is written: a text whose font can be neither
    // named nor typed writes nothing.
    std::string fname;
    // The name itself is not used here. textBody asks again and finds the resource that this call
    // located or created.
    if (!fontName(o, &fname))
        return;
    processGraphics(buf, o);
    processExtGState(buf, o);
    buf += "BT ";
    textBody(buf, o, o->text->renderMode);
    buf += " ET Q\n";
}

// Dispatches on type(), which the casts rely on to match the real class. Unknown types write
// nothing.
void Generator::processPageObject(std::string &buf, PageObject *o)
{
    switch (o->type()) {
    case PageObject::Image:
        processImage(buf, static_cast<ImageObject *>(o));
        break;
    case PageObject::Form:
        processForm(buf, static_cast<FormObject *>(o));
        break;
    case PageObject::PathObj:
        processPath(buf, static_cast<PathObject *>(o));
        break;
    case PageObject::Text:
        processText(buf, static_cast<TextObject *>(o));
        break;
    case PageObject::Shading:
        processShading(buf, static_cast<ShadingObject *>(o));
        break;
    default:
        break;
    }
    // The flag is cleared even when the object wrote nothing, for example because of a degenerate
    // matrix. The holder's list of changed objects is cleared separately, once the streams are
    // stored.
    o->dirty = false;
}

// Moves from the marks open in a buffer to those the next object wants. The common outer part
// stays open: from A, B to A, C it writes one EMC and then opens C. The caller must pass the same
// open list for the same buffer and close what remains at the end.
void Generator::processMarks(std::string &buf, const MarkList &want, MarkList &open)
{
    // Marks are compared by pointer, not by name, so two separate tags with equal names are closed
    // and opened again instead of being merged into one sequence.
    size_t same = 0;
    while (same < want.size() && same < open.size() && want[same] == open[same])
        ++same;
    for (size_t i = open.size(); i > same; --i)
        buf += "EMC\n";
    for (size_t i = same; i < want.size(); ++i) {
        const MarkItem &m = *want[i];
        appendName(buf, m.name);
        // Parameters that came from the Properties resources are written by that name again;
        // others are written out in place as a dictionary.
        if (!m.propName.empty()) {
            buf += ' ';
            appendName(buf, m.propName);
            buf += " BDC\n";
        } else if (m.params) {
            buf += ' ';
            char *s = nullptr;
            size_t len = 0;
            pdf_obj *p = m.params.get();
            // With a null buffer MuPDF allocates the text itself, so it is released with fz_free.
            // If no text comes back, an empty dictionary keeps the BDC operator complete.
            guarded(ctx, [&] { s = pdf_sprint_obj(ctx, nullptr, 0, &len, p, 1, 0); });
            if (s) {
                buf.append(s, len);
                fz_free(ctx, s);
            } else {
                buf += "<<>>";
            }
            buf += " BDC\n";
        } else {
            buf += " BMC\n";
        }
    }
    open = want;
}

// Writes objects in list order into one buffer, which keeps their painting order. For a form it
// writes the whole list, since the stream is replaced as a whole; for a page it writes just the
// changed objects. The result tells whether there was an object to write.
bool Generator::processPageObjects(std::string &buf)
{
    bool any = false;
    MarkList open;
    bool page = holder->isPage();
    for (auto &o : holder->objects) {
        if (page && !o->dirty)
            continue;
        processMarks(buf, o->marks, open);
        processPageObject(buf, o.get());
        any = true;
    }
    for (size_t i = 0; i < open.size(); ++i)
        buf += "EMC\n";
    return any;
}

// Builds the new text of the affected streams without storing it. In the result, key -1 is a
// stream still to be added, and an empty string means that the stream is to be removed.
// updateContentStreams applies both.
std::map<int, std::string> Generator::generateModifiedStreams()
{
    PageHolder *page = holder->isPage() ? static_cast<PageHolder *>(holder) : nullptr;
    std::map<int, std::string> result;
    // 1. The default graphics resource.
    defaultGraphicsName();
    // 2-3. Affected streams: those of the changed objects (the holder
    // keeps a list of them), and with RegenerateForms those of form objects
    // whose form was changed inside.
    const Holder::StreamIndex &index = holder->streamIndex();
    // The indexes of the streams to rewrite. New objects have stream -1, which stands for the
    // stream that will be appended.
    std::set<int> D;
    auto affect = [&](PageObject *o) {
        D.insert(o->contentStream);
        D.insert(o->streamSet.begin(), o->streamSet.end());
    };
    // The list can hold objects that were written since or that belong to another holder now, so
    // both conditions are checked again.
    for (PageObject *o : holder->dirtyList)
        if (o->dirty && o->owner == holder)
            affect(o);
    // A form object can be unchanged while its content is not. Its stream is included because the
    // form's content is regenerated only when processForm writes the object.
    if (regenerateForms) {
        for (PageObject *o : index.forms) {
            auto *f = static_cast<FormObject *>(o);
            if (!f->dirty && f->form && f->form->hasModifiedContent(true))
                affect(f);
        }
    }
    // These streams were marked directly, without a changed object pointing to them. The set is
    // emptied here because this run takes care of them.
    D.insert(holder->dirtyStreams.begin(), holder->dirtyStreams.end());
    holder->dirtyStreams.clear();
    if (D.empty())
        return result;
    // 4. Streams grouped with the affected ones. Objects in one stream join
    // nothing, so the groups come from the objects spanning streams alone.
    std::vector<const std::set<int> *> spanning;
    // The size is tested again because step 9 of an earlier run may have reduced a set to one
    // stream while the index still lists the object.
    for (PageObject *o : index.spanning)
        if (o->streamSet.size() > 1)
            spanning.push_back(&o->streamSet);
    if (!spanning.empty()) {
        // Joins streams that share an object, directly or through others. An object is written
        // whole into one stream, so its parts in the others must go at the same time. With objects
        // spanning {0,1} and {1,2}, a change in stream 0 brings in 1 and 2. find() adds unknown
        // streams as their own root and shortens the chains it follows.
        std::map<int, int> parent;
        std::function<int(int)> find = [&](int x) {
            auto it = parent.find(x);
            if (it == parent.end()) {
                parent[x] = x;
                return x;
            }
            if (it->second == x)
                return x;
            int r = find(it->second);
            parent[x] = r;
            return r;
        };
        for (const std::set<int> *st : spanning) {
            int root = find(*st->begin());
            for (int e : *st) {
                int r = find(e);
                if (r != root)
                    parent[r] = root;
            }
        }
        std::set<int> roots;
        // Streams that share no object are not in parent. They are skipped here, since find()
        // would add them.
        for (int d : D)
            if (parent.count(d))
                roots.insert(find(d));
        for (auto &kv : parent)
            if (roots.count(find(kv.first)))
                D.insert(kv.first);
    }
    // 5. Streams that no object lives in any more.
    std::set<int> E;
    for (int d : D)
        if (!index.count.count(d))
            E.insert(d);
    // 6. The stream a new object goes to.
    int n = -1;
    if (D.count(-1)) {
        ContentManager cm(ctx, holder);
        // The count is the index that the new stream will get when it is appended. It adds no
        // transformation of its own, so the CTM at the end of the present content is recorded as
        // both its first and its last.
        n = cm.count();
        if (page) {
            fz_matrix m = page->ctmAfter(n - 1);
            page->setFirstCTM(n, m);
            page->setLastCTM(n, m);
        }
    }
    // 7.
    if (page)
        for (int e : E)
            page->removeCTMOfStream(e);
    // 8. Openings.
    int maxIndex = *D.rbegin();
    std::vector<std::string *> bufferOf((size_t)std::max(maxIndex, -1) + 2, nullptr);
    std::vector<MarkList> open(bufferOf.size());
    for (int d : D) {
        // Creates the entry even for a stream without objects; left empty, it later leads to the
        // removal. The pointers kept in bufferOf stay valid because adding to a std::map does not
        // move its other values.
        std::string &buf = result[d];
        if (E.count(d) || d < -1)
            continue;
        bufferOf[(size_t)d + 1] = &buf;
        if (page) {
            // The recorded first CTM misses what streams without q, Q or
            // cm pass on; the CTM the previous streams leave is exact.
            fz_matrix f = d == -1 ? page->firstCTMOf(n) : page->ctmBefore(d);
            // Objects are written in the holder's space, so the CTM left by the previous streams
            // is undone first. If that CTM doubles the scale, the stream starts with "0.5 0 0 0.5
            // 0 0 cm".
            if (!isIdentity(f)) {
                // A singular matrix has no inverse: the identity stands in.
                float det = f.a * f.d - f.b * f.c;
                appendMatrix(buf, det == 0 ? fz_identity : fz_invert_matrix(f));
                buf += " cm\n";
            }
        }
        // Saved after the inverse matrix, so the matching Q in step 10 returns to the holder's
        // space and drops the default state set here.
        buf += "q\n";
        processDefaultGraphics(buf);
    }
    // 9. Objects, found through the index: only the objects of rewritten
    // streams are visited.
    for (size_t i = 0; i < index.streamOf.size() && i < holder->objects.size(); ++i) {
        int st = index.streamOf[i];
        if (st < -1 || (size_t)st + 1 >= bufferOf.size())
            continue;
        std::string *buf = bufferOf[(size_t)st + 1];
        if (!buf)
            continue;
        PageObject *o = holder->objects[i].get();
        // Unchanged objects are written too, because the stream's old text is replaced as a whole.
        // Marks are tracked per stream, since neighbours in the list can go to different buffers.
        processMarks(*buf, o->marks, open[(size_t)st + 1]);
        processPageObject(*buf, o);
        // The object now lies entirely in this stream, so it must not count as spanning others any
        // more.
        if (o->streamSet.size() != 1 || *o->streamSet.begin() != st)
            o->streamSet = {st};
    }
    // 10. Closings.
    for (int d : D) {
        std::string &buf = result[d];
        if (E.count(d) || d < -1) {
            buf.clear();
            continue;
        }
        for (size_t i = 0; i < open[(size_t)d + 1].size(); ++i)
            buf += "EMC\n";
        buf += "Q\n";
        if (page) {
            // Restores the CTM that the old text of this stream left behind. Later streams that
            // are not rewritten still depend on it: if it doubled the scale, the stream ends with
            // "2 0 0 2 0 0 cm".
            fz_matrix l = d == -1 ? page->lastCTMOf(n) : page->ctmAfter(d);
            if (!isIdentity(l)) {
                appendMatrix(buf, l);
                buf += " cm\n";
            }
        }
    }
    return result;
}

// Stores the generated streams and then brings the model's stream indexes in line with the new
// "Contents".
void Generator::updateContentStreams(std::map<int, std::string> &streams)
{
    if (streams.empty())
        return;
    ContentManager cm(ctx, holder);
    for (auto &kv : streams) {
        // Key -1 sorts first, so the new stream is appended before the others are handled.
        // Appending leaves the existing indexes as they are, and the objects waiting with -1 get
        // their real index.
        if (kv.first == -1) {
            int i = cm.add(kv.second);
            for (auto &o : holder->objects)
                if (o->contentStream == -1) {
                    o->contentStream = i;
                    o->streamSet = {i};
                }
            continue;
        }
        if (!kv.second.empty())
            cm.set(kv.first, kv.second);
        else
            cm.scheduleRemoval(kv.first);
    }
    holder->clearDirtyList();
    bool gone = false;
    // Removals come last, after the set() calls, which still use the old indexes. With streams 0
    // and 1, a new stream 2 and 0 removed, the mapping is 1 to 0 and 2 to 1, so the new stream is
    // renumbered as well.
    std::map<int, int> mapping = cm.executeRemovals(&gone);
    if (!mapping.empty() || gone || streams.count(-1))
        holder->invalidateStreamIndex(); // objects moved between streams
    if (!mapping.empty()) {
        for (auto &o : holder->objects) {
            auto it = mapping.find(o->contentStream);
            if (it != mapping.end())
                o->contentStream = it->second;
            if (o->streamSet.empty())
                continue;
            // The elements of a set cannot be changed in place, so a new set is built. An index
            // without a mapping is carried over unchanged.
            std::set<int> s;
            for (int e : o->streamSet) {
                auto m = mapping.find(e);
                s.insert(m != mapping.end() ? m->second : e);
            }
            o->streamSet.swap(s);
        }
        // The CTM records are keyed by stream index too. Left alone, they would describe the wrong
        // streams in the next run.
        if (holder->isPage())
            static_cast<PageHolder *>(holder)->renumberCTM(mapping);
    }
}

} // namespace

void generatePageContent(fz_context *ctx, PageHolder *page, bool regenerateForms)
{
    Generator g(ctx, page, regenerateForms);
    std::map<int, std::string> streams = g.generateModifiedStreams();
    g.updateContentStreams(streams);
}

void generateFormContent(fz_context *ctx, FormHolder *form, bool regenerateForms, bool adjustMatrix)
{
    // Counts nested calls on this thread. The outermost call passes depth 1 to its generator, and
    // processForm stops regenerating nested forms once the value reaches 32, which also bounds
    // forms that contain each other.
    static thread_local int depth = 0;
    if (depth > 32)
        return;
    ++depth;
    if (adjustMatrix)
        adjustFormMatrix(ctx, form->dict.get());
    Generator g(ctx, form, regenerateForms, depth);
    std::string buf;
    // A form has a single stream, so all of its objects are written, changed or not, and there is
    // no wrapping in a recorded CTM as there is for pages.
    g.processPageObjects(buf);
    form->dirtyStreams.clear();
    pdf_obj *s = form->dict.get();
    pdf_document *d = form->doc;
    const char *bytes = buf.data();
    size_t len = buf.size();
    fz_buffer *fb = nullptr;
    guarded(ctx, [&] {
        fb = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)bytes, len);
        pdf_update_stream(ctx, d, s, fb, 0);
    });
    guarded(ctx, [&] { fz_drop_buffer(ctx, fb); });
    // Whatever stream numbers the objects had before, they are in the form's only stream now. The
    // index is invalidated below because it may still hold the old numbers.
    for (auto &o : form->objects) {
        o->contentStream = 0;
        o->streamSet = {0};
    }
    form->clearDirtyList();
    form->invalidateStreamIndex();
    --depth;
}

// This has the side effects of real writing: missing resources are added to the holder and the
// object's changed flag is cleared. Marked-content tags are not written, and the streams of nested
// forms stay as they are.
void writeObjectForTest(fz_context *ctx, Holder *holder, PageObject *o, std::string &out)
{
    Generator g(ctx, holder, false);
    g.processPageObject(out, o);
}

} // namespace content
} // namespace vy
