// Private data dictionaries of the catalog and of pages and their
// byte-string entries.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_pageobj.h"
#include "vypdf_private.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// pageEntries is raw PDF syntax joined into the page dictionary after the MediaBox, so it must
// hold whole pairs of key and value. The same goes for catalog, which is handed on even when it is
// empty.
QByteArray pageDocument(const QByteArray &pageEntries, const QByteArray &catalog = QByteArray())
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 612 792] " + pageEntries);
    pdf.setCatalogEntries(catalog);
    return pdf.build();
}

// Asks for the length first, then fetches exactly that many bytes. The two markers stand in for
// the bytes, so a failed comparison shows which of the two calls was refused.
QByteArray readString(VYPDF_PRIVATEDATA data, const char *key)
{
    unsigned long length = 0;
    if (!VyPDFPrivateData_GetString(data, key, nullptr, 0, &length))
        return "<none>";
    // An empty string gives a buffer of size 0 here, and the second call must still succeed for
    // it.
    QByteArray bytes(int(length), '\0');
    if (!VyPDFPrivateData_GetString(data, key, bytes.data(), length, &length))
        return "<refused>";
    return bytes;
}

} // namespace

// Each test builds a small PDF in memory, opens it and works on the dictionary an application
// keeps under /PieceInfo, through a handle got from a page or from the catalog. The getters only
// look the dictionary up, while the creators also complete it. What was written is checked twice:
// through the live handle, and in a saved copy opened again.
class TestEnginePrivateData : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once before the first test, and cleanupTestCase after the last. Documents
    // and pages are locals of the tests, so none of them outlives the library.
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    // Whether an existing data dictionary counts as present, and what the
    // creator makes of it.
    void findAndCreate_data()
    {
        QTest::addColumn<QByteArray>("pieceInfo");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("dateAfterCreate");
        QTest::newRow("none") << QByteArray() << false << "D:20240102030405";
        QTest::newRow("complete") << QByteArray("/VYPDF << /LastModified (D:1999) /Private << >> >>") << true
                                  << "D:1999";
        // A date that is there but empty counts as no date: the lookup finds nothing and the
        // creator writes its own date.
        QTest::newRow("empty date") << QByteArray("/VYPDF << /LastModified () /Private << >> >>") << false
                                    << "D:20240102030405";
        QTest::newRow("no Private") << QByteArray("/VYPDF << /LastModified (D:1999) >>") << false << "D:20240102030405";
        // The date must be a string. A name in its place is treated like a missing date and
        // replaced.
        QTest::newRow("date as name") << QByteArray("/VYPDF << /LastModified /D1999 /Private << >> >>") << false
                                      << "D:20240102030405";
        QTest::newRow("other application only")
                << QByteArray("/Other << /LastModified (D:1) /Private << >> >>") << false << "D:20240102030405";
    }
    void findAndCreate()
    {
        QFETCH(QByteArray, pieceInfo);
        QFETCH(bool, found);
        QFETCH(QString, dateAfterCreate);
        // Page and catalog get the same entries, so each row tests both places. The row "none" has
        // no /PieceInfo at all rather than an empty one.
        const QByteArray entries = pieceInfo.isEmpty() ? QByteArray() : "/PieceInfo << " + pieceInfo + " >>";
        OpenPage p(pageDocument(entries, entries));
        QVERIFY(p.page);
        // The lookups must come before the creations, which would make every row count as present.
        QCOMPARE(VyPDFPrivateData_GetPageData(p.page, "VYPDF") != nullptr, found);
        QCOMPARE(VyPDFPrivateData_GetCatalogData(p.doc, "VYPDF") != nullptr, found);
        VYPDF_PRIVATEDATA page = VyPDFPrivateData_CreatePageData(p.page, "VYPDF", "D:20240102030405");
        VYPDF_PRIVATEDATA catalog = VyPDFPrivateData_CreateCatalogData(p.doc, "VYPDF", "D:20240102030405");
        QVERIFY(page && catalog);
        // The getter has to hand back the very handle the creator returned, so the two are
        // compared as pointers.
        QCOMPARE(VyPDFPrivateData_GetPageData(p.page, "VYPDF"), page);
        QCOMPARE(VyPDFPrivateData_GetCatalogData(p.doc, "VYPDF"), catalog);
        for (VYPDF_PRIVATEDATA data : {page, catalog}) {
            QCOMPARE(QString::fromLatin1(readString(data, "LastModified")), dateAfterCreate);
            // This holds for the row "no Private" too, so the creator must add the dictionary that
            // was missing.
            QCOMPARE(VyPDFPrivateData_GetType(data, "Private"), FPDF_OBJECT_DICTIONARY);
        }
        // A later creation keeps the date.
        VyPDFPrivateData_CreatePageData(p.page, "VYPDF", "D:20991231000000");
        // Read through the handle from the first creation, which must still be good after the
        // second. The row "complete" still gives D:1999 here.
        QCOMPARE(QString::fromLatin1(readString(page, "LastModified")), dateAfterCreate);

        // Saved and read again, other applications' entries untouched.
        DocPtr back = openPdf(saveBytes(p.doc, 0));
        PagePtr backPage(FPDF_LoadPage(back.get(), 0));
        QVERIFY(VyPDFPrivateData_GetPageData(backPage.get(), "VYPDF"));
        QVERIFY(VyPDFPrivateData_GetCatalogData(back.get(), "VYPDF"));
        if (pieceInfo.contains("/Other"))
            QVERIFY(VyPDFPrivateData_GetPageData(backPage.get(), "Other"));
    }

    void bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nothing") << QByteArray();
        // The explicit length 7 is needed because the literal would otherwise end at its first
        // zero byte. The unbalanced parentheses and the backslash are special inside PDF literal
        // strings and must survive saving.
        QTest::newRow("zero bytes inside") << QByteArray("\0\x01\0\xff)(\\", 7);
        QTest::newRow("text") << QByteArray("text_docs");
        // More bytes than a 16-bit length can express (65535).
        QTest::newRow("large") << QByteArray(70000, '\x7f');
    }
    void bytes()
    {
        QFETCH(QByteArray, bytes);
        OpenPage p(pageDocument(QByteArray()));
        VYPDF_PRIVATEDATA data = VyPDFPrivateData_CreatePageData(p.page, "VYPDF", "D:1");
        QCOMPARE(VyPDFPrivateData_SetString(data, "item", bytes.constData(), (unsigned long)bytes.size()), 1);
        QCOMPARE(VyPDFPrivateData_GetType(data, "item"), FPDF_OBJECT_STRING);
        QCOMPARE(readString(data, "item"), bytes);
        DocPtr back = openPdf(saveBytes(p.doc, 0));
        PagePtr backPage(FPDF_LoadPage(back.get(), 0));
        QCOMPARE(readString(VyPDFPrivateData_GetPageData(backPage.get(), "VYPDF"), "item"), bytes);
    }

    void twoCalls()
    {
        // The extra entries lie beside /Private, not inside it: the handle stands for the
        // application's dictionary itself.
        OpenPage p(pageDocument("/PieceInfo << /VYPDF << /LastModified (D:1) /Private << >> /ten (0123456789) "
                                "/name /N /ref 4 0 R >> >>"));
        VYPDF_PRIVATEDATA data = VyPDFPrivateData_GetPageData(p.page, "VYPDF");
        QVERIFY(data);
        char small[4] = {'a', 'b', 'c', 'd'};
        unsigned long length = 0;
        // Ten bytes do not fit into four. The call fails and leaves the buffer as it was, but
        // still reports the length needed.
        QCOMPARE(VyPDFPrivateData_GetString(data, "ten", small, 4, &length), 0);
        QCOMPARE(length, 10ul);
        QCOMPARE(QByteArray(small, 4), QByteArray("abcd"));
        QCOMPARE(VyPDFPrivateData_GetString(data, "ten", nullptr, 0, &length), 1);
        // With neither a buffer nor a place for the length there is nothing to deliver, so the
        // call counts as failed.
        QCOMPARE(VyPDFPrivateData_GetString(data, "ten", nullptr, 0, nullptr), 0);
        QCOMPARE(VyPDFPrivateData_GetString(data, "name", nullptr, 0, &length), 0);
        QCOMPARE(VyPDFPrivateData_GetString(data, "ref", nullptr, 0, &length), 0);
        QCOMPARE(VyPDFPrivateData_GetString(data, "missing", nullptr, 0, &length), 0);
        QCOMPARE(VyPDFPrivateData_GetType(data, "name"), FPDF_OBJECT_NAME);
        // A reference is reported as such and not followed to its target, which is also why
        // reading it as a string fails above.
        QCOMPARE(VyPDFPrivateData_GetType(data, "ref"), FPDF_OBJECT_REFERENCE);
        QCOMPARE(VyPDFPrivateData_GetType(data, "missing"), 0);
        QCOMPARE(VyPDFPrivateData_GetType(nullptr, "ten"), 0);
        QCOMPARE(VyPDFPrivateData_SetString(nullptr, "x", "a", 1), 0);
        // A null pointer is refused when the size claims a byte, but with size 0 it stores an
        // empty string.
        QCOMPARE(VyPDFPrivateData_SetString(data, "x", nullptr, 1), 0);
        QCOMPARE(VyPDFPrivateData_SetString(data, "x", nullptr, 0), 1);
    }

    void refusals()
    {
        OpenPage p(pageDocument(QByteArray()));
        QVERIFY(!VyPDFPrivateData_CreatePageData(nullptr, "VYPDF", "D:1"));
        QVERIFY(!VyPDFPrivateData_CreateCatalogData(nullptr, "VYPDF", "D:1"));
        QVERIFY(!VyPDFPrivateData_CreatePageData(p.page, nullptr, "D:1"));
        QVERIFY(!VyPDFPrivateData_GetPageData(nullptr, "VYPDF"));
    }
};

// Runs the tests without a GUI application, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEnginePrivateData)
#include "tst_engine_private_data.moc"
