#pragma once

#include <QObject>

#include <functional>
#include <memory>

class VyPDFDocumentView;

// What fills and drives the side menus of a document view. The panels live
// in the libraries above the view, so the view holds them through this
// interface; the panels library registers the factory that makes the
// implementation for each new document view (setFactory), and a library
// above it may register a derived one. Without a factory the tabs stay
// empty and the view works without panels.
//
// The view calls fill() once, right after it built both side menus and
// before its tools start (or, for views made under
// VyPDFDocumentView::SidePanelsAfterFirstPage, once a page was shown or the
// panels are needed); the other operations are the view's public
// operations on its panels, forwarded here.
class VyPDFViewSidePanels : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<VyPDFViewSidePanels>(VyPDFDocumentView *p_view)>;
    static void setFactory(const Factory &p_factory);
    static std::unique_ptr<VyPDFViewSidePanels> create(VyPDFDocumentView *p_view);

    explicit VyPDFViewSidePanels(QObject *p_parent = nullptr) : QObject(p_parent) { }
    ~VyPDFViewSidePanels() override;

    // Puts the panels into the tabs of the view's two side menus.
    virtual void fill() = 0;
    // The tool with the id became active: its panel in the "tool" tab, or
    // the tab disabled when no panel serves it.
    virtual void toolActivated(int p_toolId) = 0;
    // Hands a properties object (a VyPDFProperties of the interaction
    // library, or null) to the properties panels of the "props" tab.
    virtual void showProperties(QObject *p_properties, bool p_activate) = 0;
    // Every properties panel lets its properties go (before the view's tab
    // closes for good).
    virtual void clearProperties() = 0;
    // Opens the bookmarks tab and adds a bookmark for the current view.
    virtual void showBookmarksAndAdd() = 0;
    // The quick access panel reloads its pinned commands.
    virtual void refreshQuickAccess() = 0;
};
