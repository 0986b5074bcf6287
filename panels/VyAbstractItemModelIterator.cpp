/*
 * Steps through a tree-shaped model one index at a time: next() returns the index it holds and
 * works out the one to follow, and an invalid one ends the walk. Both walkers go sideways by
 * column, then to column 0 of the next row. The breadth-first one queues children for later, while
 * the depth-first one goes down at once and climbs back through the parents.
 */
#include "VyAbstractItemModelIterator.h"

#include <QAbstractItemModel>

namespace {

QModelIndex startIndex(const QAbstractItemModel *p_model, const QModelIndex &p_start)
{
    // In an empty model index(0, 0) is invalid, so hasNext() is false from the outset.
    if (p_start.isValid() || !p_model)
        return p_start;
    return p_model->index(0, 0);
}

QModelIndex childAt(const QModelIndex &p_parent, int p_row, int p_column)
{
    // An invalid parent has no model and so no children, rather than the top level.
    const QAbstractItemModel *model = p_parent.model();
    return model ? model->index(p_row, p_column, p_parent) : QModelIndex();
}

} // namespace

VyAbstractItemModelIterator::VyAbstractItemModelIterator(const QAbstractItemModel *p_model, const QModelIndex &p_start)
    : m_model(p_model), m_start(startIndex(p_model, p_start))
{ }

VyAbstractItemModelIterator::~VyAbstractItemModelIterator() = default;

void VyAbstractItemModelIterator::collectIf(QList<QModelIndex> &p_list,
                                            const std::function<bool(const QModelIndex &)> &p_predicate)
{
    while (hasNext()) {
        const QModelIndex index = next();
        if (p_predicate(index))
            p_list.append(index);
    }
}

VyBreadthFirstAbstractItemModelIterator::VyBreadthFirstAbstractItemModelIterator(const QAbstractItemModel *p_model,
                                                                                 const QModelIndex &p_start)
    : VyAbstractItemModelIterator(p_model, p_start), m_current(m_start)
{ }

QModelIndex VyBreadthFirstAbstractItemModelIterator::next()
{
    const QModelIndex current = m_current;
    const QModelIndex firstChild = childAt(current, 0, 0);
    // The first child alone is queued; its siblings are reached by the sideways steps once it is
    // taken.
    if (firstChild.isValid())
        m_queue.append(firstChild);
    QModelIndex following = current.siblingAtColumn(current.column() + 1);
    if (!following.isValid())
        following = current.sibling(current.row() + 1, 0);
    if (following.isValid())
        m_current = following;
    else if (m_queue.isEmpty())
        m_current = QModelIndex();
    else
        m_current = m_queue.takeFirst();
    return current;
}

VyDepthFirstAbstractItemModelIterator::VyDepthFirstAbstractItemModelIterator(const QAbstractItemModel *p_model,
                                                                             const QModelIndex &p_start)
    : VyAbstractItemModelIterator(p_model, p_start), m_current(m_start)
{ }

QModelIndex VyDepthFirstAbstractItemModelIterator::next()
{
    const QModelIndex current = m_current;
    QModelIndex following = childAt(current, 0, 0);
    if (!following.isValid())
        following = current.siblingAtColumn(current.column() + 1);
    if (!following.isValid())
        following = current.sibling(current.row() + 1, 0);
    // Back up: an ancestor's further columns come before its next row, so
    // that no index of a model with several columns is left out.
    for (QModelIndex p = current.parent(); !following.isValid() && p.isValid(); p = p.parent()) {
        // After the last descendant of row 0, column 0 comes row 0, column 1, and then row 1.
        following = p.siblingAtColumn(p.column() + 1);
        if (!following.isValid())
            following = p.sibling(p.row() + 1, 0);
    }
    m_current = following;
    return current;
}
