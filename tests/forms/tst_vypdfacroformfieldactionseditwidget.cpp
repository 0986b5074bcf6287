// The field actions editor: the trigger list over a copy of the map, the
// three pages, storing chains and the modal results.

#include "VyPDFAcroFormFieldActionsEditWidget.h"
#include "VyPDFActionTreeEditWidget.h"

#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"

#include "VyPDFLibrary.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Drives the actions editor of a form field through its public parts and compares the trigger map
// it builds with the one the caller passed in. One empty page, loaded once before the tests, is
// shared by them; each test makes its own map and editor. Triggers are addressed by key, and
// scripts are added through the chain editor's menu actions without opening the menu. The last
// test runs the modal form, where a callback set up beforehand does the editing and closes the
// window.
QListWidgetItem *itemOf(VyPDFAcroFormFieldActionsEditWidget &p_editor, int p_key)
{
    // Matches on the key stored in the item, not on the row: the keys used here include -1, 4 and
    // 12 to 15, so a key does not give a row.
    for (int i = 0; i < p_editor.triggerList()->count(); ++i)
        if (p_editor.triggerList()->item(i)->data(VyPDFAcroFormFieldActionsEditWidget::KeyRole).toInt() == p_key)
            return p_editor.triggerList()->item(i);
    // Callers use the result at once without a null check, so they must pass a key that the list
    // has.
    return nullptr;
}

// Adds a JavaScript action to the chain shown, as the "New" menu does.
void addScript(VyPDFAcroFormFieldActionsEditWidget &p_editor)
{
    // The slot is called directly with the menu's action, so no popup has to open and block the
    // test.
    for (QAction *a : p_editor.chainEditor()->newActionMenu()->actions())
        if (a->data().toInt() == VYPDF_ACTION_JAVASCRIPT)
            p_editor.chainEditor()->on_newActionButton_triggered(a);
}

} // namespace

class TstVyPDFAcroFormFieldActionsEditWidget : public QObject
{
    Q_OBJECT

private:
    // Opened once in initTestCase() and closed in cleanupTestCase(); the editors just borrow it.
    FPDF_DOCUMENT m_document = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 200 200]");
        // Static because the engine reads from this buffer for as long as the document is open; a
        // plain local would be gone when this function returns.
        static const QByteArray bytes = pdf.build();
        // Declared before the load so that it is held until the end of the function.
        VyPDFEngineLocker locker;
        m_document = FPDF_LoadMemDocument(bytes.constData(), bytes.size(), nullptr);
        QVERIFY(m_document);
    }
    void cleanupTestCase()
    {
        VyPDFEngineLocker locker;
        FPDF_CloseDocument(m_document);
    }

    // A widget without actions: fifteen unchecked triggers, nothing chosen.
    void opensEmpty()
    {
        VyPDFActionTriggerMap map;
        VyPDFAcroFormFieldActionsEditWidget editor(nullptr, m_document, 1, &map);
        QCOMPARE(editor.triggerList()->count(), 15);
        for (int i = 0; i < editor.triggerList()->count(); ++i)
            QCOMPARE(editor.triggerList()->item(i)->checkState(), Qt::Unchecked);
        // No trigger is current yet, so the stack shows neither a chain nor the unused page.
        QCOMPARE(editor.pageStack()->currentIndex(), int(VyPDFAcroFormFieldActionsEditWidget::NoTriggerPage));
        QVERIFY(!editor.okButton()->isEnabled());
    }

    // Checking a trigger makes it current and used; unchecking it shows the
    // unused page and drops the key; the link checks it again.
    void checkAndUncheck()
    {
        VyPDFActionTriggerMap map;
        VyPDFAcroFormFieldActionsEditWidget editor(nullptr, m_document, 1, &map);
        QListWidgetItem *enter = itemOf(editor, 0);
        // The check state alone has to select the row; the test never sets the current item
        // itself.
        enter->setCheckState(Qt::Checked);
        QCOMPARE(editor.triggerList()->currentItem(), enter);
        QCOMPARE(editor.pageStack()->currentIndex(), int(VyPDFAcroFormFieldActionsEditWidget::ChainPage));
        // Used without action is a state of its own: the key is in the map but has no chain yet.
        QVERIFY(editor.triggerMap().isUsedWithoutAction(0));
        QVERIFY(editor.okButton()->isEnabled());
        enter->setCheckState(Qt::Unchecked);
        QCOMPARE(editor.pageStack()->currentIndex(), int(VyPDFAcroFormFieldActionsEditWidget::UnusedTriggerPage));
        QVERIFY(editor.triggerMap().isUnused(0));
        // The string is the link target the label would send; the slot acts on the trigger that is
        // still current, here key 0.
        editor.onAddActionsLabelLinkClicked(QStringLiteral("add-empty-actions"));
        QCOMPARE(enter->checkState(), Qt::Checked);
        QCOMPARE(editor.pageStack()->currentIndex(), int(VyPDFAcroFormFieldActionsEditWidget::ChainPage));
    }

    // A chain edited and confirmed without leaving its trigger is kept; the
    // script triggers offer only JavaScript.
    void chainStoredOnOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("scriptsOnly");
        QTest::newRow("mouse enter") << 0 << false;
        QTest::newRow("key stroke") << 12 << true;
        QTest::newRow("formatted") << 13 << true;
        QTest::newRow("value changed") << 14 << true;
        QTest::newRow("recalculated") << 15 << true;
    }
    void chainStoredOnOk()
    {
        QFETCH(int, key);
        QFETCH(bool, scriptsOnly);
        VyPDFActionTriggerMap map;
        VyPDFAcroFormFieldActionsEditWidget editor(nullptr, m_document, 1, &map);
        itemOf(editor, key)->setCheckState(Qt::Checked);
        // With scriptsOnly false the right side is true for each entry; with key 12 it is true
        // just for the JavaScript entry, so the others must be disabled.
        for (QAction *a : editor.chainEditor()->newActionMenu()->actions())
            QCOMPARE(a->isEnabled(), !scriptsOnly || a->data().toInt() == VYPDF_ACTION_JAVASCRIPT);
        addScript(editor);
        QVERIFY(editor.chainEditor()->action());
        // No other trigger was chosen after the script was added, so OK itself has to move the
        // shown chain into the map.
        editor.onOKButtonClicked();
        QVERIFY(!editor.isCancelled());
        QVERIFY(editor.triggerMap().hasAction(key));
        QCOMPARE(editor.triggerMap().action(key)->simplifiedType(), int(VYPDF_ACTION_JAVASCRIPT));
    }

    // The modal run: OK hands the edited map over, Cancel (after edits)
    // leaves the caller's map alone.
    void dialog_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void dialog()
    {
        QFETCH(bool, ok);
        VyPDFActionTriggerMap map;
        // Marks key -1 as used without an action, so the dialog has a trigger to show as checked
        // and the edits below have something to remove.
        map.clearAt(-1);
        // Must be set up before editActions(), which does not return until the dialog is closed;
        // the lambda runs while it waits.
        vyWhenOpen<VyPDFAcroFormFieldActionsEditWidget>(vyOpenWindowContent<VyPDFAcroFormFieldActionsEditWidget>,
                                                        [ok](VyPDFAcroFormFieldActionsEditWidget *p_editor) {
                                                            QCOMPARE(itemOf(*p_editor, -1)->checkState(), Qt::Checked);
                                                            itemOf(*p_editor, -1)->setCheckState(Qt::Unchecked);
                                                            // Checking key 4 also makes it current, so the
                                                            // script added next goes into its chain.
                                                            itemOf(*p_editor, 4)->setCheckState(Qt::Checked);
                                                            addScript(*p_editor);
                                                            if (ok)
                                                                p_editor->onOKButtonClicked();
                                                            else
                                                                p_editor->onCancelButtonClicked();
                                                        });
        // Starts with the opposite of the expected answer, so the comparison below fails if
        // editActions() leaves it untouched.
        bool cancelled = !ok;
        VyPDFAcroFormFieldActionsEditWidget::editActions(nullptr, m_document, 1, &map, &cancelled);
        QCOMPARE(cancelled, !ok);
        // With OK, key -1 has become unused and key 4 has its script; with Cancel both are false,
        // since -1 is still used and 4 was never added.
        QCOMPARE(map.isUnused(-1), ok);
        QCOMPARE(map.hasAction(4), ok);
    }
};

QTEST_MAIN(TstVyPDFAcroFormFieldActionsEditWidget)
#include "tst_vypdfacroformfieldactionseditwidget.moc"
