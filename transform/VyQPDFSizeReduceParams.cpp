/*
 * Turns a set of size-reduction choices into a qpdf argument list, and packs that set into a byte
 * record and back. A set starts from the defaults in the header, and forProfile() changes just the
 * fields in which a profile differs. The byte record carries no field names, so toByteArray() and
 * readFromByteArray() must agree on field order, widths and stream version. Profile names and
 * numbers are matched through one table in both directions.
 */
#include "VyQPDFSizeReduceParams.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// The bit positions are part of the stored form: renumbering one would make existing records come
// back with other options set, so a new option needs an unused bit.
enum Flag : quint32 {
    FlagRemoveOrphanObjects = 1u << 0,
    FlagRemovePageLabels = 1u << 1,
    FlagCompressUncompressedStreams = 1u << 2,
    FlagRecompressStreams = 1u << 3,
    FlagJpegCompressImages = 1u << 4,
    FlagRemoveMetaData = 1u << 5,
};

struct ProfileName
{
    int profile;
    const char *name;
};

// "Default" is left out because it is an alias: it reads as Normal and is written only for a
// number that is not in this table.
const ProfileName profileNames[] = {
        {VyQPDFSizeReduceProfileCustom, "Custom"}, {VyQPDFSizeReduceProfileMinimal, "Minimal"},
        {VyQPDFSizeReduceProfileBasic, "Basic"},   {VyQPDFSizeReduceProfileNormal, "Normal"},
        {VyQPDFSizeReduceProfileFull, "Full"},     {VyQPDFSizeReduceProfileMaximal, "Maximal"},
};

} // namespace

VyQPDFSizeReduceParams VyQPDFSizeReduceParams::forProfile(int p_profile)
{
    VyQPDFSizeReduceParams params;
    switch (p_profile) {
    case VyQPDFSizeReduceProfileMinimal:
        params.removeUnreferencedResources = 2;
        params.compressUncompressedStreams = false;
        break;
    case VyQPDFSizeReduceProfileBasic:
        break;
    case VyQPDFSizeReduceProfileNormal:
        params.removeUnreferencedResources = 1;
        params.objectStreams = 2;
        break;
    case VyQPDFSizeReduceProfileFull:
        params.removeUnreferencedResources = 1;
        params.objectStreams = 2;
        params.jpegCompressImages = true;
        break;
    case VyQPDFSizeReduceProfileMaximal:
        params.removeUnreferencedResources = 1;
        // Goes together with the level below: qpdf leaves streams that are already
        // flate-compressed as they are unless told to recompress, so level 9 alone would not reach
        // them.
        params.recompressStreams = true;
        params.compressionLevel = 9;
        params.objectStreams = 2;
        params.jpegCompressImages = true;
        break;
    default:
        break;
    }
    return params;
}

QByteArray VyQPDFSizeReduceParams::toByteArray() const
{
    quint32 flags = 0;
    if (removeOrphanObjects)
        flags |= FlagRemoveOrphanObjects;
    if (removePageLabels)
        flags |= FlagRemovePageLabels;
    if (compressUncompressedStreams)
        flags |= FlagCompressUncompressedStreams;
    if (recompressStreams)
        flags |= FlagRecompressStreams;
    if (jpegCompressImages)
        flags |= FlagJpegCompressImages;
    if (removeMetaData)
        flags |= FlagRemoveMetaData;

    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_13); // stream version 19
    // Four flag bytes, three single bytes and three sizes of four bytes make 19. The Normal
    // profile has bits 0 and 2 set, so it starts 00 00 00 05, followed by 01 00 02. The casts to
    // qint8 mean that only values from -128 to 127 survive the round trip.
    stream << qint32(flags) << qint8(removeUnreferencedResources) << qint8(compressionLevel) << qint8(objectStreams)
           << minImageWidth << minImageHeight << minImageArea;
    return bytes;
}

void VyQPDFSizeReduceParams::readFromByteArray(const QByteArray &p_bytes)
{
    // Without this return, an empty array would set every field to 0 or false and lose the values
    // the record already holds.
    if (p_bytes.isEmpty())
        return;
    QDataStream stream(p_bytes);
    stream.setVersion(QDataStream::Qt_5_13);
    // A short stream leaves the values it cannot read at 0.
    qint32 flags = 0;
    qint8 unreferenced = 0, level = 0, objects = 0;
    qint32 width = 0, height = 0, area = 0;
    stream >> flags;
    // Must mirror the write order in toByteArray(). If only the first four bytes are there, the
    // flags are taken and all six numbers become 0, not the defaults of 128 and 16384.
    stream >> unreferenced >> level >> objects >> width >> height >> area;
    const quint32 bits = quint32(flags);
    removeOrphanObjects = bits & FlagRemoveOrphanObjects;
    removePageLabels = bits & FlagRemovePageLabels;
    compressUncompressedStreams = bits & FlagCompressUncompressedStreams;
    recompressStreams = bits & FlagRecompressStreams;
    jpegCompressImages = bits & FlagJpegCompressImages;
    removeMetaData = bits & FlagRemoveMetaData;
    removeUnreferencedResources = unreferenced;
    compressionLevel = level;
    objectStreams = objects;
    minImageWidth = width;
    minImageHeight = height;
    minImageArea = area;
}

QStringList VyQPDFSizeReduceParams::buildQPDFArguments(const QStringList &p_extraArguments, const QString &p_inputPath,
                                                       const std::optional<QString> &p_password,
                                                       const QString &p_outputPath) const
{
    QStringList args = p_extraArguments;
    // The flag is inverted here because qpdf drops unreferenced objects unless it is told to
    // preserve them.
    if (!removeOrphanObjects)
        args << QStringLiteral("--preserve-unreferenced");
    switch (removeUnreferencedResources) {
    case 0:
        args << QStringLiteral("--remove-unreferenced-resources=auto");
        break;
    case 1:
        args << QStringLiteral("--remove-unreferenced-resources=yes");
        break;
    case 2:
        args << QStringLiteral("--remove-unreferenced-resources=no");
        break;
    // A value outside 0 to 2 writes no option, which leaves the choice to qpdf's own default;
    // objectStreams below is handled the same way.
    default:
        break;
    }
    if (removePageLabels)
        args << QStringLiteral("--remove-page-labels");
    args << (compressUncompressedStreams ? QStringLiteral("--compress-streams=y")
                                         : QStringLiteral("--compress-streams=n"));
    if (recompressStreams)
        args << QStringLiteral("--recompress-flate");
    if (compressionLevel >= 1 && compressionLevel <= 9)
        args << QStringLiteral("--compression-level=%1").arg(compressionLevel);
    switch (objectStreams) {
    case 0:
        args << QStringLiteral("--object-streams=preserve");
        break;
    case 1:
        args << QStringLiteral("--object-streams=disable");
        break;
    case 2:
        args << QStringLiteral("--object-streams=generate");
        break;
    default:
        break;
    }
    if (jpegCompressImages) {
        args << QStringLiteral("--optimize-images") << QStringLiteral("--oi-min-width=%1").arg(minImageWidth)
             << QStringLiteral("--oi-min-height=%1").arg(minImageHeight)
             << QStringLiteral("--oi-min-area=%1").arg(minImageArea);
    }
    const QString passwordArg = p_password ? QStringLiteral("--password=") + *p_password : QString();
    // Starting from "--empty" and copying in just the pages leaves document-level data of the
    // input behind: "--empty --pages in.pdf --password=x 1-z -- out.pdf". Otherwise the input
    // stays the main file, "." names it again as the page source, and its document-level data is
    // kept. The password must directly follow the file it opens, and "1-z" means first to last
    // page.
    if (removeMetaData) {
        args << QStringLiteral("--empty") << QStringLiteral("--pages") << p_inputPath;
        if (p_password)
            args << passwordArg;
        args << QStringLiteral("1-z");
    } else {
        args << p_inputPath;
        if (p_password)
            args << passwordArg;
        args << QStringLiteral("--pages") << QStringLiteral(".") << QStringLiteral("1-z");
    }
    // Ends the "--pages" section; without it the output path would be read as another page source.
    args << QStringLiteral("--");
    if (p_outputPath == p_inputPath)
        args << QStringLiteral("--replace-input");
    else
        args << p_outputPath;
    return args;
}

// A new field has to be added here too, or two records that differ only in that field would
// compare as equal.
bool VyQPDFSizeReduceParams::operator==(const VyQPDFSizeReduceParams &o) const
{
    return removeOrphanObjects == o.removeOrphanObjects && removeUnreferencedResources == o.removeUnreferencedResources
           && removePageLabels == o.removePageLabels && compressUncompressedStreams == o.compressUncompressedStreams
           && recompressStreams == o.recompressStreams && compressionLevel == o.compressionLevel
           && objectStreams == o.objectStreams && jpegCompressImages == o.jpegCompressImages
           && minImageWidth == o.minImageWidth && minImageHeight == o.minImageHeight && minImageArea == o.minImageArea
           && removeMetaData == o.removeMetaData;
}

int sizeReduceProfileFromName(const QString &p_name)
{
    if (p_name == QLatin1String("Default"))
        return VyQPDFSizeReduceProfileNormal;
    for (const ProfileName &entry : profileNames) {
        if (p_name == QLatin1String(entry.name))
            return entry.profile;
    }
    return VyQPDFSizeReduceProfileNormal;
}

// Not a full inverse of sizeReduceProfileFromName(): 7 gives "Default", which reads back as
// Normal, 2.
QString sizeReduceProfileName(int p_profile)
{
    for (const ProfileName &entry : profileNames) {
        if (entry.profile == p_profile)
            return QLatin1String(entry.name);
    }
    return QStringLiteral("Default");
}
