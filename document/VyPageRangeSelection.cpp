/*
 * Turns typed page selections such as "2-6*3,r1" into zero-based page intervals and qpdf range
 * strings. The text is split at commas and each part is parsed into a term without knowledge of a
 * document; the bounds become page indices only when a page count is supplied, so one parsed
 * selection can serve documents of different lengths. Before a term is expanded, its pages are
 * counted by arithmetic and compared with MaxPages, which keeps a huge repeat count from filling
 * memory.
 */
#include "VyPageRangeSelection.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace {

// A positive decimal number that makes up the whole text.
bool readPositive(const QString &p_text, qint32 *p_value)
{
    // Empty text fails the conversion too, so "4*" and "3:" make their term invalid. On failure
    // *p_value keeps its old content.
    bool ok = false;
    const int value = p_text.toInt(&ok, 10);
    if (!ok || value <= 0)
        return false;
    *p_value = value;
    return true;
}

// One bound: "e", a number, or either after "r" (counted from the end).
bool readBound(QString p_text, qint32 *p_value, bool *p_fromEnd)
{
    // "e" is stored as -1, which readPositive cannot produce, so it is never confused with a typed
    // page number. A lone "r" has nothing to count and is rejected.
    if (p_text.startsWith(QLatin1Char('r'))) {
        if (p_text.size() < 2)
            return false;
        *p_fromEnd = true;
        p_text.remove(0, 1);
    }
    if (p_text == QLatin1String("e")) {
        *p_value = -1;
        return true;
    }
    return readPositive(p_text, p_value);
}

// The zero-based index of a bound in a document of p_pageCount pages.
qint64 resolveBound(qint32 p_value, bool p_fromEnd, int p_pageCount)
{
    // The -1 test comes first, so "re" means the same as "e". With 10 pages, "3" gives index 2,
    // "r3" gives 7 and "r12" gives -2; clampedBounds deals with results outside the document.
    if (p_value == -1)
        return p_pageCount - 1;
    return p_fromEnd ? qint64(p_pageCount) - p_value : qint64(p_value) - 1;
}

// One repetition of a term: its first and last page clamped to the document;
// false when the repetition yields no page.
bool clampedBounds(const VyPageRangeTerm &p_term, int p_pageCount, int *p_first, int *p_last)
{
    // Callers must rule out p_pageCount <= 0 first, because the clamp needs an upper limit of at
    // least 0.
    const qint64 s = resolveBound(p_term.start, p_term.startFromEnd, p_pageCount);
    const qint64 t = resolveBound(p_term.end, p_term.endFromEnd, p_pageCount);
    // A start past the last page or an end before the first yields nothing; other overshoots are
    // trimmed. With 10 pages, "3-20" becomes indices 2 to 9 and "r20-5" becomes 0 to 4.
    if (s >= p_pageCount || t < 0)
        return false;
    *p_first = int(std::clamp<qint64>(s, 0, p_pageCount - 1));
    *p_last = int(std::clamp<qint64>(t, 0, p_pageCount - 1));
    return true;
}

QString oneBased(const VyPageInterval &p_interval)
{
    // The interval (4, 4) is written "5", while (9, 5) becomes "10-6" and so keeps its descending
    // order.
    if (p_interval.first == p_interval.second)
        return QString::number(p_interval.first + 1);
    return QString::number(p_interval.first + 1) + QLatin1Char('-') + QString::number(p_interval.second + 1);
}

QString helpRow(const char *p_example, const char *p_description)
{
    // The translation is looked up here, at each call; QT_TRANSLATE_NOOP at the callers only marks
    // the strings, so their context must match this one.
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
            .arg(QLatin1String(p_example), QCoreApplication::translate("VyPDFPageRangeHelp", p_description));
}

} // namespace

VyPageRangeTerm VyPageRangeTerm::parse(const QString &p_text)
{
    // The early returns below hand back a term that is still not valid, though some of its fields
    // may already be set.
    VyPageRangeTerm term;
    QString text;
    text.reserve(p_text.size());
    for (const QChar c : p_text) {
        if (!c.isSpace())
            text.append(c);
    }

    // Suffixes are cut off from the right: "2-6:2*3" gives count 3, then step 2, and leaves "2-6".
    // The order "2-6*3:2" fails, because "3:2" is not a number.
    const int star = text.indexOf(QLatin1Char('*'));
    if (star >= 0) {
        if (!readPositive(text.mid(star + 1), &term.count))
            return term;
        text.truncate(star);
    }
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (!readPositive(text.mid(colon + 1), &term.step))
            return term;
        text.truncate(colon);
    }
    // Without a dash both bounds read the same text, so "r1" becomes r1 to r1, a single page.
    QString startText = text;
    QString endText = text;
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        startText = text.left(dash);
        endText = text.mid(dash + 1);
        if (endText.isEmpty())
            return term;
    }
    if (!readBound(startText, &term.start, &term.startFromEnd) || !readBound(endText, &term.end, &term.endFromEnd))
        return term;
    term.valid = true;
    return term;
}

qint64 VyPageRangeTerm::pageCount(const VyPageRangeTerm &p_term, int p_pageCount)
{
    int first = 0;
    int last = 0;
    if (!p_term.valid || p_pageCount <= 0 || !clampedBounds(p_term, p_pageCount, &first, &last))
        return 0;
    // The division counts the whole steps between the bounds and the 1 adds the first page:
    // "1-100:20" gives 99 / 20 + 1 = 5. Parsing guarantees a step of at least 1, so the divisor is
    // not 0.
    const qint64 perRepetition = qint64(std::abs(last - first)) / p_term.step + 1;
    return perRepetition * p_term.count;
}

bool VyPageRangeTerm::pageIntervals(const VyPageRangeTerm &p_term, int p_pageCount, VyPageIntervals &p_intervals,
                                    bool p_append)
{
    if (!p_append)
        p_intervals.clear();
    // An invalid term counts 0 pages, passes this check and returns true further down with nothing
    // appended.
    if (pageCount(p_term, p_pageCount) > VyPageRangeSelection::MaxPages)
        return false;
    int first = 0;
    int last = 0;
    if (!p_term.valid || p_pageCount <= 0 || !clampedBounds(p_term, p_pageCount, &first, &last))
        return true;
    VyPageIntervals once;
    // With step 1 the run is one interval, however long; a larger step needs one interval per
    // page.
    if (p_term.step == 1) {
        once.append({first, last});
    } else {
        const int direction = first <= last ? 1 : -1;
        // The 64-bit page can step past the last one without overflow even for a step near 2^31.
        // Multiplying by the direction lets one condition serve both ways: "7-1:3" visits indices
        // 6, 3 and 0.
        for (qint64 page = first; direction * (last - page) >= 0; page += qint64(direction) * p_term.step)
            once.append({int(page), int(page)});
    }
    // The run is repeated as a whole: "1-3:2*2" gives pages 1,3,1,3 and not 1,1,3,3.
    for (int i = 0; i < p_term.count; ++i)
        p_intervals += once;
    return true;
}

QString VyPageRangeTerm::toQPDFRange(const VyPageRangeTerm &p_term, int p_pageCount)
{
    VyPageIntervals intervals;
    // The result can be ignored: a refused term leaves the list empty, which joins to an empty
    // string.
    pageIntervals(p_term, p_pageCount, intervals, false);
    QStringList parts;
    parts.reserve(intervals.size());
    for (const VyPageInterval &interval : qAsConst(intervals))
        parts.append(oneBased(interval));
    return parts.join(QLatin1Char(','));
}

bool VyPageRangeTerm::operator==(const VyPageRangeTerm &p_other) const
{
    // This compares the notation, not the pages: "e" and "r1" differ although both name the last
    // page.
    return start == p_other.start && startFromEnd == p_other.startFromEnd && end == p_other.end
           && endFromEnd == p_other.endFromEnd && step == p_other.step && count == p_other.count
           && valid == p_other.valid;
}

bool VyPageRangeSelection::parse(const QString &p_text, VyPageRangeSelection &p_selection)
{
    p_selection.clear();
    // "1,,3" gives two terms, but a part made of spaces is not empty here and parses as invalid,
    // so "1, ,3" fails.
    const QStringList parts = p_text.split(QLatin1Char(','), Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        const VyPageRangeTerm term = VyPageRangeTerm::parse(part);
        if (!term.valid)
            return false;
        p_selection.append(term);
    }
    return true;
}

qint64 VyPageRangeSelection::pageCount(const VyPageRangeSelection &p_selection, int p_pageCount)
{
    qint64 total = 0;
    for (const VyPageRangeTerm &term : p_selection) {
        // One term yields at most 2^31 * 2^31 pages; stop adding long before
        // the sum could overflow.
        total += VyPageRangeTerm::pageCount(term, p_pageCount);
        // Beyond the limit the returned sum may be partial and serves only for comparison with
        // MaxPages.
        if (total > MaxPages)
            return total;
    }
    return total;
}

bool VyPageRangeSelection::pagesFor(const VyPageRangeSelection &p_selection, int p_pageCount,
                                    VyPageIntervals &p_intervals)
{
    p_intervals.clear();
    // The total decides: two terms of 60000 pages each would pass alone but not together. After
    // this check no single term can exceed the limit, so the results of pageIntervals need no
    // test.
    if (exceedsPageLimit(p_selection, p_pageCount))
        return false;
    for (const VyPageRangeTerm &term : p_selection)
        VyPageRangeTerm::pageIntervals(term, p_pageCount, p_intervals, true);
    return true;
}

QString VyPageRangeSelection::toQPDFRange(const VyPageRangeSelection &p_selection, int p_pageCount)
{
    if (exceedsPageLimit(p_selection, p_pageCount))
        return QString();
    QStringList parts;
    for (const VyPageRangeTerm &term : p_selection) {
        const QString range = VyPageRangeTerm::toQPDFRange(term, p_pageCount);
        // With 5 pages, "2,9,4" gives "2,4"; keeping the empty middle range would produce "2,,4".
        if (!range.isEmpty())
            parts.append(range);
    }
    return parts.join(QLatin1Char(','));
}

QString VyPageRangeSelection::helpText()
{
    return QStringLiteral("<strong>Format of page ranges:</strong><br/>start_page[-end_page][:step][*count][,...]"
                          "<br/><br/>Examples:<table>")
           + helpRow("2", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "Only select page 2 of the PDF."))
           + helpRow("1,3,7", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "Select page 1,3 and 7."))
           + helpRow("2,2,2", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "Select page 2 and add it three times."))
           + helpRow("4*10", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "Select page 4 and add it 10 times."))
           + helpRow("3-10", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "Select all starting at page 3 up to page 10."))
           + helpRow("15-10", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp",
                                                "Select all starting at page 15 down to page 10. Note the reversed "
                                                "order."))
           + helpRow("1-e", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "All pages from 1 to the end of the PDF."))
           + helpRow("e-1", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp",
                                              "All pages from the end to the beginning of the PDF in reverse order."))
           + helpRow("2-6*3", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp",
                                                "Select pages between 2 and 6 and add them 3 times. Same as "
                                                "2-6,2-6,2-6."))
           + helpRow("r1", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "The last page of the PDF."))
           + helpRow("r1-r5", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "The last 5 pages of the PDF."))
           + helpRow("2-r2",
                     QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "All pages except page 1 and the last page of the PDF."))
           + helpRow("1-7:2", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp",
                                                "Pages between 1 and 7, but only take every second page. Same as "
                                                "1,3,5,7."))
           + helpRow("1-100:20", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp",
                                                   "Pages between 1 and 100, but only take every twentieth page. Same "
                                                   "as 1,21,41,61,81."))
           + QStringLiteral("</table>");
}

QString VyPageRangeSelection::shortHelpText()
{
    // The row for "1,3,7" has the same source text and context as in helpText, so one translation
    // serves both.
    return QStringLiteral("<strong>") + QCoreApplication::translate("VyPDFPageRangeHelp", "Range of pages to select.")
           + QStringLiteral("</strong><br/><br/>Examples:<table>")
           + helpRow("1,3,7", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "Select page 1,3 and 7."))
           + helpRow("3-10", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "Select pages between 3 and 10."))
           + helpRow("1-e", QT_TRANSLATE_NOOP("VyPDFPageRangeHelp", "All pages.")) + QStringLiteral("</table>");
}
