/*
 * Shows the table of contents options as a form with a live preview and writes the result into the
 * document on request. The controls edit the options held by the generator directly, so the form
 * has no apply step. Lengths are stored in points and converted to the chosen unit just for
 * display. Most edits restart a one-second timer whose timeout lays the table out again and draws
 * the page. Programmatic filling runs with m_filling set, because many controls signal set values
 * like typed ones and would write them back. Generating stops the timer, lays out once more,
 * writes, and closes the window if both succeeded.
 */
#include "VyPDFTOCOptionsEditWidget.h"

#include "VyPDFTableOfContentsGenerator.h"

#include "VyFormatPickButtons.h"
#include "VyStrokeFormatItems.h"
#include "VyTextFormatWOCItem.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"

#include "VyGeometry.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include "VyApplication.h"
#include "VyLengthUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Style = VyPDFTableOfContentsGenerator::HeadlineStyle;

QString labelText(const QString &p_text)
{
    return p_text + QLatin1Char(':');
}

// Null for an empty id or without a database. fillFormat then leaves the face of the item alone,
// whereas fillLevel passes the null on.
const VyFTFontDBFace *faceOf(const QByteArray &p_fontId)
{
    VyFTFontDatabase *database = VyFTLibrary::instance()->database();
    return database && !p_fontId.isEmpty() ? database->faceFromFontId(p_fontId) : nullptr;
}

// The item's colour: black unless an explicit colour was picked, with the
// item's opacity as alpha.
QColor itemColor(const VyTextFormatWOCCustomRibbonItem *p_item)
{
    const QPair<VyPDFColorType, QColor> picked = p_item->color();
    QColor color = picked.first == VyPDFColorTypeColor ? picked.second : QColor(Qt::black);
    // setAlphaF expects a value from 0 to 1, hence the limits.
    color.setAlphaF(qBound(0.0, p_item->opacity(), 1.0));
    return color;
}

// The reverse of itemColor: red, green and blue go to the colour button and alpha to the opacity
// button. Callers run it before connecting sChanged, so the filling is not stored back.
void fillFormat(VyTextFormatWOCCustomRibbonItem *p_item, const QColor &p_color, double p_size,
                const QByteArray &p_fontId)
{
    p_item->setColor(VyPDFColorTypeColor, QColor(p_color.red(), p_color.green(), p_color.blue()));
    p_item->setOpacity(p_color.alphaF());
    p_item->setFontSize(p_size);
    if (const VyFTFontDBFace *face = faceOf(p_fontId))
        p_item->setFontFace(face, false);
}

} // namespace

void VyPDFTOCOptionsEditWidget::exec(QWidget *p_parent, VyPDFTableOfContentsGenerator *p_generator)
{
    // Both blockers are local objects, so they stay in force until this function returns.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Generate table of contents"));
    auto *dialog = new VyPDFTOCOptionsEditWidget(window, p_generator);
    execModalTitlebarWindow(window, dialog, [dialog]() {
        // Drops a preview that is still waiting, so the timer does not fire after this callback.
        dialog->m_previewTimer.stop();
        return true;
    });
}

VyPDFTOCOptionsEditWidget::VyPDFTOCOptionsEditWidget(QWidget *p_parent, VyPDFTableOfContentsGenerator *p_generator)
    : QWidget(p_parent), m_generator(p_generator)
{
    setObjectName(QStringLiteral("VyPDFTOCOptionsEditWidget"));
    setMinimumSize(1024, 600);
    // The unit doubles as the row of the unit combo boxes, so it is limited to 0 to 5 before it is
    // used there.
    m_unit = qBound(0, vyUserLengthUnit(), 5);
    // The default title goes into the options themselves, not just into the field, so it is also
    // used when the user never touches the title.
    if (m_generator && m_generator->options().mainHeadlineTitle.isEmpty())
        m_generator->options().mainHeadlineTitle = tr("Table of contents");
    // Controls that signal while they are being built must neither store their values nor ask for
    // a preview.
    m_filling = true;
    buildForm();
    m_filling = false;
    m_previewTimer.setInterval(1000);
    m_previewTimer.setSingleShot(true);
    connect(&m_previewTimer, &QTimer::timeout, this,
            &VyPDFTOCOptionsEditWidget::onTOCOptionsDelayedChangedTimerTimeout);
}

int VyPDFTOCOptionsEditWidget::level() const
{
    // The first column calls lengthField, and through it this method, before the combo box exists;
    // level 0 is used then. A combo box without a current row gives -1, which is limited to 0 as
    // well.
    return m_levelCombo ? qBound(0, m_levelCombo->currentIndex(), 5) : 0;
}

// Returns a reference so that one mapping serves both reading and writing. The cases up to
// MainSpacing belong to the whole table, those from Indentation on to the level chosen at the time
// of the call. Call it anew for each access, since a kept reference would go on pointing to the
// old level.
double &VyPDFTOCOptionsEditWidget::lengthValue(int p_index)
{
    VyPDFTableOfContentsGenerator::Options &o = m_generator->options();
    Style &s = o.headlineStyles[level()];
    switch (p_index) {
    case PageWidth:
        return o.pageWidth;
    case PageHeight:
        return o.pageHeight;
    case MarginLeft:
        return o.marginLeft;
    case MarginTop:
        return o.marginTop;
    case MarginRight:
        return o.marginRight;
    case MarginBottom:
        return o.marginBottom;
    case MainSpacing:
        return o.mainHeadlineSpacing;
    case Indentation:
        return s.indentation;
    case Spacing:
        return s.spacing;
    case PageNrSpacing:
        return s.pageNrSpacing;
    case Gap:
        return s.lineGap;
    default:
        // Reached by NumberingSpacing, but also by any index without a case of its own.
        return s.numberingSpacing;
    }
}

QWidget *VyPDFTOCOptionsEditWidget::lengthField(int p_index, const QString &p_tooltip)
{
    auto *field = new QWidget(this);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    auto *spin = new QDoubleSpinBox(field);
    spin->setFixedWidth(100);
    spin->setAlignment(Qt::AlignRight);
    // Decimals and range come before the value, because setValue rounds and limits to whatever is
    // set at that moment; the defaults would cut a length to two decimals and 99.99.
    spin->setDecimals(4);
    spin->setRange(0, 10000000);
    spin->setSingleStep(1);
    spin->setValue(convertLength(lengthValue(p_index), VyLengthUnitPoint, m_unit));
    auto *units = new QComboBox(field);
    for (int u = 0; u < VyLengthUnitCount; ++u)
        units->addItem(lengthUnitName(u));
    units->setCurrentIndex(m_unit);
    spin->setToolTip(p_tooltip);
    units->setToolTip(p_tooltip);
    row->addWidget(spin);
    row->addWidget(units);
    // Kept by index so that a unit change can convert all the fields and fillLevel can refill
    // those of the level.
    m_lengths[p_index] = spin;
    m_unitCombos[p_index] = units;
    connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, p_index](double value) {
        if (m_filling || !m_generator)
            return;
        // m_unit and the level are looked up when the value changes, not when the field is built,
        // so the handler stays right after either has changed.
        lengthValue(p_index) = convertLength(value, m_unit, VyLengthUnitPoint);
        changed();
    });
    // Each unit combo box leads to the same slot: the unit belongs to the whole form, not to a
    // single field.
    connect(units, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFTOCOptionsEditWidget::onUnitComboboxCurrentIndexChanged);
    return field;
}

void VyPDFTOCOptionsEditWidget::buildForm()
{
    VyPDFTableOfContentsGenerator::Options &o = m_generator->options();
    // lengthField stores its controls by index, so both vectors need their full size before the
    // first field is built.
    m_lengths.resize(LengthCount);
    m_unitCombos.resize(LengthCount);
    auto *outer = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto form = [](QGroupBox *box) {
        auto *layout = new QFormLayout(box);
        return layout;
    };
    auto checkable = [this](const QString &title, bool checked, const std::function<void(bool)> &store) {
        auto *box = new QGroupBox(title, this);
        box->setCheckable(true);
        box->setChecked(checked);
        // clicked reports the user's clicks alone, so setChecked in fillLevel does not call store.
        // The function is captured by value, as the lambda outlives buildForm.
        connect(box, &QGroupBox::clicked, this, [this, store](bool on) {
            if (m_filling)
                return;
            store(on);
            changed();
        });
        return box;
    };

    // Column 1: where and how large the pages are, and the main headline.
    auto *column1 = new QVBoxLayout;
    auto *general = new QGroupBox(tr("General"), this);
    auto *generalRow = new QHBoxLayout(general);
    const int pageCount = m_generator->document() ? m_generator->document()->pageCount() : 0;
    const QString insertTip = tr("Page number to insert the table of contents at.");
    auto *insertLabel = new QLabel(labelText(tr("Insert at page")), general);
    m_insertAtPage = new QSpinBox(general);
    m_insertAtPage->setFixedWidth(70);
    m_insertAtPage->setAlignment(Qt::AlignRight);
    // One more than the page count is allowed, for a table placed after the last page. With 10
    // pages the field runs from 1 to 11, and 11 is stored as index 10.
    m_insertAtPage->setRange(1, pageCount + 1);
    m_insertAtPage->setValue(o.insertAtPageIndex + 1);
    m_pageCountLabel = new QLabel(tr("/ %1").arg(pageCount), general);
    for (QWidget *w : {static_cast<QWidget *>(insertLabel), static_cast<QWidget *>(m_insertAtPage),
                       static_cast<QWidget *>(m_pageCountLabel)})
        w->setToolTip(insertTip);
    generalRow->addWidget(insertLabel);
    generalRow->addWidget(m_insertAtPage);
    generalRow->addWidget(m_pageCountLabel);
    generalRow->addStretch();
    connect(m_insertAtPage, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int value) {
        if (m_filling)
            return;
        m_generator->options().insertAtPageIndex = value - 1;
        changed();
    });
    column1->addWidget(general);

    auto *size = new QGroupBox(tr("Page size"), this);
    QFormLayout *sizeForm = form(size);
    sizeForm->addRow(labelText(tr("Width")), lengthField(PageWidth, QString()));
    sizeForm->addRow(labelText(tr("Height")), lengthField(PageHeight, QString()));
    column1->addWidget(size);

    auto *margins = new QGroupBox(tr("Page margins"), this);
    QFormLayout *marginForm = form(margins);
    marginForm->addRow(labelText(tr("Left")), lengthField(MarginLeft, QString()));
    marginForm->addRow(labelText(tr("Top")), lengthField(MarginTop, QString()));
    marginForm->addRow(labelText(tr("Right")), lengthField(MarginRight, QString()));
    marginForm->addRow(labelText(tr("Bottom")), lengthField(MarginBottom, QString()));
    column1->addWidget(margins);

    m_mainGroup = checkable(tr("Main headline"), o.mainHeadlineEnabled,
                            [this](bool on) { m_generator->options().mainHeadlineEnabled = on; });
    QFormLayout *mainForm = form(m_mainGroup);
    m_titleEdit = new QLineEdit(o.mainHeadlineTitle, m_mainGroup);
    // textEdited is emitted for typing but not for setText, so this needs no test of m_filling.
    connect(m_titleEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_generator->options().mainHeadlineTitle = text;
        changed();
    });
    mainForm->addRow(labelText(tr("Title")), m_titleEdit);
    mainForm->addRow(labelText(tr("Spacing")),
                     lengthField(MainSpacing, tr("Vertical space between the main headline and the following.")));
    m_mainFormat = new VyTextFormatWOCCustomRibbonItem(m_mainGroup, true, true, true, {});
    // The values are filled in before sChanged is connected; otherwise the first of them would
    // make the slot store a half-filled item.
    fillFormat(m_mainFormat, o.mainHeadlineColor, o.mainHeadlineFontSize, o.mainHeadlineFontId);
    m_mainFormat->setAlignment(o.mainHeadlineAlignment);
    connect(m_mainFormat, &VyTextFormatWOCCustomRibbonItem::sChanged, this,
            &VyPDFTOCOptionsEditWidget::onMainHeadlineTextFormatItemChanged);
    mainForm->addRow(m_mainFormat);
    column1->addWidget(m_mainGroup);
    column1->addStretch();
    columns->addLayout(column1);

    // Column 2: the style of the chosen level.
    auto *column2 = new QVBoxLayout;
    auto *styles = new QGroupBox(tr("Headline styles"), this);
    auto *stylesLayout = new QVBoxLayout(styles);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(labelText(tr("Type")), styles));
    m_levelCombo = new QComboBox(styles);
    for (int n = 1; n <= 6; ++n) {
        m_levelCombo->addItem(QStringLiteral("%1 %2").arg(tr("Headline")).arg(n), n - 1);
        // headlineTagColor takes the headline number from 1, whereas rows and headlineStyles count
        // from 0.
        m_levelCombo->setItemData(n - 1, VyPDFPage::headlineTagColor(n), Qt::BackgroundRole);
        m_levelCombo->setItemData(n - 1, int(Qt::AlignRight), Qt::TextAlignmentRole);
        QFont font(m_levelCombo->font().family());
        // Point sizes fall from 12 for the first headline to 7 for the sixth, so the list hints at
        // the rank of each level.
        font.setPointSize(13 - n);
        m_levelCombo->setItemData(n - 1, font, Qt::FontRole);
    }
    // Connected after the six rows are in, as adding the first row already changes the current
    // index.
    connect(m_levelCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFTOCOptionsEditWidget::onHsTypeComboBoxCurrentIndexChanged);
    typeRow->addWidget(m_levelCombo);
    stylesLayout->addLayout(typeRow);
    auto *separator = new QFrame(styles);
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(4);
    separator->setStyleSheet(QStringLiteral("color:rgb(180,180,180)"));
    stylesLayout->addWidget(separator);

    // The first row is current at this point, so level() is 0 and the lengthField calls below read
    // the same style as s.
    const Style &s = o.headlineStyles[0];
    auto *levelGeneral = new QGroupBox(tr("General"), styles);
    QFormLayout *levelForm = form(levelGeneral);
    levelForm->addRow(labelText(tr("Indentation")), lengthField(Indentation, QString()));
    levelForm->addRow(labelText(tr("Spacing")), lengthField(Spacing, tr("Vertical space between headlines.")));
    m_addLink = new QCheckBox(levelGeneral);
    m_addLink->setChecked(s.addLink);
    m_addLink->setToolTip(
            tr("Makes this headline clickable\nin order to jump to the corresponding\nlocation in the document."));
    // Stores the flag without calling changed(), so a click here does not start a new preview.
    connect(m_addLink, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_filling)
            m_generator->options().headlineStyles[level()].addLink = on;
    });
    levelForm->addRow(labelText(tr("Add link")), m_addLink);
    stylesLayout->addWidget(levelGeneral);

    auto *textStyle = new QGroupBox(tr("Text style"), styles);
    auto *textLayout = new QVBoxLayout(textStyle);
    // Built without alignment buttons: alignment is an option of the main headline, and
    // onHsTextFormatChanged stores none.
    m_levelFormat = new VyTextFormatWOCCustomRibbonItem(textStyle, true, true, false, {});
    fillFormat(m_levelFormat, s.color, s.fontSize, s.fontId);
    connect(m_levelFormat, &VyTextFormatWOCCustomRibbonItem::sChanged, this,
            &VyPDFTOCOptionsEditWidget::onHsTextFormatChanged);
    textLayout->addWidget(m_levelFormat);
    stylesLayout->addWidget(textStyle);

    m_pageNrGroup = checkable(tr("Page number"), s.pageNrEnabled,
                              [this](bool on) { m_generator->options().headlineStyles[level()].pageNrEnabled = on; });
    m_pageNrGroup->setToolTip(tr("Show destination page number pointing to the location in the document."));
    form(m_pageNrGroup)
            ->addRow(labelText(tr("Spacing")),
                     lengthField(PageNrSpacing,
                                 tr("Minimum horizontal distance between headline and text page number.")));
    stylesLayout->addWidget(m_pageNrGroup);

    m_lineGroup = checkable(tr("Line"), s.lineEnabled,
                            [this](bool on) { m_generator->options().headlineStyles[level()].lineEnabled = on; });
    auto *lineLayout = new QVBoxLayout(m_lineGroup);
    auto *lineButtons = new QHBoxLayout;
    m_lineColor =
            new VyColorPickMenuWOCCustomRibbonToolButton(m_lineGroup, 1, QString(), QString(), tr("Color"),
                                                         tr("Color of line after each headline."), 3, Qt::red, 5, 3);
    // Limits the choice to explicit colours, the one type that onHsLineColorPicked stores.
    m_lineColor->setPossibleColorTypes(VyPDFColorTypeColor);
    m_lineColor->setToolTip(tr("Color of line after each headline."));
    // The line colour is split over two buttons: its alpha is left out here and shown by the
    // opacity button below.
    m_lineColor->setColor(VyPDFColorTypeColor, QColor(s.lineColor.red(), s.lineColor.green(), s.lineColor.blue()));
    connect(m_lineColor, &VyColorPickMenuWOCCustomRibbonToolButton::sPickedColorChanged, this,
            &VyPDFTOCOptionsEditWidget::onHsLineColorPicked);
    m_lineOpacity = new VyOpacityPickMenuWOCCustomRibbonToolButton(
            m_lineGroup, 1, QStringLiteral(":img/menu/comment_opacity.svg"), tr("Opacity"),
            tr("Opacity of line after each headline."), s.lineColor.alphaF());
    m_lineOpacity->setToolTip(tr("Opacity of line after each headline."));
    connect(m_lineOpacity, &VyOpacityPickMenuWOCCustomRibbonToolButton::sPickedOpacityChanged, this,
            &VyPDFTOCOptionsEditWidget::onHsLineOpacityPicked);
    // 1.0 is the width used when the typed text does not read; the width of the level is set next,
    // without a signal.
    m_lineWidth = new VyStrokeWidthWOCCustomRibbonItem(m_lineGroup, 1.0);
    m_lineWidth->setStrokeWidth(s.lineStrokeWidth);
    connect(m_lineWidth, &VyStrokeWidthWOCCustomRibbonItem::sStrokeWidthChanged, this, [this](double width) {
        if (m_filling)
            return;
        m_generator->options().headlineStyles[level()].lineStrokeWidth = width;
        changed();
    });
    m_linePattern = new VyStrokeDashPatternPickMenuWOCRibbonToolButton(
            m_lineGroup, QStringLiteral(":img/menu/comment_dashpattern.svg"), tr("Style"),
            tr("Stroke style of the line after each headline."), s.lineDashPattern);
    m_linePattern->setToolTip(tr("Stroke style of the line after each headline."));
    connect(m_linePattern, &VyStrokeDashPatternPickMenuWOCRibbonToolButton::sDashPatternChanged, this,
            [this](const QVector<float> &pattern) {
                if (m_filling)
                    return;
                m_generator->options().headlineStyles[level()].lineDashPattern = pattern;
                changed();
            });
    for (QWidget *w : {static_cast<QWidget *>(m_lineColor), static_cast<QWidget *>(m_lineOpacity),
                       static_cast<QWidget *>(m_lineWidth), static_cast<QWidget *>(m_linePattern)})
        lineButtons->addWidget(w);
    lineButtons->addStretch();
    lineLayout->addLayout(lineButtons);
    auto *gapForm = new QFormLayout;
    gapForm->addRow(labelText(tr("Gap")), lengthField(Gap, tr("Horizontal gap between text and line.\nThis applies to "
                                                              "the start and end of the line.")));
    lineLayout->addLayout(gapForm);
    stylesLayout->addWidget(m_lineGroup);

    m_numberingGroup = checkable(tr("Numbering"), s.numberingEnabled, [this](bool on) {
        m_generator->options().headlineStyles[level()].numberingEnabled = on;
    });
    QFormLayout *numberingForm = form(m_numberingGroup);
    m_numberingType = new QComboBox(m_numberingGroup);
    m_numberingType->addItems({tr("Digits"), tr("Alphabet upper case"), tr("Alphabet lower case")});
    // The row itself is the stored value, so the order of the entries must stay in step with the
    // numbering types of the generator. The same goes for the parent choice below.
    m_numberingType->setCurrentIndex(s.numberingType);
    connect(m_numberingType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // setCurrentIndex signals like a choice by the user, so without this test filling the form
        // would store and ask for a preview.
        if (m_filling)
            return;
        m_generator->options().headlineStyles[level()].numberingType = index;
        changed();
    });
    numberingForm->addRow(labelText(tr("Type")), m_numberingType);
    m_numberingParent = new QComboBox(m_numberingGroup);
    m_numberingParent->addItems({tr("None"), tr("One"), tr("All")});
    m_numberingParent->setCurrentIndex(s.numberingParentType);
    m_numberingParent->setToolTip(tr("Setup if and how many numbers of parent headlines to show."));
    connect(m_numberingParent, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (m_filling)
            return;
        m_generator->options().headlineStyles[level()].numberingParentType = index;
        changed();
    });
    numberingForm->addRow(labelText(tr("Parent")), m_numberingParent);
    // One builder for the three text parts of a number. The member pointer says which one a field
    // edits, and it is captured by value because the connection outlives this function.
    auto textField = [&](const QString &label, const QString &value, QString Style::*field) {
        auto *edit = new QLineEdit(value, m_numberingGroup);
        edit->setMaxLength(5);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            m_generator->options().headlineStyles[level()].*field = text;
            changed();
        });
        numberingForm->addRow(labelText(label), edit);
        return edit;
    };
    m_prefix = textField(tr("Prefix"), s.numberingPrefix, &Style::numberingPrefix);
    m_delimiter = textField(tr("Delimiter"), s.numberingDelimiter, &Style::numberingDelimiter);
    m_postfix = textField(tr("Postfix"), s.numberingPostfix, &Style::numberingPostfix);
    numberingForm->addRow(
            labelText(tr("Spacing")),
            lengthField(NumberingSpacing, tr("Minimum horizontal distance between number and headline text.")));
    stylesLayout->addWidget(m_numberingGroup);
    column2->addWidget(styles);
    column2->addStretch();
    columns->addLayout(column2);

    // Column 3: the preview and what stands in the way of generating.
    auto *preview = new QGroupBox(tr("Preview"), this);
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *previewLayout = new QVBoxLayout(preview);
    m_previewLabel = new QLabel(preview);
    m_previewLabel->setAlignment(Qt::AlignCenter);
    // Ignoring the size hint keeps the pixmap from driving the layout. Otherwise each preview
    // would set the least size of the label, and the next one is fitted to that label.
    m_previewLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    previewLayout->addWidget(m_previewLabel, 1);
    columns->addWidget(preview, 1);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setStyleSheet(QStringLiteral("color:rgb(200,0,0)"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->hide();
    outer->addWidget(m_messageLabel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *generate = new QPushButton(loadIcon(QStringLiteral(":img/misc/checkbox_tick.svg")), tr("Generate"), this);
    generate->setObjectName(QStringLiteral("generateButton"));
    generate->setIconSize(QSize(24, 24));
    auto *cancel = new QPushButton(loadIcon(QStringLiteral(":img/misc/close.svg")), tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setIconSize(QSize(24, 24));
    connect(generate, &QPushButton::clicked, this, &VyPDFTOCOptionsEditWidget::onGenerateButtonClicked);
    connect(cancel, &QPushButton::clicked, this, &VyPDFTOCOptionsEditWidget::onCancelButtonClicked);
    buttons->addWidget(generate);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
}

void VyPDFTOCOptionsEditWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    // The window can be shown more than once, but the first preview is asked for a single time.
    if (p_event && !m_firstShown) {
        m_firstShown = true;
        // Deferred to the event loop, so that the layout can give the preview label its size
        // before the page is fitted to it.
        QTimer::singleShot(0, this, &VyPDFTOCOptionsEditWidget::onFirstShown);
    }
}

void VyPDFTOCOptionsEditWidget::onFirstShown()
{
    // The 1024 by 600 minimum is there to give the window its opening size; from here on the user
    // can make it smaller.
    setMinimumSize(0, 0);
    updatePreview();
}

// Each call starts the wait again, so a run of edits costs one layout. With changes at 0, 0.4 and
// 0.8 seconds the preview comes at 1.8 seconds.
void VyPDFTOCOptionsEditWidget::changed()
{
    m_previewTimer.stop();
    m_previewTimer.start();
}

void VyPDFTOCOptionsEditWidget::onUnitComboboxCurrentIndexChanged(int p_index)
{
    if (m_filling || p_index < 0 || p_index >= VyLengthUnitCount)
        return;
    // The converted values must not be stored: the lengths in points stay the same and just their
    // display changes.
    m_filling = true;
    // Converts what the fields show from the old unit, so m_unit may change only after this loop.
    for (QDoubleSpinBox *spin : qAsConst(m_lengths))
        spin->setValue(convertLength(spin->value(), m_unit, p_index));
    m_unit = p_index;
    // Brings the other unit combo boxes into line. Their signals come back to this slot and end at
    // the m_filling test.
    for (QComboBox *combo : qAsConst(m_unitCombos))
        if (combo->currentIndex() != p_index)
            combo->setCurrentIndex(p_index);
    m_filling = false;
}

// Shows the style of the chosen level in the controls of the second column. The caller must have
// set m_filling, or the first spin box or text format value to change would write back into the
// level while the rest still shows the previous one.
void VyPDFTOCOptionsEditWidget::fillLevel()
{
    const Style &s = m_generator->options().headlineStyles[level()];
    // Relies on the per-level lengths forming one unbroken run in the enum, from Indentation to
    // NumberingSpacing. A length added for the whole table belongs before that run.
    for (int i = Indentation; i <= NumberingSpacing; ++i)
        m_lengths[i]->setValue(convertLength(lengthValue(i), VyLengthUnitPoint, m_unit));
    m_addLink->setChecked(s.addLink);
    m_levelFormat->setColor(VyPDFColorTypeColor, QColor(s.color.red(), s.color.green(), s.color.blue()));
    m_levelFormat->setOpacity(s.color.alphaF());
    m_levelFormat->setFontSize(s.fontSize);
    // A null face is passed on here, where fillFormat would skip the call and leave the face as it
    // was.
    m_levelFormat->setFontFace(faceOf(s.fontId), false);
    m_pageNrGroup->setChecked(s.pageNrEnabled);
    m_lineGroup->setChecked(s.lineEnabled);
    m_lineColor->setColor(VyPDFColorTypeColor, QColor(s.lineColor.red(), s.lineColor.green(), s.lineColor.blue()));
    m_lineOpacity->setOpacity(s.lineColor.alphaF());
    m_lineWidth->setStrokeWidth(s.lineStrokeWidth);
    m_linePattern->setDashPattern(s.lineDashPattern);
    m_numberingGroup->setChecked(s.numberingEnabled);
    m_numberingType->setCurrentIndex(s.numberingType);
    m_numberingParent->setCurrentIndex(s.numberingParentType);
    m_prefix->setText(s.numberingPrefix);
    m_delimiter->setText(s.numberingDelimiter);
    m_postfix->setText(s.numberingPostfix);
}

void VyPDFTOCOptionsEditWidget::onHsTypeComboBoxCurrentIndexChanged(int)
{
    if (m_filling)
        return;
    // Nothing of the previous level needs saving first, since each edit was stored when it was
    // made.
    m_filling = true;
    fillLevel();
    m_filling = false;
}

void VyPDFTOCOptionsEditWidget::onMainHeadlineTextFormatItemChanged()
{
    if (m_filling)
        return;
    VyPDFTableOfContentsGenerator::Options &o = m_generator->options();
    // sChanged does not say what changed, so colour, font, size and alignment are all read back
    // each time.
    o.mainHeadlineColor = itemColor(m_mainFormat);
    // Without a face in the chooser, the stored font id is kept.
    if (const VyFTFontDBFace *face = m_mainFormat->fontFace())
        o.mainHeadlineFontId = face->fontId();
    o.mainHeadlineFontSize = m_mainFormat->fontSize();
    o.mainHeadlineAlignment = m_mainFormat->alignment();
    changed();
}

void VyPDFTOCOptionsEditWidget::onHsTextFormatChanged()
{
    if (m_filling)
        return;
    Style &s = m_generator->options().headlineStyles[level()];
    // level() already names the style being edited, as switching levels fills the item with
    // m_filling set and does not get this far.
    s.color = itemColor(m_levelFormat);
    if (const VyFTFontDBFace *face = m_levelFormat->fontFace())
        s.fontId = face->fontId();
    s.fontSize = m_levelFormat->fontSize();
    changed();
}

void VyPDFTOCOptionsEditWidget::onHsLineColorPicked(VyPDFColorType p_type, QColor p_color)
{
    if (m_filling || p_type != VyPDFColorTypeColor)
        return;
    QColor &line = m_generator->options().headlineStyles[level()].lineColor;
    // Keeps the alpha, which belongs to the opacity button: picking red for a line with alpha 128
    // gives 255, 0, 0 and still 128.
    line.setRgb(p_color.red(), p_color.green(), p_color.blue(), line.alpha());
    changed();
}

void VyPDFTOCOptionsEditWidget::onHsLineOpacityPicked(double p_opacity)
{
    if (m_filling)
        return;
    // The counterpart of the colour slot: changes the alpha and leaves red, green and blue alone.
    m_generator->options().headlineStyles[level()].lineColor.setAlphaF(qBound(0.0, p_opacity, 1.0));
    changed();
}

void VyPDFTOCOptionsEditWidget::onTOCOptionsDelayedChangedTimerTimeout()
{
    updatePreview();
}

void VyPDFTOCOptionsEditWidget::updatePreview()
{
    if (!m_previewLabel || !m_generator)
        return;
    VyApplication *app = VyApplication::instance();
    const double s = app ? app->dpiScale() : 1.0;
    const VyPDFTableOfContentsGenerator::Options &o = m_generator->options();
    // Rounds outwards to whole pixels: 595.28 by 841.89 at scale 1 gives 596 by 842. A page
    // without width or height stays empty and is not fitted.
    const QRect page = QRectF(0, 0, o.pageWidth * s, o.pageHeight * s).toAlignedRect();
    const QRect fitted = page.isEmpty() ? QRect() : fitRectInt(page, m_previewLabel->geometry(), 1, false);
    QImage image;
    // The layout runs even when there is no room to draw, so its failure is reported in any case
    // and an old message goes away once it succeeds.
    if (m_generator->layout()) {
        m_messageLabel->hide();
        if (!fitted.isEmpty())
            image = m_generator->renderPreviewPage(o.insertAtPageIndex, double(fitted.width()) / page.width());
    } else {
        m_messageLabel->setText(m_generator->layoutFailure());
        m_messageLabel->show();
    }
    // Reached after a failed layout, without a usable size, or when rendering gave no image. A
    // grey area as large as the page takes its place, or a single pixel when there is no size.
    if (image.isNull()) {
        QPixmap grey(fitted.size().isEmpty() ? QSize(1, 1) : fitted.size());
        grey.fill(QColor(220, 220, 220));
        m_previewLabel->setPixmap(grey);
    } else {
        m_previewLabel->setPixmap(QPixmap::fromImage(image));
    }
}

void VyPDFTOCOptionsEditWidget::onGenerateButtonClicked()
{
    // The layout below takes in edits from the last second that no preview has shown yet, so a
    // waiting preview is no longer needed.
    m_previewTimer.stop();
    // A layout that fails keeps the dialog open with its reason: closing
    // would look as if the pages had been written.
    if (!m_generator || !m_generator->layout()) {
        if (m_generator)
            m_messageLabel->setText(m_generator->layoutFailure());
        m_messageLabel->show();
        return;
    }
    // Nothing laid out (every level without a font size, no main headline)
    // writes nothing: say so rather than close as if it had.
    if (!m_generator->writeToDocument()) {
        m_messageLabel->setText(tr("There is nothing to write: no headline level has a font size and there is no "
                                   "main headline."));
        m_messageLabel->show();
        return;
    }
    // Reached after a successful write alone; both failures above return with the dialog still
    // open.
    closeHostTitlebarWindow(this);
}

// Closes without writing pages. The edits are not taken back: they went straight into the options
// of the generator and remain there.
void VyPDFTOCOptionsEditWidget::onCancelButtonClicked()
{
    m_previewTimer.stop();
    closeHostTitlebarWindow(this);
}
