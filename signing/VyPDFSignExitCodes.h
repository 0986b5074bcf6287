#pragma once

// The result codes of the signing tool VyPDFSign (0 to 63), which the main
// program reads as the tool's exit status. One table for both programs; the
// messages are VyPDFJavaSignResultUtil's.
//
// The tool's command line: the command, then options, each option and each
// value one argument. The values of "-ip" (PDF password), "-ksp" (keystore
// PIN) and "-tsap" (time-stamp server password) are "-": the secrets
// themselves come on standard input, UTF-8, each followed by a NUL byte, in
// the order of those options on the command line.
namespace VyPDFSignExit {

enum Code {
    Success = 0,
    UnknownError = 1,
    InvalidCommandLine = 2,
    MissingArguments = 3,
    UnknownCommand = 4,
    InputNotFound = 5,
    InputNotLoaded = 6,
    InputAccessDenied = 7,
    InputPassword = 8,
    OutputExists = 9,
    OutputNotCreated = 10,
    OutputAccessDenied = 11,
    ModificationNotPermitted = 12,
    IoError = 13,
    KeystoreNotFound = 14,
    KeystoreAccessDenied = 15,
    KeystoreImplementation = 16,
    KeystoreNotLoaded = 17,
    KeystoreIntegrityAlgorithm = 18,
    KeystoreCertificate = 19,
    KeystoreUnreadable = 20,
    KeystoreRecoveryAlgorithm = 21,
    KeystoreWrongPin = 22,
    CertificateExpired = 23,
    CertificateNotYetValid = 24,
    CertificateUnparsable = 25,
    KeystoreWithoutCertificates = 26,
    TsaUrlInvalid = 27,
    TsaHashAlgorithm = 28,
    HashAlgorithm = 29,
    SecurityInitialisation = 30,
    SignedContentMissing = 31,
    SignedContentUnusable = 32,
    SignatureWithoutCertificates = 33,
    SignatureWithoutSigners = 34,
    SignerNotInCertificates = 35,
    SignerCertificateUnusable = 36,
    TimeStampUnreadable = 37,
    TimeStampInvalid = 38,
    TimeStampChainUnverified = 39,
    CertificateUsageUnchecked = 40,
    TimeStampUsageUnchecked = 41,
    TimeStampCertificateUnusable = 42,
    SelfSignedUnchecked = 43,
    SignatureVerification = 44,
    ChainUnverified = 45,
    ChainUnverifiedWithoutDate = 46,
    X509Implementation = 47,
    X509Unparsable = 48,
    TimeStampFromSignedData = 49,
    MissingCertificateString = 50,
    UnknownSignatureType = 51,
    MissingSignatureType = 52,
    MissingSignatureDictionary = 53,
    InvalidByteRange = 54,
    ByteRangeUnchecked = 55,
    NoSigningKeyUsage = 56,
    UnsuitedExtendedKeyUsage = 57,
    CertificateIsCa = 58,
    TsaNotConnected = 59,
    TsaRequestNotSent = 60,
    TsaResponseUnread = 61,
    TsaResponseInvalid = 62,
    TsaNoToken = 63,
};

// Codes 0 to 63 are the tool's; anything else is unknown.
constexpr int CodeCount = 64;

} // namespace VyPDFSignExit
