// The built-in programs of the standard fonts.
#include "fpdfview.h"
#include "vypdf_font.h"

#include <QSet>
#include <QtTest>

// The slots run between initTestCase and cleanupTestCase, because the lookup hands out data only
// while the library is initialised. The state before that can't be tested from a slot, so main()
// checks it before handing over to QtTest.
class TestEngineFonts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void standardPrograms();
    void namesAreCaseInsensitive();
    void otherNamesAreRefused_data();
    void otherNamesAreRefused();
};

void TestEngineFonts::standardPrograms()
{
    const char *names[] = {"Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
                           "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
                           "Times-Roman", "Times-Bold",     "Times-BoldItalic",      "Times-Italic",
                           "Symbol",      "ZapfDingbats"};
    // Holds the addresses, not the bytes, so the size check at the end shows that no two names
    // share one program.
    QSet<const unsigned char *> programs;
    for (const char *name : names) {
        const unsigned char *data = nullptr;
        unsigned int size = 0;
        QVERIFY2(VyPDFFont_GetStandardFontData(name, &data, &size) == 1, name);
        QVERIFY(data);
        QVERIFY2(size > 1000, name);
        // A bare CFF program (version 1.0) or an OpenType/Type 1 wrapper.
        const QByteArray head(reinterpret_cast<const char *>(data), 4);
        // Reading four bytes is in bounds only because the size check above has already passed.
        QVERIFY2((data[0] == 1 && data[1] == 0) || head == "OTTO" || head.startsWith("%!"), name);
        programs.insert(data);
        // The same bytes on every call, also without a size output.
        const unsigned char *again = nullptr;
        QCOMPARE(VyPDFFont_GetStandardFontData(name, &again, nullptr), 1);
        QCOMPARE(again, data);
    }
    QCOMPARE(programs.size(), 14);
}

void TestEngineFonts::namesAreCaseInsensitive()
{
    const unsigned char *exact = nullptr, *lower = nullptr;
    unsigned int exactSize = 0, lowerSize = 0;
    QCOMPARE(VyPDFFont_GetStandardFontData("Times-BoldItalic", &exact, &exactSize), 1);
    QCOMPARE(VyPDFFont_GetStandardFontData("times-bolditalic", &lower, &lowerSize), 1);
    QCOMPARE(lower, exact);
    QCOMPARE(lowerSize, exactSize);
}

void TestEngineFonts::otherNamesAreRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("unknown") << QByteArray("Verdana");
    // "Times" begins four of the accepted names, so this row shows that a name has to match in
    // full.
    QTest::newRow("prefix") << QByteArray("Times");
    QTest::newRow("trailing blank") << QByteArray("Symbol ");
}

void TestEngineFonts::otherNamesAreRefused()
{
    QFETCH(QByteArray, name);
    // Marker values that a lookup could not plausibly return. The pointer is only compared, never
    // dereferenced.
    const unsigned char *data = reinterpret_cast<const unsigned char *>(0x1);
    unsigned int size = 7;
    QCOMPARE(VyPDFFont_GetStandardFontData(name.constData(), &data, &size), 0);
    // Outputs stay untouched.
    QCOMPARE(data, reinterpret_cast<const unsigned char *>(0x1));
    QCOMPARE(size, 7u);
    // A null name is refused with the same 0 as an unknown one.
    QCOMPARE(VyPDFFont_GetStandardFontData(nullptr, &data, &size), 0);
}

int main(int argc, char **argv)
{
    // Before the engine is initialised there is nothing to hand out.
    const unsigned char *data = nullptr;
    // Runs ahead of qExec, whose initTestCase initialises the library. Both the result and the
    // pointer are checked, so a refusal that still wrote the pointer would fail too.
    if (VyPDFFont_GetStandardFontData("Courier", &data, nullptr) != 0 || data) {
        fprintf(stderr, "FAIL: standard font data before initialisation\n");
        return 1;
    }
    TestEngineFonts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_engine_fonts.moc"
