/*
 * Lets the user move, resize, delete and open the properties of a form field's widget on the page.
 * The rect stored in the document is the reference: grips are laid out from it, a grip drag
 * changes only a pending rect and the grips, and the release writes the result through setRect,
 * which also renews the appearance. Successful edits are announced to the document view as
 * reports, and a change report coming back makes the object lay out its grips again. Actions that
 * end the selection first take a shared reference, since the selection may be what keeps this
 * object alive.
 */
#include "VyPDFAcroFormFieldInteractable.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <vypdf_field.h>

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>

namespace {

// Zero counts as positive, so a grip level with its anchor still gets a direction.
double sign(double p_value)
{
    return p_value < 0 ? -1.0 : 1.0;
}

// Accepts the corners in any order; after normalizing, top() is the smaller y, which in PDF page
// coordinates is the lower edge.
QRectF spanned(double p_x0, double p_y0, double p_x1, double p_y1)
{
    return QRectF(QPointF(p_x0, p_y0), QPointF(p_x1, p_y1)).normalized();
}

// Rects of crafted files may be infinite or NaN; such a widget is left as
// it is.
bool isUsable(const QRectF &p_rect)
{
    return std::isfinite(p_rect.left()) && std::isfinite(p_rect.top()) && std::isfinite(p_rect.right())
           && std::isfinite(p_rect.bottom());
}

} // namespace

void vyRefreshFieldAfterEdit(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_widget)
{
    VyPDFDocument *doc = p_view ? p_view->pdfDocument() : nullptr;
    if (!doc || !doc->handle() || !p_widget)
        return;
    // Combo and list boxes and the plain look get their appearance from a
    // form environment. Until the view keeps one of its own (which is then
    // renewed here), a short-lived one serves: it holds no state of its own.
    VyPDFEngineLocker lock;
    // The structure starts zeroed, so no callbacks are set. It has to outlive the form
    // environment, which keeps using it until the exit call below.
    FPDF_FORMFILLINFO info {};
    info.version = 1;
    FPDF_FORMHANDLE form = FPDFDOC_InitFormFillEnvironment(doc->handle(), &info);
    VyPDFField_RefreshAppearance(form, p_widget);
    FPDFDOC_ExitFormFillEnvironment(form);
}

VyPDFAcroFormFieldInteractable::VyPDFAcroFormFieldInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_widget,
                                                               int p_page)
    : VyPDFInteractable(p_view, p_page), m_widget(p_widget)
{
    m_closeHandleChain = true;
    rebuildHandles();
}

// Asks the engine every time instead of caching, so edits made elsewhere show at once. A null rect
// stands for a missing widget, a failed read or coordinates that are not finite, and callers test
// for it.
QRectF VyPDFAcroFormFieldInteractable::widgetRect() const
{
    VyPDFEngineLocker lock;
    FS_RECTF r;
    if (!m_widget || !VyPDFField_GetRect(m_widget, &r))
        return QRectF();
    // Bottom goes in as the first y, so top() and bottom() of the result are swapped against the
    // PDF names; setRect swaps them back.
    const QRectF rect = spanned(r.left, r.bottom, r.right, r.top);
    return isUsable(rect) ? rect : QRectF();
}

// Gives the stored rect, so while a grip is dragged this stays at the old box until the release
// writes the new one.
QRectF VyPDFAcroFormFieldInteractable::boundingRect() const
{
    return widgetRect();
}

// A null argument means the stored rect; dragHandle passes its pending rect instead. If neither
// gives a rect, the grips are removed.
void VyPDFAcroFormFieldInteractable::rebuildHandles(const QRectF &p_rect)
{
    const QRectF rect = p_rect.isNull() ? widgetRect() : p_rect.normalized();
    QList<VyPDFInteractableHandle> &list = handles();
    if (rect.isNull()) {
        list.clear();
        return;
    }
    const double x0 = rect.left(), x1 = rect.right(), y0 = rect.top(), y1 = rect.bottom();
    const double cx = rect.center().x(), cy = rect.center().y();
    // The grips run around the rect from (x0, y0), corners on even ids and edge middles on odd
    // ones. Opposite grips are therefore four apart, which beginHandleDrag and dragHandle rely on;
    // changing the order means changing both.
    const QPointF positions[8] = {{x0, y0}, {cx, y0}, {x1, y0}, {x1, cy}, {x1, y1}, {cx, y1}, {x0, y1}, {x0, cy}};
    // Updated in place while a drag runs: the base holds the dragged grip.
    if (list.size() == 8) {
        for (int i = 0; i < 8; ++i)
            list[i].position = positions[i];
        return;
    }
    list.clear();
    for (int i = 0; i < 8; ++i)
        list.append(VyPDFInteractableHandle(positions[i], VyCursorSpec(QStringLiteral("interactMove")), i, false, 3, 6,
                                            10, true, true, false));
}

// Writes the rect, rebuilds the appearance for the new size, refreshes it and lays out the grips,
// in that order, as the later steps work from the stored rect. Returns false, with nothing
// written, for an empty or unusable rect.
bool VyPDFAcroFormFieldInteractable::setRect(FPDF_DOCUMENT p_document, const QRectF &p_rect)
{
    const QRectF rect = p_rect.normalized();
    // The negated comparisons also turn away NaN sizes.
    if (!p_document || !m_widget || !(rect.width() > 0) || !(rect.height() > 0) || !isUsable(rect))
        return false;
    // Still held while the refresh and widgetRect take their own locker, so the lock must allow
    // nesting on one thread.
    VyPDFEngineLocker lock;
    // The members are left, top, right, bottom, and the PDF top is the larger y, hence
    // rect.bottom() in second place.
    const FS_RECTF r {float(rect.left()), float(rect.bottom()), float(rect.right()), float(rect.top())};
    if (!VyPDFField_SetRect(m_widget, &r))
        return false;
    VyPDFField_BuildAppearance(p_document, m_widget, 0);
    vyRefreshFieldAfterEdit(documentView(), m_widget);
    rebuildHandles();
    return true;
}

// The value travels as flags: bit 0x1 is what applyReportExtraInfos looks for to lay out the grips
// again. Without a view nothing is sent.
void VyPDFAcroFormFieldInteractable::sendChangedReport(int p_value)
{
    if (!documentView())
        return;
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Changed, VyReport::FormFields,
                    {new VyFPDFVyAcroFormFieldReportEntity(m_widget, page())},
                    new VyFPDFVyAcroFormFieldReportExtraInfos(p_value));
    documentView()->handleReport(&report);
}

void VyPDFAcroFormFieldInteractable::beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                                                     Qt::KeyboardModifiers)
{
    if (!p_view || !p_handle)
        return;
    // Four steps around the ring of eight: corner 0 is held by corner 4, and edge 6 + 1 = 7 by (7
    // + 4) % 8 = 3. The anchor is stored once, because the grips themselves move during the drag.
    const int opposite = (p_handle->id + 4) % 8;
    for (const VyPDFInteractableHandle &h : qAsConst(handles()))
        if (h.id == opposite)
            m_anchor = h.position;
}

// Works out the new rect from the grip and the fixed anchor, and shows it through the grips only;
// the document is not touched. Shift alone forces a square, and Control, with or without Shift,
// keeps the widget's proportions.
void VyPDFAcroFormFieldInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                                const QPointF &p_startPosition, const QPointF &,
                                                Qt::KeyboardModifiers p_modifiers)
{
    if (!p_handle)
        return;
    const QRectF r = widgetRect();
    if (r.isNull() || !(r.height() > 0))
        return;
    // Taken from the stored rect, which does not change during the drag, so rounding does not
    // build up from one move to the next.
    double aspect = r.width() / r.height();
    const bool shift = p_modifiers & Qt::ShiftModifier, control = p_modifiers & Qt::ControlModifier;
    if (shift && !control)
        aspect = 1;
    const bool constrained = shift || control;
    const QPointF p = p_handle->position;
    const QPointF s = p_startPosition;
    QRectF next;
    switch (p_handle->id) {
    case 0:
    case 2:
    case 4:
    case 6: {
        QPointF q = p;
        if (constrained) {
            const double dx = q.x() - m_anchor.x(), dy = q.y() - m_anchor.y();
            // The longer side is cut to fit the shorter one. With aspect 2 and the anchor at (0,
            // 0), a grip at (100, 20) becomes (40, 20), and one at (30, 60) becomes (30, 15). The
            // sign keeps the grip on its side of the anchor.
            if (std::fabs(dx) > std::fabs(dy))
                q.setX(m_anchor.x() + sign(dx) * std::fabs(dy) * aspect);
            else if (std::fabs(dx) < std::fabs(dy))
                q.setY(m_anchor.y() + sign(dy) * std::fabs(dx) / aspect);
        }
        next = spanned(q.x(), q.y(), m_anchor.x(), m_anchor.y());
        break;
    }
    case 1:
    case 5:
        // An edge grip moves only its own edge; the pointer's x is ignored.
        next = spanned(r.left(), p.y(), r.right(), m_anchor.y());
        if (constrained) {
            // The width follows the height, spread evenly around the x where the drag started:
            // with aspect 2 and a height of 30, half is 30 and the width 60.
            const double half = std::fabs(p.y() - m_anchor.y()) * aspect / 2;
            next = spanned(s.x() - half, p.y(), s.x() + half, m_anchor.y());
        }
        break;
    case 3:
    case 7:
        next = spanned(p.x(), r.top(), m_anchor.x(), r.bottom());
        if (constrained) {
            // The same for the side edges, where the height follows the width and so is divided by
            // the aspect.
            const double half = std::fabs(p.x() - m_anchor.x()) / aspect / 2;
            next = spanned(p.x(), s.y() - half, m_anchor.x(), s.y() + half);
        }
        break;
    default:
        return;
    }
    m_pendingRect = next;
    rebuildHandles(next);
}

void VyPDFAcroFormFieldInteractable::endHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *,
                                                   Qt::KeyboardModifiers)
{
    const QRectF pending = m_pendingRect;
    // Cleared before anything else, so that a later press and release without a drag finds no old
    // rect to write.
    m_pendingRect = QRectF();
    // A grip dragged onto its anchor (within a point, as the pointer's
    // pixels fall at the zoom) leaves no area: nothing is written.
    if (!pending.isNull() && pending.width() >= 1 && pending.height() >= 1 && setRect(engineDocument(), pending)) {
        sendChangedReport(1);
        return;
    }
    // Nothing written: the grips go back around the widget.
    rebuildHandles();
}

void VyPDFAcroFormFieldInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                             const QPointF &p_pressPoint)
{
    // The base finishes its own part of the move first. The stored rect is then shifted by the
    // whole distance from press to release; a release at the press point writes and reports
    // nothing.
    VyPDFInteractable::endMove(p_view, p_point, p_pressPoint);
    const QRectF r = widgetRect();
    if (r.isNull() || p_point == p_pressPoint)
        return;
    if (setRect(engineDocument(), r.translated(p_point - p_pressPoint)))
        sendChangedReport(1);
}

// Compares the widget and its page, so two objects made separately for one widget count as the
// same.
bool VyPDFAcroFormFieldInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    auto *other = qobject_cast<VyPDFAcroFormFieldInteractable *>(p_other);
    return other && other->m_widget == m_widget && other->page() == page();
}

void VyPDFAcroFormFieldInteractable::applyReportExtraInfos(VyReportExtraInfos *p_infos)
{
    // Other kinds of report details give a null cast and are ignored, as are values without bit
    // 0x1: 1 lays out the grips, 2 does not.
    if (auto *infos = dynamic_cast<VyFPDFVyAcroFormFieldReportExtraInfos *>(p_infos))
        if (infos->value() & 0x1)
            rebuildHandles();
}

void VyPDFAcroFormFieldInteractable::keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event,
                                                   bool p_isCurrentView)
{
    if (!p_view || !p_event || !p_isCurrentView || p_event->isAccepted() || state() != 1
        || p_event->key() != Qt::Key_Delete)
        return;
    // Accepted before the removal, so the key counts as used even when the field cannot be
    // removed.
    p_event->accept();
    onDeleteRequest();
}

void VyPDFAcroFormFieldInteractable::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                                       bool p_isCurrentView)
{
    // The base goes first, and only then is the release tested for opening the menu.
    VyPDFInteractable::mouseReleaseEvent(p_view, p_event, p_isCurrentView);
    if (!isContextMenuRelease(p_view, p_event, p_isCurrentView))
        return;
    p_event->accept();
    showContextMenu(p_view, p_event->globalPos());
}

void VyPDFAcroFormFieldInteractable::showContextMenu(QWidget *p_viewWidget, const QPoint &p_globalPos)
{
    // The menu's actions may drop the selection that holds this object.
    QSharedPointer<VyPDFInteractable> keep;
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        keep = manager->primary();
    QMenu menu(p_viewWidget);
    QAction *remove = menu.addAction(tr("Remove"));
    remove->setShortcut(QKeySequence(tr("Del")));
    connect(remove, &QAction::triggered, this, &VyPDFAcroFormFieldInteractable::onDeleteRequest);
    menu.addSeparator();
    QAction *properties = menu.addAction(tr("Properties"));
    connect(properties, &QAction::triggered, this, &VyPDFAcroFormFieldInteractable::onEditPropertiesRequest);
    // Blocks until the menu closes, so a chosen action runs while the menu and the reference above
    // still exist.
    menu.exec(p_globalPos);
}

// Removes the widget, then reports it, repaints the views and only then drops hover and selection.
// If the engine removes nothing, the selection stays and no report goes out.
void VyPDFAcroFormFieldInteractable::onDeleteRequest()
{
    VyPDFDocumentView *view = documentView();
    FPDF_DOCUMENT engine = engineDocument();
    if (!view || !engine)
        return;
    // Clearing the selection below may drop the last reference to this.
    QSharedPointer<VyPDFInteractable> keep;
    VyPDFInteractionManager *manager = vyInteractionManager(view);
    if (manager)
        keep = manager->primary();
    // Copied so that the report can still name the widget and page once the removal is done.
    const VYPDF_ANNOTDICT widget = m_widget;
    const int pageIndex = page();
    int removed = 0;
    {
        // The inner scope releases the engine before the report, so its receivers do not run under
        // this lock.
        VyPDFEngineLocker lock;
        removed = VyPDFField_Remove(engine, pageIndex, widget);
    }
    if (!removed)
        return;
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::FormFields,
                    {new VyFPDFVyAcroFormFieldReportEntity(widget, pageIndex)});
    view->handleReport(&report);
    view->refreshSingleViews(true, true);
    if (manager) {
        manager->clearHovered();
        manager->clearSelection();
    }
}

// Opens nothing itself: it clears the selection and sends a select report for the field, leaving
// the rest to the report's receivers. The widget and page are copied first, and the reference
// keeps this object alive past the clearing.
void VyPDFAcroFormFieldInteractable::onEditPropertiesRequest()
{
    VyPDFDocumentView *view = documentView();
    if (!view)
        return;
    const VYPDF_ANNOTDICT widget = m_widget;
    const int pageIndex = page();
    QSharedPointer<VyPDFInteractable> keep;
    if (VyPDFInteractionManager *manager = vyInteractionManager(view)) {
        keep = manager->primary();
        manager->clearSelection();
    }
    VyReport report(VyReportSource(VyReportSource::DocumentView, -1), VyReport::Select, VyReport::FormFields,
                    {new VyFPDFVyAcroFormFieldReportEntity(widget, pageIndex)});
    view->handleReport(&report);
}
