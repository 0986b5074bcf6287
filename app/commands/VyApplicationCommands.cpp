#include "VyApplicationCommands.h"

#include "VyCommandRegistry.h"
#include "VyDocumentLifeCommands.h"
#include "VyMainWidgetCommandHost.h"
#include "VyOpenFTFontInspector.h"
#include "VyOpenPDFDocumentsCommand.h"
#include "VyPrintPDFDocumentsCommand.h"
#include "VyQPDFSaveTools.h"
#include "VySavePDFDocumentCommand.h"

namespace VyApplicationCommands {

void install()
{
    VyCommandRegistry::setFactory("VyNewEmptyDocumentCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyNewEmptyDocumentCommand(p_context, p_id == 1);
    });
    VyCommandRegistry::setFactory("VyOpenPDFDocumentsCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyOpenPDFDocumentsCommand(p_context, p_id - 100);
    });
    VyCommandRegistry::setFactory("VySavePDFDocumentCommand", [](VyCommandContext *p_context, int p_id) {
        return new VySavePDFDocumentCommand(p_context, p_id - 200);
    });
    VyCommandRegistry::setFactory("VyCloseDocumentsCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyCloseDocumentsCommand(p_context, p_id - 300);
    });
    VyCommandRegistry::setFactory("VyPrintPDFDocumentsCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyPrintPDFDocumentsCommand(p_context, p_id - 700);
    });
    VyCommandRegistry::setFactory("VyOpenFTFontInspector", [](VyCommandContext *p_context, int) {
        return new VyOpenFTFontInspector(p_context);
    });
    VyCommandRegistry::setFactory("VyQuitCommand",
                                  [](VyCommandContext *p_context, int) { return new VyQuitCommand(p_context); });
    VyAppCommandHost::setResolver(&VyMainWidgetCommandHost::forContext);
    VyQPDFSaveTools::install();
}

} // namespace VyApplicationCommands
