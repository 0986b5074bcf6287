#pragma once

#include <QByteArray>
#include <QString>

class VyPDFSignCommandLine;

// The commands of the signing tool VyPDFSign. Each returns one of the
// tool's result codes (VyPDFSignExitCodes.h). The engine library must be
// initialised.
class VyPDFSignTool
{
public:
    explicit VyPDFSignTool(const VyPDFSignCommandLine &p_commandLine);

    int run();

private:
    int testLoad();
    int checkPkcs12();
    int signAddPkcs12();
    int signAddTimeStamp();
    int signInfoVerify();

    // Opens the input PDF with the password: 0, 5, 6, 7 or 8. On success the
    // caller owns *p_document (FPDF_DOCUMENT). With p_bytes the file is read
    // into them and opened from memory.
    int loadInput(void **p_document, QByteArray *p_bytes = nullptr) const;
    // Opens and judges the keystore: 0 or a keystore code (14 to 26, 56 to
    // 58). On success the caller owns *p_keystore (VYPDF_KEYSTORE).
    int loadKeystore(void **p_keystore) const;
    // The steps every signing command starts with: the output check, the
    // input, and the input's permission to be changed (12). The caller owns
    // *p_document when it is set, also on failure.
    int prepareSigning(void **p_document) const;
    // Signs the document (a FPDF_DOCUMENT) with the keystore (a
    // VYPDF_KEYSTORE), or adds a document time stamp without one, into a
    // file beside the output that then takes the output's name.
    int writeSigned(void *p_document, void *p_keystore) const;
    // 0 when the output path may be written: 9 (exists), 10 or 11.
    int checkOutput() const;

    const VyPDFSignCommandLine &m_commandLine;
};
