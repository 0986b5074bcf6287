#include "VyTabClosePrompt.h"

#include "VyAppCommandArguments.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyDocumentView.h"
#include "VyPDFDocument.h"
#include "VyUserPrompts.h"

#include <QCoreApplication>

namespace VyTabClosePrompt {

namespace {

enum class Answer { Close, KeepUnsaved, Cancel };

// Asks whether the detached p_view's document is saved before its tab goes
// and saves it on Yes. Close when the tab may close: the document was not
// modified, the user answered No, or it was really saved; KeepUnsaved when
// the save did not happen; Cancel when the user cancelled.
Answer askToSave(QWidget *p_dialogParent, VyCommandManager *p_rootManager, VyDocumentView *p_view)
{
    auto *document = qobject_cast<VyPDFDocument *>(p_view->document());
    if (!document || !document->isModified())
        return Answer::Close;

    // The title comes from a file name: shown as plain text.
    const QString text =
            QCoreApplication::translate("VyMainWidget", "%1 has been modified. Do you want to save the changes?")
                    .arg(p_view->title(false, false, false));
    const int answer = VyUserPrompts::message(p_dialogParent, QCoreApplication::translate("VyMainWidget", "Warning"),
                                              text, VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel,
                                              VyMessageBox::Question, QSize(0, 0), false, Qt::PlainText);
    if (answer == VyMessageBox::No)
        return Answer::Close;
    if (answer != VyMessageBox::Yes)
        return Answer::Cancel;
    VySavePDFDocumentArguments arguments;
    arguments.documentView = p_view;
    const int command = document->isOpenedDirectly() ? VyCommandId::SaveViewDocumentAs : VyCommandId::SaveViewDocument;
    const int result = p_rootManager ? p_rootManager->executeCommand(command, &arguments, nullptr)
                                     : VyCommandResultCode::NoSuchCommand;
    // A cancelled save dialog also ends the command with 0: only a document
    // that is no longer modified was saved, and only then may its tab go.
    return result == VyCommandResultCode::Done && !document->isModified() ? Answer::Close : Answer::KeepUnsaved;
}

} // namespace

VyTabCloseDecision beforeTabClose(QWidget *p_dialogParent, VyCommandManager *p_rootManager, VyDocumentView *p_view,
                                  bool p_isTabViewDeleted)
{
    VyTabCloseDecision decision;
    // A tab that only moves to another group keeps its view as it is.
    if (!p_view || !p_isTabViewDeleted)
        return decision;
    // Detaching runs the page close actions, which may modify the document.
    p_view->detach();
    const Answer answer = askToSave(p_dialogParent, p_rootManager, p_view);
    if (answer == Answer::Close)
        return decision;
    // The tab stays: its view goes on working. Only Cancel stops the others.
    p_view->attach();
    decision.canCloseThisTab = false;
    decision.canContinueCloseOtherTabs = answer != Answer::Cancel;
    return decision;
}

bool askBeforeClosing(QWidget *p_dialogParent, VyCommandManager *p_rootManager, const QList<VyDocumentView *> &p_views)
{
    QList<VyDocumentView *> detached;
    for (VyDocumentView *view : p_views) {
        if (!view)
            continue;
        view->detach();
        detached.append(view);
        // A save that did not happen keeps every tab too: nothing closes
        // before the user has a saved or an abandoned copy of each.
        if (askToSave(p_dialogParent, p_rootManager, view) == Answer::Close)
            continue;
        // Every tab stays: their views go on working.
        for (VyDocumentView *kept : qAsConst(detached))
            kept->attach();
        return false;
    }
    return true;
}

} // namespace VyTabClosePrompt
