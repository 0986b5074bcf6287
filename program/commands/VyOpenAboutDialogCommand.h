#pragma once

#include "VyAppCommandHost.h"

// Command 1000: shows the about dialog over the main window and returns at
// once; the dialog's window closes (and deletes) itself.
class VyOpenAboutDialogCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    explicit VyOpenAboutDialogCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};
