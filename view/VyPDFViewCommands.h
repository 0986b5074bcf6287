#pragma once

#include "VyCommand.h"
#include "VyPendingCommand.h"

// The view and document commands whose bodies work on the document view and
// its single views. vyRegisterViewCommandClasses() hands their factories to
// the command registry; the document view calls it before it registers.

class VySplitViewCommand : public VyCommand
{
    Q_OBJECT
public:
    VySplitViewCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    int m_mode;
};

class VyRulersVisibleCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyRulersVisibleCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

class VyJumpToPageCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        int pageIndex = -1;
        int pageCount = -1;
    };
    VyJumpToPageCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    int m_mode;
};

class VyScrollViewCommand : public VyCommand
{
    Q_OBJECT
public:
    VyScrollViewCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    int m_mode;
};

// 100000 + mode: shows the view mode (0-5).
class VySwitchViewModeCommand : public VyCommand
{
    Q_OBJECT
public:
    VySwitchViewModeCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    int m_mode;
};

// 100100 / 100101 a quarter turn back / forward; 100102 + r the rotation r.
class VyRotateViewCommand : public VyCommand
{
    Q_OBJECT
public:
    VyRotateViewCommand(VyCommandContext *p_context, int p_id);

protected:
    int doExecute() override;
};

// 100400 + mode: zoom out, to a value, in, 100 %.
class VyScaleViewCommand : public VyCommand
{
    Q_OBJECT
public:
    class Arguments : public VyCommandArguments
    {
    public:
        double scale = -1;
    };
    VyScaleViewCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    int m_mode;
};

// 100500 - 100502: the complete page, page width or page height constraint.
class VyConstrainViewCommand : public VyCommand
{
    Q_OBJECT
public:
    VyConstrainViewCommand(VyCommandContext *p_context, int p_constraint);

protected:
    int doExecute() override;

private:
    int m_constraint;
};

// 100300 back, 100301 forward through the view history.
class VyStepViewHistoryCommand : public VyCommand
{
    Q_OBJECT
public:
    VyStepViewHistoryCommand(VyCommandContext *p_context, bool p_back);

protected:
    int doExecute() override;

private:
    bool m_back;
};

// 100700 + button: the buttons of the text-selection toolbar. Buttons 0 to
// 6 hand actions 1 to 7 to the plain text-select tool (highlight, underline,
// zig-zag underline, strike out, link, blacken, reconstruct), 7 copies the
// selected text; every run hides the toolbar. Button 8 opens the bookmarks
// panel and adds a bookmark for the view there.
class VyTextSelectToolbarCommand : public VyCommand
{
    Q_OBJECT
public:
    VyTextSelectToolbarCommand(VyCommandContext *p_context, int p_button);

protected:
    int doExecute() override;

private:
    int m_button;
};

// 200400 selects, 200401 deselects all text: through the plain text-select
// tool while it is active, else on the document (select loads every page).
class VySelectDeselectAllTextCommand : public VyCommand
{
    Q_OBJECT
public:
    VySelectDeselectAllTextCommand(VyCommandContext *p_context, bool p_select);

protected:
    int doExecute() override;

private:
    bool m_select;
};

// 200300: the selected text of the loaded pages to the clipboard.
class VyCopySelectedTextToClipboardCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyCopySelectedTextToClipboardCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

void vyRegisterViewCommandClasses();

// Form field highlighting on or off (203100, checked state).
class VyFormFieldsHightlightSwitchCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyFormFieldsHightlightSwitchCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

// 203300: opens the bookmarks panel and adds a bookmark for the place the
// view shows.
class VyCreateBookmarkFromViewCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyCreateBookmarkFromViewCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};
