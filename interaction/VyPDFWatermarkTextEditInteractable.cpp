/*
 * Lets the user edit a watermark on one page as a turned box with eight grips, and keeps the
 * template behind it in step. When a grip drag ends, applyHandlePositions turns the grip positions
 * into offset, box size and rotation on m_template, and updateBackgroundImage then writes the
 * picture to the page from those values. A new size from the text editor goes to the template
 * first and then to the outline. Opacity changes reach the picture through a timer, so that a run
 * of them costs one write. m_template may be null, so methods check it before following it.
 */
#include "VyPDFWatermarkTextEditInteractable.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFFrameOutline.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFTextEditor.h"
#include "VyPDFTextFragWriter.h"

#include <QMenu>
#include <QtMath>

namespace {

using Data = VyPDFDocumentPrivateData;

// The texts are only marked for translation here, because this list is built before a translator
// can be installed; the context menu passes them to tr(). Their context must stay the class name
// or that lookup fails. The codes are the ones watermarkAnchorPoint understands.
const QList<QPair<const char *, int>> anchorEntries = {
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Center"), Data::Center},
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Left Top"), Data::LeftTop},
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Center Top"), Data::CenterTop},
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Right Top"), Data::RightTop},
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Left Center"), Data::LeftCenter},
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Right Center"), Data::RightCenter},
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Left Bottom"), Data::LeftBottom},
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Center Bottom"), Data::CenterBottom},
        {QT_TRANSLATE_NOOP("VyPDFWatermarkTextEditInteractable", "Right Bottom"), Data::RightBottom},
};

} // namespace

VyPDFWatermarkTextEditInteractable::VyPDFWatermarkTextEditInteractable(
        VyPDFDocumentView *p_view, VyPDFDocumentPrivateData::WatermarkTextDocument *p_template, int p_page)
    : VyPDFBaseTextEditInteractable(p_view, p_template, p_page), m_template(p_template)
{
    // The grips must exist before the first paint or drag, which do their work only with exactly
    // eight of them.
    updateOutline();
    m_opacityTimer.setSingleShot(true);
    m_opacityTimer.setInterval(OpacityDelayMs);
    connect(&m_opacityTimer, &QTimer::timeout, this,
            &VyPDFWatermarkTextEditInteractable::onDelayedUpdateBGImageOpacityTimerTimeout);
}

VyPDFWatermarkTextEditInteractable::~VyPDFWatermarkTextEditInteractable()
{
    // A picture update still waiting for the timer is dropped, not carried out.
    m_opacityTimer.stop();
}

void VyPDFWatermarkTextEditInteractable::updateOutline()
{
    // The polygon's corners run around the box: 0 to 3 is the width side and 0 to 1 the height
    // side. The other methods that read grips 0, 1 and 3 rely on the same order.
    const QPolygonF box = boxPolygon(VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
    if (box.size() < 4)
        return;
    const QPointF p0 = box.at(0), p1 = box.at(1), p3 = box.at(3);
    setRotatedFrameHandles(
            buildRotatedFrameOutline(p0, p3 - p0, p1 - p0, QLineF(p0, p3).length(), QLineF(p0, p1).length()));
}

bool VyPDFWatermarkTextEditInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    // The cast gives null for a null or different interactable, which then counts as another
    // object. The page is compared too, because one template can be shown on several pages.
    const auto *other = qobject_cast<VyPDFWatermarkTextEditInteractable *>(p_other);
    return other && other->m_template == m_template && other->page() == page();
}

void VyPDFWatermarkTextEditInteractable::configureEditor(VyPDFTextEditor *p_editor)
{
    p_editor->setWholeDocumentMode(true);
}

void VyPDFWatermarkTextEditInteractable::frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const
{
    // handles() is not a const method, hence the cast; the list is only read. Without eight grips
    // the output points keep the caller's values.
    const QList<VyPDFInteractableHandle> &list = const_cast<VyPDFWatermarkTextEditInteractable *>(this)->handles();
    if (list.size() != 8)
        return;
    *p_p0 = list.at(0).position;
    *p_p3 = list.at(3).position;
    *p_p1 = list.at(1).position;
}

QImage VyPDFWatermarkTextEditInteractable::watermarkImage() const
{
    // An empty path gives a null image, and so does a file that QImage cannot read. The file is
    // loaded anew on every call.
    const QString path = m_template ? m_template->openableImagePath() : QString();
    return path.isEmpty() ? QImage() : QImage(path);
}

// Works out the point with y down from the top and flips it at the end if asked. On a 600 by 800
// page CenterBottom is (300, 800), or (300, 0) upward. Without a loaded page the result is (0, 0).
QPointF VyPDFWatermarkTextEditInteractable::watermarkAnchorPoint(int p_anchor, bool p_upward) const
{
    const QSharedPointer<VyPDFPage> pdfPage = loadedPage();
    if (!pdfPage)
        return QPointF();
    const double W = pdfPage->boundingBox().width();
    const double H = pdfPage->boundingBox().height();
    QPointF point;
    switch (p_anchor) {
    case Data::LeftCenter:
        point = QPointF(0, H / 2);
        break;
    case Data::LeftBottom:
        point = QPointF(0, H);
        break;
    case Data::CenterBottom:
        point = QPointF(W / 2, H);
        break;
    case Data::RightBottom:
        point = QPointF(W, H);
        break;
    case Data::RightCenter:
        point = QPointF(W, H / 2);
        break;
    case Data::RightTop:
        point = QPointF(W, 0);
        break;
    case Data::CenterTop:
        point = QPointF(W / 2, 0);
        break;
    case Data::Center:
        point = QPointF(W / 2, H / 2);
        break;
    // LeftTop has no case of its own: it and unknown codes keep the initial (0, 0), which becomes
    // (0, H) upward.
    default:
        break;
    }
    if (p_upward)
        point.setY(H - point.y());
    return point;
}

void VyPDFWatermarkTextEditInteractable::setAnchoring(int p_anchor)
{
    if (!m_template)
        return;
    // Moves the difference between the two anchor points into the offset, so the centre stays put.
    // On a 600 by 800 page, going from Center with offset (10, 20) to LeftTop gives (10 + 300 - 0,
    // 20 + 400 - 800) = (310, -380), and both describe the centre (310, 420). This must come
    // before setPlacement, as it needs the old anchoring.
    m_template->setOffset(m_template->offset() + watermarkAnchorPoint(m_template->anchoring(), true)
                          - watermarkAnchorPoint(p_anchor, true));
    m_template->setPlacement(p_anchor);
    markDocumentModified();
}

void VyPDFWatermarkTextEditInteractable::setArrangement(int p_arrangement)
{
    if (!m_template)
        return;
    m_template->setArrangement(p_arrangement);
    markDocumentModified();
}

void VyPDFWatermarkTextEditInteractable::beginHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *,
                                                         Qt::KeyboardModifiers)
{
    // The centre is taken once, when the drag starts, so that each step of the drag refers to the
    // same pivot rather than to a box that is already changing.
    const QPolygonF box = boxPolygon(VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
    if (box.size() >= 4)
        m_pivot = (box.at(0) + box.at(1) + box.at(2) + box.at(3)) / 4.0;
}

void VyPDFWatermarkTextEditInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                                    const QPointF &, const QPointF &, Qt::KeyboardModifiers p_modifiers)
{
    if (p_handle)
        dragRotatedFrame(p_handle->id, p_handle->position, p_modifiers, &m_pivot);
}

void VyPDFWatermarkTextEditInteractable::endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *,
                                                       Qt::KeyboardModifiers)
{
    // The template has to take over the grips first, since the picture is placed from the
    // template's values.
    applyHandlePositions(p_view);
    updateBackgroundImage();
}

// Reads the frame back into the template. The offset runs from the anchor point to the centre,
// with y up: a centre mapped to (310, 420) on a 600 by 800 page anchored at Center stores (10,
// 20).
void VyPDFWatermarkTextEditInteractable::applyHandlePositions(VyPDFDocumentSingleView *p_view)
{
    if (!p_view || !m_template || handles().size() != 8)
        return;
    const QList<VyPDFInteractableHandle> &grips = handles();
    const QPointF p0 = grips.at(0).position, p3 = grips.at(3).position, p1 = grips.at(1).position;
    // The mean of the four corners is the centre at any rotation.
    const QPointF centre = (p0 + p3 + p1 + grips.at(2).position) / 4.0;
    const QPointF m0 = mapOnPage(p_view, p0, PdfUserSpace, PageUserPt);
    const QPointF m3 = mapOnPage(p_view, p3, PdfUserSpace, PageUserPt);
    const QPointF mc = mapOnPage(p_view, centre, PdfUserSpace, PageUserPt);
    m_template->setOffset(mc - watermarkAnchorPoint(m_template->anchoring(), true));
    m_template->setBoxSize(QSizeF(QLineF(p0, p3).length(), QLineF(p0, p1).length()));
    // The angle is that of the width side after mapping to the page: from (100, 100) to (200, 200)
    // it is atan2(100, 100), or 45 degrees.
    m_template->setRotation(qRadiansToDegrees(qAtan2(m3.y() - m0.y(), m3.x() - m0.x())));
    markDocumentModified();
}

void VyPDFWatermarkTextEditInteractable::updateBackgroundImage()
{
    const QSharedPointer<VyPDFPage> pdfPage = loadedPage();
    // A watermark without an image path has no picture to write, so text watermarks leave here.
    if (!pdfPage || !m_template || m_template->imagePath().isEmpty())
        return;
    const QRectF box = pdfPage->boundingBox();
    const VyPDFBasePrivateData::TextDocumentPlacement place = m_template->placementInBox(
            box, page(), pdfPage->rotation(), VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
    // Held until the function returns, so the whole write to the page runs under the lock.
    VyPDFEngineLocker locker;
    VyPDFTextFragWriter().writeImage(pdfPage.data(), m_template->id(), watermarkImage(), m_template->opacity(),
                                     m_template->imageSize(), place.position, place.rotation, place.size,
                                     m_template->arrangement() == 0, nullptr, true);
}

void VyPDFWatermarkTextEditInteractable::setTextOpacity(double p_opacity)
{
    VyPDFBaseTextEditInteractable::setTextOpacity(p_opacity);
    if (!m_template)
        return;
    const double stored = m_template->opacity();
    // NaN on either side counts as a change. Each change restarts the wait: changes at 0, 200 and
    // 400 ms lead to one update at 900 ms.
    if (p_opacity != stored || qIsNaN(p_opacity) || qIsNaN(stored)) {
        m_template->setOpacity(p_opacity);
        m_opacityTimer.stop();
        m_opacityTimer.start();
    }
}

void VyPDFWatermarkTextEditInteractable::onDelayedUpdateBGImageOpacityTimerTimeout()
{
    // Writing the picture does not itself ask for a repaint, so the current view is told to draw
    // again afterwards.
    updateBackgroundImage();
    if (documentView() && documentView()->currentSingleView())
        documentView()->currentSingleView()->requestRepaint(true, false, nullptr);
}

void VyPDFWatermarkTextEditInteractable::onTextEditorSizeChanged(QSizeF p_newSize)
{
    if (m_template)
        m_template->setBoxSize(p_newSize);
    // The outline is built from the box size, so it follows the store above.
    updateOutline();
    markDocumentModified();
}

void VyPDFWatermarkTextEditInteractable::onTextEditorOccupiedSizeChanged(QSizeF p_occupiedSize)
{
    // The occupied size follows the text (laid out when the editor opens):
    // no change of its own.
    if (m_template)
        m_template->setSize(p_occupiedSize);
}

void VyPDFWatermarkTextEditInteractable::onContextMenuClosed()
{
    updateOutline();
}

void VyPDFWatermarkTextEditInteractable::onRequestAddContextMenuOptionsExtraActions(QMenu *p_optionsMenu)
{
    VyPDFBaseTextEditInteractable::onRequestAddContextMenuOptionsExtraActions(p_optionsMenu);
    if (!p_optionsMenu || !m_template)
        return;
    QMenu *arrangement = p_optionsMenu->addMenu(tr("Arrangement"));
    for (const auto &entry :
         {qMakePair(tr("In front of the page content"), 1), qMakePair(tr("Behind page content"), 0)}) {
        // Each action carries its code as data, which the triggered handler reads back, so the
        // translated text plays no part in the choice. Code 0 is the one updateBackgroundImage
        // tests for when it writes the picture.
        QAction *action = arrangement->addAction(entry.first);
        action->setCheckable(true);
        action->setData(entry.second);
        action->setChecked(m_template->arrangement() == entry.second);
    }
    connect(arrangement, &QMenu::triggered, this,
            [this](QAction *p_action) { setArrangement(p_action->data().toInt()); });
    QMenu *anchoring = p_optionsMenu->addMenu(tr("Anchoring"));
    for (const auto &entry : anchorEntries) {
        QAction *action = anchoring->addAction(tr(entry.first));
        action->setCheckable(true);
        action->setData(entry.second);
        action->setChecked(m_template->anchoring() == entry.second);
    }
    connect(anchoring, &QMenu::triggered, this, [this](QAction *p_action) { setAnchoring(p_action->data().toInt()); });
}

void VyPDFWatermarkTextEditInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter,
                                               bool p_isCurrentView)
{
    if (paintsDecorations(p_view, p_painter, p_isCurrentView) && m_template && handles().size() == 8) {
        // The picture is written once, on the first paint that shows the decorations. The flag is
        // set before the write, so a paint nested inside it would not start another.
        if (!m_imageShown) {
            m_imageShown = true;
            updateBackgroundImage();
        }
        const QList<VyPDFInteractableHandle> &grips = handles();
        paintLabelTab(p_view, p_painter, grips.at(0).position, grips.at(3).position, grips.at(1).position,
                      tr("Watermark"));
        const QPointF centre =
                (grips.at(0).position + grips.at(3).position + grips.at(1).position + grips.at(2).position) / 4.0;
        // The two ends are given in different coordinate spaces. The anchor is asked for with y
        // down here, unlike the upward form used for the stored offset.
        paintGuide(p_view, p_painter, centre, PdfUserSpace, watermarkAnchorPoint(m_template->anchoring(), false),
                   UnrotatedPagePt);
    }
    VyPDFBaseTextEditInteractable::paint(p_view, p_painter, p_isCurrentView);
}
