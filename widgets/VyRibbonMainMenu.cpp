/*
 * Builds the ribbon's main menu: a button whose popup hosts a two-column widget with entries on
 * the left and a page on the right. Resting the mouse on a left entry runs out a timer, whose
 * signal makes the menu clear the page and refill it from that entry's submenu or, failing that,
 * from the default submenu. Opening the popup runs the same refill with the preselected entry.
 * Triggering an action that has no submenu asks the popup to close through sCloseRequest. Both
 * columns end in a spacer that the insert helpers and the page clearing rely on.
 */
#include "VyRibbonMainMenu.h"

#include "VyMenu.h"
#include "VyStyleSheetLoader.h"

#include <QActionEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidgetAction>

VyRibbonTabBarItem::~VyRibbonTabBarItem() = default;

// ---------------------------------------------------------------- entry button

VyRibbonMainMenuButton::VyRibbonMainMenuButton(QWidget *parent) : QToolButton(parent)
{
    m_hoverTimer.setInterval(250);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_hoverTimer, &QTimer::timeout, this, &VyRibbonMainMenuButton::onHoveredAWhileTimerTimeout);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    setIconSize(QSize(48, 48));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
}

void VyRibbonMainMenuButton::onHoveredAWhileTimerTimeout()
{
    emit sHoveredAWhile(this);
}

// The wait starts only for a button with an action. A pointer that leaves after 100 of the 250 ms
// stops the timer in leaveEvent, so merely crossing an entry does not rebuild the page.
void VyRibbonMainMenuButton::enterEvent(QEvent *event)
{
    QToolButton::enterEvent(event);
    if (defaultAction())
        m_hoverTimer.start();
}

void VyRibbonMainMenuButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    m_hoverTimer.stop();
}

// Entries with a submenu swallow press and release: with InstantPopup the base class would open
// the submenu as a popup on press, while here its actions are listed on the page. Other buttons
// keep the normal click behaviour.
bool VyRibbonMainMenuButton::passesMouse() const
{
    return !defaultAction() || !defaultAction()->menu();
}

void VyRibbonMainMenuButton::mousePressEvent(QMouseEvent *event)
{
    if (passesMouse())
        QToolButton::mousePressEvent(event);
}

void VyRibbonMainMenuButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (passesMouse())
        QToolButton::mouseReleaseEvent(event);
}

// Takes size overrides from dynamic properties of the default action. They are read only when an
// action is added or reports a change, and setting a dynamic property reports none, so set them
// before handing the action over. A missing property leaves the present size alone.
void VyRibbonMainMenuButton::actionEvent(QActionEvent *event)
{
    QToolButton::actionEvent(event);
    if ((event->type() != QEvent::ActionChanged && event->type() != QEvent::ActionAdded) || !defaultAction())
        return;
    const QVariant iconSize = defaultAction()->property("custom_icon_size");
    if (iconSize.isValid())
        setIconSize(iconSize.toSize());
    const QVariant height = defaultAction()->property("use_fixed_height");
    if (height.isValid())
        setFixedHeight(height.toInt());
}

// ---------------------------------------------------------------- separator, headline

VyRibbonMainMenuSeparator::VyRibbonMainMenuSeparator(QWidget *parent, const QString &variant) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(5);
    // The variant becomes part of the resource name: "2" loads mainmenuseparator2.qss.
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/mainmenuseparator") + variant + QStringLiteral(".qss")));
}

VyRibbonMainMenuHeadline::VyRibbonMainMenuHeadline(QWidget *parent, const QString &text) : QLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(20);
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/mainmenuheadline.qss")));
}

// ---------------------------------------------------------------- main menu

static QVBoxLayout *columnLayout(QWidget *widget, int margins)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins, margins, margins, margins);
    layout->setSpacing(0);
    // This spacer takes up the spare height and so keeps the widgets packed at the top. It must
    // stay the last item, because the insert helpers and the page clearing find their positions
    // relative to it.
    layout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Preferred, QSizePolicy::MinimumExpanding));
    return layout;
}

VyRibbonMainMenu::VyRibbonMainMenu(QWidget *parent) : QWidget(parent)
{
    // With entries fixed at 200 pixels and a spacing of 5, the page side gets 550 - 200 - 5 = 345
    // pixels.
    setFixedWidth(550);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    m_entryColumn = new QWidget(this);
    m_entryColumn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The leading dot limits the rule to plain QWidget objects, so buttons and labels inside the
    // column do not inherit the gradient.
    m_entryColumn->setStyleSheet(
            QStringLiteral(".QWidget{background: qlineargradient(spread:pad, x1:0, y1:0, x2:0.4, y2:1.0, "
                           "stop:0 rgba(240,240,240, 255), stop:1 rgba(220, 240, 255, 255))}"));
    columnLayout(m_entryColumn, 0);
    layout->addWidget(m_entryColumn);

    auto *scroll = new QScrollArea(this);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageArea = new QWidget;
    m_pageArea->setStyleSheet(QStringLiteral(".QWidget{background-color: white;}"));
    columnLayout(m_pageArea, 5);
    // The scroll area takes ownership of the page. The page's layout is installed before this
    // call, and the resizable setting lets its spacer stretch with the viewport.
    scroll->setWidget(m_pageArea);
    layout->addWidget(scroll);
}

// Inserts just before the trailing spacer: with three widgets and the spacer, count() is 4 and the
// new widget goes to index 3.
void VyRibbonMainMenu::insertIntoColumn(QWidget *widget)
{
    auto *layout = static_cast<QVBoxLayout *>(m_entryColumn->layout());
    layout->insertWidget(layout->count() - 1, widget);
}

void VyRibbonMainMenu::insertIntoPage(QWidget *widget)
{
    auto *layout = static_cast<QVBoxLayout *>(m_pageArea->layout());
    layout->insertWidget(layout->count() - 1, widget);
}

// Adds one left entry. The new button becomes the action's parent, so deleting the button deletes
// the action too. A separator action only adds a line and keeps its own parent; null is ignored.
void VyRibbonMainMenu::addMenuAction(QAction *action)
{
    if (!action)
        return;
    if (action->isSeparator()) {
        addSeparator();
        return;
    }
    auto *button = new VyRibbonMainMenuButton(m_entryColumn);
    button->setFixedWidth(200);
    action->setParent(button);
    button->setDefaultAction(action);
    button->setPopupMode(QToolButton::InstantPopup);
    connect(button, &VyRibbonMainMenuButton::sHoveredAWhile, this, &VyRibbonMainMenu::onButtonHoveredAWhile);
    // Only an entry without a submenu closes the menu when triggered. This is decided once, here,
    // so attach the submenu before adding the action.
    if (!action->menu())
        connect(button, &QToolButton::triggered, this, &VyRibbonMainMenu::onButtonActionTriggered);
    insertIntoColumn(button);
}

void VyRibbonMainMenu::addSeparator()
{
    insertIntoColumn(new VyRibbonMainMenuSeparator(m_entryColumn, QStringLiteral("2")));
}

// Marks the entry whose page is shown at the next opening of the popup. If no entry has this
// action, the earlier selection stays.
void VyRibbonMainMenu::selectButtonOfAction(QAction *action)
{
    const QList<VyRibbonMainMenuButton *> buttons =
            m_entryColumn->findChildren<VyRibbonMainMenuButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (VyRibbonMainMenuButton *button : buttons) {
        if (button->defaultAction() == action) {
            m_selectedButton = button;
            return;
        }
    }
}

void VyRibbonMainMenu::onButtonHoveredAWhile(VyRibbonMainMenuButton *p_button)
{
    // The selection is used up by one page build; later openings fall back to the default submenu
    // unless an entry is selected again.
    m_selectedButton = nullptr;
    QLayout *layout = m_pageArea->layout();
    // Starts at count() - 2 to spare the trailing spacer and runs backwards so that removals do
    // not shift the indexes still to visit. An empty page has a count of 1, so the loop starts at
    // -1 and does nothing.
    for (int i = layout->count() - 2; i >= 0; --i) {
        QLayoutItem *item = layout->takeAt(i);
        if (QWidget *w = item->widget())
            delete w;
        delete item;
    }
    QMenu *source = nullptr;
    if (p_button && p_button->defaultAction() && p_button->defaultAction()->menu())
        source = p_button->defaultAction()->menu();
    else
        source = m_defaultSubmenu;
    if (!source)
        return;
    // The submenu is never popped up here, so its signal is emitted by hand to let handlers that
    // fill it on demand run before its actions are read.
    emit source->aboutToShow();
    const QList<QAction *> actions = source->actions();
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            insertIntoPage(new VyRibbonMainMenuSeparator(m_pageArea, QString()));
            continue;
        }
        // The page is a single level, so nested submenus are left out.
        if (action->menu())
            continue;
        const QString type = action->property("custom_type").toString();
        if (type == QLatin1String("headline")) {
            insertIntoPage(new VyRibbonMainMenuHeadline(m_pageArea, action->text()));
        } else if (type == QLatin1String("label")) {
            auto *label = new QLabel(action->text(), m_pageArea);
            const QVariant wrap = action->property("custom_label_word_wrap");
            if (wrap.isValid())
                label->setWordWrap(wrap.toBool());
            const QVariant openUrl = action->property("custom_label_allow_open_url");
            if (openUrl.isValid())
                label->setOpenExternalLinks(openUrl.toBool());
            // QLabel emits linkActivated only while it does not open external links itself, so
            // this slot stays silent for such links if the property above is true.
            const QVariant urlEvent = action->property("custom_label_allow_url_event");
            if (urlEvent.isValid() && urlEvent.toBool())
                connect(label, &QLabel::linkActivated, this, &VyRibbonMainMenu::onSubmenuCustomLabelLinkActivated);
            insertIntoPage(label);
        } else {
            // Unlike in the left column, the action is not reparented: it stays with its owner and
            // survives when the next page build deletes this button.
            auto *button = new VyRibbonMainMenuButton(m_pageArea);
            button->setDefaultAction(action);
            button->setPopupMode(QToolButton::InstantPopup);
            connect(button, &QToolButton::triggered, this, &VyRibbonMainMenu::onButtonActionTriggered);
            insertIntoPage(button);
            button->show();
        }
        m_pageArea->adjustSize();
    }
}

void VyRibbonMainMenu::onButtonActionTriggered()
{
    emit sCloseRequest();
}

void VyRibbonMainMenu::onSubmenuCustomLabelLinkActivated(const QString &) { }

// ---------------------------------------------------------------- main button

VyRibbonMainButton::VyRibbonMainButton(QWidget *parent, const QString &text) : QPushButton(text, parent)
{
    setObjectName(QStringLiteral("main"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/mainbutton.qss")));
    m_popup = new VyMenu(this);
    auto *action = new QWidgetAction(m_popup);
    m_holder = new QWidget;
    auto *layout = new QVBoxLayout(m_holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The widget action takes ownership of the holder, which lets an ordinary menu display
    // arbitrary content.
    action->setDefaultWidget(m_holder);
    m_popup->addAction(action);
    setMenu(m_popup);
    connect(m_popup, &QMenu::aboutToShow, this, &VyRibbonMainButton::onMenuAboutToShow);
}

// Replaces the popup's content; null keeps the present content. Old widgets go through
// deleteLater, so they outlive this call until the event loop runs. Only a VyRibbonMainMenu gets
// its close request connected.
void VyRibbonMainButton::setMenuContentWidget(QWidget *widget)
{
    if (!widget)
        return;
    QLayout *layout = m_holder->layout();
    for (int i = layout->count() - 1; i >= 0; --i) {
        QLayoutItem *item = layout->takeAt(i);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    widget->setParent(this);
    layout->addWidget(widget);
    if (auto *menu = qobject_cast<VyRibbonMainMenu *>(widget))
        connect(menu, &VyRibbonMainMenu::sCloseRequest, this, &VyRibbonMainButton::onMenuCloseRequest);
}

QWidget *VyRibbonMainButton::menuContentWidget() const
{
    if (!m_popup || !m_holder->layout()->count())
        return nullptr;
    return m_holder->layout()->itemAt(0)->widget();
}

void VyRibbonMainButton::onMenuAboutToShow()
{
    QLayout *layout = m_holder->layout();
    for (int i = 0; i < layout->count(); ++i) {
        auto *menu = qobject_cast<VyRibbonMainMenu *>(layout->itemAt(i)->widget());
        if (!menu)
            continue;
        // Deferred to the event loop, so selectedButton() is read after the other aboutToShow
        // handlers have run and may have chosen an entry. Using the menu as context drops the call
        // if the menu is destroyed first.
        QTimer::singleShot(0, menu, [menu] { menu->onButtonHoveredAWhile(menu->selectedButton()); });
    }
}

void VyRibbonMainButton::onMenuCloseRequest()
{
    if (m_popup)
        m_popup->close();
}
