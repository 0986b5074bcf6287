#pragma once

#include "VyAppCommandHost.h"
#include "VyPrintPDFDocumentsArguments.h"

// Commands 700 and 701: print a document through the print dialog and the
// print job with its progress window. 700 prints the current document view,
// 701 the record's view. Runs in the main widget; page rendering and the
// script pump are blocked for its whole run.
class VyPrintPDFDocumentsCommand : public VyAppCommand
{
    Q_OBJECT

public:
    using Arguments = VyPrintPDFDocumentsArguments;

    VyPrintPDFDocumentsCommand(VyCommandContext *p_context, int p_mode);

    int mode() const { return m_mode; }

protected:
    int doExecute() override;

private:
    const int m_mode;
};
