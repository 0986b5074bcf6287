// Filling forms through the form environment: typing into text fields
// (caret, selection, MaxLen, Enter, Escape, Delete, undo), values written
// back at the end of the focus with a rebuilt look, check boxes and radios,
// combo and list choices, Tab order, actions handed to the host, and the
// form layer drawn by FPDF_FFLDraw (widgets left out of annotation renders
// while an environment exists, the highlight, the caret).
#include "FieldTestUtil.h"

#include "fpdf_formfill.h"
#include "vypdf_engine.h"
#include "vypdf_form.h"

#include <QtTest>

#include <cmath>

#include <QElapsedTimer>

namespace {

// The host's record with counters.
struct Host : FPDF_FORMFILLINFO
{
    Host()
    {
        FPDF_FORMFILLINFO &base = *this;
        base = FPDF_FORMFILLINFO();
        version = 2;
        FFI_Invalidate = [](FPDF_FORMFILLINFO *self, FPDF_PAGE, double, double, double, double) {
            ++static_cast<Host *>(self)->invalidated;
        };
        FFI_VyDoGoToAction = [](FPDF_FORMFILLINFO *self, FPDF_ACTION action) {
            static_cast<Host *>(self)->goTo << action;
        };
        FFI_DoURIAction = [](FPDF_FORMFILLINFO *self, FPDF_BYTESTRING uri) {
            static_cast<Host *>(self)->uris << QByteArray(uri);
        };
        FFI_OnFocusChange = [](FPDF_FORMFILLINFO *self, FPDF_ANNOTATION annot, int index) {
            static_cast<Host *>(self)->focusChanges << qMakePair(annot != nullptr, index);
        };
    }
    int invalidated = 0;
    // Whether an annotation came, and the page index, per focus change.
    QList<QPair<bool, int>> focusChanges;
    QList<FPDF_ACTION> goTo;
    QList<QByteArray> uris;
};

// A document with its first page open and a form environment on it.
struct Filled
{
    explicit Filled(FieldDoc &def) : open(def)
    {
        page = FPDF_LoadPage(open.doc(), 0);
        form = FPDFDOC_InitFormFillEnvironment(open.doc(), &host);
        FORM_OnAfterLoadPage(page, form);
    }
    ~Filled()
    {
        FORM_OnBeforeClosePage(page, form);
        FPDFDOC_ExitFormFillEnvironment(form);
        FPDF_ClosePage(page);
    }
    void click(double x, double y, int modifiers = 0)
    {
        FORM_OnLButtonDown(form, page, modifiers, x, y);
        FORM_OnLButtonUp(form, page, modifiers, x, y);
    }
    void type(const QString &text)
    {
        for (QChar c : text)
            FORM_OnChar(form, page, c.unicode(), 0);
    }
    QString focusedText()
    {
        const unsigned long n = FORM_GetFocusedText(form, page, nullptr, 0);
        QByteArray buf(int(n), '\0');
        FORM_GetFocusedText(form, page, buf.data(), n);
        return fromUtf16Buffer(buf);
    }
    QString selectedText()
    {
        const unsigned long n = FORM_GetSelectedText(form, page, nullptr, 0);
        QByteArray buf(int(n), '\0');
        FORM_GetSelectedText(form, page, buf.data(), n);
        return fromUtf16Buffer(buf);
    }
    QByteArray entry(const QByteArray &name, const char *path) { return open.entry(name, path); }

    Host host;
    OpenFieldDoc open;
    FPDF_PAGE page = nullptr;
    FPDF_FORMHANDLE form = nullptr;
};

const QByteArray kForm = "/DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
                         "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>";

// A text field at (10 150)-(110 170) with extra entries.
void textField(FieldDoc &d, const QByteArray &extra)
{
    d.widget("t", "/FT /Tx /T (t) /Rect [10 150 110 170] /F 4 /MK << /BG [1] >> " + extra);
    d.field("t");
    d.setAcroFormEntries(kForm);
}

// Key presses: "<" Left, ">" Right, "H" Home, "E" End, "D" Delete,
// "S" the next key with Shift, "A" Ctrl+A, "Z" Ctrl+Z; other characters
// are typed ("\b" Backspace, "\r" Enter, "\x1b" Escape).
void play(Filled &f, const QString &keys)
{
    int modifiers = 0;
    for (QChar c : keys) {
        const auto key = [&](int code, int extra = 0) {
            FORM_OnKeyDown(f.form, f.page, code, modifiers | extra);
            modifiers = 0;
        };
        switch (c.unicode()) {
        case '<':
            key(FWL_VKEY_Left);
            break;
        case '>':
            key(FWL_VKEY_Right);
            break;
        case 'H':
            key(FWL_VKEY_Home);
            break;
        case 'E':
            key(FWL_VKEY_End);
            break;
        case 'D':
            key(FWL_VKEY_Delete);
            break;
        case 'A':
            key(FWL_VKEY_A, FWL_EVENTFLAG_ControlKey);
            break;
        case 'Z':
            key(FWL_VKEY_Z, FWL_EVENTFLAG_ControlKey);
            break;
        case 'S':
            modifiers = FWL_EVENTFLAG_ShiftKey;
            break;
        default:
            FORM_OnChar(f.form, f.page, c.unicode(), 0);
        }
    }
}

// A 200 x 200 BGRA picture of the page (1 pixel per point).
struct Picture
{
    QByteArray bytes = QByteArray(200 * 200 * 4, char(0xFF));
    // Red, green, blue at a page point, as 0xRRGGBB.
    unsigned at(double x, double y) const
    {
        const int i = (int(200 - y) * 200 + int(x)) * 4;
        const auto c = [&](int k) { return unsigned(uchar(bytes[i + k])); };
        return c(2) << 16 | c(1) << 8 | c(0);
    }
    int gray(double x, double y) const
    {
        const unsigned rgb = at(x, y);
        return int(((rgb >> 16) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100);
    }
};

Picture render(FPDF_PAGE page, FPDF_FORMHANDLE form, int flags = FPDF_ANNOT)
{
    Picture p;
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(200, 200, FPDFBitmap_BGRA, p.bytes.data(), 800);
    FPDF_RenderPageBitmap(bitmap, page, 0, 0, 200, 200, 0, flags);
    if (form)
        FPDF_FFLDraw(form, bitmap, page, 0, 0, 200, 200, 0, flags);
    FPDFBitmap_Destroy(bitmap);
    return p;
}

Picture draw(Filled &f, bool formLayer)
{
    return render(f.page, formLayer ? f.form : nullptr);
}

// The page with its form layer recorded onto a display list and drawn
// from it (as the render threads draw it).
Picture drawRecorded(Filled &f)
{
    Picture p;
    VYPDF_DISPLAYLIST list = VyPDFPage_RecordDisplayList(f.page, FPDF_ANNOT);
    if (!list || !VyPDFDisplayList_AddFormLayer(list, f.form, f.page, FPDF_ANNOT)) {
        VyPDFDisplayList_Release(list);
        return Picture();
    }
    // A list holds one form layer.
    const bool second = VyPDFDisplayList_AddFormLayer(list, f.form, f.page, FPDF_ANNOT);
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(200, 200, FPDFBitmap_BGRA, p.bytes.data(), 800);
    VyPDFDisplayList_Render(list, bitmap, 0, 0, 200, 200, 0, 0, nullptr);
    FPDFBitmap_Destroy(bitmap);
    VyPDFDisplayList_Release(list);
    return second ? Picture() : p;
}

} // namespace

class TestEngineFiller : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void focusByPage_data();
    void focusByPage();
    void typing_data();
    void typing();
    void clipboard();
    void readOnly();
    void checkAndRadio();
    void choices();
    void comboListScrolls();
    void tabOrder();
    void actions();
    void drawing();
    void paintingOrder();
    void formOperations();
    void plainLookSubstitute();
    void corpus_data() { addCorpusRows(); }
    void corpus();
};

void TestEngineFiller::typing_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown"); // focused text before the focus ends
    QTest::addColumn<QByteArray>("value"); // V afterwards

    QTest::newRow("typed") << QByteArray() << "abc"
                           << "abc" << QByteArray("(abc)");
    QTest::newRow("backspace") << QByteArray() << "abc\b"
                               << "ab" << QByteArray("(ab)");
    QTest::newRow("delete at start") << QByteArray() << "abcHD"
                                     << "bc" << QByteArray("(bc)");
    QTest::newRow("delete at end") << QByteArray() << "abcD"
                                   << "abc" << QByteArray("(abc)");
    QTest::newRow("shift selection replaced") << QByteArray() << "abcS<S<X"
                                              << "aX" << QByteArray("(aX)");
    QTest::newRow("select all") << QByteArray("/V (old)") << "Anew"
                                << "new" << QByteArray("(new)");
    QTest::newRow("caret moves") << QByteArray() << "ac<b>d"
                                 << "abcd" << QByteArray("(abcd)");
    QTest::newRow("maxlen") << QByteArray("/MaxLen 3") << "abcdef"
                            << "abc" << QByteArray("(abc)");
    QTest::newRow("maxlen replaces selection") << QByteArray("/MaxLen 3") << "abcS<x"
                                               << "abx" << QByteArray("(abx)");
    QTest::newRow("comb") << QByteArray("/Ff 16777216 /MaxLen 2") << "abc"
                          << "ab" << QByteArray("(ab)");
    QTest::newRow("escape") << QByteArray("/V (old)") << "xy\x1b"
                            << "old" << QByteArray("(old)");
    QTest::newRow("undo") << QByteArray() << "abZ"
                          << "a" << QByteArray("(a)");
    QTest::newRow("enter on one line") << QByteArray() << "a\rb"
                                       << "ab" << QByteArray("(ab)");
    QTest::newRow("enter on many lines") << QByteArray("/Ff 4096") << "a\rb"
                                         << "a\rb" << QByteArray("(a\\rb)");
    // 100 pt wide at 10 pt: ten W fit; without DoNotScroll the text scrolls.
    QTest::newRow("do not scroll") << QByteArray("/Ff 8388608") << QString(12, 'W') << QString(10, 'W')
                                   << QByteArray("(WWWWWWWWWW)");
    QTest::newRow("scrolls") << QByteArray() << QString(12, 'W') << QString(12, 'W') << QByteArray("(WWWWWWWWWWWW)");
    QTest::newRow("password") << QByteArray("/Ff 8192") << "pw"
                              << "pw" << QByteArray("(pw)");
    QTest::newRow("unchanged") << QByteArray("/V (same)") << ""
                               << "same" << QByteArray("(same)");
    QTest::newRow("non latin") << QByteArray() << QString::fromUtf8("\xce\xa9") << QString::fromUtf8("\xce\xa9")
                               << QByteArray("<FEFF03A9>");
}

// A click focuses a text field whatever way its page is named: the host
// hears of the focus with the page, gets a repaint, and the caret and the
// typed text lie inside the field (a tall one centres them).
void TestEngineFiller::focusByPage_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("rect");
    QTest::newRow("no P") << QByteArray() << QByteArray("10 150 110 170");
    QTest::newRow("P") << QByteArray("/P %P0%") << QByteArray("10 150 110 170");
    QTest::newRow("P, tall") << QByteArray("/P %P0%") << QByteArray("10 100 110 160");
    // A P naming no page of the tree: the page listing the widget counts.
    QTest::newRow("P elsewhere") << QByteArray("/P << /Type /Page >>") << QByteArray("10 150 110 170");
}

void TestEngineFiller::focusByPage()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, rect);
    FieldDoc d;
    d.widget("t", "/FT /Tx /T (t) /F 4 /DA (/Helv 10 Tf 0 g) /MK << /BG [1] >> /Rect [" + rect + "] " + page);
    d.field("t");
    d.setAcroFormEntries(kForm);
    Filled f(d);
    const QList<double> r = [&] {
        QList<double> v;
        for (const QByteArray &n : rect.split(' '))
            v << n.toDouble();
        return v;
    }();
    const double midX = (r[0] + r[2]) / 2, midY = (r[1] + r[3]) / 2;
    QVERIFY(FORM_OnLButtonDown(f.form, f.page, 0, midX, midY));
    QVERIFY(FORM_OnLButtonUp(f.form, f.page, 0, midX, midY));
    QCOMPARE(f.host.focusChanges, (QList<QPair<bool, int>> {qMakePair(true, 0)}));
    QVERIFY(f.host.invalidated > 0);
    int index = -1;
    FPDF_ANNOTATION annot = nullptr;
    QVERIFY(FORM_GetFocusedAnnot(f.form, &index, &annot));
    QVERIFY(annot);
    QCOMPARE(index, 0);
    FPDFPage_CloseAnnot(annot);

    f.type("WW");
    QCOMPARE(f.focusedText(), QStringLiteral("WW"));
    // Dark pixels (text and caret) only inside the field, and around its
    // middle line.
    const Picture typed = draw(f, true);
    int inside = 0, outside = 0;
    double top = 0, bottom = 200;
    for (int x = 0; x < 200; ++x) {
        for (int y = 1; y < 200; ++y) {
            if (typed.gray(x + 0.5, y) >= 100)
                continue;
            if (x > r[0] && x < r[2] && y > r[1] && y < r[3]) {
                ++inside;
                top = std::max(top, double(y));
                bottom = std::min(bottom, double(y));
            } else {
                ++outside;
            }
        }
    }
    QVERIFY(inside > 20);
    QCOMPARE(outside, 0);
    QVERIFY2(std::fabs((top + bottom) / 2 - midY) < 4, qPrintable(QStringLiteral("%1 %2").arg(bottom).arg(top)));
}

void TestEngineFiller::typing()
{
    QFETCH(QByteArray, extra);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QByteArray, value);
    FieldDoc d;
    textField(d, extra);
    Filled f(d);
    QVERIFY(f.form);
    QVERIFY(FORM_OnLButtonDown(f.form, f.page, 0, 50, 160));
    FORM_OnLButtonUp(f.form, f.page, 0, 50, 160);
    const QByteArray before = f.entry("t", "V");
    play(f, keys);
    QCOMPARE(f.focusedText(), shown);
    if (!keys.contains('\r'))
        QCOMPARE(f.entry("t", "V"), before); // written only when the focus ends
    QVERIFY(FORM_ForceToKillFocus(f.form));
    QCOMPARE(f.entry("t", "V"), value);
    if (value != before)
        QVERIFY(refNumber(f.entry("t", "AP/N")) > 0);
    QVERIFY(f.host.invalidated > 0);
}

void TestEngineFiller::clipboard()
{
    FieldDoc d;
    textField(d, "/V (abc)");
    Filled f(d);
    f.click(50, 160);
    QCOMPARE(f.selectedText(), QString());
    QVERIFY(FORM_SelectAllText(f.form, f.page));
    QCOMPARE(f.selectedText(), QString("abc"));
    const ushort z[] = {'Z', 'Y', 0};
    FORM_ReplaceSelection(f.form, f.page, z);
    QCOMPARE(f.focusedText(), QString("ZY"));
    QVERIFY(FORM_CanUndo(f.form, f.page));
    QVERIFY(FORM_Undo(f.form, f.page));
    QCOMPARE(f.focusedText(), QString("abc"));
    QVERIFY(FORM_Redo(f.form, f.page));
    QCOMPARE(f.focusedText(), QString("ZY"));

    int index = -2;
    FPDF_ANNOTATION annot = nullptr;
    QVERIFY(FORM_GetFocusedAnnot(f.form, &index, &annot));
    QCOMPARE(index, 0);
    QVERIFY(annot);
    QCOMPARE(FPDFPage_GetAnnotIndex(f.page, annot), 0);
    FPDFPage_CloseAnnot(annot);
    // A click outside every field ends the focus and commits.
    QVERIFY(!FORM_OnLButtonDown(f.form, f.page, 0, 190, 10));
    QCOMPARE(f.entry("t", "V"), QByteArray("(ZY)"));
    QVERIFY(FORM_GetFocusedAnnot(f.form, &index, &annot));
    QCOMPARE(index, -1);
    QVERIFY(!annot);
}

void TestEngineFiller::readOnly()
{
    FieldDoc d;
    textField(d, "/V (fixed) /Ff 1");
    d.widget("sig", "/FT /Sig /T (sig) /Rect [10 10 60 40]");
    d.field("sig");
    Filled f(d);
    f.click(50, 160);
    f.type("x");
    int index = 0;
    FPDF_ANNOTATION annot = nullptr;
    QVERIFY(FORM_GetFocusedAnnot(f.form, &index, &annot));
    QVERIFY(!annot);
    f.click(30, 20);
    QVERIFY(FORM_GetFocusedAnnot(f.form, &index, &annot));
    QVERIFY(!annot);
    FORM_ForceToKillFocus(f.form);
    QCOMPARE(f.entry("t", "V"), QByteArray("(fixed)"));
}

void TestEngineFiller::checkAndRadio()
{
    FieldDoc d;
    d.widget("c", "/FT /Btn /T (c) /Rect [10 150 30 170] /AS /Off /AP << /N << /Yes %stream% /Off %stream% >> >>");
    d.field("c");
    d.object("r", "<< /FT /Btn /Ff 49152 /T (r) /Kids [%r1% %r2%] >>");
    d.widget("r1", "/Parent %r% /Rect [10 100 30 120] /AS /Off /AP << /N << /A %stream% /Off %stream% >> >>");
    d.widget("r2", "/Parent %r% /Rect [40 100 60 120] /AS /Off /AP << /N << /B %stream% /Off %stream% >> >>");
    d.field("r");
    d.setAcroFormEntries(kForm);
    Filled f(d);

    f.click(20, 160);
    QCOMPARE(f.entry("c", "V"), QByteArray("/Yes"));
    QCOMPARE(f.entry("c", "AS"), QByteArray("/Yes"));
    FORM_OnChar(f.form, f.page, ' ', 0); // the space bar toggles too
    QCOMPARE(f.entry("c", "V"), QByteArray("/Off"));
    QCOMPARE(f.entry("c", "AS"), QByteArray("/Off"));

    f.click(20, 110);
    QCOMPARE(f.entry("r", "V"), QByteArray("/A"));
    f.click(50, 110);
    QCOMPARE(f.entry("r", "V"), QByteArray("/B"));
    QCOMPARE(f.entry("r1", "AS"), QByteArray("/Off"));
    QCOMPARE(f.entry("r2", "AS"), QByteArray("/B"));
    f.click(50, 110); // a radio stays on
    QCOMPARE(f.entry("r2", "AS"), QByteArray("/B"));
    // Pressed on one widget and released on another: nothing changes.
    FORM_OnLButtonDown(f.form, f.page, 0, 20, 110);
    FORM_OnLButtonUp(f.form, f.page, 0, 50, 110);
    QCOMPARE(f.entry("r", "V"), QByteArray("/B"));
}

void TestEngineFiller::choices()
{
    FieldDoc d;
    d.widget("combo", "/FT /Ch /Ff 131072 /T (combo) /Rect [10 150 110 170] /Opt [[(e1) (One)] [(e2) (Two)] (Three)]");
    d.field("combo");
    d.widget("list", "/FT /Ch /Ff 2097152 /T (list) /Rect [10 40 110 100] /Opt [(a) (b) (c)]");
    d.field("list");
    d.setAcroFormEntries(kForm);
    Filled f(d);

    f.click(50, 160);
    QVERIFY(FORM_SetIndexSelected(f.form, f.page, 1, 1));
    QCOMPARE(f.entry("combo", "V"), QByteArray("(e2)"));
    QVERIFY(FORM_IsIndexSelected(f.form, f.page, 1));
    QVERIFY(!FORM_IsIndexSelected(f.form, f.page, 0));
    QCOMPARE(f.focusedText(), QString("Two"));
    FORM_OnKeyDown(f.form, f.page, FWL_VKEY_Down, 0);
    QCOMPARE(f.entry("combo", "V"), QByteArray("(Three)"));
    FORM_OnKeyDown(f.form, f.page, FWL_VKEY_Down, 0); // stays on the last
    QCOMPARE(f.entry("combo", "I"), QByteArray("[2]"));
    QVERIFY(!FORM_SetIndexSelected(f.form, f.page, 7, 1));

    // The list: a click on the first row, Ctrl+click adds the third.
    f.click(50, 95);
    QCOMPARE(f.entry("list", "V"), QByteArray("(a)"));
    const double third = 70; // rows of about 11.5 points from 99 down
    f.click(50, third, FWL_EVENTFLAG_ControlKey);
    QCOMPARE(f.entry("list", "V"), QByteArray("[(a)(c)]"));
    QCOMPARE(f.entry("list", "I"), QByteArray("[0 2]"));
    QVERIFY(FORM_SetIndexSelected(f.form, f.page, 0, 0));
    QCOMPARE(f.entry("list", "V"), QByteArray("(c)"));
}

// A combo of more options than its open list shows: the wheel over the
// open list scrolls it by rows, a click on its scroll bar by a page, and a
// click on a row picks the option shown there.
void TestEngineFiller::comboListScrolls()
{
    QByteArray options;
    for (int i = 0; i < 28; ++i)
        options += "(o" + QByteArray::number(i) + ") ";
    FieldDoc d;
    d.widget("combo", "/FT /Ch /Ff 131072 /T (combo) /Rect [10 175 110 195] /Opt [" + options + "]");
    d.field("combo");
    d.setAcroFormEntries(kForm);
    Filled f(d);
    const FS_POINTF inList {50, 150};
    QVERIFY(!FORM_OnMouseWheel(f.form, f.page, 0, &inList, 0, -1)); // not open yet
    f.click(50, 185);
    QVERIFY(FORM_OnMouseWheel(f.form, f.page, 0, &inList, 0, -3));
    f.click(50, 170); // the first row shown
    QCOMPARE(f.entry("combo", "V"), QByteArray("(o3)"));
    // Opened again, it starts at the chosen option; wheel up stops at the top.
    f.click(50, 185);
    QVERIFY(FORM_OnMouseWheel(f.form, f.page, 0, &inList, 0, 5));
    f.click(50, 170);
    QCOMPARE(f.entry("combo", "V"), QByteArray("(o0)"));
    // A click on the bar below the thumb turns a page down: the list stays
    // open and its first row is then the eleventh option.
    f.click(50, 185);
    f.click(108, 80);
    f.click(50, 170);
    QCOMPARE(f.entry("combo", "V"), QByteArray("(o10)"));
}

void TestEngineFiller::tabOrder()
{
    FieldDoc d;
    d.widget("a", "/FT /Tx /T (a) /Rect [10 150 110 170]");
    d.widget("ro", "/FT /Tx /T (ro) /Ff 1 /Rect [10 120 110 140]");
    d.widget("b", "/FT /Tx /T (b) /Rect [10 90 110 110]");
    d.widget("h", "/FT /Tx /T (h) /F 2 /Rect [10 60 110 80]");
    d.field("a");
    d.field("ro");
    d.field("b");
    d.field("h");
    d.setAcroFormEntries(kForm);
    Filled f(d);
    const auto focused = [&] {
        int index = 0;
        FPDF_ANNOTATION annot = nullptr;
        FORM_GetFocusedAnnot(f.form, &index, &annot);
        const int at = annot ? FPDFPage_GetAnnotIndex(f.page, annot) : -1;
        FPDFPage_CloseAnnot(annot);
        return at;
    };
    f.click(50, 160);
    QCOMPARE(focused(), 0);
    f.type("1");
    QVERIFY(FORM_OnKeyDown(f.form, f.page, FWL_VKEY_Tab, 0));
    QCOMPARE(focused(), 2); // read-only fields are passed over
    QCOMPARE(f.entry("a", "V"), QByteArray("(1)"));
    FORM_OnKeyDown(f.form, f.page, FWL_VKEY_Tab, 0);
    QCOMPARE(focused(), 0); // hidden ones too, and the order wraps
    FORM_OnKeyDown(f.form, f.page, FWL_VKEY_Tab, FWL_EVENTFLAG_ShiftKey);
    QCOMPARE(focused(), 2);
}

void TestEngineFiller::actions()
{
    FieldDoc d;
    d.object("go", "<< /S /GoTo /D [0 /Fit] /Next %uri% >>");
    d.object("uri", "<< /S /URI /URI (https://example.org/) /Next [%go% %uri%] >>");
    d.widget("b", "/FT /Btn /Ff 65536 /T (b) /Rect [10 150 110 170] /A %go%");
    d.field("b");
    d.setAcroFormEntries(kForm);
    Filled f(d);
    f.click(50, 160);
    // Each action of the chain once, the loop cut; the page stays.
    QCOMPARE(f.host.goTo.size(), 1);
    QCOMPARE(f.host.uris, QList<QByteArray>({"https://example.org/"}));
    QVERIFY(f.host.goTo.first());

    // Without the member nothing happens.
    f.host.FFI_VyDoGoToAction = nullptr;
    f.click(50, 160);
    QCOMPARE(f.host.goTo.size(), 1);
}

void TestEngineFiller::drawing()
{
    FieldDoc d;
    // A widget whose appearance fills it green.
    d.stream("green", "0 1 0 rg 0 0 100 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 100 20]");
    d.widget("g", "/FT /Tx /T (g) /Rect [10 150 110 170] /AP << /N %green% >> /MK << /BG [1] /BC [0] >>");
    d.field("g");
    d.setAcroFormEntries(kForm);
    FieldDoc plain = d;
    {
        // Without an environment the annotation pass draws the widget.
        OpenPage p(plain.build());
        QCOMPARE(render(p.page, nullptr).at(60, 160), 0x00FF00u);
    }
    Filled f(d);
    // With an environment, only the form layer draws widgets; a display
    // list with the form layer recorded draws the same pixels.
    QCOMPARE(draw(f, false).at(60, 160), 0xFFFFFFu);
    QCOMPARE(draw(f, true).at(60, 160), 0x00FF00u);
    QCOMPARE(drawRecorded(f).bytes, draw(f, true).bytes);

    FPDF_SetFormFieldHighlightColor(f.form, 0, 0x0000FF);
    FPDF_SetFormFieldHighlightAlpha(f.form, 255);
    QCOMPARE(draw(f, true).at(60, 160), 0x0000FFu);
    QCOMPARE(drawRecorded(f).bytes, draw(f, true).bytes);
    FPDF_RemoveFormFieldHighlight(f.form);
    QCOMPARE(draw(f, true).at(60, 160), 0x00FF00u);

    // Focused: the editing window (white) with the caret, not the green
    // appearance.
    f.click(60, 160);
    const Picture focused = draw(f, true);
    QCOMPARE(focused.at(60, 160), 0xFFFFFFu);
    int dark = 0;
    for (int x = 11; x < 110; ++x)
        dark += focused.gray(x, 160) < 100;
    QVERIFY(dark >= 1 && dark <= 3);
    f.type("W");
    const Picture typed = draw(f, true);
    QCOMPARE(drawRecorded(f).bytes, typed.bytes);
    int darker = 0;
    for (int x = 11; x < 110; ++x)
        for (int y = 152; y < 169; ++y)
            darker += typed.gray(x, y) < 100;
    QVERIFY(darker > dark * 10);
    QCOMPARE(FPDFPage_HasFormFieldAtPoint(f.form, f.page, 60, 160), FPDF_FORMFIELD_TEXTFIELD);
    QCOMPARE(FPDFPage_HasFormFieldAtPoint(f.form, f.page, 190, 10), -1);
    QCOMPARE(FPDFPage_FormFieldZOrderAtPoint(f.form, f.page, 60, 160), 0);
}

void TestEngineFiller::paintingOrder()
{
    // Two widgets (green), each overlapped by a comment (blue), one listed
    // before its widget and one after it. The form fields are painted
    // last whether the annotation pass draws them or a form environment
    // does: the page looks the same both ways, green over blue.
    FieldDoc d;
    d.stream("green", "0 1 0 rg 0 0 100 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 100 20]");
    d.stream("blue", "0 0 1 rg 0 0 40 60 re f", "/Type /XObject /Subtype /Form /BBox [0 0 40 60]");
    d.annotation("before", "/Subtype /Square /Rect [40 130 80 190] /F 4 /AP << /N %blue% >>");
    d.widget("first", "/FT /Tx /T (first) /Rect [10 150 110 170] /F 4 /AP << /N %green% >>");
    d.widget("second", "/FT /Tx /T (second) /Rect [10 50 110 70] /F 4 /AP << /N %green% >>");
    d.annotation("after", "/Subtype /Square /Rect [40 30 80 90] /F 4 /AP << /N %blue% >>");
    d.field("first");
    d.field("second");
    d.setAcroFormEntries(kForm);
    FieldDoc plain = d;
    Picture alone;
    {
        OpenPage p(plain.build());
        alone = render(p.page, nullptr);
    }
    Filled f(d);
    const Picture withForm = draw(f, true);
    for (double y : {160.0, 60.0}) {
        QCOMPARE(alone.at(60, y), 0x00FF00u);
        QCOMPARE(alone.at(60, y + 25), 0x0000FFu);
    }
    QVERIFY(alone.bytes == withForm.bytes);
    QVERIFY(drawRecorded(f).bytes == withForm.bytes);
}

void TestEngineFiller::formOperations()
{
    FieldDoc d;
    d.object("go", "<< /S /GoTo /D [0 /Fit] >>");
    d.widget("name", "/FT /Tx /T (name) /Ff 2 /V () /DV (dflt) /Rect [10 150 110 170] /AA << /PO %go% >>");
    d.widget("c",
             "/FT /Btn /T (c) /V /Yes /AS /Yes /Rect [10 100 30 120] /AP << /N << /Yes %stream% /Off %stream% >> >>");
    d.field("name");
    d.field("c");
    d.setAcroFormEntries(kForm);
    Filled f(d);
    VYPDF_ANNOTDICT name = f.open.widget("name");
    VYPDF_ANNOTDICT check = f.open.widget("c");

    VyPDFForm_DoWidgetPageAAction(f.form, name, 4); // no such trigger
    VyPDFForm_DoWidgetPageAAction(f.form, name, 1); // no PC action
    QCOMPARE(f.host.goTo.size(), 0);
    VyPDFForm_DoWidgetPageAAction(f.form, name, 0);
    QCOMPARE(f.host.goTo.size(), 1);

    // A required text field with V () fails the check; a check box never counts.
    QCOMPARE(VyPDFForm_CheckRequiredFields(f.form), 0);
    QCOMPARE(VyPDFForm_CheckRequiredFieldsOf(f.form, 1, 0, &check, 1), 1);
    QCOMPARE(VyPDFForm_CheckRequiredFieldsOf(f.form, 1, 1, &check, 1), 0);
    QCOMPARE(VyPDFForm_CheckRequiredFieldsOf(f.form, 1, 0, nullptr, 1), 0);

    const auto fdf = [&](int useList, int exclude, VYPDF_ANNOTDICT *list, int count) {
        const unsigned long n = VyPDFForm_ExportFDFFields(f.form, nullptr, 0, useList, exclude, list, count);
        QByteArray buf(int(n), '\0');
        VyPDFForm_ExportFDFFields(f.form, buf.data(), n, useList, exclude, list, count);
        buf.chop(1);
        return buf;
    };
    const QByteArray all = fdf(0, 0, nullptr, 0);
    QVERIFY(all.startsWith("%FDF-1.2"));
    QVERIFY(all.contains("/T <6E616D65> /V ()"));
    QVERIFY(all.contains("/T <63> /V /Yes"));
    QCOMPARE(VyPDFForm_ExportFDF(f.form, nullptr, 0), static_cast<unsigned long>(all.size() + 1));
    const QByteArray onlyCheck = fdf(1, 0, &check, 1);
    QVERIFY(onlyCheck.contains("/V /Yes") && !onlyCheck.contains("6E616D65"));

    // Resetting one field leaves the other.
    QCOMPARE(VyPDFForm_ResetFields(f.form, 1, 0, &name, 1), 1);
    QCOMPARE(f.entry("name", "V"), QByteArray("(dflt)"));
    QCOMPARE(f.entry("c", "AS"), QByteArray("/Yes"));
    QCOMPARE(VyPDFForm_CheckRequiredFields(f.form), 1);
    QCOMPARE(VyPDFForm_ResetAllFields(f.form), 1);
    QCOMPARE(f.entry("c", "V"), QByteArray("<none>"));
    QCOMPARE(f.entry("c", "AS"), QByteArray("/Off"));
    QCOMPARE(VyPDFForm_ResetAllFields(nullptr), 0);
}

// A plain appearance made for NeedAppearances shows characters its font
// lacks in the substitute font instead of dropping them.
void TestEngineFiller::plainLookSubstitute()
{
    FieldDoc d;
    d.widget("t", "/FT /Tx /T (t) /Rect [10 150 110 170] /V <FEFF03A903A9> /DA (/Helv 10 Tf 0 g)");
    d.field("t");
    d.setAcroFormEntries(kForm + " /NeedAppearances true");
    OpenFieldDoc open(d);
    FPDF_PAGE page = FPDF_LoadPage(open.doc(), 0);
    const Picture drawn = render(page, nullptr);
    FPDF_ClosePage(page);
    QVERIFY(refNumber(open.entry("t", "AP/N/Resources/Font/VyPDF_Fo_Sub")) > 0);
    int ink = 0;
    for (int x = 11; x < 110; ++x)
        for (int y = 152; y < 169; ++y)
            ink += drawn.gray(x, y) < 100;
    QVERIFY(ink > 20);
}

QTEST_GUILESS_MAIN(TestEngineFiller)
// Real forms: a click, "x", Tab and Escape on each widget (of the first
// 20 pages, 200 widgets a page) neither crash nor hang, and a file takes
// less than 10 s.
void TestEngineFiller::corpus()
{
    QFETCH(QString, path);
    DocPtr doc = openAcroForm(path);
    if (!doc)
        return;
    QElapsedTimer clock;
    clock.start();
    Host host;
    FPDF_FORMHANDLE form = FPDFDOC_InitFormFillEnvironment(doc.get(), &host);
    QVERIFY(form);
    pokeEveryWidget(doc.get(), form);
    FPDFDOC_ExitFormFillEnvironment(form);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

#include "tst_engine_filler.moc"
