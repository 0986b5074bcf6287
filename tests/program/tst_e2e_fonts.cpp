// End to end: the program, started as it ships, shows "Loading fonts" on its
// splash screen while a font scan longer than 200 ms runs; the developer
// command 900000 (no menu entry reaches it) opens the font inspector, which
// lists the character maps of DejaVu Sans and a row per character.
//
// The test program doubles as the program: with VY_E2E_CHILD set it runs the
// program's own entry (VyMain::run, all that main() does) in a child process
// with private runtime, data and home folders, so the scan starts without a
// scan cache.

#include "VyCommand.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyCustomTitlebarWindow.h"
#include "VyFTFontFaceChooser.h"
#include "VyFTFontInspector.h"
#include "VyMainWidget.h"
#include "startup/VySplashScreen.h"
#include "startup/VyMain.h"

#include "VyE2EChild.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";

VyFTFontInspector *openInspector()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *inspector = widget->findChild<VyFTFontInspector *>())
            return inspector;
    }
    return nullptr;
}

// Runs the command, then works the inspector it opened and closes it all.
void driveInspector(QWidget *p_window)
{
    auto *mainWidget = p_window->findChild<VyMainWidget *>();
    VyCommand *command =
            mainWidget ? mainWidget->commandManager()->findCommand(VyCommandId::OpenFTFontInspector) : nullptr;
    if (!command) {
        vyChildReport(QStringLiteral("no-command"));
        QCoreApplication::exit(3);
        return;
    }
    vyChildReport(QStringLiteral("command-result %1").arg(command->execute(nullptr, nullptr)));
    VyFTFontInspector *inspector = openInspector();
    if (!inspector) {
        vyChildReport(QStringLiteral("no-inspector"));
        QCoreApplication::exit(3);
        return;
    }
    vyChildReport(QStringLiteral("inspector-title %1").arg(inspector->window()->windowTitle()));
    // Choose the family as the user does, from the chooser's list.
    VyFTFontFaceChooser *chooser = inspector->faceChooser();
    QAbstractItemModel *families = chooser->familyProxyModel();
    for (int row = 0; row < families->rowCount(); ++row) {
        const QModelIndex index = families->index(row, 0);
        if (index.data(VyFTFontFaceChooser::FamilyNameRole).toString() == QLatin1String("DejaVu Sans"))
            chooser->onFamilyItemActivated(index);
    }
    vyChildReport(QStringLiteral("face %1").arg(chooser->currentFace() ? chooser->currentFace()->postScriptName()
                                                                       : QStringLiteral("none")));
    QStringList maps;
    for (int i = 0; i < inspector->charmapBox()->count(); ++i)
        maps << inspector->charmapBox()->itemText(i);
    vyChildReport(QStringLiteral("charmaps %1").arg(maps.join(QLatin1String(" | "))));
    vyChildReport(QStringLiteral("rows %1").arg(inspector->charTree()->topLevelItemCount()));
    const QList<QTreeWidgetItem *> a =
            inspector->charTree()->findItems(QStringLiteral("65"), Qt::MatchExactly, VyFTFontInspector::DecColumn);
    vyChildReport(QStringLiteral("row-65 %1")
                          .arg(a.isEmpty() ? QString() : a.first()->text(VyFTFontInspector::UnicodeColumn)));
    inspector->window()->close();
    p_window->close();
}

int childMain(int p_argc, char **p_argv)
{
    VyMain program;
    QObject::connect(&program, &VyMain::sSplashShown, [](VySplashScreen *p_splash) {
        // Looks at the message whenever start-up lets events run.
        auto *poll = new QTimer(p_splash);
        QObject::connect(poll, &QTimer::timeout, p_splash, [p_splash, poll]() {
            if (p_splash->loadingMessage().startsWith(QLatin1String("Loading fonts"))) {
                vyChildReport(QStringLiteral("splash %1").arg(p_splash->loadingMessage()));
                poll->stop();
            }
        });
        poll->start(0);
    });
    QObject::connect(&program, &VyMain::sWindowShown, [](VyCustomTitlebarWindow *p_window) {
        QPointer<QWidget> window(p_window);
        QTimer::singleShot(0, p_window, [window]() {
            if (window)
                driveInspector(window);
        });
    });
    return program.run(p_argc, p_argv);
}

} // namespace

class TestEndToEndFonts : public QObject
{
    Q_OBJECT

private slots:
    void fontsLoadAndInspectorOpens();
};

void TestEndToEndFonts::fontsLoadAndInspectorOpens()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    const VyChildRun run = vyRunChild(dir, variables, QStringList(), 120000);
    const QByteArray log = run.log();
    QVERIFY2(run.finished, log.constData());
    QVERIFY2(run.succeeded, log.constData());

    const QStringList &lines = run.lines;
    // The message shows only once the scan has run for 200 ms; a quick scan
    // on a machine with few fonts never shows it. When it shows, it is the
    // prefix followed by its dots.
    for (const QString &line : lines.filter(QRegularExpression("^splash ")))
        QVERIFY2(QRegularExpression("^splash Loading fonts \\.*$").match(line).hasMatch(), log.constData());
    QVERIFY2(lines.contains(QStringLiteral("command-result 0")), log.constData());
    QVERIFY2(lines.contains(QStringLiteral("inspector-title Font inspector")), log.constData());
    QVERIFY2(lines.contains(QStringLiteral("face DejaVuSans")), log.constData());
    // DejaVu Sans carries Unicode, Apple Roman and Windows maps.
    const QStringList maps = lines.filter(QRegularExpression("^charmaps "));
    QVERIFY2(maps.size() == 1 && maps.first().contains("apple_roman") && maps.first().contains("unicode_cs"),
             log.constData());
    const QStringList rows = lines.filter(QRegularExpression("^rows "));
    QVERIFY2(rows.size() == 1 && rows.first().mid(5).toInt() > 1000, log.constData());
    QVERIFY2(lines.contains(QStringLiteral("row-65 U+00000041")), log.constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_fonts.moc"
