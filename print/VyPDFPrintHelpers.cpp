/*
 * Turns the user's length unit into paper size texts, shows preview pixmaps in labels and paints
 * the unprinted margins over a drawing of a sheet. The size text asks for the unit, which asks for
 * the settings store; without an application or a store the chain still ends in centimetres. The
 * two drawing helpers keep no state and change only the label or painter they are given.
 */
#include "VyPDFPrintHelpers.h"

#include "VyApplication.h"
#include "VyGeometry.h"
#include "VyHelpers.h"
#include "VyLengthUnits.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFPrintPagePlacement.h"
#include "VySettings.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

VySettings *printSettingsStore()
{
    VyApplication *application = VyApplication::instance();
    return application ? application->settings() : nullptr;
}

int printLengthUnit()
{
    VySettings *settings = printSettingsStore();
    const int unit = settings ? settings->value(QStringLiteral("measure/unit")).toInt() : VyLengthUnitCentimeter;
    // A stored number outside the known units also falls back, so callers can use the result
    // unchecked.
    return unit >= 0 && unit < VyLengthUnitCount ? unit : VyLengthUnitCentimeter;
}

QString printSizeText(const QSizeF &p_sizePts)
{
    const int unit = printLengthUnit();
    return QStringLiteral("%1 %3 x %2 %3")
            .arg(formatNumber(convertLength(p_sizePts.width(), VyLengthUnitPoint, unit), 'h', 2),
                 formatNumber(convertLength(p_sizePts.height(), VyLengthUnitPoint, unit), 'h', 2),
                 lengthUnitName(unit));
}

void showPreviewPixmap(QLabel *p_label, const QPixmap &p_pixmap, const QWidget *p_area)
{
    p_label->setPixmap(p_pixmap);
    if (p_pixmap.isNull()) {
        p_label->hide();
        return;
    }
    // Set before the geometry, which Qt bounds by the widget's minimum and maximum size; a size
    // fixed for an earlier pixmap would otherwise win.
    p_label->setFixedSize(p_pixmap.size());
    p_label->setGeometry(
            fitRectInt(QRect(QPoint(0, 0), p_pixmap.size()), p_area->rect().adjusted(5, 5, -5, -5), 1, true));
    p_label->show();
}

void drawPrintMarginBands(QPainter *p_painter, const QSizeF &p_portraitPaper, const QMarginsF &p_margins,
                          bool p_landscape)
{
    const auto isZero = [](double p_value) { return std::fabs(p_value) <= 1e-12; };
    if (isZero(p_margins.left()) && isZero(p_margins.top()) && isZero(p_margins.right()) && isZero(p_margins.bottom()))
        return;
    // Margins wider than the paper would turn the inner rectangle inside out: 60 left and 60 right
    // on a width of 100 leave -20.
    const QMarginsF margins = clampMarginsToSize(p_margins, p_portraitPaper);
    QRectF paper(QPointF(0, 0), p_portraitPaper);
    QRectF inner = paper.marginsRemoved(margins);
    if (p_landscape) {
        // Needs the portrait width, so it comes before the paper's sides are swapped (600 x 800
        // becomes 800 x 600).
        inner = turnPortraitRectToLandscape(inner, paper.width());
        paper = QRectF(0, 0, paper.height(), paper.width());
    }
    const double w = paper.width();
    const double h = paper.height();
    // Tested after the turn, so the sides are those of the sheet as drawn.
    const bool left = inner.left() != 0.0;
    const bool top = inner.top() != 0.0;
    const bool right = w - inner.right() != 0.0;
    const bool bottom = h - inner.bottom() != 0.0;

    // Bands run the full length of their side; where two meet in a corner the translucent colour
    // is laid twice.
    const QColor band(255, 200, 150, 150);
    if (left)
        p_painter->fillRect(QRectF(0, 0, inner.left(), h), band);
    if (right)
        p_painter->fillRect(QRectF(inner.right(), 0, w - inner.right(), h), band);
    if (top)
        p_painter->fillRect(QRectF(0, 0, w, inner.top()), band);
    if (bottom)
        p_painter->fillRect(QRectF(0, inner.bottom(), w, h - inner.bottom()), band);

    // Drawn after the bands to stay on top, at coordinates cut to whole pixels (12.7 becomes 12).
    // The painter keeps this pen afterwards.
    p_painter->setPen(QPen(QBrush(Qt::gray), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    if (left)
        p_painter->drawLine(int(inner.left()), 0, int(inner.left()), int(h));
    if (right)
        p_painter->drawLine(int(inner.right()), 0, int(inner.right()), int(h));
    if (top)
        p_painter->drawLine(0, int(inner.top()), int(w), int(inner.top()));
    if (bottom)
        p_painter->drawLine(0, int(inner.bottom()), int(w), int(inner.bottom()));
}
