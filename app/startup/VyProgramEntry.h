#pragma once

// Wiring of the program entry: the libraries started behind the splash
// screen (engine, fonts, scanner), the text layout the document model uses
// and the widget kit's title-bar window. Only the program (and tests that run it)
// include this header; it needs the document and widget libraries, which sit beside and above the application library.

#include "VyCustomTitlebarWindow.h"
#include "VyFTLibrary.h"
#include "VyPDFLibrary.h"
#include "VyPDFTextLayout.h"
#include "VyTWAINLibrary.h"
#include "startup/VyMain.h"
#include "startup/VyStartup.h"

namespace VyProgramEntry {

inline VyCustomTitlebarWindow *titlebarWindow(QWidget *p_window)
{
    return qobject_cast<VyCustomTitlebarWindow *>(p_window);
}

inline void installHooks()
{
    VyStartup::libraryHooks().startEngine = []() { return VyPDFLibrary::instance()->initialize(); };
    VyStartup::libraryHooks().stopEngine = []() { VyPDFLibrary::instance()->shutdown(); };
    VyStartup::libraryHooks().startFonts = [](VyProgressReportInterface *p_progress) {
        VyFTLibrary::instance()->init(p_progress);
    };
    VyStartup::libraryHooks().stopFonts = []() { VyFTLibrary::instance()->shutdown(); };
    // The document model lays headers, footers, page numbers and
    // watermarks out through the text layer.
    VyPDFTextLayoutInterface::install(std::make_unique<VyPDFTextLayout>());
    // The scanner library opens no device when it is created; a scanner
    // session still open at shutdown is closed.
    VyStartup::libraryHooks().startScanner = []() { VyTWAINLibrary::instance(); };
    VyStartup::libraryHooks().closeScanner = []() { VyTWAINLibrary::instance()->closeSession(); };

    VyMain::WindowHooks &hooks = VyMain::windowHooks();
    hooks.createWindow = []() -> QWidget * { return new VyCustomTitlebarWindow(); };
    hooks.setCentralWidget = [](QWidget *p_window, QWidget *p_central) {
        titlebarWindow(p_window)->setCentralWidget(p_central);
    };
    hooks.showMaximized = [](QWidget *p_window) { titlebarWindow(p_window)->showCustomMaximized(QRect()); };
    hooks.isMaximized = [](QWidget *p_window) {
        return (titlebarWindow(p_window)->customWindowState() & VyWindowMaximized) != 0;
    };
    hooks.bringToFront = [](QWidget *p_window) { titlebarWindow(p_window)->bringToFront(); };
}

} // namespace VyProgramEntry
