// The signatures of a document (fpdf_signature getters and the engine's own)
// on hand-made files, and on the corpus's signed files beside pdfsig.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "vypdf_engine.h"
#include "vypdf_signature.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The size the engine reports counts the closing zero byte, and the result keeps it. Expected
// values are therefore written with it: "adbe.pkcs7.detached" has 19 characters and compares as 20
// bytes.
QByteArray subFilter(FPDF_SIGNATURE sig)
{
    QByteArray buf(int(FPDFSignatureObj_GetSubFilter(sig, nullptr, 0)), '\0');
    FPDFSignatureObj_GetSubFilter(sig, buf.data(), (unsigned long)buf.size());
    return buf;
}

// A size of 0 means that the signature has no reason, which is told apart from an empty text by
// the marker. Otherwise the buffer holds UTF-16 and is decoded.
QString reason(FPDF_SIGNATURE sig)
{
    const unsigned long size = FPDFSignatureObj_GetReason(sig, nullptr, 0);
    if (size == 0)
        return "<none>";
    QByteArray buf(int(size), '\0');
    FPDFSignatureObj_GetReason(sig, buf.data(), size);
    return fromUtf16Buffer(buf);
}

// A form of signature fields: a field with its value, a field whose value
// its two widgets share, a field without a value, a text field with a
// dictionary value and a kid that lists its own parent.
QByteArray formDocument()
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 200 200]");
    // The reason is UTF-16BE after the mark FEFF: 004F, 006B and 00FC read as "Okü". The contents
    // are four bytes that only look like the start of DER data.
    const int v1 = pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                           "/ByteRange [0 10 30 5] /Contents <3082ABCD> /M (D:20240102030405Z) "
                           "/Reason <FEFF004F006B00FC> /Name (Jane) >>");
    // Without /Contents, /Reason and /M, so the getters must report these as absent. The transform
    // parameters carry the permission /P 1.
    const int v2 = pdf.add("<< /Type /Sig /SubFilter /ETSI.CAdES.detached /Reference [<< /TransformMethod /DocMDP "
                           "/TransformParams << /P 1 >> >>] >>");
    const int f1 = pdf.add("<< /FT /Sig /T (one) /V " + VyTestPdfWriter::ref(v1) + " >>");
    // The field and its widgets refer to each other, so the field's object number is needed before
    // its body can be written.
    const int parent = pdf.reserve();
    const int w1 = pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + VyTestPdfWriter::ref(parent) + " >>");
    // The /Kids entry leads back to the parent. A walk over the field tree has to notice the loop,
    // or it would not end or would count the field again.
    const int w2 = pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + VyTestPdfWriter::ref(parent) + " /Kids ["
                           + VyTestPdfWriter::ref(parent) + "] >>");
    pdf.set(parent, "<< /FT /Sig /T (two) /V " + VyTestPdfWriter::ref(v2) + " /Kids [" + VyTestPdfWriter::ref(w1) + " "
                            + VyTestPdfWriter::ref(w2) + "] >>");
    const int empty = pdf.add("<< /FT /Sig /T (unsigned) >>");
    // The value looks like a signature, but the field type is /Tx, so it must not be listed.
    const int text = pdf.add("<< /FT /Tx /T (text) /V << /Type /Sig >> >>");
    // The order of /Fields decides the indexes the tests use: v1 is signature 0 and v2 is
    // signature 1. /Perms names v2 as the signature that sets the document's permission.
    pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(f1) + " " + VyTestPdfWriter::ref(parent) + " "
                          + VyTestPdfWriter::ref(empty) + " " + VyTestPdfWriter::ref(text) + "] >> /Perms << /DocMDP "
                          + VyTestPdfWriter::ref(v2) + " >>");
    return pdf.build();
}

// A self-signed P-256 signer that makes detached CMS signatures.
struct TestSigner
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509 *cert = X509_new();

    TestSigner()
    {
        // X.509 counts versions from zero, so 2 means version 3.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from now for 3600 seconds, one hour, which is ample for a test run.
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_NAME *name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("test"), -1, -1,
                                   0);
        // Issuer and subject are the same name and the certificate is signed with its own key,
        // which makes it self-signed. The tests expect exactly that verdict on it.
        X509_set_issuer_name(cert, name);
        X509_set_pubkey(cert, key);
        // Signing comes last because it covers all the fields set above; a later change would
        // break the certificate's signature.
        X509_sign(cert, key, EVP_sha256());
    }
    ~TestSigner()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    // Returns the DER bytes of the signature, or an empty array if OpenSSL fails, which the caller
    // has to check.
    QByteArray sign(const QByteArray &data) const
    {
        BIO *in = BIO_new_mem_buf(data.constData(), data.size());
        // Detached leaves the signed data out of the result. Binary keeps OpenSSL from converting
        // line ends, so the digest is over exactly the bytes given.
        CMS_ContentInfo *cms = CMS_sign(cert, key, nullptr, in, CMS_DETACHED | CMS_BINARY);
        unsigned char *der = nullptr;
        // With der null, OpenSSL allocates the output itself, so it is copied and then released
        // with OPENSSL_free.
        const int size = cms ? i2d_CMS_ContentInfo(cms, &der) : 0;
        const QByteArray out(reinterpret_cast<const char *>(der), size > 0 ? size : 0);
        OPENSSL_free(der);
        CMS_ContentInfo_free(cms);
        BIO_free(in);
        return out;
    }
};

} // namespace

// The tests go from plain reading to full checks: hand-made forms for the getters, damaged
// contents, a file with sixty real CMS signatures patched into place, and corpus files compared
// with pdfsig. A check's return value only says whether it could be run for that index; the
// verdicts on the signed bytes and on the certificate come back separately through pointers. These
// are preset to -1, so that a verdict that was not written shows up.
class TestEngineSignatures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void listsSignatureValues()
    {
        DocPtr doc = openPdf(formDocument());
        QVERIFY(doc);
        // Four fields give two signatures: the field with two widgets counts once, while the field
        // without a value and the text field do not count.
        QCOMPARE(FPDF_GetSignatureCount(doc.get()), 2);
        QCOMPARE(FPDF_GetSignatureCount(nullptr), -1);
        QVERIFY(!FPDF_GetSignatureObject(doc.get(), 2));
        QVERIFY(!FPDF_GetSignatureObject(doc.get(), -1));

        FPDF_SIGNATURE first = FPDF_GetSignatureObject(doc.get(), 0);
        QVERIFY(first);
        QCOMPARE(subFilter(first), QByteArray("adbe.pkcs7.detached\0", 20));
        QCOMPARE(reason(first), QString("Okü"));
        QCOMPARE(FPDFSignatureObj_GetContents(first, nullptr, 0), 4ul);
        QByteArray contents(3, '\0');
        QCOMPARE(FPDFSignatureObj_GetContents(first, contents.data(), 3), 4ul); // too small: nothing copied
        QCOMPARE(contents, QByteArray(3, '\0'));
        contents.resize(4);
        FPDFSignatureObj_GetContents(first, contents.data(), 4);
        QCOMPARE(contents, QByteArray::fromHex("3082ABCD"));
        int range[4] = {};
        // The return value is the number of integers, not of pairs. Element 2 is the offset of the
        // second signed part.
        QCOMPARE(FPDFSignatureObj_GetByteRange(first, range, 4), 4ul);
        QCOMPARE(range[2], 30);
        char time[32] = {};
        // 17 characters and the closing zero byte.
        QCOMPARE(FPDFSignatureObj_GetTime(first, time, sizeof time), 18ul);
        QCOMPARE(QByteArray(time), QByteArray("D:20240102030405Z"));
        QCOMPARE(FPDFSignatureObj_GetDocMDPPermission(first), 0u);

        FPDF_SIGNATURE second = FPDF_GetSignatureObject(doc.get(), 1);
        QCOMPARE(subFilter(second), QByteArray("ETSI.CAdES.detached\0", 20));
        QCOMPARE(reason(second), QString("<none>"));
        QCOMPARE(FPDFSignatureObj_GetContents(second, nullptr, 0), 0ul);
        QCOMPARE(FPDFSignatureObj_GetTime(second, nullptr, 0), 0ul);
        QCOMPARE(FPDFSignatureObj_GetDocMDPPermission(second), 1u);
        // The same permission asked of the document instead of a single signature.
        QCOMPARE(VyPDF_GetDocMDPPermission(doc.get()), 1u);

        // Checking a signature whose Contents hold no CMS data fails cleanly.
        int digest = -1;
        int certificate = -1;
        QCOMPARE(VyPDFSignature_Check(doc.get(), 0, &digest, &certificate), 1);
        QVERIFY(digest != VYPDF_SIGCHECK_OK);
        QVERIFY(certificate != VYPDF_SIGCHECK_OK);
        // The second signature has no /Contents, which is a verdict of its own and not a failed
        // call. Only an index that does not exist, such as 5 below, makes the call return 0.
        QCOMPARE(VyPDFSignature_Check(doc.get(), 1, &digest, &certificate), 1);
        QCOMPARE(digest, VYPDF_SIGCHECK_NO_SIGNATURE);
        QCOMPARE(VyPDFSignature_Check(doc.get(), 5, &digest, &certificate), 0);
    }

    void damagedContentsAreNotVerifiable()
    {
        // Contents in the file that are no hexadecimal string: MuPDF cannot
        // read what the signature signed. The check says so, with the reason,
        // rather than judging the signature.
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 200 200]");
        const int v = pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                              "/ByteRange [0 10 30 5] /Contents <3082ZZ> >>");
        const int f = pdf.add("<< /FT /Sig /T (one) /V " + VyTestPdfWriter::ref(v) + " >>");
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(f) + "] >>");
        DocPtr doc = openPdf(pdf.build());
        QVERIFY(doc);
        int digest = -1;
        int certificate = -1;
        char reason[160] = {};
        QCOMPARE(VyPDFSignature_CheckWithReason(doc.get(), 0, &digest, &certificate, reason, sizeof reason), 1);
        QCOMPARE(digest, VYPDF_SIGCHECK_DAMAGED);
        QVERIFY2(QByteArray(reason).contains("invalid character"), reason);
        // Filled with x so that a missing terminator would show. Four bytes leave room for the
        // first three characters of the reason and the closing zero.
        char tiny[4] = {'x', 'x', 'x', 'x'};
        QCOMPARE(VyPDFSignature_CheckWithReason(doc.get(), 0, &digest, &certificate, tiny, sizeof tiny), 1);
        QCOMPARE(QByteArray(tiny), QByteArray(reason).left(3));
    }

    // Many signatures over two byte ranges with values that differ: over
    // one range some signed its bytes and some other bytes. Each is judged
    // on its own value, whatever was checked before over the same range.
    void sharedByteRanges()
    {
        const int count = 60;
        // Room for 4096 hexadecimal digits, which is 2048 bytes of signature. The offsets must be
        // known before signing, so the space is reserved now and filled later.
        const QByteArray hole(4096, '0');
        // Each number has ten digits, so the real offsets can replace the zeros without moving
        // anything in the file.
        const QByteArray noRange = "/ByteRange [0000000000 0000000000 0000000000 0000000000]";
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 200 200]");
        QByteArray fields;
        int firstValue = 0;
        for (int i = 0; i < count; ++i) {
            const QByteArray contents = "<" + hole + ">";
            const int v = pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (sig"
                                  + QByteArray::number(1000 + i) + ") " + noRange + " /Contents " + contents + " >>");
            // Keeps the object number of signature 0, which is deleted near the end of the test.
            firstValue = firstValue ? firstValue : v;
            fields += VyTestPdfWriter::ref(pdf.add("<< /FT /Sig /T (f" + QByteArray::number(i) + ") /V "
                                                   + VyTestPdfWriter::ref(v) + " >>"))
                      + " ";
        }
        pdf.setCatalogEntries("/AcroForm << /Fields [" + fields + "] >>");
        QByteArray file = pdf.build();
        // Range B leaves out signature 0's data and covers what lies before
        // it and ten bytes after; range A the same around signature 1's. The
        // others, placed after both, take range A or B in turn.
        auto gapOf = [&](int i) {
            // The unique name leads to the signature's dictionary, and the first '<' after it
            // opens the contents. The pair runs from that '<' to just past the closing '>', the
            // part a byte range leaves out.
            const int at = file.indexOf("/Name (sig" + QByteArray::number(1000 + i) + ")");
            const int start = file.indexOf('<', at);
            return qMakePair(start, file.indexOf('>', start) + 1);
        };
        const auto gapB = gapOf(0);
        const auto gapA = gapOf(1);
        // Range B must end before the contents of signature 1, or filling those in would change
        // bytes that B has already covered.
        QVERIFY(gapB.second + 10 < gapA.first);
        // Two pairs of offset and length: everything before the gap, then ten bytes after it.
        const QList<qint64> rangeB = {0, gapB.first, gapB.second, 10};
        const QList<qint64> rangeA = {0, gapA.first, gapA.second, 10};
        // All later contents lie beyond range A too, so filling them leaves both ranges as they
        // were signed.
        QVERIFY(gapA.second + 10 < gapOf(2).first);
        // All byte ranges are written before the first signing, because those of signatures 0 and
        // 1 lie inside the signed bytes themselves.
        for (int i = 0; i < count; ++i) {
            const QList<qint64> &range = i % 2 ? rangeA : rangeB;
            QByteArray text = "/ByteRange [";
            // The text is 12, 23, 34 and 45 characters long before each of the four numbers, so
            // only the last goes without a space. The result has 56 characters, as many as the
            // placeholder.
            for (qint64 n : range)
                text += QByteArray::number(n).rightJustified(10, '0') + (text.size() > 40 ? "" : " ");
            text = text.trimmed() + "]";
            QCOMPARE(text.size(), noRange.size());
            const int at = file.indexOf(noRange, file.indexOf("/Name (sig" + QByteArray::number(1000 + i) + ")"));
            file.replace(at, text.size(), text);
        }
        // Captures the file by reference and so reads it as it stands at each call, with the
        // contents filled in so far.
        auto signedBytes = [&](const QList<qint64> &r) { return file.mid(r[0], r[1]) + file.mid(r[2], r[3]); };
        // Over B every value signed other bytes, over A every fourth.
        TestSigner signer;
        QList<int> expected;
        // The order matters: range A starts at offset 0 and includes the contents of signature 0,
        // which must be in place before signature 1 is made.
        for (int i = 0; i < count; ++i) {
            // Signature 1 is right, 3 is wrong, 5 is right and 7 is wrong, while all the even ones
            // are wrong. Right and wrong values thus alternate over range A.
            const bool wrong = i % 2 == 0 || i % 4 == 3;
            // One byte appended to the signed data is enough to give another digest, while the CMS
            // data itself stays well formed.
            const QByteArray value = signer.sign(signedBytes(i % 2 ? rangeA : rangeB) + (wrong ? "x" : "")).toHex();
            QVERIFY(!value.isEmpty() && value.size() <= hole.size());
            // Overwrites only as many digits as the value has. The rest of the hole stays zeros,
            // so the check has to cope with zero bytes after the DER data.
            file.replace(gapOf(i).first + 1, value.size(), value);
            expected << (wrong ? VYPDF_SIGCHECK_DIGEST_MISMATCH : VYPDF_SIGCHECK_OK);
        }
        DocPtr doc = openPdf(file);
        QVERIFY(doc);
        QCOMPARE(FPDF_GetSignatureCount(doc.get()), count);
        // In the second pass every signature has been checked before, and the verdicts must still
        // be the same.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < count; ++i) {
                int digest = -1;
                int certificate = -1;
                char why[160] = {};
                QCOMPARE(VyPDFSignature_CheckWithReason(doc.get(), i, &digest, &certificate, why, sizeof why), 1);
                QVERIFY2(digest == expected.at(i),
                         qPrintable(QString("signature %1: %2 %3").arg(i).arg(digest).arg(why)));
                // The certificate is judged apart from the digest, so this verdict also holds
                // where the signed bytes do not match.
                QVERIFY2(certificate == VYPDF_SIGCHECK_SELF_SIGNED,
                         qPrintable(QString("signature %1: %2").arg(i).arg(certificate)));
                QCOMPARE(FPDFSignatureObj_GetByteRange(FPDF_GetSignatureObject(doc.get(), i), nullptr, 0), 4ul);
            }
        }
        // An edit after the checks: the list is collected again.
        QCOMPARE(VyPDF_DeleteIndirectObject(doc.get(), unsigned(firstValue), 1), 1);
        // The first field has lost its value and drops out, so each remaining signature moves down
        // by one: what was signature 1 is now 0. That is why the loop below compares with the
        // entry at i + 1.
        QCOMPARE(FPDF_GetSignatureCount(doc.get()), count - 1);
        for (int i = 0; i < 4; ++i) {
            int digest = -1;
            QCOMPARE(VyPDFSignature_Check(doc.get(), i, &digest, nullptr), 1);
            QCOMPARE(digest, expected.at(i + 1));
        }
        // The same file with range A's signed bytes changed: every signature
        // over A fails.
        file.replace("(sig1001)", "(sig9001)");
        // The changed name lies before the contents of signature 1 and so within range A. It has
        // the same length as before, so all offsets still hold.
        DocPtr changed = openPdf(file);
        QVERIFY(changed);
        for (int i = 1; i < count; i += 2) {
            int digest = -1;
            QCOMPARE(VyPDFSignature_Check(changed.get(), i, &digest, nullptr), 1);
            QCOMPARE(digest, VYPDF_SIGCHECK_DIGEST_MISMATCH);
        }
    }

    void keystoreRefusesGarbage()
    {
        int result = -1;
        // 14 is the length of the text without its closing zero byte.
        QVERIFY(!VyPDFKeystore_Load("not a keystore", 14, "pin", &result));
        QCOMPARE(result, VYPDF_KEYSTORE_INVALID);
        QVERIFY(!VyPDFKeystore_Load(nullptr, 0, nullptr, &result));
        // Without a keystore there is no validity to report, which is told by -1. Closing a null
        // keystore, as below, must do no harm.
        QCOMPARE(VyPDFKeystore_GetValidityAt(nullptr, 0), -1);
        VyPDFKeystore_Close(nullptr);
    }

    // Each signed file of the corpus: the count pdfsig sees, its verdicts on
    // the signed bytes, and the checks run without a crash.
    void corpusSignatures_data()
    {
        // A skip in the data function skips the whole test, so a machine without pdfsig or a
        // corpus does not report failures.
        if (QStandardPaths::findExecutable("pdfsig").isEmpty())
            QSKIP("pdfsig is not installed");
        QTest::addColumn<QString>("path");
        const QString dir = corpusDir();
        if (!QDir(dir).exists())
            QSKIP("no corpus");
        QDirIterator it(dir, {"*.pdf", "*.PDF"}, QDir::Files, QDirIterator::Subdirectories);
        QStringList signedFiles;
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // Files are read whole, hence the limit of 8 MiB. The search is over raw bytes and
            // does not see a /ByteRange inside a compressed stream.
            if (file.size() < 8 * 1024 * 1024 && file.open(QIODevice::ReadOnly)
                && file.readAll().contains("/ByteRange"))
                signedFiles << path;
        }
        if (signedFiles.isEmpty())
            QSKIP("no signed file in the corpus");
        // Directory iteration has no fixed order; sorting keeps the order of the rows stable
        // between runs.
        signedFiles.sort();
        for (const QString &path : signedFiles)
            QTest::newRow(qPrintable(QDir(dir).relativeFilePath(path))) << path;
    }

    void corpusSignatures()
    {
        QFETCH(QString, path);
        DocPtr doc(FPDF_LoadDocument(QFile::encodeName(path).constData(), nullptr));
        if (!doc)
            QSKIP("the engine does not open the file");
        const int count = FPDF_GetSignatureCount(doc.get());
        QList<int> digests;
        for (int i = 0; i < count; ++i) {
            int digest = -1;
            int certificate = -1;
            char reason[160] = {};
            QCOMPARE(VyPDFSignature_CheckWithReason(doc.get(), i, &digest, &certificate, reason, sizeof reason), 1);
            // Relies on the numeric order of the constants: OK must be the lowest verdict and
            // DAMAGED the highest.
            QVERIFY(digest >= VYPDF_SIGCHECK_OK && digest <= VYPDF_SIGCHECK_DAMAGED);
            // Data that cannot be read is told as such, with the reason.
            QCOMPARE(digest == VYPDF_SIGCHECK_DAMAGED || certificate == VYPDF_SIGCHECK_DAMAGED, reason[0] != '\0');
            digests << digest;
        }
        QProcess pdfsig;
        // The option keeps pdfsig from asking OCSP servers about revocation, so the run does not
        // depend on them.
        pdfsig.start("pdfsig", {"-no-ocsp", path});
        // Also false if pdfsig could not be started, not only when the 30 seconds run out.
        QVERIFY(pdfsig.waitForFinished(30000));
        const QString report = pdfsig.readAllStandardOutput();
        // The multiline option lets ^ match at the start of each line, so every heading such as
        // "Signature #1:" counts once.
        const int theirs =
                int(report.count(QRegularExpression("^Signature #\\d+:", QRegularExpression::MultilineOption)));
        if (report.contains("does not contain any signatures"))
            QCOMPARE(count, 0);
        else
            QCOMPARE(count, theirs);
        // Where pdfsig judged the signed bytes, the digest check agrees.
        QRegularExpressionMatchIterator verdicts =
                QRegularExpression("Signature Validation: ([^\\n]*)").globalMatch(report);
        // Verdicts are paired with digests by position, so both programs must list the signatures
        // in the same order. The loop ends with the shorter of the two lists.
        for (int i = 0; verdicts.hasNext() && i < digests.size(); ++i) {
            const QString verdict = verdicts.next().captured(1).trimmed();
            // Other verdicts of pdfsig are passed over without a comparison. For a mismatch
            // DAMAGED is accepted as well, as the engine may find the data unreadable where pdfsig
            // reports a wrong digest.
            if (verdict == "Signature is Valid.")
                QCOMPARE(digests.at(i), VYPDF_SIGCHECK_OK);
            else if (verdict == "Digest Mismatch.")
                QVERIFY(digests.at(i) == VYPDF_SIGCHECK_DIGEST_MISMATCH || digests.at(i) == VYPDF_SIGCHECK_DAMAGED);
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineSignatures)
#include "tst_engine_signatures.moc"
