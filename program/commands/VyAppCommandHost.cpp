/*
 * Supplies do-nothing defaults for the services a host may lack, finds the host behind a command
 * context, and opens a new document in a tab for the commands. The tab path creates the view, adds
 * it and then notifies the host, and it stops at the first step that fails.
 */
#include "VyAppCommandHost.h"

#include "VyDocumentView.h"
#include "VyMainWidgetCommandHost.h"
#include "VyPDFDocument.h"
#include "VyUserPrompts.h"

VyAppCommandHost::~VyAppCommandHost() = default;

QWidget *VyAppCommandHost::magnifyWindow()
{
    return nullptr;
}

void VyAppCommandHost::setMagnifyWindowVisible(bool) { }

QString VyAppCommandHost::mainSearchText()
{
    return QString();
}

void VyAppCommandHost::focusMainSearch() { }

void VyAppCommandHost::clearAndFocusMainSearch() { }

void VyAppCommandHost::showSettingsDialog() { }

VyAppCommandHost *VyAppCommandHost::forContext(VyCommandContext *p_context)
{
    if (!p_context)
        return nullptr;
    // A context that is itself a host wins over the main widget lookup.
    if (auto *host = dynamic_cast<VyAppCommandHost *>(p_context))
        return host;
    return VyMainWidgetCommandHost::forContext(p_context);
}

int VyAppCommand::openInNewTab(VyAppCommandHost *p_host, VyPDFDocument *p_document, const QString &p_refusedText)
{
    VyDocumentView *view = p_host->createDocumentView(p_document);
    if (!view) {
        // No view took ownership, so the document is deleted here.
        delete p_document;
        return VyCommandResultCode::Failed;
    }
    if (!p_host->addDocumentView(view)) {
        if (!p_refusedText.isEmpty())
            VyUserPrompts::error(p_host->dialogParent(), p_refusedText);
        delete view; // with its document
        return VyCommandResultCode::Failed;
    }
    p_host->documentOpened(view);
    return VyCommandResultCode::Done;
}
