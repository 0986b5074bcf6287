// The split and merge tool: planning outputs (names, links, splits, edits),
// their qpdf arguments, runs through a stand-in qpdf (statuses, cancelling,
// passwords) and through Debian's qpdf on corpus files.
#include "QPDFToolTestUtil.h"
#include "VyCustomTitlebarWindow.h"
#include "VyPDFSplitterMergerWidget.h"
#include "VyPageRangeSelection.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace QPDFToolTest;
using Tool = VyPDFSplitterMergerWidget;

namespace {

// The tests reach the tool's widgets through child() by name strings such as this one, so a widget
// renamed in the tool needs the same change here.
QListWidget *inputs(Tool *p_tool)
{
    return child<QListWidget>(p_tool, "inputListWidget");
}

QTreeWidget *outputs(Tool *p_tool)
{
    return child<QTreeWidget>(p_tool, "outputTreeWidget");
}

// A disabled button fails the check just like a missing one, and the failure shows the button's
// name. QVERIFY2 leaves this helper but not the test that called it, so the test goes on with its
// next line.
void click(Tool *p_tool, const char *p_button)
{
    QAbstractButton *button = child<QAbstractButton>(p_tool, p_button);
    QVERIFY2(button && button->isEnabled(), p_button);
    button->click();
}

// The answer to the file dialog is set up before the click, because the click is what opens the
// dialog.
void addInputs(Tool *p_tool, const QStringList &p_paths)
{
    answerFileDialog(p_paths);
    click(p_tool, "addInputButton");
}

// Replaces the selection rather than adding to it. The rows must exist, since item() returns null
// for a row out of range and the result is used unchecked.
void selectInputs(Tool *p_tool, const QList<int> &p_rows)
{
    inputs(p_tool)->clearSelection();
    for (int row : p_rows)
        inputs(p_tool)->item(row)->setSelected(true);
}

// Output names with their linked inputs and selections:
// "merged.pdf: a.pdf 1-e, b.pdf 1-e".
QStringList plan(Tool *p_tool)
{
    // Built from the texts of columns 0 and 1, not from the data roles. An output without links
    // gives its name, a colon and a trailing space, as in "merged_3.pdf: ".
    QStringList lines;
    for (int i = 0; i < outputs(p_tool)->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *output = outputs(p_tool)->topLevelItem(i);
        QStringList links;
        for (int j = 0; j < output->childCount(); ++j)
            links << output->child(j)->text(0) + ' ' + output->child(j)->text(1);
        lines << output->text(0) + ": " + links.join(", ");
    }
    return lines;
}

// The state is kept as item data in column 0. It comes back as an int, so tests cast the enum
// value where QCOMPARE would otherwise see two different types.
int stateOf(Tool *p_tool, int p_row)
{
    return outputs(p_tool)->topLevelItem(p_row)->data(0, Tool::StateRole).toInt();
}

// The message for an output hangs on column 1; the tooltip of column 0 shows the path instead.
QString statusTip(Tool *p_tool, int p_row)
{
    return outputs(p_tool)->topLevelItem(p_row)->toolTip(1);
}

// Links inputs p_rows to a new output at p_path (added through the dialog).
QTreeWidgetItem *addOutput(Tool *p_tool, const QString &p_path)
{
    // Nothing is linked here; link() does that in a second step. The path has to pass the tool's
    // checks for a new row to appear.
    answerFileDialog({p_path});
    click(p_tool, "addOutputButton");
    QTreeWidget *tree = outputs(p_tool);
    // New outputs are appended, so the last row is the new one if the path was accepted. After a
    // refusal this is the row that was last before, or null in an empty tree, so callers that
    // expect a refusal ignore the result.
    return tree->topLevelItemCount() ? tree->topLevelItem(tree->topLevelItemCount() - 1) : nullptr;
}

// Makes p_output the sole selected output before the click. With no output selected the same
// button would create a new merged output instead of adding the inputs to this one.
void link(Tool *p_tool, QTreeWidgetItem *p_output, const QList<int> &p_rows)
{
    selectInputs(p_tool, p_rows);
    outputs(p_tool)->clearSelection();
    p_output->setSelected(true);
    click(p_tool, "refInputButton");
}

// Clicks start and keeps the event loop turning until the run is finished, for up to 60 seconds.
// Finished says nothing about success, so callers check the state of the rows afterwards.
void process(Tool *p_tool)
{
    click(p_tool, "startButton");
    QTRY_COMPARE_WITH_TIMEOUT(p_tool->runState(), Tool::Finished, 60000);
}

// Every expected argument list starts with these three. passwordsOnlyInArgumentFiles() skips them
// by count with mid(3, 3), so a change in their number has to be carried over there.
const QStringList LeadingArguments {"--compress-streams=n", "--preserve-unreferenced-resources", "--progress"};

} // namespace

// Qt Test runs the private slots in the order of their declaration. initTestCase() comes once at
// the start, init() before each test function and each data row, and the slot ending in _data
// supplies the rows for its namesake.
class TestSplitterMerger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void outputFileNames_data();
    void outputFileNames();
    void mergedOutputs();
    void splitIntoGroups();
    void addingAndRenamingOutputs();
    void pageSelectionsAndArguments();
    void outputFoldersAndEditing();
    void duplicateInputs();
    void processingStates();
    void cancelDuringSlowOutput();
    void passwordsOnlyInArgumentFiles();
    void missingQpdf();
    void damagedInputWarns();
    void corpusSplitAndMerge();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeQpdf> m_fake;
    std::unique_ptr<ScopedPath> m_path;
};

void TestSplitterMerger::initTestCase()
{
    realQpdf(); // found before any test changes PATH
}

void TestSplitterMerger::init()
{
    // A new folder for each test keeps planned names predictable: a merged.pdf left by an earlier
    // test would turn the next one into merged_1.pdf.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Most tests plan with the stand-in; the corpus test puts Debian's back.
    m_path.reset();
    m_fake = std::make_unique<FakeQpdf>();
    // make_unique builds the new object before the assignment destroys the old one. Without the
    // reset above, the old ScopedPath would therefore end after the new one had begun.
    m_path = std::make_unique<ScopedPath>(m_fake->folder());
}

void TestSplitterMerger::outputFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("underscore and dots") << "a_b.c.pdf" << true;
    QTest::newRow("letters beyond ASCII") << "Übersicht2.pdf" << true;
    // The dash is refused for names given by the user, although the tool's own split names such as
    // report_p1-3.pdf contain one.
    QTest::newRow("dash") << "a-b.pdf" << false;
    QTest::newRow("space") << "my report.pdf" << false;
    QTest::newRow("bracket") << "a(1).pdf" << false;
    QTest::newRow("slash") << "a/b.pdf" << false;
    // Dots are allowed within a name, so the two names made of nothing but dots need a rule of
    // their own.
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
}

void TestSplitterMerger::outputFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(Tool::isValidOutputFileName(name), valid);
}

// The reference button has two effects: with no output selected it creates one from the selected
// inputs, otherwise it adds the inputs to the selected outputs.
void TestSplitterMerger::mergedOutputs()
{
    Tool tool;
    tool.show();
    addInputs(&tool, {writePdf(m_dir->filePath("a.pdf")), writePdf(m_dir->filePath("b.pdf"))});
    QCOMPARE(inputs(&tool)->count(), 2);
    QCOMPARE(inputs(&tool)->item(0)->text(), QStringLiteral("a.pdf  [3 Page(s)]"));

    selectInputs(&tool, {0, 1});
    click(&tool, "refInputButton");
    // Whatever the first click left selected is cleared, so that the second click creates an
    // output instead of extending the first.
    outputs(&tool)->clearSelection();
    selectInputs(&tool, {1});
    click(&tool, "refInputButton");
    // The second name gets the suffix _1 although nothing has been written yet: names planned in
    // the list count as taken too.
    QCOMPARE(plan(&tool), (QStringList {"merged.pdf: a.pdf 1-e, b.pdf 1-e", "merged_1.pdf: b.pdf 1-e"}));
    QCOMPARE(outputs(&tool)->topLevelItem(0)->data(0, Tool::PathRole).toString(), m_dir->filePath("merged.pdf"));

    // An output and one of its links selected: the inputs go in once.
    outputs(&tool)->clearSelection();
    outputs(&tool)->topLevelItem(1)->setSelected(true);
    outputs(&tool)->topLevelItem(1)->child(0)->setSelected(true);
    selectInputs(&tool, {0});
    click(&tool, "refInputButton");
    // a.pdf goes behind the existing link, so the order of linking decides the order of the pages,
    // not the order in the input list.
    QCOMPARE(plan(&tool).at(1), QStringLiteral("merged_1.pdf: b.pdf 1-e, a.pdf 1-e"));

    // A name taken on disk is passed over.
    writePdf(m_dir->filePath("merged_2.pdf"), 1);
    outputs(&tool)->clearSelection();
    click(&tool, "refInputButton");
    // merged.pdf and merged_1.pdf are taken by the list and merged_2.pdf by the disk, which leaves
    // merged_3.pdf. The input selection from the step before still holds, hence the link to a.pdf.
    QCOMPARE(plan(&tool).at(2), QStringLiteral("merged_3.pdf: a.pdf 1-e"));

    // Removing an input removes its links everywhere but keeps the outputs.
    selectInputs(&tool, {0});
    click(&tool, "removeInputButton");
    QCOMPARE(plan(&tool), (QStringList {"merged.pdf: b.pdf 1-e", "merged_1.pdf: b.pdf 1-e", "merged_3.pdf: "}));
}

void TestSplitterMerger::splitIntoGroups()
{
    // Matches the seven pages of report.pdf written below; the groups expected at the end are
    // worked out from this number.
    ScopedEnv pages("FAKE_PAGES", "7");
    Tool tool;
    tool.show();
    // Occupies the name that the first group would get.
    writePdf(m_dir->filePath("report_p1-3.pdf"), 1);
    addInputs(&tool, {writePdf(m_dir->filePath("report.pdf"), 7)});
    selectInputs(&tool, {0});
    // A group size that is no positive number is refused and asked again.
    vyWhenOpen<VyMessageInputBox>([] { return visibleTopLevel<VyMessageInputBox>(); },
                                  [](VyMessageInputBox *box) {
                                      // The prompt opens with a group size of 1 filled in.
                                      QCOMPARE(box->lineEdit()->text(), QStringLiteral("1"));
                                      vyAnswerMessageBox(
                                              QStringLiteral("Invalid group size entered. Please enter a positive "
                                                             "integer, greater equals 1."),
                                              VyMessageBox::Ok, [] {
                                                  // The second prompt has the same type as the first,
                                                  // and prompts are looked up by type. Its handler is
                                                  // therefore set up while the message is being
                                                  // answered, not at the start, where two handlers
                                                  // would look for the same kind of window.
                                                  vyWhenOpen<VyMessageInputBox>(
                                                          [] { return visibleTopLevel<VyMessageInputBox>(); },
                                                          [](VyMessageInputBox *again) {
                                                              again->lineEdit()->setText(QStringLiteral("3"));
                                                              again->onOkButtonClicked();
                                                          });
                                              });
                                      // Zero is the largest whole number that is refused. The
                                      // answer to the message is already set up, since accepting
                                      // the prompt is what brings the message.
                                      box->lineEdit()->setText(QStringLiteral("0"));
                                      box->onOkButtonClicked();
                                  });
    click(&tool, "splitButton");
    // Seven pages in groups of 3 give 1-3, 4-6 and a remainder of one page, written as 7 and not
    // as 7-7. The taken name puts a counter before the page part, giving report_1_p1-3.pdf, and
    // the other two names stay without one.
    QCOMPARE(plan(&tool), (QStringList {"report_1_p1-3.pdf: report.pdf 1-3", "report_p4-6.pdf: report.pdf 4-6",
                                        "report_p7.pdf: report.pdf 7"}));
}

void TestSplitterMerger::addingAndRenamingOutputs()
{
    Tool tool;
    tool.show();
    QTreeWidgetItem *output = addOutput(&tool, m_dir->filePath("a_b.c.pdf"));
    // Adding an output links no input to it.
    QCOMPARE(plan(&tool), QStringList {"a_b.c.pdf: "});

    const QString invalid = QStringLiteral("The choosen output filename is invalid.");
    vyAnswerMessageBox(invalid, VyMessageBox::Ok);
    addOutput(&tool, m_dir->filePath("a-b.pdf"));
    vyAnswerMessageBox(QStringLiteral("The choosen output file already exist in the list."), VyMessageBox::Ok);
    // Differs from a_b.c.pdf in case alone and is still refused as listed, so output names are
    // compared without regard to case. Inputs are treated differently, see duplicateInputs().
    addOutput(&tool, m_dir->filePath("A_B.C.pdf"));
    writePdf(m_dir->filePath("there.pdf"), 1);
    vyAnswerMessageBox(QStringLiteral("The choosen output file already exist."), VyMessageBox::Ok);
    addOutput(&tool, m_dir->filePath("there.pdf"));
    // None of the three refused paths left a row behind.
    QCOMPARE(outputs(&tool)->topLevelItemCount(), 1);

    // Renaming: refused names come back, an accepted one moves the path.
    for (const QString &name : {QStringLiteral("report_p1-4.pdf"), QStringLiteral("report")}) {
        // The first name fails for its dash. The second has nothing but permitted letters and
        // lacks the .pdf ending.
        vyAnswerMessageBox(invalid, VyMessageBox::Ok);
        // Setting the text stands for a finished edit in the cell. The tool reacts within the
        // call, so the old name can be expected back right afterwards.
        output->setText(0, name);
        QCOMPARE(output->text(0), QStringLiteral("a_b.c.pdf"));
    }
    vyAnswerMessageBox(QStringLiteral("The choosen output file already exist."), VyMessageBox::Ok);
    output->setText(0, QStringLiteral("there.pdf"));
    QCOMPARE(output->text(0), QStringLiteral("a_b.c.pdf"));
    output->setText(0, QStringLiteral("report_part1.pdf"));
    // The path is kept apart from the visible name. Path role, file name role and tooltip have to
    // move together, or the output would be written under a name the user no longer sees.
    QCOMPARE(output->data(0, Tool::PathRole).toString(), m_dir->filePath("report_part1.pdf"));
    QCOMPARE(output->data(0, Tool::FileNameRole).toString(), QStringLiteral("report_part1.pdf"));
    QVERIFY(output->toolTip(0).contains(m_dir->filePath("report_part1.pdf")));
    QVERIFY(!vyOpenMessageBox());
}

void TestSplitterMerger::pageSelectionsAndArguments()
{
    Tool tool;
    tool.show();
    const QString a = writePdf(m_dir->filePath("a.pdf"));
    const QString locked = writePdf(m_dir->filePath("locked.pdf"));
    // Found by the file name in its text, which proves that the password is asked for locked.pdf
    // and not for a.pdf. It has to be set up before the inputs are added, because adding them
    // brings the prompt.
    vyWhenOpen<VyMessageInputBox>([] { return promptContaining(QStringLiteral("locked.pdf")); },
                                  [](VyMessageInputBox *box) {
                                      box->lineEdit()->setText(QStringLiteral("secret"));
                                      box->onOkButtonClicked();
                                  });
    addInputs(&tool, {a, locked});
    QCOMPARE(inputs(&tool)->count(), 2);
    selectInputs(&tool, {0});
    click(&tool, "refInputButton");
    QTreeWidgetItem *output = outputs(&tool)->topLevelItem(0);
    // The same input may be linked to one output more than once, and each link keeps a page
    // selection of its own.
    link(&tool, output, {0});
    output->child(0)->setText(1, QStringLiteral("2"));
    output->child(1)->setText(1, QStringLiteral("2"));
    const QString target = m_dir->filePath("target.pdf");
    // The first input is also qpdf's main input, and inside --pages a dot stands for it. The
    // second link to the same file is written with its path.
    QCOMPARE(tool.outputArguments(output, target),
             (LeadingArguments + QStringList {a, "--pages", ".", "2", a, "2", "--", target}));

    // Refused selections come back; out-of-range pages are accepted and
    // contribute nothing.
    vyAnswerMessageBox(QStringLiteral("The entered page range for the output file is invalid."), VyMessageBox::Ok);
    // Pages count from 1, so 0 is an invalid range and not merely one outside the document.
    output->child(0)->setText(1, QStringLiteral("0"));
    QCOMPARE(output->child(0)->text(1), QStringLiteral("2"));
    vyAnswerMessageBox(QStringLiteral("The entered page range selects more than 100000 pages."), VyMessageBox::Ok);
    // Three pages repeated 2000000000 times make 6000000000, more than a 32-bit int can hold, so
    // the limit has to be applied without overflowing on the way.
    output->child(0)->setText(1, QStringLiteral("1-e*2000000000"));
    QCOMPARE(output->child(0)->data(0, Tool::PageSelectionRole).toString(), QStringLiteral("2"));
    output->child(0)->setText(1, QStringLiteral("50"));
    // The first link asks for page 50 of 3 and drops out. The second link then takes its place as
    // the main input, so its path turns into the dot.
    QCOMPARE(tool.outputArguments(output, target),
             (LeadingArguments + QStringList {a, "--pages", ".", "2", "--", target}));
    output->child(1)->setText(1, QStringLiteral("r5"));
    // r5 is the fifth page from the end, which three pages do not have. Now neither link gives a
    // page, and an empty list says that there is nothing to run.
    QVERIFY(tool.outputArguments(output, target).isEmpty());

    // A protected input carries its password right behind its path.
    output->child(1)->setText(1, QStringLiteral("e-1"));
    link(&tool, output, {1});
    output->child(2)->setText(1, QStringLiteral("2-3"));
    // The first link still asks for page 50 and is left out. In the second, e-1 is written out as
    // 3-1, with e replaced by the page count and the backward order kept.
    QCOMPARE(tool.outputArguments(output, target),
             (LeadingArguments
              + QStringList {a, "--pages", ".", "3-1", locked, "--password=secret", "2-3", "--", target}));
    // Many pages over several links are refused as a whole.
    for (int i = 0; i < 3; ++i)
        output->child(i)->setData(0, Tool::PageSelectionRole, QStringLiteral("1-e*20000"));
    // Three pages times 20000 are 60000 for a link, under the limit of 100000, but the two links
    // to a.pdf alone add up to 120000. An empty list can also mean that no pages are selected, so
    // the flag tells the two cases apart.
    bool tooMany = false;
    QVERIFY(tool.outputArguments(output, target, &tooMany).isEmpty());
    QVERIFY(tooMany);
}

// Answers the next folder dialog with p_folder typed into it.
void answerFolderDialog(const QString &p_folder)
{
    // The handler runs after this function has returned, so it captures the folder by value.
    vyWhenOpen<QFileDialog>([] { return visibleTopLevel<QFileDialog>(); },
                            [p_folder](QFileDialog *dialog) {
                                // fileNameEdit is the name field inside Qt's own file dialog. A
                                // native dialog of the platform has no such child.
                                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                                QVERIFY(edit);
                                edit->setText(p_folder);
                                QTest::keyClick(edit, Qt::Key_Return);
                            });
}

void TestSplitterMerger::outputFoldersAndEditing()
{
    Tool tool;
    tool.show();
    addInputs(&tool, {writePdf(m_dir->filePath("a.pdf"))});
    QDir root(m_dir->path());
    for (const char *folder : {"taken", "listed", "free"})
        QVERIFY(root.mkpath(QLatin1String(folder)));
    // Three folders for three cases: in taken the name exists on disk, in listed it is merely
    // planned by the second output below, and in free neither is true.
    writePdf(root.filePath("taken/x.pdf"), 1);
    QTreeWidgetItem *output = addOutput(&tool, root.filePath("x.pdf"));
    addOutput(&tool, root.filePath("listed/x.pdf"));
    link(&tool, output, {0});
    QTreeWidgetItem *linked = output->child(0);
    QTreeWidget *tree = outputs(&tool);

    // Moving an output to another folder: refused where the name is taken on
    // disk or in the list; the right click on its name does the same.
    const QString failed = QStringLiteral("Failed to set a new output directory.\n\n");
    // Two answers are set up in a row because one click brings both windows: first the folder
    // dialog, then the refusal.
    answerFolderDialog(root.filePath("taken"));
    vyAnswerMessageBox(failed + "With the new output directory the choosen output file already exist.",
                       VyMessageBox::Ok);
    tree->clearSelection();
    output->setSelected(true);
    click(&tool, "changeDirectoryButton");
    answerFolderDialog(root.filePath("listed"));
    vyAnswerMessageBox(failed + "With the new output directory the choosen output file already exist in the list.",
                       VyMessageBox::Ok);
    click(&tool, "changeDirectoryButton");
    // Neither refusal moved the output. Its selection also survived the first one, since the
    // second click needed no new selection.
    QCOMPARE(output->data(0, Tool::PathRole).toString(), root.filePath("x.pdf"));
    answerFolderDialog(root.filePath("free"));
    // The rectangle of an item is that of column 0, so its centre lies on the output's name.
    emit tree->customContextMenuRequested(tree->visualItemRect(output).center());
    QTRY_COMPARE(output->data(0, Tool::PathRole).toString(), root.filePath("free/x.pdf"));
    QCOMPARE(output->text(0), QStringLiteral("x.pdf"));
    QVERIFY(output->toolTip(0).contains(root.filePath("free/x.pdf")));
    QVERIFY(!vyOpenMessageBox());

    // The right click on a page selection explains the syntax.
    const int selectionX = tree->header()->sectionViewportPosition(1) + 2;
    vyAnswerMessageBox(VyPageRangeSelection::helpText(), VyMessageBox::Ok);
    // The item's rectangle covers column 0 only, so the x position comes from the header, two
    // pixels inside column 1, and just the height is taken from the link's row.
    emit tree->customContextMenuRequested(QPoint(selectionX, tree->visualItemRect(linked).center().y()));
    QVERIFY(!vyOpenMessageBox());

    // Only an output's name and a link's page selection open an editor.
    const QList<QPair<QTreeWidgetItem *, int>> cells {{output, 0}, {output, 1}, {linked, 0}, {linked, 1}};
    for (const auto &cell : cells) {
        tree->editItem(cell.first, cell.second);
        auto *editor = tree->viewport()->findChild<QLineEdit *>();
        // Of the four cells, the output opens an editor in column 0 and the link in column 1; the
        // other two must open none.
        QCOMPARE(editor != nullptr, cell.first == output ? cell.second == 0 : cell.second == 1);
        if (editor)
            QTest::keyClick(editor, Qt::Key_Escape);
        // The view removes a closed editor later, from the event loop. Without this wait the next
        // round could find the old editor and take it for its own.
        QTRY_VERIFY(!tree->viewport()->findChild<QLineEdit *>());
    }

    // The pencil marks the editable cell under the pointer and goes with it;
    // a hovered link that is removed leaves nothing behind.
    emit tree->itemEntered(linked, 1);
    QVERIFY(!linked->icon(1).isNull());
    emit tree->itemEntered(output, 1);
    // The output's status column is not editable, so entering it clears the pencil from the link
    // and sets none.
    QVERIFY(linked->icon(1).isNull() && output->icon(1).isNull());
    emit tree->itemEntered(linked, 1);
    selectInputs(&tool, {0});
    click(&tool, "removeInputButton");
    QCOMPARE(output->childCount(), 0);
    // The cell hovered last belonged to the link that has just been removed. Entering another cell
    // is the moment when the tool would clear the old icon, so it must not reach for the removed
    // item. The variable linked must not be used from here on either.
    emit tree->itemEntered(output, 0);
    QVERIFY(!output->icon(0).isNull());
}

void TestSplitterMerger::duplicateInputs()
{
    Tool tool;
    tool.show();
    const QString a = writePdf(m_dir->filePath("a.pdf"));
    // On Unix this makes a symbolic link, a second path that leads to the same file.
    QVERIFY(QFile::link(a, m_dir->filePath("link.pdf")));
    // A name differing in case is another file here.
    addInputs(&tool, {a, writePdf(m_dir->filePath("A.pdf"))});
    // Holds on a file system that tells upper from lower case; otherwise both names would mean one
    // file.
    QCOMPARE(inputs(&tool)->count(), 2);
    // Another way to the same file is the same input.
    vyAnswerMessageBox(QStringLiteral("All choosen input files already exist in the list and were skipped."),
                       VyMessageBox::Ok);
    // Recognised as a.pdf although the path is new, so inputs are compared by the file they lead
    // to and not by their path text.
    addInputs(&tool, {m_dir->filePath("link.pdf")});
    QFile junk(m_dir->filePath("junk.pdf"));
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("no PDF") > 0);
    junk.close();
    ScopedEnv pages("FAKE_PAGES", "0"); // the stand-in's way of refusing a file
    vyAnswerMessageBox(
            QStringLiteral("Some choosen input files already exist in the list and were skipped.\n\n"
                           "The following files could not be opened and verified and were not added to the input "
                           "list:\n\n")
                    + junk.fileName() + "\n\nThere can be different reasons",
            VyMessageBox::Ok, nullptr, true);
    // One file is a duplicate and the other is refused, and a single message reports both.
    addInputs(&tool, {a, junk.fileName()});
    QCOMPARE(inputs(&tool)->count(), 2);
}

void TestSplitterMerger::processingStates()
{
    Tool tool;
    tool.show();
    addInputs(&tool, {writePdf(m_dir->filePath("a.pdf"))});
    // Outputs: one on disk already, one empty, one without pages, two to write.
    QTreeWidgetItem *first = addOutput(&tool, m_dir->filePath("first.pdf"));
    link(&tool, first, {0});
    // Written after the output was added, since addOutput() would be refused for a name that
    // exists on disk. The clash therefore comes to light at processing time.
    writePdf(m_dir->filePath("first.pdf"), 1);
    addOutput(&tool, m_dir->filePath("empty.pdf"));
    QTreeWidgetItem *none = addOutput(&tool, m_dir->filePath("none.pdf"));
    link(&tool, none, {0});
    none->child(0)->setText(1, QStringLiteral("50"));
    link(&tool, addOutput(&tool, m_dir->filePath("one.pdf")), {0});
    link(&tool, addOutput(&tool, m_dir->filePath("two.pdf")), {0});

    // qpdf exits with 3 when it has written its output but met warnings. It is set after the input
    // was added, so it applies to the processing runs.
    ScopedEnv code("FAKE_EXIT", "3");
    process(&tool);
    // In the order of the rows. An existing target counts as failed, while an output without links
    // or without valid pages is skipped.
    const QList<int> states {VyQPDFEntryFailed, VyQPDFEntrySkipped, VyQPDFEntrySkipped, VyQPDFEntryDoneWithWarning,
                             VyQPDFEntryDoneWithWarning};
    const QStringList tips {"File already exists.", "Nothing added as content.",
                            "No pages selected or page selection is out of range.", "qpdf: fake message for exit 3",
                            "qpdf: fake message for exit 3"};
    for (int i = 0; i < states.size(); ++i) {
        QCOMPARE(stateOf(&tool, i), states.at(i));
        QCOMPARE(statusTip(&tool, i), tips.at(i));
    }
    // The bar counts the two outputs that are handed to qpdf, not the five rows.
    QCOMPARE(child<QProgressBar>(&tool, "progressBar")->maximum(), 2);
    QCOMPARE(child<QLabel>(&tool, "statusIconLabel")->property("pixmapPath").toString(),
             QStringLiteral(":img/misc/success_warning_24x24.png"));
    QCOMPARE(readAll(m_dir->filePath("one.pdf")), QByteArray("%PDF-1.4 fake output\n"));
    QCOMPARE(readAll(m_dir->filePath("first.pdf")).left(7), QByteArray("%PDF-1.")); // untouched
    // The failed and the skipped rows did not reach qpdf at all.
    QCOMPARE(m_fake->outputRuns().size(), 2);

    // Reset keeping the unsuccessful ones: their status goes.
    answerChoice(1);
    // The two outputs done with a warning count as successful and leave the list. The other three
    // stay with their links and page selections.
    click(&tool, "restartButton");
    QCOMPARE(tool.runState(), Tool::Editing);
    QCOMPARE(plan(&tool), (QStringList {"first.pdf: a.pdf 1-e", "empty.pdf: ", "none.pdf: a.pdf 50"}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(stateOf(&tool, i), int(VyQPDFEntryNone));
        QVERIFY(outputs(&tool)->topLevelItem(i)->text(1).isEmpty());
    }
}

void TestSplitterMerger::cancelDuringSlowOutput()
{
    // Makes the run that reads slow.pdf last long enough to be caught in the middle.
    ScopedEnv slow("FAKE_SLOW", "slow.pdf");
    const QStringList files {writePdf(m_dir->filePath("fast.pdf")), writePdf(m_dir->filePath("slow.pdf"))};
    // Checks that fail inside the callbacks leave just the callback. This flag is set on the last
    // line there, so a callback that stopped early or did not run still fails the test.
    bool checked = false;
    // Set up before openModal(), which returns after the window has closed. That also keeps the
    // local variables captured by reference alive while the callback runs.
    vyWhenOpen<Tool>(vyOpenWindowContent<Tool>, [&](Tool *opened) {
        checkThenClose<Tool>(opened, [&](Tool *tool) {
            QWidget *window = tool->window();
            addInputs(tool, files);
            for (const char *name : {"one.pdf", "two.pdf", "three.pdf"})
                link(tool, addOutput(tool, m_dir->filePath(QLatin1String(name))),
                     {QLatin1String(name) == QLatin1String("two.pdf") ? 1 : 0});
            click(tool, "startButton");
            // These three waits pin down the moment: the first output is written, a working file
            // lies in the folder and the second output is being processed. Cancelling earlier
            // could give other states than those checked below.
            QTRY_VERIFY(QFile::exists(m_dir->filePath("one.pdf")));
            QTRY_VERIFY(filesIn(m_dir->path()).join(' ').contains("LumenorPDF."));
            QTRY_COMPARE(stateOf(tool, 1), int(VyQPDFEntryProcessing));
            // Closing the window is refused while a run is going on; the user has to cancel first.
            window->close();
            QVERIFY(window->isVisible());
            click(tool, "cancelButton");
            QTRY_COMPARE(tool->runState(), Tool::Finished);
            QCOMPARE(stateOf(tool, 0), int(VyQPDFEntryDone));
            // The running output and the one still waiting are both marked as cancelled, while the
            // finished one keeps its state and its file.
            QCOMPARE(stateOf(tool, 1), int(VyQPDFEntryCanceled));
            QCOMPARE(stateOf(tool, 2), int(VyQPDFEntryCanceled));
            QCOMPARE(statusTip(tool, 2), QStringLiteral("Task canceled"));
            // Neither a partial two.pdf nor the working file may remain.
            QCOMPARE(filesIn(m_dir->path()), (QStringList {"fast.pdf", "one.pdf", "slow.pdf"}));
            checked = true;
        });
    });
    Tool::openModal(nullptr);
    QVERIFY(checked);
    QVERIFY(!vyOpenWindowContent<Tool>());
}

void TestSplitterMerger::passwordsOnlyInArgumentFiles()
{
    Tool tool;
    tool.show();
    const QString locked = writePdf(m_dir->filePath("locked.pdf"));
    vyWhenOpen<VyMessageInputBox>([] { return promptContaining(QStringLiteral("locked.pdf")); },
                                  [](VyMessageInputBox *box) {
                                      box->lineEdit()->setText(QStringLiteral("secret"));
                                      box->onOkButtonClicked();
                                  });
    addInputs(&tool, {locked});
    selectInputs(&tool, {0});
    click(&tool, "refInputButton");
    process(&tool);
    QCOMPARE(stateOf(&tool, 0), int(VyQPDFEntryDone));
    // The password must not show up in the recorded command lines, though the arguments checked
    // below contain it. It reaches qpdf through an argument file, since command lines can be read
    // by other processes.
    QVERIFY(!m_fake->commandLines().contains("secret"));
    const QList<QStringList> runs = m_fake->outputRuns();
    QCOMPARE(runs.size(), 1);
    // Skips the three leading arguments. The password of the main input stands directly behind its
    // path and before --pages.
    QCOMPARE(runs.first().mid(3, 3), (QStringList {locked, "--password=secret", "--pages"}));
}

void TestSplitterMerger::missingQpdf()
{
    ScopedPath path(m_dir->path());
    vyAnswerMessageBox(QStringLiteral("Unable to run 'Split & Merge Tool'. Missing dependency. (1)"), VyMessageBox::Ok);
    Tool::openModal(nullptr);
    QVERIFY(!vyOpenWindowContent<Tool>());
}

void TestSplitterMerger::damagedInputWarns()
{
    if (realQpdf().isEmpty())
        QSKIP("qpdf is not installed");
    // Has to come before the tool is used, so that the real qpdf also examines the input.
    m_path.reset(); // Debian's qpdf
    VyTestPdfWriter damaged = pagesPdf(4);
    // Without a cross-reference table qpdf rebuilds the object list by scanning the file and warns
    // about it, which makes a harmless source of real warnings.
    damaged.setWithoutXrefTable(true);
    const QString input = m_dir->filePath("damaged.pdf");
    QVERIFY(damaged.write(input));
    Tool tool;
    tool.show();
    addInputs(&tool, {input});
    QCOMPARE(inputs(&tool)->count(), 1);
    selectInputs(&tool, {0});
    click(&tool, "refInputButton");
    // Backwards from the last page to the second: of four pages this takes 4, 3 and 2, hence the
    // three pages expected in the output.
    outputs(&tool)->topLevelItem(0)->child(0)->setText(1, QStringLiteral("e-2"));
    process(&tool);
    QCOMPARE(stateOf(&tool, 0), int(VyQPDFEntryDoneWithWarning));
    QVERIFY(statusTip(&tool, 0).contains(QStringLiteral("WARNING")));
    QCOMPARE(child<QLabel>(&tool, "statusIconLabel")->property("pixmapPath").toString(),
             QStringLiteral(":img/misc/success_warning_24x24.png"));
    const QString output = m_dir->filePath("merged.pdf");
    // The damage must not carry over: the merged file passes the check although its source gives
    // warnings.
    QVERIFY(checksClean(output));
    QCOMPARE(pageCount(output), 3);
    // Compared byte for byte with what the writer produces, to show that the input was read and
    // not repaired in place.
    QCOMPARE(readAll(input), damaged.build());
}

void TestSplitterMerger::corpusSplitAndMerge()
{
    // VY_CORPUS_DIR has to be a string literal, since it is joined with the text behind it at
    // compile time.
    const QString corpus = QStringLiteral(VY_CORPUS_DIR "/pdfjs/");
    const QStringList names {"tracemonkey.pdf", "three_pages_with_number.pdf", "outlines_se.pdf"};
    if (!QFile::exists(corpus + names.first()))
        QSKIP("the corpus is not available");
    if (realQpdf().isEmpty())
        QSKIP("qpdf is not installed");
    m_path.reset(); // Debian's qpdf
    // Copies, since outputs are planned beside their inputs.
    QStringList files;
    for (const QString &name : names) {
        QVERIFY(QFile::copy(corpus + name, m_dir->filePath(name)));
        files << m_dir->filePath(name);
    }
    Tool tool;
    tool.show();
    addInputs(&tool, files);
    QCOMPARE(inputs(&tool)->count(), 3);
    QCOMPARE(inputs(&tool)->item(0)->text(), QStringLiteral("tracemonkey.pdf  [14 Page(s)]"));

    vyWhenOpen<VyMessageInputBox>([] { return visibleTopLevel<VyMessageInputBox>(); },
                                  [](VyMessageInputBox *box) {
                                      box->lineEdit()->setText(QStringLiteral("5"));
                                      box->onOkButtonClicked();
                                  });
    selectInputs(&tool, {0});
    click(&tool, "splitButton");
    outputs(&tool)->clearSelection();
    selectInputs(&tool, {0, 1, 2});
    click(&tool, "refInputButton");
    // The split of 14 pages by 5 gave rows 0 to 2, so the merged output is row 3.
    QTreeWidgetItem *merged = outputs(&tool)->topLevelItem(3);
    // Takes the last three pages backwards and then the first: 14, 13, 12 and 1, four pages in
    // total.
    merged->child(0)->setText(1, QStringLiteral("r1-r3,1"));
    QCOMPARE(plan(&tool),
             (QStringList {
                     "tracemonkey_p1-5.pdf: tracemonkey.pdf 1-5", "tracemonkey_p6-10.pdf: tracemonkey.pdf 6-10",
                     "tracemonkey_p11-14.pdf: tracemonkey.pdf 11-14",
                     "merged.pdf: tracemonkey.pdf r1-r3,1, three_pages_with_number.pdf 1-e, outlines_se.pdf 1-e"}));
    process(&tool);
    // The groups are 1-5, 6-10 and 11-14. The merged file has four pages of the first input, three
    // of the second and two of the third.
    const QList<int> pages {5, 5, 4, 4 + 3 + 2};
    for (int i = 0; i < pages.size(); ++i) {
        const QString output = outputs(&tool)->topLevelItem(i)->data(0, Tool::PathRole).toString();
        // Relies on the order of the enum: states from done with warning upwards are taken as
        // success, so a warning about a corpus file does not fail the test.
        QVERIFY2(stateOf(&tool, i) >= VyQPDFEntryDoneWithWarning, qPrintable(statusTip(&tool, i)));
        QCOMPARE(pageCount(output), pages.at(i));
        QVERIFY2(checksClean(output), qPrintable(output));
    }
    // The copies in the test folder must still equal the corpus files after serving as inputs.
    for (const QString &name : names)
        QCOMPARE(readAll(m_dir->filePath(name)), readAll(corpus + name));
    QVERIFY(!filesIn(m_dir->path()).join(' ').contains("LumenorPDF."));
}

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSplitterMerger)
#include "tst_splittermerger.moc"
