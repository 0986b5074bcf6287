/*
 * Checks the order in which a tool manager tells its tools, its formatting objects and the
 * listeners of its signals about a change of the active tool, and compares a few property and
 * cursor values. Recording subclasses and two signal connections append one text per call to a
 * shared log, so a whole sequence is compared as a string list. A test clears the log after its
 * setup, which leaves just the calls of the step under test. The factories handed to the manager
 * decide whether it works with recorders or with the program's own tools.
 */
#include "VyPDFProperties.h"
#include "VyPDFToolManager.h"

#include "VyCursorDescription.h"

#include <QtTest>

namespace {

// Every call a tool, formatting or listener received, in order.
QStringList g_log;

class RecordingTool : public VyPDFTool
{
public:
    using VyPDFTool::VyPDFTool;
    void onActivated() override { g_log << QStringLiteral("activated %1").arg(id()); }
    void onDeactivated() override { g_log << QStringLiteral("deactivated %1").arg(id()); }
    ~RecordingTool() override { g_log << QStringLiteral("deleted %1").arg(id()); }
};

class RecordingFormatting : public VyPDFToolFormatting
{
public:
    RecordingFormatting(int p_key) : VyPDFToolFormatting(nullptr), m_key(p_key) { }
    void onActiveToolChanged(int p_old, int p_new) override
    {
        g_log << QStringLiteral("formatting %1 changed %2 %3").arg(m_key).arg(p_old).arg(p_new);
    }
    void onToolActivated(int p_id) override
    {
        g_log << QStringLiteral("formatting %1 activated %2").arg(m_key).arg(p_id);
    }

private:
    int m_key;
};

// The caller owns the returned manager. The two connections have no receiver object, so they last
// as long as the manager itself, and signals it sends while being destroyed still reach the log.
VyPDFToolManager *makeManager()
{
    VyPDFToolManager::Makers makers;
    makers.tool = [](int id, VyPDFDocumentView *view) -> VyPDFTool * { return new RecordingTool(id, view); };
    makers.formatting = [](int key, VyPDFDocumentView *) -> VyPDFToolFormatting * {
        return new RecordingFormatting(key);
    };
    auto *manager = new VyPDFToolManager(nullptr, makers);
    QObject::connect(manager, &VyPDFToolManager::sActiveToolChanged,
                     [](int o, int n) { g_log << QStringLiteral("signal changed %1 %2").arg(o).arg(n); });
    QObject::connect(manager, &VyPDFToolManager::sToolActivated,
                     [](int id) { g_log << QStringLiteral("signal activated %1").arg(id); });
    return manager;
}

} // namespace

class TstVyPDFToolManager : public QObject
{
    Q_OBJECT

private slots:
    // A row names the tool active beforehand, the id asked for and the complete log expected. The
    // unknown id 99 is reported as -1 throughout, and no tool logs an activation there.
    void setActiveToolOrder_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0 to 7") << 0 << 7
                                << QStringList {"deactivated 0",
                                                "activated 7",
                                                "formatting 0 changed 0 7",
                                                "formatting 1 changed 0 7",
                                                "formatting 0 activated 7",
                                                "formatting 1 activated 7",
                                                "signal changed 0 7",
                                                "signal activated 7"};
        QTest::newRow("3 to an unknown id") << 3 << 99
                                            << QStringList {"deactivated 3",
                                                            "formatting 0 changed 3 -1",
                                                            "formatting 1 changed 3 -1",
                                                            "formatting 0 activated -1",
                                                            "formatting 1 activated -1",
                                                            "signal changed 3 -1",
                                                            "signal activated -1"};
        // Nothing is deactivated and no change is announced, yet the activation signal is still
        // sent.
        QTest::newRow("the active id again") << 5 << 5 << QStringList {"signal activated 5"};
        QTest::newRow("none active, none asked") << -1 << -1 << QStringList {"signal activated -1"};
    }

    void setActiveToolOrder()
    {
        QFETCH(int, before);
        QFETCH(int, id);
        QFETCH(QStringList, expected);
        QScopedPointer<VyPDFToolManager> manager(makeManager());
        // Brings the manager into the row's starting state; the log of this step is dropped.
        manager->setActiveTool(before);
        g_log.clear();
        manager->setActiveTool(id);
        QCOMPARE(g_log, expected);
        if (manager->activeToolId() == -1)
            QCOMPARE(manager->activeTool()->id(), -1); // the stand-by tool, never null
        g_log.clear();
    }

    void destroyingDeactivatesFirst()
    {
        VyPDFToolManager *manager = makeManager();
        manager->setActiveTool(21);
        g_log.clear();
        delete manager;
        QVERIFY(g_log.size() > 3);
        QCOMPARE(g_log.first(), QStringLiteral("deactivated 21"));
        // Tool 0 must still exist while the manager switches to no tool, so its deletion is logged
        // after the last activation signal.
        QVERIFY(g_log.indexOf(QStringLiteral("deleted 0")) > g_log.indexOf(QStringLiteral("signal activated -1")));
        g_log.clear();
    }

    void theProgramsTable()
    {
        // The real tools: 43 ids, the view tools where built, the headline
        // formatting under key 1.
        VyPDFToolManager manager(nullptr);
        for (int id = 0; id < VyPDFToolManager::ToolCount; ++id)
            QCOMPARE(manager.tool(id)->id(), id);
        // Ids count from 0, so 42 is the last of 43 and 43 asks for one past the end, which gives
        // null.
        QVERIFY(!manager.tool(43));
        QVERIFY(manager.toolFormatting(1));
        QVERIFY(!manager.toolFormatting(2));
        // className() returns a C string; with a QByteArray on the other side the texts are
        // compared, not the pointers.
        QVERIFY(manager.tool(0)->metaObject()->className() == QByteArray("VyPDFHandTool"));
        QVERIFY(manager.tool(33)->metaObject()->className() == QByteArray("VyPDFSnapshotViewToClipboardTool"));
    }

    void emptyPropertyObjectsAndTheirEditSignal()
    {
        VyPDFLinkProperties link;
        QCOMPARE(link.type(), 2);
        QVERIFY(!link.document() && !link.annotation() && !link.link());
        QCOMPARE(link.pageIndex(), -1);
        QCOMPARE(VyPDFBookmarkProperties().type(), 1);
        int edits = 0;
        // The handler adds 10 for a real pointer and 1 for null, so a sum of 1 shows both that the
        // signal came once and that the null arrived unchanged.
        connect(&link, QOverload<VyPDFPropertiesEditedInfos *>::of(&VyPDFProperties::sEdited),
                [&edits](VyPDFPropertiesEditedInfos *p_infos) { edits += p_infos ? 10 : 1; });
        link.emitEdited(nullptr);
        QCOMPARE(edits, 1);
    }

    void cursorSpecEquality()
    {
        // Two names that differ in case alone count as different cursors.
        QVERIFY(VyCursorSpec(QStringLiteral("magnify")) != VyCursorSpec(QStringLiteral("Magnify")));
        QVERIFY(VyCursorSpec() == VyCursorSpec());
        QVERIFY(VyCursorSpec() != VyCursorSpec(QStringLiteral("magnify")));
        QVERIFY(VyCursorSpec(Qt::CrossCursor) == VyCursorSpec(Qt::CrossCursor));
        QVERIFY(VyCursorSpec(Qt::CrossCursor) != VyCursorSpec(Qt::ArrowCursor));
    }
};

QTEST_MAIN(TstVyPDFToolManager)
#include "tst_vypdftoolmanager.moc"
