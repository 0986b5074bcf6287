// The sheets a print job has drawn ahead of the printer: bands of every size
// and budget put together give the page as it renders in one piece, in
// order; no band image comes twice under one cache key (a printer takes an
// image it saw before for the same picture); a cancel hands on nothing more.

#include "PrintTestUtil.h"

#include "VyPDFDisplayList.h"
#include "VyPDFDocument.h"
#include "VyPDFPage.h"
#include "VyPDFPrintAheadRenderer.h"

#include <QPainter>
#include <QSet>
#include <QtTest>

#include <memory>

namespace {

// What one sheet's bands made: the bands put together, and their keys.
struct PrintedSheet
{
    QImage image;
    int bands = 0;
};

PrintedSheet printFirst(VyPDFPrintAheadRenderer &p_renderer, const QSize &p_size, const QPointF &p_target,
                        QSet<qint64> *p_keys)
{
    PrintedSheet sheet;
    sheet.image = QImage(p_size, QImage::Format_RGB32);
    sheet.image.fill(Qt::gray);
    QPainter painter(&sheet.image);
    const bool printed = p_renderer.printFirstSheet(
            [&](const QImage &p_band, const QPointF &p_at) {
                QCOMPARE(p_band.format(), QImage::Format_RGB32);
                QVERIFY2(!p_keys->contains(p_band.cacheKey()), "a band image came again under its key");
                p_keys->insert(p_band.cacheKey());
                painter.drawImage(p_at - p_target, p_band);
                ++sheet.bands;
            },
            nullptr, nullptr);
    if (!printed)
        sheet.bands = -1;
    return sheet;
}

} // namespace

class TestPrintAheadRenderer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<VyPDFDocument> m_document;

    QSharedPointer<VyPDFDisplayList> list(int p_page) const
    {
        const QSharedPointer<VyPDFPage> page = m_document->page(p_page, true).toStrongRef();
        return page ? page->displayListIgnoringBlock(false, true, nullptr) : QSharedPointer<VyPDFDisplayList>();
    }

    QImage rendered(int p_page, double p_zoom, int p_rotation, const QRect &p_cutout) const
    {
        const QSharedPointer<VyPDFPage> page = m_document->page(p_page, true).toStrongRef();
        const QRectF clip(p_cutout);
        return page->render(p_zoom, p_rotation, &clip, false, true, false, nullptr)
                .convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Rectangles on whole points: at a zoom of 2 their edges fall on
        // pixel edges, so bands cut anywhere give the same pixels.
        VyTestPdfWriter pdf;
        for (int i = 0; i < 6; ++i) {
            VyTestPdfPage page;
            page.mediaBox = QRectF(0, 0, 120, 90);
            page.content = VyTestPdfWriter::fillRect(5 + 10 * i, 5, 30, 70, 0.1 * i, 0.5, 1 - 0.1 * i)
                           + VyTestPdfWriter::fillRect(0, 80, 120, 10, 0, 0, 0);
            pdf.addPage(page);
        }
        const QString path = m_dir.filePath(QStringLiteral("pages.pdf"));
        QVERIFY(pdf.write(path));
        m_document = std::make_unique<VyPDFDocument>(path, QString(), nullptr);
        QCOMPARE(m_document->pageCount(), 6);
    }

    void cleanupTestCase() { m_document.reset(); }

    // Six sheets, queued all at once or one ahead of the printer.
    void sheetsAsRendered_data()
    {
        QTest::addColumn<qint64>("bandBytes");
        QTest::addColumn<qint64>("aheadBytes");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("allQueuedFirst");
        QTest::addColumn<int>("bandsPerSheet");
        // The cutout: 200 x 150 pixels, 800 bytes a row.
        QTest::newRow("one band a sheet") << qint64(1 << 20) << qint64(8 << 20) << 0 << true << 1;
        QTest::newRow("bands of 7 rows, room for 3") << qint64(5600) << qint64(3 * 5600) << 0 << true << 22;
        QTest::newRow("a budget below one band") << qint64(8000) << qint64(0) << 0 << false << 15;
        QTest::newRow("single rows, turned") << qint64(600) << qint64(4096) << 3 << false << 200;
    }

    void sheetsAsRendered()
    {
        QFETCH(qint64, bandBytes);
        QFETCH(qint64, aheadBytes);
        QFETCH(int, rotation);
        QFETCH(bool, allQueuedFirst);
        QFETCH(int, bandsPerSheet);
        const double zoom = 2.0;
        const QRect cutout = rotation ? QRect(20, 10, 150, 200) : QRect(10, 20, 200, 150);
        const QPointF target(33, 44);
        VyPDFPrintAheadRenderer renderer(bandBytes, aheadBytes);
        QSet<qint64> keys;
        int queued = 0;
        for (int printed = 0; printed < 6; ++printed) {
            while (queued < 6 && (allQueuedFirst || queued == printed)) {
                renderer.addSheet(list(queued), cutout, target, zoom, rotation, false);
                ++queued;
            }
            const PrintedSheet sheet = printFirst(renderer, cutout.size(), target, &keys);
            const QString which = QStringLiteral("sheet %1").arg(printed + 1);
            QVERIFY2(sheet.bands == bandsPerSheet, qPrintable(which + QStringLiteral(": %1 bands").arg(sheet.bands)));
            QVERIFY2(sheet.image == rendered(printed, zoom, rotation, cutout), qPrintable(which));
        }
        QCOMPARE(renderer.sheetCount(), 0);
        QCOMPARE(printFirst(renderer, cutout.size(), target, &keys).bands, -1);
    }

    // A sheet without a drawing or with nothing on the paper is blank.
    void blankSheets()
    {
        VyPDFPrintAheadRenderer renderer(4000, 16000);
        QSet<qint64> keys;
        renderer.addSheet({}, QRect(0, 0, 50, 50), QPointF(), 1.0, 0, false);
        renderer.addSheet(list(0), QRect(), QPointF(), 1.0, 0, false);
        renderer.addSheet(list(1), QRect(0, 0, 50, 50), QPointF(), 1.0, 0, false);
        QCOMPARE(renderer.sheetCount(), 3);
        QCOMPARE(printFirst(renderer, QSize(50, 50), QPointF(), &keys).bands, 0);
        QCOMPARE(printFirst(renderer, QSize(50, 50), QPointF(), &keys).bands, 0);
        QCOMPARE(printFirst(renderer, QSize(50, 50), QPointF(), &keys).bands, 3);
    }

    // After a cancel the sheets still come, without bands, and the renderer
    // ends without waiting for the pool to draw what was queued.
    void cancelHandsOnNothingMore()
    {
        VyPDFPrintAheadRenderer renderer(800 * 10, 800 * 30);
        QSet<qint64> keys;
        for (int i = 0; i < 4; ++i)
            renderer.addSheet(list(i), QRect(0, 0, 200, 150), QPointF(), 2.0, 0, false);
        int handed = 0;
        QVERIFY(renderer.printFirstSheet(
                [&](const QImage &, const QPointF &) {
                    if (++handed == 2)
                        renderer.cancel();
                },
                nullptr, nullptr));
        QCOMPARE(handed, 2);
        QVERIFY(renderer.isCancelled());
        QCOMPARE(printFirst(renderer, QSize(200, 150), QPointF(), &keys).bands, 0);
        QCOMPARE(renderer.sheetCount(), 2);
        renderer.finish();
        QCOMPARE(renderer.sheetCount(), 0);
    }
};

VY_PRINT_TEST_MAIN(TestPrintAheadRenderer)

#include "tst_printaheadrenderer.moc"
