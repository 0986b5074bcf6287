// Print benchmark: prints a generated document (500 A4 pages by default)
// through the real print job to a PDF-format printer at 300 dpi while the GUI
// thread runs a 10 ms timer. Reports pages per second, the peak memory after
// 50 sheets and at the end, and how late the timer fired at worst (all timed
// inside this process, the document already open). Then the job runs again
// as a whole process of this program (--job-only) and the same pages go
// through the peers as whole processes at the same resolution: rendering
// only ("mutool draw -c rgba", no output), drawing and JPEG-encoding each
// page ("pdftoppm -jpeg"), and mutool's raster PDF ("mutool draw -F pclm";
// its "-F pdf" writes vector content, not page images). The whole processes
// run in turn, ours and each peer's, --rounds times (3 by default); each
// run's wall time and processor time (user and system, its threads summed)
// are printed, then the medians and pages per processor-second.
//
//   bench_print [--pages N] [--dpi D] [--rounds R] [--no-reference]
//   bench_print --job-only [--pages N] [--dpi D]     (the print job alone)

#include "VyBenchPages.h"
#include "../tests/print/PrintTestUtil.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFPrintJob.h"
#include "VyPDFPrintSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <sys/resource.h>

namespace {

double percentile(QVector<double> p_values, double p_fraction)
{
    if (p_values.isEmpty())
        return 0.0;
    std::sort(p_values.begin(), p_values.end());
    return p_values.at(qMin(int(p_values.size() * p_fraction), int(p_values.size()) - 1));
}

int lateCount(const QVector<double> &p_values, double p_limit)
{
    return int(
            std::count_if(p_values.cbegin(), p_values.cend(), [p_limit](double p_value) { return p_value > p_limit; }));
}

double peakMiB(int p_who)
{
    rusage usage {};
    getrusage(p_who, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int pages = 500;
    int dpi = 300;
    bool reference = true;
    bool jobOnly = false; // the print job alone, no timer control and no peers
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pages") && i + 1 < args.size())
            pages = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--dpi") && i + 1 < args.size())
            dpi = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--no-reference"))
            reference = false;
        else if (args.at(i) == QLatin1String("--job-only"))
            jobOnly = true;
        else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(1, args.at(++i).toInt());
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("print-bench.pdf"));
    const QString target = dir.filePath(QStringLiteral("printed.pdf"));
    if (pages < 1 || dpi < 1 || !VyPDFLibrary::instance()->initialize() || !vyBenchWritePdf(source, pages)) {
        std::fprintf(stderr, "cannot set up the engine or the test file\n");
        return 1;
    }

    VyCommandManager root;
    VyPDFDocumentView view(nullptr, new VyPDFDocument(source, QString(), nullptr), &root);
    const QSharedPointer<QPrinter> printer = vyPdfPrinter(target, dpi);
    VyPDFPrintSettings settings;
    settings.setPageRangeType(0);
    settings.setArea(0);

    // The GUI thread's own work: a 10 ms timer whose lateness is measured,
    // first for thirty seconds beside a thread that only computes (the machine's
    // own scheduling noise with one busy thread), then beside the job.
    QElapsedTimer tick;
    QVector<double> lateMs;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        lateMs.append(tick.nsecsElapsed() / 1e6 - 10.0);
        tick.restart();
    });
    if (!jobOnly) {
        QAtomicInt stopBusy(0);
        std::unique_ptr<QThread> busy(QThread::create([&stopBusy]() {
            volatile double sum = 0;
            while (!stopBusy.loadAcquire())
                for (int i = 0; i < 100000; ++i)
                    sum = sum + i * 0.5;
        }));
        busy->start();
        QEventLoop control;
        QTimer::singleShot(30000, &control, &QEventLoop::quit);
        tick.start();
        timer.start(10);
        control.exec();
        timer.stop();
        stopBusy.storeRelease(1);
        busy->wait();
    }
    const double controlWorstMs = lateMs.isEmpty() ? 0.0 : *std::max_element(lateMs.cbegin(), lateMs.cend());
    const double controlP99Ms = percentile(lateMs, 0.99);
    const int controlOver20 = lateCount(lateMs, 20.0);
    lateMs.clear();

    const int early = qMin(50, pages);
    double peakAtEarly = 0;
    int finalState = -1;
    VyPDFPrintJob job(printer, QPrinterInfo(), settings, &view);
    QEventLoop loop;
    QObject::connect(&job, &VyPDFPrintJob::sJobProgress, [&](int, int p_done, int) {
        if (p_done == early)
            peakAtEarly = peakMiB(RUSAGE_SELF);
    });
    QObject::connect(&job, &VyPDFPrintJob::sJobDone, [&](int p_state, int, int) {
        finalState = p_state;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    tick.start();
    timer.start(10);
    job.start();
    loop.exec();
    timer.stop();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double peakAtEnd = peakMiB(RUSAGE_SELF);

    QTextStream out(stdout);
    out << "pages " << pages << " at " << dpi << " dpi, job state " << finalState << ", output "
        << QFileInfo(target).size() / (1024.0 * 1024.0) << " MiB\n";
    out << "print job (in this process, document open): " << seconds << " s, " << pages / seconds << " pages/s\n";
    out << "peak memory: " << peakAtEarly << " MiB after " << early << " sheets, " << peakAtEnd << " MiB at the end ("
        << (peakAtEarly > 0 ? 100.0 * (peakAtEnd - peakAtEarly) / peakAtEarly : 0.0) << " % more)\n";
    const double worstLateMs = lateMs.isEmpty() ? 0.0 : *std::max_element(lateMs.cbegin(), lateMs.cend());
    out << "GUI timer while printing: " << lateMs.size() << " ticks, at worst " << worstLateMs
        << " ms late, 99 % within " << percentile(lateMs, 0.99) << " ms, " << lateCount(lateMs, 20.0)
        << " ticks over 20 ms and " << lateCount(lateMs, 50.0) << " over 50 ms late\n";
    out << "GUI timer beside a busy thread instead (30 s): at worst " << controlWorstMs << " ms, 99 % within "
        << controlP99Ms << " ms, " << controlOver20 << " ticks over 20 ms late\n";
    out.flush();

    if (jobOnly)
        return finalState == VyPDFPrintJobDone ? 0 : 1;
    if (reference) {
        const QString range = QStringLiteral("1-%1").arg(pages);
        const QString resolution = QString::number(dpi);
        struct Run
        {
            QString label;
            QString program;
            QStringList arguments;
            QVector<double> wall;
            QVector<double> cpu;
        } runs[] = {
                // This program again as a whole process: start, open, print, exit.
                {QStringLiteral("print job (bench_print --job-only)"),
                 QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--job-only"), QStringLiteral("--pages"), QString::number(pages),
                  QStringLiteral("--dpi"), resolution},
                 {},
                 {}},
                {QStringLiteral("pdftoppm -r %1 -jpeg").arg(dpi),
                 QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), resolution, QStringLiteral("-jpeg"), QStringLiteral("-f"), QStringLiteral("1"),
                  QStringLiteral("-l"), QString::number(pages), source, dir.filePath(QStringLiteral("page"))},
                 {},
                 {}},
                {QStringLiteral("mutool draw -r %1 -c rgba (render, no output)").arg(dpi),
                 QStringLiteral("mutool"),
                 {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), resolution, QStringLiteral("-c"),
                  QStringLiteral("rgba"), source, range},
                 {},
                 {}},
                {QStringLiteral("mutool draw -r %1 -F pclm (raster PDF)").arg(dpi),
                 QStringLiteral("mutool"),
                 {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), resolution, QStringLiteral("-F"),
                  QStringLiteral("pclm"), QStringLiteral("-o"), dir.filePath(QStringLiteral("raster.pdf")), source,
                  range},
                 {},
                 {}},
        };
        const auto childCpuSeconds = []() {
            rusage usage {};
            getrusage(RUSAGE_CHILDREN, &usage);
            return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
                   + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        };
        for (int round = 0; round < rounds; ++round) {
            for (Run &run : runs) {
                QProcess process;
                process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                if (run.program == QCoreApplication::applicationFilePath())
                    process.setStandardOutputFile(QProcess::nullDevice());
                const double cpuBefore = childCpuSeconds();
                QElapsedTimer runClock;
                runClock.start();
                process.start(run.program, run.arguments);
                if (process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0) {
                    run.wall.append(runClock.nsecsElapsed() / 1e9);
                    run.cpu.append(childCpuSeconds() - cpuBefore);
                    out << run.label << ", whole process, round " << round + 1 << ": " << run.wall.last()
                        << " s, processor " << run.cpu.last() << " s\n";
                } else {
                    out << run.label << " did not run\n";
                }
                out.flush();
                for (const QString &name :
                     QDir(dir.path()).entryList({QStringLiteral("page*.jpg"), QStringLiteral("raster.pdf")}))
                    QFile::remove(dir.filePath(name));
            }
        }
        out << "medians of " << rounds << " rounds, " << pages << " pages:\n";
        for (const Run &run : runs) {
            if (run.wall.isEmpty())
                continue;
            const double wall = percentile(run.wall, 0.5);
            const double cpu = percentile(run.cpu, 0.5);
            out << "  " << run.label << ": " << wall << " s wall, " << pages / wall << " pages/s; processor " << cpu
                << " s, " << pages / cpu << " pages per processor-second\n";
        }
        out.flush();
    }
    const bool met = finalState == VyPDFPrintJobDone && peakAtEnd < 400.0 && peakAtEnd <= peakAtEarly * 1.1
                     && worstLateMs <= 50.0;
    out << "requirements (peak below 400 MiB and within 10 %, timer at most 50 ms late): " << (met ? "met" : "NOT met")
        << "\n";
    return met ? 0 : 2;
}
