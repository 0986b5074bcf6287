#include "VyFileProblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

VyFileProblem vyFileProblemOf(int p_errno, const QString &p_path)
{
    switch (p_errno) {
    case 0:
        return VyFileProblemNone;
    case EROFS:
        return VyFileProblemReadOnlyDisk;
    case ENOSPC:
    case EDQUOT:
        return VyFileProblemNoSpace;
    case EFBIG:
        return VyFileProblemTooLarge;
    case ETXTBSY:
    case EBUSY:
        return VyFileProblemInUse;
    case ENOENT:
    case ENOTDIR:
        return QFileInfo(p_path).absoluteDir().exists() ? VyFileProblemOther : VyFileProblemFolderMissing;
    case EACCES:
    case EPERM: {
        // Writing over a file needs the file writable, making one beside it
        // (the temporary file of a save) the folder.
        const QFileInfo info(p_path);
        const QByteArray folder = QFile::encodeName(info.absolutePath());
        if (::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0)
            return VyFileProblemFolderWriteProtected;
        return info.exists() ? VyFileProblemFileWriteProtected : VyFileProblemOther;
    }
    default:
        return VyFileProblemOther;
    }
}

int vyOpenForWritingError(const QString &p_path)
{
    const QByteArray name = QFile::encodeName(p_path);
    // Without waiting: a pipe without a reader would block the open.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}
