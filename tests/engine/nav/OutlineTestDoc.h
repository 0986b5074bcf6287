// Outlines described as text for the outline editing tests:
// "A,B(C,-D(E)),F" is the top-level items A, B and F, B with the children
// C and D, D closed ("-") with the child E. outlineDocument() writes such an
// outline (correct Counts) into a one-page document; describeOutline()
// reads one back in the same form; countsRight() tells whether every Count
// equals a recount.
#ifndef VY_TESTS_OUTLINETESTDOC_H
#define VY_TESTS_OUTLINETESTDOC_H

#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "vypdf_nav.h"
#include "vypdf_testing.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <memory>

// A one-page document with the outline of shape (none for an empty shape);
// extra entries go into the catalog.
inline QByteArray outlineDocument(const QByteArray &shape, const QByteArray &catalogExtra = QByteArray())
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 612 792]");
    pdf.addPage("/MediaBox [0 0 612 792]");
    QByteArray catalog = catalogExtra;
    if (const int root = pdf.addOutline(shape))
        catalog += " /Outlines " + VyTestPdfWriter::ref(root);
    pdf.setCatalogEntries(catalog);
    return pdf.build();
}

inline QString bookmarkTitleOf(FPDF_BOOKMARK b)
{
    QByteArray buf(int(FPDFBookmark_GetTitle(b, nullptr, 0)), '\0');
    FPDFBookmark_GetTitle(b, buf.data(), buf.size());
    return fromUtf16Buffer(buf);
}

// The children of parent (null: top level) in the form of an outline shape.
inline QString describeOutline(FPDF_DOCUMENT doc, FPDF_BOOKMARK parent = nullptr, int depth = 0)
{
    QStringList items;
    QSet<FPDF_BOOKMARK> seen;
    for (FPDF_BOOKMARK b = FPDFBookmark_GetFirstChild(doc, parent); b && !seen.contains(b) && depth < 50;
         b = FPDFBookmark_GetNextSibling(doc, b)) {
        seen.insert(b);
        QString item = (VyPDFBookmark_IsOpen(b) ? QString() : QStringLiteral("-")) + bookmarkTitleOf(b);
        if (FPDFBookmark_GetFirstChild(doc, b))
            item += '(' + describeOutline(doc, b, depth + 1) + ')';
        items << item;
    }
    return items.join(',');
}

// The number of visible descendants, recounted through the reading API.
inline int recount(FPDF_DOCUMENT doc, FPDF_BOOKMARK item, int depth = 0)
{
    int n = 0;
    QSet<FPDF_BOOKMARK> seen;
    for (FPDF_BOOKMARK b = FPDFBookmark_GetFirstChild(doc, item); b && !seen.contains(b) && depth < 50;
         b = FPDFBookmark_GetNextSibling(doc, b)) {
        seen.insert(b);
        n += 1 + (VyPDFBookmark_IsOpen(b) ? recount(doc, b, depth + 1) : 0);
    }
    return n;
}

// Whether the Count of every item with children, and the root's, equals
// its recount (negative for closed items); the first wrong one in where.
inline bool countsRight(FPDF_DOCUMENT doc, QString *where = nullptr, FPDF_BOOKMARK parent = nullptr)
{
    FPDF_BOOKMARK node = parent ? parent : VyEngineTest_OutlineRoot(doc);
    if (!node)
        return true;
    const int visible = recount(doc, parent);
    const int expected = !parent || VyPDFBookmark_IsOpen(parent) ? visible : -visible;
    const bool childless = !FPDFBookmark_GetFirstChild(doc, parent);
    if (!(childless && parent && FPDFBookmark_GetCount(node) == 0) && FPDFBookmark_GetCount(node) != expected) {
        if (where)
            *where = QStringLiteral("%1: Count %2, recount %3")
                             .arg(parent ? bookmarkTitleOf(parent) : QStringLiteral("root"))
                             .arg(FPDFBookmark_GetCount(node))
                             .arg(expected);
        return false;
    }
    QSet<FPDF_BOOKMARK> seen;
    for (FPDF_BOOKMARK b = FPDFBookmark_GetFirstChild(doc, parent); b && !seen.contains(b);
         b = FPDFBookmark_GetNextSibling(doc, b)) {
        seen.insert(b);
        if (!countsRight(doc, where, b))
            return false;
    }
    return true;
}

// The item titled title (depth first), or null.
inline FPDF_BOOKMARK findBookmark(FPDF_DOCUMENT doc, const QString &title, FPDF_BOOKMARK parent = nullptr,
                                  int depth = 0)
{
    QSet<FPDF_BOOKMARK> seen;
    for (FPDF_BOOKMARK b = FPDFBookmark_GetFirstChild(doc, parent); b && !seen.contains(b) && depth < 50;
         b = FPDFBookmark_GetNextSibling(doc, b)) {
        seen.insert(b);
        if (bookmarkTitleOf(b) == title)
            return b;
        if (FPDF_BOOKMARK found = findBookmark(doc, title, b, depth + 1))
            return found;
    }
    return nullptr;
}

#endif
