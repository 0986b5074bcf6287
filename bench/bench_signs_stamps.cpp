// Signs and stamps benchmark, on the GUI thread of a shown document view:
// placing the "Approved" stamp on a page of 10,000 path objects, ending a
// stamp move (the built-in stamp and a user stamp of 200 text lines), a
// freehand sign of 100,000 points (first write, rewrite after a move, and
// the steps of a grip drag), and a page of 200 stamps drawn at 144 dpi on
// one thread beside mutool draw and pdftoppm. See docs/performance.md.
//
//     bench_signs_stamps

#include "VyPDFCommentStampInteractable.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFSignInteractable.h"
#include "VyPDFSignTemplate.h"
#include "VyPDFSignsOnPage.h"
#include "VyPDFStampAnnotation.h"
#include "VyPDFStampTemplate.h"
#include "VyPDFTextLayout.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyApplication.h"
#include "VyCommandManager.h"
#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VySettings.h"
#include "VyTestPdfWriter.h"

#include "BenchStats.h"

#include <fpdfview.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// A constant name, so that the author does not depend on the account the benchmark runs under.
class BenchAuthor : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override { return QStringLiteral("Bench"); }
};

// Reads the clock without stopping it, so it must have been started before.
double milliseconds(QElapsedTimer &p_clock)
{
    return double(p_clock.nsecsElapsed()) / 1e6;
}

void print(const char *p_what, const std::vector<double> &p_times)
{
    const bench::Stats s = bench::stats(p_times);
    std::printf("%-44s median %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", p_what, s.median, s.p95, s.max);
}

// Counts the calling thread alone and from an arbitrary origin, so only the difference of two
// readings on the same thread means anything. 2 s and 500,000,000 ns give 2500 ms.
double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall and processor times of the thread for a series of runs: on a loaded
// machine a run's wall time can hold whole scheduler ticks (4 ms) that the
// program waited for a processor, which its processor time leaves out.
struct Series
{
    void start()
    {
        clock.start();
        processor = threadMilliseconds();
    }
    // Adds one value to each list, so the same index in wall and cpu is the same run. Every stop()
    // needs its own start() before it.
    void stop()
    {
        wall.push_back(milliseconds(clock));
        cpu.push_back(threadMilliseconds() - processor);
    }
    void print(const char *p_what) const
    {
        ::print(p_what, wall);
        ::print("  processor time", cpu);
    }
    QElapsedTimer clock;
    double processor = 0;
    std::vector<double> wall, cpu;
};

// The best of three runs of a program, in ms.
double runBest(const QString &p_program, const QStringList &p_arguments)
{
    // Above any possible result, as a run is given up after 120 s (120,000 ms).
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.start(p_program, p_arguments);
        // Also false when the program could not be started. One such run makes the whole result
        // -1, which is printed in place of a time.
        if (!process.waitForFinished(120000))
            return -1;
        best = std::min(best, milliseconds(clock));
    }
    return best;
}

struct BenchView
{
    BenchView(const QString &p_path, VyCommandManager *p_root)
        : view(nullptr, new VyPDFDocument(p_path, QString(), nullptr), p_root)
    {
        // Set up before the view is shown, so that a change signalled during show() is not missed.
        // After 3 s without the signal the benchmark goes on all the same.
        QSignalSpy settled(view.currentSingleView(), &VyPDFDocumentSingleViewBase::sViewChanged);
        view.resize(1000, 1000);
        view.show();
        settled.wait(3000);
        // Fetched only after the wait, so it is the single view current once the view has settled.
        single = view.currentSingleView();
    }
    VyPDFPage *page(int p_index)
    {
        // The strong reference is kept in the list, so the raw pointer returned stays valid as
        // long as this object. Each call adds an entry, also for a page already held.
        pages << view.pdfDocument()->page(p_index, true).toStrongRef();
        return pages.last().data();
    }
    VyPDFDocumentView view;
    VyPDFDocumentSingleView *single = nullptr;
    // Declared after the view, so the references are released first on destruction, while the view
    // still exists.
    QList<QSharedPointer<VyPDFPage>> pages;
};

// The pointer returned is the manager's own entry, so the manager must outlive its use. Null if no
// template has the name.
const VyPDFStampTemplate *findStamp(const VyPDFStampTemplateManager &p_manager, const QString &p_name)
{
    for (const VyPDFStampTemplate *stamp : p_manager.templates())
        if (stamp->name() == p_name)
            return stamp;
    return nullptr;
}

// Moves the stamp by (1, 0) and back, n times, timing each end of a move.
Series moves(BenchView &p_bench, VYPDF_ANNOTDICT p_stamp, int p_page, int p_count)
{
    // Only endMove() is timed; building the object, beginMove() and moveTo() come before the clock
    // starts. The steps alternate between +1 and -1, so after an even count the stamp is back
    // where it was.
    Series times;
    for (int i = 0; i < p_count; ++i) {
        VyPDFCommentStampInteractable object(&p_bench.view, p_stamp, p_page);
        const QPointF to(i % 2 == 0 ? 1 : -1, 0);
        object.beginMove(p_bench.single, QPointF());
        object.moveTo(p_bench.single, to, QPointF());
        times.start();
        object.endMove(p_bench.single, to, QPointF());
        times.stop();
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, whose constructor chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VyApplication app(argc, argv);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), false);
    vyAppSettings()->setValue(QStringLiteral("view/menu_visibility/right_side_menu"), false);
    VyPDFLibrary::instance()->initialize();
    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders({{"/usr/share/fonts/truetype/liberation2", false}});
    VyFTLibrary::instance()->init(nullptr, sources);
    VyPDFTextLayout::install();
    VyPDFDocumentViewInteraction::install();
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<BenchAuthor>());
    QTemporaryDir dir;
    VyCommandManager root;
    // The folder is new and holds no stamp.tmpl yet, so no stamps of the user take part and
    // "Approved" has to come from the manager itself.
    VyPDFStampTemplateManager stamps(dir.filePath("stamp.tmpl"));
    const VyPDFStampTemplate *approved = findStamp(stamps, "Approved");

    // Page 0: 10,000 small filled squares; pages 1 to 3 blank.
    VyTestPdfWriter pdf;
    VyTestPdfPage busy;
    busy.mediaBox = QRectF(0, 0, 600, 800);
    // A grid of 100 columns 6 pt apart and 100 rows 8 pt apart, which fills the page without
    // overlaps: square 1234 lies in column 34 and row 12, at (204, 96).
    for (int i = 0; i < 10000; ++i)
        busy.content += VyTestPdfWriter::fillRect((i % 100) * 6, (i / 100) * 8, 4, 5, 0.5, 0.5, 0.5) + "\n";
    pdf.addPage(busy);
    // The order of adding gives the page indexes used below: 1 for the user stamp, 2 for the
    // freehand sign, 3 for the page of 200 stamps.
    VyTestPdfPage blank;
    blank.mediaBox = QRectF(0, 0, 600, 800);
    pdf.addPage(blank);
    pdf.addPage(blank);
    pdf.addPage(blank);
    const QString path = dir.filePath("bench.pdf");
    // Also guards the later uses of *approved, which have no check of their own.
    if (!approved || !pdf.write(path)) {
        std::fprintf(stderr, "setup failed\n");
        return 1;
    }
    BenchView bench(path, &root);

    // ---- Placing a stamp --------------------------------------------------------
    Series placing;
    VYPDF_ANNOTDICT last = nullptr;
    // The stamps stay on the page, so the last of the 40 is placed beside 39 others. It is kept in
    // "last" for the moves that follow.
    for (int i = 0; i < 40; ++i) {
        placing.start();
        last = VyPDFStampAnnotation::createStampAnnotation(bench.page(0), QPointF(100 + i * 10, 400), *approved);
        placing.stop();
    }
    placing.print("place \"Approved\" on 10,000 objects");

    // ---- Ending a stamp move ---------------------------------------------------------
    moves(bench, last, 0, 60).print("end of a move, \"Approved\"");
    VyPDFStampTemplate lines("Lines", VyPDFStampTemplate::User);
    lines.setSize(QSizeF(300, 800));
    QList<VyPDFStampTemplateText> texts;
    for (int i = 0; i < 200; ++i) {
        VyPDFStampTemplateText text;
        text.text = QStringLiteral("Line %1 of the user stamp").arg(i);
        text.size = 3.5;
        text.position = QPointF(2, i * 4);
        texts << text;
    }
    lines.setTexts(texts);
    VYPDF_ANNOTDICT big = VyPDFStampAnnotation::createStampAnnotation(bench.page(1), QPointF(300, 400), lines);
    moves(bench, big, 1, 60).print("end of a move, 200-line user stamp");

    // ---- A freehand sign of 100,000 points ---------------------------------------------
    VyPDFVectorSignTemplate drawn("Drawn");
    drawn.setSize(QSizeF(400, 200));
    QList<QList<QPointF>> strokes;
    // 100 strokes of 1000 points. x runs from 0 to 399.6 and y between 10 and 190, inside the 400
    // by 200 box; s shifts the phase, so that no two strokes are alike.
    for (int s = 0; s < 100; ++s) {
        QList<QPointF> stroke;
        for (int k = 0; k < 1000; ++k)
            stroke << QPointF(k * 0.4, 100 + 90 * std::sin(k * 0.05 + s));
        strokes << stroke;
    }
    drawn.setStrokes(strokes);
    drawn.setStrokeWidth(1);
    drawn.setColor(Qt::darkBlue);
    VyPDFPage *signPage = bench.page(2);
    // Reached through the page, which bench keeps alive. Its template, position and size are
    // filled in before addSignToPage() is given the same values, since the interactables below
    // work from this record.
    VyPDFPagePrivateData::Sign *record = signPage->privateData()->signsItem()->createSign();
    record->setTemplateData(drawn.toByteArray());
    record->setPosition(QPointF(100, 600));
    record->setSize(drawn.size());
    QElapsedTimer clock;
    // One single figure, as the sign can be written for the first time only once.
    clock.start();
    VyPDFSignsOnPage::addSignToPage(signPage, record->id(), drawn, record->position(), 0, true, record->size(), false,
                                    nullptr, true);
    std::printf("%-44s %7.2f ms\n", "freehand 100,000 points, first write", milliseconds(clock));
    Series rewrites;
    for (int i = 0; i < 20; ++i) {
        // A new object for each move, with only endMove() timed. The 20 moves go back and forth by
        // 1 and cancel out.
        VyPDFSignInteractable object(&bench.view, record, 2);
        object.beginMove(bench.single, QPointF());
        rewrites.start();
        object.endMove(bench.single, QPointF(i % 2 == 0 ? 1 : -1, 0), QPointF());
        rewrites.stop();
    }
    rewrites.print("freehand 100,000 points, rewrite after a move");
    std::vector<double> grips;
    {
        VyPDFSignInteractable object(&bench.view, record, 2);
        // Points into the object's own handles, so it is used only inside this block, where the
        // object lives.
        VyPDFInteractableHandle *grip = &object.handles()[2];
        const QPointF start = grip->position;
        for (int i = 0; i < 200; ++i) {
            // Counted from the fixed start and not from the last position, so the steps do not add
            // up: step 199 is at +99.5, -49.75. The position is set before dragHandle(), outside
            // the timed part.
            grip->position = start + QPointF(i * 0.5, -i * 0.25);
            clock.restart();
            object.dragHandle(bench.single, grip, start, start, Qt::NoModifier);
            grips.push_back(milliseconds(clock));
        }
    }
    print("freehand 100,000 points, grip drag per move", grips);

    // ---- A page of 200 stamps drawn at 144 dpi ------------------------------------------
    for (int i = 0; i < 200; ++i)
        VyPDFStampAnnotation::createStampAnnotation(bench.page(3), QPointF(80 + (i % 4) * 150, 40 + (i / 4) * 15),
                                                    *approved);
    // All three renderers read this one saved file, so they draw the same stamps.
    const QString saved = dir.filePath("stamps.pdf");
    bench.view.pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4);
    double ours = 1e9;
    for (int run = 0; run < 3; ++run) {
        // PDFium is not thread-safe, so the lock is held for the whole run. It is taken before the
        // clock restarts, which keeps waiting for it out of the time.
        VyPDFEngineLocker lock;
        clock.restart();
        // Opening and closing the file count, as they do for the peers, whose times from runBest()
        // also hold the start of a process.
        FPDF_DOCUMENT document = FPDF_LoadDocument(saved.toUtf8().constData(), nullptr);
        // Index 3 counts from zero: the page that mutool and pdftoppm are given as 4.
        FPDF_PAGE page = document ? FPDF_LoadPage(document, 3) : nullptr;
        if (page) {
            // A point is 1/72 inch, so a factor of 2 gives 144 dpi: 600 by 800 pt become 1200 by
            // 1600 pixels.
            const int w = int(FPDF_GetPageWidthF(page) * 2), h = int(FPDF_GetPageHeightF(page) * 2);
            FPDF_BITMAP bitmap = FPDFBitmap_Create(w, h, 0);
            // Rendering draws over what the bitmap holds, and a new bitmap is not cleared, so the
            // white ground is painted first.
            FPDFBitmap_FillRect(bitmap, 0, 0, w, h, 0xFFFFFFFF);
            // Without FPDF_ANNOT the stamps, which are annotations, would be missing and the page
            // would be drawn blank.
            FPDF_RenderPageBitmap(bitmap, page, 0, 0, w, h, 0, FPDF_ANNOT);
            FPDFBitmap_Destroy(bitmap);
            FPDF_ClosePage(page);
        }
        if (document)
            FPDF_CloseDocument(document);
        ours = std::min(ours, milliseconds(clock));
    }
    // The peers draw without compressing an image: mutool into an RGBA pixmap
    // it does not write, pdftoppm into an uncompressed PPM file.
    const double mutool = runBest("mutool", {"draw", "-q", "-r", "144", "-c", "rgba", saved, "4"});
    const double poppler = runBest("pdftoppm", {"-r", "144", "-f", "4", "-l", "4", saved, dir.filePath("out")});
    std::printf("%-44s ours %7.1f ms  mutool draw %7.1f ms  pdftoppm %7.1f ms\n", "page of 200 stamps at 144 dpi", ours,
                mutool, poppler);
    return 0;
}
