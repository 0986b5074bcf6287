/*
 * Shows the annotations of a document as a tree of groups, comments and replies, and lets the user
 * mark, review, answer and delete them. rebuildTree collects the listed comments, groups them by
 * the chosen mode and makes rows that hold just handle and page; their texts are read when the
 * view first asks. User actions change the document, then the row, and most of them send a report,
 * while receiveReport applies changes made elsewhere. Two caches are shared: replies and states by
 * page, cleared around changes to the document, and rows by annotation, dropped when rows leave
 * the tree. m_quiet and m_syncing keep the panel's own selection changes from being reported.
 */
#include "VyPDFCommentsSideMenu.h"

#include "VyPDFSideMenuItemViews.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFPermissionCheck.h"

#include "VyHelpers.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include "VyPDFConversionUtils.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <fpdf_annot.h>

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The position is the state number that the status menu stores in its actions and groupKey looks
// up. The delegate's six icons start at position 1. The texts are translated where they are used.
const char *const StateNames[] = {QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "None"),
                                  QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Accepted"),
                                  QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Rejected"),
                                  QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Completed"),
                                  QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Cancelled"),
                                  QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Deferred"),
                                  QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Future"),
                                  QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Custom")};

// The position is the mode number that groupKey switches on, so a new entry needs a case there and
// a higher loop limit in onActionGroupByTriggered.
const char *const GroupByNames[] = {
        QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Page"),   QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Type"),
        QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Author"), QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Date"),
        QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "State"),  QT_TRANSLATE_NOOP("VyPDFCommentsSideMenu", "Marking")};

// The selectable flag tells the two kinds of row apart: createGroupItem removes it. The test
// matters because both kinds use HandleRole, a comment for its handle and a group for its sort
// key.
bool isCommentItem(const QTreeWidgetItem *p_item)
{
    return p_item && (p_item->flags() & Qt::ItemIsSelectable);
}

// A group row holds no page and yields 0, so the result means something only for a comment row.
// Without an item it is -1.
int pageOf(const QTreeWidgetItem *p_item)
{
    return p_item ? p_item->data(0, VyPDFCommentsSideMenu::PageRole).toInt() : -1;
}

bool isSupported(VYPDF_ANNOTDICT p_annotation)
{
    return FPDFAnnot_IsSupportedSubtype(VyPDFAnnotDict_GetSubtype(p_annotation));
}

// A reply shown below the comment it answers.
bool isShownReply(VYPDF_ANNOTDICT p_annotation)
{
    return isSupported(p_annotation) && VyPDFAnnotDict_IsReply(p_annotation)
           && !VyPDFAnnotDict_IsReviewState(p_annotation);
}

// A PDF date as "dd.MM.yyyy hh:mm:ss", the text as it stands when it is none.
QString displayDate(const QString &p_text)
{
    return pdfDateDisplayText(p_text);
}

// Author names and date texts come from the document and are put into HTML tooltips, where markup
// characters in them would otherwise take effect.
QString escaped(const QString &p_text)
{
    return p_text.toHtmlEscaped();
}

} // namespace

// A comment row whose display data is read when it is first asked for,
// not when the row is made: a tree of thousands reads only what it shows.
class VyPDFCommentRowItem : public QTreeWidgetItem
{
public:
    explicit VyPDFCommentRowItem(VyPDFCommentsSideMenu *p_panel) : m_panel(p_panel) { }

    bool isFilled() const { return m_filled; }
    void setFilled() { m_filled = true; }

    QVariant data(int p_column, int p_role) const override
    {
        // Handle and page lie outside this range of roles, so the tree can be searched and indexed
        // without reading a single comment from the document.
        if (!m_filled && p_role >= VyPDFCommentItemDelegate::AuthorRole
            && p_role <= VyPDFCommentItemDelegate::DatesTooltipRole) {
            auto *self = const_cast<VyPDFCommentRowItem *>(this);
            // Set before the filling, so that a read of these roles on the way returns what is
            // stored and does not start another filling.
            self->m_filled = true;
            m_panel->fillRow(self);
        }
        return QTreeWidgetItem::data(p_column, p_role);
    }

private:
    VyPDFCommentsSideMenu *const m_panel;
    bool m_filled = false;
};

VyPDFCommentsSideMenu::VyPDFCommentsSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView)
    : QWidget(p_parent), VyPDFSideMenu(2, p_documentView), m_delegate(new VyPDFCommentItemDelegate())
{
    // A view does not take ownership of its delegate, and this one's constructor accepts no
    // parent.
    m_delegate->setParent(this);
    m_toolBar = vyCreateSideMenuToolBar(this);

    m_tree = new VyPDFCommentTreeWidgetWithVariableRowHeight(this);
    vySetUpSideMenuTree(m_tree, this);
    m_tree->setUniformRowHeights(false);
    // Moves without a pressed button are needed for the delegate to choose the tooltip of the part
    // under the mouse.
    m_tree->setMouseTracking(true);
    m_delegate->setIndentation(10);
    m_tree->setItemDelegate(m_delegate);

    const auto make = [this](const char *p_icon, const QString &p_text, const QString &p_whatsThis) {
        return vyCreateSideMenuAction(this, QLatin1String(p_icon), p_text, p_whatsThis);
    };
    m_actionFoldAll = make(":img/misc/fold_all.svg", tr("Fold all"), tr("Collapse all comments."));
    m_actionUnfoldAll = make(":img/misc/unfold_all.svg", tr("Unfold all"), tr("Expand all comments."));
    m_actionPrev = make(":img/misc/prev.svg", tr("Previous"), tr("Select previous comment."));
    m_actionNext = make(":img/misc/next.svg", tr("Next"), tr("Select next comment."));
    m_actionGroupBy = make(":img/misc/group_by.svg", tr("Group by"), tr("Select a criteria to group comments."));
    // The mode lives in the data of this action, where groupByMode reads it; 0 groups by page.
    m_actionGroupBy->setData(0);
    m_actionMarked = make("", tr("Marked"), QString());
    m_actionMarked->setCheckable(true);
    m_actionStatus = make("", tr("Status"), QString());
    m_actionReply = make("", tr("Reply"), QString());
    m_actionDelete = make(":img/misc/delete.svg", tr("Delete"), tr("Delete selected comment."));
    vySetListPanelShortcuts(m_actionDelete, m_actionPrev, m_actionNext);
    // No row is current yet. updateActions switches these with each change of the current row.
    for (QAction *action : {m_actionPrev, m_actionNext, m_actionMarked, m_actionReply, m_actionDelete})
        action->setEnabled(false);

    m_statusMenu = new VyMenu(this);
    // Stops before the last name, Custom, which can be displayed but not chosen here. The number
    // stored in the action goes to setReviewState as it is.
    for (int i = 0; i < 7; ++i) {
        QAction *action = m_statusMenu->addAction(tr(StateNames[i]));
        action->setCheckable(true);
        action->setData(i);
    }
    m_actionStatus->setMenu(m_statusMenu);
    connect(m_statusMenu, &QMenu::aboutToShow, this, &VyPDFCommentsSideMenu::onActionReviewStateMenuAboutToShow);
    connect(m_statusMenu, &QMenu::triggered, this, &VyPDFCommentsSideMenu::onActionReviewStateSubActionTriggered);

    m_toolBar->addActions(
            {m_actionDelete, m_actionPrev, m_actionNext, m_actionUnfoldAll, m_actionFoldAll, m_actionGroupBy});
    const auto separator = [this] { return vyCreateSeparatorAction(this); };
    m_tree->addActions({m_actionReply, m_actionDelete, separator(), m_actionMarked, m_actionStatus, separator(),
                        m_actionPrev, m_actionNext, separator(), m_actionFoldAll, m_actionUnfoldAll});

    connect(m_actionFoldAll, &QAction::triggered, this, &VyPDFCommentsSideMenu::onActionFoldAllTriggered);
    connect(m_actionUnfoldAll, &QAction::triggered, this, &VyPDFCommentsSideMenu::onActionUnfoldAllTriggered);
    connect(m_actionPrev, &QAction::triggered, this, &VyPDFCommentsSideMenu::onActionPrevTriggered);
    connect(m_actionNext, &QAction::triggered, this, &VyPDFCommentsSideMenu::onActionNextTriggered);
    connect(m_actionGroupBy, &QAction::triggered, this, &VyPDFCommentsSideMenu::onActionGroupByTriggered);
    // triggered, not toggled: updateActions and setMarked set the check mark from code, and that
    // must not change the document again.
    connect(m_actionMarked, &QAction::triggered, this, &VyPDFCommentsSideMenu::onActionMarkedStateTriggered);
    connect(m_actionReply, &QAction::triggered, this, &VyPDFCommentsSideMenu::onActionRespondTriggered);
    connect(m_actionDelete, &QAction::triggered, this, &VyPDFCommentsSideMenu::onActionDeleteTriggered);
    connect(m_delegate, &VyPDFCommentItemDelegate::sMarkedChanged, this,
            &VyPDFCommentsSideMenu::onItemDelegateMarkedChanged);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &VyPDFCommentsSideMenu::onCurrentItemChanged);
    // Whatever takes rows out of the tree (or puts them in behind the
    // panel's back) makes the row index be read again.
    QAbstractItemModel *model = m_tree->model();
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &VyPDFCommentsSideMenu::dropRowIndex);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &VyPDFCommentsSideMenu::dropRowIndex);
    // createCommentItem enters its row into the index itself and raises m_addingRow meanwhile. Any
    // other insertion could bring in unknown rows, so the index is dropped.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_addingRow)
            dropRowIndex();
    });
}

VyPDFCommentsSideMenu::~VyPDFCommentsSideMenu()
{
    // The tree goes after this panel's members: its removals reach no index.
    disconnect(m_tree->model(), nullptr, this, nullptr);
}

void VyPDFCommentsSideMenu::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    // The document is read at the first real show. Until then reports are ignored and a new mode
    // is merely stored, as this first build reads everything anyway.
    if (!isVisible() || m_filled)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    rebuildTree();
    m_filled = true;
    QApplication::restoreOverrideCursor();
}

int VyPDFCommentsSideMenu::groupByMode() const
{
    return m_actionGroupBy->data().toInt();
}

// Before the first show the mode is only remembered. A mode that groupKey does not know gives
// empty titles and thus an empty tree.
void VyPDFCommentsSideMenu::setGroupByMode(int p_mode)
{
    const int old = groupByMode();
    m_actionGroupBy->setData(p_mode);
    if (p_mode != old && m_filled)
        rebuildTree();
}

// ---- Reading the document -----------------------------------------------------------

QString VyPDFCommentsSideMenu::annotationTypeName(int p_subtype)
{
    static const char *const names[] = {QT_TR_NOOP("Text"),
                                        QT_TR_NOOP("Link"),
                                        QT_TR_NOOP("Free text"),
                                        QT_TR_NOOP("Line"),
                                        QT_TR_NOOP("Square"),
                                        QT_TR_NOOP("Circle"),
                                        QT_TR_NOOP("Polygon"),
                                        QT_TR_NOOP("Poly line"),
                                        QT_TR_NOOP("Highlighted text"),
                                        QT_TR_NOOP("Underlined text"),
                                        QT_TR_NOOP("Zig-zag underlined text"),
                                        QT_TR_NOOP("Striked out text"),
                                        QT_TR_NOOP("Stamp"),
                                        QT_TR_NOOP("Caret"),
                                        QT_TR_NOOP("Ink"),
                                        QT_TR_NOOP("Popup"),
                                        QT_TR_NOOP("File attachment"),
                                        QT_TR_NOOP("Sound"),
                                        QT_TR_NOOP("Movie"),
                                        QT_TR_NOOP("Widget"),
                                        QT_TR_NOOP("Screen"),
                                        QT_TR_NOOP("Printer mark"),
                                        QT_TR_NOOP("Trap net"),
                                        QT_TR_NOOP("Watermark"),
                                        QT_TR_NOOP("3D"),
                                        QT_TR_NOOP("Rich media"),
                                        QT_TR_NOOP("XFA widget")};
    // Subtypes count from 1: 1 is names[0], "Text", and 27 is the last entry. Anything else gives
    // an empty name, and grouping by type leaves such a comment out.
    if (p_subtype < 1 || p_subtype > int(sizeof(names) / sizeof(names[0])))
        return QString();
    return tr(names[p_subtype - 1]);
}

// Decides whether an annotation gets a row of its own directly below a group. Supported replies
// hang below the comment they answer, review states appear as icons on their comment's row, and
// members of an annotation group are not listed. An unsupported annotation passes the reply test
// even when it answers another one.
bool VyPDFCommentsSideMenu::isListedComment(VYPDF_ANNOTDICT p_annotation)
{
    if (!p_annotation)
        return false;
    VyPDFEngineLocker locker;
    const int subtype = VyPDFAnnotDict_GetSubtype(p_annotation);
    const bool supported = FPDFAnnot_IsSupportedSubtype(subtype);
    if (supported && VyPDFAnnotDict_IsReply(p_annotation))
        return false;
    if (subtype == FPDF_ANNOT_TEXT && VyPDFAnnotDict_IsReviewState(p_annotation))
        return false;
    if (supported && VyPDFAnnotDict_IsGroupMember(p_annotation))
        return false;
    switch (subtype) {
    // A popup with a parent belongs to that annotation; one without would otherwise appear
    // nowhere.
    case FPDF_ANNOT_POPUP:
        return !VyPDFAnnotDict_HasParent(p_annotation);
    case FPDF_ANNOT_LINK:
    case FPDF_ANNOT_CARET:
    case FPDF_ANNOT_FILEATTACHMENT:
    case FPDF_ANNOT_WIDGET:
    case FPDF_ANNOT_XFAWIDGET:
        return false;
    default:
        return true;
    }
}

// Null for no item and for a group row, whose HandleRole holds a sort key that must not be taken
// for a pointer. The handle is a bare number in the row and does not notice when its annotation
// goes; the methods that change the document check isOnPage first.
VYPDF_ANNOTDICT VyPDFCommentsSideMenu::annotationOf(const QTreeWidgetItem *p_item)
{
    if (!isCommentItem(p_item))
        return nullptr;
    return reinterpret_cast<VYPDF_ANNOTDICT>(p_item->data(0, HandleRole).value<quint64>());
}

// One pass over the page's annotations answers, for all its rows, which states and replies point
// to which annotation; asking per row would walk the page each time. The reference points into
// m_pageIndexes and ends when that is cleared. Whoever changes annotations must clear the cache,
// or rows are filled from the old lists. Without a document an empty index is stored.
const VyPDFCommentsSideMenu::PageIndex &VyPDFCommentsSideMenu::pageIndexOf(int p_pageIndex) const
{
    auto it = m_pageIndexes.find(p_pageIndex);
    if (it != m_pageIndexes.end())
        return *it;
    PageIndex index;
    if (FPDF_DOCUMENT document = engineDocument()) {
        VyPDFEngineLocker locker;
        for (int i = 0, n = VyPDFPage_GetAnnotDictCount(document, p_pageIndex); i < n; ++i) {
            VYPDF_ANNOTDICT annotation = VyPDFPage_GetAnnotDict(document, p_pageIndex, i);
            if (!annotation)
                continue;
            // A state entry names its target, a reply (never a state entry)
            // the comment it answers; two questions for most annotations.
            if (VYPDF_ANNOTDICT target = VyPDFAnnotDict_GetStateTarget(annotation))
                index.states[target].append(annotation);
            else if (VYPDF_ANNOTDICT repliedTo = VyPDFAnnotDict_GetInReplyTo(annotation))
                index.replies[repliedTo].append(annotation);
        }
    }
    return *m_pageIndexes.insert(p_pageIndex, index);
}

// Compares handles and does not look into p_annotation, so it can be asked about an annotation
// that may have left the document.
bool VyPDFCommentsSideMenu::isOnPage(VYPDF_ANNOTDICT p_annotation, int p_pageIndex) const
{
    FPDF_DOCUMENT document = engineDocument();
    if (!document || !p_annotation)
        return false;
    VyPDFEngineLocker locker;
    for (int i = 0, n = VyPDFPage_GetAnnotDictCount(document, p_pageIndex); i < n; ++i)
        if (VyPDFPage_GetAnnotDict(document, p_pageIndex, i) == p_annotation)
            return true;
    return false;
}

QList<VyPDFCommentEntry> VyPDFCommentsSideMenu::collectListedComments() const
{
    return annotationsWhere(&VyPDFCommentsSideMenu::isListedComment);
}

// Gives the title of the group a comment belongs to and the key that orders the groups. The title
// stays empty when there is no group, and callers then leave the comment out. Modes 1 and 2 do not
// touch the key, since those groups are ordered by title.
void VyPDFCommentsSideMenu::groupKey(VYPDF_ANNOTDICT p_annotation, int p_pageIndex, int p_mode, const QString &p_user,
                                     QString &p_title, qint64 &p_sortKey) const
{
    VyPDFEngineLocker locker;
    switch (p_mode) {
    case 0:
        // The key is the index, not the title: as text, "Page 10" would come before "Page 2".
        p_title = QStringLiteral("%1 %2").arg(tr("Page")).arg(p_pageIndex + 1);
        p_sortKey = p_pageIndex;
        break;
    case 1:
        p_title = annotationTypeName(VyPDFAnnotDict_GetSubtype(p_annotation));
        break;
    case 2:
        p_title = VyPDFAnnotationHelper::annotationAuthor(p_annotation);
        // The brackets keep comments without an author apart from those of an author who is really
        // called "none".
        if (p_title.isEmpty())
            p_title = QLatin1Char('(') + tr("none") + QLatin1Char(')');
        break;
    case 3: {
        QDateTime date;
        if (parsePdfDateString(VyPDFAnnotationHelper::annotationModificationDateText(p_annotation), date)
            && date.isValid()) {
            // The title holds the day, the key the exact time. Comments of 09:00 and 17:00 on one
            // day share a group, which keeps the key of the one met first.
            p_title = date.toString(QStringLiteral("dd.MM.yyyy"));
            p_sortKey = date.toMSecsSinceEpoch();
        } else {
            p_title = QLatin1Char('(') + tr("remaining") + QLatin1Char(')');
            p_sortKey = RemainingKey;
        }
        break;
    }
    case 4:
    case 5: {
        VyPDFAnnotationReviewStates states;
        VyPDFAnnotationHelper::readReviewStates(states, pageIndexOf(p_pageIndex).states, p_annotation);
        if (p_mode == 5) {
            const bool marked = states.markingState == VyPDFAnnotState_Marked;
            p_title = marked ? tr("Marked") : tr("Unmarked");
            p_sortKey = marked ? 0 : 1;
            break;
        }
        // No entry for this user gives -1 and the group of remaining comments. A user who has set
        // the state to None has the number 0 and lands in the group "None" instead.
        const int index = states.stateByAuthor.value(p_user, -1);
        if (index >= 0 && index <= 7) {
            p_title = tr(StateNames[index]);
            p_sortKey = index;
        } else {
            p_title = QLatin1Char('(') + tr("remaining") + QLatin1Char(')');
            p_sortKey = RemainingKey;
        }
        break;
    }
    default:
        break;
    }
}

QList<VyPDFCommentGroup> VyPDFCommentsSideMenu::buildGroups() const
{
    const int mode = groupByMode();
    const QString user = VyPDFAnnotationHelper::userName();
    QList<VyPDFCommentGroup> groups;
    // Maps a title to its position in groups. Groups are only appended while this is in use, so
    // the positions hold until the sort below, after which the map must not be used.
    QHash<QString, int> byTitle;
    VyPDFEngineLocker locker;
    for (const VyPDFCommentEntry &entry : collectListedComments()) {
        QString title;
        qint64 key = -1;
        groupKey(entry.annotation, entry.pageIndex, mode, user, title, key);
        if (title.isEmpty())
            continue;
        const auto it = byTitle.constFind(title);
        if (it != byTitle.constEnd()) {
            groups[*it].entries.append(entry);
        } else {
            byTitle.insert(title, groups.size());
            groups.append({title, {entry}, key});
        }
    }
    // addAnnotationItem repeats this rule when it looks for the place of a new group. Both must
    // agree, or groups added later would stand in a different order than after a rebuild.
    const bool byKey = mode != 1 && mode != 2;
    std::stable_sort(groups.begin(), groups.end(), [byKey](const VyPDFCommentGroup &a, const VyPDFCommentGroup &b) {
        return byKey ? a.sortKey < b.sortKey : a.title < b.title;
    });
    return groups;
}

// ---- The tree -----------------------------------------------------------------------------

void VyPDFCommentsSideMenu::rebuildTree()
{
    // The lock is held throughout, so the document cannot change between collecting the comments
    // and reading their replies. The page indexes are cleared at the start because they may
    // predate a change, and again on leaving.
    VyPDFEngineLocker locker;
    m_pageIndexes.clear();
    const auto clearIndexes = qScopeGuard([this] { m_pageIndexes.clear(); });
    // What the user sees is kept: the current comment and the folded groups.
    QTreeWidgetItem *current = m_tree->currentItem();
    // Taken before clear() deletes the items. Afterwards handle and page serve only as a search
    // key, so it does no harm if the comment no longer exists.
    const VYPDF_ANNOTDICT currentAnnotation = annotationOf(current);
    const int currentPage = pageOf(current);
    QSet<QString> folded;
    // Folded groups are remembered by title. When the mode has changed the titles differ as a
    // rule, and the new groups start unfolded.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (!m_tree->topLevelItem(i)->isExpanded())
            folded.insert(m_tree->topLevelItem(i)->text(0));

    const bool quiet = m_quiet;
    // Clearing the tree changes the current item, which would otherwise scroll the document and
    // send a selection report. The old value is put back later, as a caller may have set the flag
    // already.
    m_quiet = true;
    m_tree->clear();
    QList<QTreeWidgetItem *> top;
    for (const VyPDFCommentGroup &group : buildGroups()) {
        // The groups are filled before they enter the tree, so the view learns of them in one step
        // and not row by row.
        QTreeWidgetItem *item = createGroupItem(group.title, group.sortKey);
        for (const VyPDFCommentEntry &entry : group.entries)
            if (QTreeWidgetItem *row = createCommentItem(entry.annotation, entry.pageIndex, item))
                addReplyItems(row);
        top << item;
    }
    m_tree->addTopLevelItems(top);
    // Must follow addTopLevelItems, whose insertion signal drops the index. The rows did not
    // register themselves, being outside the tree when they were made.
    indexRows();
    // Expansion is kept by the view and has no effect on items outside a tree, so it is set here,
    // first for everything and then taken back for the folded groups.
    m_tree->expandAll();
    for (QTreeWidgetItem *item : top)
        if (folded.contains(item->text(0)))
            item->setExpanded(false);
    m_quiet = quiet;

    if (QTreeWidgetItem *again = findCommentItem(currentAnnotation, currentPage)) {
        const bool syncing = m_syncing;
        // The comment was current before, so choosing it again is no news for the document view.
        // The actions are still updated through onCurrentItemChanged.
        m_syncing = true;
        m_tree->setCurrentItem(again);
        m_syncing = syncing;
    } else {
        updateActions(m_tree->currentItem());
    }
    refreshItemLayout(m_tree);
}

// The sort key is stored in HandleRole, where addAnnotationItem reads it to place a new group.
// Removing the selectable flag marks the item as a group for isCommentItem.
QTreeWidgetItem *VyPDFCommentsSideMenu::createGroupItem(const QString &p_title, qint64 p_sortKey)
{
    auto *item = new QTreeWidgetItem(QStringList {p_title});
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    item->setData(0, HandleRole, QVariant::fromValue(p_sortKey));
    return item;
}

// Makes a row with handle and page and leaves the texts to the first read. It is appended as the
// last child of p_parent; without a parent nothing is made and null is returned.
QTreeWidgetItem *VyPDFCommentsSideMenu::createCommentItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex,
                                                          QTreeWidgetItem *p_parent)
{
    if (!p_parent)
        return nullptr;
    auto *item = new VyPDFCommentRowItem(this);
    item->setData(0, HandleRole, QVariant::fromValue(quint64(reinterpret_cast<quintptr>(p_annotation))));
    item->setData(0, PageRole, p_pageIndex);
    m_addingRow = true;
    p_parent->addChild(item);
    m_addingRow = false;
    // Registered only when an index exists and the row is really in the tree. Rows made for a
    // group that rebuildTree has not added yet are covered by indexRows.
    if (m_rowsIndexed && item->treeWidget() == m_tree)
        m_rows.insert(qMakePair(p_annotation, p_pageIndex), item);
    item->setExpanded(true);
    return item;
}

// Rebuilds everything below the row: the old children go, then each reply gets a row and is
// treated the same way, so answers to answers nest. A null item, as createCommentItem may return,
// or a group row ends the call at once.
void VyPDFCommentsSideMenu::addReplyItems(QTreeWidgetItem *p_item)
{
    VYPDF_ANNOTDICT annotation = annotationOf(p_item);
    if (!annotation)
        return;
    deleteTreeItemChildren(m_tree, p_item);
    const int page = pageOf(p_item);
    // Copied: the rows below fill the page indexes further.
    const QVector<VYPDF_ANNOTDICT> replies = pageIndexOf(page).replies.value(annotation);
    // An annotation that names itself as the one it answers would otherwise be added below itself
    // without end.
    for (VYPDF_ANNOTDICT reply : replies)
        if (reply != annotation)
            addReplyItems(createCommentItem(reply, page, p_item));
}

// Adds one annotation to the existing tree without a rebuild. A listed comment goes into the group
// with its title, which is made when needed; a shown reply goes below p_parent. Replies already in
// the document are added along with it. Null means the annotation has no place in the tree.
QTreeWidgetItem *VyPDFCommentsSideMenu::addAnnotationItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex,
                                                          QTreeWidgetItem *p_parent)
{
    if (!p_annotation)
        return nullptr;
    VyPDFEngineLocker locker;
    QTreeWidgetItem *row = nullptr;
    if (isListedComment(p_annotation)) {
        const int mode = groupByMode();
        QString title;
        qint64 key = -1;
        groupKey(p_annotation, p_pageIndex, mode, VyPDFAnnotationHelper::userName(), title, key);
        if (title.isEmpty())
            return nullptr;
        QTreeWidgetItem *group = nullptr;
        int insertAt = m_tree->topLevelItemCount();
        const bool byKey = mode != 1 && mode != 2;
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_tree->topLevelItem(i);
            if (item->text(0) == title) {
                group = item;
                break;
            }
            // The first group that sorts behind the new one gives the position: with page keys 0,
            // 2 and 5 a new key 3 is inserted at index 2. The search goes on after that, since a
            // group with the same title may still follow.
            const bool after = byKey ? item->data(0, HandleRole).toLongLong() > key : item->text(0) > title;
            if (insertAt == m_tree->topLevelItemCount() && after)
                insertAt = i;
        }
        if (!group) {
            group = createGroupItem(title, key);
            // An empty group: the row index stays as it is.
            m_addingRow = true;
            m_tree->insertTopLevelItem(insertAt, group);
            m_addingRow = false;
            group->setExpanded(true);
        }
        row = createCommentItem(p_annotation, p_pageIndex, group);
    } else if (p_parent && isShownReply(p_annotation)) {
        row = createCommentItem(p_annotation, p_pageIndex, p_parent);
    }
    addReplyItems(row);
    return row;
}

// Searches depth first below p_parent; p_parent itself is not tested. Handle and page must both
// match, as in the key of the row index.
QTreeWidgetItem *VyPDFCommentsSideMenu::findChildCommentItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex,
                                                             QTreeWidgetItem *p_parent) const
{
    if (!p_parent)
        return nullptr;
    for (int i = 0; i < p_parent->childCount(); ++i) {
        QTreeWidgetItem *child = p_parent->child(i);
        if (annotationOf(child) == p_annotation && pageOf(child) == p_pageIndex)
            return child;
        if (QTreeWidgetItem *found = findChildCommentItem(p_annotation, p_pageIndex, child))
            return found;
    }
    return nullptr;
}

// Group rows yield no annotation and are left out. The method is const because findCommentItem
// builds the index on demand.
void VyPDFCommentsSideMenu::indexRows() const
{
    m_rows.clear();
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (VYPDF_ANNOTDICT annotation = annotationOf(*it))
            m_rows.insert(qMakePair(annotation, pageOf(*it)), *it);
    m_rowsIndexed = true;
}

// The index holds bare item pointers. It is emptied before rows are removed, so no lookup can
// return a deleted row, and the next findCommentItem reads the tree again.
void VyPDFCommentsSideMenu::dropRowIndex()
{
    m_rows.clear();
    m_rowsIndexed = false;
}

QTreeWidgetItem *VyPDFCommentsSideMenu::findCommentItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex) const
{
    if (!p_annotation)
        return nullptr;
    if (!m_rowsIndexed)
        indexRows();
    const auto key = qMakePair(p_annotation, p_pageIndex);
    const auto found = m_rows.constFind(key);
    if (found == m_rows.constEnd())
        return nullptr;
    if (m_rows.count(key) == 1)
        return *found;
    // Shown more than once (a reply the engine does not support is also
    // listed on its own): the first row in tree order, as the walk finds it.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *found = findChildCommentItem(p_annotation, p_pageIndex, m_tree->topLevelItem(i)))
            return found;
    return nullptr;
}

QTreeWidgetItem *VyPDFCommentsSideMenu::nextSelectableItem(QTreeWidgetItem *p_item) const
{
    return vyNextSelectableTreeItem(p_item);
}

QTreeWidgetItem *VyPDFCommentsSideMenu::previousSelectableItem(QTreeWidgetItem *p_item) const
{
    return vyPreviousSelectableTreeItem(p_item);
}

void VyPDFCommentsSideMenu::removeItem(QTreeWidgetItem *p_item)
{
    if (!p_item)
        return;
    // The row that becomes current in its place is neither shown nor told.
    const bool quiet = m_quiet;
    m_quiet = true;
    vyRemoveTreeItem(m_tree, p_item);
    m_quiet = quiet;
    // Needed even when the current row stays: if its last neighbour was removed, Next or Previous
    // must be switched off.
    updateActions(m_tree->currentItem());
}

// Has the view measure the row again, as new contents or states can change its height and drawing.
// Rows outside the tree are ignored.
void VyPDFCommentsSideMenu::rowChanged(QTreeWidgetItem *p_item)
{
    if (!p_item || !p_item->treeWidget())
        return;
    m_delegate->rowChanged(m_tree->indexFromItem(p_item));
}

// ---- Row data ---------------------------------------------------------------------------------

void VyPDFCommentsSideMenu::fillRow(QTreeWidgetItem *p_item)
{
    // This runs inside data(), while the view is painting or measuring. Change signals for every
    // role would make it start over in the middle of that.
    const QSignalBlocker blocker(m_tree->model());
    updateItemData(p_item, true);
    // Rows filled in the same turn of the event loop share the page indexes, so a screen full of
    // comments walks each page once. A single timer drops them on the next turn, before they can
    // outlive a later change for long.
    if (!m_pageIndexesDropPending) {
        m_pageIndexesDropPending = true;
        QTimer::singleShot(0, this, [this] {
            m_pageIndexesDropPending = false;
            m_pageIndexes.clear();
        });
    }
}

void VyPDFCommentsSideMenu::updateItemData(QTreeWidgetItem *p_item, bool p_withStates)
{
    VYPDF_ANNOTDICT annotation = annotationOf(p_item);
    if (!p_item || !annotation)
        return;
    if (auto *row = dynamic_cast<VyPDFCommentRowItem *>(p_item); row && !row->isFilled()) {
        // Read whole or not at all: a row nobody asked for yet reads
        // everything, fresh, when it is asked.
        if (!p_withStates)
            return;
        row->setFilled();
    }
    using D = VyPDFCommentItemDelegate;
    VyPDFEngineLocker locker;
    const bool supported = VyPDFAnnotationHelper::isSupportedAnnotation(annotation);
    const QString modified = displayDate(VyPDFAnnotationHelper::annotationModificationDateText(annotation));
    // For an unsupported annotation author and subject stay empty, and the modification date also
    // stands in as the creation date.
    const QString created =
            supported ? displayDate(VyPDFAnnotationHelper::annotationCreationDateText(annotation)) : modified;
    p_item->setData(0, D::AuthorRole, supported ? VyPDFAnnotationHelper::annotationAuthor(annotation) : QString());
    p_item->setData(0, D::SubjectRole, supported ? VyPDFAnnotationHelper::annotationSubject(annotation) : QString());
    p_item->setData(0, D::TypeNameRole, annotationTypeName(VyPDFAnnotDict_GetSubtype(annotation)));
    p_item->setData(0, D::DateRole, modified);
    p_item->setData(0, D::ContentsRole, VyPDFAnnotationHelper::annotationContents(annotation));
    p_item->setData(0, D::DatesTooltipRole, datesTooltipHtml(modified, created));
    // Callers pass false after changes that leave review states alone, such as a new reply. The
    // state roles then keep their values.
    if (!p_withStates)
        return;
    VyPDFAnnotationReviewStates states;
    VyPDFAnnotationHelper::readReviewStates(states, pageIndexOf(pageOf(p_item)).states, annotation);
    p_item->setData(0, D::MarkedRole, states.markingState == VyPDFAnnotState_Marked);
    // Roles count from Accepted as 0, states from None as 0, hence k + 1. For k = 2 role 268 gets
    // the number of authors of state 3, Completed. None and Custom have no icon.
    for (int k = 0; k < 6; ++k) {
        p_item->setData(0, D::StateCountRole + k, int(states.authorsByState.value(k + 1).size()));
        p_item->setData(0, D::StateAuthorsRole + k, stateAuthorsHtml(states, k + 1));
    }
    p_item->setData(0, D::StateHistoryRole, stateHistoryHtml(states, 20));
}

QString VyPDFCommentsSideMenu::datesTooltipHtml(const QString &p_modified, const QString &p_created)
{
    // arg with several texts replaces all place markers in one pass, so a percent sign in a date
    // text is not taken for another marker.
    const QString row = QStringLiteral("<tr><td>%1:</td><td style=\"text-align:right\">%2</td></tr>");
    return QStringLiteral("<table width=\"250\">") + row.arg(tr("Created"), escaped(p_created))
           + row.arg(tr("Last modified"), escaped(p_modified)) + QStringLiteral("</table>");
}

QString VyPDFCommentsSideMenu::stateAuthorsHtml(const VyPDFAnnotationReviewStates &p_states, int p_stateIndex)
{
    static const char *const headings[] = {QT_TR_NOOP("Set to \"none\" by"),      QT_TR_NOOP("Set to \"accepted\" by"),
                                           QT_TR_NOOP("Set to \"rejected\" by"),  QT_TR_NOOP("Set to \"completed\" by"),
                                           QT_TR_NOOP("Set to \"cancelled\" by"), QT_TR_NOOP("Set to \"deferred\" by"),
                                           QT_TR_NOOP("Set to \"future\" by")};
    // States 0 to 6 have a heading; others, and states nobody has set, give an empty text and so
    // no tooltip.
    if (p_stateIndex < 0 || p_stateIndex > 6)
        return QString();
    QStringList authors = p_states.authorsByState.value(p_stateIndex).values();
    if (authors.isEmpty())
        return QString();
    // Sorted because the names come from a set, whose order may differ from one call to the next.
    std::sort(authors.begin(), authors.end());
    for (QString &author : authors)
        author = escaped(author);
    return QStringLiteral("<h4>") + escaped(tr(headings[p_stateIndex])) + QStringLiteral(":</h4>")
           + authors.join(QStringLiteral(", "));
}

QString VyPDFCommentsSideMenu::stateHistoryHtml(const VyPDFAnnotationReviewStates &p_states, int p_limit)
{
    // The empty text has a second meaning: the delegate leaves out the history icon when this role
    // is empty.
    if (p_states.history.isEmpty())
        return QString();
    QString html = QStringLiteral("<h4>") + tr("State history") + QStringLiteral(":</h4><table width=\"350\">");
    int first = 0;
    // Keeps the newest end of the list: with 25 entries and a limit of 20 it starts at index 5,
    // after a row of dots. A negative limit shows everything. Entries skipped further down still
    // count towards the limit.
    if (p_limit >= 0 && p_states.history.size() > p_limit) {
        first = p_states.history.size() - p_limit;
        html += QStringLiteral("<tr><td></td><td style=\"text-align:center\">...</td><td></td></tr>");
    }
    VyPDFEngineLocker locker;
    for (int i = first; i < p_states.history.size(); ++i) {
        VYPDF_ANNOTDICT entry = p_states.history.at(i).first;
        const int state = VyPDFAnnotDict_GetState(entry);
        if (state == VyPDFAnnotState_Invalid || VyPDFAnnotDict_GetStateModel(entry) == VyPDFStateModel_Other)
            continue;
        QString what;
        switch (state) {
        case VyPDFAnnotState_Unmarked:
            what = tr("marking removed");
            break;
        case VyPDFAnnotState_Marked:
            what = tr("marking set");
            break;
        case VyPDFAnnotState_None:
            what = tr("set to \"none\"");
            break;
        case VyPDFAnnotState_Accepted:
            what = tr("set to \"accepted\"");
            break;
        case VyPDFAnnotState_Rejected:
            what = tr("set to \"rejected\"");
            break;
        case VyPDFAnnotState_Completed:
            what = tr("set to \"completed\"");
            break;
        case VyPDFAnnotState_Cancelled:
            what = tr("set to \"cancelled\"");
            break;
        case VyPDFAnnotState_Deferred:
            what = tr("set to \"deferred\"");
            break;
        case VyPDFAnnotState_Future:
            what = tr("set to \"future\"");
            break;
        case VyPDFAnnotState_Custom:
            // A custom state has no fixed wording, so the entry's own text is shown; it is escaped
            // with the others below.
            what = tr("set to \"%1\"").arg(VyPDFAnnotationHelper::annotationStateText(entry));
            break;
        default:
            continue;
        }
        html += QStringLiteral(
                        "<tr><td>[%1]</td><td style=\"text-align:right\"><font style=\"color:#3060ff;\">%2</font>:"
                        "</td><td>%3</td></tr>")
                        .arg(escaped(displayDate(VyPDFAnnotationHelper::annotationModificationDateText(entry))),
                             escaped(VyPDFAnnotationHelper::annotationAuthor(entry)), escaped(what));
    }
    return html + QStringLiteral("</table>");
}

// ---- Selection and actions ----------------------------------------------------------------------

void VyPDFCommentsSideMenu::updateActions(QTreeWidgetItem *p_current)
{
    const bool comment = isCommentItem(p_current);
    // The comment test comes first, so the search for neighbours and the read of the mark below
    // are not made with a null item.
    m_actionNext->setEnabled(comment && nextSelectableItem(p_current));
    m_actionPrev->setEnabled(comment && previousSelectableItem(p_current));
    for (QAction *action : {m_actionMarked, m_actionStatus, m_actionReply, m_actionDelete})
        action->setEnabled(comment);
    // Reading the mark may fill the row from the document if nobody has asked for its data yet.
    m_actionMarked->setChecked(comment && p_current->data(0, VyPDFCommentItemDelegate::MarkedRole).toBool());
}

// Runs for every change of the current row. The actions follow in any case, but only a change made
// by the user scrolls the document and is reported; m_syncing and m_quiet mark the others.
void VyPDFCommentsSideMenu::onCurrentItemChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *)
{
    updateActions(p_current);
    if (m_syncing || m_quiet)
        return;
    const bool comment = isCommentItem(p_current);
    if (comment) {
        QRectF rect;
        {
            VyPDFEngineLocker locker;
            FS_RECTF r;
            if (VyPDFAnnotDict_GetRect(annotationOf(p_current), &r))
                rect = QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
        }
        showPageRect(pageOf(p_current), rect);
    }
    // On a group row, or with nothing current, the report carries no annotation, which tells
    // receivers that nothing is selected.
    sendReport(VyReport::Select, VyReport::Annotations, comment ? annotationOf(p_current) : nullptr, pageOf(p_current));
}

void VyPDFCommentsSideMenu::sendReport(int p_type, int p_flags, VYPDF_ANNOTDICT p_annotation, int p_pageIndex)
{
    VyPDFDocumentView *view = pdfDocumentView();
    if (!view)
        return;
    // The report lives on the stack and ends with this call, so receivers must not keep a pointer
    // to it.
    VyReport report(VyReportSource(VyReportSource::SidePanel, sideMenuId()), p_type, p_flags);
    if (p_annotation)
        report.addEntity(new VyFPDFVyAnnotationReportEntity(p_annotation, p_pageIndex));
    view->handleReport(&report);
}

void VyPDFCommentsSideMenu::setMarked(QTreeWidgetItem *p_item, bool p_marked)
{
    VYPDF_ANNOTDICT annotation = annotationOf(p_item);
    // The row may be older than the document, so the handle is checked against the page before
    // anything is written through it.
    if (!annotation || !isOnPage(annotation, pageOf(p_item)))
        return;
    {
        VyPDFEngineLocker locker;
        // Cleared before and after: the refill must read the states with the new entry, and the
        // index made for it should not outlive the lock.
        m_pageIndexes.clear();
        VyPDFAnnotationHelper::setMarked(engineDocument(), annotation, pageOf(p_item), p_marked);
        updateItemData(p_item, true);
        m_pageIndexes.clear();
    }
    rowChanged(p_item);
    // A click on the check box of another row must not change the action, which stands for the
    // current one.
    if (p_item == m_tree->currentItem())
        m_actionMarked->setChecked(p_item->data(0, VyPDFCommentItemDelegate::MarkedRole).toBool());
    markDocumentModified();
}

void VyPDFCommentsSideMenu::onItemDelegateMarkedChanged(const QModelIndex &p_index, bool p_marked)
{
    if (p_index.isValid())
        setMarked(m_tree->itemFromIndex(p_index), p_marked);
}

void VyPDFCommentsSideMenu::onActionMarkedStateTriggered(bool p_checked)
{
    if (!commentsMayChange()) {
        // The click has already toggled the action's check mark; this sets it back to what the row
        // holds.
        updateActions(m_tree->currentItem());
        return;
    }
    setMarked(m_tree->currentItem(), p_checked);
}

bool VyPDFCommentsSideMenu::commentsMayChange()
{
    VyPDFDocumentView *view = pdfDocumentView();
    return !view || vyCheckPermission(this, view->pdfDocument(), VyPDFDocument::PermitComments);
}

void VyPDFCommentsSideMenu::onActionReviewStateMenuAboutToShow()
{
    QTreeWidgetItem *current = m_tree->currentItem();
    VYPDF_ANNOTDICT annotation = annotationOf(current);
    if (!annotation)
        return;
    // A user without an entry gets the tick at None, although grouping by state puts such a
    // comment among the remaining ones.
    int index = 0;
    {
        VyPDFEngineLocker locker;
        VyPDFAnnotationReviewStates states;
        VyPDFAnnotationHelper::readReviewStates(states, engineDocument(), annotation, pageOf(current));
        index = states.stateByAuthor.value(VyPDFAnnotationHelper::userName(), 0);
    }
    for (QAction *action : m_statusMenu->actions())
        action->setChecked(action->data().toInt() == index);
}

void VyPDFCommentsSideMenu::onActionReviewStateSubActionTriggered(QAction *p_action)
{
    if (!commentsMayChange())
        return;
    QTreeWidgetItem *current = m_tree->currentItem();
    VYPDF_ANNOTDICT annotation = annotationOf(current);
    const int page = pageOf(current);
    if (!p_action || !annotation || !isOnPage(annotation, page))
        return;
    VYPDF_ANNOTDICT entry = nullptr;
    {
        VyPDFEngineLocker locker;
        entry = VyPDFAnnotationHelper::setReviewState(engineDocument(), annotation, page, p_action->data().toInt());
        // Without a new entry the row is still right, so it is neither refreshed nor reported.
        if (!entry)
            return;
        m_pageIndexes.clear();
        updateItemData(current, true);
        m_pageIndexes.clear();
    }
    rowChanged(current);
    // What was added is the state entry, not the comment, so the entry is reported, after the lock
    // has been released. receiveReport shows how a receiver finds the comment from it.
    sendReport(VyReport::Added, VyReport::Annotations, entry, page);
}

void VyPDFCommentsSideMenu::onActionRespondTriggered()
{
    if (!commentsMayChange())
        return;
    QTreeWidgetItem *current = m_tree->currentItem();
    VYPDF_ANNOTDICT annotation = annotationOf(current);
    const int page = pageOf(current);
    if (!annotation)
        return;
    // Asked without the engine lock: the document may change meanwhile.
    const VyMessageInputResult input = VyMessageInputBox::exec(window(), tr("Input a response"), QString(), QString(),
                                                               true, 5, 2000, Qt::AutoText, false);
    if (input.cancelled || input.text.isEmpty())
        return;
    VyPDFEngineLocker locker;
    // The row is looked up again because the tree may have been rebuilt while the input was open,
    // which deletes the old items. From here on current must not be used.
    QTreeWidgetItem *row = findCommentItem(annotation, page);
    if (!row || !isOnPage(annotation, page))
        return;
    VYPDF_ANNOTDICT reply = VyPDFAnnotationHelper::createReply(engineDocument(), annotation, page, input.text);
    if (!reply || !VyPDFAnnotDict_GetInReplyTo(reply))
        return;
    m_pageIndexes.clear();
    QTreeWidgetItem *parent = row;
    VYPDF_ANNOTDICT repliedTo = VyPDFAnnotDict_GetInReplyTo(reply);
    // The reply need not answer the chosen comment directly; it may answer one further down, whose
    // row is then searched below this one.
    if (repliedTo != annotation)
        parent = findChildCommentItem(repliedTo, page, row);
    if (parent) {
        if (QTreeWidgetItem *made = addAnnotationItem(reply, page, parent)) {
            rowChanged(made);
            m_tree->scrollToItem(made);
        }
    }
    m_pageIndexes.clear();
    VyPDFAnnotationHelper::setAnnotationModificationDate(repliedTo, QDateTime::currentDateTime());
    // False, because an answer leaves the review states as they were; the date is what has to be
    // read again.
    updateItemData(row, false);
    rowChanged(row);
    markDocumentModified();
    sendReport(VyReport::Added, VyReport::Annotations, reply, page);
}

void VyPDFCommentsSideMenu::onActionDeleteTriggered()
{
    if (!commentsMayChange())
        return;
    QTreeWidgetItem *current = m_tree->currentItem();
    VYPDF_ANNOTDICT annotation = annotationOf(current);
    if (!annotation)
        return;
    // Handle and page are taken before removeItem deletes the row. The row goes even when the
    // annotation turns out not to be on its page any more; the document is then left alone.
    const int page = pageOf(current);
    removeItem(current);
    if (!isOnPage(annotation, page))
        return;
    if (VyPDFDocumentView *view = pdfDocumentView()) {
        view->refreshSingleViews(true, true);
        // Told before the comment leaves its page: receivers may still read it.
        sendReport(VyReport::Removed, VyReport::Annotations, annotation, page);
    }
    VyPDFAnnotationHelper::removeAnnotationWithRelated(engineDocument(), annotation, page, true);
    markDocumentModified();
}

void VyPDFCommentsSideMenu::onActionFoldAllTriggered()
{
    m_tree->collapseAll();
}

void VyPDFCommentsSideMenu::onActionUnfoldAllTriggered()
{
    m_tree->expandAll();
    // Rows that were folded away become visible and need their heights.
    refreshItemLayout(m_tree);
}

void VyPDFCommentsSideMenu::onActionNextTriggered()
{
    vyStepToSelectableTreeItem(m_tree, true);
}

void VyPDFCommentsSideMenu::onActionPrevTriggered()
{
    vyStepToSelectableTreeItem(m_tree, false);
}

void VyPDFCommentsSideMenu::onActionGroupByTriggered()
{
    // The menu opens below the toolbar button, so nothing happens when the action has none.
    auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(m_actionGroupBy));
    if (!button)
        return;
    QMenu menu(this);
    for (int mode = 0; mode < 6; ++mode) {
        QAction *action = menu.addAction(tr(GroupByNames[mode]));
        action->setCheckable(true);
        action->setData(mode);
        action->setChecked(mode == groupByMode());
    }
    // Run after the menu closed, without the engine lock while it is open.
    QAction *chosen = menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    // The chosen action belongs to the local menu and is valid until this method ends. Closing the
    // menu without a choice gives null, which the slot ignores.
    onActionGroupBySubActionTriggered(chosen);
}

void VyPDFCommentsSideMenu::onActionGroupBySubActionTriggered(QAction *p_action)
{
    if (p_action)
        setGroupByMode(p_action->data().toInt());
}

// ---- Reports ------------------------------------------------------------------------------------

void VyPDFCommentsSideMenu::receiveReport(VyReport *p_report)
{
    // A tree that has not been built yet has nothing to update; the first show reads the document
    // as it then is.
    if (!p_report || !m_filled)
        return;
    if (!(p_report->flags() & (VyReport::Annotations | VyReport::PageList)) || !engineDocument())
        return;
    QList<VyFPDFVyAnnotationReportEntity *> annotations;
    for (VyReportEntity *entity : p_report->entities())
        if (auto *annotation = dynamic_cast<VyFPDFVyAnnotationReportEntity *>(entity))
            annotations << annotation;
    VyPDFEngineLocker locker;
    // A report means the document may have changed, so lookups kept from before are dropped, and
    // those made here go on leaving.
    m_pageIndexes.clear();
    const auto clearIndexes = qScopeGuard([this] { m_pageIndexes.clear(); });
    switch (p_report->type()) {
    case VyReport::Added: {
        QTreeWidgetItem *last = nullptr;
        for (VyFPDFVyAnnotationReportEntity *entity : annotations) {
            QTreeWidgetItem *made = nullptr;
            if (isListedComment(entity->annotation())) {
                made = addAnnotationItem(entity->annotation(), entity->pageIndex(), nullptr);
            } else if (isShownReply(entity->annotation())) {
                // A reply made elsewhere hangs below the row it answers.
                QTreeWidgetItem *parent =
                        findCommentItem(VyPDFAnnotDict_GetInReplyTo(entity->annotation()), entity->pageIndex());
                // The reply may already be there, for example when its comment stands earlier in
                // the same report: adding the comment brought its replies along.
                if (parent && !findChildCommentItem(entity->annotation(), entity->pageIndex(), parent))
                    made = addAnnotationItem(entity->annotation(), entity->pageIndex(), parent);
            } else if (VyPDFAnnotDict_IsReviewState(entity->annotation())) {
                // A review state or marking set elsewhere: its comment's row
                // shows it (the chain of states leads back to the comment).
                VYPDF_ANNOTDICT target = VyPDFAnnotDict_GetStateTarget(entity->annotation());
                while (target && VyPDFAnnotDict_IsReviewState(target))
                    target = VyPDFAnnotDict_GetStateTarget(target);
                if (QTreeWidgetItem *row = findCommentItem(target, entity->pageIndex())) {
                    updateItemData(row, true);
                    rowChanged(row);
                }
            }
            if (made) {
                rowChanged(made);
                last = made;
            }
        }
        if (last) {
            // Scrolled on the next turn, when the view lays its rows out
            // anyway, not while the sender waits.
            const QPersistentModelIndex index(m_tree->indexFromItem(last));
            QTimer::singleShot(0, m_tree, [tree = m_tree, index] {
                if (index.isValid())
                    tree->scrollTo(index);
            });
        }
        break;
    }
    case VyReport::Removed:
        // Entities without a row give null, which removeItem ignores.
        for (VyFPDFVyAnnotationReportEntity *entity : annotations)
            removeItem(findCommentItem(entity->annotation(), entity->pageIndex()));
        break;
    case VyReport::Changed: {
        auto *infos = dynamic_cast<VyAnnotationReportExtraInfos *>(p_report->extraInfos());
        // Changes without extra infos, or with neither bit 1 nor bit 4 in their value, are
        // ignored: a value of 2 is skipped, 6 passes because of its 4.
        if (!infos || !(infos->value() & (1 | 4)))
            break;
        for (VyFPDFVyAnnotationReportEntity *entity : annotations)
            if (QTreeWidgetItem *row = findCommentItem(entity->annotation(), entity->pageIndex())) {
                updateItemData(row, false);
                rowChanged(row);
            }
        break;
    }
    case VyReport::Select: {
        // The selection was made elsewhere, so following it must not report it back or scroll the
        // document.
        m_syncing = true;
        // Cleared first, so that no comment stays current when the report names none or one
        // without a row. If there are several, the first decides.
        m_tree->setCurrentItem(nullptr);
        auto *first = p_report->entities().isEmpty()
                              ? nullptr
                              : dynamic_cast<VyFPDFVyAnnotationReportEntity *>(p_report->entities().first());
        if (first)
            if (QTreeWidgetItem *row = findCommentItem(first->annotation(), first->pageIndex()))
                m_tree->setCurrentItem(row);
        m_syncing = false;
        break;
    }
    case VyReport::PagesChanged:
        // Rows store their page index, and groups by page carry it in title and key, so a change
        // of the pages can make them all wrong at once.
        rebuildTree();
        break;
    default:
        break;
    }
}
