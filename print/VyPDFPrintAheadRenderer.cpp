#include "VyPDFPrintAheadRenderer.h"

#include "VyPDFCancelToken.h"
#include "VyPDFDisplayList.h"
#include "VyPDFRenderPool.h"

#include <condition_variable>
#include <mutex>

// What the pool's tasks share with the renderer; a task that starts after
// the renderer went finds its band taken and touches nothing else.
struct VyPDFPrintAheadRenderer::Shared
{
    std::mutex mutex;
    std::condition_variable drawn;
    VyPDFCancelToken cancel;
};

struct VyPDFPrintAheadRenderer::Band
{
    enum State { Queued, Drawing, Drawn };

    QSharedPointer<VyPDFDisplayList> list;
    QRect area; // in the page's pixels
    QPointF target; // on the sheet
    double zoom = 1.0;
    int rotation = 0;
    bool grayscale = false;
    bool submitted = false;
    QImage image;
    // Under Shared::mutex:
    State state = Queued;
    bool complete = false;
    VyPDFDisplayList::Skipped skipped;

    qint64 bytes() const { return qint64(area.width()) * area.height() * 4; }

    // Draws the band unless a worker or the renderer took it already.
    void draw(Shared &p_shared)
    {
        {
            const std::lock_guard<std::mutex> locker(p_shared.mutex);
            if (state != Queued)
                return;
            state = Drawing;
        }
        VyPDFDisplayList::Skipped left;
        const bool ok = list->renderInto(&image, area.topLeft(), zoom, rotation, grayscale, &p_shared.cancel, 1, &left);
        {
            const std::lock_guard<std::mutex> locker(p_shared.mutex);
            state = Drawn;
            complete = ok;
            skipped = left;
        }
        p_shared.drawn.notify_all();
    }
};

VyPDFPrintAheadRenderer::VyPDFPrintAheadRenderer(qint64 p_maxBandBytes, qint64 p_aheadBytes)
    : m_maxBandBytes(qMax<qint64>(4, p_maxBandBytes)), m_maxAheadBytes(qMax<qint64>(0, p_aheadBytes)),
      m_aheadBytes(qMin(m_maxAheadBytes, StartAheadBytes)), m_shared(std::make_shared<Shared>())
{ }

VyPDFPrintAheadRenderer::~VyPDFPrintAheadRenderer()
{
    finish();
}

void VyPDFPrintAheadRenderer::finish()
{
    cancel();
    {
        std::unique_lock<std::mutex> locker(m_shared->mutex);
        for (const Sheet &sheet : m_sheets)
            for (const std::shared_ptr<Band> &band : sheet.bands) {
                if (band->state == Band::Queued)
                    band->state = Band::Drawn; // a worker that takes it later leaves it
                m_shared->drawn.wait(locker, [&band] { return band->state == Band::Drawn; });
            }
    }
    m_sheets.clear();
    m_spareImages.clear();
    m_queuedBytes = 0;
    m_submittedBytes = 0;
}

void VyPDFPrintAheadRenderer::cancel()
{
    m_shared->cancel.cancel();
}

bool VyPDFPrintAheadRenderer::isCancelled() const
{
    return m_shared->cancel.isCancelled();
}

void VyPDFPrintAheadRenderer::addSheet(const QSharedPointer<VyPDFDisplayList> &p_list, const QRect &p_cutout,
                                       const QPointF &p_target, double p_zoom, int p_rotation, bool p_grayscale)
{
    Sheet sheet;
    if (p_list && !p_cutout.isEmpty()) {
        int bandHeight = int(qBound<qint64>(1, m_maxBandBytes / (qint64(p_cutout.width()) * 4), p_cutout.height()));
        // Whole rows of JPEG blocks (16 pixels high at most): no band but
        // the last ends in a padded block row. Bands of fewer than 32 rows
        // stay as they are rather than losing up to half their rows.
        if (bandHeight < p_cutout.height() && bandHeight >= 32)
            bandHeight &= ~15;
        for (int top = p_cutout.top(); top <= p_cutout.bottom(); top += bandHeight) {
            auto band = std::make_shared<Band>();
            band->list = p_list;
            band->area = QRect(p_cutout.left(), top, p_cutout.width(), qMin(bandHeight, p_cutout.bottom() + 1 - top));
            band->target = p_target + QPointF(0, top - p_cutout.top());
            band->zoom = p_zoom;
            band->rotation = p_rotation;
            band->grayscale = p_grayscale;
            m_queuedBytes += band->bytes();
            sheet.bands.push_back(std::move(band));
        }
    }
    m_sheets.push_back(std::move(sheet));
    submitBands();
}

void VyPDFPrintAheadRenderer::submitBands()
{
    if (isCancelled())
        return;
    for (const Sheet &sheet : m_sheets)
        for (const std::shared_ptr<Band> &band : sheet.bands) {
            if (band->submitted)
                continue;
            // One band always goes, however large.
            if (m_submittedBytes > 0 && m_submittedBytes + band->bytes() > m_aheadBytes)
                return;
            band->image = takeImage(band->area.size());
            band->submitted = true;
            m_submittedBytes += band->bytes();
            if (band->image.isNull()) {
                const std::lock_guard<std::mutex> locker(m_shared->mutex);
                band->state = Band::Drawn; // out of memory: the band stays blank
                continue;
            }
            VyPDFRenderPool::instance()->submit([shared = m_shared, band]() mutable { band->draw(*shared); });
        }
}

bool VyPDFPrintAheadRenderer::printFirstSheet(const std::function<void(const QImage &, const QPointF &)> &p_print,
                                              int *p_skipped, quint64 *p_largestSkipped)
{
    if (m_sheets.empty())
        return false;
    int skipped = 0;
    quint64 largest = 0;
    for (const std::shared_ptr<Band> &band : m_sheets.front().bands) {
        if (!band->submitted)
            submitBands(); // the bands before it were printed and gave their room
        bool complete = false;
        // Not given to the pool only after a cancel.
        if (band->submitted) {
            // The pool may be busy with the views' pages: the band this
            // thread needs next is drawn here rather than waited for.
            band->draw(*m_shared);
            std::unique_lock<std::mutex> locker(m_shared->mutex);
            if (band->state != Band::Drawn) {
                // A worker is still at it: the bands after it get more time.
                m_aheadBytes = qMin(m_maxAheadBytes, m_aheadBytes + band->bytes());
                m_shared->drawn.wait(locker, [&band] { return band->state == Band::Drawn; });
            }
            complete = band->complete;
            skipped += band->skipped.count;
            largest = qMax<quint64>(largest, band->skipped.largest);
        }
        if (complete && !isCancelled())
            p_print(band->image, band->target);
        m_queuedBytes -= band->bytes();
        if (band->submitted)
            m_submittedBytes -= band->bytes();
        giveBackImage(std::move(band->image));
        band->image = QImage();
        submitBands();
    }
    m_sheets.pop_front();
    if (p_skipped)
        *p_skipped = skipped;
    if (p_largestSkipped)
        *p_largestSkipped = largest;
    return true;
}

QImage VyPDFPrintAheadRenderer::takeImage(const QSize &p_size)
{
    for (auto it = m_spareImages.begin(); it != m_spareImages.end(); ++it)
        if (it->size() == p_size) {
            QImage image = std::move(*it);
            m_spareImages.erase(it);
            return image;
        }
    return QImage(p_size, QImage::Format_RGB32);
}

void VyPDFPrintAheadRenderer::giveBackImage(QImage &&p_image)
{
    // An image the printer still holds is not drawn into again; spares are
    // kept up to the budget.
    if (p_image.isNull() || !p_image.isDetached())
        return;
    qint64 spareBytes = 0;
    for (const QImage &image : m_spareImages)
        spareBytes += image.sizeInBytes();
    if (spareBytes + p_image.sizeInBytes() <= m_aheadBytes)
        m_spareImages.push_back(std::move(p_image));
}
