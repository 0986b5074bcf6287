#pragma once

// Saving the current document as PDF through the main menu ("Save as",
// "PDF") from a scripted user's steps.

#include "VyE2EChild.h"
#include "VyE2EMenu.h"

#include "VyMainMenu.h"
#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyPDFDocument.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "VyUserPrompts.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

// The prompts of a scripted save: the save dialog answers p_target and
// counts its answers in p_dialogs; messages are reported on the child's
// output and answered with OK.
inline void vyE2EAnswerSavePrompts(const QString &p_target, int *p_dialogs)
{
    VyUserPrompts::Functions &prompts = VyUserPrompts::functions();
    prompts.saveFileName = [p_target, p_dialogs](QWidget *, const QString &, const QString &, const QString &) {
        ++*p_dialogs;
        return p_target;
    };
    prompts.message = [](QWidget *, const QString &p_title, const QString &p_text, int, int, const QSize &, bool,
                         Qt::TextFormat) {
        vyChildReport(QStringLiteral("message %1: %2").arg(p_title, QString(p_text).replace('\n', ' ')));
        return int(VyMessageBox::Ok);
    };
}

class VyE2EMainMenuSaveAs
{
public:
    // One step per driver turn; true once the save dialog was answered
    // (p_dialogs counts its answers) and the document is no longer
    // modified.
    bool step(QWidget *p_window, VyMainWidget *p_mainWidget, VyPDFDocument *p_document, int p_dialogs)
    {
        VyRibbonMainButton *mainButton = p_mainWidget->ribbon()->mainButton();
        VyMainMenu *mainMenu = p_mainWidget->mainMenu();
        switch (m_stage) {
        case OpenMainMenu:
            if (QApplication::activeWindow() != p_window)
                return false;
            m_stage = ShowSaveAsPage;
            click(mainButton);
            return false;
        case ShowSaveAsPage:
            if (!mainButton->popup()->isVisible())
                return false;
            if (QToolButton *entry = entryWithCommand(mainMenu->entryColumn(), s_saveAsPdf)) {
                QTest::mouseMove(entry);
                m_stage = ClickSaveAsPdf;
            }
            return false;
        case ClickSaveAsPdf:
            if (QToolButton *button = buttonOfCommand(mainMenu->pageArea(), s_saveAsPdf)) {
                m_stage = WaitForSave;
                click(button);
            }
            return false;
        case WaitForSave:
            return !mainButton->popup()->isVisible() && p_dialogs && p_document && !p_document->isModified();
        }
        return false;
    }

private:
    enum Stage { OpenMainMenu, ShowSaveAsPage, ClickSaveAsPdf, WaitForSave };
    static const int s_saveAsPdf = 202;

    static void click(QWidget *p_widget)
    {
        QTimer::singleShot(0, p_widget, [p_widget]() { QTest::mouseClick(p_widget, Qt::LeftButton); });
    }

    Stage m_stage = OpenMainMenu;
};
