/*
 * Removes rows from side panel trees, moves the current row up or down past unselectable ones,
 * runs an item's action once per gesture and gives a panel's tree its common look. The stepping
 * walks one visible row at a time from the current item and hands the first selectable one to the
 * tree, which then scrolls to it. No state is kept here except a flag shared by the handlers of
 * one activation hookup.
 */
#include "VyPDFSideMenuItemViews.h"

#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include <QAbstractItemView>
#include <QLayout>
#include <QTreeWidget>

#include <memory>

void deleteTreeItemChildren(QTreeWidget *p_tree, QTreeWidgetItem *p_item)
{
    Q_UNUSED(p_tree)
    if (!p_item)
        return;
    // Counting down keeps the remaining indexes valid, since taking a child shifts those after it.
    for (int i = p_item->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *child = p_item->child(i);
        deleteTreeItemChildren(p_tree, child);
        delete p_item->takeChild(i);
    }
}

void vyRemoveTreeItem(QTreeWidget *p_tree, QTreeWidgetItem *p_item)
{
    if (!p_item)
        return;
    deleteTreeItemChildren(p_tree, p_item);
    // A nested row is taken from its parent and a top-level one from the tree; without a parent or
    // a tree the row itself is not deleted.
    if (QTreeWidgetItem *parent = p_item->parent())
        delete parent->takeChild(parent->indexOfChild(p_item));
    else if (p_tree)
        delete p_tree->takeTopLevelItem(p_tree->indexOfTopLevelItem(p_item));
}

namespace {

bool isSelectable(const QTreeWidgetItem *p_item)
{
    return p_item->flags() & Qt::ItemIsSelectable;
}

} // namespace

QTreeWidgetItem *vyNextSelectableTreeItem(QTreeWidgetItem *p_item)
{
    QTreeWidgetItem *at = p_item;
    while (at) {
        QTreeWidgetItem *candidate = nullptr;
        if (at->isExpanded() && at->childCount() > 0) {
            candidate = at->child(0);
        } else {
            // The climb starts at the row itself: when nextTreeItem has nothing for the last
            // child, its parent is tried, then the grandparent, until one gives a row.
            for (QTreeWidgetItem *up = at; up && !candidate; up = up->parent())
                candidate = nextTreeItem(up);
        }
        if (!candidate || isSelectable(candidate))
            return candidate;
        // An unselectable row becomes the new start, so an expanded group leads on to its first
        // child.
        at = candidate;
    }
    return nullptr;
}

QTreeWidgetItem *vyPreviousSelectableTreeItem(QTreeWidgetItem *p_item)
{
    QTreeWidgetItem *at = p_item;
    while (at) {
        QTreeWidgetItem *candidate = previousTreeItem(at);
        if (candidate) {
            // The row shown just above is the deepest last descendant that is open, not the
            // candidate itself.
            while (candidate->isExpanded() && candidate->childCount() > 0)
                candidate = candidate->child(candidate->childCount() - 1);
        } else {
            candidate = at->parent();
        }
        if (!candidate || isSelectable(candidate))
            return candidate;
        at = candidate;
    }
    return nullptr;
}

void vyStepToSelectableTreeItem(QTreeWidget *p_tree, bool p_next)
{
    QTreeWidgetItem *current = p_tree ? p_tree->currentItem() : nullptr;
    if (!current)
        return;
    QTreeWidgetItem *target = p_next ? vyNextSelectableTreeItem(current) : vyPreviousSelectableTreeItem(current);
    if (!target)
        return;
    p_tree->setCurrentItem(target);
    p_tree->scrollToItem(target);
}

void vyConnectItemActivation(QAbstractItemView *p_view, QObject *p_context,
                             const std::function<void(const QModelIndex &)> &p_run)
{
    // Set by the double-click notice, which comes after the first click's
    // run; the activation and the second click that follow it are skipped.
    auto pending = std::make_shared<bool>(false);
    // A double-click goes: click runs, flag set, activation skipped, second click clears the flag.
    // Enter alone finds the flag clear and runs.
    QObject::connect(p_view, &QAbstractItemView::doubleClicked, p_context, [pending] { *pending = true; });
    QObject::connect(p_view, &QAbstractItemView::activated, p_context, [pending, p_run](const QModelIndex &p_index) {
        if (!*pending)
            p_run(p_index);
    });
    QObject::connect(p_view, &QAbstractItemView::clicked, p_context, [pending, p_run](const QModelIndex &p_index) {
        if (*pending)
            *pending = false;
        else
            p_run(p_index);
    });
}

VyTreeWidget *vyCreateSideMenuTree(QWidget *p_panel)
{
    auto *tree = new VyTreeWidget(p_panel);
    vySetUpSideMenuTree(tree, p_panel);
    return tree;
}

void vySetUpSideMenuTree(QTreeWidget *p_tree, QWidget *p_panel)
{
    p_tree->setDragEnabled(false);
    p_tree->setAcceptDrops(false);
    p_tree->setDropIndicatorShown(false);
    p_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    p_tree->setHeaderHidden(true);
    p_tree->setUniformRowHeights(true);
    p_tree->setIndentation(10);
    p_tree->setStyleSheet(loadStyleSheet(QStringLiteral(":style/treewidget.qss")));
    // The menu shows the tree's own actions, so the panel has to add them to the tree.
    p_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (p_panel->layout())
        p_panel->layout()->addWidget(p_tree);
}
