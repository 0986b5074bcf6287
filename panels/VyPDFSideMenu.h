#pragma once

#include "VyPDFProperties.h"
#include "VyPDFTool.h"

#include <vypdf_annot.h>

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>

class QAction;
class QToolBar;
class QObject;
class QWidget;
class VyPDFDocument;
class VyPDFDocumentView;

// An annotation of a panel's document with the index of its page.
struct VyPDFAnnotationEntry
{
    VYPDF_ANNOTDICT annotation = nullptr;
    int pageIndex = -1;
};

// The interfaces every side panel of a document view implements as its
// second base (the first is QWidget). The side panels host reaches them by
// a dynamic cast of the tab's widget. Each panel has a fixed id, which it
// puts as source {2, id} into the change reports it sends, so that the hub
// never hands a panel its own report:
//   0 bookmarks, 1 bookmark properties, 2 comments, 3 links,
//   4 link properties, 5 measure tools, 6 pages, 7 quick access,
//   8 form fields, 9 form field properties, 10 digital signatures.
class VyPDFSideMenu
{
public:
    VyPDFSideMenu(int p_sideMenuId, QWidget *p_documentView);
    virtual ~VyPDFSideMenu();
    VyPDFSideMenu(const VyPDFSideMenu &) = delete;
    VyPDFSideMenu &operator=(const VyPDFSideMenu &) = delete;

    int sideMenuId() const { return m_sideMenuId; }
    // The view the panel belongs to, as given to the constructor.
    QWidget *documentView() const { return m_documentView; }
    // The same as a PDF document view; null when it is none.
    VyPDFDocumentView *pdfDocumentView() const;
    // The view's PDF document and its engine handle; null without them.
    VyPDFDocument *pdfDocument() const;
    FPDF_DOCUMENT engineDocument() const;
    // The document's annotations that p_take takes, page by page, each
    // page's in its order; empty without a document.
    QList<VyPDFAnnotationEntry> annotationsWhere(const std::function<bool(VYPDF_ANNOTDICT)> &p_take) const;
    // Whether the view has a properties panel for the type (1 bookmark,
    // 2 link, 3 form field); a panel's Properties action stays disabled
    // without one.
    bool canShowProperties(int p_type) const;
    // Brings a rectangle of the page (PDF user space; empty ones do
    // nothing) into view in the current single view, going to the page
    // first outside the continuous modes.
    void showPageRect(int p_pageIndex, const QRectF &p_rect) const;
    // Marks the view's document modified (after an edit the panel wrote
    // itself, without a change report).
    void markDocumentModified() const;

    // The tab title while the panel is the shown page of a stacked tab.
    virtual QString title() const { return QString(); }

private:
    const int m_sideMenuId;
    QWidget *const m_documentView;
};

// A panel action: the icon (none for an empty path) hidden in menus, the
// what's-this text and the tooltip built from text, shortcut and
// what's-this text.
QAction *vyCreateSideMenuAction(QObject *p_parent, const QString &p_icon, const QString &p_text,
                                const QString &p_whatsThis);

// The list panels' keys in the panel (widget with children): the standard
// delete, move-to-previous-line and move-to-next-line keys; null actions are
// left out.
void vySetListPanelShortcuts(QAction *p_delete, QAction *p_previous, QAction *p_next);
QAction *vyCreateSeparatorAction(QObject *p_parent);
// The panel's vertical layout (margins 1, no spacing) with a tool bar of
// 24 x 24 icons at its top; the caller adds the list below.
QToolBar *vyCreateSideMenuToolBar(QWidget *p_panel);

// A panel that edits one kind of properties object (1 bookmark, 2 link,
// 3 form field). It does not own the properties: the panel that made them
// does; when they are destroyed the panel is left without any.
class VyPDFPropertiesSideMenu : public VyPDFSideMenu
{
public:
    VyPDFPropertiesSideMenu(int p_sideMenuId, QWidget *p_documentView, int p_propertiesType);

    int propertiesType() const { return m_propertiesType; }
    bool acceptsType(int p_type) const { return p_type == m_propertiesType; }
    VyPDFProperties *properties() const { return m_properties; }
    // Unloads the current properties (while still current), then loads the
    // new ones when they are of the panel's type; null only unloads. The
    // current object again is unloaded and loaded again.
    void setProperties(VyPDFProperties *p_properties);

protected:
    virtual void loadProperties(VyPDFProperties *p_properties) { Q_UNUSED(p_properties) }
    // A panel may offer to apply pending edits here.
    virtual void unloadProperties(VyPDFProperties *p_properties) { Q_UNUSED(p_properties) }

private:
    const int m_propertiesType;
    QPointer<VyPDFProperties> m_properties;
};

// A panel that accompanies a group of tools (by id).
class VyPDFToolSideMenu : public VyPDFSideMenu
{
public:
    VyPDFToolSideMenu(int p_sideMenuId, QWidget *p_documentView, const QSet<int> &p_toolIds);

    bool handlesTool(int p_toolId) const { return m_toolIds.contains(p_toolId); }
    const QSet<int> &toolIds() const { return m_toolIds; }
    VyPDFTool *currentTool() const { return m_currentTool; }
    // A tool outside the panel's set counts as none; an unchanged tool does
    // nothing; otherwise toolChanged(old, new) rebinds the panel.
    void onToolActivated(VyPDFTool *p_tool);

protected:
    virtual void toolChanged(VyPDFTool *p_old, VyPDFTool *p_new)
    {
        Q_UNUSED(p_old)
        Q_UNUSED(p_new)
    }

private:
    const QSet<int> m_toolIds;
    QPointer<VyPDFTool> m_currentTool;
};
