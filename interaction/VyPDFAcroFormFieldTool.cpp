/*
 * Draws a form field by dragging on a page and turns the drag into a widget on release. A left
 * press fixes the page and the start point, moves update the end point, and paintOverlay shows the
 * band between the two. Both points are kept in PDF user space and tied to the page of the press.
 * On release createField builds the widget and reports it, and the tool then hands over to tool 1.
 * The drag state matters only between press and release; resetDrawing also drops it when the tool
 * or the current view changes.
 */
#include "VyPDFAcroFormFieldTool.h"

#include "VyPDFAcroFormFieldInteractable.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyReport.h"

#include <vypdf_field.h>

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Pairs of field type and tool id, searched in both directions, so a value may occur only once in
// its column.
const int FieldTools[][2] = {
        {VyPDFFieldType_PushButton, 37}, {VyPDFFieldType_CheckBox, 38}, {VyPDFFieldType_RadioButton, 39},
        {VyPDFFieldType_ListBox, 40},    {VyPDFFieldType_ComboBox, 41}, {VyPDFFieldType_TextField, 42},
};

double sign(double p_value)
{
    return p_value < 0 ? -1.0 : 1.0;
}

// Fields smaller than this along either side cannot be grabbed again.
constexpr double MinimumFieldSide = 1.0;

} // namespace

VyPDFAcroFormFieldTool::VyPDFAcroFormFieldTool(VyPDFDocumentView *p_view, int p_fieldType)
    : VyPDFTool(toolIdForFieldType(p_fieldType), p_view)
{ }

int VyPDFAcroFormFieldTool::toolIdForFieldType(int p_fieldType)
{
    for (const auto &entry : FieldTools)
        if (entry[0] == p_fieldType)
            return entry[1];
    // The table has no tool 255, so fieldTypeForToolId turns it into 0 and createField refuses to
    // make a field.
    return 255;
}

int VyPDFAcroFormFieldTool::fieldTypeForToolId(int p_toolId)
{
    for (const auto &entry : FieldTools)
        if (entry[1] == p_toolId)
            return entry[0];
    return 0;
}

void VyPDFAcroFormFieldTool::resetDrawing()
{
    m_drawing = false;
    // With -1 createField returns null until the next press sets a page.
    m_pageIndex = -1;
    m_start = QPointF();
    m_end = QPointF();
}

VYPDF_ANNOTDICT VyPDFAcroFormFieldTool::createField()
{
    const int type = fieldTypeForToolId(id());
    VyPDFDocumentView *view = documentView();
    VyPDFDocument *doc = view ? view->pdfDocument() : nullptr;
    FPDF_DOCUMENT engine = doc ? doc->handle() : nullptr;
    if (!type || !engine || m_pageIndex < 0)
        return nullptr;
    VyPDFEngineLocker lock;
    const QRectF rect = QRectF(m_start, m_end).normalized();
    // A plain click spans 0 by 0 and stops here, before the document has been touched.
    if (rect.width() < MinimumFieldSide || rect.height() < MinimumFieldSide)
        return nullptr;
    QSharedPointer<VyPDFPage> page = doc->page(m_pageIndex, true).toStrongRef();
    if (!page)
        return nullptr;
    VYPDF_ANNOTDICT widget = VyPDFField_Create(engine, m_pageIndex, type);
    if (!widget)
        return nullptr;
    // User space has y growing upwards while QRectF calls the smaller y its top, so the two are
    // swapped. A drag from (100, 700) to (200, 650) has top 650 and bottom 700, and gives left
    // 100, top 700, right 200, bottom 650.
    const FS_RECTF r {float(rect.left()), float(rect.bottom()), float(rect.right()), float(rect.top())};
    VyPDFField_SetRect(widget, &r);
    // The page counts its rotation in quarter turns and the widget takes degrees: 1 becomes 90.
    VyPDFField_SetRotation(widget, page->rotation() * 90);
    VyPDFField_BuildAppearance(engine, widget, 0);
    VyReport report(VyReportSource(VyReportSource::Tool, id()), VyReport::Added, VyReport::FormFields,
                    {new VyFPDFVyAcroFormFieldReportEntity(widget, m_pageIndex)});
    view->handleReport(&report);
    return widget;
}

void VyPDFAcroFormFieldTool::onActivated()
{
    resetDrawing();
    setToolCursor(currentSingleView(), VyCursorSpec(Qt::CrossCursor));
}

void VyPDFAcroFormFieldTool::onDeactivated()
{
    resetDrawing();
}

void VyPDFAcroFormFieldTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *, VyPDFDocumentSingleView *p_view)
{
    // A drag belongs to the view it began in; once that view is no longer current, isCurrent would
    // ignore its moves and its release.
    resetDrawing();
    if (isActive())
        setToolCursor(p_view, VyCursorSpec(Qt::CrossCursor));
}

void VyPDFAcroFormFieldTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event)
{
    if (p_event)
        setToolCursor(p_view, VyCursorSpec(Qt::CrossCursor));
}

void VyPDFAcroFormFieldTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrent(p_view) || p_event->button() != Qt::LeftButton)
        return;
    const int page = p_view->pageAtWidgetPos(p_event->localPos());
    if (page < 0)
        return;
    m_pageIndex = page;
    m_drawing = true;
    // Start and end coincide until the first move, so the band begins empty.
    m_start = m_end = clampPointToPage(this, p_view, page, p_event->localPos());
    p_event->accept();
}

void VyPDFAcroFormFieldTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrent(p_view) || !m_drawing || !(p_event->buttons() & Qt::LeftButton))
        return;
    m_end = clampPointToPage(this, p_view, m_pageIndex, p_event->localPos());
    if (p_event->modifiers() & Qt::ShiftModifier) {
        // The longer side is cut to the shorter one, keeping its direction. From (100, 100) to
        // (160, 70) dx is 60 and dy is -30, so the end becomes (130, 70). Shrinking towards the
        // start cannot push the point off the page.
        const double dx = m_end.x() - m_start.x(), dy = m_end.y() - m_start.y();
        if (std::fabs(dx) > std::fabs(dy))
            m_end.setX(m_start.x() + sign(dx) * std::fabs(dy));
        else if (std::fabs(dx) < std::fabs(dy))
            m_end.setY(m_start.y() + sign(dy) * std::fabs(dx));
    }
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFAcroFormFieldTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_painter || !isCurrent(p_view) || !m_drawing)
        return;
    int page = m_pageIndex;
    const QPointF a = p_view->mapPoint(m_start, PdfUserSpace, WidgetPx, &page);
    // mapPoint gets the page by pointer, so it is set again before the second point.
    page = m_pageIndex;
    const QPointF b = p_view->mapPoint(m_end, PdfUserSpace, WidgetPx, &page);
    const QRectF band = QRectF(a, b).normalized();
    const QPen kept = p_painter->pen();
    p_painter->fillRect(band, QColor(100, 150, 255, 100));
    p_painter->setPen(
            QPen(QBrush(QColor(100, 150, 255, 255), Qt::SolidPattern), 2, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin));
    p_painter->setBrush(Qt::NoBrush);
    p_painter->drawRect(band);
    p_painter->setPen(kept);
}

void VyPDFAcroFormFieldTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_event || !isCurrent(p_view) || !m_drawing)
        return;
    VyPDFEngineLocker lock;
    VYPDF_ANNOTDICT widget = createField();
    // Read before resetDrawing sets it to -1; the Select report below needs it.
    const int page = m_pageIndex;
    resetDrawing();
    setToolCursor(p_view, VyCursorSpec(Qt::CrossCursor));
    p_view->requestRepaint(true, false, nullptr);
    VyPDFDocumentView *view = documentView();
    if (widget && view) {
        // The tool changes before the Select report, because field objects are available only in
        // editor mode.
        if (VyPDFToolManager *tools = vyToolManager(view))
            tools->setActiveTool(1);
        vyRefreshFieldAfterEdit(view, widget);
        VyReport report(VyReportSource(VyReportSource::Tool, id()), VyReport::Select, VyReport::FormFields,
                        {new VyFPDFVyAcroFormFieldReportEntity(widget, page)});
        view->handleReport(&report);
    }
    p_event->accept();
}
