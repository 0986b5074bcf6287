/*
 * Creates new documents, blank or from images and scans, and closes tabs or the main window. Each
 * command first lets beginBody check the argument record and find the host, and returns its code
 * when that is not Done. The creating commands own the new document until they pass it to
 * openInNewTab, which from then on takes care of deleting it on failure.
 */
#include "VyDocumentLifeCommands.h"

#include "VyAppCommandHost.h"
#include "VyCommandId.h"
#include "VyDocumentView.h"
#include "VyPDFDocument.h"
#include "VyPDFImagesScansToPDFWidget.h"
#include "VyUserPrompts.h"

namespace {

// A4 in points.
constexpr double A4Width = 595.275590551181;
constexpr double A4Height = 841.8897637795275;

// A function-local static exists from its first use, however early the setter runs; until then it
// holds an empty function.
VyNewEmptyDocumentCommand::PagesDialog &pagesDialog()
{
    static VyNewEmptyDocumentCommand::PagesDialog dialog;
    return dialog;
}

} // namespace

void VyNewEmptyDocumentCommand::setPagesDialog(const PagesDialog &p_dialog)
{
    pagesDialog() = p_dialog;
}

VyNewEmptyDocumentCommand::VyNewEmptyDocumentCommand(VyCommandContext *p_context, bool p_ask)
    : VyAppCommand(p_ask ? VyCommandId::NewEmptyDocumentAsk : VyCommandId::NewEmptyDocument, p_context), m_mode(p_ask)
{ }

int VyNewEmptyDocumentCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != VyCommandResultCode::Done)
        return check;

    // With command 0 this name and a count of one page go straight to the document; with command 1
    // they are the dialog's starting values.
    QString name = tr("Unnamed");
    QSizeF size(A4Width, A4Height);
    if (arguments)
        size = arguments->pageSize;
    int count = 1;
    if (m_mode) {
        // Calling an empty std::function would throw, so a missing dialog ends the command here.
        if (!pagesDialog())
            return VyCommandResultCode::Failed;
        const PagesDialogAnswer answer = pagesDialog()(host->dialogParent(), name, size, count);
        if (!answer.accepted)
            return VyCommandResultCode::Failed;
        name = answer.name;
        size = answer.pageSize;
        count = answer.pageCount;
    }
    // Covers dialog answers and argument sizes alike. The negated comparisons also reject NaN,
    // which a plain test for zero or less would let through; a name of blanks fails too.
    if (name.trimmed().isEmpty() || !(size.width() > 0.0) || !(size.height() > 0.0) || count <= 0)
        return VyCommandResultCode::Failed;

    auto *document = new VyPDFDocument(name, size.width(), size.height(), count);
    // A constructor cannot return an error, so its outcome is read from the load state.
    if (document->loadState() != VyPDFLoadStateLoaded) {
        delete document;
        return VyCommandResultCode::Failed;
    }
    return openInNewTab(host, document);
}

VyNewDocumentFromImagesCommand::VyNewDocumentFromImagesCommand(VyCommandContext *p_context, bool p_scan)
    : VyAppCommand(p_scan ? VyCommandId::NewDocumentFromScan : VyCommandId::NewDocumentFromImages, p_context),
      m_scan(p_scan)
{ }

int VyNewDocumentFromImagesCommand::doExecute()
{
    NoArguments *none = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(none, host);
    if (check != VyCommandResultCode::Done)
        return check;
    VyPDFDocument *document = VyPDFImagesScansToPDFWidget::exec(host->dialogParent(), m_scan);
    if (!document)
        return VyCommandResultCode::Failed;
    // A new document that nothing has saved yet.
    document->setModified(true);
    return openInNewTab(host, document, tr("Failed to create document. Internal error(2)"));
}

VyCloseDocumentsCommand::VyCloseDocumentsCommand(VyCommandContext *p_context, int p_mode)
    : VyAppCommand(VyCommandId::CloseDocuments + p_mode, p_context), m_mode(p_mode)
{ }

int VyCloseDocumentsCommand::doExecute()
{
    NoArguments *none = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(none, host);
    if (check != VyCommandResultCode::Done)
        return check;
    // The host reports nothing back, so Done means the request was passed on, not that the tabs
    // were closed.
    host->closeDocuments(m_mode);
    return VyCommandResultCode::Done;
}

VyQuitCommand::VyQuitCommand(VyCommandContext *p_context) : VyAppCommand(VyCommandId::Quit, p_context) { }

int VyQuitCommand::doExecute()
{
    NoArguments *none = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(none, host);
    if (check != VyCommandResultCode::Done)
        return check;
    host->closeMainWindow(false);
    return VyCommandResultCode::Done;
}
