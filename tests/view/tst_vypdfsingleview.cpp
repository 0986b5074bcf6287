/*
 * Checks the single page view and the widgets around it: change notifications, zoom, hit tests,
 * page loading, commands, toolbar, titles, snapshots, scroll bars and rulers. Most tests build a
 * document view with makeView() and work on its current single view, while a few use the base
 * class or static ruler functions without a document. The view mode is read from the settings when
 * a view is built, so tests for continuous layout set it to 1 just before makeView() and back to 0
 * just after. Changes are reported when the event loop next runs, which is why many checks first
 * process events or wait on a spy.
 */
#include "VyPDFDocumentScrollView.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewCommands.h"
#include "VyPDFViewEnv.h"
#include "VyPDFViewRenderer.h"
#include "VyViewTestUtil.h"

#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyInputWidgets.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QToolBar>
#include <QTemporaryDir>
#include <QtTest>

// Several tests write settings that outlast them. The values they put back, mode 0 and button mask
// 449, are what the other tests rely on.
class TstVyPDFSingleView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    // Commands are executed here and have to find their way down to the current view of the active
    // document view.
    VyCommandManager m_root;

    // A document view over ten 200 × 300 pt pages, shown 400 × 300 pixels.
    VyPDFDocumentView *makeView(int pages = 10)
    {
        // The view belongs to the caller. The 420 × 320 window leaves 20 pixels each way beside
        // the 400 × 300 page area.
        return vyViewMakeView(vyViewTestPdf(m_dir, pages), &m_root, QSize(420, 320));
    }

    // Whether the view's renderer has handled every render it queued.
    static bool renderingDone(VyPDFDocumentSingleView *view)
    {
        // A renderer of another kind, or none yet, has no queue and counts as done.
        auto *async = qobject_cast<VyPDFViewAsyncRenderer *>(view->renderer());
        if (!async)
            return true;
        // The render thread takes jobs from the same list. The answer holds only for this moment,
        // since another paint may queue new jobs.
        const std::lock_guard<std::mutex> locker(async->pageRenderer().mutex());
        return async->pageRenderer().jobs().isEmpty();
    }

    // Runs the event loop until the view's renderer has handled its
    // renders (at most five seconds); false when it had not by then.
    static bool settle(VyPDFDocumentSingleView *view)
    {
        QElapsedTimer timer;
        timer.start();
        while (!renderingDone(view)) {
            if (timer.elapsed() > 5000)
                return false;
            // Short slices, so that the job list and the time limit are looked at again soon.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        // Lets the spies store these signal arguments, which the tests read back with value().
        qRegisterMetaType<VyPDFViewChangeCauses>("VyPDFViewChangeCauses");
        qRegisterMetaType<VyPDFDocumentSingleView *>("VyPDFDocumentSingleView*");
    }

    // Changes made in one turn of the event loop are collected: five scroll notices and a zoom
    // arrive as a single signal whose causes are combined. The document view passes it on once.
    void changesOfOneTurnReachListenersOnce()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        QSignalSpy changed(view, &VyPDFDocumentSingleViewBase::sViewChanged);
        QSignalSpy forwarded(docView.data(), &VyPDFDocumentView::sSingleView_ViewChanged);
        for (int i = 1; i <= 5; ++i)
            view->notifyViewChanged(ViewScrolled);
        view->setZoom(1.5);
        QCOMPARE(changed.size(), 0); // not before the turn ends
        // One notification for the whole turn. (Later turns may bring more: a
        // scroll bar appearing resizes the view.)
        QVERIFY(changed.wait(1000));
        // The wait ended at the first emission, so a second signal from the same change would have
        // been counted only if it came in that turn.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<VyPDFViewChangeCauses>(),
                 VyPDFViewChangeCauses(ViewScrolled | ViewZoomed));
        QCOMPARE(forwarded.size(), 1);
        QCOMPARE(forwarded.first().at(0).value<VyPDFDocumentSingleView *>(), view);
        QCOMPARE(forwarded.first().at(1).toBool(), true);
    }

    // Page changes are not merged as view changes are: two in one turn give one sViewChanged but
    // two page signals, each with the old and the new index.
    void pageChangesFollowInOrder()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setActualPageNr(3);
        // Delivers the notice of the move to page 3 before the spies exist, so they count only
        // what follows.
        QCoreApplication::processEvents();
        QSignalSpy changed(view, &VyPDFDocumentSingleViewBase::sViewChanged);
        QSignalSpy pages(view, &VyPDFDocumentSingleViewBase::sActualPageNrChanged);
        view->setActualPageNr(4);
        view->setActualPageNr(5);
        QVERIFY(pages.wait(1000));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0), QVariantList({3, 4}));
        QCOMPARE(pages.at(1), QVariantList({4, 5}));
    }

    // Stepping goes to the neighbouring preset even from between two: from 0.7 up to 0.75 and down
    // to 0.667. Direction 0 makes no step, so those rows show the limits 0.01 and 80 being applied
    // by setZoom() alone.
    void zoomIsClampedAndStepped_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.5 up") << 0.5 << 1 << 0.667;
        QTest::newRow("0.5 down") << 0.5 << -1 << 0.33;
        QTest::newRow("0.7 up") << 0.7 << 1 << 0.75;
        QTest::newRow("0.7 down") << 0.7 << -1 << 0.667;
        QTest::newRow("80 up stays") << 80.0 << 1 << 80.0;
        QTest::newRow("0.01 down stays") << 0.01 << -1 << 0.01;
        QTest::newRow("above the top is clamped") << 100.0 << 0 << 80.0;
        QTest::newRow("below the bottom is clamped") << 0.001 << 0 << 0.01;
    }

    void zoomIsClampedAndStepped()
    {
        QFETCH(double, start);
        QFETCH(int, direction);
        QFETCH(double, expected);
        // Zooming works without a document, so the base class is created with null arguments.
        VyPDFDocumentSingleViewBase view(nullptr, nullptr);
        view.setZoom(start);
        view.stepZoom(direction);
        QCOMPARE(view.zoom(), expected);
    }

    void equalZoomNotifiesNothing()
    {
        VyPDFDocumentSingleViewBase view(nullptr, nullptr);
        QSignalSpy changed(&view, &VyPDFDocumentSingleViewBase::sViewChanged);
        // A difference of one millionth from the fresh view's zoom counts as no change.
        view.setZoom(1.000001);
        // Notifications wait for the event loop. Without this call the count would be 0 even if
        // one had been queued.
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);
    }

    void visiblePagesAndHitTests()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setActualPageNr(3);
        QCOMPARE(view->visiblePages(), QList<int>({3})); // mode 0: the actual page only
        // Far beyond the page: in mode 0 scrolling must not bring another page into view.
        view->scrollTo(QPointF(0, 5000));
        QCOMPARE(view->visiblePages(), QList<int>({3}));

        // The gap between pages 3 and 4 in a continuous layout.
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 1);
        // The new view is built before reset() deletes the old one. The pointer to the old single
        // view is stale from here until it is fetched again.
        docView.reset(makeView());
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 0);
        view = docView->currentSingleView();
        QCOMPARE(view->viewMode(), 1);
        const VyPDFPageLayout &layout = view->pageLayout();
        const QRectF p3 = layout.pageSlots[3].rect, p4 = layout.pageSlots[4].rect;
        // Leaves the last 100 pixels of page 3 at the top of the view, with the gap and the start
        // of page 4 below.
        view->scrollTo(QPointF(0, p3.bottom() - 100));
        const QPointF gapPoint = view->mapPoint(QPointF(p3.center().x(), p3.bottom() + 2), LayoutPx, WidgetPx);
        QCOMPARE(view->pageAtWidgetPos(gapPoint), -1);
        // The point is 2 pixels below page 3, so no page is hit but page 3 is the nearest. Two
        // pixels above page 4 the answer changes to 4.
        QCOMPARE(view->nearestPageAtWidgetPos(gapPoint), 3);
        const QPointF nearFour = view->mapPoint(QPointF(p3.center().x(), p4.top() - 2), LayoutPx, WidgetPx);
        QCOMPARE(view->nearestPageAtWidgetPos(nearFour), 4);
        QCOMPARE(view->pageAtWidgetPos(view->mapPoint(p4.center(), LayoutPx, WidgetPx)), 4);
    }

    // A view scrolled through 300 pages keeps at most its document's page
    // budget loaded; the pages it released load and draw again as they drew.
    void scrollingKeepsTheLoadedPagesWithinTheBudget()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView(300));
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        VyPDFDocument *document = view->pdfDocument();
        document->setPageBudget(6);
        // Taken while page 0 is still loaded, as the reference for how it must look after being
        // released and loaded again.
        const QImage firstPage = view->grabImage(0, QRectF());
        for (int i = 0; i < 300; ++i) {
            view->setActualPageNr(i);
            view->repaint();
            // Pages are counted only once the queued renders have been handled, so that no render
            // of the previous step is left over.
            QVERIFY(settle(view));
            QVERIFY2(document->loadedPageCount() <= 6, qPrintable(QStringLiteral("page %1").arg(i)));
            QVERIFY(document->isPageLoaded(i));
        }
        // Proves that page 0 really was released, without which the comparison at the end would
        // not test a reload.
        QVERIFY(!document->isPageLoaded(0));
        view->setActualPageNr(0);
        view->repaint();
        QVERIFY(settle(view));
        QVERIFY(document->isPageLoaded(0));
        QCOMPARE(view->grabImage(0, QRectF()), firstPage);
    }

    void scrollBarsFollowTheView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView(1));
        VyPDFDocumentScrollView *scroll = docView->scrollViews().first();
        docView->resize(600, 900);
        QTRY_VERIFY(scroll->singleView()->viewportSize().height() > 700);
        // Called directly so that the result does not hang on a notification still waiting in the
        // event loop.
        scroll->updateScrollBars();
        // One page shorter than the view: no vertical bar, maximum 0.
        QVERIFY(scroll->verticalScrollBar()->isHidden());
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    }

    // Runs commands at the root and reads their effect from the view. The results seen here are 0
    // for done, 3 for arguments of the wrong type and 2 when no command is found.
    void commandsReachTheCurrentView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        // The root reaches the view's commands only while the document view is active, as the last
        // check shows.
        docView->setActive(true);
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        QCOMPARE(m_root.executeCommand(VyCommandId::JumpToLastPage, nullptr, nullptr), 0); // last page
        // Page indices start at 0, so the last of ten pages is 9.
        QCOMPARE(view->actualPageNr(), 9);
        QVERIFY(!view->commandManager()->isCommandEnabled(100203));
        VyJumpToPageCommand::Arguments jump;
        jump.pageIndex = 3;
        QCOMPARE(m_root.executeCommand(VyCommandId::JumpToPageNr, &jump, nullptr), 0);
        QCOMPARE(view->actualPageNr(), 3);
        // A plain base object in place of the jump command's own arguments has to be refused, not
        // read as a page number.
        VyCommandArguments foreign;
        QCOMPARE(m_root.executeCommand(VyCommandId::JumpToPageNr, &foreign, nullptr), 3);
        QCOMPARE(m_root.executeCommand(VyCommandId::SplitViewHorizontal, nullptr, nullptr), 0);
        QCOMPARE(docView->splitMode(), 1);
        QCOMPARE(docView->scrollViews().size(), 2);
        // The view commands now reach the new pane only.
        QCOMPARE(m_root.executeCommand(VyCommandId::JumpToLastPage, nullptr, nullptr), 0);
        // The earlier view stays on page 3 while the new pane goes to the last page, so the
        // command reached just one of them.
        QCOMPARE(view->actualPageNr(), 3);
        QCOMPARE(docView->currentSingleView()->actualPageNr(), 9);
        QCOMPARE(m_root.executeCommand(VyCommandId::SplitViewNone, nullptr, nullptr), 0);
        QCOMPARE(docView->splitMode(), 0);
        // Without an active document view nothing is found.
        docView->setActive(false);
        QCOMPARE(m_root.executeCommand(VyCommandId::JumpToLastPage, nullptr, nullptr), 2);
    }

    // Each set bit of the mask puts one button on the toolbar, and the ids are listed in the order
    // the buttons must appear.
    void textSelectToolbarButtons_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("none") << 0 << QList<int>();
        // 449 is 256 + 128 + 64 + 1, that is bits 8, 7, 6 and 0.
        QTest::newRow("default") << 449 << QList<int>({100700, 100706, 100707, 100708});
        // Bit n is the settings dialog's item n: 2 "Strike out text", 3 "Zig-zag underline text".
        QTest::newRow("strike out only") << 4 << QList<int>({100703});
        // Bits 2 and 3 are crossed against the ids: bit 2 gives 100703 and bit 3 gives 100702,
        // while the other bits n give 100700 + n.
        QTest::newRow("zig-zag only") << 8 << QList<int>({100702});
        QTest::newRow("all, strike out before zig-zag")
                << 511 << QList<int>({100700, 100701, 100703, 100702, 100704, 100705, 100706, 100707, 100708});
    }

    void textSelectToolbarButtons()
    {
        QFETCH(int, mask);
        QFETCH(QList<int>, ids);
        vyAppSettings()->setValue(QStringLiteral("view/text_select_toolbar/buttons"), mask);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        // The mask only has to be set while the view is built. It goes back to 449 before anything
        // is checked, so a failing row does not affect later tests.
        vyAppSettings()->setValue(QStringLiteral("view/text_select_toolbar/buttons"), 449);
        QList<int> actual;
        for (QAction *action : docView->currentSingleView()->textSelectToolbar()->actions())
            actual << qobject_cast<VyCommandAction *>(action)->commandId();
        QCOMPARE(actual, ids);
    }

    void textSelectToolbarStaysInsideTheView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        QToolBar *toolbar = view->textSelectToolbar();
        view->setActualPageNr(2);
        // An anchor at the very top of the page: the toolbar stands at y = 0.
        int page = 2;
        // The anchor is kept in page coordinates, so the widget's top edge is converted for page 2
        // first.
        const QPointF top = view->mapPoint(QPointF(view->width() / 2, 0), WidgetPx, PdfUserSpace, &page);
        view->setTextSelectToolbarAnchor(2, top);
        view->setTextSelectToolbarShown(true);
        QVERIFY(toolbar->isVisible());
        QCOMPARE(toolbar->y(), 0);
        // The toolbar must not run over the right edge either.
        QVERIFY(toolbar->x() + toolbar->width() <= view->width());
        // An anchor on a page that is not shown hides it.
        view->setTextSelectToolbarAnchor(5, top);
        // The toolbar is hidden although it is still switched on. Anchoring it to the visible page
        // again brings it back without another call to show it.
        QVERIFY(!toolbar->isVisible());
        view->setTextSelectToolbarAnchor(2, top);
        QVERIFY(toolbar->isVisible());
        view->setTextSelectToolbarShown(false);
        QVERIFY(!toolbar->isVisible());
    }

    void tabTitle()
    {
        // Made from a name and a page size, so there is no file behind this title.
        VyPDFDocumentView fresh(nullptr, new VyPDFDocument(QStringLiteral("Report"), {QSizeF(100, 100)}), &m_root);
        fresh.document()->setModified(true);
        QCOMPARE(fresh.title(false, true, true), QStringLiteral("Report*"));
        QCOMPARE(fresh.title(false, false, false), QStringLiteral("Report"));

        VyTestPdfPage page;
        // Two dots in the name, so that a title cut at the first one would be noticed.
        const QString dotted = m_dir.filePath(QStringLiteral("b.c.pdf"));
        const QString bare = m_dir.filePath(QStringLiteral("README"));
        QVERIFY(vyWriteTestPdf(dotted, {page}) && vyWriteTestPdf(bare, {page}));
        VyPDFDocumentView withDots(nullptr, new VyPDFDocument(dotted, QString(), nullptr), &m_root);
        QCOMPARE(withDots.title(false, true, false), QStringLiteral("b.c.pdf"));
        // The first argument asks for the whole path in place of the file name.
        QCOMPARE(withDots.title(true, false, false), dotted);
        VyPDFDocumentView withoutDot(nullptr, new VyPDFDocument(bare, QString(), nullptr), &m_root);
        QCOMPARE(withoutDot.title(false, false, false), QStringLiteral("README."));
    }

    void snapshotsOfTheView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // Mode 0 takes the whole visible area and needs no rectangle.
        QCOMPARE(view->snapshotRect(0, QRectF()), QRect(QPoint(0, 0), view->viewportSize()));
        // A rectangle that lies wholly outside the view yields a null result, and so does the
        // image taken from it further down.
        QVERIFY(view->snapshotRect(1, QRectF(-50, -50, 20, 20)).isNull());
        QVERIFY(view->snapshotRect(3, QRectF(0, 0, 10, 10)).isNull());
        // The rectangle is widened to whole pixels: 10.2 goes down to 10 and the far edge 30.2 up
        // to 31, which makes 21 pixels each way.
        QCOMPARE(view->snapshotRect(1, QRectF(10.2, 10.2, 20, 20)), QRect(10, 10, 21, 21));

        // The whole view as an image: transparent where no page is.
        const QImage image = view->grabImage(0, QRectF());
        QCOMPARE(image.size(), view->size());
        // The page is narrower than the view and centred, so the corner pixel lies beside it and
        // must be fully transparent, while the page centre is opaque.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        const QPointF centre = view->mapPoint(view->pageLayout().pageSlots[0].rect.center(), LayoutPx, WidgetPx);
        QCOMPARE(qAlpha(image.pixel(centre.toPoint())), 255);
        QVERIFY(view->grabImage(1, QRectF(-50, -50, 20, 20)).isNull());
    }

    void snapshotOfTwoPagesTakesTheLargerPart()
    {
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 1);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 0);
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        const VyPDFPageLayout &layout = view->pageLayout();
        // Keeps the last 100 pixels of page 0 in view, so both pages and the gap can be spanned.
        view->scrollTo(QPointF(0, layout.pageSlots[0].rect.bottom() - 100));
        const QPointF gapTop = view->mapPoint(QPointF(0, layout.pageSlots[0].rect.bottom()), LayoutPx, WidgetPx);
        // The selection starts 5 pixels in from this edge and is 50 wide, so it stays within the
        // pages sideways.
        const QPointF pageLeft = view->mapPoint(layout.pageSlots[1].rect.topLeft(), LayoutPx, WidgetPx);
        // 30 pixels of page 0, then the gap, then 60 pixels of page 1.
        const QRectF span(pageLeft.x() + 5, gapTop.y() - 30, 50, 30 + 10 + 60);
        // Mode 2 keeps one page of a selection across several. Page 1 has 60 pixels of it and page
        // 0 only 30, so the result starts at the top of page 1 and loses the gap and the upper
        // part.
        const QRect part = view->snapshotRect(2, span);
        QCOMPARE(part.top(), qRound(pageLeft.y()));
        QCOMPARE(part.height(), 60);
    }

    void floatingLayoutNarrowerThanTheViewIsCentred()
    {
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 1);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 0);
        docView->resize(1200, 400);
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // The size reaches the inner view through the layouts, so it is waited for before the
        // centring is measured.
        QTRY_VERIFY(view->width() > 1000);
        const VyPDFPageLayout &layout = view->pageLayout();
        const QPointF left = view->mapPoint(QPointF(0, 0), LayoutPx, WidgetPx);
        // Half the spare width lies on the left: a viewport of 1180 and a layout of 220 would give
        // 590 - 110 = 480.
        QCOMPARE(left.x(), view->viewportSize().width() / 2.0 - layout.size.width() / 2);
        // Scrolling sideways changes nothing that is shown.
        view->scrollTo(QPointF(100, view->scrollPosition().y()));
        // There is nothing to scroll to sideways, so the requested 100 is turned into 0 and the
        // centring is kept.
        QCOMPARE(view->scrollPosition().x(), 0.0);
        QCOMPARE(view->mapPoint(QPointF(0, 0), LayoutPx, WidgetPx).x(), left.x());
    }

    void scrollBarWheelAndSplitHandles()
    {
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 1);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 0);
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setViewConstraint(0); // a fixed zoom, not refitted on resizes
        // The 200 pt page becomes 600 pixels wide, more than the view, so the horizontal bar is
        // needed.
        view->setZoom(3.0);
        QCoreApplication::processEvents();
        VyPDFDocumentScrollView *scroll = docView->scrollViews().first();
        scroll->updateScrollBars();
        QVERIFY(scroll->horizontalScrollBar()->isVisible());
        const QPointF before = view->scrollPosition();
        // A vertical wheel turn over the horizontal bar scrolls sideways.
        QWheelEvent wheel(QPointF(5, 5), scroll->horizontalScrollBar()->mapToGlobal(QPoint(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll->horizontalScrollBar(), &wheel);
        // An angle of -120 is one notch of a common wheel. It moves the view 75 pixels to the
        // right and leaves the vertical position alone.
        QCOMPARE(view->scrollPosition().x(), before.x() + 75);
        QCOMPARE(view->scrollPosition().y(), before.y());

        scroll->setSplitHandlesEnabled(false);
        // Disabled handles shrink to nothing. A press sent to one directly must not start a drag
        // either.
        QCOMPARE(scroll->horizontalSplitHandle()->width(), 0);
        QCOMPARE(scroll->verticalSplitHandle()->height(), 0);
        QTest::mousePress(scroll->horizontalSplitHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
        QCOMPARE(docView->splitDragMode(), 0);
        scroll->setSplitHandlesEnabled(true);
        QCOMPARE(scroll->horizontalSplitHandle()->width(), 10);
        QTest::mousePress(scroll->horizontalSplitHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        // The press alone starts the drag and shows the preview. The release at the same spot has
        // to clear both.
        QCOMPARE(docView->splitDragMode(), 1);
        QVERIFY(view->splitPreview().visible);
        QTest::mouseRelease(scroll->horizontalSplitHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(docView->splitDragMode(), 0);
        QVERIFY(!view->splitPreview().visible);
    }

    // In page modes the bar's range comes from the row being shown plus one page gap on either
    // side.
    void horizontalBarSpansTheCurrentRowInPageModes()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setViewConstraint(0); // a fixed zoom, not refitted on resizes
        view->setZoom(3.0);
        QCoreApplication::processEvents();
        VyPDFDocumentScrollView *scroll = docView->scrollViews().first();
        scroll->updateScrollBars();
        const double gap = vySettingInt(QStringLiteral("view/page_gap"));
        const QRectF row = view->pageLayout().rows[0].contentRect;
        // Both ends are rounded outwards so that the margins can be reached in full. A row from 10
        // to 610 with a gap of 10 in a 400 pixel viewport gives 0 to 220.
        QCOMPARE(scroll->horizontalScrollBar()->minimum(), int(std::floor(row.left() - gap)));
        QCOMPARE(scroll->horizontalScrollBar()->maximum(),
                 int(std::ceil(row.right() + gap - view->viewportSize().width())));
    }

    void rulerMarkerFollowsThePointer()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        docView->setRulersVisible(true);
        VyPDFDocumentScrollView *scroll = docView->scrollViews().first();
        QVERIFY(scroll->horizontalRuler()->isVisible() && scroll->cornerRuler()->isVisible());
        // The events are sent by hand and handled before sendEvent() returns, so the test does not
        // depend on where the real pointer is.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(scroll->singleView(), &enter);
        QVERIFY(scroll->horizontalRuler()->mouseInView());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(scroll->singleView(), &leave);
        QVERIFY(!scroll->horizontalRuler()->mouseInView());
        QVERIFY(!scroll->verticalRuler()->mouseInView());
        // Painting with and without the marker runs through the labels.
        QVERIFY(!scroll->verticalRuler()->grab().isNull());
    }

    // A file with a PDF header but no usable body gives a view with no pages. The queries must
    // then answer with -1, an empty list or the identity, and painting must leave the background
    // grey.
    void documentThatDidNotLoadShowsNothing()
    {
        const QString path = m_dir.filePath(QStringLiteral("damaged.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.7\nthis is not a PDF body\n");
        // Closing writes the buffered text out before the document opens the file.
        file.close();
        QScopedPointer<VyPDFDocumentView> docView(
                new VyPDFDocumentView(nullptr, new VyPDFDocument(path, QString(), nullptr), &m_root));
        docView->resize(300, 300);
        docView->show();
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        QCOMPARE(view->pageLayout().pageCount, 0);
        QCOMPARE(view->nearestPageAt(QPointF(10, 10)), -1);
        QCOMPARE(view->pageAtWidgetPos(QPointF(10, 10)), -1);
        // A target beyond the end is ignored and the page index stays 0, even though there is no
        // page 0.
        view->gotoPage(4, -1, true, true, true);
        QCOMPARE(view->actualPageNr(), 0);
        QVERIFY(view->visiblePages().isEmpty());
        QVERIFY(view->pageToViewTransform(0, false).isIdentity());
        // Both renderers are tried, each swapped in by the paint inside grab(). The loop ends on
        // true, which leaves asynchronous rendering set afterwards.
        for (bool async : {false, true}) {
            vyAppSettings()->setValue(QStringLiteral("view/render_async"), async);
            const QImage image = view->grab().toImage();
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::gray));
        }
    }

    // unitPx is the size of one unit in pixels. At zoom 1 a centimetre is about 28.3 pixels, too
    // little for ten subdivisions of 3 pixels, so the step grows to 5 cm.
    void rulerSteps_data()
    {
        QTest::addColumn<double>("unitPx");
        QTest::addColumn<int>("subdivisions");
        QTest::addColumn<double>("step");
        QTest::addColumn<bool>("halfLabels");
        QTest::newRow("cm at zoom 1") << 72.0 / 2.54 << 10 << 5.0 << true;
        QTest::newRow("inch at zoom 1") << 72.0 << 8 << 1.0 << true;
        QTest::newRow("mm at zoom 1") << 72.0 / 25.4 << 10 << 25.0 << true;
        QTest::newRow("pt at zoom 1") << 1.0 << 12 << 36.0 << false;
    }

    void rulerSteps()
    {
        QFETCH(double, unitPx);
        QFETCH(int, subdivisions);
        QFETCH(double, step);
        QFETCH(bool, halfLabels);
        // Start values that match no row, so a function that leaves the step unset fails the test.
        double d = 0, px = 0;
        bool half = false;
        VyPDFDocumentRulerView::rulerStep(unitPx, subdivisions, &d, &px, &half);
        QCOMPARE(d, step);
        QCOMPARE(half, halfLabels);
        // Subdivisions must stay at least 3 pixels apart. Points just meet this: 36 units of 1
        // pixel for 12 subdivisions.
        QVERIFY(px >= 3.0 * subdivisions);
    }

    // Labels use a comma, show only the decimals they need and drop the sign, so -7.5 reads 7,5 on
    // the far side of zero.
    void rulerLabels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 10.0 << "10";
        QTest::newRow("half") << 2.5 << "2,5";
        QTest::newRow("quarter") << 1.25 << "1,25";
        QTest::newRow("no minus sign") << -7.5 << "7,5";
    }

    void rulerLabels()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(VyPDFDocumentRulerView::labelText(value), text);
    }
};

// Each of the two test files has its own main() through this macro, so they are built as separate
// programs.
QTEST_MAIN(TstVyPDFSingleView)
#include "tst_vypdfsingleview.moc"
