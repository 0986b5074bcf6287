// Edits of page content from the text selection: deleting characters
// (objects split, shifted or removed) and blackening, which redacts.
#include "VyPDFFileWriter.h"
#include "VyTextTestDocument.h"

#include <fpdf_edit.h>
#include <fpdf_save.h>
#include <fpdf_text.h>

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

using W = VyTestPdfWriter;

// Origins of the characters that are not generated, by their text.
QList<QPair<QChar, QPointF>> origins(VyPDFPageText *p_text)
{
    QList<QPair<QChar, QPointF>> out;
    VyPDFEngineLocker locker;
    for (int i = 0; i < p_text->charCount(); ++i) {
        if (VyPDFText_GetCharType(p_text->textPage(), i) == 1)
            continue;
        double x = 0, y = 0;
        FPDFText_GetCharOrigin(p_text->textPage(), i, &x, &y);
        out << qMakePair(QChar(FPDFText_GetUnicode(p_text->textPage(), i)), QPointF(x, y));
    }
    return out;
}

int objectsOfType(FPDF_PAGE p_page, int p_type)
{
    VyPDFEngineLocker locker;
    int n = 0;
    for (int i = 0; i < FPDFPage_CountObjects(p_page); ++i)
        n += FPDFPageObj_GetType(FPDFPage_GetObject(p_page, i)) == p_type;
    return n;
}

// What an installed tool writes to its standard output; empty when it is
// not installed.
QByteArray toolOutput(const char *p_tool, const QStringList &p_arguments)
{
    const QString tool = QStandardPaths::findExecutable(QLatin1String(p_tool));
    if (tool.isEmpty())
        return QByteArray();
    QProcess p;
    p.start(tool, p_arguments);
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

// Every object of the file with its streams decoded, unreferenced objects
// included, as qpdf writes it.
QByteArray qdfOf(const QString &p_path)
{
    return toolOutput("qpdf", {"--qdf", "--preserve-unreferenced", "--object-streams=disable", p_path, "-"});
}

// The text pdftotext reads from the file (from one page when p_page > 0).
QString pdftotextOf(const QString &p_path, int p_page = 0)
{
    QStringList arguments {"-q", "-enc", "UTF-8"};
    if (p_page > 0)
        arguments << "-f" << QString::number(p_page) << "-l" << QString::number(p_page);
    return QString::fromUtf8(toolOutput("pdftotext", arguments << p_path << "-"));
}

// The file encrypted with AES-128 and empty passwords by qpdf; empty
// when qpdf is not installed or fails.
QByteArray withAes(const QByteArray &p_bytes)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.pdf"), locked = dir.filePath("locked.pdf");
    if (QStandardPaths::findExecutable("qpdf").isEmpty() || !VyTestPdfWriter::writeFile(plain, p_bytes)
        || QProcess::execute("qpdf", {"--encrypt", "", "", "128", "--use-aes=y", "--", plain, locked}) != 0)
        return QByteArray();
    QFile f(locked);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the file in p_doc, encrypted with AES first when p_encrypted
// (false when that cannot be done), and gives where p_word begins in the
// text of page 1 (-1 when it is missing).
bool openFixture(VyTextTestDocument &p_doc, const QByteArray &p_bytes, bool p_encrypted, const QString &p_word,
                 int *p_first)
{
    const QByteArray bytes = p_encrypted ? withAes(p_bytes) : p_bytes;
    if (bytes.isEmpty())
        return false;
    p_doc.open(bytes);
    *p_first = p_doc.pageText(0).indexOf(p_word);
    return true;
}

// What "qpdf --check" finds wrong with the file; empty when it is clean.
QByteArray qpdfProblems(const QString &p_path)
{
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), p_path});
    if (!check.waitForFinished(10000))
        return "qpdf did not finish";
    const QByteArray report = check.readAllStandardOutput() + check.readAllStandardError();
    return check.exitCode() == 0 && !report.contains("WARNING") ? QByteArray() : report;
}

// How a form XObject holding "Secret" is drawn in the shared-form cases.
enum FormUse {
    TwoPages, // by page 1 and page 2
    TwiceOnOnePage, // twice by page 1, the second use lower
    NestedOnTwoPages, // by a form that pages 1 and 2 draw
    InnerAlsoOnPageTwo, // by a form page 1 draws, and by page 2 itself
    ByAFormOnPageTwo, // by page 1 itself, and by a form page 2 draws
    ByAnAppearance, // by page 1 and by an annotation appearance on page 2
    OnceWithSharedResources, // by page 1 alone, its resources shared with page 2
    Once, // by page 1 alone
};

// The fixture: page 1 shows "visible" and the form's "Secret" at (10, 200)
// first; page 2 shows "other" and what the case gives it.
QByteArray sharedFormFixture(FormUse p_use)
{
    using W = VyTestPdfWriter;
    W pdf;
    const QByteArray formEntries = "/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Resources ";
    const int secret =
            pdf.addStream(W::text(10, 200, 12, "Secret"), formEntries + W::fontResources({W::type1Font()}), W::Flate);
    int drawn = secret;
    if (p_use == NestedOnTwoPages || p_use == InnerAlsoOnPageTwo || p_use == ByAFormOnPageTwo)
        drawn = pdf.addStream("q /Fi Do Q", formEntries + "<< /XObject << /Fi " + W::ref(secret) + " >> >>");
    const QByteArray font = "/Font << /F1 " + W::type1Font() + " >>";
    const QByteArray pageOne = W::text(10, 300, 12, "visible")
                               + (p_use == ByAFormOnPageTwo ? "q /Fm2 Do Q" : "q /Fm1 Do Q")
                               + (p_use == TwiceOnOnePage ? QByteArray(" q 1 0 0 1 0 -100 cm /Fm1 Do Q") : "");
    const QByteArray pageTwoDraws = p_use == TwoPages || p_use == NestedOnTwoPages || p_use == ByAFormOnPageTwo
                                            ? " q /Fm1 Do Q"
                                    : p_use == InnerAlsoOnPageTwo ? " q /Fm2 Do Q"
                                                                  : "";
    const QByteArray xobjects = "/XObject << /Fm1 " + W::ref(drawn) + " /Fm2 " + W::ref(secret) + " >>";
    if (p_use == OnceWithSharedResources) {
        const int resources = pdf.add("<< " + font + ' ' + xobjects + " >>");
        pdf.addPage("/MediaBox [0 0 400 400] /Resources " + W::ref(resources), pageOne);
        pdf.addPage("/MediaBox [0 0 400 400] /Resources " + W::ref(resources), W::text(10, 300, 12, "other"));
        return pdf.build();
    }
    pdf.addPage("/MediaBox [0 0 400 400] /Resources << " + font + ' ' + xobjects + " >>", pageOne);
    const int two = pdf.addPage("/MediaBox [0 0 400 400] /Resources << " + font + ' ' + xobjects + " >>",
                                W::text(10, 300, 12, "other") + pageTwoDraws);
    if (p_use == ByAnAppearance) {
        const int appearance =
                pdf.addStream("q /Fm1 Do Q", formEntries + "<< /XObject << /Fm1 " + W::ref(secret) + " >> >>");
        pdf.addAnnotation(two, "/Subtype /Square /Rect [0 0 400 400] /AP << /N " + W::ref(appearance) + " >>");
    }
    return pdf.build();
}

} // namespace

class TstVyPDFTextEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void deleteKeepsTheRestInPlace_data();
    void deleteKeepsTheRestInPlace();
    void blackenCoversAndRemoves();
    void ownObjectsAreNotCut();
    void blackenedTextLeavesTheFile();
    void blackenedTextLeavesAFormXObject_data();
    void blackenedTextLeavesAFormXObject();
    void blackenedWordLeavesARealFile();
    void blackeningLeavesOtherUsesOfAForm_data();
    void blackeningLeavesOtherUsesOfAForm();
    void simulatedBoldIsRemovedWithItsCharacter();
};

void TstVyPDFTextEdits::deleteKeepsTheRestInPlace_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("kept"); // a character between first and last that stays, or -1
    QTest::addColumn<QByteArray>("content");
    // Ten codes in one object, with character and word spacing, scaled.
    const QByteArray ten("BT /F1 14 Tf 1.5 0 0 1 30 200 Tm 2 Tc (ABCDEFGHIJ) Tj ET");
    QTest::newRow("middle 3-5") << 3 << 5 << "ABCGHIJ" << 2 << -1 << ten;
    QTest::newRow("leading run") << 0 << 2 << "DEFGHIJ" << 1 << -1 << ten;
    QTest::newRow("trailing run") << 7 << 9 << "ABCDEFG" << 1 << -1 << ten;
    QTest::newRow("all") << 0 << 9 << "" << 0 << -1 << ten;
    // Characters left out of a cut between taken ones stay.
    QTest::newRow("one kept between") << 2 << 7 << "ABEIJ" << 3 << 4 << ten;
    // Kerning entries between taken characters go with them.
    QTest::newRow("across kerning") << 1 << 4 << "AF" << 2 << -1
                                    << QByteArray("BT /F1 14 Tf 30 200 Td [(AB) -50 (CD) 30 (EF)] TJ ET");
}

void TstVyPDFTextEdits::deleteKeepsTheRestInPlace()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, left);
    QFETCH(int, objects);
    QFETCH(int, kept);
    QFETCH(QByteArray, content);
    VyTextTestDocument doc({content});
    const auto page = doc.page(0);
    const auto before = origins(page->pageText());
    if (kept < 0)
        page->pageText()->setSelection(first, last, false);
    else
        page->pageText()->setSelectedRanges({{first, kept - 1}, {kept + 1, last}});
    QVERIFY(page->deleteSelectedText(true));
    {
        VyPDFEngineLocker locker;
        QVERIFY(FPDFPage_GenerateContent(page->handle(), 1));
    }
    QCOMPARE(objectsOfType(page->handle(), FPDF_PAGEOBJ_TEXT), objects);
    page->reloadText();
    const auto after = origins(page->pageText());
    QString text;
    for (const auto &c : after)
        text += c.first;
    QCOMPARE(text, left);
    // Each remaining character is drawn where it was.
    for (const auto &c : after) {
        const auto was = std::find_if(before.begin(), before.end(), [&](const auto &b) { return b.first == c.first; });
        QVERIFY(was != before.end());
        QVERIFY2(QLineF(was->second, c.second).length() < 0.001, qPrintable(QString(c.first)));
    }
}

void TstVyPDFTextEdits::blackenCoversAndRemoves()
{
    VyTextTestDocument doc({W::text(10, 300, 12, "keep secret keep") + W::text(10, 280, 12, "more")});
    VyPDFDocument *d = doc.document();
    const auto page = doc.page(0);
    // From "secret" to the end of the line below: two selection spans, two
    // black quads.
    page->pageText()->setSelection(5, 21, false);
    QCOMPARE(page->pageText()->selectionSpans().size(), 2);
    QVERIFY(!d->isModified());
    QString reason;
    QVERIFY(d->blackenSelectedText(&reason));
    QVERIFY(reason.isEmpty());
    QVERIFY(d->isModified());
    QCOMPARE(objectsOfType(page->handle(), FPDF_PAGEOBJ_PATH), 2);
    QVERIFY(!page->madePageText() || !page->madePageText()->hasSelection());
    QCOMPARE(doc.pageText(0), QString("keep "));
    // The black quads are drawn: the middle of "secret" renders black.
    const QImage image = page->render(1.0, 0, nullptr, false, false, false, nullptr);
    const QColor c = image.pixelColor(10 + 6 * 5, 400 - 303);
    QVERIFY2(c.red() < 40 && c.green() < 40 && c.blue() < 40, qPrintable(c.name()));
    // Nothing selected: nothing to do, and that is no failure.
    QVERIFY(page->blackenSelectedText());
}

void TstVyPDFTextEdits::ownObjectsAreNotCut()
{
    // The second line is text the program placed itself.
    VyTextTestDocument doc({W::text(10, 300, 12, "page text") + "/XXVYPDF_TextFrag << /DocId 3 >> BDC "
                            + W::text(10, 280, 12, "text box") + "EMC"});
    VyPDFDocument *d = doc.document();
    const auto page = doc.page(0);
    page->pageText()->selectAll();
    QString reason;
    // Marked text that is no box of the page's own (a header, footer, page
    // number or watermark) is refused.
    QVERIFY(!d->blackenSelectedText(&reason));
    QVERIFY2(reason.contains(QStringLiteral("header")), qPrintable(reason));
    QCOMPARE(doc.pageText(0), QString("page text\r\ntext box"));
    QCOMPARE(objectsOfType(page->handle(), FPDF_PAGEOBJ_PATH), 0);
    QVERIFY(!d->isModified());
    // Deleting with own objects skipped leaves the text box whole.
    QVERIFY(page->deleteSelectedText(true));
    {
        VyPDFEngineLocker locker;
        FPDFPage_GenerateContent(page->handle(), 1);
    }
    page->reloadText();
    QCOMPARE(doc.pageText(0), QString("text box"));
}

void TstVyPDFTextEdits::blackenedTextLeavesTheFile()
{
    // The word stands alone in one of two content streams, so the stream
    // holding it is dropped from the page.
    W pdf;
    pdf.addPage("/MediaBox [0 0 400 400] /Resources " + W::fontResources({W::type1Font()}),
                QList<QByteArray> {W::text(10, 300, 12, "visible"), W::text(10, 200, 12, "Confidential")});
    VyTextTestDocument doc;
    doc.open(pdf.build());
    const auto page = doc.page(0);
    page->pageText()->setSelection(9, 20, false);
    QVERIFY(doc.document()->blackenSelectedText());
    // The black quad covers where the word was.
    const QColor c = page->render(1.0, 0, nullptr, false, false, false, nullptr).pixelColor(40, 400 - 204);
    QVERIFY2(c.lightness() < 40, qPrintable(c.name()));
    const QString path = doc.saveCopy("blackened.pdf");
    QVERIFY(!path.isEmpty());
    const QByteArray qdf = qdfOf(path);
    const QString extracted = pdftotextOf(path);
    if (qdf.isEmpty() || extracted.isEmpty())
        QSKIP("qpdf or pdftotext is not available");
    QVERIFY(qdf.contains("visible"));
    QVERIFY(!qdf.contains("Confidential"));
    QVERIFY(extracted.contains(QStringLiteral("visible")));
    QVERIFY(!extracted.contains(QStringLiteral("Confidential")));
    const QByteArray problems = qpdfProblems(path);
    QVERIFY2(problems.isEmpty(), problems.constData());
    // Read back, the page has the word no more.
    VyTextTestDocument again;
    again.openFile(path);
    QVERIFY(!again.pageText(0).contains("Confidential"));
    QVERIFY(again.pageText(0).contains("visible"));
}

void TstVyPDFTextEdits::blackenedTextLeavesAFormXObject_data()
{
    QTest::addColumn<QByteArray>("formText");
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("beside a word") << QByteArray("public Confidential") << false;
    // The form is left without content, in a file encrypted with AES.
    QTest::newRow("alone, AES") << QByteArray("Confidential") << true;
}

void TstVyPDFTextEdits::blackenedTextLeavesAFormXObject()
{
    QFETCH(QByteArray, formText);
    QFETCH(bool, encrypted);
    // The word is drawn by a form XObject the page content calls.
    W pdf;
    const int form = pdf.addStream(W::text(10, 200, 12, formText),
                                   "/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Resources "
                                           + W::fontResources({W::type1Font()}));
    pdf.addPage("/MediaBox [0 0 400 400] /Resources << /Font << /F1 " + W::type1Font() + " >> /XObject << /Fm1 "
                        + W::ref(form) + " >> >>",
                W::text(10, 300, 12, "visible") + "q /Fm1 Do Q");
    VyTextTestDocument doc;
    int first = -1;
    if (!openFixture(doc, pdf.build(), encrypted, QStringLiteral("Confidential"), &first))
        QSKIP("qpdf is not available");
    QVERIFY2(first > 0, qPrintable(doc.pageText(0)));
    doc.text(0)->setSelection(first, first + 11, false);
    QVERIFY(doc.document()->blackenSelectedText());
    QVERIFY(!doc.pageText(0).contains(QStringLiteral("Confidential")));
    // The black quad covers the middle of the word.
    const int middle = formText.indexOf("Confidential") * 6 + 10 + 36;
    const QColor c = doc.page(0)->render(1.0, 0, nullptr, false, false, false, nullptr).pixelColor(middle, 400 - 204);
    QVERIFY2(c.lightness() < 40, qPrintable(c.name()));
    const QString path = doc.saveCopy("blackened-form.pdf");
    QVERIFY(!path.isEmpty());
    const QByteArray qdf = qdfOf(path);
    const QString extracted = pdftotextOf(path);
    if (qdf.isEmpty() || extracted.isEmpty())
        QSKIP("qpdf or pdftotext is not available");
    // Neither as literal nor as hex string.
    QVERIFY(!qdf.contains("Confidential"));
    QVERIFY(!qdf.toLower().contains(QByteArray("Confidential").toHex()));
    QVERIFY(extracted.contains(QStringLiteral("visible")));
    QCOMPARE(extracted.contains(QStringLiteral("public")), formText.contains("public"));
    QVERIFY(!extracted.contains(QStringLiteral("Confidential")));
    const QByteArray problems = qpdfProblems(path);
    QVERIFY2(problems.isEmpty(), problems.constData());
}

void TstVyPDFTextEdits::blackeningLeavesOtherUsesOfAForm_data()
{
    QTest::addColumn<int>("use");
    QTest::addColumn<bool>("everyUse"); // every use on page 1 selected, else the first
    QTest::addColumn<int>("leftOnPageOne"); // uses of the word page 1 keeps
    QTest::addColumn<bool>("onPageTwo"); // as pdftotext reads it, appearances included
    QTest::addColumn<bool>("inFile"); // the word stays in the file (the form was copied)
    QTest::addColumn<bool>("encrypted"); // the file encrypted with AES
    QTest::newRow("two pages") << int(TwoPages) << false << 0 << true << true << false;
    QTest::newRow("twice on the page, one covered") << int(TwiceOnOnePage) << false << 1 << false << true << false;
    QTest::newRow("twice on the page, both covered") << int(TwiceOnOnePage) << true << 0 << false << false << false;
    QTest::newRow("nested, outer on two pages") << int(NestedOnTwoPages) << false << 0 << true << true << false;
    QTest::newRow("nested, inner also on page 2") << int(InnerAlsoOnPageTwo) << false << 0 << true << true << false;
    QTest::newRow("a form on page 2 draws it") << int(ByAFormOnPageTwo) << false << 0 << true << true << false;
    QTest::newRow("an appearance draws it") << int(ByAnAppearance) << false << 0 << true << true << false;
    // Drawn once: edited where it is, no copy keeps the word.
    QTest::newRow("once, resources shared") << int(OnceWithSharedResources) << false << 0 << false << false << false;
    QTest::newRow("once") << int(Once) << false << 0 << false << false << false;
    QTest::newRow("two pages, AES") << int(TwoPages) << false << 0 << true << true << true;
}

void TstVyPDFTextEdits::blackeningLeavesOtherUsesOfAForm()
{
    QFETCH(int, use);
    QFETCH(bool, everyUse);
    QFETCH(int, leftOnPageOne);
    QFETCH(bool, onPageTwo);
    QFETCH(bool, inFile);
    QFETCH(bool, encrypted);
    const QString word = QStringLiteral("Secret");
    VyTextTestDocument doc;
    int first = -1;
    if (!openFixture(doc, sharedFormFixture(FormUse(use)), encrypted, word, &first))
        QSKIP("qpdf is not available");
    const QString before = doc.pageText(0);
    QVERIFY2(first > 0, qPrintable(before));
    QList<VyPDFCharRange> ranges {{first, first + int(word.size()) - 1}};
    const int second = before.indexOf(word, first + 1);
    if (everyUse)
        ranges.append({second, second + int(word.size()) - 1});
    doc.text(0)->setSelectedRanges(ranges);
    QVERIFY(doc.document()->blackenSelectedText());
    // The page text holds the page content alone, no appearances.
    const bool inPageTwoContent = onPageTwo && use != ByAnAppearance;
    QCOMPARE(doc.pageText(0).count(word), leftOnPageOne);
    QCOMPARE(doc.pageText(1).contains(word), inPageTwoContent);
    // Page 1 has its black quads over the uses taken; page 2 has none.
    const auto one = doc.page(0);
    QCOMPARE(objectsOfType(one->handle(), FPDF_PAGEOBJ_PATH), ranges.size());
    QCOMPARE(objectsOfType(doc.page(1)->handle(), FPDF_PAGEOBJ_PATH), 0);
    const QColor c = one->render(1.0, 0, nullptr, false, false, false, nullptr).pixelColor(28, 400 - 204);
    QVERIFY2(c.lightness() < 40, qPrintable(c.name()));
    const QString path = doc.saveCopy(QStringLiteral("blackened-shared-form.pdf"));
    QVERIFY(!path.isEmpty());
    const QByteArray qdf = qdfOf(path);
    const QString pageOne = pdftotextOf(path, 1);
    if (qdf.isEmpty() || pageOne.isEmpty())
        QSKIP("qpdf or pdftotext is not available");
    QCOMPARE(pageOne.count(word), leftOnPageOne);
    QVERIFY(pageOne.contains(QStringLiteral("visible")));
    const QString pageTwo = pdftotextOf(path, 2);
    QVERIFY(pageTwo.contains(QStringLiteral("other")));
    QCOMPARE(pageTwo.contains(word), onPageTwo);
    // As literal or as hex string.
    QCOMPARE(qdf.contains(word.toLatin1()) || qdf.toLower().contains(word.toLatin1().toHex()), inFile);
    const QByteArray problems = qpdfProblems(path);
    QVERIFY2(problems.isEmpty(), problems.constData());
    // Read back, the pages show the same.
    VyTextTestDocument again;
    again.openFile(path);
    QCOMPARE(again.pageText(0).count(word), leftOnPageOne);
    QCOMPARE(again.pageText(1).contains(word), inPageTwoContent);
}

void TstVyPDFTextEdits::blackenedWordLeavesARealFile()
{
    // A name that stands once in the file, inside a TJ array with its
    // neighbours on the first page.
    QFile source(QStringLiteral(VY_CORPUS_DIR "/pdfjs/tracemonkey.pdf"));
    if (!source.open(QIODevice::ReadOnly))
        QSKIP("the corpus is not available");
    const QString qpdf = QStandardPaths::findExecutable("qpdf");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (qpdf.isEmpty() || pdftotext.isEmpty())
        QSKIP("qpdf or pdftotext is not installed");
    VyTextTestDocument doc;
    doc.open(source.readAll());
    const QString word = QStringLiteral("Reitmaier");
    QVERIFY(pdftotextOf(doc.path()).contains(word));
    VyPDFPageText *text = doc.text(0);
    QVERIFY(text);
    int first = -1, count = 0;
    {
        VyPDFEngineLocker locker;
        FPDF_SCHHANDLE find = FPDFText_FindStart(text->textPage(), reinterpret_cast<FPDF_WIDESTRING>(word.utf16()),
                                                 FPDF_MATCHCASE | FPDF_MATCHWHOLEWORD, 0);
        QVERIFY(FPDFText_FindNext(find));
        first = FPDFText_GetSchResultIndex(find);
        count = FPDFText_GetSchCount(find);
        FPDFText_FindClose(find);
    }
    QCOMPARE(count, word.size());
    text->setSelection(first, first + count - 1, false);
    QVERIFY(doc.document()->blackenSelectedText());
    const QString path = doc.saveCopy(QStringLiteral("blackened-tracemonkey.pdf"));
    QVERIFY(!path.isEmpty());
    const QString extracted = pdftotextOf(path);
    QVERIFY(!extracted.contains(word));
    QVERIFY(extracted.contains(QStringLiteral("Rick")));
    QVERIFY(extracted.contains(QStringLiteral("Trace-based Just-in-Time")));
    const QByteArray qdf = qdfOf(path);
    QVERIFY(qdf.contains("(Rick)"));
    QVERIFY(!qdf.contains(word.toLatin1()));
}

void TstVyPDFTextEdits::simulatedBoldIsRemovedWithItsCharacter()
{
    // A word drawn twice, offset a little: the text has it once, and
    // blackening takes both copies out of the content.
    VyTextTestDocument doc({W::text(10, 300, 12, "Bold") + W::text(10.3, 300, 12, "Bold") + W::text(10, 250, 12, "x")});
    const auto page = doc.page(0);
    QCOMPARE(doc.pageText(0), QString("Bold\r\nx"));
    page->pageText()->setSelection(0, 3, false);
    QVERIFY(doc.document()->blackenSelectedText());
    QCOMPARE(objectsOfType(page->handle(), FPDF_PAGEOBJ_TEXT), 1);
    QCOMPARE(doc.pageText(0), QString("x"));
}

QTEST_MAIN(TstVyPDFTextEdits)
#include "tst_vypdftextedits.moc"
