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

// Runs p_run for a row on a click, on Enter and on a double-click; a
// double-click (a click, the double-click and a second click) runs it once.
void vyConnectItemActivation(QAbstractItemView *p_view, QObject *p_context,
                             const std::function<void(const QModelIndex &)> &p_run);

// The list of a panel built by vyCreateSideMenuToolBar: no drag and drop,
// no header, uniform rows, indentation 10, the tree widget style sheet and
// the actions as context menu; added below the tool bar.
VyTreeWidget *vyCreateSideMenuTree(QWidget *p_panel);
