// Every annotation of the shared corpus read through the annotation API
// (and its appearance generated where it has none) without a crash or a
// sanitizer report; in the files whose annotations come without
// appearances, each annotation's Rect shows ink once drawn; every page
// with annotations drawn as mutool draws it.
#include "AnnotTestUtil.h"
#include "DrawingCompareUtil.h"

#include <QtTest>

#include <vector>

namespace {

// Reads everything the API offers about one annotation.
void readAll(FPDF_DOCUMENT doc, VYPDF_ANNOTDICT a)
{
    // The values read here are dropped; what counts is that each call returns. Nearly every getter
    // is asked whatever the subtype, so a text note is also asked for its ink strokes, vertices
    // and line endings.
    const int subtype = VyPDFAnnotDict_GetSubtype(a);
    rectOf(a);
    for (const char *key : {"Contents", "T", "Subj", "M", "CreationDate", "NM", "RC", "State"})
        textOf(a, key);
    readText([&](void *b, unsigned long n) { return VyPDFAnnotDict_GetRichText(a, b, n); });
    readText([&](void *b, unsigned long n) { return VyPDFAnnotDict_GetStateText(a, b, n); });
    char name[64];
    VyPDFAnnotDict_GetIconName(a, name, sizeof name);
    unsigned r, g, b, alpha;
    VyPDFAnnotDict_GetColor(a, 0, &r, &g, &b, &alpha);
    VyPDFAnnotDict_GetColor(a, 1, &r, &g, &b, &alpha);
    VyPDFAnnotDict_GetBorderWidth(a);
    VyPDFAnnotDict_GetBorderStyle(a);
    // The negative case is cut to 0 before the cast, since -1 as a size_t would ask for an
    // enormous vector. The one extra element gives data() real storage even when there are no
    // dashes.
    std::vector<float> dashes(size_t(qMax(0, VyPDFAnnotDict_CountBorderDashes(a))) + 1);
    VyPDFAnnotDict_GetBorderDashes(a, dashes.data());
    for (int i = 0; i < VyPDFAnnotDict_CountQuadPoints(a); ++i) {
        FS_QUADPOINTSF q;
        VyPDFAnnotDict_GetQuadPoints(a, i, &q);
    }
    for (int i = 0; i < VyPDFAnnotDict_CountInkStrokes(a); ++i) {
        // One element more than the count, so that a stroke without points still hands over a
        // valid buffer. The vertices below do the same.
        std::vector<FS_POINTF> points(VyPDFAnnotDict_GetInkStrokePointCount(a, i) + 1);
        VyPDFAnnotDict_GetInkStroke(a, i, points.data());
    }
    std::vector<FS_POINTF> vertices(VyPDFAnnotDict_CountVertices(a) + 1);
    VyPDFAnnotDict_GetVertices(a, vertices.data());
    FS_POINTF s, e;
    VyPDFAnnotDict_GetLine(a, &s, &e);
    int start, end;
    VyPDFAnnotDict_GetLineEndings(a, &start, &end);
    VyPDFAnnotDict_GetPolyLineEndings(a, &start, &end);
    VyPDFAnnotDict_GetInReplyTo(a);
    VyPDFAnnotDict_GetGroupHead(a);
    VyPDFAnnotDict_GetPopup(a);
    VyPDFAnnotDict_GetParent(a);
    VyPDFAnnotDict_GetStateTarget(a);
    VyPDFAnnotDict_GetState(a);
    VyPDFAnnotDict_GetOpen(a);
    for (int mode = 0; mode < 3; ++mode)
        apOf(a, mode);
    if (subtype != FPDF_ANNOT_WIDGET)
        VyPDFAnnotDict_HasGeneratedAP(doc, a);
}

} // namespace

// Each test function runs once per corpus file its _data function lists, and opens and closes its
// own document, so no document state passes from row to row. Only the library's initialisation is
// shared.
class TestEngineAnnotCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A QSKIP in initTestCase skips all the test functions, so a checkout without the corpus
        // reports skips instead of failures.
        if (!QDir(corpusDir()).exists())
            QSKIP("no corpus folder");
        FPDF_InitLibrary();
    }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void readEveryAnnotation_data() { addCorpusRows(); }

    void readEveryAnnotation()
    {
        QFETCH(QString, path);
        FPDF_DOCUMENT doc = FPDF_LoadDocument(path.toUtf8().constData(), nullptr);
        // A file the engine refuses ends the row as passed: refusing is an accepted outcome here,
        // crashing is not.
        if (!doc)
            return;
        // The caps of 50 pages and 500 annotations a page bound the work on very large files.
        const int pages = qMin(FPDF_GetPageCount(doc), 50);
        for (int p = 0; p < pages; ++p) {
            const int count = VyPDFPage_GetAnnotDictCount(doc, p);
            for (int i = 0; i < count && i < 500; ++i)
                if (VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(doc, p, i))
                    readAll(doc, a);
        }
        FPDF_CloseDocument(doc);
    }

    void freeTextAsMutoolDraws_data() { addCorpusRows({"freetext*.pdf", "rotated_freetexts.pdf"}); }

    // Free-text comments without appearance: the first page as mutool
    // draws it, within 1 % of its pixels.
    void freeTextAsMutoolDraws()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Both renderers get the same bytes, and the engine draws at the size mutool chose, so the
        // pixels can be compared one to one.
        const QByteArray bytes = file.readAll();
        const QImage mupdf = drawnByMutool(bytes);
        if (mupdf.isNull())
            QSKIP("mutool cannot draw the file");
        OpenPage page(bytes);
        QVERIFY(page.page);
        const QImage ours = drawnByEngine(page.page, mupdf.width(), mupdf.height());
        const int apart = pixelsApart(ours, mupdf);
        // The product is taken in double, so it cannot overflow an int and the division keeps its
        // fraction. For 200 x 200 pixels, 400 apart give 0.01 and pass, 401 fail.
        const double share = double(apart) / (double(ours.width()) * ours.height());
        qInfo("%d pixels apart (%.3f %%)", apart, 100 * share);
        QVERIFY(share <= 0.01);
    }

    void annotatedPagesAsMutoolDraws_data() { addCorpusRows(); }

    // Every page with annotations that draw (the first ten of a file) as
    // mutool draws it at 72 dpi, within 1 % of its pixels.
    void annotatedPagesAsMutoolDraws()
    {
        // Files whose pages differ for a reason known and kept.
        static const QHash<QString, QString> known {
                {QStringLiteral("bug2055455.pdf"),
                 QStringLiteral("the fields' DA font is a Courier New that is not embedded: the generated "
                                "appearances draw Courier, mutool draws Helvetica")},
        };
        QFETCH(QString, path);
        FPDF_DOCUMENT doc = FPDF_LoadDocument(path.toUtf8().constData(), nullptr);
        if (!doc)
            QSKIP("the engine does not open the file");
        QList<int> pages;
        // The limit counts pages collected, not pages looked at: a file whose first annotation is
        // on page 30 is still compared.
        for (int p = 0; p < FPDF_GetPageCount(doc) && pages.size() < 10; ++p) {
            const int count = VyPDFPage_GetAnnotDictCount(doc, p);
            for (int i = 0; i < count; ++i) {
                const int subtype = VyPDFAnnotDict_GetSubtype(VyPDFPage_GetAnnotDict(doc, p, i));
                // One annotation other than a link or popup is enough to take the page, and the
                // break keeps it from being listed twice.
                if (subtype != FPDF_ANNOT_LINK && subtype != FPDF_ANNOT_POPUP) {
                    pages << p;
                    break;
                }
            }
        }
        if (pages.isEmpty()) {
            // QSKIP returns from the function, so the document has to be closed before it.
            FPDF_CloseDocument(doc);
            QSKIP("no annotation that draws");
        }
        QTemporaryDir dir;
        QStringList numbers;
        for (int p : pages)
            numbers << QString::number(p + 1);
        // One run draws all the chosen pages. mutool counts pages from 1 and puts that number in
        // place of %d, so index 4 is asked for as 5 and read back from p5.png.
        const VyPeerRun run = runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-c", "rgb", "-o",
                                                                 dir.filePath("p%d.png"), path, numbers.join(',')});
        const QString name = QFileInfo(path).fileName();
        QStringList over;
        for (int p : pages) {
            const QImage mupdf =
                    QImage(dir.filePath(QStringLiteral("p%1.png").arg(p + 1))).convertToFormat(QImage::Format_RGB32);
            // The page is loaded only once there is an image to compare it with, so the continue
            // below leaves no page open.
            FPDF_PAGE page = run.exitCode == 0 && !mupdf.isNull() ? FPDF_LoadPage(doc, p) : nullptr;
            if (!page)
                continue;
            const QImage ours = drawnByEngine(page, mupdf.width(), mupdf.height());
            FPDF_ClosePage(page);
            const double share = double(pixelsApart(ours, mupdf)) / (double(ours.width()) * ours.height());
            if (share <= 0.01)
                continue;
            // Index 2 with a share of 0.01234 reads "page 3: 1.23 %". Figures are gathered so that
            // one failure names all the pages over the limit.
            const QString figure = QStringLiteral("page %1: %2 %").arg(p + 1).arg(100 * share, 0, 'f', 2);
            if (known.contains(name))
                qInfo("%s, %s", qPrintable(figure), qPrintable(known.value(name)));
            else
                over << figure;
        }
        // Closed before the check, because a failing QVERIFY2 returns at once.
        FPDF_CloseDocument(doc);
        QVERIFY2(over.isEmpty(), qPrintable(over.join(QStringLiteral(", "))));
    }

    void withoutAppearanceShowsInk_data() { addCorpusRows({"*-without-appearance.pdf"}); }

    void withoutAppearanceShowsInk()
    {
        QFETCH(QString, path);
        FPDF_DOCUMENT doc = FPDF_LoadDocument(path.toUtf8().constData(), nullptr);
        QVERIFY(doc);
        FPDF_PAGE page = FPDF_LoadPage(doc, 0);
        QVERIFY(page);
        // One pixel per point, so an annotation's Rect can be used as pixel coordinates without
        // scaling.
        const int w = int(FPDF_GetPageWidthF(page)), h = int(FPDF_GetPageHeightF(page));
        int stride = w * 4;
        auto draw = [&](int flags) {
            FPDF_BITMAP bmp = FPDFBitmap_Create(w, h, 0);
            FPDFBitmap_FillRect(bmp, 0, 0, w, h, 0xFFFFFFFF);
            FPDF_RenderPageBitmap(bmp, page, 0, 0, w, h, 0, flags);
            // The lambda writes the bitmap's real row length back to the outer stride, which the
            // pixel loop below relies on.
            stride = FPDFBitmap_GetStride(bmp);
            // This constructor copies the pixels, which must happen before the bitmap and its
            // buffer are destroyed.
            const QByteArray pixels(static_cast<const char *>(FPDFBitmap_GetBuffer(bmp)), stride * h);
            FPDFBitmap_Destroy(bmp);
            return pixels;
        };
        // The two renderings differ only in the FPDF_ANNOT flag, so a pixel that differs comes
        // from drawing annotations.
        const QByteArray plain = draw(0);
        const QByteArray annotated = draw(FPDF_ANNOT);
        int checked = 0;
        for (int i = 0; i < VyPDFPage_GetAnnotDictCount(doc, 0); ++i) {
            VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(doc, 0, i);
            const int subtype = VyPDFAnnotDict_GetSubtype(a);
            if (subtype == FPDF_ANNOT_POPUP || subtype == FPDF_ANNOT_LINK || subtype == FPDF_ANNOT_WIDGET)
                continue;
            FS_RECTF r;
            QVERIFY(VyPDFAnnotDict_GetRect(a, &r));
            // The corners may come in either order. The start is kept on the page, and the end is
            // exclusive, so it may equal the width.
            const int x0 = qBound(0, int(qMin(r.left, r.right)), w - 1), x1 = qBound(0, int(qMax(r.left, r.right)), w);
            // PDF counts y upwards, the bitmap downwards. With a height of 842, a Rect from 780 to
            // 800 covers rows 42 to 61.
            const int y0 = qBound(0, h - int(qMax(r.top, r.bottom)), h - 1),
                      y1 = qBound(0, h - int(qMin(r.top, r.bottom)), h);
            bool ink = false;
            // Three bytes are compared, leaving out the fourth, unused one of each pixel; the
            // first difference ends both loops.
            for (int y = y0; y < y1 && !ink; ++y)
                for (int x = x0; x < x1 && !ink; ++x)
                    ink = plain.mid(y * stride + x * 4, 3) != annotated.mid(y * stride + x * 4, 3);
            QVERIFY2(ink, qPrintable(QStringLiteral("annotation %1 (subtype %2) shows nothing").arg(i).arg(subtype)));
            ++checked;
        }
        // A file holding only the subtypes passed over above must not pass without a single Rect
        // examined.
        QVERIFY(checked > 0);
        FPDF_ClosePage(page);
        FPDF_CloseDocument(doc);
    }
};

QTEST_APPLESS_MAIN(TestEngineAnnotCorpus)
#include "tst_engine_annot_corpus.moc"
