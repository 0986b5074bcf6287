// The side-panel interfaces, the host that places the panels in a document
// view's tabs and drives the tool and properties tabs, and the item model
// walkers.

#include "VyAbstractItemModelIterator.h"
#include "VyPDFDigitalSignaturesSideMenu.h"
#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFSideMenu.h"

#include "VyViewTestUtil.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFProperties.h"
#include "VyPDFTool.h"
#include "VyPDFToolManager.h"
#include "VyReport.h"
#include "VySideMenu.h"

#include <QStackedWidget>
#include <QStandardItemModel>

#include <functional>
#include <stdexcept>

namespace {

// A properties panel that logs its loads and unloads.
class FakePropertiesPanel : public QWidget, public VyPDFPropertiesSideMenu
{
public:
    // p_parent goes to QWidget and p_view to the side menu base, so either can be null on its own.
    // p_type is the value acceptsType() matches. The log is borrowed and has to outlive the panel.
    FakePropertiesPanel(QWidget *p_parent, QWidget *p_view, int p_id, int p_type, QString p_title, QStringList *p_log)
        : QWidget(p_parent), VyPDFPropertiesSideMenu(p_id, p_view, p_type), m_title(std::move(p_title)), m_log(p_log)
    { }
    QString title() const override { return m_title; }

protected:
    // Logs "id load name", such as "4 load link". The comparison pins an order inside the base
    // class: properties() has to return the new object already while this hook runs.
    void loadProperties(VyPDFProperties *p_properties) override
    {
        *m_log << QStringLiteral("%1 load %2").arg(sideMenuId()).arg(p_properties->objectName());
        QCOMPARE(properties(), p_properties);
    }
    // The mirror of loadProperties: properties() still has to return the outgoing object here, so
    // the base may let go of it only after the hook.
    void unloadProperties(VyPDFProperties *p_properties) override
    {
        *m_log << QStringLiteral("%1 unload %2").arg(sideMenuId()).arg(p_properties->objectName());
        QCOMPARE(properties(), p_properties);
    }

private:
    QString m_title;
    QStringList *m_log;
};

// A tool panel that logs its tool changes as "old>new" ids ("-" for none).
class FakeToolPanel : public QWidget, public VyPDFToolSideMenu
{
public:
    // The side menu id is fixed at 5. It has nothing to do with the tool ids in p_ids, which may
    // contain a 5 as well.
    FakeToolPanel(QWidget *p_parent, QWidget *p_view, const QSet<int> &p_ids, QStringList *p_log)
        : QWidget(p_parent), VyPDFToolSideMenu(5, p_view, p_ids), m_log(p_log)
    { }
    QString title() const override { return QStringLiteral("Measure"); }

protected:
    void toolChanged(VyPDFTool *p_old, VyPDFTool *p_new) override
    {
        // A null tool becomes "-", so the first activation of tool 4 reads "->4": that is "-", ">"
        // and "4", not an arrow.
        const auto id = [](VyPDFTool *t) { return t ? QString::number(t->id()) : QStringLiteral("-"); };
        *m_log << id(p_old) + QLatin1Char('>') + id(p_new);
    }

private:
    QStringList *m_log;
};

// A panel of the left menu that follows reports and logs them by its id.
class FakeReportPanel : public QWidget, public VyPDFSideMenu, public VyPDFReportReceiver
{
public:
    // Built without a QWidget parent; the test hands the new panel straight to the host through
    // setTabPanel().
    FakeReportPanel(QWidget *p_view, int p_id, QStringList *p_log) : VyPDFSideMenu(p_id, p_view), m_log(p_log) { }
    // With one log shared by several panels, the ids give both who received a report and in which
    // order.
    void receiveReport(VyReport *) override { *m_log << QString::number(sideMenuId()); }

private:
    QStringList *m_log;
};

// A properties panel that also receives reports, to show that the host connects panels added by
// addPropertiesPanel() as well as those set into tabs.
class FakePropertiesReportPanel : public FakePropertiesPanel, public VyPDFReportReceiver
{
public:
    using FakePropertiesPanel::FakePropertiesPanel;
    // Kept apart from the shared log, so the exact order expected of the tab panels does not
    // depend on when this panel is reached.
    QStringList reports;
    void receiveReport(VyReport *) override { reports << QStringLiteral("9"); }
};

// Hands the same pointer back, so an object can be named in the expression that passes it on. The
// logs identify properties by this name.
VyPDFProperties *named(VyPDFProperties *p_properties, const char *p_name)
{
    p_properties->setObjectName(QLatin1String(p_name));
    return p_properties;
}

// Gives the key of the open tab, read from the object name of the checked button's tab. A null
// menu, no checked button and a button without a tab all give an empty string, so a check that
// some tab is not open also passes when none is.
QString openTab(VySideMenu *p_menu)
{
    VySideMenuTabButton *button = p_menu ? p_menu->checkedTabButton() : nullptr;
    return button && button->tab() ? button->tab()->objectName() : QString();
}

// The key has to belong to an existing tab with a button, as neither pointer is checked.
bool tabEnabled(VySideMenu *p_menu, const QString &p_key)
{
    return p_menu->tab(p_key)->tabButton()->isEnabled();
}

// A(A1, A2), B(B1) in one column.
void fillTree(QStandardItemModel *p_model)
{
    // Each appendRow() hands the item to its parent or to the model, so nothing is deleted here.
    auto *a = new QStandardItem(QStringLiteral("A"));
    a->appendRow(new QStandardItem(QStringLiteral("A1")));
    a->appendRow(new QStandardItem(QStringLiteral("A2")));
    auto *b = new QStandardItem(QStringLiteral("B"));
    b->appendRow(new QStandardItem(QStringLiteral("B1")));
    p_model->appendRow(a);
    p_model->appendRow(b);
}

// Takes an rvalue so that a temporary walker can be passed in place. The walk uses the walker up;
// hasNext() is asked before each next(), which also covers an empty model.
QStringList walk(VyAbstractItemModelIterator &&p_walker)
{
    QStringList names;
    while (p_walker.hasNext())
        names << p_walker.next().data().toString();
    return names;
}

} // namespace

// Panels are tested alone first, then inside a real view with its host, and the walkers on plain
// item models. Each test builds its own view, so panels replaced or added in one do not reach the
// next.
class TstVySidePanels : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Handed to each view made here. As a member it outlives them, since the views are local to
    // the test functions.
    VyCommandManager m_root;

    // The caller owns the view, and panels created with view.get() must not use that pointer after
    // it goes.
    std::unique_ptr<VyPDFDocumentView> makeView()
    {
        return std::unique_ptr<VyPDFDocumentView>(vyViewMakeView(vyViewTestPdf(m_dir, 3), &m_root, QSize(900, 700)));
    }

    // More than a lookup: asking a view for its side panels also makes one that put them off fill
    // them now, which sidePanelsAfterFirstPage relies on. The result is null if the view has no
    // side panels or they are of another class.
    VyPDFDocumentViewSidePanels *host(VyPDFDocumentView *p_view)
    {
        return dynamic_cast<VyPDFDocumentViewSidePanels *>(p_view->sidePanels());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(vyStartViewTest());
        // Both installs come before the first view is made; the later tests expect
        // view->interaction() and the side panels to be there.
        VyPDFDocumentViewInteraction::install();
        VyPDFDocumentViewSidePanels::install();
    }

    // setProperties: null on an empty panel, another type, the same object
    // again, a new object of the panel's type.
    void setProperties_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("log");
        // True if the panel should end up with the second object, false if it should end up empty.
        QTest::addColumn<bool>("holdsSecond");
        QTest::newRow("null on empty") << QString() << QString() << QStringList() << false;
        QTest::newRow("other type unloads") << "link"
                                            << "field" << QStringList {"4 load link", "4 unload link"} << false;
        // Setting the held object again is not skipped: it is unloaded and loaded anew, which
        // refreshes what the panel shows.
        QTest::newRow("same again") << "link"
                                    << "link" << QStringList {"4 load link", "4 unload link", "4 load link"} << true;
        QTest::newRow("another of the type")
                << "link"
                << "link2" << QStringList {"4 load link", "4 unload link", "4 load link2"} << true;
        QTest::newRow("null unloads") << "link" << QString() << QStringList {"4 load link", "4 unload link"} << false;
    }
    void setProperties()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, log);
        QFETCH(bool, holdsSecond);
        QStringList got;
        // Type 2 is the one link properties have, so both link objects fit and the form field
        // object does not.
        FakePropertiesPanel panel(nullptr, nullptr, 4, 2, QStringLiteral("Link properties"), &got);
        VyPDFLinkProperties link, link2;
        VyPDFAcroFormFieldProperties field;
        // An empty key is not in the hash, and value() then gives a null pointer; that is how the
        // data rows ask for setProperties(nullptr).
        const QHash<QString, VyPDFProperties *> objects {
                {"link", named(&link, "link")}, {"link2", named(&link2, "link2")}, {"field", named(&field, "field")}};
        panel.setProperties(objects.value(first));
        panel.setProperties(objects.value(second));
        QCOMPARE(got, log);
        QCOMPARE(panel.properties(), holdsSecond ? objects.value(second) : nullptr);
        QVERIFY(panel.acceptsType(2));
        QVERIFY(!panel.acceptsType(3));
    }

    // Properties destroyed by their owner leave the panel empty.
    void destroyedPropertiesAreDropped()
    {
        QStringList got;
        FakePropertiesPanel panel(nullptr, nullptr, 1, 1, QString(), &got);
        // On the heap, because the test has to destroy it while the panel still holds it.
        auto *bookmark = new VyPDFBookmarkProperties;
        panel.setProperties(named(bookmark, "b"));
        delete bookmark;
        QCOMPARE(panel.properties(), nullptr);
        // The panel is empty by now, so this adds no entry. The log ends with the load alone: an
        // object that is being destroyed gets no unload call.
        panel.setProperties(nullptr);
        QCOMPARE(got, QStringList {"1 load b"});
    }

    void onToolActivated()
    {
        QStringList got;
        // Tools 4, 5 and 6 belong to the panel; tool 7 below does not.
        FakeToolPanel panel(nullptr, nullptr, {4, 5, 6}, &got);
        VyPDFTool outside(7, nullptr), measure(4, nullptr), angles(5, nullptr);
        panel.onToolActivated(&outside); // outside the set, no tool yet: nothing
        panel.onToolActivated(nullptr);
        QCOMPARE(got, QStringList());
        panel.onToolActivated(&measure);
        panel.onToolActivated(&measure); // the current tool again: nothing
        panel.onToolActivated(&angles);
        // Tool 7 is treated like null, so the change is logged as "5>-" and the next activation of
        // tool 4 starts from none again.
        panel.onToolActivated(&outside); // counts as none
        panel.onToolActivated(&measure);
        panel.onToolActivated(nullptr);
        // Eight calls give five entries: the first two find no tool before or after, and the
        // repeated tool 4 changes nothing.
        QCOMPARE(got, (QStringList {"->4", "4>5", "5>-", "->4", "4>-"}));
        // The answer comes from the set of ids alone; no tool is current at this point.
        QVERIFY(panel.handlesTool(6));
        QVERIFY(!panel.handlesTool(0));
    }

    // The host shows properties in the first panel that takes their type
    // and detaches the others; title, enabled state and open state follow.
    void hostShowsProperties()
    {
        auto view = makeView();
        VyPDFDocumentViewSidePanels *panels = host(view.get());
        QVERIFY(panels);
        auto *stack = qobject_cast<QStackedWidget *>(panels->tabContent(QStringLiteral("props")));
        QVERIFY(stack);
        // The fakes stand in for the view's own properties panels.
        while (stack->count() > 0)
            delete stack->widget(0);
        // All three panels write to this one log, so an exact match also proves that the other two
        // loaded and unloaded nothing.
        QStringList got;
        auto *bookmarkPanel =
                new FakePropertiesPanel(stack, view.get(), 1, 1, QStringLiteral("Bookmark properties"), &got);
        auto *linkPanel = new FakePropertiesPanel(stack, view.get(), 4, 2, QStringLiteral("Link properties"), &got);
        auto *fieldPanel =
                new FakePropertiesPanel(stack, view.get(), 9, 3, QStringLiteral("Form field properties"), &got);
        for (QWidget *w : {static_cast<QWidget *>(bookmarkPanel), static_cast<QWidget *>(linkPanel),
                           static_cast<QWidget *>(fieldPanel)})
            panels->addPropertiesPanel(w);
        VySideMenu *right = view->rightSideMenu();
        // With no properties shown yet, the tab starts out disabled.
        QVERIFY(!tabEnabled(right, QStringLiteral("props")));

        VyPDFLinkProperties link;
        // The second argument asks for the tab to be opened, which the check of the open tab below
        // confirms.
        view->showPropertiesInSideMenu(named(&link, "link"), true);
        QCOMPARE(got, QStringList {"4 load link"});
        QCOMPARE(stack->currentWidget(), linkPanel);
        QVERIFY(tabEnabled(right, QStringLiteral("props")));
        QCOMPARE(right->tab(QStringLiteral("props"))->title(), QStringLiteral("Link properties"));
        QCOMPARE(openTab(right), QStringLiteral("props"));
        QCOMPARE(bookmarkPanel->properties(), nullptr);
        QCOMPARE(fieldPanel->properties(), nullptr);

        got.clear();
        // Clearing unloads the panel and empties the title but leaves the tab enabled, unlike
        // showing null further down, which disables it.
        view->clearPropertiesSideMenus();
        QCOMPARE(got, QStringList {"4 unload link"});
        QCOMPARE(right->tab(QStringLiteral("props"))->title(), QString());
        QVERIFY(tabEnabled(right, QStringLiteral("props"))); // keeps its state

        // Loads the link again so that the null call has something to unload; its load entry is
        // then dropped from the log.
        view->showPropertiesInSideMenu(&link, false);
        got.clear();
        // Even with opening requested, null properties disable the tab and it does not stay the
        // open one.
        view->showPropertiesInSideMenu(nullptr, true);
        QCOMPARE(got, QStringList {"4 unload link"});
        QVERIFY(!tabEnabled(right, QStringLiteral("props")));
        QVERIFY(openTab(right) != QStringLiteral("props"));
    }

    // A tool with a panel opens the tool tab with it; one without disables
    // the tab, and the panel keeps its tool.
    void hostFollowsTheActiveTool()
    {
        auto view = makeView();
        VyPDFDocumentViewSidePanels *panels = host(view.get());
        auto *stack = qobject_cast<QStackedWidget *>(panels->tabContent(QStringLiteral("tool")));
        QVERIFY(stack);
        QStringList got;
        // A page without a tool panel, placed ahead of the real one, so the host has to pass over
        // it.
        auto *filler = new QWidget;
        panels->addToolPanel(filler);
        // Nested inside a page of the stack.
        auto *page = new QWidget;
        // The panel is a child of the page, not a page itself. The host has to search inside its
        // pages, and then raise the page that contains the panel.
        auto *measure = new FakeToolPanel(page, view.get(), {4, 5, 6}, &got);
        panels->addToolPanel(page);
        VySideMenu *right = view->rightSideMenu();
        // Tool 5 is in the panel's set, so the host tells the panel and brings its page, the tab's
        // enabled state and the open tab in line.
        view->interaction()->setActiveTool(5);
        QCOMPARE(got, QStringList {"->5"});
        QCOMPARE(stack->currentWidget(), page);
        QVERIFY(tabEnabled(right, QStringLiteral("tool")));
        QCOMPARE(openTab(right), QStringLiteral("tool"));
        QCOMPARE(measure->currentTool()->id(), 5);

        // No panel handles tool 0, and the host does not pass the change on: the log stays at
        // "->5". Calling onToolActivated() directly with a foreign tool would have logged "5>-".
        view->interaction()->setActiveTool(0);
        QCOMPARE(got, QStringList {"->5"});
        QVERIFY(!tabEnabled(right, QStringLiteral("tool")));
        QVERIFY(openTab(right) != QStringLiteral("tool"));
        QCOMPARE(right->tab(QStringLiteral("tool"))->title(), QString());
        QCOMPARE(measure->currentTool()->id(), 5);
    }

    // Panels placed by the host follow the reports, never their own; the
    // hub marks a removal of annotations by resetting the comment search.
    void hostConnectsReportPanels()
    {
        auto view = makeView();
        VyPDFDocumentViewSidePanels *panels = host(view.get());
        QStringList got;
        // Tab keys with the side menu id each panel gets. The order of this list is also the order
        // in which the reports are expected to arrive.
        const QList<QPair<QString, int>> tabs {
                {"pages", 6}, {"comments", 2}, {"links", 3}, {"acroform", 8}, {"bookmarks", 0}};
        for (const auto &t : tabs)
            QVERIFY(panels->setTabPanel(t.first, new FakeReportPanel(view.get(), t.second, &got)));
        // Has no parent and goes to the host on the next line. Its id 9 is what receiveReport()
        // writes.
        auto *properties = new FakePropertiesReportPanel(nullptr, view.get(), 9, 3, QString(), &got);
        panels->addPropertiesPanel(properties);

        // The second value of the source is the id of the sending panel. With 8 the panel in
        // "acroform" is left out, which leaves 6, 2, 3, 0.
        VyReport fromFields(VyReportSource(2, 8));
        fromFields.setType(3);
        view->handleReport(&fromFields);
        QCOMPARE(got, (QStringList {"6", "2", "3", "0"}));
        QCOMPARE(properties->reports, QStringList {"9"});

        // Starts the shared log afresh for the next sender; the properties panel's own list is not
        // looked at again.
        got.clear();
        // Sent by id 6, so now "pages" is left out and "acroform" is back: 2, 3, 8, 0.
        VyReport fromPages(VyReportSource(2, 6));
        fromPages.setType(5);
        view->handleReport(&fromPages);
        QCOMPARE(got, (QStringList {"2", "3", "8", "0"}));
        QVERIFY(view->document()->isModified());

        got.clear();
        // Id 0 is a real sender, the bookmarks panel, and not a mark for "no source"; it has to be
        // left out like the others.
        VyReport fromBookmarks(VyReportSource(2, 0));
        fromBookmarks.setType(3);
        view->handleReport(&fromBookmarks);
        QCOMPARE(got, (QStringList {"6", "2", "3", "8"}));
    }

    // Views made while the start opens its documents fill their panels
    // once a page of theirs showed, and at once when asked for them; the
    // tool activated meanwhile reaches the panels then. Other views fill
    // theirs when made.
    void sidePanelsAfterFirstPage()
    {
        // Reads the tab through the menu and not through host(), since asking for the host would
        // fill the panels and spoil the check.
        const auto pagesPanel = [](VyPDFDocumentView *p_view) {
            return p_view->leftSideMenu()->tab(QStringLiteral("pages"))->contentWidget();
        };
        // Declared outside the block, so the views live on after the guard in it has ended.
        std::unique_ptr<VyPDFDocumentView> shown, asked;
        {
            // Views made while this object lives put their panels off. Its end does not fill them,
            // as the next check shows.
            const VyPDFDocumentView::SidePanelsAfterFirstPage later;
            shown.reset(new VyPDFDocumentView(nullptr, new VyPDFDocument(vyViewTestPdf(m_dir, 3), QString(), nullptr),
                                              &m_root));
            asked.reset(new VyPDFDocumentView(nullptr, new VyPDFDocument(vyViewTestPdf(m_dir, 3), QString(), nullptr),
                                              &m_root));
        }
        QVERIFY(!pagesPanel(shown.get()));
        // Activated while there is no panel to tell. The tool tab has to be open and enabled once
        // the panels are filled.
        shown->interaction()->setActiveTool(5);
        // Set up before show(), so the signal cannot be missed.
        QSignalSpy pageShown(shown->currentSingleView(), &VyPDFDocumentSingleViewBase::sPageShown);
        shown->resize(900, 700);
        shown->show();
        QVERIFY(pageShown.wait(5000));
        QVERIFY(!pagesPanel(shown.get())); // posted behind the painted page
        // Keeps the event loop running until the posted filling has been done.
        QTRY_VERIFY(pagesPanel(shown.get()));
        QCOMPARE(openTab(shown->rightSideMenu()), QStringLiteral("tool"));
        QVERIFY(tabEnabled(shown->rightSideMenu(), QStringLiteral("tool")));

        QVERIFY(!pagesPanel(asked.get()));
        // This view was never shown; the request alone fills its panels, without the event loop.
        QVERIFY(host(asked.get()));
        QVERIFY(pagesPanel(asked.get()));

        // Made after the guard has gone, so its panels are there at once.
        auto view = makeView();
        QVERIFY(pagesPanel(view.get()));
    }

    void digitalSignaturesTabHoldsItsPanel()
    {
        auto view = makeView();
        QVERIFY(tabEnabled(view->leftSideMenu(), QStringLiteral("dsignatures")));
        QVERIFY(tabEnabled(view->leftSideMenu(), QStringLiteral("pages")));
        // Null if the tab holds some other widget, so the cast also checks the panel's class.
        auto *panel = qobject_cast<VyPDFDigitalSignaturesSideMenu *>(host(view.get())->tabContent("dsignatures"));
        QVERIFY(panel);
        QCOMPARE(panel->sideMenuId(), 10);
        QCOMPARE(panel->documentView(), view.get());
    }

    void walkers_data()
    {
        // The text of the item to start from; empty stands for no start index.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("depthFirst");
        QTest::addColumn<QStringList>("breadthFirst");
        QTest::newRow("whole tree") << QString() << QStringList {"A", "A1", "A2", "B", "B1"}
                                    << QStringList {"A", "B", "A1", "A2", "B1"};
        // Depth first goes on past the start: after A2 it climbs to A's next sibling, B. Breadth
        // first stays with the start's later siblings and what lies below them, so it ends at A2.
        QTest::newRow("from A1") << "A1" << QStringList {"A1", "A2", "B", "B1"} << QStringList {"A1", "A2"};
        QTest::newRow("from B") << "B" << QStringList {"B", "B1"} << QStringList {"B", "B1"};
    }
    void walkers()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, depthFirst);
        QFETCH(QStringList, breadthFirst);
        QStandardItemModel model;
        fillTree(&model);
        // Stays invalid for an empty start, which makes the walkers take the whole tree. A start
        // text that is not found would do the same.
        QModelIndex from;
        if (!start.isEmpty())
            from = model.match(model.index(0, 0), Qt::DisplayRole, start, 1, Qt::MatchRecursive).value(0);
        QCOMPARE(walk(VyDepthFirstAbstractItemModelIterator(&model, from)), depthFirst);
        QCOMPARE(walk(VyBreadthFirstAbstractItemModelIterator(&model, from)), breadthFirst);
    }

    // Several columns: each row's columns left to right; depth first enters
    // an index's children before its next column.
    void walkersOverColumns()
    {
        QStandardItemModel model;
        QList<QStandardItem *> row {new QStandardItem("A"), new QStandardItem("a")};
        // The children hang on the first column's item, so depth first visits A1 and a1 between
        // "A" and "a".
        row[0]->appendRow({new QStandardItem("A1"), new QStandardItem("a1")});
        model.appendRow(row);
        model.appendRow({new QStandardItem("B"), new QStandardItem("b")});
        QCOMPARE(walk(VyDepthFirstAbstractItemModelIterator(&model)), (QStringList {"A", "A1", "a1", "a", "B", "b"}));
        // Breadth first finishes both columns of all top rows before it goes down to A1 and a1.
        QCOMPARE(walk(VyBreadthFirstAbstractItemModelIterator(&model)), (QStringList {"A", "a", "B", "b", "A1", "a1"}));
    }

    void collectIf()
    {
        QStandardItemModel empty;
        QList<QModelIndex> list;
        // The predicate accepts everything, so an entry could come only from the walker offering
        // an index that does not exist.
        VyDepthFirstAbstractItemModelIterator(&empty).collectIf(list, [](const QModelIndex &) { return true; });
        QVERIFY(list.isEmpty());
        QVERIFY(!VyBreadthFirstAbstractItemModelIterator(&empty).hasNext());

        QStandardItemModel model;
        fillTree(&model);
        // An invalid index as a marker: collectIf() has to append to the list and not clear it, so
        // the size stays 1 when nothing matches.
        list << QModelIndex();
        VyDepthFirstAbstractItemModelIterator(&model).collectIf(list, [](const QModelIndex &) { return false; });
        QCOMPARE(list.size(), 1);
        VyBreadthFirstAbstractItemModelIterator(&model).collectIf(
                list, [](const QModelIndex &i) { return i.data().toString().size() == 2; });
        // The marker plus the three names of two characters, A1, A2 and B1.
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.last().data().toString(), QStringLiteral("B1"));
        // The model must not be empty here: an empty std::function throws only when called, which
        // takes at least one index.
        VyDepthFirstAbstractItemModelIterator walker(&model);
        QVERIFY_EXCEPTION_THROWN(walker.collectIf(list, {}), std::bad_function_call);
    }
};

QTEST_MAIN(TstVySidePanels)
#include "tst_vysidepanels.moc"
