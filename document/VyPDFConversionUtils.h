#pragma once

#include <QDateTime>
#include <QPair>
#include <QString>

// Small pure helpers shared by many parts of the program: PDF date strings,
// lengths in the six user units, index conversions for box handles and
// comment review states, and engine text. None of them touches the engine.

// Reads a PDF date ("D:YYYYMMDDHHmmSS+HH'mm'", every part after the year
// optional, the "D:" prefix too). p_dateTime is always overwritten; it is
// valid exactly when true is returned.
bool parsePdfDateString(const QString &p_text, QDateTime &p_dateTime);

// Writes a PDF date. The time zone is written when p_forceZone is set or the
// date-time is not in local time. An invalid date-time or one before year 1
// gives an empty string.
QString dateTimeToPdfDateString(const QDateTime &p_dateTime, bool p_forceZone);

// Length unit indices: 0 "m", 1 "cm", 2 "mm", 3 "in", 4 "pt", 5 "pica".
enum VyLengthUnit {
    VyLengthUnitMeter = 0,
    VyLengthUnitCentimeter = 1,
    VyLengthUnitMillimeter = 2,
    VyLengthUnitInch = 3,
    VyLengthUnitPoint = 4,
    VyLengthUnitPica = 5,
    VyLengthUnitCount = 6
};

// p_value in unit p_fromUnit converted to unit p_toUnit; both indices must
// be valid unit indices (an invalid one returns p_value unchanged).
double convertLength(double p_value, int p_fromUnit, int p_toUnit);

// Parses "12,5 mm", "3pica", "10 MM" into (value, unit index); (0, -1) when
// the text holds no number followed by a known unit name.
QPair<double, int> parseLengthWithUnit(const QString &p_text);

// The plain name of a unit index ("m" ... "pica"); empty for an invalid one.
QString lengthUnitName(int p_unit);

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
