// Ink benchmark: the pen and the eraser of a document view, on the GUI
// thread. The pen draws one 6,000-pixel drag (a serpentine of 3-pixel moves,
// 2,000 points) and reports each step's time as median and 95th percentile
// and the mean of the first and last 100 steps (a regeneration that grows
// with the stroke shows as a rising tail). The eraser makes passes over a
// page of 200 Ink annotations of 500 points each, down two columns. Moves
// come every 8 ms, the shortest interval between pointer events. See
// docs/performance.md.
//
//     bench_ink

#include "VyBenchInput.h"
#include "VyPDFCommentTools.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandManager.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "VyTestPdfWriter.h"

#include "BenchStats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

class BenchAuthor : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override { return QStringLiteral("Bench"); }
};

double mean(const std::vector<double> &v, size_t from, size_t count)
{
    if (from >= v.size())
        return 0;
    const size_t to = std::min(v.size(), from + count);
    return std::accumulate(v.begin() + long(from), v.begin() + long(to), 0.0) / double(to - from);
}

// Pointer events come every 8 ms: the time left after a step goes to the
// event loop (the renders the step asked for), as in the program.
void pace(QElapsedTimer &p_clock)
{
    while (p_clock.elapsed() < 8) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(200);
    }
    p_clock.restart();
}

// A shown document view of the file at zoom 1 with the tool active.
struct BenchView
{
    BenchView(const QString &p_path, VyCommandManager *p_root, int p_tool)
        : view(nullptr, new VyPDFDocument(p_path, QString(), nullptr), p_root)
    {
        QSignalSpy settled(view.currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
        view.resize(1200, 1000);
        view.show();
        settled.wait(3000);
        single = view.currentSingleView();
        single->zoomBy(1, 1.0, nullptr, false);
        QCoreApplication::processEvents();
        vyToolManager(&view)->setActiveTool(p_tool);
    }
    VyPDFDocumentView view;
    VyPDFDocumentSingleView *single = nullptr;
};

QString writePage(const QString &path, bool withInk)
{
    VyTestPdfWriter pdf;
    VyTestPdfPage spec;
    spec.mediaBox = QRectF(0, 0, 800, 1000);
    const int page = pdf.addPage(spec);
    if (withInk) {
        QList<QByteArray> entries;
        for (int a = 0; a < 200; ++a) {
            // A zig-zag of 500 points across the page, one per annotation row.
            const double y0 = 20 + a * 4.8;
            QByteArray points;
            for (int k = 0; k < 500; ++k)
                points += QByteArray::number(20 + k * 1.5) + ' ' + QByteArray::number(y0 + (k % 2) * 2) + ' ';
            entries << "/Subtype /Ink /C [0 0 1] /BS << /W 1 >> /Rect [19 " + QByteArray::number(y0 - 1) + " 771 "
                               + QByteArray::number(y0 + 3) + "] /InkList [[" + points + "]]";
        }
        pdf.addAnnotations(page, entries);
    }
    return pdf.write(path) ? path : QString();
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
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<BenchAuthor>());
    QTemporaryDir dir;
    VyCommandManager root;

    // ---- Pen ------------------------------------------------------------------
    const QString penPath = writePage(dir.filePath(QStringLiteral("pen.pdf")), false);
    std::vector<double> pen;
    {
        BenchView bench(penPath, &root, 21);
        VyPDFDocumentView &view = bench.view;
        VyPDFDocumentSingleView *single = bench.single;
        int page = 0;
        const QPointF origin = single->mapPoint(QPointF(40, 960), PdfUserSpace, WidgetPx, &page);
        // Rows of 600 px, 10 px apart: ten rows make 6,000 px of travel.
        QPointF pos = origin;
        vyBenchMouse(view, single, QEvent::MouseButtonPress, pos);
        QElapsedTimer t, clock;
        clock.start();
        for (int step = 1; step <= 2000; ++step) {
            pace(clock);
            const int row = (step * 3) / 600;
            const double along = (step * 3) % 600;
            pos = origin + QPointF(row % 2 ? 600 - along : along, row * 10.0);
            t.start();
            vyBenchMouse(view, single, QEvent::MouseMove, pos);
            pen.push_back(t.nsecsElapsed() / 1e6);
        }
        vyBenchMouse(view, single, QEvent::MouseButtonRelease, pos);
    }

    // ---- Eraser ------------------------------------------------------------------
    const QString inkPath = writePage(dir.filePath(QStringLiteral("ink.pdf")), true);
    std::vector<double> eraser;
    int erasedStrokes = 0;
    {
        BenchView bench(inkPath, &root, 22);
        VyPDFDocumentView &view = bench.view;
        VyPDFDocumentSingleView *single = bench.single;
        // Vertical strokes across every annotation, 2 px per pass.
        QElapsedTimer t, clock;
        clock.start();
        for (int column = 0; column < 2; ++column) {
            int page = 0;
            const QPointF top = single->mapPoint(QPointF(100 + column * 140, 990), PdfUserSpace, WidgetPx, &page);
            page = 0;
            const QPointF bottom = single->mapPoint(QPointF(100 + column * 140, 10), PdfUserSpace, WidgetPx, &page);
            vyBenchMouse(view, single, QEvent::MouseButtonPress, top);
            const int passes = int((bottom.y() - top.y()) / 2);
            for (int i = 1; i <= passes; ++i) {
                pace(clock);
                t.start();
                vyBenchMouse(view, single, QEvent::MouseMove, top + QPointF(0, i * 2.0));
                eraser.push_back(t.nsecsElapsed() / 1e6);
            }
            vyBenchMouse(view, single, QEvent::MouseButtonRelease, bottom);
        }
        // Every annotation is cut by both columns: 3 strokes each.
        VyPDFEngineLocker lock;
        FPDF_DOCUMENT doc = view.pdfDocument()->handle();
        for (int i = 0; i < VyPDFPage_GetAnnotDictCount(doc, 0); ++i)
            erasedStrokes += VyPDFAnnotDict_CountInkStrokes(VyPDFPage_GetAnnotDict(doc, 0, i));
    }

    const bench::Stats p = bench::stats(pen), e = bench::stats(eraser);
    std::printf("pen: %zu steps of 3 px (6,000 px)\n", pen.size());
    std::printf(
            "pen step:     median %.3f ms  p95 %.3f ms  max %.3f ms  first 100 mean %.3f ms  last 100 mean %.3f ms\n",
            p.median, p.p95, p.max, mean(pen, 0, 100), mean(pen, pen.size() - 100, 100));
    std::printf("eraser: %zu passes over 200 Ink annotations of 500 points\n", eraser.size());
    std::printf("eraser pass:  median %.3f ms  p95 %.3f ms  max %.3f ms\n", e.median, e.p95, e.max);
    std::printf("strokes after erasing: %d (600 expected)\n", erasedStrokes);
    return 0;
}
