#pragma once

#include "VyPDFColorType.h"
#include "VyPDFTextEditor.h"

#include <QColor>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class VyColorPickMenuWOCCustomRibbonToolButton;
class VyFTFontDBFace;
class VyPDFSignTemplate;
class VyPDFSignTemplateList;
class VyRibbonMenu;
class VyRibbonToolButton;
class VyStrokeWidthWOCCustomRibbonItem;
class VyTextFormatWOCCustomRibbonItem;

// The text of a text sign while it is designed: a text editor in fixed size
// mode, centred both ways, in points scaled to the canvas.
class VyPDFSignTemplateEditorTextEditorGraphicsItem : public QGraphicsRectItem
{
public:
    // p_scale: canvas pixels per point.
    explicit VyPDFSignTemplateEditorTextEditorGraphicsItem(double p_scale);
    ~VyPDFSignTemplateEditorTextEditorGraphicsItem() override;

    VyPDFTextEditor *editor() const { return m_editor.get(); }
    // The rectangle in canvas pixels; the editor's box follows in points.
    void setCanvasRect(const QRectF &p_rect);
    // The one format of the whole text, also of what is typed next into an
    // empty text: the face, the size in points and the colour, centred.
    void setTextFace(const VyFTFontDBFace *p_face);
    void setTextSize(double p_points);
    void setTextColor(const QColor &p_color);
    void paint(QPainter *p_painter, const QStyleOptionGraphicsItem *p_option, QWidget *p_widget) override;

private:
    void applyTextFormat();

    std::unique_ptr<VyPDFTextEditor> m_editor;
    double m_scale;
    const VyFTFontDBFace *m_face = nullptr;
    double m_size = 30.0;
    QColor m_color = Qt::black;
};

// The canvas of the sign editor: a checkerboard of the sign's size with the
// picture, the text or the strokes of the sign on it, only the one of the
// current kind shown. Strokes are kept in points of the canvas box; a
// canvas that shrinks to nothing hides them and keeps them, and the next
// real size stretches them from the last real one.
class VyPDFSignTemplateEditorGraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    // Item data of the image item: the file path and the picture's pixel size.
    static constexpr int ImagePathData = 257;
    static constexpr int ImageSizeData = 258;

    VyPDFSignTemplateEditorGraphicsScene(QObject *p_parent, double p_scale);

    double scale() const { return m_scale; }
    int type() const { return m_type; }
    // Shows only the item of the kind (0 image, 1 text, 2 freehand) and sets
    // the canvas cursor for it.
    void setType(int p_type);
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double p_pixels);
    QColor color() const { return m_color; }
    void setColor(const QColor &p_color);

    QGraphicsRectItem *canvas() const { return m_canvas; }
    QGraphicsPixmapItem *imageItem() const { return m_imageItem; }
    QGraphicsPathItem *strokeItem() const { return m_strokeItem; }
    VyPDFSignTemplateEditorTextEditorGraphicsItem *textItem() const { return m_textItem; }

    // Resizes the canvas to the size in points: (int(s w), int(s h))
    // pixels; the picture is fitted again, the strokes stretched along and
    // the text box follows.
    void setCanvasSize(const QSizeF &p_points);
    QSizeF canvasSize() const { return m_canvasSize; }

    // The strokes in points, origin top left, y downwards.
    const QList<QList<QPointF>> &strokes() const { return m_strokes; }
    // A new stroke at a canvas pixel position.
    void beginStroke(const QPointF &p_pixel);
    // Adds the pixel position to the last stroke when it lies more than
    // 2 points from its last point; true when it was added.
    bool extendStroke(const QPointF &p_pixel);
    void clearStrokes();

    QString imagePath() const;
    QSize imagePixelSize() const;
    void setImage(const QString &p_path, const QImage &p_image);
    void clearImage();

private:
    void fitImage();
    void updateStrokePath();

    double m_scale;
    int m_type = 2;
    double m_penWidth = 2.0;
    QColor m_color = Qt::black;
    QSizeF m_canvasSize;
    QList<QList<QPointF>> m_strokes;
    // The box the strokes' points are relative to.
    QSizeF m_strokesBox;
    QGraphicsRectItem *m_canvas;
    QGraphicsPixmapItem *m_imageItem;
    QGraphicsPathItem *m_strokeItem;
    VyPDFSignTemplateEditorTextEditorGraphicsItem *m_textItem;
};

// The view of the canvas: hands mouse and keys to the text editor for a
// text sign, draws strokes for a freehand one (left drag; right click
// clears them) and loads a picture for an image sign (left click; right
// click clears it).
class VyPDFSignTemplateEditorGraphicsView : public QGraphicsView, public VyPDFTextEditor::RepaintScedulable
{
    Q_OBJECT

public:
    explicit VyPDFSignTemplateEditorGraphicsView(QWidget *p_parent);

    VyPDFSignTemplateEditorGraphicsScene *signScene() const;
    void scheduleRepaint() override;

protected:
    // Tab and Backtab go to the text editor rather than moving the focus.
    bool event(QEvent *p_event) override;
    void mousePressEvent(QMouseEvent *p_event) override;
    void mouseReleaseEvent(QMouseEvent *p_event) override;
    void mouseDoubleClickEvent(QMouseEvent *p_event) override;
    void mouseMoveEvent(QMouseEvent *p_event) override;
    void keyPressEvent(QKeyEvent *p_event) override;
    void keyReleaseEvent(QKeyEvent *p_event) override;

private:
    // The event with its position in scene coordinates, for the text editor.
    QMouseEvent sceneEvent(const QMouseEvent *p_event) const;
    void loadImage();

    bool m_drawing = false;
};

// The window "Create Sign Template": the user draws strokes, types a text
// in a handwriting face or loads a picture, names the sign and sizes it in
// the user's length unit, and "Add" puts the new template into the
// application's sign template list.
class VyPDFSignTemplateEditor : public QWidget
{
    Q_OBJECT

public:
    // Runs the editor modally over p_parent's window until it closes.
    static void showModal(QWidget *p_parent);
    // The first of "Sign1", "Sign2"... that the list does not hold.
    static QString defaultName(const VyPDFSignTemplateList *p_list);

    explicit VyPDFSignTemplateEditor(QWidget *p_parent = nullptr);
    ~VyPDFSignTemplateEditor() override;

    int type() const { return m_type; }
    int unit() const { return m_unit; }
    QColor color() const { return m_color; }
    double strokeWidth() const { return m_strokeWidth; }
    QByteArray fontId() const { return m_fontId; }
    double fontSize() const { return m_fontSize; }
    // The size the side panel gives, in points.
    QSizeF sizePt() const { return m_sizePt; }

    // The controls, for tests.
    VyRibbonMenu *ribbon() const { return m_ribbon; }
    const QList<VyRibbonToolButton *> &typeButtons() const { return m_typeButtons; }
    VyPDFSignTemplateEditorGraphicsView *view() const { return m_view; }
    VyPDFSignTemplateEditorGraphicsScene *scene() const { return m_scene; }
    QLineEdit *nameLineEdit() const { return m_nameEdit; }
    QDoubleSpinBox *widthSpinBox() const { return m_widthSpin; }
    QDoubleSpinBox *heightSpinBox() const { return m_heightSpin; }
    QComboBox *widthUnitComboBox() const { return m_widthUnit; }
    QComboBox *heightUnitComboBox() const { return m_heightUnit; }
    QTimer *sizeChangedTimer() { return &m_sizeChangedTimer; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    VyTextFormatWOCCustomRibbonItem *textFormatItem() const { return m_textFormat; }
    VyColorPickMenuWOCCustomRibbonToolButton *colorButton() const { return m_colorButton; }
    VyStrokeWidthWOCCustomRibbonItem *strokeWidthItem() const { return m_strokeWidthItem; }

    // The template the inputs make, or null with the message that says why.
    std::unique_ptr<VyPDFSignTemplate> createTemplate(QString *p_error) const;

public slots:
    void onFirstShown();
    void onSignTypeButtonClicked();
    void onNameLineEditTextEdited(const QString &p_text);
    void onWidthComboboxCurrentIndexChanged(int p_index);
    void onHeightComboboxCurrentIndexChanged(int p_index);
    void onWidthDoubleSpinBoxValueChanged(double p_value);
    void onHeightDoubleSpinBoxValueChanged(double p_value);
    void onSizeChangedTimerTimeout();
    void onColorPicked(VyPDFColorType p_type, QColor p_color);
    void onStrokeWidthChanged(double p_width);
    void onTextFontFaceChanged(const VyFTFontDBFace *p_face);
    void onTextFontSizeChanged(double p_size);
    void onAddButtonClicked();
    void onCancelButtonClicked();

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void buildRibbon();
    void buildSidePanel(QWidget *p_panel);
    void setUnit(int p_unit);
    void showSize();
    // Adds the template to the list; false with an error box shown.
    bool addTemplate();

    VyRibbonMenu *m_ribbon = nullptr;
    QList<VyRibbonToolButton *> m_typeButtons;
    VyTextFormatWOCCustomRibbonItem *m_textFormat = nullptr;
    VyColorPickMenuWOCCustomRibbonToolButton *m_colorButton = nullptr;
    VyStrokeWidthWOCCustomRibbonItem *m_strokeWidthItem = nullptr;
    VyPDFSignTemplateEditorGraphicsView *m_view = nullptr;
    VyPDFSignTemplateEditorGraphicsScene *m_scene = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QDoubleSpinBox *m_widthSpin = nullptr;
    QDoubleSpinBox *m_heightSpin = nullptr;
    QComboBox *m_widthUnit = nullptr;
    QComboBox *m_heightUnit = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QTimer m_sizeChangedTimer;

    int m_type = 2;
    int m_unit = 4;
    QColor m_color = Qt::black;
    double m_strokeWidth = 1.5;
    QByteArray m_fontId;
    double m_fontSize = 30.0;
    // The size in points; the spin boxes show it in the unit, so that a
    // change of unit loses nothing to their four decimals.
    QSizeF m_sizePt = QSizeF(210, 100);
    bool m_showingSize = false;
    bool m_firstShown = false;
};
