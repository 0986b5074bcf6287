#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// The pages chosen for page import, as the user writes them: "1-3,5",
// "e-1" ("e" the last page), a range from its first to its last page in
// either direction. A small reader of its own until the page selections of
// the split-and-merge tools live in this library; page import then takes
// theirs (the same parse and pagesFor).
struct VyImportPageTerm
{
    qint32 start = 1; // one-based; -1 the last page
    qint32 end = 1;
    bool valid = false;

    static VyImportPageTerm parse(const QString &p_text);
};

class VyImportPageSelection : public QVector<VyImportPageTerm>
{
public:
    // Clears p_selection and appends one term per non-empty comma-separated
    // part; true when there is at least one and every one is valid.
    static bool parse(const QString &p_text, VyImportPageSelection &p_selection);
    // The zero-based page intervals (first, last; descending when first >
    // last) of the valid terms in a document of p_pageCount pages, pages
    // outside it left out. The list is cleared first.
    static bool pagesFor(const VyImportPageSelection &p_selection, int p_pageCount,
                         QVector<QPair<int, int>> &p_intervals);
};
