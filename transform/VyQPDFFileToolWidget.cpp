/*
 * Drives the cycle shared by the qpdf tools: Editing, Processing, Finished and back to Editing. A
 * subclass calls beginRun, adds its tasks to the run and then calls startRun; the end of the run
 * leads to onAllTasksFinished, and resetEntries opens the list for editing again. m_runState
 * guards cancelling and resetting, while m_run is set only between beginRun and the end of the
 * run. Input files pass a duplicate check and the qpdf probes before the subclass receives them.
 */
#include "VyQPDFFileToolWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyMessageBox.h"
#include "VyQPDFInputProbe.h"
#include "VyQPDFInvocation.h"
#include "VyQPDFToolRun.h"
#include "VyQPDFToolStatusBar.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

VyQPDFFileToolWidget::VyQPDFFileToolWidget(const QString &p_toolName, const QString &p_processHelp, QWidget *p_parent)
    : QWidget(p_parent), m_toolName(p_toolName), m_statusBar(new VyQPDFToolStatusBar(p_processHelp, this))
{
    connect(m_statusBar->cancelButton(), &QPushButton::clicked, this, &VyQPDFFileToolWidget::onCancelButtonClicked);
    m_qpdf = VyQPDFInvocation::findProgram();
    if (m_qpdf.isEmpty()) {
        // An empty string need not be null in Qt. showEvent tests isNull() to decide on closing,
        // so every empty result is turned into a null one here.
        m_qpdf = QString();
        VyQPDFToolSupport::reportMissingQpdf(this, m_toolName);
    }
}

VyQPDFFileToolWidget::~VyQPDFFileToolWidget()
{
    // A run cannot be left (the window stays open), but a tool deleted by its
    // owner still leaves no temporary file behind.
    delete m_run;
}

void VyQPDFFileToolWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // The zero timer defers closing until the event loop runs again, as the window is still being
    // shown at this point. With this as context, the call is dropped if the widget is deleted
    // first.
    QTimer::singleShot(0, this, [this] {
        setMinimumSize(0, 0);
        if (m_qpdf.isNull())
            closeHostTitlebarWindow(this);
    });
}

void VyQPDFFileToolWidget::addInputFiles(const QSet<QString> &p_listed, const AddFilesTexts &p_texts,
                                         const std::function<void(const VyQPDFInputFile &)> &p_add)
{
    QString filter = VyQPDFToolSupport::pdfFilter();
    const QStringList chosen = QFileDialog::getOpenFileNames(window(), p_texts.caption, QString(),
                                                             VyQPDFToolSupport::fileFilter(), &filter);
    if (chosen.isEmpty())
        return;
    // The copy also collects the paths accepted in this round, so two chosen paths with the same
    // identity yield one file and count as skipped.
    QSet<QString> listed = p_listed;
    QStringList files;
    bool skipped = false;
    for (const QString &path : chosen) {
        const QString identity = VyQPDFToolSupport::identityPath(path);
        if (listed.contains(identity)) {
            skipped = true;
            continue;
        }
        listed.insert(identity);
        files.append(path);
    }
    if (files.isEmpty()) {
        VyMessageBox::exec(this, tr("Info"), p_texts.allSkipped, VyMessageBox::Ok, VyMessageBox::Information);
        return;
    }
    QStringList failed;
    const QList<VyQPDFInputFile> usable = VyQPDFInputProbe::probe(
            this, m_qpdf, files, tr("Check password protection on files ..."), p_texts.verifyLabel, &failed);
    for (const VyQPDFInputFile &file : usable)
        p_add(file);
    VyQPDFToolSupport::showAddFilesReport(this, skipped, failed, p_texts.someSkipped, p_texts.failedIntro);
}

VyQPDFToolRun *VyQPDFFileToolWidget::beginRun()
{
    // The state changes before any task exists, and m_run is overwritten without deleting an
    // earlier run, so the previous one must have ended.
    m_runState = Processing;
    m_run = new VyQPDFToolRun(m_qpdf, m_toolName, this);
    connect(m_run, &VyQPDFToolRun::sTaskEnded, m_statusBar, &VyQPDFToolStatusBar::setProgress);
    connect(m_run, &VyQPDFToolRun::sFinished, this, [this] { onAllTasksFinished(false); });
    return m_run;
}

void VyQPDFFileToolWidget::startRun()
{
    // The run's size is handed to the status bar here, so all tasks have to be added before this
    // call.
    m_statusBar->showRunState(Processing, m_run->size());
    m_run->start();
}

void VyQPDFFileToolWidget::onCancelButtonClicked()
{
    if (m_runState != Processing || !m_run)
        return;
    // The state stays Processing after stop(); only onAllTasksFinished moves it to Finished.
    m_statusBar->showCanceling();
    m_run->stop();
}

void VyQPDFFileToolWidget::onAllTasksFinished(bool)
{
    // Reported from within the run's own signal: it goes when that returns.
    if (m_run) {
        // Disconnecting first keeps a further signal of this run from ending it twice. Clearing
        // m_run at once makes a late click on Cancel do nothing.
        m_run->disconnect(this);
        m_run->deleteLater();
        m_run = nullptr;
    }
    m_runState = Finished;
    m_statusBar->showRunState(Finished, 0, VyQPDFToolSupport::anyEntryInState(entryList(), VyQPDFEntryDoneWithWarning));
}

void VyQPDFFileToolWidget::removeEntry(QTreeWidgetItem *p_entry)
{
    // Deleting a tree item also takes it out of its tree and deletes its children.
    delete p_entry;
}

bool VyQPDFFileToolWidget::resetEntries(const QString &p_text, const QStringList &p_choices)
{
    if (m_runState != Finished)
        return false;
    const VyMessageChoiceResult choice = VyMessageChoiceBox::exec(
            this, tr("Please choose"), p_text + QStringLiteral("\n\n"), p_choices, 1, Qt::AutoText, false);
    if (choice.cancelled)
        return false;
    QTreeWidget *list = entryList();
    // Goes backwards because removing an entry shifts those after it. Index 0 keeps all, 1 removes
    // entries whose state is VyQPDFEntryDoneWithWarning or higher, and 2 removes all.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *entry = list->topLevelItem(i);
        if (choice.index == 2
            || (choice.index == 1 && VyQPDFToolSupport::entryState(entry) >= VyQPDFEntryDoneWithWarning))
            removeEntry(entry);
    }
    m_runState = Editing;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        VyQPDFToolSupport::setEntryState(list->topLevelItem(i), VyQPDFEntryNone, 0.0, QString());
    m_statusBar->showRunState(Editing);
    return true;
}
