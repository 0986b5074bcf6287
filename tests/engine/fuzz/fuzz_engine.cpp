// libFuzzer target over the engine's whole path for a file: open it, draw
// the first pages small with their annotations, read their objects, mark
// them all changed and regenerate, draw again, save the document in full
// and open the result. As the application's view does with a render it no
// longer needs, a watchdog cancels the work on an input after a few
// seconds. Built only with -DVY_FUZZ=ON (clang); run by scripts/fuzz.sh.
#include "fpdf_edit.h"
#include "fpdf_pageobj.h"
#include "fpdf_save.h"
#include "fpdfview.h"
#include "vypdf_content.h"
#include "vypdf_engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace {

const int kMaxPages = 3;
const int kRenderSize = 48;
const auto kInputBudget = std::chrono::seconds(5);

// Cancels the token when the input's work runs past kInputBudget.
class Watchdog
{
public:
    explicit Watchdog(VYPDF_CANCEL token)
        : m_thread([this, token] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, kInputBudget, [this] { return m_finished; }))
                  VyPDF_Cancel(token);
          })
    { }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

struct Sink : FPDF_FILEWRITE
{
    std::string bytes;
    Sink()
    {
        version = 1;
        WriteBlock = [](FPDF_FILEWRITE *self, const void *data, unsigned long size) -> int {
            auto *sink = static_cast<Sink *>(self);
            if (sink->bytes.size() + size > (64u << 20))
                return 0;
            sink->bytes.append(static_cast<const char *>(data), size);
            return 1;
        };
    }
};

void render(FPDF_PAGE page)
{
    FPDF_BITMAP bmp = FPDFBitmap_Create(kRenderSize, kRenderSize, 1);
    FPDFBitmap_FillRect(bmp, 0, 0, kRenderSize, kRenderSize, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, page, 0, 0, kRenderSize, kRenderSize, 0, FPDF_ANNOT);
    FPDFBitmap_Destroy(bmp);
}

void exercisePage(FPDF_DOCUMENT doc, int index)
{
    FPDF_PAGE page = FPDF_LoadPage(doc, index);
    if (!page)
        return;
    render(page);
    const int n = FPDFPage_CountObjects(page);
    for (int i = 0; i < n; ++i)
        VyPDFPageObj_SetDirty(FPDFPage_GetObject(page, i));
    if (n >= 0)
        FPDFPage_GenerateContent(page, 1);
    FPDF_ClosePage(page);
    // Drawn again from what was written.
    page = FPDF_LoadPage(doc, index);
    if (page) {
        render(page);
        FPDF_ClosePage(page);
    }
}

void exerciseDocument(const std::uint8_t *data, std::size_t size)
{
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(data, size, nullptr);
    if (!doc)
        return;
    const int pages = std::min(FPDF_GetPageCount(doc), kMaxPages);
    for (int i = 0; i < pages; ++i)
        exercisePage(doc, i);
    Sink sink;
    if (FPDF_SaveAsCopy(doc, &sink, FPDF_NO_INCREMENTAL)) {
        FPDF_DOCUMENT again = FPDF_LoadMemDocument64(sink.bytes.data(), sink.bytes.size(), nullptr);
        FPDF_CloseDocument(again);
    }
    FPDF_CloseDocument(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool initialised = [] {
        // Bounded work per input: a small store, a pixel budget for images
        // and a bound on content read into objects.
        VyPDF_SetMemoryLimits(64u << 20, 4u << 20, 8u << 20);
        FPDF_InitLibrary();
        return true;
    }();
    (void)initialised;
    VYPDF_CANCEL token = VyPDF_CreateCancel();
    VyPDF_SetThreadCancel(token);
    {
        const Watchdog watchdog(token);
        exerciseDocument(data, size);
    }
    VyPDF_SetThreadCancel(nullptr);
    VyPDF_DestroyCancel(token);
    return 0;
}
