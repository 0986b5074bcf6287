// The document model's annotation helper: creating comments with their
// authorship entries, pop-up placement, readers and writers, replies,
// review states and markings, and removing annotations with what belongs
// to them.
#include "VyPDFAnnotationHelper.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFLibrary.h"
#include "../common/VyTestPdfWriter.h"

#include <fpdf_save.h>

#include <QtTest>

namespace {

// The user the tests make annotations as.
struct TestAuthor : VyPDFAuthorNameProvider
{
    // Read at the moment an annotation is made, so a test that assigns another name here changes
    // the author of whatever it creates next.
    QString name = QStringLiteral("Ann");
    QString authorName() const override { return name; }
};

// The same object is shared with the helper through setAuthorNameProvider(), which is why a test
// can empty or swap the name without installing a new provider.
std::shared_ptr<TestAuthor> g_author;

// A document of one page (200 x 300 unless given) with these annotation
// objects; "%A0%", "%A1%" ... stand for the annotations' references.
struct Doc
{
    // The second argument is put into the page dictionary as raw PDF, so a test can give a crop
    // box or a rotation as well as the media box.
    explicit Doc(const QList<QByteArray> &annots = {}, const QByteArray &page = "/MediaBox [0 0 200 300]")
    {
        VyTestPdfWriter pdf;
        pdf.addAnnotations(pdf.addPage(page), annots);
        bytes = pdf.build();
        // PDFium reads from this buffer for as long as the document is open and does not copy it.
        // That is why the bytes are a member and not a local of the constructor.
        doc = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr);
    }
    // The destructor body runs before the members are destroyed, so the document is closed while
    // its bytes still exist. Annotation handles taken from a Doc must not be used after this.
    ~Doc() { FPDF_CloseDocument(doc); }
    VYPDF_ANNOTDICT annot(int i) const { return VyPDFPage_GetAnnotDict(doc, 0, i); }
    int count() const { return VyPDFPage_GetAnnotDictCount(doc, 0); }
    QByteArray bytes;
    FPDF_DOCUMENT doc = nullptr;
};

// Reads a text entry in two calls: the first, with a null buffer, asks for the length in bytes,
// the second fills a buffer of that size. The bytes are UTF-16, so fromUtf16() gets half their
// number as its length: 78 bytes are 39 code units, and once a closing null is trimmed 38
// characters remain.
QString text(VYPDF_ANNOTDICT a, const char *key)
{
    const unsigned long n = VyPDFAnnotDict_GetText(a, key, nullptr, 0);
    QByteArray buf(int(n), '\0');
    VyPDFAnnotDict_GetText(a, key, buf.data(), n);
    return trimTrailingNulls(QString::fromUtf16(reinterpret_cast<const char16_t *>(buf.constData()), buf.size() / 2));
}

QString rectOf(VYPDF_ANNOTDICT a)
{
    // Zeroed first because the result of the call below is not looked at; a rectangle that could
    // not be read then still gives a defined text.
    FS_RECTF r {0, 0, 0, 0};
    VyPDFAnnotDict_GetRect(a, &r);
    // As stored: left, bottom, right, top.
    return QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.bottom).arg(r.right).arg(r.top);
}

} // namespace

// Tests of the helper against small documents built in memory. Qt Test runs initTestCase() once,
// then init() before each test function and data row, and cleanupTestCase() at the end. Tests make
// their own Doc, so the state they share is the library, the installed author provider and the
// name in g_author.
class TestAnnotationHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Must come before the first Doc, since loading a document needs the library set up.
        QVERIFY(VyPDFLibrary::instance()->initialize());
        g_author = std::make_shared<TestAuthor>();
        VyPDFAnnotationHelper::setAuthorNameProvider(g_author);
    }
    void cleanupTestCase()
    {
        // The provider is held in static state that outlives this object, so it is taken out
        // before the library goes down.
        VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
        VyPDFLibrary::instance()->shutdown();
    }
    // Several tests leave the name empty or set to Bob. Resetting it here, and not at the end of
    // those tests, also covers a test that stops at a failed check.
    void init() { g_author->name = QStringLiteral("Ann"); }

    void note();
    void noUserNoAnnotation();
    void creating_data();
    void creating();
    void polygonWithFillOnly();
    void popupPlacement_data();
    void popupPlacement();
    void readersAndWriters();
    void icons();
    void regenerating();
    void popupsOfPage();
    void reviewChain();
    void twoReviewers();
    void unknownReviewIndex();
    void marking();
    void reply();
    void stateCycles();
    void removingWithRelated_data();
    void removingWithRelated();
};

void TestAnnotationHelper::note()
{
    Doc d;
    // The point is the upper left corner of a 20 by 20 icon: (100, 700) gives x from 100 to 120
    // and y from 680 to 700. The page is only 300 high, so this also shows that a note is not
    // moved back onto the page.
    VYPDF_ANNOTDICT note =
            VyPDFAnnotationHelper::createTextNoteAnnotation(d.doc, 0, QPointF(100, 700), QColor(255, 0, 0, 128), 7);
    QVERIFY(note);
    QCOMPARE(rectOf(note), QStringLiteral("100 680 120 700"));
    const QString nm = text(note, "NM");
    // A braced UUID: 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters. The pattern
    // below also demands lower case.
    QCOMPARE(nm.size(), 38);
    QVERIFY(QRegularExpression("^\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}$").match(nm).hasMatch());
    QCOMPARE(VyPDFAnnotationHelper::annotationAuthor(note), QStringLiteral("Ann"));
    QCOMPARE(VyPDFAnnotationHelper::annotationSubject(note), QStringLiteral("Note"));
    QDateTime created, modified;
    QVERIFY(parsePdfDateString(VyPDFAnnotationHelper::annotationCreationDateText(note), created));
    QVERIFY(parsePdfDateString(VyPDFAnnotationHelper::annotationModificationDateText(note), modified));
    // Compares moments in time, so the offset written in the date does not matter. One minute
    // leaves room for a slow machine.
    QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(VyPDFAnnotationHelper::annotationCreationDateText(note).contains(QRegularExpression("[+-Z]")));
    QCOMPARE(VyPDFAnnotationHelper::textNoteIcon(note), 7);
    unsigned r, g, b, a;
    // Colour 0 is the annotation's main colour and 1, used in polygonWithFillOnly(), its interior.
    // The alpha of 128 has to come back as given, not rounded through a stored opacity.
    QVERIFY(VyPDFAnnotDict_GetColor(note, 0, &r, &g, &b, &a));
    QCOMPARE(QList<unsigned>({r, g, b, a}), QList<unsigned>({255, 0, 0, 128}));
}

void TestAnnotationHelper::noUserNoAnnotation()
{
    Doc d;
    // An empty name and a missing provider are two separate ways of having no user, and both have
    // to refuse. The name is tried first, the provider further down.
    g_author->name.clear();
    QVERIFY(!VyPDFAnnotationHelper::createTextNoteAnnotation(d.doc, 0, QPointF(1, 1), Qt::yellow, 0));
    QVERIFY(!VyPDFAnnotationHelper::createInkAnnotation(d.doc, 0, Qt::red, 1));
    // A link is refused too, although it stores no author when it is made, as the link row of
    // creating() shows.
    QVERIFY(!VyPDFAnnotationHelper::createLinkAnnotation(d.doc, 0, FS_RECTF {0, 10, 10, 0}, {}));
    // A refused call must leave the page untouched; a null result with a half-made annotation left
    // behind would show up in this count.
    QCOMPARE(d.count(), 0);
    VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
    QVERIFY(!VyPDFAnnotationHelper::createInkAnnotation(d.doc, 0, Qt::red, 1));
    // init() restores the name but not the provider, so it has to be put back here for the lines
    // below and for the tests that follow.
    VyPDFAnnotationHelper::setAuthorNameProvider(g_author);
    // A pop-up needs no author.
    g_author->name = QStringLiteral("Ann");
    // The parent is itself a comment and needs a user, so it is made before the name is emptied
    // again. Parent and pop-up then give the count of 2.
    VYPDF_ANNOTDICT parent = VyPDFAnnotationHelper::createInkAnnotation(d.doc, 0, Qt::red, 1);
    g_author->name.clear();
    QVERIFY(VyPDFAnnotationHelper::createPopupAnnotation(d.doc, 0, parent, true));
    QCOMPARE(d.count(), 2);
}

// The operation number selects a case in both switches of creating(), so the two functions have to
// be changed together. A subtype of 0 means that the call must be refused; the subject is then not
// looked at.
void TestAnnotationHelper::creating_data()
{
    // Which operation, and whether it makes an annotation.
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("subtype");
    QTest::addColumn<QString>("subject");
    QTest::newRow("ink") << 0 << FPDF_ANNOT_INK << "Ink pen";
    QTest::newRow("ink without width") << 1 << 0 << "";
    QTest::newRow("polygon") << 2 << FPDF_ANNOT_POLYGON << "Polygon";
    // An open shape has no interior, so a fill without a visible stroke leaves nothing to draw and
    // is refused. The closed polygon in polygonWithFillOnly() is accepted with a transparent
    // stroke.
    QTest::newRow("polyline with fill only") << 3 << 0 << "";
    QTest::newRow("polyline") << 4 << FPDF_ANNOT_POLYLINE << "Polyline";
    QTest::newRow("line") << 5 << FPDF_ANNOT_LINE << "Line";
    QTest::newRow("ellipse") << 6 << FPDF_ANNOT_CIRCLE << "Ellipse";
    // Border width 0 together with no fill colour: the square would be invisible, so none is made.
    QTest::newRow("square of nothing") << 7 << 0 << "";
    QTest::newRow("squiggly") << 8 << FPDF_ANNOT_SQUIGGLY << "Zig-zag underline";
    // Markup kinds run from 0 to 3, so 4 is the first value out of range.
    QTest::newRow("markup kind 4") << 9 << 0 << "";
    QTest::newRow("markup without quads") << 10 << 0 << "";
    // Quads are optional for a link, whose Rect is enough, while the markup in the row before
    // cannot exist without them.
    QTest::newRow("link without quads") << 11 << FPDF_ANNOT_LINK << "";
}

void TestAnnotationHelper::creating()
{
    QFETCH(int, operation);
    QFETCH(int, subtype);
    QFETCH(QString, subject);
    Doc d;
    // The corners go upper left, upper right, lower left, lower right, not round the outline:
    // (0,10), (20,10), (0,0), (20,0).
    const QVector<FS_QUADPOINTSF> quads {{0, 10, 20, 10, 0, 0, 20, 0}};
    const FS_RECTF rect {0, 10, 20, 0};
    // Alpha 0 stands for no colour in the calls for lines and shapes.
    const QColor none(0, 0, 0, 0);
    VYPDF_ANNOTDICT a = nullptr;
    using H = VyPDFAnnotationHelper;
    switch (operation) {
    case 0:
        a = H::createInkAnnotation(d.doc, 0, Qt::red, 2);
        break;
    case 1:
        a = H::createInkAnnotation(d.doc, 0, Qt::red, 0);
        break;
    case 2:
        // The dash pattern {3, 2} is what makes the border style 1 with two dashes in the checks
        // below; no separate style is passed.
        a = H::createPolygonAnnotation(d.doc, 0, true, Qt::blue, 1, Qt::green, {3, 2}, 0, 0);
        break;
    case 3:
        a = H::createPolygonAnnotation(d.doc, 0, false, none, 1, Qt::green, {}, 0, 0);
        break;
    case 4:
        a = H::createPolygonAnnotation(d.doc, 0, false, Qt::blue, 1, none, {}, 4, 5);
        break;
    case 5:
        a = H::createLineAnnotation(d.doc, 0, QPointF(10, 10), QPointF(100, 50), Qt::blue, 2, none, {}, 5, 0);
        break;
    case 6:
        // Negative width and height: x runs from 50 back to 20 and y from 60 back to 20. The
        // stored Rect has to be 20 20 50 60.
        a = H::createShapeAnnotation(d.doc, 0, false, QRectF(50, 60, -30, -40), Qt::blue, 1, none, {});
        break;
    case 7:
        a = H::createShapeAnnotation(d.doc, 0, true, QRectF(0, 0, 10, 10), Qt::blue, 0, none, {});
        break;
    case 8:
        // Full transparency does not stop a text markup from being made, unlike a shape that has
        // neither stroke nor fill. Kind 2 is the squiggly line.
        a = H::createTextMarkupAnnotation(d.doc, 0, 2, rect, quads, QColor(0, 255, 0, 0));
        break;
    case 9:
        a = H::createTextMarkupAnnotation(d.doc, 0, 4, rect, quads, Qt::red);
        break;
    case 10:
        a = H::createTextMarkupAnnotation(d.doc, 0, 0, rect, {}, Qt::red);
        break;
    default:
        a = H::createLinkAnnotation(d.doc, 0, rect, {});
        break;
    }
    // One comparison covers both outcomes: the call gives an annotation exactly when the row names
    // a subtype. The count after it catches an annotation left on the page by a refused call.
    QCOMPARE(a != nullptr, subtype != 0);
    QCOMPARE(d.count(), subtype != 0 ? 1 : 0);
    if (!a)
        return;
    QCOMPARE(VyPDFAnnotDict_GetSubtype(a), subtype);
    // Printed with the page, in every reader.
    QCOMPARE(VyPDFAnnotDict_GetFlags(a), FPDF_ANNOT_FLAG_PRINT);
    QCOMPARE(VyPDFAnnotationHelper::annotationSubject(a), subject);
    QCOMPARE(text(a, "NM").size(), 38);
    switch (operation) {
    case 2:
        QCOMPARE(VyPDFAnnotDict_GetBorderStyle(a), 1);
        QCOMPARE(VyPDFAnnotDict_CountBorderDashes(a), 2);
        // Line endings are written even for a polygon that was given 0 for both.
        QVERIFY(VyPDFAnnotDict_HasKey(a, "LE"));
        break;
    case 5: {
        // Rect follows what the line and its arrow draw.
        FS_RECTF r;
        QVERIFY(VyPDFAnnotDict_GetRect(a, &r));
        // The line itself spans x from 10 to 100. Its width and the ending of kind 5 at the start
        // reach beyond that, so a Rect of just the end points would clip them. The minimum and
        // maximum keep the check independent of the order of the two sides.
        QVERIFY(qMin(r.left, r.right) < 10 && qMax(r.left, r.right) > 100);
        QVERIFY(!VyPDFAnnotationHelper::annotationAppearanceStreamText(a, 0).isEmpty());
        break;
    }
    case 6:
        // The rectangle normalised, whichever corners the caller gave.
        QCOMPARE(rectOf(a), QStringLiteral("20 20 50 60"));
        break;
    case 8:
        QCOMPARE(VyPDFAnnotDict_CountQuadPoints(a), 1);
        break;
    case 11:
        // With no quads the key is left out altogether, not written as an empty array.
        QVERIFY(!VyPDFAnnotDict_HasKey(a, "QuadPoints"));
        QCOMPARE(VyPDFAnnotationHelper::annotationAuthor(a), QString());
        // Drawn without a frame by every reader, not only by those whose
        // default border is none.
        QVERIFY(VyPDFAnnotDict_HasKey(a, "Border"));
        QCOMPARE(VyPDFAnnotDict_GetBorderWidth(a), 0.0f);
        break;
    default:
        break;
    }
}

void TestAnnotationHelper::polygonWithFillOnly()
{
    Doc d;
    // A border width of 3 is asked for, but the stroke colour has alpha 0. The width is therefore
    // stored as 0, while the colour's red, green and blue are kept. The fill keeps its own alpha
    // of 51.
    VYPDF_ANNOTDICT a = VyPDFAnnotationHelper::createPolygonAnnotation(d.doc, 0, true, QColor(0, 0, 255, 0), 3,
                                                                       QColor(255, 0, 0, 51), {}, 0, 0);
    QVERIFY(a);
    unsigned r, g, b, alpha;
    QVERIFY(VyPDFAnnotDict_GetColor(a, 0, &r, &g, &b, &alpha));
    // The alpha is left out of this comparison; what counts for the stroke is the width of 0
    // checked at the end.
    QCOMPARE(QList<unsigned>({r, g, b}), QList<unsigned>({0, 0, 255}));
    QVERIFY(VyPDFAnnotDict_GetColor(a, 1, &r, &g, &b, &alpha));
    QCOMPARE(QList<unsigned>({r, g, b, alpha}), QList<unsigned>({255, 0, 0, 51}));
    QCOMPARE(VyPDFAnnotDict_GetBorderWidth(a), 0.0f);
}

// Expected places of a pop-up of 150 by 120. For a parent at 100 600 150 650 its left side is at
// 250, which is 100 past the parent's right side, and its upper edge at 600, the parent's lower
// edge. The other upright rows shift that rectangle just far enough to lie inside the page.
void TestAnnotationHelper::popupPlacement_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("parentRect");
    QTest::addColumn<QString>("rect");
    const QByteArray upright = "/MediaBox [0 0 600 800]";
    QTest::newRow("beside") << upright << QByteArray("[100 600 150 650]") << "250 480 400 600";
    // The parent's lower edge of 900 would put the pop-up's upper edge above the page; it is held
    // at 800, so the lower edge becomes 680.
    QTest::newRow("above the page") << upright << QByteArray("[100 900 150 950]") << "250 680 400 800";
    // Unshifted, the left side would be 550 + 100 = 650. The right side is held at the page's 600
    // instead, which gives 450.
    QTest::newRow("right of the page") << upright << QByteArray("[500 600 550 650]") << "450 480 600 600";
    QTest::newRow("below the page") << upright << QByteArray("[100 -90 150 10]") << "250 0 400 120";
    // The limit is the crop box, not the media box: 100 + 100 = 200 lies inside the media box but
    // left of 300, so the pop-up starts at 300.
    QTest::newRow("left of the page box") << QByteArray("/MediaBox [0 0 600 800] /CropBox [300 0 600 800]")
                                          << QByteArray("[50 600 100 650]") << "300 480 450 600";
    // On a turned page the place differs, but the size is still 150 by 120 in page coordinates;
    // width and height are not exchanged.
    QTest::newRow("quarter turn") << QByteArray("/MediaBox [0 0 600 800] /Rotate 90") << QByteArray("[100 300 150 350]")
                                  << "150 280 300 400";
}

void TestAnnotationHelper::popupPlacement()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, parentRect);
    QFETCH(QString, rect);
    Doc d({"/Subtype /Square /Rect " + parentRect}, page);
    VYPDF_ANNOTDICT parent = d.annot(0);
    VYPDF_ANNOTDICT popup = VyPDFAnnotationHelper::createPopupAnnotation(d.doc, 0, parent, true);
    QVERIFY(popup);
    // Stored normalised: [left, lower edge, right, upper edge]; a pop-up
    // keeps the flags it has (none).
    QCOMPARE(rectOf(popup), rect);
    QCOMPARE(VyPDFAnnotDict_GetFlags(popup), 0);
    QCOMPARE(VyPDFAnnotDict_GetOpen(popup), 1);
    // The link has to be made in both directions, since popupOfAnnotation() and parentOfPopup()
    // ask from opposite ends.
    QCOMPARE(VyPDFAnnotDict_GetPopup(parent), popup);
    QCOMPARE(VyPDFAnnotDict_GetParent(popup), parent);
    // The parent was written with just a subtype and a Rect, so a modification date on it can only
    // come from making the pop-up.
    QVERIFY(!VyPDFAnnotationHelper::annotationModificationDateText(parent).isEmpty());
    // A given rectangle is taken as it is; a Link gets no pop-up.
    VYPDF_ANNOTDICT second =
            VyPDFAnnotationHelper::createPopupAnnotation(d.doc, 0, parent, false, FS_RECTF {1, 2, 3, 4});
    // FS_RECTF lists left, top, right, bottom, so the call gives a top of 2 and a bottom of 4.
    // They read back in order, with 2 as the lower edge and 4 as the upper.
    QCOMPARE(rectOf(second), QStringLiteral("1 2 3 4"));
    VYPDF_ANNOTDICT link = VyPDFAnnotationHelper::createLinkAnnotation(d.doc, 0, FS_RECTF {0, 1, 1, 0}, {});
    QVERIFY(!VyPDFAnnotationHelper::createPopupAnnotation(d.doc, 0, link, false));
}

void TestAnnotationHelper::readersAndWriters()
{
    Doc d({"/Subtype /Link /Rect [0 0 1 1] /T (Bob) /Contents (c)", "/Subtype /Popup /T (Pop) /RC (r)",
           "/Subtype /Text /Rect [0 0 1 1]"});
    using H = VyPDFAnnotationHelper;
    // The link carries /T (Bob), yet no author is reported, because T is not an author entry on a
    // link. Contents is read from it as usual, and for the pop-up T does count.
    QCOMPARE(H::annotationAuthor(d.annot(0)), QString());
    QCOMPARE(H::annotationContents(d.annot(0)), QStringLiteral("c"));
    QCOMPARE(H::annotationAuthor(d.annot(1)), QStringLiteral("Pop"));
    QCOMPARE(H::annotationRichText(d.annot(1)), QStringLiteral("r"));
    QCOMPARE(H::annotationContents(nullptr), QString());
    QVERIFY(!H::isSupportedAnnotation(d.annot(0)));
    QVERIFY(H::isSupportedAnnotation(d.annot(2)));
    // Writers give the engine's answer.
    QVERIFY(!H::setAnnotationAuthor(d.annot(0), QStringLiteral("x")));
    QVERIFY(!H::setAnnotationSubject(d.annot(0), QStringLiteral("x")));
    // Umlauts and the euro sign check that text outside ASCII survives the way into the PDF string
    // and back.
    QVERIFY(H::setAnnotationContents(d.annot(0), QString::fromUtf8("Grüße €")));
    QCOMPARE(H::annotationContents(d.annot(0)), QString::fromUtf8("Grüße €"));
    QVERIFY(!H::setAnnotationContents(nullptr, QStringLiteral("x")));
    QVERIFY(!H::setTextNoteIcon(d.annot(0), 3));
    QVERIFY(H::setTextNoteIcon(d.annot(2), 3));
    QCOMPARE(H::textNoteIcon(d.annot(2)), 3);
    // An offset of 3600 seconds has to appear as +01'00', and the 5 minutes and 9 seconds as two
    // digits each.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 9), Qt::OffsetFromUTC, 3600);
    QVERIFY(H::setAnnotationModificationDate(d.annot(2), when));
    QCOMPARE(H::annotationModificationDateText(d.annot(2)), QStringLiteral("D:20240229130509+01'00'"));
    QVERIFY(H::setAnnotationRichText(d.annot(2), QStringLiteral("<p/>")));
    QCOMPARE(H::annotationRichText(d.annot(2)), QStringLiteral("<p/>"));
    // The stream is replaced whether the fourth argument is true or false: the second write wins
    // over the first. Appearance 1 is refused where 0 is accepted.
    QVERIFY(H::setAnnotationAppearanceStream(d.doc, d.annot(2), 0, true, QStringLiteral("0 g")));
    QCOMPARE(H::annotationAppearanceStreamText(d.annot(2), 0), QStringLiteral("0 g"));
    QVERIFY(H::setAnnotationAppearanceStream(d.doc, d.annot(2), 0, false, QStringLiteral("1 g")));
    QCOMPARE(H::annotationAppearanceStreamText(d.annot(2), 0), QStringLiteral("1 g"));
    QVERIFY(!H::setAnnotationAppearanceStream(d.doc, d.annot(2), 1, false, QStringLiteral("1 g")));
}

void TestAnnotationHelper::icons()
{
    using H = VyPDFAnnotationHelper;
    Doc d({"/Subtype /Text", "/Subtype /Text /Name /key", "/Subtype /Text /Name /Key"});
    // 9 is the answer for a note without a name, for an unknown name and for a null annotation.
    // Names are case-sensitive, so /key falls back to 9 while /Key is 7.
    QCOMPARE(H::textNoteIcon(d.annot(0)), 9);
    QCOMPARE(H::textNoteIcon(d.annot(1)), 9);
    QCOMPARE(H::textNoteIcon(d.annot(2)), 7);
    QCOMPARE(H::textNoteIcon(nullptr), 9);
    QCOMPARE(H::textNoteIconFromName(QString()), 9);
    // 16 and -1 lie just outside the range at either end and give the fallback name instead of
    // reading past a table.
    QCOMPARE(H::textNoteIconName(16), QStringLiteral("Note"));
    QCOMPARE(H::textNoteIconName(-1), QStringLiteral("Note"));
    // Going from index to name and back must give the same index, which also proves that the 16
    // names are distinct.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(H::textNoteIconFromName(H::textNoteIconName(i)), i);
    QCOMPARE(H::defaultColor(FPDF_ANNOT_UNDERLINE), QColor(255, 128, 64));
    QCOMPARE(H::defaultColor(FPDF_ANNOT_INK), QColor(0, 255, 255));
    QCOMPARE(H::defaultColor(FPDF_ANNOT_STAMP), QColor(0, 0, 0));
}

void TestAnnotationHelper::regenerating()
{
    Doc d({"/Subtype /Square /Rect [0 0 50 50]"});
    // An appearance the engine did not make stays unless forced.
    VYPDF_ANNOTDICT a = d.annot(0);
    // Writes an appearance by hand, so the engine has something that is not its own to recognise.
    // The cast is sound because FPDF_WIDESTRING is UTF-16, the same as a u"" literal.
    QVERIFY(VyPDFAnnotDict_SetAP(d.doc, a, 0, reinterpret_cast<FPDF_WIDESTRING>(u"0 0 1 rg 0 0 50 50 re f")));
    VyPDFAnnotationHelper::regenerateAnnotationAppearance(d.doc, a, false);
    QCOMPARE(VyPDFAnnotationHelper::annotationAppearanceStreamText(a, 0), QStringLiteral("0 0 1 rg 0 0 50 50 re f"));
    // Forcing replaces the handwritten stream. The prefix and the last check show that the result
    // is the engine's and is recognised as such.
    VyPDFAnnotationHelper::regenerateAnnotationAppearance(d.doc, a, true);
    QVERIFY(VyPDFAnnotationHelper::annotationAppearanceStreamText(a, 0).startsWith(QStringLiteral("/GS gs ")));
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc, a));
}

void TestAnnotationHelper::popupsOfPage()
{
    // Covers three ways a pop-up can be tied to its parent: entries on both sides, a Popup entry
    // on the parent alone, and no entry at all.
    Doc d({"/Subtype /Square /Popup %A1%", "/Subtype /Popup /Parent %A0%", "/Subtype /Circle /Popup %A3%",
           "/Subtype /Popup", "/Subtype /Popup"});
    QList<QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT>> popups;
    VyPDFAnnotationHelper::popupsOfPage(d.doc, 0, popups);
    // Pairs are pop-up first, parent second. Annotation 3 appears twice: once through the circle's
    // Popup entry, and once with a null parent because it has no Parent entry itself. A caller
    // must not take the list as free of duplicates.
    QCOMPARE(popups.size(), 4);
    QCOMPARE(popups[0], qMakePair(d.annot(1), d.annot(0)));
    QCOMPARE(popups[1], qMakePair(d.annot(3), d.annot(2)));
    QCOMPARE(popups[2], qMakePair(d.annot(3), VYPDF_ANNOTDICT(nullptr)));
    QCOMPARE(popups[3], qMakePair(d.annot(4), VYPDF_ANNOTDICT(nullptr)));
    // The parent's Popup entry is enough to find the pop-up, even though that pop-up does not
    // point back.
    QCOMPARE(VyPDFAnnotationHelper::popupOfAnnotation(d.doc, 0, d.annot(2)), d.annot(3));
    QCOMPARE(VyPDFAnnotationHelper::parentOfPopup(d.doc, 0, d.annot(1)), d.annot(0));
    QVERIFY(!VyPDFAnnotationHelper::parentOfPopup(d.doc, 0, d.annot(4)));
}

void TestAnnotationHelper::reviewChain()
{
    Doc d({"/Subtype /Square /Rect [0 0 10 10]"});
    VYPDF_ANNOTDICT comment = d.annot(0);
    VYPDF_ANNOTDICT accepted = VyPDFAnnotationHelper::setReviewState(d.doc, comment, 0, 1);
    // A second state by the same author does not replace the first annotation but answers it. This
    // gives the chain comment, accepted, rejected, and so keeps the history.
    VYPDF_ANNOTDICT rejected = VyPDFAnnotationHelper::setReviewState(d.doc, comment, 0, 2);
    QVERIFY(accepted && rejected);
    QCOMPARE(VyPDFAnnotDict_GetStateTarget(accepted), comment);
    QCOMPARE(VyPDFAnnotDict_GetStateTarget(rejected), accepted);
    QCOMPARE(VyPDFAnnotationHelper::annotationContents(accepted), QStringLiteral("Set to \"accepted\" by Ann"));
    // The flags entry is really written, as a number; a missing entry would not pass here.
    QCOMPARE(VyPDFAnnotDict_GetValueType(accepted, "F"), FPDF_OBJECT_NUMBER);
    VyPDFAnnotationReviewStates states;
    VyPDFAnnotationHelper::readReviewStates(states, d.doc, comment, 0);
    // The end of the author's chain decides: state 2, not 1. Ann is accordingly listed under 2 and
    // no longer under 1.
    QCOMPARE(states.stateByAuthor.value(QStringLiteral("Ann"), -1), 2);
    QCOMPARE(states.annotationByAuthor.value(QStringLiteral("Ann")), rejected);
    // There is an entry for each of the 8 states, including those nobody has set, so an empty set
    // and a missing key need not be told apart.
    QCOMPARE(states.authorsByState.size(), 8);
    QCOMPARE(states.authorsByState.value(2), QSet<QString> {QStringLiteral("Ann")});
    QVERIFY(states.authorsByState.value(1).isEmpty());
    QCOMPARE(states.history.size(), 2);
    // The history is ordered from oldest to newest.
    QCOMPARE(states.history[0].first, accepted);
    QCOMPARE(states.history[1].first, rejected);
    // A state annotation given as the comment has no states of its own.
    VyPDFAnnotationHelper::readReviewStates(states, d.doc, accepted, 0);
    QVERIFY(states.history.isEmpty());
    QCOMPARE(states.authorsByState.size(), 8);
}

void TestAnnotationHelper::twoReviewers()
{
    Doc d({"/Subtype /Square /Rect [0 0 10 10]"});
    VYPDF_ANNOTDICT comment = d.annot(0);
    VYPDF_ANNOTDICT first = VyPDFAnnotationHelper::setReviewState(d.doc, comment, 0, 3);
    g_author->name = QStringLiteral("Bob");
    VYPDF_ANNOTDICT second = VyPDFAnnotationHelper::setReviewState(d.doc, comment, 0, 4);
    QCOMPARE(VyPDFAnnotDict_GetStateTarget(first), comment);
    // Chains are kept per author. Bob's first state answers the comment itself and not Ann's
    // state, so neither review overrides the other.
    QCOMPARE(VyPDFAnnotDict_GetStateTarget(second), comment);
    VyPDFAnnotationReviewStates states;
    VyPDFAnnotationHelper::readReviewStates(states, d.doc, comment, 0);
    QCOMPARE(states.stateByAuthor, (QMap<QString, int> {{"Ann", 3}, {"Bob", 4}}));
}

void TestAnnotationHelper::unknownReviewIndex()
{
    Doc d({"/Subtype /Square /Rect [0 0 10 10]"});
    // Index 7 has no review state of its own to set. An annotation is made all the same, with the
    // state None and the bare author name as its contents.
    VYPDF_ANNOTDICT state = VyPDFAnnotationHelper::setReviewState(d.doc, d.annot(0), 0, 7);
    QVERIFY(state);
    QCOMPARE(VyPDFAnnotationHelper::annotationStateText(state), QStringLiteral("None"));
    QCOMPARE(VyPDFAnnotationHelper::annotationContents(state), QStringLiteral("Ann"));
}

void TestAnnotationHelper::marking()
{
    Doc d({"/Subtype /Square /Rect [0 0 10 10]"});
    VYPDF_ANNOTDICT comment = d.annot(0);
    VyPDFAnnotationHelper::setMarked(d.doc, comment, 0, true);
    g_author->name = QStringLiteral("Bob");
    VyPDFAnnotationHelper::setMarked(d.doc, comment, 0, false);
    // Marking differs from reviewing: the second call changes the existing annotation instead of
    // adding one to a chain, so there is the comment and one marking.
    QCOMPARE(d.count(), 2);
    VyPDFAnnotationReviewStates states;
    VyPDFAnnotationHelper::readReviewStates(states, d.doc, comment, 0);
    QVERIFY(states.markingAnnotation);
    QCOMPARE(states.markingState, 0);
    QCOMPARE(states.markingAuthor, QStringLiteral("Bob"));
    // The author and the state follow the last change, but the contents were written when Ann
    // first marked the comment and are left as they were.
    QCOMPARE(VyPDFAnnotationHelper::annotationContents(states.markingAnnotation), QStringLiteral("Marking set by Ann"));
    QCOMPARE(VyPDFAnnotationHelper::annotationStateText(states.markingAnnotation), QStringLiteral("Unmarked"));
    // Markings are reported in their own fields and must not turn up among the review states.
    QVERIFY(states.stateByAuthor.isEmpty());
}

void TestAnnotationHelper::reply()
{
    Doc d({"/Subtype /Square /Rect [0 0 10 10]"});
    VYPDF_ANNOTDICT comment = d.annot(0);
    VYPDF_ANNOTDICT reply = VyPDFAnnotationHelper::createReply(d.doc, comment, 0, QStringLiteral("Agreed"));
    QVERIFY(reply);
    QVERIFY(VyPDFAnnotDict_IsReply(reply));
    // A reply and a review state both refer to another annotation; a reply must not be taken for a
    // state, or it would enter the history read further down.
    QVERIFY(!VyPDFAnnotDict_IsReviewState(reply));
    QCOMPARE(VyPDFAnnotDict_GetInReplyTo(reply), comment);
    QCOMPARE(VyPDFAnnotationHelper::annotationContents(reply), QStringLiteral("Agreed"));
    QCOMPARE(VyPDFAnnotationHelper::annotationRichText(reply), QStringLiteral("Agreed"));
    QCOMPARE(VyPDFAnnotationHelper::annotationSubject(reply), QStringLiteral("Response"));
    QCOMPARE(rectOf(reply), QStringLiteral("0 0 0 0"));
    QCOMPARE(VyPDFAnnotDict_GetFlags(reply), 0);
    // Nothing to draw: no appearance is made for it, not even when asked.
    VyPDFAnnotationHelper::regenerateAnnotationAppearance(d.doc, reply, false);
    QVERIFY(!VyPDFAnnotDict_HasKey(reply, "AP"));
    QCOMPARE(rectOf(reply), QStringLiteral("0 0 0 0"));
    VyPDFAnnotationReviewStates states;
    VyPDFAnnotationHelper::readReviewStates(states, d.doc, comment, 0);
    QVERIFY(states.history.isEmpty());
    // Replies follow the same rule as other comments: no user name, no annotation.
    g_author->name.clear();
    QVERIFY(!VyPDFAnnotationHelper::createReply(d.doc, comment, 0, QStringLiteral("x")));
}

void TestAnnotationHelper::stateCycles()
{
    // Two state annotations that name each other: every walk ends.
    const QByteArray state = "/Subtype /Text /State (Accepted) /StateModel (Review) /T (Ann) /IRT ";
    // The references are filled in when the file is built, so annotation 0 answers 1 and 1 answers
    // 0. The square belongs to neither.
    Doc d({state + "%A1%", state + "%A0%", "/Subtype /Square /Rect [0 0 1 1]"});
    QList<VYPDF_ANNOTDICT> list;
    VyPDFAnnotationHelper::collectStateAnnotations(d.doc, 0, d.annot(0), list);
    // The annotation the walk starts from is not listed as its own state, even though the cycle
    // leads back to it.
    QCOMPARE(list, QList<VYPDF_ANNOTDICT> {d.annot(1)});
    QSet<VYPDF_ANNOTDICT> related;
    VyPDFAnnotationHelper::collectRelatedAnnotations(d.doc, 0, d.annot(0), true, related);
    // This set does include the starting annotation, so the pair counts 2, and removing both
    // leaves just the square.
    QCOMPARE(related.size(), 2);
    VyPDFAnnotationHelper::removeAnnotationWithRelated(d.doc, d.annot(0), 0, true);
    QCOMPARE(d.count(), 1);
}

void TestAnnotationHelper::removingWithRelated_data()
{
    QTest::addColumn<bool>("withRelated");
    QTest::addColumn<int>("left");
    // Out of 8 annotations, removing the comment with its 6 dependants leaves 1, removing it alone
    // leaves 7.
    QTest::newRow("with related") << true << 1;
    QTest::newRow("alone") << false << 7;
}

void TestAnnotationHelper::removingWithRelated()
{
    QFETCH(bool, withRelated);
    QFETCH(int, left);
    // A comment, a reply, a reply to the reply, each with a pop-up, a review
    // state on the comment, and one unrelated square.
    Doc d({"/Subtype /Square /Rect [0 0 10 10]", "/Subtype /Square /Rect [0 0 10 10]"});
    VYPDF_ANNOTDICT comment = d.annot(0);
    VYPDF_ANNOTDICT other = d.annot(1);
    VYPDF_ANNOTDICT reply = VyPDFAnnotationHelper::createReply(d.doc, comment, 0, QStringLiteral("a"));
    // Reached only through the first reply, so collecting has to follow replies to any depth, not
    // just those that name the comment directly.
    VYPDF_ANNOTDICT replyToReply = VyPDFAnnotationHelper::createReply(d.doc, reply, 0, QStringLiteral("b"));
    for (VYPDF_ANNOTDICT a : {comment, reply, replyToReply})
        QVERIFY(VyPDFAnnotationHelper::createPopupAnnotation(d.doc, 0, a, false));
    QVERIFY(VyPDFAnnotationHelper::setReviewState(d.doc, comment, 0, 1));
    // Two squares, two replies, three pop-ups and one review state.
    QCOMPARE(d.count(), 8);
    QSet<VYPDF_ANNOTDICT> related;
    VyPDFAnnotationHelper::collectRelatedAnnotations(d.doc, 0, comment, withRelated, related);
    // The comment counts itself: with related it is 1 + 2 replies + 3 pop-ups + 1 state = 7,
    // otherwise just 1.
    QCOMPARE(related.size(), withRelated ? 7 : 1);
    QVERIFY(!related.contains(other));
    VyPDFAnnotationHelper::removeAnnotationWithRelated(d.doc, comment, 0, withRelated);
    QCOMPARE(d.count(), left);
    QVERIFY(VyPDFPage_GetAnnotDictIndex(d.doc, 0, other) >= 0);
    // The handle of a removed annotation may still be asked and answers 0, which is no real
    // subtype.
    QCOMPARE(VyPDFAnnotDict_GetSubtype(comment), 0);
}

// Makes a main() with a core application only, so no display is needed. The class is declared in a
// .cpp file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestAnnotationHelper)
#include "tst_vypdfannotationhelper.moc"
