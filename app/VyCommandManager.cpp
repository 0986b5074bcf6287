/*
 * Keeps commands and actions in a tree of managers and connects the two by command id. Requests
 * travel from an action or caller up to the root and then down to the first active manager that
 * holds the id. State changes start at a command's signal, reach the manager that owns the command
 * and are spread from the root over the whole tree, so a command and its actions may sit in
 * different managers. The sets are copied before they are walked wherever applied states may run
 * outside code, and each copied pointer is checked against the live set before use.
 */
#include "VyCommandManager.h"

#include "VyCommand.h"
#include "VyCommandAction.h"

#include <QKeySequence>
#include <QWidget>

// The parent is not passed to QObject, so the tree link carries no ownership: deleting a parent
// manager leaves its children alive.
VyCommandManager::VyCommandManager(VyCommandManager *p_parent)
{
    if (p_parent && p_parent != this) {
        m_parent = p_parent;
        p_parent->m_children.insert(this);
    }
}

VyCommandManager::~VyCommandManager()
{
    // Leaving the parent first keeps lookups from the root out of a manager that is being torn
    // down.
    if (m_parent)
        m_parent->m_children.remove(this);
    // Surviving children become roots of their own trees, so rootManager does not follow a
    // dangling pointer.
    for (VyCommandManager *child : qAsConst(m_children))
        child->m_parent = nullptr;
    m_children.clear();
    // The table is emptied before the commands die, so a lookup in this manager made by a
    // destructor finds nothing rather than a half-deleted command.
    const QHash<int, VyCommand *> commands = m_commands;
    m_commands.clear();
    qDeleteAll(commands);
    // Each deleted action leaves the set through sDestroyed.
    const QSet<VyCommandAction *> actions = m_actions;
    // The copy is walked because m_actions shrinks meanwhile. Actions with a menu or widget as
    // parent are deleted too; QObject detaches them from that parent.
    qDeleteAll(actions);
}

bool VyCommandManager::addCommand(VyCommand *p_command)
{
    if (!p_command)
        return false;
    if (m_commands.contains(p_command->id())) {
        // Adding the same object twice must not delete the command the table still holds, so just
        // a different object with the id is destroyed.
        if (m_commands.value(p_command->id()) != p_command)
            delete p_command;
        return false;
    }
    m_commands.insert(p_command->id(), p_command);
    // Direct connections mean that the actions have been updated by the time the command's emit
    // returns.
    connect(p_command, &VyCommand::sEnabledChanged, this, &VyCommandManager::onCommandEnabledChanged,
            Qt::DirectConnection);
    connect(p_command, &VyCommand::sCheckedChanged, this, &VyCommandManager::onCommandCheckedChanged,
            Qt::DirectConnection);
    connect(p_command, &VyCommand::sCustomDataChanged, this, &VyCommandManager::onCommandCustomDataChanged,
            Qt::DirectConnection);
    // Actions made before a command that starts disabled (a pending one) show
    // it disabled.
    if (!p_command->isEnabled())
        onCommandEnabledChanged(p_command, false);
    return true;
}

VyCommandAction *VyCommandManager::createAction(int p_commandId, const QIcon &p_icon, const QString &p_text,
                                                bool p_checkable, int p_propagationFlags)
{
    auto *action = new VyCommandAction(this, p_commandId, p_icon, p_text, p_checkable, p_propagationFlags);
    // An action made after its command shows whether it can run from the start.
    if (VyCommand *command = findCommandFromRoot(p_commandId))
        action->setEnabled(command->isEnabled());
    // If no command was found, because none is registered yet or an inactive manager hides it, the
    // action keeps QAction's initial enabled state until a broadcast or syncActions reaches it.
    addAction(action);
    return action;
}

void VyCommandManager::addAction(VyCommandAction *p_action)
{
    // The check also keeps sDestroyed from being connected twice for one action.
    if (!p_action || m_actions.contains(p_action))
        return;
    connect(p_action, &VyCommandAction::sDestroyed, this, &VyCommandManager::onCommandActionDestroyed,
            Qt::DirectConnection);
    m_actions.insert(p_action);
}

VyCommandManager *VyCommandManager::rootManager()
{
    VyCommandManager *manager = this;
    while (manager->m_parent)
        manager = manager->m_parent;
    return manager;
}

VyCommand *VyCommandManager::ownCommand(int p_id) const
{
    return m_commands.value(p_id, nullptr);
}

VyCommand *VyCommandManager::findCommand(int p_id) const
{
    // The search goes depth first, and a manager's own command wins over one with the same id
    // below it. Two document managers may both hold 200100: the inactive one returns null here and
    // the active one answers. The children form a set without a fixed order, so with several
    // active siblings holding an id it is not determined which one is found.
    if (!m_active)
        return nullptr;
    if (VyCommand *command = m_commands.value(p_id, nullptr))
        return command;
    for (VyCommandManager *child : m_children) {
        if (VyCommand *command = child->findCommand(p_id))
            return command;
    }
    return nullptr;
}

VyCommand *VyCommandManager::findCommandFromRoot(int p_id)
{
    return rootManager()->findCommand(p_id);
}

int VyCommandManager::executeCommand(int p_id, VyCommandArguments *p_arguments, VyCommandResults *p_results)
{
    // A disabled command is still handed to execute, as its state is not looked at here.
    VyCommand *command = findCommandFromRoot(p_id);
    if (!command)
        return VyCommandResultCode::NoSuchCommand;
    return command->execute(p_arguments, p_results);
}

bool VyCommandManager::isCommandEnabled(int p_id) const
{
    // An id this manager does not hold counts as disabled.
    VyCommand *command = ownCommand(p_id);
    return command && command->isEnabled();
}

void VyCommandManager::setCommandEnabled(int p_id, bool p_on)
{
    // Unknown ids are ignored; registerCommands relies on this for ids whose class has no factory.
    if (VyCommand *command = ownCommand(p_id))
        command->setEnabled(p_on);
}

void VyCommandManager::setCommandChecked(int p_id, bool p_on)
{
    if (VyCommand *command = ownCommand(p_id))
        command->setChecked(p_on);
}

void VyCommandManager::setCommandCustomData(int p_id, const QVariantHash &p_data)
{
    if (VyCommand *command = ownCommand(p_id))
        command->setCustomData(p_data);
}

void VyCommandManager::setCommandCustomDataValue(int p_id, const QString &p_key, const QVariant &p_value)
{
    if (VyCommand *command = ownCommand(p_id))
        command->setCustomDataValue(p_key, p_value);
}

template<class F>
void VyCommandManager::forEachActionWithId(int p_id, const F &p_apply)
{
    // Copies: applying a state may run code that adds or removes actions.
    const QSet<VyCommandAction *> actions = m_actions;
    for (VyCommandAction *action : actions) {
        // An action deleted by an earlier p_apply is still in the copy but has already left
        // m_actions, so membership must be tested before commandId() touches the pointer.
        if (m_actions.contains(action) && action->commandId() == p_id)
            p_apply(action);
    }
    const QSet<VyCommandManager *> children = m_children;
    for (VyCommandManager *child : children) {
        if (m_children.contains(child))
            child->forEachActionWithId(p_id, p_apply);
    }
}

void VyCommandManager::onCommandActionDestroyed(VyCommandAction *p_ca)
{
    // The action is in its destructor at this point, so the pointer is used as a key and nothing
    // more.
    if (p_ca)
        m_actions.remove(p_ca);
}

void VyCommandManager::onCommandEnabledChanged(VyCommand *p_command, bool p_on)
{
    if (!p_command)
        return;
    rootManager()->forEachActionWithId(p_command->id(), [p_on](VyCommandAction *action) { action->setEnabled(p_on); });
}

void VyCommandManager::onCommandCheckedChanged(VyCommand *p_command, bool p_on)
{
    if (!p_command)
        return;
    rootManager()->forEachActionWithId(p_command->id(), [p_on](VyCommandAction *action) { action->setChecked(p_on); });
}

void VyCommandManager::onCommandCustomDataChanged(VyCommand *p_command)
{
    if (!p_command)
        return;
    // With a copy, all actions receive the same map even if code run by sCustomDataApplied changes
    // the command's data meanwhile.
    const QVariantHash data = p_command->customData();
    rootManager()->forEachActionWithId(p_command->id(),
                                       [&data](VyCommandAction *action) { action->applyCustomData(data); });
}

void VyCommandManager::syncActions(bool p_force)
{
    const QSet<VyCommandAction *> actions = m_actions;
    for (VyCommandAction *action : actions) {
        if (!m_actions.contains(action))
            continue;
        // An action whose command is not found, for instance because its manager is inactive,
        // keeps the state it has.
        VyCommand *command = findCommandFromRoot(action->commandId());
        if (!command)
            continue;
        // The QAction setters emit nothing for an unchanged value, so an equal state is flipped
        // first. If action and command are both enabled, the action goes to disabled here and back
        // to enabled below, which emits the change signals.
        if (p_force) {
            if (action->isEnabled() == command->isEnabled())
                action->setEnabled(!command->isEnabled());
            if (action->isChecked() == command->isChecked())
                action->setChecked(!command->isChecked());
        }
        action->setEnabled(command->isEnabled());
        action->setChecked(command->isChecked());
        action->applyCustomData(command->customData());
    }
    const QSet<VyCommandManager *> children = m_children;
    for (VyCommandManager *child : children) {
        if (m_children.contains(child))
            child->syncActions(p_force);
    }
}

void VyCommandManager::syncActionsFromRoot(bool p_force)
{
    rootManager()->syncActions(p_force);
}

bool VyCommandManager::triggerShortcut(const QKeySequence &p_sequence)
{
    // Actions tracked by child managers are not considered. The set has no fixed order, so if
    // several actions qualify, which one runs is not determined.
    const QSet<VyCommandAction *> actions = rootManager()->m_actions;
    for (VyCommandAction *action : actions) {
        if (action->shortcut() != p_sequence || !action->dispatchShortcut() || !action->isEnabled())
            continue;
        bool inWidget = false;
        // Starts at the parent and climbs until a widget turns up; an action owned by a QMenu
        // passes at once, since a menu is a widget.
        for (QObject *ancestor = action->parent(); ancestor && !inWidget; ancestor = ancestor->parent())
            inWidget = ancestor->isWidgetType();
        if (!inWidget)
            continue;
        // The trigger may delete actions of the copied set, so the loop must not go on after it.
        action->trigger();
        return true;
    }
    return false;
}
