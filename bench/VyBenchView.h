#pragma once

// What the view benchmarks share: the view settings they run with and the
// host window, shown before any document opens (as the program's window
// is), so window-system and font start-up are not counted.

#include "VyPDFViewEnv.h"
#include "VySettings.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

// 100 % zoom, the floating single-page mode, the asynchronous renderer.
inline void vyBenchViewSettings()
{
    vyAppSettings()->setValue(QStringLiteral("view/render_async"), true);
    vyAppSettings()->setValue(QStringLiteral("view/default_view_mode"), 1);
    vyAppSettings()->setValue(QStringLiteral("view/default_zoom"), 0);
}

// Gives p_host a margin-less vertical layout, shows it at 1000 x 900 and
// waits until it is exposed.
inline void vyBenchShowHost(QWidget &p_host)
{
    QVBoxLayout *layout = new QVBoxLayout(&p_host);
    layout->setContentsMargins(0, 0, 0, 0);
    p_host.resize(1000, 900);
    p_host.show();
    while (!p_host.windowHandle() || !p_host.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
