// End to end: the program opens a test-made page of text; the user picks
// the text select tool from its command, drags over the first line, copies
// it, highlights it with the floating toolbar and saves through the main
// menu. The clipboard holds the line; the saved file has one Highlight whose
// QuadPoints cover the words, and passes qpdf --check.
//
// As in the other end-to-end tests the test program doubles as the program
// (VY_E2E_CHILD): the child runs the program's own entry with a scripted
// user.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyInteractionCommands.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"
#include "startup/VyMain.h"

#include "fpdfview.h"
#include "vypdf_annot.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
int s_saveDialogs = 0;

// Helvetica 20 at x 20, baseline 360: "Quill marks" runs to x 120.
const char s_line[] = "Quill marks";

void send(QWidget *p_view, QEvent::Type p_type, const QPoint &p_pos, Qt::MouseButtons p_buttons)
{
    const Qt::MouseButton button = p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(p_type, p_pos, button, p_buttons, Qt::NoModifier);
    QApplication::sendEvent(p_view, &e);
}

class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source) { }

private:
    enum Stage { WaitForDocument, Select, Copy, Highlight, Save, Done };

    void step() override
    {
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        if (!mainWidget || !mainWidget->ribbon() || !mainWidget->ribbon()->mainButton() || !mainWidget->mainMenu())
            return;
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        switch (m_stage) {
        case WaitForDocument: {
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !vyToolManager(view))
                return;
            VyActivateToolCommand::Arguments on;
            if (view->commandManager()->executeCommand(VyCommandId::ActivateTool + VyToolId::TextSelect, &on, nullptr)
                != 0)
                return;
            m_stage = Select;
            return;
        }
        case Select: {
            int page = 0;
            const QPoint from = single->mapPoint(QPointF(21, 366), PdfUserSpace, WidgetPx, &page).toPoint();
            page = 0;
            const QPoint to = single->mapPoint(QPointF(128, 366), PdfUserSpace, WidgetPx, &page).toPoint();
            send(single, QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(single, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
            send(single, QEvent::MouseMove, to, Qt::LeftButton);
            send(single, QEvent::MouseButtonRelease, to, Qt::NoButton);
            m_stage = Copy;
            return;
        }
        case Copy:
            QApplication::clipboard()->clear();
            view->commandManager()->executeCommand(VyCommandId::CopySelectedTextToClipboard, nullptr, nullptr);
            vyChildReport(QStringLiteral("copied: ") + QApplication::clipboard()->text());
            m_stage = Highlight;
            return;
        case Highlight: {
            QToolBar *toolbar = single->textSelectToolbar();
            if (!toolbar || !toolbar->isVisible())
                return;
            for (QAction *action : toolbar->actions()) {
                auto *command = qobject_cast<VyCommandAction *>(action);
                if (command && command->commandId() == VyCommandId::TextSelectToolbar)
                    QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
            }
            vyChildReport(QStringLiteral("highlighted"));
            m_stage = Save;
            return;
        }
        case Save:
            if (!m_save.step(m_window, mainWidget->ribbon()->mainButton(), mainWidget->mainMenu(),
                             view ? view->pdfDocument() : nullptr, s_saveDialogs))
                return;
            vyChildReport(QStringLiteral("saved"));
            m_stage = Done;
            finish(0);
            return;
        case Done:
            return;
        }
    }

    const QString m_source;
    VyE2ESaveAsPdf m_save;
};

int childMain(int p_argc, char **p_argv)
{
    const QString target = qEnvironmentVariable(s_saveAsVar);
    vyE2EAnswerSavePrompts(target, &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

} // namespace

class TestEndToEndTextSelect : public QObject
{
    Q_OBJECT

private slots:
    void selectCopyHighlightAndSave()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("text.pdf"));
        const QString target = dir.filePath(QStringLiteral("text-saved.pdf"));
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 400 400] /Resources "
                            + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
                    VyTestPdfWriter::text(20, 360, 20, s_line) + VyTestPdfWriter::text(20, 300, 20, "other words"));
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("copied: ") + QLatin1String(s_line)), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("saved")), log.constData());

        QByteArray checked;
        QVERIFY2(qpdfCheckClean(target, &checked), checked.constData());

        FPDF_InitLibrary();
        FPDF_DOCUMENT saved = FPDF_LoadDocument(QFile::encodeName(target).constData(), nullptr);
        QVERIFY(saved);
        QList<FS_QUADPOINTSF> quads;
        int highlights = 0;
        for (int i = 0; i < VyPDFPage_GetAnnotDictCount(saved, 0); ++i) {
            VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(saved, 0, i);
            if (VyPDFAnnotDict_GetSubtype(a) != FPDF_ANNOT_HIGHLIGHT)
                continue;
            ++highlights;
            for (int q = 0; q < VyPDFAnnotDict_CountQuadPoints(a); ++q) {
                FS_QUADPOINTSF quad;
                if (VyPDFAnnotDict_GetQuadPoints(a, q, &quad))
                    quads << quad;
            }
        }
        FPDF_CloseDocument(saved);
        FPDF_DestroyLibrary();
        QCOMPARE(highlights, 1);
        QCOMPARE(quads.size(), 1);
        // Upper left, upper right, lower left, lower right around the line
        // (x 20 to 120, baseline 360, Helvetica 20).
        const FS_QUADPOINTSF &q = quads.first();
        const QString corners = QStringLiteral("%1 %2, %3 %4, %5 %6, %7 %8")
                                        .arg(q.x1)
                                        .arg(q.y1)
                                        .arg(q.x2)
                                        .arg(q.y2)
                                        .arg(q.x3)
                                        .arg(q.y3)
                                        .arg(q.x4)
                                        .arg(q.y4);
        QVERIFY2(qAbs(q.x1 - 20) < 1.5 && qAbs(q.x3 - 20) < 1.5, qPrintable(corners));
        QVERIFY2(qAbs(q.x2 - 120) < 1.5 && qAbs(q.x2 - q.x4) < 0.5, qPrintable(corners));
        QVERIFY2(q.y1 > 370 && q.y1 < 385 && qAbs(q.y1 - q.y2) < 0.5, qPrintable(corners));
        QVERIFY2(q.y3 < 360 && q.y3 > 350 && qAbs(q.y3 - q.y4) < 0.5, qPrintable(corners));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndTextSelect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_textselect.moc"
