/*
 * Writes, rewrites or removes the document-wide texts, such as a watermark, on a chosen set of
 * pages. The page range, page list and kind filter are first reduced to plain lists of pages and
 * texts. Then, inside one engine content batch, each page has its old objects removed, new ones
 * written when applying, and its content committed once. The actual drawing goes through a writer
 * interface, which is created by a factory that has to be set beforehand.
 */
#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFPage.h"
#include "VyPDFTextFragWriterInterface.h"
#include "VyProgressReportInterface.h"

#include <vypdf_content.h>

namespace {

// A batch of page rewrites in the engine for the scope.
class ContentBatch
{
public:
    // Begin and end are tied to the object's lifetime, so the batch is closed on every way out of
    // the scope.
    explicit ContentBatch(FPDF_DOCUMENT p_document) : m_document(p_document) { VyPDFDoc_BeginContentBatch(m_document); }
    ~ContentBatch() { VyPDFDoc_EndContentBatch(m_document); }
    Q_DISABLE_COPY(ContentBatch)

private:
    FPDF_DOCUMENT m_document;
};

// Removes one text's objects from the page and, when applying, writes it
// at its placement (nothing is regenerated).
void applyText(VyPDFTextFragWriterInterface *p_writer, VyPDFPage *p_page,
               VyPDFDocumentPrivateData::TextDocument *p_text, bool p_applying)
{
    const int id = p_text->id();
    const int index = p_page->index();
    // Looked up before the old objects are removed, since afterwards their place in the stacking
    // order could no longer be found. The new text is written with this index.
    const int stacking = p_writer->findObjectIndex(p_page, id);
    p_writer->removeTextObjects(p_page, id);
    // A watermark's picture goes with its text (and is written anew when
    // applying).
    const bool watermark = id == VyPDFDocumentPrivateData::Watermark;
    if (watermark)
        p_writer->removeImageObject(p_page, id);
    // On page 0 a text hidden on the title page still has its old objects removed above; it is
    // just not written again.
    if (!p_applying || (index == 0 && p_text->hideOnTitlePage))
        return;
    const QRectF box = p_page->boundingBox();
    const VyPDFBasePrivateData::TextDocumentPlacement place = p_text->placementInBox(
            box, index, p_page->rotation(), VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
    if (place.hasOwnText)
        p_writer->setWorkingText(id, place.text);
    p_writer->setWorkingSize(id, place.size);
    if (watermark)
        p_writer->writeImage(p_page, dynamic_cast<VyPDFDocumentPrivateData::WatermarkTextDocument *>(p_text), place);
    // Asked after writeImage, so a picture written just now is taken into account.
    const bool afterImage = p_writer->hasImageObject(p_page, id);
    // The placement's rotation: the page's quarter turns, and for a
    // watermark its own angle besides.
    p_writer->writeTextDocument(p_page, id, place.position, place.rotation, afterImage, stacking);
}

} // namespace

// Returns the indexes of pages that could not be loaded; an empty list also results when there was
// nothing to do. A p_remove of 0 applies the texts, any other value only removes them.
QList<int> VyPDFDocument::applyDocumentWideTexts(VyPDFTextFragWriterInterface *p_writer,
                                                 VyProgressReportInterface *p_progress, int p_remove,
                                                 bool p_filterByKind, const QSet<int> *p_kinds, bool p_hasRange,
                                                 int p_firstPage, int p_lastPage, bool p_usePageList,
                                                 const QVector<int> *p_pageList, int p_skipPage)
{
    QList<int> unloaded;
    VyPDFDocumentPrivateData *data = privateData();
    VyPDFDocumentPrivateData::TextDocumentsItem *item = data ? data->textDocumentsItem() : nullptr;
    if (!item || !p_writer)
        return unloaded;
    const int count = pageCount();
    int first = 0;
    int last = count - 1;
    if (p_hasRange) {
        if (p_lastPage < p_firstPage || p_lastPage < 0 || p_firstPage >= count)
            return unloaded;
        // The range is clipped to the document: with 10 pages, 7 to 20 becomes 7 to 9. A range
        // wholly outside has already returned above.
        first = qBound(0, p_firstPage, count - 1);
        last = qBound(0, p_lastPage, count - 1);
    }
    if (last < first)
        return unloaded;
    QVector<int> pages;
    // The list keeps its own order but loses duplicates and pages outside the range. With a range
    // of 0 to 9, the list 3, 1, 3, 12 becomes 3, 1.
    if (p_usePageList && p_pageList) {
        QSet<int> seen;
        for (int index : *p_pageList) {
            if (index >= first && index <= last && !seen.contains(index)) {
                seen.insert(index);
                pages.append(index);
            }
        }
    } else {
        for (int i = first; i <= last; ++i)
            pages.append(i);
    }
    QList<VyPDFDocumentPrivateData::TextDocument *> texts;
    for (VyPDFDocumentPrivateData::TextDocument *text : item->textDocuments()) {
        // Filtering by kind with a null p_kinds selects no text, so the function then returns
        // without touching a page.
        if (text && (!p_filterByKind || (p_kinds && p_kinds->contains(text->id()))))
            texts.append(text);
    }
    if (texts.isEmpty() || pages.isEmpty())
        return unloaded;
    if (p_progress)
        p_progress->setMaximum(pages.size() * texts.size());
    const bool applying = p_remove == 0;
    if (applying) {
        for (VyPDFDocumentPrivateData::TextDocument *text : qAsConst(texts))
            p_writer->prepareWorkingDocument(text);
    }
    // Every text of a page is written before its content is regenerated
    // once; a page loaded only for this pass is let go right after, so
    // memory does not grow with the document.
    ContentBatch batch(handle());
    for (int index : qAsConst(pages)) {
        if (index == p_skipPage)
            continue;
        const bool wasLoaded = isPageLoaded(index);
        {
            // The inner block ends this strong reference before releasePage is called.
            const QSharedPointer<VyPDFPage> page = this->page(index, true).toStrongRef();
            if (!page || !page->isLoaded()) {
                unloaded.append(index);
            } else {
                for (VyPDFDocumentPrivateData::TextDocument *text : qAsConst(texts))
                    applyText(p_writer, page.data(), text, applying);
                p_writer->commitPage(page.data());
            }
        }
        if (!wasLoaded)
            releasePage(index);
        if (p_progress)
            p_progress->advance(texts.size());
    }
    return unloaded;
}

namespace {
// A function-local static is built on first use, so setFactory also works when called during
// another source file's static initialization.
VyPDFTextFragWriterInterface::Factory &writerFactory()
{
    static VyPDFTextFragWriterInterface::Factory factory;
    return factory;
}
} // namespace

void VyPDFTextFragWriterInterface::setFactory(const Factory &p_factory)
{
    writerFactory() = p_factory;
}

// Gives null when no factory is set; applyDocumentWideTexts accepts a null writer and returns at
// once.
std::unique_ptr<VyPDFTextFragWriterInterface> VyPDFTextFragWriterInterface::create()
{
    return writerFactory() ? writerFactory()() : nullptr;
}
