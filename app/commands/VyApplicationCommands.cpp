/*
 * Fills the command registry with factories that build a command from its context and numeric id,
 * then connects the host lookup, the saving tools and the annotation author. The factories run
 * later, when commands are created; install() itself creates none. Where one class serves several
 * ids, its factory turns the id into a small mode number or a bool.
 */
#include "VyApplicationCommands.h"

#include "VyApplicationAuthorName.h"
#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyDocumentLifeCommands.h"
#include "VyMainWidgetCommandHost.h"
#include "VyMainWidgetServiceCommands.h"
#include "VyOpenFTFontInspector.h"
#include "VyOpenPDFDocumentsCommand.h"
#include "VyOpenToolCommands.h"
#include "VyPendingApplicationCommands.h"
#include "VyPrintPDFDocumentsCommand.h"
#include "VyQPDFSaveTools.h"
#include "VySavePDFDocumentCommand.h"
#include "VySearchTextCommand.h"
#include "mainwindow/commands/VyImportPDFDocumentCommand.h"

namespace VyApplicationCommands {

// Runs during static initialisation through VyApplicationCommandsAtStart.cpp and again from
// main(). Whatever is added here must therefore bear being run twice and must not need the
// application object, which VyMain::run() creates later.
void install()
{
    // The string is the name under which the factory is registered, and the id arrives only when a
    // command is built. Id 1 gives true here, any other id false.
    VyCommandRegistry::setFactory("VyNewEmptyDocumentCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyNewEmptyDocumentCommand(p_context, p_id == 1);
    });
    // The mode is the distance from the first id of the command's range: id 100 gives 0 and id 101
    // gives 1. The base subtracted must stay in step with the ids the command is registered under.
    VyCommandRegistry::setFactory("VyOpenPDFDocumentsCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyOpenPDFDocumentsCommand(p_context, p_id - 100);
    });
    VyCommandRegistry::setFactory("VySavePDFDocumentCommand", [](VyCommandContext *p_context, int p_id) {
        return new VySavePDFDocumentCommand(p_context, p_id - 200);
    });
    VyCommandRegistry::setFactory("VyCloseDocumentsCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyCloseDocumentsCommand(p_context, p_id - 300);
    });
    // Id 700 becomes mode 0, the current document view, and 701 becomes mode 1, the view named in
    // the arguments.
    VyCommandRegistry::setFactory("VyPrintPDFDocumentsCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyPrintPDFDocumentsCommand(p_context, p_id - 700);
    });
    // The id is ignored where a class has just one behaviour, so no mode can go wrong there.
    VyCommandRegistry::setFactory("VyOpenFTFontInspector", [](VyCommandContext *p_context, int) {
        return new VyOpenFTFontInspector(p_context);
    });
    VyCommandRegistry::setFactory("VyQuitCommand",
                                  [](VyCommandContext *p_context, int) { return new VyQuitCommand(p_context); });
    // One class serves two opposite actions: the id ShowMagnifyWindow passes true, and any other
    // id registered for this class passes false.
    VyCommandRegistry::setFactory("VyShowMagnifyWindowCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyShowMagnifyWindowCommand(p_context, p_id == VyCommandId::ShowMagnifyWindow);
    });
    VyCommandRegistry::setFactory("VyGetMagnifyWindowCommand", [](VyCommandContext *p_context, int) {
        return new VyGetMagnifyWindowCommand(p_context);
    });
    VyCommandRegistry::setFactory("VyMainSearchTextCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyMainSearchTextCommand(p_context, p_id - VyCommandId::MainSearchText);
    });
    // Document commands (each document view's manager).
    VyCommandRegistry::setFactory("VySearchTextCommand", [](VyCommandContext *p_context, int p_id) {
        return new VySearchTextCommand(p_context, p_id - VyCommandId::SearchText);
    });
    VyCommandRegistry::setFactory("VyOpenHelpWebsiteCommand", [](VyCommandContext *p_context, int) {
        return new VyOpenHelpWebsiteCommand(p_context);
    });
    VyCommandRegistry::setFactory("VyOpenAboutDialogCommand", [](VyCommandContext *p_context, int) {
        return new VyOpenAboutDialogCommand(p_context);
    });
    VyCommandRegistry::setFactory("VyOpenPDFSplitMergeToolCommand", [](VyCommandContext *p_context, int) {
        return new VyOpenPDFSplitMergeToolCommand(p_context);
    });
    VyCommandRegistry::setFactory("VyOpenPDFFileSizeReduceToolCommand", [](VyCommandContext *p_context, int) {
        return new VyOpenPDFFileSizeReduceToolCommand(p_context);
    });
    // Registered disabled until their work is built.
    VyCommandRegistry::setFactory("VyImportPDFDocumentCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyImportPDFDocumentCommand(p_context, p_id - VyCommandId::ImportPDFDocument);
    });
    VyCommandRegistry::setFactory("VyExportPDFDocumentCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyExportPDFDocumentCommand(p_context, p_id - VyCommandId::ExportPDFDocument);
    });
    VyCommandRegistry::setFactory("VyDigitalSignPDFCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyDigitalSignPDFCommand(p_context, p_id - VyCommandId::DigitalSignPDF);
    });
    VyCommandRegistry::setFactory("VyEditSettingsCommand", [](VyCommandContext *p_context, int) {
        return new VyEditSettingsCommand(p_context);
    });
    // Lets VyAppCommandHost::forContext() find the host for contexts that are not hosts
    // themselves. Without this line it would return null for them.
    VyAppCommandHost::setResolver(&VyMainWidgetCommandHost::forContext);
    VyQPDFSaveTools::install();
    VyApplicationAuthorName::install();
}

} // namespace VyApplicationCommands
