// The named-destination chooser over 100,000 names in a balanced name tree
// (the document also holds 10,000 outline items and 2,000 links): all names
// in the list, the longest hand-over on the GUI thread, and a close in the
// middle of the run; beside it "pdfinfo -dests big.pdf > /dev/null".
//
//   xvfb-run -a bench_destedit [--runs R]     (default 3 runs; medians)
//
// BENCH_VERBOSE=1 prints every hand-over's milliseconds.

#include "VyPDFLibrary.h"
#include "VyPDFNamedDestSelectionWidget.h"

#include "BenchStats.h"
#include "VyTestPdfWriter.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Times the queued calls (the hand-overs) delivered to one object.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    // Qt passes each event it delivers through here. A queued call arrives as a MetaCall event,
    // while a directly connected slot runs without one, so only work posted to the target's event
    // queue is timed. Other events go straight on without a clock.
    bool notify(QObject *p_receiver, QEvent *p_event) override
    {
        if (p_receiver != target || p_event->type() != QEvent::MetaCall)
            return QApplication::notify(p_receiver, p_event);
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(p_receiver, p_event);
        handOvers.push_back(clock.nsecsElapsed() / 1e6);
        return result;
    }
    // Null stops the timing, since no receiver then matches.
    QObject *target = nullptr;
    // Milliseconds, one entry per queued call in order of delivery.
    std::vector<double> handOvers;
};

// Builds the document in memory: 100 pages with 20 links each give the 2,000 links, and 100 top
// outline items with 99 children each give the 10,000 items.
QByteArray bigDocument()
{
    VyTestPdfWriter pdf;
    for (int p = 0; p < 100; ++p) {
        const int page = pdf.addPage("/MediaBox [0 0 612 792]");
        for (int i = 0; i < 20; ++i)
            pdf.addAnnotation(page, "/Subtype /Link /Rect [10 " + QByteArray::number(10 + i * 30) + " 60 "
                                            + QByteArray::number(30 + i * 30) + "] /Dest [%P0% /Fit]");
    }
    QList<QPair<QByteArray, QByteArray>> names;
    // Padding to six digits makes byte order equal numeric order, the order a name tree's keys
    // need: dest000099 sorts before dest000100. Name 250 points to page index 50.
    for (int i = 0; i < 100000; ++i)
        names << qMakePair("dest" + QByteArray::number(i).rightJustified(6, '0'),
                           "[%P" + QByteArray::number(i % 100) + "% /XYZ 0 792 0]");
    QByteArray shape;
    QMap<QByteArray, QByteArray> extras;
    // The shape string reads T0(I0_0,I0_1,...),T1(...), with the children of an item in its
    // brackets. Only the children get extras, keyed by their title.
    for (int t = 0; t < 100; ++t) {
        shape += (t ? "," : "") + QByteArray("T") + QByteArray::number(t) + '(';
        for (int c = 0; c < 99; ++c) {
            const QByteArray title = "I" + QByteArray::number(t) + "_" + QByteArray::number(c);
            shape += (c ? "," : "") + title;
            // Children 0, 10, up to 90 carry a GoTo action with a chain of two further actions;
            // the others name a destination directly. Item I2_5 gets 2 * 99 + 5, dest000203. The
            // highest number is 9899, so each name used exists in the tree.
            extras[title] = c % 10 == 0 ? "/A << /S /GoTo /D (dest000001) /Next [<< /S /JavaScript /JS (1) >> "
                                          "<< /S /Named /N /NextPage >>] >>"
                                        : "/Dest (dest" + QByteArray::number(t * 99 + c).rightJustified(6, '0') + ")";
        }
        shape += ')';
    }
    const int outline = pdf.addOutline(shape, extras);
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(outline) + " /Names << /Dests "
                          + VyTestPdfWriter::ref(pdf.addNameTree(names, 100)) + " >>");
    return pdf.build();
}

double median(std::vector<double> v)
{
    return bench::stats(std::move(v)).median;
}

} // namespace

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    int runs = 3;
    // The bound keeps argv[i + 1] valid. A value that is not a number reads as 0 and is raised to
    // 1, so the medians have a sample.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pdf"));
    {
        // The inner scope closes the file, which flushes its buffer before the engine opens it by
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bigDocument()) < 0)
            return 1;
    }
    const QByteArray local = path.toLocal8Bit();
    FPDF_DOCUMENT doc = FPDF_LoadDocument(local.constData(), nullptr);
    if (!doc)
        return 1;

    std::vector<double> all, longest, typical, closes, peer;
    int count = 0;
    for (int run = 0; run < runs; ++run) {
        // All names, with each hand-over timed.
        QElapsedTimer clock;
        // Started before the constructor, so the total covers building and showing the chooser as
        // well as filling the list.
        clock.start();
        auto *chooser = new VyPDFNamedDestSelectionWidget(nullptr, doc);
        app.target = chooser;
        // Each run's median and maximum must come from its own hand-overs.
        app.handOvers.clear();
        chooser->show();
        QListWidget *list = chooser->namedDestsListWidget();
        // The hand-overs arrive only while events are processed. After 30 seconds the loop gives
        // up, and the count printed at the end then shows fewer than 100,000 names.
        while (list->count() < 100000 && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        all.push_back(clock.nsecsElapsed() / 1e6);
        count = list->count();
        longest.push_back(bench::stats(app.handOvers).max);
        typical.push_back(bench::stats(app.handOvers).median);
        if (std::getenv("BENCH_VERBOSE"))
            for (double t : app.handOvers)
                std::printf("%.2f ", t);
        app.target = nullptr;
        delete chooser;

        // A close after the first hand-over.
        chooser = new VyPDFNamedDestSelectionWidget(nullptr, doc);
        chooser->show();
        // The slot runs inside the insertion itself, so the close comes while names are still
        // being handed over. Having the chooser as context ends the connection when it is deleted.
        QObject::connect(chooser->namedDestsListWidget()->model(), &QAbstractItemModel::rowsInserted, chooser,
                         [&, chooser] {
                             // Further rows inserted after the close must not close again or add a
                             // second sample.
                             if (!chooser->isCancelled()) {
                                 QElapsedTimer c;
                                 c.start();
                                 chooser->close();
                                 closes.push_back(c.nsecsElapsed() / 1e6);
                             }
                         });
        while (!chooser->isCancelled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        delete chooser;

        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        // Without pdfinfo the peer list stays empty and its line is left out of the report.
        if (!pdfinfo.isEmpty()) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            // Restarted before the launch, so the figure includes process start-up.
            clock.restart();
            process.start(pdfinfo, {QStringLiteral("-dests"), path});
            process.waitForFinished(60000);
            peer.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    FPDF_CloseDocument(doc);
    std::printf("chooser: %d names in %.0f ms, hand-over median %.1f ms, longest %.1f ms, close mid-run %.1f ms\n",
                count, median(all), median(typical), median(longest), median(closes));
    if (!peer.empty())
        std::printf("pdfinfo -dests big.pdf > /dev/null: %.0f ms\n", median(peer));
    VyPDFLibrary::instance()->shutdown();
    return 0;
}
