// Shared helpers of the content tests: opening built PDFs and reading the
// page's streams, stream sets and CTM records.
#ifndef VY_CONTENT_TEST_UTIL_H
#define VY_CONTENT_TEST_UTIL_H

#include "fpdf_edit.h"
#include "fpdfview.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A unique_ptr calls its deleter only for a non-null pointer, so a failed load needs no special
// care. Declare a PagePtr after its DocPtr, so that the page is closed first.
struct DocCloser
{
    void operator()(fpdf_document_t__ *d) const { FPDF_CloseDocument(d); }
};
struct PageCloser
{
    void operator()(fpdf_page_t__ *p) const { FPDF_ClosePage(p); }
};
using DocPtr = std::unique_ptr<fpdf_document_t__, DocCloser>;
using PagePtr = std::unique_ptr<fpdf_page_t__, PageCloser>;

inline DocPtr openPdf(const QByteArray &bytes)
{
    // FPDF_LoadMemDocument() requires the buffer to stay valid while the document is open, so
    // bytes must outlive the returned pointer.
    return DocPtr(FPDF_LoadMemDocument(bytes.constData(), bytes.size(), nullptr));
}

inline QByteArray streamData(FPDF_PAGE page, int index)
{
    long n = VyPDFPage_GetContentStreamData(page, index, nullptr, 0);
    // The first call only asks for the size. The marker keeps a failed call apart from an empty
    // stream.
    if (n < 0)
        return QByteArray("<none>");
    QByteArray out(int(n), '\0');
    VyPDFPage_GetContentStreamData(page, index, out.data(), (unsigned long)n);
    return out;
}

inline QList<int> streamSet(FPDF_PAGEOBJECT o)
{
    int n = VyPDFPageObj_GetContentStreamIndexSet(o, nullptr, 0);
    QList<int> out;
    // A failure and an empty set both give an empty list.
    if (n <= 0)
        return out;
    std::vector<int> v((size_t)n);
    VyPDFPageObj_GetContentStreamIndexSet(o, v.data(), n);
    for (int i : v)
        out.append(i);
    return out;
}

inline QString matrixText(const FS_MATRIX &m)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6").arg(m.a).arg(m.b).arg(m.c).arg(m.d).arg(m.e).arg(m.f);
}

// "index:matrix" for every stream index that has a first (or last) CTM.
inline QStringList ctmRecords(FPDF_PAGE page, bool first)
{
    QStringList out;
    int n = VyPDFPage_CountContentStreams(page);
    // Runs from one below the first index to two past the last, so a record reported for an
    // invalid index would show up in the result.
    for (int i = -1; i <= n + 1; ++i) {
        FS_MATRIX m;
        int has = first ? VyPDFPage_GetFirstCTMOfContentStream(page, i, &m)
                        : VyPDFPage_GetLastCTMOfContentStream(page, i, &m);
        if (has)
            out << QStringLiteral("%1:%2").arg(i).arg(matrixText(m));
    }
    return out;
}

#endif
