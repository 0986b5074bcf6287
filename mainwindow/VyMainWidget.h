#pragma once

#include "VyCommand.h"
#include "VyCommandManager.h"
#include "VyDocumentGroupView.h"
#include "VyDocumentView.h"
#include "VyMainWidgetInterface.h"
#include "VyPDFMagnifyWindow.h"
#include "VyRibbonLayout.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCommandLineParser;
class QKeySequence;
class QMenu;
class QSpacerItem;
class QSplitter;
class QVBoxLayout;
class VyDocument;
class VyPDFDocument;
class VyPDFDocumentView;
class VyLandingPageWidget;
class VyMainMenu;
class VyMainMenuPages;
class VyPDFUnsupportedFeatureNotificationWidget;
class VyRibbonItem;
class VyRibbonMenu;
class VyRibbonTab;

// The content of the frameless main window: owner of the root command
// manager with the application commands (and their context), the ribbon at
// the top, the splitter of the document area below it, and the landing page
// floating over that area while no document is open. It keeps the current
// document view, the window title and the enabled states of the document
// commands, opens files dropped on it or named on the command line, and
// offers the window services (title-bar buttons, raising, full screen,
// shortcut dispatch). The application object finds it through
// VyMainWidgetInterface.
//
class VyMainWidget : public QWidget, public VyCommandContext, public VyMainWidgetInterface
{
    Q_OBJECT

public:
    explicit VyMainWidget(QWidget *p_parent = nullptr);
    ~VyMainWidget() override;

    VyCommandManager *commandManager() { return &m_commandManager; }

    // --- Documents ---
    bool addDocumentView(VyDocumentView *p_view);
    VyDocumentView *currentDocumentView() const { return m_currentDocumentView; }
    // The current view when it shows a PDF document, else null.
    VyPDFDocumentView *currentPDFDocumentView() const;
    // The group views in splitter order; the first always exists.
    QList<VyDocumentGroupView *> groupViews() const;
    VyDocumentGroupView *firstGroupView() const { return m_firstGroup; }
    VyDocumentGroupView *activeGroupView() const { return m_activeGroup; }
    // The number of document tabs in all groups.
    int totalTabs() const;
    // The first view, group by group and tab by tab, whose PDF document
    // belongs to the path; null for an empty path or none.
    VyDocumentView *findDocumentViewByPath(const QString &p_path) const;
    // Whether a view other than the one of p_except holds the path open.
    bool isFileOpen(const QString &p_path, VyPDFDocument *p_except) const;
    void setCurrentDocumentView(VyDocumentView *p_view);
    // Splits the document area into two groups or joins them again.
    void setSplit(bool p_split);
    bool isSplit() const { return m_split; }
    // Closes tabs of the active group (mode 0 the active tab, 1 all, 2 all
    // but the active one), asking to save modified documents.
    void closeDocuments(int p_mode);
    // Closes the main window through the window-closing rule.
    void closeMainWindow();
    void updateDocumentTabTexts();
    // Every document view but p_except reloads its quick access panel from
    // the settings (after a pin or a delete in one of them).
    void refreshQuickAccessPanels(VyDocumentView *p_except);

    // Opens the positional arguments of the parser (command 100 with the
    // raise flag); nothing without positional arguments.
    void processCommandLine(QCommandLineParser *p_parser, bool p_raise);
    // The same for a list of paths; the hand-over of a later start calls it
    // with raise true.
    void openCommandLineFiles(const QStringList &p_paths, bool p_raise);

    // --- Landing page and ribbon ---
    VyLandingPageWidget *landingPage() const { return m_landingPage; }
    void placeLandingPage();
    VyRibbonMenu *ribbon() const { return m_ribbon; }
    // The ribbon's tab or category widget (object names are the keys); null
    // when there is none.
    QWidget *ribbonTab(const QString &p_tabKey) const;
    QWidget *ribbonCategory(const QString &p_tabKey, const QString &p_categoryKey) const;
    // The pages of the main menu (recently used documents, document information).
    VyMainMenu *mainMenu() const { return m_mainMenu; }
    VyMainMenuPages *mainMenuPages() const;
    QMenu *rotationMenu() const { return m_rotationMenu; }
    // Enables every category, or only those that work without documents.
    void updateRibbonEnabled(bool p_hasDocuments);
    void updateRotationMenuTexts();
    // The text of a fixed-angle rotation entry for the view rotation (quarter
    // turns); empty for other ids.
    static QString rotationEntryText(int p_commandId, int p_rotation);

    // --- Window services ---
    void addTitlebarToolButtons();
    VyPDFMagnifyWindow *magnifyWindow() const { return m_magnifyWindow; }
    void setMagnifyWindowVisible(bool p_visible);
    // The settings dialog over the main window, application-modal; returns
    // once it has closed and every open view has read its settings again.
    void showSettingsDialog();
    // Every PDF view of every group lays out its pages again with the page
    // gap and pages per row of the settings, paints through the renderer the
    // settings ask for and closes the messages switched off; the
    // unsupported-feature panel follows its setting.
    void applyViewSettings();
    bool titlebarButtonsAdded() const { return m_titlebarButtonsAdded; }
    void raiseMainWindow(bool p_force);
    // VyMainWidgetInterface: the title-bar window it is the central widget
    // of, and the shortcuts of the command actions.
    QWidget *mainWindow() const override;
    bool triggerShortcut(const QKeySequence &p_sequence) override;
    void setFullscreenMode(bool p_on);
    void openMainMenu();
    void openRecentlyMenu();
    QString mainSearchText() const;
    void clearAndFocusMainSearch();
    void focusMainSearch();

    static QString productTitle();

public slots:
    void onFirstShown();
    void onRibbonMenuDocumentCloseButtonClicked();
    void onActiveDocumentGroupViewTabChanged(VyDocumentGroupView *p_groupView, VyDocumentView *p_oldDocView,
                                             VyDocumentView *p_newDocView);
    void onCountDocumentGroupViewTabsChanged(VyDocumentGroupView *p_groupView, int p_from, int p_to);
    void onDocumentGroupViewPreTabClose(VyDocumentGroupView *p_groupView, VyDocumentView *p_docView,
                                        bool p_isTabViewDeleted, bool &canCloseThisTab,
                                        bool &canContinueCloseOtherTabs);
    void onDocumentGroupViewTabClosed(VyDocumentGroupView *p_groupView, VyDocumentView *p_docView,
                                      bool p_isTabViewDeleted);
    void onDocumentGroupViewOrChildGotFocus(VyDocumentGroupView *p_groupView);
    void onDocumentGroupViewTabTransferRequest(VyDocumentView *p_srcDocView, VyDocumentView *p_dstDocView,
                                               VyDocumentGroupView *p_srcGroupView,
                                               VyDocumentGroupView *p_dstGroupView);
    void onSplitDocumentGroupViewRequested();
    void onJoinDocumentGroupViewRequested();
    void onDocGroupViewSplitterMoved(int p_pos, int p_index);
    // Closes every tab of the active group first; the window stays open
    // while any tab is left.
    void onCustomTitlebarWindowWindowClosing(bool &p_preventClose);
    void onMagnifyWindowClosed();
    void onMagnifyWindowRequestDocumentGroupViewsRepaint();
    void onDocumentModifiedChanged(VyDocument *p_document, bool p_modified);

protected:
    bool eventFilter(QObject *p_watched, QEvent *p_event) override;
    void resizeEvent(QResizeEvent *p_event) override;
    void dragEnterEvent(QDragEnterEvent *p_event) override;
    void dropEvent(QDropEvent *p_event) override;
    void showEvent(QShowEvent *p_event) override;

private:
    VyRibbonMenu *buildRibbon();
    VyDocumentGroupView *createGroupView();
    void addStandardToolsCategory(VyRibbonTab *p_tab);
    VyRibbonItem *createCustomItem(const VyRibbonLayout::Item &p_item);
    void switchCurrentDocumentView(VyDocumentView *p_view);
    // Attaches again the views of p_views that are still open.
    void attachRemaining(const QList<VyDocumentView *> &p_views);
    void updateWindowTitle();
    void updateDocumentCommandsEnabled();
    void setRibbonCloseDocumentButtonVisible(bool p_visible);

    bool m_titlebarButtonsAdded = false;
    VyCommandManager m_commandManager;
    QVBoxLayout *m_layout = nullptr;
    QSpacerItem *m_topSpacer = nullptr;
    QSplitter *m_splitter = nullptr;
    QPointer<VyDocumentGroupView> m_activeGroup;
    VyDocumentGroupView *m_firstGroup = nullptr;
    bool m_split = false;
    QPointer<VyDocumentView> m_currentDocumentView;
    VyRibbonMenu *m_ribbon = nullptr;
    bool m_firstShowPending = true;
    QPointer<VyPDFMagnifyWindow> m_magnifyWindow;
    VyPDFUnsupportedFeatureNotificationWidget *m_unsupportedFeatureBanner = nullptr;
    VyLandingPageWidget *m_landingPage = nullptr;
    VyMainMenu *m_mainMenu = nullptr;
    QMenu *m_rotationMenu = nullptr;
    bool m_fullscreen = false;
    // Set while tabs close whose documents were asked about together.
    bool m_closingAnswered = false;
};
