/*
 * Runs the command behind a triggered action and, for an entry in a tool button's menu, carries
 * the entry over to the button's default action. A trigger enters onTriggered, which finds the
 * command by id through the manager, hands it the checked state and custom data, executes it and
 * may then go on with the default action as the next one to run. A table shared by this code gives
 * each living action a rising serial, so that callers can bring the managers' unordered action
 * sets into creation order.
 */
#include "VyCommandAction.h"

#include "VyCommand.h"
#include "VyCommandActionOrder.h"
#include "VyCommandManager.h"

#include <QHash>
#include <QMenu>
#include <QSet>
#include <QToolButton>

#include <algorithm>

namespace {

// Creation serials of the living actions (GUI thread only).
QHash<const VyCommandAction *, quint64> &creationSerials()
{
    static QHash<const VyCommandAction *, quint64> serials;
    return serials;
}

} // namespace

quint64 vyCommandActionCreationSerial(const VyCommandAction *p_action)
{
    // The pointer serves as a hash key and is not dereferenced, so a destroyed action can be asked
    // about. Living actions start at 1, which keeps 0 free for "unknown".
    return creationSerials().value(p_action, 0);
}

QList<VyCommandAction *> vyCommandActionsInCreationOrder(const QList<VyCommandAction *> &p_actions)
{
    QList<VyCommandAction *> sorted = p_actions;
    // Actions without a serial compare as 0, so they come first and keep their relative order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const VyCommandAction *a, const VyCommandAction *b) {
        return vyCommandActionCreationSerial(a) < vyCommandActionCreationSerial(b);
    });
    return sorted;
}

VyCommandAction::VyCommandAction(VyCommandManager *p_manager, int p_commandId, const QIcon &p_icon,
                                 const QString &p_text, bool p_checkable, int p_propagationFlags)
    : QAction(p_icon, p_text, nullptr), m_manager(p_manager), m_commandId(p_commandId),
      m_propagationFlags(p_propagationFlags)
{
    static quint64 serial = 0;
    creationSerials().insert(this, ++serial);
    setCheckable(p_checkable);
    connect(this, &QAction::triggered, this, &VyCommandAction::onTriggered);
}

VyCommandAction::~VyCommandAction()
{
    // Sent here rather than left to QObject::destroyed, which comes when the VyCommandAction part
    // is already gone. Listeners can still read the serial, as it is removed afterwards.
    emit sDestroyed(this);
    creationSerials().remove(this);
}

void VyCommandAction::assignCustomData(const QVariantHash &p_data)
{
    m_customData = p_data;
}

void VyCommandAction::applyCustomData(const QVariantHash &p_data)
{
    m_customData = p_data;
    emit sCustomDataApplied(m_customData);
}

void VyCommandAction::setCustomDataValue(const QString &p_key, const QVariant &p_value)
{
    if (!p_key.isEmpty())
        m_customData.insert(p_key, p_value);
}

void VyCommandAction::setQuickAccess(bool p_on, const QString &p_menuPath, const QString &p_text)
{
    m_quickAccess = p_on;
    m_quickAccessPath = p_menuPath;
    m_quickAccessText = p_text;
}

void VyCommandAction::onTriggered(bool p_checked)
{
    QPointer<VyCommandAction> action = this;
    bool checked = p_checked;
    // Guards against a default action whose own propagation leads back to
    // an action already run in this trigger.
    QSet<VyCommandAction *> visited;
    while (action && !visited.contains(action)) {
        visited.insert(action);
        VyCommandManager *manager = action->m_manager;
        if (!manager)
            return;
        VyCommand *command = manager->findCommandFromRoot(action->m_commandId);
        // State and data go in before execute, so the command runs with what the user has just
        // chosen.
        if (command && action->isCheckable())
            command->setChecked(checked);
        if (command) {
            command->setCustomData(action->m_customData);
            command->execute(nullptr, nullptr);
        }
        // The command may have deleted the action.
        if (!action || action->m_propagationFlags == 0)
            return;

        // Propagation needs this exact nesting: the action's parent is a menu, the menu's parent a
        // tool button, and its default action a VyCommandAction. Anything else ends the trigger
        // here.
        auto *menu = qobject_cast<QMenu *>(action->parent());
        auto *button = menu ? qobject_cast<QToolButton *>(menu->parent()) : nullptr;
        auto *target = button ? qobject_cast<VyCommandAction *>(button->defaultAction()) : nullptr;
        if (!target)
            return;

        const int flags = action->m_propagationFlags;
        if (flags & PropagateIcon)
            target->setIcon(action->icon());
        if (flags & PropagateText)
            target->setText(action->text());
        // A default action that runs in the next pass therefore looks up the entry's command, not
        // its former one.
        if (flags & PropagateCommandId)
            target->m_commandId = action->m_commandId;
        if (flags & PropagateCustomData)
            target->assignCustomData(action->m_customData);
        if (flags & PropagateToolTip)
            target->setToolTip(action->toolTip());

        // The loop goes on just for PropagateCheck with a checkable target. Flags 0x07, for
        // example, copy text, icon and command id and stop here.
        if (!(flags & PropagateCheck) || !target->isCheckable())
            return;
        // QAction::setChecked does not emit triggered, so the next pass has to run the target
        // itself.
        target->setChecked(true);
        action = target;
        checked = true;
    }
}
