// The action chain editor: a nested chain shown as a tree, the pages of the
// action kinds (showing never changes an action), New, Delete and Move on
// the chain, what is written back (unchanged actions keep their keys), the
// line count of scripts, the addresses it opens and the file choice.
#include "VyMessageBox.h"
#include "VyPDFAction.h"
#include "VyPDFActionTreeEditWidget.h"
#include "VyPDFDestinationEditWidget.h"
#include "VyPDFLibrary.h"
#include "VyTestPdfWriter.h"
#include "VyToolbarScrollWidget.h"
#include "VyUserPrompts.h"

#include "vypdf_testing.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Two outline items: "Chain" with a nested chain of actions (keys the model
// does not read in /Vy and /X), "Target" to write chains into.
QByteArray chainDocument(int *p_targetNumber)
{
    // The document is built in memory, so the test needs no file on disk.
    VyTestPdfWriter pdf;
    // Three pages match the 3 that the tests hand to setAction, and they give the page
    // placeholders below something to name.
    for (int i = 0; i < 3; ++i)
        pdf.addPage("/MediaBox [0 0 612 792]");
    // A URI action with five follow-ups in /Next; the first of them has a /Sound follow-up of its
    // own, which makes three levels. The order matters: child(editor, 0) to child(editor, 4) and
    // paths such as A/Next/2/Flags address these actions by position, so a new one belongs at the
    // end.
    const QByteArray chain = "/A << /S /URI /URI (https://example.org) /Vy 1 /Next ["
                             "<< /S /JavaScript /JS (a) /X 5 /Next << /S /Sound /Vy 7 >> >> "
                             "<< /S /Named /N /Foo >> "
                             "<< /S /SubmitForm /F (http://h/x) /Flags 262 >> "
                             "<< /S /GoToR /F (other.pdf) /D [0 /Fit] >> "
                             "<< /S /GoTo /D [%P1% /FitH 500] >> ] >>";
    // Target starts with a plain /Dest and no /A, so a test that writes a chain there has to turn
    // the entry into an action first.
    const int root = pdf.addOutline("Chain,Target", {{"Chain", chain}, {"Target", "/Dest [%P0% /Fit]"}});
    // The items are numbered after the root, in order.
    *p_targetNumber = root + 2;
    // The outline is reached through the catalog; without this entry FPDFBookmark_GetFirstChild
    // would find no item.
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(root));
    return pdf.build();
}

// The tree as text: "title(child,child)".
QString shape(const QTreeWidgetItem *p_item)
{
    // Works depth first: a leaf gives only its title, a parent adds its children in brackets in
    // tree order. A script with one sound below it becomes "Execute javascript(Play sound)".
    QString text = p_item->text(0);
    if (p_item->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < p_item->childCount(); ++i)
            children << shape(p_item->child(i));
        text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return text;
}

// True when each item that has children is expanded, down to the lowest level. Leaves are passed
// over, because there is nothing to unfold in them.
bool allExpanded(const QTreeWidgetItem *p_item)
{
    if (p_item->childCount() > 0 && !p_item->isExpanded())
        return false;
    for (int i = 0; i < p_item->childCount(); ++i)
        if (!allExpanded(p_item->child(i)))
            return false;
    return true;
}

// Finds the entry by the kind number kept in the action's data, so the helper depends neither on
// the text nor on the position in the menu. The result is null for a kind the menu lacks, and
// newDeleteMove passes it on unchecked, so ask only for kinds the menu offers.
QAction *menuEntry(VyPDFActionTreeEditWidget &p_editor, int p_kind)
{
    for (QAction *a : p_editor.newActionMenu()->actions())
        if (a->data().toInt() == p_kind)
            return a;
    return nullptr;
}

// Records the addresses handed to the desktop services.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // In the order of the calls, so the size tells how often an address was passed on.
    QList<QUrl> opened;
public slots:
    // setUrlHandler gets this slot by its name as the string "open" and calls it with a single
    // QUrl. Renaming it or changing its parameter compiles but breaks the connection at run time.
    void open(const QUrl &p_url) { opened << p_url; }
};

} // namespace

// The tests share one document and one chain read from its Chain item. Each test makes its own
// editor, which works on a copy, so m_chain stays as loaded whatever the test edits.
// unchangedActionsWriteBackWhole is the test that writes to the document, and it touches the
// Target item alone, which keeps the order of the tests free.
class TstVyActionTreeEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The library has to be up before the first FPDF call.
        QVERIFY(VyPDFLibrary::instance()->initialize());
        m_bytes = chainDocument(&m_targetNumber);
        // The engine reads from the given buffer and does not copy it, so m_bytes is a member and
        // must neither change nor go before FPDF_CloseDocument.
        m_doc = FPDF_LoadMemDocument64(m_bytes.constData(), size_t(m_bytes.size()), nullptr);
        QVERIFY(m_doc);
        // A null parent asks for the first item at the top level, here Chain; its next sibling is
        // Target.
        m_chainItem = FPDFBookmark_GetFirstChild(m_doc, nullptr);
        m_targetItem = FPDFBookmark_GetNextSibling(m_doc, m_chainItem);
        QVERIFY(m_chainItem && m_targetItem);
        // Read once from the document; the tests hand this model to their editors instead of
        // reading the bookmark again.
        m_chain.reset(VyPDFAction::fromEngineAction(m_doc, VyEngineTest_FormHandleStandIn(),
                                                    FPDFBookmark_GetAction(m_chainItem)));
        QVERIFY(m_chain);
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase: the chain first, then the document it
        // was read from, the library last.
        m_chain.reset();
        FPDF_CloseDocument(m_doc);
        VyPDFLibrary::instance()->shutdown();
    }
    // Runs after each test and each data row, also after a failed one. The prompt functions set by
    // the tests capture local variables by reference, so they must not survive the test that set
    // them.
    void cleanup() { VyUserPrompts::reset(); }

    void nestedChainShowsNested();
    void pagesShowTheActions();
    void newDeleteMove();
    void unchangedActionsWriteBackWhole();
    void lineCounts_data();
    void lineCounts();
    void javaScriptOnlyMenu();
    void openAddress_data();
    void openAddress();
    void longUriStaysWhole();
    void fileChoice_data();
    void fileChoice();

private:
    // An editor filled the way the embedders fill it.
    void load(VyPDFActionTreeEditWidget &p_editor, const VyPDFAction *p_action)
    {
        // Filling may count as a change, so the mark is taken back afterwards. From here on
        // hasChanges() tells only what the test itself did.
        p_editor.setAction(m_doc, 3, p_action);
        p_editor.resetChanges();
    }
    QTreeWidgetItem *child(VyPDFActionTreeEditWidget &p_editor, int p_row)
    {
        // Needs a filled tree: topLevelItem(0) is null in an empty one. Rows count the direct
        // follow-ups of the root; deeper items are reached by another child() on the result.
        return p_editor.actionsTreeWidget()->topLevelItem(0)->child(p_row);
    }
    // The text of an entry in the Target item, found by a path such as "A/Next/0/X", where a
    // number picks an element of an array.
    QByteArray targetEntry(const char *p_path)
    {
        // The first call has no buffer and only asks for the size; 0 means there is no such entry.
        // The second call fills a buffer of exactly that size.
        const unsigned long n = VyEngineTest_GetObjectText(m_doc, unsigned(m_targetNumber), p_path, nullptr, 0);
        if (!n)
            return "<none>";
        QByteArray buf(int(n), '\0');
        VyEngineTest_GetObjectText(m_doc, unsigned(m_targetNumber), p_path, buf.data(), n);
        // The size includes the closing zero byte, which would spoil the comparisons: the entry 5
        // comes as two bytes and leaves here as "5".
        buf.chop(1);
        return buf;
    }

    // Backs m_doc for as long as that is open.
    QByteArray m_bytes;
    FPDF_DOCUMENT m_doc = nullptr;
    FPDF_BOOKMARK m_chainItem = nullptr;
    FPDF_BOOKMARK m_targetItem = nullptr;
    // Object number of the Target item, used by targetEntry. If the outline root were object 10,
    // Chain would be 11 and Target 12.
    int m_targetNumber = 0;
    // The shared model of the Chain item; the tests only read it.
    std::unique_ptr<VyPDFAction> m_chain;
};

void TstVyActionTreeEdit::nestedChainShowsNested()
{
    VyPDFActionTreeEditWidget editor(nullptr, true);
    // Watches from before the filling, so that a signal caused by the filling itself would be
    // counted.
    QSignalSpy spy(&editor, &VyPDFActionTreeEditWidget::sDelayedChangesMade);
    load(editor, m_chain.get());
    QTreeWidget *tree = editor.actionsTreeWidget();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(shape(tree->topLevelItem(0)),
             QStringLiteral("Open web URI(Execute javascript(Play sound),Perform named application action,"
                            "Send form data to URL,Go to another document's destination,"
                            "Go to this document's destination)"));
    // The nested script has to be unfolded as well, not only the root.
    QVERIFY(allExpanded(tree->topLevelItem(0)));
    // Loading selects nothing, and with no current item there is no action to show or delete. New
    // stays possible, since it can add to the root.
    QVERIFY(!tree->currentItem());
    QCOMPARE(editor.actionPropertiesStackedWidget()->currentIndex(), int(VyPDFActionTreeEditWidget::EmptyPage));
    // The editor is never shown here, so isVisible() would be false for all of its parts.
    // isVisibleTo asks whether the part would appear if the editor did.
    QVERIFY(!editor.actionPropertiesLabel()->isVisibleTo(&editor));
    QVERIFY(!editor.deleteActionButton()->isEnabled());
    QVERIFY(editor.newActionButton()->isEnabled());
    QVERIFY(!editor.hasChanges());
    // The signal is delayed to the event loop; without this turn a count of 0 would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
    // The editor keeps a copy: the caller's chain may go.
    QVERIFY(editor.action() != m_chain.get());
    // Counts the direct follow-ups only; the sound belongs to the script and is not among the
    // five.
    QCOMPARE(editor.action()->nextActionCount(), 5);

    // Without document nothing is shown; clear empties and counts.
    editor.setAction(nullptr, 3, m_chain.get());
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(!editor.action());
    // The mark is cleared first, so that the change seen below can come from clear() alone.
    editor.resetChanges();
    editor.clear();
    QVERIFY(editor.hasChanges());
}

// Walks through the items one by one. Selecting an item fills the page of its kind, and the test
// then checks that this filling left both the editor and the actions untouched before it makes a
// real edit.
void TstVyActionTreeEdit::pagesShowTheActions()
{
    VyPDFActionTreeEditWidget editor;
    load(editor, m_chain.get());
    QTreeWidget *tree = editor.actionsTreeWidget();
    // Reads the index anew at each call, after the selection has changed.
    auto page = [&] { return editor.actionPropertiesStackedWidget()->currentIndex(); };

    tree->setCurrentItem(tree->topLevelItem(0));
    QCOMPARE(page(), int(VyPDFActionTreeEditWidget::UriActionPage));
    QCOMPARE(editor.uriLineEdit()->text(), QStringLiteral("https://example.org"));
    QVERIFY(editor.actionPropertiesLabel()->isVisibleTo(&editor));

    tree->setCurrentItem(child(editor, 0));
    QCOMPARE(page(), int(VyPDFActionTreeEditWidget::JavaScriptPage));
    // The field shows a count and not the script; "a" has no line break and counts as one line.
    QCOMPARE(editor.javaScriptLineEdit()->text(), QStringLiteral("1 Line(s)"));
    tree->setCurrentItem(child(editor, 0)->child(0));
    QCOMPARE(page(), int(VyPDFActionTreeEditWidget::UnsupportedPage));

    // A name not offered shows "None" and stays.
    tree->setCurrentItem(child(editor, 1));
    QCOMPARE(page(), int(VyPDFActionTreeEditWidget::NamedActionPage));
    QCOMPARE(editor.namedActionComboBox()->currentText(), QStringLiteral("None"));
    // The casts in this test rely on the order in chainDocument: row 1 is the /Named action, row 4
    // the /GoTo. The action keeps its own name even though the box has no entry for it.
    QCOMPARE(static_cast<VyPDFNamedAction *>(VyPDFActionTreeEditWidget::actionOfItem(child(editor, 1)))->name(),
             QStringLiteral("Foo"));

    // Flags 0x106: the PDF format, not supported, and a bit not editable.
    tree->setCurrentItem(child(editor, 2));
    // The 262 in the document is 256 + 4 + 2, and 256 is the bit for sending the PDF itself, which
    // the format box has as entry 3.
    QCOMPARE(page(), int(VyPDFActionTreeEditWidget::FormSubmitPage));
    QCOMPARE(editor.formSubmitFormatComboBox()->currentIndex(), 3);
    QCOMPARE(editor.formSubmitFormatComboBox()->toolTip(),
             QStringLiteral("Export format is NOT supported\nbut can be selected."));
    QVERIFY(editor.formSubmitNonEditableLabel()->isVisibleTo(&editor));
    QVERIFY(editor.formSubmitNonEditableIconLabel()->isVisibleTo(&editor));
    QCOMPARE(editor.formSubmitUrlFileLineEdit()->text(), QStringLiteral("http://h/x"));
    QVERIFY(editor.formSubmitFieldSelectionWidget());

    // Another file's destination: no document for the destination editor,
    // the file row shown.
    tree->setCurrentItem(child(editor, 3));
    QCOMPARE(page(), int(VyPDFActionTreeEditWidget::DestEditPage));
    QVERIFY(editor.remoteFileLineEdit()->isVisibleTo(&editor));
    QCOMPARE(editor.remoteFileLineEdit()->text(), QStringLiteral("other.pdf"));
    QVERIFY(!editor.destEditWidget()->document());
    // The array [0 /Fit] is an explicit destination, which is entry 1 of the type box.
    QCOMPARE(editor.destTypeComboBox()->currentIndex(), 1);

    tree->setCurrentItem(child(editor, 4));
    QVERIFY(!editor.remoteFileLineEdit()->isVisibleTo(&editor));
    QCOMPARE(editor.destEditWidget()->document(), m_doc);
    // The spin box counts pages from 1 and the data from 0, so the second page, index 1, shows as
    // 2.
    QCOMPARE(editor.destEditWidget()->pageSpinBox()->value(), 2);
    QCOMPARE(editor.destEditWidget()->viewModeComboBox()->currentIndex(), 2);

    // Showing changed nothing.
    QVERIFY(!editor.hasChanges());
    // hasChanges() speaks for the editor as a whole; each action keeps its own mark, which decides
    // whether it is written back whole, so both are checked.
    for (int i = 0; i < 5; ++i)
        QVERIFY(VyPDFActionTreeEditWidget::actionOfItem(child(editor, i))->isUnchanged());

    // An edit of the destination reaches the action on the next turn.
    QSignalSpy spy(&editor, &VyPDFActionTreeEditWidget::sDelayedChangesMade);
    editor.destEditWidget()->pageSpinBox()->setValue(3);
    // The destination editor also delays its signal, and the one of the tree editor follows from
    // it. Two rounds of events leave room for both.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    auto *goTo = static_cast<VyPDFGotoAction *>(VyPDFActionTreeEditWidget::actionOfItem(child(editor, 4)));
    // Page 3 in the box is index 2 in the data. The edit concerned the page alone, so the top of
    // 500 has to come through unharmed.
    QCOMPARE(goTo->destination().pageIndex, 2);
    QVERIFY(goTo->destination().hasTop);
    QCOMPARE(goTo->destination().top, 500.0);
    // The kind changes in the same action object, so the pointer taken above can still be read.
    editor.destTypeComboBox()->setCurrentIndex(0);
    QCOMPARE(goTo->destinationKind(), 0);
    QVERIFY(!editor.destEditWidget()->isEnabled());
}

// Builds one chain from nothing and goes on with it: each block starts from the tree the one
// before left behind, so a step put in between shifts the rows used further down.
void TstVyActionTreeEdit::newDeleteMove()
{
    VyPDFActionTreeEditWidget editor;
    // A document without an action: the tree is empty, but New can be used.
    editor.setAction(m_doc, 3, nullptr);
    QTreeWidget *tree = editor.actionsTreeWidget();
    QSignalSpy spy(&editor, &VyPDFActionTreeEditWidget::sDelayedChangesMade);

    // Nothing selected: the first New makes the root, the next ones follow it.
    editor.on_newActionButton_triggered(menuEntry(editor, VYPDF_ACTION_URI));
    QVERIFY(editor.action());
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    for (int kind : {VYPDF_ACTION_GOTO, VYPDF_ACTION_NAMED, VYPDF_ACTION_JAVASCRIPT}) {
        // New puts its action under the selected item and then selects it. Without clearing the
        // selection the three would nest in each other instead of becoming children of the root.
        tree->setCurrentItem(nullptr);
        editor.on_newActionButton_triggered(menuEntry(editor, kind));
    }
    QCOMPARE(shape(tree->topLevelItem(0)),
             QStringLiteral("Open web URI(Go to this document's destination,Perform named application action,"
                            "Execute javascript)"));
    QCOMPARE(editor.action()->nextActionCount(), 3);
    QCOMPARE(tree->currentItem(), child(editor, 2));
    // Four actions were added in one turn of the event loop, and together they raise one signal.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    QVERIFY(editor.hasChanges());
    // A new go-to points at the first page.
    tree->setCurrentItem(child(editor, 0));
    QCOMPARE(editor.destEditWidget()->pageSpinBox()->value(), 1);
    QCOMPARE(editor.destTypeComboBox()->currentIndex(), 1);

    // The buttons expected for a selected item; a null item stands for no selection.
    struct State
    {
        QTreeWidgetItem *item;
        bool del, up, down;
    };
    // The root has no siblings and cannot move. Of three children the first cannot go up and the
    // last cannot go down. The loop only selects, so the item pointers stay valid.
    const State states[] = {{tree->topLevelItem(0), true, false, false},
                            {child(editor, 0), true, false, true},
                            {child(editor, 1), true, true, true},
                            {child(editor, 2), true, true, false},
                            {nullptr, false, false, false}};
    for (const State &s : states) {
        tree->setCurrentItem(s.item);
        QCOMPARE(editor.deleteActionButton()->isEnabled(), s.del);
        QCOMPARE(editor.moveActionUpButton()->isEnabled(), s.up);
        QCOMPARE(editor.moveActionDownButton()->isEnabled(), s.down);
        QVERIFY(editor.newActionButton()->isEnabled());
    }

    // Moves change the tree and the chain alike.
    tree->setCurrentItem(child(editor, 0));
    // The selection goes along with the moved item, so the following clicks act on the same
    // action. The go-to runs from row 0 to row 1, back to row 0, and stays there at the third
    // click.
    editor.on_moveActionDownButton_clicked();
    QCOMPARE(child(editor, 1)->text(0), QStringLiteral("Go to this document's destination"));
    QCOMPARE(tree->currentItem(), child(editor, 1));
    QCOMPARE(editor.action()->nextAction(1)->simplifiedType(), int(VYPDF_ACTION_GOTO));
    editor.on_moveActionUpButton_clicked();
    editor.on_moveActionUpButton_clicked(); // refused at the top
    QCOMPARE(editor.action()->nextAction(0)->simplifiedType(), int(VYPDF_ACTION_GOTO));
    QCOMPARE(child(editor, 0)->text(0), QStringLiteral("Go to this document's destination"));

    // A follow-up of a follow-up, then deleting its parent drops both.
    tree->setCurrentItem(child(editor, 1));
    // Row 1 is the named action again after the moves, and the new launch action goes below it.
    editor.on_newActionButton_triggered(menuEntry(editor, VYPDF_ACTION_LAUNCH));
    QCOMPARE(child(editor, 1)->childCount(), 1);
    // New has selected the launch action, so its parent must be selected again before Delete.
    tree->setCurrentItem(child(editor, 1));
    editor.on_deleteActionButton_clicked();
    // Of the three follow-ups one is gone, together with the action below it, and the model agrees
    // with the tree.
    QCOMPARE(editor.action()->nextActionCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);

    // Deleting the top-level item empties the chain.
    tree->setCurrentItem(tree->topLevelItem(0));
    editor.on_deleteActionButton_clicked();
    QVERIFY(!editor.action());
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(editor.actionPropertiesStackedWidget()->currentIndex(), int(VyPDFActionTreeEditWidget::EmptyPage));
}

// Changes only the root and writes the whole chain to the Target item. The entries /Vy and /X,
// which the model does not read, show the difference: they survive only where an action is copied
// whole.
void TstVyActionTreeEdit::unchangedActionsWriteBackWhole()
{
    VyPDFActionTreeEditWidget editor;
    load(editor, m_chain.get());
    QTreeWidget *tree = editor.actionsTreeWidget();
    tree->setCurrentItem(tree->topLevelItem(0));
    // The text is set without a key press or a loss of focus, and the action takes it over all the
    // same.
    editor.uriLineEdit()->setText(QStringLiteral("https://example.org/new"));
    QVERIFY(editor.hasChanges());

    // Has to come before the write: Target began with a /Dest, and FPDFBookmark_GetAction returns
    // null for an item without an action.
    QVERIFY(VyPDFBookmark_UseAction(m_targetItem));
    editor.action()->writeTo(m_doc, FPDFBookmark_GetAction(m_targetItem));
    QCOMPARE(targetEntry("A/URI"), QByteArray("(https://example.org/new)"));
    QCOMPARE(targetEntry("A/Vy"), QByteArray("<none>")); // changed: written field by field
    // The parent was rewritten, yet the untouched follow-ups below it still carry entries like
    // this one.
    QCOMPARE(targetEntry("A/Next/0/X"), QByteArray("5"));
    QVERIFY(targetEntry("A/Next/0/Next").contains("/Sound"));
    QVERIFY(targetEntry("A/Next/0/Next").contains("/Vy 7"));
    QCOMPARE(targetEntry("A/Next/1/N"), QByteArray("/Foo"));
    QCOMPARE(targetEntry("A/Next/2/Flags"), QByteArray("262"));
    QCOMPARE(targetEntry("A/Next/3/F"), QByteArray("(other.pdf)"));
}

void TstVyActionTreeEdit::lineCounts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two lines") << "a\nb"
                               << "2 Line(s)";
    QTest::newRow("final break adds none") << "a\nb\n"
                                           << "2 Line(s)";
    // A break ends a line and does not open a new one, so "a\n" has one line just as "a" has,
    // while "a\nb" has two.
    QTest::newRow("one line and a break") << "a\n"
                                          << "1 Line(s)";
    QTest::newRow("empty") << ""
                           << "0 Line(s)";
}

void TstVyActionTreeEdit::lineCounts()
{
    QFETCH(QString, script);
    QFETCH(QString, shown);
    // An action can be made without any document; the one given to load() serves the editor only.
    std::unique_ptr<VyPDFAction> js(VyPDFAction::create(VYPDF_ACTION_JAVASCRIPT));
    static_cast<VyPDFJavaScriptAction *>(js.get())->setScript(script);
    VyPDFActionTreeEditWidget editor;
    load(editor, js.get());
    // Loading selects nothing, so the script page is filled only by this selection.
    editor.actionsTreeWidget()->setCurrentItem(editor.actionsTreeWidget()->topLevelItem(0));
    QCOMPARE(editor.javaScriptLineEdit()->text(), shown);
    QVERIFY(editor.javaScriptLineEdit()->isReadOnly());
}

// The restriction concerns what can be added: entries are disabled and not removed, and actions of
// other kinds that are in the chain can still be shown and deleted.
void TstVyActionTreeEdit::javaScriptOnlyMenu()
{
    VyPDFActionTreeEditWidget editor(nullptr, false);
    QStringList texts;
    for (QAction *a : editor.newActionMenu()->actions())
        texts << a->text();
    // Compares texts and order exactly, including the blank at the end of "Named ".
    QCOMPARE(texts, QStringList({"Goto", "Goto remote", "URI", "Launch", "Named ", "Reset form", "Submit form",
                                 "Javascript"}));
    editor.setJavaScriptOnly(true);
    for (QAction *a : editor.newActionMenu()->actions())
        QCOMPARE(a->isEnabled(), a->data().toInt() == VYPDF_ACTION_JAVASCRIPT);
    // Actions already in the chain stay editable.
    load(editor, m_chain.get());
    editor.actionsTreeWidget()->setCurrentItem(editor.actionsTreeWidget()->topLevelItem(0));
    QCOMPARE(editor.actionPropertiesStackedWidget()->currentIndex(), int(VyPDFActionTreeEditWidget::UriActionPage));
    QVERIFY(editor.deleteActionButton()->isEnabled());
    editor.setJavaScriptOnly(false);
    for (QAction *a : editor.newActionMenu()->actions())
        QVERIFY(a->isEnabled());
}

// Web and mail addresses are opened and other schemes raise a warning; an empty address does
// neither, which is why opened and warned are two columns.
void TstVyActionTreeEdit::openAddress_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("warned");
    QTest::newRow("https") << "https://example.org/a?b=c" << true << false;
    QTest::newRow("http") << "http://example.org" << true << false;
    QTest::newRow("mailto") << "mailto:someone@example.org" << true << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false << true;
    QTest::newRow("empty") << "" << false << false;
}

void TstVyActionTreeEdit::openAddress()
{
    QFETCH(QString, uri);
    QFETCH(bool, opened);
    QFETCH(bool, warned);
    UrlRecorder recorder;
    // The refused schemes get a handler too. If one of them were passed on after all, it would end
    // up in the recorder and fail the test instead of starting a program.
    const QStringList schemes {"http", "https", "mailto", "file", "javascript"};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    int warnings = 0;
    // Replaces the message box, which would otherwise wait for a click; the calls are only
    // counted.
    VyUserPrompts::functions().message = [&](QWidget *, const QString &, const QString &, int, int, const QSize &, bool,
                                             Qt::TextFormat) {
        ++warnings;
        return int(VyMessageBox::Ok);
    };

    std::unique_ptr<VyPDFAction> action(VyPDFAction::create(VYPDF_ACTION_URI));
    static_cast<VyPDFUriAction *>(action.get())->setUri(uri);
    VyPDFActionTreeEditWidget editor;
    load(editor, action.get());
    editor.actionsTreeWidget()->setCurrentItem(editor.actionsTreeWidget()->topLevelItem(0));
    editor.uriOpenButton()->click();
    // Done before the checks, because a failing QCOMPARE leaves the function at once and the
    // handlers would stay set for a recorder that is gone.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);

    QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(recorder.opened.first().toString(), uri);
    QCOMPARE(warnings, warned ? 1 : 0);
    // Opening an address, or refusing to, is not an edit.
    QVERIFY(!editor.hasChanges());
}

// The address has 20 + 3000 = 3020 characters. A QLineEdit cuts text longer than its maxLength,
// and the cut text could then replace the address in the action, so the field has to make room for
// it.
void TstVyActionTreeEdit::longUriStaysWhole()
{
    const QString uri = QStringLiteral("https://example.org/") + QString(3000, QLatin1Char('x'));
    std::unique_ptr<VyPDFAction> action(VyPDFAction::create(VYPDF_ACTION_URI));
    static_cast<VyPDFUriAction *>(action.get())->setUri(uri);
    VyPDFActionTreeEditWidget editor;
    load(editor, action.get());
    editor.actionsTreeWidget()->setCurrentItem(editor.actionsTreeWidget()->topLevelItem(0));
    QCOMPARE(editor.uriLineEdit()->text(), uri);
    QCOMPARE(static_cast<VyPDFUriAction *>(editor.action())->uri(), uri);
    // Typing stays limited for short addresses.
    editor.uriLineEdit()->setText(QStringLiteral("https://x"));
    QCOMPARE(editor.uriLineEdit()->maxLength(), VyPDFActionTreeEditWidget::UriMaxLength);
}

// In the first row the answer is without effect, since no question is asked without a document
// path. A relative path starts from the folder of the document: from /data/docs to
// /data/files/report.txt it is ../files/report.txt.
void TstVyActionTreeEdit::fileChoice_data()
{
    QTest::addColumn<QString>("documentPath");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no document file: full path") << "" << 0 << "/data/files/report.txt";
    QTest::newRow("relative") << "/data/docs/a.pdf" << int(VyMessageBox::Yes) << "../files/report.txt";
    QTest::newRow("absolute") << "/data/docs/a.pdf" << int(VyMessageBox::No) << "/data/files/report.txt";
    QTest::newRow("cancelled") << "/data/docs/a.pdf" << int(VyMessageBox::Cancel) << "old.txt";
}

void TstVyActionTreeEdit::fileChoice()
{
    QFETCH(QString, documentPath);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    QString filter;
    // Answers the file dialog with a fixed path and keeps the filter it was offered.
    VyUserPrompts::functions().openFileName = [&](QWidget *, const QString &, const QString &, const QString &f,
                                                  QString *) {
        filter = f;
        return QStringLiteral("/data/files/report.txt");
    };
    QStringList questions;
    QString question;
    // Notes the title of each message but answers only the one with Yes, No and Cancel. An
    // unexpected message therefore shows up in the list of titles.
    VyUserPrompts::functions().message = [&](QWidget *, const QString &title, const QString &text, int buttons, int,
                                             const QSize &, bool, Qt::TextFormat) {
        questions << title;
        if (buttons != (VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel))
            return 0;
        question = text;
        return answer;
    };
    std::unique_ptr<VyPDFAction> action(VyPDFAction::create(VYPDF_ACTION_LAUNCH));
    static_cast<VyPDFLaunchAction *>(action.get())->setFilePath(QStringLiteral("old.txt"));
    VyPDFActionTreeEditWidget editor;
    editor.setDocumentFilePath(documentPath);
    load(editor, action.get());
    editor.actionsTreeWidget()->setCurrentItem(editor.actionsTreeWidget()->topLevelItem(0));
    editor.fileBrowseButton()->click();
    QCOMPARE(filter, QStringLiteral("All Files (*)"));
    // Without a document path there is nothing to be relative to, so the chosen path is taken
    // without asking.
    QCOMPARE(questions, documentPath.isEmpty() ? QStringList() : QStringList {"As relative path?"});
    if (!documentPath.isEmpty())
        QCOMPARE(question, QStringLiteral("The choosen file can be set as absolute or relative path.\n\n"
                                          "Absolute path: /data/files/report.txt\n\n"
                                          "Relative path: ../files/report.txt\n\n"
                                          "Do you want to apply the relative path?"));
    QCOMPARE(editor.fileLineEdit()->text(), expected);
    // Field and action must agree; after Cancel both still hold old.txt.
    QCOMPARE(static_cast<VyPDFLaunchAction *>(editor.action())->filePath(), expected);
}

// Supplies main() with an application object. The classes with Q_OBJECT are declared in this
// source file, so the moc output has to be included below them.
QTEST_MAIN(TstVyActionTreeEdit)
#include "tst_vyactiontreeedit.moc"
