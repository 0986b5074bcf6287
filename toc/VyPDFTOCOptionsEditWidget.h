#pragma once

#include "VyPDFColorType.h"

#include <QColor>
#include <QTimer>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class VyColorPickMenuWOCCustomRibbonToolButton;
class VyOpacityPickMenuWOCCustomRibbonToolButton;
class VyPDFTableOfContentsGenerator;
class VyStrokeDashPatternPickMenuWOCRibbonToolButton;
class VyStrokeWidthWOCCustomRibbonItem;
class VyTextFormatWOCCustomRibbonItem;

// The options of a table of contents run with a live preview of the first
// contents page. Every change is stored at once in the generator's options;
// the preview follows one second after the last change. "Generate" lays
// out and writes the pages; when the layout fails the dialog stays open and
// says why.
class VyPDFTOCOptionsEditWidget : public QWidget
{
    Q_OBJECT
public:
    // Shows the dialog modally over p_parent's window; returns when it has
    // closed. The generator must outlive the call.
    static void exec(QWidget *p_parent, VyPDFTableOfContentsGenerator *p_generator);

    VyPDFTOCOptionsEditWidget(QWidget *p_parent, VyPDFTableOfContentsGenerator *p_generator);

    // The controls, for tests.
    int unit() const { return m_unit; }
    QTimer *previewTimer() { return &m_previewTimer; }
    QLabel *previewLabel() const { return m_previewLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QSpinBox *insertAtPageSpinBox() const { return m_insertAtPage; }
    QLabel *pageCountLabel() const { return m_pageCountLabel; }
    // The twelve length fields: page width, height, margins left, top,
    // right, bottom, main headline spacing, indentation, spacing, page
    // number spacing, gap, numbering spacing.
    QDoubleSpinBox *lengthSpinBox(int p_index) const { return m_lengths.value(p_index); }
    QComboBox *unitCombo(int p_index) const { return m_unitCombos.value(p_index); }
    QComboBox *levelCombo() const { return m_levelCombo; }
    QLineEdit *titleEdit() const { return m_titleEdit; }
    QCheckBox *addLinkCheck() const { return m_addLink; }

public slots:
    void onGenerateButtonClicked();
    void onCancelButtonClicked();

protected:
    void showEvent(QShowEvent *p_event) override;

private slots:
    void onFirstShown();
    void onUnitComboboxCurrentIndexChanged(int p_index);
    void onHsTypeComboBoxCurrentIndexChanged(int p_index);
    void onMainHeadlineTextFormatItemChanged();
    void onHsTextFormatChanged();
    void onHsLineColorPicked(VyPDFColorType p_type, QColor p_color);
    void onHsLineOpacityPicked(double p_opacity);
    void onTOCOptionsDelayedChangedTimerTimeout();

private:
    enum Length {
        PageWidth,
        PageHeight,
        MarginLeft,
        MarginTop,
        MarginRight,
        MarginBottom,
        MainSpacing,
        Indentation,
        Spacing,
        PageNrSpacing,
        Gap,
        NumberingSpacing,
        LengthCount
    };
    void buildForm();
    QWidget *lengthField(int p_index, const QString &p_tooltip);
    // The stored value (points) of a length field.
    double &lengthValue(int p_index);
    void fillLevel();
    void changed();
    void updatePreview();
    int level() const;

    bool m_firstShown = false;
    VyPDFTableOfContentsGenerator *m_generator;
    QLabel *m_previewLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QSpinBox *m_insertAtPage = nullptr;
    QLabel *m_pageCountLabel = nullptr;
    QVector<QDoubleSpinBox *> m_lengths;
    QVector<QComboBox *> m_unitCombos;
    QGroupBox *m_mainGroup = nullptr;
    QLineEdit *m_titleEdit = nullptr;
    VyTextFormatWOCCustomRibbonItem *m_mainFormat = nullptr;
    QComboBox *m_levelCombo = nullptr;
    QCheckBox *m_addLink = nullptr;
    VyTextFormatWOCCustomRibbonItem *m_levelFormat = nullptr;
    QGroupBox *m_pageNrGroup = nullptr;
    QGroupBox *m_lineGroup = nullptr;
    VyColorPickMenuWOCCustomRibbonToolButton *m_lineColor = nullptr;
    VyOpacityPickMenuWOCCustomRibbonToolButton *m_lineOpacity = nullptr;
    VyStrokeWidthWOCCustomRibbonItem *m_lineWidth = nullptr;
    VyStrokeDashPatternPickMenuWOCRibbonToolButton *m_linePattern = nullptr;
    QGroupBox *m_numberingGroup = nullptr;
    QComboBox *m_numberingType = nullptr;
    QComboBox *m_numberingParent = nullptr;
    QLineEdit *m_prefix = nullptr;
    QLineEdit *m_delimiter = nullptr;
    QLineEdit *m_postfix = nullptr;
    bool m_filling = false;
    int m_unit = 1;
    QTimer m_previewTimer;
};
