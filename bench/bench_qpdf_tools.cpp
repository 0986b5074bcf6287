// The qpdf file tools against qpdf run directly, on the same argument lists,
// side by side in one run:
//   - probing 100 corpus PDFs (the password probe and the page count of each),
//     through VyQPDFInputProbe as the tools add files;
//   - merging them into one file, through the split and merge tool's argument
//     list and VyQPDFToolRun (argument file, progress parsing, temporary
//     output renamed at the end);
//   - reducing a file of about 50 MB made from corpus files with the
//     "Normal" and "Maximal" profiles, as the file size reducer runs it.
// qpdf run directly is started with posix_spawn and waited for, writing
// its output straight to the target. Every step runs --rounds times (3 by
// default), the two sides alternating which goes first; the medians are
// printed with their ratio.
//
//   bench_qpdf_tools [--corpus DIR] [--work DIR] [--rounds N]
#include "VyPDFSplitterMergerWidget.h"
#include "VyQPDFInputProbe.h"
#include "VyQPDFInvocation.h"
#include "VyQPDFOutputFile.h"
#include "VyQPDFSizeReduceParams.h"
#include "VyQPDFToolRun.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Runs qpdf with the arguments and waits; its standard output goes to
// p_output when given (else /dev/null), its errors to /dev/null. Returns the
// exit code, or -1.
int spawnQpdf(const QString &p_qpdf, const QStringList &p_arguments, QByteArray *p_output = nullptr)
{
    std::vector<QByteArray> storage {QFile::encodeName(p_qpdf)};
    for (const QString &argument : p_arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (p_output && pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (p_output) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (p_output) {
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t got = 0;
        while (spawned == 0 && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            p_output->append(buffer, int(got));
        close(pipeFds[0]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double median(std::vector<double> p_values)
{
    std::sort(p_values.begin(), p_values.end());
    return p_values.empty() ? 0.0 : p_values.at(p_values.size() / 2);
}

// Runs one qpdf task through the tools' run, writing p_target through a
// temporary file; seconds, or -1 when it failed.
double runThroughTool(const QString &p_qpdf, const QString &p_target,
                      const std::function<QStringList(const QString &)> &p_arguments)
{
    QElapsedTimer timer;
    timer.start();
    VyQPDFOutputFile output(VyQPDFOutputFile::NewFile, p_target);
    QString error;
    if (!output.prepare(&error))
        return -1;
    QTreeWidgetItem entry;
    VyQPDFToolRun run(p_qpdf, QStringLiteral("bench"));
    bool written = false;
    QObject::connect(&run, &VyQPDFToolRun::sEntryFinished,
                     [&written](QTreeWidgetItem *, bool p_written, const QString &) { written = p_written; });
    run.addTask(&entry, output, p_arguments(output.qpdfOutput()), false);
    QEventLoop loop;
    QObject::connect(&run, &VyQPDFToolRun::sFinished, &loop, &QEventLoop::quit);
    run.start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return written ? seconds : -1;
}

struct Row
{
    QString name;
    std::vector<double> ours;
    std::vector<double> direct;
};

QString joined(const std::vector<double> &p_values)
{
    QStringList texts;
    for (double value : p_values)
        texts << QString::number(value, 'f', 3);
    return texts.join(QLatin1Char(' '));
}

void printRow(const Row &p_row)
{
    const double ours = median(p_row.ours);
    const double direct = median(p_row.direct);
    std::printf("| %s | %.3f s | %.3f s | %.3f | %s / %s |\n", qPrintable(p_row.name), ours, direct,
                direct > 0 ? ours / direct : 0.0, qPrintable(joined(p_row.ours)), qPrintable(joined(p_row.direct)));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString corpus = QStringLiteral(VY_CORPUS_DIR);
    QString workFolder;
    int rounds = 3;
    QString only; // "probe", "merge" or "reduce": that step alone
    QString reduceInput; // a file to reduce instead of the one made here
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--corpus") && i + 1 < args.size())
            corpus = args.at(++i);
        else if (args.at(i) == QLatin1String("--work") && i + 1 < args.size())
            workFolder = args.at(++i);
        else if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--only") && i + 1 < args.size())
            only = args.at(++i);
        else if (args.at(i) == QLatin1String("--reduce-input") && i + 1 < args.size())
            reduceInput = args.at(++i);
        else {
            std::fprintf(stderr,
                         "usage: %s [--corpus DIR] [--work DIR] [--rounds N] [--only probe|merge|reduce] "
                         "[--reduce-input FILE]\n",
                         argv[0]);
            return 2;
        }
    }
    const QString qpdf = VyQPDFInvocation::findProgram();
    if (qpdf.isEmpty()) {
        std::fprintf(stderr, "qpdf is not installed\n");
        return 1;
    }
    QTemporaryDir temporary(workFolder.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench-qpdf-XXXXXX")
                                                 : workFolder + QStringLiteral("/bench-qpdf-XXXXXX"));
    const QDir work(temporary.path());

    // 100 corpus files that open without a password and have pages.
    QStringList candidates;
    QDirIterator it(corpus, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        candidates << it.next();
    candidates.sort();
    QStringList files;
    for (const QString &file : qAsConst(candidates)) {
        QByteArray pages;
        const int probe = spawnQpdf(qpdf, {QStringLiteral("--requires-password"), file});
        if ((probe == 2 || probe == 3) && spawnQpdf(qpdf, {"--warning-exit-0", "--show-npages", file}, &pages) == 0
            && pages.trimmed().toInt() > 0)
            files << file;
        if (files.size() == 100)
            break;
    }
    std::printf("%d corpus files, %d rounds, qpdf %s\n", int(files.size()), rounds, qPrintable(qpdf));
    if (files.size() < 100) {
        std::fprintf(stderr, "the corpus has fewer than 100 usable files\n");
        return 1;
    }

    // A file of about 50 MB: the largest clean corpus files, merged, three
    // times over (unless one is given).
    const bool makeBig = reduceInput.isEmpty() && (only.isEmpty() || only == QLatin1String("reduce"));
    QString big = reduceInput;
    if (makeBig) {
        QStringList bySize = candidates;
        std::sort(bySize.begin(), bySize.end(),
                  [](const QString &a, const QString &b) { return QFileInfo(a).size() > QFileInfo(b).size(); });
        const QString part = work.filePath(QStringLiteral("part.pdf"));
        QStringList partArgs {QStringLiteral("--empty"), QStringLiteral("--pages")};
        qint64 partSize = 0;
        for (const QString &file : qAsConst(bySize)) {
            // Only files qpdf finds clean: one damaged input fails the whole merge.
            if (partSize >= 21 * 1048576 || spawnQpdf(qpdf, {QStringLiteral("--check"), file}) != 0)
                continue;
            partArgs << file << QStringLiteral("1-z");
            partSize += QFileInfo(file).size();
        }
        spawnQpdf(qpdf, partArgs << QStringLiteral("--") << part);
        QStringList bigArgs {QStringLiteral("--empty"), QStringLiteral("--pages")};
        for (int copy = 0; copy < 3; ++copy) {
            const QString name = work.filePath(QStringLiteral("part%1.pdf").arg(copy));
            QFile::copy(part, name);
            bigArgs << name << QStringLiteral("1-z");
        }
        big = work.filePath(QStringLiteral("big.pdf"));
        spawnQpdf(qpdf, bigArgs << QStringLiteral("--") << big);
    }
    std::printf("reduction input: %.1f MB\n", QFileInfo(big).size() / 1048576.0);

    // The merge's argument list, as the split and merge tool builds it for an
    // output linking every file with "1-e".
    VyPDFSplitterMergerWidget tool;
    QTreeWidgetItem merged;
    for (const QString &file : qAsConst(files)) {
        QByteArray pages;
        spawnQpdf(qpdf, {"--warning-exit-0", "--show-npages", file}, &pages);
        auto *link = new QTreeWidgetItem(&merged);
        link->setData(0, VyPDFSplitterMergerWidget::PathRole, file);
        link->setData(0, VyPDFSplitterMergerWidget::PageCountRole, pages.trimmed().toInt());
        link->setData(0, VyPDFSplitterMergerWidget::EncryptedRole, false);
        link->setData(0, VyPDFSplitterMergerWidget::PageSelectionRole, QStringLiteral("1-e"));
    }
    auto mergeArguments = [&](const QString &p_target) { return tool.outputArguments(&merged, p_target); };

    Row probing {QStringLiteral("probe 100 files (200 qpdf runs)"), {}, {}};
    Row merging {QStringLiteral("merge 100 files"), {}, {}};
    Row normal {QStringLiteral("reduce, Normal"), {}, {}};
    Row maximal {QStringLiteral("reduce, Maximal"), {}, {}};
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            const bool ours = (side == 0) == oursFirst;
            // Probing.
            QElapsedTimer timer;
            timer.start();
            if (!only.isEmpty() && only != QLatin1String("probe")) {
            } else if (ours) {
                QStringList rejected;
                VyQPDFInputProbe::probe(nullptr, qpdf, files, QStringLiteral("Checking"), QStringLiteral("Counting"),
                                        &rejected);
                probing.ours.push_back(timer.nsecsElapsed() / 1e9);
            } else {
                for (const QString &file : qAsConst(files))
                    spawnQpdf(qpdf, VyQPDFInvocation::passwordProbeArguments(file));
                for (const QString &file : qAsConst(files)) {
                    QByteArray output;
                    spawnQpdf(qpdf, VyQPDFInvocation::pageCountArguments(std::nullopt, file), &output);
                }
                probing.direct.push_back(timer.nsecsElapsed() / 1e9);
            }

            // Merging and reducing; outputs go after each run.
            struct Step
            {
                Row *row;
                std::function<QStringList(const QString &)> arguments;
            };
            const VyQPDFSizeReduceParams normalParams =
                    VyQPDFSizeReduceParams::forProfile(VyQPDFSizeReduceProfileNormal);
            const VyQPDFSizeReduceParams maximalParams =
                    VyQPDFSizeReduceParams::forProfile(VyQPDFSizeReduceProfileMaximal);
            const QStringList progress {QStringLiteral("--progress")};
            const Step steps[] = {{&merging, mergeArguments},
                                  {&normal,
                                   [&](const QString &p_target) {
                                       return normalParams.buildQPDFArguments(progress, big, std::nullopt, p_target);
                                   }},
                                  {&maximal, [&](const QString &p_target) {
                                       return maximalParams.buildQPDFArguments(progress, big, std::nullopt, p_target);
                                   }}};
            for (const Step &step : steps) {
                const bool isMerge = step.row == &merging;
                if (!only.isEmpty() && only != QLatin1String(isMerge ? "merge" : "reduce"))
                    continue;
                const QString target = work.filePath(QStringLiteral("output.pdf"));
                QFile::remove(target);
                if (ours) {
                    step.row->ours.push_back(runThroughTool(qpdf, target, step.arguments));
                } else {
                    QElapsedTimer stepTimer;
                    stepTimer.start();
                    const int code = spawnQpdf(qpdf, step.arguments(target));
                    step.row->direct.push_back(code == 0 || code == 3 ? stepTimer.nsecsElapsed() / 1e9 : -1);
                }
                QFile::remove(target);
            }
        }
    }

    std::printf("\n| step | tools (median) | qpdf directly (median) | ratio | every round: tools / qpdf |\n"
                "|---|---|---|---|---|\n");
    for (const Row &row : {probing, merging, normal, maximal}) {
        if (!row.ours.empty())
            printRow(row);
    }
    return 0;
}
