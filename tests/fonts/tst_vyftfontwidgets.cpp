// The face chooser's family list, filter and style box, and the font
// inspector's character map rows.
#include "FontTestUtil.h"

#include "VyFTFontFaceChooser.h"
#include "VyFTFontInspector.h"
#include "VyInputWidgets.h"
#include "VyMenu.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace VyFontTest;

namespace {

// The texts of the rows in the order shown, separators included, so that positions in the list can
// be compared.
QStringList familyRows(const QAbstractItemModel *p_model)
{
    QStringList rows;
    for (int i = 0; i < p_model->rowCount(); ++i)
        rows << p_model->index(i, 0).data(Qt::DisplayRole).toString();
    return rows;
}

// Must equal the text of the chooser's separator rows exactly, both the character and the count of
// 29.
const QString Separator(29, QChar(0x23AF));

VyFTFontDBFace *byPsName(const QString &p_name)
{
    return database()->findFaceByPostScriptName(database()->faces(), p_name, Qt::CaseSensitive, false);
}

// The row of the code in the inspector's tree, or null.
QTreeWidgetItem *rowOfCode(QTreeWidget *p_tree, const QString &p_decimal)
{
    // Compares the text of the decimal column, so the code must be written as shown there, such as
    // "61505". Only top-level rows are searched.
    const QList<QTreeWidgetItem *> found = p_tree->findItems(p_decimal, Qt::MatchExactly, VyFTFontInspector::DecColumn);
    return found.isEmpty() ? nullptr : found.first();
}

// The index of the first entry that contains the text, with case counting, or -1. Part of an entry
// is enough, so callers need not know its full wording.
int charmapEntry(QComboBox *p_box, const QString &p_part)
{
    for (int i = 0; i < p_box->count(); ++i) {
        if (p_box->itemText(i).contains(p_part))
            return i;
    }
    return -1;
}

} // namespace

// All tests share the database started in initTestCase, but each makes its own chooser or
// inspector, so no choice carries over from one test to the next.
class TestFontWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The signal spies below record a face pointer as the signal's argument, which Qt can only
        // store if the type is known to it.
        qRegisterMetaType<const VyFTFontDBFace *>();
        start();
    }
    void cleanupTestCase() { stop(); }

    void familyList();
    void preferredFamiliesComeFirst();
    void filter();
    void choosingFamilies();
    void styleBox();
    void inspectorRows_data();
    void inspectorRows();
    void inspectorKeepsTheFaceMap();
    void inspectorWindow();
};

// Without preferred faces the list is the five standard families, a separator at row 5, then the
// installed families in the order of the family map.
void TestFontWidgets::familyList()
{
    VyFTFontFaceChooser chooser(nullptr);
    const QStringList rows = familyRows(chooser.familyProxyModel());
    QCOMPARE(rows.mid(0, 6), QStringList({"Adobe Standard Courier", "Adobe Standard Helvetica", "Adobe Standard Symbol",
                                          "Adobe Standard Times", "Adobe Standard ZapfDingbats", Separator}));
    QCOMPARE(rows.mid(6), database()->familyMap().keys());
    const QModelIndex separator = chooser.familyProxyModel()->index(5, 0);
    // No flags at all means that the separator can be neither selected nor activated. It also has
    // no family name, so code that reads the role gets an empty string.
    QCOMPARE(separator.flags(), Qt::NoItemFlags);
    QCOMPARE(separator.data(VyFTFontFaceChooser::FamilyNameRole).toString(), QString());
    const QModelIndex times = chooser.familyProxyModel()->index(3, 0);
    QVERIFY(times.data(VyFTFontFaceChooser::StandardFamilyRole).toBool());
    // 8 is the index of the regular Times face among the standard faces.
    QCOMPARE(times.data(VyFTFontFaceChooser::BaseIndexRole).toInt(), 8);
    QCOMPARE(chooser.size(), QSize(230, 22));
}

void TestFontWidgets::preferredFamiliesComeFirst()
{
    const VyFTFontDBFace *sans = byPsName("LiberationSans");
    const VyFTFontDBFace *sansBold = byPsName("LiberationSans-Bold");
    // The first and the last face belong to the same family, so three faces make two rows, placed
    // in the order in which the families first appear.
    VyFTFontFaceChooser chooser(nullptr, {sans, database()->standardFace(9), sansBold});
    const QStringList rows = familyRows(chooser.familyProxyModel());
    QCOMPARE(rows.mid(0, 3), QStringList({"Liberation Sans", "Adobe Standard Times", Separator}));
    // A preferred family is moved to the top, not copied: it must not show up again further down.
    QCOMPARE(rows.count("Liberation Sans"), 1);
    QCOMPARE(rows.count("Adobe Standard Times"), 1);
    // The other standard families follow with their own separator.
    QCOMPARE(rows.at(3), QString("Adobe Standard Courier"));
    // Times has moved up, so four standard families are left in rows 3 to 6 and their separator is
    // in row 7.
    QCOMPARE(rows.at(7), Separator);
}

void TestFontWidgets::filter()
{
    VyFTFontFaceChooser chooser(nullptr);
    chooser.familyFilterEdit()->setText("liberation");
    // No separators, only the families that contain the text.
    const QStringList rows = familyRows(chooser.familyProxyModel());
    // Built from the installed families alone, because no standard family name contains the text.
    QStringList expected = database()->familyMap().keys().filter("liberation", Qt::CaseInsensitive);
    // Guards against an empty expectation, which a filter that hides everything would meet.
    QVERIFY(expected.contains("Liberation Mono"));
    QCOMPARE(rows, expected);
    // Opening the menu again shows everything.
    chooser.onFamilyPopupMenuAboutToShow();
    QCOMPARE(chooser.familyFilterEdit()->text(), QString());
    // The proxy shows as many rows as its source model, so nothing is filtered out any more and
    // the separators are back.
    QCOMPARE(chooser.familyProxyModel()->rowCount(), chooser.familyProxyModel()->sourceModel()->rowCount());
}

// Calls the chooser's slot directly with model indexes instead of opening the menu. The spy counts
// over the whole test, so each check includes the signals before it.
void TestFontWidgets::choosingFamilies()
{
    VyFTFontFaceChooser chooser(nullptr);
    QSignalSpy spy(&chooser, &VyFTFontFaceChooser::sCurrentFontFaceChanged);
    QAbstractItemModel *model = chooser.familyProxyModel();
    // Row 1 is Adobe Standard Helvetica, whose regular face is standard face 4.
    chooser.onFamilyItemActivated(model->index(1, 0));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(chooser.currentFace(), database()->standardFace(4));
    QCOMPARE(chooser.familyButton()->text(), QString("Adobe Standard Helvetica"));
    QCOMPARE(chooser.styleCombo()->count(), 4);

    // An installed family: the upright face nearest to weight 400.
    const int row = familyRows(model).indexOf("DejaVu Sans");
    // indexOf gives -1 if the family is missing, and row 0 belongs to a standard family.
    QVERIFY(row > 0);
    chooser.onFamilyItemActivated(model->index(row, 0));
    QCOMPARE(chooser.currentFace()->postScriptName(), QString("DejaVuSans"));
    QCOMPARE(spy.count(), 2);
    // A separator chooses nothing.
    chooser.onFamilyItemActivated(model->index(5, 0));
    QCOMPARE(spy.count(), 2);
}

// Setting a face from code must not signal a change, while picking a style in the box must. The
// second argument of setFontFace leaves the style box without a choice.
void TestFontWidgets::styleBox()
{
    VyFTFontFaceChooser chooser(nullptr);
    QSignalSpy spy(&chooser, &VyFTFontFaceChooser::sCurrentFontFaceChanged);
    chooser.setFontFace(byPsName("FixtureSymbol"), false);
    // A family with one face offers no choice, so the box has one entry and is disabled.
    QCOMPARE(chooser.styleCombo()->count(), 1);
    QVERIFY(!chooser.styleCombo()->isEnabled());
    const VyFTFontDBFace *bold = byPsName("LiberationSerif-Bold");
    chooser.setFontFace(bold, false);
    QVERIFY(chooser.styleCombo()->isEnabled());
    QCOMPARE(chooser.styleCombo()->currentText(), QString("Bold"));
    QVERIFY(!chooser.isStyleEmpty());
    // Two faces have been set by now without a single signal.
    QCOMPARE(spy.count(), 0);
    chooser.setFontFace(bold, true);
    QCOMPARE(chooser.styleCombo()->currentIndex(), -1);
    QVERIFY(chooser.isStyleEmpty());
    // The family is still known while the style box is empty, so picking Italic is enough to find
    // the face of Liberation Serif.
    chooser.styleCombo()->setCurrentIndex(chooser.styleCombo()->findText("Italic"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(chooser.currentFace()->postScriptName(), QString("LiberationSerif-Italic"));
    // Null clears both the family button and the style box.
    chooser.setFontFace(nullptr, false);
    QCOMPARE(chooser.familyButton()->text(), QString());
    QCOMPARE(chooser.styleCombo()->count(), 0);
}

// The columns are the text, the Unicode value, the code in decimal, octal and hex, and the glyph
// name.
void TestFontWidgets::inspectorRows_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("charmap");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("Unicode A") << "DejaVuSans"
                               << "unicode (microsoft  unicode_cs"
                               << "65" << QStringList({"A", "U+00000041", "65", "0o101", "0x41", "A"});
    // 61505 is 0xF041. Symbol maps keep their characters from 0xF000 up, so the low byte 0x41 is
    // A, and the Unicode column shows that instead of the raw code.
    QTest::newRow("symbol A") << "FixtureSymbol"
                              << "ms_symbol"
                              << "61505" << QStringList({"A", "U+00000041", "61505", "0o170101", "0xf041", "A"});
    // In Mac Roman code 165 is the bullet, U+2022. The Unicode column is translated, while the
    // three number columns keep the code of the map.
    QTest::newRow("Mac Roman bullet") << "DejaVuSans"
                                      << "apple_roman"
                                      << "165"
                                      << QStringList({QString(QChar(0x2022)), "U+00002022", "165", "0o245", "0xa5",
                                                      "bullet"});
}

// Chooses a map, finds the row of one code and compares its texts, then selects the row and checks
// the previews.
void TestFontWidgets::inspectorRows()
{
    QFETCH(QString, face);
    QFETCH(QString, charmap);
    QFETCH(QString, code);
    QFETCH(QStringList, columns);
    VyFTFontInspector inspector;
    const VyFTFontDBFace *dbFace = byPsName(face);
    QVERIFY(dbFace);
    inspector.faceChooser()->setFontFace(dbFace, false);
    // Called by hand because setting a face in the chooser sends no signal.
    inspector.onCurrentFontFaceChanged(dbFace);
    const FT_Face ftFace = VyFontTest::handle(dbFace)->ftFace();
    QCOMPARE(inspector.charmapBox()->count(), ftFace->num_charmaps);
    QVERIFY(inspector.charTree()->topLevelItemCount() > 0); // the first map at once
    const int entry = charmapEntry(inspector.charmapBox(), charmap);
    QVERIFY2(entry >= 0, qPrintable(charmap));
    // Choosing another map fills the tree anew, so the row is looked up only after this.
    inspector.charmapBox()->setCurrentIndex(entry);
    QVERIFY(inspector.messageLabel()->text().isEmpty());
    QTreeWidgetItem *row = rowOfCode(inspector.charTree(), code);
    QVERIFY(row);
    QCOMPARE(row->text(VyFTFontInspector::QtTextColumn), columns.at(0));
    QCOMPARE(row->text(VyFTFontInspector::UnicodeColumn), columns.at(1));
    QCOMPARE(row->text(VyFTFontInspector::DecColumn), columns.at(2));
    QCOMPARE(row->text(VyFTFontInspector::OctColumn), columns.at(3));
    QCOMPARE(row->text(VyFTFontInspector::HexColumn), columns.at(4));
    QCOMPARE(row->text(VyFTFontInspector::NameColumn), columns.at(5));
    QVERIFY(!row->icon(VyFTFontInspector::RenderedColumn).isNull());
    // Glyph 0 is the one fonts use for missing characters, so a mapped code must give a higher
    // number.
    QVERIFY(row->text(VyFTFontInspector::GlyphColumn).toInt() > 0);

    inspector.charTree()->setCurrentItem(row);
    QCOMPARE(inspector.textPreview()->text(), columns.at(0));
    QVERIFY(!inspector.glyphPreview()->pixmap(Qt::ReturnByValue).isNull());
}

// The inspector and the text code use the same FreeType face, which has one current character map.
// Browsing another map in the inspector must not change the map that mapStringToGlyphs works with.
void TestFontWidgets::inspectorKeepsTheFaceMap()
{
    const VyFTFontDBFace *dbFace = byPsName("DejaVuSans");
    VyFTFaceHandle *handle = VyFontTest::handle(dbFace);
    QVector<VyFTGlyphInfo> before;
    handle->mapStringToGlyphs(QString::fromUtf8("é"), before, nullptr);
    // Remembered after the first mapping, so this is the map that text uses.
    const FT_CharMap map = handle->ftFace()->charmap;
    VyFTFontInspector inspector;
    inspector.faceChooser()->setFontFace(dbFace, false);
    inspector.onCurrentFontFaceChanged(dbFace);
    inspector.charmapBox()->setCurrentIndex(charmapEntry(inspector.charmapBox(), "apple_roman"));
    inspector.charTree()->setCurrentItem(rowOfCode(inspector.charTree(), "142"));
    QCOMPARE(handle->ftFace()->charmap, map);

    // Other faces in use meanwhile may close this one in the cache: the
    // inspector finds its map again in the reopened face.
    for (const VyFTFontDBFace *other : database()->faces().mid(0, 40))
        VyFontTest::handle(other)->ftFace();
    // A different row from before, since making the current row current again would signal no
    // change and draw nothing.
    inspector.charTree()->setCurrentItem(rowOfCode(inspector.charTree(), "143"));
    QVERIFY(!inspector.glyphPreview()->pixmap(Qt::ReturnByValue).isNull());

    QVector<VyFTGlyphInfo> after;
    handle->mapStringToGlyphs(QString::fromUtf8("é"), after, nullptr);
    // Compares the encoding and not the pointer kept in map, because the face may have been closed
    // and reopened meanwhile, which leaves the old pointer without a valid target.
    QCOMPARE(handle->ftFace()->charmap->encoding, FT_ENCODING_UNICODE);
    QCOMPARE(after.first().charCode, 0xE9);
    QCOMPARE(after.first().glyphIndex, before.first().glyphIndex);
}

void TestFontWidgets::inspectorWindow()
{
    QWidget parent;
    // The QPointer turns null when the window is deleted, which is how the end of the test notices
    // it.
    QPointer<QWidget> window = showFontInspector(&parent);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Font inspector"));
    QVERIFY(window->isModal());
    QVERIFY(window->findChild<VyFTFontInspector *>());
    QCOMPARE(window->findChild<VyFTFontInspector *>()->size(), QSize(800, 600));
    window->close();
    // The window deletes itself some time after close(), so this keeps the event loop running
    // until it is gone.
    QTRY_VERIFY(!window);
}

// The test class is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestFontWidgets)
#include "tst_vyftfontwidgets.moc"
