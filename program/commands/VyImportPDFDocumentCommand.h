#pragma once

#include "VyAppCommandArguments.h"
#include "VyCommandId.h"
#include "VyPendingCommand.h"

// Commands 1500 (DOCX), 1501 (RTF) and 1502 (TXT): import a file into a new
// document, run in the main widget. Its work comes with the office
// converter; until then it is registered disabled and returns Failed.
class VyImportPDFDocumentCommand : public VyPendingCommand
{
    Q_OBJECT

public:
    using Arguments = VyImportPDFDocumentArguments;

    VyImportPDFDocumentCommand(VyCommandContext *p_context, int p_format)
        : VyPendingCommand(VyCommandId::ImportPDFDocument + p_format, p_context)
    { }
};
