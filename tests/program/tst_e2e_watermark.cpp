// End to end: the program opens a three-page file; in the "Edit" tab the
// user opens the watermark button's menu, its "Templates" submenu, clicks
// the built-in "Draft" template, closes the menus, clicks beside the
// watermark to let it go and saves through the main menu ("Save as",
// "PDF"). pdftotext finds the watermark's text on every page of the saved
// file, which passes qpdf --check.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "../interaction/VyInteractionTestUtil.h"

#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFDocumentView.h"
#include "VyPeerProgram.h"
#include "VyRibbonMenu.h"
#include "VyTemplateMenuItems.h"
#include "VyTestPdfWriter.h"

#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_template[] = "Draft";
// Used both to build the source and to check the saved file, so the two always agree.
const int s_pages = 3;
int s_saveDialogs = 0;

// Walks the stages one step() call at a time; a stage whose condition is not met yet returns and
// is tried again. The widgets are looked up afresh on each call, because menus open and close
// between calls and a kept pointer could go stale.
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 90000), m_source(p_source) { }

private:
    enum Stage { WaitForDocument, OpenMenu, OpenTemplates, ClickTemplate, CloseMenus, LetGo, Save, Done };

    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        if (!mainWidget)
            return;
        VyPDFDocumentView *view = mainWidget->currentPDFDocumentView();
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        VyPDFInteractionManager *manager = view ? vyInteractionManager(view) : nullptr;
        QWidget *category = mainWidget->ribbonCategory(QStringLiteral("edit"), QStringLiteral("text"));
        auto *button = category ? category->findChild<VyWatermarkCustomRibbonToolButton *>() : nullptr;
        // Holds the menu on top, or null when none is open. The menu stages compare it with the
        // button's menu and its submenu to know how far the opening has come.
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        switch (m_stage) {
        case WaitForDocument:
            // Later stages use single, manager and button unchecked, so all of them must exist
            // before the first move.
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !manager || !button)
                return;
            m_window->activateWindow();
            mainWidget->ribbon()->clickTabButton(QStringLiteral("edit"));
            m_stage = OpenMenu;
            return;
        case OpenMenu:
            // A test click on a hidden or disabled button would open nothing, so this waits until
            // the "Edit" tab is really showing.
            if (!vyE2EShowTab(mainWidget, QStringLiteral("edit")) || !button->isVisible() || !button->isEnabled())
                return;
            // The menu runs a loop of its own, in which the next steps run.
            m_stage = OpenTemplates;
            // The click returns only when the menu has closed. Queued on a timer, it lets this
            // step() return first; the stage is already OpenTemplates when the menu's loop starts
            // calling the next steps.
            QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            return;
        case OpenTemplates:
            if (!popup || popup != button->menu())
                return;
            // Highlights the "Templates" entry without a mouse; the right arrow key then opens the
            // submenu of the highlighted entry.
            popup->setActiveAction(button->templatesMenu()->menuAction());
            QTest::keyClick(popup, Qt::Key_Right);
            m_stage = ClickTemplate;
            return;
        case ClickTemplate: {
            // The submenu is now the popup on top; until it is, there are no rows to click.
            if (!popup || popup != button->templatesMenu())
                return;
            for (QToolButton *row : popup->findChildren<QToolButton *>()) {
                // Rows are told apart by their "template-name" property rather than by a visible
                // label. If no row matches, the stage stays and the search is repeated on the next
                // call.
                if (row->isVisible() && row->property("template-name").toString() == QLatin1String(s_template)) {
                    QTest::mouseClick(row, Qt::LeftButton);
                    vyChildReport(QStringLiteral("template clicked"));
                    m_stage = CloseMenus;
                }
            }
            return;
        }
        case CloseMenus:
            // A template click leaves the menu open.
            if (popup) {
                // One popup is closed per call, the top one first, so the submenu and the button's
                // menu go in turn. Only a call that finds none open moves on.
                popup->close();
                return;
            }
            m_stage = LetGo;
            return;
        case LetGo:
            single->repaint();
            // While something is still selected, click the page and check again on the next call.
            // The watermark is looked for only after the selection is gone, so what counts is that
            // it stays in the document once let go.
            if (manager->primary()) {
                vyClickOnPage(single, QPointF(20, 20));
                return;
            }
            if (view->pdfDocument()->privateData()->textDocumentsItem()->watermarkTextDocument()) {
                vyChildReport(QStringLiteral("watermark added"));
                m_stage = Save;
            }
            return;
        // Called again until the save has gone through; m_save carries the progress from call to
        // call.
        case Save:
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view->pdfDocument(), s_saveDialogs))
                return;
            // Done makes any further call harmless after finish().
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
    vyE2EAnswerSavePrompts(qEnvironmentVariable(s_saveAsVar), &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

} // namespace

class TestEndToEndWatermark : public QObject
{
    Q_OBJECT

private slots:
    void watermarkFromTemplateOnEveryPage()
    {
        // Unlike a skip, a missing peer program fails this test, with the program's name as the
        // message.
        for (const char *program : {"qpdf", "pdftotext"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(), program);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("three.pdf"));
        const QString target = dir.filePath(QStringLiteral("watermarked.pdf"));
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 400, 400);
        // The same empty 400 by 400 page three times. The source has no text of its own, so any
        // letters found later come from the watermark.
        pdf.addPages(QVector<VyTestPdfPage>(s_pages, page));
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        // Each of these must appear as a whole line of the child's reports. The first one missing
        // heads the failure message, followed by the full log, which shows how far the driver
        // came.
        for (const char *line : {"template clicked", "watermark added", "saved"})
            QVERIFY2(run.lines.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + "\n" + log));

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        // pdftotext counts pages from 1, and giving the same number to -f and -l reads that page
        // alone, so a watermark missing on one page is not hidden by the others.
        for (int i = 1; i <= s_pages; ++i) {
            // The text runs at 45 degrees, which pdftotext breaks into
            // single letters: read in content order, without the breaks.
            const VyPeerRun text = runPeer(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(i),
                                            QStringLiteral("-l"), QString::number(i), target, QStringLiteral("-")});
            QCOMPARE(text.exitCode, 0);
            // Output such as "D", "r", "a", "f", "t" on separate lines becomes "Draft". The
            // pattern also removes the form feed that pdftotext puts after a page.
            const QString letters = QString::fromUtf8(text.output).remove(QRegularExpression(QStringLiteral("\\s")));
            QVERIFY2(letters.contains(QLatin1String(s_template)),
                     qPrintable(QStringLiteral("page %1: ").arg(i) + QString::fromUtf8(text.output)));
        }
    }
};

int main(int argc, char **argv)
{
    // The child must branch off before the QCoreApplication is made, since its program run creates
    // the application object and there can be only one.
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndWatermark test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_watermark.moc"
