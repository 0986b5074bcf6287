/*
 * Measures, paints and hit-tests the rows of a comment tree. itemLayout turns a row's data and the
 * available width into rectangles; sizeHint, paint and editorEvent call it afresh, so height,
 * drawing and mouse targets agree while width, indentation and data stay the same. The tree widget
 * at the end supplies that width: its resizeEvent first stores it in the delegate and then has the
 * view measure again. A release on the check box is passed on as a signal, and the receiver has to
 * write the new state into the row.
 */
#include "VyPDFCommentItemDelegate.h"

#include "VyHelpers.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

const QColor Blue(48, 96, 255);

QColor withAlpha(QColor p_color, int p_alpha)
{
    p_color.setAlpha(p_alpha);
    return p_color;
}

// The pixmap is made once at 16 by 16 pixels. paint stretches it to a cell whose size follows the
// font, which is why it switches smooth scaling on.
QPixmap iconPixmap(const QString &p_path)
{
    return loadIcon(p_path).pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off);
}

// A top-level row is a group row, every other one a comment row.
bool isGroupRow(const QModelIndex &p_index)
{
    return !p_index.parent().isValid();
}

// 1 for a top-level row, 2 for its children, and so on.
int depthOf(const QModelIndex &p_index)
{
    int depth = 0;
    for (QModelIndex i = p_index; i.isValid(); i = i.parent())
        ++depth;
    return depth;
}

// itemLayout measures this very string and paint draws it, so the colon and the space have their
// room. A row without an author gets an empty string and a rectangle of no width.
QString authorText(const QModelIndex &p_index)
{
    QString author = p_index.data(VyPDFCommentItemDelegate::AuthorRole).toString();
    if (!author.isEmpty())
        author += QStringLiteral(": ");
    return author;
}

// p_state runs from 0 to 5, with 0 for Accepted: state 2 is read from role 268. A row without the
// value counts as 0.
int stateCount(const QModelIndex &p_index, int p_state)
{
    return p_index.data(VyPDFCommentItemDelegate::StateCountRole + p_state).toInt();
}

// Moves the rectangle so that its top-right corner lies at (p_right, p_top).
QRect atTopRight(QRect p_rect, int p_right, int p_top)
{
    p_rect.moveTopRight(QPoint(p_right, p_top));
    return p_rect;
}

} // namespace

// QFontMetrics has no default constructor and does not follow later changes of its font. Both
// metrics are therefore made from the application font first and taken again once the point sizes
// 8 and 7 are set.
VyPDFCommentItemDelegate::VyPDFCommentItemDelegate()
    : m_regularFont(QApplication::font()), m_regularMetrics(m_regularFont), m_smallMetrics(m_regularFont)
{
    m_regularFont.setPointSize(8);
    m_regularMetrics = QFontMetrics(m_regularFont);
    m_smallFont = m_regularFont;
    m_smallFont.setPointSize(7);
    m_smallMetrics = QFontMetrics(m_smallFont);
    m_tick = iconPixmap(QStringLiteral(":img/misc/checkbox_tick.svg"));
    m_history = iconPixmap(QStringLiteral(":img/sidemenu/comments/state_history.svg"));
    // The order must match the count roles: paint draws icon k beside the number from
    // StateCountRole + k.
    for (const char *path : {":img/sidemenu/comments/state_accepted.svg", ":img/sidemenu/comments/state_rejected.svg",
                             ":img/sidemenu/comments/state_completed.svg", ":img/sidemenu/comments/state_cancelled.svg",
                             ":img/sidemenu/comments/state_deferred.svg", ":img/sidemenu/comments/state_future.svg"})
        m_stateIcons << iconPixmap(QString::fromLatin1(path));
}

VyPDFCommentItemDelegate::~VyPDFCommentItemDelegate() = default;

VyPDFCommentItemLayout VyPDFCommentItemDelegate::itemLayout(const QRect &p_rect, const QModelIndex &p_index) const
{
    VyPDFCommentItemLayout layout;
    const int x = p_rect.x();
    const int y = p_rect.y();
    // The indentation is taken off once per level. With 200 available and an indentation of 10, a
    // comment below its group (depth 2) gets 180 and a reply to it 170; deep replies never fall
    // below 100.
    const int width = qMax(100, m_availableWidth - depthOf(p_index) * m_indentation);
    const int line = m_regularMetrics.lineSpacing() + 3;

    layout.checkBox = atTopRight(QRect(0, 0, line, line), x + width, y);
    const int dateWidth = m_regularMetrics.boundingRect(QStringLiteral("00 MMM 0000")).width();
    if ((width - line) / 2 >= dateWidth)
        layout.date = atTopRight(QRect(0, 0, dateWidth, 2 * line), x + width - line, y);
    const int room = width - line - (layout.date.isNull() ? 0 : dateWidth);

    const int authorWidth = qMin(room, m_regularMetrics.horizontalAdvance(authorText(p_index)));
    layout.author = QRect(x, y, authorWidth, line);
    // The author is served first and the subject gets what is left of the room, possibly nothing.
    const int subjectWidth =
            qMin(room - authorWidth, m_regularMetrics.horizontalAdvance(p_index.data(SubjectRole).toString()));
    layout.subject = QRect(x + authorWidth, y, subjectWidth, line);
    // QRect::bottom() is the last pixel row inside the rectangle, so every part below starts on
    // the last row of the one above. The full three lines in the row height cover this with a few
    // pixels to spare.
    layout.typeLine = QRect(x, layout.author.bottom(), room, line);
    // The height of 1 is only a starting value: boundingRect grows downwards with the wrapped
    // text. Flags and font must be those paint uses for the contents, or the text would be cut.
    const int contentsHeight =
            m_smallMetrics
                    .boundingRect(QRect(0, 0, width, 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                  p_index.data(ContentsRole).toString())
                    .height();
    layout.contents = QRect(x, layout.typeLine.bottom(), width, contentsHeight);
    const QRect bottom(x, layout.contents.bottom(), width, line);
    layout.row = QRect(x, y, width, contentsHeight + 3 * line);

    int limit = bottom.right();
    if (!p_index.data(StateHistoryRole).toString().isEmpty()) {
        layout.history = atTopRight(QRect(0, 0, line, line), bottom.right(), bottom.top());
        limit = layout.history.left();
    }
    QRect cursor(bottom.topLeft(), QSize(line, line));
    for (int k = 0; k < 6; ++k) {
        if (stateCount(p_index, k) <= 0)
            continue;
        if (limit <= cursor.left() + 2 * line) {
            layout.overflow = cursor;
            break;
        }
        layout.stateIcons[k] = cursor;
        cursor.translate(line, 0);
        layout.stateCounts[k] = cursor;
        cursor.translate(line, 0);
    }
    return layout;
}

void VyPDFCommentItemDelegate::paint(QPainter *p_painter, const QStyleOptionViewItem &p_option,
                                     const QModelIndex &p_index) const
{
    p_painter->save();
    p_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    p_painter->setFont(m_regularFont);
    const bool group = isGroupRow(p_index);
    if (group)
        p_painter->fillRect(p_option.rect, withAlpha(Blue, 32));
    // drawRect draws its right and bottom lines one pixel outside the rectangle, so it is made
    // smaller by one to keep the frame within the row.
    const QRect r = p_option.rect.adjusted(0, 0, -1, -1);
    // The fills are translucent and add up: a selected row under the mouse is darker than one that
    // is only selected.
    for (QStyle::StateFlag flag : {QStyle::State_Selected, QStyle::State_MouseOver})
        if (p_option.state & flag) {
            p_painter->fillRect(r, withAlpha(Blue, 32));
            p_painter->setPen(withAlpha(Blue, 128));
            p_painter->drawRect(r);
        }
    if (group) {
        p_painter->setPen(QColor(48, 96, 128));
        p_painter->drawText(r.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, p_index.data().toString());
        p_painter->restore();
        return;
    }
    const VyPDFCommentItemLayout layout = itemLayout(p_option.rect, p_index);
    // Clipped to its rectangle, not elided.
    const auto text = [p_painter](const QRect &p_rect, int p_flags, const QString &p_text) {
        if (!p_rect.isNull())
            p_painter->drawText(p_rect, p_flags, p_text);
    };
    p_painter->setPen(QColor(255, 128, 64));
    text(layout.date, Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, p_index.data(DateRole).toString());
    p_painter->setPen(Blue);
    text(layout.author, Qt::AlignLeft | Qt::AlignVCenter, authorText(p_index));
    p_painter->setPen(Qt::black);
    text(layout.subject, Qt::AlignLeft | Qt::AlignVCenter, p_index.data(SubjectRole).toString());
    p_painter->setPen(QColor(128, 128, 128));
    text(layout.typeLine, Qt::AlignLeft | Qt::AlignVCenter,
         QLatin1Char('[') + p_index.data(TypeNameRole).toString() + QLatin1Char(']'));
    p_painter->setFont(m_smallFont);
    p_painter->setPen(Qt::black);
    text(layout.contents, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, p_index.data(ContentsRole).toString());

    const QRect box = layout.checkBox.adjusted(2, 2, -2, -2);
    p_painter->fillRect(box, Qt::white);
    p_painter->setPen(withAlpha(Blue, 128));
    p_painter->drawRect(box);
    if (p_index.data(MarkedRole).toBool())
        p_painter->drawPixmap(box, m_tick);

    // Back to the larger font, since the cells of the bottom row are sized by its line height.
    p_painter->setFont(m_regularFont);
    for (int k = 0; k < 6; ++k) {
        const int count = stateCount(p_index, k);
        if (count <= 0 || layout.stateIcons[k].isNull() || layout.stateCounts[k].isNull())
            continue;
        p_painter->drawPixmap(layout.stateIcons[k], m_stateIcons.at(k));
        p_painter->drawText(layout.stateCounts[k], Qt::AlignLeft | Qt::AlignVCenter, QString::number(count));
    }
    if (!layout.overflow.isNull())
        p_painter->drawText(layout.overflow, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("..."));
    if (!layout.history.isNull())
        p_painter->drawPixmap(layout.history, m_history);
    p_painter->restore();
}

// Only the size of the layout counts here, not its position. Group rows keep the standard height
// of their text.
QSize VyPDFCommentItemDelegate::sizeHint(const QStyleOptionViewItem &p_option, const QModelIndex &p_index) const
{
    if (isGroupRow(p_index))
        return QStyledItemDelegate::sizeHint(p_option, p_index);
    return itemLayout(p_option.rect, p_index).row.size();
}

bool VyPDFCommentItemDelegate::editorEvent(QEvent *p_event, QAbstractItemModel *p_model,
                                           const QStyleOptionViewItem &p_option, const QModelIndex &p_index)
{
    auto *mouse = p_event->type() == QEvent::MouseButtonRelease || p_event->type() == QEvent::MouseMove
                          ? static_cast<QMouseEvent *>(p_event)
                          : nullptr;
    if (mouse && p_index.isValid() && !isGroupRow(p_index)) {
        const VyPDFCommentItemLayout layout = itemLayout(p_option.rect, p_index);
        const QPoint at = mouse->pos();
        if (p_event->type() == QEvent::MouseButtonRelease) {
            if (layout.checkBox.contains(at)) {
                // MarkedRole is not touched; the check box changes its look when the receiver has
                // stored the new value. Returning true keeps the release from the standard
                // handling.
                emit sMarkedChanged(p_index, !p_index.data(MarkedRole).toBool());
                return true;
            }
        } else {
            // Stays empty when the mouse is over no part with a tooltip, which removes the text
            // left by an earlier move.
            QString tip;
            if (!layout.date.isNull() && layout.date.contains(at)) {
                tip = p_index.data(DatesTooltipRole).toString();
            } else if (!layout.history.isNull() && layout.history.contains(at)) {
                tip = p_index.data(StateHistoryRole).toString();
            } else {
                for (int k = 0; k < 6; ++k)
                    if (stateCount(p_index, k) > 0 && !layout.stateIcons[k].isNull() && !layout.stateCounts[k].isNull()
                        && (layout.stateIcons[k].contains(at) || layout.stateCounts[k].contains(at))) {
                        tip = p_index.data(StateAuthorsRole + k).toString();
                        break;
                    }
            }
            // Written only when it differs, because each setData reports a data change to the view
            // and mouse moves come in quick succession.
            if (p_model && p_index.data(Qt::ToolTipRole).toString() != tip)
                p_model->setData(p_index, tip, Qt::ToolTipRole);
        }
    }
    return QStyledItemDelegate::editorEvent(p_event, p_model, p_option, p_index);
}

// A view answers layoutChanged by laying its items out anew, which asks sizeHint again. A null
// view or one without a model is ignored.
void refreshItemLayout(QAbstractItemView *p_view)
{
    if (p_view && p_view->model())
        emit p_view->model()->layoutChanged();
}

VyPDFCommentTreeWidgetWithVariableRowHeight::VyPDFCommentTreeWidgetWithVariableRowHeight(QWidget *p_parent)
    : QTreeWidget(p_parent)
{ }

void VyPDFCommentTreeWidgetWithVariableRowHeight::resizeEvent(QResizeEvent *p_event)
{
    QTreeWidget::resizeEvent(p_event);
    // The viewport's resizes (a scroll bar coming or going) reach here
    // too; the rows are measured again only when the tree's width changed.
    auto *delegate = qobject_cast<VyPDFCommentItemDelegate *>(itemDelegate());
    const int available = qMax(0, width() - 20);
    if (delegate && delegate->availableWidth() != available) {
        delegate->setAvailableWidth(available);
        refreshItemLayout(this);
    }
}

void VyPDFCommentTreeWidgetWithVariableRowHeight::keyPressEvent(QKeyEvent *p_event)
{
    if (p_event->key() != Qt::Key_Menu || p_event->modifiers() != Qt::NoModifier) {
        QTreeWidget::keyPressEvent(p_event);
        return;
    }
    // Without a current row, or when it has no visible rectangle, the menu opens in the middle of
    // the viewport.
    const QRect row = visualRect(currentIndex());
    const QPoint at = row.isValid() ? row.center() : viewport()->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, viewport()->mapTo(this, at), viewport()->mapToGlobal(at));
    // sendEvent returns after the event has been handled, so the event may live on the stack.
    QCoreApplication::sendEvent(this, &menu);
    p_event->accept();
}
