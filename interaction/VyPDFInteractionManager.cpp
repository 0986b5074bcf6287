/*
 * Turns what lies under the mouse, or what a report names, into interactable objects, and keeps
 * track of which one is hovered and which are selected. Mouse moves run a hit test through the
 * factory, which caches annotation and widget lists per page; the object found becomes the hovered
 * one, and a left press selects, activates or prepares to drag it. Input goes to the selected
 * objects first, the primary one ahead of the others, and the manager acts on what they leave
 * unaccepted. Press, move and release share the drag page, the press point and the moving bounds,
 * so a drag depends on that order of events. Selection changes made by the user go out as Select
 * reports, while incoming reports change the selection without a mouse.
 */
#include "VyPDFInteractionManager.h"

#include "VyPDFPagePrivateData.h"
#include "VyPDFAutoPageNrTextEditInteractable.h"
#include "VyPDFHeaderFooterTextEditInteractable.h"
#include "VyPDFTextEditInteractable.h"
#include "VyPDFWatermarkTextEditInteractable.h"

#include "VyPDFAcroFormFieldInteractable.h"
#include "VyPDFAnnotationInteractable.h"
#include "VyPDFCommentShapeInteractables.h"
#include "VyPDFCommentStampInteractable.h"
#include "VyPDFImageTool.h"
#include "VyPDFLinkTools.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageGeometryCache.h"
#include "VyReport.h"

#include <fpdf_pageobj.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVector2D>

// ---- Factory -------------------------------------------------------------

VyPDFInteractableFactory::~VyPDFInteractableFactory() = default;

// The subtype alone picks the class, and a null result means that the annotation can't be
// interacted with. objectAt then goes on to its later passes, and receiveReport skips the entity.
VyPDFInteractablePtr VyPDFInteractableFactory::createAnnotationInteractable(VyPDFDocumentView *p_view,
                                                                            VYPDF_ANNOTDICT p_annotation,
                                                                            int p_page) const
{
    if (!p_view || !p_annotation || p_page < 0)
        return {};
    // The locker is a local of the whole function, so the constructors below also run before it
    // goes out of scope.
    VyPDFEngineLocker lock;
    const int subtype = VyPDFAnnotDict_GetSubtype(p_annotation);
    switch (subtype) {
    case FPDF_ANNOT_TEXT:
        if (VyPDFAnnotDict_IsReviewState(p_annotation))
            return {};
        return VyPDFInteractablePtr(new VyPDFCommentTextNoteInteractable(p_view, p_annotation, p_page));
    case FPDF_ANNOT_LINE:
        return VyPDFInteractablePtr(new VyPDFCommentLineInteractable(p_view, p_annotation, p_page));
    case FPDF_ANNOT_SQUARE:
    case FPDF_ANNOT_CIRCLE:
        return VyPDFInteractablePtr(new VyPDFCommentSquareEllipseInteractable(p_view, p_annotation, p_page));
    case FPDF_ANNOT_POLYGON:
    case FPDF_ANNOT_POLYLINE:
        return VyPDFInteractablePtr(new VyPDFCommentPolyInteractable(p_view, p_annotation, p_page));
    case FPDF_ANNOT_INK:
        return VyPDFInteractablePtr(new VyPDFCommentInkInteractable(p_view, p_annotation, p_page));
    case FPDF_ANNOT_HIGHLIGHT:
    case FPDF_ANNOT_UNDERLINE:
    case FPDF_ANNOT_SQUIGGLY:
    case FPDF_ANNOT_STRIKEOUT:
        return VyPDFInteractablePtr(new VyPDFCommentTextMarkupInteractable(p_view, p_annotation, p_page));
    case FPDF_ANNOT_STAMP:
        return VyPDFInteractablePtr(new VyPDFCommentStampInteractable(p_view, p_annotation, p_page));
    case FPDF_ANNOT_LINK:
        return VyPDFInteractablePtr(new VyPDFLinkInteractable(p_view, p_annotation, p_page));
    // Subtypes without a case, such as FPDF_ANNOT_POPUP, give null. Form field widgets are made by
    // createFieldInteractable instead.
    default:
        return {};
    }
}

VyPDFInteractablePtr VyPDFInteractableFactory::createFieldInteractable(VyPDFDocumentView *p_view,
                                                                       VYPDF_ANNOTDICT p_widget, int p_page) const
{
    if (!p_view || !p_widget || p_page < 0)
        return {};
    return VyPDFInteractablePtr(new VyPDFAcroFormFieldInteractable(p_view, p_widget, p_page));
}

// Reverse of reportEntityFor: the entity's dynamic type picks the create method, which checks the
// handle and the page itself. A null entity fails each cast and ends in the null result, so
// callers need no check of their own.
VyPDFInteractablePtr VyPDFInteractableFactory::createFromReportEntity(VyPDFDocumentView *p_view,
                                                                      VyReportEntity *p_entity) const
{
    if (auto *a = dynamic_cast<VyFPDFVyAnnotationReportEntity *>(p_entity))
        return createAnnotationInteractable(p_view, a->annotation(), a->pageIndex());
    if (auto *f = dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(p_entity))
        return createFieldInteractable(p_view, f->widget(), f->pageIndex());
    if (auto *t = dynamic_cast<VyPDFBasePrivateData::BaseTextDocumentReportEntity *>(p_entity))
        return createTextBoxInteractable(p_view, t->textDocument(), t->pageIndex());
    if (auto *o = dynamic_cast<VyFPDFPageObjectReportEntity *>(p_entity))
        return createImageInteractable(p_view, o->pageObject(), o->holder(), o->pageIndex());
    if (auto *s = dynamic_cast<VyPDFPagePrivateData::SignReportEntity *>(p_entity))
        return createSignInteractable(p_view, s->sign(), s->pageIndex());
    return {};
}

VyPDFInteractablePtr VyPDFInteractableFactory::createImageInteractable(VyPDFDocumentView *p_view,
                                                                       FPDF_PAGEOBJECT p_object,
                                                                       VYPDF_OBJECTHOLDER p_holder, int p_page) const
{
    if (!p_view || !p_object || p_page < 0)
        return {};
    // The type is read from the engine, hence the lock. An object that is not an image, such as a
    // path, is refused with null even though the hit test found it.
    VyPDFEngineLocker lock;
    if (FPDFPageObj_GetType(p_object) != FPDF_PAGEOBJ_IMAGE)
        return {};
    return VyPDFInteractablePtr(new VyPDFImageInteractable(p_view, p_object, p_holder, p_page));
}

// The text pointer needs no null check, because dynamic_cast of null gives null and the call then
// ends in the empty result. A new kind of text document needs its own branch here, or it can't be
// hovered or selected.
VyPDFInteractablePtr VyPDFInteractableFactory::createTextBoxInteractable(VyPDFDocumentView *p_view,
                                                                         VyPDFBasePrivateData::BaseTextDocument *p_text,
                                                                         int p_page) const
{
    if (!p_view || p_page < 0)
        return {};
    if (auto *box = dynamic_cast<VyPDFPagePrivateData::TextDocument *>(p_text))
        return VyPDFInteractablePtr(new VyPDFTextEditInteractable(p_view, box, p_page));
    if (auto *numbers = dynamic_cast<VyPDFDocumentPrivateData::AutoPageNumberingTextDocument *>(p_text))
        return VyPDFInteractablePtr(new VyPDFAutoPageNrTextEditInteractable(p_view, numbers, p_page));
    if (auto *headerFooter = dynamic_cast<VyPDFDocumentPrivateData::HeaderFooterTextDocument *>(p_text))
        return VyPDFInteractablePtr(new VyPDFHeaderFooterTextEditInteractable(p_view, headerFooter, p_page));
    if (auto *watermark = dynamic_cast<VyPDFDocumentPrivateData::WatermarkTextDocument *>(p_text))
        return VyPDFInteractablePtr(new VyPDFWatermarkTextEditInteractable(p_view, watermark, p_page));
    return {};
}

namespace {

// One slot shared by all factories, created empty at the first call. It is returned by reference
// so that setSignInteractables can replace what it holds.
std::shared_ptr<const VyPDFSignInteractableMaker> &signMaker()
{
    static std::shared_ptr<const VyPDFSignInteractableMaker> maker;
    return maker;
}

} // namespace

VyPDFSignInteractableMaker::~VyPDFSignInteractableMaker() = default;

// Takes effect for factories that already exist, too. Passing null switches sign interactables
// off: createSignInteractable then returns null and reportEntityFor has no entity for them.
void VyPDFInteractableFactory::setSignInteractables(std::shared_ptr<const VyPDFSignInteractableMaker> p_maker)
{
    signMaker() = std::move(p_maker);
}

VyPDFInteractablePtr VyPDFInteractableFactory::createSignInteractable(VyPDFDocumentView *p_view,
                                                                      VyPDFPagePrivateData::Sign *p_sign,
                                                                      int p_page) const
{
    if (!p_view || !p_sign || p_page < 0 || !signMaker())
        return {};
    return signMaker()->create(p_view, p_sign, p_page);
}

// The first matching cast wins, so a class derived from one tested earlier is reported as that
// earlier kind. The result is null for a null object, for a text interactable without a text
// document, and for an otherwise unmatched object while no sign maker is set.
VyReportEntity *VyPDFInteractableFactory::reportEntityFor(const VyPDFInteractablePtr &p_object) const
{
    if (auto *a = qobject_cast<VyPDFAnnotationInteractable *>(p_object.data()))
        return new VyFPDFVyAnnotationReportEntity(a->annotation(), a->page());
    if (auto *t = qobject_cast<VyPDFBaseTextEditInteractable *>(p_object.data()))
        return t->textDocument() ? new VyPDFBasePrivateData::BaseTextDocumentReportEntity(t->textDocument(), t->page())
                                 : nullptr;
    if (auto *f = qobject_cast<VyPDFAcroFormFieldInteractable *>(p_object.data()))
        return new VyFPDFVyAcroFormFieldReportEntity(f->widget(), f->page());
    if (auto *i = qobject_cast<VyPDFImageInteractable *>(p_object.data()))
        return new VyFPDFPageObjectReportEntity(i->pageObject(), i->holder(), i->page());
    return signMaker() && p_object ? signMaker()->reportEntityFor(p_object.data()) : nullptr;
}

// Returns the cache entry of one page, emptied first when the page's annotation count differs from
// the stored one. With 4 annotations stored and 5 now present, both the shapes and the widgets are
// read anew. Deleting one and adding another leaves the count at 4 and goes unnoticed here; for
// such changes receiveReport calls invalidateHitShapes.
VyPDFInteractableFactory::PageShapes &VyPDFInteractableFactory::keptShapes(FPDF_DOCUMENT p_document, int p_page) const
{
    // Entries are keyed by page number alone, so those of another document would be mistaken for
    // pages of this one.
    if (p_document != m_hitDocument) {
        m_hitShapes.clear();
        m_hitDocument = p_document;
    }
    int count = 0;
    {
        // The inner block releases the lock as soon as the count is read; the cache work below
        // doesn't call the engine.
        VyPDFEngineLocker lock;
        count = VyPDFPage_GetAnnotDictCount(p_document, p_page);
    }
    // Creates an empty entry for a page not seen before. The reference points into the container,
    // so callers should finish with it before another call can insert or clear entries.
    PageShapes &page = m_hitShapes[p_page];
    if (page.count != count) {
        page = PageShapes();
        page.count = count;
    }
    return page;
}

VYPDF_ANNOTDICT VyPDFInteractableFactory::annotationAt(FPDF_DOCUMENT p_document, int p_page, const QPointF &p_point,
                                                       double p_tolerance) const
{
    // The shapes are read once per page and kept: the hit test runs at every
    // mouse move.
    PageShapes &page = keptShapes(p_document, p_page);
    if (!page.shapesRead) {
        page.shapes = VyPDFAnnotationHelper::hitShapesOfPage(p_document, p_page);
        // A separate flag rather than a test for an empty list, so that a page without any
        // annotations isn't read again at the next call.
        page.shapesRead = true;
    }
    return VyPDFAnnotationHelper::annotationAt(page.shapes, p_point, p_tolerance);
}

VYPDF_ANNOTDICT VyPDFInteractableFactory::widgetAt(FPDF_DOCUMENT p_document, int p_page, const QPointF &p_point) const
{
    // Finding the widgets walks every annotation of the page; the list is
    // kept like the shapes, the rectangles are read each time (a field
    // moved by a script sends no report).
    PageShapes &page = keptShapes(p_document, p_page);
    // Has its own flag beside shapesRead, so whichever hit test comes first reads just its own
    // list, while a changed count drops both.
    if (!page.widgetsRead) {
        page.widgets = VyPDFAcroFormFieldHelper::widgetsOfPage(p_document, p_page);
        page.widgetsRead = true;
    }
    return VyPDFAcroFormFieldHelper::widgetAt(page.widgets, p_point);
}

// ---- Manager -------------------------------------------------------------

namespace {
// Packs the address of the press event as a number, which select, deselect and deselectAll hand on
// to setState. It doesn't keep the event alive, so a receiver has to use it during the call and
// not store it.
QVariant pressInfo(QMouseEvent *p_event)
{
    QVariantHash hash;
    hash.insert(QStringLiteral("event_ptr"), qulonglong(quintptr(p_event)));
    return hash;
}
} // namespace

// The manager starts with a default factory and setFactory ignores null, so m_factory can be used
// without a check throughout.
VyPDFInteractionManager::VyPDFInteractionManager(VyPDFDocumentView *p_documentView)
    : m_documentView(p_documentView), m_factory(new VyPDFInteractableFactory)
{ }

VyPDFInteractionManager::~VyPDFInteractionManager()
{
    // Disconnecting comes before the pointers are dropped, so that an interactable changing its
    // cursor while it is released can't call back into a manager that is being destroyed. One held
    // elsewhere may also outlive the manager.
    for (const VyPDFInteractablePtr &o : qAsConst(m_selection))
        disconnect(o.data(), nullptr, this, nullptr);
    m_selection.clear();
    m_primary.reset();
    m_hovered.reset();
}

// The hit shape cache lives in the factory, so replacing the factory also starts with an empty
// cache.
void VyPDFInteractionManager::setFactory(std::unique_ptr<VyPDFInteractableFactory> p_factory)
{
    if (p_factory)
        m_factory = std::move(p_factory);
}

// Null is ignored here; the current view is cleared through releaseSingleView.
void VyPDFInteractionManager::setCurrentSingleView(VyPDFDocumentSingleView *p_view)
{
    if (p_view && p_view != m_currentSingleView)
        m_currentSingleView = p_view;
}

// Clears the pointer just for the view that is current. A view released after another has taken
// over leaves the new one in place.
void VyPDFInteractionManager::releaseSingleView(VyPDFDocumentSingleView *p_view)
{
    if (p_view && p_view == m_currentSingleView)
        m_currentSingleView = nullptr;
}

// Editor mode means that the active tool has id 1. Without a document view or an interaction the
// answer is false, which leaves page objects, text boxes and signs out of the hit test.
bool VyPDFInteractionManager::isEditorMode() const
{
    VyPDFViewInteraction *interaction = m_documentView ? m_documentView->interaction() : nullptr;
    return interaction && interaction->activeToolId() == 1;
}

// Converts a reach of 15 widget pixels into layout points, so it looks the same on screen at any
// zoom: at 2 pixels per point it is 7.5 points. Taking the length makes the result independent of
// the direction in which the mapped vector points.
double VyPDFInteractionManager::tolerance(VyPDFDocumentSingleView *p_view)
{
    return double(p_view->mapVector(QVector2D(15, 0), WidgetPx, LayoutPt).length());
}

// Accepts null because receiveReport and the cursor slot work with the current view, which may be
// unset.
void VyPDFInteractionManager::repaintOverlay(VyPDFDocumentSingleView *p_view)
{
    if (p_view)
        p_view->requestRepaint(false, false, nullptr);
}

// The passes run by kind, not by page: annotations on all visible pages come first, then form
// fields, then, in editor mode, page objects, text boxes and signs. An annotation on one page
// therefore wins over a field on another. The result is a new interactable at each call, so it has
// to be compared with isSame and not by pointer.
VyPDFInteractablePtr VyPDFInteractionManager::objectAt(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPoint)
{
    VyPDFDocument *doc = m_documentView ? m_documentView->pdfDocument() : nullptr;
    FPDF_DOCUMENT engine = doc ? doc->handle() : nullptr;
    if (!engine)
        return {};
    const double tol = tolerance(p_view);
    const QList<int> pages = p_view->visiblePages();
    for (int page : pages) {
        // mapPoint takes the page by pointer, so it gets a copy and the page tested below stays
        // the one of this iteration.
        int p = page;
        const QPointF point = p_view->mapPoint(p_widgetPoint, WidgetPx, PdfUserSpace, &p);
        if (VYPDF_ANNOTDICT annot = m_factory->annotationAt(engine, page, point, tol)) {
            // An ink drawing in progress hides annotations from the hit
            // test; that check joins with the comment tools.
            if (VyPDFInteractablePtr made = m_factory->createAnnotationInteractable(m_documentView, annot, page))
                return made;
            // An annotation was hit but has no interactable, for instance a review state note.
            // Only the annotation pass ends; a field or page object at the same point can still be
            // found.
            break;
        }
    }
    for (int page : pages) {
        int p = page;
        const QPointF point = p_view->mapPoint(p_widgetPoint, WidgetPx, PdfUserSpace, &p);
        if (VYPDF_ANNOTDICT widget = m_factory->widgetAt(engine, page, point))
            return m_factory->createFieldInteractable(m_documentView, widget, page);
    }
    // Page objects (in editor mode only): the topmost image or text-box
    // object, also inside form objects, on the first loaded page with one.
    if (isEditorMode()) {
        for (int page : pages) {
            // The strong reference keeps the page object alive while its handle is used in this
            // iteration. Pages that aren't loaded are passed over.
            const QSharedPointer<VyPDFPage> loaded = doc->page(page, false).toStrongRef();
            if (!loaded || !loaded->isLoaded() || !loaded->handle())
                continue;
            int p = page;
            const QPointF point = p_view->mapPoint(p_widgetPoint, WidgetPx, PdfUserSpace, &p);
            const auto hit = VyPDFAnnotationHelper::pageObjectAt(doc, loaded->handle(), page, point, true);
            if (!hit.first)
                continue;
            // The order of these tests matters: an image object may belong to a text box or a
            // sign, and the plain image case below must come last so that it doesn't claim those.
            if (auto *text = VyPDFAnnotationHelper::textBoxOfObject(doc, hit.first, page))
                return m_factory->createTextBoxInteractable(m_documentView, text, page);
            if (auto *sign = VyPDFAnnotationHelper::signOfObject(doc, hit.first, page)) {
                if (VyPDFInteractablePtr made = m_factory->createSignInteractable(m_documentView, sign, page))
                    return made;
                // Leaves the page object pass rather than falling through, so a sign that has no
                // interactable isn't offered as an ordinary image.
                break;
            }
            if (VyPDFInteractablePtr made =
                        m_factory->createImageInteractable(m_documentView, hit.first, hit.second, page))
                return made;
            break;
        }
    }
    // Text boxes of the private data (in editor mode only).
    if (isEditorMode()) {
        for (int page : pages) {
            int p = page;
            const QPointF point = p_view->mapPoint(p_widgetPoint, WidgetPx, PdfUserSpace, &p);
            if (auto *text = VyPDFAnnotationHelper::textBoxAt(doc, page, point)) {
                if (VyPDFInteractablePtr made = m_factory->createTextBoxInteractable(m_documentView, text, page))
                    return made;
            }
        }
    }
    // Signs by their box, the page's last first (in editor mode only).
    if (isEditorMode()) {
        for (int page : pages) {
            int p = page;
            const QPointF point = p_view->mapPoint(p_widgetPoint, WidgetPx, PdfUserSpace, &p);
            if (auto *sign = VyPDFAnnotationHelper::signAt(doc, page, point)) {
                if (VyPDFInteractablePtr made = m_factory->createSignInteractable(m_documentView, sign, page))
                    return made;
            }
        }
    }
    return {};
}

// Fallback for a point where objectAt finds nothing: a selected object that allows it can be
// grabbed anywhere in its bounding rectangle, such as the empty middle of an outline. The first
// match in selection order is taken, and objects without a page are skipped.
VyPDFInteractablePtr VyPDFInteractionManager::selectedFrameAt(VyPDFDocumentSingleView *p_view,
                                                              const QPointF &p_widgetPoint)
{
    for (const VyPDFInteractablePtr &o : qAsConst(m_selection)) {
        if (!o->isGrabbedInsideFrame() || o->page() < 0)
            continue;
        int page = o->page();
        if (o->boundingRect().contains(p_view->mapPoint(p_widgetPoint, WidgetPx, PdfUserSpace, &page)))
            return o;
    }
    return {};
}

void VyPDFInteractionManager::updateHovered(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPoint)
{
    if (!p_view)
        return;
    VyPDFDocument *doc = m_documentView ? m_documentView->pdfDocument() : nullptr;
    if (!doc || !doc->handle())
        return;
    VyPDFInteractablePtr candidate = objectAt(p_view, p_widgetPoint);
    if (!candidate)
        candidate = selectedFrameAt(p_view, p_widgetPoint);
    // This check comes after the fallback, so an object that the current tool can't use clears the
    // hover instead of giving way to a selected frame beneath the pointer.
    if (candidate && !candidate->isAvailableForTool(isEditorMode()))
        candidate.reset();
    // The candidate is a new object even when the pointer hasn't left the old one. Keeping the old
    // one here avoids a cursor update and a repaint at every mouse move.
    if (VyPDFInteractable::isSame(candidate.data(), m_hovered.data()))
        return;
    // Must be read before the assignment below, which may release the old object. Its frame has to
    // be erased even if the new object paints none.
    const bool paintOld = m_hovered && m_hovered->paintsHoverFrame();
    m_hovered = candidate;
    updateCursor(p_view);
    if (paintOld || (m_hovered && m_hovered->paintsHoverFrame()))
        repaintOverlay(p_view);
}

// The primary object's cursor comes first, then the first other selected object that requires one,
// then the hovered object. The result is set even when it is empty, so a cursor from an earlier
// state doesn't stay behind.
void VyPDFInteractionManager::updateCursor(VyPDFDocumentSingleView *p_view)
{
    if (!p_view)
        return;
    VyCursorSpec spec;
    if (m_primary && !m_primary->requiredCursor().isEmpty()) {
        spec = m_primary->requiredCursor();
    } else {
        for (const VyPDFInteractablePtr &o : qAsConst(m_selection))
            if (o != m_primary && !o->requiredCursor().isEmpty()) {
                spec = o->requiredCursor();
                break;
            }
        if (spec.isEmpty() && m_hovered) {
            const bool selected = isSelected(m_hovered);
            if (m_hovered->isActivatedByClick(isEditorMode())) {
                // There is no event here to take the modifiers from, so the keyboard is asked
                // directly. The key handlers call this method, which lets the cursor change when
                // Alt goes down or up without a mouse move.
                const bool alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
                // Same rule as in viewMousePressEvent: a plain click activates an unselected
                // object, Alt and click a selected one. The hand must appear in exactly those two
                // cases, or it would announce an activation that doesn't happen.
                if ((selected && alt) || (!selected && !alt))
                    spec = VyCursorSpec(Qt::PointingHandCursor);
            }
            if (spec.isEmpty() && m_hovered->isSelectable(0))
                spec = m_hovered->hoverCursor(selected);
        }
    }
    p_view->setCursorLayer(2, spec);
}

// The signalled cursor is ignored, because the sender may not have precedence; updateCursor weighs
// all candidates again.
void VyPDFInteractionManager::onInteractableRequiredCursorChanged(const VyCursorSpec &)
{
    updateCursor(m_currentSingleView);
}

// ---- Selection -------------------------------------------------------------

VyPDFInteractablePtr VyPDFInteractionManager::findSelected(const VyPDFInteractablePtr &p_object) const
{
    if (!p_object)
        return {};
    // Compares with isSame because hit tests and reports make new interactables for objects that
    // are already selected. What is returned is the selection's own instance, which holds the
    // state and the signal connection.
    if (m_primary && VyPDFInteractable::isSame(m_primary.data(), p_object.data()))
        return m_primary;
    for (const VyPDFInteractablePtr &o : m_selection)
        if (VyPDFInteractable::isSame(o.data(), p_object.data()))
            return o;
    return {};
}

bool VyPDFInteractionManager::isSelected(const VyPDFInteractablePtr &p_object) const
{
    return !findSelected(p_object).isNull();
}

bool VyPDFInteractionManager::isPrimary(const VyPDFInteractablePtr &p_object) const
{
    return m_primary && p_object && VyPDFInteractable::isSame(m_primary.data(), p_object.data());
}

// Makes the object primary, adding it if needed. State 1 marks the primary, 2 another selected
// object and 0 a deselected one: with A selected, selecting B sets A to 2 and B to 1. The flag
// p_changed is set to true but not reset, so callers start it at false and can collect it over
// several calls. No signal or report is sent from here.
void VyPDFInteractionManager::select(const VyPDFInteractablePtr &p_object, const QVariant &p_info, bool *p_changed)
{
    if (!p_object)
        return;
    if (VyPDFInteractablePtr existing = findSelected(p_object)) {
        // Selecting the object that is already primary changes nothing, so the flag stays as it
        // was. Another selected one is promoted without a second connection.
        if (existing != m_primary) {
            if (m_primary)
                m_primary->setState(2, p_info);
            m_primary = existing;
            existing->setState(1, p_info);
            if (p_changed)
                *p_changed = true;
        }
        return;
    }
    if (m_primary)
        m_primary->setState(2, p_info);
    // Connecting, appending and setting the primary all come before setState, so a cursor change
    // signalled from there already finds the new selection.
    connect(p_object.data(), &VyPDFInteractable::sRequiredCursorChanged, this,
            &VyPDFInteractionManager::onInteractableRequiredCursorChanged);
    m_selection.append(p_object);
    m_primary = p_object;
    p_object->setState(1, p_info);
    if (p_changed)
        *p_changed = true;
}

// The argument may be a different instance for the same object; the work is done on the
// selection's own. If the primary goes, the last remaining object takes over: from A, B, C with C
// primary, removing C sets B to state 1. Removing a different object leaves the primary alone.
void VyPDFInteractionManager::deselect(const VyPDFInteractablePtr &p_object, const QVariant &p_info, bool *p_changed)
{
    VyPDFInteractablePtr existing = findSelected(p_object);
    if (!existing)
        return;
    existing->setState(0, p_info);
    disconnect(existing.data(), nullptr, this, nullptr);
    m_selection.removeAll(existing);
    if (existing == m_primary) {
        m_primary = m_selection.isEmpty() ? VyPDFInteractablePtr() : m_selection.last();
        if (m_primary)
            m_primary->setState(1, p_info);
    }
    if (p_changed)
        *p_changed = true;
}

void VyPDFInteractionManager::deselectAll(const QVariant &p_info, bool *p_changed)
{
    if (m_selection.isEmpty() && !m_primary)
        return;
    // The copy keeps the objects alive, and the members are emptied first, so whatever setState
    // triggers already sees an empty selection.
    const QList<VyPDFInteractablePtr> old = m_selection;
    m_selection.clear();
    m_primary.reset();
    for (const VyPDFInteractablePtr &o : old) {
        o->setState(0, p_info);
        disconnect(o.data(), nullptr, this, nullptr);
    }
    if (p_changed)
        *p_changed = true;
}

void VyPDFInteractionManager::clearSelection()
{
    bool changed = false;
    deselectAll(QVariant(), &changed);
    if (changed) {
        emit sSelectionChanged();
        sendSelectionReport();
    }
}

// Works on a copy, so that a commit which alters the selection doesn't disturb the loop.
void VyPDFInteractionManager::commitSelection()
{
    for (const VyPDFInteractablePtr &o : QList<VyPDFInteractablePtr>(m_selection))
        o->commit();
}

// The primary entity goes first, which is the order the Select branch of receiveReport expects.
// With nothing selected the report carries no entities and so announces an empty selection.
void VyPDFInteractionManager::sendSelectionReport()
{
    if (!m_documentView)
        return;
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), VyReport::Select);
    report.addFlags(VyReport::Annotations | VyReport::PageContent | VyReport::TextDocuments | VyReport::FormFields);
    if (m_primary) {
        report.addEntity(m_factory->reportEntityFor(m_primary));
        // Another selected interactable may stand for the same object as the primary; it is left
        // out so that the object isn't listed twice.
        for (const VyPDFInteractablePtr &o : qAsConst(m_selection))
            if (o != m_primary && !m_primary->isSameObject(o.data()))
                report.addEntity(m_factory->reportEntityFor(o));
    }
    m_documentView->handleReport(&report);
}

// ---- Events --------------------------------------------------------------

template<typename Call>
void VyPDFInteractionManager::dispatchToSelection(QEvent *p_event, Call p_call)
{
    // Copies: a handler may change the selection.
    const VyPDFInteractablePtr primary = m_primary;
    const QList<VyPDFInteractablePtr> selection = m_selection;
    // Qt events start out accepted, so the caller must have cleared the flag or no object gets the
    // event. The primary is asked first, then the others in selection order until one accepts.
    if (primary && !p_event->isAccepted())
        p_call(primary);
    for (const VyPDFInteractablePtr &o : selection) {
        if (p_event->isAccepted())
            break;
        if (o != primary)
            p_call(o);
    }
}

// Doesn't use dispatchToSelection because it needs to know which object accepted the press, in
// order to make that one primary. If none accepts, a left press in the current view goes on to
// dragging, activation or selection.
void VyPDFInteractionManager::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    const bool current = isCurrent(p_view);
    const bool leftInCurrent = current && p_event->button() == Qt::LeftButton;
    const QVariant info = pressInfo(p_event);
    // Hit tests at the press position itself, since the last move may be out of date, for example
    // after scrolling.
    if (leftInCurrent)
        updateHovered(p_view, p_event->localPos());
    const VyPDFInteractablePtr primary = m_primary;
    if (primary && !p_event->isAccepted())
        primary->mousePressEvent(p_view, p_event, current);
    if (!p_event->isAccepted()) {
        const QList<VyPDFInteractablePtr> selection = m_selection;
        for (const VyPDFInteractablePtr &o : selection) {
            if (o == primary)
                continue;
            o->mousePressEvent(p_view, p_event, current);
            if (p_event->isAccepted()) {
                // The accepting object becomes primary, but not for other buttons or for a view
                // that isn't current; those leave the selection as it is.
                if (leftInCurrent) {
                    bool changed = false;
                    select(o, info, &changed);
                    repaintOverlay(p_view);
                    emit sSelectionChanged();
                    sendSelectionReport();
                }
                return;
            }
        }
    }
    if (p_event->isAccepted() || !leftInCurrent)
        return;
    const Qt::KeyboardModifiers mods = p_event->modifiers();
    const bool editor = isEditorMode();
    const VyPDFInteractablePtr hovered = m_hovered;
    // Taken before the selection changes below, since both the drag and the click rules depend on
    // the state at the time of the press.
    const bool hoveredSelected = hovered && isSelected(hovered);
    const bool alt = mods & Qt::AltModifier;
    // A drag is prepared just for an object that was selected before this press; pressing an
    // unselected one only goes through the click rules below. Alt on an activatable object means
    // activation, so no drag is prepared for it either.
    if (hovered && hoveredSelected && !(hovered->isActivatedByClick(editor) && alt)) {
        m_dragPage = hovered->page();
        if (m_dragPage >= 0) {
            int page = m_dragPage;
            m_pressPoint = p_view->mapPoint(p_event->localPos(), WidgetPx, PdfUserSpace, &page);
            m_currentPoint = m_clampedPoint = m_pressPoint;
            m_movingBounds = QRectF();
            for (const VyPDFInteractablePtr &o : qAsConst(m_selection)) {
                // Selected objects on other pages stay where they are, since the drag points are
                // in the user space of the pressed page.
                if (o->page() != m_dragPage || !o->isMovable())
                    continue;
                // The move itself begins at the first mouse move, so a press and release without
                // motion remains a click.
                o->prepareMove(p_view, m_pressPoint);
                // The confined objects are limited as one block: bounds from 10 to 20 and from 40
                // to 60 give 10 to 60, which keeps their distances when the drag meets the page
                // edge.
                if (o->isConfinedToPage())
                    m_movingBounds =
                            m_movingBounds.isNull() ? o->boundingRect() : m_movingBounds.united(o->boundingRect());
            }
        }
    }
    bool changed = false;
    if (hovered && hovered->isActivatedByClick(editor) && ((hoveredSelected && alt) || (!hoveredSelected && !alt))) {
        hovered->activate(p_view);
    } else {
        // Control toggles one object and leaves the rest of the selection alone. Objects that
        // can't be multi-selected take the plain click path even with Control held.
        if (hovered && hovered->isMultiSelectable(0) && (mods & Qt::ControlModifier)) {
            if (hoveredSelected)
                deselect(hovered, info, &changed);
            else
                select(hovered, info, &changed);
        } else {
            // A plain press on a member of a multiple selection keeps the group, so that it can be
            // dragged together. With A and B selected and B primary, pressing A keeps both and
            // makes A primary.
            if (!(hovered && hoveredSelected && hovered->isMultiSelectable(0)))
                deselectAll(info, &changed);
            if (hovered && hovered->isSelectable(0))
                select(hovered, info, &changed);
        }
        if (changed || (!hovered && m_selection.isEmpty())) {
            // An empty click reports the empty selection once, so that the
            // side panels clear theirs too.
            repaintOverlay(p_view);
            emit sSelectionChanged();
            sendSelectionReport();
            updateCursor(p_view);
        }
    }
    // A press on empty space stays unaccepted, which leaves it to the caller.
    if (hovered)
        p_event->accept();
}

// The selected objects see the move first. What they don't accept either continues a prepared drag
// or, with no button held, updates the hover.
void VyPDFInteractionManager::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    const bool current = isCurrent(p_view);
    dispatchToSelection(p_event, [&](const VyPDFInteractablePtr &o) { o->mouseMoveEvent(p_view, p_event, current); });
    if (p_event->isAccepted() || !current)
        return;
    if ((p_event->buttons() & Qt::LeftButton) && m_dragPage >= 0 && !m_selection.isEmpty()) {
        bool anyMoving = false;
        for (const VyPDFInteractablePtr &o : qAsConst(m_selection)) {
            if (o->page() != m_dragPage || !o->isMovable())
                continue;
            // Asked just for objects that aren't moving yet, so permission is checked at the start
            // of a drag and not at every mouse move.
            if (!o->isMoving() && !VyPDFAnnotationInteractable::changePermitted(o.data())) {
                // Told once; this press moves nothing.
                m_dragPage = -1;
                return;
            }
            if (!o->isMoving())
                o->beginMove(p_view, m_pressPoint);
            // Read again after beginMove, because calling it doesn't prove that a move has
            // started.
            anyMoving = anyMoving || o->isMoving();
        }
        if (!anyMoving)
            return;
        int page = m_dragPage;
        m_currentPoint = p_view->mapPoint(p_event->localPos(), WidgetPx, PdfUserSpace, &page);
        m_clampedPoint = m_currentPoint;
        const VyPDFPageGeometryCache *geometries = p_view->pageGeometries();
        // Null bounds mean that no confined object takes part, and the pointer position is then
        // used as it is.
        if (geometries && m_dragPage < geometries->pageCount() && !m_movingBounds.isNull()) {
            // The page in PDF user space (its box; from the origin with the
            // page size when the box is unknown), shrunk so that the
            // confined objects' bounds stay on it.
            const VyPDFPageGeometry geometry = geometries->page(m_dragPage);
            const QRectF pageRect = geometry.box.isValid() ? geometry.box : QRectF(QPointF(0, 0), geometry.size);
            // The limits apply to the pointer, not to the objects. On a page from 0 to 600, with
            // the press at 100 and bounds from 80 to 150, the pointer may go from 20 to 550. At 20
            // the bounds lie at 0 to 70, at 550 they lie at 530 to 600.
            const QRectF allowed(QPointF(pageRect.left() + m_pressPoint.x() - m_movingBounds.left(),
                                         pageRect.top() + m_pressPoint.y() - m_movingBounds.top()),
                                 QPointF(pageRect.right() - (m_movingBounds.right() - m_pressPoint.x()),
                                         pageRect.bottom() - (m_movingBounds.bottom() - m_pressPoint.y())));
            // Bounds as large as the page or larger leave no valid range: a width of 700 on a page
            // of 600 gives -100. The point then stays unclamped, since qBound needs its minimum
            // not to exceed its maximum.
            if (allowed.isValid() && !allowed.contains(m_clampedPoint))
                m_clampedPoint = QPointF(qBound(allowed.left(), m_clampedPoint.x(), allowed.right()),
                                         qBound(allowed.top(), m_clampedPoint.y(), allowed.bottom()));
        }
        // Objects that aren't confined follow the real pointer, so they can part from the confined
        // ones at the page edge. The press point passed along stays the same for the whole drag.
        for (const VyPDFInteractablePtr &o : qAsConst(m_selection))
            if (o->page() == m_dragPage && o->isMovable() && o->isMoving())
                o->moveTo(p_view, o->isConfinedToPage() ? m_clampedPoint : m_currentPoint, m_pressPoint);
        repaintOverlay(p_view);
        p_event->accept();
        return;
    }
    // The hover stays frozen while a button is held, so passing over other objects during a drag
    // doesn't change it.
    if (p_event->buttons() == Qt::NoButton) {
        updateHovered(p_view, p_event->localPos());
        if (m_hovered)
            p_event->accept();
    }
}

void VyPDFInteractionManager::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    const bool current = isCurrent(p_view);
    dispatchToSelection(p_event,
                        [&](const VyPDFInteractablePtr &o) { o->mouseReleaseEvent(p_view, p_event, current); });
    if (p_event->isAccepted() || !current || p_event->button() != Qt::LeftButton || m_dragPage < 0)
        return;
    bool ended = false;
    // A copy, because ending a move may change the selection.
    const QList<VyPDFInteractablePtr> selection = m_selection;
    for (const VyPDFInteractablePtr &o : selection) {
        if (o->page() != m_dragPage || !o->isMovable() || !o->isMoving())
            continue;
        // Ends at the points stored by the last move event, so the final position matches what was
        // last shown, whatever the release event says.
        o->endMove(p_view, o->isConfinedToPage() ? m_clampedPoint : m_currentPoint, m_pressPoint);
        ended = true;
    }
    // Also runs when nothing moved, so that a simple click doesn't leave a prepared drag behind
    // for a later mouse move.
    m_dragPage = -1;
    m_movingBounds = QRectF();
    m_pressPoint = QPointF();
    if (ended) {
        p_view->requestRepaint(true, false, nullptr);
        p_event->accept();
    }
}

void VyPDFInteractionManager::viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    const bool current = isCurrent(p_view);
    dispatchToSelection(p_event,
                        [&](const VyPDFInteractablePtr &o) { o->mouseDoubleClickEvent(p_view, p_event, current); });
}

void VyPDFInteractionManager::viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    // Done before the event is passed on, because Alt decides between the hand and the hover
    // cursor, whether or not an object accepts the key.
    updateCursor(p_view);
    const bool current = isCurrent(p_view);
    dispatchToSelection(p_event, [&](const VyPDFInteractablePtr &o) { o->keyPressEvent(p_view, p_event, current); });
}

void VyPDFInteractionManager::viewKeyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    updateCursor(p_view);
    const bool current = isCurrent(p_view);
    dispatchToSelection(p_event, [&](const VyPDFInteractablePtr &o) { o->keyReleaseEvent(p_view, p_event, current); });
}

void VyPDFInteractionManager::viewTabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (!p_view || !p_event)
        return;
    updateCursor(p_view);
    const bool current = isCurrent(p_view);
    dispatchToSelection(p_event, [&](const VyPDFInteractablePtr &o) { o->tabKeyEvent(p_view, p_event, current); });
}

// Works from the hovered object already known; a new hit test comes with the next mouse move.
void VyPDFInteractionManager::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event)
{
    if (p_view && p_event)
        updateCursor(p_view);
}

// Painted from back to front: the hover frame, the other selected objects, then the primary on
// top. A hovered object that is also selected is painted once, through its selected instance.
void VyPDFInteractionManager::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || !p_painter)
        return;
    const bool current = isCurrent(p_view);
    if (m_hovered && m_hovered->paintsHoverFrame() && !isSelected(m_hovered))
        m_hovered->paint(p_view, p_painter, current);
    for (const VyPDFInteractablePtr &o : qAsConst(m_selection))
        if (o != m_primary)
            o->paint(p_view, p_painter, current);
    if (m_primary)
        m_primary->paint(p_view, p_painter, current);
}

// ---- Reports ---------------------------------------------------------------

void VyPDFInteractionManager::receiveReport(VyReport *p_report)
{
    if (!p_report)
        return;
    // A selection changes nothing on the page, so the cached shapes stay valid. Other reports may
    // move or replace annotations without changing their number, which the count check in
    // keptShapes can't detect.
    if (p_report->type() != VyReport::Select)
        m_factory->invalidateHitShapes();
    const QList<VyReportEntity *> entities = p_report->entities();
    bool changed = false;
    switch (p_report->type()) {
    case VyReport::Changed:
        for (VyReportEntity *e : entities) {
            // Made merely as a key for findSelected; the extra infos go to the instance held in
            // the selection. An entity without an interactable gives null and matches nothing.
            const VyPDFInteractablePtr made = m_factory->createFromReportEntity(m_documentView, e);
            if (const VyPDFInteractablePtr selected = findSelected(made))
                selected->applyReportExtraInfos(p_report->extraInfos());
        }
        return;
    case VyReport::Select: {
        deselectAll(QVariant(), &changed);
        // select makes the latest object primary, so the first entity is moved to the end: A, B, C
        // are selected as B, C, A and A becomes primary.
        QList<VyReportEntity *> order = entities.mid(1);
        if (!entities.isEmpty())
            order.append(entities.first());
        const bool editor = isEditorMode();
        for (VyReportEntity *e : order) {
            const VyPDFInteractablePtr made = m_factory->createFromReportEntity(m_documentView, e);
            if (!made || !made->isSelectable(2) || !made->isAvailableForTool(editor))
                continue;
            // An object that can't share the selection drops those selected before it. As the
            // primary entity comes last, it ends up alone if it is of that kind.
            if (!made->isMultiSelectable(2))
                deselectAll(QVariant(), &changed);
            select(made, QVariant(), &changed);
        }
        // No selection report is sent here, since this selection came from one and would otherwise
        // be answered with another.
        if (changed) {
            repaintOverlay(m_currentSingleView);
            emit sSelectionChanged();
        }
        return;
    }
    case VyReport::Removed:
        for (VyReportEntity *e : entities) {
            const VyPDFInteractablePtr made = m_factory->createFromReportEntity(m_documentView, e);
            if (made)
                deselect(made, QVariant(), &changed);
            // The hovered object is dropped as well, or painting and the next press would still
            // use an interactable whose object is gone.
            if (made && m_hovered && VyPDFInteractable::isSame(m_hovered.data(), made.data()))
                m_hovered.reset();
        }
        if (changed) {
            repaintOverlay(m_currentSingleView);
            emit sSelectionChanged();
            // Unlike after a Select report, others can't know what is left of the selection, or
            // which object is now primary, so it is reported.
            sendSelectionReport();
        }
        return;
    default:
        return;
    }
}
