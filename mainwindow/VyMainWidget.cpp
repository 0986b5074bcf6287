/*
 * Lays out the main window's content, a ribbon above a splitter with one or two groups of document
 * tabs, and keeps commands, title and landing page in step with the tabs. The groups report tab,
 * focus and close events by signals; the handlers update m_activeGroup and m_currentDocumentView,
 * from which title and command states follow. The splitter itself is the list of groups, so a
 * group that goes away must leave it at once. Closing asks about modified documents up front and
 * sets m_closingAnswered so that single tabs do not ask again. Files from the command line and
 * from drops are opened through the command manager.
 */
#include "VyMainWidget.h"

#include "VyKeySequences.h"
#include "VyAction.h"
#include "VyAppCommandArguments.h"
#include "VyCommandId.h"
#include "VyApplication.h"
#include "VyColorPickItems.h"
#include "VyCommentFormatItems.h"
#include "VyCommandAction.h"
#include "VyCommandRegistry.h"
#include "VyCustomTitlebarWindow.h"
#include "VyDocument.h"
#include "VyDocumentGroupView.h"
#include "VyDocumentView.h"
#include "VyHelpers.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFMagnifyWindow.h"
#include "VyPDFUnsupportedFeatureNotificationWidget.h"
#include "VyProductLinks.h"
#include "VyLandingPageWidget.h"
#include "VyMainMenu.h"
#include "VyMainMenuPages.h"
#include "VyRibbonCategory.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "VyMenu.h"
#include "VyRibbonLayout.h"
#include "VySearchTextCustomRibbonToolButton.h"
#include "VyViewRibbonItems.h"
#include "VySettings.h"
#include "VySettingsWidget.h"
#include "VyStyleSheetLoader.h"
#include "VyTabClosePrompt.h"
#include "VyTOCHeadlineCustomRibbonItem.h"
#include "VyTemplateMenuItems.h"
#include "VyTextFormatItems.h"
#include "VyUserPrompts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A command button of the ribbon: the action becomes the button's default
// action and its child.
VyRibbonToolButton *addActionButton(VyRibbonCategory *p_category, VyCommandAction *p_action, int p_sizes)
{
    auto *button = new VyRibbonToolButton(nullptr, p_sizes);
    button->setDefaultAction(p_action);
    // Setting a default action does not hand over ownership. As the button's child the action is
    // deleted with it, which the destructor of VyMainWidget relies on.
    p_action->setParent(button);
    p_category->content()->addItem(button);
    return button;
}

} // namespace

VyMainWidget::VyMainWidget(QWidget *p_parent) : QWidget(p_parent), m_commandManager(nullptr)
{
    setAcceptDrops(true);

    m_layout = new QVBoxLayout();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Kept as a member because setFullscreenMode takes it out of the layout and puts it back.
    m_topSpacer = new QSpacerItem(3, 3, QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout->addItem(m_topSpacer);

    m_ribbon = buildRibbon();
    // There are no tabs yet, so just the categories that VyRibbonLayout allows without documents
    // start enabled.
    updateRibbonEnabled(false);
    connect(m_ribbon, &VyRibbonMenu::sCloseDocumentButtonClicked, this,
            &VyMainWidget::onRibbonMenuDocumentCloseButtonClicked);
    m_layout->addWidget(m_ribbon);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (VyApplication *app = VyApplication::instance()) {
        if (const VyStyleSheetLoader *loader = app->styleSheetLoader())
            m_splitter->setStyleSheet(loader->loadStyleSheet(QStringLiteral(":style/splitter_doc.qss")));
    }
    // The splitter's own resize events place the landing page, see eventFilter.
    m_splitter->installEventFilter(this);

    connect(m_splitter, &QSplitter::splitterMoved, this, &VyMainWidget::onDocGroupViewSplitterMoved);
    // A lone group offers splitting but not joining; setSplit swaps the two buttons when the
    // second group comes and goes.
    m_firstGroup = createGroupView();
    m_firstGroup->setJoinButtonVisible(false);
    m_firstGroup->setSplitButtonVisible(true);
    m_splitter->addWidget(m_firstGroup);
    m_layout->addWidget(m_splitter);
    setLayout(m_layout);

    m_unsupportedFeatureBanner = new VyPDFUnsupportedFeatureNotificationWidget(this);
    m_landingPage = new VyLandingPageWidget(this);

    // The registration gets this widget as well as the manager, so it comes after the ribbon, the
    // splitter and the first group have been built.
    VyCommandRegistry::registerCommands(VyCommandScope::Application, &m_commandManager, this);
    setRibbonCloseDocumentButtonVisible(false);

    // Set directly, since no focus or tab signal has named an active group so far.
    m_activeGroup = m_firstGroup;
    if (VyDocumentView *view = m_firstGroup->currentDocumentView())
        switchCurrentDocumentView(view);
}

VyMainWidget::~VyMainWidget()
{
    // The actions of the ribbon go with their buttons before the manager.
    delete m_ribbon;
    // The command manager is a member and is destroyed before QWidget deletes its children. Left
    // to QWidget, the ribbon's actions would outlive the manager they were created from. The null
    // pointer stops the guarded methods from using the ribbon during the rest of the destruction.
    m_ribbon = nullptr;
}

QString VyMainWidget::productTitle()
{
    return VyProductInfo::productTitle();
}

// ------------------------------------------------------------------ ribbon

VyRibbonMenu *VyMainWidget::buildRibbon()
{
    auto *ribbon = new VyRibbonMenu(this);
    ribbon->setObjectName(QStringLiteral("ribbon"));
    ribbon->addMainButton(tr("File"));
    // Created without a parent and then handed to the main button as its menu content.
    m_mainMenu = new VyMainMenu(nullptr, this);
    if (VyRibbonMainButton *mainButton = ribbon->mainButton())
        mainButton->setMenuContentWidget(m_mainMenu);

    // Tabs are created in a first pass and filled in a second one, so their order comes from the
    // layout table alone.
    for (const VyRibbonLayout::Tab &tabSpec : VyRibbonLayout::tabs())
        ribbon->addTab(QString::fromLatin1(tabSpec.key), VyRibbonLayout::tr(tabSpec.label));

    for (const VyRibbonLayout::Tab &tabSpec : VyRibbonLayout::tabs()) {
        const QString tabKey = QString::fromLatin1(tabSpec.key);
        VyRibbonTab *tab = ribbon->tab(tabKey);
        if (!tab)
            continue;
        // The common tools come first on the tab, ahead of the categories from the layout table.
        addStandardToolsCategory(tab);
        for (const VyRibbonLayout::Category &categorySpec : VyRibbonLayout::categoriesOfTab(tabKey)) {
            const QString categoryKey = QString::fromLatin1(categorySpec.key);
            tab->addCategory(categoryKey, VyRibbonLayout::tr(categorySpec.title));
            VyRibbonCategory *category = tab->category(categoryKey);
            if (!category)
                continue;
            for (const VyRibbonLayout::Item &item : VyRibbonLayout::itemsOfCategory(tabKey, categoryKey)) {
                // Custom items take their places when their classes exist.
                if (item.kind == VyRibbonLayout::ItemKind::Custom) {
                    // A name that createCustomItem does not know yields null, and the item is left
                    // out without an error.
                    if (VyRibbonItem *custom = createCustomItem(item))
                        category->content()->addItem(custom);
                    continue;
                }
                if (item.kind == VyRibbonLayout::ItemKind::CommandButton) {
                    // Command buttons are complete after this call: the layout entry supplies
                    // command, texts and sizes, the category the quick access path.
                    addActionButton(category,
                                    VyRibbonLayout::createAction(&m_commandManager, item, categorySpec.quickAccessPath),
                                    item.sizes);
                    continue;
                }
                // The rotation button: a click repeats the last relative
                // rotation chosen from its menu.
                VyCommandAction *action =
                        m_commandManager.createAction(item.commandId, loadIcon(QString::fromLatin1(item.icon)),
                                                      VyRibbonLayout::tr(item.text), false, 0);
                // The tooltip describes the rotation that the button carries at the start, before
                // another one has been chosen from its menu.
                action->setToolTip(makeTooltipTable(tr("Rotate left"), QKeySequence(QStringLiteral("Ctrl+Shift+-")),
                                                    tr("Rotate the view 90° counterclockwise.")));
                VyRibbonToolButton *button = addActionButton(category, action, item.sizes);
                button->setPopupMode(QToolButton::MenuButtonPopup);
                // Remembered so that updateRotationMenuTexts can reach the entries; the texts are
                // renewed each time the menu opens, because the active rotation depends on the
                // current view.
                m_rotationMenu = new VyMenu(button);
                button->setMenu(m_rotationMenu);
                connect(m_rotationMenu, &QMenu::aboutToShow, this, &VyMainWidget::updateRotationMenuTexts);
                for (const VyRibbonLayout::Item &entry : VyRibbonLayout::rotationEntries()) {
                    VyCommandAction *entryAction =
                            VyRibbonLayout::createAction(&m_commandManager, entry, categorySpec.quickAccessPath);
                    m_rotationMenu->addAction(entryAction);
                    // QMenu::addAction does not take ownership of an existing action, so the entry
                    // is made a child of the menu and goes with it.
                    entryAction->setParent(m_rotationMenu);
                }
            }
        }
    }
    return ribbon;
}

VyRibbonItem *VyMainWidget::createCustomItem(const VyRibbonLayout::Item &p_item)
{
    // For custom items the layout's text field holds a class name, not a label. The command id
    // then tells apart items that share a class, such as stroke and fill colour.
    const QByteArray name(p_item.text);
    if (name == "VyColorPickMenuCustomRibbonToolButton") {
        // The comment stroke and fill colours: nearly black pixels of the
        // icon take the colour, each keeping its own alpha.
        const bool stroke = p_item.commandId == VyCommandId::CommentStrokeColor;
        // Whatever is not the stroke command gets the fill icons and texts, so a further colour
        // command would need a case of its own.
        return new VyColorPickMenuCustomRibbonToolButton(
                nullptr, 4, p_item.commandId, this,
                stroke ? QStringLiteral(":img/menu/comment_stroke_color.svg")
                       : QStringLiteral(":img/menu/comment_fill_color.svg"),
                stroke ? QStringLiteral(":img/menu/comment_stroke_color_none.svg")
                       : QStringLiteral(":img/menu/comment_fill_color_none.svg"),
                stroke ? tr("Stroke color") : tr("Fill color"),
                stroke ? tr("Choose a line color of selected or to be drawn elements.")
                       : tr("Choose a fill color of selected or to be drawn elements."),
                3, Qt::black, 5, 2);
    }
    if (name == "VyOpacityPickMenuCustomRibbonToolButton")
        return new VyOpacityPickMenuCustomRibbonToolButton(
                nullptr, 2, VyCommandId::CommentOpacity, this, QStringLiteral(":img/menu/comment_opacity.svg"),
                tr("Opacity"), tr("Set the transparency of selected or to be drawn elements."), 1.0);
    if (name == "VyEditTextFormatCustomRibbonItem")
        return new VyEditTextFormatCustomRibbonItem(nullptr, this);
    if (name == "VyCommentPopupTextFormatCustomRibbonItem")
        return new VyCommentPopupTextFormatCustomRibbonItem(nullptr, this);
    if (name == "VyCommentStrokeWidthCustomRibbonItem")
        return new VyCommentStrokeWidthCustomRibbonItem(nullptr, this);
    if (name == "VyCommentStrokeDashPatternPickMenuRibbonToolButton")
        return new VyCommentStrokeDashPatternPickMenuRibbonToolButton(
                nullptr, VyCommandId::CommentStrokeDashPattern, this,
                QStringLiteral(":img/menu/comment_dashpattern.svg"), tr("Stroke style"),
                tr("Choose a line style for selected or to be drawn elements."), QVector<float>());
    if (name == "VyCommentLineEndingStylePickMenuRibbonToolButton") {
        // One class serves both ends of a line; the command id picks the texts, while the icon is
        // the same.
        const bool start = p_item.commandId == VyCommandId::CommentLineStartStyle;
        return new VyCommentLineEndingStylePickMenuRibbonToolButton(
                nullptr, 3, p_item.commandId, this, QStringLiteral(":img/menu/comment_lineend.svg"),
                start ? tr("Line start") : tr("Line end"),
                start ? tr("Choose a line start decoration style for selected or to be drawn elements.")
                      : tr("Choose a line end decoration style for selected or to be drawn elements."),
                0);
    }
    if (name == "VyCommentIconPickMenuRibbonToolButton")
        return new VyCommentIconPickMenuRibbonToolButton(nullptr, 3, this, 9);
    if (name == "VySearchTextCustomRibbonToolButton")
        return new VySearchTextCustomRibbonToolButton(nullptr, this);
    if (name == "VyViewScaleCustomRibbonItem")
        return new VyViewScaleCustomRibbonItem(nullptr, this);
    if (name == "VyPageNrCustomRibbonItem")
        return new VyPageNrCustomRibbonItem(nullptr, this, true);
    if (name == "VyWatermarkCustomRibbonToolButton")
        return new VyWatermarkCustomRibbonToolButton(nullptr, this);
    if (name == "VySignCustomRibbonToolButton")
        return new VySignCustomRibbonToolButton(nullptr, this);
    if (name == "VyTOCHeadlineCustomRibbonItem")
        return new VyTOCHeadlineCustomRibbonItem(nullptr, this);
    if (name == "VyStampCustomRibbonToolButton")
        return new VyStampCustomRibbonToolButton(nullptr, this);
    // An unknown name is not an error: buildRibbon skips the item on null.
    return nullptr;
}

VyPDFDocumentView *VyMainWidget::currentPDFDocumentView() const
{
    // Null both without a current view and with one that is not a PDF view, so callers need a
    // single check.
    return qobject_cast<VyPDFDocumentView *>(m_currentDocumentView);
}

void VyMainWidget::addStandardToolsCategory(VyRibbonTab *p_tab)
{
    // A false from addCategory ends the setup here, before any button is made for a category that
    // was not added.
    if (!p_tab || !p_tab->addCategory(QStringLiteral("tools"), tr("Tools")))
        return;
    VyRibbonCategory *category = p_tab->category(QStringLiteral("tools"));
    for (const VyRibbonLayout::Item &item : VyRibbonLayout::standardTools())
        addActionButton(category, VyRibbonLayout::createAction(&m_commandManager, item, "Standard tools"), item.sizes);
}

QWidget *VyMainWidget::ribbonTab(const QString &p_tabKey) const
{
    return m_ribbon ? m_ribbon->tab(p_tabKey) : nullptr;
}

QWidget *VyMainWidget::ribbonCategory(const QString &p_tabKey, const QString &p_categoryKey) const
{
    VyRibbonTab *tab = m_ribbon ? m_ribbon->tab(p_tabKey) : nullptr;
    return tab ? tab->category(p_categoryKey) : nullptr;
}

VyMainMenuPages *VyMainWidget::mainMenuPages() const
{
    return m_mainMenu ? m_mainMenu->pages() : nullptr;
}

void VyMainWidget::updateRibbonEnabled(bool p_hasDocuments)
{
    if (!m_ribbon)
        return;
    for (VyRibbonTab *tab : m_ribbon->tabs()) {
        // The object names of tabs and categories serve as the layout keys, so renaming such an
        // object would break the lookup below.
        const QString tabKey = tab->objectName();
        for (VyRibbonCategory *category : tab->categories())
            category->setEnabled(p_hasDocuments
                                 || VyRibbonLayout::enabledWithoutDocuments(tabKey, category->objectName()));
    }
}

QString VyMainWidget::rotationEntryText(int p_commandId, int p_rotation)
{
    static const char *const angles[4] = {"0°%1", "90°%1", "180°%1", "-90°%1"};
    // Relies on four consecutive command ids starting at RotateViewTo, in the order of the angles
    // table. RotateViewTo + 3 with rotation 3 gives "-90° (active)"; an id outside the range gives
    // an empty text.
    const int index = p_commandId - VyCommandId::RotateViewTo;
    if (index < 0 || index > 3)
        return QString();
    const QString active = index == p_rotation ? QStringLiteral(" ") + tr("(active)") : QString();
    return tr(angles[index]).arg(active);
}

void VyMainWidget::updateRotationMenuTexts()
{
    if (!m_rotationMenu)
        return;
    // Without a document every entry shows its bare angle.
    VyPDFDocumentView *view = currentPDFDocumentView();
    VyPDFDocumentSingleView *singleView = view ? view->currentSingleView() : nullptr;
    // The value -1 matches no index from 0 to 3, so no entry is marked as active.
    const int rotation = singleView ? singleView->rotation() : -1;
    for (QAction *action : m_rotationMenu->actions()) {
        auto *commandAction = qobject_cast<VyCommandAction *>(action);
        if (!commandAction)
            continue;
        const QString text = rotationEntryText(commandAction->commandId(), rotation);
        // An empty text means that the entry is not one of the four fixed angles, and such an
        // entry keeps the text it was created with.
        if (!text.isEmpty())
            commandAction->setText(text);
    }
}

void VyMainWidget::setRibbonCloseDocumentButtonVisible(bool p_visible)
{
    if (m_ribbon && m_ribbon->closeDocumentButton())
        m_ribbon->closeDocumentButton()->setVisible(p_visible);
}

void VyMainWidget::onRibbonMenuDocumentCloseButtonClicked()
{
    m_commandManager.executeCommand(VyCommandId::CloseDocuments, nullptr, nullptr);
}

// --------------------------------------------------------------- documents

bool VyMainWidget::addDocumentView(VyDocumentView *p_view)
{
    if (!p_view)
        return false;
    // A new view goes to the group the user worked in last; the first group stands in when there
    // is no active one.
    VyDocumentGroupView *group = m_activeGroup ? m_activeGroup.data() : m_firstGroup;
    if (!group->addDocumentView(p_view))
        return false;
    // The unique connection keeps a document from being reported twice when it comes through here
    // again. Moves between groups do not pass through here, so the connection made now has to
    // last.
    if (VyDocument *document = p_view->document())
        connect(document, &VyDocument::sModifiedChanged, this, &VyMainWidget::onDocumentModifiedChanged,
                Qt::UniqueConnection);
    return true;
}

QList<VyDocumentGroupView *> VyMainWidget::groupViews() const
{
    QList<VyDocumentGroupView *> groups;
    // The splitter is asked afresh on each call, so no separate list can go out of date. The order
    // is that of the splitter, the first group in front.
    for (int i = 0; i < m_splitter->count(); ++i) {
        if (auto *group = qobject_cast<VyDocumentGroupView *>(m_splitter->widget(i)))
            groups.append(group);
    }
    return groups;
}

int VyMainWidget::totalTabs() const
{
    int total = 0;
    for (VyDocumentGroupView *group : groupViews())
        total += group->count();
    return total;
}

VyDocumentView *VyMainWidget::findDocumentViewByPath(const QString &p_path) const
{
    // An empty path, as a document without a file might give, matches nothing.
    if (p_path.isEmpty())
        return nullptr;
    for (VyDocumentGroupView *group : groupViews()) {
        for (int i = 0; i < group->stack()->count(); ++i) {
            auto *view = qobject_cast<VyDocumentView *>(group->stack()->widget(i));
            auto *document = view ? qobject_cast<VyPDFDocument *>(view->document()) : nullptr;
            // Views of other document kinds are skipped. The comparison is left to the document
            // instead of comparing path strings here.
            if (document && document->refersToFile(p_path))
                return view;
        }
    }
    return nullptr;
}

bool VyMainWidget::isFileOpen(const QString &p_path, VyPDFDocument *p_except) const
{
    VyDocumentView *view = findDocumentViewByPath(p_path);
    // p_except lets a document ask about its own path without its own view counting as a hit. With
    // null, a view that was found counts as open.
    return view && view->document() != p_except;
}

void VyMainWidget::setCurrentDocumentView(VyDocumentView *p_view)
{
    // The view may sit in either group, so the request goes to both and not just to the active
    // one.
    for (VyDocumentGroupView *group : groupViews())
        group->setCurrentView(p_view);
}

void VyMainWidget::updateDocumentTabTexts()
{
    for (VyDocumentGroupView *group : groupViews())
        group->updateTabTexts();
    updateWindowTitle();
}

void VyMainWidget::switchCurrentDocumentView(VyDocumentView *p_view)
{
    // Several signals can report the same change; this check keeps the title and command updates
    // from running again for it.
    if (p_view == m_currentDocumentView)
        return;
    if (m_currentDocumentView)
        m_currentDocumentView->setActive(false);
    // The new view has to be stored before the calls below, which read m_currentDocumentView. It
    // may be null once the last tab is gone. The view is not activated here: updateWindowTitle
    // does that as a side effect.
    m_currentDocumentView = p_view;
    updateWindowTitle();
    updateDocumentCommandsEnabled();
    // Comes last, so the actions are synchronised with the new view and the command states already
    // set.
    m_commandManager.syncActionsFromRoot(false);
}

void VyMainWidget::onActiveDocumentGroupViewTabChanged(VyDocumentGroupView *p_groupView, VyDocumentView *p_oldDocView,
                                                       VyDocumentView *p_newDocView)
{
    Q_UNUSED(p_oldDocView);
    // The view is switched first, also to null, so that nothing goes on working with a view that
    // has lost its place.
    if (p_newDocView != m_currentDocumentView)
        switchCurrentDocumentView(p_newDocView);
    if (!p_newDocView) {
        // A group whose last tab closed or moved away disappears.
        QTimer::singleShot(0, this, [this]() {
            // Runs from the event loop, after the group has finished the tab change that it is
            // still reporting. The state is checked again because the split may have been joined
            // in the meantime.
            if (m_split)
                setSplit(false);
        });
        return;
    }
    if (p_groupView && p_groupView != m_activeGroup) {
        // The group becomes active before its view is switched to, since addDocumentView and
        // closeDocuments act on m_activeGroup.
        m_activeGroup = p_groupView;
        if (VyDocumentView *view = p_groupView->currentDocumentView())
            switchCurrentDocumentView(view);
    }
}

void VyMainWidget::onDocumentGroupViewOrChildGotFocus(VyDocumentGroupView *p_groupView)
{
    // Focus moving within the active group changes nothing, so clicks inside a document do not
    // cause updates.
    if (!p_groupView || p_groupView == m_activeGroup)
        return;
    m_activeGroup = p_groupView;
    if (VyDocumentView *view = p_groupView->currentDocumentView())
        switchCurrentDocumentView(view);
}

VyDocumentGroupView *VyMainWidget::createGroupView()
{
    // Both groups are built here and share the main command manager, so the first and the second
    // one behave alike. A new signal of the group needs its connection in this one place.
    auto *group = new VyDocumentGroupView(m_splitter, &m_commandManager);
    connect(group, &VyDocumentGroupView::sActiveDocumentGroupViewTabChanged, this,
            &VyMainWidget::onActiveDocumentGroupViewTabChanged);
    connect(group, &VyDocumentGroupView::sCountDocumentGroupViewTabsChanged, this,
            &VyMainWidget::onCountDocumentGroupViewTabsChanged);
    // The answers travel back through the references: direct connections only.
    connect(group, &VyDocumentGroupView::sDocumentGroupViewPreTabClose, this,
            &VyMainWidget::onDocumentGroupViewPreTabClose, Qt::DirectConnection);
    connect(group, &VyDocumentGroupView::sDocumentGroupViewTabClosed, this,
            &VyMainWidget::onDocumentGroupViewTabClosed);
    connect(group, &VyDocumentGroupView::sRequestJoinDocumentGroupView, this,
            &VyMainWidget::onJoinDocumentGroupViewRequested);
    connect(group, &VyDocumentGroupView::sRequestSplitDocumentGroupView, this,
            &VyMainWidget::onSplitDocumentGroupViewRequested);
    connect(group, &VyDocumentGroupView::sDocumentGroupViewTabTransferRequest, this,
            &VyMainWidget::onDocumentGroupViewTabTransferRequest);
    connect(group, &VyDocumentGroupView::sThisOrChildGotFocus, this, &VyMainWidget::onDocumentGroupViewOrChildGotFocus);
    return group;
}

void VyMainWidget::onDocumentGroupViewPreTabClose(VyDocumentGroupView *p_groupView, VyDocumentView *p_docView,
                                                  bool p_isTabViewDeleted, bool &canCloseThisTab,
                                                  bool &canContinueCloseOtherTabs)
{
    // A tab that only moves to another group keeps its view as it is.
    if (!p_groupView || !p_docView || !p_isTabViewDeleted)
        return;
    // Tabs closing together were asked about (and detached) before the first
    // of them went.
    if (!m_closingAnswered) {
        // The user may be asked here, and the two answers differ: this tab may be refused, and
        // independently the closing of further tabs may be stopped. When the question was answered
        // beforehand, both references keep the values the group passed in.
        const VyTabCloseDecision decision =
                VyTabClosePrompt::beforeTabClose(window(), &m_commandManager, p_docView, p_isTabViewDeleted);
        canCloseThisTab = decision.canCloseThisTab;
        canContinueCloseOtherTabs = decision.canContinueCloseOtherTabs;
    }
    // The properties panels let go of what they show before the view goes.
    if (canCloseThisTab)
        if (auto *pdfView = qobject_cast<VyPDFDocumentView *>(p_docView))
            pdfView->clearPropertiesSideMenus();
}

void VyMainWidget::refreshQuickAccessPanels(VyDocumentView *p_except)
{
    // Null for p_except refreshes the panels of all PDF views in both groups; otherwise the given
    // view is left out.
    for (VyDocumentGroupView *group : groupViews())
        for (VyDocumentView *view : group->documentViews())
            if (view != p_except)
                if (auto *pdfView = qobject_cast<VyPDFDocumentView *>(view))
                    pdfView->refreshQuickAccessSideMenu();
}

void VyMainWidget::setSplit(bool p_split)
{
    // Makes repeated requests harmless, which matters because closing, dragging and tab changes
    // can all ask for the same join.
    if (m_split == p_split)
        return;
    if (p_split && m_splitter->count() == 1) {
        // The state changes before any tab moves, so handlers called during the move find the new
        // value.
        m_split = true;
        m_firstGroup->setJoinButtonVisible(true);
        m_firstGroup->setSplitButtonVisible(false);
        m_firstGroup->setAlwaysShowHeader(true);
        VyDocumentGroupView *second = createGroupView();
        second->setJoinButtonVisible(true);
        second->setSplitButtonVisible(false);
        second->setAlwaysShowHeader(true);
        // A group created during fullscreen has to take over the hidden mode, since
        // setFullscreenMode reaches just the groups that exist when it runs.
        second->setHideMode(m_fullscreen);
        m_splitter->addWidget(second);
        // Equal sizes are what counts: a width of 1001 gives twice 501, and QSplitter scales the
        // two to the space it has.
        const int half = qRound(0.5 * m_splitter->width());
        m_splitter->setSizes({half, half});
        // Read before closeTabs, after which another tab is current. The false in that call closes
        // the tab but keeps the view, which then moves to the second group.
        VyDocumentView *moved = m_firstGroup->currentDocumentView();
        m_firstGroup->closeTabs(0, false);
        if (moved)
            second->addDocumentView(moved);
    } else if (!p_split && m_splitter->count() > 1) {
        m_split = false;
        // Adding the other group's views can change the current tab, so the first group's choice
        // is noted here and restored at the end.
        VyDocumentView *remembered = m_firstGroup->currentDocumentView();
        m_firstGroup->setJoinButtonVisible(false);
        m_firstGroup->setSplitButtonVisible(true);
        m_firstGroup->setAlwaysShowHeader(false);
        auto *second = qobject_cast<VyDocumentGroupView *>(m_splitter->widget(1));
        if (second) {
            // The list is taken before closeTabs empties the group. Mode 1 with false removes its
            // tabs and leaves the views alive for the first group.
            const QList<VyDocumentView *> views = second->documentViews();
            second->closeTabs(1, false);
            for (VyDocumentView *view : views)
                m_firstGroup->addDocumentView(view);
            // Out of the splitter at once, so that the tab count is right.
            second->hide();
            second->setParent(nullptr);
            // Deleted later because the join may have been requested by a signal of this very
            // group, which must still exist when the handler returns to it.
            second->deleteLater();
        }
        if (remembered)
            m_firstGroup->setCurrentView(remembered);
        // The active group may be the one just removed. The first group takes over, and its view
        // becomes current so that title and commands follow.
        if (m_activeGroup != m_firstGroup) {
            m_activeGroup = m_firstGroup;
            if (VyDocumentView *view = m_firstGroup->currentDocumentView())
                switchCurrentDocumentView(view);
        }
    }
}

void VyMainWidget::onSplitDocumentGroupViewRequested()
{
    setSplit(true);
}

void VyMainWidget::onJoinDocumentGroupViewRequested()
{
    setSplit(false);
}

void VyMainWidget::onDocGroupViewSplitterMoved(int p_pos, int p_index)
{
    Q_UNUSED(p_pos);
    Q_UNUSED(p_index);
    // A size of 0 means that one group was dragged shut, which counts as a request to join.
    if (m_splitter->sizes().contains(0))
        setSplit(false);
}

void VyMainWidget::onDocumentGroupViewTabTransferRequest(VyDocumentView *p_srcDocView, VyDocumentView *p_dstDocView,
                                                         VyDocumentGroupView *p_srcGroupView,
                                                         VyDocumentGroupView *p_dstGroupView)
{
    // The source group closes its current tab below, so a request for another view is refused;
    // otherwise the wrong tab would go.
    if (!p_srcDocView || p_dstDocView == p_srcDocView || !p_srcGroupView || !p_dstGroupView
        || p_srcGroupView == p_dstGroupView || p_srcGroupView->currentDocumentView() != p_srcDocView)
        return;
    // Moving the first group's last tab would leave it empty beside the second. Joining gives the
    // same picture, all tabs in one group, and keeps the first group, which is the permanent one.
    if (p_srcGroupView == m_firstGroup && p_srcGroupView->count() == 1) {
        setSplit(false);
        return;
    }
    // Taken out of the source before it is added to the target, so the view is not in two groups
    // at once.
    p_srcGroupView->closeTabs(0, false);
    p_dstGroupView->addDocumentView(p_srcDocView);
}

void VyMainWidget::closeDocuments(int p_mode)
{
    VyDocumentGroupView *group = m_activeGroup ? m_activeGroup.data() : m_firstGroup;
    if (!group)
        return;
    // Mode 0 closes the current tab, 1 every tab of the group, 2 the others.
    QList<VyDocumentView *> views;
    // With tabs A, B, C and B current: mode 0 picks B, since both sides are true for it. Mode 2
    // makes the left side false and so picks A and C. Mode 1 takes all three.
    for (VyDocumentView *view : group->documentViews())
        if (p_mode == 1 || (p_mode == 0) == (view == group->currentDocumentView()))
            views.append(view);
    // Closing the window asked about every document already.
    const bool ask = !m_closingAnswered;
    // The question covers all views before the first tab closes, so a refusal leaves the group as
    // it was.
    if (ask && !VyTabClosePrompt::askBeforeClosing(window(), &m_commandManager, views))
        return;
    {
        // Tells onDocumentGroupViewPreTabClose that the answers are in. The rollback restores the
        // former value at the end of the block, so a nested call from the window's closing does
        // not clear the flag early.
        const QScopedValueRollback<bool> answered(m_closingAnswered, true);
        group->closeTabs(p_mode, true);
    }
    // When the closing of the window asked, it reattaches the remaining views itself once its loop
    // is done.
    if (ask)
        attachRemaining(views);
    // An emptied group gives up the split; without a split the call returns at once.
    if (group->count() == 0)
        setSplit(false);
}

void VyMainWidget::attachRemaining(const QList<VyDocumentView *> &p_views)
{
    // Views asked about before a close that left them open go on working.
    const QList<VyDocumentGroupView *> groups = groupViews();
    // The list may hold pointers to views that have been deleted by now. They are merely compared
    // until a group confirms that it still has the view, so attach() must stay behind this check.
    for (VyDocumentView *view : p_views)
        for (VyDocumentGroupView *group : groups)
            if (group->documentViews().contains(view))
                view->attach();
}

void VyMainWidget::closeMainWindow()
{
    // Goes through the window's own close, so a refusal by the user can still stop it.
    if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(mainWindow()))
        window->close();
}

void VyMainWidget::onCustomTitlebarWindowWindowClosing(bool &p_preventClose)
{
    // Closing the window ends the program: every group is closed, the active
    // one first, each modified document offered for saving. Closing a group
    // joins the split, so the next round finds the other group's tabs in the
    // active group. A tab the user keeps (Cancel, or a save that did not
    // happen) stops the closing, and the window stays open with every tab:
    // all modified documents are asked about before the first tab goes.
    QList<VyDocumentView *> views;
    // The views of both groups are collected, so there is one round of questions for the whole
    // window.
    for (VyDocumentGroupView *group : groupViews())
        views += group->documentViews();
    if (!VyTabClosePrompt::askBeforeClosing(window(), &m_commandManager, views)) {
        p_preventClose = true;
        return;
    }
    {
        const QScopedValueRollback<bool> answered(m_closingAnswered, true);
        while (totalTabs() > 0) {
            const VyDocumentGroupView *group = m_activeGroup ? m_activeGroup.data() : m_firstGroup;
            // Counts the tabs that this round does not touch. With 3 tabs in the active group and
            // 2 in the other, the value is 2.
            const int inOtherGroups = totalTabs() - (group ? group->count() : 0);
            m_commandManager.executeCommand(VyCommandId::CloseAllDocuments, nullptr, nullptr);
            // In that example a total of 2 after the command means the group is empty, and the
            // joined tabs follow in the next round. A total of 3 means that a tab stayed, so the
            // loop ends. It also ends when there was no other group to go on with, which keeps it
            // from running forever.
            if (totalTabs() > inOtherGroups || inOtherGroups == 0)
                break;
        }
    }
    attachRemaining(views);
    // The window is held open as long as a tab is left, whatever the reason.
    p_preventClose = totalTabs() > 0;
}

void VyMainWidget::onDocumentGroupViewTabClosed(VyDocumentGroupView *p_groupView, VyDocumentView *p_docView,
                                                bool p_isTabViewDeleted)
{
    Q_UNUSED(p_groupView);
    Q_UNUSED(p_docView);
    Q_UNUSED(p_isTabViewDeleted);
}

void VyMainWidget::onCountDocumentGroupViewTabsChanged(VyDocumentGroupView *p_groupView, int p_from, int p_to)
{
    Q_UNUSED(p_groupView);
    Q_UNUSED(p_to);
    // The total of both groups decides, not p_to: the second group may drop to 0 while the first
    // still has tabs.
    const int total = totalTabs();
    updateRibbonEnabled(total > 0);
    // p_from belongs to one group, so the first tab of a second group passes this test as well.
    if (p_from == 0 && total > 0)
        m_commandManager.syncActionsFromRoot(true);
    // The landing page takes the place of the documents and shows just while no tab exists.
    if (m_landingPage)
        m_landingPage->setVisible(total <= 0);
    updateDocumentCommandsEnabled();
    m_commandManager.setCommandEnabled(VyCommandId::CloseDocuments, total > 0);
    setRibbonCloseDocumentButtonVisible(total > 0);
    // Closing all or the others makes sense from two tabs on; a single tab is covered by
    // CloseDocuments.
    m_commandManager.setCommandEnabled(VyCommandId::CloseAllDocuments, total > 1);
    m_commandManager.setCommandEnabled(VyCommandId::CloseOtherDocuments, total > 1);
    m_commandManager.setCommandEnabled(VyCommandId::PrintPDFDocuments, total > 0);
    m_commandManager.setCommandEnabled(VyCommandId::PrintViewDocument, total > 0);
}

void VyMainWidget::onDocumentModifiedChanged(VyDocument *p_document, bool p_modified)
{
    Q_UNUSED(p_document);
    Q_UNUSED(p_modified);
    // Both depend on the modified state: the title is asked anew from the view, and Save is
    // enabled or disabled with it.
    updateWindowTitle();
    updateDocumentCommandsEnabled();
}

QWidget *VyMainWidget::mainWindow() const
{
    // Null when this widget has no parent or sits in a window of another class. Callers have to
    // check, and features such as the titlebar buttons are then left out.
    return qobject_cast<VyCustomTitlebarWindow *>(parentWidget() ? parentWidget()->window() : nullptr);
}

void VyMainWidget::updateWindowTitle()
{
    QString title = productTitle();
    if (m_currentDocumentView) {
        // Activating the view belongs to this method, and switchCurrentDocumentView counts on it.
        // Dropping the call as unrelated to the title would leave a newly chosen view inactive.
        m_currentDocumentView->setActive(true);
        title = m_currentDocumentView->title(false, true, true) + QStringLiteral(" - ") + title;
    }
    if (QWidget *window = mainWindow())
        window->setWindowTitle(title);
}

void VyMainWidget::updateDocumentCommandsEnabled()
{
    const int total = totalTabs();
    // A current view may lack a document, hence the check before isModified.
    const bool modified = m_currentDocumentView && m_currentDocumentView->document()
                          && m_currentDocumentView->document()->isModified();
    // Plain Save needs unsaved changes, while saving under a path and the exports below are
    // possible with an unmodified document too.
    m_commandManager.setCommandEnabled(VyCommandId::SavePDFDocument, total > 0 && modified);
    for (int id :
         {VyCommandId::SavePDFDocumentToPath, VyCommandId::SavePDFDocumentAs, VyCommandId::SavePDFDocumentAsReduced,
          VyCommandId::ExportDOCX, VyCommandId::ExportRTF, VyCommandId::ExportTXT, VyCommandId::ExportXLS,
          VyCommandId::ExportPageImages, VyCommandId::ExportExtractedImages})
        m_commandManager.setCommandEnabled(id, total > 0);
}

// ------------------------------------------------------------ command line

void VyMainWidget::processCommandLine(QCommandLineParser *p_parser, bool p_raise)
{
    // What remains after the options, the positional arguments, is taken as the list of files.
    if (p_parser)
        openCommandLineFiles(p_parser->positionalArguments(), p_raise);
}

void VyMainWidget::openCommandLineFiles(const QStringList &p_paths, bool p_raise)
{
    if (p_paths.isEmpty())
        return;
    VyOpenPDFDocumentsArguments arguments;
    arguments.filePaths = p_paths;
    // Passed through to the command: the start uses false, because the window is just being shown
    // then.
    arguments.raise = p_raise;
    m_commandManager.executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr);
}

// ------------------------------------------------------------- drag & drop

void VyMainWidget::dragEnterEvent(QDragEnterEvent *p_event)
{
    const QMimeData *data = p_event->mimeData();
    // Whether the URLs are local files is not checked until the drop; here it is enough that there
    // are some and that copying is possible. Without accept() no drop event would follow.
    if (data && data->hasUrls() && !data->urls().isEmpty() && (p_event->possibleActions() & Qt::CopyAction)) {
        p_event->setDropAction(Qt::CopyAction);
        p_event->accept();
    }
}

void VyMainWidget::dropEvent(QDropEvent *p_event)
{
    const QMimeData *data = p_event->mimeData();
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return;
    p_event->acceptProposedAction();
    QStringList openList;
    QStringList importList;
    for (const QUrl &url : data->urls()) {
        const QString path = url.toLocalFile();
        // toLocalFile gives an empty path for a URL that is not a local file, such as a web
        // address, and such an entry is passed over.
        if (path.isEmpty())
            continue;
        if (VyMainMenuPages::importCommandId(path) >= 0)
            importList.append(path);
        else
            openList.append(path);
    }
    // The files to open go into one command, the imports run one by one because their arguments
    // hold a single path. Dropping a.pdf, b.txt and c.pdf opens a.pdf and c.pdf together and then
    // imports b.txt.
    if (!openList.isEmpty()) {
        VyOpenPDFDocumentsArguments arguments;
        arguments.filePaths = openList;
        m_commandManager.executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr);
    }
    for (const QString &path : importList)
        VyMainMenuPages::openOrImport(&m_commandManager, path);
}

// ------------------------------------------------------------ show, resize

void VyMainWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (!m_firstShowPending)
        return;
    // Cleared before the timer is set, so hiding and showing the window again does not open the
    // command line's files a second time. The timer lets the show event finish first.
    m_firstShowPending = false;
    QTimer::singleShot(0, this, &VyMainWidget::onFirstShown);
}

void VyMainWidget::onFirstShown()
{
    {
        // The documents of the command line show page 1 before their side
        // panels are built and drawn.
        const VyPDFDocumentView::SidePanelsAfterFirstPage panelsLater;
        QCommandLineParser parser;
        // parse() is used instead of process(), which would end the program on an unknown option.
        // Its result is not looked at, and the file names are used as far as they were recognised.
        parser.parse(commandLineArguments());
        processCommandLine(&parser, false);
    }
    // Needed for a start without files, where no view switch has set the title.
    updateWindowTitle();

    // Null without an application object; the steps below that read settings check for it.
    VySettings *settings = VyApplication::instance() ? VyApplication::instance()->settings() : nullptr;
    if (m_ribbon && settings && settings->value(QStringLiteral("view/menu_visibility/top_side_main_menu")).toBool()) {
        QString tabName =
                settings->value(QStringLiteral("view/menu_visibility/top_side_main_menu_tab_name")).toString();
        // The setting may be on without a stored tab name, and the start tab is opened then.
        if (tabName.isEmpty())
            tabName = QStringLiteral("start");
        m_ribbon->clickTabButton(tabName);
    }

    if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(mainWindow())) {
        connect(window, &VyResizeableTitlebarlessWindow::sCustomWindowStateChanged, this,
                [this](VyCustomWindowStates p_old, VyCustomWindowStates p_new) {
                    // Just a change of the fullscreen bit matters. Going from normal to maximized
                    // leaves both values false and has no effect here.
                    const bool wasFull = (p_old & VyWindowFullscreen) != 0;
                    const bool isFull = (p_new & VyWindowFullscreen) != 0;
                    if (isFull && !wasFull)
                        setFullscreenMode(true);
                    else if (wasFull && !isFull)
                        setFullscreenMode(false);
                });
    }
    placeLandingPage();

    // A settings file that could not be used is told about once, in the
    // window, after the start's own work.
    const QString damage = settings ? settings->takeDamageNotice() : QString();
    if (!damage.isEmpty())
        VyUserPrompts::warning(window(), damage);
}

bool VyMainWidget::eventFilter(QObject *p_watched, QEvent *p_event)
{
    // The splitter can change its size without this widget doing so, for example when the ribbon
    // is hidden. The event is not consumed, so the splitter still handles it.
    if (p_watched == m_splitter && p_event->type() == QEvent::Resize)
        placeLandingPage();
    return QWidget::eventFilter(p_watched, p_event);
}

void VyMainWidget::resizeEvent(QResizeEvent *p_event)
{
    QWidget::resizeEvent(p_event);
    placeLandingPage();
    if (m_unsupportedFeatureBanner)
        m_unsupportedFeatureBanner->placeInParent();
}

void VyMainWidget::setMagnifyWindowVisible(bool p_visible)
{
    if (!p_visible) {
        if (!m_magnifyWindow)
            return;
        m_magnifyWindow->hide();
        // Deleted at once, as the call does not come from the magnifier itself; compare
        // onMagnifyWindowClosed.
        delete m_magnifyWindow.data();
        m_magnifyWindow = nullptr;
        return;
    }
    // There is one magnifier for the whole window, so a second request leaves the open one where
    // it is.
    if (m_magnifyWindow)
        return;
    m_magnifyWindow = new VyPDFMagnifyWindow(this);
    connect(m_magnifyWindow, &VyPDFMagnifyWindow::sClosed, this, &VyMainWidget::onMagnifyWindowClosed);
    connect(m_magnifyWindow, &VyPDFMagnifyWindow::sRequestDocumentViewRepaint, this,
            &VyMainWidget::onMagnifyWindowRequestDocumentGroupViewsRepaint);
    // The magnifier is placed in screen coordinates, hence the mapping: it opens as a square of
    // 300 at the top left corner of the document area.
    m_magnifyWindow->setGeometry(QRect(m_splitter->mapToGlobal(QPoint(0, 0)), QSize(300, 300)));
    m_magnifyWindow->show();
}

void VyMainWidget::showSettingsDialog()
{
    {
        // Both blockers last as long as the dialog runs and end with the block, before
        // applyViewSettings lays the views out again.
        VyPDFRenderBlocker renderBlocker;
        VyPDFPlatformPumpBlocker pumpBlocker;
        execModalTitlebarWindow(newModalToolWindow(this, tr("Settings")), new VySettingsWidget);
    }
    applyViewSettings();
}

void VyMainWidget::applyViewSettings()
{
    // Views in background tabs are laid out as well, so a changed setting is in effect when the
    // user switches to them.
    for (VyDocumentGroupView *group : groupViews()) {
        for (int i = 0; i < group->stack()->count(); ++i)
            if (auto *view = qobject_cast<VyPDFDocumentView *>(group->stack()->widget(i)))
                view->relayoutSingleViews();
    }
    if (m_unsupportedFeatureBanner)
        m_unsupportedFeatureBanner->refresh();
}

void VyMainWidget::onMagnifyWindowClosed()
{
    // The pointer is already null when the magnifier was removed through setMagnifyWindowVisible.
    if (!m_magnifyWindow)
        return;
    // This runs inside a signal of the magnifier, so it must not be deleted before the signal
    // returns.
    m_magnifyWindow->deleteLater();
    m_magnifyWindow = nullptr;
    // The user closed the magnifier: the current document goes back to the hand tool.
    VyDocumentGroupView *group = m_activeGroup ? m_activeGroup.data() : m_firstGroup;
    // The command id is the base ActivateTool plus the tool's number, and it goes to the manager
    // of the view because the tool belongs to the document's view.
    if (VyDocumentView *view = group ? group->currentDocumentView() : nullptr)
        view->commandManager()->executeCommand(VyCommandId::ActivateTool + VyToolId::Hand, nullptr, nullptr);
}

void VyMainWidget::onMagnifyWindowRequestDocumentGroupViewsRepaint()
{
    m_splitter->update();
}

void VyMainWidget::placeLandingPage()
{
    // Landing page and splitter share this widget as parent, so the geometry fits without mapping.
    if (m_landingPage)
        m_landingPage->placeInArea(m_splitter->geometry());
}

// --------------------------------------------------------- window services

void VyMainWidget::setFullscreenMode(bool p_on)
{
    // Also protects the layout: a repeated call with false would insert the same spacer twice.
    if (p_on == m_fullscreen)
        return;
    m_fullscreen = p_on;
    if (m_ribbon)
        m_ribbon->setVisible(!p_on);
    // removeItem takes the spacer out without deleting it, so the same object can return to
    // position 0, above the ribbon.
    if (p_on)
        m_layout->removeItem(m_topSpacer);
    else
        m_layout->insertItem(0, m_topSpacer);
    for (VyDocumentGroupView *group : groupViews())
        group->setHideMode(p_on);
}

void VyMainWidget::addTitlebarToolButtons()
{
    // Further calls must not add the buttons and their shortcuts again, since a doubled shortcut
    // becomes ambiguous in Qt.
    if (m_titlebarButtonsAdded)
        return;
    m_titlebarButtonsAdded = true;
    auto *window = qobject_cast<VyCustomTitlebarWindow *>(mainWindow());
    if (!window || !window->titlebar())
        return;
    struct Button
    {
        const char *icon;
        const char *text;
        int id;
        QKeySequence::StandardKey key;
        const char *whatsThis;
        const char *quickAccessText;
    };
    // The table holds untranslated texts; they pass through tr() when the buttons are made. The
    // order here is the order in the titlebar.
    static const Button buttons[] = {
            {":img/mainmenu/open.svg", "Open", VyCommandId::OpenPDFDocumentsAsk, QKeySequence::Open,
             "Open a single or multiple PDF files.", "Open document"},
            {":img/mainmenu/save.svg", "Save", VyCommandId::SavePDFDocument, QKeySequence::Save,
             "Save the current document.", "Save document"},
            {":img/mainmenu/print.svg", "Print", VyCommandId::PrintPDFDocuments, QKeySequence::Print,
             "Print the current document. Settings can be changed in a dialog before the final output.", ""},
    };
    for (const Button &spec : buttons) {
        auto *button = new QToolButton();
        button->setObjectName(QStringLiteral("titlebar_command_%1").arg(spec.id));
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(24, 24);
        VyCommandAction *action = m_commandManager.createAction(spec.id, loadIcon(QString::fromLatin1(spec.icon)),
                                                                tr(spec.text), false, 0);
        action->setShortcut(standardKeySequence(spec.key));
        // Works from any window of the program, not just while the focus is in the main window.
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setDispatchShortcut(true);
        action->setWhatsThis(tr(spec.whatsThis));
        // Called after text, shortcut and description are set, because the action is all it gets
        // to build the tooltip from.
        setActionTooltip(action);
        action->setQuickAccess(true, tr("File"), tr(spec.quickAccessText));
        // The command's state may have been set before this action existed, so it is copied once;
        // Save, for instance, starts disabled without a modified document.
        action->setEnabled(m_commandManager.isCommandEnabled(spec.id));
        button->setDefaultAction(action);
        action->setParent(button);
        window->titlebar()->addToolbarWidget(button);
    }
}

void VyMainWidget::raiseMainWindow(bool p_force)
{
    auto *window = qobject_cast<VyCustomTitlebarWindow *>(mainWindow());
    if (!window)
        return;
    // A minimized or fullscreen window first returns to its former state, with or without p_force.
    if (window->customWindowState() & (VyWindowMinimized | VyWindowFullscreen))
        window->restorePrevious();
    if (p_force) {
        // Bring it in front of other programs without touching its own
        // (maximized or snapped) geometry: a minimize/restore round trip
        // would drop the window manager's maximized state here.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
        // Lets the pending window events run before returning. Other handlers can therefore run
        // inside this call, so callers should not rely on unchanged state.
        QCoreApplication::processEvents();
    } else {
        window->raise();
        window->activateWindow();
    }
}

bool VyMainWidget::triggerShortcut(const QKeySequence &p_sequence)
{
    return m_commandManager.triggerShortcut(p_sequence);
}

void VyMainWidget::openMainMenu()
{
    // A simulated click opens the menu in the same way as the user does.
    if (m_ribbon && m_ribbon->mainButton())
        m_ribbon->mainButton()->click();
}

void VyMainWidget::openRecentlyMenu()
{
    // The page has to be chosen before the menu opens, as the choice applies to the next opening.
    if (m_mainMenu)
        m_mainMenu->selectRecentlyPage();
    openMainMenu();
}

QString VyMainWidget::mainSearchText() const
{
    // Looked up among the children on each call, as no pointer to the field is kept. A layout
    // without the field gives an empty text.
    auto *search = findChild<VySearchTextCustomRibbonToolButton *>();
    return search ? search->text() : QString();
}

void VyMainWidget::clearAndFocusMainSearch()
{
    if (auto *search = findChild<VySearchTextCustomRibbonToolButton *>())
        search->clearAndFocus();
}

void VyMainWidget::focusMainSearch()
{
    auto *search = findChild<VySearchTextCustomRibbonToolButton *>();
    if (!search)
        return;
    // The field sits on the start tab.
    const VyRibbonTab *tab = m_ribbon ? m_ribbon->currentTab() : nullptr;
    // The tab is changed before the focus is set, because a field on a hidden tab cannot take it.
    // If the start tab is already current, it is not clicked again.
    if (m_ribbon && (!tab || tab->objectName() != QLatin1String("start")))
        m_ribbon->clickTabButton(QStringLiteral("start"));
    search->focusAndSelect();
}
