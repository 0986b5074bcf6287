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
const qint64 kFileBudgetMs = 20000;
const int kRenderSize = 100;

struct BitmapCloser
{
    void operator()(fpdf_bitmap_t__ *b) const { FPDFBitmap_Destroy(b); }
};
using BitmapPtr = std::unique_ptr<fpdf_bitmap_t__, BitmapCloser>;

QByteArray render(FPDF_PAGE page, int w, int h)
{
    BitmapPtr bmp(FPDFBitmap_Create(w, h, 0));
    if (!bmp)
        return QByteArray();
    FPDFBitmap_FillRect(bmp.get(), 0, 0, w, h, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp.get(), page, 0, 0, w, h, 0, 0);
    int stride = FPDFBitmap_GetStride(bmp.get());
    QByteArray out;
    const char *data = static_cast<const char *>(FPDFBitmap_GetBuffer(bmp.get()));
    for (int y = 0; y < h; ++y)
        out.append(data + (size_t)y * stride, w * 4);
    return out;
}

int differingPixels(const QByteArray &a, const QByteArray &b)
{
    int n = 0;
    for (int i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        if (memcmp(a.constData() + i, b.constData() + i, 3) != 0)
            ++n;
    return n;
}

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
            if (!(pw > 1 && ph > 1))
                continue;
            double scale = kRenderSize / std::max(pw, ph);
            int w = std::max(1, int(pw * scale)), h = std::max(1, int(ph * scale));
            QByteArray before = render(page.get(), w, h);
            int n = FPDFPage_CountObjects(page.get());
            if (n < 0)
                continue;
            for (int k = 0; k < n; ++k)
                VyPDFPageObj_SetDirty(FPDFPage_GetObject(page.get(), k));
            QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
            // Render from what was written, not from anything cached.
            PagePtr again(FPDF_LoadPage(doc.get(), i));
            QVERIFY(again);
            QByteArray after = render(again.get(), w, h);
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
    QVERIFY2(identical * 100 >= pages * 95, qPrintable(QStringLiteral("%1 of %2 identical").arg(identical).arg(pages)));
}

QTEST_GUILESS_MAIN(TestContentRoundTrip)
#include "test_content_roundtrip.moc"
