/*
 * Qt tests that run the application commands by number on a manager filled for a TestHost, then
 * check the result code, the host's tabs and history, the files on disk and the boxes shown. No
 * real dialog opens: init() replaces the prompt functions with lambdas that note what was asked
 * and take the next scripted answer from a queue, and an empty queue mostly means a cancelled
 * dialog. A test therefore fills the queues first, runs the command, and then reads both the host
 * and the recorded prompts. The temporary directory and the signed sample are shared by the whole
 * run, while queues and records start afresh for each test row. The PDF library and the command
 * registration are set up once, before the first test.
 */
#include "CommandTestHost.h"
#include "../common/VySaveTestUtil.h"
#include "VyCommandId.h"
#include "VyCommandRegistry.h"
#include "VyPDFDigitalSignatureInfoAndVerificationEvaluator.h"
#include "VyPDFDigitalSignaturesInfoAndVerification.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFSignToolRun.h"
#include "VySigningTestKeys.h"
#include "../common/VyTestPdfWriter.h"
#include "VyUserPrompts.h"

#include <fpdf_annot.h>

#include "commands/VyApplicationCommands.h"
#include "commands/VyDocumentLifeCommands.h"
#include "commands/VyOpenPDFDocumentsCommand.h"
#include "commands/VySavePDFDocumentCommand.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <cstdio>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace SaveTestUtil;

namespace {

// One message box as the prompt lambda received it. The lambda in init() fills it by position, so
// the order of these fields must match the order of its initializer: title, text, buttons, icon.
struct ShownMessage
{
    QString title;
    QString text;
    int buttons = 0;
    int icon = 0;
};

// A record type that belongs to none of the commands under test. It adds nothing to its base, so a
// command can reject it only by its type; commonChecks() expects WrongArguments for it.
class ForeignArguments : public VyCommandArguments
{
};

// A context that offers nothing beyond the base class, unlike TestHost. Commands registered with
// it must answer WrongContext instead of using it.
class PlainContext : public VyCommandContext
{
};

} // namespace

class TstVySaveCommands : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole run, removed with the test object. Files stay between tests and
    // rows, so a test that checks that a file does not exist needs a name or subdirectory that no
    // earlier step has written to.
    QTemporaryDir m_dir;
    // Boxes in the order they were shown. Tests with several steps clear it between steps, so that
    // a count speaks for one step alone.
    QList<ShownMessage> m_messages;
    QList<int> m_messageAnswers; // answers of the next message boxes; Ok when none left
    QStringList m_saveAnswers; // answers of the next save dialogs; cancelled when none left
    // Each entry is the complete file list of one open dialog; an empty list stands for a
    // cancelled dialog.
    QList<QStringList> m_openAnswers;
    // A default-made result is what a cancelled input box returns; the tests write a given answer
    // as false followed by the text.
    QList<VyMessageInputResult> m_inputAnswers;
    QList<QPair<QString, QString>> m_inputsShown; // message, initial text
    QList<VyMessageChoiceResult> m_choiceAnswers;
    int m_saveDialogs = 0;
    // The directory argument of the latest save dialog, which is where the suggested file name
    // arrives.
    QString m_saveSuggestion;

    QString path(const QString &p_name) const { return m_dir.filePath(p_name); }

    // Keys and a signed one-page file, made once by the signing tool.
    std::unique_ptr<VySigningTestKeys> m_keys;
    // Also the sign that the sample exists: it stays empty until signing has succeeded. Later
    // tests compare saved files against these exact bytes, so it must not change once it is set.
    QByteArray m_signed;

    // A copy of the signed file under p_name; empty when it cannot be made.
    QString signedCopy(const QString &p_name)
    {
        // A failed attempt leaves m_signed empty, so the next call tries again with new keys.
        // m_keys is set before anything can fail, which lets callers read m_keys->error() when
        // they get an empty path.
        if (m_signed.isEmpty()) {
            m_keys = std::make_unique<VySigningTestKeys>();
            if (!m_keys->make())
                return QString();
            VyTestPdfWriter pdf;
            pdf.addPage("/MediaBox [0 0 300 300]");
            const QString input = path(QStringLiteral("unsigned.pdf"));
            const QString output = path(QStringLiteral("signed.pdf"));
            if (!pdf.write(input) || !m_keys->signWithTool(VY_PDFSIGN_TOOL, input, output))
                return QString();
            m_signed = fileBytes(output);
        }
        const QString copy = path(p_name);
        return VyTestPdfWriter::writeFile(copy, m_signed) ? copy : QString();
    }

    // Adds a note on the first page, as the note tool does.
    static void addNote(VyPDFDocument *p_document)
    {
        // The raw PDFium calls below go past the document class, so the engine lock is taken here
        // and held until the function ends. The strong reference keeps the page, and with it the
        // handle, alive for as long.
        VyPDFEngineLocker locker;
        QSharedPointer<VyPDFPage> page = p_document->page(0, true).toStrongRef();
        // QVERIFY returns from this helper only. The test is marked as failed, but the calling
        // test function goes on with its next line.
        QVERIFY(page);
        FPDF_ANNOTATION note = FPDFPage_CreateAnnot(page->handle(), FPDF_ANNOT_TEXT);
        QVERIFY(note);
        // The fields are left, top, right and bottom, with y growing upwards. On the 300 by 300
        // page this is a 20 by 20 square near the top left corner.
        const FS_RECTF rect {20, 280, 40, 260};
        FPDFAnnot_SetRect(note, &rect);
        // Closing releases the handle, not the annotation, which stays on the page. PDFium knows
        // nothing of the document object, so the change has to be flagged by hand afterwards.
        FPDFPage_CloseAnnot(note);
        p_document->setModified(true);
    }

    // The verdict the signatures panel gives the first signature of p_path.
    int panelVerdict(const QString &p_path)
    {
        // The test's own CA certificate is named for the time of the fetch and the variable is
        // removed before the result is looked at, so a failed fetch does not leave it set. m_keys
        // must exist, which means signedCopy() has to run before this.
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_keys->caCertificate()));
        VyPDFSignToolRun::setToolOverride(VY_PDFSIGN_TOOL);
        VyPDFDigitalSignaturesInfoAndVerification info(p_path, QString());
        QString error;
        const bool fetched = info.fetch(nullptr, &error);
        qunsetenv("SSL_CERT_FILE");
        // -1 stands for no verdict at all, either because the fetch failed or because no signature
        // was found. The test also protects the at(0) below, which needs a non-empty list.
        if (!fetched || info.signatures().isEmpty())
            return -1;
        return VyPDFDigitalSignatureInfoAndVerificationEvaluator(&info.signatures().at(0)).verdict();
    }

private slots:
    void initTestCase()
    {
        // The directory and the library have to be ready before a test writes or opens a file. The
        // commands are installed once here, while each test then fills its own manager from the
        // registry.
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyApplicationCommands::install();
    }

    void cleanupTestCase()
    {
        // The prompt lambdas hold a pointer to this object, so the prompts are reset while it
        // still exists.
        VyUserPrompts::reset();
        VyPDFLibrary::instance()->shutdown();
    }

    // Qt Test calls this before each test function and before each data row, so an answer that one
    // row did not use cannot reach the next one.
    void init()
    {
        m_messages.clear();
        m_messageAnswers.clear();
        m_saveAnswers.clear();
        m_openAnswers.clear();
        m_inputAnswers.clear();
        m_inputsShown.clear();
        m_choiceAnswers.clear();
        m_saveDialogs = 0;
        m_saveSuggestion.clear();
        // This has to be a reference: the lambdas are assigned into the table the prompts use, and
        // a copy would leave the prompts as they were.
        VyUserPrompts::Functions &f = VyUserPrompts::functions();
        f.message = [this](QWidget *, const QString &p_title, const QString &p_text, int p_buttons, int p_icon,
                           const QSize &, bool, Qt::TextFormat) {
            // The box is recorded before the answer is chosen, so one that a test did not expect
            // still shows up in m_messages. Ok is the answer without a script, which keeps the run
            // from waiting for a user.
            m_messages.append({p_title, p_text, p_buttons, p_icon});
            return m_messageAnswers.isEmpty() ? int(VyMessageBox::Ok) : m_messageAnswers.takeFirst();
        };
        f.saveFileName = [this](QWidget *, const QString &, const QString &p_dir, const QString &, QString *) {
            ++m_saveDialogs;
            m_saveSuggestion = p_dir;
            // The null string means cancelled. It differs from an empty string that is not null:
            // the first ends a save quietly with 0, the second is reported as an invalid path with
            // 1.
            return m_saveAnswers.isEmpty() ? QString() : m_saveAnswers.takeFirst();
        };
        f.openFileNames = [this](QWidget *, const QString &, const QString &, const QString &) {
            return m_openAnswers.isEmpty() ? QStringList() : m_openAnswers.takeFirst();
        };
        f.input = [this](QWidget *, const QString &, const QString &p_text, const QString &p_initial, Qt::TextFormat,
                         bool) {
            // Both the text and the initial value are kept, because the password test checks how
            // they change from one attempt to the next.
            m_inputsShown.append({p_text, p_initial});
            return m_inputAnswers.isEmpty() ? VyMessageInputResult() : m_inputAnswers.takeFirst();
        };
        f.choice = [this](QWidget *, const QString &, const QString &, const QStringList &, int, Qt::TextFormat, bool) {
            return m_choiceAnswers.isEmpty() ? VyMessageChoiceResult() : m_choiceAnswers.takeFirst();
        };
    }

    // ----------------------------------------------------------- prologue

    void commonChecks_data()
    {
        QTest::addColumn<int>("id");
        using namespace VyCommandId;
        for (int id : {NewEmptyDocument, NewEmptyDocumentAsk, OpenPDFDocuments, OpenPDFDocumentsAsk, SavePDFDocument,
                       SavePDFDocumentAsReduced, SaveViewDocumentAs, CloseDocuments, CloseOtherDocuments, Quit})
            QTest::newRow(qPrintable(QString::number(id))) << id;
    }
    void commonChecks()
    {
        QFETCH(int, id);
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        // Two managers keep the two faults apart. The commands of the host have a fitting context
        // and get a wrong record; the commands of the second manager get no record, so only their
        // context can be refused.
        PlainContext plain;
        VyCommandManager other;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &other, &plain);
        ForeignArguments foreign;
        QCOMPARE(host.root.findCommand(id)->execute(&foreign, nullptr), int(VyCommandResultCode::WrongArguments));
        QCOMPARE(other.findCommand(id)->execute(nullptr, nullptr), int(VyCommandResultCode::WrongContext));
        // Both refusals must come before any prompt. A command that asked first and checked its
        // types later would leave a message box here.
        QVERIFY(m_messages.isEmpty());
    }

    // ------------------------------------------------------- new document

    void newEmptyDocument_data()
    {
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QSizeF>("pageSize");
        // A4 in points: 210 mm * 72 / 25.4 = 595.2756 and 297 mm * 72 / 25.4 = 841.8898. No record
        // is passed in this row, so its size column is not used.
        QTest::newRow("default A4") << false << QSizeF() << 0 << QSizeF(595.275590551181, 841.8897637795275);
        QTest::newRow("record size") << true << QSizeF(200, 100) << 0 << QSizeF(200, 100);
        // A page needs both sides above zero. One bad side is enough for result 1, even when the
        // other is fine, and the expected page size is then not looked at.
        QTest::newRow("zero width") << true << QSizeF(0, 100) << 1 << QSizeF();
        QTest::newRow("negative height") << true << QSizeF(100, -1) << 1 << QSizeF();
    }
    void newEmptyDocument()
    {
        QFETCH(bool, withRecord);
        QFETCH(QSizeF, size);
        QFETCH(int, expected);
        QFETCH(QSizeF, pageSize);
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        VyNewEmptyDocumentCommand::Arguments arguments;
        arguments.pageSize = size;
        // Command 0 makes a document without asking. Many later tests use it, with no record, as a
        // quick way to get a current tab with an unsaved document.
        QCOMPARE(host.root.executeCommand(0, withRecord ? &arguments : nullptr, nullptr), expected);
        // A refused size must not leave a tab behind. The return is needed as well, since the
        // checks below take the first tab.
        if (expected != 0) {
            QVERIFY(host.tabs.isEmpty());
            return;
        }
        QCOMPARE(host.tabs.size(), 1);
        QCOMPARE(host.openedCalls, 1);
        VyPDFDocument *document = host.tabs.first()->pdf();
        QCOMPARE(document->name(), QStringLiteral("Unnamed"));
        QCOMPARE(document->pageCount(), 1);
        double width = 0, height = 0;
        QVERIFY(document->pageSize(0, width, height));
        // The engine keeps page boxes in single precision.
        QVERIFY(qAbs(width - pageSize.width()) < 1e-4);
        QVERIFY(qAbs(height - pageSize.height()) < 1e-4);
        // A new document counts as modified before anyone edits it. The save and close tests rely
        // on this to have something unsaved.
        QVERIFY(document->isModified());
    }

    void newDocumentWithDialog()
    {
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        VyNewEmptyDocumentCommand::PagesDialogAnswer answer;
        answer.accepted = true;
        // Blanks only: the dialog is accepted and the size is valid, so the name is the one reason
        // for the first call to fail.
        answer.name = QStringLiteral("   ");
        answer.pageSize = QSizeF(100, 100);
        answer.pageCount = 3;
        // The lambda refers to the local answer, so changing that variable between the calls
        // changes what the next dialog returns. It also checks what the command proposes, a page
        // count of 1 and the standard name; with another proposal the scripted answer is not
        // given.
        VyNewEmptyDocumentCommand::setPagesDialog([&](QWidget *, const QString &p_name, const QSizeF &, int p_count) {
            if (p_name != QLatin1String("Unnamed") || p_count != 1)
                return VyNewEmptyDocumentCommand::PagesDialogAnswer();
            return answer;
        });
        QCOMPARE(host.root.executeCommand(1, nullptr, nullptr), 1); // blank name
        answer.name = QStringLiteral("Report");
        QCOMPARE(host.root.executeCommand(1, nullptr, nullptr), 0);
        QCOMPARE(host.tabs.size(), 1);
        QCOMPARE(host.tabs.first()->pdf()->pageCount(), 3);
        QCOMPARE(host.tabs.first()->pdf()->name(), QStringLiteral("Report"));
        answer.accepted = false;
        QCOMPARE(host.root.executeCommand(1, nullptr, nullptr), 1);
        // The dialog refers to a local variable and must be removed before this function returns.
        // With no dialog set the command gives 1, just as for a dialog that was not accepted, and
        // adds no tab.
        VyNewEmptyDocumentCommand::setPagesDialog({});
        QCOMPARE(host.root.executeCommand(1, nullptr, nullptr), 1);
        QCOMPARE(host.tabs.size(), 1);
    }

    // ------------------------------------------------------------- opening

    void openReportsBadFilesAndOpensTheOthers()
    {
        // The name holds markup characters on purpose, because the error report is rich text and
        // has to show them as plain characters.
        const QString bad = path(QStringLiteral("<b>bad & co.pdf"));
        const QString good = path(QStringLiteral("good.pdf"));
        QVERIFY(VyTestPdfWriter::writeFile(bad, "this is not a PDF file"));
        QVERIFY(writeTestPdf(good));

        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        VyOpenPDFDocumentsCommand::Arguments arguments;
        // The bad file comes first, so the good one opens only if a failure does not end the loop
        // over the list. One opened file is enough for result 0.
        arguments.filePaths = QStringList {bad, good};
        arguments.raise = true;
        QCOMPARE(host.root.executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr), 0);
        QCOMPARE(host.raised, QList<bool> {true});
        QCOMPARE(host.tabs.size(), 1);
        QCOMPARE(host.tabs.first()->pdf()->filePath(), good);
        QCOMPARE(host.history, QStringList {good});
        QCOMPARE(m_messages.size(), 1);
        const ShownMessage &report = m_messages.first();
        QCOMPARE(report.title, QStringLiteral("Error"));
        QCOMPARE(report.icon, int(VyMessageBox::Error));
        QCOMPARE(report.text.count(QStringLiteral("<tr>")), 2); // header and one row
        // The name must arrive escaped: < becomes &lt;, > becomes &gt; and & becomes &amp;.
        // Unescaped, the start of the name would turn the rest of the report bold.
        QVERIFY(report.text.contains(QStringLiteral("&lt;b&gt;bad &amp; co.pdf")));
        QVERIFY(!report.text.contains(QStringLiteral("<b>bad")));
        QVERIFY(report.text.contains(VyPDFDocument::loadStateText(VyPDFLoadStateInvalidFormat)));

        // Opening it again only activates its tab and adds it to the history.
        m_messages.clear();
        // Opening a second file moves the current tab away from the first one. Without this step
        // the check that the first tab is current again would hold even if nothing had been
        // activated.
        QVERIFY(writeTestPdf(path(QStringLiteral("second.pdf"))));
        arguments.filePaths = QStringList {path(QStringLiteral("second.pdf"))};
        QCOMPARE(host.root.executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr), 0);
        arguments.filePaths = QStringList {good};
        // The address is a mere marker and must not be followed. The test only counts that one
        // destination reached the host for a file that was already open.
        arguments.gotoActions = {reinterpret_cast<void *>(0x1)};
        QCOMPARE(host.root.executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr), 0);
        QCOMPARE(host.tabs.size(), 2);
        QCOMPARE(host.current, host.tabs.first());
        QCOMPARE(host.history.count(good), 2);
        QCOMPARE(host.destinations.size(), 1);
        QVERIFY(m_messages.isEmpty());

        // Nothing opened at all gives 1.
        arguments.filePaths = QStringList {bad};
        // The marker belonged to the previous list of files and must not go along with this one.
        arguments.gotoActions.clear();
        QCOMPARE(host.root.executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr), 1);
    }

    void openDialogCancelled()
    {
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        // No answer is queued, so the open dialog returns an empty list. The command ends with 1
        // before it reaches the host, which is why no raise is recorded.
        QCOMPARE(host.root.executeCommand(VyCommandId::OpenPDFDocumentsAsk, nullptr, nullptr), 1);
        QVERIFY(host.raised.isEmpty());
        // This command does not ask: without a record it has no files, and that also gives 1.
        QCOMPARE(host.root.executeCommand(VyCommandId::OpenPDFDocuments, nullptr, nullptr), 1);
    }

    void openAsksForThePassword()
    {
        const QString file = path(QStringLiteral("locked.pdf"));
        QVERIFY(writeTestPdf(file, 1, "secret"));
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        m_openAnswers = {QStringList {file}};
        // Two wrong passwords and then the right one. Three prompts in total show that the command
        // goes on asking until the file opens, and stops there.
        m_inputAnswers = {{false, QStringLiteral("wrong1")},
                          {false, QStringLiteral("wrong2")},
                          {false, QStringLiteral("secret")}};
        QCOMPARE(host.root.executeCommand(VyCommandId::OpenPDFDocumentsAsk, nullptr, nullptr), 0);
        QCOMPARE(host.tabs.size(), 1);
        QCOMPARE(host.tabs.first()->pdf()->password(), QStringLiteral("secret"));
        QCOMPARE(m_inputsShown.size(), 3);
        const QString red = QStringLiteral("<span style=\"color: red;\">");
        // The first prompt has no red part, and the second has one because the password was wrong.
        // The third equals the second, so the text is built anew each time and does not collect
        // one red part per failure.
        QVERIFY(!m_inputsShown.at(0).first.contains(red));
        QCOMPARE(m_inputsShown.at(1).first.count(red), 1);
        QCOMPARE(m_inputsShown.at(2).first, m_inputsShown.at(1).first);
        // The first prompt starts empty and a later one starts with the previous attempt, so the
        // third shows wrong2 and the user can correct a typing error.
        QCOMPARE(m_inputsShown.at(0).second, QString());
        QCOMPARE(m_inputsShown.at(2).second, QStringLiteral("wrong2"));

        // Cancelling drops the file without a report.
        host.closeDocuments(1);
        // The tab was closed just above because a file that is still open would only be activated,
        // with no prompt. The emptied answer queue makes the next prompt a cancelled one.
        m_inputsShown.clear();
        m_inputAnswers.clear();
        VyOpenPDFDocumentsCommand::Arguments arguments;
        arguments.filePaths = QStringList {file};
        QCOMPARE(host.root.executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr), 1);
        QCOMPARE(m_inputsShown.size(), 1);
        // Result 1 is the same as for a broken file, but cancelling was the user's choice and so
        // gets no error box.
        QVERIFY(m_messages.isEmpty());
    }

    // -------------------------------------------------------------- saving

    void suggestedFileNames_data()
    {
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own file") << "/d/a.pdf"
                                  << "/d/a.pdf";
        // The number and the .bak ending are dropped, so a document read from its backup is
        // offered its original name, not the name of the backup.
        QTest::newRow("backup copy") << "/d/a.pdf.003.bak"
                                     << "/d/a.pdf";
        QTest::newRow("new document") << ""
                                      << "Unnamed.pdf";
    }
    void suggestedFileNames()
    {
        QFETCH(QString, filePath);
        QFETCH(QString, expected);
        QCOMPARE(VySavePDFDocumentCommand::suggestedFileName(filePath, QStringLiteral("Unnamed")), expected);
    }

    void cancelledSaveDialog()
    {
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        QCOMPARE(host.root.executeCommand(0, nullptr, nullptr), 0);
        VyPDFDocument *document = host.tabs.first()->pdf();
        // Both spies are attached before the command runs, since a spy sees only the signals sent
        // after it was made.
        QSignalSpy before(document, &VyPDFDocument::sBeforeSave);
        QSignalSpy after(document, &VyPDFDocument::sAfterSave);
        // A never saved document is saved through the dialog.
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocument, nullptr, nullptr), 0);
        QCOMPARE(m_saveDialogs, 1);
        QCOMPARE(m_saveSuggestion, QStringLiteral("Unnamed.pdf"));
        // The two signals come as a pair even when the dialog is cancelled and nothing is written,
        // so whatever was begun on the first can be ended on the second. Cancelling is no error
        // either: result 0 and no box.
        QCOMPARE(before.count(), 1);
        QCOMPARE(after.count(), 1);
        QVERIFY(document->isModified());
        QVERIFY(document->filePath().isEmpty());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(host.tabTextUpdates, 0);
    }

    void saveTargets_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("record");
        QTest::addColumn<QString>("recordPath");
        QTest::addColumn<QString>("dialogAnswer");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("written"); // empty: nothing written
        // The record column says whether the arguments are passed at all. In the dialog column an
        // empty text means that no answer is queued, so the marker <empty> is needed for a dialog
        // that returns an empty but non-null path.
        QTest::newRow("201 to record path") << int(VyCommandId::SavePDFDocumentToPath) << true << "a.pdf"
                                            << "" << 0 << "a.pdf";
        QTest::newRow("201 empty path asks") << int(VyCommandId::SavePDFDocumentToPath) << true << ""
                                             << "b.pdf" << 0 << "b.pdf";
        QTest::newRow("202 dialog") << int(VyCommandId::SavePDFDocumentAs) << false << ""
                                    << "c.pdf" << 0 << "c.pdf";
        QTest::newRow("202 empty answer") << int(VyCommandId::SavePDFDocumentAs) << false << ""
                                          << "<empty>" << 1 << "";
        QTest::newRow("205 record view and path") << int(VyCommandId::SaveViewDocumentToPath) << true << "d.pdf"
                                                  << "" << 0 << "d.pdf";
        // The commands for a given view take that view from the record. Without one they fail with
        // 1, and in the row after this one the queued dialog answer does not help.
        QTest::newRow("204 without record") << int(VyCommandId::SaveViewDocument) << false << ""
                                            << "" << 1 << "";
        QTest::newRow("206 without record") << int(VyCommandId::SaveViewDocumentAs) << false << ""
                                            << "e.pdf" << 1 << "";
    }
    void saveTargets()
    {
        QFETCH(int, id);
        QFETCH(bool, record);
        QFETCH(QString, recordPath);
        QFETCH(QString, dialogAnswer);
        QFETCH(int, expected);
        QFETCH(QString, written);
        // Each row gets its own directory, which allows the check that nothing at all was written.
        // Blanks become underscores, so the tag "202 dialog" ends as 202_dialog.
        const QString sub = QStringLiteral("targets-%1-%2").arg(id).arg(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir(m_dir.path()).mkpath(sub));
        // An empty name has to stay empty. Joined with the directory it would become a path to
        // that directory, and the rows that test an empty path would test something else.
        auto in = [&](const QString &p_name) { return p_name.isEmpty() ? QString() : path(sub + '/' + p_name); };

        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        QCOMPARE(host.root.executeCommand(0, nullptr, nullptr), 0);
        if (!dialogAnswer.isEmpty())
            m_saveAnswers =
                    QStringList {dialogAnswer == QLatin1String("<empty>") ? QStringLiteral("") : in(dialogAnswer)};
        VySavePDFDocumentCommand::Arguments arguments;
        arguments.documentView = host.tabs.first();
        arguments.filePath = in(recordPath);
        QCOMPARE(host.root.executeCommand(id, record ? &arguments : nullptr, nullptr), expected);
        VyPDFDocument *document = host.tabs.first()->pdf();
        if (written.isEmpty()) {
            // The directory was made for this row, so any listed file would come from the refused
            // save, under whatever name.
            QCOMPARE(QDir(path(sub)).entryList(QDir::Files), QStringList());
            QVERIFY(document->isModified());
            return;
        }
        QVERIFY(QFileInfo::exists(in(written)));
        // A finished save moves the document to the new path, clears its modified state, adds one
        // history entry and renews the tab text once.
        QCOMPARE(document->filePath(), in(written));
        QVERIFY(!document->isModified());
        QCOMPARE(host.history, QStringList {in(written)});
        QCOMPARE(host.tabTextUpdates, 1);
        QVERIFY(m_messages.isEmpty());
    }

    void emptyDialogAnswerIsAnError()
    {
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        QCOMPARE(host.root.executeCommand(0, nullptr, nullptr), 0);
        // Empty but not null, so it counts as an answer and not as a cancelled dialog. The error
        // text ends in two line breaks because the path that normally follows them is empty here.
        m_saveAnswers = QStringList {QStringLiteral("")};
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocumentAs, nullptr, nullptr), 1);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().text, QStringLiteral("Invalid file path.\n\n"));
        QCOMPARE(m_messages.first().icon, int(VyMessageBox::Error));
    }

    void targetOpenInAnotherTabIsRefused_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("record path") << int(VyCommandId::SavePDFDocumentToPath);
        QTest::newRow("dialog") << int(VyCommandId::SavePDFDocumentAs);
    }
    void targetOpenInAnotherTabIsRefused()
    {
        QFETCH(int, id);
        const QString other = path(QStringLiteral("other-%1.pdf").arg(id));
        QVERIFY(writeTestPdf(other));
        const QByteArray before = fileBytes(other);
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        // The target is open in the first tab, and the new document made next is the current one,
        // the one the command tries to save.
        host.addDocument(new VyPDFDocument(other, QString(), nullptr));
        QCOMPARE(host.root.executeCommand(0, nullptr, nullptr), 0);
        QSignalSpy after(host.current->pdf(), &VyPDFDocument::sAfterSave);
        VySavePDFDocumentCommand::Arguments arguments;
        // The same path is offered both ways, in the record and as the dialog's answer; the tested
        // command takes one of them.
        arguments.filePath = other;
        m_saveAnswers = QStringList {other};
        QCOMPARE(host.root.executeCommand(id, id == VyCommandId::SavePDFDocumentToPath ? &arguments : nullptr, nullptr),
                 1);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("Error"));
        QCOMPARE(m_messages.first().text,
                 QStringLiteral("File cannot be written because it is opened in this application.\n\n") + other);
        QCOMPARE(fileBytes(other), before);
        // A refused save still sends sAfterSave once, as a cancelled one does.
        QCOMPARE(after.count(), 1);

        // The document's own file is not "another document": it is saved.
        m_messages.clear();
        // The record still holds the same path, but now names the view that owns the file. The
        // refusal must look for other documents only, otherwise a file could not be saved under
        // its own name.
        arguments.documentView = host.tabs.first();
        QCOMPARE(host.root.executeCommand(VyCommandId::SaveViewDocumentToPath, &arguments, nullptr), 0);
        QVERIFY(m_messages.isEmpty());
    }

    void backupCopyIsNotATarget()
    {
        // A file this large is read from a numbered backup copy.
        const QString file = path(QStringLiteral("large.pdf"));
        // 16 bytes above the limit for reading into memory, which is just enough to make the
        // document open through a backup copy.
        QVERIFY(writeTestPdf(file, 1, QByteArray(), VyPDFDocument::MemoryOpenLimit + 16));
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        VyPDFDocument *document = new VyPDFDocument(file, QString(), nullptr);
        host.addDocument(document);
        QCOMPARE(document->openMode(), int(VyPDFOpenModeBackupCopy));
        const QString backup = document->backupPath();
        QVERIFY(VyPDFDocument::isNumberedBackupPath(backup));
        const QByteArray before = fileBytes(backup);

        // First the document is asked directly, and 8 is its code for a refused target. The
        // command below turns the same code into result 1 and shows the text that belongs to it.
        QCOMPARE(document->saveAs(backup, 0, nullptr, false, false, 4), 8);
        VySavePDFDocumentCommand::Arguments arguments;
        arguments.filePath = backup;
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocumentToPath, &arguments, nullptr), 1);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().text, VyPDFDocument::saveResultText(8, backup));
        // The open document reads from this backup, so a refused save must leave its bytes alone,
        // and the document must keep its own path too.
        QCOMPARE(fileBytes(backup), before);
        QCOMPARE(document->filePath(), file);
    }

    // A file replaced by another program while it was open is not written
    // over unasked: Cancel writes nothing, Save As writes elsewhere,
    // Overwrite writes over it; the check covers a file changed in place.
    void replacedFileAsksBeforeSave_data()
    {
        QTest::addColumn<int>("answer"); // -1: dialog closed
        QTest::addColumn<bool>("inPlace"); // changed in place, not replaced
        // The answer is the position in the choice box: 0 overwrites, 1 saves elsewhere and 2
        // cancels. -1 is not passed on; it becomes a default result, as when the box is closed.
        QTest::newRow("cancel") << 2 << false;
        QTest::newRow("closed") << -1 << false;
        QTest::newRow("save as") << 1 << false;
        QTest::newRow("overwrite") << 0 << false;
        QTest::newRow("changed in place, cancel") << 2 << true;
    }
    void replacedFileAsksBeforeSave()
    {
        QFETCH(int, answer);
        QFETCH(bool, inPlace);
        const QString sub = QStringLiteral("replaced-%1").arg(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(QDir(m_dir.path()).mkpath(sub));
        const QString file = path(sub + QStringLiteral("/doc.pdf"));
        QVERIFY(writeTestPdf(file, 1));
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        auto *document = new VyPDFDocument(file, QString(), nullptr);
        host.addDocument(document);
        QCOMPARE(document->loadState(), 0);
        // The document now has two pages, the file it came from had one and its replacement below
        // gets five. The page count at the end thus tells whose content was written.
        QVERIFY(document->insertNewPage(1, 200, 200));
        document->setModified(true);

        // Unchanged on disk: saved without a question.
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocument, nullptr, nullptr), 0);
        QVERIFY(m_messages.isEmpty());
        // The document's own save changes the file as well. The remembered state has to follow it,
        // or the next save would take that write for someone else's.
        QVERIFY(!document->fileChangedOnDisk());
        document->setModified(true);

        // The two ways differ for the check: appending keeps the same file and changes its
        // content, while renaming puts a different file under the old name. The QFile closes at
        // the end of its block, so the bytes read afterwards include the added line.
        if (inPlace) {
            QFile changed(file);
            QVERIFY(changed.open(QIODevice::Append));
            changed.write("\n% appended by another program\n");
        } else {
            const QString other = path(sub + QStringLiteral("/other.pdf"));
            QVERIFY(writeTestPdf(other, 5));
            // The C function replaces an existing target, which QFile::rename() refuses to do.
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
        }
        const QByteArray replaced = fileBytes(file);
        QVERIFY(document->fileChangedOnDisk());

        const QString elsewhere = path(sub + QStringLiteral("/elsewhere.pdf"));
        m_saveAnswers = QStringList {elsewhere};
        m_choiceAnswers = {answer < 0 ? VyMessageChoiceResult() : VyMessageChoiceResult {false, answer, false}};
        // The result is 0 for every answer, cancelling included, so only the files and the state
        // of the document tell the cases apart.
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocument, nullptr, nullptr), 0);
        // An empty queue shows that the question was really asked. A path for the save dialog is
        // queued in every row, but only Save As may use it.
        QVERIFY(m_choiceAnswers.isEmpty());
        if (answer == 0) {
            QVERIFY(fileBytes(file) != replaced);
            VyPDFDocument reopened(file, QString(), nullptr);
            QCOMPARE(reopened.pageCount(), 2);
            QVERIFY(!document->isModified());
            QVERIFY(!document->fileChangedOnDisk());
            QCOMPARE(m_saveDialogs, 0);
        } else if (answer == 1) {
            QCOMPARE(fileBytes(file), replaced);
            QCOMPARE(m_saveDialogs, 1);
            QCOMPARE(document->filePath(), elsewhere);
            QVERIFY(QFileInfo::exists(elsewhere));
        } else {
            QCOMPARE(fileBytes(file), replaced);
            QCOMPARE(m_saveDialogs, 0);
            QVERIFY(!QFileInfo::exists(elsewhere));
            QVERIFY(document->isModified());
            // Cancelling must not accept the foreign change: the file still counts as changed, so
            // the next save asks again.
            QVERIFY(document->fileChangedOnDisk());
        }
        QVERIFY(m_messages.isEmpty());
    }

    void sizeReductionChoice()
    {
        // Must live to the end of the test: the last step expects the reduction to fail because
        // qpdf is missing.
        NoQpdfOnPath noQpdf;
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        QCOMPARE(host.root.executeCommand(0, nullptr, nullptr), 0);
        const QString target = path(QStringLiteral("reduced.pdf"));
        // Cancelled profile choice: nothing written.
        m_saveAnswers = QStringList {target};
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocumentAsReduced, nullptr, nullptr), 0);
        QVERIFY(!QFileInfo::exists(target));
        // A profile outside the list is refused.
        m_saveAnswers = QStringList {target};
        // 7 is no entry of the profile list. Unlike a cancelled choice this is an error with
        // result 1, and it is found before anything is written.
        m_choiceAnswers = {{false, 7, false}};
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocumentAsReduced, nullptr, nullptr), 1);
        QCOMPARE(m_messages.last().text, QStringLiteral("Invalid file size reduction profile choosen.\n\n") + target);
        QVERIFY(!QFileInfo::exists(target));
        // A failed reduction is a warning: the file is saved.
        m_messages.clear();
        m_saveAnswers = QStringList {target};
        m_choiceAnswers = {{false, 2, false}};
        // Code 10 is a warning: the document was written and only the reduction failed. So the
        // result is 0, the file exists and the document is no longer modified.
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocumentAsReduced, nullptr, nullptr), 0);
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("Warning"));
        QVERIFY(m_messages.first().text.startsWith(VyPDFDocument::saveResultText(10, target)));
        QVERIFY(m_messages.first().text.contains(QStringLiteral("Missing dependency. (1)")));
        QVERIFY(!host.tabs.first()->pdf()->isModified());
    }

    void failedProtectionIsAFailedSave()
    {
        NoQpdfOnPath noQpdf;
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        QCOMPARE(host.root.executeCommand(0, nullptr, nullptr), 0);
        VyPDFDocument *document = host.tabs.first()->pdf();
        VyPDFPlannedSecurity plan;
        plan.mode = VyPDFPlannedSecurity::SetPassword;
        plan.password = QStringLiteral("P");
        plan.encryptionAlgorithm = VyPDFPlannedSecurity::Aes128;
        document->setPlannedSecurity(plan);
        const QString target = path(QStringLiteral("unprotected.pdf"));
        m_saveAnswers = QStringList {target};
        QCOMPARE(host.root.executeCommand(VyCommandId::SavePDFDocumentAs, nullptr, nullptr), 1);
        // The file is there but lacks the planned password, so this counts as a failed save with
        // code 9. The document stays modified, so it is not taken for properly saved, whereas a
        // failed reduction clears that state.
        QVERIFY(QFileInfo::exists(target));
        QVERIFY(document->isModified());
        QCOMPARE(m_messages.size(), 1);
        const ShownMessage &shown = m_messages.first();
        QCOMPARE(shown.title, QStringLiteral("Error"));
        QVERIFY(shown.text.startsWith(VyPDFDocument::saveResultText(9, target)));
        QVERIFY(shown.text.contains(QStringLiteral("without its password protection")));
        QVERIFY(shown.text.contains(QStringLiteral("Unable to run 'qpdf'. Missing dependency. (1)")));
    }

    // --------------------------------------------------- signed documents

    void signedDocumentKeepsItsSignature_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("save") << int(VyCommandId::SavePDFDocument);
        QTest::newRow("save as") << int(VyCommandId::SavePDFDocumentAs);
    }
    void signedDocumentKeepsItsSignature()
    {
        // A note added to a signed file is appended to the signed bytes,
        // which stay as they were: the signature stays valid for its
        // revision, and the file reads as changed after signing.
        QFETCH(int, id);
        const QString file = signedCopy(QStringLiteral("keep-%1.pdf").arg(id));
        QVERIFY2(!file.isEmpty(), qPrintable(m_keys->error()));
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        auto *document = new VyPDFDocument(file, QString(), nullptr);
        host.addDocument(document);
        QVERIFY(document->hasSignatures());
        // A precondition: saving this file without other changes would not break the signature, so
        // the checks below are about the added note alone.
        QVERIFY(!document->saveInvalidatesSignatures(false));
        addNote(document);
        // A plain save writes back to the opened file without a dialog, so the queued answer
        // matters only for the save under another name.
        const QString target = id == VyCommandId::SavePDFDocument ? file : path(QStringLiteral("keep-as.pdf"));
        m_saveAnswers = QStringList {target};
        QCOMPARE(host.root.executeCommand(id, nullptr, nullptr), 0);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        QVERIFY(!document->isModified());
        const QByteArray saved = fileBytes(target);
        QVERIFY(saved.size() > m_signed.size());
        // The old bytes must be the exact beginning of the new file. The signature covers those
        // bytes, so rewriting them, even with the same content, would break it.
        QVERIFY(saved.startsWith(m_signed));
        {
            // Opened again to prove that the note reached the file and not only the open document.
            // The block ends the page, the lock and this document, in that order, before the file
            // is read by the signature checks.
            VyPDFDocument again(target, QString(), nullptr);
            VyPDFEngineLocker locker;
            QSharedPointer<VyPDFPage> page = again.page(0, true).toStrongRef();
            QVERIFY(page);
            int notes = 0;
            for (int i = 0; i < FPDFPage_GetAnnotCount(page->handle()); ++i) {
                FPDF_ANNOTATION annot = FPDFPage_GetAnnot(page->handle(), i);
                notes += FPDFAnnot_GetSubtype(annot) == FPDF_ANNOT_TEXT ? 1 : 0;
                // Each handle from FPDFPage_GetAnnot has to be closed by the caller, whether or
                // not the annotation is counted.
                FPDFPage_CloseAnnot(annot);
            }
            QCOMPARE(notes, 1);
        }
        const QString report = VySigningTestKeys::pdfsigReport(target);
        // With no report these two checks are left out. The verdict below is checked in either
        // case.
        if (!report.isEmpty()) {
            QVERIFY2(report.contains(QStringLiteral("Signature is Valid.")), qPrintable(report));
            QVERIFY2(report.contains(QStringLiteral("Not total document signed")), qPrintable(report));
        }
        QCOMPARE(panelVerdict(target), int(VyPDFDigitalSignatureInfoAndVerificationEvaluator::ChangedAfterSigning));
    }

    void signedDocumentRewriteIsAskedFirst_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("cause"); // "reduce", "protect" or "repaired"
        QTest::addColumn<int>("answer");
        const int cancel = VyMessageBox::Cancel;
        QTest::newRow("size reduction, cancel") << int(VyCommandId::SavePDFDocumentAsReduced) << "reduce" << cancel;
        QTest::newRow("protection, cancel") << int(VyCommandId::SavePDFDocument) << "protect" << cancel;
        QTest::newRow("repaired file, cancel") << int(VyCommandId::SavePDFDocument) << "repaired" << cancel;
        // 0 is no button of the box. It has to count as Cancel, so that closing the box never
        // breaks a signature.
        QTest::newRow("box closed") << int(VyCommandId::SavePDFDocument) << "repaired" << 0;
        // This row must stay last. It leaves the target file on disk, and the rows above check
        // under the same name that no target was written.
        QTest::newRow("size reduction, save anyway")
                << int(VyCommandId::SavePDFDocumentAsReduced) << "reduce" << int(VyMessageBox::SaveAnyway);
    }
    void signedDocumentRewriteIsAskedFirst()
    {
        // A save that must rewrite the signed bytes asks first; Cancel
        // leaves the file byte for byte as it was.
        QFETCH(int, id);
        QFETCH(QString, cause);
        QFETCH(int, answer);
        NoQpdfOnPath noQpdf;
        const QString file = signedCopy(QStringLiteral("ask-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY2(!file.isEmpty(), qPrintable(m_keys->error()));
        if (cause == QLatin1String("repaired")) {
            // A wrong start of the cross-reference table: rebuilt at opening.
            QByteArray bytes = fileBytes(file);
            // The last startxref is the one a reader begins with. Everything before it is kept,
            // and 17 does not point to the cross-reference table, so the file has to be repaired
            // when it is opened.
            const int at = bytes.lastIndexOf("startxref");
            QVERIFY(at > 0);
            QVERIFY(VyTestPdfWriter::writeFile(file, bytes.left(at) + "startxref\n17\n%%EOF\n"));
        }
        // Read after the damage above, so the comparison is with the file as the document finds
        // it.
        const QByteArray before = fileBytes(file);
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        auto *document = new VyPDFDocument(file, QString(), nullptr);
        host.addDocument(document);
        QVERIFY(document->hasSignatures());
        if (cause == QLatin1String("protect")) {
            VyPDFPlannedSecurity plan;
            plan.mode = VyPDFPlannedSecurity::SetPassword;
            plan.password = QStringLiteral("P");
            document->setPlannedSecurity(plan);
        }
        addNote(document);
        const QString target = path(QStringLiteral("ask-target-%1.pdf").arg(m_saveDialogs));
        m_saveAnswers = QStringList {target};
        // All three queues are filled in every row, though a row may need only some of them;
        // init() drops what is left over.
        m_choiceAnswers = {{false, 2, false}};
        m_messageAnswers = {answer};
        QCOMPARE(host.root.executeCommand(id, nullptr, nullptr), 0);
        QVERIFY(!m_messages.isEmpty());
        const ShownMessage &asked = m_messages.first();
        QCOMPARE(asked.text, QStringLiteral("Saving will make the digital signatures of this document invalid."));
        QCOMPARE(asked.buttons, int(VyMessageBox::SaveAnyway | VyMessageBox::Cancel));
        QCOMPARE(asked.icon, int(VyMessageBox::Warning));
        // This holds for Save anyway too, because that row writes to another path.
        QCOMPARE(fileBytes(file), before);
        if (answer != VyMessageBox::SaveAnyway) {
            QCOMPARE(m_messages.size(), 1);
            // No save dialog was shown although an answer was waiting, so the question about the
            // signatures comes before the one for the file name.
            QCOMPARE(m_saveDialogs, 0);
            QVERIFY(!QFileInfo::exists(target));
            QVERIFY(document->isModified());
            return;
        }
        // Saved anyway: the whole file is written again.
        QVERIFY(QFileInfo::exists(target));
        // The rewritten file no longer begins with the signed bytes, which is just what the
        // question warned about.
        QVERIFY(!fileBytes(target).startsWith(m_signed));
    }

    // ---------------------------------------------------- closing and quit

    void closingAModifiedTab_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("savedBefore"); // the document has a file of its own
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("continues");
        QTest::addColumn<bool>("saved");
        const int yes = VyMessageBox::Yes, no = VyMessageBox::No, cancel = VyMessageBox::Cancel;
        QTest::newRow("not modified") << false << true << yes << false << true << true << false;
        QTest::newRow("No") << true << true << no << true << true << true << false;
        QTest::newRow("Cancel") << true << true << cancel << true << false << false << false;
        // A closed box counts as Cancel: the tab stays and the other tabs are not closed either.
        QTest::newRow("box closed") << true << true << 0 << true << false << false << false;
        QTest::newRow("Yes, saved") << true << true << yes << true << true << true << true;
        // Yes followed by a cancelled save dialog keeps this tab, since its changes are still
        // unsaved, yet the other tabs may go on closing. Only the answer Cancel, or closing the
        // box, stops them all.
        QTest::newRow("Yes, save dialog cancelled") << true << false << yes << true << false << true << false;
    }
    void closingAModifiedTab()
    {
        QFETCH(bool, modified);
        QFETCH(bool, savedBefore);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        QFETCH(bool, continues);
        QFETCH(bool, saved);
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        const QString file = path(QStringLiteral("close-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(writeTestPdf(file));
        // The second form has no file of its own, so saving it leads to the save dialog, and the
        // empty queue cancels that.
        VyPDFDocument *document = savedBefore ? new VyPDFDocument(file, QString(), nullptr)
                                              : new VyPDFDocument(QStringLiteral("Draft"), 100, 100, 1);
        TestDocumentView *view = host.addDocument(document);
        if (savedBefore)
            QVERIFY(document->insertNewPage(1, 100, 100));
        // Set after the page was inserted, so the row without changes really starts unmodified.
        // The inserted page makes a saved file differ from the bytes taken below.
        document->setModified(modified);
        const QByteArray before = fileBytes(file);
        m_messageAnswers = {answer};

        const VyTabCloseDecision decision = VyTabClosePrompt::beforeTabClose(nullptr, &host.root, view, true);
        QCOMPARE(decision.canCloseThisTab, closes);
        QCOMPARE(decision.canContinueCloseOtherTabs, continues);
        // The view is detached once in every row, even when nothing is asked, and attached again
        // only if the tab stays. For Cancel that gives 1 and 1, for No 1 and 0.
        QCOMPARE(view->detached, 1);
        QCOMPARE(view->attached, closes ? 0 : 1);
        QCOMPARE(m_messages.size(), asked ? 1 : 0);
        if (asked) {
            const QString name = savedBefore ? QFileInfo(file).fileName() : QStringLiteral("Draft");
            QCOMPARE(m_messages.first().text,
                     name + QStringLiteral(" has been modified. Do you want to save the changes?"));
            QCOMPARE(m_messages.first().title, QStringLiteral("Warning"));
            QCOMPARE(m_messages.first().buttons, int(VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel));
            QCOMPARE(m_messages.first().icon, int(VyMessageBox::Question));
        }
        QCOMPARE(fileBytes(file) != before, saved);
        // Answering No closes the tab but does not clear the modified state; only a real save
        // does.
        QCOMPARE(document->isModified(), modified && !saved);

        // A tab that only moves to another group is not asked about.
        m_messages.clear();
        // The last argument tells a real close from a move. With false even a document that is
        // still modified is let go without a question.
        const VyTabCloseDecision moving = VyTabClosePrompt::beforeTabClose(nullptr, &host.root, view, false);
        QVERIFY(moving.canCloseThisTab && moving.canContinueCloseOtherTabs);
        QVERIFY(m_messages.isEmpty());
    }

    void cancelStopsClosingTheOtherTabs()
    {
        TestHost host;
        VyCommandRegistry::registerCommands(VyCommandScope::Application, &host.root, &host);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(host.root.executeCommand(0, nullptr, nullptr), 0);
        // New documents are modified, so this makes the middle tab the one that closes without a
        // box. That is why three tabs lead to two messages below.
        host.tabs.at(1)->pdf()->setModified(false);
        // The last tab is asked first: No closes it, the middle one is not
        // modified, Cancel on the first keeps it.
        m_messageAnswers = {VyMessageBox::No, VyMessageBox::Cancel};
        QCOMPARE(host.root.executeCommand(VyCommandId::CloseAllDocuments, nullptr, nullptr), 0);
        QCOMPARE(host.closeModes, QList<int> {1});
        QCOMPARE(host.tabs.size(), 1);
        QCOMPARE(m_messages.size(), 2);

        // Quitting asks again; Cancel keeps the program (and the tab).
        for (int i = 0; i < 2; ++i)
            QCOMPARE(host.root.executeCommand(0, nullptr, nullptr), 0);
        // With the tab that was kept there are three modified documents again. One Cancel must end
        // the round at once: one message, and all three tabs still open.
        m_messages.clear();
        m_messageAnswers = {VyMessageBox::Cancel};
        QCOMPARE(host.root.executeCommand(VyCommandId::Quit, nullptr, nullptr), 0);
        QCOMPARE(host.closeWindowCalls, QList<bool> {false});
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(host.tabs.size(), 3);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
QTEST_MAIN(TstVySaveCommands)
#include "tst_vysavecommands.moc"
