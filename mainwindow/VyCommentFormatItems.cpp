#include "VyCommentFormatItems.h"

#include "VyCommandId.h"

#include "VyAction.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyMainWidget.h"

#include "VyLengthUnits.h"
#include "VyPDFConversionUtils.h"

#include "VyUserPrompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Shows a command's "opacity" when it is a double.
void applyOpacityCustomData(VyOpacityPickMenu *p_menu, const QVariantHash &p_data)
{
    const QVariant value = p_data.value(QStringLiteral("opacity"));
    if (p_menu && value.userType() == QMetaType::Double)
        p_menu->setOpacity(value.toDouble());
}

// Sets one key of the action's custom data (the others stay as the command
// last sent them) and runs its command; nothing without an action.
void sendCustomDataValue(VyCommandAction *p_action, const QString &p_key, const QVariant &p_value)
{
    if (!p_action)
        return;
    p_action->setCustomDataValue(p_key, p_value);
    p_action->trigger();
}

// The command action of a command-bound button, on the root manager, with
// its what's-this text and tooltip table.
VyCommandAction *createBoundAction(VyMainWidget *p_mainWidget, int p_commandId, const QString &p_iconPath,
                                   const QString &p_text, const QString &p_whatsThis)
{
    VyCommandAction *action =
            p_mainWidget->commandManager()->createAction(p_commandId, QIcon(p_iconPath), p_text, false, 0);
    action->setWhatsThis(p_whatsThis);
    setActionTooltip(action);
    return action;
}

// Gives the menu to the action and the action to the button (its default
// action, popping up at once, its child).
void attachBoundAction(QToolButton *p_button, VyCommandAction *p_action, QMenu *p_menu)
{
    p_action->setMenu(p_menu);
    p_button->setDefaultAction(p_action);
    p_button->setPopupMode(QToolButton::InstantPopup);
    p_action->setParent(p_button);
}

} // namespace

// ---- Opacity --------------------------------------------------------------------

VyOpacityPickMenuCustomRibbonToolButton::VyOpacityPickMenuCustomRibbonToolButton(
        QWidget *p_parent, int p_allowedSizes, int p_commandId, VyMainWidget *p_mainWidget, const QString &p_iconPath,
        const QString &p_text, const QString &p_whatsThis, double p_opacity)
    : VyRibbonToolButton(p_parent, p_allowedSizes)
{
    if (p_commandId == -1 || !p_mainWidget)
        return;
    VyCommandAction *action = createBoundAction(p_mainWidget, p_commandId, p_iconPath, p_text, p_whatsThis);
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyOpacityPickMenuCustomRibbonToolButton::onCommandActionCustomDataApplied);
    m_menu = new VyOpacityPickMenu(this, p_opacity);
    connect(m_menu, &VyOpacityPickMenu::sOpacityPicked, this,
            &VyOpacityPickMenuCustomRibbonToolButton::onOpacityPicked);
    attachBoundAction(this, action, m_menu);
    onCommandActionCustomDataApplied(action->customData());
}

void VyOpacityPickMenuCustomRibbonToolButton::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    applyOpacityCustomData(m_menu, p_data);
}

void VyOpacityPickMenuCustomRibbonToolButton::onOpacityPicked(double p_opacity)
{
    sendCustomDataValue(findChild<VyCommandAction *>(), QStringLiteral("opacity"), p_opacity);
}

VyOpacityPickMenuCommandAction::VyOpacityPickMenuCommandAction(QObject *p_parent, int p_commandId,
                                                               VyMainWidget *p_mainWidget, const QString &p_iconPath,
                                                               const QString &p_text, const QString &p_whatsThis,
                                                               double p_opacity)
    : VyCommandAction(p_mainWidget ? p_mainWidget->commandManager() : nullptr, p_commandId, QIcon(p_iconPath), p_text,
                      false, 0)
{
    if (p_commandId == -1) {
        setParent(p_parent);
        return;
    }
    setWhatsThis(p_whatsThis);
    setActionTooltip(this);
    connect(this, &VyCommandAction::sCustomDataApplied, this,
            &VyOpacityPickMenuCommandAction::onCommandActionCustomDataApplied);
    m_menu = new VyOpacityPickMenu(qobject_cast<QWidget *>(p_parent), p_opacity);
    connect(m_menu, &VyOpacityPickMenu::sOpacityPicked, this, &VyOpacityPickMenuCommandAction::onOpacityPicked);
    setMenu(m_menu);
    setParent(p_parent);
    onCommandActionCustomDataApplied(customData());
}

void VyOpacityPickMenuCommandAction::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    applyOpacityCustomData(m_menu, p_data);
}

void VyOpacityPickMenuCommandAction::onOpacityPicked(double p_opacity)
{
    sendCustomDataValue(this, QStringLiteral("opacity"), p_opacity);
}

// ---- Note icon and line endings ----------------------------------------------------

VyIntPickMenuRibbonToolButton::VyIntPickMenuRibbonToolButton(QWidget *p_parent, int p_allowedSizes,
                                                             const QString &p_key, int p_value,
                                                             bool p_iconFollowsChoice)
    : VyRibbonToolButton(p_parent, p_allowedSizes), m_current(p_value), m_key(p_key),
      m_iconFollowsChoice(p_iconFollowsChoice)
{ }

void VyIntPickMenuRibbonToolButton::build(VyMainWidget *p_mainWidget, int p_commandId, const QString &p_iconPath,
                                          const QString &p_text, const QString &p_whatsThis,
                                          const QList<Entry> &p_entries)
{
    if (p_commandId == -1 || !p_mainWidget)
        return;
    VyCommandAction *action = createBoundAction(p_mainWidget, p_commandId, p_iconPath, p_text, p_whatsThis);
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyIntPickMenuRibbonToolButton::onCommandActionCustomDataApplied);
    m_menu = new VyMenu(this);
    for (const Entry &entry : p_entries) {
        QAction *item = m_menu->addAction(QIcon(entry.iconPath), entry.text);
        item->setCheckable(true);
        item->setData(entry.value);
    }
    connect(m_menu, &QMenu::triggered, this, &VyIntPickMenuRibbonToolButton::onActionTriggered);
    attachBoundAction(this, action, m_menu);
    updateChecks();
}

void VyIntPickMenuRibbonToolButton::updateChecks()
{
    if (!m_menu)
        return;
    for (QAction *entry : m_menu->actions()) {
        entry->setChecked(entry->data().toInt() == m_current);
        // The menu is the command action's: its icon is the button's.
        if (m_iconFollowsChoice && entry->isChecked())
            m_menu->setIcon(entry->icon());
    }
    if (m_iconFollowsChoice)
        if (VyCommandAction *action = findChild<VyCommandAction *>())
            action->setIcon(m_menu->icon());
}

void VyIntPickMenuRibbonToolButton::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant value = p_data.value(m_key);
    if (value.userType() != QMetaType::Int)
        return;
    m_current = value.toInt();
    updateChecks();
}

void VyIntPickMenuRibbonToolButton::onActionTriggered(QAction *p_action)
{
    if (!p_action)
        return;
    m_current = p_action->data().toInt();
    sendCustomDataValue(findChild<VyCommandAction *>(), m_key, m_current);
}

VyCommentIconPickMenuRibbonToolButton::VyCommentIconPickMenuRibbonToolButton(QWidget *p_parent, int p_allowedSizes,
                                                                             VyMainWidget *p_mainWidget, int p_icon)
    : VyIntPickMenuRibbonToolButton(p_parent, p_allowedSizes, QStringLiteral("icon"), p_icon, true)
{
    static const char *const icons[16][2] = {{QT_TR_NOOP("Check"), ":img/text_annot/check.svg"},
                                             {QT_TR_NOOP("Circle"), ":img/text_annot/circle.svg"},
                                             {QT_TR_NOOP("Comment"), ":img/text_annot/comment.svg"},
                                             {QT_TR_NOOP("Cross"), ":img/text_annot/cross.svg"},
                                             {QT_TR_NOOP("Cross hairs"), ":img/text_annot/crosshairs.svg"},
                                             {QT_TR_NOOP("Help"), ":img/text_annot/help.svg"},
                                             {QT_TR_NOOP("Insert"), ":img/text_annot/insert.svg"},
                                             {QT_TR_NOOP("Key"), ":img/text_annot/key.svg"},
                                             {QT_TR_NOOP("New paragraph"), ":img/text_annot/newparagraph.svg"},
                                             {QT_TR_NOOP("Note"), ":img/text_annot/note.svg"},
                                             {QT_TR_NOOP("Paragraph"), ":img/text_annot/paragraph.svg"},
                                             {QT_TR_NOOP("Right arrow"), ":img/text_annot/rightarrow.svg"},
                                             {QT_TR_NOOP("Right pointer"), ":img/text_annot/rightpointer.svg"},
                                             {QT_TR_NOOP("Star"), ":img/text_annot/star.svg"},
                                             {QT_TR_NOOP("Up arrow"), ":img/text_annot/uparrow.svg"},
                                             {QT_TR_NOOP("Up left arrow"), ":img/text_annot/upleftarrow.svg"}};
    QList<Entry> entries;
    for (int i = 0; i < 16; ++i)
        entries << Entry {i, tr(icons[i][0]), QString::fromLatin1(icons[i][1])};
    build(p_mainWidget, VyCommandId::CommentIcon, QStringLiteral(":img/text_annot/note.svg"), tr("Icon"),
          tr("Choose an icon for text notes."), entries);
}

VyCommentLineEndingStylePickMenuRibbonToolButton::VyCommentLineEndingStylePickMenuRibbonToolButton(
        QWidget *p_parent, int p_allowedSizes, int p_commandId, VyMainWidget *p_mainWidget, const QString &p_iconPath,
        const QString &p_text, const QString &p_whatsThis, int p_style)
    : VyIntPickMenuRibbonToolButton(p_parent, p_allowedSizes, QStringLiteral("style"), p_style, false)
{
    static const char *const styles[10][2] = {{QT_TR_NOOP("None"), ":img/menu/comment_lineend0.svg"},
                                              {QT_TR_NOOP("Square"), ":img/menu/comment_lineend1.svg"},
                                              {QT_TR_NOOP("Circle"), ":img/menu/comment_lineend2.svg"},
                                              {QT_TR_NOOP("Diamond"), ":img/menu/comment_lineend3.svg"},
                                              {QT_TR_NOOP("Open arrow"), ":img/menu/comment_lineend4.svg"},
                                              {QT_TR_NOOP("Closed arrow"), ":img/menu/comment_lineend5.svg"},
                                              {QT_TR_NOOP("Reverse open arrow"), ":img/menu/comment_lineend6.svg"},
                                              {QT_TR_NOOP("Reverse closed arrow"), ":img/menu/comment_lineend7.svg"},
                                              {QT_TR_NOOP("Butt"), ":img/menu/comment_lineend8.svg"},
                                              {QT_TR_NOOP("Slash"), ":img/menu/comment_lineend9.svg"}};
    QList<Entry> entries;
    for (int i = 0; i < 10; ++i)
        entries << Entry {i, tr(styles[i][0]), QString::fromLatin1(styles[i][1])};
    build(p_mainWidget, p_commandId, p_iconPath, p_text, p_whatsThis, entries);
}

// ---- Dash patterns ----------------------------------------------------------------

QString dashPatternTextForm(const QVector<float> &p_pattern)
{
    return formatNumberList(p_pattern, QLatin1Char('|'), 6);
}

bool parseCustomDashPattern(const QString &p_text, QVector<float> *p_pattern)
{
    QString text = p_text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    for (QChar c : {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r')})
        text.replace(c, QLatin1Char(' '));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    QVector<float> pattern;
    if (!parseNumberList(text, pattern, QLatin1Char(' ')))
        return false;
    for (float value : qAsConst(pattern))
        if (!(value > 0))
            return false;
    if (pattern.size() == 1)
        pattern.clear();
    *p_pattern = pattern;
    return true;
}

void VyCommentStrokeDashPatternItemDelegate::paint(QPainter *p_painter, const QStyleOptionViewItem &p_option,
                                                   const QModelIndex &p_index) const
{
    QStyledItemDelegate::paint(p_painter, p_option, p_index);
    QVector<double> values;
    if (!parseNumberListD(p_index.data(Qt::UserRole).toString(), values, QLatin1Char('|')))
        return;
    QVector<qreal> halved;
    for (double v : qAsConst(values))
        halved << v / 2;
    QPen pen(QBrush(Qt::black, Qt::SolidPattern), 4, halved.size() < 2 ? Qt::SolidLine : Qt::CustomDashLine,
             Qt::FlatCap, Qt::BevelJoin);
    if (halved.size() >= 2) {
        pen.setDashPattern(halved);
        pen.setDashOffset(0);
    }
    p_painter->save();
    p_painter->setPen(pen);
    const QRect r = p_option.rect;
    const int y = r.center().y();
    p_painter->drawLine(QPoint(r.left() + 10, y), QPoint(r.right() - 10, y));
    p_painter->restore();
}

QSize VyCommentStrokeDashPatternItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(100, 20);
}

namespace {

// The menu of a dash pattern button: the list of the eight entries over a
// "Custom" push button.
VyMenu *buildDashPatternMenu(QWidget *p_button, QStyledItemDelegate *p_delegate, QListWidget **p_list,
                             QPushButton **p_custom)
{
    auto *menu = new VyMenu(p_button);
    auto *widgetAction = new QWidgetAction(menu);
    auto *container = new QWidget;
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *list = new QListWidget(container);
    list->setFrameShape(QFrame::NoFrame);
    list->setItemDelegate(p_delegate);
    static const QVector<QVector<float>> patterns {{},     {3, 3},       {5, 5},       {7, 7},
                                                   {9, 9}, {5, 3, 3, 3}, {7, 3, 3, 3}, {9, 3, 3, 3}};
    for (const QVector<float> &pattern : patterns) {
        auto *item = new QListWidgetItem(list);
        item->setData(Qt::UserRole, dashPatternTextForm(pattern));
    }
    auto *custom = new QPushButton(VyCommentStrokeDashPatternPickMenuRibbonToolButton::tr("Custom"), container);
    layout->addWidget(list);
    layout->addWidget(custom);
    widgetAction->setDefaultWidget(container);
    menu->addAction(widgetAction);
    *p_list = list;
    *p_custom = custom;
    return menu;
}

// Makes the entry of the pattern current (none for another pattern)
// without telling anyone.
void selectDashPattern(QListWidget *p_list, const QVector<float> &p_pattern)
{
    if (!p_list)
        return;
    const QSignalBlocker quiet(p_list);
    p_list->setCurrentItem(nullptr);
    const QString text = dashPatternTextForm(p_pattern);
    for (int i = 0; i < p_list->count(); ++i)
        if (p_list->item(i)->data(Qt::UserRole).toString() == text) {
            p_list->setCurrentRow(i);
            return;
        }
}

// The typed text of the custom pattern box; a null string when cancelled.
QString askCustomDashPattern(QWidget *p_button)
{
    const VyMessageInputResult answer = VyUserPrompts::input(
            p_button ? p_button->window() : nullptr,
            VyCommentStrokeDashPatternPickMenuRibbonToolButton::tr("Input a style pattern"),
            VyCommentStrokeDashPatternPickMenuRibbonToolButton::tr(
                    "A pattern consists of alternating dashes and gaps separated by spaces (Unit: pt).\nExample: 5 "
                    "3 or 9.0 3.0 5.0 3.0 or 6,2 7,2"),
            QString(), Qt::AutoText, false);
    return answer.cancelled ? QString() : answer.text.left(100);
}

} // namespace

VyCommentStrokeDashPatternPickMenuRibbonToolButton::VyCommentStrokeDashPatternPickMenuRibbonToolButton(
        QWidget *p_parent, int p_commandId, VyMainWidget *p_mainWidget, const QString &p_iconPath,
        const QString &p_text, const QString &p_whatsThis, const QVector<float> &p_pattern)
    : VyRibbonToolButton(p_parent, 2), m_dashPattern(p_pattern)
{
    if (p_commandId == -1 || !p_mainWidget)
        return;
    VyCommandAction *action = createBoundAction(p_mainWidget, p_commandId, p_iconPath, p_text, p_whatsThis);
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyCommentStrokeDashPatternPickMenuRibbonToolButton::onCommandActionCustomDataApplied);
    QPushButton *custom = nullptr;
    m_menu = buildDashPatternMenu(this, &m_delegate, &m_patternList, &custom);
    connect(m_patternList, &QListWidget::currentItemChanged, this,
            &VyCommentStrokeDashPatternPickMenuRibbonToolButton::onPatternListWidgetCurrentItemChanged);
    connect(custom, &QPushButton::clicked, this,
            &VyCommentStrokeDashPatternPickMenuRibbonToolButton::onCustomButtomClicked);
    attachBoundAction(this, action, m_menu);
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyCommentStrokeDashPatternPickMenuRibbonToolButton::send(const QVector<float> &p_pattern)
{
    m_dashPattern = p_pattern;
    sendCustomDataValue(findChild<VyCommandAction *>(), QStringLiteral("pattern"), dashPatternTextForm(p_pattern));
    m_menu->close();
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyCommentStrokeDashPatternPickMenuRibbonToolButton::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant value = p_data.value(QStringLiteral("pattern"));
    if (value.userType() != QMetaType::QString)
        return;
    QVector<float> pattern;
    if (parseNumberList(value.toString(), pattern, QLatin1Char('|')))
        m_dashPattern = pattern;
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyCommentStrokeDashPatternPickMenuRibbonToolButton::onCustomButtomClicked()
{
    if (!findChild<VyCommandAction *>())
        return;
    const QString typed = askCustomDashPattern(this);
    QVector<float> pattern;
    // Unreadable input is ignored and the menu stays open.
    if (typed.isNull() || !parseCustomDashPattern(typed, &pattern))
        return;
    send(pattern);
}

void VyCommentStrokeDashPatternPickMenuRibbonToolButton::onPatternListWidgetCurrentItemChanged(
        QListWidgetItem *p_current, QListWidgetItem *)
{
    if (!p_current || !findChild<VyCommandAction *>())
        return;
    QVector<float> pattern;
    if (parseNumberList(p_current->data(Qt::UserRole).toString(), pattern, QLatin1Char('|')))
        send(pattern);
}

VyStrokeDashPatternPickMenuWOCRibbonToolButton::VyStrokeDashPatternPickMenuWOCRibbonToolButton(
        QWidget *p_parent, const QString &p_iconPath, const QString &p_text, const QString &p_whatsThis,
        const QVector<float> &p_pattern)
    : VyRibbonToolButton(p_parent, 2), m_dashPattern(p_pattern)
{
    setIcon(QIcon(p_iconPath));
    setText(p_text);
    setToolTip(p_text);
    setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(this, QKeySequence());
    QPushButton *custom = nullptr;
    m_menu = buildDashPatternMenu(this, &m_delegate, &m_patternList, &custom);
    connect(m_patternList, &QListWidget::currentItemChanged, this,
            &VyStrokeDashPatternPickMenuWOCRibbonToolButton::onPatternListWidgetCurrentItemChanged);
    connect(custom, &QPushButton::clicked, this,
            &VyStrokeDashPatternPickMenuWOCRibbonToolButton::onCustomButtomClicked);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyStrokeDashPatternPickMenuWOCRibbonToolButton::setDashPattern(const QVector<float> &p_pattern)
{
    m_dashPattern = p_pattern.size() < 2 ? QVector<float>() : p_pattern;
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyStrokeDashPatternPickMenuWOCRibbonToolButton::applyText(const QString &p_text, QChar p_separator)
{
    QVector<float> pattern;
    bool read = false;
    if (p_separator == QLatin1Char('|'))
        read = parseNumberList(p_text, pattern, p_separator);
    else
        read = parseCustomDashPattern(p_text, &pattern);
    if (read || p_text.trimmed().isEmpty())
        m_dashPattern = pattern.size() < 2 ? QVector<float>() : pattern;
    selectDashPattern(m_patternList, m_dashPattern);
}

void VyStrokeDashPatternPickMenuWOCRibbonToolButton::onCustomButtomClicked()
{
    const QString typed = askCustomDashPattern(this);
    if (typed.isNull())
        return;
    applyText(typed, QLatin1Char(' '));
    m_menu->close();
    emit sDashPatternChanged(m_dashPattern);
}

void VyStrokeDashPatternPickMenuWOCRibbonToolButton::onPatternListWidgetCurrentItemChanged(QListWidgetItem *p_current,
                                                                                           QListWidgetItem *)
{
    if (!p_current)
        return;
    applyText(p_current->data(Qt::UserRole).toString(), QLatin1Char('|'));
    m_menu->close();
    emit sDashPatternChanged(m_dashPattern);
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

namespace {

// The label and the editable combo box of preset widths in a container of
// fixed height; the combo box.
QComboBox *buildStrokeWidthControls(QWidget *p_container, const QString &p_whatsThis)
{
    p_container->setFixedHeight(28);
    auto *layout = new QHBoxLayout(p_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString tip = VyCommentStrokeWidthCustomRibbonItem::tr("Stroke width");
    auto *label = new QLabel(p_container);
    label->setPixmap(QIcon(QStringLiteral(":img/menu/comment_stroke_width.svg")).pixmap(24, 24));
    label->setToolTip(tip);
    label->setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(label, QKeySequence());
    auto *combo = new QComboBox(p_container);
    combo->setToolTip(tip);
    combo->setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(combo, QKeySequence());
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setEditable(true);
    combo->setFixedWidth(80);
    const QRegularExpression pattern(QStringLiteral("^\\d*\\,?\\d*\\s?[a-zA-Z]*$"));
    combo->setValidator(new QRegularExpressionValidator(pattern, combo));
    auto *edit = new VyLineEdit(combo);
    edit->setMaxLength(12);
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    combo->setLineEdit(edit);
    edit->setCompleter(nullptr);
    combo->setCompleter(nullptr);
    for (double w :
         {0.1, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 12.5, 15.0, 17.5, 20.0})
        combo->addItem(strokeWidthText(w), w);
    layout->addWidget(label);
    layout->addWidget(combo);
    return combo;
}

// Shows a command's "stroke_width" when it is a double.
void applyStrokeWidthCustomData(QComboBox *p_combo, const QVariantHash &p_data)
{
    const QVariant value = p_data.value(QStringLiteral("stroke_width"));
    if (p_combo && value.userType() == QMetaType::Double)
        p_combo->lineEdit()->setText(strokeWidthText(value.toDouble()));
}

// The typed width limited to 0 to 100 pt; false when it does not read.
bool readStrokeWidth(QComboBox *p_combo, double *p_points)
{
    double width = 0;
    if (!parseStrokeWidth(p_combo->lineEdit()->text(), &width))
        return false;
    *p_points = width > 100 ? 100 : (width > 0 ? width : 0);
    return true;
}

// Sends the typed width to the command, or shows the command's width again
// when it does not read.
void sendTypedStrokeWidth(VyCommandAction *p_action, QComboBox *p_combo)
{
    if (!p_action || !p_combo)
        return;
    double width = 0;
    if (!readStrokeWidth(p_combo, &width)) {
        applyStrokeWidthCustomData(p_combo, p_action->customData());
        return;
    }
    sendCustomDataValue(p_action, QStringLiteral("stroke_width"), width);
}

} // namespace

VyCommentStrokeWidthCustomRibbonItem::VyCommentStrokeWidthCustomRibbonItem(QWidget *p_parent,
                                                                           VyMainWidget *p_mainWidget)
    : QWidget(p_parent), VyRibbonItem(2)
{
    m_widthCombo = buildStrokeWidthControls(this, tr("Set line width for selected or to be drawn elements."));
    if (!p_mainWidget)
        return;
    VyCommandAction *action =
            p_mainWidget->commandManager()->createAction(VyCommandId::CommentStrokeWidth, QIcon(), QString(), false, 0);
    action->setParent(m_widthCombo);
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyCommentStrokeWidthCustomRibbonItem::onCommandActionCustomDataApplied);
    connect(action, &QAction::changed, this, &VyCommentStrokeWidthCustomRibbonItem::onCommandActionChanged);
    connect(m_widthCombo->lineEdit(), &QLineEdit::editingFinished, this,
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
    applyStrokeWidthCustomData(m_widthCombo, p_data);
}

void VyCommentStrokeWidthCustomRibbonItem::onCommandActionChanged()
{
    VyCommandAction *action = commandAction();
    if (action && action->isEnabled() != isEnabled())
        setEnabled(action->isEnabled());
}

void VyCommentStrokeWidthCustomRibbonItem::onWidthLineEditEditingFinished()
{
    sendTypedStrokeWidth(commandAction(), m_widthCombo);
}

void VyCommentStrokeWidthCustomRibbonItem::onWidthComboBoxCurrentIndexChanged(int)
{
    onWidthLineEditEditingFinished();
}

VyCommentStrokeWidthCommandAction::VyCommentStrokeWidthCommandAction(QObject *p_parent, VyMainWidget *p_mainWidget)
    : VyCommandAction(p_mainWidget ? p_mainWidget->commandManager() : nullptr, VyCommandId::CommentStrokeWidth,
                      QIcon(QStringLiteral(":img/menu/comment_stroke_width.svg")), tr("Stroke width"), false, 0)
{
    auto *parentWidget = qobject_cast<QWidget *>(p_parent);
    auto *controls = new QWidget(parentWidget);
    m_widthCombo = buildStrokeWidthControls(controls, tr("Set line width for selected or to be drawn elements."));
    auto *widgetAction = new QWidgetAction(this);
    widgetAction->setDefaultWidget(controls);
    auto *menu = new VyMenu(parentWidget);
    menu->addAction(widgetAction);
    setMenu(menu);
    setParent(p_parent);
    connect(this, &VyCommandAction::sCustomDataApplied, this,
            &VyCommentStrokeWidthCommandAction::onCommandActionCustomDataApplied);
    connect(m_widthCombo->lineEdit(), &QLineEdit::editingFinished, this,
            &VyCommentStrokeWidthCommandAction::onWidthLineEditEditingFinished);
    connect(m_widthCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyCommentStrokeWidthCommandAction::onWidthComboBoxCurrentIndexChanged);
    onCommandActionCustomDataApplied(customData());
}

void VyCommentStrokeWidthCommandAction::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    applyStrokeWidthCustomData(m_widthCombo, p_data);
}

void VyCommentStrokeWidthCommandAction::onWidthLineEditEditingFinished()
{
    sendTypedStrokeWidth(this, m_widthCombo);
}

void VyCommentStrokeWidthCommandAction::onWidthComboBoxCurrentIndexChanged(int)
{
    onWidthLineEditEditingFinished();
}

VyStrokeWidthWOCCustomRibbonItem::VyStrokeWidthWOCCustomRibbonItem(QWidget *p_parent, double p_defaultWidth)
    : QWidget(p_parent), VyRibbonItem(2), m_defaultWidth(p_defaultWidth)
{
    m_widthCombo = buildStrokeWidthControls(this, tr("Set line width of strokes."));
    connect(m_widthCombo->lineEdit(), &QLineEdit::editingFinished, this,
            &VyStrokeWidthWOCCustomRibbonItem::onWidthLineEditEditingFinished);
    connect(m_widthCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyStrokeWidthWOCCustomRibbonItem::onWidthComboBoxCurrentIndexChanged);
}

void VyStrokeWidthWOCCustomRibbonItem::setStrokeWidth(double p_points)
{
    m_widthCombo->lineEdit()->setText(strokeWidthText(p_points));
}

void VyStrokeWidthWOCCustomRibbonItem::onWidthLineEditEditingFinished()
{
    double width = 0;
    if (!readStrokeWidth(m_widthCombo, &width))
        width = m_defaultWidth > 100 ? 100 : (m_defaultWidth > 0 ? m_defaultWidth : 0);
    setStrokeWidth(width);
    emit sStrokeWidthChanged(width);
}

void VyStrokeWidthWOCCustomRibbonItem::onWidthComboBoxCurrentIndexChanged(int)
{
    onWidthLineEditEditingFinished();
}
