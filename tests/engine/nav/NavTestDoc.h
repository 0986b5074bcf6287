// Small documents with link annotations and navigation data for the
// navigation tests.
#ifndef VY_TESTS_NAVTESTDOC_H
#define VY_TESTS_NAVTESTDOC_H

#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "vypdf_nav.h"

#include <QVector>

// The entries of a link annotation.
inline QByteArray navLink(const QByteArray &entries, const QByteArray &rect = "[0 0 100 100]")
{
    return "/Subtype /Link /Rect " + rect + " " + entries;
}

// A three-page document: 1 catalog, 2 page tree, 3..5 pages, then the
// extra objects (6, 7, ...), then the link annotations of the first page.
// "%P0%".."%P2%" stand for the page references.
inline QByteArray navDocument(const QVector<QByteArray> &links, const QByteArray &catalogExtra = QByteArray(),
                              const QVector<QByteArray> &extras = {})
{
    VyTestPdfWriter pdf;
    const int first = pdf.addPage("/MediaBox [0 0 612 792]");
    pdf.addPage("/MediaBox [0 0 612 792]");
    pdf.addPage("/MediaBox [0 0 612 792]");
    for (const QByteArray &e : extras)
        pdf.add(e);
    for (const QByteArray &l : links)
        pdf.addAnnotation(first, l);
    pdf.setCatalogEntries(catalogExtra);
    return pdf.build();
}

// An open document (from a copy of the bytes) with its first page and its
// links.
struct NavDoc : OpenPage
{
    using OpenPage::OpenPage;
    // The n-th link annotation of the first page.
    FPDF_LINK linkAt(int n) const
    {
        int pos = 0;
        FPDF_LINK l = nullptr;
        for (int i = 0; i <= n; ++i)
            if (!FPDFLink_Enumerate(page, &pos, &l))
                return nullptr;
        return l;
    }
    FPDF_ACTION action(int n = 0) const { return FPDFLink_GetAction(linkAt(n)); }
};

#endif
