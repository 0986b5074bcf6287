// Creating, finding and removing annotations, by page handle or by
// document and page index, and the annotation contexts of loaded pages.
#include "annot/api_support.h"

#include "core/page.h"

namespace {

using namespace vy::annot;

// A new indirect annotation of subtype at the end of the page's Annots
// (made when missing); its number goes to num. Throws MuPDF errors.
pdf_obj *createAnnot(fz_context *ctx, pdf_document *doc, pdf_obj *pageObj, int subtype, int &num)
{
    pdf_obj *ref = pdf_add_new_dict(ctx, doc, 4);
    pdf_obj *dict = nullptr;
    fz_try(ctx)
    {
        dict = pdf_resolve_indirect(ctx, ref);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Annot));
        pdf_dict_put_name(ctx, dict, PDF_NAME(Subtype), subtypeName(subtype));
        pdf_obj *annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
        if (!pdf_is_array(ctx, annots))
            annots = pdf_dict_put_array(ctx, pageObj, PDF_NAME(Annots), 1);
        pdf_array_push(ctx, annots, ref);
        num = pdf_to_num(ctx, ref);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return dict;
}

// The Annots array of a page dictionary (null when missing) and its size.
pdf_obj *annotsOf(fz_context *ctx, pdf_obj *pageObj, int &count)
{
    pdf_obj *annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
    count = pdf_is_array(ctx, annots) ? pdf_array_len(ctx, annots) : 0;
    return count > 0 ? annots : nullptr;
}

// The position of dict in the page's Annots, or -1 (also without page or
// dictionary). Throws EngineError.
int indexIn(fz_context *ctx, pdf_obj *pageObj, pdf_obj *dict)
{
    int index = -1;
    if (!pageObj || !dict)
        return index;
    vy::checked(ctx, [&] {
        int n = 0;
        pdf_obj *annots = annotsOf(ctx, pageObj, n);
        for (int i = 0; i < n && index < 0; ++i)
            if (pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, i)) == dict)
                index = i;
    });
    return index;
}

// The index-th entry of the page's Annots: false when out of range;
// otherwise the object it names (null when none) and its number (0 for a
// direct entry). Throws EngineError.
bool entryAt(fz_context *ctx, pdf_obj *pageObj, int index, pdf_obj *&object, int &num)
{
    bool found = false;
    vy::checked(ctx, [&] {
        int n = 0;
        pdf_obj *annots = annotsOf(ctx, pageObj, n);
        if (index < 0 || index >= n)
            return;
        pdf_obj *entry = pdf_array_get(ctx, annots, index);
        num = pdf_is_indirect(ctx, entry) ? pdf_to_num(ctx, entry) : 0;
        object = pdf_resolve_indirect(ctx, entry);
        found = true;
    });
    return found;
}

// The dictionary of the index-th entry and its number; null when it is
// not a dictionary. Throws EngineError.
pdf_obj *annotAt(fz_context *ctx, pdf_obj *pageObj, int index, int &num)
{
    pdf_obj *object = nullptr;
    int isDict = 0;
    if (entryAt(ctx, pageObj, index, object, num))
        vy::checked(ctx, [&] { isDict = pdf_is_dict(ctx, object); });
    return isDict ? object : nullptr;
}

// Takes the index-th entry out of the page's Annots; an indirect entry's
// object is deleted with its number recorded. Throws EngineError.
bool removeAt(fz_context *ctx, FPDF_DOCUMENT document, pdf_obj *pageObj, int index)
{
    pdf_obj *object = nullptr;
    int num = 0;
    if (!entryAt(ctx, pageObj, index, object, num))
        return false;
    markRemoved(object);
    if (num > 0)
        vy::deleteIndirectObject(ctx, document, num, true);
    vy::checked(ctx, [&] {
        int n = 0;
        pdf_obj *annots = annotsOf(ctx, pageObj, n);
        if (index < n)
            pdf_array_delete(ctx, annots, index);
    });
    return true;
}

bool isOpenPage(FPDF_PAGE page)
{
    return page && page->doc && page->doc->pdf && page->obj;
}

// The page dictionary at page_index, or null. Throws EngineError.
pdf_obj *pageAt(fz_context *ctx, FPDF_DOCUMENT document, int pageIndex)
{
    pdf_obj *obj = nullptr;
    if (document && document->pdf && pageIndex >= 0)
        vy::checked(ctx, [&] { obj = vy::pageObjectAt(ctx, document, pageIndex); });
    return obj;
}

int annotCount(fz_context *ctx, pdf_obj *pageObj)
{
    int n = 0;
    if (pageObj)
        vy::checked(ctx, [&] { annotsOf(ctx, pageObj, n); });
    return n;
}

} // namespace

extern "C" {

FPDF_BOOL FPDFAnnot_IsSupportedSubtype(FPDF_ANNOTATION_SUBTYPE subtype)
{
    return isSupported(subtype);
}

FPDF_BOOL VyPDFAnnot_IsTextMarkupSubtype(FPDF_ANNOTATION_SUBTYPE subtype)
{
    return isTextMarkup(subtype);
}

FPDF_ANNOTATION FPDFPage_CreateAnnot(FPDF_PAGE page, FPDF_ANNOTATION_SUBTYPE subtype)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_ANNOTATION {
        if (!isOpenPage(page) || !isCreatable(subtype))
            return nullptr;
        int num = 0;
        pdf_obj *dict = nullptr;
        vy::checked(ctx, [&] { dict = createAnnot(ctx, page->doc->pdf, page->obj, subtype, num); });
        return newContext(page, handleOf(page->doc, dict, num));
    });
}

VYPDF_ANNOTDICT VyPDFPage_CreateAnnotDict(FPDF_DOCUMENT document, int page_index, FPDF_ANNOTATION_SUBTYPE subtype)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> VYPDF_ANNOTDICT {
        pdf_obj *pageObj = pageAt(ctx, document, page_index);
        if (!pageObj || !isCreatable(subtype))
            return nullptr;
        int num = 0;
        pdf_obj *dict = nullptr;
        vy::checked(ctx, [&] { dict = createAnnot(ctx, document->pdf, pageObj, subtype, num); });
        return handleOf(document, dict, num);
    });
}

FPDF_ANNOTATION_SUBTYPE VyPDFAnnotDict_GetSubtype(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) { return subtypeOf(ctx, a); });
}

FPDF_ANNOTATION_SUBTYPE FPDFAnnot_GetSubtype(FPDF_ANNOTATION annot)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) { return subtypeOf(ctx, a); });
}

FPDF_LINK VyPDFAnnotDict_AsLink(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, nullptr, [&](fz_context *ctx, const Annot &a) -> FPDF_LINK {
        return subtypeOf(ctx, a) == FPDF_ANNOT_LINK ? reinterpret_cast<FPDF_LINK>(a.dict) : nullptr;
    });
}

int VyPDFPage_GetAnnotDictCount(FPDF_DOCUMENT document, int page_index)
{
    return vy::entry(0, [&](fz_context *ctx) { return annotCount(ctx, pageAt(ctx, document, page_index)); });
}

int FPDFPage_GetAnnotCount(FPDF_PAGE page)
{
    return vy::entry(0, [&](fz_context *ctx) { return isOpenPage(page) ? annotCount(ctx, page->obj) : 0; });
}

VYPDF_ANNOTDICT VyPDFPage_GetAnnotDict(FPDF_DOCUMENT document, int page_index, int index)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> VYPDF_ANNOTDICT {
        pdf_obj *pageObj = pageAt(ctx, document, page_index);
        int num = 0;
        pdf_obj *dict = pageObj ? annotAt(ctx, pageObj, index, num) : nullptr;
        return handleOf(document, dict, num);
    });
}

FPDF_ANNOTATION FPDFPage_GetAnnot(FPDF_PAGE page, int index)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_ANNOTATION {
        if (!isOpenPage(page))
            return nullptr;
        int num = 0;
        pdf_obj *dict = annotAt(ctx, page->obj, index, num);
        return newContext(page, handleOf(page->doc, dict, num));
    });
}

int VyPDFPage_GetAnnotDictIndex(FPDF_DOCUMENT document, int page_index, VYPDF_ANNOTDICT dict)
{
    return vy::entry(
            -1, [&](fz_context *ctx) { return indexIn(ctx, pageAt(ctx, document, page_index), currentObjOf(dict)); });
}

int FPDFPage_GetAnnotIndex(FPDF_PAGE page, FPDF_ANNOTATION annot)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        return isOpenPage(page) && annot ? indexIn(ctx, page->obj, currentObjOf(annot->dict)) : -1;
    });
}

void FPDFPage_CloseAnnot(FPDF_ANNOTATION annot)
{
    // Frees the context even after the library ended.
    vy::entry<vy::Needs::Lock>([&](fz_context *) { delete annot; });
}

FPDF_BOOL FPDFPage_RemoveAnnot(FPDF_PAGE page, int index)
{
    return vy::entry(0,
                     [&](fz_context *ctx) { return isOpenPage(page) && removeAt(ctx, page->doc, page->obj, index); });
}

FPDF_BOOL VyPDFPage_RemoveAnnotDictAt(FPDF_DOCUMENT document, int page_index, int index)
{
    return vy::entry(0, [&](fz_context *ctx) {
        pdf_obj *pageObj = pageAt(ctx, document, page_index);
        return pageObj && removeAt(ctx, document, pageObj, index);
    });
}

FPDF_BOOL VyPDFPage_RemoveAnnotDict(FPDF_DOCUMENT document, int page_index, VYPDF_ANNOTDICT dict)
{
    return vy::entry(0, [&](fz_context *ctx) {
        pdf_obj *pageObj = pageAt(ctx, document, page_index);
        const int index = indexIn(ctx, pageObj, currentObjOf(dict));
        return index >= 0 && removeAt(ctx, document, pageObj, index);
    });
}

FPDF_BOOL VyPDFPage_RemoveAnnotation(FPDF_PAGE page, FPDF_ANNOTATION annot)
{
    return vy::entry(0, [&](fz_context *ctx) {
        const int index = isOpenPage(page) && annot ? indexIn(ctx, page->obj, currentObjOf(annot->dict)) : -1;
        return index >= 0 && removeAt(ctx, page->doc, page->obj, index);
    });
}

} // extern "C"
