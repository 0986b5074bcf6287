#pragma once

// The generated documents of the view, open and print benchmarks: A4 pages
// of a few hundred filled and stroked shapes, or of 60 lines of text, each
// page different, in a flat page tree or a balanced one.

#include "../tests/common/VyTestPdfWriter.h"

#include <QByteArray>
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

// 60 lines of about 90 characters in Helvetica 10 pt, different per page.
inline QByteArray vyBenchTextPageContent(int p_index)
{
    static const char *const words[] = {"page", "object", "render", "engine", "document", "layout", "quick", "brown",
                                        "fox",  "jumps",  "over",   "lazy",   "dog",      "lorem",  "ipsum"};
    QByteArray c = "BT /F1 10 Tf 12 TL 50 800 Td\n";
    for (int line = 0; line < 60; ++line) {
        QByteArray text = QByteArray::number(p_index + 1) + "." + QByteArray::number(line + 1);
        for (int w = 0; text.size() < 90; ++w)
            text += ' ' + QByteArray(words[(p_index * 7 + line * 3 + w * 5) % 15]);
        c += "(" + text + ") Tj T*\n";
    }
    return c + "ET\n";
}

enum class VyBenchPageKind { Shapes, Text };

// Writes p_pages A4 pages, their contents compressed as files usually have
// them; p_fanout > 1 makes a balanced page tree of at
// most that many kids per node, 0 a flat one.
inline bool vyBenchWritePdf(const QString &p_path, int p_pages, VyBenchPageKind p_kind = VyBenchPageKind::Shapes,
                            int p_fanout = 0)
{
    VyTestPdfWriter pdf;
    pdf.setPageTreeFanout(p_fanout);
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < p_pages; ++i) {
        const bool text = p_kind == VyBenchPageKind::Text;
        pdf.addPage("/MediaBox [0 0 595 842] /Resources << /Font << /F1 " + VyTestPdfWriter::ref(font) + " >> >>",
                    text ? vyBenchTextPageContent(i) : vyBenchPageContent(i), VyTestPdfWriter::Flate);
    }
    return pdf.write(p_path);
}
