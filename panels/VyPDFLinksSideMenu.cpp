/*
 * Lists the link annotations of the document in a tree, with a group row per page and the links
 * below it, and lets the user step through, activate, delete and edit them. The tree is built
 * late, by ensureLoaded(), and receiveReport() then keeps it in step with changes made elsewhere.
 * A new current row runs through onCurrentItemChanged(), which sets the actions, shows the link on
 * its page, reports the selection and fills the one properties record. m_ignoreCurrentItemChange
 * mutes the page jump and the report while code moves the current row. The rows hold raw engine
 * handles, so they must not outlive the annotations.
 */
#include "VyPDFLinksSideMenu.h"

#include "VyPDFSideMenuItemViews.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFViewActionTypes.h"

#include "VyAction.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFEngineAccess.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <fpdf_annot.h>
#include <vypdf_nav.h>

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Page indexes count from 0 and titles from 1: index 0 gives "Page 1". addLinkItem() finds a group
// by this text, so group titles must come from here.
QString pageTitle(qint64 p_pageIndex)
{
    return QStringLiteral("%1 %2").arg(VyPDFLinksSideMenu::tr("Page")).arg(p_pageIndex + 1);
}

// Meant for link rows. A group row has no PageRole and would read as 0, the first page, so callers
// check annotationOf() first.
int pageOf(const QTreeWidgetItem *p_item)
{
    return p_item ? p_item->data(0, VyPDFLinksSideMenu::PageRole).toInt() : -1;
}

bool isLinkItem(const QTreeWidgetItem *p_item)
{
    // Being selectable is what tells the two kinds of row apart: createGroupItem() removes the
    // flag, and link rows keep it by default. Changing the flags of either kind breaks
    // annotationOf().
    return p_item && (p_item->flags() & Qt::ItemIsSelectable);
}

} // namespace

VyPDFLinksSideMenu::VyPDFLinksSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView)
    : QWidget(p_parent), VyPDFSideMenu(3, p_documentView), m_properties(new VyPDFLinkProperties())
{
    // One record serves every link in turn, refilled by showLinkProperties(). As a child it is
    // deleted with the panel.
    m_properties->setParent(this);
    m_toolBar = vyCreateSideMenuToolBar(this);

    m_tree = vyCreateSideMenuTree(this);

    const auto make = [this](const char *p_icon, const QString &p_text, const QString &p_whatsThis) {
        return vyCreateSideMenuAction(this, QLatin1String(p_icon), p_text, p_whatsThis);
    };
    QAction *foldAll = make(":img/misc/fold_all.svg", tr("Fold all"), tr("Collapse all groups."));
    QAction *unfoldAll = make(":img/misc/unfold_all.svg", tr("Unfold all"), tr("Expand all groups."));
    m_actionPrev = make(":img/misc/prev.svg", tr("Previous"), tr("Select previous link."));
    m_actionNext = make(":img/misc/next.svg", tr("Next"), tr("Select next link."));
    m_actionDelete = make(":img/misc/delete.svg", tr("Delete"), tr("Delete selected link."));
    m_actionExecute = make(":img/misc/execute.svg", tr("Activate"), tr("Activate/execute selected link."));
    m_actionEdit = make("", tr("Properties"), tr("Edit link properties."));
    vySetListPanelShortcuts(m_actionDelete, m_actionPrev, m_actionNext);
    // They stay disabled until onCurrentItemChanged() sees a link row; folding and unfolding need
    // no current row.
    for (QAction *action : {m_actionPrev, m_actionNext, m_actionDelete, m_actionExecute, m_actionEdit})
        action->setEnabled(false);
    m_toolBar->addActions({m_actionExecute, m_actionDelete, m_actionPrev, m_actionNext, unfoldAll, foldAll});
    // A new action for each separator, because a widget holds the same action only once and adding
    // it again would just move it.
    const auto separator = [this] { return vyCreateSeparatorAction(this); };
    m_tree->addActions({m_actionExecute, m_actionDelete, separator(), m_actionPrev, m_actionNext, separator(), foldAll,
                        unfoldAll, separator(), m_actionEdit});

    connect(foldAll, &QAction::triggered, this, &VyPDFLinksSideMenu::onActionFoldAllTriggered);
    connect(unfoldAll, &QAction::triggered, this, &VyPDFLinksSideMenu::onActionUnfoldAllTriggered);
    connect(m_actionPrev, &QAction::triggered, this, &VyPDFLinksSideMenu::onActionPrevTriggered);
    connect(m_actionNext, &QAction::triggered, this, &VyPDFLinksSideMenu::onActionNextTriggered);
    connect(m_actionDelete, &QAction::triggered, this, &VyPDFLinksSideMenu::onActionDeleteTriggered);
    connect(m_actionExecute, &QAction::triggered, this, &VyPDFLinksSideMenu::onActionExecuteTriggered);
    connect(m_actionEdit, &QAction::triggered, this, &VyPDFLinksSideMenu::onActionEditTriggered);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &VyPDFLinksSideMenu::onCurrentItemChanged);
    // The row clicked or activated is the current one by then.
    vyConnectItemActivation(m_tree, this, [this](const QModelIndex &p_index) {
        if (p_index.isValid())
            activateItem(m_tree->currentItem());
    });
}

VyPDFLinksSideMenu::~VyPDFLinksSideMenu() = default;

void VyPDFLinksSideMenu::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (isVisible())
        ensureLoaded();
}

// Runs once, on the first show or on a Select report that names a link, whichever comes first.
// Other reports before that are dropped at no loss, since the build reads the links as they are
// then.
void VyPDFLinksSideMenu::ensureLoaded()
{
    if (m_loaded)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    rebuildTree();
    // Connected behind the m_loaded check so that it happens once; a second connection would run
    // the slot twice per edit.
    connect(m_properties, qOverload<VyPDFPropertiesEditedInfos *>(&VyPDFProperties::sEdited), this,
            &VyPDFLinksSideMenu::editPropertiesEdited);
    m_loaded = true;
    QApplication::restoreOverrideCursor();
}

VYPDF_ANNOTDICT VyPDFLinksSideMenu::annotationOf(const QTreeWidgetItem *p_item)
{
    // Group rows keep their page index in the same HandleRole. Without this check the group of
    // page index 4 would yield the number 4 as an annotation handle.
    if (!p_item || !isLinkItem(p_item))
        return nullptr;
    return reinterpret_cast<VYPDF_ANNOTDICT>(p_item->data(0, HandleRole).value<quint64>());
}

QList<VyPDFLinkEntry> VyPDFLinksSideMenu::collectLinks() const
{
    return annotationsWhere(
            [](VYPDF_ANNOTDICT p_annotation) { return VyPDFAnnotDict_GetSubtype(p_annotation) == FPDF_ANNOT_LINK; });
}

QList<VyPDFLinkPageGroup> VyPDFLinksSideMenu::groupLinksByPage() const
{
    // The links come in page order already; a page is one group.
    QList<VyPDFLinkPageGroup> groups;
    // Comparing with the last group is enough because of the page order. Links on pages 0, 0 and 2
    // give two groups, with two links and one; the order 0, 2, 0 would give two groups titled
    // "Page 1".
    for (const VyPDFLinkEntry &entry : collectLinks()) {
        if (groups.isEmpty() || groups.last().pageIndex != entry.pageIndex)
            groups.append({pageTitle(entry.pageIndex), {}, entry.pageIndex});
        groups.last().entries.append(entry);
    }
    return groups;
}

void VyPDFLinksSideMenu::rebuildTree()
{
    // Held while the links are collected and the rows made, as both ask the engine.
    // updateItemText() takes the locker again inside, so it has to nest on one thread.
    VyPDFEngineLocker locker;
    {
        // Clearing moves the current item; nothing is shown or told.
        const bool ignore = m_ignoreCurrentItemChange;
        m_ignoreCurrentItemChange = true;
        m_tree->clear();
        m_ignoreCurrentItemChange = ignore;
    }
    const QList<VyPDFLinkPageGroup> groups = groupLinksByPage();
    QList<QTreeWidgetItem *> top;
    for (const VyPDFLinkPageGroup &group : groups) {
        QTreeWidgetItem *item = createGroupItem(group.title, group.pageIndex);
        for (const VyPDFLinkEntry &entry : group.entries)
            createLinkItem(entry.annotation, entry.pageIndex, item);
        top << item;
    }
    m_tree->addTopLevelItems(top);
    // The rows were made outside the tree, where setExpanded() has no effect, so they are unfolded
    // here. A rebuild therefore also opens groups the user had folded.
    m_tree->expandAll();
}

QTreeWidgetItem *VyPDFLinksSideMenu::createGroupItem(const QString &p_title, qint64 p_pageIndex)
{
    auto *item = new QTreeWidgetItem(QStringList {p_title});
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    // For a group this role holds the page index, which addLinkItem() compares to find the place
    // for a new group.
    item->setData(0, HandleRole, QVariant::fromValue(p_pageIndex));
    return item;
}

QTreeWidgetItem *VyPDFLinksSideMenu::createLinkItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex,
                                                    QTreeWidgetItem *p_group)
{
    auto *item = new QTreeWidgetItem();
    // Stored as a 64-bit number, wide enough for a pointer; annotationOf() turns it back.
    item->setData(0, HandleRole, QVariant::fromValue(quint64(reinterpret_cast<quintptr>(p_annotation))));
    item->setData(0, PageRole, p_pageIndex);
    p_group->addChild(item);
    // Comes after both roles are set, because it reads the handle and the page back out of the
    // item.
    updateItemText(item);
    item->setExpanded(true);
    return item;
}

QString VyPDFLinksSideMenu::linkItemText(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_annotation, int p_pageIndex)
{
    QString text = tr("Link");
    if (!p_document || !p_annotation || p_pageIndex < 0)
        return text;
    VyPDFEngineLocker locker;
    FPDF_LINK link = VyPDFAnnotDict_AsLink(p_annotation);
    if (!link)
        return text;
    const char *const kinds[] = {QT_TR_NOOP("None"), QT_TR_NOOP("Destination"), QT_TR_NOOP("Named dest."),
                                 QT_TR_NOOP("Action")};
    const int kind = VyPDFLink_GetDestKind(link);
    // The kind is the index into the table, so the table must keep the engine's order: kind 1
    // gives "Link [Destination]". A kind outside 0 to 3 leaves plain "Link" and does not read past
    // the table.
    if (kind >= 0 && kind <= 3)
        text += QStringLiteral(" [") + tr(kinds[kind]) + QLatin1Char(']');
    return text;
}

void VyPDFLinksSideMenu::updateItemText(QTreeWidgetItem *p_item)
{
    if (!p_item)
        return;
    VyPDFEngineLocker locker;
    p_item->setText(0, linkItemText(engineDocument(), annotationOf(p_item), pageOf(p_item)));
}

QTreeWidgetItem *VyPDFLinksSideMenu::addLinkItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex)
{
    VyPDFEngineLocker locker;
    // Added reports may name annotations of other kinds; for those null is returned and the caller
    // goes on.
    if (!p_annotation || VyPDFAnnotDict_GetSubtype(p_annotation) != FPDF_ANNOT_LINK)
        return nullptr;
    const QString title = pageTitle(p_pageIndex);
    QTreeWidgetItem *group = nullptr;
    // The count stands for "at the end" until a group of a later page is met. With groups for page
    // indexes 0 and 4, a link on index 2 matches no title, and the second group sets the place to
    // 1. This needs the groups in page order, which the insertion keeps.
    int insertAt = m_tree->topLevelItemCount();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_tree->topLevelItem(i);
        if (item->text(0) == title) {
            group = item;
            break;
        }
        if (insertAt == m_tree->topLevelItemCount() && item->data(0, HandleRole).toLongLong() > p_pageIndex)
            insertAt = i;
    }
    if (!group) {
        group = createGroupItem(title, p_pageIndex);
        m_tree->insertTopLevelItem(insertAt, group);
        // Done after the insertion, since a row outside the tree cannot be unfolded.
        group->setExpanded(true);
    }
    return createLinkItem(p_annotation, p_pageIndex, group);
}

// Handle and page must both match. Null for an annotation without a row, which removeItem() and
// updateItemText() accept, so callers need no check of their own.
QTreeWidgetItem *VyPDFLinksSideMenu::findItem(VYPDF_ANNOTDICT p_annotation, int p_pageIndex) const
{
    if (!p_annotation)
        return nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = m_tree->topLevelItem(i);
        for (int j = 0; j < group->childCount(); ++j) {
            QTreeWidgetItem *item = group->child(j);
            if (annotationOf(item) == p_annotation && pageOf(item) == p_pageIndex)
                return item;
        }
    }
    return nullptr;
}

QTreeWidgetItem *VyPDFLinksSideMenu::nextSelectableItem(QTreeWidgetItem *p_item) const
{
    return vyNextSelectableTreeItem(p_item);
}

QTreeWidgetItem *VyPDFLinksSideMenu::previousSelectableItem(QTreeWidgetItem *p_item) const
{
    return vyPreviousSelectableTreeItem(p_item);
}

void VyPDFLinksSideMenu::onCurrentItemChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *)
{
    const bool link = isLinkItem(p_current);
    m_actionDelete->setEnabled(link);
    m_actionExecute->setEnabled(link);
    m_actionEdit->setEnabled(link && canShowProperties(2));
    m_actionNext->setEnabled(link && nextSelectableItem(p_current));
    m_actionPrev->setEnabled(link && previousSelectableItem(p_current));
    // The flag mutes just the page jump and the report; the actions above and the properties below
    // follow in either case.
    if (!m_ignoreCurrentItemChange) {
        if (link)
            showLinkOnPage(p_current);
        // For a group row or no row the report carries no entity, which receiveReport() here reads
        // as nothing selected.
        sendReport(VyReport::Select, link ? p_current : nullptr);
    }
    showLinkProperties(false);
}

void VyPDFLinksSideMenu::showLinkOnPage(QTreeWidgetItem *p_item)
{
    VYPDF_ANNOTDICT annotation = annotationOf(p_item);
    if (!annotation)
        return;
    QRectF rect;
    {
        // The lock covers the reading of the rectangle and is released before the view is asked to
        // move.
        VyPDFEngineLocker locker;
        FS_RECTF r;
        if (!VyPDFAnnotDict_GetRect(annotation, &r))
            return;
        // Page coordinates grow upwards, so the height comes out negative: top 700 and bottom 680
        // give -20. The rectangle is passed on without being normalized.
        rect = QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom));
    }
    showPageRect(pageOf(p_item), rect);
}

void VyPDFLinksSideMenu::sendReport(int p_type, QTreeWidgetItem *p_item)
{
    VyPDFDocumentView *view = pdfDocumentView();
    if (!view)
        return;
    // The report lives on the stack and is gone when this method returns, so receivers must not
    // keep a pointer to it.
    VyReport report(VyReportSource(VyReportSource::SidePanel, sideMenuId()), p_type, VyReport::Annotations);
    if (VYPDF_ANNOTDICT annotation = annotationOf(p_item))
        report.addEntity(new VyFPDFVyAnnotationReportEntity(annotation, pageOf(p_item)));
    view->handleReport(&report);
}

void VyPDFLinksSideMenu::onActionEditTriggered()
{
    showLinkProperties(true);
}

void VyPDFLinksSideMenu::showLinkProperties(bool p_activate)
{
    VyPDFDocumentView *view = pdfDocumentView();
    if (!view)
        return;
    // The panels let the record go before it changes. The properties tab
    // closes only when nothing is to be shown: an open one follows the
    // selection.
    view->clearPropertiesSideMenus();
    QTreeWidgetItem *current = m_tree->currentItem();
    VYPDF_ANNOTDICT annotation = annotationOf(current);
    VyPDFDocument *document = pdfDocument();
    // True for a group row, for no current row and for a panel without an open document.
    if (!annotation || !document || !document->handle()) {
        view->showPropertiesInSideMenu(nullptr, false);
        return;
    }
    FPDF_LINK link = nullptr;
    {
        VyPDFEngineLocker locker;
        link = VyPDFAnnotDict_AsLink(annotation);
    }
    if (!link) {
        view->showPropertiesInSideMenu(nullptr, false);
        return;
    }
    // Filled completely before it is shown, because the properties panel reads the document, page
    // count, form handle and link from it. The form handle is null for a document without a form
    // object.
    m_properties->setDocument(document->handle());
    m_properties->setPageCount(document->pageCount());
    VyPDFDocumentFormField *form = document->documentFormField();
    m_properties->setFormHandle(form ? form->formHandle() : nullptr);
    m_properties->setAnnotation(annotation);
    m_properties->setPageIndex(pageOf(current));
    m_properties->setLink(link);
    view->showPropertiesInSideMenu(m_properties, p_activate);
}

void VyPDFLinksSideMenu::editPropertiesEdited()
{
    // The row is looked up by the record's handle and page, not taken from the current item. An
    // edit may change the kind of target, which is part of the row's text.
    updateItemText(findItem(m_properties->annotation(), m_properties->pageIndex()));
}

void VyPDFLinksSideMenu::onItemDoubleClicked(QTreeWidgetItem *p_item, int)
{
    if (p_item)
        activateItem(m_tree->currentItem());
}

void VyPDFLinksSideMenu::onActionExecuteTriggered()
{
    activateItem(m_tree->currentItem());
}

void VyPDFLinksSideMenu::activateItem(QTreeWidgetItem *p_item)
{
    VyPDFDocumentView *view = pdfDocumentView();
    VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
    VYPDF_ANNOTDICT annotation = annotationOf(p_item);
    FPDF_DOCUMENT document = engineDocument();
    if (!single || !annotation || !document)
        return;
    VyPDFEngineLocker locker;
    FPDF_LINK link = VyPDFAnnotDict_AsLink(annotation);
    if (!link)
        return;
    // An action is run with the link as its origin; an explicit or named destination is resolved
    // and gone to if valid. A link with neither does nothing.
    const int kind = VyPDFLink_GetDestKind(link);
    if (kind == VYPDF_DEST_ACTION) {
        if (FPDF_ACTION action = FPDFLink_GetAction(link)) {
            const VyPDFActionOrigin origin = VyPDFActionOrigin::forLink(link);
            single->executeAction(action, &origin);
        }
    } else if (kind == VYPDF_DEST_EXPLICIT || kind == VYPDF_DEST_NAMED) {
        const VyPDFDestinationData destination = linkDestinationData(document, link);
        if (destination.valid)
            single->gotoDestination(destination);
    }
}

void VyPDFLinksSideMenu::onActionNextTriggered()
{
    vyStepToSelectableTreeItem(m_tree, true);
}

void VyPDFLinksSideMenu::onActionPrevTriggered()
{
    vyStepToSelectableTreeItem(m_tree, false);
}

void VyPDFLinksSideMenu::removeItem(QTreeWidgetItem *p_item)
{
    // Null is expected: a Removed report may name an annotation that has no row here.
    if (!p_item)
        return;
    // The row that becomes current in its place is neither shown nor told.
    const bool ignore = m_ignoreCurrentItemChange;
    m_ignoreCurrentItemChange = true;
    vyRemoveTreeItem(m_tree, p_item);
    m_ignoreCurrentItemChange = ignore;
}

void VyPDFLinksSideMenu::onActionDeleteTriggered()
{
    QTreeWidgetItem *current = m_tree->currentItem();
    VYPDF_ANNOTDICT annotation = annotationOf(current);
    if (!annotation)
        return;
    // Handle and page are read out first, because the engine call at the end needs them after the
    // row is gone.
    const int page = pageOf(current);
    // Without a view there is no one to tell, but the link is still deleted below.
    if (VyPDFDocumentView *view = pdfDocumentView()) {
        view->refreshSingleViews(true, true);
        // Told before the link leaves its page: receivers may still read it,
        // and a properties panel showing it lets it go before the row does.
        VyReport report(VyReportSource(VyReportSource::SidePanel, sideMenuId()), VyReport::Removed,
                        VyReport::Annotations, {new VyFPDFVyAnnotationReportEntity(annotation, page)});
        view->handleReport(&report);
    }
    removeItem(current);
    // Last, when receivers have been told and the row no longer holds the handle.
    VyPDFAnnotationHelper::removeAnnotationWithRelated(engineDocument(), annotation, page, true);
}

void VyPDFLinksSideMenu::onActionFoldAllTriggered()
{
    m_tree->collapseAll();
}

void VyPDFLinksSideMenu::onActionUnfoldAllTriggered()
{
    m_tree->expandAll();
}

void VyPDFLinksSideMenu::receiveReport(VyReport *p_report)
{
    // Before the tree is built only Select gets through, as it may be the reason to build it.
    if (!p_report || (!m_loaded && p_report->type() != VyReport::Select))
        return;
    if (!(p_report->flags() & (VyReport::Annotations | VyReport::PageList)) || !engineDocument())
        return;
    const auto annotations = [p_report] {
        QList<VyFPDFVyAnnotationReportEntity *> list;
        for (VyReportEntity *entity : p_report->entities())
            if (auto *annotation = dynamic_cast<VyFPDFVyAnnotationReportEntity *>(entity))
                list << annotation;
        return list;
    };
    switch (p_report->type()) {
    case VyReport::Added: {
        QTreeWidgetItem *last = nullptr;
        // Annotations that are no links give no row, and the view scrolls once, to the last row
        // added.
        for (VyFPDFVyAnnotationReportEntity *entity : annotations())
            if (QTreeWidgetItem *item = addLinkItem(entity->annotation(), entity->pageIndex()))
                last = item;
        if (last)
            m_tree->scrollToItem(last);
        break;
    }
    case VyReport::Removed:
        for (VyFPDFVyAnnotationReportEntity *entity : annotations())
            removeItem(findItem(entity->annotation(), entity->pageIndex()));
        break;
    case VyReport::Select: {
        const QList<VyFPDFVyAnnotationReportEntity *> named = annotations();
        if (!m_loaded) {
            VyPDFEngineLocker locker;
            // Without this test, selecting some other annotation would make the panel walk the
            // whole document for its links.
            const bool names = std::any_of(named.begin(), named.end(), [](VyFPDFVyAnnotationReportEntity *e) {
                return e->annotation() && VyPDFAnnotDict_GetSubtype(e->annotation()) == FPDF_ANNOT_LINK;
            });
            if (!names)
                return;
            ensureLoaded();
        }
        // The selection came from elsewhere: the page must not jump and no Select report may go
        // back out.
        m_ignoreCurrentItemChange = true;
        auto *first = p_report->entities().isEmpty()
                              ? nullptr
                              : dynamic_cast<VyFPDFVyAnnotationReportEntity *>(p_report->entities().first());
        // The first entity decides, as the tree has one current row. If it has no row here, the
        // current row is cleared.
        QTreeWidgetItem *item = first ? findItem(first->annotation(), first->pageIndex()) : nullptr;
        if (item) {
            // A row that is already current is left alone, so its properties are not filled again.
            if (item != m_tree->currentItem()) {
                m_tree->setCurrentItem(item);
                // setCurrentItem() has already filled the record through onCurrentItemChanged(),
                // but without activating the tab; this call asks for that.
                showLinkProperties(true);
            }
        } else {
            m_tree->setCurrentItem(nullptr);
        }
        m_ignoreCurrentItemChange = false;
        break;
    }
    case VyReport::PagesChanged:
        // The handles in the rows may belong to pages that are gone, so the rows are made anew
        // instead of being patched.
        rebuildTree();
        break;
    default:
        break;
    }
}
