/*
 * Keeps the listed fields and their kinds in two parallel lists where one index addresses both, so
 * add() appends to both or to neither.
 */
#include "VyPDFFieldSelection.h"

bool VyPDFFieldSelection::add(VYPDF_ANNOTDICT p_field, char p_kind)
{
    if (m_fields.contains(p_field))
        return false;
    m_fields.append(p_field);
    m_kinds.append(p_kind);
    return true;
}

char VyPDFFieldSelection::kindAt(int p_index) const
{
    return p_index >= 0 && p_index < m_kinds.size() ? m_kinds.at(p_index) : char(0);
}

char VyPDFFieldSelection::kindOf(VYPDF_ANNOTDICT p_field) const
{
    // An unlisted field gives index -1, which kindAt() turns into 0.
    return kindAt(m_fields.indexOf(p_field));
}

bool VyPDFFieldSelection::operator==(const VyPDFFieldSelection &p_other) const
{
    if (!m_useFieldList && !p_other.m_useFieldList)
        return true;
    // Order counts: the same fields added in another order compare unequal.
    return m_useFieldList == p_other.m_useFieldList && m_exclude == p_other.m_exclude && m_fields == p_other.m_fields
           && m_kinds == p_other.m_kinds;
}
