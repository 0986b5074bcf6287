/*
 * Removes single characters from a text box by changing its stored text and writing the box again.
 * find does the whole check and changes nothing on the page; it keeps the laid-out document, the
 * placement and the ranges to remove. apply relies on that state, so it needs a find that returned
 * true directly before it.
 */
#include "VyPDFTextBoxRedactor.h"

#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFTextFragWriter.h"

#include <QMap>

void VyPDFTextBoxRedactor::install()
{
    VyPDFTextBoxRedactionInterface::setFactory([] { return std::make_unique<VyPDFTextBoxRedactor>(); });
}

bool VyPDFTextBoxRedactor::find(VyPDFPage *p_page, VyPDFPagePrivateData::TextDocument *p_text,
                                const QList<BoxChar> &p_chars)
{
    m_page = nullptr;
    m_text = nullptr;
    m_ranges.clear();
    if (!p_page || !p_text || p_chars.isEmpty())
        return false;
    // Laid out as the text box writes it: its stored text in its box.
    m_document.setSizeMode(VyTextDocument::FixedSize);
    m_document.setRenderMode(0);
    m_document.setTabStopDistance(p_text->tabStopDistance());
    m_document.setVerticalTextAlignment(VyTextAlignment(qBound(0, p_text->verticalAlignment(), 2)));
    m_document.fromByteArray(p_text->textData(), ContentLoaded);
    const QRectF box = p_page->boundingBox();
    // The layout must use the size the box has on this page, or lines would break elsewhere and
    // the object and index numbers would point at other characters.
    m_placement = p_text->placementInBox(box, p_page->index(), p_page->rotation(),
                                         VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
    m_document.setSizePt(m_placement.size);
    m_document.updateLayout(true);
    QVector<QVector<VyPDFTextFragWriter::WrittenChar>> written = VyPDFTextFragWriter::writtenCharacters(&m_document);
    // A box written by an earlier version holds an object for each run of
    // white space too.
    const int objects = VyPDFTextFragWriter().countTextObjects(p_page, p_text->id());
    // The other reading is taken only when its count fits the page exactly; otherwise the first
    // one stays and the checks below decide.
    if (written.size() != objects) {
        const auto withWhiteSpace = VyPDFTextFragWriter::writtenCharacters(&m_document, true);
        if (withWhiteSpace.size() == objects)
            written = withWhiteSpace;
    }
    QMap<int, int> ranges; // first position -> last
    for (const BoxChar &c : p_chars) {
        if (c.object < 0 || c.object >= written.size() || c.index < 0 || c.index >= written.at(c.object).size())
            return false;
        const VyPDFTextFragWriter::WrittenChar &w = written.at(c.object).at(c.index);
        if (w.position < 0 || w.length <= 0 || unsigned(w.code) != c.unicode)
            return false;
        // Keyed by the start, so several characters from one fragment give a single range.
        // Position 12 with length 3 is kept as 12 to 14.
        ranges.insert(w.position, w.position + w.length - 1);
    }
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it)
        m_ranges.append(qMakePair(it.key(), it.value()));
    // Set only after every character has matched, so apply refuses to work after a failed find.
    m_page = p_page;
    m_text = p_text;
    return true;
}

bool VyPDFTextBoxRedactor::apply()
{
    if (!m_page || !m_text)
        return false;
    VyPDFEngineLocker locker;
    // From the end, so the earlier positions stay valid.
    for (int i = m_ranges.size() - 1; i >= 0; --i)
        m_document.remove(m_ranges.at(i).first, m_ranges.at(i).second);
    m_text->setTextData(m_document.toByteArray());
    // The editing history still holds the text.
    m_text->setAttachedObject(nullptr);
    VyPDFTextFragWriter writer;
    writer.setInvisibleText(m_text->invisibleText());
    // The place has to be looked up while the old objects are still on the page; after their
    // removal there is nothing left to find it by.
    const VyPDFTextFragWriter::InsertionPoint at = writer.findObjectIndex(m_page, m_text->id());
    writer.removeTextObjects(m_page, m_text->id(), false);
    writer.writeTextDocument(m_page, m_text->id(), &m_document, m_placement.position, m_placement.rotation, true,
                             m_placement.size, at.found, at.previous, false);
    // Another apply without a new find is refused, because the ranges no longer fit the shortened
    // document.
    m_page = nullptr;
    return true;
}
