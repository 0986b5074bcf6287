#include "core/document_registry.h"

#include <unordered_map>

namespace vy {

namespace {

std::unordered_map<pdf_document *, FPDF_DOCUMENT> &documents()
{
    static std::unordered_map<pdf_document *, FPDF_DOCUMENT> byPdf;
    return byPdf;
}

} // namespace

void registerDocument(FPDF_DOCUMENT document)
{
    if (document && document->pdf)
        documents()[document->pdf] = document;
}

void unregisterDocument(FPDF_DOCUMENT document)
{
    if (!document || !document->pdf)
        return;
    auto it = documents().find(document->pdf);
    if (it != documents().end() && it->second == document)
        documents().erase(it);
}

FPDF_DOCUMENT documentOf(pdf_document *pdf)
{
    const auto it = pdf ? documents().find(pdf) : documents().end();
    return it != documents().end() ? it->second : nullptr;
}

} // namespace vy
