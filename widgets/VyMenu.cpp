/*
 * Popup menus for choosing an opacity, a number or a colour, plus a button that picks a colour
 * through a dialog. The shared base menu moves itself against the tool button that owns it once it
 * is shown. The derived menus embed their controls as a panel inside a widget action, keep the
 * current choice in a member, and update that member before emitting their signal. Setters called
 * by the program change the state without emitting a pick, except on the colour button, whose
 * setter reports each real change.
 */
#include "VyMenu.h"

#include "VyApplication.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyLengthUnits.h"
#include "VyModalLoop.h"
#include "VySettings.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegExpValidator>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- VyMenu

VyMenu::VyMenu(QWidget *parent) : QMenu(parent) { }

// Works in one coordinate system for all three rectangles and takes only the size from menu, since
// both coordinates are replaced. Left edges are aligned unless the room from the button's left
// edge to the area's right edge is too small. With the area ending at 1919, a button starting at
// 1800 and a menu 200 wide, 119 is less than 200, so the right edges are aligned instead. The
// vertical choice works likewise: below the button, or above it when the space below is too short.
QRect VyMenu::placeAgainstButton(const QRect &area, const QRect &button, const QRect &menu)
{
    QRect m = menu;
    if (area.right() - button.left() < m.width())
        m.moveRight(button.right());
    else
        m.moveLeft(button.left());
    if (area.bottom() - button.bottom() < m.height())
        m.moveBottom(button.top());
    else
        m.moveTop(button.bottom());
    return m;
}

void VyMenu::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    // Runs from the event loop, after the popup call has finished its own positioning, which might
    // otherwise override this one. The timer is bound to the menu, so nothing runs if the menu is
    // destroyed first.
    QTimer::singleShot(0, this, &VyMenu::placeAgainstParentButton);
}

void VyMenu::placeAgainstParentButton()
{
    auto *button = qobject_cast<QToolButton *>(parentWidget());
    if (!button || !button->screen() || !button->parentWidget())
        return;
    // A tool button can be the parent without being what opens this menu. The menu moves only if
    // it is the button's own menu or that of its default action.
    if (button->menu() != this && !(button->defaultAction() && button->defaultAction()->menu() == this))
        return;
    const QRect area = button->screen()->availableGeometry();
    const QRect frame = button->frameGeometry();
    // frameGeometry() is relative to the button's parent, so the parent does the mapping, not the
    // button.
    const QRect global(button->parentWidget()->mapToGlobal(frame.topLeft()),
                       button->parentWidget()->mapToGlobal(frame.bottomRight()));
    setGeometry(placeAgainstButton(area, global, geometry()));
}

// ---------------------------------------------------------------- opacity

static double clampOpacity(double value)
{
    if (value > 1.0)
        return 1.0;
    // Written as a negated comparison so that NaN, which fails every comparison, ends up as 0 as
    // well.
    if (!(value > 0.0))
        return 0.0;
    return value;
}

static QPushButton *makeStepButton(QWidget *parent, const QString &icon)
{
    auto *button = new QPushButton(parent);
    button->setIcon(loadIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(25, 25);
    return button;
}

// The slider counts in thousandths of full opacity, so its single step of 10 is 1 % and its page
// step of 100 is 10 %. Listening to sliderMoved instead of valueChanged keeps a program's
// setOpacity() from being reported as a pick while the handle is not held.
VyOpacityPickMenu::VyOpacityPickMenu(QWidget *parent, double opacity) : VyMenu(parent), m_opacity(opacity)
{
    auto *action = new QWidgetAction(this);
    auto *panel = new QWidget(this);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_minusButton = makeStepButton(panel, QStringLiteral(":img/misc/minus.svg"));
    connect(m_minusButton, &QPushButton::clicked, this, &VyOpacityPickMenu::onOpacityMinusButtonClicked);
    layout->addWidget(m_minusButton);

    m_slider = new VySlider(Qt::Horizontal, panel);
    m_slider->setJumpToClick(true);
    m_slider->setFixedWidth(256);
    m_slider->setRange(0, 1000);
    m_slider->setSingleStep(10);
    m_slider->setPageStep(100);
    connect(m_slider, &QSlider::sliderMoved, this, &VyOpacityPickMenu::onOpacitySliderMoved);
    layout->addWidget(m_slider);

    m_plusButton = makeStepButton(panel, QStringLiteral(":img/misc/plus.svg"));
    connect(m_plusButton, &QPushButton::clicked, this, &VyOpacityPickMenu::onOpacityPlusButtonClicked);
    layout->addWidget(m_plusButton);

    m_percentField = new VyLineEdit(panel);
    m_percentField->setFixedWidth(50);
    m_percentField->setMaxLength(8);
    // Accepts digits with at most one decimal comma and an optional closing percent sign. Each
    // part is optional, so an empty field passes too and is turned away later, when it is
    // converted to a number.
    m_percentField->setValidator(
            new QRegExpValidator(QRegExp(QStringLiteral("^\\d*\\,?\\d*\\%?$"), Qt::CaseSensitive), m_percentField));
    connect(m_percentField, &QLineEdit::editingFinished, this, &VyOpacityPickMenu::onOpacityLineEditEditingFinished);
    layout->addWidget(m_percentField);

    action->setDefaultWidget(panel);
    addAction(action);
    updateControls();
}

void VyOpacityPickMenu::setOpacity(double opacity)
{
    m_opacity = clampOpacity(opacity);
    updateControls();
}

void VyOpacityPickMenu::updateControls()
{
    m_percentField->setText(formatNumber(m_opacity * 100.0, 'h', 2).replace(QLatin1Char('.'), QLatin1Char(','))
                            + QLatin1Char('%'));
    // A value that came from the slider maps back to itself (255 becomes 0.255 and then 255
    // again), so writing it during a drag does not start another move.
    m_slider->setSliderPosition(int(std::lround(m_opacity * 1000.0)));
}

// The common path of buttons, slider and text field. Clamping here lets callers pass any sum: a
// plus click at 0.98 asks for 1.03 and yields 1. The signal carries the clamped value, after the
// controls already show it.
void VyOpacityPickMenu::pick(double opacity)
{
    m_opacity = clampOpacity(opacity);
    updateControls();
    emit sOpacityPicked(m_opacity);
}

void VyOpacityPickMenu::onOpacityMinusButtonClicked()
{
    pick(m_opacity - 0.05);
}
void VyOpacityPickMenu::onOpacityPlusButtonClicked()
{
    pick(m_opacity + 0.05);
}
void VyOpacityPickMenu::onOpacitySliderMoved(int p_value)
{
    pick(p_value / 1000.0);
}

void VyOpacityPickMenu::onOpacityLineEditEditingFinished()
{
    QString text = m_percentField->text();
    text.remove(QLatin1Char('%'));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return;
    pick(number / 100.0);
}

// ---------------------------------------------------------------- value menu

VyValueChooseMenu::VyValueChooseMenu(QWidget *parent, double value, int decimals, const QVector<double> &presets,
                                     bool customValueAllowed, bool limitToRange, double minimum, double maximum,
                                     bool lengthUnits, int storageUnit)
    : VyMenu(parent), m_value(value), m_decimals(decimals < 0 ? 0 : decimals), m_customValueAllowed(customValueAllowed),
      m_limitToRange(limitToRange), m_minimum(minimum), m_maximum(maximum), m_lengthUnits(lengthUnits),
      m_storageUnit(storageUnit)
{
    // Each preset action carries its number in the storage unit as data. The text is only for
    // display and is never parsed back.
    for (double preset : presets) {
        QAction *action = addAction(valueText(preset));
        action->setCheckable(true);
        action->setData(preset);
    }
    if (customValueAllowed) {
        addSeparator();
        auto *action = new QWidgetAction(this);
        auto *panel = new QWidget(this);
        panel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);

        m_customCheckButton = new QToolButton(panel);
        m_customCheckButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        m_customCheckButton->setAutoRaise(true);
        m_customCheckButton->setCheckable(true);
        QIcon checkIcon;
        checkIcon.addFile(QStringLiteral(":/img/ui/menu_check.png"), QSize(), QIcon::Normal, QIcon::On);
        checkIcon.addFile(QStringLiteral(":/img/ui/menu_check_off.png"), QSize(), QIcon::Normal, QIcon::Off);
        m_customCheckButton->setIcon(checkIcon);
        connect(m_customCheckButton, &QToolButton::clicked, this, &VyValueChooseMenu::onCustomValueCheckClicked);
        layout->addWidget(m_customCheckButton);

        m_customLabel = new QLabel(tr("Custom:"), panel);
        m_customLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        layout->addWidget(m_customLabel);

        m_customValueField = new VyLineEdit(panel);
        m_customValueField->setFixedWidth(60);
        m_customValueField->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_customValueField->setMaxLength(10);
        m_customValueField->setCompleter(nullptr);
        // A minus sign can be typed unless the range rules out negative values. With length units,
        // one blank and letters may follow the number.
        const bool nonNegative = limitToRange && minimum >= 0;
        QString pattern = nonNegative ? QStringLiteral("^\\d*\\,?\\d*") : QStringLiteral("^-?\\d*\\,?\\d*");
        if (lengthUnits)
            pattern += QStringLiteral("\\s?[a-zA-Z]*");
        m_customValueField->setValidator(new QRegExpValidator(QRegExp(pattern, Qt::CaseSensitive), m_customValueField));
        // The filter notices when the field gets the focus, which is what enables the OK button
        // and marks the custom entry.
        m_customValueField->installEventFilter(this);
        layout->addWidget(m_customValueField);

        m_customOkButton = new QPushButton(tr("OK"), panel);
        m_customOkButton->setFixedWidth(30);
        m_customOkButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        connect(m_customOkButton, &QPushButton::clicked, this, &VyValueChooseMenu::onCustomValueOKButtonClicked);
        layout->addWidget(m_customOkButton);
        layout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));

        action->setDefaultWidget(panel);
        addAction(action);
    }
    // Check marks and texts are refreshed on each opening, because the value and the user's length
    // unit may have changed since the last one.
    connect(this, &QMenu::aboutToShow, this, &VyValueChooseMenu::onAboutToShow);
    connect(this, &QMenu::triggered, this, &VyValueChooseMenu::onActionTriggered);
}

// Converts from the storage unit to the user's current unit, so the same value can read
// differently between two openings of the menu.
QString VyValueChooseMenu::valueText(double value) const
{
    if (!m_lengthUnits)
        return formatNumber(value, 'h', m_decimals).replace(QLatin1Char('.'), QLatin1Char(','));
    const int unit = vyUserLengthUnit();
    const double shown = convertLength(value, m_storageUnit, unit);
    return formatNumber(shown, 'h', m_decimals).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char(' ')
           + lengthUnitName(unit);
}

// Everything that is neither a separator nor a widget action counts as a preset, so a plain action
// added to this menu from elsewhere would be checked, relabelled and picked like one.
QList<QAction *> VyValueChooseMenu::presetActions() const
{
    QList<QAction *> result;
    const QList<QAction *> all = actions();
    for (QAction *action : all)
        if (!action->isSeparator() && !qobject_cast<QWidgetAction *>(action))
            result.append(action);
    return result;
}

void VyValueChooseMenu::onAboutToShow()
{
    bool matched = false;
    const QList<QAction *> presets = presetActions();
    // A preset is checked when it reads as the value does.
    const QString shownValue = valueText(m_value);
    for (QAction *action : presets) {
        const double data = action->data().toDouble();
        if (m_lengthUnits)
            action->setText(valueText(data));
        // Comparing texts means that a difference lost in rounding does not prevent a match. Two
        // presets that read the same are both checked.
        const bool equal = valueText(data) == shownValue;
        action->setChecked(equal);
        matched = matched || equal;
    }
    if (!m_customValueAllowed)
        return;
    const bool inRange = !m_limitToRange || (m_minimum <= m_value && m_value <= m_maximum);
    // The custom field shows the value only when no preset stands for it and it lies within the
    // limits; otherwise it is left empty.
    if (!matched && inRange) {
        m_customValueField->setText(valueText(m_value));
        m_customCheckButton->setChecked(true);
    } else {
        m_customValueField->clear();
        m_customCheckButton->setChecked(false);
    }
    // Without the focus, the next click into the field produces a new FocusIn event, and the
    // filter then enables the OK button disabled here.
    m_customValueField->clearFocus();
    m_customOkButton->setEnabled(false);
}

void VyValueChooseMenu::onActionTriggered(QAction *p_action)
{
    // The custom panel's action carries no number; its data would convert to 0 and replace the
    // value.
    if (!p_action || qobject_cast<QWidgetAction *>(p_action))
        return;
    const double old = m_value;
    m_value = p_action->data().toDouble();
    emit sValueChoosen(old, m_value);
}

// Uses the custom controls without a check, so callers first make sure that custom values are
// allowed.
void VyValueChooseMenu::selectCustom()
{
    const QList<QAction *> presets = presetActions();
    for (QAction *action : presets)
        action->setChecked(false);
    m_customCheckButton->setChecked(true);
}

bool VyValueChooseMenu::eventFilter(QObject *p_object, QEvent *p_event)
{
    if (m_customValueAllowed && p_object == m_customValueField && p_event->type() == QEvent::FocusIn) {
        m_customOkButton->setEnabled(true);
        selectCustom();
    }
    // The event is only observed; returning true would keep the field from handling its own focus
    // change.
    return false;
}

void VyValueChooseMenu::onCustomValueCheckClicked()
{
    if (!m_customValueAllowed)
        return;
    m_customValueField->setFocus();
    // Needed even though setFocus() can get here through the filter: if the field already has the
    // focus, no FocusIn follows, and the click itself may have just unchecked the button.
    selectCustom();
}

void VyValueChooseMenu::onCustomValueOKButtonClicked()
{
    if (!m_customValueAllowed)
        return;
    const QString text = m_customValueField->text();
    bool ok = false;
    double number = 0.0;
    if (m_lengthUnits) {
        const QPair<double, int> parsed = parseLengthWithUnit(text);
        // A negative unit means that none was recognised. The text is then read as a bare number
        // in the user's unit, the one in which the menu shows its values, and converted to the
        // storage unit.
        if (parsed.second >= 0) {
            number = convertLength(parsed.first, parsed.second, m_storageUnit);
            ok = true;
        } else {
            number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (ok)
                number = convertLength(number, vyUserLengthUnit(), m_storageUnit);
        }
    } else {
        number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    }
    if (ok) {
        const double old = m_value;
        // Out-of-range input is moved to the nearest limit, not refused: with limits 0 and 10, an
        // entry of 15 becomes 10. The limits are in the storage unit, so this has to follow the
        // conversion.
        m_value = m_limitToRange ? std::max(m_minimum, std::min(m_maximum, number)) : number;
        emit sValueChoosen(old, m_value);
    }
    close();
}

// ---------------------------------------------------------------- colours

QColor chooseColorModal(QWidget *parent, const QColor &initial)
{
    // Declared before the dialog, so it is destroyed after it and covers the dialog's whole
    // lifetime.
    VyModalLoopGuard modalLoop;
    QColorDialog dialog(initial, parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return QColor();
    return dialog.currentColor();
}

static QPushButton *makeColorButton(QWidget *parent, const QColor &color)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(20, 20);
    // onColorButtonClicked() reads the colour back from this property. The style sheet could not
    // serve for that, as name() leaves out the alpha value.
    button->setProperty("color", color);
    button->setStyleSheet(QStringLiteral(".QPushButton { background-color: %1; border: 1px solid #808080;}\n"
                                         ".QPushButton:hover { border: 1px solid black;}")
                                  .arg(color.name()));
    return button;
}

VyColorPickMenu::VyColorPickMenu(QWidget *parent) : VyMenu(parent)
{
    // Lets the pick type travel as a signal argument through queued connections.
    qRegisterMetaType<VyColorPickMenuPickType>("VyColorPickMenuPickType");
    m_automaticAction = addAction(tr("Automatic"));
    m_noneAction = addAction(tr("None"));
    // Both entries start hidden and disabled; a user of the menu turns on those it needs through
    // the visibility setters.
    for (QAction *action : {m_automaticAction, m_noneAction}) {
        action->setCheckable(true);
        action->setChecked(false);
        action->setEnabled(false);
        action->setVisible(false);
    }
    connect(m_automaticAction, &QAction::triggered, this, &VyColorPickMenu::onAutomaticActionTriggered);
    connect(m_noneAction, &QAction::triggered, this, &VyColorPickMenu::onNoneActionTriggered);

    auto *widgetAction = new QWidgetAction(this);
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    {
        // The dialog's colour tables are read while a dialog exists.
        QColorDialog dialog;
        layout->addWidget(new QLabel(tr("Standard colors") + QLatin1Char(':'), panel));
        auto *standard = new QGridLayout;
        standard->setContentsMargins(0, 0, 0, 0);
        standard->setSpacing(2);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 8; ++c) {
                // The colour table is walked column by column, six to a column: row 2 of column 1
                // shows index 2 + 6 * 1 = 8.
                QPushButton *b = makeColorButton(panel, QColorDialog::standardColor(r + 6 * c));
                connect(b, &QPushButton::clicked, this, &VyColorPickMenu::onColorButtonClicked);
                standard->addWidget(b, r, c);
            }
        layout->addLayout(standard);
        layout->addWidget(new QLabel(tr("Custom colors") + QLatin1Char(':'), panel));
        auto *custom = new QGridLayout;
        custom->setContentsMargins(4, 4, 4, 4);
        custom->setSpacing(2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 8; ++c) {
                // Two custom colours to a column, so row 1 of column 3 shows index 7. The colours
                // are read once here; later changes to the dialog's table do not reach these
                // buttons.
                QPushButton *b = makeColorButton(panel, QColorDialog::customColor(r + 2 * c));
                connect(b, &QPushButton::clicked, this, &VyColorPickMenu::onColorButtonClicked);
                custom->addWidget(b, r, c);
            }
        layout->addLayout(custom);
    }
    widgetAction->setDefaultWidget(panel);
    addAction(widgetAction);

    m_moreColorsAction = addAction(tr("More colors"));
    connect(m_moreColorsAction, &QAction::triggered, this, &VyColorPickMenu::onMoreColorsActionTriggered);
}

// Hiding the entry keeps its check mark, but isAutomaticChecked() reports false while it is
// hidden.
void VyColorPickMenu::setAutomaticVisible(bool visible)
{
    m_automaticAction->setVisible(visible);
    m_automaticAction->setEnabled(visible);
}

void VyColorPickMenu::setNoneVisible(bool visible)
{
    m_noneAction->setVisible(visible);
    m_noneAction->setEnabled(visible);
}

// Has no effect while the entry is hidden, so make it visible first. Checking it unchecks "None";
// unchecking it leaves "None" alone, so neither may be checked.
void VyColorPickMenu::setAutomaticChecked(bool checked)
{
    if (!m_automaticAction->isVisible())
        return;
    m_automaticAction->setChecked(checked);
    if (checked)
        m_noneAction->setChecked(false);
}

void VyColorPickMenu::setNoneChecked(bool checked)
{
    if (!m_noneAction->isVisible())
        return;
    m_noneAction->setChecked(checked);
    if (checked)
        m_automaticAction->setChecked(false);
}

bool VyColorPickMenu::isAutomaticChecked() const
{
    return m_automaticAction->isVisible() && m_automaticAction->isChecked();
}

bool VyColorPickMenu::isNoneChecked() const
{
    return m_noneAction->isVisible() && m_noneAction->isChecked();
}

void VyColorPickMenu::onAutomaticActionTriggered()
{
    m_noneAction->setChecked(false);
    // Clicking an entry that is already checked toggles it off, so the mark is set again. The
    // colour sent along is the last one held, which this pick does not change.
    m_automaticAction->setChecked(true);
    emit sColorPicked(PickTypeAutomatic, m_color);
}

void VyColorPickMenu::onNoneActionTriggered()
{
    m_noneAction->setChecked(true);
    m_automaticAction->setChecked(false);
    emit sColorPicked(PickTypeNone, m_color);
}

void VyColorPickMenu::onColorButtonClicked()
{
    // Relies on sender(), so this slot works only when a colour button's signal invokes it; a
    // direct call returns without effect.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QColor color = button->property("color").value<QColor>();
    if (!color.isValid())
        return;
    m_automaticAction->setChecked(false);
    m_noneAction->setChecked(false);
    m_color = color;
    emit sColorPicked(PickTypeColor, color);
    // A click on a button inside the embedded panel does not close the menu the way triggering a
    // plain action does.
    close();
}

void VyColorPickMenu::onMoreColorsActionTriggered()
{
    // The menu can be deleted while the dialog runs. The guard pointer then becomes null and is
    // tested before any member is used.
    QPointer<VyColorPickMenu> self(this);
    const QColor chosen = chooseColorModal(parentWidget(), m_color);
    if (!self || !chosen.isValid())
        return;
    m_automaticAction->setChecked(false);
    m_noneAction->setChecked(false);
    m_color = chosen;
    emit sColorPicked(PickTypeColor, chosen);
}

VyColorPickButton::VyColorPickButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &VyColorPickButton::onClicked);
}

// Setting the colour already held does nothing. Otherwise the new colour is stored before the
// signal goes out, so a listener that reads it back gets the new one.
void VyColorPickButton::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    const QColor old = m_color;
    m_color = color;
    update();
    emit sPickedColorChanged(old, color);
}

void VyColorPickButton::onClicked()
{
    QPointer<VyColorPickButton> self(this);
    const QColor chosen = chooseColorModal(this, m_color);
    if (self && chosen.isValid())
        setColor(chosen);
}

void VyColorPickButton::paintEvent(QPaintEvent *event)
{
    // The base class paints the button first; the colour field goes on top, inset by 8 pixels at
    // the sides and 6 at top and bottom.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    QColor fill = m_color;
    // A disabled button shows its colour about half transparent. Only the local copy changes, so
    // the stored colour keeps its alpha.
    if (!isEnabled())
        fill.setAlpha(128);
    painter.setBrush(fill);
    painter.drawRect(rect().adjusted(8, 6, -8, -6));
}
