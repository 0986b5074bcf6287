/*
 * Implements the on-page objects of annotations: hit geometry, identity and deletion for all of
 * them, and reading and writing of the formatting for comments. The getters keep no copies but
 * read the annotation afresh under the engine lock. A setter writes its value first and calls
 * finishEdit only when that worked; finishEdit then stamps the date, rebuilds the appearance and
 * reports through reportModified, so a refused write leaves no trace. Deletion goes the other way
 * round: it is reported first, then carried out, and the selection is cleared last.
 */
#include "VyPDFAnnotationInteractable.h"

#include "VyPDFCommentPopupManager.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPermissionCheck.h"

#include "VyDocument.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>

// ---- Annotation ------------------------------------------------------------

VyPDFAnnotationInteractable::VyPDFAnnotationInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation,
                                                         int p_page)
    : VyPDFInteractable(p_view, p_page), m_annotation(p_annotation)
{ }

QRectF VyPDFAnnotationInteractable::boundingRect() const
{
    VyPDFEngineLocker lock;
    FS_RECTF r;
    // r has no value until GetRect succeeds, so a missing annotation or a failed read gives a null
    // rectangle.
    if (!m_annotation || !VyPDFAnnotDict_GetRect(m_annotation, &r))
        return QRectF();
    // The corners are PDF ones with y growing upwards: left 10, bottom 20, right 110, top 70
    // become a rectangle at (10, 20), 100 wide and 50 high, whose top() is the PDF bottom.
    return QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
}

// Two interactables may stand for one annotation, so the handles and pages are compared and not
// the object addresses. A null or another kind of object fails the cast and gives false.
bool VyPDFAnnotationInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    auto *other = qobject_cast<VyPDFAnnotationInteractable *>(p_other);
    return other && other->m_annotation == m_annotation && other->page() == page();
}

void VyPDFAnnotationInteractable::reportModified()
{
    if (!documentView())
        return;
    // The hub does not hand this manager its own objects' reports.
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        manager->factory().invalidateHitShapes();
    // The report lives on the stack, so its address is good only until handleReport returns.
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Changed, VyReport::Annotations,
                    {new VyFPDFVyAnnotationReportEntity(m_annotation, page())}, new VyAnnotationReportExtraInfos(4));
    documentView()->handleReport(&report);
}

// The order matters: listeners hear of the removal while the annotation still exists, and the
// report is gone before the annotation is. m_annotation must not be used after the removal.
void VyPDFAnnotationInteractable::onDeleteRequest()
{
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *doc = view ? view->pdfDocument() : nullptr;
    FPDF_DOCUMENT engine = doc ? doc->handle() : nullptr;
    if (!engine)
        return;
    {
        VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::Annotations,
                        {new VyFPDFVyAnnotationReportEntity(m_annotation, page())});
        view->handleReport(&report);
    }
    VyPDFAnnotationHelper::removeAnnotationWithRelated(engine, m_annotation, page(), true);
    view->refreshSingleViews(true, true);
    if (VyPDFInteractionManager *manager = vyInteractionManager(view)) {
        // Cached hit shapes, the hovered object and the selection could still refer to the removed
        // annotation. Clearing the selection may release this object too, so it comes last and no
        // member is touched after it.
        manager->factory().invalidateHitShapes();
        manager->clearHovered();
        manager->clearSelection();
    }
}

void VyPDFAnnotationInteractable::keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event,
                                                bool p_isCurrentView)
{
    if (!p_view || !p_event || !p_isCurrentView || p_event->isAccepted() || state() != 1)
        return;
    if (p_event->key() != Qt::Key_Delete)
        return;
    // The key counts as handled even when the change is not permitted, so it is not offered to
    // others.
    p_event->accept();
    if (!changePermitted(this))
        return;
    // The deletion drops the selection that holds this object.
    QSharedPointer<VyPDFInteractable> keep;
    // In state 1 this object is the primary one, and the shared pointer keeps it alive until the
    // method returns.
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView()))
        keep = manager->primary();
    onDeleteRequest();
}

void VyPDFAnnotationInteractable::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                                    bool p_isCurrentView)
{
    VyPDFInteractable::mouseReleaseEvent(p_view, p_event, p_isCurrentView);
    // The permission is asked for only after the menu has asked for a removal, so merely opening
    // the menu brings no message about protection.
    if (runRemoveMenu(p_view, p_event, p_isCurrentView) && changePermitted(this))
        onDeleteRequest();
}

bool VyPDFAnnotationInteractable::changePermitted(VyPDFInteractable *p_object)
{
    // Other kinds of object, and null, pass here without a look at the document.
    if (!dynamic_cast<VyPDFAnnotationInteractable *>(p_object))
        return true;
    VyPDFDocumentView *view = p_object->documentView();
    return !view || vyCheckPermission(view, view->pdfDocument(), VyPDFDocument::PermitComments);
}

// ---- Comment -----------------------------------------------------------------

namespace {
bool isShapeSubtype(int subtype)
{
    return subtype == FPDF_ANNOT_LINE || subtype == FPDF_ANNOT_SQUARE || subtype == FPDF_ANNOT_CIRCLE
           || subtype == FPDF_ANNOT_POLYGON || subtype == FPDF_ANNOT_POLYLINE;
}
} // namespace

int VyPDFCommentInteractable::subtype() const
{
    VyPDFEngineLocker lock;
    // 0 matches none of the subtypes handled below, so an object without an annotation offers no
    // formatting choices.
    return m_annotation ? VyPDFAnnotDict_GetSubtype(m_annotation) : 0;
}

// Toggles the pop-up's open flag, creating the pop-up first when the comment has none. A new
// pop-up goes through the same toggle as an existing one.
void VyPDFCommentInteractable::mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                                     bool p_isCurrentView)
{
    if (!p_view || !p_event || !p_isCurrentView || p_event->button() != Qt::LeftButton || state() != 1)
        return;
    FPDF_DOCUMENT engine = engineDocument();
    if (!engine)
        return;
    VyPDFDocumentView *view = documentView();
    VYPDF_ANNOTDICT popup = VyPDFAnnotationHelper::popupOfAnnotation(engine, page(), m_annotation);
    if (!popup) {
        // A new pop-up is a new annotation.
        if (!changePermitted(this)) {
            p_event->accept();
            return;
        }
        popup = VyPDFAnnotationHelper::createPopupAnnotation(engine, page(), m_annotation, false);
        if (view && popup) {
            reportModified();
            VyReport created(VyReportSource(VyReportSource::Interaction, -1), VyReport::Added, VyReport::Annotations,
                             {new VyFPDFVyAnnotationReportEntity(popup, page())});
            view->handleReport(&created);
        }
        if (!popup)
            return;
    }
    bool nowOpen = false;
    {
        // The lock covers just the reading and flipping of the flag and is released before the
        // repaint and showPopup.
        VyPDFEngineLocker lock;
        nowOpen = !VyPDFAnnotDict_GetOpen(popup);
        VyPDFAnnotDict_SetOpen(popup, nowOpen);
    }
    p_event->accept();
    p_view->requestRepaint(false, false, nullptr);
    if (!view)
        return;
    if (nowOpen)
        if (VyPDFCommentPopupManager *popups = vyCommentPopupManager(view))
            popups->showPopup(p_view, popup, page());
    // The toggle sends no report of its own, so the document is marked as modified here.
    if (VyDocument *doc = view->document())
        doc->setModified(true);
}

VyPDFCommentColor VyPDFCommentInteractable::strokeColor() const
{
    VyPDFEngineLocker lock;
    const int st = VyPDFAnnotDict_GetSubtype(m_annotation);
    // Shapes and ink without a border width show no stroke, so they count as type 1 whatever
    // colour is stored. This is the counterpart of setStrokeColor, which writes width 0 for "none"
    // and leaves the colour in place.
    if ((isShapeSubtype(st) || st == FPDF_ANNOT_INK) && VyPDFAnnotDict_GetBorderWidth(m_annotation) <= 0)
        return {};
    unsigned r = 0, g = 0, b = 0, a = 0;
    if (VyPDFAnnotDict_GetColor(m_annotation, 0, &r, &g, &b, &a))
        return {4, QColor(int(r), int(g), int(b))};
    return {};
}

QColor VyPDFCommentInteractable::strokeColorWithOpacity() const
{
    const VyPDFCommentColor c = strokeColor();
    if (c.type != 4)
        return Qt::transparent;
    QColor color = c.color;
    // The alpha read with the colour is ignored; the annotation's opacity is used instead. A
    // stored 51 reads as 0.2.
    color.setAlphaF(opacity());
    return color;
}

// The result is a sum of the colour types: 6 is 2 + 4, the default or a custom colour, and 7 adds
// 1, no stroke. 0 means no stroke colour can be chosen.
int VyPDFCommentInteractable::strokeColorPossibleTypes() const
{
    switch (subtype()) {
    case FPDF_ANNOT_HIGHLIGHT:
    case FPDF_ANNOT_UNDERLINE:
    case FPDF_ANNOT_SQUIGGLY:
    case FPDF_ANNOT_STRIKEOUT:
    case FPDF_ANNOT_INK:
    case FPDF_ANNOT_TEXT:
    case FPDF_ANNOT_LINE:
    case FPDF_ANNOT_POLYLINE:
        return 6;
    case FPDF_ANNOT_SQUARE:
    case FPDF_ANNOT_CIRCLE:
    case FPDF_ANNOT_POLYGON:
        return 7;
    default:
        return 0;
    }
}

VyPDFCommentColor VyPDFCommentInteractable::fillColor() const
{
    VyPDFEngineLocker lock;
    unsigned r = 0, g = 0, b = 0, a = 0;
    if (VyPDFAnnotDict_GetColor(m_annotation, 1, &r, &g, &b, &a))
        return {4, QColor(int(r), int(g), int(b))};
    return {};
}

QColor VyPDFCommentInteractable::fillColorWithOpacity() const
{
    const VyPDFCommentColor c = fillColor();
    if (c.type != 4)
        return Qt::transparent;
    QColor color = c.color;
    color.setAlphaF(opacity());
    return color;
}

int VyPDFCommentInteractable::fillColorPossibleTypes() const
{
    // 5 is 1 + 4: no fill or a custom colour.
    return isShapeSubtype(subtype()) ? 5 : 0;
}

double VyPDFCommentInteractable::opacity() const
{
    VyPDFEngineLocker lock;
    unsigned a = 255;
    // The engine counts opacity from 0 to 255; an annotation whose opacity cannot be read is taken
    // as opaque.
    if (!VyPDFAnnotDict_GetOpacity(m_annotation, &a))
        return 1.0;
    return a / 255.0;
}

double VyPDFCommentInteractable::strokeWidth() const
{
    VyPDFEngineLocker lock;
    return VyPDFAnnotDict_GetBorderWidth(m_annotation);
}

bool VyPDFCommentInteractable::strokeWidthAvailable() const
{
    const int st = subtype();
    return isShapeSubtype(st) || st == FPDF_ANNOT_INK;
}

QVector<float> VyPDFCommentInteractable::dashPattern() const
{
    VyPDFEngineLocker lock;
    if (VyPDFAnnotDict_GetBorderStyle(m_annotation) != VyPDFBorderStyle_Dashed)
        return {};
    const int n = VyPDFAnnotDict_CountBorderDashes(m_annotation);
    // Fewer than two entries count as no pattern, in line with setDashPattern. The upper limit
    // keeps a count from the document from sizing a huge vector.
    if (n <= 1 || n > 1000)
        return {};
    QVector<float> dashes(n);
    if (!VyPDFAnnotDict_GetBorderDashes(m_annotation, dashes.data()))
        return {};
    return dashes;
}

bool VyPDFCommentInteractable::dashPatternAvailable() const
{
    return isShapeSubtype(subtype());
}

bool VyPDFCommentInteractable::iconAvailable() const
{
    VyPDFEngineLocker lock;
    // Text annotations that carry a review state are not notes with an icon of their own.
    return VyPDFAnnotDict_GetSubtype(m_annotation) == FPDF_ANNOT_TEXT && !VyPDFAnnotDict_IsReviewState(m_annotation);
}

int VyPDFCommentInteractable::icon() const
{
    // 9 stands for "no icon" here.
    return iconAvailable() ? VyPDFAnnotationHelper::textNoteIcon(m_annotation) : 9;
}

QPair<int, int> VyPDFCommentInteractable::lineEndings() const
{
    VyPDFEngineLocker lock;
    int start = 0, end = 0;
    const int st = VyPDFAnnotDict_GetSubtype(m_annotation);
    // Lines and polylines have separate engine calls. On a failed read, or for another subtype,
    // both ends are given as 0.
    const bool ok = st == FPDF_ANNOT_LINE       ? VyPDFAnnotDict_GetLineEndings(m_annotation, &start, &end)
                    : st == FPDF_ANNOT_POLYLINE ? VyPDFAnnotDict_GetPolyLineEndings(m_annotation, &start, &end)
                                                : false;
    return ok ? qMakePair(start, end) : qMakePair(0, 0);
}

int VyPDFCommentInteractable::lineStartStyle() const
{
    return lineEndings().first;
}

int VyPDFCommentInteractable::lineEndStyle() const
{
    return lineEndings().second;
}

bool VyPDFCommentInteractable::lineEndingsAvailable() const
{
    const int st = subtype();
    return st == FPDF_ANNOT_LINE || st == FPDF_ANNOT_POLYLINE;
}

// The callers have left their own engine lock scope by now. The report goes last, so listeners
// find the new date and appearance; without an engine document the appearance is skipped but the
// change is still reported.
void VyPDFCommentInteractable::finishEdit()
{
    VyPDFAnnotationHelper::setAnnotationModificationDate(m_annotation, QDateTime::currentDateTime());
    if (FPDF_DOCUMENT engine = engineDocument())
        VyPDFAnnotationHelper::regenerateAnnotationAppearance(engine, m_annotation, true);
    reportModified();
}

// Writes the width and what depends on it, but neither stamps nor reports, so that setStrokeColor
// can use it inside a larger edit and finish once.
bool VyPDFCommentInteractable::writeStrokeWidth(double p_width)
{
    VyPDFEngineLocker lock;
    // Negative widths and NaN fail the comparison and become 0.
    if (!VyPDFAnnotDict_SetBorderWidth(m_annotation, float(p_width > 0 ? p_width : 0)))
        return false;
    FPDF_DOCUMENT engine = engineDocument();
    switch (VyPDFAnnotDict_GetSubtype(m_annotation)) {
    case FPDF_ANNOT_LINE:
        VyPDFAnnotDict_UpdateLineAppearance(engine, m_annotation);
        break;
    case FPDF_ANNOT_POLYGON:
    case FPDF_ANNOT_POLYLINE:
        VyPDFAnnotDict_UpdatePolyAppearance(engine, m_annotation);
        break;
    case FPDF_ANNOT_INK:
        VyPDFAnnotDict_UpdateInkRect(m_annotation);
        break;
    default:
        break;
    }
    return true;
}

void VyPDFCommentInteractable::setStrokeColor(int p_type, const QColor &p_color, bool p_useDefault)
{
    // "None" is stored as width 0, so a later choice of a colour has to bring the width back, as
    // done below.
    if (p_type == 1) {
        if (writeStrokeWidth(0))
            finishEdit();
        return;
    }
    if (p_type != 2 && p_type != 4)
        return;
    {
        VyPDFEngineLocker lock;
        // Type 2 takes the subtype's default only with p_useDefault; otherwise p_color is written,
        // as for type 4.
        const QColor color = p_type == 2 && p_useDefault
                                     ? VyPDFAnnotationHelper::defaultColor(VyPDFAnnotDict_GetSubtype(m_annotation))
                                     : p_color;
        // The colour call also takes an alpha, so the current opacity is passed along with the new
        // colour.
        const unsigned alpha = unsigned(std::floor(opacity() * 255));
        if (!VyPDFAnnotDict_SetColorAlways(m_annotation, 0, unsigned(color.red()), unsigned(color.green()),
                                           unsigned(color.blue()), alpha))
            return;
        // With width 0 strokeColor would go on reporting "none" for a shape or ink, so the stroke
        // gets width 2. The lock is taken a second time inside and must allow nesting.
        if (VyPDFAnnotDict_GetBorderWidth(m_annotation) <= 0)
            writeStrokeWidth(2);
    }
    finishEdit();
}

// Type 1 removes the interior colour, unlike the stroke, where "none" is a width. An unknown type
// returns before finishEdit, so nothing is stamped or reported.
void VyPDFCommentInteractable::setFillColor(int p_type, const QColor &p_color, bool p_useDefault)
{
    {
        VyPDFEngineLocker lock;
        if (p_type == 1) {
            if (!VyPDFAnnotDict_RemoveInteriorColor(m_annotation))
                return;
        } else if (p_type == 2 || p_type == 4) {
            // The default fill is white for every subtype.
            const QColor color = p_type == 2 && p_useDefault ? QColor(Qt::white) : p_color;
            const unsigned alpha = unsigned(std::floor(opacity() * 255));
            if (!VyPDFAnnotDict_SetColorAlways(m_annotation, 1, unsigned(color.red()), unsigned(color.green()),
                                               unsigned(color.blue()), alpha))
                return;
        } else {
            return;
        }
    }
    finishEdit();
}

void VyPDFCommentInteractable::setOpacity(double p_opacity)
{
    // Infinite values and NaN become opaque, and the rest is limited to 0 to 1 before the
    // conversion to unsigned, which is undefined for negative results.
    const double clamped = std::isfinite(p_opacity) ? qBound(0.0, p_opacity, 1.0) : 1.0;
    {
        VyPDFEngineLocker lock;
        // The fraction is cut off: 0.5 gives 127.5, is stored as 127 and reads back as about
        // 0.498.
        if (!VyPDFAnnotDict_SetOpacity(m_annotation, unsigned(clamped * 255)))
            return;
    }
    finishEdit();
}

void VyPDFCommentInteractable::setStrokeWidth(double p_width)
{
    // A width that is not finite becomes 0, which for shapes and ink means no stroke.
    if (writeStrokeWidth(std::isfinite(p_width) ? p_width : 0))
        finishEdit();
}

void VyPDFCommentInteractable::setDashPattern(const QVector<float> &p_pattern)
{
    {
        VyPDFEngineLocker lock;
        // A dash needs at least two entries: {3, 2} is written as dashed, while {3} or an empty
        // pattern makes the border solid.
        const bool ok = p_pattern.size() > 1
                                ? VyPDFAnnotDict_SetBorderStyle(m_annotation, VyPDFBorderStyle_Dashed, p_pattern.size(),
                                                                p_pattern.constData())
                                : VyPDFAnnotDict_SetBorderStyle(m_annotation, VyPDFBorderStyle_Solid, 0, nullptr);
        if (!ok)
            return;
    }
    finishEdit();
}

void VyPDFCommentInteractable::setIcon(int p_icon)
{
    // A refused icon, or an annotation that has none, leaves the date and the appearance alone.
    if (!iconAvailable() || !VyPDFAnnotationHelper::setTextNoteIcon(m_annotation, p_icon))
        return;
    finishEdit();
}

// The engine sets both ends together, so the current pair is read first and only one end replaced.
// With ends 0 and 4, a new start of 2 writes 2 and 4; without the read the other end would be
// lost.
bool VyPDFCommentInteractable::writeLineEndings(bool p_start, int p_style)
{
    VyPDFEngineLocker lock;
    int start = 0, end = 0;
    FPDF_DOCUMENT engine = engineDocument();
    switch (VyPDFAnnotDict_GetSubtype(m_annotation)) {
    case FPDF_ANNOT_LINE:
        if (!VyPDFAnnotDict_GetLineEndings(m_annotation, &start, &end))
            return false;
        (p_start ? start : end) = p_style;
        if (!VyPDFAnnotDict_SetLineEndings(m_annotation, start, end))
            return false;
        // The line's own geometry is updated here; the date, the regenerated appearance and the
        // report follow in finishEdit.
        VyPDFAnnotDict_UpdateLineAppearance(engine, m_annotation);
        return true;
    case FPDF_ANNOT_POLYLINE:
        if (!VyPDFAnnotDict_GetPolyLineEndings(m_annotation, &start, &end))
            return false;
        (p_start ? start : end) = p_style;
        if (!VyPDFAnnotDict_SetPolyLineEndings(m_annotation, start, end))
            return false;
        VyPDFAnnotDict_UpdatePolyAppearance(engine, m_annotation);
        return true;
    default:
        return false;
    }
}

void VyPDFCommentInteractable::setLineStartStyle(int p_style)
{
    if (writeLineEndings(true, p_style))
        finishEdit();
}

void VyPDFCommentInteractable::setLineEndStyle(int p_style)
{
    // For subtypes other than line and polyline the write returns false, and no change is
    // reported.
    if (writeLineEndings(false, p_style))
        finishEdit();
}
