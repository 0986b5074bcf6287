#pragma once

#include <QString>
#include <QVector>

// The texts of the zoom fields of the ribbon and the magnifier window.

// The zoom factors offered by zoom fields, 1.0 = 100 %.
const QVector<double> &vyZoomFieldFactors();
// "6,25%" for 0.0625: two decimals unless they are zero, decimal comma.
QString vyZoomFieldText(double factor);
// The factor of a typed zoom text ("12,5 %" gives 0.125); ok false when the
// text is no number.
double vyParseZoomFieldText(const QString &text, bool *ok);
