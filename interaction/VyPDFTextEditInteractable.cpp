/*
 * Keeps three things in step: a page's text box record, the grips drawn around it and the text
 * editor. updateOutline() turns the record's box into eight grips; a drag changes the grips
 * through dragRotatedFrame(), and storeFrame() writes them into the record when the drag ends.
 * Sizes reported by the editor go the other way, into the record and then, by updateOutline(),
 * into the grips. followsText() on the record decides which of the two size slots may set the
 * box's size.
 */
#include "VyPDFTextEditInteractable.h"

#include "VyPDFFrameOutline.h"
#include "VyPDFTextEditor.h"

#include <QLineF>
#include <QTransform>
#include <QtMath>

VyPDFTextEditInteractable::VyPDFTextEditInteractable(VyPDFDocumentView *p_view,
                                                     VyPDFPagePrivateData::TextDocument *p_textDocument, int p_page)
    : VyPDFBaseTextEditInteractable(p_view, p_textDocument, p_page), m_pageTextDocument(p_textDocument)
{
    updateOutline();
}

VyPDFTextEditInteractable::~VyPDFTextEditInteractable() = default;

bool VyPDFTextEditInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    const auto *other = qobject_cast<VyPDFTextEditInteractable *>(p_other);
    // The record's pointer and the page number make the identity, so two interactables built for
    // one box count as the same object.
    return other && other->m_pageTextDocument == m_pageTextDocument && other->page() == page();
}

void VyPDFTextEditInteractable::updateOutline()
{
    const QPolygonF box = boxPolygon(VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
    if (box.size() < 4)
        return;
    // Corner 0 is the origin: the edge to corner 3 gives the width and the edge to corner 1 the
    // height. Measuring along the edges keeps both lengths right when the box is turned.
    const QPointF p0 = box.at(0), p1 = box.at(1), p3 = box.at(3);
    setRotatedFrameHandles(
            buildRotatedFrameOutline(p0, p3 - p0, p1 - p0, QLineF(p0, p3).length(), QLineF(p0, p1).length()));
}

void VyPDFTextEditInteractable::frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const
{
    const QList<VyPDFInteractableHandle> &list = const_cast<VyPDFTextEditInteractable *>(this)->handles();
    if (list.size() != 8)
        return;
    *p_p0 = list.at(0).position;
    *p_p3 = list.at(3).position;
    *p_p1 = list.at(1).position;
}

void VyPDFTextEditInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                           const QPointF &, const QPointF &, Qt::KeyboardModifiers p_modifiers)
{
    if (p_handle)
        dragHandleTo(p_handle->id, p_handle->position, p_modifiers);
}

void VyPDFTextEditInteractable::dragHandleTo(int p_handleId, const QPointF &p_pointer,
                                             Qt::KeyboardModifiers p_modifiers)
{
    dragRotatedFrame(p_handleId, p_pointer, p_modifiers, nullptr);
}

void VyPDFTextEditInteractable::endHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *,
                                              Qt::KeyboardModifiers)
{
    storeFrame();
}

void VyPDFTextEditInteractable::storeFrame()
{
    if (!m_pageTextDocument || handles().size() != 8)
        return;
    const QPointF p0 = handles().at(0).position;
    const QPointF p1 = handles().at(1).position;
    const QPointF p3 = handles().at(3).position;
    const QSizeF size(QLineF(p0, p3).length(), QLineF(p0, p1).length());
    // A width or height given by hand is kept: the text wraps at it.
    const QSizeF was = m_pageTextDocument->size();
    // Moving or turning the box leaves its lengths alone, up to rounding, so it goes on following
    // its text. From 100 x 20, a frame of 100.005 x 20 still follows; 100.02 x 20 makes it a fixed
    // box.
    if (m_pageTextDocument->followsText()
        && (qAbs(size.width() - was.width()) > 0.01 || qAbs(size.height() - was.height()) > 0.01)) {
        m_pageTextDocument->setFollowsText(false);
        if (editor()) {
            editor()->setSizeMode(VyTextDocument::FixedSize);
            editor()->setSizePt(size);
        }
    }
    m_pageTextDocument->setPosition(p0);
    m_pageTextDocument->setSize(size);
    // The angle is that of the width edge: p0 (10, 10) and p3 (10, 60) give atan2(50, 0), which is
    // 90 degrees.
    m_pageTextDocument->setRotation(qRadiansToDegrees(qAtan2(p3.y() - p0.y(), p3.x() - p0.x())));
    markDocumentModified();
}

void VyPDFTextEditInteractable::configureEditor(VyPDFTextEditor *p_editor)
{
    if (m_pageTextDocument && m_pageTextDocument->followsText())
        p_editor->setSizeMode(VyTextDocument::FitContent);
}

void VyPDFTextEditInteractable::onTextEditorSizeChanged(QSizeF p_newSize)
{
    // A box following its text takes its size from the occupied size below,
    // as it was made.
    if (!m_pageTextDocument || m_pageTextDocument->followsText())
        return;
    m_pageTextDocument->setSize(p_newSize);
    updateOutline();
    markDocumentModified();
}

void VyPDFTextEditInteractable::onTextEditorOccupiedSizeChanged(QSizeF p_occupiedSize)
{
    // The occupied size follows the text (laid out when the editor opens):
    // no change of its own, unless the box follows it.
    if (!m_pageTextDocument)
        return;
    m_pageTextDocument->setDocumentSize(p_occupiedSize);
    if (!m_pageTextDocument->followsText())
        return;
    // One unit is added each way: text occupying 100 x 20 gets a box of 101 x 21. The comparison
    // after it ends the update when nothing changed, so merely opening the editor does not mark
    // the document modified.
    const QSizeF size = p_occupiedSize + QSizeF(1.0, 1.0);
    if (size == m_pageTextDocument->size())
        return;
    m_pageTextDocument->setSize(size);
    updateOutline();
    markDocumentModified();
}
