/*
 * Carries out the command named by the parsed command line and returns its result code. The
 * signing commands check the output path, load the document, load a keystore if they use one, and
 * then share one routine that writes a temporary file and links it to the output name. The
 * verifying command loads the document from memory and writes a JSON report. Documents and
 * keystores are passed as void pointers and owned by small closer structs in the calling
 * functions, which release them on each return path.
 */
#include "VyPDFSignTool.h"

#include "VyPDFSignCommandLine.h"
#include "VyPDFSignExitCodes.h"
#include "VyPDFSignatureReport.h"
#include "VyPDFTimeStampClient.h"

#include "fpdfview.h"
#include "vypdf_signature.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DocumentCloser
{
    FPDF_DOCUMENT document;
    ~DocumentCloser()
    {
        if (document)
            FPDF_CloseDocument(document);
    }
};

// Setting keystore to null before the scope ends hands the open keystore to another owner.
struct KeystoreCloser
{
    VYPDF_KEYSTORE keystore;
    ~KeystoreCloser() { VyPDFKeystore_Close(keystore); }
};

// Exists also as a dangling link.
bool pathTaken(const QString &p_path)
{
    struct stat st;
    // lstat looks at the link itself, so a link whose target is missing still counts as taken.
    return lstat(QFile::encodeName(p_path).constData(), &st) == 0;
}

// Reads a whole file: 0, or the not-found or access-denied code given.
int readFile(const QString &p_path, QByteArray &p_bytes, int p_notFound, int p_denied)
{
    const QFileInfo info(p_path);
    // A folder or another special file is reported as not found, like a missing path.
    if (!info.exists() || !info.isFile())
        return p_notFound;
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly))
        return p_denied;
    p_bytes = file.readAll();
    return VyPDFSignExit::Success;
}

} // namespace

VyPDFSignTool::VyPDFSignTool(const VyPDFSignCommandLine &p_commandLine) : m_commandLine(p_commandLine) { }

// The names must match those in the command table of VyPDFSignCommandLine, which refuses unknown
// commands before this runs.
int VyPDFSignTool::run()
{
    const QString command = m_commandLine.command();
    if (command == "test_load")
        return testLoad();
    if (command == "check_pkcs12")
        return checkPkcs12();
    if (command == "sign_add_pkcs12")
        return signAddPkcs12();
    if (command == "sign_add_ts")
        return signAddTimeStamp();
    if (command == "sign_info_verify")
        return signInfoVerify();
    return VyPDFSignExit::UnknownCommand;
}

int VyPDFSignTool::loadInput(void **p_document, QByteArray *p_bytes) const
{
    const QString path = m_commandLine.text("-if");
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return VyPDFSignExit::InputNotFound;
    if (!info.isReadable())
        return VyPDFSignExit::InputAccessDenied;
    const QByteArray password = m_commandLine.bytes("-ip");
    // A null pointer means that no password was given, which is kept apart from an empty one.
    const char *const secret = m_commandLine.has("-ip") ? password.constData() : nullptr;
    FPDF_DOCUMENT document = nullptr;
    if (p_bytes) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return VyPDFSignExit::InputAccessDenied;
        *p_bytes = file.readAll();
        // PDFium reads from this memory for as long as the document is open, so the caller must
        // keep the bytes unchanged until it has closed the document.
        document = FPDF_LoadMemDocument64(p_bytes->constData(), size_t(p_bytes->size()), secret);
    } else {
        document = FPDF_LoadDocument(QFile::encodeName(path).constData(), secret);
    }
    // The last error belongs to the latest engine call, so it is asked for before anything else is
    // called. Only a password problem gets a code of its own.
    if (!document)
        return FPDF_GetLastError() == FPDF_ERR_PASSWORD ? VyPDFSignExit::InputPassword : VyPDFSignExit::InputNotLoaded;
    *p_document = document;
    return VyPDFSignExit::Success;
}

int VyPDFSignTool::loadKeystore(void **p_keystore) const
{
    QByteArray data;
    const int read = readFile(m_commandLine.text("-ksf"), data, VyPDFSignExit::KeystoreNotFound,
                              VyPDFSignExit::KeystoreAccessDenied);
    if (read != VyPDFSignExit::Success)
        return read;
    // Preset, so that the switch below has a defined value even if the load leaves it untouched.
    int status = VYPDF_KEYSTORE_INVALID;
    const QByteArray pin = m_commandLine.bytes("-ksp");
    VYPDF_KEYSTORE keystore =
            VyPDFKeystore_Load(data.constData(), (unsigned long)data.size(), pin.constData(), &status);
    // The file's bytes are overwritten before the result is looked at, so this happens on success
    // and failure alike.
    data.fill('\0');
    if (!keystore) {
        switch (status) {
        case VYPDF_KEYSTORE_WRONG_PIN:
            return VyPDFSignExit::KeystoreWrongPin;
        case VYPDF_KEYSTORE_NO_CERTIFICATE:
            return VyPDFSignExit::KeystoreWithoutCertificates;
        case VYPDF_KEYSTORE_NO_KEY:
        case VYPDF_KEYSTORE_UNREADABLE:
            return VyPDFSignExit::KeystoreUnreadable;
        default:
            return VyPDFSignExit::KeystoreNotLoaded;
        }
    }
    // From here the closer owns the keystore, so each refusal below closes it. Ownership passes to
    // the caller only when the closer's pointer is cleared at the end.
    KeystoreCloser closer {keystore};
    // The validity period is judged even with -iwcu; that option skips just the usage checks
    // below.
    switch (VyPDFKeystore_GetValidityAt(keystore, QDateTime::currentSecsSinceEpoch())) {
    case 1:
        return VyPDFSignExit::CertificateExpired;
    case 2:
        return VyPDFSignExit::CertificateNotYetValid;
    default:
        break;
    }
    if (!m_commandLine.has("-iwcu")) {
        // The problems are bits that can be set together; the first match in this order decides
        // the code.
        const unsigned problems = VyPDFKeystore_GetCertificateProblems(keystore);
        if (problems & VYPDF_CERT_NO_SIGNING_KEY_USAGE)
            return VyPDFSignExit::NoSigningKeyUsage;
        if (problems & VYPDF_CERT_UNSUITED_EXTENDED_USAGE)
            return VyPDFSignExit::UnsuitedExtendedKeyUsage;
        if (problems & VYPDF_CERT_IS_CA)
            return VyPDFSignExit::CertificateIsCa;
    }
    closer.keystore = nullptr;
    *p_keystore = keystore;
    return VyPDFSignExit::Success;
}

int VyPDFSignTool::checkOutput() const
{
    const QString path = m_commandLine.text("-of");
    if (path.isEmpty())
        return VyPDFSignExit::OutputNotCreated;
    // An early answer, before any costly work. The name could still be taken later, which the link
    // call in writeSigned detects.
    if (pathTaken(path))
        return VyPDFSignExit::OutputExists;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return VyPDFSignExit::OutputNotCreated;
    if (!folder.isWritable())
        return VyPDFSignExit::OutputAccessDenied;
    return VyPDFSignExit::Success;
}

int VyPDFSignTool::prepareSigning(void **p_document) const
{
    // The output is judged first, so a path that cannot be written is reported without loading the
    // document.
    const int result = checkOutput();
    if (result != VyPDFSignExit::Success)
        return result;
    void *document = nullptr;
    const int loaded = loadInput(&document);
    if (loaded != VyPDFSignExit::Success)
        return loaded;
    *p_document = document;
    // Level 1 of a DocMDP certification permits no change to the document, so signing stops here.
    // The document has already been handed over, and the caller closes it.
    if (VyPDF_GetDocMDPPermission(static_cast<FPDF_DOCUMENT>(document)) == 1)
        return VyPDFSignExit::ModificationNotPermitted;
    return VyPDFSignExit::Success;
}

int VyPDFSignTool::testLoad()
{
    void *document = nullptr;
    const int result = loadInput(&document);
    // A failed load leaves the pointer null, which the closer skips.
    DocumentCloser closer {static_cast<FPDF_DOCUMENT>(document)};
    return result;
}

int VyPDFSignTool::checkPkcs12()
{
    void *keystore = nullptr;
    const int result = loadKeystore(&keystore);
    KeystoreCloser closer {static_cast<VYPDF_KEYSTORE>(keystore)};
    return result;
}

int VyPDFSignTool::signAddPkcs12()
{
    void *document = nullptr;
    // Output and input problems are reported before keystore problems, as the keystore is opened
    // last. The closer is set up before the result is tested, because prepareSigning can hand over
    // a document and still fail.
    int result = prepareSigning(&document);
    DocumentCloser documentCloser {static_cast<FPDF_DOCUMENT>(document)};
    if (result != VyPDFSignExit::Success)
        return result;
    void *keystore = nullptr;
    result = loadKeystore(&keystore);
    KeystoreCloser keystoreCloser {static_cast<VYPDF_KEYSTORE>(keystore)};
    if (result != VyPDFSignExit::Success)
        return result;
    return writeSigned(documentCloser.document, keystoreCloser.keystore);
}

int VyPDFSignTool::signAddTimeStamp()
{
    void *document = nullptr;
    const int result = prepareSigning(&document);
    DocumentCloser documentCloser {static_cast<FPDF_DOCUMENT>(document)};
    if (result != VyPDFSignExit::Success)
        return result;
    // The null keystore makes writeSigned add a document time stamp instead of a signature.
    return writeSigned(documentCloser.document, nullptr);
}

int VyPDFSignTool::writeSigned(void *p_document, void *p_keystore) const
{
    std::unique_ptr<VyPDFTimeStampClient> timeStamps;
    if (m_commandLine.has("-tsa")) {
        timeStamps.reset(new VyPDFTimeStampClient(m_commandLine.text("-tsa"), m_commandLine.bytes("-tsau"),
                                                  m_commandLine.bytes("-tsap")));
        // A non-zero code ends the command before a temporary file is made.
        if (const int invalid = timeStamps->check())
            return invalid;
    }

    // The signed copy is written beside the output and linked to its name
    // only when complete, never over a file that appeared meanwhile.
    const QString output = QFileInfo(m_commandLine.text("-of")).absoluteFilePath();
    // The temporary file lies in the output's own folder because a hard link cannot cross file
    // systems. Its own name is removed when the object goes out of scope, on failure as on
    // success; a linked output keeps the content.
    QTemporaryFile temporary(QFileInfo(output).absolutePath() + "/.VyPDFSign.XXXXXX");
    if (!temporary.open())
        return VyPDFSignExit::OutputAccessDenied;
    // The name is asked for after open(), which fills in the random part.
    const QByteArray tempPath = QFile::encodeName(temporary.fileName());
    const QByteArray name = m_commandLine.bytes("-sn");
    const QByteArray location = m_commandLine.bytes("-sl");
    const QByteArray reason = m_commandLine.bytes("-sr");
    const QByteArray contact = m_commandLine.bytes("-sc");
    // The structure holds bare pointers into the four byte arrays above, so those must live until
    // the engine call returns. An absent option gives an empty string here, not a null pointer.
    VYPDF_SIGNATURE_PROPERTIES properties {
            name.constData(), location.constData(), reason.constData(), contact.constData(), nullptr, nullptr};
    if (timeStamps) {
        // The engine gets a function and the client object as its user value, so the client must
        // also live until signing has ended.
        properties.timeStamp = &VyPDFTimeStampClient::engineTimeStamp;
        properties.timeStampUser = timeStamps.get();
    }
    FPDF_DOCUMENT document = static_cast<FPDF_DOCUMENT>(p_document);
    const int signedResult = p_keystore ? VyPDF_SignToFile(document, static_cast<VYPDF_KEYSTORE>(p_keystore),
                                                           &properties, tempPath.constData())
                                        : VyPDF_TimeStampToFile(document, &properties, tempPath.constData());
    switch (signedResult) {
    case VYPDF_SIGN_OK:
        break;
    case VYPDF_SIGN_NOT_PERMITTED:
        return VyPDFSignExit::ModificationNotPermitted;
    case VYPDF_SIGN_WRITE_FAILED:
        return VyPDFSignExit::IoError;
    case VYPDF_SIGN_NOT_APPENDABLE:
        return VyPDFSignExit::InputNotLoaded;
    default:
        // A failure recorded by the time-stamp client says more than the engine's general result,
        // so it is preferred when there is one.
        return timeStamps && timeStamps->failure() ? timeStamps->failure() : VyPDFSignExit::UnknownError;
    }
    // umask can be read only by setting it, so it is set to 0 and put back at once. QTemporaryFile
    // creates its file for the owner alone; this gives the output the usual rights: with a mask of
    // 022, 0666 & ~022 is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(temporary.handle(), 0666 & ~mask);
    temporary.close();
    // link fails with EEXIST when the name is taken, in one step with creating it, whereas a
    // rename would replace the existing file.
    if (link(tempPath.constData(), QFile::encodeName(output).constData()) != 0)
        return errno == EEXIST ? VyPDFSignExit::OutputExists : VyPDFSignExit::OutputNotCreated;
    return VyPDFSignExit::Success;
}

int VyPDFSignTool::signInfoVerify()
{
    // Checked from memory: the signed ranges are read once per signature,
    // which a file would serve in small reads.
    void *document = nullptr;
    // Declared before the closer and therefore destroyed after it: the document is closed while
    // its bytes still exist.
    QByteArray bytes;
    const int result = loadInput(&document, &bytes);
    DocumentCloser closer {static_cast<FPDF_DOCUMENT>(document)};
    if (result != VyPDFSignExit::Success)
        return result;
    // The report is complete before the output is created, so a failed load leaves no result file
    // behind.
    const QByteArray json =
            VyPDFSignatureReport::build(closer.document, m_commandLine.text("-if"), bytes, m_commandLine.has("-cb"));

    // The result file is made new, never through a link or over a file.
    const int fd = ::open(QFile::encodeName(m_commandLine.text("-of")).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // With O_CREAT and O_EXCL an existing link also gives EEXIST, whether or not its target
    // exists.
    if (fd < 0)
        return errno == EACCES ? VyPDFSignExit::OutputAccessDenied
                               : (errno == EEXIST ? VyPDFSignExit::OutputExists : VyPDFSignExit::OutputNotCreated);
    QFile sideCar;
    // The QFile takes over the descriptor and closes it. The explicit flush brings a failed write
    // to light here, where it can still be returned as an error.
    if (!sideCar.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) || sideCar.write(json) != json.size()
        || !sideCar.flush())
        return VyPDFSignExit::IoError;
    return VyPDFSignExit::Success;
}
