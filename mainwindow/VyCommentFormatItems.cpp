/*
 * These ribbon and menu controls each edit one value in the custom data of a command: an opacity,
 * a note icon, a line ending, a dash pattern or a stroke width. A choice by the user is written
 * under the control's key, then the command action is triggered. In the other direction the
 * action's sCustomDataApplied signal brings the command's data, and a control shows it if the
 * value has the expected type. The ribbon controls find their action as a child object, so it must
 * be parented before a choice can be sent; the two command action classes are the action
 * themselves.
 */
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
    // A missing key gives an invalid variant, which fails the type test, so the menu keeps what it
    // shows. The test is exact: an int 1 is ignored, a double 1.0 gets through.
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
    // Stored before the trigger, so that whatever the trigger runs already finds the new value.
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
    // Set after the default action, because QToolButton switches to MenuButtonPopup when a default
    // action brings its first menu.
    p_button->setPopupMode(QToolButton::InstantPopup);
    // The handlers look the action up with findChild on the button, so without this parent a pick
    // would send nothing.
    p_action->setParent(p_button);
}

} // namespace

// ---- Opacity --------------------------------------------------------------------

VyOpacityPickMenuCustomRibbonToolButton::VyOpacityPickMenuCustomRibbonToolButton(
        QWidget *p_parent, int p_allowedSizes, int p_commandId, VyMainWidget *p_mainWidget, const QString &p_iconPath,
        const QString &p_text, const QString &p_whatsThis, double p_opacity)
    : VyRibbonToolButton(p_parent, p_allowedSizes)
{
    // Without a command the button stays bare: no signal is connected and menu() returns null.
    if (p_commandId == -1 || !p_mainWidget)
        return;
    VyCommandAction *action = createBoundAction(p_mainWidget, p_commandId, p_iconPath, p_text, p_whatsThis);
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyOpacityPickMenuCustomRibbonToolButton::onCommandActionCustomDataApplied);
    m_menu = new VyOpacityPickMenu(this, p_opacity);
    connect(m_menu, &VyOpacityPickMenu::sOpacityPicked, this,
            &VyOpacityPickMenuCustomRibbonToolButton::onOpacityPicked);
    attachBoundAction(this, action, m_menu);
    // p_opacity is only the start value. If the command already holds an opacity, it takes over
    // here, since the signal tells of later changes only.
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
    // Id -1 gives an entry without menu or handlers, which still has to be handed to its parent.
    if (p_commandId == -1) {
        setParent(p_parent);
        return;
    }
    setWhatsThis(p_whatsThis);
    setActionTooltip(this);
    connect(this, &VyCommandAction::sCustomDataApplied, this,
            &VyOpacityPickMenuCommandAction::onCommandActionCustomDataApplied);
    // Only a widget can be the menu's parent; for another kind of p_parent the cast gives null and
    // the menu has none.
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

// Called by the subclass constructors once their entries are ready. Without a command it leaves
// m_menu null, which updateChecks tests. The entry values should differ, since every entry whose
// value equals m_current gets checked.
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
    // Has to follow attachBoundAction, because updateChecks finds the action as a child to give it
    // the icon. The value from the constructor is shown until the command sends another.
    updateChecks();
}

void VyIntPickMenuRibbonToolButton::updateChecks()
{
    if (!m_menu)
        return;
    for (QAction *entry : m_menu->actions()) {
        // Every entry is set, so the former choice loses its check. With m_current 9 in the note
        // icon menu, just "Note" is checked and its icon goes to the menu. A value that no entry
        // has clears all checks and leaves the menu's icon as it was.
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
    // Data without the key, or with a value that is not exactly an int, leaves the choice and the
    // checks as they are.
    if (value.userType() != QMetaType::Int)
        return;
    m_current = value.toInt();
    updateChecks();
}

void VyIntPickMenuRibbonToolButton::onActionTriggered(QAction *p_action)
{
    if (!p_action)
        return;
    // Kept before sending, so currentIcon() and currentStyle() already give the pick while the
    // command runs. The checks are left to updateChecks, when the command's data comes back.
    m_current = p_action->data().toInt();
    sendCustomDataValue(findChild<VyCommandAction *>(), m_key, m_current);
}

VyCommentIconPickMenuRibbonToolButton::VyCommentIconPickMenuRibbonToolButton(QWidget *p_parent, int p_allowedSizes,
                                                                             VyMainWidget *p_mainWidget, int p_icon)
    : VyIntPickMenuRibbonToolButton(p_parent, p_allowedSizes, QStringLiteral("icon"), p_icon, true)
{
    // The row number is the value sent to the command, so the order is part of the data: row 0 is
    // "Check", row 9 "Note". Inserting or sorting rows would change what existing values mean. The
    // texts are only marked here and translated by tr() below, because the static table is set up
    // once.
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
    // The note icon lasts only until build reaches updateChecks, which puts the icon of p_icon in
    // its place: with p_icon 2 the button starts with comment.svg.
    build(p_mainWidget, VyCommandId::CommentIcon, QStringLiteral(":img/text_annot/note.svg"), tr("Icon"),
          tr("Choose an icon for text notes."), entries);
}

VyCommentLineEndingStylePickMenuRibbonToolButton::VyCommentLineEndingStylePickMenuRibbonToolButton(
        QWidget *p_parent, int p_allowedSizes, int p_commandId, VyMainWidget *p_mainWidget, const QString &p_iconPath,
        const QString &p_text, const QString &p_whatsThis, int p_style)
    : VyIntPickMenuRibbonToolButton(p_parent, p_allowedSizes, QStringLiteral("style"), p_style, false)
{
    // The row number is again the value, and each file name carries the same number: 5 is "Closed
    // arrow" with comment_lineend5.svg. A new style belongs at the end, with the loop bound raised
    // to match.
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
    // The call fills in the list and the custom button, so both connects below must come after it.
    m_menu = VyStrokeFormatControls::buildDashPatternMenu(this, &m_delegate, &m_patternList, &custom);
    connect(m_patternList, &QListWidget::currentItemChanged, this,
            &VyCommentStrokeDashPatternPickMenuRibbonToolButton::onPatternListWidgetCurrentItemChanged);
    connect(custom, &QPushButton::clicked, this,
            &VyCommentStrokeDashPatternPickMenuRibbonToolButton::onCustomButtomClicked);
    attachBoundAction(this, action, m_menu);
    VyStrokeFormatControls::selectDashPattern(m_patternList, m_dashPattern);
}

// Common end of a list choice and a typed pattern. The list is set last, and from m_dashPattern
// instead of p_pattern: if the command's data comes back during the trigger, it may have put
// another pattern there, and that one is then shown. m_menu is used untested; both callers check
// first for the action, which exists only together with the menu.
void VyCommentStrokeDashPatternPickMenuRibbonToolButton::send(const QVector<float> &p_pattern)
{
    m_dashPattern = p_pattern;
    sendCustomDataValue(findChild<VyCommandAction *>(), QStringLiteral("pattern"), dashPatternTextForm(p_pattern));
    m_menu->close();
    VyStrokeFormatControls::selectDashPattern(m_patternList, m_dashPattern);
}

void VyCommentStrokeDashPatternPickMenuRibbonToolButton::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant value = p_data.value(QStringLiteral("pattern"));
    if (value.userType() != QMetaType::QString)
        return;
    // Parsed into a local list, so that text that does not read leaves the current pattern
    // unchanged. The selection is refreshed in either case.
    QVector<float> pattern;
    if (parseNumberList(value.toString(), pattern, QLatin1Char('|')))
        m_dashPattern = pattern;
    VyStrokeFormatControls::selectDashPattern(m_patternList, m_dashPattern);
}

void VyCommentStrokeDashPatternPickMenuRibbonToolButton::onCustomButtomClicked()
{
    if (!findChild<VyCommandAction *>())
        return;
    // A null string ends the slot, while an empty but non-null one still goes to the parser, which
    // decides on it.
    const QString typed = VyStrokeFormatControls::askCustomDashPattern(this);
    QVector<float> pattern;
    // Unreadable input is ignored and the menu stays open.
    if (typed.isNull() || !parseCustomDashPattern(typed, &pattern))
        return;
    send(pattern);
}

// Runs when the current row changes, by mouse or keyboard, so clicking the row that is already
// current sends nothing. The current item is null when the list loses its current row, for
// instance on clearing.
void VyCommentStrokeDashPatternPickMenuRibbonToolButton::onPatternListWidgetCurrentItemChanged(
        QListWidgetItem *p_current, QListWidgetItem *)
{
    if (!p_current || !findChild<VyCommandAction *>())
        return;
    QVector<float> pattern;
    if (parseNumberList(p_current->data(Qt::UserRole).toString(), pattern, QLatin1Char('|')))
        send(pattern);
}

namespace {

// Shows a command's "stroke_width" when it is a double.
void applyStrokeWidthCustomData(QComboBox *p_combo, const QVariantHash &p_data)
{
    // Setting the text in code does not emit editingFinished, so showing a width does not send it
    // back to the command. The combo box must be editable, otherwise lineEdit() is null.
    const QVariant value = p_data.value(QStringLiteral("stroke_width"));
    if (p_combo && value.userType() == QMetaType::Double)
        p_combo->lineEdit()->setText(strokeWidthText(value.toDouble()));
}

// Sends the typed width to the command, or shows the command's width again
// when it does not read.
void sendTypedStrokeWidth(VyCommandAction *p_action, QComboBox *p_combo)
{
    if (!p_action || !p_combo)
        return;
    double width = 0;
    if (!VyStrokeFormatControls::readStrokeWidth(p_combo, &width)) {
        // The custom data was not changed, so it still holds the former width. If it has no double
        // there, the typed text stays.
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
    // Built before the main window is tested, because commandAction() uses m_widthCombo without a
    // check. Without a main window the combo box is there but sends nothing.
    m_widthCombo = VyStrokeFormatControls::buildStrokeWidthControls(
            this, tr("Set line width for selected or to be drawn elements."));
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
    // Both are called once by hand, as the signals tell of later changes only: the first shows the
    // stored width, the second takes over the enabled state.
    onCommandActionCustomDataApplied(action->customData());
    onCommandActionChanged();
}

VyCommandAction *VyCommentStrokeWidthCustomRibbonItem::commandAction() const
{
    // The constructor made the action a child of the combo box. The result is null without a main
    // window, which the users of this method allow for.
    return m_widthCombo->findChild<VyCommandAction *>();
}

void VyCommentStrokeWidthCustomRibbonItem::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    applyStrokeWidthCustomData(m_widthCombo, p_data);
}

void VyCommentStrokeWidthCustomRibbonItem::onCommandActionChanged()
{
    // QAction::changed is emitted for other properties too, such as text or icon, so the states
    // are compared first.
    VyCommandAction *action = commandAction();
    if (action && action->isEnabled() != isEnabled())
        setEnabled(action->isEnabled());
}

void VyCommentStrokeWidthCustomRibbonItem::onWidthLineEditEditingFinished()
{
    sendTypedStrokeWidth(commandAction(), m_widthCombo);
}

// The index is not needed: an editable combo box has already put the chosen text into its line
// edit when this signal comes, so a preset takes the same path as a typed width.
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
    m_widthCombo = VyStrokeFormatControls::buildStrokeWidthControls(
            controls, tr("Set line width for selected or to be drawn elements."));
    // A menu holds actions, so the controls are wrapped in a QWidgetAction, which takes ownership
    // of them.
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
    // Shows the stored width from the start; m_widthCombo must exist by now.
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
    // A preset that does not read is handled like typed text: the stored width is shown again.
    onWidthLineEditEditingFinished();
}
