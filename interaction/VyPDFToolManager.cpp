#include "VyPDFToolManager.h"

#include "VyPDFViewTools.h"

VyPDFTool *VyPDFToolManager::makeTool(int p_id, VyPDFDocumentView *p_view)
{
    switch (p_id) {
    case 0:
    case 1:
        return new VyPDFHandTool(p_view, p_id);
    case 2:
        return new VyPDFZoomToAreaTool(p_view);
    case 3:
        return new VyPDFMagnifyWindowTool(p_view);
    case 31:
    case 32:
    case 33:
        return new VyPDFSnapshotViewToClipboardTool(p_view, p_id - 31);
    default:
        // The measuring, text selection, comment drawing, stamp, link,
        // text box, image and form-field tools join with their libraries.
        return new VyPDFTool(p_id, p_view);
    }
}

VyPDFToolFormatting *VyPDFToolManager::makeFormatting(int p_key, VyPDFDocumentView *p_view)
{
    // Key 0, the comment formatting, joins with the comment tools.
    return p_key == 1 ? new VyPDFTOCHeadlineToolFormatting(p_view) : nullptr;
}

VyPDFToolManager::VyPDFToolManager(VyPDFDocumentView *p_view, const Makers &p_makers) : m_standByTool(-1, nullptr)
{
    const auto toolMaker = p_makers.tool ? p_makers.tool : &VyPDFToolManager::makeTool;
    const auto formattingMaker = p_makers.formatting ? p_makers.formatting : &VyPDFToolManager::makeFormatting;
    for (int id = 0; id < ToolCount; ++id)
        if (VyPDFTool *t = toolMaker(id, p_view))
            m_tools.insert(id, t);
    for (int key = 0; key <= 1; ++key)
        if (VyPDFToolFormatting *f = formattingMaker(key, p_view))
            m_formattings.insert(key, f);
}

VyPDFToolManager::~VyPDFToolManager()
{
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
    return m_activeTool ? m_activeTool : const_cast<VyPDFTool *>(&m_standByTool);
}

void VyPDFToolManager::setActiveTool(int p_id)
{
    if ((p_id == -1 && !m_activeTool) || (m_activeTool && m_activeTool->id() == p_id)) {
        emit sToolActivated(p_id);
        return;
    }
    const int oldId = activeToolId();
    if (m_activeTool)
        m_activeTool->setActive(false);
    VyPDFTool *next = p_id == -1 ? nullptr : m_tools.value(p_id, nullptr);
    m_activeTool = next;
    int newId = -1;
    if (next) {
        next->setActive(true);
        newId = next->id();
    }
    if (oldId != newId)
        for (VyPDFToolFormatting *f : qAsConst(m_formattings))
            f->onActiveToolChanged(oldId, newId);
    for (VyPDFToolFormatting *f : qAsConst(m_formattings))
        f->onToolActivated(newId);
    if (oldId != newId)
        emit sActiveToolChanged(oldId, newId);
    emit sToolActivated(newId);
}

void VyPDFToolManager::attachSingleView(VyPDFDocumentSingleView *p_view)
{
    for (VyPDFTool *t : qAsConst(m_tools))
        t->setCurrentSingleView(p_view);
}

void VyPDFToolManager::detachSingleView(VyPDFDocumentSingleView *p_view)
{
    for (VyPDFTool *t : qAsConst(m_tools))
        t->releaseSingleView(p_view);
}
