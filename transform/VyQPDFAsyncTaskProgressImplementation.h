#pragma once

#include "VyAsyncTaskProgressInterface.h"

// Turns qpdf's "write progress" lines on standard output into progress
// fractions. The lines count only for the task's progress file name (the note
// the task was created with): the output path as passed to qpdf, or the
// temporary file qpdf writes when it replaces its input.
class VyQPDFAsyncTaskProgressImplementation : public VyAsyncTaskProgressInterface
{
    Q_OBJECT

public:
    explicit VyQPDFAsyncTaskProgressImplementation(QObject *parent = nullptr);

    // The lines of the collected output that the new chunk completes (plus
    // the last line completed before it), oldest first. Text before the first
    // line break of the whole output is never taken.
    static QStringList linesToParse(const QString &p_allOutput, const QString &p_newOutput);
    // The percentage of one progress line for the given file name, clamped to
    // 0..100, or -1 when the line is not a progress line for that file.
    static int parseProgressLine(const QString &p_line, const QString &p_progressFileName);

public slots:
    void processOutput(const VyAsyncTask *p_task, const QString &p_allOutput, const QString &p_newOutput) override;
};
