// End to end: the program opens a test-made page with a chapter line; the
// user picks "Headline 2" in the ribbon, marks the line with the headline
// tool, runs "Generate", types a new title in the options dialog and presses
// its "Generate", clicks the new contents line in the view and saves through
// the main menu. The click shows the chapter's page; the saved file's first
// page lists the title and the chapter, and passes qpdf --check.
//
// As in the other end-to-end tests the test program doubles as the program
// (VY_E2E_CHILD): the child runs the program's own entry with a scripted
// user.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "../interaction/VyInteractionTestUtil.h"

#include "VyCommandId.h"
#include "VyInteractionCommands.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFTOCOptionsEditWidget.h"
#include "VyPDFTool.h"
#include "VyPDFToolManager.h"
#include "VyPeerProgram.h"
#include "VyTOCHeadlineCustomRibbonItem.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"

#include "vypdf_annot.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
// Shared between the two halves of the child: childMain hands its address to the save prompt
// answerer, and the driver passes its current value to vyE2ESaveStep on each try.
int s_saveDialogs = 0;

const char s_chapter[] = "Chapter one";
const char s_title[] = "Quillmark contents";

// A mouse event carries both the button that caused it and the buttons held afterwards. A move has
// no causing button, so the helper derives that part from the type, while the caller gives the
// held state: LeftButton for a press or a drag, NoButton for a release or a hover. sendEvent
// delivers at once, so the view's handlers have run when this returns and the event can live on
// the stack.
void send(QWidget *p_view, QEvent::Type p_type, const QPoint &p_pos, Qt::MouseButtons p_buttons)
{
    const Qt::MouseButton button = p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(p_type, p_pos, button, p_buttons, Qt::NoModifier);
    QApplication::sendEvent(p_view, &e);
}

// Turns a point in PDF user space on the zero-based page p_page into widget pixels, rounded to
// whole ones. The result holds only for the view's present layout, so map right before sending.
QPoint widgetPoint(VyPDFDocumentSingleView *p_single, const QPointF &p_pdf, int p_page)
{
    int page = p_page;
    return p_single->mapPoint(p_pdf, PdfUserSpace, WidgetPx, &page).toPoint();
}

// A state machine: a call of step() does the work of at most one stage, and a return that leaves
// m_stage alone means the same stage is tried again on the next call. What the parent test checks
// goes out through vyChildReport as exact lines, so their wording must match the test below.
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 90000), m_source(p_source) { }

private:
    // Values start at 0, which leaves -1 free to mean finished; step() returns early on any
    // negative stage.
    enum Stage { WaitForDocument, PickLevel, Mark, Generate, InDialog, Click, Shown, Save };

    void step() override
    {
        VyMainWidget *main = vyE2EReadyMainWidget(m_window);
        if (m_stage < 0 || !main)
            return;
        auto *view = qobject_cast<VyPDFDocumentView *>(main->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        switch (m_stage) {
        case WaitForDocument:
            // The later stages use view, single and the tool manager without checking them, so
            // nothing moves on until all three exist and the source file is open.
            if (main->isFileOpen(m_source, nullptr) && single && vyToolManager(view))
                m_stage = PickLevel;
            return;
        case PickLevel: {
            auto *item = main->findChild<VyTOCHeadlineCustomRibbonItem *>();
            if (!item)
                return;
            // Index 1 is the second entry, "Headline 2"; the test expects the tool's formatting to
            // report level 2 for it.
            item->comboBox()->setCurrentIndex(1);
            // A missing or different formatting object gives -1, which reaches the log and fails
            // the test's check for "level: 2" instead of crashing the child.
            auto *f = dynamic_cast<VyPDFTOCHeadlineToolFormatting *>(vyToolManager(view)->toolFormatting(1));
            vyChildReport(QStringLiteral("level: %1").arg(f ? f->level() : -1));
            VyActivateToolCommand::Arguments on;
            view->commandManager()->executeCommand(VyCommandId::ActivateTool + VyToolId::TOCHeadlineMark, &on, nullptr);
            m_stage = Mark;
            return;
        }
        case Mark: {
            // The drag must not start before the headline tool is the active one, or the events
            // would go to another tool.
            if (vyToolManager(view)->activeToolId() != VyToolId::TOCHeadlineMark)
                return;
            // The chapter line: Helvetica 20 at x 40, baseline 500.
            const QPoint from = widgetPoint(single, QPointF(41, 506), 0);
            // By the standard Helvetica widths "Chapter one" is 5.503 em wide, 110 points at size
            // 20, so the line spans x 40 to about 150. The drag from 41 to 150 at 6 above the
            // baseline runs through its letters from end to end. Changing the text, size or
            // position in the test's page means changing these points too.
            const QPoint to = widgetPoint(single, QPointF(150, 506), 0);
            send(single, QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(single, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
            send(single, QEvent::MouseMove, to, Qt::LeftButton);
            send(single, QEvent::MouseButtonRelease, to, Qt::NoButton);
            m_stage = Generate;
            return;
        }
        case Generate:
            // The dialog's modal wait runs from a turn of its own.
            m_stage = InDialog;
            // executeCommand returns only after the dialog has closed, so the report of its result
            // comes after the InDialog steps have done their work. The stage is set beforehand
            // because those steps run inside that wait.
            QTimer::singleShot(0, view, [view]() {
                const int result = view->commandManager()->executeCommand(VyCommandId::TOCGenerate, nullptr, nullptr);
                vyChildReport(QStringLiteral("generate: %1").arg(result));
            });
            return;
        case InDialog: {
            auto *dialog = vyOpenWindowContent<VyPDFTOCOptionsEditWidget>();
            if (!dialog) {
                // No dialog means either that it has not opened yet or that it has already closed.
                // The page count tells the two apart: the source has one page, and the generated
                // contents page makes it two.
                if (view->pdfDocument()->pageCount() == 2)
                    m_stage = Click;
                return;
            }
            // The title doubles as a marker: once it is set, further steps that still find the
            // dialog open do nothing, so "Generate" is pressed only once.
            if (dialog->titleEdit()->text() != QLatin1String(s_title)) {
                dialog->titleEdit()->setText(QLatin1String(s_title));
                // QLineEdit::setText emits textChanged but not textEdited, which stands for typing
                // by the user, so the signal is emitted by hand.
                emit dialog->titleEdit()->textEdited(QLatin1String(s_title));
                QTimer::singleShot(0, dialog, &VyPDFTOCOptionsEditWidget::onGenerateButtonClicked);
            }
            return;
        }
        case Click: {
            // The contents line's link on the new first page.
            VYPDF_ANNOTDICT link = nullptr;
            FS_RECTF rect;
            {
                // The engine lock covers just the annotation lookup and is released at the end of
                // this block, before the mouse events run the view's own handlers.
                VyPDFEngineLocker locker;
                FPDF_DOCUMENT document = view->pdfDocument()->handle();
                // The loop stops at the first link whose rectangle could be read, so rect belongs
                // to link whenever link is set.
                for (int i = 0; i < VyPDFPage_GetAnnotDictCount(document, 0) && !link; ++i) {
                    VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(document, 0, i);
                    if (VyPDFAnnotDict_GetSubtype(a) == FPDF_ANNOT_LINK && VyPDFAnnotDict_GetRect(a, &rect))
                        link = a;
                }
            }
            if (!link) {
                vyChildReport(QStringLiteral("no link"));
                finish(3);
                return;
            }
            const QPoint at =
                    widgetPoint(single, QPointF((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), 0);
            // A hover comes first, as with a real mouse, so the view sees the pointer over the
            // link before the press.
            send(single, QEvent::MouseMove, at, Qt::NoButton);
            send(single, QEvent::MouseButtonPress, at, Qt::LeftButton);
            send(single, QEvent::MouseButtonRelease, at, Qt::NoButton);
            m_stage = Shown;
            // Counts the waits in the next stage, not clicks.
            m_clicks = 0;
            return;
        }
        case Shown:
            // The jump may settle over a few turns.
            if (single->actualPageNr() != 1 && ++m_clicks < 50)
                return;
            vyChildReport(QStringLiteral("shown page: %1").arg(single->actualPageNr()));
            m_stage = Save;
            return;
        case Save:
            // Saving takes several steps; m_save keeps its progress between calls until the
            // function returns true.
            if (!vyE2ESaveStep(&m_save, m_window, main, view->pdfDocument(), s_saveDialogs))
                return;
            m_stage = -1;
            finish(0);
            return;
        }
    }

    const QString m_source;
    VyE2ESaveAsPdf m_save;
    int m_clicks = 0;
};

// The prompt answers must be in place before the program starts, since vyE2ERunProgram runs it to
// its end and returns its exit code.
int childMain(int p_argc, char **p_argv)
{
    vyE2EAnswerSavePrompts(qEnvironmentVariable(s_saveAsVar), &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

} // namespace

class TestEndToEndTableOfContents : public QObject
{
    Q_OBJECT

private slots:
    void markGenerateFollowAndSave()
    {
        for (const char *program : {"qpdf", "pdftotext"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                QSKIP("a peer program is missing");
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("chapter.pdf"));
        const QString target = dir.filePath(QStringLiteral("chapter-saved.pdf"));
        VyTestPdfWriter pdf;
        // The chapter line's place and size here are what the Mark stage aims at.
        pdf.addPage("/MediaBox [0 0 600 800] /Resources "
                            + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
                    VyTestPdfWriter::text(40, 500, 20, s_chapter) + VyTestPdfWriter::text(40, 400, 12, "Body text"));
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        // The source path goes to the child as its argument, the save target through the
        // environment.
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("level: 2")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("generate: 0")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("shown page: 1")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        QByteArray checked;
        QVERIFY2(qpdfCheckClean(target, &checked), checked.constData());
        const QString first =
                QString::fromUtf8(runPeer(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", target, "-"}).output);
        QVERIFY2(first.contains(QLatin1String(s_title)) && first.contains(QLatin1String(s_chapter)), qPrintable(first));
        // The chapter was page 1 and becomes page 2 behind the contents page. Neither the title
        // nor the chapter name holds a digit, so the "2" has to come from the page number in the
        // contents line.
        QVERIFY2(first.contains(QLatin1String("2")), qPrintable(first));
    }
};

int main(int argc, char **argv)
{
    // This has to come before the QCoreApplication below: a process may have only one application
    // object, and the child's program run needs its own.
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndTableOfContents test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_toc.moc"
