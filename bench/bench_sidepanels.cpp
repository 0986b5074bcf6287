// The bookmarks, links and form fields panels over large documents, from
// showing a panel to its rows painted:
//
// - bookmarks: 5,000 at three levels (50 x 9 x 10, as bench_import makes
//   them), all open, then Unfold all; beside it "mutool show doc outline";
// - links: 10,000 on 100 pages;
// - fields: bench_fields' form (10,000 text fields, 500 radio groups);
// - comments: 10,000 annotations (5,000 comments, 2,000 replies, 3,000
//   review states by 5 authors) over 100 pages and on one page: first
//   show, each of the six groupings, a type 1 (a new note) and a type 2
//   report (a changed text), counting the model resets; beside it
//   "mutool run list.js doc.pdf" printing type, author and contents of
//   every annotation.
//
//   xvfb-run -a bench_sidepanels [--runs R]     (default 3 runs; medians)

#include "VyPDFAcroFormFieldsSideMenu.h"
#include "VyPDFBookmarksSideMenu.h"
#include "VyPDFCommentsSideMenu.h"
#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFLinksSideMenu.h"

#include "BenchUtil.h"
#include "VyBenchForm.h"
#include "VyBenchView.h"

#include "VyCommandManager.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"
#include "VyTestPdfWriter.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
    // Grows into a nested text such as "T0(M0(Leaf 0,Leaf 1,...),M1(...)),T1(...)", where brackets
    // hold an item's children and commas part siblings. That makes 50 + 50 * 9 + 450 * 10 = 5,000
    // items.
    QByteArray shape;
    for (int t = 0; t < 50; ++t) {
        // The comma goes before each item but the first, so no list ends in a stray one. Wrapping
        // the letter in QByteArray makes + join text; two plain literals could not be added.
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
    // The outline is added first because the catalog entry refers to it by the value addOutline
    // returns.
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(pdf.addOutline(outlineShape())));
    return pdf.build();
}

QByteArray linkDocument()
{
    VyTestPdfWriter pdf;
    for (int p = 0; p < 100; ++p) {
        const int page = pdf.addPage("/MediaBox [0 0 612 792]");
        for (int i = 0; i < 100; ++i) {
            // A grid of ten columns and ten rows. Link 37 lies in column 7, row 3, at x = 10 + 7 *
            // 60 = 430 and y = 10 + 3 * 75 = 235. The last link ends at 600, 705, still inside the
            // 612 x 792 page, and no two links overlap.
            const double x = 10 + (i % 10) * 60, y = 10 + (i / 10) * 75;
            pdf.addAnnotation(page, "/Subtype /Link /Rect [" + vyBenchNumber(x) + ' ' + vyBenchNumber(y) + ' '
                                            + vyBenchNumber(x + 50) + ' ' + vyBenchNumber(y + 20)
                                            + "] /Dest [%P0% /Fit]");
        }
    }
    return pdf.build();
}

// 10,000 annotations over the pages: per page half comments (five
// subtypes, five authors, dates over a year), a fifth replies to the
// comments before them and the rest review states of the comments.
QByteArray commentDocument(int p_pages)
{
    static const char *const authors[] = {"Anna", "Ben", "Cleo", "dan", "Eve"};
    static const char *const states[] = {"Accepted", "Rejected", "Completed", "Cancelled", "Deferred"};
    VyTestPdfWriter pdf;
    // Integer division, so the total is 10,000 only for page counts that divide it: 100 pages get
    // 100 annotations each, one page gets all 10,000. Zero pages is not allowed.
    const int perPage = 10000 / p_pages;
    for (int p = 0; p < p_pages; ++p) {
        const int page = pdf.addPage("/MediaBox [0 0 612 792]");
        // Starts empty on each page, so replies and states refer only to comments of their own
        // page.
        QList<int> comments;
        for (int i = 0; i < perPage; ++i) {
            // Twenty columns and 25 rows, after which the grid starts again: annotation 123 lies
            // at x = 10 + 3 * 30 = 100, y = 10 + 6 * 30 = 190, and annotation 500 is back at 10,
            // 10. With 100 per page only five rows are used; on the single page the places are
            // used 20 times over.
            const double x = 10 + (i % 20) * 30, y = 10 + (i / 20 % 25) * 30;
            const QByteArray rect = "/Rect [" + vyBenchNumber(x) + ' ' + vyBenchNumber(y) + ' ' + vyBenchNumber(x + 20)
                                    + ' ' + vyBenchNumber(y + 20) + "] ";
            const QByteArray author = QByteArray(" /T (") + authors[i % 5] + ')';
            // Month and day run with different periods, and the day stops at 28 so that it exists
            // in every month. Both are padded to two digits: i = 30 gives month 07 and day 03,
            // hence D:20240703120000.
            const QByteArray date = " /M (D:2024" + QByteArray::number(1 + i % 12).rightJustified(2, '0')
                                    + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "120000)";
            // The last digit of i sets the kind, so every ten annotations hold five comments, two
            // replies and three states. A page of 100 thus has 50, 20 and 30 of them.
            const int kind = i % 10;
            // The list must hold a comment before the other branches run, because they take an
            // index modulo its size. Kinds 0 to 4 come first on a page, so it has five entries by
            // the first reply.
            if (kind < 5 || comments.isEmpty()) {
                static const char *const subtypes[] = {"Text", "Square", "Circle", "FreeText", "Ink"};
                QByteArray extra;
                // Free text carries a default appearance string and ink a list of strokes, here
                // one diagonal line across the rectangle. The other three subtypes need no extra
                // entry.
                if (kind == 3)
                    extra = " /DA (/Helv 10 Tf 0 g)";
                else if (kind == 4)
                    extra = " /InkList [[" + vyBenchNumber(x) + ' ' + vyBenchNumber(y) + ' ' + vyBenchNumber(x + 20)
                            + ' ' + vyBenchNumber(y + 20) + "]]";
                comments << pdf.addAnnotation(page, QByteArray("/Subtype /") + subtypes[kind % 5] + ' ' + rect + author
                                                            + date + extra + " /Contents (Comment "
                                                            + QByteArray::number(i) + " of page "
                                                            + QByteArray::number(p) + ", somewhat longer text)");
            } else if (kind < 7) {
                // The factor 7 spreads the replies over the comments so far. For i = 15 ten
                // comments exist, 15 * 7 % 10 = 5, so the reply goes to the sixth, made at i = 10.
                pdf.addAnnotation(page, "/Subtype /Text " + rect + "/IRT "
                                                + VyTestPdfWriter::ref(comments.at(i * 7 % comments.size())) + " /RT /R"
                                                + author + date + " /Contents (A reply)");
            } else {
                // A state is itself an annotation pointing at its comment through IRT. For i = 17
                // the target is 17 * 13 % 10 = 1, the second comment, and the state is states[2],
                // "Completed". The flags value 58 is 2 + 8 + 16 + 32: hidden, no zoom, no rotate
                // and no view.
                pdf.addAnnotation(page, "/Subtype /Text /IRT "
                                                + VyTestPdfWriter::ref(comments.at(i * 13 % comments.size())) + author
                                                + date + " /State (" + states[i % 5]
                                                + ") /StateModel (Review) /F 58 /Contents (state)");
            }
        }
    }
    return pdf.build();
}

// Gives the annotation helper a fixed author name, so that the run does not depend on the user's
// settings. The name also occurs among the authors of the generated comments.
class BenchAuthor : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override { return QStringLiteral("Anna"); }
};

// The times of one timeComments run, in milliseconds. main collects them per run and prints
// medians.
struct CommentTimes
{
    double show = 0;
    // Indexed by the mode number given to setGroupByMode, not by the order in which the modes are
    // timed.
    double grouping[6] = {};
    double added = 0;
    double changed = 0;
    // Counts modelReset and layoutChanged alike. The signals are connected after the groupings
    // have been timed, so the first show and the groupings add nothing here.
    int resets = 0;
};

// Adds the hidden panel to the host and shows it; milliseconds from the
// show to its rows painted.
double showAndPaint(QWidget &p_host, QWidget *p_panel)
{
    // The host needs a layout already, since the panel is added to it below. From here on the host
    // is the panel's parent, yet the callers delete the panel themselves after each measurement.
    p_panel->setParent(&p_host);
    // Hidden on purpose, so that the layout does not show it before the
    // clock runs.
    p_panel->hide();
    // Work queued by adding the panel is handled now, so that it does not fall into the measured
    // time.
    p_host.layout()->addWidget(p_panel);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    p_panel->show();
    // repaint() paints before it returns, whereas update() would only queue a paint event that the
    // clock would miss. The item views' viewports are repainted as well, because the rows are
    // drawn there.
    p_panel->repaint();
    for (QAbstractItemView *child : p_panel->findChildren<QAbstractItemView *>())
        child->viewport()->repaint();
    return clock.nsecsElapsed() / 1e6;
}

void repaintTree(QAbstractItemView *p_view)
{
    // Paints immediately, so a clock read right after this call includes drawing the visible rows.
    p_view->viewport()->repaint();
}

// The comments panel over the document: first show, each grouping, and a
// type 1 and a type 2 report from a tool.
CommentTimes timeComments(QWidget &p_host, const QString &p_path, VyCommandManager &p_root)
{
    CommentTimes times;
    // A new view and document for every run, so nothing loaded by an earlier run shortens this
    // one. The view must outlive the panel, which is built with a pointer to it.
    VyPDFDocumentView view(nullptr, new VyPDFDocument(p_path, QString(), nullptr), &p_root);
    auto *panel = new VyPDFCommentsSideMenu(nullptr, &view);
    view.setReportReceiver(VyPDFDocumentView::ReportReceiver::CommentsPanel, panel, panel);
    times.show = showAndPaint(p_host, panel);
    QElapsedTimer clock;
    clock.start();
    // Each mode differs from the one before it, so no step after the first asks for the grouping
    // already set. Mode 0, printed by main as grouping by page, comes last and is therefore the
    // one in force for both reports.
    for (int mode : {1, 2, 3, 4, 5, 0}) {
        clock.restart();
        panel->setGroupByMode(mode);
        repaintTree(panel->tree());
        times.grouping[mode] = clock.nsecsElapsed() / 1e6;
    }
    QAbstractItemModel *model = panel->tree()->model();
    // The connections are kept so that they can be cut before the panel is deleted.
    const QMetaObject::Connection resets[] = {
            QObject::connect(model, &QAbstractItemModel::modelReset, [&times] { ++times.resets; }),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, [&times] { ++times.resets; })};
    FPDF_DOCUMENT document = view.pdfDocument()->handle();
    // The note is created through the document handle, outside the clock. What is timed is only
    // the handling of the report that tells of it.
    VYPDF_ANNOTDICT note =
            VyPDFAnnotationHelper::createTextNoteAnnotation(document, 0, QPointF(300, 300), Qt::yellow, 9);
    VyPDFAnnotationHelper::setAnnotationContents(note, QStringLiteral("New note"));
    {
        // The inner block ends the report's life after the time has been read, so destroying it is
        // not measured.
        VyReport report(VyReportSource(VyReportSource::Tool, 12), VyReport::Added, VyReport::Annotations,
                        {new VyFPDFVyAnnotationReportEntity(note, 0)});
        clock.restart();
        view.handleReport(&report);
        times.added = clock.nsecsElapsed() / 1e6;
    }
    // The new row scrolled to and painted, so that its data has been read.
    QCoreApplication::processEvents();
    repaintTree(panel->tree());
    VyPDFAnnotationHelper::setAnnotationContents(note, QStringLiteral("Changed note"));
    {
        // Reports the same note, whose text was changed just before the clock starts, this time
        // with the comment popups as the source.
        VyReport report(VyReportSource(VyReportSource::CommentPopups, -1), VyReport::Changed, VyReport::Annotations,
                        {new VyFPDFVyAnnotationReportEntity(note, 0)}, new VyAnnotationReportExtraInfos(7));
        clock.restart();
        view.handleReport(&report);
        times.changed = clock.nsecsElapsed() / 1e6;
    }
    int rows = 0;
    // Visits the items of all levels, so group rows are counted along with the comments.
    for (QTreeWidgetItemIterator it(panel->tree()); *it; ++it)
        ++rows;
    std::fprintf(stderr, "%d comment rows listed\n", rows);
    // Not counted: the model's own reset while the tree goes.
    for (const QMetaObject::Connection &connection : resets)
        QObject::disconnect(connection);
    // Deleted while the view still exists, and so that the host is free for the next panel.
    delete panel;
    return times;
}

// Run by "mutool run" with the document's path as its only argument. It loads each page in turn,
// so its time covers opening the file and reading its annotations, but no drawing.
const char ListScript[] = "var doc = new Document(scriptArgs[0]);\n"
                          "for (var i = 0; i < doc.countPages(); ++i) {\n"
                          "  var annots = doc.loadPage(i).getAnnotations();\n"
                          "  for (var j = 0; j < annots.length; ++j)\n"
                          "    print(annots[j].getType() + ' ' + annots[j].getAuthor() + ' ' + "
                          "annots[j].getContents());\n"
                          "}\n";

// Milliseconds from showing the panel to its rows painted.
double timeFirstShow(QWidget &p_host, const QString &p_path, VyCommandManager &p_root,
                     const std::function<QWidget *(VyPDFDocumentView *)> &p_make,
                     const std::function<void(QWidget *)> &p_after = nullptr, double *p_afterMs = nullptr)
{
    VyPDFDocumentView view(nullptr, new VyPDFDocument(p_path, QString(), nullptr), &p_root);
    // The panel is built before showAndPaint starts its clock, so its constructor is not part of
    // the result.
    QWidget *panel = p_make(&view);
    const double ms = showAndPaint(p_host, panel);
    // A caller that passes p_after must pass p_afterMs too, as the time is written through it
    // unchecked. The time includes repainting the rows.
    if (p_after) {
        QElapsedTimer clock;
        clock.start();
        p_after(panel);
        for (QAbstractItemView *child : panel->findChildren<QAbstractItemView *>())
            child->viewport()->repaint();
        *p_afterMs = clock.nsecsElapsed() / 1e6;
    }
    // Rows listed, to tell an empty panel from a fast one.
    int rows = 0;
    for (QAbstractItemView *child : panel->findChildren<QAbstractItemView *>()) {
        // A header is an item view as well and shares the model of its tree or table, so counting
        // it would count the rows twice.
        if (qobject_cast<QHeaderView *>(child))
            continue;
        // Adds the direct children and then those below each of them. A std::function is used
        // because the lambda has to call itself by name. A top-level item with 9 children of 10
        // leaves each gives 9 + 9 * 10 = 99.
        std::function<int(const QModelIndex &)> count = [&](const QModelIndex &p_parent) {
            int n = child->model()->rowCount(p_parent);
            // c keeps the number of direct children, since n grows inside the loop.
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
    // Text that is no number becomes 0 and is raised to 1, so every median has at least one value.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    QApplication app(argc, argv);
    vyBenchViewSettings();
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    // Holds all generated files and is removed with them when main returns. The files are written
    // once and opened again by each run.
    QTemporaryDir dir;
    const QString outline = dir.filePath(QStringLiteral("outline.pdf"));
    const QString links = dir.filePath(QStringLiteral("links.pdf"));
    const QString fields = dir.filePath(QStringLiteral("fields.pdf"));
    VyTestPdfWriter::writeFile(outline, outlineDocument());
    VyTestPdfWriter::writeFile(links, linkDocument());
    VyTestPdfWriter::writeFile(fields, vyBenchGenerateForm(10000, 500));

    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<BenchAuthor>());
    const QString script = dir.filePath(QStringLiteral("list.js"));
    {
        // The block closes the file, so that the script is written out in full before mutool reads
        // it.
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(ListScript) < 0)
            return 1;
    }
    // The order matters: index 0 is the file with 100 pages and index 1 the one with a single
    // page, and the printed text chooses its wording by that index.
    const QString comments[] = {dir.filePath(QStringLiteral("comments100.pdf")),
                                dir.filePath(QStringLiteral("comments1.pdf"))};
    VyTestPdfWriter::writeFile(comments[0], commentDocument(100));
    VyTestPdfWriter::writeFile(comments[1], commentDocument(1));

    // One shown host serves all panels in turn, so creating the window is not part of any figure.
    QWidget host;
    vyBenchShowHost(host);
    VyCommandManager root;
    std::vector<double> bookmarks, unfold, linkShows, fieldShows, mutool;
    for (int r = 0; r < runs; ++r) {
        double unfoldMs = 0;
        // The cast in the second function holds because the first one creates exactly that type of
        // panel.
        bookmarks.push_back(timeFirstShow(
                host, outline, root, [](VyPDFDocumentView *v) { return new VyPDFBookmarksSideMenu(nullptr, v); },
                [](QWidget *p) { static_cast<VyPDFBookmarksSideMenu *>(p)->onActionUnfoldAllTriggered(); }, &unfoldMs));
        unfold.push_back(unfoldMs);
        linkShows.push_back(timeFirstShow(host, links, root,
                                          [](VyPDFDocumentView *v) { return new VyPDFLinksSideMenu(nullptr, v); }));
        fieldShows.push_back(timeFirstShow(
                host, fields, root, [](VyPDFDocumentView *v) { return new VyPDFAcroFormFieldsSideMenu(nullptr, v); }));
        // The peer program runs in the same round as the panels. Its result is scaled by 1000 to
        // be printed in milliseconds like the others.
        mutool.push_back(runProgram({"mutool", "show", outline.toStdString(), "outline"}, true) * 1000);
    }
    for (int c = 0; c < 2; ++c) {
        std::vector<double> show, grouping[6], added, changed, peer;
        // A sum over all runs, unlike the medians beside it: one reset per report would show as 6
        // after three runs.
        int resets = 0;
        for (int r = 0; r < runs; ++r) {
            const CommentTimes t = timeComments(host, comments[c], root);
            show.push_back(t.show);
            for (int m = 0; m < 6; ++m)
                grouping[m].push_back(t.grouping[m]);
            added.push_back(t.added);
            changed.push_back(t.changed);
            resets += t.resets;
            peer.push_back(runProgram({"mutool", "run", script.toStdString(), comments[c].toStdString()}, true) * 1000);
        }
        // The labels follow the mode numbers 0 to 5, so a change in the panel's numbering has to
        // be repeated here.
        std::printf("comments: 10,000 annotations %s, first show %.1f ms; grouping by page %.1f, type %.1f, "
                    "author %.1f, date %.1f, state %.1f, marking %.1f ms; type 1 report %.2f ms, type 2 report "
                    "%.2f ms, %d model resets or layouts; mutool run list.js %.1f ms\n",
                    c ? "on one page" : "over 100 pages", median(show), median(grouping[0]), median(grouping[1]),
                    median(grouping[2]), median(grouping[3]), median(grouping[4]), median(grouping[5]), median(added),
                    median(changed), resets, median(peer));
    }
    std::printf("bookmarks: 5,000 at three levels, first show %.1f ms, Unfold all %.1f ms; mutool show outline "
                "%.1f ms\n",
                median(bookmarks), median(unfold), median(mutool));
    std::printf("links: 10,000 on 100 pages, first show %.1f ms\n", median(linkShows));
    std::printf("fields: 10,000 text fields and 500 radio groups, first show %.1f ms\n", median(fieldShows));
    return 0;
}
