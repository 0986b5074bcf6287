/*
 * Puts document-wide texts and watermark pictures onto single pages by way of the fragment writer.
 * A text is handled by its id: prepareWorkingDocument loads the stored data into a working copy,
 * setWorkingText and setWorkingSize may change that copy, and writeTextDocument puts it onto a
 * page. Without a prepared copy these later steps do nothing. The removal of a picture is only
 * noted at first and carried out by writeImage or commitPage, so commitPage has to come last for a
 * page.
 */
#include "VyPDFDocumentWideTextWriter.h"

#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyTextBlock.h"

#include <fpdf_pageobj.h>

#include <QImage>

// Turns the insertion point, which names the object before the text, into a place in the page's
// object list. With that object at index 4 the result is 5; 0 means the front of the page, and -1
// that no place was found or that the object is not in the list.
int VyPDFDocumentWideTextWriter::findObjectIndex(VyPDFPage *p_page, int p_docId)
{
    VyPDFEngineLocker locker;
    const VyPDFTextFragWriter::InsertionPoint point = m_writer.findObjectIndex(p_page, p_docId);
    if (!point.found)
        return -1;
    if (!point.previous)
        return 0;
    for (int i = 0, n = FPDFPage_CountObjects(p_page->handle()); i < n; ++i) {
        if (FPDFPage_GetObject(p_page->handle(), i) == point.previous)
            return i + 1;
    }
    return -1;
}

void VyPDFDocumentWideTextWriter::removeTextObjects(VyPDFPage *p_page, int p_docId)
{
    m_writer.removeTextObjects(p_page, p_docId, false);
}

void VyPDFDocumentWideTextWriter::removeImageObject(VyPDFPage *p_page, int p_docId)
{
    m_pendingRemovalPage = p_page;
    m_pendingRemovalId = p_docId;
}

bool VyPDFDocumentWideTextWriter::hasImageObject(VyPDFPage *p_page, int p_docId)
{
    return m_writer.findImageObject(p_page, p_docId) != nullptr;
}

VyTextDocument *VyPDFDocumentWideTextWriter::workingDocument(int p_docId)
{
    const auto it = m_working.find(p_docId);
    return it == m_working.end() ? nullptr : it->second.get();
}

// An earlier copy with the same id is destroyed here, so a pointer taken from workingDocument must
// not be kept across this call.
void VyPDFDocumentWideTextWriter::prepareWorkingDocument(const VyPDFBasePrivateData::BaseTextDocument *p_text)
{
    if (!p_text)
        return;
    std::unique_ptr<VyTextDocument> &working = m_working[p_text->id()];
    working = std::make_unique<VyTextDocument>();
    working->setSizeMode(VyTextDocument::FixedSize);
    working->setRenderMode(0);
    working->setTabStopDistance(p_text->tabStopDistance());
    // The stored alignment is brought into 0 to 2 before the cast, so a value read from a document
    // cannot give an undefined enumerator.
    working->setVerticalTextAlignment(VyTextAlignment(qBound(0, p_text->verticalAlignment(), 2)));
    working->fromByteArray(p_text->textData(), ContentLoaded);
}

void VyPDFDocumentWideTextWriter::setWorkingText(int p_docId, const QString &p_text)
{
    VyTextDocument *working = workingDocument(p_docId);
    if (!working)
        return;
    // The stored text only styles the replacement (a page number).
    const VyTextCharFormat charFormat = working->firstCharFormat();
    const VyTextBlockFormat blockFormat = working->firstBlockFormat();
    // Both formats are read before this step, since clearing removes the text they come from.
    working->clear();
    working->insertText(0, p_text, charFormat, blockFormat);
    if (VyTextBlock *first = working->block(0))
        first->setBlockFormat(blockFormat);
}

void VyPDFDocumentWideTextWriter::setWorkingSize(int p_docId, const QSizeF &p_size)
{
    VyTextDocument *working = workingDocument(p_docId);
    if (!working)
        return;
    // An unusable size leaves the box empty: nothing is laid out into it,
    // and the fragment writer skips the page.
    const bool usable = qIsFinite(p_size.width()) && qIsFinite(p_size.height()) && p_size.width() >= 0
                        && p_size.height() >= 0 && p_size.width() < 1e6 && p_size.height() < 1e6;
    working->setSizePt(usable ? p_size : QSizeF(0, 0));
}

void VyPDFDocumentWideTextWriter::writeImage(VyPDFPage *p_page,
                                             const VyPDFDocumentPrivateData::WatermarkTextDocument *p_watermark,
                                             const VyPDFBasePrivateData::TextDocumentPlacement &p_placement)
{
    if (!p_watermark)
        return;
    const QString path = p_watermark->openableImagePath();
    const QImage picked = path.isEmpty() ? QImage() : QImage(path);
    if (!picked.isNull() && m_pendingRemovalPage == p_page && m_pendingRemovalId == p_watermark->id())
        m_writer.removeImageObject(p_page, p_watermark->id(), true, false);
    // Forgotten even when no picture was picked: the picture on the page is then placed again
    // below, and commitPage must not take it off afterwards.
    m_pendingRemovalPage = nullptr;
    m_writer.writeImage(p_page, p_watermark->id(), picked, p_watermark->opacity(), p_watermark->imageSize(),
                        p_placement.position, p_placement.rotation, p_placement.size, p_watermark->arrangement() == 0,
                        nullptr, false);
}

void VyPDFDocumentWideTextWriter::writeTextDocument(VyPDFPage *p_page, int p_docId, const QPointF &p_position,
                                                    double p_rotationDegrees, bool p_afterImage, int p_stackingIndex)
{
    VyTextDocument *working = workingDocument(p_docId);
    if (!p_page || !working)
        return;
    VyPDFEngineLocker locker;
    FPDF_PAGEOBJECT anchor = nullptr;
    bool insert = false;
    if (p_afterImage) {
        anchor = m_writer.findImageObject(p_page, p_docId);
        insert = anchor != nullptr;
    } else if (p_stackingIndex >= 0) {
        // Objects before the first one of the id were not removed: the
        // stacking index still names the place.
        insert = true;
        // The reverse of findObjectIndex: 5 gives object 4 as the anchor, and 0 gives a null
        // anchor with insert set, which stands for the front of the page.
        anchor = p_stackingIndex > 0 ? FPDFPage_GetObject(p_page->handle(), p_stackingIndex - 1) : nullptr;
    }
    m_writer.writeTextDocument(p_page, p_docId, working, p_position, p_rotationDegrees, false, QSizeF(), insert, anchor,
                               false);
}

void VyPDFDocumentWideTextWriter::commitPage(VyPDFPage *p_page)
{
    // A request still noted here was not taken up by writeImage, so the picture goes now, before
    // the writer commits the page.
    if (m_pendingRemovalPage == p_page)
        m_writer.removeImageObject(p_page, m_pendingRemovalId, true, false);
    m_pendingRemovalPage = nullptr;
    m_writer.commitPage(p_page);
}
