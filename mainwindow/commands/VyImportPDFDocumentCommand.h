#pragma once

#include "VyCommand.h"

#include <QString>

// Commands 1500 (DOCX), 1501 (RTF) and 1502 (TXT): import a file into a new
// document, run in the main widget. Its body comes with the office
// converter; until then no factory registers it.
class VyImportPDFDocumentCommand : public VyCommand
{
public:
    class Arguments : public VyCommandArguments
    {
    public:
        QString filePath;
    };

    VyImportPDFDocumentCommand(VyCommandContext *p_context, int p_format) : VyCommand(1500 + p_format, p_context) { }
};
