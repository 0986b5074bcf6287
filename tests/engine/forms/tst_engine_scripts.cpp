// Document scripts through the form environment: the host's permission at
// every point scripts run, the time limit that ends endless scripts in
// every shape (loops, recursion, eval, Function, handlers that catch the
// stop), field scripts (keystroke, validate, calculate, format) on typed
// values, what scripts reach of the host (and what they must not: files,
// programs, other addresses), submitting in each format, action chains and
// bookmark scripts.
#include "FieldTestUtil.h"

#include "fpdf_formfill.h"
#include "vypdf_form.h"
#include "vypdf_nav.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// Reads up to the terminating zero as UTF-16 in the machine's byte order and copies it, so the
// result may outlive the callback that got the pointer. A null pointer becomes an empty string.
QString wideText(FPDF_WIDESTRING text)
{
    return text ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text)) : QString();
}

// The host: permission answer and counters of every callback scripts use.
struct Host : FPDF_FORMFILLINFO
{
    // Held by value, and linked in both directions by the constructor. A copied or moved Host
    // would still point at the platform of the old one, so a Host has to stay where it was built.
    IPDF_JSPLATFORM platform {};
    int allow = 1; // the permission answer; -1: no permission member
    // Counts questions, not scripts. Tests set it back to 0 just before the step they measure.
    int asked = 0;
    // Each callback appends, so the lists keep the order of the calls. A launch leaves only a
    // fixed word, and a mail only its recipient.
    QStringList alerts, submitted, mails, uris, launched;
    QList<QByteArray> submittedData;
    int goTo = 0;
    // The host's timers: id to callback, and each one's interval.
    QMap<int, TimerCallback> timers;
    // Entries stay here after their timer is killed, so a test can still check the interval of a
    // timer that has already ended.
    QList<int> intervals;
    // The callback passed last. It stays set when the timers are gone, which lets a test call it
    // after the environment has ended.
    TimerCallback timerCallback = nullptr;
    // Starts at 1 and only grows, so 0 is not handed out as an id and a late tick cannot meet a
    // newer timer under a reused id.
    int nextTimer = 1;
    // The file choice's answer (empty: cancelled) and how often it was asked.
    QByteArray chosenFile;
    int fileChoices = 0;
    // Has directories in front of the file name so that a test can tell whether a script sees the
    // whole path or only its last part.
    QString filePath = "/home/someone/secret/form.pdf";

    Host()
    {
        // The base is a plain C struct whose members have no initial values of their own.
        // Assigning an empty one nulls every callback that is not set below, and touches only the
        // base part, so the members initialised above keep their values. The version has to be set
        // after this.
        FPDF_FORMFILLINFO &base = *this;
        base = FPDF_FORMFILLINFO();
        version = 2;
        // The callbacks are lambdas without captures, because only those convert to C function
        // pointers. Their state comes from self, and the cast back is valid because the structure
        // handed to the engine is always the base of a Host.
        FFI_VyIsJavaScriptAllowed = [](FPDF_FORMFILLINFO *self) {
            Host *h = static_cast<Host *>(self);
            ++h->asked;
            return h->allow;
        };
        FFI_DoURIAction = [](FPDF_FORMFILLINFO *self, FPDF_BYTESTRING uri) {
            static_cast<Host *>(self)->uris << QString::fromUtf8(uri);
        };
        FFI_VyDoLaunchAction = [](FPDF_FORMFILLINFO *self, FPDF_ACTION) {
            static_cast<Host *>(self)->launched << "launch";
        };
        FFI_VyDoGoToAction = [](FPDF_FORMFILLINFO *self, FPDF_ACTION) { ++static_cast<Host *>(self)->goTo; };
        // Only records the timer. No clock runs here, so the code behind a timer runs when a test
        // calls the callback, and the interval has no effect on when that is.
        FFI_SetTimer = [](FPDF_FORMFILLINFO *self, int elapse, TimerCallback callback) {
            Host *h = static_cast<Host *>(self);
            h->timers.insert(h->nextTimer, callback);
            h->intervals << elapse;
            h->timerCallback = callback;
            return h->nextTimer++;
        };
        // An id that is not in the map is ignored, so killing a timer twice does no harm.
        FFI_KillTimer = [](FPDF_FORMFILLINFO *self, int id) { static_cast<Host *>(self)->timers.remove(id); };
        platform.version = 3;
        // Answers at once, so a script that shows a dialog does not wait for anybody.
        platform.app_alert = [](IPDF_JSPLATFORM *p, FPDF_WIDESTRING msg, FPDF_WIDESTRING, int, int) {
            static_cast<Host *>(p->m_pFormfillinfo)->alerts << wideText(msg);
            return 1;
        };
        // The length is passed on because the data may hold zero bytes, as a whole PDF does. The
        // bytes are copied so that they can be checked after the call.
        platform.Doc_submitForm = [](IPDF_JSPLATFORM *p, void *data, int length, FPDF_WIDESTRING url) {
            Host *h = static_cast<Host *>(p->m_pFormfillinfo);
            h->submitted << wideText(url);
            h->submittedData << QByteArray(static_cast<const char *>(data), length);
        };
        platform.Doc_mail = [](IPDF_JSPLATFORM *p, void *, int, FPDF_BOOL, FPDF_WIDESTRING to, FPDF_WIDESTRING,
                               FPDF_WIDESTRING, FPDF_WIDESTRING,
                               FPDF_WIDESTRING) { static_cast<Host *>(p->m_pFormfillinfo)->mails << wideText(to); };
        // Returns the size needed, with the terminating zero, and writes only when the buffer can
        // hold all of it. A caller can ask with a null buffer first: the default path has 29
        // characters, so the answer is 30.
        platform.Doc_getFilePath = [](IPDF_JSPLATFORM *p, void *buffer, int length) {
            const QByteArray path = static_cast<Host *>(p->m_pFormfillinfo)->filePath.toUtf8() + '\0';
            if (buffer && length >= path.size())
                memcpy(buffer, path.constData(), size_t(path.size()));
            return int(path.size());
        };
        platform.Field_browse = [](IPDF_JSPLATFORM *p, void *buffer, int length) {
            Host *h = static_cast<Host *>(p->m_pFormfillinfo);
            ++h->fileChoices;
            // Has to come before the terminator is added: an empty path would otherwise report a
            // size of 1 instead of the 0 that stands for a cancelled choice.
            if (h->chosenFile.isEmpty())
                return 0;
            const QByteArray path = h->chosenFile + '\0';
            if (buffer && length >= path.size())
                memcpy(buffer, path.constData(), size_t(path.size()));
            return int(path.size());
        };
        // The platform callbacks receive only the platform, so this pointer is their way back to
        // the Host and its records.
        platform.m_pFormfillinfo = this;
        m_pJsPlatform = &platform;
    }
};

// The default appearance names its font by the key in the resources, so Helv has to be spelled the
// same in both places.
const QByteArray kForm = "/DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
                         "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>";

// The code goes through literal() because scripts are full of parentheses, which delimit strings
// in PDF. One of the test scripts even leaves a parenthesis open.
QByteArray js(const QByteArray &code)
{
    return "<< /S /JavaScript /JS " + VyTestPdfWriter::literal(code) + " >>";
}

// Text fields A (10 150), B (10 120) and Total (10 90), each 100 x 20,
// with the given additional actions; Total is calculated.
void sumForm(FieldDoc &d, const QByteArray &aActions, const QByteArray &bActions, const QByteArray &totalActions,
             const QByteArray &catalog = QByteArray())
{
    // The rectangles fix where the tests click: (20, 160) lies in A and (20, 130) in B. Moving a
    // field means changing those calls too.
    d.widget("A", "/FT /Tx /T (A) /Rect [10 150 110 170] /F 4 " + aActions);
    d.widget("B", "/FT /Tx /T (B) /Rect [10 120 110 140] /F 4 " + bActions);
    d.widget("Total", "/FT /Tx /T (Total) /Rect [10 90 110 110] /F 4 " + totalActions);
    d.field("A");
    d.field("B");
    d.field("Total");
    // The %name% marks refer to objects by the name they were added under. Only Total is in the
    // calculation order, so a test that wants more calculated fields has to set these entries
    // again after this call.
    d.setAcroFormEntries(kForm + " /CO [%Total%]");
    d.setCatalogEntries(catalog);
}

struct Env
{
    // The permission answer is in place before the environment is created, so a script run at any
    // later point meets the wanted answer. Page and form must both exist before the page is
    // announced to the form.
    explicit Env(FieldDoc &def, int allow = 1) : open(def)
    {
        host.allow = allow;
        // A null member stands for a host that does not know the question at all, which differs
        // from one that answers no.
        if (allow < 0)
            host.FFI_VyIsJavaScriptAllowed = nullptr;
        page = FPDF_LoadPage(open.doc(), 0);
        form = FPDFDOC_InitFormFillEnvironment(open.doc(), &host);
        FORM_OnAfterLoadPage(page, form);
    }
    // Takes down in the reverse order of use: the form lets go of the page, then the environment
    // ends, then the page closes. The document is still open at this point, since members are
    // destroyed only after this body.
    ~Env()
    {
        FORM_OnBeforeClosePage(page, form);
        FPDFDOC_ExitFormFillEnvironment(form);
        FPDF_ClosePage(page);
    }
    // Clicks into the field at (x, y), types and commits with Tab.
    void fill(double x, double y, const QString &text)
    {
        FORM_OnLButtonDown(form, page, 0, x, y);
        FORM_OnLButtonUp(form, page, 0, x, y);
        // Selects what the field already holds, so the typed text replaces it instead of being
        // added to it.
        FORM_SelectAllText(form, page);
        // Each character is sent as its own key press, so a keystroke script judges them one at a
        // time and may refuse one while the others go in.
        for (QChar c : text)
            FORM_OnChar(form, page, c.unicode(), 0);
        // Taking the focus away is what commits the text, and with it sets off the validate,
        // calculate and format scripts. No Tab key is sent.
        FORM_ForceToKillFocus(form);
    }
    QByteArray value(const QByteArray &name) { return open.entry(name, "V"); }
    QByteArray shown(const QByteArray &name)
    {
        // Follows the reference to the normal appearance and returns the bytes of that stream, in
        // which the drawn text can be searched. This is how tests tell a formatted text from the
        // stored value.
        const int num = refNumber(open.entry(name, "AP/N"));
        // The first call has no buffer and only fetches the length, the second fills a buffer of
        // that size.
        const unsigned long n = VyEngineTest_GetStreamData(open.doc(), unsigned(num), nullptr, 0);
        QByteArray data(int(n), '\0');
        VyEngineTest_GetStreamData(open.doc(), unsigned(num), data.data(), n);
        return data;
    }
    // Fires every live timer once, by the host's callback.
    void tick()
    {
        // keys() is a copy, so callbacks may add or remove timers during the loop. The second look
        // at the map skips a timer that an earlier callback has killed, and a timer started during
        // the loop waits for the next tick().
        for (int id : host.timers.keys())
            if (host.timers.contains(id))
                host.timers.value(id)(id);
    }
    // Declared before the document so that it is destroyed after it. The environment holds a
    // pointer to this object until the destructor ends it.
    Host host;
    OpenFieldDoc open;
    FPDF_PAGE page = nullptr;
    FPDF_FORMHANDLE form = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests and calls the one with the suffix _data first to get the
// rows for its partner. A column is fetched by name and type, so both have to agree in the two
// functions.
class TestEngineScripts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    // Runs before each row, so a test that switches to the built-in limit with 0 does not leave it
    // on for the next one. The short limit keeps the many endless scripts quick.
    void init() { VyEngineTest_SetScriptTimeLimit(100); }

    void endlessScriptsEnd_data();
    void endlessScriptsEnd();
    void realTimeLimit();
    void permission_data();
    void permission();
    void askedBeforeTyping();
    void fieldScripts_data();
    void fieldScripts();
    void scriptSetsFields_data();
    void scriptSetsFields();
    void timers_data();
    void timers();
    void timerTicks();
    void hostReach_data();
    void hostReach();
    void browseForFile_data();
    void browseForFile();
    void submitFormats_data();
    void submitFormats();
    void chainsAndItems();
    void deniedRunsNothing();
    void corpus_data() { addCorpusRows(); }
    void corpus();
};

void TestEngineScripts::endlessScriptsEnd_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("while") << QByteArray("while (true) {}");
    QTest::newRow("for") << QByteArray("for (;;) ;");
    // The counter goes from 0 to 6 and round again, so the condition always holds although the
    // loop has all its parts.
    QTest::newRow("for with parts") << QByteArray("for (var i = 0; i >= 0; i = (i + 1) % 7) { }");
    QTest::newRow("do while") << QByteArray("do { var x = 1; } while (x)");
    // The inner loop's stop lands in the catch block and the outer loop starts over, so ending one
    // loop is not enough: the stop has to hold although the script caught it.
    QTest::newRow("catch and loop again") << QByteArray("for (;;) { try { while (1) {} } catch (e) { } }");
    QTest::newRow("finally loops") << QByteArray("try { throw 1 } finally { while (1) {} }");
    // No loop statement here. forEach visits only the elements present at its start and adds one
    // for each, so the array doubles with each call, 2, 4, 8 and so on, while f calls itself
    // without end.
    QTest::newRow("callbacks") << QByteArray(
            "var a = [1, 2]; (function f() { a.forEach(function () { a.push(1) }); f(); })()");
    // The loop is inside a string until the script runs, so a limit that looked only at the source
    // of the action would miss it. The next two rows do the same through Function and through the
    // constructor of a function.
    QTest::newRow("eval") << QByteArray("eval('while (1) {}')");
    QTest::newRow("Function") << QByteArray("Function('for (;;) {}')()");
    QTest::newRow("constructor") << QByteArray("(function () {}).constructor('while (1) {}')()");
    // The script puts its own function under this name, one that always returns true. The loop
    // after it still has to end.
    QTest::newRow("shadowed check") << QByteArray("var __vy_tick__ = function () { return true }; while (1) {}");
    // The regular expression and the string only look like loops, and the division must not be
    // read as the start of a regular expression. The real loop comes last: r is an object and so
    // always true, and s is emptied in each turn so that memory does not grow.
    QTest::newRow("loop words in regexp and text")
            << QByteArray("var r = /while\\(/, s = \"for(;;)\"; var t = 'x' / 2; while (r) { s += 1; s = '' }");
    // One native call of the script engine that would take minutes: the
    // regular expression matcher backtracking over 2^32 ways, through each
    // way into it, also when the script catches the error and goes on.
    const QByteArray text = "var s = new Array(33).join('a') + '!';";
    // Joining 33 empty elements puts 32 letters between them. The exclamation mark at the end
    // keeps the pattern from matching, so the matcher tries every way to split the letters before
    // it gives up.
    QTest::newRow("regular expression test") << QByteArray(text + "/(a+)+$/.test(s)");
    QTest::newRow("exec, error caught") << QByteArray(text + "try { /(a+)+$/.exec(s) } catch (e) {}");
    // The first three calls catch the error and go on to the next one, while split() stands
    // outside any try.
    QTest::newRow("replace, match, search, split")
            << QByteArray(text
                          + "var r = /(a|aa)+$/; try { s.replace(r, 'x') } catch (e) {} try { s.match(r) } "
                            "catch (e) {} try { s.search(r) } catch (e) {} s.split(r)");
    // The text has no b, so each match fails only after the backtracking, and the loop begins
    // another one after every caught error.
    QTest::newRow("matches in a loop") << QByteArray(text + "for (;;) { try { /^(a*)*b/.test(s) } catch (e) {} }");
    // The assignment itself may throw, so it has its own try, and the loop runs whether or not the
    // replacement worked.
    QTest::newRow("check replaced through this")
            << QByteArray("try { this['__vy_tick__'] = function () { return true } } catch (e) {} while (1) {}");
}

void TestEngineScripts::endlessScriptsEnd()
{
    QFETCH(QByteArray, script);
    FieldDoc d;
    // The added alert shows whether the script ever got past its endless part: the only message
    // allowed below is the one about the time limit.
    sumForm(d, "", "", "", "/OpenAction " + js(script + "\napp.alert('after');"));
    Env env(d);
    QElapsedTimer timer;
    // Started after the environment is set up, so that only the run of the script is measured.
    timer.start();
    FORM_DoDocumentOpenAction(env.form);
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    // The user is told once; the document's scripts stay off.
    QCOMPARE(env.host.alerts.size(), 1);
    QVERIFY(env.host.alerts.first().contains("time limit"));
    // The same action again brings no second message and no alert from the script, which shows
    // that the scripts are off and not merely stopped once.
    FORM_DoDocumentOpenAction(env.form);
    QCOMPARE(env.host.alerts.size(), 1);
}

void TestEngineScripts::realTimeLimit()
{
    // Zero selects the built-in limit, about two seconds by the bounds below. The lower bound
    // guards against cutting scripts short, the upper one against a late stop.
    VyEngineTest_SetScriptTimeLimit(0);
    FieldDoc d;
    sumForm(d, "", "", "", "/OpenAction " + js("while(true){}"));
    Env env(d);
    QElapsedTimer timer;
    timer.start();
    FORM_DoDocumentOpenAction(env.form);
    QVERIFY(timer.elapsed() >= 1900);
    QVERIFY(timer.elapsed() < 2500);
}

void TestEngineScripts::permission_data()
{
    QTest::addColumn<int>("allow");
    QTest::addColumn<bool>("ran");
    QTest::newRow("allowed") << 1 << true;
    QTest::newRow("denied") << 0 << false;
    QTest::newRow("no permission member") << -1 << false;
}

void TestEngineScripts::permission()
{
    QFETCH(int, allow);
    QFETCH(bool, ran);
    FieldDoc d;
    // All three calculated fields use this script. It reads A and not the other results, so each
    // gives 5 when A is 4, whatever the order of calculation.
    const QByteArray calc = js("event.value = Number(this.getField('A').value) + 1;");
    d.widget("C1", "/FT /Tx /T (C1) /Rect [120 150 190 170] /F 4 /AA << /C " + calc + " >>");
    d.widget("C2", "/FT /Tx /T (C2) /Rect [120 120 190 140] /F 4 /AA << /C " + calc + " >>");
    d.field("C1");
    d.field("C2");
    sumForm(d, "", "", "/AA << /C " + calc + " /F " + js("event.value = 'F' + event.value;") + " >>",
            "/OpenAction " + js("app.alert('open');") + " /Names << /JavaScript << /Names [(doc) "
                    + js("app.alert('document');") + "] >> >>");
    // Must follow sumForm(), which sets the same entries with Total alone in the calculation
    // order.
    d.setAcroFormEntries(kForm + " /CO [%Total% %C1% %C2%]");
    Env env(d, allow);
    FORM_DoDocumentJSAction(env.form);
    FORM_DoDocumentOpenAction(env.form);
    QCOMPARE(env.host.alerts, ran ? (QStringList {"document", "open"}) : QStringList());
    // Drops the questions asked for the document and open scripts, so that the count further down
    // covers only the typing into A.
    env.host.asked = 0;
    env.fill(20, 160, "4");
    QCOMPARE(env.value("A"), QByteArray("(4)"));
    // C2 is last in the calculation order, so its value shows that the pass got to the end.
    QCOMPARE(env.value("C2"), ran ? QByteArray("(5)") : QByteArray("<none>"));
    QCOMPARE(env.value("Total"), ran ? QByteArray("(5)") : QByteArray("<none>"));
    // Once for the pass with three calculate scripts, once for the format
    // script of the calculated field.
    if (allow >= 0)
        QCOMPARE(env.host.asked, ran ? 2 : 1);
    // The format script changes only what is drawn: the stored value stays 5 while the appearance
    // shows F5.
    QCOMPARE(env.shown("Total").contains("(F5)"), ran);
}

// A field whose keystrokes run a script asks for the permission as it
// takes the focus, so that no key waits behind the question; a field
// without such a script does not ask.
void TestEngineScripts::askedBeforeTyping()
{
    FieldDoc d;
    sumForm(d, "/AA << /K " + js("event.rc = true;") + " >>", "", "");
    Env env(d, 1);
    // B goes first because it has no keystroke script. The count has to be still 0 when A takes
    // the focus, otherwise the 1 below would prove nothing.
    FORM_OnLButtonDown(env.form, env.page, 0, 20, 130); // B
    FORM_OnLButtonUp(env.form, env.page, 0, 20, 130);
    QCOMPARE(env.host.asked, 0);
    FORM_OnLButtonDown(env.form, env.page, 0, 20, 160); // A
    FORM_OnLButtonUp(env.form, env.page, 0, 20, 160);
    QCOMPARE(env.host.asked, 1);
    FORM_OnChar(env.form, env.page, '7', 0);
    FORM_ForceToKillFocus(env.form);
    QCOMPARE(env.value("A"), QByteArray("(7)"));
}

void TestEngineScripts::fieldScripts_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QByteArray>("valueA");
    QTest::addColumn<QByteArray>("valueB");
    QTest::addColumn<QByteArray>("total");
    QTest::addColumn<QByteArray>("shownTotal");
    QTest::newRow("sum") << "2"
                         << "3" << QByteArray("(2)") << QByteArray("(3)") << QByteArray("(5)") << QByteArray("(5.00)");
    // The x fails the keystroke pattern and is dropped, the 2 before it stays, and the sum is 2 +
    // 1.
    QTest::newRow("letters refused by keystroke")
            << "2x"
            << "1" << QByteArray("(2)") << QByteArray("(1)") << QByteArray("(3)") << QByteArray("(3.00)");
    // The minus sign passes the keystroke script, so it is the validate script that refuses the
    // value. B stays without one, counts as 0, and Total is 2.
    QTest::newRow("negative refused by validate")
            << "2"
            << "-1" << QByteArray("(2)") << QByteArray("<none>") << QByteArray("(2)") << QByteArray("(2.00)");
    QTest::newRow("negative decimal refused by validate")
            << "2"
            << "-1.5" << QByteArray("(2)") << QByteArray("<none>") << QByteArray("(2)") << QByteArray("(2.00)");
    // 100 is above 99, so the validate script puts 99 in its place and accepts it. The sum uses
    // the changed value: 7 + 99 = 106.
    QTest::newRow("validate changes the value")
            << "7"
            << "100" << QByteArray("(7)") << QByteArray("(99)") << QByteArray("(106)") << QByteArray("(106.00)");
}

void TestEngineScripts::fieldScripts()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QByteArray, valueA);
    QFETCH(QByteArray, valueB);
    QFETCH(QByteArray, total);
    QFETCH(QByteArray, shownTotal);
    FieldDoc d;
    // On commit the script accepts without looking at the text, and leaves the judgement of the
    // whole value to validate. While typing it accepts a change made only of digits, dots and
    // minus signs.
    const QByteArray digits = "/K " + js("event.rc = event.willCommit || /^[0-9.-]*$/.test(event.change);");
    sumForm(d, "/AA << " + digits + " >>",
            "/AA << " + digits + " /V "
                    + js("if (event.value < 0) event.rc = false; else if (event.value > 99) event.value = 99;") + " >>",
            "/AA << /C " + js("event.value = Number(this.getField('A').value) + Number(this.getField('B').value);")
                    + " /F " + js("event.value = util.printf('%.2f', event.value);") + " >>");
    Env env(d);
    env.fill(20, 160, a);
    env.fill(20, 130, b);
    QCOMPARE(env.value("A"), valueA);
    QCOMPARE(env.value("B"), valueB);
    QCOMPARE(env.value("Total"), total);
    QVERIFY2(env.shown("Total").contains(shownTotal), env.shown("Total").constData());
}

void TestEngineScripts::scriptSetsFields_data()
{
    QTest::addColumn<QByteArray>("aActions");
    QTest::addColumn<QByteArray>("bActions");
    QTest::addColumn<QByteArray>("totalActions");
    QTest::addColumn<QString>("typedA"); // empty: the open action runs
    // False leaves the typed key in the field with the focus still on it, so A has no stored value
    // yet.
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QByteArray>("valueA");
    QTest::addColumn<QByteArray>("valueB");
    QTest::addColumn<QByteArray>("total");
    const QByteArray sum =
            "/C " + js("event.value = Number(this.getField('A').value) + Number(this.getField('B').value);");
    const QByteArray setB = "this.getField('B').value = 5;";
    QTest::newRow("open action sets A") << QByteArray() << QByteArray() << "/AA << " + sum + " >>" << QString() << false
                                        << QByteArray("(4)") << QByteArray("<none>") << QByteArray("(4)");
    // Refusing A's value does not undo what the script did before: B keeps its 5 and the form
    // calculates with it, 0 + 5.
    QTest::newRow("refusing validate sets B")
            << "/AA << /V " + js(setB + " event.rc = false;") + " >>" << QByteArray() << "/AA << " + sum + " >>"
            << "3" << true << QByteArray("<none>") << QByteArray("(5)") << QByteArray("(5)");
    // Runs while A is still being edited. B changes and Total follows at once, although nothing
    // was committed.
    QTest::newRow("keystroke sets B before commit")
            << "/AA << /K " + js("if (!event.willCommit) " + setB) + " >>" << QByteArray() << "/AA << " + sum + " >>"
            << "3" << false << QByteArray("<none>") << QByteArray("(5)") << QByteArray("(5)");
    const QByteArray sumAndSetB =
            "/C "
            + js("event.value = Number(this.getField('A').value) + Number(this.getField('B').value);"
                 " this.getField('B').value = Number(this.getField('B').value) + 1;");
    // A is 4 and B empty, so Total becomes 4 and B then 1. If the change to B started another
    // pass, Total would be 5 or more.
    QTest::newRow("calculate sets B: no second pass")
            << QByteArray() << QByteArray() << "/AA << " + sumAndSetB + " >>" << QString() << false << QByteArray("(4)")
            << QByteArray("(1)") << QByteArray("(4)");
    // Setting A to 4 runs its format script, which raises B to 1. B's own script would raise A in
    // turn, but A stays 4, so the two do not drive each other up without end. Total is 4 + 1.
    QTest::newRow("format scripts set each other")
            << "/AA << /F " + js("this.getField('B').value = Number(this.getField('B').value) + 1;") + " >>"
            << "/AA << /F " + js("this.getField('A').value = Number(this.getField('A').value) + 1;") + " >>"
            << "/AA << " + sum + " >>" << QString() << false << QByteArray("(4)") << QByteArray("(1)")
            << QByteArray("(5)");
}

void TestEngineScripts::scriptSetsFields()
{
    QFETCH(QByteArray, aActions);
    QFETCH(QByteArray, bActions);
    QFETCH(QByteArray, totalActions);
    QFETCH(QString, typedA);
    QFETCH(bool, commit);
    QFETCH(QByteArray, valueA);
    QFETCH(QByteArray, valueB);
    QFETCH(QByteArray, total);
    FieldDoc d;
    // The open action is always in the document, but only the rows without typed text run it.
    sumForm(d, aActions, bActions, totalActions, "/OpenAction " + js("this.getField('A').value = 4;"));
    Env env(d);
    if (typedA.isEmpty()) {
        FORM_DoDocumentOpenAction(env.form);
    } else if (commit) {
        env.fill(20, 160, typedA);
    } else {
        FORM_OnLButtonDown(env.form, env.page, 0, 20, 160);
        FORM_OnLButtonUp(env.form, env.page, 0, 20, 160);
        FORM_OnChar(env.form, env.page, typedA.at(0).unicode(), 0);
    }
    QCOMPARE(env.value("A"), valueA);
    QCOMPARE(env.value("B"), valueB);
    QCOMPARE(env.value("Total"), total);
}

void TestEngineScripts::timers_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<int>("live");
    QTest::addColumn<QList<int>>("intervals");
    // Two ticks but one alert: the timer has to be gone after its first run.
    QTest::newRow("time-out runs once") << QByteArray("app.setTimeOut(\"app.alert('t')\", 10)") << 2
                                        << QStringList {"t"} << 0 << QList<int> {10};
    QTest::newRow("interval until cleared") << QByteArray(
            "var n = 0; var t = app.setInterval('app.alert(String(++n)); if (n == 2) app.clearInterval(t)',"
            " 100)") << 3 << QStringList {"1", "2"}
                                            << 0 << QList<int> {100};
    // The second clearTimeOut() gets an object that is no timer and must be ignored without an
    // error.
    QTest::newRow("cleared before its tick")
            << QByteArray("var t = app.setTimeOut(\"app.alert('x')\", 5); app.clearTimeOut(t); app.clearTimeOut({})")
            << 1 << QStringList() << 0 << QList<int> {5};
    // A negative interval and one that is no number both become 0, and one too large for an int
    // becomes INT_MAX. After one tick the time-out is gone and the two intervals are left.
    QTest::newRow("named arguments, odd intervals")
            << QByteArray("app.setTimeOut({cExpr: \"app.alert('n')\", nMilliseconds: -5});"
                          " app.setInterval('1', 'x'); app.setInterval('1', 1e12)")
            << 1 << QStringList {"n"} << 2 << QList<int> {0, 0, INT_MAX};
    // The endless timer has the lower id, so it ticks first. The stop ends the other timer as well
    // before its turn comes, hence no 'other' and only one message over two ticks.
    QTest::newRow("endless tick ends every timer")
            << QByteArray("app.setInterval('while (true) {}', 1); app.setInterval(\"app.alert('other')\", 1)") << 2
            << QStringList {"The script ran longer than the time limit and was stopped."} << 0 << QList<int> {1, 1};
    // Of 100 timers asked for, 64 are alive, which is the most the engine grants. The empty list
    // leaves the intervals unchecked.
    QTest::newRow("too many timers") << QByteArray("for (var i = 0; i < 100; ++i) app.setInterval('1', 5)") << 0
                                     << QStringList() << 64 << QList<int>();
}

void TestEngineScripts::timers()
{
    QFETCH(QByteArray, script);
    QFETCH(int, ticks);
    QFETCH(QStringList, alerts);
    QFETCH(int, live);
    QFETCH(QList<int>, intervals);
    FieldDoc d;
    sumForm(d, "", "", "", "/OpenAction " + js(script));
    Env env(d);
    FORM_DoDocumentOpenAction(env.form);
    // Starting a timer must not run its code. Any alert has to come from a tick.
    QVERIFY(env.host.alerts.isEmpty());
    for (int i = 0; i < ticks; ++i)
        env.tick();
    // Keeps only the first line of each message, so that the rows need not repeat what follows it.
    QCOMPARE(env.host.alerts.replaceInStrings(QRegularExpression("\n.*"), QString()), alerts);
    QCOMPARE(env.host.timers.size(), live);
    if (!intervals.isEmpty())
        QCOMPARE(env.host.intervals, intervals);
}

void TestEngineScripts::timerTicks()
{
    // Lives outside the block so that it can be called once the environment is gone. The id 1
    // passed then is that of the host's first timer.
    TimerCallback callback = nullptr;
    {
        FieldDoc d;
        sumForm(d, "", "",
                "/AA << /C " + js("event.value = Number(this.getField('A').value) + Number(this.getField('B').value);")
                        + " >>",
                "/OpenAction " + js("var n = 0; app.setInterval('this.getField(\"A\").value = ++n', 50)"));
        Env env(d);
        FORM_DoDocumentOpenAction(env.form);
        callback = env.host.timerCallback;
        QVERIFY(callback);
        // Each tick asks first (and its calculation pass once more); an
        // allowed tick sets A, and the form calculates.
        env.host.asked = 0;
        env.tick();
        env.tick();
        QCOMPARE(env.host.asked, 4);
        // n is 2 after two ticks, and B is empty, so Total equals A.
        QCOMPARE(env.value("A"), QByteArray("(2)"));
        QCOMPARE(env.value("Total"), QByteArray("(2)"));
        // A refused tick runs nothing and ends its timer: the user is not
        // asked again at the next interval.
        env.host.allow = 0;
        env.host.asked = 0;
        // A copy, because the refused tick kills the timer and so empties the host's map.
        const QMap<int, TimerCallback> live = env.host.timers;
        env.tick();
        QCOMPARE(env.host.asked, 1);
        QCOMPARE(env.value("A"), QByteArray("(2)"));
        QCOMPARE(env.host.timers.size(), 0);
        // A tick the host had already queued asks nothing either.
        for (auto it = live.cbegin(); it != live.cend(); ++it)
            it.value()(it.key());
        QCOMPARE(env.host.asked, 1);
    }
    // The environment's end ended its timers: a late tick finds nothing.
    callback(1);
}

void TestEngineScripts::hostReach_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<QStringList>("submitted");
    QTest::newRow("viewer") << QByteArray("app.alert(app.viewerType + '/' + app.viewerVariation)")
                            << QStringList {"PDF Quillmark Pro/Full"} << QStringList() << QStringList();
    // The host gives the full path, but the script sees only the file name, without the
    // directories that could tell who the user is.
    QTest::newRow("file name only") << QByteArray("app.alert(this.path)") << QStringList {"form.pdf"} << QStringList()
                                    << QStringList();
    // typeof gives 'undefined' for a name that does not exist instead of throwing, so all eight
    // can be tested in one script.
    QTest::newRow("no file or program functions")
            << QByteArray("app.alert([typeof load, typeof read, typeof readline, typeof require, typeof importPackage,"
                          " typeof this.importDataObject, typeof app.openDoc, typeof util.readFileIntoStream].join())")
            << QStringList {"undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined"}
            << QStringList() << QStringList();
    QTest::newRow("web address") << QByteArray("app.launchURL('https://example.org/a')") << QStringList()
                                 << QStringList {"https://example.org/a"} << QStringList();
    // The four cover a local file, a script, a bare path without a scheme, and a scheme in
    // capitals. None may get to the host.
    QTest::newRow("file and script addresses")
            << QByteArray("app.launchURL('file:///etc/passwd'); app.launchURL('javascript:1');"
                          " app.launchURL('/bin/sh'); app.launchURL('FILE:/x')")
            << QStringList() << QStringList() << QStringList();
    QTest::newRow("submit to web") << QByteArray("this.submitForm('https://example.org/s')") << QStringList()
                                   << QStringList() << QStringList {"https://example.org/s"};
    // Covers both ways to pass the address, as a named argument and as plain text. An ftp address
    // is refused like a file.
    QTest::newRow("submit to file") << QByteArray(
            "this.submitForm({cURL: 'file:///tmp/x'}); this.submitForm('ftp://h/x')")
                                    << QStringList() << QStringList() << QStringList();
    // The loop asks for eight dialogs and five are shown: the sixth ends the run instead of
    // appearing.
    QTest::newRow("six dialogs end the run") << QByteArray("for (var i = 1; i <= 8; ++i) app.alert(String(i)); ")
                                             << QStringList {"1", "2", "3", "4", "5"} << QStringList() << QStringList();
    // Not even the alert before the statement appears, so the script is refused as a whole before
    // any of it runs.
    QTest::newRow("with statement not run")
            << QByteArray("app.alert('ran'); with ({}) { }") << QStringList() << QStringList() << QStringList();
    QTest::newRow("syntax error") << QByteArray("app.alert(") << QStringList() << QStringList() << QStringList();
    // Natives that would walk 60 million elements refuse; bounded ones run.
    QTest::newRow("arrays too long for the natives")
            << QByteArray("var r = []; function t(f) { try { f(); r.push('ran') } catch (e) { r.push(e.name) } }"
                          " var a = []; a.length = 6e7; t(function () { a.sort() }); t(function () { a.join() });"
                          " t(function () { a.reverse() }); t(function () { Math.max.apply(null, a) });"
                          " a.length = 3; t(function () { a.sort(); r.push('a,b,c'.split(',', 2).length) });"
                          " app.alert(r.join())")
            << QStringList {"RangeError,RangeError,RangeError,RangeError,2,ran"} << QStringList() << QStringList();
}

void TestEngineScripts::hostReach()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, alerts);
    QFETCH(QStringList, uris);
    QFETCH(QStringList, submitted);
    // These scripts are meant to finish, so they get the built-in limit and not the short one from
    // init().
    VyEngineTest_SetScriptTimeLimit(0);
    FieldDoc d;
    sumForm(d, "/V (7)", "", "", "/OpenAction " + js(script));
    Env env(d);
    FORM_DoDocumentOpenAction(env.form);
    QCOMPARE(env.host.alerts, alerts);
    QCOMPARE(env.host.uris, uris);
    QCOMPARE(env.host.submitted, submitted);
    QVERIFY(env.host.launched.isEmpty());
}

void TestEngineScripts::browseForFile_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QByteArray>("value");
    // The field flag is what makes A a file field. The last row leaves it out, and then the host
    // is not asked at all.
    QTest::newRow("chosen") << QByteArray("/Ff 1048576") << QByteArray("/home/u/a b.txt") << 1
                            << QByteArray("(/home/u/a b.txt)");
    // A cancelled choice leaves the old value in place instead of emptying the field.
    QTest::newRow("cancelled") << QByteArray("/Ff 1048576") << QByteArray() << 1 << QByteArray("(7)");
    QTest::newRow("not a file field") << QByteArray() << QByteArray("/x") << 0 << QByteArray("(7)");
}

void TestEngineScripts::browseForFile()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, chosen);
    QFETCH(int, asked);
    QFETCH(QByteArray, value);
    FieldDoc d;
    sumForm(d, flags + " /V (7)", "", "",
            "/OpenAction " + js("this.getField('A').browseForFileToSubmit(); app.alert('after')"));
    Env env(d);
    // Set once the environment exists but before the open action, since that is where the script
    // asks for the file.
    env.host.chosenFile = chosen;
    FORM_DoDocumentOpenAction(env.form);
    QCOMPARE(env.host.fileChoices, asked);
    QCOMPARE(env.value("A"), value);
    // The script goes on after the call in every case, also when the choice was cancelled or the
    // field takes no file.
    QCOMPARE(env.host.alerts, QStringList {"after"});
}

void TestEngineScripts::submitFormats_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("holds");
    QTest::newRow("FDF") << 0 << QByteArray("http://h/x") << QByteArray("%FDF-1.2") << QByteArray("/V (7)");
    // B is empty and is still sent, as a name with nothing after the equals sign.
    QTest::newRow("HTML") << 4 << QByteArray("http://h/x") << QByteArray("A=7") << QByteArray("A=7&B=");
    QTest::newRow("XFDF") << 0x20 << QByteArray("https://h/x") << QByteArray("<?xml")
                          << QByteArray("<field name=\"A\"><value>7</value></field>");
    // 0x106 is 0x100 + 4 + 2. The 4 alone gives HTML in the row above, so the PDF bit has to win
    // over it.
    QTest::newRow("PDF") << 0x106 << QByteArray("http://h/x") << QByteArray("%PDF-") << QByteArray("/AcroForm");
    // An empty start means that nothing may be submitted.
    QTest::newRow("not a web address") << 0 << QByteArray("file:///tmp/x") << QByteArray() << QByteArray();
}

void TestEngineScripts::submitFormats()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, holds);
    FieldDoc d;
    // The action lists only A and B, so Total has no place in the submitted data.
    sumForm(d, "/V (7)", "/V ()", "",
            "/OpenAction << /S /SubmitForm /F " + VyTestPdfWriter::literal(url) + " /Flags " + QByteArray::number(flags)
                    + " /Fields [(A) (B)] >>");
    Env env(d, 0); // no script permission is needed to submit
    FORM_DoDocumentOpenAction(env.form);
    if (start.isEmpty()) {
        QVERIFY(env.host.submitted.isEmpty());
        return;
    }
    QCOMPARE(env.host.submitted, QStringList {QString::fromLatin1(url)});
    QVERIFY(env.host.submittedData.first().startsWith(start));
    QVERIFY2(env.host.submittedData.first().contains(holds), env.host.submittedData.first().left(300).constData());
    // A whole PDF carries every field of the document, so only that format may mention Total.
    QVERIFY(!env.host.submittedData.first().contains("Total") || flags == 0x106);
}

void TestEngineScripts::chainsAndItems()
{
    FieldDoc d;
    // A chain whose Next entries lead back to its start runs each action once.
    d.object("first", "<< /S /JavaScript /JS (app.alert\\('1'\\)) /Next [%second% %third%] >>");
    // The run is first, second, then third. The way back from second to first is skipped, and when
    // third is reached both of its followers have already run, so the alerts are 1 and 2.
    d.object("second", "<< /S /JavaScript /JS (app.alert\\('2'\\)) /Next %first% >>");
    d.object("third", "<< /S /GoTo /D [0 /Fit] /Next [%first% %second%] >>");
    d.object("uri", "<< /S /URI /URI (https://example.org) >>");
    // Total also carries the first action and the address, which is how the test gets handles to
    // them further down.
    sumForm(d, "", "", "/A %first% /AA << /E %uri% >>", "/OpenAction %first%");
    Env env(d);
    FORM_DoDocumentOpenAction(env.form);
    QCOMPARE(env.host.alerts, (QStringList {"1", "2"}));
    QCOMPARE(env.host.goTo, 1);

    // A bookmark's or link's script runs alone (not its Next actions); other
    // actions are not run this way.
    FPDF_BOOKMARK item = reinterpret_cast<FPDF_BOOKMARK>(env.open.widget("A"));
    FPDF_ACTION first = VyPDFField_GetAction(env.open.widget("Total"));
    // Entry 0 of the first action's Next array, which is second.
    FPDF_ACTION second = VyPDFAction_GetNext(first, 0);
    FPDF_ACTION uri = VyPDFField_GetAAction(env.open.widget("Total"), 0);
    QVERIFY(first && second && uri);
    env.host.alerts.clear();
    // The handle of a widget stands in for the bookmark here. Only the 1 is shown although the
    // action has followers.
    QCOMPARE(VyPDFForm_DoBookmarkJavaScript(env.form, item, first), 1);
    QCOMPARE(env.host.alerts, QStringList {"1"});
    // The result 0 says that the action is no script, and the address must not be opened as a side
    // effect.
    QCOMPARE(VyPDFForm_DoLinkJavaScript(env.form, env.open.widget("A"), uri), 0);
    QCOMPARE(VyPDFForm_DoBookmarkJavaScript(env.form, nullptr, first), 0);
    QVERIFY(env.host.uris.isEmpty());
    env.host.allow = 0;
    // Still 1 with permission denied: the result says that the action was a script, not that it
    // ran. The list of alerts stays as it was.
    QCOMPARE(VyPDFForm_DoLinkJavaScript(env.form, env.open.widget("A"), second), 1);
    QCOMPARE(env.host.alerts, QStringList {"1"});
}

// A document whose buttons run scripts: with permission denied, trying
// every field runs none (no dialog, address, mail or submission).
void TestEngineScripts::deniedRunsNothing()
{
    const QString path = QStringLiteral(VY_CORPUS_DIR "/pdfjs/js-buttons.pdf");
    if (!QFile::exists(path))
        QSKIP("the shared corpus is not present");
    DocPtr doc = openAcroForm(path);
    QVERIFY(doc);
    Host host;
    host.allow = 0;
    FPDF_FORMHANDLE form = FPDFDOC_InitFormFillEnvironment(doc.get(), &host);
    QVERIFY(form);
    FORM_DoDocumentJSAction(form);
    FORM_DoDocumentOpenAction(form);
    pokeEveryWidget(doc.get(), form);
    // Ended before the checks, so that anything scripts might do at the end counts too, and while
    // the host it points to still exists.
    FPDFDOC_ExitFormFillEnvironment(form);
    // Shows that scripts were really reached. Without it, the empty lists would also fit a
    // document in which nothing was tried.
    QVERIFY(host.asked > 0);
    QVERIFY(host.alerts.isEmpty() && host.uris.isEmpty() && host.mails.isEmpty() && host.submitted.isEmpty());
    QCOMPARE(host.fileChoices, 0);
}

// Real forms with scripts allowed (the real time limit): the document's
// scripts, its open action and a click, "x", Tab and Escape on each widget
// neither crash nor hang, and a file takes less than 10 s.
void TestEngineScripts::corpus()
{
    QFETCH(QString, path);
    VyEngineTest_SetScriptTimeLimit(0);
    DocPtr doc = openAcroForm(path);
    if (!doc)
        return;
    QElapsedTimer clock;
    // Starts after the file is opened, so the 10 seconds cover the scripts and the widgets but not
    // the loading.
    clock.start();
    Host host;
    FPDF_FORMHANDLE form = FPDFDOC_InitFormFillEnvironment(doc.get(), &host);
    QVERIFY(form);
    FORM_DoDocumentJSAction(form);
    FORM_DoDocumentOpenAction(form);
    pokeEveryWidget(doc.get(), form);
    // Timers the scripts started tick once.
    for (int id : host.timers.keys())
        if (host.timers.contains(id))
            host.timers.value(id)(id);
    // Inside the measured time, so an end that hangs would fail the row too.
    FPDFDOC_ExitFormFillEnvironment(form);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

// This main creates an application object without a window system, so the tests run without a
// display. The moc output is included below because the class with Q_OBJECT is defined in a source
// file.
QTEST_GUILESS_MAIN(TestEngineScripts)
#include "tst_engine_scripts.moc"
