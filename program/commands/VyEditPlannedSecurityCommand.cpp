/*
 * Lets the user edit a copy of the document's planned security and writes it back only when it
 * differs, so closing the dialog without a change does not mark the document modified.
 */
#include "VyEditPlannedSecurityCommand.h"

#include "VyCommandId.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFEditPlannedSecurityWidget.h"

namespace R = VyCommandResultCode;

VyEditPlannedSecurityCommand::VyEditPlannedSecurityCommand(VyCommandContext *p_context)
    : VyCommand(VyCommandId::EditPlannedSecurity, p_context)
{ }

int VyEditPlannedSecurityCommand::doExecute()
{
    // The command takes no record, so being given one is an error.
    if (arguments())
        return R::WrongArguments;
    VyPDFDocumentView *view = contextAs<VyPDFDocumentView>();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    if (!document)
        return R::WrongContext;
    const VyPDFPlannedSecurity current = document->plannedSecurity();
    const VyPDFPlannedSecurity edited = VyPDFEditPlannedSecurityWidget::edit(view, current);
    if (edited != current) {
        document->setModified(true);
        document->setPlannedSecurity(edited);
    }
    return R::Done;
}
