// The text document model: positions, reading, editing, range formatting,
// interning and the signals with their causes.
#include "TextTestUtil.h"

#include <QSignalSpy>
#include <QtTest>

using namespace VyTextTest;

namespace {

// Returns the first argument of each recorded signal as a number, in order of emission. One
// comparison with a list thus checks the number of signals, their order and their causes.
QList<int> causes(const QSignalSpy &p_spy)
{
    QList<int> list;
    for (const QList<QVariant> &args : p_spy)
        list.append(int(args.at(0).value<VyTextDocumentChangeCauses>()));
    return list;
}

} // namespace

// Each test works on documents of its own, but the font library is a single shared instance. A
// test that changes it must put it back.
class TestTextDocument : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void newDocument();
    // Qt Test pairs this with positions() by name and runs that test once for each row.
    void positions_data();
    void positions();
    void longClusters();
    void locateAndIterate();
    void readingText();
    void insertText();
    void insertLineBreak();
    void insertDocument();
    void removeAndClear();
    void removeLineBreaks();
    void characterRanges();
    void separatorCarriesNextFormat();
    void paragraphRanges();
    void tabStopDistance();
    void interning();
    void defaultFaceWithoutArial();
};

void TestTextDocument::newDocument()
{
    VyTextDocument doc;
    // A document is never without a paragraph: an empty one has a single paragraph of size zero,
    // whose end is position 0.
    QCOMPARE(doc.blockCount(), 1);
    QCOMPARE(doc.lastPosition(), 0);
    QCOMPARE(doc.toPlainText(), QString());
    QCOMPARE(doc.sizePt(), QSizeF(100, 100));
    QCOMPARE(doc.tabStopDistance(), 30.0);
    QCOMPARE(doc.renderMode(), 2);
    QVERIFY(!doc.isModified());
    QVERIFY(!doc.occupiedSizePt().isValid());
    // New text always has a face: Arial's stand-in here.
    const VyTextCharFormat format = doc.defaultCharFormat();
    QVERIFY(format.faceHandle());
    QCOMPARE(format.faceHandle()->face()->familyName(), QString("Liberation Sans"));
    QCOMPARE(format.size(), 12.0);
    // With no characters present, the first format and the paragraph's own format both fall back
    // on the document's default.
    QCOMPARE(doc.firstCharFormat(), format);
    QCOMPARE(doc.block(0)->charFormat(), format);
}

void TestTextDocument::positions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<int>("lastPosition");
    QTest::newRow("two lines") << "ab\ncd" << QStringList {"ab", "cd"} << 5;
    // A break at the very end opens one more, empty paragraph. The break takes position 2, so the
    // last position is 3.
    QTest::newRow("final line break") << "ab\n" << QStringList {"ab", ""} << 3;
    QTest::newRow("empty") << "" << QStringList {""} << 0;
    // CR LF is one break and takes one position. In the other order, below, it is two breaks with
    // an empty paragraph between them.
    QTest::newRow("CR LF") << "a\r\nb" << QStringList {"a", "b"} << 3;
    QTest::newRow("LF after digits") << "x 12\n34" << QStringList {"x 12", "34"} << 7;
    QTest::newRow("LF CR") << "a\n\rb" << QStringList {"a", "", "b"} << 4;
    QTest::newRow("form feed and line separator")
            << QString("a\fb") + QChar(0x2028) + "c" << QStringList {"a", "b", "c"} << 5;
    QTest::newRow("CR alone") << "a\rb" << QStringList {"a", "b"} << 3;
    QTest::newRow("paragraph separator") << QString("a") + QChar(0x2029) + "b" << QStringList {"a", "b"} << 3;
    // Two breaks separate three empty paragraphs, which gives the positions 0, 1 and 2.
    QTest::newRow("two empty lines") << "\n\n" << QStringList {"", "", ""} << 2;
    // Positions count grapheme clusters, not QChars: the e and its accent share one position, so
    // three QChars end at 2.
    QTest::newRow("combining accent") << QString("e") + QChar(0x0301) + "x"
                                      << QStringList {QString("e") + QChar(0x0301) + "x"} << 2;
    // The two halves of a surrogate pair also share one position and must never be split.
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U0001F600x")
                                    << QStringList {QString::fromUcs4(U"\U0001F600x")} << 2;
}

void TestTextDocument::positions()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    QFETCH(int, lastPosition);
    VyTextDocument doc;
    // The spy must exist before the text is set, or it would miss the signal.
    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    doc.setPlainText(text);
    // The namespace is needed because the local variable of the same name hides the function.
    QCOMPARE(VyTextTest::paragraphs(doc), paragraphs);
    QCOMPARE(doc.lastPosition(), lastPosition);
    // Replacing the whole text signals once, however many paragraphs it makes.
    QCOMPARE(causes(spy), QList<int> {35});
    QVERIFY(doc.isModified());
    // Each paragraph ends at its start plus its size.
    int start = 0;
    for (int i = 0; i < doc.blockCount(); ++i) {
        const VyTextBlock *block = doc.block(i);
        QCOMPARE(doc.positionOf(block, 0), start);
        // An offset past the paragraph's end is cut back to its size, so 1000 gives the position
        // of the paragraph's end.
        QCOMPARE(doc.positionOf(block, 1000), start + block->size());
        // The extra one is the position of the break between two paragraphs.
        start += block->size() + 1;
    }
    QCOMPARE(doc.positionOf(nullptr, 0), -1);
}

void TestTextDocument::longClusters()
{
    // A letter with 300 combining accents: 601 bytes of UTF-8 in one
    // grapheme cluster, split at code points into fragments of at most 255.
    QString cluster = "a";
    for (int i = 0; i < 300; ++i)
        cluster += QChar(0x0301);
    VyTextDocument doc;
    doc.setPlainText("x" + cluster + "y");
    const VyTextBlock *block = doc.block(0);
    QCOMPARE(block->text(), "x" + cluster + "y");
    // The letter and 127 accents fill 255 bytes, the next 127 accents take 254 and the last 46
    // take 92. That is three fragments, and x and y add one each.
    QCOMPARE(block->size(), 2 + 3);
    for (const VyTextFragment *fragment : block->fragments())
        QVERIFY(fragment->text().toUtf8().size() <= 255);

    VyTextDocument copy;
    copy.fromByteArray(doc.toByteArray(), {});
    QCOMPARE(copy.toPlainText(), doc.toPlainText());
    // The division into fragments must survive saving and loading, as positions count fragments
    // and would shift otherwise.
    QCOMPARE(copy.block(0)->size(), block->size());
}

void TestTextDocument::locateAndIterate()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd");
    // Position 2 is the end of "ab", where no character stands. The last argument decides whether
    // such a position counts as found. If it does, the paragraph and offset are filled in but the
    // fragment stays null.
    VyTextPositionInfo info = doc.locate(2, true, true, false, false, false);
    QVERIFY(!info.found);
    info = doc.locate(2, true, true, false, false, true);
    QVERIFY(info.found);
    QCOMPARE(info.blockIndex, 0);
    QCOMPARE(info.offset, 2);
    QVERIFY(!info.fragment);
    info = doc.locate(4, true, true, false, false, true);
    QCOMPARE(info.blockIndex, 1);
    QCOMPARE(info.fragment->text(), QString("d"));
    // The last valid position is 5, so 6 is refused, and so are negative positions.
    QVERIFY(!doc.locate(6, true, false, false, false, true).found);
    QVERIFY(!doc.locate(-1, true, false, false, false, true).found);
    // Lines exist only after a layout.
    QVERIFY(!doc.locate(0, true, true, true, false, true).found);
    doc.updateLayout(true);
    info = doc.locate(5, true, true, true, true, true);
    QVERIFY(info.found);
    // The line index counts through the whole document: the second paragraph's one line has index
    // 1, not 0.
    QCOMPARE(info.globalLineIndex, 1);
    QCOMPARE(info.runIndex, 0);

    QStringList visited;
    // Both ends of the range are included. At a paragraph's end the current fragment is null,
    // which the loop writes as a bar, and that includes position 5 after the last paragraph.
    VyTextDocument::PositionIterator all(&doc, 0, 5, 0);
    while (all.next())
        visited.append(all.currentFragment() ? all.currentFragment()->text() : "|");
    QCOMPARE(visited, QStringList({"a", "b", "|", "c", "d", "|"}));
    visited.clear();
    // With 1 as the last argument the iterator skips paragraph ends, so the fragment can be used
    // without a null check.
    VyTextDocument::PositionIterator fragmentsOnly(&doc, 1, 3, 1);
    QVERIFY(fragmentsOnly.hasNext());
    while (fragmentsOnly.next())
        visited.append(fragmentsOnly.currentFragment()->text());
    QCOMPARE(visited, QStringList({"b", "c"}));
    // A range that ends before it starts, or that reaches beyond the document, makes the iterator
    // invalid. It is not cut to fit.
    QVERIFY(!VyTextDocument::PositionIterator(&doc, 3, 2, 0).isValid());
    QVERIFY(!VyTextDocument::PositionIterator(&doc, 0, 9, 0).isValid());
}

void TestTextDocument::readingText()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd\nef");
    QCOMPARE(doc.toPlainText(), QString("ab\ncd\nef"));
    // The range includes both ends and gives a break as a newline: b at 1, the break at 2, c at 3
    // and d at 4.
    QCOMPARE(doc.text(1, 4), QString("b\ncd"));
    QCOMPARE(doc.text(2, 2), QString("\n"));
    // The last position is the end of the last paragraph and adds no newline of its own.
    QCOMPARE(doc.text(0, doc.lastPosition()), QString("ab\ncd\nef"));
    QCOMPARE(doc.text(3, 2), QString());
    // A range reaching past the document gives an empty string, not the part that exists.
    QCOMPARE(doc.text(0, 99), QString());
    // Here the ends are given as a paragraph and a fragment index each: from b in paragraph 0 to e
    // in paragraph 2.
    QCOMPARE(doc.textOfRange(0, 1, 2, 0), QString("b\ncd\ne"));
    // Unlike text(), this cuts indexes that are out of range back to the document.
    QCOMPARE(doc.textOfRange(-3, 0, 9, 9), QString("ab\ncd\nef"));
    QCOMPARE(doc.textOfRange(1, 0, 0, 0), QString());
    const VyTextBlock *block = doc.block(2);
    // The two calls read the same fragments, this one backwards and the next one forwards.
    QCOMPARE(block->textOfFragments(0, 1, true, false), QString("fe"));
    QCOMPARE(block->textOfFragments(0, 1, false, true), QString("ef"));
}

void TestTextDocument::insertText()
{
    VyTextDocument doc;
    doc.setPlainText("AB");
    VyTextBlockFormat original;
    original.setAlignment(1);
    original.setLineSpacing(1.5);
    doc.block(0)->setBlockFormat(original);
    VyTextCharFormat own = doc.block(0)->charFormat();
    // This changes the format of the paragraph itself. The characters A and B keep their own
    // format, as the check on B further down shows.
    own.setSize(20);
    doc.block(0)->setCharFormat(own);

    VyTextCharFormat inserted = format("DejaVuSans", 9);
    VyTextBlockFormat given;
    given.setAlignment(2);
    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    const int end = doc.insertText(1, "x\ny\nz", inserted, given);
    QCOMPARE(paragraphs(doc), QStringList({"Ax", "y", "zB"}));
    // The result is the position after the inserted text: five positions added at 1 give 6, which
    // is just before B.
    QCOMPARE(end, 6);
    QCOMPARE(causes(spy), QList<int> {33});
    // The first and last paragraphs both come from the split one and keep its alignment 1. The new
    // paragraph between them takes the given alignment 2.
    QCOMPARE(doc.block(0)->blockFormat().alignment(), 1);
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 2);
    QCOMPARE(doc.block(1)->charFormat(), inserted);
    QCOMPARE(doc.block(2)->blockFormat().alignment(), 1);
    QCOMPARE(doc.block(2)->blockFormat().lineSpacing(), 1.5);
    // The last paragraph also inherits the split paragraph's own character format.
    QCOMPARE(doc.block(2)->charFormat().size(), 20.0);
    QCOMPARE(doc.block(0)->fragments().at(1)->charFormat(), inserted);
    QCOMPARE(doc.block(2)->fragments().at(1)->charFormat(), doc.defaultCharFormat());
    // Words and breaks are marked again.
    QVERIFY(doc.block(2)->fragments().at(0)->hasFlag(VyTextFragment::InWord));

    // Failures change nothing and say nothing.
    spy.clear();
    // When nothing is inserted, the position comes back unchanged, even an invalid one.
    QCOMPARE(doc.insertText(-1, "q", inserted, given), -1);
    QCOMPARE(doc.insertText(99, "q", inserted, given), 99);
    QCOMPARE(doc.insertText(2, "", inserted, given), 2);
    QCOMPARE(spy.count(), 0);
}

void TestTextDocument::insertLineBreak()
{
    VyTextDocument doc;
    doc.setPlainText("AB");
    VyTextBlockFormat original;
    original.setAlignment(1);
    doc.block(0)->setBlockFormat(original);
    const VyTextCharFormat charFormat = format("DejaVuSerif", 14);
    VyTextBlockFormat given;
    given.setAlignment(2);

    // At the end: a new empty paragraph with the given formats.
    QCOMPARE(doc.insertText(2, "\n", charFormat, given), 3);
    QCOMPARE(paragraphs(doc), QStringList({"AB", ""}));
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 2);
    QCOMPARE(doc.block(1)->charFormat(), charFormat);

    // In the middle: B keeps the paragraph formats of AB.
    doc.setPlainText("AB");
    // Setting the text built the paragraph anew, so the format has to be given again.
    doc.block(0)->setBlockFormat(original);
    QCOMPARE(doc.insertText(1, "\n", charFormat, given), 2);
    QCOMPARE(paragraphs(doc), QStringList({"A", "B"}));
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 1);
    QCOMPARE(doc.block(0)->blockFormat().alignment(), 1);
}

void TestTextDocument::insertDocument()
{
    VyTextDocument other;
    other.setPlainText("12\n34");
    other.setFontSize(20, 0, 1);
    VyTextDocument doc;
    doc.setPlainText("ab");
    // "12\n34" takes five positions, so inserting at 1 ends at 6, before b.
    QCOMPARE(doc.insertDocument(1, &other), 6);
    QCOMPARE(paragraphs(doc), QStringList({"a12", "34b"}));
    QCOMPARE(doc.block(0)->fragments().at(1)->charFormat().size(), 20.0);
    QCOMPARE(doc.block(1)->fragments().at(0)->charFormat().size(), 12.0);

    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    VyTextDocument empty;
    // An empty document, an invalid position and a null document each leave the text alone, return
    // the position they were given and emit nothing.
    QCOMPARE(doc.insertDocument(1, &empty), 1);
    QCOMPARE(doc.insertDocument(-1, &other), -1);
    QCOMPARE(doc.insertDocument(1, nullptr), 1);
    QCOMPARE(spy.count(), 0);

    // Into itself: a copy of itself.
    QCOMPARE(doc.insertDocument(doc.lastPosition(), &doc), 14);
    QCOMPARE(doc.toPlainText(), QString("a12\n34ba12\n34b"));
}

void TestTextDocument::removeAndClear()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd");
    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    // Position 2 is the break, and removing it joins the two paragraphs.
    QVERIFY(doc.remove(2, 2));
    QCOMPARE(paragraphs(doc), QStringList({"abcd"}));
    QCOMPARE(causes(spy), QList<int> {2});

    doc.setPlainText("ab\ncd");
    spy.clear();
    // The last position is the end of the final paragraph, which can't be removed. Such a range is
    // refused as a whole, and emptying a document is the task of clear().
    QVERIFY(!doc.remove(0, doc.lastPosition()));
    QVERIFY(!doc.remove(3, 1));
    QCOMPARE(paragraphs(doc), QStringList({"ab", "cd"}));
    QCOMPARE(spy.count(), 0);

    // The range covers b, the break and c, so what is left of both paragraphs is joined.
    QVERIFY(doc.remove(1, 3));
    QCOMPARE(paragraphs(doc), QStringList({"ad"}));

    // Clearing keeps the first character's format as the paragraph's own.
    doc.setPlainText("ab\ncd");
    doc.setFontSize(20, 0, 0);
    spy.clear();
    QVERIFY(doc.clear());
    QCOMPARE(paragraphs(doc), QStringList({""}));
    QCOMPARE(doc.block(0)->charFormat().size(), 20.0);
    // One call of clear() signals twice, so a listener must cope with being told more than once.
    QCOMPARE(causes(spy), QList<int>({2, 2}));
    QVERIFY(doc.clear());
}

void TestTextDocument::removeLineBreaks()
{
    VyTextDocument doc;
    doc.setPlainText("a\nb\nc");
    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    doc.removeLineBreaks(0, doc.lastPosition(), 0);
    QCOMPARE(paragraphs(doc), QStringList({"abc"}));
    // Two breaks are removed but three signals arrive, so their number does not tell how many
    // breaks went.
    QCOMPARE(causes(spy), QList<int>({2, 2, 2}));

    doc.setPlainText("a\nb\nc");
    spy.clear();
    doc.removeLineBreaks(0, doc.lastPosition(), 1);
    // Position 2 is the letter b. A range without a break in it changes nothing.
    doc.removeLineBreaks(2, 2, 0);
    QCOMPARE(paragraphs(doc), QStringList({"a", "b", "c"}));
    // The range holds the break at 1 but not the one at 3, so just the first two paragraphs are
    // joined.
    doc.removeLineBreaks(1, 2, 0);
    QCOMPARE(paragraphs(doc), QStringList({"ab", "c"}));
}

void TestTextDocument::characterRanges()
{
    VyTextDocument doc;
    doc.setPlainText("abcd");
    doc.setOpacity(0.5, 0, 1);
    doc.setColor(QColor(255, 0, 0), 1, 2);
    // This refers to the paragraph's own list, so the checks below see each later change without
    // fetching it again.
    const VyTextFragmentList &f = doc.block(0)->fragments();
    // The two ranges overlap at b, which must have both the colour and the opacity. Setting the
    // one must not reset the other.
    QCOMPARE(f.at(1)->charFormat().rgb(), QColor(255, 0, 0));
    QVERIFY(qAbs(f.at(1)->charFormat().opacity() - 0.5) < 0.01);
    QCOMPARE(f.at(2)->charFormat().opacity(), 1.0);
    QCOMPARE(f.at(0)->charFormat().rgb(), QColor(Qt::black));
    // The other order for c: it is red already and must stay red when its opacity is set.
    doc.setOpacity(0.25, 2, 2);
    QCOMPARE(f.at(2)->charFormat().rgb(), QColor(255, 0, 0));

    doc.setCharacterSpacing(0.1, 0, 0);
    QCOMPARE(f.at(0)->charFormat().characterSpacing(), 0.1);
    // The spacing must also reach the glyphs of the fragment, not just its format.
    QCOMPARE(f.at(0)->glyphInfos().last().spacing, 0.1);

    // Bold through the face; other styles as flags.
    doc.setStyle(VyTextCharFormat::Bold, true, 0, 1);
    QCOMPARE(f.at(0)->charFormat().faceHandle(), face("LiberationSans-Bold"));
    QVERIFY(f.at(0)->charFormat().hasFlag(VyTextCharFormat::Bold));
    doc.setStyle(VyTextCharFormat::Subscript, true, 3, 3);
    QVERIFY(f.at(3)->charFormat().hasFlag(VyTextCharFormat::Subscript));

    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    // A null face is ignored without a signal, so characters are never left without a face.
    doc.setFontFace(nullptr, 0, 3);
    QCOMPARE(spy.count(), 0);
    doc.setFontFace(face("DejaVuSans"), 0, 0);
    QCOMPARE(f.at(0)->charFormat().faceHandle(), face("DejaVuSans"));
    // An unresolved range still marks the document and signals.
    doc.setFontSize(30, 50, 60);
    QCOMPARE(causes(spy), QList<int>({32, 32}));

    doc.setCharFormatAll(format("DejaVuSerif", 8));
    QCOMPARE(f.at(3)->charFormat().size(), 8.0);
    QCOMPARE(doc.block(0)->charFormat(), doc.defaultCharFormat());
}

void TestTextDocument::separatorCarriesNextFormat()
{
    // a b | (empty) | c d: positions 0 1 [2] [3] 4 5 [6].
    VyTextDocument doc;
    doc.setPlainText("ab\n\ncd");
    // The range covers b and the break after it. The break stands for the paragraph that follows,
    // so the empty one gets size 20 while "cd" is not reached.
    doc.setFontSize(20, 1, 2);
    QCOMPARE(doc.block(1)->charFormat().size(), 20.0);
    QCOMPARE(doc.block(2)->charFormat().size(), 12.0);
    // Both breaks are in this range, so the formats of both following paragraphs change.
    doc.setFontSize(22, 1, 3);
    QCOMPARE(doc.block(1)->charFormat().size(), 22.0);
    QCOMPARE(doc.block(2)->charFormat().size(), 22.0);
    // The end of the last paragraph has no paragraph after it.
    doc.setFontSize(9, 6, 6);
    QCOMPARE(doc.block(2)->charFormat().size(), 22.0);
}

void TestTextDocument::paragraphRanges()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd\nef");
    QSignalSpy spy(&doc, &VyTextDocument::sContentsChanged);
    // An end one less than the start is an empty range, as for a caret without a selection. The
    // paragraph holding position 4 is still formatted.
    doc.setAlignment(2, 4, 3);
    QCOMPARE(doc.block(0)->blockFormat().alignment(), 0);
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 2);
    QCOMPARE(doc.block(2)->blockFormat().alignment(), 0);
    // From 1 to 7 touches all three paragraphs, and a paragraph touched in part is formatted
    // whole.
    doc.setLineSpacing(2.0, 1, 7);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(doc.block(i)->blockFormat().lineSpacing(), 2.0);
    QCOMPARE(causes(spy), QList<int>({32, 32}));

    spy.clear();
    // These are refused without a signal: an end more than one before the start, an end beyond the
    // document, and a negative start.
    doc.setAlignment(1, 5, 3);
    doc.setAlignment(1, 0, 99);
    doc.setAlignment(1, -1, -2);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 2);

    doc.setBlockFormatAll(VyTextBlockFormat());
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 0);
}

void TestTextDocument::tabStopDistance()
{
    VyTextDocument doc;
    QSignalSpy spy(&doc, &VyTextDocument::sTabStopDistanceChanged);
    // Negative distances are raised to zero.
    doc.setTabStopDistance(-5);
    QCOMPARE(doc.tabStopDistance(), 0.0);
    doc.setTabStopDistance(-5);
    doc.setTabStopDistance(0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toDouble(), 0.0);

    QSignalSpy align(&doc, &VyTextDocument::sVerticalTextAligmentChanged);
    doc.setVerticalTextAlignment(VyTextAlignCentre);
    // Setting the same alignment again emits nothing.
    doc.setVerticalTextAlignment(VyTextAlignCentre);
    QCOMPARE(align.count(), 1);

    // In this size mode the given size is ignored, and the document keeps its first one, 100 by
    // 100.
    doc.setSizeMode(1);
    doc.setSizePt(QSizeF(5, 5));
    QCOMPARE(doc.sizePt(), QSizeF(100, 100));
}

void TestTextDocument::interning()
{
    VyTextDocument doc;
    doc.setPlainText("abc\ndef");
    // Equal formats made apart: three records.
    doc.setFontSize(12.001, 0, 0);
    // Sizes this close compare as equal, yet each call makes a record of its own. Sharing merges
    // by value, and afterwards comparing the record ids is enough.
    doc.setFontSize(12.004, 4, 4);
    const VyTextFragmentList &first = doc.block(0)->fragments();
    QVERIFY(first.at(0)->charFormat().recordId() != first.at(1)->charFormat().recordId());
    QHash<const void *, VyTextCharFormat> table;
    doc.shareCharFormats(&table);
    QCOMPARE(table.size(), 1);
    QCOMPARE(first.at(0)->charFormat().recordId(), first.at(1)->charFormat().recordId());
    QCOMPARE(doc.block(1)->fragments().at(0)->charFormat().recordId(), first.at(0)->charFormat().recordId());
    // The paragraph's own format takes part in the sharing, not just the formats of its
    // characters.
    QCOMPARE(doc.block(0)->charFormat().recordId(), first.at(0)->charFormat().recordId());

    // The empty range at 0 sets the first paragraph to the alignment it already has. Sharing must
    // leave both paragraphs with one record.
    doc.setAlignment(0, 0, -1);
    QHash<const void *, VyTextBlockFormat> blocks;
    doc.shareBlockFormats(&blocks);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(doc.block(0)->blockFormat().recordId(), doc.block(1)->blockFormat().recordId());
}

void TestTextDocument::defaultFaceWithoutArial()
{
    // Without Arial or its stand-in, new text takes the standard Helvetica.
    VyFTLibrary::instance()->shutdown();
    VyFTFontScanSources dejaVuOnly;
    dejaVuOnly.folders = QStringList {QStringLiteral("/usr/share/fonts/truetype/dejavu")};
    VyFTLibrary::instance()->init(nullptr, dejaVuOnly);
    {
        // The inner block destroys the document before the library is shut down, so no face handle
        // outlives the library.
        VyTextDocument doc;
        const VyFTFaceHandle *face = doc.defaultCharFormat().faceHandle();
        QVERIFY(face);
        QCOMPARE(face->standardIndex(), 4);
    }
    VyFTLibrary::instance()->shutdown();
    // The library is shared by the whole program, so the usual fonts must be loaded again. The
    // check below confirms that new documents find them.
    VyFTLibrary::instance()->init(nullptr, sources());
    QCOMPARE(VyTextDocument().defaultCharFormat().faceHandle()->face()->familyName(), QString("Liberation Sans"));
}

QTEST_MAIN(TestTextDocument)
#include "tst_textdocument.moc"
