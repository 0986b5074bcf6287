/*
 * Gives callers the magnifier window and the ribbon's main search field by way of the command
 * host. Each doExecute() first lets beginBody() check the record and context and fetch the host,
 * then forwards a single call to it. Answers travel back in the Results record, and nothing is
 * kept between runs.
 */
#include "VyMainWidgetServiceCommands.h"

#include "VyCommandId.h"
#include "VyPDFMagnifyWindow.h"

namespace R = VyCommandResultCode;

// Showing and closing share one class: true leaves the id at its base, 400, and false adds 1 to
// make 401.
VyShowMagnifyWindowCommand::VyShowMagnifyWindowCommand(VyCommandContext *p_context, bool p_show)
    : VyAppCommand(VyCommandId::ShowMagnifyWindow + (p_show ? 0 : 1), p_context), m_show(p_show)
{ }

int VyShowMagnifyWindowCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    host->setMagnifyWindowVisible(m_show);
    return R::Done;
}

VyGetMagnifyWindowCommand::VyGetMagnifyWindowCommand(VyCommandContext *p_context)
    : VyAppCommand(VyCommandId::GetMagnifyWindow, p_context)
{ }

int VyGetMagnifyWindowCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    auto *results = resultsAs<Results>();
    // Tested after beginBody(), so a wrong context is reported before a wrong Results record.
    if (!results)
        return R::WrongResults;
    results->magnifyWindow = qobject_cast<VyPDFMagnifyWindow *>(host->magnifyWindow());
    return R::Done;
}

VyMainSearchTextCommand::VyMainSearchTextCommand(VyCommandContext *p_context, int p_mode)
    : VyAppCommand(VyCommandId::MainSearchText + p_mode, p_context), m_mode(p_mode)
{ }

int VyMainSearchTextCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    // Only mode 1 needs a Results record; modes 0 and 2 run without looking at it.
    switch (m_mode) {
    case 0:
        host->focusMainSearch();
        return R::Done;
    case 1: {
        auto *results = resultsAs<Results>();
        if (!results)
            return R::WrongResults;
        results->searchText = host->mainSearchText();
        return R::Done;
    }
    case 2:
        host->clearAndFocusMainSearch();
        return R::Done;
    default:
        return R::Failed;
    }
}
