// Text selection benchmark, on the GUI thread of a shown document view with
// the text select tool (7).
//
//   bench_textselect [file.pdf [large.pdf]]
//     Drag: a press on the first character of the first page's text, then
//     400 moves of 2 pixels down and right across the page; prints each
//     move's time as median, 95th percentile and maximum (while dragging
//     the tool asks the view only to repaint, never to render pages). The
//     default file is the corpus' pdfjs/tracemonkey.pdf.
//     Select all (with large.pdf): the select-all command over every page
//     and the selected text taken as copying takes it; time, processor
//     time and peak memory, beside "pdftotext large.pdf /dev/null" on the
//     same file.
//   bench_textselect --rebuild [file.pdf]
//     Rebuilding the first page's text as text boxes: every character
//     selected, the analysis (report only) timed twice, cold and warm, then
//     applying it once. The default file is tracemonkey as above.
// See docs/performance.md.

#include "VyBenchInput.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFTextSelectTool.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VyFTLibrary.h"
#include "VyPDFTextLayout.h"
#include "VySettings.h"

#include "BenchStats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

double peakMiB(int p_who)
{
    rusage ru {};
    getrusage(p_who, &ru);
    return ru.ru_maxrss / 1024.0;
}

double processorSeconds(int p_who)
{
    rusage ru {};
    getrusage(p_who, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct BenchView
{
    BenchView(const QString &p_path, VyCommandManager *p_root)
        : view(nullptr, new VyPDFDocument(p_path, QString(), nullptr), p_root)
    {
        QSignalSpy settled(view.currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
        view.resize(1200, 1000);
        view.show();
        settled.wait(3000);
        single = view.currentSingleView();
        single->zoomBy(1, 1.0, nullptr, false);
        QCoreApplication::processEvents();
        vyToolManager(&view)->setActiveTool(7);
    }
    VyPDFDocumentView view;
    VyPDFDocumentSingleView *single = nullptr;
};

int drag(const QString &p_path, VyCommandManager *p_root)
{
    BenchView bench(p_path, p_root);
    VyPDFDocument *document = bench.view.pdfDocument();
    const QSharedPointer<VyPDFPage> page = document ? document->page(0, true).toStrongRef() : nullptr;
    VyPDFPageText *text = page ? page->pageText() : nullptr;
    if (!text || text->lineSpans().isEmpty()) {
        std::fprintf(stderr, "no text on the first page of %s\n", qPrintable(p_path));
        return 1;
    }
    // Let the first renders finish, then count what the drag asks for.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPolygonF &quad = text->lineSpans().first().quad;
    const QPointF start = (quad.at(0) * 0.9 + quad.at(1) * 0.1 + quad.at(3) * 0.5 + quad.at(0) * 0.5) / 2.0;
    int pageIndex = 0;
    QPointF pos = bench.single->mapPoint(start, PdfUserSpace, WidgetPx, &pageIndex);
    vyBenchMouse(bench.view, bench.single, QEvent::MouseButtonPress, pos);
    std::vector<double> moves;
    QElapsedTimer t;
    for (int i = 0; i < 400; ++i) {
        pos += QPointF(2, 2);
        t.start();
        vyBenchMouse(bench.view, bench.single, QEvent::MouseMove, pos);
        moves.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    vyBenchMouse(bench.view, bench.single, QEvent::MouseButtonRelease, pos);
    const bench::Stats s = bench::stats(moves);
    std::printf("drag on %s page 1: %d moves, median %.2f ms, p95 %.2f ms, max %.2f ms; %d characters selected\n",
                qPrintable(QFileInfo(p_path).fileName()), int(moves.size()), s.median, s.p95, s.max,
                document->selectedText().size());
    return 0;
}

int selectAll(const QString &p_path, VyCommandManager *p_root)
{
    QElapsedTimer t;
    int characters = 0;
    double seconds = 0;
    {
        BenchView bench(p_path, p_root);
        t.start();
        const double before = processorSeconds(RUSAGE_SELF);
        bench.view.commandManager()->ownCommand(200400)->execute(nullptr, nullptr);
        const double selecting = t.elapsed() / 1000.0;
        // The text as copying takes it, page by page.
        characters = bench.view.pdfDocument()->selectedText().size();
        seconds = t.elapsed() / 1000.0;
        const double cpu = processorSeconds(RUSAGE_SELF) - before;
        std::printf("select all and copy on %s: %d pages, %d characters in %.2f s (selecting %.2f s, processor "
                    "%.2f s), peak memory %.1f MB\n",
                    qPrintable(QFileInfo(p_path).fileName()), bench.view.pdfDocument()->pageCount(), characters,
                    seconds, selecting, cpu, peakMiB(RUSAGE_SELF));
    }
    QElapsedTimer p;
    p.start();
    const double childCpu = processorSeconds(RUSAGE_CHILDREN);
    QProcess::execute(QStringLiteral("pdftotext"), {p_path, QStringLiteral("/dev/null")});
    const double pdftotext = p.elapsed() / 1000.0;
    std::printf("pdftotext: %.2f s (processor %.2f s), peak memory %.1f MB; ratio select all/pdftotext %.2f\n",
                pdftotext, processorSeconds(RUSAGE_CHILDREN) - childCpu, peakMiB(RUSAGE_CHILDREN),
                pdftotext > 0 ? seconds / pdftotext : 0.0);
    return 0;
}

int rebuild(const QString &p_path)
{
    VyPDFDocument document(p_path, QString(), nullptr);
    const QSharedPointer<VyPDFPage> page = document.page(0, true).toStrongRef();
    if (!page) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(p_path));
        return 1;
    }
    page->selectAllText();
    QElapsedTimer t;
    t.start();
    const VyTextEditsGenerationReport cold = document.generateTextEditsFromSelection(true);
    const double coldMs = t.nsecsElapsed() / 1e6;
    t.start();
    document.generateTextEditsFromSelection(true);
    const double warmMs = t.nsecsElapsed() / 1e6;
    t.start();
    const VyTextEditsGenerationReport applied = document.generateTextEditsFromSelection(false);
    const double applyMs = t.nsecsElapsed() / 1e6;
    QStringList kinds;
    for (const VyTextEditsGenerationIssue &issue : cold.issues)
        kinds << QString::number(issue.kind);
    std::printf("rebuild of %s page 1: analysis %.1f ms (again %.1f ms), issues of kind [%s]; apply %.1f ms, %d text "
                "boxes, "
                "result %d\n",
                qPrintable(QFileInfo(p_path).fileName()), coldMs, warmMs, qPrintable(kinds.join(',')), applyMs,
                int(applied.documents.size()), applied.code);
    return applied.code != 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    VyPDFLibrary::instance()->initialize();
    VyPDFDocumentViewInteraction::install();
    VyCommandManager root;
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--rebuild")) {
        // The installed fonts, scanned as at the program's start-up.
        VyFTLibrary::instance()->init(nullptr);
        VyPDFTextLayout::install();
        return rebuild(args.value(1, QStringLiteral(VY_CORPUS_DIR "/pdfjs/tracemonkey.pdf")));
    }
    const QString file = args.value(0, QStringLiteral(VY_CORPUS_DIR "/pdfjs/tracemonkey.pdf"));
    int result = drag(file, &root);
    if (args.size() > 1)
        result |= selectAll(args.at(1), &root);
    return result;
}
