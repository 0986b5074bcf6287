// Memory while reading: opens a PDF in a document view (100 %, floating
// single page, asynchronous renderer, as the program shows it), goes to
// every page in turn until its image is drawn, for a number of passes, and
// prints the process's resident memory (VmRSS) before opening, after the
// first page, after each pass and after the view and the document closed,
// with the pages left loaded. --no-budget lifts the page budget (every page
// the view loaded stays loaded, as before the budget existed); --budget N
// sets it to N pages.
// Run under an X server, e.g.:
//   xvfb-run -a build/bin/bench_view_memory [--no-budget | --budget N] file.pdf [passes]

#include "VyPDFAsyncPageRenderer.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewRenderer.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyBenchView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <climits>
#include <cstdio>

namespace {

// The process's resident memory in MB.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

bool renderingDone(VyPDFDocumentSingleView *p_view)
{
    auto *async = qobject_cast<VyPDFViewAsyncRenderer *>(p_view->renderer());
    if (!async)
        return true;
    const std::lock_guard<std::mutex> locker(async->pageRenderer().mutex());
    return async->pageRenderer().jobs().isEmpty();
}

// Runs the event loop until the view has drawn what it queued (at most
// p_limitMs).
void settle(VyPDFDocumentSingleView *p_view, int p_limitMs)
{
    QElapsedTimer timer;
    timer.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (!renderingDone(p_view) && timer.elapsed() < p_limitMs);
}

// Runs the event loop for p_ms (the heap trim after releases runs then).
void idle(int p_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < p_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bool budget = true;
    int pageBudget = 0;
    QString path;
    int passes = 10;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--no-budget")
            budget = false;
        else if (arg == "--budget" && i + 1 < argc)
            pageBudget = QByteArray(argv[++i]).toInt();
        else if (path.isEmpty())
            path = QString::fromLocal8Bit(arg);
        else
            passes = qMax(1, arg.toInt());
    }
    if (path.isEmpty() || !VyPDFLibrary::instance()->initialize()) {
        std::fprintf(stderr, "usage: bench_view_memory [--no-budget | --budget N] file.pdf [passes]\n");
        return 1;
    }
    vyBenchViewSettings();
    VyCommandManager root;
    QWidget host;
    vyBenchShowHost(host);
    idle(200);
    const double started = residentMb();

    auto *document = new VyPDFDocument(path, QString(), nullptr);
    if (!document->isLoaded()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    if (!budget)
        document->setPageBudget(INT_MAX);
    else if (pageBudget > 0)
        document->setPageBudget(pageBudget);
    auto *view = new VyPDFDocumentView(&host, document, &root);
    host.layout()->addWidget(view);
    view->show();
    VyPDFDocumentSingleView *single = view->currentSingleView();
    settle(single, 5000);
    idle(300);
    const double opened = residentMb();
    std::printf("budget %s, %d pages; resident MB: before opening %.1f, opened %.1f\n", budget ? "on" : "off",
                document->pageCount(), started, opened);

    QElapsedTimer total;
    total.start();
    double highest = opened;
    for (int pass = 1; pass <= passes; ++pass) {
        for (int page = 0; page < document->pageCount(); ++page) {
            single->gotoPage(2, page, true, true, false);
            single->repaint();
            settle(single, 2000);
            if (page % 64 == 0)
                highest = qMax(highest, residentMb());
        }
        idle(700);
        const double now = residentMb();
        highest = qMax(highest, now);
        std::printf("pass %d: %.1f MB (%+.1f over opened), %d pages loaded, %.1f s so far\n", pass, now, now - opened,
                    document->loadedPageCount(), total.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    delete view; // closes its document
    idle(500);
    const double closed = residentMb();
    std::printf("highest %.1f MB (%+.1f over opened); closed: %.1f MB (%+.1f against opened)\n", highest,
                highest - opened, closed, closed - opened);
    return 0;
}
