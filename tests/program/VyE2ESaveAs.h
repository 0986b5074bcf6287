#pragma once

// The prompts of a scripted save through the main menu (VyE2ESaveAsPdf in
// VyE2EMenu.h clicks through it).

#include "VyE2EChild.h"
#include "VyE2EMenu.h"

#include "VyMainMenu.h"
#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyPDFDocument.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "VyUserPrompts.h"
#include "VyCustomTitlebarWindow.h"
#include "startup/VyMain.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

// The prompts of a scripted save: the save dialog answers p_target and
// counts its answers in p_dialogs; messages are reported on the child's
// output and answered with OK.
inline void vyE2EAnswerSavePrompts(const QString &p_target, int *p_dialogs)
{
    VyUserPrompts::Functions &prompts = VyUserPrompts::functions();
    prompts.saveFileName = [p_target, p_dialogs](QWidget *, const QString &, const QString &, const QString &,
                                                 QString *) {
        ++*p_dialogs;
        return p_target;
    };
    prompts.message = [](QWidget *, const QString &p_title, const QString &p_text, int, int, const QSize &, bool,
                         Qt::TextFormat) {
        vyChildReport(QStringLiteral("message %1: %2").arg(p_title, QString(p_text).replace('\n', ' ')));
        return int(VyMessageBox::Ok);
    };
}

// The main widget of the window once its ribbon, main button and main menu
// exist; null before.
inline VyMainWidget *vyE2EReadyMainWidget(QWidget *p_window)
{
    auto *mainWidget = p_window ? p_window->findChild<VyMainWidget *>() : nullptr;
    if (!mainWidget || !mainWidget->ribbon() || !mainWidget->ribbon()->mainButton() || !mainWidget->mainMenu())
        return nullptr;
    return mainWidget;
}

// Whether the ribbon shows the tab p_key; clicks its button otherwise and
// answers false. The tab the last session left open is restored once the
// window has opened the documents of the command line, which a driver may
// see open before that: it waits for the tab it needs rather than for time.
inline bool vyE2EShowTab(VyMainWidget *p_mainWidget, const QString &p_key)
{
    const VyRibbonTab *tab = p_mainWidget->ribbon()->currentTab();
    if (tab && tab->objectName() == p_key && tab->isVisible())
        return true;
    p_mainWidget->ribbon()->clickTabButton(p_key);
    return false;
}

// A driver's save step: saves the current document through the main menu
// (activating the window when a closed popup left none active) and reports
// "saved" once done; true then.
inline bool vyE2ESaveStep(VyE2ESaveAsPdf *p_save, QWidget *p_window, VyMainWidget *p_mainWidget,
                          VyPDFDocument *p_document, int p_saveDialogs)
{
    if (!QApplication::activeWindow())
        p_window->activateWindow();
    if (!p_save->step(p_window, p_mainWidget->ribbon()->mainButton(), p_mainWidget->mainMenu(), p_document,
                      p_saveDialogs))
        return false;
    vyChildReport(QStringLiteral("saved"));
    return true;
}

// Runs the program's entry in the child; the main window it shows gets a
// Driver for the document given last on the command line.
template<class Driver>
int vyE2ERunProgram(int p_argc, char **p_argv)
{
    const QString source = p_argc > 1 ? QString::fromLocal8Bit(p_argv[p_argc - 1]) : QString();
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown,
                     [source](VyCustomTitlebarWindow *p_window) { new Driver(p_window, source); });
    return program.run(p_argc, p_argv);
}
