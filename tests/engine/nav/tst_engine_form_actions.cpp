// Reset-form and submit-form actions written from field lists and read
// back, key renames and additional actions by trigger.
#include "EngineTestUtil.h"
#include "NavTestDoc.h"

#include "vypdf_annot.h"
#include "vypdf_nav.h"
#include "vypdf_testing.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// A page whose first link carries the action; the AcroForm holds the field
// "solo" (field and widget in one), "top" with the widget fields "top.x"
// and "top.y", and "radio" whose widgets have no names of their own.
struct FormDoc
{
    QByteArray bytes;
    // Object numbers of the widgets solo, top.x and top.y. Tests need them to build references and
    // patterns, since the writer hands out the numbers.
    int solo = 0, x = 0, y = 0;
};

// Builds the form first and the link last, so that the object numbers of the widgets are known
// when the action text is completed. The text in linkAction may use SOLO, X and Y in place of
// these numbers.
FormDoc formDocument(const QByteArray &linkAction)
{
    FormDoc f;
    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 612 792]");
    f.solo = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (solo) /Rect [0 0 10 10] /P %P0%");
    // The parent's number is reserved before its kids are added, because the kids name it under
    // Parent and the parent names them under Kids. set() fills in the body once both kid numbers
    // are known.
    const int top = pdf.reserve();
    f.x = pdf.addAnnotation(page, "/Subtype /Widget /T (x) /Parent " + VyTestPdfWriter::ref(top) + " /Rect [0 0 9 9]");
    f.y = pdf.addAnnotation(page, "/Subtype /Widget /T (y) /Parent " + VyTestPdfWriter::ref(top) + " /Rect [0 0 9 9]");
    pdf.set(top, "<< /T (top) /FT /Tx /Kids [" + VyTestPdfWriter::ref(f.x) + ' ' + VyTestPdfWriter::ref(f.y) + "] >>");
    const int radio = pdf.reserve();
    // This widget has no T, so a lookup of the name "radio" ends at a widget without a name of its
    // own.
    const int r1 =
            pdf.addAnnotation(page, "/Subtype /Widget /Parent " + VyTestPdfWriter::ref(radio) + " /Rect [0 0 5 5]");
    pdf.set(radio, "<< /T (radio) /FT /Btn /Kids [" + VyTestPdfWriter::ref(r1) + "] >>");
    pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(f.solo) + ' ' + VyTestPdfWriter::ref(top)
                          + ' ' + VyTestPdfWriter::ref(radio) + "] >>");
    QByteArray action = linkAction;
    // The pattern is "X 0" and not just "X", so a reference such as "X 0 R" becomes "8 0 R" if x
    // is object 8, while other capitals X in the action stay as they are. Matching is
    // case-sensitive, so the string (solo) is not touched by the SOLO replacement.
    action.replace("SOLO", QByteArray::number(f.solo)).replace("X 0", QByteArray::number(f.x) + " 0");
    action.replace("Y 0", QByteArray::number(f.y) + " 0");
    pdf.addAnnotation(page, navLink("/A " + action));
    f.bytes = pdf.build();
    return f;
}

struct ReadList
{
    // Everything starts at -1, which none of the expected results use, so a value the engine did
    // not write shows up in a comparison.
    int result = -1, hasList = -1, exclude = -1, count = -1, flags = -1;
    QVector<VYPDF_ANNOTDICT> dicts;
    // Runs parallel to dicts: 0 where the field was listed by reference, 1 where it was listed by
    // name.
    QVector<int> kinds;
    QByteArray url;
};

// Reads in two calls: the first passes null arrays and learns the count, the second fills arrays
// of that size. The result kept is that of the first call.
ReadList readReset(FPDF_FORMHANDLE form, FPDF_ACTION action)
{
    ReadList r;
    r.result = VyPDFAction_GetResetForm(form, action, &r.hasList, &r.exclude, nullptr, &r.count, nullptr);
    r.dicts.resize(r.count);
    r.kinds.resize(r.count);
    VyPDFAction_GetResetForm(form, action, &r.hasList, &r.exclude, r.dicts.data(), &r.count, r.kinds.data());
    return r;
}

// Works like readReset(), with the URL as a second item whose size comes from the first call.
ReadList readSubmit(FPDF_FORMHANDLE form, FPDF_ACTION action)
{
    ReadList r;
    unsigned long length = 0;
    r.result = VyPDFAction_GetSubmitForm(form, action, nullptr, &length, &r.flags, &r.hasList, &r.exclude, nullptr,
                                         &r.count, nullptr);
    r.dicts.resize(r.count);
    r.kinds.resize(r.count);
    // The length includes the terminating NUL, so the buffer has room for it and the NUL is cut
    // off again before the URL is kept.
    QByteArray url(int(length), 'x');
    VyPDFAction_GetSubmitForm(form, action, url.data(), &length, &r.flags, &r.hasList, &r.exclude, r.dicts.data(),
                              &r.count, r.kinds.data());
    r.url = url.left(url.size() - 1);
    return r;
}

// The object number behind a dictionary handle of the document: found by
// renaming a probe key in it (the handle is the dictionary itself).
QString titleOf(FPDF_DOCUMENT doc, VYPDF_ANNOTDICT dict)
{
    // Set aside "T" under a probe key, find the probe in the saved bytes,
    // and put it back.
    if (!VyEngineTest_RenameKey(dict, "T", "VyProbe", 0))
        return QStringLiteral("<no T>");
    const QByteArray saved = saveBytes(doc, 0);
    // The key is put back before the saved bytes are examined, so the document has its T again
    // whether or not the probe is found.
    VyEngineTest_RenameKey(dict, "VyProbe", "T", 0);
    // The capture ends at the first closing parenthesis, which is enough for the plain titles used
    // here. It gives the dictionary's own T, so the field top.x is reported as "x".
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("/VyProbe\\s*\\(([^)]*)\\)"))
                                              .match(QString::fromLatin1(saved.constData(), saved.size()));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<unreadable>");
}

// One "title:kind" item for each dictionary, in the order read. Solo by reference followed by x by
// name gives "solo:0 x:1".
QString listOf(FPDF_DOCUMENT doc, const ReadList &r)
{
    QStringList out;
    for (int i = 0; i < r.dicts.size(); ++i)
        out << titleOf(doc, r.dicts[i]) + ':' + QString::number(r.kinds[i]);
    return out.join(' ');
}

// Latin-1 turns every byte into one character, so binary parts of the file cannot upset the
// conversion. Line breaks are kept here, so patterns have to allow for them with \s.
bool savedMatches(FPDF_DOCUMENT doc, const QString &pattern)
{
    return QString::fromLatin1(saveBytes(doc, 0)).contains(QRegularExpression(pattern));
}

// The saved text of the innermost dictionary around the first marker
// (one without nested dictionaries after the marker).
QString savedDictAround(FPDF_DOCUMENT doc, const QString &marker)
{
    // Runs of white space, line breaks included, become single spaces. The patterns of the callers
    // use ".*", which does not match across a line break.
    const QString saved = QString::fromLatin1(saveBytes(doc, 0)).simplified();
    const int at = saved.indexOf(marker);
    if (at < 0)
        return QString();
    // Takes the last opening before the marker and the first closing after it; the +2 keeps the
    // closing brackets themselves. With the opening at 0 and the closing at 17, 19 characters are
    // taken.
    const int open = saved.lastIndexOf(QStringLiteral("<<"), at);
    return saved.mid(open, saved.indexOf(QStringLiteral(">>"), at) - open + 2);
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data exists. Every test opens documents of its own, so a change made by one row cannot reach
// the next.
class TestEngineFormActions : public QObject
{
    Q_OBJECT
private slots:
    // The library is started once before the first test and shut down after the last, so each
    // document has to be closed within its own test.
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    // Field lists read back: every dictionary once, with the kind of its
    // first naming; names only through a form handle.
    void readFieldList_data()
    {
        // SOLO, X and Y in the action are filled in by formDocument(). The list column has the
        // form that listOf() produces.
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<bool>("withForm");
        QTest::addColumn<int>("hasList");
        QTest::addColumn<int>("exclude");
        QTest::addColumn<QString>("list");
        // Solo is met by reference first and keeps kind 0 although its name follows. The name
        // "top" expands to both of its widgets with kind 1, and "radio" adds nothing. Bit 1 of
        // Flags gives exclude 1.
        QTest::newRow("reference, then the same by name")
                << QByteArray("<< /S /ResetForm /Fields [SOLO 0 R (solo) (top) (radio)] /Flags 1 >>") << true << 1 << 1
                << "solo:0 x:1 y:1";
        // The full name top.y comes first, so the later reference to the same widget does not
        // change its kind from 1 to 0. Flags 2 has the lowest bit clear, hence exclude 0.
        QTest::newRow("name, then the same by reference")
                << QByteArray("<< /S /ResetForm /Fields [(top.y) Y 0 R] /Flags 2 >>") << true << 1 << 0 << "y:1";
        // Without a form handle the string cannot be resolved and is passed over, while the
        // reference after it still works.
        QTest::newRow("names need a form")
                << QByteArray("<< /S /ResetForm /Fields [(solo) X 0 R] >>") << false << 1 << 0 << "x:0";
        // Flags has the exclude bit set, but with no Fields entry there is nothing to exclude, so
        // it reads as 0.
        QTest::newRow("no list") << QByteArray("<< /S /ResetForm /Flags 1 >>") << true << 0 << 0 << "";
        // A list whose entries all lead nowhere still counts as a list: hasList is 1 with no
        // dictionaries. The last entry is a name object, not a string, and does not find the field
        // solo.
        QTest::newRow("unknown and empty names, numbers")
                << QByteArray("<< /S /ResetForm /Fields [(nothing) () 5 /solo] >>") << true << 1 << 0 << "";
    }
    void readFieldList()
    {
        QFETCH(QByteArray, action);
        QFETCH(bool, withForm);
        QFETCH(int, hasList);
        QFETCH(int, exclude);
        QFETCH(QString, list);
        const FormDoc f = formDocument(action);
        NavDoc d(f.bytes);
        QVERIFY(d.action());
        const ReadList r = readReset(withForm ? VyEngineTest_FormHandleStandIn() : nullptr, d.action());
        QCOMPARE(r.result, 1);
        QCOMPARE(r.hasList, hasList);
        QCOMPARE(r.exclude, exclude);
        QCOMPARE(listOf(d.doc, r), list);
        // A reset-form reader refuses submit-form actions and back.
        QCOMPARE(readSubmit(VyEngineTest_FormHandleStandIn(), d.action()).result, 0);
    }

    // Writing a list from dictionaries, by name (the fully qualified one)
    // or by reference; what cannot be written is left out.
    void writeFieldList()
    {
        const FormDoc f = formDocument("<< /S /ResetForm /Fields [SOLO 0 R X 0 R] >>");
        NavDoc d(f.bytes);
        FPDF_FORMHANDLE form = VyEngineTest_FormHandleStandIn();
        // The order follows Fields, so dicts[0] is solo and dicts[1] is x. The steps below rely on
        // these positions.
        const ReadList known = readReset(form, d.action());
        QCOMPARE(known.count, 2);
        // The dictionaries are handles of the annotation API.
        QCOMPARE(VyPDFAnnotDict_GetSubtype(known.dicts[0]), FPDF_ANNOT_WIDGET);
        VYPDF_ANNOTDICT direct = reinterpret_cast<VYPDF_ANNOTDICT>(d.action()); // a direct dictionary
        // Of the five entries two can be written: x by name and solo by reference. The null entry
        // is dropped, and so is the direct dictionary under either kind, as it has neither an
        // object number to refer to nor a field name.
        const VYPDF_ANNOTDICT dicts[] = {known.dicts[1], nullptr, known.dicts[0], direct, direct};
        const int kinds[] = {1, 1, 0, 0, 1};

        FPDF_ACTION target = FPDFLink_GetAction(d.linkAt(0));
        QCOMPARE(VyPDFAction_SetResetForm(d.doc, target, 1, 1, dicts, 5, kinds), 1);
        // The name is written in full as top.x although the widget's own T is just "x"; reading it
        // back below shows "x" again.
        QVERIFY(savedMatches(d.doc, QStringLiteral("/Fields\\s*\\[\\s*\\(top\\.x\\)\\s*%1 0 R\\s*\\]").arg(f.solo)));
        const ReadList back = readReset(form, target);
        QCOMPARE(back.exclude, 1);
        QCOMPARE(listOf(d.doc, back), QStringLiteral("x:1 solo:0"));

        // Without a list the action resets everything: no Flags, no Fields.
        QCOMPARE(VyPDFAction_SetResetForm(d.doc, target, 0, 1, nullptr, 3, nullptr), 1);
        // The call passed exclude 1 and a count of 3 with null arrays. Since it asked for no list,
        // none of this is used.
        QCOMPARE(readReset(form, target).hasList, 0);
        const QString reset = savedDictAround(d.doc, QStringLiteral("/ResetForm"));
        QVERIFY2(!reset.contains(QRegularExpression(QStringLiteral("/Flags|/Fields"))), qPrintable(reset));

        // A removed widget's handle is left out.
        QVERIFY(VyPDFPage_RemoveAnnotDict(d.doc, 0, known.dicts[0]));
        // kinds + 2 starts at the two zeros of the array, so both entries are to be written by
        // reference. Solo has just been removed, which leaves x alone.
        QCOMPARE(VyPDFAction_SetResetForm(d.doc, target, 1, 0, known.dicts.constData(), 2, kinds + 2), 1);
        QCOMPARE(listOf(d.doc, readReset(form, target)), QStringLiteral("x:0"));

        // Refusals change nothing.
        QCOMPARE(VyPDFAction_SetResetForm(nullptr, target, 0, 0, nullptr, 0, nullptr), 0);
        QCOMPARE(VyPDFAction_SetResetForm(d.doc, nullptr, 0, 0, nullptr, 0, nullptr), 0);
        // Asks for a list but gives no kinds, which is refused. The type checked next is still
        // reset-form, so the refusal came before the action was converted.
        QCOMPARE(VyPDFAction_SetSubmitForm(d.doc, target, "u", 1, 0, 1, 0, dicts, 2, nullptr), 0);
        QCOMPARE(int(FPDFAction_GetType(target)), int(VYPDF_ACTION_RESETFORM));
    }

    void submitForm_data()
    {
        // The lowest bit of the flags means exclude. With a list the exclude argument decides it:
        // 4 with exclude 1 is stored as 5, and 5 with exclude 0 as 4. Without a list the flags 5
        // are stored as given, but exclude reads back as 0.
        QTest::addColumn<int>("useList");
        QTest::addColumn<int>("exclude");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("storedFlags");
        QTest::addColumn<int>("readExclude");
        QTest::newRow("list, exclude, flags 4") << 1 << 1 << 4 << 5 << 1;
        QTest::newRow("list, include, flags 5") << 1 << 0 << 5 << 4 << 0;
        QTest::newRow("no list, flags 5") << 0 << 1 << 5 << 5 << 0;
    }
    void submitForm()
    {
        QFETCH(int, useList);
        QFETCH(int, exclude);
        QFETCH(int, flags);
        QFETCH(int, storedFlags);
        QFETCH(int, readExclude);
        const FormDoc f = formDocument("<< /S /ResetForm /Fields [SOLO 0 R] >>");
        NavDoc d(f.bytes);
        FPDF_FORMHANDLE form = VyEngineTest_FormHandleStandIn();
        // The handles are read before the call below turns this same action from reset-form into
        // submit-form.
        const ReadList known = readReset(form, d.action());
        const int kinds[] = {1};
        // The accented letter is the two bytes C3 A9 in UTF-8 and is stored percent-encoded, while
        // the "?" and "=" of the query stay as they are.
        const QByteArray url = QStringLiteral("https://x.org/\u00e9?a=1").toUtf8();
        QCOMPARE(VyPDFAction_SetSubmitForm(d.doc, d.action(), url.constData(), url.size(), flags, useList, exclude,
                                           known.dicts.constData(), 1, kinds),
                 1);
        const ReadList r = readSubmit(form, d.action());
        QCOMPARE(r.result, 1);
        QCOMPARE(r.flags, storedFlags);
        QCOMPARE(r.hasList, useList);
        QCOMPARE(r.exclude, readExclude);
        QCOMPARE(r.url, QByteArray("https://x.org/%C3%A9?a=1"));
        QCOMPARE(listOf(d.doc, r), useList ? QStringLiteral("solo:1") : QString());
    }

    // The URL follows the two-call rule: the size with its NUL, copied
    // only into a buffer the caller says is large enough.
    void submitUrlBuffer()
    {
        NavDoc d(navDocument({navLink("/A << /S /SubmitForm /F (http://a.b) /Flags 4 >>")}));
        unsigned long length = 0;
        int flags = -1;
        QCOMPARE(VyPDFAction_GetSubmitForm(nullptr, d.action(), nullptr, &length, &flags, nullptr, nullptr, nullptr,
                                           nullptr, nullptr),
                 1);
        // The URL has 10 characters, and the NUL makes 11.
        QCOMPARE(length, 11ul);
        QCOMPARE(flags, 4);
        char small[4] = "zzz";
        // Four bytes are too few: the buffer keeps its old content and length is set to the 11
        // bytes needed.
        length = 4;
        VyPDFAction_GetSubmitForm(nullptr, d.action(), small, &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);
        QCOMPARE(QByteArray(small), QByteArray("zzz"));
        QCOMPARE(length, 11ul);
        char big[16];
        // Length still holds the 11 from the refused call, which fits into the 16 bytes of this
        // buffer.
        VyPDFAction_GetSubmitForm(nullptr, d.action(), big, &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr);
        QCOMPARE(QByteArray(big), QByteArray("http://a.b"));
        int count = -1;
        QCOMPARE(VyPDFAction_GetSubmitForm(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           &count, nullptr),
                 0);
        // A null action sets the count to 0, so a caller that sizes its arrays from it, as
        // readSubmit() does, gets empty ones.
        QCOMPARE(count, 0);
    }

    void renameKey_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("copy");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after"); // pattern the saved action must match
        QTest::newRow("move") << QByteArray("JS") << QByteArray("Old") << 0 << 1 << "^(?!.*/JS).*/Old\\s*\\(1;\\)";
        // Both orders are accepted, because the order of keys in a saved dictionary is not part of
        // what is tested.
        QTest::newRow("copy") << QByteArray("JS") << QByteArray("Old") << 1 << 1 << "/JS\\s*\\(1;\\).*/Old|/Old.*/JS";
        // The target key already holds the name Keep. The move replaces that value, so Keep must
        // be gone from the saved action.
        QTest::newRow("onto an existing key")
                << QByteArray("JS") << QByteArray("N") << 0 << 1 << "^(?!.*/JS)(?!.*Keep).*/N\\s*\\(1;\\)";
        // Reported as 0, and the value must survive: removing the old key after writing the new
        // one would lose it here.
        QTest::newRow("to itself") << QByteArray("JS") << QByteArray("JS") << 0 << 0 << "/JS\\s*\\(1;\\)";
        QTest::newRow("absent key") << QByteArray("Q") << QByteArray("R") << 0 << 0 << "^(?!.*/R\\b)";
    }
    void renameKey()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(int, copy);
        QFETCH(int, result);
        QFETCH(QString, after);
        NavDoc d(navDocument({navLink("/A << /S /JavaScript /JS (1;) /N /Keep >>")}));
        QCOMPARE(VyEngineTest_RenameKey(d.action(), from.constData(), to.constData(), copy), result);
        // The marker is the value of S, which none of the rows rename, so the action is found
        // after every change.
        const QString action = savedDictAround(d.doc, QStringLiteral("/JavaScript"));
        QVERIFY2(action.contains(QRegularExpression(after)), qPrintable(action));
    }

    // Additional actions by trigger: create, remove, disable (set aside
    // under the backup key) and drop the backup.
    void additionalActions_data()
    {
        // As the rows show, 0 creates, 1 removes, 2 disables and 3 drops the backup.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("trigger");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("pattern"); // the saved AA dictionary must match
        QTest::newRow("disable enter") << 2 << 0 << 1 << "^(?!.*/E\\b).*/VY_PDF_BKP_E";
        // Disabling a trigger that has no action succeeds, but must not leave a backup entry
        // behind.
        QTest::newRow("disable an absent trigger") << 2 << 4 << 1 << "^(?!.*VY_PDF_BKP_Fo)";
        // Triggers 11 and 15 both use the key C, so either number moves the same entry to the same
        // backup key.
        QTest::newRow("disable page close (C)") << 2 << 11 << 1 << "/VY_PDF_BKP_C\\s*<<\\s*/S\\s*/Named";
        QTest::newRow("disable calculate (C)") << 2 << 15 << 1 << "/VY_PDF_BKP_C\\s*<<\\s*/S\\s*/Named";
        // Creating puts an empty dictionary in place of the JavaScript action that was there.
        QTest::newRow("create replaces") << 0 << 0 << 1 << "/E\\s*<<\\s*>>";
        QTest::newRow("create keystroke") << 0 << 12 << 1 << "/K\\s*<<\\s*>>";
        QTest::newRow("remove") << 1 << 0 << 1 << "^(?!.*/E\\b)";
        QTest::newRow("remove backup") << 3 << 0 << 1 << "^(?!.*VY_PDF_BKP_E)";
        // Numbers outside the range of triggers are refused and the existing entry stays.
        QTest::newRow("trigger 21") << 0 << 21 << 0 << "/E\\s*<<";
        QTest::newRow("trigger -1") << 2 << -1 << 0 << "/E\\s*<<";
    }
    void additionalActions()
    {
        QFETCH(int, operation);
        QFETCH(int, trigger);
        QFETCH(int, result);
        QFETCH(QString, pattern);
        NavDoc d(navDocument({navLink("/AA << /E << /S /JavaScript /JS (e) >> /C << /S /Named /N /NextPage >> "
                                      "/VY_PDF_BKP_E << /S /URI /URI (old) >> >>")}));
        void *link = d.linkAt(0);
        QCOMPARE(VyEngineTest_AdditionalAction(link, operation, trigger), result);
        const QString saved = QString::fromLatin1(saveBytes(d.doc, 0)).simplified();
        const int at = saved.indexOf(QStringLiteral("/AA"));
        QVERIFY(at >= 0);
        // The AA dictionary contains further dictionaries, so savedDictAround() could not return
        // it whole. The text up to the link's Rect is taken instead, which relies on Rect being
        // written after AA.
        const QString aa = saved.mid(at, saved.indexOf(QStringLiteral("/Rect"), at) - at);
        QVERIFY2(aa.contains(QRegularExpression(pattern)), qPrintable(aa));
        // Without an AA dictionary every operation fails.
        NavDoc plain(navDocument({navLink("/A << /S /URI /URI (x) >>")}));
        QCOMPARE(VyEngineTest_AdditionalAction(plain.linkAt(0), operation, trigger), 0);
    }
};

// The main function creates no GUI application, so the tests run without a display. The .moc file
// is included because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestEngineFormActions)
#include "tst_engine_form_actions.moc"
