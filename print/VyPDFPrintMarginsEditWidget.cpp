/*
 * Edits the print area and the page margins while a small drawing of the paper follows every
 * change. The members, not the controls, hold the state: a slot changes one value, then
 * refreshControls writes all values back to the controls and redraws the preview. Margins stay in
 * points for portrait paper; the unit and the turned sides of landscape paper are applied on the
 * way to a field and undone on the way back. Edits go straight into the widget's own copy of the
 * settings, so its user has to ask wasCanceled before taking them over.
 */
#include "VyPDFPrintMarginsEditWidget.h"

#include "VyCustomTitlebarWindow.h"
#include "VyGeometry.h"
#include "VyLengthUnits.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFPrintHelpers.h"
#include "VyPDFPrintPagePlacement.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// Sides are numbered as in the Side enum: 0 left, 1 top, 2 right and everything else bottom. The
// enum and this switch have to keep the same order.
double marginOf(const QMarginsF &p_margins, int p_side)
{
    switch (p_side) {
    case 0:
        return p_margins.left();
    case 1:
        return p_margins.top();
    case 2:
        return p_margins.right();
    default:
        return p_margins.bottom();
    }
}

// Uses the numbering of marginOf. If the two differed, a field would write another side than the
// one it shows.
void setMarginOf(QMarginsF &p_margins, int p_side, double p_value)
{
    switch (p_side) {
    case 0:
        p_margins.setLeft(p_value);
        break;
    case 1:
        p_margins.setTop(p_value);
        break;
    case 2:
        p_margins.setRight(p_value);
        break;
    default:
        p_margins.setBottom(p_value);
        break;
    }
}

} // namespace

VyPDFPrintMarginsEditWidget::VyPDFPrintMarginsEditWidget(QWidget *p_parent, QPrinter *p_printer,
                                                         const VyPDFPrintSettings &p_settings, bool p_landscape)
    : QWidget(p_parent), m_printSettings(p_settings), m_landscape(p_landscape)
{
    // Without a printer the paper size stays invalid and the printer's margins stay zero; the
    // preview is then an empty pixmap.
    if (p_printer) {
        const QPageLayout layout = p_printer->pageLayout();
        m_resolution = p_printer->resolution();
        // The page size does not include the layout's orientation, so A4 gives 595 by 842 whole
        // points here even for a landscape layout. m_landscape turns it later.
        m_paperSizePts = QSizeF(layout.pageSize().sizePoints());
        m_printerMarginsPts = printerMinimumMarginsPts(layout);
    }
    m_unit = printLengthUnit();
    buildForm();
    // The lookup goes by object name, so the children must exist and be named before it.
    // Connecting after buildForm also keeps the slots from running when addItems selects the first
    // entry of a half-built form.
    QMetaObject::connectSlotsByName(this);
    refreshControls();
}

// The object names set here are half of the connection to the slots: "areaComboBox" belongs to
// on_areaComboBox_currentIndexChanged. Renaming one side alone still compiles but leaves the
// control without effect.
void VyPDFPrintMarginsEditWidget::buildForm()
{
    setObjectName(QStringLiteral("VyPDFPrintMarginsEditWidget"));
    setWindowTitle(tr("Configure page margins"));
    auto *layout = new QVBoxLayout(this);

    m_previewWidget = new QWidget(this);
    m_previewWidget->setObjectName(QStringLiteral("previewWidget"));
    // The constructor draws the first preview before any layout has run, so the widget needs its
    // final size already.
    m_previewWidget->setFixedSize(400, 300);
    m_previewWidget->setStyleSheet(
            QStringLiteral(".QWidget,.QLabel\n{\nbackground-color: rgb(207, 207, 207);\nborder: 1px solid gray;\n}"));
    m_previewLabel = new QLabel(m_previewWidget);
    m_previewLabel->setObjectName(QStringLiteral("previewLabel"));
    layout->addWidget(m_previewWidget, 0, Qt::AlignHCenter);

    m_orientationComboBox = new QComboBox(this);
    m_orientationComboBox->setObjectName(QStringLiteral("orientationComboBox"));
    m_orientationComboBox->addItems({tr("Portrait"), tr("Landscape")});
    layout->addWidget(m_orientationComboBox);

    auto *areaGroupBox = new QGroupBox(tr("Print area"), this);
    areaGroupBox->setObjectName(QStringLiteral("areaGroupBox"));
    auto *areaLayout = new QHBoxLayout(areaGroupBox);
    m_areaComboBox = new QComboBox(areaGroupBox);
    m_areaComboBox->setObjectName(QStringLiteral("areaComboBox"));
    m_areaComboBox->setMinimumWidth(200);
    // The position of an entry is the area value that goes to setArea: 0, 1 or 2. Reordering the
    // entries would change the meaning of stored settings.
    m_areaComboBox->addItems({tr("Entire paper"), tr("Printer induced margins"), tr("Custom page margins")});
    areaLayout->addWidget(m_areaComboBox);
    layout->addWidget(areaGroupBox);

    auto *marginsGroupBox = new QGroupBox(tr("Margins"), this);
    marginsGroupBox->setObjectName(QStringLiteral("marginsGroupBox"));
    auto *grid = new QGridLayout(marginsGroupBox);
    const char *fieldNames[4] = {"leftMarginDoubleSpinBox", "topMarginDoubleSpinBox", "rightMarginDoubleSpinBox",
                                 "bottomMarginDoubleSpinBox"};
    const QString labels[4] = {tr("Left:"), tr("Top:"), tr("Right:"), tr("Bottom:")};
    const char *unitLabelNames[3] = {"topMarginUnitLabel", "rightMarginUnitLabel", "bottomMarginUnitLabel"};
    // Rows follow the Side enum, so m_marginFields can be indexed with a Side. Only the left row
    // has the unit box; the other three have labels, stored one place lower, so the top label is
    // m_unitLabels[0].
    for (int side = 0; side < 4; ++side) {
        grid->addWidget(new QLabel(labels[side], marginsGroupBox), side, 0);
        auto *field = new QDoubleSpinBox(marginsGroupBox);
        field->setObjectName(QLatin1String(fieldNames[side]));
        field->setDecimals(4);
        field->setRange(0.0, 10000000.0);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, side, 1);
        m_marginFields[side] = field;
        if (side == 0) {
            m_unitComboBox = new QComboBox(marginsGroupBox);
            m_unitComboBox->setObjectName(QStringLiteral("leftMarginUnitComboBox"));
            // Entries are added in index order because the selected index is used directly as
            // m_unit.
            for (int unit = 0; unit < VyLengthUnitCount; ++unit)
                m_unitComboBox->addItem(lengthUnitName(unit));
            grid->addWidget(m_unitComboBox, side, 2);
        } else {
            m_unitLabels[side - 1] = new QLabel(marginsGroupBox);
            m_unitLabels[side - 1]->setObjectName(QLatin1String(unitLabelNames[side - 1]));
            grid->addWidget(m_unitLabels[side - 1], side, 2);
        }
    }
    layout->addWidget(marginsGroupBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *applyButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/checkbox_tick_24x24.png")), tr("Apply"), this);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    applyButton->setIconSize(QSize(24, 24));
    auto *cancelButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/close_24x24.png")), tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setIconSize(QSize(24, 24));
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
}

QDoubleSpinBox *VyPDFPrintMarginsEditWidget::marginField(Side p_side) const
{
    return m_marginFields[p_side];
}

// refreshControls uses this mapping to read and editMargin uses it to write, so a value typed into
// a field comes back in the same field. It agrees with turnPortraitRectToLandscape, where the
// portrait top edge becomes the landscape left one.
VyPDFPrintMarginsEditWidget::Side VyPDFPrintMarginsEditWidget::storedSide(Side p_field) const
{
    if (!m_landscape)
        return p_field;
    // On landscape paper the left field shows the stored top margin, the top
    // field the right one, and so on round.
    switch (p_field) {
    case Left:
        return Top;
    case Top:
        return Right;
    case Right:
        return Bottom;
    case Bottom:
        return Left;
    }
    return p_field;
}

void VyPDFPrintMarginsEditWidget::refreshControls()
{
    // Setting a value below would otherwise emit the change signals, and the slots would call this
    // method again and store the rounded field values as margins. The blockers release the signals
    // when the vector goes out of scope.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject *object :
         std::initializer_list<QObject *> {m_orientationComboBox, m_areaComboBox, m_unitComboBox, m_marginFields[0],
                                           m_marginFields[1], m_marginFields[2], m_marginFields[3]})
        blockers.push_back(std::make_unique<QSignalBlocker>(object));

    m_orientationComboBox->setCurrentIndex(m_landscape ? 1 : 0);
    m_areaComboBox->setCurrentIndex(m_printSettings.area());
    m_unitComboBox->setCurrentIndex(m_unit);
    for (QLabel *label : m_unitLabels)
        label->setText(lengthUnitName(m_unit));

    const int area = m_printSettings.area();
    // Stays zero for the entire paper. The custom margins are not overwritten, only not shown.
    QMarginsF shown;
    if (area == 1)
        shown = m_printerMarginsPts;
    else if (area == 2)
        shown = m_printSettings.margins();
    for (int field = Left; field <= Bottom; ++field) {
        QDoubleSpinBox *box = marginField(Side(field));
        box->setEnabled(area == 2);
        // With inches on landscape paper, a stored top margin of 72 points appears as 1.0 in the
        // left field.
        box->setValue(convertLength(marginOf(shown, storedSide(Side(field))), VyLengthUnitPoint, m_unit));
    }

    // QPixmap shares its data, so a label still holding the preview would force a copy of the
    // pixels when painting starts.
    m_previewLabel->setPixmap(QPixmap());
    renderMarginsPreview();
    showPreviewPixmap(m_previewLabel, m_previewPixmap, m_previewWidget);
}

void VyPDFPrintMarginsEditWidget::renderMarginsPreview()
{
    if (!m_paperSizePts.isValid() || m_paperSizePts.isEmpty()) {
        m_previewPixmap = QPixmap();
        return;
    }
    const QSizeF oriented = m_landscape ? m_paperSizePts.transposed() : m_paperSizePts;
    // The inset of 5 pixels on each side leaves 390 by 290 pixels for the paper.
    const QSize size =
            fitRect(QRectF(QPointF(0, 0), oriented), QRectF(m_previewWidget->rect().adjusted(5, 5, -5, -5)), 1, true)
                    .toAlignedRect()
                    .size();
    if (m_previewPixmap.size() != size)
        m_previewPixmap = QPixmap(size);
    // The pixmap is reused while its size stays the same, so the former drawing has to be wiped.
    m_previewPixmap.fill(Qt::white);

    QMarginsF margins;
    if (m_printSettings.area() == 1)
        margins = m_printerMarginsPts;
    else if (m_printSettings.area() == 2)
        margins = m_printSettings.margins();
    // Pixels per point, about 0.344 when an 842 point high sheet is drawn 290 pixels high. The
    // paper and margins passed on are still the portrait ones; the last argument tells that they
    // are to be turned.
    const double s = size.height() / oriented.height();
    QPainter painter(&m_previewPixmap);
    drawPrintMarginBands(&painter, m_paperSizePts * s,
                         QMarginsF(margins.left() * s, margins.top() * s, margins.right() * s, margins.bottom() * s),
                         m_landscape);
}

// Starts from the stored margins, so the other three sides keep their exact values and do not pick
// up the rounding of their fields. After clamping, the refresh may put a different number into the
// field than the one typed.
void VyPDFPrintMarginsEditWidget::editMargin(Side p_field, double p_value)
{
    QMarginsF margins = m_printSettings.margins();
    setMarginOf(margins, storedSide(p_field), qMax(0.0, convertLength(p_value, m_unit, VyLengthUnitPoint)));
    // The margins are stored for portrait paper, so they are limited against the portrait size in
    // both orientations.
    m_printSettings.setMargins(clampMarginsToSize(margins, m_paperSizePts));
    refreshControls();
}

void VyPDFPrintMarginsEditWidget::on_orientationComboBox_currentIndexChanged(int p_index)
{
    // The stored margins do not change; they only move to other fields. A stored top margin of 20
    // points goes from the top field to the left one.
    m_landscape = p_index != 0;
    refreshControls();
}

void VyPDFPrintMarginsEditWidget::on_leftMarginUnitComboBox_currentIndexChanged(int p_index)
{
    // An index outside the units, such as the -1 of an empty selection, keeps the old unit. The
    // margins stay in points, so switching units back and forth loses no precision.
    if (p_index >= 0 && p_index < VyLengthUnitCount)
        m_unit = p_index;
    refreshControls();
}

void VyPDFPrintMarginsEditWidget::on_areaComboBox_currentIndexChanged(int p_index)
{
    if (p_index >= 0 && p_index <= 2)
        m_printSettings.setArea(p_index);
    refreshControls();
}

void VyPDFPrintMarginsEditWidget::on_leftMarginDoubleSpinBox_valueChanged(double p_value)
{
    editMargin(Left, p_value);
}

void VyPDFPrintMarginsEditWidget::on_rightMarginDoubleSpinBox_valueChanged(double p_value)
{
    editMargin(Right, p_value);
}

void VyPDFPrintMarginsEditWidget::on_topMarginDoubleSpinBox_valueChanged(double p_value)
{
    editMargin(Top, p_value);
}

void VyPDFPrintMarginsEditWidget::on_bottomMarginDoubleSpinBox_valueChanged(double p_value)
{
    editMargin(Bottom, p_value);
}

void VyPDFPrintMarginsEditWidget::on_applyButton_clicked()
{
    // Set before the close, so that code reacting to the closing reads the right answer. The flag
    // starts as true, so closing the window in another way counts as canceling.
    m_canceled = false;
    closeHostTitlebarWindow(this);
}

void VyPDFPrintMarginsEditWidget::on_cancelButton_clicked()
{
    // The edited copy is not restored; the flag alone marks it as unwanted.
    m_canceled = true;
    closeHostTitlebarWindow(this);
}
