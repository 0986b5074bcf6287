/*
 * Finds and runs tesseract as an outside process and hands back what it recognised as parsed hOCR
 * pages. The language listing of one run gives the codes that later command lines may use. A
 * recognition starts with a Job, whose constructor makes the folder and the complete argument
 * list; createTask then builds a task from these, and readPages parses the file once that task has
 * ended. An empty m_outputBase is the shared sign that the set-up failed, and both createTask and
 * readPages check it. The task writes into the job's folder, so the job has to live until the
 * pages are read.
 */
#include "VyTesseract.h"
#include "VyTempFolder.h"

#include <VyAsyncTask.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace VyTesseract {

namespace {

constexpr double InchesPerMetre = 39.37007874015748;

QString toolsFolder(const QString &p_programDir)
{
    return QDir(p_programDir).filePath(QStringLiteral("tools/tesseract"));
}

} // namespace

QString executablePath()
{
    return VyAsyncTask::findOutsideProgram(QStringLiteral("tesseract"));
}

QString dataFolder(const QString &p_executable, const QString &p_programDir)
{
    if (p_executable.isEmpty() || p_programDir.isEmpty())
        return QString();
    const QString ours = QDir::cleanPath(toolsFolder(p_programDir));
    // Both sides are compared as spelled: cleanPath and absolutePath resolve no symbolic links, so
    // a link elsewhere that points to our executable counts as an installed engine.
    if (QFileInfo(p_executable).absolutePath() != ours)
        return QString();
    const QString data = QDir(ours).filePath(QStringLiteral("tessdata"));
    return QFileInfo(data).isDir() ? data : QString();
}

QString configPath(const QString &p_programDir)
{
    return QDir::cleanPath(QDir(toolsFolder(p_programDir)).absoluteFilePath(QStringLiteral("hocr_vy")));
}

QList<QPair<QString, QString>> knownLanguagesOfListing(const QString &p_listing)
{
    // Breaking at either character, with empty parts skipped, makes "deu\r\neng" two lines, "deu"
    // and "eng". Lines must equal a known code exactly, so a heading in the listing drops out by
    // itself.
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    QList<QPair<QString, QString>> result;
    const QList<QPair<QString, QString>> &known = VyTesseractLanguages::instance()->knownLanguages();
    for (const QString &line : p_listing.split(lineBreaks, Qt::SkipEmptyParts)) {
        for (const auto &language : known) {
            if (language.first == line) {
                result.append(language);
                break;
            }
        }
    }
    return result;
}

QList<QPair<QString, QString>> installedLanguages(const QString &p_executable, const QString &p_dataFolder)
{
    if (p_executable.isEmpty() || !QFileInfo(p_executable).isFile())
        return {};
    QStringList arguments;
    if (!p_dataFolder.isEmpty())
        arguments << QStringLiteral("--tessdata-dir") << p_dataFolder;
    arguments << QStringLiteral("--list-langs");
    VyAsyncTask task(p_executable, arguments, QVariant(), QString());
    // Blocks the calling thread until the process has ended.
    task.waitForFinished();
    if (!task.isSuccessful())
        return {};
    return knownLanguagesOfListing(task.standardOutput());
}

int imageDpi(const QImage &p_image)
{
    return imageDpi(p_image.dotsPerMeterX(), p_image.dotsPerMeterY());
}

int imageDpi(int p_dotsPerMetreX, int p_dotsPerMetreY)
{
    // For 11811 dots per metre in both directions this is 299.9994, which the rounding below turns
    // into 300.
    const double dpi = (p_dotsPerMetreX / InchesPerMetre + p_dotsPerMetreY / InchesPerMetre) * 0.5;
    return dpi > 0.0 ? int(std::floor(dpi + 0.5)) : 0;
}

QStringList arguments(const QString &p_imagePath, const QString &p_outputBase, const QString &p_dataFolder,
                      const VyOCRParameters &p_parameters, int p_dpi, const QStringList &p_installed,
                      const QString &p_configPath)
{
    QStringList list {p_imagePath, p_outputBase};
    if (!p_dataFolder.isEmpty())
        list << QStringLiteral("--tessdata-dir") << p_dataFolder;
    list << QStringLiteral("--oem") << QString::number(p_parameters.oem);
    list << QStringLiteral("--psm") << QString::number(p_parameters.psm);
    if (p_dpi > 0)
        list << QStringLiteral("--dpi") << QString::number(p_dpi);
    // Only codes the engine listed reach it: a setting is outside input.
    QStringList codes;
    // Walking the installed codes rather than the chosen ones fixes the order: with deu, eng, osd
    // installed and eng, fra, deu chosen, the result is "deu+eng".
    for (const QString &code : p_installed) {
        if (p_parameters.languages.contains(code))
            codes.append(code);
    }
    if (!codes.isEmpty())
        list << QStringLiteral("-l") << codes.join(QLatin1Char('+'));
    list << p_configPath;
    return list;
}

Job::Job(const QString &p_executable, const QString &p_imagePath, const QImage &p_image,
         const VyOCRParameters &p_parameters, const QStringList &p_installed, const QString &p_programDir)
    : Job(p_executable, p_imagePath, imageDpi(p_image), p_parameters, p_installed, p_programDir)
{ }

Job::Job(const QString &p_executable, const QString &p_imagePath, int p_dpi, const VyOCRParameters &p_parameters,
         const QStringList &p_installed, const QString &p_programDir)
    : m_executable(p_executable), m_folder(std::make_unique<QTemporaryDir>(vyPrivateFolderTemplate()))
{
    // Returning here leaves m_outputBase empty, so createTask gives null and readPages an empty
    // list.
    if (!m_folder->isValid())
        return;
    // The base has no suffix; tesseract appends ".hocr" itself, which is why the placeholder and
    // readPages add it.
    m_outputBase = QDir(m_folder->path()).filePath(QStringLiteral("page"));
    // tesseract writes its result only when it ends, and an empty folder in
    // the shared temporary folder may be taken for a leftover and removed
    // meanwhile (as start-up clean-ups of earlier versions did); without it
    // tesseract still ends with status 0. The result's file, made empty
    // now, keeps the folder from being empty.
    QFile placeholder(m_outputBase + QStringLiteral(".hocr"));
    if (!placeholder.open(QIODevice::WriteOnly)) {
        m_outputBase.clear();
        return;
    }
    placeholder.close();
    // The namespace is spelled out because the member Job::arguments() hides the free function
    // here. The image path is made absolute so that it does not depend on the working folder of
    // the process.
    m_arguments = VyTesseract::arguments(QFileInfo(p_imagePath).absoluteFilePath(), m_outputBase,
                                         dataFolder(p_executable, p_programDir), p_parameters, p_dpi, p_installed,
                                         configPath(p_programDir));
}

Job::~Job() = default;

VyAsyncTask *Job::createTask(const QVariant &p_userData) const
{
    if (m_outputBase.isEmpty())
        return nullptr;
    auto *task = new VyAsyncTask(m_executable, m_arguments, p_userData, QString());
    task->setEnvironmentEntries({QStringLiteral("OMP_THREAD_LIMIT=1")});
    task->setOwnProcessGroup(true);
    return task;
}

QList<VyHOcrPage> Job::readPages() const
{
    if (m_outputBase.isEmpty())
        return {};
    QFile file(m_outputBase + QStringLiteral(".hocr"));
    // The size is checked before anything is read into memory. It counts bytes, and UTF-8 never
    // decodes to more UTF-16 units than it has bytes, so the text also stays within the limit.
    if (file.size() > VyHOcrBase::MaxInputChars || !file.open(QIODevice::ReadOnly))
        return {};
    return VyHOcrBase::parse(QString::fromUtf8(file.readAll()));
}

QString Job::noFolderReason()
{
    return QCoreApplication::translate("VyTesseract", "No temporary folder could be made.");
}

QString Job::noResultReason(const VyAsyncTask *p_task)
{
    // tesseract ends with status 0 also when it could not write its result,
    // saying so in a line of its own.
    if (p_task) {
        for (const QString &line : p_task->standardError().split(QLatin1Char('\n'))) {
            // Trimming also takes off the "\r" that a Windows line end leaves after the split at
            // "\n".
            if (line.trimmed().startsWith(QLatin1String("Error")))
                return line.trimmed();
        }
    }
    return QCoreApplication::translate("VyTesseract", "tesseract wrote no readable result.");
}

QString Job::firstErrorLine(const VyAsyncTask *p_task)
{
    if (!p_task)
        return QString();
    for (const QString &line : p_task->standardError().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    // Reached when standard error is empty or holds nothing but blank lines.
    return p_task->failureReason();
}

} // namespace VyTesseract
