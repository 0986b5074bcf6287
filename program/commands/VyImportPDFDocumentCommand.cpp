/*
 * Runs the office converter in both directions for the main widget's commands. Importing gets a
 * document from the converter helper, opens it in a tab and then records the source file in the
 * history. Exporting takes the document of the current view and gives the helper a test for paths
 * already in use. The format is the command id's offset, so import command 1501 works with format
 * 1.
 */
#include "VyImportPDFDocumentCommand.h"

#include "VyDocumentView.h"
#include "VyPDFConverterHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyUserPrompts.h"

namespace R = VyCommandResultCode;

VyImportPDFDocumentCommand::VyImportPDFDocumentCommand(VyCommandContext *p_context, int p_format)
    : VyAppCommand(VyCommandId::ImportPDFDocument + p_format, p_context), m_format(p_format)
{ }

int VyImportPDFDocumentCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    VyPDFConverterHelper helper;
    bool cancelled = false;
    // A missing record and an empty path come to the same thing: the helper gets an empty path.
    const QString path = arguments && !arguments->filePath.isEmpty() ? arguments->filePath : QString();
    VyPDFDocument *document = helper.importPDF(m_format, host->dialogParent(), path, &cancelled);
    // Backing out of the import is not an error, so a cancel gives Done.
    if (!document)
        return cancelled ? R::Done : R::Failed;
    if (openInNewTab(host, document) != R::Done)
        return R::Failed;
    // The converted copy has no path of its own; the file the user named
    // heads the history.
    host->addToDocumentHistory(helper.lastInputPath());
    return R::Done;
}

VyExportPDFDocumentCommand::VyExportPDFDocumentCommand(VyCommandContext *p_context, int p_format)
    : VyAppCommand(VyCommandId::ExportPDFDocument + p_format, p_context), m_format(p_format)
{
    // It needs a document: the main widget enables it while tabs are open.
    setEnabled(false);
}

int VyExportPDFDocumentCommand::doExecute()
{
    NoArguments *none = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(none, host);
    if (check != R::Done)
        return check;
    auto *view = qobject_cast<VyPDFDocumentView *>(host->currentDocumentView());
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    if (!document)
        return R::Failed;
    VyPDFConverterHelper helper;
    // isDocumentOpen leaves this document out, so refersToFile is needed to cover the exported
    // document's own file.
    const bool done =
            helper.exportPDF(document, view, m_format, host->dialogParent(), [host, document](const QString &p_path) {
                return host->isDocumentOpen(p_path, document) || document->refersToFile(p_path);
            });
    return done ? R::Done : R::Failed;
}
