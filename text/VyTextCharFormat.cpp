/*
 * Stores a character format in a shared record: colour with opacity as its alpha, font face, size,
 * spacing and flags. The bold and italic bits describe the face and are set from it in
 * setFaceHandle, through which the font setters and the reading of stored bytes pass. A change of
 * style therefore takes two steps: styledFace finds the matching face, and setFaceHandle applies
 * it. Superscript and subscript exclude each other however the flags are set.
 */
#include "VyTextCharFormat.h"
#include "VyTextStream.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyGeometry.h"

#include <QDataStream>
#include <QSharedData>

#include <cmath>

class VyTextCharFormatData : public QSharedData
{
public:
    QColor color = QColor(Qt::black);
    // Not owned: copies of the record share the pointer, and none deletes it.
    VyFTFaceHandle *faceHandle = nullptr;
    double size = 12.0;
    double characterSpacing = 0.0;
    int flags = 0;
};

namespace {

// Keeps superscript and subscript apart: superscript wins.
int withOneBaselineStyle(int p_flags)
{
    if (p_flags & VyTextCharFormat::SuperscriptFlag)
        return p_flags & ~VyTextCharFormat::SubscriptFlag;
    return p_flags;
}

// Null for a null face or when the library has no cache; the font setters report that as false.
VyFTFaceHandle *handleOf(const VyFTFontDBFace *p_face)
{
    VyFTCache *cache = VyFTLibrary::instance()->cache();
    return p_face && cache ? cache->faceHandle(p_face, true) : nullptr;
}

} // namespace

VyTextCharFormat::VyTextCharFormat() : d(new VyTextCharFormatData) { }
VyTextCharFormat::VyTextCharFormat(const VyTextCharFormat &p_other) = default;
VyTextCharFormat &VyTextCharFormat::operator=(const VyTextCharFormat &p_other) = default;
VyTextCharFormat::~VyTextCharFormat() = default;

QColor VyTextCharFormat::color() const
{
    return d->color;
}

QColor VyTextCharFormat::rgb() const
{
    QColor c = d->color;
    c.setAlpha(255);
    return c;
}

double VyTextCharFormat::opacity() const
{
    return d->color.alphaF();
}

VyFTFaceHandle *VyTextCharFormat::faceHandle() const
{
    return d->faceHandle;
}

double VyTextCharFormat::size() const
{
    return d->size;
}

double VyTextCharFormat::characterSpacing() const
{
    return d->characterSpacing;
}

int VyTextCharFormat::flags() const
{
    return d->flags;
}

bool VyTextCharFormat::hasFlag(int p_bit) const
{
    // Takes a bit number, not a mask. Bit 31 is left out because it is the sign bit of an int.
    return p_bit >= 0 && p_bit < 31 && (d->flags & (1 << p_bit)) != 0;
}

bool VyTextCharFormat::operator==(const VyTextCharFormat &p_other) const
{
    if (d.constData() == p_other.d.constData())
        return true;
    const VyTextCharFormatData &a = *d;
    const VyTextCharFormatData &b = *p_other.d;
    // The spacing is compared after multiplying by the size, so 0.1 at size 12 counts as 1.2.
    // Faces are equal only if they are the same handle.
    return a.color == b.color && a.faceHandle == b.faceHandle && fuzzyEqual(a.size, b.size, 2)
           && fuzzyEqual(a.characterSpacing * a.size, b.characterSpacing * b.size, 4) && a.flags == b.flags;
}

const void *VyTextCharFormat::recordId() const
{
    return d.constData();
}

void VyTextCharFormat::setColor(const QColor &p_color)
{
    // Replaces the alpha too, and with it the opacity; setRgb keeps it.
    d->color = p_color.toRgb();
}

void VyTextCharFormat::setRgb(const QColor &p_color)
{
    const QColor rgb = p_color.toRgb();
    QColor &c = d->color;
    c.setRgb(rgb.red(), rgb.green(), rgb.blue(), c.alpha());
}

void VyTextCharFormat::setOpacity(double p_opacity)
{
    // The order of the tests also turns NaN into 0, since it fails both comparisons.
    const double opacity = p_opacity > 1.0 ? 1.0 : (p_opacity > 0.0 ? p_opacity : 0.0);
    d->color.setAlphaF(opacity);
}

void VyTextCharFormat::setSize(double p_size)
{
    d->size = p_size;
}

void VyTextCharFormat::setCharacterSpacing(double p_spacing)
{
    d->characterSpacing = p_spacing;
    // A spacing set directly is no longer a fitted one, so typingFormat will keep it.
    d->flags &= ~FittedSpacingFlag;
}

void VyTextCharFormat::setFittedCharacterSpacing(double p_spacing)
{
    d->characterSpacing = p_spacing;
    d->flags |= FittedSpacingFlag;
}

// Fitted spacing is not passed on: the copy returned has spacing 0 and no fitted flag, while this
// format stays as it is.
VyTextCharFormat VyTextCharFormat::typingFormat() const
{
    if (!(d->flags & FittedSpacingFlag))
        return *this;
    VyTextCharFormat format = *this;
    format.setCharacterSpacing(0.0);
    return format;
}

void VyTextCharFormat::setFlags(int p_flags)
{
    d->flags = withOneBaselineStyle(p_flags);
}

void VyTextCharFormat::setFlag(int p_bit, bool p_on)
{
    if (p_bit < 0 || p_bit > 30)
        return;
    int flags = d->flags;
    if (p_on) {
        flags |= 1 << p_bit;
        // The style switched on last wins here, whereas setFlags, given both at once, keeps
        // superscript.
        if (p_bit == Superscript)
            flags &= ~SubscriptFlag;
        else if (p_bit == Subscript)
            flags &= ~SuperscriptFlag;
    } else {
        flags &= ~(1 << p_bit);
    }
    d->flags = flags;
}

void VyTextCharFormat::setStyleFlag(int p_style, bool p_on)
{
    // Bold and italic are ignored, because those bits may change only along with the face.
    if (p_style > Italic)
        setFlag(p_style, p_on);
}

void VyTextCharFormat::setFaceHandle(VyFTFaceHandle *p_handle)
{
    VyTextCharFormatData &data = *d;
    data.faceHandle = p_handle;
    if (!p_handle) {
        data.flags &= ~(BoldFlag | ItalicFlag);
        return;
    }
    const VyFTFontDBFace *face = p_handle->face();
    // A handle without a face is stored, but the style bits stay as they were.
    if (!face)
        return;
    int flags = data.flags & ~(BoldFlag | ItalicFlag);
    if (face->isItalic())
        flags |= ItalicFlag;
    int w = face->weight();
    // A weight outside 1 to 1000 is unusable, so the face's bold property stands in for it.
    if (w < 1 || w > 1000)
        w = face->isBold() ? 700 : 400;
    // Bold means at least as near to 700 as to 400: 500 is not bold, 600 is, and so is 550,
    // halfway between.
    if (std::abs(w - 400) >= std::abs(w - 700))
        flags |= BoldFlag;
    data.flags = flags;
}

bool VyTextCharFormat::setFontFamily(const QString &p_family)
{
    const VyFTFontDatabase *db = VyFTLibrary::instance()->database();
    const VyFTFontDBFace *face = db ? db->findFaceByName(p_family, true) : nullptr;
    if (!face)
        return false;
    // A family lists its faces in folder order: take its regular one.
    if (const VyFTFontDBFace *regular = db->styleVariant(face, 0))
        face = regular;
    VyFTFaceHandle *handle = handleOf(face);
    if (!handle)
        return false;
    setFaceHandle(handle);
    return true;
}

bool VyTextCharFormat::setFontFromId(const QByteArray &p_fontId)
{
    // Without a database the face is null and so is the handle, so the format stays unchanged.
    const VyFTFontDatabase *db = VyFTLibrary::instance()->database();
    VyFTFaceHandle *handle = handleOf(db ? db->faceFromFontId(p_fontId) : nullptr);
    if (!handle)
        return false;
    setFaceHandle(handle);
    return true;
}

// Only looks the face up and changes nothing here. The other style is kept: for a bold format,
// italic on asks for a bold italic face and italic off for a bold one. Null when there is no
// current face to start from.
VyFTFaceHandle *VyTextCharFormat::styledFace(int p_style, bool p_on) const
{
    if (p_style < 0 || p_style > Italic || !d->faceHandle || !d->faceHandle->face())
        return nullptr;
    const VyFTLibrary *library = VyFTLibrary::instance();
    if (!library->database() || !library->cache())
        return nullptr;
    int style = 0;
    if (p_style == Italic)
        style = (d->flags & BoldFlag) | (p_on ? 2 : 0);
    else
        style = (d->flags & ItalicFlag) | (p_on ? 1 : 0);
    return handleOf(library->database()->styleVariant(d->faceHandle->face(), style));
}

QByteArray VyTextCharFormat::toByteArray() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(VyTextStreamVersion);
    const VyTextCharFormatData &data = *d;
    QByteArray fontId;
    if (data.faceHandle && data.faceHandle->face())
        fontId = data.faceHandle->face()->fontId();
    // The font id goes last, with its length before it, because writeRawData writes none. A format
    // without a face gets length 0.
    stream << data.color << data.size << data.characterSpacing << qint32(data.flags) << qint32(fontId.size());
    stream.writeRawData(fontId.constData(), fontId.size());
    return bytes;
}

bool VyTextCharFormat::fromByteArray(const QByteArray &p_bytes)
{
    QDataStream stream(p_bytes);
    stream.setVersion(VyTextStreamVersion);
    // The colour starts with its model. Only the models QColor knows are
    // read as a colour (a QColor must not hold any other); anything else is
    // passed over and reads as black.
    qint8 model = 0;
    // A second stream reads the model, so the first still stands at the start of the colour.
    QDataStream(p_bytes) >> model;
    QColor color(Qt::black);
    if (model >= QColor::Rgb && model <= QColor::ExtendedRgb) {
        stream >> color;
    } else {
        // The model byte and five 16-bit channels are the 11 bytes of a streamed QColor; passing
        // over exactly these leaves the stream at the size.
        quint16 channels[5];
        stream >> model;
        for (quint16 &channel : channels)
            stream >> channel;
    }
    double size = 0.0, spacing = 0.0;
    qint32 flags = 0;
    stream >> size >> spacing >> flags;
    QByteArray fontId;
    // Tested before the record is touched, so that rejected bytes change nothing. NaN would pass
    // both size comparisons, so it needs the finiteness test.
    if (!readSizedBytes(stream, fontId) || !std::isfinite(size) || !std::isfinite(spacing) || size < 0.0
        || size > MaxStoredSize)
        return false;
    VyTextCharFormatData &data = *d;
    data.color = color.toRgb();
    data.size = size;
    data.characterSpacing = spacing;
    data.flags = withOneBaselineStyle(flags);
    // Comes after the flags, because setting the face rewrites their bold and italic bits. With an
    // empty id, or one that yields no face, the previous face handle stays and the result is still
    // true.
    if (!fontId.isEmpty())
        setFontFromId(fontId);
    return true;
}
