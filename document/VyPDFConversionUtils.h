#pragma once

#include <QDateTime>
#include <QString>

// Small pure helpers of the document model: PDF date strings, index
// conversions for box handles and comment review states, and engine text.
// None of them touches the engine. The length units are in VyLengthUnits.h
// of the application core, which the widget kit uses as well.

// Reads a PDF date ("D:YYYYMMDDHHmmSS+HH'mm'", every part after the year
// optional, the "D:" prefix too). p_dateTime is always overwritten; it is
// valid exactly when true is returned.
bool parsePdfDateString(const QString &p_text, QDateTime &p_dateTime);

// The same date as written, without building a date-time (which looks at
// the local time zone every time): "dd.MM.yyyy hh:mm:ss" of its fields, or
// p_text itself when it is no PDF date.
QString pdfDateDisplayText(const QString &p_text);

// Writes a PDF date. The time zone is written when p_forceZone is set or the
// date-time is not in local time. An invalid date-time or one before year 1
// gives an empty string.
QString dateTimeToPdfDateString(const QDateTime &p_dateTime, bool p_forceZone);

// The handle opposite p_handle on a box whose 8 handles are numbered 0 to 7
// around it; -1 for -1.
int oppositeHandle(int p_handle);

// Like oppositeHandle for handle codes, where 8 and -1 have no opposite,
// 9 stands for handle 7 and 10 for handle 0.
int oppositeHandleOfCode(int p_handleCode);

// Engine review states 2..9 map to the application's indices 0..7 and back;
// everything else is -1.
int reviewStateIndex(int p_engineState);
int reviewStateCode(int p_index);

// The upper-case Roman numeral of n ("IX" for 9); a placeholder text for n
// of 0 or less.
QString romanNumeral(int n);
// The text without the NUL characters at its end (engine text buffers end
// with a terminator).
QString trimTrailingNulls(const QString &p_text);
