/*
 * Turns typed page ranges into zero-based page intervals in two steps: parsing, which needs no
 * document, leaves terms of one-based bounds with -1 for the last page, and pagesFor() later
 * resolves them against a page count.
 */
#include "VyPDFImportPageSelection.h"

#include <QStringList>

namespace {

// A bound: "e" the last page (-1), else a number above 0; false otherwise.
bool readBound(const QString &p_text, qint32 &p_bound)
{
    if (p_text == QLatin1String("e")) {
        p_bound = -1;
        return true;
    }
    bool ok = false;
    const int n = p_text.toInt(&ok, 10);
    // toInt() accepts a leading plus sign, so "+3" has to be refused separately.
    if (!ok || n <= 0 || p_text.startsWith(QLatin1Char('+')))
        return false;
    p_bound = n;
    return true;
}

} // namespace

VyImportPageTerm VyImportPageTerm::parse(const QString &p_text)
{
    QString text = p_text;
    // Whitespace goes first, so "1 - 3" reads as "1-3".
    text.remove(QRegExp(QStringLiteral("\\s")));
    VyImportPageTerm term;
    const int dash = text.indexOf(QLatin1Char('-'));
    // Without a dash both bounds read the same text, so "5" becomes 5 to 5; "-3" leaves the first
    // bound empty and the term invalid.
    const QString first = dash < 0 ? text : text.left(dash);
    const QString last = dash < 0 ? text : text.mid(dash + 1);
    term.valid = readBound(first, term.start) && readBound(last, term.end);
    return term;
}

bool VyImportPageSelection::parse(const QString &p_text, VyImportPageSelection &p_selection)
{
    p_selection.clear();
    const QStringList parts = p_text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const VyImportPageTerm term = VyImportPageTerm::parse(part);
        if (!term.valid)
            return false;
        p_selection.append(term);
    }
    // Empty parts were skipped, so "1,,3" passes while "," alone fails here.
    return !p_selection.isEmpty();
}

bool VyImportPageSelection::pagesFor(const VyImportPageSelection &p_selection, int p_pageCount,
                                     QVector<QPair<int, int>> &p_intervals)
{
    p_intervals.clear();
    if (p_pageCount <= 0)
        return true;
    for (const VyImportPageTerm &term : p_selection) {
        if (!term.valid)
            continue;
        // For 12 pages "e-1" gives (11, 0), a descending interval.
        const int s = term.start < 0 ? p_pageCount - 1 : term.start - 1;
        const int t = term.end < 0 ? p_pageCount - 1 : term.end - 1;
        // A range that starts beyond the last page yields nothing (15-10 of
        // 12 pages); one that runs beyond it stops there (10-15).
        if (s >= p_pageCount || t < 0)
            continue;
        p_intervals.append(qMakePair(s, qMin(t, p_pageCount - 1)));
    }
    return true;
}
