#include "VyPDFDisplayList.h"

#include "VyPDFCancelToken.h"
#include "VyPDFPage.h"
#include "VyPDFRenderPool.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Rows drawn beyond each side of a band and dropped: the rasteriser's
// anti-aliasing differs at the edge of the area it draws.
const int BandMargin = 2;

// The pixels of an image, shared by the threads drawing its bands (each
// writes only its own rows; QImage's own accessors are not for that).
struct Pixels
{
    uchar *bits;
    int width;
    int height;
    int bytesPerLine;
    uchar *line(int y) const { return bits + qsizetype(y) * bytesPerLine; }
};

// Draws rows [p_y0, p_y1) through a bitmap of those rows and BandMargin
// more on either side (in a scratch buffer where it has them).
int drawRows(VYPDF_DISPLAYLIST p_list, const Pixels &p_pixels, int p_y0, int p_y1, int p_startX, int p_startY,
             const QSize &p_full, int p_rotation, int p_flags, unsigned long long *p_largest)
{
    const int m0 = qMax(0, p_y0 - BandMargin), m1 = qMin(p_pixels.height, p_y1 + BandMargin);
    const int bpl = p_pixels.bytesPerLine;
    QByteArray scratch;
    uchar *rows = p_pixels.line(p_y0);
    const bool whole = m0 == p_y0 && m1 == p_y1;
    if (!whole) {
        scratch.resize(qsizetype(m1 - m0) * bpl);
        // The margins start as the image does (white).
        std::memset(scratch.data(), 0xFF, size_t(scratch.size()));
        rows = reinterpret_cast<uchar *>(scratch.data());
    }
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(p_pixels.width, m1 - m0, FPDFBitmap_BGRA_Premul, rows, bpl);
    if (!bitmap)
        return -1;
    const int result = VyPDFDisplayList_Render(p_list, bitmap, p_startX, p_startY - m0, p_full.width(), p_full.height(),
                                               p_rotation, p_flags, p_largest);
    FPDFBitmap_Destroy(bitmap);
    if (!whole)
        std::memcpy(p_pixels.line(p_y0), scratch.constData() + qsizetype(p_y0 - m0) * bpl,
                    size_t(p_y1 - p_y0) * size_t(bpl));
    return result;
}

} // namespace

VyPDFDisplayList::VyPDFDisplayList(VYPDF_DISPLAYLIST p_handle, double p_widthPt, double p_heightPt)
    : m_handle(p_handle), m_widthPt(p_widthPt), m_heightPt(p_heightPt)
{ }

VyPDFDisplayList::~VyPDFDisplayList()
{
    VyPDFDisplayList_Release(m_handle);
}

bool VyPDFDisplayList::drawsSameAs(const VyPDFDisplayList &p_other) const
{
    return m_widthPt == p_other.m_widthPt && m_heightPt == p_other.m_heightPt
           && VyPDFDisplayList_DrawsSame(m_handle, p_other.m_handle) != 0;
}

QImage VyPDFDisplayList::render(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_grayscale,
                                const VyPDFCancelToken *p_cancel, int p_bands, Skipped *p_skipped,
                                const std::function<void(int p_band)> &p_bandDrawn) const
{
    if (!m_handle || !(p_zoom > 0.0) || !std::isfinite(p_zoom))
        return QImage();
    const QSize full = VyPDFPage::fullPixelSize(m_widthPt, m_heightPt, p_zoom, p_viewRotation);
    QRect area(QPoint(0, 0), full);
    if (p_clip && p_clip->isValid())
        area = p_clip->toAlignedRect();
    if (full.width() <= 0 || full.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return QImage();
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()
        || !renderInto(&image, area.topLeft(), p_zoom, p_viewRotation, p_grayscale, p_cancel, p_bands, p_skipped,
                       p_bandDrawn))
        return QImage();
    return image;
}

bool VyPDFDisplayList::renderInto(QImage *p_target, const QPoint &p_origin, double p_zoom, int p_viewRotation,
                                  bool p_grayscale, const VyPDFCancelToken *p_cancel, int p_bands, Skipped *p_skipped,
                                  const std::function<void(int p_band)> &p_bandDrawn) const
{
    if (!m_handle || !p_target || p_target->isNull() || p_target->depth() != 32 || !(p_zoom > 0.0)
        || !std::isfinite(p_zoom))
        return false;
    const QSize full = VyPDFPage::fullPixelSize(m_widthPt, m_heightPt, p_zoom, p_viewRotation);
    if (full.width() <= 0 || full.height() <= 0)
        return false;
    // bits() detaches, which also gives the image a new cache key: an image
    // drawn into again is never taken for its earlier contents.
    p_target->fill(0xFFFFFFFFu);
    const int startX = -p_origin.x();
    const int startY = -p_origin.y();
    const int flags = p_grayscale ? FPDF_GRAYSCALE : 0;

    VyPDFRenderPool *pool = VyPDFRenderPool::instance();
    int bands = p_bands;
    if (bands <= 0) {
        const qint64 pixels = qint64(p_target->width()) * p_target->height();
        bands = pixels < BandingPixels ? 1 : int(qMin<qint64>(pool->workerCount(), pixels / (BandingPixels / 4)));
    }
    bands = qBound(1, bands, p_target->height());

    const Pixels pixels {p_target->bits(), p_target->width(), p_target->height(), int(p_target->bytesPerLine())};
    std::mutex resultMutex;
    Skipped skipped;
    // A page that fails part way shows what was drawn.
    const auto drawBand = [&](int band) {
        if (p_cancel && p_cancel->isCancelled())
            return;
        const VyPDFCancelToken::Scope cancelScope(p_cancel);
        const int y0 = pixels.height * band / bands, y1 = pixels.height * (band + 1) / bands;
        unsigned long long largest = 0;
        const int result = drawRows(m_handle, pixels, y0, y1, startX, startY, full, p_viewRotation, flags, &largest);
        {
            const std::lock_guard<std::mutex> locker(resultMutex);
            skipped.count += qMax(0, result);
            skipped.largest = qMax<quint64>(skipped.largest, largest);
        }
        if (result >= 0 && p_bandDrawn && !(p_cancel && p_cancel->isCancelled()))
            p_bandDrawn(band);
    };
    if (bands == 1)
        drawBand(0);
    else
        pool->forEachBand(bands, drawBand);
    if (p_skipped)
        *p_skipped = skipped;
    return !(p_cancel && p_cancel->isCancelled());
}
