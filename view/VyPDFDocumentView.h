#pragma once

#include "VyDocumentView.h"
#include "VyPDFDocumentScrollView.h"
#include "VyPDFViewInteraction.h"
#include "VyPDFViewSidePanels.h"
#include "VyPDFViewTypes.h"

#include "VyCommand.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>

class QSplitter;
class VyPDFDocument;
class VyPDFDocumentScrollView;
class VyPDFDocumentSingleView;
class VyPDFDocumentViewFormField;
class VyPDFDocumentViewOverlayMessageWidget;
class VyReport;
class VySideMenu;

// What receives the change reports of a document view besides the view
// itself: the side panels, the interaction manager and the comment pop-ups,
// which live in the libraries above the view, implement it.
class VyPDFReportReceiver
{
public:
    virtual ~VyPDFReportReceiver();
    virtual void receiveReport(VyReport *p_report) = 0;
};

// The view of one open PDF document in its tab. It owns the document (through
// its base), the document commands, a splitter with one or two scroll views
// and decides which single view is current. The managers of tools,
// interactables, comment pop-ups and the form-fill environment bind to it.
class VyPDFDocumentView : public VyDocumentView, public VyCommandContext
{
    Q_OBJECT

public:
    VyPDFDocumentView(QWidget *parent, VyDocument *document, VyCommandManager *parentManager);
    ~VyPDFDocumentView() override;

    VyPDFDocument *pdfDocument() const;
    // The tools, interactables and comment pop-ups of the view; null when no
    // library registered them.
    VyPDFViewInteraction *interaction() const { return m_interaction.get(); }
    VyPDFDocumentSingleView *currentSingleView() const;
    QSplitter *splitter() const { return m_splitter; }
    QList<VyPDFDocumentScrollView *> scrollViews() const;
    int splitMode() const { return m_splitMode; }
    int splitDragMode() const { return m_splitDragMode; }
    bool rulersVisible() const { return m_rulersVisible; }

    void setCurrentSingleView(VyPDFDocumentSingleView *singleView);
    void deactivateSingleView(VyPDFDocumentSingleView *singleView);

    void setSplitMode(int mode, double ratio);
    void beginSplitDrag(bool sideBySide);
    void updateSplitDrag(bool sideBySide);
    void endSplitDrag(bool sideBySide);

    void setRulersVisible(bool visible);
    void relayoutSingleViews();
    void refreshSingleViews(bool renderAll, bool renderRects);

    int actionSecurityDecision(int kind) const { return m_actionSecurityDecisions.value(kind, 0); }
    void setActionSecurityDecision(int kind, int answer) { m_actionSecurityDecisions.insert(kind, answer); }
    // Answers remembered for one target (file, address, name) of an action
    // kind while the view lives: 0 none, 1 allow, 2 deny.
    int actionTargetDecision(int kind, const QString &target) const
    {
        return m_actionTargetDecisions.value(qMakePair(kind, target), 0);
    }
    void setActionTargetDecision(int kind, const QString &target, int answer)
    {
        m_actionTargetDecisions.insert(qMakePair(kind, target), answer);
    }
    int javaScriptSecurityDecision() const { return m_javaScriptSecurityDecision; }
    void setJavaScriptSecurityDecision(int answer) { m_javaScriptSecurityDecision = answer; }

    // A message panel over the parent (callers pass the document view):
    // kind 0 information, 1 warning, 2 error; settingsKey names the boolean
    // setting behind "Do not show again", empty for none.
    static void showOverlayMessage(QWidget *parent, const QString &title, const QString &message, int kind,
                                   const QString &settingsKey);
    // Takes over a panel built by the caller.
    static void showOverlayWidget(QWidget *parent, VyPDFDocumentViewOverlayMessageWidget *panel);
    // Loads every page of the document, with a progress pop-up.
    void loadAllPages();
    // Writes (or with p_remove takes away) the document-wide texts of the
    // private data on the pages, behind a progress pop-up: the kinds of the
    // set when filtering, the range or the page list, except the skip page.
    // Returns the pages that could not be loaded.
    QList<int> applyDocumentWideTextToAllPages(bool p_remove, bool p_filterByKind, const QSet<int> &p_kinds,
                                               bool p_useRange, int p_firstPage, int p_lastPage, bool p_usePageList,
                                               const QVector<int> &p_pages, int p_skipPage);

    // The side menus: document panels on the left, quick access, tool and
    // properties panels on the right; tabs are found by key.
    VySideMenu *leftSideMenu() const { return m_leftSideMenu; }
    VySideMenu *rightSideMenu() const { return m_rightSideMenu; }
    // Shows the panel of the activated tool in the "tool" tab, or disables
    // the tab (opening another) when no panel handles the tool.
    void updateToolSideMenu(int toolId);
    // The panels of the side menus (filled now if they were left for after
    // the first page); null when no library registered them.
    VyPDFViewSidePanels *sidePanels() const;
    // While one lives, the views made fill their side panels only once a
    // page of theirs was shown (or when they are asked for): the start
    // opens its documents so, to show page 1 before building and drawing
    // the panels.
    class SidePanelsAfterFirstPage
    {
    public:
        SidePanelsAfterFirstPage();
        ~SidePanelsAfterFirstPage();
        SidePanelsAfterFirstPage(const SidePanelsAfterFirstPage &) = delete;
        SidePanelsAfterFirstPage &operator=(const SidePanelsAfterFirstPage &) = delete;
    };
    // Hands a properties object (a VyPDFProperties, or null) to the first
    // properties panel of the "props" tab that takes its type and detaches
    // the others; the tab's title and enabled state follow, and with
    // p_activate the tab opens when a panel took it and closes otherwise.
    void showPropertiesInSideMenu(QObject *p_properties, bool p_activate);
    // Every properties panel lets its properties go and the "props" title
    // is cleared (before the view's tab closes for good).
    void clearPropertiesSideMenus();
    // Opens the "bookmarks" tab and adds a bookmark for the current view;
    // nothing without a bookmarks panel.
    void showBookmarksSideMenuAndAdd();
    // The quick access panel of the "quick" tab reloads its pinned commands
    // from the settings.
    void refreshQuickAccessSideMenu();

    // Command states pushed into the document commands. The edit-text
    // commands follow the selected text box, the form commands the
    // form-fill environment and the active tool; without them they are off.
    void updateTextEditCommands();
    void updateFormFieldCommands();
    // The document's form-fill environment when it is bound to views.
    VyPDFDocumentViewFormField *documentViewFormField() const;
    // The editor's hand tool is active: form fields take no input.
    bool isEditorHandToolActive() const;
    // Installs a fresh form-fill environment for the document, taking over
    // the old one's highlight, current page and visible pages without
    // running their actions again.
    void recreateFormFillEnvironment();
    // A dash pattern as the "pattern" text of the dash pattern command:
    // "|" before every number, six decimals unless they are all zero.
    static QString dashPatternText(const QVector<double> &pattern);
    // The comment formatting (or the selected comment's values under the
    // plain hand tool) into the custom data and enabled states of commands
    // 200500 to 201500; the headline level into 204600; both, in that order.
    void syncCommentFormattingCommands();
    void syncTocHeadlineTagCommand();
    void syncToolFormattingCommands();

    // The change-report hub: every edit of the document, and every request
    // to select objects of it, comes here. Types 1, 2, 4 and 5 mark the
    // document modified (5 first rebuilds the current single view's page
    // layout); then the report goes to the receivers in the order of
    // ReportReceiver, never back to the one its source names. The caller
    // keeps the report; receivers keep nothing of it.
    void handleReport(VyReport *report);

    // The receivers of reports besides the view, in the order the hub offers
    // reports to them.
    enum class ReportReceiver {
        PagesPanel, // skipped for source {2, 6}
        CommentsPanel, // {2, 2}
        LinksPanel, // {2, 3}
        FormFieldsPanel, // {2, 8}
        FormFieldPropertiesPanel, // {2, 9}
        BookmarksPanel, // {2, 0}
        InteractionManager, // source kind 3
        CommentPopupManager, // source kind 4
        PropertiesPanels, // {2, 1} and {2, 4}: the host of the "props" stack
    };
    // Connects a receiver to its place (null disconnects it); not owned. It
    // is dropped when owner, if given, is destroyed.
    void setReportReceiver(ReportReceiver place, VyPDFReportReceiver *receiver, QObject *owner = nullptr);

    QString title(bool fullPath, bool markModified, bool markReadOnly) override;
    void attach() override;
    void detach() override;
    void hideSideMenus(bool hide) override;

signals:
    void sSingleViewActivated(VyPDFDocumentSingleView *p_singleView);
    void sSingleViewDeactivated(VyPDFDocumentSingleView *p_singleView);
    void sSingleView_ViewChanged(VyPDFDocumentSingleView *p_singleView, bool p_isActiveSingleView,
                                 VyPDFViewChangeCauses p_causes);
    void sSingleViewActualPageNrChanged(VyPDFDocumentSingleView *p_singleView, bool p_isActiveSingleView,
                                        int p_previousPageNr, int p_currentPageNr);

public slots:
    void onSplitterMoved(int p_pos, int p_index);
    void onSingleViewGotFocus();
    void onSingleView_ViewChanged(VyPDFViewChangeCauses p_causes);
    void onSingleViewActualPageNrChanged(int p_previousPageNr, int p_currentPageNr);
    // Tells once per page that images too large to decode were left out.
    void onImagesSkipped(int p_pageNr, int p_count, qulonglong p_largestPixels);
    // Command 200100 + id checked, the other tool commands unchecked, the
    // tool's side menu and the commands that follow the tool.
    void onToolActivated(int p_id);
    // The context menus of the single views offer the new tool's entries.
    void onActiveToolChanged(int p_oldId, int p_newId);
    // While a hand tool is active, the formatting commands follow the
    // selected comment.
    void onInteractionManager_SelectionChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VyPDFDocumentScrollView *createScrollView();
    void createLeftSideMenu();
    void createRightSideMenu();
    void registerCommands();
    void updateSplitCommands();
    int splitDragPosition(bool sideBySide) const;

    std::unique_ptr<VyPDFViewInteraction> m_interaction;
    // Fills the side panels left for later, then gives them the tool.
    void fillPendingSidePanels();
    // The same once no modal loop runs (a dialog the user opened before the
    // page showed is not held up by building the panels).
    void fillPendingSidePanelsOutsideModalLoops();

    std::unique_ptr<VyPDFViewSidePanels> m_sidePanels;
    bool m_sidePanelsPending = false;
    int m_pendingToolId = 0;
    VyPDFDocumentSingleView *m_currentSingleView = nullptr;
    QSplitter *m_splitter = nullptr;
    QList<QPointer<VyPDFDocumentScrollView>> m_scrollViewsByCreation;
    int m_splitMode = 0;
    int m_splitDragMode = 0;
    VyPDFDocumentScrollView *m_splitDragScrollView = nullptr;
    bool m_rulersVisible = false;
    QSet<int> m_pagesWithSkippedImages;
    QMap<int, int> m_actionSecurityDecisions;
    int m_javaScriptSecurityDecision = 0;
    QHash<QPair<int, QString>, int> m_actionTargetDecisions;
    VySideMenu *m_leftSideMenu = nullptr;
    VySideMenu *m_rightSideMenu = nullptr;
    struct ReportReceiverEntry
    {
        QPointer<QObject> owner;
        bool owned = false;
        VyPDFReportReceiver *receiver = nullptr;
    };
    static constexpr int ReportReceiverCount = int(ReportReceiver::PropertiesPanels) + 1;
    ReportReceiverEntry m_reportReceivers[ReportReceiverCount];
};
