// Reading the signing tool's findings (VyPDFDigitalSignaturesInfoAndVerification)
// and judging them (VyPDFDigitalSignatureInfoAndVerificationEvaluator).
#include "VyDNParseUtil.h"
#include "VyPDFDigitalSignatureDetailsWidget.h"
#include "VyPDFDigitalSignatureInfoAndVerificationEvaluator.h"
#include "VyPDFDigitalSignaturesInfoAndVerification.h"
#include "VyFileNameCodec.h"
#include "VyPDFSignToolRun.h"
#include "VySigningTestKeys.h"
#include "VyTestPdfWriter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Evaluator = VyPDFDigitalSignatureInfoAndVerificationEvaluator;
using Edit = std::function<void(VyPDFDigitalSignatureInfo &)>;
// Lets QTest::addColumn and QFETCH carry an Edit as table data. It has to stand at global scope,
// so it comes before the unnamed namespace opens.
Q_DECLARE_METATYPE(Edit)

namespace {

// A certificate signature that passes every check.
VyPDFDigitalSignatureInfo validRecord()
{
    // The baseline the verdict rows start from: each row changes a few fields, so a verdict other
    // than 1 comes from that change alone. A validity of 0 is the passing value, and the two
    // signing dates are equal so that the report does not speak of two different ones. Changing a
    // value here shifts the expectations of verdicts, reports and detailsDialog together.
    VyPDFDigitalSignatureInfo s;
    s.subfilter = "adbe.pkcs7.detached";
    s.subfilterType = 1;
    s.sign_date = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    s.sign_date_from_signer_info = s.sign_date;
    s.signature_verified = true;
    s.cert_valid = 0;
    s.cert_valid_from_signer_info = 0;
    s.cert_self_signed = false;
    s.cert_chain_verified = true;
    s.cert_key_usage_ok = true;
    s.cert_exkey_usage_ok = true;
    s.sig_byte_range_covers_whole_doc = true;
    return s;
}

// Sets nothing but the type; the optional details of the problem stay unset, which is enough for
// the verdict and report checks.
VyPDFSignatureByteRangeProblem problem(int p_type)
{
    VyPDFSignatureByteRangeProblem p;
    p.type = p_type;
    return p;
}

} // namespace

// Two kinds of test share this object. Most run against a shell script in m_dir/tool that stands
// in for the signing tool and records how it was called; the last two run the tool named by
// VY_PDFSIGN_TOOL. The tool override is state shared by all of them, so a test that points it
// elsewhere must set it back to the script. Qt Test runs the slots in the order they are declared,
// with initTestCase first.
class TestVyPDFDigitalSignatures : public QObject
{
    Q_OBJECT

private:
    // Holds the input files, the script and the script's records, and is deleted with the test
    // object.
    QTemporaryDir m_dir;
    // Path of a file that exists but holds just a PDF header: the script never opens it, and
    // parseResult needs a path that exists and matches the one in the result.
    QString m_pdf;

    // A name may contain a subfolder, but the folder must be there already; initTestCase makes
    // "tool" for that reason. An existing file of the same name is replaced.
    QString write(const QString &p_name, const QByteArray &p_bytes)
    {
        const QString path = m_dir.filePath(p_name);
        VyTestPdfWriter::writeFile(path, p_bytes);
        return path;
    }

    // Gives an empty array for a file that cannot be opened, so a record the script did not write
    // shows up as a failed comparison in the caller.
    QByteArray readBack(const QString &p_name)
    {
        QFile file(m_dir.filePath(p_name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Fetches with the real tool, trusting the keys' authority.
    bool fetchWithRealTool(VyPDFDigitalSignaturesInfoAndVerification &p_info, const VySigningTestKeys &p_keys,
                           QString *p_error)
    {
        // OpenSSL takes its trusted certificates from the file this variable names, and the tool
        // inherits the variable as a child process. It is set just for this one run, as is the
        // tool override, so the following tests find the script again whether or not the fetch
        // worked.
        qputenv("SSL_CERT_FILE", QFile::encodeName(p_keys.caCertificate()));
        VyPDFSignToolRun::setToolOverride(VY_PDFSIGN_TOOL);
        const bool fetched = p_info.fetch(nullptr, p_error);
        VyPDFSignToolRun::setToolOverride(m_dir.filePath("tool/VyPDFSign"));
        qunsetenv("SSL_CERT_FILE");
        return fetched;
    }

private slots:
    void initTestCase()
    {
        // Every later step writes below this folder, so nothing else can work if it could not be
        // created.
        QVERIFY(m_dir.isValid());
        m_pdf = write("doc.pdf", "%PDF-1.4");
        QVERIFY(QDir(m_dir.path()).mkpath("tool"));
        // Records its arguments and input, writes a result file naming the
        // input, lists the result file's folder, and ends with the code in
        // "code".
        const QString tool = write("tool/VyPDFSign",
                                   "#!/bin/sh\n"
                                   "d=$(dirname \"$0\")\n"
                                   "printf '%s\\n' \"$@\" > \"$d/args\"; od -An -v -tx1 | tr -d ' \\n' > \"$d/stdin\"\n"
                                   "of=; in=; prev=\n"
                                   "for a in \"$@\"; do [ \"$prev\" = -of ] && of=$a; [ \"$prev\" = -if ] && in=$a; "
                                   "prev=$a; done\n"
                                   "printf '{\"pdf_file\": \"%s\", \"signatures\": [{\"subfilter\": "
                                   "\"adbe.pkcs7.detached\"}]}' \"$in\" > \"$of\"\n"
                                   "basename \"$of\" > \"$d/name\"\n"
                                   "[ -f \"$d/crash\" ] && kill -ABRT $$\n"
                                   "exit $(cat \"$d/code\" 2>/dev/null || echo 0)\n");
        // A freshly written file is not executable, and without the execute right the script could
        // not be started. The call replaces the whole set of rights, so read and write are named
        // again.
        QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        VyPDFSignToolRun::setToolOverride(tool);
    }

    void init()
    {
        // Runs before each data row as well. Without the removal, the exit code or crash mark one
        // row of fetchFailures leaves behind would make the next run of the script fail too; with
        // neither file present the script ends with 0.
        QFile::remove(m_dir.filePath("tool/code"));
        QFile::remove(m_dir.filePath("tool/crash"));
    }

    void resultFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("count");
        // The path goes into the JSON text unescaped, so it must not contain quotes or
        // backslashes.
        const QByteArray doc = m_pdf.toUtf8();
        // An empty list is a good result: the file simply has no signatures. That is told apart
        // from "no list" below, where the value has the wrong type and parsing fails.
        QTest::newRow("empty list") << "{\"pdf_file\": \"" + doc + "\", \"signatures\": []}" << true << 0;
        // Of the four elements the number and the string are passed over and the two objects
        // count, even the one without any field, hence 2.
        QTest::newRow("other elements skipped")
                << "{\"pdf_file\": \"" + doc + "\", \"signatures\": [1, {}, \"x\", {\"name\": \"n\"}]}" << true << 2;
        // The result must name the file that was asked about. A result for some other file is
        // refused even though its list is well formed.
        QTest::newRow("another file") << QByteArray("{\"pdf_file\": \"/etc/hostname\", \"signatures\": []}") << false
                                      << 0;
        QTest::newRow("a file that does not exist")
                << QByteArray("{\"pdf_file\": \"/no/such.pdf\", \"signatures\": []}") << false << 0;
        QTest::newRow("no list") << "{\"pdf_file\": \"" + doc + "\", \"signatures\": {}}" << false << 0;
        QTest::newRow("not JSON") << QByteArray("{\"pdf_file\": ") << false << 0;
        QTest::newRow("not an object") << QByteArray("[]") << false << 0;
    }

    void resultFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(int, count);
        VyPDFDigitalSignaturesInfoAndVerification info(m_pdf, QString());
        // The info object is built for m_pdf and never runs the tool here; parseResult alone reads
        // the file. The count is compared for refused results as well, where the list must stay
        // empty.
        QCOMPARE(info.parseResult(write("result.json", json)), ok);
        QCOMPARE(info.signatures().size(), count);
    }

    void fieldsAndTheirTypes()
    {
        // The first record holds values of the wrong type or form, the second mixes odd but usable
        // values with byte range problems. Both must come through: a bad field costs that field,
        // not the record or the list.
        const QByteArray json = "{\"pdf_file\": \"" + m_pdf.toUtf8()
                                + "\", \"signatures\": ["
                                  "{\"subfilter\": \"ETSI.RFC3161\", \"cert_valid\": \"0\", \"verify_error\": 70, "
                                  " \"verify_error_detail\": \"why\","
                                  " \"sign_date\": \"2024-01-02\", \"cert_subject_dn_obj\": {\"CN\": \"A\", \"X\": 5}},"
                                  "{\"subfilter\": \"ADBE.pkcs7.detached\", \"cert_valid\": 2.9, \"verify_error\": 0, "
                                  " \"sign_date\": \"02.01.2024 03:04:05\", \"cert_issuer_dn_obj\": {},"
                                  " \"sig_byte_range_problems\": [{\"type\": \"content_length_mismatch\", "
                                  "  \"length_file\": 10, \"length_sig\": 12, \"at_file_offset\": 3},"
                                  "  {\"type\": \"odd\"}, {\"type\": \"invalid_prefix\", \"length_file\": 4, "
                                  "  \"reason\": \"mismatch\", \"got\": \"0\"}]}]}";
        VyPDFDigitalSignaturesInfoAndVerification info(m_pdf, QString());
        QVERIFY(info.parseResult(write("fields.json", json)));
        QCOMPARE(info.signatures().size(), 2);
        const VyPDFDigitalSignatureInfo &a = info.signatures().at(0);
        // Subfilter names are mapped to numbers: ETSI.RFC3161 becomes 5 here, and
        // adbe.pkcs7.detached becomes 1 in fetchRunsTheTool.
        QCOMPARE(a.subfilterType, 5);
        // The number came as the string "0" and is not converted. Reading it as 0 would turn a
        // malformed value into a passed validity check.
        QVERIFY(!a.cert_valid);
        // The 70 in the file comes out as 1, while the 0 of the second record stays 0. The detail
        // text is kept either way the code is changed.
        QCOMPARE(a.verify_error.value_or(-1), 1);
        QCOMPARE(a.verify_error_detail.value_or(QString()), QString("why"));
        // A date in another format leaves the field set but invalid, so "present but unreadable"
        // differs from "absent". The accepted form is the one in the second record, day.month.year
        // with a time.
        QVERIFY(a.sign_date && !a.sign_date->isValid());
        // The entry X holds a number instead of a string and is dropped; CN next to it survives.
        QCOMPARE(a.cert_subject_dn_obj.value_or(VyPDFDigitalSignatureInfo::DnMap()),
                 VyPDFDigitalSignatureInfo::DnMap({{"CN", "A"}}));
        const VyPDFDigitalSignatureInfo &b = info.signatures().at(1);
        // The match is case sensitive: ADBE in capitals is an unknown type, 0, yet the text itself
        // is kept as written.
        QCOMPARE(b.subfilterType, 0);
        QCOMPARE(*b.subfilter, QString("ADBE.pkcs7.detached"));
        // A fraction is cut off, not rounded: 2.9 gives 2.
        QCOMPARE(b.cert_valid.value_or(-1), 2);
        QCOMPARE(b.verify_error.value_or(-1), 0);
        QVERIFY(!b.verify_error_detail);
        QCOMPARE(*b.sign_date, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        // An empty object is set but empty, which is not the same as a missing one.
        QVERIFY(b.cert_issuer_dn_obj && b.cert_issuer_dn_obj->isEmpty());
        // Three problems are listed and two remain, because the type "odd" is not known.
        QCOMPARE(b.sig_byte_range_problems.size(), 2);
        const VyPDFSignatureByteRangeProblem &length = b.sig_byte_range_problems.at(0);
        QCOMPARE(length.type, 2);
        QCOMPARE(length.length_file.value_or(0), 10);
        QCOMPARE(length.length_sig.value_or(0), 12);
        // The file gives at_file_offset as 3, but this kind of problem does not take that field
        // over. The same holds for length_file in the prefix problem below.
        QVERIFY(!length.at_file_offset);
        const VyPDFSignatureByteRangeProblem &prefix = b.sig_byte_range_problems.at(1);
        QCOMPARE(prefix.type, 1);
        QCOMPARE(prefix.reason, 1);
        QVERIFY(!prefix.length_file);
        QCOMPARE(prefix.got.value_or(QString()), QString("0"));
    }

    void fetchRunsTheTool_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<QByteArray>("input");
        // A null password and an empty one are different cases. Null leaves out the password
        // option and sends no input; an empty password still passes "-ip -" and sends a single
        // zero byte. The tail "-cb" only marks the row without a password, as the test compares it
        // in its own way.
        QTest::newRow("no password") << QString() << QStringList {"-cb"} << QByteArray();
        // The length is given explicitly because a plain string constructor would stop at the zero
        // byte and yield an empty array.
        QTest::newRow("empty password") << QString("") << QStringList {"-ip", "-"} << QByteArray("\0", 1);
        // The password travels as UTF-8 and ends with a zero byte: p is one byte, ä two, sswort
        // six, and the terminator makes 10.
        QTest::newRow("password") << QString("pässwort") << QStringList {"-ip", "-"}
                                  << QByteArray("p\xc3\xa4sswort\0", 10);
    }

    void fetchRunsTheTool()
    {
        QFETCH(QString, password);
        QFETCH(QStringList, tail);
        QFETCH(QByteArray, input);
        VyPDFDigitalSignaturesInfoAndVerification info(m_pdf, password);
        QString error;
        // The run goes to the script, whose result file lists one signature for the input path it
        // was given.
        QVERIFY2(info.fetch(nullptr, &error), qPrintable(error));
        QCOMPARE(info.signatures().size(), 1);
        QCOMPARE(info.signatures().at(0).subfilterType, 1);
        // The script prints each argument followed by a line break, so the piece after the last
        // break is empty and is skipped.
        const QStringList args = QString::fromUtf8(readBack("tool/args")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(args.mid(0, 3), QStringList({"sign_info_verify", "-if", m_pdf}));
        // With a password, arguments 3 and 4 must be "-ip" and "-". Without one, argument 3 must
        // already be "-of", which shows that nothing was put between the input and output options.
        QCOMPARE(args.mid(3, tail.size()), tail.first() == "-cb" ? QStringList({"-of"}) : tail);
        QCOMPARE(args.last(), QString("-cb"));
        // The password must reach the tool by standard input and not show up in the argument list.
        // An empty one has no text to look for.
        QVERIFY(!args.contains(password) || password.isEmpty());
        // The script stores its input as hexadecimal digits, so that zero bytes survive the way
        // through the shell and can be compared exactly.
        QCOMPARE(QByteArray::fromHex(readBack("tool/stdin")), input);
        // fetch has to delete the result file once it has been read.
        QVERIFY(QDir(VyPDFDigitalSignaturesInfoAndVerification::sideCarFolder()).isEmpty());
    }

    void sideCarNames()
    {
        const QDir folder(VyPDFDigitalSignaturesInfoAndVerification::sideCarFolder());
        QVERIFY(folder.exists());
        // Results describe the user's documents, so neither the group nor others may read the
        // folder.
        QCOMPARE(QFileInfo(folder.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        for (int n = 0; n < 4; ++n)
            VyTestPdfWriter::writeFile(folder.filePath(QString("LumenorPDF.%1.siv.json").arg(n)), "taken");
        // Numbers 0 to 3 are taken by the files just written, so fetch must pass over them and use
        // 4. The script recorded the name it was given, and that is compared after the file itself
        // is gone. A null error pointer is allowed.
        VyPDFDigitalSignaturesInfoAndVerification info(m_pdf, QString());
        QVERIFY(info.fetch(nullptr, nullptr));
        QCOMPARE(readBack("tool/name").trimmed(), QByteArray("LumenorPDF.4.siv.json"));
        QVERIFY(!QFile::exists(folder.filePath("LumenorPDF.4.siv.json")));
        // The files must still be there, as fetch may not remove files it did not create. Removing
        // them also matters to the other tests, which expect the folder to be empty.
        for (int n = 0; n < 4; ++n)
            QVERIFY(QFile::remove(folder.filePath(QString("LumenorPDF.%1.siv.json").arg(n))));
    }

    void fetchFailures_data()
    {
        // The code column steers the script: a number becomes its exit code, "crash" makes it
        // abort itself, and an empty text stands for a tool that does not exist.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString head = "Failed to fetch information and validate digital signatures of PDF.";
        QTest::newRow("known code") << "5" << head + "\n\nInput PDF file not found. (5)";
        QTest::newRow("unknown code") << "200" << head + "\n\nUnknown error. (200)";
        // A tool that cannot be started gives its text on the same line as the heading, while an
        // exit code gives it after a blank line.
        QTest::newRow("missing tool") << "" << head + " Missing dependency. (2)";
        // The tool started and aborted: the file was not checked.
        QTest::newRow("crash") << "crash"
                               << head + "\n\nThe file could not be checked: the signing tool ended unexpectedly.";
    }

    void fetchFailures()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        // Nothing is ever written under the name "absent", so starting it must fail. The other
        // cases leave a file beside the script, which it looks for at its end.
        if (code.isEmpty())
            VyPDFSignToolRun::setToolOverride(m_dir.filePath("tool/absent"));
        else
            write(code == "crash" ? "tool/crash" : "tool/code", code.toLatin1());
        VyPDFDigitalSignaturesInfoAndVerification info(m_pdf, QString());
        QString error;
        QVERIFY(!info.fetch(nullptr, &error));
        // Comes before the comparisons, since a failing one returns from the test at once and the
        // rows after it would run without the script.
        VyPDFSignToolRun::setToolOverride(m_dir.filePath("tool/VyPDFSign"));
        QCOMPARE(error, message);
        // For an exit code or a crash the script has already written a complete result naming the
        // right file. The empty list shows that the result of a failed run is not taken over, and
        // the next check that its file is removed all the same.
        QVERIFY(info.signatures().isEmpty());
        QVERIFY(QDir(VyPDFDigitalSignaturesInfoAndVerification::sideCarFolder()).isEmpty());
    }

    void verdicts_data()
    {
        // Kinds: 0 unsupported, 1 certificate, 2 certificate with time stamp, 3 time stamp alone.
        // Verdicts: 0 none, 1 valid, 2 a required check failed or is absent, 3 unsafe, 4 the tool
        // reported an error for the signature, 5 changed after signing.
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("verdict");
        QTest::newRow("valid") << Edit([](VyPDFDigitalSignatureInfo &) {}) << 1 << 1;
        QTest::newRow("unsupported") << Edit([](VyPDFDigitalSignatureInfo &s) { s.subfilterType = 0; }) << 0 << 0;
        // It is the presence of the error field that counts, not its value: even 0 gives verdict
        // 4.
        QTest::newRow("tool error 0") << Edit([](VyPDFDigitalSignatureInfo &s) { s.verify_error = 0; }) << 1 << 4;
        // Type 1 needs the validity at the signer info's date, so leaving it out gives 2. The next
        // two rows show that types 4 and 2 stay valid without it.
        QTest::newRow("no signer-info validity")
                << Edit([](VyPDFDigitalSignatureInfo &s) { s.cert_valid_from_signer_info.reset(); }) << 1 << 2;
        QTest::newRow("no signer-info validity, x509") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.cert_valid_from_signer_info.reset();
            s.subfilterType = 4;
        }) << 1 << 1;
        QTest::newRow("PAdES without signer-info date") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.subfilterType = 2;
            s.sign_date_from_signer_info.reset();
            s.cert_valid_from_signer_info.reset();
        }) << 1 << 1;
        // An unknown extended usage lowers the verdict to 3, but an unknown chain in the next row
        // gives 2: the chain is a required check.
        QTest::newRow("extended usage unknown")
                << Edit([](VyPDFDigitalSignatureInfo &s) { s.cert_exkey_usage_ok.reset(); }) << 1 << 3;
        QTest::newRow("chain unknown") << Edit([](VyPDFDigitalSignatureInfo &s) { s.cert_chain_verified.reset(); }) << 1
                                       << 2;
        // Self-signed gives 2 even though the chain counts as verified in the baseline.
        QTest::newRow("self-signed") << Edit([](VyPDFDigitalSignatureInfo &s) { s.cert_self_signed = true; }) << 1 << 2;
        QTest::newRow("digest wrong") << Edit([](VyPDFDigitalSignatureInfo &s) { s.signature_verified = false; }) << 1
                                      << 2;
        QTest::newRow("time stamp without token") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.subfilterType = 5;
            s.has_timestamp = false;
        }) << 3 << 2;
        // The usage of the time stamp's certificate is left unset, which gives 3, just as an
        // unknown extended usage does for a signing certificate.
        QTest::newRow("time stamp, usage unknown") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.subfilterType = 5;
            s.has_timestamp = s.timestamp_verified = s.timestamp_cert_chain_verified = true;
        }) << 3 << 3;
        // The subfilter type stays 1; the time stamp fields alone move the signature from kind 1
        // to kind 2.
        QTest::newRow("with time stamp") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.has_timestamp = s.timestamp_verified = s.timestamp_cert_chain_verified = true;
            s.timestamp_cert_exkey_usage_ok = true;
        }) << 2 << 1;
        // The same problem weighs differently by coverage: 2 when the range claims the whole file,
        // 3 in the next row when it does not.
        QTest::newRow("range problem, whole file")
                << Edit([](VyPDFDigitalSignatureInfo &s) { s.sig_byte_range_problems << problem(3); }) << 1 << 2;
        QTest::newRow("range problem, part of the file") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.sig_byte_range_problems << problem(3);
            s.sig_byte_range_covers_whole_doc = false;
        }) << 1 << 3;
        // A file that goes on after the signed bytes was changed after
        // signing: valid for its revision, told apart from valid.
        QTest::newRow("changed after signing")
                << Edit([](VyPDFDigitalSignatureInfo &s) { s.sig_byte_range_covers_whole_doc = false; }) << 1 << 5;
        // Verdict 5 replaces only an otherwise valid result. With an unknown usage the outcome
        // stays 3, and with a wrong digest in the next row it stays 2.
        QTest::newRow("changed after signing, unsafe") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.sig_byte_range_covers_whole_doc = false;
            s.cert_exkey_usage_ok.reset();
        }) << 1 << 3;
        QTest::newRow("changed after signing, digest wrong") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.sig_byte_range_covers_whole_doc = false;
            s.signature_verified = false;
        }) << 1 << 2;
        QTest::newRow("damaged data") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.verify_error = 32;
            s.verify_error_detail = QString("bad");
        }) << 1 << 4;
        QTest::newRow("range problem, coverage unknown, unsafe") << Edit([](VyPDFDigitalSignatureInfo &s) {
            s.sig_byte_range_problems << problem(1);
            s.sig_byte_range_covers_whole_doc.reset();
            s.cert_key_usage_ok = false;
        }) << 1 << 3;
    }

    void verdicts()
    {
        QFETCH(Edit, edit);
        QFETCH(int, kind);
        QFETCH(int, verdict);
        // The edit is applied to a fresh copy before the evaluator sees it, so no row depends on
        // another.
        VyPDFDigitalSignatureInfo s = validRecord();
        edit(s);
        Evaluator evaluator(&s);
        QCOMPARE(evaluator.signatureKind(), kind);
        QCOMPARE(evaluator.verdict(), verdict);
        // An unsupported signature has no report at all, which is a null string, while each other
        // kind gives a text, even after a tool error.
        QCOMPARE(evaluator.htmlReport(true, true).isNull(), kind == 0);
    }

    void reports()
    {
        VyPDFDigitalSignatureInfo s = validRecord();
        // One evaluator serves the whole test. It holds a pointer to s, and assigning to s keeps
        // its address, so each report below must reflect what the record holds at that moment. An
        // evaluator that kept results from its first call would fail here.
        Evaluator evaluator(&s);
        QString html = evaluator.htmlReport(true, true);
        QVERIFY(html.startsWith("<html><head></head><body>Signature validation details:<br/><table>"));
        QVERIFY(html.contains("Signing date is present.<br/>(02.01.2024 03:04:05)"));
        QVERIFY(!html.contains("two different signing dates"));
        QVERIFY(html.contains("Final result: valid"));
        // The second argument asks for the closing line with the verdict.
        QVERIFY(!evaluator.htmlReport(false, false).contains("Final result"));

        s.sign_date_from_signer_info = QDateTime(QDate(2024, 1, 3), QTime(0, 0, 0));
        html = evaluator.htmlReport(false, true);
        QVERIFY(html.contains("Signature contains two different signing dates.<br>02.01.2024 03:04:05 and "
                              "03.01.2024 00:00:00."));
        // Once the two dates differ, the validity is reported for each of them: once from
        // cert_valid and once from cert_valid_from_signer_info, both 0.
        QCOMPARE(html.count("Certificate valid at signing time."), 2);

        s = validRecord();
        s.cert_exkey_usage_ok.reset();
        html = evaluator.htmlReport(false, true);
        // This line belongs to the key usage, which still passes; the unknown extended usage shows
        // in the final result.
        QVERIFY(html.contains("Certificate suitable for signing PDF files."));
        QVERIFY(html.contains("Final result: unsafe"));

        // Three problems, yet the prefix and postfix line must appear just once; the content
        // length, type 2, has a line of its own.
        s.sig_byte_range_problems << problem(1) << problem(4) << problem(2);
        html = evaluator.htmlReport(false, true);
        QCOMPARE(html.count("Prefix/Postfix problem"), 1);
        QVERIFY(html.contains("Wrong content length detected"));

        s = validRecord();
        s.cert_valid = 3;
        // The closing cell tag right after the text shows that no date is added when there is no
        // signing time to name.
        QVERIFY(evaluator.htmlReport(false, false).contains("Certificate invalid without signing time.</td>"));
        s.cert_valid = 7;
        QVERIFY(evaluator.htmlReport(false, false).contains("Certificate invalid for unknown reason."));

        s = validRecord();
        s.verify_error = 0;
        html = evaluator.htmlReport(false, true);
        // A record with an error code gets a single row about the processing and none of the usual
        // checks, even for code 0.
        QCOMPARE(html.count("<tr>"), 1);
        QVERIFY(html.contains("Processing successful."));

        s = validRecord();
        s.sig_byte_range_covers_whole_doc = false;
        html = evaluator.htmlReport(false, true);
        // Bytes after the signed range are not a range problem: the range check passes and the
        // change gets its own sentence.
        QVERIFY(html.contains("Signature byte range check OK."));
        QVERIFY(html.contains("The document was changed after it was signed"));
        QVERIFY(html.contains("Final result: valid for the signed revision; the document was changed after signing"));
        // The tag after "valid" matters: the longer text also begins with "Final result: valid",
        // and only the plain verdict is followed directly by a tag.
        QVERIFY(!html.contains("Final result: valid<"));
        QCOMPARE(Evaluator::verdictName(Evaluator::ChangedAfterSigning), QString("valid, changed later"));

        s = validRecord();
        s.verify_error = 32;
        s.verify_error_detail = QString("signature data <broken>");
        html = evaluator.htmlReport(false, true);
        QVERIFY(html.contains("The signature's data in the file is damaged: the signature cannot be verified."));
        // The tool's text goes into HTML, so its angle brackets must be escaped; otherwise
        // "<broken>" would be taken for a tag and vanish from the display.
        QVERIFY(html.contains("(signature data &lt;broken&gt;)"));
        // The closing line was asked for, but without a verified signature there is no result to
        // state.
        QVERIFY(!html.contains("Final result"));

        QCOMPARE(Evaluator::signatureKindName(0), QString("Non supported signature"));
        // A number outside the known kinds falls back to the certificate name, while verdict 0 has
        // a null name.
        QCOMPARE(Evaluator::signatureKindName(9), QString("Certificate signature"));
        QVERIFY(Evaluator::verdictName(0).isNull());
    }

    void distinguishedNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("plain") << "CN=Test, O=Example,C=DE"
                               << QStringList {"Common name:Test", "Organisiation:Example", "Country:DE"};
        // Keys match without regard to case or surrounding spaces, and a piece is split at its
        // first equals sign, so the value is "A=B". The empty piece and "junk", which has no
        // equals sign, are dropped. An unknown key keeps its own text.
        QTest::newRow("odd pieces") << "cn = A=B,, X-ATTR=5,junk" << QStringList {"Common name:A=B", "X-ATTR:5"};
        // The short names and the bare object identifier lead to the same type. With the prefix
        // "OID." the identifier is not recognised and the key is shown as written.
        QTest::newRow("state by three keys")
                << "st=a,S=b,2.5.4.8=c,OID.2.5.4.3=d"
                << QStringList {"State / Province:a", "State / Province:b", "State / Province:c", "OID.2.5.4.3:d"};
        QTest::newRow("comma in a value") << "O=Example, Inc." << QStringList {"Organisiation:Example"};
    }

    void distinguishedNames()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QStringList found;
        const VyDNParseUtil parsed(text);
        for (const VyDNParseUtil::Entry &entry : parsed.entries()) {
            const QString name = VyDNParseUtil::attributeTypeName(entry.type);
            // Type 25 marks a key that was not recognised. It has no name of its own, as the check
            // below confirms, so the key stands in for it.
            found << (entry.type == 25 ? entry.key : name) + ":" + entry.value;
        }
        QCOMPARE(found, rows);
        QCOMPARE(VyDNParseUtil::attributeTypeName(25), QString());
        QCOMPARE(VyDNParseUtil::attributeTypeName(-1), QString());
    }

    void detailsDialog()
    {
        VyPDFDigitalSignatureInfo s = validRecord();
        s.name = "Jane";
        s.cert_version = 3;
        // The first key looks like markup to make sure the dialog shows names from a certificate
        // as they are.
        s.cert_subject_dn_obj = VyPDFDigitalSignatureInfo::DnMap({{"<b>x</b>", "v"}, {"CN", "Jane"}});
        // The issuer comes as text only, without a parsed object, so its two fields in the dialog
        // must be obtained by splitting this string.
        s.cert_issuer_dn = "CN=Vy Test CA, O=Vy";
        s.sign_date_from_signer_info = QDateTime(QDate(2024, 1, 3), QTime(0, 0, 0));
        s.cert_valid_from = QDateTime(QDate(2023, 12, 24), QTime(10, 20, 30));
        s.cert_valid_until = QDateTime(QDate(2033, 12, 24), QTime(10, 20, 30));
        {
            // Each state of the record gets a new dialog in a block of its own, which ends before
            // the record is changed again.
            VyPDFDigitalSignatureDetailsWidget details(nullptr, &s);
            auto *tabs = details.findChild<QTabWidget *>("tabWidget");
            // At the dialog's size each date shows whole, from its first digit.
            details.show();
            // The fields have their real width only once their page is laid out, so the page is
            // brought to the front before measuring.
            tabs->setCurrentIndex(1);
            for (const char *name : {"certValidFromLineEdit", "certValidUntilLineEdit"}) {
                auto *edit = details.findChild<QLineEdit *>(name);
                // Setting a text leaves the cursor at its end, and a line edit scrolls to its
                // cursor. In a narrow field that would hide the first digits of the date.
                QCOMPARE(edit->cursorPosition(), 0);
                const int room = edit->contentsRect().width() - 4; // the inner margins
                QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room,
                         qPrintable(QStringLiteral("%1: %2 in %3").arg(name, edit->text()).arg(room)));
            }
            QCOMPARE(details.findChild<QLineEdit *>("certValidFromLineEdit")->text(), QString("24.12.2023 10:20:30"));
            tabs->setCurrentIndex(0);
            QCOMPARE(details.findChild<QLineEdit *>("sigTypeLineEdit")->text(), QString("Signed with certificate"));
            QCOMPARE(details.findChild<QLineEdit *>("signDateLineEdit")->text(), QString("02.01.2024 03:04:05"));
            // The second date appears because it differs from the first. isHidden is asked since
            // it tells whether the field itself was hidden, whatever its page or window does.
            QVERIFY(!details.findChild<QLineEdit *>("signDate2LineEdit")->isHidden());
            QCOMPARE(details.findChild<QLineEdit *>("signDate2LineEdit")->text(), QString("03.01.2024 00:00:00"));
            QCOMPARE(details.findChild<QLineEdit *>("certVersionLineEdit")->text(), QString("3"));
            QVERIFY(!details.findChild<QCheckBox *>("certSelfSignedCheckBox")->isChecked());
            QVERIFY(!tabs->isTabEnabled(2));
            QStringList subjectLabels;
            for (QLabel *l : details.findChild<QGroupBox *>("certSubjectGroupBox")->findChildren<QLabel *>()) {
                // Plain text must be set explicitly: by default a label guesses the format and
                // would render the first key in bold.
                QCOMPARE(l->textFormat(), Qt::PlainText);
                subjectLabels << l->text();
            }
            QCOMPARE(subjectLabels, QStringList({"<b>x</b>:", "Common name:"}));
            // One field each for CN and O.
            QCOMPARE(details.findChild<QGroupBox *>("certIssuerGroupBox")->findChildren<QLineEdit *>().size(), 2);
            QVERIFY(details.findChild<QLabel *>("verifyLabel")->text().contains("Final result: valid"));
        }
        // With equal dates the second one would say nothing new and is hidden.
        s.sign_date_from_signer_info = s.sign_date;
        {
            VyPDFDigitalSignatureDetailsWidget details(nullptr, &s);
            QVERIFY(details.findChild<QLineEdit *>("signDate2LineEdit")->isHidden());
        }
        s.subfilterType = 5;
        // The dates differ again, so the hidden field below is due to the time stamp kind and not
        // to equal dates.
        s.sign_date_from_signer_info = QDateTime(QDate(2024, 1, 3), QTime(0, 0, 0));
        {
            VyPDFDigitalSignatureDetailsWidget details(nullptr, &s);
            QCOMPARE(details.findChild<QLineEdit *>("sigTypeLineEdit")->text(), QString("Signed with time stamp"));
            QVERIFY(!details.findChild<QTabWidget *>("tabWidget")->isTabEnabled(1));
            QVERIFY(details.findChild<QLineEdit *>("signDate2LineEdit")->isHidden());
        }
        s.subfilterType = 0;
        {
            VyPDFDigitalSignatureDetailsWidget details(nullptr, &s);
            auto *tabs = details.findChild<QTabWidget *>("tabWidget");
            QCOMPARE(details.findChild<QLineEdit *>("sigTypeLineEdit")->text(), QString("Unknown signature"));
            // The record still has the name Jane, but nothing of an unsupported signature is
            // shown, and the dialog stays on its first page.
            QCOMPARE(details.findChild<QLineEdit *>("sigNameLineEdit")->text(), QString());
            QVERIFY(!tabs->isTabEnabled(1) && !tabs->isTabEnabled(2) && !tabs->isTabEnabled(3));
            QCOMPARE(tabs->currentIndex(), 0);
        }
    }

    // The real tool signs and checks a file whose name holds bytes that are
    // not valid UTF-8 (a Latin-1 "é"): the name reaches it unchanged.
    void realToolWithNameThatIsNotUtf8()
    {
        // Has to come before the paths are built, because encodeName and decodeName must carry the
        // odd byte through in both directions.
        vyInstallFileNameCodec();
        VySigningTestKeys keys;
        QVERIFY2(keys.make(), qPrintable(keys.error()));
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 100 100]");
        // The name is put together as bytes and then decoded. Written as a QString literal it
        // would hold the character é, and encoding that could give two UTF-8 bytes instead of the
        // single one meant here.
        const QString input = QFile::decodeName(QFile::encodeName(m_dir.path()) + "/r\xe9sum\xe9.pdf");
        QVERIFY(VyTestPdfWriter::writeFile(input, pdf.build()));
        const QString output = QFile::decodeName(QFile::encodeName(m_dir.path()) + "/sign\xe9.pdf");
        VyPDFSignToolRun run(QStringLiteral("sign_add_pkcs12"));
        run.addOption("-if", input);
        run.addOption("-of", output);
        run.addOption("-ksf", keys.keystore("good"));
        // The keystore password is passed as a secret, apart from the plain options.
        run.addSecret("-ksp", QString::fromUtf8(VySigningTestKeys::pin()));
        const VyPDFSignToolRun::Outcome signing =
                run.run(VY_PDFSIGN_TOOL, output, nullptr, QString(), VyPDFSignToolRun::TopLeftUntitled);
        QVERIFY(signing.executed);
        QCOMPARE(signing.exitCode, 0);
        QVERIFY(QFileInfo::exists(output));
        VyPDFDigitalSignaturesInfoAndVerification info(output, QString());
        QString error;
        // Reading the signed file back proves that the name also reaches the tool unchanged when
        // verifying, not just when signing.
        QVERIFY2(fetchWithRealTool(info, keys, &error), qPrintable(error));
        QCOMPARE(info.signatures().size(), 1);
    }

    // The real tool's findings for a file it signed.
    void realToolFindings()
    {
        VySigningTestKeys keys;
        QVERIFY2(keys.make(), qPrintable(keys.error()));
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 100 100]");
        const QString input = write("real.pdf", pdf.build());
        const QString output = m_dir.filePath("real_signed.pdf");
        QVERIFY2(keys.signWithTool(VY_PDFSIGN_TOOL, input, output), qPrintable(keys.error()));
        VyPDFDigitalSignaturesInfoAndVerification info(output, QString());
        QString error;
        QVERIFY2(fetchWithRealTool(info, keys, &error), qPrintable(error));
        QCOMPARE(info.signatures().size(), 1);
        const VyPDFDigitalSignatureInfo &s = info.signatures().at(0);
        Evaluator evaluator(&s);
        QCOMPARE(evaluator.signatureKind(), int(Evaluator::Certificate));
        // Valid depends on fetchWithRealTool naming the test authority as trusted, since the
        // verdict requires a verified chain.
        QCOMPARE(evaluator.verdict(), int(Evaluator::Valid));
        QCOMPARE(s.cert_subject_dn_obj.value_or(VyPDFDigitalSignatureInfo::DnMap()).value("CN"),
                 QString("Jane Signer"));

        // Bytes another program appended after the signed ones: valid, but
        // changed after signing. Contents that are no hexadecimal string in
        // the file: not verifiable, with the reason, never valid.
        const QByteArray signedBytes = readBack("real_signed.pdf");
        QByteArray damaged = signedBytes;
        const int contents = damaged.indexOf("/Contents<");
        QVERIFY(contents > 0);
        // "/Contents<" is 10 characters long, so offset 30 is the 21st character of the
        // hexadecimal string. Z is not a hexadecimal digit. One byte is replaced and none added,
        // so the file keeps its length and the signed range still fits.
        damaged[contents + 30] = 'Z';
        const struct
        {
            const char *name;
            QByteArray bytes;
            int verdict;
        } variants[] = {{"appended.pdf", signedBytes + "\n% a later update\n", Evaluator::ChangedAfterSigning},
                        {"damaged.pdf", damaged, Evaluator::Error}};
        for (const auto &v : variants) {
            const QString path = write(v.name, v.bytes);
            qputenv("SSL_CERT_FILE", QFile::encodeName(keys.caCertificate()));
            VyPDFSignToolRun::setToolOverride(VY_PDFSIGN_TOOL);
            VyPDFDigitalSignaturesInfoAndVerification again(path, QString());
            // The outcome is kept and checked only after the override and the variable are put
            // back, because a failing check leaves the test at once.
            const bool ok = again.fetch(nullptr, &error);
            VyPDFSignToolRun::setToolOverride(m_dir.filePath("tool/VyPDFSign"));
            qunsetenv("SSL_CERT_FILE");
            // The fetch must succeed for the damaged file too: the error belongs to the one
            // signature and is found in its record, not in the run.
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(again.signatures().size(), 1);
            const VyPDFDigitalSignatureInfo &r = again.signatures().at(0);
            QCOMPARE(Evaluator(&r).verdict(), v.verdict);
            if (v.verdict == Evaluator::Error) {
                // The reason has to come from the tool and name the bad character; the report then
                // words it as damaged data.
                QVERIFY2(r.verify_error_detail.value_or(QString()).contains("invalid character"),
                         qPrintable(r.verify_error_detail.value_or(QString())));
                QVERIFY(Evaluator(&r).htmlReport(false, true).contains("damaged"));
            }
        }
    }
};

// In a build with Qt Widgets this creates a QApplication, which detailsDialog needs for its
// widgets.
QTEST_MAIN(TestVyPDFDigitalSignatures)
#include "tst_vypdfdigitalsignatures.moc"
