// Threads working on different documents at once: pages loaded, measured,
// recorded and closed under each document's own lock, beside calls that
// take the whole engine.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdf_ext.h"
#include "fpdfview.h"
#include "vypdf_engine.h"

#include <QByteArray>
#include <QTest>
#include <QVector>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int PageCount = 6;
constexpr int Width = 120, Height = 160;

// A document of PageCount pages of text and shapes that differ by page and
// by seed; each page has an ink annotation without an appearance (made
// when the page is recorded) and a square with one.
QByteArray makeDocument(int seed)
{
    VyTestPdfWriter w;
    const QByteArray font = w.ref(w.add(VyTestPdfWriter::type1Font(seed % 2 ? "Times-Roman" : "Helvetica")));
    for (int i = 0; i < PageCount; ++i) {
        QByteArray content =
                VyTestPdfWriter::fillRect(10 + i * 5, 20 + seed * 3, 50, 30, 0.2 * (i % 5), 0.5, 0.1 * seed);
        for (int line = 0; line < 8; ++line)
            content += VyTestPdfWriter::text(8, 150 - line * 12, 9 + (i + seed) % 4,
                                             "Line " + QByteArray::number(line) + " of page " + QByteArray::number(i));
        const int page = w.addPage("/MediaBox [0 0 90 120] /Resources << /Font << /F1 " + font + " >> >>", content);
        const int ap = w.addStream("0 0 1 rg 0 0 20 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 20 20]");
        w.addAnnotation(page, "/Subtype /Square /Rect [60 60 80 80] /AP << /N " + w.ref(ap) + " >>");
        w.addAnnotation(page, "/Subtype /Ink /Rect [5 5 60 60] /C [1 0 0] /InkList [[10 10 30 50 55 12]]");
    }
    return w.build();
}

// Page index of doc recorded and drawn by the calling thread, without the
// engine lock around the calls.
QByteArray renderPage(FPDF_DOCUMENT doc, int index)
{
    QByteArray pixels(Width * Height * 4, char(0xFF));
    FPDF_PAGE page = FPDF_LoadPage(doc, index);
    if (!page)
        return {};
    VYPDF_DISPLAYLIST list = FPDF_GetPageWidthF(page) > 0 ? VyPDFPage_RecordDisplayList(page, FPDF_ANNOT) : nullptr;
    FPDF_ClosePage(page);
    if (!list)
        return {};
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(Width, Height, FPDFBitmap_BGRA_Premul, pixels.data(), Width * 4);
    const int drawn = VyPDFDisplayList_Render(list, bmp, 0, 0, Width, Height, 0, 0, nullptr);
    FPDFBitmap_Destroy(bmp);
    VyPDFDisplayList_Release(list);
    return drawn == 0 ? pixels : QByteArray();
}

// Every page of docs, drawn by one thread.
QVector<QByteArray> renderAll(const std::vector<FPDF_DOCUMENT> &docs)
{
    QVector<QByteArray> out;
    for (FPDF_DOCUMENT doc : docs) {
        for (int i = 0; i < PageCount; ++i)
            out << renderPage(doc, i);
    }
    return out;
}

// An unsupported-feature handler that calls into the engine from inside a
// page load (a document's work): once for the whole engine, once for
// another document.
struct ReentrantHandler : UNSUPPORT_INFO
{
    FPDF_DOCUMENT other = nullptr;
    std::atomic<int> reports {0};
    std::atomic<int> otherPageCount {-1};
    std::atomic<bool> otherPageLoaded {false};
    ReentrantHandler()
    {
        version = 1;
        FSDK_UnSupport_Handler = [](UNSUPPORT_INFO *info, int) {
            auto *self = static_cast<ReentrantHandler *>(info);
            ++self->reports;
            self->otherPageCount = FPDF_GetPageCount(self->other);
            FPDF_PAGE page = FPDF_LoadPage(self->other, 0);
            self->otherPageLoaded = page != nullptr;
            FPDF_ClosePage(page);
        };
    }
};

} // namespace

class TestEngineThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    // Eight threads share out the pages of four documents (neighbouring
    // pages belong to different documents, so several documents are
    // worked on at once) while another thread edits a fifth one through
    // whole-engine calls: every page shows what one thread alone draws, the
    // edits all land.
    void documentsAtOnceDrawAsOneThread()
    {
        std::vector<DocPtr> owned;
        std::vector<FPDF_DOCUMENT> docs;
        for (int seed = 0; seed < 4; ++seed) {
            owned.push_back(openPdf(makeDocument(seed)));
            QVERIFY(owned.back());
            docs.push_back(owned.back().get());
        }
        DocPtr edited = openPdf(makeDocument(9));
        QVERIFY(edited);
        const QVector<QByteArray> expected = renderAll(docs);
        for (const QByteArray &page : expected)
            QVERIFY(!page.isEmpty());

        QVector<QByteArray> got(expected.size());
        std::atomic<int> next {0};
        auto worker = [&] {
            for (int k = next++; k < got.size(); k = next++) {
                // Page k/4 of document k%4.
                got[k % 4 * PageCount + k / 4] = renderPage(docs[size_t(k % 4)], k / 4);
            }
        };
        std::thread editor([&] {
            for (int i = 0; i < PageCount; ++i) {
                FPDF_PAGE page = FPDF_LoadPage(edited.get(), i);
                FPDFPage_SetRotation(page, 1);
                FPDF_ClosePage(page);
                VyEngine_Lock();
                FPDF_GetPageCount(edited.get());
                VyEngine_Unlock();
            }
        });
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(worker);
        for (std::thread &t : threads)
            t.join();
        editor.join();

        for (int k = 0; k < got.size(); ++k)
            QVERIFY2(got[k] == expected[k],
                     qPrintable(QString("page %1 of document %2").arg(k % PageCount).arg(k / PageCount)));
        for (int i = 0; i < PageCount; ++i) {
            PagePtr page(FPDF_LoadPage(edited.get(), i));
            QCOMPARE(FPDFPage_GetRotation(page.get()), 1);
        }
    }

    // A callback from inside a page load on a thread of its own: a call for
    // the whole engine runs (no deadlock with the document's lock held), a
    // page of another document is refused rather than taken out of order.
    void callsFromInsideADocumentsWork()
    {
        VyTestPdfWriter w;
        const int page = w.addPage("/MediaBox [0 0 90 120]");
        w.addAnnotation(page, "/Subtype /Movie /Rect [0 0 10 10]");
        DocPtr doc = openPdf(w.build());
        DocPtr other = openPdf(makeDocument(1));
        QVERIFY(doc && other);

        ReentrantHandler handler;
        handler.other = other.get();
        QVERIFY(FSDK_SetUnSpObjProcessHandler(&handler));
        bool loaded = false;
        std::thread t([&] {
            FPDF_PAGE p = FPDF_LoadPage(doc.get(), 0);
            loaded = p != nullptr;
            FPDF_ClosePage(p);
        });
        t.join();
        FSDK_SetUnSpObjProcessHandler(nullptr);

        QVERIFY(loaded);
        QCOMPARE(handler.reports.load(), 1);
        QCOMPARE(handler.otherPageCount.load(), PageCount);
        QVERIFY(!handler.otherPageLoaded);
        // Called from a thread that holds no lock, the same calls work.
        PagePtr direct(FPDF_LoadPage(other.get(), 0));
        QVERIFY(direct);
    }
};

QTEST_GUILESS_MAIN(TestEngineThreads)
#include "tst_engine_threads.moc"
