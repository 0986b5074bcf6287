// Ribbon: items and their sizes, category layout and folding, the main
// button and main menu, tabs and the fitting to the width.
#include "VyMenu.h"
#include "VyRibbonMenu.h"
#include "VyToolbarScrollWidget.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Exercises the ribbon widgets through their public interface, from the size of one item up to a
// whole ribbon being fitted to a width. Two helpers serve the layout cases: one puts a button with
// an action into a category, the other reads back where a widget landed in the grid. Cases build
// their own widgets, drive them by direct calls or by events, and compare the state that results.
// Those that depend on mouse input or real widths first show the widget and wait until its window
// is exposed. Item sizes are bits, 1 small, 2 medium and 4 large, so a mask of 7 allows all three.
class RecordingButton : public VyRibbonToolButton
{
public:
    using VyRibbonToolButton::VyRibbonToolButton;
    // Counts the notification, then lets the base class do its work, so the button behaves as
    // usual. A call made from the base constructor does not reach this override, so the count
    // covers only changes after construction.
    void sizeChanged(int oldSize, int newSize) override
    {
        ++calls;
        VyRibbonToolButton::sizeChanged(oldSize, newSize);
    }
    int calls = 0;
};

// Row, column and row span of a widget in the content's grid.
QVector<int> cell(VyRibbonCategoryContent *content, QWidget *widget)
{
    const int index = content->grid()->indexOf(widget);
    // A widget outside the grid gives an empty vector, which matches no expected position, so the
    // comparison fails instead of reading unset variables.
    if (index < 0)
        return {};
    int row, column, rowSpan, columnSpan;
    content->grid()->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column, rowSpan};
}

VyRibbonToolButton *addButton(VyRibbonCategory *category, int sizes, const QString &text)
{
    // Made without a parent: addItem() puts the button under the content, and the action belongs
    // to the button, so both go away with the category. Nothing is laid out here; the layout cases
    // call relayout() before they read a position.
    auto *button = new VyRibbonToolButton(nullptr, sizes);
    auto *action = new QAction(text, button);
    button->setDefaultAction(action);
    category->content()->addItem(button);
    return button;
}

} // namespace

// Qt Test runs each private slot as a case, in the order declared. A slot ending in _data is not a
// case itself but supplies the rows for the slot of the same name, so the two names must be kept
// in step.
class TestRibbon : public QObject
{
    Q_OBJECT
private slots:
    void itemSizes_data();
    void itemSizes();
    void setSizeRules();
    void toolButtonGeometry();
    void sizeFromLimit_data();
    void sizeFromLimit();
    void gridLayout();
    void separatorsStartColumns();
    void addItemLater();
    void folding();

    void mainButtonContent();
    void mainMenuPages();
    void mainMenuEntryClicks();
    void mainMenuPageFollowsHover();

    void tabsAndKeys();
    void openingAndFolding();
    void fittingOrder();
    void fittingToNothing();
};

void TestRibbon::itemSizes_data()
{
    // A new item starts at the largest size in its mask: 3 is 1 + 2 and gives 2, 7 gives 4. A mask
    // of 0 allows nothing and falls back to small.
    QTest::addColumn<int>("allowed");
    QTest::addColumn<int>("expected");
    QTest::newRow("small and medium") << 3 << 2;
    QTest::newRow("all") << 7 << 4;
    QTest::newRow("small") << 1 << 1;
    QTest::newRow("empty mask") << 0 << 1;
}

void TestRibbon::itemSizes()
{
    QFETCH(int, allowed);
    QFETCH(int, expected);
    VyRibbonToolButton button(nullptr, allowed);
    // The call is qualified because the button also inherits QWidget::size(), which is its extent
    // in pixels.
    QCOMPARE(button.VyRibbonItem::size(), expected);
    QCOMPARE(button.largestSize(), expected);
    // The two step functions move by one size and stay put at either end, so 4 has no larger
    // neighbour and 1 no smaller one.
    QCOMPARE(VyRibbonItem::nextLargerSize(1), 2);
    QCOMPARE(VyRibbonItem::nextLargerSize(4), 4);
    QCOMPARE(VyRibbonItem::nextSmallerSize(4), 2);
    QCOMPARE(VyRibbonItem::nextSmallerSize(1), 1);
    // 3 is a mask of two sizes, not a size, and comes back unchanged.
    QCOMPARE(VyRibbonItem::nextSmallerSize(3), 3);
}

void TestRibbon::setSizeRules()
{
    // The mask is 5, so the button starts at 4 and has a gap at medium.
    RecordingButton button(nullptr, VyRibbonItem::Small | VyRibbonItem::Large);
    button.setSize(VyRibbonItem::Medium); // not allowed
    QCOMPARE(button.VyRibbonItem::size(), 4);
    button.setSize(0);
    button.setSize(4); // the current size
    // All three requests must be dropped without a notification: 2 is not in the mask, 0 is no
    // size at all, and 4 is already set.
    QCOMPARE(button.calls, 0);
    button.setSize(1);
    QCOMPARE(button.calls, 1);
    QCOMPARE(button.VyRibbonItem::size(), 1);
}

void TestRibbon::toolButtonGeometry()
{
    // With every size allowed the button starts large, so the large geometry is in force before
    // any call to setSize().
    VyRibbonToolButton button(nullptr, 7);
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(button.iconSize(), QSize(48, 48));
    QCOMPARE(button.minimumSize(), QSize(78, 78));
    button.setSize(2);
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The least width of 78 from the large size has to be taken back here, or a medium button
    // could never become narrower than a large one.
    QCOMPARE(button.minimumWidth(), 0);
    // 16777215 is Qt's value for no upper limit, so only the height of a medium button is bounded.
    QCOMPARE(button.maximumWidth(), 16777215);
    QCOMPARE(button.maximumHeight(), 28);
    button.setSize(1);
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(button.maximumSize(), QSize(28, 28));
}

void TestRibbon::sizeFromLimit_data()
{
    QTest::addColumn<int>("allowed");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("expected");
    // The limit is a target, not a strict cap. If the mask lacks it, a larger allowed size is
    // taken: mask 5 at limit 2 gives 4, and mask 2 at limit 1 gives 2. Only when there is no
    // larger one does a smaller size serve: mask 3 at limit 4 gives 2.
    QTest::newRow("small|large at 2") << 5 << 2 << 4;
    QTest::newRow("small|large at 1") << 5 << 1 << 1;
    QTest::newRow("all at 4") << 7 << 4 << 4;
    QTest::newRow("small|medium at 4") << 3 << 4 << 2;
    QTest::newRow("medium at 1") << 2 << 1 << 2;
}

void TestRibbon::sizeFromLimit()
{
    QFETCH(int, allowed);
    QFETCH(int, limit);
    QFETCH(int, expected);
    VyRibbonCategory category(nullptr, "cat", "Category");
    VyRibbonToolButton *button = addButton(&category, allowed, "b");
    // The limit is set before relayout(), so that the size read below comes from a layout pass
    // that knew it.
    category.content()->setSizeLimit(limit);
    category.content()->relayout();
    QCOMPARE(button->VyRibbonItem::size(), expected);
}

void TestRibbon::gridLayout()
{
    VyRibbonCategory category(nullptr, "cat", "Category");
    QList<VyRibbonToolButton *> smalls;
    for (int i = 0; i < 4; ++i)
        smalls.append(addButton(&category, VyRibbonItem::Small, QString::number(i)));
    VyRibbonToolButton *large = addButton(&category, VyRibbonItem::Large, "L");
    VyRibbonCategoryContent *content = category.content();
    content->relayout();
    // Small items fill a column of three rows from the top, so items 0 to 2 take column 0 and item
    // 3 starts column 1.
    QCOMPARE(cell(content, smalls[0]), (QVector<int> {0, 0, 1}));
    QCOMPARE(cell(content, smalls[2]), (QVector<int> {2, 0, 1}));
    QCOMPARE(cell(content, smalls[3]), (QVector<int> {0, 1, 1}));
    // A large item spans all three rows and cannot share a column with small ones. Column 1 holds
    // only item 3, yet the large item goes to column 2.
    QCOMPARE(cell(content, large), (QVector<int> {0, 2, 3}));
    // The category is never shown, so isVisible() would be false in any case; isHidden() tells
    // whether the button itself was left hidden.
    QVERIFY(!large->isHidden());
}

void TestRibbon::separatorsStartColumns()
{
    // With 2 items the first column is still open and must be closed before the separator; with 3
    // it is just full and no empty column may be skipped. Both must put the separator in column 1
    // and the next button in column 2.
    for (int count : {2, 3}) {
        VyRibbonCategory category(nullptr, "cat", "Category");
        for (int i = 0; i < count; ++i)
            addButton(&category, VyRibbonItem::Small, QString::number(i));
        auto *separator = new VyRibbonSeparator;
        category.content()->addItem(separator);
        VyRibbonToolButton *after = addButton(&category, VyRibbonItem::Small, "after");
        category.content()->relayout();
        QCOMPARE(cell(category.content(), separator), (QVector<int> {0, 1, 3}));
        QCOMPARE(cell(category.content(), after), (QVector<int> {0, 2, 1}));
        QCOMPARE(separator->VyRibbonItem::size(), int(VyRibbonItem::Large));
    }
}

void TestRibbon::addItemLater()
{
    VyRibbonCategory category(nullptr, "cat", "Category");
    // Shown before the button is added, because Qt leaves a child hidden when it joins a parent
    // that is already visible. The layout pass has to show it.
    category.show();
    QVERIFY(!category.content()->addItem(nullptr));
    QCOMPARE(category.content()->items().size(), 0);
    VyRibbonToolButton *button = addButton(&category, 7, "late");
    QCOMPARE(button->parentWidget(), category.content());
    QVERIFY(!button->isVisible());
    category.content()->relayout();
    QVERIFY(button->isVisible());
}

void TestRibbon::folding()
{
    VyRibbonCategory category(nullptr, "cat", "Category");
    VyRibbonToolButton *button = addButton(&category, 7, "b");
    // A limit other than 4 is needed here, so that the value restored after unfolding can be told
    // from the one used in the drop-down.
    category.content()->setSizeLimit(1);
    category.content()->relayout();
    QCOMPARE(category.objectName(), QString("cat"));
    QVERIFY(category.titleLabel()->isEnabled());
    QVERIFY(category.foldButton()->isHidden());

    category.setFolded(true);
    QVERIFY(category.isFolded());
    QVERIFY(!category.foldButton()->isHidden());
    QCOMPARE(category.foldButton()->text(), QString("Category"));
    // Folding moves the same content widget into the drop-down instead of building a second one,
    // so pointers to the items stay valid.
    QCOMPARE(category.content()->parentWidget(), category.dropDownWidget());
    QCOMPARE(category.content()->sizeLimit(), 4);
    // No relayout() is called here: setFolded() must itself apply the raised limit to the items.
    QCOMPARE(button->VyRibbonItem::size(), 4);
    QVERIFY(!category.titleLabel()->isEnabled());
    // Repeating the call must not save the limit again. It is 4 by now, and saving it would lose
    // the 1 that unfolding has to bring back.
    category.setFolded(true); // no change
    QCOMPARE(category.content()->sizeLimit(), 4);

    category.setFolded(false);
    QVERIFY(category.foldButton()->isHidden());
    QCOMPARE(category.content()->parentWidget(), &category);
    QCOMPARE(category.content()->sizeLimit(), 1);
    QCOMPARE(button->VyRibbonItem::size(), 1);
    QVERIFY(category.titleLabel()->isEnabled());
}

void TestRibbon::mainButtonContent()
{
    VyRibbonMainButton button(nullptr, "File");
    QCOMPARE(button.key(), QString("main"));
    QCOMPARE(button.menuContentWidget(), nullptr);
    button.setMenuContentWidget(nullptr);
    QCOMPARE(button.menuContentWidget(), nullptr);
    // A QPointer turns null when its widget is destroyed, which lets the last check see the
    // deletion.
    QPointer<QWidget> plain = new QWidget;
    button.setMenuContentWidget(plain);
    QCOMPARE(button.menuContentWidget(), plain.data());
    auto *menu = new VyRibbonMainMenu;
    button.setMenuContentWidget(menu);
    QCOMPARE(button.menuContentWidget(), menu);
    QTRY_VERIFY(!plain); // the old content is deleted later
}

void TestRibbon::mainMenuPages()
{
    VyRibbonMainButton button(nullptr, "File");
    auto *menu = new VyRibbonMainMenu;
    QMenu defaultPage;
    defaultPage.addAction("Default entry");
    QMenu recent;
    QAction *headline = recent.addAction("Recent documents");
    // Dynamic properties on an action choose what the page builds for it: "headline" gives a
    // headline widget and "label" a QLabel with clickable links. An action without them becomes a
    // button.
    headline->setProperty("custom_type", "headline");
    QAction *label = recent.addAction("See <a href=\"x:1\">more</a>");
    label->setProperty("custom_type", "label");
    label->setProperty("custom_label_allow_url_event", true);
    label->setProperty("custom_label_word_wrap", true);
    recent.addSeparator();
    QAction *plainAction = recent.addAction("a.pdf");
    recent.addMenu("nested")->addAction("hidden");
    QSignalSpy refreshed(&recent, &QMenu::aboutToShow);

    auto *openAction = new QAction("Open");
    auto *recentAction = new QAction("Recent");
    recentAction->setMenu(&recent);
    menu->addMenuAction(openAction);
    menu->addSeparator();
    menu->addMenuAction(recentAction);
    menu->setDefaultSubmenu(&defaultPage);
    button.setMenuContentWidget(menu);
    QCOMPARE(openAction->parent(), menu->entryColumn()->findChildren<VyRibbonMainMenuButton *>().first());

    const QList<VyRibbonMainMenuButton *> entries =
            menu->entryColumn()->findChildren<VyRibbonMainMenuButton *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(menu->entryColumn()->findChildren<VyRibbonMainMenuSeparator *>().size(), 1);

    // Hovering the entry with a submenu builds its page.
    menu->onButtonHoveredAWhile(entries[1]);
    // The menu is never popped up, yet building its page emits aboutToShow once, so that code
    // which fills a menu on that signal still gets its turn.
    QCOMPARE(refreshed.count(), 1);
    // Fetched once and read again after later pages are built, so the page area must stay the same
    // widget while its children are replaced.
    QWidget *page = menu->pageArea();
    QCOMPARE(page->findChildren<VyRibbonMainMenuHeadline *>().size(), 1);
    QCOMPARE(page->findChildren<VyRibbonMainMenuSeparator *>().size(), 1);
    const QList<VyRibbonMainMenuButton *> pageButtons = page->findChildren<VyRibbonMainMenuButton *>();
    QCOMPARE(pageButtons.size(), 1); // the nested submenu is left out
    QCOMPARE(pageButtons.first()->defaultAction(), plainAction);
    // Unlike an entry's action, which moves under its entry button, a page's action keeps its menu
    // as parent. Page buttons are replaced with each page and must not take the action with them.
    QCOMPARE(plainAction->parent(), &recent);

    struct LinkCatcher : VyRibbonMainMenu
    {
        QString link;
        void onSubmenuCustomLabelLinkActivated(const QString &url) override { link = url; }
    };
    LinkCatcher catcher;
    auto *recentForCatcher = new QAction("Recent");
    recentForCatcher->setMenu(&recent);
    catcher.addMenuAction(recentForCatcher);
    catcher.onButtonHoveredAWhile(catcher.entryColumn()->findChild<VyRibbonMainMenuButton *>());
    QLabel *linkLabel = nullptr;
    for (QLabel *l : catcher.pageArea()->findChildren<QLabel *>())
        if (l->text().contains("href"))
            linkLabel = l;
    QVERIFY(linkLabel);
    QVERIFY(linkLabel->wordWrap());
    // Emitted directly, so the test need not find the link's position inside the label.
    emit linkLabel->linkActivated("x:1");
    QCOMPARE(catcher.link, QString("x:1"));

    // Triggering a page entry asks to close.
    QSignalSpy close(menu, &VyRibbonMainMenu::sCloseRequest);
    pageButtons.first()->click();
    QCOMPARE(close.count(), 1);

    // An entry without submenu shows the default page; no page source: empty.
    menu->onButtonHoveredAWhile(entries[0]);
    // Read without waiting, so the widgets of the old page must leave the page area at once. If
    // they only waited for a later deletion, the "a.pdf" button could still come first.
    QCOMPARE(page->findChildren<VyRibbonMainMenuButton *>().first()->text(), QString("Default entry"));
    menu->setDefaultSubmenu(nullptr);
    menu->onButtonHoveredAWhile(entries[0]);
    QCOMPARE(page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 0);

    // A selection applies to one opening.
    menu->setDefaultSubmenu(&defaultPage);
    menu->selectButtonOfAction(recentAction);
    menu->selectButtonOfAction(new QAction(&button)); // no entry: selection kept
    QCOMPARE(menu->selectedButton(), entries[1]);
    // Stands in for opening the menu. The first opening shows the selected entry's page, with its
    // one headline, and clears the selection; the second falls back to the default page, which has
    // none.
    emit button.popup()->aboutToShow();
    QTRY_COMPARE(page->findChildren<VyRibbonMainMenuHeadline *>().size(), 1);
    QCOMPARE(menu->selectedButton(), nullptr);
    emit button.popup()->aboutToShow();
    QTRY_COMPARE(page->findChildren<VyRibbonMainMenuHeadline *>().size(), 0);
}

void TestRibbon::mainMenuEntryClicks()
{
    VyRibbonMainMenu menu;
    QMenu sub;
    sub.addAction("x");
    auto *withPage = new QAction("Recent");
    withPage->setMenu(&sub);
    auto *plain = new QAction("Save");
    // The properties are set before addMenuAction(), which makes the entry button that takes its
    // icon size and fixed height from them.
    plain->setProperty("custom_icon_size", QSize(32, 32));
    plain->setProperty("use_fixed_height", 40);
    menu.addMenuAction(withPage);
    menu.addMenuAction(plain);
    menu.resize(550, 400);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QList<VyRibbonMainMenuButton *> entries =
            menu.entryColumn()->findChildren<VyRibbonMainMenuButton *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(entries[1]->iconSize(), QSize(32, 32));
    QCOMPARE(entries[1]->height(), 40);
    QCOMPARE(entries[0]->width(), 200);

    QSignalSpy close(&menu, &VyRibbonMainMenu::sCloseRequest);
    QSignalSpy triggeredWithPage(withPage, &QAction::triggered);
    // An entry with a submenu reacts to resting the mouse on it, not to a click: its action is not
    // triggered and the menu stays open.
    QTest::mouseClick(entries[0], Qt::LeftButton);
    QCOMPARE(triggeredWithPage.count(), 0);
    QCOMPARE(close.count(), 0);
    QTest::mouseClick(entries[1], Qt::LeftButton);
    QCOMPARE(close.count(), 1);

    // Resting on an entry: a 250 ms single-shot timer; leaving stops it.
    auto *timer = entries[0]->findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 250);
    QVERIFY(timer->isSingleShot());
    // Enter and leave events are sent by hand, which keeps this part independent of where the real
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(entries[0], &enter);
    QVERIFY(timer->isActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(entries[0], &leave);
    QVERIFY(!timer->isActive());
    // The spy has to exist before the second enter event starts the timer, or the signal could be
    // missed.
    QSignalSpy hovered(entries[0], &VyRibbonMainMenuButton::sHoveredAWhile);
    QApplication::sendEvent(entries[0], &enter);
    QVERIFY(hovered.wait(2000));
    QTRY_COMPARE(menu.pageArea()->findChildren<VyRibbonMainMenuButton *>().size(), 1);
}

void TestRibbon::mainMenuPageFollowsHover()
{
    VyRibbonMainMenu menu;
    QMenu first, second, fallback;
    first.addAction("First page")->setProperty("custom_type", "headline");
    second.addAction("Second page")->setProperty("custom_type", "headline");
    fallback.addAction("Default page")->setProperty("custom_type", "headline");
    auto *firstAction = new QAction("First");
    firstAction->setMenu(&first);
    auto *secondAction = new QAction("Second");
    secondAction->setMenu(&second);
    menu.addMenuAction(firstAction);
    menu.addMenuAction(secondAction);
    menu.addMenuAction(new QAction("Plain"));
    menu.setDefaultSubmenu(&fallback);
    menu.resize(550, 400);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QList<VyRibbonMainMenuButton *> entries =
            menu.entryColumn()->findChildren<VyRibbonMainMenuButton *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(entries.size(), 3);
    // Each page consists of a single headline, so its text identifies the page. Joining all
    // headlines also reveals leftovers: an old page that stayed would give "First page,Second
    // page".
    auto page = [&] {
        QStringList texts;
        for (VyRibbonMainMenuHeadline *headline : menu.pageArea()->findChildren<VyRibbonMainMenuHeadline *>())
            texts.append(headline->text());
        return texts.join(',');
    };

    // The mouse rests on one entry after another; each page appears only
    // once the pointer has stayed a quarter of a second on its entry.
    const struct
    {
        int entry;
        const char *page;
    } steps[] = {{0, "First page"}, {1, "Second page"}, {2, "Default page"}, {0, "First page"}};
    // Empty because no page exists before the first hover; afterwards it holds the page that must
    // stay up while the next delay runs.
    QString shown;
    for (const auto &step : steps) {
        VyRibbonMainMenuButton *entry = entries.at(step.entry);
        QSignalSpy hovered(entry, &VyRibbonMainMenuButton::sHoveredAWhile);
        QElapsedTimer clock;
        // Started before the mouse moves, so the measured time covers the whole delay.
        clock.start();
        QTest::mouseMove(entry);
        QCOMPARE(page(), shown); // not yet
        QVERIFY(hovered.wait(2000));
        // Allows 5 ms below the 250 ms interval. A coarse Qt timer may be off by 5 percent, here
        // 12.5 ms, and could fire too early for this, hence the check for a precise timer below.
        QVERIFY2(clock.elapsed() >= 245, qPrintable(QString::number(clock.elapsed())));
        shown = QString::fromLatin1(step.page);
        QCOMPARE(page(), shown);
    }

    // Leaving an entry before the delay cancels its page.
    auto *timer = entries[1]->findChild<QTimer *>();
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QTest::mouseMove(entries[1]);
    QVERIFY(timer->isActive());
    QTest::mouseMove(menu.pageArea());
    QVERIFY(!timer->isActive());
    // Still "First page" from the last step; entry 1 would have brought "Second page".
    QCOMPARE(page(), shown);
}

void TestRibbon::tabsAndKeys()
{
    VyRibbonMenu ribbon;
    QVERIFY(ribbon.addMainButton("File"));
    QVERIFY(!ribbon.addMainButton("Again"));
    QCOMPARE(ribbon.tabButtonRow()->findChildren<VyRibbonMainButton *>().size(), 1);
    QVERIFY(ribbon.mainButton());
    // Tabs share their keys with the main button, whose key is "main", so no tab can take that
    // one.
    QVERIFY(!ribbon.addTab("main", "Main"));
    QVERIFY(ribbon.addTab("home", "Home"));
    QVERIFY(!ribbon.addTab("home", "Home again"));
    QCOMPARE(ribbon.tabs().size(), 1);
    QVERIFY(ribbon.insertTab(99, "view", "View"));
    QVERIFY(ribbon.insertTab(0, "first", "First"));
    // The row now reads first, main, home, view, spacer. Index 99 is cut back to the end of the
    // buttons but stays before the spacer, which keeps them to the left; index 0 goes even before
    // the main button.
    auto *row = static_cast<QHBoxLayout *>(ribbon.tabButtonRow()->layout());
    QCOMPARE(row->itemAt(0)->widget()->objectName(), QString("first"));
    QCOMPARE(row->itemAt(1)->widget()->objectName(), QString("main"));
    QCOMPARE(row->itemAt(3)->widget()->objectName(), QString("view"));
    QVERIFY(row->itemAt(4)->spacerItem());
    QCOMPARE(ribbon.tabs().size(), 3);
    QCOMPARE(ribbon.tabs().at(0)->objectName(), QString("home")); // creation order
    QVERIFY(ribbon.tab("view"));
    QCOMPARE(ribbon.tab("view")->tabButton()->tab(), ribbon.tab("view"));

    VyRibbonTab *home = ribbon.tab("home");
    QVERIFY(home->addCategory("c1", "One"));
    QVERIFY(!home->addCategory("c1", "Again"));
    // Categories follow the same rule for positions: 0 puts c0 in front of c1, and 50 is cut back
    // to the end, which gives c0, c1, c2.
    QVERIFY(home->insertCategory(0, "c0", "Zero"));
    QVERIFY(home->insertCategory(50, "c2", "Two"));
    QCOMPARE(home->categories().size(), 3);
    auto *layout = home->layout();
    QCOMPARE(layout->itemAt(0)->widget()->objectName(), QString("c0"));
    QCOMPARE(layout->itemAt(2)->widget()->objectName(), QString("c2"));
    QVERIFY(home->category("c2"));
    QCOMPARE(home->category("nothing"), nullptr);

    QSignalSpy closeDoc(&ribbon, &VyRibbonMenu::sCloseDocumentButtonClicked);
    ribbon.closeDocumentButton()->click();
    QCOMPARE(closeDoc.count(), 1);
}

void TestRibbon::openingAndFolding()
{
    VyRibbonMenu ribbon;
    ribbon.addTab("home", "Home");
    ribbon.addTab("view", "View");
    ribbon.resize(800, 130);
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
    // Adding tabs opens none of them, so a new ribbon starts folded.
    QCOMPARE(ribbon.currentTab(), nullptr);
    QVERIFY(ribbon.pageScroller()->isHidden());
    ribbon.clickTabButton("home");
    QCOMPARE(ribbon.currentTab(), ribbon.tab("home"));
    QVERIFY(!ribbon.pageScroller()->isHidden());
    ribbon.clickTabButton("view");
    QCOMPARE(ribbon.currentTab(), ribbon.tab("view"));
    QVERIFY(!ribbon.tab("home")->tabButton()->isChecked());
    QVERIFY(!ribbon.pageScroller()->isHidden());
    // An unknown key must leave the open tab alone instead of closing it.
    ribbon.clickTabButton("nothing");
    QCOMPARE(ribbon.currentTab(), ribbon.tab("view"));
    ribbon.clickTabButton("view");
    QCOMPARE(ribbon.currentTab(), nullptr);
    QVERIFY(ribbon.pageScroller()->isHidden());
    // Clicking the folded ribbon's last tab again opens it again.
    ribbon.clickTabButton("view");
    QCOMPARE(ribbon.currentTab(), ribbon.tab("view"));
    QVERIFY(ribbon.tab("view")->tabButton()->isChecked());
    QVERIFY(!ribbon.pageScroller()->isHidden());

    // The same with the mouse on the checked tab's button.
    VyRibbonTabButton *viewButton = ribbon.tab("view")->tabButton();
    // A real click also passes through the button's own checked state, so that state and the
    // ribbon's current tab are both compared after each click.
    QTest::mouseClick(viewButton, Qt::LeftButton);
    QCOMPARE(ribbon.currentTab(), nullptr);
    QVERIFY(!viewButton->isChecked());
    QVERIFY(ribbon.tab("view")->isHidden());
    QVERIFY(ribbon.pageScroller()->isHidden());
    QTest::mouseClick(viewButton, Qt::LeftButton);
    QCOMPARE(ribbon.currentTab(), ribbon.tab("view"));
    QVERIFY(viewButton->isChecked());
    QVERIFY(ribbon.tab("view")->isVisible());
    QVERIFY(ribbon.pageScroller()->isVisible());
    QVERIFY(!ribbon.tab("home")->tabButton()->isChecked());
}

void TestRibbon::fittingOrder()
{
    VyRibbonMenu ribbon;
    ribbon.addTab("home", "Home");
    VyRibbonTab *tab = ribbon.tab("home");
    QStringList keys {"a", "b", "c"};
    for (const QString &key : keys) {
        tab->addCategory(key, key.toUpper());
        for (int i = 0; i < 3; ++i)
            addButton(tab->category(key), 7, key + QString::number(i));
    }
    ribbon.resize(2000, 130);
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
    ribbon.clickTabButton("home");
    // One character per category from left to right, so "44F" would mean two at the large limit
    // and the last one folded.
    auto limits = [&] {
        QString s;
        for (const QString &key : keys) {
            VyRibbonCategory *c = tab->category(key);
            s += c->isFolded() ? QString("F") : QString::number(c->content()->sizeLimit());
        }
        return s;
    };
    QCOMPARE(limits(), QString("444"));
    // Taken while everything is large, before any fitting, since the widths below are counted from
    // it.
    const int full = tab->sizeHint().width();

    // Slightly narrower: the rightmost category is reduced first.
    // The page must fit into the width less 5 pixels.
    ribbon.fitTab(tab, full + 5, full + 6);
    QCOMPARE(limits(), QString("444"));
    // One pixel less leaves full - 1, and a single step is enough: only the last category goes
    // from 4 to 2.
    ribbon.fitTab(tab, full + 4, full + 5);
    QCOMPARE(limits(), QString("442"));
    // Much narrower: room is taken from the right, categories to the left
    // shrink only after those to their right, folding comes last.
    auto nonIncreasing = [&] {
        // F becomes 0 so that a folded category ranks below size 1: "11F" is read as 110 and
        // passes, while "424" fails at its last digit.
        const QString l = QString(limits()).replace('F', '0');
        for (int i = 1; i < l.size(); ++i)
            if (l.at(i) > l.at(i - 1))
                return false;
        return true;
    };
    ribbon.fitTab(tab, 150, full + 4);
    QVERIFY2(nonIncreasing(), qPrintable(limits()));
    QVERIFY(!limits().contains('F'));
    // 145 is the new width of 150 less the 5 pixels.
    QVERIFY(tab->sizeHint().width() <= 145);
    ribbon.fitTab(tab, 80, 150);
    QVERIFY2(limits().endsWith('F'), qPrintable(limits()));
    QVERIFY2(nonIncreasing(), qPrintable(limits()));
    // Since folding comes last, every category must be down to limit 1 before the first one folds;
    // a 2 or 4 beside an F would break that order.
    QVERIFY2(!limits().contains('2') && !limits().contains('4'), qPrintable(limits()));

    // Widening gives room back from the left: the leftmost folded category opens first.
    const QString before = limits();
    // One call has to take as many steps as the room allows, here from at least one folded
    // category back to all large.
    ribbon.fitTab(tab, 2000, 150);
    QCOMPARE(limits(), QString("444"));
    QVERIFY(before != limits());

    // Equal widths change nothing.
    ribbon.fitTab(tab, 300, 2000);
    const QString narrowed = limits();
    ribbon.fitTab(tab, 300, 300);
    QCOMPARE(limits(), narrowed);
}

void TestRibbon::fittingToNothing()
{
    VyRibbonMenu ribbon;
    ribbon.addTab("home", "Home");
    VyRibbonTab *tab = ribbon.tab("home");
    tab->addCategory("a", "A");
    tab->addCategory("b", "B");
    addButton(tab->category("a"), 7, "x");
    addButton(tab->category("b"), 7, "y");
    ribbon.resize(1000, 130);
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
    ribbon.clickTabButton("home");
    // 5 less the 5 pixels leaves no room at all. Nothing can fit, so the fitting must stop once
    // every category is folded.
    ribbon.fitTab(tab, 5, 1000);
    QVERIFY(tab->category("a")->isFolded());
    QVERIFY(tab->category("b")->isFolded());
    ribbon.fitTab(tab, -1, 5); // negative widths: nothing
    QVERIFY(tab->category("a")->isFolded());
}

// Supplies main() with a QApplication. The include after it is needed because the Q_OBJECT class
// is defined in a .cpp file, and its meta-object code must see the full class.
QTEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"
