#pragma once

#include <QAction>
#include <QPointer>
#include <QVariantHash>

class VyCommandManager;

// A framework action bound to a command id: triggering it runs the command
// (found from the root of its manager's tree) with the action's checked state
// and custom data; the command's enabled, checked and custom-data state flow
// back into every action with its id.
//
// Inside the menu of a tool button, the propagation flags copy the triggered
// entry into the button's default action (split buttons).
class VyCommandAction : public QAction
{
    Q_OBJECT

public:
    enum PropagationFlag {
        PropagateText = 0x01,
        PropagateIcon = 0x02,
        PropagateCommandId = 0x04,
        PropagateCustomData = 0x08,
        PropagateToolTip = 0x10,
        PropagateCheck = 0x20
    };

    VyCommandAction(VyCommandManager *p_manager, int p_commandId, const QIcon &p_icon, const QString &p_text,
                    bool p_checkable = false, int p_propagationFlags = 0);
    ~VyCommandAction() override;

    VyCommandManager *manager() const { return m_manager; }
    int commandId() const { return m_commandId; }
    int propagationFlags() const { return m_propagationFlags; }

    QVariantHash &customData() { return m_customData; }
    const QVariantHash &customData() const { return m_customData; }
    // Replaces the map silently.
    void assignCustomData(const QVariantHash &p_data);
    // Replaces the map and emits sCustomDataApplied.
    void applyCustomData(const QVariantHash &p_data);
    // Stores one value silently; an empty key is ignored.
    void setCustomDataValue(const QString &p_key, const QVariant &p_value);

    void setDispatchShortcut(bool p_on) { m_dispatchShortcut = p_on; }
    bool dispatchShortcut() const { return m_dispatchShortcut; }

    void setQuickAccess(bool p_on, const QString &p_menuPath, const QString &p_text);
    bool hasQuickAccess() const { return m_quickAccess; }
    bool hasQuickAccessText() const { return !m_quickAccessText.isEmpty(); }
    QString quickAccessText() const { return m_quickAccessText; }
    QString quickAccessPath() const { return m_quickAccessPath; }

signals:
    void sCustomDataApplied(QVariantHash p_data);
    void sDestroyed(VyCommandAction *p_sender);

public slots:
    void onTriggered(bool p_checked);

private:
    QPointer<VyCommandManager> m_manager;
    int m_commandId;
    int m_propagationFlags;
    QVariantHash m_customData;
    bool m_dispatchShortcut = false;
    bool m_quickAccess = false;
    QString m_quickAccessPath;
    QString m_quickAccessText;
};
