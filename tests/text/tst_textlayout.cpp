// Paragraph and document layout: breaking, tabs, alignment, baseline shifts,
// fitting the box, vertical placement, hit testing, painting, and line
// breaks checked against Qt's own text layout with the same font file.
#include "TextTestUtil.h"

#include "VyTextCursor.h"

#include "VyFTFontMetrics.h"
#include "VyFTGlyphRun.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTextLayout>
#include <QtTest>

using namespace VyTextTest;

namespace {

// An absolute path, so the comparison with Qt needs the font installed in exactly this place;
// without it addApplicationFont gives -1 and sameBreaksAsQtLayout stops at its first check.
const char *const SerifFile = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// A fixed box of the given width, all text in one format, laid out.
void setUp(VyTextDocument &p_doc, const QString &p_text, const VyTextCharFormat &p_format, double p_width,
           double p_height = 1000)
{
    p_doc.setPlainText(p_text);
    p_doc.setCharFormatAll(p_format);
    p_doc.setSizePt(QSizeF(p_width, p_height));
    // The tests read lines, runs and rectangles straight after this call, so the layout has to be
    // current here. A test that changes the document afterwards calls updateLayout again before
    // reading them.
    p_doc.updateLayout(true);
}

// The fragment rectangles of a paragraph on one unbroken line.
QVector<QRectF> unbrokenRects(const QString &p_text, const VyTextCharFormat &p_format)
{
    // The width of 1e6 keeps ordinary test strings from wrapping. Just the first paragraph is
    // read, so the text must not hold a line break. For the plain Latin texts used here, the index
    // of a rectangle is also the index of its character.
    VyTextDocument doc;
    setUp(doc, p_text, p_format, 1e6);
    QVector<QRectF> rects;
    for (const VyTextFragment *fragment : doc.block(0)->fragments())
        rects.append(fragment->rect());
    // The rectangles are copied by value because the fragments belong to the local document, which
    // ends with this function.
    return rects;
}

// Counts pixels darker than mid-grey, so faint antialiased edges do not count. The bounds are
// inclusive, as QRect defines them: QRect(10, 10, 40, 20) covers x 10 to 49 and y 10 to 29. The
// area must lie within the image.
int darkPixels(const QImage &p_image, const QRect &p_area)
{
    int count = 0;
    for (int y = p_area.top(); y <= p_area.bottom(); ++y) {
        for (int x = p_area.left(); x <= p_area.right(); ++x) {
            if (qGray(p_image.pixel(x, y)) < 128)
                ++count;
        }
    }
    return count;
}

// Latin words without f-ligature pairs (the face has none either way).
QString latinParagraph(QRandomGenerator &p_random)
{
    // Each literal but the last ends in a space; without it the last word of one line and the
    // first of the next would fuse into one.
    static const QStringList words = QString("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                                             "tempor incididunt ut labore et dolore magna aliqua enim ad minim veniam "
                                             "quis nostrud exercitation ullamco laboris nisi aliquip ex ea commodo "
                                             "consequat duis aute irure in reprehenderit voluptate velit esse cillum "
                                             "eu nulla pariatur excepteur sint occaecat cupidatat non proident sunt "
                                             "culpa qui deserunt mollit anim id est laborum Curabitur pretium "
                                             "tincidunt lacus Nulla gravida orci a odio Nullam varius turpis et "
                                             "commodo pharetra est eros bibendum elit nec luctus magna felis "
                                             "sollicitudin mauris Integer in mauris eu nibh euismod gravida.")
                                             .split(' ');
    QStringList paragraph;
    // The upper bound is exclusive, so a paragraph has 40 to 119 words. The length is drawn before
    // the words, and a generator with a fixed seed therefore yields the same paragraphs on each
    // run.
    const int count = p_random.bounded(40, 120);
    for (int i = 0; i < count; ++i)
        paragraph.append(words.at(p_random.bounded(words.size())));
    return paragraph.join(' ') + '.';
}

} // namespace

// The class holds no state: each test builds its own documents, so tests can be run alone or in
// another order. What they share is set up once by start() and taken down by stop().
class TestTextLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void wrapsAtBreakOpportunity_data();
    void wrapsAtBreakOpportunity();
    void longWordBreaksAtEachCrossing();
    void tabStops_data();
    void tabStops();
    void tabsInLines();
    void alignment();
    void baselineShifts();
    void emptyParagraphs();
    void lineSpacing();
    void fitContent();
    void verticalOffset();
    void marksAndFragments();
    void hitTesting();
    void painting();
    void sameBreaksAsQtLayout();
    void keptLayoutsEqualFreshOnes();
};

void TestTextLayout::wrapsAtBreakOpportunity_data()
{
    // In "abc def" the space is character 3 and "e" is character 5. The box ends inset points
    // before the right edge of character edgeAfter, so that character is the first one not to fit.
    QTest::addColumn<int>("edgeAfter");
    QTest::addColumn<double>("inset");
    // The box edge falls inside the second word, or inside the space.
    QTest::newRow("edge in the second word") << 5 << 0.5;
    QTest::newRow("edge in the space") << 3 << 0.5;
}

void TestTextLayout::wrapsAtBreakOpportunity()
{
    QFETCH(int, edgeAfter);
    QFETCH(double, inset);
    const VyTextCharFormat serif = format("LiberationSans", 12);
    const QVector<QRectF> rects = unbrokenRects("abc def", serif);
    VyTextDocument doc;
    // The width comes from the measured rectangles rather than a fixed number, so the edge falls
    // in the intended character whatever the metrics of the face are.
    setUp(doc, "abc def", serif, rects.at(edgeAfter).right() - inset);
    // Both rows give the same breaks. When "e" does not fit, the whole word moves down from "d",
    // character 4; when the space itself crosses the edge, it hangs over instead of opening the
    // next line.
    QCOMPARE(lineStarts(doc.block(0)), QList<int>({0, 4}));
    // The space stays at the end of the first line.
    QCOMPARE(doc.block(0)->lines().first()->to(), 3);
}

void TestTextLayout::longWordBreaksAtEachCrossing()
{
    const VyTextCharFormat sans = format("DejaVuSans", 12);
    const QString word = "abcdefghijklmnopqrstuvwxyz";
    const QVector<QRectF> rects = unbrokenRects(word, sans);
    const double width = 40;
    // Works out the breaks independently: a letter opens a new line when its right edge, measured
    // from the left edge of the line's first letter, exceeds the width. With letters 7.5 wide, the
    // sixth would end at 45, past 40, and start line two.
    QList<int> expected {0};
    for (int i = 1; i < rects.size(); ++i) {
        if (rects.at(i).right() - rects.at(expected.last()).left() > width)
            expected.append(i);
    }
    // Makes sure that the word breaks into at least four lines, so that breaks measured from a
    // later line's start are tested and not just the first one.
    QVERIFY(expected.size() > 3);
    VyTextDocument doc;
    setUp(doc, word, sans, width);
    QCOMPARE(lineStarts(doc.block(0)), expected);
}

void TestTextLayout::tabStops_data()
{
    // A stop is the next multiple of the distance that lies more than 1 pt beyond the pen. From 28
    // the stop at 30 is 2 away and is taken; from 29.5 it is 0.5 away, so the result is 60.
    QTest::addColumn<double>("pen");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("stop");
    QTest::newRow("from 0") << 0.0 << 30.0 << 30.0;
    QTest::newRow("from 29.5: more than 1 pt is needed") << 29.5 << 30.0 << 60.0;
    QTest::newRow("from 28") << 28.0 << 30.0 << 30.0;
    QTest::newRow("distance 0: no advance") << 12.5 << 0.0 << 12.5;
}

void TestTextLayout::tabStops()
{
    QFETCH(double, pen);
    QFETCH(double, distance);
    QFETCH(double, stop);
    QCOMPARE(VyTextLine::tabStop(pen, distance), stop);
}

void TestTextLayout::tabsInLines()
{
    const VyTextCharFormat sans = format("LiberationSans", 12);
    VyTextDocument doc;
    setUp(doc, "a\tb\tc", sans, 400);
    const VyTextLine *line = doc.block(0)->lines().first();
    // The runs are a, tab, b, tab, c, so indexes 2 and 4 below are "b" and "c".
    QCOMPARE(line->runs().size(), 5);
    // Runs start at the stops: the tab ends at 30, then at 60.
    QCOMPARE(line->runs().at(2)->x, 30.0);
    QCOMPARE(line->runs().at(4)->x, 60.0);
    QCOMPARE(doc.block(0)->fragments().at(1)->rect().right(), 30.0);

    // With no tab distance a tab takes no room, so "b" has to begin exactly where the advance of
    // "a" ends.
    doc.setTabStopDistance(0);
    doc.updateLayout(true);
    // The line is fetched again because a pointer taken before a layout is not relied on after it.
    line = doc.block(0)->lines().first();
    const double a = line->runs().at(0)->glyphRun->advance().x();
    QCOMPARE(line->runs().at(2)->x - line->runs().at(0)->x, a);
}

void TestTextLayout::alignment()
{
    const VyTextCharFormat sans = format("LiberationSans", 12);
    VyTextDocument doc;
    doc.setPlainText("WWWWWW");
    doc.setCharFormatAll(sans);
    VyTextBlock *block = doc.block(0);
    for (int alignment : {1, 2}) {
        double y = 0;
        // Lays out a single line directly on the paragraph's fragments, without the document's
        // layout. Both indexes are inclusive, hence size() - 1.
        VyTextLine line(&block->fragments(), 0, block->size() - 1);
        line.layout(y, alignment, 1.0, QSizeF(10, 100), 30, sans);
        // Wider than the box: starts at the left edge.
        QCOMPARE(line.rect().left(), 0.0);
        QVERIFY(line.rect().width() > 10);
        // The second layout starts from the top again, whatever the first one left in y.
        y = 0;
        line.layout(y, alignment, 1.0, QSizeF(500, 100), 30, sans);
        const double expected = alignment == 2 ? 500 - line.rect().width() : 250 - line.rect().width() / 2;
        QCOMPARE(line.rect().left(), expected);
    }
}

void TestTextLayout::baselineShifts()
{
    const VyTextCharFormat sans = format("LiberationSans", 20);
    VyTextDocument doc;
    setUp(doc, "aXaXa", sans, 400);
    const double plainAscent = doc.block(0)->lines().first()->maxAscent();
    doc.setStyle(VyTextCharFormat::Superscript, true, 1, 1);
    doc.setStyle(VyTextCharFormat::Subscript, true, 3, 3);
    doc.updateLayout(true);
    const VyTextLine *line = doc.block(0)->lines().first();
    QCOMPARE(line->runs().size(), 5);
    // The shifts are fractions of the capital height at the full size of 20, although the shifted
    // runs themselves are set at half size.
    const double cap = VyFTFontMetrics(sans.faceHandle(), 20).capHeight();
    QVERIFY(cap > 0);
    const double baseline = line->runs().at(0)->baseline;
    // The y axis points down, so raising a run subtracts. With a capital height of 14 the
    // superscript sits 10.5 above the baseline and the subscript 3.5 below it.
    QCOMPARE(line->runs().at(1)->baseline, baseline - 0.75 * cap);
    QCOMPARE(line->runs().at(3)->baseline, baseline + 0.25 * cap);
    // At half size.
    QCOMPARE(line->runs().at(1)->glyphRun->size(), 10.0);
    // The raised run makes room above the line.
    QVERIFY(line->maxAscent() > plainAscent);
    // Without a face there is no capital height to take a fraction of, so the shift is 0. The
    // value 4 gives no shift even with a face.
    QCOMPARE(VyTextLine::baselineShift(16, nullptr, 20), 0.0);
    QCOMPARE(VyTextLine::baselineShift(4, sans.faceHandle(), 20), 0.0);
}

void TestTextLayout::emptyParagraphs()
{
    const VyTextCharFormat sans = format("LiberationSans", 12);
    const VyFTFontMetrics m(sans.faceHandle(), 12);
    VyTextBlock block;
    block.setCharFormat(sans);
    for (int alignment : {0, 1, 2}) {
        VyTextBlockFormat format;
        format.setAlignment(alignment);
        format.setLineSpacing(1.5);
        block.setBlockFormat(format);
        double y = 10;
        block.layout(y, 0, QSizeF(200, 100), 30);
        // A paragraph without text still gets one line; its rectangle has no width but keeps a
        // position and a height.
        QCOMPARE(block.lines().size(), 1);
        const QRectF rect = block.lines().first()->rect();
        // In the box 200 wide the empty line stands at 0, 100 or 200 for left, centred and right.
        QCOMPARE(rect.left(), alignment * 100.0);
        QCOMPARE(rect.width(), 0.0);
        QCOMPARE(rect.top(), 10.0);
        QCOMPARE(rect.height(), m.ascender() - m.descender());
        // The rectangle leaves out line gap and spacing, while the step to the next paragraph
        // includes both. With ascender 11, descender -3 and gap 0.5 the rectangle is 14 high, and
        // y goes from 10 to 10 + 14.5 × 1.5 = 31.75.
        QCOMPARE(y, 10 + (m.ascender() - m.descender() + m.lineGap()) * 1.5);
    }
    // Without a face: no height, y stays.
    block.setCharFormat(VyTextCharFormat());
    double y = 10;
    block.layout(y, 0, QSizeF(200, 100), 30);
    QVERIFY(block.lines().first()->rect().isNull());
    QCOMPARE(y, 10.0);

    VyTextDocument doc;
    doc.block(0)->setCharFormat(VyTextCharFormat());
    doc.updateLayout(true);
    QCOMPARE(doc.occupiedSizePt(), QSizeF(0, 0));
}

void TestTextLayout::lineSpacing()
{
    const VyTextCharFormat sans = format("LiberationSans", 12);
    VyTextDocument doc;
    setUp(doc, "a\nb", sans, 100);
    const VyTextLine *first = doc.block(0)->lines().first();
    // The descent is negative below the baseline, so subtracting it adds to the height.
    const double height = first->maxAscent() - first->maxDescent() + first->lineGap();
    QCOMPARE(doc.block(1)->lines().first()->rect().top(), height);
    // The range 0 to 0 touches the first paragraph alone. Its own line stays at the top and the
    // second paragraph moves down, so the extra spacing is added below a line and not above it.
    doc.setLineSpacing(2.0, 0, 0);
    doc.updateLayout(true);
    QCOMPARE(doc.block(0)->lines().first()->rect().top(), 0.0);
    QCOMPARE(doc.block(1)->lines().first()->rect().top(), 2 * height);
}

void TestTextLayout::fitContent()
{
    VyTextDocument doc;
    doc.setSizeMode(VyTextDocument::FitContent);
    doc.setPlainText("Hello");
    // The spies are attached after the text is set, so the counts cover the layouts that follow.
    QSignalSpy size(&doc, &VyTextDocument::sSizePtChanged);
    QSignalSpy occupied(&doc, &VyTextDocument::sOccupiedSizePtChanged);
    doc.updateLayout(false);
    QCOMPARE(size.count(), 1);
    QCOMPARE(occupied.count(), 1);
    const VyTextLine *line = doc.block(0)->lines().first();
    QCOMPARE(doc.sizePt(), QSizeF(line->rect().width(), line->rect().bottom()));
    QCOMPARE(doc.naturalSize(), doc.sizePt());
    // Nothing changed since the last layout, so neither signal may be sent a second time.
    doc.updateLayout(false);
    QCOMPARE(size.count(), 1);
    QCOMPARE(occupied.count(), 1);

    // Silent layouts change the sizes without a word; so does the next one.
    const double helloWidth = doc.sizePt().width();
    doc.setPlainText("Hello, world");
    doc.updateLayout(true);
    QVERIFY(doc.sizePt().width() > helloWidth);
    // The silent layout has already stored the new size. This one finds no difference from it and
    // stays quiet, so the change to the longer text is never announced.
    doc.updateLayout(false);
    QCOMPARE(size.count(), 1);
    QCOMPARE(occupied.count(), 1);

    // Empty: a square as high as its empty line.
    VyTextDocument empty;
    empty.setSizeMode(VyTextDocument::FitContent);
    empty.updateLayout(false);
    // The expected height is computed at 12 points, so this check also relies on 12 being the
    // default size of a new document.
    const VyFTFontMetrics m(empty.defaultCharFormat().faceHandle(), 12);
    QCOMPARE(empty.sizePt(), QSizeF(m.textHeight(), m.textHeight()));

    // A fixed box keeps its size.
    VyTextDocument fixed;
    fixed.setSizePt(QSizeF(30, 40));
    fixed.setPlainText("Hello, wide world");
    fixed.updateLayout(false);
    QCOMPARE(fixed.sizePt(), QSizeF(30, 40));
}

void TestTextLayout::verticalOffset()
{
    VyTextDocument doc;
    doc.setPlainText("Hello");
    doc.updateLayout(true);
    const double h = doc.occupiedSizePt().height();
    QVERIFY(h > 0);
    doc.setVerticalTextAlignment(VyTextAlignCentre);
    doc.setSizePt(QSizeF(100, h + 80));
    // The offset is the free height, halved for centred text: (h + 80 - h) / 2 = 40. A box 20
    // lower than the text gives -10 when centred and -20 at the bottom, so text that is too high
    // starts above the box instead of being held at 0.
    QCOMPARE(doc.verticalOffsetPt(), 40.0);
    doc.setSizePt(QSizeF(100, h - 20));
    QCOMPARE(doc.verticalOffsetPt(), -10.0);
    doc.setVerticalTextAlignment(VyTextAlignBottom);
    QCOMPARE(doc.verticalOffsetPt(), -20.0);
    doc.setVerticalTextAlignment(VyTextAlignTop);
    QCOMPARE(doc.verticalOffsetPt(), 0.0);
}

void TestTextLayout::marksAndFragments()
{
    VyTextDocument doc;
    doc.setPlainText("a, b");
    const VyTextFragmentList &f = doc.block(0)->fragments();
    QList<bool> inWord;
    for (const VyTextFragment *fragment : f)
        inWord.append(fragment->hasFlag(VyTextFragment::InWord));
    // The fragments are "a", the comma, the space and "b"; neither the comma nor the space belongs
    // to a word. The break flag checked below sits on the fragment that may start a line, so "b"
    // has it and the comma does not.
    QCOMPARE(inWord, QList<bool>({true, false, false, true}));
    QVERIFY(f.at(0)->hasFlag(VyTextFragment::BreakOpportunity));
    QVERIFY(f.at(3)->hasFlag(VyTextFragment::BreakOpportunity));
    QVERIFY(!f.at(1)->hasFlag(VyTextFragment::BreakOpportunity));

    VyTextBlock block;
    // Both calls run on a block without fragments, which they have to cope with.
    block.markLineBreakOpportunities();
    block.markWords();
    for (int i = 0; i < 4; ++i)
        block.insertText(i, QString(QChar('a' + i)));
    // Takes out "b" and "c", after which "d" has to be renumbered from position 3 to 1.
    block.removeFragments(1, 2);
    QCOMPARE(block.size(), 2);
    QCOMPARE(block.text(), QString("ad"));
    QCOMPARE(block.fragments().at(1)->from(), 1);
    QCOMPARE(block.positionMap(), QVector<int>({0, 1}));
    block.insertText(1, "xy");
    // The map gives the fragment index for each character position. "xy" went in as one fragment
    // of two characters, so positions 1 and 2 both lead to fragment 1, and "d" moves to fragment 2
    // at position 3.
    QCOMPARE(block.positionMap(), QVector<int>({0, 1, 1, 2}));
    QCOMPARE(block.fragments().at(2)->from(), 3);

    // A tab is a run of its own even in the format of its neighbours.
    VyTextDocument tabs;
    tabs.setPlainText("ab\tcd");
    QCOMPARE(tabs.block(0)->formatRuns(0, 4).size(), 3);
    QVERIFY(tabs.block(0)->fragments().at(2)->isTab());
    QVERIFY(tabs.block(0)->fragments().at(2)->isSpace());
}

void TestTextLayout::hitTesting()
{
    const VyTextCharFormat sans = format("LiberationSans", 12);
    VyTextDocument doc;
    const QVector<QRectF> rects = unbrokenRects("abc def", sans);
    // The box ends inside the "e", so "def" wraps and the first paragraph has two lines, while
    // "xy" is a paragraph of its own.
    setUp(doc, "abc def\nxy", sans, rects.at(5).right() - 0.5);
    QCOMPARE(doc.block(0)->lines().size(), 2);
    QCOMPARE(doc.positionAt(QPointF(5, -50)), 0);
    QCOMPARE(doc.positionAt(QPointF(5, 500)), doc.lastPosition());
    // Right of the wrapped first line: before its last fragment (the space).
    const QRectF first = doc.block(0)->lines().first()->rect();
    // Position 4 is already the start of the second line, so a hit to the right of the first line
    // has to give 3 to stay on the line that was hit.
    QCOMPARE(doc.positionAt(QPointF(first.right() + 50, first.center().y())), 3);
    // The right half of a character gives the position after it.
    const QRectF b = doc.block(0)->fragments().at(1)->rect();
    QCOMPARE(doc.positionAt(QPointF(b.right() - 0.5, b.center().y())), 2);
    QCOMPARE(doc.positionAt(QPointF(b.left() + 0.5, b.center().y())), 1);
    // Right of the last line of a paragraph: its end position.
    const QRectF last = doc.block(1)->lines().first()->rect();
    QCOMPARE(doc.positionAt(QPointF(last.right() + 50, last.center().y())), doc.lastPosition());
    // Without a line there is no position, and the answer is -1.
    QCOMPARE(doc.positionInLine(QPointF(0, 0), nullptr), -1);

    // The vertical offset moves the text, and hit testing with it.
    doc.setVerticalTextAlignment(VyTextAlignBottom);
    const double v = doc.verticalOffsetPt();
    QVERIFY(v > 100);
    // The same point as above, moved down by the offset. Without adding v it would lie above the
    // text and give 0.
    QCOMPARE(doc.positionAt(QPointF(b.left() + 0.5, b.center().y() + v)), 1);
}

void TestTextLayout::painting()
{
    const VyTextCharFormat sans = format("LiberationSans", 12);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    // Mode 2 clips the text to the box and mode 0 lets it run over. The sixteen letters need far
    // more room than a box of 40 x 20 offers.
    for (int mode : {2, 0}) {
        VyTextDocument doc;
        doc.setPlainText("WWWWWWWWWWWWWWWW");
        doc.setCharFormatAll(sans);
        doc.setSizePt(QSizeF(40, 20));
        doc.setRenderMode(mode);
        image.fill(Qt::white);
        QPainter painter(&image);
        doc.paint(&painter, QTransform::fromTranslate(10, 10), nullptr, -1);
        // The painter has to finish before the pixels are read.
        painter.end();
        // Text inside the box always, beyond it only without clipping.
        QVERIFY(darkPixels(image, QRect(10, 10, 40, 20)) > 20);
        // The box covers y 10 to 29. The area counted starts at 32, which leaves a small gap so
        // that antialiasing at the clip edge is not taken for overflowing text.
        const int below = darkPixels(image, QRect(0, 32, 200, 168));
        QCOMPARE(below > 0, mode == 0);
    }

    // A selection is filled in blue; a caret is one black line.
    VyTextDocument doc;
    doc.setPlainText("Hello");
    doc.setSizePt(QSizeF(150, 40));
    VyTextCursor cursor(&doc);
    doc.updateLayout(true);
    // The first call sets the anchor and the second extends from it, which selects "ell".
    cursor.setPosition(1, false);
    cursor.setPosition(4, true);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        doc.paint(&painter, QTransform(), &cursor, -1);
    }
    int blue = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 150; ++x) {
            const QColor c = image.pixelColor(x, y);
            // White, black and grey have equal channels, so a clear excess of blue over red marks
            // the selection and not the text or the background.
            if (c.blue() > c.red() + 40)
                ++blue;
        }
    }
    QVERIFY(blue > 50);
}

void TestTextLayout::sameBreaksAsQtLayout()
{
    // Qt's layout with the same font file, unhinted, at 11 pixels (one
    // point is one pixel here), with design metrics.
    const int id = QFontDatabase::addApplicationFont(SerifFile);
    QVERIFY(id >= 0);
    QFont font(QFontDatabase::applicationFontFamilies(id).first());
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Keeps Qt from taking glyphs out of another font, which would change the widths being
    // compared.
    font.setStyleStrategy(QFont::NoFontMerging);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);

    const double width = 300;
    const double tolerance = 0.5;
    const VyTextCharFormat serif = format("LiberationSerif", 11);
    // The fixed seed gives the same twenty paragraphs on each run, so a failure can be repeated.
    QRandomGenerator random(11);
    int lines = 0, excused = 0;
    for (int p = 0; p < 20; ++p) {
        const QString text = latinParagraph(random);
        VyTextDocument doc;
        setUp(doc, text, serif, width);
        const VyTextBlock *block = doc.block(0);

        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<int> qtStarts;
        QList<double> qtWidths;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            qtStarts.append(line.textStart());
            qtWidths.append(line.naturalTextWidth());
        }
        layout.endLayout();

        QList<int> ours;
        QList<double> ourWidths;
        for (const VyTextLine *line : block->lines()) {
            // A line stores fragment indexes and Qt reports character positions, so the index is
            // turned into a position before the two are compared.
            ours.append(block->fragments().at(line->from())->from());
            // Up to the end of the last fragment that is no space.
            int last = line->to();
            while (last > line->from() && block->fragments().at(last)->isSpace())
                --last;
            ourWidths.append(block->fragments().at(last)->rect().right()
                             - block->fragments().at(line->from())->rect().left());
        }
        // Equal up to the first difference; a difference is excused only
        // when the longer of the two lines ends within the tolerance of the
        // edge as either layout measures it.
        bool differs = false;
        const int common = qMin(ours.size(), qtStarts.size());
        for (int l = 1; l < common && !differs; ++l) {
            if (ours.at(l) == qtStarts.at(l)) {
                ++lines;
                continue;
            }
            differs = true;
            // If our next line starts at 57 and Qt's at 50, we kept a word that Qt moved down. The
            // longer line is then ours and its end is known, but Qt never laid out that text on
            // one line, so it is measured again below without wrapping.
            const bool oursLonger = ours.at(l) > qtStarts.at(l);
            const int start = ours.at(l - 1);
            // Trimming drops the space at the break, which would otherwise add to the width
            // although it may hang over the edge.
            const QString span = text.mid(start, (oursLonger ? ours.at(l) : qtStarts.at(l)) - start).trimmed();
            QTextLayout spanLayout(span, font);
            spanLayout.setTextOption(option);
            spanLayout.beginLayout();
            QTextLine spanLine = spanLayout.createLine();
            spanLine.setLineWidth(1e6);
            spanLayout.endLayout();
            const double qtEnd = oursLonger ? spanLine.naturalTextWidth() : qtWidths.at(l - 1);
            // When Qt's line is the longer one, its text is measured with our own metrics, from
            // the left edge of its first character to the right end of the span.
            const double ourEnd = oursLonger ? ourWidths.at(l - 1)
                                             : measureText(span, serif.faceHandle(), 11).right()
                                                       - measureText(span.left(1), serif.faceHandle(), 11).left();
            QVERIFY2(qMin(qAbs(qtEnd - width), qAbs(ourEnd - width)) <= tolerance,
                     qPrintable(QString("paragraph %1 line %2: ours starts at %3, Qt's at %4; the longer line ends "
                                        "at %5 (ours) and %6 (Qt's)")
                                        .arg(p)
                                        .arg(l)
                                        .arg(ours.at(l))
                                        .arg(qtStarts.at(l))
                                        .arg(ourEnd)
                                        .arg(qtEnd)));
            ++excused;
        }
        // Catches a paragraph in which the shared lines agree but one layout has further lines at
        // the end.
        if (!differs)
            QCOMPARE(ours.size(), qtStarts.size());
    }
    qInfo("%d lines broken alike, %d paragraphs differ at a line ending within %.1f pt of the edge", lines, excused,
          tolerance);
    // Guards against a comparison that passes because hardly anything was compared. A paragraph
    // adds at most one to excused, so at most 4 of the 20 may differ.
    QVERIFY(lines > 100);
    QVERIFY(excused <= 4);
}

void TestTextLayout::keptLayoutsEqualFreshOnes()
{
    // Layouts kept between edits (unchanged paragraphs are only placed
    // again) must be the layout a fresh document gets.
    VyTextDocument kept;
    kept.setPlainText("First paragraph\twith a tab and some words to wrap.\nSecond, right aligned, also long enough "
                      "to wrap.\n\nFourth with x2 raised and more text after it.\nFifth.");
    kept.setFontFace(face("DejaVuSerif"), 5, 14);
    kept.setFontSize(15, 20, 30);
    kept.setStyle(VyTextCharFormat::Superscript, true, 100, 100);
    kept.setAlignment(2, 52, 52);
    kept.setAlignment(1, 96, 96);
    kept.setLineSpacing(1.5, 96, 96);
    kept.setSizePt(QSizeF(150, 200));
    // This first layout gives the document something to keep; without it the layout after the
    // edits would itself be a fresh one.
    kept.updateLayout(true);
    // A paragraph changes height; the box gets lower, so other lines now
    // fall outside it.
    kept.insertText(60, " Inserted words make this paragraph taller.", kept.defaultCharFormat(), VyTextBlockFormat());
    kept.setSizePt(QSizeF(150, 80));
    kept.updateLayout(true);

    VyTextDocument fresh;
    // The copy takes over text and formats but has never been laid out, so nothing kept can reach
    // it. The box size is set separately so that both wrap and clip to the same box.
    fresh.fromByteArray(kept.toByteArray(), {});
    fresh.setSizePt(kept.sizePt());
    fresh.updateLayout(true);

    QCOMPARE(fresh.occupiedSizePt(), kept.occupiedSizePt());
    QCOMPARE(fresh.blockCount(), kept.blockCount());
    int outsideLines = 0;
    for (int b = 0; b < kept.blockCount(); ++b) {
        const VyTextBlock *k = kept.block(b);
        const VyTextBlock *f = fresh.block(b);
        // The counts are compared before the loops index both sides. A failing QCOMPARE returns
        // from the test, so a shorter list is never read past its end.
        QCOMPARE(f->lines().size(), k->lines().size());
        for (int i = 0; i < k->size(); ++i) {
            QCOMPARE(f->fragments().at(i)->rect(), k->fragments().at(i)->rect());
            QCOMPARE(f->fragments().at(i)->flags(), k->fragments().at(i)->flags());
        }
        for (int l = 0; l < k->lines().size(); ++l) {
            const VyTextLine *kl = k->lines().at(l);
            const VyTextLine *fl = f->lines().at(l);
            QCOMPARE(fl->from(), kl->from());
            QCOMPARE(fl->to(), kl->to());
            QCOMPARE(fl->rect(), kl->rect());
            QCOMPARE(fl->isOutside(), kl->isOutside());
            outsideLines += kl->isOutside() ? 1 : 0;
            QCOMPARE(fl->maxAscent(), kl->maxAscent());
            QCOMPARE(fl->runs().size(), kl->runs().size());
            for (int r = 0; r < kl->runs().size(); ++r) {
                const VyTextLineRun *kr = kl->runs().at(r);
                const VyTextLineRun *fr = fl->runs().at(r);
                QCOMPARE(fr->position, kr->position);
                QCOMPARE(fr->x, kr->x);
                QCOMPARE(fr->baseline, kr->baseline);
                QCOMPARE(fr->outside, kr->outside);
                // Comparing down to the glyph boxes matters because a paragraph that is just moved
                // could have a correct line rectangle while its runs or glyphs stay at the old
                // place.
                QCOMPARE(fr->glyphRun->bounds(), kr->glyphRun->bounds());
                QCOMPARE(fr->glyphRun->glyphs().size(), kr->glyphRun->glyphs().size());
                for (int g = 0; g < kr->glyphRun->glyphs().size(); ++g) {
                    const VyFTPositionedGlyph &kg = kr->glyphRun->glyphs().at(g);
                    const VyFTPositionedGlyph &fg = fr->glyphRun->glyphs().at(g);
                    QCOMPARE(fg.placedBox, kg.placedBox);
                    QCOMPARE(fg.hidden, kg.hidden);
                    QCOMPARE(fg.advance, kg.advance);
                }
            }
        }
    }
    // Makes sure that the lower box really pushed lines out; otherwise the isOutside comparison
    // above would never have met a line that is outside.
    QVERIFY(outsideLines > 0);
}

// Supplies main() with the application object that fonts and painting need. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestTextLayout)
#include "tst_textlayout.moc"
