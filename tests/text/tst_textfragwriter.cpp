// The text fragment writer on test-made pages: marked runs in the content,
// kerning values, image opacity, rotation with its underline, unmarked
// writing, empty documents, finding and removing by id, and runs whose face
// cannot encode their characters.
#include "TextTestUtil.h"

#include "../document/VyTextTestDocument.h"
#include "VyPDFTextFragWriter.h"
#include "VyTextBlock.h"
#include "VyTextLine.h"

#include <fpdf_edit.h>
#include <fpdf_text.h>
#include <vypdf_text.h>
#include <vypdf_content.h>

#include <QImage>
#include <QRegularExpression>
#include <QtTest>

using namespace VyTextTest;

namespace {

// A page of 400 x 400 with one blue square (so it has content of its own).
struct Page
{
    Page() : doc({VyTestPdfWriter::fillRect(10, 10, 20, 20, 0, 0, 1)}) { }
    VyPDFPage *page() { return doc.page(0).data(); }
    FPDF_PAGE handle() { return page()->handle(); }
    int count()
    {
        VyPDFEngineLocker locker;
        return FPDFPage_CountObjects(handle());
    }
    FPDF_PAGEOBJECT object(int p_index)
    {
        VyPDFEngineLocker locker;
        return FPDFPage_GetObject(handle(), p_index);
    }
    int type(int p_index) { return FPDFPageObj_GetType(object(p_index)); }
    QByteArray content()
    {
        VyPDFEngineLocker locker;
        QByteArray all;
        for (int i = 0;; ++i) {
            const long n = VyPDFPage_GetContentStreamData(handle(), i, nullptr, 0);
            if (n < 0)
                break;
            QByteArray data(int(n), '\0');
            VyPDFPage_GetContentStreamData(handle(), i, data.data(), (unsigned long)n);
            all += data;
        }
        return all;
    }
    VyTextTestDocument doc;
};

// A document of the text in one face and size; each (from, to, colour)
// recolours a range, so it lays out as several runs.
void fill(VyTextDocument &p_doc, const QString &p_text, const QString &p_face = "LiberationSans", double p_size = 12)
{
    p_doc.setPlainText(p_text);
    p_doc.setCharFormatAll(format(p_face, p_size));
    p_doc.setSizePt(QSizeF(300, 100));
}

FS_MATRIX matrixOf(FPDF_PAGEOBJECT p_object)
{
    VyPDFEngineLocker locker;
    FS_MATRIX m {0, 0, 0, 0, 0, 0};
    FPDFPageObj_GetMatrix(p_object, &m);
    return m;
}

} // namespace

class TestTextFragWriter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void runsAreMarkedTextObjects();
    void kerning_data();
    void kerning();
    void imageAlpha_data();
    void imageAlpha();
    void rotatedRunAndUnderline();
    void emptyMarkNamesWriteUnmarked();
    void onlyTabsWriteNothing();
    void whiteSpaceRunsJoinTheWordBefore_data();
    void whiteSpaceRunsJoinTheWordBefore();
    void findAndRemoveById();
    void charactersTheFontCannotEncode();
    void savedBoxCarriesAFaceSubset();
};

// Each run: /XXVYPDF_TextFrag <</DocId n>> BDC q … BT … TJ ET Q EMC (the
// content generator writes Tj for a run without kerning).
void TestTextFragWriter::runsAreMarkedTextObjects()
{
    Page page;
    VyTextDocument doc;
    fill(doc, "Red Blue");
    doc.setColor(Qt::red, 0, 2);
    VyPDFTextFragWriter writer;
    const int before = page.count();
    QCOMPARE(writer.writeTextDocument(page.page(), 7, &doc, QPointF(20, 380), 0, true, QSizeF(200, 50), false, nullptr,
                                      true),
             2);
    QCOMPARE(page.count(), before + 2);
    QCOMPARE(doc.sizePt(), QSizeF(300, 100));
    const QByteArray content = page.content();
    const QRegularExpression run(
            R"(/XXVYPDF_TextFrag <</DocId 7>> BDC\s+q\b[\s\S]*?\bBT\b[\s\S]*?\bT[Jj]\s+ET\s+Q\s+EMC)");
    int matches = 0;
    for (auto it = run.globalMatch(QString::fromLatin1(content)); it.hasNext(); it.next())
        ++matches;
    QVERIFY2(matches == 2, content.constData());
    QVERIFY(content.contains("1 0 0 rg"));
    QVERIFY(doc.toPlainText() == "Red Blue");
    VyTextTestDocument &tdoc = page.doc;
    QVERIFY2(tdoc.pageText(0).contains("Red"), qPrintable(tdoc.pageText(0)));
}

void TestTextFragWriter::kerning_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("firstKerned");
    // LiberationSans kerns "AV"; U+4E00 has no glyph in it.
    QTest::newRow("kerned pair") << "AVA" << 3 << true;
    QTest::newRow("after a missing glyph") << QString("A") + QChar(0x4E00) + "V" << 2 << false;
    QTest::newRow("missing first glyph") << QString(QChar(0x4E00)) + "AV" << 2 << true;
    QTest::newRow("one glyph") << "A" << 1 << false;
}

// n written glyphs give n − 1 values; a glyph after a missing one gets 0.
void TestTextFragWriter::kerning()
{
    QFETCH(QString, text);
    QFETCH(int, segments);
    QFETCH(bool, firstKerned);
    VyTextDocument doc;
    fill(doc, text);
    doc.updateLayout(true);
    const VyTextLineRun *run = doc.block(0)->lines().first()->runs().first();
    QVector<QString> written;
    QVector<float> kerning;
    VyPDFTextFragWriter::runSegments(run->glyphRun, run->charFormat.faceHandle(), &written, &kerning);
    QCOMPARE(written.size(), segments);
    QCOMPARE(kerning.size(), segments - 1);
    if (!kerning.isEmpty())
        QCOMPARE(kerning.first() != 0.0f, firstKerned);
}

void TestTextFragWriter::imageAlpha_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("alpha");
    QTest::newRow("1.5") << 1.5 << 255;
    QTest::newRow("1.0") << 1.0 << 255;
    QTest::newRow("0.5") << 0.5 << 128;
    QTest::newRow("-0.2") << -0.2 << 0;
    QTest::newRow("NaN") << qQNaN() << 0;
}

void TestTextFragWriter::imageAlpha()
{
    QFETCH(double, opacity);
    QFETCH(int, alpha);
    QCOMPARE(VyPDFTextFragWriter::imageAlpha(opacity), alpha);
    Page page;
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    VyPDFTextFragWriter writer;
    QVERIFY(writer.writeImage(page.page(), -4, image, opacity, image.size(), QPointF(0, 400), 0, QSizeF(100, 100), true,
                              nullptr, true));
    FPDF_PAGEOBJECT object = writer.findImageObject(page.page(), -4);
    QCOMPARE(object, page.object(0)); // behind the page's content
    VyPDFEngineLocker locker;
    unsigned r = 0, g = 0, b = 0, a = 0;
    QVERIFY(FPDFPageObj_GetFillColor(object, &r, &g, &b, &a));
    QCOMPARE(int(a), alpha);
    // Fitted into 100 x 100 keeping 2:1: 100 x 50, centred vertically.
    double m[6] = {};
    QVERIFY(FPDFImageObj_GetMatrix(object, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]));
    QCOMPARE(m[0], 100.0);
    QCOMPARE(m[3], 50.0);
    QCOMPARE(m[5], 325.0);
}

// At 90° the run's matrix is (0, 1, −1, 0, e, f); its underline lies on the
// side away from the box's top edge, parallel to the text.
void TestTextFragWriter::rotatedRunAndUnderline()
{
    Page page;
    VyTextDocument doc;
    fill(doc, "Under");
    doc.setStyle(2, true, 0, 4); // underline
    VyPDFTextFragWriter writer;
    const int before = page.count();
    QCOMPARE(writer.writeTextDocument(page.page(), 1, &doc, QPointF(100, 300), 90, false, QSizeF(), false, nullptr,
                                      true),
             1);
    QCOMPARE(page.count(), before + 2);
    QCOMPARE(page.type(before), 1);
    QCOMPARE(page.type(before + 1), 2);
    const FS_MATRIX text = matrixOf(page.object(before));
    QVERIFY(qAbs(text.a) < 1e-5 && qAbs(text.b - 1) < 1e-5 && qAbs(text.c + 1) < 1e-5 && qAbs(text.d) < 1e-5);
    // The box's top edge is the line x = 100; the text's baseline lies to
    // its right, the underline further right.
    QVERIFY(text.e > 100);
    const FS_MATRIX line = matrixOf(page.object(before + 1));
    QVERIFY(qAbs(line.b - 1) < 1e-5);
    QVERIFY2(line.e > text.e, qPrintable(QString("%1 %2").arg(line.e).arg(text.e)));
}

void TestTextFragWriter::emptyMarkNamesWriteUnmarked()
{
    Page page;
    VyTextDocument doc;
    fill(doc, "Plain");
    VyPDFTextFragWriter writer;
    writer.setMarkNames(QString(), QString());
    const int before = page.count();
    QCOMPARE(writer.writeTextDocument(page.page(), 5, &doc, QPointF(20, 380), 0, false, QSizeF(), false, nullptr, true),
             1);
    VyPDFEngineLocker locker;
    QCOMPARE(FPDFPageObj_CountMarks(page.object(before)), 0);
    QVERIFY(!writer.findObjectIndex(page.page(), 5).found);
    QCOMPARE(writer.removeTextObjects(page.page(), 5, true), 0);
    QVERIFY(!page.content().contains("BDC"));
}

// Nothing written: 0, and the content stays as it was.
void TestTextFragWriter::onlyTabsWriteNothing()
{
    Page page;
    const QByteArray content = page.content();
    VyTextDocument doc;
    fill(doc, "\t\t\n");
    VyPDFTextFragWriter writer;
    QCOMPARE(writer.writeTextDocument(page.page(), 2, &doc, QPointF(20, 380), 0, false, QSizeF(), false, nullptr, true),
             0);
    QCOMPARE(page.content(), content);
    QCOMPARE(writer.writeTextDocument(nullptr, 2, &doc, QPointF(), 0, false, QSizeF(), false, nullptr, true), 0);
    QCOMPARE(writer.writeTextDocument(page.page(), 2, nullptr, QPointF(), 0, false, QSizeF(), false, nullptr, true), 0);
}

// The box writers' order: old place, remove, image at the front, text
// after it; removing text keeps the image and the other way round.
// A space with a format of its own (a spacing, as rebuilt text gives the
// spaces between words) lays out as a run of white space alone: it goes
// into the text object of the word before it, so that no text object holds
// spaces alone and the page text keeps the space as a character; when the
// word before differs in face, size or colour it is left out, and the gap
// stays. Underlines are drawn under every run. The writer's character
// lists follow the objects it writes.
void TestTextFragWriter::whiteSpaceRunsJoinTheWordBefore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("spaced"); // the character with a spacing of its own
    QTest::addColumn<bool>("recoloured"); // that character red
    QTest::addColumn<bool>("underlined");
    QTest::addColumn<QString>("written"); // the characters written, objects apart by "|"
    QTest::newRow("spaced space") << "one two" << 3 << false << false << "one |two";
    QTest::newRow("last of three spaces") << "one   two" << 5 << false << false << "one   |two";
    QTest::newRow("leading space") << " one" << 0 << false << false << "one";
    QTest::newRow("coloured space") << "one two" << 3 << true << false << "one|two";
    QTest::newRow("underlined") << "one two" << 3 << false << true << "one |two";
}

void TestTextFragWriter::whiteSpaceRunsJoinTheWordBefore()
{
    QFETCH(QString, text);
    QFETCH(int, spaced);
    QFETCH(bool, recoloured);
    QFETCH(bool, underlined);
    QFETCH(QString, written);
    Page page;
    VyTextDocument doc;
    fill(doc, text);
    doc.setCharacterSpacing(-0.04, spaced, spaced);
    if (recoloured)
        doc.setColor(Qt::red, spaced, spaced);
    if (underlined)
        doc.setStyle(VyTextCharFormat::Underline, true, 0, text.size() - 1);
    doc.updateLayout(true);
    int runs = 0;
    for (const VyTextLine *line : doc.block(0)->lines())
        runs += line->runs().size();
    QVERIFY2(runs >= 2, "the space lays out as a run of its own");
    const int before = page.count();
    VyPDFTextFragWriter writer;
    const QStringList objects = written.split('|');
    QCOMPARE(writer.writeTextDocument(page.page(), 4, &doc, QPointF(20, 380), 0, true, QSizeF(300, 100), false, nullptr,
                                      true),
             objects.size());
    int texts = 0, paths = 0;
    for (int i = before; i < page.count(); ++i) {
        texts += page.type(i) == FPDF_PAGEOBJ_TEXT;
        paths += page.type(i) == FPDF_PAGEOBJ_PATH;
    }
    QCOMPARE(texts, objects.size());
    QCOMPARE(paths, underlined ? runs : 0);
    QStringList lists;
    for (const auto &chars : VyPDFTextFragWriter::writtenCharacters(&doc)) {
        QString codes;
        for (const VyPDFTextFragWriter::WrittenChar &c : chars)
            codes += QChar(c.code);
        lists << codes;
    }
    QCOMPARE(lists, objects);
    // The page text: the written characters (runs of spaces read as one),
    // and a gap read as a generated space.
    VyPDFPageText *pageText = page.doc.text(0);
    QString own;
    {
        VyPDFEngineLocker locker;
        for (int i = 0; i < pageText->charCount(); ++i) {
            if (VyPDFText_GetCharType(pageText->textPage(), i) != VYPDF_CHAR_GENERATED)
                own += QChar(FPDFText_GetUnicode(pageText->textPage(), i));
        }
    }
    QCOMPARE(own.simplified(), QString(written).remove('|').simplified());
    QCOMPARE(page.doc.pageText(0).simplified(), text.simplified());
}

void TestTextFragWriter::findAndRemoveById()
{
    Page page;
    VyTextDocument doc;
    fill(doc, "Mark");
    VyPDFTextFragWriter writer;
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QVERIFY(writer.writeImage(page.page(), 9, image, 1.0, image.size(), QPointF(0, 400), 0, QSizeF(50, 50), true,
                              nullptr, false));
    FPDF_PAGEOBJECT anchor = writer.findImageObject(page.page(), 9);
    QCOMPARE(writer.writeTextDocument(page.page(), 9, &doc, QPointF(20, 380), 0, false, QSizeF(), true, anchor, false),
             1);
    writer.commitPage(page.page());
    QCOMPARE(page.type(0), 3);
    QCOMPARE(page.type(1), 1);
    const VyPDFTextFragWriter::InsertionPoint first = writer.findObjectIndex(page.page(), 9);
    QVERIFY(first.found);
    QCOMPARE(first.previous, nullptr);

    const int withAll = page.count();
    QCOMPARE(writer.removeTextObjects(page.page(), 9, true), 1);
    QVERIFY(writer.findImageObject(page.page(), 9));
    QCOMPARE(page.count(), withAll - 1);
    // Re-placing an existing image keeps its picture, even with another one.
    QVERIFY(writer.writeImage(page.page(), 9, QImage(), 0.5, QSize(2, 2), QPointF(0, 400), 0, QSizeF(50, 50), true,
                              nullptr, true));
    QCOMPARE(page.count(), withAll - 1);
    QCOMPARE(writer.writeTextDocument(page.page(), 9, &doc, QPointF(20, 380), 0, false, QSizeF(), false, nullptr, true),
             1);
    QVERIFY(writer.removeImageObject(page.page(), 9, true, true));
    QVERIFY(!writer.findImageObject(page.page(), 9));
    QVERIFY(writer.findObjectIndex(page.page(), 9).found);
    QVERIFY(!writer.removeImageObject(page.page(), 9, true, true));
    QVERIFY(!writer.writeImage(page.page(), 11, QImage(), 1.0, QSize(), QPointF(), 0, QSizeF(), false, nullptr, false));
}

// Cyrillic in a standard face (its encoding has no such characters) is
// written in a face that has them; the document keeps its own face.
void TestTextFragWriter::charactersTheFontCannotEncode()
{
    // Standard face 4 is Helvetica.
    VyFTFaceHandle *helvetica = VyFontLayerTest::handle(database()->standardFace(4));
    if (!helvetica)
        QSKIP("no standard Helvetica face");
    Page page;
    VyTextDocument doc;
    doc.setPlainText(QString::fromUtf8("Жук"));
    VyTextCharFormat f;
    f.setFaceHandle(helvetica);
    f.setSize(12);
    doc.setCharFormatAll(f);
    VyPDFTextFragWriter writer;
    QCOMPARE(writer.writeTextDocument(page.page(), 1, &doc, QPointF(20, 380), 0, false, QSizeF(), false, nullptr, true),
             1);
    QVERIFY2(page.doc.pageText(0).contains(QString::fromUtf8("Жук")), qPrintable(page.doc.pageText(0)));
    QCOMPARE(doc.firstCharFormat().faceHandle(), helvetica);
}

void TestTextFragWriter::savedBoxCarriesAFaceSubset()
{
    // A box of a few words adds kilobytes, not the whole face (Liberation
    // Sans: about 410 KB).
    Page page;
    VyTextDocument doc;
    fill(doc, QStringLiteral("Gr\u00fc\u00dfe, Quillmark!"));
    VyPDFTextFragWriter writer;
    QVERIFY(writer.writeTextDocument(page.page(), 3, &doc, QPointF(20, 380), 0, true, QSizeF(200, 50), false, nullptr,
                                     true)
            > 0);
    const QByteArray bytes = page.doc.savedBytes("box.pdf");
    QVERIFY2(bytes.size() < 40000, QByteArray::number(bytes.size()));
    VyTextTestDocument again;
    again.open(bytes);
    VyPDFEngineLocker locker;
    FPDF_PAGE handle = again.page(0)->handle();
    QString text;
    FPDF_TEXTPAGE textPage = FPDFText_LoadPage(handle);
    for (int i = 0; i < FPDFText_CountChars(textPage); ++i)
        text += QChar(FPDFText_GetUnicode(textPage, i));
    FPDFText_ClosePage(textPage);
    QVERIFY2(text.contains(QStringLiteral("Gr\u00fc\u00dfe, Quillmark!")), qPrintable(text));
    // The font of the box carries a subset tag.
    QByteArray name;
    for (int i = 0; i < FPDFPage_CountObjects(handle); ++i) {
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(handle, i);
        if (FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT)
            continue;
        name = QByteArray(int(VyPDFTextObj_GetFontBaseName(object, 0, nullptr, 0)), '\0');
        VyPDFTextObj_GetFontBaseName(object, 0, name.data(), (unsigned long)name.size());
    }
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(QString::fromLatin1(name)).hasMatch(),
             name.constData());
}

QTEST_MAIN(TestTextFragWriter)
#include "tst_textfragwriter.moc"
