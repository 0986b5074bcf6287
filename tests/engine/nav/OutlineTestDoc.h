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

struct OutlineNode
{
    QByteArray title;
    bool closed = false;
    QVector<std::shared_ptr<OutlineNode>> children;
    int num = 0;
};

// Parses "A,B(C,-D)" from pos; stops at ")" or the end.
inline QVector<std::shared_ptr<OutlineNode>> parseOutline(const QByteArray &shape, int &pos)
{
    QVector<std::shared_ptr<OutlineNode>> items;
    while (pos < shape.size() && shape[pos] != ')') {
        auto node = std::make_shared<OutlineNode>();
        if (shape[pos] == '-') {
            node->closed = true;
            ++pos;
        }
        while (pos < shape.size() && shape[pos] != ',' && shape[pos] != '(' && shape[pos] != ')')
            node->title += shape[pos++];
        if (pos < shape.size() && shape[pos] == '(') {
            ++pos;
            node->children = parseOutline(shape, pos);
            ++pos; // ')'
        }
        items << node;
        if (pos < shape.size() && shape[pos] == ',')
            ++pos;
    }
    return items;
}

inline int visibleOf(const QVector<std::shared_ptr<OutlineNode>> &children)
{
    int n = 0;
    for (const auto &c : children)
        n += 1 + (c->closed ? 0 : visibleOf(c->children));
    return n;
}

inline void numberOutline(VyTestPdfWriter &pdf, const QVector<std::shared_ptr<OutlineNode>> &items)
{
    for (const auto &n : items) {
        n->num = pdf.reserve();
        numberOutline(pdf, n->children);
    }
}

inline void writeOutline(VyTestPdfWriter &pdf, const QVector<std::shared_ptr<OutlineNode>> &items, int parent)
{
    for (int i = 0; i < items.size(); ++i) {
        const OutlineNode &n = *items[i];
        QByteArray body = "<< /Title (" + n.title + ") /Parent " + VyTestPdfWriter::ref(parent);
        if (i > 0)
            body += " /Prev " + VyTestPdfWriter::ref(items[i - 1]->num);
        if (i + 1 < items.size())
            body += " /Next " + VyTestPdfWriter::ref(items[i + 1]->num);
        if (!n.children.isEmpty()) {
            const int visible = visibleOf(n.children);
            body += " /First " + VyTestPdfWriter::ref(n.children.first()->num) + " /Last "
                    + VyTestPdfWriter::ref(n.children.last()->num) + " /Count "
                    + QByteArray::number(n.closed ? -visible : visible);
        } else if (n.closed) {
            body += " /Count 0";
        }
        pdf.set(n.num, body + " >>");
        writeOutline(pdf, n.children, n.num);
    }
}

// A one-page document with the outline of shape (none for an empty shape);
// extra entries go into the catalog.
inline QByteArray outlineDocument(const QByteArray &shape, const QByteArray &catalogExtra = QByteArray())
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 612 792]");
    pdf.addPage("/MediaBox [0 0 612 792]");
    QByteArray catalog = catalogExtra;
    if (!shape.isEmpty()) {
        int pos = 0;
        const auto items = parseOutline(shape, pos);
        const int root = pdf.reserve();
        numberOutline(pdf, items);
        pdf.set(root, "<< /Type /Outlines /First " + VyTestPdfWriter::ref(items.first()->num) + " /Last "
                              + VyTestPdfWriter::ref(items.last()->num) + " /Count "
                              + QByteArray::number(visibleOf(items)) + " >>");
        writeOutline(pdf, items, root);
        catalog += " /Outlines " + VyTestPdfWriter::ref(root);
    }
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
