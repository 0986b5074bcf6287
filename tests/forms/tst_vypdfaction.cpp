// The action model: reading chains (Next in order, loops cut), writing an
// unchanged action as a copy of its dictionary and a changed one field by
// field, submit flags and formats, the Next chain operations and the
// trigger map of a widget.
#include "VyPDFAction.h"
#include "VyPDFLibrary.h"
#include "VyTestPdfWriter.h"

#include "vypdf_field.h"
#include "vypdf_testing.h"

#include <QtTest>

namespace {

// One page with the widget W, whose activation action is a script with an
// extra key and three follow-up scripts, whose AA/U submits with flags
// 0x106 and whose AA/D is a chain leading back to itself.
QByteArray document()
{
    // The object numbers returned by the writer are pasted into later objects as references, so
    // the order of the calls matters.
    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 200 200]");
    const int a = pdf.add("<< /S /JavaScript /JS (one) >>");
    const int b = pdf.add("<< /S /JavaScript /JS (two) >>");
    const int c = pdf.add("<< /S /Sound >>");
    // Reserved because the two actions form a ring: back names loop, and loop in turn lists back.
    const int loop = pdf.reserve();
    const int back = pdf.add("<< /S /JavaScript /JS (back) /Next " + QByteArray::number(loop) + " 0 R >>");
    pdf.set(loop, "<< /S /JavaScript /JS (loop) /Next [" + QByteArray::number(back) + " 0 R] >>");
    // X is not a key of JavaScript actions. It survives if the dictionary is copied and is lost if
    // the action is written field by field, which tells the two ways of writing apart.
    const int w = pdf.addAnnotation(
            page, "/Subtype /Widget /FT /Tx /T (W) /Rect [10 10 50 30] "
                  "/A << /S /JavaScript /JS (start) /X 5 /Next ["
                          + QByteArray::number(a) + " 0 R " + QByteArray::number(b) + " 0 R " + QByteArray::number(c)
                          + " 0 R] >> /AA << /U << /S /SubmitForm /F (http://h/x) /Flags 262 >> /D "
                          + QByteArray::number(loop) + " 0 R >>");
    // Enters the widget in the form's field list as well as on the page, so it is reachable as a
    // form field.
    pdf.setCatalogEntries("/AcroForm << /Fields [" + QByteArray::number(w) + " 0 R] >>");
    return pdf.build();
}

// Lists the direct follow-ups of an action in order, by script text or, for other types, by a mark
// such as "#7". Deeper levels are left out.
QStringList scripts(const VyPDFAction *action)
{
    QStringList out;
    // The null check sits in the loop condition, so a missing action gives an empty list.
    for (int i = 0; action && i < action->nextActionCount(); ++i) {
        auto js = dynamic_cast<const VyPDFJavaScriptAction *>(action->nextAction(i));
        out << (js ? js->script() : QStringLiteral("#%1").arg(action->nextAction(i)->rawType()));
    }
    return out;
}

} // namespace

// Reads actions from a document into the model, writes them back and then looks at the raw objects
// to see what really arrived. Each test, and each row of submitFlags(), starts from a newly loaded
// copy of document(), since writing changes it. Most tests go through rewrite() and widgetEntry():
// the first shows what the model makes of its own output, the second shows the keys and numbers as
// they stand in the file.
class TestVyPDFAction : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }
    void init()
    {
        // The bytes live in a member because the engine reads from them until cleanup() closes the
        // document.
        m_bytes = document();
        m_doc = FPDF_LoadMemDocument64(m_bytes.constData(), size_t(m_bytes.size()), nullptr);
        QVERIFY(m_doc);
        // The widget is the first annotation on the first page; the handle belongs to the document
        // and ends with it.
        m_widget = VyPDFPage_GetAnnotDict(m_doc, 0, 0);
        QVERIFY(m_widget);
        m_form = VyEngineTest_FormHandleStandIn();
    }
    void cleanup() { FPDF_CloseDocument(m_doc); }

    void chainRoundTrip();
    void changedActionsWriteTheirFields();
    void submitFlags_data();
    void submitFlags();
    void chainOperations();
    void craftedChainsEnd();
    void triggerMap();

private:
    // The widget's trigger map written back and read again.
    void rewrite(const VyPDFActionTriggerMap &p_map, VyPDFActionTriggerMap &p_again)
    {
        // Writes into the open document, so widgetEntry() sees the new state right afterwards
        // without saving.
        VyPDFActionTriggerMap::write(p_map, m_doc, m_widget);
        VyPDFActionTriggerMap::read(p_again, m_doc, m_form, m_widget);
    }
    QByteArray widgetEntry(const char *path)
    {
        const unsigned num = VyEngineTest_GetHandleNumber(m_widget);
        // The first call has no buffer and just asks for the length; the second one fills a buffer
        // of that size.
        const unsigned long n = VyEngineTest_GetObjectText(m_doc, num, path, nullptr, 0);
        if (!n)
            return "<none>";
        QByteArray buf(int(n), '\0');
        VyEngineTest_GetObjectText(m_doc, num, path, buf.data(), n);
        // The reported length includes the closing zero byte, which would spoil comparisons with
        // plain text.
        buf.chop(1);
        return buf;
    }

    QByteArray m_bytes;
    FPDF_DOCUMENT m_doc = nullptr;
    FPDF_FORMHANDLE m_form = nullptr;
    VYPDF_ANNOTDICT m_widget = nullptr;
};

void TestVyPDFAction::chainRoundTrip()
{
    VyPDFActionTriggerMap map;
    VyPDFActionTriggerMap::read(map, m_doc, m_form, m_widget);
    // Key -1 is the action in A, key 3 the one in AA/U and key 2 the one in AA/D.
    QVERIFY(map.hasAction(-1) && map.hasAction(3) && map.hasAction(2));
    QCOMPARE(scripts(map.action(-1)), (QStringList {"one", "two", "#7"}));
    // A chain leading back to an action on the path is cut there.
    QCOMPARE(scripts(map.action(2)), QStringList {"back"});
    // loop leads to back and back leads to loop again. That second loop is on the path already, so
    // back ends with no follow-up.
    QCOMPARE(map.action(2)->nextAction(0)->nextActionCount(), 0);

    VyPDFActionTriggerMap again;
    rewrite(map, again);
    QCOMPARE(scripts(again.action(-1)), (QStringList {"one", "two", "#7"}));
    QCOMPARE(widgetEntry("A/X"), QByteArray("5")); // unchanged: copied whole
    // The sound action has no script to edit, yet it keeps its place as third follow-up.
    QCOMPARE(widgetEntry("A/Next/2/S"), QByteArray("/Sound"));
    QCOMPARE(widgetEntry("AA/U/Flags"), QByteArray("262"));
}

void TestVyPDFAction::changedActionsWriteTheirFields()
{
    VyPDFActionTriggerMap map;
    VyPDFActionTriggerMap::read(map, m_doc, m_form, m_widget);
    auto start = dynamic_cast<VyPDFJavaScriptAction *>(map.action(-1));
    QVERIFY(start);
    // Setting the text it already has is not a change, so the action would still be copied whole.
    start->setScript("start");
    QVERIFY(start->isUnchanged());
    // The first letter is outside ASCII, so the text also has to survive the encoding in the file.
    start->setScript(QString::fromUtf8("änderung"));
    QVERIFY(!start->isUnchanged());
    VyPDFActionTriggerMap again;
    rewrite(map, again);
    // The changed action is written from its known fields, so the extra key is gone.
    QCOMPARE(widgetEntry("A/X"), QByteArray("<none>"));
    QCOMPARE(dynamic_cast<VyPDFJavaScriptAction *>(again.action(-1))->script(), QString::fromUtf8("änderung"));
    // Rewriting the first action must not lose the chain behind it.
    QCOMPARE(again.action(-1)->nextActionCount(), 3);

    // New actions are written field by field; a new go-to targets page 0.
    std::unique_ptr<VyPDFAction> go(VyPDFAction::create(VYPDF_ACTION_GOTO));
    QVERIFY(!go->isUnchanged());
    // A new action has no dictionary to differ from, so it is neither unchanged nor modified, even
    // after being marked.
    go->markModified();
    QVERIFY(!go->isModified());
    // The smart pointer still owns the action after this call and deletes it at the end of the
    // test.
    map.setAction(4, go.get());
    rewrite(map, again);
    auto read = dynamic_cast<VyPDFGotoAction *>(again.action(4));
    QVERIFY(read);
    QCOMPARE(read->destinationKind(), 1);
    QCOMPARE(read->destination().pageIndex, 0);
    QCOMPARE(read->destination().viewKind, 1);
    QVERIFY(!read->destination().hasLeft && !read->destination().hasTop && !read->destination().hasZoom);
    // An unknown type number and a null source both give null.
    QVERIFY(!VyPDFAction::create(9));
    QVERIFY(!VyPDFAction::clone(nullptr));
}

void TestVyPDFAction::submitFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("change"); // 0 none, 1 new URL, 2 format XFDF
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("otherFlags");
    QTest::addColumn<QByteArray>("written");
    // 262 is 256 + 4 + 2. Nothing is changed, so the number comes back as it was, including the 2
    // that makes hasOtherFlags() true.
    QTest::newRow("0x106 unchanged") << 0x106 << 0 << 3 << true << QByteArray("262");
    // A new URL forces writing by fields, which keeps 256 and 4 but drops the 2: 262 becomes 260.
    QTest::newRow("0x106 new URL") << 0x106 << 1 << 3 << true << QByteArray("260");
    // 0x105 is 256 + 4 + 1. Switching to XFDF clears 256 and 4, sets 32 and keeps the 1, which
    // gives 33.
    QTest::newRow("0x105 as XFDF") << 0x105 << 2 << 2 << false << QByteArray("33");
    QTest::newRow("HTML") << 0x4 << 0 << 1 << false << QByteArray("4");
    QTest::newRow("FDF") << 0 << 0 << 0 << false << QByteArray("0");
}

void TestVyPDFAction::submitFlags()
{
    QFETCH(int, flags);
    QFETCH(int, change);
    QFETCH(int, format);
    QFETCH(bool, otherFlags);
    QFETCH(QByteArray, written);
    // Puts a new action in AA/U and fills it with the flags of the row, in place of the one that
    // document() wrote there.
    VyPDFField_CreateAAction(m_widget, 3);
    FPDF_ACTION target = VyPDFField_GetAAction(m_widget, 3);
    // The 10 is the length of the URL in characters and has to change along with it.
    VyPDFAction_SetSubmitForm(m_doc, target, "http://h/x", 10, flags, 0, 0, nullptr, 0, nullptr);
    std::unique_ptr<VyPDFAction> action(VyPDFAction::fromEngineAction(m_doc, m_form, target));
    auto submit = dynamic_cast<VyPDFFormSubmitAction *>(action.get());
    QVERIFY(submit);
    QCOMPARE(submit->url(), QString("http://h/x"));
    // Asked before any change is made, so it describes the flags as they were read.
    QCOMPARE(submit->hasOtherFlags(), otherFlags);
    if (change == 1)
        submit->setUrl("https://other/y");
    if (change == 2)
        submit->setFormat(2);
    QCOMPARE(submit->format(), format);
    VyPDFActionTriggerMap map, again;
    // submit points into the object that action owns, so action has to live until the map is
    // written.
    map.setAction(3, submit);
    rewrite(map, again);
    QCOMPARE(widgetEntry("AA/U/Flags"), written);
    QCOMPARE(widgetEntry("AA/U/F"), change == 1 ? QByteArray("(https://other/y)") : QByteArray("(http://h/x)"));
}

// Follow-ups shared by both entries of every level's Next (2^40 paths) and
// a chain 3,000 deep: reading ends, with a bounded number of actions.
void TestVyPDFAction::craftedChainsEnd()
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 200 200]");
    int shared = pdf.add("<< /S /JavaScript /JS (end) >>");
    // Each level lists the previous object twice. Forty levels add just forty objects, but
    // following each entry separately would double the work per level.
    for (int level = 0; level < 40; ++level) {
        const QByteArray next = VyTestPdfWriter::ref(shared);
        shared = pdf.add("<< /S /JavaScript /JS (s) /Next [" + next + " " + next + "] >>");
    }
    int deep = pdf.add("<< /S /JavaScript /JS (bottom) >>");
    // The other extreme: one path of 3,001 actions, which would strain a reader that calls itself
    // for each step.
    for (int level = 0; level < 3000; ++level)
        deep = pdf.add("<< /S /JavaScript /JS (d) /Next " + VyTestPdfWriter::ref(deep) + " >>");
    // The two chains hang on outline items S and D, a simple place from which the engine hands out
    // actions.
    const int outline = pdf.addOutline(
            "S,D", {{"S", "/A " + VyTestPdfWriter::ref(shared)}, {"D", "/A " + VyTestPdfWriter::ref(deep)}});
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(outline));
    const QByteArray bytes = pdf.build();
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr);
    QVERIFY(doc);
    // Counts the actions and finds the deepest level, with the root as level 1. It uses a work
    // list instead of recursion, so the depth of a chain does not matter to the test itself.
    auto count = [](const VyPDFAction *root, int *depth) {
        int n = 0;
        *depth = 0;
        QList<QPair<const VyPDFAction *, int>> work {{root, 1}};
        while (!work.isEmpty()) {
            const auto item = work.takeLast();
            ++n;
            *depth = qMax(*depth, item.second);
            // The cast gives the pair the const pointer type that the work list holds.
            for (int i = 0; i < item.first->nextActionCount(); ++i)
                work << qMakePair(static_cast<const VyPDFAction *>(item.first->nextAction(i)), item.second + 1);
        }
        return n;
    };
    const FPDF_BOOKMARK first = FPDFBookmark_GetFirstChild(doc, nullptr);
    for (FPDF_BOOKMARK item : {first, FPDFBookmark_GetNextSibling(doc, first)}) {
        // The model is freed at the end of each pass, before the document is closed below.
        std::unique_ptr<VyPDFAction> root(VyPDFAction::fromEngineAction(doc, m_form, FPDFBookmark_GetAction(item)));
        QVERIFY(root);
        int depth = 0;
        const int n = count(root.get(), &depth);
        QVERIFY2(n <= 10000, qPrintable(QString::number(n)));
        QVERIFY(depth <= 1001);
        // The lower bound shows that reading did not just give up: both chains are more than 40
        // levels deep.
        QVERIFY(depth >= 40);
    }
    // This document is separate from m_doc, so the test has to close it itself.
    FPDF_CloseDocument(doc);
}

void TestVyPDFAction::chainOperations()
{
    std::unique_ptr<VyPDFAction> root(VyPDFAction::create(VYPDF_ACTION_URI));
    // Raw pointers, since the chain takes the two actions over; the test does not delete them.
    VyPDFAction *a = VyPDFAction::create(VYPDF_ACTION_NAMED);
    VyPDFAction *b = VyPDFAction::create(VYPDF_ACTION_JAVASCRIPT);
    root->appendNextAction(a);
    root->appendNextAction(b);
    // A second entry for the same pointer would have two places in the chain share one object, so
    // it is ignored and the count stays 2.
    root->appendNextAction(a); // already there
    QCOMPARE(root->nextActionCount(), 2);
    QVERIFY(!root->nextAction(-1) && !root->nextAction(2));
    // a is first and b is last, so neither can move further, and the calls report false.
    QVERIFY(!root->moveNextActionUp(a) && !root->moveNextActionDown(b));
    // Swaps the two, so the order is now b, a.
    QVERIFY(root->moveNextActionDown(a));
    QCOMPARE(root->nextAction(0), b);
    // Removing an action that is not in the chain deletes nothing.
    std::unique_ptr<VyPDFAction> stray(VyPDFAction::create(VYPDF_ACTION_LAUNCH));
    // stray still belongs to its smart pointer; deleting it here would free it twice.
    QVERIFY(!root->removeNextAction(stray.get()));
    QVERIFY(!root->removeNextAction(nullptr));
    // This action is in the chain, so it is removed and deleted, and b must not be used from here
    // on.
    QVERIFY(root->removeNextAction(b));
    QCOMPARE(root->nextActionCount(), 1);
    // A clone copies the chain deeply.
    std::unique_ptr<VyPDFAction> copy(VyPDFAction::clone(root.get()));
    QCOMPARE(copy->nextActionCount(), 1);
    // A different address shows that the follow-up itself was copied. Sharing it would have both
    // chains delete the same object.
    QVERIFY(copy->nextAction(0) != a);
    QCOMPARE(copy->nextAction(0)->simplifiedType(), int(VYPDF_ACTION_NAMED));
}

void TestVyPDFAction::triggerMap()
{
    VyPDFActionTriggerMap map;
    VyPDFActionTriggerMap::read(map, m_doc, m_form, m_widget);
    // clearAt() drops the action but keeps the trigger as used, whereas remove() takes the key out
    // altogether.
    map.clearAt(3);
    QVERIFY(map.isUsedWithoutAction(3));
    map.remove(2);
    QVERIFY(map.isUnused(2));
    VyPDFActionTriggerMap copy;
    VyPDFActionTriggerMap::assign(copy, &map);
    QVERIFY(copy.isUsedWithoutAction(3) && copy.hasAction(-1));
    // The copy has its own actions, so the two maps can be changed and destroyed independently.
    QVERIFY(copy.action(-1) != map.action(-1));
    VyPDFActionTriggerMap again;
    rewrite(copy, again);
    // A trigger without an action leaves nothing in the file. The state used without action
    // therefore lasts only in memory, and reading back gives unused.
    QCOMPARE(widgetEntry("AA/U"), QByteArray("<none>"));
    QCOMPARE(widgetEntry("AA/D"), QByteArray("<none>"));
    QVERIFY(again.isUnused(3));
}

QTEST_GUILESS_MAIN(TestVyPDFAction)
#include "tst_vypdfaction.moc"
