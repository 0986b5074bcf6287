/*
 * Builds the panel's actions and its thumbnail view, and lays the thumbnails out anew when the
 * panel, the view or the document changes. The constructor only wires things up; the first show
 * does the first layout and sets m_initialised, which most handlers check before they touch the
 * grid. Signals of the active single view and incoming change reports both end in the thumbnail
 * view's relayout(), with a set of page indices when pages were altered and with nullptr when only
 * the arrangement is affected. Edit mode is one flag, m_editMode, from which the context menu and
 * the enabled state of the edit actions are derived. The edit actions pass their kind to
 * runPageEditAction().
 */
#include "VyPDFPagesSideMenu.h"

#include "VyPDFPagesView.h"

#include "VyPrintPDFDocumentsArguments.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentViewFormField.h"

#include "VyAction.h"
#include "VyHelpers.h"
#include "VyStyleSheetLoader.h"
#include "VyUserPrompts.h"

#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VySettings.h"

#include "VyPDFDocument.h"
#include "VyReport.h"

#include <QAction>
#include <QApplication>
#include <QResizeEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One row per edit action. The constructor turns each row into a QAction whose trigger runs the
// edit of that kind.
struct EditActionText
{
    int kind;
    const char *icon;
    // Source text only, marked for translation by QT_TRANSLATE_NOOP; tr() looks it up when the
    // action is made, so the context given there must stay this class's name.
    const char *text;
};

// The row order matters: Delete has to stay first, because the constructor gives the delete key to
// the first action made from this table. The context menu lists the edits in the same order.
const EditActionText EditActionTexts[] = {
        {VyPDFPageEditAction::Delete, ":img/sidemenu/pages/delete.svg",
         QT_TRANSLATE_NOOP("VyPDFPagesSideMenu", "Delete page(s)")},
        {VyPDFPageEditAction::MoveLower, ":img/sidemenu/pages/move_up.svg",
         QT_TRANSLATE_NOOP("VyPDFPagesSideMenu", "Move up")},
        {VyPDFPageEditAction::MoveHigher, ":img/sidemenu/pages/move_down.svg",
         QT_TRANSLATE_NOOP("VyPDFPagesSideMenu", "Move down")},
        {VyPDFPageEditAction::RotateLeft, ":img/sidemenu/pages/rotate_left.svg",
         QT_TRANSLATE_NOOP("VyPDFPagesSideMenu", "Rotate left")},
        {VyPDFPageEditAction::RotateRight, ":img/sidemenu/pages/rotate_right.svg",
         QT_TRANSLATE_NOOP("VyPDFPagesSideMenu", "Rotate right")},
        {VyPDFPageEditAction::Insert, ":img/sidemenu/pages/insert.svg",
         QT_TRANSLATE_NOOP("VyPDFPagesSideMenu", "New page")},
};

} // namespace

VyPDFPagesSideMenu::VyPDFPagesSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView)
    : QWidget(p_parent), VyPDFSideMenu(6, p_documentView)
{
    m_zoomIn = makeAction(":img/menu/view_scale_plus.svg", tr("Zoom in"), tr("Increase thumbnail size."));
    m_zoomOut = makeAction(":img/menu/view_scale_minus.svg", tr("Zoom out"), tr("Decrease thumbnail size."));
    m_print = makeAction(":img/sidemenu/pages/print.svg", tr("Print"),
                         tr("Print the selected pages.\nUse SHIFT and / or CTRL to select multiple pages at once."));
    m_edit = makeAction(":img/sidemenu/pages/edit.svg", tr("Editing mode"),
                        tr("Toggle editing mode on or off.\n\nEditing mode enables you to:\n- insert new pages\n"
                           "- delete pages\n- change page order\n- rotate pages"));
    // Being checkable, the action flips its state before triggered() is sent, so onActionEdit()
    // receives the new state.
    m_edit->setCheckable(true);
    connect(m_zoomIn, &QAction::triggered, this, &VyPDFPagesSideMenu::onActionThumbsSizeIncTriggered);
    connect(m_zoomOut, &QAction::triggered, this, &VyPDFPagesSideMenu::onActionThumbsSizeDecTriggered);
    connect(m_print, &QAction::triggered, this, &VyPDFPagesSideMenu::onActionPrint);
    connect(m_edit, &QAction::triggered, this, &VyPDFPagesSideMenu::onActionEdit);
    for (const EditActionText &t : EditActionTexts) {
        QAction *action = makeAction(t.icon, tr(t.text), QString());
        // The kind is copied into the lambda, so the connection does not depend on the loop
        // variable.
        connect(action, &QAction::triggered, this, [this, kind = t.kind] { runPageEditAction(kind); });
        m_pageEditActions.append(action);
    }
    m_pageEditActions.first()->setShortcut(QKeySequence::Delete);
    // With this context the key works only while the focus is in a widget that holds the action or
    // in one of its children, which is why the panel itself gets the action further down.
    m_pageEditActions.first()->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    applyActionTooltipTable(m_pageEditActions.first());

    if (p_documentView) {
        connect(p_documentView, &VyPDFDocumentView::sSingleViewActivated, this,
                &VyPDFPagesSideMenu::onSingleViewActivated);
        connect(p_documentView, &VyPDFDocumentView::sSingleViewDeactivated, this,
                &VyPDFPagesSideMenu::onSingleViewDeactivated);
        // The view may already have an active single view, whose activation signal was sent before
        // this connection existed. The call comes before m_pagesView is created, which works
        // because m_initialised is still false and the slot then skips the relayout.
        onSingleViewActivated(p_documentView->currentSingleView());
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->addActions({m_zoomIn, m_zoomOut, m_print, m_edit});
    layout->addWidget(m_toolBar);

    m_pagesView = new VyPDFPagesView(this);
    m_pagesView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pagesView->setStyleSheet(loadStyleSheet(QStringLiteral(":style/graphicsview.qss")));
    m_pagesView->addActions({m_zoomIn, m_zoomOut});
    m_pagesView->addAction(new QAction(this));
    m_pagesView->actions().last()->setSeparator(true);
    m_pagesView->addAction(m_print);
    // Created here but put into the context menu only by updatePageEditActions(), together with
    // the edits it sets apart.
    m_editSeparator = new QAction(this);
    m_editSeparator->setSeparator(true);
    m_pagesView->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_pagesView, &VyPDFPagesView::sPageEditActionButtonClicked, this,
            &VyPDFPagesSideMenu::onPageEditActionButtonClicked);
    layout->addWidget(m_pagesView);
    // The delete key works wherever the focus is inside the panel.
    addAction(m_pageEditActions.first());
    updatePageEditActions();
}

VyPDFPagesSideMenu::~VyPDFPagesSideMenu() = default;

QAction *VyPDFPagesSideMenu::makeAction(const char *p_icon, const QString &p_text, const QString &p_whatsThis)
{
    return vyCreateSideMenuAction(this, QLatin1String(p_icon), p_text, p_whatsThis);
}

void VyPDFPagesSideMenu::updateZoomActions()
{
    m_zoomIn->setEnabled(m_sizeIndex < 8);
    m_zoomOut->setEnabled(m_sizeIndex > 0);
}

void VyPDFPagesSideMenu::updatePrintActionEnabled()
{
    VyPDFPagesScene *scene = m_pagesView->pagesScene();
    m_print->setEnabled(scene && scene->hasPageSelection());
}

// Removes the edits first and adds them back only in edit mode, so repeated calls leave one set in
// a fixed order. Disabling them is needed as well: the panel keeps the delete action outside the
// context menu, and its key would otherwise still fire when edit mode is off.
void VyPDFPagesSideMenu::updatePageEditActions()
{
    // The context menu offers the edits in edit mode.
    for (QAction *action : m_pageEditActions)
        m_pagesView->removeAction(action);
    m_pagesView->removeAction(m_editSeparator);
    if (m_editMode) {
        m_pagesView->addAction(m_editSeparator);
        m_pagesView->addActions(m_pageEditActions);
    }
    for (QAction *action : m_pageEditActions)
        action->setEnabled(m_editMode);
}

void VyPDFPagesSideMenu::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (!isVisible() || m_initialised)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pagesView->relayout(nullptr);
    // Has to be set before onActionEdit() below, which returns at once while the flag is false.
    m_initialised = true;
    updateZoomActions();
    updatePrintActionEnabled();
    if (vySettingBool(QStringLiteral("sidemenu/pages/edit_mode_on_by_default"))) {
        VyPDFDocument *doc = pdfDocumentView() ? pdfDocumentView()->pdfDocument() : nullptr;
        VyPDFDocumentFormField *form = doc ? doc->documentFormField() : nullptr;
        if (!form || !form->isXFA()) {
            // setChecked() does not send triggered(), so the slot is called directly. The XFA test
            // above keeps the slot's warning from appearing under the wait cursor.
            m_edit->setChecked(true);
            onActionEdit(true);
        }
    }
    QApplication::restoreOverrideCursor();
}

void VyPDFPagesSideMenu::resizeEvent(QResizeEvent *p_event)
{
    QWidget::resizeEvent(p_event);
    // The grid follows the width only.
    if (m_initialised && p_event->size().width() != p_event->oldSize().width())
        m_pagesView->relayout(nullptr);
}

// Moves the sViewChanged connection from the previous single view to the new one, so that the
// panel follows one view at a time. A null view is accepted and leaves none followed.
void VyPDFPagesSideMenu::onSingleViewActivated(VyPDFDocumentSingleView *p_singleView)
{
    if (m_singleView)
        disconnect(m_singleView, &VyPDFDocumentSingleViewBase::sViewChanged, this,
                   &VyPDFPagesSideMenu::onSingleViewViewChanged);
    m_singleView = p_singleView;
    if (p_singleView)
        connect(p_singleView, &VyPDFDocumentSingleViewBase::sViewChanged, this,
                &VyPDFPagesSideMenu::onSingleViewViewChanged, Qt::UniqueConnection);
    if (m_initialised)
        m_pagesView->relayout(nullptr);
}

void VyPDFPagesSideMenu::onSingleViewDeactivated(VyPDFDocumentSingleView *p_singleView)
{
    if (p_singleView)
        disconnect(p_singleView, &VyPDFDocumentSingleViewBase::sViewChanged, this,
                   &VyPDFPagesSideMenu::onSingleViewViewChanged);
    // If another view was activated before this one's deactivation arrives, m_singleView already
    // names the new view and must be kept.
    if (m_singleView == p_singleView)
        m_singleView = nullptr;
}

void VyPDFPagesSideMenu::onSingleViewViewChanged(VyPDFViewChangeCauses p_causes)
{
    if (!m_initialised)
        return;
    // Rotation or an applied history entry lays the grid out again; a mere change of the current
    // page only updates the frame. When both kinds of cause arrive together, only the relayout
    // branch runs.
    if (p_causes & (ViewRotated | ViewHistoryApplied))
        m_pagesView->relayout(nullptr);
    else if (p_causes & ActualPageChanged)
        m_pagesView->updateCurrentPageFrame();
}

void VyPDFPagesSideMenu::onActionThumbsSizeIncTriggered()
{
    if (!m_initialised || m_sizeIndex >= 8)
        return;
    // The index runs from 0 to 8: a step from 7 to 8 disables zooming in. The scrolling comes
    // after the relayout because the thumbnails' positions change with their size.
    ++m_sizeIndex;
    updateZoomActions();
    m_pagesView->relayout(nullptr);
    m_pagesView->ensureMainSelectedVisible();
}

void VyPDFPagesSideMenu::onActionThumbsSizeDecTriggered()
{
    if (!m_initialised || m_sizeIndex <= 0)
        return;
    --m_sizeIndex;
    updateZoomActions();
    m_pagesView->relayout(nullptr);
    m_pagesView->ensureMainSelectedVisible();
}

void VyPDFPagesSideMenu::onActionEdit(bool p_checked)
{
    VyPDFDocument *doc = pdfDocumentView() ? pdfDocumentView()->pdfDocument() : nullptr;
    if (!m_initialised || !doc)
        return;
    VyPDFDocumentFormField *form = doc->documentFormField();
    if (p_checked && form && form->isXFA()) {
        VyUserPrompts::warning(window(), tr("Editing pages is not allowed for XFA form field documents."));
        // The click has already checked the action, so it is reset here. This does not send
        // triggered(), so the slot is not entered again.
        m_edit->setChecked(false);
        return;
    }
    if (p_checked == m_editMode)
        return;
    // Set before updatePageEditActions(), which reads it.
    m_editMode = p_checked;
    updatePageEditActions();
    m_pagesView->relayout(nullptr);
}

void VyPDFPagesSideMenu::onActionPrint()
{
    VyPDFDocumentView *view = pdfDocumentView();
    VyPDFPagesScene *scene = m_pagesView->pagesScene();
    if (!m_initialised || !view || !scene)
        return;
    const QList<int> pages = scene->selectedPages();
    // Joins neighbouring pages into ranges of first and last index: 2, 3, 4, 7 becomes (2, 4) and
    // (7, 7). A page equal to the end of the last range is skipped. Joining relies on ascending
    // input; 3, 2 would give two ranges.
    QList<QPair<int, int>> runs;
    for (int page : pages) {
        if (!runs.isEmpty() && runs.last().second + 1 == page)
            runs.last().second = page;
        else if (runs.isEmpty() || runs.last().second != page)
            runs.append(qMakePair(page, page));
    }
    if (runs.isEmpty())
        return;
    VyPrintPDFDocumentsArguments arguments;
    arguments.documentView = view;
    arguments.useSettings = true;
    // Loaded first, so that the page ranges, subset, order and copy count set below replace the
    // loaded values.
    arguments.printSettings.load(0);
    arguments.printSettings.setPageRangeType(2);
    arguments.printSettings.setCustomPageRanges(runs);
    arguments.printSettings.setPageRangeSubset(0);
    arguments.printSettings.setPageOrderReversed(false);
    arguments.printSettings.setCopyCount(1);
    // The arguments live on this stack frame, so the pointer is valid only until this call
    // returns.
    view->commandManager()->executeCommand(VyCommandId::PrintViewDocument, &arguments, nullptr);
}

void VyPDFPagesSideMenu::receiveReport(VyReport *p_report)
{
    if (!p_report)
        return;
    const int type = p_report->type();
    if (type == VyReport::PagesChanged) {
        // The page list changed as a whole: every thumbnail is drawn again.
        QSet<int> all;
        if (VyPDFDocument *doc = pdfDocumentView() ? pdfDocumentView()->pdfDocument() : nullptr)
            for (int i = 0, n = doc->pageCount(); i < n; ++i)
                all.insert(i);
        m_pagesView->relayout(&all);
        return;
    }
    if (type != VyReport::Added && type != VyReport::Changed && type != VyReport::Removed)
        return;
    // A set, so several entities on one page name it once. Entities not tied to a page are
    // skipped; if none is, the relayout still runs with an empty set.
    QSet<int> pages;
    for (VyReportEntity *entity : p_report->entities())
        if (auto *onPage = dynamic_cast<VyPageAssociatedReportEntity *>(entity))
            pages.insert(onPage->pageIndex());
    m_pagesView->relayout(&pages);
}
