/*
 * Runs the ribbon: a row of tab buttons above a page area, where each button is paired with one
 * page under the same key. Clicking a button shows its page and hides the others; clicking the
 * checked button again collapses the page area. Whenever a page is shown or the area changes
 * width, the page's categories are reduced, folded, unfolded or enlarged until the page fits. Keys
 * are stored as object names, and the lookups search direct children by them, so renaming a widget
 * breaks its lookup.
 */
#include "VyRibbonMenu.h"

#include "VyHelpers.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// ---------------------------------------------------------------- tab button

VyRibbonTabButton::VyRibbonTabButton(QWidget *parent, const QString &key, const QString &title)
    : QPushButton(title, parent)
{
    setObjectName(key);
    // Checkable without an exclusive group, so a click on the checked tab can uncheck it and
    // collapse the ribbon.
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/tabbutton.qss")));
    connect(this, &QPushButton::clicked, this, &VyRibbonTabButton::onClicked);
}

void VyRibbonTabButton::onClicked(bool checked)
{
    emit sTabButtonClicked(this, checked);
}

// ---------------------------------------------------------------- tab page

VyRibbonTab::VyRibbonTab(QWidget *parent, const QString &key) : QWidget(parent)
{
    setObjectName(key);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

bool VyRibbonTab::addCategory(const QString &key, const QString &title)
{
    return insertCategory(-1, key, title);
}

// Refuses a key that a category of this tab already uses. A negative index appends and a too large
// one is clamped: with three categories, index 10 becomes 3, which is also the end.
bool VyRibbonTab::insertCategory(int index, const QString &key, const QString &title)
{
    if (category(key))
        return false;
    auto *created = new VyRibbonCategory(this, key, title, QIcon());
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    if (index < 0)
        layout->addWidget(created, 0, Qt::AlignLeft);
    else
        layout->insertWidget(std::clamp(index, 0, layout->count()), created, 0, Qt::AlignLeft);
    return true;
}

VyRibbonCategory *VyRibbonTab::category(const QString &key) const
{
    return findChild<VyRibbonCategory *>(key, Qt::FindDirectChildrenOnly);
}

// Returns child order, normally the order of creation, which differs from the order on screen once
// a category has been inserted at an index. fitTab takes its first and last category from this
// list.
QList<VyRibbonCategory *> VyRibbonTab::categories() const
{
    return findChildren<VyRibbonCategory *>(QString(), Qt::FindDirectChildrenOnly);
}

// ---------------------------------------------------------------- ribbon

VyRibbonMenu::VyRibbonMenu(QWidget *parent) : QWidget(parent)
{
    m_tabButtonRow = new QWidget;
    m_tabButtonRow->setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/tabbuttonbar.qss")));
    m_rowLayout = new QHBoxLayout(m_tabButtonRow);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // Pushes the tab buttons to the left. It has to remain the last item, since insertTab places
    // buttons in front of it.
    m_rowLayout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));

    m_rowScroller = new VyToolbarScrollWidget(this, Qt::Horizontal, m_tabButtonRow, true, QStringLiteral("_gray"));
    m_rowScroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_rowScroller->setFixedHeight(22);

    m_closeDocumentButton = new QToolButton(this);
    m_closeDocumentButton->setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/closedocbutton.qss")));
    m_closeDocumentButton->setAutoRaise(true);
    m_closeDocumentButton->setIconSize(QSize(18, 18));
    m_closeDocumentButton->setIcon(loadIcon(QStringLiteral(":img/titlebar/dark/close.svg")));
    connect(m_closeDocumentButton, &QToolButton::clicked, this, &VyRibbonMenu::sCloseDocumentButtonClicked);

    m_pageContainer = new QWidget;
    m_pageContainer->setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/tabbar.qss")));
    m_pageContainer->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_pageContainer->setFixedHeight(100);
    auto *pageLayout = new QHBoxLayout(m_pageContainer);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // Makes the container's minimum size follow its layout, so the scroller cannot squeeze the
    // page below what its categories need.
    pageLayout->setSizeConstraint(QLayout::SetMinimumSize);

    m_pageScroller = new VyToolbarScrollWidget(this, Qt::Horizontal, m_pageContainer, false, QString());
    m_pageScroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pageScroller->setFixedHeight(100);
    // No tab is checked yet, so the page area stays hidden until a tab button is clicked.
    m_pageScroller->hide();
    connect(m_pageScroller, &VyToolbarScrollWidget::sSizeChanged, this, &VyRibbonMenu::onPageScrollerSizeChanged);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(m_rowScroller);
    top->addWidget(m_closeDocumentButton);
    layout->addLayout(top);
    layout->addWidget(m_pageScroller);
}

// Allows one main button, placed in front of the tabs. It also fails if a tab already uses the key
// "main", because both kinds of button are found by object name in the same row.
bool VyRibbonMenu::addMainButton(const QString &text)
{
    if (m_tabButtonRow->findChild<QWidget *>(QStringLiteral("main"), Qt::FindDirectChildrenOnly))
        return false;
    auto *button = new VyRibbonMainButton(m_tabButtonRow, text);
    m_rowLayout->insertWidget(0, button, 0, Qt::AlignLeft);
    connect(button, &QPushButton::clicked, this, &VyRibbonMenu::onMainButtonClicked);
    return true;
}

VyRibbonMainButton *VyRibbonMenu::mainButton() const
{
    return m_tabButtonRow->findChild<VyRibbonMainButton *>(QStringLiteral("main"), Qt::FindDirectChildrenOnly);
}

bool VyRibbonMenu::addTab(const QString &key, const QString &title)
{
    return insertTab(-1, key, title);
}

// Creates a button and its hidden page and links them both ways. Fails if the key belongs to any
// item in the row, the main button included, or to an existing page.
bool VyRibbonMenu::insertTab(int index, const QString &key, const QString &title)
{
    const QList<QWidget *> rowItems = m_tabButtonRow->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // The row interface is not a QObject, so a dynamic_cast across to it is needed to read the
    // key.
    for (QWidget *w : rowItems)
        if (auto *item = dynamic_cast<VyRibbonTabBarItem *>(w))
            if (item->key() == key)
                return false;
    if (tab(key))
        return false;
    auto *button = new VyRibbonTabButton(m_tabButtonRow, key, title);
    // This is the spacer's index and so the highest allowed position. With a main button, two tabs
    // and the spacer it is 3: index -1 or 9 gives 3, while 0 puts the tab before the main button.
    const int last = m_rowLayout->count() - 1;
    m_rowLayout->insertWidget(index < 0 ? last : std::clamp(index, 0, last), button, 0);
    auto *page = new VyRibbonTab(m_pageContainer, key);
    // Pages are appended whatever the index, because only one is shown at a time and their order
    // does not matter.
    m_pageContainer->layout()->addWidget(page);
    page->hide();
    page->setTabButton(button);
    button->setTab(page);
    connect(button, &VyRibbonTabButton::sTabButtonClicked, this, &VyRibbonMenu::onTabButtonClicked);
    button->show();
    m_tabButtonRow->adjustSize();
    return true;
}

VyRibbonTab *VyRibbonMenu::tab(const QString &key) const
{
    return m_pageContainer->findChild<VyRibbonTab *>(key, Qt::FindDirectChildrenOnly);
}

QList<VyRibbonTabButton *> VyRibbonMenu::tabButtons() const
{
    return m_tabButtonRow->findChildren<VyRibbonTabButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<VyRibbonTab *> VyRibbonMenu::tabs() const
{
    QList<VyRibbonTab *> result;
    const QList<VyRibbonTabButton *> buttons = tabButtons();
    for (VyRibbonTabButton *button : buttons)
        if (button->tab())
            result.append(button->tab());
    return result;
}

// Finds the page that is shown, or null while the ribbon is collapsed. isVisibleTo tests
// visibility relative to the ribbon, so this also works before the window itself is on screen.
VyRibbonTab *VyRibbonMenu::currentTab() const
{
    const QList<VyRibbonTab *> pages =
            m_pageContainer->findChildren<VyRibbonTab *>(QString(), Qt::FindDirectChildrenOnly);
    for (VyRibbonTab *page : pages)
        if (page->isVisibleTo(this) && !page->isHidden())
            return page;
    return nullptr;
}

// Acts like a user click, so calling it for the tab that is already open closes it. An unknown key
// does nothing.
void VyRibbonMenu::clickTabButton(const QString &key)
{
    if (auto *button = m_tabButtonRow->findChild<VyRibbonTabButton *>(key, Qt::FindDirectChildrenOnly))
        button->click();
}

void VyRibbonMenu::onTabButtonClicked(VyRibbonTabButton *p_button, bool p_checked)
{
    if (p_checked) {
        const QList<VyRibbonTabButton *> buttons = tabButtons();
        for (VyRibbonTabButton *other : buttons) {
            if (other == p_button)
                continue;
            // setChecked does not emit clicked, so this slot is not entered again for the other
            // buttons.
            other->setChecked(false);
            if (other->tab())
                other->tab()->hide();
        }
    }
    if (p_button->tab())
        p_button->tab()->setVisible(p_checked);
    m_pageScroller->setVisible(p_checked);
    // The page is made visible first because refitTab skips hidden pages; when the tab was just
    // unchecked, this call therefore does nothing.
    if (p_button->tab())
        refitTab(p_button->tab(), m_pageScroller->width());
    m_pageContainer->adjustSize();
}

void VyRibbonMenu::onMainButtonClicked() { }

void VyRibbonMenu::onPageScrollerSizeChanged(const QSize &oldSize, const QSize &newSize)
{
    VyRibbonTab *page = currentTab();
    if (!page)
        return;
    fitTab(page, newSize.width(), oldSize.width());
    m_pageContainer->adjustSize();
}

// Fits a page when no resize has happened. fitTab picks its direction by comparing two widths, so
// the calls pretend first a growth and then a shrink by one pixel: for 800 they pass 799 and then
// 801 as the old width. The second call also handles content that became wider than the area.
void VyRibbonMenu::refitTab(VyRibbonTab *tab, int width)
{
    if (!tab || tab->isHidden())
        return;
    const QList<VyRibbonCategory *> categories = tab->categories();
    for (VyRibbonCategory *category : categories)
        category->content()->relayout();
    tab->adjustSize();
    fitTab(tab, width, width - 1);
    fitTab(tab, width, width + 1);
}

// Adapts the categories to newWidth in the direction of the change only. Shrinking lowers size
// limits from the last category to the first and, once none can be lowered, folds from the last.
// Growing works in the opposite order: it unfolds from the first category, then enlarges from the
// first. Negative widths are ignored.
void VyRibbonMenu::fitTab(VyRibbonTab *tab, int newWidth, int oldWidth)
{
    if (!tab || newWidth < 0 || oldWidth < 0)
        return;
    // Keeps 5 pixels free: for a width of 800 the page may take 795, so a page of 798 is shrunk.
    const int c = std::max(newWidth - 5, 0);
    const QList<VyRibbonCategory *> categories = tab->categories();
    auto pageWidth = [tab] { return tab->sizeHint().width(); };
    // The size hint is measured again after each change, so the page has to be resized to its new
    // content first.
    auto settle = [tab] { tab->adjustSize(); };

    if (pageWidth() > c && newWidth < oldWidth) {
        while (pageWidth() > c) {
            VyRibbonCategory *reducible = nullptr;
            // Walks backwards, so the last category drops through its sizes down to the smallest
            // before the one ahead of it loses any.
            for (auto it = categories.crbegin(); it != categories.crend() && !reducible; ++it)
                if (!(*it)->isFolded() && (*it)->content()->canReduce())
                    reducible = *it;
            if (reducible) {
                reducible->content()->reduce();
                reducible->content()->relayout();
                settle();
                continue;
            }
            VyRibbonCategory *foldable = nullptr;
            for (auto it = categories.crbegin(); it != categories.crend() && !foldable; ++it)
                if (!(*it)->isFolded())
                    foldable = *it;
            // With everything folded there is nothing left to give up, and the page stays wider
            // than the target.
            if (!foldable)
                break;
            foldable->setFolded(true);
            settle();
        }
    } else if (pageWidth() < c && oldWidth < newWidth) {
        while (pageWidth() < c) {
            VyRibbonCategory *folded = nullptr;
            for (VyRibbonCategory *category : categories)
                if (!folded && category->isFolded())
                    folded = category;
            if (folded) {
                folded->setFolded(false);
                settle();
                // A step that overshoots is taken back and ends the growth. With a target of 795,
                // unfolding from 700 to 850 is undone and the page stays at 700.
                if (pageWidth() > c) {
                    folded->setFolded(true);
                    settle();
                    return;
                }
                continue;
            }
            // Reached only when no category is folded, so each one is open before any gets larger
            // items.
            VyRibbonCategory *enlargeable = nullptr;
            for (VyRibbonCategory *category : categories)
                if (!enlargeable && category->content()->canEnlarge())
                    enlargeable = category;
            if (!enlargeable)
                return;
            enlargeable->content()->enlarge();
            enlargeable->content()->relayout();
            settle();
            if (pageWidth() > c) {
                enlargeable->content()->reduce();
                enlargeable->content()->relayout();
                settle();
                return;
            }
        }
    }
}
