/*
 * Has the signing tool examine the signatures of a PDF and turns its JSON result file into
 * records. start() launches the tool with a fresh result path, onTaskFinished() takes the outcome
 * and hands the file to a reader thread, and the records return through the event loop, where
 * sFetched reports them. fetch() wraps this sequence in a local event loop for callers that want
 * to wait. A generation number ties each reading to the run it belongs to: cancel() raises it, so
 * a late result is dropped. The result file is deleted on each of these ways out, by the reader,
 * on failure or on cancelling.
 */
#include "VyPDFDigitalSignaturesInfoAndVerification.h"
#include "VyTempFolder.h"

#include "VyAsyncTask.h"
#include "VyPDFSignExitCodes.h"
#include "VyPDFSignToolRun.h"
#include "VyRunLeftovers.h"

#include "VyProgressPopup.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <thread>

namespace {

// Bounds the search for a free file name, so that it ends even if the names are all taken.
constexpr int MaxSideCarNumber = 1000000;

// A missing key yields an undefined value, which is not a string, so missing, null and wrongly
// typed entries all come back absent. An empty string is a present value.
std::optional<QString> text(const QJsonObject &p_object, const char *p_key)
{
    const QJsonValue v = p_object.value(QLatin1String(p_key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Strict about the type: the number 1 or the string "true" is absent, not true.
std::optional<bool> boolean(const QJsonObject &p_object, const char *p_key)
{
    const QJsonValue v = p_object.value(QLatin1String(p_key));
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

// Cuts the fraction off towards zero and limits the value to the range of the type before
// converting. For qint32, 3.9 gives 3 and 3000000000 gives 2147483647.
template<typename T>
std::optional<T> number(const QJsonObject &p_object, const char *p_key)
{
    const QJsonValue v = p_object.value(QLatin1String(p_key));
    if (!v.isDouble())
        return std::nullopt;
    const double d = std::trunc(v.toDouble());
    const double low = double(std::numeric_limits<T>::min());
    const double high = double(std::numeric_limits<T>::max());
    return T(d < low ? low : (d > high ? high : d));
}

// The text carries no time zone, so it is read as local time. A string in another format gives a
// present but invalid date, which differs from an absent one.
std::optional<QDateTime> dateTime(const QJsonObject &p_object, const char *p_key)
{
    const QJsonValue v = p_object.value(QLatin1String(p_key));
    if (!v.isString())
        return std::nullopt;
    return QDateTime::fromString(v.toString(), QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Members that are not strings are left out. An empty object gives a present, empty map, and the
// entries are ordered by key, not as written in the file.
std::optional<VyPDFDigitalSignatureInfo::DnMap> dnMap(const QJsonObject &p_object, const char *p_key)
{
    const QJsonValue v = p_object.value(QLatin1String(p_key));
    if (!v.isObject())
        return std::nullopt;
    VyPDFDigitalSignatureInfo::DnMap map;
    const QJsonObject object = v.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            map.insert(it.key(), it.value().toString());
    return map;
}

// The position in the list is the type code, so the order must not change. indexOf() gives -1 for
// an unknown name, which becomes 0; "ETSI.CAdES.detached" is at index 1 and becomes 2. The
// comparison is case-sensitive.
int subfilterTypeOf(const std::optional<QString> &p_subfilter)
{
    static const QStringList names {"adbe.pkcs7.detached", "ETSI.CAdES.detached", "adbe.pkcs7.sha1",
                                    "adbe.x509.rsa_sha1", "ETSI.RFC3161"};
    return p_subfilter ? int(names.indexOf(*p_subfilter)) + 1 : 0;
}

void readProblems(const QJsonObject &p_object, QList<VyPDFSignatureByteRangeProblem> &p_problems)
{
    const QJsonValue v = p_object.value(QLatin1String("sig_byte_range_problems"));
    if (!v.isArray())
        return;
    // As with the subfilters, the position plus one is the code: "possible_manipulation" at index
    // 2 becomes 3.
    static const QStringList types {"invalid_prefix", "content_length_mismatch", "possible_manipulation",
                                    "invalid_postfix"};
    static const QStringList reasons {"mismatch", "incorrect_hex_value"};
    for (const QJsonValue &element : v.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        VyPDFSignatureByteRangeProblem problem;
        const std::optional<QString> type = text(o, "type");
        problem.type = type ? int(types.indexOf(*type)) + 1 : 0;
        const std::optional<QString> reason = text(o, "reason");
        // An unknown reason is kept as 0 and does not cause the entry to be dropped, unlike an
        // unknown type.
        problem.reason = reason ? int(reasons.indexOf(*reason)) + 1 : 0;
        // Reads just the details that belong to the type; the other optionals stay absent.
        switch (problem.type) {
        case 1:
        case 4:
            problem.at_file_offset = number<qint64>(o, "at_file_offset");
            problem.expected = text(o, "expected");
            problem.got = text(o, "got");
            break;
        case 2:
            problem.length_file = number<qint64>(o, "length_file");
            problem.length_sig = number<qint64>(o, "length_sig");
            break;
        case 3:
            problem.at_file_offset = number<qint64>(o, "at_file_offset");
            problem.content_file = text(o, "content_file");
            problem.content_sig = text(o, "content_sig");
            break;
        default:
            // Goes on with the next element of the loop, so an entry of unknown type is not
            // appended.
            continue;
        }
        p_problems.append(problem);
    }
}

VyPDFDigitalSignatureInfo readSignature(const QJsonObject &o)
{
    VyPDFDigitalSignatureInfo s;
    s.filter = text(o, "filter");
    s.subfilter = text(o, "subfilter");
    s.subfilterType = subfilterTypeOf(s.subfilter);
    s.sign_date = dateTime(o, "sign_date");
    s.sign_date_from_signer_info = dateTime(o, "sign_date_from_signer_info");
    s.name = text(o, "name");
    s.location = text(o, "location");
    s.reason = text(o, "reason");
    s.contact = text(o, "contact");
    s.cert_key_usage_ok = boolean(o, "cert_key_usage_ok");
    s.cert_exkey_usage_ok = boolean(o, "cert_exkey_usage_ok");
    s.cert_valid = number<qint32>(o, "cert_valid");
    s.cert_valid_from_signer_info = number<qint32>(o, "cert_valid_from_signer_info");
    s.cert_self_signed = boolean(o, "cert_self_signed");
    s.cert_chain_verified = boolean(o, "cert_chain_verified");
    s.cert_version = number<qint32>(o, "cert_version");
    s.cert_serialnr = text(o, "cert_serialnr");
    s.cert_sig_alg_name = text(o, "cert_sig_alg_name");
    s.cert_subject_dn = text(o, "cert_subject_dn");
    s.cert_subject_dn_obj = dnMap(o, "cert_subject_dn_obj");
    s.cert_issuer_dn = text(o, "cert_issuer_dn");
    s.cert_issuer_dn_obj = dnMap(o, "cert_issuer_dn_obj");
    s.cert_valid_from = dateTime(o, "cert_valid_from");
    s.cert_valid_until = dateTime(o, "cert_valid_until");
    s.signer_issuer = text(o, "signer_issuer");
    s.signer_serialnr = text(o, "signer_serialnr");
    s.has_timestamp = boolean(o, "has_timestamp");
    s.timestamp_gen_time = dateTime(o, "timestamp_gen_time");
    s.timestamp_tsa_name = text(o, "timestamp_tsa_name");
    s.timestamp_tsa_name_obj = dnMap(o, "timestamp_tsa_name_obj");
    s.timestamp_verified = boolean(o, "timestamp_verified");
    s.timestamp_cert_chain_verified = boolean(o, "timestamp_cert_chain_verified");
    s.timestamp_cert_exkey_usage_ok = boolean(o, "timestamp_cert_exkey_usage_ok");
    s.signature_verified = boolean(o, "signature_verified");
    s.verify_error = number<qint32>(o, "verify_error");
    // Keeps the code within the known exit codes. The value is replaced and not cleared, so the
    // record still counts as failed: -1 becomes UnknownError, and the verdict remains Error.
    if (s.verify_error && (*s.verify_error < 0 || *s.verify_error >= VyPDFSignExit::CodeCount))
        s.verify_error = VyPDFSignExit::UnknownError;
    s.verify_error_detail = text(o, "verify_error_detail");
    s.sig_byte_range_covers_whole_doc = boolean(o, "sig_byte_range_covers_whole_doc");
    readProblems(o, s.sig_byte_range_problems);
    return s;
}

} // namespace

VyPDFDigitalSignaturesInfoAndVerification::VyPDFDigitalSignaturesInfoAndVerification(const QString &p_pdfPath,
                                                                                     const QString &p_password)
    : m_pdfPath(p_pdfPath), m_password(p_password)
{ }

VyPDFDigitalSignaturesInfoAndVerification::~VyPDFDigitalSignaturesInfoAndVerification()
{
    // First raises the generation and stops the tool, then waits for the reader, which still uses
    // this object as the target of its queued call.
    cancel();
    joinReader();
    m_password.fill(QChar(0));
}

QString VyPDFDigitalSignaturesInfoAndVerification::sideCarFolder()
{
    // Private to this user (QTemporaryDir makes it 0700) and kept for the
    // process: the tool creates its file there and nobody else can plant one.
    static std::unique_ptr<QTemporaryDir> folder;
    // One folder serves all objects of the process. The test is repeated on each call, so a failed
    // creation is tried again next time.
    if (!folder || !folder->isValid()) {
        folder.reset(new QTemporaryDir(vyPrivateFolderTemplate()));
        if (folder->isValid())
            VyRunLeftovers::track(folder->path());
    }
    return folder->isValid() ? folder->path() : QString();
}

// Just finds a name and creates nothing. If the files numbered 0 and 1 exist, the path with 2 is
// returned; null means there is no folder or no free number.
QString VyPDFDigitalSignaturesInfoAndVerification::freeSideCarPath()
{
    const QString folder = sideCarFolder();
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    for (int n = 0; n < MaxSideCarNumber; ++n) {
        const QString path = dir.filePath(QStringLiteral("LumenorPDF.%1.siv.json").arg(n));
        // exists() follows links and is false for a link whose target is missing, so links are
        // tested for separately.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
    return QString();
}

QString VyPDFDigitalSignaturesInfoAndVerification::headline() const
{
    return tr("Failed to fetch information and validate digital signatures of PDF.");
}

// True means just that the tool was launched; the result comes later through sFetched. On false
// the reason is in p_error and sFetched is not emitted.
bool VyPDFDigitalSignaturesInfoAndVerification::start(QString *p_error)
{
    auto fail = [&](const QString &p_text) {
        if (p_error)
            *p_error = p_text;
        return false;
    };
    // Ends an earlier run first and makes a reading still under way stale, so its records cannot
    // overwrite the list cleared next.
    cancel();
    m_signatures.clear();
    const QString tool = VyPDFSignToolRun::locateTool();
    if (tool.isEmpty())
        return fail(VyAsyncTask::missingDependencyText(headline(), 2));
    const QString sideCar = freeSideCarPath();
    if (sideCar.isEmpty())
        return fail(headline() + QLatin1Char(' ') + tr("Could not create tempory file."));

    VyPDFSignToolRun run(QStringLiteral("sign_info_verify"));
    run.addOption(QStringLiteral("-if"), m_pdfPath);
    // A null password means none was given, while an empty one is still passed to the tool.
    if (!m_password.isNull())
        run.addSecret(QStringLiteral("-ip"), m_password);
    run.addOption(QStringLiteral("-of"), sideCar);
    run.addFlag(QStringLiteral("-cb"));
    // Kept in a member so that both onTaskFinished() and cancel() can find the file and delete it.
    m_sideCar = sideCar;
    m_task = run.makeTask(tool, sideCar);
    // Connected before the start, so that an early end of the task is not missed.
    connect(m_task.get(), &VyAsyncTask::sFinished, this, &VyPDFDigitalSignaturesInfoAndVerification::onTaskFinished);
    m_task->start();
    return true;
}

void VyPDFDigitalSignaturesInfoAndVerification::onTaskFinished()
{
    if (!m_task)
        return;
    // Must be taken before the task is given up below.
    const VyPDFSignToolRun::Outcome outcome = VyPDFSignToolRun::outcomeOf(*m_task);
    // The task goes once its own signal is over.
    disconnect(m_task.get(), nullptr, this, nullptr);
    m_task.release()->deleteLater();
    // Moved to a local because from here on this run alone is responsible for deleting the file; a
    // later cancel() has no task and leaves it alone.
    const QString sideCar = m_sideCar;
    m_sideCar.clear();
    // Just a run that was executed, did not crash and ended with code 0 has a result worth
    // reading.
    if (outcome.crashed || !(outcome.executed && outcome.exitCode == 0)) {
        QFile::remove(sideCar);
        emit sFetched(false, outcome.crashed ? headline() + "\n\n"
                                                       + tr("The file could not be checked: the signing tool ended "
                                                            "unexpectedly.")
                                             : VyPDFSignToolRun::failureText(headline(), outcome));
        return;
    }
    // Reading the findings of many signatures takes long enough to be
    // felt: it runs on a thread of its own, which this object waits for
    // when it goes; the records come back through the event loop, unless
    // the fetch was cancelled meanwhile.
    struct Parsed
    {
        QList<VyPDFDigitalSignatureInfo> signatures;
        bool ok = false;
    };
    // Shared by the reader and the queued call, so it lives until the later of the two is done.
    // The reader does not touch it after posting the call, so no lock is needed.
    auto parsed = std::make_shared<Parsed>();
    const quint64 generation = m_generation;
    // Assigning to a std::thread that is still joinable would terminate the program, so an earlier
    // reader is waited for first.
    joinReader();
    // The path and generation are copied in, so the thread reads no members that could change
    // meanwhile.
    m_reader = std::thread([this, parsed, sideCar, pdfPath = m_pdfPath, generation] {
        parsed->ok = readResultFile(sideCar, pdfPath, parsed->signatures);
        QFile::remove(sideCar);
        QMetaObject::invokeMethod(
                this,
                [this, parsed, generation] {
                    // Runs in this object's thread, as cancel() is meant to. If the reading began
                    // in generation 4 and cancel() made it 5, the records are dropped and sFetched
                    // is not emitted.
                    if (generation != m_generation)
                        return;
                    m_signatures = parsed->signatures;
                    emit sFetched(parsed->ok,
                                  parsed->ok ? QString() : headline() + QLatin1Char(' ') + tr("Parse error."));
                },
                Qt::QueuedConnection);
    });
}

// Blocks until the reading is over. The test is needed because join() throws when there is no
// thread to wait for.
void VyPDFDigitalSignaturesInfoAndVerification::joinReader()
{
    if (m_reader.joinable())
        m_reader.join();
}

void VyPDFDigitalSignaturesInfoAndVerification::cancel()
{
    // A reading under way is not told.
    ++m_generation;
    if (!m_task)
        return;
    // Done before stopping, so that a finish signal caused by stop() cannot lead into
    // onTaskFinished().
    disconnect(m_task.get(), nullptr, this, nullptr);
    // Stopping kills the tool and waits for its end.
    m_task->stop();
    m_task.release()->deleteLater();
    // Comes after the tool has ended, so that it cannot write the file again.
    QFile::remove(m_sideCar);
    m_sideCar.clear();
}

// Events are still handled during the wait, so the caller must keep this object alive until it
// returns. p_error is written just on failure, and without a parent no progress window is shown.
bool VyPDFDigitalSignaturesInfoAndVerification::fetch(QWidget *p_progressParent, QString *p_error)
{
    if (!start(p_error))
        return false;
    std::unique_ptr<VyProgressPopup> popup;
    if (p_progressParent) {
        popup = std::make_unique<VyProgressPopup>(p_progressParent, 0, 0, false);
        popup->show(tr("Fetch/validate signatures ..."), QString());
        popup->setBusy();
    }
    bool ok = false;
    QEventLoop loop;
    // The handler refers to locals. With the loop as context object the connection ends when the
    // function does, so a later sFetched cannot reach them.
    connect(this, &VyPDFDigitalSignaturesInfoAndVerification::sFetched, &loop, [&](bool p_ok, const QString &p_text) {
        ok = p_ok;
        if (!p_ok && p_error)
            *p_error = p_text;
        loop.quit();
    });
    loop.exec();
    if (popup)
        popup->close();
    return ok;
}

// Reads in the calling thread, emits nothing and leaves the file in place.
bool VyPDFDigitalSignaturesInfoAndVerification::parseResult(const QString &p_sideCarPath)
{
    return readResultFile(p_sideCarPath, m_pdfPath, m_signatures);
}

// Works on its arguments alone, which lets the reader thread call it. The list is cleared first
// and filled after the last check, so on false it is empty. True with an empty list means that the
// file held no signature objects.
bool VyPDFDigitalSignaturesInfoAndVerification::readResultFile(const QString &p_sideCarPath, const QString &p_pdfPath,
                                                               QList<VyPDFDigitalSignatureInfo> &p_signatures)
{
    p_signatures.clear();
    QFile file(p_sideCarPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject top = document.object();
    const QJsonValue pdfFile = top.value(QLatin1String("pdf_file"));
    // Rejects a result written for another PDF. Comparing QFileInfo objects rather than strings
    // lets different spellings of the same path match.
    if (!pdfFile.isString() || QFileInfo(pdfFile.toString()) != QFileInfo(p_pdfPath))
        return false;
    const QJsonValue signatures = top.value(QLatin1String("signatures"));
    if (!signatures.isArray())
        return false;
    for (const QJsonValue &element : signatures.toArray())
        if (element.isObject())
            p_signatures.append(readSignature(element.toObject()));
    return true;
}
