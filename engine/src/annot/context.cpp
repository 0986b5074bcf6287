// Annotation contexts.
#include "annot/context.h"

#include "core/page.h"

#include <algorithm>

namespace vy {
namespace annot {

// The caller owns the returned context. Neither the page nor the handle is validated here; that
// happens in resolveContext().
FPDF_ANNOTATION newContext(FPDF_PAGE page, VYPDF_ANNOTDICT dict)
{
    if (!page || !dict)
        return nullptr;
    auto context = std::make_unique<fpdf_annotation_t__>();
    context->page = page;
    context->dict = dict;
    return context.release();
}

bool resolveContext(FPDF_ANNOTATION annot, Annot &out)
{
    if (!annot || !resolve(annot->dict, out))
        return false;
    const auto &pages = out.document->openPages;
    // Membership is tested first because annot->page may be a closed page; only a listed one is
    // dereferenced for doc.
    return std::find(pages.begin(), pages.end(), annot->page) != pages.end() && annot->page->doc == out.document;
}

} // namespace annot
} // namespace vy
