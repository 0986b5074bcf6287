// Header, footer, Roman page numbers and a text watermark written onto every
// page of pdfjs/tracemonkey.pdf and saved, checked with the peer programs:
// pdftotext finds the header and each page's numeral, qpdf --check is clean,
// pdffonts lists only embedded or standard fonts, and mutool draw shows the
// watermark on each page. A second run over the saved file finds the texts
// in its private data and writes them again without doubling them.
#include "TextTestUtil.h"

#include "../common/VyPeerProgram.h"
#include "../document/VyTextTestDocument.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFDocumentWideTextWriter.h"
#include "VyPDFTextLayout.h"

#include <QImage>
#include <QtTest>

using namespace VyTextTest;

namespace {

const QStringList standardFonts = {"Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
                                   "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                   "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
                                   "Symbol",      "ZapfDingbats"};

void setText(VyPDFBasePrivateData::BaseTextDocument *p_text, const QString &p_plain)
{
    VyTextDocument doc;
    doc.setPlainText(p_plain);
    doc.setCharFormatAll(format("LiberationSans", 9));
    p_text->setTextData(doc.toByteArray());
}

VyPDFDocumentPrivateData::TextDocumentsItem *item(VyPDFDocument *p_document)
{
    return p_document->privateData()->textDocumentsItem();
}

QImage draw(const QString &p_file, int p_page, const QString &p_out)
{
    const VyPeerRun run = runPeer("mutool", {"draw", "-q", "-r", "36", "-o", p_out, p_file, QString::number(p_page)});
    return run.exitCode == 0 ? QImage(p_out) : QImage();
}

} // namespace

class TestDocumentWideTextsCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        start();
        VyPDFTextLayout::install();
    }
    void cleanupTestCase() { stop(); }

    void tracemonkey();
};

void TestDocumentWideTextsCorpus::tracemonkey()
{
    const QString source = QStringLiteral(VY_CORPUS_DIR "/pdfjs/tracemonkey.pdf");
    if (!QFile::exists(source))
        QSKIP("corpus not present");
    for (const char *program : {"pdftotext", "pdffonts", "qpdf", "mutool"}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("a peer program is missing");
    }
    QFile in(source);
    QVERIFY(in.open(QIODevice::ReadOnly));
    VyTextTestDocument doc;
    doc.open(in.readAll());
    VyPDFDocumentPrivateData::TextDocumentsItem *texts = item(doc.document());
    QVERIFY(texts);
    setText(texts->headerTextDocument(), QStringLiteral("Quillmark header"));
    setText(texts->footerTextDocument(), QStringLiteral("Quillmark footer"));
    texts->autoPageNumberingTextDocument()->setNumberFormat(1);
    setText(texts->autoPageNumberingTextDocument(), QStringLiteral("1"));
    QVERIFY(texts->createTextWatermark(QStringLiteral("DRAFT")));

    VyPDFDocumentWideTextWriter writer;
    QVERIFY(doc.document()
                    ->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1)
                    .isEmpty());
    const QString saved = doc.saveCopy(QStringLiteral("texts.pdf"));
    QVERIFY(!saved.isEmpty());
    const int pages = doc.document()->pageCount();

    for (int p = 1; p <= pages; ++p) {
        const VyPeerRun text = runPeer("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), saved, "-"});
        QCOMPARE(text.exitCode, 0);
        const QString out = QString::fromUtf8(text.output);
        QVERIFY2(out.contains("Quillmark header") && out.contains("Quillmark footer"), qPrintable(out.left(200)));
        QVERIFY2(QRegularExpression("\\b" + romanNumeral(p) + "\\b").match(out).hasMatch(),
                 qPrintable(romanNumeral(p)));
    }
    QByteArray report;
    QVERIFY2(qpdfCheckClean(saved, &report), report.constData());

    const VyPeerRun fonts = runPeer("pdffonts", {saved});
    QCOMPARE(fonts.exitCode, 0);
    const QList<QByteArray> lines = fonts.output.split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> columns = lines.at(i).simplified().split(' ');
        if (columns.size() < 5)
            continue;
        // name type [encoding] emb sub uni object ID: "emb" is the fourth
        // column from the end of the yes/no block.
        const int emb = columns.size() - 5;
        QString name = QString::fromLatin1(columns.first());
        name = name.mid(name.indexOf('+') + 1);
        QVERIFY2(columns.at(emb) == "yes" || standardFonts.contains(name), lines.at(i).constData());
    }

    QTemporaryDir pictures;
    for (int p = 1; p <= pages; ++p) {
        const QImage before = draw(source, p, pictures.filePath(QString("a%1.png").arg(p)));
        const QImage after = draw(saved, p, pictures.filePath(QString("b%1.png").arg(p)));
        QVERIFY(!before.isNull() && before.size() == after.size());
        // The watermark stands in the middle of the page.
        int changed = 0;
        const QRect middle(before.width() / 4, before.height() * 2 / 5, before.width() / 2, before.height() / 5);
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                changed += before.pixel(x, y) != after.pixel(x, y);
        QVERIFY2(changed > 20, qPrintable(QString("page %1: %2 pixels").arg(p).arg(changed)));
    }

    // Reopened: the texts come back from the private data; writing them
    // again replaces the objects rather than adding to them.
    QFile savedFile(saved);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = savedFile.readAll();
    VyTextTestDocument again;
    again.open(savedBytes);
    VyPDFDocumentPrivateData::TextDocumentsItem *reread = item(again.document());
    QVERIFY(reread && reread->headerTextDocument() && reread->watermarkTextDocument());
    const int objects = [&] {
        VyPDFEngineLocker locker;
        return FPDFPage_CountObjects(again.page(0)->handle());
    }();
    VyPDFDocumentWideTextWriter writerAgain;
    again.document()->applyDocumentWideTexts(&writerAgain, nullptr, 0, false, nullptr, true, 0, 0, false, nullptr, -1);
    VyPDFEngineLocker locker;
    QCOMPARE(FPDFPage_CountObjects(again.page(0)->handle()), objects);
}

QTEST_MAIN(TestDocumentWideTextsCorpus)
#include "tst_documentwidetexts_corpus.moc"
