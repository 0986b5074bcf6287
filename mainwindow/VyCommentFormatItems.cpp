#include "VyCommentFormatItems.h"

#include "VyAction.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyMainWidget.h"

#include "VyLengthUnits.h"
#include "VyPDFConversionUtils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpressionValidator>

// ---- Opacity --------------------------------------------------------------------

VyOpacityPickMenuCustomRibbonToolButton::VyOpacityPickMenuCustomRibbonToolButton(
        QWidget *p_parent, int p_allowedSizes, int p_commandId, VyMainWidget *p_mainWidget, const QString &p_iconPath,
        const QString &p_text, const QString &p_whatsThis, double p_opacity)
    : VyRibbonToolButton(p_parent, p_allowedSizes)
{
    if (p_commandId == -1 || !p_mainWidget)
        return;
    VyCommandAction *action =
            p_mainWidget->commandManager()->createAction(p_commandId, QIcon(p_iconPath), p_text, false, 0);
    action->setWhatsThis(p_whatsThis);
    setActionTooltip(action);
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyOpacityPickMenuCustomRibbonToolButton::onCommandActionCustomDataApplied);
    m_menu = new VyOpacityPickMenu(this, p_opacity);
    connect(m_menu, &VyOpacityPickMenu::sOpacityPicked, this,
            &VyOpacityPickMenuCustomRibbonToolButton::onOpacityPicked);
    action->setMenu(m_menu);
    setDefaultAction(action);
    setPopupMode(QToolButton::InstantPopup);
    action->setParent(this);
    onCommandActionCustomDataApplied(action->customData());
}

void VyOpacityPickMenuCustomRibbonToolButton::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant value = p_data.value(QStringLiteral("opacity"));
    if (m_menu && value.userType() == QMetaType::Double)
        m_menu->setOpacity(value.toDouble());
}

void VyOpacityPickMenuCustomRibbonToolButton::onOpacityPicked(double p_opacity)
{
    VyCommandAction *action = findChild<VyCommandAction *>();
    if (!action)
        return;
    action->setCustomDataValue(QStringLiteral("opacity"), p_opacity);
    action->trigger();
}

// ---- Stroke width ------------------------------------------------------------------

QString strokeWidthText(double p_points)
{
    return formatNumber(p_points, 'h', 4).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" pt");
}

bool parseStrokeWidth(const QString &p_text, double *p_points)
{
    const QString text = p_text.trimmed();
    const QPair<double, int> withUnit = parseLengthWithUnit(text);
    if (withUnit.second >= 0) {
        *p_points = convertLength(withUnit.first, withUnit.second, VyLengthUnitPoint);
        return true;
    }
    bool ok = false;
    const double plain = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (ok)
        *p_points = plain;
    return ok;
}

VyCommentStrokeWidthCustomRibbonItem::VyCommentStrokeWidthCustomRibbonItem(QWidget *p_parent,
                                                                           VyMainWidget *p_mainWidget)
    : QWidget(p_parent), VyRibbonItem(2)
{
    setFixedHeight(28);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString tip = tr("Stroke width");
    const QString whatsThis = tr("Set line width for selected or to be drawn elements.");
    auto *label = new QLabel(this);
    label->setPixmap(QIcon(QStringLiteral(":img/menu/comment_stroke_width.svg")).pixmap(24, 24));
    label->setToolTip(tip);
    label->setWhatsThis(whatsThis);
    applyWidgetTooltipTable(label, QKeySequence());
    m_widthCombo = new QComboBox(this);
    m_widthCombo->setToolTip(tip);
    m_widthCombo->setWhatsThis(whatsThis);
    applyWidgetTooltipTable(m_widthCombo, QKeySequence());
    m_widthCombo->setInsertPolicy(QComboBox::NoInsert);
    m_widthCombo->setEditable(true);
    m_widthCombo->setFixedWidth(80);
    const QRegularExpression pattern(QStringLiteral("^\\d*\\,?\\d*\\s?[a-zA-Z]*$"));
    m_widthCombo->setValidator(new QRegularExpressionValidator(pattern, m_widthCombo));
    auto *edit = new VyLineEdit(m_widthCombo);
    edit->setMaxLength(12);
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    m_widthCombo->setLineEdit(edit);
    edit->setCompleter(nullptr);
    m_widthCombo->setCompleter(nullptr);
    for (double w :
         {0.1, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 12.5, 15.0, 17.5, 20.0})
        m_widthCombo->addItem(strokeWidthText(w), w);
    layout->addWidget(label);
    layout->addWidget(m_widthCombo);
    if (!p_mainWidget)
        return;
    VyCommandAction *action = p_mainWidget->commandManager()->createAction(200700, QIcon(), QString(), false, 0);
    action->setParent(m_widthCombo);
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyCommentStrokeWidthCustomRibbonItem::onCommandActionCustomDataApplied);
    connect(action, &QAction::changed, this, &VyCommentStrokeWidthCustomRibbonItem::onCommandActionChanged);
    connect(edit, &QLineEdit::editingFinished, this,
            &VyCommentStrokeWidthCustomRibbonItem::onWidthLineEditEditingFinished);
    connect(m_widthCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyCommentStrokeWidthCustomRibbonItem::onWidthComboBoxCurrentIndexChanged);
    onCommandActionCustomDataApplied(action->customData());
    onCommandActionChanged();
}

VyCommandAction *VyCommentStrokeWidthCustomRibbonItem::commandAction() const
{
    return m_widthCombo->findChild<VyCommandAction *>();
}

void VyCommentStrokeWidthCustomRibbonItem::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant value = p_data.value(QStringLiteral("stroke_width"));
    if (value.userType() == QMetaType::Double)
        m_widthCombo->lineEdit()->setText(strokeWidthText(value.toDouble()));
}

void VyCommentStrokeWidthCustomRibbonItem::onCommandActionChanged()
{
    VyCommandAction *action = commandAction();
    if (action && action->isEnabled() != isEnabled())
        setEnabled(action->isEnabled());
}

void VyCommentStrokeWidthCustomRibbonItem::onWidthLineEditEditingFinished()
{
    VyCommandAction *action = commandAction();
    if (!action)
        return;
    double width = 0;
    if (!parseStrokeWidth(m_widthCombo->lineEdit()->text(), &width)) {
        onCommandActionCustomDataApplied(action->customData());
        return;
    }
    width = width > 100 ? 100 : (width > 0 ? width : 0);
    action->setCustomDataValue(QStringLiteral("stroke_width"), width);
    action->trigger();
}

void VyCommentStrokeWidthCustomRibbonItem::onWidthComboBoxCurrentIndexChanged(int)
{
    onWidthLineEditEditingFinished();
}
