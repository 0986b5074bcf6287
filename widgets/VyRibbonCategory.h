#pragma once

#include <QIcon>
#include <QLabel>
#include <QList>
#include <QToolButton>
#include <QWidget>

class QGridLayout;

// Interface of every widget placed in a ribbon category: the sizes it can
// take (bit values) and the size the category gave it.
class VyRibbonItem
{
public:
    enum Size { Small = 1, Medium = 2, Large = 4 };

    explicit VyRibbonItem(int allowedSizes);
    virtual void sizeChanged(int oldSize, int newSize);
    virtual ~VyRibbonItem();
    virtual QWidget *widget() = 0;

    int size() const { return m_size; }
    int largestSize() const { return m_largestSize; }
    int allowedSizes() const { return m_allowedSizes; }
    void setSize(int size);

    static int nextLargerSize(int size);
    static int nextSmallerSize(int size);

private:
    int m_largestSize;
    int m_allowedSizes;
    int m_size;
};

// The standard ribbon button; what it shows comes from its default action.
//
// A large button is 78 pixels high and at least 78 wide; it grows wider for
// a label that needs it, and its icon shrinks (from 48 pixels) for a label
// of several lines, so that the style never elides or clips the label.
class VyRibbonToolButton : public QToolButton, public VyRibbonItem
{
    Q_OBJECT
public:
    static constexpr int LargeExtent = 78;
    static constexpr int LargeIconExtent = 48;

    VyRibbonToolButton(QWidget *parent, int allowedSizes);
    QWidget *widget() override { return this; }
    void sizeChanged(int oldSize, int newSize) override;
    void applySize();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Sizes a button that shows its text under its icon (a large ribbon
    // button or a tile like it) from its text: the width that shows every
    // line whole, at least p_minimumWidth, and the icon extent (at most
    // p_iconExtent) that leaves room for every line in p_height.
    static QSize textUnderIconSize(const QToolButton *p_button, int p_minimumWidth, int p_height, int p_iconExtent,
                                   int *p_fittedIconExtent);
    // Applies textUnderIconSize to a plain tool button: fixed to that size
    // with the fitted icon. Call again when its text changes.
    static void fitTextUnderIcon(QToolButton *p_button, int p_minimumWidth, int p_height, int p_iconExtent);

protected:
    void actionEvent(QActionEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitLargeIcon();
};

// A vertical line between ribbon items.
class VyRibbonSeparator : public QLabel, public VyRibbonItem
{
    Q_OBJECT
public:
    explicit VyRibbonSeparator(QWidget *parent = nullptr);
    QWidget *widget() override { return this; }
};

// The grid of one category's items: small and medium items stack three to a
// column, large items and separators take a column of their own.
class VyRibbonCategoryContent : public QWidget
{
    Q_OBJECT
public:
    explicit VyRibbonCategoryContent(QWidget *parentCategory);

    bool addItem(VyRibbonItem *item);
    void relayout();
    int sizeLimit() const { return m_sizeLimit; }
    void setSizeLimit(int limit) { m_sizeLimit = limit; }
    bool canEnlarge() const { return m_sizeLimit < 4; }
    void enlarge() { m_sizeLimit = VyRibbonItem::nextLargerSize(m_sizeLimit); }
    bool canReduce() const { return m_sizeLimit > 1; }
    void reduce() { m_sizeLimit = VyRibbonItem::nextSmallerSize(m_sizeLimit); }
    const QList<VyRibbonItem *> &items() const { return m_items; }
    QGridLayout *grid() const { return m_grid; }

private:
    QList<VyRibbonItem *> m_items;
    int m_sizeLimit = 4;
    QGridLayout *m_grid = nullptr;
};

// A titled group of ribbon items that can fold into one drop-down button.
class VyRibbonCategory : public QWidget
{
    Q_OBJECT
public:
    VyRibbonCategory(QWidget *parent, const QString &key, const QString &title, const QIcon &icon = QIcon());

    VyRibbonCategoryContent *content() const { return m_content; }
    void setFolded(bool folded);
    bool isFolded() const { return m_folded; }
    QToolButton *foldButton() const { return m_foldButton; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QWidget *dropDownWidget() const { return m_dropDownWidget; }

private:
    QIcon m_icon;
    VyRibbonCategoryContent *m_content = nullptr;
    QToolButton *m_foldButton = nullptr;
    QWidget *m_dropDownWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    bool m_folded = false;
    QGridLayout *m_grid = nullptr;
};
