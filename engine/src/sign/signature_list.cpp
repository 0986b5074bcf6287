// The document's signature list, collected once for as long as the
// document stays as it was read, so that a look-up by index costs a
// constant time however many signatures the document holds.
#include "sign/signatures.h"

#include "core/document.h"
#include "core/entry.h"

#include <unordered_map>

namespace vy {
namespace sign {

namespace {

// What the list was collected from. Any edit the document receives puts
// it into an unsaved state, a repair or a save changes its sections.
struct DocumentState
{
    pdf_document *pdf = nullptr;
    fz_stream *file = nullptr;
    int64_t fileSize = 0;
    int sections = 0;
    int incrementalSections = 0;
    int xrefBase = 0;
    int maxXrefLength = 0;
    int repairAttempted = 0;

    bool operator==(const DocumentState &o) const
    {
        return pdf == o.pdf && file == o.file && fileSize == o.fileSize && sections == o.sections
               && incrementalSections == o.incrementalSections && xrefBase == o.xrefBase
               && maxXrefLength == o.maxXrefLength && repairAttempted == o.repairAttempted;
    }
};

struct SignatureList : vy::EngineExtension
{
    DocumentState state;
    std::vector<Signature> signatures;
    // Digests of signed byte ranges by range and digest algorithm.
    std::unordered_map<std::string, std::string> digests;
};

DocumentState stateOf(pdf_document *pdf)
{
    DocumentState s;
    s.pdf = pdf;
    s.file = pdf->file;
    s.fileSize = pdf->file_size;
    s.sections = pdf->num_xref_sections;
    s.incrementalSections = pdf->num_incremental_sections;
    s.xrefBase = pdf->xref_base;
    s.maxXrefLength = pdf->max_xref_len;
    s.repairAttempted = pdf->repair_attempted;
    return s;
}

} // namespace

const std::vector<Signature> &documentSignatures(fz_context *ctx, FPDF_DOCUMENT document)
{
    // Only a document read from a file and not changed since is kept: a
    // new one, or one with unsaved edits, is collected each time.
    bool unchanged = false;
    vy::checked(ctx, [&] {
        unchanged = document->pdf->file && document->pdf->save_in_progress == 0
                    && !pdf_has_unsaved_changes(ctx, document->pdf);
    });
    auto *list = static_cast<SignatureList *>(document->signatures.get());
    const DocumentState now = stateOf(document->pdf);
    if (list && unchanged && list->state == now)
        return list->signatures;
    auto made = std::make_unique<SignatureList>();
    made->signatures = collectSignatures(ctx, document->pdf);
    made->state = unchanged ? now : DocumentState {};
    document->signatures = std::move(made);
    return static_cast<SignatureList *>(document->signatures.get())->signatures;
}

const std::string *keptDigest(FPDF_DOCUMENT document, const std::string &key)
{
    auto *list = static_cast<SignatureList *>(document->signatures.get());
    if (!list || !list->state.pdf)
        return nullptr;
    const auto it = list->digests.find(key);
    return it == list->digests.end() ? nullptr : &it->second;
}

void keepDigest(FPDF_DOCUMENT document, const std::string &key, const std::string &digest)
{
    auto *list = static_cast<SignatureList *>(document->signatures.get());
    if (list && list->state.pdf)
        list->digests[key] = digest;
}

} // namespace sign

void forgetSignatures(FPDF_DOCUMENT document) noexcept
{
    if (document)
        document->signatures.reset();
}

} // namespace vy
