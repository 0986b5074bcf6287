// Digital signatures: reading the signatures of a document, checking them,
// and signing a document with a PKCS#12 keystore.
//
// The FPDF_* functions behave as PDFium's public signature functions; the
// VyPDF* functions are the engine's own. Signatures are the value
// dictionaries of the form's signature fields, in the order of a depth-first
// walk of the form's fields (a value met twice counts once); at most
// VYPDF_MAX_SIGNATURES of them are listed. A signature handle stays valid
// until its document is closed.
//
// Signing writes an invisible signature field on the first page and signs it
// with a detached CMS signature (SHA-256, signing time, the signing
// certificate named by an ESS signing-certificate-v2 attribute, the chain of
// the keystore), appended to the file as an incremental update; the bytes of
// the original file stay unchanged in front of it.
#ifndef VY_VYPDF_SIGNATURE_H
#define VY_VYPDF_SIGNATURE_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

#define VYPDF_MAX_SIGNATURES 10000
/* Larger Contents are not read as signatures. */
#define VYPDF_MAX_SIGNATURE_CONTENTS (1024 * 1024)

/* The number of signatures; -1 for a null document. */
int FPDF_GetSignatureCount(FPDF_DOCUMENT document);
/* The signature of that index, or null. */
FPDF_SIGNATURE FPDF_GetSignatureObject(FPDF_DOCUMENT document, int index);
/* The bytes of Contents (the encoded signature); returns their count and
   copies them when buffer is given and length is at least that. 0 when
   there are none. */
unsigned long FPDFSignatureObj_GetContents(FPDF_SIGNATURE signature, void *buffer, unsigned long length);
/* The integers of ByteRange; returns their count and copies them when
   buffer is given and length is at least that. */
unsigned long FPDFSignatureObj_GetByteRange(FPDF_SIGNATURE signature, int *buffer, unsigned long length);
/* SubFilter as a NUL-terminated text; returns its size with the NUL, 0
   when absent. Copied when buffer is given and length is at least that. */
unsigned long FPDFSignatureObj_GetSubFilter(FPDF_SIGNATURE signature, char *buffer, unsigned long length);
/* Reason as UTF-16LE with a 2-byte terminator; returns its size in bytes,
   0 when absent. */
unsigned long FPDFSignatureObj_GetReason(FPDF_SIGNATURE signature, void *buffer, unsigned long length);
/* M (the signing time as a PDF date) as a NUL-terminated text; 0 when
   absent. */
unsigned long FPDFSignatureObj_GetTime(FPDF_SIGNATURE signature, char *buffer, unsigned long length);
/* The DocMDP permission (P, 1 to 3, 2 when absent) of a certification
   signature; 0 when the signature holds no DocMDP reference. */
unsigned int FPDFSignatureObj_GetDocMDPPermission(FPDF_SIGNATURE signature);

/* Filter as a NUL-terminated text, as FPDFSignatureObj_GetSubFilter. */
unsigned long VyPDFSignatureObj_GetFilter(FPDF_SIGNATURE signature, char *buffer, unsigned long length);
/* Name, Location and ContactInfo, as FPDFSignatureObj_GetReason. */
unsigned long VyPDFSignatureObj_GetName(FPDF_SIGNATURE signature, void *buffer, unsigned long length);
unsigned long VyPDFSignatureObj_GetLocation(FPDF_SIGNATURE signature, void *buffer, unsigned long length);
unsigned long VyPDFSignatureObj_GetContactInfo(FPDF_SIGNATURE signature, void *buffer, unsigned long length);

/* Results of the checks of a signature. */
#define VYPDF_SIGCHECK_OK 0
#define VYPDF_SIGCHECK_NO_SIGNATURE 1
#define VYPDF_SIGCHECK_NO_CERTIFICATE 2
#define VYPDF_SIGCHECK_DIGEST_MISMATCH 3
#define VYPDF_SIGCHECK_SELF_SIGNED 4
#define VYPDF_SIGCHECK_SELF_SIGNED_IN_CHAIN 5
#define VYPDF_SIGCHECK_NOT_TRUSTED 6
#define VYPDF_SIGCHECK_UNKNOWN 7
/* The signed bytes or the signature's Contents could not be read from the
   file (damaged or forged data): the signature cannot be verified. */
#define VYPDF_SIGCHECK_DAMAGED 8

/* Checks the signature of that index: *digest receives whether the signed
   bytes of the file match the signature, *certificate whether the signer's
   certificate leads to a trusted root at the signing time (the system's
   certificate store; SSL_CERT_FILE and SSL_CERT_DIR are honoured). Nothing
   goes online. 1 when both checks ran, 0 for a bad index or handle. */
int VyPDFSignature_Check(FPDF_DOCUMENT document, int index, int *digest, int *certificate);
/* As VyPDFSignature_Check; when a check gives VYPDF_SIGCHECK_DAMAGED, reason
   (when given) receives why, as a NUL-terminated text cut to length bytes. */
int VyPDFSignature_CheckWithReason(FPDF_DOCUMENT document, int index, int *digest, int *certificate, char *reason,
                                   unsigned long length);

/* The DocMDP permission of the document's certification signature (the
   catalog's Perms), 0 when there is none. With 1 no change is allowed. */
unsigned int VyPDF_GetDocMDPPermission(FPDF_DOCUMENT document);

/* A PKCS#12 keystore: private key, signing certificate and chain. */
typedef struct vypdf_keystore_t__ *VYPDF_KEYSTORE;

#define VYPDF_KEYSTORE_OK 0
#define VYPDF_KEYSTORE_INVALID 1 /* not PKCS#12 data */
#define VYPDF_KEYSTORE_WRONG_PIN 2 /* the PIN does not open it */
#define VYPDF_KEYSTORE_NO_CERTIFICATE 3
#define VYPDF_KEYSTORE_NO_KEY 4
#define VYPDF_KEYSTORE_UNREADABLE 5 /* opened, but its contents could not be read */

/* Opens the keystore in data with the PIN (UTF-8, NUL-terminated; null for
   none). Stores a VYPDF_KEYSTORE_* result in *result when given; null on
   failure. Files using the legacy algorithms (RC2, 3DES) open too. */
VYPDF_KEYSTORE VyPDFKeystore_Load(const void *data, unsigned long size, FPDF_BYTESTRING pin, int *result);
void VyPDFKeystore_Close(VYPDF_KEYSTORE keystore);

/* Problems of the signing certificate for signing. */
#define VYPDF_CERT_NO_SIGNING_KEY_USAGE 1 /* key usage lacks digitalSignature and nonRepudiation */
#define VYPDF_CERT_UNSUITED_EXTENDED_USAGE 2 /* extended usage lacks any, emailProtection and documentSigning */
#define VYPDF_CERT_IS_CA 4
/* The problem flags of the signing certificate; 0 when it suits. */
unsigned int VyPDFKeystore_GetCertificateProblems(VYPDF_KEYSTORE keystore);
/* The signing certificate's validity at a time (seconds since 1970):
   0 valid, 1 expired, 2 not yet valid, -1 for a null keystore. */
int VyPDFKeystore_GetValidityAt(VYPDF_KEYSTORE keystore, long long time);
/* The DER bytes of the signing certificate; as FPDFSignatureObj_GetContents. */
unsigned long VyPDFKeystore_GetCertificate(VYPDF_KEYSTORE keystore, void *buffer, unsigned long length);

/* Signature properties, UTF-8 and NUL-terminated; null or empty ones are
   left out. */
typedef struct VYPDF_SIGNATURE_PROPERTIES_
{
    FPDF_BYTESTRING name;
    FPDF_BYTESTRING location;
    FPDF_BYTESTRING reason;
    FPDF_BYTESTRING contact;
    /* When given, the signature is time-stamped: called with the signature
       value once it is made, it writes the DER time-stamp token (RFC 3161)
       for those bytes into token, which has room for capacity bytes, and
       returns its length; 0 fails the signing. */
    unsigned long (*timeStamp)(void *user, const unsigned char *value, unsigned long size, unsigned char *token,
                               unsigned long capacity);
    void *timeStampUser;
} VYPDF_SIGNATURE_PROPERTIES;

#define VYPDF_SIGN_OK 0
#define VYPDF_SIGN_FAILED 1 /* the signature could not be made */
#define VYPDF_SIGN_NOT_PERMITTED 2 /* a certification signature allows no changes */
#define VYPDF_SIGN_WRITE_FAILED 3 /* the file could not be written */
#define VYPDF_SIGN_NOT_APPENDABLE 4 /* the document was repaired or is new: no update can be appended */

/* Signs the document into the file at path, which the caller made (it is
   emptied first): the original bytes followed by an update with the
   signature. The document is changed by the signing and should be closed
   afterwards. Returns a VYPDF_SIGN_* result. */
int VyPDF_SignToFile(FPDF_DOCUMENT document, VYPDF_KEYSTORE keystore, const VYPDF_SIGNATURE_PROPERTIES *properties,
                     FPDF_STRING path);

/* Adds a document time stamp (SubFilter ETSI.RFC3161, Type DocTimeStamp)
   in the same way: its Contents is the token that the properties' time
   stamper (required) gives for the signed bytes. */
int VyPDF_TimeStampToFile(FPDF_DOCUMENT document, const VYPDF_SIGNATURE_PROPERTIES *properties, FPDF_STRING path);

VY_EXTERN_C_END

#endif
