#pragma once

#include "VyPDFSideMenu.h"

#include "VyPDFDocumentView.h"
#include "VyPDFProperties.h"

#include <vypdf_annot.h>

#include <QIcon>
#include <QWidget>

class QAction;
class QToolBar;
class QTreeWidgetItem;
class VyTreeWidget;

// The "acroform" tab of a document view's left side menu (side menu id 8):
// the form ("Form"), a row per terminal field (its last name part) and,
// for fields with several widgets and for check boxes and radio buttons, a
// row per widget (role 257 the widget, 258 its page; a field row carries
// its first widget). The current row is shown on the page, told to the
// view (report {2, 8} type 3, flag 32) and handed to the form field
// properties; a selection in the view moves the current row without a
// report back. Delete removes a widget, or every widget of a field, and
// tells the view what was removed afterwards; a widget that cannot be
// removed keeps its row.
//
// Built at the first show or for the first selection report naming a
// field; then widgets created or removed elsewhere (types 1 and 4) add or
// drop rows, page changes (type 5) and regrouped check widgets build the
// tree again.
class VyPDFAcroFormFieldsSideMenu : public QWidget, public VyPDFSideMenu, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    static constexpr int WidgetRole = Qt::UserRole + 1;
    static constexpr int PageRole = Qt::UserRole + 2;
    // The full name of a field row.
    static constexpr int FullNameRole = Qt::UserRole + 3;

    VyPDFAcroFormFieldsSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView);
    ~VyPDFAcroFormFieldsSideMenu() override;

    VyTreeWidget *tree() const { return m_tree; }
    bool isBuilt() const { return m_built; }
    QAction *nextAction() const { return m_actionNext; }
    QAction *previousAction() const { return m_actionPrev; }
    QAction *deleteAction() const { return m_actionDelete; }
    QAction *propertiesAction() const { return m_actionEdit; }
    VyPDFAcroFormFieldProperties *fieldProperties() const { return m_properties; }

    static VYPDF_ANNOTDICT widgetOf(const QTreeWidgetItem *p_item);
    static int pageOf(const QTreeWidgetItem *p_item);
    // The row of the widget below p_parent (widget rows before their field's
    // row); null when none.
    QTreeWidgetItem *findItem(VYPDF_ANNOTDICT p_widget, int p_pageIndex, QTreeWidgetItem *p_parent,
                              bool p_recursive) const;
    QTreeWidgetItem *nextItemInTreeOrder(QTreeWidgetItem *p_item) const;
    QTreeWidgetItem *previousItemInTreeOrder(QTreeWidgetItem *p_item) const;

    void receiveReport(VyReport *p_report) override;
    void handleReport(VyReport *p_report) { receiveReport(p_report); }

public slots:
    void onCurrentItemChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *p_previous);
    void onActionFoldAllTriggered();
    void onActionUnfoldAllTriggered();
    void onActionNextTriggered();
    void onActionPrevTriggered();
    void onActionDeleteTriggered();
    void onActionEditTriggered();
    void editPropertiesEdited(VyPDFPropertiesEditedInfos *p_infos);

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void ensureBuilt();
    void rebuildTree();
    void buildTree();
    QTreeWidgetItem *root() const;
    QTreeWidgetItem *makeItem(VYPDF_ANNOTDICT p_widget, int p_pageIndex);
    QTreeWidgetItem *makeFieldItem(const QString &p_fullName, VYPDF_ANNOTDICT p_widget, int p_pageIndex);
    void addWidgetItem(QTreeWidgetItem *p_field, VYPDF_ANNOTDICT p_widget, int p_pageIndex);
    // Rows for a widget created elsewhere, and its removal.
    void addWidgetRows(VYPDF_ANNOTDICT p_widget, int p_pageIndex);
    void dropWidgetRows(VYPDF_ANNOTDICT p_widget, int p_pageIndex);
    QString itemLabel(QTreeWidgetItem *p_item) const;
    void updateItemText(QTreeWidgetItem *p_item);
    void showFieldProperties(bool p_activate);
    void sendReport(int p_type, const QList<QPair<VYPDF_ANNOTDICT, int>> &p_widgets);
    bool isCheckField(const QTreeWidgetItem *p_item) const;

    VyTreeWidget *m_tree = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_actionFoldAll = nullptr;
    QAction *m_actionUnfoldAll = nullptr;
    QAction *m_actionPrev = nullptr;
    QAction *m_actionNext = nullptr;
    QAction *m_actionDelete = nullptr;
    QAction *m_actionEdit = nullptr;
    QIcon m_panelIcon;
    QIcon m_typeIcons[8];
    bool m_built = false;
    bool m_syncing = false;
    bool m_rebuilding = false; // the tree is being built again: the current row is restored after
    VyPDFAcroFormFieldProperties *m_properties = nullptr;
};
