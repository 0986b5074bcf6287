#include "VyRunLeftovers.h"

#include "VyFileIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

#include <memory>
#include <unistd.h>

namespace {

const char LockSuffix[] = ".lock";
const char ListSuffix[] = ".list";

struct Registry
{
    QString folder;
    QString name; // this run's file name, without suffix
    std::unique_ptr<QLockFile> lock;
    QHash<QString, VyFileIdentity> entries;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// One line per entry: device, inode, time of making and the path's bytes in hexadecimal (so
// that any name, also one that is not valid text, survives).
QByteArray listBytes(const QHash<QString, VyFileIdentity> &p_entries)
{
    QByteArray bytes;
    for (auto it = p_entries.cbegin(); it != p_entries.cend(); ++it) {
        bytes += QByteArray::number(it.value().device) + ' ' + QByteArray::number(it.value().inode) + ' '
                 + QByteArray::number(it.value().bornNs) + ' ' + QFile::encodeName(it.key()).toHex() + '\n';
    }
    return bytes;
}

void writeList()
{
    Registry &r = registry();
    if (!r.lock)
        return;
    QSaveFile file(QDir(r.folder).filePath(r.name + QLatin1String(ListSuffix)));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(listBytes(r.entries));
        file.commit();
    }
}

bool removeEntry(const QString &p_path, const VyFileIdentity &p_listed)
{
    // Only the very file that was listed: a file made since under the name
    // (which may have the removed file's inode number) is somebody else's.
    if (!VyFileIdentity::of(p_path).isSameFile(p_listed))
        return false;
    const QFileInfo info(p_path);
    if (info.isSymLink())
        return false;
    return info.isDir() ? QDir(p_path).removeRecursively() : QFile::remove(p_path);
}

// Removes what the run of p_name listed, when its lock is stale; the count.
int removeRunLeftovers(const QDir &p_folder, const QString &p_name)
{
    QLockFile lock(p_folder.filePath(p_name + QLatin1String(LockSuffix)));
    // A lock is stale only when its run is gone, however old it is.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;
    int removed = 0;
    QFile list(p_folder.filePath(p_name + QLatin1String(ListSuffix)));
    if (list.open(QIODevice::ReadOnly)) {
        while (!list.atEnd()) {
            const QList<QByteArray> fields = list.readLine().trimmed().split(' ');
            if (fields.size() != 4)
                continue;
            bool ok[3] = {false, false, false};
            VyFileIdentity listed;
            listed.exists = true;
            listed.device = fields.at(0).toULongLong(&ok[0]);
            listed.inode = fields.at(1).toULongLong(&ok[1]);
            listed.bornNs = fields.at(2).toLongLong(&ok[2]);
            const QString path = QFile::decodeName(QByteArray::fromHex(fields.at(3)));
            if (ok[0] && ok[1] && ok[2] && !path.isEmpty() && removeEntry(path, listed))
                ++removed;
        }
        list.close();
        list.remove();
    }
    lock.unlock();
    return removed;
}

} // namespace

int VyRunLeftovers::start(const QString &p_folder)
{
    stop();
    Registry &r = registry();
    if (p_folder.isEmpty() || !QDir().mkpath(p_folder))
        return 0;
    QFile::setPermissions(p_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir folder(p_folder);
    int removed = 0;
    const QStringList locks =
            folder.entryList({QStringLiteral("*") + QLatin1String(LockSuffix)}, QDir::Files | QDir::Hidden);
    for (const QString &lockName : locks)
        removed += removeRunLeftovers(folder, lockName.chopped(int(sizeof LockSuffix) - 1));
    // Lists whose lock is gone (a run killed between the two removals).
    const QStringList lists =
            folder.entryList({QStringLiteral("*") + QLatin1String(ListSuffix)}, QDir::Files | QDir::Hidden);
    for (const QString &listName : lists) {
        const QString name = listName.chopped(int(sizeof ListSuffix) - 1);
        if (!QFileInfo::exists(folder.filePath(name + QLatin1String(LockSuffix))))
            removed += removeRunLeftovers(folder, name);
    }

    r.folder = folder.absolutePath();
    r.name = QStringLiteral("run-%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto lock = std::make_unique<QLockFile>(folder.filePath(r.name + QLatin1String(LockSuffix)));
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        r.lock = std::move(lock);
    writeList();
    return removed;
}

void VyRunLeftovers::stop()
{
    Registry &r = registry();
    if (r.lock) {
        // What is still listed was not removed by its owner: the next run
        // removes it once this lock is gone.
        if (r.entries.isEmpty())
            QFile::remove(QDir(r.folder).filePath(r.name + QLatin1String(ListSuffix)));
        r.lock->unlock();
        r.lock.reset();
    }
    r.entries.clear();
    r.folder.clear();
    r.name.clear();
}

void VyRunLeftovers::track(const QString &p_path)
{
    Registry &r = registry();
    if (!r.lock || p_path.isEmpty())
        return;
    const VyFileIdentity identity = VyFileIdentity::of(p_path);
    if (!identity.exists)
        return;
    r.entries.insert(QFileInfo(p_path).absoluteFilePath(), identity);
    writeList();
}

void VyRunLeftovers::untrack(const QString &p_path)
{
    Registry &r = registry();
    if (!r.lock || p_path.isEmpty())
        return;
    if (r.entries.remove(QFileInfo(p_path).absoluteFilePath()) > 0)
        writeList();
}

QString VyRunLeftovers::pathOfDescriptor(int p_fd)
{
    if (p_fd < 0)
        return QString();
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(p_fd);
    char target[4096];
    const ssize_t size = ::readlink(link.constData(), target, sizeof target);
    if (size <= 0 || size_t(size) >= sizeof target || target[0] != '/')
        return QString();
    return QFile::decodeName(QByteArray(target, int(size)));
}
