/*
 * Drives the ribbon items for zoom, page number, value choice and text search against one command
 * manager whose commands merely record their runs. Input goes from a field or menu through the
 * item to its command, which appends its custom data to a shared list that the cases read.
 * Published data takes the opposite way: a case sets it at the manager and then reads the item's
 * widgets. The manager and its commands live through all cases, while the list of runs is emptied
 * before each one. Data published in one case therefore stays with the command unless a later case
 * replaces it.
 */
#include "VySearchTextCustomRibbonToolButton.h"
#include "VyViewRibbonItems.h"

#include "VyCommand.h"
#include "VyCommandAction.h"
#include "VyCommandManager.h"
#include "VyInputWidgets.h"
#include "VyMenu.h"
#include "VySettings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

// A command that records the custom data of every execution.
class RecordingCommand : public VyCommand
{
public:
    // The list is borrowed, not owned: it belongs to the test object, and each recorder writes
    // into the same one.
    RecordingCommand(int id, QList<QVariantHash> *runs) : VyCommand(id, nullptr), m_runs(runs) { }

protected:
    // Stores the custom data as it stands at the moment of the run, so later publishing does not
    // alter what was recorded.
    int doExecute() override
    {
        m_runs->append(customData());
        return 0;
    }

private:
    QList<QVariantHash> *m_runs;
};

class TstVyViewRibbonItems : public QObject
{
    Q_OBJECT

private:
    VyCommandManager m_root;
    QList<QVariantHash> m_runs;

    // init calls this before each case, but an id gets its recorder just once; later calls find
    // the command and only enable it again.
    void addRecorder(int id)
    {
        if (!m_root.ownCommand(id))
            m_root.addCommand(new RecordingCommand(id, &m_runs));
        m_root.setCommandEnabled(id, true);
    }

private slots:
    // Qt Test calls this before each test function and each data row, so the run counts in the
    // cases start from zero.
    void init()
    {
        m_runs.clear();
        m_root.setActive(true);
        // The zoom cases use 100401, the page number cases 100202 and the value chooser 204100.
        for (int id : {100202, 100401, 203001, 204100})
            addRecorder(id);
    }

    void zoomComboListsTheZoomSteps()
    {
        VyViewScaleCustomRibbonItem item(nullptr, &m_root);
        QStringList texts;
        for (int i = 0; i < item.zoomComboBox()->count(); ++i)
            texts << item.zoomComboBox()->itemText(i);
        // The texts pin the order as well as the format: whole percentages have no decimals, the
        // others have two and a comma.
        QCOMPARE(texts.join(QLatin1String("; ")),
                 QStringLiteral("1%; 2%; 4%; 6,25%; 12,50%; 25%; 33%; 50%; 66,70%; 75%; 100%; 125%; 150%; 175%; "
                                "200%; 300%; 400%; 600%; 800%; 1000%; 2000%; 4000%; 6000%; 8000%"));
        // The entry's data is the factor, not the percentage: index 3 reads "6,25%" and holds
        // 0.0625.
        QCOMPARE(item.zoomComboBox()->itemData(3).toDouble(), 0.0625);
        QCOMPARE(item.allowedSizes(), 2);
    }

    void typedZoomSetsTheScale_data()
    {
        // The typed number is a percentage and the command receives a hundredth of it, so "12,5 %"
        // becomes 0.125. Blank and percent sign are optional.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("scale");
        QTest::newRow("plain") << "150" << 1.5;
        QTest::newRow("blank and percent") << "150 %" << 1.5;
        QTest::newRow("decimal comma") << "12,5 %" << 0.125;
        // The last list entry is 8000%, yet 9000 is not cut down to it: the command gets 90.0.
        QTest::newRow("beyond the steps passes on") << "9000" << 90.0;
    }

    void typedZoomSetsTheScale()
    {
        QFETCH(QString, typed);
        QFETCH(double, scale);
        VyViewScaleCustomRibbonItem item(nullptr, &m_root);
        QLineEdit *edit = item.zoomComboBox()->lineEdit();
        QVERIFY(qobject_cast<VyLineEdit *>(edit));
        edit->setText(typed);
        QCOMPARE(edit->hasAcceptableInput(), true);
        // Setting the text from code does not emit editingFinished, so the case emits it to stand
        // for Return or a loss of focus.
        emit edit->editingFinished();
        QCOMPARE(m_runs.size(), 1);
        QCOMPARE(m_runs.first().value(QStringLiteral("scale")).toDouble(), scale);
    }

    void zoomFieldRejectsAndIgnores()
    {
        VyViewScaleCustomRibbonItem item(nullptr, &m_root);
        QLineEdit *edit = item.zoomComboBox()->lineEdit();
        int pos = 0;
        QString letters = QStringLiteral("abc");
        // Invalid, and not Intermediate, means that the field refuses the letters while they are
        // being typed.
        QCOMPARE(edit->validator()->validate(letters, pos), QValidator::Invalid);
        // An empty field that is finished must not run the command, since there is no number to
        // turn into a scale.
        edit->setText(QString());
        emit edit->editingFinished();
        QVERIFY(m_runs.isEmpty());
    }

    void choosingAListEntryAppliesIt()
    {
        VyViewScaleCustomRibbonItem item(nullptr, &m_root);
        // Index 6 is the "33%" entry. The last run is examined and the number of runs is left
        // open, so the case needs only that the final scale is 0.33.
        item.zoomComboBox()->setCurrentIndex(6);
        QVERIFY(!m_runs.isEmpty());
        QCOMPARE(m_runs.last().value(QStringLiteral("scale")).toDouble(), 0.33);
    }

    void publishedScaleIsShown()
    {
        VyViewScaleCustomRibbonItem item(nullptr, &m_root);
        // A published factor is shown in the same format as the list entries: 0.125 becomes
        // "12,50%", although that value matches the entry's spelling and not the typed "12,5 %".
        m_root.setCommandCustomDataValue(100401, QStringLiteral("scale"), 0.125);
        QCOMPARE(item.zoomComboBox()->lineEdit()->text(), QStringLiteral("12,50%"));
        // A value of another type changes nothing.
        m_root.setCommandCustomDataValue(100401, QStringLiteral("scale"), QStringLiteral("2"));
        QCOMPARE(item.zoomComboBox()->lineEdit()->text(), QStringLiteral("12,50%"));
    }

    void pageFieldJumps()
    {
        VyPageNrCustomRibbonItem item(nullptr, &m_root, true);
        item.pageNrLineEdit()->setText(QStringLiteral("12"));
        emit item.pageNrLineEdit()->editingFinished();
        QCOMPARE(m_runs.size(), 1);
        // The field counts pages from one and the command from zero, so 12 is sent as 11.
        QCOMPARE(m_runs.first().value(QStringLiteral("page_nr")).toInt(), 11);
        item.pageNrLineEdit()->clear();
        emit item.pageNrLineEdit()->editingFinished();
        // Still the one run from before: finishing an empty field sends nothing.
        QCOMPARE(m_runs.size(), 1);
    }

    void publishedPageDataIsShown()
    {
        VyPageNrCustomRibbonItem item(nullptr, &m_root, true);
        QVariantHash data;
        data.insert(QStringLiteral("page_nr"), 4);
        data.insert(QStringLiteral("page_count"), 10);
        m_root.setCommandCustomData(100202, data);
        // The same shift in the other direction: page_nr 4 is shown as 5, while the count is shown
        // unchanged.
        QCOMPARE(item.pageNrLineEdit()->text(), QStringLiteral("5"));
        QCOMPARE(item.pageCountLabel()->text(), QStringLiteral("10"));
        // Data without page_nr leaves the page field alone, so "5" stays while the count changes
        // to 12.
        QVariantHash countOnly;
        countOnly.insert(QStringLiteral("page_count"), 12);
        m_root.setCommandCustomData(100202, countOnly);
        QCOMPARE(item.pageNrLineEdit()->text(), QStringLiteral("5"));
        QCOMPARE(item.pageCountLabel()->text(), QStringLiteral("12"));
    }

    // The page number and the page count show every digit, from four
    // digits on and beyond.
    void pageNumbersShowAllDigits_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("four digits") << 1234;
        QTest::newRow("five digits") << 98765;
        QTest::newRow("one digit") << 8;
    }

    void pageNumbersShowAllDigits()
    {
        QFETCH(int, count);
        VyPageNrCustomRibbonItem item(nullptr, &m_root, true);
        QVariantHash data;
        // One less than the count, so that the field shows the last page and has as many digits as
        // the label. For 1234 both read "1234".
        data.insert(QStringLiteral("page_nr"), count - 1);
        data.insert(QStringLiteral("page_count"), count);
        m_root.setCommandCustomData(100202, data);
        // The item is shown before measuring, so that its layout has given the field and the label
        // their real widths.
        item.show();
        const QString number = QString::number(count);
        // Four digits always fit, whatever the count.
        const QString shown = number.size() < 4 ? QStringLiteral("8888") : number;
        VyLineEdit *edit = item.pageNrLineEdit();
        QCOMPARE(edit->text(), number);
        // The line edit keeps two pixels on each side of its text.
        QVERIFY2(edit->fontMetrics().horizontalAdvance(shown) <= edit->contentsRect().width() - 4,
                 qPrintable(QStringLiteral("%1 px").arg(edit->width())));
        QLabel *label = item.pageCountLabel();
        QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 px").arg(label->width())));
    }

    void firstAndLastButtonsFollowTheFlag_data()
    {
        QTest::addColumn<bool>("showFirstLast");
        QTest::newRow("ribbon") << true;
        QTest::newRow("quick access") << false;
    }

    void firstAndLastButtonsFollowTheFlag()
    {
        QFETCH(bool, showFirstLast);
        VyPageNrCustomRibbonItem item(nullptr, &m_root, showFirstLast);
        QMap<int, QToolButton *> buttons;
        // Hidden buttons are found as well, so the map is the same for both flags and just the
        // visibility differs.
        for (QToolButton *b : item.findChildren<QToolButton *>())
            if (auto *a = qobject_cast<VyCommandAction *>(b->defaultAction()))
                buttons.insert(a->commandId(), b);
        // QMap returns its keys in ascending order, so the order in which the buttons were found
        // does not matter.
        QCOMPARE(buttons.keys(), QList<int>({100200, 100201, 100203, 100204}));
        // isVisibleTo answers for the item as parent, so the item itself never has to be shown.
        QCOMPARE(buttons[100200]->isVisibleTo(&item), showFirstLast);
        QCOMPARE(buttons[100204]->isVisibleTo(&item), showFirstLast);
        QVERIFY(buttons[100201]->isVisibleTo(&item));
        QCOMPARE(buttons[100204]->defaultAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+End")));
    }

    void valueChooserSendsOnlyItsKey()
    {
        // Puts a foreign key into the command's data beforehand. The run must nevertheless carry
        // "spacing" alone.
        m_root.setCommandCustomDataValue(204100, QStringLiteral("other"), 7);
        VyValueChooserCustomRibbonItem item(nullptr, 2, 204100, &m_root, QString(), QStringLiteral("Line spacing"),
                                            QString(), QStringLiteral("spacing"), 1.0, 2, {1.0, 1.5, 2.0}, true, true,
                                            0.5, 5.0, false, 4);
        QVERIFY(item.valueMenu());
        m_root.setCommandCustomDataValue(204100, QStringLiteral("spacing"), 1.5);
        QCOMPARE(item.valueMenu()->value(), 1.5);
        // The second argument is the one that is sent: the menu stands at 1.5 and the recorded run
        // holds 2.0.
        emit item.valueMenu()->sValueChoosen(1.5, 2.0);
        QCOMPARE(m_runs.size(), 1);
        QCOMPARE(m_runs.first().keys(), QStringList({QStringLiteral("spacing")}));
        QCOMPARE(m_runs.first().value(QStringLiteral("spacing")).toDouble(), 2.0);
    }

    void valueChooserWithoutCommandIsBare()
    {
        VyValueChooserCustomRibbonItem item(nullptr, 2, -1, &m_root, QString(), QString(), QString(),
                                            QStringLiteral("spacing"), 1.0, 2, {}, false, false, 0, 1, false, 4);
        QVERIFY(!item.valueMenu());
        QVERIFY(!item.defaultAction());
        // Without a command the item gets neither menu nor default action, and a direct call of
        // the slot must run nothing.
        item.onValueChoosen(1, 2);
        QVERIFY(m_runs.isEmpty());
    }

    void searchFieldOptionsAndReturn()
    {
        VySearchTextCustomRibbonToolButton search(nullptr, &m_root);
        QMenu *menu = search.optionsButton()->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 4);
        QAction *matchCase = menu->actions().at(1);
        const bool before = matchCase->isChecked();
        matchCase->toggle();
        // An item built after the toggle starts with the new state, so the option is kept outside
        // the single item.
        VySearchTextCustomRibbonToolButton later(nullptr, &m_root);
        QCOMPARE(later.optionsButton()->menu()->actions().at(1)->isChecked(), !before);
        // Toggling back restores the first item's option. The item already built keeps what it
        // read at construction.
        matchCase->toggle();
        QCOMPARE(later.optionsButton()->menu()->actions().at(1)->isChecked(), !before); // read once

        // Return runs "search next" even with an empty field.
        QTest::keyClick(search.searchLineEdit(), Qt::Key_Return);
        QCOMPARE(m_runs.size(), 1);
    }

    void searchFieldFocusAndClear()
    {
        QWidget window;
        auto *search = new VySearchTextCustomRibbonToolButton(&window, &m_root);
        auto *other = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus is parked on another field first, so that focusAndSelect really has to fetch it
        // and select the text.
        other->setFocus();
        search->searchLineEdit()->setText(QStringLiteral("needle"));
        search->focusAndSelect();
        // Retried for a while, because the focus change may take some time to arrive.
        QTRY_VERIFY(search->searchLineEdit()->hasFocus());
        QCOMPARE(search->searchLineEdit()->selectedText(), QStringLiteral("needle"));
        // Placing the cursor at 2 drops the selection. Had the second call selected everything
        // again, the cursor would stand at 6, the end of "needle".
        search->searchLineEdit()->setCursorPosition(2);
        search->focusAndSelect(); // already focused: cursor stays
        QCOMPARE(search->searchLineEdit()->cursorPosition(), 2);
        QCOMPARE(search->text(), QStringLiteral("needle"));
        search->clearAndFocus();
        QVERIFY(search->text().isEmpty());
        QVERIFY(search->searchLineEdit()->hasFocus());
    }
};

// Supplies main with the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstVyViewRibbonItems)
#include "tst_vyviewribbonitems.moc"
