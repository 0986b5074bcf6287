/*
 * Turns the signing tool's exit status into a translated message. A range check comes first, then
 * two cases with their own text, then a table indexed by the code itself. The order matters: the
 * check keeps the index inside the table, and the two cases cover the table's null entries.
 */
#include "VyPDFJavaSignResultUtil.h"

#include "VyPDFSignExitCodes.h"

// One unsigned comparison checks both ends of the range: a negative code wraps to a huge value, so
// -1 becomes 4294967295 with a 32-bit int and fails just as 64 does, while 0 and 63 pass.
bool VyPDFJavaSignResultUtil::isKnownExitCode(int p_code)
{
    return unsigned(p_code) < unsigned(VyPDFSignExit::CodeCount);
}

QString VyPDFJavaSignResultUtil::messageForExitCode(int p_code) const
{
    // The empty string is how a caller recognises an unknown code; a fallback text is left to it.
    if (!isKnownExitCode(p_code))
        return QString();
    // One code stands for three possible causes, so the text lists them all. The line breaks stay
    // outside the translated pieces; the text also ends with one, unlike the table's messages.
    if (p_code == VyPDFSignExit::KeystoreNotLoaded)
        return tr("One of the following problems exist") + "\n" + tr("- Keystore file could not be loaded.") + "\n"
               + tr("- Keystore data is invalid.") + "\n" + tr("- Keystore PIN is missing or wrong.") + "\n";
    // Relies on the codes 56, 57 and 58 being consecutive: a code inserted between them would get
    // this text too.
    if (p_code >= VyPDFSignExit::NoSigningKeyUsage && p_code <= VyPDFSignExit::CertificateIsCa)
        return tr("The certificate is not suited for signing purposes.");
    // The position in the table is the code, so the entries must keep the enum's order: 22
    // (KeystoreWrongPin) picks the PIN message. An entry left out still compiles, but moves the
    // later messages to the wrong codes and leaves a null at the end; one too many does not
    // compile. QT_TR_NOOP only marks the texts for extraction.
    static const char *const messages[VyPDFSignExit::CodeCount] = {
            QT_TR_NOOP("Processing successful."),
            QT_TR_NOOP("Unknown error."),
            QT_TR_NOOP("Invalid command line."),
            QT_TR_NOOP("Missing arguments."),
            QT_TR_NOOP("Unknown command."),
            QT_TR_NOOP("Input PDF file not found."),
            QT_TR_NOOP("Could not load input PDF file."),
            QT_TR_NOOP("Access to the input PDF file was denied."),
            QT_TR_NOOP("The input PDF file is password protected and the specified password is wrong or no password "
                       "was provided."),
            QT_TR_NOOP("The output PDF file already exists."),
            QT_TR_NOOP("Could not create output PDF file."),
            QT_TR_NOOP("Access to the output PDF file was denied."),
            QT_TR_NOOP("Modification is not permitted due to MDP indications in the input PDF file. ( MDP = "
                       "modification detection & prevention )"),
            QT_TR_NOOP("IO Error occured."),
            QT_TR_NOOP("Keystore file not found."),
            QT_TR_NOOP("Access to the keystore file was denied."),
            QT_TR_NOOP("Keystore implementation not available."),
            nullptr, // 17: the four lines above
            QT_TR_NOOP("Keystore integrity check algorithm not available."),
            QT_TR_NOOP("Could not load a certificate in the keystore."),
            QT_TR_NOOP("Could not load the keystore."),
            QT_TR_NOOP("Keystore algorithm for recovering keys not available."),
            QT_TR_NOOP("The keystore PIN is wrong."),
            QT_TR_NOOP("Certificate expired at signing time."),
            QT_TR_NOOP("Certificate not yet valid at signing time."),
            QT_TR_NOOP("Could not parse certificate."),
            QT_TR_NOOP("Keystore contains no certificates."),
            QT_TR_NOOP("The time stamp server URL is invalid."),
            QT_TR_NOOP("A hashing algorithm for time stamps is not available."),
            QT_TR_NOOP("A hashing algorithm is not available."),
            QT_TR_NOOP("Could not initialize BC security."),
            QT_TR_NOOP("Unable to retrieve signed content."),
            QT_TR_NOOP("Unable to initialize signed content."),
            QT_TR_NOOP("The signature does not contain certificates."),
            QT_TR_NOOP("The signature has no signers."),
            QT_TR_NOOP("The signer of the signature does not match any certificate."),
            QT_TR_NOOP("Could not derive x509 certificate from signer information."),
            QT_TR_NOOP("Unable to extract the time stamp."),
            QT_TR_NOOP("Time stamp validation error."),
            QT_TR_NOOP("Unable to verify time stamp certificate chain."),
            QT_TR_NOOP("Could not check certificate usage."),
            QT_TR_NOOP("Could not check time stamp certificate usage."),
            QT_TR_NOOP("Could not derive x509 certificate from time stamp."),
            QT_TR_NOOP("Unable to check if the certificate is self signed."),
            QT_TR_NOOP("Signature verification error."),
            QT_TR_NOOP("Unable to verify the signature certificate chain."),
            QT_TR_NOOP("Unable to verify the signature certificate chain without a sign date."),
            QT_TR_NOOP("X509 certificate implementation not available."),
            QT_TR_NOOP("Could not parse x509 certificate."),
            QT_TR_NOOP("Unable to create the time stamp from signed data."),
            QT_TR_NOOP("Missing certificate string in signature dictionary, possibly due to a malformed  PDF file."),
            QT_TR_NOOP("Unknown signature type, possibly due to a malformed  PDF file."),
            QT_TR_NOOP("Missing signature type, possibly due to a malformed  PDF file."),
            QT_TR_NOOP("Missing signature dictionary, possibly due to a malformed  PDF file."),
            QT_TR_NOOP("Invalid signature byte range."),
            QT_TR_NOOP("Could not check signature byte range."),
            nullptr, // 56 to 58: one text above
            nullptr,
            nullptr,
            QT_TR_NOOP("Could not connect to TSA server."),
            QT_TR_NOOP("Could not send request to TSA server."),
            QT_TR_NOOP("Could not read response from TSA server."),
            QT_TR_NOOP("Could not validate the time stamp response from TSA server."),
            QT_TR_NOOP("The response from TSA server has no time stamp token."),
    };
    // Translates at call time, so the message follows the translator installed at that moment
    // although the table is built once. The entry is not null here, as 17 and 56 to 58 have
    // returned above.
    return tr(messages[p_code]);
}
