/*
 * Prints one document in two modal stages: the print dialog collects printer and settings, then a
 * print job runs behind a progress window. The view comes from the host or from the record,
 * depending on the mode, and must pass the permission check before anything is prepared. Guards on
 * the stack bracket the run, so every return undoes what was begun.
 */
#include "VyPrintPDFDocumentsCommand.h"

#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFPermissionCheck.h"
#include "VyPDFPrintJob.h"
#include "VyPDFPrintProgressWidget.h"
#include "VyPDFPrintSettingsWidget.h"

#include <QPointer>

namespace {

// Emits the document's after-print signal when the command ends, whatever
// the way out.
class AfterPrintGuard
{
public:
    // The constructor emits the matching before-print signal, so creating the guard marks the
    // start of printing.
    explicit AfterPrintGuard(VyPDFDocument *p_document) : m_document(p_document) { p_document->emitBeforePrint(); }
    ~AfterPrintGuard()
    {
        if (m_document)
            m_document->emitAfterPrint();
    }
    Q_DISABLE_COPY(AfterPrintGuard)

private:
    // A QPointer turns null if the document is destroyed while a modal window runs, and the
    // destructor then emits nothing.
    QPointer<VyPDFDocument> m_document;
};

} // namespace

VyPrintPDFDocumentsCommand::VyPrintPDFDocumentsCommand(VyCommandContext *p_context, int p_mode)
    : VyAppCommand(VyCommandId::PrintPDFDocuments + p_mode, p_context), m_mode(p_mode)
{ }

int VyPrintPDFDocumentsCommand::doExecute()
{
    // Declared first and so destroyed last: both blockers are still in place when the after-print
    // signal goes out.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != VyCommandResultCode::Done)
        return check;

    const bool fromRecord = m_mode == 1;
    if (fromRecord && !arguments)
        return VyCommandResultCode::Failed;
    // The cast gives null for a current view of another kind, which ends in Failed just as no view
    // does.
    auto *view = fromRecord ? arguments->documentView : qobject_cast<VyPDFDocumentView *>(host->currentDocumentView());
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    if (!document)
        return VyCommandResultCode::Failed;
    if (!vyCheckPermission(host->dialogParent(), document, VyPDFDocument::PermitPrinting))
        return VyCommandResultCode::Failed;

    // The selection of the view's tools is cleared by the view once its
    // interaction manager exists.
    host->clearViewSelections(view);
    document->closeAllPageTexts();
    const AfterPrintGuard afterPrint(document);

    QWidget *parent = host->dialogParent();
    VyCustomTitlebarWindow *dialogWindow = newModalToolWindow(parent, tr("Print"));
    auto *dialog = new VyPDFPrintSettingsWidget(dialogWindow, view);
    if (arguments && arguments->useSettings)
        dialog->setPrintSettings(arguments->printSettings);
    dialog->setPrintOnShow(arguments && arguments->printOnShow);
    QPointer<VyPDFPrintSettingsWidget> dialogGuard(dialog);
    execModalTitlebarWindow(dialogWindow, dialog);
    // The dialog may be gone once its modal run ends, so the guard is tested before it is read.
    // Cancelling counts as Done.
    if (!dialogGuard || dialogGuard->wasCanceled())
        return VyCommandResultCode::Done;

    VyPDFPrintJob job(dialog->printer(), dialog->printerInfo(), dialog->printSettings(), view);
    VyCustomTitlebarWindow *progressWindow = newModalToolWindow(parent, tr("Printing document ..."));
    auto *progress = new VyPDFPrintProgressWidget(progressWindow, &job);
    // The job lives on this stack and is used by pointer and reference; that holds because the
    // call returns only after the modal run. The start is passed as a callback, so the progress
    // widget is already attached to the job.
    execModalTitlebarWindow(progressWindow, progress, nullptr, [&job]() { job.start(); });
    return VyCommandResultCode::Done;
}
