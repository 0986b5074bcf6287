// The generated form of the form benchmarks: text fields and radio groups
// of 4 kids spread over pages of 120 widgets (6 columns of 90 x 30).
#pragma once

#include "VyTestPdfWriter.h"

#include <QByteArray>

// Builds a PDF with an AcroForm in memory through a single writer and returns its bytes. The pages
// of the grid come first, then the widgets, and one running index picks both the page and the cell
// of each widget. Every part appends the references of its top-level fields to one string, which
// goes into the catalog only at the end, once it is complete.
inline QByteArray vyBenchNumber(double v)
{
    // Fixed notation, since PDF numbers have no exponent form.
    return QByteArray::number(v, 'f', 1);
}

// The form: text fields and radio groups spread over pages of 120 widgets;
// p_formEntries go into the AcroForm dictionary. p_bigWidgets > 0 adds the
// styled text field "big" with that many widgets, one per page after the
// form's pages; p_bigButtons > 0 the radio group "bigradio" with that many
// buttons on a page of its own.
inline QByteArray vyBenchGenerateForm(int texts, int groups, const QByteArray &p_formEntries = QByteArray(),
                                      int p_bigWidgets = 0, int p_bigButtons = 0)
{
    VyTestPdfWriter pdf;
    const int widgets = texts + 4 * groups;
    const int perPage = 120;
    QList<int> pages;
    // Rounds up: 121 widgets give 240 / 120 = 2 pages, none give no page.
    for (int p = 0; p < (widgets + perPage - 1) / perPage; ++p)
        pages << pdf.addPage("/MediaBox [0 0 612 792]");
    // One stream shared as both the on and the Off appearance of every radio button.
    const int on = pdf.addStream("0 g 0 0 10 10 re f");
    QByteArray fields;
    // Runs on from the texts into the groups, so a group can straddle pages: after 118 texts, its
    // kids take cells 118 to 121, two on each page.
    int placed = 0;
    const auto rect = [&](int i) {
        // Index 125 is column 5, row 0 of the second page: x 510, y 20. The last cell ends at 600
        // x 772, inside the page.
        const double x = 20 + (i % 6) * 98, y = 20 + ((i % perPage) / 6) * 38;
        return "/Rect [" + vyBenchNumber(x) + ' ' + vyBenchNumber(y) + ' ' + vyBenchNumber(x + 90) + ' '
               + vyBenchNumber(y + 30) + "]";
    };
    for (int t = 0; t < texts; ++t, ++placed) {
        // Field and widget are one object, so it is listed both on the page and in the fields.
        const int n =
                pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (text" + QByteArray::number(t) + ") /V (value "
                        + QByteArray::number(t) + ") /DA (/Helv 10 Tf 0 g) " + rect(placed) + " >>");
        pdf.listAnnotation(pages.at(placed / perPage), n);
        fields += VyTestPdfWriter::ref(n) + ' ';
    }
    for (int g = 0; g < groups; ++g) {
        // The number is needed before the body: the kids name their parent, and the parent's /Kids
        // names them.
        const int group = pdf.reserve();
        QByteArray kids;
        for (int k = 0; k < 4; ++k, ++placed) {
            const int kid = pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + VyTestPdfWriter::ref(group) + ' '
                                    + rect(placed) + " /AS /Off /AP << /N << /c" + QByteArray::number(k) + ' '
                                    + VyTestPdfWriter::ref(on) + " /Off " + VyTestPdfWriter::ref(on) + " >> >> >>");
            pdf.listAnnotation(pages.at(placed / perPage), kid);
            kids += VyTestPdfWriter::ref(kid) + ' ';
        }
        pdf.set(group, "<< /FT /Btn /Ff 49152 /T (group" + QByteArray::number(g) + ") /V /Off /Kids [" + kids + "] >>");
        fields += VyTestPdfWriter::ref(group) + ' ';
    }
    if (p_bigWidgets > 0) {
        const int big = pdf.reserve();
        QByteArray kids;
        for (int w = 0; w < p_bigWidgets; ++w) {
            const int page = pdf.addPage("/MediaBox [0 0 612 792]");
            kids += VyTestPdfWriter::ref(pdf.addAnnotation(page, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(big)
                                                                         + " /Rect [20 700 220 730]"))
                    + ' ';
        }
        pdf.set(big, "<< /FT /Tx /T (big) /VYPDF_UIStyle 1 /DA (/Helv 10 Tf 0 g) /Kids [" + kids + "] >>");
        fields += VyTestPdfWriter::ref(big) + ' ';
    }
    if (p_bigButtons > 0) {
        const int page = pdf.addPage("/MediaBox [0 0 612 792]");
        const int group = pdf.reserve();
        QByteArray kids;
        for (int k = 0; k < p_bigButtons; ++k) {
            // Rows of 25; 875 buttons (35 rows) fit the page height.
            const double x = 20 + (k % 25) * 22, y = 20 + (k / 25) * 22;
            kids += VyTestPdfWriter::ref(pdf.addAnnotation(
                            page, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(group) + " /Rect ["
                                          + vyBenchNumber(x) + ' ' + vyBenchNumber(y) + ' ' + vyBenchNumber(x + 18)
                                          + ' ' + vyBenchNumber(y + 18) + "] /AS /Off /AP << /N << /b"
                                          + QByteArray::number(k) + ' ' + VyTestPdfWriter::ref(on) + " /Off "
                                          + VyTestPdfWriter::ref(on) + " >> >>"))
                    + ' ';
        }
        pdf.set(group, "<< /FT /Btn /Ff 49152 /T (bigradio) /V /Off /Kids [" + kids + "] >>");
        fields += VyTestPdfWriter::ref(group) + ' ';
    }
    // p_formEntries shares this dictionary, so it must not repeat /Fields or /DA.
    pdf.setCatalogEntries("/AcroForm << /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) " + p_formEntries + " >>");
    return pdf.build();
}
