#pragma once

#include <QString>

// Why a file could not be written, told from the system's error number of
// the failed call; a permission error is told apart by what it concerns (the
// file itself or its folder).
enum VyFileProblem : int {
    VyFileProblemNone = 0,
    VyFileProblemReadOnlyDisk = 1, // the file system is mounted read-only
    VyFileProblemNoSpace = 2, // the disk (or the user's quota) is full
    VyFileProblemTooLarge = 3, // larger than the system lets this program write
    VyFileProblemFolderWriteProtected = 4,
    VyFileProblemFileWriteProtected = 5,
    VyFileProblemInUse = 6, // busy (a running program, a mount point)
    VyFileProblemFolderMissing = 7,
    VyFileProblemOther = 8
};

// The problem behind p_errno (0: none) for the file p_path.
VyFileProblem vyFileProblemOf(int p_errno, const QString &p_path);
// The error number of opening the existing file p_path for writing (0 when
// it opens); the file is not changed.
int vyOpenForWritingError(const QString &p_path);
