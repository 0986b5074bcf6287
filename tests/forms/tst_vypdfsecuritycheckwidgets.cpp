// The permission prompts of actions and scripts: the answers their forms
// give (allow or not, how long kept, for all kinds), the remember box's
// rules, cancelling, and the prompts behind the view's permission checks.
#include "VyPDFSecurityCheckWidgets.h"

#include "VySettings.h"
#include "VyTestModalAnswers.h"

#include "vypdf_nav.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// QTest's addColumn and QFETCH carry values as QVariant, so the answer type must be a known
// metatype. The macro belongs at global scope, ahead of the first use as a column type.
Q_DECLARE_METATYPE(VyPDFSecurityAnswer)

namespace {

// Answers the next prompt of type W: p_allow, the remember index, for all
// kinds; p_ok false presses Cancel.
template<typename W>
void answerNext(bool p_allow, int p_remember, bool p_forAll, bool p_ok = true)
{
    // The arguments are captured by value because the lambda runs later, once the prompt is open.
    // Therefore answerNext is called before the code that opens the prompt.
    vyWhenOpen<W>(vyOpenWindowContent<W>, [=](W *form) {
        (p_allow ? form->allowButton() : form->notAllowButton())->click();
        // The index is set before the box for all kinds is looked at, since the index decides
        // whether that box is enabled.
        form->rememberBox()->setCurrentIndex(p_remember);
        // The script prompt has no such box and returns null. A disabled box is left alone, so
        // asking for all kinds together with index 0 has no effect.
        if (form->forAllBox() && form->forAllBox()->isEnabled())
            form->forAllBox()->setChecked(p_forAll);
        (p_ok ? form->okButton() : form->cancelButton())->click();
    });
}

} // namespace

// The data rows run the action prompt through ask() and compare the returned answer. The later
// tests look at the forms without opening them, and at the checks that use the prompts and store
// their result in the settings.
class TstVyPDFSecurityCheckWidgets : public QObject
{
    Q_OBJECT

private slots:
    void actionAnswers_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<int>("remember");
        QTest::addColumn<bool>("forAll");
        QTest::addColumn<bool>("mayRememberAllow");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<VyPDFSecurityAnswer>("answer");
        // All kinds is requested, but index 0 keeps that box disabled, so the expected answer has
        // it false.
        QTest::newRow("allow once") << true << 0 << true << true << true << VyPDFSecurityAnswer {true, 0, false};
        QTest::newRow("deny for the document")
                << false << 1 << true << true << true << VyPDFSecurityAnswer {false, 1, false};
        QTest::newRow("allow forever, all kinds")
                << true << 2 << true << true << true << VyPDFSecurityAnswer {true, 2, true};
        // When an allowance may not be kept, index 2 comes back as 0 and the choice for all kinds
        // is dropped with it.
        QTest::newRow("allow that may not be kept")
                << true << 2 << true << false << true << VyPDFSecurityAnswer {true, 0, false};
        // The limit concerns allowing: a refusal keeps its index 2 under the same flag.
        QTest::newRow("refusal of one asked every time")
                << false << 2 << false << false << true << VyPDFSecurityAnswer {false, 2, false};
        // The form had index 1 selected when Cancel was pressed; none of that may reach the
        // answer, which stays at its defaults.
        QTest::newRow("cancelled") << true << 1 << false << true << false << VyPDFSecurityAnswer {};
    }

    void actionAnswers()
    {
        QFETCH(bool, allow);
        QFETCH(int, remember);
        QFETCH(bool, forAll);
        QFETCH(bool, mayRememberAllow);
        QFETCH(bool, answered);
        QFETCH(VyPDFSecurityAnswer, answer);
        answerNext<VyPDFActionSecurityCheckWidget>(allow, remember, forAll, answered);
        VyPDFSecurityAnswer got;
        QCOMPARE(VyPDFActionSecurityCheckWidget::ask(nullptr, VYPDF_ACTION_URI, QStringLiteral("https://example.org"),
                                                     mayRememberAllow, got),
                 answered);
        QCOMPARE(got.allow, answer.allow);
        QCOMPARE(got.remember, answer.remember);
        QCOMPARE(got.forAllKinds, answer.forAllKinds);
    }

    void actionForm()
    {
        VyPDFActionSecurityCheckWidget form(nullptr, VYPDF_ACTION_LAUNCH, QStringLiteral("open: /tmp/<b>x</b>"));
        // A form counts as cancelled from the start, before any button has been pressed.
        QVERIFY(form.isCancelled());
        QVERIFY(form.allowButton()->isChecked());
        const auto *description = form.findChild<QLabel *>(QStringLiteral("actionDescriptionLabel"));
        QVERIFY(description);
        QCOMPARE(description->text(), QStringLiteral("open: /tmp/<b>x</b>"));
        // Plain text keeps markup in a description from being rendered: the user reads the tags of
        // "<b>x</b>" literally.
        QCOMPARE(description->textFormat(), Qt::PlainText);
        QCOMPARE(form.rememberBox()->count(), 3);
        // "For all kinds" goes with "forever" only; leaving it unchecks it.
        QVERIFY(!form.forAllBox()->isEnabled());
        form.rememberBox()->setCurrentIndex(2);
        QVERIFY(form.forAllBox()->isEnabled());
        form.forAllBox()->setChecked(true);
        form.rememberBox()->setCurrentIndex(1);
        QVERIFY(!form.forAllBox()->isEnabled());
        QVERIFY(!form.forAllBox()->isChecked());
        form.rememberBox()->setCurrentIndex(0);
        QVERIFY(!form.forAllBox()->isEnabled());

        // This form offers no choice for all kinds, so forAllBox() is null and callers have to
        // test it, as answerNext does.
        VyPDFJavaScriptSecurityCheckWidget script(nullptr);
        QVERIFY(!script.forAllBox());
        QVERIFY(!script.findChild<QLabel *>(QStringLiteral("actionDescriptionLabel")));
        QVERIFY(script.allowButton()->isChecked());
    }

    // The forms behind the view's checks: a script refused for good is
    // refused later without a question.
    void behindTheChecks()
    {
        VySettings *settings = vyAppSettings();
        // At 0 the check asks the user. The setting outlives the single check, so it is put back
        // to 0 after the refusal.
        settings->setValue(QStringLiteral("security/javascript"), 0);
        VyPDFSecurityCheckPrompts::install();
        answerNext<VyPDFJavaScriptSecurityCheckWidget>(false, 2, false);
        QVERIFY(!VyPDFActionSecurityCheck::checkJavaScript(nullptr, nullptr));
        QCOMPARE(vySettingInt(QStringLiteral("security/javascript")), 2);
        // No answer is queued for this second check. It must be decided by the stored 2 alone,
        // without opening a prompt.
        QVERIFY(!VyPDFActionSecurityCheck::checkJavaScript(nullptr, nullptr));
        settings->setValue(QStringLiteral("security/javascript"), 0);

        // An action allowed once: nothing kept.
        answerNext<VyPDFActionSecurityCheckWidget>(true, 0, false);
        QVERIFY(VyPDFActionSecurityCheck::check(nullptr, VYPDF_ACTION_NAMED, QStringLiteral("Print"), nullptr));
        QCOMPARE(vySettingInt(QStringLiteral("security/named_action")), 0);
        // The prompts are installed globally, so they are taken out again at the end.
        VyPDFActionSecurityCheck::setPrompts(nullptr);
    }
};

QTEST_MAIN(TstVyPDFSecurityCheckWidgets)
#include "tst_vypdfsecuritycheckwidgets.moc"
