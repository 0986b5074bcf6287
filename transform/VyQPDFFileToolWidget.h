#pragma once

#include "VyQPDFToolRun.h"
#include "VyQPDFToolSupport.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class VyQPDFToolStatusBar;
struct VyQPDFInputFile;

// What the split and merge tool and the file size reducer share around their
// runs: qpdf looked up once (a missing one is reported and closes the tool
// when it is first shown), the run state, the run of qpdf tasks with its
// status bar, cancelling, the end of a run and the choice made on Reset.
class VyQPDFFileToolWidget : public QWidget
{
    Q_OBJECT

public:
    enum RunState { Editing = VyQPDFToolEditing, Processing = VyQPDFToolProcessing, Finished = VyQPDFToolFinished };

    RunState runState() const { return m_runState; }
    // Null when qpdf was not found.
    QString qpdfPath() const { return m_qpdf; }

protected slots:
    void onCancelButtonClicked();
    void onAllTasksFinished(bool p_wasStopped);

protected:
    // p_toolName: the tool's title; p_processHelp: the explanation of its
    // Process button.
    VyQPDFFileToolWidget(const QString &p_toolName, const QString &p_processHelp, QWidget *p_parent);
    ~VyQPDFFileToolWidget() override;

    // The list whose entries the runs work on.
    virtual QTreeWidget *entryList() const = 0;
    // Removes an entry on Reset.
    virtual void removeEntry(QTreeWidgetItem *p_entry);

    VyQPDFToolStatusBar *statusBar() const { return m_statusBar; }
    VyQPDFToolRun *run() const { return m_run; }

    // The texts of adding files that differ between the tools.
    struct AddFilesTexts
    {
        QString caption; // of the file dialog
        QString allSkipped; // every chosen file is listed already
        QString someSkipped;
        QString failedIntro; // before the files that could not be added
        QString verifyLabel; // the progress label of counting pages
    };
    // Asks for PDF files, leaves out those listed already (p_listed holds
    // their VyQPDFToolSupport::identityPath), checks the others with qpdf
    // (asking for passwords), hands each usable one to p_add in the chosen
    // order and then reports what was left out.
    void addInputFiles(const QSet<QString> &p_listed, const AddFilesTexts &p_texts,
                       const std::function<void(const VyQPDFInputFile &)> &p_add);

    // Enters Processing with a new, empty run; the caller adds its tasks and
    // calls startRun().
    VyQPDFToolRun *beginRun();
    void startRun();
    // Reset: asks what to do with the entries (p_choices: keep all, remove the
    // successful ones, remove all), removes them and enters Editing with the
    // remaining entries' status cleared. False when the user cancelled.
    bool resetEntries(const QString &p_text, const QStringList &p_choices);

    void showEvent(QShowEvent *p_event) override;

private:
    QString m_toolName;
    QString m_qpdf;
    RunState m_runState = Editing;
    bool m_firstShow = true;
    QPointer<VyQPDFToolRun> m_run;
    VyQPDFToolStatusBar *m_statusBar = nullptr;
};
