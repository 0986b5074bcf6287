// Form XObjects drawn by several pages: the form's content is parsed once
// per document (and read once for the clip it may leave open) and every
// use gets objects of its own; a form rewritten by one use (or through an
// annotation appearance) is read anew by the others.
#include "ContentTestUtil.h"

#include "fpdf_annot.h"
#include "fpdf_save.h"
#include "vypdf_testing.h"

#include <QtTest>

namespace {

const QByteArray kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
constexpr int kRects = 20;
// The form's objects: two red squares in one marked sequence with
// parameters of its own, kRects grey squares and a text.
constexpr int kFormObjects = kRects + 3;

enum class Resources { Own, PageTree, EachPage };

struct FormDoc
{
    int pages = 3;
    Resources resources = Resources::Own;
    QByteArray password;
    bool annotation = false; // page 0 has a stamp whose appearance is the form
    bool nested = false; // the pages draw a form that draws the form
    bool twice = false; // the pages draw the form twice
};

// The document; *formNum (when given) gets the large form's number.
QByteArray formPdf(const FormDoc &d, int *formNum = nullptr)
{
    VyTestPdfWriter b;
    const int font = b.add(kFont);
    const QByteArray fontRes = "/Font << /F1 " + VyTestPdfWriter::ref(font) + " >>";
    QByteArray content = "/Span << /MCID 7 >> BDC 1 0 0 rg 0 0 5 5 re f 6 0 2 2 re f EMC 0.5 g\n";
    for (int i = 0; i < kRects; ++i)
        content += QByteArray::number(i * 2) + " 10 1 1 re f\n";
    content += "BT /F1 10 Tf 1 20 Td (Hi) Tj ET";
    QByteArray dict = "/Type /XObject /Subtype /Form /BBox [0 0 50 50]";
    if (d.resources == Resources::Own)
        dict += " /Resources << " + fontRes + " >>";
    int form = b.addStream(content, dict);
    if (formNum)
        *formNum = form;
    if (d.nested)
        form = b.addStream("q 1 0 0 1 2 2 cm /In Do Q", "/Type /XObject /Subtype /Form /BBox [0 0 60 60] /Resources "
                                                        "<< /XObject << /In "
                                                                + VyTestPdfWriter::ref(form) + " >> >>");
    const QByteArray xobjects = "/XObject << /Fm0 " + VyTestPdfWriter::ref(form) + " >>";
    if (d.resources == Resources::PageTree)
        b.setPagesEntries("/Resources << " + xobjects + ' ' + fontRes + " >>");
    for (int i = 0; i < d.pages; ++i) {
        const QByteArray res = d.resources == Resources::PageTree   ? QByteArray()
                               : d.resources == Resources::EachPage ? "<< " + xobjects + ' ' + fontRes + " >>"
                                                                    : "<< " + xobjects + " >>";
        const QByteArray draw =
                "q 1 0 0 1 20 20 cm /Fm0 Do Q" + QByteArray(d.twice ? " q 1 0 0 1 40 40 cm /Fm0 Do Q" : "");
        const int page = addContentPage(b, {draw}, res);
        if (i == 0 && d.annotation)
            b.addAnnotation(page,
                            "/Subtype /Stamp /Rect [100 100 150 150] /AP << /N " + VyTestPdfWriter::ref(form) + " >>");
    }
    b.setUserPassword(d.password);
    return b.build();
}

DocPtr openFormPdf(const FormDoc &d)
{
    return DocPtr(loadBytes(formPdf(d), d.password.isEmpty() ? nullptr : d.password.constData()));
}

// The form object a page draws (with nested, the one inside it).
FPDF_PAGEOBJECT formOn(FPDF_PAGE page, bool nested = false)
{
    FPDF_PAGEOBJECT o = FPDFPage_GetObject(page, 0);
    return nested ? FPDFFormObj_GetObject(o, 0) : o;
}

FPDF_PAGEOBJECT formObject(FPDF_PAGE page, int index)
{
    return FPDFFormObj_GetObject(formOn(page), (unsigned long)index);
}

QByteArray fillOf(FPDF_PAGEOBJECT o)
{
    unsigned r = 0, g = 0, bl = 0, a = 0;
    if (!FPDFPageObj_GetFillColor(o, &r, &g, &bl, &a))
        return "none";
    return QByteArray::number(r) + ' ' + QByteArray::number(g) + ' ' + QByteArray::number(bl);
}

QByteArray boundsOf(FPDF_PAGEOBJECT o)
{
    float l = 0, b = 0, r = 0, t = 0;
    FPDFPageObj_GetBounds(o, &l, &b, &r, &t);
    return QByteArray::number(l) + ' ' + QByteArray::number(b) + ' ' + QByteArray::number(r) + ' '
           + QByteArray::number(t);
}

int mcidOf(FPDF_PAGEOBJECT o)
{
    int v = -1;
    if (FPDFPageObj_CountMarks(o) != 1)
        return -2;
    FPDFPageObjMark_GetParamIntValue(FPDFPageObj_GetMark(o, 0), "MCID", &v);
    return v;
}

// What a page's form shows: its objects' kinds, fills and places.
QByteArray formSummary(FPDF_PAGE page)
{
    FPDF_PAGEOBJECT form = formOn(page);
    const int n = FPDFFormObj_CountObjects(form);
    QByteArray out = QByteArray::number(n) + ':';
    for (int i = 0; i < n; ++i) {
        FPDF_PAGEOBJECT o = FPDFFormObj_GetObject(form, (unsigned long)i);
        out += QByteArray::number(FPDFPageObj_GetType(o)) + '/' + fillOf(o) + '/' + boundsOf(o) + ';';
    }
    return out;
}

PagePtr loadPage(FPDF_DOCUMENT doc, int index)
{
    return PagePtr(FPDF_LoadPage(doc, index));
}

} // namespace

class TestContentFormCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void parsedOncePerDocument_data();
    void parsedOncePerDocument();
    void usesEditIndependently();
    void rewrittenFormReadAnew_data();
    void rewrittenFormReadAnew();
    void outdatedUseKeepsNewerContent_data();
    void outdatedUseKeepsNewerContent();
    void formInsideForm();
    void copyWritesAsParsed();
    void ownCopyLeavesOtherUses();
};

void TestContentFormCache::parsedOncePerDocument_data()
{
    QTest::addColumn<int>("resources");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("parses");
    QTest::addColumn<int>("afterReopen");
    const int own = int(Resources::Own);
    QTest::newRow("own resources") << own << QByteArray() << 1 << 1;
    QTest::newRow("encrypted") << own << QByteArray("user") << 1 << 1;
    // A form without resources of its own reads its user's: one parse for
    // each use.
    QTest::newRow("page tree resources") << int(Resources::PageTree) << QByteArray() << 3 << 4;
    QTest::newRow("each page's resources") << int(Resources::EachPage) << QByteArray() << 3 << 4;
}

void TestContentFormCache::parsedOncePerDocument()
{
    QFETCH(int, resources);
    QFETCH(QByteArray, password);
    QFETCH(int, parses);
    QFETCH(int, afterReopen);
    FormDoc d;
    d.resources = Resources(resources);
    d.password = password;
    DocPtr doc = openFormPdf(d);
    QVERIFY(doc);
    std::vector<PagePtr> pages;
    for (int i = 0; i < d.pages; ++i)
        pages.push_back(loadPage(doc.get(), i));
    const QByteArray first = formSummary(pages[0].get());
    QVERIFY2(first.startsWith(QByteArray::number(kFormObjects) + ':'), first.constData());
    QVERIFY(first.contains("/255 0 0/"));
    for (int i = 1; i < d.pages; ++i)
        QCOMPARE(formSummary(pages[size_t(i)].get()), first);
    QCOMPARE(mcidOf(formObject(pages[2].get(), 0)), 7);
    QCOMPARE(VyEngineTest_CountFormParses(doc.get()), parses);
    // Whether the form leaves a clip open was read from its data once.
    QCOMPARE(VyEngineTest_CountFormEndingReads(doc.get()), 1);

    // With every page closed, a page loaded again reads the objects the
    // last use left.
    pages.clear();
    PagePtr again = loadPage(doc.get(), 1);
    QCOMPARE(formSummary(again.get()), first);
    QCOMPARE(VyEngineTest_CountFormParses(doc.get()), afterReopen);
    QCOMPARE(VyEngineTest_CountFormEndingReads(doc.get()), 1);
}

void TestContentFormCache::usesEditIndependently()
{
    DocPtr doc = openFormPdf(FormDoc());
    PagePtr a = loadPage(doc.get(), 0), b = loadPage(doc.get(), 1);
    const QByteArray original = formSummary(b.get());
    QCOMPARE(formSummary(a.get()), original);

    FPDF_PAGEOBJECT marked = formObject(a.get(), 0);
    QVERIFY(FPDFPageObj_SetFillColor(marked, 0, 0, 255, 255));
    FPDFPageObj_Transform(marked, 1, 0, 0, 1, 5, 5);
    QVERIFY(FPDFPageObjMark_SetIntParam(doc.get(), marked, FPDFPageObj_GetMark(marked, 0), "MCID", 99));
    FPDF_PAGEOBJECT grey = formObject(a.get(), 1);
    QVERIFY(VyPDFPage_RemoveObjectFrom(a.get(), VyPDFFormObj_GetHolder(formOn(a.get())), grey));
    FPDFPageObj_Destroy(grey);
    QCOMPARE(mcidOf(formObject(a.get(), 0)), 99);
    QCOMPARE(FPDFFormObj_CountObjects(formOn(a.get())), kFormObjects - 1);

    // The other page's objects, and those of a page loaded now, are as read.
    QCOMPARE(formSummary(b.get()), original);
    QCOMPARE(mcidOf(formObject(b.get(), 0)), 7);
    PagePtr c = loadPage(doc.get(), 2);
    QCOMPARE(formSummary(c.get()), original);
    QCOMPARE(mcidOf(formObject(c.get(), 0)), 7);
    QCOMPARE(VyEngineTest_CountFormParses(doc.get()), 1);
}

void TestContentFormCache::rewrittenFormReadAnew_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("page regenerated") << QByteArray("page") << QByteArray();
    QTest::newRow("encrypted") << QByteArray("page") << QByteArray("user");
    QTest::newRow("form holder regenerated") << QByteArray("holder") << QByteArray();
    QTest::newRow("edited and edited back") << QByteArray("back") << QByteArray();
    QTest::newRow("annotation appearance") << QByteArray("annotation") << QByteArray();
}

void TestContentFormCache::rewrittenFormReadAnew()
{
    QFETCH(QByteArray, how);
    QFETCH(QByteArray, password);
    FormDoc d;
    d.password = password;
    d.annotation = how == "annotation";
    DocPtr doc = openFormPdf(d);
    QVERIFY(doc);
    PagePtr a = loadPage(doc.get(), 0), b = loadPage(doc.get(), 1);
    const QByteArray original = formSummary(b.get());
    QCOMPARE(VyEngineTest_CountFormParses(doc.get()), 1);

    QByteArray expected;
    if (how == "annotation") {
        FPDF_ANNOTATION annot = FPDFPage_GetAnnot(a.get(), 0);
        QVERIFY(annot);
        FPDF_PAGEOBJECT rect = FPDFPageObj_CreateNewRect(30, 30, 4, 4);
        QVERIFY(FPDFPath_SetDrawMode(rect, FPDF_FILLMODE_WINDING, 0));
        QVERIFY(FPDFAnnot_AppendObject(annot, rect));
        FPDFPage_CloseAnnot(annot);
        expected = QByteArray::number(kFormObjects + 1) + ':';
    } else {
        FPDF_PAGEOBJECT marked = formObject(a.get(), 0);
        QVERIFY(FPDFPageObj_SetFillColor(marked, 0, 0, 255, 255));
        if (how == "holder")
            QCOMPARE(VyPDFPage_GenerateHolderContent(a.get(), VyPDFFormObj_GetHolder(formOn(a.get())), 1), 1);
        else
            QVERIFY(FPDFPage_GenerateContent(a.get(), 1));
        expected = "/0 0 255/";
        if (how == "back") {
            QVERIFY(FPDFPageObj_SetFillColor(marked, 255, 0, 0, 255));
            QVERIFY(FPDFPage_GenerateContent(a.get(), 1));
            expected = "/255 0 0/";
        }
    }
    // Page b read the form before: reloaded, it reads the new content, in
    // one more parse that a page loaded now shares.
    VyPDFPage_ReloadObjects(b.get());
    const QByteArray now = formSummary(b.get());
    QVERIFY2(now.contains(expected), now.constData());
    if (how != "back")
        QVERIFY(now != original);
    QCOMPARE(VyEngineTest_CountFormParses(doc.get()), 2);
    PagePtr c = loadPage(doc.get(), 2);
    QCOMPARE(formSummary(c.get()), now);
    QCOMPARE(VyEngineTest_CountFormParses(doc.get()), 2);
}

void TestContentFormCache::outdatedUseKeepsNewerContent_data()
{
    QTest::addColumn<bool>("samePage");
    QTest::newRow("another page") << false;
    QTest::newRow("the same page") << true;
}

void TestContentFormCache::outdatedUseKeepsNewerContent()
{
    // Another use reads the form, page a changes and rewrites it, then the
    // other use's form object moves (its own view of the form is the old
    // one): writing it must not put the old content back.
    QFETCH(bool, samePage);
    FormDoc d;
    d.twice = samePage;
    DocPtr doc = openFormPdf(d);
    PagePtr a = loadPage(doc.get(), 0), b = loadPage(doc.get(), 1);
    FPDF_PAGE otherPage = samePage ? a.get() : b.get();
    FPDF_PAGEOBJECT other = FPDFPage_GetObject(otherPage, samePage ? 1 : 0);
    QCOMPARE(fillOf(FPDFFormObj_GetObject(other, 0)), QByteArray("255 0 0"));
    QVERIFY(FPDFPageObj_SetFillColor(formObject(a.get(), 0), 0, 0, 255, 255));
    QVERIFY(FPDFPage_GenerateContent(a.get(), 1));
    FPDFPageObj_Transform(other, 1, 0, 0, 1, 10, 0);
    QVERIFY(FPDFPage_GenerateContent(otherPage, 1));

    bool saved = false;
    const QByteArray bytes = saveBytes(doc.get(), 0, &saved);
    QVERIFY(saved);
    DocPtr reopened = openPdf(bytes);
    QVERIFY(reopened);
    for (int i = 0; i < 3; ++i) {
        PagePtr p = loadPage(reopened.get(), i);
        for (int k = 0; k < (samePage ? 2 : 1); ++k) {
            FPDF_PAGEOBJECT form = FPDFPage_GetObject(p.get(), k);
            QCOMPARE(fillOf(FPDFFormObj_GetObject(form, 0)), QByteArray("0 0 255"));
            FS_MATRIX m {};
            QVERIFY(FPDFPageObj_GetMatrix(form, &m));
            const bool moved = samePage ? i == 0 && k == 1 : i == 1;
            QCOMPARE(m.e, (k ? 40.f : 20.f) + (moved ? 10.f : 0.f));
        }
    }
}

void TestContentFormCache::formInsideForm()
{
    // The pages draw a form that draws the large one: both are parsed
    // once, and the inner form's objects are each use's own too.
    FormDoc d;
    d.nested = true;
    DocPtr doc = openFormPdf(d);
    PagePtr a = loadPage(doc.get(), 0), b = loadPage(doc.get(), 1);
    FPDF_PAGEOBJECT innerA = formOn(a.get(), true), innerB = formOn(b.get(), true);
    QCOMPARE(FPDFPageObj_GetType(innerA), FPDF_PAGEOBJ_FORM);
    QCOMPARE(FPDFFormObj_CountObjects(innerA), kFormObjects);
    QCOMPARE(FPDFFormObj_CountObjects(innerB), kFormObjects);
    QCOMPARE(VyEngineTest_CountFormParses(doc.get()), 2);

    QVERIFY(FPDFPageObj_SetFillColor(FPDFFormObj_GetObject(innerA, 0), 0, 0, 255, 255));
    QCOMPARE(fillOf(FPDFFormObj_GetObject(innerB, 0)), QByteArray("255 0 0"));
    QVERIFY(FPDFPage_GenerateContent(a.get(), 1));
    VyPDFPage_ReloadObjects(b.get());
    QCOMPARE(fillOf(FPDFFormObj_GetObject(formOn(b.get(), true), 0)), QByteArray("0 0 255"));
}

void TestContentFormCache::copyWritesAsParsed()
{
    // A use given a copy writes the form as a use that parsed it: every
    // object marked changed, the form written whole.
    int num = 0;
    const QByteArray bytes = formPdf(FormDoc(), &num);
    auto written = [&](bool copied) {
        DocPtr doc(loadBytes(bytes));
        PagePtr first = loadPage(doc.get(), 0), page = loadPage(doc.get(), 1);
        if (copied)
            FPDFFormObj_CountObjects(formOn(first.get()));
        FPDF_PAGEOBJECT form = formOn(page.get());
        const int n = FPDFFormObj_CountObjects(form);
        for (int k = 0; k < n; ++k)
            VyPDFPageObj_SetDirty(FPDFFormObj_GetObject(form, (unsigned long)k));
        if (VyPDFPage_GenerateHolderContent(page.get(), VyPDFFormObj_GetHolder(form), 1) != 1
            || VyEngineTest_CountFormParses(doc.get()) != 1)
            return QByteArray("<not written>");
        QByteArray data(int(VyEngineTest_GetStreamData(doc.get(), unsigned(num), nullptr, 0)), '\0');
        VyEngineTest_GetStreamData(doc.get(), unsigned(num), data.data(), unsigned(data.size()));
        return data;
    };
    const QByteArray parsed = written(false);
    QVERIFY(parsed.contains("BDC"));
    QCOMPARE(parsed.count("BDC"), 1); // one marked sequence holds both squares
    QCOMPARE(written(true), parsed);
}

void TestContentFormCache::ownCopyLeavesOtherUses()
{
    // One use takes a copy of the form before its edit (as blackening
    // does): the other pages, loaded before or after, keep the original,
    // still read from the one parse.
    DocPtr doc = openFormPdf(FormDoc());
    PagePtr a = loadPage(doc.get(), 0), b = loadPage(doc.get(), 1);
    const QByteArray original = formSummary(b.get());
    VYPDF_OBJECTHOLDER holder = VyPDFFormObj_GetHolder(formOn(a.get()));
    QCOMPARE(VyPDFPage_OwnFormHolder(a.get(), holder), 1);
    QVERIFY(FPDFPageObj_SetFillColor(formObject(a.get(), 0), 0, 0, 255, 255));
    QVERIFY(FPDFPage_GenerateContent(a.get(), 1));

    VyPDFPage_ReloadObjects(a.get());
    VyPDFPage_ReloadObjects(b.get());
    QCOMPARE(fillOf(formObject(a.get(), 0)), QByteArray("0 0 255"));
    QCOMPARE(formSummary(b.get()), original);
    PagePtr c = loadPage(doc.get(), 2);
    QCOMPARE(formSummary(c.get()), original);
    // The original's parse serves b and c; a's copy is a form of its own.
    QCOMPARE(VyEngineTest_CountFormParses(doc.get()), 2);
}

QTEST_GUILESS_MAIN(TestContentFormCache)
#include "test_content_form_cache.moc"
