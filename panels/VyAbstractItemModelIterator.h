#pragma once

#include <QList>
#include <QModelIndex>

#include <functional>

class QAbstractItemModel;

// Walks the indexes of a tree-shaped item model from a start index (by
// default the model's first top-level index). The walkers keep plain
// indexes: the model must not change during a walk. Ask hasNext() before
// every next().
class VyAbstractItemModelIterator
{
public:
    VyAbstractItemModelIterator(const QAbstractItemModel *p_model, const QModelIndex &p_start);
    virtual ~VyAbstractItemModelIterator();

    virtual bool hasNext() const = 0;
    virtual QModelIndex next() = 0;

    // Appends every further index the predicate holds for, in walking order.
    // The predicate must be set (an empty one throws std::bad_function_call).
    void collectIf(QList<QModelIndex> &p_list, const std::function<bool(const QModelIndex &)> &p_predicate);

protected:
    const QAbstractItemModel *const m_model;
    const QModelIndex m_start;
};

// Level by level: a row of siblings (each row's columns left to right), then
// in turn the rows of children whose first child was met, in that order.
// Started inside a tree it covers the start's following siblings and what
// lies below them only.
class VyBreadthFirstAbstractItemModelIterator : public VyAbstractItemModelIterator
{
public:
    explicit VyBreadthFirstAbstractItemModelIterator(const QAbstractItemModel *p_model,
                                                     const QModelIndex &p_start = QModelIndex());
    bool hasNext() const override { return m_current.isValid(); }
    QModelIndex next() override;

private:
    QModelIndex m_current;
    QList<QModelIndex> m_queue;
};

// Pre-order: an index, then its children, then its next column and row;
// coming back up from children, the parent's further columns come before
// its next row. Started inside a tree it runs on to the end of the tree.
class VyDepthFirstAbstractItemModelIterator : public VyAbstractItemModelIterator
{
public:
    explicit VyDepthFirstAbstractItemModelIterator(const QAbstractItemModel *p_model,
                                                   const QModelIndex &p_start = QModelIndex());
    bool hasNext() const override { return m_current.isValid(); }
    QModelIndex next() override;

private:
    QModelIndex m_current;
};
