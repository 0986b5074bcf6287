// End to end: signing a file with a certificate and reading its signature
// back. In a first run of the program the user starts "Sign with
// certificate" (command 1600), chooses the input PDF, fills in the
// properties, the keystore and its PIN and signs. In a second run the signed
// copy is opened; the "Digital signatures" tab lists its signature as a
// valid certificate signature, and its details name the signer. pdfsig
// agrees. In a third run the user adds a note to the signed file and saves
// it with Ctrl+S: the signed bytes stay as they were, pdfsig and
// mutool find the signature itself valid, and a fourth run shows it in the
// tab as valid but changed after signing. Keys and certificates are made
// by openssl; skips without it.

#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainWidget.h"
#include "VyPDFDigitalSignWidget.h"
#include "VyPDFDigitalSignatureDetailsWidget.h"
#include "VyPDFDigitalSignatureInfoAndVerificationEvaluator.h"
#include "VyPDFDigitalSignaturesSideMenu.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"
#include "VySideMenu.h"
#include "VySigningTestKeys.h"
#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"
#include "startup/VyMain.h"

#include "../common/VyTestModalAnswers.h"
#include "VyE2EChild.h"
#include "VyE2ESaveAs.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// The same executable is the test and, when s_childVar is set, the program under test. Here the
// value of the variable matters: childMain picks one of three drivers by it, and each driver goes
// through numbered stages in step() and reports lines that the test compares with literals. The
// four runs depend on their order, since they work on one output file: signing creates it, the
// first verification reads it, the annotating run saves into it, and the last verification must
// see the difference.
const char s_childVar[] = "VY_E2E_SIGNING_CHILD"; // "sign", "annotate" or "verify"
// Only the signing run reads this and the keystore path. The other runs get their file as a
// program argument.
const char s_inputVar[] = "VY_E2E_SIGNING_INPUT";
const char s_keystoreVar[] = "VY_E2E_SIGNING_KEYSTORE";

// Every message box is reported ("message" and its text on one line) and
// answered with p_answer.
void reportMessages(int p_answer)
{
    // Replaces the program's message function for the rest of the process. The answer is captured
    // by value because the lambda is called long after this function has returned.
    VyUserPrompts::functions().message = [p_answer](QWidget *, const QString &, const QString &p_text, int, int,
                                                    const QSize &, bool, Qt::TextFormat) {
        // The test looks for whole lines, so line breaks inside a message are turned into spaces.
        vyChildReport(QStringLiteral("message ") + QString(p_text).replace('\n', ' '));
        return p_answer;
    };
}

// Stage 0 starts the command, stage 1 fills in the dialog and signs, and stage 2 waits until the
// dialog is gone.
class SignDriver : public VyE2EDriver
{
public:
    // The file and message answers are set before the first stage runs, so no real dialog opens
    // that nobody would close.
    SignDriver(QWidget *p_window) : VyE2EDriver(p_window, 60000)
    {
        QStringList files {qEnvironmentVariable(s_inputVar)};
        // The first request for a file name gets the input path; further ones get an empty name,
        // as if the user had cancelled. The lambda is mutable because it uses up its own copy of
        // the list.
        VyUserPrompts::functions().openFileName = [files](QWidget *, const QString &, const QString &, const QString &,
                                                          QString *) mutable {
            return files.isEmpty() ? QString() : files.takeFirst();
        };
        reportMessages(VyMessageBox::Yes);
    }

protected:
    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        if (!mainWidget)
            return;
        switch (m_stage) {
        case 0:
            // Moved on before the command starts: while the dialog runs its own loop, step() is
            // called from inside that loop and must find stage 1 instead of starting a second
            // dialog.
            m_stage = 1;
            // The dialog waits in a modal loop of its own: started from a
            // turn of its own.
            QTimer::singleShot(0, mainWidget, [mainWidget] {
                // executeCommand() returns only after the modal dialog has closed, so this line
                // comes after those reported while it was open.
                vyChildReport(QStringLiteral("command %1")
                                      .arg(mainWidget->commandManager()->executeCommand(VyCommandId::DigitalSignPDF,
                                                                                        nullptr, nullptr)));
            });
            return;
        case 1: {
            VyPDFDigitalSignWidget *dialog = vyOpenWindowContent<VyPDFDigitalSignWidget>();
            if (!dialog)
                return;
            // The slot is called by its name, so renaming it shows up only at run time. It asks
            // for a file name and gets the input path from the answer set in the constructor.
            QMetaObject::invokeMethod(dialog, "on_inFilePDFBrowseButton_clicked");
            // The keys are object names of the dialog's line edits and have to match them exactly,
            // since findChild() looks them up by name.
            const QPair<const char *, QString> fields[] = {
                    {"sigPropsNameLineEdit", QStringLiteral("Jane")},
                    {"sigPropsLocationLineEdit", QStringLiteral("Berlin")},
                    {"sigPropsReasonLineEdit", QStringLiteral("Approval")},
                    {"sigPropsContactLineEdit", QStringLiteral("jane@example.test")},
                    {"sigCertKeystoreFileLineEdit", qEnvironmentVariable(s_keystoreVar)},
                    {"sigCertKeystorePINLineEdit", QString::fromLatin1(VySigningTestKeys::pin())}};
            for (const auto &field : fields)
                dialog->findChild<QLineEdit *>(field.first)->setText(field.second);
            // The driver does not set the output path; it reports what the dialog proposes. For
            // report.pdf the test expects report_signed.pdf in the same directory.
            vyChildReport(QStringLiteral("output ") + dialog->findChild<QLineEdit *>("outFilePDFLineEdit")->text());
            // Set before signing, so that a turn arriving while the slot is still at work does not
            // fill in the dialog again.
            m_stage = 2;
            QMetaObject::invokeMethod(dialog, "on_signButton_clicked");
            return;
        }
        case 2:
            if (vyOpenWindowContent<VyPDFDigitalSignWidget>())
                return;
            vyChildReport(QStringLiteral("closed"));
            finish(0);
            return;
        }
    }
};

// Adds a note with the note tool and saves with Ctrl+S.
class AnnotateDriver : public VyE2EDriver
{
public:
    // A message box would be cancelled and also reported. The test requires that this run reports
    // none, so saving a signed file must not raise a question.
    AnnotateDriver(QWidget *p_window) : VyE2EDriver(p_window, 60000) { reportMessages(VyMessageBox::Cancel); }

protected:
    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        VyPDFDocumentView *view = mainWidget ? mainWidget->currentPDFDocumentView() : nullptr;
        VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
        if (!single || !vyToolManager(view))
            return;
        VyPDFDocument *document = view->pdfDocument();
        switch (m_stage) {
        case 0:
            m_window->activateWindow();
            m_stage = 1;
            return;
        case 1: {
            // Activation is only requested in stage 0 and takes effect later. Without an active
            // window the Ctrl+S shortcut of stage 2 would not run.
            if (QApplication::activeWindow() != m_window)
                return;
            vyToolManager(view)->setActiveTool(VyToolId::Note);
            int page = 0;
            // The point is given in page coordinates and converted to widget pixels, so the click
            // lands in the same place at any zoom. On the 300 by 300 page, (200, 250) is near the
            // upper right, away from the text that starts at (20, 150).
            const QPoint at = single->mapPoint(QPointF(200, 250), PdfUserSpace, WidgetPx, &page).toPoint();
            QTest::mouseClick(single, Qt::LeftButton, {}, at);
            vyToolManager(view)->setActiveTool(VyToolId::Hand);
            // The bool is printed as a number, so the test looks for "modified 1". This shows that
            // the click really changed the document before the save is tried.
            vyChildReport(QStringLiteral("modified %1").arg(document->isModified()));
            m_stage = 2;
            return;
        }
        case 2:
            // Sent once in a stage of its own; the stage after it only watches.
            QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
            m_stage = 3;
            return;
        default:
            // The save counts as done when the document is no longer marked as modified; until
            // then the turns pass without action.
            if (document->isModified())
                return;
            vyChildReport(QStringLiteral("saved"));
            finish(0);
        }
    }
};

// Opens the signatures tab, waits for the list to fill and reports kind, verdict and signer of its
// first entry. The run before the note and the one after it use the same driver; only the expected
// verdict differs.
class VerifyDriver : public VyE2EDriver
{
public:
    using VyE2EDriver::VyE2EDriver;

protected:
    void step() override
    {
        VyMainWidget *mainWidget = vyE2EReadyMainWidget(m_window);
        VyPDFDocumentView *view = mainWidget ? mainWidget->currentPDFDocumentView() : nullptr;
        VySideMenuTab *tab = view ? view->leftSideMenu()->tab(QStringLiteral("dsignatures")) : nullptr;
        auto *panel = tab ? qobject_cast<VyPDFDigitalSignaturesSideMenu *>(tab->contentWidget()) : nullptr;
        if (!panel)
            return;
        // The tab is clicked once, and later turns wait for the list.
        if (m_stage == 0) {
            m_window->activateWindow();
            QTest::mouseClick(tab->tabButton(), Qt::LeftButton);
            m_stage = 1;
            return;
        }
        if (panel->list()->count() == 0)
            return;
        const QModelIndex index = panel->list()->model()->index(0, 0);
        const VyPDFDigitalSignatureInfo *record = VyPDFDigitalSignatureItemDelegate::recordOf(index);
        // A row without a record carries a message instead of a signature. Its text is reported
        // before the run fails, so that the log tells the reason.
        if (!record) {
            vyChildReport(QStringLiteral("message ")
                          + index.data(VyPDFDigitalSignatureItemDelegate::MessageRole).toString());
            finish(3);
            return;
        }
        const VyPDFDigitalSignatureInfoAndVerificationEvaluator evaluator(record);
        vyChildReport(
                QStringLiteral("kind ")
                + VyPDFDigitalSignatureInfoAndVerificationEvaluator::signatureKindName(evaluator.signatureKind()));
        vyChildReport(QStringLiteral("verdict ")
                      + VyPDFDigitalSignatureInfoAndVerificationEvaluator::verdictName(evaluator.verdict()));
        // The details widget is built on the stack and not shown; it serves only to read the texts
        // it puts into its line edits.
        VyPDFDigitalSignatureDetailsWidget details(nullptr, record);
        // All subject fields are reported, and the test looks for "Jane Signer" among them. That
        // name comes from the certificate, while the dialog was given just "Jane".
        for (QLineEdit *edit : details.findChild<QGroupBox *>("certSubjectGroupBox")->findChildren<QLineEdit *>())
            vyChildReport(QStringLiteral("subject ") + edit->text());
        finish(0);
    }
};

// Any value other than "sign" and "annotate" leads to the verifying driver. The connection is made
// before run(), since the window is shown while run() is working.
int childMain(int p_argc, char **p_argv)
{
    const QString child = qEnvironmentVariable(s_childVar);
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown, [child](VyCustomTitlebarWindow *p_window) {
        if (child == QLatin1String("sign"))
            new SignDriver(p_window);
        else if (child == QLatin1String("annotate"))
            new AnnotateDriver(p_window);
        else
            new VerifyDriver(p_window, 60000);
    });
    return program.run(p_argc, p_argv);
}

} // namespace

class TestEndToEndSigning : public QObject
{
    Q_OBJECT

private slots:
    void signWithCertificateAndReadItBack()
    {
        VySigningTestKeys keys;
        // Only a missing openssl skips the test; if it is there and making the keys fails, the
        // test fails.
        if (QStandardPaths::findExecutable("openssl").isEmpty())
            QSKIP("openssl is not installed");
        QVERIFY2(keys.make(), qPrintable(keys.error()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 300 300] /Resources "
                            + VyTestPdfWriter::fontResources({VyTestPdfWriter::type1Font()}),
                    VyTestPdfWriter::text(20, 150, 14, "To be signed"));
        const QString input = dir.filePath("report.pdf");
        QVERIFY(pdf.write(input));
        const QString output = dir.filePath("report_signed.pdf");

        QProcessEnvironment variables;
        variables.insert(s_childVar, "sign");
        variables.insert(s_inputVar, input);
        variables.insert(s_keystoreVar, keys.keystore("good"));
        // OpenSSL takes its trusted certificates from the file named here, so the test's own
        // authority is accepted without touching the system's store. The same variables go to all
        // four runs.
        variables.insert("SSL_CERT_FILE", keys.caCertificate());
        VyChildRun run = vyRunChild(dir, variables, {}, 120000);
        QVERIFY2(run.succeeded, run.log().constData());
        QVERIFY2(run.lines.contains("command 0"), run.log().constData());
        QVERIFY2(run.lines.contains("output " + output), run.log().constData());
        QVERIFY2(run.lines.contains("message Adding the signature to PDF was successful."), run.log().constData());
        QVERIFY(QFile::exists(output));

        const QString nss = keys.nssDatabase();
        const QString report = VySigningTestKeys::pdfsigReport(output, nss);
        // This second opinion is optional: without a report or a certificate database the test
        // goes on with the program's own checks.
        if (!report.isEmpty() && !nss.isEmpty()) {
            QVERIFY2(report.contains("Signature is Valid."), qPrintable(report));
            QVERIFY2(report.contains("Certificate is Trusted."), qPrintable(report));
        }

        // insert() replaces the earlier value, so the next run gets another driver; the input and
        // keystore variables stay set but are not read by it.
        variables.insert(s_childVar, "verify");
        run = vyRunChild(dir, variables, {output}, 120000);
        QVERIFY2(run.succeeded, run.log().constData());
        QVERIFY2(run.lines.contains("kind Certificate signature"), run.log().constData());
        // A whole line is compared, so "verdict valid, changed later" would not pass here.
        QVERIFY2(run.lines.contains("verdict valid"), run.log().constData());
        QVERIFY2(run.lines.contains("subject Jane Signer"), run.log().constData());

        // A note added and saved: appended after the signed bytes.
        const QByteArray signedBytes = readAll(output);
        variables.insert(s_childVar, "annotate");
        run = vyRunChild(dir, variables, {output}, 120000);
        QVERIFY2(run.succeeded, run.log().constData());
        QVERIFY2(run.lines.contains("modified 1"), run.log().constData());
        QVERIFY2(run.lines.contains("saved"), run.log().constData());
        QVERIFY2(!run.log().contains("message "), run.log().constData());
        const QByteArray saved = readAll(output);
        // The prefix check below would also hold for an unchanged file, so growth is asked for
        // separately.
        QVERIFY(saved.size() > signedBytes.size());
        // The signature's digest covers bytes of the signed copy, so even a harmless rewrite of
        // them would break it. The new content has to follow as an addition at the end.
        QVERIFY(saved.startsWith(signedBytes));
        // The space between the two names is optional in PDF, so both spellings count.
        QVERIFY(saved.contains("/Subtype /Text") || saved.contains("/Subtype/Text"));
        const QString after = VySigningTestKeys::pdfsigReport(output, nss);
        if (!after.isEmpty() && !nss.isEmpty()) {
            QVERIFY2(after.contains("Signature is Valid."), qPrintable(after));
            // The signature now covers only the earlier part of the file, and pdfsig has to say so
            // while still calling it valid.
            QVERIFY2(after.contains("Not total document signed"), qPrintable(after));
        }
        if (!QStandardPaths::findExecutable("mutool").isEmpty()) {
            QProcess mutool;
            mutool.start("mutool", {"sign", "-v", output});
            QVERIFY(mutool.waitForFinished(20000));
            // Both output streams are joined, so the check does not depend on which one mutool
            // writes its verdict to.
            const QString report = mutool.readAllStandardOutput() + mutool.readAllStandardError();
            QVERIFY2(report.contains("The signature is valid but there have been edits since signing."),
                     qPrintable(report));
            QVERIFY2(!report.contains("Digest error"), qPrintable(report));
        }
        variables.insert(s_childVar, "verify");
        run = vyRunChild(dir, variables, {output}, 120000);
        QVERIFY2(run.succeeded, run.log().constData());
        QVERIFY2(run.lines.contains("verdict valid, changed later"), run.log().constData());
    }

private:
    // A file that cannot be opened gives an empty array and no error of its own; the test has made
    // sure that the output exists before its first call.
    static QByteArray readAll(const QString &p_path)
    {
        QFile file(p_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The choice comes before the QCoreApplication is created, because VyMain sets up the program in
// the child and a process may hold only one application object.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndSigning test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_signing.moc"
