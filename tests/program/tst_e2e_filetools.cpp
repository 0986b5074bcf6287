// End to end: the two qpdf file tools as a new user reaches them. The
// program starts without documents; on its landing page the user clicks
// "Split & Merge", adds two PDFs through Qt's file dialog (typing their
// folder, then their names), links both to a new output with "In -> Out",
// edits the page selection of the first link by double-clicking it, and
// presses Process. Then "Reduce size": one PDF added the same way, an output
// folder chosen with Browse, Process. The test checks the outputs with qpdf
// itself: the planned page counts, a clean "qpdf --check", inputs unchanged.
//
// The inputs are copies of corpus files (split and merge plans its outputs
// beside its inputs). Skips without the corpus or without qpdf.

#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainWidget.h"
#include "VyPDFFileSizeReducerWidget.h"
#include "VyPDFSplitterMergerWidget.h"
#include "startup/VyMain.h"

#include "../common/VyTestModalAnswers.h"
#include "VyE2EChild.h"
#include "VyE2EMenu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const char s_childVar[] = "VY_E2E_FILETOOLS_CHILD";
const char s_inputsVar[] = "VY_E2E_FILETOOLS_INPUTS"; // folder of the input copies
const char s_outVar[] = "VY_E2E_FILETOOLS_OUT"; // output folder of the reducer

// The two files merged (the first with the edited selection) and the file
// reduced, all in the inputs folder.
const char s_first[] = "tracemonkey.pdf";
const char s_second[] = "three_pages_with_number.pdf";
const char s_edited[] = "2-4";
const int s_mergedPages = 3 + 3;
const int s_reducedPages = 14;

QFileDialog *openFileDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(top))
            if (dialog->isVisible())
                return dialog;
    return nullptr;
}

// The open file dialog once it is the active window with its file name field
// focused, as for a user typing into it (the dialog keeps its list's
// selection in step with the typed names only then); asks for that
// otherwise.
QFileDialog *typingFileDialog()
{
    QFileDialog *dialog = openFileDialog();
    if (!dialog || !vyE2EActive(dialog))
        return nullptr;
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit->hasFocus()) {
        edit->setFocus();
        return nullptr;
    }
    return dialog;
}

// Clicks from a turn of its own: the click may run a modal loop.
void clickLater(QWidget *p_widget)
{
    QPointer<QWidget> widget(p_widget);
    QTimer::singleShot(0, p_widget, [widget]() {
        if (widget)
            QTest::mouseClick(widget, Qt::LeftButton);
    });
}

// Types a text into the file name field of a file dialog, closes the
// completion list the typing opened, and presses Return (from a turn of its
// own: a refused name opens a message box). A folder's path goes into that
// folder; names then pick files in it.
void typeIntoFileDialog(QFileDialog *p_dialog, const QString &p_text)
{
    auto *edit = p_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, p_text);
    if (edit->completer())
        edit->completer()->popup()->hide();
    QPointer<QLineEdit> target(edit);
    QTimer::singleShot(0, edit, [target]() {
        if (target)
            QTest::keyClick(target, Qt::Key_Return);
    });
}

// The centre of a tree cell in viewport coordinates.
QPoint cellCentre(QTreeWidget *p_tree, QTreeWidgetItem *p_item, int p_column)
{
    const QRect row = p_tree->visualItemRect(p_item);
    const int x = p_tree->header()->sectionViewportPosition(p_column) + p_tree->header()->sectionSize(p_column) / 2;
    return QPoint(x, row.center().y());
}

// Plays the user in the program's main window, one step per turn of the
// event loop, and reports what the tools show.
class ChildDriver : public VyE2EDriver
{
public:
    ChildDriver(QWidget *p_window, const QString &p_inputs, const QString &p_out)
        : VyE2EDriver(p_window, 120000), m_inputs(p_inputs), m_out(p_out)
    { }

private:
    enum Stage {
        OpenSplitMerge,
        AddInputs,
        ChooseInputFolder,
        ChooseInputFiles,
        LinkInputs,
        EditSelection,
        TypeSelection,
        ProcessOutputs,
        SplitMergeFinished,
        OpenReducer,
        AddFile,
        ChooseFileFolder,
        ChooseFile,
        BrowseOutputFolder,
        ChooseOutputFolder,
        ProcessFile,
        ReducerFinished,
        Done
    };

    void step() override
    {
        auto *mainWidget = m_window->findChild<VyMainWidget *>();
        if (!mainWidget)
            return;
        auto *splitter = vyOpenWindowContent<VyPDFSplitterMergerWidget>();
        auto *reducer = vyOpenWindowContent<VyPDFFileSizeReducerWidget>();
        switch (m_stage) {
        case OpenSplitMerge:
            if (QToolButton *button = buttonOfCommand(mainWidget, VyCommandId::OpenPDFSplitMergeTool)) {
                clickLater(button);
                m_stage = AddInputs;
            }
            return;
        case AddInputs:
            if (splitter) {
                clickLater(splitter->findChild<QToolButton *>(QStringLiteral("addInputButton")));
                m_stage = ChooseInputFolder;
            }
            return;
        case ChooseInputFolder:
        case ChooseFileFolder:
            if (QFileDialog *dialog = typingFileDialog()) {
                typeIntoFileDialog(dialog, m_inputs);
                m_stage = m_stage == ChooseInputFolder ? ChooseInputFiles : ChooseFile;
            }
            return;
        case ChooseInputFiles: {
            QFileDialog *dialog = typingFileDialog();
            if (!dialog || dialog->directory() != QDir(m_inputs))
                return;
            // Typed in the order the dialog's view sorts them: the dialog
            // hands over its view's selection once the folder has loaded
            // and the typed names before, so both give one order.
            typeIntoFileDialog(dialog, QStringLiteral("\"%1\" \"%2\"").arg(s_second, s_first));
            m_stage = LinkInputs;
            return;
        }
        case LinkInputs: {
            auto *inputs = splitter ? splitter->findChild<QListWidget *>(QStringLiteral("inputListWidget")) : nullptr;
            if (!inputs || inputs->count() < 2 || QApplication::activeModalWidget() != splitter->window()
                || !vyE2EActive(splitter->window()))
                return;
            QStringList texts;
            for (int i = 0; i < inputs->count(); ++i)
                texts << inputs->item(i)->text();
            vyChildReport(QStringLiteral("inputs %1").arg(texts.join(QStringLiteral(" | "))));
            QTest::mouseClick(inputs->viewport(), Qt::LeftButton, Qt::NoModifier,
                              inputs->visualItemRect(inputs->item(0)).center());
            QTest::mouseClick(inputs->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              inputs->visualItemRect(inputs->item(1)).center());
            QTest::mouseClick(splitter->findChild<QToolButton *>(QStringLiteral("refInputButton")), Qt::LeftButton);
            m_stage = EditSelection;
            return;
        }
        case EditSelection: {
            auto *outputs = splitter->findChild<QTreeWidget *>(QStringLiteral("outputTreeWidget"));
            if (outputs->topLevelItemCount() != 1 || outputs->topLevelItem(0)->childCount() != 2
                || !vyE2EActive(splitter->window()))
                return;
            QTreeWidgetItem *link = outputs->topLevelItem(0)->child(1);
            // A double click: Qt Test's double click is the second click of
            // the pair (its press arrives as the double click).
            const QPoint cell = cellCentre(outputs, link, 1);
            QTest::mouseClick(outputs->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            QTest::mouseDClick(outputs->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            m_stage = TypeSelection;
            return;
        }
        case TypeSelection: {
            auto *outputs = splitter->findChild<QTreeWidget *>(QStringLiteral("outputTreeWidget"));
            auto *editor = outputs->viewport()->findChild<QLineEdit *>();
            if (!editor || !editor->isVisible())
                return;
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QLatin1String(s_edited));
            QTest::keyClick(editor, Qt::Key_Return);
            m_stage = ProcessOutputs;
            return;
        }
        case ProcessOutputs: {
            auto *outputs = splitter->findChild<QTreeWidget *>(QStringLiteral("outputTreeWidget"));
            QTreeWidgetItem *output = outputs->topLevelItem(0);
            vyChildReport(QStringLiteral("planned %1: %2 %3, %4 %5")
                                  .arg(output->text(0), output->child(0)->text(0), output->child(0)->text(1),
                                       output->child(1)->text(0), output->child(1)->text(1)));
            QTest::mouseClick(splitter->findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
            m_stage = SplitMergeFinished;
            return;
        }
        case SplitMergeFinished: {
            if (splitter->runState() != VyPDFSplitterMergerWidget::Finished)
                return;
            QTreeWidgetItem *output =
                    splitter->findChild<QTreeWidget *>(QStringLiteral("outputTreeWidget"))->topLevelItem(0);
            vyChildReport(
                    QStringLiteral("merged status=%1 path=%2")
                            .arg(output->text(1), output->data(0, VyPDFSplitterMergerWidget::PathRole).toString()));
            splitter->window()->close();
            m_stage = OpenReducer;
            return;
        }
        case OpenReducer:
            if (splitter)
                return;
            if (QToolButton *button = buttonOfCommand(mainWidget, VyCommandId::OpenPDFFileSizeReduceTool)) {
                clickLater(button);
                m_stage = AddFile;
            }
            return;
        case AddFile:
            if (reducer) {
                clickLater(reducer->findChild<QToolButton *>(QStringLiteral("addFilesButton")));
                m_stage = ChooseFileFolder;
            }
            return;
        case ChooseFile: {
            QFileDialog *dialog = typingFileDialog();
            if (!dialog || dialog->directory() != QDir(m_inputs))
                return;
            typeIntoFileDialog(dialog, QLatin1String(s_first));
            m_stage = BrowseOutputFolder;
            return;
        }
        case BrowseOutputFolder: {
            auto *files = reducer ? reducer->findChild<QTreeWidget *>(QStringLiteral("fileTreeWidget")) : nullptr;
            if (!files || files->topLevelItemCount() < 1 || QApplication::activeModalWidget() != reducer->window()
                || !vyE2EActive(reducer->window()))
                return;
            vyChildReport(
                    QStringLiteral("file %1 %2").arg(files->topLevelItem(0)->text(0), files->topLevelItem(0)->text(2)));
            clickLater(reducer->findChild<QPushButton *>(QStringLiteral("outputDirBrowseButton")));
            m_stage = ChooseOutputFolder;
            return;
        }
        case ChooseOutputFolder:
            if (QFileDialog *dialog = typingFileDialog()) {
                typeIntoFileDialog(dialog, m_out);
                m_stage = ProcessFile;
            }
            return;
        case ProcessFile: {
            // Once the dialog's answer has reached the tool.
            auto *folder = reducer->findChild<QLineEdit *>(QStringLiteral("outputDirLineEdit"));
            if (openFileDialog() || folder->text().isEmpty())
                return;
            vyChildReport(QStringLiteral("output folder %1").arg(folder->text()));
            QTest::mouseClick(reducer->findChild<QPushButton *>(QStringLiteral("startButton")), Qt::LeftButton);
            m_stage = ReducerFinished;
            return;
        }
        case ReducerFinished: {
            if (reducer->runState() != VyPDFFileSizeReducerWidget::Finished)
                return;
            QTreeWidgetItem *file =
                    reducer->findChild<QTreeWidget *>(QStringLiteral("fileTreeWidget"))->topLevelItem(0);
            vyChildReport(
                    QStringLiteral("reduced status=%1 path=%2")
                            .arg(file->text(1), file->data(0, VyPDFFileSizeReducerWidget::OutputPathRole).toString()));
            reducer->window()->close();
            m_stage = Done;
            finish(0);
            return;
        }
        case Done:
            return;
        }
    }

    const QString m_inputs;
    const QString m_out;
};

int childMain(int p_argc, char **p_argv)
{
    const QString inputs = qEnvironmentVariable(s_inputsVar);
    const QString out = qEnvironmentVariable(s_outVar);
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown,
                     [inputs, out](VyCustomTitlebarWindow *p_window) { new ChildDriver(p_window, inputs, out); });
    return program.run(p_argc, p_argv);
}

struct QpdfRun
{
    int exitCode = -1;
    QByteArray output;
};

QpdfRun runQpdf(const QStringList &p_arguments)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), p_arguments);
    QpdfRun run;
    if (qpdf.waitForFinished(60000) && qpdf.exitStatus() == QProcess::NormalExit)
        run.exitCode = qpdf.exitCode();
    run.output = qpdf.readAllStandardOutput() + qpdf.readAllStandardError();
    return run;
}

QByteArray readAll(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value after p_prefix on the report line that starts with it.
QString reported(const QStringList &p_lines, const QString &p_prefix)
{
    for (const QString &line : p_lines)
        if (line.startsWith(p_prefix))
            return line.mid(p_prefix.size());
    return QString();
}

} // namespace

class TestEndToEndFileTools : public QObject
{
    Q_OBJECT

private slots:
    void splitMergeAndReduceFromTheLandingPage();
};

void TestEndToEndFileTools::splitMergeAndReduceFromTheLandingPage()
{
    const QString corpus = QStringLiteral(VY_CORPUS_DIR "/pdfjs/");
    if (!QFile::exists(corpus + QLatin1String(s_first)) || !QFile::exists(corpus + QLatin1String(s_second)))
        QSKIP("the corpus (../shared/corpus/pdfjs/) is absent");
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        QSKIP("qpdf is not installed");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("inputs")) && root.mkpath(QStringLiteral("out")));
    const QString inputs = root.filePath(QStringLiteral("inputs"));
    const QString out = root.filePath(QStringLiteral("out"));
    for (const char *name : {s_first, s_second})
        QVERIFY(QFile::copy(corpus + QLatin1String(name), inputs + QLatin1Char('/') + QLatin1String(name)));

    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), QStringLiteral("1"));
    variables.insert(QString::fromLatin1(s_inputsVar), inputs);
    variables.insert(QString::fromLatin1(s_outVar), out);
    const VyChildRun run = vyRunChild(dir, variables, {}, 150000);
    const QByteArray log = run.log();
    QVERIFY2(run.succeeded, log.constData());

    QVERIFY2(run.lines.contains(QStringLiteral("inputs three_pages_with_number.pdf  [3 Page(s)] | "
                                               "tracemonkey.pdf  [14 Page(s)]")),
             log.constData());
    QVERIFY2(
            run.lines.contains(QStringLiteral("planned merged.pdf: three_pages_with_number.pdf 1-e, tracemonkey.pdf %1")
                                       .arg(QLatin1String(s_edited))),
            log.constData());
    const QString merged = reported(run.lines, QStringLiteral("merged status=Done path="));
    QCOMPARE(merged, inputs + QStringLiteral("/merged.pdf"));
    QVERIFY2(run.lines.contains(QStringLiteral("output folder %1").arg(out)), log.constData());
    const QString reduced = reported(run.lines, QStringLiteral("reduced status=Done path="));
    QCOMPARE(reduced, out + QLatin1Char('/') + QLatin1String(s_first));

    for (const auto &[path, pages] : {qMakePair(merged, s_mergedPages), qMakePair(reduced, s_reducedPages)}) {
        const QpdfRun count = runQpdf({QStringLiteral("--show-npages"), path});
        QCOMPARE(count.exitCode, 0);
        QCOMPARE(count.output.trimmed().toInt(), pages);
        const QpdfRun check = runQpdf({QStringLiteral("--check"), path});
        QVERIFY2(check.exitCode == 0, check.output.constData());
    }
    for (const char *name : {s_first, s_second})
        QCOMPARE(readAll(inputs + QLatin1Char('/') + QLatin1String(name)), readAll(corpus + QLatin1String(name)));
    QCOMPARE(QDir(inputs).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList {QStringLiteral("merged.pdf"), QLatin1String(s_second), QLatin1String(s_first)}));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList {QLatin1String(s_first)});
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndFileTools test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_filetools.moc"
