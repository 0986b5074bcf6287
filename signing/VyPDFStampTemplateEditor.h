#pragma once

#include "VyPDFColorType.h"
#include "VyTextCharFormat.h"

#include <QList>
#include <QSize>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class VyColorPickButton;
class VyFTFontDBFace;
class VyPDFStampTemplateEditorGraphicsScene;
class VyPDFStampTemplateEditorGraphicsView;
class VyPDFStampTemplateEditorTextDocumentGraphicsItem;
class VyRibbonMenu;
class VyRibbonToolButton;
class VySlider;
class VyTextFormatWOCCustomRibbonItem;

// The window in which the user designs a stamp of his own: name, size and
// initial rotation, a polygon shape with stroke, fill, rounded corners and
// extra outer and inner lines, and static or dynamic texts dragged on the
// canvas. "Add" checks it and hands it to the application's stamp template
// manager as a user template.
//
// Sizes are entered in a length unit (starting with "measure/unit") and
// drawn on the canvas at VyApplication::dpiScale pixels per point, the
// canvas being the stamp's size truncated to whole pixels; the template
// keeps the size as entered.
class VyPDFStampTemplateEditor : public QWidget
{
    Q_OBJECT

public:
    // Opens a new editor application-modal over p_parent's window and
    // returns when it has closed; page rendering and the engine's platform
    // pump wait meanwhile.
    static void showModal(QWidget *p_parent);

    explicit VyPDFStampTemplateEditor(QWidget *p_parent = nullptr);
    ~VyPDFStampTemplateEditor() override;

    // The canvas size in pixels: the entered size in points times dpiScale,
    // each side truncated.
    QSize canvasSize() const;
    // Checks the entries and adds the template; false after a message.
    bool addTemplate();
    int lengthUnit() const { return m_lengthUnit; }

    // The controls, for tests.
    VyRibbonMenu *ribbon() const { return m_ribbon; }
    const QList<VyRibbonToolButton *> &sideToolButtons() const { return m_sideToolButtons; }
    VyRibbonToolButton *deleteTextButton() const { return m_deleteTextButton; }
    VyRibbonToolButton *addTemplateButton() const { return m_addTemplateButton; }
    VyRibbonToolButton *discardTemplateButton() const { return m_discardTemplateButton; }
    QStackedWidget *sidePages() const { return m_sidePages; }
    VyPDFStampTemplateEditorGraphicsView *view() const { return m_view; }
    VyPDFStampTemplateEditorGraphicsScene *scene() const { return m_scene; }
    QLineEdit *nameLineEdit() const { return m_name; }
    QDoubleSpinBox *widthSpinBox() const { return m_width; }
    QDoubleSpinBox *heightSpinBox() const { return m_height; }
    QComboBox *widthUnitComboBox() const { return m_widthUnit; }
    QComboBox *heightUnitComboBox() const { return m_heightUnit; }
    QDoubleSpinBox *rotationSpinBox() const { return m_rotation; }
    QComboBox *shapePresetComboBox() const { return m_preset; }
    QSpinBox *pointCountSpinBox() const { return m_pointCount; }
    QSpinBox *rotationPhaseSpinBox() const { return m_rotationPhase; }
    QGroupBox *strokeGroupBox() const { return m_strokeGroup; }
    QGroupBox *fillGroupBox() const { return m_fillGroup; }
    QGroupBox *cornerGroupBox() const { return m_cornerGroup; }
    QGroupBox *outerLineGroupBox() const { return m_outerLineGroup; }
    QGroupBox *innerLineGroupBox() const { return m_innerLineGroup; }
    VyColorPickButton *strokeColorButton() const { return m_strokeColor; }
    VyColorPickButton *fillColorButton() const { return m_fillColor; }
    VySlider *strokeOpacitySlider() const { return m_strokeOpacity; }
    VySlider *fillOpacitySlider() const { return m_fillOpacity; }
    QDoubleSpinBox *strokeWidthSpinBox() const { return m_strokeWidth; }
    QComboBox *strokeWidthUnitComboBox() const { return m_strokeWidthUnit; }
    QSpinBox *cornerPointCountSpinBox() const { return m_cornerPointCount; }
    VySlider *cornerStrengthSlider() const { return m_cornerStrength; }
    VySlider *outerLineDistanceSlider() const { return m_outerDistance; }
    VySlider *outerLineWidthSlider() const { return m_outerWidth; }
    VySlider *innerLineDistanceSlider() const { return m_innerDistance; }
    VySlider *innerLineWidthSlider() const { return m_innerWidth; }
    QComboBox *textComboBox() const { return m_text; }
    QPushButton *addTextButton() const { return m_addText; }
    VyTextFormatWOCCustomRibbonItem *textFormatItem() const { return m_textFormat; }
    QTimer *sizeTimer() { return &m_sizeTimer; }

protected:
    void showEvent(QShowEvent *p_event) override;

public slots:
    void onFirstShown();
    void onSidemenuLinkedToolButtonClicked();
    void onDeleteTextButtonClicked();
    void onNameLineEditTextEdited(const QString &p_text);
    void onWidthComboboxCurrentIndexChanged(int p_index);
    void onHeightComboboxCurrentIndexChanged(int p_index);
    void onWidthDoubleSpinBoxValueChanged(double p_value);
    void onHeightDoubleSpinBoxValueChanged(double p_value);
    void onSizeChangedTimerTimeout();
    void onShapePresetComboBoxCurrentIndexChanged(int p_index);
    void onShapeCountPointsSpinBoxValueChanged(int p_value);
    void onShapeRotationPhaseSpinBoxValueChanged(int p_value);
    void onShapeStrokeGroupBoxClicked();
    void onShapeStrokeColorButtonPickedColorChanged(QColor p_old, QColor p_new);
    void onShapeStrokeOpacitySliderReleased();
    void onShapeStrokeWidthDoubleSpinBoxValueChanged(double p_value);
    void onShapeStrokeWidthComboboxCurrentIndexChanged(int p_index);
    void onShapeFillGroupBoxClicked();
    void onShapeFillColorButtonPickedColorChanged(QColor p_old, QColor p_new);
    void onShapeFillOpacitySliderReleased();
    void onShapeCornerGroupBoxClicked();
    void onShapeCornerCountPointsSpinBoxValueChanged(int p_value);
    void onShapeCornerStrengthSliderReleased();
    void onShapeExtraOuterLineGroupBoxClicked();
    void onShapeExtraOuterLineDistSliderReleased();
    void onShapeExtraOuterLineWidthSliderReleased();
    void onShapeExtraInnerLineGroupBoxClicked();
    void onShapeExtraInnerLineDistSliderReleased();
    void onShapeExtraInnerLineWidthSliderReleased();
    void onTextComboBoxCurrentIndexChanged(int p_index);
    void onAddTextButtonClicked();
    void onTextFontFaceChanged(const VyFTFontDBFace *p_face);
    void onTextFontSizeChanged(double p_points);
    void onTextColorChanged(VyPDFColorType p_type, QColor p_color);
    void onTextOpacityChanged(double p_opacity);
    void onSelectedTextDocumentChanged(VyPDFStampTemplateEditorTextDocumentGraphicsItem *p_item,
                                       VyTextCharFormat p_format);
    void onAddTemplateButtonClicked();
    void onDiscardTemplateButtonClicked();

private:
    void buildRibbon();
    QWidget *buildGeneralPage();
    QWidget *buildShapePage();
    QWidget *buildTextPage();
    QComboBox *newUnitComboBox(QWidget *p_parent);
    QDoubleSpinBox *newLengthSpinBox(QWidget *p_parent, double p_points);
    VySlider *newSlider(QWidget *p_parent, int p_maximum, int p_value, int p_step);
    VyRibbonToolButton *newRibbonButton(const QString &p_icon, const QString &p_text, const QString &p_whatsThis);

    void updateShape();
    void changeLengthUnit(int p_unit);
    void convertLengthControls(int p_oldUnit, int p_newUnit);
    void setLengthUnit(int p_unit);
    void updateToolButtons();
    void restartSizeTimer();
    // Applies p_change to every character of each selected text.
    template<typename Change>
    void formatSelectedTexts(Change p_change);

    bool m_firstShown = false;
    // Set while the text format item shows a selected text's format, whose
    // change signals then format nothing.
    bool m_showingFormat = false;
    int m_lengthUnit = 1;
    VyRibbonMenu *m_ribbon = nullptr;
    QList<VyRibbonToolButton *> m_sideToolButtons;
    VyRibbonToolButton *m_deleteTextButton = nullptr;
    VyRibbonToolButton *m_addTemplateButton = nullptr;
    VyRibbonToolButton *m_discardTemplateButton = nullptr;
    QStackedWidget *m_sidePages = nullptr;
    VyPDFStampTemplateEditorGraphicsView *m_view = nullptr;
    VyPDFStampTemplateEditorGraphicsScene *m_scene = nullptr;
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QComboBox *m_widthUnit = nullptr;
    QComboBox *m_heightUnit = nullptr;
    QDoubleSpinBox *m_rotation = nullptr;
    QComboBox *m_preset = nullptr;
    QSpinBox *m_pointCount = nullptr;
    QSpinBox *m_rotationPhase = nullptr;
    QGroupBox *m_strokeGroup = nullptr;
    QGroupBox *m_fillGroup = nullptr;
    QGroupBox *m_cornerGroup = nullptr;
    QGroupBox *m_outerLineGroup = nullptr;
    QGroupBox *m_innerLineGroup = nullptr;
    VyColorPickButton *m_strokeColor = nullptr;
    VyColorPickButton *m_fillColor = nullptr;
    VySlider *m_strokeOpacity = nullptr;
    VySlider *m_fillOpacity = nullptr;
    QDoubleSpinBox *m_strokeWidth = nullptr;
    QComboBox *m_strokeWidthUnit = nullptr;
    QSpinBox *m_cornerPointCount = nullptr;
    VySlider *m_cornerStrength = nullptr;
    VySlider *m_outerDistance = nullptr;
    VySlider *m_outerWidth = nullptr;
    VySlider *m_innerDistance = nullptr;
    VySlider *m_innerWidth = nullptr;
    QComboBox *m_text = nullptr;
    QPushButton *m_addText = nullptr;
    VyTextFormatWOCCustomRibbonItem *m_textFormat = nullptr;
    QTimer m_sizeTimer;
};
