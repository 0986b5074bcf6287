#pragma once

#include "VyCommand.h"

#include <QString>

// Commands 800 (focus the ribbon's search field, showing the start tab
// first), 801 (report the field's text) and 802 (empty the field and focus
// it), run in the main widget.
class VyMainSearchTextCommand : public VyCommand
{
    Q_OBJECT
public:
    class Results : public VyCommandResults
    {
    public:
        QString text;
    };

    VyMainSearchTextCommand(VyCommandContext *p_context, int p_mode);

    // Hands the factory to the command registry (once).
    static void registerClass();

protected:
    int doExecute() override;

private:
    int m_mode;
};
