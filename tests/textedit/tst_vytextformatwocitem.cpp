// The text format item bound to no command: style variants of the chosen
// family and the values it shows and announces.

#include "VyApplication.h"
#include "VyFormatPickButtons.h"
#include "VyTextFormatWOCItem.h"

#include "VyFTFontFaceChooser.h"
#include "VyFontLayerTestUtil.h"

#include <QComboBox>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Tests compare the returned pointers, so an index has to give the same face object on each call.
VyFTFontDBFace *standard(int p_index)
{
    return VyFontLayerTest::database()->standardFace(p_index);
}

} // namespace

class TestTextFormatWOCItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VyFontLayerTest::startOnLiberation();
        // Lets QSignalSpy record the face pointer that sFontFaceChanged carries.
        qRegisterMetaType<const VyFTFontDBFace *>();
        // A failure here makes Qt Test skip the tests, which could not look up their faces.
        QVERIFY(VyFontLayerTest::database());
    }
    void cleanupTestCase() { VyFontLayerTest::stop(); }

    // Bold and italic pick a variant of the family, or leave the face and
    // only show its style again.
    void wocItemStyleVariants_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("bold"); // true: bold clicked, else italic
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("announced");
        QTest::newRow("bold of Helvetica") << 4 << true << 5 << 1;
        // Italic is added to the bold already there, going from 5 to 6, which shows both styles.
        QTest::newRow("italic of Helvetica-Bold") << 5 << false << 6 << 1;
        // The family offers no bold variant, so face 12 stays and neither signal is sent.
        QTest::newRow("Symbol has no bold") << 12 << true << 12 << 0;
    }
    void wocItemStyleVariants()
    {
        QFETCH(int, start);
        QFETCH(bool, bold);
        QFETCH(int, result);
        QFETCH(int, announced);
        VyTextFormatWOCCustomRibbonItem item(nullptr, true, true, false, {});
        // Set before the spies exist, so that just the click's signals are counted.
        item.setFontFace(standard(start), false);
        QSignalSpy faces(&item, &VyTextFormatWOCCustomRibbonItem::sFontFaceChanged);
        QSignalSpy changed(&item, &VyTextFormatWOCCustomRibbonItem::sChanged);
        (bold ? item.boldButton() : item.italicButton())->click();
        QCOMPARE(item.fontFace(), standard(result));
        QCOMPARE(faces.size(), announced);
        QCOMPARE(changed.size(), announced);
        // A click toggles the button by itself. For Symbol the item has to release it again, since
        // the face did not change.
        QCOMPARE(item.boldButton()->isChecked(), result == 5 || result == 6);
        QCOMPARE(item.italicButton()->isChecked(), result == 6);
    }

    void wocItemValues()
    {
        VyTextFormatWOCCustomRibbonItem plain(nullptr, false, false, false, {});
        QVERIFY(plain.colorButton()->isHidden() && plain.opacityButton()->isHidden());
        QCOMPARE(plain.alignment(), 0);
        // This item was built without alignment, so the call has no effect and the value stays 0.
        plain.setAlignment(2);
        QCOMPARE(plain.alignment(), 0);
        QSignalSpy sizes(&plain, &VyTextFormatWOCCustomRibbonItem::sFontSizeChanged);
        // Size 0 empties the box while fontSize() reports 12. It is announced too, which is why
        // two signals are counted below.
        plain.setFontSize(0);
        QCOMPARE(plain.sizeCombo()->currentText(), QString());
        QCOMPARE(plain.fontSize(), 12.0);
        plain.setFontSize(10.5);
        QCOMPARE(plain.sizeCombo()->currentText(), QStringLiteral("10,50"));
        QCOMPARE(sizes.size(), 2);
        QCOMPARE(sizes.last().first().toDouble(), 10.5);
        QSignalSpy opacities(&plain, &VyTextFormatWOCCustomRibbonItem::sPickedOpacityChanged);
        // Values above 1 are cut to 1. A value set by code is not a pick, so sPickedOpacityChanged
        // stays silent.
        plain.setOpacity(1.5);
        QCOMPARE(plain.opacity(), 1.0);
        QVERIFY(opacities.isEmpty());

        VyTextFormatWOCCustomRibbonItem aligned(nullptr, true, true, true, {});
        QCOMPARE(aligned.alignment(), 0);
        QSignalSpy alignments(&aligned, &VyTextFormatWOCCustomRibbonItem::sHorizontalTextAlignmentChanged);
        aligned.alignButton(1)->click();
        QCOMPARE(aligned.alignment(), 1);
        QVERIFY(!aligned.alignButton(0)->isChecked());
        QCOMPARE(alignments.size(), 1);
        QCOMPARE(alignments.first().first().toInt(), 1);
        // 7 matches none of the three buttons, so the one checked by the click must be released as
        // well.
        aligned.setAlignment(7);
        QVERIFY(!aligned.alignButton(0)->isChecked() && !aligned.alignButton(1)->isChecked()
                && !aligned.alignButton(2)->isChecked());
    }
};

// Written out because the tests run under a VyApplication, which QTEST_MAIN would not create.
int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    VyApplication app(argc, argv);
    TestTextFormatWOCItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vytextformatwocitem.moc"
