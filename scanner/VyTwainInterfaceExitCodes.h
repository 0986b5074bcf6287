#pragma once

// The exit status of the scanner helper program VyTwainInterface, which the
// main program reads after the process has ended. One table for both
// programs.
//
// The helper is started with "--language", a language code and a
// destination folder. It saves every scanned page there as "scan<N>.png"
// (the lowest free N from 1) and lists the saved paths, one per line, each
// ending in "\n", UTF-8, in "scanned_files.dat" in that folder; a list from
// an earlier run is removed first, and no list is written when no page was
// saved.
//
// - Success (0): the run ended normally. The pages scanned are the lines of
//   the list file; a missing list file means none (the user cancelled, or
//   the scan failed after the helper said so). Every listed path lies in the
//   destination folder; a reader should accept no other.
// - Any other status: the helper has already told the user what went wrong
//   in a message box (nothing for a cancelled device choice), so the main
//   program shows nothing more.
namespace VyTwainInterfaceExit {

enum Code {
    Success = 0,
    // Another VyTwainInterface is running; this one touched nothing.
    AnotherInstance = 1,
    // No destination folder was given.
    NoDestination = 2,
    // The destination folder does not exist.
    DestinationMissing = 3,
    // Pages were saved, but the list file could not be written.
    ListNotWritable = 4,
    // No scanner session could be opened: SessionFailed + the error code of
    // VyTWAINLibrary::openSession (101 .. 107; 100 for an error without a
    // code). 106 is the user cancelling the device choice.
    SessionFailed = 100,
};

inline int sessionFailed(int p_openSessionError)
{
    return SessionFailed + p_openSessionError;
}

} // namespace VyTwainInterfaceExit
