// The fields an operation addresses: all of them, the listed ones, or all
// but the listed ones; each listed field by its fully qualified name (kind
// 1) or by a reference to its dictionary (kind 0). A plain value.
#ifndef VY_PDF_FIELD_SELECTION_H
#define VY_PDF_FIELD_SELECTION_H

#include "vypdf_annot.h"

#include <QByteArray>
#include <QVector>

class VyPDFFieldSelection
{
public:
    VyPDFFieldSelection() = default;

    bool useFieldList() const { return m_useFieldList; }
    void setUseFieldList(bool p_use) { m_useFieldList = p_use; }
    bool exclude() const { return m_exclude; }
    void setExclude(bool p_exclude) { m_exclude = p_exclude; }

    // Appends a field; false, and nothing changed, when it is listed.
    bool add(VYPDF_ANNOTDICT p_field, char p_kind);
    int count() const { return m_fields.size(); }
    bool contains(VYPDF_ANNOTDICT p_field) const { return m_fields.contains(p_field); }
    const QVector<VYPDF_ANNOTDICT> &fields() const { return m_fields; }
    VYPDF_ANNOTDICT fieldAt(int p_index) const { return m_fields.value(p_index, nullptr); }
    // The kind at an index or of a field; 0 when out of range or unlisted.
    char kindAt(int p_index) const;
    char kindOf(VYPDF_ANNOTDICT p_field) const;

    // Selections of all fields are equal whatever else they hold.
    bool operator==(const VyPDFFieldSelection &p_other) const;
    bool operator!=(const VyPDFFieldSelection &p_other) const { return !(*this == p_other); }

private:
    bool m_useFieldList = false;
    bool m_exclude = false;
    QVector<VYPDF_ANNOTDICT> m_fields;
    QByteArray m_kinds;
};

#endif
