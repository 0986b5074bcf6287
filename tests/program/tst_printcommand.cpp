// The print command (700 the current view, 701 the record's view): its
// checks, the print signals of the document, the blocks it holds, and a
// print on show that runs the job to a PDF-format printer.

#include "../print/PrintTestUtil.h"

#include "../common/VyRestrictedTestPdf.h"
#include "../common/VyTestModalAnswers.h"
#include "CommandTestHost.h"

#include "VyPDFDocumentView.h"
#include "VyPDFPrintProgressWidget.h"
#include "VyPDFPrintSettingsWidget.h"
#include "VyUserPrompts.h"
#include "commands/VyPrintPDFDocumentsCommand.h"

#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The main widget's stand-in, with a PDF document view as the current one.
class PrintHost : public TestHost
{
public:
    // Not owned. init() points it at the fixture's view, checks() may set it to null and
    // restrictedDocument() lends it a local view.
    VyPDFDocumentView *pdfView = nullptr;
    VyDocumentView *currentDocumentView() override { return pdfView; }
};

// An argument record of a type the print command does not handle; checks() expects it to be
// refused with 3.
class OtherArguments : public VyCommandArguments
{
};

} // namespace

// Runs the print command synchronously against one shared three-page view. Whatever has to happen
// while a dialog is open is registered with vyWhenOpen() before run(), because run() returns only
// after the command is through.
class TestPrintCommand : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    PrintHost m_host;
    // Declared after the folder and the host, so it is destroyed before both if cleanupTestCase()
    // has not released it already.
    std::unique_ptr<VyPDFDocumentView> m_view;

    // Builds a new command for every call, so no command state passes from one test to the next.
    // Mode 0 stands for 700 and mode 1 for 701. The result is what execute() returns: the tests
    // expect 0 for a command that ran, even with a cancelled dialog, and 1, 3 or 4 for a refused
    // one.
    int run(int p_mode, VyCommandArguments *p_arguments, VyCommandContext *p_context = nullptr)
    {
        VyPrintPDFDocumentsCommand command(p_context ? p_context : &m_host, p_mode);
        return command.execute(p_arguments, nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        page.content = VyTestPdfWriter::fillRect(10, 10, 100, 100, 0, 0.5, 0);
        // Three pages, so that a range of two pages can be told from a print of the whole
        // document.
        pdf.addPages(QList<VyTestPdfPage> {page, page, page});
        const QString path = m_dir.filePath(QStringLiteral("command.pdf"));
        QVERIFY(pdf.write(path));
        m_view =
                std::make_unique<VyPDFDocumentView>(nullptr, new VyPDFDocument(path, QString(), nullptr), &m_host.root);
    }

    // The test object outlives vyRunPrintTest() in main(), so the view is released here, within
    // the test run, and not first in the object's destructor.
    void cleanupTestCase() { m_view.reset(); }

    // QTest calls this before every test function and every data row. It undoes a null or local
    // view that a test left in the host, also when that test ended early on a failed check.
    void init() { m_host.pdfView = m_view.get(); }

    void checks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("result");
        QTest::newRow("701 without record") << 1 << "no record" << 1;
        QTest::newRow("701 with a record without view") << 1 << "record without view" << 1;
        QTest::newRow("700 without current view") << 0 << "no current view" << 1;
        // The host has a current view in this row, so the 3 can only come from the type of the
        // record.
        QTest::newRow("foreign record") << 0 << "foreign record" << 3;
        QTest::newRow("not the main widget") << 0 << "wrong context" << 4;
    }

    void checks()
    {
        QFETCH(int, mode);
        QFETCH(QString, situation);
        QFETCH(int, result);
        VyPrintPDFDocumentsCommand::Arguments record;
        OtherArguments foreign;
        VyCommandArguments *arguments = nullptr;
        VyCommandContext plainContext;
        VyCommandContext *context = nullptr;
        // Each situation spoils one thing and leaves the others as init() set them. "no record"
        // matches no branch: the arguments stay null while the host still has its view, which mode
        // 1 must not fall back to.
        if (situation == QLatin1String("record without view"))
            arguments = &record;
        else if (situation == QLatin1String("no current view"))
            m_host.pdfView = nullptr;
        else if (situation == QLatin1String("foreign record"))
            arguments = &foreign;
        else if (situation == QLatin1String("wrong context"))
            context = &plainContext;
        QCOMPARE(run(mode, arguments, context), result);
        // A refused command must leave nothing behind: no settings dialog and no block on
        // rendering, which would otherwise stop later tests from drawing.
        QVERIFY(!vyOpenWindowContent<VyPDFPrintSettingsWidget>());
        QVERIFY(!VyPDFLibrary::instance()->isRenderingBlocked());
    }

    // A cancelled dialog prints nothing and still reports before and after
    // printing; rendering and the pump are blocked while the dialog is open.
    void cancelledDialog()
    {
        VyPDFDocument *document = m_view->pdfDocument();
        // Both spies have to exist before run(), since the signals are sent while the command
        // executes.
        QSignalSpy before(document, &VyPDFDocument::sBeforePrint);
        QSignalSpy after(document, &VyPDFDocument::sAfterPrint);
        bool blocked = false;
        vyWhenOpen<VyPDFPrintSettingsWidget>(
                vyOpenWindowContent<VyPDFPrintSettingsWidget>, [&](VyPDFPrintSettingsWidget *p_dialog) {
                    // Sampled inside the callback because the blocks are gone again once run() has
                    // returned.
                    blocked = VyPDFLibrary::instance()->isRenderingBlocked()
                              && VyPDFLibrary::instance()->isPlatformPumpBlocked();
                    QCOMPARE(p_dialog->window()->windowTitle(), QStringLiteral("Print"));
                    QTest::mouseClick(p_dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                                      Qt::LeftButton);
                });
        QCOMPARE(run(0, nullptr), 0);
        // The flag starts as false, so this also fails when the dialog never opened.
        QVERIFY(blocked);
        QCOMPARE(before.size(), 1);
        QCOMPARE(after.size(), 1);
        QVERIFY(!VyPDFLibrary::instance()->isRenderingBlocked());
        QVERIFY(!VyPDFLibrary::instance()->isPlatformPumpBlocked());
    }

    // A document whose protection forbids printing is not printed while it
    // was opened with its user password: the user is told why, no dialog
    // opens. The owner password lifts the restriction.
    void restrictedDocument_data() { VyRestrictedTestPdf::addPasswordRows(); }
    void restrictedDocument()
    {
        QFETCH(QByteArray, password);
        QFETCH(bool, permitted);
        // With printing permitted the dialog opens and is cancelled, which still counts as 0.
        // Without permission the command returns 1 and leaves one message.
        const int result = permitted ? 0 : 1;
        const QString path = m_dir.filePath(QStringLiteral("restricted.pdf"));
        // The restricted copy is made from the fixture's PDF by the first row and reused by the
        // following ones, as m_dir lasts for the whole run.
        if (!QFileInfo::exists(path) && !VyRestrictedTestPdf::write(m_view->pdfDocument()->filePath(), path))
            QSKIP("qpdf is not installed");
        VyPDFDocumentView view(nullptr, new VyPDFDocument(path, QString::fromUtf8(password), nullptr), &m_host.root);
        m_host.pdfView = &view;
        QStringList shown;
        VyRestrictedTestPdf::collectMessages(&shown);
        bool dialogShown = false;
        if (result == 0)
            vyWhenOpen<VyPDFPrintSettingsWidget>(
                    vyOpenWindowContent<VyPDFPrintSettingsWidget>, [&](VyPDFPrintSettingsWidget *p_dialog) {
                        dialogShown = true;
                        QTest::mouseClick(p_dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")),
                                          Qt::LeftButton);
                    });
        QCOMPARE(run(0, nullptr), result);
        // The prompts go back to normal before `shown` is destroyed, because the collector was
        // given its address. For the same reason the host gets the shared view back before the
        // local one goes out of scope.
        VyUserPrompts::reset();
        m_host.pdfView = m_view.get();
        QCOMPARE(dialogShown, result == 0);
        QCOMPARE(shown.size(), result == 0 ? 0 : 1);
        if (result != 0)
            QVERIFY(shown.first().startsWith(
                    QStringLiteral("The document's security settings do not allow printing.")));
    }

    // 700 with a record prints the current view with the record's settings;
    // print on show needs no click, and the progress window closes itself
    // when the job is done.
    void printOnShowRunsTheJob()
    {
        if (!vyHasPoppler())
            QSKIP("poppler-utils (pdfinfo) are not installed");
        const QString file = m_dir.filePath(QStringLiteral("printed.pdf"));
        // The application keeps this printer until it is replaced, so the end of the test sets a
        // null one. noPrinterPrintsIntoAPdfFile() checks at its start that none is left.
        VyApplication::instance()->setPrinter(vyPdfPrinter(file, 72));
        VyPrintPDFDocumentsCommand::Arguments record;
        record.useSettings = true;
        record.printSettings.setPageRangeType(2);
        record.printSettings.setCustomPageRangesFromText(QStringLiteral("2-3"));
        record.printOnShow = true;
        bool progressShown = false;
        vyWhenOpen<VyPDFPrintProgressWidget>(
                vyOpenWindowContent<VyPDFPrintProgressWidget>, [&](VyPDFPrintProgressWidget *p_progress) {
                    progressShown = p_progress->window()->windowTitle() == QStringLiteral("Printing document ...");
                });
        QCOMPARE(run(0, &record), 0);
        QVERIFY(progressShown);
        // Pages 2-3 of the three-page document make two pages; a job that ignored the record's
        // range would give three.
        QCOMPARE(vyPdfPageSizes(file).size(), 2);
        QVERIFY(!VyPDFLibrary::instance()->isRenderingBlocked());
        VyApplication::instance()->setPrinter(QSharedPointer<QPrinter>());
    }

    // Without any printer the dialog's PDF file entry prints every page into
    // the file asked for on Print.
    void noPrinterPrintsIntoAPdfFile()
    {
        if (!vyHasPoppler())
            QSKIP("poppler-utils (pdfinfo) are not installed");
        QVERIFY(!VyApplication::instance()->printer());
        const QString file = m_dir.filePath(QStringLiteral("into-file.pdf"));
        // Takes the place of the file dialog and always answers with the prepared path. The lambda
        // refers to the local `file`, so the prompts are reset before the test ends.
        VyUserPrompts::functions().saveFileName = [&](QWidget *, const QString &, const QString &, const QString &,
                                                      QString *) { return file; };
        vyWhenOpen<VyPDFPrintSettingsWidget>(
                vyOpenWindowContent<VyPDFPrintSettingsWidget>, [&](VyPDFPrintSettingsWidget *p_dialog) {
                    // An earlier print stored a page range: every page now.
                    p_dialog->findChild<QRadioButton *>(QStringLiteral("pageRangeAllRadioButton"))->click();
                    QTest::mouseClick(p_dialog->findChild<QPushButton *>(QStringLiteral("printButton")),
                                      Qt::LeftButton);
                });
        QCOMPARE(run(0, nullptr), 0);
        VyUserPrompts::reset();
        QCOMPARE(vyPdfPageSizes(file).size(), m_view->pdfDocument()->pageCount());
        QVERIFY(!VyApplication::instance()->printer());
        // The pages are rastered at the dialog's 300 dpi, not at 1200.
        const QStringList images = QString::fromLatin1(vyRunPoppler("pdfimages", {"-list", file}))
                                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           .mid(2);
        // mid(2) has cut the two heading lines of the pdfimages list. Without this check a file
        // with no images would pass, as the loop would have nothing to look at.
        QVERIFY(!images.isEmpty());
        for (const QString &line : images) {
            // simplified() reduces the column padding to single spaces, so each column becomes one
            // entry. Entries 12 and 13 are the horizontal and vertical resolution (x-ppi, y-ppi);
            // 298 to 302 passes, which leaves room for rounding of the image size.
            const QStringList columns = line.simplified().split(QLatin1Char(' '));
            QVERIFY2(columns.size() > 13 && qAbs(columns.at(12).toInt() - 300) <= 2
                             && qAbs(columns.at(13).toInt() - 300) <= 2,
                     qPrintable(line));
        }
    }
};

// The environment variable is set before vyRunPrintTest(), so it is in place before any test asks
// for a printer.
int main(int argc, char **argv)
{
    // No print server: only the kept PDF-format printer prints.
    qputenv("CUPS_SERVER", QByteArray("/nonexistent/vy-no-cups.sock"));
    TestPrintCommand test;
    return vyRunPrintTest(argc, argv, &test);
}

#include "tst_printcommand.moc"
