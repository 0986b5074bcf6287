/*
 * Drives comment pop-ups, selection, deletion and the snapshot commands of a shown document view
 * with synthetic mouse and key events, then checks the result in the annotation dictionaries,
 * command states, reports and clipboard. initTestCase writes one PDF into a temporary folder, and
 * each test opens it afresh, so edits made in memory by one test do not show up in the next.
 * Annotations are addressed by their position in the list that writeFixture passes to the writer,
 * so reordering that list breaks the indexes and counts used further down.
 */
#include "VyInteractionTestUtil.h"

#include "VyInteractionCommands.h"
#include "VyPDFAnnotationInteractable.h"
#include "VyPDFCommentPopup.h"
#include "VyPDFCommentPopupManager.h"
#include "VyPDFCommentRichText.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"
#include "VyPDFViewTools.h"

#include "VyCommandId.h"
#include "VyPDFAnnotationHelper.h"
#include "VyUserPrompts.h"
#include "../common/VyTestPdfWriter.h"

#include <QClipboard>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

// The private slots run in declaration order after initTestCase. They share only the members
// below; views and documents are local to a test and go away with it.
class TstVyPDFComments : public QObject
{
    Q_OBJECT

private:
    // Holds the fixture, the image and the files the tests save; the folder is removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
    QString m_imagePath;
    // Parent command manager handed to the views. As a member it outlives them, since each view is
    // deleted at the end of its test.
    VyCommandManager m_root;

    // A square with a closed pop-up and a reply, a circle without pop-up,
    // a note whose Contents looks like markup and a note whose RC names a
    // local image.
    void writeFixture()
    {
        // Positions on the page: 0 square, 1 its pop-up, 2 the reply to it, 3 circle, 4 plain
        // note, 5 its open pop-up, 6 rich-text note, 7 its closed pop-up.
        VyTestPdfWriter pdf;
        const int page = pdf.addPage(VyTestPdfPage());
        // Quotes are written as \" because the markup ends up inside a PDF literal string, where a
        // backslash before a quote is dropped on reading.
        const QByteArray img = "<body xmlns=\\\"http://www.w3.org/1999/xhtml\\\"><p>pic<img src=\\\"file://"
                               + m_imagePath.toUtf8() + "\\\"/></p></body>";
        // %A1% refers to the annotation at position 1 of this list, so /Popup and /Parent link a
        // comment and its pop-up in both directions. The fixed /M date lies in the past, which
        // lets a later test notice that an edit replaced it.
        pdf.addAnnotations(page, {"/Subtype /Square /Rect [20 200 60 240] /C [1 0 0] /Popup %A1% /Contents (Square) "
                                  "/T (Ann) /Subj (Rectangle) /M (D:20240102030405)",
                                  "/Subtype /Popup /Rect [80 160 180 240] /Parent %A0% /Open false",
                                  "/Subtype /Text /Rect [20 250 36 266] /IRT %A0% /RT /R /Contents (Reply)",
                                  "/Subtype /Circle /Rect [20 100 60 140] /C [0 0 1] /Contents (Circle)",
                                  "/Subtype /Text /Rect [150 20 170 40] /Contents (<b>&amp;) /Popup %A5%",
                                  "/Subtype /Popup /Rect [100 40 180 100] /Parent %A4% /Open true",
                                  "/Subtype /Text /Rect [150 260 170 280] /Contents (x) /RC (" + img + ") /Popup %A7%",
                                  "/Subtype /Popup /Rect [100 200 190 250] /Parent %A6% /Open false"});
        // A failure is recorded but returns from this helper only, so the call has to stay the
        // last step of initTestCase.
        QVERIFY(pdf.write(m_path));
    }

    // Takes the engine lock just for the lookup; the handle is used after the lock is gone and
    // stays usable while the view's document is open. The index is the fixture position on page 0.
    VYPDF_ANNOTDICT annot(VyPDFDocumentView *view, int index)
    {
        VyPDFEngineLocker lock;
        return VyPDFPage_GetAnnotDict(view->pdfDocument()->handle(), 0, index);
    }
    // Counts pop-ups and replies as well as comments, so an untouched fixture gives 8.
    int annotCount(VyPDFDocumentView *view)
    {
        VyPDFEngineLocker lock;
        return VyPDFPage_GetAnnotDictCount(view->pdfDocument()->handle(), 0);
    }
    // Presses and releases at the whole widget pixel nearest to a PDF point of page 0. The point
    // is mapped at the time of the call, so it follows the current scroll and zoom.
    void click(VyPDFDocumentSingleView *single, const QPointF &pdf, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(single, Qt::LeftButton, mods, vyWidgetPoint(single, pdf));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to run before the first view is made, as it initializes the library and installs the
        // interaction part.
        vyInteractionTestInit();
        m_path = m_dir.filePath(QStringLiteral("comments.pdf"));
        m_imagePath = m_dir.filePath(QStringLiteral("secret.png"));
        // A real, readable image: when the rich-text test later gets a null resource for this
        // path, a missing or broken file cannot be the reason.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(m_imagePath));
        // Both paths must be set by now, because the image path is embedded in the PDF's rich
        // text.
        writeFixture();
    }

    void oneHandlePerAnnotationAcrossPageLoads()
    {
        // Loading a page may give MuPDF another copy of an annotation's
        // object: handles taken before and after stay one, and edits through
        // either reach the document.
        VyPDFDocument doc(m_path, QString(), nullptr);
        // Declared after the document, so the lock is released before the document is destroyed.
        VyPDFEngineLocker lock;
        VYPDF_ANNOTDICT before = VyPDFPage_GetAnnotDict(doc.handle(), 0, 0);
        VYPDF_ANNOTDICT reply = VyPDFPage_GetAnnotDict(doc.handle(), 0, 2);
        // Following /IRT from the reply must end at the very handle obtained by index, not at an
        // equal copy.
        QCOMPARE(VyPDFAnnotDict_GetInReplyTo(reply), before);
        FPDF_PAGE page = FPDF_LoadPage(doc.handle(), 0);
        QVERIFY(page);
        QCOMPARE(VyPDFPage_GetAnnotDict(doc.handle(), 0, 0), before);
        // Edits through the handle taken before the page load and reads back through a fresh
        // lookup, which fails if the two refer to separate copies.
        QVERIFY(VyPDFAnnotationHelper::setAnnotationContents(before, QStringLiteral("changed")));
        QCOMPARE(VyPDFAnnotationHelper::annotationContents(VyPDFPage_GetAnnotDict(doc.handle(), 0, 0)),
                 QStringLiteral("changed"));
        QCOMPARE(VyPDFPage_GetAnnotDictIndex(doc.handle(), 0, before), 0);
        FPDF_ClosePage(page);
    }

    void freshViewCommandStates()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyCommandManager *commands = view->commandManager();
        QVERIFY(commands->ownCommand(VyCommandId::ActivateTool + VyToolId::Hand)->isChecked());
        // The hand tool's offset must lie outside 1 to 42, or this loop would contradict the check
        // above. Each id in the range needs a command, since the result is dereferenced.
        for (int id = VyCommandId::ActivateTool + 1; id <= VyCommandId::ActivateTool + 42; ++id)
            QVERIFY2(!commands->ownCommand(id)->isChecked(), qPrintable(QString::number(id)));
        QVERIFY(!commands->isCommandEnabled(VyCommandId::SaveSnapshotInClipboardToFile));
        VyActivateToolCommand::Arguments on;
        // Default arguments ask for activation; 0 is the success result, and checking the tool
        // manager proves that the tool really changed.
        QCOMPARE(commands->ownCommand(VyCommandId::ActivateTool + VyToolId::ZoomToArea)->execute(&on, nullptr), 0);
        QCOMPARE(vyToolManager(view.data())->activeToolId(), int(VyToolId::ZoomToArea));
        QVERIFY(commands->ownCommand(VyCommandId::ActivateTool + VyToolId::ZoomToArea)->isChecked());
        // Run unchecked (the ribbon action of the active tool clicked again).
        commands->setCommandChecked(VyCommandId::ActivateTool + VyToolId::ZoomToArea, false);
        // With null arguments the command goes by its own checked state: unchecked while its tool
        // is active means switching back to the hand.
        QCOMPARE(commands->ownCommand(VyCommandId::ActivateTool + VyToolId::ZoomToArea)->execute(nullptr, nullptr), 0);
        QCOMPARE(vyToolManager(view.data())->activeToolId(), int(VyToolId::Hand));
        QVERIFY(commands->ownCommand(VyCommandId::ActivateTool + VyToolId::Hand)->isChecked());
        // A tool that is still a plain stand-in has its command disabled and
        // refused.
        QVERIFY(!commands->ownCommand(VyCommandId::ActivateTool + VyToolId::Stamp)->isEnabled());
        // The arguments that activated the zoom tool are reused, so the refusal comes from the
        // command itself and not from what it was given.
        QVERIFY(commands->ownCommand(VyCommandId::ActivateTool + VyToolId::Stamp)->execute(&on, nullptr) != 0);
        QCOMPARE(vyToolManager(view.data())->activeToolId(), int(VyToolId::Hand));
    }

    void deleteRemovesTheCommentWithPopupAndReply()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyReportLog log;
        QObject owner;
        log.attach(view.data(), &owner);
        VyPDFInteractionManager *manager = vyInteractionManager(view.data());
        const int before = annotCount(view.data());
        // Square and circle selected (on their outlines: neither is
        // filled), the circle primary: Del on the non-primary square does
        // nothing.
        click(single, QPointF(21, 220));
        // The square's left edge is at x = 20 and the circle's leftmost point is (20, 120), so x =
        // 21 hits both outlines. Control adds to the selection instead of replacing it.
        click(single, QPointF(21, 120), Qt::ControlModifier);
        QCOMPARE(manager->selection().size(), 2);
        VyPDFInteractablePtr square = manager->selection().first();
        QCOMPARE(square->state(), 2);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // A new key event starts out accepted; clearing the flag makes an untouched event
        // distinguishable from a handled one.
        del.setAccepted(false);
        // Calls the handler directly, since a key sent through the view would not single out the
        // non-primary square.
        square->keyPressEvent(single, &del, true);
        QVERIFY(!del.isAccepted());
        QCOMPARE(annotCount(view.data()), before);
        // The square alone, primary: Del through the view.
        click(single, QPointF(190, 290));
        // The click on the empty spot before this drops the pair, leaving the square as the sole
        // and therefore primary selection.
        click(single, QPointF(21, 220));
        QCOMPARE(manager->selection().size(), 1);
        // Forgets the reports caused by the clicks, so that the first entry checked below stems
        // from the key press.
        log.reports.clear();
        QTest::keyClick(single, Qt::Key_Delete);
        // Guards the first() call below, which needs a non-empty list.
        QVERIFY(!log.reports.isEmpty());
        // The first report carries one entity, although three annotations disappear.
        QCOMPARE(log.reports.first(), qMakePair(int(VyReport::Removed), 1));
        // The square takes its pop-up and its reply along: 8 - 3 = 5 annotations remain.
        QCOMPARE(annotCount(view.data()), before - 3);
        QVERIFY(manager->selection().isEmpty());
        // Saved under another name so that the shared fixture stays intact for the tests that
        // follow.
        const QString saved = m_dir.filePath(QStringLiteral("deleted.pdf"));
        QCOMPARE(view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
        VyPDFDocument reopened(saved, QString(), nullptr);
        QVERIFY(reopened.handle());
        VyPDFEngineLocker lock;
        // Counting in the reopened file shows that the removal was written out and not just
        // applied in memory.
        QCOMPARE(VyPDFPage_GetAnnotDictCount(reopened.handle(), 0), before - 3);
    }

    void doubleClicksCreateOpenAndClosePopup()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VYPDF_ANNOTDICT circle = annot(view.data(), 3);
        FPDF_DOCUMENT doc = view->pdfDocument()->handle();
        // The circle must start without a pop-up; otherwise the double click would merely open one
        // and creation would go untested.
        QVERIFY(!VyPDFAnnotationHelper::popupOfAnnotation(doc, 0, circle));
        click(single, QPointF(21, 120));
        QTest::mouseDClick(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(21, 120)));
        VYPDF_ANNOTDICT popup = VyPDFAnnotationHelper::popupOfAnnotation(doc, 0, circle);
        QVERIFY(popup);
        // The link has to hold both ways: the circle leads to the pop-up and the pop-up back to
        // the circle.
        QCOMPARE(VyPDFAnnotationHelper::parentOfPopup(doc, 0, popup), circle);
        {
            // The inner scope releases the engine lock before more mouse events are sent to the
            // view.
            VyPDFEngineLocker lock;
            QCOMPARE(VyPDFAnnotDict_GetOpen(popup), 1);
        }
        QVERIFY(view->pdfDocument()->isModified());
        // The window joined the pop-up manager with the report.
        QVERIFY(vyCommentPopupManager(view.data())->findPopup(popup, 0));
        // A second double click toggles the same pop-up: the handle stays valid and its open flag
        // goes from 1 to 0.
        QTest::mouseDClick(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(21, 120)));
        VyPDFEngineLocker lock;
        QCOMPARE(VyPDFAnnotDict_GetOpen(popup), 0);
    }

    void typedTextIsWrittenOneSecondAfterTheLastKey()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFCommentPopupManager *popups = vyCommentPopupManager(view.data());
        VYPDF_ANNOTDICT square = annot(view.data(), 0);
        VYPDF_ANNOTDICT popupAnnot = annot(view.data(), 1);
        const QString oldDate = VyPDFAnnotationHelper::annotationModificationDateText(square);
        popups->focusPopup(popupAnnot, 0, true);
        // repaint() paints at once, whereas update() would only queue a paint, so the editor can
        // be checked without running the event loop.
        single->repaint();
        QTextEdit *editor = popups->textEditor();
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->toPlainText(), QStringLiteral("Square"));
        QVERIFY(view->commandManager()->isCommandEnabled(VyCommandId::CommentPopupTextStyle));
        // Typing must append to the loaded "Square"; the expected strings below depend on the
        // cursor being at the end.
        editor->moveCursor(QTextCursor::End);
        // The typed characters <, > and & need escaping in markup, so they show whether plain and
        // rich text are kept apart.
        QTest::keyClicks(editor, QStringLiteral(" <b>&"));
        VyPDFCommentPopup *window = popups->focusedPopup();
        QVERIFY(window->hasPendingTextChange());
        auto *timer = window->findChild<QTimer *>();
        QVERIFY(timer && timer->isActive());
        // Only the interval is checked; the test does not wait for the timer to fire.
        QCOMPARE(timer->interval(), 1000);
        // Nothing is written before the delay ends.
        QCOMPARE(VyPDFAnnotationHelper::annotationContents(square), QStringLiteral("Square"));
        QVERIFY(!VyPDFAnnotDict_HasRichText(square));
        // Calls the delayed handler directly in place of the timer, which keeps the test fast and
        // independent of timing.
        window->onTextChangedDelayed();
        QCOMPARE(VyPDFAnnotationHelper::annotationContents(square), QStringLiteral("Square <b>&"));
        const QString rc = VyPDFAnnotationHelper::annotationRichText(square);
        QVERIFY2(rc.contains(QLatin1String("<body xmlns=\"http://www.w3.org/1999/xhtml\"")), qPrintable(rc));
        // Contents keeps the raw "Square <b>&", while the rich text holds the same characters
        // escaped as "Square &lt;b&gt;&amp;".
        QVERIFY2(rc.contains(QLatin1String("Square &lt;b&gt;&amp;")), qPrintable(rc));
        QVERIFY(VyPDFAnnotationHelper::annotationModificationDateText(square) != oldDate);
        // Read back, the rich text shows the same characters.
        VyPDFSafeTextDocument doc;
        window->loadText(&doc);
        QCOMPARE(doc.toPlainText(), QStringLiteral("Square <b>&"));
        // Losing the focus writes a pending change at once.
        QTest::keyClicks(editor, QStringLiteral("!"));
        // The "!" typed just before is still waiting for its delay, so its presence in Contents
        // proves that clearing the focus wrote it.
        popups->clearFocusPopup();
        QCOMPARE(VyPDFAnnotationHelper::annotationContents(square), QStringLiteral("Square <b>&!"));
    }

    void untrustedTextStaysText()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyPDFCommentPopupManager *popups = vyCommentPopupManager(view.data());
        // Pop-up 5 belongs to the note at position 4, which has Contents but no rich text.
        VyPDFCommentPopup *plain = popups->findPopup(annot(view.data(), 5), 0);
        QVERIFY(plain);
        VyPDFSafeTextDocument doc;
        plain->loadText(&doc);
        // All eight characters must survive. Parsed as markup, the same string would shrink to a
        // single "&".
        QCOMPARE(doc.toPlainText(), QStringLiteral("<b>&amp;"));
        VyPDFCommentPopup *rich = popups->findPopup(annot(view.data(), 7), 0);
        QVERIFY(rich && rich->isRichText());
        VyPDFSafeTextDocument richDoc;
        rich->loadText(&richDoc);
        // Compares only the start, because the image can leave a placeholder character after
        // "pic".
        QVERIFY(richDoc.toPlainText().startsWith(QLatin1String("pic")));
        // Asks for the image by the same local path that the markup names; the file exists, so
        // null means that the document declined to load it.
        QVERIFY(richDoc.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(m_imagePath)).isNull());
        // Painting it open reads no file either.
        rich->setOpen(true);
        // Paints synchronously, so the pixmap checked next is the result of drawing the pop-up in
        // its open state.
        view->currentSingleView()->repaint();
        QVERIFY(!rich->pixmap().isNull());
    }

    void resizeStopsAtFiftyPixels()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFCommentPopupManager *popups = vyCommentPopupManager(view.data());
        // This pop-up starts open at [100 40 180 100], which is 80 wide and 60 high, so both sides
        // have room to shrink.
        VyPDFCommentPopup *window = popups->findPopup(annot(view.data(), 5), 0);
        QVERIFY(window && window->isOpen());
        single->repaint();
        const QPoint grip = window->rightGripRect().center().toPoint();
        QTest::mousePress(single, Qt::LeftButton, {}, grip); // focuses
        QTest::mousePress(single, Qt::LeftButton, {}, grip); // starts the resize
        // Built by hand to carry the left button as held while no button changes, which is what a
        // drag looks like. Going 500 pixels up and left would turn the size negative without a
        // lower limit.
        QMouseEvent move(QEvent::MouseMove, grip - QPoint(500, 500), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(single, &move);
        QTest::mouseRelease(single, Qt::LeftButton, {}, grip - QPoint(500, 500));
        VyPDFEngineLocker lock;
        FS_RECTF r;
        // annot() takes the engine lock again while this test holds it, so the lock must allow
        // nesting on one thread.
        QVERIFY(VyPDFAnnotDict_GetRect(annot(view.data(), 5), &r));
        QCOMPARE(qRound(r.right - r.left), 50);
        // In PDF space y grows upwards, hence top minus bottom. With the corner (100, 100) fixed,
        // the rectangle ends up as left 100, right 150, top 100, bottom 50.
        QCOMPARE(qRound(r.top - r.bottom), 50);
        // The upper-left corner stayed.
        QCOMPARE(qRound(r.left), 100);
        QCOMPARE(qRound(r.top), 100);
    }

    void pressTakenByAPopupNeverReachesTheTool()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        // Relies on the hand being the active tool of a new view; the cast gives null for another
        // tool, and the next check stops the test.
        auto *hand = qobject_cast<VyPDFHandTool *>(vyToolManager(view.data())->activeTool());
        QVERIFY(hand);
        single->repaint();
        // The point (150, 70) lies inside the open pop-up [100 40 180 100].
        QTest::mousePress(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(150, 70)));
        QVERIFY(!hand->isDragging());
        QVERIFY(vyCommentPopupManager(view.data())->focusedPopup());
        QTest::mouseRelease(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(150, 70)));
        // An empty spot: the pop-up loses the focus and the hand drags.
        QTest::mousePress(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(190, 290)));
        // Shows that the earlier press was withheld by the pop-up and not by a hand tool unable to
        // drag.
        QVERIFY(hand->isDragging());
        QVERIFY(!vyCommentPopupManager(view.data())->focusedPopup());
        QTest::mouseRelease(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(190, 290)));
    }

    void snapshotToClipboardUntilTheViewMoves()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        // Emptied first so that an image found later can only come from the snapshot click.
        QGuiApplication::clipboard()->clear();
        vyToolManager(view.data())->setActiveTool(31);
        QTest::mouseClick(single, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(!QGuiApplication::clipboard()->image().isNull());
        QVERIFY(view->commandManager()->isCommandEnabled(VyCommandId::SaveSnapshotInClipboardToFile));
        // The spy must exist before the zoom, and wait() counts only signals arriving during the
        // wait, so the change has to be reported through the event loop.
        QSignalSpy changed(single, &VyPDFDocumentSingleViewBase::sViewChanged);
        single->zoomBy(2, -1, nullptr, false);
        QVERIFY(changed.wait(2000));
        QVERIFY(!view->commandManager()->isCommandEnabled(VyCommandId::SaveSnapshotInClipboardToFile));
    }

    // Saving the snapshot asks through the user prompts with every image
    // format as a filter and PNG preselected; a failed write is told and
    // fails, a cancelled dialog does not.
    void saveSnapshotToFile()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_path, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyCommand *save = view->commandManager()->ownCommand(VyCommandId::SaveSnapshotInClipboardToFile);
        QVERIFY(save);
        // The replacement prompts below capture these three by reference. Changing answer between
        // runs therefore changes what the next dialog returns.
        QStringList asked;
        QString answer;
        QStringList errors;
        // A reference to the shared table of prompt functions: assigning to it replaces the
        // dialogs for all code in the process until reset() is called.
        VyUserPrompts::Functions &f = VyUserPrompts::functions();
        f.saveFileName = [&](QWidget *, const QString &p_caption, const QString &p_dir, const QString &p_filter,
                             QString *p_selected) {
            // Records caption, suggested name, filter list and preselected filter. The last is an
            // optional pointer, so null is noted as "(none)".
            asked = QStringList {p_caption, p_dir, p_filter, p_selected ? *p_selected : QStringLiteral("(none)")};
            return answer;
        };
        // Answers Ok without showing a box, which would block the test, and keeps title and text
        // for comparison.
        f.message = [&](QWidget *, const QString &p_title, const QString &p_text, int, int, const QSize &, bool,
                        Qt::TextFormat) {
            errors << p_title + QStringLiteral(": ") + p_text;
            return int(VyMessageBox::Ok);
        };
        // The snapshot tool without a snapshot: nothing to save, no dialog.
        vyToolManager(view.data())->setActiveTool(31);
        // Returns 1 here, unlike the 0 of a cancelled dialog, so callers can tell "nothing to
        // save" from "user changed their mind".
        QCOMPARE(save->execute(nullptr, nullptr), 1);
        QVERIFY(asked.isEmpty());
        QTest::mouseClick(single, Qt::LeftButton, {}, QPoint(50, 50));

        // Cancelled: nothing written, not a failure.
        QCOMPARE(save->execute(nullptr, nullptr), 0);
        QCOMPARE(asked.value(0), QStringLiteral("Save snapshot"));
        QCOMPARE(asked.value(1), QStringLiteral("snapshot.png"));
        QStringList patterns, filters;
        // Built from the formats installed at run time, because the available image plugins differ
        // between systems.
        for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
            filters << QStringLiteral("%1 Files (*.%2)")
                               .arg(QString::fromLatin1(format.toUpper()), QString::fromLatin1(format));
        }
        QVERIFY(QImageWriter::supportedImageFormats().contains("png"));
        // With just png and jpg the expected text would be "Image Files (*.png *.jpg);;PNG Files
        // (*.png);;JPG Files (*.jpg)"; ";;" separates filters in Qt file dialogs.
        QCOMPARE(asked.value(2), QStringLiteral("Image Files (%1);;").arg(patterns.join(' ')) + filters.join(";;"));
        QCOMPARE(asked.value(3), QStringLiteral("PNG Files (*.png)"));

        // Written in the format of the file name's extension.
        answer = m_dir.filePath(QStringLiteral("shot.jpg"));
        QCOMPARE(save->execute(nullptr, nullptr), 0);
        QImageReader written(answer);
        // Qt reports "jpeg" for a file named .jpg. This shows that the extension decided the
        // format, although PNG was the preselected filter.
        QCOMPARE(written.format(), QByteArray("jpeg"));
        QVERIFY(!written.read().isNull());
        QVERIFY(errors.isEmpty());

        // A folder that does not exist: told, and a failure.
        answer = m_dir.filePath(QStringLiteral("missing/shot.png"));
        QCOMPARE(save->execute(nullptr, nullptr), 1);
        // Comparing the whole list also proves that the failure was told exactly once.
        QCOMPARE(errors, QStringList {QStringLiteral("Error: Failed to save snapshot image.")});
        // Restores the prompts, since the lambdas refer to local variables that end with this
        // function.
        VyUserPrompts::reset();
    }
};

// Supplies a main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstVyPDFComments)
#include "tst_vypdfcomments.moc"
