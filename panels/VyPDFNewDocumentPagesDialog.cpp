#include "VyPDFNewDocumentPagesDialog.h"

#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyLengthUnits.h"
#include "VyMessageBox.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A4 in points.
constexpr double A4Width = 595.275590551181;
constexpr double A4Height = 841.8897637795275;
constexpr int LastStandardPageSizeId = 117;

// The length unit of a standard size's definition units; -1 for units the
// dialog does not offer.
int lengthUnitOf(QPageSize::Unit p_unit)
{
    switch (p_unit) {
    case QPageSize::Millimeter:
        return VyLengthUnitMillimeter;
    case QPageSize::Point:
        return VyLengthUnitPoint;
    case QPageSize::Inch:
        return VyLengthUnitInch;
    case QPageSize::Pica:
        return VyLengthUnitPica;
    default:
        return -1;
    }
}

QLabel *formLabel(const QString &p_text, QWidget *p_parent)
{
    auto *label = new QLabel(p_text, p_parent);
    label->setMinimumWidth(50);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QComboBox *unitBox(const QString &p_name, QWidget *p_parent)
{
    auto *box = new QComboBox(p_parent);
    box->setObjectName(p_name);
    for (int unit = 0; unit < VyLengthUnitCount; ++unit)
        box->addItem(lengthUnitName(unit));
    return box;
}

QDoubleSpinBox *lengthBox(const QString &p_name, QWidget *p_parent)
{
    auto *box = new QDoubleSpinBox(p_parent);
    box->setObjectName(p_name);
    box->setAlignment(Qt::AlignRight);
    box->setDecimals(4);
    box->setRange(0, 10000000);
    return box;
}

} // namespace

VyPDFNewDocumentPagesDialog::Result VyPDFNewDocumentPagesDialog::exec(QWidget *p_parent, PageMode p_mode,
                                                                      const QSizeF &p_pageSize, int p_pageCount,
                                                                      const QString &p_title)
{
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    Result result;
    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Create new document"));
    auto *dialog = new VyPDFNewDocumentPagesDialog(window, p_mode, p_pageSize, p_pageCount, p_title);
    // The window deletes itself on closing: the answer is read as it closes.
    execModalTitlebarWindow(window, dialog, [dialog, &result]() {
        if (!dialog->isCancelled())
            result = dialog->result();
        return true;
    });
    return result;
}

VyPDFNewDocumentPagesDialog::VyPDFNewDocumentPagesDialog(QWidget *p_parent, PageMode p_mode, const QSizeF &p_pageSize,
                                                         int p_pageCount, const QString &p_title)
    : QWidget(p_parent), m_mode(p_mode)
{
    setUpForm();
    const bool a4 = qFuzzyCompare(p_pageSize.width(), A4Width) && qFuzzyCompare(p_pageSize.height(), A4Height);
    fillStandardFormats(a4 ? QPageSize::A4 : -1);

    m_unit = qBound(0, vySettingInt(QStringLiteral("measure/unit")), VyLengthUnitCount - 1);
    m_unitGuard = true;
    m_widthUnitBox->setCurrentIndex(m_unit);
    m_heightUnitBox->setCurrentIndex(m_unit);
    m_unitGuard = false;

    m_valueGuard = true;
    m_widthBox->setValue(convertLength(p_pageSize.width(), VyLengthUnitPoint, m_unit));
    m_heightBox->setValue(convertLength(p_pageSize.height(), VyLengthUnitPoint, m_unit));
    m_valueGuard = false;
    updateOrientationButtons();

    m_countBox->setValue(qMax(1, p_pageCount));
    m_titleEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z0-9-_ ]+$")), m_titleEdit));
    m_titleEdit->setText(p_title.isEmpty() ? tr("Unnamed") : p_title);

    QMetaObject::connectSlotsByName(this);
}

void VyPDFNewDocumentPagesDialog::setUpForm()
{
    setObjectName(QStringLiteral("VyPDFNewDocumentPagesDialog"));
    resize(306, 420);
    auto *layout = new QVBoxLayout(this);

    auto *documentGroup = new QGroupBox(tr("Document"), this);
    documentGroup->setObjectName(QStringLiteral("documentGroupBox"));
    auto *documentLayout = new QHBoxLayout(documentGroup);
    documentLayout->addWidget(formLabel(tr("Title"), documentGroup));
    m_titleEdit = new QLineEdit(documentGroup);
    m_titleEdit->setObjectName(QStringLiteral("titleLineEdit"));
    m_titleEdit->setMaxLength(32);
    documentLayout->addWidget(m_titleEdit);
    layout->addWidget(documentGroup);

    auto *pageGroup = new QGroupBox(tr("Page"), this);
    pageGroup->setObjectName(QStringLiteral("pageGroupBox"));
    auto *grid = new QGridLayout(pageGroup);
    grid->addWidget(formLabel(tr("Standard:"), pageGroup), 0, 0);
    m_formatBox = new QComboBox(pageGroup);
    m_formatBox->setObjectName(QStringLiteral("stdDINFormatsComboBox"));
    grid->addWidget(m_formatBox, 0, 1, 1, 2);
    m_portraitButton = new QRadioButton(tr("Portrait"), pageGroup);
    m_portraitButton->setObjectName(QStringLiteral("portraitRadioButton"));
    grid->addWidget(m_portraitButton, 1, 1, 1, 2);
    m_landscapeButton = new QRadioButton(tr("Landscape"), pageGroup);
    m_landscapeButton->setObjectName(QStringLiteral("landscapeRadioButton"));
    grid->addWidget(m_landscapeButton, 2, 1, 1, 2);
    grid->addWidget(formLabel(tr("Width:"), pageGroup), 3, 0);
    m_widthBox = lengthBox(QStringLiteral("widthDoubleSpinBox"), pageGroup);
    grid->addWidget(m_widthBox, 3, 1);
    m_widthUnitBox = unitBox(QStringLiteral("widthUnitComboBox"), pageGroup);
    grid->addWidget(m_widthUnitBox, 3, 2);
    grid->addWidget(formLabel(tr("Height:"), pageGroup), 4, 0);
    m_heightBox = lengthBox(QStringLiteral("heightDoubleSpinBox"), pageGroup);
    grid->addWidget(m_heightBox, 4, 1);
    m_heightUnitBox = unitBox(QStringLiteral("heightUnitComboBox"), pageGroup);
    grid->addWidget(m_heightUnitBox, 4, 2);
    auto *line = new QFrame(pageGroup);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 5, 0, 1, 3);
    grid->addWidget(formLabel(tr("Count:"), pageGroup), 6, 0);
    m_countBox = new QSpinBox(pageGroup);
    m_countBox->setObjectName(QStringLiteral("countSpinBox"));
    m_countBox->setRange(1, 9999);
    m_countBox->setMinimumWidth(50);
    grid->addWidget(m_countBox, 6, 1);
    layout->addWidget(pageGroup);

    layout->addStretch();
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    m_createButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/checkbox_tick_24x24.png")), tr("Create"), this);
    m_createButton->setObjectName(QStringLiteral("createButton"));
    m_createButton->setIconSize(QSize(24, 24));
    m_createButton->setShortcut(QKeySequence(tr("Return")));
    m_createButton->setDefault(true);
    buttons->addWidget(m_createButton);
    m_cancelButton = new QPushButton(QIcon(QStringLiteral(":/img/misc/close_24x24.png")), tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setIconSize(QSize(24, 24));
    m_cancelButton->setShortcut(QKeySequence(tr("Esc")));
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
}

void VyPDFNewDocumentPagesDialog::fillStandardFormats(int p_preselectedId)
{
    m_formatListGuard = true;
    m_formatBox->clear();
    m_formatBox->addItem(tr("User defined"), -1);
    for (int id = 0; id <= LastStandardPageSizeId; ++id) {
        const auto sizeId = static_cast<QPageSize::PageSizeId>(id);
        const int unit = lengthUnitOf(QPageSize::definitionUnits(sizeId));
        if (unit < 0)
            continue;
        const QSizeF size = QPageSize::definitionSize(sizeId);
        const QString unitName = lengthUnitName(unit);
        m_formatBox->addItem(QStringLiteral("%1  [ %2%4 x %3%4 ]")
                                     .arg(QPageSize::key(sizeId), formatNumber(size.width(), 'h', 6),
                                          formatNumber(size.height(), 'h', 6), unitName),
                             id);
    }
    const int preselected = p_preselectedId >= 0 ? m_formatBox->findData(p_preselectedId) : -1;
    m_formatBox->setCurrentIndex(preselected > 0 ? preselected : 0);
    m_formatListGuard = false;
}

void VyPDFNewDocumentPagesDialog::on_stdDINFormatsComboBox_currentIndexChanged(int p_index)
{
    if (m_formatListGuard || p_index <= 0)
        return;
    const auto sizeId = static_cast<QPageSize::PageSizeId>(m_formatBox->itemData(p_index).toInt());
    const int unit = lengthUnitOf(QPageSize::definitionUnits(sizeId));
    if (unit < 0)
        return;
    setUnit(unit);
    const QSizeF size = QPageSize::definitionSize(sizeId);
    m_valueGuard = true;
    m_widthBox->setValue(size.width());
    m_heightBox->setValue(size.height());
    m_valueGuard = false;
    updateOrientationButtons();
}

void VyPDFNewDocumentPagesDialog::setUnit(int p_unit)
{
    if (p_unit == m_unit || p_unit < 0 || p_unit >= VyLengthUnitCount)
        return;
    m_unitGuard = true;
    m_valueGuard = true;
    m_widthBox->setValue(convertLength(m_widthBox->value(), m_unit, p_unit));
    m_heightBox->setValue(convertLength(m_heightBox->value(), m_unit, p_unit));
    if (m_widthUnitBox->currentIndex() != p_unit)
        m_widthUnitBox->setCurrentIndex(p_unit);
    if (m_heightUnitBox->currentIndex() != p_unit)
        m_heightUnitBox->setCurrentIndex(p_unit);
    m_unit = p_unit;
    m_valueGuard = false;
    m_unitGuard = false;
}

void VyPDFNewDocumentPagesDialog::on_widthUnitComboBox_currentIndexChanged(int p_index)
{
    if (!m_unitGuard)
        setUnit(p_index);
}

void VyPDFNewDocumentPagesDialog::on_heightUnitComboBox_currentIndexChanged(int p_index)
{
    if (!m_unitGuard)
        setUnit(p_index);
}

void VyPDFNewDocumentPagesDialog::on_widthDoubleSpinBox_valueChanged(double)
{
    if (m_valueGuard)
        return;
    updateOrientationButtons();
    m_formatBox->setCurrentIndex(0);
}

void VyPDFNewDocumentPagesDialog::on_heightDoubleSpinBox_valueChanged(double)
{
    if (m_valueGuard)
        return;
    updateOrientationButtons();
    m_formatBox->setCurrentIndex(0);
}

void VyPDFNewDocumentPagesDialog::on_portraitRadioButton_clicked()
{
    if (!m_orientationGuard)
        applyOrientation();
}

void VyPDFNewDocumentPagesDialog::on_landscapeRadioButton_clicked()
{
    if (!m_orientationGuard)
        applyOrientation();
}

void VyPDFNewDocumentPagesDialog::applyOrientation()
{
    const double width = m_widthBox->value();
    const double height = m_heightBox->value();
    if ((m_portraitButton->isChecked() && width <= height) || (m_landscapeButton->isChecked() && width > height))
        return;
    m_valueGuard = true;
    m_widthBox->setValue(height);
    m_heightBox->setValue(width);
    m_valueGuard = false;
}

void VyPDFNewDocumentPagesDialog::updateOrientationButtons()
{
    m_orientationGuard = true;
    if (m_widthBox->value() > m_heightBox->value())
        m_landscapeButton->setChecked(true);
    else
        m_portraitButton->setChecked(true);
    m_orientationGuard = false;
}

QSizeF VyPDFNewDocumentPagesDialog::pageSizePt() const
{
    return QSizeF(convertLength(m_widthBox->value(), m_unit, VyLengthUnitPoint),
                  convertLength(m_heightBox->value(), m_unit, VyLengthUnitPoint));
}

int VyPDFNewDocumentPagesDialog::emptyPageCount() const
{
    return m_countBox->value();
}

VyPDFNewDocumentPagesDialog::Result VyPDFNewDocumentPagesDialog::result() const
{
    Result result;
    result.cancelled = m_cancelled;
    if (m_cancelled)
        return result;
    result.title = m_titleEdit->text();
    result.pageSize = pageSizePt();
    result.pageCount = emptyPageCount();
    return result;
}

void VyPDFNewDocumentPagesDialog::showError(const QString &p_text)
{
    VyMessageBox::exec(window(), tr("Error"), p_text, VyMessageBox::Ok, VyMessageBox::Error);
}

void VyPDFNewDocumentPagesDialog::on_createButton_clicked()
{
    if (m_titleEdit->text().trimmed().isEmpty()) {
        showError(tr("Title can not be empty."));
        return;
    }
    const QSizeF size = pageSizePt();
    if (!(size.width() > 0) || !(size.height() > 0)) {
        showError(tr("Page width and height must be greater zero."));
        return;
    }
    if (emptyPageCount() < 1) {
        showError(tr("Page count must have at least 1."));
        return;
    }
    m_cancelled = false;
    closeHostTitlebarWindow(this);
}

void VyPDFNewDocumentPagesDialog::on_cancelButton_clicked()
{
    closeHostTitlebarWindow(this);
}
