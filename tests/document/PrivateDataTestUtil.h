#pragma once

// Helpers of the private-data tests: item bytes written by hand in the
// stored layout, documents carrying them in "PieceInfo", and a stand-in for
// the text layout of the rich-text layer.

#include "VyPDFBasePrivateData.h"
#include "VyPDFTextLayoutInterface.h"
#include "VyTestPdfWriter.h"

#include <QDataStream>
#include <QPointF>
#include <QSize>
#include <QSizeF>

// A data stream with the item conventions over a byte array being written.
class ItemBytes
{
public:
    ItemBytes() : m_stream(&m_bytes, QIODevice::WriteOnly) { VyPDFBasePrivateData::prepare(m_stream); }
    ItemBytes &i(qint32 v)
    {
        m_stream << v;
        return *this;
    }
    ItemBytes &d(double v)
    {
        m_stream << v;
        return *this;
    }
    ItemBytes &point(double x, double y) { return d(x).d(y); }
    ItemBytes &size(double w, double h) { return d(w).d(h); }
    ItemBytes &block(const QByteArray &b)
    {
        m_stream << qint32(b.size());
        m_stream.writeRawData(b.constData(), b.size());
        return *this;
    }
    // A sign record: id, position, size, rotation, template data.
    ItemBytes &sign(qint32 id, const QByteArray &templateData = "T")
    {
        return i(id).point(10, 20).size(30, 40).d(0).block(templateData);
    }
    // A page text box record: id, tab stops, alignment, text, position,
    // size, document size, rotation.
    ItemBytes &textBox(qint32 id, const QByteArray &text = "rich")
    {
        return i(id).d(30).i(0).block(text).point(100, 500).size(200, 50).size(180, 20).d(0);
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QDataStream m_stream;
};

// The entries of a PieceInfo holding the data dictionary VYPDF with these
// items (name -> bytes) and, when given, other applications' entries.
inline QByteArray pieceInfo(const QList<QPair<QByteArray, QByteArray>> &items, const QByteArray &date = "(D:2020)",
                            const QByteArray &others = QByteArray())
{
    QByteArray data = "/VYPDF << /LastModified " + date + " /Private << >>";
    for (const auto &item : items)
        data += " /" + item.first + ' ' + VyTestPdfWriter::hexString(item.second);
    return "/PieceInfo << " + data + " >> " + others + " >>";
}

// Lays text out with fixed metrics: every line 14 points high, 6 points a
// character, a watermark 20 points a character and 48 high. Counts calls.
class StandInTextLayout : public VyPDFTextLayoutInterface
{
public:
    int calls = 0;

    double contentHeight(const QByteArray &p_textData, double p_tabStopDistance, double p_width) override
    {
        Q_UNUSED(p_tabStopDistance)
        ++calls;
        const int perLine = qMax(1, int(p_width / 6));
        return 14.0 * ((qMax(1, p_textData.size()) + perLine - 1) / perLine);
    }
    QSizeF numberSize(const QByteArray &p_textData, double p_tabStopDistance, const QString &p_text) override
    {
        Q_UNUSED(p_textData)
        Q_UNUSED(p_tabStopDistance)
        ++calls;
        return QSizeF(6.0 * p_text.size(), 14.0);
    }
    LaidOutText watermarkText(const QString &p_text) override
    {
        ++calls;
        return {p_text.toUtf8(), QSizeF(20.0 * p_text.size(), 48.0), QSizeF(20.0 * p_text.size() - 2, 46.0)};
    }
};
