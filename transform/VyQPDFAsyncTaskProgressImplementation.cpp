/*
 * Reads qpdf's progress out of output that arrives in pieces. For each new chunk, processOutput
 * has the lines it touches cut from the whole output, matches them against the task's note and
 * emits each percentage as a fraction. Nothing is remembered between calls, so a line split over
 * two chunks is found again through the whole text.
 */
#include "VyQPDFAsyncTaskProgressImplementation.h"

#include "VyAsyncTask.h"

#include <QtGlobal>

namespace {

bool isSeparator(QChar p_c)
{
    return p_c == QLatin1Char('\r') || p_c == QLatin1Char('\n');
}

} // namespace

VyQPDFAsyncTaskProgressImplementation::VyQPDFAsyncTaskProgressImplementation(QObject *parent)
    : VyAsyncTaskProgressInterface(parent)
{ }

QStringList VyQPDFAsyncTaskProgressImplementation::linesToParse(const QString &p_allOutput, const QString &p_newOutput)
{
    QStringList lines;
    // The new chunk must be the tail of the whole output. With "a\nb\nc\n" and the chunk "c\n" it
    // starts at 4, so the walk stops at the break at 3 and yields only "c".
    const int chunkStart = p_allOutput.size() - p_newOutput.size();
    int i = p_allOutput.size() - 1;
    while (i >= 0) {
        while (i >= 0 && isSeparator(p_allOutput.at(i)))
            --i;
        if (i < 0)
            break;
        const int last = i;
        while (i >= 0 && !isSeparator(p_allOutput.at(i)))
            --i;
        if (i < 0)
            break; // the first line of the output has no separator before it
        // An unterminated tail is taken too; cut off before its "%", it is refused by
        // parseProgressLine and read again with the next chunk.
        lines.prepend(p_allOutput.mid(i + 1, last - i));
        if (i < chunkStart)
            break;
    }
    return lines;
}

int VyQPDFAsyncTaskProgressImplementation::parseProgressLine(const QString &p_line, const QString &p_progressFileName)
{
    const QString prefix = QStringLiteral("qpdf: %1: write progress: ").arg(p_progressFileName);
    if (p_line.size() <= prefix.size() || !p_line.startsWith(prefix, Qt::CaseSensitive)
        || !p_line.endsWith(QLatin1Char('%'), Qt::CaseSensitive))
        return -1;
    bool ok = false;
    const int value = p_line.mid(prefix.size(), p_line.size() - prefix.size() - 1).trimmed().toInt(&ok, 10);
    if (!ok)
        return -1;
    return qBound(0, value, 100);
}

void VyQPDFAsyncTaskProgressImplementation::processOutput(const VyAsyncTask *p_task, const QString &p_allOutput,
                                                          const QString &p_newOutput)
{
    const QString fileName = p_task ? p_task->note() : QString();
    const QStringList lines = linesToParse(p_allOutput, p_newOutput);
    for (const QString &line : lines) {
        const int percent = parseProgressLine(line, fileName);
        if (percent >= 0)
            emit sProgressMade(percent / 100.0);
    }
}
