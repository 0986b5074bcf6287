// The layout the document-wide texts of the document model get from the
// text layer: wrapped heights, page-number sizes in the stored formats,
// and new watermark texts.
#include "TextTestUtil.h"
#include "VyPDFTextLayout.h"
#include "VyTextBlockFormat.h"

#include <QtTest>

// Feeds VyPDFTextLayout the serialized bytes of small VyTextDocuments, or a plain string for the
// watermark, and checks the sizes and bytes that come back. The bounds are loose or relative to
// another result, so small differences in font metrics do not fail them. Qt Test runs
// initTestCase() before the tests and cleanupTestCase() after them, so each test relies on start()
// having run.
class TestPDFTextLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { VyTextTest::start(); }
    void cleanupTestCase() { VyTextTest::stop(); }

    void contentHeight()
    {
        VyTextDocument text;
        text.insertText(0, QStringLiteral("A header that wraps when its box is narrow enough"),
                        VyTextTest::format(QStringLiteral("LiberationSans"), 12), VyTextBlockFormat());
        const QByteArray bytes = text.toByteArray();
        VyPDFTextLayout layout;
        const double wide = layout.contentHeight(bytes, 30, 1000);
        const double narrow = layout.contentHeight(bytes, 30, 100);
        QVERIFY(wide > 10 && wide < 20);
        // At width 1000 the 12-point text fits on one line, hence 10 to 20 high. More than twice
        // that height at width 100 means it wrapped to at least three lines.
        QVERIFY(narrow > 2 * wide);
        QCOMPARE(layout.contentHeight(QByteArray(), 30, 100) >= 0, true);
    }

    // The number is set in the stored text's first format; the stored
    // characters do not show.
    void numberSize()
    {
        VyTextDocument template12, template24;
        template12.insertText(0, QStringLiteral("xxxxxxxxxxxxxxxx"),
                              VyTextTest::format(QStringLiteral("LiberationSans"), 12), VyTextBlockFormat());
        template24.insertText(0, QStringLiteral("x"), VyTextTest::format(QStringLiteral("LiberationSans"), 24),
                              VyTextBlockFormat());
        VyPDFTextLayout layout;
        const QSizeF nine = layout.numberSize(template12.toByteArray(), 30, QStringLiteral("9"));
        const QSizeF big = layout.numberSize(template24.toByteArray(), 30, QStringLiteral("9"));
        const QSizeF roman = layout.numberSize(template12.toByteArray(), 30, QStringLiteral("XXVIII"));
        // Sixteen stored letters at 12 points would be far wider than 12, so this bound fails if
        // the template's own text is measured.
        QVERIFY(nine.width() > 0 && nine.width() < 12);
        QVERIFY(big.height() > 1.5 * nine.height());
        QVERIFY(roman.width() > 3 * nine.width());
    }

    void watermark()
    {
        VyPDFTextLayout layout;
        const auto laid = layout.watermarkText(QStringLiteral("DRAFT"));
        QVERIFY(laid.occupiedSize.height() > 30); // 40-point text
        QVERIFY(laid.size.width() >= laid.occupiedSize.width());
        VyTextDocument back;
        back.fromByteArray(laid.textData, ContentLoaded);
        QCOMPARE(back.toPlainText(), QStringLiteral("DRAFT"));
        // 0.25 × 65535 is 16383.75, not a whole number, so the opacity cannot come back exactly.
        QVERIFY(qAbs(back.firstCharFormat().opacity() - 0.25) < 0.001); // stored in 16 bits
        QCOMPARE(back.firstBlockFormat().alignment(), int(VyTextAlignCentre));
    }
};

QTEST_MAIN(TestPDFTextLayout)
#include "tst_pdftextlayout.moc"
