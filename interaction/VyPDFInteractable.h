#pragma once

#include "VyCursorDescription.h"

#include "VyPDFPage.h"

#include <fpdfview.h>

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QVariant>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class VyPDFDocumentSingleView;
class VyPDFDocumentView;
class VyReportExtraInfos;

// One grip of an interactable, in PDF user space of its page.
struct VyPDFInteractableHandle
{
    VyPDFInteractableHandle() = default;
    VyPDFInteractableHandle(const QPointF &p_position, const VyCursorSpec &p_cursor, int p_id, bool p_round,
                            int p_connection, double p_paintSize, double p_hitSize, bool p_visible, bool p_hitTestable,
                            bool p_confinedToPage)
        : position(p_position), cursor(p_cursor), id(p_id), round(p_round), connection(p_connection),
          paintSize(p_paintSize), hitSize(p_hitSize), visible(p_visible), hitTestable(p_hitTestable),
          confinedToPage(p_confinedToPage)
    { }

    QPointF position;
    QPointF widgetPosition; // of the last view that painted or hit-tested it
    VyCursorSpec cursor;
    int id = 0;
    bool round = false;
    int connection = 0; // bit 0 joined to the previous grip, bit 1 to the next
    double paintSize = 7;
    double hitSize = 9;
    bool visible = true;
    bool hitTestable = true;
    bool confinedToPage = true;
};

// The live counterpart of one editable object of a page: selection state,
// the cursor it wants, its grips and the state of a move or a grip drag.
// Interactables are made afresh for every hit test and report and compared
// with isSame, never by identity.
class VyPDFInteractable : public QObject
{
    Q_OBJECT

public:
    VyPDFInteractable(VyPDFDocumentView *p_documentView, int p_page);
    ~VyPDFInteractable() override;

    int state() const { return m_state; }
    void setState(int p_state, const QVariant &p_info);
    const VyCursorSpec &requiredCursor() const { return m_requiredCursor; }
    void setRequiredCursor(const VyCursorSpec &p_cursor);
    int page() const { return m_page; }
    VyPDFDocumentView *documentView() const { return m_documentView; }
    bool isMoving() const { return m_moving; }
    QPointF moveOffset() const { return m_moveOffset; }
    bool isHandleDragging() const { return m_handleDragging; }
    QList<VyPDFInteractableHandle> &handles() { return m_handles; }
    FPDF_DOCUMENT engineDocument() const;
    static bool isSame(VyPDFInteractable *p_a, VyPDFInteractable *p_b);
    // The grip pairs (indices) joined by lines: consecutive grips when the
    // first joins the next and the second the previous; with p_close also
    // the last and the first under the same rule.
    static QList<QPair<int, int>> handleConnections(const QList<VyPDFInteractableHandle> &p_handles, bool p_close);

    virtual void stateChanged(int p_oldState, int p_newState, const QVariant &p_info) { }
    virtual void beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                                 Qt::KeyboardModifiers p_modifiers)
    { }
    virtual void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                            const QPointF &p_startPosition, const QPointF &p_previousPosition,
                            Qt::KeyboardModifiers p_modifiers)
    { }
    virtual void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                               Qt::KeyboardModifiers p_modifiers)
    { }
    virtual bool isSelectable(int p_source) const = 0;
    virtual bool isMultiSelectable(int p_source) const = 0;
    virtual bool isActivatedByClick(bool p_editorMode) const = 0;
    virtual bool isMovable() const = 0;
    virtual bool isConfinedToPage() const = 0;
    virtual bool paintsHoverFrame() const { return false; }
    // Whether, once selected, a press anywhere inside its frame
    // (boundingRect) takes it, even where a hit test of it would miss (an
    // unfilled shape is hit on its outline only).
    virtual bool isGrabbedInsideFrame() const { return false; }
    virtual bool isAvailableForTool(bool p_editorMode) const = 0;
    virtual QRectF boundingRect() const = 0;
    virtual bool isSameObject(VyPDFInteractable *p_other) const { return p_other == this; }
    virtual VyCursorSpec hoverCursor(bool p_selected) const { return VyCursorSpec(QStringLiteral("interact")); }
    virtual void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView);
    virtual void mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView);
    virtual void mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) { }
    virtual void mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView);
    virtual void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView);
    virtual void tabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) { }
    virtual void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) { }
    virtual void keyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) { }
    virtual void prepareMove(VyPDFDocumentSingleView *p_view, const QPointF &p_pressPoint);
    virtual void beginMove(VyPDFDocumentSingleView *p_view, const QPointF &p_pressPoint);
    virtual void moveTo(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint);
    virtual void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint);
    virtual void activate(VyPDFDocumentSingleView *p_view) { }
    virtual void applyReportExtraInfos(VyReportExtraInfos *p_infos) { }
    // Writes back what the object is editing; the manager calls it before
    // a save and before the view closes.
    virtual void commit() { }

signals:
    void sRequiredCursorChanged(const VyCursorSpec &p_cursor);

protected:
    // The index of the first hit-testable grip under the widget point, -1.
    int handleAt(VyPDFDocumentSingleView *p_view, const QPointF &p_widgetPoint);
    // A right-button release not taken yet, in the current view, on this
    // primary object (its page, inside boundingRect): where its context
    // menu opens.
    bool isContextMenuRelease(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView);
    // On such a release: accepts it and runs a menu of one "Remove" (hint
    // "Del") at the pointer, keeping the primary selection alive while it
    // runs; true when "Remove" was chosen.
    bool runRemoveMenu(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView);

    bool m_connectHandles = true;
    bool m_closeHandleChain = false;
    bool m_frameVisible = true;
    int m_frameStyle = 0;

private:
    int m_state = 0;
    VyCursorSpec m_requiredCursor;
    VyPDFDocumentView *m_documentView;
    int m_page;
    // Its page stays loaded while the object lives: editors, text boxes
    // and images point into the page's objects and data.
    VyPDFPageKeeper m_pageKeeper;
    bool m_moving = false;
    QPointF m_moveOffset;
    bool m_handleDragging = false;
    int m_draggedHandle = -1;
    QPointF m_dragStartPosition;
    QList<VyPDFInteractableHandle> m_handles;
};
