// Quick access: the pinned commands stored in "quick_access/cmd_ids", the
// pin chooser over the main widget's marked actions, deleting and swapping
// entries, and every document view following a pin.

#include "VyMainWidget.h"
#include "VyPDFMainWindowSidePanels.h"
#include "VyPDFQuickAccessSideMenu.h"
#include "VyPDFQuickPinFunctionChooseWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VySideMenu.h"
#include "VyUserPrompts.h"

#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandManager.h"
#include "VySettings.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"

#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The value is a list of command ids joined by semicolons, such as "700;900". The tests that load
// a panel write this key first, because the store set in initTestCase lives through all tests and
// keeps what the previous one left.
const QString Key = QStringLiteral("quick_access/cmd_ids");

VySettings *settings()
{
    return VyApplication::instance()->settings();
}

// Reads the ids off the panel's entries in their order, so a comparison covers what the panel
// holds and not only the stored string. The cast is unchecked: each entry's action has to be a
// VyCommandAction.
QList<int> ids(const VyPDFQuickAccessSideMenu &p_panel)
{
    QList<int> result;
    for (VyPDFQuickPinFunctionEntry *entry : p_panel.entries())
        result << static_cast<VyCommandAction *>(entry->action())->commandId();
    return result;
}

// The cast gives null when the tab holds another kind of widget, which callers can test. The view
// must have a right side menu with a "quick" tab, since both are dereferenced before that.
VyPDFQuickAccessSideMenu *quickPanel(VyPDFDocumentView *p_view)
{
    return qobject_cast<VyPDFQuickAccessSideMenu *>(
            p_view->rightSideMenu()->tab(QStringLiteral("quick"))->contentWidget());
}

} // namespace

// One window and one main widget serve all tests, while the prompt hook is set anew before each of
// them. Qt Test runs the slots in the order they are declared and feeds each row of a "_data" slot
// to the test of the same name.
class TstVyQuickAccess : public QObject
{
    Q_OBJECT

private:
    VyCustomTitlebarWindow *m_window = nullptr;
    VyMainWidget *m_main = nullptr;
    QStringList m_messages;
    // What the message hook returns. init sets it back to Yes before each test, and a test changes
    // it just before the call that asks.
    int m_answer = 0;

private slots:
    void initTestCase()
    {
        VyApplication::instance()->setSettings(new VySettings());
        VyPDFMainWindowSidePanels::install();
        m_window = new VyCustomTitlebarWindow(nullptr);
        m_main = new VyMainWidget;
        m_window->setCentralWidget(m_main);
        // Nothing in this function hands the main widget to the application, so the check shows
        // that making it and placing it in the window is enough to register it.
        QCOMPARE(VyApplication::instance()->mainWidget(), m_main);
    }

    void init()
    {
        m_messages.clear();
        m_answer = VyMessageBox::Yes;
        // Takes the place of the real message box: the text is recorded and the preset answer
        // returned at once, so no test waits for a click. The lambda captures this object, and
        // cleanup removes it after each test.
        VyUserPrompts::functions().message = [this](QWidget *, const QString &, const QString &p_text, int, int,
                                                    const QSize &, bool, Qt::TextFormat) {
            m_messages << p_text;
            return m_answer;
        };
    }

    void cleanup() { VyUserPrompts::reset(); }

    void cleanupTestCase() { delete m_window; }

    void loadFromSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("pinned");
        QTest::addColumn<QString>("storedAfter");
        // Loading leaves out an id without an action and also cleans the store: five stored ids
        // become four entries and four stored ids, in the same order.
        QTest::newRow("default: no action carries 206000")
                << "200102;203000;700;206000;900" << QList<int> {200102, 203000, 700, 900} << "200102;203000;700;900";
        // The string splits into four parts. The empty one and "abc" give no entry, but both 700
        // stay: loading does not remove repeats, only pinning refuses them.
        QTest::newRow("empty parts, words and repeats") << "700;;abc;700" << QList<int> {700, 700} << "700;700";
        QTest::newRow("empty stays empty") << "" << QList<int>() << "";
    }
    void loadFromSettings()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, pinned);
        QFETCH(QString, storedAfter);
        settings()->setValue(Key, stored);
        VyPDFQuickAccessSideMenu panel(nullptr, nullptr);
        panel.loadQuickPinFunctionsFromSettings();
        QCOMPARE(ids(panel), pinned);
        // Nothing but the load has run since the key was set, so the load itself writes the
        // cleaned list back.
        QCOMPARE(settings()->value(Key).toString(), storedAfter);
        // The list is as high as its entries.
        QCOMPARE(panel.listArea()->minimumSizeHint().height(), pinned.isEmpty() ? 0 : 28);
        // Each entry takes 28 pixels: four entries give a size hint of 112, none gives 0. The
        // minimum stays at one row however long the list is.
        QCOMPARE(panel.listArea()->sizeHint().height(), 28 * pinned.size());
        // A pinned copy is never itself pinnable.
        for (VyPDFQuickPinFunctionEntry *entry : panel.entries())
            QVERIFY(!static_cast<VyCommandAction *>(entry->action())->hasQuickAccess());
    }

    void duplicatesAreRefused()
    {
        settings()->setValue(Key, QStringLiteral("700;900"));
        VyPDFQuickAccessSideMenu panel(nullptr, nullptr);
        panel.loadQuickPinFunctionsFromSettings();
        // The ids are resolved to actions of the main widget, because pinning takes actions and
        // not numbers. The check below stops the test before a null one is passed on.
        const VyCommandAction *print = VyPDFQuickAccessSideMenu::prefabAction(m_main, 700);
        const VyCommandAction *help = VyPDFQuickAccessSideMenu::prefabAction(m_main, 900);
        const VyCommandAction *search = VyPDFQuickAccessSideMenu::prefabAction(m_main, 203000);
        QVERIFY(print && help && search);
        panel.onQuickPinFunctionChoosen({print});
        QCOMPARE(m_messages,
                 QStringList {"This function already exists in the quick access list\nand is not added again."});
        m_messages.clear();
        // 700 and 900 are already pinned and 203000 is new. The refused ones do not hold up the
        // rest: 203000 goes to the end, and a single message in its plural wording covers both
        // refusals.
        panel.onQuickPinFunctionChoosen({print, search, help});
        QCOMPARE(m_messages,
                 QStringList {"Some functions already exists in the quick access list\nand are not added again."});
        QCOMPARE(ids(panel), (QList<int> {700, 900, 203000}));
        QCOMPARE(settings()->value(Key).toString(), QStringLiteral("700;900;203000"));
    }

    void swapAndDeleteAreStored()
    {
        settings()->setValue(Key, QStringLiteral("700;900;203000"));
        VyPDFQuickAccessSideMenu panel(nullptr, nullptr);
        panel.loadQuickPinFunctionsFromSettings();
        // This copy keeps the order from before the swap, so entries[1] remains the entry of 900
        // whatever the panel does with its own list.
        QList<VyPDFQuickPinFunctionEntry *> entries = panel.entries();
        // Only the two named entries change places: 700 and 203000 swap ends and 900 stays in the
        // middle.
        panel.onQuickListSwapEntriesRequest(entries[2], entries[0]);
        QCOMPARE(settings()->value(Key).toString(), QStringLiteral("203000;900;700"));
        // The delete asks first. With No the list must stay as it is, and with Yes the same entry
        // goes and the store follows.
        m_answer = VyMessageBox::No;
        panel.onQuickPinFunctionEntryDeleteRequest(entries[1]);
        QCOMPARE(ids(panel), (QList<int> {203000, 900, 700}));
        m_answer = VyMessageBox::Yes;
        panel.onQuickPinFunctionEntryDeleteRequest(entries[1]);
        QCOMPARE(ids(panel), (QList<int> {203000, 700}));
        QCOMPARE(settings()->value(Key).toString(), QStringLiteral("203000;700"));
        // An entry no longer in the list is ignored.
        panel.onQuickListSwapEntriesRequest(entries[1], entries[0]);
        QCOMPARE(settings()->value(Key).toString(), QStringLiteral("203000;700"));
    }

    // The chooser offers each marked command once (the first made of its
    // actions), by category in code-unit order, leaves sorted by text.
    void chooserCatalogue()
    {
        VyCommandManager *manager = m_main->commandManager();
        // The unique_ptrs destroy the three actions at the end of the test, so the shared command
        // manager does not carry them into the next one.
        std::unique_ptr<VyCommandAction> first(manager->createAction(777001, QIcon(), QStringLiteral("Zeta")));
        first->setQuickAccess(true, QStringLiteral("aaa lower"), QString());
        // Same id as the first action but made later, so it must not be offered. It is alone in
        // "Abc", so that category must be missing altogether.
        std::unique_ptr<VyCommandAction> second(manager->createAction(777001, QIcon(), QStringLiteral("Other")));
        second->setQuickAccess(true, QStringLiteral("Abc"), QString());
        std::unique_ptr<VyCommandAction> named(manager->createAction(777002, QIcon(), QStringLiteral("Plain")));
        // The third argument replaces the action's own text in the chooser: "Plain" is listed as
        // "Alpha", whereas the first action passes an empty string and shows as "Zeta".
        named->setQuickAccess(true, QStringLiteral("aaa lower"), QStringLiteral("Alpha"));

        VyCustomTitlebarWindow *window = newModalToolWindow(nullptr, QStringLiteral("pin"));
        auto *chooser = new VyPDFQuickPinFunctionChooseWidget(window);
        window->setCentralWidget(chooser);
        QTreeWidget *tree = chooser->tree();
        QStringList categories;
        QTreeWidgetItem *lower = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            categories << tree->topLevelItem(i)->text(0);
            if (tree->topLevelItem(i)->text(0) == QLatin1String("aaa lower"))
                lower = tree->topLevelItem(i);
            QVERIFY(!(tree->topLevelItem(i)->flags() & Qt::ItemIsSelectable));
        }
        QStringList sorted = categories;
        // QString's operator< compares code units, so capitals sort before small letters, unlike a
        // locale-aware order.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(categories, sorted);
        QVERIFY(!categories.contains(QStringLiteral("Abc")));
        QVERIFY(lower);
        QCOMPARE(lower->childCount(), 2);
        QCOMPARE(lower->child(0)->text(0), QStringLiteral("Alpha"));
        QCOMPARE(lower->child(1)->text(0), QStringLiteral("Zeta"));
        int offered = 0;
        // The wildcard with the recursive flag visits items at every level, and those with a
        // parent are the commands. Each holds its action's address as a number in Qt::UserRole +
        // 1.
        for (QTreeWidgetItem *item : tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
            if (item->parent() && item->data(0, Qt::UserRole + 1).toULongLong() == quintptr(second.get()))
                ++offered;
        QCOMPARE(offered, 0);
        // Texts show as their buttons show them: "&&" is one "&".
        QStringList leaves;
        for (QTreeWidgetItem *item : tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
            if (item->parent())
                leaves << item->text(0);
        QVERIFY(leaves.contains(QStringLiteral("Split & Merge")));
        QVERIFY2(leaves.filter(QStringLiteral("&&")).isEmpty(), qPrintable(leaves.filter("&&").join(" | ")));

        QVERIFY(!chooser->selectButton()->isEnabled());
        QSignalSpy chosen(chooser, &VyPDFQuickPinFunctionChooseWidget::sQuickPinFunctionChoosen);
        lower->setSelected(true); // categories never count
        QVERIFY(!chooser->selectButton()->isEnabled());
        lower->child(0)->setSelected(true);
        lower->child(1)->setSelected(true);
        QVERIFY(chooser->selectButton()->isEnabled());
        // The window goes away through the event loop after the choice, so the spy is set before
        // the click handler runs and waited for at the end.
        QSignalSpy closed(window, &QObject::destroyed);
        chooser->onSelectButtonClicked();
        QCOMPARE(chosen.count(), 1);
        const auto list = chosen.first().first().value<QList<const VyCommandAction *>>();
        // Two actions arrive although setSelected was also called on their category. Their order
        // is left open.
        QCOMPARE(list.size(), 2);
        QVERIFY(list.contains(named.get()));
        QVERIFY(list.contains(first.get()));
        QVERIFY(closed.wait(1000));
    }

    // A pin in one view's panel reloads the panels of the other views.
    void pinReloadsOtherViews()
    {
        // main has already initialized the library, so this expects true from a repeated call as
        // well.
        QVERIFY(VyPDFLibrary::instance()->initialize());
        settings()->setValue(Key, QStringLiteral("700"));
        auto *a = new VyPDFDocumentView(nullptr, new VyPDFDocument(QStringLiteral("a"), 200, 300, 1),
                                        m_main->commandManager());
        auto *b = new VyPDFDocumentView(nullptr, new VyPDFDocument(QStringLiteral("b"), 200, 300, 1),
                                        m_main->commandManager());
        QVERIFY(m_main->addDocumentView(a));
        QVERIFY(m_main->addDocumentView(b));
        QVERIFY(quickPanel(a) && quickPanel(b));
        QCOMPARE(ids(*quickPanel(b)), QList<int> {700});
        quickPanel(a)->onQuickPinFunctionChoosen({VyPDFQuickAccessSideMenu::prefabAction(m_main, 900)});
        QCOMPARE(ids(*quickPanel(a)), (QList<int> {700, 900}));
        // Nothing was called on the second view: its panel must have reloaded by the time the pin
        // call returns.
        QCOMPARE(ids(*quickPanel(b)), (QList<int> {700, 900}));
        // The tiles run through command actions of the main widget.
        QToolButton *hand = quickPanel(a)->tile(0);
        QVERIFY(hand);
        QCOMPARE(static_cast<VyCommandAction *>(hand->defaultAction())->commandId(), 200100);
        QCOMPARE(hand->menu()->actions().size(), 3);
        QCOMPARE(hand->menu()->actions().at(1)->shortcut(), QKeySequence(QStringLiteral("Alt+2")));
    }
};

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    VyApplication app(argc, argv);
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    // The tests run between initialize and shutdown. cleanupTestCase deletes the window before
    // qExec returns, so it is gone when the library shuts down, and the count of failures becomes
    // the exit code.
    TstVyQuickAccess test;
    const int result = QTest::qExec(&test, argc, argv);
    VyPDFLibrary::instance()->shutdown();
    return result;
}

#include "tst_vyquickaccess.moc"
