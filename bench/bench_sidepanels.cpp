// The bookmarks, links and form fields panels over large documents, from
// showing a panel to its rows painted:
//
// - bookmarks: 5,000 at three levels (50 x 9 x 10, as bench_import makes
//   them), all open, then Unfold all; beside it "mutool show doc outline";
// - links: 10,000 on 100 pages;
// - fields: bench_fields' form (10,000 text fields, 500 radio groups).
//
//   xvfb-run -a bench_sidepanels [--runs R]     (default 3 runs; medians)

#include "VyPDFAcroFormFieldsSideMenu.h"
#include "VyPDFBookmarksSideMenu.h"
#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFLinksSideMenu.h"

#include "BenchUtil.h"
#include "VyBenchForm.h"
#include "VyBenchView.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyTestPdfWriter.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// 50 top-level items, 9 below each, 10 below each of those, all open.
QByteArray outlineShape()
{
    QByteArray shape;
    for (int t = 0; t < 50; ++t) {
        shape += (t ? "," : "") + QByteArray("T") + QByteArray::number(t) + '(';
        for (int m = 0; m < 9; ++m) {
            shape += (m ? "," : "") + QByteArray("M") + QByteArray::number(m) + '(';
            for (int l = 0; l < 10; ++l)
                shape += (l ? "," : "") + QByteArray("Leaf ") + QByteArray::number(l);
            shape += ')';
        }
        shape += ')';
    }
    return shape;
}

QByteArray outlineDocument()
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 612 792]");
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(pdf.addOutline(outlineShape())));
    return pdf.build();
}

QByteArray linkDocument()
{
    VyTestPdfWriter pdf;
    for (int p = 0; p < 100; ++p) {
        const int page = pdf.addPage("/MediaBox [0 0 612 792]");
        for (int i = 0; i < 100; ++i) {
            const double x = 10 + (i % 10) * 60, y = 10 + (i / 10) * 75;
            pdf.addAnnotation(page, "/Subtype /Link /Rect [" + vyBenchNumber(x) + ' ' + vyBenchNumber(y) + ' '
                                            + vyBenchNumber(x + 50) + ' ' + vyBenchNumber(y + 20)
                                            + "] /Dest [%P0% /Fit]");
        }
    }
    return pdf.build();
}

// Milliseconds from showing the panel to its rows painted.
double timeFirstShow(QWidget &p_host, const QString &p_path, VyCommandManager &p_root,
                     const std::function<QWidget *(VyPDFDocumentView *)> &p_make,
                     const std::function<void(QWidget *)> &p_after = nullptr, double *p_afterMs = nullptr)
{
    VyPDFDocumentView view(nullptr, new VyPDFDocument(p_path, QString(), nullptr), &p_root);
    QWidget *panel = p_make(&view);
    panel->setParent(&p_host);
    // Hidden on purpose, so that the layout does not show it before the
    // clock runs.
    panel->hide();
    p_host.layout()->addWidget(panel);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    panel->show();
    panel->repaint();
    for (QAbstractItemView *child : panel->findChildren<QAbstractItemView *>())
        child->viewport()->repaint();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (p_after) {
        clock.restart();
        p_after(panel);
        for (QAbstractItemView *child : panel->findChildren<QAbstractItemView *>())
            child->viewport()->repaint();
        *p_afterMs = clock.nsecsElapsed() / 1e6;
    }
    // Rows listed, to tell an empty panel from a fast one.
    int rows = 0;
    for (QAbstractItemView *child : panel->findChildren<QAbstractItemView *>()) {
        if (qobject_cast<QHeaderView *>(child))
            continue;
        std::function<int(const QModelIndex &)> count = [&](const QModelIndex &p_parent) {
            int n = child->model()->rowCount(p_parent);
            for (int i = 0, c = n; i < c; ++i)
                n += count(child->model()->index(i, 0, p_parent));
            return n;
        };
        rows += count(QModelIndex());
    }
    std::fprintf(stderr, "%d rows listed\n", rows);
    delete panel;
    return ms;
}

} // namespace

using bench::median;
using bench::runProgram;

int main(int argc, char **argv)
{
    int runs = 3;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    QApplication app(argc, argv);
    vyBenchViewSettings();
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    QTemporaryDir dir;
    const QString outline = dir.filePath(QStringLiteral("outline.pdf"));
    const QString links = dir.filePath(QStringLiteral("links.pdf"));
    const QString fields = dir.filePath(QStringLiteral("fields.pdf"));
    VyTestPdfWriter::writeFile(outline, outlineDocument());
    VyTestPdfWriter::writeFile(links, linkDocument());
    VyTestPdfWriter::writeFile(fields, vyBenchGenerateForm(10000, 500));

    QWidget host;
    vyBenchShowHost(host);
    VyCommandManager root;
    std::vector<double> bookmarks, unfold, linkShows, fieldShows, mutool;
    for (int r = 0; r < runs; ++r) {
        double unfoldMs = 0;
        bookmarks.push_back(timeFirstShow(
                host, outline, root, [](VyPDFDocumentView *v) { return new VyPDFBookmarksSideMenu(nullptr, v); },
                [](QWidget *p) { static_cast<VyPDFBookmarksSideMenu *>(p)->onActionUnfoldAllTriggered(); }, &unfoldMs));
        unfold.push_back(unfoldMs);
        linkShows.push_back(timeFirstShow(host, links, root,
                                          [](VyPDFDocumentView *v) { return new VyPDFLinksSideMenu(nullptr, v); }));
        fieldShows.push_back(timeFirstShow(
                host, fields, root, [](VyPDFDocumentView *v) { return new VyPDFAcroFormFieldsSideMenu(nullptr, v); }));
        mutool.push_back(runProgram({"mutool", "show", outline.toStdString(), "outline"}, true) * 1000);
    }
    std::printf("bookmarks: 5,000 at three levels, first show %.1f ms, Unfold all %.1f ms; mutool show outline "
                "%.1f ms\n",
                median(bookmarks), median(unfold), median(mutool));
    std::printf("links: 10,000 on 100 pages, first show %.1f ms\n", median(linkShows));
    std::printf("fields: 10,000 text fields and 500 radio groups, first show %.1f ms\n", median(fieldShows));
    return 0;
}
