#pragma once

#include "VyPDFPageText.h"

#include <QList>
#include <QMap>

// The text selection of pages whose page text is not made: compact ranges
// of character indices by page index, so a selection over many pages does
// not keep those pages loaded. A page's selection is either here or in its
// made page text, never in both: the document parks it when a page is
// released and the page takes it back when it makes its text.
class VyPDFParkedTextSelection
{
public:
    // The last index of a range that reaches to the page's end, whatever
    // its number of characters.
    static constexpr int PageEnd = 0x7fffffff;

    bool isEmpty() const { return m_ranges.isEmpty(); }
    bool contains(int p_page) const { return m_ranges.contains(p_page); }
    QList<int> pages() const { return m_ranges.keys(); }
    void clear() { m_ranges.clear(); }
    // Stores the ranges of a page (an empty list removes it).
    void park(int p_page, const QList<VyPDFCharRange> &p_ranges);
    void parkWholePage(int p_page) { park(p_page, {VyPDFCharRange {0, PageEnd}}); }
    // Removes and returns a page's ranges, cut to p_charCount characters
    // (a range to the page's end is kept on a page without characters).
    QList<VyPDFCharRange> take(int p_page, int p_charCount);
    // Page slots inserted before p_page or removed from it: the pages after
    // follow; removed pages lose their selection.
    void insertPages(int p_page, int p_count);
    void removePages(int p_page, int p_count);

private:
    QMap<int, QList<VyPDFCharRange>> m_ranges;
};
