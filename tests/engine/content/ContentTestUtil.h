// Shared helpers of the content tests: pages made for them, and reading a
// page's streams, stream sets and CTM records.
#ifndef VY_CONTENT_TEST_UTIL_H
#define VY_CONTENT_TEST_UTIL_H

#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdfview.h"
#include "vypdf_content.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>
#include <vector>

// The pages of the content tests: 200 x 200 with the given content
// streams and resources (none: the page tree's).
inline int addContentPage(VyTestPdfWriter &pdf, const QList<QByteArray> &streams, const QByteArray &resources = "<< >>",
                          const QByteArray &extra = QByteArray())
{
    const QByteArray res = resources.isEmpty() ? QByteArray() : " /Resources " + resources;
    return pdf.addPage("/MediaBox [0 0 200 200]" + res + extra, streams);
}

// Pixels whose colour differs between two renderings of one size.
inline int differingPixels(const QByteArray &a, const QByteArray &b)
{
    int n = 0;
    for (int i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        if (memcmp(a.constData() + i, b.constData() + i, 3) != 0)
            ++n;
    return n;
}

// The no-op edit: every object of the page marked changed and the page
// (with its forms) regenerated.
inline bool regenerateAll(FPDF_PAGE page)
{
    const int n = FPDFPage_CountObjects(page);
    for (int k = 0; k < n; ++k)
        VyPDFPageObj_SetDirty(FPDFPage_GetObject(page, k));
    return FPDFPage_GenerateContent(page, 1) != 0;
}

inline QByteArray streamData(FPDF_PAGE page, int index)
{
    long n = VyPDFPage_GetContentStreamData(page, index, nullptr, 0);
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
