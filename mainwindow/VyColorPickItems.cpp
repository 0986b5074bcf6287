/*
 * Ties a colour menu to a command in two forms, a ribbon button and a menu action. Custom data
 * applied to the command flows through applyColorCustomData into the menu, and the icon is then
 * refreshed from the menu. A pick goes the other way: it becomes the command's custom data, and
 * the command is triggered. With command id -1 neither form creates a menu or makes a connection.
 */
#include "VyColorPickItems.h"

#include "VyAction.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VyMainWidget.h"

void applyColorCustomData(VyColorPickMenu *p_menu, const QVariantHash &p_data)
{
    if (!p_menu)
        return;
    // Mask first, so that a mask and a type in the same data work together.
    const QVariant mask = p_data.value(QStringLiteral("color_possible_types"));
    // A missing key gives an invalid variant, which fails the type test, so that part of the menu
    // stays as it was.
    if (mask.userType() == QMetaType::Int) {
        p_menu->setAutomaticVisible((mask.toInt() & VyPDFColorTypeAutomatic) != 0);
        p_menu->setNoneVisible((mask.toInt() & VyPDFColorTypeNone) != 0);
    }
    const QVariant type = p_data.value(QStringLiteral("color_type"));
    if (type.userType() == QMetaType::Int) {
        // The type is a single value compared whole, unlike the mask, which is tested bit by bit.
        // Any type other than these two clears both checks.
        p_menu->setAutomaticChecked(type.toInt() == VyPDFColorTypeAutomatic);
        p_menu->setNoneChecked(type.toInt() == VyPDFColorTypeNone);
    }
    const QVariant color = p_data.value(QStringLiteral("color"));
    if (color.userType() == QMetaType::QColor)
        p_menu->setColor(color.value<QColor>());
}

namespace {

// What a pick hands to the command: exactly the colour and its type.
QVariantHash pickData(VyColorPickMenuPickType p_pickType, const QColor &p_color)
{
    // The possible types are left out, so applying this data to the menu again does not change
    // which entries are visible.
    QVariantHash data;
    data.insert(QStringLiteral("color"), QVariant::fromValue(p_color));
    data.insert(QStringLiteral("color_type"), static_cast<int>(colorTypeOfPick(p_pickType)));
    return data;
}

} // namespace

// ------------------------------------------------------------- ribbon form

VyColorPickMenuCustomRibbonToolButton::VyColorPickMenuCustomRibbonToolButton(
        QWidget *p_parent, int p_allowedSizes, int p_commandId, VyMainWidget *p_mainWidget, const QString &p_iconPath,
        const QString &p_noneIconPath, const QString &p_text, const QString &p_whatsThis, int p_iconMode,
        const QColor &p_keyColor, int p_tolerance, int p_alphaMode)
    : VyRibbonToolButton(p_parent, p_allowedSizes)
{
    m_icon.load(p_iconPath, p_noneIconPath, p_iconMode, p_keyColor, p_tolerance, p_alphaMode);
    // The icon is already loaded, but m_menu stays null and there is no action, so later updates
    // find nothing to do.
    if (p_commandId == -1 || !p_mainWidget)
        return;
    VyCommandAction *action =
            p_mainWidget->commandManager()->createAction(p_commandId, m_icon.composedIcon, p_text, false, 0);
    action->setWhatsThis(p_whatsThis);
    setActionTooltip(action);
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyColorPickMenuCustomRibbonToolButton::onCommandActionCustomDataApplied);
    m_menu = new VyColorPickMenu(this);
    connect(m_menu, &VyColorPickMenu::sColorPicked, this, &VyColorPickMenuCustomRibbonToolButton::onColorPicked);
    action->setMenu(m_menu);
    setDefaultAction(action);
    setPopupMode(QToolButton::InstantPopup);
    // commandAction() looks the action up among this button's children, so it must become one
    // before updateIcon, which would otherwise return without setting the icon.
    action->setParent(this);
    updateIcon();
    // The action may already hold custom data from before the connection was made, so it is
    // applied once by hand.
    onCommandActionCustomDataApplied(action->customData());
}

VyCommandAction *VyColorPickMenuCustomRibbonToolButton::commandAction() const
{
    // Null for an unbound button, which is why callers check the result.
    return findChild<VyCommandAction *>();
}

void VyColorPickMenuCustomRibbonToolButton::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    applyColorCustomData(m_menu, p_data);
    updateIcon();
}

void VyColorPickMenuCustomRibbonToolButton::onColorPicked(VyColorPickMenuPickType p_pickType, QColor p_color)
{
    VyCommandAction *action = commandAction();
    if (!action)
        return;
    // The data has to be in place before the trigger, as the command reads its colour from there.
    action->assignCustomData(pickData(p_pickType, p_color));
    action->trigger();
    updateIcon();
}

void VyColorPickMenuCustomRibbonToolButton::updateIcon()
{
    VyCommandAction *action = commandAction();
    if (!action)
        return;
    action->setIcon(m_icon.iconFor(m_menu));
    update();
}

// ------------------------------------------------------------- action form

VyColorPickMenuCommandAction::VyColorPickMenuCommandAction(QObject *p_parent, int p_commandId,
                                                           VyMainWidget *p_mainWidget, const QString &p_iconPath,
                                                           const QString &p_noneIconPath, const QString &p_text,
                                                           const QString &p_whatsThis, int p_iconMode,
                                                           const QColor &p_keyColor, int p_tolerance, int p_alphaMode)
    : VyCommandAction(p_mainWidget ? p_mainWidget->commandManager() : nullptr, p_commandId, QIcon(), p_text, false, 0)
{
    m_icon.load(p_iconPath, p_noneIconPath, p_iconMode, p_keyColor, p_tolerance, p_alphaMode);
    // Unbound, the action keeps its text but gets no icon, menu or connections.
    if (p_commandId == -1) {
        setParent(p_parent);
        return;
    }
    setIcon(m_icon.baseIcon);
    setWhatsThis(p_whatsThis);
    setActionTooltip(this);
    connect(this, &VyCommandAction::sCustomDataApplied, this,
            &VyColorPickMenuCommandAction::onCommandActionCustomDataApplied);
    // The menu gets a parent only if p_parent is a widget, since the cast gives null for other
    // objects.
    m_menu = new VyColorPickMenu(qobject_cast<QWidget *>(p_parent));
    connect(m_menu, &VyColorPickMenu::sColorPicked, this, &VyColorPickMenuCommandAction::onColorPicked);
    setMenu(m_menu);
    setParent(p_parent);
    updateIcon();
    // Brings the menu in line with data the action already had; the handler refreshes the icon
    // again afterwards.
    onCommandActionCustomDataApplied(customData());
}

void VyColorPickMenuCommandAction::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    applyColorCustomData(m_menu, p_data);
    updateIcon();
}

void VyColorPickMenuCommandAction::onColorPicked(VyColorPickMenuPickType p_pickType, QColor p_color)
{
    // Same order as in the ribbon form: data first, then the run, then the icon.
    assignCustomData(pickData(p_pickType, p_color));
    trigger();
    updateIcon();
}

void VyColorPickMenuCommandAction::updateIcon()
{
    setIcon(m_icon.iconFor(m_menu));
}
