#pragma once

#include "VyPDFTool.h"

#include <QMetaType>
#include <QPointF>
#include <QString>

// What a measurement gives: lengths with their unit indices (0 km, 1 m,
// 2 cm, 3 mm, 4 mi, 5 yd, 6 ft, 7 in, 8 pt, 9 pica), the area and the two
// angles of a triangle in degrees. A value below 0 means none.
struct VyPDFMeasureResults
{
    double length = -1;
    int lengthUnit = 2;
    double width = -1;
    int widthUnit = 2;
    double height = -1;
    int heightUnit = 2;
    double area = -1;
    int areaUnit = 2;
    double angle1 = -1;
    double angle2 = -1;

    QString lengthText() const;
    QString widthText() const;
    QString heightText() const;
    QString areaText() const;
    QString angle1Text() const;
    QString angle2Text() const;
};
Q_DECLARE_METATYPE(VyPDFMeasureResults)

// The abbreviation of a result unit index; empty outside 0..9.
QString measureUnitAbbreviation(int p_unit);
// The result unit index of a unit of the six-unit list (m, cm, mm, in, pt,
// pica); -1 outside 0..5.
int measureUnitTableIndex(int p_unit);

// Measures distances (tool 4), right triangles (tool 5) and rectangles
// (tool 6) on the pages: two clicks, or a click and drag, span the figure,
// which then stays with its results until the next press starts another.
// The figure is an overlay; every paint publishes the results. Nothing is
// written into the document.
class VyPDFMeasureTool : public VyPDFTool
{
    Q_OBJECT

public:
    VyPDFMeasureTool(VyPDFDocumentView *p_documentView, int p_type);

    int type() const { return m_type; }
    void setScaleFromUnit(int p_unit);
    void setScaleFromValue(double p_value);
    void setScaleToUnit(int p_unit);
    void setScaleToValue(double p_value);
    void setScaleConversionActive(bool p_active);
    bool isScaleConversionActive() const { return m_scaleActive; }
    // Unit A of the six-unit list, unit B of the ten result units.
    int scaleFromUnit() const { return m_scaleFromUnit; }
    double scaleFromValue() const { return m_scaleFromValue; }
    int scaleToUnit() const { return m_scaleToUnit; }
    double scaleToValue() const { return m_scaleToValue; }
    void resetMeasurement();
    // The results of the figure spanned by P and Q with the right angle at
    // C (layout points).
    VyPDFMeasureResults computeResults(const QPointF &p_p, const QPointF &p_q, const QPointF &p_c) const;
    const VyPDFMeasureResults &results() const { return m_results; }

    static void drawDimension(QPainter *p_painter, const QPointF &p_from, const QPointF &p_to, int p_side,
                              const QString &p_label);
    static void drawAngle(QPainter *p_painter, const QPointF &p_vertex, const QPointF &p_leg1, const QPointF &p_leg2,
                          const QString &p_label);

    void onActivated() override;
    void onDeactivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;

signals:
    void sMeasureResultsChanged(const VyPDFMeasureResults &p_results);

private:
    void repaintCurrent();
    QPointF pointerPoint(VyPDFDocumentSingleView *p_view, const QPointF &p_widget, int *p_page) const;

    int m_type;
    bool m_firstSet = false;
    bool m_finished = false;
    int m_firstPage = -1;
    QPointF m_first;
    int m_secondPage = -1;
    QPointF m_second;
    // Where the press that set the first point was, in widget pixels.
    QPointF m_pressPos;
    bool m_scaleActive = false;
    double m_scaleFromValue = 1.0;
    int m_scaleFromUnit = 1;
    double m_scaleToValue = 1.0;
    int m_scaleToUnit = 2;
    VyPDFMeasureResults m_results;
};
