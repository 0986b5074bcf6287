#pragma once

#include "VyAppCommandHost.h"
#include "VyAppCommandArguments.h"
#include "VyCommandId.h"

// Commands 1500 (DOCX), 1501 (RTF) and 1502 (TXT): import a file through the
// office converter into a new, modified document without path that opens in
// a tab; without a path in the record the user picks the file.
class VyImportPDFDocumentCommand : public VyAppCommand
{
    Q_OBJECT

public:
    using Arguments = VyImportPDFDocumentArguments;

    VyImportPDFDocumentCommand(VyCommandContext *p_context, int p_format);

protected:
    int doExecute() override;

private:
    int m_format;
};

// Commands 1400 to 1405: export the current document (DOCX, RTF, TXT, XLS,
// page images, extracted images) through the office converter.
class VyExportPDFDocumentCommand : public VyAppCommand
{
    Q_OBJECT

public:
    VyExportPDFDocumentCommand(VyCommandContext *p_context, int p_format);

protected:
    int doExecute() override;

private:
    int m_format;
};
