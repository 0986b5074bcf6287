#pragma once

#include "VyCursorDescription.h"

#include <QList>
#include <QObject>
#include <QPointF>

class QAction;
class VyPDFDocumentSingleViewBase;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;
class VyPDFDocumentSingleView;
class VyPDFDocumentView;

// One tool of a document view. The tool manager keeps exactly one active;
// the single views hand it their pointer, wheel, key, paint and view-change
// events, each arriving not accepted. A tool accepts what it used. Every
// operation of the base does nothing.
class VyPDFTool : public QObject
{
    Q_OBJECT

public:
    VyPDFTool(int p_id, VyPDFDocumentView *p_documentView);
    ~VyPDFTool() override;

    int id() const { return m_id; }
    VyPDFDocumentView *documentView() const { return m_documentView; }
    VyPDFDocumentSingleView *currentSingleView() const { return m_currentSingleView; }
    bool isActive() const { return m_active; }

    // Only the manager calls it; an unchanged value does nothing.
    void setActive(bool p_active);
    // A null view and the current one are ignored.
    void setCurrentSingleView(VyPDFDocumentSingleView *p_view);
    // Forgets the view when it is the current one.
    void releaseSingleView(VyPDFDocumentSingleView *p_view);

    virtual void onActivated() { }
    virtual void onDeactivated() { }
    virtual void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) { }
    virtual QList<QAction *> &contextMenuActions() { return m_contextMenuActions; }
    virtual void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) { }
    virtual void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) { }
    virtual void viewLeaveEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) { }
    virtual void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) { }
    virtual void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) { }
    virtual void viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) { }
    virtual void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) { }
    virtual void viewWheelEvent(VyPDFDocumentSingleView *p_view, QWheelEvent *p_event) { }
    virtual void viewTabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) { }
    virtual void viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) { }
    virtual void viewKeyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) { }
    virtual void viewChanged(VyPDFDocumentSingleView *p_view, unsigned p_flags) { }

protected:
    // Sets the tool layer (1) of the view's cursor; a null view is ignored.
    static void setToolCursor(VyPDFDocumentSingleView *p_view, const VyCursorSpec &p_spec);

private:
    const int m_id;
    bool m_active = false;
    VyPDFDocumentView *const m_documentView;
    VyPDFDocumentSingleView *m_currentSingleView = nullptr;
    QList<QAction *> m_contextMenuActions;
};

// The widget point mapped into PDF user space of the page, moved onto the
// page's nearest edge when it lies outside: the drawing tools keep what they
// draw on the page they started on. p_clampedWidgetPoint (when given) gets
// the result in widget pixels: the widget point itself when it lies on the
// page, so that distances measured there stay exact.
QPointF clampPointToPage(VyPDFTool *p_tool, VyPDFDocumentSingleViewBase *p_view, int p_page,
                         const QPointF &p_widgetPoint, QPointF *p_clampedWidgetPoint = nullptr);

// A listener of tool changes that keeps formatting values for new objects.
// The tool manager owns the formattings.
class VyPDFToolFormatting
{
public:
    explicit VyPDFToolFormatting(VyPDFDocumentView *p_documentView) : m_documentView(p_documentView) { }
    virtual ~VyPDFToolFormatting();
    virtual void onActiveToolChanged(int p_oldId, int p_newId) { }
    virtual void onToolActivated(int p_id) { }
    VyPDFDocumentView *documentView() const { return m_documentView; }

private:
    VyPDFDocumentView *m_documentView;
};

// The headline level (1 to 6) with which tool 19 tags contents headlines.
class VyPDFTOCHeadlineToolFormatting : public VyPDFToolFormatting
{
public:
    using VyPDFToolFormatting::VyPDFToolFormatting;
    int level() const { return m_level; }
    // Other values are ignored.
    void setLevel(int p_level)
    {
        if (p_level >= 1 && p_level <= 6)
            m_level = p_level;
    }

private:
    int m_level = 1;
};
