#pragma once

#include <QModelIndex>

#include <functional>

class QAbstractItemView;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class VyTreeWidget;

// Removes and deletes every child of the row, from the last child to the
// first, each after its own children.
void deleteTreeItemChildren(QTreeWidget *p_tree, QTreeWidgetItem *p_item);

// Takes the row (with its children) out of the tree and deletes it.
void vyRemoveTreeItem(QTreeWidget *p_tree, QTreeWidgetItem *p_item);
// The next and the previous selectable row as the user sees them (into
// expanded rows, out to the parents), passing over rows that cannot be
// selected (group rows); null at the end or the start.
QTreeWidgetItem *vyNextSelectableTreeItem(QTreeWidgetItem *p_item);
QTreeWidgetItem *vyPreviousSelectableTreeItem(QTreeWidgetItem *p_item);
// Next and Previous of a list panel: makes that row current and scrolls it
// into view; nothing without a current row or a row to go to.
void vyStepToSelectableTreeItem(QTreeWidget *p_tree, bool p_next);

// Runs p_run for a row on a click, on Enter and on a double-click; a
// double-click (a click, the double-click and a second click) runs it once.
void vyConnectItemActivation(QAbstractItemView *p_view, QObject *p_context,
                             const std::function<void(const QModelIndex &)> &p_run);

// The list of a panel built by vyCreateSideMenuToolBar: no drag and drop,
// no header, uniform rows, indentation 10, the tree widget style sheet and
// the actions as context menu; added below the tool bar.
VyTreeWidget *vyCreateSideMenuTree(QWidget *p_panel);
// The same set-up for a tree made by the panel.
void vySetUpSideMenuTree(QTreeWidget *p_tree, QWidget *p_panel);
