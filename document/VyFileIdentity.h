#pragma once

#include <QString>
#include <QtGlobal>

// What tells one state of a file from another: the file itself (device,
// inode and the time it was made, since a new file may get the inode number
// of a removed one) and its size and last change. A file replaced by another
// of the same name, or changed in place, gets another identity.
struct VyFileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    // When the file was made (0: the file system does not tell).
    qint64 bornNs = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The identity of the file at p_path now (exists false when there is none).
    static VyFileIdentity of(const QString &p_path);
    bool operator==(const VyFileIdentity &p_other) const;
    // The same file (not necessarily unchanged): device, inode and a known
    // time of making agree.
    bool isSameFile(const VyFileIdentity &p_other) const;
    bool operator!=(const VyFileIdentity &p_other) const { return !(*this == p_other); }
};
