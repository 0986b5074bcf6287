// The text page on real-world files: every page of the corpus builds its
// text page (damaged files included), and a few files whose text is known.
#include "EngineTestUtil.h"

#include "fpdf_edit.h"
#include "fpdf_text.h"
#include "fpdfview.h"

#include <QDir>
#include <QtTest>

namespace {

QString corpus()
{
    return QStringLiteral(VY_CORPUS_DIR);
}

QString pageText(FPDF_TEXTPAGE tp)
{
    const int n = FPDFText_CountChars(tp);
    QVector<unsigned short> buf(2 * n + 2);
    const int written = n > 0 ? FPDFText_GetText(tp, 0, n, buf.data()) : 0;
    return written > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buf.constData()), written - 1)
                       : QString();
}

struct Doc
{
    explicit Doc(const QString &path) : doc(FPDF_LoadDocument(path.toUtf8().constData(), nullptr)) { }
    ~Doc() { FPDF_CloseDocument(doc); }
    FPDF_DOCUMENT doc;
};

} // namespace

class TestEngineTextCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QDir(corpus()).exists())
            QSKIP("the corpus is not available");
        FPDF_InitLibrary();
    }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void everyPageBuildsItsText();
    void consecutiveMatchesDoNotOverlap();
    void standardFontWeights();
    void chineseLine();
};

void TestEngineTextCorpus::everyPageBuildsItsText()
{
    int pages = 0, withText = 0;
    for (const QString &folder : {QStringLiteral("pdfium"), QStringLiteral("pdfjs")}) {
        const QDir dir(corpus() + '/' + folder);
        for (const QString &name : dir.entryList({"*.pdf"}, QDir::Files, QDir::Name)) {
            Doc d(dir.filePath(name));
            if (!d.doc)
                continue;
            const int count = std::min(FPDF_GetPageCount(d.doc), 40);
            for (int i = 0; i < count; ++i) {
                FPDF_PAGE page = FPDF_LoadPage(d.doc, i);
                if (!page)
                    continue;
                FPDF_TEXTPAGE tp = FPDFText_LoadPage(page);
                QVERIFY2(tp, qPrintable(name));
                ++pages;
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
                    pageText(tp);
                }
                FPDFText_ClosePage(tp);
                FPDF_ClosePage(page);
            }
        }
    }
    qInfo("%d pages, %d with text", pages, withText);
    QVERIFY(withText > 100);
}

void TestEngineTextCorpus::consecutiveMatchesDoNotOverlap()
{
    Doc d(corpus() + "/pdfium/find_text_consecutive.pdf");
    QVERIFY(d.doc);
    FPDF_PAGE page = FPDF_LoadPage(d.doc, 0);
    FPDF_TEXTPAGE tp = FPDFText_LoadPage(page);
    FPDF_SCHHANDLE h = FPDFText_FindStart(tp, reinterpret_cast<FPDF_WIDESTRING>(u"aaa"), 0, 0);
    QList<int> found;
    while (FPDFText_FindNext(h) && found.size() < 10)
        found << FPDFText_GetSchResultIndex(h);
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
        QByteArray name(int(VyPDFTextObj_GetFontBaseName(o, 0, nullptr, 0)), '\0');
        VyPDFTextObj_GetFontBaseName(o, 0, name.data(), (unsigned long)name.size());
        name.chop(1);
        seen[name] = qMakePair(VyPDFTextObj_GetStandardFontIndex(o), VyPDFTextObj_GetFontWeight(o));
    }
    FPDF_ClosePage(page);
    QCOMPARE(seen.value("Helvetica"), qMakePair(4, 400));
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
    const QString text = pageText(tp);
    FPDFText_ClosePage(tp);
    FPDF_ClosePage(page);
    QString compact = text;
    compact.remove(' ').remove('\r').remove('\n');
    QString wanted = expected;
    wanted.remove(' ');
    QVERIFY2(compact.contains(wanted), qPrintable(text.left(400)));
}

QTEST_APPLESS_MAIN(TestEngineTextCorpus)
#include "tst_engine_textcorpus.moc"
