#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>

class QLabel;
class QPainter;
class QPixmap;
class QWidget;
class VySettings;

// The application's settings store; null without one.
VySettings *printSettingsStore();
// The user's length unit ("measure/unit"), centimetres without a store.
int printLengthUnit();
// "%1 %3 x %2 %3": a size in points shown in the user's length unit.
QString printSizeText(const QSizeF &p_sizePts);

// Shows a freshly drawn preview pixmap in its label: hidden when null, else
// at its own size centred in the area inset by 5 pixels.
void showPreviewPixmap(QLabel *p_label, const QPixmap &p_pixmap, const QWidget *p_area);

// Draws the margins a sheet leaves unprinted over a drawing of the sheet:
// translucent orange bands and grey dashed lines along the print area's
// edges, on the sides whose margin is not 0. The paper size and margins are
// given for portrait paper in the drawing's pixels; with p_landscape the
// sheet is turned as the print placement turns it. Nothing when all margins
// are 0.
void drawPrintMarginBands(QPainter *p_painter, const QSizeF &p_portraitPaper, const QMarginsF &p_margins,
                          bool p_landscape);
