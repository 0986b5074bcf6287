#pragma once

#include <VyPDFTextLayoutInterface.h>

// Lays the document-wide texts of the document model (headers, footers,
// page numbers, watermarks) out in scratch text documents. The program
// installs it as the document model's text layout at start-up.
class VyPDFTextLayout : public VyPDFTextLayoutInterface
{
public:
    double contentHeight(const QByteArray &p_textData, double p_tabStopDistance, double p_width) override;
    QSizeF numberSize(const QByteArray &p_textData, double p_tabStopDistance, const QString &p_text) override;
    LaidOutText watermarkText(const QString &p_text) override;

    // Installs the layout, the document-wide text writer
    // (VyPDFDocumentWideTextWriter) and the text rebuilder
    // (VyPDFTextEditsFromFPDFTextReconstructor) into the document model.
    static void install();
};
