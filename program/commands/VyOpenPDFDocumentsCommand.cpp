/*
 * Opens a list of PDF paths as document views, one after another under one progress display.
 * doExecute() gathers the paths and resets the state of the run; handlePath() then activates a
 * view that is already open or loads the file, and addDocument() hands a loaded one to the host.
 * The members m_arguments, m_handled, m_opened and m_errors carry the state between these steps
 * and have meaning only during a run. Load errors are collected instead of shown at once, so one
 * bad file does not hold up the rest.
 */
#include "VyOpenPDFDocumentsCommand.h"

#include "VyPDFDocumentFormField.h"

#include "VyAppCommandHost.h"
#include "VyCommandId.h"
#include "VyDocumentView.h"
#include "VyPDFDocument.h"
#include "VyPDFGeneralProgressReporter.h"
#include "VyUserPrompts.h"

#include <QFontMetrics>
#include <QLabel>

#include <memory>

namespace {

constexpr int CenteredPlacement = 132;
constexpr int ErrorPathWidth = 300;

} // namespace

VyOpenPDFDocumentsCommand::VyOpenPDFDocumentsCommand(VyCommandContext *p_context, int p_mode)
    : VyAppCommand(VyCommandId::OpenPDFDocuments + p_mode, p_context), m_mode(p_mode)
{ }

int VyOpenPDFDocumentsCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != VyCommandResultCode::Done)
        return check;

    // The record is optional. Without one, mode 0 has no paths and fails; mode 1 replaces the list
    // with the answer of the file dialog, and an empty answer fails as well.
    QStringList paths = arguments ? arguments->filePaths : QStringList();
    if (m_mode == 1)
        paths = VyUserPrompts::openFileNames(host->dialogParent(), QString(), QString(),
                                             tr("PDF Files") + QStringLiteral(" (*.pdf);"));
    if (paths.isEmpty())
        return VyCommandResultCode::Failed;

    host->raiseMainWindow(arguments && arguments->raise);
    // Borrowed for this run only, so that applyDestination() can reach the record; it is set back
    // to null before returning.
    m_arguments = arguments;
    m_handled = 0;
    m_opened = 0;
    m_errors.clear();
    {
        // The enclosing block destroys the reporter before the error report is shown.
        VyPDFGeneralProgressReporter progress(host->dialogParent(), tr("Opening files ..."), paths.size(), 500.0,
                                              CenteredPlacement, true, tr("Please wait"));
        for (const QString &path : paths) {
            handlePath(host, path);
            // Counted after handlePath(), so during that call m_handled is the zero-based index of
            // the current path, which applyDestination() relies on. Empty and failed paths count
            // too, which keeps paths and gotoActions in step.
            ++m_handled;
            progress.setValue(m_handled);
        }
    }
    if (!m_errors.isEmpty()) {
        VyUserPrompts::message(host->dialogParent(), tr("Error"), errorReportText(m_errors), VyMessageBox::Ok,
                               VyMessageBox::Error, QSize(500, 0), true, Qt::RichText);
    }
    m_arguments = nullptr;
    m_errors.clear();
    // One opened or activated file is enough: three paths with two failures still give Done.
    return m_opened > 0 ? VyCommandResultCode::Done : VyCommandResultCode::Failed;
}

void VyOpenPDFDocumentsCommand::handlePath(VyAppCommandHost *p_host, const QString &p_path)
{
    if (p_path.isEmpty())
        return;
    if (p_host->isDocumentOpen(p_path, nullptr)) {
        // When no view is found for the path, control falls through and the file is loaded like a
        // new one.
        if (VyDocumentView *view = p_host->findDocumentViewByPath(p_path)) {
            p_host->setCurrentDocumentView(view);
            applyDestination(p_host, view);
            p_host->addToDocumentHistory(p_path);
            ++m_opened;
            return;
        }
    }
    auto *document = new VyPDFDocument(p_path, QString(), VyPDFDocumentFormField::createForView());
    // askPasswordAndOpen() takes over the document and deletes it, so its return value must
    // replace the pointer. Null means that the user cancelled, which is not listed as an error.
    if (document->loadState() == VyPDFLoadStateWrongPassword)
        document = askPasswordAndOpen(p_host, p_path, document);
    if (!document)
        return;
    if (document->loadState() != VyPDFLoadStateLoaded) {
        m_errors.append({p_path, VyPDFDocument::loadStateText(document->loadState())});
        delete document;
        return;
    }
    addDocument(p_host, document, p_path);
}

VyPDFDocument *VyOpenPDFDocumentsCommand::askPasswordAndOpen(VyAppCommandHost *p_host, const QString &p_path,
                                                             VyPDFDocument *p_document)
{
    const QString lineBreaks = QStringLiteral("<br/><br/>");
    QString message = tr("The following PDF file is encrypted.").toHtmlEscaped() + lineBreaks + p_path.toHtmlEscaped()
                      + lineBreaks + tr("You must enter a password in order to open it.").toHtmlEscaped() + lineBreaks;
    QString password;
    bool wrongShown = false;
    VyPDFDocument *document = p_document;
    // Each round deletes the rejected document and loads the file again with the new password. Any
    // state other than a wrong password ends the loop, so the caller must still check for other
    // load errors.
    while (document->loadState() == VyPDFLoadStateWrongPassword) {
        const VyMessageInputResult answer = VyUserPrompts::input(p_host->dialogParent(), tr("Enter password"), message,
                                                                 password, Qt::RichText, true);
        delete document;
        if (answer.cancelled)
            return nullptr;
        password = answer.text;
        document = new VyPDFDocument(p_path, password, VyPDFDocumentFormField::createForView());
        // The note is added after the first try but is seen only if the loop asks again; the flag
        // keeps it from piling up in later rounds.
        if (!wrongShown) {
            message += QStringLiteral("<span style=\"color: red;\">")
                       + tr("The entered password was wrong.").toHtmlEscaped() + QStringLiteral("</span>");
            wrongShown = true;
        }
    }
    return document;
}

void VyOpenPDFDocumentsCommand::addDocument(VyAppCommandHost *p_host, VyPDFDocument *p_document, const QString &p_path)
{
    // Until a view exists, the document must be deleted here; afterwards deleting the view is
    // enough. Neither failure adds an entry to m_errors or counts as opened.
    VyDocumentView *view = p_host->createDocumentView(p_document);
    if (!view) {
        delete p_document;
        return;
    }
    if (!p_host->addDocumentView(view)) {
        // The view owns its document.
        delete view;
        return;
    }
    p_host->documentOpened(view);
    applyDestination(p_host, view);
    p_host->addToDocumentHistory(p_path);
    ++m_opened;
}

void VyOpenPDFDocumentsCommand::applyDestination(VyAppCommandHost *p_host, VyDocumentView *p_view)
{
    // The list of actions may be shorter than the list of paths. For the third path m_handled is
    // 2, so at least 3 entries are needed; otherwise, or with a null entry, the file opens without
    // a destination.
    if (!m_arguments || m_arguments->gotoActions.size() < m_handled + 1)
        return;
    if (void *action = m_arguments->gotoActions.at(m_handled))
        p_host->applyDestinationAction(p_view, action);
}

QString VyOpenPDFDocumentsCommand::errorReportText(const QList<QPair<QString, QString>> &p_errors)
{
    const QFontMetrics metrics(QLabel().font());
    QString rows;
    for (const auto &entry : p_errors) {
        // Shortened before escaping, so that the 300 pixels measure the visible text and the cut
        // cannot split an HTML entity.
        const QString path = metrics.elidedText(entry.first, Qt::ElideLeft, ErrorPathWidth);
        rows += QStringLiteral("<tr><td style=\"border-right: 1px solid black;padding:4px;\">") + path.toHtmlEscaped()
                + QStringLiteral("</td><td style=\"padding:4px;\">") + entry.second.toHtmlEscaped()
                + QStringLiteral("</td></tr>");
    }
    return QStringLiteral("<table style=\"border: none;border-collapse: collapse;\"><tr>"
                          "<th style=\"border-right: 1px solid black;border-bottom: 1px solid black;"
                          "text-align:center;padding:4px;\"><b>")
           + tr("File")
           + QStringLiteral("</b></th><th style=\"border-bottom: 1px solid black;text-align:center;padding:4px;\"><b>")
           + tr("Error") + QStringLiteral("</b></th></tr>") + rows + QStringLiteral("</table>");
}
