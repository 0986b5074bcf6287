// Scrolling benchmark of the single view: opens a generated 500-page PDF in
// a document view at 100 % zoom with the asynchronous renderer, steps through
// it page by page and times every paint event of the single view in the GUI
// thread, and the time from opening to the first painted page image.
// Run under an X server, e.g.: xvfb-run -a build/bin/bench_view_scroll [pages]

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"
#include "VyPDFViewRenderer.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "VyBenchPages.h"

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
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (receiver != watched || event->type() != QEvent::Paint)
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        paintMs.append(timer.nsecsElapsed() / 1e6);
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
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scroll.pdf"));
    if (!VyPDFLibrary::instance()->initialize() || !vyBenchWritePdf(path, pages)) {
        std::fprintf(stderr, "cannot set up the engine or the test file\n");
        return 1;
    }
    vyAppSettings()->setValue(QStringLiteral("view/render_async"), true);
    vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 1);
    vyAppSettings()->setValue(QStringLiteral("view/default_zoom"), 0);

    // The program's window is up before a document opens: show the host
    // first, so window-system and font start-up are not counted.
    VyCommandManager root;
    QWidget host;
    QVBoxLayout *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    host.resize(1000, 900);
    host.show();
    while (!host.windowHandle() || !host.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    QElapsedTimer openTimer;
    openTimer.start();
    VyPDFDocument *document = new VyPDFDocument(path, QString(), nullptr);
    const double openMs = openTimer.nsecsElapsed() / 1e6;
    VyPDFDocumentView *view = new VyPDFDocumentView(&host, document, &root);
    const double viewMs = openTimer.nsecsElapsed() / 1e6;
    VyPDFDocumentSingleView *single = view->currentSingleView();
    app.watched = single;
    layout->addWidget(view);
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

    QElapsedTimer total;
    total.start();
    for (int page = 1; page < pages; ++page) {
        single->gotoPage(3, -1, true, true, false);
        // Let the render thread deliver, as a user pausing briefly would.
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double seconds = total.elapsed() / 1000.0;

    QTextStream out(stdout);
    out << "pages " << pages << ", paint events " << app.paintMs.size() << ", scroll time " << seconds << " s\n";
    out << "paint ms: median " << percentile(app.paintMs, 0.5) << ", p95 " << percentile(app.paintMs, 0.95) << ", max "
        << percentile(app.paintMs, 1.0) << "\n";
    out << "first page painted " << firstPageMs << " ms after opening began (document opened at " << openMs
        << " ms, view built at " << viewMs << " ms; " << firstPageMs - openMs << " ms from the open document)\n";
    return 0;
}
