// The print job on a PDF-format printer: sheet order with copies, paper
// sizes, where the page lands, which annotations print, grayscale, cancel,
// the render block of a modal loop, failures; and the progress window.
//
// The printed file is read back with poppler's pdfinfo and pdftoppm. The job
// prints page images, so each test page carries a coloured block that tells
// it apart on the sheet, and a black corner mark at its top-left corner.

#include "PrintTestUtil.h"

#include "VyCommandManager.h"
#include "VyCustomTitlebarWindow.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPage.h"
#include "VyPDFPrintJob.h"
#include "VyPDFPrintProgressWidget.h"
#include "VyPDFPrintSettings.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The colour blocks that tell the test pages apart on a sheet.
const QColor s_pageColours[] = {QColor(0, 255, 0), QColor(255, 0, 255), QColor(0, 255, 255)};

// Which test page a sheet shows: 1, 2 or 3 by its colour block, 0 for none.
int pageOnSheet(const QImage &p_sheet)
{
    // Only every second pixel in each direction is looked at, so one count stands for about four
    // pixels. A 100-point block at 24 dpi is about 33 pixels wide and gives some 270 counts, well
    // over the 50 asked for below.
    int counts[3] = {};
    for (int y = 0; y < p_sheet.height(); y += 2)
        for (int x = 0; x < p_sheet.width(); x += 2) {
            const QColor c = p_sheet.pixelColor(x, y);
            for (int i = 0; i < 3; ++i) {
                const QColor &k = s_pageColours[i];
                // The tolerance of 40 per channel takes in blurred or compressed colours. The
                // three colours differ from one another by 255 in at least one channel, so a pixel
                // can match only one of them.
                if (qAbs(c.red() - k.red()) < 40 && qAbs(c.green() - k.green()) < 40 && qAbs(c.blue() - k.blue()) < 40)
                    ++counts[i];
            }
        }
    int best = 0;
    // best is 1-based so that 0 can mean no page, hence counts[best - 1]. With equal counts the
    // lower page wins, and a colour with 50 samples or fewer is ignored as noise.
    for (int i = 0; i < 3; ++i)
        if (counts[i] > 50 && (best == 0 || counts[i] > counts[best - 1]))
            best = i + 1;
    return best;
}

// The bounding box of the near-black pixels (the corner mark).
QRect darkBox(const QImage &p_sheet)
{
    // A null QRect united with a pixel becomes that pixel, so a sheet with no dark pixel returns a
    // null box. One stray dark pixel anywhere stretches the box, so use this only on sheets where
    // the mark is the only dark thing.
    QRect box;
    for (int y = 0; y < p_sheet.height(); ++y)
        for (int x = 0; x < p_sheet.width(); ++x) {
            const QColor c = p_sheet.pixelColor(x, y);
            if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Compares red with green and green with blue, allowing 3 levels each. A blank white sheet passes
// too, so a caller must check separately that something was drawn.
bool isGray(const QImage &p_sheet)
{
    for (int y = 0; y < p_sheet.height(); ++y)
        for (int x = 0; x < p_sheet.width(); ++x) {
            const QColor c = p_sheet.pixelColor(x, y);
            if (qAbs(c.red() - c.green()) > 3 || qAbs(c.green() - c.blue()) > 3)
                return false;
        }
    return true;
}

// A PDF printer that runs a hook before its next sheet.
class HookedPrinter : public QPrinter
{
public:
    HookedPrinter() : QPrinter(QPrinter::HighResolution) { }
    // Runs once, on whichever thread calls newPage(), and is then cleared. Set it before the job
    // starts.
    std::function<void()> beforeNextSheet;
    bool newPage() override
    {
        if (beforeNextSheet) {
            // The hook is taken out of the member before it runs, so it cannot run twice and may
            // set a new hook for a later sheet. A moved-from std::function has an unspecified
            // state, which is why the member is then cleared explicitly.
            const std::function<void()> hook = std::move(beforeNextSheet);
            beforeNextSheet = nullptr;
            hook();
        }
        return QPrinter::newPage();
    }
};

// What run() saw of one job. The -1 values mean that the signal never came, so after a timeout a
// comparison with a real state or count fails instead of passing by chance.
struct JobRun
{
    int state = -1;
    int done = -1;
    int total = -1;
    int doneSignals = 0;
    int startedTotal = -1;
    int progressSignals = 0;
};

} // namespace

// The tests share one three-page document, opened in initTestCase(). Which of its pages are loaded
// carries over from one test to the next, so tests that check loading release the pages first.
class TestPrintJob : public QObject
{
    Q_OBJECT

private:
    // Declared before m_view, as is m_root: members are destroyed in reverse order, so the view
    // goes before the command manager it was given and before the folder with its source file.
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    std::unique_ptr<VyPDFDocumentView> m_view;

    QString output(const QString &p_name) const { return m_dir.filePath(p_name); }

    // Runs a job to its end and reports its signals.
    JobRun run(const QSharedPointer<QPrinter> &p_printer, const VyPDFPrintSettings &p_settings,
               VyPDFDocumentView *p_view, const QPrinterInfo &p_info = QPrinterInfo(),
               const std::function<void(VyPDFPrintJob &)> &p_beforeStart = nullptr)
    {
        // The connections and the spy are in place before start(), so no signal is missed.
        // p_beforeStart gets the job after that and before start(), which lets a test cancel it
        // early or tie a printer hook to it. The job lives only as long as this call.
        JobRun result;
        VyPDFPrintJob job(p_printer, p_info, p_settings, p_view);
        connect(&job, &VyPDFPrintJob::sJobStarted, this, [&](int, int, int p_total) { result.startedTotal = p_total; });
        connect(&job, &VyPDFPrintJob::sJobProgress, this, [&](int, int, int) { ++result.progressSignals; });
        QSignalSpy done(&job, &VyPDFPrintJob::sJobDone);
        if (p_beforeStart)
            p_beforeStart(job);
        job.start();
        // wait() runs the event loop, which also delivers queued calls to the job. After 60
        // seconds without an end the result goes back with state -1 and no done signals.
        if (!done.wait(60000))
            return result;
        // Nothing more arrives after the end.
        QTest::qWait(0);
        // Counted after one more turn of the event loop, so that a second sJobDone already on its
        // way would show up as 2.
        result.doneSignals = done.size();
        result.state = done.first().at(0).toInt();
        result.done = done.first().at(1).toInt();
        result.total = done.first().at(2).toInt();
        return result;
    }

    // Sets each choice the tests rely on explicitly, so they do not hang on the defaults of the
    // settings class. Page numbers in p_ranges are 1-based. Tests that need another scaling or
    // centring change the returned object.
    static VyPDFPrintSettings pagesSettings(const QString &p_ranges, int p_copies = 1, bool p_interleaved = false)
    {
        VyPDFPrintSettings settings;
        settings.setPageRangeType(2);
        settings.setCustomPageRangesFromText(p_ranges);
        settings.setCopyCount(p_copies);
        settings.setCopiesInterleaved(p_interleaved);
        settings.setArea(0);
        settings.setScaleMode(0);
        return settings;
    }

private slots:
    void initTestCase()
    {
        // A failure or a skip in initTestCase() keeps Qt Test from running the test functions, so
        // they can take m_view and the poppler tools for granted.
        QVERIFY(m_dir.isValid());
        if (!vyHasPoppler())
            QSKIP("poppler-utils (pdfinfo, pdftoppm) are not installed");
        const auto page = [](double p_width, double p_height, const QByteArray &p_block) {
            VyTestPdfPage result;
            // PDF measures y upwards from the bottom edge, so the 20-point mark starts at p_height
            // - 20: on a page 400 high it covers 380 to 400, the top.
            result.mediaBox = QRectF(0, 0, p_width, p_height);
            // The corner mark, then the block that tells the page apart.
            result.content = VyTestPdfWriter::fillRect(0, p_height - 20, 20, 20, 0, 0, 0) + p_block;
            return result;
        };
        VyTestPdfWriter pdf;
        // The block colours follow the order of s_pageColours, because pageOnSheet() turns the
        // position in that array into the page number. Pages 1 and 3 are portrait and page 2 is
        // landscape.
        pdf.addPage(page(300, 400, VyTestPdfWriter::fillRect(100, 150, 100, 100, 0, 1, 0)));
        pdf.addPage(page(400, 300, VyTestPdfWriter::fillRect(150, 100, 100, 100, 1, 0, 1)));
        const int third = pdf.addPage(page(300, 400, VyTestPdfWriter::fillRect(100, 150, 100, 100, 0, 1, 1)));
        // Adds a form that fills its 60 x 60 box with one colour and returns the reference to it
        // as text. The box is as large as the annotation rectangles below, so the appearance is
        // shown unscaled.
        const auto appearance = [&pdf](double r, double g, double b) {
            return VyTestPdfWriter::ref(pdf.addStream(VyTestPdfWriter::fillRect(0, 0, 60, 60, r, g, b),
                                                      "/Type /XObject /Subtype /Form /BBox [0 0 60 60]"));
        };
        // Flag value 4 is the Print bit of the PDF standard. The red annotation has it and the
        // blue one, with 0, does not; only the red one may reach the paper.
        pdf.addAnnotation(third, "/Subtype /Square /F 4 /Rect [20 20 80 80] /AP << /N " + appearance(1, 0, 0) + " >>");
        pdf.addAnnotation(third,
                          "/Subtype /Square /F 0 /Rect [200 20 260 80] /AP << /N " + appearance(0, 0, 1) + " >>");
        const QString path = output(QStringLiteral("source.pdf"));
        QVERIFY(pdf.write(path));
        m_view = std::make_unique<VyPDFDocumentView>(nullptr, new VyPDFDocument(path, QString(), nullptr), &m_root);
        QCOMPARE(m_view->pdfDocument()->pageCount(), 3);
    }

    void cleanupTestCase() { m_view.reset(); }

    // Copies follow each other as whole lists, or page by page when
    // interleaved; each sheet takes its page's orientation.
    void copiesAndOrientation_data()
    {
        QTest::addColumn<bool>("interleaved");
        QTest::addColumn<QList<int>>("sheets");
        // Each list gives the page expected on each sheet in turn, for three copies of pages 1 and
        // 2.
        QTest::newRow("collated") << false << QList<int> {1, 2, 1, 2, 1, 2};
        QTest::newRow("interleaved") << true << QList<int> {1, 1, 1, 2, 2, 2};
    }

    void copiesAndOrientation()
    {
        QFETCH(bool, interleaved);
        QFETCH(QList<int>, sheets);
        // The flag becomes 0 or 1 in the name, so each row writes a file of its own and cannot
        // read the other's result.
        const QString file = output(QStringLiteral("copies%1.pdf").arg(interleaved));
        const JobRun r =
                run(vyPdfPrinter(file, 72), pagesSettings(QStringLiteral("1-2"), 3, interleaved), m_view.get());
        // Two pages in three copies make six sheets, and copies count in the totals: each sheet
        // adds one progress signal, and the job ends with a single done signal.
        QCOMPARE(r.doneSignals, 1);
        QCOMPARE(r.state, int(VyPDFPrintJobDone));
        QCOMPARE(r.done, 6);
        QCOMPARE(r.total, 6);
        QCOMPARE(r.startedTotal, 6);
        QCOMPARE(r.progressSignals, 6);

        const QList<QSizeF> sizes = vyPdfPageSizes(file);
        QCOMPARE(sizes.size(), 6);
        for (int i = 0; i < sheets.size(); ++i) {
            // A4 in whole points, upright for page 1 and turned for page 2. The exact size is
            // about 595.28 x 841.89, hence the tolerance.
            const QSizeF expected = sheets.at(i) == 1 ? QSizeF(595, 842) : QSizeF(842, 595);
            QVERIFY2(qAbs(sizes.at(i).width() - expected.width()) < 1.5
                             && qAbs(sizes.at(i).height() - expected.height()) < 1.5,
                     qPrintable(QStringLiteral("sheet %1").arg(i + 1)));
            QCOMPARE(pageOnSheet(vyPdfSheetImage(file, i + 1, 24)), sheets.at(i));
        }
    }

    // Pages the job loaded for itself are given back; others stay loaded.
    void pagesLoadedByTheJobAreGivenBack()
    {
        // Earlier tests may have left pages loaded. All are released, then only page 0 is loaded
        // again, so it stands for a page that was in use before the job and must survive it.
        VyPDFDocument *document = m_view->pdfDocument();
        for (int i = 0; i < 3; ++i)
            document->releasePage(i);
        QVERIFY(document->page(0, true));
        // With two copies each page is needed for two sheets, so giving it back must not spoil the
        // second one.
        const JobRun r = run(vyPdfPrinter(output(QStringLiteral("given-back.pdf")), 72),
                             pagesSettings(QStringLiteral("1-3"), 2), m_view.get());
        QCOMPARE(r.state, int(VyPDFPrintJobDone));
        QVERIFY(document->isPageLoaded(0));
        QVERIFY(!document->isPageLoaded(1));
        QVERIFY(!document->isPageLoaded(2));
    }

    // The corner mark lands where the placement puts the page's corner.
    void pageLandsWherePlaced_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("scaleMode");
        QTest::addColumn<bool>("autoCenter");
        QTest::newRow("portrait, centred") << 1 << 0 << true;
        QTest::newRow("landscape, centred") << 2 << 0 << true;
        QTest::newRow("portrait, fitted, at the corner") << 1 << 1 << false;
    }

    void pageLandsWherePlaced()
    {
        QFETCH(int, page);
        QFETCH(int, scaleMode);
        QFETCH(bool, autoCenter);
        const QString file = output(QStringLiteral("placed%1%2%3.pdf").arg(page).arg(scaleMode).arg(autoCenter));
        const QSharedPointer<QPrinter> printer = vyPdfPrinter(file, 72);
        VyPDFPrintSettings settings = pagesSettings(QString::number(page));
        settings.setScaleMode(scaleMode);
        settings.setAutoCenter(autoCenter);
        // The document counts pages from 0 and the settings from 1. page() hands out a weak
        // reference, so the strong one is what keeps the page alive while its placement is
        // computed.
        const QSharedPointer<VyPDFPage> pdfPage = m_view->pdfDocument()->page(page - 1, true).toStrongRef();
        // The expected position comes from the same placement function, so this test shows that
        // the drawing follows the placement, not that the placement itself is right.
        const VyPDFPrintPagePlacement placement =
                computePrintPagePlacement(printer.data(), settings, pdfPage.data(), 1.0);
        QCOMPARE(run(printer, settings, m_view.get()).state, int(VyPDFPrintJobDone));

        // The sheet is read at 72 dpi, the resolution of the printer, so placement pixels and
        // image pixels can be compared directly.
        const QRect mark = darkBox(vyPdfSheetImage(file, 1, 72));
        const QPointF corner = placement.pdfPagePositionedScaledRotatedRect.topLeft();
        // At 72 dpi a point is one pixel, so the zoom alone turns the 20-point mark into its side
        // in pixels.
        const double side = 20 * placement.zoom;
        const QString where = QStringLiteral("mark %1,%2 %3x%4, corner %5,%6")
                                      .arg(mark.x())
                                      .arg(mark.y())
                                      .arg(mark.width())
                                      .arg(mark.height())
                                      .arg(corner.x())
                                      .arg(corner.y());
        QVERIFY2(qAbs(mark.left() - corner.x()) <= 2 && qAbs(mark.top() - corner.y()) <= 2, qPrintable(where));
        QVERIFY2(qAbs(mark.width() - side) <= 2 && qAbs(mark.height() - side) <= 2, qPrintable(where));
    }

    // Fifty sheets, drawn ahead of the printer in turns of portrait and
    // landscape: every sheet shows its own page where the placement puts
    // it, as the page renders, in order and with the orientation it takes.
    // Each page tells its number by six squares (its bits).
    void fiftyPagesPrintAsRendered()
    {
        // Six bits count up to 63, enough for 50 pages.
        const int count = 50;
        VyTestPdfWriter pdf;
        for (int i = 0; i < count; ++i) {
            VyTestPdfPage page;
            const bool landscape = i % 2 == 1;
            page.mediaBox = landscape ? QRectF(0, 0, 200, 150) : QRectF(0, 0, 150, 200);
            // Page 5 is binary 101, so it gets the squares of bits 0 and 2, at x = 10 and x = 54.
            // The last square ends at 140 and still fits the narrow 150-point page. The blue part
            // grows from 0.2 to 0.69 over the pages, so neighbours differ slightly in colour as
            // well.
            for (int bit = 0; bit < 6; ++bit)
                if ((i + 1) & (1 << bit))
                    page.content += VyTestPdfWriter::fillRect(10 + 22 * bit, 40, 20, 20, 0.8, 0.1, 0.2 + 0.01 * i);
            pdf.addPage(page);
        }
        const QString source = output(QStringLiteral("fifty-source.pdf"));
        QVERIFY(pdf.write(source));
        VyCommandManager root;
        VyPDFDocumentView view(nullptr, new VyPDFDocument(source, QString(), nullptr), &root);
        VyPDFDocument *document = view.pdfDocument();
        QCOMPARE(document->pageCount(), count);

        const QString file = output(QStringLiteral("fifty.pdf"));
        const QSharedPointer<QPrinter> printer = vyPdfPrinter(file, 72);
        VyPDFPrintSettings settings = pagesSettings(QStringLiteral("1-50"));
        settings.setPageOrientationMode(0);
        const JobRun r = run(printer, settings, &view);
        QCOMPARE(r.state, int(VyPDFPrintJobDone));
        QCOMPARE(r.done, count);

        const QList<QSizeF> sizes = vyPdfPageSizes(file);
        // One call fetches all the sheets. The size check that follows must hold before the loop
        // indexes sheets and sizes by page.
        const QVector<QImage> sheets = vyPdfSheetImages(file, 1, count, 72);
        QCOMPARE(sizes.size(), count);
        QCOMPARE(sheets.size(), count);
        for (int i = 0; i < count; ++i) {
            const QString which = QStringLiteral("sheet %1").arg(i + 1);
            const bool landscape = i % 2 == 1;
            QVERIFY2((sizes.at(i).width() > sizes.at(i).height()) == landscape, qPrintable(which));
            const QSharedPointer<VyPDFPage> page = document->page(i, true).toStrongRef();
            QVERIFY(page);
            // pageLayout() returns a copy, so turning it leaves the printer alone. The orientation
            // has to be set for each sheet here, because after the job the printer has one layout
            // for all fifty.
            QPageLayout layout = printer->pageLayout();
            layout.setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            const VyPDFPrintPagePlacement placement =
                    computePrintPagePlacement(layout, printer->resolution(), settings, page.data(), 1.0);
            // Widened to whole pixels, since the render call below produces an image of whole
            // pixels.
            const QRectF cutout = placement.clippingScaledRotatedCutoutPx.toAlignedRect();
            // Renders the page directly with the zoom, rotation and cutout of the placement, as
            // the reference for the printed sheet. RGB32 drops the alpha channel, so the pixels
            // compare as plain colours.
            const QImage expected =
                    page->render(placement.zoom * placement.factorPt2Px, placement.pageIsAutoRotated ? 3 : 0, &cutout,
                                 false, true, false, nullptr)
                            .convertToFormat(QImage::Format_RGB32);
            // A null image would give the comparison no pixels and a divisor of zero.
            QVERIFY(!expected.isNull());
            const QPoint at = placement.clippingDstPx.toPoint();
            const QImage &sheet = sheets.at(i);
            // JPEG keeps the colours to a few levels.
            double difference = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) {
                    const QRgb a = expected.pixel(x, y), b = sheet.pixel(at.x() + x, at.y() + y);
                    difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
                }
            // The mean difference per channel and pixel, in levels of 0 to 255. It is strict
            // enough to notice one lost square: on page 1, at 150 x 200 pixels, 400 pixels that
            // are each off by about 484 give 193600 / 90000, or about 2.2, over the limit of 1.5.
            difference /= 3.0 * expected.width() * expected.height();
            QVERIFY2(difference < 1.5, qPrintable(which + QStringLiteral(": differs by %1").arg(difference)));
            int number = 0;
            for (int bit = 0; bit < 6; ++bit) {
                // The middle of the square for this bit: it starts at 10 + 22 * bit and is 20
                // wide, and it lies 40 to 60 above the bottom edge, so its centre is 50 up. This
                // counts on one pixel per point.
                const QColor c = sheet.pixelColor(at.x() + 20 + 22 * bit, at.y() + expected.height() - 50);
                // The squares have red near 204 and green near 26. White paper has enough red but
                // fails on green, so its bit stays 0.
                if (c.red() > 150 && c.green() < 80)
                    number |= 1 << bit;
            }
            QCOMPARE(number, i + 1);
        }
    }

    // Annotations print by their Print flag, and only with the choice.
    void annotationsAndGrayscale_data()
    {
        QTest::addColumn<bool>("annotations");
        QTest::addColumn<bool>("grayscale");
        QTest::newRow("annotations") << true << false;
        QTest::newRow("no annotations") << false << false;
        QTest::newRow("grayscale") << true << true;
    }

    void annotationsAndGrayscale()
    {
        QFETCH(bool, annotations);
        QFETCH(bool, grayscale);
        const QString file = output(QStringLiteral("annots%1%2.pdf").arg(annotations).arg(grayscale));
        const QSharedPointer<QPrinter> printer = vyPdfPrinter(file, 72);
        // Grayscale is chosen on the printer, while the annotations are chosen in the settings.
        printer->setColorMode(grayscale ? QPrinter::GrayScale : QPrinter::Color);
        VyPDFPrintSettings settings = pagesSettings(QStringLiteral("3"));
        settings.setContents(annotations ? VyPDFPrintSettings::Annotations : 0);
        QCOMPARE(run(printer, settings, m_view.get()).state, int(VyPDFPrintJobDone));

        const QImage sheet = vyPdfSheetImage(file, 1, 72);
        // The page (300 x 400) centred on A4: its origin is at 147.5, 221;
        // the annotations' centres at 50 and 230 from the left, 50 above the
        // bottom.
        const QColor flagged = sheet.pixelColor(148 + 50, 221 + 350);
        const QColor unflagged = sheet.pixelColor(148 + 230, 221 + 350);
        // Holds in each row: without the Print flag the annotation stays off the paper even when
        // annotations are asked for.
        QCOMPARE(unflagged, QColor(Qt::white));
        if (grayscale) {
            // A sheet without the annotation would be gray too, so the second check asks for a
            // visibly darker spot where the red square belongs.
            QVERIFY(isGray(sheet));
            QVERIFY2(flagged.red() < 200, qPrintable(flagged.name()));
        } else if (annotations) {
            QVERIFY2(flagged.red() > 200 && flagged.green() < 60 && flagged.blue() < 60, qPrintable(flagged.name()));
        } else {
            QCOMPARE(flagged, QColor(Qt::white));
        }
        // In gray the three channels are nearly equal, so no pixel can match a block colour and
        // the answer is 0.
        QCOMPARE(pageOnSheet(sheet), grayscale ? 0 : 3);
    }

    // A cancel after the first sheet ends the job after the sheet in
    // progress.
    void cancelAfterFirstSheet()
    {
        VyPDFDocument *document = m_view->pdfDocument();
        // Starts with no page loaded, so any page still loaded at the end was left behind by the
        // job.
        for (int i = 0; i < 3; ++i)
            document->releasePage(i);
        const QString file = output(QStringLiteral("cancel.pdf"));
        // The raw pointer gives access to the hook, while the shared pointer owns the printer. The
        // printer is set up by hand because the test needs this subclass.
        auto *printer = new HookedPrinter;
        const QSharedPointer<QPrinter> shared(printer);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setResolution(72);
        const JobRun r =
                run(shared, pagesSettings(QStringLiteral("1-2"), 3), m_view.get(), QPrinterInfo(),
                    [printer](VyPDFPrintJob &p_job) {
                        VyPDFPrintJob *job = &p_job;
                        printer->beforeNextSheet = [job]() {
                            // The blocking call holds the drawing back until cancel() has run, so
                            // the cancel falls at a fixed point. It needs newPage() to be called
                            // on a thread other than the job's, as it would deadlock on the same
                            // one, and the job's thread must be running its event loop, which
                            // run() does while it waits.
                            QMetaObject::invokeMethod(job, &VyPDFPrintJob::cancel, Qt::BlockingQueuedConnection);
                        };
                    });
        QCOMPARE(r.state, int(VyPDFPrintJobCanceled));
        QCOMPARE(r.doneSignals, 1);
        // The hook fires on the way to the second sheet. That sheet counts as in progress and is
        // finished, so 2 of the 6 are done.
        QCOMPARE(r.done, 2);
        QCOMPARE(r.total, 6);
        QVERIFY(vyPdfPageSizes(file).size() < 6);
        // The pages loaded for sheets that did not print went back as well.
        QVERIFY(!document->isPageLoaded(0) && !document->isPageLoaded(1));
    }

    void cancelBeforeStart()
    {
        const QString file = output(QStringLiteral("never.pdf"));
        const JobRun r = run(vyPdfPrinter(file, 72), pagesSettings(QStringLiteral("1")), m_view.get(), QPrinterInfo(),
                             [](VyPDFPrintJob &p_job) {
                                 // A second cancel must do no harm. The QVERIFY leaves only this
                                 // lambda when it fails; the job is still started.
                                 p_job.cancel();
                                 p_job.cancel();
                                 QVERIFY(p_job.isCancelRequested());
                             });
        // A job canceled before its start still reports its end, but with no sheets counted and no
        // output file made.
        QCOMPARE(r.state, int(VyPDFPrintJobCanceled));
        QCOMPARE(r.total, 0);
        QVERIFY(!QFile::exists(file));
    }

    // The job draws while the GUI's modal loops block rendering, and leaves
    // their count as it was.
    void printsThroughRenderBlockers()
    {
        const QString file = output(QStringLiteral("blocked.pdf"));
        VyPDFLibrary *library = VyPDFLibrary::instance();
        {
            VyPDFRenderBlocker first;
            VyPDFRenderBlocker second;
            QCOMPARE(run(vyPdfPrinter(file, 72), pagesSettings(QStringLiteral("1")), m_view.get()).state,
                     int(VyPDFPrintJobDone));
            // With two blockers the count is 2, so taking one off must leave rendering blocked;
            // had the job left the count at 1, this would free it. The call after the check puts
            // the one back, so that the two destructors balance. The check behind the block
            // catches a count left too high.
            library->unblockRendering();
            QVERIFY(library->isRenderingBlocked());
            library->blockRendering();
        }
        QVERIFY(!library->isRenderingBlocked());
        QCOMPARE(pageOnSheet(vyPdfSheetImage(file, 1, 24)), 1);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("state");
        // The second column picks the branch in failures(); the row name is only for the report.
        QTest::newRow("no view") << "no view" << int(VyPDFPrintJobError);
        QTest::newRow("no printer") << "no printer" << int(VyPDFPrintJobError);
        QTest::newRow("no output file, no description") << "no file" << int(VyPDFPrintJobError);
        QTest::newRow("unwritable output") << "unwritable" << int(VyPDFPrintJobError);
        // An empty job is not an error: it ends as done, with no sheets.
        QTest::newRow("nothing to print") << "empty" << int(VyPDFPrintJobDone);
    }

    void failures()
    {
        QFETCH(QString, failure);
        QFETCH(int, state);
        // Starts from a printer and settings that would print, and each branch then spoils one
        // thing. A key that matches no branch ends in the last one, which asks for page 9 of a
        // three-page document.
        QSharedPointer<QPrinter> printer = vyPdfPrinter(output(QStringLiteral("failure.pdf")), 72);
        VyPDFPrintSettings settings = pagesSettings(QStringLiteral("1"));
        VyPDFDocumentView *view = m_view.get();
        if (failure == QLatin1String("no view"))
            view = nullptr;
        else if (failure == QLatin1String("no printer"))
            printer.reset();
        else if (failure == QLatin1String("no file"))
            printer->setOutputFileName(QString());
        else if (failure == QLatin1String("unwritable"))
            printer->setOutputFileName(output(QStringLiteral("missing/folder/out.pdf")));
        else
            settings.setCustomPageRangesFromText(QStringLiteral("9"));
        const JobRun r = run(printer, settings, view);
        QCOMPARE(r.state, state);
        QCOMPARE(r.done, 0);
        QCOMPARE(r.total, 0);
        // Failures too are reported through exactly one done signal, so a listener can rely on it
        // to finish.
        QCOMPARE(r.doneSignals, 1);
    }

    void progressTexts_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("initializing") << false << 0 << 0 << 0 << "Initializing ... ";
        // done counts finished sheets, so the text shows the next one: 0 of 4 reads as page 1.
        // With 4 of 4 it stays at page 4 and does not go on to 5.
        QTest::newRow("first page") << false << 1 << 0 << 4 << "Printing page 1 / 4 ";
        QTest::newRow("last page") << false << 1 << 4 << 4 << "Printing page 4 / 4 ";
        QTest::newRow("done") << false << 2 << 4 << 4 << "Done";
        QTest::newRow("canceled") << false << 3 << 1 << 4 << "Canceled";
        QTest::newRow("error") << false << 4 << 0 << 0 << "Error";
        QTest::newRow("canceling") << true << 1 << 2 << 4 << "Canceling ... ";
        // A requested cancel changes the text only while the job is printing; once the job has
        // ended, its final state decides.
        QTest::newRow("canceled after cancel") << true << 3 << 2 << 4 << "Canceled";
    }

    void progressTexts()
    {
        QFETCH(bool, cancel);
        QFETCH(int, state);
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(VyPDFPrintProgressWidget::statusText(cancel, state, done, total), text);
    }

    // The window follows the job: no closing while it prints, closed at
    // the end; after Cancel it keeps saying so until the job ends.
    void progressWindow()
    {
        // This job has no printer and no view and is never started. The test emits its signals by
        // hand, so the window can be checked step by step without printing.
        VyPDFPrintJob job(QSharedPointer<QPrinter>(), QPrinterInfo(), VyPDFPrintSettings(), nullptr);
        auto *window = newModalToolWindow(nullptr, QString());
        auto *widget = new VyPDFPrintProgressWidget(window, &job);
        window->setCentralWidget(widget);
        window->show();
        auto *status = widget->findChild<QLabel *>(QStringLiteral("statusLabel"));
        auto *bar = widget->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        QCOMPARE(status->text(), QStringLiteral("Initializing ... "));

        emit job.sJobStarted(1, 0, 4);
        QCOMPARE(status->text(), QStringLiteral("Printing page 1 / 4 "));
        QCOMPARE(bar->maximum(), 4);
        QCOMPARE(bar->value(), 0);
        // The window refuses to close as long as the job is printing.
        QVERIFY(!window->canClose());
        emit job.sJobProgress(1, 1, 4);
        QCOMPARE(status->text(), QStringLiteral("Printing page 2 / 4 "));

        auto *cancel = widget->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(job.isCancelRequested());
        QVERIFY(!cancel->isEnabled());
        emit job.sJobProgress(1, 2, 4);
        QCOMPARE(status->text(), QStringLiteral("Canceling ... "));
        // After the cancel the bar keeps the value of the last progress before it, although
        // another sheet was reported.
        QCOMPARE(bar->value(), 1);

        // Becomes null when the window is deleted. The visibility check right after the signal
        // still uses the window, so the deletion has to wait for the event loop, which QTRY_VERIFY
        // runs.
        QPointer<VyCustomTitlebarWindow> guard(window);
        emit job.sJobDone(3, 2, 4);
        QCOMPARE(status->text(), QStringLiteral("Canceled"));
        QVERIFY(!window->isVisible());
        QTRY_VERIFY(!guard);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
VY_PRINT_TEST_MAIN(TestPrintJob)

#include "tst_printjob.moc"
