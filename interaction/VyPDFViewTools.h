#pragma once

#include "VyPDFTool.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

class VyPDFDocumentMagnifyView;
class VyPDFDocumentViewFormField;

// Tools 0 and 1: drag the view with the left button; every other pointer
// and key event goes first to the interaction manager (tool 1 also edits
// text boxes, images, form fields and signs), then to the form-fill
// environment once the form library provides it.
class VyPDFHandTool : public VyPDFTool
{
    Q_OBJECT

public:
    VyPDFHandTool(VyPDFDocumentView *p_view, int p_mode);
    int mode() const { return m_mode; }
    bool isDragging() const { return m_dragging; }

    void onActivated() override;
    void onDeactivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewTabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) override;
    void viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) override;
    void viewKeyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) override;
    void viewWheelEvent(VyPDFDocumentSingleView *p_view, QWheelEvent *p_event) override;
    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;

private:
    // The form-fill environment of the view's document, if it fills forms.
    VyPDFDocumentViewFormField *formField() const;
    // Hands an event nobody took to the form fields; they accept it when
    // they used it.
    template<typename Event>
    void forwardToForm(VyPDFDocumentSingleView *p_view, Event *p_event,
                       void (VyPDFDocumentViewFormField::*p_handler)(VyPDFDocumentSingleView *, Event *))
    {
        if (VyPDFDocumentViewFormField *form = formField()) {
            p_event->ignore();
            (form->*p_handler)(p_view, p_event);
        }
    }
    void clearAndRepaint(VyPDFDocumentSingleView *p_view);
    void endDrag();
    void applyCursor(VyPDFDocumentSingleView *p_view);

    bool m_dragging = false;
    QPoint m_dragStart;
    QPointF m_scrollAtStart;
    int m_mode;
};

// Tool 2: the dragged rectangle fills the view.
class VyPDFZoomToAreaTool : public VyPDFTool
{
    Q_OBJECT

public:
    explicit VyPDFZoomToAreaTool(VyPDFDocumentView *p_view);

    void onActivated() override;
    void onDeactivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;

private:
    bool m_selecting = false;
    QPoint m_start;
    QPoint m_current;
};

// Tools 31 to 33: an image of the whole view (mode 0), of a dragged
// rectangle (1) or of a dragged rectangle within one page (2) to the
// clipboard. Command 203200 saves it while it matches the view.
class VyPDFSnapshotViewToClipboardTool : public VyPDFTool
{
    Q_OBJECT

public:
    VyPDFSnapshotViewToClipboardTool(VyPDFDocumentView *p_view, int p_mode);
    int mode() const { return m_mode; }
    QImage snapshotImage() const { return m_lastImage; }
    QRect snapshotRect() const { return m_lastRect; }

    void onActivated() override;
    void onDeactivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    void viewChanged(VyPDFDocumentSingleView *p_view, unsigned p_flags) override;

private:
    void reset();
    void closeMessages();
    void setSaveEnabled(VyPDFDocumentView *p_view, bool p_on);
    bool take(VyPDFDocumentSingleView *p_view, const QRectF &p_rect);

    int m_mode;
    bool m_selecting = false;
    QPoint m_start;
    QPoint m_current;
    QImage m_lastImage;
    QRect m_lastRect;
};

// Tool 3: drives the floating magnifier window, following the pointer or,
// while the magnifier is locked, letting the user place and size its lens.
class VyPDFMagnifyWindowTool : public VyPDFTool
{
    Q_OBJECT

public:
    explicit VyPDFMagnifyWindowTool(VyPDFDocumentView *p_view);

    // The magnifier view of the window command 402 reports, or null.
    VyPDFDocumentMagnifyView *magnifyView() const;
    void syncCursor(VyPDFDocumentSingleView *p_view);

    void onActivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;

    // The part of the view the magnifier shows around a point (unrotated
    // page points) of a page.
    QRectF lensRect(VyPDFDocumentSingleView *p_view, VyPDFDocumentMagnifyView *p_magnifier, const QPointF &p_point,
                    int p_page) const;

private:
    void showWindow();
    void followPointer(VyPDFDocumentSingleView *p_view, VyPDFDocumentMagnifyView *p_magnifier, const QPointF &p_pos);

    QPointF m_pendingPoint;
    int m_pendingPage = -1;
    QPointF m_grabbedCornerCentre;
    int m_grabbedCorner = 0;
    QPointF m_resizeStartCorner;
    QPointF m_resizeStartPointer;
    double m_resizeStartZoom = 1.0;
    bool m_resizing = false;
};
