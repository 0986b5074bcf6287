#pragma once

// Helpers of the saving tests: file bytes, qpdf runs on test files, and a
// file-size limit that makes every write past it fail.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include "VyTestPdfWriter.h"

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace SaveTestUtil {

inline QByteArray fileBytes(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString qpdfProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("qpdf"));
}

// Runs qpdf with the arguments; p_password reaches it through a password
// file. Returns the exit code, -1 when it could not run.
inline int runQpdf(QStringList p_arguments, const QString &p_password = QString(), QByteArray *p_output = nullptr)
{
    QTemporaryDir dir;
    if (!p_password.isNull()) {
        const QString passwordFile = dir.filePath(QStringLiteral("pw"));
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        file.write(p_password.toUtf8());
        file.close();
        p_arguments.prepend(QStringLiteral("--password-file=") + passwordFile);
    }
    QProcess process;
    process.start(qpdfProgram(), p_arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (p_output)
        *p_output = process.readAllStandardOutput() + process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// While it lives, the process cannot make a file larger than p_bytes: a write
// past the limit fails with an error (the signal it would raise is ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t p_bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_valid = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (m_valid) {
            rlimit limit = m_old;
            limit.rlim_cur = p_bytes;
            m_valid = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (m_valid)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isValid() const { return m_valid; }

private:
    rlimit m_old {};
    bool m_valid = false;
    void (*m_oldHandler)(int) = nullptr;
};

// A small disk of its own for the calling thread while it lives: a file
// system in memory of p_bytes mounted over an empty folder, in a mount
// namespace of this thread only (other threads and programs do not see it).
// Needs the right to make namespaces; isValid() is false without it.
class ScratchDisk
{
public:
    explicit ScratchDisk(qint64 p_bytes)
    {
        if (!m_folder.isValid() || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        const QByteArray options = "size=" + QByteArray::number(p_bytes);
        m_valid = ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                          options.constData())
                  == 0;
    }
    ~ScratchDisk()
    {
        if (m_valid)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    bool isValid() const { return m_valid; }
    QString filePath(const QString &p_name) const { return m_folder.filePath(p_name); }
    // Mounts the disk again read-only.
    bool makeReadOnly()
    {
        return m_valid
               && ::mount(nullptr, QFile::encodeName(m_folder.path()).constData(), nullptr,
                          MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
                          == 0;
    }

private:
    QTemporaryDir m_folder;
    bool m_valid = false;
};

// Makes qpdf unfindable while it lives (the test program's folder has no
// tools/qpdf/ either).
class NoQpdfOnPath
{
public:
    NoQpdfOnPath() : m_old(qgetenv("PATH")) { qputenv("PATH", m_empty.path().toLocal8Bit()); }
    ~NoQpdfOnPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
    QTemporaryDir m_empty;
};

// A PDF of p_pages plain pages; encrypted with p_userPassword when given,
// padded to p_size bytes when not -1.
inline bool writeTestPdf(const QString &p_path, int p_pages = 1, const QByteArray &p_userPassword = QByteArray(),
                         qint64 p_size = -1)
{
    VyTestPdfWriter pdf;
    pdf.addPages(QVector<VyTestPdfPage>(p_pages));
    pdf.setUserPassword(p_userPassword);
    pdf.setExactSize(p_size);
    return pdf.write(p_path);
}

} // namespace SaveTestUtil
