#pragma once

// Finding the main menu's buttons by the command they run.

#include "VyCommandAction.h"
#include "VyE2EChild.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

// The visible button below p_parent that carries the command p_id (the main
// menu shows its command actions as buttons).
inline QToolButton *buttonOfCommand(QWidget *p_parent, int p_id)
{
    for (QToolButton *button : p_parent->findChildren<QToolButton *>()) {
        auto *action = qobject_cast<VyCommandAction *>(button->defaultAction());
        if (action && action->commandId() == p_id && button->isVisible())
            return button;
    }
    return nullptr;
}

// The main menu entry whose submenu holds the command p_id.
inline QToolButton *entryWithCommand(QWidget *p_column, int p_id)
{
    for (QToolButton *button : p_column->findChildren<QToolButton *>()) {
        QMenu *submenu = button->defaultAction() ? button->defaultAction()->menu() : nullptr;
        if (!submenu || !button->isVisible())
            continue;
        for (QAction *action : submenu->actions()) {
            auto *command = qobject_cast<VyCommandAction *>(action);
            if (command && command->commandId() == p_id)
                return button;
        }
    }
    return nullptr;
}

// Saving through the main menu ("Save as", "PDF") step by step, one call per
// driver step: opens the main menu, shows the save-as page, clicks "PDF"
// and answers true once the menu is closed, a save dialog was answered and
// the document is no longer modified.
class VyE2ESaveAsPdf
{
public:
    template<class MainButton, class MainMenu, class Document>
    bool step(QWidget *p_window, MainButton *p_mainButton, MainMenu *p_mainMenu, Document *p_document,
              int p_saveDialogs)
    {
        static const int saveAsPdf = 202;
        switch (m_stage) {
        case OpenMainMenu:
            if (!vyE2EActive(p_window))
                return false;
            m_stage = ShowSaveAsPage;
            click(p_mainButton);
            return false;
        case ShowSaveAsPage:
            if (!p_mainButton->popup()->isVisible())
                return false;
            if (QToolButton *entry = entryWithCommand(p_mainMenu->entryColumn(), saveAsPdf)) {
                QTest::mouseMove(entry);
                m_stage = ClickSaveAsPdf;
            }
            return false;
        case ClickSaveAsPdf:
            if (QToolButton *button = buttonOfCommand(p_mainMenu->pageArea(), saveAsPdf)) {
                m_stage = WaitForSave;
                click(button);
            }
            return false;
        case WaitForSave:
            return !p_mainButton->popup()->isVisible() && p_saveDialogs && p_document && !p_document->isModified();
        }
        return false;
    }

private:
    enum Stage { OpenMainMenu, ShowSaveAsPage, ClickSaveAsPdf, WaitForSave };
    static void click(QWidget *p_widget)
    {
        QTimer::singleShot(0, p_widget, [p_widget]() { QTest::mouseClick(p_widget, Qt::LeftButton); });
    }
    Stage m_stage = OpenMainMenu;
};
