// The state-based undo history: steps, limits, branches and the order in
// which states are handed back.
#include "VyStateBasedUndoRedoHistory.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A state that knows its step and counts how many states are alive.
class State : public VyUndoRedoState
{
public:
    State(int p_step, qint64 p_cost = 0) : step(p_step), m_cost(p_cost) { ++alive; }
    ~State() override { --alive; }
    qint64 cost() const override { return m_cost; }

    int step;
    // Shared by all tests, so a state that outlives its test shows up as a count that is not back
    // at zero.
    static int alive;

private:
    qint64 m_cost;
};
int State::alive = 0;

// Gives every state of the step the same number and cost, so a step costs p_states times p_cost.
// The caller hands the step to a history, which frees its states when it drops the step.
VyUndoRedoStep *makeStep(int p_step, int p_states = 2, qint64 p_cost = 0)
{
    auto *step = new VyUndoRedoStep;
    for (int i = 0; i < p_states; ++i)
        step->append(new State(p_step, p_cost));
    return step;
}

// Reads through the pointers the signal carried, so it must run while the history still holds
// those states. The cast holds because makeStep() puts only State objects into a step.
QList<int> appliedSteps(const QSignalSpy &p_spy)
{
    QList<int> steps;
    for (const QList<QVariant> &args : p_spy)
        steps.append(static_cast<State *>(args.at(0).value<VyUndoRedoState *>())->step);
    return steps;
}

} // namespace

// Lets QSignalSpy store the signal's pointer argument in a QVariant, from which appliedSteps()
// takes it back.
Q_DECLARE_METATYPE(VyUndoRedoState *)

class TestUndoHistory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<VyUndoRedoState *>(); }
    // Runs after each test function, when its local history is already destroyed, so a leaked or
    // doubly deleted state fails here.
    void cleanup() { QCOMPARE(State::alive, 0); }

    void undoAndRedo();
    void newStepDropsRedoBranch();
    void stepLimit_data();
    void stepLimit();
    void costLimit();
    void uniqueStates();
};

void TestUndoHistory::undoAndRedo()
{
    VyStateBasedUndoRedoHistory history(100, 0x100000);
    QSignalSpy spy(&history, &VyStateBasedUndoRedoHistory::requestApplyState);
    history.undo();
    history.addStep(makeStep(0));
    // The first step is the base state: with nothing before it to return to, undo emits no signal.
    history.undo();
    QCOMPARE(spy.count(), 0);
    QVERIFY(!history.canUndo());
    history.addStep(makeStep(1));
    history.addStep(makeStep(2));
    QVERIFY(history.canUndo());
    QVERIFY(!history.canRedo());
    history.undo();
    QCOMPARE(history.currentIndex(), 1);
    // Undo applies the states of the step it arrives at, not those of the step it leaves: from 2
    // back to 1, once for each of the two states.
    QCOMPARE(appliedSteps(spy), QList<int>({1, 1}));
    spy.clear();
    history.redo();
    QCOMPARE(appliedSteps(spy), QList<int>({2, 2}));
    // Already at the newest step, so this emits nothing and the count stays at the two signals of
    // the redo before.
    history.redo();
    QCOMPARE(spy.count(), 2);
    // A null step is ignored and leaves the three steps as they are.
    history.addStep(nullptr);
    QCOMPARE(history.stepCount(), 3);
    history.clear();
    QCOMPARE(history.currentIndex(), -1);
    QCOMPARE(State::alive, 0);
}

void TestUndoHistory::newStepDropsRedoBranch()
{
    VyStateBasedUndoRedoHistory history(100, -1);
    for (int i = 0; i < 3; ++i)
        history.addStep(makeStep(i));
    history.undo();
    history.undo();
    QCOMPARE(history.currentIndex(), 0);
    // Added at index 0, so steps 1 and 2 are deleted first. Steps 0 and 9 remain, with two states
    // each, which makes four alive.
    history.addStep(makeStep(9));
    QCOMPARE(history.stepCount(), 2);
    QCOMPARE(history.currentIndex(), 1);
    QCOMPARE(State::alive, 4);
}

void TestUndoHistory::stepLimit_data()
{
    QTest::addColumn<int>("maxSteps");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::newRow("100 of 101") << 100 << 101 << 100 << 99;
    QTest::newRow("no steps at all") << 0 << 3 << 0 << -1;
    QTest::newRow("no limit") << -1 << 150 << 150 << 149;
}

void TestUndoHistory::stepLimit()
{
    QFETCH(int, maxSteps);
    QFETCH(int, added);
    QFETCH(int, count);
    QFETCH(int, index);
    VyStateBasedUndoRedoHistory history(maxSteps, -1);
    for (int i = 0; i < added; ++i)
        history.addStep(makeStep(i, 1));
    QCOMPARE(history.stepCount(), count);
    QCOMPARE(history.currentIndex(), index);
    QCOMPARE(State::alive, count);
    if (count > 0) {
        // The oldest steps went.
        QSignalSpy spy(&history, &VyStateBasedUndoRedoHistory::requestApplyState);
        while (history.canUndo())
            history.undo();
        // The last undo lands on the oldest step kept: with 101 added and 100 kept that is step 1,
        // and without a limit step 0.
        QCOMPARE(appliedSteps(spy).last(), added - count);
    }
}

void TestUndoHistory::costLimit()
{
    VyStateBasedUndoRedoHistory history(-1, 100);
    history.addStep(makeStep(0, 2, 20));
    history.addStep(makeStep(1, 2, 20));
    // Two steps of two states at 20 each cost 80, still within 100.
    QCOMPARE(history.stepCount(), 2);
    // 120 in all: the oldest step goes.
    history.addStep(makeStep(2, 2, 20));
    QCOMPARE(history.stepCount(), 2);
    // A step costlier than the limit takes every step with it.
    history.addStep(makeStep(3, 1, 101));
    QCOMPARE(history.stepCount(), 0);
    QCOMPARE(history.currentIndex(), -1);
    QVERIFY(!history.canUndo());
    QVERIFY(!history.canRedo());
}

void TestUndoHistory::uniqueStates()
{
    VyUndoRedoStep step;
    State state(0);
    appendUniqueState(step, &state);
    appendUniqueState(step, &state);
    appendUniqueState(step, nullptr);
    // The repeated pointer and the null are both skipped, so three calls leave one entry.
    QCOMPARE(step.size(), 1);
}

QTEST_MAIN(TestUndoHistory)
#include "tst_undohistory.moc"
