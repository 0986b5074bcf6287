/*
 * Edits one PDF destination, either explicit (page, view mode and its parameters) or named, where
 * the name is editable and the page and view fields only show what it resolves to. setDestination
 * spreads a record over the fields and destination() builds a record back from them; lengths are
 * points in the record and the user's unit on screen. Document and kind have to be set before a
 * name or record is filled in, because filling depends on both. Edits reach scheduleDelayedChange
 * through the slots and leave as sDelayedChangesMade, unless m_updating holds them back.
 */
#include "VyPDFDestinationEditWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyDelayedNotification.h"
#include "VyHelpers.h"
#include "VyLengthUnits.h"
#include "VyPDFNamedDestSelectionWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace {

// Factors, not percentages: 1 is listed as 100%. They are only suggestions, since the combo box is
// editable and accepts other values.
const double ZoomFactors[] = {0.01, 0.02, 0.04, 0.0625, 0.125, 0.25, 0.33, 0.5, 0.667, 0.75, 1,  1.25,
                              1.5,  1.75, 2,    3,      4,     6,    8,    10,  20,    40,   60, 80};

// View mode indices (view kind - 1) that show a parameter.
bool showsZoom(int p_index)
{
    // Only "Normal" carries a zoom; the other modes derive it from what they fit.
    return p_index == 0;
}

// "Normal" and the two vertical fits: fitting the height leaves the horizontal position open.
bool showsLeft(int p_index)
{
    return p_index == 0 || p_index == 3 || p_index == 7;
}

// "Normal" and the two horizontal fits: fitting the width leaves the vertical position open.
bool showsTop(int p_index)
{
    return p_index == 0 || p_index == 2 || p_index == 6;
}

// Only "Fit page rectangle". Indices 1 and 5, the plain page and content fits, appear in none of
// these four functions and so show no parameter.
bool showsRect(int p_index)
{
    return p_index == 4;
}

// A NaN or infinite number counts as not given even when its flag is set, so it never reaches a
// field.
bool given(bool p_flag, double p_value)
{
    return p_flag && std::isfinite(p_value);
}

// A field shows its value rounded; while its text stays as filled in, it
// reads back as the exact value, so loading and applying moves nothing.
const char ExactTextProperty[] = "vyExactText";
const char ExactValueProperty[] = "vyExactValue";

// Call this after the text is set, because it stores the field's current text as the key to the
// exact value.
void rememberExact(QLineEdit *p_edit, double p_value)
{
    p_edit->setProperty(ExactTextProperty, p_edit->text());
    p_edit->setProperty(ExactValueProperty, p_value);
}

// Returns p_read when nothing was remembered or the text differs from the remembered one. Typing
// the remembered text again brings the exact value back.
double exactOr(const QLineEdit *p_edit, double p_read)
{
    const QVariant text = p_edit->property(ExactTextProperty);
    return text.isValid() && text.toString() == p_edit->text() ? p_edit->property(ExactValueProperty).toDouble()
                                                               : p_read;
}

// Result is in points, whatever unit the text uses.
double readLength(const QLineEdit *p_edit)
{
    return exactOr(p_edit, VyPDFDestinationEditWidget::parseLength(p_edit->text()));
}

QString bottomDistanceToolTip()
{
    return QStringLiteral("<html><head/><body><p><span style=\" color:#b47800;\">%1</span>"
                          "<span style=\" color:#ffaa00;\"></span> %2</p></body></html>")
            .arg(VyPDFDestinationEditWidget::tr("Attention:"),
                 VyPDFDestinationEditWidget::tr("This value is defined as distance from the bottom of the page."));
}

} // namespace

// The order matters: connectSlotsByName finds the fields by the object names that buildForm gives
// them, and the zoom list is filled before any slot is connected. The zoom combo box's inner line
// edit is connected by hand, as its slots do not follow the on_name_signal pattern.
VyPDFDestinationEditWidget::VyPDFDestinationEditWidget(QWidget *p_parent)
    : QWidget(p_parent), m_pending(new VyDelayedNotification(this))
{
    buildForm();
    for (double factor : ZoomFactors)
        m_zoomComboBox->addItem(zoomText(factor), factor);
    connect(m_pending, &VyDelayedNotification::sTriggered, this, &VyPDFDestinationEditWidget::sDelayedChangesMade);
    QMetaObject::connectSlotsByName(this);
    connect(m_zoomComboBox->lineEdit(), &QLineEdit::editingFinished, this,
            &VyPDFDestinationEditWidget::onZoomComboBoxLineEditEditingFinished);
    connect(m_zoomComboBox->lineEdit(), &QLineEdit::textChanged, this,
            &VyPDFDestinationEditWidget::onZoomComboBoxLineEditTextChanged);
    // The state of an empty editor: page 1, "Normal", nothing given.
    m_updating = true;
    // The slots are connected by now and run during this fill; m_updating keeps them from
    // announcing a change that no user made.
    setDestination(VyPDFDestinationData());
    setDestinationKind(1);
    m_updating = false;
}

VyPDFDestinationEditWidget::~VyPDFDestinationEditWidget() = default;

// Each object name must match the on_name_signal slots of this class; a renamed field would lose
// its connection without a build error. In each pair of addWidget calls the second one advances
// the row, so label and field share it.
void VyPDFDestinationEditWidget::buildForm()
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 3);
    int row = 0;
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto lineEdit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto checkBox = [this](const char *name, const QString &text) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
        // Puts the box to the right of its text, next to the field it switches.
        c->setLayoutDirection(Qt::RightToLeft);
        return c;
    };

    m_destNameLabel = label("destNameLabel", tr("Named page dest.:"));
    m_destNameLineEdit = lineEdit("destNameLineEdit");
    // Also cuts longer names set by code, so namedDestination() returns at most 1000 characters.
    m_destNameLineEdit->setMaxLength(1000);
    m_destNameBrowseButton = new QToolButton(this);
    m_destNameBrowseButton->setObjectName(QStringLiteral("destNameBrowseButton"));
    m_destNameBrowseButton->setIcon(loadIcon(QStringLiteral(":/img/misc/browse_16x16.png")));
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(m_destNameLineEdit);
    nameRow->addWidget(m_destNameBrowseButton);
    m_grid->addWidget(m_destNameLabel, row, 0);
    m_grid->addLayout(nameRow, row++, 1);

    m_pageLabel = label("pageLabel", tr("Page:"));
    m_pageSpinBox = new QSpinBox(this);
    m_pageSpinBox->setObjectName(QStringLiteral("pageSpinBox"));
    // Pages count from 1 here and from 0 in the record. The document's page count is not
    // consulted, and setValue clamps to this range.
    m_pageSpinBox->setRange(1, 999999999);
    m_grid->addWidget(m_pageLabel, row, 0);
    m_grid->addWidget(m_pageSpinBox, row++, 1);

    m_viewModeLabel = label("viewModeLabel", tr("View mode:"));
    m_viewModeComboBox = new QComboBox(this);
    m_viewModeComboBox->setObjectName(QStringLiteral("viewModeComboBox"));
    // The order is fixed: index + 1 is the record's viewKind, and the shows functions test these
    // indices. A new mode in the middle would shift both.
    m_viewModeComboBox->addItems({tr("Normal"), tr("Fit page"), tr("Fit page horizontally"), tr("Fit page vertically"),
                                  tr("Fit page rectangle"), tr("Fit page content"), tr("Fit page content horizontally"),
                                  tr("Fit page content vertically")});
    m_grid->addWidget(m_viewModeLabel, row, 0);
    m_grid->addWidget(m_viewModeComboBox, row++, 1);

    m_zoomCheckBox = checkBox("zoomCheckBox", tr("Zoom:"));
    m_zoomComboBox = new QComboBox(this);
    m_zoomComboBox->setObjectName(QStringLiteral("zoomComboBox"));
    m_zoomComboBox->setEditable(true);
    // A typed zoom stays in the edit field and is not added to the list on Enter.
    m_zoomComboBox->setInsertPolicy(QComboBox::NoInsert);
    m_grid->addWidget(m_zoomCheckBox, row, 0, Qt::AlignRight);
    m_grid->addWidget(m_zoomComboBox, row++, 1);

    m_xCheckBox = checkBox("xCheckBox", tr("Horizontal offset:"));
    m_xLineEdit = lineEdit("xLineEdit");
    m_grid->addWidget(m_xCheckBox, row, 0, Qt::AlignRight);
    m_grid->addWidget(m_xLineEdit, row++, 1);

    m_yCheckBox = checkBox("yCheckBox", tr("Vertical offset:"));
    m_yCheckBox->setToolTip(bottomDistanceToolTip());
    m_yLineEdit = lineEdit("yLineEdit");
    m_grid->addWidget(m_yCheckBox, row, 0, Qt::AlignRight);
    m_grid->addWidget(m_yLineEdit, row++, 1);

    m_rectLeftLabel = label("rectLeftLabel", tr("Rectangle left:"));
    m_rectLeftLineEdit = lineEdit("rectLeftLineEdit");
    m_grid->addWidget(m_rectLeftLabel, row, 0);
    m_grid->addWidget(m_rectLeftLineEdit, row++, 1);
    m_rectTopLabel = label("rectTopLabel", tr("Rectangle top:"));
    m_rectTopLabel->setToolTip(bottomDistanceToolTip());
    m_rectTopLineEdit = lineEdit("rectTopLineEdit");
    m_grid->addWidget(m_rectTopLabel, row, 0);
    m_grid->addWidget(m_rectTopLineEdit, row++, 1);
    m_rectWidthLabel = label("rectWidthLabel", tr("Rectangle width:"));
    m_rectWidthLineEdit = lineEdit("rectWidthLineEdit");
    m_grid->addWidget(m_rectWidthLabel, row, 0);
    m_grid->addWidget(m_rectWidthLineEdit, row++, 1);
    m_rectHeightLabel = label("rectHeightLabel", tr("Rectangle height:"));
    m_rectHeightLineEdit = lineEdit("rectHeightLineEdit");
    m_grid->addWidget(m_rectHeightLabel, row, 0);
    m_grid->addWidget(m_rectHeightLineEdit, row++, 1);
}

// ---- Text forms -----------------------------------------------------------

QString VyPDFDestinationEditWidget::lengthText(double p_points)
{
    // The unit is asked for on each call, so the text follows the user's setting at that moment.
    // With inches, 72 points convert to 1.
    const int unit = vyUserLengthUnit();
    const double value = convertLength(p_points, VyLengthUnitPoint, unit);
    // Any decimal point becomes a comma, independent of the locale.
    return formatNumber(value, 'h', 4).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char(' ')
           + lengthUnitName(unit);
}

// Text without a usable unit or finite number reads as 0; the field's former value is not
// restored.
double VyPDFDestinationEditWidget::parseLength(const QString &p_text)
{
    const QPair<double, int> read = parseLengthWithUnit(p_text);
    if (read.second < 0 || !std::isfinite(read.first))
        return 0;
    return convertLength(read.first, read.second, VyLengthUnitPoint);
}

// Takes a factor and shows a percentage with a decimal comma: 0.667 is formatted from 66.7.
QString VyPDFDestinationEditWidget::zoomText(double p_factor)
{
    return formatNumber(p_factor * 100, 'h', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}

// Reverse of zoomText, with the percent sign and the spaces around it optional: "66,7 %" becomes
// "66.7" and then 0.667. Comma and point both serve as decimal separator, so "1,234.5" turns into
// "1.234.5", fails to parse and, like empty text, gives 1.0, that is 100%.
double VyPDFDestinationEditWidget::parseZoom(const QString &p_text)
{
    QString text = p_text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.endsWith(QLatin1Char('%'))) {
        text.chop(1);
        text = text.trimmed();
    }
    bool ok = false;
    const double percent = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(percent) ? percent / 100 : 1.0;
}

// ---- Filling and reading --------------------------------------------------

void VyPDFDestinationEditWidget::setDocument(FPDF_DOCUMENT p_document)
{
    // Does not look up a name already in the field; that happens only when the name's text
    // changes. Set the document before the name.
    m_document = p_document;
    m_destNameBrowseButton->setEnabled(m_document != nullptr);
}

// Changes only what is visible and enabled. Field contents stay, and no change is announced.
void VyPDFDestinationEditWidget::setDestinationKind(int p_kind)
{
    m_kind = p_kind;
    updateEnabledState();
}

void VyPDFDestinationEditWidget::updateEnabledState()
{
    // Any other kind disables the whole editor, whatever the state of its fields.
    setEnabled(m_kind == VYPDF_DEST_EXPLICIT || m_kind == VYPDF_DEST_NAMED);
    const bool named = m_kind == VYPDF_DEST_NAMED;
    m_destNameLabel->setVisible(named);
    m_destNameLineEdit->setVisible(named);
    m_destNameBrowseButton->setVisible(named);
    m_destNameBrowseButton->setEnabled(m_document != nullptr);
    // For a named destination these stay visible but locked, since their values come from the
    // name.
    for (QWidget *w : std::initializer_list<QWidget *> {
                 m_pageLabel, m_pageSpinBox, m_viewModeLabel, m_viewModeComboBox, m_zoomCheckBox, m_xCheckBox,
                 m_yCheckBox, m_rectLeftLabel, m_rectLeftLineEdit, m_rectTopLabel, m_rectTopLineEdit, m_rectWidthLabel,
                 m_rectWidthLineEdit, m_rectHeightLabel, m_rectHeightLineEdit})
        w->setEnabled(!named);
    // A value field needs both an explicit destination and its ticked box.
    m_zoomComboBox->setEnabled(!named && m_zoomCheckBox->isChecked());
    m_xLineEdit->setEnabled(!named && m_xCheckBox->isChecked());
    m_yLineEdit->setEnabled(!named && m_yCheckBox->isChecked());
}

// Setting the text runs on_destNameLineEdit_textChanged, which looks up the name and fills the
// other fields. Setting the name already shown raises no signal and so refreshes nothing. For
// other kinds the field is emptied.
void VyPDFDestinationEditWidget::setNamedDestination(const QString &p_name)
{
    m_destNameLineEdit->setText(m_kind == VYPDF_DEST_NAMED ? p_name : QString());
}

QString VyPDFDestinationEditWidget::namedDestination() const
{
    return m_destNameLineEdit->text();
}

// A parameter that is not given appears as an empty field with the "unchanged" placeholder, which
// tells it apart from a given 0.
void VyPDFDestinationEditWidget::setFieldText(QWidget *p_field, const QString &p_text, bool p_given)
{
    const QString placeholder = p_given ? QString() : tr("unchanged");
    if (auto *combo = qobject_cast<QComboBox *>(p_field)) {
        combo->lineEdit()->setPlaceholderText(placeholder);
        combo->setEditText(p_text);
    } else if (auto *edit = qobject_cast<QLineEdit *>(p_field)) {
        edit->setPlaceholderText(placeholder);
        edit->setText(p_text);
    }
}

void VyPDFDestinationEditWidget::showGiven(QCheckBox *p_box, QWidget *p_field, const QString &p_text)
{
    // Tick first, then write: ticking a clear box runs applyCheckState, which puts the neutral
    // text into the field. In the other order a loaded offset of 100 points would end up as 0.
    p_box->setChecked(true);
    p_field->setEnabled(m_kind == VYPDF_DEST_EXPLICIT);
    setFieldText(p_field, p_text, true);
}

void VyPDFDestinationEditWidget::showNotGiven(QCheckBox *p_box, QWidget *p_field)
{
    // Clearing the box discards the field's text as well; the lines below repeat this for a box
    // that was already clear and raises no signal.
    p_box->setChecked(false);
    p_field->setEnabled(false);
    setFieldText(p_field, QString(), false);
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::setDestination(const VyPDFDestinationData &p_destination)
{
    // Kinds 0 and 3 and a record that is not valid show page 1, "Normal"
    // and nothing given.
    const bool use = (m_kind == VYPDF_DEST_EXPLICIT || m_kind == VYPDF_DEST_NAMED) && p_destination.valid;
    // Page index 4 shows as page 5.
    const int page = use ? p_destination.pageIndex + 1 : 1;
    // View kinds outside the list are pulled to its ends: 0 gives index 0, "Normal", and 12 gives
    // index 7, the last mode.
    const int index = use ? qBound(0, p_destination.viewKind - 1, m_viewModeComboBox->count() - 1) : 0;
    const VyPDFDestinationData &d = p_destination;

    m_pageSpinBox->setValue(page);
    m_viewModeComboBox->setCurrentIndex(index);
    // Called directly because setCurrentIndex raises no signal when the index stays the same, and
    // the fields must match the mode in either case.
    on_viewModeComboBox_currentIndexChanged(index);

    // A parameter that the view mode does not use is treated as not given, even if the record has
    // it: "Fit page horizontally" takes over the top but drops left and zoom.
    if (use && showsZoom(index) && given(d.hasZoom, d.zoom)) {
        showGiven(m_zoomCheckBox, m_zoomComboBox, zoomText(d.zoom));
        rememberExact(m_zoomComboBox->lineEdit(), d.zoom);
    } else {
        showNotGiven(m_zoomCheckBox, m_zoomComboBox);
    }
    if (use && showsLeft(index) && given(d.hasLeft, d.left)) {
        showGiven(m_xCheckBox, m_xLineEdit, lengthText(d.left));
        rememberExact(m_xLineEdit, d.left);
    } else {
        showNotGiven(m_xCheckBox, m_xLineEdit);
    }
    if (use && showsTop(index) && given(d.hasTop, d.top)) {
        showGiven(m_yCheckBox, m_yLineEdit, lengthText(d.top));
        rememberExact(m_yLineEdit, d.top);
    } else {
        showNotGiven(m_yCheckBox, m_yLineEdit);
    }

    // The rectangle is taken over whole or not at all: if one side is missing, all four fields
    // show 0.
    const bool rect = use && showsRect(index) && given(d.hasLeft, d.left) && given(d.hasTop, d.top)
                      && given(d.hasRight, d.right) && given(d.hasBottom, d.bottom);
    // The record holds edges, the form a corner and a size. Left 50, right 250, top 700 and bottom
    // 400 show as width 200 and height 300; top minus bottom, as heights count up from the page's
    // bottom.
    const std::pair<QLineEdit *, double> rectFields[] = {{m_rectLeftLineEdit, rect ? d.left : 0},
                                                         {m_rectTopLineEdit, rect ? d.top : 0},
                                                         {m_rectWidthLineEdit, rect ? d.right - d.left : 0},
                                                         {m_rectHeightLineEdit, rect ? d.top - d.bottom : 0}};
    for (const auto &field : rectFields) {
        // Done for other view modes too, so hidden rectangle fields hold no values of an earlier
        // destination.
        field.first->setText(lengthText(field.second));
        rememberExact(field.first, field.second);
    }
}

// Reads the fields of a named destination as well, giving the resolved page and view; the name
// itself comes from namedDestination(). Parameters that the view mode does not show keep the
// record's defaults.
VyPDFDestinationData VyPDFDestinationEditWidget::destination() const
{
    VyPDFDestinationData d;
    d.valid = true;
    d.pageIndex = m_pageSpinBox->value() - 1;
    const int index = m_viewModeComboBox->currentIndex();
    d.viewKind = index + 1;
    if (showsLeft(index)) {
        // Read even when the box is clear, so users of the record must check hasLeft before left;
        // top and zoom work the same way.
        d.left = readLength(m_xLineEdit);
        d.hasLeft = m_xCheckBox->isChecked();
    }
    if (showsTop(index)) {
        d.top = readLength(m_yLineEdit);
        d.hasTop = m_yCheckBox->isChecked();
    }
    if (showsZoom(index)) {
        // An emptied zoom field reads as 1.0 here.
        d.zoom = exactOr(m_zoomComboBox->lineEdit(), parseZoom(m_zoomComboBox->currentText()));
        d.hasZoom = m_zoomCheckBox->isChecked();
    }
    if (showsRect(index)) {
        // Single precision, as the destination array stores it.
        const float left = float(readLength(m_rectLeftLineEdit));
        const float top = float(readLength(m_rectTopLineEdit));
        const float width = float(readLength(m_rectWidthLineEdit));
        const float height = float(readLength(m_rectHeightLineEdit));
        d.left = left;
        // Turns the size back into edges: 50 + 200 gives right 250, and below 700 - 300 gives
        // bottom 400.
        d.right = left + width;
        d.top = top;
        d.bottom = top - height;
        // The rectangle has no check boxes, so its four sides count as given together.
        d.hasLeft = d.hasRight = d.hasTop = d.hasBottom = true;
    }
    return d;
}

// Brackets a fill by the embedder, since setDestination does not raise the flag itself. It is a
// plain flag and not a counter: the first false ends the silence, even inside nested calls.
void VyPDFDestinationEditWidget::setUpdating(bool p_updating)
{
    m_updating = p_updating;
}

// Drops only the waiting notification; the fields keep their contents.
void VyPDFDestinationEditWidget::resetChanges()
{
    m_pending->cancel();
}

void VyPDFDestinationEditWidget::scheduleDelayedChange()
{
    // Tested when the edit happens, not when the notification fires: one scheduled earlier still
    // goes out after the flag is raised.
    if (!m_updating)
        m_pending->schedule();
}

// ---- Edits ----------------------------------------------------------------

void VyPDFDestinationEditWidget::on_viewModeComboBox_currentIndexChanged(int p_index)
{
    // Hiding does not clear. An offset typed under "Normal" is still there after switching to "Fit
    // page" and back, while destination() skips it in between because it tests the same indices.
    m_zoomCheckBox->setVisible(showsZoom(p_index));
    m_zoomComboBox->setVisible(showsZoom(p_index));
    m_xCheckBox->setVisible(showsLeft(p_index));
    m_xLineEdit->setVisible(showsLeft(p_index));
    m_yCheckBox->setVisible(showsTop(p_index));
    m_yLineEdit->setVisible(showsTop(p_index));
    for (QWidget *w : std::initializer_list<QWidget *> {m_rectLeftLabel, m_rectLeftLineEdit, m_rectTopLabel,
                                                        m_rectTopLineEdit, m_rectWidthLabel, m_rectWidthLineEdit,
                                                        m_rectHeightLabel, m_rectHeightLineEdit})
        w->setVisible(showsRect(p_index));
    scheduleDelayedChange();
}

// Ticking starts from the neutral text and clearing erases the field, so a value typed before does
// not return when the box is ticked again.
void VyPDFDestinationEditWidget::applyCheckState(QCheckBox *p_box, QWidget *p_field, const QString &p_neutralText)
{
    if (p_box->isChecked()) {
        p_field->setEnabled(m_kind == VYPDF_DEST_EXPLICIT);
        setFieldText(p_field, p_neutralText, true);
    } else {
        p_field->setEnabled(false);
        setFieldText(p_field, QString(), false);
    }
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_zoomCheckBox_stateChanged(int)
{
    // Neutral here is 100%; for the two offsets below it is a length of 0.
    applyCheckState(m_zoomCheckBox, m_zoomComboBox, zoomText(1));
}

void VyPDFDestinationEditWidget::on_xCheckBox_stateChanged(int)
{
    applyCheckState(m_xCheckBox, m_xLineEdit, lengthText(0));
}

void VyPDFDestinationEditWidget::on_yCheckBox_stateChanged(int)
{
    applyCheckState(m_yCheckBox, m_yLineEdit, lengthText(0));
}

void VyPDFDestinationEditWidget::normaliseLength(QLineEdit *p_edit)
{
    // The text typed is shown rounded in the user's unit and still reads
    // back as typed: "500 pt" shown in cm stays 500 points.
    const double value = readLength(p_edit);
    // Text first, then the exact value, which is tied to the new text. "500 pt" becomes about
    // 17.64 cm on screen while 500 is remembered; leaving the field again reads that 500 back, so
    // repeated visits add no rounding.
    p_edit->setText(lengthText(value));
    rememberExact(p_edit, value);
}

void VyPDFDestinationEditWidget::onZoomComboBoxLineEditEditingFinished()
{
    // Unlike lengths, a typed zoom keeps no exact value: after this it is worth what the rounded
    // text says, and unreadable text becomes 100%. A loaded zoom keeps its exact value as long as
    // the text comes out the same.
    m_zoomComboBox->setEditText(zoomText(parseZoom(m_zoomComboBox->currentText())));
}

// Runs on Enter or when the field loses focus, so the text is not reformatted while the user
// types.
void VyPDFDestinationEditWidget::on_xLineEdit_editingFinished()
{
    normaliseLength(m_xLineEdit);
}

void VyPDFDestinationEditWidget::on_yLineEdit_editingFinished()
{
    normaliseLength(m_yLineEdit);
}

void VyPDFDestinationEditWidget::on_rectLeftLineEdit_editingFinished()
{
    normaliseLength(m_rectLeftLineEdit);
}

void VyPDFDestinationEditWidget::on_rectTopLineEdit_editingFinished()
{
    normaliseLength(m_rectTopLineEdit);
}

void VyPDFDestinationEditWidget::on_rectWidthLineEdit_editingFinished()
{
    normaliseLength(m_rectWidthLineEdit);
}

void VyPDFDestinationEditWidget::on_rectHeightLineEdit_editingFinished()
{
    normaliseLength(m_rectHeightLineEdit);
}

// One edit can raise both this and valueChanged. That is harmless, as both only schedule and
// neither reads the value.
void VyPDFDestinationEditWidget::on_pageSpinBox_textChanged(const QString &)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_pageSpinBox_valueChanged(int)
{
    scheduleDelayedChange();
}

// The factor stored with the list item is not used; destination() works from the text the choice
// puts into the edit field.
void VyPDFDestinationEditWidget::on_zoomComboBox_currentIndexChanged(int)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::onZoomComboBoxLineEditTextChanged(const QString &)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_xLineEdit_textChanged(const QString &)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_yLineEdit_textChanged(const QString &)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_rectLeftLineEdit_textChanged(const QString &)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_rectTopLineEdit_textChanged(const QString &)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_rectWidthLineEdit_textChanged(const QString &)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_rectHeightLineEdit_textChanged(const QString &)
{
    scheduleDelayedChange();
}

void VyPDFDestinationEditWidget::on_destNameLineEdit_textChanged(const QString &p_text)
{
    // setNamedDestination empties the field for other kinds, and that lands here too; without this
    // test it would overwrite the page and view of an explicit destination.
    if (m_kind != VYPDF_DEST_NAMED)
        return;
    // Runs with each typed character. Without a document an empty record is used, and a record
    // that is not valid sets the fields to page 1, "Normal" and nothing given.
    setDestination(m_document ? namedDestinationData(m_document, p_text) : VyPDFDestinationData());
    scheduleDelayedChange();
}

// ---- Choosing a name ------------------------------------------------------

void VyPDFDestinationEditWidget::on_destNameBrowseButton_clicked()
{
    // The button is disabled without a document, but this public path can also be called directly.
    if (!m_document)
        return;
    VyCustomTitlebarWindow *window = newModalToolWindow(this, tr("Select named destination"));
    auto *chooser = new VyPDFNamedDestSelectionWidget(nullptr, m_document);
    window->setCentralWidget(chooser);
    connect(window, &VyResizeableTitlebarlessWindow::sClosing, chooser,
            &VyPDFNamedDestSelectionWidget::onCustomTitlebarWindowWindowClosing);
    // show() returns at once, so the chosen name arrives later through this signal and not as a
    // result of this method.
    connect(chooser, &VyPDFNamedDestSelectionWidget::sSelectRequest, this,
            &VyPDFDestinationEditWidget::onDestNameBrowseDialogSelectRequest);
    window->show();
    centerOnScreen(window);
}

void VyPDFDestinationEditWidget::onDestNameBrowseDialogSelectRequest(const QString &p_name)
{
    // Takes the same path as typing: the text change looks up the name, fills the page and view
    // fields and schedules the notification.
    m_destNameLineEdit->setText(p_name);
}
