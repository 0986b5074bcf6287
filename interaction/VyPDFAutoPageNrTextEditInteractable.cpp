/*
 * Edits the margins, number format and anchoring of a page number template through one box on one
 * page. The handles are the working copy of the frame: they are built from the template's
 * placement, moved by a drag and turned back into margins when the drag ends. The base class opens
 * the editor, paints it between the corners that frameCorners reads from those handles, and writes
 * the text to the pages. While the page is not loaded the list stays empty, and the methods that
 * index it return early.
 */
#include "VyPDFAutoPageNrTextEditInteractable.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFFrameOutline.h"
#include "VyPDFPage.h"
#include "VyPDFTextEditor.h"

#include <QActionGroup>
#include <QMenu>

namespace {

using Numbering = VyPDFDocumentPrivateData;

// The anchoring menu's entries in their order.
const QList<QPair<const char *, int>> anchorEntries = {
        {QT_TRANSLATE_NOOP("VyPDFAutoPageNrTextEditInteractable", "Left Top"), Numbering::LeftTop},
        {QT_TRANSLATE_NOOP("VyPDFAutoPageNrTextEditInteractable", "Center Top"), Numbering::CenterTop},
        {QT_TRANSLATE_NOOP("VyPDFAutoPageNrTextEditInteractable", "Right Top"), Numbering::RightTop},
        {QT_TRANSLATE_NOOP("VyPDFAutoPageNrTextEditInteractable", "Left Center"), Numbering::LeftCenter},
        {QT_TRANSLATE_NOOP("VyPDFAutoPageNrTextEditInteractable", "Right Center"), Numbering::RightCenter},
        {QT_TRANSLATE_NOOP("VyPDFAutoPageNrTextEditInteractable", "Left Bottom"), Numbering::LeftBottom},
        {QT_TRANSLATE_NOOP("VyPDFAutoPageNrTextEditInteractable", "Center Bottom"), Numbering::CenterBottom},
        {QT_TRANSLATE_NOOP("VyPDFAutoPageNrTextEditInteractable", "Right Bottom"), Numbering::RightBottom},
};

} // namespace

VyPDFAutoPageNrTextEditInteractable::VyPDFAutoPageNrTextEditInteractable(
        VyPDFDocumentView *p_view, VyPDFDocumentPrivateData::AutoPageNumberingTextDocument *p_template, int p_page)
    : VyPDFBaseTextEditInteractable(p_view, p_template, p_page), m_template(p_template)
{
    m_closeHandleChain = true;
    createHandles(0, QSizeF());
}

VyPDFAutoPageNrTextEditInteractable::~VyPDFAutoPageNrTextEditInteractable() = default;

// Rebuilds the whole list from the placement the template gives for this page. The points run
// round the frame from the top-left corner down the left side: 0 top-left, 2 bottom-left, 4
// bottom-right, 6 top-right, with the middles of the sides at the odd numbers. The drag, margin
// and guide code counts on this order.
void VyPDFAutoPageNrTextEditInteractable::createHandles(int p_mode, const QSizeF &p_size)
{
    QList<VyPDFInteractableHandle> &list = handles();
    // Cleared before the size test, so a page that cannot be placed leaves no stale handles
    // behind.
    list.clear();
    const QPolygonF points = frameHandlePoints(p_mode, p_size);
    if (points.size() != 8)
        return;
    for (int i = 0; i < 8; ++i) {
        // Handle 0 alone is shown and can be grabbed; the other seven serve as reference points
        // for the corners and the guides.
        const bool grip = i == 0;
        list.append(VyPDFInteractableHandle(
                points.at(i), grip ? VyCursorSpec(QStringLiteral("interactMove")) : VyCursorSpec(Qt::ArrowCursor), i,
                true, 3, 8, 10, grip, grip, true));
    }
}

bool VyPDFAutoPageNrTextEditInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    // The boxes of different pages can share one template, so the page has to match as well.
    const auto *other = qobject_cast<VyPDFAutoPageNrTextEditInteractable *>(p_other);
    return other && other->m_template == m_template && other->page() == page();
}

void VyPDFAutoPageNrTextEditInteractable::configureEditor(VyPDFTextEditor *p_editor)
{
    // openEditor calls this after setting its own defaults, so FitContent replaces the FixedSize
    // chosen there.
    p_editor->setSizeMode(VyTextDocument::FitContent);
    p_editor->setEnabledFeatures(EditorFeatures);
    p_editor->setWholeDocumentMode(true);
}

void VyPDFAutoPageNrTextEditInteractable::frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const
{
    // The corners come from the handles and not from the placement, so the editor follows the
    // frame during a drag, before any margin is stored. Without eight handles the outputs keep the
    // values the caller gave them.
    const QList<VyPDFInteractableHandle> &list = const_cast<VyPDFAutoPageNrTextEditInteractable *>(this)->handles();
    if (list.size() != 8)
        return;
    *p_p0 = list.at(0).position;
    *p_p3 = list.at(6).position;
    *p_p1 = list.at(2).position;
}

void VyPDFAutoPageNrTextEditInteractable::beginHandleDrag(VyPDFDocumentSingleView *p_view,
                                                          VyPDFInteractableHandle *p_handle, Qt::KeyboardModifiers)
{
    if (!p_view || !p_handle || p_handle->id != 0 || handles().size() != 8)
        return;
    // The size is measured once, in fractions of the page, from two opposite corners; dragHandle
    // then keeps it while the corner moves.
    const QPointF a = mapOnPage(p_view, handles().at(0).position, PdfUserSpace, UnrotatedPageNorm);
    const QPointF b = mapOnPage(p_view, handles().at(4).position, PdfUserSpace, UnrotatedPageNorm);
    m_dragBoxSize = QSizeF(qAbs(b.x() - a.x()), qAbs(b.y() - a.y()));
}

void VyPDFAutoPageNrTextEditInteractable::dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                                                     const QPointF &p_startPosition, const QPointF &,
                                                     Qt::KeyboardModifiers)
{
    // A default QSizeF is invalid, so nothing moves before beginHandleDrag has measured the box.
    if (!p_view || !p_handle || p_handle->id != 0 || !m_template || !m_dragBoxSize.isValid())
        return;
    const QPointF start = mapOnPage(p_view, p_startPosition, PdfUserSpace, UnrotatedPageNorm);
    QPointF corner = mapOnPage(p_view, p_handle->position, PdfUserSpace, UnrotatedPageNorm);
    const int position = m_template->position();
    // A box centred along an axis gets a margin of 0 there, so that coordinate is held at its
    // start value and the box slides along the other axis only.
    if (position == Numbering::LeftCenter || position == Numbering::RightCenter)
        corner.setY(start.y());
    if (position == Numbering::CenterBottom || position == Numbering::CenterTop)
        corner.setX(start.x());
    const double w = m_dragBoxSize.width();
    const double h = m_dragBoxSize.height();
    // Keeps the right and bottom edges on the page: with a width of 0.2 and the corner at x 0.9,
    // qMin(1.1, 1.0) - 0.2 puts the corner at 0.8.
    corner = QPointF(qMin(corner.x() + w, 1.0) - w, qMin(corner.y() + h, 1.0) - h);
    const QRectF box(corner, QSizeF(w, h));
    const QPointF t = mapOnPage(p_view, box.topLeft(), UnrotatedPageNorm, PdfUserSpace);
    const QPointF l = mapOnPage(p_view, box.bottomLeft(), UnrotatedPageNorm, PdfUserSpace);
    const QPointF r = mapOnPage(p_view, box.topRight(), UnrotatedPageNorm, PdfUserSpace);
    placeHandles(buildFrameHandlePolygon(t, r - t, l - t, QLineF(t, r).length(), QLineF(t, l).length()));
}

void VyPDFAutoPageNrTextEditInteractable::endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *,
                                                        Qt::KeyboardModifiers)
{
    applyHandlePositions(p_view);
}

void VyPDFAutoPageNrTextEditInteractable::applyHandlePositions(VyPDFDocumentSingleView *p_view)
{
    const QSharedPointer<VyPDFPage> pdfPage = loadedPage();
    if (!p_view || !pdfPage || !m_template || handles().size() != 8)
        return;
    // Corner 0 gives the distances from the left and top edges, corner 4 those from the right and
    // bottom edges, with y growing downwards.
    const QPointF a = mapOnPage(p_view, handles().at(0).position, PdfUserSpace, UnrotatedPagePt);
    const QPointF b = mapOnPage(p_view, handles().at(4).position, PdfUserSpace, UnrotatedPagePt);
    const double W = pdfPage->boundingBox().width();
    const double H = pdfPage->boundingBox().height();
    double horizontal = 0.0;
    double vertical = 0.0;
    // The margin is measured from the side the box is anchored to. On a page 600 wide, a right
    // edge at 560 gives right anchoring 600 - 560 = 40; a box pushed past that side gives 0, and a
    // centred one keeps 0.
    switch (m_template->position()) {
    case Numbering::LeftTop:
    case Numbering::LeftCenter:
    case Numbering::LeftBottom:
        horizontal = qMax(a.x(), 0.0);
        break;
    case Numbering::RightBottom:
    case Numbering::RightCenter:
    case Numbering::RightTop:
        horizontal = qMax(W - b.x(), 0.0);
        break;
    default:
        break;
    }
    switch (m_template->position()) {
    case Numbering::LeftTop:
    case Numbering::RightTop:
    case Numbering::CenterTop:
        vertical = qMax(a.y(), 0.0);
        break;
    case Numbering::LeftBottom:
    case Numbering::CenterBottom:
    case Numbering::RightBottom:
        vertical = qMax(H - b.y(), 0.0);
        break;
    default:
        break;
    }
    m_template->setMargins(horizontal, vertical);
    markDocumentModified();
    // Built again from the stored margins, so the frame shows where the template puts the box
    // after the limits above.
    createHandles(0, QSizeF());
}

void VyPDFAutoPageNrTextEditInteractable::onTextEditorDelayedContentChanged()
{
    // The base stores the edited content in the template first, so the placement behind the new
    // handles is asked for afterwards.
    VyPDFBaseTextEditInteractable::onTextEditorDelayedContentChanged();
    createHandles(0, QSizeF());
}

void VyPDFAutoPageNrTextEditInteractable::onTextEditorSizeChanged(QSizeF)
{
    createHandles(0, QSizeF());
    markDocumentModified();
}

// During a drag dragHandle moves the handles; building them anew from the stored margins would
// pull the box back under the pointer.
void VyPDFAutoPageNrTextEditInteractable::onTextEditorOccupiedSizeChanged(QSizeF p_occupiedSize)
{
    // The occupied size follows the text (laid out when the editor opens):
    // no change of its own.
    if (!isHandleDragging())
        createHandles(VyPDFBasePrivateData::BaseTextDocument::GivenSize, p_occupiedSize);
}

void VyPDFAutoPageNrTextEditInteractable::onContextMenuClosed()
{
    // The menu handlers change the template only. The frame moves to a new anchoring here, and the
    // editor receives the number in its new format.
    createHandles(0, QSizeF());
    refreshPlacementText();
}

void VyPDFAutoPageNrTextEditInteractable::onRequestAddContextMenuOptionsExtraActions(QMenu *p_optionsMenu)
{
    VyPDFBaseTextEditInteractable::onRequestAddContextMenuOptionsExtraActions(p_optionsMenu);
    if (!p_optionsMenu || !m_template)
        return;
    QMenu *format = p_optionsMenu->addMenu(tr("Number format"));
    for (const auto &entry : {qMakePair(tr("Arabic numerals"), 0), qMakePair(tr("Roman numerals"), 1)}) {
        QAction *action = format->addAction(entry.first);
        action->setCheckable(true);
        action->setData(entry.second);
        action->setChecked(m_template->numberFormat() == entry.second);
    }
    connect(format, &QMenu::triggered, this, [this](QAction *p_action) {
        if (m_template) {
            m_template->setNumberFormat(p_action->data().toInt());
            markDocumentModified();
        }
    });
    QMenu *anchoring = p_optionsMenu->addMenu(tr("Anchoring"));
    for (const auto &entry : anchorEntries) {
        QAction *action = anchoring->addAction(tr(entry.first));
        action->setCheckable(true);
        // The data is the anchoring constant and not the row, so the table's order can change
        // without affecting what is stored.
        action->setData(entry.second);
        action->setChecked(m_template->position() == entry.second);
    }
    connect(anchoring, &QMenu::triggered, this, [this](QAction *p_action) {
        if (m_template) {
            m_template->setPosition(p_action->data().toInt());
            markDocumentModified();
        }
    });
}

void VyPDFAutoPageNrTextEditInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter,
                                                bool p_isCurrentView)
{
    // Painted before the base class, so the editor's text comes on top of the tab and the guides.
    if (paintsDecorations(p_view, p_painter, p_isCurrentView) && m_template && handles().size() == 8) {
        const QList<VyPDFInteractableHandle> &grips = handles();
        paintLabelTab(p_view, p_painter, grips.at(0).position, grips.at(6).position, grips.at(2).position,
                      tr("Page nr."));
        // A guide joins the middle of a side to the page edge its margin is measured from.
        // RightBottom draws two, from handle 3 down and from handle 5 to the right; CenterTop
        // draws one, from handle 7 up.
        const int position = m_template->position();
        auto guide = [&](int p_grip, bool p_vertical, double p_edge) {
            paintEdgeGuide(p_view, p_painter, p_grip, p_vertical, p_edge);
        };
        if (position == Numbering::LeftTop || position == Numbering::RightTop || position == Numbering::CenterTop)
            guide(7, true, 0.0);
        if (position == Numbering::LeftBottom || position == Numbering::CenterBottom
            || position == Numbering::RightBottom)
            guide(3, true, 1.0);
        if (position == Numbering::LeftTop || position == Numbering::LeftCenter || position == Numbering::LeftBottom)
            guide(1, false, 0.0);
        if (position == Numbering::RightBottom || position == Numbering::RightCenter || position == Numbering::RightTop)
            guide(5, false, 1.0);
    }
    VyPDFBaseTextEditInteractable::paint(p_view, p_painter, p_isCurrentView);
}
