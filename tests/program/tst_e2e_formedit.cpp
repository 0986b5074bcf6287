// End to end: the program opens an empty page; in the "Forms" tab the user
// draws a field of each of the six kinds, moves the text field, resizes the
// push button and deletes the check box. A script edited in the JavaScript
// editor becomes the text field's format script and the field is renamed
// through the form-field functions; the file is saved through the main
// menu ("Save as", "PDF"). qpdf finds the file sound and lists the five
// fields, the new name and the script; mutool and pdftoppm draw them.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "../interaction/VyInteractionTestUtil.h"

#include "VyMainMenu.h"
#include "VyMainWidget.h"
#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFAcroFormFieldInteractable.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFJavaScriptCodeEditWidget.h"
#include "VyPDFToolManager.h"
#include "VyInkBounds.h"
#include "VyPeerProgram.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"
#include "QCodeEditor.h"
#include "VyCustomTitlebarWindow.h"
#include "startup/VyMain.h"

#include <vypdf_field.h>

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Only the presence of this variable counts, not its value: main() tests whether it is set, and
// both tests put it into the environment of the child they start.
const char s_childVar[] = "VY_E2E_CHILD";
// Carries the path to save to from the test to the child, which hands it to the code that answers
// the save prompts.
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
// Typed key by key into the JavaScript editor by the child. The parent later looks for its
// function name in the qpdf output, so the two have to change together.
const char s_script[] = "AFNumber_Format(2, 0, 0, 0, \"\", true);";
const char s_newName[] = "renamed_text";
// The tools to draw with, as offsets from tool 37, in order; every kind
// once and then edited when not set.
const char s_kindsVar[] = "VY_E2E_FIELD_KINDS";
// Lives in the child process only. childMain passes its address to the prompt answering code, and
// the Save stage hands the current value to vyE2ESaveStep.
int s_saveDialogs = 0;

// The k-th field drawn, one under the other.
QRectF drawnRect(int k)
{
    // Page coordinates have y pointing up, so top() of the result is the lower edge on the page
    // and bottom() the upper one. For k = 0 the field spans y 300 to 340, for k = 1 245 to 285,
    // for k = 5 25 to 65; the step of 55 leaves a gap of 15 between fields of height 40.
    const double y = 340 - k * 55;
    return QRectF(40, y - 40, 120, 40);
}

// Works the program's window as a state machine. Each call of step() does at most one stage, and a
// return that leaves m_stage unchanged means that the same stage is tried again on the next call.
// Events can thus run between stages, and nothing here has to wait in a loop.
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 90000), m_source(p_source) { }

private:
    // PickTool and Draw alternate once per entry of m_kinds. Edit and Script follow only when
    // m_edit is set; otherwise the last Draw leads straight to Save.
    enum Stage { WaitForDocument, ShowForms, PickTool, Draw, Edit, Script, Save, Done };

    int widgetCount(VyPDFDocument *p_doc) const
    {
        // Counts widgets in the document itself, over all its pages, so a field that was there
        // before the drawing is counted too.
        QList<VyPDFAcroFormWidgetEntry> widgets;
        VyPDFAcroFormFieldHelper::listWidgets(p_doc->handle(), p_doc->pageCount(), widgets);
        return widgets.size();
    }

    // Clicks at a page position and returns the widget that this made the primary selection. The
    // result is null when the selection is empty or is something other than a form field, so
    // callers can test whether the click hit.
    VYPDF_ANNOTDICT selectAt(VyPDFDocumentView *p_view, VyPDFDocumentSingleView *p_single, const QPointF &p_pdf)
    {
        vyClickOnPage(p_single, p_pdf);
        auto *field = qobject_cast<VyPDFAcroFormFieldInteractable *>(vyInteractionManager(p_view)->primary().data());
        return field ? field->widget() : nullptr;
    }

    void step() override
    {
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        // The window's parts are looked up afresh on each call, and nothing is done until the
        // ribbon, its main button and the main menu all exist.
        if (!mainWidget || !mainWidget->ribbon() || !mainWidget->ribbon()->mainButton() || !mainWidget->mainMenu())
            return;
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        VyPDFToolManager *tools = vyToolManager(view);
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !tools)
                return;
            m_window->activateWindow();
            // The starting count must be taken before the first field is drawn. It is 0 for the
            // blank page and 1 for the form that already holds a text field.
            m_before = widgetCount(view->pdfDocument());
            m_stage = ShowForms;
            return;
        case ShowForms:
            mainWidget->ribbon()->clickTabButton(QStringLiteral("forms"));
            m_stage = PickTool;
            return;
        case PickTool: {
            VyRibbonTab *tab = mainWidget->ribbon()->currentTab();
            const int kind = m_kinds.at(m_index);
            // Command ids and tool ids run in parallel: kind 5 is command 200142 and tool 42. The
            // button is missing until the forms tab is the current one, in which case the stage is
            // tried again.
            QToolButton *button = tab ? buttonOfCommand(tab, 200137 + kind) : nullptr;
            if (!button)
                return;
            QTest::mouseClick(button, Qt::LeftButton);
            // The click must really have made the tool active, or the drag in the next stage would
            // not draw a field.
            if (tools->activeToolId() != 37 + kind)
                return;
            m_stage = Draw;
            return;
        }
        case Draw: {
            const QRectF r = drawnRect(m_index);
            vyDragOnPage(single, r.topLeft(), r.bottomRight());
            // A field counts as drawn when there is exactly one more widget than before and the
            // active tool has gone back to 1. With one widget at the start, the first drag must
            // give 1 + 0 + 1 = 2.
            if (widgetCount(view->pdfDocument()) != m_before + m_index + 1 || tools->activeToolId() != 1)
                return;
            vyChildReport(QStringLiteral("drawn %1").arg(37 + m_kinds.at(m_index)));
            // Raised before the next stage is chosen, so the comparison below sees the number of
            // fields finished: with six kinds, 1 to 5 go back to PickTool and 6 goes on.
            ++m_index;
            m_stage = m_index < m_kinds.size() ? PickTool : m_edit ? Edit : Save;
            return;
        }
        case Edit: {
            // Move the text field (tool 42) right by 180, resize the push
            // button (tool 37) by its top right grip, delete the check box.
            const QRectF text = drawnRect(5), button = drawnRect(0), check = drawnRect(1);
            // The click selects the field first so that the drag after it moves that field. The
            // handle is kept because the Script stage renames this same field and gives it the
            // script.
            m_text = selectAt(view, single, text.center());
            vyDragOnPage(single, text.center(), text.center() + QPointF(180, 0));
            // The upper right corner on the page is right() and bottom(), here (160, 340).
            // Dragging it to (220, 360) turns 120 x 40 into 180 x 60 with the lower left corner
            // still at (40, 300), which is the rectangle the test expects.
            if (selectAt(view, single, button.center()) != nullptr)
                vyDragOnPage(single, QPointF(button.right(), button.bottom()),
                             QPointF(button.right() + 60, button.bottom() + 20));
            if (selectAt(view, single, check.center()) != nullptr) {
                // The key press goes to the page view, which needs the focus for it; the selection
                // made by the click decides what is deleted.
                single->setFocus();
                QTest::keyClick(single, Qt::Key_Delete);
            }
            // Starting from a blank page, six drawn less one deleted gives the "fields 5" that the
            // test looks for.
            vyChildReport(QStringLiteral("fields %1").arg(widgetCount(view->pdfDocument())));
            m_stage = Script;
            return;
        }
        case Script: {
            // The typing has to be queued before editScript is called. The results of that call
            // are used right after it, so the timer must fire while the call is still running and
            // its window is open.
            QTimer::singleShot(0, []() {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(w))
                        if (auto *editor = qobject_cast<VyPDFJavaScriptCodeEditWidget *>(window->centralWidget())) {
                            QTest::keyClicks(editor->editor(), QString::fromLatin1(s_script));
                            editor->okButton()->click();
                        }
            });
            QString script;
            // Starts as true, so a call that leaves it untouched counts as cancelled and no script
            // is stored.
            bool cancelled = true;
            VyPDFJavaScriptCodeEditWidget::editScript(m_window, script, cancelled);
            FPDF_DOCUMENT doc = view->pdfDocument()->handle();
            bool stored = false;
            {
                // The engine lock is held only for this block, around the direct calls on the
                // field, and is released before the report and the change to the document's state.
                VyPDFEngineLocker lock;
                // The length is in bytes while size() counts 16 bit units, hence the factor two:
                // 38 characters make 76 bytes, without a terminator.
                const QByteArray utf16(reinterpret_cast<const char *>(script.utf16()), script.size() * 2);
                // The order matters, as each step runs only if those before it succeeded: the
                // action must have been created before it can be fetched and given its JavaScript.
                stored = !cancelled && m_text && VyPDFAcroFormFieldHelper::setPartialName(doc, m_text, s_newName)
                         && VyPDFField_CreateAAction(m_text, VYPDF_AACTION_FORMAT)
                         && VyPDFAction_SetJavaScript(VyPDFField_GetAAction(m_text, VYPDF_AACTION_FORMAT),
                                                      utf16.constData(), utf16.size());
            }
            vyChildReport(stored ? QStringLiteral("script stored") : QStringLiteral("script not stored"));
            // The calls above work on the field handle directly, so the document is marked as
            // modified by hand.
            view->pdfDocument()->setModified(true);
            m_stage = Save;
            return;
        }
        case Save:
            // Saving takes several calls, with the progress kept in m_save; the stage stays until
            // the helper reports that it is through.
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view->pdfDocument(), s_saveDialogs))
                return;
            // Set before finish() so that a further call of step() does nothing.
            m_stage = Done;
            finish(0);
            return;
        case Done:
            return;
        }
    }

    // The kinds to draw from the variable, or every kind once and then the
    // edits.
    static QList<int> kindsToDraw()
    {
        // "5,5,1" gives the kinds 5, 5 and 1 in that order, repeats included. Empty parts are
        // skipped, and a part that is not a number becomes 0.
        QList<int> kinds;
        for (const QString &k : qEnvironmentVariable(s_kindsVar).split(QLatin1Char(','), Qt::SkipEmptyParts))
            kinds << k.toInt();
        return kinds.isEmpty() ? QList<int> {0, 1, 2, 3, 4, 5} : kinds;
    }

    const QString m_source;
    const QList<int> m_kinds = kindsToDraw();
    // The edits pick their fields by fixed positions (0, 1 and 5), which hold only for the default
    // order, so setting the variable turns them off.
    const bool m_edit = !qEnvironmentVariableIsSet(s_kindsVar);
    int m_index = 0;
    int m_before = 0;
    VYPDF_ANNOTDICT m_text = nullptr;
    VyE2ESaveAsPdf m_save;
};

int childMain(int p_argc, char **p_argv)
{
    const QString target = qEnvironmentVariable(s_saveAsVar);
    // The answers have to be in place before the program runs, since the prompts come up from
    // within it.
    vyE2EAnswerSavePrompts(target, &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

// MuPDF and poppler draw something inside each of the rectangles of the
// saved 400 x 400 page.
void peersDrawFields(const QTemporaryDir &p_dir, const QString &p_target, const QList<QRectF> &p_rects)
{
    const QString mutoolPng = p_dir.filePath(QStringLiteral("mutool.png"));
    const QString popplerBase = p_dir.filePath(QStringLiteral("poppler"));
    // At 72 dpi one pixel is one point, so the 400 point page gives a 400 pixel image and page
    // positions can be used as pixels after a flip.
    QCOMPARE(runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o", mutoolPng, p_target}).exitCode, 0);
    QCOMPARE(runPeer(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", p_target, popplerBase}).exitCode,
             0);
    for (const QString &png : {mutoolPng, popplerBase + ".png"}) {
        const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(400, 400));
        // Images count rows from the top while the page counts from the bottom, so a field's upper
        // edge at y = 360 becomes row 400 - 360 = 40.
        for (const QRectF &r : p_rects)
            QVERIFY2(!inkBounds(image, QRectF(r.left(), 400 - r.bottom(), r.width(), r.height()).toAlignedRect())
                              .isEmpty(),
                     qPrintable(png));
    }
}

} // namespace

// Each test writes a PDF, lets a child process edit and save it, and then judges the result from
// outside: by the lines the child reported and by what other programs find in the saved file.
class TestEndToEndFormEdit : public QObject
{
    Q_OBJECT

private slots:
    void drawEditAndSaveFields()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("blank.pdf"));
        const QString target = dir.filePath(QStringLiteral("fields.pdf"));
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 400, 400);
        pdf.addPage(page);
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 180000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("fields 5")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("script stored")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        QList<VyQpdfField> fields;
        QVERIFY(qpdfFormFields(target, fields));
        QCOMPARE(fields.size(), 5);
        QStringList names;
        QList<QRectF> rects;
        for (const VyQpdfField &f : fields) {
            names << f.fullName;
            rects << f.rect;
        }
        QVERIFY2(names.contains(QLatin1String(s_newName)), qPrintable(names.join(", ")));
        // The text field drawn at (40, 25) must have moved to (220, 25) with its size of 120 x 40
        // unchanged.
        QVERIFY(rects.contains(drawnRect(5).translated(180, 0)));
        QVERIFY(rects.contains(QRectF(40, 300, 180, 60)));
        const VyPeerRun objects = runPeer(QStringLiteral("qpdf"), {"--json", "--json-key=qpdf", target});
        // This shows that the script is somewhere in the saved file, not which field holds it.
        QVERIFY(objects.output.contains("AFNumber_Format"));

        // MuPDF and poppler draw every field.
        peersDrawFields(dir, target, rects);
    }

    // Two text fields and a check box drawn into a blank page, or into a
    // form of its own (DA, DR, a text field named as a new one would be and
    // taking the form's look), get names of their own and the print flag;
    // the form keeps its DA and DR.
    void newFieldsLeaveTheFormAlone_data()
    {
        QTest::addColumn<bool>("withForm");
        QTest::newRow("blank page") << false;
        QTest::newRow("own form") << true;
    }

    void newFieldsLeaveTheFormAlone()
    {
        QFETCH(bool, withForm);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("form.pdf"));
        const QString target = dir.filePath(QStringLiteral("added.pdf"));
        VyTestPdfWriter pdf;
        const int page = pdf.addPage("/MediaBox [0 0 400 400] /Resources << >>");
        const QByteArray da = "/Helv 0 Tf 0 0 1 rg";
        if (withForm) {
            const int helv = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
            // The old field lies at x 250 to 350, clear of the column at x 40 to 160 in which the
            // child draws. Having no DA of its own, it depends on the form's.
            const int old = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (TextField) /V (kept) /F 4 "
                                                    "/Rect [250 20 350 40] /P %P0%");
            pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(old) + "] /DA (" + da
                                  + ") /DR << /Font << /Helv " + VyTestPdfWriter::ref(helv) + " >> >> >>");
        }
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        // Two text fields in a row also show that the second gets a name different from the first.
        // Since the variable is set, the child saves right after drawing.
        variables.insert(QString::fromLatin1(s_kindsVar), QStringLiteral("5,5,1"));
        const VyChildRun run = vyRunChild(dir, variables, {source}, 180000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        QList<VyQpdfField> fields;
        QVERIFY(qpdfFormFields(target, fields));
        const int count = withForm ? 4 : 3;
        QCOMPARE(fields.size(), count);
        QSet<QString> names;
        QList<QRectF> drawn;
        for (const VyQpdfField &f : qAsConst(fields)) {
            names << f.fullName;
            // 4 is the print bit alone, so a field that was also hidden or locked would fail here.
            QVERIFY2(f.flags == 4, qPrintable(f.fullName));
            if (withForm && f.fullName == QLatin1String("TextField"))
                QVERIFY2(f.da.isEmpty(), qPrintable(f.da)); // still the form's look
            else
                drawn << f.rect;
        }
        // The set merges equal names, so two fields sharing a name make it smaller than the number
        // of fields.
        QVERIFY2(names.size() == count, qPrintable(QStringList(names.values()).join(", ")));
        // MuPDF and poppler draw the new fields.
        peersDrawFields(dir, target, drawn);
        // A failed check inside peersDrawFields returns only from that function, so the failure
        // has to be asked for here to stop the test.
        if (!withForm || QTest::currentTestFailed())
            return;
        const QJsonObject objects = qpdfObjects(target);
        const QJsonValue root = qpdfResolved(objects, objects["trailer"]["value"]["/Root"]);
        const QJsonValue form = qpdfResolved(objects, root["/AcroForm"]);
        // qpdf's JSON marks text strings with the prefix "u:", which therefore belongs to the
        // expected value.
        QCOMPARE(form["/DA"].toString(), "u:" + QString::fromLatin1(da));
        const QJsonValue dr = qpdfResolved(objects, form["/DR"]);
        // Each level may be a reference or a direct dictionary, so every step from DR through Font
        // to Helv is resolved before the next key is read.
        const QJsonValue font = qpdfResolved(objects, qpdfResolved(objects, dr["/Font"])["/Helv"]);
        QCOMPARE(font["/BaseFont"].toString(), QStringLiteral("/Helvetica"));
    }
};

int main(int argc, char **argv)
{
    // Must come before the QCoreApplication below: the child runs the whole program, which brings
    // its own application object, and a process can have only one.
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndFormEdit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_formedit.moc"
