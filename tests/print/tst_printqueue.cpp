// Printing to real queues of a private CUPS server: the dialog's lists of
// printers, paper sizes, resolutions and colour modes, the printer keys that
// bring the same choices back, and jobs to a queue that takes them and to
// one that refuses them. Skips without cupsd (Debian's cups-daemon).

#include "PrintTestUtil.h"

#include "../common/VyPrivateCupsd.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPrintJob.h"
#include "VyPDFPrintSettingsWidget.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

QString s_serverProblem; // why there is no server, empty when there is one
// Points at a local of main(), so it is valid only while the tests run inside it.
VyPrivateCupsd *s_cupsd = nullptr;

QStringList itemTexts(const QComboBox *p_combo)
{
    QStringList texts;
    for (int i = 0; i < p_combo->count(); ++i)
        texts << p_combo->itemText(i);
    return texts;
}

} // namespace

// Runs the print dialog and print jobs against the two queues, vyfile and vyclosed, of the server
// that main() starts. initTestCase() builds one document view that the tests share, unless
// s_serverProblem holds a reason to skip. The dialog tests first drop the printer kept by the
// application and restore the settings, so that both start from the same state. The job tests go
// through runJob().
class TestPrintQueue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Declared before m_view, which is built on it, so that the view is destroyed first.
    VyCommandManager m_root;
    std::unique_ptr<VyPDFDocumentView> m_view;

    // Prints the view's document to the queue and returns the status carried by sJobDone, or -1
    // when none comes within 60 seconds.
    int runJob(const QString &p_queue)
    {
        QSharedPointer<QPrinter> printer(new QPrinter(QPrinterInfo::printerInfo(p_queue), QPrinter::HighResolution));
        printer->setResolution(150);
        preparePrinterForPlacement(printer.data());
        VyPDFPrintJob job(printer, QPrinterInfo::printerInfo(p_queue), VyPDFPrintSettings(), m_view.get());
        QSignalSpy done(&job, &VyPDFPrintJob::sJobDone);
        job.start();
        // wait() counts only signals that arrive after it starts, so the job has to report from
        // the event loop and not from inside start().
        return done.wait(60000) ? done.first().first().toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips all the test functions, so none of them runs without a
        // server.
        if (!s_serverProblem.isEmpty())
            QSKIP(qPrintable(s_serverProblem));
        QVERIFY(m_dir.isValid());
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        page.content = VyTestPdfWriter::fillRect(10, 10, 100, 100, 0, 0.5, 0);
        pdf.addPage(page);
        const QString path = m_dir.filePath(QStringLiteral("queue.pdf"));
        QVERIFY(pdf.write(path));
        m_view = std::make_unique<VyPDFDocumentView>(nullptr, new VyPDFDocument(path, QString(), nullptr), &m_root);
    }

    // main() shuts the library down while the test object still exists, so the view has to go here
    // and not in the destructor.
    void cleanupTestCase() { m_view.reset(); }

    // The server's queues and the default queue's paper, resolutions and
    // colour modes from its description.
    void dialogOffersTheQueues()
    {
        VyApplication::instance()->setPrinter(QSharedPointer<QPrinter>());
        VyApplication::instance()->settings()->restoreDefaults(-1);
        VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
        QVERIFY(dialog.printer());
        QCOMPARE(dialog.printer()->printerName(), QStringLiteral("vyfile"));
        auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printerComboBox"));
        QCOMPARE(printers->count(), 2);
        QCOMPARE(printers->currentData().toString(), QStringLiteral("vyfile"));
        auto *papers = dialog.findChild<QComboBox *>(QStringLiteral("paperSizeComboBox"));
        QVERIFY(papers->isEnabled());
        QCOMPARE(papers->count(), 2);
        // A4 is 595 x 842 in whole points, and 595 / 72 * 2.54 gives 20.99 cm, not 21.
        QVERIFY2(papers->currentText().startsWith(QStringLiteral("A4 (20.99 cm x 29.70 cm)"))
                         && papers->currentText().endsWith(QStringLiteral(" [Default]")),
                 qPrintable(itemTexts(papers).join(QLatin1Char('|'))));
        auto *resolutions = dialog.findChild<QComboBox *>(QStringLiteral("resolutionComboBox"));
        // The brackets around the list keep its comma from splitting the macro's arguments.
        QCOMPARE(itemTexts(resolutions), (QStringList {QStringLiteral("150 DPI"), QStringLiteral("300 DPI")}));
        QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("colorModeColorRadioButton"))->isEnabled());
        QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("colorModeGrayScaleRadioButton"))->isEnabled());
    }

    // The choices of a confirmed dialog come back from the printer keys
    // when the application keeps no printer.
    void printerKeysBringTheChoicesBack()
    {
        VyApplication::instance()->setPrinter(QSharedPointer<QPrinter>());
        VyApplication::instance()->settings()->restoreDefaults(-1);
        {
            VyPDFPrintSettingsWidget dialog(nullptr, m_view.get());
            auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printerComboBox"));
            // The queue comes first, since paper, resolution and colour are then chosen for its
            // printer. If the name were not in the list, findData() would give -1.
            printers->setCurrentIndex(printers->findData(QStringLiteral("vyclosed")));
            QCOMPARE(dialog.printer()->printerName(), QStringLiteral("vyclosed"));
            auto *papers = dialog.findChild<QComboBox *>(QStringLiteral("paperSizeComboBox"));
            papers->setCurrentIndex(papers->findData(int(QPageSize::Letter)));
            auto *resolutions = dialog.findChild<QComboBox *>(QStringLiteral("resolutionComboBox"));
            resolutions->setCurrentIndex(resolutions->findData(300));
            // A mouse click makes the button emit clicked(), which setChecked() would not.
            QTest::mouseClick(dialog.findChild<QRadioButton *>(QStringLiteral("colorModeGrayScaleRadioButton")),
                              Qt::LeftButton);
            QMetaObject::invokeMethod(&dialog, "on_printButton_clicked");
            QVERIFY(!dialog.wasCanceled());
        }
        // The first dialog is gone by now. With the kept printer dropped too, the second one can
        // learn the choices only from the stored keys.
        VyApplication::instance()->setPrinter(QSharedPointer<QPrinter>());
        VyPDFPrintSettingsWidget again(nullptr, m_view.get());
        QCOMPARE(again.printer()->printerName(), QStringLiteral("vyclosed"));
        QCOMPARE(again.printer()->pageLayout().pageSize().id(), QPageSize::Letter);
        QCOMPARE(again.printer()->resolution(), 300);
        QCOMPARE(again.printer()->colorMode(), QPrinter::GrayScale);
        // Keeps the choices made here from reaching the tests that follow.
        VyApplication::instance()->settings()->restoreDefaults(-1);
    }

    void jobToQueue()
    {
        QCOMPARE(runJob(QStringLiteral("vyfile")), int(VyPDFPrintJobDone));
        // The server may still be writing its output when the job reports that it is done, so the
        // file is polled for up to 30 seconds. The document has one page.
        QTRY_COMPARE_WITH_TIMEOUT(vyPdfPageSizes(s_cupsd->outputPath()).size(), 1, 30000);
    }

    // A queue that refuses the job is an error, not a success.
    void jobToRefusingQueue() { QCOMPARE(runJob(QStringLiteral("vyclosed")), int(VyPDFPrintJobError)); }
};

int main(int argc, char **argv)
{
    VyApplication app(argc, argv);
    app.setSettings(new VySettings);
    VyPrivateCupsd cupsd;
    s_cupsd = &cupsd;
    // Each failure leaves a reason in s_serverProblem. start() can write its own, and the last
    // branch fills in a text only when it failed without one.
    if (!VyPrivateCupsd::isInstalled())
        s_serverProblem = QStringLiteral("cupsd is not installed (Debian package cups-daemon)");
    else if (!vyHasPoppler())
        s_serverProblem = QStringLiteral("poppler-utils (pdfinfo) are not installed");
    else if (!cupsd.start(&s_serverProblem) && s_serverProblem.isEmpty())
        s_serverProblem = QStringLiteral("cupsd did not start");
    // Before the first use of the print server's library in this process.
    qputenv("CUPS_SERVER", cupsd.socketPath().toLocal8Bit());
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    TestPrintQueue test;
    // Kept in a variable so that the library is shut down before main() returns it.
    const int result = QTest::qExec(&test, argc, argv);
    VyPDFLibrary::instance()->shutdown();
    return result;
}

#include "tst_printqueue.moc"
