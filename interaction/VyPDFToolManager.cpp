/*
 * Builds the tools of one document view by id, owns them together with the formattings, and
 * switches between them. The constructor asks a maker for each id, and the default maker prefers a
 * registered maker over its own table. A switch goes through a permission check, deactivates the
 * old tool, activates the new one, then informs the formattings and last the signal receivers.
 * Single views are attached to and detached from all tools, not just the active one.
 */
#include "VyPDFToolManager.h"

#include "VyPDFAcroFormFieldTool.h"
#include "VyPDFCommentToolFormatting.h"
#include "VyPDFCommentTools.h"
#include "VyPDFImageTool.h"
#include "VyPDFLinkTools.h"
#include "VyPDFMeasureTool.h"
#include "VyPDFTextEditTool.h"
#include "VyPDFTextSelectTool.h"
#include "VyPDFViewTools.h"

#include "VyCommandId.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPermissionCheck.h"

namespace {

QMap<int, std::function<VyPDFTool *(VyPDFDocumentView *)>> &registeredMakers()
{
    // Built on first use, so a maker can be registered even during static initialisation
    // elsewhere.
    static QMap<int, std::function<VyPDFTool *(VyPDFDocumentView *)>> makers;
    return makers;
}

} // namespace

// The constructor makes a manager's tools, so a registration does not change managers that already
// exist. An empty maker withdraws the id.
void VyPDFToolManager::registerToolMaker(int p_id, std::function<VyPDFTool *(VyPDFDocumentView *p_view)> p_maker)
{
    if (p_maker)
        registeredMakers().insert(p_id, std::move(p_maker));
    else
        registeredMakers().remove(p_id);
}

VyPDFTool *VyPDFToolManager::makeTool(int p_id, VyPDFDocumentView *p_view)
{
    // Registered makers come first, so they can also replace a tool of the table below.
    const auto registered = registeredMakers().constFind(p_id);
    if (registered != registeredMakers().constEnd())
        return (*registered)(p_view);
    switch (p_id) {
    case 0:
    case 1:
        return new VyPDFHandTool(p_view, p_id);
    case 2:
        return new VyPDFZoomToAreaTool(p_view);
    case 3:
        return new VyPDFMagnifyWindowTool(p_view);
    case 4:
    case 5:
    case 6:
        return new VyPDFMeasureTool(p_view, p_id - 4);
    case VyToolId::TextSelect:
        return new VyPDFTextSelectTool(p_view, 0, false);
    // The ids run in pairs and must stay consecutive: 13 gives (13 - 8) / 2 + 1 = mode 3, and 5 %
    // 2 = 1 turns the pop-up on.
    case VyToolId::TextHighlight:
    case VyToolId::TextHighlightComment:
    case VyToolId::TextUnderline:
    case VyToolId::TextUnderlineComment:
    case VyToolId::TextSquiggly:
    case VyToolId::TextSquigglyComment:
    case VyToolId::TextStrikeOut:
    case VyToolId::TextStrikeOutComment:
        // Modes 1 to 4; the comment ids open a pop-up on what they made.
        return new VyPDFTextSelectTool(p_view, (p_id - VyToolId::TextHighlight) / 2 + 1,
                                       (p_id - VyToolId::TextHighlight) % 2 == 1);
    // Consecutive ids again: 16 gives mode 5 and 20 gives mode 9.
    case VyToolId::TextLink:
    case VyToolId::TextBlacken:
    case VyToolId::TextReconstruct:
    case VyToolId::TOCHeadlineMark:
    case VyToolId::TOCHeadlineErase:
        return new VyPDFTextSelectTool(p_view, p_id - VyToolId::TextLink + 5, false);
    case 21:
    case 22:
        return new VyPDFCommentInkTool(p_view, p_id == 22);
    case 23:
        return new VyPDFCommentLineTool(p_view, 23, 0, 0);
    case 24:
        return new VyPDFCommentLineTool(p_view, 24, 0, VyPDFLineEnding_OpenArrow);
    case 25:
    case 26:
        return new VyPDFCommentSquareEllipseTool(p_view, p_id, p_id == 25);
    case 27:
    case 28:
        return new VyPDFCommentPolyTool(p_view, p_id, p_id == 27);
    case 29:
        return new VyPDFCommentTextNoteTool(p_view);
    case 34:
        return new VyPDFLinkRectTool(p_view);
    case 31:
    case 32:
    case 33:
        return new VyPDFSnapshotViewToClipboardTool(p_view, p_id - 31);
    case VyPDFTextEditTool::Id:
        return new VyPDFTextEditTool(p_view);
    case VyPDFImageTool::Id:
        return new VyPDFImageTool(p_view);
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
        return new VyPDFAcroFormFieldTool(p_view, VyPDFAcroFormFieldTool::fieldTypeForToolId(p_id));
    // Ids without a case get the base tool, which can be activated but ignores its events.
    default:
        // The stamp tool comes from the signing library (registerToolMaker).
        return new VyPDFTool(p_id, p_view);
    }
}

bool VyPDFToolManager::isToolBuilt(int p_id)
{
    if (p_id < 0 || p_id >= ToolCount)
        return false;
    // The stamp id counts only while a maker is registered; without one makeTool yields the inert
    // base tool.
    return p_id != VyToolId::Stamp || registeredMakers().contains(p_id);
}

VyPDFToolFormatting *VyPDFToolManager::makeFormatting(int p_key, VyPDFDocumentView *p_view)
{
    if (p_key == 0)
        return new VyPDFCommentToolFormatting(p_view);
    return p_key == 1 ? new VyPDFTOCHeadlineToolFormatting(p_view) : nullptr;
}

VyPDFToolManager::VyPDFToolManager(VyPDFDocumentView *p_view, const Makers &p_makers) : m_standByTool(-1, nullptr)
{
    const auto toolMaker = p_makers.tool ? p_makers.tool : &VyPDFToolManager::makeTool;
    const auto formattingMaker = p_makers.formatting ? p_makers.formatting : &VyPDFToolManager::makeFormatting;
    // A maker may return null; the id then stays out of the map and setActiveTool ends with no
    // active tool for it.
    for (int id = 0; id < ToolCount; ++id)
        if (VyPDFTool *t = toolMaker(id, p_view))
            m_tools.insert(id, t);
    for (int key = 0; key <= 1; ++key)
        if (VyPDFToolFormatting *f = formattingMaker(key, p_view))
            m_formattings.insert(key, f);
}

VyPDFToolManager::~VyPDFToolManager()
{
    // Must come first: the active tool gets onDeactivated() and the formattings their notice while
    // all of them still exist.
    setActiveTool(-1);
    for (VyPDFTool *t : qAsConst(m_tools))
        delete t;
    m_tools.clear();
    for (VyPDFToolFormatting *f : qAsConst(m_formattings))
        delete f;
    m_formattings.clear();
}

VyPDFTool *VyPDFToolManager::activeTool() const
{
    // Never null, so callers need no check; with nothing active they get the stand-by tool, whose
    // id is -1 and whose document view is null.
    return m_activeTool ? m_activeTool : const_cast<VyPDFTool *>(&m_standByTool);
}

namespace {

// What a protected document must permit for a tool that changes it; -1
// for the tools that only read.
int permissionForTool(int p_id)
{
    using namespace VyToolId;
    switch (p_id) {
    case HandEdit:
    case TextBlacken:
    case TextReconstruct:
    case TOCHeadlineMark:
    case TOCHeadlineErase:
    case Image:
        return VyPDFDocument::PermitChanges;
    case TextHighlight:
    case TextHighlightComment:
    case TextUnderline:
    case TextUnderlineComment:
    case TextSquiggly:
    case TextSquigglyComment:
    case TextStrikeOut:
    case TextStrikeOutComment:
    case TextLink:
    case InkPen:
    case InkEraser:
    case Line:
    case Arrow:
    case Rectangle:
    case Ellipse:
    case Polygon:
    case Polyline:
    case Note:
    case Stamp:
    case LinkRectangle:
    case TextBox:
    case PushButtonField:
    case CheckBoxField:
    case RadioButtonField:
    case ListBoxField:
    case ComboBoxField:
    case TextField:
        return VyPDFDocument::PermitComments;
    // Covers -1 too, so switching the tools off is not refused.
    default:
        return -1;
    }
}

} // namespace

void VyPDFToolManager::setActiveTool(int p_id)
{
    // A tool that would change what the document's protection forbids
    // is refused; the active tool stays.
    const int permission = permissionForTool(p_id);
    VyPDFTool *wanted = m_tools.value(p_id, nullptr);
    VyPDFDocumentView *view = wanted ? wanted->documentView() : nullptr;
    if (permission >= 0 && view
        && !vyCheckPermission(view, view->pdfDocument(), VyPDFDocument::Permission(permission))) {
        // Reports the id that is still active, not the refused one.
        emit sToolActivated(activeToolId());
        return;
    }
    // Choosing the active tool again does not restart it; only sToolActivated is sent.
    if ((p_id == -1 && !m_activeTool) || (m_activeTool && m_activeTool->id() == p_id)) {
        emit sToolActivated(p_id);
        return;
    }
    const int oldId = activeToolId();
    // m_activeTool still points to the old tool during its onDeactivated(), while the new one is
    // stored before its onActivated(), so activeTool() matches the running hook.
    if (m_activeTool)
        m_activeTool->setActive(false);
    VyPDFTool *next = p_id == -1 ? nullptr : m_tools.value(p_id, nullptr);
    m_activeTool = next;
    int newId = -1;
    if (next) {
        next->setActive(true);
        newId = next->id();
    }
    // The formattings hear of the change before the signals go out, so receivers find them already
    // updated.
    if (oldId != newId)
        for (VyPDFToolFormatting *f : qAsConst(m_formattings))
            f->onActiveToolChanged(oldId, newId);
    // Also runs when the id did not change, as for an unknown id while no tool was active.
    for (VyPDFToolFormatting *f : qAsConst(m_formattings))
        f->onToolActivated(newId);
    if (oldId != newId)
        emit sActiveToolChanged(oldId, newId);
    emit sToolActivated(newId);
}

void VyPDFToolManager::attachSingleView(VyPDFDocumentSingleView *p_view)
{
    // Inactive tools get the view as well, so a later switch needs no attaching.
    for (VyPDFTool *t : qAsConst(m_tools))
        t->setCurrentSingleView(p_view);
}

void VyPDFToolManager::detachSingleView(VyPDFDocumentSingleView *p_view)
{
    // A tool whose current view is a different one keeps it.
    for (VyPDFTool *t : qAsConst(m_tools))
        t->releaseSingleView(p_view);
}
