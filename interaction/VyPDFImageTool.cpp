/*
 * Places picture files on a page as image objects and lets the user move, reshape, replace,
 * recompress, edit and delete such objects. When a drawing ends, placeImage loads the file, builds
 * the object and inserts it, and the new object is handed on as the selection. The interactable
 * derives its grips from the object's matrix; a drag changes just the grips, and the matrix, page
 * content and report follow when it ends. New pixels from a file, a compression change or the
 * editor all go through storeImage. Engine calls run under VyPDFEngineLocker, which is taken again
 * in nested calls, while message boxes are opened outside those scopes.
 */
#include "VyPDFImageTool.h"

#include "VyPDFImageEditorInterface.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFFrameOutline.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyUserPrompts.h"

#include "VyGeometry.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFImageHelper.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyReport.h"

#include <fpdf_pageobj.h>
#include <vypdf_engine.h>

#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPair>
#include <QSet>

#include <cmath>

namespace {

// Inches per metre: the resolution of a QImage is kept in dots per metre.
constexpr double s_inchesPerMetre = 39.37007874015748;

double degreesOf(const QPointF &p_vector)
{
    // The result lies between -180 and 180, counted from the x axis towards the y axis; a zero
    // vector gives 0.
    return std::atan2(p_vector.y(), p_vector.x()) * 180.0 / M_PI;
}

double signOfValue(double p_value)
{
    // Zero counts as positive, so a grip exactly level with its anchor still gets a definite side.
    return p_value < 0 ? -1.0 : 1.0;
}

QPolygonF rotatedPolygon(const QPolygonF &p_polygon, double p_degrees, const QPointF &p_centre = QPointF())
{
    // With the default centre the turn is about the coordinate origin. Turning by an angle and
    // later by its negative cancels out, which dragHandle uses to work in an upright frame.
    QPolygonF out;
    for (const QPointF &p : p_polygon)
        out << p_centre + vyRotated(p - p_centre, p_degrees);
    return out;
}

// The eleven grip positions of an image quad Q0..Q3.
QPolygonF gripOutline(const QPolygonF &p_quad)
{
    // Q0 is the top left, Q1 the bottom left, Q2 the bottom right and Q3 the top right of the
    // picture. The outline puts them at indexes 0, 2, 4 and 6, the edge middles at 1, 3, 5 and 7
    // and the rotate grip at 8; 9 and 10 repeat 7 and 0. Q3 itself is not read: the result is a
    // rectangle built from the left and bottom sides.
    return buildRotatedFrameOutlineWithMidpoints(p_quad[0], p_quad[2] - p_quad[1], p_quad[1] - p_quad[0],
                                                 vyLength(p_quad[2] - p_quad[1]), vyLength(p_quad[1] - p_quad[0]));
}

// The resolution of a picture in dots per inch, 72 where it has none.
QPointF dpiOf(const QImage &p_image)
{
    // 11811 dots per metre come out as about 300 dpi. Each axis falls back to 72 on its own, which
    // also keeps the divisions in naturalSize from meeting a zero.
    const double x = p_image.dotsPerMeterX() / s_inchesPerMetre;
    const double y = p_image.dotsPerMeterY() / s_inchesPerMetre;
    return QPointF(x > 0 ? x : 72, y > 0 ? y : 72);
}

QString imageSizeText(const QImage &p_image)
{
    return VyPDFImageTool::tr("Invalid image size")
           + QStringLiteral(": %1x%2").arg(p_image.width()).arg(p_image.height());
}

void showError(QWidget *p_parent, const QString &p_text)
{
    VyUserPrompts::message(p_parent, VyPDFImageTool::tr("Error"), p_text, VyMessageBox::Ok, VyMessageBox::Error);
}

VYPDF_OBJECTHOLDER asHolder(FPDF_PAGE p_page)
{
    // For objects that lie directly on a page, the page itself is the holder.
    return reinterpret_cast<VYPDF_OBJECTHOLDER>(p_page);
}

} // namespace

// ---- Image tool ---------------------------------------------------------------------

VyPDFImageTool::VyPDFImageTool(VyPDFDocumentView *p_view) : VyPDFAreaDrawingTool(Id, p_view) { }

QString VyPDFImageTool::getOpenImageFileName(QWidget *p_parent)
{
    // An empty string stands for both a missing parent and a cancelled dialog; callers stop on
    // either.
    if (!p_parent)
        return QString();
    QString selected;
    const QString filter = VyPDFImageHelper::openImageFileFilter(&selected);
    return VyUserPrompts::openFileName(p_parent->window(), tr("Open image file"), QString(), filter, &selected);
}

QSizeF VyPDFImageTool::naturalSize(const QImage &p_image)
{
    // In points, 72 to the inch: 300 by 150 pixels at 300 dpi make 72 by 36.
    const QPointF dpi = dpiOf(p_image);
    return QSizeF(p_image.width() * 72.0 / dpi.x(), p_image.height() * 72.0 / dpi.y());
}

// Returns a null image when loading fails, after telling the user, and when the user cancels,
// which p_cancelled tells apart. p_target is the area to be filled in points; an empty one means
// that no larger rendering is offered.
QImage VyPDFImageTool::loadImageFile(QWidget *p_parent, const QString &p_path, const QSizeF &p_target,
                                     const QString &p_question, bool *p_cancelled)
{
    if (p_cancelled)
        *p_cancelled = false;
    const QString where = QStringLiteral("\n\n(") + p_path + QStringLiteral(")");
    QImage picture(p_path);
    if (picture.isNull()) {
        showError(p_parent,
                  tr("Failed to load image from file.") + QStringLiteral("\n") + tr("Invalid file format.") + where);
        return QImage();
    }
    if (picture.width() < 1 || picture.height() < 1) {
        showError(p_parent,
                  tr("Failed to load image from file.") + QStringLiteral("\n") + imageSizeText(picture) + where);
        return QImage();
    }
    const bool svg = QImageReader::imageFormat(p_path).compare("svg", Qt::CaseInsensitive) == 0;
    // Only a vector file gains detail from being drawn larger, so other formats are returned with
    // the pixels they have.
    if (!svg || p_target.isNull() || p_target.isEmpty())
        return picture;
    const QPointF dpi = dpiOf(picture);
    const QRectF fitted = fitRect(QRectF(QPointF(), naturalSize(picture)), QRectF(QPointF(), p_target), 1, true);
    // Points become pixels at the picture's own resolution: 288 points at 96 dpi need 384 pixels.
    // Fractions are cut off.
    const QSize needed(int(fitted.width() * dpi.x() / 72), int(fitted.height() * dpi.y() / 72));
    if (picture.width() >= needed.width() && picture.height() >= needed.height())
        return picture;
    const int answer =
            VyUserPrompts::message(p_parent, tr("Question"), p_question,
                                   VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Question);
    // Cancel gives up loading altogether, whereas No goes on with the picture at its original
    // size.
    if (answer == VyMessageBox::Cancel) {
        if (p_cancelled)
            *p_cancelled = true;
        return QImage();
    }
    if (answer == VyMessageBox::Yes) {
        // The file is rendered again at the wanted size rather than stretching the pixels already
        // loaded. Should that give nothing, the code falls through to the first picture.
        QImage larger = QIcon(p_path).pixmap(needed, QIcon::Normal, QIcon::Off).toImage();
        if (!larger.isNull() && !larger.size().isEmpty()) {
            // At the file's resolution, so the natural size grows with the
            // pixels.
            larger.setDotsPerMeterX(picture.dotsPerMeterX());
            larger.setDotsPerMeterY(picture.dotsPerMeterY());
            return larger;
        }
    }
    return picture;
}

// Runs from the file dialog to the finished object on the page. The result is null when something
// fails or the user backs out; otherwise the object belongs to the page, and the caller must not
// destroy it.
FPDF_PAGEOBJECT VyPDFImageTool::placeImage(VyPDFDocumentSingleView *p_view)
{
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    if (!p_view || !document || !document->handle() || m_page < 0)
        return nullptr;
    // The strong reference keeps the page object alive while the dialogs below wait for the user.
    // The page is checked first so that nobody picks a file for nothing.
    const QSharedPointer<VyPDFPage> page = document->page(m_page, true).toStrongRef();
    FPDF_PAGE enginePage = page && page->isLoaded() ? page->handle() : nullptr;
    if (!enginePage)
        return nullptr;
    const QString path = getOpenImageFileName(p_view);
    if (path.isEmpty())
        return nullptr;
    // A press and release at the same point means natural size around that point; a real drag
    // gives an area to fit into. An empty target also keeps loadImageFile from offering a larger
    // rendering.
    const bool click = m_start == m_end;
    const QRectF dragged = QRectF(m_start, m_end).normalized();
    bool cancelled = false;
    const QImage picture = loadImageFile(
            p_view, path, click ? QSizeF() : dragged.size(),
            tr("Do you want to automatically increase the resolution of the loaded image to the choosen area?"),
            &cancelled);
    if (picture.isNull())
        return nullptr;
    const QString internal = tr("Failed to load image from file.") + QStringLiteral("\n") + tr("Internal error.");
    const QString where = QStringLiteral("\n\n(") + path + QStringLiteral(")");

    // The object with the picture, or the number of the step that failed;
    // the error box waits without holding the engine.
    FPDF_PAGEOBJECT object = nullptr;
    int failure = 0;
    {
        VyPDFEngineLocker lock;
        object = FPDFPageObj_NewImageObj(document->handle());
        FPDF_BITMAP bitmap = object ? VyPDFImageHelper::createBitmap(picture) : nullptr;
        // The page names the document the picture is stored in; the object
        // is not on it yet.
        failure = !object ? 1 : !bitmap ? 2 : !FPDFImageObj_SetBitmap(&enginePage, 1, object, bitmap) ? 3 : 0;
        // The bitmap is released here whatever the outcome. The object is destroyed just on
        // failure, because it is not on a page yet and nothing else would free it.
        if (bitmap)
            FPDFBitmap_Destroy(bitmap);
        if (failure && object)
            FPDFPageObj_Destroy(object);
    }
    if (failure) {
        showError(p_view, internal + QStringLiteral("(%1)").arg(failure) + where);
        return nullptr;
    }
    VyPDFEngineLocker lock;
    const QSizeF natural = naturalSize(picture);
    // A 72 by 36 picture clicked at (200, 300) gets the rectangle from (164, 282) to (236, 318).
    const QRectF placed = click ? QRectF(m_start - QPointF(natural.width() / 2, natural.height() / 2), natural)
                                : fitRect(QRectF(QPointF(), natural), dragged, 1, false);
    int pageIndex = m_page;
    const QPointF origin = p_view->mapPoint(placed.topLeft(), PageUserPt, PdfUserSpace, &pageIndex);
    // Scaled to the placement, then turned with the page so that the
    // picture stands upright on screen.
    const double angle = page->rotation() * 90.0;
    // An image fills the unit square, so the matrix columns are its sides: (1, 0) goes to origin +
    // xAxis and (0, 1) to origin + yAxis. For a 72 by 36 placement on a page with rotation 1 the
    // sides become (0, 72) and (-36, 0).
    const QPointF xAxis = vyRotated(QPointF(placed.width(), 0), angle);
    const QPointF yAxis = vyRotated(QPointF(0, placed.height()), angle);
    FPDFImageObj_SetMatrix(object, xAxis.x(), xAxis.y(), yAxis.x(), yAxis.y(), origin.x(), origin.y());
    // Inserting hands the object over to the page. Generating the content afterwards writes it
    // into the page's content stream; without that step it would exist just in the loaded page and
    // be missing from a saved file.
    FPDFPage_InsertObject(enginePage, object, 0);
    FPDFPage_GenerateContent(enginePage, 1);
    VyReport report(VyReportSource(VyReportSource::Tool, Id), VyReport::Added, VyReport::PageContent,
                    {new VyFPDFPageObjectReportEntity(object, asHolder(enginePage), m_page)});
    view->handleReport(&report);
    return object;
}

void VyPDFImageTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // Releases in another view, or without a drawing in progress, are ignored.
    if (!p_view || !p_event || p_view != currentSingleView() || !m_drawing)
        return;
    FPDF_PAGEOBJECT object = placeImage(p_view);
    // Stays null when no image was placed or the page has gone, so the drawing ends without a
    // selection.
    VyReportEntity *selected = nullptr;
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    if (object && document)
        if (const QSharedPointer<VyPDFPage> page = document->page(m_page, false).toStrongRef())
            selected = new VyFPDFPageObjectReportEntity(object, asHolder(page->handle()), m_page);
    // The Hand (Editor) takes over also when no image was placed.
    endDrawing(p_view, p_event, true, selected, VyReport::PageContent);
}

// ---- Image interactable -----------------------------------------------------------

VyPDFImageInteractable::VyPDFImageInteractable(VyPDFDocumentView *p_view, FPDF_PAGEOBJECT p_object,
                                               VYPDF_OBJECTHOLDER p_holder, int p_page)
    : VyPDFPageObjectInteractable(p_view, p_object, p_holder, p_page)
{
    // Needs the object and page that the base class constructor has just stored.
    rebuildHandles();
}

FPDF_PAGE VyPDFImageInteractable::enginePage() const
{
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    // Null when the page is not loaded. The handle is looked up on each call instead of being
    // kept, since a page may be unloaded in between.
    const QSharedPointer<VyPDFPage> loaded = document ? document->page(page(), false).toStrongRef() : nullptr;
    return loaded && loaded->isLoaded() ? loaded->handle() : nullptr;
}

QWidget *VyPDFImageInteractable::dialogParent() const
{
    VyPDFDocumentView *view = documentView();
    // Prefers the view the user is working in and falls back to the document view, which may
    // itself be null.
    return view && view->currentSingleView() ? static_cast<QWidget *>(view->currentSingleView()) : view;
}

// Gives the corners top left, bottom left, bottom right, top right in the picture's own sense, so
// they stay attached to the picture when it is turned or mirrored. A matrix of (200, 0, 0, 100,
// 50, 600) gives (50, 700), (50, 600), (250, 600), (250, 700). Without a matrix the bounding
// rectangle stands in, and without that the polygon is empty, so callers test for four points.
QPolygonF VyPDFImageInteractable::imageQuad() const
{
    VyPDFEngineLocker lock;
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    if (m_object && FPDFImageObj_GetMatrix(m_object, &a, &b, &c, &d, &e, &f)) {
        const QTransform m(a, b, c, d, e, f);
        return QPolygonF({m.map(QPointF(0, 1)), m.map(QPointF(0, 0)), m.map(QPointF(1, 0)), m.map(QPointF(1, 1))});
    }
    const QRectF r = boundingRect();
    if (r.isNull())
        return QPolygonF();
    // y grows upwards: the top is the larger y.
    return QPolygonF({QPointF(r.left(), r.bottom()), QPointF(r.left(), r.top()), QPointF(r.right(), r.top()),
                      QPointF(r.right(), r.bottom())});
}

void VyPDFImageInteractable::rebuildHandles()
{
    // Cleared before the quad is checked, so an object without a usable shape ends up with no
    // grips rather than stale ones.
    handles().clear();
    const QPolygonF quad = imageQuad();
    if (quad.size() != 4)
        return;
    const QPolygonF outline = gripOutline(quad);
    for (int i = 0; i < outline.size(); ++i) {
        // Even indexes are corners, except the rotate grip at 8. The id of a grip is its outline
        // index; 9 and 10 just lead the line back to the start, which is why the last flags are
        // off for them.
        const bool corner = i % 2 == 0 && i != 8;
        handles().append(VyPDFInteractableHandle(
                outline[i], VyCursorSpec(i == 8 ? QStringLiteral("rotate") : QStringLiteral("interactMove")), i, true,
                i == 0    ? 2
                : i == 10 ? 1
                          : 3,
                i == 8   ? 10
                : corner ? 8
                         : 6,
                10, i <= 8, i <= 8, false));
    }
}

void VyPDFImageInteractable::beginHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                             Qt::KeyboardModifiers)
{
    // The rotate grip needs no anchor, because it turns the picture about its centre.
    if (!p_handle || p_handle->id == 8)
        return;
    // 9 and 10 are folded onto the grips they repeat. The anchor is the grip across the box, which
    // stays put during the drag: grabbing 2 anchors 6, grabbing 7 anchors 3.
    const int grip = p_handle->id == 9 ? 7 : p_handle->id == 10 ? 0 : p_handle->id;
    const int opposite = (grip + 4) % 8;
    if (opposite < handles().size())
        m_anchor = handles()[opposite].position;
}

// Computes the new shape from the object's matrix, which is not written until endHandleDrag, and
// from the dragged grip. Each step therefore starts from the shape before the drag, and rounding
// does not build up over many mouse moves. The outcome is stored in the grip positions alone.
void VyPDFImageInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                        const QPointF &p_startPosition, const QPointF &,
                                        Qt::KeyboardModifiers p_modifiers)
{
    if (!p_handle)
        return;
    VyPDFEngineLocker lock;
    const QPolygonF q = imageQuad();
    if (q.size() != 4)
        return;
    const QPointF c = (q[0] + q[1] + q[2] + q[3]) / 4;
    const QPointF ux = vyUnit(q[3] - q[0]);
    const QPointF uy = vyUnit(q[0] - q[1]);
    const double height = vyLength(q[0] - q[1]);
    // Width over height, used to keep the proportions. A flat or degenerate picture would give
    // zero or infinity, which the divisions by k below could not take, so it counts as square.
    double k = height > 0 ? vyLength(q[3] - q[0]) / height : 1.0;
    if (!(k > 0) || !std::isfinite(k))
        k = 1;
    // The cross product of the side directions is positive for a normal picture, as with (1, 0)
    // and (0, 1), and negative for a mirrored one, whose top then lies on the other side of the x
    // direction.
    const bool mirrored = ux.x() * uy.y() - ux.y() * uy.x() < 0;
    const double theta = degreesOf(ux);
    const bool shift = p_modifiers & Qt::ShiftModifier;
    const bool ctrl = p_modifiers & Qt::ControlModifier;
    // Shift alone forces equal sides; Ctrl, also together with Shift, keeps the present
    // proportions.
    if (shift && !ctrl)
        k = 1;
    const bool constrained = shift || ctrl;
    const int grip = p_handle->id == 9 ? 7 : p_handle->id == 10 ? 0 : p_handle->id;

    QPolygonF quad;
    if (grip == 8) {
        double phi = degreesOf(p_handle->position - c);
        // Snaps to steps of 22.5 degrees: 100 becomes 280 / 22.5, rounded to 12, and so 90. As 90
        // is itself four steps, the subtraction below keeps the result on the grid.
        if (shift)
            phi = qRound((phi + 180) / 22.5) * 22.5 - 180;
        // The rotate grip points along the picture's upward side, a quarter turn ahead of its x
        // direction, so a grip straight above the centre (90) means an angle of 0. A mirrored
        // picture has the grip a quarter turn behind, which the extra half turn makes up for.
        phi -= 90;
        if (mirrored)
            phi += 180;
        // q already stands at theta, so it is turned by the difference alone.
        quad = rotatedPolygon(q, phi - theta, c);
    } else {
        // Turned back by theta, the picture's x direction is level and an edge can be moved by
        // changing one coordinate. Picture, grip, anchor and start position all need the same turn
        // to stay comparable.
        QPolygonF w = rotatedPolygon(q, -theta);
        QPointF g = vyRotated(p_handle->position, -theta);
        const QPointF a = vyRotated(m_anchor, -theta);
        const QPointF s = vyRotated(p_startPosition, -theta);
        if (constrained) {
            if (grip % 2 == 0) {
                // The smaller offset from the anchor decides and the other is derived from it.
                // With k = 2, offsets of 300 and 100 become 200 and 100, while 100 and 300 become
                // 100 and 50.
                const double dx = g.x() - a.x(), dy = g.y() - a.y();
                if (std::abs(dx) > std::abs(dy))
                    g.setX(a.x() + signOfValue(dx) * std::abs(dy) * k);
                else if (std::abs(dx) < std::abs(dy))
                    g.setY(a.y() + signOfValue(dy) * std::abs(dx) / k);
            } else if (grip == 7 || grip == 3) {
                // Dragging the top or bottom also adjusts the width, spread evenly around the
                // start position: a new height of 100 with k = 2 and a start x of 300 gives sides
                // at 200 and 400. The height itself is set in the switch below.
                const double l = std::abs(g.y() - a.y());
                w[0].setX(s.x() - l * k / 2);
                w[1].setX(s.x() - l * k / 2);
                w[2].setX(s.x() + l * k / 2);
                w[3].setX(s.x() + l * k / 2);
            } else {
                const double l = std::abs(g.x() - a.x());
                // Tells whether the picture's top lies towards larger or smaller y in the level
                // frame. A mirrored picture has it at smaller y, and without this sign the drag
                // would flip it over.
                const double side = signOfValue(vyRotated(uy, -theta).y());
                // The height follows from the width: l = 200 and k = 2 put the top and bottom 50
                // to either side of the start y.
                w[0].setY(s.y() + side * l / (2 * k));
                w[3].setY(s.y() + side * l / (2 * k));
                w[1].setY(s.y() - side * l / (2 * k));
                w[2].setY(s.y() - side * l / (2 * k));
            }
        }
        // A corner grip takes its two neighbours along by one coordinate each and leaves the
        // opposite corner alone; an edge grip moves both ends of its edge and ignores the
        // pointer's movement along it. A grip dragged past its anchor turns the quad over, and
        // this is kept.
        switch (grip) {
        case 0:
            w[0] = g, w[1].setX(g.x()), w[3].setY(g.y());
            break;
        case 2:
            w[1] = g, w[0].setX(g.x()), w[2].setY(g.y());
            break;
        case 4:
            w[2] = g, w[3].setX(g.x()), w[1].setY(g.y());
            break;
        case 6:
            w[3] = g, w[2].setX(g.x()), w[0].setY(g.y());
            break;
        case 7:
            w[0].setY(g.y()), w[3].setY(g.y());
            break;
        case 3:
            w[1].setY(g.y()), w[2].setY(g.y());
            break;
        case 1:
            w[0].setX(g.x()), w[1].setX(g.x());
            break;
        case 5:
            w[2].setX(g.x()), w[3].setX(g.x());
            break;
        default:
            // An id without a rule leaves the grips as they are.
            return;
        }
        quad = rotatedPolygon(w, theta);
    }
    // Every position is derived again from the new quad, so the edge middles, the rotate grip and
    // the two closing points follow the dragged one.
    const QPolygonF outline = gripOutline(quad);
    for (int i = 0; i < outline.size() && i < handles().size(); ++i)
        handles()[i].position = outline[i];
}

void VyPDFImageInteractable::endHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *, Qt::KeyboardModifiers)
{
    // The matrix must be written first, as the report announces the object as changed.
    writeMatrixFromHandles();
    reportChanged();
}

void VyPDFImageInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                     const QPointF &p_pressPoint)
{
    // The offset the grips move by is that of the finished move.
    VyPDFPageObjectInteractable::moveTo(p_view, p_point, p_pressPoint);
    // Has to come before the base class ends the move, since it adds moveOffset() to grips that
    // still hold their old positions. Rebuilding at the end then reads the grips from the new
    // matrix.
    writeMatrixFromHandles();
    reportChanged();
    VyPDFPageObjectInteractable::endMove(p_view, p_point, p_pressPoint);
    rebuildHandles();
}

void VyPDFImageInteractable::writeMatrixFromHandles()
{
    // Grips 0, 2 and 4 are read below, so five entries are the least that will do.
    if (handles().size() < 5 || !m_object)
        return;
    VyPDFEngineLocker lock;
    const QPointF o = moveOffset();
    const QPointF tl = handles()[0].position + o;
    const QPointF bl = handles()[2].position + o;
    const QPointF br = handles()[4].position + o;
    // Three corners fix the matrix: bottom left is the offset, and the sides to the bottom right
    // and top left are the columns. Corners (50, 700), (50, 600) and (250, 600) give (200, 0, 0,
    // 100, 50, 600), the reverse of imageQuad.
    FPDFImageObj_SetMatrix(m_object, br.x() - bl.x(), br.y() - bl.y(), tl.x() - bl.x(), tl.y() - bl.y(), bl.x(),
                           bl.y());
    regenerateContent();
}

void VyPDFImageInteractable::regenerateContent()
{
    VyPDFEngineLocker lock;
    // Rewrites the content of the holder the object lies in, which may differ from the page, for
    // example a form object. If the page is not loaded nothing is written.
    if (FPDF_PAGE engine = enginePage())
        VyPDFPage_GenerateHolderContent(engine, m_holder, 1);
}

void VyPDFImageInteractable::reportChanged()
{
    if (!documentView())
        return;
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Changed, VyReport::PageContent,
                    {new VyFPDFPageObjectReportEntity(m_object, m_holder, page())});
    documentView()->handleReport(&report);
}

void VyPDFImageInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView)
{
    VyPDFPageObjectInteractable::paint(p_view, p_painter, p_isCurrentView);
    if (!p_view || !p_painter || !p_isCurrentView)
        return;
    // The tint follows the stored matrix plus the offset of a running move. During a grip drag it
    // therefore stays on the old shape until the drag ends.
    const QPolygonF quad = imageQuad();
    QPolygonF widget;
    for (const QPointF &p : quad) {
        // mapPoint takes the page index by pointer, so each point gets a fresh copy to start from.
        int pageIndex = page();
        widget << p_view->mapPoint(p + moveOffset(), PdfUserSpace, WidgetPx, &pageIndex);
    }
    QPainterPath path;
    path.addPolygon(widget);
    path.closeSubpath();
    p_painter->fillPath(path, QColor(48, 96, 255, 96));
}

void VyPDFImageInteractable::mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                                   bool p_isCurrentView)
{
    // Calls the base class's release handler rather than this class's own, so a double click does
    // not go through the context menu. If the base class has accepted the event, the editor stays
    // closed.
    VyPDFPageObjectInteractable::mouseReleaseEvent(p_view, p_event, p_isCurrentView);
    if (!p_event || p_event->isAccepted() || !p_isCurrentView || state() != 1 || p_event->button() != Qt::LeftButton)
        return;
    editImage();
    p_event->accept();
}

void VyPDFImageInteractable::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                               bool p_isCurrentView)
{
    VyPDFPageObjectInteractable::mouseReleaseEvent(p_view, p_event, p_isCurrentView);
    if (!isContextMenuRelease(p_view, p_event, p_isCurrentView))
        return;
    // Accepted before the menu opens, because showContextMenu does not return until the menu is
    // closed and its action has run.
    p_event->accept();
    showContextMenu(p_event->globalPos());
}

void VyPDFImageInteractable::keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView)
{
    if (!p_view || !p_event || !p_isCurrentView || p_event->isAccepted() || state() != 1
        || p_event->key() != Qt::Key_Delete)
        return;
    // Accepted first, as the deletion may show a question and end by clearing the selection.
    p_event->accept();
    onDeleteRequest();
}

// Decodes the image with its mask into a QImage. Failures have been shown to the user by the time
// it returns, with (1) for a failed decode and (2) for an empty picture, so callers just test the
// result and stop quietly.
QImage VyPDFImageInteractable::fetchImage()
{
    const QString failed = tr("Failed to fetch image data from PDF.") + QStringLiteral("\n") + tr("Internal error.");
    QImage picture;
    bool decoded = false;
    {
        VyPDFEngineLocker lock;
        FPDF_BITMAP bitmap = nullptr, mask = nullptr;
        int interpolate = 0;
        decoded = VyPDFImageObj_GetBitmaps(enginePage(), m_object, &bitmap, &mask, &interpolate) && bitmap;
        if (decoded)
            picture = VyPDFImageHelper::imageFromBitmaps(bitmap, mask, interpolate != 0);
        // Either bitmap may be set even when decoding counts as failed, so both are checked and
        // released apart from that result.
        if (bitmap)
            FPDFBitmap_Destroy(bitmap);
        if (mask)
            FPDFBitmap_Destroy(mask);
    }
    // The boxes wait for the user without holding the engine.
    if (!decoded)
        showError(dialogParent(), failed + QStringLiteral("(1)\n"));
    else if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        showError(dialogParent(), failed + QStringLiteral("(2)\n"));
    return picture;
}

void VyPDFImageInteractable::findImageOccurrences(QList<Occurrence> &p_list)
{
    p_list.clear();
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    if (!document)
        return;
    // The search below walks the loaded pages alone, so without this step placements on pages not
    // yet opened would be missed.
    view->loadAllPages();
    QVector<FPDF_PAGE> loaded;
    document->loadedPageHandles(loaded);
    QList<FPDF_PAGE> pages;
    for (FPDF_PAGE p : qAsConst(loaded))
        pages << p;
    const FPDF_PAGEOBJECT self = m_object;
    // Matches image objects that share this object's image, which includes the object itself. The
    // holder stored with a hit tells in which content list the object lies.
    auto sameImage = [self](FPDF_PAGEOBJECT p_object, unsigned int p_type, void *, int p_phase, bool *, bool *) {
        return p_phase == 0 && p_type == FPDF_PAGEOBJ_IMAGE && VyPDFImageObj_IsSameImage(p_object, self);
    };
    QList<VyPDFAnnotationHelper::PageObjectHit> hits;
    VyPDFEngineLocker lock;
    VyPDFAnnotationHelper::forEachPageObjectInPages(pages, true, sameImage, nullptr, false, hits);
    for (const VyPDFAnnotationHelper::PageObjectHit &hit : qAsConst(hits))
        p_list << Occurrence {hit.object, hit.page, hit.holder};
}

// Gives an object a matrix that shows the picture in its natural proportions inside the old
// placement, around the same centre and with the same turn and mirroring. A slant is not carried
// over, since just the side lengths and the x direction are used. It does not regenerate content;
// callers do that afterwards, once for several objects.
void VyPDFImageInteractable::fitImageIntoObject(const QImage &p_picture, FPDF_PAGEOBJECT p_object)
{
    VyPDFEngineLocker lock;
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    if (!p_object || !FPDFImageObj_GetMatrix(p_object, &a, &b, &c, &d, &e, &f))
        return;
    const QTransform m(a, b, c, d, e, f);
    const QPolygonF q({m.map(QPointF(0, 1)), m.map(QPointF(0, 0)), m.map(QPointF(1, 0)), m.map(QPointF(1, 1))});
    const QPointF centre = (q[0] + q[1] + q[2] + q[3]) / 4;
    const QPointF ux = vyUnit(q[3] - q[0]);
    const QPointF uy = vyUnit(q[0] - q[1]);
    const double mirror = ux.x() * uy.y() - ux.y() * uy.x() < 0 ? -1.0 : 1.0;
    const QSizeF target(vyLength(q[3] - q[0]), vyLength(q[0] - q[1]));
    const QSizeF natural = VyPDFImageTool::naturalSize(p_picture);
    // A placement without area offers nothing to fit into, so the natural size is used.
    const QSizeF size = target.isNull() || target.isEmpty()
                                ? natural
                                : fitRect(QRectF(QPointF(), natural), QRectF(QPointF(), target), 1, false).size();
    QTransform t;
    // The steps apply in the order written: the unit square is sized, centred on the origin,
    // mirrored, turned and moved into place. Mirroring and turning must happen around the origin,
    // or the centre would shift. For a size of 100 by 100, no turn and a centre of (150, 650) the
    // matrix is (100, 0, 0, 100, 100, 600).
    t.scale(size.width(), size.height());
    t *= QTransform::fromTranslate(-size.width() / 2, -size.height() / 2);
    // Flips y alone, because the angle is taken from the x side, which therefore has to keep its
    // direction.
    t *= QTransform::fromScale(1, mirror);
    t *= QTransform().rotate(degreesOf(ux));
    t *= QTransform::fromTranslate(centre.x(), centre.y());
    FPDFImageObj_SetMatrix(p_object, t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
}

// Replaces the pixels of the image and returns false, after an error box, when that fails. p_refit
// asks for every placement found to be fitted to the new picture and is meant for a changed size
// or shape; p_jpeg selects the compression.
bool VyPDFImageInteractable::storeImage(const QImage &p_picture, bool p_refit, bool p_jpeg)
{
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    if (!document)
        return false;
    int result = VyPDFImageResultDone;
    // An image stream takes the new pixels under its own number, so the
    // content drawing it stays; an inline image becomes a stream that only
    // rewritten content draws.
    bool wasInline = false;
    {
        VyPDFEngineLocker lock;
        // Must be read before the new pixels are stored, because afterwards an inline image has a
        // stream of its own.
        wasInline = VyPDFImageObj_GetStreamObjNum(m_object) == 0;
        QVector<FPDF_PAGE> loaded;
        document->loadedPageHandles(loaded);
        QList<FPDF_PAGE> pages;
        for (FPDF_PAGE p : qAsConst(loaded))
            pages << p;
        result = VyPDFImageHelper::setImageObjectImage(p_picture, p_jpeg, m_object, pages);
    }
    if (result != VyPDFImageResultDone) {
        QString detail;
        switch (result) {
        case VyPDFImageResultEmptyImage:
            detail = imageSizeText(p_picture);
            break;
        case VyPDFImageResultNoJpeg:
            detail = tr("Failed to compress image in JPEG format.");
            break;
        default: {
            static const QMap<int, int> numbers {{VyPDFImageResultNoObject, 1},
                                                 {VyPDFImageResultNullImage, 2},
                                                 {VyPDFImageResultNoBitmap, 3},
                                                 {VyPDFImageResultBitmapRefused, 4},
                                                 {VyPDFImageResultJpegRefused, 5}};
            // Known results map to short fixed numbers for the error text; an unlisted one is
            // shown as it is.
            detail = tr("Internal error.") + QStringLiteral("(%1)").arg(numbers.value(result, result));
        }
        }
        showError(dialogParent(),
                  tr("Failed to store image in PDF.") + QStringLiteral("\n") + detail + QStringLiteral("\n"));
        return false;
    }
    VyPDFEngineLocker lock;
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Changed, VyReport::PageContent);
    // With the placement unchanged, the existing content still draws the same stream, so just a
    // former inline image needs its content rewritten.
    if (!p_refit) {
        if (wasInline)
            regenerateContent();
        report.addEntity(new VyFPDFPageObjectReportEntity(m_object, m_holder, page()));
    } else {
        QList<Occurrence> places;
        // The stream is shared, so its other placements show the new picture too and would appear
        // distorted if this object alone were fitted.
        findImageOccurrences(places);
        // If the search finds nothing, at least this object is fitted and written.
        if (places.isEmpty()) {
            fitImageIntoObject(p_picture, m_object);
            regenerateContent();
            report.addEntity(new VyFPDFPageObjectReportEntity(m_object, m_holder, page()));
        } else {
            QList<QPair<FPDF_PAGE, VYPDF_OBJECTHOLDER>> lists;
            for (const Occurrence &place : qAsConst(places)) {
                fitImageIntoObject(p_picture, place.object);
                report.addEntity(new VyFPDFPageObjectReportEntity(place.object, place.holder,
                                                                  document->pageIndexOf(place.page)));
                // Collects each pair of page and holder once, so that content with several
                // placements is generated a single time, after all its objects have their new
                // matrix.
                if (!lists.contains(qMakePair(place.page, place.holder)))
                    lists << qMakePair(place.page, place.holder);
            }
            for (const auto &list : qAsConst(lists))
                VyPDFPage_GenerateHolderContent(list.first, list.second, 1);
        }
        // This object's matrix may have changed, and the grips are derived from it.
        rebuildHandles();
    }
    view->handleReport(&report);
    view->refreshSingleViews(true, true);
    return true;
}

void VyPDFImageInteractable::showContextMenu(const QPoint &p_globalPos)
{
    // The menu's actions may drop the selection that holds this object.
    QSharedPointer<VyPDFInteractable> keep;
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        keep = manager->primary();
    QMenu menu(dialogParent());
    QMenu *replace = menu.addMenu(tr("Replace with"));
    connect(replace->addAction(tr("Image from file")), &QAction::triggered, this,
            &VyPDFImageInteractable::replaceFromFile);
    QMenu *compression = menu.addMenu(tr("Compression"));
    QAction *lossless = compression->addAction(tr("LZW / Zip (Default, lossless)"));
    QAction *jpeg = compression->addAction(tr("JPEG (lossy, no alpha)"));
    lossless->setCheckable(true);
    jpeg->setCheckable(true);
    QMenu *clipping = menu.addMenu(tr("Clipping"));
    QAction *unclip = clipping->addAction(tr("Remove all clip paths"));
    {
        VyPDFEngineLocker lock;
        // DCTDecode marks JPEG data and JPXDecode JPEG 2000. Filters can be chained, so both
        // entries may be ticked when JPEG data is packed once more; an image with none of the four
        // filters counts as lossless.
        const bool isJpeg =
                VyPDFImageObj_HasFilter(m_object, "DCTDecode") || VyPDFImageObj_HasFilter(m_object, "JPXDecode");
        jpeg->setChecked(isJpeg);
        lossless->setChecked(VyPDFImageObj_HasFilter(m_object, "FlateDecode")
                             || VyPDFImageObj_HasFilter(m_object, "LZWDecode") || !isJpeg);
        unclip->setEnabled(VyPDFPageObj_HasClipPath(m_object));
    }
    connect(lossless, &QAction::triggered, this, &VyPDFImageInteractable::compressLossless);
    connect(jpeg, &QAction::triggered, this, &VyPDFImageInteractable::compressJpeg);
    connect(unclip, &QAction::triggered, this, &VyPDFImageInteractable::removeClipPaths);
    QAction *edit = menu.addAction(tr("Edit"));
    // Without an installed editor the entry stays visible but disabled.
    edit->setEnabled(VyPDFImageEditorInterface::installed() != nullptr);
    connect(edit, &QAction::triggered, this, &VyPDFImageInteractable::editImage);
    QAction *remove = menu.addAction(tr("Remove"));
    remove->setShortcut(QKeySequence(tr("Del")));
    connect(remove, &QAction::triggered, this, &VyPDFImageInteractable::onDeleteRequest);
    menu.exec(p_globalPos);
}

void VyPDFImageInteractable::replaceFromFile()
{
    QWidget *parent = dialogParent();
    const QString path = VyPDFImageTool::getOpenImageFileName(parent);
    if (path.isEmpty())
        return;
    const QPolygonF q = imageQuad();
    // Side lengths of the quad rather than its bounding box, so a turned picture is not taken to
    // be larger than it is.
    const QSizeF area = q.size() == 4 ? QSizeF(vyLength(q[3] - q[0]), vyLength(q[1] - q[0])) : QSizeF();
    bool cancelled = false;
    const QImage picture = VyPDFImageTool::loadImageFile(
            parent, path, area,
            tr("Do you want to automatically increase the resolution of the loaded image to the image area?"),
            &cancelled);
    if (!picture.isNull())
        storeImage(picture, true, false);
}

void VyPDFImageInteractable::compressLossless()
{
    const QImage picture = fetchImage();
    // The pixels keep their dimensions, so the placements need no fitting.
    if (!picture.isNull() && !picture.size().isEmpty())
        storeImage(picture, false, false);
}

void VyPDFImageInteractable::compressJpeg()
{
    const QImage picture = fetchImage();
    if (picture.isNull() || picture.size().isEmpty())
        return;
    if (VyPDFImageHelper::hasTransparency(picture)) {
        const int answer = VyUserPrompts::message(
                dialogParent(), tr("Warning"),
                tr("The image contains transparency. This information will be lost when compressing it to JPEG "
                   "format.\n\nContinue anyway?"),
                VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Warning);
        // No and Cancel both leave the image as it was.
        if (answer != VyMessageBox::Yes)
            return;
    }
    storeImage(picture, false, true);
}

void VyPDFImageInteractable::removeClipPaths()
{
    {
        VyPDFEngineLocker lock;
        VyPDFPageObj_RemoveClipPath(m_object);
    }
    if (documentView())
        documentView()->refreshSingleViews(true, true);
}

void VyPDFImageInteractable::editImage()
{
    // Checked here as well, because a double click arrives without passing the menu entry that is
    // disabled when no editor is installed.
    VyPDFImageEditorInterface *editor = VyPDFImageEditorInterface::installed();
    if (!editor)
        return;
    const QImage picture = fetchImage();
    if (picture.isNull() || picture.size().isEmpty())
        return;
    // Waits until the editor closes, so no engine lock may be held here. A null result means that
    // the changes are not to be applied.
    const QImage edited = editor->editImage(dialogParent(), picture);
    if (edited.isNull())
        return;
    bool jpeg = false;
    {
        VyPDFEngineLocker lock;
        // The present compression is read before storeImage replaces the data, so an edited JPEG
        // is stored as JPEG again.
        jpeg = VyPDFImageObj_HasFilter(m_object, "DCTDecode") || VyPDFImageObj_HasFilter(m_object, "JPXDecode");
    }
    // Retouching that keeps the pixel size leaves the placements alone; cropping 800 by 600 to 400
    // by 600 has them fitted to the new shape.
    storeImage(edited, edited.size() != picture.size(), jpeg);
}

// Finds the placements of the image, asks when there are several, announces the removal, takes the
// objects off their pages and, if no placement is to remain, deletes the image data from the
// document too. Afterwards m_object is gone, so the selection holding this interactable is cleared
// as the last step.
void VyPDFImageInteractable::onDeleteRequest()
{
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    FPDF_PAGE ownPage = enginePage();
    if (!document || !document->handle() || !ownPage)
        return;
    // Clearing the selection below may drop the last reference to this.
    QSharedPointer<VyPDFInteractable> keep;
    VyPDFInteractionManager *manager = vyInteractionManager(view);
    if (manager)
        keep = manager->primary();
    QList<Occurrence> places;
    findImageOccurrences(places);
    if (places.isEmpty())
        return;
    // A single placement is deleted without a question, together with its data.
    bool deleteAll = places.size() == 1;
    if (!deleteAll) {
        const int answer = VyUserPrompts::message(
                dialogParent(), tr("Warning"),
                tr("The image you want to delete is used at several places in the document.") + QStringLiteral("\n\n")
                        + tr("Do you want to delete all occurences?"),
                VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Warning);
        if (answer != VyMessageBox::Yes && answer != VyMessageBox::No)
            return;
        if (answer == VyMessageBox::No) {
            // Only the clicked placement, wherever it lies (also inside a
            // form object).
            QList<Occurrence> own;
            for (const Occurrence &place : qAsConst(places))
                if (place.object == m_object)
                    own << place;
            places = own;
            if (places.isEmpty())
                return;
        }
        deleteAll = answer == VyMessageBox::Yes;
    }
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::PageContent);
    for (const Occurrence &place : qAsConst(places))
        report.addEntity(
                new VyFPDFPageObjectReportEntity(place.object, place.holder, document->pageIndexOf(place.page)));
    // Sent while the objects still exist, because the entities carry pointers that the loop below
    // destroys.
    view->handleReport(&report);
    {
        VyPDFEngineLocker lock;
        // Read before the loop, which destroys m_object. When other placements stay, -1 keeps the
        // shared data in the document.
        const int numbers[3] = {deleteAll ? VyPDFImageObj_GetStreamObjNum(m_object) : -1,
                                deleteAll ? VyPDFImageObj_GetSMaskObjNum(m_object) : -1,
                                deleteAll ? VyPDFImageObj_GetMetadataObjNum(m_object) : -1};
        QVector<FPDF_PAGE> loaded;
        document->loadedPageHandles(loaded);
        QList<QPair<FPDF_PAGE, VYPDF_OBJECTHOLDER>> lists;
        for (const Occurrence &place : qAsConst(places)) {
            // The order matters: the caches are reset while the object is still valid, then it is
            // taken out of its content list, and after that nothing but this code owns it, so it
            // is destroyed here.
            VyPDFImageObj_ResetPageCaches(loaded.data(), loaded.size(), place.object);
            VyPDFPage_RemoveObjectFrom(place.page, place.holder, place.object);
            FPDFPageObj_Destroy(place.object);
            if (!lists.contains(qMakePair(place.page, place.holder)))
                lists << qMakePair(place.page, place.holder);
        }
        // The content is rewritten before the image data goes, so that it no longer draws a stream
        // that has been deleted.
        for (const auto &list : qAsConst(lists))
            VyPDFPage_GenerateHolderContent(list.first, list.second, 1);
        for (int number : numbers)
            if (number > 0)
                VyPDF_DeleteIndirectObject(document->handle(), unsigned(number), 1);
    }
    view->refreshSingleViews(true, false);
    if (manager) {
        // The hovered and selected interactables may still point to destroyed objects, so both are
        // dropped; keep holds the primary one until this method returns.
        manager->clearHovered();
        manager->clearSelection();
    }
}
