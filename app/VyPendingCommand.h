#pragma once

#include "VyCommand.h"

// A command whose work comes with a later part of the program. It is
// registered under its ids, so that menus, ribbon buttons and stored lists
// find it, but it stays disabled (an owner enabling it, as the main widget
// does for the export commands when a tab opens, is undone at once), and
// running it does nothing and returns Failed.
class VyPendingCommand : public VyCommand
{
    Q_OBJECT

public:
    VyPendingCommand(int p_id, VyCommandContext *p_context);

protected:
    int doExecute() override;
};
