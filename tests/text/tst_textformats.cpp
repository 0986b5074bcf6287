// Character and paragraph formats: defaults, setters, bold and italic from
// the face, fuzzy equality, sharing and the bytes of one format.
#include "TextTestUtil.h"

#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"

#include <QDataStream>
#include <QtTest>

#include <cmath>

using namespace VyTextTest;

// Each test builds its own formats. Faces are compared by handle pointer throughout, which works
// because the same face gives the same handle however it is looked up.
class TestTextFormats : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void defaults();
    void colourAndOpacity();
    void flags_data();
    void flags();
    void boldFromWeight_data();
    void boldFromWeight();
    void faceKeepsOtherStyles();
    void equality_data();
    void equality();
    void copyOnWrite();
    void families();
    void styledFaces();
    void bytes();
    void blockFormat();
};

void TestTextFormats::defaults()
{
    const VyTextCharFormat format;
    QCOMPARE(format.color(), QColor(Qt::black));
    QCOMPARE(format.color().alpha(), 255);
    QCOMPARE(format.opacity(), 1.0);
    QVERIFY(!format.faceHandle());
    QCOMPARE(format.size(), 12.0);
    QCOMPARE(format.characterSpacing(), 0.0);
    QCOMPARE(format.flags(), 0);
}

void TestTextFormats::colourAndOpacity()
{
    VyTextCharFormat format;
    // Opacity is set before the colour on purpose: setRgb must leave it alone, while setColor
    // further down replaces it with the colour's own alpha, here fully opaque.
    format.setOpacity(0.5);
    format.setRgb(QColor(255, 0, 0));
    QCOMPARE(format.rgb(), QColor(255, 0, 0));
    // An integer alpha channel cannot hold exactly one half, so a small difference is allowed.
    QVERIFY(qAbs(format.opacity() - 0.5) < 0.01);
    format.setColor(QColor(255, 0, 0));
    QCOMPARE(format.opacity(), 1.0);
    // Colours given in other models are kept as RGB.
    format.setColor(QColor::fromHsv(120, 255, 255));
    QCOMPARE(format.color().spec(), QColor::Rgb);

    // Values outside 0 to 1 are clamped to the nearer end, not refused.
    format.setOpacity(1.5);
    QCOMPARE(format.opacity(), 1.0);
    format.setOpacity(-0.2);
    QCOMPARE(format.opacity(), 0.0);
    // Moves the opacity off the 0.0 left by the check above; otherwise a NaN that was simply
    // ignored would look the same as one turned into 0.0.
    format.setOpacity(0.7);
    format.setOpacity(std::nan(""));
    QCOMPARE(format.opacity(), 0.0);
}

void TestTextFormats::flags_data()
{
    QTest::addColumn<int>("initial");
    // A bit number, not a mask: 3 is strike-out (8), 4 superscript (16) and 5 subscript (32).
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("expected");
    // bit −1: setFlags(initial) alone.
    QTest::newRow("superscript and subscript: superscript wins") << 48 << -1 << true << 16;
    QTest::newRow("underline and subscript") << 36 << -1 << true << 36;
    // The two positions exclude each other. Switching one on through setFlag clears the other, so
    // the later call wins, unlike setFlags(48), where superscript wins.
    QTest::newRow("subscript on a superscript") << 16 << 5 << true << 32;
    QTest::newRow("superscript on a subscript") << 32 << 4 << true << 16;
    // Only switching a position on touches the other one; clearing bit 4, which is not set here,
    // leaves 32 as it was.
    QTest::newRow("clearing superscript keeps subscript") << 32 << 4 << false << 32;
    QTest::newRow("strike-out") << 4 << 3 << true << 12;
}

void TestTextFormats::flags()
{
    QFETCH(int, initial);
    QFETCH(int, bit);
    QFETCH(bool, on);
    QFETCH(int, expected);
    VyTextCharFormat format;
    format.setFlags(initial);
    if (bit >= 0)
        format.setFlag(bit, on);
    QCOMPARE(format.flags(), expected);
    // Bold and italic come only from the face.
    format.setStyleFlag(VyTextCharFormat::Bold, true);
    format.setStyleFlag(VyTextCharFormat::Italic, true);
    QCOMPARE(format.flags(), expected);
}

void TestTextFormats::boldFromWeight_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("weight 549") << "FixtureWeight549-Regular" << false << false;
    // Together with the 549 face this pins the limit from both sides: bold begins at exactly 550,
    // whatever the style name says.
    QTest::newRow("weight 550 (a tie counts as bold)") << "FixtureWeight550-Regular" << true << false;
    QTest::newRow("regular") << "LiberationSans" << false << false;
    QTest::newRow("bold italic") << "LiberationSans-BoldItalic" << true << true;
}

void TestTextFormats::boldFromWeight()
{
    QFETCH(QString, face);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    // Qualified because the fetched column hides the helper function of the same name.
    VyFTFaceHandle *handle = VyTextTest::face(face);
    QVERIFY2(handle, qPrintable(face));
    VyTextCharFormat format;
    format.setFaceHandle(handle);
    QCOMPARE(format.hasFlag(VyTextCharFormat::Bold), bold);
    QCOMPARE(format.hasFlag(VyTextCharFormat::Italic), italic);
}

void TestTextFormats::faceKeepsOtherStyles()
{
    VyTextCharFormat format;
    // Underline, strike-out and superscript, 28 in all. The bold italic face adds 1 and 2 to make
    // 31, and removing the face takes away just those two bits.
    format.setFlags(4 | 8 | 16);
    format.setFaceHandle(face("LiberationSans-BoldItalic"));
    QCOMPARE(format.flags(), 1 | 2 | 4 | 8 | 16);
    format.setFaceHandle(nullptr);
    QCOMPARE(format.flags(), 4 | 8 | 16);
    QVERIFY(!format.faceHandle());
}

void TestTextFormats::equality_data()
{
    QTest::addColumn<double>("sizeA");
    QTest::addColumn<double>("sizeB");
    QTest::addColumn<double>("spacingA");
    QTest::addColumn<double>("spacingB");
    QTest::addColumn<bool>("equal");
    // Sizes are rounded to two decimals and then compared, so both become 12.00.
    QTest::newRow("12.001 and 12.004 pt") << 12.001 << 12.004 << 0.0 << 0.0 << true;
    // Closer together than the pair above yet unequal, because they round to 12.00 and 12.01.
    // Equality is decided by rounding and not by a tolerance.
    QTest::newRow("12.004 and 12.006 pt") << 12.004 << 12.006 << 0.0 << 0.0 << false;
    // Spacing is compared as a distance in points: 1.00001 and 1.00004 both round to 1.0000. In
    // the next row, 1.0 and 1.001 stay apart.
    QTest::newRow("spacing × size within 4 decimals") << 10.0 << 10.0 << 0.100001 << 0.100004 << true;
    QTest::newRow("spacing × size apart") << 10.0 << 10.0 << 0.1 << 0.1001 << false;
}

void TestTextFormats::equality()
{
    QFETCH(double, sizeA);
    QFETCH(double, sizeB);
    QFETCH(double, spacingA);
    QFETCH(double, spacingB);
    QFETCH(bool, equal);
    VyTextCharFormat a, b;
    a.setSize(sizeA);
    b.setSize(sizeB);
    a.setCharacterSpacing(spacingA);
    b.setCharacterSpacing(spacingB);
    QCOMPARE(a == b, equal);
    // Starting again from a copy of a makes the flag the only difference, and likewise the face
    // below. That regular face sets neither the bold nor the italic bit, so the handle alone must
    // make the formats unequal.
    b = a;
    b.setFlag(VyTextCharFormat::Underline, true);
    QVERIFY(a != b);
    b = a;
    b.setFaceHandle(face("LiberationSans"));
    QVERIFY(a != b);
}

void TestTextFormats::copyOnWrite()
{
    VyTextCharFormat a;
    a.setSize(20);
    // A copy shares the record of its source until one of them is changed. The setter then gives b
    // a record of its own, so a keeps its 20 points.
    VyTextCharFormat b = a;
    QCOMPARE(b.recordId(), a.recordId());
    b.setSize(30);
    QVERIFY(b.recordId() != a.recordId());
    QCOMPARE(a.size(), 20.0);
    QCOMPARE(b.size(), 30.0);

    VyTextBlockFormat c;
    VyTextBlockFormat d = c;
    d.setAlignment(2);
    QCOMPARE(c.alignment(), 0);
    QVERIFY(c.recordId() != d.recordId());
}

void TestTextFormats::families()
{
    VyTextCharFormat format;
    // Arial is answered with its metric-compatible substitute, so the family name read back
    // differs from the one asked for.
    QVERIFY(format.setFontFamily("Arial"));
    QVERIFY(format.faceHandle());
    QCOMPARE(format.faceHandle()->face()->familyName(), QString("Liberation Sans"));
    QCOMPARE(format.faceHandle()->face()->styleName(), QString("Regular"));
    QCOMPARE(format.flags() & 3, 0);

    // Kept to show that a failed lookup returns false and leaves the face in place instead of
    // clearing it.
    VyFTFaceHandle *before = format.faceHandle();
    QVERIFY(!format.setFontFamily("No Such Family"));
    QCOMPARE(format.faceHandle(), before);

    QVERIFY(format.setFontFromId(face("DejaVuSans-Bold")->face()->fontId()));
    QCOMPARE(format.faceHandle(), face("DejaVuSans-Bold"));
    QVERIFY(format.hasFlag(VyTextCharFormat::Bold));
    // The length is given explicitly: one byte for the escape, which ends at the g because that is
    // no hex digit, and seven letters.
    QVERIFY(!format.setFontFromId(QByteArray("\x01garbage", 8)));
    QCOMPARE(format.faceHandle(), face("DejaVuSans-Bold"));
}

void TestTextFormats::styledFaces()
{
    VyTextCharFormat format;
    format.setFaceHandle(face("LiberationSans-Italic"));
    // Adds bold to the italic the face already has. The format itself is not changed: the next
    // check still starts from the italic face and gets the regular one.
    VyFTFaceHandle *boldItalic = format.styledFace(VyTextCharFormat::Bold, true);
    QCOMPARE(boldItalic, face("LiberationSans-BoldItalic"));
    QCOMPARE(format.styledFace(VyTextCharFormat::Italic, false), face("LiberationSans"));
    // Underline is drawn with any face and has no variant to look for, so the answer is null, as
    // it is for a format without a face.
    QVERIFY(!format.styledFace(VyTextCharFormat::Underline, true));
    QVERIFY(!VyTextCharFormat().styledFace(VyTextCharFormat::Bold, true));

    // Standard faces have their own variants.
    VyTextCharFormat standard;
    standard.setFaceHandle(handle(database()->standardFace(4)));
    // The bold variant is the neighbouring standard face, not an installed font of a similar
    // design.
    QCOMPARE(standard.styledFace(VyTextCharFormat::Bold, true), handle(database()->standardFace(5)));
    // A face without the wanted variant gives none.
    VyTextCharFormat fixture;
    fixture.setFaceHandle(face("FixtureWeight549-Regular"));
    // Null and not the nearest face, so a caller has to check the result before setting it.
    QVERIFY(!fixture.styledFace(VyTextCharFormat::Italic, true));
}

void TestTextFormats::bytes()
{
    VyTextCharFormat format;
    format.setFaceHandle(face("DejaVuSerif"));
    format.setColor(QColor(10, 20, 30, 128));
    format.setSize(9.5);
    format.setCharacterSpacing(0.25);
    format.setFlags(4 | 16);
    const QByteArray bytes = format.toByteArray();
    const QByteArray fontId = face("DejaVuSerif")->face()->fontId();
    // Colour (1 + 5 × 2), size, spacing, flags, id length, id.
    QCOMPARE(bytes.size(), 11 + 8 + 8 + 4 + 4 + fontId.size());
    // The first byte is the RGB colour model, followed by alpha in 16 bits: 128 is widened to 128
    // × 257 = 0x8080.
    QCOMPARE(bytes.left(3), QByteArray::fromHex("018080"));
    QCOMPARE(bytes.right(fontId.size()), fontId);

    VyTextCharFormat read;
    QVERIFY(read.fromByteArray(bytes));
    QCOMPARE(read.color(), format.color());
    QCOMPARE(read.size(), 9.5);
    QCOMPARE(read.characterSpacing(), 0.25);
    QCOMPARE(read.flags(), 4 | 16);
    QCOMPARE(read.faceHandle(), format.faceHandle());

    // Without a face no id is written; reading keeps the face it had.
    VyTextCharFormat plain;
    // setFlags accepts the bold bit without a face, unlike setStyleFlag. After reading, the target
    // has flag 1 although its face is regular, so the flags come from the bytes and are not worked
    // out again from the face.
    plain.setFlags(1);
    VyTextCharFormat target;
    target.setFaceHandle(face("LiberationSerif"));
    QVERIFY(target.fromByteArray(plain.toByteArray()));
    QCOMPARE(target.faceHandle(), face("LiberationSerif"));
    QCOMPARE(target.flags(), 1);

    // Short bytes and numbers that are not finite leave the format alone.
    QVERIFY(!target.fromByteArray(bytes.left(20)));
    QByteArray nan;
    QDataStream stream(&nan, QIODevice::WriteOnly);
    // Fixes the stream layout, so the handwritten bytes do not depend on the default version of
    // the Qt in use.
    stream.setVersion(19);
    // All the fields of a format without a face are here, 11 + 8 + 8 + 4 + 4 = 35 bytes, so the
    // refusal is due to the NaN size and not to missing data.
    stream << QColor(Qt::red) << std::nan("") << 0.0 << qint32(0) << qint32(0);
    QVERIFY(!target.fromByteArray(nan));
    // Still the size from the last successful read, so neither refused input was applied in part.
    QCOMPARE(target.size(), 12.0);
}

void TestTextFormats::blockFormat()
{
    VyTextBlockFormat a, b;
    QCOMPARE(a.alignment(), 0);
    QCOMPARE(a.lineSpacing(), 1.0);
    // Line spacing is compared at three decimals: 1.2501 and 1.2504 both round to 1.250, while
    // 1.2506 below gives 1.251.
    a.setLineSpacing(1.2501);
    b.setLineSpacing(1.2504);
    QVERIFY(a == b);
    b.setLineSpacing(1.2506);
    QVERIFY(a != b);
    b = a;
    b.setAlignment(1);
    QVERIFY(a != b);

    const QByteArray bytes = b.toByteArray();
    // Twelve bytes hold a 4-byte alignment and an 8-byte line spacing. The spacing is stored in
    // full, so 1.2501 comes back as such although equality would not tell it from 1.25.
    QCOMPARE(bytes.size(), 12);
    VyTextBlockFormat read;
    QVERIFY(read.fromByteArray(bytes));
    QCOMPARE(read.alignment(), 1);
    QCOMPARE(read.lineSpacing(), 1.2501);
    QVERIFY(!read.fromByteArray(bytes.left(6)));
}

// Supplies main() for this test program. The moc output is included after it because the class
// with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestTextFormats)
#include "tst_textformats.moc"
