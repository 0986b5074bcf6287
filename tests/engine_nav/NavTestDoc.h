// Small documents with link annotations and navigation data for the
// navigation tests.
#ifndef VY_TESTS_NAVTESTDOC_H
#define VY_TESTS_NAVTESTDOC_H

#include "../engine/PdfBuilder.h"

#include "fpdfview.h"
#include "vypdf_nav.h"

#include <QByteArray>
#include <QVector>

// A link annotation with the given entries.
inline QByteArray navLink(const QByteArray &entries, const QByteArray &rect = "[0 0 100 100]")
{
    return "<< /Type /Annot /Subtype /Link /Rect " + rect + " " + entries + " >>";
}

// A three-page document. Objects 1 catalog, 2 page tree, 3..5 pages, then
// the extra objects (6, 7, ...), then the annotations of the first page.
// "%P0%".."%P2%" in any text stand for the page references.
inline QByteArray navDocument(const QVector<QByteArray> &annots, const QByteArray &catalogExtra = QByteArray(),
                              const QVector<QByteArray> &extras = {})
{
    auto fill = [](QByteArray text) {
        for (int i = 0; i < 3; ++i)
            text.replace("%P" + QByteArray::number(i) + "%", PdfBuilder::ref(3 + i));
        return text;
    };
    PdfBuilder b;
    for (int i = 0; i < 5; ++i)
        b.reserve();
    for (const QByteArray &e : extras)
        b.add(fill(e));
    QByteArray annotRefs;
    for (const QByteArray &a : annots)
        annotRefs += PdfBuilder::ref(b.add(fill(a))) + " ";
    for (int i = 0; i < 3; ++i)
        b.set(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                             + (i == 0 ? "/Annots [" + annotRefs + "]" : QByteArray()) + " >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    b.set(1, "<< /Type /Catalog /Pages 2 0 R " + fill(catalogExtra) + " >>");
    return b.build(1);
}

// An open document (from a copy of the bytes) with its first page.
struct NavDoc
{
    FPDF_DOCUMENT doc = nullptr;
    FPDF_PAGE page = nullptr;
    explicit NavDoc(const QByteArray &bytes)
    {
        doc = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr);
        if (doc)
            page = FPDF_LoadPage(doc, 0);
    }
    ~NavDoc()
    {
        if (page)
            FPDF_ClosePage(page);
        if (doc)
            FPDF_CloseDocument(doc);
    }
    NavDoc(const NavDoc &) = delete;
    NavDoc &operator=(const NavDoc &) = delete;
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
