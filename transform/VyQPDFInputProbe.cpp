/*
 * Finds out which chosen PDF files qpdf can open and how many pages they have. probe works in two
 * passes: probePasswords tests every file and asks the user for passwords where needed, then a
 * second queue counts the pages of the files that remain, using those passwords. Results are
 * matched to files by their position in the queue, so tasks must be added in file order. Files
 * that fail either pass go to the rejected list, but those the user drops at the password question
 * do not.
 */
#include "VyQPDFInputProbe.h"

#include "VyAsyncTask.h"
#include "VyAsyncTaskQueue.h"
#include "VyMessageBox.h"
#include "VyQPDFInvocation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// Runs one qpdf task per file through a queue of one, showing the progress
// dialog the tools use while their probes run.
void runProbeQueue(QWidget *p_tool, const QString &p_label, VyAsyncTaskQueue &p_queue)
{
    // The range is the queue's size at this moment, so the queue must be filled before the call.
    QProgressDialog dialog(p_label, QString(), 0, p_queue.size(), p_tool, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // Without these two settings the dialog would reset and hide itself on reaching its maximum;
    // here it stays until the function returns.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.adjustSize();
    if (p_tool) {
        const QPoint centre = p_tool->mapToGlobal(p_tool->rect().center());
        dialog.move(centre - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    // A window-modal dialog repaints and runs the event loop on every new
    // value; short probes would wait for that more than for qpdf, so the
    // bar moves at most every 50 ms (and at the end).
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    // The dialog is the context object, so the connection and its references to local variables
    // end with it, although the queue lives on in the caller.
    QObject::connect(&p_queue, &VyAsyncTaskQueue::sTaskFinished, &dialog, [&dialog, &p_queue, &sinceUpdate] {
        const int finished = p_queue.finishedCount();
        if (finished < p_queue.size() && sinceUpdate.elapsed() < 50)
            return;
        sinceUpdate.restart();
        dialog.setValue(finished);
    });
    dialog.show();
    // Gives the dialog a chance to paint before the wait begins.
    QCoreApplication::processEvents();
    p_queue.waitForAllFinished();
}

// The accepted codes decide which exits count as successful, so callers can tell several valid
// answers apart by exitCode(). checkPassword owns its task through a unique_ptr; the other callers
// hand theirs to a queue.
VyAsyncTask *probeTask(const QString &p_qpdf, const QStringList &p_arguments, const QSet<int> &p_accepted)
{
    VyAsyncTask *task = VyQPDFInvocation::createTask(p_qpdf, p_arguments, QVariant(), QString());
    task->setAcceptedExitCodes(p_accepted);
    return task;
}

} // namespace

bool VyQPDFInputProbe::checkPassword(const QString &p_qpdf, const QString &p_file, const QString &p_password)
{
    std::unique_ptr<VyAsyncTask> task(probeTask(p_qpdf, VyQPDFInvocation::passwordCheckArguments(p_password, p_file),
                                                VyQPDFInvocation::probeAcceptedExitCodes()));
    task->start();
    task->waitForFinished();
    // Exit code 3 means that the password fits. Code 0 is no success here: probePasswords takes it
    // to mean that a password is still needed.
    return task->isSuccessful() && task->exitCode() == 3;
}

std::optional<QString> VyQPDFInputProbe::askPassword(QWidget *p_tool, const QString &p_qpdf, const QString &p_file)
{
    const QString lineBreak = QStringLiteral("<br/>");
    // The path is shown as rich text: escape it.
    QString text = QCoreApplication::translate("VyQPDFInputProbe", "The following PDF file is encrypted.") + lineBreak
                   + lineBreak + p_file.toHtmlEscaped() + lineBreak + lineBreak
                   + QCoreApplication::translate("VyQPDFInputProbe", "You must enter a password in order to open it.")
                   + lineBreak + lineBreak;
    // The loop ends only with a fitting password or a cancel. The flag adds the red line once, so
    // it does not pile up after repeated wrong entries.
    bool warned = false;
    for (;;) {
        const VyMessageInputResult answer =
                VyMessageInputBox::exec(p_tool, QCoreApplication::translate("VyQPDFInputProbe", "Enter password"), text,
                                        QString(), false, 3, -1, Qt::RichText, true, false);
        if (answer.cancelled)
            return std::nullopt;
        if (checkPassword(p_qpdf, p_file, answer.text))
            return answer.text;
        if (!warned) {
            warned = true;
            text += QStringLiteral("<span style=\"color: red;\">%1</span>")
                            .arg(QCoreApplication::translate("VyQPDFInputProbe", "The entered password was wrong."));
        }
    }
}

QList<VyQPDFInputFile> VyQPDFInputProbe::probePasswords(QWidget *p_tool, const QString &p_qpdf,
                                                        const QStringList &p_files, const QString &p_label,
                                                        QStringList *p_rejected)
{
    VyAsyncTaskQueue queue(1);
    for (const QString &file : p_files)
        queue.addTask(probeTask(p_qpdf, VyQPDFInvocation::passwordProbeArguments(file),
                                VyQPDFInvocation::probeAcceptedExitCodes()));
    // All files are tested before the first question, so the progress dialog is gone when the
    // password boxes appear.
    runProbeQueue(p_tool, p_label, queue);

    QList<VyQPDFInputFile> files;
    for (int i = 0; i < p_files.size(); ++i) {
        const VyAsyncTask *task = queue.task(i);
        if (!task->isSuccessful()) {
            if (p_rejected)
                p_rejected->append(p_files.at(i));
            continue;
        }
        VyQPDFInputFile file;
        file.path = p_files.at(i);
        // Any other accepted code means that no password has to be asked for, and the file is kept
        // with its password left unset.
        if (task->exitCode() == 0) {
            file.password = askPassword(p_tool, p_qpdf, file.path);
            // This tests for a missing value, not for empty text: an empty password that passed
            // the check would keep the file.
            if (!file.password)
                continue; // dropped by the user
        }
        files.append(file);
    }
    return files;
}

QList<VyQPDFInputFile> VyQPDFInputProbe::probe(QWidget *p_tool, const QString &p_qpdf, const QStringList &p_files,
                                               const QString &p_passwordLabel, const QString &p_verifyLabel,
                                               QStringList *p_rejected)
{
    const QList<VyQPDFInputFile> openable = probePasswords(p_tool, p_qpdf, p_files, p_passwordLabel, p_rejected);
    if (openable.isEmpty())
        return {};
    VyAsyncTaskQueue queue(1);
    for (const VyQPDFInputFile &file : openable)
        queue.addTask(probeTask(p_qpdf, VyQPDFInvocation::pageCountArguments(file.password, file.path), QSet<int>()));
    runProbeQueue(p_tool, p_verifyLabel, queue);

    QList<VyQPDFInputFile> usable;
    for (int i = 0; i < openable.size(); ++i) {
        // The index refers to openable, not to p_files. If the first of three files was dropped in
        // the password pass, task 0 belongs to the second file.
        const VyAsyncTask *task = queue.task(i);
        // A failed task counts as 0 pages, so it is rejected in the same way as output that yields
        // no positive page count.
        const int pages = task->isSuccessful() ? VyQPDFInvocation::pageCountFromOutput(task->standardOutput()) : 0;
        if (pages <= 0) {
            // Appended after the failures of the password pass, so the rejected list need not
            // follow the order of p_files.
            if (p_rejected)
                p_rejected->append(openable.at(i).path);
            continue;
        }
        VyQPDFInputFile file = openable.at(i);
        file.pageCount = pages;
        usable.append(file);
    }
    return usable;
}
