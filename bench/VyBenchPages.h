#pragma once

// The generated documents of the view and print benchmarks: A4 pages of a
// few hundred filled and stroked shapes each, different on every page.

#include "../tests/common/VyTestPdfWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline QByteArray vyBenchPageContent(int p_index)
{
    QByteArray c;
    for (int i = 0; i < 300; ++i) {
        const int x = (i * 37 + p_index * 11) % 540, y = (i * 53 + p_index * 7) % 780;
        c += QByteArray::number((i % 7) / 7.0) + " " + QByteArray::number((i % 5) / 5.0) + " 0.5 rg "
             + QByteArray::number(x) + " " + QByteArray::number(y) + " 40 20 re f 0 0 0 RG 0.5 w "
             + QByteArray::number(x) + " " + QByteArray::number(y) + " m " + QByteArray::number(x + 60) + " "
             + QByteArray::number(y + 30) + " l S\n";
    }
    return c;
}

inline bool vyBenchWritePdf(const QString &p_path, int p_pages)
{
    VyTestPdfWriter pdf;
    for (int i = 0; i < p_pages; ++i) {
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 595, 842);
        page.content = vyBenchPageContent(i);
        pdf.addPage(page);
    }
    return pdf.write(p_path);
}
