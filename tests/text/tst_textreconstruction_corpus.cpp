// Every page with text of the corpus rebuilt as the program's own text
// boxes and saved: no crash or hang, the saved file passes qpdf --check
// whenever a plain save of the document does, and the rebuilt pages can be
// analysed again.
#include "TextTestUtil.h"

#include "../common/VyPeerProgram.h"
#include "../document/VyTextTestDocument.h"
#include "VyPDFTextLayout.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>

using namespace VyTextTest;

class TestTextReconstructionCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        start();
        VyPDFTextLayout::install();
    }
    void cleanupTestCase() { stop(); }
    void everyPage_data();
    void everyPage();
};

void TestTextReconstructionCorpus::everyPage_data()
{
    QTest::addColumn<QString>("file");
    QDirIterator it(QStringLiteral(VY_CORPUS_DIR), {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    for (const QString &file : qAsConst(files))
        QTest::newRow(qPrintable(QDir(QStringLiteral(VY_CORPUS_DIR)).relativeFilePath(file))) << file;
    if (files.isEmpty())
        QTest::newRow("no corpus") << QString();
}

void TestTextReconstructionCorpus::everyPage()
{
    QFETCH(QString, file);
    if (file.isEmpty())
        QSKIP("corpus not present");
    if (QStandardPaths::findExecutable("qpdf").isEmpty())
        QSKIP("qpdf is missing");
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    VyTextTestDocument doc;
    VyPDFDocument probe(file, QString(), nullptr);
    if (!probe.isLoaded())
        QSKIP("the document does not open (password or damage)");
    doc.open(in.readAll());
    // Damage that saving keeps is not this test's business: the rebuilt
    // file is held to what a plain save of the same document gives.
    const QString plain = doc.saveCopy("plain.pdf");
    const bool plainClean = !plain.isEmpty() && qpdfCheckClean(plain);
    QElapsedTimer timer;
    timer.start();
    // Very long documents: their first 50 pages stand for the rest.
    const int pages = qMin(doc.document()->pageCount(), 50);
    int rebuilt = 0;
    for (int p = 0; p < pages; ++p) {
        const auto page = doc.page(p);
        if (!page || !page->hasText())
            continue;
        page->selectAllText();
        const VyTextEditsGenerationReport report = page->convertSelectedTextToEdits(false);
        QVERIFY(report.code == 1 || report.code == 2);
        if (!report.documents.isEmpty()) {
            ++rebuilt;
            // What is left of the page can be asked about again.
            page->selectAllText();
            const VyTextEditsGenerationReport again = page->convertSelectedTextToEdits(true);
            QVERIFY(again.documents.isEmpty());
        }
    }
    const QString saved = doc.saveCopy("rebuilt.pdf");
    QVERIFY(!saved.isEmpty());
    QByteArray check;
    QVERIFY2(qpdfCheckClean(saved, &check) || !plainClean, check.left(2000).constData());
    qInfo("%s: %d pages rebuilt in %lld ms", qPrintable(QFileInfo(file).fileName()), rebuilt, qint64(timer.elapsed()));
}

QTEST_MAIN(TestTextReconstructionCorpus)
#include "tst_textreconstruction_corpus.moc"
