// A scan through the scanner helper program, on SANE's test backend, into
// the images-and-scans dialog and on to a new document: the entry is the
// scanned picture and its page has the scanned size. The helper's window is
// driven with keys typed by xdotool on the X server.
#include "VyPDFImagesScansToPDFWidget.h"

#include "../common/VyFontLayerTestUtil.h"
#include "../scanner/VyHelperWindowTest.h"
#include "../scanner/VySaneChildRun.h"

#include <VyImagesToPDFCreator.h>
#include <VyPDFDocument.h>
#include <VyUserPrompts.h>

#include <QImage>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include <csignal>
#include <cstdlib>

using VyHelperWindowTest::xdotool;

class TestScanToPDF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { VyFontLayerTest::stop(); }
    void scannedPageKeepsTheScannedSize_data();
    void scannedPageKeepsTheScannedSize();

private:
    VySaneTestDevice m_device;
    QString m_xdotool;
};

void TestScanToPDF::initTestCase()
{
    const QString reason = VyHelperWindowTest::prepare(m_device, m_xdotool);
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    VyFontLayerTest::startOnLiberation();
}

void TestScanToPDF::scannedPageKeepsTheScannedSize_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QSize>("pixels");
    // 80 x 100 mm of the test picture.
    QTest::newRow("25 dpi") << "25.0" << QSize(78, 98);
    QTest::newRow("60 dpi") << "60.0" << QSize(188, 236);
}

void TestScanToPDF::scannedPageKeepsTheScannedSize()
{
    if (!inChildProcess())
        return runInChildProcess();
    QFETCH(QString, resolution);
    QFETCH(QSize, pixels);
    m_device.configure({{"resolution", resolution}});
    QTemporaryDir runtime; // the helper's instance lock lives here
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QStringList messages;
    VyUserPrompts::functions().message = [&](QWidget *, const QString &, const QString &p_text, int, int, const QSize &,
                                             bool, Qt::TextFormat) {
        messages.append(p_text);
        return 0;
    };

    // Scan once the helper's window shows; a helper that the backend left
    // hanging is ended, and this run with it, so that it runs again. The
    // scan's click waits for the helper, so a check meanwhile cannot fail.
    std::atomic<bool> scanned {false};
    QString window;
    std::unique_ptr<QThread> keys(QThread::create([&] {
        window = xdotool(m_xdotool, {"search", "--sync", "--onlyvisible", "--name", "^Scan$"}).split('\n').first();
        if (window.isEmpty())
            std::abort(); // the click below waits for a helper nobody types into
        const qint64 helper = xdotool(m_xdotool, {"getwindowpid", window}).toLongLong();
        xdotool(m_xdotool, {"windowfocus", "--sync", window});
        xdotool(m_xdotool, {"key", "--clearmodifiers", "Return"});
        for (int waited = 0; !scanned && waited < VyHelperWindowTest::WaitMs; waited += 100)
            QThread::msleep(100);
        if (!scanned && helper > 0) {
            ::kill(pid_t(helper), SIGKILL);
            std::abort();
        }
    }));
    keys->start();

    VyPDFImagesScansToPDFWidget dialog(nullptr, false);
    dialog.setScannerHelperPath(QStringLiteral(VY_TWAIN_INTERFACE));
    dialog.findChild<QPushButton *>("addScanButton")->click();
    scanned = true;
    keys->wait();
    QCOMPARE(messages, QStringList());

    const QStringList paths = dialog.imagePaths();
    QCOMPARE(paths.size(), 1);
    const QImage image(paths.first());
    QCOMPARE(image.size(), pixels);
    // The picture carries its resolution, so the page is as large as the
    // scanned area, not one point per pixel (within what whole dots per
    // metre, as PNG keeps them, allow).
    const double dpi = resolution.toDouble();
    const QSizeF points(pixels.width() * 72.0 / dpi, pixels.height() * 72.0 / dpi);
    const QSizeF size = VyImagesToPDFCreator::imageSizeInPoints(image);
    QVERIFY2(qAbs(size.width() - points.width()) < 0.1 && qAbs(size.height() - points.height()) < 0.1,
             qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));

    std::unique_ptr<VyPDFDocument> document(dialog.createDocument());
    QVERIFY(document);
    QCOMPARE(document->pageCount(), 1);
    double width = 0.0;
    double height = 0.0;
    QVERIFY(document->pageSize(0, width, height));
    QVERIFY2(qAbs(width - points.width()) < 0.1 && qAbs(height - points.height()) < 0.1,
             qPrintable(QString("%1 x %2").arg(width).arg(height)));
}

QTEST_MAIN(TestScanToPDF)
#include "tst_scantopdf.moc"
