// Content marks of page objects: adding, finding and removing marks, and
// reading and editing their parameters.
#include "content/api_support.h"
#include "core/object_type.h"

#include "core/guarded.h"
#include "core/strings.h"

#include "vypdf_content.h"

#include <algorithm>

namespace {

using namespace vy::content;

// A mark function: under entry(), body(ctx, mark, params) for a mark with
// a parameter dictionary, else the fallback.
template<typename D, typename F>
auto withParams(FPDF_PAGEOBJECTMARK mark, D fallback, F &&body)
{
    using R = decltype(body(std::declval<fz_context *>(), std::declval<MarkItem &>(), std::declval<pdf_obj *>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        MarkItem *m = markOf(mark);
        // A mark without parameters never reaches body, so the callers can use the dictionary
        // without a null check.
        return m && m->params ? body(ctx, *m, m->params.get()) : R(fallback);
    });
}

// Compares addresses only and never reads through m, so a handle belonging to another object is
// simply not found.
bool ownsMark(const PageObject &o, const MarkItem *m)
{
    return std::any_of(o.marks().begin(), o.marks().end(), [m](const auto &item) { return item.get() == m; });
}

} // namespace

extern "C" {

int FPDFPageObj_CountMarks(FPDF_PAGEOBJECT page_object)
{
    return withObject(page_object, -1, [](fz_context *, PageObject &o) { return (int)o.marks().size(); });
}

FPDF_PAGEOBJECTMARK FPDFPageObj_GetMark(FPDF_PAGEOBJECT page_object, unsigned long index)
{
    // The handle is a plain pointer into a shared MarkItem. It does not keep the mark alive; the
    // mark lists holding the item do.
    return withObject(page_object, nullptr, [&](fz_context *, PageObject &o) -> FPDF_PAGEOBJECTMARK {
        return index < o.marks().size() ? markHandleOf(o.marks()[index].get()) : nullptr;
    });
}

FPDF_PAGEOBJECTMARK FPDFPageObj_AddMark(FPDF_PAGEOBJECT page_object, FPDF_BYTESTRING name)
{
    return withObject(page_object, nullptr, [&](fz_context *, PageObject &o) -> FPDF_PAGEOBJECTMARK {
        if (!name)
            return nullptr;
        // The new mark has no parameter dictionary yet; FPDFPageObjMark_SetIntParam makes one on
        // first use. Names are not checked for duplicates, so adding the same name twice gives two
        // marks.
        auto item = std::make_shared<MarkItem>();
        item->name = name;
        // The list takes a share of the item, which is why the handle returned below outlives the
        // local pointer.
        o.mutableMarks().push_back(item);
        o.markDirty();
        return markHandleOf(item.get());
    });
}

FPDF_BOOL FPDFPageObj_RemoveMark(FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) {
        // This test also guarantees that the search below finds the mark; erasing the end iterator
        // would be undefined behaviour.
        if (!mark || !ownsMark(o, markOf(mark)))
            return 0;
        MarkList &marks = o.mutableMarks();
        marks.erase(
                std::find_if(marks.begin(), marks.end(), [&](const auto &item) { return item.get() == markOf(mark); }));
        // If this list held the last share of the item, the caller's handle is dangling from here
        // on.
        o.markDirty();
        return 1;
    });
}

FPDF_PAGEOBJECTMARK VyPDFPageObj_GetMarkByName(FPDF_PAGEOBJECT page_obj, FPDF_BYTESTRING name)
{
    return withObject(page_obj, nullptr, [&](fz_context *, PageObject &o) -> FPDF_PAGEOBJECTMARK {
        if (!name)
            return nullptr;
        // Among marks of the same name the one earliest in the list wins.
        for (auto &m : o.marks())
            if (m->name == name)
                return markHandleOf(m.get());
        return nullptr;
    });
}

FPDF_BOOL FPDFPageObjMark_GetName(FPDF_PAGEOBJECTMARK mark, void *buffer, unsigned long buflen,
                                  unsigned long *out_buflen)
{
    return vy::entry(0, [&](fz_context *) {
        MarkItem *m = markOf(mark);
        // Content names are plain bytes, so the name is taken as UTF-8 when it is valid and as
        // Latin-1 otherwise. The bytes C3 A9 read as é by the first rule, and a lone E9 reads as é
        // by the second.
        if (!m || !out_buflen)
            return 0;
        *out_buflen = vy::copyOutUtf16(vy::isValidUtf8(m->name) ? m->name : vy::latin1ToUtf8(m->name), buffer, buflen);
        return 1;
    });
}

int FPDFPageObjMark_CountParams(FPDF_PAGEOBJECTMARK mark)
{
    // Does not go through withParams, because a mark without parameters has to answer 0 here and
    // only a missing mark -1.
    return vy::entry(-1, [&](fz_context *ctx) {
        MarkItem *m = markOf(mark);
        if (!m)
            return -1;
        int n = 0;
        if (m->params)
            vy::guarded(ctx, [&] { n = pdf_dict_len(ctx, m->params.get()); });
        return n;
    });
}

FPDF_BOOL FPDFPageObjMark_GetParamKey(FPDF_PAGEOBJECTMARK mark, unsigned long index, void *buffer, unsigned long buflen,
                                      unsigned long *out_buflen)
{
    // The index is a position in the dictionary, so positions found earlier may no longer hold
    // after a parameter is added or removed.
    return withParams(mark, 0, [&](fz_context *ctx, MarkItem &, pdf_obj *p) {
        if (!out_buflen)
            return 0;
        const char *key = nullptr;
        vy::guarded(ctx, [&] {
            if ((int)index < pdf_dict_len(ctx, p))
                key = pdf_to_name(ctx, pdf_dict_get_key(ctx, p, (int)index));
        });
        // Null covers both an index past the end and an error raised by MuPDF inside the guarded
        // call.
        if (!key)
            return 0;
        *out_buflen = vy::copyOutUtf16(vy::latin1ToUtf8(key), buffer, buflen);
        return 1;
    });
}

int FPDFPageObjMark_GetParamValueType(FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key)
{
    return withParams(mark, FPDF_OBJECT_UNKNOWN, [&](fz_context *ctx, MarkItem &, pdf_obj *p) {
        // Stays the answer when key is null or the lookup throws.
        int type = FPDF_OBJECT_UNKNOWN;
        if (!key)
            return type;
        vy::guarded(ctx, [&] { type = vy::objectType(ctx, pdf_dict_gets(ctx, p, key), true); });
        return type;
    });
}

FPDF_BOOL FPDFPageObjMark_GetParamIntValue(FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key, int *out_value)
{
    return withParams(mark, 0, [&](fz_context *ctx, MarkItem &, pdf_obj *p) {
        if (!key || !out_value)
            return 0;
        int ok = 0, v = 0;
        vy::guarded(ctx, [&] {
            pdf_obj *o = pdf_dict_gets(ctx, p, key);
            // Only a true integer counts: a real such as 3.0 is refused, not rounded. The separate
            // ok tells a stored 0 from a missing key, and out_value is left alone on failure.
            if (pdf_is_int(ctx, o)) {
                ok = 1;
                v = pdf_to_int(ctx, o);
            }
        });
        if (ok)
            *out_value = v;
        return ok;
    });
}

FPDF_BOOL FPDFPageObjMark_SetIntParam(FPDF_DOCUMENT document, FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark,
                                      FPDF_BYTESTRING key, int value)
{
    return withObject(page_object, 0, [&](fz_context *ctx, PageObject &o) {
        MarkItem *m = markOf(mark);
        // The mark must belong to this very object, since it is this object that is marked dirty
        // below.
        if (!document || !document->pdf || !m || !key || !ownsMark(o, m))
            return 0;
        pdf_document *doc = document->pdf;
        pdf_obj *params = m->params.get();
        // Parameters from the Properties resources are shared: the mark gets
        // a copy of its own.
        const bool copy = !params || !m->propName.empty();
        // The copy is built outside the mark and moved in only after the guarded call succeeds, so
        // an error in MuPDF leaves the mark with its old parameters and its propName.
        vy::ObjRef fresh;
        if (!vy::guarded(ctx, [&] {
                if (copy)
                    fresh.reset(params ? pdf_copy_dict(ctx, pdf_resolve_indirect_chain(ctx, params))
                                       : pdf_new_dict(ctx, doc, 1));
                // The dictionary takes over the new integer, and an existing value under key is
                // replaced.
                pdf_dict_puts_drop(ctx, copy ? fresh.get() : params, key, pdf_new_int(ctx, value));
            }))
            return 0;
        if (copy) {
            // This may release the old dictionary, so params must not be used after it.
            m->params = std::move(fresh);
            // With the name cleared, the mark no longer counts as using the shared resource. For a
            // mark with a propName the first call copies and clears, and a second call finds copy
            // false and edits the mark's own dictionary in place.
            m->propName.clear();
        }
        o.markDirty();
        return 1;
    });
}

FPDF_BOOL FPDFPageObjMark_RemoveParam(FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key)
{
    return withObject(page_object, 0, [&](fz_context *ctx, PageObject &o) {
        MarkItem *m = markOf(mark);
        if (!m || !m->params || !key)
            return 0;
        int had = 0;
        pdf_obj *p = m->params.get();
        vy::guarded(ctx, [&] {
            had = pdf_dict_gets(ctx, p, key) != nullptr;
            if (had)
                pdf_dict_dels(ctx, p, key);
        });
        // Removing a key that is not there returns 0 and does not make the object dirty. Removing
        // the last key leaves an empty dictionary, for which FPDFPageObjMark_CountParams gives 0.
        if (had)
            o.markDirty();
        return had;
    });
}

} // extern "C"
