/*
 * Maps MuPDF documents to their open handles in one process-wide table behind one mutex. Closing
 * must unregister a handle while its pdf is still set, and before asking anyDocumentOpen whether
 * it was the last.
 */
#include "core/document_registry.h"

#include <mutex>
#include <unordered_map>

namespace vy {

namespace {

std::unordered_map<pdf_document *, FPDF_DOCUMENT> &documents()
{
    static std::unordered_map<pdf_document *, FPDF_DOCUMENT> byPdf;
    return byPdf;
}

// Documents open and close beside other threads' work on other documents.
std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

void registerDocument(FPDF_DOCUMENT document)
{
    const std::lock_guard<std::mutex> g(registryMutex());
    if (document && document->pdf)
        documents()[document->pdf] = document;
}

void unregisterDocument(FPDF_DOCUMENT document)
{
    if (!document || !document->pdf)
        return;
    const std::lock_guard<std::mutex> g(registryMutex());
    auto it = documents().find(document->pdf);
    // Erases only an entry that still points to this handle, so another handle registered for the
    // same pdf stays.
    if (it != documents().end() && it->second == document)
        documents().erase(it);
}

bool anyDocumentOpen()
{
    const std::lock_guard<std::mutex> g(registryMutex());
    return !documents().empty();
}

FPDF_DOCUMENT documentOf(pdf_document *pdf)
{
    const std::lock_guard<std::mutex> g(registryMutex());
    // A null pdf takes the end iterator and so gives null.
    const auto it = pdf ? documents().find(pdf) : documents().end();
    return it != documents().end() ? it->second : nullptr;
}

} // namespace vy
