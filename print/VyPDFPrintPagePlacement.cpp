/*
 * Works out where a PDF page lands on a sheet and which part of it is visible. The calculation is
 * a chain: paper, margins, print area, automatic rotation, scale, position, clipping and finally
 * pixels, and each step reads fields filled by earlier ones, so their order matters. Margins and
 * print area are first computed on portrait paper and then turned for landscape. A printer has to
 * go through preparePrinterForPlacement for its painter to share the origin used here.
 */
#include "VyPDFPrintPagePlacement.h"

#include "VyGeometry.h"
#include "VyLengthUnits.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFPage.h"
#include "VyPDFPrintSettings.h"

#include <QDebug>
#include <QPrinter>

#include <cmath>

namespace {

// One line of the diagnostic dump: three spaces, the field name and its value.
template<typename T>
void dump(bool p_enabled, const char *p_name, const T &p_value)
{
    if (p_enabled)
        qDebug().nospace() << "   " << p_name << ": " << p_value;
}

} // namespace

// The layout reports its margins in its own unit, so each side is converted; 10 millimeters become
// about 28.35 points.
QMarginsF printerMinimumMarginsPts(const QPageLayout &p_layout)
{
    const QMarginsF minimum = p_layout.minimumMargins();
    const auto toPoints = [&](double p_value) {
        return layoutUnitToLength(p_value, p_layout.units(), VyLengthUnitPoint);
    };
    return QMarginsF(toPoints(minimum.left()), toPoints(minimum.top()), toPoints(minimum.right()),
                     toPoints(minimum.bottom()));
}

void preparePrinterForPlacement(QPrinter *p_printer)
{
    if (!p_printer)
        return;
    // Full-page mode comes first because a layout in standard mode rejects margins below the
    // printer's minimum, and zero usually is below it.
    p_printer->setFullPage(true);
    p_printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

double layoutUnitToLength(double p_value, QPageLayout::Unit p_unit, int p_toUnit)
{
    switch (p_unit) {
    case QPageLayout::Millimeter:
        return convertLength(p_value, VyLengthUnitMillimeter, p_toUnit);
    case QPageLayout::Point:
        return convertLength(p_value, VyLengthUnitPoint, p_toUnit);
    case QPageLayout::Inch:
        return convertLength(p_value, VyLengthUnitInch, p_toUnit);
    case QPageLayout::Pica:
        return convertLength(p_value, VyLengthUnitPica, p_toUnit);
    // A didot is taken as 0.375 millimeters and a cicero as 12 of them, 4.5 millimeters, because
    // these two units are converted by way of millimeters.
    case QPageLayout::Didot:
        return convertLength(p_value * 0.375, VyLengthUnitMillimeter, p_toUnit);
    case QPageLayout::Cicero:
        return convertLength(p_value * 4.5, VyLengthUnitMillimeter, p_toUnit);
    }
    // The six units of QPageLayout are handled above, so only a value outside the enum gets here.
    return p_value;
}

// On paper of 595 by 842 with margins of left 10, top 20, right 30 and bottom 40, the portrait
// area is 555 by 782 at (10, 20). Its right edge is 565, so the result is 782 by 555 at (20, 595 -
// 565 = 30).
QRectF turnPortraitRectToLandscape(const QRectF &p_portraitRect, double p_portraitPaperWidth)
{
    return QRectF(p_portraitRect.top(), p_portraitPaperWidth - p_portraitRect.right(), p_portraitRect.height(),
                  p_portraitRect.width());
}

VyPDFPrintPagePlacement computePrintPagePlacement(const QPrinter *p_printer, const VyPDFPrintSettings &p_settings,
                                                  const VyPDFPage *p_page, double p_extraScale, bool p_diagnostics)
{
    // A default placement has valid set to false, so callers have to check that field before they
    // use the numbers.
    if (!p_printer)
        return VyPDFPrintPagePlacement();
    return computePrintPagePlacement(p_printer->pageLayout(), p_printer->resolution(), p_settings, p_page, p_extraScale,
                                     p_diagnostics);
}

VyPDFPrintPagePlacement computePrintPagePlacement(const QPageLayout &p_layout, int p_resolution,
                                                  const VyPDFPrintSettings &p_settings, const VyPDFPage *p_page,
                                                  double p_extraScale, bool p_diagnostics)
{
    VyPDFPrintPagePlacement r;
    if (!p_page)
        return r;
    const bool d = p_diagnostics;
    const QPageLayout &layout = p_layout;

    // Tells only that there was a page to place. The visible part can still be empty.
    r.valid = true;
    r.extraScale = p_extraScale;
    dump(d, "extraScale", r.extraScale);
    r.pageLayoutUnit = layout.units();
    dump(d, "pageLayoutUnit", int(r.pageLayoutUnit));

    // Paper.
    r.fullPaperSizePortaitPts = QSizeF(layout.pageSize().sizePoints());
    dump(d, "fullPaperSizePortaitPts", r.fullPaperSizePortaitPts);
    // The settings decide the orientation, if need be from the page's own shape. The orientation
    // in the layout is not consulted.
    const bool landscape = p_settings.isLandscape(p_page);
    r.fullPaperSizeOrientedPts = landscape ? r.fullPaperSizePortaitPts.transposed() : r.fullPaperSizePortaitPts;
    dump(d, "fullPaperSizeOrientedPts", r.fullPaperSizeOrientedPts);
    r.fullPaperRectPortraitPts = QRectF(QPointF(0, 0), r.fullPaperSizePortaitPts);
    dump(d, "fullPaperRectPortraitPts", r.fullPaperRectPortraitPts);
    r.fullPaperRectOrientedPts = QRectF(QPointF(0, 0), r.fullPaperSizeOrientedPts);
    dump(d, "fullPaperRectOrientedPts", r.fullPaperRectOrientedPts);
    r.bestPaperOrientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    dump(d, "bestPaperOrientation", int(r.bestPaperOrientation));

    // Margins.
    r.printerMarginsPts = printerMinimumMarginsPts(layout);
    dump(d, "printerMarginsPts", r.printerMarginsPts);
    r.pageMarginsPts = p_settings.margins();
    dump(d, "pageMarginsPts", r.pageMarginsPts);
    switch (p_settings.area()) {
    case 1:
        r.usedMarginsPts = r.printerMarginsPts;
        break;
    case 2:
        r.usedMarginsPts = r.pageMarginsPts;
        break;
    default:
        r.usedMarginsPts = QMarginsF();
        break;
    }
    // Both kinds of margins are treated as portrait here, so the limit is the portrait size even
    // for a landscape sheet.
    r.usedMarginsPts = clampMarginsToSize(r.usedMarginsPts, r.fullPaperSizePortaitPts);
    dump(d, "usedMarginsPts", r.usedMarginsPts);

    // Print area.
    r.printAreaRectPortraitPts = r.fullPaperRectPortraitPts.marginsRemoved(r.usedMarginsPts);
    dump(d, "printAreaRectPortraitPts", r.printAreaRectPortraitPts);
    r.printAreaRectOrientedPts =
            landscape ? turnPortraitRectToLandscape(r.printAreaRectPortraitPts, r.fullPaperSizePortaitPts.width())
                      : r.printAreaRectPortraitPts;
    dump(d, "printAreaRectOrientedPts", r.printAreaRectOrientedPts);

    // Automatic rotation.
    r.pdfPageSizePts = QSizeF(p_page->widthPt(), p_page->heightPt());
    dump(d, "pdfPageSizePts", r.pdfPageSizePts);
    r.pdfPageSizeRotatedPts = r.pdfPageSizePts;
    r.pageIsAutoRotated = false;
    if (p_settings.autoRotate()) {
        const double a = r.printAreaRectOrientedPts.width() / r.printAreaRectOrientedPts.height();
        const double p = r.pdfPageSizePts.width() / r.pdfPageSizePts.height();
        // Rotates when one of the two is upright and the other is not; a square counts as wide. A
        // print area of 842 by 595 (1.42) and a page of 595 by 842 (0.71) differ, so the page is
        // turned.
        if ((a >= 1.0 && p < 1.0) || (a < 1.0 && p >= 1.0)) {
            r.pageIsAutoRotated = true;
            // Width and height swap and lose their fractions: 595.28 by 841.89 becomes 841 by 595.
            // A page that is not rotated keeps its fractions.
            r.pdfPageSizeRotatedPts =
                    QSizeF(std::trunc(r.pdfPageSizePts.height()), std::trunc(r.pdfPageSizePts.width()));
        }
    }
    dump(d, "pdfPageSizeRotatedPts", r.pdfPageSizeRotatedPts);

    // Scale.
    r.zoom = 1.0;
    const int scaleMode = p_settings.scaleMode();
    // Mode 3 takes the user's factor, modes 1 and 2 fit the page to the print area, and other
    // values leave the page at its own size. The width check keeps the division below away from
    // zero.
    if (scaleMode == 3) {
        r.zoom = p_settings.userScale();
    } else if ((scaleMode == 1 || scaleMode == 2) && r.pdfPageSizeRotatedPts.width() > 0.0) {
        const QRectF fitted =
                fitRect(QRectF(QPointF(0, 0), r.pdfPageSizeRotatedPts), r.printAreaRectOrientedPts, 1, scaleMode == 1);
        // The width alone gives the zoom, which is then applied to both directions. A page 600
        // points wide fitted to 300 gives 0.5.
        r.zoom = fitted.width() / r.pdfPageSizeRotatedPts.width();
    }
    dump(d, "zoom", r.zoom);

    // Position.
    r.pdfPageSizeScaledRotatedPts = r.pdfPageSizeRotatedPts * r.zoom;
    dump(d, "pdfPageSizeScaledRotatedPts", r.pdfPageSizeScaledRotatedPts);
    const QSizeF scaled = r.pdfPageSizeScaledRotatedPts;
    const QRectF &area = r.printAreaRectOrientedPts;
    // A page larger than the area hangs over on both sides when centered: 800 points in an area
    // from 0 to 600 start at -100. Without centering it hangs over at the right and the bottom
    // only.
    if (p_settings.autoCenter()) {
        r.pdfPagePositionedScaledRotatedRect =
                QRectF(area.center().x() - scaled.width() * 0.5, area.center().y() - scaled.height() * 0.5,
                       scaled.width(), scaled.height());
    } else {
        r.pdfPagePositionedScaledRotatedRect = QRectF(area.topLeft(), scaled);
    }
    dump(d, "pdfPagePositionedScaledRotatedRect", r.pdfPagePositionedScaledRotatedRect);
    dump(d, "pageIsAutoRotated", r.pageIsAutoRotated);

    // The part of the page that lands on the paper.
    const QRectF visible =
            r.pdfPagePositionedScaledRotatedRect.intersected(r.fullPaperRectOrientedPts.intersected(area));
    r.clippingDstPts = visible.topLeft();
    // The same rectangle measured from the corner of the scaled page instead of the paper. For a
    // page starting at -100 and visible from 0 to 600, the cutout starts at 100 and is 600 wide.
    // Without any overlap it has no size.
    r.clippingScaledRotatedCutoutPts = visible.translated(-r.pdfPagePositionedScaledRotatedRect.topLeft());
    dump(d, "clippingScaledRotatedCutoutPts", r.clippingScaledRotatedCutoutPts);
    dump(d, "clippingDstPts", r.clippingDstPts);

    // Printer pixels.
    r.factorPt2Px = p_resolution * 0.013888888888888888 * r.extraScale;
    const QRectF &cut = r.clippingScaledRotatedCutoutPts;
    r.clippingScaledRotatedCutoutPx = QRectF(cut.x() * r.factorPt2Px, cut.y() * r.factorPt2Px,
                                             cut.width() * r.factorPt2Px, cut.height() * r.factorPt2Px);
    dump(d, "clippingScaledRotatedCutoutPx", r.clippingScaledRotatedCutoutPx);
    // The pixel fields keep their fractions; rounding is left to the code that paints.
    r.clippingDstPx = r.clippingDstPts * r.factorPt2Px;
    dump(d, "clippingDstPx", r.clippingDstPx);
    dump(d, "factorPt2Px", r.factorPt2Px);
    return r;
}
