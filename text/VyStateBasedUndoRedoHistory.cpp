/*
 * Holds the snapshots in one list and moves an index through it. Adding a step cuts off what lies
 * after the index and then trims from the oldest end, while undo and redo move the index by one
 * and emit that step's states for the owner to apply. The steps and their states belong to the
 * list, and an index of -1 goes with an empty one.
 */
#include "VyStateBasedUndoRedoHistory.h"

void appendUniqueState(VyUndoRedoStep &p_step, VyUndoRedoState *p_state)
{
    // Compares pointers: a state listed twice in a step would be deleted twice by deleteStep.
    if (p_state && !p_step.contains(p_state))
        p_step.append(p_state);
}

VyStateBasedUndoRedoHistory::VyStateBasedUndoRedoHistory(int p_maxSteps, qint64 p_maxTotalCost)
    : m_maxSteps(p_maxSteps), m_maxTotalCost(p_maxTotalCost)
{ }

VyStateBasedUndoRedoHistory::~VyStateBasedUndoRedoHistory()
{
    clear();
}

void VyStateBasedUndoRedoHistory::deleteStep(int p_index)
{
    // Leaves m_currentIndex alone, so the callers set it once their deletions are done.
    VyUndoRedoStep *step = m_steps.takeAt(p_index);
    qDeleteAll(*step);
    delete step;
}

void VyStateBasedUndoRedoHistory::addStep(VyUndoRedoStep *p_step)
{
    if (!p_step)
        return;
    for (int i = m_steps.size() - 1; i > m_currentIndex; --i)
        deleteStep(i);
    m_steps.append(p_step);
    // The new step is already in the list and counts too: with a limit of 0 it is deleted as well,
    // and the index ends at -1.
    if (m_maxSteps >= 0) {
        for (int excess = m_steps.size() - m_maxSteps; excess > 0 && !m_steps.isEmpty(); --excess)
            deleteStep(0);
    }
    if (m_maxTotalCost >= 0) {
        auto costOf = [](const VyUndoRedoStep *p_step) {
            qint64 cost = 0;
            for (const VyUndoRedoState *state : *p_step)
                cost += state->cost();
            return cost;
        };
        qint64 total = 0;
        for (const VyUndoRedoStep *step : qAsConst(m_steps))
            total += costOf(step);
        while (total > m_maxTotalCost && !m_steps.isEmpty()) {
            total -= costOf(m_steps.first());
            deleteStep(0);
        }
    }
    m_currentIndex = m_steps.size() - 1;
}

void VyStateBasedUndoRedoHistory::applyStep(int p_index)
{
    m_currentIndex = p_index;
    // A copy: a receiver may not change the step, but the list stays intact
    // whatever it does to the history's own.
    const VyUndoRedoStep states = *m_steps.at(p_index);
    for (VyUndoRedoState *state : states)
        emit requestApplyState(state);
}

void VyStateBasedUndoRedoHistory::undo()
{
    // Step 0 is the earliest snapshot and has nothing before it, so three steps allow two undos.
    if (!m_steps.isEmpty() && m_currentIndex > 0)
        applyStep(m_currentIndex - 1);
}

void VyStateBasedUndoRedoHistory::redo()
{
    if (!m_steps.isEmpty() && m_currentIndex < m_steps.size() - 1)
        applyStep(m_currentIndex + 1);
}

bool VyStateBasedUndoRedoHistory::canUndo() const
{
    return !m_steps.isEmpty() && m_currentIndex > 0;
}

bool VyStateBasedUndoRedoHistory::canRedo() const
{
    return !m_steps.isEmpty() && m_currentIndex < m_steps.size() - 1;
}

void VyStateBasedUndoRedoHistory::clear()
{
    while (!m_steps.isEmpty())
        deleteStep(m_steps.size() - 1);
    m_currentIndex = -1;
}
