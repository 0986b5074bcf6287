/*
 * Provides ribbon buttons for colour and opacity that wrap a pick menu and pass its picks on as
 * their own signals. The menu holds the current choice, and the buttons read it back from there
 * instead of keeping a copy. On setColor and after a pick the colour button hands its menu to
 * VyColorPickIcon, which returns the "none" icon or composes a new one from the base icon. load
 * has to come before that, since composing depends on the settings it stores.
 */
#include "VyFormatPickButtons.h"

#include "VyAction.h"
#include "VyHelpers.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>

QColor applyAlphaMode(int p_mode, const QColor &p_color, const QColor &p_reference)
{
    QColor result = p_color;
    switch (p_mode) {
    case 0:
        result.setAlpha(255);
        break;
    case 1:
        break;
    case 2:
        result.setAlpha(p_reference.alpha());
        break;
    case 3: {
        // The product is formed on the 0 to 1 scale and then truncated: two alphas of 128 give 64.
        const double alpha = qBound(0.0, p_reference.alphaF() * p_color.alphaF(), 1.0);
        result.setAlpha(static_cast<int>(alpha * 255.0));
        break;
    }
    default:
        break;
    }
    return result;
}

VyPDFColorType colorTypeOfPick(VyColorPickMenuPickType p_pickType)
{
    switch (p_pickType) {
    case PickTypeAutomatic:
        return VyPDFColorTypeAutomatic;
    case PickTypeNone:
        return VyPDFColorTypeNone;
    default:
        return VyPDFColorTypeColor;
    }
}

void VyColorPickIcon::load(const QString &p_iconPath, const QString &p_noneIconPath, int p_iconMode,
                           const QColor &p_keyColor, int p_tolerance, int p_alphaMode)
{
    baseIcon = p_iconPath.isEmpty() ? QIcon() : loadIcon(p_iconPath);
    // In icon mode 0 compose returns at once, so this copy is what the button goes on showing.
    composedIcon = baseIcon;
    // An empty path leaves this icon null, and iconFor then shows the composed icon even while
    // None is checked.
    noneIcon = p_noneIconPath.isEmpty() ? QIcon() : loadIcon(p_noneIconPath);
    iconMode = p_iconMode;
    alphaMode = p_alphaMode;
    keyColor = p_keyColor;
    // compose compares absolute differences with this value, so a negative one would match no
    // pixel.
    tolerance = std::abs(p_tolerance);
}

void VyColorPickIcon::compose(const QColor &p_color)
{
    if (iconMode == 0)
        return;
    // Starts from an empty icon and draws from baseIcon each time, so earlier colours leave no
    // trace.
    composedIcon = QIcon();
    // The list is empty when the base icon is null or names no sizes; the two default sizes still
    // allow a swatch, which needs no base icon.
    QList<QSize> sizes = baseIcon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty())
        sizes = {QSize(24, 24), QSize(48, 48)};
    for (const QSize &size : sizes) {
        QPixmap pixmap;
        if (iconMode == 1) {
            pixmap = QPixmap(size);
            // White is an opaque reference, so alpha mode 2 gives an opaque swatch and mode 3
            // keeps the colour's own alpha.
            pixmap.fill(applyAlphaMode(alphaMode, p_color, Qt::white));
        } else if (iconMode == 2) {
            if (!baseIcon.isNull())
                pixmap = baseIcon.pixmap(size, QIcon::Normal, QIcon::Off);
            if (!pixmap.isNull()) {
                QPainter painter(&pixmap);
                // Source mode replaces the pixels together with their alpha; with normal blending
                // the icon would show through a translucent bar.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                const int h = pixmap.height();
                // Integer division sets the bar's place: at height 20 it covers rows 16 to 19, at
                // height 24 rows 19 to 22.
                painter.fillRect(QRect(0, h * 4 / 5, pixmap.width(), h / 5),
                                 applyAlphaMode(alphaMode, p_color, Qt::white));
            }
        } else if (iconMode == 3) {
            if (!baseIcon.isNull())
                pixmap = baseIcon.pixmap(size, QIcon::Normal, QIcon::Off);
            if (!pixmap.isNull()) {
                // This format is not premultiplied, so the channels of translucent pixels can be
                // compared directly with the key colour.
                QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor pixel = image.pixelColor(x, y);
                        // A fully transparent pixel may still hold channel values that match the
                        // key; recolouring it could make it visible.
                        if (pixel.alpha() == 0)
                            continue;
                        // Each channel is tested by itself: with tolerance 10, a key red of 200
                        // accepts 190 to 210. The pixel then serves as the alpha reference, so
                        // alpha modes 2 and 3 preserve soft edges.
                        if (std::abs(pixel.red() - keyColor.red()) <= tolerance
                            && std::abs(pixel.green() - keyColor.green()) <= tolerance
                            && std::abs(pixel.blue() - keyColor.blue()) <= tolerance)
                            image.setPixelColor(x, y, applyAlphaMode(alphaMode, p_color, pixel));
                    }
                }
                pixmap = QPixmap::fromImage(image);
            }
        }
        // An unknown icon mode, or a missing base icon in modes 2 and 3, leaves the pixmap null
        // and adds nothing.
        if (!pixmap.isNull())
            composedIcon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
}

QIcon VyColorPickIcon::iconFor(VyColorPickMenu *p_menu)
{
    if (p_menu && p_menu->isNoneChecked() && !noneIcon.isNull())
        return noneIcon;
    compose(p_menu ? p_menu->color() : QColor());
    return composedIcon;
}

// --------------------------------------------------- form without command

VyColorPickMenuWOCCustomRibbonToolButton::VyColorPickMenuWOCCustomRibbonToolButton(
        QWidget *p_parent, int p_allowedSizes, const QString &p_iconPath, const QString &p_noneIconPath,
        const QString &p_text, const QString &p_whatsThis, int p_iconMode, const QColor &p_keyColor, int p_tolerance,
        int p_alphaMode)
    : VyRibbonToolButton(p_parent, p_allowedSizes)
{
    // Must precede setIcon and updateIcon, which both read the loaded icon.
    m_icon.load(p_iconPath, p_noneIconPath, p_iconMode, p_keyColor, p_tolerance, p_alphaMode);
    setText(p_text);
    setIcon(m_icon.composedIcon);
    setToolTip(p_text);
    setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(this, QKeySequence());
    m_menu = new VyColorPickMenu(this);
    connect(m_menu, &VyColorPickMenu::sColorPicked, this, &VyColorPickMenuWOCCustomRibbonToolButton::onColorPicked);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    // Needs the menu created above, as the composed icon takes the menu's colour.
    updateIcon();
}

void VyColorPickMenuWOCCustomRibbonToolButton::setPossibleColorTypes(int p_mask)
{
    // Only the automatic and none bits matter here: a mask of 6 (automatic 2, colour 4) shows
    // Automatic and hides None.
    m_menu->setAutomaticVisible((p_mask & VyPDFColorTypeAutomatic) != 0);
    m_menu->setNoneVisible((p_mask & VyPDFColorTypeNone) != 0);
}

void VyColorPickMenuWOCCustomRibbonToolButton::setColor(VyPDFColorType p_type, const QColor &p_color)
{
    // Both marks are written on each call, so choosing one type clears the other. For types other
    // than colour p_color is ignored and the menu's colour stays.
    m_menu->setAutomaticChecked(p_type == VyPDFColorTypeAutomatic);
    m_menu->setNoneChecked(p_type == VyPDFColorTypeNone);
    if (p_type == VyPDFColorTypeColor)
        m_menu->setColor(p_color);
    updateIcon();
}

QPair<VyPDFColorType, QColor> VyColorPickMenuWOCCustomRibbonToolButton::pickedColor() const
{
    // Automatic is tested first and wins over None. The menu's colour is returned with either
    // type, so callers must look at the type before using it.
    VyPDFColorType type = VyPDFColorTypeColor;
    if (m_menu->isAutomaticChecked())
        type = VyPDFColorTypeAutomatic;
    else if (m_menu->isNoneChecked())
        type = VyPDFColorTypeNone;
    return {type, m_menu->color()};
}

void VyColorPickMenuWOCCustomRibbonToolButton::onColorPicked(VyColorPickMenuPickType p_pickType, QColor p_color)
{
    // Updated before the signal, so listeners find the button already showing the pick. The icon
    // follows the menu's state, not p_color.
    updateIcon();
    emit sPickedColorChanged(colorTypeOfPick(p_pickType), p_color);
}

void VyColorPickMenuWOCCustomRibbonToolButton::updateIcon()
{
    setIcon(m_icon.iconFor(m_menu));
    update();
}

// ------------------------------------------------------------- opacity

VyOpacityPickMenuWOCCustomRibbonToolButton::VyOpacityPickMenuWOCCustomRibbonToolButton(
        QWidget *p_parent, int p_allowedSizes, const QString &p_iconPath, const QString &p_text,
        const QString &p_whatsThis, double p_opacity)
    : VyRibbonToolButton(p_parent, p_allowedSizes)
{
    setText(p_text);
    setIcon(QIcon(p_iconPath));
    setToolTip(p_text);
    setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(this, QKeySequence());
    m_menu = new VyOpacityPickMenu(this, p_opacity);
    connect(m_menu, &VyOpacityPickMenu::sOpacityPicked, this,
            &VyOpacityPickMenuWOCCustomRibbonToolButton::onOpacityPicked);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
}

void VyOpacityPickMenuWOCCustomRibbonToolButton::setOpacity(double p_opacity)
{
    m_menu->setOpacity(p_opacity);
}

double VyOpacityPickMenuWOCCustomRibbonToolButton::opacity() const
{
    return m_menu->opacity();
}

void VyOpacityPickMenuWOCCustomRibbonToolButton::onOpacityPicked(double p_opacity)
{
    // Nothing is stored here, since opacity() asks the menu.
    emit sPickedOpacityChanged(p_opacity);
}
