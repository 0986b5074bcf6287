// The byte form of text documents: its pinned layout, runs, lossless round
// trips, fall-backs for unknown formats and fonts, and untrusted input
// (malformed, truncated, oversized and random bytes).
#include "TextTestUtil.h"

#include <QDataStream>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace VyTextTest;

namespace {

// The paragraphs of an uncompressed byte form, format tables skipped.
struct StoredRun
{
    // Index of an entry in the character-format table, not a format itself; -1 means nothing was
    // read yet.
    int format = -1;
    QStringList fragments;
};
struct StoredParagraph
{
    int blockFormat = -1;
    // The paragraph's own character format, stored apart from those of its runs, so that a
    // paragraph without runs still has one.
    int charFormat = -1;
    QList<StoredRun> runs;
};

// Decodes the bytes without using fromByteArray(), so a mistake made alike in writing and reading
// still shows. Counts and lengths are taken as they come, so pass only what toByteArray()
// produced, never the malformed inputs below.
QList<StoredParagraph> storedParagraphs(const QByteArray &p_compressed)
{
    const QByteArray data = qUncompress(p_compressed);
    QDataStream s(data);
    // The stream version is part of the format: fixing it keeps the encoding the same whichever Qt
    // the tests are built with.
    s.setVersion(19);
    qint32 version = 0, count = 0;
    s >> version;
    // Two tables come before the paragraphs, block formats and then character formats. Both have
    // the same frame of index, length and bytes, so one loop can step over them without knowing
    // what an entry holds.
    for (int table = 0; table < 2; ++table) {
        s >> count;
        for (int i = 0; i < count; ++i) {
            qint32 index = 0, length = 0;
            s >> index >> length;
            s.skipRawData(length);
        }
    }
    QList<StoredParagraph> paragraphs;
    s >> count;
    for (int p = 0; p < count; ++p) {
        StoredParagraph paragraph;
        qint32 block = 0, own = 0, runs = 0;
        s >> block >> own >> runs;
        paragraph.blockFormat = block;
        paragraph.charFormat = own;
        for (int r = 0; r < runs; ++r) {
            StoredRun run;
            qint32 format = 0, fragments = 0;
            s >> format >> fragments;
            run.format = format;
            for (int f = 0; f < fragments; ++f) {
                quint8 length = 0;
                s >> length;
                QByteArray utf8(length, '\0');
                s.readRawData(utf8.data(), length);
                run.fragments.append(QString::fromUtf8(utf8));
            }
            paragraph.runs.append(run);
        }
        paragraphs.append(paragraph);
    }
    return paragraphs;
}

// Big-endian stream writing for hand-made inputs.
struct Writer
{
    QByteArray bytes;
    // Must stay declared after bytes: members are initialized in declaration order, and the stream
    // is opened on that array. The stream also makes Writer impossible to copy, which is why the
    // chained calls return references.
    QDataStream s {&bytes, QIODevice::WriteOnly};
    Writer() { s.setVersion(19); }
    Writer &i32(qint32 p_value)
    {
        s << p_value;
        return *this;
    }
    // Writes the bytes alone. Streaming a QByteArray with << would put a 32-bit length in front,
    // which the stored form has only where a caller adds it with i32().
    Writer &raw(const QByteArray &p_bytes)
    {
        s.writeRawData(p_bytes.constData(), p_bytes.size());
        return *this;
    }
    // The length goes into one byte, so p_utf8 may hold at most 255 bytes; a longer one would be
    // stored with a wrapped length.
    Writer &fragment(const QByteArray &p_utf8)
    {
        s << quint8(p_utf8.size());
        return raw(p_utf8);
    }
    QByteArray compressed() const { return qCompress(bytes); }
};

// One character-format entry without its index and length. QColor streams as 11 bytes (a model
// byte and five 16-bit values), followed by two doubles, the flags and the font id's length: 11 +
// 8 + 8 + 4 + 4 = 35 bytes before the id.
QByteArray charFormatBytes(double p_size, int p_flags, const QByteArray &p_fontId)
{
    Writer w;
    w.s << QColor(Qt::blue) << p_size << 0.0 << qint32(p_flags) << qint32(p_fontId.size());
    w.raw(p_fontId);
    return w.bytes;
}

// A failed QCOMPARE or QVERIFY returns from this helper only: the test is marked as failed, but
// the caller's loop goes on. The size has a tolerance of its own, yet the final == must hold as
// well.
void compareFormats(const VyTextCharFormat &p_a, const VyTextCharFormat &p_b)
{
    QCOMPARE(p_a.color(), p_b.color());
    QCOMPARE(p_a.faceHandle(), p_b.faceHandle());
    QVERIFY(qAbs(p_a.size() - p_b.size()) < 0.005);
    QCOMPARE(p_a.flags(), p_b.flags());
    QVERIFY(p_a == p_b);
}

} // namespace

// Each test makes its own documents, so the tests share no state beyond what start() sets up.
// badInput_data() supplies the rows that badInput() fetches, one document load per row.
class TestTextBytes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void newDocumentIsPinned();
    void runs();
    void roundTrips();
    void partialRanges();
    void longFragments();
    void unknownEntriesAndFonts();
    void causes();
    void badInput_data();
    void badInput();
    void fuzz();
};

// Compares a new document with bytes written out by hand, so a changed field order, width or
// default fails here even when writer and reader were changed together and round trips still pass.
// The font id depends on the default face, so it is taken from the document and its length is
// worked into the expected bytes.
void TestTextBytes::newDocumentIsPinned()
{
    VyTextDocument doc;
    const QByteArray fontId = doc.defaultCharFormat().faceHandle()->face()->fontId();
    QVERIFY(!fontId.isEmpty());
    QByteArray length;
    QDataStream(&length, QIODevice::WriteOnly) << qint32(fontId.size());
    QByteArray charFormatLength;
    // 35 is the fixed part of a character-format entry, colour 11, size 8, spacing 8, flags 4 and
    // id length 4; the font id follows it.
    QDataStream(&charFormatLength, QIODevice::WriteOnly) << qint32(35 + fontId.size());
    const QByteArray expected = QByteArray::fromHex("00000001" // version
                                                    "00000001" // block formats
                                                    "00000000"
                                                    "0000000c" // index, length
                                                    "00000000"
                                                    "3ff0000000000000" // left, 1.0
                                                    "00000001" // char formats
                                                    "00000000") // index
                                + charFormatLength
                                + QByteArray::fromHex("01"
                                                      "ffff"
                                                      "0000"
                                                      "0000"
                                                      "0000"
                                                      "0000" // black
                                                      "4028000000000000" // 12 pt
                                                      "0000000000000000" // spacing
                                                      "00000000") // flags
                                + length + fontId
                                + QByteArray::fromHex("00000001" // paragraphs
                                                      "00000000"
                                                      "00000000"
                                                      "00000000"); // formats, no run
    const QByteArray bytes = doc.toByteArray();
    // Only the uncompressed content is compared, since different zlib builds may compress the same
    // data to different bytes.
    QCOMPARE(qUncompress(bytes), expected);
    // The envelope is qCompress's: the uncompressed length, then zlib.
    QByteArray header;
    QDataStream(&header, QIODevice::WriteOnly) << quint32(expected.size());
    QCOMPARE(bytes.left(4), header);
}

void TestTextBytes::runs()
{
    VyTextDocument doc;
    doc.setPlainText("ab");
    QList<StoredParagraph> stored = storedParagraphs(doc.toByteArray());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().runs.size(), 1);
    QCOMPARE(stored.first().runs.first().fragments, QStringList({"a", "b"}));

    doc.setPlainText("ab\tc");
    stored = storedParagraphs(doc.toByteArray());
    // The tab gets a run of its own, which splits the text around it: "ab", tab, "c". The runs are
    // therefore cut by kind of content as well as by format.
    QCOMPARE(stored.first().runs.size(), 3);
    QCOMPARE(stored.first().runs.at(0).fragments, QStringList({"a", "b"}));
    QCOMPARE(stored.first().runs.at(1).fragments, QStringList({"\t"}));
    QCOMPARE(stored.first().runs.at(2).fragments, QStringList({"c"}));
    // One format: every run points at the same entry.
    QCOMPARE(stored.first().runs.at(1).format, stored.first().runs.at(0).format);

    // Both ends of the range are included, so 1 to 1 changes just the "b". The first run then
    // splits by format, giving "a", "b", tab and "c", four runs.
    doc.setFontSize(20, 1, 1);
    stored = storedParagraphs(doc.toByteArray());
    QCOMPARE(stored.first().runs.size(), 4);

    // An empty document stores nothing at all.
    QCOMPARE(doc.toByteArray(5, 2), QByteArray());
}

void TestTextBytes::roundTrips()
{
    // The seed is fixed, so a failing round fails again on the next run. Adding or reordering a
    // random call changes all the texts and formats that follow.
    QRandomGenerator random(24);
    const QStringList faces {"LiberationSans", "LiberationSerif-Bold", "DejaVuSans-Oblique", "DejaVuSerif"};
    // The list mixes a tab, characters of several UTF-8 bytes and a letter with a combining
    // accent, where one cluster is more than one QChar. The euro sign and the 5 are separate
    // literals because a hex escape would otherwise take in the digit.
    const QStringList words {"Lorem",
                             "ipsum",
                             "dolor",
                             "sit",
                             "amet",
                             "\t",
                             "über",
                             "\xE2\x82\xAC"
                             "5",
                             "x\u0301y"};
    for (int round = 0; round < 20; ++round) {
        QString text;
        const int count = random.bounded(1, 60);
        for (int i = 0; i < count; ++i) {
            text += words.at(random.bounded(words.size()));
            text += random.bounded(8) == 0 ? "\n" : " ";
        }
        VyTextDocument doc;
        doc.setPlainText(text);
        const int last = doc.lastPosition();
        for (int change = 0; change < 12; ++change) {
            const int from = random.bounded(last + 1);
            // With from equal to last, to becomes last - 1, so some changes are asked for on a
            // range that ends before it starts.
            const int to = qMin(last - 1, from + random.bounded(20));
            switch (random.bounded(8)) {
            case 0:
                doc.setColor(QColor(random.bounded(256), random.bounded(256), random.bounded(256)), from, to);
                break;
            case 1:
                doc.setOpacity(random.bounded(100) / 100.0, from, to);
                break;
            case 2:
                // Sizes run from 6.0 to 35.9 in steps of 0.1, many of which a double cannot hold
                // exactly.
                doc.setFontSize(6 + random.bounded(300) / 10.0, from, to);
                break;
            case 3:
                doc.setCharacterSpacing(random.bounded(50) / 100.0, from, to);
                break;
            case 4:
                doc.setStyle(random.bounded(2, 6), true, from, to);
                break;
            case 5:
                doc.setFontFace(face(faces.at(random.bounded(faces.size()))), from, to);
                break;
            case 6:
                doc.setAlignment(random.bounded(3), from, to);
                break;
            default:
                doc.setLineSpacing(1.0 + random.bounded(10) / 4.0, from, to);
                break;
            }
        }

        VyTextDocument read;
        read.fromByteArray(doc.toByteArray(), {});
        // The counts are compared before the contents because the loops index both documents with
        // the original's numbers. If the read document were shorter, block(b) or at(f) would go
        // past its end.
        QCOMPARE(read.blockCount(), doc.blockCount());
        // Points into read's blocks, so read must not be changed or loaded again before the
        // pairwise comparison below is done.
        QList<const VyTextFragment *> fragments;
        for (int b = 0; b < doc.blockCount(); ++b) {
            const VyTextBlock *a = doc.block(b);
            const VyTextBlock *r = read.block(b);
            QCOMPARE(r->text(), a->text());
            QCOMPARE(r->size(), a->size());
            QCOMPARE(r->blockFormat().alignment(), a->blockFormat().alignment());
            QCOMPARE(r->blockFormat().lineSpacing(), a->blockFormat().lineSpacing());
            compareFormats(r->charFormat(), a->charFormat());
            for (int f = 0; f < a->size(); ++f) {
                compareFormats(r->fragments().at(f)->charFormat(), a->fragments().at(f)->charFormat());
                fragments.append(r->fragments().at(f));
            }
        }
        // Equal formats share one record after reading.
        for (int i = 0; i < fragments.size(); ++i) {
            for (int j = i + 1; j < fragments.size(); ++j) {
                const VyTextCharFormat &x = fragments.at(i)->charFormat();
                const VyTextCharFormat &y = fragments.at(j)->charFormat();
                // Checks both directions: equal formats must have the same record id, and
                // different formats must not have been merged into one record. It compares every
                // pair, so sharing has to work across paragraphs, not only between neighbours.
                QCOMPARE(x == y, x.recordId() == y.recordId());
            }
        }
    }
}

void TestTextBytes::partialRanges()
{
    // a b c [3] d e f [7] g h i: from b to the end position of "def".
    VyTextDocument doc;
    doc.setPlainText("abc\ndef\nghi");
    VyTextBlockFormat centred;
    centred.setAlignment(1);
    doc.block(0)->setBlockFormat(centred);
    // Positions count the paragraph ends too: a to c are 0 to 2, the first end is 3, d to f are 4
    // to 6 and the second end is 7. Stopping there must not add an empty third paragraph.
    const QByteArray bytes = doc.toByteArray(1, 7);
    const QList<StoredParagraph> stored = storedParagraphs(bytes);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).runs.first().fragments, QStringList({"b", "c"}));
    QCOMPARE(stored.at(1).runs.first().fragments, QStringList({"d", "e", "f"}));
    VyTextDocument read;
    read.fromByteArray(bytes, {});
    QCOMPARE(paragraphs(read), QStringList({"bc", "def"}));
    QCOMPARE(read.block(0)->blockFormat().alignment(), 1);

    // Paragraph ranges clamp; an offset past the end takes the paragraph whole.
    read.fromByteArray(doc.toByteArray(-4, 0, 1, 99), {});
    QCOMPARE(paragraphs(read), QStringList({"abc", "def"}));
    // Offset 5 lies past the three characters of "ghi". The paragraph is still in the range, so
    // the result is one empty paragraph rather than no bytes.
    read.fromByteArray(doc.toByteArray(2, 5, 2, 9), {});
    QCOMPARE(paragraphs(read), QStringList({""}));
    QCOMPARE(doc.toByteArray(2, 0, 1, 0), QByteArray());
    // Unlike the paragraph form, a range of plain positions is not clamped: the last position is
    // 11, and an end of 99 gives no bytes at all.
    QCOMPARE(doc.toByteArray(0, 99), QByteArray());
}

void TestTextBytes::longFragments()
{
    // A fragment made past the document's own splitting is still stored in
    // pieces whose length fits one byte.
    QString cluster = "a";
    // U+0301 takes two bytes in UTF-8, so the cluster has 1 + 200 × 2 = 401 bytes: too many for
    // one length byte, which counts to 255, but few enough for two pieces.
    for (int i = 0; i < 200; ++i)
        cluster += QChar(0x0301);
    VyTextDocument doc;
    doc.block(0)->insertText(0, cluster);
    doc.block(0)->setFragmentCharFormat(doc.defaultCharFormat(), 0);
    const QList<StoredParagraph> stored = storedParagraphs(doc.toByteArray());
    QCOMPARE(stored.first().runs.first().fragments.size(), 2);
    VyTextDocument read;
    read.fromByteArray(doc.toByteArray(), {});
    QCOMPARE(read.toPlainText(), cluster);
}

void TestTextBytes::unknownEntriesAndFonts()
{
    VyTextDocument doc;
    // An entry of length 0 is skipped; a paragraph and a run pointing at it
    // or at no entry at all take the defaults.
    Writer w;
    w.i32(1).i32(2).i32(0).i32(0);
    VyTextBlockFormat right;
    right.setAlignment(2);
    // An entry's index is a key, not its place in the table: this one is second of two but is
    // stored as 5, and the second paragraph below finds it by that number.
    w.i32(5).i32(12).raw(right.toByteArray());
    w.i32(1).i32(3).i32(0);
    w.i32(2);
    // Reads as block format 0 and own format 3, both entries of length 0, then one run with format
    // 7, which no table has, holding one fragment. Each of the three lookups must fall back by
    // itself without losing the "x".
    w.i32(0).i32(3).i32(1).i32(7).i32(1).fragment("x");
    w.i32(5).i32(0).i32(0);
    doc.fromByteArray(w.compressed(), {});
    QCOMPARE(paragraphs(doc), QStringList({"x", ""}));
    QCOMPARE(doc.block(0)->blockFormat().alignment(), 0);
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 2);
    QCOMPARE(doc.block(0)->charFormat(), doc.defaultCharFormat());
    QCOMPARE(doc.block(0)->fragments().first()->charFormat(), doc.defaultCharFormat());

    // A font that is not installed: the default face, with bold and italic
    // taken from it; the other style bits stay.
    QByteArray missing;
    {
        QDataStream s(&missing, QIODevice::WriteOnly);
        s.setVersion(19);
        const QByteArray name("NoSuchFont-BoldItalic");
        s << qint8(1) << qint32(name.size());
        s.writeRawData(name.constData(), name.size());
        s << qint32(16);
        s.writeRawData(QByteArray(16, '\x11').constData(), 16);
    }
    const QByteArray format = charFormatBytes(14, 1 | 2 | 4, missing);
    Writer v;
    v.i32(1).i32(0).i32(1).i32(0).i32(format.size()).raw(format);
    v.i32(1).i32(0).i32(0).i32(1).i32(0).i32(1).fragment("y");
    doc.fromByteArray(v.compressed(), {});
    const VyTextCharFormat read = doc.block(0)->fragments().first()->charFormat();
    QCOMPARE(read.faceHandle(), doc.defaultCharFormat().faceHandle());
    // The entry asked for 1 | 2 | 4 = 7. Bits 1 and 2 follow the face that was found in place of
    // the missing one, so only 4 is left.
    QCOMPARE(read.flags(), 4);
    QCOMPARE(read.size(), 14.0);
    QCOMPARE(read.rgb(), QColor(Qt::blue));

    // A colour of a model QColor does not know reads as black; the rest of
    // the format is read after it.
    for (const char model : {'\x00', '\x06', '\x0b', '\x80'}) {
        QByteArray odd = charFormatBytes(9, 4, QByteArray());
        // The entry starts with the colour, so this changes only QColor's model byte. The colour
        // keeps its 11 bytes, and the size must still be read from the byte after them.
        odd[0] = model;
        Writer o;
        o.i32(1).i32(0).i32(1).i32(0).i32(odd.size()).raw(odd);
        o.i32(1).i32(0).i32(0).i32(1).i32(0).i32(1).fragment("z");
        doc.fromByteArray(o.compressed(), {});
        const VyTextCharFormat oddRead = doc.block(0)->fragments().first()->charFormat();
        QCOMPARE(oddRead.rgb(), QColor(Qt::black));
        QCOMPARE(oddRead.size(), 9.0);
        QCOMPARE(oddRead.flags(), 4);
    }
}

void TestTextBytes::causes()
{
    VyTextDocument doc;
    doc.setPlainText("a");
    const QByteArray bytes = doc.toByteArray();
    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    doc.fromByteArray(bytes, {});
    doc.fromByteArray(bytes, ContentLoaded);
    doc.fromByteArray(bytes, UndoRedoApplied | ContentLoaded);
    QCOMPARE(spy.count(), 3);
    // A load reports 39 by itself and adds the causes passed in: ContentLoaded brings 16, giving
    // 55, and UndoRedoApplied another 8, giving 63. Renumbering the causes changes these sums.
    QCOMPARE(int(spy.at(0).at(0).value<VyTextDocumentChangeCauses>()), 39);
    QCOMPARE(int(spy.at(1).at(0).value<VyTextDocumentChangeCauses>()), 55);
    QCOMPARE(int(spy.at(2).at(0).value<VyTextDocumentChangeCauses>()), 63);
    // Loading does not clear the modified state, not even with ContentLoaded.
    QVERIFY(doc.isModified());

    VyTextDocument other;
    other.setPlainText("b");
    const VyTextDocument::UndoRedoState state(bytes);
    VyTextDocument::UndoRedoState copy = state;
    other.applyUndoRedoState(&copy);
    QCOMPARE(other.toPlainText(), QString("a"));
    QCOMPARE(copy.cost(), qint64(0));
}

void TestTextBytes::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    VyTextDocument doc;
    doc.setPlainText("Some text\nand more");
    const QByteArray valid = doc.toByteArray();
    const QByteArray inner = qUncompress(valid);
    // Replaces the four big-endian bytes in which qCompress stores the uncompressed length and
    // leaves the zlib data intact. The declared size is then the only thing wrong, so a loader
    // that ignored it would show the text and fail badInput().
    auto envelope = [](quint32 p_declared, const QByteArray &p_inner) {
        QByteArray bytes = qCompress(p_inner);
        bytes[0] = char(p_declared >> 24);
        bytes[1] = char(p_declared >> 16);
        bytes[2] = char(p_declared >> 8);
        bytes[3] = char(p_declared);
        return bytes;
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("not a document at all");
    QTest::newRow("truncated envelope") << valid.left(valid.size() - 5);
    QTest::newRow("huge declared size") << envelope(0x7fffffff, inner);
    QTest::newRow("declared size just above the cap") << envelope(64 * 1024 * 1024 + 1, inner);
    QTest::newRow("more data than declared") << envelope(10, inner);
    // Cut before compressing, so the envelope is whole and only the reading of the paragraphs can
    // notice the end. The truncated envelope above already fails when it is uncompressed.
    QTest::newRow("truncated stream") << qCompress(inner.left(inner.size() - 7));
    QTest::newRow("version 0") << Writer().i32(0).compressed();
    QTest::newRow("negative count") << Writer().i32(1).i32(-1).compressed();
    QTest::newRow("count beyond the data") << Writer().i32(1).i32(0).i32(0).i32(1000000).i32(0).compressed();
    // An empty paragraph takes three 32-bit values, 12 bytes, so the zeros really hold
    // MaxStoredItems + 1 of them. The check against the remaining data passes, and only the limit
    // on items can refuse the stream.
    QTest::newRow("count beyond the budget")
            << Writer().i32(1)
                       .i32(0)
                       .i32(0)
                       .i32(VyTextDocument::MaxStoredItems + 1)
                       .raw(QByteArray((VyTextDocument::MaxStoredItems + 1) * 12, '\0'))
                       .compressed();
    QTest::newRow("entry longer than the data") << Writer().i32(1).i32(1).i32(0).i32(500).compressed();
    // The fragment announces 0x40 = 64 bytes and two follow. The literal is split because "a" and
    // "b" are hex digits and would otherwise belong to the escape.
    QTest::newRow("fragment longer than the data") << Writer().i32(1)
                                                              .i32(0)
                                                              .i32(0)
                                                              .i32(1)
                                                              .i32(0)
                                                              .i32(0)
                                                              .i32(1)
                                                              .i32(0)
                                                              .i32(1)
                                                              .raw("\x40"
                                                                   "ab")
                                                              .compressed();
    // The entry has 4 bytes where a block format needs 12, an alignment and a double. The last two
    // zeros are the empty character-format table and the paragraph count.
    QTest::newRow("short block format") << Writer().i32(1).i32(1).i32(0).i32(4).i32(0).i32(0).i32(0).compressed();
    const QByteArray infinite = charFormatBytes(qInf(), 0, {});
    QTest::newRow("size not finite")
            << Writer().i32(1).i32(0).i32(1).i32(0).i32(infinite.size()).raw(infinite).i32(0).compressed();
    const QByteArray huge = charFormatBytes(1e9, 0, {});
    QTest::newRow("size beyond any page")
            << Writer().i32(1).i32(0).i32(1).i32(0).i32(huge.size()).raw(huge).i32(0).compressed();
}

void TestTextBytes::badInput()
{
    QFETCH(QByteArray, bytes);
    VyTextDocument doc;
    // Starting with two paragraphs shows that a refused load empties the document. Returning early
    // with the old text still in place would fail the checks below, and so would sending no
    // signal: a failed load reports 39 once, just as a good one does.
    doc.setPlainText("old\ntext");
    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    doc.fromByteArray(bytes, {});
    QCOMPARE(doc.blockCount(), 1);
    QCOMPARE(doc.lastPosition(), 0);
    QCOMPARE(doc.block(0)->charFormat(), doc.defaultCharFormat());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(spy.at(0).at(0).value<VyTextDocumentChangeCauses>()), 39);
}

void TestTextBytes::fuzz()
{
    // Random bytes, random changes to valid streams and cut streams: every
    // outcome is a usable document. Run under AddressSanitizer in CI.
    QRandomGenerator random(20240611);
    VyTextDocument source;
    // The tab, the two-byte letter, the empty paragraph and the formats set below give the stream
    // several runs and table entries, so changes and cuts can land in many kinds of field.
    source.setPlainText("Fuzz\ttext über\nsecond line\n\nend");
    source.setFontSize(20, 2, 8);
    source.setFontFace(face("DejaVuSerif"), 10, 14);
    source.setStyle(VyTextCharFormat::Superscript, true, 3, 4);
    const QByteArray inner = qUncompress(source.toByteArray());
    VyTextDocument doc;
    int accepted = 0;
    for (int round = 0; round < 2400; ++round) {
        QByteArray bytes;
        switch (round % 3) {
        case 0: {
            bytes.resize(random.bounded(1, 200));
            for (char &c : bytes)
                c = char(random.bounded(256));
            // Of the 800 rounds that come here, the odd half is compressed. Plain random bytes
            // seldom get past the envelope, while these reach the code that reads the stream.
            if (round % 2)
                bytes = qCompress(bytes);
            break;
        }
        case 1: {
            QByteArray mutated = inner;
            const int changes = random.bounded(1, 6);
            for (int i = 0; i < changes; ++i)
                mutated[random.bounded(mutated.size())] = char(random.bounded(256));
            bytes = qCompress(mutated);
            break;
        }
        default:
            // bounded() excludes its limit, so the stream always lacks at least its last byte and
            // can be cut down to nothing.
            bytes = qCompress(inner.left(random.bounded(inner.size())));
            break;
        }
        // The same document is loaded each time, so every load also has to replace whatever the
        // one before it left behind.
        doc.fromByteArray(bytes, {});
        QVERIFY(doc.blockCount() >= 1);
        QVERIFY(doc.lastPosition() >= 0);
        // accepted counts only loads that left some content, because && skips the increment
        // otherwise. Every eighth of these is also laid out and written again, which shows that
        // the accepted formats and texts can be used, at a fraction of the time.
        if (doc.lastPosition() > 0 && ++accepted % 8 == 0) {
            doc.updateLayout(true);
            doc.toByteArray();
        }
    }
    // Without this the test would also pass if every input were refused and no accepted document
    // were ever laid out.
    QVERIFY(accepted > 0);
}

QTEST_MAIN(TestTextBytes)
#include "tst_textbytes.moc"
