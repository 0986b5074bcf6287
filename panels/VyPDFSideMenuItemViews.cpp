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
    for (int i = p_item->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *child = p_item->child(i);
        deleteTreeItemChildren(p_tree, child);
        delete p_item->takeChild(i);
    }
}

void vyConnectItemActivation(QAbstractItemView *p_view, QObject *p_context,
                             const std::function<void(const QModelIndex &)> &p_run)
{
    // Set by the double-click notice, which comes after the first click's
    // run; the activation and the second click that follow it are skipped.
    auto pending = std::make_shared<bool>(false);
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
    tree->setDragEnabled(false);
    tree->setAcceptDrops(false);
    tree->setDropIndicatorShown(false);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->setIndentation(10);
    tree->setStyleSheet(loadStyleSheet(QStringLiteral(":style/treewidget.qss")));
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (p_panel->layout())
        p_panel->layout()->addWidget(tree);
    return tree;
}
