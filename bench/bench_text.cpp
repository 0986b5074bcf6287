// Text extraction and search benchmarks.
//
//   bench_text [--no-reference] file.pdf...
//     Builds the text page of every page and reads its text
//     (FPDFText_LoadPage, FPDFText_GetText) and reports the time against
//     one "mutool draw -F txt" process over the same files. Per file it
//     prints the word agreement (F1 over the multisets of words split at
//     white space) of the engine's text with pdftotext's and mutool's, and
//     of the two tools with each other; "ordinary" files are those with 50
//     words or more on which the two tools agree at 0.98 or better.
//
//   bench_text --dump file.pdf
//     Prints the engine's text of the file.
//
//   bench_text --search WORD file.pdf
//     Opens the file as a document of the document model and searches it
//     for WORD from the first page until the search finishes; reports the
//     time and the peak memory against "mutool draw -F txt" on the file.
//
//   bench_text --search-files [--rounds R] WORD file.pdf...
//     The same search through every file, as one whole process of this
//     program (--search-only), against "pdftotext FILE -" piped to
//     "grep -c -i -F WORD" for each file (two processes a file, no shell);
//     the two sides alternate R times (3 by default), with wall and
//     processor time (the children's user and system time) per run and the
//     medians.
//
//   bench_text --search-only WORD file.pdf...
//     Our side of --search-files: searches the files one after the other.
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFTextSearch.h"

#include <fpdf_text.h>
#include <fpdfview.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMiB(int p_who)
{
    rusage ru {};
    getrusage(p_who, &ru);
    return ru.ru_maxrss / 1024.0;
}

// Processor time (user and system) of this process or its children, in
// seconds: on a busy machine a fairer measure than the wall clock.
double cpuSeconds(int p_who)
{
    rusage ru {};
    getrusage(p_who, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Where the engine's time goes: opening and closing documents, loading
// pages, building their text pages, reading the text.
struct Phases
{
    qint64 open = 0, page = 0, textPage = 0, text = 0, close = 0;
};

// The engine's text of every page of a file, pages joined by line feeds.
QString engineText(const QString &p_path, int *p_pages, Phases &p_phases)
{
    QElapsedTimer clock;
    clock.start();
    auto lap = [&clock](qint64 &p_phase) { p_phase += clock.nsecsElapsed(), clock.restart(); };
    FPDF_DOCUMENT doc = FPDF_LoadDocument(p_path.toUtf8().constData(), nullptr);
    lap(p_phases.open);
    if (!doc)
        return QString();
    QString text;
    const int count = FPDF_GetPageCount(doc);
    for (int i = 0; i < count; ++i) {
        clock.restart();
        FPDF_PAGE page = FPDF_LoadPage(doc, i);
        lap(p_phases.page);
        if (!page)
            continue;
        FPDF_TEXTPAGE tp = FPDFText_LoadPage(page);
        const int n = FPDFText_CountChars(tp);
        lap(p_phases.textPage);
        if (n > 0) {
            QVector<unsigned short> buffer(2 * n + 2);
            const int written = FPDFText_GetText(tp, 0, n, buffer.data());
            if (written > 1)
                text += QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()), written - 1);
        }
        text += '\n';
        lap(p_phases.text);
        FPDFText_ClosePage(tp);
        FPDF_ClosePage(page);
        lap(p_phases.close);
        ++*p_pages;
    }
    clock.restart();
    FPDF_CloseDocument(doc);
    lap(p_phases.close);
    return text;
}

// Output of a tool, or a null string when it fails or takes too long.
QString toolOutput(const QString &p_program, const QStringList &p_arguments, int p_timeoutMs = 60000)
{
    QProcess p;
    p.start(p_program, p_arguments);
    if (!p.waitForFinished(p_timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QHash<QString, int> words(const QString &p_text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, int> counts;
    for (const QString &w : p_text.split(space, Qt::SkipEmptyParts))
        ++counts[w];
    return counts;
}

int total(const QHash<QString, int> &p_words)
{
    int n = 0;
    for (int c : p_words)
        n += c;
    return n;
}

double f1(const QHash<QString, int> &p_a, const QHash<QString, int> &p_b)
{
    const int a = total(p_a), b = total(p_b);
    if (a == 0 && b == 0)
        return 1.0;
    int common = 0;
    for (auto it = p_a.cbegin(); it != p_a.cend(); ++it)
        common += std::min(it.value(), p_b.value(it.key()));
    return a + b == 0 ? 0.0 : 2.0 * common / (a + b);
}

int runText(const QStringList &p_files, bool p_reference)
{
    FPDF_InitLibrary();
    QElapsedTimer timer;
    timer.start();
    int pages = 0;
    QStringList texts;
    Phases phases;
    for (const QString &file : p_files)
        texts << engineText(file, &pages, phases);
    const double engineSeconds = timer.nsecsElapsed() / 1e9;
    FPDF_DestroyLibrary();
    const double engineCpu = cpuSeconds(RUSAGE_SELF);
    std::printf("engine: %d files, %d pages in %.2f s (processor %.2f s), peak memory %.1f MB\n", int(p_files.size()),
                pages, engineSeconds, engineCpu, peakMiB(RUSAGE_SELF));
    std::printf("  open %.2f s, load pages %.2f s, text pages %.2f s, text %.2f s, close %.2f s\n", phases.open / 1e9,
                phases.page / 1e9, phases.textPage / 1e9, phases.text / 1e9, phases.close / 1e9);
    if (!p_reference)
        return 0;
    timer.restart();
    QStringList all {"draw", "-q", "-F", "txt", "-o", "/dev/null"};
    all += p_files;
    toolOutput("mutool", all, 1200000);
    const double mutoolSeconds = timer.nsecsElapsed() / 1e9;
    const double mutoolCpu = cpuSeconds(RUSAGE_CHILDREN);
    std::printf("mutool draw -F txt: %.2f s (processor %.2f s); ratio engine/mutool %.2f (processor %.2f)\n",
                mutoolSeconds, mutoolCpu, mutoolSeconds > 0 ? engineSeconds / mutoolSeconds : 0.0,
                mutoolCpu > 0 ? engineCpu / mutoolCpu : 0.0);

    std::printf("\n%-44s %7s %7s %8s %8s %8s\n", "file", "words", "ptt", "ours/ptt", "ours/mu", "ptt/mu");
    QVector<double> ordinary;
    QStringList below;
    for (int i = 0; i < p_files.size(); ++i) {
        const QString ptt = toolOutput("pdftotext", {"-q", "-enc", "UTF-8", p_files.at(i), "-"});
        const QString mu = toolOutput("mutool", {"draw", "-q", "-F", "txt", "-o", "-", p_files.at(i)});
        if (ptt.isNull() || mu.isNull())
            continue;
        const QHash<QString, int> ours = words(texts.at(i)), w1 = words(ptt), w2 = words(mu);
        const double a = f1(ours, w1), b = f1(ours, w2), tools = f1(w1, w2);
        const QString name = QFileInfo(p_files.at(i)).fileName();
        std::printf("%-44s %7d %7d %8.3f %8.3f %8.3f\n", qPrintable(name.left(44)), total(ours), total(w1), a, b,
                    tools);
        if (total(w1) >= 50 && tools >= 0.98) {
            ordinary << a;
            if (a < 0.97)
                below << name;
        }
    }
    std::sort(ordinary.begin(), ordinary.end());
    const double median = ordinary.isEmpty() ? 0 : ordinary.at(ordinary.size() / 2);
    std::printf("\nordinary files: %d, median agreement with pdftotext %.4f, below 0.97: %d %s\n", int(ordinary.size()),
                median, int(below.size()), qPrintable(below.join(' ')));
    return 0;
}

int runSearch(const QString &p_word, const QString &p_file)
{
    VyPDFLibrary::instance()->initialize();
    QElapsedTimer timer;
    timer.start();
    int matches = 0;
    {
        VyPDFDocument document(p_file, QString(), nullptr);
        if (!document.isLoaded()) {
            std::printf("cannot open %s\n", qPrintable(p_file));
            return 1;
        }
        VyPDFDocumentTextSearchResult state(p_word, 0, 0);
        while (document.searchText(state, false, false, true, nullptr))
            ++matches;
        std::printf("search for \"%s\": %d matches, finished %d, wraps %d\n", qPrintable(p_word), matches,
                    int(state.isFinished()), state.wraps);
    }
    const double searchSeconds = timer.nsecsElapsed() / 1e9;
    const double searchCpu = cpuSeconds(RUSAGE_SELF);
    std::printf("search: %.2f s (processor %.2f s), peak memory %.1f MB\n", searchSeconds, searchCpu,
                peakMiB(RUSAGE_SELF));
    VyPDFLibrary::instance()->shutdown();
    timer.restart();
    toolOutput("mutool", {"draw", "-q", "-F", "txt", "-o", "/dev/null", p_file}, 1200000);
    const double mutoolSeconds = timer.nsecsElapsed() / 1e9;
    const double mutoolCpu = cpuSeconds(RUSAGE_CHILDREN);
    std::printf("mutool draw -F txt: %.2f s (processor %.2f s), peak memory %.1f MB; ratio search/mutool %.2f "
                "(processor %.2f)\n",
                mutoolSeconds, mutoolCpu, peakMiB(RUSAGE_CHILDREN),
                mutoolSeconds > 0 ? searchSeconds / mutoolSeconds : 0.0, mutoolCpu > 0 ? searchCpu / mutoolCpu : 0.0);
    return 0;
}

// Searches every file for the word as runSearch does; the matches found.
int searchFiles(const QString &p_word, const QStringList &p_files)
{
    VyPDFLibrary::instance()->initialize();
    int matches = 0;
    for (const QString &file : p_files) {
        VyPDFDocument document(file, QString(), nullptr);
        if (!document.isLoaded())
            continue;
        VyPDFDocumentTextSearchResult state(p_word, 0, 0);
        while (document.searchText(state, false, false, true, nullptr))
            ++matches;
    }
    VyPDFLibrary::instance()->shutdown();
    return matches;
}

double median(QVector<double> p_values)
{
    if (p_values.isEmpty())
        return 0.0;
    std::sort(p_values.begin(), p_values.end());
    return p_values.at(p_values.size() / 2);
}

int runSearchFiles(const QString &p_word, const QStringList &p_files, int p_rounds)
{
    QVector<double> oursWall, oursCpu, peerWall, peerCpu;
    for (int round = 0; round < p_rounds; ++round) {
        double cpu = cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer clock;
        clock.start();
        QProcess self;
        self.start(QCoreApplication::applicationFilePath(), QStringList {"--search-only", p_word} + p_files);
        if (!self.waitForFinished(-1) || self.exitStatus() != QProcess::NormalExit || self.exitCode() != 0) {
            std::printf("our search did not run\n");
            return 1;
        }
        oursWall << clock.nsecsElapsed() / 1e9;
        oursCpu << cpuSeconds(RUSAGE_CHILDREN) - cpu;
        const QString oursOut = QString::fromUtf8(self.readAllStandardOutput()).trimmed();

        cpu = cpuSeconds(RUSAGE_CHILDREN);
        clock.restart();
        int lines = 0;
        for (const QString &file : p_files) {
            QProcess text;
            QProcess grep;
            text.setStandardOutputProcess(&grep);
            text.start("pdftotext", {"-q", file, "-"});
            grep.start("grep", {"-c", "-i", "-F", p_word});
            text.waitForFinished(-1);
            grep.waitForFinished(-1);
            lines += QString::fromUtf8(grep.readAllStandardOutput()).trimmed().toInt();
        }
        peerWall << clock.nsecsElapsed() / 1e9;
        peerCpu << cpuSeconds(RUSAGE_CHILDREN) - cpu;
        std::printf("round %d: ours %.2f s (processor %.2f s, %s); pdftotext | grep %.2f s (processor %.2f s, %d "
                    "lines)\n",
                    round + 1, oursWall.last(), oursCpu.last(), qPrintable(oursOut), peerWall.last(), peerCpu.last(),
                    lines);
    }
    std::printf("%d files, medians of %d rounds: ours %.2f s (processor %.2f s), pdftotext | grep %.2f s (processor "
                "%.2f s); ratio %.2f (processor %.2f)\n",
                int(p_files.size()), p_rounds, median(oursWall), median(oursCpu), median(peerWall), median(peerCpu),
                median(oursWall) / qMax(1e-9, median(peerWall)), median(oursCpu) / qMax(1e-9, median(peerCpu)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 3 && args.first() == "--search-only") {
        std::printf("%d matches\n", searchFiles(args.at(1), args.mid(2)));
        return 0;
    }
    if (args.size() >= 3 && args.first() == "--search-files") {
        int rounds = 3;
        args.removeFirst();
        if (args.size() >= 2 && args.first() == "--rounds") {
            rounds = qMax(1, args.at(1).toInt());
            args = args.mid(2);
        }
        if (args.size() < 2)
            return 2;
        return runSearchFiles(args.first(), args.mid(1), rounds);
    }
    if (args.size() >= 3 && args.first() == "--search")
        return runSearch(args.at(1), args.at(2));
    if (args.size() == 2 && args.first() == "--dump") {
        // The engine's text of the file, to compare it with the tools'.
        FPDF_InitLibrary();
        int pages = 0;
        Phases phases;
        std::fputs(engineText(args.at(1), &pages, phases).toUtf8().constData(), stdout);
        FPDF_DestroyLibrary();
        return 0;
    }
    bool reference = true;
    if (!args.isEmpty() && args.first() == "--no-reference") {
        reference = false;
        args.removeFirst();
    }
    if (args.isEmpty()) {
        std::printf("usage: bench_text [--no-reference] file.pdf... | bench_text --search WORD file.pdf | bench_text "
                    "--dump file.pdf\n");
        return 2;
    }
    return runText(args, reference);
}
