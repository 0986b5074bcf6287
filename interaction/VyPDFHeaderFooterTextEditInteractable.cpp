/*
 * Shows the header or footer box on a page and turns grip drags into template margins.
 * createHandles lays out eight grips, of which three can be dragged; beginHandleDrag notes the box
 * height, dragHandle moves the grips while the template stays as it was, and endHandleDrag writes
 * the margins through applyHandlePositions and lays the grips out again. Positions are stored in
 * PDF user space but compared in unrotated page points, where y is measured from the top. Changes
 * of the text or its size also lead back to createHandles.
 */
#include "VyPDFHeaderFooterTextEditInteractable.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFFrameOutline.h"
#include "VyPDFPage.h"
#include "VyPDFTextEditor.h"

VyPDFHeaderFooterTextEditInteractable::VyPDFHeaderFooterTextEditInteractable(
        VyPDFDocumentView *p_view, VyPDFDocumentPrivateData::HeaderFooterTextDocument *p_template, int p_page)
    : VyPDFBaseTextEditInteractable(p_view, p_template, p_page), m_template(p_template)
{
    // The eight grips do not repeat their first point at the end, unlike the outlines of turned
    // boxes. createHandles asks isHeader(), so m_template has to be set before it runs.
    m_closeHandleChain = true;
    createHandles(0, QSizeF());
}

VyPDFHeaderFooterTextEditInteractable::~VyPDFHeaderFooterTextEditInteractable() = default;

bool VyPDFHeaderFooterTextEditInteractable::isHeader() const
{
    // With a null template this is false, so the box then gets the grips and label of a footer.
    return m_template && m_template->id() == VyPDFDocumentPrivateData::Header;
}

void VyPDFHeaderFooterTextEditInteractable::createHandles(int p_mode, const QSizeF &p_size)
{
    QList<VyPDFInteractableHandle> &list = handles();
    list.clear();
    // The old grips are already gone here: if the layout does not give eight points the list stays
    // empty, which is why the other methods test for a size of 8.
    const QPolygonF points = frameHandlePoints(p_mode, p_size);
    if (points.size() != 8)
        return;
    // Index 7 is the middle of the top edge and 3 that of the bottom edge. A header can be moved
    // by its top and a footer by its bottom; 1 and 5 are the left and right sides. The id equals
    // the list index, and dragHandle relies on that.
    const int edge = isHeader() ? 7 : 3;
    for (int i = 0; i < 8; ++i) {
        const bool grip = i == 1 || i == 5 || i == edge;
        list.append(VyPDFInteractableHandle(
                points.at(i), grip ? VyCursorSpec(QStringLiteral("interactMove")) : VyCursorSpec(Qt::ArrowCursor), i,
                false, 3, 8, 10, grip, grip, true));
    }
}

bool VyPDFHeaderFooterTextEditInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    // The same template appears on many pages, so the page has to match as well. A null p_other
    // fails the cast and gives false.
    const auto *other = qobject_cast<VyPDFHeaderFooterTextEditInteractable *>(p_other);
    return other && other->m_template == m_template && other->page() == page();
}

void VyPDFHeaderFooterTextEditInteractable::configureEditor(VyPDFTextEditor *p_editor)
{
    // Clears one feature bit and leaves the rest as the editor had them.
    p_editor->setEnabledFeatures(p_editor->enabledFeatures() & ~VyPDFTextEditor::FeatureVerticalAlignment);
}

void VyPDFHeaderFooterTextEditInteractable::frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const
{
    const QList<VyPDFInteractableHandle> &list = const_cast<VyPDFHeaderFooterTextEditInteractable *>(this)->handles();
    // Without a full set of grips the three outputs are left untouched.
    if (list.size() != 8)
        return;
    *p_p0 = list.at(0).position;
    *p_p3 = list.at(6).position;
    *p_p1 = list.at(2).position;
}

void VyPDFHeaderFooterTextEditInteractable::beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *,
                                                            Qt::KeyboardModifiers)
{
    if (!p_view || handles().size() != 8)
        return;
    const QPointF top = mapOnPage(p_view, handles().at(7).position, PdfUserSpace, UnrotatedPagePt);
    const QPointF bottom = mapOnPage(p_view, handles().at(3).position, PdfUserSpace, UnrotatedPagePt);
    // Kept for the whole drag, so that moving the top or bottom grip shifts the box instead of
    // stretching it.
    m_dragBoxHeight = bottom.y() - top.y();
}

void VyPDFHeaderFooterTextEditInteractable::dragHandle(VyPDFDocumentSingleView *p_view,
                                                       VyPDFInteractableHandle *p_handle, const QPointF &,
                                                       const QPointF &, Qt::KeyboardModifiers)
{
    if (!p_view || !p_handle || handles().size() != 8)
        return;
    const int id = p_handle->id;
    const bool header = isHeader();
    if (!(id == 1 || id == 5 || (header && id == 7) || (!header && id == 3)))
        return;
    auto at = [&](int p_grip) {
        return mapOnPage(p_view, handles().at(p_grip).position, PdfUserSpace, UnrotatedPagePt);
    };
    double left = at(1).x();
    double right = at(5).x();
    double top = at(7).y();
    double bottom = at(3).y();
    // The dragged grip already carries its new position; the other grips still hold those of the
    // previous step.
    const QPointF present = at(id);
    if (id == 1) {
        // The side stops at the opposite one, so the width cannot turn negative: with the right
        // side at 200, a left grip pulled to 300 gives 200.
        left = qMin(present.x(), right);
    } else if (id == 5) {
        right = qMax(present.x(), left);
    } else if (id == 7) {
        top = present.y();
        // With a height of 36, a top grip at y 50 puts the bottom at 86.
        bottom = top + m_dragBoxHeight;
    } else {
        bottom = present.y();
        top = bottom - m_dragBoxHeight;
    }
    const QRectF box = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    // Three corners are enough: they give both side vectors and lengths, from which all eight
    // grips are placed anew, including the edge middles that were not dragged.
    const QPointF t = mapOnPage(p_view, box.topLeft(), UnrotatedPagePt, PdfUserSpace);
    const QPointF l = mapOnPage(p_view, box.bottomLeft(), UnrotatedPagePt, PdfUserSpace);
    const QPointF r = mapOnPage(p_view, box.topRight(), UnrotatedPagePt, PdfUserSpace);
    placeHandles(buildFrameHandlePolygon(t, r - t, l - t, QLineF(t, r).length(), QLineF(t, l).length()));
}

void VyPDFHeaderFooterTextEditInteractable::endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *,
                                                          Qt::KeyboardModifiers)
{
    applyHandlePositions(p_view);
}

void VyPDFHeaderFooterTextEditInteractable::applyHandlePositions(VyPDFDocumentSingleView *p_view)
{
    const QSharedPointer<VyPDFPage> pdfPage = loadedPage();
    if (!p_view || !pdfPage || !m_template || handles().size() != 8)
        return;
    auto at = [&](int p_grip) {
        return mapOnPage(p_view, handles().at(p_grip).position, PdfUserSpace, UnrotatedPagePt);
    };
    const double W = pdfPage->boundingBox().width();
    const double H = pdfPage->boundingBox().height();
    // The left margin is the grip's own x, the right one its distance from the far side: on a page
    // 600 wide, side grips at 50 and 540 give margins of 50 and 60. The vertical margin on the
    // side without a grip is set to 0.
    const double left = at(1).x();
    const double right = W - at(5).x();
    if (isHeader())
        m_template->setMargins(left, at(7).y(), right, 0.0);
    else
        m_template->setMargins(left, 0.0, right, H - at(3).y());
    markDocumentModified();
    // Lays the grips out from the margins just stored, replacing the dragged positions.
    createHandles(0, QSizeF());
}

void VyPDFHeaderFooterTextEditInteractable::onTextEditorDelayedContentChanged()
{
    VyPDFBaseTextEditInteractable::onTextEditorDelayedContentChanged();
    createHandles(0, QSizeF());
}

void VyPDFHeaderFooterTextEditInteractable::onTextEditorSizeChanged(QSizeF)
{
    createHandles(0, QSizeF());
    markDocumentModified();
}

void VyPDFHeaderFooterTextEditInteractable::onTextEditorOccupiedSizeChanged(QSizeF p_occupiedSize)
{
    // The occupied size follows the text (laid out when the editor opens):
    // no change of its own.
    if (!isHandleDragging())
        createHandles(VyPDFBasePrivateData::BaseTextDocument::GivenSize, p_occupiedSize);
}

void VyPDFHeaderFooterTextEditInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter,
                                                  bool p_isCurrentView)
{
    if (paintsDecorations(p_view, p_painter, p_isCurrentView) && handles().size() == 8) {
        const QList<VyPDFInteractableHandle> &grips = handles();
        paintLabelTab(p_view, p_painter, grips.at(0).position, grips.at(6).position, grips.at(2).position,
                      isHeader() ? tr("Header") : tr("Footer"));
        auto guide = [&](int p_grip, bool p_vertical, double p_edge) {
            paintEdgeGuide(p_view, p_painter, p_grip, p_vertical, p_edge);
        };
        if (isHeader())
            guide(7, true, 0.0);
        else
            guide(3, true, 1.0);
        // Guides are painted just for the edges whose margin can be dragged, with 0.0 for top and
        // left and 1.0 for bottom and right.
        guide(1, false, 0.0);
        guide(5, false, 1.0);
    }
    VyPDFBaseTextEditInteractable::paint(p_view, p_painter, p_isCurrentView);
}
