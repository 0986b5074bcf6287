// Document-wide texts of the private data written onto test-made pages:
// Roman page numbers, the first page left out, the default place of the
// numbers on upright and turned pages, the watermark picture kept when none
// was picked in this run, and untrusted sizes skipped.
#include "TextTestUtil.h"

#include "../common/VyPeerProgram.h"
#include "../document/VyTextTestDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFDocumentWideTextWriter.h"
#include "VyPDFTextLayout.h"

#include <fpdf_edit.h>
#include <vypdf_content.h>

#include <QtTest>

using namespace VyTextTest;

namespace {

constexpr double OneCm = 28.346456692913385;

VyPDFDocumentPrivateData::TextDocumentsItem *item(VyPDFDocument *p_document)
{
    return p_document->privateData()->textDocumentsItem();
}

void setText(VyPDFBasePrivateData::BaseTextDocument *p_text, const QString &p_plain)
{
    VyTextDocument doc;
    doc.setPlainText(p_plain);
    doc.setCharFormatAll(format("LiberationSans", 10));
    p_text->setTextData(doc.toByteArray());
}

void applyAll(VyPDFDocument *p_document)
{
    VyPDFDocumentWideTextWriter writer;
    p_document->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
}

// The union of the bounds of the objects marked with the id.
QRectF markedBounds(VyPDFPage *p_page, int p_id)
{
    VyPDFEngineLocker locker;
    QRectF bounds;
    for (int i = 0; i < FPDFPage_CountObjects(p_page->handle()); ++i) {
        FPDF_PAGEOBJECT o = FPDFPage_GetObject(p_page->handle(), i);
        FPDF_PAGEOBJECTMARK m = VyPDFPageObj_GetMarkByName(o, "XXVYPDF_TextFrag");
        int id = 0;
        if (!m || !FPDFPageObjMark_GetParamIntValue(m, "DocId", &id) || id != p_id)
            continue;
        float l = 0, b = 0, r = 0, t = 0;
        if (FPDFPageObj_GetBounds(o, &l, &b, &r, &t))
            bounds |= QRectF(QPointF(l, b), QPointF(r, t)).normalized();
    }
    return bounds;
}

} // namespace

class TestDocumentWideTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        start();
        VyPDFTextLayout::install();
    }
    void cleanupTestCase() { stop(); }

    void romanNumbersAndTitlePage();
    void rightBottomKeepsOneCentimetre_data();
    void rightBottomKeepsOneCentimetre();
    void untrustedSizesAreSkipped();
    void headerFollowsATurnedPage_data();
    void headerFollowsATurnedPage();
};

// Page 12 shows XII; with the title page left out page 1 has no number
// and page 2 still shows II.
void TestDocumentWideTexts::romanNumbersAndTitlePage()
{
    QList<QByteArray> pages;
    for (int i = 0; i < 12; ++i)
        pages << QByteArray();
    VyTextTestDocument doc(pages);
    VyPDFDocumentPrivateData::AutoPageNumberingTextDocument *numbers =
            item(doc.document())->autoPageNumberingTextDocument();
    setText(numbers, QStringLiteral("1"));
    numbers->setNumberFormat(1);
    applyAll(doc.document());
    QCOMPARE(doc.pageText(11).trimmed(), QString("XII"));
    QCOMPARE(doc.pageText(0).trimmed(), QString("I"));

    numbers->hideOnTitlePage = true;
    applyAll(doc.document());
    QCOMPARE(doc.pageText(0).trimmed(), QString());
    QCOMPARE(doc.pageText(1).trimmed(), QString("II"));
    QCOMPARE(doc.pageText(3).trimmed(), QString("IV"));
}

void TestDocumentWideTexts::rightBottomKeepsOneCentimetre_data()
{
    QTest::addColumn<int>("rotate");
    QTest::newRow("upright") << 0;
    QTest::newRow("90") << 90;
    QTest::newRow("180") << 180;
    QTest::newRow("270") << 270;
}

// The number's box stands 1 cm from the right and the bottom edge of the
// page as displayed; its glyphs lie inside that box.
void TestDocumentWideTexts::rightBottomKeepsOneCentimetre()
{
    QFETCH(int, rotate);
    VyTestPdfWriter pdf;
    VyTestPdfPage page;
    page.mediaBox = QRectF(0, 0, 400, 300);
    page.rotate = rotate;
    pdf.addPage(page);
    VyTextTestDocument doc;
    doc.open(pdf.build());
    VyPDFDocumentPrivateData::AutoPageNumberingTextDocument *numbers =
            item(doc.document())->autoPageNumberingTextDocument();
    setText(numbers, QStringLiteral("1"));
    applyAll(doc.document());
    const QRectF glyphs = markedBounds(doc.page(0).data(), VyPDFDocumentPrivateData::AutoPageNumbering);
    QVERIFY(!glyphs.isEmpty());
    // Distances from the displayed right and bottom edges (unrotated
    // page: width 400, height 300; y up).
    double right = 0, bottom = 0;
    switch (rotate) {
    case 0:
        right = 400 - glyphs.right();
        bottom = glyphs.top();
        break;
    case 90: // displayed right edge is the page's top, displayed bottom its right
        right = 300 - glyphs.bottom();
        bottom = 400 - glyphs.right();
        break;
    case 180:
        right = glyphs.left();
        bottom = 300 - glyphs.bottom();
        break;
    default:
        right = glyphs.top();
        bottom = glyphs.left();
        break;
    }
    // The glyphs sit inside a box whose edges are 1 cm from the page's: a
    // little further in, never beyond.
    QVERIFY2(right >= OneCm - 0.5 && right < OneCm + 6, qPrintable(QString::number(right)));
    QVERIFY2(bottom >= OneCm - 0.5 && bottom < OneCm + 8, qPrintable(QString::number(bottom)));
}

// Margins and sizes read from a document may be anything: nothing is written
// for a box that is not a finite place, and nothing hangs.
void TestDocumentWideTexts::untrustedSizesAreSkipped()
{
    VyTextTestDocument doc({QByteArray()});
    VyPDFDocumentPrivateData::HeaderFooterTextDocument *header = item(doc.document())->headerTextDocument();
    setText(header, QStringLiteral("Header"));
    header->setMargins(qQNaN(), 1e300, qInf(), -1e300);
    applyAll(doc.document());
    QVERIFY(markedBounds(doc.page(0).data(), VyPDFDocumentPrivateData::Header).isEmpty());
    header->setMargins(OneCm, OneCm, OneCm, OneCm);
    applyAll(doc.document());
    QVERIFY(!markedBounds(doc.page(0).data(), VyPDFDocumentPrivateData::Header).isEmpty());
}

void TestDocumentWideTexts::headerFollowsATurnedPage_data()
{
    QTest::addColumn<QRectF>("mediaBox");
    QTest::addColumn<int>("turns");
    const QRectF plain(0, 0, 400, 300);
    const QRectF moved(100, 50, 400, 300);
    QTest::newRow("upright") << plain << 0;
    QTest::newRow("90") << plain << 1;
    QTest::newRow("180") << plain << 2;
    QTest::newRow("270") << plain << 3;
    QTest::newRow("box away from the origin, upright") << moved << 0;
    QTest::newRow("box away from the origin, 90") << moved << 1;
    QTest::newRow("box away from the origin, 270") << moved << 3;
}

// A page turned after the header was written gets it again at the top of
// the page as displayed, left to right, 1 cm from the top and left edges,
// as poppler reads the saved file.
void TestDocumentWideTexts::headerFollowsATurnedPage()
{
    QFETCH(QRectF, mediaBox);
    QFETCH(int, turns);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    VyTestPdfWriter pdf;
    VyTestPdfPage page;
    page.mediaBox = mediaBox;
    page.entries = "/Resources << /Font << /F1 " + VyTestPdfWriter::type1Font() + " >> >>";
    page.content = VyTestPdfWriter::text(mediaBox.left() + 100, mediaBox.top() + 150, 12, "Body");
    pdf.addPage(page);
    VyTextTestDocument doc;
    doc.open(pdf.build());
    VyPDFDocumentPrivateData::HeaderFooterTextDocument *header = item(doc.document())->headerTextDocument();
    setText(header, QStringLiteral("Heading"));
    applyAll(doc.document());
    doc.page(0)->setRotation(turns);
    applyAll(doc.document());
    const QString saved = doc.saveCopy(QStringLiteral("turned.pdf"));
    QVERIFY(!saved.isEmpty());
    const VyPeerRun run = runPeer(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), saved, QStringLiteral("-")});
    QCOMPARE(run.exitCode, 0);
    const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                                 "yMax=\"([\\d.]+)\">Heading</word>"));
    const QRegularExpressionMatch match = word.match(QString::fromUtf8(run.output));
    QVERIFY2(match.hasMatch(), run.output.constData());
    const double xMin = match.captured(1).toDouble(), yMin = match.captured(2).toDouble();
    const double xMax = match.captured(3).toDouble(), yMax = match.captured(4).toDouble();
    // Upright on the page as shown: wider than high, in the top-left corner.
    QVERIFY2(xMax - xMin > yMax - yMin, run.output.constData());
    QVERIFY2(qAbs(xMin - OneCm) < 3 && yMin >= OneCm - 1 && yMax < OneCm + 16, run.output.constData());
    QVERIFY(run.output.contains(">Body</word>"));
}

QTEST_MAIN(TestDocumentWideTexts)
#include "tst_documentwidetexts.moc"
