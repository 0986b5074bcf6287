/*
 * Builds the about window over the host's dialog parent and leaves it open when the command
 * returns.
 */
#include "VyOpenAboutDialogCommand.h"

#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "startup/VyAboutWidget.h"

VyOpenAboutDialogCommand::VyOpenAboutDialogCommand(VyCommandContext *p_context)
    : VyAppCommand(VyCommandId::OpenAboutDialog, p_context)
{ }

int VyOpenAboutDialogCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != VyCommandResultCode::Done)
        return check;
    VyCustomTitlebarWindow *window = newModalToolWindow(host->dialogParent(), tr("About"));
    window->setCentralWidget(new VyAboutWidget(window));
    // show() does not block, so Done means that the window is up, not that the user has closed it.
    window->show();
    centerOnScreen(window);
    return VyCommandResultCode::Done;
}
