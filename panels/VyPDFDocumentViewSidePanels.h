#pragma once

#include "VyPDFDocumentView.h"
#include "VyPDFViewSidePanels.h"

#include <QPointer>

class QStackedWidget;
class QWidget;
class VyPDFDocumentView;
class VyPDFSideMenu;
class VySideMenu;

// The side panels of a document view: builds each panel into its tab of the
// view's two side menus, connects the panels that follow the change reports
// to the view's hub (VyPDFDocumentView::setReportReceiver, by their side
// menu id) and drives the "tool" and "props" stacks. install() registers it
// as the view's side panels; a library above may derive from it (the main
// window adds the quick access panel) and register its own factory.
//
// Stacks are walked in child order, nested widgets included; a widget is
// taken for what it is by a dynamic cast to the panel interfaces.
//
// The host itself follows the hub's reports for the "props" stack: a
// removed link annotation that a properties panel shows leaves that panel
// empty before the link is gone, its unapplied edits dropped; so does any
// change of the page list (a page edit or the pages loaded again), which
// may have taken the link's page with it.
class VyPDFDocumentViewSidePanels : public VyPDFViewSidePanels, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    explicit VyPDFDocumentViewSidePanels(VyPDFDocumentView *p_view);
    ~VyPDFDocumentViewSidePanels() override;

    // Makes every new document view take this class's panels.
    static void install();

    VyPDFDocumentView *view() const { return m_view; }

    void fill() override;
    void toolActivated(int p_toolId) override;
    void showProperties(QObject *p_properties, bool p_activate) override;
    void clearProperties() override;
    void showBookmarksAndAdd() override;
    void refreshQuickAccess() override { }
    void receiveReport(VyReport *p_report) override;

    // Makes the panel the content of the tab (left menu first, then the
    // right one) and connects it to the hub when it follows reports. False
    // when no tab has the key.
    bool setTabPanel(const QString &p_key, QWidget *p_panel);
    // Appends a page to the "tool" or "props" stack (connected as above).
    void addToolPanel(QWidget *p_panel);
    void addPropertiesPanel(QWidget *p_panel);
    // The content of a tab, the tab's stack for "tool" and "props".
    QWidget *tabContent(const QString &p_key) const;
    // Whether a panel of the "props" stack shows properties of the type.
    bool hasPropertiesPanel(int p_type) const;
    // The side menu that holds the tab; null when none has it.
    VySideMenu *sideMenuOf(const QString &p_key) const;

protected:
    // The quick access panel (no parent, the view); null for none. The
    // main window's panels make it.
    virtual QWidget *createQuickAccessPanel() { return nullptr; }

private:
    QStackedWidget *stack(const QString &p_key) const;
    void connectReports(QWidget *p_panel);

    VyPDFDocumentView *const m_view;
};
