#pragma once

#include "VyPDFTextFragWriter.h"
#include "VyPDFTextFragWriterInterface.h"
#include "VyTextDocument.h"

#include <map>
#include <memory>

// The document model's writer of the document-wide texts (header, footer,
// page numbering, watermark) over the fragment writer: it keeps a working
// copy of each text being written and writes it turned by its placement's
// rotation. A watermark's picture is the file the user picked in this run,
// else the image object the page already has, never a path read from a
// document. Sizes and places from a document's private data that are not
// finite or sensible write nothing.
class VyPDFDocumentWideTextWriter : public VyPDFTextFragWriterInterface
{
public:
    // The working copy of the text with the id (null before it is prepared).
    VyTextDocument *workingDocument(int p_docId);

    int findObjectIndex(VyPDFPage *p_page, int p_docId) override;
    void removeTextObjects(VyPDFPage *p_page, int p_docId) override;
    void removeImageObject(VyPDFPage *p_page, int p_docId) override;
    bool hasImageObject(VyPDFPage *p_page, int p_docId) override;
    void prepareWorkingDocument(const VyPDFBasePrivateData::BaseTextDocument *p_text) override;
    void setWorkingText(int p_docId, const QString &p_text) override;
    void setWorkingSize(int p_docId, const QSizeF &p_size) override;
    void writeImage(VyPDFPage *p_page, const VyPDFDocumentPrivateData::WatermarkTextDocument *p_watermark,
                    const VyPDFBasePrivateData::TextDocumentPlacement &p_placement) override;
    void writeTextDocument(VyPDFPage *p_page, int p_docId, const QPointF &p_position, double p_rotationDegrees,
                           bool p_afterImage, int p_stackingIndex) override;
    void commitPage(VyPDFPage *p_page) override;

private:
    VyPDFTextFragWriter m_writer;
    std::map<int, std::unique_ptr<VyTextDocument>> m_working;
    // A watermark picture asked to go stays until the page is committed
    // unless a picked picture replaces it, so that one already in the
    // document is re-placed rather than lost.
    VyPDFPage *m_pendingRemovalPage = nullptr;
    int m_pendingRemovalId = 0;
};
