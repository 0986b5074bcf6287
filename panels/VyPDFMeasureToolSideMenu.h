#pragma once

#include "VyPDFSideMenu.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class VyPDFDocumentView;
struct VyPDFMeasureResults;
class VyPDFMeasureTool;

// The panel of the measure tools (side menu id 5, tools 4 distance,
// 5 angles, 6 area) in the "tool" stack: the results of the bound tool's
// last measurement, the rows its kind gives, and its scale conversion A:B
// (a length L in unit A on the page reads L * B / A in unit B). It keeps
// nothing of its own: everything is read from and written to the tool
// bound last.
class VyPDFMeasureToolSideMenu : public QWidget, public VyPDFToolSideMenu
{
    Q_OBJECT

public:
    VyPDFMeasureToolSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView);
    ~VyPDFMeasureToolSideMenu() override;

    // The bound tool; null when none or when it is no measure tool.
    VyPDFMeasureTool *measureTool() const;
    // The result rows in order: distance, width, height, area, angle 1,
    // angle 2.
    QLineEdit *resultEdit(int p_row) const { return m_results[p_row]; }
    QLabel *resultLabel(int p_row) const { return m_labels[p_row]; }

public slots:
    void onMeasureResultsChanged(const VyPDFMeasureResults &p_results);
    void on_scaleConvertActiveCheckBox_clicked(bool p_checked);
    void on_scaleConvertFromValueDoubleSpinBox_valueChanged(double p_value);
    void on_scaleConvertToValueDoubleSpinBox_valueChanged(double p_value);
    void on_scaleConvertFromUnitComboBox_currentIndexChanged(int p_index);
    void on_scaleConvertToUnitComboBox_currentIndexChanged(int p_index);

protected:
    void toolChanged(VyPDFTool *p_old, VyPDFTool *p_new) override;

private:
    void buildForm();
    void updateResults(bool p_updateVisibility);
    void updateScaleForm();

    QGroupBox *m_resultsGroup = nullptr;
    QGroupBox *m_scaleGroup = nullptr;
    QLabel *m_labels[6] = {};
    QLineEdit *m_results[6] = {};
    QCheckBox *m_active = nullptr;
    QDoubleSpinBox *m_fromValue = nullptr;
    QComboBox *m_fromUnit = nullptr;
    QDoubleSpinBox *m_toValue = nullptr;
    QComboBox *m_toUnit = nullptr;
};
