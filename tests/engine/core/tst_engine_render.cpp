// Bitmaps and rendering: formats, strides and palettes, page and view
// rotation, clipping and start offsets, render flags, annotation
// appearances, cache invalidation, rendering from several threads and
// recorded display lists drawn without the engine lock.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdfview.h"
#include "vypdf_engine.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QByteArray kContent = "1 0 0 rg 0 0 100 100 re f 0 1 0 rg 100 50 100 50 re f";

// A 200 x 100 page: red left half, green top-right quadrant, bottom
// right empty.
QByteArray quadrantPage(const QByteArray &pageExtra = QByteArray())
{
    VyTestPdfWriter b;
    b.addPage("/MediaBox [0 0 200 100] " + pageExtra, kContent);
    return b.build();
}

// A w x h bitmap (BGRA with alpha, else BGRx) filled with argb, destroyed at
// the end of the scope.
struct FilledBitmap
{
    FPDF_BITMAP bmp;
    FilledBitmap(int w, int h, int alpha, FPDF_DWORD argb) : bmp(FPDFBitmap_Create(w, h, alpha))
    {
        FPDFBitmap_FillRect(bmp, 0, 0, w, h, argb);
    }
    ~FilledBitmap() { FPDFBitmap_Destroy(bmp); }
    FilledBitmap(const FilledBitmap &) = delete;
    FilledBitmap &operator=(const FilledBitmap &) = delete;
    operator FPDF_BITMAP() const { return bmp; }
};

struct Pixel
{
    int b, g, r, a;
};

Pixel pixelAt(FPDF_BITMAP bmp, int x, int y)
{
    const auto *p = static_cast<const unsigned char *>(FPDFBitmap_GetBuffer(bmp)) + y * FPDFBitmap_GetStride(bmp);
    switch (FPDFBitmap_GetFormat(bmp)) {
    case FPDFBitmap_Gray:
        return {p[x], p[x], p[x], 255};
    case FPDFBitmap_BGR:
        return {p[3 * x], p[3 * x + 1], p[3 * x + 2], 255};
    default:
        return {p[4 * x], p[4 * x + 1], p[4 * x + 2], p[4 * x + 3]};
    }
}

bool near(const Pixel &p, int r, int g, int b, int tolerance = 3)
{
    return qAbs(p.r - r) <= tolerance && qAbs(p.g - g) <= tolerance && qAbs(p.b - b) <= tolerance;
}

QByteArray describe(const Pixel &p)
{
    return QByteArray("r=") + QByteArray::number(p.r) + " g=" + QByteArray::number(p.g)
           + " b=" + QByteArray::number(p.b) + " a=" + QByteArray::number(p.a);
}

// Page point (y downwards, 200 x 100 page) to device for a page shown at
// size with rotate quarter turns.
QPoint toDevice(QPointF page, int rotate)
{
    const double W = 200, H = 100, u = page.x(), v = page.y();
    switch (rotate) {
    case 0:
        return QPoint(int(u), int(v));
    case 1:
        return QPoint(int(H - v), int(u));
    case 2:
        return QPoint(int(W - u), int(H - v));
    default:
        return QPoint(int(v), int(W - u));
    }
}

const QPointF kRed(50, 50), kGreen(150, 25), kEmpty(150, 75);

} // namespace

class TestEngineRender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void bitmapCreation_data();
    void bitmapCreation();
    void fillRect();
    void palettes();

    void rotations_data();
    void rotations();
    void formats_data();
    void formats();
    void clipAndOffset();
    void renderWithMatrix();
    void flags();
    void translucentTarget();

    void annotations_data();
    void annotations();
    void annotationsOnRotatedPage_data();
    void annotationsOnRotatedPage();
    void brokenAppearanceCostsOnlyItself_data();
    void brokenAppearanceCostsOnlyItself();
    void noRotateAnnotationStaysUpright_data();
    void noRotateAnnotationStaysUpright();
    void cacheFollowsChanges();
    void coordinates_data();
    void coordinates();
    void severalThreads();
    void displayListDrawsLikeThePage_data();
    void displayListDrawsLikeThePage();
    void displayListKeepsWhatItRecorded();
};

void TestEngineRender::bitmapCreation_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("stride");
    QTest::addColumn<bool>("external");
    QTest::addColumn<int>("expectStride");
    QTest::newRow("gray owned") << FPDFBitmap_Gray << 0 << false << 12;
    QTest::newRow("bgr owned") << FPDFBitmap_BGR << 0 << false << 32;
    QTest::newRow("bgrx owned") << FPDFBitmap_BGRx << 0 << false << 40;
    QTest::newRow("bgra owned wide stride") << FPDFBitmap_BGRA << 64 << false << 64;
    QTest::newRow("bgr external padded") << FPDFBitmap_BGR << 40 << true << 40;
    QTest::newRow("gray external tight") << FPDFBitmap_Gray << 10 << true << 10;
    QTest::newRow("gray external default stride") << FPDFBitmap_Gray << 0 << true << 12;
}

void TestEngineRender::bitmapCreation()
{
    QFETCH(int, format);
    QFETCH(int, stride);
    QFETCH(bool, external);
    QFETCH(int, expectStride);
    QByteArray buffer(expectStride * 7, '\x55');
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(10, 7, format, external ? buffer.data() : nullptr, stride);
    QVERIFY(bmp);
    QCOMPARE(FPDFBitmap_GetWidth(bmp), 10);
    QCOMPARE(FPDFBitmap_GetHeight(bmp), 7);
    QCOMPARE(FPDFBitmap_GetStride(bmp), expectStride);
    QCOMPARE(FPDFBitmap_GetFormat(bmp), format);
    if (external)
        QCOMPARE(FPDFBitmap_GetBuffer(bmp), static_cast<void *>(buffer.data()));
    FPDFBitmap_Destroy(bmp);

    QVERIFY(!FPDFBitmap_CreateEx(0, 7, format, nullptr, 0));
    QVERIFY(!FPDFBitmap_CreateEx(10, 7, 9, nullptr, 0));
    QVERIFY(!FPDFBitmap_CreateEx(10, 7, format, buffer.data(), 3)); // stride below a line
    FPDF_BITMAP a = FPDFBitmap_Create(3, 3, 1), x = FPDFBitmap_Create(3, 3, 0);
    QCOMPARE(FPDFBitmap_GetFormat(a), FPDFBitmap_BGRA);
    QCOMPARE(FPDFBitmap_GetFormat(x), FPDFBitmap_BGRx);
    FPDFBitmap_Destroy(a);
    FPDFBitmap_Destroy(x);
}

void TestEngineRender::fillRect()
{
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(8, 8, FPDFBitmap_BGRA, nullptr, 0);
    QVERIFY(FPDFBitmap_FillRect(bmp, -2, -2, 5, 5, 0x80FF2010));
    QVERIFY(FPDFBitmap_FillRect(bmp, 6, 6, 10, 10, 0xFF00FF00));
    const Pixel in = pixelAt(bmp, 2, 2), out = pixelAt(bmp, 3, 3), corner = pixelAt(bmp, 7, 7);
    QVERIFY2(in.r == 0xFF && in.g == 0x20 && in.b == 0x10 && in.a == 0x80, describe(in));
    QCOMPARE(out.a, 0);
    QVERIFY(corner.g == 0xFF && corner.a == 0xFF);
    FPDFBitmap_Destroy(bmp);

    // Premultiplied: the colour scaled by its alpha.
    bmp = FPDFBitmap_CreateEx(4, 4, FPDFBitmap_BGRA_Premul, nullptr, 0);
    QVERIFY(FPDFBitmap_FillRect(bmp, 0, 0, 4, 4, 0x80FF2010));
    const Pixel premul = pixelAt(bmp, 1, 1);
    QVERIFY2(premul.r == 0x80 && premul.g == 0x10 && premul.b == 0x08 && premul.a == 0x80, describe(premul));
    QCOMPARE(FPDFBitmap_GetFormat(bmp), FPDFBitmap_BGRA_Premul);
    FPDFBitmap_Destroy(bmp);

    FPDF_BITMAP gray = FPDFBitmap_CreateEx(4, 4, FPDFBitmap_Gray, nullptr, 0);
    FPDFBitmap_FillRect(gray, 0, 0, 4, 4, 0xFFFF0000);
    QCOMPARE(pixelAt(gray, 1, 1).r, 76);
    FPDFBitmap_Destroy(gray);
}

void TestEngineRender::palettes()
{
    FPDF_BITMAP bgra = FPDFBitmap_Create(4, 4, 1);
    FPDF_BITMAP gray = FPDFBitmap_CreateEx(4, 4, FPDFBitmap_Gray, nullptr, 0);
    unsigned int entries[300] = {};
    const unsigned int two[2] = {0xFF112233, 0xFF445566};

    QCOMPARE(VyPDFBitmap_HasPalette(bgra), 0);
    QCOMPARE(VyPDFBitmap_GetPaletteSize(bgra), 0);
    QCOMPARE(VyPDFBitmap_SetPalette(bgra, two, 2), 0);
    QCOMPARE(VyPDFBitmap_HasPalette(gray), 0);
    QCOMPARE(VyPDFBitmap_SetPalette(gray, two, 0), 0);
    QCOMPARE(VyPDFBitmap_SetPalette(gray, two, 257), 0);
    QCOMPARE(VyPDFBitmap_SetPalette(gray, nullptr, 2), 0);

    QCOMPARE(VyPDFBitmap_SetPalette(gray, two, 2), 1);
    QCOMPARE(VyPDFBitmap_HasPalette(gray), 1);
    QCOMPARE(VyPDFBitmap_GetPaletteSize(gray), 256);
    std::fill(std::begin(entries), std::end(entries), 0xDEADBEEF);
    QCOMPARE(VyPDFBitmap_GetPalette(gray, entries, 255), 0);
    QCOMPARE(entries[0], 0xDEADBEEFu);
    QCOMPARE(VyPDFBitmap_GetPalette(gray, entries, 300), 1);
    QCOMPARE(entries[0], two[0]);
    QCOMPARE(entries[1], two[1]);
    QCOMPARE(entries[2], 0u);
    QCOMPARE(entries[255], 0u);
    QCOMPARE(entries[256], 0xDEADBEEFu);
    QCOMPARE(VyPDFBitmap_GetPalette(gray, nullptr, 300), 0);
    QCOMPARE(VyPDFBitmap_GetPalette(gray, entries, 0), 0);
    FPDFBitmap_Destroy(bgra);
    FPDFBitmap_Destroy(gray);
}

void TestEngineRender::rotations_data()
{
    QTest::addColumn<int>("pageRotate");
    QTest::addColumn<int>("viewRotate");
    for (int page = 0; page < 4; ++page)
        for (int view = 0; view < 4; ++view)
            QTest::addRow("page %d view %d", page * 90, view) << page << view;
}

void TestEngineRender::rotations()
{
    QFETCH(int, pageRotate);
    QFETCH(int, viewRotate);
    const OpenPage open(quadrantPage("/Rotate " + QByteArray::number(pageRotate * 90)));
    QVERIFY(open.page);
    const int total = (pageRotate + viewRotate) % 4;
    const bool swapped = total % 2;
    const int w = swapped ? 100 : 200, h = swapped ? 200 : 100;
    // The view size is the displayed size: the page size swapped for a
    // quarter turn of the view.
    const FilledBitmap bmp(w, h, 0, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, w, h, viewRotate, 0);
    const QPoint red = toDevice(kRed, total), green = toDevice(kGreen, total), empty = toDevice(kEmpty, total);
    QVERIFY2(near(pixelAt(bmp, red.x(), red.y()), 255, 0, 0), describe(pixelAt(bmp, red.x(), red.y())));
    QVERIFY2(near(pixelAt(bmp, green.x(), green.y()), 0, 255, 0), describe(pixelAt(bmp, green.x(), green.y())));
    QVERIFY(near(pixelAt(bmp, empty.x(), empty.y()), 255, 255, 255));
}

void TestEngineRender::formats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("redValue"); // red channel as the format stores it
    QTest::newRow("gray") << FPDFBitmap_Gray << 76;
    QTest::newRow("bgr") << FPDFBitmap_BGR << 255;
    QTest::newRow("bgrx") << FPDFBitmap_BGRx << 255;
    QTest::newRow("bgra") << FPDFBitmap_BGRA << 255;
    QTest::newRow("bgra premultiplied") << FPDFBitmap_BGRA_Premul << 255;
}

void TestEngineRender::formats()
{
    QFETCH(int, format);
    QFETCH(int, redValue);
    const OpenPage open(quadrantPage());
    // A caller's buffer with a padded stride, garbage in the padding and
    // in the BGRx filler byte.
    const int stride = 4 * 200 + 16;
    QByteArray buffer(stride * 100, '\x00');
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(200, 100, format, buffer.data(), stride);
    QVERIFY(bmp);
    FPDFBitmap_FillRect(bmp, 0, 0, 200, 100, 0xFFFFFFFF);
    if (format == FPDFBitmap_BGRx)
        for (int i = 3; i < buffer.size(); i += 4)
            buffer[i] = 0;
    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, 200, 100, 0, 0);
    const Pixel red = pixelAt(bmp, 50, 50), white = pixelAt(bmp, 150, 75);
    QVERIFY2(qAbs(red.r - redValue) <= 2, describe(red));
    if (format != FPDFBitmap_Gray)
        QVERIFY2(red.g == 0 && red.b == 0, describe(red));
    QVERIFY2(near(white, 255, 255, 255), describe(white));
    if (format == FPDFBitmap_BGRx || format == FPDFBitmap_BGRA || format == FPDFBitmap_BGRA_Premul)
        QCOMPARE(red.a, 255);
    QCOMPARE(buffer.at(stride - 1), '\0'); // padding untouched
    FPDFBitmap_Destroy(bmp);
}

void TestEngineRender::clipAndOffset()
{
    const OpenPage open(quadrantPage());
    const unsigned sentinel = 0xFF102030;
    const FilledBitmap bmp(300, 200, 1, sentinel);
    // The page drawn at (50, 40), 200 x 100: only that rectangle changes.
    FPDF_RenderPageBitmap(bmp, open.page, 50, 40, 200, 100, 0, 0);
    QVERIFY(near(pixelAt(bmp, 100, 90), 255, 0, 0));
    QVERIFY(near(pixelAt(bmp, 200, 65), 0, 255, 0));
    for (QPoint p :
         {QPoint(49, 90), QPoint(250, 90), QPoint(100, 39), QPoint(100, 140), QPoint(0, 0), QPoint(299, 199)})
        QVERIFY2(near(pixelAt(bmp, p.x(), p.y()), 0x10, 0x20, 0x30), describe(pixelAt(bmp, p.x(), p.y())));

    // Partly outside the bitmap: the visible part is drawn, nothing else.
    FPDFBitmap_FillRect(bmp, 0, 0, 300, 200, sentinel);
    FPDF_RenderPageBitmap(bmp, open.page, -100, 150, 200, 100, 0, 0);
    QVERIFY(near(pixelAt(bmp, 50, 175), 0, 255, 0)); // page (150, 25)
    QVERIFY(near(pixelAt(bmp, 50, 149), 0x10, 0x20, 0x30));
    QVERIFY(near(pixelAt(bmp, 150, 175), 0x10, 0x20, 0x30));
}

void TestEngineRender::renderWithMatrix()
{
    const OpenPage open(quadrantPage());
    const FilledBitmap bmp(450, 250, 0, 0xFFFFFFFF);
    const FS_MATRIX m = {2, 0, 0, 2, 10, 20};
    const FS_RECTF clip = {0, 0, 200, 250};
    FPDF_RenderPageBitmapWithMatrix(bmp, open.page, &m, &clip, 0);
    QVERIFY(near(pixelAt(bmp, 10 + 2 * 50, 20 + 2 * 50), 255, 0, 0));
    QVERIFY(near(pixelAt(bmp, 10 + 2 * 50, 19), 255, 255, 255));
    // Green lies right of the clip rectangle: not drawn.
    QVERIFY(near(pixelAt(bmp, 10 + 2 * 150, 20 + 2 * 25), 255, 255, 255));
    FPDF_RenderPageBitmapWithMatrix(bmp, open.page, &m, nullptr, 0);
    QVERIFY(near(pixelAt(bmp, 10 + 2 * 150, 20 + 2 * 25), 0, 255, 0));
}

void TestEngineRender::flags()
{
    const OpenPage open(quadrantPage());
    const FilledBitmap bmp(200, 100, 1, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, 200, 100, 0, FPDF_GRAYSCALE | FPDF_LCD_TEXT | FPDF_NO_CATCH);
    const Pixel gray = pixelAt(bmp, 50, 50);
    QVERIFY2(gray.r == gray.g && gray.g == gray.b && qAbs(gray.r - 76) <= 2, describe(gray));

    FPDFBitmap_FillRect(bmp, 0, 0, 200, 100, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, 200, 100, 0, FPDF_REVERSE_BYTE_ORDER);
    const Pixel rgba = pixelAt(bmp, 50, 50); // read as BGRA: red lands in "b"
    QVERIFY2(rgba.b == 255 && rgba.r == 0, describe(rgba));
}

void TestEngineRender::translucentTarget()
{
    // A fully transparent target: the page paints only where it has
    // content, and the colours stay unpremultiplied.
    const OpenPage open(quadrantPage());
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(200, 100, FPDFBitmap_BGRA, nullptr, 0);
    FPDFBitmap_FillRect(bmp, 0, 0, 200, 100, 0x00000000);
    FPDFBitmap_FillRect(bmp, 150, 0, 50, 100, 0x80FFFFFF); // half-transparent white strip
    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, 200, 100, 0, 0);
    const Pixel red = pixelAt(bmp, 50, 50), empty = pixelAt(bmp, 120, 75), strip = pixelAt(bmp, 175, 75);
    QVERIFY2(red.r == 255 && red.a == 255, describe(red));
    QCOMPARE(empty.a, 0);
    QVERIFY2(qAbs(strip.a - 0x80) <= 1 && qAbs(strip.r - 255) <= 2, describe(strip));
    FPDFBitmap_Destroy(bmp);
}

void TestEngineRender::annotations_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected"); // one colour letter per probe: w white, b blue, y yellow
    // Probes: A plain(Print), B Hidden, C NoView+Print, D widget /AS Off, E no Print flag,
    // F /CA 0.5 (not applied over an appearance, which carries its own opacity), G scaled appearance,
    // H open popup (never drawn), I Matrix-rotated appearance, J a check box whose appearance streams lack
    // /Type and /Subtype (other readers draw them as forms).
    QTest::newRow("no annotations") << 0 << "wwwwwwwwww";
    QTest::newRow("screen") << int(FPDF_ANNOT) << "bwwybbbwbb";
    QTest::newRow("printing") << int(FPDF_ANNOT | FPDF_PRINTING) << "bwbywbbwbb";
    // Form fields alone, as a form environment draws them: only the widgets.
    QTest::newRow("form fields") << int(VYPDF_RENDER_FORM_FIELDS) << "wwwywwwwwb";
    QTest::newRow("form fields printing") << int(VYPDF_RENDER_FORM_FIELDS | FPDF_PRINTING) << "wwwywwwwwb";
    QTest::newRow("form fields with annotations")
            << int(VYPDF_RENDER_FORM_FIELDS | FPDF_ANNOT | FPDF_PRINTING) << "bwbywbbwbb";
}

void TestEngineRender::annotations()
{
    QFETCH(int, flags);
    QFETCH(QString, expected);

    VyTestPdfWriter b;
    const int page = b.addPage("/MediaBox [0 0 240 100]");
    const int blue = b.addStream("0 0 1 rg 0 0 30 30 re f", "/Type /XObject /Subtype /Form /BBox [0 0 30 30]");
    const int yellow = b.addStream("1 1 0 rg 0 0 30 30 re f", "/Type /XObject /Subtype /Form /BBox [0 0 30 30]");
    const int small = b.addStream("0 0 1 rg 0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]");
    // A box drawn in 0..10 x -10..0 and turned back up by its Matrix.
    const int turned = b.addStream("0 0 1 rg 0 -10 10 10 re f",
                                   "/Type /XObject /Subtype /Form /BBox [0 -10 10 0] /Matrix [0 1 -1 0 0 0]");
    const int bare = b.addStream("0 0 1 rg 0 0 30 30 re f", "/BBox [0 0 30 30]");
    const int bareOff = b.addStream("1 1 0 rg 0 0 30 30 re f", "/BBox [0 0 30 30]");
    auto annot = [&](const QByteArray &entries) { b.addAnnotation(page, entries); };
    const QByteArray ap = " /AP << /N " + VyTestPdfWriter::ref(blue) + " >>";
    annot("/Subtype /Square /F 4 /Rect [10 10 40 40]" + ap);
    annot("/Subtype /Square /F 6 /Rect [60 10 90 40]" + ap);
    annot("/Subtype /Square /F 36 /Rect [110 10 140 40]" + ap);
    annot("/Subtype /Widget /FT /Btn /F 4 /AS /Off /Rect [160 10 190 40] /AP << /N << /On " + VyTestPdfWriter::ref(blue)
          + " /Off " + VyTestPdfWriter::ref(yellow) + " >> >>");
    annot("/Subtype /Square /Rect [160 60 190 90]" + ap);
    annot("/Subtype /Square /F 4 /CA 0.5 /Rect [10 60 40 90]" + ap);
    annot("/Subtype /Stamp /F 4 /Rect [60 60 90 90] /AP << /N " + VyTestPdfWriter::ref(small) + " >>");
    annot("/Subtype /Popup /F 4 /Open true /Rect [110 60 140 90]" + ap);
    annot("/Subtype /Link /F 4 /Rect [200 10 230 40] /AP << /N " + VyTestPdfWriter::ref(turned) + " >>");
    annot("/Subtype /Widget /FT /Btn /F 4 /AS /Yes /Rect [200 60 230 90] /AP << /N << /Yes "
          + VyTestPdfWriter::ref(bare) + " /Off " + VyTestPdfWriter::ref(bareOff) + " >> >>");
    const OpenPage open(b.build());
    QVERIFY(open.doc);
    const FilledBitmap bmp(240, 100, 0, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, 240, 100, 0, flags);

    // Probe centres in device pixels (y downwards).
    const QPoint probes[] = {{25, 75}, {75, 75}, {125, 75}, {175, 75}, {175, 25},
                             {25, 25}, {75, 25}, {125, 25}, {215, 75}, {215, 25}};
    for (int i = 0; i < expected.size(); ++i) {
        const Pixel px = pixelAt(bmp, probes[i].x(), probes[i].y());
        bool ok = false;
        switch (expected.at(i).toLatin1()) {
        case 'w':
            ok = near(px, 255, 255, 255);
            break;
        case 'b':
            ok = near(px, 0, 0, 255);
            break;
        case 'y':
            ok = near(px, 255, 255, 0);
            break;
        }
        QVERIFY2(ok, qPrintable(QStringLiteral("probe %1 expected %2 got %3")
                                        .arg(QChar('A' + i))
                                        .arg(expected.at(i))
                                        .arg(QString::fromLatin1(describe(px)))));
    }
}

void TestEngineRender::annotationsOnRotatedPage_data()
{
    rotations_data();
}

void TestEngineRender::annotationsOnRotatedPage()
{
    // An appearance turns with the page like its contents: a blue box over
    // the red half of the quadrant page, at page (20..40, 60..80) y-up.
    QFETCH(int, pageRotate);
    QFETCH(int, viewRotate);
    VyTestPdfWriter b;
    const int page = b.addPage("/MediaBox [0 0 200 100] /Rotate " + QByteArray::number(pageRotate * 90), kContent);
    b.addAnnotation(page, "/Subtype /Square /F 4 /Rect [20 60 40 80] /AP << /N 6 0 R >>");
    b.addStream("0 0 1 rg 0 0 20 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 20 20]");
    const OpenPage open(b.build());
    const int total = (pageRotate + viewRotate) % 4;
    const int w = total % 2 ? 100 : 200, h = total % 2 ? 200 : 100;
    const FilledBitmap bmp(w, h, 0, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, w, h, viewRotate, FPDF_ANNOT);
    const QPoint blue = toDevice(QPointF(30, 30), total), red = toDevice(kRed, total);
    QVERIFY2(near(pixelAt(bmp, blue.x(), blue.y()), 0, 0, 255), describe(pixelAt(bmp, blue.x(), blue.y())));
    QVERIFY(near(pixelAt(bmp, red.x(), red.y()), 255, 0, 0));
}

void TestEngineRender::brokenAppearanceCostsOnlyItself_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<bool>("drawn"); // the appearance itself shows blue

    // Colour spaces named in the appearance's resources need the page's
    // default colour spaces.
    QTest::newRow("ICC colour space") << QByteArray("/CS0 cs 0 0 1 scn 0 0 30 30 re f")
                                      << QByteArray("/ColorSpace << /CS0 [/ICCBased %ICC%] >>") << true;
    QTest::newRow("calibrated colour space")
            << QByteArray("/CS0 cs 0 0 1 sc 0 0 30 30 re f")
            << QByteArray("/ColorSpace << /CS0 [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >>") << true;
    QTest::newRow("indexed image") << QByteArray("q 30 0 0 30 0 0 cm /Im0 Do Q")
                                   << QByteArray("/XObject << /Im0 %IMG% >>") << true;
    // Failing part way, inside a clip and a transparency group: the
    // appearance draws nothing and the device is left as it was.
    QTest::newRow("broken colour space in a group")
            << QByteArray("0 0 15 15 re W n /GS0 gs /CS9 cs 0 0 1 sc 0 0 30 30 re f")
            << QByteArray("/ColorSpace << /CS9 [/Indexed /DeviceRGB 300 <00>] >> "
                          "/ExtGState << /GS0 << /ca 0.9 /SMask << /S /Luminosity /G %MASK% >> >> >>")
            << false;
    QTest::newRow("self-drawing form") << QByteArray("0 0 15 15 re W n /Fm0 Do")
                                       << QByteArray("/XObject << /Fm0 %SELF% >>") << false;
}

void TestEngineRender::brokenAppearanceCostsOnlyItself()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, resources);
    QFETCH(bool, drawn);

    VyTestPdfWriter b;
    const int page = b.addPage("/MediaBox [0 0 150 50]");
    const int icc = b.addStream(QByteArray(), "/N 3 /Alternate /DeviceRGB");
    const int image = b.addStream(QByteArray::fromHex("01"), "/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                                             "/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 "
                                                             "<ffffff0000ff>]");
    const int mask = b.addStream("1 g 0 0 30 30 re f", "/Type /XObject /Subtype /Form /BBox [0 0 30 30] "
                                                       "/Group << /S /Transparency /CS /DeviceGray >>");
    const int self = b.reserve();
    b.setStream(self, "0 0 1 rg 0 0 10 10 re f /Fm0 Do",
                "/Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /XObject << /Fm0 "
                        + VyTestPdfWriter::ref(self) + " >> >>");
    resources.replace("%ICC%", VyTestPdfWriter::ref(icc));
    resources.replace("%IMG%", VyTestPdfWriter::ref(image));
    resources.replace("%MASK%", VyTestPdfWriter::ref(mask));
    resources.replace("%SELF%", VyTestPdfWriter::ref(self));
    const int blue = b.addStream("0 0 1 rg 0 0 30 30 re f", "/Type /XObject /Subtype /Form /BBox [0 0 30 30]");
    const int tested = b.addStream(content, "/Type /XObject /Subtype /Form /BBox [0 0 30 30] "
                                            "/Group << /S /Transparency >> /Resources << "
                                                    + resources + " >>");
    // A plain annotation before and after the tested one.
    b.addAnnotation(page, "/Subtype /Square /F 4 /Rect [10 10 40 40] /AP << /N " + VyTestPdfWriter::ref(blue) + " >>");
    b.addAnnotation(page,
                    "/Subtype /Square /F 4 /Rect [60 10 90 40] /AP << /N " + VyTestPdfWriter::ref(tested) + " >>");
    b.addAnnotation(page,
                    "/Subtype /Square /F 4 /Rect [110 10 140 40] /AP << /N " + VyTestPdfWriter::ref(blue) + " >>");
    const OpenPage open(b.build());
    QVERIFY(open.page);
    // Twice: the first drawing goes straight to the bitmap, the second
    // through the page's cached display list.
    for (int round = 0; round < 2; ++round) {
        const FilledBitmap bmp(150, 50, 0, 0xFFFFFFFF);
        FPDF_RenderPageBitmap(bmp, open.page, 0, 0, 150, 50, 0, FPDF_ANNOT);
        QVERIFY2(near(pixelAt(bmp, 25, 25), 0, 0, 255), describe(pixelAt(bmp, 25, 25)));
        QVERIFY2(near(pixelAt(bmp, 125, 25), 0, 0, 255), describe(pixelAt(bmp, 125, 25)));
        // Outside every annotation the page stays white.
        QVERIFY(near(pixelAt(bmp, 50, 5), 255, 255, 255));
        const Pixel inside = pixelAt(bmp, 82, 18);
        if (drawn)
            QVERIFY2(near(inside, 0, 0, 255), describe(inside));
    }
}

void TestEngineRender::noRotateAnnotationStaysUpright_data()
{
    QTest::addColumn<int>("pageRotate");
    QTest::addColumn<int>("viewRotate");
    QTest::addColumn<int>("flags");
    for (int page = 0; page < 4; ++page)
        for (int view : {0, 1}) {
            QTest::addRow("page %d view %d NoRotate", page * 90, view * 90) << page << view << 16;
            QTest::addRow("page %d view %d turning", page * 90, view * 90) << page << view << 0;
        }
}

void TestEngineRender::noRotateAnnotationStaysUpright()
{
    // A 40 x 10 appearance, blue over its left half and red over its right
    // half, at page (80..120, 40..50) y-up on the 200 x 100 page.
    QFETCH(int, pageRotate);
    QFETCH(int, viewRotate);
    QFETCH(int, flags);
    VyTestPdfWriter b;
    const int page = b.addPage("/MediaBox [0 0 200 100] /Rotate " + QByteArray::number(pageRotate * 90));
    const int ap = b.addStream("0 0 1 rg 0 0 20 10 re f 1 0 0 rg 20 0 20 10 re f",
                               "/Type /XObject /Subtype /Form /BBox [0 0 40 10]");
    b.addAnnotation(page, "/Subtype /Stamp /F " + QByteArray::number(4 | flags) + " /Rect [80 40 120 50] /AP << /N "
                                  + VyTestPdfWriter::ref(ap) + " >>");
    const OpenPage open(b.build());
    const int total = (pageRotate + viewRotate) % 4;
    const int w = total % 2 ? 100 : 200, h = total % 2 ? 200 : 100;
    const FilledBitmap bmp(w, h, 0, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, w, h, viewRotate, FPDF_ANNOT);
    // Page points y-down (as toDevice takes them) of the rectangle's
    // upper-left corner and of the two halves' centres.
    const QPoint corner = toDevice(QPointF(80, 50), total);
    QPoint blue, red;
    if (flags) {
        // Upright at the corner: blue right of it, then red, both below.
        blue = corner + QPoint(10, 5);
        red = corner + QPoint(30, 5);
    } else {
        blue = toDevice(QPointF(90, 55), total);
        red = toDevice(QPointF(110, 55), total);
    }
    QVERIFY2(blue.x() >= 0 && blue.x() < w && blue.y() >= 0 && blue.y() < h, "probe outside the page");
    QVERIFY2(near(pixelAt(bmp, blue.x(), blue.y()), 0, 0, 255), describe(pixelAt(bmp, blue.x(), blue.y())));
    QVERIFY2(near(pixelAt(bmp, red.x(), red.y()), 255, 0, 0), describe(pixelAt(bmp, red.x(), red.y())));
}

void TestEngineRender::cacheFollowsChanges()
{
    VyTestPdfWriter b;
    // The page's content stream is the object after it.
    const int contents = b.addPage("/MediaBox [0 0 200 100]", kContent) + 1;
    const OpenPage open(b.build());
    FPDF_DOCUMENT doc = open.doc;
    FPDF_PAGE page = open.page;
    FPDF_BITMAP bmp = FPDFBitmap_Create(200, 200, 0);
    auto render = [&](int w, int h) {
        FPDFBitmap_FillRect(bmp, 0, 0, 200, 200, 0xFFFFFFFF);
        FPDF_RenderPageBitmap(bmp, page, 0, 0, w, h, 0, 0);
    };
    render(200, 100);
    QVERIFY(near(pixelAt(bmp, 50, 50), 255, 0, 0));
    // A rotation change shows at the next render.
    FPDFPage_SetRotation(page, 1);
    render(100, 200);
    QVERIFY(near(pixelAt(bmp, 50, 50), 255, 0, 0));
    QVERIFY(near(pixelAt(bmp, 75, 150), 0, 255, 0));
    FPDFPage_SetRotation(page, 0);
    // Removing the content stream shows too.
    VyPDF_DeleteIndirectObject(doc, contents, 1);
    render(200, 100);
    QVERIFY(near(pixelAt(bmp, 50, 50), 255, 255, 255));
    VyPDFPage_Invalidate(page);
    VyPDF_InvalidateAllPages(doc);
    render(200, 100);
    QVERIFY(near(pixelAt(bmp, 50, 50), 255, 255, 255));
    FPDFBitmap_Destroy(bmp);
}

void TestEngineRender::coordinates_data()
{
    QTest::addColumn<int>("rotate");
    for (int r = 0; r < 4; ++r)
        QTest::addRow("rotate %d", r) << r;
}

void TestEngineRender::coordinates()
{
    QFETCH(int, rotate);
    const OpenPage open(quadrantPage());
    FPDF_PAGE page = open.page;
    const int w = rotate % 2 ? 100 : 200, h = rotate % 2 ? 200 : 100;
    // Page point (50, 50) in PDF space is kRed in y-down terms.
    int dx = 0, dy = 0;
    QVERIFY(FPDF_PageToDevice(page, 10, 20, w, h, rotate, 50, 50, &dx, &dy));
    const QPoint expect = toDevice(kRed, rotate) + QPoint(10, 20);
    QCOMPARE(QPoint(dx, dy), expect);
    double px = 0, py = 0;
    QVERIFY(FPDF_DeviceToPage(page, 10, 20, w, h, rotate, dx, dy, &px, &py));
    QVERIFY(qAbs(px - 50) < 1e-3 && qAbs(py - 50) < 1e-3);
    QVERIFY(!FPDF_DeviceToPage(page, 0, 0, w, h, rotate, 0, 0, nullptr, &py));
}

void TestEngineRender::severalThreads()
{
    // Each thread renders under the engine lock with its own context.
    const QByteArray bytes = quadrantPage();
    FPDF_DOCUMENT doc = loadBytes(bytes);
    std::atomic<int> good {0};
    auto work = [&]() {
        for (int i = 0; i < 20; ++i) {
            VyEngine_Lock();
            FPDF_PAGE page = FPDF_LoadPage(doc, 0);
            FPDF_BITMAP bmp = FPDFBitmap_Create(200, 100, 0);
            FPDFBitmap_FillRect(bmp, 0, 0, 200, 100, 0xFFFFFFFF);
            FPDF_RenderPageBitmap(bmp, page, 0, 0, 200, 100, 0, 0);
            if (near(pixelAt(bmp, 50, 50), 255, 0, 0))
                ++good;
            FPDFBitmap_Destroy(bmp);
            FPDF_ClosePage(page);
            VyEngine_Unlock();
        }
    };
    std::thread a(work), c(work);
    a.join();
    c.join();
    QCOMPARE(good.load(), 40);
    QCOMPARE(VyEngine_TryLock(), 1);
    VyEngine_Unlock();
    FPDF_CloseDocument(doc);
}

namespace {

// A page with what rendering treats differently: fills, a stroked curve,
// text, an image, a shading and an annotation appearance.
QByteArray richPage(bool withShading)
{
    VyTestPdfWriter b;
    const int font = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int shading = b.add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << "
                              "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>");
    const int ap = b.addStream("0 0.6 0 rg 0 0 40 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 40 20]");
    const QByteArray content = QByteArray(withShading ? "q 0 0 200 40 re W n /Sh1 sh Q\n" : "")
                               + "0.2 0.4 0.8 rg 10 50 60 40 re f 0 0 0 RG 2 w 80 50 m 120 140 160 20 190 90 c S\n"
                                 "BT /F1 18 Tf 0.1 0.1 0.1 rg 15 100 Td (Quillmark 123) Tj ET\n"
                                 "q 40 0 0 30 150 100 cm BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID "
                                 "FF0000 00FF00 0000FF FFFF00> EI Q\n"
                                 // A translucent veil over the whole page: a band
                                 // that drew over its neighbours would show.
                                 "q /Veil gs 1 0.8 0 rg 0 0 200 150 re f Q\n";
    const int page = b.addPage("/MediaBox [0 0 200 150] /Resources << /Font << /F1 " + VyTestPdfWriter::ref(font)
                                       + " >> /Shading << /Sh1 " + VyTestPdfWriter::ref(shading)
                                       + " >> /ExtGState << /Veil << /ca 0.3 >> >> >>",
                               content);
    b.addAnnotation(page, "/Subtype /Square /F 4 /Rect [120 5 160 25] /AP << /N " + VyTestPdfWriter::ref(ap) + " >>");
    return b.build();
}

// The pixels of a premultiplied bitmap of w x h, white, filled by draw.
template<typename Draw>
QByteArray drawn(int w, int h, Draw &&draw)
{
    QByteArray pixels(w * h * 4, '\0');
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRA_Premul, pixels.data(), w * 4);
    FPDFBitmap_FillRect(bmp, 0, 0, w, h, 0xFFFFFFFF);
    draw(bmp);
    FPDFBitmap_Destroy(bmp);
    return pixels;
}

} // namespace

void TestEngineRender::displayListDrawsLikeThePage_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("rotate");
    QTest::addColumn<bool>("shading");
    // Scale 8: the list draws an area that large in bands of its own.
    QTest::addColumn<int>("scale");
    QTest::newRow("contents") << 0 << 0 << false << 1;
    QTest::newRow("with annotations") << int(FPDF_ANNOT) << 0 << false << 1;
    QTest::newRow("with annotations, turned") << int(FPDF_ANNOT) << 1 << false << 1;
    QTest::newRow("printing, upside down") << int(FPDF_ANNOT | FPDF_PRINTING) << 2 << false << 1;
    QTest::newRow("smooth shading") << int(FPDF_ANNOT) << 0 << true << 1;
    QTest::newRow("smooth shading, turned") << int(FPDF_ANNOT) << 3 << true << 1;
    QTest::newRow("contents, large") << 0 << 0 << false << 8;
    QTest::newRow("with annotations, turned, large") << int(FPDF_ANNOT) << 1 << false << 8;
    QTest::newRow("smooth shading, large") << int(FPDF_ANNOT) << 0 << true << 8;
}

void TestEngineRender::displayListDrawsLikeThePage()
{
    // The same pixels from the page under the lock, from its recorded list
    // in one piece, in bands of rows and on several threads at once without
    // the lock.
    QFETCH(int, flags);
    QFETCH(int, rotate);
    QFETCH(bool, shading);
    QFETCH(int, scale);
    const OpenPage open(richPage(shading));
    QVERIFY(open.page);
    const int w = (rotate % 2 ? 300 : 400) * scale, h = (rotate % 2 ? 400 : 300) * scale;
    // Smooth shadings are subdivided over the area drawn, so a band may
    // differ from the whole by a level or two there. A large area drawn in
    // bands may also differ in a few pixels near the bands' edges and where
    // a magnified image's pixels meet (MuPDF takes the image's part and the
    // rasteriser's edges from the area drawn): at most one in 2,000.
    const auto same = [&](const QByteArray &p_a, const QByteArray &p_b) {
        if (p_a.size() != p_b.size())
            return false;
        qint64 off = 0;
        for (int i = 0; i < p_a.size(); i += 4)
            for (int c = i; c < i + 4; ++c)
                if (qAbs(int(uchar(p_a[c])) - int(uchar(p_b[c]))) > (shading ? 2 : 0)) {
                    ++off;
                    break;
                }
        return scale > 1 ? off * 2000 <= qint64(w) * h : off == 0;
    };
    const QByteArray direct =
            drawn(w, h, [&](FPDF_BITMAP bmp) { FPDF_RenderPageBitmap(bmp, open.page, 0, 0, w, h, rotate, flags); });
    VYPDF_DISPLAYLIST list = VyPDFPage_RecordDisplayList(open.page, flags);
    QVERIFY(list);
    const QByteArray whole = drawn(w, h, [&](FPDF_BITMAP bmp) {
        QCOMPARE(VyPDFDisplayList_Render(list, bmp, 0, 0, w, h, rotate, 0, nullptr), 0);
    });
    QVERIFY(scale > 1 ? same(whole, direct) : whole == direct);
    QVERIFY(whole != drawn(w, h, [](FPDF_BITMAP) {})); // it did draw
    // In bands, every pixel format keeps the margins' pixels as they were.
    if (scale > 1) {
        for (const auto &[format, pixelBytes] : {std::pair<int, int>(FPDFBitmap_Gray, 1), {FPDFBitmap_BGR, 3}}) {
            const auto inFormat = [&, format = format, pixelBytes = pixelBytes](bool p_list) {
                QByteArray pixels(w * h * pixelBytes, '\0');
                FPDF_BITMAP bmp = FPDFBitmap_CreateEx(w, h, format, pixels.data(), w * pixelBytes);
                FPDFBitmap_FillRect(bmp, 0, 0, w, h, 0xFFFFFFFF);
                if (p_list)
                    VyPDFDisplayList_Render(list, bmp, 0, 0, w, h, rotate, 0, nullptr);
                else
                    FPDF_RenderPageBitmap(bmp, open.page, 0, 0, w, h, rotate, flags);
                FPDFBitmap_Destroy(bmp);
                return pixels;
            };
            QVERIFY2(same(inFormat(true), inFormat(false)), qPrintable(QString::number(format)));
        }
    }

    // Bands, each drawn by its own thread while the engine lock is held
    // elsewhere, as the document model draws them: with two rows more on
    // either side, which are dropped (the rasteriser's clip edge differs).
    const int bands = 7, margin = 2;
    QByteArray banded(w * h * 4, '\0');
    {
        FPDF_BITMAP all = FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRA_Premul, banded.data(), w * 4);
        FPDFBitmap_FillRect(all, 0, 0, w, h, 0xFFFFFFFF);
        FPDFBitmap_Destroy(all);
    }
    VyEngine_Lock();
    std::vector<std::thread> threads;
    for (int band = 0; band < bands; ++band) {
        threads.emplace_back([&, band] {
            const int y0 = h * band / bands, y1 = h * (band + 1) / bands;
            const int m0 = qMax(0, y0 - margin), m1 = qMin(h, y1 + margin);
            QByteArray scratch((m1 - m0) * w * 4, '\0');
            FPDF_BITMAP part = FPDFBitmap_CreateEx(w, m1 - m0, FPDFBitmap_BGRA_Premul, scratch.data(), w * 4);
            FPDFBitmap_FillRect(part, 0, 0, w, m1 - m0, 0xFFFFFFFF);
            VyPDFDisplayList_Render(list, part, 0, -m0, w, h, rotate, 0, nullptr);
            FPDFBitmap_Destroy(part);
            memcpy(banded.data() + y0 * w * 4, scratch.constData() + (y0 - m0) * w * 4, (y1 - y0) * w * 4);
        });
    }
    for (std::thread &t : threads)
        t.join();
    VyEngine_Unlock();
    QVERIFY(same(banded, direct));
    VyPDFDisplayList_Release(list);
}

void TestEngineRender::displayListKeepsWhatItRecorded()
{
    // A list recorded before an edit draws the page as it was; the page is
    // closed before the list is drawn.
    const OpenPage open(quadrantPage());
    FPDF_PAGE page = FPDF_LoadPage(open.doc, 0);
    QVERIFY(page);
    VYPDF_DISPLAYLIST before = VyPDFPage_RecordDisplayList(page, 0);
    QVERIFY(before);
    FPDF_PAGEOBJECT cover = FPDFPageObj_CreateNewRect(0, 0, 200, 100);
    FPDFPageObj_SetFillColor(cover, 0, 0, 255, 255);
    FPDFPath_SetDrawMode(cover, FPDF_FILLMODE_ALTERNATE, 0);
    FPDFPage_InsertObject(page, cover, 0);
    QVERIFY(FPDFPage_GenerateContent(page, 1));
    VYPDF_DISPLAYLIST after = VyPDFPage_RecordDisplayList(page, 0);
    FPDF_ClosePage(page);
    const FilledBitmap bmp(200, 100, 0, 0xFFFFFFFF);
    VyPDFDisplayList_Render(before, bmp, 0, 0, 200, 100, 0, 0, nullptr);
    QVERIFY(near(pixelAt(bmp, 50, 50), 255, 0, 0));
    VyPDFDisplayList_Render(after, bmp, 0, 0, 200, 100, 0, 0, nullptr);
    QVERIFY(near(pixelAt(bmp, 50, 50), 0, 0, 255));
    VyPDFDisplayList_Release(before);
    VyPDFDisplayList_Release(after);
    // Nothing to draw and refused arguments.
    QVERIFY(!VyPDFPage_RecordDisplayList(nullptr, 0));
    QCOMPARE(VyPDFDisplayList_Render(nullptr, bmp, 0, 0, 200, 100, 0, 0, nullptr), -1);
    VyPDFDisplayList_Release(nullptr);
}

QTEST_GUILESS_MAIN(TestEngineRender)
#include "tst_engine_render.moc"
