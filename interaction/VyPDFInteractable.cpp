/*
 * Base behaviour of an editable page object: finding and dragging its grips, tracking a move as an
 * offset, and painting its frame and grips. A left press on a grip starts a drag, each move with
 * the button held repositions that grip, and the release ends it; subclasses do the real editing
 * in the begin, drag and end hooks called along the way. A move of the whole object runs
 * separately through prepareMove, beginMove, moveTo and endMove, and the mouse handlers stand
 * aside while it lasts. Grips are stored in PDF user space and mapped to widget pixels afresh for
 * each hit test and paint, because each view can place the page differently.
 */
#include "VyPDFInteractable.h"

#include "VyPDFAnnotationInteractable.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyPDFDocument.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

VyPDFInteractable::VyPDFInteractable(VyPDFDocumentView *p_documentView, int p_page)
    : m_documentView(p_documentView), m_page(p_page)
{
    VyPDFDocument *doc = m_documentView ? m_documentView->pdfDocument() : nullptr;
    // A negative page, or a view without a document, leaves the keeper empty, so nothing is then
    // held loaded.
    if (doc && p_page >= 0)
        m_pageKeeper.reset(doc->page(p_page, false).toStrongRef());
}

VyPDFInteractable::~VyPDFInteractable() = default;

void VyPDFInteractable::setState(int p_state, const QVariant &p_info)
{
    // Setting the current state again does nothing, so p_info given with an unchanged state never
    // reaches stateChanged.
    if (p_state == m_state)
        return;
    const int old = m_state;
    // Stored before the hook runs, so an override that calls state() already sees the new value.
    m_state = p_state;
    stateChanged(old, p_state, p_info);
}

void VyPDFInteractable::setRequiredCursor(const VyCursorSpec &p_cursor)
{
    // Hovering calls this on every mouse move; the comparison keeps the signal to real changes.
    if (p_cursor == m_requiredCursor)
        return;
    m_requiredCursor = p_cursor;
    emit sRequiredCursorChanged(p_cursor);
}

FPDF_DOCUMENT VyPDFInteractable::engineDocument() const
{
    VyPDFDocument *doc = m_documentView ? m_documentView->pdfDocument() : nullptr;
    return doc ? doc->handle() : nullptr;
}

// Two nulls count as the same. With one null, the other object is asked with a null argument, so
// every isSameObject override must accept null; the base version compares pointers and answers
// false.
bool VyPDFInteractable::isSame(VyPDFInteractable *p_a, VyPDFInteractable *p_b)
{
    if (!p_a && !p_b)
        return true;
    if (!p_a)
        return p_b->isSameObject(nullptr);
    return p_a->isSameObject(p_b);
}

// Both ends must agree to a line. Grips with connection 2, 3, 1 give (0,1) and (1,2), and p_close
// adds nothing, since the last lacks bit 1 and the first bit 0. Three grips of 3 with p_close also
// give (2,0).
QList<QPair<int, int>> VyPDFInteractable::handleConnections(const QList<VyPDFInteractableHandle> &p_handles,
                                                            bool p_close)
{
    QList<QPair<int, int>> lines;
    const int n = p_handles.size();
    for (int i = 0; i + 1 < n; ++i)
        if ((p_handles[i].connection & 2) && (p_handles[i + 1].connection & 1))
            lines.append(qMakePair(i, i + 1));
    if (p_close && n >= 2 && (p_handles[n - 1].connection & 2) && (p_handles[0].connection & 1))
        lines.append(qMakePair(n - 1, 0));
    return lines;
}

int VyPDFInteractable::handleAt(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPoint)
{
    // Where grips overlap, the one earliest in the list wins, so the order of m_handles sets their
    // priority.
    for (int i = 0; i < m_handles.size(); ++i) {
        VyPDFInteractableHandle &h = m_handles[i];
        if (!h.hitTestable)
            continue;
        // mapPoint can write the page back through this pointer, so it gets a copy and m_page
        // stays unchanged.
        int page = m_page;
        h.widgetPosition = p_view->mapPoint(h.position, PdfUserSpace, WidgetPx, &page);
        // The box is centred on the grip: a hitSize of 9 reaches 4.5 pixels to each side.
        const QRectF box(h.widgetPosition - QPointF(h.hitSize / 2, h.hitSize / 2), QSizeF(h.hitSize, h.hitSize));
        if (box.contains(p_widgetPoint))
            return i;
    }
    return -1;
}

bool VyPDFInteractable::isContextMenuRelease(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                             bool p_isCurrentView)
{
    if (!p_view || !p_event || !p_isCurrentView || p_event->isAccepted() || m_state != 1
        || p_event->button() != Qt::RightButton)
        return false;
    int pageFound = -1;
    const QPointF point = p_view->mapPoint(p_event->localPos(), WidgetPx, PdfUserSpace, &pageFound, true);
    // The page has to match as well, because the same user space coordinates occur on other pages
    // too.
    return pageFound == m_page && boundingRect().contains(point);
}

bool VyPDFInteractable::runRemoveMenu(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView)
{
    if (!isContextMenuRelease(p_view, p_event, p_isCurrentView))
        return false;
    p_event->accept();
    // exec runs its own event loop, in which the selection may change; this reference keeps the
    // primary object alive until the menu returns.
    QSharedPointer<VyPDFInteractable> keep;
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        keep = manager->primary();
    QMenu menu;
    QAction *remove = menu.addAction(tr("Remove"));
    remove->setShortcut(QKeySequence(tr("Del")));
    remove->setEnabled(true);
    // Closing the menu without a choice makes exec return null, which compares as false.
    return menu.exec(p_event->globalPos()) == remove;
}

void VyPDFInteractable::mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView)
{
    if (!p_view || !p_event || !p_isCurrentView)
        return;
    if (p_event->buttons() == Qt::NoButton) {
        if (m_handleDragging || m_moving)
            return;
        const int hit = handleAt(p_view, p_event->localPos());
        if (hit >= 0) {
            setRequiredCursor(m_handles[hit].cursor);
            p_event->accept();
            return;
        }
        // Off the grips the default cursor is asked for again, and the event is left unaccepted
        // for other handlers.
        setRequiredCursor(VyCursorSpec());
        return;
    }
    if (!(p_event->buttons() & Qt::LeftButton) || !m_handleDragging || m_moving)
        return;
    // A hook may have rebuilt the grips since the press, so the index is checked again and the
    // drag dropped if it no longer fits.
    if (m_draggedHandle < 0 || m_draggedHandle >= m_handles.size()) {
        m_handleDragging = false;
        m_draggedHandle = -1;
        return;
    }
    int page = m_page;
    // The pointer goes through normalised page coordinates so that a confined grip can be clamped
    // to the page whatever its size: (1.2, 0.5) becomes (1.0, 0.5) before it is turned back into
    // user space.
    QPointF norm = p_view->mapPoint(p_event->localPos(), WidgetPx, PageUserNorm, &page);
    VyPDFInteractableHandle &h = m_handles[m_draggedHandle];
    if (h.confinedToPage)
        norm = QPointF(qBound(0.0, norm.x(), 1.0), qBound(0.0, norm.y(), 1.0));
    const QPointF previous = h.position;
    page = m_page;
    h.position = p_view->mapPoint(norm, PageUserNorm, PdfUserSpace, &page);
    // The grip already holds its new position here; the hook gets the old one and the one at the
    // press separately.
    dragHandle(p_view, &h, m_dragStartPosition, previous, p_event->modifiers());
    p_event->accept();
    p_view->requestRepaint(false, false, nullptr);
}

void VyPDFInteractable::mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView)
{
    if (!p_view || !p_event || !p_isCurrentView || p_event->button() != Qt::LeftButton || m_handles.isEmpty()
        || m_handleDragging || m_moving)
        return;
    const int hit = handleAt(p_view, p_event->localPos());
    if (hit < 0)
        return;
    if (!VyPDFAnnotationInteractable::changePermitted(this)) {
        // Accepting a refused press still consumes it, though no drag starts.
        p_event->accept();
        return;
    }
    m_handleDragging = true;
    m_draggedHandle = hit;
    m_dragStartPosition = m_handles[hit].position;
    beginHandleDrag(p_view, &m_handles[hit], p_event->modifiers());
    p_event->accept();
}

void VyPDFInteractable::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView)
{
    if (!p_view || !p_event || !p_isCurrentView || p_event->button() != Qt::LeftButton || !m_handleDragging || m_moving)
        return;
    // The hook runs while the drag flag is still set, so isHandleDragging() is true inside it.
    if (m_draggedHandle >= 0 && m_draggedHandle < m_handles.size())
        endHandleDrag(p_view, &m_handles[m_draggedHandle], p_event->modifiers());
    m_handleDragging = false;
    m_draggedHandle = -1;
    p_view->requestRepaint(true, false, nullptr);
    p_event->accept();
}

void VyPDFInteractable::prepareMove(VyPDFDocumentSingleView *, const QPointF &)
{
    if (isMovable())
        m_moveOffset = QPointF();
}

void VyPDFInteractable::beginMove(VyPDFDocumentSingleView *, const QPointF &)
{
    if (isMovable())
        m_moving = true;
}

void VyPDFInteractable::moveTo(VyPDFDocumentSingleView *, const QPointF &p_point, const QPointF &p_pressPoint)
{
    // The offset is measured from the press point, not added up step by step: a press at (100,
    // 200) and a pointer at (130, 190) give (30, -10). The grips' stored positions stay as they
    // are.
    if (isMovable())
        m_moveOffset = p_point - p_pressPoint;
}

// The offset is discarded here, so an override that applies the move must read moveOffset() before
// calling this.
void VyPDFInteractable::endMove(VyPDFDocumentSingleView *, const QPointF &, const QPointF &)
{
    if (isMovable()) {
        m_moving = false;
        m_moveOffset = QPointF();
    }
}

void VyPDFInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView)
{
    if (!p_view || !p_painter || !p_isCurrentView)
        return;
    const bool primary = m_state == 1;
    const QColor frameColor = primary ? QColor(48, 96, 255, 255) : QColor(68, 68, 68, 255);
    const QColor gripFill = primary ? QColor(48, 96, 255, 255) : QColor(221, 221, 221, 255);
    const QPen kept = p_painter->pen();
    if (m_frameVisible) {
        if (m_frameStyle == 0) {
            QPen pen = kept;
            pen.setBrush(QBrush(Qt::gray, Qt::SolidPattern));
            pen.setDashPattern({1, 1});
            p_painter->setPen(pen);
        } else if (m_frameStyle == 1) {
            p_painter->setPen(QPen(frameColor));
        }
        const QRectF bounds = boundingRect();
        if (!bounds.isNull() && !bounds.isEmpty()) {
            const QRectF moved = bounds.translated(m_moveOffset);
            int page = m_page;
            const QPointF a = p_view->mapPoint(moved.topLeft(), PdfUserSpace, WidgetPx, &page);
            page = m_page;
            const QPointF b = p_view->mapPoint(moved.bottomRight(), PdfUserSpace, WidgetPx, &page);
            p_painter->setBrush(Qt::NoBrush);
            // User space y runs upwards and widget y downwards, so the mapped corners can arrive
            // swapped; normalising restores a proper rectangle.
            p_painter->drawRect(QRectF(a, b).normalized());
        }
    }
    QPen gripPen = kept;
    gripPen.setColor(frameColor);
    p_painter->setPen(gripPen);
    // All positions are mapped before any line is drawn, since a line needs both its ends. Hidden
    // grips are included, as lines may end at them.
    for (VyPDFInteractableHandle &h : m_handles) {
        int page = m_page;
        h.widgetPosition = p_view->mapPoint(h.position + m_moveOffset, PdfUserSpace, WidgetPx, &page);
    }
    if (m_connectHandles)
        for (const QPair<int, int> &line : handleConnections(m_handles, m_closeHandleChain))
            p_painter->drawLine(m_handles[line.first].widgetPosition, m_handles[line.second].widgetPosition);
    for (const VyPDFInteractableHandle &h : qAsConst(m_handles)) {
        if (!h.visible)
            continue;
        const QRectF box(h.widgetPosition - QPointF(h.paintSize / 2, h.paintSize / 2),
                         QSizeF(h.paintSize, h.paintSize));
        if (h.round) {
            p_painter->setBrush(gripFill);
            p_painter->drawEllipse(box);
            p_painter->setBrush(Qt::NoBrush);
        } else {
            p_painter->fillRect(box, gripFill);
            p_painter->drawRect(box);
        }
    }
    p_painter->setPen(kept);
}
