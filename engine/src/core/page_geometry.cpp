/*
 * Works out a page's boxes, size, rotation and matrix from its dictionary, climbing the Parent
 * chain for inherited keys. The full geometry is built from the attribute, box and rotation
 * readers: fallbacks and clipping come first, then the quarter turn, and UserUnit last. The
 * display matrix takes that finished geometry and fits it to a device rectangle. Materializing
 * writes the effective values back into the page where it has no entry of its own. Nothing is
 * cached between calls.
 */
#include "core/page_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vy {

PageRect PageRect::intersected(const PageRect &o) const
{
    PageRect r;
    r.left = std::max(left, o.left);
    r.bottom = std::max(bottom, o.bottom);
    r.right = std::min(right, o.right);
    r.top = std::min(top, o.top);
    // Boxes that merely share an edge keep their coordinates with no extent; isEmpty() reports
    // those as empty too.
    if (r.left > r.right || r.bottom > r.top)
        r = PageRect();
    return r;
}

pdf_obj *GetPageAttrFromDict(fz_context *ctx, const char *name, pdf_obj *page)
{
    page = pdf_resolve_indirect(ctx, page);
    if (!pdf_is_dict(ctx, page) || !name)
        return nullptr;
    const bool inheritable = !std::strcmp(name, "CropBox") || !std::strcmp(name, "MediaBox")
                             || !std::strcmp(name, "Resources") || !std::strcmp(name, "Rotate");
    if (!inheritable)
        return pdf_dict_gets(ctx, page, name);
    std::vector<pdf_obj *> visited;
    pdf_obj *node = page;
    while (pdf_is_dict(ctx, node)) {
        // A Parent chain that loops brings back a pointer already seen; without this check the
        // walk would not end.
        if (std::find(visited.begin(), visited.end(), node) != visited.end())
            break;
        visited.push_back(node);
        // The nearest value wins, starting with the page's own.
        if (pdf_obj *v = pdf_dict_gets(ctx, node, name))
            return v;
        node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
    }
    return nullptr;
}

PageRect GetPageBoxFromDict(fz_context *ctx, const char *name, pdf_obj *page)
{
    PageRect r;
    if (!name)
        return r;
    static const char *const kBoxes[] = {"ArtBox", "BleedBox", "CropBox", "MediaBox", "TrimBox"};
    if (std::none_of(std::begin(kBoxes), std::end(kBoxes), [name](const char *b) { return !std::strcmp(b, name); }))
        return r;
    pdf_obj *arr = GetPageAttrFromDict(ctx, name, page);
    // An array of any length other than four also counts as missing.
    if (!pdf_is_array(ctx, arr) || pdf_array_len(ctx, arr) != 4)
        return r;
    const float x0 = pdf_array_get_real(ctx, arr, 0), y0 = pdf_array_get_real(ctx, arr, 1);
    const float x1 = pdf_array_get_real(ctx, arr, 2), y1 = pdf_array_get_real(ctx, arr, 3);
    // The corners may come in either order: [612 792 0 0] gives left 0, bottom 0, right 612, top
    // 792.
    r.left = std::min(x0, x1);
    r.right = std::max(x0, x1);
    r.bottom = std::min(y0, y1);
    r.top = std::max(y0, y1);
    return r;
}

int GetPageRotationFromDict(fz_context *ctx, pdf_obj *page)
{
    pdf_obj *rot = GetPageAttrFromDict(ctx, "Rotate", page);
    // Division drops the remainder: 450 gives 5 and then 1, 45 gives 0, and -90 gives -1, which
    // the next step turns into 3. A missing Rotate reads as 0.
    int turns = pdf_to_int(ctx, rot) / 90 % 4;
    if (turns < 0)
        turns += 4;
    return turns;
}

PageGeometry GetPageGeometryFromDict(fz_context *ctx, pdf_obj *page)
{
    PageGeometry g;
    g.mediaBox = GetPageBoxFromDict(ctx, "MediaBox", page);
    // Settled first because the other boxes fall back on this one or are clipped to it.
    if (g.mediaBox.isEmpty()) {
        g.mediaBox.left = 0;
        g.mediaBox.bottom = 0;
        g.mediaBox.right = 612;
        g.mediaBox.top = 792;
    }
    g.cropBox = GetPageBoxFromDict(ctx, "CropBox", page);
    // With a MediaBox of 0 0 612 792, a CropBox of -10 -10 600 800 becomes 0 0 600 792. One lying
    // wholly outside becomes all zeros, which gives a page of no size.
    g.cropBox = g.cropBox.isEmpty() ? g.mediaBox : g.cropBox.intersected(g.mediaBox);
    g.boundingBox = g.cropBox;
    // A missing box takes the crop box, but a present one is clipped to the media box only, so it
    // may reach beyond the crop box.
    auto other = [&](const char *name) {
        PageRect r = GetPageBoxFromDict(ctx, name, page);
        return r.isEmpty() ? g.cropBox : r.intersected(g.mediaBox);
    };
    g.bleedBox = other("BleedBox");
    g.trimBox = other("TrimBox");
    g.artBox = other("ArtBox");

    const PageRect &bb = g.boundingBox;
    g.width = bb.right - bb.left;
    g.height = bb.top - bb.bottom;
    g.rotation = GetPageRotationFromDict(ctx, page);
    PageMatrix &m = g.matrix;
    // A point maps to (a*x + c*y + e, b*x + d*y + f). Each case turns the box clockwise and shifts
    // it so that its lower-left corner is again at the origin.
    switch (g.rotation) {
    case 0:
        m = {1, 0, 0, 1, -bb.left, -bb.bottom};
        break;
    case 1:
        std::swap(g.width, g.height);
        // For a box of 0 0 612 792, the point (0, 0) goes to (0, 612), the upper-left corner of
        // the turned 792 by 612 page.
        m = {0, -1, 1, 0, -bb.bottom, bb.right};
        break;
    case 2:
        m = {-1, 0, 0, -1, bb.right, bb.top};
        break;
    default:
        std::swap(g.width, g.height);
        m = {0, 1, -1, 0, bb.top, -bb.left};
        break;
    }
    // UserUnit: the size of one user space unit in points (not inherited).
    pdf_obj *unit = pdf_dict_get(ctx, pdf_resolve_indirect(ctx, page), PDF_NAME(UserUnit));
    if (pdf_is_number(ctx, unit) && pdf_to_real(ctx, unit) > 0 && std::isfinite(pdf_to_real(ctx, unit))) {
        const float u = pdf_to_real(ctx, unit);
        g.userUnit = u;
        g.width *= u;
        g.height *= u;
        // Scaled together with the size, so the matrix still fills the page exactly. With UserUnit
        // 2, (612, 792) maps to (1224, 1584). The boxes themselves stay in user space units.
        m = {m.a * u, m.b * u, m.c * u, m.d * u, m.e * u, m.f * u};
    }
    return g;
}

void MaterializeInheritedPageAttributes(fz_context *ctx, pdf_document *doc, pdf_obj *page)
{
    page = pdf_resolve_indirect(ctx, page);
    if (!pdf_is_dict(ctx, page))
        return;
    // Taken before anything is written, so all values come from the dictionary as it was.
    const PageGeometry g = GetPageGeometryFromDict(ctx, page);
    auto putBox = [&](pdf_obj *key, const PageRect &r) {
        pdf_obj *arr = pdf_dict_put_array(ctx, page, key, 4);
        pdf_array_push_real(ctx, arr, r.left);
        pdf_array_push_real(ctx, arr, r.bottom);
        pdf_array_push_real(ctx, arr, r.right);
        pdf_array_push_real(ctx, arr, r.top);
    };
    // Only absent keys are filled in; an entry the page already has is kept as it stands, even
    // when the geometry clipped or replaced it.
    if (!pdf_dict_get(ctx, page, PDF_NAME(MediaBox)))
        putBox(PDF_NAME(MediaBox), g.mediaBox);
    if (!pdf_dict_get(ctx, page, PDF_NAME(CropBox)))
        putBox(PDF_NAME(CropBox), g.cropBox);
    if (!pdf_dict_get(ctx, page, PDF_NAME(Rotate)))
        pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), g.rotation * 90);
    if (!pdf_dict_get(ctx, page, PDF_NAME(Resources))) {
        pdf_obj *inherited = GetPageAttrFromDict(ctx, "Resources", page);
        pdf_obj *copy = nullptr;
        pdf_obj *ref = nullptr;
        // These change inside fz_try and are read after a possible longjmp; without fz_var their
        // values could be lost.
        fz_var(copy);
        fz_var(ref);
        fz_try(ctx)
        {
            // When no ancestor has Resources, or the value is not a dictionary, the page gets a
            // new empty one.
            if (pdf_is_dict(ctx, inherited))
                copy = pdf_deep_copy_obj(ctx, inherited);
            else
                copy = pdf_new_dict(ctx, doc, 4);
            ref = pdf_add_object(ctx, doc, copy);
            pdf_dict_put(ctx, page, PDF_NAME(Resources), ref);
        }
        fz_always(ctx)
        {
            // Runs on success and on failure. The document and the page hold their own references
            // by now, so only the local ones go.
            pdf_drop_obj(ctx, ref);
            pdf_drop_obj(ctx, copy);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    }
}

// The display matrix: page space to the device rectangle (x, y, w, h)
// turned by rotate quarter turns clockwise.
fz_matrix DisplayMatrix(const PageGeometry &g, int x, int y, int w, int h, int rotate)
{
    // Avoids dividing by zero below.
    if (g.width <= 0 || g.height <= 0)
        return fz_identity;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Three page corners are placed on the device, where y grows downwards: (x0, y0) is the lower
    // left, (x1, y1) the upper left and (x2, y2) the lower right. For odd turns the page's width
    // runs along h.
    switch (((rotate % 4) + 4) % 4) {
    case 0:
        x0 = x, y0 = y + h, x1 = x, y1 = y, x2 = x + w, y2 = y + h;
        break;
    case 1:
        x0 = x, y0 = y, x1 = x + w, y1 = y, x2 = x, y2 = y + h;
        break;
    case 2:
        x0 = x + w, y0 = y, x1 = x + w, y1 = y + h, x2 = x, y2 = y;
        break;
    default:
        x0 = x + w, y0 = y + h, x1 = x, y1 = y + h, x2 = x + w, y2 = y;
        break;
    }
    const fz_matrix pm = {g.matrix.a, g.matrix.b, g.matrix.c, g.matrix.d, g.matrix.e, g.matrix.f};
    // For a 612 by 792 page drawn unturned into 306 by 396 at 0, 0, this is {0.5, 0, 0, -0.5, 0,
    // 396}, which takes (612, 792) to (306, 0).
    const fz_matrix dm = {(x2 - x0) / g.width, (y2 - y0) / g.width, (x1 - x0) / g.height, (y1 - y0) / g.height, x0, y0};
    // The left matrix applies first: user space to page space, then page space to the device.
    return fz_concat(pm, dm);
}

} // namespace vy
