// End to end: with a PDF open, the user opens "Settings" from the main menu,
// picks the unit inch and types a page gap of 40 into the dialog's controls,
// presses "Close" and answers Yes. The open view then lays its pages 40
// pixels apart, and the settings file written at quit holds both values.
//
// As in the other end-to-end tests the test program doubles as the program
// (VY_E2E_CHILD): the child runs the program's own entry with a scripted
// user and private folders.

#include "VyE2EChild.h"
#include "VyE2EMenu.h"
#include "VyE2ESaveAs.h"

#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyLengthUnits.h"
#include "VyMainMenu.h"
#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyRibbonMainMenu.h"
#include "VyRibbonMenu.h"
#include "VySettings.h"
#include "VySettingsWidget.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"
#include "startup/VyMain.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Changes two settings through the real dialog in a child process and checks the results from the
// parent. The parent test writes a PDF, starts this same executable with the variable set, and
// waits for it to end. In the child, ChildDriver works through its stages and reports one text
// line per observation. The parent compares most of those lines as whole strings, so a report's
// wording and its check must change together. The last report names the settings file, which the
// parent then reads itself.
const char s_childVar[] = "VY_E2E_CHILD";

// Posts the click to the event loop instead of sending it at once, so step() can set the next
// stage and return first. A click that opens a menu or message box may not return until that
// closes. With p_widget as context, the click is dropped if the widget is destroyed before the
// timer fires.
void clickLater(QWidget *p_widget)
{
    QTimer::singleShot(0, p_widget, [p_widget]() { QTest::mouseClick(p_widget, Qt::LeftButton); });
}

class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source) { }

private:
    // Listed in the order they run. A stage whose condition is not yet met returns with m_stage
    // unchanged, so a later step() tries it again.
    enum Stage { WaitForDocument, OpenMainMenu, ClickSettings, ChangeUnit, ChangeGap, Close, AnswerYes, Check, Done };

    void step() override
    {
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        if (!mainWidget || !mainWidget->ribbon() || !mainWidget->ribbon()->mainButton() || !mainWidget->mainMenu())
            return;
        auto *view = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        // Looked up anew in each call: the later stages wait for it to appear, while Check waits
        // for it to be gone.
        VySettingsWidget *dialog = vyOpenWindowContent<VySettingsWidget>();
        switch (m_stage) {
        case WaitForDocument:
            if (!mainWidget->isFileOpen(m_source, nullptr) || !single)
                return;
            // Floating pages, one below the other: the gap shows between them.
            single->setViewMode(1);
            m_window->activateWindow();
            m_stage = OpenMainMenu;
            return;
        case OpenMainMenu:
            if (!vyE2EActive(m_window))
                return;
            clickLater(mainWidget->ribbon()->mainButton());
            m_stage = ClickSettings;
            return;
        case ClickSettings:
            if (!mainWidget->ribbon()->mainButton()->popup()->isVisible())
                return;
            if (QToolButton *button =
                        buttonOfCommand(mainWidget->mainMenu()->entryColumn(), VyCommandId::EditSettings)) {
                vyChildReport(QStringLiteral("settings-entry %1").arg(button->text()));
                clickLater(button);
                m_stage = ChangeUnit;
            }
            return;
        case ChangeUnit: {
            if (!dialog || !dialog->isVisible())
                return;
            // This line may be reported more than once, because the checks below can return and
            // repeat the stage. The parent only asks whether it is contained.
            vyChildReport(QStringLiteral("dialog-title %1").arg(dialog->window()->windowTitle()));
            auto *categories = dialog->findChild<QListWidget *>(QStringLiteral("categoryListWidget"));
            const QList<QListWidgetItem *> items =
                    categories->findItems(QStringLiteral("Measurements"), Qt::MatchExactly);
            if (items.isEmpty())
                return;
            // The click goes to the viewport because visualItemRect() gives viewport coordinates.
            QTest::mouseClick(categories->viewport(), Qt::LeftButton, {},
                              categories->visualItemRect(items.first()).center());
            auto *inch = dialog->findChild<QRadioButton *>(QStringLiteral("unitRadioButton3"));
            if (!inch->isVisible())
                return;
            // Aims near the left edge, at the indicator. A radio button ignores clicks on the
            // empty space beyond its label, which the default click at the centre could hit.
            QTest::mouseClick(inch, Qt::LeftButton, {}, QPoint(5, inch->height() / 2));
            m_stage = ChangeGap;
            return;
        }
        case ChangeGap: {
            if (!dialog)
                return;
            auto *categories = dialog->findChild<QListWidget *>(QStringLiteral("categoryListWidget"));
            const QList<QListWidgetItem *> items = categories->findItems(QStringLiteral("View"), Qt::MatchExactly);
            QTest::mouseClick(categories->viewport(), Qt::LeftButton, {},
                              categories->visualItemRect(items.first()).center());
            auto *gap = dialog->findChild<QSpinBox *>(QStringLiteral("viewPageGapSpinBox"));
            if (!gap->isVisible())
                return;
            gap->setFocus();
            // Without the selection the typed digits would join the old value instead of replacing
            // it.
            gap->selectAll();
            QTest::keyClicks(gap, QStringLiteral("40"));
            // Tab moves the focus away, which makes the spin box take over the typed text, as when
            // a user leaves the field.
            QTest::keyClick(gap, Qt::Key_Tab);
            vyChildReport(QStringLiteral("gap-control %1").arg(gap->value()));
            m_stage = Close;
            return;
        }
        case Close:
            if (!dialog)
                return;
            // Posted, so that m_stage is already AnswerYes when the question comes up.
            clickLater(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")));
            m_stage = AnswerYes;
            return;
        case AnswerYes:
            if (VyMessageBox *box = vyOpenMessageBox()) {
                vyChildReport(QStringLiteral("question"));
                clickLater(box->button(VyMessageBox::Yes));
                m_stage = Check;
            }
            return;
        case Check: {
            // The layout and the unit are read only after both windows have closed, when the
            // answer has been handled.
            if (dialog || vyOpenMessageBox())
                return;
            // The gap is the distance from the first page's bottom to the second page's top: a
            // bottom at 800 and a top at 840 give 40. This needs a document of at least two pages.
            const VyPDFPageLayout &layout = single->pageLayout();
            vyChildReport(QStringLiteral("view-gap %1")
                                  .arg(layout.pageSlots.at(1).rect.top() - layout.pageSlots.at(0).rect.bottom()));
            vyChildReport(QStringLiteral("unit %1").arg(vyUserLengthUnit()));
            vyChildReport(QStringLiteral("settings-file %1").arg(VyApplication::instance()->settings()->filePath()));
            m_stage = Done;
            finish(0);
            return;
        }
        case Done:
            return;
        }
    }

    const QString m_source;
};

} // namespace

class TestEndToEndSettings : public QObject
{
    Q_OBJECT

private slots:
    void unitAndGapFromTheDialog()
    {
        // Must outlive the child run, since the directory and the PDF in it are deleted with this
        // object.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("two.pdf"));
        VyTestPdfWriter pdf;
        pdf.addPage(VyTestPdfPage());
        pdf.addPage(VyTestPdfPage());
        QVERIFY(pdf.write(source));

        QProcessEnvironment variables;
        variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
        const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
        const QByteArray log = run.log();
        QVERIFY2(run.finished && run.succeeded, log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("dialog-title Settings")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("gap-control 40")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("question")), log.constData());
        QVERIFY2(run.lines.contains(QStringLiteral("view-gap 40")), log.constData());
        // Unit 3 is inch: the same number ends the radio button's object name and is stored in the
        // file.
        QVERIFY2(run.lines.contains(QStringLiteral("unit 3")), log.constData());

        const QStringList files = run.lines.filter(QRegularExpression(QStringLiteral("^settings-file ")));
        QVERIFY2(files.size() == 1, log.constData());
        // Cuts off the 14 characters of the prefix and keeps the rest whole, so a path with spaces
        // survives.
        QFile file(files.first().mid(int(qstrlen("settings-file "))));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // Unreadable JSON yields an empty object, whose values read as 0, so the comparisons below
        // fail. The keys are flat: the slash is part of the name, not a nesting level.
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(stored.value(QStringLiteral("view/page_gap")).toInt(), 40);
        QCOMPARE(stored.value(QStringLiteral("measure/unit")).toInt(), 3);
    }
};

int main(int argc, char **argv)
{
    // Decided before the QCoreApplication below is created, because a process can hold only one
    // application object at a time.
    if (qEnvironmentVariableIsSet(s_childVar))
        return vyE2ERunProgram<ChildDriver>(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_settings.moc"
