#pragma once

#include <QString>

// A planned change of a document's protection, carried out after the next
// save: keep it, remove it, or protect the document with a new password.
struct VyPDFPlannedSecurity
{
    enum Mode { Keep = 0, Remove = 1, SetPassword = 2 };
    enum Algorithm { Aes256 = 0, Aes128 = 1, Rc4_128 = 2, Rc4_40 = 3 };

    int mode = Keep;
    QString password;
    int encryptionAlgorithm = Aes256;
    bool encryptMetadata = true;

    // The PDF version (as 10 x major + minor) the protected file needs at
    // least, or -1 when the plan sets no requirement.
    int minimumPdfVersion() const;

    bool operator==(const VyPDFPlannedSecurity &p_other) const;
    bool operator!=(const VyPDFPlannedSecurity &p_other) const { return !(*this == p_other); }
};
