// The text format items of the ribbon: what the commands publish is shown
// and never sent back; typed sizes, chosen faces and style clicks run their
// commands; the item without commands picks style variants of a family and
// announces the user's changes.
#include "MainWindowTestUtil.h"

#include "VyApplication.h"
#include "VyColorPickItems.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyMainWidget.h"
#include "VyPDFLibrary.h"
#include "VyTextFormatItems.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyFTFontFaceChooser.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QValidator>

namespace {

// One list serves all the recording commands, so an entry is told apart by its id and the list has
// to be emptied between cases.
QVector<CommandCall> &calls()
{
    return RecordingCommand::calls();
}

// One main widget for all cases (building one takes a quarter second)
// whose manager holds recording commands of every text format id.
struct Fixture
{
    // Returns the pointer by reference so that initTestCase can set it and cleanupTestCase can
    // delete and null it. It is null until initTestCase has run.
    static VyMainWidget *&shared()
    {
        static VyMainWidget *widget = nullptr;
        return widget;
    }
    // initTestCase adds a recorder for each of these ids and the Fixture constructor resets each
    // of them. An id left out here would run unrecorded and would keep its state from one case to
    // the next.
    static QList<int> ids()
    {
        QList<int> list {VyCommandId::CommentPopupTextFont,
                         VyCommandId::CommentPopupTextSize,
                         VyCommandId::CommentPopupTextStyle,
                         VyCommandId::CommentPopupTextStyle + 1,
                         VyCommandId::CommentPopupTextStyle + 2,
                         VyCommandId::CommentPopupTextStyle + 3,
                         VyCommandId::CommentPopupTextColor,
                         VyCommandId::EditTextFont,
                         VyCommandId::EditTextSize,
                         VyCommandId::EditTextColor,
                         VyCommandId::EditTextOpacity,
                         VyCommandId::EditTextLineSpacing,
                         VyCommandId::EditTextCharSpacing};
        // Styles and alignments are offsets from a base id. The edit styles take base + 0 to base
        // + 5, which is how the button test reaches subscript as EditTextStyle + 5.
        for (int i = 0; i < 6; ++i)
            list << VyCommandId::EditTextStyle + i;
        for (int i = 0; i < 3; ++i)
            list << VyCommandId::EditTextAlign + i << VyCommandId::EditTextVAlign + i;
        return list;
    }
    VyMainWidget &widget;
    // Dereferences the shared pointer, so initTestCase must have run. Data and checked states left
    // by the previous case are reset first; the call list is emptied last, so that anything the
    // reset might record is dropped too.
    Fixture() : widget(*shared())
    {
        for (int id : ids()) {
            manager()->setCommandCustomData(id, {});
            manager()->setCommandChecked(id, false);
        }
        calls().clear();
    }
    VyCommandManager *manager() { return widget.commandManager(); }
};

// The index counts the database's standard faces. The face test relies on 5 being Helvetica Bold
// and 8 being Times.
VyFTFontDBFace *standard(int p_index)
{
    return VyFontLayerTest::database()->standardFace(p_index);
}

// Finds a button through the command id of its default action, so no object name or layout
// position matters. A button without a default action, or with one that is no VyCommandAction, is
// passed over; null means that no button carries the id.
QToolButton *buttonOf(QWidget *p_item, int p_commandId)
{
    for (QToolButton *button : p_item->findChildren<QToolButton *>()) {
        auto *action = qobject_cast<VyCommandAction *>(button->defaultAction());
        if (action && action->commandId() == p_commandId)
            return button;
    }
    return nullptr;
}

} // namespace

class TestTextFormatItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The font layer starts before the main widget is built, so that the widget and its items
        // meet these fonts from the beginning.
        VyFontLayerTest::startOnLiberation();
        // Makes the pointer type known to Qt at run time, which it needs to carry a face in a
        // queued signal or to record one in a spy.
        qRegisterMetaType<const VyFTFontDBFace *>();
        Fixture::shared() = new VyMainWidget;
        // With a recorder under each id, a command run by an item leaves an entry in calls() that
        // the cases can count and read.
        for (int id : Fixture::ids())
            Fixture::shared()->commandManager()->addCommand(new RecordingCommand(id, Fixture::shared()));
        QVERIFY(VyFontLayerTest::database());
    }
    void cleanupTestCase()
    {
        // The widget goes before the font library is shut down, so that no item outlives the fonts
        // it shows.
        delete Fixture::shared();
        Fixture::shared() = nullptr;
        VyFTLibrary::instance()->shutdown();
    }

    void theRibbonHoldsBothCommandItems()
    {
        // The other cases build their items by hand; this one looks for them in the main widget's
        // own categories. Each category pointer is tested before findChild is called on it, as the
        // lookup may yield null.
        Fixture f;
        QWidget *edit = f.widget.ribbonCategory("edit", "textformat");
        QWidget *comment = f.widget.ribbonCategory("comment", "textformat");
        QVERIFY(edit && edit->findChild<VyEditTextFormatCustomRibbonItem *>());
        QVERIFY(comment && comment->findChild<VyCommentPopupTextFormatCustomRibbonItem *>());
    }

    // Published sizes are shown in the field and never sent back.
    void publishedSizeIsShownNotSent_data()
    {
        QTest::addColumn<bool>("popup");
        QTest::addColumn<QVariant>("size"); // invalid: no "size" key
        QTest::addColumn<QString>("shown"); // the field before: "6"
        QTest::newRow("whole") << false << QVariant(12.0) << "12";
        // A size with a fraction is shown with two decimals and a comma, while 12.0 in the row
        // above loses its decimals altogether.
        QTest::newRow("decimal comma") << false << QVariant(10.5) << "10,50";
        QTest::newRow("no common size") << false << QVariant(0.0) << "";
        // The number has to be a double: an int 12 leaves the field at "6", just as a missing key
        // does.
        QTest::newRow("an int is ignored") << false << QVariant(12) << "6";
        QTest::newRow("no key") << false << QVariant() << "6";
        QTest::newRow("pop-up whole") << true << QVariant(14.0) << "14";
        // For the same 0.0 the two items differ: the edit item empties its field, the pop-up item
        // falls back to "10".
        QTest::newRow("pop-up no common size") << true << QVariant(0.0) << "10";
    }
    void publishedSizeIsShownNotSent()
    {
        QFETCH(bool, popup);
        QFETCH(QVariant, size);
        QFETCH(QString, shown);
        const int sizeId = popup ? VyCommandId::CommentPopupTextSize : VyCommandId::EditTextSize;
        Fixture f;
        std::unique_ptr<QWidget> item;
        QComboBox *combo = nullptr;
        if (popup) {
            auto *pop = new VyCommentPopupTextFormatCustomRibbonItem(nullptr, &f.widget);
            // The combo box is fetched through the concrete type, because afterwards the item is
            // held as a plain QWidget. That pointer deletes the item even when a failed check
            // leaves the case early.
            combo = pop->sizeCombo();
            item.reset(pop);
        } else {
            auto *edit = new VyEditTextFormatCustomRibbonItem(nullptr, &f.widget);
            combo = edit->sizeCombo();
            item.reset(edit);
        }
        // Building sends nothing; the first standard size shows.
        QCOMPARE(combo->currentText(), QStringLiteral("6"));
        QVERIFY(calls().isEmpty());
        // The unrelated key keeps the hash from being empty, so the "no key" row still publishes
        // something new after the Fixture's reset to an empty hash.
        QVariantHash data {{"other", 1}};
        if (size.isValid())
            data.insert("size", size);
        f.manager()->setCommandCustomData(sizeId, data);
        QCOMPARE(combo->currentText(), shown);
        QVERIFY(calls().isEmpty());
    }

    // Typed sizes: digits with one decimal comma; an empty field sends
    // nothing.
    void typedSizeRunsTheCommand_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<double>("sent"); // 0: nothing sent
        QTest::newRow("whole") << "12" << true << 12.0;
        QTest::newRow("comma") << "10,5" << true << 10.5;
        QTest::newRow("leading comma") << ",5" << true << 0.5;
        // The validator accepts an empty field and a zero, yet neither reaches the command; being
        // acceptable is not enough to be sent.
        QTest::newRow("empty") << "" << true << 0.0;
        QTest::newRow("zero") << "0" << true << 0.0;
        QTest::newRow("point") << "10.5" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        QTest::newRow("minus") << "-3" << false << 0.0;
        QTest::newRow("letters") << "12pt" << false << 0.0;
    }
    void typedSizeRunsTheCommand()
    {
        QFETCH(QString, typed);
        QFETCH(bool, acceptable);
        QFETCH(double, sent);
        Fixture f;
        VyEditTextFormatCustomRibbonItem item(nullptr, &f.widget);
        QLineEdit *edit = item.sizeCombo()->lineEdit();
        QCOMPARE(edit->maxLength(), 12);
        QString text = typed;
        int position = 0;
        // The validator is asked directly, because text set from code is not held back by it. It
        // takes the text by non-const reference, hence the copy.
        QCOMPARE(edit->validator()->validate(text, position) == QValidator::Acceptable, acceptable);
        if (!acceptable)
            return;
        item.sizeCombo()->setEditText(typed);
        if (sent == 0) {
            QVERIFY(calls().isEmpty());
            return;
        }
        // Setting the text counts as a single edit, so one run is expected and not one for each
        // character: "10,5" gives one call with 10.5 under "size".
        QCOMPARE(calls().size(), 1);
        QCOMPARE(calls().first().id, VyCommandId::EditTextSize);
        QCOMPARE(calls().first().customData.value("size"), QVariant(sent));
    }

    // "font" carries a face's stable number both ways; other types and
    // unknown numbers change nothing.
    void editItemFaceBothWays()
    {
        Fixture f;
        VyEditTextFormatCustomRibbonItem item(nullptr, &f.widget);
        VyFTFontDatabase *db = VyFontLayerTest::database();
        VyFTFontDBFace *helveticaBold = standard(5);
        // The published number is turned back into a face by the item, so the chooser must end up
        // on the same face object that the number was taken from.
        f.manager()->setCommandCustomData(
                VyCommandId::EditTextFont,
                {{"font", QVariant::fromValue<qlonglong>(db->stableFaceNumber(helveticaBold))},
                 {"font_style_different", false}});
        QCOMPARE(item.fontChooser()->currentFace(), helveticaBold);
        QVERIFY(!item.fontChooser()->isStyleEmpty());
        // The same face is published again with the flag set. Just the style goes blank; the face
        // itself stays, as the comparison further down shows.
        f.manager()->setCommandCustomData(
                VyCommandId::EditTextFont,
                {{"font", QVariant::fromValue<qlonglong>(db->stableFaceNumber(helveticaBold))},
                 {"font_style_different", true}});
        QVERIFY(item.fontChooser()->isStyleEmpty());
        // First a text where a number is expected, then a number that belongs to no face.
        // Helvetica Bold has to survive both.
        f.manager()->setCommandCustomData(VyCommandId::EditTextFont, {{"font", QStringLiteral("Courier")}});
        f.manager()->setCommandCustomData(VyCommandId::EditTextFont, {{"font", qlonglong(987654)}});
        QCOMPARE(item.fontChooser()->currentFace(), helveticaBold);
        QVERIFY(calls().isEmpty());

        VyFTFontDBFace *times = standard(8);
        // Emitting the chooser's signal plays the part of a user's pick. The face goes out as its
        // stable number, and the flag goes out as false although true was published earlier in
        // this case.
        emit item.fontChooser()->sCurrentFontFaceChanged(times);
        QCOMPARE(calls().size(), 1);
        QCOMPARE(calls().first().customData.value("font"), QVariant::fromValue<qlonglong>(db->stableFaceNumber(times)));
        QCOMPARE(calls().first().customData.value("font_style_different"), QVariant(false));
    }

    // A style click gives the command the button's checked state; the
    // command's checked state comes back to the button.
    void styleAndAlignmentButtonsFollowTheirCommands_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("bold") << int(VyCommandId::EditTextStyle);
        QTest::newRow("subscript") << int(VyCommandId::EditTextStyle + 5);
        QTest::newRow("align right") << int(VyCommandId::EditTextAlign + 2);
    }
    void styleAndAlignmentButtonsFollowTheirCommands()
    {
        QFETCH(int, id);
        Fixture f;
        VyEditTextFormatCustomRibbonItem item(nullptr, &f.widget);
        QToolButton *button = buttonOf(&item, id);
        QVERIFY(button && button->isCheckable());
        // The Fixture has cleared the checked state, so this click turns the button on, and the
        // command must then be checked as well.
        button->click();
        QCOMPARE(calls().size(), 1);
        QVERIFY(f.manager()->findCommandFromRoot(id)->isChecked());
        // Now the other direction: the state changes at the manager without a click, and the
        // button has to follow.
        f.manager()->setCommandChecked(id, false);
        QVERIFY(!button->isChecked());
    }

    // The pop-up item exchanges the font as a family name, not as a face number. An empty family
    // is shown as Arial.
    void popupItemFontFamily_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty family") << ""
                                      << "Arial";
        QTest::newRow("named family") << "Liberation Serif"
                                      << "Liberation Serif";
    }
    void popupItemFontFamily()
    {
        QFETCH(QString, family);
        QFETCH(QString, shown);
        Fixture f;
        VyCommentPopupTextFormatCustomRibbonItem item(nullptr, &f.widget);
        f.manager()->setCommandCustomData(VyCommandId::CommentPopupTextFont, {{"font", family}});
        // The font box may map a family it lacks to a near one; what
        // matters is that showing sends nothing.
        if (item.fontCombo()->findText(shown) >= 0)
            QCOMPARE(item.fontCombo()->currentFont().family(), shown);
        QVERIFY(calls().isEmpty());
        item.fontCombo()->setCurrentFont(QFont(QStringLiteral("Liberation Mono")));
        QCOMPARE(calls().size(), 1);
        // Compared with what the box now shows and not with the literal name, since the box may
        // have settled on another family.
        QCOMPARE(calls().first().customData.value("font").toString(), item.fontCombo()->currentFont().family());
    }
};

// Written out instead of using QTEST_MAIN, because the tests run under a VyApplication and the PDF
// library has to be shut down after them. The result is kept in a variable so that the shutdown
// happens while the application object still exists.
int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    VyApplication app(argc, argv);
    TestTextFormatItems test;
    const int result = QTest::qExec(&test, argc, argv);
    VyPDFLibrary::instance()->shutdown();
    return result;
}

#include "tst_vytextformatitems.moc"
