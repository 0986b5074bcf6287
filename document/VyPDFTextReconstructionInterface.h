#pragma once

#include "VyPDFPagePrivateData.h"
#include "VyTextEditsGenerationReport.h"

#include <QList>
#include <QMap>
#include <QPair>

#include <functional>
#include <memory>

class VyPDFPage;

// Rebuilding page text as the program's own editable text boxes, as the
// page drives it (VyPDFPage::convertSelectedTextToEdits). The rich-text
// layer above the document model implements it and installs a factory at
// start-up; without one, nothing can be rebuilt.
class VyPDFTextReconstructionInterface
{
public:
    // Character index ranges of the page text, both ends included.
    using Ranges = QList<QPair<int, int>>;
    using Factory = std::function<std::unique_ptr<VyPDFTextReconstructionInterface>(VyPDFPage *, const Ranges &)>;
    static void setFactory(const Factory &p_factory);
    // Null when no factory is installed.
    static std::unique_ptr<VyPDFTextReconstructionInterface> create(VyPDFPage *p_page, const Ranges &p_ranges);

    virtual ~VyPDFTextReconstructionInterface();

    // Reads the selected characters; true only when no issue was met.
    virtual bool generate() = 0;
    virtual QList<VyTextEditsGenerationIssue> issues() const = 0;
    virtual QMap<QString, QString> substitutedFonts() const = 0;
    // Writes one text box per direction group: page text documents in the
    // page's private data and their page objects (the content is not
    // regenerated). False when a box could not be written; what was
    // written of it is then taken back.
    virtual bool apply() = 0;
    // The page text characters (indices, ascending) that the last
    // generate() took into its boxes.
    virtual QList<int> takenCharacters() const = 0;
    // The page text documents the last apply() made, in order.
    virtual QList<VyPDFPagePrivateData::TextDocument *> generatedDocuments() const = 0;
};
