#pragma once

#include "VyCommand.h"

// Command 204400: places a sign template of the user's list on the current
// page of the document view, centred and upright on the page, and hands
// the view to the Hand (Editor). Results: 3 without a template name, 4
// without a document view, 1 when there is no current page or no template
// of that name, or when the sign cannot be written (the user is told, and
// the new record goes again).
class VyAddSignTemplateToDocumentCommand : public VyCommand
{
    Q_OBJECT
public:
    explicit VyAddSignTemplateToDocumentCommand(VyCommandContext *p_context);

    static void registerClass();

protected:
    int doExecute() override;
};
