#pragma once

#include <QString>

// Qt takes the folder for temporary files from TMPDIR as it stands; where
// TMPDIR names no folder, QDir::tempPath() is empty and every private
// folder made under it lands in the current working folder. At the start
// of each program of ours, vyCheckTempFolder() drops a TMPDIR that is not
// an absolute path to an existing folder (saying so on standard error), so
// this process and the programs it starts fall back to the system's /tmp.
// Returns whether TMPDIR was dropped.
bool vyCheckTempFolder();

// The template of a private temporary folder of ours, for QTemporaryDir
// (made 0700): "LumenorPDF.XXXXXX" in the folder for temporary files.
QString vyPrivateFolderTemplate();
