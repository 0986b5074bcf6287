#pragma once

#include "VyOCRParameters.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;
class VyFTFontFaceChooser;

// The form of the OCR choices: engine and layout mode with their hints, the
// face and the options of the text boxes, the installed languages (asked of
// tesseract once, at construction) and whether images stay.
class VyOCRParametersWidget : public QWidget
{
    Q_OBJECT

public:
    VyOCRParametersWidget(QWidget *p_parent, const VyOCRParameters &p_parameters);

    // What the controls show; no language checked gives {"eng"}.
    VyOCRParameters parameters() const;
    void setParameters(const VyOCRParameters &p_parameters);

private slots:
    void on_oemComboBox_currentIndexChanged(int p_index);
    void on_psmComboBox_currentIndexChanged(int p_index);

private:
    QComboBox *m_oem = nullptr;
    QComboBox *m_psm = nullptr;
    QLabel *m_oemHint = nullptr;
    QLabel *m_psmHint = nullptr;
    VyFTFontFaceChooser *m_fontChooser = nullptr;
    QCheckBox *m_combineAll = nullptr;
    QCheckBox *m_charSpacing = nullptr;
    QCheckBox *m_lineDistance = nullptr;
    QCheckBox *m_averageSize = nullptr;
    QCheckBox *m_keepImages = nullptr;
    QVBoxLayout *m_languageLayout = nullptr;
};
