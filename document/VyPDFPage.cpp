#include "VyPDFPage.h"

#include "VyPDFCancelToken.h"
#include "VyPDFDisplayList.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPagePrivateData.h"

#include <fpdf_edit.h>
#include <vypdf_engine.h>

#include <QtMath>

#include <cmath>

VyPDFPage::VyPDFPage(VyPDFDocument *p_document, int p_index, double p_width, double p_height, bool p_create)
    : QObject(nullptr), m_document(p_document), m_index(p_index)
{
    VyPDFEngineLocker locker;
    FPDF_DOCUMENT document = m_document ? m_document->handle() : nullptr;
    bool attempted = false;
    if (document && p_index >= 0) {
        if (!p_create) {
            attempted = true;
            m_handle = FPDF_LoadPage(document, p_index);
        } else if (p_width > 0.0 && p_height > 0.0) {
            attempted = true;
            m_handle = FPDFPage_New(document, p_index, p_width, p_height);
        }
    }
    if (m_handle) {
        m_loadState = VyPDFPageLoaded;
        loadGeometry();
        // The page text model is created here once it exists.
    } else if (!attempted) {
        m_loadState = VyPDFPageNoAttempt;
    } else {
        m_loadState = FPDF_GetLastError() == FPDF_ERR_PAGE ? VyPDFPagePageError : VyPDFPageEngineRefused;
    }
}

VyPDFPage::~VyPDFPage()
{
    closeEnginePage();
}

void VyPDFPage::closeEnginePage()
{
    VyPDFEngineLocker locker;
    m_privateData.reset();
    if (m_handle) {
        FPDF_ClosePage(m_handle);
        m_handle = nullptr;
    }
    m_document = nullptr;
    m_loadState = VyPDFPageClosed;
}

VyPDFPagePrivateData *VyPDFPage::privateData()
{
    if (!isLoaded())
        return nullptr;
    if (!m_privateData)
        m_privateData = std::make_unique<VyPDFPagePrivateData>(m_handle);
    return m_privateData.get();
}

void VyPDFPage::writePrivateData()
{
    if (isLoaded() && m_privateData)
        m_privateData->writeAll();
}

void VyPDFPage::loadGeometry()
{
    VyPDFEngineLocker locker;
    m_widthPt = FPDF_GetPageWidth(m_handle);
    m_heightPt = FPDF_GetPageHeight(m_handle);
    int rotation = 0;
    if (VyPDFPage_GetRotationOut(m_handle, &rotation))
        m_rotation = rotation;
    m_boundingBox = QRectF(0.0, 0.0, m_widthPt, m_heightPt);
    FS_RECTF box;
    if (FPDF_GetPageBoundingBox(m_handle, &box))
        m_boundingBox = QRectF(box.left, box.top, box.right - box.left, box.bottom - box.top).normalized();
    // The size is in points, the box in user space units.
    const double boxWidth = (m_rotation % 2) ? m_boundingBox.height() : m_boundingBox.width();
    m_userUnit = boxWidth > 0.0 && m_widthPt > 0.0 ? m_widthPt / boxWidth : 1.0;
}

double VyPDFPage::diagonal() const
{
    return std::sqrt(m_widthPt * m_widthPt + m_heightPt * m_heightPt);
}

void VyPDFPage::setRotation(int p_quarterTurns)
{
    if (!isLoaded())
        return;
    VyPDFEngineLocker locker;
    FPDFPage_SetRotation(m_handle, p_quarterTurns);
    loadGeometry();
    // The document's geometry cache no longer matches this page.
    if (m_document)
        m_document->invalidatePageGeometries();
}

int VyPDFPage::charCount() const
{
    return 0;
}

bool VyPDFPage::hasText() const
{
    return charCount() > 0;
}

void VyPDFPage::clearTextSelection() { }

void VyPDFPage::selectAllText() { }

void VyPDFPage::reloadText() { }

QSize VyPDFPage::fullPixelSize(double p_widthPt, double p_heightPt, double p_zoom, int p_viewRotation)
{
    // Each product is rounded to single precision first, so a size that is
    // an integer up to float noise does not gain a pixel.
    const double width = std::ceil(double(float(p_zoom * p_widthPt)));
    const double height = std::ceil(double(float(p_zoom * p_heightPt)));
    const int w = width > INT_MAX ? INT_MAX : int(width);
    const int h = height > INT_MAX ? INT_MAX : int(height);
    if (p_viewRotation == 1 || p_viewRotation == 3)
        return QSize(h, w);
    return QSize(w, h);
}

QImage VyPDFPage::render(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations, bool p_printing,
                         bool p_grayscale, FPDF_FORMHANDLE p_form, const VyPDFCancelToken *p_cancel) const
{
    return renderImage(p_zoom, p_viewRotation, p_clip, p_annotations, p_printing, p_grayscale, p_form, false, p_cancel);
}

QImage VyPDFPage::renderIgnoringBlock(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations,
                                      bool p_printing, bool p_grayscale, FPDF_FORMHANDLE p_form) const
{
    return renderImage(p_zoom, p_viewRotation, p_clip, p_annotations, p_printing, p_grayscale, p_form, true, nullptr);
}

QSharedPointer<VyPDFDisplayList> VyPDFPage::displayList(bool p_annotations, bool p_printing, FPDF_FORMHANDLE p_form,
                                                        const VyPDFCancelToken *p_cancel) const
{
    return recordDisplayList(p_annotations, p_printing, p_form, false, p_cancel);
}

QSharedPointer<VyPDFDisplayList> VyPDFPage::recordDisplayList(bool p_annotations, bool p_printing,
                                                              FPDF_FORMHANDLE p_form, bool p_ignoreBlock,
                                                              const VyPDFCancelToken *p_cancel) const
{
    VyPDFLibrary *library = VyPDFLibrary::instance();
    VyPDFEngineLocker locker;
    // Checked under the lock: a modal loop may have started, or the
    // document may have closed the page, meanwhile.
    if ((!p_ignoreBlock && library->isRenderingBlocked()) || !isLoaded())
        return {};
    int flags = p_annotations ? FPDF_ANNOT : 0;
    // Form fields print whatever the annotation choice; with a form handle
    // the form layer draws them, without one the engine does.
    if (p_printing && !p_form)
        flags |= VYPDF_RENDER_FORM_FIELDS;
    if (p_printing)
        flags |= FPDF_PRINTING;
    // Form fields are drawn over the page by the form-fill layer, once it
    // exists, with the same flags.
    const VyPDFCancelToken::Scope cancelScope(p_cancel);
    VYPDF_DISPLAYLIST list = VyPDFPage_RecordDisplayList(m_handle, flags);
    if (!list)
        return {};
    return QSharedPointer<VyPDFDisplayList>::create(list, m_widthPt, m_heightPt);
}

QImage VyPDFPage::renderImage(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations,
                              bool p_printing, bool p_grayscale, FPDF_FORMHANDLE p_form, bool p_ignoreBlock,
                              const VyPDFCancelToken *p_cancel) const
{
    if (!isLoaded() || !(p_zoom > 0.0) || !std::isfinite(p_zoom))
        return QImage();
    const QSharedPointer<VyPDFDisplayList> list =
            recordDisplayList(p_annotations, p_printing, p_form, p_ignoreBlock, p_cancel);
    if (!list)
        return QImage();
    // Drawn without the engine lock: other renders and edits go on
    // meanwhile, and the list shows the revision it recorded.
    VyPDFDisplayList::Skipped skipped;
    const QImage image = list->render(p_zoom, p_viewRotation, p_clip, p_grayscale, p_cancel, 0, &skipped);
    if (image.isNull())
        return QImage();
    if (skipped.count) {
        VyPDFEngineLocker locker;
        if (isLoaded() && m_document)
            emit m_document->sImagesSkipped(m_index, skipped.count, skipped.largest);
    }
    return image;
}

QTransform VyPDFPage::transform(const QPointF &p_origin, double p_zoom, int p_viewRotation, bool p_flipY) const
{
    QTransform t;
    t.translate(p_origin.x(), p_origin.y());
    if (p_viewRotation == 1 || p_viewRotation == 3)
        t.translate(p_zoom * m_heightPt / 2.0, p_zoom * m_widthPt / 2.0);
    else
        t.translate(p_zoom * m_widthPt / 2.0, p_zoom * m_heightPt / 2.0);
    t.rotate(p_viewRotation * 90.0);
    t.scale(p_zoom, -p_zoom);
    t.translate(-m_widthPt / 2.0, -m_heightPt / 2.0);
    t.scale(m_userUnit, m_userUnit);
    const QRectF &box = m_boundingBox;
    if (m_rotation != 0) {
        const bool quarter = m_rotation == 1 || m_rotation == 3;
        const double a = quarter ? box.height() : box.width();
        const double b = quarter ? box.width() : box.height();
        t.translate(a / 2.0, b / 2.0);
        t.rotate(-90.0 * m_rotation);
        t.translate(-box.width() / 2.0, -box.height() / 2.0);
    }
    if (p_flipY) {
        t.scale(1.0, -1.0);
        t.translate(0.0, -box.height());
    }
    t.translate(-box.left(), -box.top());
    return t;
}
