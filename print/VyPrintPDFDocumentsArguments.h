#pragma once

#include "VyCommand.h"
#include "VyPDFPrintSettings.h"

class VyPDFDocumentView;

// Argument record of commands 700 and 701 (VyPrintPDFDocumentsCommand of the
// program). It lives with the print settings it carries, so that the
// libraries above printing can fill it.
class VyPrintPDFDocumentsArguments : public VyCommandArguments
{
public:
    // The view to print (command 701).
    VyPDFDocumentView *documentView = nullptr;
    // With useSettings the dialog starts from printSettings instead of the
    // stored ones.
    bool useSettings = false;
    VyPDFPrintSettings printSettings;
    // Presses Print as soon as the dialog shows.
    bool printOnShow = false;
};
