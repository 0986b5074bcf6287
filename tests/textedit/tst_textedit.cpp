// The text editor on a monospaced document (6 pt per character, identity
// transform): what each feature mask lets through, undo steps by the
// 500 ms timer, moving selected text by dragging, whole-document paste and
// the context menu.
#include "../text/TextTestUtil.h"

#include "VyPDFTextEditor.h"
#include "VyStateBasedUndoRedoHistory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

using namespace VyTextTest;

namespace {

// The layout is brought up to date last, after text, format and size, because the mouse tests turn
// points into character positions straight away. At 6 pt per character, "abc def" covers x from 0
// to 42 in a box 300 wide.
void setText(VyPDFTextEditor &p_editor, const QString &p_text)
{
    VyTextDocument *doc = p_editor.document();
    doc->setPlainText(p_text);
    doc->setCharFormatAll(format("LiberationMono", 10));
    doc->setSizePt(QSizeF(300, 100));
    doc->updateLayout(true);
}

// Calls the editor's handler directly, without an event loop or focus. p_text is what a typed
// character inserts; shortcuts and caret keys leave it empty.
void key(VyPDFTextEditor &p_editor, QWidget *p_widget, int p_key, Qt::KeyboardModifiers p_mods = Qt::NoModifier,
         const QString &p_text = QString())
{
    QKeyEvent event(QEvent::KeyPress, p_key, p_mods, p_text);
    event.ignore();
    p_editor.keyPressEvent(p_widget, &event);
    // Redone after each key so that the next key or position check meets a current layout. mouse()
    // has no such step.
    p_editor.document()->updateLayout(true);
}

// Builds the event as Qt would deliver it and hands it to the handler for its type. Types other
// than press and move are treated as a release.
void mouse(VyPDFTextEditor &p_editor, QWidget *p_widget, QEvent::Type p_type, const QPoint &p_pos)
{
    // In Qt a move event names no causing button but lists those held down, while a release names
    // the left button and no longer counts it as held.
    const Qt::MouseButton button = p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = p_type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(p_type, p_pos, p_widget->mapToGlobal(p_pos), button, held, Qt::NoModifier);
    event.ignore();
    if (p_type == QEvent::MouseButtonPress)
        p_editor.mousePressEvent(p_widget, &event);
    else if (p_type == QEvent::MouseMove)
        p_editor.mouseMoveEvent(p_widget, &event);
    else
        p_editor.mouseReleaseEvent(p_widget, &event, false);
}

// The editor's single-shot 500 ms timer.
QTimer *delayedTimer(VyPDFTextEditor &p_editor)
{
    // Returns the first single-shot timer among the editor's children, or null if there is none;
    // the caller checks for null before using it.
    for (QTimer *timer : p_editor.findChildren<QTimer *>()) {
        if (timer->isSingleShot())
            return timer;
    }
    return nullptr;
}

} // namespace

// Each test builds its own editor and drives it through its handlers. Delays are played by calling
// the timer's slot by hand, so no test waits for real time to pass.
class TestTextEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }

    void featureMask_data();
    void featureMask();
    void caretKeys_data();
    void caretKeys();
    void undoStepsFollowTheTimer();
    void loadedTextIsOldestStep();
    void dragMovesSelection();
    void pressInSelectionWithoutDragPlacesCaret();
    void wholeDocumentPasteIsPlain();
    void contextMenu();
};

void TestTextEditor::featureMask_data()
{
    QTest::addColumn<int>("features");
    QTest::addColumn<QString>("expected");
    // -1 has all bits set, so no feature is held back.
    QTest::newRow("every feature") << -1 << "X";
    // 1275 is 1024 + 128 + 64 + 32 + 16 + 8 + 2 + 1; the 4 is missing, so the text must come
    // through every editing attempt unchanged.
    QTest::newRow("page numbers") << 1275 << "abc def";
}

// Typing, Backspace, Delete, paste and cut need feature 4; the caret still
// moves and Ctrl+C copies without it.
void TestTextEditor::featureMask()
{
    QFETCH(int, features);
    QFETCH(QString, expected);
    VyPDFTextEditor editor;
    QWidget widget;
    setText(editor, "abc def");
    editor.setEnabledFeatures(features);
    editor.cursor()->setPosition(0, false);
    key(editor, &widget, Qt::Key_Right);
    QCOMPARE(editor.cursor()->position(), 1);

    // Put there first so that finding "abc" afterwards proves that Ctrl+C replaced the clipboard's
    // content.
    QGuiApplication::clipboard()->setText("X");
    editor.cursor()->setPosition(0, false);
    // The second argument true keeps the anchor at 0, which selects "abc".
    editor.cursor()->setPosition(3, true);
    key(editor, &widget, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("abc"));
    // With every feature the text goes from "abc def" to " def" by the cut, stays so on Backspace
    // at the start, becomes "def" by Delete and "qdef" by typing. Without feature 4 none of these
    // keys changes it.
    key(editor, &widget, Qt::Key_X, Qt::ControlModifier);
    key(editor, &widget, Qt::Key_Backspace);
    key(editor, &widget, Qt::Key_Delete);
    key(editor, &widget, Qt::Key_Q, Qt::NoModifier, "q");
    key(editor, &widget, Qt::Key_A, Qt::ControlModifier);
    // Set again because a successful cut has left "abc" on the clipboard.
    QGuiApplication::clipboard()->setText("X");
    key(editor, &widget, Qt::Key_V, Qt::ControlModifier);
    editor.cursor()->select(VyTextCursor::Document);
    QMenu menu;
    editor.buildContextMenu(&menu);
    // Triggers Delete only where the menu offers it enabled, so the same code runs for both masks.
    for (QAction *action : menu.actions()) {
        if (action->text() == "Delete" && action->isEnabled())
            action->trigger();
    }
    // With every feature the menu's Delete has just emptied the document, so the expected column
    // does not apply until after the next paste.
    QCOMPARE(editor.document()->toPlainText(), features == -1 ? QString() : expected);
    if (features == -1) {
        // The clipboard still holds "X", so pasting into the emptied document must give exactly
        // that.
        key(editor, &widget, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.document()->toPlainText(), expected);
    }
}

void TestTextEditor::caretKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("anchor");
    // "abc def" / "ghi": the second paragraph starts at 8.
    QTest::newRow("ctrl+alt+home") << 10 << int(Qt::Key_Home) << int(Qt::ControlModifier | Qt::AltModifier) << 0 << 0;
    // Ctrl+Home stops at the start of the paragraph, 8, just as Home does here; reaching 0 takes
    // Ctrl+Alt.
    QTest::newRow("ctrl+home") << 10 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 8 << 8;
    QTest::newRow("home") << 10 << int(Qt::Key_Home) << 0 << 8 << 8;
    // "abc def" takes 0 to 6, the paragraph break 7 and "ghi" 8 to 10, so the end of the document
    // is 11.
    QTest::newRow("ctrl+alt+end") << 2 << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::AltModifier) << 11 << 11;
    // With no line above, Up leaves the caret at 2, while Shift+Up extends the selection to the
    // document's start and keeps the anchor at 2.
    QTest::newRow("up on first line") << 2 << int(Qt::Key_Up) << 0 << 2 << 2;
    QTest::newRow("shift+up on first line") << 2 << int(Qt::Key_Up) << int(Qt::ShiftModifier) << 0 << 2;
    QTest::newRow("shift+down on last line") << 9 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 11 << 9;
    // Position 6 lies inside "def", so one word to the left is that word's own start, 4.
    QTest::newRow("ctrl+left") << 6 << int(Qt::Key_Left) << int(Qt::ControlModifier) << 4 << 4;
}

void TestTextEditor::caretKeys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, position);
    QFETCH(int, anchor);
    VyPDFTextEditor editor;
    QWidget widget;
    setText(editor, "abc def\nghi");
    editor.cursor()->setPosition(start, false);
    // The event is built here instead of by the helper, because its accepted flag is checked
    // afterwards. The fetched variable key also hides the helper of that name.
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    event.ignore();
    editor.keyPressEvent(&widget, &event);
    // The key counts as handled even where the caret stays put, as in the row for Up on the first
    // line.
    QVERIFY(event.isAccepted());
    QCOMPARE(editor.cursor()->position(), position);
    QCOMPARE(editor.cursor()->anchor(), anchor);
}

// Keys at 0, 300 and 1100 ms: the timer restarted by the second key fires at
// 800, the third key's at 1600, so two steps; applying an undo records none.
void TestTextEditor::undoStepsFollowTheTimer()
{
    VyPDFTextEditor editor;
    QWidget widget;
    QTimer *timer = delayedTimer(editor);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 500);
    VyStateBasedUndoRedoHistory *history = editor.history();
    // The steps are counted relative to what a new editor already has.
    const int before = history->stepCount();
    QSignalSpy delayed(&editor, &VyPDFTextEditor::sDelayedContentChanged);
    editor.cursor()->setPosition(0, false);

    key(editor, &widget, Qt::Key_A, Qt::NoModifier, "a"); // 0 ms
    QVERIFY(timer->isActive());
    key(editor, &widget, Qt::Key_B, Qt::NoModifier, "b"); // 300 ms: restarts
    QCOMPARE(history->stepCount(), before);
    // Brings the timer to the state it has when a single-shot timeout arrives. The slot is then
    // called by hand in place of the real timeout.
    timer->stop();
    editor.onDelayedContentChangedTimerTimeout(); // 800 ms
    key(editor, &widget, Qt::Key_C, Qt::NoModifier, "c"); // 1100 ms
    timer->stop();
    editor.onDelayedContentChangedTimerTimeout(); // 1600 ms
    QCOMPARE(history->stepCount(), before + 2);
    // One signal per burst, not per key: three keys, two timeouts.
    QCOMPARE(delayed.count(), 2);

    // Undo goes back to the text as recorded at the first timeout, so it takes "c" away and leaves
    // "ab".
    key(editor, &widget, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.document()->toPlainText(), QString("ab"));
    // The timer was stopped above, so being active again shows that undo itself restarted it. The
    // timeout that follows must add no step, and redo must still find "abc".
    QVERIFY(timer->isActive());
    timer->stop();
    editor.onDelayedContentChangedTimerTimeout();
    QCOMPARE(history->stepCount(), before + 2);
    key(editor, &widget, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor.document()->toPlainText(), QString("abc"));

    // Keys right after the redo (the same burst) still get their step, and
    // undo takes back only them.
    key(editor, &widget, Qt::Key_D, Qt::NoModifier, "d");
    timer->stop();
    editor.onDelayedContentChangedTimerTimeout();
    QCOMPARE(history->stepCount(), before + 3);
    // The step holds just the "d", so undo ends at the text the redo had restored.
    key(editor, &widget, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.document()->toPlainText(), QString("abc"));
}

// Stored content is the first step: undo goes back to it, never further.
void TestTextEditor::loadedTextIsOldestStep()
{
    VyTextDocument stored;
    stored.setPlainText("stored");
    const QByteArray bytes = stored.toByteArray();
    VyPDFTextEditor editor;
    QWidget widget;
    editor.setContent(bytes, ContentLoaded);
    // The loaded content is recorded at once, without waiting for the timer.
    QCOMPARE(editor.history()->stepCount(), 1);
    // A timeout with nothing changed since the load adds no step.
    editor.onDelayedContentChangedTimerTimeout();
    QCOMPARE(editor.history()->stepCount(), 1);
    editor.cursor()->setPosition(6, false);
    key(editor, &widget, Qt::Key_X, Qt::NoModifier, "x");
    editor.onDelayedContentChangedTimerTimeout();
    // There is one step to take back, so the first undo removes the "x" and the other two have to
    // leave "stored" alone.
    for (int i = 0; i < 3; ++i)
        key(editor, &widget, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.document()->toPlainText(), QString("stored"));

    // Typing right after the load, before the load's burst ended, gets its
    // own step.
    VyPDFTextEditor fresh;
    fresh.setContent(bytes, ContentLoaded);
    fresh.cursor()->setPosition(6, false);
    key(fresh, &widget, Qt::Key_Y, Qt::NoModifier, "y");
    // This single timeout ends both the load's burst and the typed key's. Two steps must result,
    // "stored" and "storedy", or undo could not separate them.
    fresh.onDelayedContentChangedTimerTimeout();
    QCOMPARE(fresh.history()->stepCount(), 2);
    key(fresh, &widget, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fresh.document()->toPlainText(), QString("stored"));
}

// "abc def": selecting "def" and dropping it before "abc" moves it there,
// selected, with the caret at its start.
void TestTextEditor::dragMovesSelection()
{
    VyPDFTextEditor editor;
    QWidget widget;
    setText(editor, "abc def");
    editor.cursor()->setPosition(4, false);
    editor.cursor()->setPosition(7, true);
    // "def" covers x from 24 to 42, so 33 is inside the selection. The press gives mode 1, in
    // which a drag may still follow.
    mouse(editor, &widget, QEvent::MouseButtonPress, QPoint(33, 5));
    QCOMPARE(editor.mouseMode(), 1);
    // A move of 7 is too short to start a drag. The next one, 13 across and 7 down from the press,
    // turns the mode to 2.
    mouse(editor, &widget, QEvent::MouseMove, QPoint(40, 5));
    QCOMPARE(editor.mouseMode(), 1);
    mouse(editor, &widget, QEvent::MouseMove, QPoint(20, 12));
    QCOMPARE(editor.mouseMode(), 2);
    // x = 1 lies in the left half of the first character, so the drop position is 0.
    mouse(editor, &widget, QEvent::MouseMove, QPoint(1, 5));
    QCOMPARE(editor.dropPosition(), 0);
    mouse(editor, &widget, QEvent::MouseButtonRelease, QPoint(1, 5));
    QCOMPARE(editor.mouseMode(), 0);
    QCOMPARE(editor.document()->toPlainText(), QString("defabc "));
    QCOMPARE(editor.cursor()->position(), 0);
    QCOMPARE(editor.cursor()->anchor(), 3);

    // A drop inside the selection moves nothing.
    editor.document()->updateLayout(true);
    // The layout was refreshed first since the drop rearranged the text. "def" is now selected at
    // x from 0 to 18, so the press at 7 falls inside it.
    mouse(editor, &widget, QEvent::MouseButtonPress, QPoint(7, 5));
    // Moving 23 away starts a drag; going back to 13 puts the drop inside the dragged text itself.
    mouse(editor, &widget, QEvent::MouseMove, QPoint(30, 5));
    mouse(editor, &widget, QEvent::MouseMove, QPoint(13, 5));
    mouse(editor, &widget, QEvent::MouseButtonRelease, QPoint(13, 5));
    QCOMPARE(editor.document()->toPlainText(), QString("defabc "));
}

void TestTextEditor::pressInSelectionWithoutDragPlacesCaret()
{
    VyPDFTextEditor editor;
    QWidget widget;
    setText(editor, "abc def");
    editor.cursor()->setPosition(0, false);
    editor.cursor()->setPosition(7, true);
    // A press inside the selection may begin a drag, so the caret is checked after the release. At
    // 6 pt per character, x = 13 is nearest to position 2.
    mouse(editor, &widget, QEvent::MouseButtonPress, QPoint(13, 5));
    mouse(editor, &widget, QEvent::MouseButtonRelease, QPoint(13, 5));
    QVERIFY(!editor.cursor()->hasSelection());
    QCOMPARE(editor.cursor()->position(), 2);
    // A press outside the box is not the editor's.
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(400, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Qt events start out accepted. Without this the flag would still be set even if the editor
    // passed the event over.
    outside.ignore();
    editor.mousePressEvent(&widget, &outside);
    QVERIFY(!outside.isAccepted());
}

void TestTextEditor::wholeDocumentPasteIsPlain()
{
    VyPDFTextEditor source;
    setText(source, "red");
    source.cursor()->select(VyTextCursor::Document);
    source.cursor()->setColor(Qt::red, false);
    source.copy();
    // The clipboard must carry the editor's own format here; otherwise the colour could be missing
    // for reasons other than the paste mode.
    QVERIFY(dynamic_cast<const VyTextDocument::MimeData *>(QGuiApplication::clipboard()->mimeData()));

    for (bool whole : {true, false}) {
        VyPDFTextEditor editor;
        setText(editor, "x");
        editor.setWholeDocumentMode(whole);
        editor.cursor()->setPosition(1, false);
        editor.paste();
        QCOMPARE(editor.document()->toPlainText(), QString("xred"));
        // Selects the last character of "xred", which came from the paste, to read its colour. It
        // is red outside whole-document mode and not red within it.
        editor.cursor()->setPosition(3, false);
        editor.cursor()->setPosition(4, true);
        const QColor pasted = editor.cursor()->selectionCharFormat().color();
        QCOMPARE(pasted == QColor(Qt::red), !whole);
    }
}

void TestTextEditor::contextMenu()
{
    VyPDFTextEditor editor;
    setText(editor, "abc");
    QStringList full;
    QMenu menu;
    // QSignalSpy can record a QMenu pointer argument only if its type is known to the meta-object
    // system.
    qRegisterMetaType<QMenu *>();
    QSignalSpy extra(&editor, &VyPDFTextEditor::sRequestAddContextMenuOptionsExtraActions);
    QVERIFY(editor.buildContextMenu(&menu));
    QCOMPARE(extra.count(), 1);
    // Separators have no text of their own and are noted as "-", so the comparison covers the
    // grouping too.
    for (QAction *action : menu.actions())
        full << (action->isSeparator() ? QString("-") : action->text());
    QCOMPARE(full, QStringList({"Undo", "Redo", "-", "Select all", "Deselect all", "-", "Cut", "Copy", "Paste",
                                "Delete", "-", "Remove text area", "-", "Text processing", "-", "Options"}));

    editor.setRemoveTextAreaEnabled(false);
    QMenu shortMenu;
    // Without the remove action the result is false and the menu ends at "Delete": "Text
    // processing" and "Options" are gone as well.
    QVERIFY(!editor.buildContextMenu(&shortMenu));
    QCOMPARE(shortMenu.actions().last()->text(), QString("Delete"));
}

QTEST_MAIN(TestTextEditor)
#include "tst_textedit.moc"
