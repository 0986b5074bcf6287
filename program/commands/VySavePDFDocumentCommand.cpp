/*
 * Saves a document to its own file, to a path from the record or to a path the user picks,
 * optionally reducing its size. doExecute() first settles the view and document, then the target,
 * asking about signatures and outside changes to the file before anything is written. One of three
 * branches does the write, and its result code decides the message, the history entry and the
 * command's result. prepareSave() and the guard's finishSave() enclose all of this, so cancelled
 * saves are finished as well. The progress reporter is closed before error and result messages
 * appear.
 */
#include "VySavePDFDocumentCommand.h"

#include "VyAppCommandHost.h"
#include "VyCommandId.h"
#include "VyDocumentView.h"
#include "VyHelpers.h"
#include "VyPDFDocument.h"
#include "VyPDFGeneralProgressReporter.h"
#include "VyUserPrompts.h"

#include <QFileInfo>

#include <memory>

namespace {

// Passed to saveAs() when no reduction is wanted. The number is also the index of the last profile
// name, so the separate reduce flag is what tells the two cases apart.
constexpr int NoReductionProfile = 4;
constexpr int CenteredPlacement = 132;

// Emits the document's after-save signal when the command ends, whatever
// the way out.
class FinishSaveGuard
{
public:
    explicit FinishSaveGuard(VyPDFDocument *p_document) : m_document(p_document) { }
    ~FinishSaveGuard() { m_document->finishSave(); }
    Q_DISABLE_COPY(FinishSaveGuard)

private:
    // A plain pointer: the document must outlive the guard.
    VyPDFDocument *m_document;
};

} // namespace

VySavePDFDocumentCommand::VySavePDFDocumentCommand(VyCommandContext *p_context, int p_mode)
    : VyAppCommand(VyCommandId::SavePDFDocument + p_mode, p_context), m_mode(p_mode)
{ }

QStringList VySavePDFDocumentCommand::sizeProfileNames()
{
    // The position in this list is the profile number handed to saveAs(), so the order must not
    // change.
    return {tr("Minimal"), tr("Basic"), tr("Normal"), tr("Full"), tr("Maximal")};
}

QString VySavePDFDocumentCommand::suggestedFileName(const QString &p_filePath, const QString &p_documentName)
{
    QString suggestion = p_filePath;
    // A numbered backup loses its last 8 characters, so the dialog proposes the path without that
    // ending. A document with no path gets its name instead: "Report" becomes "Report.pdf".
    if (VyPDFDocument::isNumberedBackupPath(suggestion))
        suggestion.chop(8);
    if (suggestion.isEmpty())
        suggestion = p_documentName + QStringLiteral(".pdf");
    return suggestion;
}

int VySavePDFDocumentCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != VyCommandResultCode::Done)
        return check;

    // Modes 4 and up take the view from the record and cannot run without one; lower modes use the
    // current view, and the record is optional.
    const bool fromRecord = m_mode >= 4;
    if (fromRecord && !arguments)
        return VyCommandResultCode::Failed;
    VyDocumentView *view = fromRecord ? arguments->documentView : host->currentDocumentView();
    VyPDFDocument *document = view ? qobject_cast<VyPDFDocument *>(view->document()) : nullptr;
    if (!document)
        return VyCommandResultCode::Failed;

    host->clearViewSelections(view);
    document->closeAllPageTexts();
    document->prepareSave();
    // Created right after prepareSave(), so that each return below, cancelled ones included, runs
    // finishSave().
    FinishSaveGuard finish(document);
    QWidget *parent = host->dialogParent();

    QString target = arguments ? arguments->filePath : QString();
    const bool toOwnFile = m_mode == 0 || m_mode == 4;
    const bool toRecordPath = m_mode == 1 || m_mode == 5;
    const bool reduce = m_mode == 3;
    // Modes 0 and 4 write to the document's own file, 1 and 5 to the record's path; others, such
    // as 2 and 3, ask. The next two tests fall back to asking when the path that would be used is
    // empty, as with a new document in mode 0.
    bool askForTarget = !toOwnFile && !toRecordPath;
    if (toOwnFile && document->filePath().isEmpty())
        askForTarget = true;
    if (toRecordPath && target.isEmpty())
        askForTarget = true;

    // A signed document is saved by appending to its signed bytes; a save
    // that must rewrite them makes its signatures invalid and is asked
    // first. Cancel writes nothing.
    if (document->saveInvalidatesSignatures(reduce)
        && VyUserPrompts::message(parent, tr("Warning"),
                                  tr("Saving will make the digital signatures of this document invalid."),
                                  VyMessageBox::SaveAnyway | VyMessageBox::Cancel, VyMessageBox::Warning)
                   != VyMessageBox::SaveAnyway)
        return VyCommandResultCode::Done;

    const bool secure = document->plannedSecurity().mode != VyPDFPlannedSecurity::Keep;
    QStringList label;
    // The scale is 1 for the plain save plus 100 for each extra stage: reduction or security alone
    // gives 101, both give 201.
    int maximum = 1;
    if (reduce && secure) {
        label << tr("Saving file, ") << tr("reducing size and") << tr("applying security ...");
        maximum = 201;
    } else if (reduce) {
        label << tr("Saving file and") << tr("reducing size ...");
        maximum = 101;
    } else if (secure) {
        label << tr("Saving file and") << tr("applying security ...");
        maximum = 101;
    } else {
        label << tr("Saving file ...");
    }
    auto reporter = std::make_unique<VyPDFGeneralProgressReporter>(parent, label.join(QLatin1Char('\n')), maximum, 0.0,
                                                                   CenteredPlacement, true, tr("Please wait"));

    const QString openedElsewhere = tr("File cannot be written because it is opened in this application.");
    // Another program replaced or changed the document's own file since it
    // was opened or saved: writing over it would lose that file unasked.
    const bool toOwnPath =
            toOwnFile || (toRecordPath && !target.isEmpty() && QFileInfo(target) == QFileInfo(document->filePath()));
    // Skipped when a target will be asked for anyway. A record path naming the document's own file
    // counts as its own, so mode 1 gets the same question as mode 0.
    if (!askForTarget && toOwnPath && document->fileChangedOnDisk()) {
        const VyMessageChoiceResult choice = VyUserPrompts::choice(
                parent, tr("File changed on disk"),
                tr("The file was replaced or changed by another program since it was opened or saved:") + "\n\n"
                        + document->filePath() + "\n\n" + tr("Do you want to write over it?"),
                {tr("Overwrite"), tr("Save As ..."), tr("Cancel")}, 2, Qt::PlainText, false);
        // Index 2 is the Cancel button and is treated like closing the box: nothing is written,
        // and the command returns Done.
        if (choice.cancelled || choice.index < 0 || choice.index > 1)
            return VyCommandResultCode::Done;
        // Overwrite accepts the file now on disk as the document's own and goes on to the planned
        // save; Save As switches to the file dialog branch below.
        if (choice.index == 0)
            document->adoptFileOnDisk();
        else
            askForTarget = true;
    }
    int result = 0;
    if (askForTarget) {
        const QString answer = VyUserPrompts::saveFileName(parent, QString(),
                                                           suggestedFileName(document->filePath(), document->name()),
                                                           fileDialogFilter(tr("PDF Files"), QStringLiteral("*.pdf")));
        // A null string means that the dialog was cancelled, which is no failure. A string that is
        // empty but not null is an invalid path and is reported.
        if (answer.isNull())
            return VyCommandResultCode::Done;
        target = answer;
        if (target.isEmpty()) {
            reporter.reset();
            VyUserPrompts::error(parent, tr("Invalid file path.") + QStringLiteral("\n\n") + target);
            return VyCommandResultCode::Failed;
        }
        // The document itself is passed as the exception, so saving over its own file is allowed
        // while a file open in another view is refused.
        if (host->isDocumentOpen(target, document)) {
            reporter.reset();
            VyUserPrompts::error(parent, openedElsewhere + QStringLiteral("\n\n") + target);
            return VyCommandResultCode::Failed;
        }
        // Stays at this value unless the mode reduces size; then the index picked from the five
        // names, 0 to 4, replaces it.
        int profile = NoReductionProfile;
        if (reduce) {
            const VyMessageChoiceResult choice = VyUserPrompts::choice(
                    parent, tr("Choose profile"),
                    QStringLiteral("\n") + tr("Please choose a file size reduction profile to apply.")
                            + QStringLiteral("\n"),
                    sizeProfileNames(), 2, Qt::PlainText, false);
            if (choice.cancelled)
                return VyCommandResultCode::Done;
            if (choice.index < 0 || choice.index > 4) {
                reporter.reset();
                VyUserPrompts::error(parent, tr("Invalid file size reduction profile choosen.") + QStringLiteral("\n\n")
                                                     + target);
                return VyCommandResultCode::Failed;
            }
            profile = choice.index;
        }
        result = document->saveAs(target, 0, reporter.get(), false, reduce, profile);
    } else if (toOwnFile) {
        target = document->filePath();
        result = document->save(0, reporter.get());
    } else {
        // Reached only with a path from the record, which did not go through the dialog branch, so
        // the test for files open elsewhere is needed here too. Mode 3 always asks for a target,
        // hence no reduction in this call.
        if (host->isDocumentOpen(target, document)) {
            reporter.reset();
            VyUserPrompts::error(parent, openedElsewhere + QStringLiteral("\n\n") + target);
            return VyCommandResultCode::Failed;
        }
        result = document->saveAs(target, 0, reporter.get(), false, false, NoReductionProfile);
    }
    // Closes the progress display before a result message can open.
    reporter.reset();

    QString message = VyPDFDocument::saveResultText(result, target);
    // Problems noted by the document are added to the message, but a plain success returns without
    // showing it.
    if (!document->lastSaveProblems().isEmpty())
        message += QStringLiteral("\n\n") + document->lastSaveProblems();
    switch (result) {
    case VyPDFSaveResultSaved:
        host->addToDocumentHistory(target);
        host->updateDocumentTabTexts();
        return VyCommandResultCode::Done;
    // The file was written, only not made smaller: it enters the history like a normal save, and
    // the user gets a warning while the command still returns Done.
    case VyPDFSaveResultSizeReductionFailed:
        host->addToDocumentHistory(target);
        host->updateDocumentTabTexts();
        VyUserPrompts::warning(parent, message);
        return VyCommandResultCode::Done;
    case VyPDFSaveResultSecurityFailed:
    case VyPDFSaveResultSecurityAndSizeFailed:
        // The file was written, but not with the protection the user asked
        // for: the document stays modified and the save counts as failed.
        host->addToDocumentHistory(target);
        host->updateDocumentTabTexts();
        VyUserPrompts::error(parent, message);
        return VyCommandResultCode::Failed;
    // Any other code leaves the history and the tab texts as they were.
    default:
        VyUserPrompts::error(parent, message);
        return VyCommandResultCode::Failed;
    }
}
