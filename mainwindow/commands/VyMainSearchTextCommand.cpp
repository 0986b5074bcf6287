/*
 * Serves three consecutive command ids with one class: the distance of the id from MainSearchText
 * is the mode, which picks the call made on the main widget.
 */
#include "commands/VyMainSearchTextCommand.h"

#include "VyMainWidget.h"

#include "VyCommandId.h"
#include "VyCommandRegistry.h"

namespace R = VyCommandResultCode;

VyMainSearchTextCommand::VyMainSearchTextCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::MainSearchText + p_mode, p_context), m_mode(p_mode)
{ }

void VyMainSearchTextCommand::registerClass()
{
    VyCommandRegistry::setFactory("VyMainSearchTextCommand", [](VyCommandContext *p_context, int p_id) {
        return new VyMainSearchTextCommand(p_context, p_id - VyCommandId::MainSearchText);
    });
}

int VyMainSearchTextCommand::doExecute()
{
    // None of the modes takes arguments, so a command given some is refused.
    if (arguments())
        return R::WrongArguments;
    VyMainWidget *mainWidget = contextAs<VyMainWidget>();
    if (!mainWidget)
        return R::WrongContext;
    Results *results = resultsAs<Results>();
    // Mode 1 alone writes a result; the others run without a results object.
    if (m_mode == 1 && !results)
        return R::WrongResults;
    switch (m_mode) {
    case 0:
        mainWidget->focusMainSearch();
        break;
    case 1:
        results->text = mainWidget->mainSearchText();
        break;
    case 2:
        mainWidget->clearAndFocusMainSearch();
        break;
    default:
        return R::Failed;
    }
    return R::Done;
}
