/*
 * Drives the dialog for planned PDF security, the probing of input files with qpdf, and the
 * helpers that word file sizes, task results and add-files reports. The modal tests hand a
 * callback to vyWhenOpen first and then call edit() or probe(), which returns after the callback
 * has worked the window to its end; the returned plan or file list is then compared. Answers to
 * message boxes are likewise arranged before the click or close that raises them. The other tests
 * build a widget or call a helper directly, many of them from data rows.
 */
#include "VyCustomTitlebarWindow.h"
#include "VyMessageBox.h"
#include "VyPDFEditPlannedSecurityWidget.h"
#include "VyPDFPlannedSecurity.h"
#include "VyQPDFInputProbe.h"
#include "VyAsyncTask.h"
#include "VyQPDFInvocation.h"
#include "VyQPDFToolSupport.h"

#include "../common/VyTestModalAnswers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Serves vyWhenOpen as the function that looks for the open dialog. The content widget is what
// comes back, so callbacks go through window() to reach the surrounding window.
VyPDFEditPlannedSecurityWidget *openDialog()
{
    return vyOpenWindowContent<VyPDFEditPlannedSecurityWidget>();
}

// Looks a widget up by object name and type. findChild() returns null when either does not match
// and the callers use the result at once, so the names here must stay in step with the dialog's
// own object names.
template<typename T>
T *child(QWidget *p_dialog, const char *p_name)
{
    return p_dialog->findChild<T *>(QLatin1String(p_name));
}

// The icon is read back as a number from a dynamic property of the label. A label without that
// property gives 0, because an invalid QVariant converts to 0.
int statusIcon(QWidget *p_dialog, const char *p_label)
{
    return child<QLabel>(p_dialog, p_label)->property("statusIcon").toInt();
}

// Builds both the initial plans and the expected results. Fields not set here keep the values of a
// default-constructed plan.
VyPDFPlannedSecurity passwordPlan(const QString &p_password, int p_algorithm)
{
    VyPDFPlannedSecurity plan;
    plan.mode = VyPDFPlannedSecurity::SetPassword;
    plan.password = p_password;
    plan.encryptionAlgorithm = p_algorithm;
    return plan;
}

// The visible password prompt whose text contains p_part, if any.
VyMessageInputBox *promptContaining(const QString &p_part)
{
    // Prompts are separate top-level windows, so they are searched for application-wide and not
    // below a parent.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<VyMessageInputBox *>(top);
        // A prompt that was closed may still exist as an object, so hidden ones must not count as
        // a match.
        if (!box || !box->isVisible())
            continue;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->text().contains(p_part))
                return box;
    }
    // Null means that no such prompt is showing. The probe test also relies on this to check that
    // a text is absent.
    return nullptr;
}

// Writes a PDF with one line of text on each page and returns the same path, so that a call can
// initialise the path variable directly.
QString makePdf(const QString &p_path, int p_pages)
{
    QPdfWriter writer(p_path);
    QPainter painter(&writer);
    for (int i = 0; i < p_pages; ++i) {
        // The writer already starts on a first page, so a break is needed just before the later
        // ones: three pages take two newPage() calls.
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("Page %1").arg(i + 1));
    }
    // Ends painting while the writer still exists, which completes the PDF before the path is
    // handed on.
    painter.end();
    return p_path;
}

} // namespace

// QtTest pairs a slot with the one of the same name plus _data and runs it once per row. Both must
// be private slots to be found.
class TestTransformWidgets : public QObject
{
    Q_OBJECT

private slots:
    void closingWithoutChangesKeepsPlan();
    void emptyPasswordIsRefused();
    void shortPasswordAccepted();
    void closeAnsweredNoKeepsInitialPlan();
    void closeAnsweredYesAppliesValidChanges();
    void statusIcons_data();
    void statusIcons();
    void versionNote_data();
    void versionNote();
    void probeInputFiles();
    void fileSizes_data();
    void fileSizes();
    void finishedTaskMessages_data();
    void finishedTaskMessages();
    void addFilesReport();
};

void TestTransformWidgets::closingWithoutChangesKeepsPlan()
{
    // Algorithm 1 differs from the dialog's default of 0, so the check of the combo box shows that
    // the index came from the plan.
    const VyPDFPlannedSecurity plan = passwordPlan(QStringLiteral("secret"), 1);
    vyWhenOpen<VyPDFEditPlannedSecurityWidget>(openDialog, [](VyPDFEditPlannedSecurityWidget *d) {
        QVERIFY(child<QRadioButton>(d, "newPasswordRadioButton")->isChecked());
        QVERIFY(child<QWidget>(d, "newPasswordWidget")->isEnabled());
        QCOMPARE(child<QComboBox>(d, "encryptAlgComboBox")->currentIndex(), 1);
        QCOMPARE(d->window()->windowTitle(), QStringLiteral("Edit document security settings"));
        // Closes the outer window as a user would. With nothing changed there is no question to
        // answer, so no answer is arranged.
        d->window()->close();
    });
    QCOMPARE(VyPDFEditPlannedSecurityWidget::edit(nullptr, plan), plan);
    // A question about unsaved changes would show up here as a message box still open.
    QVERIFY(!vyOpenMessageBox());
}

void TestTransformWidgets::emptyPasswordIsRefused()
{
    vyWhenOpen<VyPDFEditPlannedSecurityWidget>(openDialog, [](VyPDFEditPlannedSecurityWidget *d) {
        QTest::mouseClick(child<QRadioButton>(d, "newPasswordRadioButton"), Qt::LeftButton);
        // Must come before the click: the box is modal, so the click does not return until
        // something has answered it.
        vyAnswerMessageBox(QStringLiteral("A password must be entered to apply these settings."), VyMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(d, "applyButton"), Qt::LeftButton);
        // Still open after the warning; give up with Cancel and discard.
        QVERIFY(d->isVisible());
        // Choosing the new-password option already counts as a change, even with both fields
        // empty, so Cancel asks as well.
        vyAnswerMessageBox(QStringLiteral("You have changed the security settings for the PDF "
                                          "document.\n\nDo you want to apply the changes?"),
                           VyMessageBox::No);
        QTest::mouseClick(child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
    });
    // Answering No gives back the plan that was passed in, here a default one.
    QCOMPARE(VyPDFEditPlannedSecurityWidget::edit(nullptr, VyPDFPlannedSecurity()), VyPDFPlannedSecurity());
}

void TestTransformWidgets::shortPasswordAccepted()
{
    vyWhenOpen<VyPDFEditPlannedSecurityWidget>(openDialog, [](VyPDFEditPlannedSecurityWidget *d) {
        QTest::mouseClick(child<QRadioButton>(d, "newPasswordRadioButton"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(d, "passwordLineEdit"), "abcd");
        QTest::keyClicks(child<QLineEdit>(d, "passwordRepeatLineEdit"), "abcd");
        // Four characters give a warning on both labels, not an error, and a warning does not stop
        // Apply.
        QCOMPARE(statusIcon(d, "passwordOkLabel"), int(VyPDFEditPlannedSecurityWidget::StatusWarning));
        QCOMPARE(statusIcon(d, "passwordRepeatOKLabel"), int(VyPDFEditPlannedSecurityWidget::StatusWarning));
        QTest::mouseClick(child<QPushButton>(d, "applyButton"), Qt::LeftButton);
    });
    const VyPDFPlannedSecurity result = VyPDFEditPlannedSecurityWidget::edit(nullptr, VyPDFPlannedSecurity());
    // The expected algorithm is 0 because the test never touches the combo box.
    QCOMPARE(result, passwordPlan(QStringLiteral("abcd"), 0));
}

void TestTransformWidgets::closeAnsweredNoKeepsInitialPlan()
{
    vyWhenOpen<VyPDFEditPlannedSecurityWidget>(openDialog, [](VyPDFEditPlannedSecurityWidget *d) {
        // Selecting removal makes the edited plan differ from the default one, which is what makes
        // closing ask.
        QTest::mouseClick(child<QRadioButton>(d, "removeRadioButton"), Qt::LeftButton);
        vyAnswerMessageBox(QStringLiteral("You have changed the security settings for the PDF "
                                          "document.\n\nDo you want to apply the changes?"),
                           VyMessageBox::No);
        d->window()->close();
    });
    QCOMPARE(VyPDFEditPlannedSecurityWidget::edit(nullptr, VyPDFPlannedSecurity()), VyPDFPlannedSecurity());
}

void TestTransformWidgets::closeAnsweredYesAppliesValidChanges()
{
    vyWhenOpen<VyPDFEditPlannedSecurityWidget>(openDialog, [](VyPDFEditPlannedSecurityWidget *d) {
        QTest::mouseClick(child<QRadioButton>(d, "newPasswordRadioButton"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(d, "passwordLineEdit"), "secret1");
        QTest::keyClicks(child<QLineEdit>(d, "passwordRepeatLineEdit"), "secret2");
        // Closing asks; "Yes" validates, the mismatch warns and the dialog
        // stays open.
        vyAnswerMessageBox(QStringLiteral("You have changed the security settings for the PDF "
                                          "document.\n\nDo you want to apply the changes?"),
                           VyMessageBox::Yes, [] {
                               // Arranged from within the first answer because the mismatch
                               // warning appears as a consequence of Yes. It is a second modal
                               // box, opened before close() returns.
                               vyAnswerMessageBox(QStringLiteral("The entered password and the repeated "
                                                                 "password must match."),
                                                  VyMessageBox::Ok);
                           });
        d->window()->close();
        // The refused close must leave the dialog usable, since the steps below correct the entry
        // and apply it.
        QVERIFY(d->isVisible());
        QLineEdit *repeat = child<QLineEdit>(d, "passwordRepeatLineEdit");
        // Typing replaces the selection. Without it the new text would be added to "secret2" and
        // the two fields would still differ.
        repeat->selectAll();
        QTest::keyClicks(repeat, "secret1");
        QTest::mouseClick(child<QPushButton>(d, "applyButton"), Qt::LeftButton);
    });
    QCOMPARE(VyPDFEditPlannedSecurityWidget::edit(nullptr, VyPDFPlannedSecurity()),
             passwordPlan(QStringLiteral("secret1"), 0));
}

// The first icon follows the length of the password alone; the second also needs the repeat to be
// equal. The rows fix four characters as a warning and six as success, and leave five open.
void TestTransformWidgets::statusIcons_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    const int ok = VyPDFEditPlannedSecurityWidget::StatusSuccess;
    const int warn = VyPDFEditPlannedSecurityWidget::StatusWarning;
    const int error = VyPDFEditPlannedSecurityWidget::StatusError;
    QTest::newRow("both empty") << ""
                                << "" << error << error;
    QTest::newRow("short, same") << "abcd"
                                 << "abcd" << warn << warn;
    QTest::newRow("short, different") << "abcd"
                                      << "abce" << warn << error;
    QTest::newRow("long, same") << "abcdef"
                                << "abcdef" << ok << ok;
    // The comparison is case-sensitive: "abcdef" against "abcdeF" is an error although the
    // password itself is long enough.
    QTest::newRow("long, case differs") << "abcdef"
                                        << "abcdeF" << ok << error;
    QTest::newRow("long, repeat short") << "abcdef"
                                        << "abc" << ok << error;
}

void TestTransformWidgets::statusIcons()
{
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(int, first);
    QFETCH(int, second);
    // The dialog is built directly, without edit(), so its widgets can be examined with no modal
    // loop. The empty password leaves both fields blank for typing.
    VyPDFEditPlannedSecurityWidget dialog(nullptr, passwordPlan(QString(), 0));
    // An empty password in SetPassword mode is marked as an error from the start, before anything
    // is typed.
    QCOMPARE(statusIcon(&dialog, "passwordOkLabel"), int(VyPDFEditPlannedSecurityWidget::StatusError));
    QTest::keyClicks(child<QLineEdit>(&dialog, "passwordLineEdit"), password);
    QTest::keyClicks(child<QLineEdit>(&dialog, "passwordRepeatLineEdit"), repeat);
    QCOMPARE(statusIcon(&dialog, "passwordOkLabel"), first);
    QCOMPARE(statusIcon(&dialog, "passwordRepeatOKLabel"), second);
    // editedPlan() reports what was typed even where the repeat differs. The match is enforced on
    // applying, not here.
    QCOMPARE(dialog.editedPlan().password, password);

    // Leaving the new-password option must clear both icons and disable the fields, whatever state
    // the row had brought them to.
    QTest::mouseClick(child<QRadioButton>(&dialog, "keepRadioButton"), Qt::LeftButton);
    QCOMPARE(statusIcon(&dialog, "passwordOkLabel"), int(VyPDFEditPlannedSecurityWidget::StatusEmpty));
    QCOMPARE(statusIcon(&dialog, "passwordRepeatOKLabel"), int(VyPDFEditPlannedSecurityWidget::StatusEmpty));
    QVERIFY(!child<QWidget>(&dialog, "newPasswordWidget")->isEnabled());
}

// The algorithm is the index in the combo box. An empty version stands for no note at all.
void TestTransformWidgets::versionNote_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<bool>("uncheckMetadata");
    QTest::addColumn<QString>("version");
    QTest::newRow("AES 256") << 0 << false << "1.7";
    QTest::newRow("AES 128") << 1 << false << "1.6";
    // With this algorithm the note depends on the metadata setting: none while metadata is
    // encrypted, and 1.5 once it is left in clear.
    QTest::newRow("RC4 40, metadata encrypted") << 3 << false << "";
    QTest::newRow("RC4 40, metadata in clear") << 3 << true << "1.5";
}

void TestTransformWidgets::versionNote()
{
    QFETCH(int, algorithm);
    QFETCH(bool, uncheckMetadata);
    QFETCH(QString, version);
    VyPDFEditPlannedSecurityWidget dialog(nullptr, VyPDFPlannedSecurity());
    dialog.show();
    auto *note = child<QLabel>(&dialog, "pdfVersionHintLabel");
    // A default plan sets no password, so there is no version requirement to announce yet.
    QVERIFY(note->text().isEmpty());
    QTest::mouseClick(child<QRadioButton>(&dialog, "newPasswordRadioButton"), Qt::LeftButton);
    child<QComboBox>(&dialog, "encryptAlgComboBox")->setCurrentIndex(algorithm);
    if (uncheckMetadata)
        child<QCheckBox>(&dialog, "encryptMetadataCheckBox")->click();
    QCOMPARE(dialog.editedPlan().encryptionAlgorithm, algorithm);
    // For the rows that leave the box alone this also pins the default, which is to encrypt
    // metadata.
    QCOMPARE(dialog.editedPlan().encryptMetadata, !uncheckMetadata);
    if (version.isEmpty())
        QVERIFY(note->text().isEmpty());
    else
        QCOMPARE(note->text(), QStringLiteral("<p><span style=\"font-weight:600;\">Note:</span> Resulting PDF "
                                              "version will be at least %1.</p>")
                                       .arg(version));
}

// Covers four outcomes in one run: a plain file, one opened at the second attempt, one that is
// damaged, and one whose prompt is cancelled.
void TestTransformWidgets::probeInputFiles()
{
    const QString qpdf = VyQPDFInvocation::findProgram();
    if (qpdf.isEmpty())
        QSKIP("qpdf is not installed");
    QTemporaryDir dir;
    const QString plain = makePdf(dir.filePath("plain.pdf"), 3);
    // A name that would be markup if it were not escaped.
    const QString locked = makePdf(dir.filePath("<i>&locked.pdf"), 2);
    const QString dropped = makePdf(dir.filePath("dropped.pdf"), 1);
    const QString broken = dir.filePath("broken.pdf");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A header with no objects, cross-reference table or trailer, so there is no document for qpdf
    // to read.
    file.write("%PDF-1.4 nothing else");
    file.close();
    // The two files need a password from here on, which is what makes probe() prompt for them. A
    // result of 0 means that the protection was applied.
    for (const QString &path : {locked, dropped})
        QCOMPARE(VyQPDFInvocation::applySecurity(qpdf, passwordPlan(QStringLiteral("pw"), 0), QString(), path, nullptr),
                 0);

    // First the wrong password, then the right one; the second file's prompt
    // is cancelled.
    const QString wrongText = QStringLiteral("<span style=\"color: red;\">The entered password was wrong.</span>");
    // The search text is the escaped form of the name, so the prompt is not found at all if the
    // name goes in as raw markup.
    vyWhenOpen<VyMessageInputBox>(
            [] { return promptContaining(QStringLiteral("&lt;i&gt;&amp;locked.pdf")); },
            [wrongText, locked](VyMessageInputBox *box) {
                QVERIFY(promptContaining("The following PDF file is encrypted.<br/><br/>" + locked.toHtmlEscaped()
                                         + "<br/><br/>You must enter a password in order to open it.<br/><br/>"));
                // The first prompt must not yet complain about a wrong password.
                QVERIFY(!promptContaining(wrongText));
                QCOMPARE(box->lineEdit()->echoMode(), QLineEdit::Password);
                // The handler for the second prompt has to be waiting before the wrong password is
                // submitted. It is found by the red text, which the first prompt lacks.
                vyWhenOpen<VyMessageInputBox>([wrongText] { return promptContaining(wrongText); },
                                              [](VyMessageInputBox *again) {
                                                  again->lineEdit()->setText("pw");
                                                  again->onOkButtonClicked();
                                              });
                box->lineEdit()->setText("wrong");
                box->onOkButtonClicked();
            });
    // Arranged before probe() as well, because control does not come back to the test between the
    // prompts.
    vyWhenOpen<VyMessageInputBox>([] { return promptContaining("dropped.pdf"); },
                                  [](VyMessageInputBox *box) { box->onCancelButtonClicked(); });

    QWidget tool;
    tool.resize(400, 300);
    tool.show();
    QStringList rejected;
    const QList<VyQPDFInputFile> files =
            VyQPDFInputProbe::probe(&tool, qpdf, {plain, locked, broken, dropped}, QStringLiteral("Checking files"),
                                    QStringLiteral("Counting pages"), &rejected);
    // Two of the four files are accepted, in the order in which they were given.
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).path, plain);
    // A file that needed no password has an empty optional, which is different from one holding an
    // empty string.
    QVERIFY(!files.at(0).password);
    QCOMPARE(files.at(0).pageCount, 3);
    QCOMPARE(files.at(1).path, locked);
    QCOMPARE(files.at(1).password, std::optional<QString>("pw"));
    QCOMPARE(files.at(1).pageCount, 2);
    // The damaged file is reported as rejected. The cancelled one is in neither list, since
    // skipping it was the user's choice.
    QCOMPARE(rejected, QStringList {broken});
}

// Units step by 1024. Whole values drop their decimals and others show two: 1536 / 1024 gives
// 1.50Kb, 2048 / 1024 gives 2Kb.
void TestTransformWidgets::fileSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << qint64(1023) << "1023b";
    QTest::newRow("one and a half Kb") << qint64(1536) << "1.50Kb";
    QTest::newRow("whole Kb") << qint64(2048) << "2Kb";
    // 1048576 + 104858 = 1153434 bytes, which is just over 1.1 times 1048576 and rounds to 1.10.
    QTest::newRow("Mb") << qint64(1048576 + 104858) << "1.10Mb";
    // The cast comes before the multiplication because 5 * 1073741824 = 5368709120 does not fit in
    // a 32-bit int.
    QTest::newRow("Gb") << qint64(5) * 1073741824 << "5Gb";
}

void TestTransformWidgets::fileSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatFileSize(bytes), text);
}

// Long output is cut after 20 lines and the rest is counted: 25 lines leave 5 and 35 leave 15.
// Three lines are shown whole, with no line break at the end.
void TestTransformWidgets::finishedTaskMessages_data()
{
    QTest::addColumn<int>("lines"); // written to standard error
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("ending");
    QTest::newRow("warnings, 25 lines") << 25 << 3 << int(VyQPDFEntryDoneWithWarning) << "line 20\n(5 more line(s))\n";
    QTest::newRow("clean") << 0 << 0 << int(VyQPDFEntryDone) << "";
    QTest::newRow("error, 35 lines") << 35 << 2 << int(VyQPDFEntryFailed) << "line 20\n(15 more line(s))\n";
    QTest::newRow("error, 3 lines") << 3 << 2 << int(VyQPDFEntryFailed) << "line 3";
}

void TestTransformWidgets::finishedTaskMessages()
{
    QFETCH(int, lines);
    QFETCH(int, exitCode);
    QFETCH(int, state);
    QFETCH(QString, ending);
    // The shell loop writes numbered lines to standard error and exits with the given code. With 0
    // lines the loop body never runs.
    const QString script =
            QStringLiteral("i=1; while [ $i -le %1 ]; do echo \"line $i\" >&2; i=$((i+1)); done; exit %2")
                    .arg(lines)
                    .arg(exitCode);
    VyAsyncTask task(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, QVariant(), QString());
    // Exit code 3 counts as success with warnings. Code 2 is not listed, so the task fails in the
    // rows that use it.
    task.setAcceptedExitCodes({0, 3});
    // The outcome is read from the finished task, so the process must have ended before the next
    // call.
    task.waitForFinished();
    const VyQPDFToolSupport::Outcome outcome =
            VyQPDFToolSupport::taskOutcome(&task, task.isSuccessful(), task.failureReason(), false);
    QCOMPARE(outcome.state, state);
    if (ending.isEmpty())
        QVERIFY2(outcome.message.isEmpty(), qPrintable(outcome.message));
    else
        QVERIFY2(outcome.message.endsWith(ending), qPrintable(outcome.message));
    // A failure puts the reason and a blank line before the output, while warnings begin with the
    // output itself.
    if (state == VyQPDFEntryFailed)
        QVERIFY(outcome.message.startsWith(QStringLiteral("Error: Task exited with exit code: 2\n\nline 1\n")));
    else if (lines > 0)
        QVERIFY(outcome.message.startsWith(QStringLiteral("line 1\nline 2\n")));
    // The same finished task is judged again as cancelled. That flag outweighs the exit code, and
    // none of the output is carried over.
    const VyQPDFToolSupport::Outcome stopped = VyQPDFToolSupport::taskOutcome(&task, false, QString(), true);
    QCOMPARE(stopped.state, int(VyQPDFEntryCanceled));
    QCOMPARE(stopped.message, QStringLiteral("Task canceled"));
}

void TestTransformWidgets::addFilesReport()
{
    QStringList failed;
    // Twelve names go in and ten are listed, so the report must end its list with 2 more files.
    for (int i = 1; i <= 12; ++i)
        failed << QStringLiteral("/d/f%1.pdf").arg(i);
    const QString text = VyQPDFToolSupport::addFilesReport(true, failed, "Some skipped.", "Not added:");
    QVERIFY(text.startsWith(QStringLiteral("Some skipped.\n\nNot added:\n\n/d/f1.pdf\n")));
    QVERIFY(text.contains(QStringLiteral("/d/f10.pdf\n( 2 more file(s) ... )\n\nThere can be different reasons")));
    QVERIFY(!text.contains(QStringLiteral("f11")));
    // With no failed files the opening sentence stands alone, without the heading or the list of
    // reasons.
    QCOMPARE(VyQPDFToolSupport::addFilesReport(true, {}, "Some skipped.", "Not added:"),
             QStringLiteral("Some skipped.\n"));
    // Nothing skipped and nothing failed gives an empty text, which tells a caller that there is
    // nothing to show.
    QVERIFY(VyQPDFToolSupport::addFilesReport(false, {}, "Some skipped.", "Not added:").isEmpty());
}

// Creates a QApplication, which the widgets need. The generated moc file is included afterwards
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTransformWidgets)
#include "tst_transformwidgets.moc"
