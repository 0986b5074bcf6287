/*
 * Decides where a qpdf run writes and how its result becomes the user's file. prepare() comes
 * first and, except when qpdf itself replaces the file, reserves a temporary file beside the
 * target; qpdfOutput() and progressFileName() then describe the run. Afterwards complete() moves
 * the result into place, or discard() clears up after a run that failed or was stopped.
 * m_temporary links these steps: it is set while a reserved file is pending and emptied once that
 * file is moved or deleted, with VyRunLeftovers kept in step.
 */
#include "VyQPDFOutputFile.h"

#include "VyQPDFInvocation.h"
#include "VyRunLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemError(int p_errno)
{
    return QString::fromLocal8Bit(std::strerror(p_errno));
}

QString randomTag()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    // sizeof counts the closing null character, so 1 is taken off: bounded(62) yields 0 to 61,
    // exactly the indexes of the letters and digits.
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return tag;
}

} // namespace

VyQPDFOutputFile::VyQPDFOutputFile(Mode p_mode, const QString &p_path) : m_mode(p_mode), m_path(p_path) { }

QString VyQPDFOutputFile::qpdfOutput() const
{
    // For the modes with a temporary file this is empty until prepare() has succeeded.
    return m_mode == InPlaceByQpdf ? m_path : m_temporary;
}

QString VyQPDFOutputFile::progressFileName() const
{
    return m_mode == InPlaceByQpdf ? VyQPDFInvocation::tempFileName(m_path) : m_temporary;
}

QString VyQPDFOutputFile::keptOriginalText(const QString &p_original)
{
    return tr("The original file was kept as \"%1\".").arg(p_original);
}

QString VyQPDFOutputFile::existsText()
{
    return tr("File already exists.");
}

bool VyQPDFOutputFile::prepare(QString *p_error)
{
    if (m_mode == InPlaceByQpdf)
        return true;
    // This early test spares a whole run when the target is already there. The target may still
    // appear during the run, so complete() moves the file without replacing.
    if (m_mode == NewFile && QFileInfo::exists(m_path)) {
        if (p_error)
            *p_error = existsText();
        return false;
    }
    // The temporary file lies in the target's own folder because a rename works only within one
    // file system.
    m_temporary = reserveUniqueFile(QFileInfo(m_path).absolutePath(), p_error);
    return !m_temporary.isEmpty();
}

bool VyQPDFOutputFile::complete(int p_exitCode, QString *p_error, QString *p_note)
{
    // p_exitCode only decides what happens to the original; whether the run succeeded must be
    // settled before this call.
    switch (m_mode) {
    case InPlaceByQpdf: {
        const QString original = VyQPDFInvocation::originalLeftoverName(m_path);
        if (p_exitCode == 0)
            QFile::remove(original);
        else if (QFileInfo::exists(original) && p_note)
            *p_note = keptOriginalText(original);
        return true;
    }
    case NewFile:
        if (renameNoReplace(m_temporary, m_path, p_error)) {
            VyRunLeftovers::untrack(m_temporary);
            m_temporary.clear();
            return true;
        }
        break;
    case InPlaceByRename: {
        // The temporary file has default permissions, so a target with 0600 would become more
        // widely readable without this. Setting them before the rename means the new file never
        // appears under its final name with the wrong ones.
        const QFile::Permissions permissions = QFile::permissions(m_path);
        if (permissions)
            QFile::setPermissions(m_temporary, permissions);
        // After warnings the original stays beside the result, as qpdf keeps
        // it in its own in-place runs.
        QString kept;
        const QString original = VyQPDFInvocation::originalLeftoverName(m_path);
        // The hard link gives the old content a second name, and the rename below then replaces
        // only the first. Where links are not possible a copy is made. A kept original from an
        // earlier run is not overwritten.
        if (p_exitCode != 0 && !QFileInfo::exists(original)
            && (::link(QFile::encodeName(m_path).constData(), QFile::encodeName(original).constData()) == 0
                || QFile::copy(m_path, original)))
            kept = original;
        if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_path).constData()) == 0) {
            VyRunLeftovers::untrack(m_temporary);
            m_temporary.clear();
            if (!kept.isEmpty() && p_note)
                *p_note = keptOriginalText(kept);
            return true;
        }
        if (!kept.isEmpty())
            QFile::remove(kept);
        if (p_error)
            *p_error = systemError(errno);
        break;
    }
    }
    discard();
    return false;
}

void VyQPDFOutputFile::discard()
{
    if (m_mode == InPlaceByQpdf) {
        // qpdf may have been stopped between moving the original aside and
        // moving the new file in.
        const QString original = VyQPDFInvocation::originalLeftoverName(m_path);
        // The original is moved back only when nothing stands at the target path, so an existing
        // file there is left as it is.
        if (!QFileInfo::exists(m_path) && QFileInfo::exists(original))
            QFile::rename(original, m_path);
        QFile::remove(VyQPDFInvocation::tempFileName(m_path));
        return;
    }
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    VyRunLeftovers::untrack(m_temporary);
    m_temporary.clear();
}

QString VyQPDFOutputFile::reserveUniqueFile(const QString &p_folder, QString *p_error)
{
    int lastError = EEXIST;
    // Only a name already taken is worth another try; an error such as a missing write permission
    // ends the loop at once. O_EXCL makes test and creation one step, so two runs cannot reserve
    // the same name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QDir(p_folder).filePath(QStringLiteral("LumenorPDF.%1.tmp").arg(randomTag()));
        // Created with the user's usual permissions (0666 less the umask), as
        // qpdf would create the output itself.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // A run that ends before the file becomes the output leaves it.
            VyRunLeftovers::track(path);
            return path;
        }
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    if (p_error)
        *p_error = tr("Error, cannot create a temporary output file in \"%1\": %2")
                           .arg(QDir::toNativeSeparators(p_folder), systemError(lastError));
    return QString();
}

bool VyQPDFOutputFile::renameNoReplace(const QString &p_from, const QString &p_to, QString *p_error)
{
    const QByteArray from = QFile::encodeName(p_from);
    const QByteArray to = QFile::encodeName(p_to);
    int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // EINVAL or ENOSYS mean that the flag or the call is not supported. Other errors, such as
    // EEXIST for an existing target, go straight to the report below.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // The file system cannot rename without replacing: a hard link fails
        // just as well when the target exists.
        result = ::link(from.constData(), to.constData());
        // After a successful link both names lead to the same file, so removing the old one
        // completes the move.
        if (result == 0) {
            ::unlink(from.constData());
        } else if (errno == EPERM || errno == EOPNOTSUPP) {
            // Neither: test, then rename.
            if (QFileInfo::exists(p_to))
                errno = EEXIST;
            else
                result = ::rename(from.constData(), to.constData());
        }
    }
    if (result == 0)
        return true;
    if (p_error)
        *p_error = errno == EEXIST ? existsText() : systemError(errno);
    return false;
}
