#include "VyPDFViewCommands.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewFormField.h"

#include "VyCommandRegistry.h"

namespace R = VyCommandResultCode;

VySplitViewCommand::VySplitViewCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(200000 + p_mode, p_context), m_mode(p_mode)
{ }

int VySplitViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    view->setSplitMode(m_mode, 0.5);
    return R::Done;
}

VyRulersVisibleCommand::VyRulersVisibleCommand(VyCommandContext *p_context) : VyCommand(200200, p_context) { }

int VyRulersVisibleCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    view->setRulersVisible(isChecked());
    return R::Done;
}

VyJumpToPageCommand::VyJumpToPageCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(100200 + p_mode, p_context), m_mode(p_mode)
{ }

int VyJumpToPageCommand::doExecute()
{
    Arguments *given = nullptr;
    if (!argumentsAs(given))
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    const int page = given ? given->pageIndex : customDataValue<int>(QStringLiteral("page_nr"), -1);
    view->gotoPage(m_mode, page, true, true, true);
    return R::Done;
}

VyScrollViewCommand::VyScrollViewCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(100600 + p_mode, p_context), m_mode(p_mode)
{ }

int VyScrollViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    view->applySliderAction(false, m_mode ? 2 : 1, 0, 0, 0, 0);
    return R::Done;
}

VySwitchViewModeCommand::VySwitchViewModeCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(100000 + p_mode, p_context), m_mode(p_mode)
{ }

int VySwitchViewModeCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    view->setViewMode(m_mode);
    return R::Done;
}

VyRotateViewCommand::VyRotateViewCommand(VyCommandContext *p_context, int p_id) : VyCommand(p_id, p_context) { }

int VyRotateViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    if (id() == 100100 || id() == 100101)
        view->rotateView(id() == 100100);
    else
        view->setRotation(id() - 100102);
    return R::Done;
}

VyScaleViewCommand::VyScaleViewCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(100400 + p_mode, p_context), m_mode(p_mode)
{ }

int VyScaleViewCommand::doExecute()
{
    Arguments *given = nullptr;
    if (!argumentsAs(given))
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    const double scale = given ? given->scale : customDataValue<double>(QStringLiteral("scale"), -1.0);
    view->zoomBy(m_mode, scale, nullptr, false);
    return R::Done;
}

VyConstrainViewCommand::VyConstrainViewCommand(VyCommandContext *p_context, int p_constraint)
    : VyCommand(100499 + p_constraint, p_context), m_constraint(p_constraint)
{ }

int VyConstrainViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    view->setViewConstraint(m_constraint);
    return R::Done;
}

VyStepViewHistoryCommand::VyStepViewHistoryCommand(VyCommandContext *p_context, bool p_back)
    : VyCommand(p_back ? 100300 : 100301, p_context), m_back(p_back)
{ }

int VyStepViewHistoryCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    view->stepViewHistory(m_back);
    return R::Done;
}

VyTextSelectToolbarCommand::VyTextSelectToolbarCommand(VyCommandContext *p_context, int p_button)
    : VyPendingCommand(100700 + p_button, p_context)
{ }

VyFormFieldsHightlightSwitchCommand::VyFormFieldsHightlightSwitchCommand(VyCommandContext *p_context)
    : VyCommand(203100, p_context)
{ }

int VyFormFieldsHightlightSwitchCommand::doExecute()
{
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    if (VyPDFDocumentViewFormField *form = view->documentViewFormField()) {
        form->setHighlightFields(isChecked());
        view->updateFormFieldCommands();
    }
    return R::Done;
}

VyFormFieldsResetCommand::VyFormFieldsResetCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(203110 + p_mode, p_context), m_mode(p_mode)
{ }

int VyFormFieldsResetCommand::doExecute()
{
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    VyPDFDocumentViewFormField *form = view ? view->documentViewFormField() : nullptr;
    if (!document || !document->handle() || !form)
        return R::WrongContext;
    if (!form->hasAcroForm())
        return R::Failed;
    // Choosing fields needs the field selection dialog.
    if (m_mode != 0)
        return R::Failed;
    form->resetAllFields();
    return R::Done;
}

void vyRegisterViewCommandClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    VyCommandRegistry::setFactory("VySplitViewCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VySplitViewCommand(c, id - 200000);
    });
    VyCommandRegistry::setFactory("VyRulersVisibleCommand", [](VyCommandContext *c, int) -> VyCommand * {
        return new VyRulersVisibleCommand(c);
    });
    VyCommandRegistry::setFactory("VyJumpToPageCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyJumpToPageCommand(c, id - 100200);
    });
    VyCommandRegistry::setFactory("VyScrollViewCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyScrollViewCommand(c, id - 100600);
    });
    VyCommandRegistry::setFactory("VySwitchViewModeCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VySwitchViewModeCommand(c, id - 100000);
    });
    VyCommandRegistry::setFactory("VyRotateViewCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyRotateViewCommand(c, id);
    });
    VyCommandRegistry::setFactory("VyScaleViewCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyScaleViewCommand(c, id - 100400);
    });
    VyCommandRegistry::setFactory("VyConstrainViewCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyConstrainViewCommand(c, id - 100499);
    });
    VyCommandRegistry::setFactory("VyStepViewHistoryCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyStepViewHistoryCommand(c, id == 100300);
    });
    VyCommandRegistry::setFactory("VyTextSelectToolbarCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyTextSelectToolbarCommand(c, id - 100700);
    });
    VyCommandRegistry::setFactory("VyFormFieldsHightlightSwitchCommand", [](VyCommandContext *c, int) -> VyCommand * {
        return new VyFormFieldsHightlightSwitchCommand(c);
    });
    VyCommandRegistry::setFactory("VyFormFieldsResetCommand", [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyFormFieldsResetCommand(c, id - 203110);
    });
}
