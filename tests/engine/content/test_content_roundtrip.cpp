// Round trip over the corpus: every page is parsed into objects, every object
// is marked changed and the page regenerated; the rendering afterwards must
// match the rendering before.
#include "ContentTestUtil.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {

const int kMaxPagesPerFile = 12;
// The budget is checked between pages, so one slow page can overrun it. Once it is spent, the rest
// of the file is dropped with a single "skipped" entry that names the first page left out.
const qint64 kFileBudgetMs = 20000;
const int kRenderSize = 100;

} // namespace

class TestContentRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void corpus();
};

void TestContentRoundTrip::corpus()
{
    QDir root(QStringLiteral(VY_CORPUS_DIR));
    if (!root.exists())
        QSKIP("no corpus");
    QStringList files;
    QDirIterator it(root.absolutePath(), {"*.pdf", "*.PDF"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    // An unset or empty variable keeps the whole corpus. A filter that matches no file leaves
    // pages at 0, and the check after the loops then fails.
    if (!qEnvironmentVariableIsEmpty("VY_ROUNDTRIP_FILTER"))
        files = files.filter(qEnvironmentVariable("VY_ROUNDTRIP_FILTER"));

    int pages = 0, identical = 0;
    QStringList differing, failing, skipped;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        DocPtr doc = openPdf(f.readAll());
        if (!doc)
            continue;
        QElapsedTimer timer;
        timer.start();
        int count = std::min(FPDF_GetPageCount(doc.get()), kMaxPagesPerFile);
        for (int i = 0; i < count; ++i) {
            if (timer.elapsed() > kFileBudgetMs) {
                skipped << QStringLiteral("%1 from page %2 (time budget)").arg(root.relativeFilePath(path)).arg(i + 1);
                break;
            }
            PagePtr page(FPDF_LoadPage(doc.get(), i));
            if (!page)
                continue;
            float pw = FPDF_GetPageWidthF(page.get()), ph = FPDF_GetPageHeightF(page.get());
            // Written as a negated test so that a NaN size, for which both comparisons are false,
            // is skipped too.
            if (!(pw > 1 && ph > 1))
                continue;
            // The longer side becomes about 100 pixels: a 200 x 400 page gives scale 0.25 and a 50
            // x 100 image. The clamp to 1 keeps a very narrow page from getting an empty image.
            double scale = kRenderSize / std::max(pw, ph);
            int w = std::max(1, int(pw * scale)), h = std::max(1, int(ph * scale));
            QByteArray before = renderPixels(page.get(), w, h);
            if (FPDFPage_CountObjects(page.get()) < 0)
                continue;
            // A failure here returns from corpus() at once, so later files are not tried and no
            // summary is printed. Rendering differences are collected instead and judged at the
            // end.
            QVERIFY(regenerateAll(page.get()));
            // Render from what was written, not from anything cached.
            PagePtr again(FPDF_LoadPage(doc.get(), i));
            QVERIFY(again);
            QByteArray after = renderPixels(again.get(), w, h);
            ++pages;
            int diff = differingPixels(before, after);
            if (diff == 0) {
                ++identical;
                continue;
            }
            QString where = QStringLiteral("%1 page %2: %3 of %4 pixels")
                                    .arg(root.relativeFilePath(path))
                                    .arg(i + 1)
                                    .arg(diff)
                                    .arg(w * h);
            differing << where;
            // More than one percent of the pixels fails the page: a 50 x 100 image has 5000, so 50
            // differing pixels are only reported and 51 fail.
            if (diff > w * h / 100)
                failing << where;
        }
    }
    for (const QString &s : skipped)
        qInfo("skipped: %s", qPrintable(s));
    for (const QString &s : differing)
        qInfo("differs: %s", qPrintable(s));
    qInfo("%d of %d pages identical", identical, pages);
    QVERIFY(pages > 0);
    QVERIFY2(failing.isEmpty(), qPrintable(failing.join('\n')));
    // Integer form of "at least 99 percent": 198 of 200 passes, as 19800 >= 19800. Below 100 pages
    // a single differing page fails the run, since 98 of 99 gives 9800 against 9801.
    QVERIFY2(identical * 100 >= pages * 99, qPrintable(QStringLiteral("%1 of %2 identical").arg(identical).arg(pages)));
}

QTEST_GUILESS_MAIN(TestContentRoundTrip)
#include "test_content_roundtrip.moc"
