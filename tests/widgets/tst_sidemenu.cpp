/*
 * Drives the foldable side menu through clicks, direct calls and hand-built mouse events, then
 * checks the state it reports. Tests that depend on screen positions put the menu in a shown
 * window and wait for exposure before they measure, while the others use a menu without a parent.
 * Left and right placement run through the same test bodies, with distances counted from the
 * panel's inner edge so that one set of numbers serves both. Folding, the remembered tab and the
 * panel width influence each other, so several tests fold and reopen the menu to see what
 * survives.
 */
#include "VyAction.h"
#include "VySideMenu.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// The handle moves while the panel is resized, so x is given in screen coordinates and turned into
// local ones anew for each event. Delivery is synchronous, so a check right after the call already
// sees the effect.
void mouse(QWidget *target, QEvent::Type type, int globalX, Qt::MouseButtons buttons)
{
    const QPoint global(globalX, target->mapToGlobal(QPoint(0, 10)).y());
    // Qt expects a move to name no causing button; the button still held is passed in buttons. A
    // release is the reverse: the left button causes it and buttons no longer contains it.
    QMouseEvent event(type, target->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Puts the menu at the left or, mirrored, at the right edge of the window.
VySideMenu *placeInWindow(QWidget &window, bool mirrored)
{
    auto *layout = new QHBoxLayout(&window);
    // Without margins the menu touches the window edge.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menu = new VySideMenu(&window, mirrored);
    // The stretch takes all spare width, so its place before or after the menu decides which edge
    // the menu sits at.
    if (mirrored)
        layout->addStretch(1);
    layout->addWidget(menu);
    if (!mirrored)
        layout->addStretch(1);
    return menu;
}

// Screen coordinates make widgets with different parents comparable.
int globalLeft(QWidget *widget)
{
    return widget->mapToGlobal(QPoint(0, 0)).x();
}

} // namespace

// Qt Test runs the private slots in their declared order and feeds a slot the rows of the one with
// the same name plus _data.
class TestSideMenu : public QObject
{
    Q_OBJECT
private slots:
    void tabsAndKeys();
    void foldAndUnfold();
    void titles();
    void disablingTabs_data();
    void disablingTabs();
    void contentReplaced();
    void dragResize_data();
    void dragResize();
    void remembersTabAndWidth_data();
    void remembersTabAndWidth();
    void mirroredLayout();
    void panelFitsContentAndKeepsChosenWidth();
};

void TestSideMenu::tabsAndKeys()
{
    VySideMenu menu(nullptr, false);
    QVERIFY(menu.isFolded());
    QVERIFY(menu.addTab("bookmarks", QIcon(), "Bookmarks"));
    // Keys are unique: a second tab with the same key is refused.
    QVERIFY(!menu.addTab("bookmarks", QIcon(), "Again"));
    QVERIFY(menu.insertTab(0, "pages", QIcon(), "Pages"));
    // An index past the end is accepted and lands behind the last tab, here at 2.
    QVERIFY(menu.insertTab(99, "comments", QIcon(), "Comments"));
    auto *layout = menu.tabButtonBar()->layout();
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QString("pages"));
    QCOMPARE(layout->itemAt(2)->widget()->objectName(), QString("comments"));
    // The spacer stays behind the tabs. Had the refused "bookmarks" still made a button, a widget
    // would stand at index 3.
    QVERIFY(layout->itemAt(3)->spacerItem());
    QCOMPARE(menu.rememberedKey(), QString("bookmarks")); // the first tab added
    QVERIFY(menu.tab("pages"));
    QCOMPARE(menu.tab("pages")->tabButton()->tab(), menu.tab("pages"));
    // An unknown key gives null, so callers must check the result.
    QCOMPARE(menu.tab("nothing"), nullptr);
    QCOMPARE(menu.checkedTabButton(), nullptr);
}

void TestSideMenu::foldAndUnfold()
{
    VySideMenu menu(nullptr, false);
    menu.addTab("a", QIcon(), "A");
    menu.addTab("b", QIcon(), "B");
    menu.show();
    // isVisible() is false for children of a hidden window, so the menu has to be on the screen
    // before the button checks mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(menu.unfoldButton()->isVisible());
    QVERIFY(!menu.foldButton()->isVisible());
    menu.onFoldMenuButtonClicked(); // folded: nothing
    QVERIFY(menu.isFolded());

    menu.unfoldButton()->click(); // opens the remembered (first) tab
    QVERIFY(!menu.isFolded());
    QCOMPARE(menu.checkedTabButton()->objectName(), QString("a"));
    QVERIFY(menu.tab("a")->isVisible());
    QVERIFY(menu.panel()->isVisible());
    QVERIFY(!menu.unfoldButton()->isVisible());
    QVERIFY(menu.foldButton()->isVisible());
    menu.onUnfoldMenuButtonClicked(); // unfolded: nothing
    QCOMPARE(menu.checkedTabButton()->objectName(), QString("a"));

    // Activating a tab while another is open switches directly, without folding in between.
    menu.setTabActive("b", true);
    QCOMPARE(menu.checkedTabButton()->objectName(), QString("b"));
    QVERIFY(!menu.tab("a")->isVisible());
    QVERIFY(menu.tab("b")->isVisible());

    menu.foldButton()->click();
    QVERIFY(menu.isFolded());
    QCOMPARE(menu.checkedTabButton(), nullptr);
    QVERIFY(!menu.panel()->isVisible());
    menu.setFolded(false); // reopens the tab clicked last
    QCOMPARE(menu.checkedTabButton()->objectName(), QString("b"));
    // Deactivating the open tab does not fall back to "a"; it folds the menu.
    menu.setTabActive("b", false);
    QVERIFY(menu.isFolded());
}

// A title set for a tab replaces its tooltip in the title label, and a null title brings the
// tooltip back.
void TestSideMenu::titles()
{
    VySideMenu menu(nullptr, false);
    menu.addTab("a", QIcon(), "Tooltip of A");
    menu.setTabActive("a", true);
    QCOMPARE(menu.titleLabel()->text(), QString("Tooltip of A"));
    menu.setTabTitle("a", "Bookmarks (3)");
    QCOMPARE(menu.titleLabel()->text(), QString("Bookmarks (3)"));
    // An unknown key must leave the title of the open tab alone.
    menu.setTabTitle("nothing", "x");
    QCOMPARE(menu.titleLabel()->text(), QString("Bookmarks (3)"));
    menu.setTabTitle("a", QString());
    QCOMPARE(menu.titleLabel()->text(), QString("Tooltip of A"));
}

void TestSideMenu::disablingTabs_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("disable");
    QTest::addColumn<QString>("otherDisabled");
    QTest::addColumn<QString>("checkedAfter");
    QTest::newRow("open tab switches") << "a"
                                       << "a"
                                       << ""
                                       << "b";
    QTest::newRow("only enabled folds") << "a"
                                        << "a"
                                        << "b"
                                        << "";
    QTest::newRow("other tab") << "a"
                               << "b"
                               << ""
                               << "a";
}

void TestSideMenu::disablingTabs()
{
    QFETCH(QString, open);
    QFETCH(QString, disable);
    QFETCH(QString, otherDisabled);
    QFETCH(QString, checkedAfter);
    VySideMenu menu(nullptr, false);
    menu.addTab("a", QIcon(), "A");
    menu.addTab("b", QIcon(), "B");
    // This has to happen before the open tab is disabled, or the menu would still find an enabled
    // tab to switch to.
    if (!otherDisabled.isEmpty())
        menu.setTabEnabled(otherDisabled, false);
    menu.setTabActive(open, true);
    menu.setTabEnabled(disable, false);
    VySideMenuTabButton *checked = menu.checkedTabButton();
    // No checked button is mapped to an empty string, so one column can describe both an open tab
    // and a folded menu.
    QCOMPARE(checked ? checked->objectName() : QString(), checkedAfter);
    QCOMPARE(menu.isFolded(), checkedAfter.isEmpty());
    QVERIFY(!menu.tab(disable)->tabButton()->isEnabled());
    menu.setTabEnabled("nothing", false); // no such tab: nothing
}

void TestSideMenu::contentReplaced()
{
    VySideMenu menu(nullptr, false);
    menu.addTab("a", QIcon(), "A");
    // QPointer turns null when the label is destroyed, which makes the deletion of replaced
    // content observable.
    QPointer<QLabel> first = new QLabel("first");
    menu.tab("a")->setContentWidget(first);
    // The tab becomes the parent of its content and thereby its owner.
    QCOMPARE(first->parentWidget(), menu.tab("a"));
    menu.tab("a")->setContentWidget(new QLabel("second"));
    // The wait allows for a deletion that happens only once the event loop runs.
    QTRY_VERIFY(!first);
    menu.tab("a")->setContentWidget(nullptr);
    QCOMPARE(menu.tab("a")->contentWidget(), nullptr);
}

void TestSideMenu::dragResize_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::newRow("left") << false;
    QTest::newRow("right") << true;
}

void TestSideMenu::dragResize()
{
    QFETCH(bool, mirrored);
    QWidget window;
    VySideMenu *menu = placeInWindow(window, mirrored);
    menu->addTab("a", QIcon(), "A");
    window.setGeometry(100, 100, 900, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    menu->setTabActive("a", true);
    QTRY_VERIFY(menu->panel()->isVisible());
    QCOMPARE(menu->panel()->preferredWidth(), 200);

    // The distance from the panel's inner edge.
    auto innerEdge = [&] {
        // Read again at each call, because folding can shift the button bar in the window, above
        // all on the right-hand side.
        const int scrollerLeft = menu->tabButtonScroller()->mapToGlobal(QPoint(0, 0)).x();
        return mirrored ? scrollerLeft : scrollerLeft + menu->tabButtonScroller()->width();
    };
    // Outward is to the right for the left menu and to the left for the mirrored one: at(260) is
    // the inner edge plus or minus 260.
    auto at = [&](int distance) { return mirrored ? innerEdge() - distance : innerEdge() + distance; };
    QWidget *handle = menu->resizeHandle();
    // The fold button's width is the limit: one pixel less than it folds the menu.
    const int f = menu->foldButton()->width();

    mouse(handle, QEvent::MouseButtonPress, at(200), Qt::LeftButton);
    mouse(handle, QEvent::MouseMove, at(260), Qt::LeftButton);
    QCOMPARE(menu->panel()->preferredWidth(), 260);
    mouse(handle, QEvent::MouseMove, at(f - 1), Qt::LeftButton); // narrower than the fold button
    QVERIFY(menu->isFolded());
    // Folding in mid-drag discards the 260 reached on the way.
    QCOMPARE(menu->panel()->preferredWidth(), 200); // the width at the press
    const int edgeWhileFolded = innerEdge();
    // The button is still held, so moving outward again reopens the menu at the pointer's distance
    // of 150, without a new press.
    const QPoint outward(mirrored ? edgeWhileFolded - 150 : edgeWhileFolded + 150, 0);
    mouse(handle, QEvent::MouseMove, outward.x(), Qt::LeftButton);
    QVERIFY(!menu->isFolded());
    QCOMPARE(menu->panel()->preferredWidth(), 150);
    mouse(handle, QEvent::MouseMove, at(f - 1), Qt::LeftButton);
    QVERIFY(menu->isFolded());
    mouse(handle, QEvent::MouseButtonRelease, at(f - 1), Qt::NoButton);
    menu->setFolded(false);
    // The drag ended folded, so neither 260 nor 150 is kept.
    QCOMPARE(menu->panel()->preferredWidth(), 200);
    // Moves without a press do nothing.
    mouse(handle, QEvent::MouseMove, at(300), Qt::LeftButton);
    QCOMPARE(menu->panel()->preferredWidth(), 200);
}

void TestSideMenu::remembersTabAndWidth_data()
{
    // The same two rows, left and right, serve this test.
    dragResize_data();
}

void TestSideMenu::remembersTabAndWidth()
{
    QFETCH(bool, mirrored);
    QWidget window;
    VySideMenu *menu = placeInWindow(window, mirrored);
    menu->addTab("a", QIcon(), "A");
    menu->addTab("b", QIcon(), "B");
    window.setGeometry(100, 100, 900, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Tab "b" is used because "a", the first one added, would be remembered even without any
    // click.
    QTest::mouseClick(menu->tab("b")->tabButton(), Qt::LeftButton);
    QVERIFY(!menu->isFolded());
    // The layout settles only after events are processed; the positions below are read once the
    // width is final.
    QTRY_COMPARE(menu->panel()->width(), 200);

    // Everything lies in mirrored order on the right: handle, panel, button bar.
    const int scroller = globalLeft(menu->tabButtonScroller());
    const int panel = globalLeft(menu->panel());
    const int handle = globalLeft(menu->resizeHandle());
    if (mirrored) {
        QVERIFY(handle < panel && panel < scroller);
        QVERIFY(globalLeft(menu->foldButton()) < globalLeft(menu->titleLabel()));
        // The outer edge of one part is the start of the next, so no gap is allowed between
        // handle, panel and button bar.
        QCOMPARE(handle + menu->resizeHandle()->width(), panel);
        QCOMPARE(panel + menu->panel()->width(), scroller);
    } else {
        QVERIFY(scroller < panel && panel < handle);
        QVERIFY(globalLeft(menu->foldButton()) > globalLeft(menu->titleLabel()));
        QCOMPARE(scroller + menu->tabButtonScroller()->width(), panel);
        QCOMPARE(panel + menu->panel()->width(), handle);
    }

    // Drag the panel to 260 pixels, then fold and unfold the menu.
    const int inner = mirrored ? scroller : panel;
    auto at = [&](int distance) { return mirrored ? inner - distance : inner + distance; };
    mouse(menu->resizeHandle(), QEvent::MouseButtonPress, at(200), Qt::LeftButton);
    mouse(menu->resizeHandle(), QEvent::MouseMove, at(260), Qt::LeftButton);
    mouse(menu->resizeHandle(), QEvent::MouseButtonRelease, at(260), Qt::NoButton);
    QTRY_COMPARE(menu->panel()->width(), 260);

    QTest::mouseClick(menu->foldButton(), Qt::LeftButton);
    QVERIFY(menu->isFolded());
    QCOMPARE(menu->checkedTabButton(), nullptr);
    QTRY_VERIFY(!menu->panel()->isVisible());
    QTest::mouseClick(menu->unfoldButton(), Qt::LeftButton);
    QCOMPARE(menu->checkedTabButton(), menu->tab("b")->tabButton()); // the tab open last
    QVERIFY(menu->tab("b")->isVisible());
    QTRY_COMPARE(menu->panel()->width(), 260);

    // Opening another tab from the folded menu keeps the width too.
    QTest::mouseClick(menu->tab("b")->tabButton(), Qt::LeftButton);
    // A click on the button of the open tab folds the menu.
    QVERIFY(menu->isFolded());
    QTest::mouseClick(menu->tab("a")->tabButton(), Qt::LeftButton);
    QCOMPARE(menu->rememberedKey(), QString("a"));
    QTRY_COMPARE(menu->panel()->width(), 260);
}

void TestSideMenu::mirroredLayout()
{
    VySideMenu left(nullptr, false);
    VySideMenu right(nullptr, true);
    // The unfold arrow points the way the panel opens, the fold arrow back towards the window
    // edge.
    QCOMPARE(left.unfoldButton()->arrowType(), Qt::RightArrow);
    QCOMPARE(right.unfoldButton()->arrowType(), Qt::LeftArrow);
    QCOMPARE(right.foldButton()->arrowType(), Qt::RightArrow);
    // The cast is unchecked, so it holds only while the main layout is a QBoxLayout.
    auto *leftMain = static_cast<QBoxLayout *>(left.layout());
    auto *rightMain = static_cast<QBoxLayout *>(right.layout());
    QCOMPARE(leftMain->itemAt(1)->widget(), left.resizeHandle());
    QCOMPARE(rightMain->itemAt(0)->widget(), right.resizeHandle());
    // The border lies on the side facing the panel, and its width differs too: 1px on the right
    // menu, 2px on the left one.
    QVERIFY(right.tabButtonBar()->styleSheet().contains("border-left: 1px solid #b0b0b0"));
    QVERIFY(left.tabButtonBar()->styleSheet().contains("border-right: 2px solid #b0b0b0"));
    QCOMPARE(right.tabButtonBar()->layout()->contentsMargins(), QMargins(0, 0, 3, 0));
    right.addTab("a", QIcon(), "A");
    QVERIFY(right.tab("a")->tabButton()->styleSheet().contains("border-right-width: 1px"));
}

// A panel that fits its content opens as wide as the shown tab's content
// asks; a width the user drags is reported once at the release and then
// wins over the content, also when given back to a new menu. The handle is
// a band wide enough to see and hit.
void TestSideMenu::panelFitsContentAndKeepsChosenWidth()
{
    // A right-hand menu whose tab holds a panel as the properties ones:
    // scrolled, asking for its width, shrinkable; given a width when p_width.
    const auto open = [](QWidget &p_window, int p_width) {
        VySideMenu *menu = placeInWindow(p_window, true);
        menu->addTab("props", QIcon(), "Properties");
        auto *wide = new QScrollArea;
        wide->setWidgetResizable(true);
        // Sixty wide letters make the content ask for far more than the 200 pixels a panel
        // otherwise starts with.
        wide->setWidget(new QLabel(QString(60, QLatin1Char('W'))));
        menu->tab("props")->setContentWidget(wide);
        menu->panel()->setFitsContent(true);
        // Zero stands for no chosen width, so the content decides; 250 in the second window
        // overrides it.
        menu->setPanelWidth(p_width);
        p_window.setGeometry(100, 100, 1600, 400);
        p_window.show();
        // QVERIFY returns without a value and cannot be used in a lambda that returns the menu. If
        // exposure fails, the tab stays closed and the caller's check fails.
        if (QTest::qWaitForWindowExposed(&p_window))
            menu->setTabActive("props", true);
        return menu;
    };
    QWidget window;
    VySideMenu *menu = open(window, 0);
    QTRY_VERIFY(menu->panel()->isVisible());
    const int asked = menu->tab("props")->contentWidget()->sizeHint().width();
    QVERIFY(asked > 300);
    QTRY_VERIFY(menu->panel()->width() >= asked);
    QVERIFY(menu->resizeHandle()->width() >= 5);
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    QVERIFY(menu->resizeHandle()->testAttribute(Qt::WA_StyledBackground));

    QSignalSpy chosen(menu, &VySideMenu::sPanelWidthChosen);
    const int inner = globalLeft(menu->tabButtonScroller());
    // The panel is wider than 300 here, yet a move from 200 to 250 gives 250: the width is the
    // pointer's distance from the inner edge, not the old width plus the travel.
    mouse(menu->resizeHandle(), QEvent::MouseButtonPress, inner - 200, Qt::LeftButton);
    mouse(menu->resizeHandle(), QEvent::MouseMove, inner - 250, Qt::LeftButton);
    QCOMPARE(chosen.count(), 0);
    mouse(menu->resizeHandle(), QEvent::MouseButtonRelease, inner - 250, Qt::NoButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 250);
    // The content still asks for more than 300, so 250 shows that the dragged width wins.
    QTRY_COMPARE(menu->panel()->width(), 250);

    QWidget again;
    VySideMenu *next = open(again, 250);
    QTRY_COMPARE(next->panel()->width(), 250);
}

// Supplies main() with a QApplication. The moc file is included because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestSideMenu)
#include "tst_sidemenu.moc"
