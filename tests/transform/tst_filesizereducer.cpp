// The file size reducer: profiles and their settings, output names, runs
// through a stand-in qpdf (slow outputs, cancelling, passwords) and through
// Debian's qpdf (protected and damaged files, every profile in every mode on
// a corpus file).
#include "QPDFToolTestUtil.h"
#include "VyApplication.h"
#include "VyCustomTitlebarWindow.h"
#include "VyPDFFileSizeReducerWidget.h"
#include "VyQPDFSizeReduceParams.h"
#include "VySettings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

using namespace QPDFToolTest;
using Reducer = VyPDFFileSizeReducerWidget;

namespace {

// The tests write these keys before building a Reducer and read them back after using its
// controls, so each string must match the one the tool itself uses.
const QString ProfileKey = QStringLiteral("extras/pdf_file_size_reducer/profile");
const QString CustomKey = QStringLiteral("extras/pdf_file_size_reducer/custom");
const QString OutDirKey = QStringLiteral("extras/pdf_file_size_reducer/outdir");
const QString InAsOutDirKey = QStringLiteral("extras/pdf_file_size_reducer/in_as_outdir");
const QString InPlaceKey = QStringLiteral("extras/pdf_file_size_reducer/inplace");

// The numbers also end up in test data, in row labels and in file names such as "copy2.pdf" for
// InPlace.
enum Mode { IntoFolder = 0, NextToSource = 1, InPlace = 2 };

// Ask for the object on each use instead of keeping the pointer: init() installs a new one before
// every test function and data row.
VySettings *settings()
{
    return VyApplication::instance()->settings();
}

// Writes all three keys each time, so that no value of an earlier choice stays in force.
// IntoFolder is the case where both flags are false. Call it before constructing the Reducer that
// should work in this mode.
void chooseMode(int p_mode, const QString &p_outputFolder = QString())
{
    settings()->setValue(OutDirKey, p_outputFolder);
    settings()->setValue(InAsOutDirKey, p_mode == NextToSource);
    settings()->setValue(InPlaceKey, p_mode == InPlace);
}

QTreeWidget *fileList(Reducer *p_tool)
{
    return child<QTreeWidget>(p_tool, "fileTreeWidget");
}

// The state is kept in column 0 under StateRole. The row must exist, since topLevelItem() returns
// null beyond the last one. Callers cast the enum value to int for QCOMPARE, which wants the same
// type on both sides.
int stateOf(Reducer *p_tool, int p_row)
{
    return fileList(p_tool)->topLevelItem(p_row)->data(0, Reducer::StateRole).toInt();
}

// Column 1 carries the outcome as its tool tip: the cancel note, qpdf's messages or the place of a
// kept original.
QString statusTip(Reducer *p_tool, int p_row)
{
    return fileList(p_tool)->topLevelItem(p_row)->toolTip(1);
}

// The answer is set up before the click, because the click opens a modal dialog. All paths of one
// call must be in the same folder: answerFileDialog() takes the directory from the first path and
// types bare file names only. Files from two folders need two calls.
void addFiles(Reducer *p_tool, const QStringList &p_paths)
{
    answerFileDialog(p_paths);
    child<QToolButton>(p_tool, "addFilesButton")->click();
}

// Reads the profile from the item's data, not from its index, so the order of the entries in the
// box does not matter.
int profileOf(Reducer *p_tool)
{
    return child<QComboBox>(p_tool, "profileComboBox")->currentData().toInt();
}

// findData() gives -1 for a profile the box does not offer, which would clear the selection
// instead of choosing something.
void chooseProfile(Reducer *p_tool, int p_profile)
{
    auto *combo = child<QComboBox>(p_tool, "profileComboBox");
    combo->setCurrentIndex(combo->findData(p_profile));
}

// The temporary files a run may leave in a folder.
QStringList leftovers(const QString &p_folder)
{
    // Two name patterns count: a prefix for temporary files, and the ".~qpdf-" infix, which also
    // matches a kept original such as "a.pdf.~qpdf-orig". filesIn() lists hidden files too, so a
    // leading dot does not hide a file from this check.
    QStringList found;
    for (const QString &name : filesIn(p_folder))
        if (name.startsWith(QLatin1String("LumenorPDF.")) || name.contains(QLatin1String(".~qpdf-")))
            found << name;
    return found;
}

// Whether a temporary file in the folder holds what the slow stand-in wrote.
bool partlyWritten(const QString &p_folder)
{
    for (const QString &name : leftovers(p_folder))
        if (readAll(QDir(p_folder).filePath(name)) == "partial")
            return true;
    return false;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in "_data"
// supplies the rows for the slot of the same name without that ending, and init() runs before
// every row.
class TestFileSizeReducer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void profileChoices();
    void outputNames_data();
    void outputNames();
    void missingQpdf();
    void cancelDuringSlowOutput();
    void passwordsOnlyInArgumentFiles();
    void exitCodes_data();
    void exitCodes();
    void removeMetaDataInPlaceKeepsProtection();
    void damagedFileKeepsOriginal();
    void metaDataRemovedInPlace_data();
    void metaDataRemovedInPlace();
    void corpusProfilesInEveryMode();

private:
    // Starts a run and waits for its end.
    void process(Reducer *p_tool);

    // Replaced by init(), which deletes the previous folder with its content. Paths built from it
    // are therefore good for one test row only.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileSizeReducer::initTestCase()
{
    realQpdf(); // found before any test changes PATH
}

// Gives each row its own settings object and an empty folder, which lets tests compare complete
// directory listings. If the check fails here, Qt Test does not run the test function itself.
void TestFileSizeReducer::init()
{
    VyApplication::instance()->setSettings(new VySettings());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Clicks Start and lets the event loop run until the tool reports Finished. On a timeout the macro
// returns from this method only, and the calling test goes on to its own checks. The tool must not
// be in the Finished state already, or the wait would be over at once.
void TestFileSizeReducer::process(Reducer *p_tool)
{
    child<QPushButton>(p_tool, "startButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(p_tool->runState(), Reducer::Finished, 60000);
}

// Follows the profile through its whole life: a stored name without a match, named profiles, the
// switch to Custom by a manual change, and the custom set restored by a second tool.
void TestFileSizeReducer::profileChoices()
{
    FakeQpdf fake;
    ScopedPath path(fake.folder());
    // Neither name belongs to a profile the test expects to be recognised: both must show Normal,
    // and merely opening the tool must leave the stored text as it was.
    for (const QString &stored : {QStringLiteral("Default"), QStringLiteral("Bogus")}) {
        settings()->setValue(ProfileKey, stored);
        Reducer tool;
        QCOMPARE(profileOf(&tool), int(VyQPDFSizeReduceProfileNormal));
        QCOMPARE(tool.currentParams(), VyQPDFSizeReduceParams::forProfile(VyQPDFSizeReduceProfileNormal));
        QCOMPARE(settings()->value(ProfileKey).toString(), stored); // nothing written back
        QVERIFY(settings()->value(CustomKey).toByteArray().isEmpty());
        // The output folder is chosen with Browse: its field is read-only
        // and looks it, not like a field to type into.
        auto *output = child<QLineEdit>(&tool, "outputDirLineEdit");
        QVERIFY(output->isReadOnly());
        QCOMPARE(output->palette().color(QPalette::Base), output->palette().color(QPalette::Window));
    }

    // Pairs of check box and spin box for width, height and area. The order matters: the expected
    // values below use the same index, and the later steps pick width as 0 and area as 2.
    const char *limits[][2] = {{"jpegCompressImagesMinWidthCheckbox", "jpegCompressImagesMinWidthSpinBox"},
                               {"jpegCompressImagesMinHeightCheckbox", "jpegCompressImagesMinHeightSpinBox"},
                               {"jpegCompressImagesMinAreaCheckbox", "jpegCompressImagesMinAreaSpinBox"}};
    // Declared outside the block because it must outlive the first tool, to be compared with what
    // the second one loads.
    VyQPDFSizeReduceParams custom;
    {
        // The block destroys this tool before the next is built, so the second can know the custom
        // set only from the settings.
        Reducer tool;
        chooseProfile(&tool, VyQPDFSizeReduceProfileFull);
        QVERIFY(child<QCheckBox>(&tool, "jpegCompressImagesCheckbox")->isChecked());
        // The area limit equals the two side limits multiplied: 128 * 128 = 16384.
        const int values[] = {128, 128, 16384};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(child<QCheckBox>(&tool, limits[i][0])->isChecked());
            QVERIFY(child<QCheckBox>(&tool, limits[i][0])->isEnabled());
            QVERIFY(child<QSpinBox>(&tool, limits[i][1])->isEnabled());
            QCOMPARE(child<QSpinBox>(&tool, limits[i][1])->value(), values[i]);
        }
        QCOMPARE(settings()->value(ProfileKey).toString(), QStringLiteral("Full"));

        chooseProfile(&tool, VyQPDFSizeReduceProfileNormal);
        QVERIFY(!child<QCheckBox>(&tool, "jpegCompressImagesCheckbox")->isChecked());
        // With JPEG compression off the limits have no effect, so both the boxes and their numbers
        // are disabled.
        for (const auto &limit : limits) {
            QVERIFY(!child<QCheckBox>(&tool, limit[0])->isEnabled());
            QVERIFY(!child<QSpinBox>(&tool, limit[1])->isEnabled());
        }
        QCOMPARE(settings()->value(ProfileKey).toString(), QStringLiteral("Normal"));

        // Manual changes make the controls the custom set, image limits
        // included.
        child<QComboBox>(&tool, "compressLevelComboBox")->setCurrentIndex(5);
        // One changed control is enough to leave Normal. The new profile name is stored at once,
        // without waiting for a run or for the window to close.
        QCOMPARE(profileOf(&tool), int(VyQPDFSizeReduceProfileCustom));
        QCOMPARE(settings()->value(ProfileKey).toString(), QStringLiteral("Custom"));
        // Normal left JPEG compression off, so this click turns it on and enables the limits. The
        // next click unticks the area limit, and the third step raises the width limit to 300.
        child<QCheckBox>(&tool, "jpegCompressImagesCheckbox")->click();
        child<QCheckBox>(&tool, limits[2][0])->click();
        child<QSpinBox>(&tool, limits[0][1])->setValue(300);
        custom = tool.currentParams();
        QCOMPARE(custom.compressionLevel, 5);
        QVERIFY(custom.jpegCompressImages);
        QCOMPARE(custom.minImageWidth, 300);
        // A limit that is unticked is reported as 0, whatever number its spin box shows.
        QCOMPARE(custom.minImageArea, 0);
        QCOMPARE(settings()->value(CustomKey).toByteArray(), custom.toByteArray());
    }
    Reducer reopened;
    QCOMPARE(profileOf(&reopened), int(VyQPDFSizeReduceProfileCustom));
    QCOMPARE(reopened.currentParams(), custom);
    // The stored area of 0 comes back as an unticked limit, which leaves its spin box disabled.
    QVERIFY(!child<QSpinBox>(&reopened, limits[2][1])->isEnabled());
    // A named profile afterwards leaves the stored custom set alone.
    chooseProfile(&reopened, VyQPDFSizeReduceProfileMinimal);
    QCOMPARE(settings()->value(CustomKey).toByteArray(), custom.toByteArray());
}

// Each row lists files that exist beforehand, the sources in the order they are added, and the
// output expected for the source at the same position.
void TestFileSizeReducer::outputNames_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("existing"); // relative to the temporary folder
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QStringList>("outputs");
    // "a.pdf" and "a_1.pdf" are taken, so the first free number is 2.
    QTest::newRow("numbered in the output folder") << int(IntoFolder) << QStringList {"out/a.pdf", "out/a_1.pdf"}
                                                   << QStringList {"src/a.pdf"} << "out" << QStringList {"out/a_2.pdf"};
    // The suffix "_reduced" comes first and the number after it: "a_reduced.pdf" exists, which
    // gives "a_reduced_1.pdf".
    QTest::newRow("next to the source") << int(NextToSource) << QStringList {"src/a_reduced.pdf"}
                                        << QStringList {"src/a.pdf"} << "" << QStringList {"src/a_reduced_1.pdf"};
    // Nothing exists beforehand here. The clash is between two outputs of the same run, so the
    // second must take account of the name given to the first.
    QTest::newRow("same names from two folders")
            << int(IntoFolder) << QStringList() << QStringList {"src/x.pdf", "src2/x.pdf"} << "out"
            << QStringList {"out/x.pdf", "out/x_1.pdf"};
    // The source itself occupies "src/a.pdf", so the output gets a number instead of replacing its
    // own input.
    QTest::newRow("output folder holds the source")
            << int(IntoFolder) << QStringList() << QStringList {"src/a.pdf"} << "src" << QStringList {"src/a_1.pdf"};
    // "A.pdf" and "a.pdf" count as the same name even where the file system could hold both, so
    // the second output becomes "a_1.pdf".
    QTest::newRow("names differing in case")
            << int(IntoFolder) << QStringList() << QStringList {"src/A.pdf", "src2/a.pdf"} << "out"
            << QStringList {"out/A.pdf", "out/a_1.pdf"};
}

void TestFileSizeReducer::outputNames()
{
    QFETCH(int, mode);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, sources);
    QFETCH(QString, outputFolder);
    QFETCH(QStringList, outputs);
    FakeQpdf fake;
    ScopedPath path(fake.folder());
    const QDir root(m_dir->path());
    for (const char *folder : {"src", "src2", "out"})
        QVERIFY(root.mkpath(QLatin1String(folder)));
    for (const QString &file : existing)
        writePdf(root.filePath(file), 1);
    for (const QString &file : sources)
        writePdf(root.filePath(file));
    // An empty folder in the row becomes an empty setting; root.filePath("") would give the root
    // folder instead.
    chooseMode(mode, outputFolder.isEmpty() ? QString() : root.filePath(outputFolder));

    Reducer tool;
    tool.show();
    // One call per file, since the sources may come from different folders and a single dialog
    // answer covers just one.
    for (const QString &file : sources)
        addFiles(&tool, {root.filePath(file)});
    QCOMPARE(fileList(&tool)->topLevelItemCount(), sources.size());
    process(&tool);
    for (int i = 0; i < outputs.size(); ++i) {
        QCOMPARE(stateOf(&tool, i), int(VyQPDFEntryDone));
        QCOMPARE(fileList(&tool)->topLevelItem(i)->data(0, Reducer::OutputPathRole).toString(),
                 root.filePath(outputs.at(i)));
        QCOMPARE(readAll(root.filePath(outputs.at(i))), QByteArray("%PDF-1.4 fake output\n"));
        QVERIFY(fileList(&tool)->topLevelItem(i)->text(2).contains(QStringLiteral(" => ")));
    }
    for (const QString &file : existing + sources)
        QCOMPARE(readAll(root.filePath(file)).left(7), QByteArray("%PDF-1."));
    for (const char *folder : {"src", "src2", "out"})
        QCOMPARE(leftovers(root.filePath(QLatin1String(folder))), QStringList());
    QCOMPARE(child<QLabel>(&tool, "statusTextLabel")->text(), QStringLiteral("All processing finished"));
}

// The fresh temporary folder becomes the whole PATH, so no qpdf can be found. The answer to the
// message box has to be waiting before openModal(), which does not return while the box is open.
void TestFileSizeReducer::missingQpdf()
{
    ScopedPath path(m_dir->path());
    vyAnswerMessageBox(QStringLiteral("Unable to run 'File Size Reduce Tool'. Missing dependency. (1)"),
                       VyMessageBox::Ok);
    Reducer::openModal(nullptr); // returns once the tool has closed itself
    QVERIFY(!vyOpenWindowContent<Reducer>());
}

// Cancels in the middle of a three-file run, when one output is finished, one is half written and
// one has not been started.
void TestFileSizeReducer::cancelDuringSlowOutput()
{
    FakeQpdf fake;
    ScopedPath path(fake.folder());
    ScopedEnv slow("FAKE_SLOW", "b.pdf");
    const QDir root(m_dir->path());
    QVERIFY(root.mkpath("out"));
    const QStringList files {writePdf(root.filePath("a.pdf")), writePdf(root.filePath("b.pdf")),
                             writePdf(root.filePath("c.pdf"))};
    chooseMode(IntoFolder, root.filePath("out"));

    // The checks run in a callback, and a failing one merely leaves that callback. The flag is set
    // after the last check, so the test also notices when the callback stopped early or was not
    // called.
    bool checked = false;
    // The callback runs while openModal() below is blocking. The locals it captures by reference
    // are therefore still alive.
    vyWhenOpen<Reducer>(vyOpenWindowContent<Reducer>, [&](Reducer *opened) {
        checkThenClose<Reducer>(opened, [&](Reducer *tool) {
            QWidget *window = tool->window();
            addFiles(tool, files);
            child<QPushButton>(tool, "startButton")->click();
            // The second output is being written under its temporary name.
            QTRY_VERIFY(partlyWritten(root.filePath("out")));
            QVERIFY(QFile::exists(root.filePath("out/a.pdf")));
            // A close request during a run must be refused; only after the cancel may the window
            // go away.
            window->close();
            QVERIFY(window->isVisible());
            child<QPushButton>(tool, "cancelButton")->click();
            QTRY_COMPARE(tool->runState(), Reducer::Finished);
            QCOMPARE(stateOf(tool, 0), int(VyQPDFEntryDone));
            // The interrupted file and the one still waiting end in the same state with the same
            // text.
            for (int row : {1, 2}) {
                QCOMPARE(stateOf(tool, row), int(VyQPDFEntryCanceled));
                QCOMPARE(statusTip(tool, row), QStringLiteral("Task canceled"));
            }
            // The complete listing shows that the finished output survives the cancel and that the
            // half-written file is gone.
            QCOMPARE(filesIn(root.filePath("out")), QStringList {"a.pdf"});
            checked = true;
        });
    });
    Reducer::openModal(nullptr);
    QVERIFY(checked);
    QVERIFY(!vyOpenWindowContent<Reducer>());
}

// Checks that passwords reach qpdf through its argument file or standard input, and not through
// the command line, which other processes can read.
void TestFileSizeReducer::passwordsOnlyInArgumentFiles()
{
    FakeQpdf fake;
    ScopedPath path(fake.folder());
    const QDir root(m_dir->path());
    QVERIFY(root.mkpath("out"));
    const QString locked = writePdf(root.filePath("locked.pdf"));
    const QString plain = writePdf(root.filePath("plain.pdf"));
    chooseMode(IntoFolder, root.filePath("out"));

    Reducer tool;
    tool.show();
    // A wrong password first: the prompt comes again with the warning.
    vyWhenOpen<VyMessageInputBox>([] { return promptContaining(QStringLiteral("locked.pdf")); },
                                  [](VyMessageInputBox *box) {
                                      // The second answer is set up inside the first, before OK is
                                      // pressed, because confirming the wrong password is what
                                      // brings up the second prompt. It waits for the warning
                                      // text, which tells the new prompt from the old one.
                                      vyWhenOpen<VyMessageInputBox>(
                                              [] { return promptContaining(QStringLiteral("was wrong")); },
                                              [](VyMessageInputBox *again) {
                                                  again->lineEdit()->setText(QStringLiteral("secret"));
                                                  again->onOkButtonClicked();
                                              });
                                      box->lineEdit()->setText(QStringLiteral("nope"));
                                      box->onOkButtonClicked();
                                  });
    addFiles(&tool, {locked, plain});
    QCOMPARE(fileList(&tool)->topLevelItemCount(), 2);
    // Removing the metadata makes the tool build the output from "--empty", the case in which the
    // protection has to be carried over explicitly.
    child<QCheckBox>(&tool, "removeMetaDataCheckbox")->click();
    process(&tool);
    QCOMPARE(stateOf(&tool, 0), int(VyQPDFEntryDone));
    QCOMPARE(stateOf(&tool, 1), int(VyQPDFEntryDone));

    // The log holds the command lines of the probes as well, so the rejected password "nope" is
    // covered too.
    QVERIFY(!fake.commandLines().contains(QStringLiteral("secret")));
    QVERIFY(!fake.commandLines().contains(QStringLiteral("nope")));
    for (const QString &line : fake.commandLines().split('\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith('@') && !line.contains(' '), qPrintable(line));
    // outputRuns() leaves out the password and page count probes, so one run per file remains, in
    // list order.
    const QList<QStringList> runs = fake.outputRuns();
    QCOMPARE(runs.size(), 2);
    // "--empty" would lose the protection: it is copied from the source.
    QVERIFY(runs.at(0).contains("--copy-encryption=" + locked));
    // The password is needed twice: once for the file the encryption is copied from and once to
    // open the same file as the source of the pages.
    QVERIFY(runs.at(0).contains("--encryption-file-password=secret"));
    QVERIFY(runs.at(0).contains("--password=secret"));
    QVERIFY(runs.at(0).contains("--empty"));
    QVERIFY(!runs.at(1).join(' ').contains("encryption"));
    QVERIFY(!runs.at(1).join(' ').contains("--password"));
}

// qpdf exits with 3 when it succeeded with warnings and with 2 on errors. For a warning the tip is
// qpdf's message alone; for an error the exit code and a blank line come before it.
void TestFileSizeReducer::exitCodes_data()
{
    QTest::addColumn<QByteArray>("exitCode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("pixmap");
    QTest::newRow("warnings") << QByteArray("3") << int(VyQPDFEntryDoneWithWarning) << "qpdf: fake message for exit 3"
                              << ":img/misc/success_warning_24x24.png";
    QTest::newRow("error") << QByteArray("2") << int(VyQPDFEntryFailed)
                           << "Error: Task exited with exit code: 2\n\nqpdf: fake message for exit 2"
                           << ":img/misc/success_24x24.png";
}

void TestFileSizeReducer::exitCodes()
{
    QFETCH(QByteArray, exitCode);
    QFETCH(int, state);
    QFETCH(QString, tip);
    QFETCH(QString, pixmap);
    FakeQpdf fake;
    ScopedPath path(fake.folder());
    const QDir root(m_dir->path());
    QVERIFY(root.mkpath("out"));
    chooseMode(IntoFolder, root.filePath("out"));
    Reducer tool;
    tool.show();
    addFiles(&tool, {writePdf(root.filePath("a.pdf"))});
    ScopedEnv code("FAKE_EXIT", exitCode);
    process(&tool);
    QCOMPARE(stateOf(&tool, 0), state);
    QCOMPARE(statusTip(&tool, 0), tip);
    QCOMPARE(child<QLabel>(&tool, "statusIconLabel")->property("pixmapPath").toString(), pixmap);
    // A failed run leaves nothing; one with warnings leaves its output.
    QCOMPARE(filesIn(root.filePath("out")),
             state == VyQPDFEntryFailed ? QStringList() : QStringList {QStringLiteral("a.pdf")});
}

void TestFileSizeReducer::removeMetaDataInPlaceKeepsProtection()
{
    if (realQpdf().isEmpty())
        QSKIP("qpdf is not installed");
    const QString plain = writePdf(m_dir->filePath("plain.pdf"));
    const QString locked = m_dir->filePath("locked.pdf");
    // The same password serves as user and owner password, with a 256-bit key. The unprotected
    // file is deleted next, so that the final listing can expect a single name.
    QCOMPARE(runQpdf({"--encrypt", "secret", "secret", "256", "--", plain, locked}).exitCode, 0);
    QFile::remove(plain);
    chooseMode(InPlace);

    Reducer tool;
    tool.show();
    vyWhenOpen<VyMessageInputBox>([] { return promptContaining(QStringLiteral("locked.pdf")); },
                                  [](VyMessageInputBox *box) {
                                      box->lineEdit()->setText(QStringLiteral("secret"));
                                      box->onOkButtonClicked();
                                  });
    addFiles(&tool, {locked});
    child<QCheckBox>(&tool, "removeMetaDataCheckbox")->click();
    // Ticking the box is a manual change like any other and switches the profile to Custom.
    QCOMPARE(profileOf(&tool), int(VyQPDFSizeReduceProfileCustom));
    process(&tool);
    QVERIFY2(stateOf(&tool, 0) == VyQPDFEntryDone, qPrintable(statusTip(&tool, 0)));
    // Asked without a password, qpdf exits with 0 if the file needs one, so the rewritten file is
    // still protected.
    QCOMPARE(runQpdf({"--requires-password", locked}).exitCode, 0);
    QVERIFY(checksClean(locked, "secret"));
    QCOMPARE(pageCount(locked, "secret"), 3);
    QCOMPARE(filesIn(m_dir->path()), QStringList {"locked.pdf"});
}

void TestFileSizeReducer::damagedFileKeepsOriginal()
{
    if (realQpdf().isEmpty())
        QSKIP("qpdf is not installed");
    VyTestPdfWriter damaged = pagesPdf(2);
    // Without the cross-reference table qpdf has to rebuild it, which succeeds but with warnings.
    damaged.setWithoutXrefTable(true);
    const QString file = m_dir->filePath("damaged.pdf");
    QVERIFY(damaged.write(file));
    chooseMode(InPlace);

    Reducer tool;
    tool.show();
    addFiles(&tool, {file});
    process(&tool);
    QVERIFY2(stateOf(&tool, 0) == VyQPDFEntryDoneWithWarning, qPrintable(statusTip(&tool, 0)));
    QCOMPARE(child<QLabel>(&tool, "statusIconLabel")->property("pixmapPath").toString(),
             QStringLiteral(":img/misc/success_warning_24x24.png"));
    // qpdf keeps the original after warnings; so does the tool, and says so.
    const QString original = file + QStringLiteral(".~qpdf-orig");
    // Generating the document again gives the bytes to compare with, as the file itself has been
    // replaced by now.
    QCOMPARE(readAll(original), damaged.build());
    QVERIFY(statusTip(&tool, 0).startsWith(QStringLiteral("The original file was kept as \"%1\".").arg(original)));
    // Exit code 0 means no more warnings: the file in place is the repaired one.
    QVERIFY(checksClean(file));
    QCOMPARE(pageCount(file), 2);
}

void TestFileSizeReducer::metaDataRemovedInPlace_data()
{
    QTest::addColumn<QByteArray>("exitCode");
    QTest::addColumn<bool>("originalKept");
    QTest::newRow("clean") << QByteArray("0") << false;
    QTest::newRow("warnings") << QByteArray("3") << true;
}

void TestFileSizeReducer::metaDataRemovedInPlace()
{
    // qpdf refuses "--empty" with "--replace-input": the tool writes a new
    // file and puts it in place itself, like qpdf keeping the original after
    // warnings.
    QFETCH(QByteArray, exitCode);
    QFETCH(bool, originalKept);
    FakeQpdf fake;
    ScopedPath path(fake.folder());
    const QString file = writePdf(m_dir->filePath("a.pdf"));
    const QByteArray before = readAll(file);
    // The result is a new file put in place of the old one, so its permissions have to be carried
    // over. They are read back after being set, because Qt also reports the current user's rights,
    // which are not among the flags given here.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QFile::Permissions permissions = QFile::permissions(file);
    chooseMode(InPlace);
    Reducer tool;
    tool.show();
    addFiles(&tool, {file});
    child<QCheckBox>(&tool, "removeMetaDataCheckbox")->click();
    ScopedEnv code("FAKE_EXIT", exitCode);
    process(&tool);
    // value(0) yields an empty list if no output run was recorded, so the next check fails instead
    // of reading past the end.
    const QStringList run = fake.outputRuns().value(0);
    QVERIFY(run.contains("--empty"));
    QVERIFY(!run.contains("--replace-input"));
    QCOMPARE(readAll(file), QByteArray("%PDF-1.4 fake output\n"));
    QCOMPARE(QFile::permissions(file), permissions);
    const QString original = file + QStringLiteral(".~qpdf-orig");
    if (originalKept) {
        QCOMPARE(stateOf(&tool, 0), int(VyQPDFEntryDoneWithWarning));
        QCOMPARE(readAll(original), before);
        QVERIFY(statusTip(&tool, 0).startsWith(QStringLiteral("The original file was kept as \"%1\".").arg(original)));
        QCOMPARE(filesIn(m_dir->path()), (QStringList {"a.pdf", "a.pdf.~qpdf-orig"}));
    } else {
        QCOMPARE(stateOf(&tool, 0), int(VyQPDFEntryDone));
        QCOMPARE(filesIn(m_dir->path()), QStringList {"a.pdf"});
    }
}

// Runs real qpdf on one file for each combination of output mode and named profile, using one tool
// per mode.
void TestFileSizeReducer::corpusProfilesInEveryMode()
{
    const QString corpusFile = QStringLiteral(VY_CORPUS_DIR "/pdfjs/three_pages_with_number.pdf");
    if (!QFile::exists(corpusFile))
        QSKIP("the corpus is not available");
    if (realQpdf().isEmpty())
        QSKIP("qpdf is not installed");
    const QByteArray original = readAll(corpusFile);
    const QDir root(m_dir->path());
    QVERIFY(root.mkpath("out"));
    for (int mode : {IntoFolder, NextToSource, InPlace}) {
        // Only the first mode reads the corpus file itself; the others write
        // beside their input.
        const QString input = mode == IntoFolder ? corpusFile : root.filePath(QStringLiteral("copy%1.pdf").arg(mode));
        if (mode != IntoFolder)
            QVERIFY(QFile::copy(corpusFile, input));
        chooseMode(mode, root.filePath("out"));
        Reducer tool;
        tool.show();
        addFiles(&tool, {input});
        // Relies on the named profiles having consecutive values from Minimal to Maximal. In
        // place, each profile works on the result of the one before it, because the entry stays in
        // the list.
        for (int profile = VyQPDFSizeReduceProfileMinimal; profile <= VyQPDFSizeReduceProfileMaximal; ++profile) {
            const QString row = QStringLiteral("mode %1, profile %2").arg(mode).arg(profile);
            chooseProfile(&tool, profile);
            process(&tool);
            QVERIFY2(stateOf(&tool, 0) == VyQPDFEntryDone, qPrintable(row + ": " + statusTip(&tool, 0)));
            const QString output = fileList(&tool)->topLevelItem(0)->data(0, Reducer::OutputPathRole).toString();
            QCOMPARE(output == input, mode == InPlace);
            QVERIFY2(checksClean(output), qPrintable(row));
            QCOMPARE(pageCount(output), 3);
            if (mode != InPlace)
                QCOMPARE(readAll(input), original);
            // Restart opens a choice box, so its answer is set up before the click.
            answerChoice(0); // keep the entry for the next profile
            child<QPushButton>(&tool, "restartButton")->click();
            // Being back in Editing matters for the next round: if the state were still Finished,
            // process() would see the old result and stop waiting.
            QCOMPARE(tool.runState(), Reducer::Editing);
        }
        QCOMPARE(leftovers(root.path()), QStringList());
        QCOMPARE(leftovers(root.filePath("out")), QStringList());
    }
    QCOMPARE(readAll(corpusFile), original);
}

// The application object comes first, since settings() and init() reach the settings through it.
// The return value is the number of failed tests, so 0 means success.
int main(int argc, char *argv[])
{
    VyApplication app(argc, argv);
    TestFileSizeReducer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filesizereducer.moc"
