/*
 * These tools turn pointer and key events of a document view into scrolling, zooming to a
 * rectangle, taking pictures to the clipboard and steering the magnifier. A tool remembers where a
 * press happened, updates its state on moves, acts on release and shows the state in between
 * through paintOverlay(). Drags act only on the current single view, so activation, deactivation
 * and a change of that view must reset or refresh what a tool holds. Handlers accept an event they
 * have used; in the hand tool that flag decides who gets the event next.
 */
#include "VyPDFViewTools.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentViewFormField.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewOverlayMessageWidget.h"
#include "VyPDFMagnifyWindow.h"

#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyGeometry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {
// False for a null view as well, so code behind this check can use the view without testing it
// again.
bool isCurrentOf(const VyPDFTool *p_tool, VyPDFDocumentSingleView *p_view)
{
    return p_view && p_view == p_tool->currentSingleView();
}
} // namespace

// ---- Hand ----------------------------------------------------------------------

VyPDFHandTool::VyPDFHandTool(VyPDFDocumentView *p_view, int p_mode) : VyPDFTool(p_mode, p_view), m_mode(p_mode) { }

// Looked up afresh for each event. A null result makes forwardToForm() do nothing, and the event
// then keeps the accept flag it had.
VyPDFDocumentViewFormField *VyPDFHandTool::formField() const
{
    return documentView() ? documentView()->documentViewFormField() : nullptr;
}

// Reads m_dragging, so callers must change that flag first; called too early, it would show the
// hand of the previous state.
void VyPDFHandTool::applyCursor(VyPDFDocumentSingleView *p_view)
{
    setToolCursor(p_view, VyCursorSpec(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor));
}

// Asks the manager of the given view's document view, not the tool's own. A null view is allowed,
// because there may be no current view when the tool is switched on or off.
void VyPDFHandTool::clearAndRepaint(VyPDFDocumentSingleView *p_view)
{
    if (!p_view)
        return;
    if (VyPDFInteractionManager *manager = vyInteractionManager(p_view->documentView()))
        manager->clearSelection();
    p_view->requestRepaint(true, true, nullptr);
}

// Leaves the cursor as it is. A caller that stays active must call applyCursor() afterwards, or
// the closed hand remains.
void VyPDFHandTool::endDrag()
{
    m_dragging = false;
    m_dragStart = QPoint();
    m_scrollAtStart = QPointF();
}

void VyPDFHandTool::onActivated()
{
    clearAndRepaint(currentSingleView());
    // Tool 1 takes the keyboard focus from the field being filled once the
    // form-fill environment exists.
    applyCursor(currentSingleView());
}

// The selection is dropped on leaving as well as on entering, so none made through this tool
// remains for the next one.
void VyPDFHandTool::onDeactivated()
{
    clearAndRepaint(currentSingleView());
    endDrag();
}

// The drag ends even while the tool is inactive, because its start point and scroll position
// belong to the view being left. It ends before the cursor is set, so the new view gets the open
// hand.
void VyPDFHandTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *, VyPDFDocumentSingleView *p_view)
{
    if (isActive())
        clearAndRepaint(p_view);
    endDrag();
    if (isActive() && p_view)
        applyCursor(p_view);
}

void VyPDFHandTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event)
{
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        manager->viewEnterEvent(p_view, p_event);
    if (p_event)
        applyCursor(p_view);
}

// A press is offered to the interaction manager, then to the form fields, and starts a drag only
// if both leave it unaccepted. forwardToForm() clears the accept flag before it calls the handler,
// so the flag seen afterwards is the form's own answer.
void VyPDFHandTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        manager->viewMousePressEvent(p_view, p_event);
    if (!p_event->isAccepted())
        forwardToForm(p_view, p_event, &VyPDFDocumentViewFormField::mousePressEvent);
    if (p_event->isAccepted() || p_event->button() != Qt::LeftButton || !isCurrentOf(this, p_view))
        return;
    m_dragging = true;
    m_dragStart = p_event->pos();
    // Moves are measured from this fixed position and not from the previous move, so rounding in
    // single steps cannot add up.
    m_scrollAtStart = p_view->scrollPosition();
    applyCursor(p_view);
    p_event->accept();
}

// While a drag runs, neither the manager nor the form sees the moves; otherwise they could react
// to objects that merely pass under the pointer.
void VyPDFHandTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    if (!m_dragging) {
        if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
            manager->viewMouseMoveEvent(p_view, p_event);
        if (!p_event->isAccepted())
            forwardToForm(p_view, p_event, &VyPDFDocumentViewFormField::mouseMoveEvent);
        return;
    }
    if (!isCurrentOf(this, p_view) || !(p_event->buttons() & Qt::LeftButton))
        return;
    // The scroll position moves against the pointer, so the page seems to stick to it. With a
    // start scroll of (100, 400) and a pointer going from (50, 50) to (60, 30), d is (10, -20) and
    // the view scrolls to (90, 420).
    const QPoint d = p_event->pos() - m_dragStart;
    p_view->scrollTo(QPointF(m_scrollAtStart.x() - d.x(), m_scrollAtStart.y() - d.y()));
    // Follows scrollTo(), since the page at the centre can only be judged at the new position.
    p_view->updateActualPageFromCenter();
    p_event->accept();
}

// The release that ends a drag is kept from the manager and the form, which did not take the press
// that began it.
void VyPDFHandTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    if (!m_dragging) {
        if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
            manager->viewMouseReleaseEvent(p_view, p_event);
        if (!p_event->isAccepted())
            forwardToForm(p_view, p_event, &VyPDFDocumentViewFormField::mouseReleaseEvent);
        return;
    }
    if (!isCurrentOf(this, p_view))
        return;
    // Must come before applyCursor(), which would otherwise still choose the closed hand.
    endDrag();
    applyCursor(p_view);
    p_event->accept();
}

void VyPDFHandTool::viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (m_dragging)
        return;
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        manager->viewMouseDoubleClickEvent(p_view, p_event);
    if (p_event && !p_event->isAccepted())
        forwardToForm(p_view, p_event, &VyPDFDocumentViewFormField::mouseDoubleClickEvent);
}

// Unlike the other keys, Tab goes to the form's general keyEvent() handler and not to
// keyPressEvent().
void VyPDFHandTool::viewTabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        manager->viewTabKeyEvent(p_view, p_event);
    if (p_event && !p_event->isAccepted())
        forwardToForm(p_view, p_event, &VyPDFDocumentViewFormField::keyEvent);
}

void VyPDFHandTool::viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        manager->viewKeyPressEvent(p_view, p_event);
    if (p_event && !p_event->isAccepted())
        forwardToForm(p_view, p_event, &VyPDFDocumentViewFormField::keyPressEvent);
}

void VyPDFHandTool::viewKeyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        manager->viewKeyReleaseEvent(p_view, p_event);
    if (p_event && !p_event->isAccepted())
        forwardToForm(p_view, p_event, &VyPDFDocumentViewFormField::keyReleaseEvent);
}

// The interaction manager gets no wheel events from this tool, and during a drag the form fields
// get none either.
void VyPDFHandTool::viewWheelEvent(VyPDFDocumentSingleView *p_view, QWheelEvent *p_event)
{
    // A list or the open list of a combo scrolls; elsewhere the view does.
    if (!m_dragging && p_view && p_event)
        forwardToForm(p_view, p_event, &VyPDFDocumentViewFormField::wheelEvent);
}

// The hand itself draws nothing; what appears over the page here comes from the interaction
// manager.
void VyPDFHandTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        manager->paint(p_view, p_painter);
}

// ---- Zoom to area ---------------------------------------------------------------

VyPDFZoomToAreaTool::VyPDFZoomToAreaTool(VyPDFDocumentView *p_view) : VyPDFTool(2, p_view) { }

void VyPDFZoomToAreaTool::onActivated()
{
    setToolCursor(currentSingleView(), VyCursorSpec(QStringLiteral("zoomToArea")));
}

// m_current may keep its old value: it is read only while m_selecting is set, and a press writes
// it together with that flag.
void VyPDFZoomToAreaTool::onDeactivated()
{
    m_selecting = false;
    m_start = QPoint();
}

// The points are widget positions in the old view and mean nothing in the new one, so a selection
// under way is dropped even when the tool is inactive.
void VyPDFZoomToAreaTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *, VyPDFDocumentSingleView *p_view)
{
    m_selecting = false;
    m_start = QPoint();
    if (isActive())
        setToolCursor(p_view, VyCursorSpec(QStringLiteral("zoomToArea")));
}

void VyPDFZoomToAreaTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *)
{
    setToolCursor(p_view, VyCursorSpec(QStringLiteral("zoomToArea")));
}

void VyPDFZoomToAreaTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrentOf(this, p_view) || p_event->button() != Qt::LeftButton)
        return;
    m_selecting = true;
    // Both ends start at the same point, so a repaint before the first move finds an empty
    // rectangle and not one reaching back to an earlier m_current.
    m_start = m_current = p_event->pos();
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFZoomToAreaTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrentOf(this, p_view) || !m_selecting || !(p_event->buttons() & Qt::LeftButton))
        return;
    m_current = p_event->pos();
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFZoomToAreaTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrentOf(this, p_view) || !m_selecting)
        return;
    m_current = p_event->pos();
    if (m_current == m_start)
        return;
    // normalized() allows a drag in any direction: from (200, 150) to (50, 100) gives a rectangle
    // at (50, 100) of 150 by 50. It is built before m_start is cleared below.
    const QRectF rect = QRectF(m_start, m_current).normalized();
    // Cleared before zoomToRect(), so a repaint caused by the zoom no longer draws the selection
    // at its old place.
    m_selecting = false;
    m_start = QPoint();
    p_view->zoomToRect(rect);
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFZoomToAreaTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!isCurrentOf(this, p_view) || !p_painter || !m_selecting)
        return;
    const QRectF S = QRectF(m_start, m_current).normalized();
    const QRectF V(QPointF(0, 0), QSizeF(p_view->viewportSize()));
    // A flat selection has no scale and would divide by zero below, so it gets only the blue
    // frame.
    if (S.height() > 0 && S.width() > 0) {
        const QRectF F = fitRect(S, V, 1, true);
        const double s = F.height() / S.height();
        if (s > 0) {
            // The viewport divided by the scale is the area that will be visible after the zoom,
            // usually more than was selected because the proportions differ. For a selection of
            // 100 by 150 in a view of 800 by 600, a fitted height of 600 gives s = 4 and a preview
            // of 200 by 150 around the same centre.
            QRectF preview(QPointF(0, 0), V.size() / s);
            preview.moveCenter(S.center());
            p_painter->setPen(QPen(QColor(255, 150, 50), 1, Qt::DotLine));
            p_painter->setBrush(Qt::NoBrush);
            p_painter->drawRect(preview);
        }
    }
    p_painter->setPen(QPen(QColor(100, 150, 255), 2, Qt::DotLine));
    p_painter->setBrush(Qt::NoBrush);
    p_painter->drawRect(S);
}

// ---- Snapshot ------------------------------------------------------------------

VyPDFSnapshotViewToClipboardTool::VyPDFSnapshotViewToClipboardTool(VyPDFDocumentView *p_view, int p_mode)
    : VyPDFTool(31 + p_mode, p_view), m_mode(p_mode)
{ }

// Forgets the selection and the last picture together. The save command is not touched here, so
// callers that drop a picture must also disable it.
void VyPDFSnapshotViewToClipboardTool::reset()
{
    m_selecting = false;
    m_start = QPoint();
    m_lastRect = QRect();
    m_lastImage = QImage();
}

// The tool keeps no pointer to its messages; they are found by type among the children of the
// document view.
void VyPDFSnapshotViewToClipboardTool::closeMessages()
{
    if (!documentView())
        return;
    for (auto *w : documentView()->findChildren<VyPDFSnapshotDocumentViewOverlayMessageWidget *>())
        w->close();
}

// The view is a parameter because a change of single view names the document view through the new
// single view. Null does nothing.
void VyPDFSnapshotViewToClipboardTool::setSaveEnabled(VyPDFDocumentView *p_view, bool p_on)
{
    if (p_view)
        p_view->commandManager()->setCommandEnabled(VyCommandId::SaveSnapshotInClipboardToFile, p_on);
}

// Returns true only when the picture reached the clipboard, and callers pass that result straight
// to setSaveEnabled(). On failure nothing has been stored or shown, so the clipboard keeps its
// content.
bool VyPDFSnapshotViewToClipboardTool::take(VyPDFDocumentSingleView *p_view, const QRectF &p_rect)
{
    const QImage image = p_view->grabImage(m_mode, p_rect);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (image.isNull() || !clipboard)
        return false;
    clipboard->setImage(image);
    m_lastImage = image;
    // Computed from the same mode and rectangle as the image, so the frame painted later surrounds
    // what was taken.
    m_lastRect = p_view->snapshotRect(m_mode, p_rect);
    if (VyApplication *app = VyApplication::instance())
        app->playSound(5);
    // The old message goes before the new one is made; in the other order this call could close
    // the new one too.
    closeMessages();
    if (documentView())
        VyPDFDocumentView::showOverlayWidget(documentView(),
                                             new VyPDFSnapshotDocumentViewOverlayMessageWidget(documentView()));
    return true;
}

void VyPDFSnapshotViewToClipboardTool::onActivated()
{
    setToolCursor(currentSingleView(), VyCursorSpec(QStringLiteral("snapshotView")));
}

// Once the image is gone there is nothing to save, so the command is disabled along with it.
void VyPDFSnapshotViewToClipboardTool::onDeactivated()
{
    reset();
    setSaveEnabled(documentView(), false);
    closeMessages();
}

void VyPDFSnapshotViewToClipboardTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *,
                                                                  VyPDFDocumentSingleView *p_view)
{
    // Also runs for an inactive tool, while the command, the messages and the cursor are left
    // alone then, as another tool may be in use.
    reset();
    if (!isActive())
        return;
    setSaveEnabled(p_view ? p_view->documentView() : nullptr, false);
    closeMessages();
    setToolCursor(p_view, VyCursorSpec(QStringLiteral("snapshotView")));
}

void VyPDFSnapshotViewToClipboardTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *)
{
    setToolCursor(p_view, VyCursorSpec(QStringLiteral("snapshotView")));
}

// The previous picture is dropped first, so a failed or abandoned attempt leaves neither an old
// frame nor an enabled save command. Mode 0 takes the picture on the press itself; the other modes
// only start a selection here.
void VyPDFSnapshotViewToClipboardTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrentOf(this, p_view) || p_event->button() != Qt::LeftButton)
        return;
    closeMessages();
    m_lastRect = QRect();
    m_lastImage = QImage();
    if (m_mode == 0) {
        setSaveEnabled(documentView(), take(p_view, QRectF()));
    } else {
        m_selecting = true;
        m_start = m_current = p_event->pos();
        setSaveEnabled(documentView(), false);
    }
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFSnapshotViewToClipboardTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrentOf(this, p_view) || !m_selecting || !(p_event->buttons() & Qt::LeftButton))
        return;
    m_current = p_event->pos();
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFSnapshotViewToClipboardTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrentOf(this, p_view) || !m_selecting)
        return;
    m_current = p_event->pos();
    // A click without movement takes nothing, and the save command stays disabled as the press
    // left it.
    if (m_current != m_start)
        setSaveEnabled(documentView(), take(p_view, QRectF(m_start, m_current).normalized()));
    m_selecting = false;
    m_start = QPoint();
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFSnapshotViewToClipboardTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!isCurrentOf(this, p_view) || !p_painter)
        return;
    // The orange frame marks the last picture and stays until the next press, a change of the view
    // or the end of the tool's use.
    if (!m_lastRect.isNull() && !m_lastRect.isEmpty()) {
        p_painter->fillRect(m_lastRect, QColor(255, 150, 50, 50));
        p_painter->setPen(QPen(QColor(255, 150, 50), 2, Qt::DotLine));
        p_painter->setBrush(Qt::NoBrush);
        p_painter->drawRect(m_lastRect);
    }
    if (m_selecting) {
        // Passes through snapshotRect() like the final picture, so the blue frame shows the area
        // the mode would capture and not the raw drag.
        const QRect r = p_view->snapshotRect(m_mode, QRectF(m_start, m_current).normalized());
        p_painter->fillRect(r, QColor(100, 150, 255, 50));
        p_painter->setPen(QPen(QColor(100, 150, 255), 2, Qt::DotLine));
        p_painter->setBrush(Qt::NoBrush);
        p_painter->drawRect(r);
    }
}

// A stored picture no longer matches a view that has changed, so it is discarded. With no picture
// the method returns at once; a selection under way therefore survives, because its press has
// already emptied m_lastRect.
void VyPDFSnapshotViewToClipboardTool::viewChanged(VyPDFDocumentSingleView *p_view, unsigned)
{
    if (m_lastRect.isNull() || m_lastRect.isEmpty())
        return;
    reset();
    if (p_view)
        p_view->requestRepaint(false, false, nullptr);
    setSaveEnabled(documentView(), false);
    closeMessages();
}

// ---- Magnifier -----------------------------------------------------------------

VyPDFMagnifyWindowTool::VyPDFMagnifyWindowTool(VyPDFDocumentView *p_view) : VyPDFTool(3, p_view) { }

// Asks through the command each time and keeps no pointer, since the window can come and go
// between events. Callers must expect null; a command result other than 0 counts as no window.
VyPDFDocumentMagnifyView *VyPDFMagnifyWindowTool::magnifyView() const
{
    if (!documentView())
        return nullptr;
    VyMagnifyWindowResults results;
    if (documentView()->commandManager()->executeCommand(402, nullptr, &results) != 0 || !results.magnifyWindow)
        return nullptr;
    return results.magnifyWindow->magnifyView();
}

void VyPDFMagnifyWindowTool::showWindow()
{
    if (documentView())
        documentView()->commandManager()->executeCommand(400, nullptr, nullptr);
}

// The arrow belongs to a locked magnifier, whose lens is moved and sized by hand. Without a
// magnifier the result is the same as for an unlocked one.
void VyPDFMagnifyWindowTool::syncCursor(VyPDFDocumentSingleView *p_view)
{
    VyPDFDocumentMagnifyView *magnifier = magnifyView();
    if (magnifier && magnifier->isLocked())
        setToolCursor(p_view, VyCursorSpec(Qt::ArrowCursor));
    else
        setToolCursor(p_view, VyCursorSpec(QStringLiteral("magnify")));
}

// The window is shown first because syncCursor() asks it whether it is locked.
void VyPDFMagnifyWindowTool::onActivated()
{
    showWindow();
    syncCursor(currentSingleView());
}

void VyPDFMagnifyWindowTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous,
                                                        VyPDFDocumentSingleView *p_view)
{
    if (!isActive())
        return;
    // Both views need repainting because the lens is drawn only on the current one: the old view
    // must lose it and the new one gain it.
    for (VyPDFDocumentSingleView *v : {p_previous, p_view})
        if (v)
            v->requestRepaint(false, false, nullptr);
    syncCursor(p_view);
}

void VyPDFMagnifyWindowTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *)
{
    syncCursor(p_view);
}

// Divides the magnifier's viewport by its zoom and multiplies by the view's zoom. A magnifier of
// 400 by 300 at zoom 4 over a view at zoom 1 gives a lens of 100 by 75, and at view zoom 2 one of
// 200 by 150. An empty rectangle means there is no lens: no page, or a zoom that cannot be divided
// by.
QRectF VyPDFMagnifyWindowTool::lensRect(VyPDFDocumentSingleView *p_view, VyPDFDocumentMagnifyView *p_magnifier,
                                        const QPointF &p_point, int p_page) const
{
    if (!p_view || !p_magnifier || p_page < 0 || p_magnifier->zoom() <= 0)
        return QRectF();
    int page = p_page;
    const QPointF centre = p_view->mapPoint(p_point, UnrotatedPagePt, WidgetPx, &page);
    const QSize vs = p_magnifier->viewportSize();
    QRectF lens(QPointF(0, 0), QSizeF(vs.width() / p_magnifier->zoom() * p_view->zoom(),
                                      vs.height() / p_magnifier->zoom() * p_view->zoom()));
    lens.moveCenter(centre);
    return lens;
}

// mapPoint() reports the page through its pointer argument, so page is read only after that call.
// The document view is set before the focus, since point and page refer to it.
void VyPDFMagnifyWindowTool::followPointer(VyPDFDocumentSingleView *p_view, VyPDFDocumentMagnifyView *p_magnifier,
                                           const QPointF &p_pos)
{
    int page = -1;
    const QPointF point = p_view->mapPoint(p_pos, WidgetPx, UnrotatedPagePt, &page, true);
    p_magnifier->setDocumentView(p_view->documentView());
    p_magnifier->setFocusPoint(point, page, p_view->rotation(), p_view->viewMode());
}

// An unlocked magnifier follows the pointer over any view, current or not. A locked one reacts
// only on the current view: without a button the move looks for a corner grip, and with the left
// button it resizes or places the lens.
void VyPDFMagnifyWindowTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    VyPDFDocumentMagnifyView *magnifier = magnifyView();
    if (!p_view || !p_event || !magnifier)
        return;
    if (!magnifier->isLocked()) {
        followPointer(p_view, magnifier, p_event->localPos());
        p_event->accept();
        return;
    }
    if (!isCurrentOf(this, p_view))
        return;
    if (p_event->buttons() == Qt::NoButton) {
        const QRectF lens = lensRect(p_view, magnifier, magnifier->focusPoint(), magnifier->focusPageNr());
        // 0 means no corner; 1 to 4 run clockwise from the top left, in the order of the array
        // below.
        int corner = 0;
        QPointF centre;
        if (lens.isValid()) {
            const QPointF corners[4] = {lens.topLeft(), lens.topRight(), lens.bottomRight(), lens.bottomLeft()};
            // Given a size of one pixel because intersects() needs two areas. For a corner at
            // (100, 100) the grip spans 96 to 104, so a pointer at x = 95.5 hits it, while one at
            // 95 only touches the edge and misses.
            const QRectF pointer(p_event->localPos(), QSizeF(1, 1));
            for (int i = 0; i < 4; ++i) {
                const QRectF grip(corners[i] - QPointF(4, 4), QSizeF(8, 8));
                if (grip.intersects(pointer)) {
                    corner = i + 1;
                    centre = corners[i];
                    // On a very small lens the grips overlap; the first match then wins.
                    break;
                }
            }
        }
        // Stored on every hover move, even if the corner number is unchanged, because a press
        // takes it as the start of a resize and the lens may have moved meanwhile.
        m_grabbedCornerCentre = centre;
        if (corner != m_grabbedCorner) {
            m_grabbedCorner = corner;
            // Corners 1 and 3 lie on the falling diagonal, 2 and 4 on the rising one.
            p_view->setCursor(corner == 1 || corner == 3   ? Qt::SizeFDiagCursor
                              : corner == 2 || corner == 4 ? Qt::SizeBDiagCursor
                                                           : Qt::ArrowCursor);
        }
        p_event->accept();
        return;
    }
    if (!(p_event->buttons() & Qt::LeftButton))
        return;
    if (m_resizing) {
        // Adds the pointer's travel to the corner's starting place, so grabbing the grip off its
        // centre causes no jump.
        const QPointF corner = m_resizeStartCorner + (p_event->localPos() - m_resizeStartPointer);
        int page = magnifier->focusPageNr();
        const QPointF centre = p_view->mapPoint(magnifier->focusPoint(), UnrotatedPagePt, WidgetPx, &page);
        const double now = pointDistance(centre, corner);
        // The lens grows as the zoom falls, hence the inverse ratio. Starting at zoom 4 with the
        // corner 100 pixels from the centre, dragging it to 200 pixels gives 4 * 100 / 200 = 2.
        // Starting values are used throughout, so the moves do not compound.
        if (now > 0)
            magnifier->zoomBy(1, m_resizeStartZoom * pointDistance(centre, m_resizeStartCorner) / now);
    } else {
        int page = -1;
        // Only remembers the target, which paintOverlay() shows as a dotted frame; the magnifier
        // itself moves on release.
        m_pendingPoint = p_view->mapPoint(p_event->localPos(), WidgetPx, UnrotatedPagePt, &page, true);
        m_pendingPage = page;
    }
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

// A click on another view is ignored while the magnifier is locked, as the lens is neither drawn
// nor movable there. Otherwise the press also brings up the window, then follows the pointer,
// picks a new place or starts a resize.
void VyPDFMagnifyWindowTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || p_event->button() != Qt::LeftButton)
        return;
    VyPDFDocumentMagnifyView *magnifier = magnifyView();
    if (magnifier && magnifier->isLocked() && !isCurrentOf(this, p_view))
        return;
    showWindow();
    // Asked again after showWindow(), because the pointer fetched above may have been null.
    magnifier = magnifyView();
    if (!magnifier)
        return;
    if (!magnifier->isLocked()) {
        followPointer(p_view, magnifier, p_event->localPos());
    } else if (m_grabbedCorner == 0) {
        int page = -1;
        m_pendingPoint = p_view->mapPoint(p_event->localPos(), WidgetPx, UnrotatedPagePt, &page, true);
        m_pendingPage = page;
        p_view->requestRepaint(false, false, nullptr);
    } else {
        m_resizing = true;
        // The corner comes from the last hover move, which found it under the pointer; the press
        // makes no hit test of its own.
        m_resizeStartCorner = m_grabbedCornerCentre;
        m_resizeStartPointer = p_event->localPos();
        m_resizeStartZoom = magnifier->zoom();
    }
    p_event->accept();
}

void VyPDFMagnifyWindowTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    VyPDFDocumentMagnifyView *magnifier = magnifyView();
    if (!p_view || !p_event || !magnifier || !magnifier->isLocked() || !isCurrentOf(this, p_view)
        || p_event->button() != Qt::LeftButton)
        return;
    if (m_resizing) {
        m_resizing = false;
        // With the corner forgotten, the next hover move sees a change if the pointer is still on
        // a grip and sets the resize cursor again.
        m_grabbedCorner = 0;
        p_view->setCursor(Qt::ArrowCursor);
    } else {
        magnifier->setFocusPoint(m_pendingPoint, m_pendingPage, p_view->rotation(), p_view->viewMode());
        // A page of -1 means no placement is pending and removes the dotted frame at the next
        // paint.
        m_pendingPage = -1;
        p_view->requestRepaint(false, false, nullptr);
    }
    p_event->accept();
}

// The magnifier is looked up only for the current view, so painting the other views runs no
// command.
void VyPDFMagnifyWindowTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    VyPDFDocumentMagnifyView *magnifier = isCurrentOf(this, p_view) ? magnifyView() : nullptr;
    if (!magnifier || !p_painter || !magnifier->isLocked())
        return;
    p_painter->setBrush(Qt::NoBrush);
    if (m_pendingPage >= 0) {
        p_painter->setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        p_painter->drawRect(lensRect(p_view, magnifier, m_pendingPoint, m_pendingPage));
    }
    if (magnifier->focusPageNr() >= 0) {
        const QRectF lens = lensRect(p_view, magnifier, magnifier->focusPoint(), magnifier->focusPageNr());
        p_painter->setPen(QPen(QColor(100, 150, 255), 3));
        p_painter->drawRect(lens);
        p_painter->setPen(QPen(QColor(100, 150, 255), 2));
        p_painter->setBrush(Qt::white);
        // The size and offset must stay equal to the grips tested in viewMouseMoveEvent(), or the
        // visible squares and the places that react would differ.
        for (const QPointF &c : {lens.topLeft(), lens.topRight(), lens.bottomRight(), lens.bottomLeft()})
            p_painter->drawRect(QRectF(c - QPointF(4, 4), QSizeF(8, 8)));
    }
}
