// The measurement panel in the tool stack: the result rows of each
// measure tool, the texts of a measurement and the scale conversion.

#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFMeasureToolSideMenu.h"

#include "VyInteractionTestUtil.h"
#include "VyViewTestUtil.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFMeasureTool.h"
#include "VySideMenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <memory>

// Checks how the measurement panel follows the active measure tool: which result rows it shows,
// whether a drag on the page fills their texts, and how scale inputs and tool pass values to each
// other. Two tests build a view, take the panel that already lives in its right side menu and
// switch tools through the view's interaction; the third builds a panel without a view. The
// widgets are found by object name. initTestCase() has to come first, as it stores the unit and
// installs the interaction and side panels that the views rely on.
class TstVyMeasurePanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;

    // The view's own measurement panel.
    static VyPDFMeasureToolSideMenu *panelOf(VyPDFDocumentView *p_view)
    {
        QWidget *stack = p_view->rightSideMenu()->tab(QStringLiteral("tool"))->contentWidget();
        return stack ? stack->findChild<VyPDFMeasureToolSideMenu *>() : nullptr;
    }

    static QString shownRows(VyPDFMeasureToolSideMenu *p_panel)
    {
        // One character per row, x when both the edit and its label are shown. isHidden() tells
        // whether the widget itself was hidden, so this also works on a panel that was never put
        // on screen, where isVisible() would be false throughout.
        QString rows;
        for (int row = 0; row < 6; ++row)
            rows += p_panel->resultEdit(row)->isHidden() || p_panel->resultLabel(row)->isHidden() ? '-' : 'x';
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        // The unit is stored before a view exists, so the expected texts do not hang on settings
        // left by an earlier run.
        vyAppSettings()->setValue(QStringLiteral("measure/unit"), 1);
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
    }

    // Before a measure tool: everything disabled and empty.
    void unbound()
    {
        VyPDFMeasureToolSideMenu panel(nullptr, nullptr);
        QCOMPARE(panel.sideMenuId(), 5);
        QVERIFY(panel.handlesTool(4) && panel.handlesTool(5) && panel.handlesTool(6) && !panel.handlesTool(7));
        QVERIFY(!panel.findChild<QGroupBox *>(QStringLiteral("resultsGroupBox"))->isEnabled());
        QVERIFY(!panel.findChild<QGroupBox *>(QStringLiteral("scaleConvertGroupBox"))->isEnabled());
        QVERIFY(!panel.findChild<QCheckBox *>(QStringLiteral("scaleConvertActiveCheckBox"))->isChecked());
        QCOMPARE(panel.findChild<QDoubleSpinBox *>(QStringLiteral("scaleConvertFromValueDoubleSpinBox"))->value(), 1.0);
        QCOMPARE(panel.findChild<QComboBox *>(QStringLiteral("scaleConvertToUnitComboBox"))->currentIndex(), -1);
        // Rows are hidden once a tool is bound; with none, all six stay.
        QCOMPARE(shownRows(&panel), QStringLiteral("xxxxxx"));
    }

    // Each tool shows its rows; a measurement fills the texts only.
    void rowsOfEachTool_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("rows");
        QTest::newRow("distance") << 4 << "x-----";
        QTest::newRow("angles") << 5 << "xxx-xx";
        QTest::newRow("area") << 6 << "-xxx--";
    }
    void rowsOfEachTool()
    {
        QFETCH(int, tool);
        QFETCH(QString, rows);
        std::unique_ptr<VyPDFDocumentView> view(vyViewMakeView(vyViewTestPdf(m_dir, 1), &m_root, QSize(600, 600)));
        VyPDFMeasureToolSideMenu *panel = panelOf(view.get());
        QVERIFY(panel);
        view->interaction()->setActiveTool(tool);
        QCOMPARE(panel->measureTool()->id(), tool);
        QCOMPARE(shownRows(panel), rows);
        VyPDFDocumentSingleView *single = view->currentSingleView();
        QTest::mousePress(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(20, 100)));
        QTest::mouseMove(single, vyWidgetPoint(single, QPointF(120, 180)));
        QTest::mouseRelease(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(120, 180)));
        // repaint() paints at once, where update() would wait for the event loop, so painting is
        // done before the text is read.
        single->repaint();
        // Row 0 is hidden for the area tool, so its last shown row, 3, is read instead.
        const int filled = tool == 6 ? 3 : 0;
        QVERIFY(!panel->resultEdit(filled)->text().isEmpty());
        QCOMPARE(shownRows(panel), rows);
    }

    // The tool's defaults show as 1 cm : 1 cm; with 1 cm : 1 km active, a
    // line of 5 cm on the page reads 5 km. Without activation the inputs
    // stay closed.
    void scaleConversion()
    {
        std::unique_ptr<VyPDFDocumentView> view(vyViewMakeView(vyViewTestPdf(m_dir, 1), &m_root, QSize(600, 600)));
        VyPDFMeasureToolSideMenu *panel = panelOf(view.get());
        view->interaction()->setActiveTool(4);
        VyPDFMeasureTool *tool = panel->measureTool();
        auto *active = panel->findChild<QCheckBox *>(QStringLiteral("scaleConvertActiveCheckBox"));
        auto *fromUnit = panel->findChild<QComboBox *>(QStringLiteral("scaleConvertFromUnitComboBox"));
        auto *toUnit = panel->findChild<QComboBox *>(QStringLiteral("scaleConvertToUnitComboBox"));
        auto *toValue = panel->findChild<QDoubleSpinBox *>(QStringLiteral("scaleConvertToValueDoubleSpinBox"));
        QCOMPARE(fromUnit->currentText(), QStringLiteral("cm"));
        QCOMPARE(toUnit->currentText(), QStringLiteral("cm"));
        QVERIFY(!toUnit->isEnabled());
        // click() toggles the box as a user would, which must reach the tool and open the inputs.
        active->click();
        QVERIFY(tool->isScaleConversionActive());
        QVERIFY(toUnit->isEnabled());
        toUnit->setCurrentIndex(0);
        // The spin box rounds to its decimals: 1.00004 becomes 1.0000.
        toValue->setValue(1.00004); // four decimals
        QCOMPARE(toValue->value(), 1.0);
        QCOMPARE(tool->scaleToUnit(), 0);
        // A point is 1/72 inch and an inch 2.54 cm, so 5 * 72 / 2.54 = 141.73 points are 5 cm on
        // the page.
        const VyPDFMeasureResults r = tool->computeResults(QPointF(0, 0), QPointF(5 * 72 / 2.54, 0), QPointF(0, 0));
        QCOMPARE(r.lengthText(), QStringLiteral("5 km"));
        // 2e7 is above the maximum of the spin box; the tool must get the clamped value, not the
        // typed one.
        toValue->setValue(2e7);
        QCOMPARE(tool->scaleToValue(), 10000000.0);

        // Another tool keeps its own conversion.
        view->interaction()->setActiveTool(6);
        // The same check box now shows the state of tool 6, whose conversion was not switched on.
        QVERIFY(!active->isChecked());
        view->interaction()->setActiveTool(4);
        QVERIFY(active->isChecked());
        QCOMPARE(toUnit->currentIndex(), 0);
    }
};

QTEST_MAIN(TstVyMeasurePanel)
#include "tst_vymeasurepanel.moc"
