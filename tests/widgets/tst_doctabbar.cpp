// Document tab bar: activation, closing, reordering, moving to another bar,
// context and tabs-list menus, modified markers.
#include "VyAction.h"
#include "VyCommandManager.h"
#include "VyDocumentTabBar.h"
#include "VyMenu.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A stand-in for a document view: a widget with a title and a modified
// state, which it passes on to the tab that follows it.
struct View : QWidget
{
    // The object name doubles as the tab title, which Access::tabTitle reads back.
    explicit View(const QString &name) { setObjectName(name); }
    void setModified(bool on)
    {
        // The state is stored before the tab is told, so a tab that asks back through
        // Access::isModified finds the new value.
        modified = on;
        if (tab)
            tab->onDocumentModifiedChanged(on);
    }
    bool modified = false;
    // Closing a tab deletes the button while the view lives on. The guarded pointer then turns
    // null and setModified skips the call.
    QPointer<VyDocumentTabButton> tab;
};

// Connects the bar to the View widgets. The casts are unchecked, so only View objects may be added
// to a bar that uses this access.
class Access : public VyDocumentTabViewAccess
{
public:
    // Kind 0 is the title on the tab; other kinds give a path, which the tests find in the tool
    // tip.
    QString tabTitle(QWidget *view, int kind) const override
    {
        return kind == 0 ? view->objectName() : QStringLiteral("/docs/") + view->objectName();
    }
    bool isModified(QWidget *view) const override { return static_cast<View *>(view)->modified; }
    void followModified(QWidget *view, VyDocumentTabButton *tab) override { static_cast<View *>(view)->tab = tab; }
};

// A bar with n tabs named A, B, C and so on. The tab added last is the active one, so C is active
// by default, and many expected values below rest on that.
struct Fixture
{
    Fixture(int n = 3)
    {
        // Must come before the first addTab, because the bar gets the titles from the access.
        bar.setViewAccess(&access);
        for (int i = 0; i < n; ++i) {
            views.append(new View(QString(QChar('A' + i))));
            bar.addTab(views.last());
        }
    }
    // The views belong to the fixture: closing a tab doesn't delete its view. They are deleted
    // here while the bar and the access still exist.
    ~Fixture() { qDeleteAll(views); }
    // Reads the order back from the tab titles, so it shows what the bar holds and not the order
    // in which the views were created.
    QStringList order() const
    {
        QStringList names;
        for (VyDocumentTabButton *tab : bar.tabButtons())
            names.append(tab->tabText());
        return names;
    }
    // The index is the current position, not the view. After a close or a swap the same index can
    // mean another tab. It must be in range.
    VyDocumentTabButton *tab(int i) const { return bar.tabButtons().at(i); }
    // Declared before the bar and therefore destroyed after it, since the bar keeps using its
    // address.
    Access access;
    VyDocumentTabBar bar;
    QList<View *> views;
};

// Sends the event straight to the receiver, even if the position lies outside of it. That imitates
// a drag, in which the widget that got the press also receives the moves and the release. For a
// move the button is NoButton, and the held button appears in the button set.
void mouseAt(QWidget *receiver, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
             Qt::MouseButtons buttons)
{
    QMouseEvent event(type, receiver->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

// Gives global coordinates, which mean something once the bar has been laid out, so the drag tests
// show it first.
QPoint centre(QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

} // namespace

// Each test makes its own bars and views, so nothing carries over from one to the next.
class TestDocTabBar : public QObject
{
    Q_OBJECT
private slots:
    void addingTabs();
    void closingOnlyTab();
    void closeOthersKeepsActive();
    void closeRefusals();
    void closingActivatesNeighbour();
    void activatingActiveEmitsNothing();
    void activeTabIsDrawnWhite();
    void modifiedMarker();
    void tabsListMenu();
    void contextMenu();
    void mouseButtonsOnTab_data();
    void mouseButtonsOnTab();
    void dragReorders();
    void dropOnOtherBar();
    void transferChecks();
};

void TestDocTabBar::addingTabs()
{
    Access access;
    VyDocumentTabBar bar;
    bar.setViewAccess(&access);
    QSignalSpy counts(&bar, &VyDocumentTabBar::sCountTabsChanged);
    QSignalSpy active(&bar, &VyDocumentTabBar::sActiveTabChanged);
    // The view lies on the stack, so the bar must not take ownership of it.
    View a("A");
    bar.addTab(&a);
    // A null view is ignored: the count stays 1 and neither signal is emitted a second time.
    bar.addTab(nullptr);
    QCOMPARE(bar.count(), 1);
    QCOMPARE(counts.count(), 1);
    // The signal carries the old count and then the new one, here 0 and 1.
    QCOMPARE(counts.at(0).at(0).toInt(), 0);
    QCOMPARE(counts.at(0).at(1).toInt(), 1);
    QCOMPARE(active.count(), 1);
    // The previous view comes first, then the new one. The first tab has no predecessor, hence
    // null.
    QCOMPARE(active.at(0).at(0).value<QWidget *>(), nullptr);
    QCOMPARE(active.at(0).at(1).value<QWidget *>(), &a);
    VyDocumentTabButton *tab = bar.tabButtons().first();
    QCOMPARE(tab->tabText(), QString("A"));
    QCOMPARE(tab->label()->toolTip(), QString("/docs/A"));
    QVERIFY(tab->isActive());
    // The bar isn't shown, so the hidden flag is tested instead of the visibility.
    QVERIFY(!tab->closeButton()->isHidden());
    QCOMPARE(tab->width(), 130);
}

void TestDocTabBar::closingOnlyTab()
{
    Fixture f(1);
    QSignalSpy pre(&f.bar, &VyDocumentTabBar::sPreTabClose);
    QSignalSpy closed(&f.bar, &VyDocumentTabBar::sTabClosed);
    QSignalSpy counts(&f.bar, &VyDocumentTabBar::sCountTabsChanged);
    QSignalSpy active(&f.bar, &VyDocumentTabBar::sActiveTabChanged);
    // A guarded pointer, because the button disappears during this test and its deletion is part
    // of what is checked.
    QPointer<VyDocumentTabButton> tab = f.tab(0);
    tab->closeButton()->click();
    QCOMPARE(pre.count(), 1);
    QCOMPARE(closed.count(), 1);
    // A close through the button passes true as the second argument of sTabClosed.
    QCOMPARE(closed.at(0).at(1).toBool(), true);
    QCOMPARE(counts.at(0).at(0).toInt(), 1);
    QCOMPARE(counts.at(0).at(1).toInt(), 0);
    QCOMPARE(active.count(), 1);
    // With no neighbour left, the active view changes from A to null, and listeners have to cope
    // with that null.
    QCOMPARE(active.at(0).at(0).value<QWidget *>(), f.views[0]);
    QCOMPARE(active.at(0).at(1).value<QWidget *>(), nullptr);
    QCOMPARE(f.bar.count(), 0);
    QTRY_VERIFY(!tab); // deleted later
}

// The number picks the tabs: 0 closes the active one, 1 all of them, 2 all but the active one.
void TestDocTabBar::closeOthersKeepsActive()
{
    Fixture f;
    f.bar.setCurrentView(f.views[1]);
    QStringList closedNames;
    connect(&f.bar, &VyDocumentTabBar::sTabClosed, this,
            [&](QWidget *view, bool) { closedNames.append(view->objectName()); });
    f.bar.closeTabs(2, false);
    // Closing runs from the end to the front and skips the active B, hence C before A.
    QCOMPARE(closedNames, (QStringList {"C", "A"}));
    QCOMPARE(f.bar.count(), 1);
    QCOMPARE(f.bar.activeTab()->docView(), f.views[1]);

    Fixture all;
    all.bar.closeTabs(1, true);
    QCOMPARE(all.bar.count(), 0);
    Fixture one;
    one.bar.closeTabs(0, true); // the active (last added) tab
    QCOMPARE(one.order(), (QStringList {"A", "B"}));
}

void TestDocTabBar::closeRefusals()
{
    Fixture f;
    // The two references are answers to the bar: canClose keeps or gives up this tab, canContinue
    // decides whether the run goes on. They work because the slot is called directly, before the
    // bar reads them.
    connect(&f.bar, &VyDocumentTabBar::sPreTabClose, this, [&](QWidget *view, bool, bool &canClose, bool &canContinue) {
        if (view == f.views[2])
            canClose = false; // C stays
        if (view == f.views[1])
            canContinue = false; // stop after B
    });
    f.bar.closeTabs(1, true);
    // C is asked first and refuses, but the run goes on. B is closed and ends the run, so A is
    // never asked and stays.
    QCOMPARE(f.order(), (QStringList {"A", "C"}));
}

void TestDocTabBar::closingActivatesNeighbour()
{
    Fixture f;
    f.bar.setCurrentView(f.views[1]);
    // B lies between A and C, and C moves up into its place and becomes active.
    f.bar.closeTab(f.tab(1), true);
    QCOMPARE(f.bar.activeTab()->docView(), f.views[2]); // the one that followed
    // Position 1 is now C. Nothing follows it, so the bar falls back to A in front of it.
    f.bar.closeTab(f.tab(1), true);
    QCOMPARE(f.bar.activeTab()->docView(), f.views[0]); // the last closed: the one before
    // Closing nothing counts as success, so a null tab doesn't look like a refusal.
    QVERIFY(f.bar.closeTab(nullptr, true));
}

void TestDocTabBar::activatingActiveEmitsNothing()
{
    Fixture f;
    QSignalSpy active(&f.bar, &VyDocumentTabBar::sActiveTabChanged);
    // C is already active, and both ways of activating it again must stay silent. Listeners may
    // rely on a signal meaning a real change.
    f.bar.setActiveTab(f.bar.activeTab());
    f.bar.setCurrentView(f.views[2]);
    QCOMPARE(active.count(), 0);
    f.bar.setCurrentView(f.views[0]);
    QCOMPARE(active.count(), 1);
    QVERIFY(f.tab(0)->isActive());
    QVERIFY(!f.tab(2)->isActive());
    // The close button moves with the activation: the inactive tab hides it and the active one
    // shows it.
    QVERIFY(f.tab(2)->closeButton()->isHidden());
    QVERIFY(!f.tab(0)->closeButton()->isHidden());
}

// The [active="true"] selector follows the tab's state, both ways, without
// the tab's sheet being replaced.
void TestDocTabBar::activeTabIsDrawnWhite()
{
    Fixture f(2);
    f.bar.resize(400, 40);
    f.bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
    // Kept for the last check, which makes sure that the colour changed through the property and
    // not through a new sheet.
    const QString sheet = f.tab(0)->styleSheet();
    // Renders the tab and takes one pixel at half width, near the lower edge. The position comes
    // from the image and not from the widget, since on a scaled display the grabbed image has more
    // pixels than the widget has units.
    auto background = [&f](int p_tab) {
        const QImage image = f.tab(p_tab)->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() - 3);
    };
    QVERIFY(f.tab(1)->isActive());
    QCOMPARE(background(1), QColor(Qt::white));
    QVERIFY(background(0) != QColor(Qt::white));
    // Both tabs are checked again, because the one losing the activation has to be restyled as
    // well.
    f.bar.setActiveTab(f.tab(0));
    QCOMPARE(background(0), QColor(Qt::white));
    QVERIFY(background(1) != QColor(Qt::white));
    QCOMPARE(f.tab(0)->styleSheet(), sheet);
}

void TestDocTabBar::modifiedMarker()
{
    Fixture f(1);
    VyDocumentTabButton *tab = f.tab(0);
    f.views[0]->setObjectName("A document with a rather long name.pdf");
    // Renaming the view doesn't reach the tab by itself; the bar has to be asked to read the
    // titles again.
    f.bar.updateTabTexts();
    // Takes the path of a real change: the view tells the tab it was given through followModified,
    // and both the label and the list entry get the marker.
    f.views[0]->setModified(true);
    QCOMPARE(tab->label()->suffix(), QString("*"));
    QCOMPARE(f.bar.tabsListMenu()->actions().first()->text(), QString("A document with a rather long name.pdf*"));
    tab->label()->resize(100, 20);
    const QString shown = tab->label()->displayedText();
    // The shortened text depends on the font, so just its ends are compared. The star has to
    // follow the dots: cut off with the rest of the name, it would hide the modified state.
    QVERIFY2(shown.endsWith("...*") && shown.startsWith("A doc"), qPrintable(shown));
    f.views[0]->setModified(false);
    QCOMPARE(tab->label()->suffix(), QString());
}

void TestDocTabBar::tabsListMenu()
{
    Fixture f;
    QList<QAction *> entries = f.bar.tabsListMenu()->actions();
    QCOMPARE(entries.size(), 3);
    // The entries follow the order of the tabs, and the check mark shows the active one, here the
    // last added.
    QVERIFY(entries[2]->isChecked());
    QVERIFY(!entries[0]->isChecked());
    entries[0]->trigger();
    QCOMPARE(f.bar.activeTab()->docView(), f.views[0]);
    // The entries fetched before the trigger are still used here, so activating a tab updates them
    // in place.
    QVERIFY(entries[0]->isChecked());
    QVERIFY(!entries[2]->isChecked());
    // Swaps the first and the last tab; B in the middle stays where it is.
    f.bar.onTabSwitchRequest(f.tab(0), f.tab(2));
    QCOMPARE(f.order(), (QStringList {"C", "B", "A"}));
    // Fetched again after the reordering, because the old list of pointers no longer has to match
    // the menu.
    entries = f.bar.tabsListMenu()->actions();
    QCOMPARE(entries[0]->text(), QString("C"));
}

void TestDocTabBar::contextMenu()
{
    Fixture f;
    f.bar.resize(600, 27);
    f.bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
    f.tab(0)->onCloseButtonClicked(); // no context menu set up yet: closing still works
    QCOMPARE(f.bar.count(), 2);
    VyCommandManager manager;
    // Without a command manager no menu is created, and a later call with a real one must still
    // work.
    f.bar.setupContextMenu(nullptr);
    QCOMPARE(f.bar.contextMenu(), nullptr);
    f.bar.setupContextMenu(&manager);
    VyMenu *menu = f.bar.contextMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(menu->actions().at(2)->text(), QString("Close other tabs"));
    // The actions are children of the menu, so they are deleted along with it.
    QCOMPARE(menu->actions().at(0)->parent(), menu);
    f.bar.setupContextMenu(&manager); // once only
    QCOMPARE(f.bar.contextMenu(), menu);

    // A right click on an inactive tab activates it, then opens the menu.
    VyDocumentTabButton *inactive = f.tab(0)->isActive() ? f.tab(1) : f.tab(0);
    QVERIFY(!inactive->isActive());
    QTest::mouseClick(inactive, Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
    QVERIFY(inactive->isActive());
    // Retries while events run, since the menu need not be open by the time the click returns.
    QTRY_VERIFY(menu->isVisible());
    // An open popup would keep catching mouse input in the tests after this one.
    menu->close();
}

void TestDocTabBar::mouseButtonsOnTab_data()
{
    // The column holds an int, so the rows cast the enum value and the test casts it back.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("onCloseButton");
    QTest::addColumn<bool>("activates");
    QTest::addColumn<bool>("closes");
    QTest::newRow("left click") << int(Qt::LeftButton) << false << true << false;
    QTest::newRow("right click") << int(Qt::RightButton) << false << true << false;
    // Only the close button closes a tab; the middle button does nothing.
    QTest::newRow("middle click") << int(Qt::MiddleButton) << false << false << false;
    QTest::newRow("close button") << int(Qt::LeftButton) << true << false << true;
}

void TestDocTabBar::mouseButtonsOnTab()
{
    QFETCH(int, button);
    QFETCH(bool, onCloseButton);
    QFETCH(bool, activates);
    QFETCH(bool, closes);
    Fixture f;
    f.bar.resize(600, 27);
    f.bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
    QSignalSpy closed(&f.bar, &VyDocumentTabBar::sTabClosed);
    QSignalSpy active(&f.bar, &VyDocumentTabBar::sActiveTabChanged);
    // The close button sits on the active tab (C); the clicks go to A.
    VyDocumentTabButton *target = onCloseButton ? f.tab(2) : f.tab(0);
    QWidget *clicked = onCloseButton ? static_cast<QWidget *>(target->closeButton()) : target;
    QVERIFY(clicked->isVisible());
    QTest::mouseClick(clicked, Qt::MouseButton(button), Qt::NoModifier, clicked->rect().center());
    // The count of closed signals and the number of tabs are checked in every row, so an unwanted
    // close shows up for the other buttons too.
    QCOMPARE(closed.count(), closes ? 1 : 0);
    QCOMPARE(f.bar.count(), closes ? 2 : 3);
    if (closes) {
        QCOMPARE(closed.at(0).at(0).value<QWidget *>(), f.views[2]);
        QCOMPARE(f.order(), (QStringList {"A", "B"}));
    } else {
        QCOMPARE(target->isActive(), activates);
        // Checked in this branch only, because closing the active C passes the activation on to a
        // neighbour. A middle click leaves A inactive and emits nothing.
        QCOMPARE(active.count(), activates ? 1 : 0);
    }
}

void TestDocTabBar::dragReorders()
{
    Fixture f;
    // The bar needs a real layout, otherwise the centres of the tabs would not lie at different
    // places.
    f.bar.resize(600, 27);
    f.bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.bar));
    VyDocumentTabButton *a = f.tab(0);
    // The press alone activates the tab, before any movement.
    mouseAt(a, QEvent::MouseButtonPress, centre(a), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(a->isActive());
    // Reaching the centre of B swaps the two at once, during the drag and not at the release.
    mouseAt(a, QEvent::MouseMove, centre(f.tab(1)), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(f.order(), (QStringList {"B", "A", "C"}));
    // The drag sets a cursor for the whole application. It has to be taken back at the release, or
    // it would stay after the drag.
    QVERIFY(QApplication::overrideCursor());
    QCoreApplication::processEvents(); // the row lays out again
    mouseAt(a, QEvent::MouseMove, centre(f.tab(2)), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(f.order(), (QStringList {"B", "C", "A"}));
    QSignalSpy transfer(&f.bar, &VyDocumentTabBar::sTabTransferRequest);
    // Position 1 holds C by now. A release there is still inside the own bar, so it asks for no
    // transfer.
    mouseAt(a, QEvent::MouseButtonRelease, centre(f.tab(1)), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(transfer.count(), 0); // released over its own bar
    QVERIFY(!QApplication::overrideCursor());
    // The tabs list has to follow the dragged order, with B first.
    QCOMPARE(f.bar.tabsListMenu()->actions().first()->text(), QString("B"));
}

void TestDocTabBar::dropOnOtherBar()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    Fixture left(2);
    Fixture right(1);
    // Adding the bars to the layout makes the window their parent, although they are members of
    // the fixtures.
    layout->addWidget(&left.bar);
    layout->addWidget(&right.bar);
    window.resize(600, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy transfer(&left.bar, &VyDocumentTabBar::sTabTransferRequest);
    VyDocumentTabButton *a = left.tab(0);

    // Over empty space of the other bar: no target view.
    const QPoint empty = right.bar.mapToGlobal(QPoint(right.bar.width() - 60, 15));
    mouseAt(a, QEvent::MouseButtonPress, centre(a), Qt::LeftButton, Qt::LeftButton);
    mouseAt(a, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
    // Both drops start from the same tab on the left bar: the bar only asks for the transfer, and
    // moving the tab is up to whoever receives the signal.
    QCOMPARE(transfer.count(), 1);
    QCOMPARE(transfer.at(0).at(0).value<QWidget *>(), left.views[0]);
    QCOMPARE(transfer.at(0).at(1).value<QWidget *>(), nullptr);
    // The last two arguments are the source bar and the destination bar.
    QCOMPARE(transfer.at(0).at(2).value<VyDocumentTabBar *>(), &left.bar);
    QCOMPARE(transfer.at(0).at(3).value<VyDocumentTabBar *>(), &right.bar);

    // Over a tab of the other bar: that tab's view.
    mouseAt(a, QEvent::MouseButtonPress, centre(a), Qt::LeftButton, Qt::LeftButton);
    mouseAt(a, QEvent::MouseButtonRelease, centre(right.tab(0)), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(transfer.count(), 2);
    QCOMPARE(transfer.at(1).at(1).value<QWidget *>(), right.views[0]);
    // Hands the bars back to their fixtures. The window must not be left as the parent of objects
    // that it didn't allocate and may not delete.
    layout->removeWidget(&left.bar);
    layout->removeWidget(&right.bar);
    left.bar.setParent(nullptr);
    right.bar.setParent(nullptr);
}

// Calls the slot directly with combinations that dragging would hardly produce. Each of the first
// four breaks one condition and must be dropped silently.
void TestDocTabBar::transferChecks()
{
    Fixture left(2);
    Fixture right(1);
    QSignalSpy transfer(&left.bar, &VyDocumentTabBar::sTabTransferRequest);
    left.bar.onTabTransferRequest(left.tab(0), nullptr, &left.bar, &left.bar); // same bar
    left.bar.onTabTransferRequest(left.tab(0), left.tab(1), &left.bar, &right.bar); // target not on destination
    left.bar.onTabTransferRequest(nullptr, nullptr, &left.bar, &right.bar);
    left.bar.onTabTransferRequest(right.tab(0), nullptr, &left.bar, &right.bar); // source not on source bar
    QCOMPARE(transfer.count(), 0);
    // The counterpart with matching arguments: the source tab is on the source bar and the target
    // tab on the destination bar. It shows that the silence above isn't due to a signal that never
    // comes.
    left.bar.onTabTransferRequest(left.tab(0), right.tab(0), &left.bar, &right.bar);
    QCOMPARE(transfer.count(), 1);
}

// Creates the application object that widgets need and runs the slots in the order of their
// declaration.
QTEST_MAIN(TestDocTabBar)
#include "tst_doctabbar.moc"
