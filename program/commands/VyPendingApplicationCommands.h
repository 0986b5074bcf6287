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
