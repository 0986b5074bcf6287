#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// First and last zero-based page index, inclusive; first greater than last
// means the pages from first down to last.
using VyPageInterval = QPair<int, int>;
using VyPageIntervals = QVector<VyPageInterval>;

// One comma-separated part of a page selection such as "3-10", "e-1",
// "2-6*3", "1-100:20" or "r1-r5": bounds (one-based, -1 for "e", or counted
// from the end with "r"), a step and a repeat count.
struct VyPageRangeTerm
{
    qint32 start = 1;
    bool startFromEnd = false;
    qint32 end = 1;
    bool endFromEnd = false;
    qint32 step = 1;
    qint32 count = 1;
    bool valid = false;

    // Reads one term; white space anywhere in it is ignored. "valid" tells
    // whether the text was read completely.
    static VyPageRangeTerm parse(const QString &p_text);

    // Appends the term's page intervals for a document of p_pageCount pages
    // (clearing the list first unless p_append). Appends nothing for an
    // invalid term, for no pages, and for a term that would yield more than
    // VyPageRangeSelection::MaxPages pages; false only in the last case.
    static bool pageIntervals(const VyPageRangeTerm &p_term, int p_pageCount, VyPageIntervals &p_intervals,
                              bool p_append);

    // The term's intervals in qpdf's page-range form ("2-6,2-6", "10-6",
    // "1,3,5"); empty when the term yields no page or too many.
    static QString toQPDFRange(const VyPageRangeTerm &p_term, int p_pageCount);

    // How many pages the term yields, counted without expanding it.
    static qint64 pageCount(const VyPageRangeTerm &p_term, int p_pageCount);

    bool operator==(const VyPageRangeTerm &p_other) const;
    bool operator!=(const VyPageRangeTerm &p_other) const { return !(*this == p_other); }
};

// A page selection: its terms in text order. It picks pages in any order and
// with repetitions, never outside the document.
class VyPageRangeSelection : public QVector<VyPageRangeTerm>
{
public:
    // Most pages one selection may yield. A selection beyond it (such as
    // "1-e*2000000000") is never expanded: the callers refuse it.
    static constexpr qint64 MaxPages = 100000;

    // Clears p_selection and appends one term per non-empty comma-separated
    // part. True when there is at least one part and every part is valid; at
    // the first invalid part it stops, keeping the terms read before.
    static bool parse(const QString &p_text, VyPageRangeSelection &p_selection);

    // The intervals of every valid term in order (the list is cleared first).
    // Nothing is appended, and false returned, when the selection would yield
    // more than MaxPages pages.
    static bool pagesFor(const VyPageRangeSelection &p_selection, int p_pageCount, VyPageIntervals &p_intervals);

    // The non-empty qpdf ranges of the valid terms joined by ","; empty when
    // nothing remains or the selection yields more than MaxPages pages.
    static QString toQPDFRange(const VyPageRangeSelection &p_selection, int p_pageCount);

    // How many pages the valid terms yield, counted without expanding them
    // (saturates far beyond MaxPages).
    static qint64 pageCount(const VyPageRangeSelection &p_selection, int p_pageCount);
    static bool exceedsPageLimit(const VyPageRangeSelection &p_selection, int p_pageCount)
    {
        return pageCount(p_selection, p_pageCount) > MaxPages;
    }

    // Rich-text help shown beside page selection fields: the full syntax with
    // examples, and a short form.
    static QString helpText();
    static QString shortHelpText();
};
