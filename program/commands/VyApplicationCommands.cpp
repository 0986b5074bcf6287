/*
 * Fills the command registry with factories that build the application's commands from a context
 * and a command id. A factory registered under the first id of a family gets the id actually
 * wanted and turns it into a flag or an offset, from which the command's constructor can work out
 * its own id again. The same function also hands over the pages dialog, the save tools and the
 * author name provider, which other code reaches through static setters.
 */
#include "VyApplicationCommands.h"

#include "VyApplicationAuthorName.h"
#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyDocumentLifeCommands.h"
#include "VyEditPlannedSecurityCommand.h"
#include "VyImportPDFDocumentCommand.h"
#include "VyMainWidgetServiceCommands.h"
#include "VyOpenFTFontInspector.h"
#include "VyOpenPDFDocumentsCommand.h"
#include "VyOpenToolCommands.h"
#include "VyPDFDocument.h"
#include "VyPDFNewDocumentPagesDialog.h"
#include "VyPrintPDFDocumentsCommand.h"
#include "VyQPDFSaveTools.h"
#include "VySavePDFDocumentCommand.h"
#include "VySearchTextCommand.h"

namespace VyApplicationCommands {

void install()
{
    using namespace VyCommandId;
    // The flag is true just for the id after NewEmptyDocument, so command 1 asks for name, size
    // and page count while command 0 creates the document at once.
    VyCommandRegistry::setFactory(NewEmptyDocument, [](VyCommandContext *p_context, int p_id) {
        return new VyNewEmptyDocumentCommand(p_context, p_id == NewEmptyDocument + 1);
    });
    // Both ids share one command class; the scan id sets the flag that makes the dialog begin with
    // a scan.
    VyCommandRegistry::setFactory(NewDocumentFromImages, [](VyCommandContext *p_context, int p_id) {
        return new VyNewDocumentFromImagesCommand(p_context, p_id == NewDocumentFromScan);
    });
    VyCommandRegistry::setFactory(OpenPDFDocuments, [](VyCommandContext *p_context, int p_id) {
        return new VyOpenPDFDocumentsCommand(p_context, p_id - OpenPDFDocuments);
    });
    VyCommandRegistry::setFactory(SavePDFDocument, [](VyCommandContext *p_context, int p_id) {
        return new VySavePDFDocumentCommand(p_context, p_id - SavePDFDocument);
    });
    // The offset is the closing mode: 300 gives 0 for the active tab, 301 gives 1 for all tabs,
    // and 302 gives 2 for all but the active one.
    VyCommandRegistry::setFactory(CloseDocuments, [](VyCommandContext *p_context, int p_id) {
        return new VyCloseDocumentsCommand(p_context, p_id - CloseDocuments);
    });
    // Offset 1, id 701, is the variant that prints the view named in its argument record; script
    // printing uses it.
    VyCommandRegistry::setFactory(PrintPDFDocuments, [](VyCommandContext *p_context, int p_id) {
        return new VyPrintPDFDocumentsCommand(p_context, p_id - PrintPDFDocuments);
    });
    VyCommandRegistry::setFactory(Quit, [](VyCommandContext *p_context, int) { return new VyQuitCommand(p_context); });
    VyCommandRegistry::setFactory(
            OpenFTFontInspector, [](VyCommandContext *p_context, int) { return new VyOpenFTFontInspector(p_context); });
    // The base id shows the magnifier; another id of this family hides it.
    VyCommandRegistry::setFactory(ShowMagnifyWindow, [](VyCommandContext *p_context, int p_id) {
        return new VyShowMagnifyWindowCommand(p_context, p_id == ShowMagnifyWindow);
    });
    VyCommandRegistry::setFactory(GetMagnifyWindow, [](VyCommandContext *p_context, int) {
        return new VyGetMagnifyWindowCommand(p_context);
    });
    VyCommandRegistry::setFactory(MainSearchText, [](VyCommandContext *p_context, int p_id) {
        return new VyMainSearchTextCommand(p_context, p_id - MainSearchText);
    });
    // Document commands (each document view's manager).
    VyCommandRegistry::setFactory(SearchText, [](VyCommandContext *p_context, int p_id) {
        return new VySearchTextCommand(p_context, p_id - SearchText);
    });
    VyCommandRegistry::setFactory(EditPlannedSecurity, [](VyCommandContext *p_context, int) {
        return new VyEditPlannedSecurityCommand(p_context);
    });
    VyCommandRegistry::setFactory(
            OpenHelpWebsite, [](VyCommandContext *p_context, int) { return new VyOpenHelpWebsiteCommand(p_context); });
    VyCommandRegistry::setFactory(
            OpenAboutDialog, [](VyCommandContext *p_context, int) { return new VyOpenAboutDialogCommand(p_context); });
    VyCommandRegistry::setFactory(OpenPDFSplitMergeTool, [](VyCommandContext *p_context, int) {
        return new VyOpenPDFSplitMergeToolCommand(p_context);
    });
    VyCommandRegistry::setFactory(OpenPDFFileSizeReduceTool, [](VyCommandContext *p_context, int) {
        return new VyOpenPDFFileSizeReduceToolCommand(p_context);
    });
    VyCommandRegistry::setFactory(DigitalSignPDF, [](VyCommandContext *p_context, int p_id) {
        return new VyDigitalSignPDFCommand(p_context, p_id - DigitalSignPDF);
    });
    VyCommandRegistry::setFactory(
            EditSettings, [](VyCommandContext *p_context, int) { return new VyEditSettingsCommand(p_context); });
    // The offset is the file format: 1502 gives 2, which is TXT.
    VyCommandRegistry::setFactory(ImportPDFDocument, [](VyCommandContext *p_context, int p_id) {
        return new VyImportPDFDocumentCommand(p_context, p_id - ImportPDFDocument);
    });
    // Here the offset runs from 0 for DOCX at 1400 to 5 for extracted images at 1405.
    VyCommandRegistry::setFactory(ExportPDFDocument, [](VyCommandContext *p_context, int p_id) {
        return new VyExportPDFDocumentCommand(p_context, p_id - ExportPDFDocument);
    });
    // Adapts the page panels' dialog to the answer record the command expects, so the command's
    // own file does not depend on the dialog class. Name, size and count are copied even after a
    // cancel; the command tests accepted first and then ignores them.
    VyNewEmptyDocumentCommand::setPagesDialog(
            [](QWidget *p_parent, const QString &p_name, const QSizeF &p_pageSize, int p_pageCount) {
                const VyPDFNewDocumentPagesDialog::Result result = VyPDFNewDocumentPagesDialog::exec(
                        p_parent, VyPDFNewDocumentPagesDialog::NewDocument, p_pageSize, p_pageCount, p_name);
                VyNewEmptyDocumentCommand::PagesDialogAnswer answer;
                answer.accepted = !result.cancelled;
                answer.name = result.title;
                answer.pageSize = result.pageSize;
                answer.pageCount = result.pageCount;
                return answer;
            });
    VyPDFDocument::setSaveTools(VyQPDFSaveTools::instance());
    VyApplicationAuthorName::install();
}

} // namespace VyApplicationCommands
