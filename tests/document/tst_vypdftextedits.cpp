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

// The text pdftotext reads from the file.
QString pdftotextOf(const QString &p_path)
{
    return QString::fromUtf8(toolOutput("pdftotext", {"-q", "-enc", "UTF-8", p_path, "-"}));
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
    const QString path = doc.saveCopy("blackened.pdf");
    QVERIFY(!path.isEmpty());
    const QByteArray qdf = qdfOf(path);
    if (qdf.isEmpty())
        QSKIP("qpdf is not available");
    QVERIFY(qdf.contains("visible"));
    QVERIFY(!qdf.contains("Confidential"));
    // Read back, the page has the word no more.
    VyTextTestDocument again;
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    again.open(f.readAll());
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
    QByteArray bytes = pdf.build();
    if (encrypted) {
        QTemporaryDir dir;
        const QString plain = dir.filePath("plain.pdf"), locked = dir.filePath("locked.pdf");
        QVERIFY(W::writeFile(plain, bytes));
        if (QStandardPaths::findExecutable("qpdf").isEmpty())
            QSKIP("qpdf is not available");
        QCOMPARE(QProcess::execute("qpdf", {"--encrypt", "", "", "128", "--use-aes=y", "--", plain, locked}), 0);
        QFile f(locked);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    VyTextTestDocument doc;
    doc.open(bytes);
    const QString before = doc.pageText(0);
    const int first = before.indexOf(QStringLiteral("Confidential"));
    QVERIFY2(first > 0, qPrintable(before));
    doc.text(0)->setSelection(first, first + 11, false);
    QVERIFY(doc.document()->blackenSelectedText());
    QVERIFY(!doc.pageText(0).contains(QStringLiteral("Confidential")));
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
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    QVERIFY(check.waitForFinished(10000));
    const QByteArray report = check.readAllStandardOutput() + check.readAllStandardError();
    QVERIFY2(check.exitCode() == 0 && !report.contains("WARNING"), report.constData());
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
