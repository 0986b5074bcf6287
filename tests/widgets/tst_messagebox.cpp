/*
 * Checks the message, choice and input boxes, mostly through their blocking exec() calls, by
 * comparing what each call returns with what was done to the box. Since exec() does not return
 * while the box is open, a test first queues an action with whenOpen(), whose timer then finds the
 * visible box from inside the modal loop and runs the action on it. That action has to end with
 * the box closing, or exec() would never return. Other tests build a box without showing it and
 * inspect its child widgets, some of them by object name.
 */
#include "VyMessageBox.h"
#include "VyModalLoop.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Returns the first visible top-level widget of the requested type, or null if there is none yet.
// The visibility test skips boxes that exist but are not shown. The type is all that tells two
// open boxes apart, which is why the nested case uses an input box outside and a message box
// inside.
template<typename Box>
Box *openBox()
{
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (auto *box = qobject_cast<Box *>(w))
            if (box->isVisible())
                return box;
    return nullptr;
}

// Runs the action on the box once it is shown inside the modal wait.
template<typename Box>
void whenOpen(std::function<void(Box *)> action)
{
    // whenOpen() returns long before the action runs, so the timer and the action are captured by
    // value. The timer polls on each pass of the event loop until the box appears.
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        Box *box = openBox<Box>();
        if (!box)
            return;
        // The timer must stop before the action runs: an action may open another box with its own
        // event loop, in which a running timer would call the same action again.
        timer->stop();
        timer->deleteLater();
        // Key presses and button shortcuts depend on the active window, so the box is activated
        // before the action sends it any.
        QApplication::setActiveWindow(box);
        action(box);
    });
    timer->start();
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. Each test should leave no
// modal loop running, because the notifier that counts them is shared and one test expects to
// start from zero.
class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void keysAndButtons_data();
    void keysAndButtons();
    void closeButtonGivesZero();
    void modalLoopAnnouncedWhileOpen();
    void noButtons();
    void textArea();
    void plainTextByDefault();
    void doNotShowAgain_data();
    void doNotShowAgain();
    void modelessReportsCheckBox();
    void choiceList();
    void choiceRadio();
    void inputBox();
    void inputMaximumLength();
    void passwordToggle();
};

void TestMessageBox::keysAndButtons_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    const int yn = VyMessageBox::Yes | VyMessageBox::No;
    QTest::newRow("yes/no return") << yn << int(Qt::Key_Return) << int(VyMessageBox::Yes);
    // Escape picks the most cautious answer on offer: No if there is no Cancel, and Cancel once it
    // is present, as the next row shows.
    QTest::newRow("yes/no escape") << yn << int(Qt::Key_Escape) << int(VyMessageBox::No);
    QTest::newRow("yes/no/cancel escape")
            << (yn | VyMessageBox::Cancel) << int(Qt::Key_Escape) << int(VyMessageBox::Cancel);
    QTest::newRow("ok return") << int(VyMessageBox::Ok) << int(Qt::Key_Return) << int(VyMessageBox::Ok);
    QTest::newRow("retry/cancel return") << int(VyMessageBox::Retry | VyMessageBox::Cancel) << int(Qt::Key_Return)
                                         << int(VyMessageBox::Retry);
    // A question whose only other answer is risky defaults to Cancel.
    const int risky = VyMessageBox::SaveAnyway | VyMessageBox::Cancel;
    QTest::newRow("save anyway/cancel return") << risky << int(Qt::Key_Return) << int(VyMessageBox::Cancel);
    QTest::newRow("save anyway/cancel escape") << risky << int(Qt::Key_Escape) << int(VyMessageBox::Cancel);
}

void TestMessageBox::keysAndButtons()
{
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(int, result);
    whenOpen<VyMessageBox>([key, buttons](VyMessageBox *box) {
        // When both buttons are present, Escape belongs to Cancel. If No kept a shortcut for the
        // same key, Qt would treat it as ambiguous and click neither.
        if ((buttons & VyMessageBox::Cancel) && (buttons & VyMessageBox::No))
            QVERIFY(box->button(VyMessageBox::No)->shortcut().isEmpty());
        QTest::keyClick(box, Qt::Key(key));
    });
    QCOMPARE(VyMessageBox::exec(nullptr, "Question", "Save the changes?", buttons, VyMessageBox::Question), result);
}

void TestMessageBox::closeButtonGivesZero()
{
    whenOpen<VyMessageBox>([](VyMessageBox *box) {
        auto *close = box->titlebar()->findChild<QPushButton *>("closeButton");
        QVERIFY(close && close->isVisible());
        QVERIFY(!box->titlebar()->findChild<QPushButton *>("maximizeButton")->isVisible());
        QVERIFY(!box->canMaximize());
        QVERIFY(!box->isResizeable());
        QTest::mouseClick(close, Qt::LeftButton);
    });
    // Closing from the title bar gives 0, not the No that Escape gives for the same two buttons,
    // so a caller can tell the two apart.
    QCOMPARE(VyMessageBox::exec(nullptr, "Info", "Done.", VyMessageBox::Yes | VyMessageBox::No), 0);
}

void TestMessageBox::modalLoopAnnouncedWhileOpen()
{
    VyModalLoopNotifier *loops = VyModalLoopNotifier::instance();
    QSignalSpy started(loops, &VyModalLoopNotifier::sModalLoopStarted);
    QSignalSpy ended(loops, &VyModalLoopNotifier::sModalLoopEnded);
    QCOMPARE(loops->depth(), 0);
    int depthInside = 0, nestedDepth = 0;
    // Capturing by reference works here because exec() blocks, so the local variables are still
    // alive when the action runs.
    whenOpen<VyMessageBox>([&](VyMessageBox *box) {
        depthInside = loops->depth();
        box->button(VyMessageBox::Ok)->click();
    });
    VyMessageBox::exec(nullptr, "Info", "Busy", VyMessageBox::Ok);
    QCOMPARE(depthInside, 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(loops->depth(), 0);

    // Nested boxes nest their loops.
    whenOpen<VyMessageInputBox>([&](VyMessageInputBox *outer) {
        // The inner action is queued before the inner exec() for the same reason as the outer one:
        // that call blocks too. While the inner box is open both loops are running, so the depth
        // is 2.
        whenOpen<VyMessageBox>([&](VyMessageBox *inner) {
            nestedDepth = loops->depth();
            inner->button(VyMessageBox::Ok)->click();
        });
        VyMessageBox::exec(outer, "Inner", "x", VyMessageBox::Ok);
        // The inner exec() has returned by now, but the outer box is still waiting and has to be
        // closed for its own exec() to end.
        outer->close();
    });
    VyMessageInputBox::exec(nullptr, "Outer", QString(), QString());
    QCOMPARE(nestedDepth, 2);
    // One loop from the first box plus two from the nested pair make three starts, and each needs
    // its matching end to bring the depth back to 0.
    QCOMPARE(started.count(), 3);
    QCOMPARE(ended.count(), 3);
    QCOMPARE(loops->depth(), 0);
}

void TestMessageBox::noButtons()
{
    VyMessageBox box(nullptr, "T", "text", 0);
    // The search begins at the central widget, so the title bar's own buttons are not counted.
    QCOMPARE(box.centralWidget()->findChildren<QPushButton *>().size(), 0);
}

void TestMessageBox::textArea()
{
    VyMessageBox plain(nullptr, "T", "short", VyMessageBox::Ok);
    auto *label = plain.centralWidget()->findChild<QLabel *>("textLabel");
    // Equal minimum and maximum widths fix the label at 300 pixels, so longer text has to grow
    // downwards.
    QCOMPARE(label->minimumWidth(), 300);
    QCOMPARE(label->maximumWidth(), 300);
    QVERIFY(!plain.centralWidget()->findChild<QScrollArea *>());

    // With scrolling on, the given size becomes the fixed size of the scroll area around the text.
    VyMessageBox scrolled(nullptr, "T", "long", VyMessageBox::Ok, VyMessageBox::Warning, QSize(400, 200), true);
    auto *area = scrolled.centralWidget()->findChild<QScrollArea *>("scrollArea");
    QVERIFY(area);
    QCOMPARE(area->minimumSize(), QSize(400, 200));
    QCOMPARE(area->maximumSize(), QSize(400, 200));
    QVERIFY(!scrolled.centralWidget()->findChild<QLabel *>("iconLabel")->pixmap(Qt::ReturnByValue).isNull());
}

void TestMessageBox::plainTextByDefault()
{
    VyMessageBox box(nullptr, "T", "<b>file.pdf</b>", VyMessageBox::Ok);
    auto *label = box.centralWidget()->findChild<QLabel *>("textLabel");
    // Messages may contain file names, so by default markup in the text is shown as typed instead
    // of being rendered.
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestMessageBox::doNotShowAgain_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ticked") << 1 << false << true;
    // The box starts unticked even though the flag is true. Two clicks tick and untick it, which
    // leaves the flag false.
    QTest::newRow("ticked and unticked") << 2 << true << false;
    // Without a click the flag is not written at all, so it keeps its true even though the box
    // shows no tick.
    QTest::newRow("untouched") << 0 << true << true;
}

void TestMessageBox::doNotShowAgain()
{
    QFETCH(int, clicks);
    QFETCH(bool, initial);
    QFETCH(bool, expected);
    bool flag = initial;
    whenOpen<VyMessageBox>([clicks](VyMessageBox *box) {
        QCheckBox *check = box->doNotShowAgainCheckBox();
        QVERIFY(check && !check->isChecked());
        for (int i = 0; i < clicks; ++i)
            check->click();
        box->button(VyMessageBox::Ok)->click();
    });
    // exec() reports the choice through the pointer given last, separately from the returned
    // button, so the flag has to live until the call returns.
    QCOMPARE(VyMessageBox::exec(nullptr, "T", "x", VyMessageBox::Ok, VyMessageBox::Information, QSize(), false,
                                Qt::PlainText, 0, true, &flag),
             int(VyMessageBox::Ok));
    QCOMPARE(flag, expected);
}

void TestMessageBox::modelessReportsCheckBox()
{
    // showModeless() returns at once and starts no modal loop, so no whenOpen() is needed. The
    // check box state arrives by signal instead of through a pointer.
    VyMessageBox *box = VyMessageBox::showModeless(nullptr, "T", "x", VyMessageBox::Ok, VyMessageBox::None, QSize(),
                                                   false, Qt::PlainText, 0, true);
    QVERIFY(box->isVisible());
    QCOMPARE(VyModalLoopNotifier::instance()->depth(), 0);
    QSignalSpy spy(box, &VyMessageBox::sDoNotShowAgainChanged);
    box->doNotShowAgainCheckBox()->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toBool(), true);
    box->close();
    delete box;
}

void TestMessageBox::choiceList()
{
    const QStringList choices {"one", "two", "three"};
    whenOpen<VyMessageChoiceBox>([](VyMessageChoiceBox *box) {
        QVERIFY(box->okButton()->isEnabled());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Row 1 was preselected, so OK is enabled from the start, yet a cancelled box reports -1 and
    // not the preselected row.
    VyMessageChoiceResult r = VyMessageChoiceBox::exec(nullptr, "T", "Pick", choices, 1);
    QVERIFY(r.cancelled);
    QCOMPARE(r.index, -1);
    QVERIFY(!r.checked);

    whenOpen<VyMessageChoiceBox>([](VyMessageChoiceBox *box) {
        box->centralWidget()->findChild<QListWidget *>()->setCurrentRow(2);
        box->okButton()->click();
    });
    // The check box labelled "Remember" starts ticked and is not touched, so the result reports it
    // as checked.
    r = VyMessageChoiceBox::exec(nullptr, "T", "Pick", choices, 1, Qt::PlainText, true, true, "Remember", true);
    QVERIFY(!r.cancelled);
    QCOMPARE(r.index, 2);
    QVERIFY(r.checked);
}

void TestMessageBox::choiceRadio()
{
    whenOpen<VyMessageChoiceBox>([](VyMessageChoiceBox *box) {
        // A preselection of -1 means no choice yet, and OK stays disabled until a radio button is
        // clicked.
        QVERIFY(!box->okButton()->isEnabled());
        const QList<QRadioButton *> radios = box->centralWidget()->findChildren<QRadioButton *>();
        QCOMPARE(radios.size(), 3);
        radios.at(1)->click();
        QVERIFY(box->okButton()->isEnabled());
        QTest::keyClick(box, Qt::Key_Return);
    });
    const VyMessageChoiceResult r =
            VyMessageChoiceBox::exec(nullptr, "T", "Pick", {"a", "b", "c"}, -1, Qt::PlainText, false);
    QVERIFY(!r.cancelled);
    QCOMPARE(r.index, 1);
}

void TestMessageBox::inputBox()
{
    whenOpen<VyMessageInputBox>([](VyMessageInputBox *box) {
        QVERIFY(box->lineEdit());
        box->lineEdit()->setText("typed");
        QTest::keyClick(box, Qt::Key_Escape);
    });
    VyMessageInputResult r = VyMessageInputBox::exec(nullptr, "T", "Name", "initial");
    QVERIFY(r.cancelled);
    // Cancelling discards both the typed text and the initial one: the result is empty.
    QVERIFY(r.text.isEmpty());

    whenOpen<VyMessageInputBox>([](VyMessageInputBox *box) {
        QCOMPARE(box->lineEdit()->text(), QString("initial"));
        box->lineEdit()->setText("changed");
        QTest::keyClick(box, Qt::Key_Return);
    });
    r = VyMessageInputBox::exec(nullptr, "T", "Name", "initial");
    QVERIFY(!r.cancelled);
    QCOMPARE(r.text, QString("changed"));
}

void TestMessageBox::inputMaximumLength()
{
    VyMessageInputBox box(nullptr, "T", QString(), QString(), true, 0, 5);
    QVERIFY(box.textEdit());
    // The multi-line field is three text lines high plus 10 pixels.
    QCOMPARE(box.textEdit()->height(), 3 * box.textEdit()->fontMetrics().lineSpacing() + 10);
    // QPlainTextEdit has no length limit of its own, so the box has to cut the text itself: of the
    // 11 characters inserted only the first 5 remain.
    box.textEdit()->insertPlainText("pasted text");
    QCOMPARE(box.textEdit()->toPlainText(), QString("paste"));
    VyMessageInputBox single(nullptr, "T", "x", QString(), false, 0, 5);
    // The single-line variant can leave the same limit to QLineEdit.
    QCOMPARE(single.lineEdit()->maxLength(), 5);
}

void TestMessageBox::passwordToggle()
{
    VyMessageInputBox box(nullptr, "T", "Password", QString(), false, 0, -1, Qt::PlainText, true, true);
    QCOMPARE(box.lineEdit()->echoMode(), QLineEdit::Password);
    auto *toggle = box.centralWidget()->findChild<QPushButton *>("passwordVisibleSwitch");
    QVERIFY(toggle);
    // Each click flips the echo mode, so the second one must hide the password again.
    toggle->click();
    QCOMPARE(box.lineEdit()->echoMode(), QLineEdit::Normal);
    toggle->click();
    QCOMPARE(box.lineEdit()->echoMode(), QLineEdit::Password);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
