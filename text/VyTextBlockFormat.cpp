/*
 * Stores a paragraph's alignment and line spacing in a shared record, compares them and turns them
 * into bytes and back.
 */
#include "VyTextBlockFormat.h"
#include "VyTextStream.h"

#include "VyGeometry.h"

#include <QDataStream>
#include <QSharedData>

#include <cmath>

class VyTextBlockFormatData : public QSharedData
{
public:
    int alignment = 0;
    double lineSpacing = 1.0;
};

// These members are defined here because the shared pointer needs the complete record type to copy
// or delete it.
VyTextBlockFormat::VyTextBlockFormat() : d(new VyTextBlockFormatData) { }
VyTextBlockFormat::VyTextBlockFormat(const VyTextBlockFormat &p_other) = default;
VyTextBlockFormat &VyTextBlockFormat::operator=(const VyTextBlockFormat &p_other) = default;
VyTextBlockFormat::~VyTextBlockFormat() = default;

int VyTextBlockFormat::alignment() const
{
    return d->alignment;
}

double VyTextBlockFormat::lineSpacing() const
{
    return d->lineSpacing;
}

void VyTextBlockFormat::setAlignment(int p_alignment)
{
    // Non-const access through d detaches first, so other formats sharing the record keep their
    // values.
    d->alignment = p_alignment;
}

void VyTextBlockFormat::setLineSpacing(double p_lineSpacing)
{
    d->lineSpacing = p_lineSpacing;
}

bool VyTextBlockFormat::operator==(const VyTextBlockFormat &p_other) const
{
    return d.constData() == p_other.d.constData()
           || (d->alignment == p_other.d->alignment && fuzzyEqual(d->lineSpacing, p_other.d->lineSpacing, 3));
}

const void *VyTextBlockFormat::recordId() const
{
    // constData does not detach, so formats that share a record give the same address.
    return d.constData();
}

QByteArray VyTextBlockFormat::toByteArray() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(VyTextStreamVersion);
    stream << qint32(d->alignment) << d->lineSpacing;
    return bytes;
}

bool VyTextBlockFormat::fromByteArray(const QByteArray &p_bytes)
{
    QDataStream stream(p_bytes);
    stream.setVersion(VyTextStreamVersion);
    // Read into locals, so that a failure leaves the format untouched. The alignment is taken over
    // whatever its value.
    qint32 alignment = 0;
    double lineSpacing = 1.0;
    stream >> alignment >> lineSpacing;
    if (stream.status() != QDataStream::Ok || !std::isfinite(lineSpacing))
        return false;
    d->alignment = alignment;
    d->lineSpacing = lineSpacing;
    return true;
}
