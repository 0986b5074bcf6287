#pragma once

#include "VyMenu.h"
#include "VyPDFColorType.h"
#include "VyRibbonCategory.h"

#include <QColor>
#include <QIcon>
#include <QPair>

// The colour with an alpha chosen by the mode: 0 opaque, 1 the colour's own,
// 2 the reference's, 3 the product of both; any other mode leaves the colour
// as it is.
QColor applyAlphaMode(int p_mode, const QColor &p_color, const QColor &p_reference);

// The pick type a colour menu reports, as the colour type written into a
// command (automatic 2, none 1, anything else a colour 4).
VyPDFColorType colorTypeOfPick(VyColorPickMenuPickType p_pickType);

// The icon of a colour pick item: the base icon recoloured, barred or
// replaced by a swatch in the menu's current colour, or the "none" icon
// while None is checked.
struct VyColorPickIcon
{
    QIcon baseIcon;
    QIcon composedIcon;
    QIcon noneIcon;
    int iconMode = 0; // 0 as loaded, 1 swatch, 2 bar, 3 recolour the key colour
    int alphaMode = 0;
    QColor keyColor;
    int tolerance = 0; // stored without its sign

    void load(const QString &p_iconPath, const QString &p_noneIconPath, int p_iconMode, const QColor &p_keyColor,
              int p_tolerance, int p_alphaMode);
    // Rebuilds composedIcon from the colour (nothing in icon mode 0).
    void compose(const QColor &p_color);
    // The icon to show for the menu's state.
    QIcon iconFor(VyColorPickMenu *p_menu);
};

// A colour button bound to no command: the owner sets the shown colour and
// hears of picks through sPickedColorChanged.
class VyColorPickMenuWOCCustomRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    VyColorPickMenuWOCCustomRibbonToolButton(QWidget *p_parent, int p_allowedSizes, const QString &p_iconPath,
                                             const QString &p_noneIconPath, const QString &p_text,
                                             const QString &p_whatsThis, int p_iconMode, const QColor &p_keyColor,
                                             int p_tolerance, int p_alphaMode);

    void setPossibleColorTypes(int p_mask);
    void setColor(VyPDFColorType p_type, const QColor &p_color);
    QPair<VyPDFColorType, QColor> pickedColor() const;
    VyColorPickMenu *menu() const { return m_menu; }

signals:
    void sPickedColorChanged(VyPDFColorType p_type, QColor p_color);

private slots:
    void onColorPicked(VyColorPickMenuPickType p_pickType, QColor p_color);

private:
    void updateIcon();

    VyColorPickMenu *m_menu = nullptr;
    VyColorPickIcon m_icon;
};

// The opacity button bound to no command (text boxes, table of contents):
// the owner sets the shown opacity and hears of picks through
// sPickedOpacityChanged.
class VyOpacityPickMenuWOCCustomRibbonToolButton : public VyRibbonToolButton
{
    Q_OBJECT

public:
    VyOpacityPickMenuWOCCustomRibbonToolButton(QWidget *p_parent, int p_allowedSizes, const QString &p_iconPath,
                                               const QString &p_text, const QString &p_whatsThis, double p_opacity);
    VyOpacityPickMenu *menu() const { return m_menu; }
    // Shows the opacity (limited to 0 to 1); no signal.
    void setOpacity(double p_opacity);
    double opacity() const;

signals:
    void sPickedOpacityChanged(double p_opacity);

private slots:
    void onOpacityPicked(double p_opacity);

private:
    VyOpacityPickMenu *m_menu = nullptr;
};
