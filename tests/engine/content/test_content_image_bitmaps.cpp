// Reading image objects into bitmaps for every pixel layout the decoder can
// give: alpha only (stencil masks), gray, RGB, CMYK, indexed, Lab,
// separations and DeviceN, with and without soft masks. Each image is 2 x 1
// pixels; the table gives the bitmap format and the pixels expected.
#include "ContentTestUtil.h"

#include <QtTest>

namespace {

// One page drawing one image XObject (image) with the extra objects it
// needs (each "%N%" in image stands for the number of extra[N]).
QByteArray imagePage(const QByteArray &dict, const QByteArray &data, const QList<QByteArray> &extraStreams = {})
{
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
    const int bpp = FPDFBitmap_GetFormat(bmp) == FPDFBitmap_Gray  ? 1
                    : FPDFBitmap_GetFormat(bmp) == FPDFBitmap_BGR ? 3
                                                                  : 4;
    QByteArray out;
    const char *data = static_cast<const char *>(FPDFBitmap_GetBuffer(bmp));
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
};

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
    QTest::newRow("indexed") << QByteArray("/ColorSpace [/Indexed /DeviceRGB 1 <00ff00 0000ff>] /BitsPerComponent 8")
                             << QByteArray("0001") << QList<QByteArray>() << int(FPDFBitmap_BGR)
                             << QByteArray("00ff00ff0000") << QByteArray();
    QTest::newRow("lab white and black") << QByteArray(
            "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
            "/BitsPerComponent 8") << QByteArray("ff8080008080")
                                         << QList<QByteArray>() << int(FPDFBitmap_BGR) << QByteArray() << QByteArray();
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
    BitmapPtr ownedBmp(bmp), ownedMask(maskBmp);
    QVERIFY(bmp);
    QCOMPARE(pixels(bmp), pixels(whole.get()));
    if (mask.isEmpty()) {
        QVERIFY(!maskBmp);
    } else {
        QVERIFY(maskBmp);
        QCOMPARE(FPDFBitmap_GetFormat(maskBmp), int(FPDFBitmap_Gray));
        QCOMPARE(pixels(maskBmp), mask);
    }
}

QTEST_GUILESS_MAIN(TestContentImageBitmaps)
#include "test_content_image_bitmaps.moc"
