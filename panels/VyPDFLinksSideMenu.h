#pragma once

#include "VyPDFSideMenu.h"

#include "VyPDFDocumentView.h"
#include "VyPDFProperties.h"

#include <vypdf_annot.h>

#include <QList>
#include <QWidget>

class QAction;
class QToolBar;
class QTreeWidgetItem;
class VyTreeWidget;

// One Link annotation of the document.
using VyPDFLinkEntry = VyPDFAnnotationEntry;

// The links of one page while the tree is built.
struct VyPDFLinkPageGroup
{
    QString title;
    QList<VyPDFLinkEntry> entries;
    qint64 pageIndex = -1;
};

// The "links" tab of a document view's left side menu (side menu id 3):
// every Link annotation under a group per page ("Page 3", in page order;
// groups are never selected). The current link is shown on the page, told
// to the view (a selection report {2, 3}, type 3) and handed to the
// properties panel; a click, Enter or double-click runs it (its
// destination, or its action with the view's permission prompts); Next and
// Previous step over the groups; Delete removes the link (and what belongs
// to it) from its page, keeping the group.
//
// Read at the first show, or when a selection report names a link before
// that; from then on it follows the view's reports row by row (type 5
// reads everything again).
class VyPDFLinksSideMenu : public QWidget, public VyPDFSideMenu, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    static constexpr int HandleRole = Qt::UserRole + 1;
    static constexpr int PageRole = Qt::UserRole + 2;

    VyPDFLinksSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView);
    ~VyPDFLinksSideMenu() override;

    VyTreeWidget *tree() const { return m_tree; }
    bool isLoaded() const { return m_loaded; }
    QAction *nextAction() const { return m_actionNext; }
    QAction *previousAction() const { return m_actionPrev; }
    QAction *deleteAction() const { return m_actionDelete; }
    QAction *activateAction() const { return m_actionExecute; }
    QAction *propertiesAction() const { return m_actionEdit; }
    VyPDFLinkProperties *linkProperties() const { return m_properties; }

    // "Link [kind]" with the translated name of the destination kind.
    static QString linkItemText(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_annotation, int p_pageIndex);
    static VYPDF_ANNOTDICT annotationOf(const QTreeWidgetItem *p_item);
    // The link's row; null when the tree has none.
    QTreeWidgetItem *findItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex) const;
    QTreeWidgetItem *nextSelectableItem(QTreeWidgetItem *p_item) const;
    QTreeWidgetItem *previousSelectableItem(QTreeWidgetItem *p_item) const;

    void receiveReport(VyReport *p_report) override;
    void handleReport(VyReport *p_report) { receiveReport(p_report); }

public slots:
    void onItemDoubleClicked(QTreeWidgetItem *p_item, int p_column);
    void onCurrentItemChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *p_previous);
    void onActionFoldAllTriggered();
    void onActionUnfoldAllTriggered();
    void onActionNextTriggered();
    void onActionPrevTriggered();
    void onActionDeleteTriggered();
    void onActionExecuteTriggered();
    void onActionEditTriggered();
    void editPropertiesEdited();

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void ensureLoaded();
    QList<VyPDFLinkEntry> collectLinks() const;
    QList<VyPDFLinkPageGroup> groupLinksByPage() const;
    void rebuildTree();
    QTreeWidgetItem *createGroupItem(const QString &p_title, qint64 p_pageIndex);
    QTreeWidgetItem *createLinkItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex, QTreeWidgetItem *p_group);
    QTreeWidgetItem *addLinkItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex);
    void updateItemText(QTreeWidgetItem *p_item);
    void removeItem(QTreeWidgetItem *p_item);
    void activateItem(QTreeWidgetItem *p_item);
    void showLinkOnPage(QTreeWidgetItem *p_item);
    void sendReport(int p_type, QTreeWidgetItem *p_item);
    void showLinkProperties(bool p_activate);

    VyTreeWidget *m_tree = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_actionNext = nullptr;
    QAction *m_actionPrev = nullptr;
    QAction *m_actionDelete = nullptr;
    QAction *m_actionExecute = nullptr;
    QAction *m_actionEdit = nullptr;
    bool m_loaded = false;
    bool m_ignoreCurrentItemChange = false;
    VyPDFLinkProperties *m_properties = nullptr;
};
