#pragma once

#include "VyPDFInteractable.h"

#include <vypdf_annot.h>

#include <QRectF>

class QWidget;

// The on-page object of one form-field widget under the Hand (Editor)
// tool: eight grips around its Rect for resizing (Shift keeps a square,
// Ctrl the aspect the widget had when the drag began), moving, Delete and
// a context menu with "Remove" and "Properties". Geometry goes into the
// widget when a drag or move ends; every change is reported to the view.
class VyPDFAcroFormFieldInteractable : public VyPDFInteractable
{
    Q_OBJECT

public:
    VyPDFAcroFormFieldInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_widget, int p_page);

    VYPDF_ANNOTDICT widget() const { return m_widget; }
    QRectF pendingRect() const { return m_pendingRect; }

    // Places the eight grips around the rectangle (PDF user space), or
    // around the widget's Rect for a null one; none when the Rect cannot be
    // read.
    void rebuildHandles(const QRectF &p_rect = QRectF());
    // Writes a valid rectangle into the widget and rebuilds its appearance,
    // the grips and the view's form-fill state; false when nothing was
    // written.
    bool setRect(FPDF_DOCUMENT p_document, const QRectF &p_rect);
    // A type 2 report (extra infos value) to the view.
    void sendChangedReport(int p_value);
    void showContextMenu(QWidget *p_viewWidget, const QPoint &p_globalPos);

    void beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                         Qt::KeyboardModifiers p_modifiers) override;
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    bool isSelectable(int) const override { return true; }
    bool isMultiSelectable(int) const override { return false; }
    bool isActivatedByClick(bool) const override { return false; }
    bool isMovable() const override { return true; }
    bool isConfinedToPage() const override { return true; }
    bool isAvailableForTool(bool p_editorMode) const override { return p_editorMode; }
    QRectF boundingRect() const override;
    bool isSameObject(VyPDFInteractable *p_other) const override;
    void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;
    void applyReportExtraInfos(VyReportExtraInfos *p_infos) override;

public slots:
    void onDeleteRequest();
    void onEditPropertiesRequest();

private:
    // The widget's Rect, normalised; null when it cannot be read.
    QRectF widgetRect() const;

    VYPDF_ANNOTDICT m_widget;
    QPointF m_anchor;
    QRectF m_pendingRect;
};

// After a field was created or its Rect changed: its appearance refreshed
// through a form environment (combo and list boxes, the plain look).
void vyRefreshFieldAfterEdit(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_widget);
