// The page text model: line spans, selection and selected text, hit tests
// and caret moves, headline tags, and the overlays the page paints.
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyTextTestDocument.h"

#include <fpdf_edit.h>
#include <fpdf_text.h>

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

using W = VyTestPdfWriter;

QString selected(VyPDFPageText *p_text)
{
    QByteArray bytes;
    p_text->selectedText(bytes);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

QString spanList(const QList<VyPDFTextSpan> &p_spans)
{
    QStringList out;
    for (const VyPDFTextSpan &s : p_spans)
        out << QString("%1-%2").arg(s.first).arg(s.last);
    return out.join(' ');
}

// Text objects with a headline mark as written into content.
QByteArray tagged(const QByteArray &p_params, const QByteArray &p_text, double p_y)
{
    return "/XXVYPDF_TextTag << " + p_params + " >> BDC " + W::text(10, p_y, 12, p_text) + "EMC\n";
}

struct TestAuthor : VyPDFAuthorNameProvider
{
    QString authorName() const override { return QStringLiteral("Tester"); }
};

} // namespace

class TstVyPDFPageText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void lineSpans_data();
    void lineSpans();
    void selectedText_data();
    void selectedText();
    void selectionRanges();
    void selectInRectangle();
    void hitTests();
    void caretMoves();
    void rotatedSpanFollowsTheText();
    void headlineTags();
    void invalidTags_data();
    void invalidTags();
    void tagsFoundWithoutText();
    void textOfRanges();
    void overlaysArePainted();
    void textComesOnFirstUse();
    void commentsFromTheSelection_data();
    void commentsFromTheSelection();
};

void TstVyPDFPageText::lineSpans_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("spans");
    QTest::newRow("line break") << W::text(10, 300, 12, "line1") + W::text(10, 280, 12, "line2") << "0-5 7-11";
    QTest::newRow("generated space inside a line")
            << W::text(10, 300, 12, "one") + W::text(60, 300, 12, "two") << "0-6";
    QTest::newRow("line-end hyphen") << W::text(10, 300, 12, "infor-") + W::text(10, 280, 12, "mation") << "0-5 6-11";
    QTest::newRow("angle change") << W::text(10, 300, 12, "ab") + "BT /F1 12 Tf 0 1 -1 0 60 300 Tm (cd) Tj ET"
                                  << "0-2 4-5";
    QTest::newRow("no text") << QByteArray("0 0 10 10 re f") << "";
}

void TstVyPDFPageText::lineSpans()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, spans);
    VyTextTestDocument doc({content});
    VyPDFPageText *text = doc.text(0);
    QVERIFY(text && text->isLoaded());
    QCOMPARE(spanList(text->lineSpans()), spans);
    for (const VyPDFTextSpan &s : text->lineSpans()) {
        QCOMPARE(s.quad.size(), 4);
        QVERIFY(s.boundingRect.isValid());
        if (s.angle == 0) { // upright: the extensions lie left and right of it
            QVERIFY(s.leftExtensionRect.right() <= s.boundingRect.left() + 0.01);
            QVERIFY(s.rightExtensionRect.left() >= s.boundingRect.right() - 0.01);
        }
    }
}

void TstVyPDFPageText::selectedText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("text");
    const QByteArray twoLines = W::text(10, 300, 12, "line1") + W::text(10, 280, 12, "line2");
    QTest::newRow("two lines") << twoLines << 0 << 11 << "line1\nline2";
    // Spans never start on a generated character.
    QTest::newRow("from the line break") << twoLines << 5 << 8 << "li";
    QTest::newRow("hyphen") << W::text(10, 300, 12, "infor-") + W::text(10, 280, 12, "mation") << 0 << 11
                            << "infor-\nmation";
    QTest::newRow("generated space") << W::text(10, 300, 12, "one") + W::text(60, 300, 12, "two") << 0 << 6
                                     << "one two";
    QTest::newRow("reversed") << twoLines << 5 << 3 << "";
}

void TstVyPDFPageText::selectedText()
{
    QFETCH(QByteArray, content);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, text);
    VyTextTestDocument doc({content});
    VyPDFPageText *t = doc.text(0);
    t->setSelection(first, last, false);
    QCOMPARE(t->hasSelection(), last >= first);
    QCOMPARE(selected(t), text);
    if (last < first)
        QVERIFY(t->selectionSpans().isEmpty());
}

void TstVyPDFPageText::selectionRanges()
{
    // Two text objects on one line: "abc" and "def".
    VyTextTestDocument doc({W::text(10, 300, 12, "abc") + W::text(60, 300, 12, "def")});
    VyPDFPageText *t = doc.text(0);
    t->setSelection(1, 1, true);
    QCOMPARE(t->selectedRanges(), QList<VyPDFCharRange>({{0, 2}}));
    // Ranges that overlap after the extension become one; adjacent ones stay.
    t->clearSelection();
    QVERIFY(!t->hasSelection());
    QCOMPARE(t->selectionFirst(), -1);
    t->setSelection(5, 6, true);
    QCOMPARE(t->selectedRanges(), QList<VyPDFCharRange>({{4, 6}}));
    QCOMPARE(t->selectionFirst(), 4);
    QCOMPARE(t->selectionLast(), 6);
    // All characters of a page without any: [0, -1], selected but empty.
    VyTextTestDocument empty({QByteArray("0 0 1 1 re f")});
    VyPDFPageText *e = empty.text(0);
    e->selectAll();
    QVERIFY(e->hasSelection());
    QVERIFY(e->selectionSpans().isEmpty());
    QCOMPARE(selected(e), QString());
}

void TstVyPDFPageText::selectInRectangle()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "abcdef") + W::text(10, 200, 12, "ghijkl")});
    VyPDFPageText *t = doc.text(0);
    // Across c and d of the first line only (a is about 6.7 wide at 12 pt).
    t->selectInRect(QRectF(24, 302, 8, 4), false);
    QCOMPARE(selected(t), QString("cd"));
    // Both lines from the left.
    t->selectInRect(QRectF(0, 190, 20, 120), false);
    QCOMPARE(t->selectedRanges().size(), 2);
    QCOMPARE(selected(t), QString("ab\ngh"));
    // With whole objects: whole lines.
    t->selectInRect(QRectF(0, 190, 20, 120), true);
    QCOMPARE(selected(t), QString("abcdef\nghijkl"));
    QVERIFY(t->selectionContains(QPointF(30, 304)));
    QVERIFY(!t->selectionContains(QPointF(30, 250)));
}

void TstVyPDFPageText::hitTests()
{
    VyTextTestDocument doc({W::text(100, 300, 20, "abc") + W::text(100, 200, 20, "def")});
    VyPDFPageText *t = doc.text(0);
    int kind = -1;
    // On the right half of b (a is 11.1 wide, b spans 111.1 .. 222.3 / 2).
    double pos = t->charIndexAtPoint(QPointF(100 + 11.12 + 8, 305), false, false, &kind);
    QCOMPARE(kind, int(VyPDFTextHitOnChar));
    QCOMPARE(int(pos), 1);
    QVERIFY(pos - 1 > 0.5 && pos - 1 <= VyPDFPageText::AfterChar);
    QVERIFY(t->isOnText(QPointF(105, 305)));
    // Beyond the end of the first line: its last character, after it.
    pos = t->charIndexAtPoint(QPointF(300, 305), false, true, &kind);
    QCOMPARE(kind, int(VyPDFTextHitLineEnd));
    QCOMPARE(pos, 2 + VyPDFPageText::AfterChar);
    // Left of the second line: its first character.
    pos = t->charIndexAtPoint(QPointF(20, 205), false, true, &kind);
    QCOMPARE(kind, int(VyPDFTextHitLineStart));
    QCOMPARE(pos, 5.0);
    // Off the lines without line ends: nothing.
    QCOMPARE(t->charIndexAtPoint(QPointF(300, 305), false, false, &kind), -1.0);
    QCOMPARE(kind, int(VyPDFTextHitNone));
    QVERIFY(!t->isOnText(QPointF(300, 305)));
    QLineF caret;
    QVERIFY(t->caretLine(0.2, caret));
    QCOMPARE(caret.p1().x(), 100.0);
    QVERIFY(t->caretLine(0.7, caret));
    QVERIFY(caret.p1().x() > 110);
    QVERIFY(!t->caretLine(t->charCount(), caret));
    double a = 0, b = 0;
    QVERIFY(t->wordAt(6, a, b));
    QCOMPARE(a, 5.0);
    QCOMPARE(b, 7 + VyPDFPageText::AfterChar);
    QVERIFY(!t->wordAt(3, a, b)); // the line break
}

void TstVyPDFPageText::caretMoves()
{
    // "ab cd" then a second line "ef": a0 b1 _2 c3 d4 \r5 \n6 e7 f8
    VyTextTestDocument doc({W::text(10, 300, 12, "ab") + W::text(40, 300, 12, "cd") + W::text(10, 280, 12, "ef")});
    VyPDFPageText *t = doc.text(0);
    QCOMPARE(t->charCount(), 9);
    bool off = false;
    QCOMPARE(t->nextPosition(0, &off), VyPDFPageText::AfterChar);
    QCOMPARE(t->nextPosition(1.99999, &off), 3.0); // over the generated space
    QCOMPARE(t->previousPosition(3, &off), 1 + VyPDFPageText::AfterChar);
    QCOMPARE(t->nextWordStart(0, &off), 3.0);
    QCOMPARE(t->nextWordStart(3, &off), 7.0);
    QCOMPARE(t->previousWordStart(8, &off), 7.0);
    QCOMPARE(t->previousWordStart(7, &off), 3.0);
    QVERIFY(!off);
    QVERIFY(t->previousWordStart(0, &off) < 0);
    QVERIFY(off);
    // Down from the first line lands on the second, below the caret.
    off = false;
    const double down = t->nextLinePosition(0.2, &off);
    QVERIFY(!off);
    QCOMPARE(int(down), 7);
    const double up = t->previousLinePosition(down, &off);
    QCOMPARE(int(up), 0);
    // Down from the last line runs off the page.
    QVERIFY(t->nextLinePosition(8, &off) < 0);
    QVERIFY(off);
    off = false;
    QVERIFY(t->previousLinePosition(1, &off) < 0);
    QVERIFY(off);
}

void TstVyPDFPageText::rotatedSpanFollowsTheText()
{
    // A word turned a quarter: its span's quad runs up the page.
    VyTextTestDocument doc({QByteArray("BT /F1 20 Tf 0 1 -1 0 200 100 Tm (word) Tj ET")});
    VyPDFPageText *t = doc.text(0);
    QCOMPARE(t->lineSpans().size(), 1);
    const QPolygonF q = t->lineSpans().first().quad;
    QVERIFY(q.at(1).y() > q.at(0).y() + 30); // start to end goes up
    QVERIFY(q.at(3).x() < q.at(0).x()); // the ascent side lies to the left
    int kind = 0;
    QCOMPARE(int(t->charIndexAtPoint(QPointF(195, 105), false, false, &kind)), 0);
}

void TstVyPDFPageText::headlineTags()
{
    VyTextTestDocument doc(
            {W::text(10, 300, 12, "Title") + W::text(10, 280, 12, "Sub") + W::text(10, 260, 12, "body")});
    VyPDFDocument *d = doc.document();
    QCOMPARE(d->maxHeadlineGroupId(), 0);
    VyPDFPageText *t = doc.text(0);
    t->setSelection(0, 9, false); // Title and Sub
    const int group = d->nextHeadlineGroupId();
    QCOMPARE(group, 1);
    d->tagSelectedTextAsHeadline(2, group);
    doc.page(0)->reloadText();
    t = doc.text(0);
    QList<VyPDFTextTagRun> runs = t->tagRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().level, 2);
    QCOMPARE(runs.first().group, 1);
    QCOMPARE(spanList(runs.first().spans), QString("0-5 7-9"));
    // Another tagging action elsewhere gets its own group.
    t->setSelection(12, 13, false);
    d->tagSelectedTextAsHeadline(2, d->nextHeadlineGroupId());
    doc.page(0)->reloadText();
    t = doc.text(0);
    runs = t->tagRuns();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(t->maxTagGroup(), 2);
    t->setSelection(0, 3, false);
    const QSet<QPair<int, int>> firstTag {qMakePair(2, 1)};
    QCOMPARE(d->selectedHeadlineTags(), firstTag);
    // Saved and read again, the marks are in the content.
    d->removeHeadlineTags({qMakePair(2, 1)});
    doc.page(0)->reloadText();
    QCOMPARE(doc.text(0)->tagRuns().size(), 1);
    QCOMPARE(doc.text(0)->tagRuns().first().group, 2);
}

void TstVyPDFPageText::invalidTags_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<int>("runs");
    QTest::newRow("level 7") << QByteArray("/Tag 7 /Group 1") << 0;
    QTest::newRow("level -1") << QByteArray("/Tag -1 /Group 1") << 0;
    QTest::newRow("no group") << QByteArray("/Tag 2") << 0;
    QTest::newRow("level 0") << QByteArray("/Tag 0 /Group 3") << 1;
    QTest::newRow("level 6") << QByteArray("/Tag 6 /Group 3") << 1;
}

void TstVyPDFPageText::invalidTags()
{
    QFETCH(QByteArray, params);
    QFETCH(int, runs);
    VyTextTestDocument doc({tagged(params, "Head", 300)});
    QCOMPARE(doc.text(0)->tagRuns().size(), runs);
    // nextHeadlineGroupId counts any Group, valid level or not.
    if (params.contains("/Group 3"))
        QCOMPARE(doc.document()->nextHeadlineGroupId(), 4);
}

// Whether a page holds tags is read from its objects; no text is made.
void TstVyPDFPageText::tagsFoundWithoutText()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "plain"), tagged("/Tag 2 /Group 0", "Head", 300),
                            tagged("/Tag 9 /Group 0", "Head", 300)});
    const QList<bool> expected {false, true, false};
    for (int i = 0; i < 3; ++i) {
        const auto page = doc.page(i);
        QCOMPARE(VyPDFPageText::pageHasTags(page->handle()), expected.at(i));
        QVERIFY(!page->madePageText());
    }
    QVERIFY(!VyPDFPageText::pageHasTags(nullptr));
}

// The text of character ranges: generated spaces kept, line breaks left
// out, a line feed between ranges.
void TstVyPDFPageText::textOfRanges()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "one") + W::text(60, 300, 12, "two") + W::text(10, 280, 12, "three")});
    VyPDFPageText *t = doc.text(0);
    QByteArray bytes;
    t->textOfRanges({VyPDFCharRange {0, t->charCount() - 1}}, bytes);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    QCOMPARE(text, QStringLiteral("one twothree"));
    bytes.clear();
    t->textOfRanges({VyPDFCharRange {0, 2}, VyPDFCharRange {4, 6}}, bytes);
    text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    QCOMPARE(text, QStringLiteral("one\ntwo"));
}

void TstVyPDFPageText::overlaysArePainted()
{
    VyTextTestDocument doc({W::text(100, 300, 40, "MMM")});
    const auto page = doc.page(0);
    VyPDFPageText *t = doc.text(0);
    t->setSelection(0, 0, false);
    t->setHighlight(2, 2);
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        page->paintTextSelection(&painter, QPointF(0, 0), 1.0, 0, QRectF(0, 0, 400, 400));
        page->paintSearchHighlight(&painter, QPointF(0, 0), 1.0, 0, QRectF(0, 0, 400, 400));
    }
    // Page y 310 is image row 90; M is 33.3 wide at 40 pt.
    const QColor onFirst = image.pixelColor(110, 90);
    const QColor onThird = image.pixelColor(100 + 2 * 33.3 + 10, 90);
    const QColor between = image.pixelColor(100 + 33.3 + 10, 90);
    // The selection colour multiplied into white at its alpha of 100.
    QVERIFY(qAbs(onFirst.red() - 194) < 3 && qAbs(onFirst.green() - 214) < 3 && onFirst.blue() == 255);
    QVERIFY(onThird.red() == 255 && qAbs(onThird.green() - 196) < 3 && qAbs(onThird.blue() - 118) < 3);
    QCOMPARE(between.rgb(), QColor(Qt::white).rgb());
    QCOMPARE(VyPDFPage::headlineTagColor(1), QColor(210, 170, 255));
    QVERIFY(!VyPDFPage::headlineTagColor(7).isValid());
}

void TstVyPDFPageText::textComesOnFirstUse()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "x")});
    const auto page = doc.page(0);
    QVERIFY(!page->madePageText());
    QCOMPARE(page->charCount(), 1);
    QVERIFY(page->madePageText());
    page->reloadText();
    QVERIFY(!page->madePageText());
    QVERIFY(page->hasText());
}

void TstVyPDFPageText::commentsFromTheSelection_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("subtype"); // 0: nothing made
    QTest::newRow("highlight") << 1 << int(FPDF_ANNOT_HIGHLIGHT);
    QTest::newRow("strike-out") << 4 << int(FPDF_ANNOT_STRIKEOUT);
    QTest::newRow("link") << 5 << int(FPDF_ANNOT_LINK);
    QTest::newRow("kind 0") << 0 << 0;
    QTest::newRow("kind 6") << 6 << 0;
}

void TstVyPDFPageText::commentsFromTheSelection()
{
    QFETCH(int, kind);
    QFETCH(int, subtype);
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
    // Two lines selected on the second page, none on the first.
    VyTextTestDocument doc(
            {W::text(10, 300, 12, "one"), W::text(100, 300, 20, "two") + W::text(100, 250, 20, "three")});
    doc.text(0);
    VyPDFPageText *text = doc.text(1);
    text->setSelection(0, text->charCount() - 1, false);
    QList<QPair<VYPDF_ANNOTDICT, int>> made;
    doc.document()->createCommentsFromTextSelection(kind, made, QColor(255, 0, 0));
    VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
    if (!subtype) {
        QVERIFY(made.isEmpty());
        return;
    }
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first().second, 1);
    VYPDF_ANNOTDICT annotation = made.first().first;
    VyPDFEngineLocker locker;
    QCOMPARE(int(VyPDFAnnotDict_GetSubtype(annotation)), subtype);
    // One quadrilateral per line, upper edge first, inside the rectangle.
    QCOMPARE(VyPDFAnnotDict_CountQuadPoints(annotation), 2);
    FS_RECTF rect {};
    QVERIFY(VyPDFAnnotDict_GetRect(annotation, &rect));
    const QRectF box = QRectF(QPointF(rect.left, rect.bottom), QPointF(rect.right, rect.top)).normalized();
    QVERIFY(box.left() <= 100.5 && box.right() > 140 && box.top() < 250 && box.bottom() > 315);
    FS_QUADPOINTSF first {};
    QVERIFY(VyPDFAnnotDict_GetQuadPoints(annotation, 0, &first));
    QVERIFY(first.y1 > first.y3 && first.x2 > first.x1);
    QVERIFY(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(QPointF(first.x2, first.y2)));
}

QTEST_MAIN(TstVyPDFPageText)
#include "tst_vypdfpagetext.moc"
