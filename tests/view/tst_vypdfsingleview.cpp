#include "VyPDFDocumentScrollView.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewCommands.h"
#include "VyPDFViewEnv.h"
#include "VyViewTestPdf.h"

#include "VyCommandAction.h"
#include "VyCommandManager.h"
#include "VyInputWidgets.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QSignalSpy>
#include <QToolBar>
#include <QTemporaryDir>
#include <QtTest>



class TstVyPDFSingleView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    VyCommandManager m_root;

    // A document view over ten 200 × 300 pt pages, shown 400 × 300 pixels.
    VyPDFDocumentView* makeView(int pages = 10)
    {
        const QString path = m_dir.filePath(QStringLiteral("pages%1.pdf").arg(pages));
        if (!QFile::exists(path)) {
            QList<VyViewTestPage> list;
            for (int i = 0; i < pages; ++i) {
                VyViewTestPage p;
                p.content = vyTestPageContent(i);
                list << p;
            }
            vyWriteTestPdf(path, list);
        }
        auto* view = new VyPDFDocumentView(nullptr, new VyPDFDocument(path, QString(), nullptr), &m_root);
        QSignalSpy settled(view->currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
        view->resize(420, 320);
        view->show();
        // The first resize reaches the listeners at the end of its turn.
        if (!QTest::qWaitForWindowExposed(view) || !settled.wait(1000))
            qWarning("view did not settle");
        return view;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        qRegisterMetaType<VyPDFViewChangeCauses>("VyPDFViewChangeCauses");
        qRegisterMetaType<VyPDFDocumentSingleView*>("VyPDFDocumentSingleView*");
    }

    void changesOfOneTurnReachListenersOnce()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView* view = docView->currentSingleView();
        QSignalSpy changed(view, &VyPDFDocumentSingleViewBase::sViewChanged);
        QSignalSpy forwarded(docView.data(), &VyPDFDocumentView::sSingleView_ViewChanged);
        for (int i = 1; i <= 5; ++i)
            view->notifyViewChanged(ViewScrolled);
        view->setZoom(1.5);
        QCOMPARE(changed.size(), 0);  // not before the turn ends
        // One notification for the whole turn. (Later turns may bring more: a
        // scroll bar appearing resizes the view.)
        QVERIFY(changed.wait(1000));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<VyPDFViewChangeCauses>(),
                 VyPDFViewChangeCauses(ViewScrolled | ViewZoomed));
        QCOMPARE(forwarded.size(), 1);
        QCOMPARE(forwarded.first().at(0).value<VyPDFDocumentSingleView*>(), view);
        QCOMPARE(forwarded.first().at(1).toBool(), true);
    }

    void pageChangesFollowInOrder()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView* view = docView->currentSingleView();
        view->setActualPageNr(3);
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
        VyPDFDocumentSingleViewBase view(nullptr, nullptr);
        view.setZoom(start);
        view.stepZoom(direction);
        QCOMPARE(view.zoom(), expected);
    }

    void equalZoomNotifiesNothing()
    {
        VyPDFDocumentSingleViewBase view(nullptr, nullptr);
        QSignalSpy changed(&view, &VyPDFDocumentSingleViewBase::sViewChanged);
        view.setZoom(1.000001);
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);
    }

    void visiblePagesAndHitTests()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView* view = docView->currentSingleView();
        view->setActualPageNr(3);
        QCOMPARE(view->visiblePages(), QList<int>({3}));  // mode 0: the actual page only
        view->scrollTo(QPointF(0, 5000));
        QCOMPARE(view->visiblePages(), QList<int>({3}));

        // The gap between pages 3 and 4 in a continuous layout.
        vyViewSettings()->setValue(QStringLiteral("view/default_view_mode"), 1);
        docView.reset(makeView());
        vyViewSettings()->setValue(QStringLiteral("view/default_view_mode"), 0);
        view = docView->currentSingleView();
        QCOMPARE(view->viewMode(), 1);
        const VyPDFPageLayout& layout = view->pageLayout();
        const QRectF p3 = layout.pageSlots[3].rect, p4 = layout.pageSlots[4].rect;
        view->scrollTo(QPointF(0, p3.bottom() - 100));
        const QPointF gapPoint = view->mapPoint(QPointF(p3.center().x(), p3.bottom() + 2), LayoutPx, WidgetPx);
        QCOMPARE(view->pageAtWidgetPos(gapPoint), -1);
        QCOMPARE(view->nearestPageAtWidgetPos(gapPoint), 3);
        const QPointF nearFour = view->mapPoint(QPointF(p3.center().x(), p4.top() - 2), LayoutPx, WidgetPx);
        QCOMPARE(view->nearestPageAtWidgetPos(nearFour), 4);
        QCOMPARE(view->pageAtWidgetPos(view->mapPoint(p4.center(), LayoutPx, WidgetPx)), 4);
    }

    void scrollBarsFollowTheView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView(1));
        VyPDFDocumentScrollView* scroll = docView->scrollViews().first();
        docView->resize(600, 900);
        QTRY_VERIFY(scroll->singleView()->viewportSize().height() > 700);
        scroll->updateScrollBars();
        // One page shorter than the view: no vertical bar, maximum 0.
        QVERIFY(scroll->verticalScrollBar()->isHidden());
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    }

    void commandsReachTheCurrentView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        docView->setActive(true);
        VyPDFDocumentSingleView* view = docView->currentSingleView();
        QCOMPARE(m_root.executeCommand(100204, nullptr, nullptr), 0);  // last page
        QCOMPARE(view->actualPageNr(), 9);
        QVERIFY(!view->commandManager()->isCommandEnabled(100203));
        VyJumpToPageCommand::Arguments jump;
        jump.pageIndex = 3;
        QCOMPARE(m_root.executeCommand(100202, &jump, nullptr), 0);
        QCOMPARE(view->actualPageNr(), 3);
        VyCommandArguments foreign;
        QCOMPARE(m_root.executeCommand(100202, &foreign, nullptr), 3);
        QCOMPARE(m_root.executeCommand(200001, nullptr, nullptr), 0);
        QCOMPARE(docView->splitMode(), 1);
        QCOMPARE(docView->scrollViews().size(), 2);
        // The view commands now reach the new pane only.
        QCOMPARE(m_root.executeCommand(100204, nullptr, nullptr), 0);
        QCOMPARE(view->actualPageNr(), 3);
        QCOMPARE(docView->currentSingleView()->actualPageNr(), 9);
        QCOMPARE(m_root.executeCommand(200000, nullptr, nullptr), 0);
        QCOMPARE(docView->splitMode(), 0);
        // Without an active document view nothing is found.
        docView->setActive(false);
        QCOMPARE(m_root.executeCommand(100204, nullptr, nullptr), 2);
    }

    void textSelectToolbarButtons_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("none") << 0 << QList<int>();
        QTest::newRow("default") << 449 << QList<int>({100700, 100706, 100707, 100708});
        QTest::newRow("all, strike out before zig-zag")
            << 511 << QList<int>({100700, 100701, 100703, 100702, 100704, 100705, 100706, 100707, 100708});
    }

    void textSelectToolbarButtons()
    {
        QFETCH(int, mask);
        QFETCH(QList<int>, ids);
        vyViewSettings()->setValue(QStringLiteral("view/text_select_toolbar/buttons"), mask);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        vyViewSettings()->setValue(QStringLiteral("view/text_select_toolbar/buttons"), 449);
        QList<int> actual;
        for (QAction* action : docView->currentSingleView()->textSelectToolbar()->actions())
            actual << qobject_cast<VyCommandAction*>(action)->commandId();
        QCOMPARE(actual, ids);
    }

    void textSelectToolbarStaysInsideTheView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView* view = docView->currentSingleView();
        QToolBar* toolbar = view->textSelectToolbar();
        view->setActualPageNr(2);
        // An anchor at the very top of the page: the toolbar stands at y = 0.
        int page = 2;
        const QPointF top = view->mapPoint(QPointF(view->width() / 2, 0), WidgetPx, PdfUserSpace, &page);
        view->setTextSelectToolbarAnchor(2, top);
        view->setTextSelectToolbarShown(true);
        QVERIFY(toolbar->isVisible());
        QCOMPARE(toolbar->y(), 0);
        QVERIFY(toolbar->x() + toolbar->width() <= view->width());
        // An anchor on a page that is not shown hides it.
        view->setTextSelectToolbarAnchor(5, top);
        QVERIFY(!toolbar->isVisible());
        view->setTextSelectToolbarAnchor(2, top);
        QVERIFY(toolbar->isVisible());
        view->setTextSelectToolbarShown(false);
        QVERIFY(!toolbar->isVisible());
    }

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
        double d = 0, px = 0;
        bool half = false;
        VyPDFDocumentRulerView::rulerStep(unitPx, subdivisions, &d, &px, &half);
        QCOMPARE(d, step);
        QCOMPARE(half, halfLabels);
        QVERIFY(px >= 3.0 * subdivisions);
    }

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

QTEST_MAIN(TstVyPDFSingleView)
#include "tst_vypdfsingleview.moc"
