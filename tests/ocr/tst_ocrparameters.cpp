// The OCR choices' one-line form, the language table and the engine's
// language listing.
#include "VyOCRParameters.h"
#include "VyTesseract.h"

#include <QtTest>

namespace {

// Fields as "oem|psm|sorted languages|font id|flags bits".
QString fields(const VyOCRParameters &p_p)
{
    QStringList codes(p_p.languages.cbegin(), p_p.languages.cend());
    codes.sort();
    // The first digit is the lowest flag bit: 9 is 1 + 8, so it sets combineAll and keepImages and
    // reads "10010". The default, "00100", is 4, allowLineDistance alone.
    const QString flags = QString("%1%2%3%4%5")
                                  .arg(int(p_p.combineAll))
                                  .arg(int(p_p.allowCharSpacing))
                                  .arg(int(p_p.allowLineDistance))
                                  .arg(int(p_p.keepImages))
                                  .arg(int(p_p.avgFontSizePerParagraph));
    // The last arg() fills its three places in one pass, so a percent sign with a digit in the
    // font id is not taken for a place marker.
    return QString("%1|%2|%3|%4|%5").arg(p_p.oem).arg(p_p.psm).arg(codes.join(','), QString(p_p.fontId), flags);
}

} // namespace

class TestOCRParameters : public QObject
{
    Q_OBJECT

private slots:
    void fromString_data();
    void fromString();
    void roundTrip_data();
    void roundTrip();
    void languageTable();
    void languageListing();
};

void TestOCRParameters::fromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Without a font database the default font id is empty.
    QTest::newRow("schema default") << ""
                                    << "1|3|eng||00100";
    QTest::newRow("oem and psm") << "1|7"
                                 << "1|7|eng||00100";
    QTest::newRow("unreadable oem") << "x|7|deu"
                                    << "1|7|deu||00100";
    QTest::newRow("empty codes dropped") << "0|3|deu,,eng"
                                         << "0|3|deu,eng||00100";
    // A language field that is there but holds no code gives an empty set; "eng" comes in only
    // when the field itself is missing, as in "1|7".
    QTest::newRow("only a comma") << "0|3|,"
                                  << "0|3|||00100";
    QTest::newRow("empty language field") << "0|3||Zm9udA==|9"
                                          << "0|3||font|10010";
    QTest::newRow("all flags") << "0|3|eng|Zm9udA==|31"
                               << "0|3|eng|font|11111";
    // 32 is a readable number whose five lowest bits are all clear, so every flag is off. Text
    // that is no number, as in the next row, leaves the default 4 instead.
    QTest::newRow("higher bits only") << "0|3|eng|Zm9udA==|32"
                                      << "0|3|eng|font|00000";
    QTest::newRow("flags not a number") << "0|3|eng|Zm9udA==|many"
                                        << "0|3|eng|font|00100";
    QTest::newRow("further fields ignored") << "2|6|eng|Zm9udA==|1|extra"
                                            << "2|6|eng|font|10000";
}

void TestOCRParameters::fromString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(fields(VyOCRParameters::fromString(text)), expected);
}

void TestOCRParameters::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("two languages, font, flags 9") << "2|6|eng,deu|Zm9udA==|9";
    // An empty set must be written so that it is read back empty and does not turn into the
    // default "eng".
    QTest::newRow("empty language set") << "1|3||Zm9udA==|4";
    QTest::newRow("empty font id") << "1|3|eng||20";
    QTest::newRow("both empty") << "0|11|||31";
}

void TestOCRParameters::roundTrip()
{
    QFETCH(QString, text);
    const VyOCRParameters read = VyOCRParameters::fromString(text);
    const VyOCRParameters again = VyOCRParameters::fromString(read.toString());
    // Compared as text first, since a failure then shows which field differs; the operator is
    // checked after it.
    QCOMPARE(fields(again), fields(read));
    QVERIFY(again == read);
}

void TestOCRParameters::languageTable()
{
    VyTesseractLanguages *languages = VyTesseractLanguages::instance();
    const QList<QPair<QString, QString>> first = languages->knownLanguages();
    QCOMPARE(languages->knownLanguages(), first);
    QCOMPARE(first.first(), qMakePair(QString("afr"), QString("Afrikaans")));
    QCOMPARE(first.last(), qMakePair(QString("yor"), QString("Yoruba")));
    int fas = -1, fao = -1;
    for (int i = 0; i < first.size(); ++i) {
        if (first.at(i).first == "fas")
            fas = i;
        if (first.at(i).first == "fao")
            fao = i;
        if (first.at(i).first == "deu")
            QCOMPARE(first.at(i).second, QString("German"));
    }
    // "fao" directly after "fas" shows that the list is not sorted by code, where "fao" would come
    // first. The check also fails if both are missing, as -1 is not 0.
    QCOMPARE(fao, fas + 1);
    QVERIFY(languages->isKnown("osd"));
    QVERIFY(!languages->isKnown("eng;rm"));
}

void TestOCRParameters::languageListing()
{
    // The engine's order, its heading and unknown codes dropped, no trimming.
    const auto listed = VyTesseract::knownLanguagesOfListing(
            "List of available languages in \"/usr/share/tesseract-ocr/5/tessdata/\" (4):\r\nosd\neng\nxyz\ndeu \n");
    // Of four codes two remain: "xyz" is not in the table, and "deu " keeps its trailing blank and
    // so matches no entry.
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).first, QString("osd"));
    QCOMPARE(listed.at(1), qMakePair(QString("eng"), QString("English")));
}

// Only a QCoreApplication is made, so there is no font database, which the empty default font ids
// expected in fromString_data count on.
QTEST_GUILESS_MAIN(TestOCRParameters)
#include "tst_ocrparameters.moc"
