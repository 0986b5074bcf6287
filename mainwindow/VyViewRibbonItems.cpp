/*
 * Builds three ribbon items over command actions: page navigation, a zoom field and a button with
 * a menu of values. Data runs both ways through the custom data of a VyCommandAction. Input is
 * written into the action and the action is triggered; state the command publishes comes back
 * through sCustomDataApplied and is shown in the field or menu. Each action that carries a value
 * is made a child of its field or button, because the slots find it again by parentage. Page
 * numbers in the custom data count from zero, those in the field from one. Without a command
 * manager the widgets are still built, but have no actions behind them.
 */
#include "VyViewRibbonItems.h"

#include "VyKeySequences.h"
#include "VyCommandId.h"
#include "VyMainWidget.h"

#include "VyAction.h"
#include "VyCommandAction.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyMenu.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QRegExpValidator>
#include <QToolButton>

namespace {

// A null main widget yields a null manager, which the constructors below accept.
VyCommandManager *managerOf(VyMainWidget *mainWidget)
{
    return mainWidget ? mainWidget->commandManager() : nullptr;
}

// Searches the owner's children, so it finds an action only after setParent has put it there. The
// slots rely on this instead of keeping action pointers in members, and must expect null when the
// item was built without a manager.
VyCommandAction *firstCommandAction(QObject *owner)
{
    return owner ? owner->findChild<VyCommandAction *>() : nullptr;
}

// An action of the manager that only carries custom data; it is added to no
// widget, so it never shows.
VyCommandAction *createDataAction(QObject *parent, VyCommandManager *manager, int commandId)
{
    // Callers test for this null before they connect to the action.
    if (!manager)
        return nullptr;
    VyCommandAction *action = manager->createAction(commandId, QIcon(), QString(), false, 0);
    // Parenting does two jobs: firstCommandAction can find the action under its field, and the
    // action is deleted together with the field.
    action->setParent(parent);
    return action;
}

} // namespace

// Creates the button first and the action second, so a null manager still gives a widget of the
// right size that can go into a layout, only without icon, text or command. The caller gets a
// button owned by p_parent's equivalent here, the parent argument, and need not delete it.
QToolButton *vyCreateCommandToolButton(QWidget *parent, VyCommandManager *manager, int commandId,
                                       const QString &iconPath, const QString &text, const QKeySequence &shortcut,
                                       const QString &whatsThis, const QString &quickAccessPath,
                                       const QString &quickAccessText)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(28, 28);
    if (!manager)
        return button;
    VyCommandAction *action = manager->createAction(commandId, loadIcon(iconPath), text, false, 0);
    // With the application context the keys work from whichever window of the program is active,
    // not just the one holding the button. An empty sequence leaves the action's shortcut settings
    // as the manager made them.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setDispatchShortcut(true);
    }
    action->setWhatsThis(whatsThis);
    setActionTooltip(action, QString());
    if (!quickAccessPath.isEmpty())
        action->setQuickAccess(true, quickAccessPath, quickAccessText);
    button->setDefaultAction(action);
    // The button owns its action from here on, so both go away together when the ribbon item is
    // destroyed.
    action->setParent(button);
    return button;
}

// --- page navigation -------------------------------------------------------

VyPageNrCustomRibbonItem::VyPageNrCustomRibbonItem(QWidget *parent, VyMainWidget *mainWidget, bool showFirstLast)
    : VyPageNrCustomRibbonItem(parent, managerOf(mainWidget), showFirstLast)
{ }

// Creates the controls from left to right, then lays them out in the same order. The field and the
// count label must exist before fitNumberWidths runs at the end, as it uses both without a null
// check.
VyPageNrCustomRibbonItem::VyPageNrCustomRibbonItem(QWidget *parent, VyCommandManager *manager, bool showFirstLast)
    : QWidget(parent), VyRibbonItem(2)
{
    setFixedHeight(28);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString path = QStringLiteral("View -> Goto");

    // The first and last buttons are created whatever showFirstLast says; the flag only decides
    // their visibility further down.
    QToolButton *first = vyCreateCommandToolButton(
            this, manager, VyCommandId::JumpToFirstPage, QStringLiteral(":img/menu/page_first.svg"), tr("First page"),
            QKeySequence(tr("Ctrl+Home")), tr("Show the first page of the document."), path);
    QToolButton *previous = vyCreateCommandToolButton(this, manager, VyCommandId::JumpToPreviousPage,
                                                      QStringLiteral(":img/menu/page_prev.svg"), tr("Previous page"),
                                                      QKeySequence(tr("Ctrl+PgUp")), tr("Step back one page."), path);

    m_pageNrLineEdit = new VyLineEdit(this);
    m_pageNrLineEdit->setFrame(false);
    m_pageNrLineEdit->setValidator(new QIntValidator(0, 2147483647, m_pageNrLineEdit));
    // Seven characters limit a typed number to 9999999, so the conversion to int in the slot
    // cannot overflow, although the validator alone would allow far more.
    m_pageNrLineEdit->setMaxLength(7);
    m_pageNrLineEdit->setAlignment(Qt::AlignCenter);
    m_pageNrLineEdit->setToolTip(tr("Page number"));
    // The action belongs to the line edit rather than to this item, since the buttons' actions are
    // also found below this item and a search from here could return one of those.
    if (VyCommandAction *action = createDataAction(m_pageNrLineEdit, manager, VyCommandId::JumpToPageNr))
        connect(action, &VyCommandAction::sCustomDataApplied, this,
                &VyPageNrCustomRibbonItem::onJumpToPageXCommandActionCustomDataApplied);
    // This signal comes on Return and also when the field loses the focus, so leaving the field
    // runs the jump command too. Setting the text from code does not emit it, which keeps
    // published page numbers from being sent back.
    connect(m_pageNrLineEdit, &QLineEdit::editingFinished, this,
            &VyPageNrCustomRibbonItem::onPageNrLineEditEditingFinished);

    auto *slash = new QLabel(QStringLiteral("/"), this);
    m_pageCountLabel = new QLabel(this);
    m_pageCountLabel->setAlignment(Qt::AlignCenter);
    m_pageCountLabel->setToolTip(tr("Page count"));

    QToolButton *next = vyCreateCommandToolButton(this, manager, VyCommandId::JumpToNextPage,
                                                  QStringLiteral(":img/menu/page_next.svg"), tr("Next page"),
                                                  QKeySequence(tr("Ctrl+PgDown")), tr("Step forward one page."), path);
    QToolButton *last = vyCreateCommandToolButton(
            this, manager, VyCommandId::JumpToLastPage, QStringLiteral(":img/menu/page_last.svg"), tr("Last page"),
            QKeySequence(tr("Ctrl+End")), tr("Show the last page of the document."), path);

    layout->addWidget(first);
    layout->addWidget(previous);
    layout->addWidget(m_pageNrLineEdit);
    layout->addWidget(slash);
    layout->addWidget(m_pageCountLabel);
    layout->addWidget(next);
    layout->addWidget(last);
    // A hidden widget takes no room in the layout, so the row closes up around the remaining
    // buttons.
    first->setVisible(showFirstLast);
    last->setVisible(showFirstLast);
    // No page count is known yet; zero has one digit, so the minimum of four applies until the
    // first count arrives.
    fitNumberWidths(0);
}

// A count of 1500 has four digits and keeps the minimum width, while 12345 makes both widgets wide
// enough for "00000". The width is set anew with each count, so it also shrinks again for a
// shorter document.
void VyPageNrCustomRibbonItem::fitNumberWidths(int p_pageCount)
{
    // Room for every digit of the page count, and for four at least; the
    // line edit keeps a margin of two pixels on each side of its text.
    const int digits = qMax(4, QString::number(p_pageCount).size());
    const QString widest(digits, QLatin1Char('0'));
    // Polishing applies the style and any style sheet font first; otherwise the metrics could be
    // read from a font that is not the one finally drawn.
    m_pageNrLineEdit->ensurePolished();
    m_pageCountLabel->ensurePolished();
    m_pageNrLineEdit->setFixedWidth(m_pageNrLineEdit->fontMetrics().horizontalAdvance(widest) + 8);
    m_pageCountLabel->setFixedWidth(m_pageCountLabel->fontMetrics().horizontalAdvance(widest) + 4);
}

// Each key is handled by itself, so data with only a page number leaves the count alone and the
// other way round. A value of another type than int is ignored. A page_nr of 4 is shown as "5".
void VyPageNrCustomRibbonItem::onJumpToPageXCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant page = p_data.value(QStringLiteral("page_nr"));
    if (page.isValid() && page.type() == QVariant::Int)
        m_pageNrLineEdit->setText(QString::number(page.toInt() + 1));
    const QVariant count = p_data.value(QStringLiteral("page_count"));
    if (count.isValid() && count.type() == QVariant::Int) {
        m_pageCountLabel->setText(QString::number(count.toInt()));
        fitNumberWidths(count.toInt());
    }
}

// Reverses the shift made for display: a typed "12" is stored as page_nr 11. Text that is not a
// number ends here without running the command.
void VyPageNrCustomRibbonItem::onPageNrLineEditEditingFinished()
{
    bool ok = false;
    const int number = m_pageNrLineEdit->text().toInt(&ok, 10);
    if (!ok)
        return;
    if (VyCommandAction *action = firstCommandAction(m_pageNrLineEdit)) {
        // The value has to be in the action before the trigger, because the trigger is what runs
        // the command.
        action->setCustomDataValue(QStringLiteral("page_nr"), number - 1);
        action->trigger();
    }
}

// --- zoom ------------------------------------------------------------------

VyViewScaleCustomRibbonItem::VyViewScaleCustomRibbonItem(QWidget *parent, VyMainWidget *mainWidget)
    : VyViewScaleCustomRibbonItem(parent, managerOf(mainWidget))
{ }

// The order matters here: the line edit is installed before the validator and completer are set
// through the combo, and the list is filled before the index signal is connected.
VyViewScaleCustomRibbonItem::VyViewScaleCustomRibbonItem(QWidget *parent, VyCommandManager *manager)
    : QWidget(parent), VyRibbonItem(2)
{
    setFixedHeight(28);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString path = QStringLiteral("View -> Zoom");

    QToolButton *out = vyCreateCommandToolButton(
            this, manager, VyCommandId::ZoomOut, QStringLiteral(":img/menu/view_scale_minus.svg"), tr("Zoom out"),
            standardKeySequence(QKeySequence::ZoomOut), tr("Scale down the view."), path);

    // Accepts forms such as "125", "62,5 %" and "125%", with a comma as decimal sign and not a
    // point. Since each part is optional, empty text and a lone percent sign match too; the ok
    // flag of the parser decides about those in the slot.
    const QRegExp pattern(QStringLiteral("^\\d*\\,?\\d*\\s?\\%?$"), Qt::CaseSensitive);
    m_zoomComboBox = new QComboBox(this);
    m_zoomComboBox->setToolTip(tr("Zoom"));
    m_zoomComboBox->setWhatsThis(tr("Scale factor of the view."));
    applyWidgetTooltipTable(m_zoomComboBox, QKeySequence());
    m_zoomComboBox->setEditable(true);
    // Without this, pressing Return would add the typed text to the list of presets.
    m_zoomComboBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomComboBox->setFixedWidth(80);
    auto *edit = new VyLineEdit(m_zoomComboBox);
    edit->setMaxLength(8);
    edit->setValidator(new QRegExpValidator(pattern, edit));
    edit->setAlignment(Qt::AlignCenter);
    m_zoomComboBox->setLineEdit(edit);
    // The combo passes a validator on to the line edit it holds at that moment, so this must
    // follow setLineEdit.
    m_zoomComboBox->setValidator(new QRegExpValidator(pattern, m_zoomComboBox));
    // An editable combo completes typed text from its list by default, which could turn a number
    // being typed into a longer preset.
    m_zoomComboBox->setCompleter(nullptr);
    edit->setCompleter(nullptr);
    // Adding the first item moves the current index from -1 to 0 and emits currentIndexChanged.
    // The slot is connected only after this loop, so filling the list does not count as a choice
    // of zoom.
    for (double factor : vyZoomFieldFactors())
        m_zoomComboBox->addItem(vyZoomFieldText(factor), factor);
    if (VyCommandAction *action = createDataAction(m_zoomComboBox, manager, VyCommandId::ScaleViewTo))
        connect(action, &VyCommandAction::sCustomDataApplied, this,
                &VyViewScaleCustomRibbonItem::onViewScaleToXCommandActionCustomDataApplied);
    connect(edit, &QLineEdit::editingFinished, this, &VyViewScaleCustomRibbonItem::onZoomLineEditEditingFinished);
    // Typed factors arrive through editingFinished and picked presets through the index change;
    // both end in the same slot.
    connect(m_zoomComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyViewScaleCustomRibbonItem::onZoomComboBoxCurrentIndexChanged);

    QToolButton *in = vyCreateCommandToolButton(
            this, manager, VyCommandId::ZoomIn, QStringLiteral(":img/menu/view_scale_plus.svg"), tr("Zoom in"),
            standardKeySequence(QKeySequence::ZoomIn), tr("Scale up the view."), path);
    layout->addWidget(out);
    layout->addWidget(m_zoomComboBox);
    layout->addWidget(in);
}

// Writes only the text and leaves the current index as it is. That lets the field show factors
// that are not in the list, and neither connected signal fires, so showing a published scale does
// not run the command again.
void VyViewScaleCustomRibbonItem::onViewScaleToXCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant scale = p_data.value(QStringLiteral("scale"));
    if (scale.isValid() && scale.type() == QVariant::Double)
        m_zoomComboBox->lineEdit()->setText(vyZoomFieldText(scale.toDouble()));
}

void VyViewScaleCustomRibbonItem::onZoomLineEditEditingFinished()
{
    bool ok = false;
    const double factor = vyParseZoomFieldText(m_zoomComboBox->lineEdit()->text(), &ok);
    if (!ok)
        return;
    if (VyCommandAction *action = firstCommandAction(m_zoomComboBox)) {
        action->setCustomDataValue(QStringLiteral("scale"), factor);
        action->trigger();
    }
}

// The combo has already copied the picked entry into its line edit when this signal comes, so
// reading the text there gives the new factor and the index is not needed.
void VyViewScaleCustomRibbonItem::onZoomComboBoxCurrentIndexChanged(int)
{
    onZoomLineEditEditingFinished();
}

// --- value chooser ---------------------------------------------------------

VyValueChooserCustomRibbonItem::VyValueChooserCustomRibbonItem(QWidget *parent, int allowedSizes, int commandId,
                                                               VyMainWidget *mainWidget, const QString &iconPath,
                                                               const QString &text, const QString &whatsThis,
                                                               const QString &customDataKey, double value, int decimals,
                                                               const QVector<double> &presets, bool customValueAllowed,
                                                               bool clampToRange, double minimum, double maximum,
                                                               bool withUnit, int unit)
    : VyValueChooserCustomRibbonItem(parent, allowedSizes, commandId, managerOf(mainWidget), iconPath, text, whatsThis,
                                     customDataKey, value, decimals, presets, customValueAllowed, clampToRange, minimum,
                                     maximum, withUnit, unit)
{ }

// Wires one action, its menu and this button together. The value argument is what the menu starts
// with; a value already published under the custom data key replaces it at the end.
VyValueChooserCustomRibbonItem::VyValueChooserCustomRibbonItem(QWidget *parent, int allowedSizes, int commandId,
                                                               VyCommandManager *manager, const QString &iconPath,
                                                               const QString &text, const QString &whatsThis,
                                                               const QString &customDataKey, double value, int decimals,
                                                               const QVector<double> &presets, bool customValueAllowed,
                                                               bool clampToRange, double minimum, double maximum,
                                                               bool withUnit, int unit)
    : VyRibbonToolButton(parent, allowedSizes), m_customDataKey(customDataKey)
{
    // Leaves the button without action and with a null m_valueMenu, which is why the slots below
    // check for both.
    if (commandId == -1 || !manager)
        return;
    VyCommandAction *action = manager->createAction(commandId, loadIcon(iconPath), text, false, 0);
    action->setWhatsThis(whatsThis);
    setActionTooltip(action, QString());
    connect(action, &VyCommandAction::sCustomDataApplied, this,
            &VyValueChooserCustomRibbonItem::onCommandActionCustomDataApplied);
    m_valueMenu = new VyValueChooseMenu(this, value, decimals, presets, customValueAllowed, clampToRange, minimum,
                                        maximum, withUnit, unit);
    connect(m_valueMenu, &VyValueChooseMenu::sValueChoosen, this, &VyValueChooserCustomRibbonItem::onValueChoosen);
    action->setMenu(m_valueMenu);
    setDefaultAction(action);
    // Set after setDefaultAction, because Qt switches the button to MenuButtonPopup when its new
    // default action brings a menu. In this mode a click opens the menu instead of triggering the
    // action, so the command runs when a value is chosen.
    setPopupMode(QToolButton::InstantPopup);
    action->setParent(this);
    // The signal connected above reports later changes only; a value the action already holds has
    // to be fetched once here.
    const QVariant current = action->customData().value(m_customDataKey);
    if (current.isValid() && current.type() == QVariant::Double)
        m_valueMenu->setValue(current.toDouble());
}

void VyValueChooserCustomRibbonItem::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant value = p_data.value(m_customDataKey);
    if (m_valueMenu && value.isValid() && value.type() == QVariant::Double)
        m_valueMenu->setValue(value.toDouble());
}

// The previous value is not used. The data is assigned as a whole with this item's single key,
// then the command is run with it.
void VyValueChooserCustomRibbonItem::onValueChoosen(double, double p_newValue)
{
    if (VyCommandAction *action = firstCommandAction(this)) {
        QVariantHash data;
        data.insert(m_customDataKey, p_newValue);
        action->assignCustomData(data);
        action->trigger();
    }
}
