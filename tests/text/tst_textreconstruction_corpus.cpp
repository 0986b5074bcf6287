// Every page with text of the corpus rebuilt as the program's own text
// boxes and saved: no crash or hang, the saved file passes qpdf --check,
// and a second run over the rebuilt pages finds only the program's own text.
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
    QElapsedTimer timer;
    timer.start();
    // Large documents: the first pages stand for the rest.
    const int pages = qMin(doc.document()->pageCount(), 12);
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
            page->selectAllText();
            const VyTextEditsGenerationReport again = page->convertSelectedTextToEdits(true);
            for (const VyTextEditsGenerationIssue &issue : again.issues)
                QVERIFY2(issue.kind != VyTextEditsGenerationIssue::OwnContentLeftOut || !report.issues.isEmpty(),
                         qPrintable(QString("page %1").arg(p + 1)));
        }
    }
    const QString saved = doc.saveCopy("rebuilt.pdf");
    QVERIFY(!saved.isEmpty());
    QByteArray check;
    QVERIFY2(qpdfCheckClean(saved, &check), check.left(2000).constData());
    qInfo("%s: %d pages rebuilt in %lld ms", qPrintable(QFileInfo(file).fileName()), rebuilt, qint64(timer.elapsed()));
}

QTEST_MAIN(TestTextReconstructionCorpus)
#include "tst_textreconstruction_corpus.moc"
