#include "VyApplicationCommands.h"

#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyDocumentLifeCommands.h"
#include "VyOpenAboutDialogCommand.h"
#include "VyOpenFTFontInspector.h"
#include "VyOpenPDFDocumentsCommand.h"
#include "VyPDFDocument.h"
#include "VyPDFNewDocumentPagesDialog.h"
#include "VyPrintPDFDocumentsCommand.h"
#include "VyQPDFSaveTools.h"
#include "VySavePDFDocumentCommand.h"

namespace VyApplicationCommands {

void install()
{
    using namespace VyCommandId;
    VyCommandRegistry::setFactory(NewEmptyDocument, [](VyCommandContext *p_context, int p_id) {
        return new VyNewEmptyDocumentCommand(p_context, p_id == NewEmptyDocument + 1);
    });
    VyCommandRegistry::setFactory(OpenPDFDocuments, [](VyCommandContext *p_context, int p_id) {
        return new VyOpenPDFDocumentsCommand(p_context, p_id - OpenPDFDocuments);
    });
    VyCommandRegistry::setFactory(SavePDFDocument, [](VyCommandContext *p_context, int p_id) {
        return new VySavePDFDocumentCommand(p_context, p_id - SavePDFDocument);
    });
    VyCommandRegistry::setFactory(CloseDocuments, [](VyCommandContext *p_context, int p_id) {
        return new VyCloseDocumentsCommand(p_context, p_id - CloseDocuments);
    });
    VyCommandRegistry::setFactory(PrintPDFDocuments, [](VyCommandContext *p_context, int p_id) {
        return new VyPrintPDFDocumentsCommand(p_context, p_id - PrintPDFDocuments);
    });
    VyCommandRegistry::setFactory(Quit, [](VyCommandContext *p_context, int) { return new VyQuitCommand(p_context); });
    VyCommandRegistry::setFactory(
            OpenAboutDialog, [](VyCommandContext *p_context, int) { return new VyOpenAboutDialogCommand(p_context); });
    VyCommandRegistry::setFactory(
            OpenFTFontInspector, [](VyCommandContext *p_context, int) { return new VyOpenFTFontInspector(p_context); });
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
}

} // namespace VyApplicationCommands
