/*
 * Converts lengths with one multiplication from a factor table and reads or names units by index.
 * The same index selects the table row, the table column and the unit name, so all of them must
 * keep the order of VyLengthUnit.
 */
#include "VyLengthUnits.h"

#include "VySettings.h"

namespace {

// Row = from unit, column = to unit.
const double kLengthFactors[VyLengthUnitCount][VyLengthUnitCount] = {
        {1.0, 100.0, 1000.0, 39.37007874015748, 2834.645669291339, 236.2204724409449},
        {0.01, 1.0, 10.0, 0.39370078740157477, 28.346456692913385, 2.3622047244094486},
        {0.001, 0.1, 1.0, 0.03937007874015748, 2.834645669291339, 0.2362204724409449},
        {0.0254, 2.54, 25.4, 1.0, 72.0, 6.0},
        {0.00035277777777777776, 0.035277777777777776, 0.35277777777777775, 0.013888888888888888, 1.0,
         0.08333333333333333},
        {0.004233333333333333, 0.42333333333333334, 4.233333333333333, 0.16666666666666666, 12.0, 1.0},
};

const char *const kLengthUnitNames[VyLengthUnitCount] = {"m", "cm", "mm", "in", "pt", "pica"};

bool isValidUnit(int p_unit)
{
    return p_unit >= 0 && p_unit < VyLengthUnitCount;
}

} // namespace

double convertLength(double p_value, int p_fromUnit, int p_toUnit)
{
    if (!isValidUnit(p_fromUnit) || !isValidUnit(p_toUnit))
        return p_value;
    // Two inches to millimetres takes row 3, column 2: 2 * 25.4 = 50.8.
    return p_value * kLengthFactors[p_fromUnit][p_toUnit];
}

QPair<double, int> parseLengthWithUnit(const QString &p_text)
{
    const QString text = p_text.trimmed();
    int unit = -1;
    int unitLength = 0;
    for (int i = 0; i < VyLengthUnitCount; ++i) {
        const QLatin1String name(kLengthUnitNames[i]);
        // The longest matching name wins: "5 mm" first matches "m", then "mm" replaces it;
        // otherwise "5 m" would be left as the number.
        if (name.size() > unitLength && text.endsWith(name, Qt::CaseInsensitive)) {
            unit = i;
            unitLength = name.size();
        }
    }
    if (unit < 0)
        return qMakePair(0.0, -1);

    QString number = text.left(text.size() - unitLength).trimmed();
    // A decimal comma becomes a point, so "12,5" reads as 12.5, while "1,234.5" turns into
    // "1.234.5" and is rejected.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return qMakePair(0.0, -1);
    return qMakePair(value, unit);
}

QString lengthUnitName(int p_unit)
{
    return isValidUnit(p_unit) ? QString::fromLatin1(kLengthUnitNames[p_unit]) : QString();
}

int vyUserLengthUnit()
{
    return vySettingInt(QStringLiteral("measure/unit"));
}
