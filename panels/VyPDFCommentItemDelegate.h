#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVector>

class QAbstractItemView;

// The rectangles of one comment row; unused ones are null.
struct VyPDFCommentItemLayout
{
    QRect checkBox;
    QRect date;
    QRect author;
    QRect subject;
    QRect typeLine;
    QRect contents;
    QRect stateIcons[6];
    QRect stateCounts[6];
    QRect overflow;
    QRect history;
    QRect row;
};

// Draws and measures the rows of the comments panel from their item data
// (never from the document): a group row (top level) by its text, a comment
// row with the marking check box at the top right, the date beside it,
// author and subject, the type, the contents in a smaller font and a bottom
// row of review-state icons with their counts and a history icon. A release
// on the check box emits sMarkedChanged; a move sets the row's tooltip to
// the text of the part under the mouse. Nothing is cached per row.
class VyPDFCommentItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The data roles of a comment row (257 and 258 are the handle and page).
    enum Role {
        AuthorRole = Qt::UserRole + 3, // 259
        SubjectRole, // 260
        TypeNameRole, // 261
        DateRole, // 262
        ContentsRole = Qt::UserRole + 8, // 264
        MarkedRole, // 265 (bool)
        StateCountRole, // 266..271: authors per state Accepted .. Future (int)
        StateAuthorsRole = StateCountRole + 6, // 272..277 (HTML)
        StateHistoryRole = StateAuthorsRole + 6, // 278 (HTML)
        DatesTooltipRole, // 279 (HTML)
    };

    VyPDFCommentItemDelegate();
    ~VyPDFCommentItemDelegate() override;

    int availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(int p_width) { m_availableWidth = p_width; }
    int indentation() const { return m_indentation; }
    void setIndentation(int p_indentation) { m_indentation = p_indentation; }

    VyPDFCommentItemLayout itemLayout(const QRect &p_rect, const QModelIndex &p_index) const;

    void paint(QPainter *p_painter, const QStyleOptionViewItem &p_option, const QModelIndex &p_index) const override;
    QSize sizeHint(const QStyleOptionViewItem &p_option, const QModelIndex &p_index) const override;
    bool editorEvent(QEvent *p_event, QAbstractItemModel *p_model, const QStyleOptionViewItem &p_option,
                     const QModelIndex &p_index) override;

    // One row's data changed: the view measures that row again.
    void rowChanged(const QModelIndex &p_index) { emit sizeHintChanged(p_index); }

signals:
    void sMarkedChanged(const QModelIndex &p_index, bool p_marked);

private:
    int m_availableWidth = 150;
    int m_indentation = 10;
    QFont m_regularFont;
    QFont m_smallFont;
    QFontMetrics m_regularMetrics;
    QFontMetrics m_smallMetrics;
    QPixmap m_tick;
    QPixmap m_history;
    QVector<QPixmap> m_stateIcons;
};

// Every row of the view is measured again (after a width change).
void refreshItemLayout(QAbstractItemView *p_view);

// The comments panel's tree: on every resize it gives the comment delegate
// the width the rows may take (the new width less 20) and measures all
// rows again; the Menu key opens its context menu.
class VyPDFCommentTreeWidgetWithVariableRowHeight : public QTreeWidget
{
    Q_OBJECT

public:
    explicit VyPDFCommentTreeWidgetWithVariableRowHeight(QWidget *p_parent = nullptr);

    using QTreeWidget::indexFromItem;
    using QTreeWidget::itemFromIndex;

protected:
    void resizeEvent(QResizeEvent *p_event) override;
    // The Menu key opens the context menu at the current row.
    void keyPressEvent(QKeyEvent *p_event) override;
};
