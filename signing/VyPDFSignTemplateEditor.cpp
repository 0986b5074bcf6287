/*
 * Lets the user make a sign design in a modal window, as freehand strokes, a text or an image, and
 * adds it to the application's template list. The editor widget holds the chosen values and passes
 * them to the scene, while the view turns mouse and keys into strokes, typing or image loading
 * according to the scene's type. Sizes and strokes are kept in points and shown in pixels, with
 * one screen scale between them. Size edits reach the canvas through a short timer, the other
 * settings at once. On Add, createTemplate checks everything and builds the template from the
 * editor's values and the scene's content.
 */
#include "VyPDFSignTemplateEditor.h"

#include "VyPDFSignInteractable.h"
#include "VyPDFSignTemplate.h"

#include "VyPDFImageTool.h"

#include "VyFormatPickButtons.h"
#include "VyStrokeFormatItems.h"
#include "VyTextFormatWOCItem.h"

#include "VyTextBlock.h"
#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"

#include "VyAction.h"
#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyRibbonMenu.h"
#include "VyUserPrompts.h"

#include "VyGeometry.h"
#include "VyPDFLibrary.h"

#include "VyApplication.h"
#include "VyLengthUnits.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The key under which each kind button carries its type number; buildRibbon sets it and
// onSignTypeButtonClicked reads it.
const char s_typeProperty[] = "type";

// Pixels per point for this window. It is always above 0, because the scene and the text item
// divide by it to get back to points.
double screenScale()
{
    VyApplication *application = VyApplication::instance();
    const double scale = application ? application->dpiScale() : 1.0;
    return scale > 0 ? scale : 1.0;
}

// The first handwriting-like face the font database has, else Helvetica.
const VyFTFontDBFace *defaultFace()
{
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    if (!database)
        return nullptr;
    for (const char *name : {"HandmadeScriptPro", "AlpertonPro", "BallantinesSerial", "ArialMT"})
        if (VyFTFontDBFace *face = database->findFaceByPostScriptName(database->faces(), QString::fromLatin1(name),
                                                                      Qt::CaseSensitive, false))
            return face;
    return database->standardFace(4);
}

// Null when there is no font database, or when the id is empty, which stands for no font chosen.
const VyFTFontDBFace *faceOf(const QByteArray &p_fontId)
{
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    return database && !p_fontId.isEmpty() ? database->faceFromFontId(p_fontId) : nullptr;
}

VyPDFSignTemplateList *signTemplates()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->signTemplateList() : nullptr;
}

// Both sides must be above 0 and finite: 210 by 0 fails, and so does an infinite width, which
// QSizeF's own tests let through. setCanvasSize relies on this before it divides by a size.
bool usableSize(const QSizeF &p_size)
{
    return p_size.isValid() && !p_size.isEmpty() && std::isfinite(p_size.width()) && std::isfinite(p_size.height());
}

} // namespace

// ---------------------------------------------------------------------------
// The text item

VyPDFSignTemplateEditorTextEditorGraphicsItem::VyPDFSignTemplateEditorTextEditorGraphicsItem(double p_scale)
    : m_editor(std::make_unique<VyPDFTextEditor>()), m_scale(p_scale)
{
    setPen(Qt::NoPen);
    setBrush(Qt::NoBrush);
    m_editor->setSizeMode(VyTextDocument::FixedSize);
    m_editor->setRenderMode(0);
    m_editor->setTabStopDistance(30);
    m_editor->setVerticalTextAlignment(VyTextAlignCentre);
    m_editor->setRemoveTextAreaEnabled(false);
    m_editor->setWholeDocumentMode(true);
    // The editor lays out in points and the transform takes them to the item's pixels: at a scale
    // of 2, a 12 point text is drawn 24 pixels high.
    m_editor->setTransform(QTransform::fromScale(m_scale, m_scale));
    applyTextFormat();
    // Giving the text its first format is not an edit by the user, so the mark is cleared after
    // applyTextFormat and not before it.
    m_editor->clearDocumentModified();
}

VyPDFSignTemplateEditorTextEditorGraphicsItem::~VyPDFSignTemplateEditorTextEditorGraphicsItem() = default;

void VyPDFSignTemplateEditorTextEditorGraphicsItem::setCanvasRect(const QRectF &p_rect)
{
    setRect(p_rect);
    // The rectangle is in pixels and the editor wants points: 420 by 200 pixels at a scale of 2
    // make a text area of 210 by 100 points.
    m_editor->setSizePt(p_rect.size() / m_scale);
}

void VyPDFSignTemplateEditorTextEditorGraphicsItem::setTextFace(const VyFTFontDBFace *p_face)
{
    m_face = p_face;
    applyTextFormat();
}

void VyPDFSignTemplateEditorTextEditorGraphicsItem::setTextSize(double p_points)
{
    m_size = p_points;
    applyTextFormat();
}

void VyPDFSignTemplateEditorTextEditorGraphicsItem::setTextColor(const QColor &p_color)
{
    m_color = p_color;
    applyTextFormat();
}

// Each setter comes through here with all three values, and the whole text takes them, not a
// selection, since a text template stores a single face, size and colour.
void VyPDFSignTemplateEditorTextEditorGraphicsItem::applyTextFormat()
{
    // The caret's typing format, when there is a caret.
    m_editor->setFontFace(m_face);
    m_editor->setFontSize(m_size);
    m_editor->setColor(m_color);
    // Every character and every paragraph's own format, which an empty
    // paragraph types with once the caret is placed.
    VyTextDocument *document = m_editor->document();
    // The first character's format is the base for all the others. Where the face or its handle is
    // missing, or the size is not above 0, that character's own face or size stays and spreads
    // over the text.
    VyTextCharFormat format = document->firstCharFormat();
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTCache *cache = library ? library->cache() : nullptr;
    if (VyFTFaceHandle *handle = m_face && cache ? cache->faceHandle(m_face, true) : nullptr)
        format.setFaceHandle(handle);
    if (m_size > 0)
        format.setSize(m_size);
    format.setRgb(m_color);
    document->setCharFormatAll(format);
    for (int i = 0; i < document->blockCount(); ++i)
        document->block(i)->setCharFormat(format);
    VyTextBlockFormat paragraph = document->firstBlockFormat();
    paragraph.setAlignment(1);
    document->setBlockFormatAll(paragraph);
    update();
}

void VyPDFSignTemplateEditorTextEditorGraphicsItem::paint(QPainter *p_painter, const QStyleOptionGraphicsItem *,
                                                          QWidget *)
{
    // The editor may change the painter's state, and the items painted after this one must not
    // inherit it.
    p_painter->save();
    m_editor->paint(p_painter);
    p_painter->restore();
}

// ---------------------------------------------------------------------------
// The scene

VyPDFSignTemplateEditorGraphicsScene::VyPDFSignTemplateEditorGraphicsScene(QObject *p_parent, double p_scale)
    : QGraphicsScene(p_parent), m_scale(p_scale)
{
    setBackgroundBrush(QColor(128, 128, 128));
    // The image, stroke and text items are children of the canvas. They share its coordinates,
    // with the origin at its top left, and are deleted with it by the scene.
    m_canvas = addRect(QRectF(), QPen(Qt::transparent),
                       QBrush(QPixmap(QStringLiteral(":/img/img_edit/checkerboard_brush.png"))));
    m_canvas->setCursor(Qt::CrossCursor);
    m_imageItem = new QGraphicsPixmapItem(m_canvas);
    m_imageItem->setTransformationMode(Qt::SmoothTransformation);
    // The image's path and pixel size live only in the item's data. An empty path stands for no
    // image.
    m_imageItem->setData(ImagePathData, QString());
    m_imageItem->setData(ImageSizeData, QSize());
    m_imageItem->hide();
    m_strokeItem = new QGraphicsPathItem(m_canvas);
    m_strokeItem->setBrush(Qt::transparent);
    m_textItem = new VyPDFSignTemplateEditorTextEditorGraphicsItem(m_scale);
    m_textItem->setParentItem(m_canvas);
    // With the image and the text hidden, the strokes are what shows until setType is called.
    m_textItem->hide();
    // Gives the stroke item its first pen, built from the colour and width the scene starts with.
    setPenWidth(m_penWidth);
}

// Only visibility and cursor change. What was drawn, typed or loaded for the other kinds stays,
// and shows again when the user switches back.
void VyPDFSignTemplateEditorGraphicsScene::setType(int p_type)
{
    m_type = p_type;
    m_imageItem->setVisible(p_type == 0);
    m_textItem->setVisible(p_type == 1);
    m_strokeItem->setVisible(p_type == 2);
    m_canvas->setCursor(p_type == 0 ? Qt::PointingHandCursor : p_type == 1 ? Qt::IBeamCursor : Qt::CrossCursor);
}

// The width is in scene pixels, so a caller holding points multiplies by the screen scale first. A
// pen carries colour and width together, which is why setColor comes through here with the width
// unchanged.
void VyPDFSignTemplateEditorGraphicsScene::setPenWidth(double p_pixels)
{
    m_penWidth = p_pixels;
    m_strokeItem->setPen(QPen(m_color, m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void VyPDFSignTemplateEditorGraphicsScene::setColor(const QColor &p_color)
{
    m_color = p_color;
    setPenWidth(m_penWidth);
    m_textItem->setTextColor(p_color);
}

void VyPDFSignTemplateEditorGraphicsScene::setCanvasSize(const QSizeF &p_points)
{
    // Kept as given, even when it has no usable area, because updateStrokePath tests this value to
    // decide whether strokes are drawn.
    m_canvasSize = p_points;
    // Sizes that are not finite or are negative count as 0, giving an empty canvas.
    const double w = std::isfinite(p_points.width()) ? std::max(0.0, p_points.width()) : 0.0;
    const double h = std::isfinite(p_points.height()) ? std::max(0.0, p_points.height()) : 0.0;
    // The cap of 1,000,000 pixels comes before the conversion, since a double beyond the range of
    // int has no defined result. Fractions are cut off: 210 by 101 points at a scale of 1.5 give
    // 315 by 151 pixels.
    const QRectF pixels(0, 0, int(std::min(m_scale * w, 1e6)), int(std::min(m_scale * h, 1e6)));
    setSceneRect(pixels);
    m_canvas->setRect(pixels);
    // Has to follow the new canvas rectangle, which fitImage reads.
    fitImage();
    // Strokes follow the canvas from the last size that had an area; an
    // empty canvas leaves them as they are.
    if (usableSize(p_points)) {
        if (usableSize(m_strokesBox) && m_strokesBox != p_points) {
            // The two directions scale apart: going from 210 by 100 to 420 by 100 points moves the
            // point (50, 40) to (100, 40).
            const double sx = p_points.width() / m_strokesBox.width();
            const double sy = p_points.height() / m_strokesBox.height();
            for (QList<QPointF> &stroke : m_strokes)
                for (QPointF &point : stroke)
                    point = QPointF(point.x() * sx, point.y() * sy);
        }
        // The stored points themselves were changed, so the box must move on with them; otherwise
        // the next resize would apply the same factor again.
        m_strokesBox = p_points;
    }
    updateStrokePath();
    m_textItem->setCanvasRect(pixels);
}

// Strokes are kept in points: a press at pixel (100, 60) with a scale of 2 starts one at (50, 30).
void VyPDFSignTemplateEditorGraphicsScene::beginStroke(const QPointF &p_pixel)
{
    m_strokes.append({p_pixel / m_scale});
    updateStrokePath();
}

bool VyPDFSignTemplateEditorGraphicsScene::extendStroke(const QPointF &p_pixel)
{
    if (m_strokes.isEmpty() || m_strokes.last().isEmpty())
        return false;
    const QPointF point = p_pixel / m_scale;
    // Thins out the mouse trail. The distance is taken from the last point kept, in points: after
    // (10, 10), the point (11, 11) is 1.41 away and dropped, while (12, 12) is 2.83 away and kept.
    // Slow movement still adds up, because dropped points do not shift the start.
    if (QLineF(m_strokes.last().last(), point).length() <= 2.0)
        return false;
    m_strokes.last().append(point);
    updateStrokePath();
    return true;
}

void VyPDFSignTemplateEditorGraphicsScene::clearStrokes()
{
    m_strokes.clear();
    updateStrokePath();
}

// Builds the whole path anew from the stored points, so every change to the strokes, the scale box
// or the canvas size has to end here to become visible.
void VyPDFSignTemplateEditorGraphicsScene::updateStrokePath()
{
    QPainterPath path;
    // Without a usable canvas the path is empty but the strokes stay stored, and they are drawn
    // again once the size has an area.
    if (usableSize(m_canvasSize)) {
        for (const QList<QPointF> &stroke : m_strokes) {
            for (int i = 0; i < stroke.size(); ++i) {
                const QPointF pixel = stroke.at(i) * m_scale;
                // A move starts each stroke as a piece of its own, so that no line joins it to the
                // end of the stroke before.
                if (i == 0)
                    path.moveTo(pixel);
                else
                    path.lineTo(pixel);
            }
        }
    }
    m_strokeItem->setPath(path);
}

QString VyPDFSignTemplateEditorGraphicsScene::imagePath() const
{
    return m_imageItem->data(ImagePathData).toString();
}

QSize VyPDFSignTemplateEditorGraphicsScene::imagePixelSize() const
{
    return m_imageItem->data(ImageSizeData).toSize();
}

void VyPDFSignTemplateEditorGraphicsScene::setImage(const QString &p_path, const QImage &p_image)
{
    m_imageItem->setPixmap(QPixmap::fromImage(p_image));
    m_imageItem->setData(ImagePathData, p_path);
    // Set before fitImage, which takes the source size from here. The same size goes into the
    // template.
    m_imageItem->setData(ImageSizeData, p_image.size());
    fitImage();
}

void VyPDFSignTemplateEditorGraphicsScene::clearImage()
{
    m_imageItem->setPixmap(QPixmap());
    m_imageItem->setData(ImagePathData, QString());
    m_imageItem->setData(ImageSizeData, QSize());
    // The factors belonged to the image just removed. The empty path set above makes
    // createTemplate refuse the image kind until another one is loaded.
    m_imageItem->setTransform(QTransform());
}

void VyPDFSignTemplateEditorGraphicsScene::fitImage()
{
    const QSize size = imagePixelSize();
    // Nothing is loaded, or the size would make the division below fail.
    if (!size.isValid() || size.isEmpty())
        return;
    const QRectF source(QPointF(0, 0), QSizeF(size));
    const QRectF fitted = fitRect(source, m_canvas->rect(), 1, true);
    QTransform transform;
    // Qt applies the later call first, so the picture is scaled and then moved. If a 400 by 200
    // image is fitted to 200 by 100 at (0, 25), the factor is 0.5 and its bottom right corner
    // lands on (200, 125).
    transform.translate(fitted.x(), fitted.y());
    transform.scale(fitted.width() / source.width(), fitted.height() / source.height());
    m_imageItem->setTransform(transform);
}

// ---------------------------------------------------------------------------
// The view

VyPDFSignTemplateEditorGraphicsView::VyPDFSignTemplateEditorGraphicsView(QWidget *p_parent) : QGraphicsView(p_parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Moves arrive without a pressed button too, and the text editor is given them. Freehand
    // drawing therefore has to check its own state in mouseMoveEvent.
    setMouseTracking(true);
}

// Null without a scene or with one of another class, so the handlers test it before use.
VyPDFSignTemplateEditorGraphicsScene *VyPDFSignTemplateEditorGraphicsView::signScene() const
{
    return qobject_cast<VyPDFSignTemplateEditorGraphicsScene *>(scene());
}

void VyPDFSignTemplateEditorGraphicsView::scheduleRepaint()
{
    VyPDFSignTemplateEditorGraphicsScene *s = signScene();
    if (s && s->type() == 1)
        s->textItem()->update();
}

// Only the local position is exchanged for the scene's. The canvas and the text item both sit at
// the scene's origin, so that is also the position within the text item.
QMouseEvent VyPDFSignTemplateEditorGraphicsView::sceneEvent(const QMouseEvent *p_event) const
{
    return QMouseEvent(p_event->type(), mapToScene(p_event->pos()), p_event->windowPos(), p_event->screenPos(),
                       p_event->button(), p_event->buttons(), p_event->modifiers());
}

bool VyPDFSignTemplateEditorGraphicsView::event(QEvent *p_event)
{
    VyPDFSignTemplateEditorGraphicsScene *s = signScene();
    if (p_event->type() == QEvent::KeyPress && s && s->type() == 1) {
        auto *key = static_cast<QKeyEvent *>(p_event);
        // QWidget uses Tab and Backtab to move the focus before keyPressEvent is reached. While a
        // text is edited they go straight to it, and returning true keeps the focus in the view.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QGraphicsView::event(p_event);
}

void VyPDFSignTemplateEditorGraphicsView::mousePressEvent(QMouseEvent *p_event)
{
    QGraphicsView::mousePressEvent(p_event);
    VyPDFSignTemplateEditorGraphicsScene *s = signScene();
    if (!s)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPointF at = mapToScene(p_event->pos());
    const bool inside = s->sceneRect().contains(at);
    switch (s->type()) {
    case 1: {
        // Lines are laid out when the text is painted; a press that comes
        // first must find them too.
        {
            // The lock covers the layout alone and is released before the press is handed to the
            // editor.
            VyPDFEngineLocker locker;
            s->textItem()->editor()->document()->updateLayout(false);
        }
        QMouseEvent mapped = sceneEvent(p_event);
        // Unlike the other two kinds, text gets the press wherever it falls, also outside the
        // canvas.
        s->textItem()->editor()->mousePressEvent(this, &mapped);
        break;
    }
    case 2:
        if (!inside)
            return;
        if (p_event->button() == Qt::LeftButton) {
            // From now on mouseMoveEvent extends this stroke, until the left button is released.
            m_drawing = true;
            s->beginStroke(at);
        } else if (p_event->button() == Qt::RightButton) {
            s->clearStrokes();
        }
        p_event->accept();
        break;
    case 0:
        if (!inside)
            return;
        if (p_event->button() == Qt::LeftButton)
            loadImage();
        else if (p_event->button() == Qt::RightButton)
            s->clearImage();
        p_event->accept();
        break;
    default:
        break;
    }
}

void VyPDFSignTemplateEditorGraphicsView::mouseReleaseEvent(QMouseEvent *p_event)
{
    QGraphicsView::mouseReleaseEvent(p_event);
    VyPDFSignTemplateEditorGraphicsScene *s = signScene();
    // Done for every kind, so that no stroke stays open if the type changes in between.
    if (p_event->button() == Qt::LeftButton)
        m_drawing = false;
    if (s && s->type() == 1) {
        QMouseEvent mapped = sceneEvent(p_event);
        s->textItem()->editor()->mouseReleaseEvent(this, &mapped, true);
    }
}

void VyPDFSignTemplateEditorGraphicsView::mouseDoubleClickEvent(QMouseEvent *p_event)
{
    QGraphicsView::mouseDoubleClickEvent(p_event);
    VyPDFSignTemplateEditorGraphicsScene *s = signScene();
    if (s && s->type() == 1) {
        QMouseEvent mapped = sceneEvent(p_event);
        s->textItem()->editor()->mouseDoubleClickEvent(this, &mapped);
    }
}

void VyPDFSignTemplateEditorGraphicsView::mouseMoveEvent(QMouseEvent *p_event)
{
    QGraphicsView::mouseMoveEvent(p_event);
    VyPDFSignTemplateEditorGraphicsScene *s = signScene();
    if (!s)
        return;
    if (s->type() == 1) {
        QMouseEvent mapped = sceneEvent(p_event);
        s->textItem()->editor()->mouseMoveEvent(this, &mapped);
        return;
    }
    const QPointF at = mapToScene(p_event->pos());
    // Leaving the canvas with the button held only pauses the stroke. On the way back in, the next
    // point is joined to the last one kept by a straight line.
    if (s->type() == 2 && m_drawing && (p_event->buttons() & Qt::LeftButton) && s->sceneRect().contains(at)) {
        s->extendStroke(at);
        p_event->accept();
    }
}

void VyPDFSignTemplateEditorGraphicsView::keyPressEvent(QKeyEvent *p_event)
{
    // The base class sees the key first, and the text editor then gets the same event whatever the
    // base class did with it.
    QGraphicsView::keyPressEvent(p_event);
    VyPDFSignTemplateEditorGraphicsScene *s = signScene();
    if (s && s->type() == 1)
        s->textItem()->editor()->keyPressEvent(this, p_event);
}

void VyPDFSignTemplateEditorGraphicsView::keyReleaseEvent(QKeyEvent *p_event)
{
    // The text editor acts on presses only.
    QGraphicsView::keyReleaseEvent(p_event);
}

void VyPDFSignTemplateEditorGraphicsView::loadImage()
{
    const QString path = VyPDFImageTool::getOpenImageFileName(this);
    // A dialog that is closed without a choice, like a file that gives no image below, leaves the
    // earlier image in place.
    if (path.isEmpty())
        return;
    bool cancelled = false;
    const QImage image = VyPDFImageTool::loadImageFile(this, path, QSizeF(), QString(), &cancelled);
    if (image.isNull())
        return;
    if (VyPDFSignTemplateEditorGraphicsScene *s = signScene())
        s->setImage(path, image);
}

// ---------------------------------------------------------------------------
// The editor

void VyPDFSignTemplateEditor::showModal(QWidget *p_parent)
{
    // Both blockers have to live until the modal window is done, so they are declared ahead of it
    // and end with this method.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    VyCustomTitlebarWindow *window = newModalToolWindow(p_parent, tr("Create Sign Template"), true);
    execModalTitlebarWindow(window, new VyPDFSignTemplateEditor(window));
}

QString VyPDFSignTemplateEditor::defaultName(const VyPDFSignTemplateList *p_list)
{
    // Takes the lowest free number: with Sign1 and Sign3 in the list the result is Sign2. Without
    // a list it is Sign1.
    for (int n = 1;; ++n) {
        const QString name = tr("Sign") + QString::number(n);
        if (!p_list || !p_list->contains(name))
            return name;
    }
}

VyPDFSignTemplateEditor::VyPDFSignTemplateEditor(QWidget *p_parent) : QWidget(p_parent)
{
    setObjectName(QStringLiteral("VyPDFSignTemplateEditor"));
    // Gives the window its first size. onFirstShown lifts the limit again, so that the user can
    // make it smaller.
    setMinimumSize(700, 400);
    // The unit serves as an index into the unit boxes, so a setting out of range is brought back
    // into it.
    m_unit = qBound(0, vyUserLengthUnit(), VyLengthUnitCount - 1);
    // The font id must be known before buildRibbon, which shows the face in the font box. Without
    // any face it stays empty, and createTemplate then refuses a text sign.
    if (const VyFTFontDBFace *face = defaultFace())
        m_fontId = face->fontId();
    const double s = screenScale();

    // Each edit starts the 250 milliseconds over, so typing several digits resizes the canvas
    // once, after the last of them.
    m_sizeChangedTimer.setSingleShot(true);
    m_sizeChangedTimer.setInterval(250);
    connect(&m_sizeChangedTimer, &QTimer::timeout, this, &VyPDFSignTemplateEditor::onSizeChangedTimerTimeout);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_ribbon = new VyRibbonMenu(this);
    m_ribbon->closeDocumentButton()->hide();
    layout->addWidget(m_ribbon);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    layout->addLayout(row, 1);
    m_view = new VyPDFSignTemplateEditorGraphicsView(this);
    m_scene = new VyPDFSignTemplateEditorGraphicsScene(m_view, s);
    m_view->setScene(m_scene);
    row->addWidget(m_view, 1);
    // The panel is at least 200 pixels wide and as wide as its rows need,
    // so that the size spin boxes and units show whole.
    auto *panel = new QWidget(this);
    panel->setMinimumWidth(200);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    buildSidePanel(panel);
    row->addWidget(panel);
    buildRibbon();

    m_scene->setColor(m_color);
    // The editor keeps the stroke width in points, the scene wants pixels.
    m_scene->setPenWidth(s * m_strokeWidth);
    m_scene->textItem()->setTextFace(faceOf(m_fontId));
    m_scene->textItem()->setTextSize(m_fontSize);
    // Setting the face and size reformats the document after the text item cleared its mark, so it
    // is cleared once more.
    m_scene->textItem()->editor()->clearDocumentModified();
    // Called directly and not through the timer, so that the canvas has its size before the window
    // shows.
    m_scene->setCanvasSize(m_sizePt);
}

VyPDFSignTemplateEditor::~VyPDFSignTemplateEditor()
{
    // A size change that is still waiting is dropped, as the scene is about to go.
    m_sizeChangedTimer.stop();
}

void VyPDFSignTemplateEditor::buildRibbon()
{
    m_ribbon->addTab(QStringLiteral("tool"), tr("Tools"));
    VyRibbonTab *tab = m_ribbon->tab(QStringLiteral("tool"));
    tab->addCategory(QStringLiteral("type"), tr("Type"));
    tab->addCategory(QStringLiteral("text"), tr("Text"));
    tab->addCategory(QStringLiteral("style"), tr("Style"));

    struct Kind
    {
        const char *icon;
        QString text, tooltip, help;
        int type;
    };
    // The number that ends each entry is the type used by the scene and by createTemplate, and it
    // equals VyPDFSignTemplate::Type: 2 for strokes, 1 for text, 0 for an image. The order here is
    // only that of the buttons.
    const Kind kinds[] = {
            {":img/sign_edit/sign_from_vector.svg", tr("Freehand sign"), tr("Freehand sign"),
             tr("Draw strokes as a sign.\n\nLeft click and drag to draw.\nRight click to clear all drawn."), 2},
            {":img/sign_edit/sign_from_text.svg", tr("Text sign"), tr("Text"), tr("Input text as sign."), 1},
            {":img/sign_edit/sign_from_image.svg", tr("Image sign"), tr("Image sign"),
             tr("Load an image with a sign.\n\nLeft click to insert an image from file.\nRight click to clear an "
                "image."),
             0},
    };
    for (const Kind &kind : kinds) {
        auto *button = new VyRibbonToolButton(this, VyRibbonItem::Small | VyRibbonItem::Large);
        button->setCheckable(true);
        button->setIcon(loadIcon(QString::fromLatin1(kind.icon)));
        button->setText(kind.text);
        button->setToolTip(kind.tooltip);
        button->setWhatsThis(kind.help);
        button->setProperty(s_typeProperty, kind.type);
        button->setChecked(kind.type == m_type);
        applyWidgetTooltipTable(button, QKeySequence());
        connect(button, &QToolButton::clicked, this, &VyPDFSignTemplateEditor::onSignTypeButtonClicked);
        tab->category(QStringLiteral("type"))->content()->addItem(button);
        m_typeButtons.append(button);
    }

    QList<const VyFTFontDBFace *> handwritten;
    VyFTLibrary *library = VyFTLibrary::instance();
    if (VyFTFontDatabase *database = library ? library->database() : nullptr)
        for (const VyFTFontDBFace *face : database->handwrittenFaces())
            handwritten.append(face);
    m_textFormat = new VyTextFormatWOCCustomRibbonItem(this, false, false, false, handwritten);
    if (const VyFTFontDBFace *face = faceOf(m_fontId))
        m_textFormat->setFontFace(face, false);
    // The start values go in before the signals are connected, here and for the colour and the
    // width below, so that building the ribbon does not run the slots.
    m_textFormat->setFontSize(m_fontSize);
    connect(m_textFormat, &VyTextFormatWOCCustomRibbonItem::sFontFaceChanged, this,
            &VyPDFSignTemplateEditor::onTextFontFaceChanged);
    connect(m_textFormat, &VyTextFormatWOCCustomRibbonItem::sFontSizeChanged, this,
            &VyPDFSignTemplateEditor::onTextFontSizeChanged);
    tab->category(QStringLiteral("text"))->content()->addItem(m_textFormat);

    m_colorButton = new VyColorPickMenuWOCCustomRibbonToolButton(
            this, VyRibbonItem::Small | VyRibbonItem::Large, QStringLiteral(":img/menu/comment_stroke_color.svg"),
            QString(), tr("Color"), tr("Color of strokes or text."), 3, Qt::red, 5, 3);
    m_colorButton->setPossibleColorTypes(VyPDFColorTypeColor);
    m_colorButton->setColor(VyPDFColorTypeColor, m_color);
    connect(m_colorButton, &VyColorPickMenuWOCCustomRibbonToolButton::sPickedColorChanged, this,
            &VyPDFSignTemplateEditor::onColorPicked);
    tab->category(QStringLiteral("style"))->content()->addItem(m_colorButton);
    m_strokeWidthItem = new VyStrokeWidthWOCCustomRibbonItem(this, 1.5);
    m_strokeWidthItem->setStrokeWidth(m_strokeWidth);
    connect(m_strokeWidthItem, &VyStrokeWidthWOCCustomRibbonItem::sStrokeWidthChanged, this,
            &VyPDFSignTemplateEditor::onStrokeWidthChanged);
    tab->category(QStringLiteral("style"))->content()->addItem(m_strokeWidthItem);
}

void VyPDFSignTemplateEditor::buildSidePanel(QWidget *p_panel)
{
    auto *column = new QVBoxLayout(p_panel);
    column->setContentsMargins(5, 5, 5, 5);
    column->setSpacing(3);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    column->addLayout(grid);

    m_nameEdit = new QLineEdit(defaultName(signTemplates()), p_panel);
    m_nameEdit->setMaxLength(32);
    connect(m_nameEdit, &QLineEdit::textEdited, this, &VyPDFSignTemplateEditor::onNameLineEditTextEdited);
    grid->addWidget(new QLabel(tr("Name:"), p_panel), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1, 1, 2);

    // Makes one row of label, number and unit, and hands the two controls back through the
    // pointers, as width and height need the same setup.
    auto sizeRow = [&](int p_row, const QString &p_label, QDoubleSpinBox **p_spin, QComboBox **p_unit) {
        auto *spin = new QDoubleSpinBox(p_panel);
        spin->setAlignment(Qt::AlignRight);
        spin->setDecimals(4);
        // The range holds for whichever unit is shown and reaches far beyond what a sign may
        // measure. The real limit is tested in createTemplate.
        spin->setRange(0, 10000000);
        auto *unit = new QComboBox(p_panel);
        // Units are added in number order, so that a box's index is the unit itself. setUnit and
        // showSize depend on that.
        for (int u = 0; u < VyLengthUnitCount; ++u)
            unit->addItem(lengthUnitName(u));
        unit->setCurrentIndex(m_unit);
        grid->addWidget(new QLabel(p_label, p_panel), p_row, 0);
        grid->addWidget(spin, p_row, 1);
        grid->addWidget(unit, p_row, 2);
        *p_spin = spin;
        *p_unit = unit;
    };
    sizeRow(1, tr("Width:"), &m_widthSpin, &m_widthUnit);
    sizeRow(2, tr("Height:"), &m_heightSpin, &m_heightUnit);
    // Fills in the start size before the signals are connected.
    showSize();
    connect(m_widthSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &VyPDFSignTemplateEditor::onWidthDoubleSpinBoxValueChanged);
    connect(m_heightSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &VyPDFSignTemplateEditor::onHeightDoubleSpinBoxValueChanged);
    connect(m_widthUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFSignTemplateEditor::onWidthComboboxCurrentIndexChanged);
    connect(m_heightUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFSignTemplateEditor::onHeightComboboxCurrentIndexChanged);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char *p_icon, const QString &p_text, const QString &p_help) {
        auto *b = new QPushButton(loadIcon(QString::fromLatin1(p_icon)), p_text, p_panel);
        b->setIconSize(QSize(24, 24));
        b->setToolTip(p_text);
        b->setWhatsThis(p_help);
        applyWidgetTooltipTable(b, QKeySequence());
        buttons->addWidget(b);
        return b;
    };
    m_addButton = button(":img/misc/checkbox_tick.svg", tr("Add"),
                         tr("Add the created sign to the list of templates. Afterwards this editor window is "
                            "closed."));
    m_cancelButton = button(":img/misc/close.svg", tr("Discard"),
                            tr("Discard the created sign and do NOT add it to the template list. Afterwards this "
                               "editor window is closed."));
    connect(m_addButton, &QPushButton::clicked, this, &VyPDFSignTemplateEditor::onAddButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &VyPDFSignTemplateEditor::onCancelButtonClicked);
    column->addLayout(buttons);
}

void VyPDFSignTemplateEditor::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    // Show events come again, for example after the window was minimised, but the first setup must
    // run once.
    if (m_firstShown)
        return;
    m_firstShown = true;
    // A timer of 0 waits until control is back in the event loop, when this show event has been
    // dealt with.
    QTimer::singleShot(0, this, &VyPDFSignTemplateEditor::onFirstShown);
}

void VyPDFSignTemplateEditor::onFirstShown()
{
    setMinimumSize(0, 0);
    m_ribbon->clickTabButton(QStringLiteral("tool"));
}

void VyPDFSignTemplateEditor::onSignTypeButtonClicked()
{
    // The sender is known only while a signal is being delivered, so a direct call does nothing.
    QObject *button = sender();
    if (!button)
        return;
    const QVariant type = button->property(s_typeProperty);
    if (type.isValid() && type.toInt() != m_type && type.toInt() >= 0 && type.toInt() <= 2) {
        m_type = type.toInt();
        m_scene->setType(m_type);
    }
    // A checkable button toggles itself on a click, so clicking the active kind would leave none
    // checked. Setting all of them from m_type keeps exactly one checked.
    for (VyRibbonToolButton *kind : m_typeButtons)
        kind->setChecked(kind->property(s_typeProperty).toInt() == m_type);
}

void VyPDFSignTemplateEditor::onNameLineEditTextEdited(const QString &) { }

void VyPDFSignTemplateEditor::setUnit(int p_unit)
{
    // A combo box reports -1 when it has no current entry.
    if (p_unit < 0 || p_unit >= VyLengthUnitCount)
        return;
    // The size in points does not change, only the unit it is shown in, and both rows take the
    // same unit.
    m_unit = p_unit;
    showSize();
}

void VyPDFSignTemplateEditor::showSize()
{
    // The spin boxes round to four decimals and report the new value. Without the flag their slots
    // would turn that rounded number back into points, so that merely switching units would shift
    // the size and start the timer.
    m_showingSize = true;
    m_widthSpin->setValue(convertLength(m_sizePt.width(), VyLengthUnitPoint, m_unit));
    m_heightSpin->setValue(convertLength(m_sizePt.height(), VyLengthUnitPoint, m_unit));
    {
        // The boxes' signals lead to setUnit and from there back here, so they are held back while
        // both are set.
        const QSignalBlocker widthBlocker(m_widthUnit), heightBlocker(m_heightUnit);
        m_widthUnit->setCurrentIndex(m_unit);
        m_heightUnit->setCurrentIndex(m_unit);
    }
    m_showingSize = false;
}

void VyPDFSignTemplateEditor::onWidthComboboxCurrentIndexChanged(int p_index)
{
    setUnit(p_index);
}

void VyPDFSignTemplateEditor::onHeightComboboxCurrentIndexChanged(int p_index)
{
    setUnit(p_index);
}

void VyPDFSignTemplateEditor::onWidthDoubleSpinBoxValueChanged(double p_value)
{
    if (m_showingSize)
        return;
    // Points are what is kept, whatever unit the box shows; the canvas follows when the timer runs
    // out.
    m_sizePt.setWidth(convertLength(p_value, m_unit, VyLengthUnitPoint));
    m_sizeChangedTimer.start();
}

void VyPDFSignTemplateEditor::onHeightDoubleSpinBoxValueChanged(double p_value)
{
    if (m_showingSize)
        return;
    m_sizePt.setHeight(convertLength(p_value, m_unit, VyLengthUnitPoint));
    m_sizeChangedTimer.start();
}

void VyPDFSignTemplateEditor::onSizeChangedTimerTimeout()
{
    m_scene->setCanvasSize(m_sizePt);
}

void VyPDFSignTemplateEditor::onColorPicked(VyPDFColorType p_type, QColor p_color)
{
    // Other colour types carry no colour for the sign, so the one chosen before stays.
    if (p_type != VyPDFColorTypeColor)
        return;
    m_color = p_color;
    m_scene->setColor(p_color);
}

void VyPDFSignTemplateEditor::onStrokeWidthChanged(double p_width)
{
    m_strokeWidth = p_width;
    // A width of 1.5 points at a scale of 2 gives a pen of 3 pixels.
    m_scene->setPenWidth(screenScale() * p_width);
}

void VyPDFSignTemplateEditor::onTextFontFaceChanged(const VyFTFontDBFace *p_face)
{
    m_scene->textItem()->setTextFace(p_face);
    // The template stores the id and not the face pointer. Without a face the id is empty, which
    // createTemplate reports as an invalid font.
    m_fontId = p_face ? p_face->fontId() : QByteArray();
}

void VyPDFSignTemplateEditor::onTextFontSizeChanged(double p_size)
{
    m_scene->textItem()->setTextSize(p_size);
    m_fontSize = p_size;
}

// Gives either a template or an error text, never both. The tests run in order and the first that
// fails decides the message, with name and size checked ahead of what belongs to the kind. Nothing
// in the editor, the scene or the list is changed, so it can be called again after the user
// corrects something.
std::unique_ptr<VyPDFSignTemplate> VyPDFSignTemplateEditor::createTemplate(QString *p_error) const
{
    QString error;
    std::unique_ptr<VyPDFSignTemplate> made;
    const QString name = m_nameEdit->text();
    const VyPDFSignTemplateList *list = signTemplates();
    if (name.isEmpty()) {
        error = tr("The name of the sign template can not be empty.");
    } else if (list && list->contains(name)) {
        error = tr("A sign template with this name already exist.");
    } else if (!usableSize(m_sizePt) || m_sizePt.width() > VyPDFSignInteractable::MaxSignExtent
               || m_sizePt.height() > VyPDFSignInteractable::MaxSignExtent) {
        // A larger sign could be placed but never selected again.
        error = tr("The current width and height of the sign template is invalid.");
    } else if (m_type == 1) {
        // Only the plain characters are taken; face, size and colour come from the editor's own
        // values, which applyTextFormat has given to the whole text.
        const QString text = m_scene->textItem()->editor()->document()->toPlainText();
        // A fully transparent sign could not be seen. An image has no use for the colour, so its
        // branch does not test it.
        if (m_color.alpha() == 0)
            error = tr("The current color of the sign template is invalid.");
        else if (m_fontId.isEmpty())
            error = tr("The current font is invalid");
        else if (!(m_fontSize > 0))
            error = tr("The current font size is invalid");
        else if (text.isEmpty())
            error = tr("No text has been entered.");
        if (error.isEmpty()) {
            auto sign = std::make_unique<VyPDFTextSignTemplate>(name);
            sign->setSize(m_sizePt);
            sign->setFontData(m_fontId);
            sign->setFontSize(m_fontSize);
            sign->setColor(m_color);
            sign->setText(text);
            made = std::move(sign);
        }
    } else if (m_type == 2) {
        // The strokes are already in points from the canvas's top left with y downwards, which is
        // the form the template keeps, so they go over without conversion.
        const QList<QList<QPointF>> &strokes = m_scene->strokes();
        if (m_color.alpha() == 0)
            error = tr("The current color of the sign template is invalid.");
        else if (!(m_strokeWidth > 0))
            error = tr("The stroke width of the sign template must be greater zero.");
        else if (strokes.isEmpty())
            error = tr("No strokes has been drawn.");
        if (error.isEmpty()) {
            auto sign = std::make_unique<VyPDFVectorSignTemplate>(name);
            sign->setSize(m_sizePt);
            sign->setColor(m_color);
            sign->setStrokeWidth(m_strokeWidth);
            sign->setStrokes(strokes);
            made = std::move(sign);
        }
    } else {
        // The pixel size was noted when the image was loaded; the file is not opened again here.
        // The template gets the path and this size, not the picture.
        const QSize pixels = m_scene->imagePixelSize();
        if (m_scene->imagePath().isEmpty())
            error = tr("No image has been added as a sign.");
        else if (!pixels.isValid() || pixels.isEmpty())
            error = tr("The sign image has an invalid size.");
        if (error.isEmpty()) {
            auto sign = std::make_unique<VyPDFImageSignTemplate>(name);
            sign->setSize(m_sizePt);
            sign->setImagePath(m_scene->imagePath());
            sign->setImageSize(pixels);
            made = std::move(sign);
        }
    }
    // Written on success as well, so that the caller's text is then empty and can be tested by
    // itself.
    if (p_error)
        *p_error = error;
    return made;
}

bool VyPDFSignTemplateEditor::addTemplate()
{
    QString error;
    std::unique_ptr<VyPDFSignTemplate> made = createTemplate(&error);
    VyPDFSignTemplateList *list = signTemplates();
    // A null result already has its error text. Otherwise add takes the template over, and it
    // fails without a list or if the name has been taken.
    if (made && (!list || !list->add(made)))
        error = tr("The sign template could not be added.");
    if (!error.isEmpty()) {
        VyUserPrompts::error(this, error);
        // The window stays open with everything entered, so that the user can correct it and press
        // Add again.
        return false;
    }
    return true;
}

void VyPDFSignTemplateEditor::onAddButtonClicked()
{
    // The window closes only when the template is in the list.
    if (addTemplate())
        closeHostTitlebarWindow(this);
}

void VyPDFSignTemplateEditor::onCancelButtonClicked()
{
    closeHostTitlebarWindow(this);
}
