// The form environment's handle and its generator: radii, widths and
// styles read from BS and Border, the square of check boxes and radios,
// the combo button with and without the UI style, comb fields, which
// states remain after a reset, refreshing fields by look, and characters
// the DA font lacks; the styled and plain look of every kind as MuPDF,
// poppler and qpdf read it; on the corpus, resetting every widget and
// generating the text, combo and list appearances.
#include "FieldTestUtil.h"
#include "VyInkBounds.h"
#include "VyPeerProgram.h"

#include "fpdf_edit.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray streamOf(FPDF_DOCUMENT doc, const QByteArray &ref)
{
    const int num = refNumber(ref);
    const unsigned long n = VyEngineTest_GetStreamData(doc, unsigned(num), nullptr, 0);
    QByteArray buf(int(n), '\0');
    if (n)
        VyEngineTest_GetStreamData(doc, unsigned(num), buf.data(), n);
    return buf;
}

// A form handle that ends with its scope.
struct Form
{
    explicit Form(FPDF_DOCUMENT doc)
    {
        FPDF_FORMFILLINFO info {};
        info.version = 1;
        handle = FPDFDOC_InitFormFillEnvironment(doc, &info);
    }
    ~Form() { FPDFDOC_ExitFormFillEnvironment(handle); }
    FPDF_FORMHANDLE handle = nullptr;
};

const QByteArray kHelv = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

} // namespace

class TestEngineFormFill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void handle();
    void reset_data();
    void reset();
    void checkSquare_data();
    void checkSquare();
    void refresh();
    void lengthLimit_data();
    void lengthLimit();
    void substituteFont();
    void windows_data();
    void windows();
    void peers_data();
    void peers();
    void corpus_data() { addCorpusRows(); }
    void corpus();
    void corpusGenerator_data() { addCorpusRows(); }
    void corpusGenerator();
};

void TestEngineFormFill::handle()
{
    FPDF_FORMFILLINFO info {};
    info.version = 1;
    QVERIFY(!FPDFDOC_InitFormFillEnvironment(nullptr, &info));
    FieldDoc d;
    d.widget("w", "/FT /Tx /T (w) /Rect [0 0 10 10]");
    d.field("w");
    OpenFieldDoc o(d);
    QVERIFY(!FPDFDOC_InitFormFillEnvironment(o.doc(), nullptr));
    Form form(o.doc());
    QVERIFY(form.handle);
    QCOMPARE(VyPDFForm_ResetWidgetAppearance(nullptr, o.widget("w")), 0);
    QCOMPARE(VyPDFForm_ResetWidgetAppearance(form.handle, nullptr), 0);
    QCOMPARE(VyPDFForm_ResetWidgetAppearance(form.handle, o.widget("w")), 1);
    FPDFDOC_ExitFormFillEnvironment(nullptr);
}

void TestEngineFormFill::reset_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QByteArray>("contains");
    QTest::addColumn<QByteArray>("lacks");
    QTest::addColumn<bool>("directFont");
    const QByteArray colours = "/MK << /BC [0 0 1] /BG [1 1 0] >> ";
    // Border [30 30 1] on 20 x 10: the fill clamps the radii to 10 and 5,
    // the stroke (inside by half the width) to 9.5 and 4.5.
    QTest::newRow("clamped radii") << "/FT /Tx /Rect [0 0 20 10] /Border [30 30 1] " + colours
                                   << QByteArray("1 1 0 rg\n10 10 m 15 10 20 7.5 20 5 c ") << QByteArray() << false;
    QTest::newRow("clamped stroke") << "/FT /Tx /Rect [0 0 20 10] /Border [30 30 1] " + colours
                                    << QByteArray("0 0 1 RG\n1 w 10 9.5 m 14.75 9.5 19.5 7.25 19.5 5 c ")
                                    << QByteArray() << false;
    // BS wins over Border: width 2, no rounding.
    QTest::newRow("BS over Border") << "/FT /Tx /Rect [0 0 20 10] /BS << /W 2 >> /Border [4 4 1] " + colours
                                    << QByteArray("0 0 1 rg\n0 0 20 10 re\n2 2 16 6 re\nf*\n") << QByteArray(" c h ")
                                    << false;
    QTest::newRow("Border radii") << "/FT /Tx /Rect [0 0 20 10] /Border [4 4 1] " + colours
                                  << QByteArray("1 w 15.5 9.5 m") << QByteArray("f*") << false;
    QTest::newRow("dashed") << "/FT /Tx /Rect [0 0 20 10] /BS << /S /D /W 1 >> " + colours
                            << QByteArray("0 0 1 RG\n1 w[3 3 ] 0 d\n0.5 0.5 m\n") << QByteArray() << false;
    // The combo button: half the height wide; UI style: white outer face
    // and the inner face 2 widths in.
    QTest::newRow("combo button") << "/FT /Ch /Ff 131072 /Rect [0 0 100 20] /BS << /W 1 >> " + colours
                                  << QByteArray("q\n0.847059 0.878431 0.905882 rg\n90 0 10 20 re f\nQ\n")
                                  << QByteArray("92 2 6 16 re f") << false;
    QTest::newRow("combo UI style") << "/FT /Ch /Ff 131072 /VYPDF_UIStyle 1 /Rect [0 0 100 20] /BS << /W 1 >> "
                                               + colours
                                    << QByteArray("q\n1 1 1 rg\n90 0 10 20 re f\n0.847059 0.878431 0.905882 rg\n92 2 6 "
                                                  "16 re f\nQ\nq\nq\n0 0 1 rg\n90 0 10 20 re\n91 1 8 18 re\nf*\nQ\nQ\n")
                                    << QByteArray() << false;
    QTest::newRow("combo UI style as real")
            << "/FT /Ch /Ff 131072 /VYPDF_UIStyle 1.0 /Rect [0 0 100 20] " + colours
            << QByteArray("0.847059 0.878431 0.905882 rg\n90 0 10 20 re f") << QByteArray("1 1 1 rg") << false;
    QTest::newRow("combo without border") << "/FT /Ch /Ff 131072 /Rect [0 0 100 20] /BS << /W 0 >> " + colours
                                          << QByteArray("Q\nq\nQ\nq\n0 g\n\n") << QByteArray() << false;
    QTest::newRow("comb with password") << "/FT /Tx /Ff 16785408 /MaxLen 5 /V (abcdefg) /Rect [0 0 100 20] " + colours
                                        << QByteArray("(*****) Tj") << QByteArray(" 0 J 0 j") << false;
    QTest::newRow("comb") << "/FT /Tx /Ff 16777216 /MaxLen 4 /V (ab) /Rect [0 0 100 20] " + colours
                          << QByteArray("q\n1 w\n0 0 1 RG\n 0 J 0 j\n25.5 1 m\n25.5 19 l S\n") << QByteArray() << false;
    QTest::newRow("selected row") << "/FT /Ch /Opt [(a) (b)] /I [1] /Rect [0 0 100 40] " + colours
                                  << QByteArray("0.192157 0.266667 0.439216 rg\n") << QByteArray() << false;
    // Push buttons: the MK icon (a 10 x 10 form) drawn by TP and fitted by
    // IF; a caption-only layout draws no icon.
    const QByteArray button = "/FT /Btn /Ff 65536 /Rect [0 0 40 20] /BS << /W 0 >> ";
    QTest::newRow("icon only") << button + "/MK << /I %icon% /TP 1 >>" << QByteArray("/ImgA Do\n") << QByteArray("Tj")
                               << false;
    QTest::newRow("icon, fit always") << button + "/MK << /I %icon% /TP 1 /IF << /S /A >> >>"
                                      << QByteArray("4 0 0 2 0 0 cm\n") << QByteArray() << false;
    QTest::newRow("icon, never scaled") << button + "/MK << /I %icon% /TP 1 /IF << /SW /N /A [0 0] >> >>"
                                        << QByteArray("1 0 0 1 0 0 cm\n") << QByteArray() << false;
    QTest::newRow("caption only") << button + "/MK << /I %icon% /CA (Go) /TP 0 >>" << QByteArray("(Go) Tj")
                                  << QByteArray(" Do\n") << false;
    QTest::newRow("icon above caption") << button + "/MK << /I %icon% /CA (Go) /TP 2 >>" << QByteArray("(Go) Tj")
                                        << QByteArray() << false;
    // A DR font given as a dictionary, not a reference: the stream still
    // names it in its resources.
    QTest::newRow("DR font written directly") << QByteArray("/FT /Tx /V (x) /Rect [0 0 100 20]")
                                              << QByteArray("/Helv 12 Tf\n(x) Tj") << QByteArray() << true;
}

void TestEngineFormFill::reset()
{
    QFETCH(QByteArray, entries);
    QFETCH(QByteArray, contains);
    QFETCH(QByteArray, lacks);
    QFETCH(bool, directFont);
    FieldDoc d;
    d.object("helv", kHelv);
    d.stream("icon", "0 g 0 0 10 10 re f", "/Type /XObject /Subtype /Form /BBox [0 0 10 10]");
    d.widget("w", "/T (w) /DA (/Helv 0 Tf 0 g) " + entries + " /AP << /N %stream% /D %stream% /R %stream% >>");
    d.field("w");
    d.setAcroFormEntries("/DR << /Font << /Helv " + (directFont ? kHelv : QByteArray("%helv%")) + " >> >>");
    OpenFieldDoc o(d);
    Form form(o.doc());
    QCOMPARE(VyPDFForm_ResetWidgetAppearance(form.handle, o.widget("w")), 1);
    const QByteArray content = streamOf(o.doc(), o.entry("w", "AP/N"));
    QVERIFY2(content.contains(contains), content.constData());
    if (!lacks.isEmpty())
        QVERIFY2(!content.contains(lacks), content.constData());
    // Text, combo and list boxes keep only N; the stream there is reused.
    if (!entries.startsWith("/FT /Btn")) {
        QCOMPARE(o.entry("w", "AP/D"), QByteArray("<none>"));
        QCOMPARE(o.entry("w", "AP/R"), QByteArray("<none>"));
        QCOMPARE(o.entry("w", "AP/N"), d.ref("stream"));
    }
    if (directFont)
        QCOMPARE(o.entry("w", "AP/N/Resources/Font/Helv/BaseFont"), QByteArray("/Helvetica"));
}

void TestEngineFormFill::checkSquare_data()
{
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("wide") << QByteArray("[0 0 40 20]") << QByteArray("0 0 20 20 re\n1 1 18 18 re\nf*");
    QTest::newRow("tall") << QByteArray("[0 0 20 40]") << QByteArray("0 10 20 20 re\n1 11 18 18 re\nf*");
}

void TestEngineFormFill::checkSquare()
{
    QFETCH(QByteArray, rect);
    QFETCH(QByteArray, frame);
    FieldDoc d;
    d.object("grp", "<< /FT /Btn /T (g) /Kids [%k%] /V /Yes >>");
    d.widget("k", "/Parent %grp% /Rect " + rect
                          + " /MK << /BC [0] /BG [1] >> /AP << /N << /Yes %stream% >> /R << /Yes "
                            "%stream% >> >>");
    d.field("grp");
    OpenFieldDoc o(d);
    Form form(o.doc());
    QCOMPARE(VyPDFForm_ResetWidgetAppearance(form.handle, o.widget("k")), 1);
    const QByteArray on = streamOf(o.doc(), o.entry("k", "AP/N/Yes"));
    const QByteArray off = streamOf(o.doc(), o.entry("k", "AP/N/Off"));
    QVERIFY2(on.contains(frame), on.constData());
    QVERIFY2(off.contains(frame), off.constData());
    QVERIFY(on.size() > off.size()); // the check mark
    QVERIFY(o.entry("k", "AP/D/Yes") != "<none>");
    QCOMPARE(o.entry("k", "AP/R"), QByteArray("<none>"));
    QCOMPARE(o.entry("k", "AS"), QByteArray("/Off"));
}

void TestEngineFormFill::refresh()
{
    FieldDoc d;
    d.object("helv", kHelv);
    d.widget("pb", "/FT /Btn /Ff 65536 /T (pb) /Rect [0 0 50 20] /AP << /N %stream% >>");
    d.widget("plain", "/FT /Btn /Ff 65536 /T (plain) /VYPDF_UIStyle 0 /Rect [0 30 50 50] /MK << /CA (Go) >>");
    d.object("combo", "<< /FT /Ch /Ff 131072 /T (combo) /Kids [%c1% %c2%] /Opt [(x)] /V (x) /DA (/Helv 0 Tf 0 g) >>");
    d.widget("c1", "/Parent %combo% /Rect [0 60 50 80]");
    d.widget("c2", "/Parent %combo% /Rect [60 60 110 80]");
    d.widget("sig", "/FT /Sig /T (sig) /Rect [0 90 50 110]");
    d.field("pb");
    d.field("plain");
    d.field("combo");
    d.field("sig");
    d.setAcroFormEntries("/DR << /Font << /Helv %helv% >> >>");
    OpenFieldDoc o(d);
    Form form(o.doc());
    // No look key: the engine's look stays, nothing done.
    QCOMPARE(VyPDFField_RefreshAppearance(form.handle, o.widget("pb")), 1);
    QCOMPARE(o.entry("pb", "AP/N"), d.ref("stream"));
    QVERIFY(streamOf(o.doc(), d.ref("stream")).isEmpty());
    QCOMPARE(VyPDFField_RefreshAppearance(form.handle, o.widget("plain")), 1);
    QVERIFY(streamOf(o.doc(), o.entry("plain", "AP/N")).contains("(Go) Tj"));
    // A combo box: every widget of its field.
    QCOMPARE(VyPDFField_RefreshAppearance(form.handle, o.widget("c1")), 1);
    QVERIFY(streamOf(o.doc(), o.entry("c2", "AP/N")).contains("(x) Tj"));
    QCOMPARE(VyPDFField_RefreshAppearance(form.handle, o.widget("sig")), 0);
    QCOMPARE(VyPDFField_RefreshAppearance(nullptr, o.widget("c1")), 0);
}

void TestEngineFormFill::lengthLimit_data()
{
    QTest::addColumn<QByteArray>("parent");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("shown");
    // Fields that share a parent (as the subforms of a tax form): a
    // sibling's limit is the sibling's.
    QTest::newRow("sibling field") << QByteArray("/T (page)") << QByteArray("/T (name) /V (Jane Q)")
                                   << QByteArray("/T (state) /MaxLen 2") << QByteArray("(Jane Q) Tj");
    QTest::newRow("own limit") << QByteArray("/T (page)") << QByteArray("/T (name) /MaxLen 2 /V (Jane Q)")
                               << QByteArray("/T (state)") << QByteArray("(Ja) Tj");
    QTest::newRow("inherited from the parent")
            << QByteArray("/T (page) /MaxLen 3") << QByteArray("/T (name) /V (Jane Q)") << QByteArray("/T (state)")
            << QByteArray("(Jan) Tj");
    // Two widgets of one field: the limit one of them carries is the
    // field's.
    QTest::newRow("other widget of the field")
            << QByteArray("/T (name) /V (Jane Q)") << QByteArray() << QByteArray("/MaxLen 2") << QByteArray("(Ja) Tj");
}

// The length limit of a text field cuts the value its appearance shows.
void TestEngineFormFill::lengthLimit()
{
    QFETCH(QByteArray, parent);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, shown);
    FieldDoc d;
    d.object("helv", kHelv);
    d.object("grp", "<< /FT /Tx " + parent + " /Kids [%a% %b%] /DA (/Helv 10 Tf 0 g) >>");
    d.widget("a", "/Parent %grp% /Rect [0 0 150 20] " + first);
    d.widget("b", "/Parent %grp% /Rect [0 30 150 50] " + second);
    d.field("grp");
    d.setAcroFormEntries("/DR << /Font << /Helv %helv% >> >>");
    OpenFieldDoc o(d);
    Form form(o.doc());
    QCOMPARE(VyPDFForm_ResetWidgetAppearance(form.handle, o.widget("a")), 1);
    const QByteArray content = streamOf(o.doc(), o.entry("a", "AP/N"));
    QVERIFY2(content.contains(shown), content.constData());
}

void TestEngineFormFill::substituteFont()
{
    // A character the DA font lacks comes from a substitute font in the
    // resources, never dropped.
    FieldDoc d;
    d.object("helv", kHelv);
    d.widget("tx", "/FT /Tx /T (tx) /Rect [0 0 100 20] /DA (/Helv 10 Tf 0 g) /V <FEFF0041 03A9>");
    d.field("tx");
    d.setAcroFormEntries("/DR << /Font << /Helv %helv% >> >>");
    OpenFieldDoc o(d);
    Form form(o.doc());
    QCOMPARE(VyPDFForm_ResetWidgetAppearance(form.handle, o.widget("tx")), 1);
    const QByteArray content = streamOf(o.doc(), o.entry("tx", "AP/N"));
    if (!QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")))
        QSKIP("no substitute font installed");
    QVERIFY2(content.contains("/Helv 10 Tf\n(A) Tj\n/VyPDF_Fo_Sub 10 Tf\n"), content.constData());
    QVERIFY(o.entry("tx", "AP/N/Resources/Font/VyPDF_Fo_Sub") != "<none>");
}

void TestEngineFormFill::corpus()
{
    QFETCH(QString, path);
    if (!QFileInfo::exists(QStringLiteral(VY_CORPUS_DIR)))
        QSKIP("the shared corpus is not present");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    DocPtr doc(loadBytes(file.readAll()));
    if (!doc || FPDF_GetFormType(doc.get()) != 1)
        return;
    Form form(doc.get());
    QVector<VYPDF_ANNOTDICT> widgets(VyPDFField_GetAllWidgets(doc.get(), nullptr, 0));
    VyPDFField_GetAllWidgets(doc.get(), widgets.data(), unsigned(widgets.size()));
    QStringList values;
    for (VYPDF_ANNOTDICT w : widgets) {
        VyPDFForm_ResetWidgetAppearance(form.handle, w);
        if (VyPDFField_GetType(w) == 6)
            values << readText([&](void *b, unsigned long n) { return VyPDFField_GetValue(w, b, n); });
    }
    QVERIFY(!saveBytes(doc.get(), 0).isEmpty());
    // These show their values inside their widgets.
    static const QStringList shown = {"pdfjs/issue12750.pdf", "pdfjs/bug1844583.pdf", "pdfjs/bug2055455.pdf"};
    for (const QString &name : shown) {
        if (!path.endsWith(name))
            continue;
        for (VYPDF_ANNOTDICT w : widgets) {
            const QString value = readText([&](void *b, unsigned long n) { return VyPDFField_GetValue(w, b, n); });
            if (value.isEmpty())
                continue;
            const QByteArray content = streamOf(doc.get(), entryOfHandle(doc.get(), w, "AP/N"));
            // Comb fields show a character per cell.
            for (const QChar c : value)
                QVERIFY2(content.contains(QByteArray(1, char(c.unicode()))), content.constData());
            QVERIFY(content.contains(" Tj"));
        }
    }
}

void TestEngineFormFill::corpusGenerator()
{
    // The generator run straight on every text, combo and list widget,
    // whatever NeedAppearances says: no crash, no hang, a file that saves.
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    DocPtr doc(loadBytes(file.readAll()));
    if (!doc || FPDF_GetFormType(doc.get()) != 1)
        return;
    QVector<VYPDF_ANNOTDICT> widgets(VyPDFField_GetAllWidgets(doc.get(), nullptr, 0));
    VyPDFField_GetAllWidgets(doc.get(), widgets.data(), unsigned(widgets.size()));
    QElapsedTimer timer;
    timer.start();
    int generated = 0;
    for (VYPDF_ANNOTDICT w : widgets) {
        const int kind = VyPDFField_GetType(w);
        if (kind != VyPDFFieldType_ComboBox && kind != VyPDFFieldType_ListBox && kind != VyPDFFieldType_TextField)
            continue;
        const int result = VyEngineTest_GenerateFormAP(doc.get(), w);
        QVERIFY2(result >= 0, qPrintable(QStringLiteral("widget %1 failed").arg(handleNumber(w))));
        generated += result;
        // A time limit for the whole file: a hang shows as a failure here
        // or as the test's time-out.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    }
    if (generated)
        QVERIFY(!saveBytes(doc.get(), 0).isEmpty());
}

// ---- The filler's windows, painted ----------------------------------------

namespace {

struct Rgb
{
    int r = 0, g = 0, b = 0;
};

// A painted canvas of the windows at 4 pixels per point.
struct Canvas
{
    static constexpr float kScale = 4;
    int width = 0, height = 0;
    QByteArray pixels;
    Rgb at(float x, float yFromTop) const
    {
        const int px = int(x * kScale), py = int(yFromTop * kScale);
        const auto *p = reinterpret_cast<const unsigned char *>(pixels.constData()) + (py * width + px) * 4;
        return Rgb {p[2], p[1], p[0]};
    }
};

Canvas paintWindows(FPDF_DOCUMENT doc, VYPDF_ANNOTDICT widget, int popup, float listHeight, float w, float h)
{
    Canvas c;
    c.width = int(w * Canvas::kScale);
    c.height = int((h + (popup ? listHeight : 0)) * Canvas::kScale);
    c.pixels.resize(c.width * c.height * 4);
    if (!VyEngineTest_PaintFillerWindows(doc, widget, popup, listHeight, Canvas::kScale, c.pixels.data(), c.width,
                                         c.height, c.width * 4))
        c.pixels.clear();
    return c;
}

bool near(const Rgb &a, const Rgb &b)
{
    return qAbs(a.r - b.r) <= 2 && qAbs(a.g - b.g) <= 2 && qAbs(a.b - b.b) <= 2;
}

} // namespace

void TestEngineFormFill::windows_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<bool>("uiStyle");
    QTest::newRow("plain combo") << QByteArray("/BS << /W 1 >>") << false;
    QTest::newRow("UI style combo") << QByteArray("/BS << /W 1 >> /VYPDF_UIStyle 1") << true;
}

void TestEngineFormFill::windows()
{
    QFETCH(QByteArray, entries);
    QFETCH(bool, uiStyle);
    FieldDoc d;
    d.widget("combo",
             "/FT /Ch /Ff 131072 /T (c) /Rect [0 0 100 20] /DA (/Helv 0 Tf 0 g) /MK << /BC [1 0 0] /BG [0 1 0] "
             ">> " + entries);
    d.widget("round", "/FT /Ch /Ff 131072 /T (r) /Rect [0 30 100 50] /DA (/Helv 0 Tf 0 g) /MK << /BC [1 0 0] /BG [0 1 "
                      "0] >> /Border [5 5 1] /VYPDF_UIStyle 1");
    d.field("combo");
    d.field("round");
    OpenFieldDoc o(d);
    const Rgb red {255, 0, 0}, white {255, 255, 255}, face {216, 224, 231}, green {0, 255, 0};
    const Canvas c = paintWindows(o.doc(), o.widget("combo"), 0, 0, 100, 20);
    QVERIFY(!c.pixels.isEmpty());
    // The button covers 90 to 100; its face 92 to 98.
    QVERIFY(near(c.at(93, 4), face));
    QVERIFY(near(c.at(88, 10), green));
    QVERIFY(near(c.at(99.6f, 10), red)); // the frame
    // UI style: a white outer face inside a solid 1-wide frame; plain: a
    // beveled 2-wide frame, dark on the right.
    QCOMPARE(near(c.at(98.5f, 10), white), uiStyle);
    QCOMPARE(near(c.at(91.5f, 10), white), true);
    if (!uiStyle)
        QVERIFY(near(c.at(98.5f, 10), Rgb {108, 112, 116}));
    // The arrow in the combo's text colour at the centre of the button.
    QVERIFY(near(c.at(95, 10), Rgb {0, 0, 0}));

    // Border [5 5 1] with the UI style: window, button and list rounded
    // (corners unpainted). A beveled button keeps square corners.
    const Canvas r = paintWindows(o.doc(), o.widget("round"), 1, 30, 100, 20);
    QVERIFY(!r.pixels.isEmpty());
    QVERIFY(near(r.at(0.1f, 0.1f), white)); // the window's top-left corner
    QVERIFY(near(r.at(99.9f, 0.1f), white)); // the button's top-right corner
    QVERIFY(near(r.at(90.1f, 19.9f), white) || near(r.at(90.1f, 19.9f), green)); // the button's bottom-left corner
    QVERIFY(near(r.at(0.1f, 49.9f), white)); // the list's bottom-left corner
    QVERIFY(near(r.at(50, 35), green)); // the list's face
    QVERIFY(near(r.at(50, 49.6f), red)); // the list's frame
    // Square corners without radii.
    const Canvas s = paintWindows(o.doc(), o.widget("combo"), 1, 30, 100, 20);
    QVERIFY(near(s.at(0.1f, 0.1f), red));
    QVERIFY(near(s.at(0.1f, 49.9f), red));
}

// ---- Both looks of every kind, as the other readers see them --------------

void TestEngineFormFill::peers_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("push button") << int(VyPDFFieldType_PushButton);
    QTest::newRow("check box") << int(VyPDFFieldType_CheckBox);
    QTest::newRow("radio button") << int(VyPDFFieldType_RadioButton);
    QTest::newRow("combo box") << int(VyPDFFieldType_ComboBox);
    QTest::newRow("list box") << int(VyPDFFieldType_ListBox);
    QTest::newRow("text field") << int(VyPDFFieldType_TextField);
}

void TestEngineFormFill::peers()
{
    // A styled field of the kind (made, placed, built) beside two plain
    // ones (the widget's appearance reset by the form handle, or the
    // field's refreshed), with a value each, saved: MuPDF draws our pixels,
    // poppler puts the ink in our places and qpdf finds the file sound.
    QFETCH(int, kind);
    for (const char *peer : {"mutool", "pdftoppm", "qpdf"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(peer)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(peer))));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fields.pdf"));
    const int width = 470, height = 80;
    QList<QRect> areas; // the widgets, in pixels from the top at 72 dpi
    {
        DocPtr doc(FPDF_CreateNewDocument());
        FPDF_ClosePage(FPDFPage_New(doc.get(), 0, width, height));
        Form form(doc.get());
        QVERIFY(form.handle);
        enum Look { Styled, PlainReset, PlainRefreshed };
        for (const Look look : {Styled, PlainReset, PlainRefreshed}) {
            VYPDF_ANNOTDICT w = VyPDFField_Create(doc.get(), 0, kind);
            QVERIFY(w);
            const float x = 20 + 150 * look;
            const FS_RECTF r {x, 60, x + 130, 20};
            QVERIFY(VyPDFField_SetRect(w, &r));
            areas << QRect(int(x), height - 60, 130, 40);
            if (kind == VyPDFFieldType_ComboBox || kind == VyPDFFieldType_ListBox) {
                for (const char *option : {"one", "two"}) {
                    const QByteArray text = utf16(QString::fromLatin1(option));
                    QVERIFY(VyPDFField_AppendOption(w, text.constData(), text.size(), nullptr, 0));
                }
                const int second[] = {1};
                QVERIFY(VyPDFField_SetSelectedOptions(w, 1, second));
            } else if (kind == VyPDFFieldType_TextField) {
                const QByteArray value = utf16(QStringLiteral("Value"));
                QVERIFY(VyPDFField_SetValue(w, value.constData(), value.size()));
            } else if (kind == VyPDFFieldType_PushButton) {
                const QByteArray caption = utf16(QStringLiteral("Go"));
                QVERIFY(VyPDFField_SetCaption(w, 0, caption.constData(), caption.size()));
            } else {
                QVERIFY(VyPDFField_SetSelectedWidget(doc.get(), w, w));
            }
            if (look == Styled) {
                QVERIFY(VyPDFField_BuildAppearance(doc.get(), w, 0));
                // The engine's look has no streams of its own for choices:
                // the form handle draws them.
                if (kind == VyPDFFieldType_ComboBox || kind == VyPDFFieldType_ListBox)
                    QVERIFY(VyPDFField_RefreshAppearance(form.handle, w));
            } else {
                QVERIFY(VyPDFField_SetUIStyle(w, 0));
                QVERIFY(VyPDFField_BuildAppearance(doc.get(), w, 1));
                if (look == PlainReset)
                    QVERIFY(VyPDFForm_ResetWidgetAppearance(form.handle, w));
                else
                    QVERIFY(VyPDFField_RefreshAppearance(form.handle, w));
            }
        }
        QVERIFY(VyTestPdfWriter::writeFile(path, saveBytes(doc.get(), 0)));
    }
    QByteArray report;
    QVERIFY2(qpdfCheckClean(path, &report), report.constData());

    // Our drawing of the saved file at 72 dpi.
    QImage ours(width, height, QImage::Format_RGB32);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        DocPtr doc(loadBytes(file.readAll()));
        QVERIFY(doc);
        ours.fill(Qt::white);
        FPDF_PAGE page = FPDF_LoadPage(doc.get(), 0);
        FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRx, ours.bits(), ours.bytesPerLine());
        FPDF_RenderPageBitmap(bitmap, page, 0, 0, width, height, 0, FPDF_ANNOT);
        FPDFBitmap_Destroy(bitmap);
        FPDF_ClosePage(page);
    }
    for (const QRect &area : qAsConst(areas))
        QVERIFY(!inkBounds(ours, area).isEmpty());

    const QString mutoolPng = dir.filePath(QStringLiteral("mutool.png"));
    QCOMPARE(runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-c", "rgb", "-o", mutoolPng, path}).exitCode,
             0);
    const QImage mupdf = QImage(mutoolPng).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(mupdf.size(), ours.size());
    QPoint where;
    const int worst = worstChannelDifference(ours, mupdf, &where);
    QVERIFY2(worst <= 2,
             qPrintable(QStringLiteral("%1 levels apart at %2,%3").arg(worst).arg(where.x()).arg(where.y())));

    const QString popplerBase = dir.filePath(QStringLiteral("poppler"));
    QCOMPARE(runPeer(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", path, popplerBase}).exitCode, 0);
    const QImage poppler = QImage(popplerBase + ".png").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(poppler.size(), ours.size());
    for (const QRect &area : qAsConst(areas)) {
        const QRect a = inkBounds(ours, area), b = inkBounds(poppler, area);
        QVERIFY2(boundsOffset(a, b) <= 2,
                 qPrintable(QStringLiteral("ours %1, poppler %2").arg(boxText(a), boxText(b))));
    }
}

QTEST_GUILESS_MAIN(TestEngineFormFill)
#include "tst_engine_form_fill.moc"
