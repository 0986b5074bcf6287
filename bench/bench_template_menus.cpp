// The Stamp and Sign menus over the largest template stores the program
// reads (64 MB each): 20 user stamps each of the largest box (14,400 pt),
// 64 text lines of 4,096 bytes and 64 shapes, beside the eleven built-in
// stamps, and 20 freehand signs, the points filling the store. Times reading each store, opening each menu
// (building its panel and showing it) and the first preview a stamp row
// draws when its tooltip is asked for. The menus should open within 100 ms.
// See docs/performance.md.
//
//     bench_template_menus

#include "VyPDFSignTemplate.h"
#include "VyPDFStampTemplate.h"
#include "VySigning.h"
#include "VyTemplateMenuItems.h"

#include "VyApplication.h"
#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyPDFLibrary.h"
#include "VyPDFTextLayout.h"

#include "BenchStats.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <vector>

namespace {

// The points of one template that fill a store of the largest size.
const int PointsPerTemplate = int((VyTemplateBounds::MaxStoreBytes / VyTemplateBounds::MaxRecords - 400 * 1000) / 16);

// Time since the clock was last started or restarted; reading it does not stop it.
double milliseconds(const QElapsedTimer &p_clock)
{
    return double(p_clock.nsecsElapsed()) / 1e6;
}

void print(const char *p_what, const std::vector<double> &p_times)
{
    const bench::Stats s = bench::stats(p_times);
    std::printf("%-52s median %8.2f ms  max %8.2f ms\n", p_what, s.median, s.max);
}

// A store of the most records, each written by p_write with its index.
template<typename Write>
bool writeStore(const QString &p_path, Write p_write)
{
    QFile file(p_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    // Set before the first value is written, as it decides how the Qt types after it are encoded.
    stream.setVersion(VyPDFSignTemplate::StreamVersion);
    // The count stands ahead of the records, so it must match the number the loop below writes.
    stream << qint32(VyTemplateBounds::MaxRecords);
    for (int i = 0; i < VyTemplateBounds::MaxRecords; ++i)
        p_write(stream, i);
    // A failed write leaves its mark in the stream's status, so one check after the loop covers
    // all the records.
    return stream.status() == QDataStream::Ok;
}

bool writeStampStore(const QString &p_path)
{
    // writeStore() sets the sign version for both kinds of store; should the two versions part,
    // the build stops here instead of a stamp store being written in the wrong one.
    static_assert(VyPDFStampTemplateManager::StreamVersion == VyPDFSignTemplate::StreamVersion, "one stream version");
    return writeStore(p_path, [](QDataStream &stream, int i) {
        VyPDFStampTemplate stamp(QStringLiteral("User stamp %1").arg(i), VyPDFStampTemplate::User);
        stamp.setSize(QSizeF(VyTemplateBounds::MaxSide, VyTemplateBounds::MaxSide));
        QList<VyPDFStampTemplateShape> shapes;
        // Shares the points out among the shapes. The division rounds down and one more is taken
        // off, so all shapes together stay at least MaxParts points below PointsPerTemplate.
        const int perShape = PointsPerTemplate / VyTemplateBounds::MaxParts - 1;
        for (int s = 0; s < VyTemplateBounds::MaxParts; ++s) {
            VyPDFStampTemplateShape shape;
            shape.stroke = true;
            shape.strokeWidth = 2;
            QVector<QPointF> polygon;
            // The remainders keep each point inside the 14,400 pt box, and s shifts each polygon
            // against the others: k = 3000 in shape 5 gives (3000, 6605), from 21,005 - 14,400.
            for (int k = 0; k < perShape; ++k)
                polygon.append(QPointF(k % 14400, (k * 7 + s) % 14400));
            shape.polygons = {polygon};
            shapes.append(shape);
        }
        stamp.setShapes(shapes);
        QList<VyPDFStampTemplateText> texts;
        for (int t = 0; t < VyTemplateBounds::MaxParts; ++t) {
            VyPDFStampTemplateText text;
            text.position = QPointF(10, 200 * t);
            // The letter takes one byte in UTF-8, so this many characters are exactly the most
            // bytes allowed.
            text.text = QString(VyTemplateBounds::MaxTextBytes, QLatin1Char('x'));
            text.size = 100;
            texts.append(text);
        }
        stamp.setTexts(texts);
        stamp.write(stream);
    });
}

bool writeSignStore(const QString &p_path)
{
    return writeStore(p_path, [](QDataStream &stream, int i) {
        VyPDFVectorSignTemplate sign(QStringLiteral("Freehand %1").arg(i));
        sign.setSize(QSizeF(VyTemplateBounds::MaxSide, VyTemplateBounds::MaxSide));
        QList<QPointF> stroke;
        // All points go into one stroke here, where the stamps spread them over many shapes. They
        // wrap in the same way: k = 5000 gives (5000, 600).
        for (int k = 0; k < PointsPerTemplate; ++k)
            stroke.append(QPointF(k % 14400, (k * 3) % 14400));
        sign.setStrokes({stroke});
        sign.setStrokeWidth(2);
        sign.write(stream, false);
    });
}

// Opens the button's menu and closes it again, p_runs times.
std::vector<double> openMenu(QToolButton &p_button, int p_runs)
{
    std::vector<double> times;
    for (int run = 0; run < p_runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        // popup() returns at once, unlike exec(), so the events it leaves behind are handled
        // before the clock is read; otherwise painting the menu would not be counted.
        p_button.menu()->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        times.push_back(milliseconds(clock));
        // Closed outside the timed part, with its events handled, so that the next run starts from
        // a closed menu.
        p_button.menu()->hide();
        QCoreApplication::processEvents();
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application is constructed, since Qt chooses its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VyApplication app(argc, argv);
    VyPDFLibrary::instance()->initialize();
    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders({{"/usr/share/fonts/truetype/liberation2", false}});
    VyFTLibrary::instance()->init(nullptr, sources);
    VyPDFTextLayout::install();
    QTemporaryDir dir;
    const QString stamps = dir.filePath("stamp.tmpl"), signs = dir.filePath("signs.tmpl");
    if (!writeStampStore(stamps) || !writeSignStore(signs)) {
        std::fprintf(stderr, "setup failed\n");
        return 1;
    }
    std::printf("stamp store %.1f MB, sign store %.1f MB\n", QFileInfo(stamps).size() / 1e6,
                QFileInfo(signs).size() / 1e6);

    QElapsedTimer clock;
    clock.start();
    // The clock is already running, so the figure for the stamp store includes this call.
    VySigning::install(&app);
    // The path is captured by value, so the factory does not depend on the local variable.
    app.setStampTemplateManagerFactory([stamps] { return std::make_shared<VyPDFStampTemplateManager>(stamps); });
    VyPDFStampTemplateManager *stampManager = app.stampTemplateManager();
    std::printf("reading the stamp store: %.1f ms, %d templates\n", milliseconds(clock), stampManager->count());
    clock.restart();
    // The list is loaded before it is handed out, so asking for it below returns it filled and the
    // reading falls within the timed span.
    app.setSignTemplateListFactory([signs] {
        auto list = std::make_shared<VyPDFSignTemplateList>(signs);
        list->load();
        return list;
    });
    VyPDFSignTemplateList *signList = app.signTemplateList();
    std::printf("reading the sign store: %.1f ms, %d templates\n", milliseconds(clock), signList->count());

    // Created once both template sources are in place, so the menus can show the stores written
    // above.
    VyStampCustomRibbonToolButton stampButton(nullptr, nullptr);
    VySignCustomRibbonToolButton signButton(nullptr, nullptr);
    const std::vector<double> stampTimes = openMenu(stampButton, 15), signTimes = openMenu(signButton, 15);
    // 31 rows are the 20 user stamps and the eleven built-in ones.
    print("opening the Stamp menu (31 rows)", stampTimes);
    print("opening the Sign menu (20 rows)", signTimes);

    // The first preview of the last user stamp, as its tooltip asks for it.
    stampButton.menu()->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    QToolButton *last = nullptr;
    // Records are numbered from 0, so "User stamp 19" is the last of 20. A button that already has
    // a tooltip is passed over, as its preview would no longer be the first.
    for (QToolButton *button : stampButton.menu()->findChildren<QToolButton *>())
        if (VyTemplateMenuPanel::templateName(button) == QStringLiteral("User stamp 19") && button->toolTip().isEmpty())
            last = button;
    if (last) {
        clock.restart();
        // Sent directly instead of waiting for the mouse to rest on the row, so the preview is
        // finished when sendEvent() returns and no tooltip delay enters the time.
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), last->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(last, &event);
        std::printf("first preview of a largest stamp: %.1f ms (%d bytes of tooltip)\n", milliseconds(clock),
                    last->toolTip().size());
    }
    stampButton.menu()->hide();
    // Judged by the medians, so a single slow opening shows up only in the printed maximum. The
    // times for reading the stores and for the preview do not affect the result. The exit code is
    // 1 if either menu is over the limit.
    const bool within = bench::stats(stampTimes).median <= 100 && bench::stats(signTimes).median <= 100;
    std::printf("menus open within 100 ms: %s\n", within ? "yes" : "no");
    return within ? 0 : 1;
}
