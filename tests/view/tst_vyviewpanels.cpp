/*
 * Checks the message panels laid over a document view, the side menus, dash pattern texts and the
 * loading of all pages. Panels are built on plain host widgets that are never shown, so geometry
 * and hidden flags are compared instead of visibility on screen. The panels and the tests share
 * state through the application settings: closing a panel may write a "show" key, and the next
 * attempt to show one reads it. Library reports reach the notification panel through a signal of
 * the library singleton, which the tests emit themselves. The library has to be initialized before
 * documents are opened.
 */
#include "VyPDFDocumentViewOverlayMessageWidget.h"
#include "VyPDFPageLoaderProgress.h"
#include "VyPDFUnsupportedFeatureNotificationWidget.h"
#include "VyPDFViewEnv.h"
#include "VyViewTestUtil.h"
#include "VyViewTestPdf.h"

#include "VySideMenu.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Both keys hold a bool: true lets the message appear, false suppresses it. They must match the
// keys the widgets use, or the tests would watch a setting that nobody writes.
const QString HintKey = QStringLiteral("msg_overlay/doc_view_msg/acroform_highlighted_fields_hint/show");
const QString FeatureKey = QStringLiteral("msg_overlay/unsupported_feature_reporting/show");
} // namespace

namespace {

// The key of the open tab of a side menu, empty when none is open.
QString openTab(VySideMenu *menu)
{
    // A menu may be null, may have no checked button, and a button may have no tab; all three
    // cases give the empty string that the data rows use for "nothing open".
    VySideMenuTabButton *button = menu ? menu->checkedTabButton() : nullptr;
    return button && button->tab() ? button->tab()->objectName() : QString();
}

} // namespace

class TstVyViewPanels : public QObject
{
    Q_OBJECT

private:
    // Holds the PDFs of the view tests and removes them when the test object goes.
    QTemporaryDir m_dir;
    // Handed to the document views by address. It outlives them, because the tests hold their
    // views in local scoped pointers.
    VyCommandManager m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(VyPDFLibrary::instance()->initialize());
        // A key that the settings don't know hides the check box and is never stored, so a missing
        // default would make the later tests fail for a misleading reason.
        QVERIFY(vyAppSettings()->contains(HintKey));
        QVERIFY(vyAppSettings()->contains(FeatureKey));
    }

    // Qt Test runs this before every test function and again before every data row. It undoes the
    // false that doNotShowAgainRoundTrip leaves behind, so the tests don't depend on their order.
    void init()
    {
        vyAppSettings()->setValue(HintKey, true);
        vyAppSettings()->setValue(FeatureKey, true);
    }

    // Anchors count down the columns: 0 to 2 are left, 3 to 5 centre, 6 to 8 right, each from top
    // to bottom. With a margin of 10, anchor 8 in a 1000 x 800 parent gives x = 1000 - 350 - 10 =
    // 640 and y = 800 - 250 - 10 = 540. Centred axes ignore the margin: (1000 - 350) / 2 = 325.
    void anchors_data()
    {
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<QRect>("geometry");
        const QSize big(1000, 800);
        QTest::newRow("top left") << big << 0 << QRect(10, 10, 350, 250);
        QTest::newRow("bottom left") << big << 2 << QRect(10, 540, 350, 250);
        QTest::newRow("top centre") << big << 3 << QRect(325, 10, 350, 250);
        QTest::newRow("centre") << big << 4 << QRect(325, 275, 350, 250);
        QTest::newRow("middle right") << big << 7 << QRect(640, 275, 350, 250);
        QTest::newRow("bottom right") << big << 8 << QRect(640, 540, 350, 250);
        // Numbers on either side of 0 to 8 must yield the null rectangle rather than fall back to
        // some corner.
        QTest::newRow("outside the table") << big << 9 << QRect();
        QTest::newRow("negative") << big << -1 << QRect();
        // A parent narrower than the panel: negative x, placed all the same;
        // halves truncate toward zero.
        QTest::newRow("narrow centre") << QSize(301, 800) << 4 << QRect(-24, 275, 350, 250);
        // The right edge keeps its margin even when the panel doesn't fit: 300 - 350 - 10 = -60.
        // The x is not clamped to 0.
        QTest::newRow("narrow right") << QSize(300, 800) << 6 << QRect(-60, 10, 350, 250);
    }

    void anchors()
    {
        QFETCH(QSize, parent);
        QFETCH(int, anchor);
        QFETCH(QRect, geometry);
        QWidget host;
        host.resize(parent);
        // The host owns the panel through the parent pointer, so the test doesn't delete it.
        auto *panel = new VyPDFDocumentViewOverlayMessageWidget(&host, QStringLiteral("T"), QStringLiteral("M"), 0,
                                                                QString(), QSize(350, 250), anchor, 10);
        // Placement works from the parent's size alone, which is why the host needn't be shown.
        panel->placeInParent();
        QCOMPARE(panel->geometry(), geometry);
    }

    void kindsPickTheirStyle_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("information") << 0 << "_info";
        QTest::newRow("warning") << 1 << "_warn";
        QTest::newRow("error") << 2 << "_err";
        // A kind outside 0 to 2 must still name a style sheet, and the information one is the
        // fallback.
        QTest::newRow("unknown is information") << 7 << "_info";
    }

    // Only the path is compared; whether the resource exists is not checked here.
    void kindsPickTheirStyle()
    {
        QFETCH(int, kind);
        QFETCH(QString, suffix);
        QCOMPARE(VyPDFDocumentViewOverlayMessageWidget::styleSheetPath(kind),
                 ":style/msg_overlay/doc_view_msg_widget" + suffix + ".qss");
    }

    // Follows one key through its life: closing without the check mark keeps it true, closing with
    // it stores false, and from then on both ways of showing a panel refuse.
    void doNotShowAgainRoundTrip()
    {
        QWidget host;
        host.resize(1000, 800);
        VyPDFDocumentViewOverlayMessageWidget *panel =
                vyShowOverlayMessage(&host, QStringLiteral("Information"), QStringLiteral("<b>x</b>"), 0, HintKey);
        QVERIFY(panel);
        // Without an explicit anchor the message lands at the bottom left, with the size 350 x 250
        // and the margin 10: y = 800 - 250 - 10 = 540.
        QCOMPARE(panel->geometry(), QRect(10, 540, 350, 250));
        // The message contains tags on purpose. Plain text format shows them literally, so text
        // taken from elsewhere can't inject markup into the panel.
        QCOMPARE(panel->messageLabel()->textFormat(), Qt::PlainText);
        // The host is not on screen, so isVisible() would be false for every child; isHidden()
        // tells whether the box itself was hidden.
        QVERIFY(!panel->doNotShowAgainCheckBox()->isHidden());
        QVERIFY(!panel->doNotShowAgainCheckBox()->isChecked());

        // Left unchecked: the message comes again.
        QPointer<QWidget> guard(panel);
        panel->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        // The panel may be deleted through the event loop, so the check retries while events run
        // instead of looking once. The raw pointer must not be used after this.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(vyAppSettings()->value(HintKey).toBool(), true);

        panel = vyShowOverlayMessage(&host, QStringLiteral("Information"), QStringLiteral("x"), 0, HintKey);
        QVERIFY(panel);
        // The check mark alone stores nothing that is tested here; the setting is read after the
        // close.
        panel->doNotShowAgainCheckBox()->setChecked(true);
        guard = panel;
        panel->onCloseButtonClicked();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(vyAppSettings()->value(HintKey).toBool(), false);
        // A refused message returns null, so callers have to check the result before they use the
        // panel.
        QVERIFY(!vyShowOverlayMessage(&host, QStringLiteral("Information"), QStringLiteral("x"), 0, HintKey));

        // A panel handed over with that key is deleted at once.
        guard = new VyPDFDocumentViewOverlayMessageWidget(nullptr, QStringLiteral("T"), QStringLiteral("M"), 0, HintKey,
                                                          QSize(350, 250), 2, 10);
        // The function takes ownership even when it refuses to show the widget. The next check
        // runs without an event loop in between, so the deletion has to be immediate here, unlike
        // the one after a close.
        QVERIFY(!vyShowOverlayWidget(&host, static_cast<VyPDFDocumentViewOverlayMessageWidget *>(guard.data())));
        QVERIFY(guard.isNull());
    }

    // The two rows cover a null key and a key that the settings don't contain.
    void panelsWithoutKnownKeyAlwaysShow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("none") << QString();
        QTest::newRow("unknown") << QStringLiteral("no/such/key");
    }

    void panelsWithoutKnownKeyAlwaysShow()
    {
        QFETCH(QString, key);
        QWidget host;
        host.resize(500, 400);
        auto *panel = vyShowOverlayMessage(&host, QStringLiteral("T"), QStringLiteral("M"), 1, key);
        QVERIFY(panel);
        // With no setting to hold the choice, offering the check box would promise something that
        // can't be kept.
        QVERIFY(panel->doNotShowAgainCheckBox()->isHidden());
        panel->onCloseButtonClicked();
        // Closing must not create the unknown key, otherwise the panel would have a known key from
        // the second time on.
        QVERIFY(!vyAppSettings()->contains(QStringLiteral("no/such/key")));
        QVERIFY(vyShowOverlayMessage(&host, QStringLiteral("T"), QStringLiteral("M"), 1, key));
    }

    void panelsFollowTheirParent()
    {
        QWidget host;
        host.resize(1000, 800);
        // Created without a parent; vyShowOverlayWidget ties it to the host and places it at the
        // top centre: x = (1000 - 350) / 2 = 325.
        auto *snapshot = new VyPDFSnapshotDocumentViewOverlayMessageWidget(nullptr);
        QVERIFY(vyShowOverlayWidget(&host, snapshot));
        QCOMPARE(snapshot->geometry(), QRect(325, 10, 350, 120));
        QVERIFY(snapshot->doNotShowAgainCheckBox()->isHidden());
        host.resize(600, 500);
        // A widget that was never shown gets its resize event when it is shown, so the placement
        // is requested by hand. The new x is (600 - 350) / 2 = 125, while y stays at the margin.
        vyPlaceOverlayMessages(&host);
        QCOMPARE(snapshot->geometry(), QRect(125, 10, 350, 120));
        // Outside a document view the save button simply closes the panel.
        QPointer<QWidget> guard(snapshot);
        snapshot->findChild<QPushButton *>(QStringLiteral("saveToFileButton"))->click();
        QTRY_VERIFY(guard.isNull());
    }

    // The list is ordered by type number, not by arrival. Type 5 comes first but is listed after
    // type 2, the second report of type 2 replaces the text of the first, and the report sent with
    // false leaves no line.
    void unsupportedFeaturesAreListedByType()
    {
        QWidget host;
        host.resize(800, 600);
        // A stack object with a parent must be declared after that parent. Then it is destroyed
        // first and detaches itself; the other way round the host would delete it.
        VyPDFUnsupportedFeatureNotificationWidget panel(&host);
        QVERIFY(panel.isHidden());
        emit VyPDFLibrary::instance()->sUnsupportedFeatureReported(5, QStringLiteral("3D"), true);
        emit VyPDFLibrary::instance()->sUnsupportedFeatureReported(2, QStringLiteral("XFA form"), true);
        emit VyPDFLibrary::instance()->sUnsupportedFeatureReported(9, QStringLiteral("unknown"), false);
        emit VyPDFLibrary::instance()->sUnsupportedFeatureReported(2, QStringLiteral("XFA only form"), true);
        QVERIFY(!panel.isHidden());
        QCOMPARE(panel.featuresLabel()->text(), QStringLiteral("XFA only form\n3D\n"));
        // The panel sits at the bottom left by default, here at y = 340.
        QCOMPARE(panel.geometry(), QRect(10, 600 - 250 - 10, 350, 250));
        QCOMPARE(panel.size(), QSize(350, 250));
    }

    void closingStoresTheChoice()
    {
        QWidget host;
        host.resize(800, 600);
        VyPDFUnsupportedFeatureNotificationWidget panel(&host);
        emit VyPDFLibrary::instance()->sUnsupportedFeatureReported(2, QStringLiteral("XFA"), true);
        // Unchecked: reporting stays on, the list starts again.
        panel.closeButton()->click();
        QVERIFY(panel.isHidden());
        // An unchecked close has two effects: the setting stays true, and the collected features
        // are dropped. That is why the next text holds the attachment alone, without the XFA line.
        QCOMPARE(vyAppSettings()->value(FeatureKey).toBool(), true);
        emit VyPDFLibrary::instance()->sUnsupportedFeatureReported(4, QStringLiteral("Attachment"), true);
        QCOMPARE(panel.featuresLabel()->text(), QStringLiteral("Attachment\n"));

        // Checked: reporting ends until the setting is turned on again.
        panel.doNotShowAgainCheckBox()->setChecked(true);
        panel.closeButton()->click();
        QCOMPARE(vyAppSettings()->value(FeatureKey).toBool(), false);
        emit VyPDFLibrary::instance()->sUnsupportedFeatureReported(2, QStringLiteral("XFA"), true);
        // A report that arrives while the setting is false neither opens the panel nor joins its
        // list. Otherwise old entries would surface once reporting is turned on again.
        QVERIFY(panel.isHidden());
        QVERIFY(panel.features().isEmpty());
        vyAppSettings()->setValue(FeatureKey, true);
        // The setting is looked at again when a report comes in, so the same panel object resumes
        // without being rebuilt. The check box must have been cleared by then, or the next close
        // would turn reporting off unasked.
        emit VyPDFLibrary::instance()->sUnsupportedFeatureReported(5, QStringLiteral("3D"), true);
        QCOMPARE(panel.featuresLabel()->text(), QStringLiteral("3D\n"));
        QVERIFY(!panel.doNotShowAgainCheckBox()->isChecked());
    }

    // The first three columns go into the settings, the last two are the tab keys expected to be
    // open, with an empty string for none.
    void sideMenusOpenTheTabsOfTheSettings_data()
    {
        QTest::addColumn<bool>("leftVisible");
        QTest::addColumn<QString>("leftTab");
        QTest::addColumn<QString>("rightTab");
        QTest::addColumn<QString>("leftOpen");
        QTest::addColumn<QString>("rightOpen");
        // Empty names count as "not chosen" and fall back to the pages tab on the left and quick
        // access on the right.
        QTest::newRow("defaults") << true << ""
                                  << ""
                                  << "pages"
                                  << "quick";
        // The hidden menu opens no tab although a valid one is named, and the right menu is not
        // affected.
        QTest::newRow("left hidden") << false << "links"
                                     << "quick"
                                     << ""
                                     << "quick";
        QTest::newRow("named tabs") << true << "links"
                                    << "quick"
                                    << "links"
                                    << "quick";
        // A disabled tab is not replaced by the default here: the right menu stays without an open
        // tab.
        QTest::newRow("props is disabled") << true << "pages"
                                           << "props"
                                           << "pages"
                                           << "";
        // The tool tab is disabled as well, yet it does have a replacement. The two disabled tabs
        // must therefore be kept apart when the selection code changes.
        QTest::newRow("tool gives way to quick access") << true << "pages"
                                                        << "tool"
                                                        << "pages"
                                                        << "quick";
        // A name that matches no tab opens nothing. The fallback to pages is for the empty name.
        QTest::newRow("unknown tab") << true << "nonsense"
                                     << "quick"
                                     << ""
                                     << "quick";
    }

    void sideMenusOpenTheTabsOfTheSettings()
    {
        QFETCH(bool, leftVisible);
        QFETCH(QString, leftTab);
        QFETCH(QString, rightTab);
        QFETCH(QString, leftOpen);
        QFETCH(QString, rightOpen);
        VySettings *settings = vyAppSettings();
        // The values have to be written before the view is made, since the tabs are chosen while
        // it is being set up.
        settings->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), leftVisible);
        settings->setValue(QStringLiteral("view/menu_visibility/left_side_menu_tab_name"), leftTab);
        settings->setValue(QStringLiteral("view/menu_visibility/right_side_menu_tab_name"), rightTab);
        QScopedPointer<VyPDFDocumentView> docView(vyViewMakeView(vyViewTestPdf(m_dir, 2), &m_root, QSize(900, 500)));
        // Restored before the first check, because a failing QCOMPARE returns from the function at
        // once and would leave the changed values to the tests that follow.
        settings->setValue(QStringLiteral("view/menu_visibility/left_side_menu"), true);
        settings->setValue(QStringLiteral("view/menu_visibility/left_side_menu_tab_name"), QStringLiteral("pages"));
        settings->setValue(QStringLiteral("view/menu_visibility/right_side_menu_tab_name"), QStringLiteral("quick"));

        QCOMPARE(openTab(docView->leftSideMenu()), leftOpen);
        QCOMPARE(openTab(docView->rightSideMenu()), rightOpen);
        // The tabs exist in every row, whatever the settings say; the settings decide which one is
        // open.
        for (const char *key : {"pages", "bookmarks", "comments", "links", "acroform", "dsignatures"})
            QVERIFY(docView->leftSideMenu()->tab(QLatin1String(key)));
        QVERIFY(!docView->rightSideMenu()->tab(QStringLiteral("props"))->tabButton()->isEnabled());
        QVERIFY(!docView->rightSideMenu()->tab(QStringLiteral("tool"))->tabButton()->isEnabled());

        // This hides the menus as widgets, which is separate from having no open tab. Even in the
        // "left hidden" row the left menu is not hidden after the call with false.
        docView->hideSideMenus(true);
        QVERIFY(docView->leftSideMenu()->isHidden() && docView->rightSideMenu()->isHidden());
        docView->hideSideMenus(false);
        QVERIFY(!docView->leftSideMenu()->isHidden() && !docView->rightSideMenu()->isHidden());
    }

    void documentViewKeepsItsPanelsInPlace()
    {
        QScopedPointer<VyPDFDocumentView> docView(vyViewMakeView(vyViewTestPdf(m_dir, 2), &m_root, QSize(900, 600)));
        VyPDFDocumentView::showOverlayMessage(docView.data(), QStringLiteral("Information"), QStringLiteral("x"), 0,
                                              QString());
        // The static function returns nothing that is used here, so the panel is looked up among
        // the children of the view.
        auto *panel = docView->findChild<VyPDFDocumentViewOverlayMessageWidget *>();
        QVERIFY(panel);
        QCOMPARE(panel->geometry(), QRect(10, 600 - 10 - 250, 350, 250));
        docView->resize(900, 700);
        // No placement call is made here: the view has to move its panels by itself after a
        // resize. The check retries because that may take a pass of the event loop. The expected y
        // is 700 - 10 - 250 = 440.
        QTRY_COMPARE(panel->geometry(), QRect(10, 700 - 10 - 250, 350, 250));
    }

    // Every number gets a leading bar. Whole numbers are written without decimals, others with
    // six, so {3, 2.5} becomes "|3|2.500000".
    void dashPatternTexts_data()
    {
        QTest::addColumn<QVector<double>>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QVector<double>() << "";
        QTest::newRow("whole and fraction") << QVector<double>({3, 2.5}) << "|3|2.500000";
        QTest::newRow("small fraction") << QVector<double>({0.125}) << "|0.125000";
        // Whether a number is whole is decided after rounding: 1.0000001 is 1.000000 at six
        // decimals and is therefore written as 1.
        QTest::newRow("rounded to six decimals") << QVector<double>({1.0000001}) << "|1";
    }

    void dashPatternTexts()
    {
        QFETCH(QVector<double>, pattern);
        QFETCH(QString, text);
        QCOMPARE(VyPDFDocumentView::dashPatternText(pattern), text);
    }

    void loadAllPagesLoadsEveryPage()
    {
        // Declared before the document, so the folder is removed after the document has been
        // destroyed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("three.pdf"));
        QList<VyTestPdfPage> pages;
        for (int i = 0; i < 3; ++i) {
            VyTestPdfPage p;
            p.content = vyTestPageContent(i);
            pages << p;
        }
        QVERIFY(vyWriteTestPdf(path, pages));
        VyPDFDocument document(path, QString(), nullptr);
        QCOMPARE(document.pageCount(), 3);
        // Opening makes the page count known but doesn't load the pages. Without this check the
        // test would pass even if loadAllPages did nothing.
        QVERIFY(!document.allPagesLoaded());
        VyPDFPageLoaderProgress::loadAllPages(&document, nullptr);
        QVERIFY(document.allPagesLoaded());
        VyPDFPageLoaderProgress::loadAllPages(&document, nullptr); // nothing left to do
        // A null document has to be tolerated and must leave the loaded one as it is.
        VyPDFPageLoaderProgress::loadAllPages(nullptr, nullptr);
        QVERIFY(document.allPagesLoaded());
    }
};

// The class with Q_OBJECT lives in a source file, so its generated meta-object code must be
// included below it, or the program would not link.
QTEST_MAIN(TstVyViewPanels)
#include "tst_vyviewpanels.moc"
