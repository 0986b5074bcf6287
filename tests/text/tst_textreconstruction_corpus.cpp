// Every page with text of the corpus rebuilt as the program's own text
// boxes and saved: no crash or hang, the saved file passes qpdf --check
// whenever a plain save of the document does, and the rebuilt pages can be
// analysed again. Where every font found a face, the saved page reads the
// original page's words: word F1 (precision and recall over the multiset
// of words) at least 0.98, unless the file itself shows why it cannot
// (see exclusion(); those pages are printed with the reason). The figures
// are printed; VY_TEXT_F1_DEBUG=1 prints every page's F1 and, for pages
// below the bound, the words lost and gained.
#include "TextTestUtil.h"

#include "../common/VyPeerProgram.h"
#include "../document/VyTextTestDocument.h"
#include "VyPDFTextEditsFromFPDFTextReconstructor.h"
#include "VyPDFTextLayout.h"

#include <vypdf_text.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>

using namespace VyTextTest;

namespace {

// The words of a page, counted. The text page reports a hyphen that ends
// a line inside a word as U+0002 (character type hyphen); here it is the
// hyphen it shows, ending its word, as on a page where it no longer ends
// the line (rebuilt rows run across columns).
QHash<QString, int> words(const VyTextTestDocument &p_document, int p_page)
{
    QString text;
    if (VyPDFPageText *pageText = p_document.text(p_page)) {
        VyPDFEngineLocker locker;
        for (int i = 0; i < pageText->charCount(); ++i) {
            if (VyPDFText_GetCharType(pageText->textPage(), i) == VYPDF_CHAR_HYPHEN)
                text += QLatin1String("-\n");
            else
                text += QChar(FPDFText_GetUnicode(pageText->textPage(), i));
        }
    }
    QHash<QString, int> counts;
    for (const QString &word : pageWords(text))
        ++counts[word];
    return counts;
}

// Harmonic mean of the share of saved words found in the original and the
// share of original words found in the saved page, words counted with
// their repeats. Two pages without words agree fully.
double wordF1(const QHash<QString, int> &p_original, const QHash<QString, int> &p_saved)
{
    int originalCount = 0, savedCount = 0, common = 0;
    for (auto it = p_original.cbegin(); it != p_original.cend(); ++it) {
        originalCount += it.value();
        common += qMin(it.value(), p_saved.value(it.key()));
    }
    for (int n : p_saved)
        savedCount += n;
    if (originalCount == 0 && savedCount == 0)
        return 1.0;
    if (common == 0)
        return 0.0;
    const double precision = double(common) / savedCount;
    const double recall = double(common) / originalCount;
    return 2 * precision * recall / (precision + recall);
}

// Every font of the page found a face with all its glyphs.
bool allFacesFound(const VyTextEditsGenerationReport &p_report)
{
    for (const VyTextEditsGenerationIssue &issue : p_report.issues)
        if (issue.kind == VyTextEditsGenerationIssue::GlyphsMissing
            || issue.kind == VyTextEditsGenerationIssue::NoGlyphAtAll)
            return false;
    for (const QString &face : p_report.substitutedFonts)
        if (face == QLatin1String("-"))
            return false;
    return true;
}

// The words one page has more of than the other, with how many more
// ("word×2"), the most frequent first, at most p_limit of them.
QString surplus(const QHash<QString, int> &p_a, const QHash<QString, int> &p_b, int p_limit)
{
    QList<QPair<int, QString>> more;
    for (auto it = p_a.cbegin(); it != p_a.cend(); ++it) {
        const int n = it.value() - p_b.value(it.key());
        if (n > 0)
            more.append({-n, it.key()});
    }
    std::sort(more.begin(), more.end());
    QStringList shown;
    for (int i = 0; i < more.size() && i < p_limit; ++i)
        shown.append(more.at(i).first < -1 ? QStringLiteral("%1×%2").arg(more.at(i).second).arg(-more.at(i).first)
                                           : more.at(i).second);
    if (more.size() > p_limit)
        shown.append(QStringLiteral("… %1 more").arg(more.size() - p_limit));
    return shown.join(QLatin1Char(' '));
}

// Why a page whose fonts all found a face is not held to the word bound,
// from what the file itself shows (empty when it is held):
// - a font without a name (a Type 3 font draws its own glyphs): any face
//   only stands in for it;
// - characters without Unicode: they are left on the page as they were,
//   between the rebuilt ones;
// - a face whose widths are more than twice as wide or narrow as
//   the font's (median over the characters): found by name only, its
//   glyphs overlap or leave gaps the text page reads as breaks;
// - glyphs drawn over equal glyphs (a bold look made by overprinting):
//   the text page reads them as doubled letters, rebuilt text as one.
QString exclusion(const VyTextEditsGenerationReport &p_report, const VyTextTestDocument &p_document, int p_page)
{
    for (auto it = p_report.substitutedFonts.cbegin(); it != p_report.substitutedFonts.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("Unknown_")))
            return QStringLiteral("a font without a name (Type 3)");
    }
    for (const VyTextEditsGenerationIssue &issue : p_report.issues) {
        if (issue.kind == VyTextEditsGenerationIssue::NoUnicode)
            return QStringLiteral("characters without Unicode");
    }
    // The characters as the rebuild reads them: their faces and directions.
    VyPDFTextEditsFromFPDFTextReconstructor reader(p_document.page(p_page).data(), {{0, 0x7fffffff}});
    reader.generate();
    QVector<double> widthRatios;
    for (const VyTextEditLine &line : reader.lines()) {
        for (const VyTextEditRun &run : line.runs) {
            if (run.code != 32 && run.advance > 0.0 && run.sourceAdvance > 0.0)
                widthRatios.append(run.sourceAdvance / run.advance);
        }
    }
    if (!widthRatios.isEmpty()) {
        std::nth_element(widthRatios.begin(), widthRatios.begin() + widthRatios.size() / 2, widthRatios.end());
        const double ratio = widthRatios.at(widthRatios.size() / 2);
        if (ratio > 2.0 || ratio < 0.5)
            return QStringLiteral("the face found does not fit the font's widths (%1 times)").arg(ratio, 0, 'f', 2);
    }
    VyPDFPageText *text = p_document.text(p_page);
    VyPDFEngineLocker locker;
    FPDF_TEXTPAGE textPage = text ? text->textPage() : nullptr;
    double previousX = 0, previousY = 0;
    unsigned int previousCode = 0;
    for (int i = 0; textPage && i < text->charCount(); ++i) {
        if (VyPDFText_GetCharType(textPage, i) != VYPDF_CHAR_NORMAL)
            continue;
        double x = 0, y = 0;
        const unsigned int code = FPDFText_GetUnicode(textPage, i);
        if (!FPDFText_GetCharOrigin(textPage, i, &x, &y))
            continue;
        if (code == previousCode && code != ' ' && qAbs(x - previousX) < 0.01 && qAbs(y - previousY) < 0.01)
            return QStringLiteral("glyphs drawn over equal glyphs");
        previousX = x;
        previousY = y;
        previousCode = code;
    }
    return QString();
}

} // namespace

class TestTextReconstructionCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        start();
        VyPDFTextLayout::install();
    }
    void cleanupTestCase();
    void everyPage_data();
    void everyPage();

private:
    // Word F1 of every page whose faces were all found, and the pages
    // below 0.98 ("file page F1").
    QList<double> m_f1;
    QStringList m_below;
    // Pages not held to the bound, with the reason.
    QStringList m_excluded;
};

void TestTextReconstructionCorpus::cleanupTestCase()
{
    stop();
    for (const QString &page : qAsConst(m_excluded))
        qInfo("not held to the bound: %s", qPrintable(page));
    if (m_f1.isEmpty())
        return;
    std::sort(m_f1.begin(), m_f1.end());
    qInfo("word F1 over %d pages: min %.4f, median %.4f, %d below 0.98", int(m_f1.size()), m_f1.first(),
          m_f1.at(m_f1.size() / 2), int(m_below.size()));
    for (const QString &page : qAsConst(m_below))
        qInfo("below 0.98: %s", qPrintable(page));
}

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
    QStringList below;
    QMap<int, QHash<QString, int>> originalWords;
    QMap<int, QString> excluded;
    for (int p = 0; p < pages; ++p) {
        const auto page = doc.page(p);
        if (!page || !page->hasText())
            continue;
        const QHash<QString, int> before = words(doc, p);
        page->selectAllText();
        // What the page itself shows, read before it is rebuilt.
        const VyTextEditsGenerationReport analysis = page->convertSelectedTextToEdits(true);
        const QString why = exclusion(analysis, doc, p);
        page->selectAllText();
        const VyTextEditsGenerationReport report = page->convertSelectedTextToEdits(false);
        QVERIFY(report.code == 1 || report.code == 2);
        if (!report.documents.isEmpty()) {
            ++rebuilt;
            if (allFacesFound(report)) {
                originalWords.insert(p, before);
                excluded.insert(p, why);
            }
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
    if (!originalWords.isEmpty()) {
        QFile savedFile(saved);
        QVERIFY(savedFile.open(QIODevice::ReadOnly));
        VyTextTestDocument reopened;
        reopened.open(savedFile.readAll());
        for (auto it = originalWords.cbegin(); it != originalWords.cend(); ++it) {
            const double f1 = wordF1(it.value(), words(reopened, it.key()));
            QString name = QStringLiteral("%1 page %2 F1 %3")
                                   .arg(QDir(QStringLiteral(VY_CORPUS_DIR)).relativeFilePath(file))
                                   .arg(it.key() + 1)
                                   .arg(f1, 0, 'f', 4);
            // VY_TEXT_F1_DEBUG=1 prints every page's F1 and, below the
            // bound, which words the saved page lost and which it gained.
            if (qEnvironmentVariableIntValue("VY_TEXT_F1_DEBUG") != 0) {
                qInfo("%s", qPrintable(name));
                if (f1 < 0.98) {
                    const QHash<QString, int> after = words(reopened, it.key());
                    name += QStringLiteral("\n    lost: ") + surplus(it.value(), after, 25)
                            + QStringLiteral("\n    gained: ") + surplus(after, it.value(), 25);
                }
            }
            const QString why = excluded.value(it.key());
            if (!why.isEmpty()) {
                m_excluded.append(name + QStringLiteral(": ") + why);
                continue;
            }
            m_f1.append(f1);
            if (f1 < 0.98) {
                const QString &line = name;
                m_below.append(line);
                below.append(line);
            }
        }
    }
    qInfo("%s: %d pages rebuilt in %lld ms", qPrintable(QFileInfo(file).fileName()), rebuilt, qint64(timer.elapsed()));
    QVERIFY2(below.isEmpty(), qPrintable(QStringLiteral("word F1 below 0.98: ") + below.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestTextReconstructionCorpus)
#include "tst_textreconstruction_corpus.moc"
