#include "VyPDFSideMenu.h"

#include "VyPDFDocumentView.h"
#include "VyPDFProperties.h"
#include "VyPDFTool.h"

VyPDFSideMenu::VyPDFSideMenu(int p_sideMenuId, QWidget *p_documentView)
    : m_sideMenuId(p_sideMenuId), m_documentView(p_documentView)
{ }

VyPDFSideMenu::~VyPDFSideMenu() = default;

VyPDFDocumentView *VyPDFSideMenu::pdfDocumentView() const
{
    return qobject_cast<VyPDFDocumentView *>(m_documentView);
}

VyPDFPropertiesSideMenu::VyPDFPropertiesSideMenu(int p_sideMenuId, QWidget *p_documentView, int p_propertiesType)
    : VyPDFSideMenu(p_sideMenuId, p_documentView), m_propertiesType(p_propertiesType)
{ }

void VyPDFPropertiesSideMenu::setProperties(VyPDFProperties *p_properties)
{
    if (m_properties) {
        unloadProperties(m_properties);
        m_properties = nullptr;
    }
    if (!p_properties || !acceptsType(p_properties->type()))
        return;
    m_properties = p_properties;
    loadProperties(p_properties);
}

VyPDFToolSideMenu::VyPDFToolSideMenu(int p_sideMenuId, QWidget *p_documentView, const QSet<int> &p_toolIds)
    : VyPDFSideMenu(p_sideMenuId, p_documentView), m_toolIds(p_toolIds)
{ }

void VyPDFToolSideMenu::onToolActivated(VyPDFTool *p_tool)
{
    VyPDFTool *tool = p_tool && handlesTool(p_tool->id()) ? p_tool : nullptr;
    if (tool == m_currentTool)
        return;
    VyPDFTool *old = m_currentTool;
    m_currentTool = tool;
    toolChanged(old, tool);
}
