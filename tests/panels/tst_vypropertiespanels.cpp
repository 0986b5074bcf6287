// The bookmark and link properties panels of the view's "props" stack:
// what they show of a bookmark's or link's entries and target, what Apply
// writes (the saved file read back by qpdf), Revert, the question on
// leaving unapplied edits, and the panel emptied before its object goes.

#include "VyPDFBookmarkPropertiesSideMenu.h"
#include "VyPDFBookmarksSideMenu.h"
#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFLinkPropertiesSideMenu.h"
#include "VyPDFLinksSideMenu.h"
#include "VyPDFPagesSideMenu.h"
#include "VyPDFPagesView.h"

#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"
#include "VyViewTestUtil.h"

#include "VyPDFActionTreeEditWidget.h"
#include "VyPDFDestinationEditWidget.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyMenu.h"
#include "VyPDFEngineAccess.h"
#include "VyReport.h"
#include "VySettings.h"
#include "VySideMenu.h"
#include "VyToolbarScrollWidget.h"
#include "VyUserPrompts.h"

#include <vypdf_annot.h>
#include <vypdf_nav.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The dictionary of the saved object whose entry has the value.
QJsonObject findDictionary(const QJsonObject &p_objects, const QString &p_key, const QJsonValue &p_value)
{
    // An object without a "value" member gives an empty dictionary here, whose lookup is undefined
    // and so matches no searched string.
    for (const QJsonValue &object : p_objects) {
        const QJsonObject value = object.toObject().value(QStringLiteral("value")).toObject();
        // The first match wins, so a lookup by title needs titles that are unique in the saved
        // file.
        if (value.value(p_key) == p_value)
            return value;
    }
    // An empty object means not found. Lookups in it give defaults and a check that a key is
    // absent passes on it, so a test that expects absence has to check for an empty result first.
    return QJsonObject();
}

// The saved link annotation whose Rect has the lower edge.
QJsonObject linkAt(const QJsonObject &p_objects, double p_bottom)
{
    // The fixture's links have the lower edges 10, 50 and 90, so this one number tells them apart
    // in a file whose object numbers the test does not know.
    for (const QJsonValue &object : p_objects) {
        const QJsonObject value = object.toObject().value(QStringLiteral("value")).toObject();
        // Rect is [left bottom right top], so element 1 is the lower edge: [10 50 100 70] is found
        // with 50. The exact comparison of doubles holds because the edges are small whole
        // numbers.
        if (value.value(QStringLiteral("/Subtype")) == QStringLiteral("/Link")
            && value.value(QStringLiteral("/Rect")).toArray().at(1).toDouble() == p_bottom)
            return value;
    }
    return QJsonObject();
}

// "array /XYZ" for a Dest array (its fit mode), "name /chap" for a name,
// "name u:chap" for a string (as qpdf writes them), "none".
QString describeDest(const QJsonObject &p_dictionary)
{
    // This looks at Dest alone, so a dictionary whose target is an action under A also gives
    // "none"; the callers test A separately.
    const QJsonValue dest = p_dictionary.value(QStringLiteral("/Dest"));
    if (dest.isArray())
        return QStringLiteral("array ") + dest.toArray().at(1).toString();
    // In qpdf's JSON both names and strings are JSON strings and differ in their prefix, "/" or
    // "u:". The prefix is kept so that a string turned into a name would fail the comparison.
    if (dest.isString())
        return QStringLiteral("name ") + dest.toString();
    return QStringLiteral("none");
}

} // namespace

// Each test writes a fresh document, opens it in a real view and hands a properties record to a
// panel through the view. It then drives the panel's widgets and slots directly and checks the
// widgets, the engine's objects or a saved copy parsed from qpdf's JSON. The message prompt is
// replaced for the whole run, so questions land in m_questions and are answered with m_answer.
class TstVyPropertiesPanels : public QObject
{
    Q_OBJECT

private:
    // Holds the written and the saved files; QTemporaryDir removes them with the test object.
    QTemporaryDir m_dir;
    // Passed by address to each view that makeFixture creates. As a member it outlives them, since
    // the fixtures are locals of the test functions.
    VyCommandManager m_root;
    // Counts source and saved files together, so no name is used twice in a run: the first
    // document is props1.pdf and a copy saved next is saved2.pdf.
    int m_files = 0;
    // One entry per question asked, as "title|text|icon"; an empty list proves that nothing was
    // asked.
    QStringList m_questions;
    // The answer the replaced prompt returns at once. A test sets it before the step that may ask.
    int m_answer = VyMessageBox::No;

    // The view is declared first and so destroyed last, after the two records. The panel pointers
    // are not owned; they are found among the children of the view's widgets and are valid as long
    // as the view is.
    struct Fixture
    {
        std::unique_ptr<VyPDFDocumentView> view;
        VyPDFBookmarkPropertiesSideMenu *bookmarkPanel = nullptr;
        VyPDFLinkPropertiesSideMenu *linkPanel = nullptr;
        // The panel works on this very object, as the tests compare currentProperties() with its
        // address, so the fixture has to stay in place while it is shown.
        VyPDFBookmarkProperties bookmark;
        VyPDFLinkProperties link;
        // Needs a view, so it may be called after makeFixture has set one.
        FPDF_DOCUMENT document() const { return view->pdfDocument()->handle(); }
    };

    // Three pages; the outline items Plain, Red (C), Styled (F 3), Goto (a
    // go-to action to page 2), Named (the named destination "chap", page 3
    // Fit), Dest (page 1 FitH 100) and Loop (an action whose Next leads back
    // to itself); on page 1 a link to an address and one to "chap", on
    // page 2 one more to "chap".
    QString writeDocument()
    {
        // The order and the values below are relied on by the tests: row numbers in the bookmark
        // model, lower edges of the links, the Extra entry and the target of "chap".
        VyTestPdfWriter pdf;
        const int first = pdf.addPage("/MediaBox [0 0 612 792]");
        const int second = pdf.addPage("/MediaBox [0 0 612 792]");
        pdf.addPage("/MediaBox [0 0 612 792]");
        // The object number is reserved before the content is set, because the action's Next has
        // to name the action itself.
        const int loop = pdf.reserve();
        pdf.set(loop, "<< /S /URI /URI (https://loop.org) /Next " + VyTestPdfWriter::ref(loop) + " >>");
        // Entries by item title; Plain has none and so stands for a bookmark without colour, style
        // or target. The argument of pageRef counts from 0, so pageRef(1) is page 2.
        const QMap<QByteArray, QByteArray> extras {
                {"Loop", "/A " + VyTestPdfWriter::ref(loop)},
                {"Red", "/C [1 0 0]"},
                {"Styled", "/F 3"},
                {"Goto", "/A << /S /GoTo /D [" + pdf.pageRef(1) + " /XYZ 10 20 0] >>"},
                {"Named", "/Dest (chap)"},
                {"Dest", "/Dest [" + pdf.pageRef(0) + " /FitH 100]"}};
        // Plain is row 0 and Red is row 1 of the bookmarks model, which the selection tests
        // address by number.
        const int root = pdf.addOutline("Plain,Red,Styled,Goto,Named,Dest,Loop", extras);
        // The name tree is a single node with one pair, the string key (chap) and the array [page
        // 3 /Fit]. Turning a "chap" target into an explicit one must therefore give /Fit.
        pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(root) + " /Names << /Dests << /Names [(chap) ["
                              + pdf.pageRef(2) + " /Fit]] >> >>");
        // Extra is no entry of a URI action. linkUnchangedChainKept looks for its 7 to tell a
        // copied action from a rebuilt one.
        pdf.addAnnotation(first, "/Subtype /Link /Rect [10 10 100 30] /A << /S /URI /URI (https://a.org) /Extra 7 >>");
        pdf.addAnnotation(first, "/Subtype /Link /Rect [10 50 100 70] /Dest (chap)");
        pdf.addAnnotation(second, "/Subtype /Link /Rect [10 90 100 110] /Dest (chap)");
        const QString path = m_dir.filePath(QStringLiteral("props%1.pdf").arg(++m_files));
        // A failed write is only reported here and the path is returned all the same.
        if (!VyTestPdfWriter::writeFile(path, pdf.build()))
            qWarning("could not write %s", qPrintable(path));
        return path;
    }

    // Fills a fixture passed by reference. If the view's side panels are of another type, it
    // returns early with both panel pointers still null, which hostShowsBothPanels checks.
    void makeFixture(Fixture &f)
    {
        f.view.reset(vyViewMakeView(writeDocument(), &m_root, QSize(900, 700)));
        auto *host = dynamic_cast<VyPDFDocumentViewSidePanels *>(f.view->sidePanels());
        if (!host)
            return;
        QWidget *stack = host->tabContent(QStringLiteral("props"));
        // The search by type goes through all descendants of the stack, so it does not depend on
        // the order in which the panels were added.
        f.bookmarkPanel = stack->findChild<VyPDFBookmarkPropertiesSideMenu *>();
        f.linkPanel = stack->findChild<VyPDFLinkPropertiesSideMenu *>();
        f.bookmark.setDocument(f.document());
        // Has to match the three pages of writeDocument, as the records are told the count and do
        // not get it from the view here.
        f.bookmark.setPageCount(3);
        f.link.setDocument(f.document());
        f.link.setPageCount(3);
    }

    // Searches the top level of the outline, where all items of the fixture are, and returns null
    // for an unknown title. The lookup uses the current title, so a renamed bookmark is no longer
    // found by its old one.
    FPDF_BOOKMARK bookmarkOf(Fixture &p_f, const QString &p_title)
    {
        VyPDFEngineLocker locker;
        for (FPDF_BOOKMARK b = FPDFBookmark_GetFirstChild(p_f.document(), nullptr); b;
             b = FPDFBookmark_GetNextSibling(p_f.document(), b))
            if (bookmarkTitle(b) == p_title)
                return b;
        return nullptr;
    }

    // The bookmarks panel of the view, shown and loaded (null otherwise).
    VyPDFBookmarksSideMenu *openBookmarks(Fixture &p_f)
    {
        // The cast gives null if the tab holds another kind of widget, and the caller's QVERIFY
        // then ends the test.
        auto *bookmarks = qobject_cast<VyPDFBookmarksSideMenu *>(
                p_f.view->leftSideMenu()->tab(QStringLiteral("bookmarks"))->contentWidget());
        if (!bookmarks)
            return nullptr;
        // The tab is activated before the wait, which then runs the event loop until the panel
        // reports itself loaded or qWaitFor times out.
        p_f.view->leftSideMenu()->setTabActive(QStringLiteral("bookmarks"), true);
        return QTest::qWaitFor([bookmarks] { return bookmarks->isLoaded(); }) ? bookmarks : nullptr;
    }

    // Shows the bookmark titled p_title in the bookmark panel.
    void showBookmark(Fixture &p_f, const QString &p_title)
    {
        // The shared record is moved to the new bookmark before the view is told. For an unknown
        // title the record gets null, which leaves the panel empty.
        p_f.bookmark.setBookmark(bookmarkOf(p_f, p_title));
        p_f.view->showPropertiesInSideMenu(&p_f.bookmark, true);
    }

    // Shows the p_index-th link of the page (0-based) in the link panel.
    void showLink(Fixture &p_f, int p_index, int p_page = 0)
    {
        {
            // The engine lock covers the calls that fetch the annotation and its link; the inner
            // block ends it before the view shows the panel.
            VyPDFEngineLocker locker;
            VYPDF_ANNOTDICT annotation = VyPDFPage_GetAnnotDict(p_f.document(), p_page, p_index);
            // The annotation is stored beside the link made from it, because a removal report
            // names the annotation and removingTheShownLink takes it from here.
            p_f.link.setAnnotation(annotation);
            p_f.link.setPageIndex(p_page);
            p_f.link.setLink(VyPDFAnnotDict_AsLink(annotation));
        }
        p_f.view->showPropertiesInSideMenu(&p_f.link, true);
    }

    // Saves a copy and reads its objects back with qpdf.
    QJsonObject saved(Fixture &p_f)
    {
        // Each call makes a new file, so a test can save several times and read each state on its
        // own.
        const QString out = m_dir.filePath(QStringLiteral("saved%1.pdf").arg(++m_files));
        // A result other than 0 is a failure. The empty object returned then makes the lookups of
        // the caller find nothing.
        if (p_f.view->pdfDocument()->saveAs(out, 0, nullptr, true, false, 4) != 0)
            return {};
        QByteArray report;
        // The copy must also pass qpdf's own check, so a file that is damaged but still readable
        // does not count as saved. The report is printed, as the caller sees just an empty result.
        if (!qpdfCheckClean(out, &report)) {
            qWarning("qpdf --check: %s", report.constData());
            return {};
        }
        return qpdfObjects(out);
    }

    // qpdf writes text strings with the prefix "u:", so the title Plain is searched as "u:Plain".
    QJsonObject savedBookmark(Fixture &p_f, const QString &p_title)
    {
        return findDictionary(saved(p_f), QStringLiteral("/Title"), QStringLiteral("u:") + p_title);
    }

    // The tests that read a saved file skip themselves without the tool; the others check the
    // widgets and the engine and run anyway.
    static bool haveQpdf() { return runPeer(QStringLiteral("qpdf"), {QStringLiteral("--version")}).exitCode == 0; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        // Both installs come before the first view is made, as makeFixture expects a view that has
        // these side panels.
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
        // The replacement returns at once, so no dialog opens that would block the run. It
        // captures this and therefore must be taken out again before the test object goes.
        VyUserPrompts::functions().message = [this](QWidget *, const QString &p_title, const QString &p_text, int,
                                                    int p_icon, const QSize &, bool, Qt::TextFormat) {
            m_questions << p_title + QLatin1Char('|') + p_text + QLatin1Char('|') + QString::number(p_icon);
            return m_answer;
        };
    }

    // Takes out the prompt that holds a pointer to this object.
    void cleanupTestCase() { VyUserPrompts::reset(); }

    // Qt Test calls this before each test function and again before each data row, so questions
    // and answers of one row do not reach the next.
    void init()
    {
        m_questions.clear();
        m_answer = VyMessageBox::No;
    }

    // The view's "props" stack holds both panels; each takes its own
    // properties and names the tab.
    void hostShowsBothPanels()
    {
        Fixture f;
        makeFixture(f);
        QVERIFY(f.bookmarkPanel);
        QVERIFY(f.linkPanel);
        // Read before anything is shown, since showing a record switches the stacks. The two
        // panels start on different pages.
        QCOMPARE(f.bookmarkPanel->linkStackedWidget()->currentIndex(), 1);
        QCOMPARE(f.linkPanel->linkStackedWidget()->currentIndex(), 0);
        VySideMenu *right = f.view->rightSideMenu();
        showBookmark(f, QStringLiteral("Plain"));
        QCOMPARE(f.bookmarkPanel->currentProperties(), &f.bookmark);
        QCOMPARE(right->tab(QStringLiteral("props"))->title(), QStringLiteral("Bookmark properties"));
        showLink(f, 0);
        QCOMPARE(f.linkPanel->currentProperties(), &f.link);
        // Both panels share the tab, so showing a link also makes the bookmark panel let go of its
        // record.
        QCOMPARE(f.bookmarkPanel->currentProperties(), nullptr);
        QCOMPARE(right->tab(QStringLiteral("props"))->title(), QStringLiteral("Link properties"));

        // A record without its object leaves the panel empty.
        f.bookmark.setBookmark(nullptr);
        // The record still has its document and page count; the missing bookmark alone decides
        // that the panel stays empty.
        f.view->showPropertiesInSideMenu(&f.bookmark, true);
        QCOMPARE(f.bookmarkPanel->currentProperties(), nullptr);
        QVERIFY(!f.bookmarkPanel->applyButton()->isEnabled());
        QCOMPARE(f.bookmarkPanel->labelLineEdit()->text(), QString());
    }

    void bookmarkShown_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("linkType");
        // The index in the panel's stack of target editors, not a page of the document. Named and
        // explicit destinations share page 1, so the link type text is what tells them apart.
        QTest::addColumn<int>("page");
        QTest::newRow("no colour, no target") << "Plain" << QColor(Qt::black) << "Normal"
                                              << "None" << 0;
        QTest::newRow("colour") << "Red" << QColor(Qt::red) << "Normal"
                                << "None" << 0;
        // F is a set of flags in which 1 is italic and 2 is bold, so 3 is both.
        QTest::newRow("bold and italic") << "Styled" << QColor(Qt::black) << "Bold and italic"
                                         << "None" << 0;
        QTest::newRow("go-to action") << "Goto" << QColor(Qt::black) << "Normal"
                                      << "Action" << 2;
        QTest::newRow("named") << "Named" << QColor(Qt::black) << "Normal"
                               << "Named page destination" << 1;
        QTest::newRow("explicit") << "Dest" << QColor(Qt::black) << "Normal"
                                  << "Page destination" << 1;
        // The row also shows that reading a chain that leads back to itself comes to an end.
        QTest::newRow("chain looping back") << "Loop" << QColor(Qt::black) << "Normal"
                                            << "Action" << 2;
    }

    void bookmarkShown()
    {
        QFETCH(QString, title);
        QFETCH(QColor, color);
        Fixture f;
        makeFixture(f);
        showBookmark(f, title);
        VyPDFBookmarkPropertiesSideMenu *p = f.bookmarkPanel;
        QCOMPARE(p->labelLineEdit()->text(), title);
        // Comparing the rgb values leaves out how the QColor was made; two equal colours held in
        // different specs would not compare equal as QColor.
        QCOMPARE(p->colorButton()->color().rgb(), color.rgb());
        QTEST(p->styleComboBox()->currentText(), "style");
        QTEST(p->linkTypeComboBox()->currentText(), "linkType");
        QTEST(p->linkStackedWidget()->currentIndex(), "page");
        QVERIFY(!p->applyButton()->isEnabled());
        QVERIFY(!p->revertButton()->isEnabled());
        // Filling the widgets is no edit, also once the editors' delayed
        // notifications would have arrived.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!p->applyButton()->isEnabled());
    }

    // Apply writes title, colour and style every time: a bookmark without
    // a colour gets black, stored flags stay as the box shows them.
    void applyWritesTitleColourAndStyle()
    {
        if (!haveQpdf())
            QSKIP("qpdf is not installed");
        Fixture f;
        makeFixture(f);
        showBookmark(f, QStringLiteral("Plain"));
        // The slot is called directly because Apply is disabled while nothing is edited, and a
        // click on a disabled button does nothing.
        f.bookmarkPanel->on_applyButton_clicked();
        QVERIFY(f.view->document()->isModified());
        QJsonObject plain = savedBookmark(f, QStringLiteral("Plain"));
        QCOMPARE(plain.value(QStringLiteral("/C")).toArray(), QJsonArray({0, 0, 0}));
        // The default -1 tells a missing F from a stored 0; with the plain toInt() both would give
        // 0.
        QCOMPARE(plain.value(QStringLiteral("/F")).toInt(-1), 0);

        showBookmark(f, QStringLiteral("Styled"));
        QCOMPARE(f.bookmarkPanel->styleComboBox()->currentText(), QStringLiteral("Bold and italic"));
        f.bookmarkPanel->on_applyButton_clicked();
        QCOMPARE(savedBookmark(f, QStringLiteral("Styled")).value(QStringLiteral("/F")).toInt(), 3);

        // Edited: renamed, red, bold.
        showBookmark(f, QStringLiteral("Plain"));
        QList<VyPDFPropertiesEditedInfos *> edited;
        // Connected after the two applies above, so the list holds what the third one sends:
        // exactly one notice, with a null pointer for the details.
        connect(&f.bookmark, qOverload<VyPDFPropertiesEditedInfos *>(&VyPDFProperties::sEdited), this,
                [&edited](VyPDFPropertiesEditedInfos *p_infos) { edited << p_infos; });
        f.bookmarkPanel->labelLineEdit()->setText(QStringLiteral("Renamed"));
        // The title enables Apply at once, whereas the address in the action editor needs the
        // event loop first, as in linkUriEdited.
        QVERIFY(f.bookmarkPanel->applyButton()->isEnabled());
        f.bookmarkPanel->colorButton()->setColor(Qt::red);
        f.bookmarkPanel->styleComboBox()->setCurrentIndex(2);
        f.bookmarkPanel->on_applyButton_clicked();
        QCOMPARE(edited, QList<VyPDFPropertiesEditedInfos *> {nullptr});
        QVERIFY(!f.bookmarkPanel->applyButton()->isEnabled());
        QCOMPARE(f.bookmarkPanel->labelLineEdit()->text(), QStringLiteral("Renamed"));
        // Looked up by the new title, so the rename is proved by the item being found with its
        // colour and flags.
        plain = savedBookmark(f, QStringLiteral("Renamed"));
        QCOMPARE(plain.value(QStringLiteral("/C")).toArray(), QJsonArray({1, 0, 0}));
        QCOMPARE(plain.value(QStringLiteral("/F")).toInt(), 2);
    }

    // What Apply writes as the target, by link type.
    void applyWritesTheTarget_data()
    {
        QTest::addColumn<QString>("title");
        // Index in the link type box: 0 none, 1 page destination, 2 named page destination, 3
        // action. This is not the index of the editor stack, where an action is page 2.
        QTest::addColumn<int>("linkType");
        QTest::addColumn<QString>("dest");
        QTest::newRow("go-to to page destination") << "Goto" << 1 << "array /XYZ";
        QTest::newRow("go-to to none") << "Goto" << 0 << "none";
        // The name tree's keys are strings: the name stays one.
        QTest::newRow("named kept") << "Named" << 2 << "name u:chap";
        // The name is resolved on the way: "chap" stands for [page 3 /Fit], so the array written
        // has /Fit.
        QTest::newRow("named to page destination") << "Named" << 1 << "array /Fit";
        // Dest has no action to start from, so the chain is empty. The old Dest is removed and no
        // A takes its place.
        QTest::newRow("explicit to an empty chain") << "Dest" << 3 << "none";
        QTest::newRow("nothing to an empty chain") << "Plain" << 3 << "none";
    }

    void applyWritesTheTarget()
    {
        if (!haveQpdf())
            QSKIP("qpdf is not installed");
        QFETCH(QString, title);
        QFETCH(int, linkType);
        Fixture f;
        makeFixture(f);
        showBookmark(f, title);
        // For the row "named kept" the box is already at 2, so nothing changes and the Apply below
        // rewrites the stored target.
        f.bookmarkPanel->linkTypeComboBox()->setCurrentIndex(linkType);
        f.bookmarkPanel->on_applyButton_clicked();
        const QJsonObject item = savedBookmark(f, title);
        // Has to come first, as the two checks for absent keys below would also pass on an empty
        // object.
        QVERIFY(!item.isEmpty());
        QTEST(describeDest(item), "dest");
        // Holds for all rows, as none of them ends with an action; for Goto it proves that the old
        // action went when the target changed.
        QVERIFY(!item.contains(QStringLiteral("/A")));
        QVERIFY(!item.contains(QStringLiteral("/VY_PDF_BKP_A")));
        // After Apply the panel shows what was stored, not what was chosen. Plain with an empty
        // chain was set to 3, has no target in the file and so goes back to 0, while Named stays
        // at 2.
        QCOMPARE(f.bookmarkPanel->linkTypeComboBox()->currentIndex(), describeDest(item) == "none" ? 0 : linkType);
        if (title == QLatin1String("Goto") && linkType == 1) {
            // The go-to's own destination, its zoom of 0 not given.
            const QJsonArray dest = item.value(QStringLiteral("/Dest")).toArray();
            // The array is [page /XYZ left top zoom], so 10 and 20 of the source are elements 2
            // and 3. The zoom of 0 comes back as null, which in a destination also means to keep
            // the current zoom.
            QCOMPARE(dest.at(2).toDouble(), 10.0);
            QCOMPARE(dest.at(3).toDouble(), 20.0);
            QVERIFY(dest.at(4).isNull());
        }
    }

    // A chain whose Next leads back to its first action is read once and
    // written back without the loop.
    void applyCutsALoopingChain()
    {
        if (!haveQpdf())
            QSKIP("qpdf is not installed");
        Fixture f;
        makeFixture(f);
        showBookmark(f, QStringLiteral("Loop"));
        // Further actions of a chain would be children of the first item; none here means that the
        // action was not listed again as its own successor.
        QCOMPARE(f.bookmarkPanel->actionTreeEditWidget()->actionsTreeWidget()->topLevelItem(0)->childCount(), 0);
        f.bookmarkPanel->on_applyButton_clicked();
        // Saved once and kept, because the item's A may be a reference that has to be resolved
        // among the objects of the same file.
        const QJsonObject objects = saved(f);
        const QJsonObject item = findDictionary(objects, QStringLiteral("/Title"), QStringLiteral("u:Loop"));
        const QJsonObject action = qpdfResolved(objects, item.value(QStringLiteral("/A"))).toObject();
        QCOMPARE(action.value(QStringLiteral("/URI")).toString(), QStringLiteral("u:https://loop.org"));
        QVERIFY(!action.contains(QStringLiteral("/Next")));
        QVERIFY(!item.contains(QStringLiteral("/VY_PDF_BKP_A")));
    }

    // Switching the link type alone is an edit; Revert shows the stored
    // target again.
    void revertRestores()
    {
        Fixture f;
        makeFixture(f);
        showBookmark(f, QStringLiteral("Goto"));
        VyPDFBookmarkPropertiesSideMenu *p = f.bookmarkPanel;
        // Nothing but the box is changed, so the two buttons below can be enabled by no other
        // edit.
        p->linkTypeComboBox()->setCurrentIndex(0);
        QCOMPARE(p->linkStackedWidget()->currentIndex(), 0);
        QVERIFY(p->applyButton()->isEnabled());
        QVERIFY(p->revertButton()->isEnabled());
        p->on_revertButton_clicked();
        QCOMPARE(p->linkTypeComboBox()->currentText(), QStringLiteral("Action"));
        QCOMPARE(p->linkStackedWidget()->currentIndex(), 2);
        QVERIFY(!p->applyButton()->isEnabled());
        QVERIFY(!p->revertButton()->isEnabled());
        // Neither the switch of the type nor Revert reaches the document; both stay within the
        // panel.
        QVERIFY(!f.view->document()->isModified());
        // The last check asks the engine instead of the widgets. bookmarkOf takes the same lock
        // again inside this scope, so the lock has to be re-entrant within a thread.
        VyPDFEngineLocker locker;
        QCOMPARE(VyPDFBookmark_GetDestKind(bookmarkOf(f, QStringLiteral("Goto"))), 3);
    }

    // Leaving unapplied edits asks; Yes writes them into the bookmark that
    // was shown, No drops them. Without edits nothing is asked.
    void leavingEditsAsks_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("yes") << true << int(VyMessageBox::Yes) << "Edited";
        QTest::newRow("no") << true << int(VyMessageBox::No) << "Red";
        // The answer is Yes on purpose: a question asked without need would be seen in the list of
        // questions.
        QTest::newRow("no edits") << false << int(VyMessageBox::Yes) << "Red";
    }

    void leavingEditsAsks()
    {
        QFETCH(bool, edit);
        QFETCH(int, answer);
        m_answer = answer;
        Fixture f;
        makeFixture(f);
        // The handle is taken before the edit. After Yes the title is "Edited", and a search for
        // "Red" would find nothing.
        FPDF_BOOKMARK red = bookmarkOf(f, QStringLiteral("Red"));
        showBookmark(f, QStringLiteral("Red"));
        if (edit)
            f.bookmarkPanel->labelLineEdit()->setText(QStringLiteral("Edited"));
        // A second record is used so that f.bookmark keeps pointing at Red. The panel still holds
        // that record when it asks, and Yes has to write into Red and not into Plain.
        VyPDFBookmarkProperties other(f.document(), 3, nullptr, bookmarkOf(f, QStringLiteral("Plain")));
        f.view->showPropertiesInSideMenu(&other, true);
        const QStringList expected =
                edit ? QStringList {QStringLiteral("Question|A bookmark has been modified, but the changes were not "
                                                   "applied yet.\n\nDo you want to apply the changes now?|2")}
                     : QStringList();
        QCOMPARE(m_questions, expected);
        // Read through the kept handle: "Edited" after Yes, "Red" after No or without an edit.
        QTEST(bookmarkTitle(red), "stored");
        // Whatever the answer, the panel goes on to the new bookmark and starts there without
        // edits.
        QCOMPARE(f.bookmarkPanel->labelLineEdit()->text(), QStringLiteral("Plain"));
        QVERIFY(!f.bookmarkPanel->applyButton()->isEnabled());
    }

    // The link panel asks with its own text.
    void leavingLinkEditsAsks()
    {
        Fixture f;
        makeFixture(f);
        showLink(f, 1);
        QCOMPARE(f.linkPanel->linkTypeComboBox()->currentText(), QStringLiteral("Named page destination"));
        f.linkPanel->linkTypeComboBox()->setCurrentIndex(0);
        // The answer is the default No from init(), so the switch to "None" is dropped and the
        // question text is all that is checked.
        showLink(f, 0);
        QCOMPARE(m_questions, QStringList {QStringLiteral("Question|A link has been modified, but the changes were "
                                                          "not applied yet.\n\nDo you want to apply the changes "
                                                          "now?|2")});
    }

    // A link's address edited in the chain: a new A with the edited
    // address and the unknown entries of the old one gone with it; no
    // backup key left.
    void linkUriEdited()
    {
        if (!haveQpdf())
            QSKIP("qpdf is not installed");
        Fixture f;
        makeFixture(f);
        showLink(f, 0);
        VyPDFLinkPropertiesSideMenu *p = f.linkPanel;
        QCOMPARE(p->linkTypeComboBox()->currentText(), QStringLiteral("Action"));
        auto *tree = p->actionTreeEditWidget()->findChild<QTreeWidget *>(QStringLiteral("actionsTreeWidget"));
        QVERIFY(tree);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Open web URI"));
        // The editor below the tree shows the current action, so the item is made current before
        // its address is read and changed.
        tree->setCurrentItem(tree->topLevelItem(0));
        auto *uri = p->actionTreeEditWidget()->findChild<QLineEdit *>(QStringLiteral("uriLineEdit"));
        QVERIFY(uri);
        QCOMPARE(uri->text(), QStringLiteral("https://a.org"));
        uri->setText(QStringLiteral("https://b.org"));
        // The editor reports its changes with a delay, so the check is repeated while the event
        // loop runs.
        QTRY_VERIFY(p->applyButton()->isEnabled());
        p->on_applyButton_clicked();
        QVERIFY(f.view->document()->isModified());
        const QJsonObject objects = saved(f);
        const QJsonObject link = linkAt(objects, 10);
        QVERIFY(!link.isEmpty());
        // A may be written as a reference or in place; qpdfResolved is given both the objects and
        // the value so the test need not know which.
        const QJsonObject action = qpdfResolved(objects, link.value(QStringLiteral("/A"))).toObject();
        QCOMPARE(action.value(QStringLiteral("/S")).toString(), QStringLiteral("/URI"));
        QCOMPARE(action.value(QStringLiteral("/URI")).toString(), QStringLiteral("u:https://b.org"));
        QVERIFY(!link.contains(QStringLiteral("/VY_PDF_BKP_A")));
        QVERIFY(!link.contains(QStringLiteral("/Dest")));
    }

    // An unchanged chain is copied as it was, unknown entries included.
    void linkUnchangedChainKept()
    {
        if (!haveQpdf())
            QSKIP("qpdf is not installed");
        Fixture f;
        makeFixture(f);
        showLink(f, 0);
        // Called directly, as Apply is disabled without an edit.
        f.linkPanel->on_applyButton_clicked();
        const QJsonObject objects = saved(f);
        const QJsonObject link = linkAt(objects, 10);
        const QJsonObject action = qpdfResolved(objects, link.value(QStringLiteral("/A"))).toObject();
        QCOMPARE(action.value(QStringLiteral("/URI")).toString(), QStringLiteral("u:https://a.org"));
        // A lost entry would give 0 here, so 7 proves that the original action was carried over.
        QCOMPARE(action.value(QStringLiteral("/Extra")).toInt(), 7);
        QVERIFY(!link.contains(QStringLiteral("/VY_PDF_BKP_A")));
    }

    // A link to a named destination becomes an explicit destination, and
    // an empty chain leaves the link without target.
    void linkTargets_data()
    {
        QTest::addColumn<int>("linkType");
        QTest::addColumn<QString>("dest");
        QTest::newRow("page destination") << 1 << "array /Fit";
        QTest::newRow("empty chain") << 3 << "none";
    }

    void linkTargets()
    {
        if (!haveQpdf())
            QSKIP("qpdf is not installed");
        QFETCH(int, linkType);
        Fixture f;
        makeFixture(f);
        showLink(f, 1);
        f.linkPanel->linkTypeComboBox()->setCurrentIndex(linkType);
        f.linkPanel->on_applyButton_clicked();
        // Link 1 of page 1 is the one with the lower edge 50 and the target "chap", hence /Fit for
        // a page destination.
        const QJsonObject link = linkAt(saved(f), 50);
        QVERIFY(!link.isEmpty());
        QTEST(describeDest(link), "dest");
        QVERIFY(!link.contains(QStringLiteral("/A")));
    }

    // Deleting the shown bookmark empties the panel first: no question,
    // nothing written into it.
    void deletingTheShownBookmark()
    {
        // With Yes, a question asked by mistake would write the edit into Red, and the title check
        // at the end would show it.
        m_answer = VyMessageBox::Yes;
        Fixture f;
        makeFixture(f);
        VyPDFBookmarksSideMenu *bookmarks = openBookmarks(f);
        QVERIFY(bookmarks);
        const QModelIndex red = bookmarks->model()->index(1, 0);
        QCOMPARE(red.data().toString(), QStringLiteral("Red"));
        bookmarks->treeView()->selectionModel()->select(red, QItemSelectionModel::ClearAndSelect);
        QVERIFY(bookmarks->propertiesAction()->isEnabled());
        bookmarks->onActionEditTriggered();
        // Kept from before the deletion, as the title is read through this handle once the
        // bookmark has left the outline.
        FPDF_BOOKMARK shown = bookmarks->bookmarkProperties()->bookmark();
        // The bookmarks panel shows its own record, so f.bookmark plays no part in this test.
        QCOMPARE(f.bookmarkPanel->currentProperties(), bookmarks->bookmarkProperties());
        f.bookmarkPanel->labelLineEdit()->setText(QStringLiteral("Edited"));
        bookmarks->onActionDeleteTriggered();
        QCOMPARE(m_questions, QStringList());
        QCOMPARE(f.bookmarkPanel->currentProperties(), nullptr);
        QCOMPARE(bookmarkTitle(shown), QStringLiteral("Red"));
        // Seven items in the outline less the deleted one.
        QCOMPARE(bookmarks->model()->rowCount(), 6);
    }

    // The right-hand area opens as wide as the properties panel shown asks;
    // a width the user drags on its handle is kept as a setting and is the
    // width of the next view's area.
    void propertiesAreaFitsItsPanel()
    {
        const QString key = QStringLiteral("view/menu_visibility/right_side_menu_width");
        // Clears a width that an earlier run or test may have stored, so the area opens by the
        // panel's own wish.
        vyAppSettings()->setValue(key, 0);
        Fixture f;
        makeFixture(f);
        showBookmark(f, QStringLiteral("Plain"));
        VySideMenu *right = f.view->rightSideMenu();
        QWidget *props = right->tab(QStringLiteral("props"))->contentWidget();
        // Opening and layout take some turns of the event loop, so visibility and width are
        // polled.
        QTRY_VERIFY(right->panel()->isVisible());
        QVERIFY(props->sizeHint().width() > 200);
        QTRY_VERIFY(right->panel()->width() >= props->sizeHint().width());

        QWidget *handle = right->resizeHandle();
        // The left edge of the tab buttons in screen coordinates. The panel lies to the left of
        // it, so its width is this edge less the x of the handle: with the edge at 1000 and a
        // width of 300, the press is at 700 and the move to 760 leaves 240.
        const int inner = right->tabButtonScroller()->mapToGlobal(QPoint(0, 0)).x();
        const auto mouse = [handle](QEvent::Type p_type, int p_x, Qt::MouseButtons p_buttons) {
            const QPoint global(p_x, handle->mapToGlobal(QPoint(0, 10)).y());
            // As in real Qt events, a move has no button of its own and names the held one in the
            // buttons, while the release comes with no button held any more.
            QMouseEvent event(p_type, handle->mapFromGlobal(global), global,
                              p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, p_buttons, Qt::NoModifier);
            // Delivered directly to the handle and handled before the call returns, so the test
            // needs neither the real cursor nor a wait.
            QCoreApplication::sendEvent(handle, &event);
        };
        mouse(QEvent::MouseButtonPress, inner - right->panel()->width(), Qt::LeftButton);
        mouse(QEvent::MouseMove, inner - 240, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, inner - 240, Qt::NoButton);
        QCOMPARE(vyAppSettings()->value(key).toInt(), 240);

        // Made while the first view is still open, so the width it takes can come from the setting
        // alone.
        Fixture next;
        makeFixture(next);
        // The preferred width is compared because nothing has been shown in this view yet to open
        // the area.
        QCOMPARE(next.view->rightSideMenu()->panel()->preferredWidth(), 240);
        QVERIFY(next.view->rightSideMenu()->panel()->isUserSized());
        // Puts the setting back, so the dragged width does not reach the views of later tests.
        vyAppSettings()->setValue(key, 0);
    }

    // An open properties tab follows the bookmark selection: another
    // bookmark selected shows its properties in the tab, which stays
    // active; with nothing selected the tab closes.
    void openPanelFollowsSelection()
    {
        Fixture f;
        makeFixture(f);
        VyPDFBookmarksSideMenu *bookmarks = openBookmarks(f);
        QVERIFY(bookmarks);
        QItemSelectionModel *selection = bookmarks->treeView()->selectionModel();
        selection->select(bookmarks->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        // Opens the tab once; the later selection changes are not followed by another call, so the
        // panel has to follow by itself.
        bookmarks->onActionEditTriggered();
        VySideMenuTabButton *props = f.view->rightSideMenu()->tab(QStringLiteral("props"))->tabButton();
        QVERIFY(props->isChecked());
        QCOMPARE(f.bookmarkPanel->labelLineEdit()->text(), QStringLiteral("Red"));
        selection->select(bookmarks->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        // Checked right after the selection without a wait, so the panel has to follow within the
        // same call.
        QVERIFY(props->isChecked());
        QCOMPARE(f.bookmarkPanel->currentProperties(), bookmarks->bookmarkProperties());
        QCOMPARE(f.bookmarkPanel->labelLineEdit()->text(), QStringLiteral("Plain"));
        selection->clearSelection();
        // With no bookmark selected the tab is both closed and disabled, so the user cannot open
        // it on an empty panel.
        QVERIFY(!props->isEnabled());
        QVERIFY(!props->isChecked());
    }

    // A removal report naming the shown link empties the panel before the
    // link goes, whoever removes it.
    void removingTheShownLink()
    {
        // Together with the edit below, Yes makes an unwanted question visible: the link would
        // lose its target.
        m_answer = VyMessageBox::Yes;
        Fixture f;
        makeFixture(f);
        showLink(f, 0);
        f.linkPanel->linkTypeComboBox()->setCurrentIndex(0);
        VyPDFLinkProperties *shown = &f.link;
        // The first report names the other link of the same page. The panel has to compare the
        // annotation itself and keep its record, as a match by page would empty it wrongly.
        VyReport other(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::Annotations);
        {
            VyPDFEngineLocker locker;
            other.addEntity(new VyFPDFVyAnnotationReportEntity(VyPDFPage_GetAnnotDict(f.document(), 0, 1), 0));
        }
        f.view->handleReport(&other);
        QCOMPARE(f.linkPanel->currentProperties(), shown);
        VyReport removed(VyReportSource(VyReportSource::Interaction, -1), VyReport::Removed, VyReport::Annotations,
                         {new VyFPDFVyAnnotationReportEntity(f.link.annotation(), 0)});
        // The report is sent without removing the link, so the annotation is still there to be
        // read for the last check.
        f.view->handleReport(&removed);
        QCOMPARE(m_questions, QStringList());
        QCOMPARE(f.linkPanel->currentProperties(), nullptr);
        QVERIFY(!f.view->rightSideMenu()->tab(QStringLiteral("props"))->tabButton()->isEnabled());
        VyPDFEngineLocker locker;
        // The edit had set the type to "None". The stored kind being unchanged proves that
        // emptying the panel dropped the edit.
        QCOMPARE(VyPDFLink_GetDestKind(VyPDFAnnotDict_AsLink(VyPDFPage_GetAnnotDict(f.document(), 0, 0))), 3);
    }

    // Deleting the page of the shown link through the pages panel empties
    // the link panel: no question, and its edits are not written anywhere.
    void deletingThePageOfTheShownLink()
    {
        m_answer = VyMessageBox::Yes;
        Fixture f;
        makeFixture(f);
        auto *pages = qobject_cast<VyPDFPagesSideMenu *>(
                f.view->leftSideMenu()->tab(QStringLiteral("pages"))->contentWidget());
        QVERIFY(pages);
        f.view->leftSideMenu()->setTabActive(QStringLiteral("pages"), true);
        QTRY_VERIFY(pages->isInitialised());
        // The first annotation of page 2; the page index counts from 0.
        showLink(f, 0, 1);
        QCOMPARE(f.linkPanel->linkTypeComboBox()->currentText(), QStringLiteral("Named page destination"));
        f.linkPanel->linkTypeComboBox()->setCurrentIndex(0);
        QVERIFY(f.linkPanel->applyButton()->isEnabled());
        // The slot is called by hand after the action is checked, so both agree on edit mode,
        // which the deletion below needs.
        pages->editAction()->setChecked(true);
        pages->onActionEdit(true);
        QVERIFY(pages->isEditMode());
        // Index 1 is page 2, the page of the shown link; of three pages two are left.
        pages->onPageEditActionButtonClicked(VyPDFPageEditAction::Delete, 1);
        QCOMPARE(f.view->pdfDocument()->pageCount(), 2);
        QCOMPARE(m_questions, QStringList());
        QCOMPARE(f.linkPanel->currentProperties(), nullptr);
        QVERIFY(!f.linkPanel->applyButton()->isEnabled());
        QVERIFY(!f.view->rightSideMenu()->tab(QStringLiteral("props"))->tabButton()->isEnabled());
        // Apply on the emptied panel touches nothing.
        f.linkPanel->on_applyButton_clicked();
        QCOMPARE(m_questions, QStringList());
    }
};

// The views need the QApplication that this macro creates in a widgets test. The class is declared
// in a source file, so the moc output has to be included below it.
QTEST_MAIN(TstVyPropertiesPanels)
#include "tst_vypropertiespanels.moc"
