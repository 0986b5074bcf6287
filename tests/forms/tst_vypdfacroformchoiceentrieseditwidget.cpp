// The choice entries editor: proposed names, single selection, sorting,
// deleting and the modal dialog's results.

#include "VyPDFAcroFormChoiceEntriesEditWidget.h"

#include "VyTestModalAnswers.h"

#include "VyPDFLibrary.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// "name[DS]" per row: D default, S selected.
QString describe(const QList<VyPDFChoiceEntry> &p_entries)
{
    // A default and selected entry "c" gives "cDS", and an empty list gives an empty string.
    // Export values are left out, so tests that care about them compare them separately.
    QStringList rows;
    for (const VyPDFChoiceEntry &e : p_entries)
        rows << e.text + (e.isDefault ? QStringLiteral("D") : QString())
                        + (e.isSelected ? QStringLiteral("S") : QString());
    return rows.join(QLatin1Char(','));
}

// Column 0 holds the default box and column 1 the selected box. The check box is a child of the
// cell's widget, not the cell widget itself. The result is null if the cell has no widget, and
// callers click it unchecked, so the row must exist.
QCheckBox *box(VyPDFAcroFormChoiceEntriesEditWidget &p_editor, int p_row, int p_column)
{
    QWidget *cell = p_editor.table()->cellWidget(p_row, p_column);
    return cell ? cell->findChild<QCheckBox *>() : nullptr;
}

} // namespace

class TstVyPDFAcroFormChoiceEntriesEditWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }

    // Add proposes the first free "EntryN", compared case-sensitively.
    void addProposesName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("added");
        QTest::newRow("empty") << QStringList {} << "Entry1";
        // Entry1 is taken, so the first free number is 2; the later Entry3 doesn't push the new
        // name to Entry4.
        QTest::newRow("gap") << QStringList {"Entry1", "Entry3"} << "Entry2";
        QTest::newRow("case") << QStringList {"entry1"} << "Entry1";
    }
    void addProposesName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, added);
        VyPDFAcroFormChoiceEntriesEditWidget editor(nullptr, false, false);
        for (const QString &name : names)
            editor.addEntryRow(false, false, name, QString());
        editor.on_addButton_clicked();
        // Sorting is off in this editor, so the added row is the last one.
        QCOMPARE(editor.entries().last().text, added);
        QCOMPARE(editor.entries().last().value, QString());
    }

    // With sorting, the new row goes to its place and renaming moves it.
    void sorted()
    {
        VyPDFAcroFormChoiceEntriesEditWidget editor(nullptr, false, true);
        editor.addEntryRow(false, true, QStringLiteral("F"), QStringLiteral("f"));
        // "Entry1" sorts before "F", so the new row lands at index 0 and becomes the current row.
        editor.on_addButton_clicked();
        QCOMPARE(describe(editor.entries()), QStringLiteral("Entry1,FS"));
        QCOMPARE(editor.table()->currentRow(), 0);
        // The export value has to be set before the name. Renaming to "Z" moves the row to index 1
        // at once, and a later write to row 0 would hit "F" instead.
        editor.table()->item(0, 3)->setText(QStringLiteral("x"));
        editor.table()->item(0, 2)->setText(QStringLiteral("Z"));
        QCOMPARE(describe(editor.entries()), QStringLiteral("FS,Z"));
        // The check boxes and the export value moved with their rows.
        QCOMPARE(editor.entries().at(0).value, QStringLiteral("f"));
        QCOMPARE(editor.entries().at(1).value, QStringLiteral("x"));
    }

    // Without multiple selection a checked box clears its column elsewhere;
    // the other column and unchecking leave the rest alone.
    void singleSelection_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("after");
        // The rows start as aD, bS, cS and the default box of c is clicked. With single selection
        // a loses its D, but b and c both keep their S: only the clicked column is cleared, and
        // adding rows doesn't enforce the limit.
        QTest::newRow("single") << false << "a,bS,cDS";
        QTest::newRow("multiple") << true << "aD,bS,cDS";
    }
    void singleSelection()
    {
        QFETCH(bool, multiple);
        QFETCH(QString, after);
        VyPDFAcroFormChoiceEntriesEditWidget editor(nullptr, multiple, false);
        editor.addEntryRow(true, false, QStringLiteral("a"), QString());
        editor.addEntryRow(false, true, QStringLiteral("b"), QString());
        editor.addEntryRow(false, true, QStringLiteral("c"), QString());
        box(editor, 2, 0)->click();
        QCOMPARE(describe(editor.entries()), after);
        // Unchecks and checks the box again, which must end in the same state as the first click.
        box(editor, 2, 0)->click();
        box(editor, 2, 0)->click();
        QCOMPARE(describe(editor.entries()), after);
    }

    // Delete removes the rows of the selected items, each once; only items
    // enable it.
    void deleteRows()
    {
        VyPDFAcroFormChoiceEntriesEditWidget editor(nullptr, false, false);
        for (const char *name : {"a", "b", "c", "d"})
            editor.addEntryRow(false, false, QLatin1String(name), QString());
        editor.table()->clearSelection();
        QVERIFY(!editor.deleteButton()->isEnabled());
        // Row 1 is selected through two items and row 3 through one. If row 1 were removed once
        // per item, c would move up into its place and be lost too, leaving "a" instead of "a,c".
        editor.table()->item(1, 2)->setSelected(true);
        editor.table()->item(1, 3)->setSelected(true);
        editor.table()->item(3, 3)->setSelected(true);
        QVERIFY(editor.deleteButton()->isEnabled());
        editor.on_deleteButton_clicked();
        QCOMPARE(describe(editor.entries()), QStringLiteral("a,c"));
    }

    // The dialog: OK returns the rows (an empty table gives an empty list),
    // Cancel nothing, and the caller's list never changes.
    void dialog_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("empty");
        QTest::newRow("ok") << true << false;
        QTest::newRow("ok empty") << true << true;
        QTest::newRow("cancel") << false << false;
    }
    void dialog()
    {
        QFETCH(bool, ok);
        QFETCH(bool, empty);
        const QList<VyPDFChoiceEntry> given =
                empty ? QList<VyPDFChoiceEntry> {} : QList<VyPDFChoiceEntry> {{true, false, "one", "1"}};
        // Starts as true so that the check for false below also proves that the handler ran.
        bool deleteEnabled = true;
        // Set up before editEntries(), which returns only after the dialog has closed. That is
        // also why the handler can hold deleteEnabled by reference.
        vyWhenOpen<VyPDFAcroFormChoiceEntriesEditWidget>(
                vyOpenWindowContent<VyPDFAcroFormChoiceEntriesEditWidget>,
                [ok, &deleteEnabled](VyPDFAcroFormChoiceEntriesEditWidget *p_editor) {
                    deleteEnabled = p_editor->deleteButton()->isEnabled();
                    // A row is added in the cancel case too, so there is a change to discard.
                    p_editor->on_addButton_clicked();
                    if (ok)
                        p_editor->on_applyButton_clicked();
                    else
                        p_editor->on_discardButton_clicked();
                });
        bool cancelled = !ok;
        const QList<VyPDFChoiceEntry> result =
                VyPDFAcroFormChoiceEntriesEditWidget::editEntries(nullptr, given, false, false, &cancelled);
        QVERIFY(!deleteEnabled);
        QCOMPARE(cancelled, !ok);
        // Starting from "oneD", OK gives "oneD,Entry1"; starting from nothing it gives "Entry1".
        // Cancel gives an empty list even though the caller passed an entry.
        QCOMPARE(describe(result), ok ? (empty ? QStringLiteral("Entry1") : QStringLiteral("oneD,Entry1")) : QString());
        QCOMPARE(describe(given), empty ? QString() : QStringLiteral("oneD"));
    }
};

// Creates the application object that widgets need before running the tests. The .moc include that
// follows is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstVyPDFAcroFormChoiceEntriesEditWidget)
#include "tst_vypdfacroformchoiceentrieseditwidget.moc"
