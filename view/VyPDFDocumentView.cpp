/*
 * Builds the widget for one open PDF: side menus on the left and right of a splitter that holds
 * one scroll view, or two while split. The constructor's order matters: panes and panels exist
 * before the tool interaction starts, and the first pane becomes current only after that. Signals
 * from the panes are re-emitted with the pane they came from, and focus decides which pane is
 * current. Tool changes flow the other way, into the command states, the tool panel and the panes'
 * context menus. Edits arrive as reports, which update the document and the page layouts before
 * being passed on to the registered receivers.
 */
#include "VyPDFDocumentView.h"

#include "VyCommandId.h"
#include "VyPDFTextFragWriterInterface.h"
#include "VyPDFGeneralProgressReporter.h"

#include "VyPDFDocumentScrollView.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyPDFDocumentViewOverlayMessageWidget.h"
#include "VyPDFPageLoaderProgress.h"
#include "VySideMenu.h"
#include "VyPDFViewCommands.h"

#include "VyCommandRegistry.h"
#include "VyPDFDocument.h"
#include "VyReport.h"
#include "VyStyleSheetLoader.h"

#include <QCursor>
#include <QTime>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>

namespace {

// How many VyPDFDocumentView::SidePanelsAfterFirstPage live (GUI thread).
int s_sidePanelsAfterFirstPage = 0;
// Side panels left for after the first page are filled at the latest then.
constexpr int PendingSidePanelsLatestMs = 3000;

} // namespace

// A count and not a flag, so lifetimes may overlap: with two alive, destroying one leaves 1, and
// views made then still put off their panels. Copying is deleted in the class because a copy would
// be counted down without having been counted up.
VyPDFDocumentView::SidePanelsAfterFirstPage::SidePanelsAfterFirstPage()
{
    ++s_sidePanelsAfterFirstPage;
}

VyPDFDocumentView::SidePanelsAfterFirstPage::~SidePanelsAfterFirstPage()
{
    --s_sidePanelsAfterFirstPage;
}

VyPDFDocumentView::VyPDFDocumentView(QWidget *parent, VyDocument *document, VyCommandManager *parentManager)
    : VyDocumentView(parent, document, parentManager)
{
    vyRegisterViewCommandClasses();
    QHBoxLayout *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createLeftSideMenu();
    layout->addWidget(m_leftSideMenu);

    m_splitter = new QSplitter(this);
    m_splitter->setStyleSheet(loadStyleSheet(QStringLiteral(":style/splitter_view.qss")));
    m_splitter->setOrientation(Qt::Horizontal);
    VyPDFDocumentScrollView *first = createScrollView();
    m_splitter->addWidget(first);
    // QSplitter emits this when a handle is moved, not from setSizes(), so the sizes set in
    // setSplitMode() do not come back through onSplitterMoved().
    connect(m_splitter, &QSplitter::splitterMoved, this, &VyPDFDocumentView::onSplitterMoved);

    layout->addWidget(m_splitter);
    createRightSideMenu();
    layout->addWidget(m_rightSideMenu);
    setLayout(layout);
    // The panels go into the tabs before the tools start: the first tool
    // activation already looks for its panel.
    m_sidePanels = VyPDFViewSidePanels::create(this);
    // The signal and the timer can both ask for the fill, and neither cancels the other. Both use
    // this view as context object, so nothing runs once it is destroyed.
    if (m_sidePanels && s_sidePanelsAfterFirstPage > 0) {
        m_sidePanelsPending = true;
        // Filled once the page shows (posted: the painted page reaches the
        // screen first); at the latest after a while without one.
        connect(first->singleView(), &VyPDFDocumentSingleViewBase::sPageShown, this,
                [this] { QTimer::singleShot(0, this, &VyPDFDocumentView::fillPendingSidePanelsOutsideModalLoops); });
        QTimer::singleShot(PendingSidePanelsLatestMs, this, &VyPDFDocumentView::fillPendingSidePanelsOutsideModalLoops);
    } else if (m_sidePanels) {
        m_sidePanels->fill();
    }
    // No tool is active yet.
    updateToolSideMenu(0);
    updateTextEditCommands();

    registerCommands();
    m_interaction = VyPDFViewInteraction::create(this);
    // Connected before start(), so that the first activation already reaches the slots. The
    // commands are registered earlier still, because onToolActivated() sets their check marks. The
    // first pane was made while m_interaction was null, so createScrollView() gave it no context
    // menu entries; it can only get them through onActiveToolChanged().
    if (m_interaction) {
        connect(m_interaction.get(), &VyPDFViewInteraction::sToolActivated, this, &VyPDFDocumentView::onToolActivated);
        connect(m_interaction.get(), &VyPDFViewInteraction::sActiveToolChanged, this,
                &VyPDFDocumentView::onActiveToolChanged);
        connect(m_interaction.get(), &VyPDFViewInteraction::sSelectionChanged, this,
                &VyPDFDocumentView::onInteractionManager_SelectionChanged);
        m_interaction->start();
    }
    // Comes after the interaction exists, since setCurrentSingleView() also hands the pane to it.
    setCurrentSingleView(first->singleView());
    // Queued, so the message panel is built from the event loop and not inside the call that
    // emitted the signal.
    if (VyPDFDocument *pdf = pdfDocument())
        connect(pdf, &VyPDFDocument::sImagesSkipped, this, &VyPDFDocumentView::onImagesSkipped, Qt::QueuedConnection);
    // The document's form-fill environment binds to the view once the view
    // is in place: its opening actions run from the event loop.
    QTimer::singleShot(0, this, [this] { attach(); });
}

void VyPDFDocumentView::onToolActivated(int p_id)
{
    // Covers commands 200100 to 200142. With id 7, 200107 is checked and the other 42 are
    // unchecked; an id outside 0 to 42 unchecks them all.
    for (int id = 0; id <= 42; ++id)
        commandManager()->setCommandChecked(200100 + id, id == p_id);
    updateToolSideMenu(p_id);
    updateFormFieldCommands();
    syncToolFormattingCommands();
}

void VyPDFDocumentView::onInteractionManager_SelectionChanged()
{
    // Without an interaction the tool is -1, which matches neither hand tool, so nothing is
    // updated.
    const int tool = m_interaction ? m_interaction->activeToolId() : -1;
    if (tool == 0 || tool == 1) {
        syncToolFormattingCommands();
        updateTextEditCommands();
    }
}

void VyPDFDocumentView::onActiveToolChanged(int p_oldId, int p_newId)
{
    if (!m_interaction)
        return;
    const QList<QAction *> oldActions = m_interaction->contextMenuActions(p_oldId);
    const QList<QAction *> newActions = m_interaction->contextMenuActions(p_newId);
    // The old entries are removed before the new ones are added, so an action both tools share
    // stays and takes its place in the new tool's order. QWidget::removeAction() only detaches an
    // action; it does not delete it.
    for (VyPDFDocumentScrollView *v : scrollViews()) {
        for (QAction *a : oldActions)
            v->singleView()->removeAction(a);
        v->singleView()->addActions(newActions);
    }
}

void VyPDFDocumentView::onImagesSkipped(int p_pageNr, int p_count, qulonglong p_largestPixels)
{
    // The first report for a page wins: a later one for the same page is dropped even if its count
    // or size differs.
    if (m_pagesWithSkippedImages.contains(p_pageNr))
        return;
    m_pagesWithSkippedImages.insert(p_pageNr);
    // tr() replaces %n with p_count and picks the plural form; the two arg() calls then fill %1
    // and %2. Page numbers count from 0 inside, so page 4 is shown as 5, and 52,400,000 pixels are
    // shown as 52 megapixels.
    const QString message = tr("Page %1 holds %n image(s) too large to show (the largest has %2 megapixels). "
                               "They are left out; the rest of the page is shown.",
                               nullptr, p_count)
                                    .arg(p_pageNr + 1)
                                    .arg(double(p_largestPixels) / 1e6, 0, 'f', 0);
    showOverlayMessage(this, tr("Image not shown"), message, 1, QString());
}

VyPDFDocumentView::~VyPDFDocumentView()
{
    // The tools go first: a text box being edited is written back and the
    // active tool deactivated while the single views still exist.
    if (m_interaction)
        m_interaction->commitEditing();
    // unique_ptr::reset() clears the pointer before it destroys the object, so slots called during
    // that destruction already find m_interaction null and take their path without it.
    m_interaction.reset();
    // The document outlives this part of the view (the base class deletes
    // it): closing its pages ends the focused field's editing, and the
    // form-fill environment's calls (repaints, cursors) and the document's
    // signals must not reach a view half destroyed.
    if (VyPDFDocumentViewFormField *form = documentViewFormField())
        form->releaseView(this);
    if (VyPDFDocument *pdf = pdfDocument())
        disconnect(pdf, nullptr, this, nullptr);
    // The panels go before the document does: the thumbnails of the pages
    // panel render from it. Properties panels let their objects go first.
    clearPropertiesSideMenus();
    m_sidePanels.reset();
    // Goes through the addresses of the members so that they end up null as well, which
    // hideSideMenus() tests for.
    for (VySideMenu **menu : {&m_leftSideMenu, &m_rightSideMenu}) {
        if (layout())
            layout()->removeWidget(*menu);
        delete *menu;
        *menu = nullptr;
    }
    // Has to happen while the pane still exists: deactivating calls into it and emits it with a
    // signal. The interaction is gone by now, so that part is skipped.
    if (m_currentSingleView)
        deactivateSingleView(m_currentSingleView);
    if (layout())
        layout()->removeWidget(m_splitter);
    // Deletes the panes still in the splitter, as its children. Their QPointers in
    // m_scrollViewsByCreation turn null, so the loop below deletes only panes that have already
    // left the splitter and nothing twice.
    delete m_splitter;
    // With this null, scrollViews() returns an empty list, so a late call to a method that loops
    // over the panes does nothing.
    m_splitter = nullptr;
    m_currentSingleView = nullptr;
    // Panes joined away but not yet deleted go now: their render threads
    // must stop before the base class deletes the document.
    for (const QPointer<VyPDFDocumentScrollView> &v : qAsConst(m_scrollViewsByCreation))
        delete v.data();
}

VyPDFDocument *VyPDFDocumentView::pdfDocument() const
{
    // Null when there is no document or it is not a VyPDFDocument, so callers have to check.
    return qobject_cast<VyPDFDocument *>(document());
}

VyPDFDocumentScrollView *VyPDFDocumentView::createScrollView()
{
    // Made without a parent: the caller must put it into the splitter, which then owns it.
    VyPDFDocumentScrollView *scrollView = new VyPDFDocumentScrollView(nullptr, this, commandManager());
    // Drops the entries of panes deleted since the last call; their QPointers compare equal to a
    // null one. The rest stay in order of creation, which setSplitMode() relies on.
    m_scrollViewsByCreation.removeAll(QPointer<VyPDFDocumentScrollView>());
    m_scrollViewsByCreation.append(scrollView);
    VyPDFDocumentSingleView *single = scrollView->singleView();
    // The three slots find their pane through sender(). They need these direct signal-to-slot
    // connections: called as plain functions or through a lambda, they would not see the pane as
    // sender.
    connect(single, &VyPDFDocumentSingleViewBase::sViewChanged, this, &VyPDFDocumentView::onSingleView_ViewChanged);
    connect(single, &VyPDFDocumentSingleViewBase::sActualPageNrChanged, this,
            &VyPDFDocumentView::onSingleViewActualPageNrChanged);
    connect(single, &VyPDFDocumentSingleView::sGotFocus, this, &VyPDFDocumentView::onSingleViewGotFocus);
    // A view added by a split offers the active tool's entries too.
    if (m_interaction)
        single->addActions(m_interaction->contextMenuActions(m_interaction->activeToolId()));
    return scrollView;
}

void VyPDFDocumentView::registerCommands()
{
    // Every document command class that exists joins in table order; the
    // others are simply not found until they are built.
    VyCommandRegistry::registerCommands(VyCommandScope::Document, commandManager(), this);
}

QList<VyPDFDocumentScrollView *> VyPDFDocumentView::scrollViews() const
{
    QList<VyPDFDocumentScrollView *> views;
    if (!m_splitter)
        return views;
    // Lists the panes by position, left to right or top to bottom, not by age.
    for (int i = 0; i < m_splitter->count(); ++i)
        if (VyPDFDocumentScrollView *v = qobject_cast<VyPDFDocumentScrollView *>(m_splitter->widget(i)))
            views.append(v);
    return views;
}

VyPDFDocumentSingleView *VyPDFDocumentView::currentSingleView() const
{
    if (m_currentSingleView)
        return m_currentSingleView;
    // Between a deactivation and the next activation no pane is current; the first one then stands
    // in, so null means that there is no pane at all.
    const QList<VyPDFDocumentScrollView *> views = scrollViews();
    return views.isEmpty() ? nullptr : views.first()->singleView();
}

void VyPDFDocumentView::setCurrentSingleView(VyPDFDocumentSingleView *singleView)
{
    if (singleView == m_currentSingleView)
        return;
    if (m_currentSingleView)
        deactivateSingleView(m_currentSingleView);
    // Passing null only deactivates the current pane and leaves none current.
    if (!singleView)
        return;
    // Set before the calls below, so that whatever they trigger already sees the new pane as
    // current.
    m_currentSingleView = singleView;
    singleView->setActive(true);
    commandManager()->syncActionsFromRoot(false);
    if (m_interaction)
        m_interaction->setCurrentSingleView(singleView);
    emit sSingleViewActivated(singleView);
}

void VyPDFDocumentView::deactivateSingleView(VyPDFDocumentSingleView *singleView)
{
    if (!singleView || singleView != m_currentSingleView)
        return;
    // Cleared first: if setActive(), clearFocus() or a signal handler leads back here for the same
    // pane, the check above ends that second call.
    m_currentSingleView = nullptr;
    singleView->setActive(false);
    singleView->clearFocus();
    if (m_interaction)
        m_interaction->releaseSingleView(singleView);
    emit sSingleViewDeactivated(singleView);
}

void VyPDFDocumentView::onSingleViewGotFocus()
{
    if (VyPDFDocumentSingleView *single = qobject_cast<VyPDFDocumentSingleView *>(sender()))
        setCurrentSingleView(single);
}

void VyPDFDocumentView::onSingleView_ViewChanged(VyPDFViewChangeCauses p_causes)
{
    VyPDFDocumentSingleView *single = qobject_cast<VyPDFDocumentSingleView *>(sender());
    if (!single)
        return;
    emit sSingleView_ViewChanged(single, single == m_currentSingleView, p_causes);
}

void VyPDFDocumentView::onSingleViewActualPageNrChanged(int p_previousPageNr, int p_currentPageNr)
{
    VyPDFDocumentSingleView *single = qobject_cast<VyPDFDocumentSingleView *>(sender());
    if (!single)
        return;
    emit sSingleViewActualPageNrChanged(single, single == m_currentSingleView, p_previousPageNr, p_currentPageNr);
}

void VyPDFDocumentView::updateSplitCommands()
{
    // The commands for modes 0, 1 and 2 have consecutive ids starting at SplitView, so exactly one
    // of them ends up checked.
    for (int mode = 0; mode <= 2; ++mode)
        commandManager()->setCommandChecked(VyCommandId::SplitView + mode, m_splitMode == mode);
}

// Mode 0 is a single pane, 1 two panes side by side, 2 two panes one above the other. The ratio is
// the share of the left or upper pane and is not used for mode 0.
void VyPDFDocumentView::setSplitMode(int mode, double ratio)
{
    if (mode < 0 || mode > 2)
        return;
    // Repeating the current mode sets the check marks again but ignores the ratio: asking for mode
    // 1 at 0.3 while already in mode 1 moves nothing.
    if (mode == m_splitMode) {
        updateSplitCommands();
        return;
    }
    const int oldMode = m_splitMode;
    m_splitMode = mode;
    if (mode == 0) {
        // The pane created last survives (the splitter orders its children by
        // position, so creation order is kept here).
        QList<VyPDFDocumentScrollView *> views;
        // A pane joined earlier may still be in this list while it waits for deletion; indexOf()
        // sorts it out because it has left the splitter.
        for (const QPointer<VyPDFDocumentScrollView> &v : qAsConst(m_scrollViewsByCreation))
            if (v && m_splitter->indexOf(v) >= 0)
                views.append(v);
        if (!views.isEmpty()) {
            VyPDFDocumentScrollView *survivor = views.last();
            for (VyPDFDocumentScrollView *v : views) {
                if (v == survivor)
                    continue;
                // Done before the pane goes, or m_currentSingleView would be left pointing to a
                // deleted view.
                if (v->singleView() == m_currentSingleView)
                    deactivateSingleView(m_currentSingleView);
                v->hide();
                // Losing its parent takes the pane out of the splitter at once, so scrollViews()
                // stops listing it. The deletion itself waits for the event loop, because this can
                // run inside a signal of the splitter.
                v->setParent(nullptr);
                v->deleteLater();
            }
            setCurrentSingleView(survivor->singleView());
            survivor->setSplitHandlesEnabled(true);
        }
    } else {
        m_splitter->setOrientation(mode == 1 ? Qt::Horizontal : Qt::Vertical);
        // Only a change from mode 0 needs a second pane; between 1 and 2 both panes stay and just
        // the orientation turns.
        if (oldMode == 0) {
            VyPDFDocumentScrollView *added = createScrollView();
            // createScrollView() does not apply the ruler setting, so a new pane gets it here.
            added->setRulersVisible(m_rulersVisible);
            // The new pane goes to the left or top and becomes current. As the one created last,
            // it is also the pane that stays when the split is joined again.
            m_splitter->insertWidget(0, added);
            setCurrentSingleView(added->singleView());
        }
        // With a width of 1000 and a ratio of 0.3 the panes ask for 300 and 700. This is measured
        // after the orientation is set and the pane inserted, so the sizes match the final order.
        const int extent = mode == 1 ? m_splitter->width() : m_splitter->height();
        m_splitter->setSizes({qRound(extent * ratio), qRound(extent * (1.0 - ratio))});
        for (VyPDFDocumentScrollView *v : scrollViews())
            v->setSplitHandlesEnabled(false);
    }
    updateSplitCommands();
}

void VyPDFDocumentView::onSplitterMoved(int, int)
{
    // A pane dragged down to size 0 ends the split. Which pane stays follows the order of creation
    // in setSplitMode(), not which one was collapsed.
    for (int size : m_splitter->sizes()) {
        if (size == 0) {
            setSplitMode(0, 0.5);
            return;
        }
    }
}

int VyPDFDocumentView::splitDragPosition(bool sideBySide) const
{
    if (!m_splitDragScrollView)
        return 0;
    // Reads the cursor's position now, not that of an event, and limits it to the viewport: at a
    // width of 800, x = -15 gives 0 and x = 950 gives 800. endSplitDrag() treats both ends as no
    // split.
    const QPoint pos = m_splitDragScrollView->mapFromGlobal(QCursor::pos());
    const QSize viewport = m_splitDragScrollView->singleView()->viewportSize();
    return sideBySide ? qBound(0, pos.x(), viewport.width()) : qBound(0, pos.y(), viewport.height());
}

void VyPDFDocumentView::beginSplitDrag(bool sideBySide)
{
    const QList<VyPDFDocumentScrollView *> views = scrollViews();
    // A drag starts only from a single pane and while no other drag runs, so the first view is the
    // one being split.
    if (m_splitDragMode != 0 || m_splitMode != 0 || views.isEmpty())
        return;
    m_splitDragMode = sideBySide ? 1 : 2;
    m_splitDragScrollView = views.first();
    VyPDFSplitPreview preview;
    preview.visible = true;
    preview.vertical = sideBySide;
    preview.position = splitDragPosition(sideBySide);
    m_splitDragScrollView->singleView()->setSplitPreview(preview);
}

void VyPDFDocumentView::updateSplitDrag(bool sideBySide)
{
    // Ignores calls without a running drag or for the other direction.
    if (m_splitDragMode != (sideBySide ? 1 : 2) || !m_splitDragScrollView)
        return;
    VyPDFSplitPreview preview;
    preview.visible = true;
    preview.vertical = sideBySide;
    preview.position = splitDragPosition(sideBySide);
    m_splitDragScrollView->singleView()->setSplitPreview(preview);
}

void VyPDFDocumentView::endSplitDrag(bool sideBySide)
{
    if (m_splitDragMode != (sideBySide ? 1 : 2) || !m_splitDragScrollView)
        return;
    const QSize viewport = m_splitDragScrollView->singleView()->viewportSize();
    const int extent = sideBySide ? viewport.width() : viewport.height();
    // Needs m_splitDragScrollView, so it is worked out before the drag state is cleared. In a
    // viewport 800 wide, a cursor at 200 gives 0.25 and a split in mode 1 at that share. At 0 or
    // 800 the ratio is 0.0 or 1.0 and the drag ends without a split, as it does for an empty
    // viewport.
    const double ratio = extent > 0 ? double(splitDragPosition(sideBySide)) / extent : 0.0;
    const int mode = m_splitDragMode;
    m_splitDragMode = 0;
    m_splitDragScrollView->singleView()->setSplitPreview(VyPDFSplitPreview());
    m_splitDragScrollView = nullptr;
    if (ratio > 0.0 && ratio < 1.0)
        setSplitMode(mode, ratio);
}

void VyPDFDocumentView::setRulersVisible(bool visible)
{
    if (visible == m_rulersVisible)
        return;
    // Kept for panes made later: setSplitMode() copies it to the one it adds.
    m_rulersVisible = visible;
    for (VyPDFDocumentScrollView *v : scrollViews())
        v->setRulersVisible(visible);
}

void VyPDFDocumentView::relayoutSingleViews()
{
    // The page gap and the pages per row are read again, the point at the
    // viewport's centre stays in place; the next paint picks the renderer
    // "view/render_async" asks for.
    for (VyPDFDocumentScrollView *v : scrollViews()) {
        v->singleView()->invalidateLayout();
        v->singleView()->relayoutKeepingCenter();
    }
    vyCloseUnwantedOverlayMessages(this);
}

void VyPDFDocumentView::refreshSingleViews(bool renderAll, bool renderRects)
{
    for (VyPDFDocumentScrollView *v : scrollViews())
        v->singleView()->requestRepaint(renderAll, renderRects, nullptr);
}

QString VyPDFDocumentView::title(bool fullPath, bool markModified, bool markReadOnly)
{
    VyPDFDocument *document = pdfDocument();
    QString base = tr("Unnamed");
    QString suffix;
    if (document) {
        if (!document->name().isEmpty())
            base = document->name();
        // The name falls back in steps: the path if there is one, else the document's name, else
        // "Unnamed". The read-only mark needs a path and comes before the star, as in "report.pdf
        // (READ ONLY)*".
        const QString path = document->workingPath();
        if (!path.isEmpty()) {
            if (markReadOnly && document->isOpenedDirectly())
                suffix += QStringLiteral(" (") + tr("READ ONLY") + QStringLiteral(")");
            if (fullPath) {
                base = path;
            } else {
                // Takes the later of the two kinds of separator: in "C:\docs/report.final.pdf"
                // that is index 7, leaving "report.final.pdf", which splits at its last dot into
                // "report.final" and "pdf". Without a separator both searches give -1 and the
                // whole path is the file name.
                const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
                const QString fileName = path.mid(slash + 1);
                const int dot = fileName.lastIndexOf(QLatin1Char('.'));
                const QString baseName = dot >= 0 ? fileName.left(dot) : fileName;
                const QString extension = dot >= 0 ? fileName.mid(dot + 1) : QString();
                // Both parts go into one arg() call, so a "%2" inside a file name is not taken for
                // a placeholder.
                base = QStringLiteral("%1.%2").arg(baseName, extension);
            }
        }
        if (markModified && document->isModified())
            suffix += QStringLiteral("*");
    }
    return base + suffix;
}

void VyPDFDocumentView::attach()
{
    if (VyPDFDocumentViewFormField *form = documentViewFormField())
        form->showFormHints(this, false);
    updateFormFieldCommands();
}

void VyPDFDocumentView::detach()
{
    if (VyPDFDocumentViewFormField *form = documentViewFormField())
        form->setViewActive(false);
}

VyPDFDocumentViewFormField *VyPDFDocumentView::documentViewFormField() const
{
    VyPDFDocument *document = pdfDocument();
    return document ? qobject_cast<VyPDFDocumentViewFormField *>(document->documentFormField()) : nullptr;
}

bool VyPDFDocumentView::isEditorHandToolActive() const
{
    return m_interaction && m_interaction->activeToolId() == 1;
}

void VyPDFDocumentView::recreateFormFillEnvironment()
{
    VyPDFDocument *document = pdfDocument();
    VyPDFDocumentViewFormField *old = documentViewFormField();
    if (!document || !old)
        return;
    // Read out before the new environment takes the old one's place; old is not used after that.
    // The new one is bound to this view first and then given these values.
    const bool highlight = old->highlightFields();
    const int page = old->currentPage();
    const QSet<int> visible = old->visiblePages();
    auto *fresh = new VyPDFDocumentViewFormField;
    document->setDocumentFormField(fresh);
    fresh->showFormHints(this, true);
    fresh->setViewActive(true);
    fresh->setHighlightFields(highlight);
    fresh->setCurrentPage(page, true, false);
    fresh->setVisiblePages(visible, true);
    refreshSingleViews(true, true);
    updateFormFieldCommands();
}

void VyPDFDocumentView::hideSideMenus(bool hide)
{
    for (VySideMenu *menu : {m_leftSideMenu, m_rightSideMenu})
        if (menu)
            menu->setVisible(!hide);
}

void VyPDFDocumentView::resizeEvent(QResizeEvent *event)
{
    VyDocumentView::resizeEvent(event);
    vyPlaceOverlayMessages(this);
}

void VyPDFDocumentView::showOverlayMessage(QWidget *parent, const QString &title, const QString &message, int kind,
                                           const QString &settingsKey)
{
    vyShowOverlayMessage(parent, title, message, kind, settingsKey);
}

void VyPDFDocumentView::showOverlayWidget(QWidget *parent, VyPDFDocumentViewOverlayMessageWidget *panel)
{
    vyShowOverlayWidget(parent, panel);
}

void VyPDFDocumentView::loadAllPages()
{
    VyPDFPageLoaderProgress::loadAllPages(pdfDocument(), this);
}

QList<int> VyPDFDocumentView::applyDocumentWideTextToAllPages(bool p_remove, bool p_filterByKind,
                                                              const QSet<int> &p_kinds, bool p_useRange,
                                                              int p_firstPage, int p_lastPage, bool p_usePageList,
                                                              const QVector<int> &p_pages, int p_skipPage)
{
    VyPDFDocument *document = pdfDocument();
    std::unique_ptr<VyPDFTextFragWriterInterface> writer = VyPDFTextFragWriterInterface::create();
    if (!document || !writer)
        return {};
    VyPDFGeneralProgressReporter progress(currentSingleView(), QString(), -1, 500.0, 33, false,
                                          p_remove ? tr("Remove text from all pages.")
                                                   : tr("Apply text to all pages."));
    // The QTime stands for a span of 40 milliseconds, not a time of day.
    progress.setThrottling(true, QTime(0, 0, 0, 40));
    // The writer, the progress and the sets are passed as plain pointers to objects that live only
    // until this method returns.
    return document->applyDocumentWideTexts(writer.get(), &progress, p_remove ? 1 : 0, p_filterByKind, &p_kinds,
                                            p_useRange, p_firstPage, p_lastPage, p_usePageList, &p_pages, p_skipPage);
}

VyPDFReportReceiver::~VyPDFReportReceiver() = default;

void VyPDFDocumentView::setReportReceiver(ReportReceiver place, VyPDFReportReceiver *receiver, QObject *owner)
{
    ReportReceiverEntry &entry = m_reportReceivers[int(place)];
    entry.owner = owner;
    // Tells "no owner given" from "owner destroyed", since the QPointer is null in both cases.
    // Without it, a receiver registered without an owner would be skipped as if its owner had
    // died.
    entry.owned = owner != nullptr;
    entry.receiver = receiver;
}

namespace {

// Whether the report came from the receiver itself.
bool reportIsFrom(VyPDFDocumentView::ReportReceiver receiver, const VyReportSource &source)
{
    using R = VyPDFDocumentView::ReportReceiver;
    const auto fromPanel = [&source](int sideMenuId) {
        return source.kind == VyReportSource::SidePanel && source.id == sideMenuId;
    };
    // Must cover each ReportReceiver: a value without a case falls through to false, and that
    // receiver would then get its own reports back.
    switch (receiver) {
    case R::PagesPanel:
        return fromPanel(6);
    case R::CommentsPanel:
        return fromPanel(2);
    case R::LinksPanel:
        return fromPanel(3);
    case R::FormFieldsPanel:
        return fromPanel(8);
    case R::FormFieldPropertiesPanel:
        return fromPanel(9);
    case R::BookmarksPanel:
        return fromPanel(0);
    case R::InteractionManager:
        return source.kind == VyReportSource::Interaction;
    case R::CommentPopupManager:
        return source.kind == VyReportSource::CommentPopups;
    case R::PropertiesPanels:
        return fromPanel(1) || fromPanel(4);
    }
    return false;
}

} // namespace

void VyPDFDocumentView::handleReport(VyReport *report)
{
    if (!report)
        return;
    const int type = report->type();
    // Other types, such as requests to select something, leave the document's modified state alone
    // and are only passed on.
    if (type == VyReport::Added || type == VyReport::Changed || type == VyReport::Removed
        || type == VyReport::PagesChanged) {
        // The pages changed as a whole: every pane of the split lays its
        // pages out again, not only the current one.
        if (type == VyReport::PagesChanged)
            for (VyPDFDocumentScrollView *scrollView : scrollViews())
                if (VyPDFDocumentSingleView *single = scrollView->singleView())
                    single->invalidateLayout();
        if (VyDocument *doc = document())
            doc->setModified(true);
    }
    if (type == VyReport::Removed && report->testFlag(1))
        if (VyPDFDocument *pdf = pdfDocument())
            pdf->resetAnnotationTextSearch();

    const VyReportSource source = report->source();
    // Runs last, so receivers see the layouts already invalidated and the modified state set. A
    // report from side panel 2 goes to each connected receiver but CommentsPanel. Entries are read
    // on their turn, so a receiver disconnected by an earlier one in this loop is no longer
    // called.
    for (int i = 0; i < ReportReceiverCount; ++i) {
        const ReportReceiverEntry &entry = m_reportReceivers[i];
        if (!entry.receiver || (entry.owned && !entry.owner) || reportIsFrom(ReportReceiver(i), source))
            continue;
        entry.receiver->receiveReport(report);
    }
}
