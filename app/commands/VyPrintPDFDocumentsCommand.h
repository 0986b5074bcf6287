#pragma once

#include "VyAppCommandHost.h"
#include "VyPDFPrintSettings.h"

class VyPDFDocumentView;

// Commands 700 and 701: print a document through the print dialog and the
// print job with its progress window. 700 prints the current document view,
// 701 the record's view. Runs in the main widget; page rendering and the
// script pump are blocked for its whole run.
class VyPrintPDFDocumentsCommand : public VyAppCommand
{
    Q_OBJECT

public:
    class Arguments : public VyCommandArguments
    {
    public:
        VyPDFDocumentView *documentView = nullptr;
        // With useSettings the dialog starts from printSettings instead of
        // the stored ones.
        bool useSettings = false;
        VyPDFPrintSettings printSettings;
        // Presses Print as soon as the dialog shows.
        bool printOnShow = false;
    };

    VyPrintPDFDocumentsCommand(VyCommandContext *p_context, int p_mode);

    int mode() const { return m_mode; }

protected:
    int doExecute() override;

private:
    const int m_mode;
};
