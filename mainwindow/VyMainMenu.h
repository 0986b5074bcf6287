#pragma once

#include "VyRibbonMainMenu.h"

class QAction;
class VyMainMenuPages;
class VyMainWidget;
class VyMenu;

// The content of the ribbon's "File" button: the file operations of the
// main widget's command manager, the Recently page and, as the default
// page, the information of the current document.
class VyMainMenu : public VyRibbonMainMenu
{
    Q_OBJECT

public:
    VyMainMenu(QWidget *p_parent, VyMainWidget *p_mainWidget);
    ~VyMainMenu() override;

    // The next opening of the main button shows the Recently page.
    void selectRecentlyPage();

    VyMainMenuPages *pages() const { return m_pages; }
    VyMenu *recentlyMenu() const;
    VyMenu *documentInfoMenu() const;
    QAction *recentlyAction() const { return m_recentlyAction; }

public slots:
    void onSubmenuCustomLabelLinkActivated(const QString &p_linkUrl) override;

private:
    VyMainWidget *m_mainWidget = nullptr;
    VyMainMenuPages *m_pages = nullptr;
    QAction *m_recentlyAction = nullptr;
};
