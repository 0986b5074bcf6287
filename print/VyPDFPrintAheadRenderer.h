#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSharedPointer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class VyPDFDisplayList;

// Draws the sheets of a print job on the render pool ahead of the thread
// that hands them to the printer. A sheet is cut into horizontal bands of at
// most MaxBandBytes; bands are given to the pool in order while the bands
// drawn and not yet printed stay within a budget, so memory does not grow
// with the resolution or the number of sheets. The budget starts at
// StartAheadBytes and grows by a band, up to AheadBytes, each time the
// printer has to wait for a band a worker is still drawing (the machine
// busy with other work): drawing ahead holds only what keeps the printer
// going. The printer's JPEG encoding sets the pace: eight bands (the one
// being encoded and seven drawn ahead, across the end of a sheet when the
// next sheet is queued in time) keep it fed. Each band is an image in
// Format_RGB32, the form Qt's printers compress as it stands (they convert
// any other format to it first). Band images are used again for the next
// bands of their size, so the allocator is not asked for fresh pages for
// every band. Owned and called by one thread; the pool's workers only draw.
class VyPDFPrintAheadRenderer
{
public:
    static constexpr qint64 MaxBandBytes = 2 * 1024 * 1024;
    static constexpr qint64 AheadBytes = 8 * MaxBandBytes;
    static constexpr qint64 StartAheadBytes = 4 * MaxBandBytes;

    // p_maxBandBytes and p_aheadBytes replace MaxBandBytes and AheadBytes
    // (the budget starts at the smaller of p_aheadBytes and
    // StartAheadBytes).
    explicit VyPDFPrintAheadRenderer(qint64 p_maxBandBytes = MaxBandBytes, qint64 p_aheadBytes = AheadBytes);
    // Calls finish().
    ~VyPDFPrintAheadRenderer();
    VyPDFPrintAheadRenderer(const VyPDFPrintAheadRenderer &) = delete;
    VyPDFPrintAheadRenderer &operator=(const VyPDFPrintAheadRenderer &) = delete;

    // Queues a sheet: the part p_cutout (in the page's pixels at p_zoom and
    // p_rotation) of p_list, to land at p_target on the sheet (printer
    // pixels). A null list or an empty cutout is a blank sheet.
    void addSheet(const QSharedPointer<VyPDFDisplayList> &p_list, const QRect &p_cutout, const QPointF &p_target,
                  double p_zoom, int p_rotation, bool p_grayscale);
    int sheetCount() const { return int(m_sheets.size()); }
    // True while the bands queued and not yet printed take less than the
    // budget: the caller may queue another sheet. Asked after every band
    // printed, so that the bands drawn ahead run on into the next sheet.
    bool wantsSheet() const { return m_queuedBytes < m_aheadBytes; }

    // Hands the first sheet's bands in order to p_print (image, where it
    // lands) as each is drawn, drawing a band itself when no worker has
    // started it, and removes the sheet. After cancel() the bands left are
    // not handed on. p_print may queue more sheets (addSheet): their bands
    // are drawn ahead while this sheet's last bands print. p_skipped
    // receives the images the engine left out. False without a sheet.
    bool printFirstSheet(const std::function<void(const QImage &, const QPointF &)> &p_print, int *p_skipped,
                         quint64 *p_largestSkipped);

    // Stops the drawing: bands in progress stop at their next drawing
    // operation, and no band starts after it. From any thread.
    void cancel();
    bool isCancelled() const;
    // Cancels, waits for the bands being drawn and drops every sheet and
    // spare image.
    void finish();

private:
    struct Shared;
    struct Band;
    struct Sheet
    {
        std::vector<std::shared_ptr<Band>> bands;
    };

    // Gives bands to the pool while the budget allows.
    void submitBands();
    QImage takeImage(const QSize &p_size);
    void giveBackImage(QImage &&p_image);

    const qint64 m_maxBandBytes;
    const qint64 m_maxAheadBytes;
    qint64 m_aheadBytes; // the budget, up to m_maxAheadBytes
    std::shared_ptr<Shared> m_shared;
    std::deque<Sheet> m_sheets;
    qint64 m_queuedBytes = 0; // bands queued and not yet printed
    qint64 m_submittedBytes = 0; // of those, the ones given to the pool
    std::vector<QImage> m_spareImages;
};
