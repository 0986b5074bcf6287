#pragma once

#include "VyUndoRedoState.h"

#include <QList>
#include <QObject>

// Undo and redo by snapshots: a list of steps, each a list of states that
// together describe one state of the owner. Undo and redo ask the owner to
// re-apply the states of the neighbouring step.
class VyStateBasedUndoRedoHistory : public QObject
{
    Q_OBJECT
public:
    // A negative limit means none.
    VyStateBasedUndoRedoHistory(int p_maxSteps, qint64 p_maxTotalCost);
    ~VyStateBasedUndoRedoHistory() override;

    int maxSteps() const { return m_maxSteps; }
    qint64 maxTotalCost() const { return m_maxTotalCost; }
    int stepCount() const { return m_steps.size(); }
    int currentIndex() const { return m_currentIndex; }

    // Takes the step and its states, drops the redo branch and makes the
    // step current; null does nothing.
    void addStep(VyUndoRedoStep *p_step);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void clear();

signals:
    // The history keeps the state: receivers neither keep nor delete it.
    void requestApplyState(VyUndoRedoState *p_state);

private:
    void deleteStep(int p_index);
    void applyStep(int p_index);

    int m_maxSteps;
    qint64 m_maxTotalCost;
    QList<VyUndoRedoStep *> m_steps;
    int m_currentIndex = -1;
};
