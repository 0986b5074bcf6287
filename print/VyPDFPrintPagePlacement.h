#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPrinter;
class VyPDFPage;
class VyPDFPrintSettings;

// Where and how large one page lands on the paper of one printer. Lengths
// are in points with the origin at the paper's top-left corner; the "Px"
// fields are printer pixels (times the extra scale).
struct VyPDFPrintPagePlacement
{
    bool valid = false;
    double extraScale = 1.0;
    QPageLayout::Unit pageLayoutUnit = QPageLayout::Point;
    QSizeF fullPaperSizePortaitPts;
    QSizeF fullPaperSizeOrientedPts;
    QRectF fullPaperRectPortraitPts;
    QRectF fullPaperRectOrientedPts;
    QPageLayout::Orientation bestPaperOrientation = QPageLayout::Portrait;
    QMarginsF printerMarginsPts;
    QMarginsF pageMarginsPts;
    QMarginsF usedMarginsPts;
    QRectF printAreaRectPortraitPts;
    QRectF printAreaRectOrientedPts;
    QSizeF pdfPageSizePts;
    QSizeF pdfPageSizeRotatedPts;
    QSizeF pdfPageSizeScaledRotatedPts;
    QRectF pdfPagePositionedScaledRotatedRect;
    bool pageIsAutoRotated = false;
    double zoom = 1.0;
    QRectF clippingScaledRotatedCutoutPts;
    QPointF clippingDstPts;
    QRectF clippingScaledRotatedCutoutPx;
    QPointF clippingDstPx;
    double factorPt2Px = 0.0;
};

// The placement of p_page on the paper of p_printer (its page layout and
// resolution) under the settings. p_extraScale multiplies the pixel fields;
// p_diagnostics writes every field to the debug log. Without a printer or a
// page the result is not valid. Keeps no state: safe from any thread.
VyPDFPrintPagePlacement computePrintPagePlacement(const QPrinter *p_printer, const VyPDFPrintSettings &p_settings,
                                                  const VyPDFPage *p_page, double p_extraScale,
                                                  bool p_diagnostics = false);

// The same for a paper of p_layout printed at p_resolution dots per inch:
// the placement of a sheet whose orientation the printer has not taken yet.
VyPDFPrintPagePlacement computePrintPagePlacement(const QPageLayout &p_layout, int p_resolution,
                                                  const VyPDFPrintSettings &p_settings, const VyPDFPage *p_page,
                                                  double p_extraScale, bool p_diagnostics = false);

// The page layout's minimum margins in points.
QMarginsF printerMinimumMarginsPts(const QPageLayout &p_layout);

// Puts the printer into full-page mode with zero layout margins: the
// painter's origin is then the paper's top-left corner, as the placement
// expects. The margins the printer honours are the print area's business.
void preparePrinterForPlacement(QPrinter *p_printer);

// A length in a page layout unit converted to a length unit (convertLength's
// indices); units without a counterpart are returned unchanged.
double layoutUnitToLength(double p_value, QPageLayout::Unit p_unit, int p_toUnit);

// The portrait print area turned a quarter for landscape paper of the
// portrait paper width: the stored top margin becomes the left one, the right
// margin the top one, and so on.
QRectF turnPortraitRectToLandscape(const QRectF &p_portraitRect, double p_portraitPaperWidth);
