#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

class VyPDFPage;

// One document-wide text document (header -1, footer -2, automatic page
// numbering -3, watermark -4) as VyPDFDocument::applyDocumentWideTexts
// writes it: the document's private data implements it over its stored
// text document.
class VyPDFDocumentWideText
{
public:
    // Where the text goes on one page.
    struct Placement
    {
        QPointF position;
        QSizeF size;
        bool replaceText = false; // page numbering: the text of this page follows
        QString text;
    };

    virtual ~VyPDFDocumentWideText() = default;
    // The kind, which is also the id its objects are marked with.
    virtual int kind() const = 0;
    virtual bool excludesFirstPage() const = 0;
    // Makes the working copy the writer writes from the stored document.
    virtual void prepareWorkingDocument() = 0;
    virtual Placement placement(int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation) = 0;
    // Replaces the working copy's text (with its first character and
    // paragraph formats) and sets its box size.
    virtual void setWorkingText(const QString &p_text) = 0;
    virtual void setWorkingSize(const QSizeF &p_size) = 0;
    // The watermark's picture, from the program's own template store; never
    // read from a path a document names.
    virtual QImage watermarkImage() const { return QImage(); }
};

// The document's item of document-wide text documents, in its order.
class VyPDFDocumentWideTexts
{
public:
    virtual ~VyPDFDocumentWideTexts() = default;
    virtual QList<VyPDFDocumentWideText *> textDocuments() = 0;
};

// The writer of the program's own page content: objects it writes carry
// the mark XXVYPDF_TextFrag with the text document's id in "DocId".
class VyPDFTextFragWriterInterface
{
public:
    virtual ~VyPDFTextFragWriterInterface() = default;
    // Index of the first text, path or image object with the id, -1 if none.
    virtual int findObjectIndex(VyPDFPage *p_page, int p_docId) = 0;
    // Removes the text and path objects with the id (no regeneration).
    virtual void removeTextObjects(VyPDFPage *p_page, int p_docId) = 0;
    virtual void removeImageObject(VyPDFPage *p_page, int p_docId) = 0;
    virtual void writeImage(VyPDFPage *p_page, VyPDFDocumentWideText *p_text) = 0;
    virtual bool hasImageObject(VyPDFPage *p_page, int p_docId) = 0;
    // Writes the working document at the position, turned by the page
    // rotation (degrees): directly after the image object with the id when
    // p_afterImage, else at the stacking index (-1: on top).
    virtual void writeTextDocument(VyPDFPage *p_page, VyPDFDocumentWideText *p_text, const QPointF &p_position,
                                   int p_rotationDegrees, bool p_afterImage, int p_stackingIndex) = 0;
    // Regenerates the page content and reloads the page's text.
    virtual void commitPage(VyPDFPage *p_page) = 0;
};
