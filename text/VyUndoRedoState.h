#pragma once

#include <QList>
#include <QtGlobal>

// One snapshot of an undo step; its owner decides what it holds and how it
// is applied again.
class VyUndoRedoState
{
public:
    virtual ~VyUndoRedoState() = default;
    // Weight of the state for the history's cost limit.
    virtual qint64 cost() const { return 0; }
};

using VyUndoRedoStep = QList<VyUndoRedoState *>;

// Appends the state unless it is null or already in the step.
void appendUniqueState(VyUndoRedoStep &p_step, VyUndoRedoState *p_state);
