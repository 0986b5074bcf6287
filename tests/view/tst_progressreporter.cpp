/*
 * Checks progress reporting at two levels: how a reporter limits and throttles its value, seen
 * through a subclass that only counts its reports, and what the popup window shows while a
 * VyPDFGeneralProgressReporter is fed with values. Slots ending in _data fill the table from which
 * the slot of the same name is run once per row. The popup tests show a parent widget first,
 * because the window is placed and opened relative to it.
 */
#include "VyPDFGeneralProgressReporter.h"
#include "VyProgressReportInterface.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <QtTest>

namespace {

class CountingReporter : public VyProgressReportInterface
{
public:
    using VyProgressReportInterface::VyProgressReportInterface;
    int reports = 0;

protected:
    void report() override { ++reports; }
};

// Counts how often a widget is shown.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    bool eventFilter(QObject *, QEvent *p_event) override
    {
        if (p_event->type() == QEvent::Show)
            ++shows;
        // False lets the event go on to the widget; the filter only watches, so the popup behaves
        // as it would without it.
        return false;
    }
};

} // namespace

class TestProgressReporter : public QObject
{
    Q_OBJECT

private slots:
    void clamping_data();
    void clamping();
    void throttling();
    void unknownTotalShowsItemNumber();
    void knownTotalMovesBar();
    void shortOperationNeverShows();
    void placement_data();
    void placement();
};

void TestProgressReporter::clamping_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("above maximum") << 100 << 150 << 100;
    QTest::newRow("negative") << 100 << -5 << 0;
    QTest::newRow("inside") << 100 << 42 << 42;
    // A maximum of 0 or below means an unknown total: there is no upper limit, but negative values
    // are still raised to 0.
    QTest::newRow("unknown total counts up") << 0 << 5 << 5;
    QTest::newRow("unknown total, negative") << -1 << -3 << 0;
}

void TestProgressReporter::clamping()
{
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, stored);
    CountingReporter reporter(maximum);
    reporter.setThrottling(true, QTime(0, 0)); // report on every change
    reporter.setValue(value);
    QCOMPARE(reporter.value(), stored);
    const int reports = reporter.reports;
    reporter.setValue(value); // unchanged: nothing reported
    QCOMPARE(reporter.reports, reports);
    reporter.advance(1);
    // With a known total advance() stops at the maximum: 100 stays 100, 42 becomes 43. With an
    // unknown one it goes on counting, 5 to 6.
    QCOMPARE(reporter.value(), maximum > 0 ? qMin(stored + 1, maximum) : stored + 1);
}

void TestProgressReporter::throttling()
{
    CountingReporter reporter(100);
    reporter.setThrottling(true, QTime(0, 0).addSecs(3600));
    // The QTime is read as a length of time counted from midnight, so one hour gives 3600000 ms
    // and the ten quick changes below all fall inside it.
    QCOMPARE(reporter.intervalMs(), 3600 * 1000);
    for (int i = 1; i <= 10; ++i)
        reporter.setValue(i);
    QCOMPARE(reporter.reports, 0);

    // Unthrottled, the base interface leaves reporting to its implementations.
    reporter.setThrottling(false, QTime(0, 0));
    reporter.setValue(50);
    QCOMPARE(reporter.reports, 0);

    // A 1 ms interval lets a report through once the clock moved on.
    reporter.setThrottling(true, QTime(0, 0).addMSecs(1));
    int value = 50;
    // Each poll sets a new value, since an unchanged one reports nothing. The remainder keeps it
    // between 0 and 99, below the maximum of 100, however long the polling lasts.
    QTRY_VERIFY_WITH_TIMEOUT((reporter.setValue(++value % 100), reporter.reports > 0), 5000);
}

void TestProgressReporter::unknownTotalShowsItemNumber()
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    VyPDFGeneralProgressReporter reporter(&parent, QStringLiteral("Working"), 0, 0.0, Qt::AlignCenter, false,
                                          QString());
    VyProgressPopup &popup = reporter.popup();
    QVERIFY(popup.exists());
    QVERIFY(popup.window()->isVisible()); // no delay
    QCOMPARE(popup.window()->windowModality(), Qt::ApplicationModal);
    reporter.setValue(1);
    // The label counts items from one while the value counts from zero, so value 1 reads as item
    // 2. Going back to 0 further down must be followed as well.
    QCOMPARE(popup.label()->text(), QStringLiteral("Working (2)"));
    QCOMPARE(popup.progressBar()->maximum(), 0); // busy indicator
    reporter.setValue(2);
    QCOMPARE(popup.label()->text(), QStringLiteral("Working (3)"));
    reporter.setValue(0);
    QCOMPARE(popup.label()->text(), QStringLiteral("Working (1)"));
}

void TestProgressReporter::knownTotalMovesBar()
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    VyPDFGeneralProgressReporter reporter(&parent, QStringLiteral("Saving"), 4, 0.0, Qt::AlignCenter, true,
                                          QStringLiteral("Title"));
    VyProgressPopup &popup = reporter.popup();
    QCOMPARE(popup.window()->windowTitle(), QStringLiteral("Title"));
    reporter.setValue(1);
    QCOMPARE(popup.progressBar()->maximum(), VyProgressPopup::BarRange);
    // One item of four is a quarter of the way, and four of four must fill the bar exactly. With a
    // known total the label stays free of item numbers.
    QCOMPARE(popup.progressBar()->value(), 25000);
    reporter.setValue(4);
    QCOMPARE(popup.progressBar()->value(), VyProgressPopup::BarRange);
    QCOMPARE(popup.label()->text(), QStringLiteral("Saving"));
}

void TestProgressReporter::shortOperationNeverShows()
{
    QWidget parent;
    parent.show();
    // Lives outside the inner block so that it is still watching while the reporter is destroyed.
    // Counting Show events also catches a popup that flashes up and is gone before visibility is
    // checked.
    ShowCounter counter;
    {
        VyPDFGeneralProgressReporter reporter(&parent, QStringLiteral("Quick"), 10, 3600000.0, Qt::AlignCenter, false,
                                              QString());
        QVERIFY(reporter.popup().window());
        reporter.popup().window()->installEventFilter(&counter);
        for (int i = 1; i <= 10; ++i)
            reporter.setValue(i);
        QVERIFY(!reporter.popup().window()->isVisible());
    }
    QCOMPARE(counter.shows, 0);
}

void TestProgressReporter::placement_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QPoint>("offset");
    // Parent of 600 x 400.
    QTest::newRow("top left") << int(Qt::AlignLeft | Qt::AlignTop) << QPoint(0, 0);
    // Bottom right leaves 600 - 400 = 200 by 400 - 335 = 65 pixels for the popup. Half of the
    // offset (400, 335) is 200 and 167.5, the latter expected as 168.
    QTest::newRow("centred") << int(Qt::AlignHCenter | Qt::AlignVCenter) << QPoint(200, 168);
    QTest::newRow("bottom right") << int(Qt::AlignRight | Qt::AlignBottom) << QPoint(400, 335);
}

void TestProgressReporter::placement()
{
    QFETCH(int, flags);
    QFETCH(QPoint, offset);
    QWidget parent;
    // The parent sits away from the screen's origin, so a popup placed by the bare offset, without
    // mapping it to global coordinates, would be found out.
    parent.setGeometry(50, 60, 600, 400);
    parent.show();
    VyProgressPopup popup(&parent, 0.0, flags, false);
    popup.show(QStringLiteral("Label"), QString());
    QVERIFY(popup.window()->isVisible());
    QCOMPARE(popup.window()->size(), QSize(VyProgressPopup::Width, VyProgressPopup::Height));
    QCOMPARE(popup.window()->pos(), parent.mapToGlobal(offset));
    popup.close();
    QVERIFY(!popup.exists());
}

QTEST_MAIN(TestProgressReporter)
#include "tst_progressreporter.moc"
