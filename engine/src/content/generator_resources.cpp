// The content generator's resources: finding or adding the names under
// which the holder's resources hold the objects a stream refers to
// ("FX%c%d" for new ones), the ExtGState dictionaries for graphics values
// and the font dictionaries.
#include "content/generator.h"

#include "content/number_writer.h"
#include "content/text_object.h"
#include "core/guarded.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vy {
namespace content {

namespace {

// Gives 0 for null and for direct objects, so callers can test for "> 0": object number 0 heads
// the free list of a PDF and names no real object.
int objNum(fz_context *ctx, pdf_obj *o)
{
    return o && pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : 0;
}

} // namespace

// Gathers, from the general and the line state, the values that only an ExtGState carries here.
// Width, cap and join are left out because processGraphics writes them as operators. The result
// also serves as the key under which extGStateName remembers names, so a value added here has to
// be written by fillExtGState too.
GraphicsData graphicsDataOf(const PageObject *o)
{
    GraphicsData g;
    const GeneralState &s = *o->general();
    g.fillAlpha = s.fillAlpha;
    g.strokeAlpha = s.strokeAlpha;
    g.blend = s.blend;
    g.miter = o->line()->miter;
    g.dash = o->line()->dash;
    g.phase = o->line()->phase;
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

namespace {

// An ExtGState dictionary with the values of g that differ from def;
// every value when all is set. Throws MuPDF errors.
void fillExtGState(fz_context *ctx, pdf_obj *gs, const GraphicsData &g, const GraphicsData &def, bool all)
{
    pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
    if (all || g.fillAlpha != def.fillAlpha)
        pdf_dict_put_real(ctx, gs, PDF_NAME(ca), g.fillAlpha);
    if (all || g.strokeAlpha != def.strokeAlpha)
        pdf_dict_put_real(ctx, gs, PDF_NAME(CA), g.strokeAlpha);
    // A blend mode outside the 16 known names is written as Normal, which keeps the table lookup
    // in range.
    if (all || g.blend != def.blend)
        pdf_dict_put_name(ctx, gs, PDF_NAME(BM), g.blend >= 0 && g.blend < 16 ? kBlendNames[g.blend] : "Normal");
    if (all || g.miter != def.miter)
        pdf_dict_put_real(ctx, gs, PDF_NAME(ML), g.miter);
    // Dash and phase share one entry, so a change in either writes both: dash {3, 2} with phase 1
    // becomes [[3 2] 1].
    if (all || g.dash != def.dash || g.phase != def.phase) {
        pdf_obj *da = pdf_dict_put_array(ctx, gs, PDF_NAME(D), 2);
        pdf_obj *arr = pdf_array_push_array(ctx, da, (int)g.dash.size());
        for (float v : g.dash)
            pdf_array_push_real(ctx, arr, v);
        if (all)
            pdf_array_push_int(ctx, da, 0);
        else
            pdf_array_push_real(ctx, da, g.phase);
    }
    // Without a mask nothing is written here, even when all is set. That is enough because an
    // object with a mask sets its ExtGState inside its own "q ... Q" (see openBody), so the mask
    // ends there and no later object has to undo it.
    if (g.softMask && pdf_is_dict(ctx, g.softMask))
        pdf_dict_put_drop(ctx, gs, PDF_NAME(SMask), pdf_copy_dict(ctx, pdf_resolve_indirect_chain(ctx, g.softMask)));
    // A flag that is false is written only into the full dictionary. Going from true back to false
    // therefore depends on the base dictionary being set first, as processGraphics does.
    if (all || g.alphaIsShape)
        pdf_dict_puts(ctx, gs, "AIS", g.alphaIsShape ? PDF_TRUE : PDF_FALSE);
    if (all || g.intent != def.intent)
        pdf_dict_put_name(ctx, gs, PDF_NAME(RI),
                          g.intent >= 0 && g.intent < 4 ? kIntentNames[g.intent] : kIntentNames[0]);
    if (all || g.flatness != def.flatness)
        pdf_dict_put_real(ctx, gs, PDF_NAME(FL), g.flatness);
    if (all || g.smoothness != def.smoothness)
        pdf_dict_puts_drop(ctx, gs, "SM", pdf_new_real(ctx, g.smoothness));
    if (all || g.fillOverprint)
        pdf_dict_put_bool(ctx, gs, PDF_NAME(op), g.fillOverprint);
    if (all || g.strokeOverprint)
        pdf_dict_put_bool(ctx, gs, PDF_NAME(OP), g.strokeOverprint);
    if (all || g.overprintMode != def.overprintMode)
        pdf_dict_put_int(ctx, gs, PDF_NAME(OPM), g.overprintMode);
    if (all || g.strokeAdjust)
        pdf_dict_puts(ctx, gs, "SA", g.strokeAdjust ? PDF_TRUE : PDF_FALSE);
}

// A new indirect ExtGState dictionary (see fillExtGState); null when
// MuPDF fails.
ObjRef newExtGState(fz_context *ctx, pdf_document *doc, const GraphicsData &g, bool all)
{
    static const GraphicsData def;
    ObjRef gs;
    ObjRef ref;
    // The references are held outside the guarded block, so what was made before an error is still
    // released. ref is set last and stays null if an earlier step throws.
    guarded(ctx, [&] {
        gs.reset(pdf_new_dict(ctx, doc, 16));
        fillExtGState(ctx, gs.get(), g, def, all);
        ref.reset(pdf_add_object(ctx, doc, gs.get()));
    });
    return ref;
}

} // namespace

// Returns the holder's resource dictionary, or null if there is none and create is false, or if
// making one fails. The pointer is borrowed from holder->resources and must not be kept past a
// replacement of that reference.
pdf_obj *Generator::resourcesDict(bool create)
{
    // This has to come before holder->resources is read below, since it may put the form's own
    // copy there.
    if (create && holder->isForm())
        ownFormResources();
    pdf_obj *r = holder->resources.get();
    int isDict = 0;
    if (r)
        guarded(ctx, [&] { isDict = pdf_is_dict(ctx, r); });
    if (isDict || !create)
        return isDict ? r : nullptr;
    // No resources, or something that is not a dictionary: the holder gets
    // a dictionary of its own.
    pdf_obj *dict = holder->dict.get();
    ObjRef ref;
    guarded(ctx, [&] {
        ref.reset(pdf_add_new_dict(ctx, doc, 4));
        pdf_dict_put(ctx, dict, PDF_NAME(Resources), ref.get());
    });
    holder->resources = std::move(ref);
    return holder->resources.get();
}

void Generator::ownFormResources()
{
    // A form without resources of its own uses those of whoever draws it:
    // names added there would be missing for its other users. It gets its
    // own copy first.
    pdf_obj *dict = holder->dict.get();
    pdf_obj *inherited = holder->resources.get();
    // Starts as 1 so that a failed lookup leaves the form's resources as they are.
    int own = 1;
    guarded(ctx, [&] { own = pdf_is_dict(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Resources))); });
    if (own)
        return;
    ObjRef copy;
    ObjRef ref;
    guarded(ctx, [&] {
        // Names are added to the dictionaries nested by type, so a shallow copy would still share
        // the direct ones with their source. Anything inherited that is not a dictionary is
        // replaced by an empty one.
        copy.reset(pdf_is_dict(ctx, inherited) ? pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, inherited))
                                               : pdf_new_dict(ctx, doc, 4));
        ref.reset(pdf_add_object(ctx, doc, copy.get()));
        pdf_dict_put(ctx, dict, PDF_NAME(Resources), ref.get());
    });
    if (ref)
        holder->resources = std::move(ref);
}

// Looks up names by object through an index made once per type. A kept index is valid only while
// the holder has the same resources object; realizeResource also erases it on adding a name. The
// returned reference ends with that erasure, so it is for immediate use.
const Generator::ResourceIndex &Generator::resourceIndex(const char *type)
{
    pdf_obj *res = holder->resources.get();
    auto it = m_resourceIndex.find(type);
    if (it != m_resourceIndex.end() && it->second.resources == res)
        return it->second;
    // The names of one kind of resource, made once per writing: the first
    // name in name order under which each object (and object number) is
    // listed.
    ResourceIndex index;
    index.resources = res;
    std::vector<std::pair<std::string, pdf_obj *>> entries;
    pdf_obj *sub = nullptr;
    int n = 0;
    if (res)
        guarded(ctx, [&] {
            // If this throws, n stays 0 and the index is simply empty.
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
    std::sort(entries.begin(), entries.end(),
              [](const std::pair<std::string, pdf_obj *> &a, const std::pair<std::string, pdf_obj *> &b) {
                  return a.first < b.first;
              });
    // emplace keeps the entry already there, so after sorting the lowest name wins: an object
    // listed as both "F1" and "FXF1" is found as "F1". The order is by characters, which puts
    // "FXX10" before "FXX2".
    for (const auto &e : entries) {
        index.byObject.emplace(e.second, e.first);
        if (pdf_is_indirect(ctx, e.second))
            index.byNumber.emplace(pdf_to_num(ctx, e.second), e.first);
    }
    return m_resourceIndex[type] = std::move(index);
}

// Searches by the object pointer and by object number. Two references to the same indirect object
// can be different pointers, so the pointer alone would miss some; a direct object has no number
// and is found only by its pointer.
bool Generator::findResourceName(pdf_obj *obj, const char *type, std::string *name)
{
    if (!obj || !holder->resources)
        return false;
    const ResourceIndex &index = resourceIndex(type);
    const int num = objNum(ctx, obj);
    auto byObject = index.byObject.find(obj);
    auto byNumber = num > 0 ? index.byNumber.find(num) : index.byNumber.end();
    const std::string *found = byObject != index.byObject.end() ? &byObject->second : nullptr;
    // The lower of the two names is taken. If this very reference is listed as "Im2" and another
    // one to the same object as "Im1", the result is "Im1".
    if (byNumber != index.byNumber.end() && (!found || byNumber->second < *found))
        found = &byNumber->second;
    if (!found)
        return false;
    *name = *found;
    return true;
}

// Returns the name under which obj is listed for this type, adding one if needed, or an empty
// string when no dictionary can be had to list it in. The dictionary is settled before the search,
// so that a form looks through its own copy.
std::string Generator::realizeResource(pdf_obj *obj, const char *type)
{
    pdf_obj *res = resourcesDict(true);
    std::string name;
    if (!res)
        return name;
    if (findResourceName(obj, type, &name))
        return name;
    pdf_obj *sub = nullptr;
    guarded(ctx, [&] {
        sub = pdf_dict_gets(ctx, res, type);
        if (!pdf_is_dict(ctx, sub))
            sub = pdf_dict_puts_dict(ctx, res, type, 4);
    });
    if (!sub)
        return name;
    // Takes the first free number: with "FXX1" and "FXX2" in use, a new XObject becomes "FXX3".
    // Types sharing a first letter do not collide, as each has its own dictionary.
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
        // An indirect object is listed by its reference; a direct one is first added to the
        // document, and the new reference is handed over to the dictionary.
        if (pdf_is_indirect(ctx, obj))
            pdf_dict_puts(ctx, sub, key, obj);
        else
            pdf_dict_puts_drop(ctx, sub, key, pdf_add_object(ctx, doc, obj));
    });
    m_resourceIndex.erase(type); // made again with the new name when needed
    return name;
}

std::string Generator::defaultGraphicsName()
{
    return extGStateName(GraphicsData());
}

// Writes the state that WrittenState::reset assumes at the start of a page: black fill and stroke,
// width 1, cap 0, join 0 and the base ExtGState. The two must change together, or processGraphics
// would leave out operators that are needed.
void Generator::processDefaultGraphics(std::string &buf)
{
    buf += "0 0 0 RG 0 0 0 rg 1 w 0 J 0 j\n";
    appendName(buf, defaultGraphicsName());
    buf += " gs ";
}

// Equal graphics values share one dictionary per holder, through graphicsMap.
std::string Generator::extGStateName(const GraphicsData &g)
{
    auto it = holder->graphicsMap.find(g);
    if (it != holder->graphicsMap.end())
        return it->second;
    // The default state's dictionary sets every value; the others set what
    // differs from it.
    static const GraphicsData def;
    const ObjRef ref = newExtGState(ctx, doc, g, g == def);
    // Nothing is remembered on failure, so the next request tries again.
    if (!ref)
        return std::string();
    std::string name = realizeResource(ref.get(), "ExtGState");
    holder->graphicsMap[g] = name;
    return name;
}

// Sets the values without bringing the base back first. For objects with a soft mask,
// processGraphics has already put the base values around them.
void Generator::processExtGState(std::string &buf, PageObject *o)
{
    const GraphicsData g = graphicsDataOf(o);
    static const GraphicsData def;
    if (g == def)
        return;
    const std::string name = extGStateName(g);
    if (name.empty())
        return;
    appendName(buf, name);
    buf += " gs ";
}

// Tries the font's own dictionary among the resources, then the names remembered by font data, and
// only then lists a dictionary anew. On false, processText writes nothing for the object.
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
        if (font->subtype == "Type0")
            key.type = "Type0";
        else if (font->subtype == "TrueType")
            key.type = "TrueType";
        else if (font->subtype == "Type1" || font->subtype == "MMType1")
            key.type = "Type1";
        else
            key.type = font->subtype; // Type3 and others: written under their own dictionary
    } else {
        // Text without a font is written in Helvetica, one of the standard fonts that need no
        // embedded font file.
        key.baseFont = "Helvetica";
        key.type = "Type1";
    }
    auto it = holder->fontMap.find(key);
    if (it != holder->fontMap.end()) {
        *name = it->second;
        return true;
    }
    ObjRef made;
    // An indirect dictionary is listed as it is. A direct one is copied into a new object, and
    // without any a plain font dictionary is built from the key.
    if (!dict || !pdf_is_indirect(ctx, dict)) {
        const char *base = key.baseFont.c_str();
        const char *type = key.type.c_str();
        ObjRef f;
        guarded(ctx, [&] {
            if (dict) {
                f.reset(pdf_copy_dict(ctx, dict));
            } else {
                f.reset(pdf_new_dict(ctx, doc, 4));
                pdf_dict_put(ctx, f.get(), PDF_NAME(Type), PDF_NAME(Font));
                pdf_dict_put_name(ctx, f.get(), PDF_NAME(Subtype), type);
                pdf_dict_put_name(ctx, f.get(), PDF_NAME(BaseFont), base);
                pdf_dict_put(ctx, f.get(), PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
            }
            made.reset(pdf_add_object(ctx, doc, f.get()));
        });
        if (!made)
            return false;
        dict = made.get();
    }
    *name = realizeResource(dict, "Font");
    if (name->empty())
        return false;
    // A font whose dictionary is direct is not found by the search above, as the resources list
    // its copy. This entry is what keeps the next text in that font from adding another copy.
    holder->fontMap[key] = *name;
    return true;
}

} // namespace content
} // namespace vy
