#pragma once

#include "VyCommand.h"

// Command 204800 of a document view: the dialog "Edit document security
// settings" over the view's window with the document's planned security.
// A changed plan is stored in the document and marks it modified; it is
// carried out when the document is next saved. Returns Done; WrongContext
// outside a document view or for a view without a document.
class VyEditPlannedSecurityCommand : public VyCommand
{
    Q_OBJECT

public:
    explicit VyEditPlannedSecurityCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};
