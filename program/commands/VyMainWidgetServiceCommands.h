#pragma once

#include "VyAppCommandHost.h"
#include "VyPDFMagnifyWindow.h"

#include <QString>

class VyPDFMagnifyWindow;

// Commands that give other parts of the program the magnifier window and
// the ribbon's main search field. Each refuses an argument record of
// another type (WrongArguments) and a context that is not the main widget
// (WrongContext).

// Commands 400 (show) and 401 (close) the floating magnifier window.
class VyShowMagnifyWindowCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    VyShowMagnifyWindowCommand(VyCommandContext *p_context, bool p_show);

protected:
    int doExecute() override;

private:
    const bool m_show;
};

// Command 402: hands out the magnifier window (null while none is open);
// needs its Results record (WrongResults otherwise).
class VyGetMagnifyWindowCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };
    // The view's record, so that the tools below the commands can read it.
    using Results = VyMagnifyWindowResults;

    explicit VyGetMagnifyWindowCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

// Commands 800 (focus the main search field, its text selected), 801 (read
// its text into the Results record, which it needs: WrongResults otherwise)
// and 802 (clear and focus it).
class VyMainSearchTextCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };
    struct Results : VyCommandResults
    {
        QString searchText;
    };

    VyMainSearchTextCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    const int m_mode;
};
