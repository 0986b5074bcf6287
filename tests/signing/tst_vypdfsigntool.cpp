// The signing tool VyPDFSign: its command line and secrets, keystores,
// signing (checked with pdfsig, mutool and qpdf) and the result file of
// sign_info_verify.
#include "VyPDFSignCommandLine.h"
#include "VyPDFSignExitCodes.h"
#include "VyPDFSignatureReport.h"
#include "VySigningTestKeys.h"
#include "VyTestPdfWriter.h"
#include "VyTestTimeStampServer.h"

#include "fpdfview.h"
#include "vypdf_signature.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn() in toolEndsWithItsStarter(), so that the tool there gets the environment
// of this test program.
extern char **environ;

namespace {

// The outcome of one run of the tool. The code stays -1 if the tool did not start, crashed or ran
// past the time limit, which keeps such a run apart from the tool's own exit codes.
struct ToolRun
{
    int code = -1;
    QString output;
};

// A one-page PDF; extra catalog entries and objects as given.
QByteArray onePagePdf(const QByteArray &p_catalog = QByteArray())
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 200 200] /Resources " + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
                VyTestPdfWriter::text(10, 100, 12, "Signed text"));
    if (!p_catalog.isEmpty())
        pdf.setCatalogEntries(p_catalog);
    return pdf.build();
}

// An unreadable file gives an empty array, the same as an empty file, so callers compare the
// content with what they expect.
QByteArray readAll(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Tests the signing tool mostly from outside: the helpers write a PDF, run the tool as a process,
// pass secrets on its standard input and read back its exit code, its output file and the JSON it
// writes. Parsing of the command line and the byte range checks are called directly instead. The
// keys, the temporary directory and the side car counter are shared by the slots, so file names
// have to differ between tests, or an old output has to be removed first, because the tool refuses
// to overwrite.
class TestVyPDFSignTool : public QObject
{
    Q_OBJECT

private:
    // Runs the tool once and waits up to 20 seconds. SSL_CERT_FILE makes the test CA a trusted
    // root for OpenSSL, without which the certificate chains of the test keys could not verify.
    // The environment is set on this process alone, so the test program keeps its own.
    ToolRun tool(const QStringList &p_arguments, const QByteArray &p_input = QByteArray())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SSL_CERT_FILE", m_keys.caCertificate());
        process.setProcessEnvironment(env);
        process.start(VY_PDFSIGN_TOOL, p_arguments);
        process.write(p_input);
        // Closing the channel gives the tool an end of input. Without it, a tool waiting for a
        // secret that never comes would hang until the time limit.
        process.closeWriteChannel();
        ToolRun run;
        if (process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit)
            run.code = process.exitCode();
        // Standard error is appended after standard output, so the text does not show in which
        // order the two were written.
        run.output = process.readAllStandardOutput() + process.readAllStandardError();
        return run;
    }

    // Runs another PDF or signature program and returns its output, standard error last. It gets
    // neither the test CA nor any input, so callers pass the trusted certificates as arguments.
    // Callers that judge by the text leave p_code out.
    static QString peer(const QString &p_program, const QStringList &p_arguments, int *p_code = nullptr)
    {
        QProcess process;
        process.start(p_program, p_arguments);
        process.waitForFinished(20000);
        if (p_code)
            *p_code = process.exitCode();
        return process.readAllStandardOutput() + process.readAllStandardError();
    }

    // Signs p_input into p_output with a keystore; the tool's result code.
    int sign(const QString &p_input, const QString &p_output, const QString &p_keystore,
             const QStringList &p_extra = QStringList())
    {
        // The PIN goes over standard input, ended by a zero byte, as "-" asks for. Secrets are
        // read in the order of their options and p_extra comes before "-ksp", so p_extra must not
        // contain a "-" secret of its own: that option would take the PIN.
        return tool(QStringList {"sign_add_pkcs12", "-if", p_input, "-of", p_output} + p_extra
                            + QStringList {"-ksf", m_keys.keystore(p_keystore), "-ksp", "-"},
                    VySigningTestKeys::pin() + '\0')
                .code;
    }

    // The signature objects of the result file for p_pdf.
    QJsonArray verify(const QString &p_pdf)
    {
        // The tool refuses an existing result file, so each call counts up and uses a new name.
        const QString sideCar = m_dir.filePath("sidecar%1.json").arg(++m_sideCars);
        const ToolRun run = tool({"sign_info_verify", "-if", p_pdf, "-of", sideCar, "-cb"});
        if (run.code != 0)
            return QJsonArray();
        const QJsonObject top = QJsonDocument::fromJson(readAll(sideCar)).object();
        // An empty array can mean a failed run, a result for another path or a file without
        // signatures. Taking at(0) of it gives an undefined value and then an empty object, so the
        // lookups of the callers fall back to their default values.
        return top.value("pdf_file").toString() == p_pdf ? top.value("signatures").toArray() : QJsonArray();
    }

    // Writes p_bytes into the shared directory and returns the path, ready to be used as a tool
    // argument. The same name used twice means the same path.
    QString file(const QString &p_name, const QByteArray &p_bytes)
    {
        const QString path = m_dir.filePath(p_name);
        VyTestPdfWriter::writeFile(path, p_bytes);
        return path;
    }

    // Makes a page and signs it with the given keystore. An old output is removed first, as the
    // tool would refuse it; a failed signing gives an empty string.
    QString signedFile(const QString &p_name, const QString &p_keystore = "good")
    {
        const QString input = file(p_name + "_in.pdf", onePagePdf());
        const QString output = m_dir.filePath(p_name + ".pdf");
        QFile::remove(output);
        return sign(input, output, p_keystore, {"-sn", "Jane", "-sr", "Approval"}) == 0 ? output : QString();
    }

    // Shared by the slots: the keys are made once in initTestCase(), and the directory with its
    // files is deleted together with the test object.
    VySigningTestKeys m_keys;
    QTemporaryDir m_dir;
    int m_sideCars = 0;

private slots:
    void initTestCase()
    {
        // PDFium has to be initialised before other calls into it, such as FPDF_LoadDocument() in
        // signedWithTimeStamp(). Qt Test runs this slot before the tests, and a failure here keeps
        // them from running.
        FPDF_InitLibrary();
        QVERIFY2(m_keys.make(), qPrintable(m_keys.error()));
        QVERIFY(m_dir.isValid());
    }

    // Rows for the parser. In these rows, 2 stands for arguments that are not accepted, 3 for
    // something that is missing and 4 for an unknown command.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::newRow("nothing") << QStringList() << QByteArray() << 2;
        QTest::newRow("unknown command") << QStringList {"sign_everything", "-if", "a.pdf"} << QByteArray() << 4;
        QTest::newRow("unknown option") << QStringList {"test_load", "-if", "a.pdf", "-zz", "1"} << QByteArray() << 2;
        QTest::newRow("option of another command")
                << QStringList {"test_load", "-if", "a.pdf", "-ksf", "k.p12"} << QByteArray() << 2;
        QTest::newRow("option twice") << QStringList {"test_load", "-if", "a.pdf", "-if", "b.pdf"} << QByteArray() << 2;
        QTest::newRow("value missing") << QStringList {"test_load", "-if"} << QByteArray() << 3;
        QTest::newRow("required option missing") << QStringList {"check_pkcs12", "-ksf", "k.p12"} << QByteArray() << 3;
        // A secret may be given only as "-", which means standard input. The word itself is
        // refused, as other users could see it in the list of processes.
        QTest::newRow("secret on the command line")
                << QStringList {"check_pkcs12", "-ksf", "k.p12", "-ksp", "secret"} << QByteArray() << 2;
        // The input holds "secret" without the closing zero byte, so the secret counts as missing
        // although there are bytes to read.
        QTest::newRow("secret missing on input")
                << QStringList {"check_pkcs12", "-ksf", "k.p12", "-ksp", "-"} << QByteArray("secret") << 3;
        // The explicit length of 10 is needed because of the zero bytes inside: 5 for "pdfpw", 3
        // for "pin" and one terminator for each. A plain literal would end at the first zero.
        // "-ip" stands before "-ksp" and so gets "pdfpw".
        QTest::newRow("secrets in option order") << QStringList {"sign_add_pkcs12", "-if",  "a.pdf", "-ip",  "-", "-of",
                                                                 "b.pdf",           "-ksf", "k.p12", "-ksp", "-"}
                                                 << QByteArray("pdfpw\0pin\0", 10) << 0;
        QTest::newRow("account without password")
                << QStringList {"sign_add_ts", "-if", "a.pdf", "-of", "b.pdf", "-tsa", "https://t", "-tsau", "u"}
                << QByteArray() << 3;
    }

    // Calls the parser in this process with a buffer in place of standard input, so no tool is
    // started and the named files need not exist.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QBuffer stdinBuffer(&input);
        stdinBuffer.open(QIODevice::ReadOnly);
        VyPDFSignCommandLine line;
        QCOMPARE(line.parse(arguments, &stdinBuffer), code);
        if (code == 0 && line.has("-ip")) {
            QCOMPARE(line.bytes("-ip"), QByteArray("pdfpw"));
            QCOMPARE(line.bytes("-ksp"), QByteArray("pin"));
        }
    }

    // The different ways a keystore can fail, each with a code of its own, so that a caller can
    // tell a wrong PIN (22) from a file that is no keystore (17) or is not there (14).
    void checkPkcs12_data()
    {
        QTest::addColumn<QString>("keystore");
        QTest::addColumn<QByteArray>("pin");
        QTest::addColumn<bool>("ignoreUsage");
        QTest::addColumn<int>("code");
        const QByteArray pin = VySigningTestKeys::pin();
        QTest::newRow("right PIN") << "good" << pin << false << 0;
        QTest::newRow("wrong PIN") << "good" << QByteArray("wrong") << false << 22;
        QTest::newRow("garbage") << "garbage" << pin << false << 17;
        QTest::newRow("missing file") << "absent" << pin << false << 14;
        QTest::newRow("no signing key usage") << "nousage" << pin << false << 56;
        // The same keystore as in the row above; "-iwcu" turns the refusal with 56 into a success.
        QTest::newRow("no signing key usage, accepted") << "nousage" << pin << true << 0;
        QTest::newRow("server certificate") << "server" << pin << false << 57;
        QTest::newRow("a CA") << "ca" << pin << false << 58;
        QTest::newRow("legacy algorithms") << "legacy" << pin << false << 0;
        QTest::newRow("expired") << "expired" << pin << false << 23;
    }

    void checkPkcs12()
    {
        QFETCH(QString, keystore);
        QFETCH(QByteArray, pin);
        QFETCH(bool, ignoreUsage);
        QFETCH(int, code);
        QStringList args {"check_pkcs12", "-ksf", m_keys.keystore(keystore), "-ksp", "-"};
        if (ignoreUsage)
            args << "-iwcu";
        QCOMPARE(tool(args, pin + '\0').code, code);
    }

    // Opens files without signing them. An encrypted file gives 8 both with no password and with a
    // wrong one, a missing file gives 5, and a file that is no PDF gives 6.
    void testLoad()
    {
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 100 100]");
        pdf.setUserPassword("open sesame");
        const QString path = file("encrypted.pdf", pdf.build());
        QCOMPARE(tool({"test_load", "-if", path}).code, 8);
        // The length of 12 takes in the zero byte that ends the password: "open sesame" itself has
        // 11.
        QCOMPARE(tool({"test_load", "-if", path, "-ip", "-"}, QByteArray("open sesame\0", 12)).code, 0);
        QCOMPARE(tool({"test_load", "-if", path, "-ip", "-"}, QByteArray("closed\0", 7)).code, 8);
        QCOMPARE(tool({"test_load", "-if", m_dir.filePath("none.pdf")}).code, 5);
        QCOMPARE(tool({"test_load", "-if", file("broken.pdf", "not a pdf at all")}).code, 6);
    }

    // The signed copy keeps the original bytes and verifies in other readers.
    void signedCopyVerifies()
    {
        const QString input = file("plain.pdf", onePagePdf());
        const QByteArray original = readAll(input);
        const QString output = m_dir.filePath("plain_signed.pdf");
        QCOMPARE(sign(input, output, "good", {"-sn", "Jane", "-sl", "Köln", "-sr", "Approval", "-sc", "jane@x.test"}),
                 0);
        QCOMPARE(readAll(input), original);
        const QByteArray signedBytes = readAll(output);
        QVERIFY(signedBytes.size() > original.size());
        // The signature has to be appended as an incremental update: the old bytes stay as they
        // are at the start of the file. Rewriting them would break signatures the document already
        // holds.
        QCOMPARE(signedBytes.left(original.size()), original);
        // Bounds what one signature may add, including the space reserved for its contents, to 64
        // KiB.
        QVERIFY(signedBytes.size() - original.size() < 64 * 1024);
        // The output has to be readable by other users like an ordinary file. Private rights, as
        // temporary files usually have, must not remain on it.
        QCOMPARE(QFileInfo(output).permissions() & QFile::ReadOther, QFile::ReadOther);

        // The outside checks run only where the program is installed. Without it the test goes on
        // with the tool's own verification.
        if (!QStandardPaths::findExecutable("qpdf").isEmpty()) {
            int code = -1;
            const QString check = peer("qpdf", {"--check", output}, &code);
            QVERIFY2(code == 0, qPrintable(check));
        }
        const QString nss = m_keys.nssDatabase();
        if (!QStandardPaths::findExecutable("pdfsig").isEmpty() && !nss.isEmpty()) {
            // pdfsig takes its trusted certificates from an NSS database and not from
            // SSL_CERT_FILE, so the test CA has to be supplied this way for "Certificate is
            // Trusted."
            const QString report = peer("pdfsig", {"-nssdir", nss, output});
            QVERIFY2(report.contains("Signature is Valid."), qPrintable(report));
            QVERIFY2(report.contains("Certificate is Trusted."), qPrintable(report));
            QVERIFY2(report.contains("Total document signed"), qPrintable(report));
            QVERIFY2(report.contains("Jane Signer"), qPrintable(report));
        }
        if (!QStandardPaths::findExecutable("mutool").isEmpty()) {
            const QString report = peer("mutool", {"sign", "-v", output});
            QVERIFY2(report.contains("unchanged since signing"), qPrintable(report));
            QVERIFY2(!report.contains("Verification error"), qPrintable(report));
        }

        const QJsonArray signatures = verify(output);
        QCOMPARE(signatures.size(), 1);
        const QJsonObject sig = signatures.at(0).toObject();
        QCOMPARE(sig.value("subfilter").toString(), QString("adbe.pkcs7.detached"));
        QCOMPARE(sig.value("name").toString(), QString("Jane"));
        QCOMPARE(sig.value("location").toString(), QString("Köln"));
        QCOMPARE(sig.value("reason").toString(), QString("Approval"));
        QCOMPARE(sig.value("contact").toString(), QString("jane@x.test"));
        // The default given to toBool() or toInt() is the opposite of the expected value here and
        // below, so a key that is absent from the result fails the comparison instead of passing
        // by chance.
        QCOMPARE(sig.value("signature_verified").toBool(false), true);
        QCOMPARE(sig.value("cert_chain_verified").toBool(false), true);
        QCOMPARE(sig.value("cert_self_signed").toBool(true), false);
        QCOMPARE(sig.value("cert_valid").toInt(-1), 0);
        QCOMPARE(sig.value("cert_key_usage_ok").toBool(false), true);
        QCOMPARE(sig.value("sig_byte_range_covers_whole_doc").toBool(false), true);
        QCOMPARE(sig.value("sig_byte_range_problems").toArray().size(), 0);
        QCOMPARE(sig.value("cert_subject_dn_obj").toObject().value("CN").toString(), QString("Jane Signer"));
        QCOMPARE(sig.value("cert_issuer_dn_obj").toObject().value("CN").toString(), QString("Vy Test CA"));
        QVERIFY(!sig.contains("verify_error"));
        const QDateTime signedAt = QDateTime::fromString(sig.value("sign_date").toString(), "dd.MM.yyyy hh:mm:ss");
        // The time in the result carries no zone and is read as local time. Two minutes leave room
        // for a slow run, while a time given in UTC would be off by hours in most zones.
        QVERIFY(qAbs(signedAt.secsTo(QDateTime::currentDateTime())) < 120);
        QVERIFY(sig.contains("sign_date_from_signer_info"));

        // A second signature on the signed copy: both verify.
        const QString twice = m_dir.filePath("plain_signed_twice.pdf");
        QCOMPARE(sign(output, twice, "good"), 0);
        const QJsonArray both = verify(twice);
        QCOMPARE(both.size(), 2);
        // The second signature is appended behind the range of the first, so the first no longer
        // reaches the end of the file. Its own bytes are unchanged, so it still verifies; the
        // range of the second covers both.
        QCOMPARE(both.at(0).toObject().value("sig_byte_range_covers_whole_doc").toBool(true), false);
        QCOMPARE(both.at(1).toObject().value("sig_byte_range_covers_whole_doc").toBool(false), true);
        for (const QJsonValue &v : both)
            QCOMPARE(v.toObject().value("signature_verified").toBool(false), true);
    }

    // A signature time stamp from a TSA on the loopback interface.
    void signedWithTimeStamp()
    {
        VyTestTimeStampServer tsa(m_keys.tsaConfig());
        const quint16 port = tsa.listen();
        // Port 0 means that the server could not listen.
        QVERIFY(port != 0);
        const QString url = QString("http://127.0.0.1:%1/tsr").arg(port);
        const QString input = file("stamped_in.pdf", onePagePdf());
        const QString output = m_dir.filePath("stamped.pdf");
        QFile::remove(output);
        // The helper blocks this thread until the tool ends, without running an event loop here,
        // so the server has to answer independently of it.
        QCOMPARE(sign(input, output, "good", {"-tsa", url}), 0);
        // One signing asks for exactly one time stamp.
        QCOMPARE(tsa.requests(), 1);
        const QJsonObject sig = verify(output).at(0).toObject();
        QCOMPARE(sig.value("has_timestamp").toBool(false), true);
        QCOMPARE(sig.value("timestamp_verified").toBool(false), true);
        QCOMPARE(sig.value("timestamp_cert_chain_verified").toBool(false), true);
        QCOMPARE(sig.value("timestamp_cert_exkey_usage_ok").toBool(false), true);
        QCOMPARE(sig.value("timestamp_tsa_name_obj").toObject().value("CN").toString(), QString("Vy Test TSA"));
        QCOMPARE(sig.value("signature_verified").toBool(false), true);
        const QString nss = m_keys.nssDatabase();
        if (!QStandardPaths::findExecutable("pdfsig").isEmpty() && !nss.isEmpty()) {
            const QString report = peer("pdfsig", {"-nssdir", nss, output});
            QVERIFY2(report.contains("Signature is Valid."), qPrintable(report));
        }

        // Refusals, none of which leaves a file.
        QFile::remove(output);
        // From here the server answers with something that is not a time stamp. The signing then
        // has to fail as a whole with 62, not fall back to a signature without a stamp.
        tsa.setGarbage(true);
        QCOMPARE(sign(input, output, "good", {"-tsa", url}), 62);
        QVERIFY(!QFile::exists(output));
        // The scheme of the address is checked: ftp gives 27, the same code as an account password
        // over plain http below.
        QCOMPARE(sign(input, output, "good", {"-tsa", "ftp://127.0.0.1/tsr"}), 27);
        // An account's password only over https.
        QCOMPARE(tool({"sign_add_pkcs12", "-if", input, "-of", output, "-ksf", m_keys.keystore("good"), "-ksp", "-",
                       "-tsa", url, "-tsau", "me", "-tsap", "-"},
                      VySigningTestKeys::pin() + '\0' + "pw" + '\0')
                         .code,
                 27);
        // A document time stamp: the token in Contents stamps the signed bytes.
        tsa.setGarbage(false);
        const QString stampedDoc = m_dir.filePath("doc_stamp.pdf");
        QFile::remove(stampedDoc);
        // No keystore is given: the token of the time-stamp server takes the place of a personal
        // signature.
        QCOMPARE(tool({"sign_add_ts", "-if", input, "-of", stampedDoc, "-sn", "Stamp", "-tsa", url}).code, 0);
        const QJsonObject docStamp = verify(stampedDoc).at(0).toObject();
        QCOMPARE(docStamp.value("subfilter").toString(), QString("ETSI.RFC3161"));
        QCOMPARE(docStamp.value("timestamp_verified").toBool(false), true);
        QCOMPARE(docStamp.value("timestamp_cert_chain_verified").toBool(false), true);
        QCOMPARE(docStamp.value("sig_byte_range_covers_whole_doc").toBool(false), true);
        // Reads the token and its byte range through PDFium, so that openssl can check them apart
        // from the tool's own verification.
        FPDF_DOCUMENT doc = FPDF_LoadDocument(QFile::encodeName(stampedDoc).constData(), nullptr);
        QVERIFY(doc);
        FPDF_SIGNATURE stamp = FPDF_GetSignatureObject(doc, 0);
        // The first call with no buffer returns the size, and the second one fills the buffer. The
        // signature handle belongs to the document, so both come before FPDF_CloseDocument().
        QByteArray token(int(FPDFSignatureObj_GetContents(stamp, nullptr, 0)), '\0');
        FPDFSignatureObj_GetContents(stamp, token.data(), (unsigned long)token.size());
        int range[4] = {};
        QCOMPARE(FPDFSignatureObj_GetByteRange(stamp, range, 4), 4ul);
        FPDF_CloseDocument(doc);
        // The range holds two pairs of offset and length. Joining both parts gives the stamped
        // bytes, with the gap for Contents left out, since the token cannot cover itself.
        const QByteArray bytes = readAll(stampedDoc);
        VyTestPdfWriter::writeFile(m_dir.filePath("stamped.data"),
                                   bytes.mid(range[0], range[1]) + bytes.mid(range[2], range[3]));
        VyTestPdfWriter::writeFile(m_dir.filePath("stamp.tst"), token);
        if (!QStandardPaths::findExecutable("openssl").isEmpty()) {
            int code = -1;
            const QString check = peer("openssl",
                                       {"ts", "-verify", "-data", m_dir.filePath("stamped.data"), "-in",
                                        m_dir.filePath("stamp.tst"), "-token_in", "-CAfile", m_keys.caCertificate()},
                                       &code);
            QVERIFY2(code == 0 && check.contains("Verification: OK"), qPrintable(check));
        }

        // Listening briefly and closing again gives a port number that was free a moment ago, so a
        // connection to it is refused. That gives 59, unlike the 62 for an unusable answer.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = closed.serverPort();
        closed.close();
        QCOMPARE(sign(input, output, "good", {"-tsa", QString("http://127.0.0.1:%1/tsr").arg(closedPort)}), 59);
        QVERIFY(!QFile::exists(output));
    }

    // Reasons to refuse a signing: the output exists, the certificate does not fit, or the
    // document forbids it.
    void signingRefused_data()
    {
        QTest::addColumn<QString>("keystore");
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<bool>("outputExists");
        QTest::addColumn<int>("code");
        QTest::newRow("existing output") << "good" << QByteArray() << true << 9;
        QTest::newRow("expired certificate") << "expired" << QByteArray() << false << 23;
        QTest::newRow("wrong usage") << "server" << QByteArray() << false << 57;
        // The catalog holds a certification with /P 1, which in PDF means that no changes to the
        // document are permitted. Adding a signature is such a change, so the tool stops with 12.
        QTest::newRow("no changes allowed")
                << "good"
                << QByteArray("/Perms << /DocMDP << /Type /Sig /Reference [<< /TransformMethod /DocMDP "
                              "/TransformParams << /P 1 /V /1.2 >> >>] >> >>")
                << false << 12;
    }

    // A refused signing leaves no output, and an existing one untouched.
    void signingRefused()
    {
        QFETCH(QString, keystore);
        QFETCH(QByteArray, catalog);
        QFETCH(bool, outputExists);
        QFETCH(int, code);
        const QString input = file("refused_in.pdf", onePagePdf(catalog));
        const QString output = m_dir.filePath("refused_out.pdf");
        QFile::remove(output);
        if (outputExists)
            VyTestPdfWriter::writeFile(output, "keep me");
        QCOMPARE(sign(input, output, keystore), code);
        QCOMPARE(QFile::exists(output), outputExists);
        if (outputExists)
            QCOMPARE(readAll(output), QByteArray("keep me"));
        // Looks for working files the tool may have left beside the output. Their names start with
        // a dot, so entryList() would pass over them without QDir::Hidden.
        const QStringList left = QDir(m_dir.path()).entryList({".VyPDFSign*"}, QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    // Changes signed files in different ways and checks that the result keeps the findings apart:
    // whether the digest holds, whether the chain is trusted, and whether the whole file is
    // covered.
    void verifyFindings()
    {
        // A flipped byte inside the signed range.
        const QString good = signedFile("tamper");
        QVERIFY(!good.isEmpty());
        QByteArray bytes = readAll(good);
        // The page text stands uncompressed in the file. Replacing its "S" by "X" keeps the length
        // and the offsets, so the file still opens and just the digest no longer fits.
        const int at = bytes.indexOf("Signed text");
        bytes[at] = 'X';
        const QString tampered = file("tampered.pdf", bytes);
        QJsonObject sig = verify(tampered).at(0).toObject();
        QCOMPARE(sig.value("signature_verified").toBool(true), false);
        const QString nss = m_keys.nssDatabase();
        if (!QStandardPaths::findExecutable("pdfsig").isEmpty() && !nss.isEmpty()) {
            const QString report = peer("pdfsig", {"-nssdir", nss, tampered});
            QVERIFY2(report.contains("Digest Mismatch."), qPrintable(report));
        }

        // Self-signed: the digest holds, the chain does not.
        sig = verify(signedFile("self", "selfsigned")).at(0).toObject();
        QCOMPARE(sig.value("signature_verified").toBool(false), true);
        QCOMPARE(sig.value("cert_chain_verified").toBool(true), false);
        QCOMPARE(sig.value("cert_self_signed").toBool(false), true);

        // A later update: the signature no longer covers the whole file.
        bytes = readAll(signedFile("updated"));
        // Takes the end of the file from the last "startxref" on and repeats it behind the new
        // object. It still points to the old cross-reference table, so the document opens as
        // before, with more bytes at its end.
        const QByteArray startxref = bytes.mid(bytes.lastIndexOf("startxref"));
        bytes += "99 0 obj\n(later)\nendobj\n" + startxref;
        const QString updated = file("updated_later.pdf", bytes);
        sig = verify(updated).at(0).toObject();
        // The range ends where the file ended when it was signed. The bytes inside are intact, so
        // the signature verifies even though it no longer covers the whole file.
        QCOMPARE(sig.value("sig_byte_range_covers_whole_doc").toBool(true), false);
        QCOMPARE(sig.value("signature_verified").toBool(false), true);
        if (!QStandardPaths::findExecutable("pdfsig").isEmpty() && !nss.isEmpty()) {
            const QString report = peer("pdfsig", {"-nssdir", nss, updated});
            QVERIFY2(report.contains("Not total document signed"), qPrintable(report));
        }

        // An unsigned file has no signatures.
        QCOMPARE(verify(file("unsigned.pdf", onePagePdf())).size(), 0);
    }

    // The result file is made new: an existing file or a link is refused.
    void sideCarMadeNew()
    {
        const QString pdf = file("sidecar_in.pdf", onePagePdf());
        const QString existing = m_dir.filePath("existing.json");
        VyTestPdfWriter::writeFile(existing, "old");
        QCOMPARE(tool({"sign_info_verify", "-if", pdf, "-of", existing, "-cb"}).code, 9);
        QCOMPARE(readAll(existing), QByteArray("old"));
        const QString target = m_dir.filePath("target.json");
        const QString link = m_dir.filePath("link.json");
        // The link points to a file that does not exist. Opening it for writing in the usual way
        // would create the target, so the check below that there is still no target shows that the
        // link was not followed.
        QVERIFY(QFile::link(target, link));
        QVERIFY(tool({"sign_info_verify", "-if", pdf, "-of", link, "-cb"}).code != 0);
        QVERIFY(!QFile::exists(target));
    }

    // The types are positions in the list of names in byteRangeProblems(), from 1 to 4. The last
    // column tells whether the range reaches the end of the file, independently of problems in the
    // gap.
    void byteRangeProblems_data()
    {
        // The file "AAAA<0102>BBBB": Contents 01 02 lies at offsets 4 to 9.
        QTest::addColumn<QList<qint64>>("range");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<bool>("whole");
        const QByteArray file = "AAAA<0102>BBBB";
        QTest::newRow("intact") << QList<qint64> {0, 4, 10, 4} << file << QList<int> {} << true;
        // The first part is 5 long, so the gap is "0102>" at offsets 5 to 9. It does not start
        // with "<", has 5 bytes instead of 6 and does not match the contents. The second part
        // still ends at 10 + 4 = 14, the file's size.
        QTest::newRow("gap one later") << QList<qint64> {0, 5, 10, 4} << file << QList<int> {1, 2, 3} << true;
        // The second part starts at 9, so the gap is "<0102" and lacks its ">": a wrong end
        // instead of a wrong start. 9 + 5 = 14 still reaches the end of the file.
        QTest::newRow("gap one shorter") << QList<qint64> {0, 4, 9, 5} << file << QList<int> {2, 3, 4} << true;
        // The gap has the right length and brackets but holds 01 03 where the signature's contents
        // are 01 02, so just the comparison of the bytes fails.
        QTest::newRow("other bytes in the gap")
                << QList<qint64> {0, 4, 10, 4} << QByteArray("AAAA<0103>BBBB") << QList<int> {3} << true;
        QTest::newRow("no hex in the gap")
                << QList<qint64> {0, 4, 10, 4} << QByteArray("AAAA<01zz>BBBB") << QList<int> {3} << true;
        // 10 + 3 = 13 leaves out the last of the 14 bytes. That is no problem of the gap, but the
        // document is not covered completely.
        QTest::newRow("short of the end") << QList<qint64> {0, 4, 10, 3} << file << QList<int> {} << false;
    }

    void byteRangeProblems()
    {
        QFETCH(QList<qint64>, range);
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, types);
        QFETCH(bool, whole);
        // The position in this list is the number used in the rows. Position 0 is left empty: a
        // problem without a type gives 0 and an unknown type gives -1, and neither occurs in an
        // expected list.
        const QStringList names {"", "invalid_prefix", "content_length_mismatch", "possible_manipulation",
                                 "invalid_postfix"};
        QJsonObject sig;
        VyPDFSignatureReport::checkByteRange(range, QByteArray("\x01\x02", 2), file, true, sig);
        QList<int> found;
        for (const QJsonValue &v : sig.value("sig_byte_range_problems").toArray())
            found << names.indexOf(v.toObject().value("type").toString());
        QCOMPARE(found, types);
        QCOMPARE(sig.value("sig_byte_range_covers_whole_doc").toBool(), whole);
        QVERIFY(!sig.contains("verify_error"));
    }

    // A document time stamp whose byte range names the whole file 20,000
    // times would make the stamped bytes 20,000 copies of it: the range is
    // refused as covering more than the file, and the check ends normally.
    void repeatedTimeStampRangeIsBounded()
    {
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 200 200]");
        // 180 KiB are 184,320 bytes. Each pair "0 184320 " takes 9 characters, so 20,000 pairs
        // need 180,000 bytes and leave 4,320 for the rest of the PDF. Joined, they would name
        // about 3.7 billion bytes.
        const int size = 180 * 1024;
        QByteArray range;
        for (int i = 0; i < 20000; ++i)
            range += "0 " + QByteArray::number(size) + ' ';
        const int value = pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.RFC3161 /ByteRange [" + range
                                  + "] /Contents <3082ABCD> >>");
        const int field = pdf.add("<< /FT /Sig /T (stamp) /V " + VyTestPdfWriter::ref(value) + " >>");
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(field) + "] >>");
        // The size is already written into the range, so the finished file has to have exactly
        // this length for each pair to fit the file.
        pdf.setExactSize(size);
        const QString input = file("repeated_range.pdf", pdf.build());
        QCOMPARE(QFileInfo(input).size(), qint64(size));
        const QJsonArray signatures = verify(input);
        QCOMPARE(signatures.size(), 1);
        // The refusal is a finding about this one signature. The tool itself ends with 0, as
        // verify() would otherwise return an empty array.
        QCOMPARE(signatures.at(0).toObject().value("verify_error").toInt(), int(VyPDFSignExit::InvalidByteRange));

        QVERIFY(VyPDFSignatureReport::rangeWithinFile({0, 4, 10, 4}, 14));
        // Each pair fits the file by itself, but together they name 28 bytes of a file of 14. It
        // is the sum that has to be bounded.
        QVERIFY(!VyPDFSignatureReport::rangeWithinFile({0, 14, 0, 14}, 14));
        // Three numbers leave an offset without its length.
        QVERIFY(!VyPDFSignatureReport::rangeWithinFile({0, 4, 10}, 14));
        // Offset 4 plus the largest qint64 overflows, so a check that simply adds the two could
        // end up with a negative number and accept the range.
        QVERIFY(!VyPDFSignatureReport::rangeWithinFile({4, std::numeric_limits<qint64>::max(), 0, 1}, 14));
    }

    // The tool ends with the program that started it, also while it waits
    // for a time-stamp server that never answers.
    void toolEndsWithItsStarter()
    {
        // Accepts connections at the level of the system but never replies, which keeps the tool
        // waiting for its time stamp.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The arguments are prepared before fork(). In the child of a program with several
        // threads, only async-signal-safe calls are allowed, and building these strings allocates
        // memory.
        const QByteArray input = QFile::encodeName(file("starter_in.pdf", onePagePdf()));
        const QByteArray output = QFile::encodeName(m_dir.filePath("starter_out.pdf"));
        const QByteArray program = QFile::encodeName(VY_PDFSIGN_TOOL);
        const QByteArray tsa = "http://127.0.0.1:" + QByteArray::number(silent.serverPort()) + "/";
        // Carries the tool's process id from the forked starter back to the test.
        int report[2] = {-1, -1};
        QVERIFY(::pipe(report) == 0);
        const pid_t starter = ::fork();
        QVERIFY(starter >= 0);
        if (starter == 0) {
            const char *argv[] = {
                    program.constData(), "sign_add_ts", "-if", input.constData(), "-of", output.constData(), "-tsa",
                    tsa.constData(),     nullptr};
            pid_t tool = 0;
            // A failed start is reported as id 0, so the read in the test returns at once and the
            // check for tool > 0 fails with a clear cause.
            if (::posix_spawn(&tool, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
                tool = 0;
            (void)!::write(report[1], &tool, sizeof tool);
            // The starter stays alive, since the tool is to end because of its death and that
            // moment is chosen by the test.
            for (;;)
                ::pause();
        }
        pid_t tool = 0;
        QCOMPARE(::read(report[0], &tool, sizeof tool), ssize_t(sizeof tool));
        ::close(report[0]);
        ::close(report[1]);
        QVERIFY(tool > 0);
        // The tool is a child of the starter and not of this process, so waitpid() cannot wait for
        // it. A pidfd becomes readable when the process ends, and it keeps naming that process
        // even if its id is used again. It is opened while the starter still lives, before the
        // tool has a reason to end.
        const int end = int(::syscall(SYS_pidfd_open, tool, 0));
        QVERIFY(end >= 0);
        // The tool waits for the server's answer.
        QVERIFY(silent.waitForNewConnection(20000));
        ::kill(starter, SIGKILL);
        int status = 0;
        // Collects the killed starter so that it does not remain as a zombie, and repeats the wait
        // if a signal interrupts it.
        while (::waitpid(starter, &status, 0) < 0 && errno == EINTR) { }
        pollfd ended {end, POLLIN, 0};
        // Gives the tool 10 seconds to end: 1 means that it did, 0 that the time ran out.
        const int ready = ::poll(&ended, 1, 10000);
        ::close(end);
        // Ends a tool that is still running before the comparison below reports the failure, so
        // that it does not outlive the test.
        if (ready != 1)
            ::kill(tool, SIGKILL);
        QCOMPARE(ready, 1);
    }

    // Ranges that cannot be applied to the 14 bytes: one ends at 10 + 40 = 50, one has a negative
    // offset, and one has three numbers. Each has to give an error and an explicit false for the
    // coverage, as the default of true would fail the comparison.
    void byteRangeOutsideFile()
    {
        for (const QList<qint64> &range :
             {QList<qint64> {0, 4, 10, 40}, QList<qint64> {0, 4, -1, 4}, QList<qint64> {0, 4, 10}}) {
            QJsonObject sig;
            VyPDFSignatureReport::checkByteRange(range, QByteArray("\x01\x02", 2), "AAAA<0102>BBBB", true, sig);
            QCOMPARE(sig.value("verify_error").toInt(), int(VyPDFSignExit::InvalidByteRange));
            QCOMPARE(sig.value("sig_byte_range_covers_whole_doc").toBool(true), false);
        }
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestVyPDFSignTool)
#include "tst_vypdfsigntool.moc"
