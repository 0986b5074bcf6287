// End to end: the program, started with a PDF on its command line, prints
// pages 2-4 through Ctrl+P and its print dialog to the default queue of a
// private CUPS server, whose file device receives the job. The file that
// arrives is a three-page PDF whose sheets show pages 2 to 4.
//
// The job prints page images, so the sheets are matched with the source
// pages by their look (both drawn by poppler's pdftoppm, trimmed to their
// ink and compared at a small size), not by their text.
//
// Skips with a message without cupsd (Debian's cups-daemon), poppler's tools
// or the corpus.

#include "VyE2EChild.h"
#include "../common/VyPrivateCupsd.h"

#include "../common/VyTestModalAnswers.h"
#include "../print/PrintTestUtil.h"

#include "VyCustomTitlebarWindow.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPrintProgressWidget.h"
#include "VyPDFPrintSettingsWidget.h"
#include "VySideMenu.h"
#include "startup/VyMain.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

const char s_childVar[] = "VY_E2E_PRINT_CHILD";
const char s_rangeVar[] = "VY_E2E_PRINT_RANGE";

// Plays the user: waits for the document of the command line, presses
// Ctrl+P, picks the pages in the print dialog and presses Print, waits until
// the progress window has come and gone, and closes the main window.
class ChildDriver : public QObject
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source, const QString &p_range)
        : QObject(p_window), m_window(p_window), m_source(p_source), m_range(p_range)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, &ChildDriver::step);
        m_timer.start(10);
    }

private:
    enum Stage { WaitForDocument, PressCtrlP, WaitForDialog, WaitForPrinted, Done };

    void step()
    {
        if (m_clock.elapsed() > 90000) {
            vyChildReport(QStringLiteral("timeout at stage %1").arg(m_stage));
            finish(2);
            return;
        }
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        if (!mainWidget)
            return;
        switch (m_stage) {
        case WaitForDocument: {
            // Opened from the command line, the view builds its side panels
            // once page 1 showed: printing starts after that, so the step
            // timer is not held up by them while the progress shows.
            auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
            VySideMenuTab *pages = view ? view->leftSideMenu()->tab(QStringLiteral("pages")) : nullptr;
            if (!mainWidget->isFileOpen(m_source, nullptr) || !pages || !pages->contentWidget())
                return;
            m_window->activateWindow();
            m_stage = PressCtrlP;
            return;
        }
        case PressCtrlP: {
            if (!vyE2EActive(m_window))
                return;
            // The command is over when the document reports the end of
            // printing.
            auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
            if (!view || !view->pdfDocument())
                return;
            connect(view->pdfDocument(), &VyPDFDocument::sAfterPrint, this, [this]() { m_printed = true; });
            m_stage = WaitForDialog;
            // From a turn of its own: the print command runs its modal loops
            // inside the key press.
            QTimer::singleShot(0, m_window, [this]() {
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.data();
                QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
            });
            return;
        }
        case WaitForDialog:
            if (auto *dialog = vyOpenWindowContent<VyPDFPrintSettingsWidget>()) {
                vyChildReport(
                        QStringLiteral("dialog printer=%1 entries=%2")
                                .arg(dialog->printer() ? dialog->printer()->printerName() : QStringLiteral("none"))
                                .arg(dialog->findChild<QComboBox *>(QStringLiteral("printerComboBox"))->count()));
                // The queue's resolutions, of which the user picks the lower.
                auto *resolutions = dialog->findChild<QComboBox *>(QStringLiteral("resolutionComboBox"));
                QStringList offered;
                for (int i = 0; i < resolutions->count(); ++i)
                    offered << resolutions->itemText(i);
                resolutions->setCurrentIndex(resolutions->findData(150));
                vyChildReport(QStringLiteral("resolutions %1 chosen %2")
                                      .arg(offered.join(QLatin1Char('|')))
                                      .arg(dialog->printer() ? dialog->printer()->resolution() : 0));
                QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("pageRangePagesRadioButton")),
                                  Qt::LeftButton);
                auto *range = dialog->findChild<QLineEdit *>(QStringLiteral("pageRangePagesLineEdit"));
                range->clear();
                QTest::keyClicks(range, m_range);
                QTest::keyClick(range, Qt::Key_Return);
                vyChildReport(QStringLiteral("pages %1").arg(dialog->pageList().size()));
                m_stage = WaitForPrinted;
                QPushButton *print = dialog->findChild<QPushButton *>(QStringLiteral("printButton"));
                QTimer::singleShot(0, print, [print]() { QTest::mouseClick(print, Qt::LeftButton); });
            }
            return;
        case WaitForPrinted:
            if (auto *progress = vyOpenWindowContent<VyPDFPrintProgressWidget>()) {
                m_progressSeen = true;
                m_status = progress->findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
            }
            if (!m_printed)
                return;
            vyChildReport(QStringLiteral("printed progress-seen=%1 last-status=%2").arg(m_progressSeen).arg(m_status));
            finish(0);
            return;
        case Done:
            return;
        }
    }

    void finish(int p_code)
    {
        m_stage = Done;
        m_timer.stop();
        if (p_code != 0)
            QCoreApplication::exit(p_code);
        else
            m_window->close();
    }

    QPointer<QWidget> m_window;
    const QString m_source;
    const QString m_range;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_stage = WaitForDocument;
    bool m_progressSeen = false;
    bool m_printed = false;
    QString m_status;
};

int childMain(int p_argc, char **p_argv)
{
    const QString source = p_argc > 1 ? QString::fromLocal8Bit(p_argv[p_argc - 1]) : QString();
    const QString range = qEnvironmentVariable(s_rangeVar);
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown,
                     [source, range](VyCustomTitlebarWindow *p_window) { new ChildDriver(p_window, source, range); });
    return program.run(p_argc, p_argv);
}

// A sheet or page image trimmed to its ink and brought to a small gray
// image, for comparing looks.
QImage signature(const QImage &p_image)
{
    QRect ink;
    for (int y = 0; y < p_image.height(); ++y)
        for (int x = 0; x < p_image.width(); ++x)
            if (qGray(p_image.pixel(x, y)) < 200)
                ink |= QRect(x, y, 1, 1);
    if (ink.isEmpty())
        return QImage();
    return p_image.copy(ink)
            .scaled(QSize(80, 100), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_Grayscale8);
}

double difference(const QImage &p_a, const QImage &p_b)
{
    if (p_a.isNull() || p_b.isNull())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < p_a.height(); ++y)
        for (int x = 0; x < p_a.width(); ++x)
            sum += qAbs(qGray(p_a.pixel(x, y)) - qGray(p_b.pixel(x, y)));
    return sum / (p_a.width() * p_a.height());
}

} // namespace

class TestEndToEndPrint : public QObject
{
    Q_OBJECT

private slots:
    void printPagesToPrivateQueue();
};

void TestEndToEndPrint::printPagesToPrivateQueue()
{
    const QString source = QStringLiteral(VY_CORPUS_DIR "/pdfjs/tracemonkey.pdf");
    if (!QFile::exists(source))
        QSKIP("the corpus (../shared/corpus/pdfjs/tracemonkey.pdf) is absent");
    if (!VyPrivateCupsd::isInstalled())
        QSKIP("cupsd is not installed (Debian package cups-daemon)");
    if (!vyHasPoppler())
        QSKIP("poppler-utils (pdfinfo, pdftoppm) are not installed");

    VyPrivateCupsd cupsd;
    QString why;
    QVERIFY2(cupsd.start(&why), qPrintable(why));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    variables.insert(QString::fromLatin1(s_rangeVar), QStringLiteral("2-4"));
    variables.insert(QStringLiteral("CUPS_SERVER"), cupsd.socketPath());
    const VyChildRun run = vyRunChild(dir, variables, {source}, 150000);
    const QByteArray log = run.log() + "\n--- cupsd ---\n" + cupsd.log().toLocal8Bit();
    QVERIFY2(run.succeeded, log.constData());
    // The server's default queue is the dialog's printer.
    QVERIFY2(run.lines.contains(QStringLiteral("dialog printer=vyfile entries=2")), log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("resolutions 150 DPI|300 DPI chosen 150")), log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("pages 3")), log.constData());
    QVERIFY2(run.output.contains("printed progress-seen=1"), log.constData());

    // The job reaches the device once the server has run it.
    QTRY_VERIFY2_WITH_TIMEOUT(vyPdfPageSizes(cupsd.outputPath()).size() == 3, log.constData(), 30000);
    for (const QSizeF &size : vyPdfPageSizes(cupsd.outputPath()))
        QVERIFY2(qAbs(size.width() - 595) < 1.5 && qAbs(size.height() - 842) < 1.5, "A4 sheets");
    // Each sheet looks most like its own page among the first six.
    QVector<QImage> pages;
    for (const QImage &page : vyPdfSheetImages(source, 1, 6, 30))
        pages << signature(page);
    QCOMPARE(pages.size(), 6);
    const QVector<QImage> sheets = vyPdfSheetImages(cupsd.outputPath(), 1, 3, 30);
    QCOMPARE(sheets.size(), 3);
    for (int sheet = 1; sheet <= 3; ++sheet) {
        const QImage printed = signature(sheets.at(sheet - 1));
        int best = 0;
        for (int page = 1; page < pages.size(); ++page)
            if (difference(printed, pages.at(page)) < difference(printed, pages.at(best)))
                best = page;
        QVERIFY2(best == sheet, qPrintable(QStringLiteral("sheet %1 looks like page %2 (difference %3, to page %4: %5)")
                                                   .arg(sheet)
                                                   .arg(best + 1)
                                                   .arg(difference(printed, pages.at(best)))
                                                   .arg(sheet + 1)
                                                   .arg(difference(printed, pages.at(sheet)))));
    }
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndPrint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_print.moc"
