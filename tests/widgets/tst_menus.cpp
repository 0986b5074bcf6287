// Menus placed against their buttons, the opacity and value pick menus and
// the colour pick menu and button.
#include "VyApplication.h"
#include "VyInputWidgets.h"
#include "VyMenu.h"
#include "VySettings.h"
#include "VyStyleSheetLoader.h"

#include <QColorDialog>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

// Accepts (or rejects) the next modal colour dialog after choosing the colour.
void answerColorDialog(const QColor &color, bool accept)
{
    // The timer has to be started before the call that opens the dialog, because that call blocks
    // in its own event loop. With an interval of zero it fires on each pass of that loop and
    // returns without doing anything until the active modal widget is a QColorDialog. Nothing here
    // gives up, so each call must be paired with one dialog.
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, color, accept] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The timer is stopped before the dialog is touched, so it cannot fire again and answer
        // twice. It is running its own slot here, so it is released with deleteLater() rather than
        // deleted on the spot.
        timer->stop();
        timer->deleteLater();
        QVERIFY(dialog->testOption(QColorDialog::DontUseNativeDialog));
        dialog->setCurrentColor(color);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    timer->start();
}

// Tells the swatches from other push buttons by their "color" property, since property() gives an
// invalid QVariant for a button that has none. The result keeps the order of findChildren(), and
// the tests below depend on it when they pick a swatch by index.
QList<QPushButton *> colorButtons(QMenu &menu)
{
    QList<QPushButton *> result;
    const QList<QPushButton *> all = menu.findChildren<QPushButton *>();
    for (QPushButton *b : all)
        if (b->property("color").isValid())
            result.append(b);
    return result;
}

} // namespace

// Qt Test runs the private slots in the order they are declared here. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row. The tests share one
// application and its settings object, so a test that changes a setting affects those after it.
class TestMenus : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void toolButtonMenuPlaced();
    void contextMenuKeepsPlacement();
    void applicationLoaderUsed();

    void opacityControls();
    void opacitySteps_data();
    void opacitySteps();

    void valuePresetsAndCustom();
    void valueChoosing();
    void valueCustomEntry_data();
    void valueCustomEntry();
    void valueLengthUnits();

    void colorMenuEntries();
    void colorMenuPicks();
    void colorMenuMoreColors();
    void colorButton();
};

void TestMenus::placement_data()
{
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QRect>("expected");
    const QSize menu(200, 300);
    // QRect::bottom() is the last row inside the rectangle: 100 + 20 - 1 = 119. The menu therefore
    // starts on the button's last pixel row and overlaps it by one pixel.
    QTest::newRow("room below and right") << QRect(100, 100, 50, 20) << QRect(QPoint(100, 119), menu);
    // Starting at x = 1850, a menu 200 wide would end at 2049, past the area's right edge of 1919.
    // It is lined up with the button's right edge instead: 1899 - 200 + 1 = 1700.
    QTest::newRow("near right edge") << QRect(1850, 100, 50, 20) << QRect(QPoint(1700, 119), menu);
    // Below the button the menu would run from 919 to 1218, past the area's last row of 1039. It
    // goes above instead and ends on the button's first row: 601 + 300 - 1 = 900.
    QTest::newRow("near bottom") << QRect(100, 900, 50, 20) << QRect(QPoint(100, 601), menu);
}

void TestMenus::placement()
{
    QFETCH(QRect, button);
    QFETCH(QRect, expected);
    const QRect area(0, 0, 1920, 1040);
    // Only the size of the menu rectangle may influence the result. Its own position (5, 5)
    // appears in none of the expected rectangles.
    QCOMPARE(VyMenu::placeAgainstButton(area, button, QRect(QPoint(5, 5), QSize(200, 300))), expected);
}

void TestMenus::toolButtonMenuPlaced()
{
    QWidget window;
    const QRect area = window.screen()->availableGeometry();
    // The button ends up about 80 pixels from the right edge of the screen. The long entries make
    // the menu wider than that, so it has to line up with the button's right edge instead of its
    // left.
    window.setGeometry(area.right() - 120, area.top() + 40, 100, 60);
    auto *button = new QToolButton(&window);
    button->setGeometry(40, 10, 50, 20);
    auto *menu = new VyMenu(button);
    for (int i = 0; i < 5; ++i)
        menu->addAction(QStringLiteral("A rather long entry number %1").arg(i));
    button->setMenu(menu);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    const QRect b(button->mapToGlobal(QPoint(0, 0)), button->size());
    // The menu is asked to open at the button's lower left corner and is moved from there. The
    // comparison is retried because the final position may only be reached after more events have
    // run.
    QTRY_COMPARE(menu->geometry().right(), b.right());
    // The same one pixel overlap as in the placement table: the menu's top is the button's last
    // row, not the row after it.
    QCOMPARE(menu->geometry().top(), b.bottom());
    menu->close();
}

// A menu that is not attached to a button must stay where popup() put it. The position is checked
// twice, so that a correction made later from the event loop would be noticed as well.
void TestMenus::contextMenuKeepsPlacement()
{
    QWidget window;
    VyMenu menu(&window);
    menu.addAction("Copy");
    const QPoint at(30, 40);
    menu.popup(at);
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QCOMPARE(menu.pos(), at);
    QCoreApplication::processEvents(); // let the zero timer run
    QCOMPARE(menu.pos(), at);
    menu.close();
}

void TestMenus::applicationLoaderUsed()
{
    // The cast is valid only because main() creates a VyApplication. With a plain QApplication it
    // would be undefined behaviour.
    QVERIFY(static_cast<VyApplication *>(qApp)->styleSheetLoader());
    QVERIFY(loadStyleSheet(":style/wnd/frame.qss").contains("4px solid #d0d0d0"));
}

void TestMenus::opacityControls()
{
    VyOpacityPickMenu menu(nullptr, 0.5);
    QCOMPARE(menu.percentField()->text(), QString("50%"));
    // The slider counts thousandths of the opacity, so 0.5 is position 500 of 1000.
    QCOMPARE(menu.slider()->sliderPosition(), 500);
    QCOMPARE(menu.slider()->maximum(), 1000);
    QVERIFY(!menu.minusButton()->icon().isNull());
    QVERIFY(!menu.plusButton()->icon().isNull());
    // Values outside 0 to 1 are clamped, so 3.0 becomes 1.0.
    menu.setOpacity(3.0);
    QCOMPARE(menu.opacity(), 1.0);
    // The field keeps two decimals and uses a decimal comma, while the slider can only hold whole
    // thousandths: 0.1234 is shown as 12,34% but sits at position 123.
    menu.setOpacity(0.1234);
    QCOMPARE(menu.percentField()->text(), QString("12,34%"));
    QCOMPARE(menu.slider()->sliderPosition(), 123);
}

// The action column is a small command: "plus" and "minus" click a button, "slider:N" moves the
// slider to N, and anything else is typed into the percent field.
void TestMenus::opacitySteps_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("text");
    // The start values lie 0.02 from each end, so one step has to stop at the limit instead of
    // passing it.
    QTest::newRow("plus clamps") << 0.98 << "plus" << true << 1.0 << "100%";
    QTest::newRow("minus clamps") << 0.02 << "minus" << true << 0.0 << "0%";
    // 12,5% is stored as 0.125 and written back with two decimals, whereas whole percentages are
    // written back with none.
    QTest::newRow("typed comma") << 0.5 << "12,5%" << true << 0.125 << "12,50%";
    QTest::newRow("typed above 100") << 0.5 << "150" << true << 1.0 << "100%";
    // Text without a number is ignored: no signal is sent, the opacity stays 0.5 and the field
    // keeps what was typed.
    QTest::newRow("typed nothing") << 0.5 << "%" << false << 0.5 << "%";
    QTest::newRow("slider") << 0.5 << "slider:250" << true << 0.25 << "25%";
}

void TestMenus::opacitySteps()
{
    QFETCH(double, start);
    QFETCH(QString, action);
    QFETCH(bool, emitted);
    QFETCH(double, expected);
    QFETCH(QString, text);
    VyOpacityPickMenu menu(nullptr, start);
    QSignalSpy spy(&menu, &VyOpacityPickMenu::sOpacityPicked);
    if (action == "plus") {
        menu.plusButton()->click();
    } else if (action == "minus") {
        menu.minusButton()->click();
    } else if (action.startsWith("slider:")) {
        // Qt sends sliderMoved while the user drags, not when the position is set from code, so
        // the signal is emitted directly. mid(7) skips the seven characters of "slider:".
        emit menu.slider()->sliderMoved(action.mid(7).toInt());
    } else {
        menu.percentField()->setText(action);
        // setText() does not cause editingFinished, which normally follows Return or loss of
        // focus, so it is emitted by hand.
        emit menu.percentField()->editingFinished();
    }
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    QVERIFY(std::abs(menu.opacity() - expected) < 1e-9);
    QCOMPARE(menu.percentField()->text(), text);
    // Reading the first record is valid only if a signal was caught, hence the condition.
    if (emitted)
        QVERIFY(std::abs(spy.first().first().toDouble() - expected) < 1e-9);
}

void TestMenus::valuePresetsAndCustom()
{
    VyValueChooseMenu menu(nullptr, 2.0, 1, {1.0, 2.0, 4.0}, true, true, 0.5, 10.0);
    const QList<QAction *> presets = menu.presetActions();
    QCOMPARE(presets.size(), 3);
    QCOMPARE(presets.at(0)->text(), QString("1"));
    QVERIFY(!menu.customCheckButton()->icon().pixmap(16, QIcon::Normal, QIcon::On).isNull());
    // Emitting aboutToShow() makes the menu bring its check marks and custom row in line with the
    // value, without opening a window. setValue() is followed by it each time below for the same
    // reason.
    emit menu.aboutToShow();
    QVERIFY(!presets.at(0)->isChecked());
    QVERIFY(presets.at(1)->isChecked());
    QVERIFY(menu.customValueField()->text().isEmpty());
    QVERIFY(!menu.customCheckButton()->isChecked());
    QVERIFY(!menu.customOkButton()->isEnabled());

    // 3.0 is not a preset but lies within 0.5 to 10, so it belongs to the custom row. It is
    // written as "3", without an empty decimal.
    menu.setValue(3.0);
    emit menu.aboutToShow();
    for (QAction *a : presets)
        QVERIFY(!a->isChecked());
    QCOMPARE(menu.customValueField()->text(), QString("3"));
    QVERIFY(menu.customCheckButton()->isChecked());

    menu.setValue(2.5);
    emit menu.aboutToShow();
    QCOMPARE(menu.customValueField()->text(), QString("2,5"));

    menu.setValue(20.0); // out of range: the custom row stays empty
    emit menu.aboutToShow();
    QVERIFY(menu.customValueField()->text().isEmpty());
    QVERIFY(!menu.customCheckButton()->isChecked());

    // Clicking the check button selects the custom row.
    presets.at(1)->setChecked(true);
    menu.customCheckButton()->click();
    QVERIFY(!presets.at(1)->isChecked());
    QVERIFY(menu.customCheckButton()->isChecked());
    // The OK button starts disabled and becomes available once the custom field gets the focus.
    // The event is sent directly because the menu is not on screen and could not take real focus.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(menu.customValueField(), &focus);
    QVERIFY(menu.customOkButton()->isEnabled());
}

void TestMenus::valueChoosing()
{
    VyValueChooseMenu menu(nullptr, 2.0, 0, {1.0, 2.0, 4.0}, false, false, 0, 0);
    // Without a custom row the field does not exist and the accessor returns null.
    QVERIFY(!menu.customValueField());
    QSignalSpy spy(&menu, &VyValueChooseMenu::sValueChoosen);
    menu.presetActions().at(1)->trigger(); // the same value is still reported
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), 2.0);
    QCOMPARE(spy.at(0).at(1).toDouble(), 2.0);
    // The signal carries the old value first and the new one second, so this pick reports 2 and
    // then 4.
    menu.presetActions().at(2)->trigger();
    QCOMPARE(spy.at(1).at(0).toDouble(), 2.0);
    QCOMPARE(spy.at(1).at(1).toDouble(), 4.0);
    QCOMPARE(menu.value(), 4.0);
}

void TestMenus::valueCustomEntry_data()
{
    QTest::addColumn<bool>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma decimal") << true << "2,5" << true << 2.5;
    // The limits are 0.5 and 10, so 50 is reduced to 10. The next row shows that the same entry
    // passes unchanged when limiting is off.
    QTest::newRow("clamped") << true << "50" << true << 10.0;
    QTest::newRow("not clamped") << false << "50" << true << 50.0;
    QTest::newRow("negative without limit") << false << "-3" << true << -3.0;
    // A lone comma is no number, so nothing is sent and the value stays at the 2.0 the menu was
    // created with.
    QTest::newRow("not a number") << true << "," << false << 2.0;
}

void TestMenus::valueCustomEntry()
{
    QFETCH(bool, limit);
    QFETCH(QString, text);
    QFETCH(bool, emitted);
    QFETCH(double, expected);
    VyValueChooseMenu menu(nullptr, 2.0, 1, {1.0, 2.0}, true, limit, 0.5, 10.0);
    // The menu is really shown here, otherwise the check at the end that it has closed would prove
    // nothing.
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QSignalSpy spy(&menu, &VyValueChooseMenu::sValueChoosen);
    menu.customValueField()->setText(text);
    // Setting the text from code gives the field no focus, so OK may still be disabled, and
    // click() does nothing on a disabled button.
    menu.customOkButton()->setEnabled(true);
    menu.customOkButton()->click();
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    QCOMPARE(menu.value(), expected);
    QVERIFY(!menu.isVisible()); // the menu closes either way
}

void TestMenus::valueLengthUnits()
{
    auto *settings = static_cast<VyApplication *>(qApp)->settings();
    settings->setValue("measure/unit", 2); // millimetres
    // The values are held in points, 72 to the inch, whatever unit is displayed: 72 points read as
    // 25,4 mm here and as 1 in after the setting changes.
    VyValueChooseMenu menu(nullptr, 72.0, 1, {72.0, 36.0}, true, true, 0, 1000, true, 4 /* points */);
    QCOMPARE(menu.presetActions().at(0)->text(), QString("25,4 mm"));
    settings->setValue("measure/unit", 3); // inches: texts follow at the next showing
    emit menu.aboutToShow();
    QCOMPARE(menu.presetActions().at(0)->text(), QString("1 in"));
    QCOMPARE(menu.presetActions().at(1)->text(), QString("0,5 in"));
    QVERIFY(menu.presetActions().at(0)->isChecked());

    QSignalSpy spy(&menu, &VyValueChooseMenu::sValueChoosen);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(menu.customValueField(), &focus); // enables OK
    menu.customValueField()->setText("10 mm");
    menu.customOkButton()->click();
    QCOMPARE(spy.count(), 1);
    // A unit typed with the number wins over the setting: 10 mm is 10 / 25.4 inches, or about
    // 28.35 points.
    QVERIFY(std::abs(menu.value() - 10.0 / 25.4 * 72.0) < 1e-6);
    // With inches as the current unit, 2 becomes 2 * 72 = 144 points.
    menu.customValueField()->setText("2"); // no unit: the user's unit (inches)
    menu.customOkButton()->click();
    QVERIFY(std::abs(menu.value() - 144.0) < 1e-6);
    // The settings object outlives this test, so the unit is set again for the tests that follow.
    settings->setValue("measure/unit", 1);
}

void TestMenus::colorMenuEntries()
{
    VyColorPickMenu menu;
    QVERIFY(!menu.automaticAction()->isVisible());
    QVERIFY(!menu.noneAction()->isVisible());
    QVERIFY(!menu.isAutomaticChecked());
    QVERIFY(!menu.isNoneChecked());
    menu.setAutomaticChecked(true); // hidden: no effect
    // Making the entry visible does not revive the earlier request to check it. It has to be
    // checked again while visible.
    menu.setAutomaticVisible(true);
    QVERIFY(menu.automaticAction()->isEnabled());
    QVERIFY(!menu.isAutomaticChecked());
    menu.setAutomaticChecked(true);
    QVERIFY(menu.isAutomaticChecked());
    menu.setNoneVisible(true);
    // Automatic and None exclude each other, so checking one clears the other.
    menu.setNoneChecked(true);
    QVERIFY(menu.isNoneChecked());
    QVERIFY(!menu.isAutomaticChecked());
    menu.setNoneVisible(false);
    QVERIFY(!menu.isNoneChecked()); // hidden entries report false

    const QList<QPushButton *> buttons = colorButtons(menu);
    QCOMPARE(buttons.size(), 64);
    QCOMPARE(buttons.first()->size(), QSize(20, 20));
    const QColor first = QColorDialog::standardColor(0);
    QCOMPARE(buttons.first()->property("color").value<QColor>(), first);
    // Only the beginning is compared, which lets further rules follow in the swatch's style sheet.
    QVERIFY(buttons.first()->styleSheet().startsWith(
            QStringLiteral(".QPushButton { background-color: %1; border: 1px solid #808080;}\n").arg(first.name())));
    // row 0, column 1 shows standard colour 6
    QCOMPARE(buttons.at(1)->property("color").value<QColor>(), QColorDialog::standardColor(6));
}

void TestMenus::colorMenuPicks()
{
    VyColorPickMenu menu;
    menu.setAutomaticVisible(true);
    menu.setNoneVisible(true);
    menu.setColor(Qt::red);
    QSignalSpy spy(&menu, &VyColorPickMenu::sColorPicked);
    menu.automaticAction()->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<VyColorPickMenuPickType>(), PickTypeAutomatic);
    // Picking Automatic, which is not a colour, still reports the current colour as the second
    // argument and leaves it unchanged.
    QCOMPARE(spy.at(0).at(1).value<QColor>(), QColor(Qt::red));
    QCOMPARE(menu.color(), QColor(Qt::red));
    QVERIFY(menu.isAutomaticChecked());
    menu.noneAction()->trigger();
    QVERIFY(menu.isNoneChecked());
    QVERIFY(!menu.isAutomaticChecked());
    QCOMPARE(spy.at(1).at(0).value<VyColorPickMenuPickType>(), PickTypeNone);

    menu.popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QPushButton *button = colorButtons(menu).at(5);
    // The swatch's colour is read before the click so that the signal and the menu can be compared
    // with it afterwards.
    const QColor color = button->property("color").value<QColor>();
    button->click();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).value<VyColorPickMenuPickType>(), PickTypeColor);
    QCOMPARE(spy.at(2).at(1).value<QColor>(), color);
    QCOMPARE(menu.color(), color);
    QVERIFY(!menu.isAutomaticChecked() && !menu.isNoneChecked());
    // A push button placed in a menu does not close it as an action would, so the menu has to
    // close itself after the pick.
    QVERIFY(!menu.isVisible());
}

void TestMenus::colorMenuMoreColors()
{
    VyColorPickMenu menu;
    menu.setColor(Qt::red);
    QSignalSpy spy(&menu, &VyColorPickMenu::sColorPicked);
    // Each answer is prepared before the action is triggered, because trigger() does not return
    // until the dialog has been closed. The rejected dialog must leave no trace; the accepted one
    // sends one signal.
    answerColorDialog(Qt::blue, false);
    menu.moreColorsAction()->trigger();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(menu.color(), QColor(Qt::red));
    answerColorDialog(Qt::blue, true);
    menu.moreColorsAction()->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).value<QColor>(), QColor(Qt::blue));
    QCOMPARE(menu.color(), QColor(Qt::blue));
}

void TestMenus::colorButton()
{
    VyColorPickButton button;
    QVERIFY(!button.color().isValid());
    QSignalSpy spy(&button, &VyColorPickButton::sPickedColorChanged);
    button.setColor(Qt::green);
    QCOMPARE(spy.count(), 1);
    // Setting the colour it already has sends no signal, so the count stays at 1.
    button.setColor(Qt::green);
    QCOMPARE(spy.count(), 1);
    answerColorDialog(Qt::green, true); // the same colour: nothing
    button.click();
    QCOMPARE(spy.count(), 1);
    answerColorDialog(Qt::yellow, true);
    button.click();
    QCOMPARE(spy.count(), 2);
    // The signal gives the previous colour first and the new one second.
    QCOMPARE(spy.at(1).at(0).value<QColor>(), QColor(Qt::green));
    QCOMPARE(spy.at(1).at(1).value<QColor>(), QColor(Qt::yellow));

    button.resize(60, 30);
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    button.render(&image);
    // (30, 15) is the middle of the 60 by 30 button, well away from its border.
    QCOMPARE(QColor(image.pixel(30, 15)), QColor(Qt::yellow));
    button.setEnabled(false);
    image.fill(Qt::white);
    button.render(&image);
    const QColor faded(image.pixel(30, 15));
    // Pure yellow has no blue at all, so a blue part above 100 shows that the disabled button is
    // drawn in a paler colour.
    QVERIFY(faded != QColor(Qt::yellow) && faded.blue() > 100);
}

// QTEST_MAIN would create a plain QApplication, but these tests cast qApp to VyApplication and use
// its settings and style sheet loader. Both are therefore in place before the first test creates a
// widget.
int main(int argc, char **argv)
{
    VyApplication app(argc, argv);
    app.setSettings(new VySettings());
    app.setStyleSheetLoader(std::make_shared<VyStyleSheetLoader>());
    TestMenus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_menus.moc"
