#pragma once

#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

class QScrollArea;
class QScrollBar;
class QToolButton;

// A row (or column) of widgets that scrolls with two arrow buttons when it
// does not fit.
class VyToolbarScrollWidget : public QWidget
{
    Q_OBJECT
public:
    VyToolbarScrollWidget(QWidget *parent, Qt::Orientation orientation, QWidget *content = nullptr,
                          bool widgetResizable = false, const QString &styleVariant = QString());

    void updateScrollButtons();
    QToolButton *backButton() const { return m_backButton; }
    QToolButton *forwardButton() const { return m_forwardButton; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QScrollBar *scrollBar() const { return m_scrollBar; }

signals:
    void sSizeChanged(QSize p_old, QSize p_new);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollBy(int delta);

    int m_orientation;
    QToolButton *m_backButton = nullptr;
    QToolButton *m_forwardButton = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QScrollBar *m_scrollBar = nullptr;
};

// A stacked widget that can take the size of its current page.
class VyStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit VyStackedWidget(QWidget *parent = nullptr);
    void setSizeFollowsCurrent(bool horizontal, bool vertical);

public slots:
    void onCurrentChanged(int p_currentIndex);

private:
    bool m_horizontalFollowsCurrent = false;
    bool m_verticalFollowsCurrent = false;
};

class VyTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit VyTreeView(QWidget *parent = nullptr);
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

signals:
    void sPreDropEvent(QDropEvent *p_event);
    void sPostDropEvent(QDropEvent *p_event);

protected:
    void dropEvent(QDropEvent *event) override;
};

class VyTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit VyTreeWidget(QWidget *parent = nullptr);
};

QTreeWidgetItem *nextTreeItem(QTreeWidgetItem *item);
QTreeWidgetItem *previousTreeItem(QTreeWidgetItem *item);

// A push button drawn turned by 90 degrees: orientation 0 normal,
// 1 clockwise (read top to bottom), 2 anticlockwise (read bottom to top).
class VyOrientablePushButton : public QPushButton
{
    Q_OBJECT
public:
    VyOrientablePushButton(int orientation, const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    int orientation() const { return m_orientation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_orientation;
};
