/*
 * Turns a print request from a document script into a run of the print command. The entry point
 * checks the view, fills an argument record on the stack from the request, and passes it to the
 * view's own command manager. A single static instance is what gets installed as the script
 * printer.
 */
#include "VyPDFScriptPrinting.h"

#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"

void VyPDFScriptPrinting::fillArguments(VyPDFDocumentView *p_view, const VyPDFScriptPrintRequest &p_request,
                                        VyPrintPDFDocumentsArguments &p_arguments)
{
    const VyPDFDocument *document = p_view ? p_view->pdfDocument() : nullptr;
    p_arguments.documentView = p_view;
    p_arguments.useSettings = true;
    VyPDFPrintSettings &s = p_arguments.printSettings;
    // Loading comes first because the setters below must override the stored values. Without a
    // view or a document the page count passed is -1.
    s.load(document ? document->pageCount() : -1);
    s.setPageRangeType(2);
    s.setCustomPageRanges({qMakePair(p_request.firstPage, p_request.lastPage)});
    s.setPageRangeSubset(0);
    s.setPageOrderReversed(p_request.reversed);
    s.setCopyCount(1);
    s.setContents(p_request.annotations ? VyPDFPrintSettings::PageContent | VyPDFPrintSettings::Annotations
                                        : VyPDFPrintSettings::PageContent);
    s.setScaleMode(p_request.shrinkToFit ? 2 : 0);
    // The user confirms every print a script asks for.
    p_arguments.printOnShow = false;
}

void VyPDFScriptPrinting::print(VyPDFDocumentView *p_view, const VyPDFScriptPrintRequest &p_request)
{
    if (!p_view || !p_view->commandManager())
        return;
    VyPrintPDFDocumentsArguments arguments;
    fillArguments(p_view, p_request, arguments);
    p_view->commandManager()->executeCommand(VyCommandId::PrintPDFDocuments + 1, &arguments, nullptr);
}

void VyPDFScriptPrinting::install()
{
    static VyPDFScriptPrinting printing;
    VyPDFScriptPrinter::install(&printing);
}
