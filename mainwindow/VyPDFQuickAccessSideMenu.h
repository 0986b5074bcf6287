#pragma once

#include "VyPDFSideMenu.h"

#include "VyCommandId.h"

#include <QList>
#include <QScrollArea>
#include <QWidget>

class QToolButton;
class VyCommandAction;
class VyMainWidget;

// One pinned command of the quick access list: a button with the command's
// icon and text, a delete button shown while the pointer is over it, and a
// drag gesture that swaps it with the entry the pointer passes over.
class VyPDFQuickPinFunctionEntry : public QWidget
{
    Q_OBJECT

public:
    // Takes the action (a child of the main button from then on).
    VyPDFQuickPinFunctionEntry(QWidget *p_parent, QAction *p_action);

    QAction *action() const { return m_action; }
    QToolButton *mainButton() const { return m_mainButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }

    // Watches the two buttons; never consumes an event.
    bool eventFilter(QObject *p_watched, QEvent *p_event) override;

signals:
    void sDeleteRequest(VyPDFQuickPinFunctionEntry *p_entry);
    void sSwapEntriesRequest(VyPDFQuickPinFunctionEntry *p_entry1, VyPDFQuickPinFunctionEntry *p_entry2);

private:
    QToolButton *m_mainButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QAction *m_action = nullptr;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_savedEnabled = true;
};

// The scroll area of the pinned list: as high as its entries (28 pixels
// each), scrolling only when the panel is too short.
class VyPDFQuickPinFunctionScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int itemCount() const;
};

// The "quick" tab of a document view's right side menu (side menu id 7):
// the pinned commands (the setting "quick_access/cmd_ids", the same in every
// view), the "Pin function" button, six tool tiles and the page and zoom
// fields. Everything runs through command actions made in the main
// widget's command manager; the panel changes no document itself.
class VyPDFQuickAccessSideMenu : public QWidget, public VyPDFSideMenu
{
    Q_OBJECT

public:
    VyPDFQuickAccessSideMenu(QWidget *p_parent, QWidget *p_documentView);

    // Rebuilds the list from the setting and stores it back (ids without a
    // pinnable action are dropped then).
    void loadQuickPinFunctionsFromSettings();
    // The entries in list order.
    QList<VyPDFQuickPinFunctionEntry *> entries() const;
    VyPDFQuickPinFunctionScrollArea *listArea() const { return m_listArea; }
    QToolButton *tile(int p_index) const { return m_tiles.value(p_index); }

    // The pinnable action of the command: among the main widget's marked
    // actions with the id the first made; null when there is none.
    static const VyCommandAction *prefabAction(VyMainWidget *p_mainWidget, int p_commandId);

public slots:
    void addQuickPinFunctionToList(const VyCommandAction *p_prefabCommandAction);
    void clearQuickPinFunctionsList();
    bool isQuickPinFunctionsInList(int p_cmdId) const;
    void saveQuickPinFunctionsToSettings();
    void onAddToQuickListButtonClicked();
    void onQuickPinFunctionChoosen(const QList<const VyCommandAction *> &p_prefabCommandActions);
    void onQuickPinFunctionEntryDeleteRequest(VyPDFQuickPinFunctionEntry *p_entry);
    void onQuickListSwapEntriesRequest(VyPDFQuickPinFunctionEntry *p_entry1, VyPDFQuickPinFunctionEntry *p_entry2);

private:
    QToolButton *createTile(VyMainWidget *p_mainWidget, int p_tile);
    static void addDropShadow(QWidget *p_widget);
    QLayout *listLayout() const;

    VyPDFQuickPinFunctionScrollArea *m_listArea = nullptr;
    QList<QToolButton *> m_tiles;
};
