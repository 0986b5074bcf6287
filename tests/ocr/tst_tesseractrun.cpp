// tesseract runs: the argument vector, a stand-in tesseract for failures and
// stopping, and one real recognition of a small test-made image whose text
// a PDF reader then finds where the image shows it.
#include "VyImagesToPDFCreator.h"
#include "VyOCRRun.h"
#include "VyTesseract.h"

#include "OcrTestUtil.h"

#include "../common/VyFontLayerTestUtil.h"
#include "../common/VyPeerProgram.h"

#include <VyAsyncTask.h>
#include <VyPDFDocument.h>
#include <VyPDFPage.h>

#include <fpdf_edit.h>
#include <fpdf_pageobj.h>

#include <QPainter>
#include <QtTest>

using namespace VyOcrTest;

class TestTesseractRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void arguments_data();
    void arguments();
    void standIn();
    void failureKeepsThePageAndTellsWhy_data();
    void failureKeepsThePageAndTellsWhy();
    void stopEndsTheChildAndItsChildren();
    void realRecognition();

private:
    void useStandIn(const QString &p_mode);
    QTemporaryDir m_dir;
    QByteArray m_path;
    QString m_log;
};

void TestTesseractRun::initTestCase()
{
    VyFontLayerTest::startOnLiberation();
    m_path = qgetenv("PATH");
    m_log = m_dir.filePath("log");
}

void TestTesseractRun::cleanupTestCase()
{
    qputenv("PATH", m_path);
    VyFontLayerTest::stop();
}

void TestTesseractRun::useStandIn(const QString &p_mode)
{
    QVERIFY(VyOcrTest::useStandIn(m_dir.path(), m_log, m_path, p_mode));
}

void TestTesseractRun::arguments_data()
{
    QTest::addColumn<int>("dotsPerMetre");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("dataFolder");
    QTest::addColumn<QStringList>("expected");
    // Installed: eng, osd, deu, in that order.
    QTest::newRow("300 dpi, two languages")
            << 11811 << QStringList {"deu", "eng"} << QString()
            << QStringList {"/i.png", "/o/page", "--oem", "1", "--psm", "3", "--dpi", "300", "-l", "eng+deu", "/c"};
    // A resolution of 0 means unknown, and then --dpi is left out altogether.
    QTest::newRow("no resolution") << 0 << QStringList {"eng"} << QString()
                                   << QStringList {"/i.png", "/o/page", "--oem", "1", "--psm", "3", "-l", "eng", "/c"};
    // 2835 dots per metre are 72.009 dpi, hence 72. Only deu is among the installed codes, so
    // neither fra nor the text with a semicolon reaches the command line.
    QTest::newRow("codes not installed are left out")
            << 2835 << QStringList {"fra", "eng;rm -rf", "deu"} << "/t/tessdata"
            << QStringList {"/i.png", "/o/page", "--tessdata-dir", "/t/tessdata", "--oem", "1",
                            "--psm",  "3",       "--dpi",          "72",          "-l",    "deu",
                            "/c"};
    QTest::newRow("no language left") << 0 << QStringList {} << QString()
                                      << QStringList {"/i.png", "/o/page", "--oem", "1", "--psm", "3", "/c"};
}

void TestTesseractRun::arguments()
{
    QFETCH(int, dotsPerMetre);
    QFETCH(QStringList, languages);
    QFETCH(QString, dataFolder);
    QFETCH(QStringList, expected);
    VyOCRParameters parameters;
    // A set keeps no order, so the order expected after -l can only come from the list of
    // installed codes passed below.
    parameters.languages = QSet<QString>(languages.cbegin(), languages.cend());
    const int dpi = VyTesseract::imageDpi(dotsPerMetre, dotsPerMetre);
    QCOMPARE(VyTesseract::arguments("/i.png", "/o/page", dataFolder, parameters, dpi, {"eng", "osd", "deu"}, "/c"),
             expected);
}

void TestTesseractRun::standIn()
{
    useStandIn("ok");
    const QString image = m_dir.filePath("page.png");
    QVERIFY(testImage(11811).save(image));
    VyPDFDocument document(QString(), {QSizeF(144, 36)});
    QCOMPARE(document.loadState(), 0);
    VyOCRParameters parameters;
    parameters.languages = {"eng", "deu"};
    QString error;
    // The whole image fills the whole page: 600 x 150 pixels at 300 dpi are 2 x 0.5 inches, which
    // is 144 x 36 points.
    const VyOCRRun::ImagePlacement placement {QPointF(0, 0), QSizeF(600, 150), QSizeF(144, 36), QSizeF(144, 36)};
    QVERIFY2(VyOCRRun::recognise(image, QImage(image), placement, parameters, {"eng", "deu"},
                                 document.page(0, true).toStrongRef().data(), false, &error),
             qPrintable(error));
    QFile log(m_log);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList logged = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // The log starts with the image and the output base and ends with the configuration path and
    // the OMP line; the fixed positions read below need at least these four.
    QVERIFY(logged.size() >= 4);
    QCOMPARE(logged.first(), QFileInfo(image).absoluteFilePath());
    // The output base lies in a private folder of its own, gone after the run.
    const QString base = logged.at(1);
    QVERIFY(!base.startsWith(m_dir.path()));
    QVERIFY(!QFileInfo(QFileInfo(base).path()).exists());
    // Skips the two leading entries and leaves out the two trailing ones: of 12 lines, the 8 from
    // index 2 on are the options.
    QCOMPARE(logged.mid(2, logged.size() - 4),
             QStringList({"--oem", "1", "--psm", "3", "--dpi", "300", "-l", "eng+deu"}));
    const QString config = logged.at(logged.size() - 2);
    QCOMPARE(config, VyTesseract::configPath(QCoreApplication::applicationDirPath()));
    QVERIFY(QFileInfo(config).isAbsolute());
    QVERIFY(QFileInfo::exists(config));
    QCOMPARE(logged.last(), QString("OMP=1"));
}

void TestTesseractRun::failureKeepsThePageAndTellsWhy_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("error"); // %1: the image's absolute path
    QTest::newRow("tesseract fails") << "fail"
                                     << "Error, cannot read input file %1";
    // A clean-up that takes empty folders for leftovers finds the result's
    // file there from the start.
    QTest::newRow("empty folders removed meanwhile") << "cleanup" << QString();
    // tesseract ends with status 0 without its result; the page says why.
    QTest::newRow("output folder removed meanwhile")
            << "gone"
            << "Error, could not create hOCR output file: No such file or directory";
}

void TestTesseractRun::failureKeepsThePageAndTellsWhy()
{
    QFETCH(QString, mode);
    QFETCH(QString, error);
    useStandIn(mode);
    const QString image = m_dir.filePath("page.png");
    QVERIFY(testImage(11811).save(image));
    VyPDFDocument document(QString(), {QSizeF(144, 36)});
    // The strong reference is held for the whole test, because the page's handle is used again
    // after the run.
    auto page = document.page(0, true).toStrongRef();
    QString reason;
    const VyOCRRun::ImagePlacement placement {QPointF(0, 0), QSizeF(600, 150), QSizeF(144, 36), QSizeF(144, 36)};
    const bool recognised = VyOCRRun::recognise(image, QImage(image), placement, VyOCRParameters(), {"eng"},
                                                page.data(), false, &reason);
    // An empty message in the table stands for success, so the "cleanup" row must be recognised
    // and the other two must not.
    QCOMPARE(recognised, error.isEmpty());
    // Filled in only where the marker is present, since QString::arg() warns when there is no
    // marker to replace.
    QCOMPARE(reason, error.contains("%1") ? error.arg(QFileInfo(image).absoluteFilePath()) : error);
    VyPDFEngineLocker locker;
    // A recognised word may take more than one text object once spread over its box.
    QCOMPARE(FPDFPage_CountObjects(page->handle()) > 0, recognised);
}

void TestTesseractRun::stopEndsTheChildAndItsChildren()
{
    useStandIn("hang");
    const QString image = m_dir.filePath("page.png");
    QVERIFY(testImage(0).save(image));
    VyTesseract::Job job(VyTesseract::executablePath(), image, QImage(image), VyOCRParameters(), {"eng"},
                         QCoreApplication::applicationDirPath());
    std::unique_ptr<VyAsyncTask> task(job.createTask(QVariant()));
    QVERIFY(task);
    task->start();
    // The size stays 0 while the file is missing or still empty, so this waits until an id has
    // been written.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(m_log + ".pid").size() > 0, 10000);
    QFile pidFile(m_log + ".pid");
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 grandchild = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(grandchild > 0);
    // Shows that the process is alive before the stop; otherwise its absence afterwards would
    // prove nothing.
    QVERIFY(!processGone(grandchild));
    task->stop();
    QVERIFY(!task->isSuccessful());
    // Polled for up to 10 seconds, as the process may vanish a little after stop() returns.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(grandchild), 10000);
}

void TestTesseractRun::realRecognition()
{
    qputenv("PATH", m_path);
    const QString executable = VyTesseract::executablePath();
    if (executable.isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("tesseract or pdftotext is missing");
    QStringList codes;
    for (const auto &language : VyTesseract::installedLanguages(executable, QString()))
        codes.append(language.first);
    if (!codes.contains("eng"))
        QSKIP("tesseract has no English data");

    // Two lines of text at 300 dpi, and a word set wide (letters 3 pixels
    // apart beyond the face's advances); the page is the image's own size.
    QImage image = VyOcrTest::helloImage();
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&image);
        QFont font("Liberation Sans");
        font.setPixelSize(44);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(330, 125), "Wider");
    }
    const QString imagePath = m_dir.filePath("hello.png");
    QVERIFY(image.save(imagePath));
    // Read back from the file, so that the page size comes from the resolution the PNG really
    // stores.
    const QImage read(imagePath);
    const QSizeF size = VyImagesToPDFCreator::imageSizeInPoints(read);
    QCOMPARE(size.toSize(), QSize(144, 36));
    VyPDFDocument document(QString(), {size});
    auto page = document.page(0, true).toStrongRef();
    // Character spacing carries what is left of a gap after whole spaces,
    // so rows and words start where the image shows them.
    VyOCRParameters parameters;
    parameters.allowCharSpacing = true;
    VyTesseract::Job job(executable, imagePath, read, parameters, codes, QCoreApplication::applicationDirPath());
    std::unique_ptr<VyAsyncTask> task(job.createTask(QVariant()));
    QVERIFY(task);
    task->waitForFinished();
    QVERIFY2(task->isSuccessful(), qPrintable(task->standardError()));
    const QList<VyHOcrPage> pages = job.readPages();
    QCOMPARE(pages.size(), 1);
    {
        // PDFium is not thread-safe, so the lock covers both the text objects and the content made
        // from them; it is released before saving.
        VyPDFEngineLocker locker;
        const VyOCRRun::ImagePlacement placement {QPointF(0, 0), QSizeF(600, 150), size, size};
        QVERIFY(VyOCRRun::applyText(page.data(), pages.first(), placement, parameters, false));
        // PDFium loses changes to a page's objects on saving unless the content stream is
        // generated first.
        FPDFPage_GenerateContent(page->handle(), 0);
    }
    const QString pdf = m_dir.filePath("hello.pdf");
    document.prepareSave();
    QCOMPARE(document.saveAs(pdf, 0, nullptr, true, false, 4), 0);
    document.finishSave();

    // The dash makes pdftotext write to standard output, where the run picks the text up.
    const VyPeerRun text = runPeer("pdftotext", {pdf, "-"});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.output.contains("Hello World"), text.output.constData());
    QVERIFY2(text.output.contains("Second line"), text.output.constData());

    // Each word's left and right edges as a reader finds them lie within 2
    // points of tesseract's box for it, the wide one too, and its box
    // covers the word's letters from top to bottom.
    const QVector<QPair<QString, QRectF>> found = readerWords(pdf);
    QStringList words;
    for (const auto &word : found)
        words.append(word.first);
    QVERIFY2(words.contains("Hello") && words.contains("Second") && words.contains("Wider"),
             qPrintable(words.join(' ')));
    // One pixel is 72 / 300 = 0.24 points. The 4 gaps inside "Wider" add 12 pixels, or 2.88
    // points, so a word set without that spacing would miss the 2 point limit.
    const QStringList off = wordsOffTheirBoxes(pages.first(), found, 72.0 / 300.0, 2.0);
    QVERIFY2(off.isEmpty(), qPrintable(off.join('\n')));
}

QTEST_MAIN(TestTesseractRun)
#include "tst_tesseractrun.moc"
