#pragma once

#include "VyCommand.h"

// Commands 203000 to 203003 of a document view: focus the main search field
// (mode 0), search forward (1) or backward (2) for its text in the page text
// and then in comments, as the search options ask, and clear the search (3).
// The states the searches continue from live in the document.
class VySearchTextCommand : public VyCommand
{
    Q_OBJECT
public:
    VySearchTextCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    int search(bool p_forward);

    int m_mode;
};
