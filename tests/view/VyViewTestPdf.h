#pragma once

#include "../common/VyTestPdfWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The pages of the view tests.

inline QByteArray vyTestPageContent(int index)
{
    // A coloured band whose height and colour depend on the page, and a frame.
    const double r = (index % 3) == 0 ? 1 : 0, g = (index % 3) == 1 ? 1 : 0, b = (index % 3) == 2 ? 1 : 0;
    return QStringLiteral("%1 %2 %3 rg 20 20 100 %4 re f 0 0 0 RG 4 w 10 10 150 250 re S")
            .arg(r)
            .arg(g)
            .arg(b)
            .arg(40 + 50 * index)
            .toLatin1();
}

// Writes the pages with the tests' PDF writer.
inline bool vyWriteTestPdf(const QString &path, const QList<VyTestPdfPage> &pages)
{
    VyTestPdfWriter pdf;
    pdf.addPages(pages);
    return pdf.write(path);
}
