// Start of the whole program to its first page on the screen: writes
// documents of 40 and 4,000 A4 pages (page 1 of each on a magenta ground)
// and starts the program with one of them as its argument, in turn, on the
// X display the benchmark runs on (Xvfb). From the exec it reads five rows
// across the screen every 2 ms (the X server's own pixels, as a user would
// see them) and reports when anything first changed there (splash or
// window) and when the page's magenta first showed. The program is then
// ended with SIGTERM. Every start uses one fresh profile (HOME and the XDG
// folders in a temporary folder) that the first start, not counted, fills:
// its font scan and settings are warm for the rest, as on a user's machine.
// Several --program take turns start by start (two builds side by side).
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_startup [--runs R] [--program PATH]... [pages...]
#include "VyBenchPages.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point p_start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - p_start).count();
}

// Five full-width rows of the screen at a fifth to four fifths of its height.
QVector<QImage> screenRows(QScreen *p_screen)
{
    QVector<QImage> rows;
    const QRect g = p_screen->geometry();
    for (int k = 1; k <= 5; ++k)
        rows.append(p_screen->grabWindow(0, g.x(), g.y() + g.height() * k / 6, g.width(), 1).toImage());
    return rows;
}

int magentaPixels(const QVector<QImage> &p_rows)
{
    int count = 0;
    for (const QImage &row : p_rows)
        for (int x = 0; x < row.width(); ++x) {
            const QRgb c = row.pixel(x, 0);
            count += qRed(c) > 240 && qGreen(c) < 16 && qBlue(c) > 240;
        }
    return count;
}

struct Start
{
    double shown = -1; // ms to the first change on the screen
    double page = -1; // ms to the first page's pixels
};

Start startOnce(QScreen *p_screen, const std::string &p_program, const QString &p_file)
{
    Start result;
    const QVector<QImage> before = screenRows(p_screen);
    std::string file = QFile::encodeName(p_file).toStdString();
    std::string program = p_program;
    char *argv[] = {program.data(), file.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return result;
    while (msSince(start) < 20000) {
        const double at = msSince(start);
        const QVector<QImage> rows = screenRows(p_screen);
        if (result.shown < 0 && rows != before)
            result.shown = at;
        if (magentaPixels(rows) >= 64) {
            result.page = at;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        usleep(2000);
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // The next start begins on the same screen as this one did.
    for (int i = 0; i < 500 && screenRows(p_screen) != before; ++i)
        usleep(10000);
    return result;
}

double median(std::vector<double> p_values)
{
    if (p_values.empty())
        return -1;
    std::sort(p_values.begin(), p_values.end());
    return p_values[p_values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    int runs = 5;
    std::vector<std::string> programs;
    std::vector<int> pageCounts;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--program") && i + 1 < argc)
            programs.push_back(argv[++i]);
        else
            pageCounts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (pageCounts.empty())
        pageCounts = {40, 4000};
    if (programs.empty())
        programs.push_back(
                QFile::encodeName(QCoreApplication::applicationDirPath() + "/PDFQuillmarkPro").toStdString());
    QScreen *screen = QGuiApplication::primaryScreen();
    QTemporaryDir dir;
    for (const std::string &program : programs)
        if (!screen || !dir.isValid() || access(program.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "needs an X display, a temporary folder and the program (%s)\n", program.c_str());
            return 1;
        }

    QStringList files;
    for (int pages : pageCounts) {
        VyTestPdfWriter pdf;
        for (int i = 0; i < pages; ++i)
            pdf.addPage("/MediaBox [0 0 595 842]",
                        (i == 0 ? QByteArray("1 0 1 rg 0 0 595 842 re f\n") : QByteArray()) + vyBenchPageContent(i),
                        VyTestPdfWriter::Flate);
        files.append(dir.filePath(QStringLiteral("p%1.pdf").arg(pages)));
        if (!pdf.write(files.last()))
            return 1;
    }
    const QString profile = dir.filePath(QStringLiteral("home"));
    for (const char *sub : {"", "/config", "/data", "/cache", "/run"})
        QDir().mkpath(profile + QLatin1String(sub));
    QFile::setPermissions(profile + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(profile));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(profile + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(profile + "/cache"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(profile + "/run"));

    // By program, then by file.
    const size_t cases = programs.size() * size_t(files.size());
    std::vector<std::vector<double>> shown(cases), page(cases);
    for (int r = 0; r <= runs; ++r) { // start 0 fills the profile
        for (int f = 0; f < files.size(); ++f) {
            for (size_t p = 0; p < programs.size(); ++p) {
                const Start s = startOnce(screen, programs[p], files[f]);
                std::printf("%s %5d pages, program %zu: first pixels %7.1f ms, first page %7.1f ms%s\n",
                            r == 0 ? "first start" : "start      ", pageCounts[size_t(f)], p + 1, s.shown, s.page,
                            s.page < 0 ? " (no page seen)" : "");
                std::fflush(stdout);
                if (r == 0 || s.page < 0)
                    continue;
                shown[p * size_t(files.size()) + size_t(f)].push_back(s.shown);
                page[p * size_t(files.size()) + size_t(f)].push_back(s.page);
            }
        }
    }
    for (size_t p = 0; p < programs.size(); ++p)
        for (int f = 0; f < files.size(); ++f) {
            const size_t c = p * size_t(files.size()) + size_t(f);
            std::printf("median of %zu: %s, %d pages, first pixels %.1f ms, first page %.1f ms\n", page[c].size(),
                        programs[p].c_str(), pageCounts[size_t(f)], median(shown[c]), median(page[c]));
        }
    return 0;
}
