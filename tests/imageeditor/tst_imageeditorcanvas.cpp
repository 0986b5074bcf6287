// The image editor's canvas: cut-out bands and crop, preview scheduling,
// colour-mode changes with their transparency question, the view's drag and
// Ctrl+wheel zoom, and the zoom item's texts and steps.

#include "VyMessageBox.h"
#include "VyPDFImageEditorGraphicsScene.h"
#include "VyPDFImageEditorGraphicsView.h"
#include "VyPDFImageEditorViewScaleCustomRibbonItem.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Filling happens in ARGB32, where the pixel value and the colour are the same number. Filling a
// Grayscale8 or BGR888 image directly with a QRgb would read the number by that format's own
// rules, so the conversion comes last.
QImage filledImage(int p_width, int p_height, QImage::Format p_format, QRgb p_color)
{
    QImage image(p_width, p_height, QImage::Format_ARGB32);
    image.fill(p_color);
    return image.convertToFormat(p_format);
}

// Presses the button of the message box once it is open inside its modal
// wait; p_seen tells whether a box came up at all.
void answerMessageBox(int p_button, bool *p_seen)
{
    // Must be armed before the call that opens the box, because that call does not return until a
    // button is pressed. The timer fires from whichever event loop is running, so it also ticks
    // inside the modal wait.
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, p_button, p_seen]() {
        const QList<QWidget *> tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            auto *box = qobject_cast<VyMessageBox *>(w);
            // A box can be among the top-level widgets before it is shown. Such a tick does
            // nothing and the next one looks again.
            if (!box || !box->isVisible())
                continue;
            *p_seen = true;
            // Stopped before the click, since the click ends the modal wait and a further tick
            // must not press anything else. Deletion is deferred because this code runs inside the
            // timer's own signal and still reads the captured p_button.
            timer->stop();
            timer->deleteLater();
            box->button(VyMessageBox::Button(p_button))->click();
            return;
        }
    });
    timer->start();
}

// Counts how often the scene runs it: one run is one preview redraw.
class CountingFilter : public VyImageFilter
{
public:
    // Counts first, then hands on the base class's result unchanged, so the scene sees a plain
    // VyImageFilter.
    bool apply(const QImage &p_source, QImage &p_target) const override
    {
        ++runs;
        return VyImageFilter::apply(p_source, p_target);
    }
    // Mutable because apply() is const.
    mutable int runs = 0;
};

// Delivers the event synchronously to the viewport, which is where a scroll area receives its
// wheel input. A p_deltaY of 120 is one notch of an ordinary wheel, positive away from the user.
// The pixel delta stays empty, as with a mouse rather than a touchpad.
void sendWheel(QGraphicsView *p_view, int p_deltaY, Qt::KeyboardModifiers p_modifiers)
{
    const QPointF pos(p_view->viewport()->rect().center());
    QWheelEvent event(pos, p_view->viewport()->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, p_deltaY), Qt::NoButton,
                      p_modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p_view->viewport(), &event);
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Renaming one of a pair therefore means renaming
// both.
class TestImageEditorCanvas : public QObject
{
    Q_OBJECT
private slots:
    void cutoutBands();
    void cutoutWithoutArea_data();
    void cutoutWithoutArea();
    void cropResetsOrigin();
    void previewAndApply();
    void dragRedrawsOnce();
    void colorModeQuestion_data();
    void colorModeQuestion();
    void dragCutoutClipsToImage();
    void ctrlWheelSteps_data();
    void ctrlWheelSteps();
    void scaleTexts_data();
    void scaleTexts();
    void parseScaleText_data();
    void parseScaleText();
    void zoomButtons();
    void typedZoomWithoutNumberAsksNothing();
};

// Checks the geometry on a 100 x 50 image. The right and bottom edges come from QRect::right() and
// bottom(), which are inclusive: 10 + 20 - 1 = 29, so the far bands and lines start at 29 and not
// at 30.
void TestImageEditorCanvas::cutoutBands()
{
    VyPDFImageEditorGraphicsScene scene(nullptr, filledImage(100, 50, QImage::Format_ARGB32, qRgb(1, 2, 3)));
    scene.setCutoutRect(QRect(10, 10, 20, 20));
    QCOMPARE(scene.cutoutRect(), QRect(10, 10, 20, 20));
    // The order is top, bottom, left, right. Top and bottom span the full width, left and right
    // just the height of the cut-out. Each far band reaches the image edge: 29 + 21 = 50 down and
    // 29 + 71 = 100 across.
    const QList<QRectF> bands = {QRectF(0, 0, 100, 10), QRectF(0, 29, 100, 21), QRectF(0, 10, 10, 20),
                                 QRectF(29, 10, 71, 20)};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(scene.maskItems().at(i)->rect(), bands.at(i));
        QVERIFY(scene.maskItems().at(i)->isVisible());
    }
    // The order here differs from the bands: left, right, top, bottom. The lines run across the
    // whole image, not just along the cut-out.
    const QList<QLineF> lines = {QLineF(10, 0, 10, 50), QLineF(29, 0, 29, 50), QLineF(0, 10, 100, 10),
                                 QLineF(0, 29, 100, 29)};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(scene.borderItems().at(i)->line(), lines.at(i));
        QVERIFY(scene.borderItems().at(i)->isVisible());
    }
    // Partly outside: clipped to the image.
    scene.setCutoutRect(QRect(90, 40, 30, 30));
    // From (90, 40) there are 10 columns and 10 rows left in a 100 x 50 image, so 30 x 30 shrinks
    // to 10 x 10.
    QCOMPARE(scene.cutoutRect(), QRect(90, 40, 10, 10));
}

// Three ways to end with no area: no overlap with the image, an empty side, and no rectangle at
// all. All of them must count as having no cut-out.
void TestImageEditorCanvas::cutoutWithoutArea_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::newRow("outside the image") << QRect(200, 10, 20, 20);
    QTest::newRow("zero width") << QRect(10, 10, 0, 20);
    QTest::newRow("null") << QRect();
}

void TestImageEditorCanvas::cutoutWithoutArea()
{
    QFETCH(QRect, rect);
    VyPDFImageEditorGraphicsScene scene(nullptr, filledImage(100, 50, QImage::Format_ARGB32, qRgb(1, 2, 3)));
    // A valid cut-out first, so that the bands and lines are visible and the second call has
    // something to hide. Without it the test would pass on items that were never shown.
    scene.setCutoutRect(QRect(10, 10, 20, 20));
    scene.setCutoutRect(rect);
    QVERIFY(scene.cutoutRect().isNull());
    for (QGraphicsRectItem *mask : scene.maskItems())
        QVERIFY(!mask->isVisible());
    for (QGraphicsLineItem *border : scene.borderItems())
        QVERIFY(!border->isVisible());
}

void TestImageEditorCanvas::cropResetsOrigin()
{
    QImage image = filledImage(100, 50, QImage::Format_ARGB32, qRgb(1, 2, 3));
    // The marker sits on the cut-out's top left corner. After the crop it must be at (0, 0), which
    // shows that the right part was kept and that coordinates start anew.
    image.setPixel(10, 10, qRgb(200, 0, 0));
    VyPDFImageEditorGraphicsScene scene(nullptr, image);
    scene.setCutoutRect(QRect(10, 10, 20, 20));
    scene.cropToCutoutRect();
    QCOMPARE(scene.image().size(), QSize(20, 20));
    QCOMPARE(scene.image().pixel(0, 0), qRgb(200, 0, 0));
    // The old cut-out was given in the coordinates of the larger image, so it must not outlive the
    // crop.
    QVERIFY(scene.cutoutRect().isNull());
    QCOMPARE(scene.backgroundItem()->rect(), QRectF(0, 0, 20, 20));
    // The scroll range shrinks to the new image (and the background's pen).
    QCOMPARE(scene.sceneRect(), scene.backgroundItem()->sceneBoundingRect() | scene.pixmapItem()->sceneBoundingRect());
    // The width may exceed the 20 pixels by the background's outline, but by less than 2. A scene
    // rectangle left over from the 100 pixel wide image fails here.
    QVERIFY(scene.sceneRect().contains(QRectF(0, 0, 20, 20)) && scene.sceneRect().width() < 22);
    QCOMPARE(scene.pixmapItem()->pixmap().size(), QSize(20, 20));
}

void TestImageEditorCanvas::previewAndApply()
{
    const QImage gray = filledImage(4, 4, QImage::Format_Grayscale8, qRgb(100, 100, 100));
    VyPDFImageEditorGraphicsScene scene(nullptr, gray);
    scene.setFilters({QSharedPointer<VyImageFilter>(new VyBrightnessImageFilter(50))});
    scene.updatePreview();
    // 100 + 50 = 150 in the pixmap, while the scene's own image keeps 100 until the filters are
    // applied.
    QCOMPARE(qGray(scene.pixmapItem()->pixmap().toImage().pixel(0, 0)), 150);
    QCOMPARE(qGray(scene.image().pixel(0, 0)), 100); // only the preview changed

    scene.applyFilters();
    QCOMPARE(qGray(scene.image().pixel(0, 0)), 150);
    // Applying has to empty the list as well. If the filter stayed, the next preview would start
    // from 150 and show 200.
    QVERIFY(scene.filters().isEmpty());

    // A filter that writes no pixel of this format previews the image as it is.
    const QImage rgb = filledImage(5, 3, QImage::Format_BGR888, qRgb(20, 40, 60));
    VyPDFImageEditorGraphicsScene noAlpha(nullptr, rgb);
    // This filter reports success on BGR888 without writing a pixel, so the preview is right only
    // if its target already holds the image.
    noAlpha.setFilters({QSharedPointer<VyImageFilter>(new VyReplaceFullTransparentPixelsWithColorImageFilter)});
    noAlpha.updatePreview();
    // Converted back before comparing, because a pixmap may hold its pixels in another format than
    // the image it was made from.
    QCOMPARE(noAlpha.pixmapItem()->pixmap().toImage().convertToFormat(QImage::Format_BGR888), rgb);

    // A filter that refuses the format leaves the image as it is.
    VyPDFImageEditorGraphicsScene rgb32(nullptr, filledImage(4, 4, QImage::Format_RGB32, qRgb(9, 9, 9)));
    // The invert filter returns false for RGB32, and the pixel must then stay at 9, 9, 9 instead
    // of becoming 246.
    rgb32.setFilters({QSharedPointer<VyImageFilter>(new VyInvertColorsImageFilter)});
    rgb32.applyFilters();
    QCOMPARE(rgb32.image().pixel(0, 0), qRgb(9, 9, 9));
}

void TestImageEditorCanvas::dragRedrawsOnce()
{
    VyPDFImageEditorGraphicsScene scene(nullptr, filledImage(8, 8, QImage::Format_ARGB32, qRgb(1, 2, 3)));
    // The shared pointer in the scene's filter list owns the counter. The raw pointer stays good
    // for reading as long as the scene keeps that list.
    auto *counter = new CountingFilter;
    scene.setFilters({QSharedPointer<VyImageFilter>(counter)});
    for (int i = 0; i < 5; ++i)
        scene.schedulePreviewUpdate();
    // Nothing has returned to the event loop yet, so the five requests may be pending but must not
    // have drawn.
    QCOMPARE(counter->runs, 0);
    QTRY_COMPARE(counter->runs, 1);
    // One more round of events, so that a second redraw still waiting in the queue would be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(counter->runs, 1);
}

// The answer column is 0 where no box is expected and is not used then. The result format tells
// whether the conversion took place: after Cancel it is still the source's format.
void TestImageEditorCanvas::colorModeQuestion_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("resultFormat");
    QTest::addColumn<QRgb>("firstPixel");

    // Alpha 128 loses its transparency without a question; what triggers the question is a fully
    // clear pixel with alpha 0. The colour values 10, 20, 30 come through unblended.
    QImage partly = filledImage(3, 2, QImage::Format_ARGB32, qRgba(10, 20, 30, 128));
    QTest::newRow("partly transparent to RGB: no question")
            << partly << int(QImage::Format_BGR888) << 0 << false << int(QImage::Format_BGR888) << qRgb(10, 20, 30);
    QImage clear = partly.copy();
    clear.setPixel(0, 0, qRgba(10, 20, 30, 0));
    QTest::newRow("clear pixel, Cancel keeps the image")
            << clear << int(QImage::Format_BGR888) << int(VyMessageBox::Cancel) << true << int(QImage::Format_ARGB32)
            << qRgba(10, 20, 30, 0);
    // Black must come from the answer: the colour 10, 20, 30 hidden under the clear pixel would by
    // itself give a grey above 0.
    QTest::newRow("clear pixel, No gives black") << clear << int(QImage::Format_Grayscale8) << int(VyMessageBox::No)
                                                 << true << int(QImage::Format_Grayscale8) << qRgb(0, 0, 0);
    // A palette entry can carry alpha 0, so no transparency is lost and there is nothing to ask.
    QTest::newRow("clear pixel to palette: no question")
            << clear << int(QImage::Format_Indexed8) << 0 << false << int(QImage::Format_Indexed8) << 0u;

    // With a palette the transparency sits in the colour table, so the check has to look there.
    // Entry 0 is clear and pixel 0 uses it.
    QImage palette(2, 1, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(5, 6, 7, 0), qRgb(200, 100, 50)});
    palette.setPixel(0, 0, 0);
    palette.setPixel(1, 0, 1);
    QTest::newRow("palette with clear entry to RGB, Cancel")
            << palette << int(QImage::Format_BGR888) << int(VyMessageBox::Cancel) << true
            << int(QImage::Format_Indexed8) << qRgba(5, 6, 7, 0);
    QImage opaquePalette = palette.copy();
    opaquePalette.setColorTable({qRgb(5, 6, 7), qRgb(200, 100, 50)});
    QTest::newRow("opaque palette to RGB: no question")
            << opaquePalette << int(QImage::Format_BGR888) << 0 << false << int(QImage::Format_BGR888) << qRgb(5, 6, 7);
}

void TestImageEditorCanvas::colorModeQuestion()
{
    QFETCH(QImage, image);
    QFETCH(int, target);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, resultFormat);
    QFETCH(QRgb, firstPixel);
    VyPDFImageEditorGraphicsScene scene(nullptr, image);
    bool seen = false;
    if (asked)
        answerMessageBox(answer, &seen);
    // Returns once a box, if there was one, has been answered, so seen has its final value on the
    // next line.
    scene.convertColorMode(QImage::Format(target), nullptr);
    QCOMPARE(seen, asked);
    QCOMPARE(int(scene.image().format()), resultFormat);
    QCOMPARE(scene.image().pixel(0, 0), firstPixel);
}

void TestImageEditorCanvas::dragCutoutClipsToImage()
{
    VyPDFImageEditorGraphicsView view;
    auto *scene = new VyPDFImageEditorGraphicsScene(&view, filledImage(100, 50, QImage::Format_ARGB32, 0xff808080));
    view.setScene(scene);
    view.resize(400, 300);
    view.show();
    view.setMode(VyPDFImageEditorGraphicsView::CutoutMode);
    QSignalSpy rects(&view, &VyPDFImageEditorGraphicsView::sCutoutRectChanged);
    QWidget *viewport = view.viewport();
    // Start and end are given in scene coordinates and mapped after the view is shown and sized,
    // so the test does not depend on where the image lies in the viewport. The end point is well
    // outside the 100 x 50 image.
    const QPoint start = view.mapFromScene(QPointF(20, 20));
    const QPoint end = view.mapFromScene(QPointF(180, 140));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand so that the left button is among the held buttons, which makes the move part
    // of a drag. The event's own button is NoButton, as a move has none.
    QMouseEvent move(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
    QVERIFY(rects.size() >= 2);
    // The drag first reports a null rectangle and ends with the dragged one, hence at least two
    // signals.
    QCOMPARE(rects.first().first().toRect(), QRect());
    const QRect dragged = rects.last().first().toRect();
    // The signal carries the rectangle as dragged, beyond the image; the clipping shows in the
    // scene. Its corners are inclusive, so (20, 20) to (99, 49) is 80 x 30 pixels.
    QVERIFY(dragged.right() > 100 && dragged.bottom() > 50);
    QCOMPARE(scene->cutoutRect(), QRect(QPoint(20, 20), QPoint(99, 49)));
}

// One notch moves to the neighbouring step of a fixed list rather than by a factor: from 0.7,
// which is no step itself, up leads to 0.75. At the ends, 0.01 and 80, the scale stays put.
void TestImageEditorCanvas::ctrlWheelSteps_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<double>("expected");
    QTest::newRow("up at 1") << 1.0 << 120 << true << 1.25;
    QTest::newRow("down at 1") << 1.0 << -120 << true << 0.75;
    QTest::newRow("up at 0.7") << 0.7 << 120 << true << 0.75;
    QTest::newRow("down at 0.01") << 0.01 << -120 << true << 0.01;
    QTest::newRow("up at 80") << 80.0 << 120 << true << 80.0;
    QTest::newRow("without Ctrl") << 1.0 << 120 << false << 1.0;
}

void TestImageEditorCanvas::ctrlWheelSteps()
{
    QFETCH(double, start);
    QFETCH(int, delta);
    QFETCH(bool, ctrl);
    QFETCH(double, expected);
    VyPDFImageEditorGraphicsView view;
    view.setScene(new VyPDFImageEditorGraphicsScene(&view, filledImage(2000, 2000, QImage::Format_BGR888, 0)));
    view.resize(300, 300);
    view.setTransform(QTransform::fromScale(start, start));
    const int scrollBefore = view.verticalScrollBar()->value();
    QSignalSpy changed(&view, &VyPDFImageEditorGraphicsView::sViewScaleChanged);
    sendWheel(&view, delta, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(view.transform().m11(), expected);
    // The signal must come once for a real change and not at all at the ends of the range or
    // without Ctrl. The comparison uses the two table values, so no rounding is involved.
    QCOMPARE(changed.size(), expected == start ? 0 : 1);
    // Left out when the scale changes, because zooming moves the scroll range and with it the
    // bar's value.
    if (expected == start) // the wheel never scrolls
        QCOMPARE(view.verticalScrollBar()->value(), scrollBefore);
}

// Texts use a decimal comma and two decimals, and whole percentages have none. Values are held
// between 1% and 8000%: 0.001 would be 0,1% and 200 would be 20000%.
void TestImageEditorCanvas::scaleTexts_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.125") << 0.125 << "12,50%";
    QTest::newRow("1/3") << 1.0 / 3.0 << "33,33%";
    QTest::newRow("0.001") << 0.001 << "1%";
    QTest::newRow("200") << 200.0 << "8000%";
}

void TestImageEditorCanvas::scaleTexts()
{
    QFETCH(double, scale);
    QFETCH(QString, text);
    VyPDFImageEditorViewScaleCustomRibbonItem item;
    QSignalSpy requests(&item, &VyPDFImageEditorViewScaleCustomRibbonItem::sScaleViewRequest);
    const int index = item.comboBox()->currentIndex();
    item.setScale(scale);
    QCOMPARE(item.comboBox()->lineEdit()->text(), text);
    // Showing a scale must neither select an item nor send a request. Otherwise a scale reported
    // by the view would come back to it as a new order.
    QCOMPARE(item.comboBox()->currentIndex(), index);
    QCOMPARE(requests.size(), 0);
}

// The percent sign and the space before it are optional. Empty text gives 1.0 with ok false, while
// "0" parses as a valid number: turning zero away is left to the line edit's handler.
void TestImageEditorCanvas::parseScaleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("ok");
    QTest::newRow("150 %") << "150 %" << 1.5 << true;
    QTest::newRow("12,5") << "12,5" << 0.125 << true;
    QTest::newRow("empty") << "" << 1.0 << false;
    QTest::newRow("0") << "0" << 0.0 << true;
}

void TestImageEditorCanvas::parseScaleText()
{
    QFETCH(QString, text);
    QFETCH(double, scale);
    QFETCH(bool, ok);
    // Starts as the opposite of the expected value, so a parser that never writes its flag fails.
    bool parsed = !ok;
    QCOMPARE(VyPDFImageEditorViewScaleCustomRibbonItem::parseScaleText(text, &parsed), scale);
    QCOMPARE(parsed, ok);
}

void TestImageEditorCanvas::zoomButtons()
{
    VyPDFImageEditorViewScaleCustomRibbonItem item;
    QCOMPARE(item.comboBox()->count(), 24);
    QCOMPARE(item.comboBox()->itemText(3), QStringLiteral("6,25%"));
    QCOMPARE(item.comboBox()->itemText(8), QStringLiteral("66,70%"));
    QCOMPARE(item.comboBox()->lineEdit()->text(), QStringLiteral("100%"));
    QSignalSpy requests(&item, &VyPDFImageEditorViewScaleCustomRibbonItem::sScaleViewRequest);

    item.zoomInButton()->click();
    QCOMPARE(item.comboBox()->currentText(), QStringLiteral("125%"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.last().first().toDouble(), 1.25);

    item.comboBox()->setCurrentIndex(10); // 100 %
    // Selecting an item may itself have sent a request, so the count starts afresh here.
    requests.clear();
    item.comboBox()->lineEdit()->setText(QStringLiteral("60%"));
    // The step starts from the typed 60%, not from the selected 100%, and the next item below 60%
    // is 50%.
    item.zoomOutButton()->click();
    QCOMPARE(item.comboBox()->currentText(), QStringLiteral("50%"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.last().first().toDouble(), 0.5);

    // Stepping to the item that is current already asks for nothing.
    requests.clear();
    // The selected item is still 50%. From 45% the next step up is that same item, so the index
    // does not change, yet the typed text must be replaced.
    item.comboBox()->lineEdit()->setText(QStringLiteral("45%"));
    item.zoomInButton()->click();
    QCOMPARE(item.comboBox()->currentText(), QStringLiteral("50%"));
    QCOMPARE(requests.size(), 0);
}

void TestImageEditorCanvas::typedZoomWithoutNumberAsksNothing()
{
    VyPDFImageEditorViewScaleCustomRibbonItem item;
    item.setScale(2.0);
    QSignalSpy requests(&item, &VyPDFImageEditorViewScaleCustomRibbonItem::sScaleViewRequest);
    for (const char *typed : {"", ",", "%", "0", "0%"}) {
        item.comboBox()->lineEdit()->setText(QString::fromLatin1(typed));
        // Called directly because setText() does not emit editingFinished. Each refused text is
        // replaced by the last scale, here 200%.
        item.onZoomLineEditEditingFinished();
        QCOMPARE(requests.size(), 0);
        QCOMPARE(item.comboBox()->lineEdit()->text(), QStringLiteral("200%"));
    }
    item.comboBox()->lineEdit()->setText(QStringLiteral("9000%"));
    item.onZoomLineEditEditingFinished();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.last().first().toDouble(), 90.0); // the receiver keeps it within the steps
}

// QTEST_MAIN creates a QApplication, which the views, the message box and the ribbon item need.
// The moc file is included because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestImageEditorCanvas)
#include "tst_imageeditorcanvas.moc"
