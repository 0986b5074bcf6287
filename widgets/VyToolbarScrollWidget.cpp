/*
 * Adds small extensions to Qt widgets: a scroll area moved by two arrow buttons, a stack sized by
 * its current page, a tree view that signals around drops, sibling lookup for tree items, and a
 * push button drawn turned. In the scroll widget, changes of the bar's range or value and resizes
 * all end in updateScrollButtons, which works out the arrows from the bar's present state. An
 * arrow press only moves the bar; the bar's own signal then refreshes the arrows. The stack
 * similarly rewrites its pages' size policies whenever the current page changes.
 */
#include "VyToolbarScrollWidget.h"

#include "VyStyleSheetLoader.h"

#include <QBoxLayout>
#include <QDropEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>

VyToolbarScrollWidget::VyToolbarScrollWidget(QWidget *parent, Qt::Orientation orientation, QWidget *content,
                                             bool widgetResizable, const QString &styleVariant)
    : QWidget(parent), m_orientation(orientation)
{
    const bool horizontal = orientation == Qt::Horizontal;
    QBoxLayout *layout =
            horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout) : static_cast<QBoxLayout *>(new QVBoxLayout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setStyleSheet(loadStyleSheet(QStringLiteral(":style/toolbarscrollarea%1.qss").arg(styleVariant)));
    auto *areaLayout = new QVBoxLayout(m_scrollArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    m_scrollArea->setWidgetResizable(widgetResizable);
    // Hidden bars still keep a range and a value, so the bar of the chosen orientation serves as
    // the scroll position for the arrows.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBar = horizontal ? m_scrollArea->horizontalScrollBar() : m_scrollArea->verticalScrollBar();
    // Connected before setWidget so that a range change caused by the content is not missed.
    connect(m_scrollBar, &QScrollBar::rangeChanged, this, &VyToolbarScrollWidget::updateScrollButtons);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &VyToolbarScrollWidget::updateScrollButtons);
    if (content)
        m_scrollArea->setWidget(content);
    layout->addWidget(m_scrollArea);

    // The arrows stay out of the layout and are created after the scroll area, so they lie over
    // its ends and take no room from the content.
    m_backButton = new QToolButton(this);
    m_backButton->setArrowType(horizontal ? Qt::LeftArrow : Qt::UpArrow);
    m_backButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(m_backButton, &QToolButton::pressed, this, [this] { scrollBy(-40); });
    m_forwardButton = new QToolButton(this);
    m_forwardButton->setArrowType(horizontal ? Qt::RightArrow : Qt::DownArrow);
    m_forwardButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(m_forwardButton, &QToolButton::pressed, this, [this] { scrollBy(40); });

    setLayout(layout);
    updateScrollButtons();
}

void VyToolbarScrollWidget::scrollBy(int delta)
{
    // With a minimum of 0, a value of 20 and a delta of -40, the sum -20 is clamped to 0.
    m_scrollBar->setValue(std::clamp(m_scrollBar->value() + delta, m_scrollBar->minimum(), m_scrollBar->maximum()));
}

void VyToolbarScrollWidget::updateScrollButtons()
{
    // The bar's signals can arrive while the constructor is still running. The forward button is
    // made last, so once it exists the back button does too.
    if (!m_scrollBar || !m_forwardButton)
        return;
    if (m_orientation == Qt::Horizontal) {
        m_backButton->resize(15, height());
        m_backButton->move(-1, 0);
        m_forwardButton->resize(15, height());
        // Each arrow sticks out one pixel past its edge: at a width of 200 this one starts at 200
        // - 15 + 1 = 186.
        m_forwardButton->move(width() - m_forwardButton->width() + 1, 0);
    } else {
        m_backButton->resize(width(), 15);
        m_backButton->move(0, -1);
        m_forwardButton->resize(width(), 15);
        m_forwardButton->move(0, height() - m_forwardButton->height() + 1);
    }
    // An empty range means the content fits. Otherwise an arrow shows only if there is something
    // left on its side: for a range of 0 to 100, value 0 shows forward only, 50 both, 100 back
    // only.
    if (m_scrollBar->minimum() == m_scrollBar->maximum()) {
        m_backButton->hide();
        m_forwardButton->hide();
    } else {
        m_backButton->setVisible(m_scrollBar->value() > m_scrollBar->minimum());
        m_forwardButton->setVisible(m_scrollBar->value() < m_scrollBar->maximum());
    }
}

void VyToolbarScrollWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit sSizeChanged(event->oldSize(), event->size());
    // A resize may leave the bar's range and value alone, so the arrows must be placed here as
    // well, or they would stay at the old edge.
    updateScrollButtons();
}

// ---------------------------------------------------------------- stacked widget

VyStackedWidget::VyStackedWidget(QWidget *parent) : QStackedWidget(parent)
{
    connect(this, &QStackedWidget::currentChanged, this, &VyStackedWidget::onCurrentChanged);
}

void VyStackedWidget::setSizeFollowsCurrent(bool horizontal, bool vertical)
{
    m_horizontalFollowsCurrent = horizontal;
    m_verticalFollowsCurrent = vertical;
    onCurrentChanged(currentIndex());
}

void VyStackedWidget::onCurrentChanged(int p_currentIndex)
{
    if (!m_horizontalFollowsCurrent && !m_verticalFollowsCurrent)
        return;
    // The stack's size hint is the largest of its pages' hints, but an Ignored direction counts as
    // zero. With pages 300 and 120 wide and the second one current, following the width gives 120.
    // Policies the pages had before are overwritten.
    for (int i = 0; i < count(); ++i) {
        QWidget *page = widget(i);
        if (i == p_currentIndex)
            page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        else
            page->setSizePolicy(m_horizontalFollowsCurrent ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                                m_verticalFollowsCurrent ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    }
    adjustSize();
    updateGeometry();
}

// ---------------------------------------------------------------- trees

VyTreeView::VyTreeView(QWidget *parent) : QTreeView(parent) { }

void VyTreeView::dropEvent(QDropEvent *event)
{
    if (!event)
        return;
    // Both signals pass the same event, which lives only during this call, so receivers must be
    // connected directly and must not keep the pointer.
    emit sPreDropEvent(event);
    QTreeView::dropEvent(event);
    emit sPostDropEvent(event);
}

VyTreeWidget::VyTreeWidget(QWidget *parent) : QTreeWidget(parent) { }

// Finds the neighbour on the same level, without descending into children or moving on to another
// parent. Top-level items have no parent item and are looked up through their tree. Past either
// end the result is null: for the last of three children, index 2 + 1 = 3 is out of range.
static QTreeWidgetItem *siblingItem(QTreeWidgetItem *item, int step)
{
    if (!item)
        return nullptr;
    if (QTreeWidgetItem *parent = item->parent()) {
        const int index = parent->indexOfChild(item) + step;
        return index >= 0 && index < parent->childCount() ? parent->child(index) : nullptr;
    }
    QTreeWidget *tree = item->treeWidget();
    if (!tree)
        return nullptr;
    const int index = tree->indexOfTopLevelItem(item) + step;
    return index >= 0 && index < tree->topLevelItemCount() ? tree->topLevelItem(index) : nullptr;
}

QTreeWidgetItem *nextTreeItem(QTreeWidgetItem *item)
{
    return siblingItem(item, 1);
}

QTreeWidgetItem *previousTreeItem(QTreeWidgetItem *item)
{
    return siblingItem(item, -1);
}

// ---------------------------------------------------------------- rotated button

VyOrientablePushButton::VyOrientablePushButton(int orientation, const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_orientation(orientation)
{ }

QSize VyOrientablePushButton::sizeHint() const
{
    const QSize hint = QPushButton::sizeHint();
    return m_orientation == 0 ? hint : hint.transposed();
}

void VyOrientablePushButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (m_orientation == 1) {
        // Turning about the origin would put the drawing outside the widget, so it is shifted back
        // by the width. In a widget 24 wide and 80 high, the button's own top left corner lands at
        // (24, 0) and its bottom right at (0, 80).
        painter.rotate(90);
        painter.translate(0, -width());
        option.rect = option.rect.transposed();
    } else if (m_orientation == 2) {
        painter.rotate(-90);
        painter.translate(-height(), 0);
        // The style lays the button out as if it lay flat, so it needs the long side as its width:
        // 24 by 80 becomes 80 by 24.
        option.rect = option.rect.transposed();
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}
