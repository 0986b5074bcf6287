#pragma once

// Puts the main widget into the program's main window: the start-up creates
// it inside the title-bar window, adds its title-bar buttons, hands it the
// files of a later start, and routes the main window's shortcuts to its
// command actions. Only the program entry (and tests that run it) include
// this header, after VyProgramEntry::installHooks.

#include "VyApplication.h"
#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyMainWidget.h"
#include "startup/VyMain.h"

namespace VyMainWindowEntry {

inline void installHooks()
{
    VyMain::WindowHooks &hooks = VyMain::windowHooks();
    hooks.createMainWidget = [](QWidget *p_window) -> QWidget * {
        // The application object exists from here on.
        if (VyApplication *app = VyApplication::instance()) {
            app->setShortcutDispatch(&keySequencesForKeyEvent,
                                     [](QWidget *p_mainWidget, const QKeySequence &p_sequence) {
                                         auto *mainWidget = qobject_cast<VyMainWidget *>(p_mainWidget);
                                         return mainWidget && mainWidget->triggerShortcut(p_sequence);
                                     });
        }
        return new VyMainWidget(p_window);
    };
    const auto setCentral = hooks.setCentralWidget;
    hooks.setCentralWidget = [setCentral](QWidget *p_window, QWidget *p_central) {
        if (setCentral)
            setCentral(p_window, p_central);
        else
            p_central->setParent(p_window);
        if (auto *mainWidget = qobject_cast<VyMainWidget *>(p_central)) {
            mainWidget->addTitlebarToolButtons();
            if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(p_window))
                QObject::connect(window, &VyResizeableTitlebarlessWindow::sClosing, mainWidget,
                                 &VyMainWidget::onCustomTitlebarWindowWindowClosing, Qt::DirectConnection);
        }
    };
    hooks.openDocuments = [](QWidget *p_mainWidget, const QStringList &p_files, bool p_forceRaise) {
        if (auto *mainWidget = qobject_cast<VyMainWidget *>(p_mainWidget))
            mainWidget->openCommandLineFiles(p_files, p_forceRaise);
    };
}

} // namespace VyMainWindowEntry
