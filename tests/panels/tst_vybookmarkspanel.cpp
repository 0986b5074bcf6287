// The bookmarks panel: the tree read from the outline, creating, deleting,
// renaming and dropping bookmarks (the saved outline read back by qpdf),
// open states, styles, the visible order of Next and Previous, activation
// and the command that adds a bookmark for the view.

#include "VyPDFBookmarksSideMenu.h"
#include "VyPDFDocumentViewSidePanels.h"

#include "VyPeerProgram.h"
#include "VyRestrictedTestPdf.h"
#include "VyTestPdfWriter.h"
#include "VyViewTestUtil.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFAnnotationText.h"
#include "VyPDFEngineAccess.h"
#include "VyReport.h"
#include "VySideMenu.h"
#include "VyToolbarScrollWidget.h"

#include <vypdf_nav.h>

#include <QScopeGuard>
#include <QFileInfo>
#include <QAction>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>

#include <memory>

namespace {

// The tree of the model in the shape notation of VyTestPdfWriter::addOutline
// ("-" before an item with children the view shows folded).
QString describeTree(const QAbstractItemModel *p_model, const QTreeView *p_view,
                     const QModelIndex &p_parent = QModelIndex())
{
    // Builds one level as a list and calls itself for the children, so the result can be compared
    // directly with the shape a document was written from. With D folded in the view, a tree reads
    // A,B(C,-D(E)),F.
    QStringList items;
    for (int row = 0; row < p_model->rowCount(p_parent); ++row) {
        const QModelIndex index = p_model->index(row, 0, p_parent);
        const bool children = p_model->rowCount(index) > 0;
        // The mark depends on the view and not on the document, and a leaf never gets one, since
        // folding means nothing without children.
        QString item =
                (children && !p_view->isExpanded(index) ? QStringLiteral("-") : QString()) + index.data().toString();
        if (children)
            item += QLatin1Char('(') + describeTree(p_model, p_view, index) + QLatin1Char(')');
        items << item;
    }
    return items.join(QLatin1Char(','));
}

// Gives the notation of describeTree from qpdf's JSON, so one expected text serves for the panel
// and for the saved file. The fold mark comes from "open", and an entry without that member counts
// as folded.
QString describeQpdfOutlines(const QJsonArray &p_items)
{
    QStringList items;
    for (const QJsonValue &value : p_items) {
        const QJsonObject item = value.toObject();
        const QJsonArray kids = item.value(QStringLiteral("kids")).toArray();
        QString text =
                (!kids.isEmpty() && !item.value(QStringLiteral("open")).toBool() ? QStringLiteral("-") : QString())
                + item.value(QStringLiteral("title")).toString();
        if (!kids.isEmpty())
            text += QLatin1Char('(') + describeQpdfOutlines(kids) + QLatin1Char(')');
        items << text;
    }
    return items.join(QLatin1Char(','));
}

// The outline of a file as qpdf reads it; "qpdf failed" when it cannot.
QString qpdfOutline(const QString &p_path)
{
    const VyPeerRun run =
            runPeer(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), p_path});
    // The text returned is not a shape used by the tests, so the comparison fails with a readable
    // reason. qpdf also exits with a nonzero code when it merely warns, so such a file counts as
    // failed.
    if (run.exitCode != 0)
        return QStringLiteral("qpdf failed");
    // Output that is not valid JSON ends up as an empty array and thus as an empty text.
    return describeQpdfOutlines(
            QJsonDocument::fromJson(run.output).object().value(QStringLiteral("outlines")).toArray());
}

// The index of the item titled p_title (depth first).
QModelIndex findTitle(const QAbstractItemModel *p_model, const QString &p_title,
                      const QModelIndex &p_parent = QModelIndex())
{
    // An item is compared before its children are searched, and the first match ends the search,
    // so titles in a test document should be unique. No match gives an invalid index, which a
    // model also takes for the root; callers that need a real item have to check.
    for (int row = 0; row < p_model->rowCount(p_parent); ++row) {
        const QModelIndex index = p_model->index(row, 0, p_parent);
        if (index.data().toString() == p_title)
            return index;
        const QModelIndex below = findTitle(p_model, p_title, index);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

} // namespace

// Stands in for the bookmark properties panel.
class BookmarkPropertiesPanel : public QWidget, public VyPDFPropertiesSideMenu
{
public:
    explicit BookmarkPropertiesPanel(QWidget *p_view) : VyPDFPropertiesSideMenu(1, p_view, 1) { }
};

// A typical test writes its own small PDF, opens it in a Fixture, triggers one operation and
// compares tree_() with a shape text. Where qpdf is installed, a saved copy is read back against
// the same text, so the rows and the document are checked separately.
class TstVyBookmarksPanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Parent of the command managers of the views. It belongs to the test object and so outlives
    // the views, which are local to the tests.
    VyCommandManager m_root;
    // Installed for the whole run and emptied before each test. It collects opened addresses and
    // permission questions, so a test can count them.
    VyViewTestActionRecording m_actions;
    // This reference and the next one point into m_actions, which is therefore declared before
    // them.
    VyViewTestUrlRecorder &m_urls = m_actions.urls;
    VyViewTestSecurityPrompts &m_prompts = m_actions.prompts;
    // Shared by writeDocument and savedOutline, so no two files get the same number and a saved
    // copy never replaces its source.
    int m_files = 0;

    // The panel is built on a plain pointer to the view. Members are destroyed in reverse order,
    // so the view has to stay declared first for the panel to go before it.
    struct Fixture
    {
        std::unique_ptr<VyPDFDocumentView> view;
        std::unique_ptr<VyPDFBookmarksSideMenu> panel;
        VyPDFBookmarksItemModel *model() const { return panel->model(); }
        VyTreeView *tree() const { return panel->treeView(); }
        QString tree_() const { return describeTree(model(), tree()); }
        bool modified() const { return view->document()->isModified(); }
    };

    // A document of three pages with the outline; extra entries per title.
    QString writeDocument(const QByteArray &p_shape, const QMap<QByteArray, QByteArray> &p_extras = {})
    {
        VyTestPdfWriter pdf;
        // The page height of 300 is the upper limit for the destination checked in
        // commandAddsABookmarkForTheView.
        for (int i = 0; i < 3; ++i)
            pdf.addPage("/MediaBox [0 0 200 300]");
        // A root of 0 means that no outline was written, and the catalog then gets no /Outlines
        // entry.
        if (const int root = pdf.addOutline(p_shape, p_extras))
            pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(root));
        const QString path = m_dir.filePath(QStringLiteral("outline%1.pdf").arg(++m_files));
        // QVERIFY cannot be used in a function that returns a value, so a failure is logged here
        // and shows up when the file is opened.
        if (!VyTestPdfWriter::writeFile(path, pdf.build()))
            qWarning("could not write %s", qPrintable(path));
        return path;
    }

    // A view over the file and a bookmarks panel of it, shown and loaded.
    Fixture makePanel(const QString &p_path)
    {
        Fixture f;
        f.view.reset(vyViewMakeView(p_path, &m_root, QSize(600, 500)));
        f.panel = std::make_unique<VyPDFBookmarksSideMenu>(nullptr, f.view.get());
        f.panel->resize(250, 400);
        f.panel->show();
        // The outline is read when the panel is first shown, so the tests may use the tree just
        // after this wait.
        if (!QTest::qWaitForWindowExposed(f.panel.get()))
            qWarning("panel not shown");
        return f;
    }

    // Replaces the selection by the given titles. The order matters for the current index, which
    // ends on the last title, while the selection holds them all. A missing title fails the test
    // but returns from this helper alone.
    void select(Fixture &p_f, const QStringList &p_titles)
    {
        QItemSelectionModel *selection = p_f.tree()->selectionModel();
        selection->clearSelection();
        for (const QString &title : p_titles) {
            const QModelIndex index = findTitle(p_f.model(), title);
            QVERIFY2(index.isValid(), qPrintable(title));
            selection->select(index, QItemSelectionModel::Select);
            // NoUpdate moves the current index and leaves the selection as it is; without it the
            // titles selected so far could be dropped.
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
    }

    // Saves a copy and returns its outline as qpdf reads it.
    QString savedOutline(Fixture &p_f)
    {
        const QString out = m_dir.filePath(QStringLiteral("saved%1.pdf").arg(++m_files));
        const int result = p_f.view->pdfDocument()->saveAs(out, 0, nullptr, true, false, 4);
        // The text cannot match an expected shape, so a failed save fails the caller's comparison
        // and says why.
        if (result != 0)
            return QStringLiteral("save failed");
        return qpdfOutline(out);
    }

    // Guards the comparisons of saved files, so the tests still check the tree on a machine
    // without qpdf.
    bool haveQpdf() const { return runPeer(QStringLiteral("qpdf"), {QStringLiteral("--version")}).exitCode == 0; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        // Both installs come before any view is created. Later tests use the bookmarks tab and the
        // side panel host of their views.
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
        m_actions.install();
    }

    void cleanupTestCase() { m_actions.uninstall(); }

    // Runs before every test and data row, so counts such as the single question in activation
    // start from zero.
    void init() { m_actions.clear(); }

    // The tree mirrors the outline with its open states; nothing is read
    // before the first show.
    void loadsTheOutline()
    {
        // Built by hand because makePanel shows the panel right away, and the empty model before
        // the first show could not be seen.
        Fixture f;
        f.view.reset(vyViewMakeView(writeDocument("A,B(C,-D(E)),F"), &m_root, QSize(600, 500)));
        f.panel = std::make_unique<VyPDFBookmarksSideMenu>(nullptr, f.view.get());
        QCOMPARE(f.model()->rowCount(), 0);
        QVERIFY(f.panel->newAction()->isEnabled());
        // New needs no selection and is ready even before loading, while Delete waits for a
        // selected row.
        QVERIFY(!f.panel->deleteAction()->isEnabled());
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        QVERIFY(f.panel->isLoaded());
        QCOMPARE(f.tree_(), QStringLiteral("A,B(C,-D(E)),F"));
        // Loading brings the rows to their stored open states. Unlike the expanding and collapsing
        // in openState, that must not count as an edit.
        QVERIFY(!f.modified());
        QCOMPARE(f.model()->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("A"));
    }

    // The view's own panel is in the "bookmarks" tab; command 203300 (also
    // text selection toolbar button 8) opens the tab and adds "Untitled" at
    // the top of the shown page, open for renaming.
    void commandAddsABookmarkForTheView_data()
    {
        QTest::addColumn<bool>("toolbarButton");
        QTest::newRow("Ctrl+B command") << false;
        QTest::newRow("text selection toolbar") << true;
    }
    void commandAddsABookmarkForTheView()
    {
        QFETCH(bool, toolbarButton);
        // The tab's own panel is tested here, not one made by makePanel, so the command has to
        // find and load it by itself.
        std::unique_ptr<VyPDFDocumentView> view(vyViewMakeView(writeDocument("A,B"), &m_root, QSize(600, 500)));
        auto *panel = qobject_cast<VyPDFBookmarksSideMenu *>(
                view->leftSideMenu()->tab(QStringLiteral("bookmarks"))->contentWidget());
        QVERIFY(panel);
        QCOMPARE(panel->sideMenuId(), 0);
        VyPDFDocumentSingleView *single = view->currentSingleView();
        single->gotoPage(2, 1, true, false, true);
        // The page may change over some turns of the event loop, so the check is repeated. The
        // number is the same as the pageIndex expected in the new bookmark.
        QTRY_COMPARE(single->actualPageNr(), 1);
        // The toolbar button belongs to the manager of the single view and the menu command to
        // that of the whole view, hence the pair of manager and id.
        VyCommandManager *manager = toolbarButton ? single->commandManager() : view->commandManager();
        const int id = toolbarButton ? 100708 : 203300;
        VyCommand *command = manager->ownCommand(id);
        QVERIFY(command);
        QVERIFY(command->isEnabled());
        QCOMPARE(command->execute(nullptr, nullptr), 0);
        QCOMPARE(describeTree(panel->model(), panel->treeView()), QStringLiteral("A,B,Untitled"));
        QCOMPARE(view->leftSideMenu()->checkedTabButton()->tab()->objectName(), QStringLiteral("bookmarks"));
        // Row 2 is the one after A and B: nothing was selected, so the new bookmark goes to the
        // end of the top level.
        const QModelIndex added = panel->model()->index(2, 0);
        QCOMPARE(panel->treeView()->selectionModel()->selectedIndexes(), QModelIndexList {added});
        QVERIFY(panel->treeView()->isEditing());
        QVERIFY(view->document()->isModified());
        // Read from the document through the bookmark's handle, so this proves what was stored and
        // not just what the row shows.
        const VyPDFDestinationData destination =
                bookmarkDestinationData(view->pdfDocument()->handle(), VyPDFBookmarksItemModel::bookmarkOf(added));
        QVERIFY(destination.valid);
        QCOMPARE(destination.pageIndex, 1);
        QCOMPARE(destination.viewKind, 1);
        QVERIFY(destination.hasTop);
        QVERIFY(destination.top >= 0 && destination.top <= 300);
    }

    // Create new goes after the selected bookmark that comes last level by
    // level, under its parent; an open editor is closed first, keeping the
    // title typed so far and the selection.
    void createNewPlacement_data()
    {
        QTest::addColumn<QByteArray>("shape");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("tree");
        // Without a selection the new bookmark is appended to the top level, after C and not among
        // the children of A.
        QTest::newRow("nothing selected") << QByteArray("A(B),C") << QStringList() << "A(B),C,Untitled";
        QTest::newRow("a child") << QByteArray("A(B,C),D") << QStringList {"B"} << "A(B,Untitled,C),D";
        // F and A lie on the top level and D one level below. The deeper level wins although F
        // comes later in the tree, so the new item follows D inside C.
        QTest::newRow("deepest level wins")
                << QByteArray("A(B),C(D,E),F") << QStringList {"F", "D", "A"} << "A(B),C(D,Untitled,E),F";
        // A is selected last and is the current row, yet the new item goes after B. The position
        // in the level decides, not the order of selecting.
        QTest::newRow("last of the level") << QByteArray("A,B,C") << QStringList {"B", "A"} << "A,B,Untitled,C";
    }
    void createNewPlacement()
    {
        QFETCH(QByteArray, shape);
        QFETCH(QStringList, selected);
        QFETCH(QString, tree);
        Fixture f = makePanel(writeDocument(shape));
        select(f, selected);
        f.panel->onActionNewTriggered();
        QCOMPARE(f.tree_(), tree);
        QVERIFY(f.modified());
        // Checks that parent and position were also written to the document, not just to the
        // model.
        if (haveQpdf())
            QCOMPARE(savedOutline(f), tree);
    }

    // A document whose protection does not permit changes keeps its
    // outline: New, Delete, Rename and Edit are refused with the
    // restriction named, and no row can be dragged. The owner password
    // lifts the restriction.
    void restrictedDocumentKeepsItsOutline_data() { VyRestrictedTestPdf::addPasswordRows(); }
    void restrictedDocumentKeepsItsOutline()
    {
        QFETCH(QByteArray, password);
        QFETCH(bool, permitted);
        const QString restricted = m_dir.filePath(QStringLiteral("restricted.pdf"));
        // The restricted file is written by the first row and reused by the following ones. Making
        // it takes qpdf, so the test is skipped where that is missing.
        if (!QFileInfo::exists(restricted) && !VyRestrictedTestPdf::write(writeDocument("A,B"), restricted))
            QSKIP("qpdf is not installed");
        QStringList shown;
        // Messages are collected instead of shown; otherwise the refusals below would wait for a
        // click.
        VyRestrictedTestPdf::collectMessages(&shown);
        // A failed check returns from the test early, so the reset is tied to the scope and not
        // written at the end.
        auto reset = qScopeGuard([] { VyUserPrompts::reset(); });
        Fixture f;
        // Created directly because the password of the data row has to be passed to the document.
        f.view.reset(new VyPDFDocumentView(nullptr, new VyPDFDocument(restricted, QString::fromUtf8(password), nullptr),
                                           &m_root));
        f.panel = std::make_unique<VyPDFBookmarksSideMenu>(nullptr, f.view.get());
        f.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.get()));
        QCOMPARE(f.tree_(), QStringLiteral("A,B"));
        // Both sides are bool: rows can be dragged exactly when changes are permitted.
        QCOMPARE(f.tree()->dragDropMode() == QAbstractItemView::InternalMove, permitted);
        select(f, {"A"});
        f.panel->onActionNewTriggered();
        f.panel->onActionDeleteTriggered();
        // One message for New and one for Delete when refused, none when the owner password is
        // given.
        QCOMPARE(shown.size(), permitted ? 0 : 2);
        QCOMPARE(f.modified(), permitted);
        if (!permitted) {
            QCOMPARE(f.tree_(), QStringLiteral("A,B"));
            QVERIFY2(shown.first().contains("changing its content"), qPrintable(shown.first()));
        }
    }

    void createNewWhileRenaming()
    {
        Fixture f = makePanel(writeDocument("A,B"));
        select(f, {"A"});
        f.panel->onActionRenameTriggered();
        QVERIFY(f.tree()->isEditing());
        // The editor of a row is a line edit inside the viewport. Exactly one proves that the
        // rename is really open.
        const QList<QLineEdit *> editors = f.tree()->viewport()->findChildren<QLineEdit *>();
        QCOMPARE(editors.size(), 1);
        QLineEdit *editor = editors.first();
        // This text exists in the editor alone until New closes it, so the next checks show that
        // closing commits the title.
        editor->setText(QStringLiteral("Typed"));
        f.panel->onActionNewTriggered();
        // Untitled follows the renamed row and not B, so the selection of the first row outlived
        // the closing of the editor.
        QCOMPARE(f.tree_(), QStringLiteral("Typed,Untitled,B"));
        // The row and the document are separate stores; this confirms that the typed title reached
        // the bookmark itself.
        QCOMPARE(bookmarkTitle(VyPDFBookmarksItemModel::bookmarkOf(f.model()->index(0, 0))), QStringLiteral("Typed"));
    }

    // Delete removes every selected bookmark, a child before its parent; a
    // bookmark the outline no longer holds keeps its row.
    void deleteBookmarks_data()
    {
        QTest::addColumn<QByteArray>("shape");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("tree");
        // Removing A first would take B along and leave the panel with a bookmark that is gone. C
        // is not selected but goes with its parent, so just D is left.
        QTest::newRow("parent and child") << QByteArray("A(B,C),D") << QStringList {"B", "A"} << "D";
        QTest::newRow("two of a level") << QByteArray("A,B,C,D") << QStringList {"B", "D"} << "A,C";
        // B loses its last child and turns into a plain leaf, shown without brackets.
        QTest::newRow("nested") << QByteArray("A(B(C)),D") << QStringList {"C"} << "A(B),D";
    }
    void deleteBookmarks()
    {
        QFETCH(QByteArray, shape);
        QFETCH(QStringList, selected);
        QFETCH(QString, tree);
        Fixture f = makePanel(writeDocument(shape));
        select(f, selected);
        QVERIFY(f.panel->deleteAction()->isEnabled());
        f.panel->onActionDeleteTriggered();
        QCOMPARE(f.tree_(), tree);
        QVERIFY(f.modified());
        if (haveQpdf())
            QCOMPARE(savedOutline(f), tree);
    }

    void deleteRefusedKeepsTheRow()
    {
        Fixture f = makePanel(writeDocument("A,B"));
        FPDF_DOCUMENT document = f.view->pdfDocument()->handle();
        {
            // Takes B out of the document behind the panel's back, so its row now refers to a
            // bookmark the outline no longer has. The lock covers just this engine call and is
            // released before the panel works on the document.
            VyPDFEngineLocker locker;
            QCOMPARE(VyPDFBookmark_Delete(document, VyPDFBookmarksItemModel::bookmarkOf(f.model()->index(1, 0))), 1);
        }
        // Cleared so that the flag checked at the end can come from the panel's own deletion of A.
        f.view->document()->setModified(false);
        select(f, {"A", "B"});
        f.panel->onActionDeleteTriggered();
        // A is deleted as usual. The engine refuses B, so its row stays, and that refusal does not
        // stop the rest of the selection.
        QCOMPARE(f.tree_(), QStringLiteral("B"));
        QVERIFY(f.modified());
    }

    // Renaming writes a changed title; the same title writes nothing and an
    // empty one brings the old title back.
    void rename_data()
    {
        // "shown" is the title expected in the row and in the document afterwards; "modified"
        // tells whether anything may have been written.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("modified");
        QTest::newRow("new title") << "Chapter <1>"
                                   << "Chapter <1>" << true;
        QTest::newRow("same title") << "A"
                                    << "A" << false;
        // Titles are compared with regard to case, so a change from A to a counts as a new title.
        QTest::newRow("other case") << "a"
                                    << "a" << true;
        QTest::newRow("empty") << ""
                               << "A" << false;
    }
    void rename()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, modified);
        Fixture f = makePanel(writeDocument("A,B"));
        QStandardItem *item = f.model()->item(0);
        // Setting the text of the item is enough, with no editor involved: the model reacts to the
        // change, writes the title or restores the old one, and updates the tooltip.
        item->setText(text);
        QCOMPARE(item->text(), shown);
        QCOMPARE(bookmarkTitle(VyPDFBookmarksItemModel::bookmarkOf(item)), shown);
        // Tooltips may be read as rich text, so the title is escaped there: "Chapter <1>" becomes
        // "Chapter &lt;1&gt;".
        QCOMPARE(item->toolTip(), shown.toHtmlEscaped());
        QCOMPARE(f.modified(), modified);
    }

    // Drops move the selected bookmarks in the document first; the tree is
    // then read again. Rows: -1 onto the parent, past the end after it.
    void drop_data()
    {
        QTest::addColumn<QByteArray>("shape");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("tree");
        // Row -1 appends to the children of B. C was selected before A, yet they arrive as A,C, so
        // moved items keep their order in the tree.
        QTest::newRow("onto a bookmark") << QByteArray("A,B(X),C,D") << QStringList {"C", "A"} << "B" << -1
                                         << "B(X,A,C),D";
        QTest::newRow("after the last row") << QByteArray("A,B,C,D") << QStringList {"A", "B"} << "" << 4 << "C,D,A,B";
        // The row counts in the tree as it was before the move: row 2 is C, so A and D land in
        // front of C and the result is B,A,D,C.
        QTest::newRow("before an unmoved one")
                << QByteArray("A,B,C,D") << QStringList {"D", "A"} << "" << 2 << "B,A,D,C";
        // B travels inside A. Moving it a second time on its own would take it out of its parent,
        // and the result would not be C,A(B).
        QTest::newRow("parent with its child moves once")
                << QByteArray("A(B),C") << QStringList {"A", "B"} << "" << 2 << "C,A(B)";
        // Row 1 is B, which is being moved itself and cannot serve as the fixed neighbour. The
        // order comes out unchanged, and the document still counts as modified.
        QTest::newRow("onto its own row among moved ones")
                << QByteArray("A,B,C,D") << QStringList {"A", "B"} << "" << 1 << "A,B,C,D";
        QTest::newRow("at row 0, moved there") << QByteArray("A,B,C") << QStringList {"A", "C"} << "" << 0 << "A,C,B";
        // Row 1 inside A is the place of C, so D goes between B and C and leaves the top level.
        QTest::newRow("into another level") << QByteArray("A(B,C),D") << QStringList {"D"} << "A" << 1 << "A(B,D,C)";
    }
    void drop()
    {
        QFETCH(QByteArray, shape);
        QFETCH(QStringList, selected);
        QFETCH(QString, parent);
        QFETCH(int, row);
        QFETCH(QString, tree);
        Fixture f = makePanel(writeDocument(shape));
        select(f, selected);
        const QModelIndexList dragged = f.tree()->selectionModel()->selectedIndexes();
        // mimeData hands a new object to the caller, so it is kept in a unique_ptr.
        std::unique_ptr<QMimeData> data(f.model()->mimeData(dragged));
        const QModelIndex parentIndex = parent.isEmpty() ? QModelIndex() : findTitle(f.model(), parent);
        // Calls the model directly, since no mouse drag takes place. The step that the view
        // triggers after a drop therefore has to be called by hand in the next line.
        f.model()->dropMimeData(data.get(), Qt::MoveAction, row, 0, parentIndex);
        f.panel->onViewPostDropEvent(nullptr);
        QCOMPARE(f.tree_(), tree);
        QVERIFY(f.modified());
        // The selection is gone with the rows read again, so the view's
        // removal of the dragged rows after the drag removes nothing.
        QVERIFY(f.tree()->selectionModel()->selectedIndexes().isEmpty());
        if (haveQpdf())
            QCOMPARE(savedOutline(f), tree);
    }

    // Expanding and collapsing one item writes its open state; Fold all and
    // Unfold all go through the same notifications.
    void openState()
    {
        Fixture f = makePanel(writeDocument("A(B),-C(D)"));
        // These indexes are used throughout the test. That works because folding and unfolding
        // change no rows.
        const QModelIndex a = f.model()->index(0, 0), c = f.model()->index(1, 0);
        // Each item is turned to the opposite of its stored state, A(B),-C(D) becoming -A(B),C(D),
        // so both directions are written.
        f.tree()->collapse(a);
        f.tree()->expand(c);
        QVERIFY(f.modified());
        QVERIFY(!VyPDFBookmark_IsOpen(VyPDFBookmarksItemModel::bookmarkOf(a)));
        QVERIFY(VyPDFBookmark_IsOpen(VyPDFBookmarksItemModel::bookmarkOf(c)));
        if (haveQpdf())
            QCOMPARE(savedOutline(f), QStringLiteral("-A(B),C(D)"));
        // A is folded at this point, so the open state found afterwards must come from Unfold all.
        f.panel->onActionUnfoldAllTriggered();
        QCOMPARE(f.tree_(), QStringLiteral("A(B),C(D)"));
        QVERIFY(VyPDFBookmark_IsOpen(VyPDFBookmarksItemModel::bookmarkOf(a)));
        f.panel->onActionFoldAllTriggered();
        // C was opened above and again by Unfold all, so a closed state in the document shows that
        // Fold all writes as well.
        QVERIFY(!VyPDFBookmark_IsOpen(VyPDFBookmarksItemModel::bookmarkOf(c)));
    }

    // Style flags choose the font (above 3: bold italic), the colour the
    // text's brush (black without one).
    void styles()
    {
        Fixture f = makePanel(writeDocument("S0,S1,S2,S3,S5,Red", {{"S0", "/F 0"},
                                                                   {"S1", "/F 1"},
                                                                   {"S2", "/F 2"},
                                                                   {"S3", "/F 3"},
                                                                   {"S5", "/F 5"},
                                                                   {"Red", "/C [1 0 0]"}}));
        // The pairs are italic, then bold. Flag 1 is italic, 2 is bold and 3 is both. 5 has the
        // italic bit but not the bold one, yet it gives both because it is above 3. Red has no
        // flags and stays plain.
        const QList<QPair<bool, bool>> expected = {{false, false}, {true, false}, {false, true},
                                                   {true, true},   {true, true},  {false, false}};
        for (int row = 0; row < expected.size(); ++row) {
            const QFont font = f.model()->index(row, 0).data(Qt::FontRole).value<QFont>();
            QCOMPARE(qMakePair(font.italic(), font.bold()), expected.at(row));
        }
        // S0 has no /C entry and shows the default; the last row has the components 1 0 0.
        QCOMPARE(f.model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        QCOMPARE(f.model()->index(5, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    }

    // Next and Previous walk the rows the view shows; at the ends they are
    // disabled, and with no or several rows selected they do nothing.
    void visibleOrder_data()
    {
        // An empty name in "next" or "previous" means that there is no neighbour on that side. The
        // visible order is A,B,C,D,E,G; F is left out because its parent is folded.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        // A(B,C(D)),-E(F),G: E is folded.
        QTest::newRow("into the children") << "A"
                                           << "B"
                                           << "";
        // D ends its branch, so the way down climbs over C and A to the next top-level item, while
        // the way up is just its parent C.
        QTest::newRow("last child of the last branch") << "D"
                                                       << "E"
                                                       << "C";
        QTest::newRow("over a folded item") << "E"
                                            << "G"
                                            << "D";
        QTest::newRow("first child to its parent") << "B"
                                                   << "C"
                                                   << "A";
        QTest::newRow("last visible item") << "G"
                                           << ""
                                           << "E";
    }
    void visibleOrder()
    {
        QFETCH(QString, from);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        Fixture f = makePanel(writeDocument("A(B,C(D)),-E(F),G"));
        select(f, {from});
        QCOMPARE(f.panel->nextAction()->isEnabled(), !next.isEmpty());
        QCOMPARE(f.panel->previousAction()->isEnabled(), !previous.isEmpty());
        const QModelIndex index = findTitle(f.model(), from);
        // With no neighbour the index is invalid and its data is an empty string, which equals the
        // empty name of the row.
        QCOMPARE(f.panel->nextVisibleIndex(index).data().toString(), next);
        QCOMPARE(f.panel->previousVisibleIndex(index).data().toString(), previous);
        if (!next.isEmpty()) {
            f.panel->onActionNextTriggered();
            // value(0) gives an invalid index when nothing is selected, so the comparison fails
            // instead of reading past the end of the list.
            QCOMPARE(f.tree()->selectionModel()->selectedIndexes().value(0).data().toString(), next);
        }
        // With two rows selected there is no single start. Both must still be selected after Next,
        // so the action has not replaced the selection.
        select(f, {"A", "G"});
        f.panel->onActionNextTriggered();
        QCOMPARE(f.tree()->selectionModel()->selectedIndexes().size(), 2);
    }

    // A click runs the bookmark: a destination moves the view, an action
    // runs with its permission prompt; Next only follows destinations.
    void activation()
    {
        // Four kinds of bookmark: one with a destination of its own, one with a web address as
        // action, one with neither, and one whose destination sits inside a /GoTo action.
        Fixture f =
                makePanel(writeDocument("Goto,Web,None,Last", {{"Goto", "/Dest [%P2% /XYZ 0 300 0]"},
                                                               {"Web", "/A << /S /URI /URI (https://example.org/b) >>"},
                                                               {"Last", "/A << /S /GoTo /D [%P1% /Fit] >>"}}));
        VyPDFDocumentSingleView *single = f.view->currentSingleView();
        f.panel->onViewItemClicked(findTitle(f.model(), "Goto"));
        QTRY_COMPARE(single->actualPageNr(), 2);
        // Uses the activated handler where the other steps use the clicked one. The address goes
        // to the recorder, and the one question shows that permission was asked first.
        f.panel->onViewItemActivated(findTitle(f.model(), "Web"));
        QCOMPARE(m_urls.urls, QList<QUrl> {QUrl(QStringLiteral("https://example.org/b"))});
        QCOMPARE(m_prompts.questions.size(), 1);
        f.panel->onViewItemClicked(findTitle(f.model(), "None"));
        // A bookmark without a target leaves the view where Goto had put it.
        QCOMPARE(single->actualPageNr(), 2);

        // Next from Goto reaches Web: its address is not opened.
        select(f, {"Goto"});
        f.panel->onActionNextTriggered();
        // Still the one address from the activation above: selecting Web through Next has added
        // none.
        QCOMPARE(m_urls.urls.size(), 1);
        select(f, {"None"});
        f.panel->onActionNextTriggered();
        // Last stores its destination in a /GoTo action instead of /Dest, and Next follows it all
        // the same.
        QTRY_COMPARE(single->actualPageNr(), 1);
        // Moving around and opening addresses must not mark the document as changed.
        QVERIFY(!f.modified());
    }

    // Reports of the table-of-contents generator read the outline again,
    // keeping the selection; other reports change nothing.
    void followsContentsGeneratorReports()
    {
        Fixture f = makePanel(writeDocument("A,B"));
        select(f, {"B"});
        FPDF_DOCUMENT document = f.view->pdfDocument()->handle();
        // The engine takes titles as UTF-16LE, with the length given in bytes and not in
        // characters.
        const QByteArray title = vyUtf16le(QStringLiteral("Contents"));
        {
            VyPDFEngineLocker locker;
            // Inserted straight into the document, as a generator would do, so the panel knows
            // nothing of it until a report arrives.
            QVERIFY(VyPDFBookmark_Insert(document, title.constData(), title.size(), nullptr, nullptr, 0));
        }
        VyReport other(VyReportSource(VyReportSource::Tool, 4), VyReport::Added, VyReport::Annotations);
        f.panel->receiveReport(&other);
        // The document already holds Contents, so the unchanged tree shows that a report from a
        // tool does not trigger reading.
        QCOMPARE(f.tree_(), QStringLiteral("A,B"));
        VyReport generated(VyReportSource(VyReportSource::ContentsGenerator, 0), VyReport::Added,
                           VyReport::Annotations);
        f.panel->receiveReport(&generated);
        QCOMPARE(f.tree_(), QStringLiteral("A,B,Contents"));
        // The rows are built anew when the outline is read, so the selection has to be restored
        // for B to be still selected.
        QCOMPARE(f.tree()->selectionModel()->selectedIndexes().value(0).data().toString(), QStringLiteral("B"));
    }

    // The view's hub hands the generator's reports to its own panel.
    void hubReachesTheTabPanel()
    {
        std::unique_ptr<VyPDFDocumentView> view(vyViewMakeView(writeDocument("A"), &m_root, QSize(600, 500)));
        auto *panel = qobject_cast<VyPDFBookmarksSideMenu *>(
                view->leftSideMenu()->tab(QStringLiteral("bookmarks"))->contentWidget());
        QVERIFY(panel);
        // Activating the tab shows the panel and thereby loads the outline. The insertion below
        // has to come after that, or the first load would already contain Contents.
        view->leftSideMenu()->setTabActive(QStringLiteral("bookmarks"), true);
        QTRY_VERIFY(panel->isLoaded());
        const QByteArray title = vyUtf16le(QStringLiteral("Contents"));
        {
            VyPDFEngineLocker locker;
            QVERIFY(VyPDFBookmark_Insert(view->pdfDocument()->handle(), title.constData(), title.size(), nullptr,
                                         nullptr, 0));
        }
        VyReport generated(VyReportSource(VyReportSource::ContentsGenerator, 0), VyReport::Added,
                           VyReport::Annotations);
        // The report goes to the view and not to the panel, so the tree can change just when the
        // hub passes it on.
        view->handleReport(&generated);
        QCOMPARE(describeTree(panel->model(), panel->treeView()), QStringLiteral("A,Contents"));
    }

    // The properties record names the selected bookmark. "Properties" is
    // enabled while the view has a panel for bookmark properties, which
    // then gets the record.
    void propertiesRecord()
    {
        Fixture f = makePanel(writeDocument("A,B"));
        auto *host = dynamic_cast<VyPDFDocumentViewSidePanels *>(f.view->sidePanels());
        QVERIFY(host);
        auto *stack = qobject_cast<QStackedWidget *>(host->tabContent(QStringLiteral("props")));
        QVERIFY(stack);
        // Deleting a widget takes it out of the stack, so the loop ends. It removes the panels
        // already there, so that the first check sees a view with no panel for bookmark
        // properties.
        while (stack->count() > 0)
            delete stack->widget(0);
        select(f, {"B"});
        QVERIFY(!f.panel->propertiesAction()->isEnabled());
        auto *shown = new BookmarkPropertiesPanel(f.view.get());
        host->addPropertiesPanel(shown);
        // Selecting A and then B changes the selection twice, so the state of "Properties" is
        // worked out again now that a panel exists.
        select(f, {"A"});
        select(f, {"B"});
        QVERIFY(f.panel->propertiesAction()->isEnabled());
        f.panel->onActionEditTriggered();
        // The two pointers are compared: the properties panel gets the bookmarks panel's own
        // record, not a copy.
        QCOMPARE(shown->properties(), f.panel->bookmarkProperties());
        VyPDFBookmarkProperties *properties = f.panel->bookmarkProperties();
        QCOMPARE(properties->bookmark(), VyPDFBookmarksItemModel::bookmarkOf(f.model()->index(1, 0)));
        QCOMPARE(properties->document(), f.view->pdfDocument()->handle());
        QCOMPARE(properties->pageCount(), 3);
        // An applied edit shows in the row.
        setBookmarkTitle(properties->bookmark(), QStringLiteral("Edited"));
        // The title was changed in the document alone. This signal tells the panel to take it over
        // into the row.
        properties->emitEdited(nullptr);
        QCOMPARE(f.model()->index(1, 0).data().toString(), QStringLiteral("Edited"));
    }
};

QTEST_MAIN(TstVyBookmarksPanel)
#include "tst_vybookmarkspanel.moc"
