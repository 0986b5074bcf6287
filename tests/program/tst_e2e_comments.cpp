// End to end: the program opens a PDF with a note; the user double-clicks
// the note, types into its pop-up and saves the file through the main menu
// ("Save as", "PDF"). The saved file holds the typed text in the note and
// passes qpdf --check.
//
// As in the other end-to-end tests the test program doubles as the program
// (VY_E2E_CHILD): the child runs the program's own entry with a scripted
// user.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainMenu.h"
#include "VyMenu.h"
#include "VyMainWidget.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFCommentPopup.h"
#include "VyPDFCommentPopupManager.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"
#include "startup/VyMain.h"

#include "fpdfview.h"
#include "vypdf_annot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

// Runs as two processes built from one executable: the parent writes a PDF with one note, starts
// itself with an environment variable set, and checks what comes back. The child runs the real
// program while a timer-driven state machine plays the user, one stage at a time. The target path
// travels to the child in the environment and the source path as its last argument. Results return
// as lines on standard output, as the exit code and as the saved PDF, which the parent reopens
// with PDFium.
const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_typed[] = "typed by the user";
// Counted up by the save prompt installed in childMain() and read in the Save stage, so it changes
// in the child process only.
int s_saveDialogs = 0;

// A step that returns without changing m_stage is tried again on the next 10 ms tick, so waiting
// never blocks the event loop. The 60 s limit lies below the parent's 120 s, so a stuck child
// reports its stage and exits by itself before the parent would kill it.
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source)
    {
        m_clock.start();
    }

private:
    // WaitForDocument has to be 0, the value m_stage starts with. The timeout report prints these
    // as numbers: "timeout at stage 3" means WaitForWrite.
    enum Stage { WaitForDocument, OpenPopup, Type, WaitForWrite, Save, Done };

    void step() override
    {
        // Looked up anew on each tick, as the ribbon, the menu and the view may not exist during
        // the first ones.
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        if (!mainWidget || !mainWidget->ribbon() || !mainWidget->ribbon()->mainButton() || !mainWidget->mainMenu())
            return;
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        VyPDFCommentPopupManager *popups = vyCommentPopupManager(view);
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !popups)
                return;
            m_window->activateWindow();
            m_stage = OpenPopup;
            return;
        case OpenPopup: {
            if (!vyE2EActive(m_window))
                return;
            int page = 0;
            // The centre of the note's /Rect [30 240 50 260]: x = (30 + 50) / 2 = 40, y = (240 +
            // 260) / 2 = 250. Both places must change together.
            const QPoint note = single->mapPoint(QPointF(40, 250), PdfUserSpace, WidgetPx, &page).toPoint();
            QTest::mouseDClick(single, Qt::LeftButton, {}, note);
            m_stage = Type;
            return;
        }
        case Type: {
            QTextEdit *editor = popups->textEditor();
            if (!popups->focusedPopup()) {
                // The window opened by the double click takes the focus
                // with a click into it.
                single->repaint();
                // The result of the click is not checked here: the next tick looks at
                // focusedPopup() again, and clicks again if it is still null.
                for (VyPDFCommentPopup *w : popups->popupsOfPage(0))
                    if (w->isOpen())
                        QTest::mouseClick(single, Qt::LeftButton, {}, w->contentRect().center().toPoint());
                return;
            }
            if (!editor || !editor->isVisible())
                return;
            vyChildReport(QStringLiteral("popup-open"));
            editor->setFocus();
            QTest::keyClicks(editor, QString::fromLatin1(s_typed));
            // Taken after the last key, so the reported time leaves out the typing itself.
            m_typedAt = m_clock.elapsed();
            m_stage = WaitForWrite;
            return;
        }
        case WaitForWrite:
            // Saving waits until the focused pop-up has no text change pending. The wait also ends
            // when no pop-up has the focus.
            if (popups->focusedPopup() && popups->focusedPopup()->hasPendingTextChange())
                return;
            vyChildReport(QStringLiteral("written after %1 ms").arg(m_clock.elapsed() - m_typedAt));
            m_stage = Save;
            return;
        case Save:
            // Called once per tick, with m_save keeping its place in the menu sequence between
            // calls. Without a document it cannot finish, and the time limit ends the run.
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view ? view->pdfDocument() : nullptr, s_saveDialogs))
                return;
            m_stage = Done;
            finish(0);
            return;
        case Done:
            return;
        }
    }

    const QString m_source;
    // Separate from the base class's private clock of the same name, which measures the time
    // limit; this one only times the write.
    QElapsedTimer m_clock;
    qint64 m_typedAt = 0;
    VyE2ESaveAsPdf m_save;
};

// The prompts are replaced before the program starts, so no real save dialog can hold up the
// scripted user. The program's return value becomes the exit code that the parent requires to be
// 0.
int childMain(int p_argc, char **p_argv)
{
    const QString target = qEnvironmentVariable(s_saveAsVar);
    vyE2EAnswerSavePrompts(target, &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

} // namespace

class TestEndToEndComments : public QObject
{
    Q_OBJECT

private slots:
    void typeIntoANotesPopupAndSave()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("note.pdf"));
        const QString target = dir.filePath(QStringLiteral("note-saved.pdf"));
        VyTestPdfWriter pdf;
        const int page = pdf.addPage(VyTestPdfPage());
        // These entries give the note no /Popup, which the HasPopup check on the saved file relies
        // on. The text is typed into existing contents, so the checks below look for s_typed
        // within the result rather than for equality.
        pdf.addAnnotation(page, "/Subtype /Text /Rect [30 240 50 260] /C [1 1 0] /T (Author) /Contents (Note)");
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        // Only whether the variable is set matters to main(), not its value.
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("popup-open")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        QByteArray checked;
        QVERIFY2(qpdfCheckClean(target, &checked), checked.constData());

        FPDF_InitLibrary();
        FPDF_DOCUMENT saved = FPDF_LoadDocument(QFile::encodeName(target).constData(), nullptr);
        QVERIFY(saved);
        VYPDF_ANNOTDICT note = nullptr;
        for (int i = 0; i < VyPDFPage_GetAnnotDictCount(saved, 0); ++i) {
            VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(saved, 0, i);
            if (VyPDFAnnotDict_GetSubtype(a) == FPDF_ANNOT_TEXT)
                note = a;
        }
        QVERIFY(note);
        // Text and flag are copied out while the document is open, because note is a handle into
        // it and must not be used after FPDF_CloseDocument().
        const QString contents = VyPDFAnnotationHelper::annotationContents(note);
        const QString rc = VyPDFAnnotationHelper::annotationRichText(note);
        const bool hasPopup = VyPDFAnnotDict_HasPopup(note);
        FPDF_CloseDocument(saved);
        FPDF_DestroyLibrary();
        QVERIFY2(contents.contains(QLatin1String(s_typed)), qPrintable(contents));
        QVERIFY2(rc.contains(QLatin1String(s_typed)) && rc.contains(QLatin1String("<body")), qPrintable(rc));
        QVERIFY(hasPopup);
    }
};

// The child branch comes before the QCoreApplication: Qt allows one application object at a time,
// and the child needs one that supports widgets. The parent needs its own for
// applicationFilePath(), with which vyRunChild() finds the executable to start.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndComments test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_comments.moc"
