/*
 * Exercises a document view as a real, exposed window over a three-page PDF and checks what gets
 * painted, how splitting and paging behave, and how rendering stops. initTestCase() writes the PDF
 * that the views of all tests load, and openView() builds most of those views from settings it
 * changes only around the constructor. The setting view/render_async picks the immediate or the
 * asynchronous renderer at the next paint, so tests set it first and then call repaint() or
 * grab(). Several tests block rendering on purpose: areas drawn while it is blocked come out
 * without page content, which tells newly rendered pixels from kept ones.
 */
#include "VyPDFDocumentScrollView.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"
#include "VyPDFViewRenderer.h"
#include "VyViewTestUtil.h"

#include "VyCommandManager.h"
#include "VyModalLoop.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QElapsedTimer>
#include <memory>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, which then runs once for each row.
class TstVyPDFDocumentViewWindow : public QObject
{
    Q_OBJECT

private:
    // Holds the test PDF and removes it from disk when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
    // The views are given its address. As a member it outlives the views that the tests create and
    // delete.
    VyCommandManager m_root;

    // Returns a shown view of 500 × 900 pixels that has no parent, so the caller must delete it. A
    // window that does not get exposed gives only a warning, and the view is returned all the
    // same.
    VyPDFDocumentView *openView(int viewMode = 1)
    {
        // Both defaults have to be in place before the constructor runs, because they are put back
        // directly after it.
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), viewMode);
        // At 100 % without a constraint that would refit the zoom.
        const QVariant defaultZoom = vyAppSettings()->value(QStringLiteral("view/default_zoom"));
        vyAppSettings()->setValue(QStringLiteral("view/default_zoom"), 0);
        auto *view = new VyPDFDocumentView(nullptr, new VyPDFDocument(m_path, QString(), nullptr), &m_root);
        vyAppSettings()->setValue(QStringLiteral("view/default_zoom"), defaultZoom);
        // The view mode goes back to 0, not to the value found before, so a test that needs
        // another mode has to ask for it on each call.
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 0);
        view->resize(500, 900);
        view->show();
        if (!QTest::qWaitForWindowExposed(view))
            qWarning("document view not exposed");
        return view;
    }

    // Does not touch a renderer that already exists. An open view takes up the new value when it
    // next paints.
    static void setAsync(bool async) { vyAppSettings()->setValue(QStringLiteral("view/render_async"), async); }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase() keeps Qt Test from running the test functions, so they
        // can rely on the file and the environment being there.
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        // The signal spies can record an argument only if its type is known to the meta-object
        // system under the name used in the signal.
        qRegisterMetaType<VyPDFDocumentSingleView *>("VyPDFDocumentSingleView*");
        m_path = m_dir.filePath(QStringLiteral("three.pdf"));
        QList<VyTestPdfPage> pages;
        for (int i = 0; i < 3; ++i) {
            VyTestPdfPage p;
            // Three pages of 150 pt make 450 pt stacked, so at 100 % they fit with their gaps into
            // the 900 pixels openView() gives the window.
            p.mediaBox = QRectF(0, 0, 200, 150);
            p.content = vyTestPageContent(i);
            pages << p;
        }
        QVERIFY(vyWriteTestPdf(m_path, pages));
    }

    // Runs after each test function and each data row, also after a failed one, so a test that
    // chose immediate rendering does not pass that choice on.
    void cleanup() { setAsync(true); }

    // Fit to width (or the whole page) as the default zoom opens the
    // document at the top of its first page, in every view mode.
    void fittedViewOpensAtTheTop_data()
    {
        QTest::addColumn<int>("viewMode");
        // The value written to view/default_zoom: 2 fits the width and 1 the whole page, while
        // openView() uses 0 for no constraint.
        QTest::addColumn<int>("constraint");
        QTest::newRow("continuous, fit width") << 1 << 2;
        QTest::newRow("single page, fit width") << 0 << 2;
        QTest::newRow("continuous, fit page") << 1 << 1;
    }

    void fittedViewOpensAtTheTop()
    {
        QFETCH(int, viewMode);
        QFETCH(int, constraint);
        const QVariant defaultZoom = vyAppSettings()->value(QStringLiteral("view/default_zoom"));
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), viewMode);
        vyAppSettings()->setValue(QStringLiteral("view/default_zoom"), constraint);
        // Built by hand because openView() would force the default zoom to 0 and show the window
        // at its final size straight away.
        QScopedPointer<VyPDFDocumentView> docView(
                new VyPDFDocumentView(nullptr, new VyPDFDocument(m_path, QString(), nullptr), &m_root));
        vyAppSettings()->setValue(QStringLiteral("view/default_zoom"), defaultZoom);
        vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 0);
        // Grown to its size in steps, as a window being laid out and shown.
        for (const QSize &size : {QSize(200, 200), QSize(350, 500), QSize(500, 900)}) {
            docView->resize(size);
            // Gives work posted for one size the chance to run before the next size is set.
            QCoreApplication::processEvents();
        }
        docView->show();
        QVERIFY(QTest::qWaitForWindowExposed(docView.data()));
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // The page is 200 pt wide, the view 500 px: the fit enlarged it.
        QTRY_VERIFY(view->zoom() > 1.2);
        // Must be exactly zero: the fuzzy comparison of doubles has no tolerance around 0.
        QCOMPARE(view->scrollPosition().y(), 0.0);
        QVERIFY(view->pageLayout().pageSlots.first().rect.top() >= 0);
    }

    void asyncAndImmediateRenderingLookTheSame()
    {
        QScopedPointer<VyPDFDocumentView> docView(openView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // With two pages in sight the comparison covers more than a single page image.
        QVERIFY(view->visiblePages().size() >= 2);
        // The pages fit: once the scroll bars are gone the view fills its pane.
        QTRY_COMPARE(view->size(), docView->scrollViews().first()->size());

        setAsync(false);
        // grab() paints the widget, and this paint is what swaps in the immediate renderer. The
        // picture is complete when the call returns.
        const QImage immediate = view->grab().toImage();
        QVERIFY(qobject_cast<VyPDFViewImmediateRenderer *>(view->renderer()));
        // Something of the pages is there, not only the grey background.
        const QPoint pageCentre =
                view->mapPoint(view->pageLayout().pageSlots[0].rect.center(), LayoutPx, WidgetPx).toPoint();
        // Guards the comparison below, which two empty views would pass as well.
        QVERIFY(immediate.pixelColor(pageCentre) != QColor(Qt::gray));

        setAsync(true);
        view->requestRepaint(true, false, nullptr);
        QImage async;
        // Each poll paints and grabs again, since the pages arrive from the render thread bit by
        // bit. The images have to agree in every pixel within ten seconds.
        const bool same = QTest::qWaitFor([&] { return (async = view->grab().toImage()) == immediate; }, 10000);
        QVERIFY2(same, "the asynchronous renderer's image differs from the immediate one");
        QVERIFY(qobject_cast<VyPDFViewAsyncRenderer *>(view->renderer()));
    }

    // repaint() paints before it returns, so the kind of renderer can be checked on the next line
    // without running the event loop. The swap is tried in both directions.
    void changedSettingSwapsTheRendererAtTheNextPaint()
    {
        setAsync(true);
        QScopedPointer<VyPDFDocumentView> docView(openView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->repaint();
        QVERIFY(qobject_cast<VyPDFViewAsyncRenderer *>(view->renderer()));

        setAsync(false);
        QVERIFY(qobject_cast<VyPDFViewAsyncRenderer *>(view->renderer())); // not before the paint
        view->repaint();
        QVERIFY(qobject_cast<VyPDFViewImmediateRenderer *>(view->renderer()));

        setAsync(true);
        view->repaint();
        QVERIFY(qobject_cast<VyPDFViewAsyncRenderer *>(view->renderer()));
    }

    void closingWhileTheRenderThreadWorksReturnsAtOnce()
    {
        setAsync(true);
        // A plain pointer, because the deletion itself is what gets timed.
        VyPDFDocumentView *docView = openView();
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->repaint();
        auto *renderer = qobject_cast<VyPDFViewAsyncRenderer *>(view->renderer());
        QVERIFY(renderer);
        // Turns null when the thread object is destroyed, so the end of the worker can still be
        // seen after the view and its renderer are gone.
        QPointer<QThread> thread = renderer->pageRenderer().thread();
        QVERIFY(thread);

        // The engine is busy: the worker waits inside its job for the lock.
        VyPDFLibraryLock *engine = VyPDFLibrary::instance()->engineLock();
        // Taken on the thread that later deletes the view. A destructor that waited for the worker
        // to finish its job would hang here, as the lock is released only after the deletion.
        engine->lock();
        view->requestRepaint(true, false, nullptr);
        view->repaint();
        QElapsedTimer timer;
        timer.start();
        delete docView;
        const qint64 elapsed = timer.elapsed();
        // Must come before the check: a failing QVERIFY2 returns from the function and would leave
        // the engine locked.
        engine->unlock();
        QVERIFY2(elapsed < 500, qPrintable(QStringLiteral("closing took %1 ms").arg(elapsed)));
        // Only now can the worker get the lock and finish. The macro runs the event loop
        // meanwhile, so a deferred deletion of the thread object is carried out too.
        QTRY_VERIFY(thread.isNull());
    }

    void immediateRendererScrollsThePixmap_data()
    {
        QTest::addColumn<int>("viewMode");
        QTest::addColumn<bool>("alsoZoom");
        QTest::addColumn<bool>("alsoTurnPage");
        // True where the old picture is moved and only the uncovered strip is drawn, false where
        // the whole pixmap is drawn anew. A page change forces a full drawing in page mode, where
        // another page comes into view, but not in continuous mode.
        QTest::addColumn<bool>("onlyStripRendered");
        QTest::newRow("pure scroll") << 1 << false << false << true;
        QTest::newRow("scroll and zoom") << 1 << true << false << false;
        QTest::newRow("scroll and page change, continuous") << 1 << false << true << true;
        QTest::newRow("scroll and page change, page mode") << 0 << false << true << false;
    }

    // Scrolls by 10 pixels while rendering is blocked and follows one spot of the page. What stood
    // at x + 10 before must stand at x afterwards if the pixmap was moved: in a view 280 wide,
    // pixel 150 goes to 140.
    void immediateRendererScrollsThePixmap()
    {
        QFETCH(int, viewMode);
        QFETCH(bool, alsoZoom);
        QFETCH(bool, alsoTurnPage);
        QFETCH(bool, onlyStripRendered);
        setAsync(false);
        QScopedPointer<VyPDFDocumentView> docView(openView(viewMode));
        docView->resize(300, 200); // smaller than a page: room to scroll
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setZoom(3.0);
        QTRY_VERIFY(view->pageLayout().size.width() > view->width() + 20);
        // Starts 20 pixels inside the page, which is 600 pixels wide at zoom 3. The view then lies
        // within the page and a further 10 pixels to the right are not cut short by the scroll
        // range.
        view->scrollTo(QPointF(view->pageLayout().pageSlots[0].rect.left() + 20, 30));
        view->repaint();
        const QImage before = view->grab().toImage();

        // While rendering is blocked, whatever is rendered anew shows the
        // background only; what was scrolled keeps the page image.
        VyPDFRenderBlocker blocker;
        view->scrollTo(view->scrollPosition() + QPointF(10, 0));
        // Widens the 600 pixel page by only 0.02 pixels, so the picture would look the same, yet
        // it has to count as a zoom and cause a full drawing.
        if (alsoZoom)
            view->setZoom(3.0001);
        if (alsoTurnPage)
            view->setActualPageNr(1);
        view->repaint();
        const QImage after = view->grab().toImage();
        const int x = view->width() / 2, y = view->height() / 2;
        // If the reference pixel were grey itself, the next comparison would match even after
        // everything had been drawn anew.
        QVERIFY(before.pixelColor(x + 10, y) != QColor(Qt::gray));
        QCOMPARE(after.pixelColor(x, y) == before.pixelColor(x + 10, y), onlyStripRendered);
        // Five pixels from the right edge lies inside the 10 pixel strip the scroll uncovered, so
        // it is drawn while blocked in all rows.
        QCOMPARE(after.pixelColor(view->width() - 5, y), QColor(Qt::gray));
    }

    // A repaint limited to a small rectangle is still pending when the view changes its size. The
    // whole view must then be rendered, which shows as the page centre turning grey under the
    // blocker.
    void resizingRendersEverythingDespitePendingRects()
    {
        setAsync(false);
        QScopedPointer<VyPDFDocumentView> docView(openView(1));
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->repaint();
        const QPoint centre =
                view->mapPoint(view->pageLayout().pageSlots[0].rect.center(), LayoutPx, WidgetPx).toPoint();
        QVERIFY(view->grab().toImage().pixelColor(centre) != QColor(Qt::gray));

        VyPDFRenderBlocker blocker; // whatever is rendered now shows the background
        const QList<QRectF> corner {QRectF(0, 0, 5, 5)};
        view->requestRepaint(false, true, &corner);
        view->repaint();
        QVERIFY(view->grab().toImage().pixelColor(centre) != QColor(Qt::gray)); // only the corner
        // Asked for again with no paint in between, so that the rectangle is still waiting when
        // the resize arrives.
        view->requestRepaint(false, true, &corner);
        const QSize old = view->size();
        docView->resize(docView->width() + 40, docView->height());
        QTRY_VERIFY(view->size() != old);
        view->repaint();
        // Mapped anew, because the page may stand elsewhere in the wider view.
        const QPoint moved =
                view->mapPoint(view->pageLayout().pageSlots[0].rect.center(), LayoutPx, WidgetPx).toPoint();
        QCOMPARE(view->grab().toImage().pixelColor(moved), QColor(Qt::gray));
    }

    void rotatingTheViewDropsCachedImages()
    {
        setAsync(true);
        QScopedPointer<VyPDFDocumentView> docView(openView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->repaint();
        auto *renderer = qobject_cast<VyPDFViewAsyncRenderer *>(view->renderer());
        QVERIFY(renderer);
        auto cacheSize = [renderer] {
            // The render thread works on the same cache, so its size is read under the renderer's
            // mutex.
            const std::lock_guard<std::mutex> locker(renderer->pageRenderer().mutex());
            return renderer->pageRenderer().cache().size();
        };
        QTRY_VERIFY(cacheSize() > 0);
        // The causes are handed straight to the renderer, without turning the view. Combined with
        // a scroll the rotation must leave the cache alone.
        renderer->viewChanged(ViewScrolled | ViewRotated);
        QVERIFY(cacheSize() > 0); // only a rotation alone
        renderer->viewChanged(ViewRotated);
        // Checked without waiting: the cache has to be empty by the time viewChanged() returns.
        QCOMPARE(cacheSize(), 0);
    }

    void closingRightAfterJoiningStopsEveryRenderThread()
    {
        setAsync(true);
        VyPDFDocumentView *docView = openView();
        docView->setSplitMode(1, 0.5);
        QList<QPointer<QThread>> threads;
        // Painting makes sure each pane has its own asynchronous renderer, whose thread is noted
        // before the panes go away.
        for (VyPDFDocumentScrollView *pane : docView->scrollViews()) {
            pane->singleView()->repaint();
            auto *renderer = qobject_cast<VyPDFViewAsyncRenderer *>(pane->singleView()->renderer());
            QVERIFY(renderer);
            threads << renderer->pageRenderer().thread();
        }
        QPointer<VyPDFDocumentScrollView> joinedAway = docView->scrollViews().last();
        docView->setSplitMode(0, 0.5); // the other pane is deleted later ...
        // No event loop has run since the join, so the removed pane still exists. This is the
        // state in which the view must clean up after itself.
        QVERIFY(joinedAway);
        delete docView; // ... but the view goes first, and takes it along
        QVERIFY(joinedAway.isNull());
        for (const QPointer<QThread> &thread : threads)
            QTRY_VERIFY(thread.isNull());
    }

    // The single pane has to be current and active without the test activating anything.
    void freshViewShowsItsOnlySingleViewAsCurrent()
    {
        QScopedPointer<VyPDFDocumentView> docView(openView(0));
        const QList<VyPDFDocumentScrollView *> panes = docView->scrollViews();
        QCOMPARE(panes.size(), 1);
        QCOMPARE(docView->currentSingleView(), panes.first()->singleView());
        QVERIFY(panes.first()->singleView()->isActive());
        QCOMPARE(docView->splitMode(), 0);
        QCOMPARE(docView->actionSecurityDecision(3), 0);
    }

    void splitAndJoin()
    {
        QScopedPointer<VyPDFDocumentView> docView(openView(0));
        docView->hideSideMenus(true); // the splitter takes the whole width
        docView->resize(1000, 600);
        // The fraction 0.3 is taken of the splitter's width, so the layout must have reached 1000
        // pixels before the split.
        QTRY_COMPARE(docView->splitter()->width(), 1000);
        VyPDFDocumentSingleView *original = docView->currentSingleView();
        QSignalSpy deactivated(docView.data(), &VyPDFDocumentView::sSingleViewDeactivated);

        docView->setSplitMode(1, 0.3);
        // 300 and 700 asked for; the splitter takes its handle off the panes.
        const QList<int> sizes = docView->splitter()->sizes();
        // Each pane may miss its share by up to one handle width. value() yields 0 for a missing
        // entry, so a failed split ends in the message and not in an index error.
        QVERIFY2(qAbs(sizes.value(0) - 300) <= docView->splitter()->handleWidth()
                         && qAbs(sizes.value(1) - 700) <= docView->splitter()->handleWidth(),
                 qPrintable(QStringLiteral("%1 %2").arg(sizes.value(0)).arg(sizes.value(1))));
        const QList<VyPDFDocumentScrollView *> panes = docView->scrollViews();
        QCOMPARE(panes.size(), 2);
        // The new pane is put first and becomes current, while the existing one moves to the end
        // and loses its active state.
        QCOMPARE(panes.last()->singleView(), original);
        QCOMPARE(docView->currentSingleView(), panes.first()->singleView());
        QVERIFY(!original->isActive());
        // Split handles are off in both panes while the view is split and come back with the join.
        QVERIFY(!panes.first()->splitHandlesEnabled() && !panes.last()->splitHandlesEnabled());

        // Joining keeps the pane created last, here the new left one.
        docView->setSplitMode(0, 0.5);
        QCOMPARE(docView->scrollViews().size(), 1);
        QCOMPARE(docView->scrollViews().first(), panes.first());
        QVERIFY(docView->scrollViews().first()->splitHandlesEnabled());
        QVERIFY(deactivated.size() >= 1);
    }

    // Page Down and Page Up typed into the page view move one screen in
    // every view mode, as the scroll bar's page steps do.
    void pageKeysMoveOneScreen_data()
    {
        QTest::addColumn<int>("viewMode");
        for (int mode = 0; mode <= 5; ++mode)
            QTest::newRow(qPrintable(QStringLiteral("view mode %1").arg(mode))) << mode;
    }

    void pageKeysMoveOneScreen()
    {
        QFETCH(int, viewMode);
        QScopedPointer<VyPDFDocumentView> docView(openView(viewMode));
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // Without this a constraint could refit the zoom and undo the enlargement below.
        view->setViewConstraint(0);
        // Pages far taller than the view: every step stays on the first page.
        view->zoomBy(1, 20.0, nullptr, false);
        view->gotoPage(0, 0, true, true, true);
        view->activateWindow();
        view->setFocus();
        // The window system activates a window in its own time, so focus is waited for before keys
        // are sent.
        QTRY_COMPARE(QApplication::focusWidget(), view);
        // Steps are measured from this position, as the top of the first page need not be at 0 in
        // each mode.
        const double top = view->scrollPosition().y();
        const double screen = view->viewportSize().height();

        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->scrollPosition().y(), top + screen);
        QTest::keyClick(view, Qt::Key_PageDown);
        QCOMPARE(view->scrollPosition().y(), top + 2 * screen);
        QTest::keyClick(view, Qt::Key_PageUp);
        QCOMPARE(view->scrollPosition().y(), top + screen);
        QCOMPARE(view->actualPageNr(), 0);
    }

    // A render that finds rendering blocked (a modal loop runs while the
    // view is laid out and painted) is drawn once the loop has ended,
    // without anything else changing in the view.
    void renderBlockedByAModalLoopIsRedoneAfterIt()
    {
        setAsync(true);
        VyModalLoopNotifier *loops = VyModalLoopNotifier::instance();
        VyPDFLibrary *library = VyPDFLibrary::instance();
        // As the program connects them.
        connect(loops, &VyModalLoopNotifier::sModalLoopStarted, library, &VyPDFLibrary::onModalLoopStarted,
                Qt::UniqueConnection);
        connect(loops, &VyModalLoopNotifier::sModalLoopEnded, library, &VyPDFLibrary::onModalLoopEnded,
                Qt::UniqueConnection);
        // Held by pointer so that the loop can be ended in the middle of the test. A check that
        // fails earlier still ends it on leaving the function.
        auto loop = std::make_unique<VyModalLoopGuard>();
        QVERIFY(library->isRenderingBlocked());
        QScopedPointer<VyPDFDocumentView> docView(openView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->repaint();
        auto *renderer = qobject_cast<VyPDFViewAsyncRenderer *>(view->renderer());
        QVERIFY(renderer);
        // Every job of the painted view has come back, none drawn.
        QTRY_VERIFY([renderer] {
            // The lock is dropped after each poll, which lets the worker go on taking jobs off the
            // list.
            const std::lock_guard<std::mutex> locker(renderer->pageRenderer().mutex());
            return renderer->pageRenderer().jobs().isEmpty();
        }());
        // Handles what is still queued for this thread before the blank picture is taken as the
        // reference.
        QCoreApplication::processEvents();
        const QPoint pageCentre =
                view->mapPoint(view->pageLayout().pageSlots[0].rect.center(), LayoutPx, WidgetPx).toPoint();
        // Read from the renderer and not through grab(), because grabbing paints the view and
        // could itself bring about the new rendering.
        const QImage blank = renderer->pixmap().toImage();
        QCOMPARE(blank.pixelColor(pageCentre), QColor(Qt::white));

        loop.reset();
        QVERIFY(!library->isRenderingBlocked());
        // Nothing is asked of the view: the renderer itself draws again.
        QVERIFY(QTest::qWaitFor([&] { return renderer->pixmap().toImage() != blank; }, 10000));
        // Both objects are shared through instance() and live on after this test, so the
        // connections between them are taken off again.
        disconnect(loops, nullptr, library, nullptr);
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TstVyPDFDocumentViewWindow)
#include "tst_vypdfdocumentview_window.moc"
