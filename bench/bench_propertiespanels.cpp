// The bookmark properties panel over the navigation test document (100,000
// named destinations, 10,000 outline items, one in ten with a three-action
// chain): loading a bookmark with a chain and one with a named destination,
// and Apply of each (which writes everything and loads the bookmark again).
// No peer program edits outline targets, so the figures stand alone.
//
//   xvfb-run -a bench_propertiespanels [--runs R]     (default 3 runs)

#include "VyPDFBookmarkPropertiesSideMenu.h"
#include "VyPDFLibrary.h"
#include "VyPDFProperties.h"

#include "BenchStats.h"
#include "VyBenchNavDocument.h"

#include <vypdf_nav.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The first child of every top-level item (a chain) and the second (a
// named destination).
void collectItems(FPDF_DOCUMENT p_doc, std::vector<FPDF_BOOKMARK> &p_chains, std::vector<FPDF_BOOKMARK> &p_named)
{
    VyPDFEngineLocker locker;
    for (FPDF_BOOKMARK top = FPDFBookmark_GetFirstChild(p_doc, nullptr); top;
         top = FPDFBookmark_GetNextSibling(p_doc, top)) {
        FPDF_BOOKMARK first = FPDFBookmark_GetFirstChild(p_doc, top);
        if (!first)
            continue;
        p_chains.push_back(first);
        if (FPDF_BOOKMARK second = FPDFBookmark_GetNextSibling(p_doc, first))
            p_named.push_back(second);
    }
}

// Milliseconds of each load, and of each Apply after it.
void timeItems(VyPDFBookmarkPropertiesSideMenu &p_panel, FPDF_DOCUMENT p_doc, const std::vector<FPDF_BOOKMARK> &p_items,
               std::vector<double> &p_loads, std::vector<double> &p_applies)
{
    for (FPDF_BOOKMARK item : p_items) {
        VyPDFBookmarkProperties properties(p_doc, 100, nullptr, item);
        QElapsedTimer clock;
        clock.start();
        p_panel.setProperties(&properties);
        p_loads.push_back(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        clock.restart();
        p_panel.on_applyButton_clicked();
        p_applies.push_back(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        p_panel.setProperties(nullptr);
    }
}

void print(const char *p_what, const std::vector<double> &p_times)
{
    const bench::Stats s = bench::stats(p_times);
    std::printf("%s: median %.2f ms, p95 %.2f ms, longest %.2f ms (%zu)\n", p_what, s.median, s.p95, s.max,
                p_times.size());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    const QByteArray bytes = vyBenchNavDocument();
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument(bytes.constData(), bytes.size(), nullptr);
    if (!doc)
        return 1;
    std::vector<FPDF_BOOKMARK> chains, named;
    collectItems(doc, chains, named);
    std::vector<double> chainLoads, chainApplies, namedLoads, namedApplies;
    {
        VyPDFBookmarkPropertiesSideMenu panel(nullptr, nullptr);
        panel.resize(320, 900);
        panel.show();
        for (int run = 0; run < runs; ++run) {
            timeItems(panel, doc, chains, chainLoads, chainApplies);
            timeItems(panel, doc, named, namedLoads, namedApplies);
        }
    }
    print("load, chain of three actions", chainLoads);
    print("load, named destination", namedLoads);
    print("Apply, chain of three actions", chainApplies);
    print("Apply, named destination", namedApplies);
    FPDF_CloseDocument(doc);
    VyPDFLibrary::instance()->shutdown();
    return 0;
}
