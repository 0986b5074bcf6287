/*
 * Implements the surface on which a stamp template is designed. The scene stacks a background area
 * and three outline items, which setLayer fills with built layers, below the text items added to
 * it; fillTemplate reads outlines and texts back and turns canvas pixels into points. Text items
 * take their size while painting and use the scene rectangle both to clip themselves and to bound
 * their position, so they depend on setStampSize having set it. Selection changes leave the scene
 * as a signal carrying the text and its format, and the view turns the Delete key into
 * deleteSelectedItems.
 */
#include "VyPDFStampTemplateEditorCanvas.h"

#include "VyPDFStampTemplate.h"
#include "VyStampShape.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyTextDocument.h"

#include "VyApplication.h"

#include <QCursor>
#include <QGraphicsPathItem>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// Without an application the factor is 1.0, as in inverseDpiScale, so the two stay inverse and
// positions survive the way from canvas to template.
double dpiScale()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->dpiScale() : 1.0;
}

double inverseDpiScale()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->inverseDpiScale() : 1.0;
}

// The look of an empty outline: nothing drawn, a one-pixel solid pen with
// square caps and bevel joins once it gets a colour.
QGraphicsPathItem *newOutlineItem(QGraphicsScene *p_scene)
{
    QPen pen(Qt::transparent, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QGraphicsPathItem *item = p_scene->addPath(QPainterPath(), pen, QBrush(Qt::transparent));
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    item->setFlag(QGraphicsItem::ItemIsMovable, false);
    return item;
}

bool showsSomething(const QGraphicsPathItem *p_item)
{
    // The path is tested first because an empty layer from buildOutline carries a default QPen,
    // which is solid black and one wide and would count as visible below.
    if (p_item->path().isEmpty())
        return false;
    const QPen pen = p_item->pen();
    // Width 0 counts as hidden here, although Qt draws such a pen as a hairline: outlinePen uses
    // it for a stroke that is switched off.
    const bool stroked = pen.style() != Qt::NoPen && pen.widthF() > 0 && pen.color().alpha() > 0;
    return stroked || (p_item->brush().style() != Qt::NoBrush && p_item->brush().color().alpha() > 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Text item

VyPDFStampTemplateEditorTextDocumentGraphicsItem::VyPDFStampTemplateEditorTextDocumentGraphicsItem(
        const QString &p_text, const QString &p_shownText, const VyTextCharFormat &p_format)
    : QGraphicsRectItem(nullptr), m_document(std::make_unique<VyTextDocument>()), m_text(p_text),
      m_shownText(p_shownText)
{
    // Without ItemSendsGeometryChanges Qt would not report position changes to itemChange, and the
    // box could be dragged out of the stamp.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setPen(QPen(Qt::transparent));
    setBrush(QBrush(Qt::transparent));
    setCursor(Qt::PointingHandCursor);
    m_document->setSizeMode(VyTextDocument::FitContent);
    m_document->setRenderMode(0);
    m_document->setTabStopDistance(30.0);
    m_document->setVerticalTextAlignment(VyTextAlignTop);
    m_document->setPlainText(p_shownText);
    m_document->setCharFormatAll(p_format);
}

// Defined here, where VyTextDocument is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete the document.
VyPDFStampTemplateEditorTextDocumentGraphicsItem::~VyPDFStampTemplateEditorTextDocumentGraphicsItem() = default;

VyTextCharFormat VyPDFStampTemplateEditorTextDocumentGraphicsItem::charFormat() const
{
    return m_document->firstCharFormat();
}

void VyPDFStampTemplateEditorTextDocumentGraphicsItem::paint(QPainter *p_painter,
                                                             const QStyleOptionGraphicsItem *p_option,
                                                             QWidget *p_widget)
{
    // Pen and brush are transparent, so the base class adds nothing visible except the frame of a
    // selected item.
    QGraphicsRectItem::paint(p_painter, p_option, p_widget);
    // The layout has to be current before the size is read. The size comes in points and is
    // multiplied by the same scale as the painting below, so box and text agree.
    m_document->updateLayout(false);
    const double scale = dpiScale();
    const QSizeF size = m_document->sizePt() * scale;
    const QRectF box(rect().topLeft(), size);
    const QRectF current = rect();
    // setRect causes another repaint, so it is called only when the box really changed.
    // qFuzzyCompare is relative and useless near zero; adding 1 to both sides makes values such as
    // 0 and a tiny rounding error compare as equal.
    if (!qFuzzyCompare(current.x() + 1, box.x() + 1) || !qFuzzyCompare(current.y() + 1, box.y() + 1)
        || !qFuzzyCompare(current.width() + 1, box.width() + 1)
        || !qFuzzyCompare(current.height() + 1, box.height() + 1))
        setRect(box);
    p_painter->save();
    // The scene rectangle is brought into item coordinates, since the painter works in those. The
    // surrounding save and restore keep the clip from reaching items painted later.
    if (scene())
        p_painter->setClipRect(mapRectFromScene(scene()->sceneRect()), Qt::IntersectClip);
    m_document->paint(p_painter, QTransform::fromScale(scale, scale), nullptr, -1);
    p_painter->restore();
}

QVariant VyPDFStampTemplateEditorTextDocumentGraphicsItem::itemChange(GraphicsItemChange p_change,
                                                                      const QVariant &p_value)
{
    // The value returned here replaces the requested position. On a 200 x 100 stamp a drag to
    // (250, -10) ends at (200, 0). An item that is not yet in a scene has no limits, so a position
    // set before adding it is taken as it is.
    if (p_change == ItemPositionChange && scene()) {
        const QRectF area = scene()->sceneRect();
        const QPointF wanted = p_value.toPointF();
        if (!area.contains(wanted))
            return QPointF(qBound(area.left(), wanted.x(), area.right()),
                           qBound(area.top(), wanted.y(), area.bottom()));
    }
    return QGraphicsRectItem::itemChange(p_change, p_value);
}

// ---------------------------------------------------------------------------
// Scene

VyPDFStampTemplateEditorGraphicsScene::VyPDFStampTemplateEditorGraphicsScene(QObject *p_parent)
    : QGraphicsScene(p_parent)
{
    setBackgroundBrush(QBrush(Qt::gray));
    m_stampArea = addRect(sceneRect(), QPen(Qt::transparent),
                          QBrush(QPixmap(QStringLiteral(":/img/img_edit/checkerboard_brush.png"))));
    // Items of equal z value stack in the order they are added: the lines lie above the shape, and
    // texts added later lie above all of them.
    m_shape = newOutlineItem(this);
    m_innerLine = newOutlineItem(this);
    m_outerLine = newOutlineItem(this);
    connect(this, &QGraphicsScene::selectionChanged, this,
            &VyPDFStampTemplateEditorGraphicsScene::onItemSelectionChanged);
}

VyPDFStampTemplateEditorGraphicsScene::~VyPDFStampTemplateEditorGraphicsScene()
{
    blockSignals(true);
    // This also deletes the four items made in the constructor, so their member pointers are
    // invalid from here on.
    clear();
}

void VyPDFStampTemplateEditorGraphicsScene::setLayer(QGraphicsPathItem *p_item, const VyStampShapeLayer &p_layer)
{
    p_item->setPath(p_layer.path);
    p_item->setPen(p_layer.pen);
    p_item->setBrush(p_layer.brush);
}

void VyPDFStampTemplateEditorGraphicsScene::setStampSize(const QSize &p_size)
{
    // The scene rectangle and the visible area must stay equal: texts are clipped and bounded by
    // the first, while the user sees the second.
    const QRectF area(0, 0, p_size.width(), p_size.height());
    setSceneRect(area);
    m_stampArea->setRect(area);
}

void VyPDFStampTemplateEditorGraphicsScene::deleteSelectedItems()
{
    // Works on a copy of the selection, because each removal shrinks the real one and makes the
    // scene emit selectionChanged while the loop is still running.
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        // removeItem hands ownership back to the caller, hence the delete that follows.
        removeItem(item);
        delete item;
    }
}

QList<VyPDFStampTemplateEditorTextDocumentGraphicsItem *> VyPDFStampTemplateEditorGraphicsScene::textItems() const
{
    QList<VyPDFStampTemplateEditorTextDocumentGraphicsItem *> texts;
    const QList<QGraphicsItem *> all = items(Qt::AscendingOrder);
    for (QGraphicsItem *item : all)
        if (item->type() == VyPDFStampTemplateEditorTextDocumentGraphicsItem::Type)
            texts << static_cast<VyPDFStampTemplateEditorTextDocumentGraphicsItem *>(item);
    return texts;
}

bool VyPDFStampTemplateEditorGraphicsScene::isEmpty() const
{
    return !showsSomething(m_shape) && !showsSomething(m_innerLine) && !showsSomething(m_outerLine)
           && textItems().isEmpty();
}

void VyPDFStampTemplateEditorGraphicsScene::fillTemplate(VyPDFStampTemplate &p_template) const
{
    const double scale = inverseDpiScale();
    QList<VyPDFStampTemplateShape> shapes;
    // All three shapes are written even when an outline is empty, so a shape's place in the list
    // tells which outline it is.
    for (const QGraphicsPathItem *item : {m_shape, m_outerLine, m_innerLine})
        shapes << VyStampShape::shapeFromLayer({item->path(), item->pen(), item->brush()}, scale);
    p_template.setShapes(shapes);

    QList<VyPDFStampTemplateText> texts;
    const QList<VyPDFStampTemplateEditorTextDocumentGraphicsItem *> items = textItems();
    for (const VyPDFStampTemplateEditorTextDocumentGraphicsItem *item : items) {
        const VyTextCharFormat format = item->charFormat();
        const VyFTFaceHandle *handle = format.faceHandle();
        // Without a face there is no font id to store, so the text is left out of the template.
        if (!handle || !handle->face())
            continue;
        VyPDFStampTemplateText text;
        // Only the position is scaled back to points. The font size is copied unchanged, because
        // the canvas scale is applied to the document at painting and never enters its format.
        text.position = item->pos() * scale;
        text.text = item->text();
        text.fontId = handle->face()->fontId();
        text.size = format.size();
        text.color = format.color();
        texts << text;
    }
    p_template.setTexts(texts);
}

void VyPDFStampTemplateEditorGraphicsScene::onItemSelectionChanged()
{
    // Runs on every selection change, including those caused by deleteSelectedItems. An emptied
    // selection emits nothing; with several items selected only the first one returned counts, and
    // Qt promises no particular order for that list.
    const QList<QGraphicsItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    QGraphicsItem *first = selected.first();
    if (first->type() == VyPDFStampTemplateEditorTextDocumentGraphicsItem::Type) {
        auto *text = static_cast<VyPDFStampTemplateEditorTextDocumentGraphicsItem *>(first);
        emit sSelectedTextDocumentChanged(text, text->charFormat());
    } else {
        emit sSelectedTextDocumentChanged(nullptr, VyTextCharFormat());
    }
}

// ---------------------------------------------------------------------------
// View

VyPDFStampTemplateEditorGraphicsView::VyPDFStampTemplateEditorGraphicsView(QWidget *p_parent) : QGraphicsView(p_parent)
{
    setRenderHint(QPainter::Antialiasing, true);
    setFrameShape(QFrame::NoFrame);
}

void VyPDFStampTemplateEditorGraphicsView::keyPressEvent(QKeyEvent *p_event)
{
    // The scene and its focused item see the key first; Delete then removes the selection whether
    // or not they accepted it.
    QGraphicsView::keyPressEvent(p_event);
    if (p_event->key() == Qt::Key_Delete)
        if (auto *canvas = qobject_cast<VyPDFStampTemplateEditorGraphicsScene *>(scene()))
            canvas->deleteSelectedItems();
}
