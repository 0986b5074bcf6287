/*
 * Manages the heap objects that a change report owns. Entities enter the list through addEntity,
 * from the constructor or later, and the destructor deletes them along with the extra infos, so
 * nobody else may delete them.
 */
#include "VyReport.h"

// The virtual destructors live here so that the classes have one home.
VyReportEntity::~VyReportEntity() = default;
VyPageAssociatedReportEntity::~VyPageAssociatedReportEntity() = default;
VyFPDFVyAnnotationReportEntity::~VyFPDFVyAnnotationReportEntity() = default;
VyFPDFVyAcroFormFieldReportEntity::~VyFPDFVyAcroFormFieldReportEntity() = default;
VyFPDFPageObjectReportEntity::~VyFPDFPageObjectReportEntity() = default;
VyReportExtraInfos::~VyReportExtraInfos() = default;
VyAnnotationReportExtraInfos::~VyAnnotationReportExtraInfos() = default;
VyFPDFVyAcroFormFieldReportExtraInfos::~VyFPDFVyAcroFormFieldReportExtraInfos() = default;

VyReport::VyReport(VyReportSource p_source, int p_type, int p_flags, const QList<VyReportEntity *> &p_entities,
                   VyReportExtraInfos *p_extraInfos)
    : m_source(p_source), m_type(p_type), m_flags(p_flags), m_extraInfos(p_extraInfos)
{
    for (VyReportEntity *entity : p_entities)
        addEntity(entity);
}

VyReport::~VyReport()
{
    delete m_extraInfos;
    qDeleteAll(m_entities);
}

bool VyReport::testFlag(int p_bits) const
{
    // Without this case 0 would match every report, since masking with 0 gives 0. With flags 5,
    // bits 4 match but 6 do not, as 5 & 6 is 4.
    if (p_bits == 0)
        return m_flags == 0;
    return (m_flags & p_bits) == p_bits;
}

void VyReport::addEntity(VyReportEntity *p_entity)
{
    // An entity listed twice would be deleted twice by the destructor.
    if (p_entity && !m_entities.contains(p_entity))
        m_entities.append(p_entity);
}

void VyReport::setExtraInfos(VyReportExtraInfos *p_extraInfos)
{
    // Handing in the attached object again must not delete it under us.
    if (p_extraInfos == m_extraInfos)
        return;
    delete m_extraInfos;
    m_extraInfos = p_extraInfos;
}
