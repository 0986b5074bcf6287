/*
 * Keeps one modified flag per document and stores it before the signal, so handlers already read
 * the new value.
 */
#include "VyDocument.h"

VyDocument::VyDocument() : QObject(nullptr) { }

VyDocument::~VyDocument() = default;

bool VyDocument::isModified() const
{
    return m_modified;
}

void VyDocument::setModified(bool p_modified)
{
    if (m_modified == p_modified)
        return;
    m_modified = p_modified;
    emit sModifiedChanged(this, p_modified);
}
