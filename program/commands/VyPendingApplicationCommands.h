#pragma once

#include "VyCommandId.h"
#include "VyPendingCommand.h"

// Application commands whose work comes with later parts of the program.
// Until then each is registered disabled and returns Failed
// (VyPendingCommand).

// Commands 1600 (with a certificate) and 1601 (with a time stamp): sign a
// PDF file digitally through the signing tool.
class VyDigitalSignPDFCommand : public VyPendingCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    VyDigitalSignPDFCommand(VyCommandContext *p_context, int p_mode)
        : VyPendingCommand(VyCommandId::DigitalSignPDF + p_mode, p_context)
    { }
};
