#pragma once

// The navigation test document of the destination editor's and the
// properties panels' benchmarks: 100 pages with 20 links each (2,000), 100,000
// named destinations "dest000000"... in a balanced name tree (100 per node)
// and 10,000 outline items: 100 top-level items "T<t>" with 99 children
// "I<t>_<c>" each, one child in ten with a go-to action followed by a
// JavaScript and a named action, the others with a named destination.

#include "VyTestPdfWriter.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

inline QByteArray vyBenchNavDocument()
{
    VyTestPdfWriter pdf;
    for (int p = 0; p < 100; ++p) {
        const int page = pdf.addPage("/MediaBox [0 0 612 792]");
        for (int i = 0; i < 20; ++i)
            pdf.addAnnotation(page, "/Subtype /Link /Rect [10 " + QByteArray::number(10 + i * 30) + " 60 "
                                            + QByteArray::number(30 + i * 30) + "] /Dest [%P0% /Fit]");
    }
    QList<QPair<QByteArray, QByteArray>> names;
    for (int i = 0; i < 100000; ++i)
        names << qMakePair("dest" + QByteArray::number(i).rightJustified(6, '0'),
                           "[%P" + QByteArray::number(i % 100) + "% /XYZ 0 792 0]");
    QByteArray shape;
    QMap<QByteArray, QByteArray> extras;
    for (int t = 0; t < 100; ++t) {
        shape += (t ? "," : "") + QByteArray("T") + QByteArray::number(t) + '(';
        for (int c = 0; c < 99; ++c) {
            const QByteArray title = "I" + QByteArray::number(t) + "_" + QByteArray::number(c);
            shape += (c ? "," : "") + title;
            extras[title] = c % 10 == 0 ? "/A << /S /GoTo /D (dest000001) /Next [<< /S /JavaScript /JS (1) >> "
                                          "<< /S /Named /N /NextPage >>] >>"
                                        : "/Dest (dest" + QByteArray::number(t * 99 + c).rightJustified(6, '0') + ")";
        }
        shape += ')';
    }
    const int outline = pdf.addOutline(shape, extras);
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(outline) + " /Names << /Dests "
                          + VyTestPdfWriter::ref(pdf.addNameTree(names, 100)) + " >>");
    return pdf.build();
}
