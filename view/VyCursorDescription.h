#pragma once

#include <QCursor>
#include <QString>

// The cursor a tool, an interactable or a pop-up wants: none, a Qt cursor
// shape, or a named application cursor. A single view shows the requirement
// of its highest non-empty cursor layer.
class VyCursorSpec
{
public:
    enum Kind { None = 0, Shape = 1, Named = 2 };

    VyCursorSpec() = default;
    VyCursorSpec(Qt::CursorShape p_shape) : m_kind(Shape), m_shape(p_shape) { }
    explicit VyCursorSpec(const QString &p_name) : m_kind(Named), m_shape(Qt::ArrowCursor), m_name(p_name) { }

    int kind() const { return m_kind; }
    Qt::CursorShape shape() const { return m_shape; }
    const QString &name() const { return m_name; }
    bool isEmpty() const { return m_kind == None; }

    // Kinds must agree; shapes compare for shape requirements, names
    // (case-sensitively) for named ones; two empty requirements are equal.
    bool operator==(const VyCursorSpec &p_other) const;
    bool operator!=(const VyCursorSpec &p_other) const { return !(*this == p_other); }

    // The application's cursor of the name for a named requirement, a
    // cursor of the shape otherwise.
    QCursor toCursor() const;

private:
    int m_kind = None;
    Qt::CursorShape m_shape = Qt::BlankCursor;
    QString m_name;
};
