/*
 * Hands the input of a document view's single views to three managers and answers the view's
 * questions from them. Mouse presses, moves and releases are offered to the comment pop-ups first
 * and reach the active tool only while the event is still unaccepted; the other input goes to the
 * active tool without that test. Queries look up a tool or a formatting object in the tool manager
 * and fall back to a fixed answer when it is not there. The free functions lead from a document
 * view back to its managers, so other code needs to hold only the view.
 */
#include "VyPDFDocumentViewInteraction.h"

#include "VyPDFDocumentViewFormField.h"
#include "VyPDFBaseTextEditInteractable.h"
#include "VyDocumentWideTextCommands.h"
#include "VyTextFormatCommands.h"

#include "VyInteractionCommands.h"
#include "VyPDFCommentPopupManager.h"
#include "VyPDFCommentToolFormatting.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFTextSelectTool.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include <QMouseEvent>

VyPDFDocumentViewInteraction::VyPDFDocumentViewInteraction(VyPDFDocumentView *p_view)
    : m_view(p_view), m_interaction(new VyPDFInteractionManager(p_view)),
      m_popups(new VyPDFCommentPopupManager(p_view)), m_tools(new VyPDFToolManager(p_view))
{
    // Signals are chained to signals of the interface, so listeners connect to this object and
    // need not know the managers.
    connect(m_tools, &VyPDFToolManager::sActiveToolChanged, this, &VyPDFViewInteraction::sActiveToolChanged);
    connect(m_tools, &VyPDFToolManager::sToolActivated, this, &VyPDFViewInteraction::sToolActivated);
    connect(m_interaction, &VyPDFInteractionManager::sSelectionChanged, this, &VyPDFViewInteraction::sSelectionChanged);
    if (p_view) {
        // The managers exist even for a null view; only this registration needs a real one.
        p_view->setReportReceiver(VyPDFDocumentView::ReportReceiver::InteractionManager, m_interaction, m_interaction);
        p_view->setReportReceiver(VyPDFDocumentView::ReportReceiver::CommentPopupManager, m_popups, m_popups);
    }
}

VyPDFDocumentViewInteraction::~VyPDFDocumentViewInteraction()
{
    // The tools first: the active one is deactivated while the managers it
    // uses still exist.
    delete m_tools;
    // Cleared at once because deleting the other two managers may still lead to queries here:
    // activeToolId() then answers -1 and contextMenuActions() an empty list instead of using a
    // deleted object.
    m_tools = nullptr;
    delete m_popups;
    m_popups = nullptr;
    delete m_interaction;
    m_interaction = nullptr;
}

void VyPDFDocumentViewInteraction::install()
{
    // The command classes are registered before the factory is set, so a view made through the
    // factory finds them in place.
    vyRegisterInteractionCommandClasses();
    vyRegisterTextFormatCommandClasses();
    vyRegisterDocumentWideTextCommandClasses();
    // Each call makes a new object and hands its ownership to the caller through the unique_ptr.
    VyPDFViewInteraction::setFactory([](VyPDFDocumentView *p_view) -> std::unique_ptr<VyPDFViewInteraction> {
        return std::make_unique<VyPDFDocumentViewInteraction>(p_view);
    });
    // Documents opened into views fill their forms through the view.
    VyPDFDocumentFormField::setViewFactory([]() -> VyPDFDocumentFormField * { return new VyPDFDocumentViewFormField; });
}

void VyPDFDocumentViewInteraction::start()
{
    // The event handlers use activeTool() without a null test, so a tool has to be active before
    // the first event arrives.
    m_tools->setActiveTool(0);
    m_popups->updatePopupTextCommands();
}

void VyPDFDocumentViewInteraction::setCurrentSingleView(VyPDFDocumentSingleView *p_view)
{
    // The tools come last, so when a tool learns of the view, both managers already have it as
    // current. releaseSingleView() runs the other way round.
    m_interaction->setCurrentSingleView(p_view);
    m_popups->setCurrentSingleView(p_view);
    m_tools->attachSingleView(p_view);
}

void VyPDFDocumentViewInteraction::releaseSingleView(VyPDFDocumentSingleView *p_view)
{
    // The tools let go first, while the interaction and pop-up managers still know the view that a
    // tool may be working with.
    m_tools->detachSingleView(p_view);
    m_interaction->releaseSingleView(p_view);
    m_popups->releaseSingleView(p_view);
}

int VyPDFDocumentViewInteraction::activeToolId() const
{
    // -1 stands for no tool manager and stays distinct from 0, the tool that start() selects.
    return m_tools ? m_tools->activeToolId() : -1;
}

void VyPDFDocumentViewInteraction::setActiveTool(int p_id)
{
    m_tools->setActiveTool(p_id);
}

QList<QAction *> VyPDFDocumentViewInteraction::contextMenuActions(int p_toolId) const
{
    // Any tool can be asked for, not just the active one; an id without a tool gives an empty
    // list.
    VyPDFTool *tool = m_tools ? m_tools->tool(p_toolId) : nullptr;
    return tool ? tool->contextMenuActions() : QList<QAction *>();
}

VyPDFCommentFormattingState VyPDFDocumentViewInteraction::commentFormattingState() const
{
    VyPDFCommentFormattingState s;
    // Slot 0 of the tool manager holds the comment formatting, slot 1 the headline formatting read
    // by tocHeadlineLevel(). The cast gives null for a missing object as well as for one of
    // another type.
    auto *f = m_tools ? dynamic_cast<VyPDFCommentToolFormatting *>(m_tools->toolFormatting(0)) : nullptr;
    if (!f)
        return s;
    // Set only once the formatting was found, so a caller tests this before it reads the other
    // fields. The state is a copy and does not follow later changes.
    s.valid = true;
    const VyPDFCommentColor stroke = f->strokeColor();
    s.strokeColorType = stroke.type;
    s.strokeColor = stroke.color;
    s.strokeColorPossibleTypes = f->strokeColorPossibleTypes();
    const VyPDFCommentColor fill = f->fillColor();
    s.fillColorType = fill.type;
    s.fillColor = fill.color;
    s.fillColorPossibleTypes = f->fillColorPossibleTypes();
    s.strokeOpacity = f->strokeOpacity();
    s.strokeOpacityAvailable = f->strokeOpacityAvailable();
    s.fillOpacityAvailable = f->fillOpacityAvailable();
    s.strokeWidth = f->strokeWidth();
    s.strokeWidthAvailable = f->strokeWidthAvailable();
    s.eraserWidth = f->eraserWidth();
    s.eraserWidthAvailable = f->eraserWidthAvailable();
    s.dashPattern = f->dashPattern();
    s.dashPatternAvailable = f->dashPatternAvailable();
    s.lineStartStyle = f->lineStartStyle();
    s.lineStartAvailable = f->lineStartAvailable();
    s.lineEndStyle = f->lineEndStyle();
    s.lineEndAvailable = f->lineEndAvailable();
    s.icon = f->icon();
    s.iconAvailable = f->iconAvailable();
    return s;
}

int VyPDFDocumentViewInteraction::tocHeadlineLevel() const
{
    // Level 1 is the answer when slot 1 has no headline formatting.
    auto *f = m_tools ? dynamic_cast<VyPDFTOCHeadlineToolFormatting *>(m_tools->toolFormatting(1)) : nullptr;
    return f ? f->level() : 1;
}

namespace {
// The active tool when it is a text-select tool.
VyPDFTextSelectTool *activeTextSelectTool(VyPDFToolManager *p_tools)
{
    // qobject_cast gives null for a null tool and for a tool of another class, so callers need a
    // single test.
    return p_tools ? qobject_cast<VyPDFTextSelectTool *>(p_tools->activeTool()) : nullptr;
}
} // namespace

bool VyPDFDocumentViewInteraction::applyTextSelectToolbarAction(int p_action)
{
    VyPDFTextSelectTool *tool = activeTextSelectTool(m_tools);
    // Only mode 0 takes toolbar actions; false tells the caller that nothing was applied.
    if (!tool || tool->mode() != 0)
        return false;
    tool->applyToolbarAction(p_action);
    return true;
}

bool VyPDFDocumentViewInteraction::selectAllTextWithTool(bool p_select)
{
    VyPDFTextSelectTool *tool = activeTextSelectTool(m_tools);
    // The test is on the tool's id, not its mode: a text-select tool with another id is refused
    // even when its mode is 0.
    if (!tool || tool->id() != 7)
        return false;
    if (p_select)
        tool->selectAll();
    else
        tool->deselectAll();
    return true;
}

bool VyPDFDocumentViewInteraction::showsHeadlineTags() const
{
    VyPDFTextSelectTool *tool = activeTextSelectTool(m_tools);
    return tool && (tool->mode() == 8 || tool->mode() == 9);
}

void VyPDFDocumentViewInteraction::mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // Qt creates mouse events as accepted, so the flag must have been cleared by the caller or by
    // the pop-ups for the tool to see the press.
    m_popups->viewMousePressEvent(p_view, p_event);
    if (!p_event->isAccepted())
        m_tools->activeTool()->viewMousePressEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // The choice is made anew for each event: a press taken by the pop-ups does not keep later
    // moves from the tool unless the moves are accepted too.
    m_popups->viewMouseMoveEvent(p_view, p_event);
    if (!p_event->isAccepted())
        m_tools->activeTool()->viewMouseMoveEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // A tool in the middle of a drag gets its release only if the pop-ups leave it unaccepted.
    m_popups->viewMouseReleaseEvent(p_view, p_event);
    if (!p_event->isAccepted())
        m_tools->activeTool()->viewMouseReleaseEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // Double clicks skip the pop-ups and the accepted test.
    m_tools->activeTool()->viewMouseDoubleClickEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::wheelEvent(VyPDFDocumentSingleView *p_view, QWheelEvent *p_event)
{
    m_tools->activeTool()->viewWheelEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    // Keys for a pop-up reach its text editor directly.
    m_tools->activeTool()->viewKeyPressEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::keyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    m_tools->activeTool()->viewKeyReleaseEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::tabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    m_tools->activeTool()->viewTabKeyEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::enterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event)
{
    // Both are told, whatever the accepted flag says, unlike with presses and moves.
    m_popups->viewEnterEvent(p_view, p_event);
    m_tools->activeTool()->viewEnterEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::leaveEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event)
{
    m_tools->activeTool()->viewLeaveEvent(p_view, p_event);
}

void VyPDFDocumentViewInteraction::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    // Painting order is stacking order: the pop-ups come second and so cover the tool's overlay.
    m_tools->activeTool()->paintOverlay(p_view, p_painter);
    m_popups->paint(p_view, p_painter);
}

void VyPDFDocumentViewInteraction::viewChanged(VyPDFDocumentSingleView *p_view, unsigned p_flags)
{
    m_tools->activeTool()->viewChanged(p_view, p_flags);
}

namespace {
VyPDFDocumentViewInteraction *of(VyPDFDocumentView *p_view)
{
    // Null for a null view, for a view without an interaction and for one with another
    // implementation of the interface.
    return p_view ? qobject_cast<VyPDFDocumentViewInteraction *>(p_view->interaction()) : nullptr;
}
} // namespace

VyPDFToolManager *vyToolManager(VyPDFDocumentView *p_view)
{
    VyPDFDocumentViewInteraction *i = of(p_view);
    return i ? i->toolManager() : nullptr;
}

VyPDFInteractionManager *vyInteractionManager(VyPDFDocumentView *p_view)
{
    VyPDFDocumentViewInteraction *i = of(p_view);
    return i ? i->interactionManager() : nullptr;
}

VyPDFCommentPopupManager *vyCommentPopupManager(VyPDFDocumentView *p_view)
{
    VyPDFDocumentViewInteraction *i = of(p_view);
    return i ? i->commentPopupManager() : nullptr;
}

VyPDFCommentToolFormatting *vyCommentFormatting(VyPDFDocumentView *p_view)
{
    // A null view needs no test here, since vyToolManager() already turns it into null. The result
    // is the live object, not a copy as in commentFormattingState().
    VyPDFToolManager *tools = vyToolManager(p_view);
    return tools ? dynamic_cast<VyPDFCommentToolFormatting *>(tools->toolFormatting(0)) : nullptr;
}

bool VyPDFDocumentViewInteraction::primaryTextBoxFeatures(int *p_features) const
{
    // The cast fails when nothing is primary or when the primary interactable is not a text
    // editor.
    auto *box = qobject_cast<VyPDFBaseTextEditInteractable *>(m_interaction->primary().data());
    if (!box)
        return false;
    // The pointer is optional: a caller that only asks whether a text box is primary may pass
    // null. On a false return the target is left untouched.
    if (p_features)
        *p_features = box->editorFeatures();
    return true;
}

void VyPDFDocumentViewInteraction::commitEditing()
{
    m_interaction->commitSelection();
}

void VyPDFDocumentViewInteraction::clearSelection()
{
    m_interaction->clearSelection();
}
