/*
 * Tests the command layer: commands known by integer ids, the managers that hold them, the actions
 * that show and trigger them, and the registry that fills managers from a table. Managers form a
 * tree. Looking up a command starts at the root and passes through active managers only, while a
 * state change goes out to matching actions in the whole tree. A command gets its context when it
 * is built and its argument and result records only for the length of one run. TestCommand counts
 * the runs that passed its checks, so the tests can tell a refusal from an execution.
 */
#include "VyCommand.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyCommandRegistry.h"
#include "VyPendingCommand.h"

#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>

// Empty on purpose: only the type counts, since contextAs<TestContext>() decides by it whether a
// command may run.
class TestContext : public VyCommandContext
{
};

// A context of the wrong type, used to make that check fail.
class OtherContext : public VyCommandContext
{
};

// A command following the usual body order, counting the runs that got
// through its checks.
class TestCommand : public VyCommand
{
    Q_OBJECT
public:
    // Nested in the command so that each command has a record type of its own. argumentsAs tells
    // this one from OtherCommand::Arguments although both share a base.
    struct Arguments : VyCommandArguments
    {
        int value = 0;
    };
    struct Results : VyCommandResults
    {
        int value = 0;
    };

    // With p_fillsResults set, the command insists on a results record of its own type; otherwise
    // a missing one is accepted.
    TestCommand(int p_id, VyCommandContext *p_context, bool p_fillsResults = false)
        : VyCommand(p_id, p_context), m_fillsResults(p_fillsResults)
    { }

    int runs = 0;
    // Tells whether the records could be reached from inside the run, which a caller cannot see
    // afterwards.
    bool sawRecords = false;

protected:
    // Checks arguments, then context, then results, and returns at the first that fails. A call
    // with several mistakes thus reports the earliest, and no work is done before all checks have
    // passed.
    int doExecute() override
    {
        // Set ahead of the checks, so it is up to date for refused runs too.
        sawRecords = arguments() && (results() || !m_fillsResults);
        // Stays null when no record was passed. That is allowed: argumentsAs fails only for a
        // record of another type, so the code below must test args before using it.
        Arguments *args = nullptr;
        if (!argumentsAs(args))
            return VyCommandResultCode::WrongArguments;
        if (!contextAs<TestContext>())
            return VyCommandResultCode::WrongContext;
        Results *res = resultsAs<Results>();
        // resultsAs gives null both for a missing record and for a foreign one, so the two cases
        // share one result code.
        if (m_fillsResults && !res)
            return VyCommandResultCode::WrongResults;
        ++runs;
        // Echoes the argument so that a test can see the right record arrived; -1 stands for a run
        // without arguments.
        if (res)
            res->value = args ? args->value : -1;
        return VyCommandResultCode::Done;
    }

private:
    bool m_fillsResults;
};

class OtherCommand : public VyCommand
{
    Q_OBJECT
public:
    // Has the same base as TestCommand::Arguments but is another type, which makes it the foreign
    // record in the body checks.
    struct Arguments : VyCommandArguments
    {
    };
    using VyCommand::VyCommand;
};

// Stands in for command classes that do not exist yet.
class StubCommand : public VyCommand
{
    Q_OBJECT
public:
    using VyCommand::VyCommand;
};

// Ids are written partly as VyCommandId names and partly as plain numbers. The two must agree, as
// with Quit and 600 or SearchText and 203000, or an action would not find its command.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void bodyChecksInOrder_data()
    {
        QTest::addColumn<int>("arguments"); // 0 none, 1 own, 2 foreign
        QTest::addColumn<bool>("rightContext");
        QTest::addColumn<int>("results"); // 0 none, 1 own, 2 foreign
        QTest::addColumn<bool>("fillsResults");
        QTest::addColumn<int>("expected");

        // Expected codes are 3 for wrong arguments, 4 for a wrong context, 5 for wrong results and
        // 0 for done. This row has two mistakes, and the arguments win because they are checked
        // first.
        QTest::newRow("foreign arguments, wrong context") << 2 << false << 1 << true << 3;
        QTest::newRow("foreign arguments") << 2 << true << 1 << true << 3;
        QTest::newRow("wrong context") << 1 << false << 1 << true << 4;
        QTest::newRow("no results") << 1 << true << 0 << true << 5;
        // Also passes no arguments, showing that a missing record gets through the first check and
        // the call fails only at the results.
        QTest::newRow("foreign results") << 0 << true << 2 << true << 5;
        QTest::newRow("own records") << 1 << true << 1 << true << 0;
        QTest::newRow("no records, no results needed") << 0 << true << 0 << false << 0;
    }

    void bodyChecksInOrder()
    {
        QFETCH(int, arguments);
        QFETCH(bool, rightContext);
        QFETCH(int, results);
        QFETCH(bool, fillsResults);
        QFETCH(int, expected);

        TestContext context;
        OtherContext otherContext;
        // The cast gives both branches of the conditional one common pointer type, without which
        // it would not compile.
        TestCommand command(1, rightContext ? static_cast<VyCommandContext *>(&context) : &otherContext, fillsResults);
        TestCommand::Arguments ownArguments;
        ownArguments.value = 7;
        OtherCommand::Arguments foreignArguments;
        TestCommand::Results ownResults;
        // A plain base object is foreign enough: it is no TestCommand::Results, so the command
        // must refuse it.
        VyCommandResults foreignResults;

        VyCommandArguments *args = arguments == 1   ? static_cast<VyCommandArguments *>(&ownArguments)
                                   : arguments == 2 ? static_cast<VyCommandArguments *>(&foreignArguments)
                                                    : nullptr;
        VyCommandResults *res = results == 1 ? &ownResults : results == 2 ? &foreignResults : nullptr;
        QCOMPARE(command.execute(args, res), expected);
        // A refused call must not count as a run, whichever of the checks stopped it.
        QCOMPARE(command.runs, expected == 0 ? 1 : 0);
        if (expected == 0 && res)
            QCOMPARE(ownResults.value, args ? 7 : -1);
        // The records are only held while the command runs.
        QVERIFY(!command.arguments());
        // The records live on the caller's stack. A pointer kept after execute would dangle as
        // soon as the caller returns.
        QVERIFY(!command.results());
    }

    void recordsAreHeldOnlyDuringExecution()
    {
        TestContext context;
        TestCommand command(1, &context, true);
        TestCommand::Arguments arguments;
        TestCommand::Results results;
        QCOMPARE(command.execute(&arguments, &results), 0);
        // Seen during the run and gone after it: together with the two checks below this fixes the
        // lifetime at both ends.
        QVERIFY(command.sawRecords);
        QVERIFY(!command.arguments());
        QVERIFY(!command.results());
    }

    void stateSignals()
    {
        TestContext context;
        TestCommand command(1, &context);
        QSignalSpy enabled(&command, &VyCommand::sEnabledChanged);
        QSignalSpy data(&command, &VyCommand::sCustomDataChanged);
        // A command starts out enabled, so this changes nothing and must not signal.
        command.setEnabled(true);
        QCOMPARE(enabled.count(), 0);
        command.setEnabled(false);
        QCOMPARE(enabled.count(), 1);
        // The second argument of the signal carries the new state.
        QCOMPARE(enabled.at(0).at(1).toBool(), false);

        // An empty key is ignored, and the repeated 12 is no change. Of these three calls only the
        // middle one signals, hence a count of one.
        command.setCustomDataValue(QString(), 1);
        command.setCustomDataValue("size", 12);
        command.setCustomDataValue("size", 12);
        QCOMPARE(data.count(), 1);
        // Setting the whole table follows the same rule: equal content is silent, and 14 in place
        // of 12 brings the second signal.
        command.setCustomData(command.customData());
        QCOMPARE(data.count(), 1);
        command.setCustomData({{"size", 14}});
        QCOMPARE(data.count(), 2);
    }

    void customDataTakesOnlyTheExactType_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expectedInt");
        QTest::addColumn<double>("expectedDouble");

        // QVariant could turn the text "3" or an unsigned 3 into an int. The lookup does not
        // convert: any type other than the one asked for gives the default, here -1.
        QTest::newRow("int") << QVariant(3) << 3 << -1.0;
        QTest::newRow("string") << QVariant(QStringLiteral("3")) << -1 << -1.0;
        QTest::newRow("unsigned") << QVariant(3u) << -1 << -1.0;
        QTest::newRow("long long") << QVariant(qlonglong(3)) << -1 << -1.0;
        QTest::newRow("double") << QVariant(2.5) << -1 << 2.5;
        QTest::newRow("invalid") << QVariant() << -1 << -1.0;
    }

    void customDataTakesOnlyTheExactType()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expectedInt);
        QFETCH(double, expectedDouble);
        // The context may be null because the command is not executed here.
        TestCommand command(1, nullptr);
        // customData() hands out the command's own table, so the insert goes straight into it and
        // values of any type can be stored.
        command.customData().insert("page_nr", stored);
        command.customData().insert("scale", stored);
        QCOMPARE(command.customDataValue<int>("page_nr", -1), expectedInt);
        QCOMPARE(command.customDataValue<double>("scale", -1.0), expectedDouble);
        QCOMPARE(command.customDataValue<int>("missing", -1), -1);
    }

    void lookupFollowsActiveManagers()
    {
        TestContext context;
        VyCommandManager root;
        auto *first = new VyCommandManager(&root);
        auto *second = new VyCommandManager(&root);
        // Both children hold the same id. The run counters are the only way to see which of the
        // two commands was picked.
        auto *firstCommand = new TestCommand(VyCommandId::SearchText, &context);
        auto *secondCommand = new TestCommand(VyCommandId::SearchText, &context);
        first->addCommand(firstCommand);
        second->addCommand(secondCommand);

        first->setActive(false);
        // Asked through the inactive first manager, the lookup still begins at the root, passes
        // first by and finds the command in second.
        QCOMPARE(first->executeCommand(VyCommandId::SearchText, nullptr, nullptr), 0);
        QCOMPARE(firstCommand->runs, 0);
        QCOMPARE(secondCommand->runs, 1);

        second->setActive(false);
        QCOMPARE(root.executeCommand(VyCommandId::SearchText, nullptr, nullptr),
                 int(VyCommandResultCode::NoSuchCommand));
        // Even the manager that holds the command does not find it while it is inactive.
        QCOMPARE(first->executeCommand(VyCommandId::SearchText, nullptr, nullptr),
                 int(VyCommandResultCode::NoSuchCommand));
        QCOMPARE(firstCommand->runs + secondCommand->runs, 1);

        first->setActive(true);
        // The reverse case: second is inactive, yet a call through it reaches the command in
        // first.
        QCOMPARE(second->executeCommand(VyCommandId::SearchText, nullptr, nullptr), 0);
        QCOMPARE(firstCommand->runs, 1);

        // An inactive root hides everything.
        root.setActive(false);
        QVERIFY(!root.findCommandFromRoot(203000));
        // A parent does not own its child managers, so they are deleted by hand, while the root
        // they are attached to still exists.
        delete first;
        delete second;
    }

    void duplicateIdIsDeleted()
    {
        VyCommandManager root;
        auto *kept = new TestCommand(VyCommandId::Quit, nullptr);
        // The QPointer turns null when the object is deleted, which is how the check below can see
        // it without touching freed memory.
        QPointer<TestCommand> duplicate = new TestCommand(VyCommandId::Quit, nullptr);
        QVERIFY(root.addCommand(kept));
        // addCommand takes the command over even when it refuses it: the duplicate is deleted and
        // the first one stays. A caller must not use its pointer after false comes back.
        QVERIFY(!root.addCommand(duplicate));
        QVERIFY(duplicate.isNull());
        QCOMPARE(root.findCommand(VyCommandId::Quit), kept);
    }

    void stateBroadcastReachesEveryAction()
    {
        VyCommandManager root;
        auto *child = new VyCommandManager(&root);
        auto *grandChild = new VyCommandManager(child);
        root.addCommand(new TestCommand(VyCommandId::Quit, nullptr));
        VyCommandAction *rootAction = root.createAction(600, QIcon(), "root", true);
        VyCommandAction *deepAction = grandChild->createAction(600, QIcon(), "deep", true);
        VyCommandAction *otherAction = grandChild->createAction(601, QIcon(), "other", true);
        // Switched off to show that being inactive only affects lookup. State changes must still
        // pass through this manager to the one below it.
        child->setActive(false);

        // A manager that does not hold the command changes nothing.
        child->setCommandEnabled(600, false);
        // Command 600 belongs to the root. A call on the child neither changes it nor reaches any
        // action.
        QVERIFY(rootAction->isEnabled() && deepAction->isEnabled());

        QSignalSpy applied(deepAction, &VyCommandAction::sCustomDataApplied);
        root.setCommandEnabled(600, false);
        root.setCommandChecked(600, true);
        root.setCommandCustomDataValue(600, "color", QColor(Qt::red));
        QVERIFY(!rootAction->isEnabled() && !deepAction->isEnabled());
        QVERIFY(rootAction->isChecked() && deepAction->isChecked());
        // Three changes were broadcast but only one concerned custom data, so the action reports
        // its data once.
        QCOMPARE(applied.count(), 1);
        QCOMPARE(applied.at(0).at(0).value<QVariantHash>().value("color").value<QColor>(), QColor(Qt::red));
        QCOMPARE(deepAction->customData().value("color").value<QColor>(), QColor(Qt::red));
        // Shares the manager with deepAction but has another id, so it must not be touched.
        QVERIFY(otherAction->isEnabled() && !otherAction->isChecked());
        // Removes a manager from the middle of the tree. It must leave the root's list, and its
        // own child lives on without a parent instead of being deleted along with it.
        delete child;
        QVERIFY(!root.children().contains(child));
        QVERIFY(!grandChild->parentManager());
        // Cut loose from the tree above, so nothing else would delete it.
        delete grandChild;
    }

    void forcedSyncRefreshesEveryAction()
    {
        TestContext context;
        VyCommandManager root;
        auto *document = new VyCommandManager(&root);
        root.addCommand(new TestCommand(VyCommandId::Quit, &context));
        document->addCommand(new TestCommand(VyCommandId::SearchText, &context));
        // Disabled before the actions exist, so they have to pick the state up when they are made
        // or at the first sync.
        document->setCommandEnabled(203000, false);
        QList<VyCommandAction *> actions = {root.createAction(600, QIcon(), "a", true),
                                            root.createAction(203000, QIcon(), "b"),
                                            document->createAction(203000, QIcon(), "c")};
        // No command has this id. The sync must step over the action without failing.
        VyCommandAction *orphan = document->createAction(777, QIcon(), "no command");
        root.syncActionsFromRoot(false);
        // This action belongs to the root while its command sits in the document manager, so the
        // state has to come from a lookup across the tree.
        QVERIFY(!actions.at(1)->isEnabled());

        // The spies are created after the first sync, so they count only what the forced one does.
        QList<QSignalSpy *> appliedSpies;
        QList<QSignalSpy *> changedSpies;
        for (VyCommandAction *action : actions) {
            appliedSpies.append(new QSignalSpy(action, &VyCommandAction::sCustomDataApplied));
            changedSpies.append(new QSignalSpy(action, &QAction::changed));
        }
        QSignalSpy orphanApplied(orphan, &VyCommandAction::sCustomDataApplied);
        // Called on the document manager, yet the root's actions must be refreshed as well.
        document->syncActionsFromRoot(true);
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(appliedSpies.at(i)->count(), 1);
            // Actions and commands already agree, yet the forced sync must still make each action
            // emit changed at least twice. The check below shows that the enabled states end up as
            // they were.
            QVERIFY(changedSpies.at(i)->count() >= 2);
        }
        QVERIFY(!actions.at(1)->isEnabled() && !actions.at(2)->isEnabled() && actions.at(0)->isEnabled());
        QCOMPARE(orphanApplied.count(), 0);
        // QSignalSpy objects cannot be copied, so the lists hold pointers that have to be freed
        // here.
        qDeleteAll(appliedSpies);
        qDeleteAll(changedSpies);
        delete document;
    }

    void triggeringRunsTheCommandWithTheActionState()
    {
        TestContext context;
        VyCommandManager root;
        auto *command = new TestCommand(VyCommandId::CommentStrokeColor, &context);
        root.addCommand(command);
        VyCommandAction *action = root.createAction(200500, QIcon(), "colour", true);
        // A second action with the same id stands for the same command shown in another place,
        // such as a menu beside a toolbar.
        VyCommandAction *twin = root.createAction(200500, QIcon(), "twin", true);
        // Set on the action only. The colour must travel to the command by the trigger and from
        // there to the twin.
        action->setCustomDataValue("color", QColor(Qt::blue));
        QSignalSpy twinApplied(twin, &VyCommandAction::sCustomDataApplied);
        action->trigger();
        QCOMPARE(command->runs, 1);
        // The action is checkable, so triggering it switches it on first. The command takes over
        // that state and passes it to the twin.
        QVERIFY(command->isChecked());
        QVERIFY(twin->isChecked());
        QCOMPARE(command->customData().value("color").value<QColor>(), QColor(Qt::blue));
        QCOMPARE(twinApplied.count(), 1);
        QVERIFY(!command->arguments());
    }

    void splitButtonPropagation()
    {
        TestContext context;
        VyCommandManager root;
        auto *entryCommand = new TestCommand(VyCommandId::CommentLineEndingStyle, &context);
        auto *defaultCommand = new TestCommand(VyCommandId::CommentLineEndStyle, &context);
        root.addCommand(entryCommand);
        root.addCommand(defaultCommand);

        QToolButton button;
        VyCommandAction *defaultAction = root.createAction(200901, QIcon(), "default", true);
        defaultAction->setParent(&button);
        button.setDefaultAction(defaultAction);
        auto *menu = new QMenu(&button);
        // The entry is a child of the menu and the menu a child of the button, which links the
        // entry to the button's default action.
        button.setMenu(menu);
        // Each flag names one property that the entry hands to the default action when triggered.
        // Handing over the id is what makes the button repeat the entry's command from then on.
        const int flags = VyCommandAction::PropagateText | VyCommandAction::PropagateIcon
                          | VyCommandAction::PropagateCommandId | VyCommandAction::PropagateCustomData
                          | VyCommandAction::PropagateCheck;
        // A real picture is needed: with an empty icon on the entry, the isNull check below would
        // say nothing about copying.
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::green);
        VyCommandAction *entry = root.createAction(200900, QIcon(pixmap), "entry", false, flags);
        entry->setParent(menu);
        menu->addAction(entry);
        entry->setCustomDataValue("style", 2);

        entry->trigger();
        QCOMPARE(defaultAction->text(), QStringLiteral("entry"));
        QVERIFY(!defaultAction->icon().isNull());
        // The default action was created with 200901 and now carries the entry's id.
        QCOMPARE(defaultAction->commandId(), 200900);
        QCOMPARE(defaultAction->customData().value("style"), QVariant(2));
        QVERIFY(defaultAction->isChecked());
        // Run once by the entry and once more through the default action.
        QCOMPARE(entryCommand->runs, 2);
        // The second run went through the default action after it had taken the new id, so its
        // former command was not executed at all.
        QCOMPARE(defaultCommand->runs, 0);
    }

    void propagationBackToItselfRunsOnce()
    {
        TestContext context;
        VyCommandManager root;
        auto *command = new TestCommand(VyCommandId::CommentStrokeColor, &context);
        root.addCommand(command);
        QToolButton button;
        auto *menu = new QMenu(&button);
        button.setMenu(menu);
        VyCommandAction *action = root.createAction(200500, QIcon(), "self", true,
                                                    VyCommandAction::PropagateText | VyCommandAction::PropagateCheck);
        action->setParent(menu);
        menu->addAction(action);
        // The default action is the menu entry itself, so it would hand its properties, and the
        // trigger, to itself. That has to be noticed, or the command would run more than once.
        button.setDefaultAction(action);
        action->trigger();
        QCOMPARE(command->runs, 1);
    }

    void shortcutsNeedDispatchFlagAndWidget()
    {
        TestContext context;
        VyCommandManager root;
        auto *command = new TestCommand(VyCommandId::Quit, &context);
        root.addCommand(command);
        const QKeySequence sequence(Qt::CTRL + Qt::Key_Q);
        QWidget holder;
        // Meets every condition except a parent widget.
        VyCommandAction *noWidget = root.createAction(600, QIcon(), "no widget");
        noWidget->setShortcut(sequence);
        noWidget->setDispatchShortcut(true);
        // Has the parent widget but not the dispatch flag. With the action above it shows that
        // neither one alone is enough.
        VyCommandAction *noFlag = root.createAction(600, QIcon(), "no flag");
        noFlag->setShortcut(sequence);
        noFlag->setParent(&holder);
        QVERIFY(!root.triggerShortcut(sequence));
        QCOMPARE(command->runs, 0);

        auto *child = new VyCommandManager(&root);
        VyCommandAction *childAction = child->createAction(600, QIcon(), "child");
        childAction->setShortcut(sequence);
        childAction->setDispatchShortcut(true);
        // The child's action meets all conditions, so the refusal below can only come from the
        // manager it belongs to.
        childAction->setParent(&holder);
        QVERIFY(!child->triggerShortcut(sequence)); // only the root's actions count

        VyCommandAction *good = root.createAction(600, QIcon(), "good");
        good->setShortcut(sequence);
        good->setDispatchShortcut(true);
        good->setParent(&holder);
        // Disabled first, to show that an action set up in full still does not answer while it is
        // off.
        good->setEnabled(false);
        QVERIFY(!root.triggerShortcut(sequence));
        good->setEnabled(true);
        // Asked through the child, the search goes to the root's actions and finds the one that
        // qualifies. The count of one shows that the incomplete actions did not fire along with
        // it.
        QVERIFY(child->triggerShortcut(sequence));
        QCOMPARE(command->runs, 1);
        delete noWidget;
        delete child;
    }

    void actionsLeaveTheirManager()
    {
        VyCommandManager root;
        root.addCommand(new TestCommand(VyCommandId::Quit, nullptr));
        VyCommandAction *action = root.createAction(600, QIcon(), "a");
        QVERIFY(root.actions().contains(action));
        delete action;
        QVERIFY(root.actions().isEmpty());
        // A sync walks the list of actions. If the deleted one were still in it, this call would
        // touch freed memory.
        root.syncActionsFromRoot(true);

        QPointer<VyCommandAction> tracked;
        {
            VyCommandManager owner;
            // No parent is set, so the manager is the only owner, and leaving the block must
            // delete the action with it.
            tracked = owner.createAction(600, QIcon(), "b");
        }
        QVERIFY(tracked.isNull());
    }

    // The registration of every command class against the id table: ids,
    // manager, initial enabled and checked state. Classes that do not exist
    // yet are stood in for by stubs; real classes must be of their own type.
    // Pending classes (their work comes later) are registered disabled, stay
    // disabled when enabled and return Failed.
    void registrationTable_data()
    {
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<QVector<int>>("disabled");
        QTest::addColumn<bool>("pending");

        // The scopes travel as plain int because a test data column needs a type the Qt meta-type
        // system knows. registrationTable also uses the number as an array index.
        const int app = int(VyCommandScope::Application);
        const int view = int(VyCommandScope::View);
        const int doc = int(VyCommandScope::Document);
        // The class name doubles as the row name, so a failure says at once which class it
        // concerns. With the defaults a class has all its commands enabled and is not pending.
        auto row = [](const char *p_class, int p_scope, const QVector<int> &p_ids, const QVector<int> &p_disabled = {},
                      bool p_pending = false) {
            QTest::newRow(p_class) << QByteArray(p_class) << p_scope << p_ids << p_disabled << p_pending;
        };
        // The list of disabled ids stays empty because the pending flag alone already makes every
        // id of the row count as disabled.
        auto pending = [&row](const char *p_class, int p_scope, const QVector<int> &p_ids) {
            row(p_class, p_scope, p_ids, {}, true);
        };
        // The order of the ids matters, since the whole vector is compared with the table: {0, 1}
        // would fail here.
        row("VyNewEmptyDocumentCommand", app, {1, 0});
        row("VyNewDocumentFromImagesCommand", app, {10, 11});
        row("VyOpenPDFDocumentsCommand", app, {101, 100});
        pending("VyImportPDFDocumentCommand", app, {1500, 1501, 1502});
        // Only 200 to 203 start disabled; 204 to 206 of the same class are enabled from the
        // beginning.
        row("VySavePDFDocumentCommand", app, {200, 201, 202, 203, 204, 205, 206}, {200, 201, 202, 203});
        row("VyExportPDFDocumentCommand", app, {1400, 1401, 1402, 1403, 1404, 1405},
            {1400, 1401, 1402, 1403, 1404, 1405}, true);
        row("VyCloseDocumentsCommand", app, {300, 301, 302}, {300});
        row("VyQuitCommand", app, {600});
        row("VyPrintPDFDocumentsCommand", app, {700, 701}, {700, 701});
        row("VyShowMagnifyWindowCommand", app, {400, 401});
        row("VyGetMagnifyWindowCommand", app, {402});
        row("VyEditSettingsCommand", app, {500});
        row("VyMainSearchTextCommand", app, {800, 801, 802});
        row("VyOpenHelpWebsiteCommand", app, {900});
        row("VyOpenAboutDialogCommand", app, {1000});
        row("VyOpenPDFSplitMergeToolCommand", app, {1200});
        row("VyOpenPDFFileSizeReduceToolCommand", app, {1300});
        row("VyDigitalSignPDFCommand", app, {1600, 1601});
        row("VyOpenFTFontInspector", app, {900000});

        row("VySwitchViewModeCommand", view, {100000, 100001, 100002, 100003, 100004, 100005});
        row("VyRotateViewCommand", view, {100100, 100101, 100102, 100103, 100104, 100105});
        row("VyJumpToPageCommand", view, {100200, 100201, 100202, 100203, 100204});
        row("VyScaleViewCommand", view, {100400, 100401, 100402, 100403});
        row("VyScrollViewCommand", view, {100600, 100601});
        row("VyConstrainViewCommand", view, {100500, 100501, 100502});
        row("VyStepViewHistoryCommand", view, {100300, 100301});
        row("VyTextSelectToolbarCommand", view,
            {100700, 100702, 100703, 100701, 100704, 100705, 100706, 100707, 100708});

        row("VySplitViewCommand", doc, {200000, 200001, 200002});
        QVector<int> tools;
        // Gives 43 consecutive ids, 200100 to 200142, both ends included.
        for (int tool = 0; tool <= 42; ++tool)
            tools.append(200100 + tool);
        row("VyActivateToolCommand", doc, tools);
        row("VyRulersVisibleCommand", doc, {200200});
        row("VySelectDeselectAllTextCommand", doc, {200400, 200401});
        row("VyCopySelectedTextToClipboardCommand", doc, {200300});
        row("VyCommentStrokeColorCommand", doc, {200500});
        row("VyCommentStrokeWidthCommand", doc, {200700});
        row("VyCommentStrokeDashPatternCommand", doc, {201000});
        row("VyCommentFillColorCommand", doc, {200800});
        row("VyCommentOpacityCommand", doc, {200600});
        row("VyCommentLineEndingStyleCommand", doc, {200900, 200901});
        row("VyCommentIconCommand", doc, {201500});
        row("VyCommentPopupTextFontCommand", doc, {201100});
        row("VyCommentPopupTextSizeCommand", doc, {201200});
        row("VyCommentPopupTextStyleCommand", doc, {201300, 201301, 201302, 201303});
        row("VyCommentPopupTextColorCommand", doc, {201400});
        row("VySearchTextCommand", doc, {203000, 203001, 203002, 203003});
        row("VyFormFieldsHightlightSwitchCommand", doc, {203100});
        row("VyFormFieldsResetCommand", doc, {203110, 203111});
        row("VyFormFieldsExportCommand", doc, {203120, 203121});
        row("VySaveSnapshotInClipboardToFileCommand", doc, {203200}, {203200});
        row("VyCreateBookmarkFromViewCommand", doc, {203300});
        row("VyEditTextColorCommand", doc, {203700});
        row("VyEditTextOpacityCommand", doc, {203800});
        row("VyEditTextSizeCommand", doc, {203500});
        row("VyEditTextFontCommand", doc, {203400});
        row("VyEditTextAlignCommand", doc, {203900, 203901, 203902});
        row("VyEditTextVAlignCommand", doc, {204000, 204001, 204002});
        row("VyEditTextLineSpacingCommand", doc, {204100});
        row("VyEditTextCharSpacingCommand", doc, {204200});
        row("VyEditTextStyleCommand", doc, {203600, 203601, 203602, 203603, 203604, 203605});
        row("VyAddEditDocumentWideTextEditCommand", doc, {204300, 204303, 204306, 204310, 204311, 204312});
        row("VyAddSignTemplateToDocumentCommand", doc, {204400});
        row("VyTOCHeadlineTagCommand", doc, {204600});
        row("VyTOCGenerateCommand", doc, {204500});
        row("VyEditPlannedSecurityCommand", doc, {204800});
    }

    void registrationTable()
    {
        QFETCH(QByteArray, className);
        QFETCH(int, scope);
        QFETCH(QVector<int>, ids);
        QFETCH(QVector<int>, disabled);
        QFETCH(bool, pending);

        // The class is in the table with these ids, in this order.
        const QVector<VyCommandClassRegistration> &classes = VyCommandRegistry::classes();
        const auto registration =
                std::find_if(classes.begin(), classes.end(),
                             [&](const VyCommandClassRegistration &r) { return r.className == className; });
        // Checked before the iterator is used, because an end iterator must not be dereferenced.
        QVERIFY(registration != classes.end());
        QCOMPARE(int(registration->scope), scope);
        QCOMPARE(registration->ids, ids);

        // The command classes live above this library; their test programs
        // check that the real classes register (tests/program). Here a class
        // is stood in for by a stub, a pending one by a plain pending command.
        const int classId = registration->classId;
        // Remembered before a factory is set, since hasFactory would answer true afterwards. Both
        // the removal further down and the check of the real type depend on this earlier answer.
        const bool real = VyCommandRegistry::hasFactory(classId);
        if (!real && pending) {
            VyCommandRegistry::setFactory(classId, [](VyCommandContext *p_context, int p_id) {
                return new VyPendingCommand(p_id, p_context);
            });
        } else if (!real) {
            // The factory only has to deliver a command with the right id and context; the enabled
            // state is checked on the registered command further down.
            VyCommandRegistry::setFactory(
                    classId, [](VyCommandContext *p_context, int p_id) { return new StubCommand(p_id, p_context); });
        }

        // The three managers of the tree, each registering its scope.
        TestContext mainContext, documentContext, viewContext;
        VyCommandManager root;
        // Child managers are not owned by their parent: they live on the stack.
        VyCommandManager documentManager(&root), viewManager(&documentManager);
        VyCommandManager *document = &documentManager, *view = &viewManager;
        // All three scopes are registered even though the row concerns one class, because the loop
        // below also checks the managers that must not hold it.
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &root, &mainContext);
        VyCommandRegistry::registerCommands(VyCommandScope::Document, document, &documentContext);
        VyCommandRegistry::registerCommands(VyCommandScope::View, view, &viewContext);
        // The registry is shared by the whole program. A factory left behind would make the next
        // tests take this class for a real one. It is removed before the first check that could
        // leave the method early.
        if (!real)
            VyCommandRegistry::removeFactory(classId);

        // Indexed by the numeric value of the scope, so the order here and in contexts has to
        // follow the enum: application, document, view.
        VyCommandManager *owners[3] = {&root, document, view};
        VyCommandContext *contexts[3] = {&mainContext, &documentContext, &viewContext};
        for (int id : ids) {
            for (int s = 0; s < 3; ++s) {
                VyCommand *command = owners[s]->ownCommand(id);
                if (s != scope) {
                    // In the other two managers the id must be missing or belong to a different
                    // class. The message names the id, because one row covers several.
                    QVERIFY2(!command || !command->inherits(className), qPrintable(QString::number(id)));
                    continue;
                }
                QVERIFY2(command, qPrintable(QString::number(id)));
                QCOMPARE(command->id(), id);
                QCOMPARE(command->context(), contexts[s]);
                // An id starts enabled unless the row lists it as disabled or the whole class is
                // pending.
                QCOMPARE(command->isEnabled(), !disabled.contains(id) && !pending);
                QCOMPARE(command->isChecked(), false);
                // A stub reports its own class name, so the comparison makes sense only for a
                // class that brought its own factory.
                if (real)
                    QCOMPARE(QByteArray(command->metaObject()->className()), className);
                if (pending) {
                    // Tries to enable the pending command and expects no effect. Executing it
                    // still reaches it, so the result is Failed and not NoSuchCommand.
                    command->setEnabled(true);
                    QVERIFY(!command->isEnabled());
                    QCOMPARE(owners[s]->executeCommand(id, nullptr, nullptr), int(VyCommandResultCode::Failed));
                }
            }
        }
    }

    // A class without a factory is registered pending: no one can enable
    // it, so the actions made before and after registering show it disabled.
    void unbuiltCommandsStayDisabledUntilBuilt()
    {
        // The class id is also one of the ids the class registers, which is why one number serves
        // the registry, the manager and the actions here.
        const int classId = VyCommandId::DigitalSignPDF;
        // States the precondition: with a factory in place this class would not be registered as
        // pending, and the rest would test nothing.
        QVERIFY(!VyCommandRegistry::hasFactory(classId));
        VyCommandManager root;
        QWidget owner;
        VyCommandAction *before = root.createAction(classId, QIcon(), QStringLiteral("Sign"));
        before->setParent(&owner);
        // No command exists for the action yet, and without one it stays enabled. Registering must
        // then switch it off.
        QVERIFY(before->isEnabled());
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &root, nullptr);

        VyCommand *standIn = root.ownCommand(classId);
        QVERIFY(qobject_cast<VyPendingCommand *>(standIn));
        QVERIFY(!standIn->isEnabled());
        QVERIFY(!before->isEnabled());
        // Created when the pending command is already there, so it has to take over the disabled
        // state by itself.
        VyCommandAction *after = root.createAction(classId, QIcon(), QStringLiteral("Sign"));
        after->setParent(&owner);
        QVERIFY(!after->isEnabled());
        // Goes through the manager, the way the program would enable a command, and then forces a
        // sync. Neither may get past the pending command's refusal.
        root.setCommandEnabled(classId, true);
        root.syncActions(true);
        QVERIFY(!standIn->isEnabled());
        QVERIFY(!before->isEnabled() && !after->isEnabled());
        QCOMPARE(root.executeCommand(classId, nullptr, nullptr), int(VyCommandResultCode::Failed));
    }

    void unregisteredIdsAreNoSuchCommand()
    {
        // Whatever is registered, an id outside the table is never found.
        VyCommandManager root;
        // Child managers are not owned by their parent: they live on the stack.
        VyCommandManager documentManager(&root), viewManager(&documentManager);
        VyCommandManager *document = &documentManager, *view = &viewManager;
        // A null context will do, because no command that needs one is executed in this test.
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &root, nullptr);
        VyCommandRegistry::registerCommands(VyCommandScope::Document, document, nullptr);
        VyCommandRegistry::registerCommands(VyCommandScope::View, view, nullptr);
        // The numbers lie in gaps of the table or just past its ranges: 2 follows 1, 1602 follows
        // 1601, 204700 lies between 204600 and 204800, and 900001 follows 900000.
        for (int id : {-1, 2, 99, 1601 + 1, 100800, 204700, 900001})
            QCOMPARE(root.executeCommand(id, nullptr, nullptr), int(VyCommandResultCode::NoSuchCommand));
        // An id of the table whose class has no factory is pending: found,
        // and it fails.
        for (const VyCommandClassRegistration &registration : VyCommandRegistry::classes()) {
            // Classes with a factory are left out, since what their commands return depends on
            // their own code.
            if (VyCommandRegistry::hasFactory(registration.classId))
                continue;
            // Called on the root for every scope, so ids of the document and view managers are
            // found through the tree. The pending commands are disabled, yet executing them still
            // returns their own result.
            for (int id : registration.ids)
                QCOMPARE(root.executeCommand(id, nullptr, nullptr), int(VyCommandResultCode::Failed));
        }
    }
};

// Creates the application object before the tests run; the widgets, menus and pixmaps used above
// cannot exist without one.
QTEST_MAIN(TestCommands)
#include "tst_vycommands.moc"
