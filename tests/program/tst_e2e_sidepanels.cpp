// End to end: the program opens a three-page file with an outline, a link
// and a form. In the bookmarks tab the user adds a bookmark with Ctrl+B,
// types its title, drops it onto "B" and deletes "A" with the delete key;
// in the links tab a click on the link jumps to its page; in the form
// fields tab the radio field is deleted with the delete key; the distance
// tool opens the measurement panel; in the comments tab the note gets a
// reply through the reply box, the state Accepted and a marking by its
// check box, and the square is deleted with the delete key; then the file
// is saved through the main menu. qpdf checks the file and reads the
// outline, mutool the fields, the link and the comments (the reply saved
// without a place on the page or an appearance); the program opened again
// lists the same.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFAcroFormFieldsSideMenu.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFBookmarksSideMenu.h"
#include "VyPDFCommentsSideMenu.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLinksSideMenu.h"
#include "VyPDFMeasureToolSideMenu.h"
#include "VyPDFViewInteraction.h"
#include "VyPeerProgram.h"
#include "VySideMenu.h"
#include "VyTestPdfWriter.h"
#include "VyToolbarScrollWidget.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// One executable plays two parts: without s_childVar, main runs the QtTest case; with it,
// childMain runs the program under ChildDriver. The test writes a source PDF, starts the child on
// it and checks the saved copy with other tools and a second child run. The driver's step() is
// called turn after turn and moves m_stage on once the window shows the expected state. Parent and
// child share only files, environment variables and reported lines, so a text given to
// vyChildReport and the literal the test compares it with must change together. The describe
// functions flatten a tree into a short string, so that one comparison covers its whole state.
const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
// Set for the second run, which only lists what it finds.
const char s_listVar[] = "VY_E2E_LIST";
// Handed by address to vyE2EAnswerSavePrompts before the program starts and used by the Save stage
// much later, so it lives at namespace scope and outlasts both.
int s_saveDialogs = 0;

// Walks the model depth first and writes siblings with commas and children in parentheses:
// top-level A and B with C below B give "A,B(C)". The default parent is the invalid index, which
// stands for the root. An empty model gives an empty string. Titles are not escaped, so test
// titles must not contain commas or parentheses.
QString describeOutline(const QAbstractItemModel *p_model, const QModelIndex &p_parent = QModelIndex())
{
    QStringList items;
    for (int row = 0; row < p_model->rowCount(p_parent); ++row) {
        const QModelIndex index = p_model->index(row, 0, p_parent);
        QString item = index.data().toString();
        // Only a row with children gets parentheses, so a leaf reads "A" and not "A()".
        if (p_model->rowCount(index) > 0)
            item += QLatin1Char('(') + describeOutline(p_model, index) + QLatin1Char(')');
        items << item;
    }
    return items.join(QLatin1Char(','));
}

// The comment rows in tree order: contents, "*" when marked, "+n" for n
// authors who accepted, replies in parentheses.
QString describeComments(const QTreeWidgetItem *p_parent)
{
    QStringList rows;
    for (int i = 0; i < p_parent->childCount(); ++i) {
        const QTreeWidgetItem *row = p_parent->child(i);
        QString text = row->data(0, VyPDFCommentItemDelegate::ContentsRole).toString();
        if (row->data(0, VyPDFCommentItemDelegate::MarkedRole).toBool())
            text += QLatin1Char('*');
        // A row without this role gives an invalid QVariant, whose toInt() is 0, so a comment
        // nobody accepted gets no "+0".
        if (const int accepted = row->data(0, VyPDFCommentItemDelegate::StateCountRole).toInt())
            text += QLatin1Char('+') + QString::number(accepted);
        // The suffixes have a fixed order: mark, count, replies. A marked note accepted once, with
        // one reply, becomes "note*+1(Agreed)", and the checks rely on that order.
        if (row->childCount() > 0)
            text += QLatin1Char('(') + describeComments(row) + QLatin1Char(')');
        rows << text;
    }
    return rows.join(QLatin1Char(','));
}

// The top-level items are groups and not comments, so their own text is left out and only the rows
// below them are described. Two groups with one comment each give "note,square".
QString describeComments(const QTreeWidget *p_tree)
{
    QStringList groups;
    for (int i = 0; i < p_tree->topLevelItemCount(); ++i)
        groups << describeComments(p_tree->topLevelItem(i));
    return groups.join(QLatin1Char(','));
}

// Finds the first row in tree order whose contents equal p_contents exactly. Items without a
// parent are group headings and are passed over, even if their data matched. Returns null when
// there is no such row, which callers use to wait for a later turn. The item still belongs to the
// tree.
QTreeWidgetItem *commentRow(QTreeWidget *p_tree, const QString &p_contents)
{
    for (QTreeWidgetItemIterator it(p_tree); *it; ++it)
        if ((*it)->parent() && (*it)->data(0, VyPDFCommentItemDelegate::ContentsRole).toString() == p_contents)
            return *it;
    return nullptr;
}

// The box is opened by the program itself, so the driver holds no pointer to it and has to search
// the top-level windows. The visibility check passes over a box that is already closed but not yet
// deleted. Null means that none is open at the moment.
VyMessageInputBox *openInputBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<VyMessageInputBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// Lists the first column of all items depth first, without showing the nesting: a root "Form" with
// the child "name" gives "Form,name".
QString describeTree(const QTreeWidget *p_tree)
{
    QStringList rows;
    // The iterator takes a non-const tree, but the items are only read here, so the cast changes
    // nothing for the caller.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(p_tree)); *it; ++it)
        rows << (*it)->text(0);
    return rows.join(QLatin1Char(','));
}

// A state machine on top of VyE2EDriver. Returning from step() with m_stage unchanged means that
// the same stage runs again on the next turn, so an action in a stage must either stand being
// repeated or be guarded by a look at the current state.
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 90000), m_source(p_source) { }

private:
    // WaitForDocument has to stay first: its value is 0, and the driver relies on the inherited
    // m_stage starting there. The editing run goes through the stages in this order but leaves out
    // List; the listing run goes from WaitForDocument straight to List and then Done.
    enum Stage {
        WaitForDocument,
        AddBookmark,
        Rename,
        Renamed,
        Drop,
        DeleteBookmark,
        Link,
        Field,
        Measure,
        Comment,
        ReplyBox,
        Review,
        Save,
        List,
        Done
    };

    // Returns the panel only once it can be seen. The button is clicked only while the panel is
    // hidden, so calling this every turn leaves an open tab alone. The result is null when the tab
    // is missing, when its content is of another type, or when the click has not shown the panel
    // yet; callers then wait for a later turn.
    template<class Panel>
    Panel *openTab(VyPDFDocumentView *p_view, const QString &p_key)
    {
        VySideMenuTab *tab = p_view->leftSideMenu()->tab(p_key);
        auto *panel = tab ? qobject_cast<Panel *>(tab->contentWidget()) : nullptr;
        if (panel && !panel->isVisible())
            QTest::mouseClick(tab->tabButton(), Qt::LeftButton);
        return panel && panel->isVisible() ? panel : nullptr;
    }

    // Does one piece of work for the current stage and returns to the event loop, so that the
    // program can handle what was triggered before the next turn looks at the result.
    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        if (!mainWidget)
            return;
        VyPDFDocumentView *view = mainWidget->currentPDFDocumentView();
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        // The first stage tests for the view itself. For all later stages this check guarantees
        // that single is set, and with it view, so the cases below use both without asking again.
        if (m_stage != WaitForDocument && !single)
            return;
        switch (m_stage) {
        case WaitForDocument:
            // Both conditions are needed: the file has to be known as open, and a page view has to
            // exist to receive the later clicks and keys.
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single)
                return;
            m_window->activateWindow();
            // Only the presence of the variable counts, not its value.
            m_stage = qEnvironmentVariableIsSet(s_listVar) ? List : AddBookmark;
            return;
        case AddBookmark: {
            auto *panel = openTab<VyPDFBookmarksSideMenu>(view, QStringLiteral("bookmarks"));
            if (!panel || !panel->isLoaded())
                return;
            // The shortcut runs the command at once, or not at all while
            // another window is active: pressed again until it ran.
            if (describeOutline(panel->model()) == QStringLiteral("A,B(C)")) {
                m_window->activateWindow();
                single->setFocus();
                QTest::keyClick(single, Qt::Key_B, Qt::ControlModifier);
            }
            // The outline is read again after the key press, so a command that ran at once passes
            // in this same turn. The key is sent only while the outline is still "A,B(C)";
            // otherwise a late turn would add a second untitled bookmark.
            if (describeOutline(panel->model()) != QStringLiteral("A,B(C),Untitled"))
                return;
            vyChildReport(QStringLiteral("added"));
            m_stage = Rename;
            return;
        }
        case Rename: {
            auto *panel = openTab<VyPDFBookmarksSideMenu>(view, QStringLiteral("bookmarks"));
            if (!panel)
                return;
            // Item views create their editors as children of the viewport, so the search starts
            // there and not at the panel.
            const QList<QLineEdit *> editors = panel->treeView()->viewport()->findChildren<QLineEdit *>();
            // The new bookmark's title editor is still open on the next
            // turn: the user types the title at once, without F2.
            if (editors.isEmpty() || !panel->treeView()->isEditing()) {
                vyChildReport(QStringLiteral("no title editor after the new bookmark"));
                finish(3);
                return;
            }
            QLineEdit *editor = editors.first();
            // Selecting everything first makes the typed text replace the present title instead of
            // being added to it. Return then closes the editor and commits the title.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("Chapter"));
            QTest::keyClick(editor, Qt::Key_Return);
            m_stage = Renamed;
            return;
        }
        case Renamed: {
            // The view takes the typed title from the closing editor on a
            // turn of its own.
            auto *panel = openTab<VyPDFBookmarksSideMenu>(view, QStringLiteral("bookmarks"));
            if (!panel || describeOutline(panel->model()) != QStringLiteral("A,B(C),Chapter"))
                return;
            vyChildReport(QStringLiteral("renamed"));
            m_stage = Drop;
            return;
        }
        case Drop: {
            // The drop a drag onto "B" ends in.
            auto *panel = openTab<VyPDFBookmarksSideMenu>(view, QStringLiteral("bookmarks"));
            QAbstractItemModel *model = panel->model();
            // After the renaming the top-level rows are A at 0, B at 1 and Chapter at 2. The fixed
            // row numbers here and in the drop below depend on that order.
            const QModelIndex chapter = model->index(2, 0);
            panel->treeView()->selectionModel()->select(chapter, QItemSelectionModel::ClearAndSelect);
            // mimeData() hands ownership of a new object to the caller, so the pointer frees it
            // when the case ends.
            std::unique_ptr<QMimeData> data(model->mimeData({chapter}));
            // Row -1 together with a valid parent means a drop on the item itself and not between
            // two rows. Chapter therefore becomes a child of B, after C.
            model->dropMimeData(data.get(), Qt::MoveAction, -1, 0, model->index(1, 0));
            // The drop went straight to the model without a drag in the view, so the panel's
            // handler for the time after a drop has to be called by hand.
            panel->onViewPostDropEvent(nullptr);
            if (describeOutline(model) != QStringLiteral("A,B(C,Chapter)"))
                return;
            vyChildReport(QStringLiteral("dropped"));
            m_stage = DeleteBookmark;
            return;
        }
        case DeleteBookmark: {
            auto *panel = openTab<VyPDFBookmarksSideMenu>(view, QStringLiteral("bookmarks"));
            const QModelIndex a = panel->model()->index(0, 0);
            // The delete key acts on the current bookmark, so A is made current first. It has no
            // children, so B keeps its whole subtree and the outline becomes "B(C,Chapter)".
            panel->treeView()->setCurrentIndex(a);
            m_window->activateWindow();
            panel->treeView()->setFocus();
            QTest::keyClick(panel->treeView(), Qt::Key_Delete);
            if (describeOutline(panel->model()) != QStringLiteral("B(C,Chapter)"))
                return;
            vyChildReport(QStringLiteral("deleted bookmark"));
            m_stage = Link;
            return;
        }
        case Link: {
            auto *panel = openTab<VyPDFLinksSideMenu>(view, QStringLiteral("links"));
            if (!panel || !panel->isLoaded() || panel->tree()->topLevelItemCount() == 0)
                return;
            // Pages count from 0 here: the link leads to the third page, which is number 2. Until
            // that page is reached, each turn clicks the link again.
            if (single->actualPageNr() != 2) {
                // The top-level item is a group, and the link is its first child. It is scrolled
                // into view before its rectangle is taken, because visualItemRect() is in viewport
                // coordinates and a click outside the viewport would miss the row.
                QTreeWidgetItem *link = panel->tree()->topLevelItem(0)->child(0);
                panel->tree()->scrollToItem(link);
                QTest::mouseClick(panel->tree()->viewport(), Qt::LeftButton, {},
                                  panel->tree()->visualItemRect(link).center());
                return;
            }
            vyChildReport(QStringLiteral("followed link"));
            m_stage = Field;
            return;
        }
        case Field: {
            auto *panel = openTab<VyPDFAcroFormFieldsSideMenu>(view, QStringLiteral("acroform"));
            if (!panel || !panel->isBuilt() || panel->tree()->topLevelItemCount() == 0)
                return;
            QTreeWidgetItem *root = panel->tree()->topLevelItem(0);
            // The root starts with two fields in the order of the /Fields array, "name" at 0 and
            // "color" at 1. The key is pressed while both are there, and a later turn finds the
            // count changed. That the right one went is proved by the reopened file, which must
            // list "Form,name".
            if (root->childCount() == 2) {
                panel->tree()->setCurrentItem(root->child(1));
                m_window->activateWindow();
                panel->tree()->setFocus();
                QTest::keyClick(panel->tree(), Qt::Key_Delete);
                return;
            }
            vyChildReport(QStringLiteral("deleted field"));
            m_stage = Measure;
            return;
        }
        case Measure: {
            view->interaction()->setActiveTool(4);
            QWidget *stack = view->rightSideMenu()->tab(QStringLiteral("tool"))->contentWidget();
            auto *panel = stack ? stack->findChild<VyPDFMeasureToolSideMenu *>() : nullptr;
            // isVisibleTo(panel) tells whether the edit would show if the panel did, so the answer
            // does not depend on the panel being on screen. The stage waits until the panel has
            // its tool and has hidden this result field.
            if (!panel || !panel->measureTool() || panel->resultEdit(1)->isVisibleTo(panel))
                return;
            vyChildReport(QStringLiteral("measuring"));
            // Another tool is made active before the next stage, so the measuring tool does not
            // stay active while the comments are edited.
            view->interaction()->setActiveTool(0);
            m_stage = Comment;
            return;
        }
        case Comment: {
            auto *panel = openTab<VyPDFCommentsSideMenu>(view, QStringLiteral("comments"));
            QTreeWidgetItem *note =
                    panel && panel->isFilled() ? commentRow(panel->tree(), QStringLiteral("note")) : nullptr;
            if (!note)
                return;
            // The test cannot know in advance under which name new comments are written, so the
            // child reports it. The test builds the lines it expects from mutool with this name.
            vyChildReport(QStringLiteral("user ") + VyPDFAnnotationHelper::userName());
            panel->tree()->setCurrentItem(note);
            // The reply box runs from a turn of its own; the next steps
            // answer it.
            QTimer::singleShot(0, panel, [panel] { panel->replyAction()->trigger(); });
            // The stage moves on right away, not when the box appears; another turn in this stage
            // would schedule a second reply.
            m_stage = ReplyBox;
            return;
        }
        case ReplyBox: {
            VyMessageInputBox *box = openInputBox();
            if (!box || !box->textEdit())
                return;
            box->textEdit()->setPlainText(QStringLiteral("Agreed"));
            box->onOkButtonClicked();
            m_stage = Review;
            return;
        }
        case Review: {
            auto *panel = openTab<VyPDFCommentsSideMenu>(view, QStringLiteral("comments"));
            QTreeWidget *tree = panel ? panel->tree() : nullptr;
            QTreeWidgetItem *note = tree ? commentRow(tree, QStringLiteral("note")) : nullptr;
            // Waiting for the "Agreed" row and not just for the closed box makes sure that the
            // reply has reached the list before the note is edited further.
            if (!note || !commentRow(tree, QStringLiteral("Agreed")))
                return;
            tree->setCurrentItem(note);
            // The state is picked by its place in the menu, so this depends on the order of the
            // menu's actions.
            panel->statusMenu()->actions().at(1)->trigger(); // Accepted
            tree->scrollToItem(note);
            const QRect rect = tree->visualItemRect(note);
            // The check box is painted by the delegate and is no widget, so the place to click is
            // computed from the delegate's layout for this row's rectangle. The inner index(0, 0)
            // is the first group and the outer one its first row, so the note has to be the first
            // comment of the first group.
            const QPoint box = panel->delegate()
                                       ->itemLayout(rect, tree->model()->index(0, 0, tree->model()->index(0, 0)))
                                       .checkBox.center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box);
            QTreeWidgetItem *square = commentRow(tree, QStringLiteral("square"));
            tree->setCurrentItem(square);
            m_window->activateWindow();
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Delete);
            const QString listed = describeComments(tree);
            // One string checks all four edits: "*" is the marking, "+1" the accepted state,
            // "(Agreed)" the reply, and the lack of ",square" the deletion. A mismatch ends the
            // run at once instead of waiting for another turn, because repeating the stage would
            // click the check box a second time.
            if (listed != QStringLiteral("note*+1(Agreed)")) {
                vyChildReport(QStringLiteral("comments after the edits: ") + listed);
                finish(3);
                return;
            }
            vyChildReport(QStringLiteral("commented"));
            m_stage = Save;
            return;
        }
        case Save:
            // Saving takes several turns. The helper keeps its progress in m_save and returns
            // false until it is through.
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view->pdfDocument(), s_saveDialogs))
                return;
            m_stage = Done;
            finish(0);
            return;
        // All three panels are read in one case. If a later panel is not ready, the next turn
        // begins again at the bookmarks and reports the outline once more; the test only asks
        // whether a line is there, so repeats do no harm.
        case List: {
            auto *bookmarks = openTab<VyPDFBookmarksSideMenu>(view, QStringLiteral("bookmarks"));
            if (!bookmarks || !bookmarks->isLoaded())
                return;
            vyChildReport(QStringLiteral("outline ") + describeOutline(bookmarks->model()));
            auto *fields = openTab<VyPDFAcroFormFieldsSideMenu>(view, QStringLiteral("acroform"));
            if (!fields || !fields->isBuilt())
                return;
            vyChildReport(QStringLiteral("fields ") + describeTree(fields->tree()));
            auto *comments = openTab<VyPDFCommentsSideMenu>(view, QStringLiteral("comments"));
            if (!comments || !comments->isFilled())
                return;
            vyChildReport(QStringLiteral("comments ") + describeComments(comments->tree()));
            m_stage = Done;
            finish(0);
            return;
        }
        // A turn that still arrives after finish() must not touch the window or report anything.
        case Done:
            return;
        }
    }

    // The path the child was given to open; the first stage waits until exactly this file is open.
    const QString m_source;
    // Holds how far the save has come from one turn to the next, so it is a member and not a local
    // of step().
    VyE2ESaveAsPdf m_save;
};

// The save prompts are given their answers before the program starts, so no real dialog can block
// the run. The listing run sets no s_saveAsVar, but it does not reach the Save stage either.
int childMain(int p_argc, char **p_argv)
{
    vyE2EAnswerSavePrompts(qEnvironmentVariable(s_saveAsVar), &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

// Page 1 holds a link to page 3, a note and a square by Zoe, the text
// field "name" and the radio buttons "color"; the outline is A, B(C).
QByteArray sourceDocument()
{
    VyTestPdfWriter pdf;
    const int page1 = pdf.addPage("/MediaBox [0 0 300 400]");
    pdf.addPage("/MediaBox [0 0 300 400]");
    pdf.addPage("/MediaBox [0 0 300 400]");
    // The page placeholders count from 0, so %P2% is the third page. The Link stage expects page
    // number 2 for the same reason.
    pdf.addAnnotation(page1, "/Subtype /Link /Rect [10 10 100 30] /Dest [%P2% /Fit]");
    pdf.addAnnotation(page1, "/Subtype /Text /Rect [200 350 220 370] /T (Zoe) /Contents (note) /M (D:20240301101500)");
    pdf.addAnnotation(page1, "/Subtype /Square /Rect [200 200 250 250] /T (Zoe) /Contents (square)");
    const int name = pdf.addAnnotation(page1, "/Subtype /Widget /FT /Tx /T (name) /Rect [10 350 150 370]");
    // The radio field and its buttons refer to each other: each button needs the field's number
    // for /Parent, and the field needs the buttons for /Kids. The number is reserved first and the
    // object filled in after the loop.
    const int color = pdf.reserve();
    QByteArray kids;
    // Each button gets its own "on" state name, 0 or 1, and starts as /Off. The second one, with i
    // = 1, has the rectangle [40 300 60 320], 30 units to the right of the first.
    for (int i = 0; i < 2; ++i) {
        const QByteArray state = QByteArray::number(i);
        kids += VyTestPdfWriter::ref(pdf.addAnnotation(
                        page1, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(color) + " /AS /Off /Rect ["
                                       + QByteArray::number(10 + 30 * i) + " 300 " + QByteArray::number(30 + 30 * i)
                                       + " 320] /AP << /N << /" + state + " << >> /Off << >> >> >>"))
                + ' ';
    }
    // Only the parent has a name, so the two buttons form a single field. That is why the form
    // fields tab shows two rows below its root and not three.
    pdf.set(color, "<< /T (color) /FT /Btn /Ff 49152 /V /Off /Kids [" + kids + "] >>");
    const int outline = pdf.addOutline(
            "A,B(C)", {{"A", "/Dest [%P0% /Fit]"}, {"B", "/Dest [%P1% /Fit]"}, {"C", "/Dest [%P2% /Fit]"}});
    // The order of /Fields decides the order of the rows in the form fields tab; the Field stage
    // deletes the second one.
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(outline) + " /AcroForm << /Fields ["
                          + VyTestPdfWriter::ref(name) + ' ' + VyTestPdfWriter::ref(color) + "] >>");
    return pdf.build();
}

// Writes qpdf's JSON outline in the same notation as describeOutline(), so the saved file and the
// panel can be held against the same string. An entry without "kids" gives an empty array, which
// ends the recursion.
QString qpdfOutline(const QJsonArray &p_items)
{
    QStringList items;
    for (const QJsonValue &value : p_items) {
        const QJsonObject item = value.toObject();
        QString text = item.value(QStringLiteral("title")).toString();
        const QJsonArray kids = item.value(QStringLiteral("kids")).toArray();
        if (!kids.isEmpty())
            text += QLatin1Char('(') + qpdfOutline(kids) + QLatin1Char(')');
        items << text;
    }
    return items.join(QLatin1Char(','));
}

} // namespace

class TestEndToEndSidePanels : public QObject
{
    Q_OBJECT

private slots:
    // The steps build on each other: a failed QVERIFY or QCOMPARE returns from the method, so
    // later checks can rely on the files and lines checked before them.
    void editThroughThePanelsAndSave()
    {
        // A missing tool fails the test instead of skipping it, because most of what follows reads
        // the saved file with these two programs.
        for (const char *program : {"qpdf", "mutool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(), program);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("panels.pdf"));
        const QString target = dir.filePath(QStringLiteral("edited.pdf"));
        QVERIFY(VyTestPdfWriter::writeFile(source, sourceDocument()));
        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        // Whole lines are compared. The child can end successfully only after passing these
        // stages, so a line missing here mostly means that a report text was changed on one side.
        for (const char *line : {"added", "renamed", "dropped", "deleted bookmark", "followed link", "deleted field",
                                 "measuring", "commented", "saved"})
            QVERIFY2(run.lines.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + "\n" + log));

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        const VyPeerRun outline = runPeer(QStringLiteral("qpdf"),
                                          {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), target});
        // Broken or missing JSON gives an empty array and so an empty string, and the comparison
        // then fails and shows both values.
        QCOMPARE(qpdfOutline(
                         QJsonDocument::fromJson(outline.output).object().value(QStringLiteral("outlines")).toArray()),
                 QStringLiteral("B(C,Chapter)"));
        const VyPeerRun fields = runPeer(QStringLiteral("mutool"), {QStringLiteral("show"), target,
                                                                    QStringLiteral("trailer/Root/AcroForm/Fields")});
        // Each entry of the array is printed as a reference such as "7 0 R", so counting " R"
        // counts the fields. Only "name" is left.
        QCOMPARE(fields.output.count(" R"), 1);
        const VyPeerRun annots =
                runPeer(QStringLiteral("mutool"), {QStringLiteral("show"), target, QStringLiteral("pages/1/Annots")});
        // The link, the note with its reply, review state and marking, the
        // text field.
        QCOMPARE(annots.output.count(" R"), 6);
        const QString script = dir.filePath(QStringLiteral("list.js"));
        QFile js(script);
        QVERIFY(js.open(QIODevice::WriteOnly));
        // Prints one line per annotation: type, author, contents, rectangle, flags and whether
        // there is an appearance, separated by "|". The expected strings below match parts of such
        // lines, so the order of the fields must stay the same.
        js.write("var doc = new Document(scriptArgs[0]);\n"
                 "for (var i = 0; i < doc.countPages(); ++i) {\n"
                 "  var annots = doc.loadPage(i).getAnnotations();\n"
                 "  for (var j = 0; j < annots.length; ++j) {\n"
                 "    var ap = annots[j].getObject().get('AP');\n"
                 "    print(annots[j].getType() + '|' + annots[j].getAuthor() + '|' + annots[j].getContents() + '|'\n"
                 "          + annots[j].getObject().get('Rect').toString() + '|' + annots[j].getFlags() + '|'\n"
                 "          + (!ap || ap.isNull() ? 'no appearance' : 'appearance'));\n"
                 "  }\n"
                 "}\n");
        // QFile buffers its writes; closing it makes sure that mutool reads the whole script.
        js.close();
        const VyPeerRun listedAnnots = runPeer(QStringLiteral("mutool"), {QStringLiteral("run"), script, target});
        const QString annotLines = QString::fromUtf8(listedAnnots.output);
        QVERIFY2(annotLines.contains(QStringLiteral("Text|Zoe|note")), qPrintable(annotLines));
        QString user;
        // "user " has five characters, so mid(5) leaves just the name.
        for (const QString &line : run.lines)
            if (line.startsWith(QLatin1String("user ")))
                user = line.mid(5);
        QVERIFY2(!user.isEmpty(), log.constData());
        // The reply is listed with its comment and drawn nowhere: an empty
        // Rect, no flags, no appearance.
        QVERIFY2(annotLines.contains(QStringLiteral("Text|%1|Agreed|[0 0 0 0]|0|no appearance").arg(user)),
                 qPrintable(annotLines + listedAnnots.errors));
        // arg() replaces both %1 markers with the one value, so the same name is expected as the
        // author and inside the text.
        QVERIFY2(annotLines.contains(QStringLiteral("Text|%1|Set to \"accepted\" by %1").arg(user)),
                 qPrintable(annotLines));
        // The comparison is case-sensitive, so this looks for the contents of the deleted comment
        // and not for the type name "Square".
        QVERIFY2(!annotLines.contains(QStringLiteral("square")), qPrintable(annotLines));

        // Opened again, the panels list what was saved.
        QProcessEnvironment again;
        // A fresh set of variables without s_saveAsVar; s_listVar turns the same driver into the
        // listing run, this time on the saved file.
        again.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        again.insert(QString::fromLatin1(s_listVar), QStringLiteral("1"));
        const VyChildRun listed = vyRunChild(dir, again, {target}, 120000);
        QVERIFY2(listed.finished && listed.succeeded, listed.log().constData());
        QVERIFY2(listed.lines.contains(QStringLiteral("outline B(C,Chapter)")), listed.log().constData());
        QVERIFY2(listed.lines.contains(QStringLiteral("fields Form,name")), listed.log().constData());
        QVERIFY2(listed.lines.contains(QStringLiteral("comments note*+1(Agreed)")), listed.log().constData());
    }
};

// The role is chosen before any application object exists, because a process may have only one and
// the program under test needs its own. The test side shows no windows, so a QCoreApplication is
// enough for it.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndSidePanels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_sidepanels.moc"
