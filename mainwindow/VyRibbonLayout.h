#pragma once

#include <QString>
#include <QVector>

class QIcon;
class VyCommandAction;
class VyCommandManager;

// The ribbon's layout as data: its tabs, the categories of each tab, the
// items of each category in order and the entries of the rotation menu.
// The ribbon builder walks these tables; the command actions of the buttons
// are made here so that their texts, shortcuts, tooltips and quick-access
// marks come from one place. All texts are source texts, translated in the
// context "VyMainWidget" when used.
namespace VyRibbonLayout {

struct Tab
{
    const char *key;
    const char *label;
};

struct Category
{
    const char *tab;
    const char *key;
    const char *title;
    const char *quickAccessPath; // null: no quick access for its buttons
};

enum class ItemKind { CommandButton, RotationButton, Custom };

// Marks the shortcut of the "Help" item: the platform's help-contents key.
extern const char *const HelpContentsShortcut;

struct Item
{
    const char *tab;
    const char *category;
    ItemKind kind;
    const char *text; // the custom item's class name for ItemKind::Custom
    int sizes; // mask: 1 small, 2 medium, 4 large
    int commandId; // for custom items -1, or the command of a class that serves several
    bool checkable;
    const char *shortcut; // null: none
    const char *icon;
    const char *description;
    const char *tooltipTitle; // null: the action's text
    const char *quickAccessText; // null: the action's text
    bool quickAccess; // false: never offered in the quick-access chooser
    int propagationFlags;
};

const QVector<Tab> &tabs();
const QVector<Category> &categories();
// Every item of every tab in layout order (the standard tools category
// excepted, which the main widget adds to each tab first).
const QVector<Item> &items();
// The three tools at the start of every tab, category "tools".
const QVector<Item> &standardTools();
// The six entries of the rotation button's menu.
const QVector<Item> &rotationEntries();

QVector<Category> categoriesOfTab(const QString &p_tab);
QVector<Item> itemsOfCategory(const QString &p_tab, const QString &p_category);
const Category *findCategory(const QString &p_tab, const QString &p_category);

// Whether a category stays enabled while no document is open.
bool enabledWithoutDocuments(const QString &p_tab, const QString &p_category);

// The translated text of the layout.
QString tr(const char *p_sourceText);

// The command action of a command button or menu entry, made in p_manager:
// id, icon, text, checkable and propagation flags, the shortcut (application
// wide and dispatched by the command manager), the what's-this text, the
// tooltip table and the quick-access mark under p_quickAccessPath (none when
// it is null or the item has no quick access). The caller owns the action.
VyCommandAction *createAction(VyCommandManager *p_manager, const Item &p_item, const char *p_quickAccessPath);

} // namespace VyRibbonLayout
