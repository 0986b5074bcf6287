// Page import: ranges, references between imported pages, fields and the
// form merge, twins, inherited page entries, long reference chains; real
// files imported twice, checked with qpdf and mutool.
#include "EngineTestUtil.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"

#include "fpdf_doc.h"
#include "fpdf_edit.h"
#include "fpdf_ppo.h"
#include "vypdf_nav.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Long enough that following the chain by recursion would overflow the
// stack; the sanitizer build's frames are larger, and it runs slower.
#ifdef __SANITIZE_ADDRESS__
constexpr int kChainLength = 8000;
#else
constexpr int kChainLength = 40000;
#endif

// Pages whose widths tell them apart: page i (1-based) is 100 + i wide.
QByteArray numberedPages(int count, const QByteArray &catalog = QByteArray())
{
    // The width serves as the page's identity: after an import, a list such as 102, 101 tells
    // which source pages came and in which order.
    VyTestPdfWriter pdf;
    for (int i = 1; i <= count; ++i)
        pdf.addPage("/MediaBox [0 0 " + QByteArray::number(100 + i) + " 200]");
    pdf.setCatalogEntries(catalog);
    return pdf.build();
}

// Sizes are read by index, without loading the pages. A page rotated by 90 degrees reports its
// width and height swapped, as inheritedEntries relies on.
QVector<int> pageWidths(FPDF_DOCUMENT doc)
{
    QVector<int> widths;
    for (int i = 0; i < FPDF_GetPageCount(doc); ++i) {
        double w = 0, h = 0;
        FPDF_GetPageSizeByIndex(doc, i, &w, &h);
        widths << qRound(w);
    }
    return widths;
}

QString metaText(FPDF_DOCUMENT doc, const char *tag)
{
    // The call without a buffer gives the size in bytes of the UTF-16 text with its terminator;
    // the second call fills a buffer of that size.
    QByteArray buf(int(FPDF_GetMetaText(doc, tag, nullptr, 0)), '\0');
    FPDF_GetMetaText(doc, tag, buf.data(), buf.size());
    return fromUtf16Buffer(buf);
}

// Saves the document, reopens the bytes and hands back both.
DocPtr reloaded(FPDF_DOCUMENT doc, QByteArray *bytes = nullptr)
{
    // The bytes go back to callers that also search the raw text or hand the file to qpdf; the
    // others leave the pointer out.
    const QByteArray saved = saveBytes(doc, 0);
    if (bytes)
        *bytes = saved;
    return openPdf(saved);
}

// The fields qpdf finds: fully qualified name -> value (as JSON text).
QMultiMap<QString, QString> qpdfFields(const QString &file)
{
    // A multimap, so that two fields with the same full name both stay visible to the tests.
    QMultiMap<QString, QString> fields;
    const VyPeerRun run =
            runPeer(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=acroform"), file});
    // Output that is not the expected JSON turns into empty objects and an empty list at each
    // step, so a failed run gives no fields instead of a crash.
    const QJsonArray list = QJsonDocument::fromJson(run.output).object()["acroform"].toObject()["fields"].toArray();
    for (const QJsonValue &f : list) {
        const QJsonValue v = f.toObject()["value"];
        // A QJsonDocument holds only an array or an object, so the value is wrapped in an array of
        // one. The text value Ada, which qpdf writes with a "u:" prefix, becomes ["u:Ada"], and
        // this is the form the tests compare with.
        fields.insert(f.toObject()["fullname"].toString(),
                      QString::fromUtf8(QJsonDocument(QJsonArray {v}).toJson(QJsonDocument::Compact)));
    }
    return fields;
}

// What qpdf makes of saved bytes: whether --check finds them clean, and the
// fields.
struct PeerView
{
    // Stays false when the file could not be written, so the tests then fail instead of passing
    // unchecked.
    bool clean = false;
    QByteArray report;
    QMultiMap<QString, QString> fields;

    explicit PeerView(const QByteArray &saved)
    {
        // The directory is removed when the constructor ends. Both qpdf runs therefore happen
        // here, and only their results are kept.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("peer.pdf"));
        if (!VyTestPdfWriter::writeFile(file, saved))
            return;
        clean = qpdfCheckClean(file, &report);
        fields = qpdfFields(file);
    }
};

// The saved text of the first object that contains marker.
QString objectWith(const QByteArray &saved, const QString &marker)
{
    // One character per byte, so positions in the text are positions in the file. The first match
    // decides, so a marker has to be one that occurs first in the object wanted.
    const QString text = QString::fromLatin1(saved.constData(), saved.size());
    const int at = text.indexOf(marker);
    if (at < 0)
        return QString();
    // The cut runs from the " obj" before the marker to the "endobj" after it, without the
    // object's number. If the marker lies in a nested dictionary, the text is that of the whole
    // enclosing object.
    const int start = text.lastIndexOf(QStringLiteral(" obj"), at);
    return text.mid(start, text.indexOf(QStringLiteral("endobj"), at) - start);
}

} // namespace

// The tests build a source and a target document, import, and then mostly look at the saved and
// reopened result, since a wrong reference may show only in the file. They share nothing but the
// initialised library.
class TestEngineImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    // Ranges select source pages leniently; the pages arrive at the index
    // in the order the range gives.
    void ranges_data()
    {
        QTest::addColumn<QByteArray>("range");
        // A null QByteArray still returns a valid pointer from constData(), so a separate flag
        // tells the test when to pass nullptr.
        QTest::addColumn<bool>("nullRange");
        QTest::addColumn<int>("result");
        QTest::addColumn<QVector<int>>("widths");
        // The target has pages 50 and 60 wide and the import goes to index 1, so the imported
        // widths stand between these two. A descending range brings the pages in reverse.
        QTest::newRow("3-1") << QByteArray("3-1") << false << 1 << QVector<int> {50, 103, 102, 101, 60};
        // Page 99 does not exist and is skipped; the others keep the order in which they are
        // written.
        QTest::newRow("2,99,1") << QByteArray("2,99,1") << false << 1 << QVector<int> {50, 102, 101, 60};
        // Pages are counted from 1, and a start of 0 is pulled up to the first page.
        QTest::newRow("0-2") << QByteArray("0-2") << false << 1 << QVector<int> {50, 101, 102, 60};
        // The source has three pages, so nothing is selected. That is a failure, not an import of
        // zero pages, and the target stays as it was.
        QTest::newRow("5-") << QByteArray("5-") << false << 0 << QVector<int> {50, 60};
        // A character outside the range syntax refuses the whole range; page 1 before it is not
        // imported either.
        QTest::newRow("1;2") << QByteArray("1;2") << false << 0 << QVector<int> {50, 60};
        QTest::newRow("null: all") << QByteArray() << true << 1 << QVector<int> {50, 101, 102, 103, 60};
        QTest::newRow("empty: all") << QByteArray("") << false << 1 << QVector<int> {50, 101, 102, 103, 60};
        // Blanks and empty parts are ignored, a repeated page is copied again, and a range without
        // a start begins at page 1: the parts 2, 2 and -1 give 102, 102, 101.
        QTest::newRow("spaces, repeats") << QByteArray(" 2 ,, 2 ,-1") << false << 1
                                         << QVector<int> {50, 102, 102, 101, 60};
        // The first part is cut to 2-3, the second lies wholly past the end and adds nothing, and
        // the import still succeeds.
        QTest::newRow("beyond on both sides") << QByteArray("2-9,7-8") << false << 1 << QVector<int> {50, 102, 103, 60};
    }
    void ranges()
    {
        QFETCH(QByteArray, range);
        QFETCH(bool, nullRange);
        QFETCH(int, result);
        QFETCH(QVector<int>, widths);
        DocPtr source = openPdf(numberedPages(3));
        VyTestPdfWriter target;
        target.addPage("/MediaBox [0 0 50 50]");
        target.addPage("/MediaBox [0 0 60 60]");
        DocPtr doc = openPdf(target.build());
        // Starting at -1 shows that both results are written in every row, also when the range is
        // refused.
        int created = -1, merged = -1;
        QCOMPARE(int(FPDF_ImportPages(doc.get(), source.get(), nullRange ? nullptr : range.constData(), 1, &created,
                                      &merged)),
                 result);
        // The two pages of the target are taken off; a refused range leaves 2 - 2 = 0.
        QCOMPARE(created, widths.size() - 2);
        QCOMPARE(merged, 0);
        QCOMPARE(pageWidths(doc.get()), widths);
        DocPtr back = reloaded(doc.get());
        QCOMPARE(pageWidths(back.get()), widths);
        // Only a successful import is expected to set the Producer entry, so the refused rows
        // leave it unchecked.
        if (result)
            QCOMPARE(metaText(back.get(), "Producer"), QStringLiteral("PDF Quillmark Pro"));
    }

    void refusals()
    {
        DocPtr source = openPdf(numberedPages(2));
        DocPtr doc = openPdf(numberedPages(1));
        // The value 7 is one this call cannot produce, so the zeros below prove that the results
        // are reset even when the call is refused at once.
        int created = 7, merged = 7;
        QCOMPARE(int(FPDF_ImportPages(nullptr, source.get(), "1", 0, &created, &merged)), 0);
        QCOMPARE(created, 0);
        QCOMPARE(merged, 0);
        // Both result pointers may be null.
        QCOMPARE(int(FPDF_ImportPages(doc.get(), nullptr, "1", 0, nullptr, nullptr)), 0);
        // A document cannot be its own source.
        QCOMPARE(int(FPDF_ImportPages(doc.get(), doc.get(), "1", 0, nullptr, nullptr)), 0);
        QCOMPARE(int(FPDF_ImportPages(doc.get(), source.get(), "1", 99, &created, nullptr)), 1); // appended
        // Two pages in all: the target's own and the one appended. The three refused calls added
        // nothing.
        QCOMPARE(pageWidths(doc.get()), (QVector<int> {101, 101}));
    }

    // A source page that cannot be read ends the import: the pages made
    // before it go again.
    void failedImportRemovesItsPages()
    {
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 101 200]");
        pdf.addPage("/MediaBox [0 0 102 200]");
        // Object 2 is the page tree, and this replaces the one the writer would make. Its second
        // kid points to object 99, which does not exist, so source page 1 can be read and page 2
        // cannot. %P0% and %P1% stand for references to the first and second page added.
        pdf.set(2, "<< /Type /Pages /Kids [%P0% 99 0 R %P1%] /Count 3 >>");
        DocPtr source = openPdf(pdf.build());
        DocPtr doc = openPdf(numberedPages(1));
        int created = -1;
        // Page 1 is copied before page 2 fails, so there is a finished copy to take away again.
        QCOMPARE(int(FPDF_ImportPages(doc.get(), source.get(), "1,2", 1, &created, nullptr)), 0);
        QCOMPARE(created, 0);
        QByteArray saved;
        DocPtr back = reloaded(doc.get(), &saved);
        // One page is left. Its width equals that of the removed copy, so here the length of the
        // list is what counts.
        QCOMPARE(pageWidths(back.get()), QVector<int> {101});
        // Taking pages out again touches the page tree, so qpdf checks that the file is still well
        // formed.
        const PeerView peer(saved);
        QVERIFY2(peer.clean, peer.report.constData());
    }

    // Links between imported pages lead to the copies; a link to a page
    // left behind loses its destination.
    void linksToCopies()
    {
        VyTestPdfWriter pdf;
        const int p1 = pdf.addPage("/MediaBox [0 0 101 200]");
        pdf.addPage("/MediaBox [0 0 102 200]");
        pdf.addPage("/MediaBox [0 0 103 200]");
        // The placeholders count from 0: %P1% is the second page, which is imported, and %P2% in
        // the next link is the third, which is not.
        pdf.addAnnotation(p1, "/Subtype /Link /Rect [0 0 10 10] /Dest [%P1% /Fit]");
        pdf.addAnnotation(p1, "/Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [%P2% /XYZ 1 2 null] >>");
        DocPtr source = openPdf(pdf.build());
        DocPtr doc = openPdf(numberedPages(1));
        int created = 0;
        // At index 0 the copies come before the target's own page, so the first source page has
        // index 0 and the second index 1.
        QVERIFY(FPDF_ImportPages(doc.get(), source.get(), "1-2", 0, &created, nullptr));
        QCOMPARE(created, 2);
        DocPtr back = reloaded(doc.get());
        PagePtr page(FPDF_LoadPage(back.get(), 0));
        // The position carries over from call to call, so the links come in the order of the
        // page's annotations and must be fetched in that order.
        int pos = 0;
        FPDF_LINK first = nullptr, second = nullptr;
        QVERIFY(FPDFLink_Enumerate(page.get(), &pos, &first));
        QVERIFY(FPDFLink_Enumerate(page.get(), &pos, &second));
        // Index 1 is the copy of the second source page; the target's own page has moved to index
        // 2.
        QCOMPARE(FPDFDest_GetDestPageIndex(back.get(), FPDFLink_GetDest(back.get(), first)), 1);
        // Page 3 did not come: the go-to action keeps no destination.
        QVERIFY(!FPDFLink_GetDest(back.get(), second));
        // The action itself survives with its type; only its destination is gone.
        QCOMPARE(int(FPDFAction_GetType(FPDFLink_GetAction(second))), int(VYPDF_ACTION_GOTO));
    }

    // A widget with a parent field brings the top-level field, with only
    // the kids on imported pages; a page without widgets brings none.
    void fieldsWithParents()
    {
        VyTestPdfWriter pdf;
        const int p1 = pdf.addPage("/MediaBox [0 0 101 200]");
        const int p2 = pdf.addPage("/MediaBox [0 0 102 200]");
        pdf.addPage("/MediaBox [0 0 103 200]");
        // The tree is person, below it name, below that one widget on each of the first two pages.
        // Parents and kids refer to each other, so both field numbers are reserved before anything
        // is written.
        const int top = pdf.reserve();
        const int mid = pdf.reserve();
        const int w1 = pdf.addAnnotation(p1, "/Subtype /Widget /Rect [0 0 10 10] /P %P0% /Parent "
                                                     + VyTestPdfWriter::ref(mid));
        const int w2 = pdf.addAnnotation(p2, "/Subtype /Widget /Rect [0 0 10 10] /P %P1% /Parent "
                                                     + VyTestPdfWriter::ref(mid));
        pdf.set(top, "<< /T (person) /Kids [" + VyTestPdfWriter::ref(mid) + "] >>");
        pdf.set(mid, "<< /T (name) /FT /Tx /V (Ada) /Parent " + VyTestPdfWriter::ref(top) + " /Kids ["
                             + VyTestPdfWriter::ref(w1) + ' ' + VyTestPdfWriter::ref(w2) + "] >>");
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(top)
                              + "] /DA (/Helv 0 Tf 0 g) /NeedAppearances true /SigFlags 1 /Q 1 >>");
        DocPtr source = openPdf(pdf.build());

        DocPtr none = openPdf(numberedPages(1));
        int merged = -1;
        // Page 3 has no widgets, so the form is not merged although the page itself is imported.
        QVERIFY(FPDF_ImportPages(none.get(), source.get(), "3", 1, nullptr, &merged));
        QCOMPARE(merged, 0);

        // The target's form has a DA of its own but none of the other entries, so one import tests
        // both cases: an entry that is present stays, and one that is missing is taken from the
        // source.
        DocPtr doc = openPdf(numberedPages(1, "/AcroForm << /Fields [] /DA (/Cour 9 Tf 0 g) >>"));
        // Only the first page comes, so the widget of the second must not be drawn in through the
        // Kids of their common parent.
        QVERIFY(FPDF_ImportPages(doc.get(), source.get(), "1", 1, nullptr, &merged));
        QCOMPARE(merged, 1);
        QByteArray saved;
        DocPtr back = reloaded(doc.get(), &saved);
        // The search works whether the form is an object of its own or stands inside the catalog.
        const QString form = objectWith(saved, QStringLiteral("/Fields"));
        QVERIFY2(form.contains(QRegularExpression(QStringLiteral("/DA\\s*\\(/Cour 9 Tf 0 g\\)"))), qPrintable(form));
        QVERIFY2(form.contains(QRegularExpression(QStringLiteral("/NeedAppearances\\s*true"))), qPrintable(form));
        QVERIFY2(form.contains(QRegularExpression(QStringLiteral("/SigFlags\\s*1"))), qPrintable(form));
        QVERIFY2(form.contains(QRegularExpression(QStringLiteral("/Q\\s*1"))), qPrintable(form));
        // The middle field keeps one kid: the widget of the imported page.
        const QString name = objectWith(saved, QStringLiteral("(name)"));
        // The pattern allows exactly one reference between the brackets; a second kid or an empty
        // list fails it.
        QVERIFY2(name.contains(QRegularExpression(QStringLiteral("/Kids\\s*\\[\\s*\\d+ 0 R\\s*\\]"))),
                 qPrintable(name));

        const PeerView peer(saved);
        QVERIFY2(peer.clean, peer.report.constData());
        const auto &fields = peer.fields;
        // The page leads only to the widget, so the full name shows that both levels above it were
        // brought along and linked. The key list repeats a name for each entry, so a duplicate
        // would also fail here.
        QCOMPARE(fields.keys(), QStringList {QStringLiteral("person.name")});
        QCOMPARE(fields.value(QStringLiteral("person.name")), QStringLiteral("[\"u:Ada\"]"));
    }

    // A page imported twice shares no annotation or field with its twin;
    // clashing top-level names get numbers; resources merge by name.
    void twinsAndClashes()
    {
        VyTestPdfWriter pdf;
        // The private data carries a recognisable value, <0001>, which is counted in the saved
        // file to see whether each copy has its own.
        const int p1 = pdf.addPage("/MediaBox [0 0 101 200] /PieceInfo << /VYPDF << /LastModified (D:1) "
                                   "/Private << >> /signs <0001> >> >>");
        const int w = pdf.addAnnotation(p1, "/Subtype /Widget /FT /Tx /T (city) /V (Oslo) /Rect [0 0 10 10] /P %P0%");
        // Made as a plain object and then listed on the page, because its number is also needed
        // for the calculation order (CO) in the form.
        const int co = pdf.add("<< /Subtype /Widget /FT /Tx /T (sum) /Rect [0 0 1 1] >>");
        pdf.listAnnotation(p1, co);
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(w) + ' ' + VyTestPdfWriter::ref(co)
                              + "] /CO [" + VyTestPdfWriter::ref(co) + "] /DR << /Font << /Helv 90 0 R /ZaDb 91 0 R "
                              + ">> /ColorSpace << /CS0 /DeviceRGB >> >> >>");
        // The form refers to 90 and 91 before they exist. The numbers are chosen well above those
        // the writer hands out in turn, so they do not collide.
        pdf.set(90, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        pdf.set(91, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
        DocPtr source = openPdf(pdf.build());

        VyTestPdfWriter t;
        t.addPage("/MediaBox [0 0 50 50]"); // 3
        // The target also has a font called Helv, but it is Courier, so the same resource name
        // stands for different fonts in the two documents.
        const int courier = t.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
        const int mine = t.addAnnotation(3, "/Subtype /Widget /FT /Tx /T (city) /V (Rome) /Rect [0 0 9 9]");
        t.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(mine) + "] /DR << /Font << /Helv "
                            + VyTestPdfWriter::ref(courier) + " >> >> >>");
        DocPtr doc = openPdf(t.build());
        int created = 0, merged = 0;
        // The same page twice in one call: the second copy has to clash with the first as well as
        // with the target.
        QVERIFY(FPDF_ImportPages(doc.get(), source.get(), "1,1", 1, &created, &merged));
        QCOMPARE(created, 2);
        // Four fields arrive, two per copy, and the result is still 1: it tells whether the form
        // was merged, not how many fields came.
        QCOMPARE(merged, 1);
        QByteArray saved;
        DocPtr back = reloaded(doc.get(), &saved);
        const PeerView peer(saved);
        QVERIFY2(peer.clean, peer.report.constData());
        const auto &fields = peer.fields;
        // The target's field keeps its name and value, and the copies move on to city1 and city2.
        QCOMPARE(fields.value(QStringLiteral("city")), QStringLiteral("[\"u:Rome\"]"));
        QCOMPARE(fields.value(QStringLiteral("city1")), QStringLiteral("[\"u:Oslo\"]"));
        QCOMPARE(fields.value(QStringLiteral("city2")), QStringLiteral("[\"u:Oslo\"]"));
        // The target has no "sum", so the first copy keeps the plain name and only the second gets
        // a number.
        QVERIFY(fields.contains(QStringLiteral("sum")) && fields.contains(QStringLiteral("sum1")));

        // Each twin has annotations and private data of its own.
        const QString text = QString::fromLatin1(saved.constData(), saved.size());
        // Captures what stands between the brackets of each annotation list, which works because
        // the lists hold references and no nested arrays.
        QRegularExpression annots(QStringLiteral("/Annots\\s*\\[([^\\]]*)\\]"));
        QStringList lists;
        for (auto it = annots.globalMatch(text); it.hasNext();)
            lists << it.next().captured(1).simplified();
        // One list for the target's own page and one for each copy. The set on the next line drops
        // equal texts, so its size of 3 means that no two pages list the same annotations.
        QCOMPARE(lists.size(), 3);
        QCOMPARE(QSet<QString>(lists.begin(), lists.end()).size(), 3);
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("/signs\\s*<0001>"))), 2);

        // The target's own Helv stays; ZaDb and the colour space arrive;
        // the calculation order lists both copies of "sum".
        const QString form = objectWith(saved, QStringLiteral("/Fields"));
        // Exactly two references: the copies of "city" are not part of the calculation order.
        QVERIFY2(form.contains(QRegularExpression(QStringLiteral("/CO\\s*\\[\\s*\\d+ 0 R\\s+\\d+ 0 R\\s*\\]"))),
                 qPrintable(form));
        QVERIFY2(form.contains(QStringLiteral("/CS0")), qPrintable(form));
        QVERIFY(saved.contains("/ZapfDingbats"));
        // The name Helv was taken, so the source's font of that name is not used, and it must not
        // be carried along as an unused object either.
        QVERIFY(!saved.contains("/Helvetica"));
    }

    // Inherited page entries become the copy's own.
    void inheritedEntries()
    {
        VyTestPdfWriter pdf;
        // The page has no entries of its own; box, rotation and resources all stand on the page
        // tree node above it.
        pdf.addPage("", "0 0 1 rg 0 0 10 10 re f");
        pdf.setPagesEntries("/MediaBox [0 0 300 400] /Rotate 90 /Resources << /ProcSet [/PDF] >>");
        DocPtr source = openPdf(pdf.build());
        // The target's page tree has none of these entries, so a copy that went on relying on
        // inheritance would lose them.
        DocPtr doc = openPdf(numberedPages(1));
        QVERIFY(FPDF_ImportPages(doc.get(), source.get(), nullptr, 1, nullptr, nullptr));
        QByteArray saved;
        DocPtr back = reloaded(doc.get(), &saved);
        // The marker lies in the inherited resources. Finding Rotate and MediaBox in the same
        // object shows that all three were written into the page itself.
        const QString page = objectWith(saved, QStringLiteral("/ProcSet"));
        QVERIFY2(page.contains(QRegularExpression(QStringLiteral("/Rotate\\s*90"))), qPrintable(page));
        QVERIFY2(page.contains(QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0 0 300 400\\s*\\]"))),
                 qPrintable(page));
        double w = 0, h = 0;
        QVERIFY(FPDF_GetPageSizeByIndex(back.get(), 1, &w, &h));
        // The box is 300 by 400, and the rotation of 90 degrees makes the page 400 wide. Index 1
        // is the copy, behind the target's own page.
        QCOMPARE(qRound(w), 400);
    }

    // Long chains and circles of references are followed without
    // recursion and end.
    void referenceChains()
    {
        VyTestPdfWriter pdf;
        // Reserved first because the page refers to the head of the chain, which is filled in only
        // by the loop.
        const int first = pdf.reserve();
        pdf.addPage("/MediaBox [0 0 101 200] /VyChain " + VyTestPdfWriter::ref(first));
        int at = first;
        // Each pass fills the current object with an array that holds one reference to the next,
        // so the depth grows by one per object. Afterwards "at" is the last number reserved and
        // still without content.
        for (int i = 0; i < kChainLength; ++i) {
            const int next = pdf.reserve();
            pdf.set(at, "[" + VyTestPdfWriter::ref(next) + "]");
            at = next;
        }
        // The end closes two circles, one back to the head of the chain and one to the page that
        // started it. A copy that does not remember what it has already copied would never finish.
        pdf.set(at, "<< /Back " + VyTestPdfWriter::ref(first) + " /Self %P0% >>");
        DocPtr source = openPdf(pdf.build());
        QVERIFY(source);
        DocPtr doc = openPdf(numberedPages(1));
        int created = 0;
        QVERIFY(FPDF_ImportPages(doc.get(), source.get(), "1", 0, &created, nullptr));
        QCOMPARE(created, 1);
        QByteArray saved;
        DocPtr back = reloaded(doc.get(), &saved);
        QCOMPARE(pageWidths(back.get()), (QVector<int> {101, 101}));
        // The key occurs only in the last object, so finding it means the chain was followed to
        // its end.
        QVERIFY(saved.contains("/Back"));
    }

    // Real files imported into a new document, then once more: qpdf finds
    // the file clean and every source field twice with its value (renamed
    // the second time), mutool draws each copy like its source page, and
    // links lead to the copies.
    void corpusTwice()
    {
        // The directory is set by the build. Without it the test is skipped, not failed, so a
        // checkout without the real files can still run the rest.
        const QDir corpus(QStringLiteral(VY_CORPUS_DIR));
        if (!corpus.exists())
            QSKIP("no corpus");
        const QStringList files = {QStringLiteral("pdfjs/prefilled_f1040.pdf"), QStringLiteral("pdfjs/js-buttons.pdf"),
                                   QStringLiteral("pdfjs/page_with_number_and_link.pdf"),
                                   QStringLiteral("pdfium/links_highlights_annots.pdf")};
        DocPtr doc(FPDF_CreateNewDocument());
        // Remembers where each import landed: the index of its first page in the merged document,
        // counted from 0, and its number of pages.
        struct Copy
        {
            QString file;
            int offset;
            int pages;
        };
        QVector<Copy> copies;
        for (int round = 0; round < 2; ++round) {
            for (const QString &name : files) {
                // The source lives for one pass only and is closed before the merged document is
                // saved, so the copies cannot depend on it staying open.
                DocPtr source(FPDF_LoadDocument(corpus.filePath(name).toUtf8().constData(), nullptr));
                QVERIFY2(source, qPrintable(name));
                // The current page count used as index appends. A new document has no pages, so
                // the first file starts at 0.
                const int offset = FPDF_GetPageCount(doc.get());
                int created = 0;
                QVERIFY2(FPDF_ImportPages(doc.get(), source.get(), nullptr, offset, &created, nullptr),
                         qPrintable(name));
                QCOMPARE(created, FPDF_GetPageCount(source.get()));
                copies << Copy {name, offset, created};
            }
        }
        // Declared at this level because the merged file and all the drawings below are kept in it
        // until the test ends.
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("merged.pdf"));
        QVERIFY(VyTestPdfWriter::writeFile(out, saveBytes(doc.get(), 0)));
        QByteArray report;
        QVERIFY2(qpdfCheckClean(out, &report), report.constData());

        const auto merged = qpdfFields(out);
        for (const QString &name : files) {
            const auto fields = qpdfFields(corpus.filePath(name));
            for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
                // A clash changes only the top-level name, so the full name is split at its first
                // dot: "person.name" gives "person" and ".name".
                const QString top = it.key().section('.', 0, 0);
                const QString rest = it.key().contains('.') ? '.' + it.key().section('.', 1) : QString();
                // Digits may follow the top-level part while the rest has to match exactly: for
                // "person.name" both "person.name" and "person1.name" fit. Escaping keeps special
                // characters in field names literal.
                const QRegularExpression renamed('^' + QRegularExpression::escape(top) + "\\d*"
                                                 + QRegularExpression::escape(rest) + '$');
                int found = 0;
                for (auto m = merged.cbegin(); m != merged.cend(); ++m)
                    found += m.key().contains(renamed) && m.value() == it.value() ? 1 : 0;
                // At least two, not exactly two: if a file has the fields "a" and "a1" with equal
                // values, the copies of the second also match the pattern for the first.
                QVERIFY2(found >= 2, qPrintable(name + ": " + it.key()));
            }
        }

        DocPtr back = openPdf(saveBytes(doc.get(), 0));
        for (const Copy &c : copies) {
            // Links on the copy lead into the same copy.
            DocPtr source(FPDF_LoadDocument(corpus.filePath(c.file).toUtf8().constData(), nullptr));
            for (int p = 0; p < c.pages; ++p) {
                PagePtr sourcePage(FPDF_LoadPage(source.get(), p));
                PagePtr copyPage(FPDF_LoadPage(back.get(), c.offset + p));
                // Each page has its own position, and both move forward together, so the copy must
                // have its links in the same order as the source.
                int sp = 0, cp = 0;
                FPDF_LINK sl = nullptr, cl = nullptr;
                while (FPDFLink_Enumerate(sourcePage.get(), &sp, &sl)) {
                    QVERIFY(FPDFLink_Enumerate(copyPage.get(), &cp, &cl));
                    const int target = FPDFDest_GetDestPageIndex(source.get(), FPDFLink_GetDest(source.get(), sl));
                    const int copied = FPDFDest_GetDestPageIndex(back.get(), FPDFLink_GetDest(back.get(), cl));
                    // A link without a page destination, such as one to a web address, gives -1
                    // and must do so in the copy too. Otherwise the target moves by the offset:
                    // page index 2 in a copy that starts at 5 becomes 7. A link into the other
                    // copy of the same file would fail here.
                    QCOMPARE(copied, target < 0 ? -1 : c.offset + target);
                }
            }
            // Each copied page draws like its source page.
            const auto draw = [&](const QString &file, int first, int last, const QString &prefix) {
                // At 72 dpi one point is one pixel, which keeps the drawings small. The program
                // puts the page number in place of %d, and its range counts from 1 and includes
                // both ends.
                const VyPeerRun run = runPeer(QStringLiteral("mutool"),
                                              {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                                               QStringLiteral("72"), QStringLiteral("-o"),
                                               dir.filePath(prefix + QStringLiteral("%d.pnm")), file,
                                               QStringLiteral("%1-%2").arg(first).arg(last)});
                return run.exitCode == 0;
            };
            QVERIFY(draw(corpus.filePath(c.file), 1, c.pages, QStringLiteral("source")));
            // Page numbers in the merged file run on from copy to copy, hence the offset. The
            // source drawings always start at 1 and are overwritten for each copy, so the
            // comparison below has to follow before the next pass.
            QVERIFY(draw(out, c.offset + 1, c.offset + c.pages, QStringLiteral("copy")));
            for (int p = 1; p <= c.pages; ++p) {
                QFile fa(dir.filePath(QStringLiteral("source%1.pnm").arg(p)));
                QFile fb(dir.filePath(QStringLiteral("copy%1.pnm").arg(c.offset + p)));
                QVERIFY(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
                // The files are compared byte for byte, header included, so a different page size
                // fails just as a single different pixel does.
                QVERIFY2(fa.readAll() == fb.readAll(), qPrintable(QStringLiteral("%1 page %2").arg(c.file).arg(p)));
            }
        }
    }
};

// No display is needed here either: the pages are drawn by mutool as a separate program, and the
// test itself only compares files.
QTEST_GUILESS_MAIN(TestEngineImport)
#include "tst_engine_import.moc"
