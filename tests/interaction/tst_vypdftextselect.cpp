// The text selection tools on test-made pages: character, word, rectangle
// and keyboard selection, select and deselect all, copy, the floating
// toolbar, and what modes 1 to 9 make of a selection (markup, links, pop-ups,
// blackening, text rebuilt as text boxes with its questions, headline
// marks).
#include "VyInteractionTestUtil.h"

#include "VyPDFCommentToolFormatting.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFTextSelectTool.h"
#include "VyPDFToolManager.h"
#include "VyPDFAnnotationInteractable.h"

#include "VyCommandAction.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyPDFPage.h"
#include "VyPDFPageText.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"
#include "VyCommandId.h"
#include "VyUserPrompts.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyPDFTextLayout.h"

#include <fpdf_text.h>

#include <QCheckBox>
#include <QClipboard>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

using W = VyTestPdfWriter;

// Gives new comments a fixed author, independent of the account that runs the test. initTestCase
// installs it before a tool can make an annotation, and cleanupTestCase puts null in its place.
class TestAuthor : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override { return QStringLiteral("Tester"); }
};

// Helvetica 20 on page 0 at x 20: "Hello" 20..65.6, the space, "world"
// 71.1..118.9; lines at y 360, 330 and 300 (mid-height about 6.5 above).
const QByteArray Page0 = W::text(20, 360, 20, "Hello world") + W::text(20, 330, 20, "second line")
                         + W::text(20, 300, 20, "third line here");
// The document's closing text, with page 1 left empty before it. A caret or a selection that
// reaches it from page 0 has therefore crossed a page without text.
const QByteArray Page2 = W::text(20, 360, 20, "Last page");
// PDF page coordinates, y upwards. 366 runs through the letters of the line at baseline 360, x 68
// falls in the gap between 65.6 and 71.1, and Empty lies far from all three lines.
const QPointF HelloStart(21, 366), WorldEnd(118, 366), InWorld(90, 366), InSpace(68, 366), Empty(300, 100);

// The selected text of all pages (each page's text but the document's last
// ends with a line feed).
QString selectedText(VyPDFDocumentView *p_view)
{
    // Trimming lets a selection of one page be compared with plain words, and an empty selection
    // comes out as an empty string. Tests that care about the line feed look at the clipboard
    // instead.
    return p_view->pdfDocument()->selectedText().trimmed();
}

// The characters of a page's text.
QString pageString(VyPDFDocumentView *p_view, int p_page)
{
    // The lock is held for the whole function because the loop calls the engine directly. A page
    // without a text object gives an empty string. This reads the page's content, not the
    // selection, so it shows whether a tool changed the document.
    VyPDFEngineLocker lock;
    VyPDFPageText *text = p_view->pdfDocument()->page(p_page, true).toStrongRef()->pageText();
    QString all;
    for (int i = 0; text && i < text->charCount(); ++i)
        all += QChar(FPDFText_GetUnicode(text->textPage(), i));
    return all;
}

// Returns the command's own result, 0 in the cases the tests expect. If the manager has no command
// with this id the result is -1, so a missing command fails the comparison with 0 instead of
// crashing.
int run(VyCommandManager *p_manager, int p_id)
{
    VyCommand *command = p_manager->ownCommand(p_id);
    return command ? command->execute(nullptr, nullptr) : -1;
}

// What the tests look at in one annotation, copied out under the engine lock. The dictionary
// handle serves just to check identity against the interactable that is selected afterwards.
struct Made
{
    int subtype = -1;
    int quads = 0;
    bool popup = false;
    bool popupOpen = false;
    // Stays an invalid QColor when the annotation has no readable colour, which differs from
    // black.
    QColor color;
    VYPDF_ANNOTDICT dict = nullptr;
};

// Lists the page's annotations in the order of its dictionaries. Pop-ups are entries of their own
// in that list, so they are left out and described by the flags of the annotation they belong to:
// a highlight with its pop-up counts as one.
QList<Made> annotations(VyPDFDocumentView *p_view, int p_page)
{
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT doc = p_view->pdfDocument()->handle();
    QList<Made> out;
    for (int i = 0; i < VyPDFPage_GetAnnotDictCount(doc, p_page); ++i) {
        VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(doc, p_page, i);
        Made m;
        m.subtype = VyPDFAnnotDict_GetSubtype(a);
        if (m.subtype == FPDF_ANNOT_POPUP)
            continue;
        m.quads = VyPDFAnnotDict_CountQuadPoints(a);
        VYPDF_ANNOTDICT popup = VyPDFAnnotDict_GetPopup(a);
        m.popup = popup != nullptr;
        // Checks the pop-up first, since an annotation without one has no open state to ask for.
        m.popupOpen = popup && VyPDFAnnotDict_GetOpen(popup) == 1;
        m.dict = a;
        unsigned r = 0, g = 0, b = 0, al = 0;
        // Alpha is fetched because the call fills all four channels, but the comparison colour is
        // built from red, green and blue.
        if (VyPDFAnnotDict_GetColor(a, 0, &r, &g, &b, &al))
            m.color = QColor(int(r), int(g), int(b));
        out << m;
    }
    return out;
}

// Leaves the button down, so that the caller can move the pointer and look at the state in the
// middle of a drag. The first button argument is the one that changed, the second is the set held
// afterwards.
void press(VyPDFDocumentSingleView *p_view, const QPointF &p_pdf, int p_page = 0,
           Qt::KeyboardModifiers p_mods = Qt::NoModifier)
{
    vySendMouse(p_view, QEvent::MouseButtonPress, vyWidgetPointF(p_view, p_pdf, p_page), Qt::LeftButton, Qt::LeftButton,
                p_mods);
}

// Repeats the sequence Qt delivers for a real double click: press, release, double click, release.
// The tool therefore handles a plain click at the same spot before the double click arrives.
void doubleClick(VyPDFDocumentSingleView *p_view, const QPointF &p_pdf)
{
    const QPointF at = vyWidgetPointF(p_view, p_pdf);
    vySendMouse(p_view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    vySendMouse(p_view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    vySendMouse(p_view, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    vySendMouse(p_view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// sendEvent delivers at once, so the caret and selection can be checked on the next line. No key
// release is sent.
void key(VyPDFDocumentSingleView *p_view, int p_key, Qt::KeyboardModifiers p_mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, p_key, p_mods);
    QApplication::sendEvent(p_view, &e);
}

} // namespace

// The views open the one PDF that initTestCase writes, and no test saves, so a word blackened in
// one test is still there in the next. Settings, the author provider and the flag for the shown
// warning are shared by the whole process, so a test that changes them has to set the state it
// needs.
class TstVyPDFTextSelect : public QObject
{
    Q_OBJECT

private:
    // Removes the folder and the PDF in it when the test object goes.
    QTemporaryDir m_dir;
    QString m_path;
    // Handed to each view as it is made. It belongs to the test object and so outlives the views,
    // which end with their test function.
    VyCommandManager m_root;

    // Three pages: text, none, text.
    VyPDFDocumentView *makeView(int p_tool)
    {
        // The caller owns the view, and the tests hold it in a QScopedPointer so that a failed
        // check, which returns early, still deletes it.
        VyPDFDocumentView *view = vyMakeInteractionView(m_path, &m_root);
        vyToolManager(view)->setActiveTool(p_tool);
        return view;
    }
    // Looks up the active tool on each call, so the answer follows a tool switch. It is null while
    // a tool of another class is active, so call it with a text tool active.
    static VyPDFTextSelectTool *tool(VyPDFDocumentView *p_view)
    {
        return qobject_cast<VyPDFTextSelectTool *>(vyToolManager(p_view)->activeTool());
    }

private slots:
    void initTestCase()
    {
        vyInteractionTestInit();
        // Set before any view is opened, so that the annotations made in the tests carry this
        // name.
        VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
        // Scanning one named folder keeps the choice of fonts from varying with whatever else is
        // installed. The font library is shut down again in cleanupTestCase.
        VyFTFontScanSources sources;
        sources.folders = VyFTFontDatabase::fontFolders({{"/usr/share/fonts/truetype/liberation2", false}});
        VyFTLibrary::instance()->init(nullptr, sources);
        VyPDFTextLayout::install();
        // Keeps the modal warning of the blackening tool out of the way by default. blacken()
        // switches it on for its own checks and leaves it off at the end.
        vyAppSettings()->setValue(QStringLiteral("warnings/show_blackening_no_undo_info"), false);
        W pdf;
        // The same 400 by 400 page box and font /F1 serve the three pages, so a point such as (21,
        // 366) lies at the same place on each of them.
        const QByteArray resources = "/MediaBox [0 0 400 400] /Resources << /Font << /F1 " + W::type1Font() + " >> >>";
        pdf.addPage(resources, Page0);
        pdf.addPage(resources, QByteArray());
        pdf.addPage(resources, Page2);
        m_path = m_dir.filePath(QStringLiteral("text.pdf"));
        // The QFile is local, so it is flushed and closed when this function returns, before the
        // first test opens the path.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf.build());
    }

    void cleanupTestCase()
    {
        VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
        VyFTLibrary::instance()->shutdown();
    }

    void toolsOfTheManager()
    {
        // Starts under the hand tool. The rows fetch tools by id without activating them, so no
        // activation effect such as the blackening warning comes into play.
        QScopedPointer<VyPDFDocumentView> view(makeView(0));
        struct Row
        {
            int id, mode;
            bool popup;
        };
        // Tool id, mode, pop-up. Ids 8 and 9 share mode 1 and differ in the pop-up alone. Ids 10,
        // 13 and 14 are not in this table; markup() uses them.
        for (const Row &r : {Row {7, 0, false}, Row {8, 1, false}, Row {9, 1, true}, Row {11, 2, true},
                             Row {12, 3, false}, Row {15, 4, true}, Row {16, 5, false}, Row {17, 6, false},
                             Row {18, 7, false}, Row {19, 8, false}, Row {20, 9, false}}) {
            auto *t = qobject_cast<VyPDFTextSelectTool *>(vyToolManager(view.data())->tool(r.id));
            QVERIFY2(t, qPrintable(QString::number(r.id)));
            QCOMPARE(t->mode(), r.mode);
            QCOMPARE(t->withPopup(), r.popup);
            QVERIFY(VyPDFToolManager::isToolBuilt(r.id));
            // The command that activates a tool has the id 200100 plus the tool's id, for example
            // 200107 for tool 7.
            QVERIFY(view->commandManager()->ownCommand(200100 + r.id)->isEnabled());
        }
        // The select tool's context menu: select all, deselect all, copy.
        QList<int> commands;
        // The actions are compared as a list, so their order in the menu counts as well as their
        // presence.
        for (QAction *a : vyToolManager(view.data())->tool(7)->contextMenuActions())
            commands << qobject_cast<VyCommandAction *>(a)->commandId();
        QCOMPARE(commands, QList<int>({200400, 200401, 200300}));
    }

    // A press on text starts a character selection (I-beam), on empty space a
    // rectangle selection (cross); dragging either way selects the same and
    // leaves the caret at the end of a forward drag, at the start otherwise.
    void dragSelection_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("rectangleMode");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<double>("caret");
        // "Hello world" fills indexes 0 to 10, and the caret behind the last letter is kept just
        // short of 11. QCOMPARE tolerates far less than that 0.00001, so 11.0 would fail here, and
        // the rows with 0.0 need an exact zero.
        QTest::newRow("characters forward") << HelloStart << WorldEnd << 0 << int(Qt::IBeamCursor) << 10.99999;
        QTest::newRow("characters backward") << WorldEnd << HelloStart << 0 << int(Qt::IBeamCursor) << 0.0;
        // The rectangle starts left of and above the first line and ends at x 130, right of
        // "world", at y 350. That is below baseline 360 but still above the second line, so it
        // catches one line.
        QTest::newRow("rectangle") << QPointF(10, 385) << QPointF(130, 350) << 1 << int(Qt::CrossCursor) << 0.0;
    }

    void dragSelection()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(int, rectangleMode);
        QFETCH(int, cursor);
        QFETCH(double, caret);
        QScopedPointer<VyPDFDocumentView> view(makeView(7));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        press(single, from);
        vySendMouse(single, QEvent::MouseMove, vyWidgetPointF(single, to), Qt::NoButton, Qt::LeftButton);
        // Checked before the release, because the dragging state and the cursor shape belong to
        // the drag in progress.
        QVERIFY(tool(view.data())->isDragging());
        QCOMPARE(tool(view.data())->rectangleMode(), rectangleMode);
        QCOMPARE(int(single->shownCursor().shape()), cursor);
        vySendMouse(single, QEvent::MouseButtonRelease, vyWidgetPointF(single, to), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(selectedText(view.data()), QStringLiteral("Hello world"));
        QCOMPARE(tool(view.data())->caretPage(), 0);
        QCOMPARE(tool(view.data())->caretPosition(), caret);
        // With text selected the caret has a position but is not drawn.
        QVERIFY(!tool(view.data())->isCaretVisible());
        VyCommandManager *commands = view->commandManager();
        QVERIFY(commands->isCommandEnabled(200300));
        QVERIFY(commands->isCommandEnabled(200401));
        // The toolbar sits at the selection's upper right.
        QVERIFY(single->isTextSelectToolbarShown());
        QCOMPARE(single->textSelectToolbarPage(), 0);
        // 118.9 is the right edge of "world". The tolerance allows for rounding between page and
        // widget positions, and y above 370 puts the anchor at the top of a line whose baseline is
        // 360.
        QVERIFY(qAbs(single->textSelectToolbarAnchor().x() - 118.9) < 1.5);
        QVERIFY(single->textSelectToolbarAnchor().y() > 370);
        // Copy puts the text on the clipboard.
        QApplication::clipboard()->clear();
        // The clipboard was cleared just before, so text left by an earlier row cannot satisfy the
        // next check.
        QCOMPARE(run(commands, 200300), 0);
        // The line feed is there because page 0 is not the document's last page; selectedText()
        // would have trimmed it.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Hello world\n"));
    }

    // A click shows a blinking caret and selects nothing; Shift+Right then
    // selects one character; Right at a page's end jumps over the page
    // without text; Left at the start of the document stays.
    void keyboardCaret()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView(7));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFTextSelectTool *t = tool(view.data());
        // Press and release at one point, without a drag: this sets the anchor that the Shift keys
        // below extend from.
        vyClickOnPage(single, HelloStart);
        QVERIFY(t->isCaretVisible());
        // Rounded because the caret position is a fractional number, while the character index is
        // what matters here.
        QCOMPARE(qRound(t->caretPosition()), 0);
        QVERIFY(!t->caretLine().isNull());
        QVERIFY(selectedText(view.data()).isEmpty());
        QVERIFY(!view->commandManager()->isCommandEnabled(200300));
        // Blinking, driven directly.
        QVERIFY(t->blinkTimer()->isActive());
        // Calling the slot directly avoids waiting for the timer. No event loop runs between these
        // lines, so the timer cannot flip the phase in between, and two calls lead back to the
        // start.
        t->onCaretBlinkTimeout();
        QVERIFY(t->caretBlinkPhase());
        t->onCaretBlinkTimeout();
        QVERIFY(!t->caretBlinkPhase());

        // The selection grows from the caret at 0 over character 0. Shift+Left then brings the
        // moving end back to the anchor, which empties the selection and shows the caret again.
        key(single, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(selectedText(view.data()), QStringLiteral("H"));
        QVERIFY(!t->isCaretVisible());
        key(single, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(selectedText(view.data()).isEmpty());
        QVERIFY(t->isCaretVisible());

        // To the end of page 0's text, then on to page 2.
        const int count = view->pdfDocument()->pageCharCount(0);
        // The bound is well above the number of steps needed. A caret that got stuck would end the
        // loop and fail the next check instead of hanging the test.
        for (int i = 0; i < 3 * count && t->caretPage() == 0; ++i)
            key(single, Qt::Key_Right);
        QCOMPARE(t->caretPage(), 2);
        QCOMPARE(t->caretPosition(), 0.0);
        key(single, Qt::Key_Left);
        QCOMPARE(t->caretPage(), 0);
        // Going back from page 2 also skips the empty page 1 and lands behind the last character
        // of page 0, stored just below the count as after a forward drag.
        QCOMPARE(t->caretPosition(), count - 0.00001);
        // Ctrl+Left moves by words; Up at the first line and Left at the
        // document's start leave the caret where it is.
        key(single, Qt::Key_Left, Qt::ControlModifier);
        // The page's text ends with the four letters of "here", so one word to the left of the end
        // is count - 4.
        QCOMPARE(t->caretPosition(), double(count - 4)); // "here"
        // The caret is on the third line. Two steps reach the first line, and the other three must
        // have no effect.
        for (int i = 0; i < 5; ++i)
            key(single, Qt::Key_Up);
        // Again more steps than there are characters, so the surplus presses test that the caret
        // stops at the start.
        for (int i = 0; i < 3 * count; ++i)
            key(single, Qt::Key_Left);
        QCOMPARE(t->caretPage(), 0);
        QCOMPARE(qRound(t->caretPosition()), 0);
    }

    // A double click selects exactly the word; on a space nothing happens.
    void doubleClickWord_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("selected");
        QTest::newRow("word") << InWorld << QStringLiteral("world");
        // Both rows expect an empty selection, one between two words of a line and one far from
        // any text.
        QTest::newRow("space") << InSpace << QString();
        QTest::newRow("empty space") << Empty << QString();
    }

    void doubleClickWord()
    {
        QFETCH(QPointF, at);
        QFETCH(QString, selected);
        QScopedPointer<VyPDFDocumentView> view(makeView(7));
        doubleClick(view->currentSingleView(), at);
        QCOMPARE(selectedText(view.data()), selected);
    }

    // Select all reaches the last page with text and disables itself;
    // deselect all clears; under the hand tool the commands work on the
    // document.
    void selectAndDeselectAll()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView(7));
        VyCommandManager *commands = view->commandManager();
        QCOMPARE(run(commands, 200400), 0);
        const QString all = selectedText(view.data());
        // Compares the two ends alone, so the check does not depend on how line and page breaks
        // are written in between.
        QVERIFY2(all.startsWith(QStringLiteral("Hello world")) && all.endsWith(QStringLiteral("Last page")),
                 qPrintable(all));
        // The command states follow the selection: with everything selected there is nothing more
        // to select, so 200400 goes off and 200401 comes on. Deselecting turns both round.
        QVERIFY(!commands->isCommandEnabled(200400));
        QVERIFY(commands->isCommandEnabled(200401));
        QCOMPARE(run(commands, 200401), 0);
        QVERIFY(selectedText(view.data()).isEmpty());
        QVERIFY(commands->isCommandEnabled(200400));
        QVERIFY(!commands->isCommandEnabled(200300));

        vyToolManager(view.data())->setActiveTool(0);
        // Under the hand tool copy is enabled although nothing is selected, unlike under tool 7 a
        // few lines above.
        QVERIFY(commands->isCommandEnabled(200300));
        QCOMPARE(run(commands, 200400), 0);
        // The selection is held by the document, so it can be read here without a text tool being
        // active.
        QVERIFY(selectedText(view.data()).endsWith(QStringLiteral("Last page")));
        QCOMPARE(run(commands, 200401), 0);
        QVERIFY(selectedText(view.data()).isEmpty());
    }

    // What the markup and link tools make of a selection, and where they
    // leave the user.
    void markup_data()
    {
        QTest::addColumn<int>("toolId");
        QTest::addColumn<bool>("byDoubleClick");
        // Used by the rows that drag. Rows with a double click pass a null point, since the word
        // under InWorld is their selection.
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("subtype");
        QTest::addColumn<int>("quads");
        QTest::addColumn<bool>("popup");
        QTest::addColumn<int>("toolAfter");
        // In the line at baseline 300. A drag from "Hello" to here touches three lines, and each
        // gives one quad, hence the 3 in the rows below.
        const QPointF ThirdLine(60, 306);
        QTest::newRow("highlight a word") << 8 << true << QPointF() << int(FPDF_ANNOT_HIGHLIGHT) << 1 << false << 8;
        QTest::newRow("highlight three lines")
                << 8 << false << ThirdLine << int(FPDF_ANNOT_HIGHLIGHT) << 3 << false << 8;
        // Rows with a pop-up end under the hand tool, id 0, as does the link row. The plain markup
        // rows stay in their own tool, ready for the next selection.
        QTest::newRow("highlight with pop-up") << 9 << true << QPointF() << int(FPDF_ANNOT_HIGHLIGHT) << 1 << true << 0;
        QTest::newRow("underline") << 10 << false << ThirdLine << int(FPDF_ANNOT_UNDERLINE) << 3 << false << 10;
        QTest::newRow("zig-zag underline with pop-up")
                << 13 << true << QPointF() << int(FPDF_ANNOT_SQUIGGLY) << 1 << true << 0;
        QTest::newRow("strike out") << 14 << true << QPointF() << int(FPDF_ANNOT_STRIKEOUT) << 1 << false << 14;
        QTest::newRow("link") << 16 << false << ThirdLine << int(FPDF_ANNOT_LINK) << 3 << false << 0;
    }

    void markup()
    {
        QFETCH(int, toolId);
        QFETCH(bool, byDoubleClick);
        QFETCH(QPointF, to);
        QFETCH(int, subtype);
        QFETCH(int, quads);
        QFETCH(bool, popup);
        QFETCH(int, toolAfter);
        QScopedPointer<VyPDFDocumentView> view(makeView(toolId));
        VyReportLog log;
        QObject owner;
        log.attach(view.data(), &owner);
        VyPDFDocumentSingleView *single = view->currentSingleView();
        if (byDoubleClick)
            doubleClick(single, InWorld);
        else
            vyDragOnPage(single, HelloStart, to);
        const QList<Made> made = annotations(view.data(), 0);
        // One annotation however many lines were selected, because lines become quads of the same
        // annotation. Its pop-up is not counted.
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().subtype, subtype);
        QCOMPARE(made.first().quads, quads);
        QCOMPARE(made.first().popup, popup);
        // A pop-up that was made is also expected to be open at once, so both flags are compared
        // with the same column.
        QCOMPARE(made.first().popupOpen, popup);
        QVERIFY(selectedText(view.data()).isEmpty());
        // One report of one added item. It is searched for in the log, so other reports may stand
        // beside it.
        QVERIFY(log.reports.contains(qMakePair(int(VyReport::Added), 1)));
        QCOMPARE(vyToolManager(view.data())->activeToolId(), toolAfter);
        if (toolAfter == 0) {
            // The new comment is selected under the hand tool.
            auto *primary =
                    qobject_cast<VyPDFAnnotationInteractable *>(vyInteractionManager(view.data())->primary().data());
            QVERIFY(primary);
            // Comparing the dictionary handles proves that the selected comment is the very one
            // just made, not merely one of the same kind.
            QCOMPARE(primary->annotation(), made.first().dict);
        }
    }

    // Toolbar buttons in mode 0: a highlight over two pages gives one
    // annotation per page, yellow with the default colour type; another
    // tool only hides the toolbar; button 8 runs (without side panels it
    // adds no bookmark).
    void toolbarButtons()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView(7));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyCommandManager *viewCommands = single->commandManager();
        // Nothing is selected yet, so the nine buttons do not depend on a selection to be enabled.
        for (int id = 100700; id <= 100708; ++id)
            QVERIFY2(viewCommands->isCommandEnabled(id), qPrintable(QString::number(id)));
        QCOMPARE(run(viewCommands, 100708), 0);

        // The formatting's stroke colour is of type 2 (the tool's default
        // colour), with black as its chosen value.
        QCOMPARE(vyCommentFormatting(view.data())->strokeColor().type, 2);
        // Select all belongs to the document view's command manager, while the toolbar buttons are
        // commands of the single view.
        QCOMPARE(run(view->commandManager(), 200400), 0);
        QCOMPARE(run(viewCommands, 100700), 0);
        const QList<Made> first = annotations(view.data(), 0), last = annotations(view.data(), 2);
        QCOMPARE(first.size(), 1);
        QCOMPARE(last.size(), 1);
        QCOMPARE(annotations(view.data(), 1).size(), 0);
        // Page 0 has three lines, and each becomes one quad of its highlight. Page 1 has no text
        // and so got no annotation.
        QCOMPARE(first.first().quads, 3);
        // Checks first that the colour comes from the default of tool 8, then that this default is
        // yellow, so a change of either shows up on its own line.
        QCOMPARE(first.first().color, VyPDFCommentToolFormatting::defaultStrokeColor(8));
        QCOMPARE(first.first().color, QColor(Qt::yellow));
        QVERIFY(selectedText(view.data()).isEmpty());
        QVERIFY(!single->isTextSelectToolbarShown());
        // The button makes a highlight without switching to the highlight tool.
        QCOMPARE(vyToolManager(view.data())->activeToolId(), 7);

        // Copy text (button 7) and another tool's refusal.
        doubleClick(single, InWorld);
        QApplication::clipboard()->clear();
        QCOMPARE(run(viewCommands, 100707), 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("world\n"));
        vyToolManager(view.data())->setActiveTool(0);
        // The command still returns 0, but the count on page 0 stays at the one highlight made
        // above.
        QCOMPARE(run(viewCommands, 100701), 0);
        QCOMPARE(annotations(view.data(), 0).size(), 1);
    }

    // Blackening removes the word from the page text; the warning shows
    // once a run and never once switched off.
    void blacken()
    {
        // Opens with the hand tool, because activating tool 17 can open the modal warning before
        // an answer has been set up.
        QScopedPointer<VyPDFDocumentView> view(makeView(0));
        // Two switches decide about the warning: a flag for this run, cleared here, and the stored
        // setting, turned on in the next line. Both have to be in this state for the box to
        // appear.
        VyPDFTextSelectTool::resetBlackeningWarningShown();
        vyAppSettings()->setValue(QStringLiteral("warnings/show_blackening_no_undo_info"), true);
        bool answered = false;
        // The answer must be registered before the tool is activated, since the modal box holds up
        // setActiveTool() until it is answered. The flag set in the callback proves that the box
        // did open.
        vyAnswerMessageBox(
                QStringLiteral("Please note that blackening of text cannot be undone."), VyMessageBox::Ok,
                [&answered] { answered = true; }, true);
        vyToolManager(view.data())->setActiveTool(17);
        QVERIFY(answered);
        QVERIFY(VyPDFTextSelectTool::blackeningWarningShown());
        // Leaving for the hand tool first makes the next call a real activation of tool 17.
        vyToolManager(view.data())->setActiveTool(0);
        vyToolManager(view.data())->setActiveTool(17); // not again this run
        QVERIFY(!vyOpenMessageBox());
        // Ticked "do not show again": not in the next run either.
        VyPDFTextSelectTool::resetBlackeningWarningShown();
        vyToolManager(view.data())->setActiveTool(0);
        vyAnswerMessageBox(
                QStringLiteral("Please note that blackening of text cannot be undone."), VyMessageBox::Ok,
                [] {
                    // Runs while the box is open, before it is closed with Ok, so the tick is
                    // there when the box's result is taken up.
                    VyMessageBox *box = vyOpenMessageBox();
                    QVERIFY(box && box->doNotShowAgainCheckBox());
                    box->doNotShowAgainCheckBox()->setChecked(true);
                },
                true);
        vyToolManager(view.data())->setActiveTool(17);
        // The tick is stored as false, and it is this value that keeps the box away from here on.
        QVERIFY(!vyAppSettings()->value(QStringLiteral("warnings/show_blackening_no_undo_info")).toBool());
        VyPDFTextSelectTool::resetBlackeningWarningShown();
        vyToolManager(view.data())->setActiveTool(0);
        vyToolManager(view.data())->setActiveTool(17);
        // The run's flag was cleared and is still clear after activation, which shows that the
        // warning was skipped because of the setting.
        QVERIFY(!VyPDFTextSelectTool::blackeningWarningShown());

        doubleClick(view->currentSingleView(), InWorld);
        const QString all = pageString(view.data(), 0);
        // Reads the page's text, not the selection: the word has to be gone from the content while
        // its neighbour on the same line remains.
        QVERIFY2(!all.contains(QStringLiteral("world")) && all.contains(QStringLiteral("Hello")), qPrintable(all));
        QVERIFY(view->pdfDocument()->isModified());
    }

    // Mode 8 over two pages marks the first page only; mode 9 removes the
    // marks again.
    void headlines()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView(7));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        single->setViewMode(1);
        // Shrinks the pages so that page 2 can be reached by the pointer together with page 0.
        single->zoomBy(1, 0.3, nullptr, false);
        // Lets pending events run before page points are turned into widget points. Computed
        // earlier, a and b could belong to the old layout.
        QTest::qWait(0);
        // On page 2 the "L" ends near x 31 and the "a" near x 42, so x 40 lies in the second half
        // of the "a" and the selection ends with "La".
        const QPointF a = vyWidgetPointF(single, HelloStart, 0), b = vyWidgetPointF(single, QPointF(40, 366), 2);
        auto drag = [&] {
            vySendMouse(single, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
            vySendMouse(single, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
            vySendMouse(single, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        };
        // The plain tool selects over the three pages.
        drag();
        QVERIFY2(selectedText(view.data()).endsWith(QStringLiteral("La")), qPrintable(selectedText(view.data())));
        vyToolManager(view.data())->setActiveTool(19);
        drag();
        auto runs = [&view](int p_page) {
            return view->pdfDocument()->page(p_page, true).toStrongRef()->pageText()->tagRuns().size();
        };
        // The same drag as with the plain tool, which was shown to reach page 2, so the zero in
        // the next line comes from the tool and not from too short a drag.
        QVERIFY(runs(0) > 0);
        QCOMPARE(runs(2), 0);
        QVERIFY(view->interaction()->showsHeadlineTags());

        vyToolManager(view.data())->setActiveTool(20);
        // A drag over the first line is enough to leave page 0 without any run.
        vyDragOnPage(single, HelloStart, WorldEnd);
        QCOMPARE(runs(0), 0);
    }

    // The reconstruction's questions: what is listed, the cut after eleven
    // problems or 21 fonts, escaped names.
    void reconstructionQuestions()
    {
        const QString head = "<strong>The following problems can impair the result of the text "
                             "reconstruction:</strong><br/><br/>";
        const QString tail = "<br/>Do you still want to continue?";
        // Each pair is a problem code and a count. A count of 0 adds no number, 12 adds "(12)".
        // Five pairs go in and four lines come out, in the order given: one of the last two codes
        // has no line of its own.
        QCOMPARE(VyPDFTextSelectTool::reconstructionWarningText({{1, 0}, {2, 12}, {3, 0}, {9, 0}, {6, 0}}),
                 head
                         + "Some characters are not decodable to human readable text.<br/>"
                           "Fetching crucial information for the reconstruction failed for some characters. (12)<br/>"
                           "Some characters are skipped because they belong to a text area already.<br/>"
                           "All selected characters are not present in the mapped font.<br/>"
                         + tail);
        // Equal problems are not merged: twelve entries give eleven lines, and the rest is summed
        // up as 12 - 11 = 1 more.
        QList<QPair<int, int>> twelve;
        for (int i = 0; i < 12; ++i)
            twelve << qMakePair(5, 0);
        const QString listed = VyPDFTextSelectTool::reconstructionWarningText(twelve);
        QCOMPARE(listed.count(QStringLiteral("Some characters are not present in the mapped font.<br/>")), 11);
        QVERIFY(listed.endsWith("( 1 more problems ... )<br/>" + tail));

        // Font names come from the PDF and go into rich text, so characters with a meaning in HTML
        // must be escaped or they would break up the table.
        const QString fonts = VyPDFTextSelectTool::fontMappingText({{"ABCDEF+My<Font>&1", "Liberation Serif"}});
        QCOMPARE(fonts, QStringLiteral("<strong>The following font mapping will be applied:</strong><br/>(Note: the "
                                       "mapping is highly dependent on the installed system fonts.)<br/><br/>"
                                       "<table><tr><th>PDF font</th><th>&nbsp;&nbsp;&nbsp;</th><th>Application "
                                       "font</th></tr><tr><td>ABCDEF+My&lt;Font&gt;&amp;1</td><td>&nbsp;&nbsp;&nbsp;"
                                       "</td><td>Liberation Serif</td></tr></table><br/><br/>Do you want to "
                                       "continue?"));
        // 23 mappings leave 21 rows and a closing row for the other 2. That row fills all three
        // cells to keep the table's columns.
        QList<QPair<QString, QString>> many;
        for (int i = 0; i < 23; ++i)
            many << qMakePair(QString("F%1").arg(i), QStringLiteral("Face"));
        const QString cut = VyPDFTextSelectTool::fontMappingText(many);
        QCOMPARE(cut.count(QStringLiteral("<td>Face</td>")), 21);
        QVERIFY(cut.contains("<tr><td>( 2 more mappings ... )</td><td></td><td></td></tr></table>"));
    }

    // Rebuilding the text as text boxes (tool 18): nothing selected gives
    // the message; Helvetica's stand-in is asked about; anything but Yes
    // changes nothing; Yes makes the boxes, reports them, hands over to the
    // editor hand, and the boxes' own text is refused afterwards.
    void reconstruct_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("answer");
        // A rectangle from (300, 100) to (340, 140), where no text lies. The answer in this row is
        // not used, because the message offers Ok alone.
        QTest::newRow("nothing") << Empty << Empty + QPointF(40, 40) << int(VyMessageBox::Yes);
        QTest::newRow("no") << HelloStart << WorldEnd << int(VyMessageBox::No);
        QTest::newRow("cancel") << HelloStart << WorldEnd << int(VyMessageBox::Cancel);
        QTest::newRow("yes") << HelloStart << WorldEnd << int(VyMessageBox::Yes);
    }
    void reconstruct()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(int, answer);
        struct Prompt
        {
            QString title, text;
            int buttons, icon, width;
            Qt::TextFormat format;
        };
        QList<Prompt> prompts;
        // Takes the place of the real message box, so nothing blocks. It records each prompt and
        // gives the row's answer to questions that offer Yes, otherwise Ok. Both variables are
        // captured by reference, so changing answer further down changes later replies.
        VyUserPrompts::functions().message = [&](QWidget *, const QString &p_title, const QString &p_text,
                                                 int p_buttons, int p_icon, const QSize &p_size, bool,
                                                 Qt::TextFormat p_format) {
            prompts << Prompt {p_title, p_text, p_buttons, p_icon, p_size.width(), p_format};
            return p_buttons & VyMessageBox::Yes ? answer : int(VyMessageBox::Ok);
        };
        // Puts the prompt functions back on each way out, including the early return of a failed
        // check. This is needed because the lambda refers to local variables. Declared after them,
        // it is destroyed before they are.
        struct Restore
        {
            ~Restore() { VyUserPrompts::reset(); }
        } restore;
        VyInteractionFixture f;
        QVERIFY(f.open(m_path, &m_root));
        f.tools->setActiveTool(18);
        // Counts the text boxes anew on each call; without an item that holds them the count is 0.
        auto boxes = [&f] {
            VyPDFPagePrivateData::TextDocumentsItem *item = vyTextItem(f.view.data());
            return item ? item->textDocuments().size() : 0;
        };
        const QString before = pageString(f.view.data(), 0);
        vyDragOnPage(f.single, from, to);
        // Holds for all rows: the drag is used up whatever the answer was.
        QVERIFY(selectedText(f.view.data()).isEmpty());

        // The comparison with a QByteArray compares the characters; two plain char pointers would
        // compare addresses.
        if (QTest::currentDataTag() == QByteArray("nothing")) {
            QCOMPARE(prompts.size(), 1);
            QCOMPARE(prompts.first().title, QStringLiteral("Information"));
            QCOMPARE(prompts.first().text, QStringLiteral("The selection does not contain any content to "
                                                          "reconstruct.\nTry to mark the text you want to "
                                                          "reconstruct by selecting it\nwith the mouse or dragging "
                                                          "a rectangle over it."));
            QCOMPARE(prompts.first().buttons, int(VyMessageBox::Ok));
            QCOMPARE(prompts.first().icon, int(VyMessageBox::Information));
            QCOMPARE(boxes(), 0);
            QVERIFY(!f.view->pdfDocument()->isModified());
            QCOMPARE(f.tools->activeToolId(), 18);
            return;
        }
        // The one question: the font table with Helvetica's stand-in.
        QCOMPARE(prompts.size(), 1);
        const Prompt &fonts = prompts.first();
        QCOMPARE(fonts.title, QStringLiteral("Information"));
        QVERIFY2(fonts.text.startsWith(QStringLiteral("<strong>The following font mapping will be applied:")),
                 qPrintable(fonts.text));
        // The engine's stand-in program for Helvetica, drawn in the standard face.
        QVERIFY2(fonts.text.contains(QStringLiteral("<tr><td>Helvetica (NimbusSans-Regular)</td><td>&nbsp;&nbsp;&nbsp;"
                                                    "</td><td>Adobe Standard Helvetica Regular</td></tr></table>")),
                 qPrintable(fonts.text));
        QVERIFY(fonts.text.endsWith(QStringLiteral("Do you want to continue?")));
        QCOMPARE(fonts.buttons, VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel);
        QCOMPARE(fonts.icon, int(VyMessageBox::Information));
        QCOMPARE(fonts.width, 500);
        QCOMPARE(fonts.format, Qt::RichText);

        if (answer != VyMessageBox::Yes) {
            QCOMPARE(boxes(), 0);
            QVERIFY(f.log.reports.isEmpty());
            QVERIFY(!f.view->pdfDocument()->isModified());
            QCOMPARE(f.tools->activeToolId(), 18);
            // Refusing must leave the page's text as it was, on top of the document not counting
            // as modified.
            QCOMPARE(pageString(f.view.data(), 0), before);
            return;
        }
        QVERIFY(boxes() > 0);
        // The report carries the number of boxes, so it is compared with the count and not with a
        // fixed number.
        QVERIFY(f.log.reports.contains(qMakePair(int(VyReport::Added), boxes())));
        QVERIFY(f.view->pdfDocument()->isModified());
        QCOMPARE(f.tools->activeToolId(), int(VyToolId::HandEdit));

        // The boxes' own text is not rebuilt again.
        prompts.clear();
        // The rebuild switched to another tool, so tool 18 has to be chosen again. The refused
        // drags after this leave it active.
        f.tools->setActiveTool(18);
        vyDragOnPage(f.single, from, to);
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts.first().text, QStringLiteral("The selection belongs to a text area already."));
        QCOMPARE(prompts.first().buttons, int(VyMessageBox::Ok));

        // A character drag from inside the rebuilt text onto the line
        // below: the rebuilt characters are listed as left out before the
        // fonts; refused, nothing changes. (The boxes follow the page's
        // other text in text order, so the drag runs backwards.)
        prompts.clear();
        answer = VyMessageBox::No;
        const QString rebuilt = pageString(f.view.data(), 0);
        vyDragOnPage(f.single, InWorld, QPointF(60, 336));
        // No to the warning ends the process, so the font question does not come up as a second
        // prompt.
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts.first().title, QStringLiteral("Warning"));
        QVERIFY2(prompts.first().text.contains(QStringLiteral("belong to a text area already.<br/>")),
                 qPrintable(prompts.first().text));
        QCOMPARE(pageString(f.view.data(), 0), rebuilt);
        answer = VyMessageBox::Yes;

        // A rectangle over own text and the next line: the problem is listed
        // first, then the fonts; confirmed, the other line becomes a box too.
        prompts.clear();
        const int made = boxes();
        // From y 385 to y 325 the rectangle takes in the lines at 360 and 330 and stops above the
        // one at 300. The first line is rebuilt already, the second is new.
        vyDragOnPage(f.single, QPointF(10, 385), QPointF(150, 325));
        // Answered with Yes, the warning is followed by the font question, and both must be
        // confirmed before boxes are made.
        QCOMPARE(prompts.size(), 2);
        QCOMPARE(prompts.first().title, QStringLiteral("Warning"));
        QCOMPARE(prompts.first().text,
                 QStringLiteral("<strong>The following problems can impair the result of the text "
                                "reconstruction:</strong><br/><br/>Some characters are skipped because they belong "
                                "to a text area already.<br/><br/>Do you still want to continue?"));
        QCOMPARE(prompts.first().icon, int(VyMessageBox::Warning));
        QCOMPARE(prompts.first().buttons, VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel);
        QCOMPARE(prompts.last().title, QStringLiteral("Information"));
        QVERIFY(boxes() > made);
    }

    // Dragging below the view scrolls it by twice the pointer's step.
    void autoScroll()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView(7));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        single->setViewMode(1);
        QTest::qWait(0);
        press(single, HelloStart);
        // Five pixels above the lower edge, so the first move stays in the view and gives the next
        // one a known starting point.
        const QPointF inside(single->width() / 2.0, single->height() - 5.0);
        vySendMouse(single, QEvent::MouseMove, inside, Qt::NoButton, Qt::LeftButton);
        // Read after the first move, so that anything this move may have scrolled is not counted.
        const double before = single->scrollPosition().y();
        // 20 pixels further down is 15 below the edge. The step of 20 is doubled, so the view has
        // to scroll by 40.
        vySendMouse(single, QEvent::MouseMove, inside + QPointF(0, 20), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(single->scrollPosition().y(), before + 40);
        vySendMouse(single, QEvent::MouseButtonRelease, inside + QPointF(0, 20), Qt::LeftButton, Qt::NoButton);
    }
};

// Supplies main() with the application object that the widgets and the clipboard need. The moc
// file is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstVyPDFTextSelect)
#include "tst_vypdftextselect.moc"
