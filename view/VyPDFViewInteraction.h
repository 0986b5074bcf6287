#pragma once

#include "VyCursorDescription.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QVector>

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

// The comment formatting as the ribbon shows it (what the formatting
// commands would change): colour types 1 none, 2 default, 4 chosen; a
// possible-types mask of 0 means the colour does not apply.
struct VyPDFCommentFormattingState
{
    bool valid = false;
    int strokeColorType = 0;
    QColor strokeColor;
    int strokeColorPossibleTypes = 0;
    int fillColorType = 0;
    QColor fillColor;
    int fillColorPossibleTypes = 0;
    double strokeOpacity = 1.0;
    bool strokeOpacityAvailable = false;
    bool fillOpacityAvailable = false;
    double strokeWidth = 0;
    bool strokeWidthAvailable = false;
    double eraserWidth = 0;
    bool eraserWidthAvailable = false;
    QVector<double> dashPattern;
    bool dashPatternAvailable = false;
    int lineStartStyle = 0;
    bool lineStartAvailable = false;
    int lineEndStyle = 0;
    bool lineEndAvailable = false;
    int icon = 9;
    bool iconAvailable = false;
};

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
    // The editing features of the text box that is the primary selection
    // (VyPDFTextEditor's mask); false without one.
    virtual bool primaryTextBoxFeatures(int *p_features) const
    {
        Q_UNUSED(p_features)
        return false;
    }
    // Writes back the text box being edited (before a save and before the
    // view closes).
    virtual void commitEditing() { }
    // Deselects everything selected (a text box being edited is written
    // back first).
    virtual void clearSelection() { }
    // The context-menu entries of a tool.
    virtual QList<QAction *> contextMenuActions(int p_toolId) const = 0;

    // The comment formatting of the active tool (or of the selected comment
    // under the plain hand tool); invalid without one.
    virtual VyPDFCommentFormattingState commentFormattingState() const { return {}; }
    // The headline level (1 to 6) of the contents headline tool.
    virtual int tocHeadlineLevel() const { return 1; }

    // Text selection. A button of the text selection toolbar (actions 1 to
    // 7) for the plain text-select tool; false when another tool is active.
    virtual bool applyTextSelectToolbarAction(int p_action)
    {
        Q_UNUSED(p_action)
        return false;
    }
    // Select or deselect all through the plain text-select tool; false
    // when another tool is active (the document's own selection is then
    // used).
    virtual bool selectAllTextWithTool(bool p_select)
    {
        Q_UNUSED(p_select)
        return false;
    }
    // Whether the views show the headline marks of the page text (while
    // headlines are marked or unmarked).
    virtual bool showsHeadlineTags() const { return false; }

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
    // The selection of the interactables changed.
    void sSelectionChanged();
};
