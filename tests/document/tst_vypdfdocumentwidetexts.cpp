// Document-wide texts written onto and removed from pages: page ranges and
// lists, the skip page, kinds, progress, removal before writing, the
// first-page exclusion and the watermark's picture, with a stand-in writer
// that writes marked paths.
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFTextFragWriterInterface.h"
#include "VyProgressReportInterface.h"
#include "VyTextTestDocument.h"

#include <fpdf_edit.h>

#include <QtTest>

namespace {

// The mark name shared by mark(), which puts it on an object with a DocId parameter, and marks(),
// which looks it up. Both must use the same name, or written objects would be listed as unmarked.
const char *const kMark = "XXVYPDF_TextFrag";

// Creates the document-wide text documents of the kinds in the document's
// private data (header first, then footer, page numbering, watermark).
VyPDFDocumentPrivateData::TextDocumentsItem *textDocuments(VyPDFDocument *p_document, const QList<int> &p_kinds)
{
    // The item belongs to the document's private data, and its accessors are called for their side
    // effect of creating the text. Objects written for these texts later carry the ids -1 for the
    // header, -2 for the footer, -3 for page numbering and -4 for the watermark.
    VyPDFDocumentPrivateData::TextDocumentsItem *item = p_document->privateData()->textDocumentsItem();
    for (int kind : p_kinds) {
        switch (kind) {
        case VyPDFDocumentPrivateData::Header:
            item->headerTextDocument();
            break;
        case VyPDFDocumentPrivateData::Footer:
            item->footerTextDocument();
            break;
        case VyPDFDocumentPrivateData::AutoPageNumbering:
            item->autoPageNumberingTextDocument();
            break;
        default:
            item->createTextWatermark(QStringLiteral("Draft"));
        }
    }
    return item;
}

// The ids of marked objects on a page, in stacking order, images as "i-4".
QStringList marks(VyPDFPage *p_page)
{
    // One entry goes in per page object, "-" standing for an unmarked one, so that a position in
    // this list is also the object's index on the page. remove(), findObjectIndex() and
    // writeTextDocument() depend on that.
    QStringList out;
    // Callers such as remove() hold a locker of their own when they come here, so the lock has to
    // nest on one thread.
    VyPDFEngineLocker locker;
    FPDF_PAGE page = p_page->handle();
    for (int i = 0; i < FPDFPage_CountObjects(page); ++i) {
        FPDF_PAGEOBJECT o = FPDFPage_GetObject(page, i);
        FPDF_PAGEOBJECTMARK m = VyPDFPageObj_GetMarkByName(o, kMark);
        int id = 0;
        if (m && FPDFPageObjMark_GetParamIntValue(m, "DocId", &id))
            out << (FPDFPageObj_GetType(o) == FPDF_PAGEOBJ_IMAGE ? "i" : "") + QString::number(id);
        else
            out << "-";
    }
    return out;
}

// Writes plain rectangles and a one-pixel picture in place of real text, tagged with the id of
// their text so that marks() can tell them apart. It also records the calls it gets, which lets
// the tests check how often and in what order the document drives a writer.
class StandInWriter : public VyPDFTextFragWriterInterface
{
public:
    int findObjectIndex(VyPDFPage *p_page, int p_docId) override
    {
        // The list search matches whole entries, so for id -4 the pattern accepts "i-4" as well as
        // "-4" but not the bare "-". In the list "-", "-1", "i-4", "-4" it gives 2, the lower of
        // the watermark's two objects; with no match it gives -1.
        return marks(p_page).indexOf(QRegularExpression("i?" + QString::number(p_docId)));
    }
    // A watermark's picture and text share one id, so the flag passed on to remove() decides which
    // of the two goes.
    void removeTextObjects(VyPDFPage *p_page, int p_docId) override { remove(p_page, p_docId, false); }
    void removeImageObject(VyPDFPage *p_page, int p_docId) override { remove(p_page, p_docId, true); }
    void prepareWorkingDocument(const VyPDFBasePrivateData::BaseTextDocument *p_text) override
    {
        prepared << p_text->id();
    }
    void setWorkingText(int, const QString &p_text) override { texts << p_text; }
    void setWorkingSize(int, const QSizeF &) override { }
    void writeImage(VyPDFPage *p_page, const VyPDFDocumentPrivateData::WatermarkTextDocument *p_watermark,
                    const VyPDFBasePrivateData::TextDocumentPlacement &) override
    {
        VyPDFEngineLocker locker;
        FPDF_PAGEOBJECT image = FPDFPageObj_NewImageObj(p_page->document()->handle());
        // A real picture: the page is written and read again.
        FPDF_BITMAP bitmap = FPDFBitmap_Create(1, 1, 0);
        FPDF_PAGE pages[] = {p_page->handle()};
        FPDFImageObj_SetBitmap(pages, 1, image, bitmap);
        // The image object has taken the pixels over by now, and the bitmap handle stays the
        // caller's to destroy.
        FPDFBitmap_Destroy(bitmap);
        mark(p_page, image, p_watermark->id());
        // From here on the page owns the image object, so it is not destroyed here.
        FPDFPage_InsertObject(p_page->handle(), image, 0);
    }
    bool hasImageObject(VyPDFPage *p_page, int p_docId) override
    {
        return marks(p_page).contains("i" + QString::number(p_docId));
    }
    void writeTextDocument(VyPDFPage *p_page, int p_docId, const QPointF &p_position, double, bool p_afterImage,
                           int p_stackingIndex) override
    {
        VyPDFEngineLocker locker;
        FPDF_PAGEOBJECT path = FPDFPageObj_CreateNewRect(float(p_position.x()), float(p_position.y()), 40, 10);
        FPDFPath_SetDrawMode(path, FPDF_FILLMODE_WINDING, 0);
        mark(p_page, path, p_docId);
        // A negative index means no given place, and the path is appended on top of the page's
        // objects.
        int index = p_stackingIndex;
        // The picture must already be on the page for this. With "-", "-1", "i-4" the picture is
        // at 2, so the text is inserted at 3, directly above it, whatever stacking index was
        // passed.
        if (p_afterImage)
            index = marks(p_page).indexOf("i" + QString::number(p_docId)) + 1;
        if (index < 0)
            FPDFPage_InsertObject(p_page->handle(), path, 0);
        else
            VyPDFPage_InsertObjectAt(p_page->handle(), path, index, 0);
    }
    void commitPage(VyPDFPage *p_page) override
    {
        VyPDFEngineLocker locker;
        // Object changes live only in the loaded page until its content is generated; without this
        // step they would be lost once the page is released and loaded again.
        FPDFPage_GenerateContent(p_page->handle(), 1);
        p_page->reloadText();
        ++commits;
    }
    // Raised once per commitPage() call, so the tests can compare it with the number of pages
    // handled.
    int commits = 0;
    QList<int> prepared;
    QStringList texts;

private:
    static void mark(VyPDFPage *p_page, FPDF_PAGEOBJECT p_object, int p_id)
    {
        FPDF_PAGEOBJECTMARK m = FPDFPageObj_AddMark(p_object, kMark);
        // The id is stored as an integer parameter of the mark, which is how marks() reads it
        // back; a mark without it would be listed as "-".
        FPDFPageObjMark_SetIntParam(p_page->document()->handle(), p_object, m, "DocId", p_id);
    }
    static void remove(VyPDFPage *p_page, int p_id, bool p_images)
    {
        VyPDFEngineLocker locker;
        FPDF_PAGE page = p_page->handle();
        const QStringList m = marks(p_page);
        // The list is a snapshot taken before anything is removed. Going from the top down keeps
        // the lower indices valid, since a removal shifts only the objects above it.
        for (int i = m.size() - 1; i >= 0; --i) {
            if (m.at(i) != (p_images ? "i" : "") + QString::number(p_id))
                continue;
            FPDF_PAGEOBJECT o = FPDFPage_GetObject(page, i);
            // Removing an object hands it to the caller, which must destroy it. If the removal
            // fails the page still owns it, so it is left alone.
            if (FPDFPage_RemoveObject(page, o))
                FPDFPageObj_Destroy(o);
        }
    }
};

// Adds only a default constructor; the tests read maximum() and value() from the base class after
// a pass.
class Counter : public VyProgressReportInterface
{
public:
    Counter() : VyProgressReportInterface(0) { }
};

QList<QByteArray> pages(int p_count)
{
    QList<QByteArray> out;
    for (int i = 0; i < p_count; ++i)
        out << "0 0 1 1 re f\n"; // one unmarked object per page
    return out;
}

} // namespace

class TstVyPDFDocumentWideTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void pagesHandled_data();
    void pagesHandled();
    void applyingTwiceLeavesOneCopy();
    void firstPageExclusion();
    void removingByKind();
    void progressAndUnloadedPages();
    void onePassPerPage();
};

void TstVyPDFDocumentWideTexts::pagesHandled_data()
{
    // The columns first and last count only when hasRange is true, an empty list stands for no
    // list, and a skip of -1 skips nothing. Page indices start at 0.
    QTest::addColumn<bool>("hasRange");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QVector<int>>("list");
    QTest::addColumn<int>("skip");
    QTest::addColumn<QList<int>>("handled");
    QTest::newRow("all") << false << 0 << 0 << QVector<int>() << -1 << QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The document has ten pages, so a range running past the end stops at index 9.
    QTest::newRow("range 3 to 100") << true << 3 << 100 << QVector<int>() << -1 << QList<int>({3, 4, 5, 6, 7, 8, 9});
    QTest::newRow("range 12 to 15") << true << 12 << 15 << QVector<int>() << -1 << QList<int>();
    QTest::newRow("reversed range") << true << 5 << 4 << QVector<int>() << -1 << QList<int>();
    // A page listed twice is handled once.
    QTest::newRow("list 2 2 5") << false << 0 << 0 << QVector<int>({2, 2, 5}) << -1 << QList<int>({2, 5});
    QTest::newRow("skip page in range") << true << 1 << 3 << QVector<int>() << 2 << QList<int>({1, 3});
}

void TstVyPDFDocumentWideTexts::pagesHandled()
{
    QFETCH(bool, hasRange);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QVector<int>, list);
    QFETCH(int, skip);
    QFETCH(QList<int>, handled);
    VyTextTestDocument doc(pages(10));
    textDocuments(doc.document(), {VyPDFDocumentPrivateData::Header});
    StandInWriter writer;
    // The third argument is 0 to write texts and 1 to remove them. The list is handed over by
    // pointer together with a flag, so an empty one becomes false and null.
    doc.document()->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, hasRange, first, last, !list.isEmpty(),
                                           list.isEmpty() ? nullptr : &list, skip);
    QList<int> written;
    for (int i = 0; i < 10; ++i) {
        if (marks(doc.page(i).data()).contains("-1"))
            written << i;
    }
    QCOMPARE(written, handled);
    // Pages outside the selection must not be committed, and the repeated 2 in the list 2 2 5 must
    // give two commits, not three.
    QCOMPARE(writer.commits, handled.size());
}

void TstVyPDFDocumentWideTexts::applyingTwiceLeavesOneCopy()
{
    VyTextTestDocument doc(pages(2));
    textDocuments(doc.document(), {VyPDFDocumentPrivateData::Header, VyPDFDocumentPrivateData::AutoPageNumbering,
                                   VyPDFDocumentPrivateData::Watermark});
    StandInWriter writer;
    for (int run = 0; run < 2; ++run)
        doc.document()->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
    // The header goes where the first run's was (above the page's own
    // object), the watermark's text right after its picture.
    QCOMPARE(marks(doc.page(1).data()), QStringList({"-", "-1", "-3", "i-4", "-4"}));
    // Only page numbering sets a working text, one per page: two pages over two runs give four.
    QCOMPARE(writer.texts, QStringList({"1", "2", "1", "2"}));
    // Each text is prepared once per run and not once per page, which would give twelve entries
    // instead of six.
    QCOMPARE(writer.prepared, QList<int>({-1, -3, -4, -1, -3, -4}));
}

void TstVyPDFDocumentWideTexts::firstPageExclusion()
{
    VyTextTestDocument doc(pages(3));
    VyPDFDocumentPrivateData::TextDocumentsItem *item =
            textDocuments(doc.document(), {VyPDFDocumentPrivateData::Header});
    StandInWriter writer;
    doc.document()->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
    QVERIFY(marks(doc.page(0).data()).contains("-1"));
    // The flag takes effect at the next pass, which must take the header written by the first run
    // off page 0 and not merely pass the page over.
    item->headerTextDocument()->hideOnTitlePage = true;
    doc.document()->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
    QCOMPARE(marks(doc.page(0).data()), QStringList({"-"}));
    QCOMPARE(marks(doc.page(1).data()), QStringList({"-", "-1"}));
}

void TstVyPDFDocumentWideTexts::removingByKind()
{
    VyTextTestDocument doc(pages(1));
    VyPDFDocument *d = doc.document();
    textDocuments(d, {VyPDFDocumentPrivateData::Header, VyPDFDocumentPrivateData::Watermark});
    StandInWriter writer;
    d->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
    QCOMPARE(marks(doc.page(0).data()), QStringList({"-", "-1", "i-4", "-4"}));
    const QSet<int> headers {-1};
    // With the flag set, only texts whose id is in the set are removed, so both watermark objects
    // stay. The call after it passes false and no set, which removes the rest.
    d->applyDocumentWideTexts(&writer, nullptr, 1, true, &headers, false, 0, 0, false, nullptr, -1);
    QCOMPARE(marks(doc.page(0).data()), QStringList({"-", "i-4", "-4"}));
    d->applyDocumentWideTexts(&writer, nullptr, 1, false, nullptr, false, 0, 0, false, nullptr, -1);
    QCOMPARE(marks(doc.page(0).data()), QStringList({"-"}));
}

void TstVyPDFDocumentWideTexts::progressAndUnloadedPages()
{
    VyTextTestDocument doc(pages(5));
    const QList<int> kinds {VyPDFDocumentPrivateData::Header, VyPDFDocumentPrivateData::Footer};
    textDocuments(doc.document(), kinds);
    StandInWriter writer;
    Counter counter;
    doc.document()->applyDocumentWideTexts(&writer, &counter, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
    // Progress counts texts times pages: 2 texts on 5 pages make 10.
    QCOMPARE(counter.maximum(), 10);
    QCOMPARE(counter.value(), 10);
    Counter skipping;
    doc.document()->applyDocumentWideTexts(&writer, &skipping, 0, false, nullptr, false, 0, 0, false, nullptr, 3);
    // The skipped page is not counted, leaving 4 pages of 2 texts.
    QCOMPARE(skipping.value(), 8);
    // A page tree that counts a page it does not have: that page is
    // reported, and still counted.
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 100 100]");
    // Relies on the writer's numbering, with object 2 as the page tree and object 3 as the only
    // page. The tree then claims two pages but lists one.
    pdf.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 2 >>");
    VyTextTestDocument broken;
    broken.open(pdf.build());
    if (broken.document()->pageCount() != 2)
        QSKIP("the engine does not keep the missing page");
    textDocuments(broken.document(), kinds);
    Counter both;
    const QList<int> unloaded = broken.document()->applyDocumentWideTexts(&writer, &both, 0, false, nullptr, false, 0,
                                                                          0, false, nullptr, -1);
    QCOMPARE(unloaded, QList<int>({1}));
    // Two texts on two pages, including the page that could not be loaded.
    QCOMPARE(both.value(), 4);
}

void TstVyPDFDocumentWideTexts::onePassPerPage()
{
    // Every text of a page is written before the page is committed once; a
    // page loaded only for the pass is given back, with its texts in the
    // document, and a page loaded before stays loaded.
    VyTextTestDocument doc(pages(4));
    textDocuments(doc.document(), {VyPDFDocumentPrivateData::Header, VyPDFDocumentPrivateData::Footer,
                                   VyPDFDocumentPrivateData::AutoPageNumbering});
    // Holding this pointer keeps page 2 loaded through the pass, while the other three are
    // released so that the pass has to load them itself.
    const QSharedPointer<VyPDFPage> held = doc.page(2);
    for (int i : {0, 1, 3})
        doc.document()->releasePage(i);
    StandInWriter writer;
    doc.document()->applyDocumentWideTexts(&writer, nullptr, 0, false, nullptr, false, 0, 0, false, nullptr, -1);
    // Three texts go onto each of the four pages, so a commit per text would give 12.
    QCOMPARE(writer.commits, 4);
    // This must come before the loop that reads the marks, because doc.page() loads the pages
    // again. That second loop then sees what the commits put into the document.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(doc.document()->isPageLoaded(i), i == 2);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(marks(doc.page(i).data()), QStringList({"-", "-1", "-2", "-3"}));
}

QTEST_MAIN(TstVyPDFDocumentWideTexts)
#include "tst_vypdfdocumentwidetexts.moc"
