/*
 * Checks the conversion between QImage and engine bitmaps, and the questions asked of an image
 * before it is stored: is it grey, coloured or transparent, and does it hold fully clear pixels.
 * Images are built in memory, turned into bitmaps and read back, alone or with a soft mask, and
 * one is also placed in an image object of a new document. The engine has to be initialised before
 * the first test and is shut down after the last. Most tests take their cases from a data function
 * whose rows give an image and the expected answer.
 */
#include "VyPDFImageHelper.h"
#include "VyPDFLibrary.h"

#include <fpdf_edit.h>
#include <vypdf_engine.h>

#include <QtTest>

namespace {

// The colour is handed to fill as a raw pixel value, not converted for the format. In an 8-bit
// format just the low byte counts, so white gives 255.
QImage filled(QImage::Format p_format, QRgb p_color, int w = 4, int h = 3)
{
    QImage image(w, h, p_format);
    image.fill(p_color);
    return image;
}

// Lets a unique_ptr free engine bitmaps, also when a failed check leaves the test early.
struct BitmapDestroyer
{
    void operator()(fpdf_bitmap_t__ *b) const { FPDFBitmap_Destroy(b); }
};
using BitmapPtr = std::unique_ptr<fpdf_bitmap_t__, BitmapDestroyer>;

} // namespace

class TestPDFImageHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }
    void fullyTransparentPixels_data();
    void fullyTransparentPixels();
    void kinds_data();
    void kinds();
    void bitmapRoundTrip_data();
    void bitmapRoundTrip();
    void softMasks();
    void imageObjects();
    void openFilter();
};

void TestPDFImageHelper::kinds_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("kind");
    QTest::newRow("null") << QImage() << int(VyPDFImageKindNull);
    QTest::newRow("grey") << filled(QImage::Format_RGB32, qRgb(7, 7, 7)) << int(VyPDFImageKindGray);
    // One channel differs by a single step, which already makes the image coloured.
    QTest::newRow("colour") << filled(QImage::Format_RGB32, qRgb(7, 8, 7)) << int(VyPDFImageKindColor);
    QImage opaque = filled(QImage::Format_ARGB32, qRgba(1, 2, 3, 255));
    // An alpha channel alone does not count as transparency; the pixel values decide.
    QTest::newRow("alpha channel, all opaque") << opaque << int(VyPDFImageKindColor);
    QImage almost = opaque.copy();
    // (3, 2) is the last pixel of the 4 by 3 image, so a scan that stops early would miss it.
    almost.setPixel(3, 2, qRgba(1, 2, 3, 254));
    QTest::newRow("one pixel at 254") << almost << int(VyPDFImageKindTransparent);
    QImage palette(2, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(5, 5, 5), qRgb(9, 9, 9)});
    palette.fill(0);
    QTest::newRow("grey palette") << palette << int(VyPDFImageKindGray);
}

void TestPDFImageHelper::kinds()
{
    QFETCH(QImage, image);
    QFETCH(int, kind);
    QCOMPARE(VyPDFImageHelper::imageKind(image), kind);
    // hasTransparency has to agree with imageKind in each row, the null image included.
    QCOMPARE(VyPDFImageHelper::hasTransparency(image), kind == VyPDFImageKindTransparent);
}

void TestPDFImageHelper::bitmapRoundTrip_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("bitmapFormat");
    QTest::addColumn<int>("palette");
    QTest::addColumn<int>("backFormat");
    // Nine pixels need one bit more than a byte, so unpacking has to carry on into the second byte
    // of a row.
    QImage mono(9, 3, QImage::Format_Mono);
    mono.fill(1);
    QTest::newRow("1 bit") << mono << FPDFBitmap_Gray << 0 << int(QImage::Format_Grayscale8);
    QImage indexed(5, 2, QImage::Format_Indexed8);
    QVector<QRgb> colours;
    for (int i = 0; i < 16; ++i)
        colours << qRgb(i * 10, 255 - i, i);
    indexed.setColorTable(colours);
    // Index 3 stands for the colour (30, 252, 3), which must survive through the palette.
    indexed.fill(3);
    // The engine keeps a full 8-bit palette: the 16 colours and black after them.
    QTest::newRow("16 colours") << indexed << FPDFBitmap_Gray << 256 << int(QImage::Format_Indexed8);
    // RGB32 has an unused fourth byte; the bitmap drops it and keeps three bytes a pixel.
    QTest::newRow("RGB32") << filled(QImage::Format_RGB32, qRgb(200, 100, 50)) << FPDFBitmap_BGR << 0
                           << int(QImage::Format_BGR888);
    // Here the fourth byte is kept, and the image comes back in a format with alpha.
    QTest::newRow("RGBX8888") << filled(QImage::Format_RGBX8888, qRgb(1, 100, 200)) << FPDFBitmap_BGRx << 0
                              << int(QImage::Format_ARGB32);
    QTest::newRow("ARGB32") << filled(QImage::Format_ARGB32, qRgba(9, 8, 7, 100)) << FPDFBitmap_BGRA << 0
                            << int(QImage::Format_ARGB32);
}

void TestPDFImageHelper::bitmapRoundTrip()
{
    QFETCH(QImage, image);
    QFETCH(int, bitmapFormat);
    QFETCH(int, palette);
    QFETCH(int, backFormat);
    BitmapPtr bitmap(VyPDFImageHelper::createBitmap(image));
    QVERIFY(bitmap);
    QCOMPARE(FPDFBitmap_GetFormat(bitmap.get()), bitmapFormat);
    QCOMPARE(VyPDFBitmap_GetPaletteSize(bitmap.get()), palette);
    const QImage back = VyPDFImageHelper::imageFromBitmap(bitmap.get());
    QCOMPARE(int(back.format()), backFormat);
    QCOMPARE(back.size(), image.size());
    // The images are uniform, so one pixel stands for the rest. It is compared with the source
    // image, not with the fill value, which depends on the format's byte order.
    QCOMPARE(back.pixelColor(1, 1).rgba(), image.pixelColor(1, 1).rgba());
    // Both directions answer null input with a null result.
    QVERIFY(!VyPDFImageHelper::createBitmap(QImage()));
    QVERIFY(VyPDFImageHelper::imageFromBitmap(nullptr).isNull());
}

void TestPDFImageHelper::softMasks()
{
    const QImage colour = filled(QImage::Format_RGB888, qRgb(10, 20, 30), 4, 4);
    BitmapPtr image(VyPDFImageHelper::createBitmap(colour));
    BitmapPtr full(VyPDFImageHelper::createBitmap(filled(QImage::Format_Grayscale8, qRgb(255, 255, 255), 4, 4)));
    // A mask that is all 255 leaves the image as it is.
    QCOMPARE(int(VyPDFImageHelper::imageFromBitmaps(image.get(), full.get(), false).format()),
             int(QImage::Format_BGR888));
    // A missing mask is allowed, and the image keeps its size.
    QCOMPARE(VyPDFImageHelper::imageFromBitmaps(image.get(), nullptr, false).size(), QSize(4, 4));
    // A smaller mask with one clear value is scaled up and applied.
    QImage small = filled(QImage::Format_Grayscale8, qRgb(255, 255, 255), 2, 2);
    // Scaled from 2 by 2 to 4 by 4, each mask value covers a block of 2 by 2. The clear value at
    // (0, 0) therefore reaches (1, 1), while (3, 3) stays opaque.
    small.setPixel(0, 0, qRgb(0, 0, 0));
    BitmapPtr mask(VyPDFImageHelper::createBitmap(small));
    const QImage masked = VyPDFImageHelper::imageFromBitmaps(image.get(), mask.get(), false);
    QCOMPARE(masked.format(), QImage::Format_ARGB32);
    QCOMPARE(masked.size(), QSize(4, 4));
    QCOMPARE(qAlpha(masked.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(masked.pixel(1, 1)), 0);
    QCOMPARE(qAlpha(masked.pixel(3, 3)), 255);
    // The mask sets alpha and leaves the colour alone: red is still 10.
    QCOMPARE(qRed(masked.pixel(3, 3)), 10);
}

void TestPDFImageHelper::imageObjects()
{
    VyPDFEngineLocker locker;
    FPDF_DOCUMENT doc = FPDF_CreateNewDocument();
    FPDF_PAGE page = FPDFPage_New(doc, 0, 100, 100);
    FPDF_PAGEOBJECT object = FPDFPageObj_NewImageObj(doc);
    const QImage image = filled(QImage::Format_RGB32, qRgb(250, 0, 0), 8, 8);
    // The image is valid here and the object is valid in the next call, so each result code has
    // one cause.
    QCOMPARE(VyPDFImageHelper::setImageObjectImage(image, false, nullptr, {}), int(VyPDFImageResultNoObject));
    QCOMPARE(VyPDFImageHelper::setImageObjectImage(QImage(), false, object, {}), int(VyPDFImageResultNullImage));
    QCOMPARE(VyPDFImageHelper::setImageObjectImage(image, false, object, {page}), int(VyPDFImageResultDone));
    // The engine hands over a new bitmap that the caller must free, hence the BitmapPtr.
    BitmapPtr back(FPDFImageObj_GetBitmap(object));
    QVERIFY(back);
    QCOMPARE(QColor(VyPDFImageHelper::imageFromBitmap(back.get()).pixel(2, 2)).red(), 250);
    // Whether a JPEG can be written depends on the Qt image plug-ins, so the expected result
    // follows what jpegBytes delivers here.
    const bool jpeg = !VyPDFImageHelper::jpegBytes(image).isEmpty();
    QCOMPARE(VyPDFImageHelper::setImageObjectImage(image, true, object, {page}),
             int(jpeg ? VyPDFImageResultDone : VyPDFImageResultNoJpeg));
    // The object was not inserted in the page, so it is freed by hand, before the page and the
    // document it was made for.
    FPDFPageObj_Destroy(object);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
}

void TestPDFImageHelper::openFilter()
{
    QString selected;
    const QString filter = VyPDFImageHelper::openImageFileFilter(&selected);
    QVERIFY(filter.startsWith("All Files (*.*);;Image Files ("));
    QVERIFY(filter.contains("PNG Files (*.png)"));
    QVERIFY(selected.startsWith("Image Files (") && selected.contains("*.png"));
    // A file dialog finds its preselected filter by text, so the selection must be one of the
    // list's entries unchanged.
    QVERIFY(filter.contains(selected + ";;"));
}

void TestPDFImageHelper::fullyTransparentPixels_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("expected");

    QTest::newRow("null") << QImage() << false;
    QImage opaque(5, 3, QImage::Format_ARGB32);
    opaque.fill(qRgba(10, 20, 30, 255));
    QTest::newRow("opaque ARGB32") << opaque << false;
    QImage partly = opaque.copy();
    // Alpha 254 and alpha 1 are both transparent to a degree, but neither is 0.
    partly.setPixel(4, 2, qRgba(10, 20, 30, 254));
    partly.setPixel(0, 0, qRgba(10, 20, 30, 1));
    QTest::newRow("partly transparent") << partly << false;
    QImage clear = opaque.copy();
    // The clear pixel is the last of the 5 by 3 image, so the scan has to reach the end.
    clear.setPixel(4, 2, qRgba(10, 20, 30, 0));
    QTest::newRow("one clear pixel, last") << clear << true;
    QTest::newRow("RGBA8888 is read as ARGB32") << clear.convertToFormat(QImage::Format_RGBA8888) << true;
    QImage noAlpha(5, 3, QImage::Format_RGB32);
    // Zero would be a clear pixel in ARGB32; in a format without alpha it is plain black.
    noAlpha.fill(0);
    QTest::newRow("no alpha channel") << noAlpha << false;

    QImage palette(2, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(1, 2, 3), qRgba(0, 0, 0, 128)});
    palette.fill(0);
    QTest::newRow("palette without clear entry") << palette << false;
    QImage clearEntry = palette.copy();
    // The pixels all use entry 0, yet the answer is true: for palette images the colour table is
    // examined, not which entries are in use.
    clearEntry.setColorTable({qRgb(1, 2, 3), qRgba(0, 0, 0, 128), qRgba(9, 9, 9, 0)});
    QTest::newRow("palette with an unused clear entry") << clearEntry << true;
}

void TestPDFImageHelper::fullyTransparentPixels()
{
    QFETCH(QImage, image);
    QFETCH(bool, expected);
    QCOMPARE(VyPDFImageHelper::hasFullyTransparentPixels(image), expected);
}

// QImage and the engine need no window system, so the tests run with a plain core application.
QTEST_GUILESS_MAIN(TestPDFImageHelper)
#include "tst_vypdfimagehelper.moc"
