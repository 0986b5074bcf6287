/*
 * Splits a row count into contiguous ranges and passes them to a callback on the global thread
 * pool, returning only when the work is done.
 */
#include "VyImageRowBands.h"

#include <QThreadPool>
#include <QVector>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

constexpr qint64 SingleBandPixels = 65536;

struct Band
{
    int first;
    int end;
};

} // namespace

void vyForRowBands(int p_rows, int p_pixelsPerRow, const std::function<void(int, int)> &p_band)
{
    if (p_rows <= 0)
        return;
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    if (threads == 1 || qint64(p_rows) * std::max(1, p_pixelsPerRow) < SingleBandPixels) {
        p_band(0, p_rows);
        return;
    }
    // A few bands per thread even out threads that start late.
    const int bandCount = std::min(p_rows, threads * 4);
    QVector<Band> bands;
    bands.reserve(bandCount);
    for (int i = 0; i < bandCount; ++i) {
        // 64-bit products keep p_rows * i from overflowing. Each end is the next band's first: 10
        // rows in 4 bands give 0-2, 2-5, 5-7, 7-10.
        const int first = int(qint64(p_rows) * i / bandCount);
        const int end = int(qint64(p_rows) * (i + 1) / bandCount);
        if (end > first)
            bands.append({first, end});
    }
    QtConcurrent::blockingMap(bands, [&p_band](const Band &p_b) { p_band(p_b.first, p_b.end); });
}
