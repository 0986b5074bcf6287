// The font database: what the scan lists and how, the folder list, lookups
// with their stand-ins, font ids and the scan cache.
#include "FontTestUtil.h"

#include "VyFTFontDatabase.h"
#include "VyFTFontScanCache.h"
#include "VyFTLibrary.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace VyFontTest;

namespace {

// Goes through the faces of the running database in scan order and returns the first file-backed
// one whose path equals p_path as plain text, or null if there is none. The dynamic_cast skips
// faces of other kinds. The path must be spelt the way the scan recorded it, since nothing is
// normalised here.
const VyFTFileFontDBFace *faceOfFile(const QString &p_path)
{
    for (const VyFTFontDBFace *face : database()->faces()) {
        const auto *fileFace = dynamic_cast<const VyFTFileFontDBFace *>(face);
        if (fileFace && fileFace->filePath() == p_path)
            return fileFace;
    }
    return nullptr;
}

VyFTFontDBFace *byPsName(const QString &p_name)
{
    return database()->findFaceByPostScriptName(database()->faces(), p_name, Qt::CaseSensitive, false);
}

// Builds a file face id by hand, so that tests can make ids that fit no scanned face. The layout
// is a kind byte 1, the name length as four big-endian bytes, the name, the digest length in the
// same form, then the digest. "FixtureSymbol" without a digest gives 1 + 4 + 13 + 4 = 22 bytes.
QByteArray fileFontId(const QByteArray &p_name, const QByteArray &p_digest)
{
    QByteArray id;
    QDataStream stream(&id, QIODevice::WriteOnly);
    // A fixed stream version keeps the bytes from depending on the default of the Qt in use.
    stream.setVersion(19);
    stream << qint8(1) << qint32(p_name.size());
    // Written raw because streaming a QByteArray would add a length of its own, and a null array
    // would then be marked differently from an empty one. Here both simply have length 0.
    stream.writeRawData(p_name.constData(), p_name.size());
    stream << qint32(p_digest.size());
    stream.writeRawData(p_digest.constData(), p_digest.size());
    return id;
}

// Everything the scan records of a face, for comparing two scans.
QString describe(const QList<VyFTFontDBFace *> &p_faces)
{
    // One line per face in list order, so two scans that find the same faces in a different order
    // compare as different.
    QStringList lines;
    for (const VyFTFontDBFace *face : p_faces)
        lines << face->debugDescription() + QLatin1String(" md5 ") + QString::fromLatin1(face->md5().toHex())
                         + QLatin1String(" charmap ") + QString::number(face->hasUsableCharmap());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test calls initTestCase first, then the tests in the order declared here, and cleanupTestCase
// last. The tests share the one database that initTestCase starts and only read it. The two that
// change or remove files build databases of their own over temporary folders. A slot ending in
// _data supplies the rows for the test of the same name.
class TestFontDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void scannedFiles_data();
    void scannedFiles();
    void standardFaces();
    void styleVariants_data();
    void styleVariants();
    void folderList();
    void lookups_data();
    void lookups();
    void nearestWeight();
    void nameVariants_data();
    void nameVariants();
    void fontIds_data();
    void fontIds();
    void fontIdsRoundTrip();
    void pdfFontKey();
    void faceHandles();
    void scanCacheGivesTheFullScan();
    void removedFileFailsQuietly();
};

// Checks the parts of the library before and after start(), so a part that exists too early fails
// here as well as one that is never made.
void TestFontDatabase::initTestCase()
{
    // The instance exists before start(), which fills in the same object, so this pointer stays
    // good for the second check.
    VyFTLibrary *library = VyFTLibrary::instance();
    QVERIFY(!library->library() && !library->database() && !library->cache() && !library->glyphColorTable());
    start();
    QVERIFY(library->library() && database() && library->cache() && library->glyphColorTable());
}

// The mirror of initTestCase: the instance outlives stop(), but its four parts must be gone again.
void TestFontDatabase::cleanupTestCase()
{
    stop();
    VyFTLibrary *library = VyFTLibrary::instance();
    QVERIFY(!library->library() && !library->database() && !library->cache() && !library->glyphColorTable());
}

// One row per file with what the scan should make of it. A weight of -1 means that no weight could
// be worked out.
void TestFontDatabase::scannedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("postScriptName");
    QTest::addColumn<int>("weight");

    // The trailing slash stays in the result, so that file names can be appended directly.
    const QString faces = fixtures(QStringLiteral("faces/"));
    const QString urw = QStringLiteral("/usr/share/fonts/type1/urw-base35/");
    QTest::newRow("collection: first face") << faces + "collection.ttc" << true << "FixtureCollectionFirst-Book" << 400;
    QTest::newRow("no PostScript name") << faces + "no-ps-name.ttf" << true << "MyFont-BoldItalic" << 400;
    // The three weight 0 rows expect the weight to come from elsewhere: 700 with the bold flag,
    // 400 for the style Regular, and -1 for a style such as Wide that says nothing about weight.
    QTest::newRow("weight 0, bold flag") << faces + "weight0-bold.ttf" << true << "FixtureWeightlessBold-Heavyish"
                                         << 700;
    QTest::newRow("weight 0, regular style")
            << faces + "weight0-regular.ttf" << true << "FixtureWeightlessRegular-Regular" << 400;
    QTest::newRow("weight 0, other style") << faces + "weight0-odd.ttf" << true << "FixtureWeightlessOdd-Wide" << -1;
    // For files that are not listed the name and weight are only fillers, because the test returns
    // before it compares them.
    QTest::newRow("empty style") << faces + "no-style.ttf" << false << "" << 0;
    QTest::newRow("not a font") << faces + "not-a-font.ttf" << false << "" << 0;
    QTest::newRow("Type 1 Demi") << urw + "URWBookman-Demi.t1" << true << "URWBookman-Demi" << 600;
    QTest::newRow("Type 1 Book") << urw + "URWGothic-Book.t1" << true << "URWGothic-Book" << 350;
    QTest::newRow("Type 1 Light") << urw + "URWBookman-Light.t1" << true << "URWBookman-Light" << 300;
}

void TestFontDatabase::scannedFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, listed);
    QFETCH(QString, postScriptName);
    QFETCH(int, weight);
    // Without this check a missing fixture would pass as a file that is rightly not listed.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const VyFTFileFontDBFace *face = faceOfFile(path);
    // Rows that expect no face are done after this comparison. The others go on with a face that
    // is known not to be null.
    QCOMPARE(face != nullptr, listed);
    if (!face)
        return;
    QCOMPARE(face->postScriptName(), postScriptName);
    QCOMPARE(face->weight(), weight);
    QCOMPARE(face->faceIndex(), 0);
    // An MD5 digest is 16 bytes. File font ids and PDF font keys are built from it.
    QCOMPARE(face->md5().size(), 16);
    QVERIFY(face->isUsable());
    // A collection lists its first face only.
    QVERIFY(!database()->familyMap().contains(QStringLiteral("Fixture Collection Second")));
}

// The standard faces are kept apart from the scanned ones and are addressed by index, 0 to 13.
void TestFontDatabase::standardFaces()
{
    QCOMPARE(database()->standardFaces().size(), 14);
    for (int i = 0; i < 14; ++i) {
        const auto *face = dynamic_cast<const VyFTAdobeStdFontDBFace *>(database()->standardFace(i));
        QVERIFY(face);
        QCOMPARE(face->standardIndex(), i);
        // The id of a standard face is two bytes, the kind 03 and the index, so face 5 has the id
        // 03 05.
        QCOMPARE(face->fontId(), QByteArray::fromHex("03") + char(i));
        QVERIFY(face->displayName().startsWith(face->standardFamilyName() + ' '));
        QCOMPARE(face->md5().size(), 16);
    }
    // 14 is the first index past the end and gives null.
    QVERIFY(!database()->standardFace(14));
    QCOMPARE(database()->standardFamilyMap().keys(),
             QStringList({"Adobe Standard Courier", "Adobe Standard Helvetica", "Adobe Standard Symbol",
                          "Adobe Standard Times", "Adobe Standard ZapfDingbats"}));
    QCOMPARE(database()->standardFamilyMap().value("Adobe Standard Times").size(), 4);
    // The base index is that of the family's regular face. Times takes up 8 to 11, so 10 gives 8.
    // An index outside the table, here -1, falls back to 4, which is Helvetica.
    QCOMPARE(standardFamilyBaseIndex(-1), 4);
    QCOMPARE(standardFamilyBaseIndex(10), 8);
    QCOMPARE(standardFontName(14), QString());
}

// Styles are 0 regular, 1 bold, 2 italic and 3 bold italic. An empty expected name means that
// there is no such variant.
void TestFontDatabase::styleVariants_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("expected");
    // Standard faces by index name, file faces by PostScript name.
    QTest::newRow("Helvetica bold italic") << "std:4" << 3 << "std:Helvetica-BoldOblique";
    // The starting face may be any member of the family: from the bold face 9, style 2 leads to
    // the italic, not to a bold italic.
    QTest::newRow("Times italic from bold") << "std:9" << 2 << "std:Times-Italic";
    QTest::newRow("Courier regular") << "std:2" << 0 << "std:Courier";
    // Symbol has a single face. Asking for bold gives null instead of the nearest face, while
    // asking for regular gives the face itself.
    QTest::newRow("Symbol bold") << "std:12" << 1 << "";
    QTest::newRow("Symbol regular") << "std:12" << 0 << "std:Symbol";
    QTest::newRow("style out of range") << "std:4" << 4 << "";
    QTest::newRow("Liberation Sans bold italic") << "LiberationSans" << 3 << "LiberationSans-BoldItalic";
    QTest::newRow("Liberation Serif regular") << "LiberationSerif-Bold" << 0 << "LiberationSerif";
    QTest::newRow("single face family, bold") << "FixtureSymbol" << 1 << "";
}

// Resolves the starting face, asks for the variant and compares by name, since the row tables hold
// text and not pointers.
void TestFontDatabase::styleVariants()
{
    QFETCH(QString, from);
    QFETCH(int, style);
    QFETCH(QString, expected);
    // The prefix "std:" is four characters long, so mid(4) leaves the index: "std:12" gives
    // standard face 12. In the expected column the same prefix is followed by a font name instead.
    auto resolve = [](const QString &p_name) -> const VyFTFontDBFace * {
        return p_name.startsWith("std:") ? database()->standardFace(p_name.mid(4).toInt()) : byPsName(p_name);
    };
    const VyFTFontDBFace *face = resolve(from);
    QVERIFY(face);
    const VyFTFontDBFace *variant = database()->styleVariant(face, style);
    if (expected.isEmpty()) {
        QVERIFY(!variant);
    } else if (expected.startsWith("std:")) {
        // The cast makes sure that the variant of a standard face is again a standard face and not
        // an installed font of a similar name.
        const auto *standard = dynamic_cast<const VyFTAdobeStdFontDBFace *>(variant);
        QVERIFY(standard);
        QCOMPARE(standardFontName(standard->standardIndex()), expected.mid(4));
    } else {
        QVERIFY(variant);
        QCOMPARE(variant->postScriptName(), expected);
    }
    QVERIFY(!database()->styleVariant(nullptr, 0));
}

// Covers both steps of the setting: extraFontDirEntries splits the text into folder and flag
// pairs, and fontFolders expands these into the folders to scan.
void TestFontDatabase::folderList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    // mkpath creates the parents as well, so a and b come into being here. The folder named
    // "missing" is never made.
    for (const QString &folder : {a + "/sub/deeper", b + "/sub"})
        QVERIFY(QDir().mkpath(folder));

    // a with its subfolders, b without, an empty part and a bare flag skipped,
    // a missing folder left out; a folder named twice is listed once.
    const QString setting = a + "R|" + b + "N||R|" + dir.filePath("missing") + "R|" + b + "R";
    // Parts are separated by "|" and end in a flag, R with subfolders or N without. The text has
    // six parts, of which the empty one and the bare R are dropped, leaving four. The missing
    // folder and the second b are still among them.
    const auto entries = VyFTFontDatabase::extraFontDirEntries(setting);
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0), qMakePair(a, true));
    QCOMPARE(entries.at(1), qMakePair(b, false));
    QStringList folders = VyFTFontDatabase::fontFolders(entries);
    // b is listed by its first entry, without subfolders. Its second entry then adds only b/sub,
    // and the missing folder is gone.
    QCOMPARE(folders, QStringList({a, a + "/sub", a + "/sub/deeper", b, b + "/sub"}));
    // Without the last part b's subfolder stays out.
    folders = VyFTFontDatabase::fontFolders(entries.mid(0, 2));
    QCOMPARE(folders, QStringList({a, a + "/sub", a + "/sub/deeper", b}));
    // A part without a flag character loses its last character all the same.
    QCOMPARE(VyFTFontDatabase::extraFontDirEntries(a + "x").first(), qMakePair(a, false));
}

// nameMatch is 0 for the whole name, 1 contains, 2 starts with and 3 ends with. weightMatch is 0
// for the exact weight, 1 for the nearest and 2 for any, where the weight given is -1.
void TestFontDatabase::lookups_data()
{
    QTest::addColumn<int>("nameMatch");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("weightMatch");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("anyItalic");
    QTest::addColumn<QString>("expected");

    QTest::newRow("family, exact weight")
            << 0 << "Liberation Mono" << true << 0 << 700 << false << "LiberationMono-Bold";
    // The empty name does not mean that nothing is found here: lookups() treats this row on its
    // own, by its tag.
    QTest::newRow("family, nearest weight, italic") << 0 << "Liberation Serif" << true << 1 << 650 << true << "";
    QTest::newRow("case-insensitive family")
            << 0 << "liberation sans" << false << 1 << 400 << false << "LiberationSans";
    QTest::newRow("contains") << 1 << "Weightless Od" << true << 2 << -1 << true << "FixtureWeightlessOdd-Wide";
    QTest::newRow("starts with") << 2 << "Fixture Twi" << true << 2 << -1 << true << "FixtureTwin-Regular";
    QTest::newRow("ends with") << 3 << "Apple Roman" << true << 2 << -1 << true << "FixtureAppleRoman";
    // A query weight of 0 finds nothing when the nearest weight is asked for, although the family
    // is installed.
    QTest::newRow("nearest, query weight 0") << 0 << "Liberation Sans" << true << 1 << 0 << true << "";
    QTest::newRow("unknown family") << 0 << "No Such Family" << true << 2 << -1 << true << "";
    QTest::newRow("Arial stands in") << 0 << "Arial" << true << 1 << 700 << false << "LiberationSans-Bold";
    QTest::newRow("Courier New stands in") << 0 << "Courier New" << true << 1 << 400 << false << "LiberationMono";
}

// Copies the row into a query field by field and compares the PostScript name of the face found.
void TestFontDatabase::lookups()
{
    QFETCH(int, nameMatch);
    QFETCH(QString, name);
    QFETCH(bool, caseSensitive);
    QFETCH(int, weightMatch);
    QFETCH(int, weight);
    QFETCH(bool, anyItalic);
    QFETCH(QString, expected);
    VyFTFaceQuery query;
    query.nameMatch = nameMatch;
    query.name = name;
    query.caseSensitive = caseSensitive;
    query.weightMatch = weightMatch;
    query.weight = weight;
    query.anyItalic = anyItalic;
    // Rows with anyItalic false therefore ask for upright faces.
    query.italic = false;
    const VyFTFontDBFace *face = database()->findFace(query);
    // The tag must equal the row name in lookups_data(). Weight 650 is 50 away from 700 and 250
    // away from 400, so a bold face wins. Upright and italic are equally near, which is why only
    // the weight is compared.
    if (expected.isEmpty() && QByteArray(QTest::currentDataTag()) == "family, nearest weight, italic") {
        // Any slant: the nearest of all four faces, a bold one.
        QVERIFY(face);
        QCOMPARE(face->weight(), 700);
        return;
    }
    // No face becomes an empty string, so an empty expected name stands for a failed lookup.
    QCOMPARE(face ? face->postScriptName() : QString(), expected);
}

// Looks faces up by family name and by PostScript name, without giving a weight. The flags for
// case and loose matching are tried both ways on the same text, so that a match can be put down to
// the flag.
void TestFontDatabase::nearestWeight()
{
    // By name and PostScript name the Windows faces fall back to Liberation.
    QCOMPARE(database()->findFaceByName("Times New Roman", true)->familyName(), QString("Liberation Serif"));
    QCOMPARE(database()->findFaceByName("liberation mono", false)->familyName(), QString("Liberation Mono"));
    QVERIFY(!database()->findFaceByName("liberation mono", true));
    const QList<VyFTFontDBFace *> &faces = database()->faces();
    QCOMPARE(database()
                     ->findFaceByPostScriptName(faces, "TimesNewRomanPS-BoldItalicMT", Qt::CaseSensitive, false)
                     ->postScriptName(),
             QString("LiberationSerif-BoldItalic"));
    QCOMPARE(database()->findFaceByPostScriptName(faces, "CourierNewPSMT", Qt::CaseSensitive, false)->postScriptName(),
             QString("LiberationMono"));
    QCOMPARE(database()->findFaceByPostScriptName(faces, "Arial-BoldMT", Qt::CaseSensitive, false)->postScriptName(),
             QString("LiberationSans-Bold"));
    // Loose matching skips blanks.
    QCOMPARE(database()->findFaceByPostScriptName(faces, "Liberation Sans", Qt::CaseSensitive, true)->postScriptName(),
             QString("LiberationSans"));
    // The same name as above with loose matching off: the blank now counts and nothing matches.
    QVERIFY(!database()->findFaceByPostScriptName(faces, "Liberation Sans", Qt::CaseSensitive, false));
    QVERIFY(!database()->findFaceByPostScriptName(faces, "Verdana", Qt::CaseSensitive, false));
}

// Lists the alternative names expected for each face, in order and with their repeats.
void TestFontDatabase::nameVariants_data()
{
    QTest::addColumn<QString>("postScriptName");
    QTest::addColumn<QStringList>("variants");
    // Both names of an upright bold face come out the same, and the list keeps them both.
    QTest::newRow("upright bold") << "LiberationSans-Bold"
                                  << QStringList({"Liberation_Sans_Bold", "Liberation_Sans_Bold"});
    QTest::newRow("italic bold") << "LiberationSans-BoldItalic"
                                 << QStringList({"Liberation_Sans_Bold_Italic", "Liberation_Sans_Bold_Oblique",
                                                 "Liberation_Sans_Bold_Italic"});
    QTest::newRow("regular") << "LiberationSans" << QStringList({"Liberation_Sans_Regular", "Liberation_Sans"});
    // The weight of this face is -1. The first name takes its ending from the style, Wide, while
    // the second takes it from the weight and comes out as Thin.
    QTest::newRow("unknown weight") << "FixtureWeightlessOdd-Wide"
                                    << QStringList({"Fixture_Weightless_Odd_Wide", "Fixture_Weightless_Odd_Thin"});
    QTest::newRow("weight 300") << "URWBookman-Light" << QStringList({"URW_Bookman_Light", "URW_Bookman_Light"});
}

// Compares whole lists, so a change in order or a dropped repeat fails too.
void TestFontDatabase::nameVariants()
{
    QFETCH(QString, postScriptName);
    QFETCH(QStringList, variants);
    const VyFTFontDBFace *face = byPsName(postScriptName);
    QVERIFY(face);
    QCOMPARE(face->nameVariants(), variants);
}

// The first byte of an id is its kind: 01 a file face, 02 a memory face, 03 a standard face. An
// empty expected name means that the id leads to no face.
void TestFontDatabase::fontIds_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("expected");
    // Qt Test fetches the rows after initTestCase, so the database is already running here.
    const QByteArray twinDigest = byPsName("FixtureTwin-Regular")->md5();
    QTest::newRow("standard 03 05") << QByteArray::fromHex("0305") << "std:5";
    // 0D is 13, the last standard index. The next row goes one further.
    QTest::newRow("standard 03 0D") << QByteArray::fromHex("030D") << "std:13";
    QTest::newRow("standard out of range") << QByteArray::fromHex("030E") << "";
    QTest::newRow("standard, index missing") << QByteArray::fromHex("03") << "";
    QTest::newRow("memory face 02") << QByteArray::fromHex("02") << "";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("kind only 01") << QByteArray::fromHex("01") << "";
    QTest::newRow("unknown kind") << QByteArray::fromHex("07") << "";
    // The digest belongs to an installed face, but without a name it finds nothing.
    QTest::newRow("name length 0, digest") << fileFontId("", twinDigest) << "";
    // No face has this digest, so the name decides. A font file that was replaced by another
    // version is still found this way.
    QTest::newRow("changed digest: by name") << fileFontId("FixtureSymbol", QByteArray(16, 'x')) << "FixtureSymbol";
    QTest::newRow("no digest: by name") << fileFontId("FixtureSymbol", QByteArray()) << "FixtureSymbol";
    QTest::newRow("not installed") << fileFontId("NoSuchFace", twinDigest) << "";
    QTest::newRow("ArialMT stands in") << fileFontId("ArialMT", QByteArray(16, 'x')) << "LiberationSans";
    // The nine bytes are the kind, the length 13 and only four letters of the name.
    QTest::newRow("truncated name") << fileFontId("FixtureSymbol", QByteArray()).left(9) << "";
    // The length claims 2147483647 bytes of name while a single byte follows.
    QTest::newRow("huge name length") << QByteArray::fromHex("017FFFFFFF41") << "";
    // The name is whole, but 13 of the 16 digest bytes the id announces are left. Such an id is
    // refused, unlike one that gives the digest length as 0.
    QTest::newRow("truncated digest") << fileFontId("FixtureSymbol", twinDigest).chopped(3) << "";
}

void TestFontDatabase::fontIds()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, expected);
    const VyFTFontDBFace *face = database()->faceFromFontId(id);
    if (expected.startsWith("std:")) {
        // Compares pointers: the id must lead back to the very face object of the database. The
        // next line checks the other direction.
        QCOMPARE(face, database()->standardFace(expected.mid(4).toInt()));
        QCOMPARE(face->fontId(), id);
    } else {
        QCOMPARE(face ? face->postScriptName() : QString(), expected);
    }
}

// Takes an id from a scanned face and back, and shows what happens when two files share one id.
void TestFontDatabase::fontIdsRoundTrip()
{
    const VyFTFontDBFace *face = byPsName("MyFont-BoldItalic");
    QVERIFY(face);
    const QByteArray id = face->fontId();
    // The name has 17 letters, so the id is 1 + 4 + 17 + 4 + 16 = 42 bytes long. 17 is hex 11, the
    // last of the five bytes checked next.
    QCOMPARE(id.size(), 1 + 4 + face->postScriptName().size() + 4 + 16);
    QCOMPARE(id.left(5), QByteArray::fromHex("0100000011"));
    QCOMPARE(database()->faceFromFontId(id), face);

    // Of two identical files the one scanned first is found, from either id.
    QList<const VyFTFontDBFace *> twins;
    for (const VyFTFontDBFace *candidate : database()->faces()) {
        if (candidate->postScriptName() == "FixtureTwin-Regular")
            twins.append(candidate);
    }
    QCOMPARE(twins.size(), 2);
    QVERIFY(static_cast<const VyFTFileFontDBFace *>(twins.at(0))->filePath().contains("/twins/a/"));
    // Both copies have the same name and digest and so the same id. An id therefore cannot tell
    // them apart, and the order of the folders in sources() decides which one is found.
    QCOMPARE(database()->faceFromFontId(twins.at(1)->fontId()), twins.at(0));
}

// The key is the PostScript name, a bar and the 16 raw digest bytes, 14 + 1 + 16 = 31 bytes for
// LiberationSans. A standard face has an empty key.
void TestFontDatabase::pdfFontKey()
{
    const VyFTFontDBFace *face = byPsName("LiberationSans");
    QCOMPARE(face->pdfFontKey(), QByteArray("LiberationSans|") + face->md5());
    QCOMPARE(database()->standardFace(0)->pdfFontKey(), QByteArray());
}

// Follows one handle through the cache, then checks the arguments that requestFace refuses.
void TestFontDatabase::faceHandles()
{
    VyFTCache *cache = VyFTLibrary::instance()->cache();
    QVERIFY(cache);
    QVERIFY(!cache->faceHandle(nullptr, true));
    const VyFTFontDBFace *face = byPsName("URWGothic-Book");
    // With false the cache only looks and makes nothing. This must come before the call with true,
    // and no earlier test may have asked for a handle of this face.
    QVERIFY(!cache->faceHandle(face, false));
    VyFTFaceHandle *handle = cache->faceHandle(face, true);
    QVERIFY(handle);
    QCOMPARE(cache->faceHandle(face, true), handle);
    QCOMPARE(cache->faceHandle(face, false), handle);
    QVERIFY(handle->ftFace());
    QVERIFY(!handle->isSfnt());
    // Differs from the next call only in the first argument: 0 gives no image, 5 does.
    QVERIFY(!handle->glyphImage(0, 0, 640, 0, 72, 72).isValid());
    VyFTGlyphImageRef image = handle->glyphImage(5, 0, 640, 0, 72, 72);
    QVERIFY(image.isValid());
    // Releasing the reference makes it invalid, so the image must not be used after this.
    image.release();
    QVERIFY(!image.isValid());

    // The face seen through the document model's interface.
    const VyPDFFontFaceInterface *asDocumentFace = handle;
    QCOMPARE(asDocumentFace->postScriptName(), QString("URWGothic-Book"));
    // -1 says that the face is not one of the 14 standard ones.
    QCOMPARE(asDocumentFace->standardIndex(), -1);
    QVERIFY(asDocumentFace->filePath().endsWith("URWGothic-Book.t1"));
    QVERIFY(asDocumentFace->glyphCount() > 256);
    QVERIFY(asDocumentFace->largestCharCode() > 255);
    VyFTFaceHandle *standard = cache->faceHandle(database()->standardFace(13), true);
    QCOMPARE(standard->standardIndex(), 13);
    QCOMPARE(standard->filePath(), QString());
    QVERIFY(standard->largestCharCode() > 0);

    FT_Face out = nullptr;
    // A missing library is reported as 33, a missing handle or a missing place for the result as
    // 6.
    QCOMPARE(int(VyFTCache::requestFace(handle, nullptr, nullptr, &out)), 33);
    QCOMPARE(int(VyFTCache::requestFace(nullptr, VyFTLibrary::instance()->library(), nullptr, &out)), 6);
    QCOMPARE(int(VyFTCache::requestFace(handle, VyFTLibrary::instance()->library(), nullptr, nullptr)), 6);
}

// Compares three scans of the same folders: without a cache, with a cache file that does not exist
// yet, and with the file that the second scan left behind. After that it changes files and the
// cache to see when cached entries are used.
void TestFontDatabase::scanCacheGivesTheFullScan()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A private copy of the fixtures, so that files can change.
    const QString folder = dir.filePath("fonts");
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : QDir(fixtures("faces")).entryList(QDir::Files))
        QVERIFY(QFile::copy(fixtures("faces/") + name, folder + "/" + name));
    // A time the file system keeps exactly, to put back after a change.
    const QString symbol = folder + "/symbol.ttf";
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1700000000);
    {
        QFile file(symbol);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    VyFTFontScanSources sources;
    sources.folders = QStringList({folder, QStringLiteral("/usr/share/fonts/truetype/liberation2")});
    // The folder "cache" does not exist yet, so the first scan has to create it along with the
    // file.
    sources.cacheFile = dir.filePath("cache/fontscan.cache");
    FT_Library library = VyFTLibrary::instance()->library();

    VyFTFontScanSources uncached = sources;
    // An empty file name turns the cache off.
    uncached.cacheFile.clear();
    const VyFTFontDatabase full(library, nullptr, uncached);
    // Must run before the warm scan, which reads the file written here.
    const VyFTFontDatabase cold(library, nullptr, sources);
    QVERIFY(QFile::exists(sources.cacheFile));
    const VyFTFontDatabase warm(library, nullptr, sources);
    // Two empty lists would compare equal below and prove nothing.
    QVERIFY(!full.faces().isEmpty());
    QCOMPARE(describe(cold.faces()), describe(full.faces()));
    QCOMPARE(describe(warm.faces()), describe(full.faces()));
    QCOMPARE(warm.standardFaces().size(), 14);
    QCOMPARE(describe(warm.standardFaces()), describe(full.standardFaces()));
    QCOMPARE(warm.familyMap().keys(), full.familyMap().keys());

    // The warm scan takes a file of unchanged size and time from the cache
    // without opening it: garbage of the same size and time still lists.
    QFile file(symbol);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // ReadWrite does not cut the file off, and writing starts at 0, so this replaces exactly the
    // old bytes and the size stays the same.
    file.write(QByteArray(int(file.size()), 'z'));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    auto hasSymbol = [](const VyFTFontDatabase &p_db) {
        return p_db.findFaceByPostScriptName(p_db.faces(), "FixtureSymbol", Qt::CaseSensitive, false) != nullptr;
    };
    QVERIFY(hasSymbol(VyFTFontDatabase(library, nullptr, sources)));
    // A changed time makes the scan read the file again.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The new time is earlier than the recorded one, so the cache has to look for a different
    // time, not just a later one.
    QVERIFY(file.setFileTime(modified.addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(!hasSymbol(VyFTFontDatabase(library, nullptr, sources)));

    // A damaged cache is ignored: the scan equals a full one.
    QFile::remove(symbol);
    // Made after the removal, because the list in full still holds the face of the removed file.
    const VyFTFontDatabase reference(library, nullptr, uncached);
    // Two kinds of damage: with text, the cache is cut to its first third and the text appended;
    // with an empty array, one byte in the middle is changed and the length stays the same.
    for (const QByteArray &damage : {QByteArray("garbage"), QByteArray()}) {
        QFile cacheFile(sources.cacheFile);
        QVERIFY(cacheFile.open(QIODevice::ReadWrite));
        QByteArray bytes = cacheFile.readAll();
        if (damage.isEmpty())
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
        else
            bytes = bytes.left(bytes.size() / 3) + damage;
        // Reading has left the position at the end. Cutting the file to 0 also moves it back to
        // the start, so the damaged bytes are written from there.
        cacheFile.resize(0);
        cacheFile.write(bytes);
        cacheFile.close();
        QCOMPARE(describe(VyFTFontDatabase(library, nullptr, sources).faces()), describe(reference.faces()));
    }
}

// A file may vanish between the scan and its first use. The face then stays listed, and its handle
// has to answer with empty results.
void TestFontDatabase::removedFileFailsQuietly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("gone.ttf");
    QVERIFY(QFile::copy(fixtures("faces/symbol.ttf"), path));
    VyFTFontScanSources sources;
    sources.folders = QStringList(dir.path());
    VyFTFontDatabase db(VyFTLibrary::instance()->library(), nullptr, sources);
    QCOMPARE(db.faces().size(), 1);
    QVERIFY(QFile::remove(path));
    // A cache of its own: the library's cache must not keep a handle of a
    // face that dies with this database.
    VyFTCache cache(VyFTLibrary::instance()->library());
    // A handle is made even though the file is gone, and the failure shows only in ftFace(). The
    // cache is declared after db and so is destroyed before it, while the faces its handles refer
    // to still exist.
    VyFTFaceHandle *handle = cache.faceHandle(db.faces().first(), true);
    QVERIFY(!handle->ftFace());
    // Starts with three entries, so that the check sees the list being cleared and not just left
    // alone.
    QVector<VyFTGlyphInfo> glyphs(3);
    handle->mapStringToGlyphs("abc", glyphs, nullptr);
    QVERIFY(glyphs.isEmpty());
    QCOMPARE(handle->glyphCount(), 0);
    // -1 and not 0, because 0 is itself a possible character code.
    QCOMPARE(handle->largestCharCode(), -1);
    QVERIFY(!handle->glyphImage(3, 0, 640, 0, 72, 72).isValid());
}

// The test class is defined in this .cpp, so its moc output has to be included below for the slots
// to be found.
QTEST_MAIN(TestFontDatabase)
#include "tst_vyftfontdatabase.moc"
