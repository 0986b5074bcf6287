// What the appearance generators share: reading style entries, points and
// quadrilaterals, and writing the appearance stream.
#include "annot/ap_generators.h"

#include "core/document_registry.h"
#include "core/guarded.h"
#include "core/scoped.h"
#include "core/xref_slots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vy {
namespace annot {

// Holds what the generators have in common: turning annotation entries into plain C++ values, and
// storing finished content as the normal appearance. A generator reads its style and points first,
// draws into a Content, may let rectHolding move Rect, and ends in writeAppearance, which builds
// the resources and attaches or rewrites the stream. Style is a snapshot, so its rect does not
// follow a Rect written later. Font dictionaries are shared between appearances through the
// document's appearanceFonts map, which stores object numbers.
Style readStyle(Generation &g)
{
    Style s;
    fz_context *ctx = g.ctx;
    pdf_obj *dict = g.dict;
    checked(ctx, [&] {
        pdf_obj *bs = pdf_dict_get(ctx, dict, PDF_NAME(BS));
        pdf_obj *border = pdf_dict_get(ctx, dict, PDF_NAME(Border));
        const bool bsDict = pdf_is_dict(ctx, bs);
        const int borderLen = pdf_is_array(ctx, border) ? pdf_array_len(ctx, border) : 0;
        // W is tested for presence, so a W of 0 stays 0 and does not fall through to Border. A BS
        // without W still lets Border decide: [0 0 3] gives 3. With neither, Style's default of 1
        // stays, unlike borderWidth(), which ends at 0.
        if (bsDict && pdf_dict_get(ctx, bs, PDF_NAME(W)))
            s.width = pdf_dict_get_real(ctx, bs, PDF_NAME(W));
        else if (borderLen > 2)
            s.width = numberAt(ctx, border, 2);
        pdf_obj *dashes = nullptr;
        // Once BS has style D, Border is no longer consulted: a missing D array then leaves
        // dashCount at 0, a solid line.
        if (bsDict && pdf_name_eq(ctx, pdf_dict_get(ctx, bs, PDF_NAME(S)), PDF_NAME(D)))
            dashes = pdf_dict_get(ctx, bs, PDF_NAME(D));
        else if (borderLen == 4)
            dashes = pdf_array_get(ctx, border, 3);
        if (pdf_is_array(ctx, dashes)) {
            // Ten is the size of Style::dashes; of twelve entries the last two are dropped.
            s.dashCount = std::min(pdf_array_len(ctx, dashes), 10);
            for (int i = 0; i < s.dashCount; ++i)
                s.dashes[i] = numberAt(ctx, dashes, i);
        }
        pdf_obj *c = pdf_dict_get(ctx, dict, PDF_NAME(C));
        // Kept apart from the colour's type, so that an empty array (present, but transparent) can
        // be told from no array.
        s.hasC = pdf_is_array(ctx, c);
        s.c = colorFromArray(ctx, c);
        pdf_obj *ic = pdf_dict_get(ctx, dict, PDF_NAME(IC));
        s.hasIC = pdf_is_array(ctx, ic);
        s.ic = colorFromArray(ctx, ic);
        s.icEntries = s.hasIC ? pdf_array_len(ctx, ic) : 0;
        s.rect = readRect(ctx, dict, PDF_NAME(Rect));
    });
    return s;
}

std::vector<pdf_obj *> entriesOf(fz_context *ctx, pdf_obj *array)
{
    int n = 0;
    checked(ctx, [&] { n = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0; });
    // Sized between the two protected blocks, so the block that fills it allocates nothing of C++.
    std::vector<pdf_obj *> out(size_t(std::max(n, 0)));
    checked(ctx, [&] {
        for (int i = 0; i < n; ++i)
            out[size_t(i)] = pdf_array_get(ctx, array, i);
    });
    return out;
}

std::vector<float> numbersOf(fz_context *ctx, pdf_obj *array)
{
    int n = 0;
    checked(ctx, [&] { n = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0; });
    std::vector<float> out(size_t(std::max(n, 0)));
    // Each entry keeps its index even when it is not a number, so x and y stay paired for callers
    // that read points.
    checked(ctx, [&] {
        for (int i = 0; i < n; ++i)
            out[size_t(i)] = numberAt(ctx, array, i);
    });
    return out;
}

std::vector<Quad> quadsOf(Generation &g)
{
    pdf_obj *array = nullptr;
    checked(g.ctx, [&] { array = pdf_dict_get(g.ctx, g.dict, PDF_NAME(QuadPoints)); });
    const std::vector<float> v = numbersOf(g.ctx, array);
    std::vector<Quad> quads(v.size() / 8);
    // Quad q starts at number q * 8: point 2 of quad 1 comes from v[12] and v[13]. With 17 numbers
    // there are two quads and the last number is never read.
    for (size_t q = 0; q < quads.size(); ++q)
        for (int i = 0; i < 4; ++i)
            quads[q].p[i] = FS_POINTF {v[q * 8 + size_t(i) * 2], v[q * 8 + size_t(i) * 2 + 1]};
    return quads;
}

FS_RECTF boundingRect(const std::vector<Quad> &quads)
{
    if (quads.empty())
        return FS_RECTF {0, 0, 0, 0};
    // Starts from a real point; starting from zeros would stretch the bounds to the origin.
    FS_RECTF r {quads[0].p[0].x, quads[0].p[0].y, quads[0].p[0].x, quads[0].p[0].y};
    for (const Quad &q : quads)
        for (const FS_POINTF &p : q.p) {
            r.left = std::min(r.left, p.x);
            r.right = std::max(r.right, p.x);
            r.bottom = std::min(r.bottom, p.y);
            r.top = std::max(r.top, p.y);
        }
    return r;
}

FS_RECTF rectHolding(Generation &g, const FS_RECTF &rect, const FS_RECTF &drawn)
{
    // Rect comes back as stored here, possibly not normalised, and the dictionary is not touched.
    if (containsRect(rect, drawn))
        return rect;
    // Drawn replaces Rect rather than being joined to it. Callers must go on with the returned
    // rectangle, since the one they passed in is now out of date.
    const FS_RECTF held = normalized(drawn);
    checked(g.ctx, [&] { writeRect(g.ctx, g.dict, PDF_NAME(Rect), held); });
    return held;
}

FS_POINTF direction(FS_POINTF d)
{
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Coinciding points would otherwise divide by zero, so the result is not always of unit
    // length. (3, 4) has length 5 and gives (0.6, 0.8).
    if (len < 0.0001f)
        return d;
    return FS_POINTF {d.x / len, d.y / len};
}

namespace {

// The font dictionary of a standard font for generated appearances: the
// document's one for that base font while it stays what it was made as,
// else a new one. Its object number. Throws MuPDF errors.
int appearanceFont(fz_context *ctx, pdf_document *doc, const char *baseFont)
{
    FPDF_DOCUMENT document = documentOf(doc);
    if (document) {
        const auto it = document->appearanceFonts.find(baseFont);
        // A remembered number alone proves little, as the object may have been deleted or changed
        // since. It must be live and still have the subtype, encoding and base font it was made
        // with; otherwise a new font is made and takes its place in the map.
        if (it != document->appearanceFonts.end() && isLiveObject(ctx, doc, it->second)) {
            ObjRef font;
            font.reset(pdf_load_object(ctx, doc, it->second));
            const char *name = pdf_dict_get_name(ctx, font.get(), PDF_NAME(BaseFont));
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, font.get(), PDF_NAME(Subtype)), PDF_NAME(Type1))
                && pdf_name_eq(ctx, pdf_dict_get(ctx, font.get(), PDF_NAME(Encoding)), PDF_NAME(WinAnsiEncoding))
                && name && std::strcmp(name, baseFont) == 0)
                return it->second;
        }
    }
    ObjRef font;
    // Adds the dictionary to the document and returns an indirect reference, from which the object
    // number is read below. The document keeps the object after this reference is dropped.
    font.reset(pdf_add_new_dict(ctx, doc, 4));
    pdf_dict_put(ctx, font.get(), PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, font.get(), PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, font.get(), PDF_NAME(BaseFont), baseFont);
    pdf_dict_put(ctx, font.get(), PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    const int num = pdf_to_num(ctx, font.get());
    if (document)
        document->appearanceFonts[baseFont] = num;
    return num;
}

} // namespace

// Returns a new reference that the caller must drop. The font is looked up before res exists, so
// an error there leaves nothing to release.
pdf_obj *newResources(fz_context *ctx, pdf_document *doc, pdf_obj *annot, const char *blendMode, const char *baseFont,
                      int fallbackFont)
{
    // MuPDF reads one font dictionary once for all appearances naming it.
    const int fontNum = baseFont ? appearanceFont(ctx, doc, baseFont) : 0;
    pdf_obj *res = pdf_new_dict(ctx, doc, 2);
    fz_try(ctx)
    {
        pdf_obj *gs = pdf_dict_puts_dict(ctx, pdf_dict_put_dict(ctx, res, PDF_NAME(ExtGState), 1), "GS", 5);
        pdf_obj *ca = pdf_dict_get(ctx, annot, PDF_NAME(CA));
        // Only a missing CA means opaque; a CA of 0 is kept and makes the appearance invisible.
        const float opacity = ca ? pdf_to_real(ctx, ca) : 1.0f;
        pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
        // CA applies to strokes and ca to fills, so both are set to fade the whole drawing evenly.
        pdf_dict_put_real(ctx, gs, PDF_NAME(CA), opacity);
        pdf_dict_put_real(ctx, gs, PDF_NAME(ca), opacity);
        pdf_dict_puts(ctx, gs, "AIS", PDF_FALSE);
        pdf_dict_put_name(ctx, gs, PDF_NAME(BM), blendMode);
        if (fontNum > 0)
            pdf_dict_puts_drop(ctx, pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 1), "FONT",
                               pdf_new_indirect(ctx, doc, fontNum, 0));
        if (fallbackFont > 0) {
            // FONT may already be in this dictionary; putting a new one unconditionally would lose
            // it.
            pdf_obj *fonts = pdf_dict_get(ctx, res, PDF_NAME(Font));
            if (!fonts)
                fonts = pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 1);
            pdf_dict_puts_drop(ctx, fonts, "FALLBACK", pdf_new_indirect(ctx, doc, fallbackFont, 0));
        }
    }
    fz_catch(ctx)
    {
        // The dictionaries made above belong to res, so dropping it releases them too.
        pdf_drop_obj(ctx, res);
        fz_rethrow(ctx);
    }
    return res;
}

namespace {

// The form XObject entries of a generated appearance. Throws MuPDF errors.
void setFormEntries(fz_context *ctx, pdf_obj *stream, const FS_RECTF &bbox, pdf_obj *resources)
{
    pdf_dict_put_int(ctx, stream, PDF_NAME(FormType), 1);
    pdf_dict_put(ctx, stream, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, stream, PDF_NAME(Subtype), PDF_NAME(Form));
    // Also resets the matrix of a stream being rewritten, so the content and BBox share one
    // coordinate space.
    pdf_dict_put_matrix(ctx, stream, PDF_NAME(Matrix), fz_identity);
    writeRect(ctx, stream, PDF_NAME(BBox), bbox);
    pdf_dict_put(ctx, stream, PDF_NAME(Resources), resources);
}

} // namespace

bool writeAppearance(Generation &g, const Content &content, const char *blendMode, const FS_RECTF &bbox,
                     const char *baseFont, int fallbackFont)
{
    fz_context *ctx = g.ctx;
    pdf_document *doc = g.doc;
    pdf_obj *dict = g.dict;
    const std::string &text = content.str();
    // These holders live outside the protected block, so an error jumping out of it does not skip
    // their destructors.
    ObjRef resources;
    BufferRef data;
    ObjRef streamDict;
    ObjRef streamRef;
    bool written = false;
    checked(ctx, [&] {
        pdf_obj *ap = pdf_dict_get(ctx, dict, PDF_NAME(AP));
        pdf_obj *normal = pdf_is_dict(ctx, ap) ? pdf_dict_get(ctx, ap, PDF_NAME(N)) : nullptr;
        // Checked before fonts or resources are made, so a refusal adds nothing to the document. A
        // dictionary of states under N is refused as well, because it is not itself a stream.
        if (g.regenerate && !pdf_is_stream(ctx, normal))
            return;
        resources.reset(newResources(ctx, doc, dict, blendMode, baseFont, fallbackFont));
        data.reset(
                fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(text.data()), text.size()));
        if (g.regenerate) {
            // The stream keeps its object number, so anything else referring to it shows the new
            // content too.
            pdf_obj *stream = pdf_resolve_indirect(ctx, normal);
            pdf_update_stream(ctx, doc, stream, data.get(), 0);
            // The new data is stored uncompressed; a filter left from the old data would have
            // readers decode plain operators.
            pdf_dict_del(ctx, stream, PDF_NAME(Filter));
            pdf_dict_del(ctx, stream, PDF_NAME(DecodeParms));
            setFormEntries(ctx, stream, bbox, resources.get());
        } else {
            streamDict.reset(pdf_new_dict(ctx, doc, 6));
            setFormEntries(ctx, streamDict.get(), bbox, resources.get());
            streamRef.reset(pdf_add_stream(ctx, doc, data.get(), streamDict.get(), 0));
            // An existing AP is reused, which keeps its R and D entries; only N is replaced.
            if (!pdf_is_dict(ctx, ap))
                ap = pdf_dict_put_dict(ctx, dict, PDF_NAME(AP), 1);
            pdf_dict_put(ctx, ap, PDF_NAME(N), streamRef.get());
        }
        written = true;
    });
    return written;
}

} // namespace annot
} // namespace vy
