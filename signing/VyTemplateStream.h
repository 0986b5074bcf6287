#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QPointF>
#include <QSizeF>

// The pieces the template stores share: int32 counts that never claim more
// items than the data still holds, and byte blocks prefixed with their
// length.

// The bytes left to read; a stream without a device has none.
qint64 vyTemplateBytesLeft(QDataStream &p_stream);
// An int32 count of items of at least p_itemBytes each; 0 for a count of 0
// or less; -1 (with the stream marked corrupt) for one beyond the data.
qint32 vyTemplateReadCount(QDataStream &p_stream, int p_itemBytes);
void vyTemplateWriteBytes(QDataStream &p_stream, const QByteArray &p_bytes);
// A length-prefixed block of at most p_maxBytes: empty for a length of 0 or
// less, and empty with the stream marked bad for one beyond the data. A
// longer one is passed over whole (the stream stays at the next field) and
// gives an empty block with p_tooLong set.
QByteArray vyTemplateReadBoundedBytes(QDataStream &p_stream, qint32 p_maxBytes, bool &p_tooLong);

// What a template store may hold. A record outside these bounds is left
// out when the store is read (the records after it are read on); a store
// larger than MaxStoreBytes is read to that size.
namespace VyTemplateBounds {
// Templates one store may hold (as many as a template menu offers).
constexpr int MaxRecords = 20;
// A template's name in UTF-8 bytes (the editors take 32 characters).
constexpr int MaxNameBytes = 256;
// The largest side of a template's box, of a text's size and a stroke's
// width, in points (the largest page side of a PDF, 200 inches).
constexpr double MaxSide = 14400.0;
// Coordinates of points and text positions, in points either way.
constexpr double MaxCoordinate = 10 * MaxSide;
constexpr qint64 MaxStoreBytes = 64 * 1024 * 1024;
// A text (of a stamp line, of a sign) and a font id or file path, in bytes.
constexpr int MaxTextBytes = 4096;
constexpr int MaxPathBytes = 4096;
// The points of one template's shapes or strokes.
constexpr int MaxPoints = 1000000;
// A stamp's shapes and its text lines.
constexpr int MaxParts = 64;

// A box of positive, finite sides of at most MaxSide.
bool saneSize(const QSizeF &p_size);
// A finite value from 0 to p_max.
bool saneLength(double p_value, double p_max = MaxSide);
bool sanePoint(const QPointF &p_point);
} // namespace VyTemplateBounds

class QFile;

// One reading of a template store: the stream over the file (over its first
// MaxStoreBytes when it is larger), and what the reading found wrong.
class VyTemplateStoreReading
{
public:
    explicit VyTemplateStoreReading(QFile &p_file);
    VyTemplateStoreReading(const VyTemplateStoreReading &) = delete;
    VyTemplateStoreReading &operator=(const VyTemplateStoreReading &) = delete;

    QDataStream &stream() { return m_stream; }
    // A record left out: outside the bounds, or past MaxRecords.
    void noteLeftOut() { m_leftOut = true; }
    // What the user is told when the store was damaged (the stream not Ok),
    // cut to MaxStoreBytes or held records left out; empty otherwise.
    QString problem(const QString &p_storeName) const;

private:
    QByteArray m_head;
    QBuffer m_buffer;
    QDataStream m_stream;
    bool m_cut = false;
    bool m_leftOut = false;
};
