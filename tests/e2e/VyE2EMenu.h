#pragma once

// Finding the main menu's buttons by the command they run.

#include "VyCommandAction.h"

#include <QMenu>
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
