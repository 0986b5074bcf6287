// New documents from images: page sizes and where each image lands, images
// that no longer load, pages whose recognition failed, and with a real
// tesseract text that a reader finds over a kept image or alone.
#include "VyImagesToPDFCreator.h"

#include "OcrTestUtil.h"

#include "../common/VyFontLayerTestUtil.h"
#include "../common/VyPeerProgram.h"

#include <VyPDFDocument.h>
#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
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
    void filesWithoutResolution_data();
    void filesWithoutResolution();
    void imagesStayLosslessAndSmall();
    void unreadableImagesAreLeftOut();
    void failedRecognitionKeepsTheImage();
    void pagesWithoutTextSayWhy_data();
    void pagesWithoutTextSayWhy();
    void realRecognition_data();
    void realRecognition();
    void wordsCoverTheirBoxes_data();
    void wordsCoverTheirBoxes();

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

// The expected rectangle is in page coordinates: with yUp its y is the distance of the lower edge
// from the page's bottom, otherwise that of the upper edge from the top. In both alignments 1 is
// the centre; 2 is right across and bottom down, and a vertical 0 is top.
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
    // Without a fixed size the page takes the image's own size, and the 600 by 800 that every row
    // sets in the options is ignored.
    QTest::newRow("individual") << false << 0.0 << QSizeF(600, 300) << int(Options::FitNoUpscale) << 1 << 1 << true
                                << QSizeF(600, 300) << QRectF(0, 0, 600, 300);
    // Margins are added around the image instead of shrinking it: 600 + 2 * 10 = 620 and 300 + 2 *
    // 10 = 320.
    QTest::newRow("individual with margins") << false << 10.0 << QSizeF(600, 300) << int(Options::Fit) << 0 << 0 << true
                                             << QSizeF(620, 320) << QRectF(10, 10, 600, 300);
    // The image is smaller than the page and keeps its size; half of the free space goes on each
    // side: (600 - 100) / 2 = 250 and (800 - 50) / 2 = 375.
    QTest::newRow("fit without upscale, centred") << true << 0.0 << small << int(Options::FitNoUpscale) << 1 << 1
                                                  << true << fixedPage << QRectF(250, 375, 100, 50);
    // The smaller of the two factors decides: 600 / 100 = 6 against 800 / 50 = 16. The image
    // becomes 600 by 300, which leaves (800 - 300) / 2 = 250 below it.
    QTest::newRow("fit, centred") << true << 0.0 << small << int(Options::Fit) << 1 << 1 << true << fixedPage
                                  << QRectF(0, 250, 600, 300);
    // Top alignment with y running up gives 800 - 300 = 500; the "y down" rows below swap the
    // values for top and bottom.
    QTest::newRow("fit, top") << true << 0.0 << small << int(Options::Fit) << 1 << 0 << true << fixedPage
                              << QRectF(0, 500, 600, 300);
    QTest::newRow("fit, bottom") << true << 0.0 << small << int(Options::Fit) << 1 << 2 << true << fixedPage
                                 << QRectF(0, 0, 600, 300);
    QTest::newRow("fit, top, y down") << true << 0.0 << small << int(Options::Fit) << 1 << 0 << false << fixedPage
                                      << QRectF(0, 0, 600, 300);
    QTest::newRow("fit, bottom, y down") << true << 0.0 << small << int(Options::Fit) << 1 << 2 << false << fixedPage
                                         << QRectF(0, 500, 600, 300);
    // Alignment works inside the margins: x is 600 - 20 - 100 = 480 and y is 800 - 20 - 50 = 730.
    QTest::newRow("right aligned") << true << 20.0 << small << int(Options::FitNoUpscale) << 2 << 0 << true << fixedPage
                                   << QRectF(480, 730, 100, 50);
    // The image fills the area inside the margins, 580 by 780, with its proportions given up, so
    // there is no free space left to align in.
    QTest::newRow("stretch ignores alignment") << true << 10.0 << small << int(Options::Stretch) << 2 << 0 << true
                                               << fixedPage << QRectF(10, 10, 580, 780);
    // Offsets may be negative: (600 - 800) / 2 = -100 and (800 - 1000) / 2 = -100. The image
    // sticks out evenly on all sides and is not scaled down.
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
    // The page size is checked first and the expected one is then passed on, so an error in one
    // function does not show up as an error in the other.
    QCOMPARE(VyImagesToPDFCreator::pageSize(image, options), page);
    QCOMPARE(VyImagesToPDFCreator::imagePlacement(image, page, options, yUp), placed);
}

void TestImagesToPDF::imageSize()
{
    // 11811 dots per metre are 300 per inch, so 600 by 150 pixels become 600 * 72 / 300 = 144 by
    // 36 points. toSize() rounds away the small error of the whole-number density.
    QCOMPARE(VyImagesToPDFCreator::imageSizeInPoints(testImage(11811)).toSize(), QSize(144, 36));
    QImage other(600, 300, QImage::Format_RGB32);
    other.setDotsPerMeterX(2835);
    other.setDotsPerMeterY(5669); // 72 and 144 dpi: their mean counts
    // The mean is (72 + 144) / 2 = 108 dots per inch, giving 600 * 72 / 108 = 400 and 300 * 72 /
    // 108 = 200. One density for both directions keeps the proportions of the pixels.
    QCOMPARE(VyImagesToPDFCreator::imageSizeInPoints(other).toSize(), QSize(400, 200));
}

namespace {

// The file's bytes with its resolution fields cut out or zeroed: PNG
// without its pHYs chunk, BMP with 0 pixels per metre, JPEG whose JFIF
// density gives an aspect ratio only.
QByteArray withoutResolution(QByteArray p_bytes, const QByteArray &p_format)
{
    if (p_format == "png") {
        // A PNG chunk starts with its length, four bytes ahead of the type name. If the name is
        // not found the result is -5, and the test below leaves the bytes alone.
        const int at = p_bytes.indexOf("pHYs") - 4;
        if (at > 0)
            p_bytes.remove(at, 4 + 4 + 9 + 4);
    } else if (p_format == "bmp") {
        // The horizontal and the vertical density are two 4-byte fields in a row: 14 bytes of file
        // header plus 24 bytes into the info header make offset 38.
        p_bytes.replace(38, 8, QByteArray(8, '\0'));
    } else if (p_format == "jpg") {
        // The length is given because the marker ends in a zero byte that belongs to it. Five
        // marker bytes and two version bytes precede the unit byte, hence the offset of 7.
        const int at = p_bytes.indexOf(QByteArray("JFIF", 5));
        if (at > 0)
            p_bytes[at + 7] = '\0';
    }
    return p_bytes;
}

} // namespace

// Each format comes twice, with the same pixels, so the page size can differ through the
// resolution field alone: 600 * 72 / 144 = 300 points against 600.
void TestImagesToPDF::filesWithoutResolution_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QSize>("page");
    // 600 x 300 pixels at 144 dots per inch, or at 72 when the file says none.
    for (const char *format : {"png", "bmp", "jpg"}) {
        QTest::addRow("%s with resolution", format) << QByteArray(format) << true << QSize(300, 150);
        QTest::addRow("%s without", format) << QByteArray(format) << false << QSize(600, 300);
    }
}

void TestImagesToPDF::filesWithoutResolution()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, stored);
    QFETCH(QSize, page);
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(5669);
    // Encoded into memory first, so that the resolution can be taken out before anything reaches
    // the disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format.constData()));
    if (!stored)
        bytes = withoutResolution(bytes, format);
    const QString path = m_dir.filePath(QStringLiteral("resolution.") + format);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // The file is opened again by name below, so everything has to be written out by now.
    file.close();
    // Makes sure the edited file is still a readable image of full size; otherwise a missing
    // resolution could be the effect of a damaged file.
    QCOMPARE(QImage(path).size(), QSize(600, 300));
    // This has to come from the file itself: a decoded QImage carries some density even if the
    // file records none.
    QCOMPARE(VyImagesToPDFCreator::recordsResolution(path), stored);
    // Read from the file's head (tesseract starts before the image is
    // decoded) as Qt's reader sets it, also for a JPEG density in dots per
    // centimetre.
    auto sameAsDecoded = [](const QString &p_path) {
        const QImage decoded(p_path);
        return VyImagesToPDFCreator::recordedDotsPerMetre(p_path)
               == QSize(decoded.dotsPerMeterX(), decoded.dotsPerMeterY());
    };
    // A file that records nothing gives no positive width, which lets callers tell it from a real
    // density.
    QCOMPARE(VyImagesToPDFCreator::recordedDotsPerMetre(path).width() > 0, stored);
    // Limited to files with a resolution. For the others Qt fills in a default, and the two are
    // meant to differ.
    if (stored)
        QVERIFY(sameAsDecoded(path));
    if (stored && format == "jpg") {
        // The same JPEG with its density in the other unit: 2 in the unit byte means dots per
        // centimetre, and the two densities follow as 2-byte numbers, high byte first.
        const int at = bytes.indexOf(QByteArray("JFIF", 5));
        QVERIFY(at > 0);
        bytes[at + 7] = '\2';
        bytes.replace(at + 8, 4, QByteArray("\0\x39\0\x3b", 4)); // 57 by 59 per cm
        const QString centimetres = m_dir.filePath("centimetres.jpg");
        QFile cm(centimetres);
        QVERIFY(cm.open(QIODevice::WriteOnly) && cm.write(bytes) == bytes.size());
        cm.close();
        // Per metre is a hundred times per centimetre: 57 gives 5700 and 59 gives 5900. Two
        // different values also show that the directions are not mixed up.
        QCOMPARE(VyImagesToPDFCreator::recordedDotsPerMetre(centimetres), QSize(5700, 5900));
        QVERIFY(sameAsDecoded(centimetres));
    }

    VyImagesToPDFCreator creator({path}, Options());
    // create() gives the document to its caller, which is why every result is put into a
    // unique_ptr.
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    QVERIFY(document);
    // page() gives a weak reference, so a strong one is held while the page is read.
    const auto first = document->page(0, true).toStrongRef();
    QCOMPARE(QSizeF(first->widthPt(), first->heightPt()).toSize(), page);
}

// Lossless pages are Flate-encoded at the depth of their pixels: colour,
// gray, black and white, a palette, transparency. pdfimages gives back
// every pixel, and the file is not much larger than the PNG files.
void TestImagesToPDF::imagesStayLosslessAndSmall()
{
    const VyPeerRun probe = runPeer("pdfimages", {"-v"});
    // An exit code of -1 is how a program that could not be run is told from one that ran and
    // failed.
    if (probe.exitCode == -1)
        QSKIP("pdfimages is missing");
    // Scan-like pictures: lines of text on paper with a slight grain.
    auto scan = [](QImage::Format p_format, bool p_colour) {
        QImage image(450, 600, QImage::Format_RGB32);
        // A fixed seed gives the same grain on every run, so the file sizes compared below do not
        // vary by chance.
        QRandomGenerator grain(7);
        for (int y = 0; y < image.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Values run from 236 to 241. The grain keeps the paper from compressing like a
                // plain area, and the largest offset taken off below, 24, cannot go under zero.
                const int v = 236 + int(grain.bounded(6));
                line[x] = p_colour ? qRgb(v, v - 8, v - 24) : qRgb(v, v, v);
            }
        }
        QPainter painter(&image);
        QFont font("Liberation Sans");
        // A size in pixels keeps the text the same whatever density the image or the screen has.
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(p_colour ? QColor(20, 30, 120) : QColor(25, 25, 25));
        for (int row = 0; row < 30; ++row)
            painter.drawText(QPoint(30, 35 + row * 18),
                             QStringLiteral("Line %1 of a scanned page, quick brown fox jumps").arg(row + 1));
        // The painter has to let go of the image before it is converted and returned.
        painter.end();
        image = image.convertToFormat(p_format);
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        return image;
    };
    // A threshold turns light paper white and dark ink black without a dither pattern, which would
    // look unlike a scan and compress badly.
    QImage mono = scan(QImage::Format_RGB32, false).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    QImage transparent(300, 200, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before drawing. The block around the
    // painter ends the drawing before the image is copied into the list.
    transparent.fill(Qt::transparent);
    {
        QPainter painter(&transparent);
        painter.setBrush(QColor(200, 20, 20, 160));
        painter.drawEllipse(20, 20, 260, 160);
    }
    QImage palette = scan(QImage::Format_RGB32, true).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    // The text beside each image is the colour name and the bits per component that pdfimages
    // lists. The palette image names no bits, and the transparent one is listed as plain RGB
    // because its alpha goes into a mask of its own.
    const QList<QPair<QImage, QString>> images {{scan(QImage::Format_RGB32, true), "rgb 8"},
                                                {scan(QImage::Format_Grayscale8, false), "gray 8"},
                                                {mono, "gray 1"},
                                                {transparent, "rgb 8"},
                                                {palette, "index"}};
    QStringList paths;
    qint64 pngBytes = 0;
    for (int i = 0; i < images.size(); ++i) {
        paths << m_dir.filePath(QStringLiteral("lossless%1.png").arg(i));
        QVERIFY(images.at(i).first.save(paths.last()));
        pngBytes += QFileInfo(paths.last()).size();
    }
    VyImagesToPDFCreator creator(paths, Options());
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    QVERIFY(document);
    const QString pdf = saveCopy(document.get(), m_dir.filePath("lossless.pdf"));
    QVERIFY(!pdf.isEmpty());
    // pdfimages lists Flate-encoded images as "image", as raw ones, with the
    // size they take in the file as a part of their raw size.
    const QString listing = QString::fromUtf8(runPeer("pdfimages", {"-list", pdf}).output);
    // The bound is one and a half times the PNG files together. Raw storage would be far above it:
    // the colour page alone has 450 * 600 * 3 = 810000 bytes.
    QVERIFY2(QFileInfo(pdf).size() < pngBytes * 3 / 2, qPrintable(QStringLiteral("%1 bytes from %2 of PNG\n%3")
                                                                          .arg(QFileInfo(pdf).size())
                                                                          .arg(pngBytes)
                                                                          .arg(listing)));
    auto checkRow = [&](int p_page, const QString &p_type, const QSize &p_size, const QString &p_colour,
                        const QString &p_bits) {
        // Matches one row of the listing by page, type, size and colour. The leading line break
        // ties the page number to the start of a row; the two captures are the bits per component
        // and the size in percent of the raw size.
        const QRegularExpression row(QStringLiteral("\\n +%1 +\\d+ +%2 +%3 +%4 +%5 +\\d +(\\d+) +image +no +\\d+ +\\d+ "
                                                    "+\\d+ +\\d+ +\\S+ +([\\d.]+)%")
                                             .arg(p_page)
                                             .arg(p_type)
                                             .arg(p_size.width())
                                             .arg(p_size.height())
                                             .arg(p_colour));
        const QRegularExpressionMatch match = row.match(listing);
        QVERIFY2(match.hasMatch(), qPrintable(p_colour + "\n" + listing));
        // An empty text means that the bits are left unchecked, as for the palette image.
        if (!p_bits.isEmpty())
            QCOMPARE(match.captured(1), p_bits);
        QVERIFY2(match.captured(2).toDouble() < 75.0, qPrintable(listing)); // not raw
    };
    for (int i = 0; i < images.size(); ++i) {
        // "gray 1" splits into colour and bits. For "index" there is no second part, and value(1)
        // then gives an empty text where at(1) would stop the program.
        const QStringList parts = images.at(i).second.split(' ');
        checkRow(i + 1, QStringLiteral("image"), images.at(i).first.size(), parts.first(), parts.value(1));
    }
    // The transparent image is on page 4, and its alpha has to be there as a separate 8-bit gray
    // mask of the same size.
    checkRow(4, QStringLiteral("smask"), QSize(300, 200), QStringLiteral("gray"), QStringLiteral("8"));

    // Every pixel as it was.
    const QString root = m_dir.filePath(QStringLiteral("back"));
    QCOMPARE(runPeer("pdfimages", {"-png", pdf, root}).exitCode, 0);
    // The numbers in the names are padded with zeros, so sorting by name gives the order in which
    // the images stand in the document.
    const QStringList back = QDir(m_dir.path()).entryList({QStringLiteral("back-*.png")}, QDir::Files, QDir::Name);
    // Five pages with one image each, and one soft mask.
    QCOMPARE(back.size(), 6);
    const int masked = 3;
    // Two counters, because the masked image takes two files: for i = 3 the image is file 3 and
    // its mask file 4, so the palette image with i = 4 is found in file 5.
    for (int i = 0, file = 0; i < images.size(); ++i, ++file) {
        // Both sides are brought to one format, so that a 1-bit or palette image compares by
        // colour and not by stored value.
        const QImage original = images.at(i).first.convertToFormat(QImage::Format_ARGB32);
        QImage read = QImage(m_dir.filePath(back.at(file))).convertToFormat(QImage::Format_ARGB32);
        if (i == masked) {
            // The mask is written as a separate gray picture. Its brightness is put back as the
            // alpha of the colour picture, which restores the image as it was before it was split.
            const QImage alpha = QImage(m_dir.filePath(back.at(++file))).convertToFormat(QImage::Format_Grayscale8);
            for (int y = 0; y < read.height(); ++y)
                for (int x = 0; x < read.width(); ++x) {
                    const QRgb c = read.pixel(x, y);
                    read.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), qGray(alpha.pixel(x, y))));
                }
        }
        // Has to hold before the loops, which read both images at the same coordinates.
        QCOMPARE(read.size(), original.size());
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x) {
                const QRgb a = original.pixel(x, y), b = read.pixel(x, y);
                // Fully transparent pixels keep no colour worth comparing.
                if (a != b && !(qAlpha(a) == 0 && qAlpha(b) == 0))
                    QFAIL(qPrintable(QStringLiteral("image %1 differs at %2,%3").arg(i).arg(x).arg(y)));
            }
    }
}

void TestImagesToPDF::unreadableImagesAreLeftOut()
{
    const QString a = m_dir.filePath("a.png");
    const QString broken = m_dir.filePath("broken.png");
    const QString b = m_dir.filePath("b.png");
    QVERIFY(testImage(11811).save(a));
    // Its size differs from the first image, so a page size taken from the wrong entry would show.
    // At 2835 dots per metre, which is 72 per inch, pixels and points are the same number: 300 by
    // 100.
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
    // The two bad paths, one with unreadable content and one without a file, stand between the
    // good ones. Anything that paired images and pages by their place in the input would go wrong
    // on page 2.
    VyImagesToPDFCreator creator({a, broken, m_dir.filePath("missing.png"), b}, options);
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    QVERIFY2(document, qPrintable(creator.errorText()));
    // Both kinds of failure are reported alike, in the order of the input.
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
    // Skipping comes this late so that the checks above run even where the program is not
    // installed.
    if (list.exitCode == -1)
        QSKIP("pdfimages is missing");
    // Page 1 as JPEG, page 2 (transparent) as an image with a soft mask.
    const QString listing = QString::fromUtf8(list.output);
    // The row is page 1, image 0, at the full 600 by 150 pixels; the image is encoded as JPEG but
    // not scaled down.
    QVERIFY2(listing.contains(QRegularExpression("\\n +1 +0 +image +600 +150 .* jpeg ")), qPrintable(listing));
    QVERIFY2(!listing.contains(QRegularExpression("\\n +2 +\\d+ +image .* jpeg ")), qPrintable(listing));

    // With no image left there is no document at all, not an empty one, and the error text asks
    // for an image.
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
    // Asks for pages without images, so an image on the page below can come from the failed
    // recognition alone.
    options.ocrParameters.keepImages = false;
    VyImagesToPDFCreator creator({a}, options);
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    qputenv("PATH", m_path);
    QVERIFY(document);
    // The reason is the program's own error line behind the page number, with the image named by
    // its absolute path.
    QCOMPARE(creator.pagesWithoutText(),
             QStringList("Page 1: Error, cannot read input file " + QFileInfo(a).absoluteFilePath()));
    QCOMPARE(imagesAndTexts(document->page(0, true).toStrongRef().data()), qMakePair(1, 0));
}

void TestImagesToPDF::pagesWithoutTextSayWhy_data()
{
    QTest::addColumn<bool>("noTemporaryFolder");
    QTest::addColumn<QStringList>("expected"); // %1: the image's absolute path
    // Four images go in and two fail; pages 1 and 4 succeed and are therefore not listed.
    QTest::newRow("tesseract's own reasons, in page order")
            << false
            << QStringList {"Page 2: Error, cannot read input file %1",
                            "Page 3: Error, could not create hOCR output file: No such file or directory"};
    // Without a folder for the results no page can be recognised, so every page is listed,
    // including the two that succeed in the first row.
    QTest::newRow("no private folder for the result")
            << true
            << QStringList {"Page 1: No temporary folder could be made.", "Page 2: No temporary folder could be made.",
                            "Page 3: No temporary folder could be made.", "Page 4: No temporary folder could be made."};
}

void TestImagesToPDF::pagesWithoutTextSayWhy()
{
    QFETCH(bool, noTemporaryFolder);
    QFETCH(QStringList, expected);
    QVERIFY(useStandIn(m_dir.path(), m_dir.filePath("log"), m_path, "byname"));
    QStringList images;
    for (const char *name : {"a.png", "b_fail.png", "c_gone.png", "d.png"}) {
        images << m_dir.filePath(name);
        QVERIFY(testImage(11811).save(images.last()));
    }
    Options options;
    options.ocr = true;
    options.ocrParameters.keepImages = false;
    const QByteArray temp = qgetenv("TMPDIR");
    // Set after the images were saved: m_dir already exists elsewhere, so what fails is making a
    // new temporary folder during create().
    if (noTemporaryFolder)
        qputenv("TMPDIR", "/proc"); // a folder where nothing can be made
    VyImagesToPDFCreator creator(images, options);
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    // Both variables go back ahead of the first check, as a failing one would leave them changed
    // for the tests that follow.
    qputenv("TMPDIR", temp);
    qputenv("PATH", m_path);
    QVERIFY(document);
    QCOMPARE(document->pageCount(), 4);
    // Goes by reference, so the expected lines are completed in place.
    for (QString &line : expected) {
        if (line.contains("%1"))
            line = line.arg(QFileInfo(images.at(line.mid(5, 1).toInt() - 1)).absoluteFilePath());
    }
    QCOMPARE(creator.pagesWithoutText(), expected);
    // A page with text has no image (its word may take more than one text
    // object); one without keeps its image and has no text.
    for (int i = 0; i < 4; ++i) {
        // The colon is part of the search so that page 1 would not be found in a line about page
        // 10.
        const bool withText = !expected.join('\n').contains(QString("Page %1:").arg(i + 1));
        const QPair<int, int> objects = imagesAndTexts(document->page(i, true).toStrongRef().data());
        QCOMPARE(objects.first, withText ? 0 : 1);
        QCOMPARE(objects.second > 0, withText);
    }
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
    // This test needs the real tesseract, also when an earlier test ended before it could restore
    // PATH.
    qputenv("PATH", m_path);
    // All programs are looked for before any work is done, so a missing one skips the row instead
    // of failing halfway.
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
    // Looks for two pieces of the text instead of comparing all of it, so spacing and line breaks
    // in the reader's output do not matter.
    QVERIFY2(text.output.contains("Hello World") && text.output.contains("Second line"), text.output.constData());
    const QString images = QString::fromUtf8(runPeer("pdfimages", {"-list", pdf}).output);
    const bool listed = images.contains(QRegularExpression("\\n +1 +0 +image "));
    // Works both ways: the image has to be listed when it is kept and must not be when it is
    // dropped.
    QCOMPARE(listed, keepImages);
    if (keepImages) {
        // The text is invisible: the page looks as the image alone does.
        Options plain;
        // Made from the same file without OCR. The page size is then the same, and the text layer
        // is the one thing that could make the drawings differ.
        VyImagesToPDFCreator imageOnly({imagePath}, plain);
        std::unique_ptr<VyPDFDocument> reference(imageOnly.create(nullptr));
        const QString referencePdf = saveCopy(reference.get(), m_dir.filePath("image.pdf"));
        const QString drawn = m_dir.filePath("ocr.pgm");
        const QString referenceDrawn = m_dir.filePath("image.pgm");
        QCOMPARE(runPeer("mutool", {"draw", "-r", "72", "-o", drawn, pdf, "1"}).exitCode, 0);
        QCOMPARE(runPeer("mutool", {"draw", "-r", "72", "-o", referenceDrawn, referencePdf, "1"}).exitCode, 0);
        QFile a(drawn), b(referenceDrawn);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Compares whole files byte by byte, so a single pixel touched by the text would fail.
        QVERIFY(a.readAll() == b.readAll());
    } else {
        // Words drawn in black on the otherwise white page.
        const QString drawn = m_dir.filePath("text.png");
        QCOMPARE(runPeer("mutool", {"draw", "-r", "72", "-o", drawn, pdf, "1"}).exitCode, 0);
        const QImage page(drawn);
        // Counts pixels darker than middle gray. If the drawing could not be loaded its size is
        // empty, the loops do not run, and the count of 0 fails the check.
        int dark = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        }
        // At 72 dots per inch a pixel is one point, so two lines of visible text leave well over
        // 50 dark pixels, while stray specks would not.
        QVERIFY(dark > 50);
    }
}

// The second column is how many words have to be compared, which guards against a run that finds
// nothing to compare.
void TestImagesToPDF::wordsCoverTheirBoxes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("words");
    // tesseract's result for a 300-dpi scan of a heading at 18 points, seven
    // lines of serif text at 10 and a line of small print at 8.
    QTest::newRow("scan") << "scan-300dpi.hocr" << 107;
    // A line of justified text whose gaps are wider than a space, around a
    // one-letter word.
    QTest::newRow("one-letter word") << "justified-line.hocr" << 9;
}

void TestImagesToPDF::wordsCoverTheirBoxes()
{
    // A stand-in tesseract hands the result over for the scan's blank
    // stand-in; the OCR choices are the defaults.
    QFETCH(QString, file);
    QFETCH(int, words);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is missing");
    const QString hocrPath = QStringLiteral(VY_TEST_DATA_DIR "/ocr/") + file;
    QFile hocrFile(hocrPath);
    QVERIFY(hocrFile.open(QIODevice::ReadOnly));
    // The result is parsed here as well, because its boxes are what the words in the finished
    // document are measured against.
    const QList<VyHOcrPage> hocr = VyHOcrBase::parse(QString::fromUtf8(hocrFile.readAll()));
    QCOMPARE(hocr.size(), 1);
    // The page's own box gives the image size in pixels, so the blank image and the word boxes
    // share one coordinate system.
    const QRect pixels = hocr.first().property("bbox")->rect();
    const QString imagePath = m_dir.filePath("scan.png");
    QImage image(pixels.size(), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    // 11811 dots per metre are 300 per inch, the density that the scale factor further down
    // assumes.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QVERIFY(image.save(imagePath));

    QVERIFY(useStandIn(m_dir.path(), m_dir.filePath("log"), m_path, "copy"));
    qputenv("VY_FAKE_HOCR", QFile::encodeName(hocrPath));
    Options options;
    options.ocr = true;
    VyImagesToPDFCreator creator({imagePath}, options);
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    qputenv("PATH", m_path);
    QVERIFY(document);
    QVERIFY2(creator.pagesWithoutText().isEmpty(), qPrintable(creator.problemsText()));
    const QString pdf = saveCopy(document.get(), m_dir.filePath("words.pdf"));
    QVERIFY(!pdf.isEmpty());

    // Every word's left and right edges as a reader finds them lie within 2
    // points of tesseract's box for it, and its box covers the word's
    // letters from top to bottom, give or take 2 points.
    int compared = 0;
    // The factor turns pixels into points: 72 / 300 = 0.24, so a box 100 pixels wide covers 24
    // points, and the tolerance of 2 points is a little over 8 pixels.
    const QStringList off = wordsOffTheirBoxes(hocr.first(), readerWords(pdf), 72.0 / 300.0, 2.0, &compared);
    QVERIFY2(off.isEmpty(),
             qPrintable(QString("%1 of %2 words off:\n").arg(off.size()).arg(compared) + off.join('\n')));
    // The list of misplaced words is also empty if no word was matched at all; the exact count
    // rules that out.
    QCOMPARE(compared, words);
}

QTEST_MAIN(TestImagesToPDF)
#include "tst_imagestopdf.moc"
