/*
 * Drops an unusable TMPDIR from the environment, which QDir::tempPath() reads when the folder
 * template is built, so the check must run first.
 */
#include "VyTempFolder.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

bool vyCheckTempFolder()
{
    // Unset or empty, Qt takes /tmp itself.
    const QString folder = qEnvironmentVariable("TMPDIR");
    const QFileInfo info(folder);
    // A relative TMPDIR is dropped even if it exists.
    if (folder.isEmpty() || (info.isAbsolute() && info.isDir()))
        return false;
    std::fprintf(stderr, "TMPDIR \"%s\" is not an existing folder; temporary files go to %s\n",
                 QFile::encodeName(folder).constData(), "/tmp");
    qunsetenv("TMPDIR");
    return true;
}

QString vyPrivateFolderTemplate()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("LumenorPDF.XXXXXX"));
}
