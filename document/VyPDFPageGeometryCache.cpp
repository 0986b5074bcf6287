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
    // One engine call per page, each a lookup in constant time: opening
    // grows linearly with the page count.
    for (int i = 0; i < m_pageCount; ++i)
        p_document->pageGeometry(i, m_pages[i]);
}

VyPDFPageGeometry VyPDFPageGeometryCache::page(int p_index) const
{
    if (p_index < 0 || p_index >= m_pages.size())
        return VyPDFPageGeometry();
    return m_pages.at(p_index);
}
