/*
 * Drives a PDF view's actions (web addresses, launches, named tasks, jumps, scripts) and its
 * security questions without user input, browser or script engine. An action runs through the view
 * or VyPDFActionSecurityCheck, which consult the stored settings, the answers kept for that view
 * and, if still undecided, the scripted prompts. Results are read from the recorded URLs and
 * questions, the page shown and the warning boxes caught. init() resets the recorders, default
 * answer and engine before each test function or data row, but stored settings outlive a test, so
 * tests that change them put them back themselves.
 */
#include "VyPDFActionSecurityCheck.h"
#include "VyPDFViewEnv.h"
#include "VyViewTestUtil.h"

#include "VyMessageBox.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Answers every warning box with OK and keeps its text.
class WarningCatcher : public QObject
{
    Q_OBJECT

public:
    QStringList texts;

    WarningCatcher()
    {
        // An interval of 0 fires on each pass of whichever event loop is running. That includes
        // the nested loop of a modal box, where the test's own code is blocked and could not click
        // anything.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &WarningCatcher::answer);
        m_timer.start();
    }

private slots:
    void answer()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Boxes not yet visible are skipped and looked at again on the next tick, so a text is
            // read only once its box is shown.
            auto *box = qobject_cast<VyMessageBox *>(widget);
            if (!box || !box->isVisible() || m_answered.contains(box))
                continue;
            // Noted before the click, so that a later tick which still finds the closing box
            // visible does not record its text twice.
            m_answered << box;
            QStringList labels;
            // Only labels with a space in their text count as message text, which leaves out
            // labels with no text or a single word. Several matching labels would be joined with
            // '|', so an exact comparison in a test also proves that the box had just one such
            // label.
            for (QLabel *label : box->findChildren<QLabel *>())
                if (label->text().contains(QLatin1Char(' ')))
                    labels << label->text();
            texts << labels.join(QLatin1Char('|'));
            box->button(VyMessageBox::Ok)->click();
        }
    }

private:
    QTimer m_timer;
    // QPointer turns null when a box is destroyed. A raw pointer would stay in the list, and a new
    // box allocated at the same address would be taken for an answered one and block the test.
    QList<QPointer<QWidget>> m_answered;
};

namespace {

// Builds one link of a chain. The kinds used here are 1 for a jump in the document, 3 for a web
// address, 4 for a file to launch, 5 for a named task and 8 for a script. No destination is set; a
// test that needs one fills it in afterwards.
VyPDFActionStep step(int kind, const QString &target = QString(), FPDF_ACTION action = nullptr)
{
    VyPDFActionStep s;
    s.kind = kind;
    s.target = target;
    s.action = action;
    return s;
}

// The answers the tests give.
const VyPDFSecurityAnswer Deny {false, 0, false}, AllowOnce {true, 0, false}, AllowForTarget {true, 1, false};

// Gives a non-null handle that points at nothing real. It may only be passed around, as
// ChainEngine does by ignoring it; handing it to PDFium would crash.
FPDF_ACTION fakeAction(int n)
{
    return reinterpret_cast<FPDF_ACTION>(quintptr(0x1000 + n));
}

} // namespace

// Lets the struct travel through a QVariant, which addColumn and QFETCH need for the answer
// column. It has to stand at global scope and before the first use of the type.
Q_DECLARE_METATYPE(VyPDFSecurityAnswer)

class TstVyViewActions : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyViewTestUrlRecorder m_urls;
    // Must stay declared before the two references below, because members are initialised in order
    // of declaration and the references bind to fields of this object.
    VyViewTestSecurityPrompts m_prompts;
    QStringList &m_questions = m_prompts.questions;
    QList<bool> &m_rememberOffered = m_prompts.rememberOffered;

    // The caller owns the view, and the tests hold it in a QScopedPointer. With the default of 10
    // pages the valid page indexes are 0 to 9, which the expected values in the tests rely on.
    VyPDFDocumentView *makeView(int pages = 10)
    {
        return vyViewMakeView(vyViewTestPdf(m_dir, pages), &m_root, QSize(420, 320));
    }

    // Hands out a fixed chain and counts the scripts it is asked to run.
    class ChainEngine : public VyPDFActionEngine
    {
    public:
        // Returns the same chain whatever document and handle are passed, so tests can run
        // executeAction with made-up handles.
        QList<VyPDFActionStep> readChain(VyPDFDocument *, FPDF_ACTION) override { return chain; }
        bool runJavaScript(VyPDFDocument *, const VyPDFActionOrigin &origin, FPDF_ACTION) override
        {
            ++scripts;
            // Succeeds only for an origin of kind 2, so a test that passes such an origin also
            // exercises its way from executeAction to the script step.
            return origin.kind == 2;
        }
        QList<VyPDFActionStep> chain;
        int scripts = 0;
    } m_engine;

    // Installs the engine for the current test only: init() takes it out again before the next
    // one. Call it before executeAction, which gets its steps from the installed engine.
    void useChain(const QList<VyPDFActionStep> &chain)
    {
        m_engine.chain = chain;
        vySetPDFActionEngine(&m_engine);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        // Without these handlers QDesktopServices would start the desktop's real browser, mail
        // program or file viewer. "file" is in the list because launch actions arrive as file
        // URLs.
        for (const char *scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_urls, "open");
    }

    void init()
    {
        m_urls.urls.clear();
        m_questions.clear();
        m_rememberOffered.clear();
        // The default lets actions through without keeping the answer, so a test that sets nothing
        // is asked again for each action that needs a question.
        m_prompts.answer = AllowOnce;
        VyPDFActionSecurityCheck::setPrompts(&m_prompts);
        m_engine.scripts = 0;
        vySetPDFActionEngine(nullptr);
    }

    void cleanupTestCase()
    {
        // Both globals point at members of this object and must be cleared before it is destroyed.
        VyPDFActionSecurityCheck::setPrompts(nullptr);
        vySetPDFActionEngine(nullptr);
    }

    void unsupportedActionsOfAChainAreReportedOnce()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // Kinds 7 and 0 are the unsupported ones. They surround the script step, so the script
        // count of 1 shows that the chain carries on past an unsupported step.
        useChain({step(3, QStringLiteral("https://example.org/a b")), step(7), step(8, QString(), fakeAction(3)),
                  step(0)});
        VyPDFActionOrigin link;
        link.kind = 2;
        // Has to exist before executeAction, since the box comes up during that call.
        WarningCatcher warnings;
        view->executeAction(fakeAction(1), &link);
        QCOMPARE(m_urls.urls.size(), 1);
        QCOMPARE(m_urls.urls.first().host(), QStringLiteral("example.org"));
        QCOMPARE(m_engine.scripts, 1);
        // Two unsupported steps give one box: they are collected over the chain, unlike failures,
        // which warn step by step.
        QCOMPARE(warnings.texts,
                 QStringList({QStringLiteral("Some actions are currently not supported and could not be executed.")}));
    }

    void failedActionsWarnAtOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("warning");
        QTest::newRow("named")
                << 5 << "Foo"
                << "An action could not be executed. The named application task is not supported:\n\nFoo";
        // The relative target is looked up in the document's directory, so the message must show
        // the full path inside m_dir.
        QTest::newRow("missing file") << 4 << "no/such.pdf"
                                      << "An action could not be executed. File not found:\n\n"
                                                 + m_dir.filePath("no/such.pdf");
        QTest::newRow("invalid address") << 3 << ""
                                         << "An action could not be executed. URI of the website is not valid:\n\n";
        // step() leaves the destination unset, and that is what makes this jump fail.
        QTest::newRow("go-to without destination")
                << 1 << ""
                << "An action could not be executed. The location within the current document is not found.";
    }

    void failedActionsWarnAtOnce()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(QString, warning);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        // The second step is a probe: the view starts on page 0, so reaching page 1 proves that
        // NextPage ran after the failed step.
        useChain({step(kind, target), step(5, QStringLiteral("NextPage"))});
        WarningCatcher warnings;
        docView->currentSingleView()->executeAction(fakeAction(1), nullptr);
        QCOMPARE(warnings.texts, QStringList({warning}));
        // The chain goes on after the failure.
        QCOMPARE(docView->currentSingleView()->actualPageNr(), 1);
    }

    void namedActions_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        // Having no earlier page is not an error: the call succeeds, gives no message and stays on
        // page 0.
        QTest::newRow("previous on the first page") << 0 << "PrevPage" << 0;
        QTest::newRow("next") << 3 << "NextPage" << 4;
        QTest::newRow("first") << 3 << "FirstPage" << 0;
        QTest::newRow("last") << 3 << "LastPage" << 9;
    }

    void namedActions()
    {
        QFETCH(int, start);
        QFETCH(QString, name);
        QFETCH(int, page);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->gotoPage(2, start, true, true, true);
        QString message;
        QVERIFY(view->executeNamedAction(name, &message));
        QVERIFY(message.isEmpty());
        QCOMPARE(view->actualPageNr(), page);
        // The question comes before the task is carried out, so it is counted even when the page
        // does not change.
        QCOMPARE(m_questions.size(), 1);
    }

    void refusedActionsDoNothing()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        m_prompts.answer = Deny;
        QString message;
        // A refusal is not a failure: the call returns true and leaves the message empty. True
        // therefore does not mean that the action ran, and the page and recorded URLs have to be
        // checked as well.
        QVERIFY(view->executeNamedAction(QStringLiteral("LastPage"), &message));
        QCOMPARE(view->actualPageNr(), 0);
        QVERIFY(view->executeUriAction(QStringLiteral("https://example.org/"), &message));
        QVERIFY(m_urls.urls.isEmpty());
        QVERIFY(message.isEmpty());
    }

    void launchFindsTheFileBesideTheDocument()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // QFile does not create missing directories, so this has to come before the open.
        QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
        QFile file(m_dir.filePath(QStringLiteral("sub/notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString message;
        // The detour through ".." must be gone from both the opened URL and the question, so the
        // user is asked about the same path that is launched.
        QVERIFY(view->executeLaunchAction(QStringLiteral("sub/../sub/notes.txt"), &message));
        QCOMPARE(m_urls.urls, QList<QUrl>({QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("sub/notes.txt")))}));
        // The question shows the full path and never offers to remember.
        QVERIFY(m_questions.last().contains(m_dir.filePath(QStringLiteral("sub/notes.txt"))));
        QCOMPARE(m_rememberOffered.last(), false);
        m_prompts.answer = AllowForTarget;
        QVERIFY(view->executeLaunchAction(QStringLiteral("sub/notes.txt"), &message));
        QVERIFY(view->executeLaunchAction(QStringLiteral("sub/notes.txt"), &message));
        // One question for the first launch and one for each of the two after it: the answer to
        // keep the target is not honoured for launches that are allowed.
        QCOMPARE(m_questions.size(), 3);
    }

    void answersAreRememberedPerAddress()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        m_prompts.answer = AllowForTarget;
        QVERIFY(view->executeUriAction(QStringLiteral("https://example.org/one")));
        QVERIFY(m_questions.last().contains(QStringLiteral("https://example.org/one")));
        QVERIFY(m_questions.last().contains(QStringLiteral("Scheme: https")));
        QVERIFY(view->executeUriAction(QStringLiteral("https://example.org/one")));
        QCOMPARE(m_questions.size(), 1);
        // Another address of the same kind is asked again.
        m_prompts.answer = Deny;
        // The refusal is for this once and opens nothing, so the URL count of 2 below comes from
        // the two calls for /one, the second of which needed no question.
        QVERIFY(view->executeUriAction(QStringLiteral("https://example.org/two")));
        QCOMPARE(m_questions.size(), 2);
        QCOMPARE(m_urls.urls.size(), 2);

        // Other schemes are asked every time, without remembering.
        m_prompts.answer = AllowForTarget;
        QVERIFY(view->executeUriAction(QStringLiteral("ftp://example.org/f")));
        QVERIFY(view->executeUriAction(QStringLiteral("ftp://example.org/f")));
        QCOMPARE(m_questions.size(), 4);
        QCOMPARE(m_rememberOffered.last(), false);
        QVERIFY(m_questions.last().contains(QStringLiteral("Scheme: ftp")));
    }

    void rememberedAnswers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        // The fields are whether to allow, how long to keep the answer (0 for this once, 1 for the
        // document, 2 for good) and whether an answer for good covers all kinds.
        QTest::addColumn<VyPDFSecurityAnswer>("answer");
        QTest::addColumn<int>("questions"); // after two checks
        // Values read 0 for ask, 1 for always allow and 2 for never allow. Each row starts from 0
        // everywhere except goto at 1, so a 1 in the fourth place may just be the starting value.
        QTest::addColumn<QList<int>>("settings"); // uri, launch, named, goto, remote go-to, reset form; javascript
        const QString web = QStringLiteral("https://example.org/"), file = QStringLiteral("/tmp/x.sh");
        // Allowing all kinds sets every entry to 1 except launch, which stays at 0, and
        // javascript, which has its own check.
        QTest::newRow("for good, all kinds, allow")
                << int(VYPDF_ACTION_URI) << web << VyPDFSecurityAnswer {true, 2, true} << 1
                << QList<int> {1, 0, 1, 1, 1, 1, 0};
        // Refusing all kinds does include launch: only permission to launch is held back, not
        // refusal. The javascript entry stays at 0 here too.
        QTest::newRow("for good, all kinds, deny")
                << int(VYPDF_ACTION_NAMED) << QStringLiteral("Quit") << VyPDFSecurityAnswer {false, 2, true} << 1
                << QList<int> {2, 2, 2, 2, 2, 2, 0};
        QTest::newRow("for good, this kind")
                << int(VYPDF_ACTION_RESETFORM) << QString() << VyPDFSecurityAnswer {true, 2, false} << 1
                << QList<int> {0, 0, 0, 1, 0, 1, 0};
        QTest::newRow("launch allowed for good is not kept")
                << int(VYPDF_ACTION_LAUNCH) << file << VyPDFSecurityAnswer {true, 2, true} << 2
                << QList<int> {0, 0, 0, 1, 0, 0, 0};
        QTest::newRow("launch allowed for the document is not kept")
                << int(VYPDF_ACTION_LAUNCH) << file << VyPDFSecurityAnswer {true, 1, false} << 2
                << QList<int> {0, 0, 0, 1, 0, 0, 0};
        // Kept with the view, not in the settings, so the second check asks nothing while the
        // stored values stay as they were.
        QTest::newRow("launch refused for the document is kept")
                << int(VYPDF_ACTION_LAUNCH) << file << VyPDFSecurityAnswer {false, 1, false} << 1
                << QList<int> {0, 0, 0, 1, 0, 0, 0};
    }

    void rememberedAnswers()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(VyPDFSecurityAnswer, answer);
        QFETCH(int, questions);
        QFETCH(QList<int>, settings);
        const QStringList keys {"security/uri_action",  "security/launch_action",      "security/named_action",
                                "security/goto_action", "security/remote_goto_action", "security/reset_form_action",
                                "security/javascript"};
        VySettings *store = vyAppSettings();
        auto restore = [&] {
            // Index 3 is goto_action, the one key whose starting value is 1. The order of keys
            // must match the settings column of the data rows, as the two lists are compared by
            // position.
            for (const QString &key : keys)
                store->setValue(key, key == keys.at(3) ? 1 : 0);
        };
        restore();
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        m_prompts.answer = answer;
        QCOMPARE(VyPDFActionSecurityCheck::check(nullptr, kind, target, docView.data()), answer.allow);
        // What was kept answers the second time.
        m_prompts.answer = AllowOnce;
        // The result is ignored on purpose; only the number of questions matters. A kept answer
        // leaves it at 1, and one that was not kept makes it 2.
        VyPDFActionSecurityCheck::check(nullptr, kind, target, docView.data());
        QCOMPARE(m_questions.size(), questions);
        QList<int> values;
        for (const QString &key : keys)
            values << vySettingInt(key);
        // Runs before the comparison because a failing QCOMPARE returns at once and would leave
        // the changed settings to the tests that follow.
        restore();
        QCOMPARE(values, settings);
    }

    void scriptPermission()
    {
        VySettings *store = vyAppSettings();
        const QString key = QStringLiteral("security/javascript");
        store->setValue(key, 0);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        QScopedPointer<VyPDFDocumentView> other(makeView());
        using VyPDFActionSecurityCheck::checkJavaScript;
        // Asked every time unless kept; a cancelled question denies.
        QVERIFY(checkJavaScript(nullptr, docView.data()));
        m_prompts.cancel = true;
        QVERIFY(!checkJavaScript(nullptr, docView.data()));
        m_prompts.cancel = false;
        QCOMPARE(m_questions.size(), 2);
        // Kept for the document: that view only.
        m_prompts.answer = VyPDFSecurityAnswer {false, 1, false};
        // The third question; its refusal is kept with docView. The next check would get AllowOnce
        // if it asked, so its false result can only come from the kept answer.
        QVERIFY(!checkJavaScript(nullptr, docView.data()));
        m_prompts.answer = AllowOnce;
        QVERIFY(!checkJavaScript(nullptr, docView.data()));
        QCOMPARE(m_questions.size(), 3);
        // The refusal does not carry over to another view, which asks for itself: question four.
        QVERIFY(checkJavaScript(nullptr, other.data()));
        QCOMPARE(m_questions.size(), 4);
        // Kept for good: the setting; the view's answer still goes first.
        m_prompts.answer = VyPDFSecurityAnswer {true, 2, false};
        QVERIFY(checkJavaScript(nullptr, other.data()));
        QCOMPARE(vySettingInt(key), 1);
        // With no view there are no kept answers to consult, so the stored 1 decides alone.
        // docView still refuses below, and neither call asks, which leaves the count at 5.
        QVERIFY(checkJavaScript(nullptr, nullptr));
        QVERIFY(!checkJavaScript(nullptr, docView.data()));
        QCOMPARE(m_questions.size(), 5);
        store->setValue(key, 0);
    }

    // A setting changed to "Never allow" while a document is open acts at
    // once, over the answers kept for that document.
    void neverAllowWinsOverKeptAnswers()
    {
        VySettings *store = vyAppSettings();
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        using VyPDFActionSecurityCheck::checkJavaScript;
        // Both kinds start at "ask", so that the answers below are really asked for and kept with
        // the view: one question each, two in all.
        store->setValue(QStringLiteral("security/javascript"), 0);
        store->setValue(QStringLiteral("security/uri_action"), 0);
        m_prompts.answer = VyPDFSecurityAnswer {true, 1, false};
        QVERIFY(checkJavaScript(nullptr, docView.data()));
        m_prompts.answer = AllowForTarget;
        QVERIFY(view->executeUriAction(QStringLiteral("https://example.org/kept")));
        QCOMPARE(m_urls.urls.size(), 1);
        QCOMPARE(m_questions.size(), 2);

        store->setValue(QStringLiteral("security/javascript"), 2);
        store->setValue(QStringLiteral("security/uri_action"), 2);
        QVERIFY(!checkJavaScript(nullptr, docView.data()));
        // Returns true although nothing is opened; the proof of the refusal is the URL count
        // staying at 1. The question count staying at 2 shows that "never" is applied without
        // asking.
        QVERIFY(view->executeUriAction(QStringLiteral("https://example.org/kept")));
        QCOMPARE(m_urls.urls.size(), 1);
        QCOMPARE(m_questions.size(), 2);
        // "Always allow" does not undo a refusal kept for the document.
        store->setValue(QStringLiteral("security/javascript"), 1);
        QVERIFY(checkJavaScript(nullptr, docView.data()));
        // The store is shared by the whole run, so later tests would inherit these values.
        store->setValue(QStringLiteral("security/javascript"), 0);
        store->setValue(QStringLiteral("security/uri_action"), 0);
    }

    void settingsDecideByKind()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        VySettings *settings = vyAppSettings();
        settings->setValue(QStringLiteral("security/uri_action"), 2);
        // The prompts would have allowed this address, so the empty URL and question lists show
        // that the setting alone refused it.
        QVERIFY(view->executeUriAction(QStringLiteral("https://example.org/")));
        QVERIFY(m_urls.urls.isEmpty());
        QVERIFY(m_questions.isEmpty());
        settings->setValue(QStringLiteral("security/uri_action"), 0);
        // Allowing launches for good is not honoured: still asked.
        settings->setValue(QStringLiteral("security/launch_action"), 1);
        QFile file(m_dir.filePath(QStringLiteral("x.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(view->executeLaunchAction(m_dir.filePath(QStringLiteral("x.txt"))));
        QCOMPARE(m_questions.size(), 1);
        settings->setValue(QStringLiteral("security/launch_action"), 0);
        // The prompts are set to allow, so this false result does not come from a refused
        // question.
        QVERIFY(!VyPDFActionSecurityCheck::check(nullptr, 9, QString(), nullptr));
    }

    void destinations()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        vyViewFloatAt100(view);
        const double g = vySettingInt(QStringLiteral("view/page_gap"));

        VyPDFDestinationData beyond;
        beyond.valid = true;
        // The last page index is 9, so this destination lies outside the document and the view
        // must stay on page 0.
        beyond.pageIndex = 12;
        beyond.viewKind = 1;
        // step() takes no destination, so the lambda adds one to the finished step inside the
        // initialiser list.
        useChain({[&] {
            VyPDFActionStep s = step(1);
            s.hasDestination = true;
            s.destination = beyond;
            return s;
        }()});
        view->executeAction(fakeAction(1), nullptr);
        QCOMPARE(view->actualPageNr(), 0);

        // FitH without top: the top of the page, zoom to the width.
        VyPDFDestinationData fitH;
        fitH.valid = true;
        fitH.pageIndex = 3;
        fitH.viewKind = 3;
        view->gotoDestination(fitH);
        QCOMPARE(view->actualPageNr(), 3);
        // Read after the jump, because fitting the width changes the zoom and with it the page
        // rectangles.
        const QRectF page3 = view->pageLayout().pageSlots[3].rect;
        // The fitted page leaves one gap on each side: with a gap of 10, a viewport 400 wide would
        // give a page 380 wide.
        QVERIFY(qAbs(page3.width() - (view->viewportSize().width() - 2 * g)) < 0.01);
        QVERIFY(qAbs(view->scrollPosition().y() - page3.top()) < 0.01);
        QCOMPARE(view->zoomConstraint(), 0);

        // XYZ with zoom 0 keeps the zoom; with a top the point goes to the top.
        const double zoom = view->zoom();
        VyPDFDestinationData xyz;
        xyz.valid = true;
        xyz.pageIndex = 5;
        xyz.viewKind = 1;
        xyz.hasZoom = true;
        xyz.zoom = 0;
        xyz.hasTop = true;
        // The pages are 300 units high, so 150 is the middle, and half the page's height on screen
        // is added to its top edge below.
        xyz.top = 150;
        view->gotoDestination(xyz);
        QCOMPARE(view->zoom(), zoom);
        const QRectF page5 = view->pageLayout().pageSlots[5].rect;
        QVERIFY(qAbs(view->scrollPosition().y() - (page5.top() + page5.height() / 2)) < 0.01);
        xyz.zoom = 2.0;
        view->gotoDestination(xyz);
        QCOMPARE(view->zoom(), 2.0);
    }

    void destinationOfTheView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        vyViewFloatAt100(view);
        view->scrollTo(QPointF(0, 0)); // the gap above page 0
        VyPDFDestinationData d = view->destinationOfView();
        QVERIFY(d.valid);
        QCOMPARE(d.viewKind, 1);
        QCOMPARE(d.pageIndex, 0);
        QVERIFY(d.hasTop);
        QVERIFY(!d.hasLeft && !d.hasZoom);
        // The view starts in the gap above the page, but the reported top is held to the page's
        // upper edge. PDF heights count from the bottom, so that edge is 300 and not 0.
        QCOMPARE(d.top, 300.0);
        const QRectF page2 = view->pageLayout().pageSlots[2].rect;
        view->gotoPage(2, 2, false, false, false);
        // A third of the way down a page 300 units high is 100 from the top, so the expected value
        // is 300 - 100 = 200.
        view->scrollTo(QPointF(0, page2.top() + page2.height() / 3));
        d = view->destinationOfView();
        QCOMPARE(d.pageIndex, 2);
        QVERIFY(qAbs(d.top - 200.0) < 0.01);
    }
};

// Creates the QApplication that the views and message boxes need. The moc file is included after
// it because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TstVyViewActions)
#include "tst_vyviewactions.moc"
