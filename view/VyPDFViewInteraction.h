#pragma once

#include "VyCursorSpec.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;
class VyPDFDocumentSingleView;
class VyPDFDocumentView;

// What a document view owns of the tools, the interactables and the comment
// pop-ups. The view is below the library that builds them, so it holds them
// through this interface; that library registers the factory that makes the
// implementation for each new document view (setFactory). Without a factory
// the view works without tools.
//
// The single views hand their events here in their order: mouse press, move
// and release go to the comment pop-ups and then, while still not accepted,
// to the active tool; painting runs the tool's overlay and then the pop-ups.
class VyPDFViewInteraction : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<VyPDFViewInteraction>(VyPDFDocumentView *p_view)>;
    static void setFactory(const Factory &p_factory);
    static std::unique_ptr<VyPDFViewInteraction> create(VyPDFDocumentView *p_view);

    explicit VyPDFViewInteraction(QObject *p_parent = nullptr) : QObject(p_parent) { }
    ~VyPDFViewInteraction() override;

    // Called once the view is built: activates the first tool.
    virtual void start() = 0;
    // The focused single view changed.
    virtual void setCurrentSingleView(VyPDFDocumentSingleView *p_view) = 0;
    // The single view goes away.
    virtual void releaseSingleView(VyPDFDocumentSingleView *p_view) = 0;

    // The active tool's id, -1 without one.
    virtual int activeToolId() const = 0;
    virtual void setActiveTool(int p_id) = 0;
    // The context-menu entries of a tool.
    virtual QList<QAction *> contextMenuActions(int p_toolId) const = 0;

    // Event path of the single views.
    virtual void mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) = 0;
    virtual void mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) = 0;
    virtual void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) = 0;
    virtual void mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) = 0;
    virtual void wheelEvent(VyPDFDocumentSingleView *p_view, QWheelEvent *p_event) = 0;
    virtual void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) = 0;
    virtual void keyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) = 0;
    virtual void tabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) = 0;
    virtual void enterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) = 0;
    virtual void leaveEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) = 0;
    virtual void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter) = 0;
    virtual void viewChanged(VyPDFDocumentSingleView *p_view, unsigned p_flags) = 0;

signals:
    void sActiveToolChanged(int p_oldId, int p_newId);
    void sToolActivated(int p_id);
};
