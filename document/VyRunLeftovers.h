#pragma once

#include <QString>

// The files and folders a run makes that must not outlive it: numbered
// backup copies, private temporary folders, the temporary file of a save.
// Each run lists them, with their device, inode and time of making, in a
// file of its own in
// a registry folder of the user's, beside a lock file it holds while it runs
// (QLockFile). When a run crashes or is killed its lock goes stale, and the
// next run removes what that run listed, but only entries that are still the
// very files it made (same path, device, inode and time of making): a file
// put there by anybody else since is kept, and so is everything on a file
// system that does not tell when a file was made. Without a registry folder
// nothing is listed.
// GUI thread only.
class VyRunLeftovers
{
public:
    // Takes p_folder as the registry (made when missing, private to the
    // user) and removes the leftovers of the runs that no longer run; the
    // number of files and folders removed.
    static int start(const QString &p_folder);
    // Ends this run's listing: its list and lock go (what it listed stays).
    static void stop();

    // Lists p_path (an existing file or folder) as this run's; untrack()
    // takes it off when it was removed or became a file of the user's.
    static void track(const QString &p_path);
    static void untrack(const QString &p_path);
    // The path of the file open on p_fd (through /proc); empty when unknown.
    static QString pathOfDescriptor(int p_fd);
};
