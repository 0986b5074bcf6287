#pragma once

#include "VyPDFTextBoxRedactionInterface.h"
#include "VyTextDocument.h"

#include <QPair>
#include <QVector>

// Takes blackened characters out of one of the program's own page text
// boxes: the stored text is laid out as the box writes it, each character
// the page shows is found by its object and index among the written runs
// (its Unicode value must agree), the fragments holding them are removed
// and the box is written again in the place of its objects. Installed by
// VyPDFTextLayout::install() as the document model's
// VyPDFTextBoxRedactionInterface.
class VyPDFTextBoxRedactor : public VyPDFTextBoxRedactionInterface
{
public:
    static void install();

    bool find(VyPDFPage *p_page, VyPDFPagePrivateData::TextDocument *p_text, const QList<BoxChar> &p_chars) override;
    bool apply() override;

private:
    VyPDFPage *m_page = nullptr;
    VyPDFPagePrivateData::TextDocument *m_text = nullptr;
    VyPDFBasePrivateData::TextDocumentPlacement m_placement;
    VyTextDocument m_document;
    // Document ranges to remove, both ends included, in ascending order.
    QVector<QPair<int, int>> m_ranges;
};
