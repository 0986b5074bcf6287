// Scrolling benchmark of the single view: opens a generated 500-page PDF in
// a document view at 100 % zoom with the asynchronous renderer, steps through
// it page by page, then jumps to 100 random pages (fixed seed), and times
// every paint event of the single view in the GUI thread, the page latency
// (from "go to page" to the end of the paint that shows the page's rendered
// image; stepping and jumping apart) and the time from opening to the first
// painted page image. --text uses pages of 60 lines of text instead of
// shapes.
// Run under an X server, e.g.: xvfb-run -a build/bin/bench_view_scroll [--text] [pages]

#include "VyPDFAsyncPageRenderer.h"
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
#include <random>
#include <vector>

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
        lastPaintEndNs = VyPDFAsyncPageRenderer::now();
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

// One page's time from "go to page" to painted, by stage (milliseconds).
struct VyBenchStages
{
    static constexpr int Count = 8;
    double ms[Count] = {};
    bool drawn = false; // drawn on the pool (else taken from the cache or the page drawn ahead)

    static VyBenchStages of(qint64 start, qint64 moved, const VyPDFAsyncPageRenderer::RenderJob::Times &t,
                            qint64 arrived, qint64 painted)
    {
        VyBenchStages s;
        const auto span = [](qint64 a, qint64 b) { return a > 0 && b > 0 ? (b - a) / 1e6 : 0.0; };
        s.drawn = t.drawing > 0;
        s.ms[0] = span(start, moved);
        s.ms[1] = span(moved, t.queued);
        s.ms[2] = span(t.queued, t.taken);
        s.ms[3] = span(t.taken, t.recorded);
        s.ms[4] = s.drawn ? span(t.recorded, t.drawing) : 0.0;
        s.ms[5] = span(s.drawn ? t.drawing : t.recorded, t.finished);
        s.ms[6] = span(t.finished, std::min(arrived, painted));
        s.ms[7] = span(std::min(arrived, painted), painted);
        return s;
    }

    static void print(QTextStream &out, const char *what, const std::vector<VyBenchStages> &all)
    {
        static const char *names[Count] = {"gotoPage",      "until queued (paint)", "queue to worker",
                                           "recording",     "waiting for the pool", "drawing or cache",
                                           "to GUI thread", "until painted"};
        int drawn = 0;
        for (const VyBenchStages &s : all)
            drawn += s.drawn ? 1 : 0;
        out << what << " (" << int(all.size()) << ", " << drawn << " drawn on the pool), median [p95] ms:";
        for (int k = 0; k < Count; ++k) {
            QVector<double> v;
            for (const VyBenchStages &s : all)
                v << s.ms[k];
            out << (k ? ";" : "") << " " << names[k] << " " << percentile(v, 0.5) << " [" << percentile(v, 0.95) << "]";
        }
        out << "\n";
    }
};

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
    // the page's image arrived, and where each page's time went.
    int arrivedPage = -1;
    qint64 arrivedNs = -1;
    VyPDFAsyncPageRenderer::RenderJob arrivedJob;
    auto *asyncRenderer = qobject_cast<VyPDFViewAsyncRenderer *>(single->renderer());
    if (asyncRenderer)
        connection = QObject::connect(&asyncRenderer->pageRenderer(), &VyPDFAsyncPageRenderer::sRenderJobFinished,
                                      [&](VyPDFAsyncPageRenderer::RenderJob job) {
                                          // Pages drawn ahead are not shown yet.
                                          if (job.valid && !job.readAhead && job.pageNr != arrivedPage) {
                                              arrivedPage = job.pageNr;
                                              arrivedNs = VyPDFAsyncPageRenderer::now();
                                              arrivedJob = job;
                                          }
                                      });
    // Goes to page (how: 3 the next page, 2 the page itself) and waits until
    // it is shown; notes its latency and stages.
    const auto showPage = [&](int how, int page, QVector<double> &latencyMs, std::vector<VyBenchStages> &stages) {
        arrivedPage = -1;
        const qint64 start = VyPDFAsyncPageRenderer::now();
        single->gotoPage(how, page, true, true, false);
        const qint64 moved = VyPDFAsyncPageRenderer::now();
        bool shown = false;
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 2000 && !shown) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The first paint that ended after the page's image was
            // finished (the view may paint it before this handler hears
            // of it).
            if (arrivedPage == page && app.lastPaintEndNs > arrivedJob.times.finished) {
                latencyMs << (app.lastPaintEndNs - start) / 1e6;
                stages.push_back(VyBenchStages::of(start, moved, arrivedJob.times, arrivedNs, app.lastPaintEndNs));
                shown = true;
            }
        }
        // Let the view settle, as a user pausing briefly would.
        while (step.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    QVector<double> latencyMs;
    std::vector<VyBenchStages> stages;
    QElapsedTimer total;
    total.start();
    for (int page = 1; page < pages; ++page)
        showPage(3, page, latencyMs, stages);
    const double seconds = total.elapsed() / 1000.0;
    // Jumps to random pages (a fixed seed, so every run asks for the same
    // pages), never to the page shown or the one after it: the page drawn
    // ahead does not help.
    QVector<double> jumpMs;
    std::vector<VyBenchStages> jumpStages;
    std::mt19937 random(43);
    std::uniform_int_distribution<int> anyPage(0, pages - 1);
    const int jumps = std::min(pages, 100);
    int current = pages - 1;
    for (int k = 0; k < jumps; ++k) {
        int target = anyPage(random);
        while (target == current || target == current + 1)
            target = anyPage(random);
        showPage(2, target, jumpMs, jumpStages);
        current = target;
    }
    QObject::disconnect(connection);

    QTextStream out(stdout);
    out << "pages " << pages << ", paint events " << app.paintMs.size() << ", scroll time " << seconds << " s\n";
    out << "paint ms: median " << percentile(app.paintMs, 0.5) << ", p95 " << percentile(app.paintMs, 0.95) << ", max "
        << percentile(app.paintMs, 1.0) << "\n";
    out << "page latency ms (go to page -> painted, " << latencyMs.size() << " pages): median "
        << percentile(latencyMs, 0.5) << ", p95 " << percentile(latencyMs, 0.95) << ", max "
        << percentile(latencyMs, 1.0) << "\n";
    // Where the time of all pages and of the slowest twentieth went.
    const double p95 = percentile(latencyMs, 0.95);
    std::vector<VyBenchStages> slow;
    for (int i = 0; i < latencyMs.size(); ++i)
        if (latencyMs[i] >= p95)
            slow.push_back(stages[i]);
    VyBenchStages::print(out, "all pages", stages);
    VyBenchStages::print(out, "pages at or above p95", slow);
    out << "random jump latency ms (go to page -> painted, " << jumpMs.size() << " of " << jumps << " jumps): median "
        << percentile(jumpMs, 0.5) << ", p95 " << percentile(jumpMs, 0.95) << ", max " << percentile(jumpMs, 1.0)
        << "\n";
    VyBenchStages::print(out, "random jumps", jumpStages);
    out << "first page painted " << firstPageMs << " ms after opening began (document opened at " << openMs
        << " ms, view built at " << viewMs << " ms; " << firstPageMs - openMs << " ms from the open document)\n";
    return 0;
}
