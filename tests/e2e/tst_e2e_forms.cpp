// End to end: the program, started as it ships with a PDF on its command
// line, tells on the main menu's information page whether the document has
// form fields and of which kind.
//
// The test program doubles as the program: with VY_E2E_CHILD set it runs the
// program's own entry (vyProgramMain) with private folders and reports what
// the information page says.

#include "VyE2EChild.h"
#include "VyMainMenuPages.h"
#include "VyMainWidget.h"
#include "startup/VyMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

int vyProgramMain(int argc, char *argv[]);

namespace {

const char s_childVar[] = "VY_E2E_CHILD";

// Waits for the document of the command line, reports the page's "Form
// fields" row and closes the window.
void watch(QWidget *p_window, const QString &p_source)
{
    QPointer<QWidget> window(p_window);
    auto *timer = new QTimer(p_window);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, p_window, [window, timer, clock, p_source]() {
        auto *mainWidget = window ? window->findChild<VyMainWidget *>() : nullptr;
        if (clock->elapsed() > 60000) {
            vyChildReport(QStringLiteral("timeout"));
            timer->stop();
            QCoreApplication::exit(2);
            return;
        }
        if (!mainWidget || !mainWidget->isFileOpen(p_source, nullptr) || !mainWidget->currentDocumentView())
            return;
        timer->stop();
        delete clock;
        VyDocumentInfo info;
        const bool read = VyMainMenuPages::readDocumentInfo(mainWidget->currentDocumentView(), info);
        const QString html = VyMainMenuPages::documentInfoHtml(info);
        const QRegularExpression row(QStringLiteral("Form fields:</td><td>([^<]*)</td>"));
        vyChildReport(QStringLiteral("form-fields %1 %2").arg(read ? 1 : 0).arg(row.match(html).captured(1)));
        window->close();
    });
    timer->start(10);
}

int childMain(int p_argc, char **p_argv)
{
    const QString source = p_argc > 1 ? QString::fromLocal8Bit(p_argv[p_argc - 1]) : QString();
    VyMain::windowHooks().windowShown = [source](QWidget *p_window) { watch(p_window, source); };
    return vyProgramMain(p_argc, p_argv);
}

} // namespace

class TestEndToEndForms : public QObject
{
    Q_OBJECT

private slots:
    void informationPage_data();
    void informationPage();
};

void TestEndToEndForms::informationPage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("answer");
    QTest::newRow("acroform") << "pdfium/text_form.pdf"
                              << "yes (Acroform)";
    QTest::newRow("xfa") << "pdfium/xfa_combobox.pdf"
                         << "yes (XFA)";
    QTest::newRow("none") << "pdfium/hello_world.pdf"
                          << "no";
}

void TestEndToEndForms::informationPage()
{
    QFETCH(QString, file);
    QFETCH(QString, answer);
    const QString source = QStringLiteral(VY_CORPUS_DIR "/") + file;
    if (!QFileInfo::exists(source))
        QSKIP("the shared corpus is not present");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    QVERIFY2(run.succeeded, run.log().constData());
    QVERIFY2(run.lines.contains(QStringLiteral("form-fields 1 ") + answer), run.log().constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndForms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_forms.moc"
