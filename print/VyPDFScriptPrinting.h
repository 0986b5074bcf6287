#pragma once

#include "VyPDFScriptPrinter.h"
#include "VyPrintPDFDocumentsArguments.h"

// A document script's print through the print command (701, the given
// view): the stored print settings with the script's pages, order, contents
// and scaling, shown in the print dialog, which the user confirms.
class VyPDFScriptPrinting : public VyPDFScriptPrinter
{
public:
    void print(VyPDFDocumentView *p_view, const VyPDFScriptPrintRequest &p_request) override;

    // The print command's arguments for the request.
    static void fillArguments(VyPDFDocumentView *p_view, const VyPDFScriptPrintRequest &p_request,
                              VyPrintPDFDocumentsArguments &p_arguments);
    // Installs one for the program's life.
    static void install();
};
