#pragma once

#include <QObject>
#include <QString>

class VyAsyncTask;

// Base of the output parsers of outside programs. A task hands every newly
// read chunk of its output to its parser, together with all output it has
// kept so far; the parser turns what it understands into progress fractions.
class VyAsyncTaskProgressInterface : public QObject
{
    Q_OBJECT

public:
    explicit VyAsyncTaskProgressInterface(QObject *parent = nullptr);
    ~VyAsyncTaskProgressInterface() override;

public slots:
    virtual void processOutput(const VyAsyncTask *p_task, const QString &p_allOutput, const QString &p_newOutput);
    virtual void processErrorOutput(const VyAsyncTask *p_task, const QString &p_allOutput, const QString &p_newOutput);

signals:
    // A fraction from 0 to 1 by convention of the parsers.
    void sProgressMade(double p_progress);
};
