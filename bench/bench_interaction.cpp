// Interaction benchmark: one page with 2,000 mixed annotations and 100 open
// comment pop-ups in a document view. Measures, on the GUI thread, the time
// of one mouse move without buttons through the active hand tool (hit test,
// hover and cursor) and of one overlay paint (the tool's overlay and the
// pop-ups), each as median and 95th percentile over a sweep of the page.
// See docs/performance.md.
//
//     bench_interaction [moves]

#include "BenchUtil.h"

#include "VyPDFDocumentViewInteraction.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "../tests/common/VyTestPdfWriter.h"

#include "BenchStats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Writes a one-page PDF to a temporary folder, opens it in an offscreen view and calls the view's
// interaction() directly, so the timings leave out event delivery and page rendering. The main
// function lays the annotations out on a grid and takes each one's dictionary entries from
// annotationEntries, where i % 6 picks the subtype and x, y is the lower left corner of a 14 by 10
// box. After one untimed paint, a loop times a move and then a paint at each point, and the two
// lists of milliseconds become the printed statistics.
QByteArray annotationEntries(int i, double x, double y)
{
    const QByteArray r = QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' + QByteArray::number(x + 14) + ' '
                         + QByteArray::number(y + 10);
    const QByteArray rect =
            "/Rect [" + r + "] /C [0.9 0.2 0.1] /T (Bench) /Contents (Comment " + QByteArray::number(i) + ")";
    switch (i % 6) {
    case 0:
        return "/Subtype /Square " + rect;
    case 1:
        return "/Subtype /Circle " + rect;
    case 2:
        return "/Subtype /Line " + rect + " /L [" + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' '
               + QByteArray::number(x + 14) + ' ' + QByteArray::number(y + 10) + "]";
    case 3:
        return "/Subtype /Ink " + rect + " /InkList [[" + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' '
               + QByteArray::number(x + 7) + ' ' + QByteArray::number(y + 10) + ' ' + QByteArray::number(x + 14) + ' '
               + QByteArray::number(y) + "]]";
    case 4:
        // Corner order is top left, top right, bottom left, bottom right: x = 10, y = 10 gives 10
        // 20 24 20 10 10 24 10.
        return "/Subtype /Highlight " + rect + " /QuadPoints [" + QByteArray::number(x) + ' '
               + QByteArray::number(y + 10) + ' ' + QByteArray::number(x + 14) + ' ' + QByteArray::number(y + 10) + ' '
               + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' + QByteArray::number(x + 14) + ' '
               + QByteArray::number(y) + "]";
    default:
        return "/Subtype /Text " + rect;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this when the application object is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number gives 0 and is raised to 100, two full rows of the sweep.
    const int moves = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    VyPDFLibrary::instance()->initialize();
    VyPDFDocumentViewInteraction::install();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("annots.pdf"));
    VyTestPdfWriter pdf;
    VyTestPdfPage pageSpec;
    pageSpec.mediaBox = QRectF(0, 0, 800, 1000);
    const int page = pdf.addPage(pageSpec);
    QList<QByteArray> entries;
    int popups = 0;
    for (int i = 0; i < 2000; ++i) {
        // 40 columns by 50 rows, i / 40 being an integer division. The last box ends at x = 784.5,
        // y = 975.5, inside the 800 by 1000 page.
        const double x = 10 + (i % 40) * 19.5, y = 10 + (i / 40) * 19.5;
        QByteArray e = annotationEntries(i, x, y);
        // True for i = 5, 25, ... 1985, exactly 100 times.
        if (popups < 100 && i % 20 == 5) {
            // A pop-up right after its comment: %A<next>%.
            e += " /Popup %A" + QByteArray::number(entries.size() + 1) + "%";
            entries << e;
            // The comment is already in the list, so size() - 1 is its index. For i = 5 the
            // comment is entry 5 and names 6, and the pop-up is entry 6 and names 5.
            entries << "/Subtype /Popup /Open true /Parent %A" + QByteArray::number(entries.size() - 1) + "% /Rect ["
                               + QByteArray::number(x + 20) + ' ' + QByteArray::number(y - 60) + ' '
                               + QByteArray::number(x + 110) + ' ' + QByteArray::number(y) + "]";
            ++popups;
        } else {
            entries << e;
        }
    }
    pdf.addAnnotations(page, entries);
    if (!pdf.write(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    // Declared before the view, which is given its address, so that it is destroyed after it.
    VyCommandManager root;
    VyPDFDocumentView view(nullptr, new VyPDFDocument(path, QString(), nullptr), &root);
    QSignalSpy settled(view.currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
    view.resize(1200, 1000);
    view.show();
    settled.wait(3000);
    VyPDFDocumentSingleView *single = view.currentSingleView();
    single->zoomBy(1, 1.0, nullptr, false);
    QCoreApplication::processEvents();
    const QSize size = single->viewportSize();

    // Warm-up paint: pop-up windows and their pixmaps are made once.
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&canvas);
        view.interaction()->paint(single, &p);
    }

    std::vector<double> hover, paint;
    QElapsedTimer t;
    for (int i = 0; i < moves; ++i) {
        // A sweep over the viewport, row by row.
        const int cols = 50;
        // Points are cell centres of a 50 by 50 grid, so 2,500 moves cover the viewport once and
        // the default 2,000 reach the upper 40 rows.
        const QPointF pos(size.width() * ((i % cols) + 0.5) / cols, size.height() * (((i / cols) % cols) + 0.5) / cols);
        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Qt creates events accepted; clearing the flag leaves acceptance to the handler.
        move.setAccepted(false);
        t.start();
        view.interaction()->mouseMoveEvent(single, &move);
        hover.push_back(t.nsecsElapsed() / 1e6);
        // Clearing the last overlay and opening the painter come before the timer starts, so
        // neither is counted.
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        t.start();
        view.interaction()->paint(single, &p);
        paint.push_back(t.nsecsElapsed() / 1e6);
    }
    const bench::Stats h = bench::stats(hover), g = bench::stats(paint);
    std::printf("page: 2000 annotations, %d open pop-ups, view %dx%d px, %d moves\n", popups, size.width(),
                size.height(), moves);
    std::printf("hover per move:  median %.3f ms  p95 %.3f ms  max %.3f ms\n", h.median, h.p95, h.max);
    std::printf("overlay paint:   median %.3f ms  p95 %.3f ms  max %.3f ms\n", g.median, g.p95, g.max);
    return 0;
}
