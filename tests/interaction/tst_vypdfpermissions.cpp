// A protected document's restrictions while it was opened with its user
// password: tools that would comment or change it, copying its text and
// clicks into its form fields are refused with a message naming the
// restriction; opened with the owner password, everything is allowed.
#include "VyInteractionTestUtil.h"

#include "VyCommandId.h"
#include "VyInteractionCommands.h"
#include "VyPDFCommentPopupManager.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyRestrictedTestPdf.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"

#include <fpdf_annot.h>
#include <vypdf_annot.h>

#include <QTemporaryDir>
#include <QTextEdit>

// The file is written once; each password row then opens it anew and walks through the same steps.
// Every expectation hangs on the row's permitted flag, so one body covers the refused and the
// allowed case.
class TestVyPDFPermissions : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    // Filled by the collector that initTestCase installs. A step clears it first, so that its size
    // counts the messages of that step alone.
    QStringList m_errors;

private slots:
    void initTestCase()
    {
        vyInteractionTestInit();
        VyTestPdfWriter pdf;
        const int page = pdf.addPage("/MediaBox [0 0 400 400] /Resources "
                                             + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
                                     VyTestPdfWriter::text(20, 360, 20, "Hello world"));
        // The order of the annotations matters: field, square, circle, pop-up. The test later
        // fetches the pop-up by its index 3, so a new annotation belongs at the end.
        const int field =
                pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (name) /Rect [100 100 200 150] /F 4 /P %P0%");
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(field) + "] >>");
        const int square =
                pdf.addAnnotation(page, "/Subtype /Square /Rect [250 250 330 330] /C [1 0 0] /Contents (Box) /P %P0%");
        // Has no pop-up of its own, which the double-click step relies on.
        pdf.addAnnotation(page, "/Subtype /Circle /Rect [40 200 100 260] /C [0 0 1] /Contents (Ring) /P %P0%");
        pdf.addAnnotation(page, "/Subtype /Popup /Parent " + VyTestPdfWriter::ref(square)
                                        + " /Rect [250 140 380 240] /Open true /P %P0%");
        const QString plain = m_dir.filePath("plain.pdf");
        QVERIFY(pdf.write(plain));
        m_path = m_dir.filePath("restricted.pdf");
        // A skip here, in initTestCase, skips the tests of the whole class, as they have no file
        // to open.
        if (!VyRestrictedTestPdf::write(plain, m_path))
            QSKIP("qpdf is not installed");
        VyRestrictedTestPdf::collectMessages(&m_errors);
    }

    void cleanupTestCase() { VyUserPrompts::reset(); }

    void init() { m_errors.clear(); }

    void restrictions_data() { VyRestrictedTestPdf::addPasswordRows(); }

    void restrictions()
    {
        QFETCH(QByteArray, password);
        QFETCH(bool, permitted);
        // Declared before the view, which is given its address, so that it is destroyed after the
        // view.
        VyCommandManager root;
        QScopedPointer<VyPDFDocumentView> view(
                new VyPDFDocumentView(nullptr, new VyPDFDocument(m_path, QString::fromUtf8(password), nullptr), &root));
        view->resize(420, 420);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.data()));
        VyPDFDocument *document = view->pdfDocument();
        // The form-fill environment the open command gives a document.
        auto *form = new VyPDFDocumentViewFormField;
        document->setDocumentFormField(form);
        form->showFormHints(view.data(), true);
        QVERIFY(document->isLoaded());
        for (VyPDFDocument::Permission p :
             {VyPDFDocument::PermitPrinting, VyPDFDocument::PermitChanges, VyPDFDocument::PermitCopying,
              VyPDFDocument::PermitComments, VyPDFDocument::PermitFormFilling, VyPDFDocument::PermitPageAssembly})
            QCOMPARE(document->isPermitted(p), permitted);

        // Tools that would comment on or change the document.
        VyPDFToolManager *tools = vyToolManager(view.data());
        QVERIFY(tools);
        // Puts a known tool in place, so that a refused switch can be recognised by the Hand still
        // being active.
        tools->setActiveTool(VyToolId::Hand);
        // Each text is a fragment of the expected message. The text field tool is refused as
        // commenting, while the editing hand is refused as a change of content.
        const struct
        {
            int tool;
            const char *restriction;
        } refusals[] = {{VyToolId::Note, "adding or changing comments"},
                        {VyToolId::TextHighlight, "adding or changing comments"},
                        {VyToolId::HandEdit, "changing its content"},
                        {VyToolId::TextField, "adding or changing comments"}};
        for (const auto &r : refusals) {
            m_errors.clear();
            tools->setActiveTool(r.tool);
            // For the Note row, a permitted document ends with Note active and no message, a
            // restricted one with Hand active and one message.
            QCOMPARE(tools->activeToolId(), permitted ? r.tool : int(VyToolId::Hand));
            QCOMPARE(m_errors.size(), permitted ? 0 : 1);
            if (!permitted)
                QVERIFY2(m_errors.first().contains(QString::fromLatin1(r.restriction)), qPrintable(m_errors.first()));
            // Back to the Hand before the next row; otherwise a refusal there would leave the
            // previous row's tool active and the comparison would fail.
            tools->setActiveTool(VyToolId::Hand);
        }
        // Reading tools stay.
        m_errors.clear();
        tools->setActiveTool(VyToolId::TextSelect);
        QCOMPARE(tools->activeToolId(), int(VyToolId::TextSelect));
        QVERIFY(m_errors.isEmpty());

        // A click into the form field.
        m_errors.clear();
        tools->setActiveTool(VyToolId::Hand);
        // The middle of the field's rectangle, which spans x 100 to 200 and y 100 to 150.
        vyClickOnPage(view->currentSingleView(), QPointF(150, 125));
        QCOMPARE(m_errors.size(), permitted ? 0 : 1);
        if (!permitted)
            QVERIFY2(m_errors.first().contains("filling in its form fields"), qPrintable(m_errors.first()));

        // The text of a comment's pop-up: read-only.
        VyPDFCommentPopupManager *popups = vyCommentPopupManager(view.data());
        VYPDF_ANNOTDICT popup = nullptr;
        {
            // The braces hold the engine lock for this one call and give it back before the view
            // code below runs.
            VyPDFEngineLocker locker;
            popup = VyPDFPage_GetAnnotDict(document->handle(), 0, 3);
        }
        popups->focusPopup(popup, 0, true);
        // Paints at once instead of waiting for the event loop, so the checks below see the editor
        // as the painted view leaves it.
        view->currentSingleView()->repaint();
        QVERIFY(popups->textEditor() && popups->textEditor()->isVisible());
        QCOMPARE(popups->textEditor()->isReadOnly(), !permitted);
        popups->clearFocusPopup();

        // A comment without a pop-up gets none by a double click.
        m_errors.clear();
        // Counted just before the double click, so the check is about the difference and does not
        // depend on what earlier steps left on the page.
        int annotations = 0;
        {
            VyPDFEngineLocker locker;
            annotations = VyPDFPage_GetAnnotDictCount(document->handle(), 0);
        }
        // The circle spans x 40 to 100 and y 200 to 260, so its outline touches x 40 at y 230. The
        // click aims at that line, since the circle has no fill colour.
        vyClickOnPage(view->currentSingleView(), QPointF(41, 230));
        QTest::mouseDClick(view->currentSingleView(), Qt::LeftButton, {},
                           vyWidgetPoint(view->currentSingleView(), QPointF(41, 230)));
        {
            VyPDFEngineLocker locker;
            QCOMPARE(VyPDFPage_GetAnnotDictCount(document->handle(), 0), annotations + (permitted ? 1 : 0));
        }
        QCOMPARE(m_errors.isEmpty(), permitted);
        popups->clearFocusPopup();

        // An existing comment: selected with the Hand, neither moved nor
        // deleted.
        m_errors.clear();
        VyPDFDocumentSingleView *single = view->currentSingleView();
        // Lies on the left border of the square, which starts at x 250 and has its middle at y
        // 290.
        vyClickOnPage(single, QPointF(251, 290));
        // Its formatting.
        m_errors.clear();
        VyCommentColorArguments red;
        red.color = Qt::red;
        VyCommand *stroke = view->commandManager()->ownCommand(VyCommandId::CommentStrokeColor);
        QVERIFY(stroke);
        // The command returns 0 when it has run and 1 when it was refused, and a refusal must also
        // show exactly one message.
        QCOMPARE(stroke->execute(&red, nullptr), permitted ? 0 : 1);
        QCOMPARE(m_errors.size(), permitted ? 0 : 1);
        m_errors.clear();
        // Starts on the same border point and would shift the square by (-51, -90). Delete follows
        // in both cases, so a permitted document ends without the square.
        vyDragOnPage(single, QPointF(251, 290), QPointF(200, 200));
        QTest::keyClick(single, Qt::Key_Delete);
        {
            VyPDFEngineLocker locker;
            // The strong reference keeps the page loaded while its handle is used in the loop.
            QSharedPointer<VyPDFPage> page = document->page(0, true).toStrongRef();
            int squares = 0;
            FS_RECTF rect {};
            for (int i = 0; i < FPDFPage_GetAnnotCount(page->handle()); ++i) {
                FPDF_ANNOTATION annot = FPDFPage_GetAnnot(page->handle(), i);
                if (FPDFAnnot_GetSubtype(annot) == FPDF_ANNOT_SQUARE) {
                    ++squares;
                    FPDFAnnot_GetRect(annot, &rect);
                }
                // Every handle from FPDFPage_GetAnnot has to be closed, whatever its subtype.
                FPDFPage_CloseAnnot(annot);
            }
            // One square left proves that Delete was refused. Its left edge still at 250 proves
            // that the drag was refused too, which the count alone would not show.
            QCOMPARE(squares, permitted ? 0 : 1);
            if (!permitted)
                QCOMPARE(rect.left, 250.f);
        }
        // Asks only whether there were messages, not how many, because the drag and the key press
        // are two attempts.
        QCOMPARE(m_errors.isEmpty(), permitted);
        if (!permitted)
            QVERIFY(m_errors.first().contains("adding or changing comments"));

        // Copying the text.
        m_errors.clear();
        // Selects the text directly on the document, so that the copy command has something to
        // copy and its refusal comes from the restriction, not from an empty selection.
        document->selectAllText();
        VyCommand *copy = view->commandManager()->ownCommand(VyCommandId::CopySelectedTextToClipboard);
        QVERIFY(copy);
        QCOMPARE(copy->execute(nullptr, nullptr), permitted ? 0 : 1);
        QCOMPARE(m_errors.size(), permitted ? 0 : 1);
        if (!permitted)
            QVERIFY(m_errors.first().startsWith("The document's security settings do not allow copying its text."));
    }
};

QTEST_MAIN(TestVyPDFPermissions)
#include "tst_vypdfpermissions.moc"
