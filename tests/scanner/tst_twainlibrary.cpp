// Scanner sessions, the scan thread and the scan window against SANE's test
// backend, and the page conversion against the pictures it draws (as SANE's
// own scanimage saves them).

#include "VyMessageBox.h"
#include "VySaneChildRun.h"
#include "VySaneTestDevice.h"
#include "VyScanThread.h"
#include "VyScannerDialog.h"
#include "VyTWAINAcquisition.h"
#include "VyTWAINLibrary.h"
#include "VyTWAINSession.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using Settings = QMap<QString, QString>;

// Runs p_action on the first visible top-level window of type T that
// p_which accepts, once it shows up inside a modal wait.
template<typename T>
void whenShown(std::function<bool(T *)> p_which, std::function<void(T *)> p_action)
{
    // The call returns at once and only arms a poll every 5 ms, so it must come before the
    // blocking call that opens the window. The timer fires once an event loop runs, such as the
    // one inside that modal wait. Both functions are captured by value because the caller's
    // temporaries are gone by then; what the functions themselves capture by reference must
    // outlive the wait.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, p_which, p_action]() {
        const QList<QWidget *> tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            T *window = qobject_cast<T *>(w);
            if (!window || !window->isVisible() || !p_which(window))
                continue;
            // The timer stops before the action because the action may start a modal loop of its
            // own, in which the same window would be found and acted on again. Deletion is
            // deferred since this code still runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            p_action(window);
            return;
        }
    });
    timer->start();
}

// Looks once and does not wait, so a caller that wants to catch a window in passing has to ask
// repeatedly.
template<typename T>
bool anyShown()
{
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (qobject_cast<T *>(w) && w->isVisible())
            return true;
    return false;
}

// The scan dialog inside the acquisition's window.
VyScannerDialog *scannerDialog(VyCustomTitlebarWindow *p_window)
{
    // Gives null when the window holds some other central widget or none, which lets the watchers
    // below use it as their test for the right window.
    return qobject_cast<VyScannerDialog *>(p_window->centralWidget());
}

// Sets the device's scan source, as the scan window does before a scan.
bool setSource(SANE_Handle p_device, const char *p_source)
{
    // In SANE, option 0 holds the number of options, itself included. The search therefore starts
    // at 1 and stops below the count.
    SANE_Int count = 0;
    sane_control_option(p_device, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(p_device, i);
        if (!d || !d->name || qstrcmp(d->name, "source") != 0)
            continue;
        QByteArray value(p_source);
        // The buffer gets the option's declared size, since SANE may write the value it really set
        // back into it. It is at least the text plus one byte: "Automatic Document Feeder" has 25
        // characters, so 26 bytes or more.
        value.resize(qMax(int(d->size), value.size() + 1));
        return sane_control_option(p_device, i, SANE_ACTION_SET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD;
    }
    // Reached when the device has no option of that name. A value the device refuses gives false
    // as well, from the return inside the loop.
    return false;
}

// What one scan run delivered. The status starts at -1, which is no SANE status, so a run whose
// end was never signalled cannot pass for SANE_STATUS_GOOD, which is 0.
struct ThreadRun
{
    QList<QImage> pages;
    int status = -1;
    QString problem;
};

// Scans from the open device on the scan thread and waits for it; with
// p_cancelAfterFirst the run is cancelled once the first page is in.
ThreadRun runScanThread(SANE_Handle p_device, bool p_feeder, bool p_cancelAfterFirst = false)
{
    ThreadRun run;
    VyScanThread thread(p_device, p_feeder, 25);
    // The direct connection runs the handler in the thread that emits the signal. A queued one
    // would need an event loop here, but this thread is blocked in wait() and the page would not
    // arrive before the function returns. As nothing here reads the result until wait() is over,
    // it needs no lock.
    QObject::connect(
            &thread, &VyScanThread::sPageScanned, &thread,
            [&](QImage p_image) {
                // The cancel request is made inside the page handler, before the emitting code
                // goes on. That is why the cancel test can expect exactly one page instead of a
                // number that depends on timing.
                run.pages.append(p_image);
                if (p_cancelAfterFirst)
                    thread.requestCancel();
            },
            Qt::DirectConnection);
    QObject::connect(
            &thread, &VyScanThread::sScanEnded, &thread,
            [&](int p_status, QString p_problem, int) {
                run.status = p_status;
                run.problem = p_problem;
            },
            Qt::DirectConnection);
    thread.start();
    thread.wait();
    return run;
}

} // namespace

// The tests share the library's single instance and one test device. Each test that opens a
// session writes the device settings it needs first, then opens the session, and arms its window
// watchers before the call that blocks. Tests that scan run their body in a child process. The
// class is declared in a source file, so the moc output has to be included at the end of it.
class TestTWAINLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void oneDeviceOpensWithoutChoice();
    void closingTheChoiceCancels();
    void choosingTheSecondDevice();
    void secondOpenSessionKeepsTheFirst();
    void noDevice();
    void conversionMatchesTestPicture_data();
    void conversionMatchesTestPicture();
    void feederScansUntilEmpty();
    void jamEndsTheRun();
    void cancelKeepsFinishedPages();
    void acquire_data();
    void acquire();
    void cancelInTheWindowKeepsFinishedPages();
    void feederSources_data();
    void feederSources();

private:
    VySaneTestDevice m_device;
};

void TestTWAINLibrary::initTestCase()
{
    m_device.configure();
    // A skip in initTestCase() makes Qt Test skip all the test functions, so none of them has to
    // check for the backend again.
    if (!VySaneTestDevice::available())
        QSKIP("SANE's test backend is not installed");
}

void TestTWAINLibrary::cleanup()
{
    // Runs after each test function and each data row, failed ones included. Tests may therefore
    // leave their session open, as choosingTheSecondDevice() does; without this the next
    // openSession() would be answered with SessionHeld. The session goes first, so that the
    // settings are reset with no device open.
    VyTWAINLibrary::instance()->endSession();
    m_device.configure();
}

void TestTWAINLibrary::oneDeviceOpensWithoutChoice()
{
    bool boxShown = false;
    QTimer watch;
    // The flag keeps its value once set, so a box that was up for just a moment between two looks
    // at the end would still be noticed.
    connect(&watch, &QTimer::timeout, this, [&]() { boxShown = boxShown || anyShown<VyMessageChoiceBox>(); });
    watch.start(1);
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    // Gives the 1 ms watch a chance to fire even if openSession() ran no event loop itself.
    QCoreApplication::processEvents();
    QCOMPARE(error, int(VyTWAINLibrary::NoError));
    QVERIFY(session);
    QVERIFY(session->source());
    QCOMPARE(session->deviceName(), QStringLiteral("test:0"));
    QCOMPARE(VyTWAINLibrary::instance()->session(), session);
    QVERIFY(!boxShown);
    VyTWAINLibrary::instance()->endSession();
    QVERIFY(!VyTWAINLibrary::instance()->session());
}

void TestTWAINLibrary::closingTheChoiceCancels()
{
    m_device.configure({{"number_of_devices", "2"}});
    QStringList choices;
    whenShown<VyMessageChoiceBox>(
            [](VyMessageChoiceBox *) { return true; },
            [&choices](VyMessageChoiceBox *p_box) {
                // The wildcard matches every entry of the list. The texts are copied here, while
                // the box exists, and compared after openSession() has returned.
                for (QListWidgetItem *item : p_box->findChild<QListWidget *>()->findItems("*", Qt::MatchWildcard))
                    choices << item->text();
                // Closes the box by its title bar instead of a button in the box; the library has
                // to treat that as a cancelled choice and hold no session.
                p_box->titlebar()->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
            });
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    QCOMPARE(error, int(VyTWAINLibrary::SelectionCancelled));
    QVERIFY(!session);
    QVERIFY(!VyTWAINLibrary::instance()->session());
    QCOMPARE(choices, QStringList({"Noname frontend-tester (test:0)", "Noname frontend-tester (test:1)"}));
    QVERIFY(VyTWAINLibrary::errorMessage(error).isEmpty()); // cancelling is not reported
}

void TestTWAINLibrary::choosingTheSecondDevice()
{
    m_device.configure({{"number_of_devices", "2"}});
    whenShown<VyMessageChoiceBox>([](VyMessageChoiceBox *) { return true; },
                                  [](VyMessageChoiceBox *p_box) {
                                      // Rows count from 0, so row 1 is the second entry, test:1.
                                      // The row has to be current before the click, because the
                                      // click ends the choice.
                                      p_box->findChild<QListWidget *>()->setCurrentRow(1);
                                      p_box->okButton()->click();
                                  });
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    QCOMPARE(error, int(VyTWAINLibrary::NoError));
    QVERIFY(session);
    QCOMPARE(session->deviceName(), QStringLiteral("test:1"));
}

void TestTWAINLibrary::secondOpenSessionKeepsTheFirst()
{
    // Outside the child process the test ends here with the outcome of runInChildProcess(); the
    // lines below run only where inChildProcess() is true. The other scanning tests start the same
    // way.
    if (!inChildProcess())
        return runInChildProcess();
    VyTWAINLibrary *library = VyTWAINLibrary::instance();
    int error = -1;
    const QSharedPointer<VyTWAINSession> first = library->openSession(&error);
    QVERIFY(first);
    // The same error variable is used again, so the comparison below sees the answer to the second
    // call. The refusal must leave the first session in place as the library's own.
    const QSharedPointer<VyTWAINSession> second = library->openSession(&error);
    QCOMPARE(error, int(VyTWAINLibrary::SessionHeld));
    QVERIFY(!second);
    QCOMPARE(library->session(), first);
    // The held device still works.
    QVERIFY(sane_get_option_descriptor(first->source(), 0));
    // Reading an option shows that the handle is still open; a whole page shows that the device
    // can still scan after the refused call.
    const ThreadRun run = runScanThread(first->source(), false);
    QCOMPARE(run.pages.size(), 1);
}

void TestTWAINLibrary::noDevice()
{
    m_device.configureWithoutDevices();
    int error = -1;
    QVERIFY(!VyTWAINLibrary::instance()->openSession(&error));
    QCOMPARE(error, int(VyTWAINLibrary::NoDevice));
    QCOMPARE(VyTWAINLibrary::errorMessage(error), QStringLiteral("No scanner device available."));
}

void TestTWAINLibrary::conversionMatchesTestPicture_data()
{
    // The reference is scanimage's file of the same device settings, except
    // where scanimage cannot write a mode: one-bit colour is compared with
    // the eight-bit scan of the black and white grid. scanimage writes
    // three-pass and hand-scanner pages only as PNM.
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<Settings>("reference");
    QTest::addColumn<QString>("format");
    // The escaped quotes are part of the value, as they are for the status names in the tests of
    // failing reads.
    const QString pattern = QStringLiteral("\"Color pattern\"");
    QTest::newRow("1-bit grey grid") << Settings {{"depth", "1"}} << Settings {} << "png";
    QTest::newRow("8-bit grey pattern") << Settings {{"test-picture", pattern}} << Settings {} << "png";
    QTest::newRow("16-bit grey pattern") << Settings {{"depth", "16"}, {"test-picture", pattern}} << Settings {}
                                         << "png";
    QTest::newRow("1-bit colour grid") << Settings {{"mode", "Color"}, {"depth", "1"}} << Settings {{"depth", "8"}}
                                       << "png";
    QTest::newRow("8-bit colour pattern")
            << Settings {{"mode", "Color"}, {"test-picture", pattern}} << Settings {} << "png";
    QTest::newRow("16-bit colour pattern")
            << Settings {{"mode", "Color"}, {"depth", "16"}, {"test-picture", pattern}} << Settings {} << "png";
    QTest::newRow("three-pass colour pattern") << Settings {{"mode", "Color"},
                                                            {"three-pass", "true"},
                                                            {"three-pass-order", "GBR"},
                                                            {"test-picture", pattern}}
                                               << Settings {} << "pnm";
    QTest::newRow("unknown height (hand scanner)") << Settings {{"hand-scanner", "true"}} << Settings {} << "pnm";
    QTest::newRow("row padding") << Settings {{"mode", "Color"}, {"ppl-loss", "7"}, {"test-picture", pattern}}
                                 << Settings {} << "png";
}

void TestTWAINLibrary::conversionMatchesTestPicture()
{
    // The check for scanimage further down thus also happens in the child, once for each data row.
    if (!inChildProcess())
        return runInChildProcess();
    QFETCH(Settings, settings);
    QFETCH(Settings, reference);
    QFETCH(QString, format);
    const QString scanimage = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
    if (scanimage.isEmpty())
        QSKIP("SANE's scanimage is not installed");
    m_device.configure(settings);
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    QVERIFY(session);
    const ThreadRun run = runScanThread(session->source(), false);
    // The session ends before the settings are rewritten and before scanimage opens the same
    // device in a process of its own.
    VyTWAINLibrary::instance()->endSession();
    QCOMPARE(run.status, int(SANE_STATUS_GOOD));
    QCOMPARE(run.pages.size(), 1);

    // The same picture as SANE's own front end saves it.
    Settings referenceSettings = settings;
    // The reference settings are laid over the scanned ones key by key, and an empty reference
    // repeats the same scan. For the one-bit colour row, mode=Color and depth=1 overlaid with
    // depth=8 give mode=Color and depth=8.
    for (auto it = reference.cbegin(); it != reference.cend(); ++it)
        referenceSettings[it.key()] = it.value();
    m_device.configure(referenceSettings);
    QProcess process;
    // scanimage writes the picture to its standard output, where it is read below. The format goes
    // to both scanimage and the decoder, so the two have to agree on its name.
    QVERIFY(runToNormalEnd(process, scanimage, {"-d", "test:0", "--format=" + format}));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray picture = process.readAllStandardOutput();
    const QImage expected = QImage::fromData(picture, format.toLatin1());
    QVERIFY(!expected.isNull());
    QCOMPARE(run.pages.first().size(), expected.size());
    // The two images may store their pixels differently, for example as one bit or as grey, so
    // both are brought to eight bits per channel first. For the 16-bit rows this means that
    // differences in the lower bits do not count.
    QCOMPARE(run.pages.first().convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    // The image stores whole dots per metre: 25 / 0.0254 = 984.25, kept as 984.
    QCOMPARE(run.pages.first().dotsPerMeterX(), 984); // 25 dpi
}

void TestTWAINLibrary::feederScansUntilEmpty()
{
    if (!inChildProcess())
        return runInChildProcess();
    m_device.configure({{"resolution", "10.0"}});
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    QVERIFY(session);
    // Two things have to agree: this option makes the device take pages from its feeder, and the
    // true passed to runScanThread() tells the scan thread to expect more than one page.
    QVERIFY(setSource(session->source(), "Automatic Document Feeder"));
    const ThreadRun run = runScanThread(session->source(), true);
    QCOMPARE(run.pages.size(), 10); // the test feeder empties after ten
    // An emptied feeder is the normal end of a run, so it must show neither an error status nor a
    // problem text.
    QCOMPARE(run.status, int(SANE_STATUS_GOOD));
    QVERIFY(run.problem.isEmpty());
}

void TestTWAINLibrary::jamEndsTheRun()
{
    if (!inChildProcess())
        return runInChildProcess();
    // Makes the device's reads report a jam. The page under way must not be delivered, and the
    // thread has to hand on the status unchanged.
    m_device.configure({{"read-status-code", "\"SANE_STATUS_JAMMED\""}});
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    QVERIFY(session);
    const ThreadRun run = runScanThread(session->source(), false);
    QCOMPARE(run.pages.size(), 0);
    QCOMPARE(run.status, int(SANE_STATUS_JAMMED));
}

void TestTWAINLibrary::cancelKeepsFinishedPages()
{
    if (!inChildProcess())
        return runInChildProcess();
    m_device.configure({{"resolution", "10.0"}});
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    QVERIFY(session);
    QVERIFY(setSource(session->source(), "Automatic Document Feeder"));
    // The last argument cancels from within the first page's handler. The feeder would give ten
    // pages, so a single page with SANE_STATUS_CANCELLED shows that the request ended the run and
    // that the finished page was kept.
    const ThreadRun run = runScanThread(session->source(), true, true);
    QCOMPARE(run.pages.size(), 1);
    QCOMPARE(run.status, int(SANE_STATUS_CANCELLED));
}

void TestTWAINLibrary::acquire_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<bool>("scan");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("pages");
    // A null message means that no message box is expected; acquire() then arms no watcher for
    // one.
    QTest::addColumn<QString>("message");
    QTest::newRow("scan a page") << Settings {} << true << int(VyTWAINAcquisition::Done) << 1 << QString();
    QTest::newRow("cancel before scanning")
            << Settings {} << false << int(VyTWAINAcquisition::Cancelled) << 0 << QString();
    QTest::newRow("a jam is shown") << Settings {{"read-status-code", "\"SANE_STATUS_JAMMED\""}} << true
                                    << int(VyTWAINAcquisition::Failed) << 0
                                    << QStringLiteral("Image acquisition failed.\nDocument feeder jammed");
    QTest::newRow("a lost device is shown")
            << Settings {{"read-status-code", "\"SANE_STATUS_IO_ERROR\""}} << true << int(VyTWAINAcquisition::Failed)
            << 0 << QStringLiteral("Image acquisition failed.\nError during device I/O");
    // SANE_STATUS_EOF is SANE's normal mark for the end of a page's data, so no error status tells
    // that this page was cut short. It has to be noticed from the data that is missing.
    QTest::newRow("a page cut short is dropped and shown")
            << Settings {{"read-status-code", "\"SANE_STATUS_EOF\""}} << true << int(VyTWAINAcquisition::Failed) << 0
            << QStringLiteral("Image acquisition failed.\nThe scanner sent an incomplete page.");
}

void TestTWAINLibrary::acquire()
{
    QFETCH(Settings, settings);
    QFETCH(bool, scan);
    QFETCH(int, result);
    QFETCH(int, pages);
    QFETCH(QString, message);
    // Only the rows that scan go to a child process; the row that cancels before scanning runs
    // right here.
    if (scan && !inChildProcess())
        return runInChildProcess();
    m_device.configure(settings);
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    QVERIFY(session);

    QString shown;
    // Both watchers are armed before acquire(), which blocks until the scan window is done. The
    // first one presses Scan or Cancel, depending on the row.
    whenShown<VyCustomTitlebarWindow>(
            [](VyCustomTitlebarWindow *p_window) { return scannerDialog(p_window) != nullptr; },
            [scan](VyCustomTitlebarWindow *p_window) {
                VyScannerDialog *dialog = scannerDialog(p_window);
                (scan ? dialog->scanButton() : dialog->cancelButton())->click();
            });
    if (!message.isNull())
        whenShown<VyMessageBox>([](VyMessageBox *) { return true; },
                                [&shown](VyMessageBox *p_box) {
                                    // The text is copied before the click on OK closes the box.
                                    shown = p_box->findChild<QLabel *>(QStringLiteral("textLabel"))->text();
                                    p_box->button(VyMessageBox::Ok)->click();
                                });
    QList<QImage> stored;
    const int outcome =
            VyTWAINAcquisition::acquire(session, nullptr, [&stored](const QImage &p_page) { stored.append(p_page); });
    QCOMPARE(outcome, result);
    QCOMPARE(stored.size(), pages);
    QCOMPARE(shown, message);
}

void TestTWAINLibrary::cancelInTheWindowKeepsFinishedPages()
{
    if (!inChildProcess())
        return runInChildProcess();
    // Slow reads: the cancel lands while the feeder is still busy.
    m_device.configure({{"resolution", "10.0"}, {"read-delay", "true"}, {"read-delay-duration", "200000"}});
    int error = -1;
    const QSharedPointer<VyTWAINSession> session = VyTWAINLibrary::instance()->openSession(&error);
    QVERIFY(session);
    // Set by the window watcher before it presses Scan, and so before the first page can reach the
    // callback that uses it.
    VyScannerDialog *dialog = nullptr;
    whenShown<VyCustomTitlebarWindow>(
            [](VyCustomTitlebarWindow *p_window) { return scannerDialog(p_window) != nullptr; },
            [&dialog](VyCustomTitlebarWindow *p_window) {
                dialog = scannerDialog(p_window);
                QVERIFY(VyScannerDialog::isFeederSource(QStringLiteral("Automatic Document Feeder")));
                dialog->sourceComboBox()->setCurrentText(QStringLiteral("Automatic Document Feeder"));
                dialog->scanButton()->click();
            });
    QList<QImage> stored;
    const int outcome = VyTWAINAcquisition::acquire(session, nullptr, [&](const QImage &p_page) {
        stored.append(p_page);
        // The click is posted to the event loop, so it lands after this callback has returned and
        // the page is stored. Comparing with 1 posts it just once, however many pages follow.
        if (stored.size() == 1)
            QTimer::singleShot(0, dialog->cancelButton(), &QPushButton::click);
    });
    // A cancel with pages already stored counts as Done. The row of acquire_data() that cancels
    // before any page expects Cancelled instead.
    QCOMPARE(outcome, int(VyTWAINAcquisition::Done));
    // How many pages get through depends on timing, so a range is checked: at least the one that
    // triggered the cancel, and fewer than the ten at which the feeder runs empty.
    QVERIFY(stored.size() >= 1 && stored.size() < 10);
}

void TestTWAINLibrary::feederSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("feeder");
    QTest::newRow("ADF") << "ADF" << true;
    QTest::newRow("ADF Duplex") << "ADF Duplex" << true;
    QTest::newRow("Automatic Document Feeder") << "Automatic Document Feeder" << true;
    QTest::newRow("Document Feeder") << "Document Feeder" << true;
    QTest::newRow("Flatbed") << "Flatbed" << false;
    QTest::newRow("Transparency Adapter") << "Transparency Adapter" << false;
    // Has the letters a, d and f in that order but not side by side, and must not count as a
    // feeder.
    QTest::newRow("Readafter") << "Readafter" << false;
}

void TestTWAINLibrary::feederSources()
{
    QFETCH(QString, source);
    QFETCH(bool, feeder);
    // A static check on the name alone, which needs neither a device nor a session.
    QCOMPARE(VyScannerDialog::isFeederSource(source), feeder);
}

QTEST_MAIN(TestTWAINLibrary)
#include "tst_twainlibrary.moc"
