/*
 * Builds a side panel that folds down to a strip of tab buttons and shows one tab page at a time.
 * Folding, unfolding and switching tabs all go through a click on a tab button, whether it comes
 * from the user, the fold and unfold buttons, a setter or a drag of the resize handle. Each click
 * ends in onTabButtonClicked, the one place that changes m_folded, swaps pages and remembers the
 * key to reopen. Buttons and pages are paired by object name. The panel's width is kept apart from
 * this, as a preferred width that feeds its size hint.
 */
#include "VySideMenu.h"

#include "VyAction.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

// Gives the file name suffix of a style sheet: a mirrored tab button loads tabbutton_mirrored.qss,
// the other kind tabbutton.qss.
static QString variantOf(bool mirrored)
{
    return mirrored ? QStringLiteral("_mirrored") : QString();
}

// Adds at the end, or at the front for a mirrored menu, which reverses the row.
static void place(QBoxLayout *layout, QWidget *widget, bool mirrored)
{
    // Callers add widgets in the order of a left menu. Unfold button, title, fold button then
    // comes out as fold button, title, unfold button when mirrored.
    if (mirrored)
        layout->insertWidget(0, widget);
    else
        layout->addWidget(widget);
}

static void placeLayout(QBoxLayout *layout, QLayout *child, bool mirrored)
{
    if (mirrored)
        layout->insertLayout(0, child);
    else
        layout->addLayout(child);
}

static QHBoxLayout *plainRow()
{
    // Created without a parent; the layout or widget it is later added to takes ownership.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

// ---------------------------------------------------------------- tab button

VySideMenuTabButton::VySideMenuTabButton(QWidget *parent, bool mirrored, const QString &key, const QIcon &icon,
                                         const QString &tooltip)
    : QPushButton(parent)
{
    // The key becomes the object name, which is what tabButton() searches for.
    setObjectName(key);
    // A checkable button flips its state before clicked is emitted, so the slot sees the new
    // state, and a second click on the open tab arrives as unchecked.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setIcon(icon);
    setIconSize(QSize(28, 28));
    setToolTip(tooltip);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/sidemenu/tabbutton%1.qss").arg(variantOf(mirrored))));
    connect(this, &QPushButton::clicked, this, &VySideMenuTabButton::onClicked);
}

void VySideMenuTabButton::onClicked(bool checked)
{
    emit sTabButtonClicked(this, checked);
}

// ---------------------------------------------------------------- tab page

VySideMenuTab::VySideMenuTab(QWidget *parent, const QString &key) : QWidget(parent)
{
    setObjectName(key);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/sidemenu/tab.qss")));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void VySideMenuTab::setContentWidget(QWidget *widget)
{
    if (m_contentWidget) {
        layout()->removeWidget(m_contentWidget);
        // Deletion waits for the event loop, so a widget that is still handling an event can
        // finish first.
        m_contentWidget->deleteLater();
    }
    m_contentWidget = widget;
    // Null leaves the page empty; any other widget becomes a child of the page and is deleted with
    // it.
    if (widget) {
        widget->setParent(this);
        layout()->addWidget(widget);
    }
}

VySideMenuTabBarWidget::VySideMenuTabBarWidget(QWidget *parent, bool mirrored) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/sidemenu/tabbar%1.qss").arg(variantOf(mirrored))));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
}

VySideMenuTabPanel::VySideMenuTabPanel(QWidget *parent) : QWidget(parent) { }

QSize VySideMenuTabPanel::sizeHint() const
{
    // The height always follows the content. With a preferred width of 200 and content asking for
    // 260, the width is 260 while the panel fits its content, and 200 once the user has set a
    // width or when fitting is off.
    const QSize content = QWidget::sizeHint();
    const int width = m_fitsContent && !m_userSized ? std::max(m_preferredWidth, content.width()) : m_preferredWidth;
    return QSize(width, content.height());
}

void VySideMenuTabPanel::setPreferredWidth(int width)
{
    m_preferredWidth = width;
    // Makes the parent layout ask for the size hint again; without it a new width would not show
    // until some other layout change.
    updateGeometry();
}

void VySideMenuTabPanel::setFitsContent(bool fits)
{
    m_fitsContent = fits;
    updateGeometry();
}

void VySideMenuTabPanel::setUserSized(bool userSized)
{
    m_userSized = userSized;
    updateGeometry();
}

// ---------------------------------------------------------------- side menu

VySideMenu::VySideMenu(QWidget *parent, bool mirrored) : QWidget(parent), m_mirrored(mirrored)
{
    // Maximum turns the size hint into an upper limit, so the menu takes no more than the panel's
    // hint calls for and leaves spare width to its neighbours.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    // Header row: unfold button, title, fold button.
    QHBoxLayout *header = plainRow();
    auto *unfoldHolder = new QWidget(this);
    // As wide as the tab-button scroller below. The holder stays visible when the unfold button is
    // hidden, which keeps the title from sliding into its place.
    unfoldHolder->setFixedSize(35, 26);
    unfoldHolder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *holderLayout = new QVBoxLayout(unfoldHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    m_unfoldButton = new QToolButton(unfoldHolder);
    m_unfoldButton->setAutoRaise(true);
    m_unfoldButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_unfoldButton->setArrowType(mirrored ? Qt::LeftArrow : Qt::RightArrow);
    holderLayout->addWidget(m_unfoldButton, 0, (mirrored ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    connect(m_unfoldButton, &QToolButton::clicked, this, &VySideMenu::onUnfoldMenuButtonClicked);
    place(header, unfoldHolder, mirrored);

    m_titleLabel = new VyAutoTextShorteningLabel(this);
    m_titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // Title, fold button and panel start hidden to match the initial m_folded of true, as no click
    // has yet set their visibility.
    m_titleLabel->hide();
    place(header, m_titleLabel, mirrored);

    m_foldButton = new QToolButton(this);
    m_foldButton->setAutoRaise(true);
    m_foldButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_foldButton->setArrowType(mirrored ? Qt::RightArrow : Qt::LeftArrow);
    m_foldButton->hide();
    connect(m_foldButton, &QToolButton::clicked, this, &VySideMenu::onFoldMenuButtonClicked);
    place(header, m_foldButton, mirrored);

    // Body row: tab-button bar in its scroller, then the panel.
    QHBoxLayout *body = plainRow();
    m_tabButtonBar = new QWidget;
    m_tabButtonBar->setStyleSheet(
            loadStyleSheet(QStringLiteral(":style/sidemenu/tabbuttonbar%1.qss").arg(variantOf(mirrored))));
    auto *barLayout = new QVBoxLayout(m_tabButtonBar);
    barLayout->setContentsMargins(mirrored ? 0 : 3, 0, mirrored ? 3 : 0, 0);
    barLayout->setSpacing(0);
    // Takes up the spare height so the buttons stay packed at the top. It must remain the last
    // item, because insertTab works out its positions from it.
    barLayout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Preferred, QSizePolicy::Expanding));
    m_tabButtonScroller = new VyToolbarScrollWidget(this, Qt::Vertical, m_tabButtonBar, true, QStringLiteral("_gray"));
    m_tabButtonScroller->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_tabButtonScroller->setFixedWidth(35);
    place(body, m_tabButtonScroller, mirrored);

    m_panel = new VySideMenuTabPanel(this);
    m_panel->hide();
    m_panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    m_tabBarWidget = new VySideMenuTabBarWidget(m_panel, mirrored);
    panelLayout->addWidget(m_tabBarWidget);
    place(body, m_panel, mirrored);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addLayout(body);

    m_resizeHandle = new QWidget(this);
    m_resizeHandle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // A handle the user can see and hit: a grey band with a line at each
    // edge.
    m_resizeHandle->setObjectName(QStringLiteral("sideMenuResizeHandle"));
    m_resizeHandle->setAttribute(Qt::WA_StyledBackground, true);
    m_resizeHandle->setStyleSheet(QStringLiteral("QWidget#sideMenuResizeHandle { background-color: #dcdcdc; "
                                                 "border-left: 1px solid #a8a8a8; border-right: 1px solid #a8a8a8; }"));
    m_resizeHandle->setFixedWidth(6);
    m_resizeHandle->setCursor(Qt::SplitHCursor);
    // Mouse events on the handle are handled in eventFilter of this menu.
    m_resizeHandle->installEventFilter(this);

    QHBoxLayout *main = plainRow();
    setLayout(main);
    placeLayout(main, column, false);
    // The column is already in the row, so a mirrored menu gets the handle in front of it. Either
    // way the handle lies on the side of the panel, away from the tab buttons.
    place(main, m_resizeHandle, mirrored);
    m_savedPanelWidth = m_panel->minimumWidth();
}

// Stores the width without unfolding the menu, so it can be restored while folded and applies at
// the next unfolding. It does not emit sPanelWidthChosen, and zero or less is ignored.
void VySideMenu::setPanelWidth(int width)
{
    if (width <= 0)
        return;
    m_panel->setUserSized(true);
    m_panel->setPreferredWidth(width);
}

QList<VySideMenuTabButton *> VySideMenu::tabButtons() const
{
    // The list follows the order in which buttons were created, which differs from the order on
    // screen once a tab has been inserted before others.
    return m_tabButtonBar->findChildren<VySideMenuTabButton *>(QString(), Qt::FindDirectChildrenOnly);
}

VySideMenuTabButton *VySideMenu::tabButton(const QString &key) const
{
    return m_tabButtonBar->findChild<VySideMenuTabButton *>(key, Qt::FindDirectChildrenOnly);
}

bool VySideMenu::addTab(const QString &key, const QIcon &icon, const QString &tooltip)
{
    return insertTab(-1, key, icon, tooltip);
}

bool VySideMenu::insertTab(int index, const QString &key, const QIcon &icon, const QString &tooltip)
{
    // Keys must be unique, since every later lookup goes by name; a duplicate changes nothing and
    // returns false.
    if (tabButton(key) || tab(key))
        return false;
    auto *button = new VySideMenuTabButton(m_tabButtonBar, m_mirrored, key, icon, tooltip);
    auto *barLayout = static_cast<QVBoxLayout *>(m_tabButtonBar->layout());
    // The index of the trailing spacer. With three buttons the count is 4 and last is 3, so index
    // -1 or 7 puts the new button after the others and index 1 makes it the second.
    const int last = barLayout->count() - 1;
    barLayout->insertWidget(index < 0 ? last : std::clamp(index, 0, last), button, 0);
    auto *page = new VySideMenuTab(m_tabBarWidget, key);
    m_tabBarWidget->layout()->addWidget(page);
    // Hidden explicitly, or the page would appear beside the active one as soon as the panel is
    // shown.
    page->hide();
    page->setTabButton(button);
    button->setTab(page);
    connect(button, &VySideMenuTabButton::sTabButtonClicked, this, &VySideMenu::onTabButtonClicked);
    button->show();
    m_tabButtonBar->adjustSize();
    // The first tab added is remembered, so the unfold button has something to open before any tab
    // was clicked.
    if (m_rememberedKey.isEmpty())
        m_rememberedKey = key;
    return true;
}

VySideMenuTab *VySideMenu::tab(const QString &key) const
{
    return m_tabBarWidget->findChild<VySideMenuTab *>(key, Qt::FindDirectChildrenOnly);
}

// Activating a tab also unfolds the menu, and deactivating the checked one folds it. An unknown
// key is ignored, and so is a disabled tab, because click() does nothing on a disabled button.
void VySideMenu::setTabActive(const QString &key, bool active)
{
    VySideMenuTabButton *button = tabButton(key);
    if (button && button->isChecked() != active)
        button->click();
}

void VySideMenu::setTabEnabled(const QString &key, bool enabled)
{
    VySideMenuTabButton *button = tabButton(key);
    if (!button)
        return;
    // The checked tab has to give way before it is disabled, because its own click() would have no
    // effect afterwards. The first other enabled tab takes over; if there is none, clicking the
    // button itself unchecks it and folds the menu.
    if (!enabled && button->isChecked()) {
        VySideMenuTabButton *other = nullptr;
        const QList<VySideMenuTabButton *> buttons = tabButtons();
        for (VySideMenuTabButton *b : buttons)
            if (!other && b != button && b->isEnabled() && !b->isChecked())
                other = b;
        (other ? other : button)->click();
    }
    button->setEnabled(enabled);
}

void VySideMenu::setTabTitle(const QString &key, const QString &title)
{
    if (VySideMenuTab *page = tab(key)) {
        page->setTitle(title);
        // Harmless for a tab that is not open, since refreshTitle reads the checked one.
        refreshTitle();
    }
}

// Finds the open tab. onTabButtonClicked unchecks the others, so the first match is the only one,
// and null means that the menu is folded.
VySideMenuTabButton *VySideMenu::checkedTabButton() const
{
    const QList<VySideMenuTabButton *> buttons = tabButtons();
    for (VySideMenuTabButton *button : buttons)
        if (button->isChecked())
            return button;
    return nullptr;
}

void VySideMenu::refreshTitle()
{
    VySideMenuTabButton *button = checkedTabButton();
    if (!button)
        return;
    VySideMenuTab *page = tab(button->objectName());
    const QString title = page ? page->title() : QString();
    // A tab without a title shows its button's tooltip instead.
    m_titleLabel->setText(title.isEmpty() ? button->toolTip() : title);
}

void VySideMenu::setFolded(bool fold)
{
    if (fold == m_folded)
        return;
    // Folding clicks the open tab and unfolding clicks the remembered one. The slot runs within
    // click(), so m_folded is up to date on return, unless the button is missing or disabled, in
    // which case the state stays as it was.
    VySideMenuTabButton *button = m_folded ? tabButton(m_rememberedKey) : checkedTabButton();
    if (button)
        button->click();
}

void VySideMenu::onFoldMenuButtonClicked()
{
    if (m_folded)
        return;
    if (VySideMenuTabButton *button = checkedTabButton())
        button->click();
}

void VySideMenu::onUnfoldMenuButtonClicked()
{
    // Without this check, a click on the remembered button while it is open would fold the menu.
    if (!m_folded)
        return;
    if (VySideMenuTabButton *button = tabButton(m_rememberedKey))
        button->click();
}

void VySideMenu::onTabButtonClicked(VySideMenuTabButton *p_button, bool p_checked)
{
    if (p_checked) {
        const QList<VySideMenuTabButton *> buttons = tabButtons();
        for (VySideMenuTabButton *other : buttons) {
            if (other == p_button)
                continue;
            // setChecked does not emit clicked, so this does not call the slot again.
            other->setChecked(false);
            if (other->tab())
                other->tab()->hide();
        }
    }
    // An unchecked button here means the open tab was clicked again, which folds the menu.
    m_folded = !p_checked;
    if (p_button && p_button->tab())
        p_button->tab()->setVisible(!m_folded);
    m_foldButton->setVisible(!m_folded);
    m_titleLabel->setVisible(!m_folded);
    m_panel->setVisible(!m_folded);
    m_unfoldButton->setVisible(m_folded);
    if (p_button) {
        // Remembered on folding too: after clicking A, then B, then B again, the menu is folded
        // and the unfold button brings back B.
        m_rememberedKey = p_button->objectName();
        if (!m_folded)
            refreshTitle();
    }
}

bool VySideMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_resizeHandle)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_resizing = true;
            // Keeps the width from before the drag, to be restored if the drag folds the panel. A
            // folded menu keeps the value saved earlier.
            if (!m_folded)
                m_savedPanelWidth = m_panel->preferredWidth();
        }
        break;
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (!m_resizing || !(me->buttons() & Qt::LeftButton))
            break;
        // The panel's inner edge; for a left menu it starts right of the
        // tab-button scroller (a hidden panel may still have a stale position).
        const int x = me->globalPos().x();
        const int scrollerLeft = m_tabButtonScroller->mapToGlobal(QPoint(0, 0)).x();
        // The distance from the inner edge of the button strip to the mouse. With the scroller at
        // 100 and 35 wide, a mouse at 335 gives 200; mirrored, a scroller at 900 and a mouse at
        // 700 also gives 200.
        int d = m_mirrored ? scrollerLeft - x : x - (scrollerLeft + m_tabButtonScroller->width());
        // The mouse may be over the tab buttons or beyond, which counts as zero width.
        d = std::max(d, 0);
        const int f = m_foldButton->width();
        // From here on the size hint follows the dragged width, even when the content asks for
        // more.
        m_panel->setUserSized(true);
        if (!m_folded)
            m_panel->setPreferredWidth(std::max(d, f));
        // Dragging in past the fold button's width folds the panel. The saved width is then put
        // back, so a panel that was 250 wide reopens at 250 and not at the narrow width reached
        // just before folding.
        if (d < f && !m_folded) {
            setFolded(true);
            m_panel->setPreferredWidth(m_savedPanelWidth);
        } else if (d >= f && m_folded) {
            setFolded(false);
            m_panel->setPreferredWidth(std::max(d, f));
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_resizing && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_resizing = false;
            // A drag that ends folded reports no width, so listeners do not take it for a choice.
            if (!m_folded && m_panel->isUserSized())
                emit sPanelWidthChosen(m_panel->preferredWidth());
        }
        break;
    default:
        break;
    }
    // The event is only observed; the handle still gets it.
    return false;
}
