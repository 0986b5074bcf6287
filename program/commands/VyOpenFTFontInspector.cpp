/*
 * Opens the font inspector over the host's dialog parent once beginBody() has accepted the record
 * and context; only those checks can change the result from Done.
 */
#include "VyOpenFTFontInspector.h"

#include "VyCommandId.h"
#include "VyFTFontInspector.h"

VyOpenFTFontInspector::VyOpenFTFontInspector(VyCommandContext *p_context)
    : VyAppCommand(VyCommandId::OpenFTFontInspector, p_context)
{ }

int VyOpenFTFontInspector::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != VyCommandResultCode::Done)
        return check;
    showFontInspector(host->dialogParent());
    return VyCommandResultCode::Done;
}
