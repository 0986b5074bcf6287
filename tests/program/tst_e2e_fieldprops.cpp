// End to end: the program opens a page with a text field; under the Hand
// (Editor) tool the user right-clicks the field, picks "Properties" and, in
// the form field properties panel, renames it, enters a value, picks the
// modern look and the font size 14, checks Required, adds a key stroke script and applies; the
// file is saved through the main menu. qpdf finds the file sound and shows
// the name, value, flag, size and script; pdftotext finds the value and
// mutool draws the page.

#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include "../interaction/VyInteractionTestUtil.h"

#include "VyMainWidget.h"
#include "VyMessageBox.h"
#include "VyPDFAcroFormFieldActionsEditWidget.h"
#include "VyPDFAcroFormFieldInteractable.h"
#include "VyPDFAcroFormFieldPropertiesSideMenu.h"
#include "VyPDFActionTreeEditWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"
#include "startup/VyMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The binary plays two roles, chosen in main() by this variable. When it is unset the process is
// the Qt Test run, which writes the input PDF, starts a child with the variable set and inspects
// the saved file. When it is set the process runs the real program with a ChildDriver acting as
// the user.
const char s_childVar[] = "VY_E2E_CHILD";
const char s_saveAsVar[] = "VY_E2E_SAVE_AS";
const char s_value[] = "Quillmarked";
const char s_script[] = "event.rc = event.change != \"x\";";
// Shared inside the child process: childMain hands its address to vyE2EAnswerSavePrompts before
// the program runs, and the Save stage passes it on to vyE2ESaveStep.
int s_saveDialogs = 0;

// Must match the /Rect [50 300 250 330] written by editAndSaveProperties: x 50 plus width 200
// gives 250, y 300 plus height 30 gives 330. Clicks aim at its centre, (150, 315) in page
// coordinates.
const QRectF s_field(50, 300, 200, 30);

// Runs p_action on the first visible top-level widget p_find accepts, from
// the event loop of the modal wait that follows.
void whenShown(std::function<bool()> p_try)
{
    // Polls p_try every 10 ms until it returns true. The timer has no parent and deletes itself
    // after that success, and the callback holds copies because this function returns before the
    // first tick. Call it before the action that opens the popup or dialog: that action may block
    // in its own event loop, where the timer still fires.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, p_try] {
        if (p_try()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Returns null while no visible titlebar window holds a T as its central widget, so a whenShown
// callback can simply try again on the next tick.
template<typename T>
T *shownContent()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(top); window && window->isVisible())
            if (auto *content = qobject_cast<T *>(window->centralWidget()))
                return content;
    return nullptr;
}

// A state machine: a step() call handles the current stage and moves m_stage on once that stage's
// condition holds. A stage that returns early is run again from its top by the next call, so
// whatever it did before returning is repeated.
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 90000), m_source(p_source) { }

private:
    enum Stage { WaitForDocument, Select, OpenMenu, Edit, Save, Done };

    // Gives null when the side panels, the "props" tab or the properties panel inside it do not
    // exist yet. p_view itself must not be null.
    VyPDFAcroFormFieldPropertiesSideMenu *panelOf(VyPDFDocumentView *p_view) const
    {
        auto *host = dynamic_cast<VyPDFDocumentViewSidePanels *>(p_view->sidePanels());
        QWidget *stack = host ? host->tabContent(QStringLiteral("props")) : nullptr;
        return stack ? stack->findChild<VyPDFAcroFormFieldPropertiesSideMenu *>() : nullptr;
    }

    void step() override
    {
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        if (!mainWidget || !mainWidget->mainMenu())
            return;
        // WaitForDocument is the stage that tests these pointers. The later ones use them
        // unchecked and so depend on the document staying open.
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        VyPDFToolManager *tools = vyToolManager(view);
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single || !tools)
                return;
            m_window->activateWindow();
            tools->setActiveTool(1);
            m_stage = Select;
            return;
        case Select: {
            // A click made before the tool has changed would go to the previous tool.
            if (tools->activeToolId() != 1)
                return;
            // Clicked again on later steps until the primary interactable is a form field; the
            // cast gives null for other kinds.
            vyClickOnPage(single, s_field.center());
            auto *field = qobject_cast<VyPDFAcroFormFieldInteractable *>(vyInteractionManager(view)->primary().data());
            if (!field)
                return;
            vyChildReport(QStringLiteral("selected"));
            m_stage = OpenMenu;
            return;
        }
        case OpenMenu: {
            // The user picks "Properties" in the field's context menu.
            whenShown([] {
                // Returning false keeps the poll alive, both when no popup is open yet and when
                // the open one has no action with exactly this text.
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return false;
                for (QAction *action : menu->actions())
                    if (action->text() == QLatin1String("Properties")) {
                        // Clicks the middle of the entry's rectangle, so the menu handles it as a
                        // real choice and closes itself.
                        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                        return true;
                    }
                return false;
            });
            const QPointF at = vyWidgetPointF(single, s_field.center());
            // The last argument is the set of buttons held after the event: right on the press,
            // none on the release.
            vySendMouse(single, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
            vySendMouse(single, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
            VyPDFAcroFormFieldPropertiesSideMenu *panel = panelOf(view);
            // If the panel has not loaded the field yet, the stage stays the same and the next
            // step right-clicks again.
            if (!panel || !panel->loadedProperties())
                return;
            vyChildReport(QStringLiteral("properties shown"));
            m_stage = Edit;
            return;
        }
        case Edit: {
            VyPDFAcroFormFieldPropertiesSideMenu *panel = panelOf(view);
            const auto child = [panel](const char *p_name) {
                return panel->findChild<QWidget *>(QLatin1String(p_name));
            };
            auto *name = qobject_cast<QLineEdit *>(child("tfNameLineEdit"));
            // With the old name selected, the typed text replaces it instead of being inserted
            // into it.
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("renamed"));
            // Armed before the click on tfTextEditButton below, which opens the input box this
            // callback fills in and accepts.
            whenShown([] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *box = qobject_cast<VyMessageInputBox *>(top); box && box->isVisible()) {
                        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(s_value));
                        box->onOkButtonClicked();
                        return true;
                    }
                return false;
            });
            QTest::mouseClick(qobject_cast<QPushButton *>(child("tfTextEditButton")), Qt::LeftButton);
            // The field has no look of this system yet: the user picks one,
            // which makes its text settings available.
            qobject_cast<QComboBox *>(child("uiStyleComboBox"))->setCurrentIndex(1);
            auto *size = qobject_cast<QComboBox *>(child("fontSizeComboBox"));
            size->lineEdit()->selectAll();
            QTest::keyClicks(size->lineEdit(), QStringLiteral("14"));
            // On the box itself: a wide check box takes clicks on its
            // indicator and text only.
            auto *required = qobject_cast<QCheckBox *>(child("ffRequiredCheckBox"));
            QTest::mouseClick(required, Qt::LeftButton, Qt::NoModifier, QPoint(6, required->height() / 2));
            whenShown([] {
                auto *editor = shownContent<VyPDFAcroFormFieldActionsEditWidget>();
                if (!editor)
                    return false;
                QListWidget *list = editor->triggerList();
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->data(VyPDFAcroFormFieldActionsEditWidget::KeyRole).toInt() == 12)
                        list->item(i)->setCheckState(Qt::Checked);
                // Adds a JavaScript action to the chain of the trigger just checked. The cast
                // below does not test the type, so it depends on this loop having made that action
                // the current one.
                for (QAction *a : editor->chainEditor()->newActionMenu()->actions())
                    if (a->data().toInt() == VYPDF_ACTION_JAVASCRIPT)
                        editor->chainEditor()->on_newActionButton_triggered(a);
                if (auto *script = static_cast<VyPDFJavaScriptAction *>(editor->chainEditor()->action()))
                    script->setScript(QString::fromLatin1(s_script));
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
                return true;
            });
            QTest::mouseClick(qobject_cast<QPushButton *>(child("ffActionsButton")), Qt::LeftButton);
            auto *apply = qobject_cast<QPushButton *>(child("applyButton"));
            // The button's state tells the outcome: enabled before the click means the panel
            // noticed the edits, disabled after it means they were taken over. The parent looks
            // for whole lines, so "not edited" does not pass for "edited".
            vyChildReport(apply->isEnabled() ? QStringLiteral("edited") : QStringLiteral("not edited"));
            QTest::mouseClick(apply, Qt::LeftButton);
            vyChildReport(apply->isEnabled() ? QStringLiteral("not applied") : QStringLiteral("applied"));
            m_stage = Save;
            return;
        }
        case Save:
            // Runs over several steps, with its progress kept in m_save, until it returns true.
            if (!vyE2ESaveStep(&m_save, m_window, mainWidget, view->pdfDocument(), s_saveDialogs))
                return;
            m_stage = Done;
            finish(0);
            return;
        case Done:
            return;
        }
    }

    const QString m_source;
    Stage m_stage = WaitForDocument;
    VyE2ESaveAsPdf m_save;
};

int childMain(int p_argc, char **p_argv)
{
    // Has to be in place before the program starts, since the next call runs it to its end.
    vyE2EAnswerSavePrompts(qEnvironmentVariable(s_saveAsVar), &s_saveDialogs);
    return vyE2ERunProgram<ChildDriver>(p_argc, p_argv);
}

} // namespace

class TestEndToEndFieldProperties : public QObject
{
    Q_OBJECT

private slots:
    void editAndSaveProperties()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty(), "qpdf is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("form.pdf"));
        const QString target = dir.filePath(QStringLiteral("edited.pdf"));
        VyTestPdfWriter pdf;
        const int page = pdf.addPage("/MediaBox [0 0 400 400]");
        // Starts without /V, /Ff and /AA and with font size 10, so the value, flag, script and
        // size 14 found later must come from the panel.
        const int field = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (name) /F 4 /DA (/Helv 10 Tf 0 g) "
                                                  "/Rect [50 300 250 330]");
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(field)
                              + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
                                "/BaseFont /Helvetica >> >> >> >>");
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        variables.insert(QString::fromLatin1(s_saveAsVar), target);
        const VyChildRun run = vyRunChild(dir, variables, {source}, 180000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        for (const char *line : {"properties shown", "edited", "applied", "saved"})
            QVERIFY2(run.lines.contains(QLatin1String(line)), log.constData());

        QByteArray report;
        QVERIFY2(qpdfCheckClean(target, &report), report.constData());
        const QJsonObject objects = qpdfObjects(target);
        QJsonObject dict;
        // qpdf's JSON marks text strings with "u:". Objects without a "value" or a /T yield an
        // empty string here and are passed over.
        for (auto it = objects.begin(); it != objects.end(); ++it)
            if (it.value()[QStringLiteral("value")][QStringLiteral("/T")].toString() == QLatin1String("u:renamed"))
                dict = it.value()[QStringLiteral("value")].toObject();
        QVERIFY2(!dict.isEmpty(), "no field renamed");
        QCOMPARE(qpdfResolved(objects, dict[QStringLiteral("/V")]).toString(), "u:" + QString::fromLatin1(s_value));
        // Value 2 is the Required bit of /Ff; the mask lets other flags be set as well.
        QVERIFY(dict[QStringLiteral("/Ff")].toInt() & 2);
        QVERIFY2(dict[QStringLiteral("/DA")].toString().contains(QLatin1String(" 14 Tf")),
                 qPrintable(dict[QStringLiteral("/DA")].toString()));
        // /AA, its /K (key stroke) entry and the /JS text may each be stored directly or as a
        // reference, hence a resolve at each level.
        const QJsonObject aa = qpdfResolved(objects, dict[QStringLiteral("/AA")]).toObject();
        const QJsonObject k = qpdfResolved(objects, aa[QStringLiteral("/K")]).toObject();
        QVERIFY2(qpdfResolved(objects, k[QStringLiteral("/JS")]).toString().contains(QLatin1String("event.change")),
                 qPrintable(QJsonDocument(aa).toJson()));

        const VyPeerRun text = runPeer(QStringLiteral("pdftotext"), {target, QStringLiteral("-")});
        QVERIFY2(text.output.contains(s_value), text.output.constData());
        const QString png = dir.filePath(QStringLiteral("page.png"));
        // At 72 dpi a point becomes a pixel, so the page is drawn at 400 by 400.
        QCOMPARE(runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o", png, target}).exitCode, 0);
        QVERIFY(!QImage(png).isNull());
    }
};

int main(int argc, char **argv)
{
    // Decided before an application object exists: a process can have just one, and the child
    // needs a QApplication for its widgets where the test run needs only a QCoreApplication.
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndFieldProperties test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_fieldprops.moc"
