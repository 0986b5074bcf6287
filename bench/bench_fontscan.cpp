// Font scan benchmark: builds a folder of N font files (links to the
// installed fonts under distinct names), then times in one run
//   - fontconfig's "fc-cache -f" over that folder (its cold scan),
//   - the font database's cold scan (no scan cache yet),
//   - the font database's warm scan (scan cache in place),
//   - "fc-list" over that folder with fontconfig's cache warm,
// and reports the heap the database holds. fontconfig runs with a private
// configuration that names only the folder and a private cache folder.
//
//   bench_fontscan [--files N] [--runs R] [--keep]
#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyPDFLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

double median(std::vector<double> p_values)
{
    std::sort(p_values.begin(), p_values.end());
    return p_values.empty() ? 0.0 : p_values[p_values.size() / 2];
}

// Milliseconds one run of the program took; -1 when it failed.
double timeProgram(const QString &p_program, const QStringList &p_arguments, const QString &p_config)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), p_config);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(p_program, p_arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

long heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return long(info.uordblks + info.hblkhd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 1000;
    int runs = 5;
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--files") && i + 1 < args.size())
            files = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--keep"))
            keep = true;
    }

    // The installed font files, cycled through under distinct names.
    QStringList installed;
    QDirIterator it(QStringLiteral("/usr/share/fonts"),
                    {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"), QStringLiteral("*.t1"),
                     QStringLiteral("*.pfb")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        installed << it.next();
    installed.sort();
    if (installed.isEmpty()) {
        std::fprintf(stderr, "no installed fonts under /usr/share/fonts\n");
        return 1;
    }
    QTemporaryDir work;
    work.setAutoRemove(!keep);
    const QString folder = work.filePath(QStringLiteral("fonts"));
    QDir().mkpath(folder);
    qint64 bytes = 0;
    for (int i = 0; i < files; ++i) {
        const QFileInfo source(installed.at(i % installed.size()));
        const QString link =
                QStringLiteral("%1/f%2-%3").arg(folder).arg(i, 4, 10, QLatin1Char('0')).arg(source.fileName());
        QFile::link(source.filePath(), link);
        bytes += source.size();
        // Read once so that neither scanner pays for the disk.
        QFile file(source.filePath());
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) { }
    }
    const QString config = work.filePath(QStringLiteral("fonts.conf"));
    {
        QFile conf(config);
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                  "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                           .arg(folder, work.filePath(QStringLiteral("fccache")))
                           .toUtf8());
    }
    std::printf("%d font files (%d distinct installed files, %.1f MB), %d runs each\n", files,
                int(std::min<qsizetype>(files, installed.size())), double(bytes) / 1e6, runs);

    VyPDFLibrary::instance()->initialize();
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    VyFTFontScanSources sources;
    sources.folders = QStringList(folder);
    sources.cacheFile = work.filePath(QStringLiteral("cache/fontscan.cache"));

    std::vector<double> fcCache, cold, warm, fcList;
    int faces = 0;
    long held = 0;
    for (int run = 0; run < runs; ++run) {
        QDir(work.filePath(QStringLiteral("fccache"))).removeRecursively();
        fcCache.push_back(timeProgram(QStringLiteral("fc-cache"), {QStringLiteral("-f")}, config));
        QFile::remove(sources.cacheFile);
        QElapsedTimer timer;
        timer.start();
        {
            VyFTFontDatabase db(library, nullptr, sources);
            cold.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const long before = heapBytes();
        timer.restart();
        auto *db = new VyFTFontDatabase(library, nullptr, sources);
        warm.push_back(double(timer.nsecsElapsed()) / 1e6);
        held = heapBytes() - before;
        faces = db->faces().size();
        delete db;
        fcList.push_back(timeProgram(QStringLiteral("fc-list"), {}, config));
    }
    FT_Done_FreeType(library);
    VyPDFLibrary::instance()->shutdown();

    std::printf("faces listed: %d (+ %d standard)\n", faces, 14);
    std::printf("cold scan:  database %8.1f ms   fc-cache -f %8.1f ms   ratio %.2f\n", median(cold), median(fcCache),
                median(cold) / median(fcCache));
    std::printf("warm scan:  database %8.1f ms   fc-list     %8.1f ms   ratio %.2f\n", median(warm), median(fcList),
                median(warm) / median(fcList));
    std::printf("database holds %.2f MB of heap\n", double(held) / 1e6);
    if (keep)
        std::printf("kept %s\n", qPrintable(work.path()));
    return 0;
}
