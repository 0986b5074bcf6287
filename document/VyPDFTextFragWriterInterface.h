#pragma once

#include "VyPDFDocumentPrivateData.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class VyPDFPage;

// The writer of the program's own page content, as
// VyPDFDocument::applyDocumentWideTexts drives it: objects it writes carry
// the mark XXVYPDF_TextFrag with the text document's id in "DocId". It
// keeps a working copy of each text document being written (laid out by
// the text layer above the document model), by the text's id.
class VyPDFTextFragWriterInterface
{
public:
    // The text layer installs the writer at start-up; without one, create
    // gives null and nothing is written.
    using Factory = std::function<std::unique_ptr<VyPDFTextFragWriterInterface>()>;
    static void setFactory(const Factory &p_factory);
    static std::unique_ptr<VyPDFTextFragWriterInterface> create();

    virtual ~VyPDFTextFragWriterInterface() = default;
    // Index of the first text, path or image object with the id, -1 if none.
    virtual int findObjectIndex(VyPDFPage *p_page, int p_docId) = 0;
    // Removes the text and path objects with the id (no regeneration).
    virtual void removeTextObjects(VyPDFPage *p_page, int p_docId) = 0;
    virtual void removeImageObject(VyPDFPage *p_page, int p_docId) = 0;
    virtual bool hasImageObject(VyPDFPage *p_page, int p_docId) = 0;
    // Makes the working copy of the text's id from the stored text
    // document: its bytes, tab stop distance and vertical alignment, in a
    // box of fixed size.
    virtual void prepareWorkingDocument(const VyPDFBasePrivateData::BaseTextDocument *p_text) = 0;
    // Replaces the text of the id's working copy (keeping its first
    // character and paragraph formats) or sets its box size.
    virtual void setWorkingText(int p_docId, const QString &p_text) = 0;
    virtual void setWorkingSize(int p_docId, const QSizeF &p_size) = 0;
    // Writes the watermark's picture at its placement on the page: only the
    // picture the user chose (openableImagePath), never a path read from a
    // document.
    virtual void writeImage(VyPDFPage *p_page, const VyPDFDocumentPrivateData::WatermarkTextDocument *p_watermark,
                            const VyPDFBasePrivateData::TextDocumentPlacement &p_placement) = 0;
    // Writes the id's working copy at the position, turned by the placement's
    // rotation (degrees, counter-clockwise): directly after the image object
    // with the id when p_afterImage, else at the stacking index (-1: on top).
    virtual void writeTextDocument(VyPDFPage *p_page, int p_docId, const QPointF &p_position, double p_rotationDegrees,
                                   bool p_afterImage, int p_stackingIndex) = 0;
    // Regenerates the page content and reloads the page's text.
    virtual void commitPage(VyPDFPage *p_page) = 0;
};
