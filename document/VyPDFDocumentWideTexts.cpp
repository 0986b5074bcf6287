#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFPage.h"
#include "VyPDFTextFragWriterInterface.h"
#include "VyProgressReportInterface.h"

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
        first = qBound(0, p_firstPage, count - 1);
        last = qBound(0, p_lastPage, count - 1);
    }
    if (last < first)
        return unloaded;
    QVector<int> pages;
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
        if (text && (!p_filterByKind || (p_kinds && p_kinds->contains(text->id()))))
            texts.append(text);
    }
    if (texts.isEmpty() || pages.isEmpty())
        return unloaded;
    if (p_progress)
        p_progress->setMaximum(pages.size() * texts.size());
    const bool applying = p_remove == 0;
    for (VyPDFDocumentPrivateData::TextDocument *text : qAsConst(texts)) {
        const int id = text->id();
        if (applying)
            p_writer->prepareWorkingDocument(text);
        for (int index : qAsConst(pages)) {
            if (index == p_skipPage)
                continue;
            const QSharedPointer<VyPDFPage> page = this->page(index, true).toStrongRef();
            if (!page || !page->isLoaded()) {
                if (!unloaded.contains(index))
                    unloaded.append(index);
            } else {
                const int stacking = p_writer->findObjectIndex(page.data(), id);
                p_writer->removeTextObjects(page.data(), id);
                // A watermark's picture goes with its text (and is written
                // anew when applying).
                if (id == VyPDFDocumentPrivateData::Watermark)
                    p_writer->removeImageObject(page.data(), id);
                if (applying && !(index == 0 && text->hideOnTitlePage)) {
                    const QRectF box = page->boundingBox();
                    const VyPDFBasePrivateData::TextDocumentPlacement place =
                            text->placement(index, box.width(), box.height(), page->rotation(),
                                            VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
                    if (place.hasOwnText)
                        p_writer->setWorkingText(place.text);
                    p_writer->setWorkingSize(place.size);
                    if (id == VyPDFDocumentPrivateData::Watermark)
                        p_writer->writeImage(page.data(), item->watermarkTextDocument(), place);
                    const bool afterImage = p_writer->hasImageObject(page.data(), id);
                    // The placement's rotation: the page's quarter turns, and
                    // for a watermark its own angle besides.
                    p_writer->writeTextDocument(page.data(), id, place.position, place.rotation, afterImage, stacking);
                }
                p_writer->commitPage(page.data());
            }
            if (p_progress)
                p_progress->advance(1);
        }
    }
    return unloaded;
}

namespace {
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

std::unique_ptr<VyPDFTextFragWriterInterface> VyPDFTextFragWriterInterface::create()
{
    return writerFactory() ? writerFactory()() : nullptr;
}
