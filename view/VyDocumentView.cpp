/*
 * Keeps a view's activation in step with its command manager, and supplies empty default hooks for
 * subclasses to override.
 */
#include "VyDocumentView.h"

#include "VyDocument.h"

VyDocumentView::VyDocumentView(QWidget *parent, VyDocument *document, VyCommandManager *parentManager)
    : QWidget(parent), m_document(document), m_commandManager(parentManager)
{
    static const int registered = qRegisterMetaType<VyDocumentView *>("VyDocumentView*");
    Q_UNUSED(registered);
    m_commandManager.setActive(false);
}

VyDocumentView::~VyDocumentView()
{
    // Runs after subclass destructors but before m_commandManager is destroyed.
    delete m_document;
    m_document = nullptr;
}

void VyDocumentView::setActive(bool active)
{
    // Repeated calls with the same value must not run the hooks twice.
    if (m_active == active)
        return;
    m_active = active;
    // Switched before the hook.
    m_commandManager.setActive(active);
    if (active)
        onActivated();
    else
        onDeactivated();
}

void VyDocumentView::onActivated() { }

void VyDocumentView::onDeactivated() { }

void VyDocumentView::attach() { }

void VyDocumentView::detach() { }

void VyDocumentView::hideSideMenus(bool) { }
