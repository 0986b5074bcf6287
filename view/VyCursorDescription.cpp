/*
 * Compares cursor requirements by kind and then value, and resolves one to a QCursor, through the
 * application object when named.
 */
#include "VyCursorDescription.h"

#include "VyApplication.h"

bool VyCursorSpec::operator==(const VyCursorSpec &p_other) const
{
    if (m_kind != p_other.m_kind)
        return false;
    if (m_kind == Shape)
        return m_shape == p_other.m_shape;
    if (m_kind == Named)
        return m_name == p_other.m_name;
    return true;
}

QCursor VyCursorSpec::toCursor() const
{
    if (m_kind == Named) {
        if (VyApplication *app = VyApplication::instance())
            return app->cursor(m_name);
        // With no application object this yields Qt's default arrow.
        return QCursor();
    }
    return QCursor(m_shape);
}
