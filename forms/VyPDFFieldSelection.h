#pragma once

#include <vypdf_annot.h>

#include <QByteArray>
#include <QList>

// The fields an operation addresses (reset, submit, required-field check,
// export): all fields, the listed ones, or all but the listed ones. Each
// listed field is addressed by its full name (kind 1) or by a reference to
// its dictionary (kind 0). A plain value, copied freely.
class VyPDFFieldSelection
{
public:
    // Addresses all fields.
    VyPDFFieldSelection() = default;

    bool useFieldList() const { return m_useFieldList; }
    void setUseFieldList(bool p_use) { m_useFieldList = p_use; }
    bool exclude() const { return m_exclude; }
    void setExclude(bool p_exclude) { m_exclude = p_exclude; }

    // Appends the dictionary with its kind; false, and nothing changed,
    // when it is listed already.
    bool add(VYPDF_ANNOTDICT p_field, char p_kind);
    int count() const { return m_fields.size(); }
    bool contains(VYPDF_ANNOTDICT p_field) const { return m_fields.contains(p_field); }
    VYPDF_ANNOTDICT fieldAt(int p_index) const { return m_fields.value(p_index, nullptr); }
    // 0 for an index out of range.
    char kindAt(int p_index) const;
    // 0 for a dictionary that is not listed.
    char kindOf(VYPDF_ANNOTDICT p_field) const;

    // Two selections of all fields are equal whatever else they hold.
    bool operator==(const VyPDFFieldSelection &p_other) const;
    bool operator!=(const VyPDFFieldSelection &p_other) const { return !(*this == p_other); }

private:
    bool m_useFieldList = false;
    bool m_exclude = false;
    QList<VYPDF_ANNOTDICT> m_fields;
    QByteArray m_kinds;
};
