// Scrolling benchmark of the single view: opens a generated 500-page PDF in
// a document view at 100 % zoom with the asynchronous renderer, steps through
// it page by page and times every paint event of the single view in the GUI
// thread, the page latency (from "go to page" to the end of the paint that
// shows the page's rendered image) and the time from opening to the first
// painted page image. --text uses pages of 60 lines of text instead of
// shapes.
// Run under an X server, e.g.: xvfb-run -a build/bin/bench_view_scroll [--text] [pages]

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"
#include "VyPDFViewRenderer.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "VyBenchPages.h"
#include "VyBenchView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>

namespace {

// Times every paint event delivered to one widget.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    QWidget *watched = nullptr;
    QVector<double> paintMs;
    QElapsedTimer clock;
    qint64 lastPaintEndNs = -1;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (receiver != watched || event->type() != QEvent::Paint)
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        paintMs.append(timer.nsecsElapsed() / 1e6);
        lastPaintEndNs = clock.nsecsElapsed();
        return result;
    }
};

double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int index = std::min(int(values.size() * p), values.size() - 1);
    return values[index];
}

} // namespace

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    app.clock.start();
    int pages = 500;
    VyBenchPageKind kind = VyBenchPageKind::Shapes;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--text")
            kind = VyBenchPageKind::Text;
        else
            pages = QByteArray(argv[i]).toInt();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scroll.pdf"));
    if (pages < 2 || !VyPDFLibrary::instance()->initialize() || !vyBenchWritePdf(path, pages, kind)) {
        std::fprintf(stderr, "cannot set up the engine or the test file\n");
        return 1;
    }
    vyBenchViewSettings();
    VyCommandManager root;
    QWidget host;
    vyBenchShowHost(host);

    QElapsedTimer openTimer;
    openTimer.start();
    VyPDFDocument *document = new VyPDFDocument(path, QString(), nullptr);
    const double openMs = openTimer.nsecsElapsed() / 1e6;
    VyPDFDocumentView *view = new VyPDFDocumentView(&host, document, &root);
    const double viewMs = openTimer.nsecsElapsed() / 1e6;
    VyPDFDocumentSingleView *single = view->currentSingleView();
    app.watched = single;
    host.layout()->addWidget(view);
    view->show();

    // First page: until a finished image of page 0 has been painted.
    double firstPageMs = -1;
    bool page0Drawn = false;
    QMetaObject::Connection connection;
    while (firstPageMs < 0 && openTimer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto *renderer = qobject_cast<VyPDFViewAsyncRenderer *>(single->renderer());
        if (renderer && !connection) {
            connection = QObject::connect(&renderer->pageRenderer(), &VyPDFAsyncPageRenderer::sRenderJobFinished,
                                          [&](VyPDFAsyncPageRenderer::RenderJob job) {
                                              if (job.pageNr == 0 && job.valid)
                                                  page0Drawn = true;
                                          });
        }
        if (page0Drawn) {
            single->repaint();
            firstPageMs = openTimer.nsecsElapsed() / 1e6;
        }
    }
    QObject::disconnect(connection);
    app.paintMs.clear();

    // Page latency: from "go to page" to the end of the first paint after
    // the page's image arrived.
    int arrivedPage = -1;
    qint64 arrivedNs = -1;
    auto *asyncRenderer = qobject_cast<VyPDFViewAsyncRenderer *>(single->renderer());
    if (asyncRenderer)
        connection = QObject::connect(&asyncRenderer->pageRenderer(), &VyPDFAsyncPageRenderer::sRenderJobFinished,
                                      [&](VyPDFAsyncPageRenderer::RenderJob job) {
                                          // Pages drawn ahead are not shown yet.
                                          if (job.valid && !job.readAhead && job.pageNr != arrivedPage) {
                                              arrivedPage = job.pageNr;
                                              arrivedNs = app.clock.nsecsElapsed();
                                          }
                                      });
    QVector<double> latencyMs;
    QElapsedTimer total;
    total.start();
    for (int page = 1; page < pages; ++page) {
        arrivedPage = -1;
        const qint64 start = app.clock.nsecsElapsed();
        single->gotoPage(3, -1, true, true, false);
        bool shown = false;
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 2000 && !shown) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The first paint that ended after the page's image arrived.
            if (arrivedPage == page && app.lastPaintEndNs > arrivedNs) {
                latencyMs << (app.lastPaintEndNs - start) / 1e6;
                shown = true;
            }
        }
        // Let the view settle, as a user pausing briefly would.
        while (step.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double seconds = total.elapsed() / 1000.0;
    QObject::disconnect(connection);

    QTextStream out(stdout);
    out << "pages " << pages << ", paint events " << app.paintMs.size() << ", scroll time " << seconds << " s\n";
    out << "paint ms: median " << percentile(app.paintMs, 0.5) << ", p95 " << percentile(app.paintMs, 0.95) << ", max "
        << percentile(app.paintMs, 1.0) << "\n";
    out << "page latency ms (go to page -> painted, " << latencyMs.size() << " pages): median "
        << percentile(latencyMs, 0.5) << ", p95 " << percentile(latencyMs, 0.95) << ", max "
        << percentile(latencyMs, 1.0) << "\n";
    out << "first page painted " << firstPageMs << " ms after opening began (document opened at " << openMs
        << " ms, view built at " << viewMs << " ms; " << firstPageMs - openMs << " ms from the open document)\n";
    return 0;
}
