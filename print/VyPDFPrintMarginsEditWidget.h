#pragma once

#include "VyPDFPrintSettings.h"

#include <QMarginsF>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QPushButton;

// The "Configure page margins" editor: the print area (entire paper, the
// printer's margins or custom margins) and the custom margins in a length
// unit, with a drawing of the paper. Custom margins are stored for portrait
// paper; on landscape paper the fields show them turned.
class VyPDFPrintMarginsEditWidget : public QWidget
{
    Q_OBJECT

public:
    VyPDFPrintMarginsEditWidget(QWidget *p_parent, QPrinter *p_printer, const VyPDFPrintSettings &p_settings,
                                bool p_landscape);

    bool wasCanceled() const { return m_canceled; }
    // The edited copy; only its area and margins change here.
    const VyPDFPrintSettings &printSettings() const { return m_printSettings; }
    int lengthUnit() const { return m_unit; }
    const QPixmap &previewPixmap() const { return m_previewPixmap; }

public slots:
    void on_orientationComboBox_currentIndexChanged(int p_index);
    void on_leftMarginUnitComboBox_currentIndexChanged(int p_index);
    void on_areaComboBox_currentIndexChanged(int p_index);
    void on_leftMarginDoubleSpinBox_valueChanged(double p_value);
    void on_rightMarginDoubleSpinBox_valueChanged(double p_value);
    void on_topMarginDoubleSpinBox_valueChanged(double p_value);
    void on_bottomMarginDoubleSpinBox_valueChanged(double p_value);
    void on_applyButton_clicked();
    void on_cancelButton_clicked();

private:
    enum Side { Left, Top, Right, Bottom };

    void buildForm();
    void refreshControls();
    void renderMarginsPreview();
    // The stored (portrait) side that the field of p_field shows.
    Side storedSide(Side p_field) const;
    void editMargin(Side p_field, double p_value);
    QDoubleSpinBox *marginField(Side p_side) const;

    VyPDFPrintSettings m_printSettings;
    int m_unit = 1;
    QMarginsF m_printerMarginsPts;
    int m_resolution = 0;
    QSizeF m_paperSizePts;
    bool m_canceled = true;
    bool m_landscape = false;
    QPixmap m_previewPixmap;

    QWidget *m_previewWidget = nullptr;
    QLabel *m_previewLabel = nullptr;
    QComboBox *m_orientationComboBox = nullptr;
    QComboBox *m_areaComboBox = nullptr;
    QDoubleSpinBox *m_marginFields[4] = {};
    QComboBox *m_unitComboBox = nullptr;
    QLabel *m_unitLabels[3] = {};
};
