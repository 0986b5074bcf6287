// Opening in the application: the time from opening a document in the
// document model (VyPDFDocument) to the first painted page of a
// VyPDFDocumentView (100 % zoom, asynchronous renderer), for documents of
// distinct pages (the scrolling benchmark's shapes) in a flat page tree (one
// node listing every page, as qpdf writes them) and a balanced one (at most
// 10 kids per node). Each file is opened once first, after it has been
// dropped from the system's file cache (the first open: cold file, a page
// tree this process has not seen), then --runs times more (default 5;
// reopening the file just opened) and the medians of those are printed.
//
//   xvfb-run -a bench_open [--runs R] [--tree flat|balanced|both] [pages...]
//
// Pages default to 100 500 1000 2000 4000.

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"
#include "VyPDFViewRenderer.h"

#include "VyBenchPages.h"
#include "VyBenchView.h"
#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Notes the end of every paint event of one widget.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    QWidget *watched = nullptr;
    qint64 lastPaintEndNs = -1;
    QElapsedTimer clock;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool result = QApplication::notify(receiver, event);
        if (receiver == watched && event->type() == QEvent::Paint)
            lastPaintEndNs = clock.nsecsElapsed();
        return result;
    }
};

// CPU time of the whole process (all threads), in milliseconds: on a
// loaded machine the wall clock also counts waiting for a processor.
double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Writes path's pages to disk and asks the system to drop them from its
// file cache, so the next open reads the file again.
void dropFromFileCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct OpenTimes
{
    double documentMs = -1; // the document model has opened the file
    double paintedMs = -1; // the first page's image has been painted
    double documentCpuMs = -1; // CPU time of the process for the same spans
    double paintedCpuMs = -1;
};

// Opens path in a view inside host and waits until page 0 is painted.
OpenTimes openOnce(TimingApplication &app, QWidget &host, VyCommandManager &root, const QString &path)
{
    OpenTimes t;
    const qint64 start = app.clock.nsecsElapsed();
    const double cpuStart = processCpuMs();
    VyPDFDocument *document = new VyPDFDocument(path, QString(), nullptr);
    t.documentMs = (app.clock.nsecsElapsed() - start) / 1e6;
    t.documentCpuMs = processCpuMs() - cpuStart;
    VyPDFDocumentView *view = new VyPDFDocumentView(&host, document, &root);
    VyPDFDocumentSingleView *single = view->currentSingleView();
    app.watched = single;
    host.layout()->addWidget(view);
    view->show();
    bool page0Done = false;
    QMetaObject::Connection connection;
    QElapsedTimer limit;
    limit.start();
    while (t.paintedMs < 0 && limit.elapsed() < 20000) {
        if (!connection) {
            if (auto *renderer = qobject_cast<VyPDFViewAsyncRenderer *>(single->renderer()))
                connection = QObject::connect(&renderer->pageRenderer(), &VyPDFAsyncPageRenderer::sRenderJobFinished,
                                              [&](VyPDFAsyncPageRenderer::RenderJob job) {
                                                  if (job.pageNr == 0 && job.valid)
                                                      page0Done = true;
                                              });
        }
        const qint64 before = app.lastPaintEndNs;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The first paint that ends after page 0's image has arrived.
        if (page0Done && app.lastPaintEndNs != before) {
            t.paintedMs = (app.lastPaintEndNs - start) / 1e6;
            t.paintedCpuMs = processCpuMs() - cpuStart;
        }
    }
    QObject::disconnect(connection);
    app.watched = nullptr;
    delete view; // and its document
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    int runs = 5;
    QString trees = QStringLiteral("both");
    QList<int> sizes;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == QLatin1String("--tree") && i + 1 < args.size())
            trees = args[++i];
        else
            sizes << args[i].toInt();
    }
    if (sizes.isEmpty())
        sizes = {100, 500, 1000, 2000, 4000};
    QTemporaryDir dir;
    if (runs < 1 || !VyPDFLibrary::instance()->initialize() || !dir.isValid()) {
        std::fprintf(stderr, "usage: bench_open [--runs R] [--tree flat|balanced|both] [pages...]\n");
        return 1;
    }
    vyBenchViewSettings();
    VyCommandManager root;
    QWidget host;
    vyBenchShowHost(host);
    app.clock.start();

    QTextStream out(stdout);
    out << "wall ms (CPU ms of the process); first: one open of the file out of the file cache;"
           " again: median of "
        << runs << " reopenings\n";
    out << "tree      pages  file MB   first: document opened  first: page painted  "
           "again: document opened  again: page painted\n";
    for (const QString &tree : {QStringLiteral("flat"), QStringLiteral("balanced")}) {
        if (trees != QLatin1String("both") && trees != tree)
            continue;
        for (int pages : qAsConst(sizes)) {
            const QString path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(tree).arg(pages));
            if (!vyBenchWritePdf(path, pages, VyBenchPageKind::Shapes, tree == QLatin1String("flat") ? 0 : 10)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            dropFromFileCache(path);
            const OpenTimes first = openOnce(app, host, root, path);
            QVector<double> opened, painted, openedCpu, paintedCpu;
            for (int r = 0; r < runs; ++r) {
                const OpenTimes t = openOnce(app, host, root, path);
                opened << t.documentMs;
                painted << t.paintedMs;
                openedCpu << t.documentCpuMs;
                paintedCpu << t.paintedCpuMs;
            }
            const auto cell = [](double wall, double cpu) {
                return QStringLiteral("%1 (%2)").arg(wall, 0, 'f', 1).arg(cpu, 0, 'f', 1);
            };
            out << qSetFieldWidth(8) << Qt::left << tree << qSetFieldWidth(7) << Qt::right << pages << qSetFieldWidth(8)
                << QString::number(QFileInfo(path).size() / 1e6, 'f', 1) << qSetFieldWidth(24)
                << cell(first.documentMs, first.documentCpuMs) << qSetFieldWidth(21)
                << cell(first.paintedMs, first.paintedCpuMs) << qSetFieldWidth(24)
                << cell(median(opened), median(openedCpu)) << qSetFieldWidth(21)
                << cell(median(painted), median(paintedCpu)) << qSetFieldWidth(0) << "\n";
            out.flush();
        }
    }
    return 0;
}
