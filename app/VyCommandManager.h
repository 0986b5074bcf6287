#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QVariantHash>

class QKeySequence;
class VyCommand;
class VyCommandAction;
class VyCommandArguments;
class VyCommandResults;

// A node of the command tree. The main widget owns the root with the
// application commands, every document view a child with its document
// commands, every single view a grandchild with its view commands.
//
// Commands are always looked up from the root down; an inactive manager hides
// its commands and its whole subtree. Changes of a command's enabled, checked
// and custom-data state are broadcast from the root to every action with the
// command's id, in active and inactive subtrees alike.
class VyCommandManager : public QObject
{
    Q_OBJECT

public:
    explicit VyCommandManager(VyCommandManager *p_parent = nullptr);
    ~VyCommandManager() override;

    // Takes ownership. A second command with an id this manager already
    // holds is deleted at once; the caller must not use it afterwards. The
    // actions bound to the id show a command that starts disabled disabled.
    // Returns whether the command was added.
    bool addCommand(VyCommand *p_command);

    // An action bound to p_commandId, tracked by this manager until it is
    // destroyed, enabled as the command found from the root is. The caller
    // owns it (gives it a parent or deletes it).
    VyCommandAction *createAction(int p_commandId, const QIcon &p_icon, const QString &p_text, bool p_checkable = false,
                                  int p_propagationFlags = 0);
    // Tracks an action created elsewhere; null is ignored.
    void addAction(VyCommandAction *p_action);

    VyCommandManager *parentManager() const { return m_parent; }
    VyCommandManager *rootManager();
    const QSet<VyCommandManager *> &children() const { return m_children; }
    const QSet<VyCommandAction *> &actions() const { return m_actions; }

    // This manager's own command with the id, whether active or not.
    VyCommand *ownCommand(int p_id) const;
    VyCommand *findCommand(int p_id) const;
    VyCommand *findCommandFromRoot(int p_id);
    int executeCommand(int p_id, VyCommandArguments *p_arguments, VyCommandResults *p_results);

    // These act on this manager's own commands only.
    bool isCommandEnabled(int p_id) const;
    void setCommandEnabled(int p_id, bool p_on);
    void setCommandChecked(int p_id, bool p_on);
    void setCommandCustomData(int p_id, const QVariantHash &p_data);
    void setCommandCustomDataValue(int p_id, const QString &p_key, const QVariant &p_value);

    // Copies the state of each action's command (found from the root) into
    // the action, then does the same in every child. With p_force every
    // action emits its change signals even when nothing changed.
    void syncActions(bool p_force);
    void syncActionsFromRoot(bool p_force);

    // Triggers the first action of the root manager whose shortcut is
    // p_sequence, that dispatches shortcuts, is enabled and sits in a widget.
    bool triggerShortcut(const QKeySequence &p_sequence);

    void setActive(bool p_on) { m_active = p_on; }
    bool isActive() const { return m_active; }

public slots:
    void onCommandActionDestroyed(VyCommandAction *p_ca);
    void onCommandEnabledChanged(VyCommand *p_command, bool p_on);
    void onCommandCheckedChanged(VyCommand *p_command, bool p_on);
    void onCommandCustomDataChanged(VyCommand *p_command);

private:
    template<class F>
    void forEachActionWithId(int p_id, const F &p_apply);

    VyCommandManager *m_parent = nullptr;
    QSet<VyCommandManager *> m_children;
    QHash<int, VyCommand *> m_commands;
    QSet<VyCommandAction *> m_actions;
    bool m_active = true;
};
