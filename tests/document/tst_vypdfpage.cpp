/*
 * Checks pages of a document from the geometry read without loading them to their slots, rendering
 * and release. Most tests write a small PDF whose page sizes or coloured areas are known, open it
 * in a VyPDFDocument, and compare indices, signals or single pixels with values worked out by
 * hand. The document owns the loaded pages and hands out weak references, so a test that needs a
 * page for longer turns one into a strong reference. Tests that call the engine directly take the
 * engine lock first. The library is started once before the tests and shut down after the last,
 * when the documents, being locals of the tests, are gone.
 */
#include "VyPDFCancelToken.h"
#include "VyPDFDocument.h"
#include "VyPDFFileWriter.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "../common/VyTestPdfWriter.h"

#include "../common/VyTestPdfWriter.h"

#include <fpdf_edit.h>
#include <fpdf_pageobj.h>
#include <fpdf_save.h>
#include <vypdf_engine.h>

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Writes the document as it now stands in memory to p_path and returns true only if both the
// engine's save and the final commit succeeded.
bool saveCopy(FPDF_DOCUMENT p_document, const QString &p_path)
{
    VyPDFFileWriter writer(p_path);
    if (!writer.isValid())
        return false;
    // FPDF_SaveAsCopy() is a direct engine call, so the lock the document's own methods would take
    // has to be taken here.
    VyPDFEngineLocker locker;
    // FPDF_NO_INCREMENTAL writes the file anew instead of appending changes to the old one. The &&
    // keeps commit() from running after a failed save.
    return FPDF_SaveAsCopy(p_document, &writer, FPDF_NO_INCREMENTAL) != 0 && writer.commit();
}

// Five pages told apart by their widths 101 .. 105.
QVector<VyTestPdfPage> fivePages()
{
    QVector<VyTestPdfPage> pages;
    for (int i = 0; i < 5; ++i) {
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 101 + i, 200);
        pages.append(page);
    }
    return pages;
}

// Uses pageSize(), which loads no page, so a test can check the order without changing which pages
// are loaded.
QVector<double> pageWidths(VyPDFDocument &p_document)
{
    QVector<double> widths;
    for (int i = 0; i < p_document.pageCount(); ++i) {
        double width = 0, height = 0;
        p_document.pageSize(i, width, height);
        widths.append(width);
    }
    return widths;
}

// Limits instead of an exact colour leave room for smoothing at the edges of a shape.
bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool isWhite(const QColor &c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}

} // namespace

class TstVyPDFPage : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class and removed with it; a later test or data row that uses the
    // same name overwrites the earlier file.
    QTemporaryDir m_dir;

    // Returns the path of the written file, or an empty string when writing failed.
    QString write(const QVector<VyTestPdfPage> &p_pages, const QString &p_name)
    {
        const QString file = m_dir.filePath(p_name);
        VyTestPdfWriter pdf;
        pdf.addPages(p_pages);
        return pdf.write(file) ? file : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before the first document is opened; a failure here makes QtTest skip the
        // tests.
        QVERIFY(VyPDFLibrary::instance()->initialize());
    }

    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void geometryWithoutLoadingPages_data()
    {
        QTest::addColumn<QRectF>("mediaBox");
        QTest::addColumn<QRectF>("cropBox");
        QTest::addColumn<int>("rotate");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("rotation");
        // The box is expected in unrotated page coordinates, while the size is the one seen after
        // rotation: at 90 degrees 300 x 400 becomes 400 x 300 and the box stays.
        QTest::addColumn<QRectF>("box");
        const QRectF media(0, 0, 600, 800);
        QTest::newRow("plain") << media << QRectF() << 0 << QSizeF(600, 800) << 0 << media;
        QTest::newRow("crop") << media << QRectF(50, 100, 300, 400) << 0 << QSizeF(300, 400) << 0
                              << QRectF(50, 100, 300, 400);
        QTest::newRow("crop, 90") << media << QRectF(50, 100, 300, 400) << 90 << QSizeF(400, 300) << 1
                                  << QRectF(50, 100, 300, 400);
        QTest::newRow("crop, 180") << media << QRectF(50, 100, 300, 400) << 180 << QSizeF(300, 400) << 2
                                   << QRectF(50, 100, 300, 400);
        // Rotation is counted in clockwise quarter turns from 0 to 3, so -90 degrees is the same
        // as 270 and gives 3.
        QTest::newRow("crop, -90") << media << QRectF(50, 100, 300, 400) << -90 << QSizeF(400, 300) << 3
                                   << QRectF(50, 100, 300, 400);
        // The crop box reaches to 700, 900 and is cut to the media box of 600 x 800, which leaves
        // 100 x 100. 450 degrees is one full turn and 90, so 1.
        QTest::newRow("crop beyond media, 450")
                << media << QRectF(500, 700, 200, 200) << 450 << QSizeF(100, 100) << 1 << QRectF(500, 700, 100, 100);
    }

    void geometryWithoutLoadingPages()
    {
        QFETCH(QRectF, mediaBox);
        QFETCH(QRectF, cropBox);
        QFETCH(int, rotate);
        QFETCH(QSizeF, size);
        QFETCH(int, rotation);
        QFETCH(QRectF, box);
        QVector<VyTestPdfPage> pdf;
        VyTestPdfPage first;
        // A tiny page comes first so that the page under test is at index 1; a lookup that ignored
        // the index would give 10 x 10.
        first.mediaBox = QRectF(0, 0, 10, 10);
        VyTestPdfPage page;
        page.mediaBox = mediaBox;
        page.cropBox = cropBox;
        page.rotate = rotate;
        pdf << first << page;
        VyPDFDocument document(write(pdf, QStringLiteral("geometry.pdf")), QString(), nullptr);
        QCOMPARE(document.loadState(), 0);
        QSignalSpy loaded(&document, &VyPDFDocument::sAfterPageLoaded);

        // Started at -1 so that a call which left the outs alone would show.
        double width = -1, height = -1;
        QVERIFY(document.pageSize(1, width, height));
        QCOMPARE(QSizeF(width, height), size);
        int turns = -1;
        QVERIFY(document.pageRotation(1, turns));
        QCOMPARE(turns, rotation);
        double left = 0, top = 0, right = 0, bottom = 0;
        QVERIFY(document.pageBox(1, left, top, right, bottom));
        // PDF y points up, so top is above bottom and the height comes out negative: for the crop
        // box 100 - 500 = -400. normalized() turns it into the rectangle of the row.
        QCOMPARE(QRectF(left, top, right - left, bottom - top).normalized(), box);

        // The cache must hold the same values as the three calls above, as other code reads it
        // directly.
        const VyPDFPageGeometry cached = document.pageGeometries().page(1);
        QCOMPARE(cached.size, size);
        QCOMPARE(cached.rotation, rotation);
        QCOMPARE(cached.box, box);

        // None of this loaded a page.
        QCOMPARE(loaded.count(), 0);
        QVERIFY(!document.page(1, false));
        QVERIFY(!document.allPagesLoaded());

        // Out of range: false and zeroed outs.
        QVERIFY(!document.pageSize(2, width, height));
        QCOMPARE(width, 0.0);
        QVERIFY(!document.pageRotation(-1, turns));
        QCOMPARE(turns, 0);

        // The loaded page agrees.
        const auto loadedPage = document.page(1, true).toStrongRef();
        QVERIFY(loadedPage);
        // Loading asks the engine for the page itself, so this compares two separate ways to the
        // same size.
        QCOMPARE(QSizeF(loadedPage->widthPt(), loadedPage->heightPt()), size);
        QCOMPARE(loadedPage->rotation(), rotation);
    }

    void pageSlots()
    {
        VyPDFDocument document(write(fivePages(), QStringLiteral("slots.pdf")), QString(), nullptr);
        QCOMPARE(document.pageCount(), 5);
        QSignalSpy loaded(&document, &VyPDFDocument::sAfterPageLoaded);
        QSignalSpy closing(&document, &VyPDFDocument::sBeforePageClose);

        // Valid indices are 0 to 4; asking beyond them must neither load nor report anything.
        QVERIFY(!document.page(5, true));
        QVERIFY(!document.page(-1, true));
        QCOMPARE(loaded.count(), 0);

        // page() hands out a weak reference, so first follows the page without keeping it alive;
        // the second call has to find the same object and load nothing.
        const auto first = document.page(2, true);
        const auto again = document.page(2, true);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toInt(), 2);
        QCOMPARE(first.toStrongRef().data(), again.toStrongRef().data());
        QCOMPARE(document.pageIndexOf(first.toStrongRef()->handle()), 2);
        QCOMPARE(document.pageIndexOf(nullptr), -1);

        QVector<FPDF_PAGE> handles;
        document.page(4, true);
        document.loadedPageHandles(handles);
        // Pages 2 and 4 are loaded by now, and the handles come in the order of the slots.
        QCOMPARE(handles.size(), 2);
        QCOMPARE(handles.at(0), first.toStrongRef()->handle());

        // Inserting at 0 renumbers every loaded page.
        QVERIFY(document.insertNewPage(0, 50, 60));
        QCOMPARE(document.pageCount(), 6);
        QCOMPARE(first.toStrongRef()->index(), 3);
        // The page loaded at index 4 moved to 5 and is still there without a new load.
        QCOMPARE(document.page(5, false).toStrongRef()->index(), 5);
        // An inserted page is in its slot at once, even when asked for with false.
        QCOMPARE(document.page(0, false).toStrongRef()->widthPt(), 50.0);
        // Appending at the count, refusing beyond it or without a size.
        QVERIFY(document.insertNewPage(6, 70, 80));
        // The count is 7 after the append, so 7 would still be a valid place and 8 is not.
        QVERIFY(!document.insertNewPage(8, 70, 80));
        QVERIFY(!document.insertNewPage(0, 0, 80));
        QCOMPARE(document.pageCount(), 7);
        QCOMPARE(pageWidths(document), (QVector<double> {50, 101, 102, 103, 104, 105, 70}));

        // Deleting beyond the end changes nothing.
        closing.clear();
        QVERIFY(!document.deletePage(7));
        QCOMPARE(closing.count(), 0);
        QVERIFY(document.deletePage(1));
        // Index 1 holds the page 101 wide, which this test did not load; its closing is told all
        // the same.
        QCOMPARE(closing.count(), 1);
        // The page was at 2, went to 3 with the insertion at the front and comes back to 2 with
        // this deletion.
        QCOMPARE(first.toStrongRef()->index(), 2);
        QCOMPARE(pageWidths(document), (QVector<double> {50, 102, 103, 104, 105, 70}));
        QCOMPARE(document.pageGeometries().pageCount(), 6);
        QCOMPARE(document.pageGeometries().page(1).size, QSizeF(102, 200));

        // Moving a page onto itself or just behind itself changes nothing.
        closing.clear();
        // The second argument is the slot before which the page goes, so 0 to 0 and 0 to 1 both
        // leave page 0 in place. They succeed without closing a page.
        QVERIFY(document.movePage(0, 0));
        QVERIFY(document.movePage(0, 1));
        // Six pages are left: the target slot may be 6 at most, the page to move 5 at most.
        QVERIFY(!document.movePage(0, 7));
        QVERIFY(!document.movePage(6, 0));
        QCOMPARE(closing.count(), 0);
        QCOMPARE(pageWidths(document), (QVector<double> {50, 102, 103, 104, 105, 70}));
    }

    // A real move: every lookup by index (size, geometry, loading) and from
    // a page handle back to its index names the page the move put there,
    // and the pages loaded before that stayed loaded follow their page.
    // A page load reports what the page holds that the program cannot
    // show (here a 3D annotation) while the page is being loaded; a receiver
    // on the loading thread may look pages up and load others meanwhile,
    // from the document's thread and from another thread alike.
    void receiversOfALoadsReportsMayUseThePageList_data()
    {
        QTest::addColumn<bool>("otherThread");
        QTest::newRow("document's thread") << false;
        QTest::newRow("another thread") << true;
    }

    void receiversOfALoadsReportsMayUseThePageList()
    {
        QFETCH(bool, otherThread);
        QVector<VyTestPdfPage> pages = fivePages();
        // Only page 1 carries the annotation, so loading page 3 from within the receiver adds no
        // second report.
        pages[1].entries = "/Annots [<< /Type /Annot /Subtype /3D /Rect [0 0 10 10] >>]";
        VyPDFDocument document(write(pages, QStringLiteral("reports.pdf")), QString(), nullptr);
        QCOMPARE(document.loadState(), 0);
        int reports = 0;
        bool othersFound = false;
        // The direct connection runs the receiver on the loading thread, inside the load. A queued
        // one would run after the load from another thread and test nothing.
        const QMetaObject::Connection connection = connect(
                VyPDFLibrary::instance(), &VyPDFLibrary::sUnsupportedFeatureReported, this,
                [&] {
                    ++reports;
                    // The page being loaded is not in its slot yet and must be given as null, not
                    // waited for; page 3 is loaded in the middle of the load of page 1.
                    othersFound = !document.page(1, false).toStrongRef() && document.page(3, true).toStrongRef()
                                  && document.isPageLoaded(3);
                },
                Qt::DirectConnection);
        QSharedPointer<VyPDFPage> page;
        if (otherThread)
            std::thread([&] { page = document.page(1, true).toStrongRef(); }).join();
        else
            page = document.page(1, true).toStrongRef();
        // The lambda refers to locals of this function while the library lives on, so the
        // connection must not outlast the test.
        disconnect(connection);
        QVERIFY(page);
        QCOMPARE(reports, 1);
        QVERIFY(othersFound);
        // The object the load returned is the one that ended up in the slot, despite the nested
        // use of the page list.
        QCOMPARE(document.page(1, false).toStrongRef(), page);
        QCOMPARE(int(document.page(3, false).toStrongRef()->widthPt()), 104);
    }

    void movedPagesAreFoundAtTheirNewPlaces_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // the slot before which the page goes
        QTest::addColumn<QVector<double>>("widths");
        // Page 0 goes before slot 3, but taking it out moves the pages behind it down by one, so
        // it ends at index 2. A backward move, such as 4 to 1, ends at the slot named.
        QTest::newRow("forward") << 0 << 3 << QVector<double> {102, 103, 101, 104, 105};
        QTest::newRow("to the end") << 1 << 5 << QVector<double> {101, 103, 104, 105, 102};
        QTest::newRow("backward") << 4 << 1 << QVector<double> {101, 105, 102, 103, 104};
        QTest::newRow("to the front") << 3 << 0 << QVector<double> {104, 101, 102, 103, 105};
    }

    void movedPagesAreFoundAtTheirNewPlaces()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QVector<double>, widths);
        VyPDFDocument document(write(fivePages(), QStringLiteral("move.pdf")), QString(), nullptr);
        // Reads the geometries before the move, so that the later checks meet a cache that already
        // knew the old order.
        QCOMPARE(document.pageGeometries().pageCount(), 5);
        // Strong references to the pages in their old order, for comparing the objects after the
        // move.
        QList<QSharedPointer<VyPDFPage>> before;
        for (int i = 0; i < 5; ++i)
            before << document.page(i, true).toStrongRef();

        QVERIFY(document.movePage(from, to));
        QCOMPARE(document.pageCount(), 5);
        QCOMPARE(pageWidths(document), widths);
        for (int i = 0; i < widths.size(); ++i) {
            // The cache, the loaded page, its own index and the lookup by handle are checked
            // against one another, since each could keep the old order by itself.
            QCOMPARE(document.pageGeometries().page(i).size.width(), widths.at(i));
            const QSharedPointer<VyPDFPage> page = document.page(i, true).toStrongRef();
            QVERIFY(page);
            QCOMPARE(page->widthPt(), widths.at(i));
            QCOMPARE(page->index(), i);
            QCOMPARE(document.pageIndexOf(page->handle()), i);
        }
        for (int i = 0; i < before.size(); ++i) {
            // The moved page is left out: its old object is not required to stay in use, only the
            // pages around it are.
            if (i == from)
                continue;
            // The widths are all different, so the width alone tells where a page must be now.
            QCOMPARE(before.at(i)->index(), int(widths.indexOf(before.at(i)->widthPt())));
            QCOMPARE(document.page(before.at(i)->index(), false).toStrongRef(), before.at(i));
        }
    }

    void deletionStaysDeletedAfterSaving()
    {
        const QString saved = m_dir.filePath(QStringLiteral("deleted-saved.pdf"));
        {
            VyPDFDocument document(write(fivePages(), QStringLiteral("delete.pdf")), QString(), nullptr);
            // Page 3 is deleted while loaded and page 0 without having been loaded, which covers
            // both cases.
            document.page(3, true);
            QVERIFY(document.deletePage(3));
            // The higher index went first, so 0 still means the original first page; 104 and 101
            // are gone and 102, 103, 105 remain.
            QVERIFY(document.deletePage(0));
            QCOMPARE(pageWidths(document), (QVector<double> {102, 103, 105}));
            QVERIFY(saveCopy(document.handle(), saved));
        }
        // Opened after the first document is closed, so the pages come from the saved file alone.
        VyPDFDocument reopened(saved, QString(), nullptr);
        QCOMPARE(reopened.loadState(), 0);
        QCOMPARE(reopened.pageCount(), 3);
        QCOMPARE(pageWidths(reopened), (QVector<double> {102, 103, 105}));
    }

    void pagesOutliveTheirDocumentSafely()
    {
        QSharedPointer<VyPDFPage> kept;
        {
            VyPDFDocument document(write(fivePages(), QStringLiteral("outlive.pdf")), QString(), nullptr);
            // The strong reference keeps the object alive, but not the engine's page, which closes
            // together with the document.
            kept = document.page(0, true).toStrongRef();
            QVERIFY(kept && kept->isLoaded());
        }
        QCOMPARE(kept->loadState(), int(VyPDFPageClosed));
        // Code that holds on to a page, such as a render thread, must expect a null handle and a
        // null image from here on.
        QVERIFY(!kept->handle());
        QVERIFY(kept->render(1.0, 0, nullptr, true, false, false, nullptr).isNull());
    }

    void pageLoadStates()
    {
        VyPDFDocument document(write(fivePages(), QStringLiteral("states.pdf")), QString(), nullptr);
        // Pages are built directly here, past the document's slots. A width of 0, a negative index
        // or no document must end before the engine is asked, which is what NoAttempt stands for.
        VyPDFPage noSize(&document, 0, 0.0, 100.0, true);
        QCOMPARE(noSize.loadState(), int(VyPDFPageNoAttempt));
        VyPDFPage negative(&document, -1);
        QCOMPARE(negative.loadState(), int(VyPDFPageNoAttempt));
        VyPDFPage noDocument(nullptr, 0);
        QCOMPARE(noDocument.loadState(), int(VyPDFPageNoAttempt));
        QVERIFY(noDocument.render(1.0, 0, nullptr, true, false, false, nullptr).isNull());
        VyPDFPage beyond(&document, 9);
        // Index 9 of 5 pages does reach a load attempt; which of the two errors comes back is left
        // open.
        QVERIFY(beyond.loadState() == VyPDFPagePageError || beyond.loadState() == VyPDFPageEngineRefused);
        // The page without a size was asked for as a new one and must not have added anything to
        // the document.
        QCOMPARE(document.pageCount(), 5);
    }

    void renderedSize_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("viewRotation");
        QTest::addColumn<QSize>("size");
        // 595.28 x 1.5 = 892.92 and 841.89 x 1.5 = 1262.835, which gives 893 x 1263; odd quarter
        // turns swap the sides.
        QTest::newRow("zoom 1.5") << 1.5 << 0 << QSize(893, 1263);
        QTest::newRow("zoom 1.5, quarter turn") << 1.5 << 1 << QSize(1263, 893);
        QTest::newRow("zoom 1.5, half turn") << 1.5 << 2 << QSize(893, 1263);
        QTest::newRow("zoom 1.5, three quarters") << 1.5 << 3 << QSize(1263, 893);
        // 595.28 x 0.0001 is about 0.06 of a pixel. A positive zoom still gives at least one pixel
        // per side, while zoom 0 gives a null image.
        QTest::newRow("zoom rounding to nothing") << 0.0001 << 0 << QSize(1, 1);
        QTest::newRow("zoom 0") << 0.0 << 0 << QSize(0, 0);
    }

    void renderedSize()
    {
        QFETCH(double, zoom);
        QFETCH(int, viewRotation);
        QFETCH(QSize, size);
        QVector<VyTestPdfPage> pdf;
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 595.28, 841.89);
        pdf << page;
        VyPDFDocument document(write(pdf, QStringLiteral("size.pdf")), QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        const QImage image = loaded->render(zoom, viewRotation, nullptr, true, false, false, nullptr);
        QCOMPARE(image.size(), size);
        QCOMPARE(image.isNull(), size.isEmpty());
    }

    void renderWithRotation_data()
    {
        QTest::addColumn<QRectF>("cropBox");
        QTest::addColumn<int>("pageRotate");
        QTest::addColumn<int>("viewRotation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("red");
        QTest::addColumn<QPoint>("white");
        // A 200 x 300 page (or crop box) with a red 50 point square in its
        // top-left corner, zoom 1.
        const QRectF none;
        const QRectF crop(100, 100, 200, 300);
        QTest::newRow("upright") << none << 0 << 0 << QSize(200, 300) << QPoint(10, 10) << QPoint(190, 290);
        // Turning the view clockwise takes the top-left corner to the top right, so red is found
        // at 290, 10 in an image 300 wide.
        QTest::newRow("view quarter turn") << none << 0 << 1 << QSize(300, 200) << QPoint(290, 10) << QPoint(10, 190);
        QTest::newRow("view half turn") << none << 0 << 2 << QSize(200, 300) << QPoint(190, 290) << QPoint(10, 10);
        QTest::newRow("view three quarters") << none << 0 << 3 << QSize(300, 200) << QPoint(10, 190) << QPoint(290, 10);
        QTest::newRow("page quarter turn") << none << 90 << 0 << QSize(300, 200) << QPoint(290, 10) << QPoint(10, 190);
        // The rotations of page and view add up: 90 and 90 degrees show the page upside down, like
        // the half turn of the view.
        QTest::newRow("page and view quarter turns")
                << none << 90 << 1 << QSize(200, 300) << QPoint(190, 290) << QPoint(10, 10);
        QTest::newRow("crop box") << crop << 0 << 0 << QSize(200, 300) << QPoint(10, 10) << QPoint(190, 290);
        QTest::newRow("crop box, page quarter turn")
                << crop << 90 << 0 << QSize(300, 200) << QPoint(290, 10) << QPoint(10, 190);
        // 270 and 180 degrees make 450, which is 90 after a full turn, so the points match the
        // single quarter turn above.
        QTest::newRow("crop box, page three quarters, view half")
                << crop << 270 << 2 << QSize(300, 200) << QPoint(290, 10) << QPoint(10, 190);
    }

    void renderWithRotation()
    {
        QFETCH(QRectF, cropBox);
        QFETCH(int, pageRotate);
        QFETCH(int, viewRotation);
        QFETCH(QSize, size);
        QFETCH(QPoint, red);
        QFETCH(QPoint, white);
        QVector<VyTestPdfPage> pdf;
        VyTestPdfPage page;
        page.rotate = pageRotate;
        QRectF area(0, 0, 200, 300);
        // The crop rows put the same 200 x 300 area inside a larger page, so both kinds can share
        // the expected pixels.
        if (cropBox.isNull()) {
            page.mediaBox = area;
        } else {
            page.mediaBox = QRectF(0, 0, 500, 600);
            page.cropBox = cropBox;
            area = cropBox;
        }
        // Red square at the top-left of the visible area (PDF y points up,
        // so its top edge is area.bottom()); outside a crop box the media
        // box is green so that a wrong crop shows.
        if (cropBox.isNull())
            page.content = VyTestPdfWriter::fillRect(0, 250, 50, 50, 1, 0, 0);
        else
            page.content = VyTestPdfWriter::fillRect(0, 0, 500, 600, 0, 1, 0)
                           + VyTestPdfWriter::fillRect(area.left(), area.top(), area.width(), area.height(), 1, 1, 1)
                           + VyTestPdfWriter::fillRect(area.left(), area.bottom() - 50, 50, 50, 1, 0, 0);
        pdf << page;
        VyPDFDocument document(write(pdf, QStringLiteral("rotation.pdf")), QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        QVERIFY(loaded && loaded->isLoaded());
        const QImage image = loaded->render(1.0, viewRotation, nullptr, true, false, false, nullptr);
        QCOMPARE(image.size(), size);
        QVERIFY2(isRed(image.pixelColor(red)), qPrintable(image.pixelColor(red).name()));
        QVERIFY2(isWhite(image.pixelColor(white)), qPrintable(image.pixelColor(white).name()));
        // The page is drawn on an opaque white ground, not on a transparent one.
        QCOMPARE(image.pixelColor(white).alpha(), 255);

        // The page transform puts the square's centre on the same red pixel.
        const QPointF centre = loaded->transform(QPointF(0, 0), 1.0, viewRotation, false)
                                       .map(QPointF(area.left() + 25, area.bottom() - 25));
        // In the upright case the centre 25, 275 in page units becomes 25, 25 in the image, as y
        // is counted from the top there: 300 - 275.
        QVERIFY2(isRed(image.pixelColor(centre.toPoint())),
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }

    void userUnitPage()
    {
        // A letter page written in inches (units of 72 points), a red inch
        // square at its top-left corner.
        VyTestPdfWriter pdf;
        // 8.5 x 72 = 612 and 11 x 72 = 792, and the quarter turn swaps them. The square is given
        // in the page's own units, so one unit is an inch.
        pdf.addPage("/MediaBox [0 0 8.5 11] /UserUnit 72 /Rotate 90", VyTestPdfWriter::fillRect(0, 10, 1, 1, 1, 0, 0));
        const QString path = m_dir.filePath(QStringLiteral("userunit.pdf"));
        QVERIFY(pdf.write(path));
        VyPDFDocument document(path, QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        QVERIFY(loaded && loaded->isLoaded());
        QCOMPARE(loaded->widthPt(), 792.0);
        QCOMPARE(loaded->heightPt(), 612.0);
        const QImage image = loaded->render(1.0, 0, nullptr, true, false, false, nullptr);
        QCOMPARE(image.size(), QSize(792, 612));
        // The centre lies 36 points from the left and the top edge. After the clockwise turn it is
        // 36 from the right and the top: 792 - 36 = 756 and 36.
        const QPointF centre = loaded->transform(QPointF(0, 0), 1.0, 0, false).map(QPointF(0.5, 10.5));
        QVERIFY2(qAbs(centre.x() - 756) < 1 && qAbs(centre.y() - 36) < 1,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
        QVERIFY(isRed(image.pixelColor(centre.toPoint())));
    }

    void renderClip()
    {
        QVector<VyTestPdfPage> pdf;
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 400, 300);
        // A red bar at x 100-105 from the top down to y 200, and a blue
        // line one point high at y 249-250 (pixel row 50).
        page.content = VyTestPdfWriter::fillRect(100, 200, 5, 100, 1, 0, 0)
                       + VyTestPdfWriter::fillRect(0, 249, 400, 1, 0, 0, 1);
        pdf << page;
        VyPDFDocument document(write(pdf, QStringLiteral("clip.pdf")), QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        const QImage full = loaded->render(1.0, 0, nullptr, false, false, false, nullptr);
        // The clip is widened to whole pixels: columns 100.4 to 300.4 become 100 to 301 and rows
        // 50.6 to 150.6 become 50 to 151, hence 201 x 101.
        const QRectF clip(100.4, 50.6, 200, 100);
        const QImage part = loaded->render(1.0, 0, &clip, false, false, false, nullptr);
        QCOMPARE(part.size(), QSize(201, 101));
        // A clipped render must equal the same window of the full one, so pixel p of the part is
        // pixel p + (100, 50) of the whole.
        for (const QPoint &p : {QPoint(0, 0), QPoint(3, 0), QPoint(10, 0), QPoint(0, 10), QPoint(50, 99)})
            QCOMPARE(part.pixel(p), full.pixel(p + QPoint(100, 50)));
        // Row 0 of the window is the blue line at row 50; columns 0-4 are the
        // red bar at columns 100-104.
        const QColor lineColour = part.pixelColor(0, 0);
        QVERIFY(lineColour.blue() > 200 && lineColour.red() < 60);
        QVERIFY(isRed(part.pixelColor(0, 1)));
        QVERIFY(isRed(part.pixelColor(4, 1)));
        QVERIFY(isWhite(part.pixelColor(5, 1)));

        // An empty clip counts as no clip and gives the full page, not an empty image.
        const QRectF empty(10, 10, 0.0, 0.0);
        QVERIFY(loaded->render(1.0, 0, &empty, false, false, false, nullptr).size() == full.size());
    }

    void renderingBlocked()
    {
        VyPDFDocument document(write(fivePages(), QStringLiteral("blocked.pdf")), QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        // Shows first that the page can be drawn, so that the null images below can only come from
        // the block.
        QVERIFY(!loaded->render(1.0, 0, nullptr, true, false, false, nullptr).isNull());
        {
            VyPDFRenderBlocker blocker;
            QVERIFY(loaded->render(1.0, 0, nullptr, true, false, false, nullptr).isNull());
            {
                // The inner guard ends at once; its end must not lift the outer one's block.
                VyPDFRenderBlocker inner;
            }
            QVERIFY(loaded->render(1.0, 0, nullptr, true, false, false, nullptr).isNull());
        }
        QVERIFY(!loaded->render(1.0, 0, nullptr, true, false, false, nullptr).isNull());
    }

    void renderCancelledOrOverImageBudget()
    {
        // A page whose left half is a 3000 x 3000 black image.
        VyTestPdfWriter pdf;
        // One byte per pixel makes 9,000,000 bytes once unpacked, whatever the Flate stream takes
        // in the file. The zero bytes are black in DeviceGray.
        const int image = pdf.addStream(QByteArray(3000 * 3000, '\0'),
                                        "/Type /XObject /Subtype /Image /Width 3000 /Height 3000 /ColorSpace "
                                        "/DeviceGray /BitsPerComponent 8",
                                        VyTestPdfWriter::Flate);
        // The matrix stretches the image over the left 100 x 100 points, so pixel 50, 50 is in its
        // middle.
        pdf.addPage("/MediaBox [0 0 200 100] /Resources << /XObject << /Im " + VyTestPdfWriter::ref(image) + " >> >>",
                    "q 100 0 0 100 0 0 cm /Im Do Q");
        const QString file = m_dir.filePath(QStringLiteral("budget.pdf"));
        QVERIFY(pdf.write(file));
        VyPDFDocument document(file, QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        QVERIFY(loaded && loaded->isLoaded());
        QSignalSpy skipped(&document, &VyPDFDocument::sImagesSkipped);

        QCOMPARE(loaded->render(1.0, 0, nullptr, false, false, false, nullptr).pixel(50, 50), qRgb(0, 0, 0));
        QCOMPARE(skipped.count(), 0);

        // A token that is not cancelled must not disturb the render; only after cancel() does the
        // same call give a null image.
        VyPDFCancelToken cancel;
        QVERIFY(!loaded->render(1.0, 0, nullptr, false, false, false, nullptr, &cancel).isNull());
        cancel.cancel();
        QVERIFY(loaded->render(1.0, 0, nullptr, false, false, false, nullptr, &cancel).isNull());

        // The second value limits the bytes for images; 9,000,000 is over 1,000,000, so the image
        // is left out and the rest of the page is still drawn.
        VyPDF_SetMemoryLimits(256ull << 20, 1000000, 0);
        const QImage withoutImage = loaded->render(1.0, 0, nullptr, false, false, false, nullptr);
        // Put back right after the render and before the checks: a failing check returns, and the
        // limits, set without naming a document, would stay for later tests.
        VyPDF_SetMemoryLimits(256ull << 20, 0, 0);
        QCOMPARE(withoutImage.pixel(50, 50), qRgb(255, 255, 255));
        QCOMPARE(skipped.count(), 1);
        // The signal gives the page index, the number of images left out and the bytes they would
        // have needed.
        QCOMPARE(skipped.at(0).at(0).toInt(), 0);
        QCOMPARE(skipped.at(0).at(1).toInt(), 1);
        QCOMPARE(skipped.at(0).at(2).toULongLong(), 9000000ull);
    }

    // A released page leaves its slot (told before it goes) and loads
    // afresh; a holder keeps its object until it lets go.
    void releasePage()
    {
        VyPDFDocument document(write(fivePages(), QStringLiteral("release.pdf")), QString(), nullptr);
        QSignalSpy closing(&document, &VyPDFDocument::sBeforePageClose);
        QVERIFY(!document.isPageLoaded(2));
        // Releasing a page that is not loaded does nothing and tells nobody.
        document.releasePage(2);
        QCOMPARE(closing.size(), 0);
        QSharedPointer<VyPDFPage> held = document.page(2, true).toStrongRef();
        // Watches the object without keeping it, to see below when it really goes.
        const QWeakPointer<VyPDFPage> weak = held.toWeakRef();
        QVERIFY(document.isPageLoaded(2));
        document.releasePage(2);
        QCOMPARE(closing.size(), 1);
        QCOMPARE(closing.first().first().toInt(), 2);
        QVERIFY(!document.isPageLoaded(2));
        // The slot is empty at once although held still refers to the page; false asks for what is
        // there without loading.
        QVERIFY(document.page(2, false).isNull());
        QVERIFY(held->isLoaded());
        QVERIFY(!held->render(1.0, 0, nullptr, false, false, false, nullptr).isNull());
        held.reset();
        // held was the last strong reference, so the document kept none of its own after the
        // release.
        QVERIFY(weak.isNull());
        const QSharedPointer<VyPDFPage> again = document.page(2, true).toStrongRef();
        QVERIFY(again && again->isLoaded());
        QCOMPARE(again->widthPt(), 103.0);
        // Indices outside 0 to 4 are answered with false as well.
        QVERIFY(!document.isPageLoaded(-1) && !document.isPageLoaded(5));
    }

    // Pages told as shown one after the other: at most the budget stays
    // loaded, the least recently used go first, the shown one never, and a
    // released page loads and draws again as it drew first.
    void pageBudgetReleasesTheLeastRecentlyUsed()
    {
        QVector<VyTestPdfPage> pages;
        for (int i = 0; i < 40; ++i) {
            VyTestPdfPage page;
            // Place and colour of the rectangle change with i, so a page that came back as another
            // one would not match its first image.
            page.content = VyTestPdfWriter::fillRect(10, 10 + 5 * i, 60, 40, (i % 3) == 0, (i % 3) == 1, 0.5);
            pages.append(page);
        }
        VyPDFDocument document(write(pages, QStringLiteral("budget.pdf")), QString(), nullptr);
        // Four is far below the 40 pages, so the loop must release pages again and again.
        document.setPageBudget(4);
        // The document tells views apart by this address; the value is not used.
        const int view = 0;
        QVector<QImage> first(pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            first[i] = document.page(i, true).toStrongRef()->render(1.0, 0, nullptr, true, false, false, nullptr);
            QVERIFY(!first.at(i).isNull());
            // Replaces the view's former list, so the page shown before may be released from here
            // on; the budget is already kept when the call returns.
            document.setShownPages(&view, {i});
            QVERIFY(document.isPageLoaded(i));
            QVERIFY(document.loadedPageCount() <= 4);
        }
        // Asking for a page counts as using it: page 36 outlives 37.
        QVERIFY(document.page(36, false));
        // After the loop 36 to 39 are loaded, and 36 was just asked for. Page 0 makes five, so the
        // trim releases the page unused for longest, 37.
        document.page(0, true);
        document.trimLoadedPages();
        QVERIFY(document.isPageLoaded(36) && !document.isPageLoaded(37));
        QVERIFY(document.isPageLoaded(39) && !document.isPageLoaded(35));
        for (int i = 0; i < pages.size(); ++i) {
            const auto again = document.page(i, true).toStrongRef();
            QVERIFY(again && again->isLoaded());
            // A second round loads the released pages again; each must be drawn exactly as at
            // first.
            QCOMPARE(again->render(1.0, 0, nullptr, true, false, false, nullptr), first.at(i));
            document.setShownPages(&view, {i});
        }
        QCOMPARE(document.loadedPageCount(), 4);
        // An empty list takes the view back, so that the address of the local is no longer in use
        // when the function ends.
        document.setShownPages(&view, {});
    }

    // A page kept by an editor, with changes of its objects not yet written
    // into its content, showing the search hit, or shown by a second view
    // stays loaded however far the first view goes; once nothing holds it,
    // it goes, and what was written into its content comes back with it.
    void pagesThatMustStayAreNeverReleased_data()
    {
        QTest::addColumn<int>("hold");
        QTest::newRow("kept by an editor") << 0;
        QTest::newRow("unwritten object change") << 1;
        QTest::newRow("search hit") << 2;
        QTest::newRow("shown by a second view") << 3;
    }
    void pagesThatMustStayAreNeverReleased()
    {
        QFETCH(int, hold);
        QVector<VyTestPdfPage> pages(12);
        // Page 0 needs real text, because the search hit case highlights its first character.
        pages[0].content = VyTestPdfWriter::text(20, 200, 24, "Kept");
        pages[0].entries = "/Resources " + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()});
        VyPDFDocument document(write(pages, QStringLiteral("kept%1.pdf").arg(hold)), QString(), nullptr);
        document.setPageBudget(2);
        // Equal values but two variables: their addresses make them two views, so one view's list
        // does not replace the other's.
        const int view = 0, secondView = 0;
        VyPDFPageKeeper keeper;
        {
            const auto page = document.page(0, true).toStrongRef();
            QVERIFY(page);
            switch (hold) {
            case 0:
                keeper.reset(page);
                break;
            case 1: {
                // The engine is called directly in this case, so the lock is taken by hand, for
                // this case alone.
                VyPDFEngineLocker locker;
                FPDF_PAGEOBJECT rect = FPDFPageObj_CreateNewRect(100, 20, 50, 50);
                FPDFPageObj_SetFillColor(rect, 0, 0, 255, 255);
                FPDFPath_SetDrawMode(rect, FPDF_FILLMODE_WINDING, false);
                // From here the rectangle belongs to the page, but it is not in the content stream
                // until FPDFPage_GenerateContent() runs. Releasing the page now would lose it.
                FPDFPage_InsertObject(page->handle(), rect, 0);
                break;
            }
            case 2:
                QVERIFY(page->pageText() && page->pageText()->charCount() > 0);
                page->pageText()->setHighlight(0, 1);
                break;
            default:
                document.setShownPages(&secondView, {0});
                break;
            }
        }
        // Goes through the other eleven pages with a budget of 2, so page 0 would be the first to
        // go if nothing held it.
        for (int i = 1; i < pages.size(); ++i) {
            document.page(i, true);
            document.setShownPages(&view, {i});
        }
        QVERIFY(document.isPageLoaded(0));
        // The budget of 2 may be passed by the one page that is held, and no further.
        QVERIFY(document.loadedPageCount() <= 3);

        // This strong reference lives beyond the trim below, yet page 0 must leave its slot: a
        // plain reference does not hold a page there, a keeper does.
        const auto page = document.page(0, false).toStrongRef();
        switch (hold) {
        case 0:
            keeper.reset();
            break;
        case 1: {
            VyPDFEngineLocker locker;
            // Writes the rectangle into the page's content, after which the page can be loaded
            // again without losing the change.
            QVERIFY(FPDFPage_GenerateContent(page->handle(), 0));
            break;
        }
        case 2:
            page->pageText()->clearHighlight();
            break;
        default:
            document.setShownPages(&secondView, {});
            break;
        }
        // The first view still shows page 11, which takes the only place, so page 0 has to go now
        // that nothing holds it.
        document.setPageBudget(1);
        document.trimLoadedPages();
        QVERIFY(!document.isPageLoaded(0));
        if (hold == 1) {
            const QImage image =
                    document.page(0, true).toStrongRef()->render(1.0, 0, nullptr, false, false, false, nullptr);
            // The rectangle covers x 100 to 150 and y 20 to 70, so its centre is 125, 45, counted
            // from the bottom of the image. Blue here means the written change came back with the
            // fresh page.
            QCOMPARE(image.pixel(125, image.height() - 45), qRgb(0, 0, 255));
        }
    }

    // The print path draws through the block for its own call only: the
    // image is the unblocked one and the count is left as it was.
    void renderIgnoringBlock()
    {
        VyTestPdfPage page;
        page.content = VyTestPdfWriter::fillRect(10, 10, 50, 50, 1, 0, 0);
        VyPDFDocument document(write({page}, QStringLiteral("ignoring.pdf")), QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        const QRectF clip(0, 200, 100, 100);
        // Drawn before the guards exist, as the image to compare with.
        const QImage expected = loaded->render(2.0, 1, &clip, true, true, false, nullptr);
        QVERIFY(!expected.isNull());
        VyPDFLibrary *library = VyPDFLibrary::instance();
        VyPDFRenderBlocker first;
        VyPDFRenderBlocker second;
        // Two levels are up, so the call has to get through both and not just lift one.
        QCOMPARE(loaded->renderIgnoringBlock(2.0, 1, &clip, true, true, false, nullptr), expected);
        QVERIFY(library->isRenderingBlocked());
        QVERIFY(loaded->render(2.0, 1, &clip, true, true, false, nullptr).isNull());
        // Checks the count itself: after one unblock it must still be 1. Had the call put back a
        // single level, rendering would be free here.
        library->unblockRendering();
        QVERIFY(library->isRenderingBlocked());
        // Restores the level taken away, so that both guards find what they raised.
        library->blockRendering();
    }

    // Form fields always print; other annotations only with the choice. A
    // screen render without annotations shows neither.
    void formFieldsPrintWithoutAnnotations_data()
    {
        QTest::addColumn<bool>("annotations");
        QTest::addColumn<bool>("printing");
        QTest::addColumn<bool>("fieldShown");
        QTest::addColumn<bool>("squareShown");
        QTest::newRow("print, annotations") << true << true << true << true;
        QTest::newRow("print, no annotations") << false << true << true << false;
        QTest::newRow("screen, no annotations") << false << false << false << false;
    }

    void formFieldsPrintWithoutAnnotations()
    {
        QFETCH(bool, annotations);
        QFETCH(bool, printing);
        QFETCH(bool, fieldShown);
        QFETCH(bool, squareShown);
        VyTestPdfWriter pdf;
        const int page = pdf.addPage(VyTestPdfPage());
        // Field and square share one appearance, so a difference between them in the image comes
        // from the kind of annotation alone.
        const QByteArray red = VyTestPdfWriter::ref(
                pdf.addStream("1 0 0 rg 0 0 40 40 re f", "/Type /XObject /Subtype /Form /BBox [0 0 40 40]"));
        // /F 4 sets the print flag; without it an annotation is not meant to appear in print.
        pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (f) /F 4 /Rect [10 10 50 50] /AP << /N " + red + " >>");
        pdf.addAnnotation(page, "/Subtype /Square /F 4 /Rect [100 10 140 50] /AP << /N " + red + " >>");
        const QString path = m_dir.filePath(QStringLiteral("fields.pdf"));
        QVERIFY(pdf.write(path));
        VyPDFDocument document(path, QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        const QImage image = loaded->render(1.0, 0, nullptr, annotations, printing, false, nullptr);
        // The field's centre is 30, 30 in page units, which on a page 300 high is row 270; the
        // square's centre 120, 30 lies in the same row.
        QCOMPARE(isRed(image.pixelColor(30, 270)), fieldShown);
        QCOMPARE(isRed(image.pixelColor(120, 270)), squareShown);
    }

    void renderFromSeveralThreads()
    {
        QVector<VyTestPdfPage> pdf = fivePages();
        for (int i = 0; i < pdf.size(); ++i)
            pdf[i].content = VyTestPdfWriter::fillRect(10 * i, 20, 30, 40, 1, 0, 0);
        VyPDFDocument document(write(pdf, QStringLiteral("threads.pdf")), QString(), nullptr);
        // Drawn on this thread before the others start, so the expected images owe nothing to the
        // threads.
        QVector<QImage> expected;
        for (int i = 0; i < 5; ++i)
            expected.append(
                    document.page(i, true).toStrongRef()->render(0.7, i % 4, nullptr, true, false, false, nullptr));

        // Render threads and the GUI thread share the engine; each render
        // runs under the engine lock and must give the same pixels.
        std::atomic<int> mismatches {0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            // t is copied because the loop changes it while the threads run; the rest is shared by
            // reference and outlives them through the join below.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 10; ++round) {
                    // The threads start on different pages but come to the same ones in time, so
                    // both the loading and the drawing of a page are shared.
                    const int i = (t + round) % 5;
                    const auto page = document.page(i, true).toStrongRef();
                    const QImage image =
                            page ? page->render(0.7, i % 4, nullptr, true, false, false, nullptr) : QImage();
                    // Counted instead of checked: a failing QCOMPARE would only leave the lambda,
                    // and the test would go on.
                    if (image != expected.at(i))
                        ++mismatches;
                }
            });
        }
        for (int round = 0; round < 10; ++round) {
            double width = 0, height = 0;
            // Mixes size lookups in with the renders, as the document's own thread does while
            // others draw.
            document.pageSize(round % 5, width, height);
            const auto page = document.page(round % 5, true).toStrongRef();
            if (page->render(0.7, (round % 5) % 4, nullptr, true, false, false, nullptr) != expected.at(round % 5))
                ++mismatches;
        }
        // Joined before the check, so that a failure cannot return while threads still use the
        // locals.
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
    }

    void corpusGeometryMatchesLoadedPages_data()
    {
        QTest::addColumn<QString>("file");
        QDirIterator it(QStringLiteral(VY_CORPUS_DIR), QStringList() << QStringLiteral("*.pdf"), QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // QDirIterator promises no order, so sorting keeps the rows the same from run to run.
        files.sort();
        for (const QString &file : files)
            QTest::newRow(qPrintable(QDir(QStringLiteral(VY_CORPUS_DIR)).relativeFilePath(file))) << file;
        // Gives the test one row even without files, so that it is reported as skipped.
        if (files.isEmpty())
            QTest::newRow("no corpus") << QString();
    }

    // Real files, many damaged on purpose: opening gives a load state with
    // its text, never a crash; the geometry read without loading a page
    // agrees with the loaded page, and the first page renders.
    void corpusGeometryMatchesLoadedPages()
    {
        QFETCH(QString, file);
        if (file.isEmpty())
            QSKIP("the test corpus is not there");
        VyPDFDocument document(file, QString(), nullptr);
        QVERIFY(!VyPDFDocument::loadStateText(document.loadState()).isEmpty());
        QVERIFY(document.loadState() != VyPDFLoadStateNotLoaded);
        // A file that does not open has passed by now: it gave a load state with a text, and there
        // are no pages to compare.
        if (!document.isLoaded())
            return;
        const VyPDFPageGeometryCache &cache = document.pageGeometries();
        QCOMPARE(cache.pageCount(), document.pageCount());
        // The first three pages are enough here and keep large files from slowing the test.
        for (int i = 0; i < qMin(3, document.pageCount()); ++i) {
            const auto page = document.page(i, true).toStrongRef();
            QVERIFY(page);
            // The document gives a page object even when the engine could not load the page; there
            // is then no loaded geometry to compare with.
            if (!page->isLoaded())
                continue;
            const VyPDFPageGeometry geometry = cache.page(i);
            // A small tolerance, because the two sizes are computed in different ways and may
            // differ in rounding.
            QVERIFY2(qAbs(geometry.size.width() - page->widthPt()) < 0.01
                             && qAbs(geometry.size.height() - page->heightPt()) < 0.01,
                     qPrintable(QStringLiteral("page %1: %2 x %3 against %4 x %5")
                                        .arg(i)
                                        .arg(geometry.size.width())
                                        .arg(geometry.size.height())
                                        .arg(page->widthPt())
                                        .arg(page->heightPt())));
            QCOMPARE(geometry.rotation, page->rotation());
            const QRectF box = page->boundingBox();
            QVERIFY2(qAbs(geometry.box.left() - box.left()) < 0.01 && qAbs(geometry.box.top() - box.top()) < 0.01
                             && qAbs(geometry.box.width() - box.width()) < 0.01
                             && qAbs(geometry.box.height() - box.height()) < 0.01,
                     qPrintable(QStringLiteral("page %1 box").arg(i)));
            if (i == 0) {
                // Brings the longer side to about 100 pixels: for 842 points the zoom is about
                // 0.119. The inner qMax keeps a side below one point from giving a huge zoom.
                const double zoom = 100.0 / qMax(1.0, qMax(page->widthPt(), page->heightPt()));
                // The image is not checked, since a damaged page may draw anything or nothing; the
                // call only has to return.
                page->render(zoom, 0, nullptr, true, false, false, nullptr);
            }
        }
    }

    void setRotationReloadsGeometry()
    {
        VyPDFDocument document(write(fivePages(), QStringLiteral("rotate.pdf")), QString(), nullptr);
        const auto loaded = document.page(0, true).toStrongRef();
        QCOMPARE(QSizeF(loaded->widthPt(), loaded->heightPt()), QSizeF(101, 200));
        // One clockwise quarter turn, written to the page and read back by the same object: 101 x
        // 200 becomes 200 x 101.
        loaded->setRotation(1);
        QCOMPARE(loaded->rotation(), 1);
        QCOMPARE(QSizeF(loaded->widthPt(), loaded->heightPt()), QSizeF(200, 101));
        // The diagonal is the same before and after the turn; it is checked because it is worked
        // out from the reloaded sides.
        QCOMPARE(loaded->diagonal(), std::sqrt(200.0 * 200.0 + 101.0 * 101.0));
        // The document's geometry cache follows without being told.
        QCOMPARE(document.pageGeometries().page(0).rotation, 1);
        QCOMPARE(document.pageGeometries().page(0).size, QSizeF(200, 101));
    }
};

// Rendering goes into a QImage, which needs no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstVyPDFPage)
#include "tst_vypdfpage.moc"
