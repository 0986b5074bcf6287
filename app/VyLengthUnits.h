#pragma once

#include <QPair>
#include <QString>

// Lengths in the six user units; the setting "measure/unit" holds the
// user's unit index. Pure helpers, shared by the widget kit, the views and
// the main window.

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

// The user's unit: the setting "measure/unit".
int vyUserLengthUnit();
