/*
 * Derives the lowest PDF version a planned protection needs and compares two plans over their four
 * fields.
 */
#include "VyPDFPlannedSecurity.h"

int VyPDFPlannedSecurity::minimumPdfVersion() const
{
    if (mode != SetPassword)
        return -1;
    switch (encryptionAlgorithm) {
    case Aes256:
        return 17;
    case Aes128:
        return 16;
    case Rc4_128:
    case Rc4_40:
        // With RC4 only metadata left unencrypted sets a requirement, PDF 1.5.
        return encryptMetadata ? -1 : 15;
    default:
        return -1;
    }
}

bool VyPDFPlannedSecurity::operator==(const VyPDFPlannedSecurity &p_other) const
{
    return mode == p_other.mode && password == p_other.password && encryptionAlgorithm == p_other.encryptionAlgorithm
           && encryptMetadata == p_other.encryptMetadata;
}
