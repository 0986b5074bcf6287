#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Reduction profiles; -1 is the user's own set.
enum VyQPDFSizeReduceProfile : int {
    VyQPDFSizeReduceProfileCustom = -1,
    VyQPDFSizeReduceProfileMinimal = 0,
    VyQPDFSizeReduceProfileBasic = 1,
    VyQPDFSizeReduceProfileNormal = 2,
    VyQPDFSizeReduceProfileFull = 3,
    VyQPDFSizeReduceProfileMaximal = 4,
};

// What qpdf is asked to do to make a PDF file smaller. Default values are
// those of the "Basic" profile.
struct VyQPDFSizeReduceParams
{
    bool removeOrphanObjects = true;
    qint32 removeUnreferencedResources = 0; // 0 auto, 1 yes, 2 no
    bool removePageLabels = false;
    bool compressUncompressedStreams = true;
    bool recompressStreams = false;
    qint32 compressionLevel = 0; // 1..9; anything else requests no level
    qint32 objectStreams = 0; // 0 preserve, 1 disable, 2 generate
    bool jpegCompressImages = false;
    qint32 minImageWidth = 128;
    qint32 minImageHeight = 128;
    qint32 minImageArea = 16384;
    bool removeMetaData = false;

    // The fixed record of profiles 0 to 4; any other number gives the defaults.
    static VyQPDFSizeReduceParams forProfile(int p_profile);

    // The 19-byte stored form (Qt data stream, version 19, big-endian).
    QByteArray toByteArray() const;
    // Reads the stored form; an empty array leaves the record unchanged and
    // missing bytes read as 0.
    void readFromByteArray(const QByteArray &p_bytes);

    // qpdf's complete argument list (program name excluded). Without a
    // password no password argument is written; an empty one is written.
    // Output equal to input (compared exactly) rewrites the input in place.
    QStringList buildQPDFArguments(const QStringList &p_extraArguments, const QString &p_inputPath,
                                   const std::optional<QString> &p_password, const QString &p_outputPath) const;

    bool operator==(const VyQPDFSizeReduceParams &p_other) const;
    bool operator!=(const VyQPDFSizeReduceParams &p_other) const { return !(*this == p_other); }
};

int sizeReduceProfileFromName(const QString &p_name);
QString sizeReduceProfileName(int p_profile);
