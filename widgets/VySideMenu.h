#pragma once

#include <QIcon>
#include <QPushButton>
#include <QWidget>

class QToolButton;
class QVBoxLayout;
class VyAutoTextShorteningLabel;
class VySideMenuTab;
class VySideMenuTabBarWidget;
class VyToolbarScrollWidget;

// The button of one side-menu tab.
class VySideMenuTabButton : public QPushButton
{
    Q_OBJECT
public:
    VySideMenuTabButton(QWidget *parent, bool mirrored, const QString &key, const QIcon &icon, const QString &tooltip);

    VySideMenuTab *tab() const { return m_tab; }
    void setTab(VySideMenuTab *tab) { m_tab = tab; }

signals:
    void sTabButtonClicked(VySideMenuTabButton *p_button, bool p_checked);

public slots:
    void onClicked(bool checked);

private:
    VySideMenuTab *m_tab = nullptr;
};

// The page of one side-menu tab, holding its content widget.
class VySideMenuTab : public QWidget
{
    Q_OBJECT
public:
    VySideMenuTab(QWidget *parent, const QString &key);

    void setContentWidget(QWidget *widget);
    QWidget *contentWidget() const { return m_contentWidget; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    VySideMenuTabButton *tabButton() const { return m_tabButton; }
    void setTabButton(VySideMenuTabButton *button) { m_tabButton = button; }

private:
    VySideMenuTabButton *m_tabButton = nullptr;
    QWidget *m_contentWidget = nullptr;
    QString m_title;
};

// The container of the tab pages inside the side menu's panel.
class VySideMenuTabBarWidget : public QWidget
{
    Q_OBJECT
public:
    VySideMenuTabBarWidget(QWidget *parent, bool mirrored);
};

// The unfolding part of the side menu; its preferred width is its size hint.
// One that fits its content is at least as wide as the shown tab's content
// asks, until the user sets a width.
class VySideMenuTabPanel : public QWidget
{
    Q_OBJECT
public:
    explicit VySideMenuTabPanel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    int preferredWidth() const { return m_preferredWidth; }
    void setPreferredWidth(int width);
    void setFitsContent(bool fits);
    bool isUserSized() const { return m_userSized; }
    void setUserSized(bool userSized);

private:
    int m_preferredWidth = 200;
    bool m_fitsContent = false;
    bool m_userSized = false;
};

// A foldable, tabbed panel at the left edge of a document view, or mirrored
// at the right edge.
class VySideMenu : public QWidget
{
    Q_OBJECT
public:
    VySideMenu(QWidget *parent, bool mirrored);

    bool addTab(const QString &key, const QIcon &icon, const QString &tooltip);
    bool insertTab(int index, const QString &key, const QIcon &icon, const QString &tooltip);
    VySideMenuTab *tab(const QString &key) const;
    void setTabActive(const QString &key, bool active);
    void setTabEnabled(const QString &key, bool enabled);
    void setTabTitle(const QString &key, const QString &title);
    VySideMenuTabButton *checkedTabButton() const;
    void refreshTitle();
    void setFolded(bool fold);
    bool isFolded() const { return m_folded; }
    bool isMirrored() const { return m_mirrored; }
    QString rememberedKey() const { return m_rememberedKey; }

    QToolButton *foldButton() const { return m_foldButton; }
    QToolButton *unfoldButton() const { return m_unfoldButton; }
    VyAutoTextShorteningLabel *titleLabel() const { return m_titleLabel; }
    VySideMenuTabPanel *panel() const { return m_panel; }
    QWidget *resizeHandle() const { return m_resizeHandle; }
    QWidget *tabButtonBar() const { return m_tabButtonBar; }
    VyToolbarScrollWidget *tabButtonScroller() const { return m_tabButtonScroller; }
    // The width of the unfolded panel the user chose (by the resize
    // handle, or restored from an earlier choice); it is kept over the
    // content's wishes.
    void setPanelWidth(int width);

signals:
    // The user let go of the resize handle with the panel unfolded.
    void sPanelWidthChosen(int p_width);

public slots:
    void onFoldMenuButtonClicked();
    void onUnfoldMenuButtonClicked();
    void onTabButtonClicked(VySideMenuTabButton *p_button, bool p_checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<VySideMenuTabButton *> tabButtons() const;
    VySideMenuTabButton *tabButton(const QString &key) const;

    bool m_mirrored;
    bool m_folded = true;
    QString m_rememberedKey;
    bool m_resizing = false;
    int m_savedPanelWidth = 0;

    QWidget *m_tabButtonBar = nullptr;
    VyToolbarScrollWidget *m_tabButtonScroller = nullptr;
    VySideMenuTabPanel *m_panel = nullptr;
    VySideMenuTabBarWidget *m_tabBarWidget = nullptr;
    QToolButton *m_unfoldButton = nullptr;
    VyAutoTextShorteningLabel *m_titleLabel = nullptr;
    QToolButton *m_foldButton = nullptr;
    QWidget *m_resizeHandle = nullptr;
};
