/*
 * Shows a PDF's outline as an editable tree and writes the edits back to the document. The
 * engine's outline is the master: rows carry a bookmark handle, and titles, colours, fonts and
 * open states are read through it. Loading waits for the first show or for a bookmark created from
 * the view; reloadTree builds the rows, then refreshItems fills them. User changes arrive as
 * actions or as model and view signals, alter the engine's outline and mark the document modified.
 * Two ignore flags keep the panel's own updates of the tree from being taken for such changes.
 */
#include "VyPDFBookmarksSideMenu.h"

#include "VyAbstractItemModelIterator.h"
#include "VyPDFSideMenuItemViews.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFPermissionCheck.h"
#include "VyPDFViewActionTypes.h"

#include "VyAction.h"
#include "VyHelpers.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include "VyPDFAnnotationText.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFEngineAccess.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <vypdf_nav.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char BookmarkIcon[] = ":img/sidemenu/bookmarks/bookmark.svg";
// Outlines deeper than this are damaged; the tree stops there.
constexpr int MaxOutlineDepth = 256;

// Sets a flag for the lifetime of the guard and clears it at the end.
class FlagGuard
{
public:
    // The end sets the flag to false instead of its former value, so two guards on the same flag
    // must not be nested: the inner one would switch the outer one off early.
    explicit FlagGuard(bool &p_flag) : m_flag(p_flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    Q_DISABLE_COPY(FlagGuard)

private:
    bool &m_flag;
};

} // namespace

// ---- Model --------------------------------------------------------------

VyPDFBookmarksItemModel::VyPDFBookmarksItemModel(QObject *p_parent) : QStandardItemModel(p_parent)
{
    // The array index is the style value: 0 plain, 1 italic, 2 bold, 3 both. data() picks the font
    // by that number, so painting a row creates no fonts.
    for (int i = 0; i < 4; ++i) {
        m_fonts[i] = QFont();
        m_fonts[i].setItalic(i & 1);
        m_fonts[i].setBold(i & 2);
    }
}

// Reads the handle stored as a 64-bit number by fillItem or onActionNewTriggered. The result is
// null for an invalid index and for an item without the role, such as the invisible root, which
// callers use as "top level".
FPDF_BOOKMARK VyPDFBookmarksItemModel::bookmarkOf(const QModelIndex &p_index)
{
    if (!p_index.isValid())
        return nullptr;
    const QVariant value = p_index.data(BookmarkRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<FPDF_BOOKMARK>(value.value<quint64>());
}

FPDF_BOOKMARK VyPDFBookmarksItemModel::bookmarkOf(const QStandardItem *p_item)
{
    if (!p_item)
        return nullptr;
    const QVariant value = p_item->data(BookmarkRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<FPDF_BOOKMARK>(value.value<quint64>());
}

// Colour and font are fetched from the bookmark at each request and not stored in the item, so a
// repaint is enough after they change. bookmarkOf calls back into this method with BookmarkRole,
// which skips the branch and ends in the base class, so there is no endless recursion.
QVariant VyPDFBookmarksItemModel::data(const QModelIndex &p_index, int p_role) const
{
    if (p_index.isValid() && p_role != BookmarkRole && (p_role == Qt::ForegroundRole || p_role == Qt::FontRole)) {
        if (FPDF_BOOKMARK bookmark = bookmarkOf(p_index)) {
            if (p_role == Qt::ForegroundRole)
                return QBrush(bookmarkColor(bookmark));
            VyPDFEngineLocker locker;
            // The clamp keeps a style value outside 0 to 3 from reading past the four fonts.
            return m_fonts[qBound(0, VyPDFBookmark_GetStyle(bookmark), 3)];
        }
    }
    return QStandardItemModel::data(p_index, p_role);
}

bool VyPDFBookmarksItemModel::dropMimeData(const QMimeData *p_data, Qt::DropAction p_action, int p_row, int p_column,
                                           const QModelIndex &p_parent)
{
    // Sent before the base class inserts the dropped rows: the listener works out the move from
    // the row numbers and the selection as they were when the user let go.
    emit sPreDropMimeData(p_data, p_action, p_row, p_column, p_parent);
    const bool result = QStandardItemModel::dropMimeData(p_data, p_action, p_row, p_column, p_parent);
    emit sPostDropMimeData(p_data, p_action, p_row, p_column, p_parent);
    return result;
}

// ---- Panel --------------------------------------------------------------

VyPDFBookmarksSideMenu::VyPDFBookmarksSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView)
    : QWidget(p_parent), VyPDFSideMenu(0, p_documentView), m_properties(new VyPDFBookmarkProperties())
{
    // The properties object is created without a parent, so this is what ties its lifetime to the
    // panel.
    m_properties->setParent(this);
    m_bookmarkIcon = loadIcon(QLatin1String(BookmarkIcon));
    m_model = new VyPDFBookmarksItemModel(this);

    m_toolBar = vyCreateSideMenuToolBar(this);

    m_view = new VyTreeView(this);
    m_view->setIconSize(QSize(16, 16));
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setDragEnabled(true);
    m_view->setAcceptDrops(true);
    m_view->setDropIndicatorShown(true);
    m_view->setDragDropMode(QAbstractItemView::InternalMove);
    m_view->setHeaderHidden(true);
    m_view->setIndentation(10);
    // F2 edits in place; a double-click runs the bookmark like a click.
    m_view->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_view->setStyleSheet(loadStyleSheet(QStringLiteral(":style/treeview.qss")));
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->setModel(m_model);
    // This constructor sets no layout itself, so the tool bar helper has to run before this line.
    layout()->addWidget(m_view);

    const auto make = [this](const char *p_icon, const QString &p_text, const QString &p_whatsThis) {
        return vyCreateSideMenuAction(this, QLatin1String(p_icon), p_text, p_whatsThis);
    };
    m_actionNew = make(":img/misc/new.svg", tr("Create new"), tr("Create new bookmark from actual view."));
    m_actionDelete = make(":img/misc/delete.svg", tr("Delete"), tr("Delete selected bookmark(s)."));
    m_actionRename = make("", tr("Rename"), tr("Rename selected bookmark."));
    m_actionEdit = make("", tr("Properties"), tr("Edit bookmark properties."));
    m_actionFoldAll = make(":img/misc/fold_all.svg", tr("Fold all"), tr("Collapse all bookmarks."));
    m_actionUnfoldAll = make(":img/misc/unfold_all.svg", tr("Unfold all"), tr("Expand all bookmarks."));
    m_actionPrev = make(":img/misc/prev.svg", tr("Previous"), tr("Select previous bookmark."));
    m_actionNext = make(":img/misc/next.svg", tr("Next"), tr("Select next bookmark."));
    vySetListPanelShortcuts(m_actionDelete, m_actionPrev, m_actionNext);
    // Nothing is selected at the start; onViewItemSelectionChanged turns these on as the selection
    // allows.
    for (QAction *action : {m_actionDelete, m_actionRename, m_actionEdit, m_actionNext, m_actionPrev})
        action->setEnabled(false);

    m_toolBar->addActions(
            {m_actionNew, m_actionDelete, m_actionPrev, m_actionNext, m_actionUnfoldAll, m_actionFoldAll});
    const auto separator = [this] { return vyCreateSeparatorAction(this); };
    // With the ActionsContextMenu policy set above, the view's own actions are its context menu,
    // in this order. Rename and Properties are offered here and not in the tool bar.
    m_view->addActions({m_actionNew, m_actionDelete, m_actionRename, separator(), m_actionPrev, m_actionNext,
                        separator(), m_actionFoldAll, m_actionUnfoldAll, separator(), m_actionEdit});

    connect(m_actionNew, &QAction::triggered, this, &VyPDFBookmarksSideMenu::onActionNewTriggered);
    connect(m_actionDelete, &QAction::triggered, this, &VyPDFBookmarksSideMenu::onActionDeleteTriggered);
    connect(m_actionRename, &QAction::triggered, this, &VyPDFBookmarksSideMenu::onActionRenameTriggered);
    connect(m_actionEdit, &QAction::triggered, this, &VyPDFBookmarksSideMenu::onActionEditTriggered);
    connect(m_actionFoldAll, &QAction::triggered, this, &VyPDFBookmarksSideMenu::onActionFoldAllTriggered);
    connect(m_actionUnfoldAll, &QAction::triggered, this, &VyPDFBookmarksSideMenu::onActionUnfoldAllTriggered);
    connect(m_actionPrev, &QAction::triggered, this, &VyPDFBookmarksSideMenu::onActionPrevTriggered);
    connect(m_actionNext, &QAction::triggered, this, &VyPDFBookmarksSideMenu::onActionNextTriggered);

    connect(m_model, &QStandardItemModel::itemChanged, this, &VyPDFBookmarksSideMenu::onModelItemChanged);
    connect(m_model, &VyPDFBookmarksItemModel::sPreDropMimeData, this, &VyPDFBookmarksSideMenu::onModelPreDropMimeData);
    connect(m_view, &QTreeView::expanded, this, &VyPDFBookmarksSideMenu::onViewItemExpanded);
    connect(m_view, &QTreeView::collapsed, this, &VyPDFBookmarksSideMenu::onViewItemCollapsed);
    vyConnectItemActivation(m_view, this, [this](const QModelIndex &p_index) { activate(p_index, false); });
    connect(m_view, &VyTreeView::sPostDropEvent, this, &VyPDFBookmarksSideMenu::onViewPostDropEvent);
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would not be to the one in use.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VyPDFBookmarksSideMenu::onViewItemSelectionChanged);
    refreshItems();
}

VyPDFBookmarksSideMenu::~VyPDFBookmarksSideMenu() = default;

namespace {

// False (the user told why) while the panel's document does not permit
// changes to its outline.
bool outlineMayChange(VyPDFBookmarksSideMenu *p_panel)
{
    // Without a view there is no document whose permissions could forbid the change, so the answer
    // is true.
    VyPDFDocumentView *view = p_panel->pdfDocumentView();
    return !view || vyCheckPermission(p_panel, view->pdfDocument(), VyPDFDocument::PermitChanges);
}

} // namespace

void VyPDFBookmarksSideMenu::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (isVisible())
        ensureLoaded();
}

// Loads the tree once; later calls return at the flag. That also keeps the connection below
// single, since a second one would refresh an edited bookmark's row twice.
void VyPDFBookmarksSideMenu::ensureLoaded()
{
    if (m_loaded)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    connect(m_properties, qOverload<VyPDFPropertiesEditedInfos *>(&VyPDFProperties::sEdited), this,
            &VyPDFBookmarksSideMenu::editPropertiesEdited);
    reloadTree();
    m_loaded = true;
    QApplication::restoreOverrideCursor();
}

// Throws the rows away and builds them anew from the engine's outline. Model indexes and items
// held from before are invalid afterwards, while bookmark handles can be looked up again with
// findBookmarkIndex, as onViewPostDropEvent and receiveReport do.
void VyPDFBookmarksSideMenu::reloadTree()
{
    // A document that does not permit changes keeps its outline: no rows
    // are dragged or renamed in place.
    const VyPDFDocument *owner = pdfDocument();
    const bool changeable = !owner || owner->isPermitted(VyPDFDocument::PermitChanges);
    m_view->setDragDropMode(changeable ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    m_view->setEditTriggers(changeable ? QAbstractItemView::EditKeyPressed : QAbstractItemView::NoEditTriggers);
    if (FPDF_DOCUMENT document = engineDocument()) {
        VyPDFEngineLocker locker;
        // Both guards end with this block, before refreshItems sets its own on the same flags.
        FlagGuard expansion(m_ignoreExpansionSignals);
        FlagGuard items(m_ignoreItemChanges);
        m_model->clear();
        QSet<FPDF_BOOKMARK> seen;
        // A null bookmark stands for the outline's root, whose first child is the first top-level
        // bookmark.
        fillItem(document, nullptr, m_model->invisibleRootItem(), 0, seen);
    }
    refreshItems();
}

void VyPDFBookmarksSideMenu::fillItem(FPDF_DOCUMENT p_document, FPDF_BOOKMARK p_bookmark, QStandardItem *p_item,
                                      int p_depth, QSet<FPDF_BOOKMARK> &p_seen)
{
    // Texts and open states follow in one pass over the whole tree
    // (refreshItems): expanding rows while they are being added makes every
    // further row update the expanded ones.
    if (p_bookmark) {
        p_item->setIcon(m_bookmarkIcon);
        p_item->setData(QVariant::fromValue(quint64(reinterpret_cast<quintptr>(p_bookmark))),
                        VyPDFBookmarksItemModel::BookmarkRole);
    }
    // The root call has depth 0 and adds the first level of rows, so the call at depth 255 adds
    // level 256. The items of that level still get their icon and handle above, but their children
    // are left out.
    if (p_depth >= MaxOutlineDepth)
        return;
    // A damaged outline may link an item twice; it is shown once.
    for (FPDF_BOOKMARK child = FPDFBookmark_GetFirstChild(p_document, p_bookmark); child && !p_seen.contains(child);
         child = FPDFBookmark_GetNextSibling(p_document, child)) {
        // Recorded before going down, so a link from a descendant back to this bookmark ends the
        // loop there and the recursion cannot run in circles. The set is shared by the whole walk,
        // not kept per level.
        p_seen.insert(child);
        auto *item = new QStandardItem();
        // The model owns the item from here on.
        p_item->appendRow(item);
        fillItem(p_document, child, item, p_depth + 1, p_seen);
    }
}

// Copies title, tool tip and open state from the bookmark to its row. Both setText and setExpanded
// emit signals that lead to onModelItemChanged and writeOpenState, so it is called from
// refreshItems, which holds both guards.
void VyPDFBookmarksSideMenu::refreshItem(QStandardItem *p_item)
{
    if (!p_item)
        return;
    // onActionNewTriggered reaches this line with a locker of its own still in place, so the
    // locker has to allow nesting on one thread.
    VyPDFEngineLocker locker;
    FPDF_BOOKMARK bookmark = VyPDFBookmarksItemModel::bookmarkOf(p_item);
    const QString text = bookmark ? bookmarkTitle(bookmark) : QString();
    p_item->setText(text);
    // Tool tips are shown as rich text when they look like it; escaping makes a title such as
    // "<b>Intro" appear literally.
    p_item->setToolTip(text.toHtmlEscaped());
    const bool open = VyPDFBookmark_IsOpen(bookmark) != 0;
    const QModelIndex index = p_item->index();
    if (index.isValid() && m_view->isExpanded(index) != open)
        m_view->setExpanded(index, open);
}

void VyPDFBookmarksSideMenu::refreshItems(const QModelIndex &p_start)
{
    {
        FlagGuard expansion(m_ignoreExpansionSignals);
        FlagGuard items(m_ignoreItemChanges);
        VyDepthFirstAbstractItemModelIterator walker(m_model, p_start);
        while (walker.hasNext())
            refreshItem(m_model->itemFromIndex(walker.next()));
    }
}

// Lists the selected rows level by level, whatever order they were clicked in. Creating takes the
// last one as its anchor, and deleting runs through the list backwards.
QList<QModelIndex> VyPDFBookmarksSideMenu::selectedBreadthFirst() const
{
    QList<QModelIndex> list;
    QItemSelectionModel *selection = m_view->selectionModel();
    if (!selection)
        return list;
    VyBreadthFirstAbstractItemModelIterator walker(m_model);
    walker.collectIf(list, [selection](const QModelIndex &p_index) { return selection->isSelected(p_index); });
    return list;
}

// Lists the selected rows branch by branch, which is the order that dragged bookmarks keep among
// themselves at their new place.
QList<QModelIndex> VyPDFBookmarksSideMenu::selectedDepthFirst() const
{
    QList<QModelIndex> list;
    QItemSelectionModel *selection = m_view->selectionModel();
    if (!selection)
        return list;
    VyDepthFirstAbstractItemModelIterator walker(m_model);
    walker.collectIf(list, [selection](const QModelIndex &p_index) { return selection->isSelected(p_index); });
    return list;
}

void VyPDFBookmarksSideMenu::selectOnly(const QModelIndex &p_index)
{
    m_view->selectionModel()->setCurrentIndex(p_index, QItemSelectionModel::ClearAndSelect);
}

// Can be called before the panel was ever shown. Loading first gives the new row its place among
// the existing ones, and spares it a rebuild at the first show while its title is being typed.
void VyPDFBookmarksSideMenu::createBookmarkFromView()
{
    ensureLoaded();
    onActionNewTriggered();
}

void VyPDFBookmarksSideMenu::onActionNewTriggered()
{
    if (!outlineMayChange(this))
        return;
    VyPDFDocumentView *view = pdfDocumentView();
    VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
    FPDF_DOCUMENT document = engineDocument();
    if (!single || !document)
        return;
    VyPDFEngineLocker locker;
    const VyPDFDestinationData destination = single->destinationOfView();
    const QList<QModelIndex> selected = selectedBreadthFirst();
    const QByteArray title = vyUtf16le(tr("Untitled"));
    // The new bookmark becomes the next sibling of the last selected row, counted level by level.
    // With a top-level A and its child A1 selected, the list is A, A1, so it goes below A, right
    // after A1. Without a selection, parent and sibling are null and the row is appended at the
    // top level.
    const QModelIndex anchor = selected.isEmpty() ? QModelIndex() : selected.last();
    FPDF_BOOKMARK sibling = VyPDFBookmarksItemModel::bookmarkOf(anchor);
    FPDF_BOOKMARK parent = sibling ? VyPDFBookmark_GetParent(document, sibling) : nullptr;
    // The engine's outline is changed first; if that fails, the tree stays as it was. The length
    // passed is in bytes, not in characters.
    FPDF_BOOKMARK bookmark =
            VyPDFBookmark_Insert(document, title.constData(), (unsigned long)title.size(), parent, sibling, 1);
    if (!bookmark)
        return;
    setBookmarkDestination(document, bookmark, destination);

    auto *item = new QStandardItem(m_bookmarkIcon, QString());
    item->setData(QVariant::fromValue(quint64(reinterpret_cast<quintptr>(bookmark))),
                  VyPDFBookmarksItemModel::BookmarkRole);
    {
        FlagGuard items(m_ignoreItemChanges);
        if (anchor.isValid()) {
            QStandardItem *parentItem =
                    anchor.parent().isValid() ? m_model->itemFromIndex(anchor.parent()) : m_model->invisibleRootItem();
            parentItem->insertRow(anchor.row() + 1, item);
        } else {
            m_model->appendRow(item);
        }
    }
    // An editor still open on another row has to be closed first, because the view does not start
    // a second edit while one is running. This resets the view but not the model, so the new item
    // stays where it is.
    finishEditing();
    const QModelIndex index = item->index();
    selectOnly(index);
    // The item was created with an empty text; the title is read back from the bookmark before the
    // editor opens on it.
    refreshItems(index);
    m_view->scrollTo(index);
    m_view->edit(index);
    markDocumentModified();
}

void VyPDFBookmarksSideMenu::onActionDeleteTriggered()
{
    if (!outlineMayChange(this))
        return;
    FPDF_DOCUMENT document = engineDocument();
    if (!document)
        return;
    VyPDFEngineLocker locker;
    const QList<QModelIndex> selected = selectedBreadthFirst();
    if (selected.isEmpty())
        return;
    // The properties show a selected bookmark, if any: they forget it and
    // the panel empties before it goes, so nothing is written into it.
    if (m_properties->bookmark()) {
        m_properties->setBookmark(nullptr);
        if (VyPDFDocumentView *view = pdfDocumentView())
            view->showPropertiesInSideMenu(nullptr, false);
    }
    // Level by level from the end: a selected child goes before its parent
    // and later rows before earlier ones, so the indexes stay valid. A row
    // goes only when the outline let its bookmark go.
    QList<QPersistentModelIndex> rows;
    // Plain indexes would go stale with the first removed row; persistent ones follow the changes,
    // and turn invalid if their row disappears.
    for (const QModelIndex &index : selected)
        rows << QPersistentModelIndex(index);
    bool changed = false;
    // With top-level A and B and the child A1 selected, the list is A, B, A1 and the order of
    // deletion is A1, B, A.
    for (int i = rows.size() - 1; i >= 0; --i) {
        const QModelIndex index = rows.at(i);
        if (!index.isValid())
            continue;
        // The handle is read from the row, so the bookmark has to be deleted before the row is
        // removed. If the engine refuses, the row stays and the loop goes on with the others.
        if (VyPDFBookmark_Delete(document, VyPDFBookmarksItemModel::bookmarkOf(index)) != 1)
            continue;
        m_model->removeRow(index.row(), index.parent());
        changed = true;
    }
    if (changed)
        markDocumentModified();
}

void VyPDFBookmarksSideMenu::onActionRenameTriggered()
{
    if (!outlineMayChange(this))
        return;
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    if (selected.size() == 1)
        m_view->edit(selected.first());
}

// Runs after an in-place edit, but also after other item changes such as a new icon or tool tip;
// comparing the row's text with the bookmark's title filters those out.
void VyPDFBookmarksSideMenu::onModelItemChanged(QStandardItem *p_item)
{
    if (m_ignoreItemChanges || !p_item)
        return;
    FPDF_BOOKMARK bookmark = VyPDFBookmarksItemModel::bookmarkOf(p_item);
    if (!bookmark)
        return;
    const QString title = bookmarkTitle(bookmark);
    const QString text = p_item->text();
    if (title == text)
        return;
    // Setting text or tool tip below emits itemChanged again, which would bring control back into
    // this method.
    FlagGuard items(m_ignoreItemChanges);
    // An emptied title is not accepted: if "Intro" is cleared, the row goes back to "Intro" and
    // the document is not marked modified.
    if (text.isEmpty()) {
        p_item->setText(title);
        p_item->setToolTip(title.toHtmlEscaped());
        return;
    }
    setBookmarkTitle(bookmark, text);
    p_item->setToolTip(text.toHtmlEscaped());
    markDocumentModified();
}

// Finds the row drawn below the given one: its first child if it is expanded, else the next
// sibling, else the next sibling of the nearest ancestor that has one. With A expanded over A1 and
// A2 and followed by B, the steps are A, A1, A2, B; after B the result is invalid.
QModelIndex VyPDFBookmarksSideMenu::nextVisibleIndex(const QModelIndex &p_index) const
{
    if (!p_index.isValid())
        return QModelIndex();
    if (m_view->isExpanded(p_index)) {
        const QModelIndex child = m_model->index(0, 0, p_index);
        if (child.isValid())
            return child;
    }
    for (QModelIndex at = p_index; at.isValid(); at = at.parent()) {
        const QModelIndex sibling = at.sibling(at.row() + 1, 0);
        if (sibling.isValid())
            return sibling;
    }
    return QModelIndex();
}

// The reverse of nextVisibleIndex. A first child leads to its parent, which is invalid at the top
// level. Otherwise the previous sibling is followed down through the last child of each expanded
// row: from B, with A expanded over A1 and a collapsed A2, it goes to A and then to A2.
QModelIndex VyPDFBookmarksSideMenu::previousVisibleIndex(const QModelIndex &p_index) const
{
    if (!p_index.isValid())
        return QModelIndex();
    QModelIndex at = p_index.row() > 0 ? p_index.sibling(p_index.row() - 1, 0) : QModelIndex();
    if (!at.isValid())
        return p_index.parent();
    while (m_view->isExpanded(at)) {
        const QModelIndex last = m_model->index(m_model->rowCount(at) - 1, 0, at);
        // A row can be marked expanded without having children; its last child would be row -1,
        // and the row itself is the result.
        if (!last.isValid())
            break;
        at = last;
    }
    return at;
}

void VyPDFBookmarksSideMenu::onActionNextTriggered()
{
    step(true);
}

void VyPDFBookmarksSideMenu::onActionPrevTriggered()
{
    step(false);
}

void VyPDFBookmarksSideMenu::step(bool p_next)
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return;
    const QModelIndex target = p_next ? nextVisibleIndex(selected.first()) : previousVisibleIndex(selected.first());
    if (!target.isValid())
        return;
    // Comes before the selection is changed, since it puts the old selection back after resetting
    // the view. The target stays valid, because the rows themselves are not touched.
    finishEditing();
    selectOnly(target);
    m_view->scrollTo(target);
    // Following only: stepping through the list moves the page view, but does not run a bookmark's
    // action as a click would.
    activate(target, true);
}

// Closes an open editor without losing its text. The reset also drops selection and expansion: the
// selection is put back from the copy, and refreshItems restores the expansion from the bookmarks'
// stored open states. The current row is not restored; both callers choose a new one next.
void VyPDFBookmarksSideMenu::finishEditing()
{
    if (!m_view->isEditing())
        return;
    const QItemSelection kept = m_view->selectionModel()->selection();
    // The title typed so far is kept: the open editor (a child of the
    // viewport) hands its text over before the reset closes it.
    for (QWidget *editor : m_view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (editor->isVisible())
            QMetaObject::invokeMethod(m_view, "commitData", Q_ARG(QWidget *, editor));
    m_view->reset();
    m_view->selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
    refreshItems();
}

void VyPDFBookmarksSideMenu::onViewItemClicked(const QModelIndex &p_index)
{
    activate(p_index, false);
}

void VyPDFBookmarksSideMenu::onViewItemActivated(const QModelIndex &p_index)
{
    activate(p_index, false);
}

// Goes to the bookmark's target or runs its action. With p_followOnly an action is not executed;
// its destination is used if the engine gives a valid one, else nothing happens.
void VyPDFBookmarksSideMenu::activate(const QModelIndex &p_index, bool p_followOnly)
{
    VyPDFDocumentView *view = pdfDocumentView();
    VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
    FPDF_DOCUMENT document = engineDocument();
    FPDF_BOOKMARK bookmark = VyPDFBookmarksItemModel::bookmarkOf(p_index);
    if (!single || !document || !bookmark)
        return;
    VyPDFEngineLocker locker;
    const int kind = VyPDFBookmark_GetDestKind(bookmark);
    if (kind == VYPDF_DEST_ACTION && !p_followOnly) {
        if (FPDF_ACTION action = FPDFBookmark_GetAction(bookmark)) {
            // The origin is passed by address and lives just until the end of this block, so it
            // covers the call and nothing later.
            const VyPDFActionOrigin origin = VyPDFActionOrigin::forBookmark(bookmark);
            single->executeAction(action, &origin);
        }
        return;
    }
    // Destinations, and when following only also go-to actions, whose
    // destination the outline hands out as the bookmark's.
    if (kind == VYPDF_DEST_EXPLICIT || kind == VYPDF_DEST_NAMED || kind == VYPDF_DEST_ACTION) {
        const VyPDFDestinationData destination = bookmarkDestinationData(document, bookmark);
        if (destination.valid)
            single->gotoDestination(destination);
    }
}

void VyPDFBookmarksSideMenu::onViewItemExpanded(const QModelIndex &p_index)
{
    writeOpenState(p_index, true);
}

void VyPDFBookmarksSideMenu::onViewItemCollapsed(const QModelIndex &p_index)
{
    writeOpenState(p_index, false);
}

// Open states are part of the outline in the file, so folding a row by hand modifies the document.
// The flag is set while the tree is rebuilt or refreshed, which would otherwise do the same just
// by loading.
void VyPDFBookmarksSideMenu::writeOpenState(const QModelIndex &p_index, bool p_open)
{
    FPDF_BOOKMARK bookmark = VyPDFBookmarksItemModel::bookmarkOf(p_index);
    FPDF_DOCUMENT document = engineDocument();
    if (m_ignoreExpansionSignals || !bookmark || !document)
        return;
    {
        VyPDFEngineLocker locker;
        VyPDFBookmark_SetOpen(document, bookmark, p_open ? 1 : 0);
    }
    markDocumentModified();
}

void VyPDFBookmarksSideMenu::onActionFoldAllTriggered()
{
    m_view->collapseAll();
}

void VyPDFBookmarksSideMenu::onActionUnfoldAllTriggered()
{
    m_view->expandAll();
}

void VyPDFBookmarksSideMenu::onViewItemSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // The model has a single column, so the number of selected indexes is the number of selected
    // rows.
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    const bool one = selected.size() == 1;
    m_actionDelete->setEnabled(!selected.isEmpty());
    m_actionRename->setEnabled(one);
    m_actionEdit->setEnabled(one && canShowProperties(1));
    // Previous and Next depend on which rows are visible. They are worked out here, when the
    // selection changes, and not when a row is folded or unfolded.
    m_actionNext->setEnabled(one && nextVisibleIndex(selected.first()).isValid());
    m_actionPrev->setEnabled(one && previousVisibleIndex(selected.first()).isValid());
    showBookmarkProperties(false);
}

void VyPDFBookmarksSideMenu::onActionEditTriggered()
{
    if (!outlineMayChange(this))
        return;
    showBookmarkProperties(true);
}

void VyPDFBookmarksSideMenu::showBookmarkProperties(bool p_activate)
{
    VyPDFDocumentView *view = pdfDocumentView();
    if (!view)
        return;
    // The panels let the record go before it changes. The properties tab
    // closes only when nothing is to be shown: an open one follows the
    // selection.
    view->clearPropertiesSideMenus();
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    VyPDFDocument *document = pdfDocument();
    if (selected.size() != 1 || !document || !document->handle()) {
        view->showPropertiesInSideMenu(nullptr, false);
        return;
    }
    // The record is complete before it is shown: the bookmark handle belongs to this document, and
    // the properties page reads both from here.
    m_properties->setDocument(document->handle());
    m_properties->setPageCount(document->pageCount());
    VyPDFDocumentFormField *form = document->documentFormField();
    m_properties->setFormHandle(form ? form->formHandle() : nullptr);
    m_properties->setBookmark(VyPDFBookmarksItemModel::bookmarkOf(selected.first()));
    view->showPropertiesInSideMenu(m_properties, p_activate);
}

// Brings the row in line after the properties were applied. Title and open state are copied into
// the item by refreshItems, whose guards keep this from counting as a rename; the repaint fetches
// colour and font anew through data().
void VyPDFBookmarksSideMenu::editPropertiesEdited()
{
    const QModelIndex index = findBookmarkIndex(m_properties->bookmark());
    if (!index.isValid())
        return;
    refreshItems(index);
    m_view->update(index);
}

QModelIndex VyPDFBookmarksSideMenu::findBookmarkIndex(FPDF_BOOKMARK p_bookmark) const
{
    // Rows without a handle also yield null, so without this check a search for null could match
    // one of them.
    if (!p_bookmark)
        return QModelIndex();
    VyDepthFirstAbstractItemModelIterator walker(m_model);
    while (walker.hasNext()) {
        const QModelIndex index = walker.next();
        if (VyPDFBookmarksItemModel::bookmarkOf(index) == p_bookmark)
            return index;
    }
    return QModelIndex();
}

// Carries the drop out in the engine's outline while the rows still show the old order. What the
// base class then does to the rows is temporary: onViewPostDropEvent rebuilds them from the
// outline.
void VyPDFBookmarksSideMenu::onModelPreDropMimeData(const QMimeData *, Qt::DropAction p_action, int p_row, int,
                                                    const QModelIndex &p_parent)
{
    FPDF_DOCUMENT document = engineDocument();
    if (p_action != Qt::MoveAction || !document || !m_view->selectionModel())
        return;
    VyPDFEngineLocker locker;
    QList<QModelIndex> selected = selectedDepthFirst();
    // A bookmark inside a selected ancestor moves with it, not by itself.
    const QSet<QModelIndex> all(selected.begin(), selected.end());
    // Going backwards lets entries be removed without shifting those still to be checked. The test
    // uses the full set, so the result does not depend on what was removed already: with A, its
    // child A1 and B selected, A and B remain.
    for (int i = selected.size() - 1; i >= 0; --i)
        for (QModelIndex up = selected.at(i).parent(); up.isValid(); up = up.parent())
            if (all.contains(up)) {
                selected.removeAt(i);
                break;
            }
    QList<FPDF_BOOKMARK> moving;
    for (const QModelIndex &index : selected)
        if (FPDF_BOOKMARK bookmark = VyPDFBookmarksItemModel::bookmarkOf(index))
            moving << bookmark;
    if (moving.isEmpty())
        return;
    // Null when the drop is at the top level, as the root index carries no handle.
    FPDF_BOOKMARK parent = VyPDFBookmarksItemModel::bookmarkOf(p_parent);

    // The anchor is never one of the moving bookmarks: before the first
    // bookmark at or after the drop row that stays, or after the one before
    // the row when it stays, else at the end of the parent.
    FPDF_BOOKMARK anchor = nullptr;
    // Stays in force with a null anchor, meaning the end of the parent, for a drop onto a row
    // (p_row is -1) or below the last one.
    bool after = true;
    if (p_row >= 0 && m_model->index(p_row, 0, p_parent).isValid()) {
        FPDF_BOOKMARK atRow = VyPDFBookmarksItemModel::bookmarkOf(m_model->index(p_row, 0, p_parent));
        FPDF_BOOKMARK before =
                p_row > 0 ? VyPDFBookmarksItemModel::bookmarkOf(m_model->index(p_row - 1, 0, p_parent)) : nullptr;
        if (!moving.contains(atRow)) {
            anchor = atRow;
            after = false;
        } else if (before && !moving.contains(before)) {
            anchor = before;
        } else {
            // With rows A, B, C, D, of which B and C are dragged to row 2, both C at the row and B
            // before it are moving. The search starts at row 3 and finds D, so B is placed before
            // D.
            for (int row = p_row + 1, n = m_model->rowCount(p_parent); row < n; ++row) {
                FPDF_BOOKMARK candidate = VyPDFBookmarksItemModel::bookmarkOf(m_model->index(row, 0, p_parent));
                if (candidate && !moving.contains(candidate)) {
                    anchor = candidate;
                    after = false;
                    break;
                }
            }
        }
    }
    m_firstMovedBookmark = moving.first();
    for (FPDF_BOOKMARK bookmark : moving) {
        VyPDFBookmark_Move(document, bookmark, parent, anchor, after ? 1 : 0);
        // Further bookmarks go right after the one just moved, which keeps their order: in the
        // example above C follows B. Using the first anchor again would reverse a group placed
        // after it.
        anchor = bookmark;
        after = true;
    }
    markDocumentModified();
}

void VyPDFBookmarksSideMenu::onViewPostDropEvent(QDropEvent *)
{
    // Discards the rows left by the drag and shows the outline as the engine now has it. The first
    // moved bookmark was remembered by handle, because its old index does not survive the rebuild.
    reloadTree();
    if (!m_firstMovedBookmark)
        return;
    const QModelIndex index = findBookmarkIndex(m_firstMovedBookmark);
    if (index.isValid())
        m_view->scrollTo(index);
    m_firstMovedBookmark = nullptr;
}

void VyPDFBookmarksSideMenu::onActionRefreshTriggered()
{
    reloadTree();
}

void VyPDFBookmarksSideMenu::receiveReport(VyReport *p_report)
{
    // The table-of-contents generator writes bookmarks; other edits leave
    // the outline alone.
    if (!p_report || !m_loaded || p_report->source().kind != VyReportSource::ContentsGenerator)
        return;
    // Selection and current row are remembered as handles, since the reload replaces the rows.
    // Afterwards the handles are just compared with those of the new rows, and bookmarks that are
    // gone drop out of the selection.
    QList<FPDF_BOOKMARK> selected;
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes())
        selected << VyPDFBookmarksItemModel::bookmarkOf(index);
    const FPDF_BOOKMARK current = VyPDFBookmarksItemModel::bookmarkOf(m_view->currentIndex());
    reloadTree();
    QItemSelection selection;
    for (FPDF_BOOKMARK bookmark : selected) {
        const QModelIndex index = findBookmarkIndex(bookmark);
        if (index.isValid())
            selection.select(index, index);
    }
    const QModelIndex currentIndex = findBookmarkIndex(current);
    // NoUpdate moves the current row without selecting it; the line after that sets the whole
    // selection in one step.
    if (currentIndex.isValid())
        m_view->selectionModel()->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}
