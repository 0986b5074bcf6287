// Settings dialog figures: the dialog built and shown in its title-bar
// window, one tick of its change timer (the controls written into the
// working copy and compared twice), and the open views laid out again after
// it has closed, with 20 documents open. See docs/performance.md.

#include "BenchStats.h"
#include "VyApplication.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "VySettingsWidget.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double msSince(const QElapsedTimer &p_clock)
{
    return p_clock.nsecsElapsed() / 1e6;
}

void print(const char *p_what, const std::vector<double> &p_times, double p_limit)
{
    const bench::Stats s = bench::stats(p_times);
    std::printf("%-34s median %8.3f ms  p95 %8.3f ms  max %8.3f ms  (limit %.0f ms)\n", p_what, s.median, s.p95, s.max,
                p_limit);
}

} // namespace

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    VyApplication app(argc, argv);
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    app.setSettings(new VySettings());

    // The dialog: built, put into its window, shown and laid out.
    std::vector<double> shown;
    for (int i = 0; i < runs + 1; ++i) {
        QElapsedTimer clock;
        clock.start();
        VyCustomTitlebarWindow *window = newModalToolWindow(nullptr, QStringLiteral("Settings"));
        window->setWindowModality(Qt::NonModal);
        auto *widget = new VySettingsWidget;
        window->setCentralWidget(widget);
        window->show();
        QCoreApplication::processEvents();
        if (i > 0) // the first run loads the icons and fonts
            shown.push_back(msSince(clock));
        delete window;
    }

    // One change-timer tick with a difference to the store.
    std::vector<double> ticks;
    {
        VySettingsWidget widget;
        app.settings()->setValue(QStringLiteral("view/page_gap"), 40);
        for (int i = 0; i < runs * 10; ++i) {
            QElapsedTimer clock;
            clock.start();
            widget.onSettingsChangedTimerTimeout();
            ticks.push_back(msSince(clock));
        }
        app.settings()->setValue(QStringLiteral("view/page_gap"), 10);
    }

    // 20 open documents of 50 pages laid out again after a new page gap.
    std::vector<double> relayout;
    {
        VyMainWidget mainWidget;
        mainWidget.resize(1400, 900);
        mainWidget.show();
        QList<VyPDFDocumentView *> views;
        for (int d = 0; d < 20; ++d) {
            auto *view = new VyPDFDocumentView(nullptr, new VyPDFDocument(QStringLiteral("d%1").arg(d), 595, 842, 50),
                                               mainWidget.commandManager());
            mainWidget.addDocumentView(view);
            views << view;
        }
        QCoreApplication::processEvents();
        for (int i = 0; i < runs; ++i) {
            app.settings()->setValue(QStringLiteral("view/page_gap"), 10 + (i % 2) * 30);
            QElapsedTimer clock;
            clock.start();
            mainWidget.applyViewSettings();
            for (VyPDFDocumentView *view : views)
                view->currentSingleView()->pageLayout();
            relayout.push_back(msSince(clock));
        }
    }

    print("dialog shown", shown, 150);
    print("change-timer tick", ticks, 2);
    print("20 views laid out again", relayout, 100);
    VyPDFLibrary::instance()->shutdown();
    return 0;
}
