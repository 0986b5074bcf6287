/*
 * Joins a document view to its tools, selection and comment pop-ups, so that the view works only
 * with the VyPDFViewInteraction interface. install() sets the factory that builds one such object
 * per view, start() then activates the first tool, and single views come and go through
 * setCurrentSingleView() and releaseSingleView(). Code that needs a manager itself asks the free
 * functions, which answer null when the view has none.
 */
#pragma once

#include "VyPDFViewInteraction.h"

// Forward declarations are enough here, as the managers appear only as pointers.
class VyPDFCommentPopupManager;
class VyPDFCommentToolFormatting;
class VyPDFInteractionManager;
class VyPDFToolManager;

// The tools, the interactables and the comment pop-ups of one document
// view, behind the view's interface: it owns the tool manager, the
// interaction manager and the pop-up manager and routes the single views'
// events through them.
class VyPDFDocumentViewInteraction : public VyPDFViewInteraction
{
    Q_OBJECT

public:
    explicit VyPDFDocumentViewInteraction(VyPDFDocumentView *p_view);
    ~VyPDFDocumentViewInteraction() override;

    // Registers the factory that gives every new document view its tools.
    static void install();

    // The managers stay owned by this object: callers must not delete them or keep them beyond its
    // life.
    VyPDFToolManager *toolManager() const { return m_tools; }
    VyPDFInteractionManager *interactionManager() const { return m_interaction; }
    VyPDFCommentPopupManager *commentPopupManager() const { return m_popups; }

    // Must run before events are routed, since the handlers rely on an active tool.
    void start() override;
    void setCurrentSingleView(VyPDFDocumentSingleView *p_view) override;
    void releaseSingleView(VyPDFDocumentSingleView *p_view) override;
    int activeToolId() const override;
    void setActiveTool(int p_id) override;
    QList<QAction *> contextMenuActions(int p_toolId) const override;
    VyPDFCommentFormattingState commentFormattingState() const override;
    int tocHeadlineLevel() const override;
    // This and the next call return false when the active tool is not the fitting one, and then do
    // nothing.
    bool applyTextSelectToolbarAction(int p_action) override;
    bool selectAllTextWithTool(bool p_select) override;
    bool showsHeadlineTags() const override;
    bool primaryTextBoxFeatures(int *p_features) const override;
    void commitEditing() override;
    void clearSelection() override;

    void mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void wheelEvent(VyPDFDocumentSingleView *p_view, QWheelEvent *p_event) override;
    void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) override;
    void keyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) override;
    void tabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) override;
    void enterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void leaveEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    void viewChanged(VyPDFDocumentSingleView *p_view, unsigned p_flags) override;

private:
    // Not owned; the constructor accepts null.
    VyPDFDocumentView *m_view;
    // The three managers are created in this order and deleted by the destructor in reverse, the
    // tools first.
    VyPDFInteractionManager *m_interaction;
    VyPDFCommentPopupManager *m_popups;
    VyPDFToolManager *m_tools;
};

// The managers of a document view; null without them.
VyPDFToolManager *vyToolManager(VyPDFDocumentView *p_view);
VyPDFInteractionManager *vyInteractionManager(VyPDFDocumentView *p_view);
VyPDFCommentPopupManager *vyCommentPopupManager(VyPDFDocumentView *p_view);
// Also null when the tool manager's slot 0 holds a formatting of another type.
VyPDFCommentToolFormatting *vyCommentFormatting(VyPDFDocumentView *p_view);
