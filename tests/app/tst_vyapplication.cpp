/*
 * Exercises the application object: document history, user name, cursors, language choice, DPI
 * factors, file locations and the routing of shortcuts. One VyApplication, built in main, serves
 * the whole run, so state can carry over from one test to the next; cleanup takes the settings
 * store away after each test and each data row. Tests that need a store install a fresh one first,
 * act through app(), then read back through the application or from the raw stored value. Tests
 * that change the environment or the working folder put it back themselves.
 */
#include "VyApplication.h"
#include "VyMainWidgetInterface.h"
#include "VySettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// A stand-in main widget: it names the window it sits in as its main window
// and records the shortcuts it is handed, taking Ctrl+S only.
class StandInMainWidget : public QWidget, public VyMainWidgetInterface
{
public:
    using QWidget::QWidget;
    // A widget without a parent is its own window(), which gives null here. The shortcut test
    // needs the first outcome, a surrounding window; the last test needs the null.
    QWidget *mainWindow() const override { return window() == this ? nullptr : window(); }
    bool triggerShortcut(const QKeySequence &p_sequence) override
    {
        // Recorded before the decision, so a refused sequence leaves a trace too. The shortcut
        // test uses this to tell "asked and refused" from "not asked".
        triggered.append(p_sequence);
        return p_sequence == QKeySequence(Qt::CTRL + Qt::Key_S);
    }
    QList<QKeySequence> triggered;
};

// QtTest finds initTestCase, cleanup and the _data methods by name. Renaming one turns it into an
// ordinary test or leaves its partner without rows, with no error from the compiler.
class TestApplication : public QObject
{
    Q_OBJECT

private:
    VyApplication *app() { return VyApplication::instance(); }

    // A store without a file, owned by the application.
    VySettings *freshSettings()
    {
        auto *settings = new VySettings;
        // The application takes the store over here. The returned pointer may be used until the
        // store is replaced, at the latest in cleanup.
        app()->setSettings(settings);
        return settings;
    }

private slots:
    // Checked before anything else because the other tests call through app() without looking at
    // the pointer. When this fails, QtTest skips the remaining tests.
    void initTestCase() { QVERIFY(VyApplication::instance()); }

    // Runs after a failed test as well. historyWithoutSettingsDoesNothing relies on it: that test
    // installs no store and expects none to be left.
    void cleanup() { app()->setSettings(nullptr); }

    void historyKeepsTwentyNewestFirst()
    {
        freshSettings();
        // Twenty-one additions against a limit of twenty: file21 ends up first, file1 is pushed
        // out, and file2 becomes the last entry.
        for (int i = 1; i <= 21; ++i)
            app()->addToDocumentHistory(QStringLiteral("/docs/file%1.pdf").arg(i));
        const QStringList history = app()->documentHistory();
        QCOMPARE(history.size(), 20);
        QCOMPARE(history.first(), QStringLiteral("/docs/file21.pdf"));
        QCOMPARE(history.last(), QStringLiteral("/docs/file2.pdf"));
        QVERIFY(!history.contains(QStringLiteral("/docs/file1.pdf")));
    }

    void historyMovesAnExistingEntryToTheFront()
    {
        freshSettings();
        for (const char *path : {"/a.pdf", "/b.pdf", "/c.pdf"})
            app()->addToDocumentHistory(QString::fromLatin1(path));
        // The list is c, b, a at this point. Adding a again gives a, c, b: the old entry goes, so
        // the list holds no duplicate.
        app()->addToDocumentHistory(QStringLiteral("/a.pdf"));
        QCOMPARE(app()->documentHistory(), QStringList({"/a.pdf", "/c.pdf", "/b.pdf"}));
        app()->removeFromDocumentHistory(QStringLiteral("/c.pdf"));
        QCOMPARE(app()->documentHistory(), QStringList({"/a.pdf", "/b.pdf"}));
        app()->clearDocumentHistory();
        QVERIFY(app()->documentHistory().isEmpty());
        // Clearing leaves text that reads as empty, the same that formatDocumentHistory gives for
        // an empty list.
        QCOMPARE(app()->settings()->value("doc_history/list").toString(), QString());
    }

    void historyPathsSurviveTheSettingsFile_data()
    {
        // Each path clashes with one of the two storage forms: the bar separates entries in one, a
        // leading bracket announces the other, and quotes must be escaped inside it. The bracket
        // path is also relative, so it comes back as an absolute one.
        QTest::addColumn<QString>("path");
        QTest::newRow("bar") << QStringLiteral("/home/u/a|b.pdf");
        QTest::newRow("bars at both ends") << QStringLiteral("|/home/u/x|.pdf|");
        QTest::newRow("leading bracket") << QStringLiteral("[draft].pdf");
        QTest::newRow("quotes and brackets") << QStringLiteral("/home/u/[\"draft\"], v2.pdf");
        QTest::newRow("non-latin") << QString::fromUtf8("/home/u/\xc3\xa4\xe6\x96\x87.pdf");
    }

    void historyPathsSurviveTheSettingsFile()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString file = dir.filePath("settings.json");
        app()->setSettings(new VySettings(file));
        // A plain neighbour in the list shows that a bar inside the other path does not split it
        // or run the two entries together.
        app()->addToDocumentHistory(QStringLiteral("/plain.pdf"));
        app()->addToDocumentHistory(path);
        app()->setSettings(nullptr); // writes the file
        // A second store on the same file has to read it from disk, so the comparison covers
        // writing, loading and parsing, not only values held in memory.
        app()->setSettings(new VySettings(file));
        // A relative path is kept as the absolute path it named.
        QCOMPARE(app()->documentHistory(),
                 QStringList({QDir::cleanPath(QDir::current().absoluteFilePath(path)), "/plain.pdf"}));
    }

    // A file named relative to the working folder, through a link or with
    // "." and ".." is kept once, under its absolute real path: the entry
    // opens from any folder.
    void historyKeepsOneAbsoluteEntryPerFile()
    {
        freshSettings();
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("sub"));
        const QString real = QFileInfo(dir.filePath("sub/a.pdf")).absoluteFilePath();
        // The file has to exist: canonicalFilePath returns an empty string for a path that does
        // not, and links could not be resolved.
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(dir.filePath("sub"), dir.filePath("link")));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Taken from Qt and not put together from dir.path(), because the temporary folder may
        // itself lie behind a link.
        const QString canonical = QFileInfo(real).canonicalFilePath();
        // Three spellings here and the absolute path below all reach one file, so four additions
        // leave a single entry.
        for (const char *named : {"sub/a.pdf", "./sub/../sub/a.pdf", "link/a.pdf"})
            app()->addToDocumentHistory(QString::fromLatin1(named));
        app()->addToDocumentHistory(real);
        // This file does not exist and has no real path to resolve. It is kept as the absolute
        // path built from the working folder.
        app()->addToDocumentHistory(QStringLiteral("gone.pdf"));
        QCOMPARE(app()->documentHistory(), QStringList({QDir::current().absoluteFilePath("gone.pdf"), canonical}));
        // An entry stored by an older version in its relative form goes
        // when the file is added again.
        app()->settings()->setValue("doc_history/list", QStringLiteral("sub/a.pdf|/b.pdf"));
        // The stored "sub/a.pdf" still names the same file because the working folder is the
        // temporary one. It is therefore recognised as a duplicate and replaced by the absolute
        // entry, ahead of /b.pdf.
        app()->addToDocumentHistory(real);
        QCOMPARE(app()->documentHistory(), QStringList({canonical, "/b.pdf"}));
        // Left before dir goes out of scope and removes the folder, so the process is not standing
        // in a deleted one.
        QVERIFY(QDir::setCurrent(previous));
    }

    void historyReadsTheOlderForm_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("expected");
        // A leading bracket alone does not make the text an array. "[1]|[2]" is no valid JSON as a
        // whole, and "[1]" is valid but holds a number; both are read as old paths. Only an array
        // of strings counts as the current form.
        QTest::newRow("bar separated") << "/a.pdf|/b.pdf" << QStringList({"/a.pdf", "/b.pdf"});
        QTest::newRow("empty parts dropped") << "|/a.pdf||/b.pdf|" << QStringList({"/a.pdf", "/b.pdf"});
        QTest::newRow("bracket path, old form") << "[x]/a.pdf|/b.pdf" << QStringList({"[x]/a.pdf", "/b.pdf"});
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("old form that reads as JSON") << "[1]|[2]" << QStringList({"[1]", "[2]"});
        QTest::newRow("single old path like an array") << "[1]" << QStringList({"[1]"});
        // Empty strings inside the array are dropped just like empty parts between bars.
        QTest::newRow("current form") << "[\"/a|b.pdf\",\"\",\"/c.pdf\"]" << QStringList({"/a|b.pdf", "/c.pdf"});
    }

    void historyReadsTheOlderForm()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        QCOMPARE(VyApplication::parseDocumentHistory(stored), expected);
        // Rewritten without the empty parts.
        freshSettings()->setValue("doc_history/list", stored);
        // Removing a path that is not listed must leave the entries alone; parsing the stored text
        // again shows that none was lost or reordered.
        app()->removeFromDocumentHistory(QStringLiteral("/not/there.pdf"));
        QCOMPARE(VyApplication::parseDocumentHistory(app()->settings()->value("doc_history/list").toString()),
                 expected);
    }

    void historyFormat_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("stored");
        // The bar form is used as long as it can be read back. "[b].pdf" in second place is
        // harmless, since the text then starts with a slash; in first place it would look like an
        // array, so the array form is chosen.
        QTest::newRow("plain paths keep the bar form") << QStringList({"/a.pdf", "[b].pdf"}) << "/a.pdf|[b].pdf";
        QTest::newRow("a bar needs the array") << QStringList({"/a.pdf", "/x|y.pdf"}) << "[\"/a.pdf\",\"/x|y.pdf\"]";
        QTest::newRow("leading bracket needs the array")
                << QStringList({"[b].pdf", "/a.pdf"}) << "[\"[b].pdf\",\"/a.pdf\"]";
        QTest::newRow("empty") << QStringList() << "";
    }

    void historyFormat()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, stored);
        QCOMPARE(VyApplication::formatDocumentHistory(paths), stored);
        // The same row is checked in both directions, so the two functions cannot drift apart
        // unnoticed.
        QCOMPARE(VyApplication::parseDocumentHistory(stored), paths);
    }

    void historyWithoutSettingsDoesNothing()
    {
        app()->addToDocumentHistory(QStringLiteral("/a.pdf"));
        app()->clearDocumentHistory();
        QVERIFY(app()->documentHistory().isEmpty());
    }

    void userName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QString>("expected");

        // Type 0 takes the name from the environment, USER before USERNAME. Type 1 takes the
        // custom name; when that is empty the answer is "unknown", even with alice in USER.
        QTest::newRow("USER") << 0 << "" << QByteArray("alice") << QByteArray("bob") << "alice";
        QTest::newRow("USERNAME when USER empty") << 0 << "" << QByteArray() << QByteArray("bob") << "bob";
        QTest::newRow("custom") << 1 << "Carol" << QByteArray("alice") << QByteArray() << "Carol";
        QTest::newRow("empty custom") << 1 << "" << QByteArray("alice") << QByteArray() << "unknown";
    }

    void userName()
    {
        QFETCH(int, type);
        QFETCH(QString, custom);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, username);
        QFETCH(QString, expected);
        const QByteArray oldUser = qgetenv("USER");
        const QByteArray oldUsername = qgetenv("USERNAME");
        qputenv("USER", user);
        qputenv("USERNAME", username);
        VySettings *settings = freshSettings();
        settings->setValue("user/username_type", type);
        settings->setValue("user/custom_username", custom);
        const QString name = app()->userName();
        // Put back before the comparison, because a failing QCOMPARE returns from the method at
        // once and would leave the changed environment to later tests.
        qputenv("USER", oldUser);
        qputenv("USERNAME", oldUsername);
        QCOMPARE(name, expected);
    }

    void userNameFallsBackToTheAccount()
    {
        const QByteArray oldUser = qgetenv("USER");
        const QByteArray oldUsername = qgetenv("USERNAME");
        // Unset, not emptied, so neither variable can supply the name. The result then depends on
        // the machine, which is why only a non-empty name is asked for.
        qunsetenv("USER");
        qunsetenv("USERNAME");
        freshSettings();
        const QString name = app()->userName();
        qputenv("USER", oldUser);
        qputenv("USERNAME", oldUsername);
        QVERIFY(!name.isEmpty());
        app()->setSettings(nullptr);
        // Without a store the name is "unknown", although the variables were put back a few lines
        // above.
        QCOMPARE(app()->userName(), QStringLiteral("unknown"));
    }

    void cursorNames_data()
    {
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("hotSpot");

        // The last two parts between underscores are the hot spot. In "pen_ab_3" the x is no
        // number: the point falls back to (-1, -1), yet both parts are still cut from the name.
        // "pen_3" has too few parts and keeps its whole name. For QCursor, -1 means the centre of
        // the picture.
        QTest::newRow("with hot spot") << "interactMove_1_2"
                                       << "interactMove" << QPoint(1, 2);
        QTest::newRow("centred") << "magnify_-1_-1"
                                 << "magnify" << QPoint(-1, -1);
        QTest::newRow("letters") << "pen_ab_3"
                                 << "pen" << QPoint(-1, -1);
        QTest::newRow("single underscore") << "pen_3"
                                           << "pen_3" << QPoint(-1, -1);
        QTest::newRow("no underscore") << "rotate"
                                       << "rotate" << QPoint(-1, -1);
    }

    void cursorNames()
    {
        QFETCH(QString, baseName);
        QFETCH(QString, name);
        QFETCH(QPoint, hotSpot);
        const QPair<QString, QPoint> result = VyApplication::cursorNameAndHotSpot(baseName);
        QCOMPARE(result.first, name);
        QCOMPARE(result.second, hotSpot);
    }

    void cursorsFromFolder()
    {
        QTemporaryDir dir;
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'>"
                               "<rect width='32' height='32' fill='black'/></svg>";
        // The upper-case ending shows that case does not matter. The png file holds the same
        // drawing, so it can only be passed over because of its ending.
        for (const char *name : {"interactMove_1_2.svg", "zoom_-1_-1.SVG", "ignored_1_2.png"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(svg);
        }
        app()->buildCursors(dir.path());
        QCOMPARE(app()->cursor("interactMove").hotSpot(), QPoint(1, 2));
        QVERIFY(app()->cursor("zoom").shape() == Qt::BitmapCursor);
        // A name without a cursor gives the ordinary arrow, so callers need not check first.
        QCOMPARE(app()->cursor("ignored").shape(), Qt::ArrowCursor);
        QCOMPARE(app()->cursor("nothing").shape(), Qt::ArrowCursor);
    }

    void languageChoice_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("system");
        QTest::addColumn<int>("expected");

        // The expected value is an index into codes, or -1 when there are none. The order of
        // choice is the stored code, the system language, "en", then the first entry.
        QTest::newRow("stored wins") << QStringList({"de", "en", "fr"}) << "fr"
                                     << "de_DE" << 2;
        QTest::newRow("system language") << QStringList({"de", "en"}) << ""
                                         << "de_DE" << 0;
        QTest::newRow("stored unknown, system") << QStringList({"de", "en"}) << "it"
                                                << "de_AT" << 0;
        QTest::newRow("English fallback") << QStringList({"de", "en"}) << ""
                                          << "fr_FR" << 1;
        // The system language is the part before the underscore. Plain "de" has none and does not
        // match, so English at index 1 is chosen.
        QTest::newRow("system without underscore") << QStringList({"de", "en"}) << ""
                                                   << "de" << 1;
        QTest::newRow("first entry") << QStringList({"de", "fr"}) << ""
                                     << "it_IT" << 0;
        QTest::newRow("none") << QStringList() << "de"
                              << "de_DE" << -1;
        // "EN" is not taken for "en", which leaves the first entry, index 0.
        QTest::newRow("case-sensitive") << QStringList({"de", "EN"}) << ""
                                        << "fr_FR" << 0;
    }

    void languageChoice()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, stored);
        QFETCH(QString, system);
        QFETCH(int, expected);
        QCOMPARE(VyApplication::chooseLanguage(codes, stored, system), expected);
        QCOMPARE(VyApplication::languageCodeOfFile("texts_de.qm"), QStringLiteral("de"));
        // The code is the text after the last underscore, so a file for pt_BR yields only "BR".
        QCOMPARE(VyApplication::languageCodeOfFile("texts_pt_BR.qm"), QStringLiteral("BR"));
    }

    void languagesFromTheWorkingFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("language"));
        QVERIFY(QDir(dir.path()).mkpath("translations"));
        // Files that are no translations still give entries, never installed.
        for (const char *name : {"language/texts_de.qm", "language/texts_en.qm", "language/readme.txt"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a translation");
        }
        const QString oldCwd = QDir::currentPath();
        // loadLanguages looks for its folders below the working folder, so this has to come before
        // the calls.
        QDir::setCurrent(dir.path());
        VySettings *settings = freshSettings();
        settings->setValue("language/code", QStringLiteral("de"));
        app()->loadLanguages();
        app()->loadLanguages(); // a second run replaces the list
        QDir::setCurrent(oldCwd);

        // Two files give two entries: readme.txt is skipped, and the second run did not add to the
        // first.
        QCOMPARE(app()->languages().size(), 2);
        QCOMPARE(app()->languageCode(), QStringLiteral("de"));
        QCOMPARE(app()->textsStore().language(), QStringLiteral("de"));
        QCOMPARE(settings->value("language/code").toString(), QStringLiteral("de"));
        // A default-constructed QLocale is a copy of the default one, so this shows that loading
        // also switched the locale of the whole process.
        QCOMPARE(QLocale().language(), QLocale::German);
        for (const VyApplication::LanguageEntry *entry : app()->languages()) {
            QVERIFY(!entry->textsLoaded);
            QVERIFY(!entry->qtLoaded);
            QCOMPARE(entry->languageName, entry->code == "de" ? QStringLiteral("German") : QStringLiteral("English"));
        }
        // Undoes that switch, so that later tests do not format numbers or dates the German way.
        QLocale::setDefault(QLocale::c());
    }

    void dpiFactors_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("factor");
        // The factor is dpi / 72, held between 1 and 500 / 72: 40 gives 1.0 and not 0.56, 144
        // gives 2.0, and 1000 gives about 6.94.
        QTest::newRow("below range") << 40.0 << 1.0;
        QTest::newRow("144") << 144.0 << 2.0;
        QTest::newRow("above range") << 1000.0 << 500.0 / 72.0;
    }

    void dpiFactors()
    {
        QFETCH(double, dpi);
        QFETCH(double, factor);
        const QPair<double, double> result = VyApplication::dpiFactors(dpi);
        // QCOMPARE allows for rounding when it compares doubles, so the computed inverse need not
        // match to the last bit.
        QCOMPARE(result.first, factor);
        QCOMPARE(result.second, 1.0 / factor);
    }

    void filePaths()
    {
        // Must come before setUpFolders: from here on QStandardPaths points to test locations, and
        // the user's own settings are left alone.
        QStandardPaths::setTestModeEnabled(true);
        app()->setUpFolders();
        QVERIFY(!app()->appDataFolder().isEmpty());
        QVERIFY(QFileInfo(app()->appDataFolder()).isDir());
        QCOMPARE(app()->appDataFilePath("./x/../signs.tmpl"), app()->appDataFolder() + "/signs.tmpl");
        QCOMPARE(VyApplication::applicationDirFilePath("texts.json"),
                 QCoreApplication::applicationDirPath() + "/texts.json");
        QCOMPARE(VyApplication::currentDirFilePath("tools/qpdf"), QDir::currentPath() + "/tools/qpdf");
        QVERIFY(app()->documentsFolder().endsWith('/' + QFileInfo(app()->appDataFolder()).fileName()));

        // A file left by an earlier run would be read by openSettings and could hide that
        // releaseServices did not write one.
        QFile::remove(app()->appDataFilePath("settings.json"));
        VySettings *settings = app()->openSettings();
        QCOMPARE(app()->settings(), settings);
        QCOMPARE(settings->filePath(), app()->appDataFolder() + "/settings.json");
        app()->releaseServices(); // writes the settings
        QVERIFY(!app()->settings());
        QVERIFY(QFile::exists(app()->appDataFilePath("settings.json")));
        QFile::remove(app()->appDataFilePath("settings.json"));
    }

    void soundsWithoutDeviceOrResourceAreSilent()
    {
        // Runs from one below the first index to one past the last. There is nothing to compare;
        // the test passes when each call returns.
        for (int index = -1; index <= VyApplication::SoundCount; ++index)
            app()->playSound(index);
    }

    void shortcutOverrideReachesTheMainWidget()
    {
        QWidget window;
        auto *mainWidget = new StandInMainWidget(&window);
        window.show();
        // The native window exists only once the widget has been shown, and the events below are
        // sent to it.
        QVERIFY(window.windowHandle());
        QCOMPARE(app()->findMainWindow().first, &window);
        QCOMPARE(app()->findMainWindow().second, mainWidget);

        QKeyEvent save(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
        // A new key event starts out accepted. Ignoring it first makes isAccepted tell whether the
        // shortcut was really taken.
        save.ignore();
        QCoreApplication::sendEvent(window.windowHandle(), &save);
        QVERIFY(save.isAccepted());
        QCOMPARE(mainWidget->triggered, QList<QKeySequence>({QKeySequence(Qt::CTRL + Qt::Key_S)}));

        // The last argument marks an auto-repeat. It must not reach the main widget, so holding
        // the keys down does not run a command over and over.
        QKeyEvent repeated(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier, QString(), true);
        repeated.ignore();
        QCoreApplication::sendEvent(window.windowHandle(), &repeated);
        QCOMPARE(mainWidget->triggered.size(), 1);

        QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_P, Qt::ControlModifier);
        other.ignore();
        QCoreApplication::sendEvent(window.windowHandle(), &other);
        // Ctrl+P was offered to the main widget, hence two records, but refused. The event stays
        // ignored and is free for others.
        QCOMPARE(mainWidget->triggered.size(), 2);
        QVERIFY(!other.isAccepted());
    }

    void mainWidgetOutsideItsWindowIsNotFound()
    {
        // A main widget that is a window of its own has no main window.
        StandInMainWidget alone;
        // Shown like any other window, so the null from mainWindow() is what keeps it from being
        // found.
        alone.show();
        QCOMPARE(app()->findMainWindow().second, nullptr);
    }
};

// Written out because QTEST_MAIN would create a plain application object, while the tests need
// VyApplication::instance() to exist before the first one runs.
int main(int argc, char *argv[])
{
    VyApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vyapplication.moc"
