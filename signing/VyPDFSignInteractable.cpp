/*
 * Lets the user move, resize, rotate and delete a sign on a PDF page. The sign's record holds
 * position, size and rotation; eight handles are derived from it, and only they change during a
 * drag. When the drag ends, the handles are written to the record, the page object is rewritten
 * from the record and the handles are rebuilt. If the rewrite fails, the record gets its old
 * values back. Deletion drops the record and leaves a null pointer, so methods that use the record
 * have to check it.
 */
#include "VyPDFSignInteractable.h"

#include "VyPDFSignTemplate.h"
#include "VyPDFSignsOnPage.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFFrameOutline.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyReport.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

const double DegreesToRadians = 0.017453292519943295;

// Angle in degrees from -180 to 180, counter-clockwise where y points up, as in PDF user space:
// (0, 10) gives 90. A zero vector gives 0, so a collapsed edge still yields a finite angle.
double angleOf(const QPointF &p_vector)
{
    return std::atan2(p_vector.y(), p_vector.x()) / DegreesToRadians;
}

} // namespace

VyPDFSignInteractable::VyPDFSignInteractable(VyPDFDocumentView *p_view, VyPDFPagePrivateData::Sign *p_sign, int p_page)
    : VyPDFInteractable(p_view, p_page), m_sign(p_sign)
{
    // The outline's last point repeats its first, so the chain of handles already closes itself.
    m_closeHandleChain = false;
    updateHandles();
}

// The condition for create(): the drag code takes angles and proportions from the sign's edges, so
// NaN, infinite, zero, negative and oversized extents are refused, as is a null sign. An extent of
// exactly MaxSignExtent is accepted.
bool VyPDFSignInteractable::isEditable(const VyPDFPagePrivateData::Sign *p_sign)
{
    if (!p_sign)
        return false;
    const QSizeF size = p_sign->size();
    const QPointF position = p_sign->position();
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0
           && size.width() <= MaxSignExtent && size.height() <= MaxSignExtent && std::isfinite(p_sign->rotation())
           && std::isfinite(position.x()) && std::isfinite(position.y());
}

// One path serves as frame and handles: 0 top left, 1 bottom left, 2 bottom right, 3 top right, 4
// middle of the top edge, 5 rotation knob, then 6 and 7 back over 4 and 0. p_y points down the
// sign, so minus y is above it. With origin (100, 200), x (1, 0), y (0, -1), width 60 and height
// 20, point 2 is (160, 180) and point 5 is (130, 210).
QPolygonF VyPDFSignInteractable::outline(const QPointF &p_origin, const QPointF &p_x, const QPointF &p_y,
                                         double p_width, double p_height)
{
    const QPointF x = vyUnit(p_x), y = vyUnit(p_y);
    const QPointF top = p_origin + x * (p_width / 2);
    return QPolygonF({p_origin, p_origin + y * p_height, p_origin + x * p_width + y * p_height, p_origin + x * p_width,
                      top, top - y * 10, top, p_origin});
}

// Starts again from the record, so handle positions that were not written to it are lost. The
// corners run top left, bottom left, bottom right, top right.
void VyPDFSignInteractable::updateHandles()
{
    handles().clear();
    const QPolygonF corners = m_sign ? m_sign->polygon() : QPolygonF(QRectF());
    if (corners.size() < 4)
        return;
    for (int i = 0; i < 8; ++i)
        handles() << VyPDFInteractableHandle(QPointF(), VyCursorSpec(Qt::ArrowCursor), -1, false, 3, 6, 10, true, true,
                                             false);
    applyOutlineToHandles(outline(corners[0], corners[3] - corners[0], corners[1] - corners[0],
                                  vyLength(corners[3] - corners[0]), vyLength(corners[1] - corners[0])),
                          true);
}

// The index is the handle's role, hence the demand for exactly eight. p_roles is true just after
// the handles are made; a drag passes false and changes positions only.
void VyPDFSignInteractable::applyOutlineToHandles(const QPolygonF &p_outline, bool p_roles)
{
    if (p_outline.size() != 8 || handles().size() != 8)
        return;
    for (int i = 0; i < 8; ++i) {
        VyPDFInteractableHandle &handle = handles()[i];
        handle.position = p_outline[i];
        if (!p_roles)
            continue;
        handle.id = i;
        handle.round = true;
        handle.connection = i == 0 ? 2 : i == 7 ? 1 : 3;
        handle.paintSize = i == 5 ? 10 : 8;
        handle.hitSize = 10;
        // The top left corner moves, the bottom right corner resizes and the knob rotates; the
        // other five are there for the frame's shape.
        const bool active = i == 0 || i == 2 || i == 5;
        handle.visible = active;
        handle.hitTestable = active;
        handle.confinedToPage = false;
        handle.cursor = i == 0 || i == 7 ? VyCursorSpec(QStringLiteral("interactMove"))
                        : i == 2         ? VyCursorSpec(QStringLiteral("interactResize"))
                        : i == 5         ? VyCursorSpec(QStringLiteral("rotate"))
                                         : VyCursorSpec(Qt::ArrowCursor);
    }
}

// Recomputes the whole outline from the dragged handle's position, which must already follow the
// pointer. The record stays untouched until the drag ends, so angle and proportions come from the
// original sign in each call and rounding errors do not add up.
void VyPDFSignInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle, const QPointF &,
                                       const QPointF &, Qt::KeyboardModifiers p_modifiers)
{
    if (!p_handle || !m_sign || handles().size() != 8)
        return;
    const QPolygonF corners = m_sign->polygon();
    const double height = vyLength(corners[0] - corners[1]);
    double ratio = height > 0 ? vyLength(corners[3] - corners[0]) / height : 1.0;
    // Written as a negation so that NaN is caught too; the ratio becomes a divisor below.
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 1.0;
    const double a = angleOf(corners[3] - corners[0]);
    const QPointF centre = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
    // Turning the corners back by the sign's angle makes its sides parallel to the axes, so a
    // plain rectangle can describe it. As y points up, the rectangle's top() is the sign's lower
    // edge and bottom() its upper one.
    QPolygonF unturned;
    for (const QPointF &p : corners)
        unturned << vyRotated(p, -a);
    QRectF r = unturned.boundingRect();
    const bool shift = p_modifiers & Qt::ShiftModifier, ctrl = p_modifiers & Qt::ControlModifier;
    QPolygonF next;
    switch (p_handle->id) {
    case 0: {
        const QPointF q = vyRotated(p_handle->position, -a);
        // The top left corner (left, largest y) follows the pointer.
        r.moveTo(q.x(), q.y() - r.height());
        break;
    }
    case 2: {
        QPointF q = vyRotated(p_handle->position, -a);
        const QPointF t = vyRotated(handles()[0].position, -a);
        // Shift makes a square; Ctrl keeps the proportions and wins when both are held. The
        // shorter distance decides: for a sign of 60 by 20 (ratio 3) and a pointer 50 right and 20
        // below, Shift gives 20 by 20 and Ctrl 60 by 20.
        if (shift || ctrl) {
            const double kept = ctrl ? ratio : 1.0;
            const double dx = q.x() - t.x(), dy = q.y() - t.y();
            if (std::abs(dx) > std::abs(dy))
                q.setX(t.x() + std::abs(dy) * (dx < 0 ? -1 : 1) * kept);
            else if (std::abs(dx) < std::abs(dy))
                q.setY(t.y() + std::abs(dx) * (dy < 0 ? -1 : 1) / kept);
        }
        // The corner cannot cross the top left one: at least 0.1 remains in each direction, so the
        // edges still have a direction to take the angle from.
        q.setX(std::max(q.x(), t.x() + 0.1));
        q.setY(std::min(q.y(), t.y() - 0.1));
        // The corner lies below t, so the height is negative until normalized() is called further
        // down.
        r = QRectF(t, q);
        break;
    }
    case 5: {
        double v = angleOf(p_handle->position - centre);
        // Snaps to the nearest multiple of 22.5 degrees: 100 gives floor(12.94) = 12, and 12 *
        // 22.5 - 180 = 90, an upright sign.
        if (shift)
            v = std::floor((v + 180) / 22.5 + 0.5) * 22.5 - 180;
        // The knob of an unturned sign is straight above the centre, at 90 degrees, so the
        // rotation is the pointer's angle less 90.
        v -= 90;
        const double w = r.width(), h = r.height();
        const double rad = v * DegreesToRadians;
        const QPointF x(std::cos(rad), std::sin(rad)), y(std::sin(rad), -std::cos(rad));
        // Placing the top left corner from the centre keeps the centre fixed while the sign turns.
        const QPointF origin = centre + vyRotated(QPointF(-w / 2, h / 2), v);
        next = outline(origin, x, y, w, h);
        break;
    }
    default:
        break;
    }
    // Rotation has filled the outline itself; after a move or resize the rectangle is still
    // unturned and gets the sign's angle back here.
    if (next.isEmpty()) {
        r = r.normalized();
        const QPointF tl = vyRotated(QPointF(r.left(), r.bottom()), a), bl = vyRotated(QPointF(r.left(), r.top()), a),
                      tr = vyRotated(QPointF(r.right(), r.bottom()), a);
        next = outline(tl, tr - tl, bl - tl, vyLength(tr - tl), vyLength(bl - tl));
    }
    applyOutlineToHandles(next, false);
}

// The top edge gives width and angle, the left edge the height. The move offset is added to all
// three corners, so it shifts the position without affecting size or rotation.
void VyPDFSignInteractable::applyHandlesToSign()
{
    if (!m_sign || handles().size() != 8)
        return;
    const QPointF offset = moveOffset();
    const QPointF tl = handles()[0].position + offset, tr = handles()[3].position + offset,
                  bl = handles()[1].position + offset;
    m_sign->setPosition(tl);
    m_sign->setSize(QSizeF(vyLength(tr - tl), vyLength(bl - tl)));
    m_sign->setRotation(angleOf(tr - tl));
}

// Takes the geometry from the record, so the new values must be there before the call. The engine
// lock is held until the return, through report and refresh as well. On false no report has gone
// out.
bool VyPDFSignInteractable::rewriteSign()
{
    VyPDFEngineLocker lock;
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    const QSharedPointer<VyPDFPage> page = document ? document->page(this->page(), true).toStrongRef() : nullptr;
    if (!page || !m_sign)
        return false;
    const VyPDFTextFragWriter::InsertionPoint at = VyPDFSignsOnPage::findSignById(page.data(), m_sign->id());
    auto place = [&](const VyPDFSignTemplate &p_design) {
        return VyPDFSignsOnPage::addSignToPage(page.data(), m_sign->id(), p_design, m_sign->position(),
                                               m_sign->rotation(), true, m_sign->size(), at.found, at.previous, true);
    };
    // A freehand sign on the page only gets a new matrix: its strokes,
    // which can be many thousand points, are not read for it.
    bool placed = false;
    if (at.found) {
        const std::unique_ptr<VyPDFSignTemplate> placement =
                VyPDFSignTemplate::placementFromByteArray(m_sign->templateData());
        placed = dynamic_cast<const VyPDFVectorSignTemplate *>(placement.get()) && place(*placement);
    }
    // Also reached when the sign was not found on the page or is of another kind; the complete
    // design is decoded then.
    if (!placed) {
        const std::unique_ptr<VyPDFSignTemplate> design = VyPDFSignTemplate::fromByteArray(m_sign->templateData());
        if (!design || !place(*design))
            return false;
    }
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Changed, VyReport::Signs);
    report.addEntity(new VyPDFPagePrivateData::SignReportEntity(m_sign, this->page()));
    documentView()->handleReport(&report);
    documentView()->refreshSingleViews(true, false);
    return true;
}

// The arguments are the values from before the change, which the caller must save before it
// touches the record.
void VyPDFSignInteractable::rewriteOrRestore(const QPointF &p_position, const QSizeF &p_size, double p_rotation)
{
    if (rewriteSign() || !m_sign)
        return;
    // The page still shows the sign as it was: so does its record.
    m_sign->setPosition(p_position);
    m_sign->setSize(p_size);
    m_sign->setRotation(p_rotation);
}

void VyPDFSignInteractable::endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *,
                                          Qt::KeyboardModifiers)
{
    if (!p_view || !m_sign)
        return;
    const QPointF position = m_sign->position();
    const QSizeF size = m_sign->size();
    const double rotation = m_sign->rotation();
    applyHandlesToSign();
    rewriteOrRestore(position, size, rotation);
    // Needed after either outcome: when the rewrite failed, the handles jump back to the restored
    // geometry.
    updateHandles();
}

void VyPDFSignInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                    const QPointF &p_pressPoint)
{
    if (isMovable()) {
        if (m_sign && handles().size() == 8) {
            const QPointF position = m_sign->position();
            // A move changes the position alone, by the way from press to release; size and
            // rotation are passed on below as they are.
            m_sign->setPosition(handles()[0].position + (p_point - p_pressPoint));
            rewriteOrRestore(position, m_sign->size(), m_sign->rotation());
        }
        updateHandles();
    }
    VyPDFInteractable::endMove(p_view, p_point, p_pressPoint);
}

QRectF VyPDFSignInteractable::boundingRect() const
{
    return m_sign ? m_sign->boundingRect() : QRectF();
}

// Compares the record's address, not its content, so two interactables made for one sign on one
// page count as the same. Null or another kind of object gives false.
bool VyPDFSignInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    auto *other = qobject_cast<VyPDFSignInteractable *>(p_other);
    return other && other->m_sign == m_sign && other->page() == page();
}

void VyPDFSignInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView)
{
    if (!p_view || !p_painter)
        return;
    const bool shown = p_isCurrentView && m_sign && documentView() && documentView()->pdfDocument();
    // In state 0 the sign gets a dotted frame at most, and the base class's painting is skipped.
    if (state() == 0) {
        if (!shown)
            return;
        QPolygonF widget;
        for (const QPointF &corner : m_sign->polygon()) {
            int mapped = page();
            widget << p_view->mapPoint(corner, PdfUserSpace, WidgetPx, &mapped);
        }
        widget << widget.first();
        QPen pen(QColor(48, 96, 255));
        pen.setDashPattern({1, 1});
        p_painter->save();
        p_painter->setPen(pen);
        p_painter->setBrush(Qt::NoBrush);
        p_painter->drawPolyline(widget);
        p_painter->restore();
        return;
    }
    if (shown && handles().size() == 8) {
        const QPointF offset = moveOffset();
        const QPointF tl = handles()[0].position + offset, topRight = handles()[3].position + offset,
                      bl = handles()[1].position + offset;
        auto toPage = [&](const QPointF &p_point) {
            int mapped = page();
            return p_view->mapPoint(p_point, PdfUserSpace, UnrotatedPagePt, &mapped);
        };
        const QPointF a = toPage(tl), x = vyUnit(toPage(topRight) - a), y = vyUnit(toPage(bl) - a);
        // y points down the sign, so the tab stands on the top edge, from the left corner onwards.
        // It is measured in page points and therefore scales with the zoom.
        const QPolygonF tab({a - y * 15, a, a + x * 70, a - y * 15 + x * 70});
        QPolygonF widget;
        for (const QPointF &corner : tab) {
            int mapped = page();
            widget << p_view->mapPoint(corner, UnrotatedPagePt, WidgetPx, &mapped);
        }
        p_painter->save();
        p_painter->setPen(Qt::NoPen);
        p_painter->setBrush(state() == 2 ? QColor(192, 192, 192) : QColor(48, 96, 255).lighter(150));
        p_painter->drawPolygon(QPolygonF({widget[0], widget[1], widget[2], widget[3]}));
        QTransform transform;
        // The corners are in the same order as the tab's, so the label turns and scales with it.
        // If the tab has collapsed and no transform exists, it stays without a label.
        const QPolygonF upright({QPointF(0, 0), QPointF(0, 15), QPointF(70, 15), QPointF(70, 0)});
        if (QTransform::quadToQuad(upright, QPolygonF({widget[0], widget[1], widget[2], widget[3]}), transform)) {
            p_painter->setTransform(transform, true);
            p_painter->setPen(Qt::white);
            p_painter->drawText(QRectF(0, 0, 70, 15), Qt::AlignCenter | Qt::TextSingleLine, tr("Sign"));
        }
        p_painter->restore();
    }
    VyPDFInteractable::paint(p_view, p_painter, p_isCurrentView);
}

void VyPDFSignInteractable::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                              bool p_isCurrentView)
{
    VyPDFInteractable::mouseReleaseEvent(p_view, p_event, p_isCurrentView);
    // The menu runs without the engine lock: renders go on meanwhile.
    if (runRemoveMenu(p_view, p_event, p_isCurrentView))
        onDeleteRequest();
}

void VyPDFSignInteractable::keyPressEvent(VyPDFDocumentSingleView *, QKeyEvent *p_event, bool p_isCurrentView)
{
    if (!p_event || p_event->isAccepted() || !p_isCurrentView || state() != 1 || p_event->key() != Qt::Key_Delete)
        return;
    // Accepted before the deletion, so that a handler which checks isAccepted(), as this one does,
    // leaves the key alone.
    p_event->accept();
    onDeleteRequest();
}

void VyPDFSignInteractable::onDeleteRequest()
{
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    const QSharedPointer<VyPDFPage> page = document ? document->page(this->page(), true).toStrongRef() : nullptr;
    VyPDFPagePrivateData *data = page ? page->privateData() : nullptr;
    VyPDFPagePrivateData::SignsItem *signs = data ? data->signsItem() : nullptr;
    if (!signs || !m_sign)
        return;
    {
        // Reported while the record and the page object still exist, as the entity refers to the
        // record.
        VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::Signs);
        report.addEntity(new VyPDFPagePrivateData::SignReportEntity(m_sign, this->page()));
        view->handleReport(&report);
    }
    {
        // The id comes from the record, so the page object has to go before the record does. The
        // lock taken here covers this step alone.
        VyPDFEngineLocker lock;
        VyPDFSignsOnPage::removeSignById(page.data(), m_sign->id(), true);
    }
    // The record must not be used once it has left the list, so the pointer is cleared right
    // after.
    signs->removeSign(m_sign);
    m_sign = nullptr;
    view->refreshSingleViews(true, true);
    // Comes last and works through the local view: no member is used once hover and selection are
    // cleared.
    if (VyPDFInteractionManager *manager = vyInteractionManager(view)) {
        manager->clearHovered();
        manager->clearSelection();
    }
}

VyPDFInteractablePtr VyPDFSignInteractables::create(VyPDFDocumentView *p_view, VyPDFPagePrivateData::Sign *p_sign,
                                                    int p_page) const
{
    // With the empty pointer a refused sign stays on the page but cannot be selected or dragged
    // through this class.
    if (!VyPDFSignInteractable::isEditable(p_sign))
        return {};
    return VyPDFInteractablePtr(new VyPDFSignInteractable(p_view, p_sign, p_page));
}

VyReportEntity *VyPDFSignInteractables::reportEntityFor(VyPDFInteractable *p_object) const
{
    // Null for another kind of object and for a sign already deleted; otherwise each call
    // allocates a new entity.
    auto *sign = qobject_cast<VyPDFSignInteractable *>(p_object);
    return sign && sign->sign() ? new VyPDFPagePrivateData::SignReportEntity(sign->sign(), sign->page()) : nullptr;
}
