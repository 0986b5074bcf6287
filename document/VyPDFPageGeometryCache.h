#pragma once

#include <QRectF>
#include <QSizeF>
#include <QVector>

class VyPDFDocument;

// Size, rotation and page box of one page, read without loading the page.
struct VyPDFPageGeometry
{
    QSizeF size; // points, as VyPDFDocument::pageSize reports it
    int rotation = 0; // quarter turns 0..3
    QRectF box; // normalised page box in PDF user space
};

// The geometry of every page of a document.
class VyPDFPageGeometryCache
{
public:
    // Rebuilds the cache from the document's page queries; empty without a document.
    void reload(VyPDFDocument *p_document);

    int pageCount() const { return m_pageCount; }
    const QVector<VyPDFPageGeometry> &pages() const { return m_pages; }
    // Geometry of one page; an empty record for an index outside the cache.
    VyPDFPageGeometry page(int p_index) const;

private:
    QVector<VyPDFPageGeometry> m_pages;
    int m_pageCount = 0;
};
