// End to end: the program opens a twelve-page file; in the pages tab the
// user switches the editing mode on, deletes three pages (control-clicks
// and the delete key), turns one with its rotate button, inserts two empty
// pages with the insert button after the last page, imports two pages of an
// encrypted file before the first one (the password asked for), moves a
// page with its move button, pins "Rotate to 90°" in the quick access tab
// through the pin chooser and runs it, and saves through the main menu.
// qpdf checks the file and reads the turns, pdftotext the order, mutool the
// count.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "VyTestModalAnswers.h"

#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFNewDocumentPagesDialog.h"
#include "VyPDFPagesSideMenu.h"
#include "VyPDFPagesView.h"
#include "VyPDFQuickAccessSideMenu.h"
#include "VyPDFQuickPinFunctionChooseWidget.h"
#include "VyPeerProgram.h"
#include "VySideMenu.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Set by the test for the process it starts: the same executable then runs childMain() and plays
// the user. The other two variables carry the path to save under and the path to import.
const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_importVar[] = "VY_E2E_IMPORT";
const char s_password[] = "secret";
// File-wide, because childMain() hands its address to the save answers before a driver exists; the
// Save stage passes it on to vyE2ESaveStep().
int s_saveDialogs = 0;

// Works through m_stage, one case per call of step(). A case whose condition isn't met yet returns
// with the stage unchanged, so the next call tries it again. The reports are the lines the test
// looks for in the child's output.
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 90000), m_source(p_source) { }

private:
    // The order matters beyond the reports, as the page indexes in step() are those left by the
    // stages before. The class doesn't set m_stage, so WaitForDocument, value 0, has to match the
    // base driver's start value.
    enum Stage {
        WaitForDocument,
        EditMode,
        SelectThree,
        Deleted,
        Rotate,
        InsertEmpty,
        EmptyDialog,
        Import,
        ImportDialog,
        Move,
        OpenQuick,
        Choose,
        RunPinned,
        Save,
        Done
    };

    // Clicks the scene item in the pages view.
    static void click(VyPDFPagesView *p_view, QGraphicsItem *p_item, Qt::KeyboardModifiers p_modifiers = {})
    {
        // Scrolls first, since scrolling changes what mapFromScene() returns; a point taken
        // earlier would miss the item.
        p_view->ensureVisible(p_item, 10, 10);
        const QPoint at = p_view->mapFromScene(p_item->sceneBoundingRect().center());
        QTest::mouseClick(p_view->viewport(), Qt::LeftButton, p_modifiers, at);
    }

    // Clicks the insert button at the gap before page p_page, from a turn of
    // its own (the dialog waits in a loop of its own).
    static void clickInsert(VyPDFPagesView *p_view, int p_page)
    {
        for (VyPDFPageEditActionButtonGraphicItem *button : p_view->pagesScene()->insertButtons())
            if (button->pageIndex() == p_page) {
                p_view->ensureVisible(button, 10, 10);
                const QPoint at = p_view->mapFromScene(button->sceneBoundingRect().center());
                // The point is worked out now but used in a later turn, so the view mustn't scroll
                // in between. With p_view as context object, Qt drops the call if the view is
                // destroyed first.
                QTimer::singleShot(0, p_view,
                                   [p_view, at] { QTest::mouseClick(p_view->viewport(), Qt::LeftButton, {}, at); });
                return;
            }
    }

    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        if (!mainWidget)
            return;
        // Looked up afresh on each step, each pointer null when the one before it is.
        // WaitForDocument holds back until the panel exists and EditMode until the scene does, so
        // later cases use them without asking again.
        VyPDFDocumentView *view = mainWidget->currentPDFDocumentView();
        VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
        VySideMenuTab *tab = view ? view->leftSideMenu()->tab(QStringLiteral("pages")) : nullptr;
        auto *panel = tab ? qobject_cast<VyPDFPagesSideMenu *>(tab->contentWidget()) : nullptr;
        VyPDFPagesView *pages = panel ? panel->pagesView() : nullptr;
        VyPDFPagesScene *scene = pages ? pages->pagesScene() : nullptr;
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !view->currentSingleView() || !panel)
                return;
            m_window->activateWindow();
            if (!panel->isVisible())
                QTest::mouseClick(tab->tabButton(), Qt::LeftButton);
            m_stage = EditMode;
            return;
        case EditMode: {
            if (!panel->isInitialised() || !scene)
                return;
            QWidget *button = panel->findChild<QToolBar *>()->widgetForAction(panel->editAction());
            QTest::mouseClick(button, Qt::LeftButton);
            if (panel->isEditMode()) {
                vyChildReport(QStringLiteral("editing"));
                m_stage = SelectThree;
            }
            return;
        }
        case SelectThree:
            // Indexes count from 0, so 1, 3 and 5 are the pages labelled Page 2, Page 4 and Page
            // 6.
            click(pages, scene->cellOfPage(1));
            click(pages, scene->cellOfPage(3), Qt::ControlModifier);
            click(pages, scene->cellOfPage(5), Qt::ControlModifier);
            // Deleting waits for exactly this selection, because one page more or less would shift
            // the indexes that later stages use.
            if (scene->selectedPages() != QList<int> {1, 3, 5})
                return;
            pages->setFocus();
            QTest::keyClick(pages->viewport(), Qt::Key_Delete);
            m_stage = Deleted;
            return;
        case Deleted:
            if (document->pageCount() != 9)
                return;
            vyChildReport(QStringLiteral("deleted"));
            m_stage = Rotate;
            return;
        case Rotate: {
            VyPDFPageEditActionButtonGraphicItem *rotate = scene->selectionButton(VyPDFPageEditAction::RotateRight);
            // Of the nine pages left (1, 3, 5, 7 to 12), index 1 is now Page 3. The click waits
            // until the button stands for that page. The turn itself is checked in the saved file.
            if (!rotate || rotate->pageIndex() != 1)
                return;
            click(pages, rotate);
            vyChildReport(QStringLiteral("rotated"));
            m_stage = InsertEmpty;
            return;
        }
        case InsertEmpty:
            // The stage changes before the click is queued, so the next step already looks for the
            // dialog. Index 9 is the gap behind the last of nine pages.
            m_stage = EmptyDialog;
            clickInsert(pages, 9);
            return;
        case EmptyDialog: {
            auto *dialog = vyOpenWindowContent<VyPDFNewDocumentPagesDialog>();
            // Without a dialog it is either not open yet or closed again, and the page count tells
            // which: 9 before, 9 + 2 = 11 after.
            if (!dialog) {
                if (document->pageCount() == 11) {
                    vyChildReport(QStringLiteral("inserted"));
                    m_stage = Import;
                }
                return;
            }
            dialog->findChild<QSpinBox *>(QStringLiteral("countSpinBox"))->setValue(2);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
            return;
        }
        case Import:
            m_stage = ImportDialog;
            clickInsert(pages, 0);
            return;
        case ImportDialog: {
            auto *dialog = vyOpenWindowContent<VyPDFNewDocumentPagesDialog>();
            if (!dialog) {
                // 11 + 2 = 13. Were the page selection ignored, the file's three pages would make
                // it 14 and the stage would not end.
                if (document->pageCount() == 13) {
                    vyChildReport(QStringLiteral("imported"));
                    m_stage = Move;
                }
                return;
            }
            // The kind comes first, then the file, then the pages of that file. The hooks set in
            // childMain() answer the questions for the file name and the password.
            QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("typeImportPDFRadioButton")),
                              Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("pdfFileButton")), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("selectSomePagesRadioButton")),
                              Qt::LeftButton);
            dialog->findChild<QLineEdit *>(QStringLiteral("pageSelectionLineEdit"))->setText(QStringLiteral("1-2"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
            return;
        }
        case Move: {
            // Returns after the click, so that a later step finds the page selected and its
            // buttons in place. With the two imported pages in front, index 4 is Page 5.
            if (!scene->mainSelectedItem() || scene->mainSelectedItem()->pageIndex() != 4) {
                click(pages, scene->cellOfPage(4));
                return;
            }
            // Higher means a higher index: Page 5 goes from 4 to 5 and changes places with Page 7.
            VyPDFPageEditActionButtonGraphicItem *move = scene->selectionButton(VyPDFPageEditAction::MoveHigher);
            if (!move || move->pageIndex() != 4)
                return;
            click(pages, move);
            vyChildReport(QStringLiteral("moved"));
            m_stage = OpenQuick;
            return;
        }
        case OpenQuick: {
            VySideMenuTab *quick = view->rightSideMenu()->tab(QStringLiteral("quick"));
            auto *panel = quick ? qobject_cast<VyPDFQuickAccessSideMenu *>(quick->contentWidget()) : nullptr;
            if (!panel)
                return;
            if (!panel->isVisible()) {
                QTest::mouseClick(quick->tabButton(), Qt::LeftButton);
                return;
            }
            // Pressed directly, not queued as in clickInsert(), so this click has to return while
            // the chooser is still open.
            QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("pinFunctionButton")), Qt::LeftButton);
            m_stage = Choose;
            return;
        }
        case Choose: {
            auto *chooser = vyOpenWindowContent<VyPDFQuickPinFunctionChooseWidget>();
            if (!chooser)
                return;
            const QList<QTreeWidgetItem *> found =
                    chooser->tree()->findItems(QStringLiteral("Rotate to 90°"), Qt::MatchExactly | Qt::MatchRecursive);
            if (found.isEmpty())
                return;
            found.first()->setSelected(true);
            QTest::mouseClick(chooser->selectButton(), Qt::LeftButton);
            m_stage = RunPinned;
            return;
        }
        case RunPinned: {
            auto *panel = qobject_cast<VyPDFQuickAccessSideMenu *>(
                    view->rightSideMenu()->tab(QStringLiteral("quick"))->contentWidget());
            for (VyPDFQuickPinFunctionEntry *entry : panel->entries())
                if (entry->action()->text() == QStringLiteral("Rotate to 90°") && entry->isVisible()) {
                    vyChildReport(QStringLiteral("pinned"));
                    QTest::mouseClick(entry->mainButton(), Qt::LeftButton);
                }
            // A rotation of 1 is the 90° turn. It belongs to the view: the rotations expected in
            // the saved file don't contain it.
            if (view->currentSingleView()->rotation() != 1)
                return;
            vyChildReport(QStringLiteral("ran pinned"));
            m_stage = Save;
            return;
        }
        case Save:
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, document, s_saveDialogs))
                return;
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
    const QString import = qEnvironmentVariable(s_importVar);
    VyUserPrompts::Functions &prompts = VyUserPrompts::functions();
    prompts.openFileName = [import](QWidget *, const QString &, const QString &, const QString &, QString *) {
        return import;
    };
    // Answers with the same constant the test encrypts the import file with. The reported title
    // lets the test see that the program did ask for a password.
    prompts.input = [](QWidget *, const QString &p_title, const QString &, const QString &, Qt::TextFormat, bool) {
        vyChildReport(QStringLiteral("asked: %1").arg(p_title));
        VyMessageInputResult answer;
        answer.cancelled = false;
        answer.text = QLatin1String(s_password);
        return answer;
    };
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

// Gives the /Rotate of the pages in page order. In qpdf's JSON a page is named by a reference such
// as "7 0 R", and its dictionary is found as "obj:7 0 R" in the object table, the second element
// of the "qpdf" array.
QList<int> pageRotations(const QString &p_path)
{
    const VyPeerRun run = runPeer(QStringLiteral("qpdf"), {QStringLiteral("--json"), p_path});
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    const QJsonObject objects = root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    QList<int> rotations;
    for (const QJsonValue &page : root.value(QStringLiteral("pages")).toArray()) {
        const QString ref = page.toObject().value(QStringLiteral("object")).toString();
        // A page without a /Rotate of its own gives 0, since toInt() of a missing value is 0.
        rotations << objects.value(QStringLiteral("obj:") + ref)
                             .toObject()
                             .value(QStringLiteral("value"))
                             .toObject()
                             .value(QStringLiteral("/Rotate"))
                             .toInt();
    }
    return rotations;
}

} // namespace

class TestEndToEndPages : public QObject
{
    Q_OBJECT

private slots:
    // Writes both input files, runs the child to its end and then judges the saved file with
    // outside tools, not with the program's own reader. A missing tool fails the test before the
    // child starts.
    void editPagesAndSave()
    {
        for (const char *program : {"qpdf", "pdftotext", "mutool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(), program);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("twelve.pdf"));
        const QString import = dir.filePath(QStringLiteral("locked.pdf"));
        const QString target = dir.filePath(QStringLiteral("edited.pdf"));
        VyTestPdfWriter pdf;
        pdf.addNumberedPages(12);
        QVERIFY(pdf.write(source));
        VyTestPdfWriter locked;
        locked.addNumberedPages(3, "Imported ");
        locked.setUserPassword(s_password);
        QVERIFY(locked.write(import));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        variables.insert(QString::fromLatin1(s_importVar), import);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        for (const char *line : {"editing", "deleted", "rotated", "inserted", "asked: Enter password", "imported",
                                 "moved", "pinned", "ran pinned", "saved"})
            QVERIFY2(run.lines.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + "\n" + log));

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        const VyPeerRun text = runPeer(QStringLiteral("pdftotext"), {target, QStringLiteral("-")});
        // pdftotext ends each page with a form feed, so 13 pages give 14 parts; mid(0, 13) below
        // leaves out the empty last one.
        QStringList pages = QString::fromUtf8(text.output).split(QLatin1Char('\f'));
        for (QString &page : pages)
            page = page.simplified();
        // Two imported pages, the nine left after deleting with 5 and 7 exchanged, then the two
        // empty ones: 2 + 9 + 2 = 13.
        QCOMPARE(pages.mid(0, 13), (QStringList {"Imported 1", "Imported 2", "Page 1", "Page 3", "Page 7", "Page 5",
                                                 "Page 8", "Page 9", "Page 10", "Page 11", "Page 12", "", ""}));
        // Page 3 was turned at index 1 and came to index 3 when two pages were put before it.
        QCOMPARE(pageRotations(target), (QList<int> {0, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        const VyPeerRun count = runPeer(QStringLiteral("mutool"),
                                        {QStringLiteral("show"), target, QStringLiteral("trailer/Root/Pages/Count")});
        QCOMPARE(count.output.trimmed(), QByteArray("13"));
    }
};

int main(int argc, char **argv)
{
    // Decided before the QCoreApplication is made, as a process can have just one application
    // object and the child leaves that to the program.
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_pages.moc"
