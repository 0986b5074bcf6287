#include "VyPDFViewCommands.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyCommandRegistry.h"

namespace R = VyCommandResultCode;

VySplitViewCommand::VySplitViewCommand(VyCommandContext* p_context, int p_mode)
    : VyCommand(200000 + p_mode, p_context), m_mode(p_mode)
{
}

int VySplitViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView* view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    view->setSplitMode(m_mode, 0.5);
    return R::Done;
}

VyRulersVisibleCommand::VyRulersVisibleCommand(VyCommandContext* p_context)
    : VyCommand(200200, p_context)
{
}

int VyRulersVisibleCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView* view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    view->setRulersVisible(isChecked());
    return R::Done;
}

VyJumpToPageCommand::VyJumpToPageCommand(VyCommandContext* p_context, int p_mode)
    : VyCommand(100200 + p_mode, p_context), m_mode(p_mode)
{
}

int VyJumpToPageCommand::doExecute()
{
    Arguments* given = nullptr;
    if (!argumentsAs(given))
        return R::WrongArguments;
    VyPDFDocumentSingleView* view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    const int page = given ? given->pageIndex : customDataValue<int>(QStringLiteral("page_nr"), -1);
    view->gotoPage(m_mode, page, true, true, true);
    return R::Done;
}

VyScrollViewCommand::VyScrollViewCommand(VyCommandContext* p_context, int p_mode)
    : VyCommand(100600 + p_mode, p_context), m_mode(p_mode)
{
}

int VyScrollViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView* view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    view->applySliderAction(false, m_mode ? 2 : 1, 0, 0, 0, 0);
    return R::Done;
}

void vyRegisterViewCommandClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    VyCommandRegistry::setFactory("VySplitViewCommand", [](VyCommandContext* c, int id) -> VyCommand* {
        return new VySplitViewCommand(c, id - 200000);
    });
    VyCommandRegistry::setFactory("VyRulersVisibleCommand", [](VyCommandContext* c, int) -> VyCommand* {
        return new VyRulersVisibleCommand(c);
    });
    VyCommandRegistry::setFactory("VyJumpToPageCommand", [](VyCommandContext* c, int id) -> VyCommand* {
        return new VyJumpToPageCommand(c, id - 100200);
    });
    VyCommandRegistry::setFactory("VyScrollViewCommand", [](VyCommandContext* c, int id) -> VyCommand* {
        return new VyScrollViewCommand(c, id - 100600);
    });
}
