/*
 * Keeps a command disabled by answering its own enabled signal: each switch to on is reversed at
 * once.
 */
#include "VyPendingCommand.h"

VyPendingCommand::VyPendingCommand(int p_id, VyCommandContext *p_context) : VyCommand(p_id, p_context)
{
    setEnabled(false);
    connect(this, &VyCommand::sEnabledChanged, this, [this](VyCommand *, bool p_on) {
        if (p_on)
            setEnabled(false);
    });
}

int VyPendingCommand::doExecute()
{
    return VyCommandResultCode::Failed;
}
