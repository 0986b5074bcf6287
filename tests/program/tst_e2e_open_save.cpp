// End to end: the program, started with a PDF path on its command line the
// way the start script starts it, opens the file in a tab; saving it under a
// new name through the main menu ("Save as", "PDF") writes a file that qpdf
// accepts.
//
// The test program doubles as the program: with VY_E2E_CHILD set it runs the
// program's own entry (VyMain::run, all that main() does) in a child process
// with private runtime, data and home folders. Only the user's side is
// scripted: the save dialog and message boxes are answered through
// VyUserPrompts, and the menu is worked with the mouse.

#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainMenu.h"
#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "../common/VyTestPdfWriter.h"
#include "VyUserPrompts.h"
#include "startup/VyMain.h"

#include "VyE2EChild.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";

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

// The visible button below p_parent that carries the command p_id (the main
// menu shows its command actions as buttons).
QToolButton *buttonOfCommand(QWidget *p_parent, int p_id)
{
    for (QToolButton *button : p_parent->findChildren<QToolButton *>()) {
        auto *action = qobject_cast<VyCommandAction *>(button->defaultAction());
        if (action && action->commandId() == p_id && button->isVisible())
            return button;
    }
    return nullptr;
}

// The main menu entry whose submenu holds the command p_id.
QToolButton *entryWithCommand(QWidget *p_column, int p_id)
{
    for (QToolButton *button : p_column->findChildren<QToolButton *>()) {
        QMenu *submenu = button->defaultAction() ? button->defaultAction()->menu() : nullptr;
        if (!submenu || !button->isVisible())
            continue;
        for (QAction *action : submenu->actions()) {
            auto *command = qobject_cast<VyCommandAction *>(action);
            if (command && command->commandId() == p_id)
                return button;
        }
    }
    return nullptr;
}

// Plays the user once the main window is on screen: waits for the document
// of the command line, opens the main menu with the main button, rests the
// pointer on "Save as" until its page shows, clicks "PDF" there and reports
// what the tab shows afterwards; then closes the window. Every step is a
// turn of the event loop (clicking the main button runs the menu's own loop,
// in which the later steps go on), so the program's own work runs in between
// as it would for a user.
class ChildDriver : public QObject
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : QObject(p_window), m_window(p_window), m_source(p_source)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, &ChildDriver::step);
        m_timer.start(10);
    }

private:
    enum Stage { WaitForDocument, OpenMainMenu, ShowSaveAsPage, ClickSaveAsPdf, WaitForSave, Done };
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
            m_window->activateWindow();
            m_stage = OpenMainMenu;
            return;
        case OpenMainMenu:
            if (QApplication::activeWindow() != m_window)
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
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_stage = WaitForDocument;
};

int childMain(int p_argc, char **p_argv)
{
    const QString target = qEnvironmentVariable(s_saveAsVar);
    const QString source = p_argc > 1 ? QString::fromLocal8Bit(p_argv[p_argc - 1]) : QString();
    VyUserPrompts::Functions &prompts = VyUserPrompts::functions();
    prompts.saveFileName = [target](QWidget *, const QString &, const QString &p_dir, const QString &p_filter) {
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
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown,
                     [source](VyCustomTitlebarWindow *p_window) { new ChildDriver(p_window, source); });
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

    // The original is untouched; the copy is a sound PDF with both pages.
    QCOMPARE(fileBytes(source), sourceBytes);
    QByteArray qpdfOutput;
    QCOMPARE(runQpdf({QStringLiteral("--check"), target}, &qpdfOutput), 0);
    QVERIFY2(qpdfOutput.contains("No syntax or stream encoding errors"), qpdfOutput.constData());
    QCOMPARE(runQpdf({QStringLiteral("--show-npages"), target}, &qpdfOutput), 0);
    QCOMPARE(qpdfOutput.trimmed(), QByteArray("2"));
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
