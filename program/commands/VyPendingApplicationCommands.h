#pragma once

#include "VyCommandId.h"
#include "VyPendingCommand.h"

// Application commands whose work comes with later parts of the program.
// Until then each is registered disabled and returns Failed
// (VyPendingCommand). The import commands 1500 to 1502 have a header of
// their own (VyImportPDFDocumentCommand.h); the landing page of the main
// window builds their records (VyImportPDFDocumentArguments).

// Commands 1400 to 1405: export the current document (DOCX, RTF, TXT, XLS,
// page images, extracted images) through the office converter.
class VyExportPDFDocumentCommand : public VyPendingCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    VyExportPDFDocumentCommand(VyCommandContext *p_context, int p_format)
        : VyPendingCommand(VyCommandId::ExportPDFDocument + p_format, p_context)
    { }
};
