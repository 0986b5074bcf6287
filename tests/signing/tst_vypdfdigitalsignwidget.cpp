// The signing dialog and its runs of the signing tool: a stand-in tool
// records every command line and what came on its standard input and ends
// with the codes a test gives it; the real tool signs end to end.
#include "VyPDFDigitalSignWidget.h"
#include "VyPDFJavaSignResultUtil.h"
#include "VyPDFSignToolRun.h"
#include "VySigningTestKeys.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct ToolCall
{
    QStringList arguments;
    // Raw bytes decoded from hex, because secrets come with a closing NUL that a text line in the
    // log could not carry reliably.
    QByteArray input;
};

} // namespace

class TestVyPDFDigitalSignWidget : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files of one test are still there for the next. Tests
    // therefore use file names of their own and remove a leftover "_signed" file where the output
    // name matters.
    QTemporaryDir m_dir;
    QString m_tool;
    QStringList m_messages;
    // Answers for message boxes, taken from the front. When the queue is empty a box is answered
    // with Ok, so a test queues something only where a question needs Yes or No.
    QList<int> m_messageAnswers;
    // Serves the open and the save dialog alike. init() leaves this queue alone, so a test has to
    // use up what it puts here.
    QStringList m_openAnswers;
    QStringList m_passwordAnswers;
    QStringList m_prompts;

    // The stand-in tool's runs since the last call.
    QList<ToolCall> takeCalls()
    {
        QFile log(m_dir.filePath("tool/log"));
        QList<ToolCall> calls;
        // The tool creates the log on its first run, so a log that cannot be opened counts as no
        // runs.
        if (!log.open(QIODevice::ReadOnly))
            return calls;
        // The separator ends a record rather than standing between two, so the split gives an
        // empty piece after the last run, which is skipped. Two runs give three pieces and two
        // calls.
        for (const QByteArray &run : log.readAll().split('\x1e')) {
            if (run.isEmpty())
                continue;
            QList<QByteArray> lines = run.split('\n');
            ToolCall call;
            for (const QByteArray &line : lines) {
                // The tool writes its input as hex without spaces: "STDIN:3132333400" becomes the
                // five bytes of "1234" and a NUL. A run without input leaves an empty array.
                if (line.startsWith("STDIN:"))
                    call.input = QByteArray::fromHex(line.mid(6));
                else if (line.startsWith("ARG:"))
                    call.arguments << QString::fromUtf8(line.mid(4));
            }
            calls << call;
        }
        log.close();
        // Reading consumes the log, so the next call returns only the runs made after this one.
        // The tests use that to look at loading and signing separately.
        log.remove();
        return calls;
    }

    // Queues exit codes in the order of the coming runs, one per line. The tool takes the first
    // line and deletes it; once the file is used up it ends with 0. Truncating drops codes an
    // earlier test left, so an empty list means that the coming runs succeed.
    void setCodes(const QList<int> &p_codes)
    {
        QFile codes(m_dir.filePath("tool/codes"));
        QVERIFY(codes.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int code : p_codes)
            codes.write(QByteArray::number(code) + '\n');
    }

    QString file(const QString &p_name, const QByteArray &p_bytes = "%PDF-1.4 test")
    {
        const QString path = m_dir.filePath(p_name);
        VyTestPdfWriter::writeFile(path, p_bytes);
        return path;
    }

    // Looks a widget up by object name and type through the whole tree below the dialog. A missing
    // one ends the program at once with its name, so callers can use the result without a null
    // check.
    template<class T>
    static T *child(QWidget *p_dialog, const char *p_name)
    {
        T *widget = p_dialog->findChild<T *>(p_name);
        if (!widget)
            qFatal("no %s", p_name);
        return widget;
    }

    // Calls the slot by name through the meta object, so it has to be a slot or invokable method
    // without required parameters. The dialog lives in the test's thread, so the call returns
    // after the slot has finished and the results can be checked right away.
    static void click(QWidget *p_dialog, const char *p_slot) { QVERIFY(QMetaObject::invokeMethod(p_dialog, p_slot)); }

    // Chooses the input through the browse button (test_load runs).
    void chooseInput(QWidget *p_dialog, const QString &p_path)
    {
        // Has to be queued before the click, because the replaced file dialog takes its answer
        // while the slot runs.
        m_openAnswers << p_path;
        click(p_dialog, "on_inFilePDFBrowseButton_clicked");
    }

    void fillProperties(QWidget *p_dialog)
    {
        // The text is cut out of the object name: the first eight characters are "sigProps", and
        // the next four give "Name", "Loca", "Reas" and "Cont". The expected command lines rely on
        // these short values.
        for (const char *name :
             {"sigPropsNameLineEdit", "sigPropsLocationLineEdit", "sigPropsReasonLineEdit", "sigPropsContactLineEdit"})
            child<QLineEdit>(p_dialog, name)->setText(QString(name).mid(8, 4));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("tool"));
        // The script finds "log" and "codes" through its own folder, so both must lie beside it in
        // "tool". It reads standard input to the end before it exits, so a run finishes only after
        // the dialog has closed that channel.
        m_tool = m_dir.filePath("tool/VyPDFSign");
        // One record per run, separated by 0x1e: the arguments, then the
        // input in hex; the exit code is the first line of "codes".
        VyTestPdfWriter::writeFile(m_tool,
                                   "#!/bin/sh\n"
                                   "d=$(dirname \"$0\")\n"
                                   "{ for a in \"$@\"; do printf 'ARG:%s\\n' \"$a\"; done\n"
                                   "  printf 'STDIN:'; od -An -v -tx1 | tr -d ' \\n'; printf '\\n\\036'; } "
                                   ">> \"$d/log\"\n"
                                   "c=$(head -n 1 \"$d/codes\" 2>/dev/null); sed -i 1d \"$d/codes\" 2>/dev/null\n"
                                   "exit ${c:-0}\n");
        // A freshly written file has no execute permission; without this the process could not be
        // started and the dialog would see no exit code.
        QFile(m_tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A reference to the table the dialog's prompts go through, not a copy, so the assignments
        // below take effect for the program.
        VyUserPrompts::Functions &f = VyUserPrompts::functions();
        f.message = [this](QWidget *, const QString &, const QString &p_text, int, int, const QSize &, bool,
                           Qt::TextFormat) {
            m_messages << p_text;
            return m_messageAnswers.isEmpty() ? int(VyMessageBox::Ok) : m_messageAnswers.takeFirst();
        };
        f.openFileName = [this](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return m_openAnswers.isEmpty() ? QString() : m_openAnswers.takeFirst();
        };
        // A copy of the same function, so saving and opening draw from one queue in the order of
        // the calls.
        f.saveFileName = f.openFileName;
        f.input = [this](QWidget *, const QString &, const QString &p_text, const QString &, Qt::TextFormat, bool) {
            m_prompts << p_text;
            VyMessageInputResult result;
            // Without a queued password the result goes back as constructed. The last part of
            // encryptedInputAsksForPassword() relies on this counting as a cancelled prompt.
            if (!m_passwordAnswers.isEmpty()) {
                result.cancelled = false;
                result.text = m_passwordAnswers.takeFirst();
            }
            return result;
        };
    }

    // Qt Test runs this before every test function and every data row. The tool is set again each
    // time because some tests point the override elsewhere, and the codes and the log are emptied
    // so that counts of runs start at zero.
    void init()
    {
        VyPDFSignToolRun::setToolOverride(m_tool);
        m_messages.clear();
        m_messageAnswers.clear();
        m_prompts.clear();
        setCodes({});
        takeCalls();
    }

    // The installed functions hold a pointer to this object, so they are taken out before it is
    // destroyed.
    void cleanupTestCase() { VyUserPrompts::reset(); }

    // The known exit codes are 0 to 63, checked at both ends and just outside them. An unknown
    // code has no message of its own, and failureText() then puts "Unknown error." in its place.
    void exitCodeMessages()
    {
        VyPDFJavaSignResultUtil util;
        QVERIFY(!VyPDFJavaSignResultUtil::isKnownExitCode(-1));
        QVERIFY(!VyPDFJavaSignResultUtil::isKnownExitCode(64));
        QVERIFY(VyPDFJavaSignResultUtil::isKnownExitCode(0));
        QVERIFY(VyPDFJavaSignResultUtil::isKnownExitCode(63));
        QCOMPARE(util.messageForExitCode(64), QString());
        QCOMPARE(util.messageForExitCode(-1), QString());
        // 56, 57 and 58 are separate codes with one text. The dialog tests below use them as the
        // answers after which the user may go on with an unsuited certificate.
        QCOMPARE(util.messageForExitCode(56), util.messageForExitCode(58));
        QCOMPARE(util.messageForExitCode(57), QString("The certificate is not suited for signing purposes."));
        for (int code = 0; code < 64; ++code)
            QVERIFY2(!util.messageForExitCode(code).isEmpty(), qPrintable(QString::number(code)));

        // The failure text is the heading, an empty line, the message for the code and the code in
        // brackets. 70 lies outside the known range and still has its number shown.
        VyPDFSignToolRun::Outcome outcome;
        outcome.executed = true;
        outcome.exitCode = 70;
        QCOMPARE(VyPDFSignToolRun::failureText("Checking the keystore file failed.", outcome),
                 QString("Checking the keystore file failed.\n\nUnknown error. (70)"));
        outcome.exitCode = 17;
        QCOMPARE(VyPDFSignToolRun::failureText("H", outcome),
                 QString("H\n\nOne of the following problems exist\n- Keystore file could not be loaded.\n"
                         "- Keystore data is invalid.\n- Keystore PIN is missing or wrong.\n (17)"));
        // The exit code is still 17 here, but a process that did not run has no valid code, so
        // neither its message nor its number may appear.
        outcome.executed = false;
        QCOMPARE(VyPDFSignToolRun::failureText("H", outcome), QString("H\n\nCould not execute process."));
    }

    // The suffix goes before the file ending, and a number is added while the name is taken.
    // Creating report_signed.pdf and then report_signed1.pdf moves the proposal on to 1 and then
    // 2. A name without an ending just gets the suffix, and an empty path stays empty.
    void automaticOutputNames()
    {
        const QString input = file("report.pdf");
        QCOMPARE(VyPDFDigitalSignWidget::automaticOutputPath(input), m_dir.filePath("report_signed.pdf"));
        file("report_signed.pdf");
        QCOMPARE(VyPDFDigitalSignWidget::automaticOutputPath(input), m_dir.filePath("report_signed1.pdf"));
        file("report_signed1.pdf");
        QCOMPARE(VyPDFDigitalSignWidget::automaticOutputPath(input), m_dir.filePath("report_signed2.pdf"));
        QCOMPARE(VyPDFDigitalSignWidget::automaticOutputPath(m_dir.filePath("report")),
                 m_dir.filePath("report_signed"));
        QCOMPARE(VyPDFDigitalSignWidget::automaticOutputPath(QString()), QString());
    }

    // The command lines of the signing runs, secrets on standard input only.
    void signingCommandLines_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("allProperties");
        QTest::addColumn<bool>("timeStamp");
        QTest::addColumn<bool>("account");
        // The expected end of the signing run's arguments; whatever precedes it is not compared
        // with this column. "KS" stands for the keystore path, which is known only once the test
        // has created the file.
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<QByteArray>("input");
        // The length is given because the constructor would otherwise stop at the first NUL: four
        // digits and the closing NUL make 5 bytes.
        QTest::newRow("certificate, reason only")
                << 0 << false << false << false << QStringList {"-sr", "Reason", "-ksf", "KS", "-ksp", "-"}
                << QByteArray("1234\0", 5);
        // Two "-" in the arguments mean two secrets on standard input, in the same order: the PIN,
        // then the account password. "1234" and "pw" with a NUL after each make 5 + 3 = 8 bytes.
        QTest::newRow("certificate with time stamp and account")
                << 0 << true << true << true
                << QStringList {"-ksf", "KS", "-ksp", "-", "-tsa", "https://tsa.test/tsr", "-tsau", "me", "-tsap", "-"}
                << QByteArray("1234\0pw\0", 8);
        // The timeStamp column is false because in mode 1 the group box cannot be checked; the
        // time stamp is what this mode makes. No secret is needed, so the input is empty.
        QTest::newRow("time stamp only") << 1 << true << false << false
                                         << QStringList {"-sc", "Cont", "-tsa", "https://tsa.test/tsr"} << QByteArray();
    }

    void signingCommandLines()
    {
        QFETCH(int, mode);
        QFETCH(bool, allProperties);
        QFETCH(bool, timeStamp);
        QFETCH(bool, account);
        QFETCH(QStringList, tail);
        QFETCH(QByteArray, input);
        const QString pdf = file("lines.pdf");
        const QString keystore = file("lines.p12");
        // The automatic output name avoids existing files, so a leftover would turn the expected
        // name into lines_signed1.pdf.
        QFile::remove(m_dir.filePath("lines_signed.pdf"));
        VyPDFDigitalSignWidget dialog(nullptr, mode);
        chooseInput(&dialog, pdf);
        if (allProperties)
            fillProperties(&dialog);
        else
            child<QLineEdit>(&dialog, "sigPropsReasonLineEdit")->setText("Reason");
        // Keystore and PIN are filled in for mode 1 as well. There the missing check_pkcs12 run
        // and the empty input show that the dialog ignores them.
        child<QLineEdit>(&dialog, "sigCertKeystoreFileLineEdit")->setText(keystore);
        child<QLineEdit>(&dialog, "sigCertKeystorePINLineEdit")->setText("1234");
        if (timeStamp)
            child<QGroupBox>(&dialog, "tsaGroupBox")->setChecked(true);
        // Set in every row, also where the group box is unchecked. In the first row the arguments
        // must nevertheless end with the keystore options, so the address alone does not ask for a
        // time stamp.
        child<QComboBox>(&dialog, "tsaServerURLComboBox")->setEditText("https://tsa.test/tsr");
        if (account) {
            child<QCheckBox>(&dialog, "tsaUseAccountCheckBox")->setChecked(true);
            child<QLineEdit>(&dialog, "tsaUsernameLineEdit")->setText("me");
            child<QLineEdit>(&dialog, "tsaPasswordLineEdit")->setText("pw");
        }
        // The question comes up in the reason-only row. With all four properties filled in it does
        // not, and init() drops an answer that stays unused.
        m_messageAnswers << VyMessageBox::Yes; // empty properties: go on
        click(&dialog, "on_signButton_clicked");
        const QList<ToolCall> calls = takeCalls();
        // Mode 0 runs test_load, check_pkcs12 and the signing command. Mode 1 has no keystore to
        // check and leaves out the middle run.
        QCOMPARE(calls.size(), mode == 0 ? 3 : 2);
        QCOMPARE(calls.at(0).arguments, QStringList({"test_load", "-if", pdf}));
        if (mode == 0) {
            QCOMPARE(calls.at(1).arguments, QStringList({"check_pkcs12", "-ksf", keystore, "-ksp", "-"}));
            QCOMPARE(calls.at(1).input, QByteArray("1234\0", 5));
        }
        const ToolCall &signing = calls.last();
        QStringList expected = tail;
        // The pattern is anchored at both ends, so just the stand-alone "KS" is replaced and not a
        // path or option that contains these letters.
        expected.replaceInStrings(QRegularExpression("^KS$"), keystore);
        QCOMPARE(signing.arguments.mid(0, 5), QStringList({mode == 0 ? "sign_add_pkcs12" : "sign_add_ts", "-if", pdf,
                                                           "-of", m_dir.filePath("lines_signed.pdf")}));
        QCOMPARE(signing.arguments.mid(signing.arguments.size() - expected.size()), expected);
        QCOMPARE(signing.input, input);
        // Arguments of a process can be read by other programs on the system, so neither secret
        // may appear in a run's arguments, including the checks before signing.
        for (const ToolCall &call : calls) {
            QVERIFY(!call.arguments.contains("1234"));
            QVERIFY(!call.arguments.contains("pw"));
        }
        QCOMPARE(m_messages.last(), QString("Adding the signature to PDF was successful."));
    }

    // Code 8 from test_load makes the dialog ask for a password. The first run has none, and three
    // more follow with one answer each, so the codes 8, 8, 8, 0 give four runs and three prompts.
    void encryptedInputAsksForPassword()
    {
        const QString pdf = file("locked.pdf");
        VyPDFDigitalSignWidget dialog(nullptr, 1);
        setCodes({8, 8, 8, 0});
        m_passwordAnswers = QStringList {"wrong1", "wrong2", "right"};
        chooseInput(&dialog, pdf);
        QCOMPARE(m_prompts.size(), 3);
        QVERIFY(!m_prompts.at(0).contains("color: red"));
        // The red text marks a retry. Exactly one per prompt shows that the notice is not added
        // again to the text of the previous attempt.
        QCOMPARE(m_prompts.at(1).count("color: red"), 1);
        QCOMPARE(m_prompts.at(2).count("color: red"), 1);
        QCOMPARE(child<QLineEdit>(&dialog, "inFilePDFLineEdit")->text(), pdf);
        QList<ToolCall> calls = takeCalls();
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls.at(3).arguments, QStringList({"test_load", "-if", pdf, "-ip", "-"}));
        QCOMPARE(calls.at(3).input, QByteArray("right\0", 6));

        // Signing has to use the password accepted on loading. The queue is empty now, so the
        // single run with "right" and its NUL on standard input shows that it was kept with the
        // input file.
        fillProperties(&dialog);
        child<QComboBox>(&dialog, "tsaServerURLComboBox")->setEditText("https://tsa.test/tsr");
        click(&dialog, "on_signButton_clicked");
        calls = takeCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).arguments.mid(0, 5), QStringList({"sign_add_ts", "-if", pdf, "-ip", "-"}));
        QCOMPARE(calls.at(0).input, QByteArray("right\0", 6));

        // A file name is shown as text in the rich-text prompt.
        const QString odd = file("<b>odd</b>.pdf");
        // One refusal and no queued password: the first prompt counts as cancelled, which must
        // leave the previously chosen file in place.
        setCodes({8});
        m_prompts.clear();
        chooseInput(&dialog, odd);
        QCOMPARE(m_prompts.size(), 1);
        QVERIFY(m_prompts.at(0).contains("&lt;b&gt;odd&lt;/b&gt;.pdf"));
        QCOMPARE(child<QLineEdit>(&dialog, "inFilePDFLineEdit")->text(), pdf); // cancelled: unchanged
    }

    void keystoreChecks_data()
    {
        // Codes in the order of the runs: loading the input, checking the keystore, then either
        // signing or a second check with the user's consent followed by signing.
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("signedWithConsent");
        QTest::addColumn<QString>("lastMessage");
        QTest::newRow("unknown code") << QList<int> {0, 70} << QList<int> {} << 2 << false
                                      << "Checking the keystore file failed.\n\nUnknown error. (70)";
        // The check ends with 57 and the user says Yes. The check is then repeated with -iwcu and
        // gives 0, and the fourth run signs with -iwcu too.
        QTest::newRow("unsuited, accepted") << QList<int> {0, 57, 0, 0} << QList<int> {VyMessageBox::Yes} << 4 << true
                                            << "Adding the signature to PDF was successful.";
        // Saying No ends the process after two runs. The empty last message means that the text is
        // not compared.
        QTest::newRow("unsuited, declined") << QList<int> {0, 56} << QList<int> {VyMessageBox::No} << 2 << false << "";
        // Consent was given and the repeated check still refuses with 58, so signing is not
        // started and the failure is shown.
        QTest::newRow("unsuited twice")
                << QList<int> {0, 58, 58} << QList<int> {VyMessageBox::Yes} << 3 << false
                << "Checking the keystore file failed.\n\nThe certificate is not suited for signing purposes. (58)";
        QTest::newRow("signing fails")
                << QList<int> {0, 0, 23} << QList<int> {} << 3 << false
                << "Adding the signature to PDF failed.\n\nCertificate expired at signing time. (23)";
    }

    void keystoreChecks()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, answers);
        QFETCH(int, runs);
        QFETCH(bool, signedWithConsent);
        QFETCH(QString, lastMessage);
        VyPDFDigitalSignWidget dialog(nullptr, 0);
        // Set before the input is chosen, because the test_load run that follows takes the first
        // code.
        setCodes(codes);
        chooseInput(&dialog, file("keys.pdf"));
        QFile::remove(m_dir.filePath("keys_signed.pdf"));
        fillProperties(&dialog);
        child<QLineEdit>(&dialog, "sigCertKeystoreFileLineEdit")->setText(file("keys.p12"));
        m_messageAnswers = answers;
        click(&dialog, "on_signButton_clicked");
        const QList<ToolCall> calls = takeCalls();
        QCOMPARE(calls.size(), runs);
        // The third run is the repeated check if the first check failed, and then it must carry
        // -iwcu. If the check gave 0 it is already the signing run, which must not have the option
        // without consent.
        if (runs >= 3)
            QCOMPARE(calls.at(2).arguments.contains("-iwcu"), codes.at(1) != 0);
        if (signedWithConsent)
            QVERIFY(calls.at(3).arguments.contains("-iwcu"));
        if (!lastMessage.isEmpty())
            QCOMPARE(m_messages.last(), lastMessage);
    }

    // Walks through the dialog's checks in order by filling in one missing thing at a time.
    // Comparing the whole message list shows that a press of the button stops at the first problem
    // and reports nothing else.
    void inputChecksComeFirst()
    {
        VyPDFDigitalSignWidget dialog(nullptr, 0);
        click(&dialog, "on_signButton_clicked");
        QCOMPARE(m_messages, QStringList({"No input file selected yet."}));
        chooseInput(&dialog, file("checks.pdf"));
        fillProperties(&dialog);
        const QString keystore = file("checks.p12");
        child<QLineEdit>(&dialog, "sigCertKeystoreFileLineEdit")->setText(keystore);
        child<QGroupBox>(&dialog, "tsaGroupBox")->setChecked(true);
        m_messages.clear();
        click(&dialog, "on_signButton_clicked");
        QCOMPARE(m_messages, QStringList({"A TSA server URL is required when this option is checked."}));
        // An account needs a secure address.
        child<QComboBox>(&dialog, "tsaServerURLComboBox")->setEditText("http://tsa.test/tsr");
        child<QCheckBox>(&dialog, "tsaUseAccountCheckBox")->setChecked(true);
        child<QLineEdit>(&dialog, "tsaUsernameLineEdit")->setText("me");
        m_messages.clear();
        click(&dialog, "on_signButton_clicked");
        QCOMPARE(m_messages, QStringList({"A TSA username and password is required when using the account option."}));
        child<QLineEdit>(&dialog, "tsaPasswordLineEdit")->setText("pw");
        m_messages.clear();
        click(&dialog, "on_signButton_clicked");
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.at(0).contains("https://"));
        // Four presses of the button have started no run of the tool, so faulty entries are caught
        // before the keystore or a secret is handed over.
        QCOMPARE(takeCalls().size(), 1); // the input's test_load only
    }

    void signTypeSwitches()
    {
        VyPDFDigitalSignWidget dialog(nullptr, 1);
        auto *tsa = child<QGroupBox>(&dialog, "tsaGroupBox");
        QVERIFY(child<QRadioButton>(&dialog, "signTypeTimeStampRadioButton")->isChecked());
        // The dialog is not shown, so isVisible() would be false for any child. isHidden() tells
        // whether this group itself was hidden.
        QVERIFY(child<QGroupBox>(&dialog, "signatureCertGroupBox")->isHidden());
        QVERIFY(!tsa->isCheckable());
        child<QRadioButton>(&dialog, "signTypeCertRadioButton")->click();
        QVERIFY(tsa->isCheckable());
        QVERIFY(!tsa->isChecked());
        tsa->setChecked(true);
        // setChecked() does not emit clicked(), which QGroupBox sends for user action. The slot is
        // called by hand so that the dialog learns of the choice as it would from a real click.
        QMetaObject::invokeMethod(&dialog, "on_tsaGroupBox_clicked", Q_ARG(bool, true));
        // Time stamp mode makes the box uncheckable, so the choice has to be remembered by the
        // dialog to be checked again after switching there and back.
        child<QRadioButton>(&dialog, "signTypeTimeStampRadioButton")->click();
        child<QRadioButton>(&dialog, "signTypeCertRadioButton")->click();
        QVERIFY(tsa->isChecked());
    }

    // The missing tool is reported while the dialog is being constructed, before a button is
    // pressed.
    void missingToolClosesTheDialog()
    {
        VyPDFSignToolRun::setToolOverride(m_dir.filePath("tool/absent"));
        {
            VyPDFDigitalSignWidget dialog(nullptr, 0);
            QCOMPARE(m_messages, QStringList({"Unable to add digital signature to PDF. Missing dependency. (2)"}));
            QCOMPARE(takeCalls().size(), 0);
        }
        // Planted under the current folder, a tool is never taken.
        VyPDFSignToolRun::setToolOverride(QString());
        const QString before = QDir::currentPath();
        QVERIFY(QDir(m_dir.path()).mkpath("cwd/tools/VyPDFSign"));
        QFile::copy(m_tool, m_dir.filePath("cwd/tools/VyPDFSign/VyPDFSign"));
        QDir::setCurrent(m_dir.filePath("cwd"));
        const QString found = VyPDFSignToolRun::locateTool();
        // The current folder belongs to the whole process. It is put back before the check, since
        // a failing check leaves the function at once and later tests would then run in the
        // planted folder.
        QDir::setCurrent(before);
        QVERIFY2(!found.startsWith(m_dir.filePath("cwd")), qPrintable(found));
    }

    // The real tool signs a file end to end; the copy verifies.
    void realToolSigns()
    {
        if (!QFile::exists(VY_PDFSIGN_TOOL))
            QSKIP("the signing tool is not built");
        VySigningTestKeys keys;
        QVERIFY2(keys.make(), qPrintable(keys.error()));
        VyPDFSignToolRun::setToolOverride(VY_PDFSIGN_TOOL);
        // The real tool parses its input, so a proper one-page document is built here instead of
        // the short default bytes of file().
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 200 200]");
        const QString input = file("real.pdf", pdf.build());
        QFile::remove(m_dir.filePath("real_signed.pdf"));
        VyPDFDigitalSignWidget dialog(nullptr, 0);
        chooseInput(&dialog, input);
        fillProperties(&dialog);
        child<QLineEdit>(&dialog, "sigCertKeystoreFileLineEdit")->setText(keys.keystore("good"));
        child<QLineEdit>(&dialog, "sigCertKeystorePINLineEdit")->setText(VySigningTestKeys::pin());
        click(&dialog, "on_signButton_clicked");
        QCOMPARE(m_messages, QStringList({"Adding the signature to PDF was successful."}));
        const QString output = m_dir.filePath("real_signed.pdf");
        QVERIFY(QFile::exists(output));
        const QString nss = keys.nssDatabase();
        // The outside verification needs a certificate database. Where none could be had, the test
        // ends with the success message and the existing output file.
        if (!nss.isEmpty()) {
            const QString report = VySigningTestKeys::pdfsigReport(output, nss);
            // Two separate results: the first says that the signature matches the document's
            // bytes, the second that its certificate leads to one the database trusts.
            QVERIFY2(report.contains("Signature is Valid."), qPrintable(report));
            QVERIFY2(report.contains("Certificate is Trusted."), qPrintable(report));
        }
    }
};

QTEST_MAIN(TestVyPDFDigitalSignWidget)
#include "tst_vypdfdigitalsignwidget.moc"
