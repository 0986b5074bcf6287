/*
 * Checks how a change report is built, who owns its parts and how a document view passes it on.
 * The first group of tests works on VyReport alone, with entities that log their own deletion to
 * show that the report takes them over. The second group sends reports to
 * VyPDFDocumentView::handleReport, which marks the document modified, lays pages out again or
 * resets the comment search depending on type and flags, and then calls the registered receivers
 * in a fixed order, leaving out the sender. Receivers are small functions that write to a log, so
 * a test can compare who was called and when.
 */
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyTestReportReceiver.h"
#include "VyPDFViewEnv.h"
#include "VyViewTestUtil.h"

#include "VyCommandManager.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"
#include "VyPDFDocumentScrollView.h"
#include "VyPDFTextSearch.h"
#include "VySettings.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Entities and extra infos that write their destruction into a shared log.
QStringList g_deleted;

// The name identifies the object in g_deleted, so the log shows the order of deletions and would
// show a name twice if an object were deleted twice.
class TrackedEntity : public VyPageAssociatedReportEntity
{
public:
    TrackedEntity(const QString &name, int page) : VyPageAssociatedReportEntity(page), m_name(name) { }
    // The report holds base class pointers, so this line is reached only because the destructor is
    // virtual.
    ~TrackedEntity() override { g_deleted << m_name; }

private:
    QString m_name;
};

class TrackedExtraInfos : public VyAnnotationReportExtraInfos
{
public:
    // The value goes to the base class; only the name matters to the log.
    TrackedExtraInfos(const QString &name, int value) : VyAnnotationReportExtraInfos(value), m_name(name) { }
    ~TrackedExtraInfos() override { g_deleted << m_name; }

private:
    QString m_name;
};

// Turns a number into a handle that points to no real dictionary. It can be stored and compared,
// but must not be dereferenced.
VYPDF_ANNOTDICT fakeDict(quintptr value)
{
    return reinterpret_cast<VYPDF_ANNOTDICT>(value);
}

using R = VyPDFDocumentView::ReportReceiver;

// The names are the first half of the log lines and also the values of the "skipped" column in
// hubSkipsTheSender_data, so both have to change together.
const char *receiverName(R receiver)
{
    // There is no default branch, which lets a compiler warn when the enumeration gains a value
    // that has no name here.
    switch (receiver) {
    case R::PagesPanel:
        return "pages";
    case R::CommentsPanel:
        return "comments";
    case R::LinksPanel:
        return "links";
    case R::FormFieldsPanel:
        return "acroform";
    case R::FormFieldPropertiesPanel:
        return "props";
    case R::BookmarksPanel:
        return "bookmarks";
    case R::InteractionManager:
        return "interaction";
    case R::CommentPopupManager:
        return "popups";
    case R::PropertiesPanels:
        return "properties";
    }
    return "";
}

// The order is the one in which the hub calls its receivers, since hubSkipsTheSender builds its
// expected log from this list. PropertiesPanels is not in it and so stays unconnected in these
// tests.
const QList<R> allReceivers = {R::PagesPanel,
                               R::CommentsPanel,
                               R::LinksPanel,
                               R::FormFieldsPanel,
                               R::FormFieldPropertiesPanel,
                               R::BookmarksPanel,
                               R::InteractionManager,
                               R::CommentPopupManager};

} // namespace

class TstVyReports : public QObject
{
    Q_OBJECT

private:
    // Views get a pointer to this manager. As a member it outlives them, because each test deletes
    // its view before it returns.
    VyCommandManager m_root;

    // Receivers that run a function; the test keeps them until the next test.
    VyTestReportReceivers m_receivers;
    // The returned pointer stays owned by m_receivers. It is valid until init() clears the
    // collection, by which time the view of the previous test is already gone.
    VyPDFReportReceiver *receiver(std::function<void(VyReport *)> p_function)
    {
        return m_receivers.receiver(std::move(p_function));
    }

    // The caller owns the view and puts it into a QScopedPointer.
    VyPDFDocumentView *makeView(int pages = 2)
    {
        return new VyPDFDocumentView(nullptr, new VyPDFDocument(QStringLiteral("Reports"), 200, 300, pages), &m_root);
    }

    // Connects every receiver to a log of "receiver:type" lines.
    void logReceivers(VyPDFDocumentView *view, QStringList *log)
    {
        // The function runs long after the loop has ended, so it copies r. The log is held by
        // pointer and must live as long as reports can arrive.
        for (R r : allReceivers)
            view->setReportReceiver(
                    r, receiver([r, log](VyReport *report) {
                        *log << QStringLiteral("%1:%2").arg(QLatin1String(receiverName(r))).arg(report->type());
                    }));
    }

private slots:
    void initTestCase() { QVERIFY(vyStartViewTest()); }

    // Runs before each test and each data row, so the deletion log starts empty and no receiver of
    // an earlier test is kept.
    void init()
    {
        g_deleted.clear();
        m_receivers.clear();
    }

    // --- the report itself ------------------------------------------------

    void entitiesAreTakenOnceAndDeletedOnce_data()
    {
        QTest::addColumn<bool>("throughConstructor");
        QTest::newRow("constructor list") << true;
        QTest::newRow("addEntity") << false;
    }

    void entitiesAreTakenOnceAndDeletedOnce()
    {
        QFETCH(bool, throughConstructor);
        auto *a = new TrackedEntity(QStringLiteral("a"), 0);
        auto *b = new TrackedEntity(QStringLiteral("b"), 3);
        // Each entity is handed over twice, with nulls in between. Both ways of filling a report
        // have to drop the nulls and the repeats, since an entity stored twice would also be
        // deleted twice.
        const QList<VyReportEntity *> handed = {a, nullptr, b, a, nullptr, b};
        {
            // In the second data row the constructor gets an empty list, and the loop below adds
            // the same entities one at a time.
            VyReport report(VyReportSource(1, 7), 0, 0, throughConstructor ? handed : QList<VyReportEntity *>());
            if (!throughConstructor)
                for (VyReportEntity *e : handed)
                    report.addEntity(e);
            // The first occurrence decides the place in the list, so a comes before b.
            QCOMPARE(report.entities(), (QList<VyReportEntity *> {a, b}));
            QVERIFY(g_deleted.isEmpty());
        }
        // Leaving the block destroyed the report, which deleted each entity once, in list order.
        QCOMPARE(g_deleted, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    }

    void destructorDeletesExtraInfosThenEntities()
    {
        {
            VyReport report(VyReportSource(3, -1), 2, 1,
                            {new TrackedEntity(QStringLiteral("e1"), 0), new TrackedEntity(QStringLiteral("e2"), 1)},
                            new TrackedExtraInfos(QStringLiteral("x"), 4));
        }
        // The extra infos go first although they were the last constructor argument.
        QCOMPARE(g_deleted, (QStringList {QStringLiteral("x"), QStringLiteral("e1"), QStringLiteral("e2")}));
    }

    void testFlag_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("expected");
        // All the asked bits must be set: 32 & 33 is 32, not 33, so the answer is no.
        QTest::newRow("one of two bits missing") << 32 << 33 << false;
        QTest::newRow("the bit set") << 32 << 32 << true;
        // The flags are 39 here. 39 & 4 is 4, and in the next row 39 & 33 is 33, so both are
        // found.
        QTest::newRow("one bit of several") << (1 | 2 | 4 | 32) << 4 << true;
        QTest::newRow("all bits of several") << (1 | 2 | 4 | 32) << 33 << true;
        QTest::newRow("other bit") << 16 << 1 << false;
        // Asking for zero means asking whether there are no flags at all. A plain mask test would
        // also say yes for flags 1, which the next row but one rules out.
        QTest::newRow("zero on no flags") << 0 << 0 << true;
        QTest::newRow("zero on a flag") << 1 << 0 << false;
        QTest::newRow("a bit on no flags") << 0 << 1 << false;
    }

    void testFlag()
    {
        QFETCH(int, flags);
        QFETCH(int, bits);
        QFETCH(bool, expected);
        VyReport report(VyReportSource(1, 1), 1, flags);
        QCOMPARE(report.testFlag(bits), expected);
    }

    void extraInfosAreReplacedAndDeleted()
    {
        VyReport report(VyReportSource(2, 9));
        QVERIFY(!report.hasExtraInfos());
        QCOMPARE(report.extraInfos(), nullptr);
        auto *first = new TrackedExtraInfos(QStringLiteral("first"), 1);
        // From here on the report owns the object, and the raw pointer is kept only for comparing.
        report.setExtraInfos(first);
        QVERIFY(report.hasExtraInfos());
        // The attached object handed in again stays alive.
        report.setExtraInfos(first);
        QVERIFY(g_deleted.isEmpty());
        QCOMPARE(report.extraInfos(), first);
        auto *second = new TrackedExtraInfos(QStringLiteral("second"), 7);
        report.setExtraInfos(second);
        // Replacing deletes the old object at once, not when the report is destroyed.
        QCOMPARE(g_deleted, QStringList {QStringLiteral("first")});
        QCOMPARE(report.extraInfos(), second);
        // Null detaches and deletes the current object, which leaves the report without extra
        // infos.
        report.setExtraInfos(nullptr);
        QVERIFY(!report.hasExtraInfos());
        QCOMPARE(g_deleted, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    }

    // A report built the way senders build it, read the way receivers read
    // it: entities told apart by their class.
    void builtStepByStepAndReadBack()
    {
        // Only the addresses of these two variables are used, as handles that are certain to
        // differ.
        int objectTag = 0, holderTag = 0;
        VyReport report(VyReportSource(VyReportSource::Interaction, -1));
        QCOMPARE(report.type(), 0);
        QCOMPARE(report.flags(), 0);
        // Each call adds bits to those already set, so the two calls end at 1 | 2 | 32 = 35.
        report.addFlags(VyReport::Annotations);
        report.addFlags(VyReport::PageContent | VyReport::FormFields);
        report.addEntity(new VyFPDFVyAnnotationReportEntity(fakeDict(0x10), 2));
        report.addEntity(new VyFPDFVyAcroFormFieldReportEntity(fakeDict(0x20), 0));
        report.addEntity(new VyFPDFPageObjectReportEntity(reinterpret_cast<FPDF_PAGEOBJECT>(&objectTag),
                                                          reinterpret_cast<VYPDF_OBJECTHOLDER>(&holderTag), 5));
        // The plain base class stands for a page as a whole, without an object on it.
        report.addEntity(new VyPageAssociatedReportEntity(1));
        report.setType(VyReport::Changed);
        report.setExtraInfos(new VyFPDFVyAcroFormFieldReportExtraInfos(1));

        QCOMPARE(report.source().kind, 3);
        QCOMPARE(report.source().id, -1);
        QCOMPARE(report.type(), 2);
        QCOMPARE(report.flags(), 1 | 2 | 32);
        const QList<VyReportEntity *> &entities = report.entities();
        QCOMPARE(entities.size(), 4);
        QList<int> pages;
        // The list holds base pointers. All four classes derive from VyPageAssociatedReportEntity,
        // so this cast has to succeed for each of them.
        for (VyReportEntity *e : entities) {
            auto *onPage = dynamic_cast<VyPageAssociatedReportEntity *>(e);
            QVERIFY(onPage);
            pages << onPage->pageIndex();
        }
        // The pages come back in the order in which the entities were added; nothing sorts them.
        QCOMPARE(pages, (QList<int> {2, 0, 5, 1}));
        auto *annotation = dynamic_cast<VyFPDFVyAnnotationReportEntity *>(entities[0]);
        QVERIFY(annotation);
        QCOMPARE(annotation->annotation(), fakeDict(0x10));
        // Annotations and form fields are both made from the same kind of handle. Only the class
        // tells them apart, so a cast to the wrong one must give null.
        QVERIFY(!dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(entities[0]));
        auto *field = dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(entities[1]);
        QVERIFY(field);
        QCOMPARE(field->widget(), fakeDict(0x20));
        auto *object = dynamic_cast<VyFPDFPageObjectReportEntity *>(entities[2]);
        QVERIFY(object);
        // The handle and the address of the int have different pointer types, so both are turned
        // into void pointers to be compared.
        QCOMPARE(static_cast<void *>(object->pageObject()), static_cast<void *>(&objectTag));
        QCOMPARE(static_cast<void *>(object->holder()), static_cast<void *>(&holderTag));
        QVERIFY(!dynamic_cast<VyFPDFVyAnnotationReportEntity *>(entities[3]));
        auto *extra = dynamic_cast<VyFPDFVyAcroFormFieldReportExtraInfos *>(report.extraInfos());
        QVERIFY(extra);
        QCOMPARE(extra->value(), 1);
        // The extra infos follow the same rule: those of a form field are not those of an
        // annotation, even though both carry an int.
        QVERIFY(!dynamic_cast<VyAnnotationReportExtraInfos *>(report.extraInfos()));
    }

    // --- the document view's hub -------------------------------------------

    void hubMarksModifiedByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("modifies");
        // Types 1, 2, 4 and 5 change the document. A selection (3), an unset type (0) and a number
        // outside the known ones (6) leave it alone.
        QTest::newRow("added") << 1 << true;
        QTest::newRow("changed") << 2 << true;
        QTest::newRow("select") << 3 << false;
        QTest::newRow("removed") << 4 << true;
        QTest::newRow("pages changed") << 5 << true;
        QTest::newRow("not set") << 0 << false;
        QTest::newRow("unknown") << 6 << false;
    }

    void hubMarksModifiedByType()
    {
        QFETCH(int, type);
        QFETCH(bool, modifies);
        // QCOMPARE returns from the function when it fails, and the scoped pointer deletes the
        // view on that path too.
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyDocument *document = view->document();
        // A new document starts modified; the view sees it as just saved.
        document->setModified(false);
        // The spy is created after the flag was cleared, so that change is not counted.
        QSignalSpy changed(document, &VyDocument::sModifiedChanged);
        VyReport report(VyReportSource(1, 3), type, 1);
        view->handleReport(&report);
        QCOMPARE(document->isModified(), modifies);
        QCOMPARE(changed.count(), modifies ? 1 : 0);
        // A second edit on a modified document announces nothing new, and a
        // selection never clears the flag.
        view->handleReport(&report);
        // The selection comes last, when the document is already modified in the rows that modify,
        // so it would show up if it reset the flag.
        VyReport select(VyReportSource(3, -1), 3, 1);
        view->handleReport(&select);
        QCOMPARE(document->isModified(), modifies);
        QCOMPARE(changed.count(), modifies ? 1 : 0);
    }

    void pagesChangedRebuildsTheLayout()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView(2));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        QVERIFY(single);
        QCOMPARE(single->pageLayout().pageCount, 2);
        // Inserting the page changes the document but not the layout, which still counts two
        // pages. Only the report below brings it to three.
        QVERIFY(view->pdfDocument()->insertNewPage(2, 200, 300));
        QCOMPARE(single->pageLayout().pageCount, 2);
        VyReport report(VyReportSource(2, 6), VyReport::PagesChanged, VyReport::PageList);
        view->handleReport(&report);
        QCOMPARE(single->pageLayout().pageCount, 3);
    }

    // Every pane of a split view lays its pages out again, not only the
    // current one.
    void pagesChangedRebuildsEveryPane()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView(2));
        // The split comes before the insertion, so both panes have a layout of two pages that
        // needs replacing.
        view->setSplitMode(1, 0.5);
        QCOMPARE(view->scrollViews().size(), 2);
        QVERIFY(view->pdfDocument()->insertNewPage(2, 200, 300));
        VyReport report(VyReportSource(2, 6), VyReport::PagesChanged, VyReport::PageList);
        view->handleReport(&report);
        for (VyPDFDocumentScrollView *pane : view->scrollViews())
            QCOMPARE(pane->singleView()->pageLayout().pageCount, 3);
    }

    // Removing annotations resets the comment search; other removals and
    // other types leave it.
    void removedAnnotationsResetTheCommentSearch_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("reset");
        // The cast to int is needed because Qt Test expects the exact type of the column, and an
        // enumerator would not match it.
        QTest::newRow("removed annotations") << int(VyReport::Removed) << 1 << true;
        // 33 contains bit 1, so the annotations decide even when fields were removed along with
        // them. The next row has 32 alone and keeps the search.
        QTest::newRow("removed annotations and fields") << int(VyReport::Removed) << 33 << true;
        QTest::newRow("removed fields") << int(VyReport::Removed) << 32 << false;
        QTest::newRow("changed annotations") << int(VyReport::Changed) << 1 << false;
    }
    void removedAnnotationsResetTheCommentSearch()
    {
        QFETCH(int, type);
        QFETCH(int, flags);
        QFETCH(bool, reset);
        QScopedPointer<VyPDFDocumentView> view(makeView(2));
        VyPDFAnnotationTextSearchResult state;
        // Any text that is not empty would do; the reset is recognised by the text being empty
        // afterwards.
        state.text = QStringLiteral("note");
        view->pdfDocument()->setAnnotationSearchState(state);
        VyReport report(VyReportSource(3, -1), type, flags);
        view->handleReport(&report);
        QCOMPARE(view->pdfDocument()->annotationSearchState()->text.isEmpty(), reset);
    }

    void hubSkipsTheSender_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("skipped");
        // A panel is recognised by kind 2 together with its id, here 6.
        QTest::newRow("pages panel") << 2 << 6 << "pages";
        QTest::newRow("comments panel") << 2 << 2 << "comments";
        QTest::newRow("links panel") << 2 << 3 << "links";
        QTest::newRow("form fields panel") << 2 << 8 << "acroform";
        QTest::newRow("field properties panel") << 2 << 9 << "props";
        QTest::newRow("bookmarks panel") << 2 << 0 << "bookmarks";
        // For kinds 3 and 4 each sender is a single receiver, and the id is -1.
        QTest::newRow("interactable") << 3 << -1 << "interaction";
        QTest::newRow("comment pop-up") << 4 << -1 << "popups";
        // An empty name matches no receiver, so all eight are expected to get the report.
        QTest::newRow("document view") << 0 << -1 << "";
        // A tool whose id equals a panel's id is not that panel.
        QTest::newRow("tool 2") << 1 << 2 << "";
        QTest::newRow("command") << 5 << 201100 << "";
        QTest::newRow("contents generator") << 6 << -1 << "";
    }

    void hubSkipsTheSender()
    {
        QFETCH(int, kind);
        QFETCH(int, id);
        QFETCH(QString, skipped);
        QScopedPointer<VyPDFDocumentView> view(makeView());
        QStringList log;
        logReceivers(view.data(), &log);
        VyReport report(VyReportSource(kind, id), VyReport::Changed, VyReport::Annotations);
        view->handleReport(&report);
        // Every other receiver gets the report exactly once, in order.
        QStringList expected;
        // Walks the receivers in hub order, so the comparison covers the order of the calls as
        // well as the omission. The 2 at the end of each line is the type Changed.
        for (R r : allReceivers)
            if (QLatin1String(receiverName(r)) != skipped)
                expected << QStringLiteral("%1:2").arg(QLatin1String(receiverName(r)));
        QCOMPARE(log, expected);
    }

    void receiversMayBeMissingOrGone()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        QStringList log;
        {
            // The third argument ties a receiver to the lifetime of an object. This panel is
            // destroyed at the end of the block, while the receiver itself still exists in
            // m_receivers, so the hub must notice the loss of the panel.
            QObject panel;
            view->setReportReceiver(R::CommentsPanel,
                                    receiver([&log](VyReport *) { log << QStringLiteral("comments"); }), &panel);
            view->setReportReceiver(R::CommentPopupManager,
                                    receiver([&log](VyReport *) { log << QStringLiteral("popups"); }), view.data());
        }
        view->setReportReceiver(R::LinksPanel, receiver([&log](VyReport *) { log << QStringLiteral("links"); }));
        // The sender is a tool, which matches no receiver, so a missing call below cannot be due
        // to skipping the sender.
        VyReport report(VyReportSource(1, 3), VyReport::Added, VyReport::Annotations);
        view->handleReport(&report);
        // Links come before pop-ups although they were registered later: the hub follows its own
        // order, not that of registration.
        QCOMPARE(log, (QStringList {QStringLiteral("links"), QStringLiteral("popups")}));
        // Setting null removes a receiver. The pop-up receiver is not affected.
        view->setReportReceiver(R::LinksPanel, nullptr);
        log.clear();
        view->handleReport(&report);
        QCOMPARE(log, QStringList {QStringLiteral("popups")});
        // A null report is ignored, so the log stays as it was.
        view->handleReport(nullptr);
        QCOMPARE(log, QStringList {QStringLiteral("popups")});
    }

    // The interaction manager answers a removal by announcing its new
    // selection from inside the hub; that report reaches everyone but the
    // manager, and the removal still reaches the receivers after it.
    void receiverMaySendAReportWhileHandlingOne()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        QStringList log;
        logReceivers(view.data(), &log);
        // A plain pointer for the function to capture, since a QScopedPointer cannot be copied.
        VyPDFDocumentView *hub = view.data();
        // Takes the place of the logging receiver that logReceivers set for the interaction
        // manager.
        view->setReportReceiver(R::InteractionManager, receiver([hub, &log](VyReport *report) {
                                    log << QStringLiteral("interaction:%1").arg(report->type());
                                    // Only a removal is answered, so a report of another type
                                    // cannot start a chain of answers.
                                    if (report->type() != VyReport::Removed)
                                        return;
                                    // The source names the interaction manager, which makes the
                                    // hub leave it out when it passes the selection on. The report
                                    // can live on the stack because handleReport has called the
                                    // receivers by the time it returns.
                                    VyReport selection(VyReportSource(VyReportSource::Interaction, -1));
                                    selection.addFlags(1 | 2 | 4 | 32);
                                    selection.setType(VyReport::Select);
                                    hub->handleReport(&selection);
                                }));
        view->document()->setModified(false);
        // The source is the comments panel, so "comments:4" is absent from the expected log.
        VyReport removal(VyReportSource(2, 2), VyReport::Removed, VyReport::Annotations,
                         {new VyFPDFVyAnnotationReportEntity(fakeDict(0x30), 0)});
        view->handleReport(&removal);
        // The removal reaches six receivers up to the interaction manager. Its answer then runs
        // through seven receivers, all before the outer call goes on to the pop-ups, so "popups:3"
        // comes before "popups:4".
        QCOMPARE(log,
                 (QStringList {QStringLiteral("pages:4"), QStringLiteral("links:4"), QStringLiteral("acroform:4"),
                               QStringLiteral("props:4"), QStringLiteral("bookmarks:4"),
                               QStringLiteral("interaction:4"), QStringLiteral("pages:3"), QStringLiteral("comments:3"),
                               QStringLiteral("links:3"), QStringLiteral("acroform:3"), QStringLiteral("props:3"),
                               QStringLiteral("bookmarks:3"), QStringLiteral("popups:3"), QStringLiteral("popups:4")}));
        // The removal marked the document modified, and the nested selection did not undo that.
        QVERIFY(view->document()->isModified());
    }
};

QTEST_MAIN(TstVyReports)
#include "tst_vyreports.moc"
