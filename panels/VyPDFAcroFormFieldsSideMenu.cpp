/*
 * Mirrors the form fields of a document in a three-level tree (form, field, widget) and keeps it
 * in step with the view and the properties panel. Rows hold a widget handle and a page index, and
 * this pair is the key by which they are found again. A change of the current row flows out
 * through onCurrentItemChanged, while reports from the view come in through receiveReport and add,
 * drop or select rows. m_syncing mutes the outgoing scroll and selection report while code moves
 * the current row, and m_rebuilding holds back the properties while the tree is refilled. Until
 * ensureBuilt has run, only selection reports are acted on.
 */
#include "VyPDFAcroFormFieldsSideMenu.h"

#include "VyPDFSideMenuItemViews.h"

#include "VyPDFAcroFormFieldHelper.h"

#include "VyAction.h"
#include "VyHelpers.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFEngineText.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <fpdf_formfill.h>
#include <vypdf_field.h>

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Indexed by the engine's field type, so the order must follow the type values. Entry 0 also
// serves rows whose widget is null.
const char *const TypeIcons[8] = {":img/sidemenu/acroform/unknown.svg",   ":img/sidemenu/acroform/pushbutton.svg",
                                  ":img/sidemenu/acroform/checkbox.svg",  ":img/sidemenu/acroform/radiobutton.svg",
                                  ":img/sidemenu/acroform/combobox.svg",  ":img/sidemenu/acroform/listbox.svg",
                                  ":img/sidemenu/acroform/textfield.svg", ":img/sidemenu/acroform/signature.svg"};

// A null widget gives type 0 without taking the engine lock, so callers can pass the result of
// widgetOf unchecked.
int fieldType(VYPDF_ANNOTDICT p_widget)
{
    if (!p_widget)
        return 0;
    VyPDFEngineLocker locker;
    return VyPDFField_GetType(p_widget);
}

bool isCheckType(int p_type)
{
    return p_type == VyPDFFieldType_CheckBox || p_type == VyPDFFieldType_RadioButton;
}

QString fullNameOf(VYPDF_ANNOTDICT p_widget)
{
    VyPDFEngineLocker locker;
    return readEngineText(VyEngineTextEncoding::Utf16, [p_widget](void *p_buffer, unsigned long p_length) {
        return VyPDFField_GetFullName(p_widget, p_buffer, p_length);
    });
}

// Tells the level by depth alone: the form row has no parent, a field row has a parent but no
// grandparent, a widget row has both. A row that is not yet attached to the tree is therefore
// judged wrongly.
bool isFieldItem(const QTreeWidgetItem *p_item)
{
    return p_item && p_item->parent() && !p_item->parent()->parent();
}

} // namespace

// Only sets up widgets and actions; no field is read here, that waits for ensureBuilt. The
// properties object is created without a parent and handed to this panel in the body, which then
// owns it.
VyPDFAcroFormFieldsSideMenu::VyPDFAcroFormFieldsSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView)
    : QWidget(p_parent), VyPDFSideMenu(8, p_documentView), m_properties(new VyPDFAcroFormFieldProperties())
{
    m_properties->setParent(this);
    m_panelIcon = loadIcon(QStringLiteral(":img/sidemenu/acroform.svg"));
    for (int i = 0; i < 8; ++i)
        m_typeIcons[i] = loadIcon(QLatin1String(TypeIcons[i]));
    m_toolBar = vyCreateSideMenuToolBar(this);
    m_tree = vyCreateSideMenuTree(this);

    const auto make = [this](const char *p_icon, const QString &p_text, const QString &p_whatsThis) {
        return vyCreateSideMenuAction(this, QLatin1String(p_icon), p_text, p_whatsThis);
    };
    m_actionFoldAll = make(":img/misc/fold_all.svg", tr("Fold all"), tr("Collapse all groups."));
    m_actionUnfoldAll = make(":img/misc/unfold_all.svg", tr("Unfold all"), tr("Expand all groups."));
    m_actionPrev = make(":img/misc/prev.svg", tr("Previous"), tr("Select previous form field."));
    m_actionNext = make(":img/misc/next.svg", tr("Next"), tr("Select next form field."));
    m_actionDelete = make(":img/misc/delete.svg", tr("Delete"), tr("Delete selected form field."));
    m_actionEdit = make("", tr("Properties"), tr("Edit field properties."));
    vySetListPanelShortcuts(m_actionDelete, m_actionPrev, m_actionNext);
    // These four depend on the current row and stay off until onCurrentItemChanged turns them on.
    for (QAction *action : {m_actionPrev, m_actionNext, m_actionDelete, m_actionEdit})
        action->setEnabled(false);
    m_toolBar->addActions({m_actionDelete, m_actionPrev, m_actionNext, m_actionUnfoldAll, m_actionFoldAll});
    const auto separator = [this] { return vyCreateSeparatorAction(this); };
    m_tree->addActions({m_actionDelete, separator(), m_actionPrev, m_actionNext, separator(), m_actionFoldAll,
                        m_actionUnfoldAll, separator(), m_actionEdit});

    connect(m_actionFoldAll, &QAction::triggered, this, &VyPDFAcroFormFieldsSideMenu::onActionFoldAllTriggered);
    connect(m_actionUnfoldAll, &QAction::triggered, this, &VyPDFAcroFormFieldsSideMenu::onActionUnfoldAllTriggered);
    connect(m_actionPrev, &QAction::triggered, this, &VyPDFAcroFormFieldsSideMenu::onActionPrevTriggered);
    connect(m_actionNext, &QAction::triggered, this, &VyPDFAcroFormFieldsSideMenu::onActionNextTriggered);
    connect(m_actionDelete, &QAction::triggered, this, &VyPDFAcroFormFieldsSideMenu::onActionDeleteTriggered);
    connect(m_actionEdit, &QAction::triggered, this, &VyPDFAcroFormFieldsSideMenu::onActionEditTriggered);
    // Connected before the tree has rows, so a current row set from code passes through the slot
    // as well; the two flags decide what the slot then does.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &VyPDFAcroFormFieldsSideMenu::onCurrentItemChanged);
}

VyPDFAcroFormFieldsSideMenu::~VyPDFAcroFormFieldsSideMenu() = default;

void VyPDFAcroFormFieldsSideMenu::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (isVisible())
        ensureBuilt();
}

// Fills the tree once, on the first show or the first selection that names a field. The guard also
// keeps the connection below single: a second one would handle each edit twice.
void VyPDFAcroFormFieldsSideMenu::ensureBuilt()
{
    if (m_built)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    rebuildTree();
    connect(m_properties, qOverload<VyPDFPropertiesEditedInfos *>(&VyPDFProperties::sEdited), this,
            &VyPDFAcroFormFieldsSideMenu::editPropertiesEdited);
    m_built = true;
    QApplication::restoreOverrideCursor();
}

// Gives null for no row and for the form row, which has no page. The handle is kept as a plain
// number in the item data, so the row does not own the widget and cannot notice when it goes away.
VYPDF_ANNOTDICT VyPDFAcroFormFieldsSideMenu::widgetOf(const QTreeWidgetItem *p_item)
{
    if (!p_item || pageOf(p_item) < 0)
        return nullptr;
    return reinterpret_cast<VYPDF_ANNOTDICT>(p_item->data(0, WidgetRole).value<quint64>());
}

// Returns -1 for no row or a row without page data, which is how the form row is told from the
// others.
int VyPDFAcroFormFieldsSideMenu::pageOf(const QTreeWidgetItem *p_item)
{
    if (!p_item)
        return -1;
    const QVariant page = p_item->data(0, PageRole);
    return page.isValid() ? page.toInt() : -1;
}

QTreeWidgetItem *VyPDFAcroFormFieldsSideMenu::root() const
{
    return m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
}

// True only for the field row of check boxes or radio buttons, not for the widget rows below it.
bool VyPDFAcroFormFieldsSideMenu::isCheckField(const QTreeWidgetItem *p_item) const
{
    return isFieldItem(p_item) && isCheckType(fieldType(widgetOf(p_item)));
}

QTreeWidgetItem *VyPDFAcroFormFieldsSideMenu::makeItem(VYPDF_ANNOTDICT p_widget, int p_pageIndex)
{
    auto *item = new QTreeWidgetItem();
    item->setData(0, WidgetRole, QVariant::fromValue(quint64(reinterpret_cast<quintptr>(p_widget))));
    item->setData(0, PageRole, p_pageIndex);
    // The clamp keeps an unexpected type inside the eight icons: -1 would take icon 0 and 9 would
    // take icon 7.
    item->setIcon(0, m_typeIcons[qBound(0, fieldType(p_widget), 7)]);
    return item;
}

QTreeWidgetItem *VyPDFAcroFormFieldsSideMenu::makeFieldItem(const QString &p_fullName, VYPDF_ANNOTDICT p_widget,
                                                            int p_pageIndex)
{
    QTreeWidgetItem *item = makeItem(p_widget, p_pageIndex);
    // With "address.city" the last dot is at 7, so the text starts at 8 and reads "city". Without
    // a dot lastIndexOf gives -1, the whole name is kept and no tooltip is needed.
    const QString partial = p_fullName.mid(p_fullName.lastIndexOf(QLatin1Char('.')) + 1);
    item->setText(0, partial);
    item->setData(0, FullNameRole, p_fullName);
    // Qt shows a tooltip that looks like markup as rich text, so the name is escaped to appear as
    // written.
    if (partial != p_fullName)
        item->setToolTip(0, tr("Full name: ") + p_fullName.toHtmlEscaped());
    return item;
}

// The field row must already hang below the form row. The label depends on the depth of the new
// row: below a detached field row it would pass for a field row and get the field's name instead
// of its export value. For the same reason the text is set after addChild.
void VyPDFAcroFormFieldsSideMenu::addWidgetItem(QTreeWidgetItem *p_field, VYPDF_ANNOTDICT p_widget, int p_pageIndex)
{
    QTreeWidgetItem *item = makeItem(p_widget, p_pageIndex);
    p_field->addChild(item);
    updateItemText(item);
    item->setExpanded(true);
}

// Refills the tree from the document and looks up the former current row by widget and page, since
// clear() deletes the items themselves.
void VyPDFAcroFormFieldsSideMenu::rebuildTree()
{
    // Held for the whole rebuild, while helpers such as fieldType take the lock again; the code
    // relies on the locker allowing nested use in one thread.
    VyPDFEngineLocker locker;
    // The current row is found again in the new tree (a field renamed or
    // regrouped by its properties stays current, its panel open).
    QTreeWidgetItem *current = m_tree->currentItem();
    // Read before clear(). Afterwards the old item pointer may only be tested for null, as is done
    // at the end. The form row counts as having no widget, so it is not made current again.
    const VYPDF_ANNOTDICT keptWidget = current && current->parent() ? widgetOf(current) : nullptr;
    const int keptPage = current ? pageOf(current) : -1;
    const bool keptField = current && isFieldItem(current);
    // The former value is put back at the end instead of false, so that a caller that was already
    // syncing stays muted.
    const bool syncing = m_syncing;
    m_syncing = true;
    m_rebuilding = true;
    m_tree->clear();
    buildTree();
    QTreeWidgetItem *again = nullptr;
    if (QTreeWidgetItem *top = keptWidget ? m_tree->topLevelItem(0) : nullptr) {
        // A field row and its first widget row carry the same widget. The search that prefers
        // widget rows is therefore used only if a widget row was current; for a field row the loop
        // below looks at field rows alone, so the selection does not slip down a level.
        if (!keptField)
            again = findItem(keptWidget, keptPage, top, true);
        for (int i = 0; i < top->childCount() && !again; ++i)
            if (widgetOf(top->child(i)) == keptWidget && pageOf(top->child(i)) == keptPage)
                again = top->child(i);
    }
    if (again)
        m_tree->setCurrentItem(again);
    m_rebuilding = false;
    m_syncing = syncing;
    // Shown again only when the row shows another field than the panel.
    if (current && (!again || keptWidget != m_properties->widget()))
        showFieldProperties(false);
}

// Expects an empty tree. Without a document, or with neither an AcroForm nor any fields, it adds
// nothing and root() stays null; an AcroForm without fields still gets its "Form" row.
void VyPDFAcroFormFieldsSideMenu::buildTree()
{
    VyPDFDocument *document = pdfDocument();
    FPDF_DOCUMENT engine = engineDocument();
    if (!document || !engine)
        return;
    QList<VyPDFAcroFormFieldNode *> nodes;
    VyPDFAcroFormFieldHelper::collectFieldTree(engine, document->pageCount(), nodes);
    // The form counts also for a document opened without a form-fill
    // environment.
    if (FPDF_GetFormType(engine) != FORMTYPE_ACRO_FORM && nodes.isEmpty())
        return;
    auto *rootItem = new QTreeWidgetItem(QStringList {tr("Form")});
    rootItem->setIcon(0, m_panelIcon);
    m_tree->addTopLevelItem(rootItem);
    for (const VyPDFAcroFormFieldNode *node : qAsConst(nodes)) {
        // A field row takes its handle, page and icon from the first widget, so a node without
        // widgets cannot have one.
        if (node->widgets.isEmpty())
            continue;
        const VyPDFAcroFormWidgetEntry &first = node->widgets.first();
        QTreeWidgetItem *field = makeFieldItem(node->fullName, first.widget, first.pageIndex);
        rootItem->addChild(field);
        // A text field with one widget is a single row, with two widgets it is a field row and two
        // widget rows. A check box gets a widget row even when it is alone, because that row shows
        // its export value.
        if (node->widgets.size() > 1 || isCheckType(fieldType(first.widget)))
            for (const VyPDFAcroFormWidgetEntry &entry : node->widgets)
                addWidgetItem(field, entry.widget, entry.pageIndex);
    }
    // The nodes belong to this function; the rows have copied the names, handles and pages they
    // need.
    qDeleteAll(nodes);
    m_tree->expandAll();
}

// Field rows, and widgets of other kinds than check boxes and radio buttons, show the partial
// name. A check widget shows its export value, followed by the one from the options if there is
// any: "1" and "Blue" become "1 (Blue)".
QString VyPDFAcroFormFieldsSideMenu::itemLabel(QTreeWidgetItem *p_item) const
{
    VYPDF_ANNOTDICT widget = widgetOf(p_item);
    if (!widget)
        return tr("Field");
    VyPDFEngineLocker locker;
    if (isFieldItem(p_item) || !isCheckType(fieldType(widget)))
        return VyPDFAcroFormFieldHelper::partialName(widget);
    FPDF_DOCUMENT document = engineDocument();
    QString label = VyPDFAcroFormFieldHelper::exportValue(document, widget, false);
    if (VyPDFField_HasOptExportValues(widget)) {
        const QString fromOpt = VyPDFAcroFormFieldHelper::exportValue(document, widget, true);
        if (!fromOpt.isEmpty())
            label += QStringLiteral(" (") + fromOpt + QLatin1Char(')');
    }
    return label;
}

void VyPDFAcroFormFieldsSideMenu::updateItemText(QTreeWidgetItem *p_item)
{
    // The form row has no parent and so keeps its fixed text.
    if (!p_item || !p_item->parent())
        return;
    VyPDFEngineLocker locker;
    p_item->setText(0, itemLabel(p_item));
}

// Both widget and page must match. The recursion goes one level down, and a field's children are
// tried before the field row itself because the first child carries the same widget; the field row
// is the hit when it has no such child.
QTreeWidgetItem *VyPDFAcroFormFieldsSideMenu::findItem(VYPDF_ANNOTDICT p_widget, int p_pageIndex,
                                                       QTreeWidgetItem *p_parent, bool p_recursive) const
{
    if (!p_widget || !p_parent)
        return nullptr;
    for (int i = 0; i < p_parent->childCount(); ++i) {
        QTreeWidgetItem *child = p_parent->child(i);
        if (p_recursive && isFieldItem(child))
            if (QTreeWidgetItem *hit = findItem(p_widget, p_pageIndex, child, false))
                return hit;
        if (widgetOf(child) == p_widget && pageOf(child) == p_pageIndex)
            return child;
    }
    return nullptr;
}

// Walks the rows as they are seen from top to bottom: first into an expanded row, then to the
// following row, then to the one following the nearest ancestor that has one. From the last widget
// of one field it thus reaches the next field; children of a collapsed row are passed over.
QTreeWidgetItem *VyPDFAcroFormFieldsSideMenu::nextItemInTreeOrder(QTreeWidgetItem *p_item) const
{
    if (!p_item)
        return nullptr;
    if (p_item->isExpanded() && p_item->childCount() > 0)
        return p_item->child(0);
    for (QTreeWidgetItem *up = p_item; up; up = up->parent())
        if (QTreeWidgetItem *next = nextTreeItem(up))
            return next;
    return nullptr;
}

// The reverse walk: the row before is followed down to its last expanded descendant, and a first
// child leads to its parent. The form row has neither, so the result is null.
QTreeWidgetItem *VyPDFAcroFormFieldsSideMenu::previousItemInTreeOrder(QTreeWidgetItem *p_item) const
{
    if (!p_item)
        return nullptr;
    QTreeWidgetItem *previous = previousTreeItem(p_item);
    if (!previous)
        return p_item->parent();
    while (previous->isExpanded() && previous->childCount() > 0)
        previous = previous->child(previous->childCount() - 1);
    return previous;
}

void VyPDFAcroFormFieldsSideMenu::onActionNextTriggered()
{
    if (QTreeWidgetItem *target = nextItemInTreeOrder(m_tree->currentItem())) {
        m_tree->setCurrentItem(target);
        m_tree->scrollToItem(target);
    }
}

void VyPDFAcroFormFieldsSideMenu::onActionPrevTriggered()
{
    if (QTreeWidgetItem *target = previousItemInTreeOrder(m_tree->currentItem())) {
        m_tree->setCurrentItem(target);
        m_tree->scrollToItem(target);
    }
}

// The form row keeps its state, since folding it too would hide every field behind one row.
void VyPDFAcroFormFieldsSideMenu::onActionFoldAllTriggered()
{
    QTreeWidgetItem *rootItem = root();
    const bool rootOpen = rootItem && rootItem->isExpanded();
    m_tree->collapseAll();
    if (rootOpen)
        rootItem->setExpanded(true);
}

void VyPDFAcroFormFieldsSideMenu::onActionUnfoldAllTriggered()
{
    m_tree->expandAll();
}

// Reached from the tree's signal and directly from onActionDeleteTriggered. The action states are
// refreshed in each case, while scrolling, reporting and the properties depend on the flags.
void VyPDFAcroFormFieldsSideMenu::onCurrentItemChanged(QTreeWidgetItem *p_current, QTreeWidgetItem *)
{
    m_actionNext->setEnabled(nextItemInTreeOrder(p_current));
    m_actionPrev->setEnabled(previousItemInTreeOrder(p_current));
    // The form row has no parent and cannot be deleted.
    m_actionDelete->setEnabled(p_current && p_current->parent());
    m_actionEdit->setEnabled(p_current && canShowProperties(3));
    if (!m_syncing) {
        if (VYPDF_ANNOTDICT widget = widgetOf(p_current)) {
            FS_RECTF r;
            bool read = false;
            {
                // The lock covers just the reading of the rectangle and is released before the
                // view is asked to scroll.
                VyPDFEngineLocker locker;
                read = VyPDFField_GetRect(widget, &r) != 0;
            }
            if (read)
                showPageRect(pageOf(p_current), QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)));
        }
        // For the form row or no row the list stays empty and is reported all the same, so the
        // view learns that no field is selected here.
        QList<QPair<VYPDF_ANNOTDICT, int>> selected;
        if (p_current && p_current->parent() && widgetOf(p_current))
            selected.append(qMakePair(widgetOf(p_current), pageOf(p_current)));
        sendReport(VyReport::Select, selected);
    }
    // During a rebuild the current row passes through states that do not last; rebuildTree decides
    // afterwards whether the panel needs to be filled again.
    if (!m_rebuilding)
        showFieldProperties(false);
}

void VyPDFAcroFormFieldsSideMenu::sendReport(int p_type, const QList<QPair<VYPDF_ANNOTDICT, int>> &p_widgets)
{
    VyPDFDocumentView *view = pdfDocumentView();
    if (!view)
        return;
    VyReport report(VyReportSource(VyReportSource::SidePanel, sideMenuId()), p_type, VyReport::FormFields);
    for (const auto &widget : p_widgets)
        report.addEntity(new VyFPDFVyAcroFormFieldReportEntity(widget.first, widget.second));
    view->handleReport(&report);
}

void VyPDFAcroFormFieldsSideMenu::onActionEditTriggered()
{
    showFieldProperties(true);
}

// Fills the shared properties object for the current row and hands it to the view, in this order,
// so that the panel is shown with complete data. p_activate is true for the Properties action and
// for a selection made in the view, false when the panel should just follow.
void VyPDFAcroFormFieldsSideMenu::showFieldProperties(bool p_activate)
{
    VyPDFDocumentView *view = pdfDocumentView();
    if (!view)
        return;
    // The panels let the record go before it changes. The properties tab
    // closes only when nothing is to be shown: an open one follows the
    // selection.
    view->clearPropertiesSideMenus();
    QTreeWidgetItem *current = m_tree->currentItem();
    VyPDFDocument *document = pdfDocument();
    if (!current || !document || !document->handle()) {
        view->showPropertiesInSideMenu(nullptr, false);
        return;
    }
    m_properties->setDocument(document->handle());
    m_properties->setPageCount(document->pageCount());
    VyPDFDocumentFormField *form = document->documentFormField();
    // A document may have no form-fill part; the properties then get a null handle.
    m_properties->setFormHandle(form ? form->formHandle() : nullptr);
    // The form row is shown without a widget and with page -1, marked by the field node flag.
    if (!current->parent()) {
        m_properties->setWidget(nullptr);
        m_properties->setPageIndex(-1);
        m_properties->setGroupedCheckWidget(false);
        m_properties->setFieldNode(true);
    } else if (VYPDF_ANNOTDICT widget = widgetOf(current)) {
        m_properties->setWidget(widget);
        m_properties->setPageIndex(pageOf(current));
        // Set only for the field row of a check group; a single check box or radio button row
        // leaves it false.
        m_properties->setGroupedCheckWidget(isCheckField(current));
        m_properties->setFieldNode(false);
    } else {
        view->showPropertiesInSideMenu(nullptr, false);
        return;
    }
    view->showPropertiesInSideMenu(m_properties, p_activate);
}

// Works in a fixed order: remove the widgets from the document, drop their rows, report the
// removal, then renew the form-fill environment and refresh the views.
void VyPDFAcroFormFieldsSideMenu::onActionDeleteTriggered()
{
    VyPDFDocumentView *view = pdfDocumentView();
    FPDF_DOCUMENT document = engineDocument();
    QTreeWidgetItem *current = m_tree->currentItem();
    if (!view || !document || !current || !current->parent())
        return;
    VyPDFEngineLocker locker;
    // A field row goes with all its widgets: those of its widget rows, or
    // its own one.
    QList<QTreeWidgetItem *> items;
    if (isFieldItem(current) && current->childCount() > 0) {
        for (int i = 0; i < current->childCount(); ++i)
            items << current->child(i);
    } else {
        items << current;
    }
    // A widget that cannot be removed keeps its row; what was removed is
    // told afterwards.
    QList<QPair<VYPDF_ANNOTDICT, int>> removed;
    // All removals come before any row is dropped, because dropWidgetRows may delete further rows.
    // When a text field is down to one widget its last widget row goes too, and a pointer to it in
    // this list would dangle.
    for (QTreeWidgetItem *item : qAsConst(items)) {
        VYPDF_ANNOTDICT widget = widgetOf(item);
        if (widget && VyPDFField_Remove(document, pageOf(item), widget) == 1)
            removed.append(qMakePair(widget, pageOf(item)));
    }
    if (removed.isEmpty())
        return;
    // The row that becomes current is neither shown nor told.
    const bool syncing = m_syncing;
    m_syncing = true;
    for (const auto &widget : qAsConst(removed))
        dropWidgetRows(widget.first, widget.second);
    // Rows have gone one by one, so the actions and the properties are brought up to date once
    // more from the final tree. This must stay inside the muted section, or the new current row
    // would be scrolled to and reported.
    onCurrentItemChanged(m_tree->currentItem(), nullptr);
    m_syncing = syncing;
    sendReport(VyReport::Removed, removed);
    view->recreateFormFillEnvironment();
    view->refreshSingleViews(true, true);
}

// Removes the row of one widget and tidies its field. Take a text field with widgets A and B:
// dropping A makes the field row carry B, and the row of B below it goes as no longer needed.
// Dropping B then finds the field row itself and removes it. A widget without a row is ignored.
void VyPDFAcroFormFieldsSideMenu::dropWidgetRows(VYPDF_ANNOTDICT p_widget, int p_pageIndex)
{
    QTreeWidgetItem *item = findItem(p_widget, p_pageIndex, root(), true);
    if (!item)
        return;
    QTreeWidgetItem *field = isFieldItem(item) ? item : item->parent();
    if (item != field)
        delete field->takeChild(field->indexOfChild(item));
    // The field row goes when it was the hit itself or has no widget rows left. The form row stays
    // even after its last field.
    if (item == field || field->childCount() == 0) {
        deleteTreeItemChildren(m_tree, field);
        delete field->parent()->takeChild(field->parent()->indexOfChild(field));
        return;
    }
    // No row keeps a removed widget: the field row takes its first
    // remaining one; a single widget of another kind than check boxes
    // needs no row of its own.
    if (widgetOf(field) == p_widget) {
        field->setData(0, WidgetRole, field->child(0)->data(0, WidgetRole));
        field->setData(0, PageRole, field->child(0)->data(0, PageRole));
    }
    if (field->childCount() == 1 && !isCheckField(field))
        deleteTreeItemChildren(m_tree, field);
}

// Adds rows for one widget without a rebuild, so the folding and the current row are kept. A
// widget that is already listed, or whose field has no name, is ignored.
void VyPDFAcroFormFieldsSideMenu::addWidgetRows(VYPDF_ANNOTDICT p_widget, int p_pageIndex)
{
    QTreeWidgetItem *rootItem = root();
    if (!p_widget || findItem(p_widget, p_pageIndex, rootItem, true))
        return;
    const QString fullName = fullNameOf(p_widget);
    if (fullName.isEmpty())
        return;
    if (!rootItem) {
        rootItem = new QTreeWidgetItem(QStringList {tr("Form")});
        rootItem->setIcon(0, m_panelIcon);
        m_tree->addTopLevelItem(rootItem);
        rootItem->setExpanded(true);
    }
    QTreeWidgetItem *field = nullptr;
    // The child count stands for "no place found yet". With fields on pages 0, 1 and 3, a new one
    // on page 1 goes to index 2, before the first field on a later page. The loop still runs on
    // after that, since a field of the same name may come further down.
    int insertAt = rootItem->childCount();
    for (int i = 0; i < rootItem->childCount(); ++i) {
        QTreeWidgetItem *child = rootItem->child(i);
        if (child->data(0, FullNameRole).toString() == fullName) {
            field = child;
            break;
        }
        if (insertAt == rootItem->childCount() && pageOf(child) > p_pageIndex)
            insertAt = i;
    }
    if (!field) {
        field = makeFieldItem(fullName, p_widget, p_pageIndex);
        rootItem->insertChild(insertAt, field);
        if (isCheckType(fieldType(p_widget)))
            addWidgetItem(field, p_widget, p_pageIndex);
        field->setExpanded(true);
        return;
    }
    // A field that showed its only widget in its own row lists both now.
    if (field->childCount() == 0)
        addWidgetItem(field, widgetOf(field), pageOf(field));
    // Appended last whatever its page; the field row goes on carrying its first widget.
    addWidgetItem(field, p_widget, p_pageIndex);
    field->setExpanded(true);
}

// Looks up the row by the widget the properties hold, not by the current row. When they show the
// form row that widget is null and nothing is updated.
void VyPDFAcroFormFieldsSideMenu::editPropertiesEdited(VyPDFPropertiesEditedInfos *p_infos)
{
    QTreeWidgetItem *item = findItem(m_properties->widget(), m_properties->pageIndex(), root(), true);
    if (!item)
        return;
    updateItemText(item);
    auto *infos = dynamic_cast<VyPDFAcroFormFieldProperties::EditedInfos *>(p_infos);
    // Infos of another type count as no flags, so just the one row's text is refreshed.
    const int flags = infos ? infos->flags : 0;
    // The rebuild deletes the row found above, so item must not be used after it.
    if (flags & 0x200) {
        rebuildTree();
        return;
    }
    QTreeWidgetItem *current = m_tree->currentItem();
    // With flag 0x100 and a check box or radio button row current, the rows beside the edited one
    // are labelled again too.
    if ((flags & 0x100) && current && !isFieldItem(current) && current->parent()
        && isCheckType(fieldType(widgetOf(current))) && item->parent())
        for (int i = 0; i < item->parent()->childCount(); ++i)
            updateItemText(item->parent()->child(i));
}

// Keeps the tree in step with changes made elsewhere. Entities that are not form fields are left
// out, and a report without field or page flags is dropped at once.
void VyPDFAcroFormFieldsSideMenu::receiveReport(VyReport *p_report)
{
    if (!p_report || !(p_report->flags() & (VyReport::FormFields | VyReport::PageList)))
        return;
    // Additions, removals and page changes can be skipped before the first build, because that
    // build reads the fields from the document as it is then.
    if (!m_built && p_report->type() != VyReport::Select)
        return;
    if (!engineDocument())
        return;
    QList<VyFPDFVyAcroFormFieldReportEntity *> fields;
    for (VyReportEntity *entity : p_report->entities())
        if (auto *field = dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(entity))
            fields << field;
    switch (p_report->type()) {
    case VyReport::Added: {
        VyPDFEngineLocker locker;
        for (VyFPDFVyAcroFormFieldReportEntity *field : qAsConst(fields))
            addWidgetRows(field->widget(), field->pageIndex());
        break;
    }
    case VyReport::Removed: {
        const bool syncing = m_syncing;
        // Deleting the current row makes the tree choose another one, which must not be reported
        // as a selection of the user.
        m_syncing = true;
        for (VyFPDFVyAcroFormFieldReportEntity *field : qAsConst(fields))
            dropWidgetRows(field->widget(), field->pageIndex());
        m_syncing = syncing;
        break;
    }
    case VyReport::Select: {
        // A selection without fields is no reason to build the tree.
        if (!m_built) {
            if (fields.isEmpty())
                return;
            ensureBuilt();
        }
        m_syncing = true;
        // Only the first entity counts. If it is not a form field, or has no row, the item is null
        // and the current row is cleared.
        auto *first = p_report->entities().isEmpty()
                              ? nullptr
                              : dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(p_report->entities().first());
        QTreeWidgetItem *item =
                first && first->widget() ? findItem(first->widget(), first->pageIndex(), root(), true) : nullptr;
        // Nothing to do when the row is already current, for example when the panel's own
        // selection report comes back; the properties tab is then not brought to the front.
        if (item && item == m_tree->currentItem()) {
            m_syncing = false;
            return;
        }
        // This runs onCurrentItemChanged, which m_syncing keeps from scrolling the page and from
        // sending the selection back to the view.
        m_tree->setCurrentItem(item);
        if (item)
            showFieldProperties(true);
        m_syncing = false;
        break;
    }
    // Rows store page indexes, which may no longer fit once pages have changed, so they are all
    // read again.
    case VyReport::PagesChanged:
        rebuildTree();
        break;
    default:
        break;
    }
}
