// Helpers shared by the engine tests: opening documents made by the tests,
// saving them into memory and reading UTF-16LE results.
#ifndef VY_TESTS_ENGINETESTUTIL_H
#define VY_TESTS_ENGINETESTUTIL_H

#include "fpdf_save.h"
#include "fpdfview.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QTest>

#include <memory>

// An FPDF_FILEWRITE collecting the bytes, optionally refusing them.
struct MemoryWriter : FPDF_FILEWRITE
{
    QByteArray bytes;
    bool refuse = false;
    MemoryWriter()
    {
        version = 1;
        WriteBlock = [](FPDF_FILEWRITE *self, const void *data, unsigned long size) -> int {
            auto *w = static_cast<MemoryWriter *>(self);
            if (w->refuse)
                return 0;
            w->bytes.append(static_cast<const char *>(data), int(size));
            return 1;
        };
    }
};

inline FPDF_DOCUMENT loadBytes(const QByteArray &bytes, const char *password = nullptr)
{
    return FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), password);
}

inline QByteArray saveBytes(FPDF_DOCUMENT doc, FPDF_DWORD flags, bool *ok = nullptr)
{
    MemoryWriter w;
    const bool done = FPDF_SaveAsCopy(doc, &w, flags) != 0;
    if (ok)
        *ok = done;
    return w.bytes;
}

// UTF-16LE buffer (with terminator) to QString.
inline QString fromUtf16Buffer(const QByteArray &buf)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buf.constData()), buf.size() / 2 - 1);
}

// Handles that close at the end of their scope, also when a check fails
// part way.
struct DocCloser
{
    void operator()(fpdf_document_t__ *d) const { FPDF_CloseDocument(d); }
};
struct PageCloser
{
    void operator()(fpdf_page_t__ *p) const { FPDF_ClosePage(p); }
};
struct BitmapCloser
{
    void operator()(fpdf_bitmap_t__ *b) const { FPDFBitmap_Destroy(b); }
};
using DocPtr = std::unique_ptr<fpdf_document_t__, DocCloser>;
using PagePtr = std::unique_ptr<fpdf_page_t__, PageCloser>;
using BitmapPtr = std::unique_ptr<fpdf_bitmap_t__, BitmapCloser>;

inline DocPtr openPdf(const QByteArray &bytes)
{
    return DocPtr(loadBytes(bytes));
}

// The first page of a document opened from (a copy of) bytes.
class OpenPage
{
    DocPtr m_doc;
    PagePtr m_page;

public:
    explicit OpenPage(const QByteArray &bytes)
        : m_doc(openPdf(bytes)), m_page(m_doc ? FPDF_LoadPage(m_doc.get(), 0) : nullptr), doc(m_doc.get()),
          page(m_page.get())
    { }
    FPDF_DOCUMENT const doc;
    FPDF_PAGE const page;
};

// The page drawn into a w x h BGRx bitmap (white first) with the render
// flags (0: without annotations), as its rows of pixels.
inline QByteArray renderPixels(FPDF_PAGE page, int w, int h, int flags = 0)
{
    BitmapPtr bmp(FPDFBitmap_Create(w, h, 0));
    if (!bmp)
        return QByteArray();
    FPDFBitmap_FillRect(bmp.get(), 0, 0, w, h, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp.get(), page, 0, 0, w, h, 0, flags);
    const int stride = FPDFBitmap_GetStride(bmp.get());
    QByteArray out;
    const char *data = static_cast<const char *>(FPDFBitmap_GetBuffer(bmp.get()));
    for (int y = 0; y < h; ++y)
        out.append(data + static_cast<size_t>(y) * stride, w * 4);
    return out;
}

// One data row (column "path") for every PDF of the shared corpus, named by
// its path inside the corpus, in name order. Without the corpus the calling
// test is skipped (a data function without rows would abort the program).
// The shared corpus folder; VY_CORPUS_DIR in the environment names another
// one (a build outside the usual folder layout).
inline QString corpusDir()
{
    return qEnvironmentVariable("VY_CORPUS_DIR", QStringLiteral(VY_CORPUS_DIR));
}

inline void addCorpusRows(const QStringList &patterns = {"*.pdf", "*.PDF"})
{
    QTest::addColumn<QString>("path");
    const QDir corpus(corpusDir());
    if (!corpus.exists())
        QSKIP("the shared corpus is not present");
    QStringList files;
    QDirIterator it(corpus.path(), patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    if (files.isEmpty())
        QSKIP("no file of the shared corpus matches");
    files.sort();
    for (const QString &f : files)
        QTest::newRow(qPrintable(corpus.relativeFilePath(f))) << f;
}

#endif
