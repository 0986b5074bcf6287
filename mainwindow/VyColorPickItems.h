#pragma once

#include "VyCommandAction.h"
#include "VyMenu.h"
#include "VyFormatPickButtons.h"
#include "VyRibbonCategory.h"

#include <QColor>
#include <QIcon>
#include <QPair>
#include <QVariantHash>

class VyMainWidget;

// Applies a command's custom data ("color_possible_types", "color_type",
// "color", each only with its exact type) to a colour menu.
void applyColorCustomData(VyColorPickMenu *p_menu, const QVariantHash &p_data);

// Ribbon button bound to a colour command: its menu shows the command's
// colour, and a pick replaces the command's custom data by "color" and
// "color_type" and runs it. Unbound (a plain button) with command id -1.
class VyColorPickMenuCustomRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    VyColorPickMenuCustomRibbonToolButton(QWidget *p_parent, int p_allowedSizes, int p_commandId,
                                          VyMainWidget *p_mainWidget, const QString &p_iconPath,
                                          const QString &p_noneIconPath, const QString &p_text,
                                          const QString &p_whatsThis, int p_iconMode, const QColor &p_keyColor,
                                          int p_tolerance, int p_alphaMode);

    VyColorPickMenu *menu() const { return m_menu; }
    VyCommandAction *commandAction() const;
    const VyColorPickIcon &icon() const { return m_icon; }

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onColorPicked(VyColorPickMenuPickType p_pickType, QColor p_color);

private:
    void updateIcon();

    VyColorPickMenu *m_menu = nullptr;
    VyColorPickIcon m_icon;
};

// The same as an entry of a popup menu.
class VyColorPickMenuCommandAction : public VyCommandAction
{
    Q_OBJECT

public:
    VyColorPickMenuCommandAction(QObject *p_parent, int p_commandId, VyMainWidget *p_mainWidget,
                                 const QString &p_iconPath, const QString &p_noneIconPath, const QString &p_text,
                                 const QString &p_whatsThis, int p_iconMode, const QColor &p_keyColor, int p_tolerance,
                                 int p_alphaMode);

    VyColorPickMenu *pickMenu() const { return m_menu; }

private slots:
    void onCommandActionCustomDataApplied(QVariantHash p_data);
    void onColorPicked(VyColorPickMenuPickType p_pickType, QColor p_color);

private:
    void updateIcon();

    VyColorPickMenu *m_menu = nullptr;
    VyColorPickIcon m_icon;
};
