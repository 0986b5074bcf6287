// Scans on SANE's test backend into the images-and-scans dialog and on to a
// new document: the entry is the scanned picture and its page has the
// scanned size. Through the scanner helper program, whose window is driven
// with keys typed by xdotool on the X server; and in this process through
// the scanner library (no helper), where the dialog lies disabled under the
// busy cover, its window not closable, while the scan window is open.
#include "VyPDFImagesScansToPDFWidget.h"

#include "../common/VyFontLayerTestUtil.h"
#include "../scanner/VyHelperWindowTest.h"
#include "../scanner/VySaneChildRun.h"

#include <VyCustomTitlebarWindow.h>
#include <VyImagesToPDFCreator.h>
#include <VyPDFDocument.h>
#include <VyScannerDialog.h>
#include <VyTWAINLibrary.h>
#include <VyUserPrompts.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#include <csignal>
#include <cstdlib>

using VyHelperWindowTest::xdotool;

namespace {

// The scan's resolutions and the picture sizes they give.
void scanSizes()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QSize>("pixels");
    // 80 x 100 mm of the test picture.
    QTest::newRow("25 dpi") << "25.0" << QSize(78, 98);
    QTest::newRow("60 dpi") << "60.0" << QSize(188, 236);
}

// The dialog's one entry is the scanned picture, and the page made of it
// has the scanned size.
void checkScannedPage(VyPDFImagesScansToPDFWidget &p_dialog, const QString &p_resolution, const QSize &p_pixels)
{
    const QStringList paths = p_dialog.imagePaths();
    QCOMPARE(paths.size(), 1);
    QVERIFY(paths.first().startsWith(QFileInfo(p_dialog.scanFolderPath()).canonicalFilePath()));
    const QImage image(paths.first());
    QCOMPARE(image.size(), p_pixels);
    // The picture carries its resolution, so the page is as large as the
    // scanned area, not one point per pixel (within what whole dots per
    // metre, as PNG keeps them, allow).
    const double dpi = p_resolution.toDouble();
    const QSizeF points(p_pixels.width() * 72.0 / dpi, p_pixels.height() * 72.0 / dpi);
    const QSizeF size = VyImagesToPDFCreator::imageSizeInPoints(image);
    QVERIFY2(qAbs(size.width() - points.width()) < 0.1 && qAbs(size.height() - points.height()) < 0.1,
             qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));

    std::unique_ptr<VyPDFDocument> document(p_dialog.createDocument());
    QVERIFY(document);
    QCOMPARE(document->pageCount(), 1);
    double width = 0.0;
    double height = 0.0;
    QVERIFY(document->pageSize(0, width, height));
    QVERIFY2(qAbs(width - points.width()) < 0.1 && qAbs(height - points.height()) < 0.1,
             qPrintable(QString("%1 x %2").arg(width).arg(height)));
}

} // namespace

class TestScanToPDF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { VyFontLayerTest::stop(); }
    void scannedPageKeepsTheScannedSize_data() { scanSizes(); }
    void scannedPageKeepsTheScannedSize();
    void scanInProcess_data() { scanSizes(); }
    void scanInProcess();

private:
    VySaneTestDevice m_device;
    QString m_xdotool;
    QString m_helperSkip;
};

void TestScanToPDF::initTestCase()
{
    m_helperSkip = VyHelperWindowTest::prepare(m_device, m_xdotool);
    m_device.configure();
    if (!VySaneTestDevice::available())
        QSKIP("SANE's test backend is not installed");
    VyFontLayerTest::startOnLiberation();
}

void TestScanToPDF::scannedPageKeepsTheScannedSize()
{
    if (!m_helperSkip.isEmpty())
        QSKIP(qPrintable(m_helperSkip));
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
    checkScannedPage(dialog, resolution, pixels);
}

void TestScanToPDF::scanInProcess()
{
    if (!inChildProcess())
        return runInChildProcess();
    QFETCH(QString, resolution);
    QFETCH(QSize, pixels);
    m_device.configure({{"resolution", resolution}});
    QStringList messages;
    VyUserPrompts::functions().message = [&](QWidget *, const QString &, const QString &p_text, int, int, const QSize &,
                                             bool, Qt::TextFormat) {
        messages.append(p_text);
        return 0;
    };
    std::unique_ptr<VyCustomTitlebarWindow> window(new VyCustomTitlebarWindow);
    auto *dialog = new VyPDFImagesScansToPDFWidget(nullptr, false);
    window->setCentralWidget(dialog);
    window->resize(900, 700);
    window->show();
    dialog->setScannerHelperPath(QStringLiteral("")); // no helper: this process scans

    // Once the scan window shows: how the dialog looks meanwhile, then the
    // scan.
    bool covered = false;
    QString coverText;
    bool closable = true;
    bool dialogEnabled = true;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *scanWindow = qobject_cast<VyCustomTitlebarWindow *>(top);
            auto *scanner = scanWindow ? qobject_cast<VyScannerDialog *>(scanWindow->centralWidget()) : nullptr;
            if (!scanner || !scanWindow->isVisible())
                continue;
            watch.stop();
            auto *cover = window->findChild<QFrame *>("scanBusyOverlay");
            covered = cover && cover->isVisible()
                      && cover->geometry() == QRect(dialog->mapTo(window.get(), QPoint()), dialog->size());
            auto *label = cover ? cover->findChild<QLabel *>() : nullptr;
            coverText = label ? label->text() : QString();
            closable = window->canClose() || window->canMinimize() || window->canMaximize();
            dialogEnabled = dialog->isEnabled();
            scanner->scanButton()->click();
            return;
        }
    });
    watch.start(5);
    dialog->findChild<QPushButton *>("addScanButton")->click();
    watch.stop();
    VyTWAINLibrary::instance()->endSession();
    QCOMPARE(messages, QStringList());
    QVERIFY(covered);
    QCOMPARE(coverText, QString("Wait for scanning process to finish ..."));
    QVERIFY(!closable);
    QVERIFY(!dialogEnabled);
    // Afterwards the cover is gone and the window can close again.
    QVERIFY(!dialog->isScanning());
    QVERIFY(dialog->isEnabled());
    QVERIFY(!window->findChild<QFrame *>("scanBusyOverlay"));
    QVERIFY(window->canClose());
    checkScannedPage(*dialog, resolution, pixels);
}

QTEST_MAIN(TestScanToPDF)
#include "tst_scantopdf.moc"
