/*
 * Implements the host services on top of a main widget, mostly by forwarding to it. Commands get
 * the host through forContext, which creates it on first need and finds the same one afterwards.
 * The parts with logic of their own are going to a destination named by another document, where
 * engine access is locked, and preparing a view for saving or printing.
 */
#include "VyMainWidgetCommandHost.h"

#include "VyApplication.h"
#include "VyDocumentGroupView.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFEngineAccess.h"
#include "VyPDFLibrary.h"

#include <vypdf_nav.h>
#include "VyPDFViewInteraction.h"

VyMainWidgetCommandHost::VyMainWidgetCommandHost(VyMainWidget *p_mainWidget)
    : QObject(p_mainWidget), m_mainWidget(p_mainWidget)
{ }

VyAppCommandHost *VyMainWidgetCommandHost::forContext(VyCommandContext *p_context)
{
    auto *mainWidget = dynamic_cast<VyMainWidget *>(p_context);
    if (!mainWidget)
        return nullptr;
    // The empty name matches a child of whatever name. A host created here becomes a direct child
    // through its constructor, so the next call finds it and the main widget deletes it.
    auto *host = mainWidget->findChild<VyMainWidgetCommandHost *>(QString(), Qt::FindDirectChildrenOnly);
    return host ? host : new VyMainWidgetCommandHost(mainWidget);
}

QWidget *VyMainWidgetCommandHost::dialogParent()
{
    return m_mainWidget->window();
}

VyDocumentView *VyMainWidgetCommandHost::currentDocumentView()
{
    return m_mainWidget->currentDocumentView();
}

bool VyMainWidgetCommandHost::isDocumentOpen(const QString &p_path, const VyDocument *p_except)
{
    // isFileOpen takes a non-const PDF document, hence the casts. A null p_except, or one that is
    // not a PDF document, is passed on as null.
    return m_mainWidget->isFileOpen(p_path, qobject_cast<VyPDFDocument *>(const_cast<VyDocument *>(p_except)));
}

VyDocumentView *VyMainWidgetCommandHost::findDocumentViewByPath(const QString &p_path)
{
    return m_mainWidget->findDocumentViewByPath(p_path);
}

void VyMainWidgetCommandHost::setCurrentDocumentView(VyDocumentView *p_view)
{
    m_mainWidget->setCurrentDocumentView(p_view);
}

VyDocumentView *VyMainWidgetCommandHost::createDocumentView(VyPDFDocument *p_document)
{
    return new VyPDFDocumentView(nullptr, p_document, m_mainWidget->commandManager());
}

bool VyMainWidgetCommandHost::addDocumentView(VyDocumentView *p_view)
{
    return m_mainWidget->addDocumentView(p_view);
}

void VyMainWidgetCommandHost::documentOpened(VyDocumentView *p_view)
{
    // The view's opening steps (form-fill start, open actions) join here
    // once the view offers them.
    Q_UNUSED(p_view);
}

void VyMainWidgetCommandHost::applyDestinationAction(VyDocumentView *p_view, void *p_action)
{
    // The action belongs to the document that asked to open this one (a
    // remote go-to); its destination is read in the newly shown document.
    auto *view = qobject_cast<VyPDFDocumentView *>(p_view);
    VyPDFDocumentSingleView *singleView = view ? view->currentSingleView() : nullptr;
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    // Tested before the engine is locked: reading the destination needs a document handle, and the
    // move needs a single view.
    if (!p_action || !singleView || !document || !document->handle())
        return;
    VyPDFDestinationData destination;
    {
        // The lock is held just for the two engine reads; the block ends before the view moves,
        // which then works from the data already read.
        VyPDFEngineLocker locker;
        // An action without a destination gives null here and leaves the data in its default
        // state, so the valid test below decides whether the view moves.
        if (FPDF_DEST dest = FPDFAction_GetDest(document->handle(), static_cast<FPDF_ACTION>(p_action)))
            destination = readDestinationData(document->handle(), dest);
    }
    if (destination.valid)
        singleView->gotoDestination(destination);
}

void VyMainWidgetCommandHost::clearViewSelections(VyDocumentView *p_view)
{
    if (auto *view = qobject_cast<VyPDFDocumentView *>(p_view)) {
        // A text box being edited is written into the page first.
        if (VyPDFViewInteraction *interaction = view->interaction())
            interaction->commitEditing();
        // Comes after the commit so that the refresh can show the text just written into the page.
        view->refreshSingleViews(true, true);
    }
}

void VyMainWidgetCommandHost::raiseMainWindow(bool p_force)
{
    m_mainWidget->raiseMainWindow(p_force);
}

void VyMainWidgetCommandHost::updateDocumentTabTexts()
{
    m_mainWidget->updateDocumentTabTexts();
}

void VyMainWidgetCommandHost::closeDocuments(int p_mode)
{
    m_mainWidget->closeDocuments(p_mode);
}

void VyMainWidgetCommandHost::closeMainWindow(bool p_quitting)
{
    // Both values close the window in the same way; the quit command passes false.
    Q_UNUSED(p_quitting);
    m_mainWidget->closeMainWindow();
}

void VyMainWidgetCommandHost::addToDocumentHistory(const QString &p_path)
{
    // Without an application object the path is not recorded.
    if (VyApplication *app = VyApplication::instance())
        app->addToDocumentHistory(p_path);
}

QWidget *VyMainWidgetCommandHost::magnifyWindow()
{
    return m_mainWidget->magnifyWindow();
}

void VyMainWidgetCommandHost::setMagnifyWindowVisible(bool p_visible)
{
    m_mainWidget->setMagnifyWindowVisible(p_visible);
}

QString VyMainWidgetCommandHost::mainSearchText()
{
    return m_mainWidget->mainSearchText();
}

void VyMainWidgetCommandHost::focusMainSearch()
{
    m_mainWidget->focusMainSearch();
}

void VyMainWidgetCommandHost::clearAndFocusMainSearch()
{
    m_mainWidget->clearAndFocusMainSearch();
}

void VyMainWidgetCommandHost::showSettingsDialog()
{
    m_mainWidget->showSettingsDialog();
}
