// Deleting indirect objects, with or without recording the number.
#include "core/document.h"

#include "core/entry.h"
#include "core/xref_slots.h"

#include "vypdf_engine.h"

namespace vy {

void deleteIndirectObject(fz_context *ctx, FPDF_DOCUMENT document, int num, bool record)
{
    bool recorded = false;
    guarded(ctx, [&] {
        if (num > 0 && isLiveObject(ctx, document->pdf, num)) {
            if (record || !canReparseObject(ctx, document, num)) {
                // Freed in the document's own table: lookups give null
                // and writers leave the number out.
                pdf_delete_object(ctx, document->pdf, num);
                recorded = record;
            } else {
                forgetParsedObject(ctx, document, num);
            }
        }
    });
    if (recorded)
        document->deletedObjects.insert(num);
    bumpTreeRevision(document);
}

} // namespace vy

extern "C" {

int VyPDF_DeleteIndirectObject(FPDF_DOCUMENT document, unsigned int objnum, int record)
{
    // Without a context there is nothing to delete: still 1, as for an
    // absent number.
    return vy::entry<vy::Needs::Lock>(1, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        if (ctx)
            vy::deleteIndirectObject(ctx, document, objnum > 0x7FFFFFFFu ? -1 : int(objnum), record != 0);
        return 1;
    });
}

} // extern "C"
