/*
 * Turns command ids into calls on the document view or on one of its single views. Most commands
 * come in families: the id is a base plus a mode, the constructor adds the two and the factory
 * registered at the end of the file subtracts the base again. An execution typically checks the
 * arguments, then casts the context to the view type it needs, then makes the call and returns a
 * result code. Commands on the whole view need a VyPDFDocumentView as context, those on scrolling,
 * zoom, rotation or history a VyPDFDocumentSingleView.
 */
#include "VyPDFViewCommands.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocument.h"
#include "VyPDFPermissionCheck.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyPDFViewInteraction.h"

#include "VyCommandId.h"
#include "VyCommandRegistry.h"

namespace R = VyCommandResultCode;

// The base added here must be the one the factory subtracts, or the command would run with a
// shifted mode.
VySplitViewCommand::VySplitViewCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::SplitView + p_mode, p_context), m_mode(p_mode)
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

VyRulersVisibleCommand::VyRulersVisibleCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::RulersVisible, p_context)
{ }

int VyRulersVisibleCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    // The command's own checked state is the wanted visibility, so it must be set before the
    // command runs; nothing is toggled here.
    view->setRulersVisible(isChecked());
    return R::Done;
}

VyJumpToPageCommand::VyJumpToPageCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::JumpToPage + p_mode, p_context), m_mode(p_mode)
{ }

int VyJumpToPageCommand::doExecute()
{
    Arguments *given = nullptr;
    // Fails for arguments of another type. Running without arguments is allowed and leaves the
    // pointer null.
    if (!argumentsAs(given))
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    // Explicit arguments win over the page_nr value attached to the command; with neither, -1 is
    // passed on. The mode goes along unchanged, so gotoPage decides whether the page matters.
    const int page = given ? given->pageIndex : customDataValue<int>(QStringLiteral("page_nr"), -1);
    view->gotoPage(m_mode, page, true, true, true);
    return R::Done;
}

VyScrollViewCommand::VyScrollViewCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::ScrollView + p_mode, p_context), m_mode(p_mode)
{ }

int VyScrollViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    // Mode 0 sends slider action 1, any other mode action 2.
    view->applySliderAction(false, m_mode ? 2 : 1, 0, 0, 0, 0);
    return R::Done;
}

VySwitchViewModeCommand::VySwitchViewModeCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::SwitchViewMode + p_mode, p_context), m_mode(p_mode)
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

// Takes the full id instead of a mode, because turning left, turning right and setting a fixed
// rotation share this class and are told apart by id.
VyRotateViewCommand::VyRotateViewCommand(VyCommandContext *p_context, int p_id) : VyCommand(p_id, p_context) { }

int VyRotateViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    // Left and right turn the view relative to its present rotation. Any other id sets an absolute
    // one: RotateViewTo + 3 gives rotation 3.
    if (id() == VyCommandId::RotateViewLeft || id() == VyCommandId::RotateViewRight)
        view->rotateView(id() == VyCommandId::RotateViewLeft);
    else
        view->setRotation(id() - VyCommandId::RotateViewTo);
    return R::Done;
}

VyScaleViewCommand::VyScaleViewCommand(VyCommandContext *p_context, int p_mode)
    : VyCommand(VyCommandId::ScaleView + p_mode, p_context), m_mode(p_mode)
{ }

int VyScaleViewCommand::doExecute()
{
    Arguments *given = nullptr;
    if (!argumentsAs(given))
        return R::WrongArguments;
    VyPDFDocumentSingleView *view = contextAs<VyPDFDocumentSingleView>();
    if (!view)
        return R::WrongContext;
    // The scale is chosen like the page of a jump: arguments first, then the attached value, then
    // -1.0 when neither is given.
    const double scale = given ? given->scale : customDataValue<double>(QStringLiteral("scale"), -1.0);
    view->zoomBy(m_mode, scale, nullptr, false);
    return R::Done;
}

VyConstrainViewCommand::VyConstrainViewCommand(VyCommandContext *p_context, int p_constraint)
    : VyCommand(VyCommandId::ConstrainView + p_constraint, p_context), m_constraint(p_constraint)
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

// The two directions have named ids of their own, so the flag picks the id instead of being added
// to a base.
VyStepViewHistoryCommand::VyStepViewHistoryCommand(VyCommandContext *p_context, bool p_back)
    : VyCommand(p_back ? VyCommandId::StepViewHistoryBack : VyCommandId::StepViewHistoryForward, p_context),
      m_back(p_back)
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
    : VyCommand(VyCommandId::TextSelectToolbar + p_button, p_context), m_button(p_button)
{ }

int VyTextSelectToolbarCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentSingleView *single = contextAs<VyPDFDocumentSingleView>();
    if (!single)
        return R::WrongContext;
    // The toolbar belongs to the single view, while the selection tools, the document and the
    // bookmarks menu are reached through the document view, so both are needed.
    VyPDFDocumentView *view = single->documentView();
    if (!view)
        return R::WrongContext;
    // Buttons 0 to 6 map to the interaction's actions 1 to 7, so button 2 runs action 3. A repaint
    // is requested only if the interaction reports that it applied the action.
    if (m_button >= 0 && m_button <= 6) {
        VyPDFViewInteraction *interaction = view->interaction();
        if (interaction && interaction->applyTextSelectToolbarAction(m_button + 1))
            single->requestRepaint(true, false, nullptr);
    } else if (m_button == 7) {
        VyPDFDocument *document = view->pdfDocument();
        // A refused copy has already been explained to the user by the check. The command still
        // closes the toolbar and returns Done.
        if (document && vyCheckPermission(view, document, VyPDFDocument::PermitCopying))
            document->copySelectedText();
    } else if (m_button == 8) {
        view->showBookmarksSideMenuAndAdd();
    }
    // Reached for every button value, so the toolbar also closes when the action had no effect.
    single->setTextSelectToolbarShown(false);
    return R::Done;
}

VySelectDeselectAllTextCommand::VySelectDeselectAllTextCommand(VyCommandContext *p_context, bool p_select)
    : VyCommand(p_select ? VyCommandId::SelectAllText : VyCommandId::DeselectAllText, p_context), m_select(p_select)
{ }

int VySelectDeselectAllTextCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    VyPDFViewInteraction *interaction = view->interaction();
    // The active interaction gets the first chance. If it handles the request, the selection of
    // the whole document below is left alone.
    if (interaction && interaction->selectAllTextWithTool(m_select))
        return R::Done;
    VyPDFDocument *document = view->pdfDocument();
    // Having nothing to select from is not an error, so the command still reports Done.
    if (!document || !document->isLoaded())
        return R::Done;
    // Deselecting has no counterpart call on the document here; it works by closing the texts of
    // all pages.
    if (m_select)
        document->selectAllText();
    else
        document->closeAllPageTexts();
    // Neither document call is given a view, so the current single view is asked to repaint here
    // to show the change.
    if (VyPDFDocumentSingleView *single = view->currentSingleView())
        single->requestRepaint(false, false, nullptr);
    return R::Done;
}

VyCopySelectedTextToClipboardCommand::VyCopySelectedTextToClipboardCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::CopySelectedTextToClipboard, p_context)
{ }

int VyCopySelectedTextToClipboardCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    VyPDFDocument *document = view->pdfDocument();
    // A view without a document counts as done with nothing copied, while a missing permission is
    // reported as Failed, after the check has shown its message.
    if (!document)
        return R::Done;
    if (!vyCheckPermission(view, document, VyPDFDocument::PermitCopying))
        return R::Failed;
    document->copySelectedText();
    return R::Done;
}

VyFormFieldsHightlightSwitchCommand::VyFormFieldsHightlightSwitchCommand(VyCommandContext *p_context)
    : VyCommand(203100, p_context)
{ }

int VyFormFieldsHightlightSwitchCommand::doExecute()
{
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    if (VyPDFDocumentViewFormField *form = view->documentViewFormField()) {
        // The highlight follows the checked state of the command. The form field commands are
        // updated afterwards so that they see the new value; without a form field object nothing
        // changes.
        form->setHighlightFields(isChecked());
        view->updateFormFieldCommands();
    }
    return R::Done;
}

VyCreateBookmarkFromViewCommand::VyCreateBookmarkFromViewCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::CreateBookmarkFromView, p_context)
{ }

int VyCreateBookmarkFromViewCommand::doExecute()
{
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    if (!view)
        return R::WrongContext;
    // The same call as button 8 of the text selection toolbar, so both ways of adding a bookmark
    // behave alike.
    view->showBookmarksSideMenuAndAdd();
    return R::Done;
}

// Enters one factory for each command class in the registry. Only the first call does so; later
// calls return at once. The flag is a plain static without locking, so calls must not overlap on
// several threads.
void vyRegisterViewCommandClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using namespace VyCommandId;
    // One factory serves the whole family: it receives the requested id and recovers the mode, so
    // SplitView + 2 creates a command with mode 2.
    VyCommandRegistry::setFactory(SplitView, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VySplitViewCommand(c, id - SplitView);
    });
    // A single command without modes, so the id passed in is not needed.
    VyCommandRegistry::setFactory(
            RulersVisible, [](VyCommandContext *c, int) -> VyCommand * { return new VyRulersVisibleCommand(c); });
    VyCommandRegistry::setFactory(JumpToPage, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyJumpToPageCommand(c, id - JumpToPage);
    });
    VyCommandRegistry::setFactory(ScrollView, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyScrollViewCommand(c, id - ScrollView);
    });
    VyCommandRegistry::setFactory(SwitchViewMode, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VySwitchViewModeCommand(c, id - SwitchViewMode);
    });
    // The id is handed on whole, since VyRotateViewCommand compares it with the named rotation ids
    // itself.
    VyCommandRegistry::setFactory(
            RotateView, [](VyCommandContext *c, int id) -> VyCommand * { return new VyRotateViewCommand(c, id); });
    VyCommandRegistry::setFactory(ScaleView, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyScaleViewCommand(c, id - ScaleView);
    });
    VyCommandRegistry::setFactory(ConstrainView, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyConstrainViewCommand(c, id - ConstrainView);
    });
    // Registered under the family id, but the direction comes from an exact comparison: any id
    // other than StepViewHistoryBack steps forward.
    VyCommandRegistry::setFactory(StepViewHistory, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyStepViewHistoryCommand(c, id == StepViewHistoryBack);
    });
    VyCommandRegistry::setFactory(TextSelectToolbar, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VyTextSelectToolbarCommand(c, id - TextSelectToolbar);
    });
    // Works the same way: only SelectAllText selects, any other id that arrives here deselects.
    VyCommandRegistry::setFactory(SelectDeselectAllText, [](VyCommandContext *c, int id) -> VyCommand * {
        return new VySelectDeselectAllTextCommand(c, id == SelectAllText);
    });
    VyCommandRegistry::setFactory(CopySelectedTextToClipboard, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCopySelectedTextToClipboardCommand(c);
    });
    VyCommandRegistry::setFactory(CreateBookmarkFromView, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyCreateBookmarkFromViewCommand(c);
    });
    VyCommandRegistry::setFactory(VyCommandId::FormFieldsHightlightSwitch, [](VyCommandContext *c, int) -> VyCommand * {
        return new VyFormFieldsHightlightSwitchCommand(c);
    });
}
