// Reading a page's text-box data: the records of N boxes followed by 10 N
// (id, render mode) pairs, for N = 4,000 and 40,000 (6.2 MB), read as a
// page opening reads them. The reading is linear when ten times the data
// takes at most eleven times as long. See docs/performance.md.
//
//     bench_privdata_read

#include "VyPDFPagePrivateData.h"

#include "BenchStats.h"

#include <QDataStream>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

// The bytes of count boxes, then ten pairs per box, every pair naming a
// box that exists (the last ones first, so a search from the front walks
// far).
QByteArray itemBytes(int p_count)
{
    VyPDFPagePrivateData::TextDocumentsItem item;
    for (int i = 0; i < p_count; ++i)
        item.createTextDocument()->setTextData(QByteArrayLiteral("rich"));
    QByteArray bytes = item.write();
    QDataStream stream(&bytes, QIODevice::Append);
    VyPDFBasePrivateData::prepare(stream);
    stream << qint32(p_count * 10);
    for (int round = 0; round < 10; ++round) {
        for (int id = p_count - 1; id >= 0; --id)
            stream << qint32(id) << qint32(3);
    }
    return bytes;
}

double readMilliseconds(const QByteArray &p_bytes, int p_runs)
{
    std::vector<double> times;
    for (int run = 0; run < p_runs; ++run) {
        VyPDFPagePrivateData::TextDocumentsItem item;
        QElapsedTimer clock;
        clock.start();
        item.read(p_bytes);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return bench::stats(times).median;
}

} // namespace

int main()
{
    const QByteArray small = itemBytes(4000), large = itemBytes(40000);
    const double smallMs = readMilliseconds(small, 9), largeMs = readMilliseconds(large, 5);
    std::printf("text-box data, 4,000 boxes, 40,000 pairs (%.1f MB): median %8.2f ms\n", small.size() / 1e6, smallMs);
    std::printf("text-box data, 40,000 boxes, 400,000 pairs (%.1f MB): median %8.2f ms\n", large.size() / 1e6, largeMs);
    std::printf("ratio %.2f for 10x the data (linear: at most 11)\n", largeMs / smallMs);
    return largeMs / smallMs <= 11.0 ? 0 : 1;
}
