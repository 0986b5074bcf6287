/*
 * Measures a line, a right triangle or a rectangle that the user spans on the pages with the
 * mouse. The mouse handlers only store two points, each with its page, and ask for a repaint;
 * paintOverlay then maps them, lets computeResults do the arithmetic in layout points, publishes
 * the outcome and draws the figure in widget pixels. Two flags carry the state: no first point,
 * second point following the pointer, finished. Figures are therefore measured by painting alone,
 * and resetMeasurement withdraws them.
 */
#include "VyPDFMeasureTool.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFViewEnv.h"

#include "VyGeometry.h"
#include "VyHelpers.h"

#include "VyLengthUnits.h"
#include "VyPDFConversionUtils.h"
#include "VySettings.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
QString numberText(double p_value, int p_decimals)
{
    return formatNumber(p_value, 'h', p_decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString lengthWithUnit(double p_value, int p_unit)
{
    if (p_value < 0)
        return QString();
    return QStringLiteral("%1 %2").arg(numberText(p_value, 4), measureUnitAbbreviation(p_unit));
}

QString angleText(double p_value)
{
    return p_value < 0 ? QString() : QStringLiteral("%1 °").arg(numberText(p_value, 3));
}

QPointF unitVector(const QPointF &p_vector)
{
    const double l = std::hypot(p_vector.x(), p_vector.y());
    return l > 0 ? p_vector / l : QPointF();
}
} // namespace

QString VyPDFMeasureResults::lengthText() const
{
    return lengthWithUnit(length, lengthUnit);
}

QString VyPDFMeasureResults::widthText() const
{
    return lengthWithUnit(width, widthUnit);
}

QString VyPDFMeasureResults::heightText() const
{
    return lengthWithUnit(height, heightUnit);
}

QString VyPDFMeasureResults::areaText() const
{
    if (area < 0)
        return QString();
    return QStringLiteral("%1 %2%3").arg(numberText(area, 4), measureUnitAbbreviation(areaUnit), QStringLiteral("²"));
}

QString VyPDFMeasureResults::angle1Text() const
{
    return angleText(angle1);
}

QString VyPDFMeasureResults::angle2Text() const
{
    return angleText(angle2);
}

QString measureUnitAbbreviation(int p_unit)
{
    static const char *const names[] = {"km", "m", "cm", "mm", "mi", "yd", "ft", "in", "pt", "pica"};
    return p_unit >= 0 && p_unit < 10 ? QString::fromLatin1(names[p_unit]) : QString();
}

int measureUnitTableIndex(int p_unit)
{
    // Positions follow the six-unit list: 3 (in) gives 7, the place of "in" among the ten names
    // above.
    static const int table[] = {1, 2, 3, 7, 8, 9};
    return p_unit >= 0 && p_unit < 6 ? table[p_unit] : -1;
}

VyPDFMeasureTool::VyPDFMeasureTool(VyPDFDocumentView *p_documentView, int p_type)
    : VyPDFTool(4 + p_type, p_documentView), m_type(p_type)
{
    // Registered by name so that the results can also travel through queued connections.
    qRegisterMetaType<VyPDFMeasureResults>("VyPDFMeasureResults");
}

void VyPDFMeasureTool::repaintCurrent()
{
    if (currentSingleView())
        currentSingleView()->requestRepaint(false, false, nullptr);
}

void VyPDFMeasureTool::setScaleFromUnit(int p_unit)
{
    m_scaleFromUnit = p_unit;
    repaintCurrent();
}

void VyPDFMeasureTool::setScaleFromValue(double p_value)
{
    m_scaleFromValue = p_value;
    repaintCurrent();
}

void VyPDFMeasureTool::setScaleToUnit(int p_unit)
{
    m_scaleToUnit = p_unit;
    repaintCurrent();
}

void VyPDFMeasureTool::setScaleToValue(double p_value)
{
    m_scaleToValue = p_value;
    repaintCurrent();
}

void VyPDFMeasureTool::setScaleConversionActive(bool p_active)
{
    m_scaleActive = p_active;
    repaintCurrent();
}

// Goes back to the state without a first point and publishes results of -1, so that listeners can
// clear their display. It asks for no repaint itself; onCurrentSingleViewChanged does that for
// both views.
void VyPDFMeasureTool::resetMeasurement()
{
    m_firstSet = m_finished = false;
    m_firstPage = m_secondPage = -1;
    m_first = m_second = QPointF();
    m_results = VyPDFMeasureResults();
    emit sMeasureResultsChanged(m_results);
}

VyPDFMeasureResults VyPDFMeasureTool::computeResults(const QPointF &p_p, const QPointF &p_q, const QPointF &p_c) const
{
    VyPDFMeasureResults r;
    int u = vyAppSettings() ? vyAppSettings()->value(QStringLiteral("measure/unit")).toInt() : 1;
    // An index outside the six-unit list falls back to centimetres, the same as having no settings
    // object.
    if (u < 0 || u > 5)
        u = 1;
    // A scale from 0 (or a broken one) has no meaning: no results rather
    // than infinities.
    if (m_scaleActive
        && (!(m_scaleFromValue > 0) || !std::isfinite(m_scaleFromValue) || !std::isfinite(m_scaleToValue)
            || m_scaleFromUnit < 0 || m_scaleFromUnit > 5 || m_scaleToUnit < 0 || m_scaleToUnit > 9))
        return r;
    // Two unit lists meet here: u and m_scaleFromUnit index the six-unit list, m_scaleToUnit and
    // the reported unit the ten result units. With a scale of 1 cm to 5 m, 2 cm on paper give 2 *
    // 5 / 1 = 10 m.
    auto convert = [&](double p_points, int *p_unit) {
        const double inUnit = convertLength(p_points, VyLengthUnitPoint, u);
        if (!m_scaleActive) {
            *p_unit = measureUnitTableIndex(u);
            return inUnit;
        }
        // The measured length on paper, in the from unit, stands for
        // to value / from value of the to unit.
        *p_unit = m_scaleToUnit;
        return convertLength(inUnit, u, m_scaleFromUnit) * m_scaleToValue / m_scaleFromValue;
    };
    r.length = convert(QLineF(p_p, p_q).length(), &r.lengthUnit);
    r.width = convert(std::abs(p_p.x() - p_q.x()), &r.widthUnit);
    r.height = convert(std::abs(p_p.y() - p_q.y()), &r.heightUnit);
    // Both sides leave convert in one unit, so the product is in that unit squared and a scale
    // counts twice: at 1 cm to 5 m, 2 cm by 3 cm give 10 m * 15 m = 150 m².
    r.area = r.width * r.height;
    r.areaUnit = r.widthUnit;
    // A plain difference of directions is enough only while neither pair of legs straddles the 0
    // degree direction; paintOverlay sees to that by passing the upper point as P. For P (0,0), Q
    // (30,40), C (0,40) the directions from P are about 306.9 and 270, so angle1 is 36.9, and
    // angle2 is 180 - 126.9 = 53.1.
    r.angle1 = std::abs(QLineF(p_p, p_q).angle() - QLineF(p_p, p_c).angle());
    r.angle2 = std::abs(QLineF(p_q, p_p).angle() - QLineF(p_q, p_c).angle());
    return r;
}

QPointF VyPDFMeasureTool::pointerPoint(VyPDFDocumentSingleView *p_view, const QPointF &p_widget, int *p_page) const
{
    *p_page = -1;
    return p_view->mapPoint(p_widget, WidgetPx, UnrotatedPagePt, p_page, true);
}

void VyPDFMeasureTool::onActivated()
{
    setToolCursor(currentSingleView(), VyCursorSpec(Qt::CrossCursor));
}

void VyPDFMeasureTool::onDeactivated()
{
    resetMeasurement();
}

void VyPDFMeasureTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view)
{
    // Done before the test for the active tool, so that an inactive one does not keep points taken
    // in the old view either.
    resetMeasurement();
    if (!isActive())
        return;
    if (p_previous)
        p_previous->requestRepaint(false, false, nullptr);
    if (p_view) {
        p_view->requestRepaint(false, false, nullptr);
        setToolCursor(p_view, VyCursorSpec(Qt::CrossCursor));
    }
}

void VyPDFMeasureTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *)
{
    setToolCursor(p_view, VyCursorSpec(Qt::CrossCursor));
}

void VyPDFMeasureTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || p_view != currentSingleView() || p_event->button() != Qt::LeftButton)
        return;
    // The second press of a double click comes here again (the view runs
    // the press path for it): it is the same click.
    if (p_event->type() == QEvent::MouseButtonDblClick) {
        // A double click thus leaves the figure open instead of finishing it with no extent.
        p_event->accept();
        return;
    }
    int page = -1;
    const QPointF point = pointerPoint(p_view, p_event->localPos(), &page);
    // Second click of the click-and-click way; the release that follows finds m_finished set and
    // does nothing.
    if (m_firstSet && !m_finished) {
        m_second = point;
        m_secondPage = page;
        m_finished = true;
    } else {
        // At rest, or after a finished measurement: this press starts the
        // next one. The results of the last stay published until the new
        // figure spans something (every paint of it publishes its own).
        m_first = m_second = point;
        m_firstPage = m_secondPage = page;
        m_firstSet = true;
        m_finished = false;
        m_pressPos = p_event->localPos();
    }
    p_view->requestRepaint(false, false, nullptr);
    setToolCursor(p_view, VyCursorSpec(Qt::CrossCursor));
    p_event->accept();
}

void VyPDFMeasureTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || p_view != currentSingleView() || p_event->button() != Qt::LeftButton || !m_firstSet
        || m_finished)
        return;
    // Click and drag: a release away from the press that set the first
    // point ends the figure there; a click leaves it following the pointer
    // up to the second click.
    if ((p_event->localPos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Takes the release position as the end point, with the Ctrl snapping included. It has to run
    // before m_finished is set, because the move handler ignores a finished figure.
    viewMouseMoveEvent(p_view, p_event);
    m_finished = true;
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFMeasureTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // No button is asked for: after a plain click the second point follows the pointer with the
    // button up.
    if (!p_view || !p_event || p_view != currentSingleView() || !m_firstSet || m_finished)
        return;
    int page = -1;
    m_second = pointerPoint(p_view, p_event->localPos(), &page);
    m_secondPage = page;
    // Ctrl turns the line about its first point to the nearest multiple of 10 degrees and keeps
    // its length: 37 becomes 40. This happens in layout points, the space shared by two points
    // that may lie on different pages.
    if (p_event->modifiers() & Qt::ControlModifier) {
        int firstPage = m_firstPage, secondPage = m_secondPage;
        const QPointF a = p_view->mapPoint(m_first, UnrotatedPagePt, LayoutPt, &firstPage);
        const QPointF b = p_view->mapPoint(m_second, UnrotatedPagePt, LayoutPt, &secondPage);
        QLineF line(a, b);
        line.setAngle(qRound(line.angle() / 10) * 10);
        // mapPoint gets the page by pointer, so it works on copies here, and this one is set anew
        // before mapping back to the page the pointer is on.
        secondPage = m_secondPage;
        m_second = p_view->mapPoint(line.p2(), LayoutPt, UnrotatedPagePt, &secondPage);
    }
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

// Draws a dimension line parallel to the measured one. Side 1 lies to the left when going from
// p_from to p_to on screen, -1 to the right. From (0,0) to (100,0) with side 1, the end lines
// reach up to y = -30, the dimension line runs at y = -25 and the arrowheads are 6 long and 6
// wide.
void VyPDFMeasureTool::drawDimension(QPainter *p_painter, const QPointF &p_from, const QPointF &p_to, int p_side,
                                     const QString &p_label)
{
    const QLineF line(p_from, p_to);
    const double length = line.length();
    if (!(length > 0))
        return;
    const QPointF e = unitVector(p_to - p_from);
    const QPointF n = unitVector(line.normalVector().p2() - line.p1());
    const double s = p_side;
    p_painter->drawLine(p_from, p_from + 30 * s * n);
    p_painter->drawLine(p_to, p_to + 30 * s * n);
    const QPointF f2 = p_from + 25 * s * n, t2 = p_to + 25 * s * n;
    p_painter->drawLine(f2, t2);
    const QBrush brush(p_painter->pen().color());
    QPainterPath arrows;
    arrows.addPolygon(QPolygonF({f2, p_from + 22 * s * n + 6 * e, p_from + 28 * s * n + 6 * e}));
    arrows.closeSubpath();
    arrows.addPolygon(QPolygonF({t2, p_to + 22 * s * n - 6 * e, p_to + 28 * s * n - 6 * e}));
    arrows.closeSubpath();
    p_painter->fillPath(arrows, brush);
    const QFontMetricsF metrics(p_painter->font());
    const double width = metrics.horizontalAdvance(p_label);
    // A label wider than the line is left out; the lines and arrowheads stay.
    if (length <= width)
        return;
    // Keeps the label from standing upside down: a line at 135 degrees gives 315, so the text is
    // turned 45 degrees clockwise and still reads from left to right.
    double a = std::fmod(line.angle(), 180.0);
    if (a > 90)
        a += 180;
    p_painter->save();
    p_painter->translate((f2 + t2) / 2);
    p_painter->rotate(-a);
    p_painter->drawText(QPointF(-width / 2, -0.3 * metrics.height()), p_label);
    p_painter->restore();
}

// Marks the angle between two legs with an arc of radius 30 and a label across the bisector. Only
// differences above 0 and below 90 degrees are drawn, so legs on either side of the 0 degree
// direction, such as 350 and 10, give nothing.
void VyPDFMeasureTool::drawAngle(QPainter *p_painter, const QPointF &p_vertex, const QPointF &p_leg1,
                                 const QPointF &p_leg2, const QString &p_label)
{
    const double a1 = QLineF(p_vertex, p_leg1).angle();
    const double a2 = QLineF(p_vertex, p_leg2).angle();
    const double d = std::abs(a1 - a2);
    if (!(d > 0 && d < 90))
        return;
    const QRectF square(p_vertex - QPointF(30, 30), QSizeF(60, 60));
    // drawArc counts in sixteenths of a degree, counter-clockwise when positive; the span a2 - a1
    // sweeps from the first leg to the second.
    p_painter->drawArc(square, qRound(a1 * 16), qRound(-(a1 - a2) * 16));
    const double bisector = (a1 + a2) / 2;
    // Qt's angles run counter-clockwise with y pointing down.
    const QPointF b(std::cos(bisector * M_PI / 180), -std::sin(bisector * M_PI / 180));
    // From 45 degrees on the label fits inside the angle, beyond the arc; a narrower one gets it
    // behind the vertex, joined by the short line drawn below.
    const double m = d >= 45 ? 40 : -20;
    const QFontMetricsF metrics(p_painter->font());
    p_painter->save();
    p_painter->translate(p_vertex + m * b);
    p_painter->rotate(90 - std::fmod(bisector, 180.0));
    p_painter->drawText(QPointF(-metrics.horizontalAdvance(p_label) / 2, metrics.height() / 2), p_label);
    p_painter->restore();
    if (d < 45) {
        const QPointF from = p_vertex - 10 * b, to = p_vertex + 20 * b;
        p_painter->drawLine(from, to);
        const QBrush brush(p_painter->pen().color());
        p_painter->fillRect(QRectF(from - QPointF(2, 2), QSizeF(4, 4)), brush);
        p_painter->fillRect(QRectF(to - QPointF(2, 2), QSizeF(4, 4)), brush);
    }
}

void VyPDFMeasureTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || !p_painter || p_view != currentSingleView() || !m_firstSet)
        return;
    int firstPage = m_firstPage, secondPage = m_secondPage;
    QPointF a = p_view->mapPoint(m_first, UnrotatedPagePt, LayoutPt, &firstPage);
    QPointF b = p_view->mapPoint(m_second, UnrotatedPagePt, LayoutPt, &secondPage);
    if (a == b)
        return;
    // Set again because the first two calls may have changed the copies.
    firstPage = m_firstPage;
    secondPage = m_secondPage;
    QPointF u = p_view->mapPoint(m_first, UnrotatedPagePt, WidgetPx, &firstPage);
    QPointF d = p_view->mapPoint(m_second, UnrotatedPagePt, WidgetPx, &secondPage);
    // Makes the upper point on screen the first one. Both pairs are swapped together, so that a
    // and u remain the same point; the corner, the angles and the sides of the dimension lines all
    // rely on this order.
    if (u.y() > d.y()) {
        std::swap(u, d);
        std::swap(a, b);
    }
    const QPointF c(a.x(), b.y());
    m_results = computeResults(a, b, c);
    emit sMeasureResultsChanged(m_results);

    p_painter->save();
    const QColor figure(100, 150, 255);
    p_painter->setPen(QPen(QBrush(figure), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QPointF corner(u.x(), d.y());
    if (m_type == 0 || m_type == 1) {
        p_painter->drawLine(u, d);
        if (m_type == 1) {
            p_painter->drawLine(u, corner);
            p_painter->drawLine(corner, d);
        }
    } else {
        QColor fill = figure;
        fill.setAlpha(50);
        const QRectF rect = QRectF(u, d).normalized();
        p_painter->fillRect(rect, fill);
        p_painter->setBrush(Qt::NoBrush);
        p_painter->drawRect(rect);
    }
    p_painter->setPen(QPen(QBrush(QColor(255, 150, 50)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Chosen so that the dimension lines fall outside the figure: with the upper point on the
    // right the corner is at the lower right, so the legs get side 1 and the slanted line -1, away
    // from the corner.
    const int s = u.x() > d.x() ? 1 : -1;
    if (m_type == 0 || m_type == 1) {
        drawDimension(p_painter, u, d, -s, m_results.lengthText());
        const double angle = QLineF(a, b).angle();
        // Along an axis the triangle collapses into a line, so the legs and angles get no labels.
        bool axisParallel = false;
        for (double axis : {0.0, 90.0, 180.0, 270.0})
            axisParallel = axisParallel || fuzzyEqual(angle, axis, 5);
        if (m_type == 1 && !axisParallel) {
            drawDimension(p_painter, u, corner, s, m_results.heightText());
            drawDimension(p_painter, corner, d, s, m_results.widthText());
            drawAngle(p_painter, u, d, corner, m_results.angle1Text());
            drawAngle(p_painter, d, u, corner, m_results.angle2Text());
        }
    } else {
        if (std::abs(u.y() - d.y()) > 1e-9)
            drawDimension(p_painter, u, corner, s, m_results.heightText());
        if (std::abs(u.x() - d.x()) > 1e-9)
            drawDimension(p_painter, corner, d, s, m_results.widthText());
        const QRectF rect = QRectF(u, d).normalized();
        const QFontMetricsF metrics(p_painter->font());
        const QString text = m_results.areaText();
        const double w = metrics.horizontalAdvance(text), h = metrics.height();
        // The area is written only where it fits inside the rectangle both ways.
        if (w < rect.width() && h < rect.height())
            p_painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    p_painter->restore();
}
