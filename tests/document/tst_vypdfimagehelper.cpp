#include "VyPDFImageHelper.h"

#include <QtTest>

class TestPDFImageHelper : public QObject
{
    Q_OBJECT
private slots:
    void fullyTransparentPixels_data();
    void fullyTransparentPixels();
};

void TestPDFImageHelper::fullyTransparentPixels_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("expected");

    QTest::newRow("null") << QImage() << false;
    QImage opaque(5, 3, QImage::Format_ARGB32);
    opaque.fill(qRgba(10, 20, 30, 255));
    QTest::newRow("opaque ARGB32") << opaque << false;
    QImage partly = opaque.copy();
    partly.setPixel(4, 2, qRgba(10, 20, 30, 254));
    partly.setPixel(0, 0, qRgba(10, 20, 30, 1));
    QTest::newRow("partly transparent") << partly << false;
    QImage clear = opaque.copy();
    clear.setPixel(4, 2, qRgba(10, 20, 30, 0));
    QTest::newRow("one clear pixel, last") << clear << true;
    QTest::newRow("RGBA8888 is read as ARGB32") << clear.convertToFormat(QImage::Format_RGBA8888) << true;
    QImage noAlpha(5, 3, QImage::Format_RGB32);
    noAlpha.fill(0);
    QTest::newRow("no alpha channel") << noAlpha << false;

    QImage palette(2, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(1, 2, 3), qRgba(0, 0, 0, 128)});
    palette.fill(0);
    QTest::newRow("palette without clear entry") << palette << false;
    QImage clearEntry = palette.copy();
    clearEntry.setColorTable({qRgb(1, 2, 3), qRgba(0, 0, 0, 128), qRgba(9, 9, 9, 0)});
    QTest::newRow("palette with an unused clear entry") << clearEntry << true;
}

void TestPDFImageHelper::fullyTransparentPixels()
{
    QFETCH(QImage, image);
    QFETCH(bool, expected);
    QCOMPARE(VyPDFImageHelper::hasFullyTransparentPixels(image), expected);
}

QTEST_GUILESS_MAIN(TestPDFImageHelper)
#include "tst_vypdfimagehelper.moc"
