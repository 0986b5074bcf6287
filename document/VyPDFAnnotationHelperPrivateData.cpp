// Which of the editor's own text boxes and placed signs lies under a point
// of a page, and which one a page object was written for (by its marks
// XXVYPDF_TextFrag "DocId" and XXVYPDF_Sign "SignId").
#include "VyPDFAnnotationHelper.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include <fpdf_pageobj.h>
#include <vypdf_content.h>

namespace {

using BaseTextDocument = VyPDFBasePrivateData::BaseTextDocument;

// The loaded page at the index and its private data, or nulls.
struct PageData
{
    // The strong reference keeps the page alive while its private data is being used.
    QSharedPointer<VyPDFPage> page;
    VyPDFPagePrivateData *data = nullptr;
};

// Both members stay null for a null document, a negative index or a page that yields no strong
// reference, so callers need to test only the member they use.
PageData pageData(VyPDFDocument *p_document, int p_pageIndex)
{
    PageData d;
    if (!p_document || p_pageIndex < 0)
        return d;
    d.page = p_document->page(p_pageIndex, true).toStrongRef();
    d.data = d.page ? d.page->privateData() : nullptr;
    return d;
}

// The outline of a text document on a page, as the hit tests take it.
bool placedContains(BaseTextDocument *p_textDocument, const VyPDFPage &p_page, int p_pageIndex, const QPointF &p_point)
{
    const QRectF box = p_page.boundingBox();
    // Worked out anew on each call from the page's current box and rotation, so the outline
    // follows a page that has been turned or resized. Nothing is cached that would have to be
    // invalidated.
    const VyPDFBasePrivateData::TextDocumentPlacement placement =
            p_textDocument->placementInBox(box, p_pageIndex, p_page.rotation(), BaseTextDocument::LargerSize, QSizeF());
    return placement.polygon().containsPoint(p_point, Qt::WindingFill);
}

// The integer parameter of a mark of a text, path or image object.
bool markedId(FPDF_PAGEOBJECT p_object, const char *p_mark, const char *p_key, int &p_id)
{
    if (!p_object)
        return false;
    VyPDFEngineLocker locker;
    const int type = FPDFPageObj_GetType(p_object);
    if (type != FPDF_PAGEOBJ_TEXT && type != FPDF_PAGEOBJ_PATH && type != FPDF_PAGEOBJ_IMAGE)
        return false;
    FPDF_PAGEOBJECTMARK mark = VyPDFPageObj_GetMarkByName(p_object, p_mark);
    // True only if the object has the mark and the mark has an integer under the key. The callers
    // read p_id only after a true result.
    return mark && FPDFPageObjMark_GetParamIntValue(mark, p_key, &p_id);
}

} // namespace

// Collects the candidates from front to back and returns the first whose outline holds the point.
// Both the document's shared boxes and the page's own item must be available, otherwise the result
// is null.
BaseTextDocument *VyPDFAnnotationHelper::textBoxAt(VyPDFDocument *p_document, int p_pageIndex, const QPointF &p_point)
{
    VyPDFDocumentPrivateData *documentData = p_document && p_pageIndex >= 0 ? p_document->privateData() : nullptr;
    VyPDFDocumentPrivateData::TextDocumentsItem *shared = documentData ? documentData->textDocumentsItem() : nullptr;
    const PageData d = pageData(p_document, p_pageIndex);
    VyPDFPagePrivateData::TextDocumentsItem *own = d.data ? d.data->textDocumentsItem() : nullptr;
    if (!shared || !own)
        return nullptr;
    using Data = VyPDFDocumentPrivateData;
    const Data::WatermarkTextDocument *watermark = shared->watermarkTextDocument();
    QList<BaseTextDocument *> candidates;
    candidates << shared->textDocument(Data::AutoPageNumbering) << shared->textDocument(Data::Header)
               << shared->textDocument(Data::Footer);
    // Arrangement 1 puts the watermark ahead of the page's own boxes, arrangement 0 behind them.
    // With own boxes A and B, arrangement 1 tests page numbering, header, footer, watermark, B, A;
    // arrangement 0 tests the watermark after A.
    if (watermark && watermark->arrangement() == 1)
        candidates << shared->textDocument(Data::Watermark);
    const QList<VyPDFPagePrivateData::TextDocument *> &boxes = own->textDocuments();
    // From the last to the first, so of two overlapping boxes the later one in the list wins.
    for (int i = boxes.size() - 1; i >= 0; --i)
        candidates << boxes.at(i);
    if (watermark && watermark->arrangement() == 0)
        candidates << shared->textDocument(Data::Watermark);
    for (BaseTextDocument *candidate : qAsConst(candidates)) {
        // Entries may be null, for instance a shared box that is not there. The page is certain to
        // exist here, since own was reached through it.
        if (candidate && placedContains(candidate, *d.page, p_pageIndex, p_point))
            return candidate;
    }
    return nullptr;
}

// Searches from the end of the list, so the later of two overlapping signs is returned.
VyPDFPagePrivateData::Sign *VyPDFAnnotationHelper::signAt(VyPDFDocument *p_document, int p_pageIndex,
                                                          const QPointF &p_point)
{
    const PageData d = pageData(p_document, p_pageIndex);
    VyPDFPagePrivateData::SignsItem *signs = d.data ? d.data->signsItem() : nullptr;
    if (!signs)
        return nullptr;
    for (int i = signs->signs().size() - 1; i >= 0; --i) {
        if (signContains(signs->signs().at(i), p_point))
            return signs->signs().at(i);
    }
    return nullptr;
}

// Negative ids name the boxes shared by the whole document, ids from 0 up the page's own boxes.
// The page must exist in both cases, even though a shared box is not looked up through it.
BaseTextDocument *VyPDFAnnotationHelper::textBoxById(VyPDFDocument *p_document, int p_id, int p_pageIndex)
{
    const PageData d = pageData(p_document, p_pageIndex);
    if (!d.page)
        return nullptr;
    if (p_id < 0) {
        VyPDFDocumentPrivateData *documentData = p_document->privateData();
        VyPDFDocumentPrivateData::TextDocumentsItem *shared =
                documentData ? documentData->textDocumentsItem() : nullptr;
        return shared ? shared->textDocument(p_id) : nullptr;
    }
    VyPDFPagePrivateData::TextDocumentsItem *own = d.data ? d.data->textDocumentsItem() : nullptr;
    return own ? own->textDocumentById(p_id) : nullptr;
}

BaseTextDocument *VyPDFAnnotationHelper::textBoxOfObject(VyPDFDocument *p_document, FPDF_PAGEOBJECT p_object,
                                                         int p_pageIndex)
{
    int id = 0;
    // The order matters: markedId fills in the id, and only its success lets the lookup below use
    // it. Otherwise the initial 0 would be taken for one of the page's own boxes.
    if (!p_document || p_pageIndex < 0 || !markedId(p_object, "XXVYPDF_TextFrag", "DocId", id))
        return nullptr;
    return textBoxById(p_document, id, p_pageIndex);
}

// Unlike text boxes, signs have no shared range: the id is looked up among the signs of the given
// page only.
VyPDFPagePrivateData::Sign *VyPDFAnnotationHelper::signOfObject(VyPDFDocument *p_document, FPDF_PAGEOBJECT p_object,
                                                                int p_pageIndex)
{
    int id = 0;
    if (!p_document || p_pageIndex < 0 || !markedId(p_object, "XXVYPDF_Sign", "SignId", id))
        return nullptr;
    const PageData d = pageData(p_document, p_pageIndex);
    VyPDFPagePrivateData::SignsItem *signs = d.data ? d.data->signsItem() : nullptr;
    return signs ? signs->signById(id) : nullptr;
}

// Serves shared and own boxes alike, because the outline is computed for the page passed in. A
// page that is not loaded never contains the point.
bool VyPDFAnnotationHelper::textBoxContains(VyPDFDocument *p_document, BaseTextDocument *p_textDocument,
                                            int p_pageIndex, const QPointF &p_point)
{
    if (!p_document || !p_textDocument || p_pageIndex < 0)
        return false;
    const PageData d = pageData(p_document, p_pageIndex);
    return d.page && d.page->isLoaded() && placedContains(p_textDocument, *d.page, p_pageIndex, p_point);
}

// A null sign is a miss, so the result of signOfObject can be passed straight in.
bool VyPDFAnnotationHelper::signContains(const VyPDFPagePrivateData::Sign *p_sign, const QPointF &p_point)
{
    return p_sign && p_sign->polygon().containsPoint(p_point, Qt::WindingFill);
}
