// Batches of page rewrites: while one is open, replacing a page's content
// stream checks the other pages through one index of the document's pages.
#include "content/api_support.h"

#include "vypdf_content.h"

extern "C" {

void VyPDFDoc_BeginContentBatch(FPDF_DOCUMENT document)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) {
        if (vy::content::ContentStreamUsers *users = vy::content::contentStreamUsers(document))
            ++users->depth;
    });
}

void VyPDFDoc_EndContentBatch(FPDF_DOCUMENT document)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) {
        vy::content::ContentStreamUsers *users = vy::content::contentStreamUsers(document);
        if (!users || users->depth <= 0)
            return;
        if (--users->depth == 0) {
            users->pages.clear();
            users->built = false;
        }
    });
}

} // extern "C"
