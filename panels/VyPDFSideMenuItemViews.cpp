#include "VyPDFSideMenuItemViews.h"

#include <QAbstractItemView>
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
