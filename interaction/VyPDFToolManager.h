#pragma once

#include "VyPDFTool.h"

#include <QMap>
#include <QObject>

#include <functional>

// The 43 tools of one document view and which of them is active. The tools
// and formattings are made once by the constructor; activeTool never
// returns null (the stand-by tool stands in while none is active).
class VyPDFToolManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int ToolCount = 43;

    // What the constructor makes for a tool id and a formatting key (tests
    // give their own; the defaults make the program's tools).
    struct Makers
    {
        std::function<VyPDFTool *(int p_id, VyPDFDocumentView *p_view)> tool;
        std::function<VyPDFToolFormatting *(int p_key, VyPDFDocumentView *p_view)> formatting;
    };
    static VyPDFTool *makeTool(int p_id, VyPDFDocumentView *p_view);
    // A tool that a library above this one supplies (the stamp tool, id
    // 30): the maker makeTool uses for the id from then on. Called at
    // start-up, before the first view.
    static void registerToolMaker(int p_id, std::function<VyPDFTool *(VyPDFDocumentView *p_view)> p_maker);
    // False for the ids whose tool is a plain stand-in that does nothing
    // (the stamp tool while no maker is registered): their commands stay
    // disabled.
    static bool isToolBuilt(int p_id);
    static VyPDFToolFormatting *makeFormatting(int p_key, VyPDFDocumentView *p_view);

    explicit VyPDFToolManager(VyPDFDocumentView *p_view, const Makers &p_makers = Makers());
    // Deactivates the active tool first, then deletes the tools and
    // formattings in key order.
    ~VyPDFToolManager() override;

    // -1, or an id that no tool has, leaves no tool active.
    void setActiveTool(int p_id);
    VyPDFTool *activeTool() const;
    int activeToolId() const { return m_activeTool ? m_activeTool->id() : -1; }
    VyPDFTool *tool(int p_id) const { return m_tools.value(p_id, nullptr); }
    VyPDFToolFormatting *toolFormatting(int p_key) const { return m_formattings.value(p_key, nullptr); }
    void attachSingleView(VyPDFDocumentSingleView *p_view);
    void detachSingleView(VyPDFDocumentSingleView *p_view);

signals:
    void sActiveToolChanged(int p_oldId, int p_newId);
    void sToolActivated(int p_id);

private:
    QMap<int, VyPDFTool *> m_tools;
    QMap<int, VyPDFToolFormatting *> m_formattings;
    VyPDFTool *m_activeTool = nullptr;
    VyPDFTool m_standByTool;
};
