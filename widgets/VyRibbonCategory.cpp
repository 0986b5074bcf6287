/*
 * Lays out a ribbon group whose entries come in three sizes, the bits 1, 2 and 4. An item holds a
 * mask of the sizes it allows; VyRibbonCategoryContent::relayout picks one of them from the
 * current limit and calls setSize, and sizeChanged lets the button restyle itself before the grid
 * places it. VyRibbonCategory has one content widget and moves it between its own grid and a fold
 * button's drop-down, so folding reuses the same buttons. addItem places nothing: relayout has to
 * follow.
 */
#include "VyRibbonCategory.h"

#include "VyMenu.h"
#include "VyStyleSheetLoader.h"

#include <QActionEvent>
#include <QGridLayout>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

// ---------------------------------------------------------------- item

static int largestOf(int mask)
{
    // Tried from large to small: mask 3 gives 2. An empty mask falls through to 1.
    for (int s : {4, 2, 1})
        if (mask & s)
            return s;
    return 1;
}

VyRibbonItem::VyRibbonItem(int allowedSizes)
    : m_largestSize(largestOf(allowedSizes)), m_allowedSizes(allowedSizes), m_size(m_largestSize)
{ }

VyRibbonItem::~VyRibbonItem() = default;

void VyRibbonItem::sizeChanged(int, int) { }

// Refuses a size outside the mask, such as 1 with mask 6, and 0 unless the mask itself is empty.
// m_size is stored before sizeChanged runs, because applySize reads the size back.
void VyRibbonItem::setSize(int size)
{
    if ((size & ~m_allowedSizes) != 0)
        return;
    if (size == 0 && m_allowedSizes != 0)
        return;
    if (size == m_size)
        return;
    const int old = m_size;
    m_size = size;
    sizeChanged(old, size);
}

int VyRibbonItem::nextLargerSize(int size)
{
    switch (size) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 4:
        return 4;
    default:
        return size;
    }
}

int VyRibbonItem::nextSmallerSize(int size)
{
    switch (size) {
    case 1:
        return 1;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return size;
    }
}

// ---------------------------------------------------------------- tool button

VyRibbonToolButton::VyRibbonToolButton(QWidget *parent, int allowedSizes)
    : QToolButton(parent), VyRibbonItem(allowedSizes)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setAutoRaise(true);
    applySize();
}

void VyRibbonToolButton::sizeChanged(int oldSize, int newSize)
{
    VyRibbonItem::sizeChanged(oldSize, newSize);
    applySize();
}

void VyRibbonToolButton::applySize()
{
    switch (VyRibbonItem::size()) {
    case Small:
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setIconSize(QSize(24, 24));
        setFixedSize(28, 28);
        break;
    case Medium:
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(24, 24));
        // Lifts the fixed width that the small size set; otherwise the button would stay 28 wide
        // and cut its text.
        setMinimumWidth(0);
        setMaximumWidth(16777215);
        setFixedHeight(28);
        break;
    case Large:
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The width follows the label (sizeHint); the height is the row's.
        setMinimumWidth(LargeExtent);
        setMaximumWidth(16777215);
        setFixedHeight(LargeExtent);
        fitLargeIcon();
        break;
    default:
        break;
    }
    updateGeometry();
}

void VyRibbonToolButton::fitLargeIcon()
{
    int icon = LargeIconExtent;
    textUnderIconSize(this, LargeExtent, LargeExtent, LargeIconExtent, &icon);
    if (iconSize() != QSize(icon, icon))
        setIconSize(QSize(icon, icon));
}

// textUnderIconSize calls QToolButton::sizeHint by its qualified name; a virtual call there would
// come back here without end.
QSize VyRibbonToolButton::sizeHint() const
{
    if (VyRibbonItem::size() != Large)
        return QToolButton::sizeHint();
    return textUnderIconSize(this, LargeExtent, LargeExtent, LargeIconExtent, nullptr);
}

QSize VyRibbonToolButton::minimumSizeHint() const
{
    return VyRibbonItem::size() == Large ? sizeHint() : QToolButton::minimumSizeHint();
}

// The base class may take a new text from the action; more lines leave less room for the icon, so
// it is fitted afterwards.
void VyRibbonToolButton::actionEvent(QActionEvent *event)
{
    QToolButton::actionEvent(event);
    if (VyRibbonItem::size() == Large)
        fitLargeIcon();
}

void VyRibbonToolButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (VyRibbonItem::size() == Large && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitLargeIcon();
}

QSize VyRibbonToolButton::textUnderIconSize(const QToolButton *p_button, int p_minimumWidth, int p_height,
                                            int p_iconExtent, int *p_fittedIconExtent)
{
    // The button's own size hint holds the widest line with the style's
    // margins and a menu arrow; the height is fixed, so the icon gives way to
    // the lines: the style draws the label inside the frame, the icon with 4
    // pixels below it, and the text lines in what remains (QCommonStyle).
    const int width = qMax(p_minimumWidth, p_button->QToolButton::sizeHint().width());
    QStyleOptionToolButton option;
    option.initFrom(p_button);
    const int frame = p_button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, p_button);
    const int lines = p_button->text().isEmpty() ? 0 : p_button->text().count(QLatin1Char('\n')) + 1;
    const int textHeight = lines * QFontMetrics(p_button->font()).lineSpacing();
    // With height 78, frame 1 and two lines of 15 the icon gets 78 - 2 - 4 - 30 = 42. It is held
    // between 16 and p_iconExtent, so many lines cannot shrink it below 16 and an empty label
    // cannot grow it past the requested extent.
    const int icon = qBound(16, p_height - 2 * frame - 4 - textHeight, p_iconExtent);
    if (p_fittedIconExtent)
        *p_fittedIconExtent = icon;
    return QSize(width, p_height);
}

// Measures twice: the first pass finds the icon size, the second runs with that icon set, because
// QToolButton's hint depends on it. The size is then fixed, so a later change of text or font
// needs another call.
void VyRibbonToolButton::fitTextUnderIcon(QToolButton *p_button, int p_minimumWidth, int p_height, int p_iconExtent)
{
    p_button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    int icon = p_iconExtent;
    textUnderIconSize(p_button, p_minimumWidth, p_height, p_iconExtent, &icon);
    p_button->setIconSize(QSize(icon, icon));
    p_button->setFixedSize(textUnderIconSize(p_button, p_minimumWidth, p_height, p_iconExtent, nullptr));
}

// ---------------------------------------------------------------- separator

VyRibbonSeparator::VyRibbonSeparator(QWidget *parent) : QLabel(parent), VyRibbonItem(Large)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // 78 is the content height of 84 less the 3-pixel margins above and below.
    setFixedSize(5, 78);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/separator.qss")));
}

// ---------------------------------------------------------------- content

VyRibbonCategoryContent::VyRibbonCategoryContent(QWidget *parentCategory) : QWidget(parentCategory)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setFixedHeight(84);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 3, 0, 3);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    for (int row = 0; row < 3; ++row)
        m_grid->setRowStretch(row, 1);
}

bool VyRibbonCategoryContent::addItem(VyRibbonItem *item)
{
    if (!item)
        return false;
    item->widget()->setParent(this);
    m_items.append(item);
    return true;
}

// Rebuilds the grid from m_items. Small and medium items fill a column from the top, three to a
// column; large items and separators take a whole column. Small, small, large, small land at rows
// 0 and 1 of column 0, across column 1, and at row 0 of column 2.
void VyRibbonCategoryContent::relayout()
{
    // Taken from the back so the remaining indexes stay valid. Deleting a layout item leaves its
    // widget alive.
    for (int i = m_grid->count() - 1; i >= 0; --i) {
        QLayoutItem *layoutItem = m_grid->itemAt(i);
        if (QWidget *w = layoutItem->widget())
            w->hide();
        delete m_grid->takeAt(i);
    }
    int row = 0, column = 0;
    for (VyRibbonItem *item : qAsConst(m_items)) {
        int d = 0;
        if (!dynamic_cast<VyRibbonSeparator *>(item)) {
            // The limit is a wish, not a cap: from it the size goes up until the mask allows it.
            // Limit 1 with mask 6 gives 2; limit 2 with mask 5 gives 4, although 1 would be
            // allowed.
            if (m_sizeLimit >= item->largestSize()) {
                d = item->largestSize();
            } else {
                d = m_sizeLimit;
                while (!(item->allowedSizes() & d) && d < item->largestSize())
                    d = VyRibbonItem::nextLargerSize(d);
            }
            item->setSize(d);
        }
        // Separators keep d at 0 and so take the full-height branch.
        if (d == 1 || d == 2) {
            m_grid->addWidget(item->widget(), row, column, 1, 1);
            if (++row == 3) {
                row = 0;
                ++column;
            }
        } else {
            if (row > 0) {
                row = 0;
                ++column;
            }
            m_grid->addWidget(item->widget(), 0, column, 3, 1);
            ++column;
        }
    }
    for (VyRibbonItem *item : qAsConst(m_items))
        item->widget()->show();
    updateGeometry();
    adjustSize();
}

// ---------------------------------------------------------------- category

VyRibbonCategory::VyRibbonCategory(QWidget *parent, const QString &key, const QString &title, const QIcon &icon)
    : QWidget(parent), m_icon(icon)
{
    setObjectName(key);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // 84 for the content and 16 for the title.
    setFixedHeight(100);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    m_grid->setSizeConstraint(QLayout::SetMinimumSize);

    m_content = new VyRibbonCategoryContent(this);
    m_grid->addWidget(m_content, 0, 0);

    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_titleLabel->setFixedHeight(16);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/categorylabel.qss")));
    m_grid->addWidget(m_titleLabel, 1, 0);

    auto *separator = new QLabel(QString(), this);
    separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    separator->setFixedSize(5, 100);
    separator->setAlignment(Qt::AlignCenter);
    separator->setStyleSheet(loadStyleSheet(QStringLiteral(":style/ribbon/separator.qss")));
    m_grid->addWidget(separator, 0, 1, 2, 1);

    m_foldButton = new QToolButton(this);
    m_foldButton->hide();
    m_foldButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_foldButton->setPopupMode(QToolButton::InstantPopup);
    m_foldButton->setIconSize(QSize(48, 48));
    m_foldButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_foldButton->setFixedHeight(78);
    m_foldButton->setText(title);
    m_foldButton->setIcon(m_icon);
    auto *menu = new VyMenu(m_foldButton);
    auto *action = new QWidgetAction(menu);
    // Created without a parent: setDefaultWidget hands it to the action, which then owns it.
    m_dropDownWidget = new QWidget;
    auto *dropLayout = new QVBoxLayout(m_dropDownWidget);
    dropLayout->setContentsMargins(0, 0, 0, 0);
    dropLayout->setSpacing(0);
    dropLayout->setSizeConstraint(QLayout::SetMinimumSize);
    action->setDefaultWidget(m_dropDownWidget);
    menu->addAction(action);
    m_foldButton->setMenu(menu);
}

// Moves the content between the grid and the drop-down, taking it out of the old layout before it
// gets a new parent. Limit 4 gives items their largest size in the drop-down; limit 1 starts the
// search at the smallest.
void VyRibbonCategory::setFolded(bool folded)
{
    if (folded == m_folded)
        return;
    m_folded = folded;
    m_content->hide();
    if (folded) {
        m_grid->removeWidget(m_content);
        m_content->setParent(m_dropDownWidget);
        m_dropDownWidget->layout()->addWidget(m_content);
        m_grid->addWidget(m_foldButton, 0, 0);
        m_foldButton->show();
        m_content->setSizeLimit(4);
    } else {
        m_foldButton->hide();
        m_grid->removeWidget(m_foldButton);
        m_dropDownWidget->layout()->removeWidget(m_content);
        m_content->setParent(this);
        m_grid->addWidget(m_content, 0, 0);
        m_content->setSizeLimit(1);
    }
    // Comes after the move and the new limit, so that the items are sized for the new place; show
    // follows because setParent hides a widget.
    m_content->relayout();
    m_content->show();
    updateGeometry();
    m_dropDownWidget->updateGeometry();
    m_titleLabel->setEnabled(!folded);
}
