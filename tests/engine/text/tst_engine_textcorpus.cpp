// The text page on real-world files: every page of the corpus builds its
// text page (damaged files included), and a few files whose text is known.
#include "EngineTestUtil.h"
#include "TextWordsUtil.h"

#include "fpdf_edit.h"
#include "fpdf_text.h"
#include "fpdfview.h"

#include <QDir>
#include <QtTest>

namespace {

QString corpus()
{
    return corpusDir();
}

// Owns an open document for one scope. doc is null when loading fails, so callers test it before
// use. Pages and text pages taken from it are closed before the Doc goes out of scope, and a Doc
// is not copied, since both copies would close the same handle.
struct Doc
{
    explicit Doc(const QString &path) : doc(FPDF_LoadDocument(path.toUtf8().constData(), nullptr)) { }
    ~Doc() { FPDF_CloseDocument(doc); }
    FPDF_DOCUMENT doc;
};

} // namespace

// The tests share nothing but the library, which lives from initTestCase to cleanupTestCase. Each
// test opens its own documents and closes the text page first, then the page, then the document.
class TestEngineTextCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip here skips every test of the class, so the tests themselves need not look for the
        // folder.
        if (!QDir(corpus()).exists())
            QSKIP("the corpus is not available");
        FPDF_InitLibrary();
    }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void everyPageBuildsItsText();
    void consecutiveMatchesDoNotOverlap();
    void standardFontWeights();
    void chineseLine();
    void wordsAgreeWithPdftotext();
};

void TestEngineTextCorpus::everyPageBuildsItsText()
{
    int pages = 0, withText = 0;
    for (const QString &folder : {QStringLiteral("pdfium"), QStringLiteral("pdfjs")}) {
        const QDir dir(corpus() + '/' + folder);
        for (const QString &name : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name)) {
            Doc d(dir.filePath(name));
            // A file that does not open is passed over, and so is a page that does not load; a
            // page that does load must give a text page.
            if (!d.doc)
                continue;
            // No more than the first 40 pages of a file count, so a 500-page file adds 40.
            const int count = std::min(FPDF_GetPageCount(d.doc), 40);
            for (int i = 0; i < count; ++i) {
                FPDF_PAGE page = FPDF_LoadPage(d.doc, i);
                if (!page)
                    continue;
                FPDF_TEXTPAGE tp = FPDFText_LoadPage(page);
                QVERIFY2(tp, qPrintable(name));
                ++pages;
                // The loop below samples long pages: 1000 characters give a step of 20 and 50
                // queries, while below 100 characters the step is 1 and each one is queried.
                const int n = FPDFText_CountChars(tp);
                if (n > 0) {
                    ++withText;
                    // Every character answers every query without failing.
                    for (int c = 0; c < n; c += std::max(1, n / 50)) {
                        FS_POINTF p[4];
                        FS_RECTF r;
                        double x, y;
                        QVERIFY(FPDFText_GetCharBox(tp, c, &p[0], &p[1], &p[2], &p[3]));
                        QVERIFY(FPDFText_GetLooseCharBox(tp, c, &r));
                        QVERIFY(FPDFText_GetCharOrigin(tp, c, &x, &y));
                        QVERIFY(VyPDFText_GetCharType(tp, c) >= 0);
                        QVERIFY(FPDFText_GetCharAngle(tp, c) >= 0);
                    }
                    textPageText(tp);
                }
                FPDFText_ClosePage(tp);
                FPDF_ClosePage(page);
            }
        }
    }
    qInfo("%d pages, %d with text", pages, withText);
    // Folders without files give no loop turns and no failures above, so this lower bound is what
    // fails then.
    QVERIFY(withText > 100);
}

void TestEngineTextCorpus::consecutiveMatchesDoNotOverlap()
{
    Doc d(corpus() + "/pdfium/find_text_consecutive.pdf");
    QVERIFY(d.doc);
    FPDF_PAGE page = FPDF_LoadPage(d.doc, 0);
    FPDF_TEXTPAGE tp = FPDFText_LoadPage(page);
    // Flags of 0 leave out FPDF_CONSECUTIVE, so the search goes on behind each match instead of
    // one character after its start.
    FPDF_SCHHANDLE h = FPDFText_FindStart(tp, reinterpret_cast<FPDF_WIDESTRING>(u"aaa"), 0, 0);
    QList<int> found;
    // The cap ends the loop even if the search never stopped finding; the comparison then fails.
    while (FPDFText_FindNext(h) && found.size() < 10)
        found << FPDFText_GetSchResultIndex(h);
    // Starts three apart are matches side by side; overlapping ones would begin at 0, 1, 2.
    QCOMPARE(found, QList<int>({0, 3, 6}));
    FPDFText_FindClose(h);
    FPDFText_ClosePage(tp);
    FPDF_ClosePage(page);
}

void TestEngineTextCorpus::standardFontWeights()
{
    Doc d(corpus() + "/pdfium/font_weight.pdf");
    QVERIFY(d.doc);
    FPDF_PAGE page = FPDF_LoadPage(d.doc, 0);
    QMap<QByteArray, QPair<int, int>> seen;
    for (int i = 0; i < FPDFPage_CountObjects(page); ++i) {
        FPDF_PAGEOBJECT o = FPDFPage_GetObject(page, i);
        if (FPDFPageObj_GetType(o) != FPDF_PAGEOBJ_TEXT)
            continue;
        // The first call has no buffer and returns the size with the closing NUL, the second fills
        // the buffer, and chop drops the NUL so that the name works as a map key.
        QByteArray name(int(VyPDFTextObj_GetFontBaseName(o, 0, nullptr, 0)), '\0');
        VyPDFTextObj_GetFontBaseName(o, 0, name.data(), (unsigned long)name.size());
        name.chop(1);
        seen[name] = qMakePair(VyPDFTextObj_GetStandardFontIndex(o), VyPDFTextObj_GetFontWeight(o));
    }
    FPDF_ClosePage(page);
    // A name not seen gives the pair 0, 0, which equals neither expected pair, so a missing font
    // fails too.
    QCOMPARE(seen.value("Helvetica"), qMakePair(4, 400));
    // The same name looked up alone gives index 8 in standardFontNames; the index of an object
    // does not follow from the name only.
    QCOMPARE(seen.value("TimesNewRomanPSMT"), qMakePair(-1, 400));
}

void TestEngineTextCorpus::chineseLine()
{
    // The line pdftotext reads from the file.
    const QString expected = QString::fromUtf8("请参考：XML Forms Architecture (XFA) Specification Version 3.1中的");
    Doc d(corpus() + "/pdfium/standard_symbols.pdf");
    QVERIFY(d.doc);
    FPDF_PAGE page = FPDF_LoadPage(d.doc, 0);
    FPDF_TEXTPAGE tp = FPDFText_LoadPage(page);
    const QString text = textPageText(tp);
    FPDFText_ClosePage(tp);
    FPDF_ClosePage(page);
    // Spaces and line breaks go from the page text, and spaces from the expected line, so the test
    // checks the characters and their order and not where gaps or lines fall.
    QString compact = text;
    compact.remove(' ').remove('\r').remove('\n');
    QString wanted = expected;
    wanted.remove(' ');
    QVERIFY2(compact.contains(wanted), qPrintable(text.left(400)));
}

void TestEngineTextCorpus::wordsAgreeWithPdftotext()
{
    // The words of every first page against pdftotext's: the mean of the
    // per-file F1, the F1 of all words pooled, and the files below 0.9.
    bool ok = false;
    // A trial run on one file tells whether the tool works at all, before the whole corpus is
    // handed to it.
    pdftotextWords(corpus() + "/pdfium/font_weight.pdf", 1, &ok);
    if (!ok)
        QSKIP("pdftotext is not available");
    int files = 0;
    long common = 0, ours = 0, theirs = 0;
    double sum = 0;
    QStringList low;
    // paths, names, references and good run in parallel: index i is the same file in all four.
    QStringList paths, names;
    for (const QString &folder : {QStringLiteral("pdfium"), QStringLiteral("pdfjs")}) {
        const QDir dir(corpus() + '/' + folder);
        for (const QString &name : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name)) {
            paths << dir.filePath(name);
            names << folder + '/' + name;
        }
    }
    QList<bool> good;
    const QList<QStringList> references = pdftotextWordsOfFiles(paths, 1, &good);
    for (int i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        const QStringList &reference = references[i];
        // Files that pdftotext fails on are left out and not counted as a mismatch.
        if (!good[i])
            continue;
        Doc d(path);
        if (!d.doc || FPDF_GetPageCount(d.doc) < 1)
            continue;
        FPDF_PAGE page = FPDF_LoadPage(d.doc, 0);
        if (!page)
            continue;
        FPDF_TEXTPAGE tp = FPDFText_LoadPage(page);
        const QStringList mine = wordsOf(textPageText(tp));
        FPDFText_ClosePage(tp);
        FPDF_ClosePage(page);
        // Two empty lists would score 1 and lift the mean. One empty list stays in and scores 0.
        if (mine.isEmpty() && reference.isEmpty())
            continue;
        const double f1 = wordF1(mine, reference);
        ++files;
        sum += f1;
        common += commonWords(mine, reference);
        ours += mine.size();
        theirs += reference.size();
        if (f1 < 0.9)
            low << QString("%1 %2 (%3 words, pdftotext %4)")
                            .arg(names[i])
                            .arg(f1, 0, 'f', 3)
                            .arg(mine.size())
                            .arg(reference.size());
    }
    // Guards both divisions below: a counted file has a word on at least one side, so ours +
    // theirs is above 0 too.
    QVERIFY(files > 0);
    // Pooling weighs files by their words. One file with 1 wrong word and one with 99 right words
    // on each side have a mean of 0.5 but a pooled score of 2 * 99 / 200 = 0.99.
    const double pooled = 2.0 * double(common) / double(ours + theirs);
    qInfo("page-1 words against pdftotext: %d files, mean F1 %.4f, pooled F1 %.4f", files, sum / files, pooled);
    for (const QString &l : low)
        qInfo("below 0.9: %s", qPrintable(l));
    // Only the pooled score decides; the mean and the list of low files are for the log.
    QVERIFY(pooled > 0.9);
}

QTEST_APPLESS_MAIN(TestEngineTextCorpus)
#include "tst_engine_textcorpus.moc"
