#include "VyTabClosePrompt.h"

#include "VyAppCommandArguments.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyDocumentView.h"
#include "VyPDFDocument.h"
#include "VyUserPrompts.h"

#include <QCoreApplication>

namespace VyTabClosePrompt {

VyTabCloseDecision beforeTabClose(QWidget *p_dialogParent, VyCommandManager *p_rootManager, VyDocumentView *p_view,
                                  bool p_isTabViewDeleted)
{
    VyTabCloseDecision decision;
    // A tab that only moves to another group keeps its view as it is.
    if (!p_view || !p_isTabViewDeleted)
        return decision;
    // Detaching runs the page close actions, which may modify the document.
    p_view->detach();
    auto *document = qobject_cast<VyPDFDocument *>(p_view->document());
    if (!document || !document->isModified())
        return decision;

    // The title comes from a file name: shown as plain text.
    const QString text =
            QCoreApplication::translate("VyMainWidget", "%1 has been modified. Do you want to save the changes?")
                    .arg(p_view->title(false, false, false));
    const int answer = VyUserPrompts::message(p_dialogParent, QCoreApplication::translate("VyMainWidget", "Warning"),
                                              text, VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel,
                                              VyMessageBox::Question, QSize(0, 0), false, Qt::PlainText);
    if (answer == VyMessageBox::No)
        return decision;
    if (answer != VyMessageBox::Yes) {
        // The tab stays: its view goes on working.
        p_view->attach();
        decision.canCloseThisTab = false;
        decision.canContinueCloseOtherTabs = false;
        return decision;
    }
    VySavePDFDocumentArguments arguments;
    arguments.documentView = p_view;
    const int command = document->isOpenedDirectly() ? VyCommandId::SaveViewDocumentAs : VyCommandId::SaveViewDocument;
    const int result = p_rootManager ? p_rootManager->executeCommand(command, &arguments, nullptr)
                                     : VyCommandResultCode::NoSuchCommand;
    // A cancelled save dialog also ends the command with 0: only a document
    // that is no longer modified was saved, and only then may its tab go.
    decision.canCloseThisTab = result == VyCommandResultCode::Done && !document->isModified();
    if (!decision.canCloseThisTab)
        p_view->attach();
    return decision;
}

} // namespace VyTabClosePrompt
