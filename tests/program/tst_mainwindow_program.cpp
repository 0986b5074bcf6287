/*
 * Starts copies of its own executable as child processes and checks the lines they print: what the
 * window shows after startup, which files the open command receives, and how a second start hands
 * its files to a running first one. In a child, handlers connected to the program's signals and
 * the recording command's observer print one line per event to standard output. The parent either
 * reads that output after the child has ended or waits line by line while it runs. A child ends by
 * closing its window, either right after reporting its state or, when told to stay, after an open
 * command arrives.
 */
#include "MainWindowTestUtil.h"
#include "../common/VyChildProcessEnvironment.h"

#include "VyApplication.h"
#include "VyLandingPageWidget.h"
#include "VyMainWidget.h"
#include "VyRibbonLayout.h"
#include "VyRibbonMenu.h"
#include "startup/VyMain.h"
#include "startup/VySplashScreen.h"
#include "startup/VyStartupLibraries.h"

#include "VyCustomTitlebarWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>

#include <cstdio>

// The test program doubles as the program it starts: with VY_MAINWINDOW_CHILD
// set it runs the real program entry (with a stand-in engine and a recording
// open command) and reports what appears on screen.
namespace {

const char s_childModeVar[] = "VY_MAINWINDOW_CHILD";

// The flush matters because the parent waits for single lines while the child still runs; output
// to a pipe is otherwise buffered and "ready" could stay unseen.
void childPrint(const QByteArray &p_line)
{
    std::fputs(p_line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Returns null for a null window as well as for one without a main widget, so callers need only
// one check.
VyMainWidget *mainWidgetOf(QWidget *p_window)
{
    return p_window ? p_window->findChild<VyMainWidget *>() : nullptr;
}

// Reports the state after the main widget's first-show work ran.
void reportState(QWidget *p_window)
{
    VyMainWidget *mainWidget = mainWidgetOf(p_window);
    childPrint("title " + p_window->windowTitle().toUtf8());
    childPrint("main-widget " + QByteArray(mainWidget ? "yes" : "no"));
    if (!mainWidget)
        return;
    childPrint("ribbon "
               + QByteArray(mainWidget->ribbon() && mainWidget->ribbon()->isVisible() ? "visible" : "hidden"));
    VyLandingPageWidget *landing = mainWidget->landingPage();
    childPrint("landing " + QByteArray(landing && landing->isVisible() ? "visible" : "hidden"));
    QByteArrayList enabled;
    int disabled = 0;
    for (const VyRibbonLayout::Category &category : VyRibbonLayout::categories()) {
        // A category whose widget is not found counts as disabled, so the two reported groups
        // together cover the whole layout.
        QWidget *widget = mainWidget->ribbonCategory(category.tab, category.key);
        if (widget && widget->isEnabled())
            enabled << QByteArray(category.tab) + "/" + category.key;
        else
            ++disabled;
    }
    // The names keep the layout's order, which lets a test compare the complete line.
    childPrint("enabled-categories " + enabled.join(','));
    childPrint("disabled-categories " + QByteArray::number(disabled));
}

// The program's libraries without the engine and the fonts: the window
// tests need neither.
class NoEngineLibraries : public VyStartupLibraries
{
public:
    bool startEngine() override { return true; }
    void stopEngine() override { }
    void startFonts(VyProgressReportInterface *) override { }
    void stopFonts() override { }
};

// Everything is connected before run(), since the signals and the open command arrive while it
// executes. The libraries object is declared before the program, which holds a pointer to it, and
// is therefore destroyed after it.
int childMain(int p_argc, char **p_argv)
{
    const bool stay = qEnvironmentVariableIsSet("VY_MAINWINDOW_STAY");
    NoEngineLibraries libraries;
    VyMain program;
    program.setLibraries(&libraries);
    QObject::connect(&program, &VyMain::sSplashShown, [](VySplashScreen *p_splash) {
        childPrint("splash-shown " + QByteArray(p_splash->isVisible() ? "visible" : "hidden"));
        // The program has installed its commands by now; the open command
        // is replaced by a recorder before the main widget registers it.
        installRecordingCommands({VyCommandId::OpenPDFDocuments});
    });
    QObject::connect(&program, &VyMain::sWindowShown, [stay](VyCustomTitlebarWindow *p_window) {
        childPrint("window-shown");
        // The lambdas hold a guarded pointer, and the window is also the timers' context object,
        // so nothing runs on a window that was destroyed in between.
        QPointer<QWidget> window(p_window);
        // Two turns: the main widget's first-show work runs in the first.
        QTimer::singleShot(0, p_window, [window, stay]() {
            QTimer::singleShot(0, window, [window, stay]() {
                reportState(window);
                if (stay)
                    childPrint("ready");
                else
                    window->close();
            });
        });
    });
    RecordingCommand::observer() = [](const CommandCall &p_call) {
        // What the open command does first: bring the window to the front.
        QWidget *window = nullptr;
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            if (mainWidgetOf(topLevel))
                window = topLevel;
        }
        // With no main window found this yields null and the raise is skipped; the call itself is
        // still printed below.
        if (VyMainWidget *mainWidget = mainWidgetOf(window))
            mainWidget->raiseMainWindow(p_call.raise);
        // Paths are joined by "|", for example "open-command 100 raise=1 /x/a.pdf|/x/b.pdf". The
        // tests compare this text exactly, so a change of format must be made in both places.
        childPrint("open-command " + QByteArray::number(p_call.id) + " raise=" + (p_call.raise ? "1" : "0") + " "
                   + p_call.paths.join('|').toUtf8());
        if (window) {
            childPrint("window-visible " + QByteArray(window->isVisible() && !window->isMinimized() ? "yes" : "no"));
            // Closing waits for the next event loop turn so that the command can return first. It
            // is also what ends a child that was told to stay.
            QTimer::singleShot(0, window, &QWidget::close);
        }
    };
    // Artwork the resources do not map yet is reported once per load; the
    // tests do not look at icons.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    return program.run(p_argc, p_argv);
}

} // namespace

class TestMainWindowProgram : public QObject
{
    Q_OBJECT

private slots:
    void startWithoutArguments();
    void firstStartOpensItsFiles();
    void secondStartHandsFilesToFirst();
    void secondStartInAnotherFolderHandsItsFiles();

private:
    QProcessEnvironment childEnvironment(const QTemporaryDir &p_dir) const;
    // Returns without waiting for the process to start; the process belongs to the test object, so
    // callers do not delete it.
    QProcess *startChild(const QStringList &p_arguments, const QProcessEnvironment &p_env,
                         const QString &p_workingFolder = QString());
    static QByteArray waitForLine(QProcess *p_process, const QByteArray &p_prefix, QByteArray &p_seen);
};

QProcessEnvironment TestMainWindowProgram::childEnvironment(const QTemporaryDir &p_dir) const
{
    return VyChildProcessEnvironment::make(p_dir);
}

QProcess *TestMainWindowProgram::startChild(const QStringList &p_arguments, const QProcessEnvironment &p_env,
                                            const QString &p_workingFolder)
{
    auto *process = new QProcess(this);
    if (!p_workingFolder.isEmpty())
        process->setWorkingDirectory(p_workingFolder);
    // Works on a copy, so the caller's environment can be used again for another start.
    QProcessEnvironment env = p_env;
    // The value has to match the one main() compares with; otherwise the child would run the tests
    // again instead of the program.
    env.insert(QString::fromLatin1(s_childModeVar), "main");
    process->setProcessEnvironment(env);
    // Keeps warnings on standard error from mixing with the lines the tests parse.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QCoreApplication::applicationFilePath(), p_arguments);
    return process;
}

// Reads lines until one starts with p_prefix; every line read is kept in p_seen.
QByteArray TestMainWindowProgram::waitForLine(QProcess *p_process, const QByteArray &p_prefix, QByteArray &p_seen)
{
    // Lines passed over are consumed, so callers must wait for them in the order they are printed.
    // An empty result means that no further data came: the limit of 120000 ms applies to each
    // wait, not to the whole call, and a child that has ended also stops the loop.
    for (;;) {
        // Only complete lines are taken; a partly received one stays in the process's buffer until
        // its end arrives.
        while (p_process->canReadLine()) {
            const QByteArray line = p_process->readLine();
            p_seen += line;
            if (line.startsWith(p_prefix))
                return line.trimmed();
        }
        if (!p_process->waitForReadyRead(120000))
            return QByteArray();
    }
}

void TestMainWindowProgram::startWithoutArguments()
{
    QTemporaryDir dir;
    QProcess *run = startChild({}, childEnvironment(dir));
    QVERIFY(run->waitForFinished(120000));
    const QByteArray output = run->readAllStandardOutput();
    QVERIFY2(run->exitCode() == 0, output + run->readAllStandardError());

    const QList<QByteArray> lines = output.split('\n');
    const int splashLine = lines.indexOf("splash-shown visible");
    const int windowLine = lines.indexOf("window-shown");
    // A missing line has index -1, so requiring the window line to come after a splash line at 0
    // or later also proves that both exist.
    QVERIFY2(splashLine >= 0 && windowLine > splashLine, output.constData());
    QVERIFY2(lines.contains("title PDF Quillmark Pro"), output.constData());
    QVERIFY2(lines.contains("main-widget yes"), output.constData());
    QVERIFY2(lines.contains("ribbon visible"), output.constData());
    QVERIFY2(lines.contains("landing visible"), output.constData());
    // Matches a whole line, so an additional enabled category fails the test just as a missing one
    // does.
    QVERIFY2(lines.contains("enabled-categories start/help,convert/import,advanced/dsign,advanced/extras"),
             output.constData());
    // No open command without arguments.
    QVERIFY2(!output.contains("open-command"), output.constData());
}

void TestMainWindowProgram::firstStartOpensItsFiles()
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/first.pdf";
    QProcess *run = startChild({"--some-option", file}, childEnvironment(dir));
    QVERIFY(run->waitForFinished(120000));
    const QByteArray output = run->readAllStandardOutput();
    QVERIFY2(run->exitCode() == 0, output + run->readAllStandardError());
    // Options are not opened; the window is not forced to the front.
    QVERIFY2(output.contains(QString("open-command 100 raise=0 %1\n").arg(file).toUtf8()), output.constData());
    QCOMPARE(output.count("open-command"), 1);
}

void TestMainWindowProgram::secondStartHandsFilesToFirst()
{
    QTemporaryDir dir;
    const QProcessEnvironment env = childEnvironment(dir);
    // Only the first start gets the stay variable; both environments otherwise come from the same
    // temporary directory.
    QProcessEnvironment firstEnv = env;
    firstEnv.insert("VY_MAINWINDOW_STAY", "1");
    QProcess *first = startChild({}, firstEnv);
    QByteArray firstOutput;
    // The second start must not begin before the first has its window up, or it might find no
    // instance to hand its files to.
    QVERIFY2(!waitForLine(first, "ready", firstOutput).isEmpty(), firstOutput + first->readAllStandardError());

    const QString fileA = dir.path() + "/a.pdf";
    // The blank and the non-ASCII letter check that a path survives the handover unchanged.
    const QString fileB = dir.path() + QString::fromUtf8("/Prüfung b.pdf");
    QProcess *second = startChild({fileA, "--new-window", fileB}, env);
    QVERIFY(second->waitForFinished(120000));
    const QByteArray secondOutput = second->readAllStandardOutput();
    QCOMPARE(second->exitCode(), 0); // handed over: done
    QVERIFY2(!secondOutput.contains("window-shown"), secondOutput.constData());

    const QByteArray command = waitForLine(first, "open-command", firstOutput);
    // The option between the two files is dropped and their order is kept; raise=1 distinguishes a
    // handover from the first start's own files, which come with raise=0.
    QCOMPARE(QString::fromUtf8(command), QString("open-command 100 raise=1 %1|%2").arg(fileA, fileB));
    // Printed directly after the open-command line, so it can only be waited for after that one.
    QCOMPARE(waitForLine(first, "window-visible", firstOutput), QByteArray("window-visible yes"));
    QVERIFY(first->waitForFinished(120000));
    QCOMPARE(first->exitCode(), 0);
}

// A second start in another folder than the first names files relative to
// its own folder: the first instance is asked to open those, not files of
// its own folder.
void TestMainWindowProgram::secondStartInAnotherFolderHandsItsFiles()
{
    QTemporaryDir dir;
    // A child's current folder may be reported with symbolic links resolved, so the expected paths
    // are built from the resolved root too.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir(root).mkpath("first") && QDir(root).mkpath("second"));
    const QProcessEnvironment env = childEnvironment(dir);
    QProcessEnvironment firstEnv = env;
    firstEnv.insert("VY_MAINWINDOW_STAY", "1");
    QProcess *first = startChild({}, firstEnv, root + "/first");
    QByteArray firstOutput;
    QVERIFY2(!waitForLine(first, "ready", firstOutput).isEmpty(), firstOutput + first->readAllStandardError());

    // Seen from root/second, "a.pdf" is root/second/a.pdf and "../b.pdf" is root/b.pdf. Resolved
    // in the first instance's folder, the former would become root/first/a.pdf and the comparison
    // below would fail.
    QProcess *second = startChild({"a.pdf", "--new-window", "../b.pdf"}, env, root + "/second");
    QVERIFY(second->waitForFinished(120000));
    QCOMPARE(second->exitCode(), 0); // handed over: done

    const QByteArray command = waitForLine(first, "open-command", firstOutput);
    QCOMPARE(QString::fromUtf8(command), QString("open-command 100 raise=1 %1/second/a.pdf|%1/b.pdf").arg(root));
    QVERIFY(first->waitForFinished(120000));
    QCOMPARE(first->exitCode(), 0);
}

int main(int argc, char **argv)
{
    // Decided before any application object exists, because a process may have only one and the
    // child leaves startup to the program entry. The parent needs just a QCoreApplication, as it
    // shows no window itself.
    if (qgetenv(s_childModeVar) == "main")
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestMainWindowProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_program.moc"
