// Reading image objects into bitmaps for every pixel layout the decoder can
// give: alpha only (stencil masks), gray, RGB, CMYK, indexed, Lab,
// separations and DeviceN, with and without soft masks. Each image is 2 x 1
// pixels; the table gives the bitmap format and the pixels expected.
// Writing bitmaps into image streams: each bitmap layout saved and read
// back pixel for pixel, stored Flate-encoded at the depth its pixels need.
#include "ContentTestUtil.h"

#include "fpdf_pageobj.h"
#include "vypdf_engine.h"

#include <QtTest>

namespace {

// One page drawing one image XObject (image) with the extra objects it
// needs (each "%N%" in image stands for the number of extra[N]).
QByteArray imagePage(const QByteArray &dict, const QByteArray &data, const QList<QByteArray> &extraStreams = {})
{
    // The extra streams are added before the image because their object numbers are known only
    // once they are in the file. An entry is "dictionary|hex data". If extra 0 gets number 4,
    // "/SMask %0% 0 R" becomes "/SMask 4 0 R". Without a '|' the data is empty, as value(1) then
    // gives a default QByteArray.
    VyTestPdfWriter pdf;
    QByteArray entries = dict;
    for (int i = 0; i < extraStreams.size(); ++i) {
        const QList<QByteArray> parts = extraStreams.at(i).split('|');
        const int num = pdf.addStream(QByteArray::fromHex(parts.value(1)), parts.value(0));
        entries.replace('%' + QByteArray::number(i) + '%', QByteArray::number(num));
    }
    const int image =
            pdf.addStream(QByteArray::fromHex(data), "/Type /XObject /Subtype /Image /Width 2 /Height 1 " + entries);
    addContentPage(pdf, {"q 20 0 0 10 0 0 cm /Im0 Do Q"},
                   "<< /XObject << /Im0 " + VyTestPdfWriter::ref(image) + " >> >>");
    return pdf.build();
}

// The bitmap's pixels as hex, row by row without padding.
QByteArray pixels(FPDF_BITMAP bmp)
{
    // Gray holds one byte a pixel and BGR three; everything else is counted as four, which fits
    // BGRx and BGRA. A format of another size in the tables would need its own case here.
    const int bpp = FPDFBitmap_GetFormat(bmp) == FPDFBitmap_Gray  ? 1
                    : FPDFBitmap_GetFormat(bmp) == FPDFBitmap_BGR ? 3
                                                                  : 4;
    QByteArray out;
    const char *data = static_cast<const char *>(FPDFBitmap_GetBuffer(bmp));
    // Rows are found by stride but cut to width * bpp, so padding bytes stay out of the
    // comparison. Two BGR pixels give 6 bytes, or 12 lowercase hex digits, whatever the stride is.
    for (int y = 0; y < FPDFBitmap_GetHeight(bmp); ++y)
        out += QByteArray(data + y * FPDFBitmap_GetStride(bmp), FPDFBitmap_GetWidth(bmp) * bpp);
    return out.toHex();
}

} // namespace

class TestContentImageBitmaps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void layouts_data();
    void layouts();
    void writtenFromBitmaps_data();
    void writtenFromBitmaps();
    void largeImagesAreDeflated();
};

// Sample data is in the order of the PDF colour space, expected pixels in the order of the bitmap,
// blue first. In the "rgb" row, ff0000 000080 (red, dark blue) is therefore expected as 0000ff
// 800000.
void TestContentImageBitmaps::layouts_data()
{
    QTest::addColumn<QByteArray>("dict");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("extra");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("image"); // empty: the colours are the converter's own
    QTest::addColumn<QByteArray>("mask"); // empty: none

    // A stencil mask holds nothing but alpha: painted pixels read 255.
    QTest::newRow("stencil") << QByteArray("/ImageMask true /BitsPerComponent 1") << QByteArray("40")
                             << QList<QByteArray>() << int(FPDFBitmap_Gray) << QByteArray("ff00") << QByteArray();
    // 0x40 is 0100 0000, so the two pixels are the bits 0 and 1. By default a 0 bit paints, which
    // gives ff 00 in the row above; /Decode [1 0] swaps the meaning and the same byte gives 00 ff.
    QTest::newRow("stencil decoded inverted")
            << QByteArray("/ImageMask true /BitsPerComponent 1 /Decode [1 0]") << QByteArray("40")
            << QList<QByteArray>() << int(FPDFBitmap_Gray) << QByteArray("00ff") << QByteArray();
    QTest::newRow("gray 1 bit") << QByteArray("/ColorSpace /DeviceGray /BitsPerComponent 1") << QByteArray("80")
                                << QList<QByteArray>() << int(FPDFBitmap_Gray) << QByteArray("ff00") << QByteArray();
    QTest::newRow("gray 8 bit") << QByteArray("/ColorSpace /DeviceGray /BitsPerComponent 8") << QByteArray("20c0")
                                << QList<QByteArray>() << int(FPDFBitmap_Gray) << QByteArray("20c0") << QByteArray();
    QTest::newRow("rgb") << QByteArray("/ColorSpace /DeviceRGB /BitsPerComponent 8") << QByteArray("ff0000000080")
                         << QList<QByteArray>() << int(FPDFBitmap_BGR) << QByteArray("0000ff800000") << QByteArray();
    QTest::newRow("cmyk") << QByteArray("/ColorSpace /DeviceCMYK /BitsPerComponent 8") << QByteArray("00000000000000ff")
                          << QList<QByteArray>() << int(FPDFBitmap_BGR) << QByteArray("ffffff000000") << QByteArray();
    // The samples are palette indices: 0 picks 00ff00 (green) and 1 picks 0000ff (blue), which is
    // ff0000 with blue first. The palette is resolved on reading, so the bitmap is BGR and does
    // not hold indices.
    QTest::newRow("indexed") << QByteArray("/ColorSpace [/Indexed /DeviceRGB 1 <00ff00 0000ff>] /BitsPerComponent 8")
                             << QByteArray("0001") << QList<QByteArray>() << int(FPDFBitmap_BGR)
                             << QByteArray("00ff00ff0000") << QByteArray();
    // L spans 0 to 100 over the byte, so ff is white and 00 black; 80 in a and b is 128 / 255 *
    // 200 - 100, about 0.4, close to neutral but not quite. With no pixels given, the row checks
    // the format, the size and that both read functions agree.
    QTest::newRow("lab white and black") << QByteArray(
            "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
            "/BitsPerComponent 8") << QByteArray("ff8080008080")
                                         << QList<QByteArray>() << int(FPDFBitmap_BGR) << QByteArray() << QByteArray();
    // The function maps tint 0 (no ink) to C0 = 1, white, and tint 1 to C1 = 0, black, so 00 ff
    // reads ff 00. The alternate space is gray, and the bitmap is gray with it.
    QTest::newRow("separation") << QByteArray(
            "/ColorSpace [/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] "
            "/N 1 >>] /BitsPerComponent 8")
                                << QByteArray("00ff") << QList<QByteArray>() << int(FPDFBitmap_Gray)
                                << QByteArray("ff00") << QByteArray();
    QTest::newRow("devicen") << QByteArray(
            "/ColorSpace [/DeviceN [/Cyan /Magenta] /DeviceCMYK << /FunctionType 2 /Domain [0 1 0 1] "
            "/Range [0 1 0 1 0 1 0 1] /C0 [0 0 0 0] /C1 [1 1 0 0] /N 1 >>] /BitsPerComponent 8")
                             << QByteArray("00000000") << QList<QByteArray>() << int(FPDFBitmap_BGR)
                             << QByteArray("ffffffffffff") << QByteArray();
    // A soft mask comes apart from the image, as an 8-bit bitmap.
    QTest::newRow("rgb with soft mask")
            << QByteArray("/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask %0% 0 R") << QByteArray("ff0000ff0000")
            << QList<QByteArray> {"/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                                  "/BitsPerComponent 8|ff40"}
            << int(FPDFBitmap_BGR) << QByteArray("0000ff0000ff") << QByteArray("ff40");
    // An explicit mask is a stencil: alpha only again.
    QTest::newRow("gray with stencil mask")
            << QByteArray("/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask %0% 0 R") << QByteArray("8080")
            << QList<QByteArray> {"/Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true "
                                  "/BitsPerComponent 1|40"}
            << int(FPDFBitmap_Gray) << QByteArray("8080") << QByteArray("ff00");
}

// The image is read twice, by FPDFImageObj_GetBitmap() and by VyPDFImageObj_GetBitmaps(), which
// also hands out the mask. Both must give the same pixels, so checking the first against the table
// covers the second.
void TestContentImageBitmaps::layouts()
{
    QFETCH(QByteArray, dict);
    QFETCH(QByteArray, data);
    QFETCH(QList<QByteArray>, extra);
    QFETCH(int, format);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, mask);

    DocPtr doc = openPdf(imagePage(dict, data, extra));
    QVERIFY(doc);
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QCOMPARE(FPDFPage_CountObjects(page.get()), 1);
    FPDF_PAGEOBJECT obj = FPDFPage_GetObject(page.get(), 0);
    QCOMPARE(FPDFPageObj_GetType(obj), FPDF_PAGEOBJ_IMAGE);

    BitmapPtr whole(FPDFImageObj_GetBitmap(obj));
    QVERIFY(whole);
    QCOMPARE(FPDFBitmap_GetFormat(whole.get()), format);
    QCOMPARE(FPDFBitmap_GetWidth(whole.get()), 2);
    QCOMPARE(FPDFBitmap_GetHeight(whole.get()), 1);
    if (!image.isEmpty())
        QCOMPARE(pixels(whole.get()), image);

    FPDF_BITMAP bmp = nullptr, maskBmp = nullptr;
    QCOMPARE(VyPDFImageObj_GetBitmaps(page.get(), obj, &bmp, &maskBmp, nullptr), 1);
    // The bitmaps belong to the caller. They are wrapped before the next check because a failed
    // QVERIFY returns from the test and would leak them.
    BitmapPtr ownedBmp(bmp), ownedMask(maskBmp);
    QVERIFY(bmp);
    QCOMPARE(pixels(bmp), pixels(whole.get()));
    // No mask has to show as a null handle. This covers the stencil rows too: their alpha is the
    // image itself and must not come a second time as a mask.
    if (mask.isEmpty()) {
        QVERIFY(!maskBmp);
    } else {
        QVERIFY(maskBmp);
        QCOMPARE(FPDFBitmap_GetFormat(maskBmp), int(FPDFBitmap_Gray));
        QCOMPARE(pixels(maskBmp), mask);
    }
}

namespace {

// A new document whose one page draws the bitmap, saved.
QByteArray savedWithBitmap(FPDF_BITMAP bitmap)
{
    DocPtr doc(FPDF_CreateNewDocument());
    PagePtr page(FPDFPage_New(doc.get(), 0, 200, 200));
    if (!page)
        return QByteArray();
    FPDF_PAGEOBJECT obj = FPDFPageObj_NewImageObj(doc.get());
    FPDF_PAGE pages[] = {page.get()};
    if (!FPDFImageObj_SetBitmap(pages, 1, obj, bitmap)) {
        // The object is not on a page yet, so it is still ours to destroy. Once inserted below it
        // belongs to the page, and the later early return must leave it alone.
        FPDFPageObj_Destroy(obj);
        return QByteArray();
    }
    FPDFImageObj_SetMatrix(obj, 100, 0, 0, 100, 0, 0);
    FPDFPage_InsertObject(page.get(), obj, 0);
    // Inserting changes the page's object list; the content stream that draws the image is written
    // here, so this has to come before saving.
    if (!FPDFPage_GenerateContent(page.get(), 1))
        return QByteArray();
    return saveBytes(doc.get(), 0);
}

} // namespace

void TestContentImageBitmaps::writtenFromBitmaps_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("data"); // 2 x 1 pixels
    QTest::addColumn<QList<uint>>("palette");
    QTest::addColumn<QList<QByteArray>>("written"); // in the saved file
    QTest::addColumn<int>("readFormat");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("mask"); // empty: none

    const QList<uint> none;
    QTest::newRow("black and white") << int(FPDFBitmap_Gray) << QByteArray("00ff") << none
                                     << QList<QByteArray> {"/DeviceGray", "/BitsPerComponent 1"} << int(FPDFBitmap_Gray)
                                     << QByteArray("00ff") << QByteArray();
    QTest::newRow("gray") << int(FPDFBitmap_Gray) << QByteArray("20c0") << none
                          << QList<QByteArray> {"/DeviceGray", "/BitsPerComponent 8", "/Predictor 15"}
                          << int(FPDFBitmap_Gray) << QByteArray("20c0") << QByteArray();
    QTest::newRow("rgb") << int(FPDFBitmap_BGR) << QByteArray("0000ff804020") << none
                         << QList<QByteArray> {"/DeviceRGB", "/BitsPerComponent 8", "/Predictor 15", "/Colors 3"}
                         << int(FPDFBitmap_BGR) << QByteArray("0000ff804020") << QByteArray();
    // Blue, green and red are equal in both pixels, so one gray byte each is enough: 404040 d0d0d0
    // is stored as 40 d0. The bitmap read back is then Gray although a BGR one was written.
    QTest::newRow("rgb of grays") << int(FPDFBitmap_BGR) << QByteArray("404040d0d0d0") << none
                                  << QList<QByteArray> {"/DeviceGray", "/BitsPerComponent 8"} << int(FPDFBitmap_Gray)
                                  << QByteArray("40d0") << QByteArray();
    // The fourth byte of BGRx is not alpha: it is 00 in both pixels, yet no mask may appear and
    // the colours must stay.
    QTest::newRow("bgrx") << int(FPDFBitmap_BGRx) << QByteArray("0000ff0000ff0000") << none
                          << QList<QByteArray> {"/DeviceRGB"} << int(FPDFBitmap_BGR) << QByteArray("0000ff00ff00")
                          << QByteArray();
    QTest::newRow("bgra opaque") << int(FPDFBitmap_BGRA) << QByteArray("0000ffff00ff00ff") << none
                                 << QList<QByteArray> {"/DeviceRGB"} << int(FPDFBitmap_BGR)
                                 << QByteArray("0000ff00ff00") << QByteArray();
    QTest::newRow("bgra translucent") << int(FPDFBitmap_BGRA) << QByteArray("0000ff8000ff00ff") << none
                                      << QList<QByteArray> {"/DeviceRGB", "/SMask"} << int(FPDFBitmap_BGR)
                                      << QByteArray("0000ff00ff00") << QByteArray("80ff");
    // Colour is divided by alpha before it is stored: red 80 at alpha 80 is 128 * 255 / 128 = 255.
    // The second pixel has alpha 0, so there is no colour to recover and it comes back black under
    // a mask value of 00.
    QTest::newRow("premultiplied") << int(FPDFBitmap_BGRA_Premul) << QByteArray("0000808000000000") << none
                                   << QList<QByteArray> {"/DeviceRGB", "/SMask"} << int(FPDFBitmap_BGR)
                                   << QByteArray("0000ff000000") << QByteArray("8000");
    // Palette entries are 0xAARRGGBB, so the indices 0 and 1 pick red and blue, read back as
    // 0000ff ff0000. Two entries fit in one bit, and the 1 after /DeviceRGB is the highest index.
    QTest::newRow("palette") << int(FPDFBitmap_Gray) << QByteArray("0001") << QList<uint> {0xffff0000u, 0xff0000ffu}
                             << QList<QByteArray> {"/Indexed/DeviceRGB 1", "/BitsPerComponent 1"} << int(FPDFBitmap_BGR)
                             << QByteArray("0000ffff0000") << QByteArray();
    QTest::newRow("palette of grays") << int(FPDFBitmap_Gray) << QByteArray("0100")
                                      << QList<uint> {0xff000000u, 0xff808080u}
                                      << QList<QByteArray> {"/DeviceGray", "/BitsPerComponent 8"}
                                      << int(FPDFBitmap_Gray) << QByteArray("8000") << QByteArray();
    // Three entries need two bits. Index 2 is blue at alpha 40 and index 1 opaque green: the
    // colours stay indexed while the alphas go into the mask as 40 ff.
    QTest::newRow("palette with alpha") << int(FPDFBitmap_Gray) << QByteArray("0201")
                                        << QList<uint> {0x00ff0000u, 0xff00ff00u, 0x400000ffu}
                                        << QList<QByteArray> {"/Indexed/DeviceRGB 2", "/BitsPerComponent 2", "/SMask"}
                                        << int(FPDFBitmap_BGR) << QByteArray("ff000000ff00") << QByteArray("40ff");
}

void TestContentImageBitmaps::writtenFromBitmaps()
{
    QFETCH(int, format);
    QFETCH(QByteArray, data);
    QFETCH(QList<uint>, palette);
    QFETCH(QList<QByteArray>, written);
    QFETCH(int, readFormat);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, mask);

    BitmapPtr bitmap(FPDFBitmap_CreateEx(2, 1, format, nullptr, 0));
    QVERIFY(bitmap);
    const QByteArray bytes = QByteArray::fromHex(data);
    std::memcpy(FPDFBitmap_GetBuffer(bitmap.get()), bytes.constData(), size_t(bytes.size()));
    if (!palette.isEmpty()) {
        const std::vector<unsigned int> entries(palette.cbegin(), palette.cend());
        QVERIFY(VyPDFBitmap_SetPalette(bitmap.get(), entries.data(), int(entries.size())));
    }
    const QByteArray saved = savedWithBitmap(bitmap.get());
    QVERIFY(!saved.isEmpty());
    // The count is exact, so it also fails if another stream of the file, such as the page
    // content, names the filter.
    QCOMPARE(saved.count("/FlateDecode"), mask.isEmpty() ? 1 : 2); // the image and its mask
    // The pieces are looked up in the raw bytes, so they follow the writer's spacing:
    // "/Indexed/DeviceRGB 1" has no blank between the two names.
    for (const QByteArray &piece : written)
        QVERIFY2(saved.contains(piece), piece.constData());
    QCOMPARE(saved.contains("/SMask"), !mask.isEmpty());

    DocPtr doc = openPdf(saved);
    QVERIFY(doc);
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    FPDF_PAGEOBJECT obj = FPDFPage_GetObject(page.get(), 0);
    QCOMPARE(FPDFPageObj_GetType(obj), FPDF_PAGEOBJ_IMAGE);
    QVERIFY(VyPDFImageObj_HasFilter(obj, "FlateDecode"));
    FPDF_BITMAP bmp = nullptr, maskBmp = nullptr;
    QCOMPARE(VyPDFImageObj_GetBitmaps(page.get(), obj, &bmp, &maskBmp, nullptr), 1);
    BitmapPtr ownedBmp(bmp), ownedMask(maskBmp);
    QCOMPARE(FPDFBitmap_GetFormat(bmp), readFormat);
    QCOMPARE(pixels(bmp), image);
    QCOMPARE(maskBmp ? pixels(maskBmp) : QByteArray(), mask);
}

// A scan-like page of 600 x 800 gray pixels (a gradient with text-like
// dark runs) is stored at a small part of its raw size.
void TestContentImageBitmaps::largeImagesAreDeflated()
{
    const int w = 600, h = 800;
    BitmapPtr bitmap(FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGR, nullptr, 0));
    QVERIFY(bitmap);
    auto *buffer = static_cast<unsigned char *>(FPDFBitmap_GetBuffer(bitmap.get()));
    const int stride = FPDFBitmap_GetStride(bitmap.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char *p = buffer + y * stride + x * 3;
            // Ink falls in every other band of 12 rows: rows 0 to 11 have it, rows 12 to 23 do
            // not. In row 0 the test gives 0 for x = 0 and 7 for x = 1, both ink, and 14 for x =
            // 2, which is background.
            const bool ink = (y / 12) % 2 == 0 && (x * 7 + y) % 23 < 9;
            p[0] = p[1] = p[2] = ink ? 20 : (unsigned char)(200 + (x + y) % 50);
            // Flips the lowest bit of blue in odd columns, so ink at x = 1 is 21, 20, 20. Were all
            // pixels gray, the image would be stored as DeviceGray, like the "rgb of grays" row,
            // and the BGR check below would fail.
            p[0] = (unsigned char)(p[0] ^ (x & 1)); // not gray: colour stays
        }
    const QByteArray saved = savedWithBitmap(bitmap.get());
    QVERIFY(!saved.isEmpty());
    // The raw pixels take 600 * 800 * 3 = 1440000 bytes; the whole file has to stay below a
    // twentieth of that, 72000.
    QVERIFY2(saved.size() < w * h * 3 / 20, QByteArray::number(saved.size()).constData());
    DocPtr doc = openPdf(saved);
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    BitmapPtr read(FPDFImageObj_GetBitmap(FPDFPage_GetObject(page.get(), 0)));
    QVERIFY(read);
    QCOMPARE(FPDFBitmap_GetFormat(read.get()), int(FPDFBitmap_BGR));
    const auto *back = static_cast<const unsigned char *>(FPDFBitmap_GetBuffer(read.get()));
    // Rows are compared one at a time over their 1800 pixel bytes, since the two bitmaps need not
    // have the same stride.
    for (int y = 0; y < h; ++y)
        QVERIFY(std::memcmp(back + y * FPDFBitmap_GetStride(read.get()), buffer + y * stride, size_t(w) * 3) == 0);
}

QTEST_GUILESS_MAIN(TestContentImageBitmaps)
#include "test_content_image_bitmaps.moc"
