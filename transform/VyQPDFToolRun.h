#pragma once

#include "VyQPDFOutputFile.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

class QTreeWidgetItem;
class VyAsyncTask;
class VyAsyncTaskQueue;

// One processing run of a qpdf file tool: a qpdf task per entry of the tool's
// list, one at a time, each writing its output as VyQPDFOutputFile says. The
// entries' states follow the tasks (column 1, VyQPDFToolSupport::setEntryState)
// and every output is made final or removed as its task ends.
//
// The run reports its end from inside the queue's signal: a receiver that
// deletes it uses deleteLater.
class VyQPDFToolRun : public QObject
{
    Q_OBJECT

public:
    // p_toolName names the tool in the message of a missing qpdf.
    VyQPDFToolRun(const QString &p_qpdf, const QString &p_toolName, QObject *p_parent = nullptr);
    // Stops what still runs and removes the outputs' temporary files.
    ~VyQPDFToolRun() override;

    // Queues qpdf with p_arguments for p_entry, writing p_output (prepared;
    // the arguments name its qpdfOutput()). The entry shows "In queue ..."
    // when p_showQueued.
    void addTask(QTreeWidgetItem *p_entry, const VyQPDFOutputFile &p_output, const QStringList &p_arguments,
                 bool p_showQueued);
    int size() const { return m_entries.size(); }
    int finishedCount() const;

    // Starts the tasks; without any, sFinished comes at once.
    void start();
    // Stops every task that has not ended: their entries become "Canceled".
    void stop();

signals:
    void sTaskEnded(int p_finishedCount);
    // A task ended; p_written: its output is in place at p_outputPath.
    void sEntryFinished(QTreeWidgetItem *p_entry, bool p_written, const QString &p_outputPath);
    void sFinished();

private:
    struct Entry
    {
        QTreeWidgetItem *item = nullptr;
        VyQPDFOutputFile output;
        bool ended = false;
    };

    Entry *entryOf(const VyAsyncTask *p_task);
    void onTaskStateChanged(const VyAsyncTask *p_task, int p_state);
    void onTaskProgressMade(const VyAsyncTask *p_task, double p_fraction);
    void onTaskFinished(const VyAsyncTask *p_task, bool p_success, const QString &p_message, bool p_stopped);

    QString m_qpdf;
    QString m_toolName;
    VyAsyncTaskQueue *m_queue = nullptr;
    QVector<Entry> m_entries;
};
