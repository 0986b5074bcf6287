// End to end: the program, started with a PDF path on its command line the
// way the start script starts it, opens the file in a tab; saving it under a
// new name through the main menu ("Save as", "PDF") writes a file that qpdf
// accepts. Annotations that come without appearances show in the tab and
// are saved with the appearances made for them. A file with the editor's own
// data (a header, a text box, a sign) keeps it as it was, also after the
// pointer crossed the page and so read it.
//
// The test program doubles as the program: with VY_E2E_CHILD set it runs the
// program's own entry (VyMain::run, all that main() does) in a child process
// with private runtime, data and home folders. Only the user's side is
// scripted: the save dialog and message boxes are answered through
// VyUserPrompts, and the menu is worked with the mouse.

#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainMenu.h"
#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyPDFDocument.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFLibrary.h"
#include "VyPDFDocumentView.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "../common/VyTestPdfWriter.h"
#include "VyUserPrompts.h"
#include "startup/VyMain.h"

#include "PrivateDataTestUtil.h"
#include "VyE2EChild.h"
#include "VyE2EMenu.h"
#include "VyPeerProgram.h"

#include "fpdf_annot.h"
#include "fpdfview.h"
#include "vypdf_annot.h"
#include "vypdf_private.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
// Points of page 1 in PDF user space ("x,y;x,y") the pointer rests on
// before saving.
const char s_crossVar[] = "VY_E2E_CROSS_PAGE";
// A colour (#rrggbb) that must show in the tab before the file is saved.
const char s_shownColorVar[] = "VY_E2E_SHOWN_COLOR";

// What the scripted user has answered so far.
struct Answers
{
    int saveDialog = 0;
    int messages = 0;
} s_answers;

QString documentPath(VyMainWidget *p_mainWidget)
{
    auto *view = qobject_cast<VyPDFDocumentView *>(p_mainWidget->currentDocumentView());
    return view && view->pdfDocument() ? view->pdfDocument()->filePath() : QString();
}

// Plays the user once the main window is on screen: waits for the document
// of the command line (and, when asked, for a colour to show in its tab),
// opens the main menu with the main button, rests the
// pointer on "Save as" until its page shows, clicks "PDF" there and reports
// what the tab shows afterwards; then closes the window. Every step is a
// turn of the event loop (clicking the main button runs the menu's own loop,
// in which the later steps go on), so the program's own work runs in between
// as it would for a user.
class ChildDriver : public QObject
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source, const QColor &p_shownColor)
        : QObject(p_window), m_window(p_window), m_source(p_source), m_shownColor(p_shownColor)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, &ChildDriver::step);
        m_timer.start(10);
    }

private:
    enum Stage {
        WaitForDocument,
        CrossPage,
        WaitForColor,
        OpenMainMenu,
        ShowSaveAsPage,
        ClickSaveAsPdf,
        WaitForSave,
        Done
    };
    static const int s_saveAsPdf = VyCommandId::SavePDFDocumentAs;

    void step()
    {
        if (m_clock.elapsed() > 60000) {
            vyChildReport(QStringLiteral("timeout at stage %1").arg(m_stage));
            m_stage = Done;
            m_timer.stop();
            QCoreApplication::exit(2);
            return;
        }
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        VyRibbonMainButton *mainButton =
                mainWidget && mainWidget->ribbon() ? mainWidget->ribbon()->mainButton() : nullptr;
        if (!mainButton || !mainWidget->mainMenu())
            return;
        VyMainMenu *mainMenu = mainWidget->mainMenu();
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr))
                return;
            vyChildReport(
                    QStringLiteral("opened tabs=%1 %2").arg(mainWidget->totalTabs()).arg(documentPath(mainWidget)));
            vyChildReport(QStringLiteral("annotation-author %1")
                                  .arg(VyPDFAnnotationHelper::userName() == VyApplication::instance()->userName()
                                               ? VyPDFAnnotationHelper::userName()
                                               : QStringLiteral("<not the user>")));
            m_window->activateWindow();
            m_stage = qEnvironmentVariableIsSet(s_crossVar) ? CrossPage
                      : m_shownColor.isValid()              ? WaitForColor
                                                            : OpenMainMenu;
            return;
        case CrossPage: {
            // The pointer rests on each point (the interaction manager takes
            // the moves), and the editor's own text boxes and signs there
            // are asked for, as the hit test of the tools asks: their
            // records are read before the file is saved.
            auto *view = m_window->findChild<VyPDFDocumentSingleView *>();
            if (!view || !view->isVisible() || !vyE2EActive(m_window))
                return;
            VyPDFDocument *document = view->pdfDocument();
            int editable = 0;
            for (const QString &pair : qEnvironmentVariable(s_crossVar).split(';')) {
                int page = 0;
                const QPointF user(pair.section(',', 0, 0).toDouble(), pair.section(',', 1, 1).toDouble());
                const QPoint at = view->mapPoint(user, PdfUserSpace, WidgetPx, &page, false).toPoint();
                QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(view, &move);
                const bool own = VyPDFAnnotationHelper::textBoxAt(document, page, user)
                                 || VyPDFAnnotationHelper::signAt(document, page, user);
                editable += own ? 1 : 0;
            }
            vyChildReport(QStringLiteral("crossed editable=%1").arg(editable));
            m_stage = m_shownColor.isValid() ? WaitForColor : OpenMainMenu;
            return;
        }
        case WaitForColor: {
            // The tab as the user sees it, looked at every 100 ms until the
            // pages have been drawn.
            if (m_clock.elapsed() < m_lastLook + 100)
                return;
            m_lastLook = m_clock.elapsed();
            QWidget *view = mainWidget->currentDocumentView();
            const int shown = view ? vyPixelsOfColor(view->grab().toImage(), m_shownColor) : 0;
            if (shown < 100)
                return;
            vyChildReport(QStringLiteral("shown %1").arg(m_shownColor.name()));
            m_stage = OpenMainMenu;
            return;
        }
        case OpenMainMenu:
            if (!vyE2EActive(m_window))
                return;
            m_stage = ShowSaveAsPage;
            click(mainButton);
            return;
        case ShowSaveAsPage:
            if (!mainButton->popup()->isVisible())
                return;
            if (QToolButton *entry = entryWithCommand(mainMenu->entryColumn(), s_saveAsPdf)) {
                QTest::mouseMove(entry);
                m_stage = ClickSaveAsPdf;
            }
            return;
        case ClickSaveAsPdf:
            if (QToolButton *button = buttonOfCommand(mainMenu->pageArea(), s_saveAsPdf)) {
                vyChildReport(QStringLiteral("menu-entry %1").arg(button->text()));
                m_stage = WaitForSave;
                click(button);
            }
            return;
        case WaitForSave: {
            // The command runs once the menu has closed; it is done when the
            // tab shows another file or it told the user why not.
            if (mainButton->popup()->isVisible() || !s_answers.saveDialog
                || (documentPath(mainWidget) == m_source && s_answers.messages == 0))
                return;
            m_stage = Done;
            m_timer.stop();
            auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
            vyChildReport(QStringLiteral("after-save tabs=%1 modified=%2 %3")
                                  .arg(mainWidget->totalTabs())
                                  .arg(view && view->pdfDocument()->isModified() ? 1 : 0)
                                  .arg(documentPath(mainWidget)));
            m_window->close();
            return;
        }
        case Done:
            return;
        }
    }

    // Clicks from a turn of its own: a click may run a loop of its own (the
    // main button's menu does until it closes), and this driver's timer does
    // not fire again while its own call is still running.
    static void click(QWidget *p_widget)
    {
        QTimer::singleShot(0, p_widget, [p_widget]() { QTest::mouseClick(p_widget, Qt::LeftButton); });
    }

    QPointer<QWidget> m_window;
    const QString m_source;
    const QColor m_shownColor;
    qint64 m_lastLook = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_stage = WaitForDocument;
};

int childMain(int p_argc, char **p_argv)
{
    const QString target = qEnvironmentVariable(s_saveAsVar);
    const QString source = p_argc > 1 ? QString::fromLocal8Bit(p_argv[p_argc - 1]) : QString();
    VyUserPrompts::Functions &prompts = VyUserPrompts::functions();
    prompts.saveFileName = [target](QWidget *, const QString &, const QString &p_dir, const QString &p_filter,
                                    QString *) {
        vyChildReport(QStringLiteral("save-dialog %1 | %2").arg(p_dir, p_filter));
        ++s_answers.saveDialog;
        return target;
    };
    prompts.message = [](QWidget *, const QString &p_title, const QString &p_text, int, int, const QSize &, bool,
                         Qt::TextFormat) {
        vyChildReport(QStringLiteral("message %1: %2").arg(p_title, QString(p_text).replace('\n', ' ')));
        ++s_answers.messages;
        return int(VyMessageBox::Ok);
    };
    const QColor shownColor(qEnvironmentVariable(s_shownColorVar));
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown, [source, shownColor](VyCustomTitlebarWindow *p_window) {
        new ChildDriver(p_window, source, shownColor);
    });
    return program.run(p_argc, p_argv);
}

QByteArray fileBytes(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs qpdf; its exit code, or -1 when it did not run to its end.
int runQpdf(const QStringList &p_arguments, QByteArray *p_output)
{
    QProcess qpdf;
    qpdf.setProcessChannelMode(QProcess::MergedChannels);
    qpdf.start(QStandardPaths::findExecutable(QStringLiteral("qpdf")), p_arguments);
    if (!qpdf.waitForFinished(60000) || qpdf.exitStatus() != QProcess::NormalExit)
        return -1;
    *p_output = qpdf.readAll();
    return qpdf.exitCode();
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void openAndSaveUnderNewName_data();
    void openAndSaveUnderNewName();
    void annotationsWithoutAppearances();
    void ownDataKept();
};

void TestEndToEnd::openAndSaveUnderNewName_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("targetName");

    QTest::newRow("plain names") << QStringLiteral("report.pdf") << QStringLiteral("report-copy.pdf");
    QTest::newRow("spaces and non-ASCII")
            << QStringLiteral("Übersicht 2026.pdf") << QStringLiteral("Kopie – Übersicht (neu).pdf");
}

void TestEndToEnd::openAndSaveUnderNewName()
{
    QFETCH(QString, sourceName);
    QFETCH(QString, targetName);
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(sourceName);
    const QString target = dir.filePath(targetName);
    QVector<VyTestPdfPage> pages(2);
    pages[0].content = VyTestPdfWriter::fillRect(20, 20, 100, 50, 0.9, 0.1, 0.1);
    pages[1].mediaBox = QRectF(0, 0, 300, 200);
    pages[1].content = VyTestPdfWriter::fillRect(10, 10, 50, 150, 0.1, 0.2, 0.8);
    VyTestPdfWriter pdf;
    pdf.addPages(pages);
    QVERIFY(pdf.write(source));
    const QByteArray sourceBytes = fileBytes(source);

    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    variables.insert(QString::fromLatin1(s_saveAsVar), target);
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    const QByteArray output = run.output;
    const QByteArray errors = run.errors;
    const QByteArray log = run.log();
    QVERIFY2(run.finished, log.constData());
    QVERIFY2(run.succeeded, log.constData());
    const QStringList &lines = run.lines;
    // The command-line file is the one tab; the dialog offers PDF files.
    QVERIFY2(lines.contains(QStringLiteral("opened tabs=1 ") + source), log.constData());
    QVERIFY2(lines.contains(QStringLiteral("menu-entry PDF")), log.constData());
    QVERIFY2(output.contains("save-dialog ") && output.contains("(*.pdf)"), log.constData());
    // The tab now shows the new file, saved.
    QVERIFY2(lines.contains(QStringLiteral("after-save tabs=1 modified=0 ") + target), log.constData());
    QVERIFY2(!output.contains("message "), log.constData());
    // All artwork the start-up and the document tab load is there.
    QVERIFY2(!errors.contains("Cannot open file"), errors.constData());
    // New annotations carry the user's name.
    QVERIFY2(lines.indexOf(QRegularExpression(QStringLiteral("^annotation-author [^<]+$"))) >= 0, log.constData());

    // The original is untouched; the copy is a sound PDF with both pages.
    QCOMPARE(fileBytes(source), sourceBytes);
    QByteArray qpdfOutput;
    QCOMPARE(runQpdf({QStringLiteral("--check"), target}, &qpdfOutput), 0);
    QVERIFY2(qpdfOutput.contains("No syntax or stream encoding errors"), qpdfOutput.constData());
    QCOMPARE(runQpdf({QStringLiteral("--show-npages"), target}, &qpdfOutput), 0);
    QCOMPARE(qpdfOutput.trimmed(), QByteArray("2"));
}

void TestEndToEnd::annotationsWithoutAppearances()
{
    // An underline that comes without an appearance: the tab shows it in its
    // colour, and the saved file carries the appearance made for it.
    const QString corpusFile = QStringLiteral(VY_CORPUS_DIR "/pdfjs/annotation-underline-without-appearance.pdf");
    if (!QFile::exists(corpusFile))
        QSKIP("the corpus is not there");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("underline.pdf"));
    const QString target = dir.filePath(QStringLiteral("underline-saved.pdf"));
    QVERIFY(QFile::copy(corpusFile, source));
    QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner));

    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    variables.insert(QString::fromLatin1(s_saveAsVar), target);
    // The underline's colour, C [0 0.596 0].
    variables.insert(QString::fromLatin1(s_shownColorVar), QStringLiteral("#009800"));
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    const QByteArray log = run.log();
    QVERIFY2(run.finished && run.succeeded, log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("shown #009800")), log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("after-save tabs=1 modified=0 ") + target), log.constData());

    QByteArray qpdfOutput;
    QCOMPARE(runQpdf({QStringLiteral("--check"), target}, &qpdfOutput), 0);
    QVERIFY2(qpdfOutput.contains("No syntax or stream encoding errors"), qpdfOutput.constData());
    FPDF_InitLibrary();
    FPDF_DOCUMENT saved = FPDF_LoadDocument(QFile::encodeName(target).constData(), nullptr);
    QVERIFY(saved);
    int underlines = 0;
    for (int i = 0; i < VyPDFPage_GetAnnotDictCount(saved, 0); ++i) {
        VYPDF_ANNOTDICT annotation = VyPDFPage_GetAnnotDict(saved, 0, i);
        if (VyPDFAnnotDict_GetSubtype(annotation) != FPDF_ANNOT_UNDERLINE)
            continue;
        ++underlines;
        QVERIFY(VyPDFAnnotDict_HasKey(annotation, "VYPDF_HasGeneratedAP"));
        QByteArray appearance(int(VyPDFAnnotDict_GetAP(annotation, 0, nullptr, 0)), '\0');
        VyPDFAnnotDict_GetAP(annotation, 0, appearance.data(), (unsigned long)appearance.size());
        const QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(appearance.constData()), appearance.size() / 2);
        QVERIFY2(text.contains(QStringLiteral(" l S")), qPrintable(text));
    }
    FPDF_CloseDocument(saved);
    FPDF_DestroyLibrary();
    QCOMPARE(underlines, 1);
}

// The bytes of a private-data item of the catalog (page < 0) or a page, and
// the data dictionary's LastModified.
QByteArray itemOf(const QString &p_file, int p_page, const char *p_name)
{
    VyPDFEngineLocker locker;
    FPDF_DOCUMENT doc = FPDF_LoadDocument(p_file.toUtf8().constData(), nullptr);
    FPDF_PAGE page = doc && p_page >= 0 ? FPDF_LoadPage(doc, p_page) : nullptr;
    VYPDF_PRIVATEDATA data =
            page ? VyPDFPrivateData_GetPageData(page, "VYPDF") : VyPDFPrivateData_GetCatalogData(doc, "VYPDF");
    QByteArray bytes("<none>");
    unsigned long length = 0;
    if (data && VyPDFPrivateData_GetString(data, p_name, nullptr, 0, &length)) {
        bytes = QByteArray(int(length), '\0');
        VyPDFPrivateData_GetString(data, p_name, bytes.data(), length, &length);
    }
    if (page)
        FPDF_ClosePage(page);
    if (doc)
        FPDF_CloseDocument(doc);
    return bytes;
}

void TestEndToEnd::ownDataKept()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("own data.pdf"));
    const QString target = dir.filePath(QStringLiteral("own data saved.pdf"));
    // A header in the document's data; a text box (x 100..300, y 450..500)
    // and a sign (x 300..400, y 240..300) in the page's.
    const QByteArray header = ItemBytes().i(-1).d(30).i(0).block(QByteArray()).i(0).d(28).d(28).d(28).d(28).bytes();
    const QByteArray boxes = ItemBytes().i(1).textBox(4).bytes();
    const QByteArray signs = ItemBytes().i(1).i(7).point(300, 300).size(100, 60).d(0).block("sign template").bytes();
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 612 792] /Resources << >> "
                        + pieceInfo({{"text_docs", boxes}, {"signs", signs}}, "(D:20200102030405)"),
                VyTestPdfWriter::fillRect(20, 20, 100, 50, 0.9, 0.1, 0.1));
    pdf.setCatalogEntries(pieceInfo({{"text_docs", header}}, "(D:20190101000000)"));
    QVERIFY(pdf.write(source));

    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    variables.insert(QString::fromLatin1(s_saveAsVar), target);
    variables.insert(QString::fromLatin1(s_crossVar), QStringLiteral("200,475;350,270;500,100"));
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    const QByteArray log = run.log();
    QVERIFY2(run.finished && run.succeeded, log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("crossed editable=2")), log.constData());
    QVERIFY2(run.lines.contains(QStringLiteral("after-save tabs=1 modified=0 ") + target), log.constData());

    QByteArray report;
    QVERIFY2(qpdfCheckClean(target, &report), report.constData());
    QVERIFY(VyPDFLibrary::instance()->initialize());
    QCOMPARE(itemOf(target, 0, "text_docs"), boxes);
    QCOMPARE(itemOf(target, 0, "signs"), signs);
    QCOMPARE(itemOf(target, -1, "text_docs"), header);
    QCOMPARE(itemOf(target, 0, "LastModified"), QByteArray("D:20200102030405"));
    QCOMPARE(itemOf(target, -1, "LastModified"), QByteArray("D:20190101000000"));
    VyPDFLibrary::instance()->shutdown();
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_open_save.moc"
