/*
 * Passes edit records to listeners; even null selects the one-argument sEdited.
 */
#include "VyPDFProperties.h"

VyPDFPropertiesEditedInfos::~VyPDFPropertiesEditedInfos() = default;

void VyPDFProperties::emitEdited(VyPDFPropertiesEditedInfos *p_infos)
{
    emit sEdited(p_infos);
}
