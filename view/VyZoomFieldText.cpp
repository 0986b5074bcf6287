/*
 * Supplies the shared list of zoom factors and converts between factors and percent texts with a
 * decimal comma.
 */
#include "VyZoomFieldText.h"

#include "VyHelpers.h"

const QVector<double> &vyZoomFieldFactors()
{
    static const QVector<double> factors = {0.01, 0.02, 0.04, 0.0625, 0.125, 0.25, 0.33, 0.5, 0.667, 0.75, 1,  1.25,
                                            1.5,  1.75, 2,    3,      4,     6,    8,    10,  20,    40,   60, 80};
    return factors;
}

QString vyZoomFieldText(double factor)
{
    return formatNumber(factor * 100.0, 'h', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char('%');
}

double vyParseZoomFieldText(const QString &text, bool *ok)
{
    QString t = text;
    t.remove(QLatin1Char('%'));
    t = t.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool parsed = false;
    const double percent = t.toDouble(&parsed);
    if (ok)
        *ok = parsed;
    return parsed ? percent / 100.0 : 0.0;
}
