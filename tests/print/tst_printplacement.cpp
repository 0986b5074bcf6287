// Where a page lands on the paper (on an A4 PDF-format printer at 600 dpi),
// the conversion of page layout units, and the margins editor.

#include "PrintTestUtil.h"

#include "VyLengthUnits.h"
#include "VyPDFDocument.h"
#include "VyPDFPage.h"
#include "VyPDFPrintMarginsEditWidget.h"
#include "VyPDFPrintPagePlacement.h"
#include "VyPDFPrintSettings.h"
#include "VyPDFConversionUtils.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QtTest>

#include <memory>

// Checks the geometry from computePrintPagePlacement(), the results of layoutUnitToLength(), and
// the margins editor with and without a printer. initTestCase() writes one PDF with a page for
// each size in m_pageSizes, and the placement tests fetch their pages from it through
// pageOfSize(). A placement row holds the settings and the expected result in points; placement()
// works out the expected pixels from those. The declaration here lets QMarginsF be a test data
// column, which addColumn() and QFETCH need.
Q_DECLARE_METATYPE(QMarginsF)

class TestPrintPlacement : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<VyPDFDocument> m_document;
    // The pages are written in this order, so an index in this list is also a page index.
    QList<QSizeF> m_pageSizes {{595, 842}, {842, 595}, {100, 100}, {100, 200}, {1000, 1000}};

    // A size used in a row has to be listed in m_pageSizes, or this asks for page -1. The strong
    // reference keeps the page alive while a caller uses its raw pointer.
    QSharedPointer<VyPDFPage> pageOfSize(const QSizeF &p_size)
    {
        return m_document->page(m_pageSizes.indexOf(p_size), true).toStrongRef();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VyTestPdfWriter pdf;
        for (const QSizeF &size : qAsConst(m_pageSizes)) {
            VyTestPdfPage page;
            page.mediaBox = QRectF(QPointF(0, 0), size);
            pdf.addPage(page);
        }
        const QString path = m_dir.filePath(QStringLiteral("sizes.pdf"));
        QVERIFY(pdf.write(path));
        m_document = std::make_unique<VyPDFDocument>(path, QString(), nullptr);
        QCOMPARE(m_document->loadState(), 0);
    }

    void cleanupTestCase() { m_document.reset(); }

    void placement_data()
    {
        QTest::addColumn<QSizeF>("page");
        // 0 takes the paper's orientation from the page, 1 forces portrait, 2 landscape.
        QTest::addColumn<int>("orientationMode");
        QTest::addColumn<bool>("autoRotate");
        // 0 is the entire paper, 2 the paper less the custom margins.
        QTest::addColumn<int>("area");
        QTest::addColumn<QMarginsF>("margins");
        // 0 keeps the size, 1 scales up or down to fit, 2 only shrinks, 3 takes userScale, which
        // the other rows leave at 1.
        QTest::addColumn<int>("scaleMode");
        QTest::addColumn<double>("userScale");
        QTest::addColumn<bool>("autoCenter");
        // Expected:
        QTest::addColumn<bool>("landscapePaper");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QSizeF>("rotatedSize");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRectF>("printArea");
        // The part of the scaled and turned page that is printed, measured from that page's
        // corner; the destination is measured from the corner of the paper.
        QTest::addColumn<QRectF>("cutout");
        QTest::addColumn<QPointF>("destination");

        const QMarginsF none;
        const QRectF a4(0, 0, 595, 842);
        const QRectF a4Landscape(0, 0, 842, 595);
        QTest::newRow("same size, entire paper, only down")
                << QSizeF(595, 842) << 0 << true << 0 << none << 2 << 1.0 << true << false << false << QSizeF(595, 842)
                << 1.0 << a4 << a4 << QPointF(0, 0);
        QTest::newRow("landscape page on landscape paper")
                << QSizeF(842, 595) << 0 << true << 0 << none << 2 << 1.0 << true << true << false << QSizeF(842, 595)
                << 1.0 << a4Landscape << a4Landscape << QPointF(0, 0);
        QTest::newRow("landscape page turned onto portrait paper")
                << QSizeF(842, 595) << 1 << true << 0 << none << 2 << 1.0 << true << false << true << QSizeF(595, 842)
                << 1.0 << a4 << a4 << QPointF(0, 0);
        // The width decides: 595 / 842 is about 0.707, the scaled height 595 * 0.707 is about
        // 420.5, and centring leaves (842 - 420.5) / 2, about 210.8, above the page.
        QTest::newRow("landscape page on portrait paper, not turned")
                << QSizeF(842, 595) << 1 << false << 0 << none << 2 << 1.0 << true << false << false << QSizeF(842, 595)
                << 595.0 / 842.0 << a4 << QRectF(0, 0, 595, 595.0 * 595.0 / 842.0)
                << QPointF(0, (842 - 595.0 * 595.0 / 842.0) / 2);
        // A square page counts as landscape against a portrait print area.
        QTest::newRow("only down keeps a small page")
                << QSizeF(100, 100) << 0 << true << 0 << none << 2 << 1.0 << true << false << true << QSizeF(100, 100)
                << 1.0 << a4 << QRectF(0, 0, 100, 100) << QPointF(247.5, 371);
        // The page would fit 595 / 100 = 5.95 times across but only 842 / 200 = 4.21 times down,
        // and the smaller factor wins. The result is 421 wide and leaves (595 - 421) / 2 = 87 on
        // each side.
        QTest::newRow("up or down enlarges it")
                << QSizeF(100, 200) << 0 << true << 0 << none << 1 << 1.0 << true << false << false << QSizeF(100, 200)
                << 4.21 << a4 << QRectF(0, 0, 421, 842) << QPointF(87, 0);
        // The margins leave 595 - 10 - 30 = 555 by 842 - 20 - 40 = 782. The doubled page, 1190 x
        // 1684, is larger, so the cutout starts at the page's corner and has the size of the print
        // area.
        QTest::newRow("user scale, not centred: clipped at the print area")
                << QSizeF(595, 842) << 0 << true << 2 << QMarginsF(10, 20, 30, 40) << 3 << 2.0 << false << false
                << false << QSizeF(595, 842) << 2.0 << QRectF(10, 20, 555, 782) << QRectF(0, 0, 555, 782)
                << QPointF(10, 20);
        // The cutout starts (1000 - 595) / 2 = 202.5 from the left and (1000 - 842) / 2 = 79 from
        // the top.
        QTest::newRow("larger page centred: cut evenly")
                << QSizeF(1000, 1000) << 1 << false << 0 << none << 0 << 1.0 << true << false << false
                << QSizeF(1000, 1000) << 1.0 << a4 << QRectF(202.5, 79, 595, 842) << QPointF(0, 0);
        // The side margins add up to 800 on paper 595 wide. The area collapses to the middle, 595
        // / 2 = 297.5, instead of getting a negative width, and the zoom becomes 0.
        QTest::newRow("overlapping margins: zero width at the middle")
                << QSizeF(595, 842) << 0 << true << 2 << QMarginsF(400, 0, 400, 0) << 2 << 1.0 << true << false << false
                << QSizeF(595, 842) << 0.0 << QRectF(297.5, 0, 0, 842) << QRectF() << QPointF(0, 0);
        // On landscape paper the stored top margin is the left one, the
        // right margin the top one, the bottom the right, the left the bottom.
        QTest::newRow("custom margins on landscape paper")
                << QSizeF(842, 595) << 2 << false << 2 << QMarginsF(10, 20, 30, 40) << 0 << 1.0 << false << true
                << false << QSizeF(842, 595) << 1.0 << QRectF(20, 30, 782, 555) << QRectF(0, 0, 782, 555)
                << QPointF(20, 30);
    }

    void placement()
    {
        QFETCH(QSizeF, page);
        QFETCH(int, orientationMode);
        QFETCH(bool, autoRotate);
        QFETCH(int, area);
        QFETCH(QMarginsF, margins);
        QFETCH(int, scaleMode);
        QFETCH(double, userScale);
        QFETCH(bool, autoCenter);
        QFETCH(bool, landscapePaper);
        QFETCH(bool, turned);
        QFETCH(QSizeF, rotatedSize);
        QFETCH(double, zoom);
        QFETCH(QRectF, printArea);
        QFETCH(QRectF, cutout);
        QFETCH(QPointF, destination);

        const QSharedPointer<QPrinter> printer = vyPdfPrinter(m_dir.filePath(QStringLiteral("unused.pdf")), 600);
        VyPDFPrintSettings settings;
        settings.setPageOrientationMode(orientationMode);
        settings.setAutoRotate(autoRotate);
        settings.setArea(area);
        settings.setMargins(margins);
        settings.setScaleMode(scaleMode);
        settings.setUserScale(userScale);
        settings.setAutoCenter(autoCenter);
        const QSharedPointer<VyPDFPage> pdfPage = pageOfSize(page);
        QVERIFY(pdfPage);

        const VyPDFPrintPagePlacement p = computePrintPagePlacement(printer.data(), settings, pdfPage.data(), 1.0);
        QVERIFY(p.valid);
        // Stays upright even when the paper is used in landscape; the oriented size below is the
        // one that is swapped.
        QCOMPARE(p.fullPaperSizePortaitPts, QSizeF(595, 842));
        QCOMPARE(p.bestPaperOrientation, landscapePaper ? QPageLayout::Landscape : QPageLayout::Portrait);
        QCOMPARE(p.fullPaperSizeOrientedPts, landscapePaper ? QSizeF(842, 595) : QSizeF(595, 842));
        QCOMPARE(p.pageIsAutoRotated, turned);
        QCOMPARE(p.pdfPageSizeRotatedPts, rotatedSize);
        // The comparison allows a relative error, which covers rounding in 595.0 / 842.0 but
        // shrinks to nothing for an expected 0, so that has to be met exactly.
        QCOMPARE(p.zoom, zoom);
        // In the row with custom margins on landscape paper, x is 20 and y is 30, the width 842 -
        // 20 - 40 = 782 and the height 595 - 30 - 10 = 555.
        QCOMPARE(p.printAreaRectOrientedPts, printArea);
        // A null rectangle marks a row where nothing is printed. The early return also means that
        // the destination given in such a row is not compared.
        if (cutout.isNull()) {
            // Nothing of the page lands on the paper.
            QVERIFY(p.clippingScaledRotatedCutoutPts.isEmpty());
            QVERIFY(p.clippingScaledRotatedCutoutPx.isEmpty());
            return;
        }
        QCOMPARE(p.clippingScaledRotatedCutoutPts, cutout);
        QCOMPARE(p.clippingDstPts, destination);
        QCOMPARE(p.factorPt2Px, 600.0 / 72.0);
        const QRectF px = p.clippingScaledRotatedCutoutPx;
        // At 600 / 72, about 8.33 pixels a point, a cutout 595 points wide becomes about 4958.3
        // pixels; the fraction is kept, not rounded.
        QCOMPARE(px, QRectF(cutout.x() * p.factorPt2Px, cutout.y() * p.factorPt2Px, cutout.width() * p.factorPt2Px,
                            cutout.height() * p.factorPt2Px));
        QCOMPARE(p.clippingDstPx, destination * p.factorPt2Px);
    }

    void placementNeedsPrinterAndPage()
    {
        const QSharedPointer<QPrinter> printer = vyPdfPrinter(m_dir.filePath(QStringLiteral("unused.pdf")), 600);
        const VyPDFPrintSettings settings;
        QVERIFY(!computePrintPagePlacement(printer.data(), settings, nullptr, 1.0).valid);
        QVERIFY(!computePrintPagePlacement(nullptr, settings, pageOfSize(QSizeF(595, 842)).data(), 1.0).valid);
        // The extra scale multiplies only the pixel fields.
        const VyPDFPrintPagePlacement half =
                computePrintPagePlacement(printer.data(), settings, pageOfSize(QSizeF(595, 842)).data(), 0.5);
        QCOMPARE(half.factorPt2Px, 300.0 / 72.0);
        QCOMPARE(half.zoom, 1.0);
    }

    void layoutUnits_data()
    {
        // An int, so that a row can also pass a number outside the QPageLayout units.
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("points");
        QTest::newRow("millimetre") << int(QPageLayout::Millimeter) << 25.4 << 72.0;
        QTest::newRow("point") << int(QPageLayout::Point) << 12.0 << 12.0;
        QTest::newRow("inch") << int(QPageLayout::Inch) << 2.0 << 144.0;
        QTest::newRow("pica") << int(QPageLayout::Pica) << 1.0 << 12.0;
        // A didot counts as 0.375 mm, about 1.063 points; the cicero in the next row is twelve of
        // them, 4.5 mm.
        QTest::newRow("didot") << int(QPageLayout::Didot) << 1.0 << 0.375 / 25.4 * 72.0;
        QTest::newRow("cicero") << int(QPageLayout::Cicero) << 1.0 << 4.5 / 25.4 * 72.0;
        // An unknown unit gives the value back unchanged, as if it were points.
        QTest::newRow("unknown") << 99 << 7.0 << 7.0;
    }

    void layoutUnits()
    {
        QFETCH(int, unit);
        QFETCH(double, value);
        QFETCH(double, points);
        QVERIFY(qAbs(layoutUnitToLength(value, QPageLayout::Unit(unit), VyLengthUnitPoint) - points) < 1e-9);
    }

    // A margin typed in centimetres is stored in points, on the side the
    // field shows: on landscape paper the left field is the stored top.
    void marginsEditorStoresPoints_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QMarginsF>("stored");
        // 1 cm is 72 / 2.54 = 28.3464566929 points.
        QTest::newRow("portrait") << false << QMarginsF(28.3464566929, 0, 0, 0);
        QTest::newRow("landscape") << true << QMarginsF(0, 28.3464566929, 0, 0);
    }

    void marginsEditorStoresPoints()
    {
        QFETCH(bool, landscape);
        QFETCH(QMarginsF, stored);
        const QSharedPointer<QPrinter> printer = vyPdfPrinter(m_dir.filePath(QStringLiteral("unused.pdf")), 600);
        VyPDFPrintSettings settings;
        settings.setArea(2);
        VyPDFPrintMarginsEditWidget editor(nullptr, printer.data(), settings, landscape);
        // The index is the unit's enum value, so the entries have to stand in enum order. Widgets
        // are found by object name; after a renaming this would be a null pointer.
        editor.findChild<QComboBox *>(QStringLiteral("leftMarginUnitComboBox"))
                ->setCurrentIndex(VyLengthUnitCentimeter);
        QCOMPARE(editor.findChild<QLabel *>(QStringLiteral("topMarginUnitLabel"))->text(), QStringLiteral("cm"));
        // Typed after the unit is chosen, so that 1.0 means one centimetre.
        editor.findChild<QDoubleSpinBox *>(QStringLiteral("leftMarginDoubleSpinBox"))->setValue(1.0);
        const QMarginsF margins = editor.printSettings().margins();
        QVERIFY2(qAbs(margins.left() - stored.left()) < 1e-9 && qAbs(margins.top() - stored.top()) < 1e-9
                         && margins.right() == 0.0 && margins.bottom() == 0.0,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                    .arg(margins.left())
                                    .arg(margins.top())
                                    .arg(margins.right())
                                    .arg(margins.bottom())));
        // The margin is already in the settings, yet the editor counts as cancelled until the
        // apply slot runs.
        QVERIFY(editor.wasCanceled());
        // Called by name through the meta-object, so it has to stay a slot with this name; if
        // nothing is found, the next check fails.
        QMetaObject::invokeMethod(&editor, "on_applyButton_clicked");
        QVERIFY(!editor.wasCanceled());
    }

    void marginsEditorWithoutPrinter()
    {
        VyPDFPrintSettings settings;
        settings.setMargins(QMarginsF(10, 10, 10, 10));
        // The record holds margins of 10, yet in both areas the fields have to show 0 and stay
        // disabled when there is no printer.
        for (int area : {0, 1}) {
            settings.setArea(area);
            VyPDFPrintMarginsEditWidget editor(nullptr, nullptr, settings, false);
            QVERIFY(editor.previewPixmap().isNull());
            for (QDoubleSpinBox *field : editor.findChildren<QDoubleSpinBox *>()) {
                QCOMPARE(field->value(), 0.0);
                QVERIFY(!field->isEnabled());
            }
        }
    }

    // The drawing shows bands over the margins in force, none without.
    void marginsEditorPreview()
    {
        const QSharedPointer<QPrinter> printer = vyPdfPrinter(m_dir.filePath(QStringLiteral("unused.pdf")), 600);
        VyPDFPrintSettings settings;
        settings.setMargins(QMarginsF(100, 0, 0, 0));
        settings.setArea(0);
        VyPDFPrintMarginsEditWidget entire(nullptr, printer.data(), settings, false);
        const QImage plain = entire.previewPixmap().toImage();
        QVERIFY(!plain.isNull());
        // The height limits A4: at 290 pixels high the paper is about 290 * 595 / 842 = 205 wide.
        QCOMPARE(plain.size().height(), 290); // the paper fitted into 390 x 290
        // A left band would cover this spot. The margin of 100 is set, but area 0 does not use it.
        QCOMPARE(plain.pixelColor(3, plain.height() / 2), QColor(Qt::white));

        settings.setArea(2);
        VyPDFPrintMarginsEditWidget custom(nullptr, printer.data(), settings, false);
        const QImage banded = custom.previewPixmap().toImage();
        // A margin of 100 points is about 100 / 595 * 205 = 34 pixels wide, so column 3 lies well
        // inside the band.
        const QColor band = banded.pixelColor(3, banded.height() / 2);
        QVERIFY2(band.red() == 255 && band.green() < 240 && band.blue() < 200, qPrintable(band.name()));
        QCOMPARE(banded.pixelColor(banded.width() - 3, banded.height() / 2), QColor(Qt::white));
    }
};

VY_PRINT_TEST_MAIN(TestPrintPlacement)

#include "tst_printplacement.moc"
