// The pages panel: thumbnails of a 2,000-page document (the scrolling
// benchmark's shapes) in a panel of 250 × 800 pixels.
//
// - open: from showing the panel to the thumbnails in view painted; beside
//   it mutool drawing pages 1-16 at 76 pixels high (the same count and
//   size, one process);
// - scroll: one viewport per frame (16 ms) from top to bottom at thumbnail
//   size indices 3 and 8; the longest stall of the GUI thread (a 1 ms timer
//   probe), the resident memory above the opened panel and the most the
//   thumbnail images held (under the panel's budget);
// - edit: delete 100 scattered pages and turn 100 others through the
//   panel's edits, then save; beside it qpdf writing the kept pages.
//
//   xvfb-run -a bench_pagespanel [--runs R] [pages]     (default 2000, 3 runs)

#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFPagesSideMenu.h"
#include "VyPDFPagesView.h"

#include "VyBenchPages.h"
#include "VyBenchView.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

double median(QVector<double> p_values)
{
    if (p_values.isEmpty())
        return -1;
    std::sort(p_values.begin(), p_values.end());
    return p_values[p_values.size() / 2];
}

// Resident memory of the process in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Wall time of a program run in milliseconds; -1 when it fails.
double runMs(const QString &p_program, const QStringList &p_arguments)
{
    const QString path = QStandardPaths::findExecutable(p_program);
    if (path.isEmpty())
        return -1;
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(path, p_arguments);
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

// The cells in the view of the panel without an image.
int missingInView(VyPDFPagesView *p_view)
{
    const QRectF visible = p_view->mapToScene(p_view->viewport()->rect()).boundingRect();
    int missing = 0;
    for (VyPDFPageGraphicItem *cell : p_view->pagesScene()->cells())
        if (cell->thumbnail()->sceneBoundingRect().intersects(visible) && cell->thumbnail()->image().isNull())
            ++missing;
    return missing;
}

struct Panel
{
    std::unique_ptr<VyPDFDocumentView> view;
    std::unique_ptr<VyPDFPagesSideMenu> panel;
};

Panel openPanel(VyCommandManager &p_root, const QString &p_path)
{
    Panel p;
    p.view.reset(new VyPDFDocumentView(nullptr, new VyPDFDocument(p_path, QString(), nullptr), &p_root));
    p.view->resize(600, 800);
    p.view->show();
    p.panel = std::make_unique<VyPDFPagesSideMenu>(nullptr, p.view.get());
    p.panel->resize(250, 800);
    return p;
}

// From showing the panel to its thumbnails in view painted, in ms.
double openOnce(VyCommandManager &p_root, const QString &p_path)
{
    Panel p = openPanel(p_root, p_path);
    QElapsedTimer clock;
    clock.start();
    p.panel->show();
    while (clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        VyPDFPagesView *view = p.panel->pagesView();
        if (view->pagesScene() && missingInView(view) == 0) {
            view->viewport()->repaint();
            return clock.nsecsElapsed() / 1e6;
        }
    }
    return -1;
}

struct ScrollResult
{
    double longestStallMs = 0;
    double memoryAboveOpenMiB = 0;
    // The most the panel's thumbnail images held meanwhile.
    double imagesMiB = 0;
};

ScrollResult scrollOnce(VyCommandManager &p_root, const QString &p_path, int p_sizeIndex)
{
    Panel p = openPanel(p_root, p_path);
    p.panel->show();
    while (p.panel->thumbnailSizeIndex() < p_sizeIndex)
        p.panel->onActionThumbsSizeIncTriggered();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double openMemory = residentMiB();
    ScrollResult result;
    QElapsedTimer probeClock;
    probeClock.start();
    qint64 lastProbe = probeClock.nsecsElapsed();
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = probeClock.nsecsElapsed();
        result.longestStallMs = qMax(result.longestStallMs, (now - lastProbe) / 1e6);
        lastProbe = now;
    });
    probe.start(1);
    QScrollBar *bar = p.panel->pagesView()->verticalScrollBar();
    double peak = openMemory;
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + p.panel->pagesView()->viewport()->height());
        QElapsedTimer frame;
        frame.start();
        while (frame.elapsed() < 16)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        peak = qMax(peak, residentMiB());
        result.imagesMiB = qMax(result.imagesMiB, p.panel->pagesView()->imageBytes() / 1048576.0);
    }
    probe.stop();
    result.memoryAboveOpenMiB = peak - openMemory;
    return result;
}

struct EditResult
{
    double editMs = -1;
    double editAndSaveMs = -1;
    double qpdfMs = -1;
};

EditResult editOnce(VyCommandManager &p_root, const QString &p_path, int p_pages, int p_count, const QString &p_out)
{
    Panel p = openPanel(p_root, p_path);
    p.panel->show();
    p.panel->editAction()->setChecked(true);
    p.panel->onActionEdit(true);
    VyPDFPagesScene *scene = p.panel->pagesView()->pagesScene();
    // Scattered: every (pages / count)-th page deleted, the one after it turned.
    const int stride = p_pages / p_count;
    QList<int> deleted, turned;
    for (int i = 0; i < p_count; ++i) {
        deleted << i * stride;
        turned << i * stride + 1;
    }
    EditResult result;
    QElapsedTimer clock;
    clock.start();
    scene->clearPageSelection(true);
    for (int page : turned)
        scene->setPageSelectionState(page, VyPDFPageGraphicItem::Selected);
    p.panel->onPageEditActionButtonClicked(VyPDFPageEditAction::RotateRight, turned.first());
    scene->clearPageSelection(true);
    for (int page : deleted)
        scene->setPageSelectionState(page, VyPDFPageGraphicItem::Selected);
    p.panel->onPageEditActionButtonClicked(VyPDFPageEditAction::Delete, deleted.first());
    result.editMs = clock.nsecsElapsed() / 1e6;
    if (p.view->pdfDocument()->saveAs(p_out, 0, nullptr, false, false, 4) != 0)
        return result;
    result.editAndSaveMs = clock.nsecsElapsed() / 1e6;

    // qpdf: the kept pages, the turned ones turned.
    QStringList kept, turnedNumbers;
    int newIndex = 0;
    for (int i = 0; i < p_pages; ++i) {
        if (deleted.contains(i))
            continue;
        kept << QString::number(i + 1);
        ++newIndex;
        if (turned.contains(i))
            turnedNumbers << QString::number(newIndex);
    }
    result.qpdfMs = runMs(QStringLiteral("qpdf"),
                          {p_path, QStringLiteral("--pages"), QStringLiteral("."), kept.join(QLatin1Char(',')),
                           QStringLiteral("--"), QStringLiteral("--rotate=+90:") + turnedNumbers.join(QLatin1Char(',')),
                           p_out + QStringLiteral(".qpdf.pdf")});
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int runs = 3;
    int pages = 2000;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else
            pages = args[i].toInt();
    }
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    vyBenchViewSettings();
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    if (!vyBenchWritePdf(path, pages))
        return 1;
    VyCommandManager root;

    QVector<double> open, peer;
    for (int r = 0; r < runs; ++r) {
        open << openOnce(root, path);
        peer << runMs(QStringLiteral("mutool"),
                      {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("rgba"),
                       QStringLiteral("-h"), QStringLiteral("76"), QStringLiteral("-o"),
                       dir.filePath(QStringLiteral("m%d.png")), path, QStringLiteral("1-16")});
    }
    std::printf("open %d pages: thumbnails in view painted %.1f ms (median of %d); mutool draw 1-16 -h 76: %.1f ms\n",
                pages, median(open), runs, median(peer));

    for (int index : {3, 8}) {
        QVector<double> stall, memory, images;
        for (int r = 0; r < runs; ++r) {
            const ScrollResult s = scrollOnce(root, path, index);
            stall << s.longestStallMs;
            memory << s.memoryAboveOpenMiB;
            images << s.imagesMiB;
        }
        std::printf("scroll, size index %d: longest GUI stall %.1f ms, memory above open %.1f MiB, thumbnail images "
                    "%.1f MiB (budget %.0f MiB) (medians)\n",
                    index, median(stall), median(memory), median(images), VyPDFPagesView::ImageBudget / 1048576.0);
    }

    for (int count : {100, 1000}) {
        if (count * 2 > pages)
            continue;
        QVector<double> edit, save, qpdf;
        for (int r = 0; r < runs; ++r) {
            const EditResult e = editOnce(root, path, pages, count, dir.filePath(QStringLiteral("out.pdf")));
            edit << e.editMs;
            save << e.editAndSaveMs;
            qpdf << e.qpdfMs;
        }
        std::printf("delete %d, turn %d: edit %.1f ms, edit + save %.1f ms; qpdf --pages: %.1f ms (medians)\n", count,
                    count, median(edit), median(save), median(qpdf));
    }
    VyPDFLibrary::instance()->shutdown();
    return 0;
}
