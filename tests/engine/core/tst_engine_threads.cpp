// Threads working on different documents at once: pages loaded, measured,
// recorded and closed under each document's own lock, beside calls that
// take the whole engine.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdf_ext.h"
#include "fpdf_text.h"
#include "fpdfview.h"
#include "vypdf_engine.h"
#include "vypdf_testing.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>
#include <QTest>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int PageCount = 6;
constexpr int Width = 120, Height = 160;

// A document of PageCount pages of text and shapes that differ by page and
// by seed; each page has an ink annotation without an appearance (made
// when the page is recorded) and a square with one; catalog adds entries
// to the catalog.
QByteArray makeDocument(int seed, const QByteArray &catalog = QByteArray())
{
    VyTestPdfWriter w;
    w.setCatalogEntries(catalog);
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

// The documents of seeds 0 to 3, open for the object's lifetime.
struct SeededDocuments
{
    std::vector<DocPtr> owned;
    std::vector<FPDF_DOCUMENT> docs;
    SeededDocuments()
    {
        for (int seed = 0; seed < 4; ++seed) {
            owned.push_back(openPdf(makeDocument(seed)));
            docs.push_back(owned.back().get());
        }
    }
    bool opened() const { return std::find(docs.begin(), docs.end(), nullptr) == docs.end(); }
};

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

// A document of three pages of text in three fonts: DejaVu Sans embedded
// (TrueType, trueType its bytes), Helvetica (the renderer's own CFF face)
// and a bold italic font the renderer has no face of (a regular one made
// bold and slanted stands in); filled, stroked with each join and cap, and
// filled and stroked; small and large, sheared and turned.
QByteArray glyphDocument(const QByteArray &trueType)
{
    VyTestPdfWriter w;
    const int file = w.addStream(trueType, "/Length1 " + QByteArray::number(trueType.size()));
    QByteArray widths;
    for (int c = 32; c <= 126; ++c)
        widths += QByteArray::number(480 + c % 7 * 40) + ' ';
    const QByteArray simple = "/FirstChar 32 /LastChar 126 /Widths [" + widths + "] /Encoding /WinAnsiEncoding ";
    const QByteArray dejaVu = w.ref(w.add("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans " + simple
                                          + "/FontDescriptor << /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 "
                                            "/FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 "
                                            "/Descent -236 /CapHeight 729 /StemV 80 /FontFile2 "
                                          + w.ref(file) + " >> >>"));
    const QByteArray helvetica = w.ref(w.add(VyTestPdfWriter::type1Font("Helvetica")));
    const QByteArray standIn =
            w.ref(w.add("<< /Type /Font /Subtype /TrueType /BaseFont /Quillwrite-BoldItalic " + simple
                        + "/FontDescriptor << /Type /FontDescriptor /FontName /Quillwrite-BoldItalic "
                          "/Flags 262240 /FontBBox [-200 -250 1100 950] /ItalicAngle -12 "
                          "/Ascent 900 /Descent -250 /CapHeight 700 /StemV 140 /FontWeight 700 >> >>"));
    const QByteArray resources =
            "/Resources << /Font << /F1 " + dejaVu + " /F2 " + helvetica + " /F3 " + standIn + " >> >>";
    for (int p = 0; p < 3; ++p) {
        const QByteArray n = QByteArray::number(p);
        QByteArray content = "BT /F1 6 Tf 8 285 Td (Small text of page " + n + ", 0123456789 !?&) Tj ET\n";
        content += "BT /F1 30 Tf 1 0 0.35 1 8 240 Tm (Sheared " + n + ") Tj ET\n";
        content += "BT /F2 22 Tf 0.8 0.6 -0.6 0.8 60 150 Tm (Turned Qg) Tj ET\n";
        content += "BT 2 Tr 1.2 w 1 j 0 0 1 RG /F1 34 Tf 8 110 Td (Fill+line) Tj ET\n";
        content += "BT 1 Tr 0.7 w 0 j 2 J /F2 26 Tf 8 80 Td (Outline " + n + ") Tj ET\n";
        content += "BT 1 Tr 0.9 w 2 j 1 J /F3 26 Tf 8 50 Td (Bevel ok) Tj ET\n";
        content += "BT /F3 " + QByteArray::number(9 + p * 4) + " Tf 8 20 Td (Bold italic stand-in) Tj ET\n";
        w.addPage("/MediaBox [0 0 200 300] " + resources, content);
    }
    return w.build();
}

// Every page of the document pdf, opened afresh, drawn at dpi with the
// render flags by each of threads new threads at once (so every thread
// meets every glyph with an empty glyph cache): the pixels each thread got.
QVector<QVector<QByteArray>> drawOnNewThreads(const QByteArray &pdf, int threads, double dpi, int flags)
{
    DocPtr doc = openPdf(pdf);
    const int pages = doc ? FPDF_GetPageCount(doc.get()) : 0;
    QVector<QVector<QByteArray>> out(threads, QVector<QByteArray>(pages));
    auto draw = [&](int t) {
        for (int i = 0; i < pages; ++i) {
            FPDF_PAGE page = FPDF_LoadPage(doc.get(), i);
            if (!page)
                continue;
            const int w = int(std::lround(FPDF_GetPageWidthF(page) * dpi / 72));
            const int h = int(std::lround(FPDF_GetPageHeightF(page) * dpi / 72));
            VYPDF_DISPLAYLIST list = VyPDFPage_RecordDisplayList(page, 0);
            FPDF_ClosePage(page);
            QByteArray pixels(w * h * 4, char(0xFF));
            FPDF_BITMAP bmp = FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRA_Premul, pixels.data(), w * 4);
            if (list && VyPDFDisplayList_Render(list, bmp, 0, 0, w, h, 0, flags, nullptr) == 0)
                out[t][i] = pixels;
            FPDFBitmap_Destroy(bmp);
            VyPDFDisplayList_Release(list);
        }
    };
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back(draw, t);
    for (std::thread &t : running)
        t.join();
    return out;
}

// The boxes of every character of every page of the document pdf, opened
// afresh (its fonts measure their glyphs anew), as text.
QStringList charBoxes(const QByteArray &pdf)
{
    QStringList out;
    DocPtr doc = openPdf(pdf);
    for (int i = 0; doc && i < FPDF_GetPageCount(doc.get()); ++i) {
        PagePtr page(FPDF_LoadPage(doc.get(), i));
        FPDF_TEXTPAGE text = FPDFText_LoadPage(page.get());
        for (int c = 0; c < FPDFText_CountChars(text); ++c) {
            FS_POINTF p[4] = {};
            FPDFText_GetCharBox(text, c, &p[0], &p[1], &p[2], &p[3]);
            QString box = QString::asprintf("page %d char %d:", i, c);
            for (const FS_POINTF &q : p)
                box += QString::asprintf(" %.4f %.4f", q.x, q.y);
            out << box;
        }
        FPDFText_ClosePage(text);
    }
    return out;
}

// Switches the threads' own FreeType faces on or off for its lifetime.
struct ThreadGlyphFaces
{
    explicit ThreadGlyphFaces(bool on) { VyEngineTest_SetThreadGlyphFaces(on); }
    ~ThreadGlyphFaces() { VyEngineTest_SetThreadGlyphFaces(1); }
};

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

// An unsupported-feature handler that counts its reports.
struct CountingHandler : UNSUPPORT_INFO
{
    std::atomic<int> reports {0};
    CountingHandler()
    {
        version = 1;
        FSDK_UnSupport_Handler = [](UNSUPPORT_INFO *info, int) { ++static_cast<CountingHandler *>(info)->reports; };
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
        const SeededDocuments seeded;
        QVERIFY(seeded.opened());
        const std::vector<FPDF_DOCUMENT> &docs = seeded.docs;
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

    // Four threads open documents (from memory and from a file, each
    // reporting an unsupported feature as it opens), draw a page of each and
    // close them, every other one with a page still open (which closes
    // under the whole engine and leaves the page a valid handle), while
    // four others record the pages of documents open all along: every page
    // draws as one thread draws it, every opening reports once.
    void documentsOpenAndCloseWhileOthersRecord()
    {
        const SeededDocuments seeded;
        QVERIFY(seeded.opened());
        const std::vector<FPDF_DOCUMENT> &docs = seeded.docs;
        const QVector<QByteArray> expected = renderAll(docs);
        const QByteArray opened = makeDocument(5, "/AcroForm << /Fields [] /XFA [] >>");
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(opened);
        file.close();
        const QByteArray path = QFile::encodeName(file.fileName());
        QVector<QByteArray> openedExpected;
        {
            DocPtr doc = openPdf(opened);
            openedExpected = renderAll({doc.get()});
        }

        CountingHandler handler;
        QVERIFY(FSDK_SetUnSpObjProcessHandler(&handler));
        constexpr int Openers = 4, Rounds = 6;
        std::atomic<int> wrong {0};
        auto opener = [&](int id) {
            for (int round = 0; round < Rounds; ++round) {
                FPDF_DOCUMENT doc = round % 3 == 0 ? FPDF_LoadDocument(path.constData(), nullptr)
                                                   : FPDF_LoadMemDocument(opened.constData(), opened.size(), nullptr);
                const int index = (id + round) % PageCount;
                if (!doc || FPDF_GetPageCount(doc) != PageCount || renderPage(doc, index) != openedExpected[index]) {
                    ++wrong;
                    FPDF_CloseDocument(doc);
                    continue;
                }
                FPDF_PAGE kept = round % 2 ? FPDF_LoadPage(doc, index) : nullptr;
                FPDF_CloseDocument(doc);
                if (round % 2 && (!kept || FPDF_GetPageWidthF(kept) != 0.0f))
                    ++wrong;
                FPDF_ClosePage(kept);
            }
        };
        QVector<QByteArray> got(expected.size() * 2);
        std::atomic<int> next {0};
        auto recorder = [&] {
            for (int k = next++; k < got.size(); k = next++) {
                const int page = k % expected.size();
                got[k] = renderPage(docs[size_t(page % 4)], page / 4);
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < Openers; ++t) {
            threads.emplace_back(opener, t);
            threads.emplace_back(recorder);
        }
        for (std::thread &t : threads)
            t.join();
        FSDK_SetUnSpObjProcessHandler(nullptr);

        QCOMPARE(wrong.load(), 0);
        QCOMPARE(handler.reports.load(), Openers * Rounds);
        for (int k = 0; k < got.size(); ++k) {
            const int page = k % expected.size();
            QVERIFY2(got[k] == expected[page % 4 * PageCount + page / 4], qPrintable(QString("draw %1").arg(k)));
        }
    }

    // Glyphs drawn and measured on each thread's own FreeType faces give
    // the pixels of the renderer's shared faces (drawn under its lock by
    // one thread): the same size, transform and hinting (hinted without
    // smoothing), synthetic bold and slant, stroking, and glyph bounds, for
    // an embedded TrueType font and a built-in CFF one, eight threads
    // drawing the same glyphs at once.
    void glyphsOnEachThreadsFacesMatchTheSharedOnes_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("flags");
        QTest::newRow("150 dpi") << 150.0 << 0;
        QTest::newRow("150 dpi, text not smoothed") << 150.0 << int(FPDF_RENDER_NO_SMOOTHTEXT);
        QTest::newRow("72 dpi, text not smoothed") << 72.0 << int(FPDF_RENDER_NO_SMOOTHTEXT);
        QTest::newRow("300 dpi") << 300.0 << 0;
    }
    void glyphsOnEachThreadsFacesMatchTheSharedOnes()
    {
        QFETCH(double, dpi);
        QFETCH(int, flags);
        QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (!font.open(QIODevice::ReadOnly))
            QSKIP("DejaVu Sans is not installed");
        const QByteArray pdf = glyphDocument(font.readAll());
        QVector<QByteArray> expected;
        {
            ThreadGlyphFaces shared(false);
            expected = drawOnNewThreads(pdf, 1, dpi, flags).first();
        }
        QCOMPARE(expected.size(), 3);
        const QVector<QVector<QByteArray>> got = drawOnNewThreads(pdf, 8, dpi, flags);
        for (int t = 0; t < got.size(); ++t) {
            for (int i = 0; i < expected.size(); ++i) {
                QVERIFY(!expected[i].isEmpty());
                QVERIFY2(got[t][i] == expected[i], qPrintable(QString("page %1 on thread %2").arg(i).arg(t)));
            }
        }
    }

    // Glyph bounds measured on the thread's own faces are the shared
    // faces' ones: the characters' ink boxes of a text page agree.
    void glyphBoundsOnTheThreadsFacesMatchTheSharedOnes()
    {
        QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (!font.open(QIODevice::ReadOnly))
            QSKIP("DejaVu Sans is not installed");
        const QByteArray pdf = glyphDocument(font.readAll());
        QStringList expected;
        {
            ThreadGlyphFaces shared(false);
            expected = charBoxes(pdf);
        }
        QVERIFY(expected.size() > 100);
        const QStringList got = charBoxes(pdf);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i], expected[i]);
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
