// The scanner helper program end to end on the X server: started as the main
// program starts it, driven with keys typed by xdotool, judged by its exit
// status and the files it leaves.

#include "VyHelperWindowTest.h"
#include "VyTwainInterfaceExitCodes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int s_waitMs = VyHelperWindowTest::WaitMs;

// A missing file and an empty one both give an empty string, so compare only with text that is not
// empty.
QString readText(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeImage(const QString &p_path)
{
    QImage image(2, 2, QImage::Format_Grayscale8);
    image.fill(1);
    QVERIFY(image.save(p_path, "PNG"));
}

} // namespace

// A test starts the helper, waits for its window, types keys and waits for its end, then checks
// exit code and files. All helpers share one SANE configuration and one runtime folder, so a
// helper still running would make the next one end as a second instance.
class TestTwainInterface : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void feederWritesTenPages();
    void nextFreeNumber();
    void cancelRemovesOldList();
    void startErrors_data();
    void startErrors();
    void secondHelperExitsAtOnce();

private:
    // Starts the helper with the arguments the main program passes (or p_args).
    void start(QProcess &p_helper, const QStringList &p_args);
    // The id of the helper window whose title is exactly p_title, once shown.
    QString waitForWindow(const QString &p_title);
    // Focuses the window and types the keys ("alt+s", "Down", "Return" ...).
    bool typeInto(const QString &p_window, const QStringList &p_keys);
    QString xdotool(const QStringList &p_args);

    VySaneTestDevice m_device;
    QTemporaryDir m_runtime; // the helper's instance lock lives here
    // Full path found by initTestCase. If the tool or the test backend is missing, QSKIP there
    // skips all tests of this class.
    QString m_xdotool;
};

void TestTwainInterface::initTestCase()
{
    const QString reason = VyHelperWindowTest::prepare(m_device, m_xdotool);
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    // A runtime folder named by XDG_RUNTIME_DIR has to be accessible to its owner alone.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestTwainInterface::start(QProcess &p_helper, const QStringList &p_args)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the helper at the private configuration, so that it sees the virtual device and no
    // real scanner.
    environment.insert(QStringLiteral("SANE_CONFIG_DIR"), m_device.configFolder());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // The test itself may run on a platform without real windows. If the helper inherited that
    // setting, xdotool would find no window to type into.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p_helper.setProcessEnvironment(environment);
    p_helper.setProcessChannelMode(QProcess::ForwardedChannels);
    p_helper.start(QStringLiteral(VY_TWAIN_INTERFACE), p_args);
    // On failure this returns only from start(); the calling test goes on and fails at a later
    // check.
    QVERIFY(p_helper.waitForStarted());
}

QString TestTwainInterface::xdotool(const QStringList &p_args)
{
    return VyHelperWindowTest::xdotool(m_xdotool, p_args);
}

QString TestTwainInterface::waitForWindow(const QString &p_title)
{
    // xdotool takes the name as a regular expression, so the anchors keep "Scan" from matching a
    // longer title, and special characters in a title would need escaping. --sync waits until a
    // window matches. Of several ids the first is used; after a timeout the result is an empty
    // string.
    return xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + p_title + "$"}).split('\n').first();
}

bool TestTwainInterface::typeInto(const QString &p_window, const QStringList &p_keys)
{
    // Without a window the keys would go to whatever has the focus, so nothing is typed and the
    // caller's QVERIFY fails.
    if (p_window.isEmpty())
        return false;
    // The key command below names no window and types into the focused one, so the focus must have
    // arrived first.
    xdotool({"windowfocus", "--sync", p_window});
    xdotool(QStringList {"key", "--clearmodifiers"} + p_keys);
    // Tells only that there was a window to type into; whether the keys worked shows in the exit
    // code and the files.
    return true;
}

void TestTwainInterface::feederWritesTenPages()
{
    QTemporaryDir folder;
    QProcess helper;
    start(helper, {"--language", "", folder.path()});
    // The source field, one down to the feeder, then Scan.
    QVERIFY(typeInto(waitForWindow("Scan"), {"alt+s", "Down", "Return"}));
    QVERIFY(helper.waitForFinished(s_waitMs));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), int(VyTwainInterfaceExit::Success));
    QString expected;
    for (int i = 1; i <= 10; ++i) {
        const QString page = QDir(folder.path()).filePath(QStringLiteral("scan%1.png").arg(i));
        QVERIFY2(!QImage(page).isNull(), qPrintable(page));
        expected += page + "\n";
    }
    // The run must stop after the tenth page, not merely reach it.
    QVERIFY(!QFile::exists(QDir(folder.path()).filePath("scan11.png")));
    // The list must name the pages in scan order, 1 to 10, with scan10 last and not after scan1 as
    // sorting by name would put it.
    QCOMPARE(readText(QDir(folder.path()).filePath("scanned_files.dat")), expected);
}

void TestTwainInterface::nextFreeNumber()
{
    QTemporaryDir folder;
    writeImage(QDir(folder.path()).filePath("scan1.png"));
    writeImage(QDir(folder.path()).filePath("scan2.png"));
    QProcess helper;
    start(helper, {"--language", "en", folder.path()});
    // Return alone starts the scan with the source left as it is, which gives a single page.
    QVERIFY(typeInto(waitForWindow("Scan"), {"Return"}));
    QVERIFY(helper.waitForFinished(s_waitMs));
    QCOMPARE(helper.exitCode(), int(VyTwainInterfaceExit::Success));
    const QString page = QDir(folder.path()).filePath("scan3.png");
    // Only the new page is listed; the two images that were there before are not.
    QCOMPARE(readText(QDir(folder.path()).filePath("scanned_files.dat")), page + "\n");
    // 80 / 25.4 * 25 is 78.7 and 100 / 25.4 * 25 is 98.4; both are cut to whole pixels.
    QCOMPARE(QImage(page).size(), QSize(78, 98)); // 80 x 100 mm at 25 dpi
}

void TestTwainInterface::cancelRemovesOldList()
{
    QTemporaryDir folder;
    const QString list = QDir(folder.path()).filePath("scanned_files.dat");
    QFile old(list);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // A list from an earlier run. If it survived a cancelled scan, its pages could be taken for
    // new ones.
    old.write("/somewhere/scan1.png\n");
    old.close();
    QProcess helper;
    start(helper, {"--language", "", folder.path()});
    QVERIFY(typeInto(waitForWindow("Scan"), {"Escape"}));
    QVERIFY(helper.waitForFinished(s_waitMs));
    // Cancelling counts as success, so the missing list is what tells that nothing was scanned.
    QCOMPARE(helper.exitCode(), int(VyTwainInterfaceExit::Success));
    QVERIFY(!QFile::exists(list));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

void TestTwainInterface::startErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no arguments") << QStringList() << int(VyTwainInterfaceExit::NoDestination);
    QTest::newRow("folder missing") << QStringList {"--language", "", "/nonexistent/scans"}
                                    << int(VyTwainInterfaceExit::DestinationMissing);
}

void TestTwainInterface::startErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QProcess helper;
    start(helper, args);
    // The helper says what went wrong and waits for OK.
    QVERIFY(typeInto(waitForWindow("Error"), {"Return"}));
    QVERIFY(helper.waitForFinished(s_waitMs));
    // The code is checked after the message was confirmed, since the helper ends only then.
    QCOMPARE(helper.exitCode(), exitCode);
}

void TestTwainInterface::secondHelperExitsAtOnce()
{
    QTemporaryDir folder;
    QProcess first;
    start(first, {"--language", "", folder.path()});
    // Waits until the first helper is up. Started together, either of the two could become the one
    // that stays.
    const QString window = waitForWindow("Scan");
    QVERIFY(!window.isEmpty());

    QProcess second;
    start(second, {"--language", "", folder.path()});
    // No key is typed for the second helper, so it must end without waiting for an answer.
    QVERIFY(second.waitForFinished(s_waitMs));
    QCOMPARE(second.exitCode(), int(VyTwainInterfaceExit::AnotherInstance));

    // The first helper must still react and end normally after the second was turned away.
    QVERIFY(typeInto(window, {"Escape"}));
    QVERIFY(first.waitForFinished(s_waitMs));
    QCOMPARE(first.exitCode(), int(VyTwainInterfaceExit::Success));
}

// The test opens no window of its own; the windows belong to the helper process.
QTEST_GUILESS_MAIN(TestTwainInterface)
#include "tst_twaininterface.moc"
