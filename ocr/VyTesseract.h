#pragma once

#include "VyHOcr.h"
#include "VyOCRParameters.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;
class VyAsyncTask;

// tesseract as an outside program: where it is, which languages it has, and
// one recognition of an image into hOCR.
namespace VyTesseract {

// The executable (VyAsyncTask::findOutsideProgram); empty when missing.
QString executablePath();
// The data folder given with "--tessdata-dir": tools/tesseract/tessdata
// beside the program when a tesseract of our own lies there, else empty
// (the installed engine finds its own data).
QString dataFolder(const QString &p_executable, const QString &p_programDir);
// The absolute path of our configuration "hocr_vy" in tools/tesseract/
// beside the program: it makes tesseract write hOCR with font information.
QString configPath(const QString &p_programDir);
// The known languages (VyTesseractLanguages) the engine lists, in its order;
// empty when it cannot be run.
QList<QPair<QString, QString>> installedLanguages(const QString &p_executable, const QString &p_dataFolder);
// The pairs of p_listing's lines that the known-language table holds.
QList<QPair<QString, QString>> knownLanguagesOfListing(const QString &p_listing);
// Dots per inch from the image's dots per metre, the mean of both
// directions, rounded; 0 without resolution.
int imageDpi(const QImage &p_image);
int imageDpi(int p_dotsPerMetreX, int p_dotsPerMetreY);
// The arguments of one recognition: image, output base, data folder when
// given, oem, psm, "--dpi" when known, "-l" with those of the chosen codes
// that are installed (in the order of p_installed; none left: no "-l"),
// the configuration last.
QStringList arguments(const QString &p_imagePath, const QString &p_outputBase, const QString &p_dataFolder,
                      const VyOCRParameters &p_parameters, int p_dpi, const QStringList &p_installed,
                      const QString &p_configPath);

// One recognition: a task writing hOCR into a private temporary folder,
// which goes away with the job (and holds the result's file, empty until
// tesseract writes it, from the start). The task runs tesseract on one thread
// (OMP_THREAD_LIMIT=1, the caller runs pages side by side) in a process
// group of its own, so a stop also ends what it started.
class Job
{
public:
    // p_installed: the installed codes (installedLanguages).
    Job(const QString &p_executable, const QString &p_imagePath, const QImage &p_image,
        const VyOCRParameters &p_parameters, const QStringList &p_installed, const QString &p_programDir);
    // With the image's resolution as imageDpi gives it, before the image is
    // decoded.
    Job(const QString &p_executable, const QString &p_imagePath, int p_dpi, const VyOCRParameters &p_parameters,
        const QStringList &p_installed, const QString &p_programDir);
    ~Job();
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    // A new task (the caller owns it); null when no private folder could be
    // made (noFolderReason).
    VyAsyncTask *createTask(const QVariant &p_userData) const;
    QStringList arguments() const { return m_arguments; }
    // The pages of the hOCR file tesseract wrote; empty when there is none.
    QList<VyHOcrPage> readPages() const;
    // The first non-empty line of the task's standard error (or its failure
    // reason), for messages.
    static QString firstErrorLine(const VyAsyncTask *p_task);
    // Why a run that ended well left no pages (readPages): tesseract's own
    // error line when it wrote one.
    static QString noResultReason(const VyAsyncTask *p_task);
    static QString noFolderReason();

private:
    QString m_executable;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_outputBase;
    QStringList m_arguments;
};

} // namespace VyTesseract
