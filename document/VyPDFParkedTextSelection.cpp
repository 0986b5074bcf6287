/*
 * Keeps text selections by page index and renumbers them when page slots come or go. A page's
 * ranges go in with park and leave with take, so a second take for the same page gives an empty
 * list.
 */
#include "VyPDFParkedTextSelection.h"

void VyPDFParkedTextSelection::park(int p_page, const QList<VyPDFCharRange> &p_ranges)
{
    if (p_ranges.isEmpty())
        m_ranges.remove(p_page);
    else
        m_ranges.insert(p_page, p_ranges);
}

QList<VyPDFCharRange> VyPDFParkedTextSelection::take(int p_page, int p_charCount)
{
    QList<VyPDFCharRange> out;
    for (const VyPDFCharRange &r : m_ranges.take(p_page)) {
        // With 50 characters {40, 60} becomes {40, 49}, while {60, 70} becomes {60, 49} and is
        // dropped as empty.
        const VyPDFCharRange cut {qMax(0, r.first), qMin(r.last, p_charCount - 1)};
        // A whole page stays selected even without characters, as a
        // made page text selects all of it.
        if (cut.last >= cut.first || r.last == PageEnd)
            out.append(cut);
    }
    return out;
}

void VyPDFParkedTextSelection::insertPages(int p_page, int p_count)
{
    if (p_count <= 0)
        return;
    QMap<int, QList<VyPDFCharRange>> moved;
    for (auto it = m_ranges.cbegin(); it != m_ranges.cend(); ++it)
        moved.insert(it.key() >= p_page ? it.key() + p_count : it.key(), it.value());
    m_ranges.swap(moved);
}

void VyPDFParkedTextSelection::removePages(int p_page, int p_count)
{
    if (p_count <= 0)
        return;
    QMap<int, QList<VyPDFCharRange>> moved;
    for (auto it = m_ranges.cbegin(); it != m_ranges.cend(); ++it) {
        // Removing 2 pages at 3 drops keys 3 and 4 and moves key 5 to 3.
        if (it.key() < p_page)
            moved.insert(it.key(), it.value());
        else if (it.key() >= p_page + p_count)
            moved.insert(it.key() - p_count, it.value());
    }
    m_ranges.swap(moved);
}
