/*
 * Asks the system through statx for the details of a path and compares two such results, either in
 * full or by the file alone.
 */
#include "VyFileIdentity.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

qint64 nanoseconds(const struct statx_timestamp &p_time)
{
    // 2 s and 5 ns give 2000000005.
    return qint64(p_time.tv_sec) * 1000000000 + qint64(p_time.tv_nsec);
}

} // namespace

VyFileIdentity VyFileIdentity::of(const QString &p_path)
{
    VyFileIdentity identity;
    struct statx status = {};
    const QByteArray name = QFile::encodeName(p_path);
    // Whatever the reason of a failure, the result keeps its defaults, so two failed lookups
    // compare equal.
    if (p_path.isEmpty()
        || ::statx(AT_FDCWD, name.constData(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return identity;
    identity.exists = true;
    identity.device = (quint64(status.stx_dev_major) << 32) | quint64(status.stx_dev_minor);
    identity.inode = quint64(status.stx_ino);
    // The mask tells whether the file system filled in this time.
    identity.bornNs = (status.stx_mask & STATX_BTIME) ? nanoseconds(status.stx_btime) : 0;
    identity.size = qint64(status.stx_size);
    identity.modifiedNs = nanoseconds(status.stx_mtime);
    return identity;
}

bool VyFileIdentity::operator==(const VyFileIdentity &p_other) const
{
    return exists == p_other.exists && device == p_other.device && inode == p_other.inode && bornNs == p_other.bornNs
           && size == p_other.size && modifiedNs == p_other.modifiedNs;
}

// An unknown time of making proves nothing, so 0 on both sides does not count as agreement.
bool VyFileIdentity::isSameFile(const VyFileIdentity &p_other) const
{
    return exists && p_other.exists && device == p_other.device && inode == p_other.inode && bornNs != 0
           && bornNs == p_other.bornNs;
}
