// Command 204800: the security dialog over a document view plans the
// protection the next save applies. A plain file is protected with a
// password, the password is changed, and the protection is removed again;
// qpdf checks each saved file.

#include "../common/VySaveTestUtil.h"
#include "../common/VyTestModalAnswers.h"
#include "CommandTestHost.h"

#include "VyCommandId.h"
#include "VyPDFDocumentView.h"
#include "VyPDFEditPlannedSecurityWidget.h"
#include "VyPDFLibrary.h"
#include "commands/VyApplicationCommands.h"
#include "commands/VyEditPlannedSecurityCommand.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace SaveTestUtil;

namespace {

// Answers the next security dialog: a new password, removal, or closing
// it unchanged (an empty p_password with p_remove false).
void answerDialog(const QString &p_password, bool p_remove)
{
    vyWhenOpen<VyPDFEditPlannedSecurityWidget>(
            vyOpenWindowContent<VyPDFEditPlannedSecurityWidget>,
            [p_password, p_remove](VyPDFEditPlannedSecurityWidget *d) {
                if (p_remove) {
                    QTest::mouseClick(d->findChild<QRadioButton *>("removeRadioButton"), Qt::LeftButton);
                } else if (!p_password.isEmpty()) {
                    QTest::mouseClick(d->findChild<QRadioButton *>("newPasswordRadioButton"), Qt::LeftButton);
                    QTest::keyClicks(d->findChild<QLineEdit *>("passwordLineEdit"), p_password);
                    QTest::keyClicks(d->findChild<QLineEdit *>("passwordRepeatLineEdit"), p_password);
                } else {
                    QTest::mouseClick(d->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
                    return;
                }
                QTest::mouseClick(d->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
            });
}

} // namespace

class TestEditPlannedSecurity : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Opens p_path with p_password in a view, runs the command answered by
    // the dialog, saves to p_target; the command's result.
    int editAndSave(const QString &p_path, const QString &p_password, const QString &p_newPassword, bool p_remove,
                    const QString &p_target, bool *p_modified = nullptr)
    {
        TestHost host;
        VyPDFDocumentView view(nullptr, new VyPDFDocument(p_path, p_password, nullptr), &host.root);
        VyPDFDocument *document = view.pdfDocument();
        if (!document->isLoaded())
            return -1;
        answerDialog(p_newPassword, p_remove);
        VyEditPlannedSecurityCommand command(&view);
        const int result = command.execute(nullptr, nullptr);
        if (p_modified)
            *p_modified = document->isModified();
        if (result == 0 && !p_target.isEmpty() && document->saveAs(p_target, 0, nullptr, false, false, 4) != 0)
            return -2;
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyApplicationCommands::install();
        if (qpdfProgram().isEmpty())
            QSKIP("qpdf is not installed");
    }

    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void protectChangeRemove()
    {
        const QString plain = m_dir.filePath("plain.pdf");
        QVERIFY(writeTestPdf(plain, 2));
        const QString a = m_dir.filePath("a.pdf"), b = m_dir.filePath("b.pdf"), c = m_dir.filePath("c.pdf");

        // Closed unchanged: nothing planned, the document not modified.
        bool modified = true;
        QCOMPARE(editAndSave(plain, QString(), QString(), false, QString(), &modified), 0);
        QVERIFY(!modified);

        // Protected with a password.
        QCOMPARE(editAndSave(plain, QString(), "first secret", false, a, &modified), 0);
        QVERIFY(modified);
        QCOMPARE(runQpdf({"--requires-password", a}), 0);
        QByteArray shown;
        QCOMPARE(runQpdf({"--show-encryption", a}, "first secret", &shown), 0);
        QVERIFY2(shown.contains("AESv3") && shown.contains("Supplied password is"), shown.constData());

        // The password changed: the old one no longer opens the file.
        QCOMPARE(editAndSave(a, "first secret", "second secret", false, b), 0);
        QCOMPARE(runQpdf({"--requires-password", b}), 0);
        QCOMPARE(runQpdf({"--show-encryption", b}, "second secret", &shown), 0);
        QVERIFY2(shown.contains("Supplied password is"), shown.constData());
        QVERIFY(runQpdf({"--check", b}, "first secret") != 0);

        // Protection removed.
        QCOMPARE(editAndSave(b, "second secret", QString(), true, c), 0);
        QCOMPARE(runQpdf({"--requires-password", c}), 2);
        QCOMPARE(runQpdf({"--check", c}), 0);
    }

    void outsideADocumentView()
    {
        VyCommandContext plain;
        VyEditPlannedSecurityCommand command(&plain);
        QCOMPARE(command.execute(nullptr, nullptr), int(VyCommandResultCode::WrongContext));
    }
};

QTEST_MAIN(TestEditPlannedSecurity)
#include "tst_editplannedsecurity.moc"
