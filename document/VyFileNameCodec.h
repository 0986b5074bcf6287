#pragma once

// File names and command-line arguments are bytes to the system; Qt turns
// them into text with the locale's codec (QFile::decodeName, the
// application's arguments) and back (QFile::encodeName). Under a UTF-8
// locale (also the C locale, for which Qt takes UTF-8) Qt's codec turns a
// byte that is not valid UTF-8 into U+FFFD, so such a name cannot be opened
// again. vyInstallFileNameCodec() replaces the locale's codec, when it is
// UTF-8, by one that keeps every byte: a byte that is not valid UTF-8
// becomes the lone surrogate U+DC80..U+DCFF and turns back into the same
// byte. Called at the start of every program of ours, after the
// application object exists.
void vyInstallFileNameCodec();
