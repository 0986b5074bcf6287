// New documents from images: page sizes and where each image lands, images
// that no longer load, pages whose recognition failed, and with a real
// tesseract text that a reader finds over a kept image or alone.
#include "VyImagesToPDFCreator.h"

#include "OcrTestUtil.h"

#include "../common/VyFontLayerTestUtil.h"
#include "../common/VyPeerProgram.h"

#include <VyPDFDocument.h>
#include <QtTest>

#include <memory>

using namespace VyOcrTest;
using Options = VyImagesToPDFOptions;

class TestImagesToPDF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void placement_data();
    void placement();
    void imageSize();
    void unreadableImagesAreLeftOut();
    void failedRecognitionKeepsTheImage();
    void realRecognition_data();
    void realRecognition();

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

void TestImagesToPDF::initTestCase()
{
    VyFontLayerTest::startOnLiberation();
    m_path = qgetenv("PATH");
}

void TestImagesToPDF::cleanupTestCase()
{
    qputenv("PATH", m_path);
    VyFontLayerTest::stop();
}

void TestImagesToPDF::placement_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QSizeF>("image");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("hAlign");
    QTest::addColumn<int>("vAlign");
    QTest::addColumn<bool>("yUp");
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<QRectF>("placed");
    const QSizeF small(100, 50);
    const QSizeF fixedPage(600, 800);
    QTest::newRow("individual") << false << 0.0 << QSizeF(600, 300) << int(Options::FitNoUpscale) << 1 << 1 << true
                                << QSizeF(600, 300) << QRectF(0, 0, 600, 300);
    QTest::newRow("individual with margins") << false << 10.0 << QSizeF(600, 300) << int(Options::Fit) << 0 << 0 << true
                                             << QSizeF(620, 320) << QRectF(10, 10, 600, 300);
    QTest::newRow("fit without upscale, centred") << true << 0.0 << small << int(Options::FitNoUpscale) << 1 << 1
                                                  << true << fixedPage << QRectF(250, 375, 100, 50);
    QTest::newRow("fit, centred") << true << 0.0 << small << int(Options::Fit) << 1 << 1 << true << fixedPage
                                  << QRectF(0, 250, 600, 300);
    QTest::newRow("fit, top") << true << 0.0 << small << int(Options::Fit) << 1 << 0 << true << fixedPage
                              << QRectF(0, 500, 600, 300);
    QTest::newRow("fit, bottom") << true << 0.0 << small << int(Options::Fit) << 1 << 2 << true << fixedPage
                                 << QRectF(0, 0, 600, 300);
    QTest::newRow("fit, top, y down") << true << 0.0 << small << int(Options::Fit) << 1 << 0 << false << fixedPage
                                      << QRectF(0, 0, 600, 300);
    QTest::newRow("fit, bottom, y down") << true << 0.0 << small << int(Options::Fit) << 1 << 2 << false << fixedPage
                                         << QRectF(0, 500, 600, 300);
    QTest::newRow("right aligned") << true << 20.0 << small << int(Options::FitNoUpscale) << 2 << 0 << true << fixedPage
                                   << QRectF(480, 730, 100, 50);
    QTest::newRow("stretch ignores alignment") << true << 10.0 << small << int(Options::Stretch) << 2 << 0 << true
                                               << fixedPage << QRectF(10, 10, 580, 780);
    QTest::newRow("keep original, larger than the page") << true << 0.0 << QSizeF(800, 1000) << int(Options::Keep) << 1
                                                         << 1 << true << fixedPage << QRectF(-100, -100, 800, 1000);
}

void TestImagesToPDF::placement()
{
    QFETCH(bool, fixed);
    QFETCH(double, margin);
    QFETCH(QSizeF, image);
    QFETCH(int, scale);
    QFETCH(int, hAlign);
    QFETCH(int, vAlign);
    QFETCH(bool, yUp);
    QFETCH(QSizeF, page);
    QFETCH(QRectF, placed);
    Options options;
    options.fixedPageSize = fixed;
    options.fixedSize = QSizeF(600, 800);
    options.margins = QMarginsF(margin, margin, margin, margin);
    options.scale = scale;
    options.hAlign = hAlign;
    options.vAlign = vAlign;
    QCOMPARE(VyImagesToPDFCreator::pageSize(image, options), page);
    QCOMPARE(VyImagesToPDFCreator::imagePlacement(image, page, options, yUp), placed);
}

void TestImagesToPDF::imageSize()
{
    QCOMPARE(VyImagesToPDFCreator::imageSizeInPoints(testImage(11811)).toSize(), QSize(144, 36));
    QImage other(600, 300, QImage::Format_RGB32);
    other.setDotsPerMeterX(2835);
    other.setDotsPerMeterY(5669); // 72 and 144 dpi: their mean counts
    QCOMPARE(VyImagesToPDFCreator::imageSizeInPoints(other).toSize(), QSize(400, 200));
}

void TestImagesToPDF::unreadableImagesAreLeftOut()
{
    const QString a = m_dir.filePath("a.png");
    const QString broken = m_dir.filePath("broken.png");
    const QString b = m_dir.filePath("b.png");
    QVERIFY(testImage(11811).save(a));
    QImage wide(300, 100, QImage::Format_ARGB32);
    wide.fill(Qt::transparent);
    wide.setDotsPerMeterX(2835);
    wide.setDotsPerMeterY(2835);
    QVERIFY(wide.save(b));
    QFile garbage(broken);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("not an image");
    garbage.close();

    Options options;
    options.jpeg = true; // the transparent one stays a bitmap
    VyImagesToPDFCreator creator({a, broken, m_dir.filePath("missing.png"), b}, options);
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    QVERIFY2(document, qPrintable(creator.errorText()));
    QCOMPARE(creator.droppedImages(), QStringList({broken, m_dir.filePath("missing.png")}));
    QVERIFY(creator.problemsText().contains(broken));
    QCOMPARE(document->pageCount(), 2);
    // Each image keeps the page made for it.
    const auto first = document->page(0, true).toStrongRef();
    const auto second = document->page(1, true).toStrongRef();
    QCOMPARE(QSizeF(first->widthPt(), first->heightPt()).toSize(), QSize(144, 36));
    QCOMPARE(QSizeF(second->widthPt(), second->heightPt()).toSize(), QSize(300, 100));
    QCOMPARE(imagesAndTexts(document->page(1, true).toStrongRef().data()), qMakePair(1, 0));

    const QString pdf = saveCopy(document.get(), m_dir.filePath("two.pdf"));
    QVERIFY(!pdf.isEmpty());
    const VyPeerRun list = runPeer("pdfimages", {"-list", pdf});
    if (list.exitCode == -1)
        QSKIP("pdfimages is missing");
    // Page 1 as JPEG, page 2 (transparent) as an image with a soft mask.
    const QString listing = QString::fromUtf8(list.output);
    QVERIFY2(listing.contains(QRegularExpression("\\n +1 +0 +image +600 +150 .* jpeg ")), qPrintable(listing));
    QVERIFY2(!listing.contains(QRegularExpression("\\n +2 +\\d+ +image .* jpeg ")), qPrintable(listing));

    VyImagesToPDFCreator none({broken}, options);
    QVERIFY(!none.create(nullptr));
    QCOMPARE(none.errorText(), QString("Add at least one image to create a document from."));
}

void TestImagesToPDF::failedRecognitionKeepsTheImage()
{
    const QString log = m_dir.filePath("log");
    QVERIFY(useStandIn(m_dir.path(), log, m_path, "fail"));
    const QString a = m_dir.filePath("a.png");
    QVERIFY(testImage(11811).save(a));
    Options options;
    options.ocr = true;
    options.ocrParameters.keepImages = false;
    VyImagesToPDFCreator creator({a}, options);
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    qputenv("PATH", m_path);
    QVERIFY(document);
    QCOMPARE(creator.pagesWithoutText(),
             QStringList("Page 1: Error, cannot read input file " + QFileInfo(a).absoluteFilePath()));
    QCOMPARE(imagesAndTexts(document->page(0, true).toStrongRef().data()), qMakePair(1, 0));
}

void TestImagesToPDF::realRecognition_data()
{
    QTest::addColumn<bool>("keepImages");
    QTest::newRow("image kept") << true;
    QTest::newRow("image dropped") << false;
}

void TestImagesToPDF::realRecognition()
{
    QFETCH(bool, keepImages);
    qputenv("PATH", m_path);
    for (const char *program : {"tesseract", "pdftotext", "pdfimages", "mutool"}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("a peer program is missing");
    }
    const QString imagePath = m_dir.filePath("hello.png");
    QVERIFY(helloImage().save(imagePath));
    Options options;
    options.ocr = true;
    options.ocrParameters.keepImages = keepImages;
    VyImagesToPDFCreator creator({imagePath}, options);
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    QVERIFY(document);
    QVERIFY2(creator.pagesWithoutText().isEmpty(), qPrintable(creator.problemsText()));
    const QString pdf = saveCopy(document.get(), m_dir.filePath("ocr.pdf"));
    QVERIFY(!pdf.isEmpty());

    const VyPeerRun text = runPeer("pdftotext", {pdf, "-"});
    QVERIFY2(text.output.contains("Hello World") && text.output.contains("Second line"), text.output.constData());
    const QString images = QString::fromUtf8(runPeer("pdfimages", {"-list", pdf}).output);
    const bool listed = images.contains(QRegularExpression("\\n +1 +0 +image "));
    QCOMPARE(listed, keepImages);
    if (keepImages) {
        // The text is invisible: the page looks as the image alone does.
        Options plain;
        VyImagesToPDFCreator imageOnly({imagePath}, plain);
        std::unique_ptr<VyPDFDocument> reference(imageOnly.create(nullptr));
        const QString referencePdf = saveCopy(reference.get(), m_dir.filePath("image.pdf"));
        const QString drawn = m_dir.filePath("ocr.pgm");
        const QString referenceDrawn = m_dir.filePath("image.pgm");
        QCOMPARE(runPeer("mutool", {"draw", "-r", "72", "-o", drawn, pdf, "1"}).exitCode, 0);
        QCOMPARE(runPeer("mutool", {"draw", "-r", "72", "-o", referenceDrawn, referencePdf, "1"}).exitCode, 0);
        QFile a(drawn), b(referenceDrawn);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
    } else {
        // Words drawn in black on the otherwise white page.
        const QString drawn = m_dir.filePath("text.png");
        QCOMPARE(runPeer("mutool", {"draw", "-r", "72", "-o", drawn, pdf, "1"}).exitCode, 0);
        const QImage page(drawn);
        int dark = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        }
        QVERIFY(dark > 50);
    }
}

QTEST_MAIN(TestImagesToPDF)
#include "tst_imagestopdf.moc"
