/*
 * Builds a two-row text format control out of plain widgets, together with the layout and
 * size-text helpers it is made from. The item keeps no copy of the values: getters read the font
 * chooser, the size field and the buttons, and setters write to them. A change made by the user
 * reaches a slot, which emits the signal for that value and then sChanged, so a listener to
 * sChanged can read the whole item back. Bold and italic are derived from the face: a click asks
 * the font database for a variant, and the face then in use decides what both buttons show.
 */
#include "VyTextFormatWOCItem.h"

#include "VyAction.h"
#include "VyFormatPickButtons.h"
#include "VyHelpers.h"
#include "VyInputWidgets.h"

#include "VyFTFontDatabase.h"
#include "VyFTFontFaceChooser.h"
#include "VyFTLibrary.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLocale>
#include <QRegExpValidator>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A plain checkable button of the item bound to no command.
QToolButton *createPlainCheckableButton(QWidget *p_parent, const char *p_iconPath, const QString &p_text,
                                        const QString &p_whatsThis)
{
    auto *button = new QToolButton(p_parent);
    button->setAutoRaise(true);
    // An icon-only button does not draw its text, so the same text is set as the tooltip below.
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(28, 28);
    button->setCheckable(true);
    button->setIcon(loadIcon(QString::fromLatin1(p_iconPath)));
    button->setText(p_text);
    button->setToolTip(p_text);
    button->setWhatsThis(p_whatsThis);
    applyWidgetTooltipTable(button, QKeySequence());
    return button;
}

} // namespace

QHBoxLayout *vyAddFormatRow(QVBoxLayout *p_column, int p_spacing)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(p_spacing);
    p_column->addLayout(row);
    return row;
}

QVBoxLayout *vyNewFormatColumn()
{
    auto *column = new QVBoxLayout;
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(0);
    return column;
}

void vyAddFormatStretch(QHBoxLayout *p_row)
{
    p_row->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
}

QString vyFontSizeText(double p_points)
{
    // Written as a negated comparison so that NaN, which fails every comparison, gives the empty
    // text as well.
    if (!(p_points > 0))
        return QString();
    // 10.5 becomes "10.50" and then "10,50"; the comma is what the validator of the size field
    // accepts.
    return formatNumber(p_points, 'h', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

double vyParseFontSizeText(const QString &p_text, bool *p_ok)
{
    // The comma becomes a point because the C locale is used for reading, which makes the result
    // independent of the system's language: "10,5" is read as "10.5".
    const QString text = QString(p_text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    bool ok = false;
    const double points = QLocale::c().toDouble(text, &ok);
    // The finite check is needed because the C locale also reads texts such as "inf" and "nan" as
    // numbers. p_ok may be null; a failed reading then shows merely as 0, which a typed "0" gives
    // too.
    if (p_ok)
        *p_ok = ok && qIsFinite(points);
    return ok && qIsFinite(points) ? points : 0.0;
}

QComboBox *vyCreateFontSizeComboBox(QWidget *p_parent)
{
    auto *combo = new QComboBox(p_parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFixedWidth(50);
    combo->setToolTip(QCoreApplication::translate("VyTextFormatItems", "Font size"));
    combo->setWhatsThis(QCoreApplication::translate("VyTextFormatItems",
                                                    "The font size in pt of the selected or to be formatted text."));
    applyWidgetTooltipTable(combo, QKeySequence());
    // Both digit groups and the comma are optional, so "12", "10,5" and ",5" pass, but so do the
    // empty text and a lone comma. Those two are no numbers, which is why readers of the field
    // need a fallback.
    const QRegExp pattern(QStringLiteral("^\\d*\\,?\\d*$"), Qt::CaseSensitive, QRegExp::RegExp);
    auto *edit = new VyLineEdit(combo);
    edit->setMaxLength(12);
    // The edit has to be in place before the validator and the completer are set on the combo box,
    // since those calls act on the line edit it has at that moment.
    combo->setLineEdit(edit);
    edit->setValidator(new QRegExpValidator(pattern, edit));
    combo->setValidator(new QRegExpValidator(pattern, combo));
    // With the default inline completion, a typed "1" would be extended at once to a listed size
    // that starts with it.
    combo->setCompleter(nullptr);
    edit->setCompleter(nullptr);
    // The first item added to an empty combo box becomes current, so a new field shows the first
    // standard size until another one is set.
    for (int size : QFontDatabase::standardSizes())
        combo->addItem(QString::number(size));
    return combo;
}

// ---- Without command ------------------------------------------------------------------

VyTextFormatWOCCustomRibbonItem::VyTextFormatWOCCustomRibbonItem(QWidget *p_parent, bool p_colorVisible,
                                                                 bool p_opacityVisible, bool p_alignmentShown,
                                                                 const QList<const VyFTFontDBFace *> &p_preferredFaces)
    : QWidget(p_parent), VyRibbonItem(2)
{
    setFixedHeight(VyTextFormatItemHeight);
    QVBoxLayout *column = vyNewFormatColumn();
    setLayout(column);
    QHBoxLayout *fontRow = vyAddFormatRow(column, 2);
    m_fontChooser = new VyFTFontFaceChooser(this, p_preferredFaces);
    m_sizeCombo = vyCreateFontSizeComboBox(this);
    fontRow->addWidget(m_fontChooser);
    fontRow->addWidget(m_sizeCombo);
    // Connected after the size field has been filled, so the entry that became current while
    // filling is not announced.
    connect(m_fontChooser, &VyFTFontFaceChooser::sCurrentFontFaceChanged, this,
            &VyTextFormatWOCCustomRibbonItem::onCurrentFontFaceChanged);
    connect(m_sizeCombo, &QComboBox::currentTextChanged, this, &VyTextFormatWOCCustomRibbonItem::onSizeChanged);

    QHBoxLayout *row = vyAddFormatRow(column, 0);
    m_boldButton = createPlainCheckableButton(this, ":img/textformat/bold.svg", tr("Bold"),
                                              tr("Activate to format text in bold style."));
    m_italicButton = createPlainCheckableButton(this, ":img/textformat/italic.svg", tr("Italic"),
                                                tr("Activate to format text in italic style."));
    // clicked comes from the user alone, not from setChecked. updateStyleButtons can therefore set
    // both buttons without starting chooseStyle again.
    connect(m_boldButton, &QToolButton::clicked, this, &VyTextFormatWOCCustomRibbonItem::onBoldButtonClicked);
    connect(m_italicButton, &QToolButton::clicked, this, &VyTextFormatWOCCustomRibbonItem::onItalicButtonClicked);
    row->addWidget(m_boldButton);
    row->addWidget(m_italicButton);
    vyAddFormatStretch(row);
    // Without alignment the three pointers stay null, and whatever uses m_alignButtons has to test
    // them.
    if (p_alignmentShown) {
        m_alignButtons[0] = createPlainCheckableButton(this, ":img/textformat/align_left.svg", tr("Align left"),
                                                       tr("Align current text line left."));
        m_alignButtons[1] = createPlainCheckableButton(this, ":img/textformat/align_center.svg", tr("Align center"),
                                                       tr("Align current text line at center."));
        m_alignButtons[2] = createPlainCheckableButton(this, ":img/textformat/align_right.svg", tr("Align right"),
                                                       tr("Align current text line right."));
        // Matches the 0 that alignment() gives when no button is checked.
        m_alignButtons[0]->setChecked(true);
        for (QToolButton *button : m_alignButtons) {
            connect(button, &QToolButton::clicked, this, &VyTextFormatWOCCustomRibbonItem::onHAlignButtonClicked);
            row->addWidget(button);
        }
        vyAddFormatStretch(row);
    }
    m_colorButton = new VyColorPickMenuWOCCustomRibbonToolButton(
            this, 1, QStringLiteral(":img/textformat/text_color.svg"), QString(), tr("Text color"),
            tr("Color of selected or to be formatted text."), 3, Qt::red, 5, 3);
    connect(m_colorButton, &VyColorPickMenuWOCCustomRibbonToolButton::sPickedColorChanged, this,
            &VyTextFormatWOCCustomRibbonItem::onColorPicked);
    // The button is created even when it is hidden, so color() and setColor() work in either case.
    // The opacity button below is handled the same way.
    m_colorButton->setVisible(p_colorVisible);
    row->addWidget(m_colorButton);

    // The opacity button bound to no command, announcing picks through this
    // item only.
    auto *opacity = new VyOpacityPickMenuWOCCustomRibbonToolButton(
            this, 1, QStringLiteral(":img/textformat/text_opacity.svg"), tr("Text opacity"),
            tr("Opacity of selected or to be formatted text."), 1.0);
    m_opacityButton = opacity;
    m_opacityMenu = opacity->menu();
    connect(opacity, &VyOpacityPickMenuWOCCustomRibbonToolButton::sPickedOpacityChanged, this,
            &VyTextFormatWOCCustomRibbonItem::onOpacityPicked);
    m_opacityButton->setVisible(p_opacityVisible);
    row->addWidget(m_opacityButton);
}

// Null for an index outside 0 to 2, and also for a valid one when the item was built without
// alignment.
QToolButton *VyTextFormatWOCCustomRibbonItem::alignButton(int p_alignment) const
{
    return p_alignment >= 0 && p_alignment <= 2 ? m_alignButtons[p_alignment] : nullptr;
}

const VyFTFontDBFace *VyTextFormatWOCCustomRibbonItem::fontFace() const
{
    return m_fontChooser->currentFace();
}

double VyTextFormatWOCCustomRibbonItem::fontSize() const
{
    bool ok = false;
    const double points = vyParseFontSizeText(m_sizeCombo->currentText(), &ok);
    // 12 stands in for a text that does not read, such as an emptied field. A typed "0" does read
    // and comes back as 0.
    return ok ? points : 12.0;
}

QPair<VyPDFColorType, QColor> VyTextFormatWOCCustomRibbonItem::color() const
{
    return m_colorButton->pickedColor();
}

double VyTextFormatWOCCustomRibbonItem::opacity() const
{
    return m_opacityMenu->opacity();
}

int VyTextFormatWOCCustomRibbonItem::alignment() const
{
    for (int i = 0; i <= 2; ++i) {
        if (m_alignButtons[i] && m_alignButtons[i]->isChecked())
            return i;
    }
    return 0;
}

// Does nothing when both the face and the empty-style state are already as asked; otherwise the
// buttons follow the new face.
void VyTextFormatWOCCustomRibbonItem::setFontFace(const VyFTFontDBFace *p_face, bool p_styleDifferent)
{
    if (p_face == m_fontChooser->currentFace() && p_styleDifferent == m_fontChooser->isStyleEmpty())
        return;
    m_fontChooser->setFontFace(p_face, p_styleDifferent);
    updateStyleButtons();
}

void VyTextFormatWOCCustomRibbonItem::setFontSize(double p_points)
{
    // Not blocked: a set size is announced like a typed one.
    const QString text = vyFontSizeText(p_points);
    // Compares texts rather than numbers: "12,0" is rewritten to "12", while an equal text is left
    // alone and nothing is announced.
    if (m_sizeCombo->currentText() != text)
        m_sizeCombo->setEditText(text);
}

// A value outside 0 to 2 unchecks all three buttons, after which alignment() reads 0. No signal of
// the item is emitted, because the buttons are connected through clicked.
void VyTextFormatWOCCustomRibbonItem::setAlignment(int p_alignment)
{
    for (int i = 0; i <= 2; ++i) {
        if (m_alignButtons[i])
            m_alignButtons[i]->setChecked(i == p_alignment);
    }
}

void VyTextFormatWOCCustomRibbonItem::setColor(VyPDFColorType p_type, const QColor &p_color)
{
    m_colorButton->setColor(p_type, p_color);
}

void VyTextFormatWOCCustomRibbonItem::setOpacity(double p_opacity)
{
    m_opacityMenu->setOpacity(p_opacity);
}

void VyTextFormatWOCCustomRibbonItem::onCurrentFontFaceChanged(const VyFTFontDBFace *p_face)
{
    // The buttons are updated before the signals, so a listener that reads them finds the style of
    // the new face.
    updateStyleButtons();
    emit sFontFaceChanged(p_face);
    emit sChanged();
}

void VyTextFormatWOCCustomRibbonItem::onSizeChanged(const QString &p_text)
{
    bool ok = false;
    const double points = vyParseFontSizeText(p_text, &ok);
    // Uses the same fallback as fontSize(), so the value announced equals the one a listener reads
    // back. This runs on every change of the text, also while the user is still typing.
    emit sFontSizeChanged(ok ? points : 12.0);
    emit sChanged();
}

void VyTextFormatWOCCustomRibbonItem::onBoldButtonClicked(bool p_checked)
{
    // The clicked button has already toggled, so its new state arrives as p_checked, and the other
    // half of the style is read from the other button.
    chooseStyle(p_checked, m_italicButton->isChecked());
}

void VyTextFormatWOCCustomRibbonItem::onItalicButtonClicked(bool p_checked)
{
    chooseStyle(m_boldButton->isChecked(), p_checked);
}

void VyTextFormatWOCCustomRibbonItem::chooseStyle(bool p_bold, bool p_italic)
{
    // A family without the style keeps its face; the buttons then show the
    // face's own style again.
    const VyFTFontDBFace *current = m_fontChooser->currentFace();
    VyFTFontDatabase *database = VyFTLibrary::instance() ? VyFTLibrary::instance()->database() : nullptr;
    // The style is coded as bold 1 plus italic 2, so regular is 0 and bold italic is 3. Without a
    // current face or a database there is no variant, and the click changes nothing.
    const VyFTFontDBFace *variant =
            current && database ? database->styleVariant(current, (p_bold ? 1 : 0) + (p_italic ? 2 : 0)) : nullptr;
    if (variant) {
        // When the variant is the current face, the chooser is set again just to fill in a style
        // it shows as empty. The signals below are emitted in either case.
        if (variant != current || m_fontChooser->isStyleEmpty())
            m_fontChooser->setFontFace(variant, false);
        emit sFontFaceChanged(m_fontChooser->currentFace());
        emit sChanged();
    }
    // Also runs without a variant: the click has already toggled the button, and this puts it back
    // to the style of the face kept.
    updateStyleButtons();
}

void VyTextFormatWOCCustomRibbonItem::updateStyleButtons()
{
    const VyFTFontDBFace *face = m_fontChooser->currentFace();
    if (!face) {
        m_boldButton->setChecked(false);
        m_italicButton->setChecked(false);
        return;
    }
    m_italicButton->setChecked(face->isItalic());
    int weight = face->weight();
    // A weight outside 1 to 1000 is not usable, so the bold flag of the face chooses between the
    // two reference weights.
    if (weight < 1 || weight > 1000)
        weight = face->isBold() ? 700 : 400;
    // Bold when the weight is at least as near to 700 as to 400. 550 is 150 from both and counts
    // as bold; 549 is 151 from 700 and 149 from 400 and does not.
    m_boldButton->setChecked(qAbs(weight - 700) <= qAbs(weight - 400));
}

void VyTextFormatWOCCustomRibbonItem::onColorPicked(VyPDFColorType p_type, QColor p_color)
{
    emit sPickedColorChanged(p_type, p_color);
    emit sChanged();
}

void VyTextFormatWOCCustomRibbonItem::onOpacityPicked(double p_opacity)
{
    emit sPickedOpacityChanged(p_opacity);
    emit sChanged();
}

void VyTextFormatWOCCustomRibbonItem::onHAlignButtonClicked()
{
    const QObject *from = sender();
    // Depends on being called through a signal; a sender other than the first two buttons counts
    // as right.
    const int alignment = from == m_alignButtons[0] ? 0 : (from == m_alignButtons[1] ? 1 : 2);
    // Makes the three buttons act as one choice. Clicking the checked button toggles it off, and
    // this checks it again.
    setAlignment(alignment);
    emit sHorizontalTextAlignmentChanged(alignment);
    emit sChanged();
}
