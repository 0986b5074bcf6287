#pragma once

#include "VyPDFCommentItemDelegate.h"
#include "VyPDFSideMenu.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocumentView.h"

#include <vypdf_annot.h>

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QPair>
#include <QSet>
#include <QWidget>

#include <limits>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidgetItem;
class VyMenu;
class VyPDFCommentRowItem;

// One listed comment while the tree is built.
using VyPDFCommentEntry = VyPDFAnnotationEntry;

// The comments of one group while the tree is built; the key is the one of
// its first comment.
struct VyPDFCommentGroup
{
    QString title;
    QList<VyPDFCommentEntry> entries;
    qint64 sortKey = -1;
};

// The "comments" tab of a document view's left side menu (side menu id 2):
// the document's comments grouped by page, type, author, date, the user's
// review state or marking, replies below the comment they answer (same page
// only, at any depth), each row drawn by VyPDFCommentItemDelegate. The
// current comment is shown on the page and told to the view (selection
// report {2, 2}); the user replies, sets a review state, marks and deletes.
//
// Built at the first show; from then on it follows the view's reports row
// by row (type 5 groups again, keeping the current row and folded groups).
// Replies and review states of a page are read in one pass over its
// annotations. No engine lock is held while the reply box or a menu is
// open: the comment is looked for on its page again afterwards.
class VyPDFCommentsSideMenu : public QWidget, public VyPDFSideMenu, public VyPDFReportReceiver
{
    Q_OBJECT

public:
    static constexpr int HandleRole = Qt::UserRole + 1;
    static constexpr int PageRole = Qt::UserRole + 2;
    static constexpr qint64 RemainingKey = std::numeric_limits<qint64>::max();

    VyPDFCommentsSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView);
    ~VyPDFCommentsSideMenu() override;

    VyPDFCommentTreeWidgetWithVariableRowHeight *tree() const { return m_tree; }
    VyPDFCommentItemDelegate *delegate() const { return m_delegate; }
    bool isFilled() const { return m_filled; }
    int groupByMode() const;
    void setGroupByMode(int p_mode);
    QAction *deleteAction() const { return m_actionDelete; }
    QAction *previousAction() const { return m_actionPrev; }
    QAction *nextAction() const { return m_actionNext; }
    QAction *markedAction() const { return m_actionMarked; }
    QAction *statusAction() const { return m_actionStatus; }
    QAction *replyAction() const { return m_actionReply; }
    VyMenu *statusMenu() const { return m_statusMenu; }

    // The translated name of an annotation subtype; empty for an unknown one.
    static QString annotationTypeName(int p_subtype);
    static bool isListedComment(VYPDF_ANNOTDICT p_annotation);
    static QString datesTooltipHtml(const QString &p_modified, const QString &p_created);
    static QString stateAuthorsHtml(const VyPDFAnnotationReviewStates &p_states, int p_stateIndex);
    static QString stateHistoryHtml(const VyPDFAnnotationReviewStates &p_states, int p_limit);
    static VYPDF_ANNOTDICT annotationOf(const QTreeWidgetItem *p_item);

    QList<VyPDFCommentEntry> collectListedComments() const;
    QList<VyPDFCommentGroup> buildGroups() const;
    QTreeWidgetItem *findCommentItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex) const;
    QTreeWidgetItem *nextSelectableItem(QTreeWidgetItem *p_item) const;
    QTreeWidgetItem *previousSelectableItem(QTreeWidgetItem *p_item) const;
    // Fills the row's display roles; with states also the marking and the
    // review states. A new row is filled when its data is first asked for
    // (the view asks for the rows it measures or paints).
    void updateItemData(QTreeWidgetItem *p_item, bool p_withStates);

    void receiveReport(VyReport *p_report) override;
    void handleReport(VyReport *p_report) { receiveReport(p_report); }

    // Groups everything again, keeping the current comment and the folded
    // groups.
    void rebuildTree();

public slots:
    void onCurrentItemChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *p_previous);
    void onItemDelegateMarkedChanged(const QModelIndex &p_index, bool p_marked);
    void onActionFoldAllTriggered();
    void onActionUnfoldAllTriggered();
    void onActionNextTriggered();
    void onActionPrevTriggered();
    void onActionGroupByTriggered();
    void onActionGroupBySubActionTriggered(QAction *p_action);
    void onActionMarkedStateTriggered(bool p_checked);
    void onActionReviewStateMenuAboutToShow();
    void onActionReviewStateSubActionTriggered(QAction *p_action);
    void onActionRespondTriggered();
    void onActionDeleteTriggered();

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    friend class VyPDFCommentRowItem;
    // A row's first fill, from inside the view's questions: no signals;
    // the page indexes it reads are kept to the end of the event loop's
    // turn, for the other rows shown with it.
    void fillRow(QTreeWidgetItem *p_item);

    // What one pass over a page's annotations gives: its state annotations
    // and its replies (supported subtypes, no state entries), both by the
    // annotation they name, in Annots order.
    struct PageIndex
    {
        VyPDFAnnotationHelper::PageStateAnnotations states;
        QHash<VYPDF_ANNOTDICT, QVector<VYPDF_ANNOTDICT>> replies;
    };
    const PageIndex &pageIndexOf(int p_pageIndex) const;

    void groupKey(VYPDF_ANNOTDICT p_annotation, int p_pageIndex, int p_mode, const QString &p_user, QString &p_title,
                  qint64 &p_sortKey) const;
    QTreeWidgetItem *createGroupItem(const QString &p_title, qint64 p_sortKey);
    QTreeWidgetItem *createCommentItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex, QTreeWidgetItem *p_parent);
    void addReplyItems(QTreeWidgetItem *p_item);
    QTreeWidgetItem *addAnnotationItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex, QTreeWidgetItem *p_parent);
    QTreeWidgetItem *findChildCommentItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex,
                                          QTreeWidgetItem *p_parent) const;
    void removeItem(QTreeWidgetItem *p_item);
    // The rows by annotation and page, read from the tree when first asked
    // for after any row left it; rows added meanwhile go in as they are made.
    void indexRows() const;
    void dropRowIndex();
    void rowChanged(QTreeWidgetItem *p_item);
    void setMarked(QTreeWidgetItem *p_item, bool p_marked);
    // Whether the annotation is still one of the page's (after a dialog or
    // a menu ran without the engine lock).
    bool isOnPage(VYPDF_ANNOTDICT p_annotation, int p_pageIndex) const;
    void sendReport(int p_type, int p_flags, VYPDF_ANNOTDICT p_annotation, int p_pageIndex);
    void updateActions(QTreeWidgetItem *p_current);
    // False (the user told why) while the document does not permit
    // changing comments.
    bool commentsMayChange();

    VyPDFCommentTreeWidgetWithVariableRowHeight *m_tree = nullptr;
    VyPDFCommentItemDelegate *m_delegate = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_actionDelete = nullptr;
    QAction *m_actionPrev = nullptr;
    QAction *m_actionNext = nullptr;
    QAction *m_actionFoldAll = nullptr;
    QAction *m_actionUnfoldAll = nullptr;
    QAction *m_actionGroupBy = nullptr;
    QAction *m_actionMarked = nullptr;
    QAction *m_actionStatus = nullptr;
    QAction *m_actionReply = nullptr;
    VyMenu *m_statusMenu = nullptr;
    bool m_filled = false;
    bool m_syncing = false;
    // While the tree is built or a row removed: the current row moves
    // without being shown or told.
    bool m_quiet = false;
    // Filled for the run of a rebuild (or one operation), empty otherwise.
    mutable QHash<int, PageIndex> m_pageIndexes;
    bool m_pageIndexesDropPending = false;
    mutable QMultiHash<QPair<VYPDF_ANNOTDICT, int>, QTreeWidgetItem *> m_rows;
    mutable bool m_rowsIndexed = false;
    bool m_addingRow = false;
};
