/*
 * Tests the magnifier: its window with zoom box, slider, buttons and lock, and the view inside
 * that keeps one point of a page in its centre. A document view supplies the document, and
 * setFocusPoint then tells the magnifier what to show; until both have happened, the tested focus
 * and zoom requests have no effect. Zoom is a factor in the view and a percentage in the controls,
 * so 4.0 appears as 400. Signal spies are set up after pending events have been handled wherever
 * notifications could still be on their way.
 */
#include "VyPDFMagnifyWindow.h"
#include "VyView2TestUtil.h"

#include "VyInputWidgets.h"
#include "VyPDFLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// The tests share the PDF files and the command manager, but each builds its own document view and
// magnifier.
class TstVyViewNavigation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;

    // The caller owns the returned view, which is already shown and resized. The PDF is written
    // once for each page count and reused by later calls.
    VyPDFDocumentView* makeView(int pages = 10, QSize size = QSize(420, 320))
    {
        return vyView2MakeView(vyView2TestPdf(m_dir, pages), &m_root, size);
    }

private slots:
    void initTestCase()
    {
        // Without a usable folder the PDF could not be written, and the failure would show up
        // later in an unrelated place.
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        // Signal arguments of this type can be recorded by a spy or queued once the type is
        // registered under its name.
        qRegisterMetaType<VyPDFViewChangeCauses>("VyPDFViewChangeCauses");
    }

    // --- magnifier ---------------------------------------------------------

    void magnifyWindowZoomControls_data()
    {
        // The typed text is a percentage with an optional blank and percent sign, and a comma may
        // separate decimals: "250,5" becomes 2.505 and is shown with two decimals. "9000" would be
        // 90.0 and is cut to the upper limit of 80.0. Text without a number keeps the starting
        // zoom of 4.0.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("shown");
        QTest::newRow("percent with blank") << "250 %" << 2.5 << "250%";
        QTest::newRow("decimal comma") << "250,5" << 2.505 << "250,50%";
        QTest::newRow("clamped") << "9000" << 80.0 << "8000%";
        QTest::newRow("not a number keeps the zoom") << "%" << 4.0 << "400%";
    }

    void magnifyWindowZoomControls()
    {
        QFETCH(QString, typed);
        QFETCH(double, zoom);
        QFETCH(QString, shown);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        // Declared after the document view it will point to, so the window is destroyed while that
        // view still exists.
        VyPDFMagnifyWindow window(nullptr);
        window.resize(300, 250);
        VyPDFDocumentMagnifyView* view = window.magnifyView();
        QCOMPARE(view->zoom(), 4.0);
        QCOMPARE(window.zoomComboBox()->lineEdit()->text(), QStringLiteral("400%"));
        QCOMPARE(window.zoomSlider()->value(), 400);
        view->setDocumentView(docView.data());
        // The arguments after the point begin with the page number, counted from 0, and the
        // rotation. The slider test shows that zoom changes are ignored before this call.
        view->setFocusPoint(QPointF(50, 60), 0, 0, 0);
        QSignalSpy repaint(&window, &VyPDFMagnifyWindow::sRequestDocumentViewRepaint);
        window.zoomComboBox()->lineEdit()->setText(typed);
        // Setting the text from code doesn't emit editingFinished, so the signal that ends a
        // user's input is sent by hand.
        emit window.zoomComboBox()->lineEdit()->editingFinished();
        QCOMPARE(view->zoom(), zoom);
        QCOMPARE(window.zoomComboBox()->lineEdit()->text(), shown);
        // One entry asks for exactly one repaint, also in the row where the zoom stays as it was.
        QCOMPARE(repaint.size(), 1);
    }

    void magnifyWindowSliderButtonsAndLock()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFMagnifyWindow window(nullptr);
        VyPDFDocumentMagnifyView* view = window.magnifyView();
        // Before a focus point nothing changes.
        window.onZoomSliderMoved(150);
        QCOMPARE(view->zoom(), 4.0);
        view->setDocumentView(docView.data());
        view->setFocusPoint(QPointF(50, 60), 0, 0, 0);
        window.onZoomSliderMoved(150);
        QCOMPARE(view->zoom(), 1.5);
        QCOMPARE(window.zoomComboBox()->lineEdit()->text(), QStringLiteral("150%"));
        // The buttons move in steps of 0.25: from 1.5 up to 1.75, then twice down to 1.25. The
        // slider must follow, at 125.
        window.zoomPlusButton()->click();
        QCOMPARE(view->zoom(), 1.75);
        window.zoomMinusButton()->click();
        window.zoomMinusButton()->click();
        QCOMPARE(view->zoom(), 1.25);
        QCOMPARE(window.zoomSlider()->value(), 125);

        // Delivers what the zoom changes may have left in the queue. Otherwise the spies below
        // would count it as an effect of the lock.
        QCoreApplication::processEvents();
        QSignalSpy repaint(&window, &VyPDFMagnifyWindow::sRequestDocumentViewRepaint);
        QSignalSpy changed(view, &VyPDFDocumentSingleViewBase::sViewChanged);
        window.findChild<QCheckBox*>(QStringLiteral("lockCheckBox"))->setChecked(true);
        QVERIFY(view->isLocked());
        QCOMPARE(repaint.size(), 1);
        QCoreApplication::processEvents();
        // Locking asks the window's listeners for a repaint but is no change of the view itself,
        // not even a delayed one.
        QCOMPARE(changed.size(), 0);

        QSignalSpy closed(&window, &VyPDFMagnifyWindow::sClosed);
        window.show();
        window.close();
        QCOMPARE(closed.size(), 1);
    }

    void magnifyViewKeepsTheFocusPoint()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentMagnifyView view(nullptr, nullptr);
        // The size fixes the expected centre: 200 x 160 pixels put the focus point at (100, 80).
        view.resize(200, 160);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Without a document view focus points are ignored.
        view.setFocusPoint(QPointF(10, 10), 0, 0, 0);
        // The page number -1 stands for "no focus point yet".
        QCOMPARE(view.focusPageNr(), -1);

        view.setDocumentView(docView.data());
        const QPointF point(80, 120);
        view.setFocusPoint(point, 2, 0, 0);
        QCOMPARE(view.focusPageNr(), 2);
        QCOMPARE(view.actualPageNr(), 2);
        // Maps the focus point from page coordinates to widget pixels with the view's current
        // zoom, size and rotation, so it has to be called anew after every change.
        auto widgetPos = [&view, point]() {
            int page = 2;
            return view.mapPoint(point, UnrotatedPagePt, WidgetPx, &page);
        };
        QCOMPARE(widgetPos(), QPointF(100, 80));

        // The same point again notifies nothing.
        QCoreApplication::processEvents();
        QSignalSpy changed(&view, &VyPDFDocumentSingleViewBase::sViewChanged);
        QSignalSpy pages(&view, &VyPDFDocumentSingleViewBase::sActualPageNrChanged);
        view.setFocusPoint(point, 2, 0, 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);

        view.zoomBy(2, -1);
        QCOMPARE(view.zoom(), 6.0);
        QCOMPARE(widgetPos(), QPointF(100, 80));
        // The requested 500 ends at the same upper limit of 80.0 that typed values meet. The
        // centre is compared before and after, so scaling must not shift the point.
        view.zoomBy(1, 500);
        QCOMPARE(view.zoom(), 80.0);
        view.zoomBy(3, -1);
        QCOMPARE(view.zoom(), 1.0);
        QCOMPARE(widgetPos(), QPointF(100, 80));

        view.resize(300, 100);
        // A resize moves the point to the new centre, (300 / 2, 100 / 2), without another
        // setFocusPoint call.
        QCOMPARE(widgetPos(), QPointF(150, 50));
        QCoreApplication::processEvents();
        QCOMPARE(pages.size(), 0);  // following a point records no page change

        // Another rotation of the main view follows with the point.
        view.setFocusPoint(point, 2, 1, 0);
        // Page and point are unchanged and the rotation alone differs, so the shortcut for an
        // identical focus point must compare the rotation too.
        QCOMPARE(view.rotation(), 1);
        QCOMPARE(widgetPos(), QPointF(150, 50));
    }
};

QTEST_MAIN(TstVyViewNavigation)
#include "tst_vyviewnavigation.moc"
