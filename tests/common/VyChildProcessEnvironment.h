#pragma once

// Environment of a program a test starts as a child process: its own runtime,
// data, configuration and home folders below a temporary folder, so that the
// child neither sees nor changes the user's settings, documents history or
// instance lock, and two tests never share them.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace VyChildProcessEnvironment {

// The runtime folder below p_dir's path (where the instance lock lives).
inline QString runtimeFolder(const QTemporaryDir &p_dir)
{
    return p_dir.path() + QStringLiteral("/run");
}

// The caller's environment with XDG_RUNTIME_DIR, XDG_DATA_HOME,
// XDG_CONFIG_HOME and HOME pointing into p_dir ("run", "data", "config",
// "home"); the folders are created, the runtime folder private to the user
// as the XDG rules demand.
inline QProcessEnvironment make(const QTemporaryDir &p_dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = p_dir.path();
    for (const char *sub : {"run", "data", "home", "config"})
        QDir(root).mkpath(QLatin1String(sub));
    QFile::setPermissions(runtimeFolder(p_dir), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder(p_dir));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    return env;
}

} // namespace VyChildProcessEnvironment
