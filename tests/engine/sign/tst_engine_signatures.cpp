// The signatures of a document (fpdf_signature getters and the engine's own)
// on hand-made files, and on the corpus's signed files beside pdfsig.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "vypdf_signature.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {

QByteArray subFilter(FPDF_SIGNATURE sig)
{
    QByteArray buf(int(FPDFSignatureObj_GetSubFilter(sig, nullptr, 0)), '\0');
    FPDFSignatureObj_GetSubFilter(sig, buf.data(), (unsigned long)buf.size());
    return buf;
}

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
    const int v1 = pdf.add("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                           "/ByteRange [0 10 30 5] /Contents <3082ABCD> /M (D:20240102030405Z) "
                           "/Reason <FEFF004F006B00FC> /Name (Jane) >>");
    const int v2 = pdf.add("<< /Type /Sig /SubFilter /ETSI.CAdES.detached /Reference [<< /TransformMethod /DocMDP "
                           "/TransformParams << /P 1 >> >>] >>");
    const int f1 = pdf.add("<< /FT /Sig /T (one) /V " + VyTestPdfWriter::ref(v1) + " >>");
    const int parent = pdf.reserve();
    const int w1 = pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + VyTestPdfWriter::ref(parent) + " >>");
    const int w2 = pdf.add("<< /Type /Annot /Subtype /Widget /Parent " + VyTestPdfWriter::ref(parent) + " /Kids ["
                           + VyTestPdfWriter::ref(parent) + "] >>");
    pdf.set(parent, "<< /FT /Sig /T (two) /V " + VyTestPdfWriter::ref(v2) + " /Kids [" + VyTestPdfWriter::ref(w1) + " "
                            + VyTestPdfWriter::ref(w2) + "] >>");
    const int empty = pdf.add("<< /FT /Sig /T (unsigned) >>");
    const int text = pdf.add("<< /FT /Tx /T (text) /V << /Type /Sig >> >>");
    pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(f1) + " " + VyTestPdfWriter::ref(parent) + " "
                          + VyTestPdfWriter::ref(empty) + " " + VyTestPdfWriter::ref(text) + "] >> /Perms << /DocMDP "
                          + VyTestPdfWriter::ref(v2) + " >>");
    return pdf.build();
}

} // namespace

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
        QCOMPARE(FPDFSignatureObj_GetByteRange(first, range, 4), 4ul);
        QCOMPARE(range[2], 30);
        char time[32] = {};
        QCOMPARE(FPDFSignatureObj_GetTime(first, time, sizeof time), 18ul);
        QCOMPARE(QByteArray(time), QByteArray("D:20240102030405Z"));
        QCOMPARE(FPDFSignatureObj_GetDocMDPPermission(first), 0u);

        FPDF_SIGNATURE second = FPDF_GetSignatureObject(doc.get(), 1);
        QCOMPARE(subFilter(second), QByteArray("ETSI.CAdES.detached\0", 20));
        QCOMPARE(reason(second), QString("<none>"));
        QCOMPARE(FPDFSignatureObj_GetContents(second, nullptr, 0), 0ul);
        QCOMPARE(FPDFSignatureObj_GetTime(second, nullptr, 0), 0ul);
        QCOMPARE(FPDFSignatureObj_GetDocMDPPermission(second), 1u);
        QCOMPARE(VyPDF_GetDocMDPPermission(doc.get()), 1u);

        // Checking a signature whose Contents hold no CMS data fails cleanly.
        int digest = -1;
        int certificate = -1;
        QCOMPARE(VyPDFSignature_Check(doc.get(), 0, &digest, &certificate), 1);
        QVERIFY(digest != VYPDF_SIGCHECK_OK);
        QVERIFY(certificate != VYPDF_SIGCHECK_OK);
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
        char tiny[4] = {'x', 'x', 'x', 'x'};
        QCOMPARE(VyPDFSignature_CheckWithReason(doc.get(), 0, &digest, &certificate, tiny, sizeof tiny), 1);
        QCOMPARE(QByteArray(tiny), QByteArray(reason).left(3));
    }

    void keystoreRefusesGarbage()
    {
        int result = -1;
        QVERIFY(!VyPDFKeystore_Load("not a keystore", 14, "pin", &result));
        QCOMPARE(result, VYPDF_KEYSTORE_INVALID);
        QVERIFY(!VyPDFKeystore_Load(nullptr, 0, nullptr, &result));
        QCOMPARE(VyPDFKeystore_GetValidityAt(nullptr, 0), -1);
        VyPDFKeystore_Close(nullptr);
    }

    // Each signed file of the corpus: the count pdfsig sees, its verdicts on
    // the signed bytes, and the checks run without a crash.
    void corpusSignatures_data()
    {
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
            if (file.size() < 8 * 1024 * 1024 && file.open(QIODevice::ReadOnly)
                && file.readAll().contains("/ByteRange"))
                signedFiles << path;
        }
        if (signedFiles.isEmpty())
            QSKIP("no signed file in the corpus");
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
            QVERIFY(digest >= VYPDF_SIGCHECK_OK && digest <= VYPDF_SIGCHECK_DAMAGED);
            // Data that cannot be read is told as such, with the reason.
            QCOMPARE(digest == VYPDF_SIGCHECK_DAMAGED || certificate == VYPDF_SIGCHECK_DAMAGED, reason[0] != '\0');
            digests << digest;
        }
        QProcess pdfsig;
        pdfsig.start("pdfsig", {"-no-ocsp", path});
        QVERIFY(pdfsig.waitForFinished(30000));
        const QString report = pdfsig.readAllStandardOutput();
        const int theirs =
                int(report.count(QRegularExpression("^Signature #\\d+:", QRegularExpression::MultilineOption)));
        if (report.contains("does not contain any signatures"))
            QCOMPARE(count, 0);
        else
            QCOMPARE(count, theirs);
        // Where pdfsig judged the signed bytes, the digest check agrees.
        QRegularExpressionMatchIterator verdicts =
                QRegularExpression("Signature Validation: ([^\\n]*)").globalMatch(report);
        for (int i = 0; verdicts.hasNext() && i < digests.size(); ++i) {
            const QString verdict = verdicts.next().captured(1).trimmed();
            if (verdict == "Signature is Valid.")
                QCOMPARE(digests.at(i), VYPDF_SIGCHECK_OK);
            else if (verdict == "Digest Mismatch.")
                QVERIFY(digests.at(i) == VYPDF_SIGCHECK_DIGEST_MISMATCH || digests.at(i) == VYPDF_SIGCHECK_DAMAGED);
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineSignatures)
#include "tst_engine_signatures.moc"
