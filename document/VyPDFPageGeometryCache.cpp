#include "VyPDFPageGeometryCache.h"

#include "VyPDFDocument.h"

void VyPDFPageGeometryCache::reload(VyPDFDocument *p_document)
{
    m_pages.clear();
    m_pageCount = 0;
    if (!p_document)
        return;
    m_pageCount = p_document->pageCount();
    m_pages.resize(m_pageCount);
    for (int i = 0; i < m_pageCount; ++i) {
        VyPDFPageGeometry &geometry = m_pages[i];
        double width = 0.0;
        double height = 0.0;
        if (p_document->pageSize(i, width, height))
            geometry.size = QSizeF(width, height);
        int rotation = 0;
        if (p_document->pageRotation(i, rotation))
            geometry.rotation = rotation;
        double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
        if (p_document->pageBox(i, left, top, right, bottom))
            geometry.box = QRectF(left, top, right - left, bottom - top).normalized();
    }
}

VyPDFPageGeometry VyPDFPageGeometryCache::page(int p_index) const
{
    if (p_index < 0 || p_index >= m_pages.size())
        return VyPDFPageGeometry();
    return m_pages.at(p_index);
}
