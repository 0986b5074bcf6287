/*
 * Drives the main window and its parts (ribbon, menus, document tabs, landing page, pick items)
 * and checks what they show and which commands they run. Application commands are replaced by
 * recorders, so a click, a drop or a shortcut ends as an entry in a static list of calls instead
 * of opening or saving files. In the other direction a test publishes custom data or an enabled
 * state through the command manager and looks at the bound item. The call list, the chosen result
 * code, the settings and the document history outlive a single test, so they are put back before
 * the next one starts.
 */
#include "MainWindowTestUtil.h"

#include "VyAction.h"
#include "VyApplication.h"
#include "VyColorPickItems.h"
#include "VyCommentFormatItems.h"
#include "VyTOCHeadlineCustomRibbonItem.h"
#include "VyFormatPickButtons.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyDocument.h"
#include "VyDocumentGroupView.h"
#include "VyDocumentTabBar.h"
#include "VyLandingPageWidget.h"
#include "VyMainMenu.h"
#include "VyMainMenuPages.h"
#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFMagnifyWindow.h"
#include "VyRibbonCategory.h"
#include "VyRibbonLayout.h"
#include "VyRibbonMenu.h"
#include "VySearchTextCustomRibbonToolButton.h"
#include "VySettings.h"
#include "VyToolbarScrollWidget.h"
#include "VyUserPrompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QStandardItemModel>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QSpacerItem>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using Calls = QVector<CommandCall>;

// Gives the object that initTestCase hands to the application; changes made through it stay in
// place for later tests unless init sets the key again.
VySettings *settings()
{
    return VyApplication::instance()->settings();
}

// Makes the history read in the order given. A newly added path goes to the front, so the list is
// added from its end: for a, b, c the calls are c, b, a, and a ends up first.
void setHistory(const QStringList &p_paths)
{
    VyApplication::instance()->clearDocumentHistory();
    for (int i = p_paths.size() - 1; i >= 0; --i)
        VyApplication::instance()->addToDocumentHistory(p_paths.at(i));
}

// Collects the command actions of the ribbon buttons below a widget, in the order of the widget
// tree. A null widget gives an empty list, and buttons whose default action is of another kind are
// left out, so callers compare the result or check its size rather than trust that it is filled.
QList<VyCommandAction *> actionsOf(QWidget *p_category)
{
    QList<VyCommandAction *> result;
    if (!p_category)
        return result;
    for (VyRibbonToolButton *button : p_category->findChildren<VyRibbonToolButton *>()) {
        if (auto *action = qobject_cast<VyCommandAction *>(button->defaultAction()))
            result.append(action);
    }
    return result;
}

// Finds the first action with the command id inside one category. It returns null when the command
// is not there, or when the lookup of the category gave null, so the caller has to check the
// result before using it.
VyCommandAction *ribbonAction(VyMainWidget &p_widget, const QString &p_tab, const QString &p_category, int p_id)
{
    for (VyCommandAction *action : actionsOf(p_widget.ribbonCategory(p_tab, p_category))) {
        if (action->commandId() == p_id)
            return action;
    }
    return nullptr;
}

// Answers the next message box with the button; the box runs its own loop.
void answerNextMessageBox(int p_button)
{
    // The function has to run again after this call has returned, so it lives on the heap and
    // holds a shared pointer to itself. That cycle would keep it alive for good if it were not
    // cleared once the box has been answered.
    auto answer = std::make_shared<std::function<void()>>();
    *answer = [p_button, answer]() {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<VyMessageBox *>(widget);
            if (box && box->isVisible() && box->button(VyMessageBox::Button(p_button))) {
                box->button(VyMessageBox::Button(p_button))->click();
                *answer = nullptr; // the function held itself; let it go
                return;
            }
        }
        // No matching box yet, so look again on the next pass of the event loop. The timer gets a
        // copy of the function; clearing the shared one later therefore does not destroy the code
        // that is running at that moment.
        QTimer::singleShot(0, *answer);
    };
    // Must be armed before the step that opens the box. That step blocks until the box closes, and
    // the polls run inside the box's own loop.
    QTimer::singleShot(0, *answer);
}

// Plays a drag by sending the enter event and then the drop straight to the widget, without a
// mouse. The enter event has to be accepted first, as a real drag would not go on to the drop
// otherwise. A failed check here ends this helper but not the test that called it.
void dropUrls(QWidget *p_target, const QList<QUrl> &p_urls)
{
    auto *data = new QMimeData();
    data->setUrls(p_urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p_target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p_target, &drop);
    // The events merely point at the data, so it stays alive until both were handled and is
    // deleted here.
    delete data;
}

// A document view whose title is its name, with "*" while modified.
class TestDocumentView : public VyDocumentView
{
public:
    // A view made without a document gets a fresh one of its own. Deleting the view deletes that
    // document too, which documentAndViewBaseClasses checks.
    TestDocumentView(const QString &p_name, VyCommandManager *p_parentManager, VyDocument *p_document = nullptr)
        : VyDocumentView(nullptr, p_document ? p_document : new VyDocument(), p_parentManager), name(p_name)
    { }

    // The star appears only if the caller asks for it and the document is modified: "a.pdf"
    // becomes "a.pdf*", which the window title test then finds in front of the program name.
    QString title(bool p_fullPath, bool p_markModified, bool p_markReadOnly) override
    {
        Q_UNUSED(p_markReadOnly);
        const QString text = p_fullPath ? "/docs/" + name : name;
        return text + (p_markModified && document()->isModified() ? "*" : "");
    }
    // The three overrides count their calls and do nothing else. The counts let a test tell a tab
    // that was moved to another group (no detach) from one that was closed, and show that a
    // refused close attached again what it had detached.
    void detach() override { ++detachCount; }
    void attach() override { ++attachCount; }
    void onActivated() override { ++activatedCount; }

    QString name;
    int detachCount = 0;
    int attachCount = 0;
    int activatedCount = 0;
};

} // namespace

Q_DECLARE_METATYPE(Calls)

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, and init before each test function and each of its data
    // rows. A slot ending in _data fills the table for the slot of the same name, so the two must
    // be renamed together.
    void initTestCase();
    void init();

    void ribbonHasEveryTabAndStandardTools();
    void ribbonCategoriesFollowDocuments();
    void commandButtonActions_data();
    void commandButtonActions();
    void quickAccessOffersEachCommandOnce();
    void mainMenuEntries();
    void rotationEntryTexts_data();
    void rotationEntryTexts();
    void initialCommandStatesAndTitlebarButtons();
    void fullscreenHidesRibbon();
    void mainSearchFieldFocusShowsTheStartTab();
    void magnifyWindowLifecycle();

    void documentAndViewBaseClasses();
    void groupViewHeaderAndStack();
    void mainWidgetFollowsDocumentTabs();
    void splitJoinAndTransfer();
    void closingTabsAndWindow();

    void droppedFilesAreOpenedOrImported_data();
    void droppedFilesAreOpenedOrImported();
    void commandLineOpensPositionalArguments();

    void recentlyPageFollowsHistory();
    void recentEntryRunsCommandBySuffix_data();
    void recentEntryRunsCommandBySuffix();
    void failedRecentOpenOffersRemoval_data();
    void failedRecentOpenOffersRemoval();
    void deleteAllEmptiesHistoryAndLandingPage();
    void documentInfoEscapesMarkup();
    void documentInfoValues_data();
    void documentInfoValues();
    void documentInfoWithoutDocument();
    void documentInfoOfOpenDocument();

    void alphaModes_data();
    void alphaModes();
    void recolourKeepsAlphaAndTolerance();
    void iconWithoutSizesIsComposedAtTwoSizes();
    void colorItemFollowsCommand();
    void colorItemPickSendsColorAndType();
    void colorMenuEntryPicksForItsCommand();
    void colorItemWithoutCommandReportsPicks_data();
    void colorItemWithoutCommandReportsPicks();
    void opacityItemReadsDoublesOnly();
    void strokeWidthItemParsesTypedWidths_data();
    void strokeWidthItemParsesTypedWidths();
    void opacityActionAndUnboundForms();
    void strokeWidthActionAndUnboundForms_data();
    void strokeWidthActionAndUnboundForms();
    void intPickButtonsSendAndFollowTheirKey_data();
    void intPickButtonsSendAndFollowTheirKey();
    void dashPatternCustomInput_data();
    void dashPatternCustomInput();
    void dashPatternListFollowsCommandQuietly();
    void dashPatternSampleLines();
    void tocHeadlineItemSendsAndFollowsTheLevel();

    void landingPageListsFifteenFiles();
    void landingPagePlacementAndFolding_data();
    void landingPagePlacementAndFolding();
    void landingPageHidesUnfoldButtonsWithIt();
};

// From here on, commands of the listed classes are created as recorders. A class covers the ids
// built on its base, which is why calls with the ids 100 and 101 both turn up in the list. Classes
// not named here, such as ActivateTool or CommentStrokeColor, keep their factory; a test that
// wants a recorder there adds one to the command manager itself.
void TestMainWindow::initTestCase()
{
    VyApplication::instance()->setSettings(new VySettings());
    using namespace VyCommandId;
    installRecordingCommands({OpenPDFDocuments, ImportPDFDocument, SavePDFDocument, PrintPDFDocuments, CloseDocuments,
                              ExportPDFDocument, OpenPDFSplitMergeTool});
}

// Undoes what an earlier test may have left in shared state. The call list and the result code are
// function statics, one test sets the code to 1 to play a failure, and folding a landing page
// column is written to the settings, so without this step the outcome would depend on the order of
// the tests.
void TestMainWindow::init()
{
    RecordingCommand::calls().clear();
    RecordingCommand::resultCode() = 0;
    settings()->setValue("landing_page/last_files_visible", true);
    settings()->setValue("landing_page/extras_visible", true);
    VyApplication::instance()->clearDocumentHistory();
}

void TestMainWindow::ribbonHasEveryTabAndStandardTools()
{
    VyMainWidget widget;
    const QStringList keys = {"start", "view", "comment", "convert", "edit", "forms", "advanced"};
    for (const QString &key : keys) {
        QWidget *tab = widget.ribbonTab(key);
        QVERIFY2(tab, qPrintable(key));
        QList<int> tools;
        for (VyCommandAction *action : actionsOf(widget.ribbonCategory(key, "tools")))
            tools.append(action->commandId());
        // The order counts as well as the content: the list keeps the order in which the buttons
        // stand in the category's widget tree.
        QCOMPARE(tools, QList<int>({200100, 200101, 200107}));
        // The standard tools come first in every tab.
        QCOMPARE(static_cast<VyRibbonTab *>(tab)->categories().first()->objectName(), QString("tools"));
    }
    // The comment style category starts with the stroke and fill colour items.
    QList<int> colorIds;
    // Searched by type, and the expected order is that of the widgets, so the stroke colour item
    // has to be created before the fill colour item.
    for (auto *item :
         widget.ribbonCategory("comment", "style")->findChildren<VyColorPickMenuCustomRibbonToolButton *>())
        colorIds << item->commandAction()->commandId();
    QCOMPARE(colorIds, QList<int>({200500, 200800}));
    // Then every comment formatting item, each bound to its command.
    QList<int> formatIds;
    // The search for tool buttons also finds the colour items, because they are tool buttons by
    // inheritance; they were checked above and are filtered out here.
    for (QToolButton *button : widget.ribbonCategory("comment", "style")->findChildren<QToolButton *>())
        if (auto *action = qobject_cast<VyCommandAction *>(button->defaultAction()))
            if (!qobject_cast<VyColorPickMenuCustomRibbonToolButton *>(button))
                formatIds << action->commandId();
    // Sorted, so this check depends on which commands are present and not on where their buttons
    // stand.
    std::sort(formatIds.begin(), formatIds.end());
    QCOMPARE(formatIds, QList<int>({200600, 200900, 200901, 201000, 201500}));
    // The stroke width item's command, 200700, is not among the ids above, so the item is looked
    // up by its own type.
    QVERIFY(widget.ribbonCategory("comment", "style")->findChild<VyCommentStrokeWidthCustomRibbonItem *>());
}

void TestMainWindow::ribbonCategoriesFollowDocuments()
{
    VyMainWidget widget;
    QStringList enabledWithoutDocuments;
    int categoryCount = 0;
    // The loop runs over the layout table itself, so a category added there is checked without a
    // change here. One that has no widget fails with its key as the message.
    for (const VyRibbonLayout::Category &category : VyRibbonLayout::categories()) {
        QWidget *categoryWidget = widget.ribbonCategory(category.tab, category.key);
        QVERIFY2(categoryWidget, category.key);
        ++categoryCount;
        if (categoryWidget->isEnabled())
            enabledWithoutDocuments << QString("%1/%2").arg(category.tab, category.key);
    }
    enabledWithoutDocuments.sort();
    // These four categories hold commands that work with no document open. The list is sorted
    // first, so moving a category within the layout table does not matter.
    QCOMPARE(enabledWithoutDocuments,
             QStringList({"advanced/dsign", "advanced/extras", "convert/import", "start/help"}));
    QVERIFY(!widget.ribbonCategory("start", "tools")->isEnabled());

    widget.updateRibbonEnabled(true);
    for (const VyRibbonLayout::Category &category : VyRibbonLayout::categories())
        QVERIFY(widget.ribbonCategory(category.tab, category.key)->isEnabled());
    QVERIFY(widget.ribbonCategory("view", "tools")->isEnabled());

    // Going back to false restores the state of an empty window: zoom is off again, while import
    // keeps working because it is one of the four exceptions.
    widget.updateRibbonEnabled(false);
    QVERIFY(!widget.ribbonCategory("view", "zoom")->isEnabled());
    QVERIFY(widget.ribbonCategory("convert", "import")->isEnabled());
    // More than the four exceptions must have been visited; a nearly empty layout table could not
    // prove that the rest is disabled.
    QVERIFY(categoryCount > 4);
}

// Each row picks one ribbon button by tab, category and command id, and lists what its action must
// carry. An empty quick access path means that the button is not offered there at all, and an
// empty quick access text that it has no wording of its own for it.
void TestMainWindow::commandButtonActions_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltipTitle");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QString>("quickAccessPath");
    QTest::addColumn<QString>("quickAccessText");

    QTest::newRow("bookmark with shortcut") << "start"
                                            << "bookmark" << 203300 << "Add bookmark"
                                            << "Add bookmark" << QKeySequence("Ctrl+B") << true << "Start -> Bookmark"
                                            << "";
    QTest::newRow("import titled apart, no quick access") << "convert"
                                                          << "import" << 1500 << "Word"
                                                          << "Import DOCX" << QKeySequence() << false << ""
                                                          << "";
    // Button texts need "&&" to show one ampersand, since a single one marks a mnemonic. The
    // tooltip title is ordinary text and has just one.
    QTest::newRow("doubled ampersand") << "advanced"
                                       << "extras" << 1200 << "Split && Merge"
                                       << "Split & Merge" << QKeySequence() << false << "Advanced -> Extras"
                                       << "";
    // The line break belongs to the button's label; in the tooltip title a blank takes its place.
    QTest::newRow("two-line label") << "advanced"
                                    << "dsign" << 1600 << "Sign with\ncertificate"
                                    << "Sign with certificate" << QKeySequence() << false
                                    << "Advanced -> Digital Signature"
                                    << "";
    QTest::newRow("help key") << "start"
                              << "help" << 900 << "Help"
                              << "Help" << QKeySequence(QKeySequence::HelpContents) << false << "Start -> Help"
                              << "";
    // This row's button has a wording of its own for quick access; the other rows leave that text
    // empty.
    QTest::newRow("split quick-access text") << "view"
                                             << "split" << 200001 << "Horizontal"
                                             << "Horizontal" << QKeySequence() << true << "View -> Splitting"
                                             << "Horizontal splitting";
    QTest::newRow("forms tab highlight without quick access") << "forms"
                                                              << "forms" << 203100 << "Highlight fields"
                                                              << "Highlight fields" << QKeySequence() << true << ""
                                                              << "";
    QTest::newRow("standard tool") << "edit"
                                   << "tools" << 200101 << "Hand (Editor)"
                                   << "Hand (Editor)" << QKeySequence("Alt+2") << true << "Standard tools"
                                   << "";
}

void TestMainWindow::commandButtonActions()
{
    QFETCH(QString, tab);
    QFETCH(QString, category);
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(QString, tooltipTitle);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, checkable);
    QFETCH(QString, quickAccessPath);
    QFETCH(QString, quickAccessText);

    VyMainWidget widget;
    VyCommandAction *action = ribbonAction(widget, tab, category, id);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->isCheckable(), checkable);
    // The expected tooltip is built from the row's title and keys but with the action's own
    // description, so the wording of the description is free to change. The next check merely
    // demands that there is one.
    QCOMPARE(action->toolTip(), makeTooltipTable(tooltipTitle, shortcut, action->whatsThis()));
    QVERIFY(!action->whatsThis().isEmpty());
    if (!shortcut.isEmpty()) {
        // An action with keys must react in the whole application and be marked for shortcut
        // dispatch. Rows without keys skip both checks.
        QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
        QVERIFY(action->dispatchShortcut());
    }
    // An empty path in the row stands for "not offered", so the flag and the path are checked
    // against the same column.
    QCOMPARE(action->hasQuickAccess(), !quickAccessPath.isEmpty());
    QCOMPARE(action->quickAccessPath(), quickAccessPath);
    QCOMPARE(action->quickAccessText(), quickAccessText);
}

void TestMainWindow::quickAccessOffersEachCommandOnce()
{
    VyMainWidget widget;
    // "Highlight fields" stands in two tabs and is offered once, under "Start -> Forms".
    QStringList highlightPaths;
    QStringList convertOffers;
    // Goes through the actions of the whole ribbon, not one tab. Had both "Highlight fields"
    // buttons kept their quick access, two paths would be collected and the comparison below would
    // fail.
    for (VyCommandAction *action : widget.ribbon()->findChildren<VyCommandAction *>()) {
        if (!action->hasQuickAccess())
            continue;
        if (action->commandId() == 203100)
            highlightPaths << action->quickAccessPath();
    }
    // The convert tab's own categories (its standard tools are offered under "Standard tools").
    for (const char *category : {"import", "export"}) {
        for (VyCommandAction *action : actionsOf(widget.ribbonCategory("convert", category))) {
            if (action->hasQuickAccess())
                convertOffers << action->text();
        }
    }
    // Six export buttons must have been found, so the empty list of offers below cannot simply
    // come from an export category without buttons.
    QCOMPARE(actionsOf(widget.ribbonCategory("convert", "export")).size(), 6);
    QCOMPARE(highlightPaths, QStringList({"Start -> Forms"}));
    QVERIFY2(convertOffers.isEmpty(), qPrintable(convertOffers.join(", ")));
}

void TestMainWindow::mainMenuEntries()
{
    VyMainWidget widget;
    VyMainMenu *menu = widget.mainMenu();
    QVERIFY(menu);
    QVERIFY(widget.ribbon()->mainButton());
    QCOMPARE(widget.ribbon()->mainButton()->menuContentWidget(), menu);

    QMap<int, VyCommandAction *> byId;
    // The map keeps one action per id and a second insert would silently replace the first, so a
    // duplicate is reported by its id before it can hide.
    for (VyCommandAction *action : menu->findChildren<VyCommandAction *>()) {
        QVERIFY2(!byId.contains(action->commandId()), qPrintable(QString::number(action->commandId())));
        byId.insert(action->commandId(), action);
    }
    // A QMap returns its keys in ascending order, so the expected list is sorted whatever the
    // order of the menu.
    QCOMPARE(byId.keys(), QList<int>({1,   10,   11,   101,  200,  202,  203,  300,  500,  600,
                                      700, 1400, 1401, 1402, 1403, 1404, 1405, 1500, 1501, 1502}));
    QCOMPARE(byId[300]->shortcut(), QKeySequence("Ctrl+W"));
    QCOMPARE(byId[600]->shortcut(), QKeySequence("Ctrl+Q"));
    // Save As keeps its keys where the platform's key table has none.
    QCOMPARE(byId[202]->shortcut(), QKeySequence("Ctrl+Shift+S"));
    QVERIFY(byId[600]->dispatchShortcut());
    // The ribbon's button for 1500 offers no quick access; the menu entry of the same command
    // does, under "File" and with the longer wording.
    QCOMPARE(byId[1500]->quickAccessPath(), QString("File"));
    QCOMPARE(byId[1500]->quickAccessText(), QString("Import DOCX"));
    QCOMPARE(byId[700]->quickAccessText(), QString());
    // Entries show their commands' state: nothing to save without a document.
    QVERIFY(!byId[200]->isEnabled());
    QVERIFY(!byId[1400]->isEnabled());
    QVERIFY(byId[101]->isEnabled());

    QVERIFY(menu->recentlyAction());
    QCOMPARE(menu->recentlyAction()->menu(), menu->recentlyMenu());
    // Choosing the page goes through the menu's buttons: the selected button afterwards must be
    // the one whose default action opens the list of recent files.
    menu->selectRecentlyPage();
    QVERIFY(menu->selectedButton());
    QCOMPARE(menu->selectedButton()->defaultAction(), menu->recentlyAction());
}

// Rotation counts quarter turns, so 2 stands for 180 degrees; -1 stands for no view, where no
// entry is marked.
void TestMainWindow::rotationEntryTexts_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("180 degrees active") << 2 << QStringList({"0°", "90°", "180° (active)", "-90°"});
    QTest::newRow("no view") << -1 << QStringList({"0°", "90°", "180°", "-90°"});
}

void TestMainWindow::rotationEntryTexts()
{
    QFETCH(int, rotation);
    QFETCH(QStringList, texts);
    QStringList actual;
    // The ids 100102 to 100105 are the fixed angles 0, 90, 180 and -90 in that order. With
    // rotation 2 the third of them, 100104, gets the "(active)" mark.
    for (int id = 100102; id <= 100105; ++id)
        actual << VyMainWidget::rotationEntryText(id, rotation);
    QCOMPARE(actual, texts);
    // 100100 is a relative turn, so it has no angle text and gives an empty string.
    QVERIFY(VyMainWidget::rotationEntryText(100100, 0).isEmpty());

    // The rotation menu: two relative entries that carry icon, id and
    // tooltip into the button, then four fixed angles.
    VyMainWidget widget;
    QVERIFY(widget.rotationMenu());
    QList<int> ids;
    QList<int> flags;
    for (QAction *action : widget.rotationMenu()->actions()) {
        // The cast is not checked at run time. It relies on this menu holding nothing but command
        // actions; a separator or a plain action added there would need a checked cast here.
        ids << static_cast<VyCommandAction *>(action)->commandId();
        flags << static_cast<VyCommandAction *>(action)->propagationFlags();
    }
    QCOMPARE(ids, QList<int>({100100, 100101, 100102, 100103, 100104, 100105}));
    QCOMPARE(flags, QList<int>({22, 22, 0, 0, 0, 0}));

    // Opening the menu labels the entries for the current view's rotation.
    if (rotation >= 0) {
        // Only the row with a real rotation gets a document. The other leaves the widget without a
        // view, which is the case -1 describes.
        auto *view = new VyPDFDocumentView(nullptr, new VyPDFDocument(QStringLiteral("a"), 200, 300, 1),
                                           widget.commandManager());
        QVERIFY(widget.addDocumentView(view));
        QVERIFY(view->currentSingleView());
        view->currentSingleView()->setRotation(rotation);
    }
    // The texts are refreshed when the menu is about to open, so emitting the signal is enough and
    // no popup has to appear. The first two entries are the relative turns and are skipped by
    // mid(2).
    emit widget.rotationMenu()->aboutToShow();
    QStringList shown;
    for (QAction *action : widget.rotationMenu()->actions().mid(2))
        shown << action->text();
    QCOMPARE(shown, texts);
}

void TestMainWindow::initialCommandStatesAndTitlebarButtons()
{
    {
        // Outside a title-bar window nothing is added, but the call is used up.
        VyMainWidget loose;
        loose.addTitlebarToolButtons();
        QVERIFY(loose.titlebarButtonsAdded());
        QVERIFY(loose.findChildren<QToolButton *>(QRegularExpression("^titlebar_command_")).isEmpty());
    }

    VyCustomTitlebarWindow window;
    auto *widget = new VyMainWidget(&window);
    window.setCentralWidget(widget);
    VyCommandManager *manager = widget->commandManager();
    // Commands that need a document start out disabled and those that can do without one start out
    // enabled. The failing id is printed, because the line of the check is the same for the whole
    // list.
    for (int id : {200, 201, 202, 203, 300, 700, 701, 1400, 1405})
        QVERIFY2(!manager->isCommandEnabled(id), qPrintable(QString::number(id)));
    for (int id : {100, 101, 204, 1500, 1200})
        QVERIFY2(manager->isCommandEnabled(id), qPrintable(QString::number(id)));

    // Called twice on purpose: the first call adds the buttons and sets the flag, the second must
    // add nothing, so three buttons are expected and not six.
    widget->addTitlebarToolButtons();
    widget->addTitlebarToolButtons();
    const QList<QToolButton *> buttons =
            window.titlebar()->findChildren<QToolButton *>(QRegularExpression("^titlebar_command_"));
    QCOMPARE(buttons.size(), 3);
    QMap<int, bool> enabled;
    for (QToolButton *button : buttons) {
        auto *action = qobject_cast<VyCommandAction *>(button->defaultAction());
        QVERIFY(action);
        enabled[action->commandId()] = action->isEnabled();
        QCOMPARE(button->size(), QSize(24, 24));
    }
    // The states come from the commands: 101 works without a document, while 200 and 700 wait for
    // one.
    QCOMPARE(enabled, (QMap<int, bool> {{101, true}, {200, false}, {700, false}}));

    // They follow their commands afterwards.
    manager->setCommandEnabled(200, true);
    for (QToolButton *button : buttons) {
        if (static_cast<VyCommandAction *>(button->defaultAction())->commandId() == 200)
            QVERIFY(button->isEnabled());
    }
}

void TestMainWindow::mainSearchFieldFocusShowsTheStartTab()
{
    VyMainWidget widget;
    widget.resize(1200, 700);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    auto *search = widget.findChild<VySearchTextCustomRibbonToolButton *>();
    QVERIFY(search);
    search->searchLineEdit()->setText("needle");
    QCOMPARE(widget.mainSearchText(), QString("needle"));
    // The field sits on the start tab: focusing it shows that tab first
    // (here folded away), then selects the text. (Without a document the
    // field is disabled and takes no focus.)
    auto currentTab = [&widget]() {
        VyRibbonTab *tab = widget.ribbon()->currentTab();
        return tab ? tab->objectName() : QString();
    };
    // A click on the button of the tab that is already open folds the ribbon. No tab is current
    // then, and the lambda above turns the null pointer into an empty name.
    if (currentTab() == "start")
        widget.ribbon()->clickTabButton("start");
    QVERIFY(currentTab() != "start");
    widget.focusMainSearch();
    QCOMPARE(currentTab(), QString("start"));
    // The whole content has to be selected, so that typing replaces the old search text.
    QCOMPARE(search->searchLineEdit()->selectedText(), QString("needle"));
    widget.clearAndFocusMainSearch();
    QVERIFY(widget.mainSearchText().isEmpty());
}

void TestMainWindow::fullscreenHidesRibbon()
{
    VyMainWidget widget;
    widget.show();
    auto *layout = qobject_cast<QVBoxLayout *>(widget.layout());
    // The first item of the layout is a spacer as long as the ribbon shows. Full screen has to
    // take it out along with the ribbon and put it back at the same place, or an empty strip would
    // stay above the document.
    QVERIFY(layout && layout->itemAt(0)->spacerItem());
    widget.setFullscreenMode(true);
    // isHidden() asks whether the ribbon itself was hidden, so the answer does not depend on the
    // state of the window around it.
    QVERIFY(widget.ribbon()->isHidden());
    QVERIFY(!layout->itemAt(0)->spacerItem());
    widget.setFullscreenMode(false);
    QVERIFY(!widget.ribbon()->isHidden());
    QVERIFY(layout->itemAt(0)->spacerItem());
}

void TestMainWindow::documentAndViewBaseClasses()
{
    VyDocument document;
    QSignalSpy modifiedSpy(&document, &VyDocument::sModifiedChanged);
    document.setModified(true);
    // Setting the same value again must not signal: two calls with true count as one change, and
    // the change back to false makes two.
    document.setModified(true);
    QCOMPARE(modifiedSpy.count(), 1);
    document.setModified(false);
    QCOMPARE(modifiedSpy.count(), 2);

    VyCommandManager root;
    auto *view = new TestDocumentView("a.pdf", &root);
    QPointer<VyDocument> viewDocument(view->document());
    QVERIFY(view->commandManager()->addCommand(new RecordingCommand(VyCommandId::ActivateTool, nullptr)));
    // An inactive view hides its document commands, also from their own id.
    QVERIFY(!root.findCommandFromRoot(200100));
    // The recorder would have answered 0, so the 2 shows that the command was not reached although
    // its id was given.
    QCOMPARE(root.executeCommand(VyCommandId::ActivateTool, nullptr, nullptr), 2);
    view->setActive(true);
    // A repeated activation is no change, so onActivated() runs once for the two calls.
    view->setActive(true);
    QCOMPARE(view->activatedCount, 1);
    QVERIFY(root.findCommandFromRoot(200100));
    // Deleting the view has to take its document with it and remove its command manager from the
    // root, or the root would go on searching a dead child.
    delete view;
    QVERIFY(viewDocument.isNull());
    QVERIFY(root.children().isEmpty());
}

void TestMainWindow::groupViewHeaderAndStack()
{
    VyCommandManager root;
    VyDocumentGroupView group(nullptr, &root);
    QSignalSpy activeSpy(&group, &VyDocumentGroupView::sActiveDocumentGroupViewTabChanged);
    QVERIFY(!group.addDocumentView(nullptr));
    QCOMPARE(group.count(), 0);

    auto *first = new TestDocumentView("a.pdf", &root);
    auto *second = new TestDocumentView("b.pdf", &root);
    QVERIFY(group.addDocumentView(first));
    // With a single tab the header has nothing to offer and is hidden; the second tab brings it
    // up.
    QVERIFY(group.header()->isHidden());
    QCOMPARE(group.currentDocumentView(), first);
    QVERIFY(group.addDocumentView(second));
    QVERIFY(!group.header()->isHidden());
    QCOMPARE(group.currentDocumentView(), second);
    QCOMPARE(group.documentViews(), QList<VyDocumentView *>({first, second}));

    QPointer<VyDocumentView> closed(second);
    // The first argument chooses the tabs: 0 closes the current one, 1 all of them and 2 all but
    // the current one. The second says whether the closed views are deleted or handed to the
    // caller.
    group.closeTabs(0, true);
    QCOMPARE(group.count(), 1);
    QVERIFY(group.header()->isHidden());
    QCOMPARE(group.currentDocumentView(), first);
    // The closed view is not deleted within the call but once events are processed, so the check
    // waits for the guarded pointer to become null.
    QTRY_VERIFY(closed.isNull());

    group.setAlwaysShowHeader(true);
    QVERIFY(!group.header()->isHidden());
    // Hide mode, as used for full screen, wins over "always show header". When it is switched off
    // again the header must return although one tab is left.
    group.setHideMode(true);
    QVERIFY(group.header()->isHidden());
    group.setHideMode(false);

    activeSpy.clear();
    group.closeTabs(1, false); // moved away, not deleted
    QCOMPARE(group.count(), 0);
    QVERIFY(!group.header()->isHidden()); // always shown
    QVERIFY(!group.currentDocumentView());
    QVERIFY(!activeSpy.isEmpty());
    // The signal carries the view that was active before and then the new one, which is null
    // because the group is empty now.
    QCOMPARE(activeSpy.last().at(1).value<VyDocumentView *>(), first);
    QCOMPARE(activeSpy.last().at(2).value<VyDocumentView *>(), nullptr);
    // A view closed without deletion loses its parent, so nothing else would delete it; the test
    // does.
    QVERIFY(!first->parent());
    delete first;
}

void TestMainWindow::mainWidgetFollowsDocumentTabs()
{
    // These two keys decide which ribbon tab the first show opens. They are not among the keys
    // that init sets again, so the values remain for the tests that follow.
    settings()->setValue("view/menu_visibility/top_side_main_menu", true);
    settings()->setValue("view/menu_visibility/top_side_main_menu_tab_name", QString());
    VyCustomTitlebarWindow window;
    auto *widget = new VyMainWidget(&window);
    window.setCentralWidget(widget);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The title is polled, because it may be set only after the window has been shown and events
    // have run.
    QTRY_COMPARE(window.windowTitle(), QString("PDF Quillmark Pro"));
    QVERIFY(widget->landingPage()->isVisible());
    VyCommandManager *manager = widget->commandManager();

    // The landing page's tiles and links run the main widget's commands.
    QList<int> tiles;
    // Direct children are enough, and tool buttons nested deeper in a tile are not counted. The
    // unchecked cast relies on each tile having a command action.
    for (QToolButton *tile : widget->landingPage()
                                     ->findChild<QWidget *>("extrasContainerWidget")
                                     ->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        tiles << static_cast<VyCommandAction *>(tile->defaultAction())->commandId();
    QCOMPARE(tiles, QList<int>({1200, 1300, 1600}));
    // A link that this step does not know must run nothing. The single call counted afterwards
    // therefore belongs to "open-file", which runs 101.
    widget->landingPage()->on_firstStep1Label_linkActivated("help-website"); // not a link of this step
    widget->landingPage()->on_firstStep1Label_linkActivated("open-file");
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().at(0).id, 101);

    // The first show opens the ribbon tab the settings name ("start" for an empty name).
    QTRY_VERIFY(widget->ribbon()->currentTab());
    QCOMPARE(widget->ribbon()->currentTab()->objectName(), QString("start"));
    // Shortcuts reach enabled actions only: closing needs a document.
    QVERIFY(!widget->triggerShortcut(QKeySequence("Ctrl+W")));
    RecordingCommand::calls().clear();

    auto *a = new TestDocumentView("a.pdf", manager);
    QVERIFY(widget->addDocumentView(a));
    // The same keys that found no enabled action before now reach 300, since a document is open.
    // The recorder does not close anything, so the tab is still there for the checks that follow.
    QVERIFY(widget->triggerShortcut(QKeySequence("Ctrl+W")));
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().at(0).id, 300);
    QCOMPARE(widget->currentDocumentView(), a);
    QVERIFY(a->isActive());
    QCOMPARE(window.windowTitle(), QString("a.pdf - PDF Quillmark Pro"));
    QVERIFY(!widget->landingPage()->isVisible());
    QVERIFY(widget->ribbonCategory("view", "zoom")->isEnabled());
    QVERIFY(manager->isCommandEnabled(300));
    // 301 stays disabled with one document and becomes available with the second, as seen further
    // down; 300 needs just one.
    QVERIFY(!manager->isCommandEnabled(301));
    QVERIFY(manager->isCommandEnabled(700));
    QVERIFY(manager->isCommandEnabled(1400));
    // Saving depends on the modified flag of the current document, so an open but unchanged one is
    // not enough.
    QVERIFY(!manager->isCommandEnabled(200));
    QVERIFY(!widget->ribbon()->closeDocumentButton()->isHidden());

    a->document()->setModified(true);
    QVERIFY(manager->isCommandEnabled(200));
    QCOMPARE(window.windowTitle(), QString("a.pdf* - PDF Quillmark Pro"));

    // A modified document that is not current does not enable saving.
    auto *b = new TestDocumentView("b.pdf", manager);
    QVERIFY(widget->addDocumentView(b));
    QCOMPARE(widget->currentDocumentView(), b);
    QVERIFY(!a->isActive());
    QVERIFY(!manager->isCommandEnabled(200));
    QVERIFY(manager->isCommandEnabled(301));
    QCOMPARE(window.windowTitle(), QString("b.pdf - PDF Quillmark Pro"));

    // Full screen hides the ribbon and the tab headers.
    QVERIFY(!widget->firstGroupView()->header()->isHidden());
    widget->setFullscreenMode(true);
    QVERIFY(widget->firstGroupView()->header()->isHidden());
    widget->setFullscreenMode(false);
    QVERIFY(!widget->firstGroupView()->header()->isHidden());

    QPointer<VyDocumentView> guardA(a), guardB(b);
    int detached = 0;
    QObject::connect(widget->firstGroupView(), &VyDocumentGroupView::sDocumentGroupViewPreTabClose, widget,
                     [&detached](VyDocumentGroupView *, VyDocumentView *p_view, bool, bool &, bool &) {
                         detached += static_cast<TestDocumentView *>(p_view)->detachCount;
                     });
    // Mode 1 closes both tabs at once. The window must then be back in its starting state: plain
    // title, landing page, disabled categories and no close button.
    widget->firstGroupView()->closeTabs(1, true);
    QCOMPARE(widget->totalTabs(), 0);
    QVERIFY(!widget->currentDocumentView());
    QCOMPARE(window.windowTitle(), QString("PDF Quillmark Pro"));
    QVERIFY(widget->landingPage()->isVisible());
    QVERIFY(!widget->ribbonCategory("view", "zoom")->isEnabled());
    QVERIFY(widget->ribbonCategory("start", "help")->isEnabled());
    QVERIFY(!manager->isCommandEnabled(300));
    QVERIFY(widget->ribbon()->closeDocumentButton()->isHidden());
    // Both views were closed with deletion, which happens later from the event loop, hence the
    // wait.
    QTRY_VERIFY(guardA.isNull() && guardB.isNull());
}

void TestMainWindow::splitJoinAndTransfer()
{
    VyCustomTitlebarWindow window;
    auto *widget = new VyMainWidget(&window);
    window.setCentralWidget(widget);
    window.resize(1000, 700);
    window.show();
    VyCommandManager *manager = widget->commandManager();
    QList<TestDocumentView *> views;
    // The view added last becomes the current one, so "c.pdf" is the tab that the first split
    // moves.
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"}) {
        views << new TestDocumentView(name, manager);
        QVERIFY(widget->addDocumentView(views.last()));
    }
    VyDocumentGroupView *first = widget->firstGroupView();

    // Splitting moves the current tab into the new second group, which becomes active.
    widget->setSplit(true);
    QVERIFY(widget->isSplit());
    QCOMPARE(widget->groupViews().size(), 2);
    VyDocumentGroupView *second = widget->groupViews().at(1);
    QCOMPARE(first->count(), 2);
    QCOMPARE(second->documentViews(), QList<VyDocumentView *>({views[2]}));
    QCOMPARE(widget->activeGroupView(), second);
    QCOMPARE(widget->currentDocumentView(), views[2]);
    // isVisibleTo() asks whether the button would show if the group did, so the check does not
    // have to wait for the window to appear on screen.
    QVERIFY(first->joinButton()->isVisibleTo(first) && !first->splitButton()->isVisibleTo(first));
    QVERIFY(!second->header()->isHidden());
    // Moving a tab between groups is not closing it: the view changes its place and detach() must
    // not run.
    QCOMPARE(views[2]->detachCount, 0);

    // Joining gathers every tab in the first group.
    widget->setSplit(false);
    QVERIFY(!widget->isSplit());
    QCOMPARE(widget->groupViews(), QList<VyDocumentGroupView *>({first}));
    QCOMPARE(first->count(), 3);
    QCOMPARE(widget->activeGroupView(), first);
    QVERIFY(!first->joinButton()->isVisibleTo(first) && first->splitButton()->isVisibleTo(first));

    // The only tab of the second group dragged onto the first: moved, and the empty group goes.
    widget->setSplit(true);
    second = widget->groupViews().at(1);
    VyDocumentView *movedView = second->currentDocumentView();
    // Handing the view from the second group to the first leaves the second empty. The group may
    // go only once events have run, so the split is polled here.
    widget->onDocumentGroupViewTabTransferRequest(movedView, nullptr, second, first);
    QCOMPARE(first->count(), 3);
    QTRY_VERIFY(!widget->isSplit());
    QCOMPARE(widget->groupViews().size(), 1);

    // The only tab of the first group dragged away joins the groups instead.
    widget->setSplit(true);
    second = widget->groupViews().at(1);
    // Mode 2 keeps the current tab, and without deletion the other view is handed out with no
    // parent. It is still in the list of views and is deleted at the end.
    first->closeTabs(2, false); // leave the first group a single tab (views kept)
    QCOMPARE(first->count(), 1);
    // Moving the last tab of the first group would leave that group empty, and it is the group
    // that stays. The groups are therefore joined, and this time the split is gone when the call
    // returns.
    widget->onDocumentGroupViewTabTransferRequest(first->currentDocumentView(), nullptr, first, second);
    QVERIFY(!widget->isSplit());

    // Dragging the splitter handle to an edge removes the split.
    widget->setSplit(true);
    QSplitter *splitter = widget->findChild<QSplitter *>();
    // setSizes() does not send the splitter's moved signal, so the slot is called by hand with the
    // position and handle index that a drag to the right edge would give.
    splitter->setSizes({splitter->width(), 0});
    widget->onDocGroupViewSplitterMoved(splitter->width(), 1);
    QVERIFY(!widget->isSplit());
    // The tabs were split, joined and dragged several times above, and none of that may have
    // counted as closing a document.
    for (TestDocumentView *view : views)
        QCOMPARE(view->detachCount, 0);
    // Views closed without deletion were handed to the caller.
    for (TestDocumentView *view : views)
        if (!view->parent())
            delete view;
}

void TestMainWindow::closingTabsAndWindow()
{
    VyCustomTitlebarWindow window;
    auto *widget = new VyMainWidget(&window);
    window.setCentralWidget(widget);
    window.show();
    VyCommandManager *manager = widget->commandManager();
    auto *a = new TestDocumentView("a.pdf", manager);
    auto *b = new TestDocumentView("b.pdf", manager);
    QVERIFY(widget->addDocumentView(a));
    QVERIFY(widget->addDocumentView(b));
    widget->setSplit(true); // b in the active second group

    // The window stays open while tabs are left; the close-all command ran.
    bool preventClose = false;
    // The flag is an answer passed by reference. The close-all command is a recorder here and
    // leaves the tabs alone, so documents remain and the window has to refuse to close.
    widget->onCustomTitlebarWindowWindowClosing(preventClose);
    QVERIFY(preventClose);
    QCOMPARE(RecordingCommand::calls().last().id, 301);

    // Closing the active group's tabs detaches them and joins the groups.
    // (Closing the window detached every view to ask about it first, and
    // attached again the views it left open.)
    QCOMPARE(a->attachCount, a->detachCount);
    QCOMPARE(b->attachCount, b->detachCount);
    const int aDetached = a->detachCount;
    const int bDetached = b->detachCount;
    // Mode 1 means the tabs of the active group, here just b. The group is empty afterwards, so
    // the split ends and a is the one tab left.
    widget->closeDocuments(1);
    QCOMPARE(b->detachCount, bDetached + 1);
    QVERIFY(!widget->isSplit());
    QCOMPARE(widget->totalTabs(), 1);
    // Mode 2 closes the other tabs. There are none, so the current one must survive.
    widget->closeDocuments(2); // no other tab
    QCOMPARE(widget->totalTabs(), 1);
    // Mode 0 closes the current tab, and with it the last document.
    widget->closeDocuments(0);
    QCOMPARE(widget->totalTabs(), 0);
    QCOMPARE(a->detachCount, aDetached + 1);
    // The flag still holds true from the first attempt, so the slot has to set it back to false
    // itself for the window to close.
    widget->onCustomTitlebarWindowWindowClosing(preventClose);
    QVERIFY(!preventClose);
}

void TestMainWindow::magnifyWindowLifecycle()
{
    VyMainWidget widget;
    auto *view = new TestDocumentView("a.pdf", widget.commandManager());
    // ActivateTool is not one of the classes replaced in initTestCase, so the view gets its
    // recorder by hand. It answers the return to the hand tool at the end of this test.
    QVERIFY(view->commandManager()->addCommand(new RecordingCommand(VyCommandId::ActivateTool, nullptr)));
    QVERIFY(widget.addDocumentView(view));
    // Counts the child objects, including one that waits for its deletion, while magnifyWindow()
    // tells which one the widget still uses.
    auto windows = [&widget]() { return widget.findChildren<VyPDFMagnifyWindow *>().size(); };

    widget.setMagnifyWindowVisible(false); // none yet: nothing happens
    widget.setMagnifyWindowVisible(true);
    // Showing it twice must reuse the window: one child, not two.
    widget.setMagnifyWindowVisible(true);
    QCOMPARE(windows(), 1);
    QVERIFY(widget.magnifyWindow());
    QCOMPARE(widget.magnifyWindow()->size(), QSize(300, 300));

    // Hidden by command: gone at once, the tool stays.
    widget.setMagnifyWindowVisible(false);
    QVERIFY(!widget.magnifyWindow());
    // Here the object is deleted within the call, so the count is checked without waiting.
    QCOMPARE(windows(), 0);
    QVERIFY(RecordingCommand::calls().isEmpty());

    // Closed by the user: gone later, and the document returns to the hand tool.
    widget.setMagnifyWindowVisible(true);
    emit widget.magnifyWindow()->sClosed();
    // The pointer is cleared at once, but the window itself is sending this signal and cannot be
    // deleted in the middle of it. The object goes later, which the polled count at the end waits
    // for.
    QVERIFY(!widget.magnifyWindow());
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().at(0).id, int(VyCommandId::ActivateTool));
    QTRY_COMPARE(windows(), 0);
}

void TestMainWindow::droppedFilesAreOpenedOrImported_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<QStringList>>("paths");

    // The files need not exist, as the recorders do not open them; the suffix alone decides.
    // ".docx" in either case runs 1500, ".txt" runs 1502, and the rest goes to 100 in one call.
    // The mixed row shows that opening comes before the imports even if a document to import was
    // dropped first.
    const QUrl docx = QUrl::fromLocalFile("/data/Report.DOCX");
    const QUrl pdf = QUrl::fromLocalFile("/data/plan.pdf");
    const QUrl txt = QUrl::fromLocalFile("/data/notes.txt");
    QTest::newRow("open first, then imports in order")
            << QList<QUrl> {docx, pdf, txt} << QList<int> {100, 1500, 1502}
            << QList<QStringList> {{"/data/plan.pdf"}, {"/data/Report.DOCX"}, {"/data/notes.txt"}};
    QTest::newRow("only an import runs no open") << QList<QUrl> {QUrl::fromLocalFile("/data/x.docx")}
                                                 << QList<int> {1500} << QList<QStringList> {{"/data/x.docx"}};
    QTest::newRow("suffix needs its dot") << QList<QUrl> {QUrl::fromLocalFile("/data/report-docx")} << QList<int> {100}
                                          << QList<QStringList> {{"/data/report-docx"}};
    QTest::newRow("remote url is skipped") << QList<QUrl> {QUrl("https://example.org/a.pdf"), pdf} << QList<int> {100}
                                           << QList<QStringList> {{"/data/plan.pdf"}};
    QTest::newRow("all PDFs in one command")
            << QList<QUrl> {pdf, QUrl::fromLocalFile("/data/b.pdf")} << QList<int> {100}
            << QList<QStringList> {{"/data/plan.pdf", "/data/b.pdf"}};
}

void TestMainWindow::droppedFilesAreOpenedOrImported()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QList<int>, ids);
    QFETCH(QList<QStringList>, paths);

    VyMainWidget widget;
    // The recorded calls are the whole result, because the drop is handled before sendEvent()
    // returns.
    dropUrls(&widget, urls);
    QList<int> actualIds;
    QList<QStringList> actualPaths;
    for (const CommandCall &call : RecordingCommand::calls()) {
        actualIds << call.id;
        actualPaths << call.paths;
        // Only files from the command line ask for the window to be raised; dropped ones must not.
        QVERIFY(!call.raise);
    }
    QCOMPARE(actualIds, ids);
    QCOMPARE(actualPaths, paths);
}

void TestMainWindow::commandLineOpensPositionalArguments()
{
    VyMainWidget widget;
    QCommandLineParser parser;
    // "--new-window" was not declared to this parser. parse() notes it as unknown and still
    // collects the two paths, whereas process() would end the program. The first element is the
    // program name and is not taken for a file.
    parser.parse({"PDFQuillmarkPro", "--new-window", "/data/a.pdf", "/data/b.pdf"});
    widget.processCommandLine(&parser, true);
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().at(0).id, 100);
    QCOMPARE(RecordingCommand::calls().at(0).paths, QStringList({"/data/a.pdf", "/data/b.pdf"}));
    // The second argument of processCommandLine() was true and arrives as the raise flag of the
    // open command.
    QVERIFY(RecordingCommand::calls().at(0).raise);

    RecordingCommand::calls().clear();
    QCommandLineParser onlyOptions;
    onlyOptions.parse({"PDFQuillmarkPro", "-x"});
    // Without a path there is nothing to open, and no command may run with an empty list.
    widget.processCommandLine(&onlyOptions, false);
    QVERIFY(RecordingCommand::calls().isEmpty());
}

void TestMainWindow::recentlyPageFollowsHistory()
{
    VyMainWidget widget;
    VyMenu *menu = widget.mainMenuPages()->recentlyMenu();
    // The entries are made when the menu is about to open, so the signal is emitted by hand. The
    // list of actions has to be read again after each emit, since the menu is filled anew.
    emit menu->aboutToShow();
    QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->property("custom_type").toString(), QString("headline"));
    QVERIFY(actions.at(1)->isSeparator());
    QCOMPARE(actions.at(2)->text(), QString("--- None ---"));
    QVERIFY(!actions.at(2)->isEnabled());
    QCOMPARE(actions.at(2)->toolTip(), QString("The list of recently used files is empty."));

    // This path has 98 characters (11 + 60 + 27). The entry shortens it at the front, so the file
    // name stays readable, while the tooltip and the data keep the full path; the command has to
    // use the data and not the text.
    const QString longPath = "/home/user/" + QString(60, 'd') + "/quarterly-report-final.pdf";
    setHistory({"/tmp/a.pdf", longPath, "/tmp/c.txt"});
    emit menu->aboutToShow();
    actions = menu->actions();
    QCOMPARE(actions.size(), 7); // headline, separator, 3 entries, separator, "Delete all"
    QCOMPARE(actions.at(2)->text(), QString("1. /tmp/a.pdf"));
    QVERIFY(actions.at(3)->text().startsWith("2. ..."));
    QVERIFY(actions.at(3)->text().endsWith("quarterly-report-final.pdf"));
    QCOMPARE(actions.at(3)->toolTip(), longPath);
    QCOMPARE(actions.at(3)->data().toString(), longPath);
    QCOMPARE(actions.at(3)->property("custom_icon_size").toSize(), QSize(17, 17));
    QCOMPARE(actions.at(4)->text(), QString("3. /tmp/c.txt"));
    QVERIFY(actions.at(5)->isSeparator());
    QCOMPARE(actions.at(6)->text(), QString("Delete all"));

    // A newly used document moves to the front at the next showing.
    VyApplication::instance()->addToDocumentHistory("/tmp/c.txt");
    emit menu->aboutToShow();
    // The path was already in the history, so it moves from third to first place and the menu
    // still has seven actions.
    QCOMPARE(menu->actions().at(2)->text(), QString("1. /tmp/c.txt"));
    QCOMPARE(menu->actions().size(), 7);
}

void TestMainWindow::recentEntryRunsCommandBySuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("id");
    // The suffix is compared without regard to case and needs its dot. A name that has none, or
    // that merely ends in the same letters, is opened as a PDF by 100.
    QTest::newRow("upper-case DOCX") << "/data/report.DOCX" << 1500;
    QTest::newRow("rtf") << "/data/letter.rtf" << 1501;
    QTest::newRow("txt") << "/data/notes.txt" << 1502;
    QTest::newRow("pdf") << "/data/plan.pdf" << 100;
    QTest::newRow("no suffix") << "/data/plan" << 100;
    QTest::newRow("suffix without dot") << "/data/report-docx" << 100;
}

void TestMainWindow::recentEntryRunsCommandBySuffix()
{
    QFETCH(QString, path);
    QFETCH(int, id);
    setHistory({path});
    VyMainWidget widget;
    VyMenu *menu = widget.mainMenuPages()->recentlyMenu();
    emit menu->aboutToShow();
    // Entries 0 and 1 are the headline and the separator, so the first file is entry 2.
    menu->actions().at(2)->trigger();
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().at(0).id, id);
    QCOMPARE(RecordingCommand::calls().at(0).paths, QStringList {path});
    // The recorder answered 0, which counts as success: the file stays in the history and is not
    // listed twice.
    QCOMPARE(VyApplication::instance()->documentHistory(), QStringList {path});
}

void TestMainWindow::failedRecentOpenOffersRemoval_data()
{
    QTest::addColumn<int>("answer");
    // The history left after the answer. It is also the number of buttons expected on the landing
    // page.
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("yes removes the entry") << int(VyMessageBox::Yes) << QStringList {"/data/b.pdf"};
    QTest::newRow("no keeps it") << int(VyMessageBox::No) << QStringList {"/data/gone.rtf", "/data/b.pdf"};
}

void TestMainWindow::failedRecentOpenOffersRemoval()
{
    QFETCH(int, answer);
    QFETCH(QStringList, remaining);
    setHistory({"/data/gone.rtf", "/data/b.pdf"});
    // A result other than 0 plays a file that cannot be opened, which makes the program ask
    // whether to drop the entry.
    RecordingCommand::resultCode() = 1;

    // The landing page reaches the main widget through the main window.
    VyCustomTitlebarWindow window;
    auto *widget = new VyMainWidget(&window);
    window.setCentralWidget(widget);
    window.show();
    QCOMPARE(VyApplication::instance()->mainWidget(), widget);
    widget->landingPage()->refreshLastFiles();
    QCOMPARE(widget->landingPage()->lastFileButtons().size(), 2);

    // Armed before the click, because the click does not return until the question has been
    // answered.
    answerNextMessageBox(answer);
    widget->landingPage()->lastFileButtons().at(0)->click();
    QCOMPARE(RecordingCommand::calls().size(), 1);
    // The first entry is an .rtf file, so the failing command is the import 1501 and not the open
    // command.
    QCOMPARE(RecordingCommand::calls().at(0).id, 1501);
    QCOMPARE(VyApplication::instance()->documentHistory(), remaining);
    // The landing page follows at once.
    QCOMPARE(widget->landingPage()->lastFileButtons().size(), remaining.size());
}

void TestMainWindow::deleteAllEmptiesHistoryAndLandingPage()
{
    setHistory({"/data/a.pdf", "/data/b.pdf"});
    VyMainWidget widget;
    // Filled once by hand, so that the two buttons are there to disappear. After "Delete all"
    // nothing refreshes the page here; it has to follow by itself.
    widget.landingPage()->refreshLastFiles();
    QCOMPARE(widget.landingPage()->lastFileButtons().size(), 2);
    VyMenu *menu = widget.mainMenuPages()->recentlyMenu();
    emit menu->aboutToShow();
    menu->actions().last()->trigger();
    QVERIFY(VyApplication::instance()->documentHistory().isEmpty());
    QVERIFY(widget.landingPage()->lastFileButtons().isEmpty());
}

void TestMainWindow::documentInfoEscapesMarkup()
{
    VyDocumentInfo info;
    info.file = "a<b>.pdf";
    // Markup in the values of a document must come out as text. A link is used because the label
    // reacts to links, and an image because rich text would try to load it.
    info.metaText[0] = "<a href=\"https://evil.example\">click</a><img src=x>";
    info.metaText[1] = "Tom & Jerry";
    info.directory = "/tmp/<dir>";
    const QString html = VyMainMenuPages::documentInfoHtml(info);
    // In escaped form the quote after the host name is written as an entity, so this raw piece of
    // text can appear only if the link got through as markup.
    QVERIFY(!html.contains("evil.example\">"));
    QVERIFY(!html.contains("<img"));
    QVERIFY(!html.contains("<b>"));
    QVERIFY(html.contains("&lt;a href=&quot;https://evil.example&quot;&gt;click&lt;/a&gt;"));
    QVERIFY(html.contains("Tom &amp; Jerry"));
    QVERIFY(html.contains("/tmp/&lt;dir&gt;"));
    // The only link is the page's own.
    QCOMPARE(html.count("<a "), 1);
    QVERIFY(html.contains("<a href=\"edit-planned-security\">[&nbsp;edit&nbsp;]</a>"));
    QVERIFY(html.startsWith("<table width=\"320\"><tr></tr>"));
    QVERIFY(html.endsWith("</table>"));
}

// Each row looks for one piece of the finished table. All rows use the same document data, so a
// change to that data has to suit each of them.
void TestMainWindow::documentInfoValues_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing title") << "Title"
                                   << "<td>Title:</td><td style=\"word-wrap: break-word\">---</td>";
    // "yesterday" is not a PDF date and is shown as it was stored, while the next row's date is
    // read and written with the day first.
    QTest::newRow("stored date kept") << "Created"
                                      << "<td>Created:</td><td style=\"word-wrap: break-word\">yesterday</td>";
    QTest::newRow("valid date formatted")
            << "Modified"
            << "<td>Modified:</td><td style=\"word-wrap: break-word\">02.01.2024 03:04:05</td>";
    QTest::newRow("planned") << "Planned"
                             << "<td>Planned:</td><td>Set new password&nbsp;&nbsp;&nbsp;<a";
    QTest::newRow("protection") << "Mode"
                                << "<td>Mode:</td><td>Password protection</td>";
    QTest::newRow("forms") << "Form fields"
                           << "<td>Form fields:</td><td>yes (Acroform)</td>";
    // 612 points are 8.5 inches, and 8.5 times 2.54 gives 21.59 cm; 792 points are 11 inches or
    // 27.94 cm. The decimal separator is a comma.
    QTest::newRow("page size") << "Page size"
                               << "<td>Page size:</td><td>21,59 cm x 27,94 cm</td>";
}

void TestMainWindow::documentInfoValues()
{
    QFETCH(QString, row);
    QFETCH(QString, expected);
    VyDocumentInfo info;
    info.file = "a.pdf";
    info.created = "yesterday";
    info.modified = "D:20240102030405";
    info.plannedSecurityMode = 2;
    info.passwordProtected = true;
    info.formKind = 1;
    // The last argument chooses the unit: 1 gives centimetres, 2 millimetres and 4 points, as the
    // checks at the end of this test show.
    info.pageSize = VyMainMenuPages::pageSizeText(612, 792, 1);
    const QString html = VyMainMenuPages::documentInfoHtml(info);
    QVERIFY2(html.contains(expected), qPrintable(row + ": " + html));

    QCOMPARE(VyMainMenuPages::pageSizeText(612, 792, 2), QString("215,9 mm x 279,4 mm"));
    QCOMPARE(VyMainMenuPages::pageSizeText(612, 792, 4), QString("612 pt x 792 pt"));
}

void TestMainWindow::documentInfoWithoutDocument()
{
    VyMainWidget widget;
    VyMenu *menu = widget.mainMenuPages()->documentInfoMenu();
    emit menu->aboutToShow();
    // Opening the menu a second time must replace the entries and not append to them, so there are
    // still three.
    emit menu->aboutToShow();
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->text(), QString("Current document:"));
    QCOMPARE(actions.at(2)->text(), QString("--- None ---"));
    QVERIFY(!actions.at(2)->isEnabled());
    QCOMPARE(actions.at(2)->toolTip(), QString("There is no opened document at the moment."));
}

void TestMainWindow::alphaModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("alpha");
    // colour alpha 128, reference alpha 64
    QTest::newRow("opaque") << 0 << 255;
    QTest::newRow("own alpha") << 1 << 128;
    QTest::newRow("reference alpha") << 2 << 64;
    // 64 / 255 times 128 / 255, scaled back to 255, is 32.1; the cast cuts it to 32, so the
    // function must truncate and not round up.
    QTest::newRow("product") << 3 << int(64.0 / 255.0 * 128.0 / 255.0 * 255.0);
    // A mode outside 0 to 3 falls back to the colour's own alpha.
    QTest::newRow("unknown mode") << 7 << 128;
}

void TestMainWindow::alphaModes()
{
    QFETCH(int, mode);
    QFETCH(int, alpha);
    const QColor result = applyAlphaMode(mode, QColor(10, 20, 30, 128), QColor(200, 200, 200, 64));
    QCOMPARE(result.alpha(), alpha);
    // The mask removes the alpha byte. Red, green and blue must come from the first colour in all
    // modes; the reference colour lends nothing but its alpha.
    QCOMPARE(result.rgb() & 0xffffff, QColor(10, 20, 30).rgb() & 0xffffff);
}

void TestMainWindow::recolourKeepsAlphaAndTolerance()
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255, 255));
    image.setPixelColor(0, 0, QColor(0, 0, 0, 200)); // key colour, own alpha
    image.setPixelColor(1, 0, QColor(0, 0, 0, 0)); // transparent: never recoloured
    image.setPixelColor(2, 0, QColor(6, 0, 0, 255)); // 6 away: outside tolerance 5
    image.setPixelColor(3, 0, QColor(5, 5, 5, 255)); // within tolerance
    VyColorPickIcon icon;
    // The tolerance is given as -5 and stored as 5, so its sign does not matter. Alpha mode 2
    // takes the reference alpha, here that of the pixel being replaced, which is how the first
    // pixel keeps its 200.
    icon.load(QString(), QString(), 3, Qt::black, -5, 2);
    QCOMPARE(icon.tolerance, 5);
    icon.baseIcon = QIcon(QPixmap::fromImage(image));
    icon.compose(QColor(0, 200, 0));
    const QImage result = icon.composedIcon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(result.pixelColor(0, 0), QColor(0, 200, 0, 200));
    QCOMPARE(result.pixelColor(1, 0).alpha(), 0);
    QCOMPARE(result.pixelColor(2, 0), QColor(6, 0, 0, 255));
    // The pixel (5, 5, 5) is 5 away in each of three channels and is still recoloured, while (6,
    // 0, 0) is not. The tolerance therefore holds for each channel and not for the sum.
    QCOMPARE(result.pixelColor(3, 0), QColor(0, 200, 0, 255));
    QCOMPARE(result.pixelColor(10, 10), QColor(255, 255, 255, 255));

    // Bar mode: rows 19 to 22 of a 24-pixel icon.
    icon.iconMode = 2;
    // Alpha mode 0 makes the bar opaque. The rows 18 and 23 just outside it must keep the white of
    // the base icon, which fixes both edges of the bar.
    icon.alphaMode = 0;
    icon.compose(QColor(0, 0, 255));
    const QImage bar = icon.composedIcon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(bar.pixelColor(5, 18), QColor(255, 255, 255));
    QCOMPARE(bar.pixelColor(5, 19), QColor(0, 0, 255));
    QCOMPARE(bar.pixelColor(5, 22), QColor(0, 0, 255));
    QCOMPARE(bar.pixelColor(5, 23), QColor(255, 255, 255));
}

void TestMainWindow::iconWithoutSizesIsComposedAtTwoSizes()
{
    VyColorPickIcon icon;
    icon.load(QString(), QString(), 1, Qt::white, 0, 0);
    icon.compose(QColor(255, 0, 0, 100));
    // With no base icon to name its sizes, the icon is drawn at 24 and 48 pixels. Alpha mode 0
    // turns the given alpha of 100 into 255, so the pixel read next is plain opaque red.
    QCOMPARE(icon.composedIcon.availableSizes(), QList<QSize>({QSize(24, 24), QSize(48, 48)}));
    QCOMPARE(icon.composedIcon.pixmap(QSize(48, 48)).toImage().pixelColor(3, 3), QColor(255, 0, 0));
    // A null base icon gives no pixmap in the recolour mode.
    icon.iconMode = 3;
    icon.compose(Qt::red);
    QVERIFY(icon.composedIcon.isNull());
}

namespace {

// Icon files the widget kit loads by size: base_24x24.png (black) and
// none_24x24.png (magenta) in the folder.
void writeIcons(const QString &p_folder)
{
    // The two icons are plain areas of different colours, so one pixel tells which was used. Black
    // is also the key colour of the fixture's item, so the whole base icon takes on the chosen
    // colour.
    QImage base(24, 24, QImage::Format_ARGB32);
    base.fill(Qt::black);
    QVERIFY(base.save(p_folder + "/base_24x24.png"));
    QImage none(24, 24, QImage::Format_ARGB32);
    none.fill(Qt::magenta);
    QVERIFY(none.save(p_folder + "/none_24x24.png"));
}

// A stroke colour item bound to a recording command 200500 of a main widget.
struct ColorItemFixture
{
    // The icon files and the recorder have to be in place before the item is built, so the item is
    // created last, in the body.
    ColorItemFixture()
    {
        writeIcons(dir.path());
        widget.commandManager()->addCommand(new RecordingCommand(VyCommandId::CommentStrokeColor, &widget));
        item.reset(new VyColorPickMenuCustomRibbonToolButton(nullptr, 4, 200500, &widget, dir.path() + "/base.svg",
                                                             dir.path() + "/none.svg", "Stroke color", "Pick.", 3,
                                                             Qt::black, 5, 2));
    }

    // Members are destroyed in reverse order: the item goes first, while the widget it is bound to
    // still exists, and the folder with the icon files goes last. Keep this order.
    QTemporaryDir dir;
    VyMainWidget widget;
    std::unique_ptr<VyColorPickMenuCustomRibbonToolButton> item;
};

// The fixture's icons have one colour all over, so the pixel in the middle stands for the whole
// icon.
QColor iconPixel(const QIcon &p_icon)
{
    return p_icon.pixmap(QSize(24, 24)).toImage().pixelColor(12, 12);
}

} // namespace

void TestMainWindow::colorItemFollowsCommand()
{
    ColorItemFixture fixture;
    VyMainWidget &widget = fixture.widget;
    VyCommandManager *manager = widget.commandManager();
    VyColorPickMenuCustomRibbonToolButton &item = *fixture.item;
    VyCommandAction *action = item.commandAction();
    QVERIFY(action);
    QCOMPARE(action->parent(), &item);
    QCOMPARE(item.defaultAction(), action);
    QCOMPARE(item.popupMode(), QToolButton::InstantPopup);

    // None offered and chosen: the none icon.
    manager->setCommandCustomData(200500, {{"color_possible_types", 1}, {"color_type", 1}, {"color", QColor(Qt::red)}});
    QVERIFY(item.menu()->isNoneChecked());
    QCOMPARE(iconPixel(action->icon()), QColor(Qt::magenta));

    // Only a colour: the check marks stay.
    manager->setCommandCustomData(200500, {{"color", QColor(Qt::blue)}});
    QVERIFY(item.menu()->isNoneChecked());
    QCOMPARE(item.menu()->color(), QColor(Qt::blue));

    // None requested while the mask does not offer it: hidden, so the colour shows.
    manager->setCommandCustomData(200500,
                                  {{"color_possible_types", 2}, {"color_type", 1}, {"color", QColor(Qt::green)}});
    QVERIFY(!item.menu()->isNoneChecked());
    QCOMPARE(iconPixel(action->icon()), QColor(Qt::green));

    // A value of the wrong type is ignored, the others still apply.
    manager->setCommandCustomData(200500, {{"color", QString("red")}, {"color_type", 2}});
    QCOMPARE(item.menu()->color(), QColor(Qt::green));
    QVERIFY(item.menu()->isAutomaticChecked());
}

void TestMainWindow::colorItemPickSendsColorAndType()
{
    ColorItemFixture fixture;
    VyMainWidget &widget = fixture.widget;
    VyCommandManager *manager = widget.commandManager();
    VyColorPickMenuCustomRibbonToolButton &item = *fixture.item;
    // Mask 3 offers none and automatic, and type 4 starts the item with a plain colour.
    manager->setCommandCustomData(200500, {{"color_possible_types", 3}, {"color_type", 4}});

    item.menu()->setColor(Qt::yellow);
    // Emitted by hand in place of a user's click. The menu's colour is set beforehand, so menu and
    // signal agree as they would after a real pick.
    emit item.menu()->sColorPicked(PickTypeColor, QColor(Qt::yellow));
    QCOMPARE(RecordingCommand::calls().size(), 1);
    // The whole map is compared: the colour and its type are sent, and the mask of offered types
    // is not.
    QCOMPARE(RecordingCommand::calls().at(0).customData,
             QVariantHash({{"color", QColor(Qt::yellow)}, {"color_type", 4}}));
    QCOMPARE(iconPixel(item.commandAction()->icon()), QColor(Qt::yellow));

    item.menu()->setNoneChecked(true);
    emit item.menu()->sColorPicked(PickTypeNone, QColor(Qt::yellow));
    // Picking none keeps the colour in the signal; it is the type that changes from 4 to 1 and
    // brings up the none icon.
    QCOMPARE(RecordingCommand::calls().last().customData.value("color_type"), QVariant(1));
    QCOMPARE(iconPixel(item.commandAction()->icon()), QColor(Qt::magenta));

    // Unbound: a plain button without menu.
    VyColorPickMenuCustomRibbonToolButton plain(nullptr, 4, -1, &widget, QString(), QString(), "x", "y", 3, Qt::black,
                                                5, 2);
    // The id -1 binds the button to no command, so neither a menu nor an action is made and code
    // using them has to allow for null.
    QVERIFY(!plain.menu());
    QVERIFY(!plain.commandAction());
}

void TestMainWindow::colorMenuEntryPicksForItsCommand()
{
    ColorItemFixture fixture;
    VyMenu tileMenu;
    auto *entry =
            new VyColorPickMenuCommandAction(&tileMenu, 200500, &fixture.widget, fixture.dir.path() + "/base.svg",
                                             fixture.dir.path() + "/none.svg", "Color", QString(), 3, Qt::black, 5, 2);
    // The entry is made outside the ribbon, so the test itself registers it with the command
    // manager, through which the data published below reach it.
    fixture.widget.commandManager()->addAction(entry);
    tileMenu.addAction(entry);
    QCOMPARE(entry->parent(), &tileMenu);
    QVERIFY(entry->pickMenu());
    QCOMPARE(entry->menu(), entry->pickMenu());
    // Both the entry and its pick menu are children of the tile menu and are deleted with it. The
    // tile menu is declared after the fixture, so they go before the main widget.
    QCOMPARE(entry->pickMenu()->parent(), &tileMenu);

    fixture.widget.commandManager()->setCommandCustomData(200500, {{"color", QColor(Qt::red)}, {"color_type", 4}});
    QCOMPARE(iconPixel(entry->icon()), QColor(Qt::red));
    entry->pickMenu()->setColor(Qt::cyan);
    emit entry->pickMenu()->sColorPicked(PickTypeColor, QColor(Qt::cyan));
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().at(0).customData,
             QVariantHash({{"color", QColor(Qt::cyan)}, {"color_type", 4}}));
    QCOMPARE(iconPixel(entry->icon()), QColor(Qt::cyan));
    // The ribbon item bound to the same command follows.
    QCOMPARE(fixture.item->menu()->color(), QColor(Qt::cyan));
}

void TestMainWindow::colorItemWithoutCommandReportsPicks_data()
{
    // Pick types are the menu's own numbering and colour types the one used in command data; the
    // rows fix how one is turned into the other.
    QTest::addColumn<int>("pickType");
    QTest::addColumn<int>("colorType");
    QTest::newRow("automatic") << int(PickTypeAutomatic) << 2;
    QTest::newRow("none") << int(PickTypeNone) << 1;
    QTest::newRow("colour") << int(PickTypeColor) << 4;
}

void TestMainWindow::colorItemWithoutCommandReportsPicks()
{
    QFETCH(int, pickType);
    QFETCH(int, colorType);
    VyColorPickMenuWOCCustomRibbonToolButton item(nullptr, 2, QString(), QString(), "Color", "Line colour.", 1,
                                                  Qt::white, 0, 0);
    item.setPossibleColorTypes(VyPDFColorTypeAutomatic | VyPDFColorTypeNone);
    QList<int> types;
    QColor shownWhenSignalled;
    // The icon is read inside the handler, so the item has to redraw itself before it announces
    // the pick. A listener then sees the new colour already.
    connect(&item, &VyColorPickMenuWOCCustomRibbonToolButton::sPickedColorChanged, this,
            [&](VyPDFColorType p_type, QColor) {
                types << p_type;
                shownWhenSignalled = iconPixel(item.icon());
            });
    item.menu()->setColor(QColor(10, 100, 200));
    emit item.menu()->sColorPicked(VyColorPickMenuPickType(pickType), QColor(10, 100, 200));
    QCOMPARE(types, QList<int> {colorType});
    QCOMPARE(shownWhenSignalled, QColor(10, 100, 200));

    // Only type 4 takes over the colour passed in. For none and automatic the type changes and the
    // colour picked before stays: type 2 gives (10, 100, 200) and not (1, 2, 3).
    item.setColor(VyPDFColorType(colorType), QColor(1, 2, 3));
    QCOMPARE(int(item.pickedColor().first), colorType);
    QCOMPARE(item.pickedColor().second, colorType == 4 ? QColor(1, 2, 3) : QColor(10, 100, 200));
}

namespace {

// A one-page PDF (612 x 792 points) with the given information dictionary.
QByteArray pdfWithInfo(const QByteArray &p_info)
{
    // The position in this list plus one is the object's number, and the references "2 0 R", "3 0
    // R" and "4 0 R" rely on it. An object added before the end would shift them.
    const QList<QByteArray> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
            p_info,
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, as the table must name the byte where
        // "1 0 obj" and its followers begin.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    // The count includes the free entry 0, so four objects give 5, both here and in the trailer's
    // /Size.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A table entry must be exactly 20 bytes long: ten digits, a blank, five digits, a blank, the
    // letter, a blank and the line end. The padding with zeros and the blank before the line end
    // are both needed for that.
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R /Info 4 0 R >>\n";
    pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

void TestMainWindow::documentInfoOfOpenDocument()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/crafted.pdf";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdfWithInfo("<< /Title (<b>Evil</b> <a href=\"https://evil.example\">x</a>) /Author (Tom & Jerry) "
                           "/CreationDate (yesterday) /ModDate (D:20240102030405) >>"));
    // Closed before loading, so that the written bytes have reached the file.
    file.close();

    auto *document = new VyPDFDocument(path, QString(), nullptr);
    // On failure the load state is printed as text, since a crafted file that does not load would
    // otherwise give no hint of the reason.
    QVERIFY2(document->isLoaded(), qPrintable(VyPDFDocument::loadStateText(document->loadState())));
    VyCustomTitlebarWindow window;
    auto *widget = new VyMainWidget(&window);
    window.setCentralWidget(widget);
    // The view is a test double but its document is a real one read from the file, so the values
    // below have travelled through the PDF library.
    auto *view = new TestDocumentView("crafted.pdf", widget->commandManager(), document);
    QVERIFY(widget->addDocumentView(view));

    VyMenu *menu = widget->mainMenuPages()->documentInfoMenu();
    emit menu->aboutToShow();
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(2)->property("custom_type").toString(), QString("label"));
    // The label has to pass on clicks on links, or the page's own "edit" link would do nothing.
    // That is also why foreign links must not survive in the text.
    QVERIFY(actions.at(2)->property("custom_label_allow_url_event").toBool());
    const QString html = actions.at(2)->text();
    QVERIFY2(html.contains("&lt;b&gt;Evil&lt;/b&gt; &lt;a href=&quot;https://evil.example&quot;&gt;x&lt;/a&gt;"),
             qPrintable(html));
    QCOMPARE(html.count("<a "), 1);
    QVERIFY(html.contains("Tom &amp; Jerry"));
    QVERIFY(html.contains(">yesterday</td>"));
    QVERIFY(html.contains(">02.01.2024 03:04:05</td>"));
    QVERIFY(html.contains("<td>Count pages:</td><td>1</td>"));
    QVERIFY(html.contains("<td>Page size:</td><td>21,59 cm x 27,94 cm</td>"));
    QVERIFY(html.contains("<td>File:</td><td>crafted.pdf</td>"));
    // No new security settings were planned for this document, so the row shows the text for
    // leaving them unchanged.
    QVERIFY(html.contains("<td>Planned:</td><td>Keep unchanged&nbsp;"));
    QVERIFY(html.contains(dir.path().toHtmlEscaped()));
}

void TestMainWindow::landingPageListsFifteenFiles()
{
    QStringList paths;
    for (int i = 1; i <= 20; ++i)
        paths << QString("/data/file%1.pdf").arg(i);
    // Entry 2 has no suffix and entry 3 is too long for the button. The first is shown with a
    // trailing dot, the second shortened at its front, so that the end of the name stays visible.
    paths[1] = "/data/noext";
    paths[2] = "/data/" + QString(80, 'x') + "-end.pdf";
    setHistory(paths);
    VyLandingPageWidget page(nullptr);
    page.refreshLastFiles();
    const QList<QToolButton *> buttons = page.lastFileButtons();
    // Twenty paths are in the history and the page stops at 15. Path and tooltip keep the full
    // name, which the shortened text could not give back.
    QCOMPARE(buttons.size(), 15);
    QCOMPARE(buttons.at(0)->text(), QString("1. file1.pdf"));
    QCOMPARE(buttons.at(1)->text(), QString("2. noext."));
    QVERIFY(buttons.at(2)->text().startsWith("3. ..."));
    QVERIFY(buttons.at(2)->text().endsWith("-end.pdf"));
    QCOMPARE(buttons.at(14)->text(), QString("15. file15.pdf"));
    QCOMPARE(buttons.at(14)->property("filepath").toString(), QString("/data/file15.pdf"));
    QCOMPARE(buttons.at(14)->toolTip(), QString("/data/file15.pdf"));
}

void TestMainWindow::landingPagePlacementAndFolding_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("foldLastFiles");
    QTest::addColumn<bool>("foldExtras");
    QTest::addColumn<QRect>("page");

    // The page is the middle column (550) and the side columns shown: last
    // files at least 200 and extras at least 100 wide, wider when their
    // headlines and tiles need it (the x column is -1 where it follows).
    QTest::newRow("centred") << QRect(0, 0, 1000, 600) << false << false << QRect(-1, 62, 850, 476);
    QTest::newRow("last files folded") << QRect(0, 0, 1000, 600) << true << false << QRect(-1, 62, 650, 476);
    QTest::newRow("both folded") << QRect(0, 0, 1000, 600) << true << true << QRect(225, 62, 550, 476);
    QTest::newRow("narrow area") << QRect(10, 20, 400, 300) << false << false << QRect(10, 20, 850, 476);
    QTest::newRow("narrow area, folded") << QRect(10, 20, 400, 300) << true << false << QRect(40, 20, 650, 476);
}

void TestMainWindow::landingPagePlacementAndFolding()
{
    QFETCH(QRect, area);
    QFETCH(bool, foldLastFiles);
    QFETCH(bool, foldExtras);
    QFETCH(QRect, page);

    QWidget host;
    host.resize(1200, 800);
    auto *landing = new VyLandingPageWidget(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    if (foldLastFiles)
        landing->setLastFilesVisible(false);
    if (foldExtras)
        landing->setExtrasVisible(false);
    // Side columns wider than their least width widen the page.
    const QWidget *lastFiles = landing->findChild<QWidget *>("lastFilesWidget");
    const QWidget *extras = landing->findChild<QWidget *>("extrasWidget");
    QVERIFY(lastFiles && extras);
    QVERIFY(lastFiles->width() >= 200 && extras->width() >= 100);
    // Widens the expected page by what the visible columns need beyond 200 and 100, as their
    // headlines depend on the fonts of the machine. A folded column adds nothing.
    page.setWidth(page.width() + (foldLastFiles ? 0 : lastFiles->width() - 200)
                  + (foldExtras ? 0 : extras->width() - 100));
    // Centres the expected page in the area. QRect::center() of a width of 1000 is 499, so 1 is
    // added: 500 - 850 / 2 = 75. The left limit keeps the 30 pixels for the unfold button if it is
    // shown.
    if (page.x() < 0)
        page.moveLeft(qMax(area.left() + (foldLastFiles ? 30 : 0), area.center().x() + 1 - page.width() / 2));
    landing->placeInArea(area);
    QCOMPARE(landing->geometry(), page);
    // Folding is stored in the settings at once, which is why init sets both keys back to true.
    QCOMPARE(settings()->value("landing_page/last_files_visible").toBool(), !foldLastFiles);
    QCOMPARE(landing->lastFilesUnfoldButton()->isVisibleTo(&host), foldLastFiles);
    QCOMPARE(landing->extrasUnfoldButton()->isVisibleTo(&host), foldExtras);
    // The buttons stand beside the page, 30 wide and 100 high. QRect::right() is the last column
    // inside the rectangle, so the button on that side starts one further.
    QCOMPARE(landing->lastFilesUnfoldButton()->geometry(), QRect(page.x() - 30, page.y(), 30, 100));
    QCOMPARE(landing->extrasUnfoldButton()->geometry(), QRect(page.right() + 1, page.y(), 30, 100));

    // An empty area leaves the page where it is.
    landing->placeInArea(QRect());
    QCOMPARE(landing->geometry(), page);
}

void TestMainWindow::landingPageHidesUnfoldButtonsWithIt()
{
    QWidget host;
    auto *landing = new VyLandingPageWidget(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    landing->setLastFilesVisible(false);
    // The unfold buttons lie next to the page and not in it, so hiding the page does not hide them
    // of itself; the page has to do that.
    landing->setVisible(false);
    QVERIFY(!landing->lastFilesUnfoldButton()->isVisibleTo(&host));
    QVERIFY(!landing->extrasUnfoldButton()->isVisibleTo(&host));
    landing->setVisible(true);
    // Showing the page again brings back just the button of the folded column. The extras are
    // unfolded, so their button must stay hidden.
    QVERIFY(landing->lastFilesUnfoldButton()->isVisibleTo(&host));
    QVERIFY(!landing->extrasUnfoldButton()->isVisibleTo(&host));
}

void TestMainWindow::opacityItemReadsDoublesOnly()
{
    VyMainWidget widget;
    widget.commandManager()->addCommand(new RecordingCommand(200600, &widget));
    VyOpacityPickMenuCustomRibbonToolButton item(nullptr, 2, 200600, &widget, QString(), "Opacity", "Pick.", 1.0);
    VyCommandManager *manager = widget.commandManager();
    // 0 is an int here and not a double, so it is ignored and the opacity stays at the starting
    // 1.0 instead of dropping to 0.
    manager->setCommandCustomData(200600, {{"opacity", 0}});
    QCOMPARE(item.menu()->opacity(), 1.0);
    manager->setCommandCustomData(200600, {{"opacity", 0.25}, {"other", 7}});
    QCOMPARE(item.menu()->opacity(), 0.25);
    RecordingCommand::calls().clear();
    emit item.menu()->sOpacityPicked(0.5);
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().first().customData.value("opacity"), QVariant(0.5));
    // The pick changes one key and sends the rest of the command's data along, so a value that the
    // item knows nothing about is not lost.
    QCOMPARE(RecordingCommand::calls().first().customData.value("other"), QVariant(7));
}

void TestMainWindow::strokeWidthItemParsesTypedWidths_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("sent"); // -1: nothing sent
    // The typed widths are turned into points: 1 inch is 72, 1 pica is 12 and 1 mm is 72 / 25.4,
    // so 10 mm make about 28.3465. Without a unit points are meant, both a comma and capitals are
    // accepted, and the upper limit is 100.
    QTest::newRow("comma") << "2,5" << 2.5;
    QTest::newRow("unit in capitals") << "2,5 PT" << 2.5;
    QTest::newRow("inch") << "1 in" << 72.0;
    QTest::newRow("pica") << "2 pica" << 24.0;
    QTest::newRow("millimetres") << "10 mm" << 10 * 72 / 25.4;
    QTest::newRow("limited") << "1000" << 100.0;
    QTest::newRow("unknown unit") << "3 px" << -1.0;
}

void TestMainWindow::strokeWidthItemParsesTypedWidths()
{
    QFETCH(QString, typed);
    QFETCH(double, sent);
    VyMainWidget widget;
    widget.commandManager()->addCommand(new RecordingCommand(200700, &widget));
    VyCommentStrokeWidthCustomRibbonItem item(nullptr, &widget);
    widget.commandManager()->setCommandCustomData(200700, {{"stroke_width", 2.0}});
    // Whole numbers are shown without decimals; the check at the end of this test shows four
    // decimals for a broken number.
    QCOMPARE(item.widthCombo()->lineEdit()->text(), QStringLiteral("2 pt"));
    RecordingCommand::calls().clear();
    item.widthCombo()->lineEdit()->setText(typed);
    // Setting the text by code does not count as editing, so the signal that ends an edit is sent
    // by hand.
    emit item.widthCombo()->lineEdit()->editingFinished();
    if (sent < 0) {
        QVERIFY(RecordingCommand::calls().isEmpty());
        // A refused text must not stay in the field, which goes back to the width the command last
        // published.
        QCOMPARE(item.widthCombo()->lineEdit()->text(), QStringLiteral("2 pt"));
        return;
    }
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QVERIFY(qAbs(RecordingCommand::calls().first().customData.value("stroke_width").toDouble() - sent) < 1e-9);
    // The command's answer shows with four decimals.
    widget.commandManager()->setCommandCustomData(200700, {{"stroke_width", 10 * 72 / 25.4}});
    QCOMPARE(item.widthCombo()->lineEdit()->text(), QStringLiteral("28,3465 pt"));
}

void TestMainWindow::opacityActionAndUnboundForms()
{
    VyMainWidget widget;
    widget.commandManager()->addCommand(new RecordingCommand(200600, &widget));
    VyMenu host;
    // Made with new and bound to a reference: the menu given as parent owns the action, so the
    // test does not delete it.
    auto &action = *new VyOpacityPickMenuCommandAction(&host, 200600, &widget, QString(), "Opacity", QString(), 1.0);
    widget.commandManager()->addAction(&action);
    QCOMPARE(action.parent(), &host);
    widget.commandManager()->setCommandCustomData(200600, {{"opacity", 1}, {"other", 3}});
    QCOMPARE(action.menu()->opacity(), 1.0);
    widget.commandManager()->setCommandCustomData(200600, {{"opacity", 0.4}, {"other", 3}});
    QCOMPARE(action.menu()->opacity(), 0.4);
    RecordingCommand::calls().clear();
    emit action.menu()->sOpacityPicked(0.75);
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().first().customData.value("opacity"), QVariant(0.75));
    // The second key was published together with the opacity and must come back unchanged with the
    // pick.
    QCOMPARE(RecordingCommand::calls().first().customData.value("other"), QVariant(3));

    // Bound to no command: the value is limited by the menu and setting it
    // tells nobody; a pick is announced.
    VyOpacityPickMenuWOCCustomRibbonToolButton unbound(nullptr, 1, QString(), "Text opacity", QString(), 1.0);
    QSignalSpy picked(&unbound, &VyOpacityPickMenuWOCCustomRibbonToolButton::sPickedOpacityChanged);
    // Values above 1 are cut to 1.0, and neither call of the setter may announce anything, or a
    // dialog that fills its fields would see its own changes as picks.
    unbound.setOpacity(1.5);
    QCOMPARE(unbound.opacity(), 1.0);
    unbound.setOpacity(0.3);
    QCOMPARE(unbound.opacity(), 0.3);
    QVERIFY(picked.isEmpty());
    emit unbound.menu()->sOpacityPicked(0.6);
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().first().toDouble(), 0.6);
}

void TestMainWindow::strokeWidthActionAndUnboundForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("sent"); // -1: the action sends nothing
    QTest::addColumn<double>("emitted"); // what the unbound item announces (default 1)
    QTest::addColumn<QString>("shown"); // what the unbound item shows afterwards
    QTest::newRow("comma") << "2,5" << 2.5 << 2.5 << "2,5000 pt";
    QTest::newRow("limited") << "1000" << 100.0 << 100.0 << "100 pt";
    // The two forms treat bad text differently. The bound action sends nothing and returns to the
    // command's 2 pt, while the unbound item takes its default of 1 and announces that.
    QTest::newRow("unknown unit") << "3 px" << -1.0 << 1.0 << "1 pt";
    QTest::newRow("zero stays") << "0" << 0.0 << 0.0 << "0 pt";
}

void TestMainWindow::strokeWidthActionAndUnboundForms()
{
    QFETCH(QString, typed);
    QFETCH(double, sent);
    QFETCH(double, emitted);
    QFETCH(QString, shown);
    VyMainWidget widget;
    widget.commandManager()->addCommand(new RecordingCommand(200700, &widget));
    VyMenu host;
    auto &action = *new VyCommentStrokeWidthCommandAction(&host, &widget);
    widget.commandManager()->addAction(&action);
    widget.commandManager()->setCommandCustomData(200700, {{"stroke_width", 2.0}});
    QCOMPARE(action.widthCombo()->lineEdit()->text(), QStringLiteral("2 pt"));
    RecordingCommand::calls().clear();
    action.widthCombo()->lineEdit()->setText(typed);
    emit action.widthCombo()->lineEdit()->editingFinished();
    if (sent < 0) {
        QVERIFY(RecordingCommand::calls().isEmpty());
        QCOMPARE(action.widthCombo()->lineEdit()->text(), QStringLiteral("2 pt"));
    } else {
        QCOMPARE(RecordingCommand::calls().size(), 1);
        QCOMPARE(RecordingCommand::calls().first().customData.value("stroke_width").toDouble(), sent);
    }

    VyStrokeWidthWOCCustomRibbonItem unbound(nullptr, 1.0);
    QSignalSpy changed(&unbound, &VyStrokeWidthWOCCustomRibbonItem::sStrokeWidthChanged);
    // Sets a value unlike those in the rows, so that the text checked at the end must come from
    // the typed input. 0.3333333 is shown rounded to four decimals.
    unbound.setStrokeWidth(0.3333333);
    QCOMPARE(unbound.widthCombo()->lineEdit()->text(), QStringLiteral("0,3333 pt"));
    QVERIFY(changed.isEmpty());
    unbound.widthCombo()->lineEdit()->setText(typed);
    emit unbound.widthCombo()->lineEdit()->editingFinished();
    // One signal is expected in each row, also for the unreadable text, since that one falls back
    // to the default.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toDouble(), emitted);
    QCOMPARE(unbound.widthCombo()->lineEdit()->text(), shown);
}

void TestMainWindow::intPickButtonsSendAndFollowTheirKey_data()
{
    QTest::addColumn<int>("commandId");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("entries");
    // "initial" is the value checked before the command has published anything, and "entries" the
    // number of choices in the menu: 16 icons or 10 line endings.
    QTest::newRow("note icon") << 201500 << "icon" << 9 << 16;
    QTest::newRow("line start") << 200900 << "style" << 0 << 10;
    QTest::newRow("line end") << 200901 << "style" << 0 << 10;
}

void TestMainWindow::intPickButtonsSendAndFollowTheirKey()
{
    QFETCH(int, commandId);
    QFETCH(QString, key);
    QFETCH(int, initial);
    QFETCH(int, entries);
    VyMainWidget widget;
    widget.commandManager()->addCommand(new RecordingCommand(commandId, &widget));
    QScopedPointer<VyRibbonToolButton> button;
    if (commandId == 201500)
        button.reset(new VyCommentIconPickMenuRibbonToolButton(nullptr, 3, &widget, initial));
    else
        button.reset(new VyCommentLineEndingStylePickMenuRibbonToolButton(nullptr, 3, commandId, &widget, QString(),
                                                                          "Line", QString(), initial));
    // Both kinds of button share this base class, so the rest of the test is the same for the
    // three rows.
    auto *pick = qobject_cast<VyIntPickMenuRibbonToolButton *>(button.data());
    QVERIFY(pick && pick->menu());
    const QList<QAction *> items = pick->menu()->actions();
    QCOMPARE(items.size(), entries);
    // Returns a list and not one value, so that two entries checked at the same time, or none,
    // would show in the comparison.
    auto checked = [&items] {
        QList<int> values;
        for (QAction *a : items)
            if (a->isChecked())
                values << a->data().toInt();
        return values;
    };
    QCOMPARE(checked(), QList<int> {initial});
    VyCommandManager *manager = widget.commandManager();
    manager->setCommandCustomData(commandId, {{key, 3}, {"other", 1}});
    QCOMPARE(checked(), QList<int> {3});
    // Only ints are read; a value no entry has leaves none checked.
    manager->setCommandCustomData(commandId, {{key, QStringLiteral("5")}});
    QCOMPARE(checked(), QList<int> {3});
    // 20 is an int and is therefore taken over, unlike the text "5", but no entry has it; the old
    // check mark has to go.
    manager->setCommandCustomData(commandId, {{key, 20}, {"other", 1}});
    QVERIFY(checked().isEmpty());
    RecordingCommand::calls().clear();
    // The entry at position 4 carries the value 4. The other key comes from the data published
    // last and is sent along.
    items.at(4)->trigger();
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().first().customData.value(key), QVariant(4));
    QCOMPARE(RecordingCommand::calls().first().customData.value("other"), QVariant(1));
}

void TestMainWindow::dashPatternCustomInput_data()
{
    QTest::addColumn<QString>("typed"); // null: the box is cancelled
    QTest::addColumn<QString>("sent"); // null: nothing sent
    // In the text form a bar stands in front of each number. Whole numbers are written plainly and
    // others with six decimals and a point, whatever the separator typed.
    QTest::newRow("decimal commas") << "6,2 7,2"
                                    << "|6.200000|7.200000";
    QTest::newRow("two spaces") << "5  3"
                                << "|5|3";
    QTest::newRow("tab") << "5\t3"
                         << "|5|3";
    // An empty text is a result of its own, the solid line, and is sent; a null one means that no
    // command runs.
    QTest::newRow("one value is solid") << "4"
                                        << "";
    QTest::newRow("letter refused") << "5 a" << QString();
    QTest::newRow("zero refused") << "5 0" << QString();
    QTest::newRow("negative refused") << "5 -3" << QString();
    QTest::newRow("cancelled") << QString() << QString();
}

void TestMainWindow::dashPatternCustomInput()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    VyMainWidget widget;
    widget.commandManager()->addCommand(new RecordingCommand(201000, &widget));
    VyCommentStrokeDashPatternPickMenuRibbonToolButton button(nullptr, 201000, &widget, QString(), "Stroke style",
                                                              QString(), {});
    // Replaces the input box by a function that answers at once, so nothing blocks the click. The
    // first field of the answer means cancelled, which a null text in the row stands for.
    VyUserPrompts::functions().input = [typed](QWidget *, const QString &, const QString &, const QString &,
                                               Qt::TextFormat, bool) {
        return VyMessageInputResult {typed.isNull(), typed};
    };
    RecordingCommand::calls().clear();
    QPushButton *custom = button.menu()->findChild<QPushButton *>();
    QVERIFY(custom);
    custom->click();
    // The replacement is global and would answer prompts in later tests as well, so it is taken
    // out right after the click and before a check can leave the test.
    VyUserPrompts::reset();
    if (sent.isNull()) {
        QVERIFY(RecordingCommand::calls().isEmpty());
        return;
    }
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().first().customData.value("pattern"), QVariant(sent));
}

void TestMainWindow::dashPatternListFollowsCommandQuietly()
{
    VyMainWidget widget;
    widget.commandManager()->addCommand(new RecordingCommand(201000, &widget));
    VyCommentStrokeDashPatternPickMenuRibbonToolButton button(nullptr, 201000, &widget, QString(), "Stroke style",
                                                              QString(), {});
    QListWidget *list = button.patternList();
    QCOMPARE(list->count(), 8);
    QCOMPARE(list->currentRow(), 0);
    RecordingCommand::calls().clear();
    VyCommandManager *manager = widget.commandManager();
    // The text form is matched against the list's entries; 5, 3, 3, 3 is the one in row 5.
    manager->setCommandCustomData(201000, {{"pattern", QStringLiteral("|5|3|3|3")}});
    QCOMPARE(list->currentRow(), 5);
    manager->setCommandCustomData(201000, {{"pattern", QStringLiteral("|4|2")}});
    // No entry has 4, 2, so nothing is selected, but the pattern is kept and returned by
    // dashPattern().
    QCOMPARE(list->currentRow(), -1);
    QCOMPARE(button.dashPattern(), (QVector<float> {4, 2}));
    // An unreadable text keeps the pattern.
    manager->setCommandCustomData(201000, {{"pattern", QStringLiteral("3|x")}});
    QCOMPARE(button.dashPattern(), (QVector<float> {4, 2}));
    // Following the command must not run it again, although the row changed twice above. Without
    // that the item and the command would answer each other.
    QVERIFY(RecordingCommand::calls().isEmpty());
    // A pick from the list sends its text form.
    list->setCurrentRow(1);
    QCOMPARE(RecordingCommand::calls().size(), 1);
    QCOMPARE(RecordingCommand::calls().first().customData.value("pattern"), QVariant(QStringLiteral("|3|3")));

    VyStrokeDashPatternPickMenuWOCRibbonToolButton unbound(nullptr, QString(), "Style", QString(), {});
    QSignalSpy changed(&unbound, &VyStrokeDashPatternPickMenuWOCRibbonToolButton::sDashPatternChanged);
    // A single value makes no dashes and counts as solid, which is the entry in row 0.
    unbound.setDashPattern({7});
    QCOMPARE(unbound.patternList()->currentRow(), 0);
    unbound.setDashPattern({9, 3, 3, 3});
    QCOMPARE(unbound.patternList()->currentRow(), 7);
    // Setting a pattern by code stays silent; choosing a row afterwards gives exactly one signal.
    QVERIFY(changed.isEmpty());
    unbound.patternList()->setCurrentRow(2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(unbound.dashPattern(), (QVector<float> {5, 5}));
}

void TestMainWindow::tocHeadlineItemSendsAndFollowsTheLevel()
{
    VyMainWidget widget;
    widget.commandManager()->addCommand(new RecordingCommand(204600, &widget));
    VyTOCHeadlineCustomRibbonItem item(nullptr, &widget);
    QComboBox *combo = item.comboBox();
    QCOMPARE(combo->count(), 6);
    QCOMPARE(combo->itemText(2), QStringLiteral("Headline 3"));
    QCOMPARE(combo->itemData(5, Qt::FontRole).value<QFont>().pointSize(), 7);
    QCOMPARE(combo->itemData(0, Qt::BackgroundRole).value<QColor>(), QColor(210, 170, 255));
    // The box is 90 pixels wide, its list shows every entry whole: the part
    // of each entry inside the list's visible area is as wide as the entry
    // needs (an entry's own rectangle may reach past what is shown, and a
    // narrower list shortens the larger entries to "He... 1").
    QCOMPARE(combo->width(), 90);
    // The popup is laid out from the shown combo box, so the item has to be visible while the list
    // is measured.
    item.show();
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    for (int row = 0; row < combo->count(); ++row) {
        const QModelIndex index = combo->model()->index(row, 0);
        const int shown = list->visualRect(index).intersected(list->viewport()->rect()).width();
        QVERIFY2(shown >= list->sizeHintForIndex(index).width(),
                 qPrintable(QString("%1: %2 < %3")
                                    .arg(combo->itemText(row))
                                    .arg(shown)
                                    .arg(list->sizeHintForIndex(index).width())));
    }
    combo->hidePopup();
    item.hide();
    // Choosing the third entry runs 204600 with "headline_tag" 3 (the
    // ribbon's own item follows and sends the same level once more).
    RecordingCommand::calls().clear();
    // The entry at index 2 stands for level 3: levels count from 1 and rows from 0.
    combo->setCurrentIndex(2);
    QVERIFY(!RecordingCommand::calls().isEmpty() && RecordingCommand::calls().size() <= 2);
    for (const CommandCall &call : RecordingCommand::calls())
        QCOMPARE(call.customData.value("headline_tag"), QVariant(3));
    QCOMPARE(item.shownLevel(), 3);
    QCOMPARE(item.swatchLabel()->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(161, 197, 206));
    // The level the command publishes selects its entry; other values and
    // types change nothing.
    widget.commandManager()->setCommandCustomData(204600, {{"headline_tag", 6}});
    QCOMPARE(combo->currentIndex(), 5);
    QCOMPARE(item.shownLevel(), 6);
    // A text, a level above 6 and a level below 1. Neither the selected entry nor the shown level
    // may move away from 6.
    for (const QVariant &other : {QVariant(QStringLiteral("2")), QVariant(9), QVariant(0)}) {
        widget.commandManager()->setCommandCustomData(204600, {{"headline_tag", other}});
        QCOMPARE(combo->currentIndex(), 5);
        QCOMPARE(item.shownLevel(), 6);
    }
    // A disabled command disables label and combo box.
    widget.commandManager()->setCommandEnabled(204600, false);
    // Disabling the command has to reach the parts inside the item too, and enabling it must bring
    // them back.
    QVERIFY(!item.isEnabled());
    QVERIFY(!combo->isEnabled() && !item.swatchLabel()->isEnabled());
    widget.commandManager()->setCommandEnabled(204600, true);
    QVERIFY(combo->isEnabled());
}

void TestMainWindow::dashPatternSampleLines()
{
    // Entry 1 (3, 3): dashes and gaps of 6 pixels with the 4 px pen; the
    // solid entry one unbroken line.
    VyCommentStrokeDashPatternItemDelegate delegate;
    // Two rows are enough: a solid entry with an empty pattern and one with dashes. The delegate
    // reads the pattern from the user role in its text form.
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), QString(), Qt::UserRole);
    model.setData(model.index(1, 0), QStringLiteral("|3|3"), Qt::UserRole);
    for (int row = 0; row < 2; ++row) {
        QImage image(100, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 100, 20);
        delegate.paint(&painter, option, model.index(row, 0));
        painter.end();
        // Starts as dark because the line begins at x = 10 with a dash. Had the drawing begun with
        // a gap, the first run would have the length 0 and fail the check.
        QList<int> runs; // alternating lengths of dark and light pixels from the line's start
        bool dark = true;
        int length = 0;
        // Covers x = 10 to 88, which makes 79 pixels, so a solid line is one run of 79. With 6
        // pixels per dash and gap that is 13 full runs and one of a single pixel.
        for (int x = 10; x < 89; ++x) {
            const bool d = qGray(image.pixel(x, 9)) < 128;
            if (d == dark) {
                ++length;
                continue;
            }
            // The shade changed: the finished run is stored and this pixel is the first of the
            // next one, so the count restarts at 1.
            runs << length;
            dark = d;
            length = 1;
        }
        runs << length;
        if (row == 0) {
            QCOMPARE(runs, QList<int> {79});
            continue;
        }
        // The loop below skips the last run, so with too few runs it would prove little.
        QVERIFY2(runs.size() > 6, qPrintable(QString::number(runs.size())));
        // The last run may be cut by the line's end.
        for (int i = 0; i + 1 < runs.size(); ++i)
            QVERIFY2(runs.at(i) == 6, qPrintable(QStringLiteral("run %1 is %2").arg(i).arg(runs.at(i))));
    }
}

int main(int argc, char **argv)
{
    // Artwork the resources do not map yet is reported once per load; the
    // tests do not look at icons.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    // The tests need the program's own application class, which holds the settings and the
    // history, so main() is written out here instead of using the QTEST_MAIN macro.
    VyApplication app(argc, argv);
    // The PDF library must be running before a test opens a document. If it does not start, the
    // program ends with 1 and no test runs.
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    TestMainWindow test;
    // The result is kept so that the library can be shut down before it is returned as the exit
    // code.
    const int result = QTest::qExec(&test, argc, argv);
    VyPDFLibrary::instance()->shutdown();
    return result;
}

#include "tst_mainwindow.moc"
