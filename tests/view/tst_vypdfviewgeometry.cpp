/*
 * Checks the arithmetic that places PDF pages on a canvas and converts points between the
 * coordinate spaces of a view. The layout tests feed page sizes straight into VyPDFPageLayout and
 * compare cells, rectangles and canvas sizes with values worked out by hand, so they need no PDF.
 * The mapping tests write small PDFs into a temporary directory, open them in a document view, put
 * a GeometryView into a fixed state and send points through mapPoint. The last test asks the
 * transform graph for its paths without any view.
 */
#include "VyPDFDocSingleViewTransformGraph.h"
#include "VyPDFDocumentSingleViewBase.h"
#include "VyPDFDocumentView.h"
#include "VyPDFPageLayout.h"
#include "VyPDFViewEnv.h"
#include "VyViewTestPdf.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"

#include <QTemporaryDir>
#include <QtTest>

// A single view whose state the tests set directly.
class GeometryView : public VyPDFDocumentSingleViewBase
{
public:
    using VyPDFDocumentSingleViewBase::VyPDFDocumentSingleViewBase;
    // The scroll position goes in last, so no later step of this method can move it away from the
    // value the test asked for.
    void setState(int viewMode, int rotation, double zoom, const QPointF &scroll)
    {
        setViewModeValue(viewMode);
        setRotationValue(rotation);
        setZoom(zoom);
        setScrollPositionValue(scroll);
    }
    void setPage(int page) { setActualPageValue(page); }
};

// "-,0|1,2|3,-": rows separated by '|', cells by ',', '-' an empty cell.
static QString gridText(const VyPDFPageLayout &layout)
{
    // A layout without rows gives an empty string, while one row of empty cells gives "-,-", so
    // the expected values can tell the two apart.
    QStringList rows;
    for (int r = 0; r < layout.rowCount; ++r) {
        QStringList cells;
        for (int c = 0; c < layout.columnCount; ++c) {
            // cell() gives null where the grid holds no page, for example in the first cell of
            // mode 5.
            const VyPDFPageLayoutSlot *s = layout.cell(r, c);
            cells << (s ? QString::number(s->pageIndex) : QStringLiteral("-"));
        }
        rows << cells.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('|'));
}

// Reads "100x50 60x40" as two sizes, width first. Extra blanks are skipped and an empty text gives
// no sizes, but each item needs its 'x', because wh[1] is read without a check.
static QVector<QSizeF> sizesOf(const QString &text)
{
    QVector<QSizeF> sizes;
    for (const QString &s : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList wh = s.split(QLatin1Char('x'));
        sizes << QSizeF(wh[0].toDouble(), wh[1].toDouble());
    }
    return sizes;
}

// Qt Test runs the private slots in the order of their declaration. A slot with a partner ending
// in _data runs once for each row that the partner adds.
class TstVyPDFViewGeometry : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and removes the directory with it, so a PDF written for one
    // data row can be used again by later rows.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot first and skips the test functions if it fails, so none of them
        // opens a document without an initialised library.
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
    }

    void layoutGrid_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("grid");
        // Mode 5 leaves the first cell empty: page 0 stands alone on the right and pairs start at
        // page 1. Four pages then fill cells 1 to 4 of a grid of three rows, and the last cell
        // stays empty too.
        QTest::newRow("mode 5, two columns, four pages") << 5 << 2 << 4 << "-,0|1,2|3,-";
        QTest::newRow("mode 4, one page") << 4 << 2 << 1 << "-,0";
        QTest::newRow("mode 2, three columns, five pages") << 2 << 3 << 5 << "0,1,2|3,4,-";
        // Four columns are allowed, yet three pages still give three rows of one cell.
        QTest::newRow("mode 0 ignores columns") << 0 << 4 << 3 << "0|1|2";
        QTest::newRow("mode 1 ignores columns") << 1 << 4 << 2 << "0|1";
        // Without pages mode 3 has no row at all, unlike mode 5 in the next entry.
        QTest::newRow("mode 3, no pages") << 3 << 2 << 0 << "";
        QTest::newRow("mode 5, no pages: one empty row") << 5 << 2 << 0 << "-,-";
    }

    void layoutGrid()
    {
        QFETCH(int, mode);
        QFETCH(int, maxColumns);
        QFETCH(int, pages);
        QFETCH(QString, grid);
        const QVector<QSizeF> sizes(pages, QSizeF(100, 200));
        VyPDFPageLayout layout;
        // The arguments after the mode are rotation 0, scale 1, the column limit and a gap of 10.
        layout.layoutPageSizes(&sizes, mode, 0, 1.0, maxColumns, 10);
        QCOMPARE(gridText(layout), grid);
        QCOMPARE(layout.pageSlots.size(), pages);
        // Addresses are compared, so cell() must point into pageSlots itself. The loop variable
        // has to be a reference, since the address of a copy would never match.
        for (const VyPDFPageLayoutSlot &s : layout.pageSlots)
            QCOMPARE(layout.cell(s.row, s.column), &s);
        // The canvas covers every row, with one gap between rows and around.
        double heights = 0;
        for (const VyPDFPageLayoutRow &row : layout.rows)
            heights += row.rowRect.height();
        // Three pages in one column give 20 + 3 × 200 + 2 × 10 = 640. With no rows, qMax stops the
        // count of inner gaps from becoming -1, which leaves the outer 20.
        QCOMPARE(layout.size.height(), 20 + heights + 10 * qMax(layout.rowCount - 1, 0));
    }

    void layoutEmptyAndWithoutGeometry()
    {
        VyPDFPageLayout none;
        QCOMPARE(none.size, QSizeF(0, 0));
        QCOMPARE(none.rowCount, 0);
        const QVector<QSizeF> empty;
        VyPDFPageLayout layout;
        // With no pages only the outer gaps remain, 7 + 7 = 14 in both directions. A layout that
        // was never computed has size 0 by 0 instead.
        layout.layoutPageSizes(&empty, 3, 0, 1.0, 2, 7);
        QCOMPARE(layout.size, QSizeF(14, 14));
        QCOMPARE(layout.rowHeight, 0.0);
    }

    void layoutPlacement_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("sizes");
        // Expected page rectangles "x,y,w,h;..." at scale 1, gap 10.
        QTest::addColumn<QString>("rects");
        QTest::addColumn<QSizeF>("canvas");
        // The widest page makes the column 100 wide, so the second page starts at 10 + (100 - 60)
        // / 2 = 30. Its top is 10 + 50 + 10 = 70.
        QTest::newRow("mode 0 centres each page") << 0 << 0 << "100x50 60x40"
                                                  << "10,10,100,50;30,70,60,40" << QSizeF(120, 120);
        // The second page now ends where the column ends, at 110, and so starts at 110 - 60 = 50.
        QTest::newRow("mode 1 right-aligns in the column") << 1 << 0 << "100x50 60x40"
                                                           << "10,10,100,50;50,70,60,40" << QSizeF(120, 120);
        // The left column is 100 wide, so the third page starts at 110 - 80 = 30 and touches the
        // gutter. The second page is centred in its row of height 50: 10 + (50 - 40) / 2 = 15.
        QTest::newRow("mode 3 pairs meet at the gutter") << 3 << 0 << "100x50 60x40 80x30"
                                                         << "10,10,100,50;120,15,60,40;30,70,80,30" << QSizeF(190, 110);
        // The canvas is as wide as the first row, 10 + 100 + 10 + 60 + 10 = 190. The third page is
        // centred on it, at (190 - 80) / 2 = 55, with no regard to the columns above.
        QTest::newRow("mode 2 packs and centres rows") << 2 << 0 << "100x50 60x40 80x30"
                                                       << "10,10,100,50;120,15,60,40;55,70,80,30" << QSizeF(190, 110);
        QTest::newRow("rotation 1 exchanges width and height") << 0 << 1 << "100x50"
                                                               << "10,10,50,100" << QSizeF(70, 120);
        // The empty first cell takes neither width nor gap here: the canvas is 10 + 100 + 10 = 120
        // wide.
        QTest::newRow("mode 4 with one page: the page alone, centred") << 4 << 0 << "100x50"
                                                                       << "10,10,100,50" << QSizeF(120, 70);
    }

    void layoutPlacement()
    {
        QFETCH(int, mode);
        QFETCH(int, rotation);
        QFETCH(QString, sizes);
        QFETCH(QString, rects);
        QFETCH(QSizeF, canvas);
        const QVector<QSizeF> pageSizes = sizesOf(sizes);
        VyPDFPageLayout layout;
        layout.layoutPageSizes(&pageSizes, mode, rotation, 1.0, 2, 10);
        // Numbers that come out whole are printed without decimals, which lets the expected texts
        // use plain integers. The rectangles are listed in the order of pageSlots, which has to be
        // page order to match.
        QStringList actual;
        for (const VyPDFPageLayoutSlot &s : layout.pageSlots)
            actual << QStringLiteral("%1,%2,%3,%4")
                              .arg(s.rect.x())
                              .arg(s.rect.y())
                              .arg(s.rect.width())
                              .arg(s.rect.height());
        QCOMPARE(actual.join(QLatin1Char(';')), rects);
        QCOMPARE(layout.size, canvas);
    }

    void layoutRowHeightIsTheLastRow()
    {
        const QVector<QSizeF> sizes = sizesOf("100x300 100x50");
        VyPDFPageLayout layout;
        // The first row is 300 high and the second 50, so a maximum over the rows would give 300
        // and fail here.
        layout.layoutPageSizes(&sizes, 1, 0, 1.0, 2, 10);
        QCOMPARE(layout.rowHeight, 50.0);
    }

    void doublingTheZoomDoublesPagesNotGaps_data()
    {
        QTest::addColumn<int>("mode");
        for (int mode = 0; mode <= 5; ++mode)
            QTest::newRow(qPrintable(QStringLiteral("mode %1").arg(mode))) << mode;
    }

    void doublingTheZoomDoublesPagesNotGaps()
    {
        QFETCH(int, mode);
        const double gap = 10;
        const QVector<QSizeF> sizes = sizesOf("100x150 80x120 120x100 90x90 60x200");
        VyPDFPageLayout one, two;
        one.layoutPageSizes(&sizes, mode, 0, 1.0, 2, gap);
        two.layoutPageSizes(&sizes, mode, 0, 2.0, 2, gap);
        QCOMPARE(two.pageSlots.size(), one.pageSlots.size());
        for (int i = 0; i < one.pageSlots.size(); ++i)
            QCOMPARE(two.pageSlots[i].rect.size(), one.pageSlots[i].rect.size() * 2);
        // The canvas grows by the page extents only: 2 × canvas − gaps.
        const int rowGaps = one.rowCount + 1;
        // In mode 0 the pages add up to 660 and the six gaps to 60, so the canvas is 720 high. At
        // scale 2 it is 1320 + 60 = 1380, which equals 2 × 720 - 60.
        QCOMPARE(two.size.height(), 2 * one.size.height() - gap * rowGaps);
        // The first row still starts one gap from the top.
        QCOMPARE(two.rows.first().rowRect.top(), gap);
    }

    void roundTripWidgetToPdfUserSpace_data()
    {
        QTest::addColumn<int>("viewRotation");
        QTest::addColumn<int>("page");
        for (int v = 0; v < 4; ++v)
            for (int p = 0; p < 4; ++p)
                QTest::newRow(qPrintable(QStringLiteral("view %1 page rotation %2").arg(v).arg(p * 90))) << v << p;
    }

    void roundTripWidgetToPdfUserSpace()
    {
        QFETCH(int, viewRotation);
        QFETCH(int, page);
        const QString path = m_dir.filePath(QStringLiteral("rotations.pdf"));
        // The first data row writes the file and the other fifteen read it again. Page i carries a
        // rotation of 90 × i degrees, so the page number also selects the page rotation.
        if (!QFile::exists(path)) {
            QList<VyTestPdfPage> pages;
            for (int i = 0; i < 4; ++i) {
                VyTestPdfPage p;
                p.mediaBox = QRectF(0, 0, 600, 800);
                p.cropBox = QRectF(QPointF(50, 70), QPointF(450, 770)); // offset crop box
                p.rotate = 90 * i;
                p.content = vyTestPageContent(i);
                pages << p;
            }
            QVERIFY(vyWriteTestPdf(path, pages));
        }
        VyCommandManager root;
        VyPDFDocumentView docView(nullptr, new VyPDFDocument(path, QString(), nullptr), &root);
        QVERIFY(docView.pdfDocument() && docView.pdfDocument()->isLoaded());
        // Locals are destroyed in reverse order: the view goes before the docView it points to,
        // and docView before root.
        GeometryView view(nullptr, &docView);
        view.resize(500, 400);
        // An odd zoom and a scroll offset in both directions keep a dropped scale or offset from
        // passing unnoticed.
        view.setState(1, viewRotation, 1.3, QPointF(17, 250));

        // Points inside the page, at its corners and outside it.
        const QVector<QPointF> points {{0, 0}, {123.25, 77.5}, {499, 399}, {-40, 610}};
        for (const QPointF &p : points) {
            // mapPoint takes the page through a pointer it can write to, so each point starts from
            // a fresh copy of the wanted page.
            int pageNr = page;
            const QPointF user = view.mapPoint(p, WidgetPx, PdfUserSpace, &pageNr);
            const QPointF back = view.mapPoint(user, PdfUserSpace, WidgetPx, &pageNr);
            // The tolerance is absolute. A relative one would leave no room for rounding at the
            // point (0, 0).
            QVERIFY2(qAbs(back.x() - p.x()) < 1e-6 && qAbs(back.y() - p.y()) < 1e-6,
                     qPrintable(QStringLiteral("(%1, %2) came back as (%3, %4)")
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(back.x())
                                        .arg(back.y())));
        }
        // The page's own transform to the view agrees with the coordinate spaces.
        const QTransform toView = view.pageToViewTransform(page, false);
        // Two opposite corners of the crop box and a point inside it.
        for (const QPointF &user : {QPointF(50, 70), QPointF(300, 500), QPointF(450, 770)}) {
            int pageNr = page;
            const QPointF mapped = view.mapPoint(user, PdfUserSpace, WidgetPx, &pageNr);
            const QPointF transformed = toView.map(user);
            QVERIFY2(qAbs(mapped.x() - transformed.x()) < 1e-6 && qAbs(mapped.y() - transformed.y()) < 1e-6,
                     qPrintable(QStringLiteral("(%1, %2) against (%3, %4)")
                                        .arg(mapped.x())
                                        .arg(mapped.y())
                                        .arg(transformed.x())
                                        .arg(transformed.y())));
        }
        // The crop box corner shown at the page's top-left (view rotation 0)
        // is a corner of the offset box in user space.
        if (viewRotation == 0) {
            int pageNr = page;
            const QPointF user = view.mapPoint(QPointF(0, 0), PagePx, PdfUserSpace, &pageNr);
            // Indexed by page, that is by quarter turns clockwise. An unturned page shows its
            // upper left corner (50, 770) at the top left; after 90 degrees the lower left corner
            // (50, 70) has moved there.
            const QVector<QPointF> corners {{50, 770}, {50, 70}, {450, 70}, {450, 770}};
            const QPointF expected = corners[page];
            QVERIFY2(qAbs(user.x() - expected.x()) < 1e-9 && qAbs(user.y() - expected.y()) < 1e-9,
                     qPrintable(QStringLiteral("(%1, %2)").arg(user.x()).arg(user.y())));
        }
    }

    void namedConversions()
    {
        const QString path = m_dir.filePath(QStringLiteral("plain.pdf"));
        VyTestPdfPage p;
        p.mediaBox = QRectF(0, 0, 200, 300);
        p.cropBox = QRectF(QPointF(10, 20), QPointF(190, 280));
        QVERIFY(vyWriteTestPdf(path, {p, p}));
        VyCommandManager root;
        VyPDFDocumentView docView(nullptr, new VyPDFDocument(path, QString(), nullptr), &root);
        GeometryView view(nullptr, &docView);
        view.resize(300, 300);
        view.setState(1, 0, 1.0, QPointF(0, 0));
        // The factor is asked for at run time because it depends on the environment, so 72 pixels
        // cannot be written down as a fixed result.
        const double k = vyViewDpiScale();

        // 72 points of the canvas are 72 × dpiScale pixels.
        QCOMPARE(view.mapPoint(QPointF(72, 0), LayoutPt, LayoutPx), QPointF(72 * k, 0));
        // Flipping against the displayed page height, twice the identity.
        int page = 0;
        // The crop box is 280 - 20 = 260 high, so y = 40 becomes 220 and the same flip brings it
        // back to 40.
        const QPointF flipped = view.mapPoint(QPointF(30, 40), UnrotatedPagePt, PageUserPt, &page);
        QCOMPARE(flipped, QPointF(30, 260 - 40));
        QCOMPARE(view.mapPoint(flipped, PageUserPt, UnrotatedPagePt, &page), QPointF(30, 40));
        // The box's bottom edge maps to its top edge in the flipped space.
        QCOMPARE(view.mapPoint(QPointF(50, 20), PdfUserSpace, PdfUserSpaceFlipped, &page), QPointF(50, 280));
        // findPage writes the nearest page; without a pointer page 0 is used.
        const VyPDFPageLayout &layout = view.pageLayout();
        const QPointF onSecond = layout.pageSlots[1].rect.center();
        // Starts at an index no page has, so a result of 1 shows that mapPoint wrote it.
        int found = -1;
        view.mapPoint(onSecond, LayoutPx, PagePx, &found, true);
        QCOMPARE(found, 1);
        QCOMPARE(view.mapPoint(onSecond, LayoutPx, PagePx, nullptr, false),
                 onSecond - layout.pageSlots[0].rect.topLeft());
        // A space to itself is the point unchanged.
        QCOMPARE(view.mapPoint(QPointF(3, 4), PageNorm, PageNorm), QPointF(3, 4));
    }

    void pathsFollowTheTree()
    {
        const auto &graph = VyPDFDocSingleViewTransformGraph::instance();
        // The expected lengths pin down the shape of the graph, so adding a space between two
        // others on these routes changes them.
        QCOMPARE(graph.path(WidgetPx, PdfUserSpace).size(), 7);
        QCOMPARE(graph.path(LayoutNorm, PageUserNorm).size(), 7);
        QVERIFY(graph.path(PagePt, PagePt).isEmpty());
        for (int i = 0; i < VyPDFViewSpaceCount; ++i)
            for (int j = 0; j < VyPDFViewSpaceCount; ++j)
                QCOMPARE(graph.path(i, j).isEmpty(), i == j);
    }
};

// Supplies main(). The class with Q_OBJECT is defined in a source file, so the generated moc code
// has to be included after it.
QTEST_MAIN(TstVyPDFViewGeometry)
#include "tst_vypdfviewgeometry.moc"
