#pragma once

#include "VyPDFSideMenu.h"

#include "VyPDFDocumentView.h"
#include "VyPDFProperties.h"

#include <fpdfview.h>

#include <QFont>
#include <QIcon>
#include <QModelIndex>
#include <QSet>
#include <QStandardItemModel>
#include <QWidget>

class QAction;
class QDropEvent;
class QItemSelection;
class QMimeData;
class QToolBar;
class VyTreeView;

// The outline as items: each QStandardItem stands for one bookmark (its
// handle in role 257) and hangs under its parent bookmark's item in outline
// order; the invisible root stands for the outline root. Colour and style
// are read from the document when the view asks (foreground and font
// roles). A drop tells before and after the standard drop, so that the
// panel can move the bookmarks in the document first.
class VyPDFBookmarksItemModel : public QStandardItemModel
{
    Q_OBJECT

public:
    static constexpr int BookmarkRole = Qt::UserRole + 1;

    explicit VyPDFBookmarksItemModel(QObject *p_parent = nullptr);

    // Role 257 as a bookmark handle; null when the item holds none.
    static FPDF_BOOKMARK bookmarkOf(const QModelIndex &p_index);
    static FPDF_BOOKMARK bookmarkOf(const QStandardItem *p_item);

    QVariant data(const QModelIndex &p_index, int p_role = Qt::DisplayRole) const override;
    bool dropMimeData(const QMimeData *p_data, Qt::DropAction p_action, int p_row, int p_column,
                      const QModelIndex &p_parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

signals:
    void sPreDropMimeData(const QMimeData *p_data, Qt::DropAction p_action, int p_row, int p_column,
                          const QModelIndex &p_parent);
    void sPostDropMimeData(const QMimeData *p_data, Qt::DropAction p_action, int p_row, int p_column,
                           const QModelIndex &p_parent);

private:
    // Plain, italic, bold, bold italic (style flags 0 to 3).
    QFont m_fonts[4];
};

// The "bookmarks" tab of a document view's left side menu (side menu id 0):
// the outline as an editable tree. Every edit goes to the document's
// outline first and the tree follows it: Create new (a bookmark for the
// place the view shows, after the last selected one level by level),
// Delete, Rename (in place; an empty title restores the old one), drag and
// drop (the tree is read again afterwards), Fold all / Unfold all, Next /
// Previous in visible order, and Properties. Expanding or collapsing an
// item writes its open state. A click, Enter or double-click runs the
// bookmark's action with the view's permission prompts; Next and Previous
// only follow destinations.
//
// The tree is read at the first show. The panel sends no change reports
// and marks the document modified itself; of the reports it receives it
// follows those of the table-of-contents generator, which writes
// bookmarks, by reading the outline again (open states and the selected
// bookmarks are kept).
class VyPDFBookmarksSideMenu : public QWidget, public VyPDFSideMenu, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    VyPDFBookmarksSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView);
    ~VyPDFBookmarksSideMenu() override;

    VyPDFBookmarksItemModel *model() const { return m_model; }
    VyTreeView *treeView() const { return m_view; }
    bool isLoaded() const { return m_loaded; }
    QAction *newAction() const { return m_actionNew; }
    QAction *deleteAction() const { return m_actionDelete; }
    QAction *renameAction() const { return m_actionRename; }
    QAction *propertiesAction() const { return m_actionEdit; }
    QAction *nextAction() const { return m_actionNext; }
    QAction *previousAction() const { return m_actionPrev; }
    QAction *foldAllAction() const { return m_actionFoldAll; }
    QAction *unfoldAllAction() const { return m_actionUnfoldAll; }
    VyPDFBookmarkProperties *bookmarkProperties() const { return m_properties; }

    // Loads the tree when needed, then creates a bookmark for the view.
    void createBookmarkFromView();
    // The first index (depth first) of the bookmark; invalid when none.
    QModelIndex findBookmarkIndex(FPDF_BOOKMARK p_bookmark) const;
    QModelIndex nextVisibleIndex(const QModelIndex &p_index) const;
    QModelIndex previousVisibleIndex(const QModelIndex &p_index) const;

    void receiveReport(VyReport *p_report) override;

public slots:
    void onViewItemExpanded(const QModelIndex &p_index);
    void onViewItemCollapsed(const QModelIndex &p_index);
    void onViewItemClicked(const QModelIndex &p_index);
    void onViewItemActivated(const QModelIndex &p_index);
    void onViewItemSelectionChanged(const QItemSelection &p_selected, const QItemSelection &p_deselected);
    void onModelItemChanged(QStandardItem *p_item);
    void onModelPreDropMimeData(const QMimeData *p_data, Qt::DropAction p_action, int p_row, int p_column,
                                const QModelIndex &p_parent);
    void onViewPostDropEvent(QDropEvent *p_event);
    void onActionRefreshTriggered();
    void onActionNewTriggered();
    void onActionDeleteTriggered();
    void onActionRenameTriggered();
    void onActionFoldAllTriggered();
    void onActionUnfoldAllTriggered();
    void onActionEditTriggered();
    void onActionNextTriggered();
    void onActionPrevTriggered();
    void editPropertiesEdited();

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void ensureLoaded();
    void reloadTree();
    // The item stands for the bookmark (none: the root); its children are
    // read below it. Items met before are left out (damaged outlines).
    void fillItem(FPDF_DOCUMENT p_document, FPDF_BOOKMARK p_bookmark, QStandardItem *p_item, int p_depth,
                  QSet<FPDF_BOOKMARK> &p_seen);
    void refreshItem(QStandardItem *p_item);
    void refreshItems(const QModelIndex &p_start = QModelIndex());
    void finishEditing();
    // The selected indexes, level by level or depth first.
    QList<QModelIndex> selectedBreadthFirst() const;
    QList<QModelIndex> selectedDepthFirst() const;
    void selectOnly(const QModelIndex &p_index);
    // Runs the bookmark's action or goes to its destination; with
    // p_followOnly only destinations (also of go-to actions) are followed.
    void activate(const QModelIndex &p_index, bool p_followOnly);
    void showBookmarkProperties(bool p_activate);
    // Next (true) or Previous on the one selected row.
    void step(bool p_next);
    void writeOpenState(const QModelIndex &p_index, bool p_open);

    VyPDFBookmarksItemModel *m_model = nullptr;
    VyTreeView *m_view = nullptr;
    QIcon m_bookmarkIcon;
    QToolBar *m_toolBar = nullptr;
    bool m_ignoreExpansionSignals = false;
    bool m_ignoreItemChanges = false;
    QAction *m_actionNew = nullptr;
    QAction *m_actionDelete = nullptr;
    QAction *m_actionRename = nullptr;
    QAction *m_actionEdit = nullptr;
    QAction *m_actionNext = nullptr;
    QAction *m_actionPrev = nullptr;
    QAction *m_actionFoldAll = nullptr;
    QAction *m_actionUnfoldAll = nullptr;
    FPDF_BOOKMARK m_firstMovedBookmark = nullptr;
    VyPDFBookmarkProperties *m_properties = nullptr;
    bool m_loaded = false;
};
