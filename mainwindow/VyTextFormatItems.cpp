/*
 * Builds two ribbon items that format text, one for text being edited and one for comment pop-up
 * text. Their font and size controls each own a hidden carrier action that holds the value in its
 * custom data under "font" or "size". A change by the user is written to the carrier, which is
 * then triggered; data applied to the carrier comes back through onCommandActionCustomDataApplied,
 * which shows it without sending it again. The carrier's enabled state is copied to its control in
 * the same way. Both constructors bind the carriers before they connect the controls' change
 * signals, so filling in the first values triggers no command.
 */
#include "VyTextFormatItems.h"

#include "VyAction.h"
#include "VyColorPickItems.h"
#include "VyFormatPickButtons.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyCommentFormatItems.h"
#include "VyHelpers.h"
#include "VyMainWidget.h"
#include "VyViewRibbonItems.h"

#include "VyFTFontDatabase.h"
#include "VyFTFontFaceChooser.h"
#include "VyFTLibrary.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A never shown action that carries a control's custom data to its command.
VyCommandAction *createCarrierAction(VyMainWidget *p_mainWidget, int p_commandId, const QString &p_text,
                                     QWidget *p_control)
{
    // With no command manager the control simply has no carrier. The helpers below check for that,
    // so the control stays usable but sends nothing.
    if (!p_mainWidget || !p_mainWidget->commandManager())
        return nullptr;
    VyCommandAction *action = p_mainWidget->commandManager()->createAction(p_commandId, QIcon(), p_text, false, 0);
    // The parent does two jobs: carrierAction() finds the action as a child of the control, and
    // the action is deleted together with it.
    action->setParent(p_control);
    return action;
}

// Returns the first command action found anywhere below the control. A font or size control must
// therefore hold no other VyCommandAction, or a value could be stored in the wrong one.
VyCommandAction *carrierAction(QObject *p_control)
{
    return p_control ? p_control->findChild<VyCommandAction *>() : nullptr;
}

// A style or alignment button over a checkable command action.
QToolButton *createCheckableCommandButton(QWidget *p_parent, VyMainWidget *p_mainWidget, int p_commandId,
                                          const char *p_iconPath, const QString &p_text, const QString &p_whatsThis)
{
    // A null main widget is passed on as a null manager, so the button is still created.
    QToolButton *button =
            vyCreateCommandToolButton(p_parent, p_mainWidget ? p_mainWidget->commandManager() : nullptr, p_commandId,
                                      QString::fromLatin1(p_iconPath), p_text, QKeySequence(), p_whatsThis, QString());
    // The button takes its checked state from its default action, so the action is made checkable,
    // not the button. There may be no default action.
    if (QAction *action = button->defaultAction())
        action->setCheckable(true);
    return button;
}

// The face a "font" value names: a stable face number of the font database
// in any integer variant; null for another type or an unknown number.
bool faceOfCustomData(const QVariant &p_value, const VyFTFontDBFace **p_face)
{
    // The return value tells only whether the type was an integer. For another type *p_face is
    // left as the caller set it, so callers start it at null; for an unknown number the result is
    // true with a null face. Callers need to test both.
    switch (p_value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        break;
    default:
        return false;
    }
    // The library instance or its database may be missing; the face is then null, just as for an
    // unknown number.
    VyFTFontDatabase *database = VyFTLibrary::instance() ? VyFTLibrary::instance()->database() : nullptr;
    *p_face = database ? database->faceByStableNumber(p_value.toLongLong()) : nullptr;
    return true;
}

// Shows a size from custom data in a size field without sending it back.
void showSize(QComboBox *p_combo, const QVariantHash &p_data, const QString &p_emptyText)
{
    // A missing key gives an invalid variant, which fails the type test and leaves the field as it
    // is. An integer is ignored too: the size has to be stored as a double.
    const QVariant value = p_data.value(QStringLiteral("size"));
    if (value.userType() != QMetaType::Double)
        return;
    const double points = value.toDouble();
    // A size of 0 or less shows the caller's substitute text, which is blank for edited text and
    // "10" for the comment pop-up.
    const QString text = points > 0 ? vyFontSizeText(points) : p_emptyText;
    // Setting the same text again would move the cursor and drop the selection, which matters when
    // a size comes back while the user is still typing it.
    if (p_combo->currentText() == text)
        return;
    // Without the blocker, currentTextChanged would reach sendSize() and the size just shown would
    // be sent as if the user had entered it.
    const QSignalBlocker blocker(p_combo);
    p_combo->setEditText(text);
}

// Sends a typed or chosen size; an empty field or a size of 0 sends nothing.
void sendSize(QComboBox *p_combo, const QString &p_text)
{
    // This runs on every change of the text, so typing 12 arrives first as "1" and then as "12".
    // Text that does not parse is dropped without touching the field.
    bool ok = false;
    const double points = vyParseFontSizeText(p_text, &ok);
    VyCommandAction *action = carrierAction(p_combo);
    if (!action || !ok || !(points > 0))
        return;
    // The value has to be in the custom data before trigger(), which passes no size itself. It is
    // stored as a double, the only type showSize() accepts.
    action->setCustomDataValue(QStringLiteral("size"), points);
    action->trigger();
}

// Copies the carrier's enabled state to its control. QAction::changed is also emitted for changes
// of text, icon and the like, so the states are compared first. A control without a carrier keeps
// its state.
void followActionEnabled(QObject *p_control)
{
    auto *widget = qobject_cast<QWidget *>(p_control);
    VyCommandAction *action = carrierAction(p_control);
    if (widget && action && action->isEnabled() != widget->isEnabled())
        widget->setEnabled(action->isEnabled());
}

// Creates the font and size carriers of a command-bound item on its two
// controls, binds them to the item's slots and shows their current data.
template<class Item>
void bindCarriers(Item *p_item, VyMainWidget *p_mainWidget, int p_fontId, QWidget *p_fontControl, int p_sizeId,
                  QWidget *p_sizeControl)
{
    // Both carriers are created before the loop body first runs. The item's pointers to its two
    // controls must be set before this call, because the slots called below use them.
    for (VyCommandAction *action :
         {createCarrierAction(p_mainWidget, p_fontId, QStringLiteral("Font"), p_fontControl),
          createCarrierAction(p_mainWidget, p_sizeId, QStringLiteral("Size"), p_sizeControl)}) {
        if (!action)
            continue;
        // Both carriers share one slot, which may get data with only a font or only a size. The
        // slot has to leave a control alone when its key is missing.
        QObject::connect(action, &VyCommandAction::sCustomDataApplied, p_item, &Item::onCommandActionCustomDataApplied);
        QObject::connect(action, &QAction::changed, p_item, &Item::onCommandActionChanged);
        // Data the action already holds was applied before this connection existed, so it is shown
        // by a direct call.
        p_item->onCommandActionCustomDataApplied(action->customData());
    }
    // The same goes for the enabled state: one call after the loop brings both controls in line
    // with their carriers.
    p_item->onCommandActionChanged();
}

} // namespace

// ---- Edit text --------------------------------------------------------------------

VyEditTextFormatCustomRibbonItem::VyEditTextFormatCustomRibbonItem(QWidget *p_parent, VyMainWidget *p_mainWidget)
    : QWidget(p_parent), VyRibbonItem(2)
{
    // Two columns side by side with a separator between them: font, size and styles in the first,
    // spacings and alignments in the second.
    setFixedHeight(VyTextFormatItemHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QVBoxLayout *first = vyNewFormatColumn();
    QVBoxLayout *second = vyNewFormatColumn();
    layout->addLayout(first);
    layout->addWidget(new VyRibbonSeparator(this));
    layout->addLayout(second);

    // Row 1: face and size, each over an action that only carries data.
    QHBoxLayout *faceRow = vyAddFormatRow(first, 2);
    m_fontChooser = new VyFTFontFaceChooser(this, {});
    m_sizeCombo = vyCreateFontSizeComboBox(this);
    faceRow->addWidget(m_fontChooser);
    faceRow->addWidget(m_sizeCombo);
    bindCarriers(this, p_mainWidget, VyCommandId::EditTextFont, m_fontChooser, VyCommandId::EditTextSize, m_sizeCombo);
    connect(m_fontChooser, &VyFTFontFaceChooser::sCurrentFontFaceChanged, this,
            &VyEditTextFormatCustomRibbonItem::onCurrentFontFaceChanged);
    // currentTextChanged covers both typed text and a choice from the list, so one connection
    // serves both.
    connect(m_sizeCombo, &QComboBox::currentTextChanged, this, &VyEditTextFormatCustomRibbonItem::onSizeChanged);

    // Row 2: styles (subscript before superscript), colour and opacity.
    struct Button
    {
        // A base command id plus an offset that picks the variant, for example EditTextAlign + 2
        // for "Align right". Three tables below use this type.
        int id;
        const char *icon;
        QString text;
        QString whatsThis;
    };
    QHBoxLayout *styleRow = vyAddFormatRow(first, 0);
    // The table order sets only the position in the row; the id decides the command. The last two
    // entries are out of id order: subscript is offset 5 and superscript offset 4, so an id must
    // not be derived from the index.
    const Button styles[] = {{VyCommandId::EditTextStyle, ":img/textformat/bold.svg", tr("Bold"),
                              tr("Activate to format text in bold style.")},
                             {VyCommandId::EditTextStyle + 1, ":img/textformat/italic.svg", tr("Italic"),
                              tr("Activate to format text in italic style.")},
                             {VyCommandId::EditTextStyle + 2, ":img/textformat/underline.svg", tr("Underline"),
                              tr("Activate to underline selected text.")},
                             {VyCommandId::EditTextStyle + 3, ":img/textformat/strikeout.svg", tr("Strike out"),
                              tr("Activate to strike out selected text.")},
                             {VyCommandId::EditTextStyle + 5, ":img/textformat/lowered.svg", tr("Subscript"),
                              tr("Activate to display text smaller and lowered.")},
                             {VyCommandId::EditTextStyle + 4, ":img/textformat/raised.svg", tr("Superscript"),
                              tr("Activate to display text smaller and raised.")}};
    for (const Button &style : styles)
        styleRow->addWidget(
                createCheckableCommandButton(this, p_mainWidget, style.id, style.icon, style.text, style.whatsThis));
    vyAddFormatStretch(styleRow);
    // The colour and opacity buttons are created only with a main widget, while the style buttons
    // above are created either way.
    if (p_mainWidget) {
        styleRow->addWidget(new VyColorPickMenuCustomRibbonToolButton(
                this, 1, VyCommandId::EditTextColor, p_mainWidget, QStringLiteral(":img/textformat/text_color.svg"),
                QString(), tr("Text color"), tr("Color of selected or to be formatted text."), 3, Qt::red, 5, 3));
        styleRow->addWidget(new VyOpacityPickMenuCustomRibbonToolButton(
                this, 1, VyCommandId::EditTextOpacity, p_mainWidget, QStringLiteral(":img/textformat/text_opacity.svg"),
                tr("Text opacity"), tr("Opacity of selected or to be formatted text."), 1.0));
    }

    // Column 2, row 1: spacings and the vertical alignment menu.
    QHBoxLayout *spacingRow = vyAddFormatRow(second, 2);
    // Without a main widget both spacing choosers are left out; the vertical alignment button
    // after them is still added, with an empty menu.
    if (p_mainWidget) {
        spacingRow->addWidget(new VyValueChooserCustomRibbonItem(
                this, 1, VyCommandId::EditTextLineSpacing, p_mainWidget,
                QStringLiteral(":img/textformat/line_spacing.svg"), tr("Line spacing"),
                tr("Line distance scaling of selected or to be formatted text."), QStringLiteral("multiplier"), 1.0, 3,
                {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0}, true, true, 0.25, 1000.0, false, -1));
        spacingRow->addWidget(new VyValueChooserCustomRibbonItem(
                this, 1, VyCommandId::EditTextCharSpacing, p_mainWidget,
                QStringLiteral(":img/textformat/char_spacing.svg"), tr("Character spacing"),
                tr("Character distance of selected or to be formatted text. (Relative to font size.)"),
                QStringLiteral("offset"), 0.0, 4, {-0.5, -0.4, -0.3, -0.2, -0.1, 0.0, 0.1, 0.2, 0.3, 0.4, 0.5}, true,
                true, -1000.0, 1000.0, false, -1));
    }
    m_vAlignButton = new QToolButton(this);
    m_vAlignButton->setAutoRaise(true);
    m_vAlignButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The button has no action of its own, so a click opens the menu at once.
    m_vAlignButton->setPopupMode(QToolButton::InstantPopup);
    m_vAlignButton->setFixedSize(28, 28);
    m_vAlignButton->setIconSize(QSize(24, 24));
    m_vAlignButton->setIcon(loadIcon(QStringLiteral(":img/textformat/align_vertical.svg")));
    m_vAlignButton->setToolTip(tr("Vertical alignment"));
    m_vAlignButton->setWhatsThis(tr("Set the vertical aligment of the whole text inside the text box area."));
    applyWidgetTooltipTable(m_vAlignButton, QKeySequence());
    // setMenu() does not take ownership, so the menu is made a child of the button and goes with
    // it.
    auto *vAlignMenu = new VyMenu(m_vAlignButton);
    m_vAlignButton->setMenu(vAlignMenu);
    const Button vAligns[] = {
            {VyCommandId::EditTextVAlign, ":img/textformat/align_top.svg", tr("Top"), QString()},
            {VyCommandId::EditTextVAlign + 1, ":img/textformat/align_vcenter.svg", tr("Center"), QString()},
            {VyCommandId::EditTextVAlign + 2, ":img/textformat/align_bottom.svg", tr("Bottom"), QString()}};
    for (const Button &entry : vAligns) {
        // Entries can only come from the command manager; without one the menu stays empty.
        if (!p_mainWidget || !p_mainWidget->commandManager())
            break;
        VyCommandAction *action = p_mainWidget->commandManager()->createAction(
                entry.id, loadIcon(QString::fromLatin1(entry.icon)), entry.text, true, 0);
        vAlignMenu->addAction(action);
        // Adding an action to a menu does not transfer ownership either. The button becomes the
        // parent, so the entries live as long as it does. Since it then holds three command
        // actions, carrierAction() is of no use on this button.
        action->setParent(m_vAlignButton);
    }
    spacingRow->addWidget(m_vAlignButton);

    // Column 2, row 2: horizontal alignment.
    QHBoxLayout *alignRow = vyAddFormatRow(second, 2);
    const Button aligns[] = {{VyCommandId::EditTextAlign, ":img/textformat/align_left.svg", tr("Align left"),
                              tr("Align current text line left.")},
                             {VyCommandId::EditTextAlign + 1, ":img/textformat/align_center.svg", tr("Align center"),
                              tr("Align current text line at center.")},
                             {VyCommandId::EditTextAlign + 2, ":img/textformat/align_right.svg", tr("Align right"),
                              tr("Align current text line right.")}};
    for (const Button &align : aligns)
        alignRow->addWidget(
                createCheckableCommandButton(this, p_mainWidget, align.id, align.icon, align.text, align.whatsThis));
    vyAddFormatStretch(alignRow);
}

// Sends the face picked in the chooser. Nothing is sent for a null face, or when the carrier or
// the font database is missing.
void VyEditTextFormatCustomRibbonItem::onCurrentFontFaceChanged(const VyFTFontDBFace *p_face)
{
    VyCommandAction *action = carrierAction(m_fontChooser);
    VyFTFontDatabase *database = VyFTLibrary::instance() ? VyFTLibrary::instance()->database() : nullptr;
    if (!action || !p_face || !database)
        return;
    // The face travels as a number, not a pointer. qlonglong is one of the integer types
    // faceOfCustomData() accepts, so the same value can be turned back into a face when it is
    // shown.
    action->setCustomDataValue(QStringLiteral("font"),
                               QVariant::fromValue<qlonglong>(database->stableFaceNumber(p_face)));
    // A picked face is one definite face. Without this reset, an earlier true would stay in the
    // carrier's data and go out with the new face.
    action->setCustomDataValue(QStringLiteral("font_style_different"), false);
    action->trigger();
}

void VyEditTextFormatCustomRibbonItem::onSizeChanged(const QString &p_text)
{
    sendSize(m_sizeCombo, p_text);
}

// Called for either carrier without telling which one changed, so both controls are checked. It
// changes only widgets, never an action, and so cannot call itself again.
void VyEditTextFormatCustomRibbonItem::onCommandActionChanged()
{
    followActionEnabled(m_fontChooser);
    followActionEnabled(m_sizeCombo);
}

void VyEditTextFormatCustomRibbonItem::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    // Showing never sends: the chooser shows a face without signalling and
    // the size field is blocked while it takes the size.
    const QVariant differs = p_data.value(QStringLiteral("font_style_different"));
    // Only a bool that is true counts; a missing key or another type means the style does not
    // differ.
    const bool styleDifferent = differs.userType() == QMetaType::Bool && differs.toBool();
    const VyFTFontDBFace *face = nullptr;
    // The chooser is updated when either the face or the empty style differs. With the same face
    // but styleDifferent now true, the second comparison alone causes the update. An unknown face
    // number leaves the chooser as it was.
    if (faceOfCustomData(p_data.value(QStringLiteral("font")), &face) && face
        && (face != m_fontChooser->currentFace() || styleDifferent != m_fontChooser->isStyleEmpty()))
        m_fontChooser->setFontFace(face, styleDifferent);
    // The empty text blanks the field for a size of 0, and a blank field is never sent by
    // sendSize().
    showSize(m_sizeCombo, p_data, QString());
}

// ---- Comment pop-up ----------------------------------------------------------------

VyCommentPopupTextFormatCustomRibbonItem::VyCommentPopupTextFormatCustomRibbonItem(QWidget *p_parent,
                                                                                   VyMainWidget *p_mainWidget)
    : QWidget(p_parent), VyRibbonItem(2)
{
    setFixedHeight(VyTextFormatItemHeight);
    QVBoxLayout *column = vyNewFormatColumn();
    setLayout(column);
    QHBoxLayout *fontRow = vyAddFormatRow(column, 2);
    m_fontCombo = new QFontComboBox(this);
    // A typed name that is not in the list is not added to it.
    m_fontCombo->setInsertPolicy(QComboBox::NoInsert);
    m_fontCombo->setToolTip(tr("Font"));
    m_fontCombo->setWhatsThis(tr("The font of the selected or to be formatted text."));
    applyWidgetTooltipTable(m_fontCombo, QKeySequence());
    m_sizeCombo = vyCreateFontSizeComboBox(this);
    fontRow->addWidget(m_fontCombo);
    fontRow->addWidget(m_sizeCombo);
    // Here the "font" value is a family name held as a string, not a face number as for edited
    // text, so the two items cannot share their font slots.
    bindCarriers(this, p_mainWidget, VyCommandId::CommentPopupTextFont, m_fontCombo, VyCommandId::CommentPopupTextSize,
                 m_sizeCombo);
    connect(m_fontCombo, &QFontComboBox::currentFontChanged, this,
            &VyCommentPopupTextFormatCustomRibbonItem::onFontChanged);
    connect(m_sizeCombo, &QComboBox::currentTextChanged, this,
            &VyCommentPopupTextFormatCustomRibbonItem::onSizeChanged);

    // The ids in this row run from CommentPopupTextStyle + 0 to + 3 in the order shown, with no
    // subscript or superscript.
    QHBoxLayout *styleRow = vyAddFormatRow(column, 0);
    styleRow->addWidget(createCheckableCommandButton(this, p_mainWidget, VyCommandId::CommentPopupTextStyle,
                                                     ":img/textformat/bold.svg", tr("Bold"),
                                                     tr("Activate to format text in bold style.")));
    styleRow->addWidget(createCheckableCommandButton(this, p_mainWidget, VyCommandId::CommentPopupTextStyle + 1,
                                                     ":img/textformat/italic.svg", tr("Italic"),
                                                     tr("Activate to format text in italic style.")));
    styleRow->addWidget(createCheckableCommandButton(this, p_mainWidget, VyCommandId::CommentPopupTextStyle + 2,
                                                     ":img/textformat/underline.svg", tr("Underline"),
                                                     tr("Activate to underline selected text.")));
    styleRow->addWidget(createCheckableCommandButton(this, p_mainWidget, VyCommandId::CommentPopupTextStyle + 3,
                                                     ":img/textformat/strikeout.svg", tr("Strike out"),
                                                     tr("Activate to strike out selected text.")));
    if (p_mainWidget)
        styleRow->addWidget(new VyColorPickMenuCustomRibbonToolButton(
                this, 1, VyCommandId::CommentPopupTextColor, p_mainWidget,
                QStringLiteral(":img/textformat/text_color.svg"), QString(), tr("Text color"),
                tr("Color of selected or to be formatted text."), 3, Qt::red, 5, 2));
    vyAddFormatStretch(styleRow);
}

void VyCommentPopupTextFormatCustomRibbonItem::onFontChanged(const QFont &p_font)
{
    // Only the family of p_font is used; its size and style are ignored, as these have commands of
    // their own.
    VyCommandAction *action = carrierAction(m_fontCombo);
    if (!action)
        return;
    action->setCustomDataValue(QStringLiteral("font"), p_font.family());
    action->trigger();
}

void VyCommentPopupTextFormatCustomRibbonItem::onSizeChanged(const QString &p_text)
{
    sendSize(m_sizeCombo, p_text);
}

void VyCommentPopupTextFormatCustomRibbonItem::onCommandActionChanged()
{
    followActionEnabled(m_fontCombo);
    followActionEnabled(m_sizeCombo);
}

void VyCommentPopupTextFormatCustomRibbonItem::onCommandActionCustomDataApplied(QVariantHash p_data)
{
    const QVariant font = p_data.value(QStringLiteral("font"));
    // A missing key or a value that is not a string leaves the font field unchanged, as happens
    // when the size carrier's data holds no font.
    if (font.userType() == QMetaType::QString) {
        QString family = font.toString();
        // An empty family is shown as Arial. This affects the display only; the carrier's data is
        // not changed.
        if (family.isEmpty())
            family = QStringLiteral("Arial");
        if (family != m_fontCombo->currentFont().family()) {
            // Blocks currentFontChanged, which would otherwise run onFontChanged() and trigger the
            // command for a font that was only being shown.
            const QSignalBlocker blocker(m_fontCombo);
            // The -1 values leave point size and weight at Qt's defaults, since the field stands
            // for a family alone.
            m_fontCombo->setCurrentFont(QFont(family, -1, -1, false));
        }
    }
    // A size of 0 appears as "10" here instead of a blank field. The combo's signals are blocked
    // while it is set, so that 10 is not sent.
    showSize(m_sizeCombo, p_data, QStringLiteral("10"));
}
