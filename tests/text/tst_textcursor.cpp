// The text cursor: moves with the remembered column, editing at the caret,
// formatting of the selection, the typing format and the whole document,
// the selection summary, caret and selection geometry, clipboard and undo.
#include "TextTestUtil.h"

#include "VyTextCursor.h"

#include "VyFTFontMetrics.h"

#include <QSignalSpy>
#include <QtTest>

using namespace VyTextTest;

namespace {

// "abc def ghi" wrapped after each word, then "xyz".
void wrapped(VyTextDocument &p_doc)
{
    // The caret positions here are a, b, c at 0 to 2, the space at 3, def from 4, the space at 7,
    // ghi from 8, the paragraph break at 11 and xyz from 12. The document ends at 15.
    p_doc.setPlainText("abc def ghi\nxyz");
    p_doc.setCharFormatAll(format("LiberationMono", 10));
    // Six characters of a monospaced face at 10 pt: 36 pt.
    p_doc.setSizePt(QSizeF(37, 200));
    // The layout must run after the text, format and width are set. "abc def" would need seven
    // characters, 42 pt, which is more than 37, so each word gets a line of its own.
    p_doc.updateLayout(true);
}

} // namespace

// Qt Test runs the private slots as test functions. Each test builds its own document and cursor,
// so no text or caret state passes from one test to the next.
class TestTextCursor : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test and cleanupTestCase() once after the last.
    // Neither counts as a test of its own.
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void characterMoves();
    void lineMoves();
    void verticalMovesKeepColumn();
    void wordMoves();
    void paragraphAndDocumentMoves();
    void invalidCursor();
    void editing();
    void removeLineBreaksKeepsCaretInside();
    void typingFormat();
    void formattingSelection();
    void wholeDocument();
    void selectionSummary();
    void caretAndSelectionShape();
    void clipboardAndUndo();
};

// In "ab\ncd" the paragraph break takes a position like a character: a 0, b 1, break 2, c 3, d 4,
// and 5 is the end of the document.
void TestTextCursor::characterMoves()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd");
    VyTextCursor cursor(&doc);
    // A new cursor has no valid position, so the moves below need this call first.
    QVERIFY(cursor.setPosition(0, false));
    QSignalSpy spy(&cursor, &VyTextCursor::changed);
    QVERIFY(!cursor.movePosition(VyTextCursor::Left, false));
    QVERIFY(cursor.setPosition(5, false));
    QVERIFY(!cursor.movePosition(VyTextCursor::Right, false));
    // The one signal comes from setPosition(5). The refused moves at both document ends emit
    // nothing.
    QCOMPARE(spy.count(), 1);
    QVERIFY(!cursor.setPosition(6, false));

    // Left from a paragraph's start: the previous paragraph's end.
    cursor.setPosition(3, false);
    QVERIFY(cursor.movePosition(VyTextCursor::Left, false));
    QCOMPARE(cursor.position(), 2);
    // Two steps from 2 pass over the break and over c and reach 4. The anchor stays at 2 because
    // the second argument is true.
    QVERIFY(cursor.movePosition(VyTextCursor::NextCharacter, true, 2));
    QCOMPARE(cursor.position(), 4);
    QCOMPARE(cursor.anchor(), 2);
    QVERIFY(cursor.hasSelection());
    // NoMove leaves the caret at 4 but still applies the anchor argument, so with false it drops
    // the selection and reports success.
    QVERIFY(cursor.movePosition(VyTextCursor::NoMove, false));
    QVERIFY(!cursor.hasSelection());
    // A negative count is refused, while a count of zero succeeds without moving.
    QVERIFY(!cursor.movePosition(VyTextCursor::Right, false, -1));
    QVERIFY(cursor.movePosition(VyTextCursor::Right, false, 0));
    QCOMPARE(cursor.position(), 4);
    // Earlier emissions must go first, as spy.first() below reads the oldest one. The signal then
    // holds the state before the move, 4 and 4, followed by the state after it, 3 and 3.
    spy.clear();
    cursor.movePosition(VyTextCursor::Left, false);
    QCOMPARE(spy.first(), QList<QVariant>({4, 4, 3, 3}));
}

void TestTextCursor::lineMoves()
{
    VyTextDocument doc;
    wrapped(doc);
    QCOMPARE(lineStarts(doc.block(0)), QList<int>({0, 4, 8}));
    VyTextCursor cursor(&doc);
    cursor.setPosition(1, false);
    // On a wrapped line: before the space at the wrap.
    QVERIFY(cursor.movePosition(VyTextCursor::EndOfLine, false));
    // 3 is the position before the space. The position after that space, 4, already belongs to the
    // next line, so the end of a wrapped line must stop one short of it.
    QCOMPARE(cursor.position(), 3);
    QVERIFY(cursor.movePosition(VyTextCursor::StartOfNextLine, false));
    QCOMPARE(cursor.position(), 4);
    // On the paragraph's last line: after its last character.
    cursor.setPosition(9, false);
    QVERIFY(cursor.movePosition(VyTextCursor::EndOfLine, false));
    QCOMPARE(cursor.position(), 11);
    QVERIFY(cursor.movePosition(VyTextCursor::StartOfLine, false));
    QCOMPARE(cursor.position(), 8);
    // The count repeats the move line by line: from 8 to 4, then to 0.
    QVERIFY(cursor.movePosition(VyTextCursor::StartOfPreviousLine, false, 2));
    QCOMPARE(cursor.position(), 0);
    QVERIFY(!cursor.movePosition(VyTextCursor::StartOfPreviousLine, false));
    // Selecting the line leaves out the space at the wrap, so the selection ends at 3, just where
    // EndOfLine stops.
    cursor.select(VyTextCursor::Line);
    QCOMPARE(cursor.anchor(), 0);
    QCOMPARE(cursor.position(), 3);

    // Down on the last line fails.
    cursor.setPosition(doc.lastPosition(), false);
    // The caret is at 15, at the end of xyz, the last line of the document. Both moves fail
    // instead of jumping to some nearby position.
    QVERIFY(!cursor.movePosition(VyTextCursor::Down, false));
    QVERIFY(!cursor.movePosition(VyTextCursor::StartOfNextLine, false));
}

// The lines start at 0, 9 and 12. The middle one has just two characters, so a caret coming from
// column 6 can't keep its column there and must remember it.
void TestTextCursor::verticalMovesKeepColumn()
{
    VyTextDocument doc;
    doc.setPlainText("abcdefgh\nab\nabcdefgh");
    // With a monospaced face, equal character counts give equal horizontal offsets, so the
    // expected positions can be worked out by counting characters.
    doc.setCharFormatAll(format("LiberationMono", 10));
    // Up and Down work on laid out lines, so the layout has to exist before the first move.
    doc.updateLayout(true);
    VyTextCursor cursor(&doc);
    cursor.setPosition(6, false);
    QVERIFY(cursor.movePosition(VyTextCursor::Down, false));
    // Column 6 doesn't exist in "ab", so the caret stops at that paragraph's end, 9 + 2 = 11.
    QCOMPARE(cursor.position(), 11);
    QVERIFY(cursor.movePosition(VyTextCursor::Down, false));
    // The column the moves started from.
    QCOMPARE(cursor.position(), 12 + 6);
    // Two steps up cross the short line again within a single call, and column 6 must survive that
    // too.
    QVERIFY(cursor.movePosition(VyTextCursor::Up, false, 2));
    QCOMPARE(cursor.position(), 6);

    // A move to the right forgets the column.
    cursor.setPosition(6, false);
    QVERIFY(cursor.movePosition(VyTextCursor::Down, false));
    // Left goes from 11 to 10, which makes column 1 the new one to remember. The next Down
    // therefore lands on 13, not on 18.
    QVERIFY(cursor.movePosition(VyTextCursor::Left, false));
    QVERIFY(cursor.movePosition(VyTextCursor::Down, false));
    QCOMPARE(cursor.position(), 12 + 1);
    // Right goes from 13 to 14, column 2. Up then reaches 11, the end of the short line.
    QVERIFY(cursor.movePosition(VyTextCursor::Right, false));
    QVERIFY(cursor.movePosition(VyTextCursor::Up, false));
    QCOMPARE(cursor.position(), 9 + 2);
}

// In "one two\nthree" the words start at 0, 4 and 8. The space is at 3, the paragraph break at 7
// and the end of the document at 13.
void TestTextCursor::wordMoves()
{
    VyTextDocument doc;
    doc.setPlainText("one two\nthree");
    VyTextCursor cursor(&doc);
    // On a space and at a paragraph's end there is no word.
    cursor.setPosition(3, false);
    QVERIFY(!cursor.movePosition(VyTextCursor::StartOfWord, false));
    // Without a word at the caret, selecting one must leave nothing selected, not the neighbouring
    // word.
    cursor.select(VyTextCursor::Word);
    QVERIFY(!cursor.hasSelection());
    cursor.setPosition(7, false);
    QVERIFY(!cursor.movePosition(VyTextCursor::EndOfWord, false));

    cursor.setPosition(5, false);
    cursor.select(VyTextCursor::Word);
    QCOMPARE(cursor.anchor(), 4);
    QCOMPARE(cursor.position(), 7);
    cursor.setPosition(1, false);
    // From inside "one" the first step reaches 4 and the second crosses the paragraph break to 8.
    // No word follows "three", so the next call fails.
    QVERIFY(cursor.movePosition(VyTextCursor::NextWord, false, 2));
    QCOMPARE(cursor.position(), 8);
    QVERIFY(!cursor.movePosition(VyTextCursor::NextWord, false));
    cursor.setPosition(10, false);
    // Inside a word the first step back goes to that word's own start, 10 to 8. From a word's
    // start it goes to the word before, 8 to 4, even across paragraphs.
    QVERIFY(cursor.movePosition(VyTextCursor::PreviousWord, false));
    QCOMPARE(cursor.position(), 8);
    QVERIFY(cursor.movePosition(VyTextCursor::PreviousWord, false));
    QCOMPARE(cursor.position(), 4);
    // Inside the first word: to its start, then nothing more.
    cursor.setPosition(2, false);
    QVERIFY(cursor.movePosition(VyTextCursor::PreviousWord, false));
    QCOMPARE(cursor.position(), 0);
    QVERIFY(!cursor.movePosition(VyTextCursor::PreviousWord, false));
}

// The paragraphs of "ab\ncd\nef" start at 0, 3 and 6, and their ends are at 2, 5 and 8.
void TestTextCursor::paragraphAndDocumentMoves()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd\nef");
    VyTextCursor cursor(&doc);
    cursor.setPosition(4, false);
    QVERIFY(cursor.movePosition(VyTextCursor::StartOfParagraph, false));
    QCOMPARE(cursor.position(), 3);
    QVERIFY(cursor.movePosition(VyTextCursor::EndOfParagraph, false));
    QCOMPARE(cursor.position(), 5);
    QVERIFY(cursor.movePosition(VyTextCursor::NextParagraph, false));
    QCOMPARE(cursor.position(), 6);
    QVERIFY(!cursor.movePosition(VyTextCursor::NextParagraph, false));
    // The two steps go from 6 to 3 and then to 0.
    QVERIFY(cursor.movePosition(VyTextCursor::PreviousParagraph, false, 2));
    QCOMPARE(cursor.position(), 0);
    // A selected paragraph ends before its break, so the selection runs from 0 to 2 and does not
    // reach 3.
    cursor.select(VyTextCursor::Paragraph);
    QCOMPARE(cursor.position(), 2);
    cursor.select(VyTextCursor::Document);
    QCOMPARE(cursor.anchor(), 0);
    QCOMPARE(cursor.position(), 8);
}

void TestTextCursor::invalidCursor()
{
    VyTextDocument doc;
    doc.setPlainText("ab");
    VyTextCursor cursor(&doc);
    // A cursor is invalid until it gets a position. Until then moves fail and insertText() leaves
    // the document as it is.
    QVERIFY(!cursor.isValid());
    QVERIFY(!cursor.movePosition(VyTextCursor::Right, false));
    cursor.insertText("x");
    QCOMPARE(doc.toPlainText(), QString("ab"));
    // Only the document ends need no valid cursor.
    QVERIFY(cursor.movePosition(VyTextCursor::EndOfDocument, false));
    QCOMPARE(cursor.position(), 2);

    QSignalSpy spy(&cursor, &VyTextCursor::changed);
    QVERIFY(cursor.setPosition(-1, false));
    // The state before the call is 2 and 2. Afterwards one of the two values is -1, which is
    // enough to make the cursor invalid.
    QCOMPARE(spy.first(), QList<QVariant>({2, 2, 2, -1}));
    QVERIFY(!cursor.isValid());
    // Making an invalid cursor invalid again succeeds but changes nothing, so there is no second
    // signal.
    QVERIFY(cursor.setPosition(-1, false));
    QCOMPARE(spy.count(), 1);
    QVERIFY(cursor.movePosition(VyTextCursor::StartOfDocument, false));
    QVERIFY(cursor.movePosition(VyTextCursor::Invalidate, false));
    QCOMPARE(cursor.position(), -1);
}

void TestTextCursor::editing()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd");
    VyTextCursor cursor(&doc);
    cursor.setPosition(0, false);
    // Nothing stands before position 0, so Backspace leaves the text alone.
    cursor.deletePrevious();
    QCOMPARE(doc.toPlainText(), QString("ab\ncd"));
    // Backspace at a paragraph's start joins it with the previous one.
    cursor.setPosition(3, false);
    // Backspace removes the break at 2. The caret ends up at the join, between b and c, and
    // deleteNext() then takes c.
    cursor.deletePrevious();
    QCOMPARE(paragraphs(doc), QStringList({"abcd"}));
    QCOMPARE(cursor.position(), 2);
    cursor.deleteNext();
    QCOMPARE(doc.toPlainText(), QString("abd"));
    cursor.insertText("XY");
    QCOMPARE(doc.toPlainText(), QString("abXYd"));
    QCOMPARE(cursor.position(), 4);
    // The break takes position 4, which puts the caret at 5, the start of the new paragraph.
    cursor.insertParagraphBreak();
    QCOMPARE(paragraphs(doc), QStringList({"abXY", "d"}));
    QCOMPARE(cursor.position(), 5);
    // Typing over a selection replaces it.
    cursor.setPosition(1, false);
    // The selection from 1 to 3 covers b and X. The character at the later end, Y at 3, is not
    // part of it.
    cursor.setPosition(3, true);
    cursor.insertText("-");
    QCOMPARE(paragraphs(doc), QStringList({"a-Y", "d"}));
    cursor.setPosition(0, false);
    cursor.setPosition(2, true);
    // With a selection, deleteNext() removes just the selected "a-" and no further character.
    cursor.deleteNext();
    QCOMPARE(paragraphs(doc), QStringList({"Y", "d"}));

    VyTextDocument other;
    other.setPlainText("1\n2");
    cursor.setPosition(1, false);
    // "1\n2" takes three positions, so the caret moves from 1 to 4, right after the inserted text.
    // The break before d stays.
    cursor.insertDocument(&other);
    QCOMPARE(paragraphs(doc), QStringList({"Y1", "2", "d"}));
    QCOMPARE(cursor.position(), 4);
}

void TestTextCursor::removeLineBreaksKeepsCaretInside()
{
    VyTextDocument doc;
    doc.setPlainText("a\nb\nc");
    VyTextCursor cursor(&doc);
    cursor.setPosition(5, false);
    // Without a selection the whole document is worked on. Two breaks go, the end moves from 5 to
    // 3, and the caret and anchor must follow or they would lie outside the text.
    cursor.removeLineBreaks(0);
    QCOMPARE(doc.toPlainText(), QString("abc"));
    QCOMPARE(cursor.position(), 3);
    QCOMPARE(cursor.anchor(), 3);
    QVERIFY(cursor.movePosition(VyTextCursor::Left, false));

    doc.setPlainText("a\nb\nc");
    cursor.setPosition(2, false);
    // The selection from 2 to 5 holds the break at 3 but not the one at 1. The text shrinks by one
    // position, so the caret goes from 5 to 4 while the anchor stays.
    cursor.setPosition(5, true);
    cursor.removeLineBreaks(0);
    QCOMPARE(paragraphs(doc), QStringList({"a", "bc"}));
    QCOMPARE(cursor.anchor(), 2);
    QCOMPARE(cursor.position(), 4);
}

// The document's ranges include both ends, so size 20 goes to a alone and size 30 to c alone. The
// other characters keep their size, which shows which character the typing format came from.
void TestTextCursor::typingFormat()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd");
    doc.setFontSize(20, 0, 0);
    doc.setFontSize(30, 3, 3);
    VyTextCursor cursor(&doc);
    cursor.setPosition(1, false);
    // In the middle of a paragraph the character before the caret counts, here a.
    QCOMPARE(cursor.charFormat().size(), 20.0);
    // At a paragraph's start: its first character.
    cursor.setPosition(3, false);
    QCOMPARE(cursor.charFormat().size(), 30.0);
    // Selecting backwards: the character at the caret.
    cursor.setPosition(5, false);
    cursor.setPosition(3, true);
    QCOMPARE(cursor.charFormat().size(), 30.0);
    cursor.setPosition(1, false);
    // Selecting forwards from 1 to 4 takes the character before the caret, c at 3, and not the
    // first selected one.
    cursor.setPosition(4, true);
    QCOMPARE(cursor.charFormat().size(), 30.0);

    // Bold without a selection changes only what is typed next.
    cursor.setPosition(2, false);
    // The new style is kept by the cursor until text is inserted. The b before the caret must keep
    // its plain face, while the inserted B gets both the bold face and the Bold flag.
    cursor.setStyleFlag(VyTextCharFormat::Bold, true, false);
    QCOMPARE(doc.block(0)->fragments().at(1)->charFormat().faceHandle(), face("LiberationSans"));
    QCOMPARE(cursor.charFormat().faceHandle(), face("LiberationSans-Bold"));
    cursor.insertText("B");
    QCOMPARE(doc.block(0)->fragments().at(2)->charFormat().faceHandle(), face("LiberationSans-Bold"));
    QVERIFY(doc.block(0)->fragments().at(2)->charFormat().hasFlag(VyTextCharFormat::Bold));
}

void TestTextCursor::formattingSelection()
{
    VyTextDocument doc;
    doc.setPlainText("abcd\nef");
    VyTextCursor cursor(&doc);
    cursor.setPosition(1, false);
    cursor.setPosition(3, true);
    // This copy is taken before the changes, so that the comparison further down can show that
    // formatting a selection leaves the typing format as it was.
    const VyTextCharFormat typing = cursor.charFormat();
    // The last argument chooses between the selection and the whole document. With false, just b
    // and c change, which are fragments 1 and 2.
    cursor.setFontSize(18, false);
    cursor.setColor(QColor(0, 128, 0), false);
    cursor.setStyleFlag(VyTextCharFormat::Underline, true, false);
    cursor.setFontFace(
            database()->findFaceByPostScriptName(database()->faces(), "DejaVuSerif", Qt::CaseSensitive, false), false);
    const VyTextFragmentList &f = doc.block(0)->fragments();
    QCOMPARE(f.at(0)->charFormat().size(), 12.0);
    QCOMPARE(f.at(1)->charFormat().size(), 18.0);
    QCOMPARE(f.at(2)->charFormat().rgb(), QColor(0, 128, 0));
    QVERIFY(f.at(2)->charFormat().hasFlag(VyTextCharFormat::Underline));
    QCOMPARE(f.at(2)->charFormat().faceHandle(), face("DejaVuSerif"));
    QCOMPARE(f.at(3)->charFormat().size(), 12.0);
    QCOMPARE(cursor.selectionCharFormat().size(), 18.0);
    QCOMPARE(cursor.charFormat(), typing);

    // Paragraph formats: the caret's paragraph without a selection.
    cursor.setPosition(6, false);
    cursor.setAlignment(2, false);
    cursor.setLineSpacing(1.5, false);
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 2);
    QCOMPARE(doc.block(0)->blockFormat().alignment(), 0);
    QCOMPARE(cursor.blockFormat().alignment(), 2);
    // Without a selection the summary describes the paragraph the caret is in.
    QCOMPARE(cursor.selectionBlockFormat().lineSpacing(), 1.5);
}

void TestTextCursor::wholeDocument()
{
    VyTextDocument doc;
    doc.setPlainText("ab\ncd");
    VyTextCursor cursor(&doc);
    cursor.setPosition(1, false);
    // With true the call reaches both paragraphs, although the caret is in the first and nothing
    // is selected.
    cursor.setOpacity(0.5, true);
    cursor.setCharacterSpacing(0.1, true);
    for (int b = 0; b < 2; ++b) {
        for (const VyTextFragment *fragment : doc.block(b)->fragments()) {
            // Opacity need not come back as exactly 0.5, so it is compared with a tolerance.
            QVERIFY(qAbs(fragment->charFormat().opacity() - 0.5) < 0.01);
            QCOMPARE(fragment->charFormat().characterSpacing(), 0.1);
        }
    }
    // A change to the whole document also shows in the typing format.
    QVERIFY(qAbs(cursor.charFormat().opacity() - 0.5) < 0.01);
    cursor.setAlignment(1, true);
    QCOMPARE(doc.block(0)->blockFormat().alignment(), 1);
    QCOMPARE(doc.block(1)->blockFormat().alignment(), 1);
}

void TestTextCursor::selectionSummary()
{
    VyTextDocument doc;
    doc.setPlainText("abcd");
    // This range includes position 1, so a and b get size 10. A cursor selection stops before its
    // later end, so 0 to 2 covers the same two characters.
    doc.setFontSize(10, 0, 1);
    VyTextCursor cursor(&doc);
    cursor.setPosition(0, false);
    cursor.setPosition(2, true);
    QCOMPARE(cursor.selectionCharFormat().size(), 10.0);
    QVERIFY(!cursor.selectionStyleDiffers());
    QCOMPARE(cursor.selectionBlockFormat().alignment(), 0);
    cursor.setPosition(3, true);
    // The selection now takes in c, whose size is still 12. A size of -1 stands for sizes that
    // differ.
    QCOMPARE(cursor.selectionCharFormat().size(), -1.0);

    // One family in two styles: the first character's face is kept.
    doc.setStyle(VyTextCharFormat::Bold, true, 3, 3);
    doc.setColor(Qt::red, 3, 3);
    cursor.setPosition(1, false);
    cursor.setPosition(4, true);
    QCOMPARE(cursor.selectionCharFormat().faceHandle(), face("LiberationSans"));
    QVERIFY(cursor.selectionStyleDiffers());
    QCOMPARE(cursor.selectionCharFormat().color(), QColor(Qt::black));
    // Of b, c and d just d is bold. A flag that part of the selection lacks is not reported.
    QVERIFY(!cursor.selectionCharFormat().hasFlag(VyTextCharFormat::Bold));

    // Two families: no face.
    doc.setFontFace(face("DejaVuSans"), 0, 0);
    doc.setStyle(VyTextCharFormat::Underline, true, 0, 1);
    cursor.setPosition(0, false);
    cursor.setPosition(2, true);
    QVERIFY(!cursor.selectionCharFormat().faceHandle());
    // Both a and b are underlined, so the flag is reported even though their families differ.
    QVERIFY(cursor.selectionCharFormat().hasFlag(VyTextCharFormat::Underline));

    // Paragraph formats that differ.
    doc.setPlainText("ab\ncd");
    doc.setAlignment(2, 3, 3);
    cursor.setPosition(0, false);
    cursor.setPosition(4, true);
    // Alignment differs between the paragraphs and becomes -1. Line spacing is judged separately
    // and keeps the common value, 1.0.
    QCOMPARE(cursor.selectionBlockFormat().alignment(), -1);
    QCOMPARE(cursor.selectionBlockFormat().lineSpacing(), 1.0);
}

void TestTextCursor::caretAndSelectionShape()
{
    VyTextDocument doc;
    wrapped(doc);
    VyTextCursor cursor(&doc);
    const VyTextLine *first = doc.block(0)->lines().first();
    const VyFTFontMetrics m(format("LiberationMono", 10).faceHandle(), 10);
    // The second argument selects the caret's height: with 1 it is the font's ascender minus its
    // descender, with 0 the full height of the line. The horizontal position, midway between the
    // two neighbouring fragments, is the same.
    const QLineF caret = cursor.caretLine(1, 1);
    QCOMPARE(caret.length(), m.ascender() - m.descender());
    const QRectF a = doc.block(0)->fragments().at(0)->rect();
    const QRectF b = doc.block(0)->fragments().at(1)->rect();
    QCOMPARE(caret.x1(), (a.right() + b.left()) / 2);
    QCOMPARE(cursor.caretLine(1, 0), QLineF(caret.x1(), first->rect().top(), caret.x1(), first->rect().bottom()));
    // A position outside the document gives a null line.
    QVERIFY(cursor.caretLine(99, 1).isNull());

    QList<QRectF> rects;
    QList<QPolygonF> polygons;
    cursor.selectionShape(1, 2, &rects, &polygons);
    QCOMPARE(rects.size(), 1);
    QCOMPARE(polygons.size(), 1);
    // From the first line into the third: three rectangles, one outline.
    cursor.selectionShape(9, 1, &rects, &polygons);
    QCOMPARE(rects.size(), 3);
    QCOMPARE(polygons.size(), 1);
    // The first line starts indented and the third ends early. Those two notches turn the four
    // corners of a rectangle into eight.
    QCOMPARE(polygons.first().size(), 8);
    QCOMPARE(rects.at(1).top(), first->rect().bottom());
    // From the right of one line to the left of the next: two pieces.
    cursor.selectionShape(3, 5, &rects, &polygons);
    QCOMPARE(rects.size(), 2);
    QCOMPARE(polygons.size(), 2);
    cursor.selectionShape(3, 3, &rects, &polygons);
    QVERIFY(rects.isEmpty() && polygons.isEmpty());

    cursor.setPosition(1, false);
    cursor.setPosition(9, true);
    // At 6 pt a character, x = 20 lies in the space at position 3, inside the selection. x = 1
    // lies in a, before it.
    QVERIFY(doc.selectionContains(QPointF(20, first->rect().center().y()), &cursor));
    QVERIFY(!doc.selectionContains(QPointF(1, first->rect().center().y()), &cursor));
}

void TestTextCursor::clipboardAndUndo()
{
    VyTextDocument doc;
    doc.setPlainText("abc\ndef");
    VyTextCursor cursor(&doc);
    QVERIFY(!cursor.createMimeData());
    cursor.setPosition(1, false);
    cursor.setPosition(6, true);
    // The caller owns the returned object, so it goes straight into a unique_ptr. Without a
    // selection, as above, the result is null.
    std::unique_ptr<VyTextDocument::MimeData> data(cursor.createMimeData());
    QVERIFY(data);
    QCOMPARE(data->text(), QString("bc\nde"));
    VyTextDocument pasted;
    // The formatted bytes must give back the same two paragraphs as the plain text, with the break
    // between them.
    pasted.fromByteArray(data->documentBytes, {});
    QCOMPARE(paragraphs(pasted), QStringList({"bc", "de"}));

    VyTextCursor::UndoRedoState state(2, 5);
    QCOMPARE(state.cost(), qint64(0));
    cursor.applyUndoRedoState(&state);
    QCOMPARE(cursor.position(), 2);
    QCOMPARE(cursor.anchor(), 5);
    // A state of another type, here the document's, must be ignored, so the caret stays at 2.
    VyTextDocument::UndoRedoState other {QByteArray()};
    cursor.applyUndoRedoState(&other);
    QCOMPARE(cursor.position(), 2);
}

// This macro supplies main(). The moc file has to be included after it because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestTextCursor)
#include "tst_textcursor.moc"
