// This thread's MuPDF context, the process-wide engine lock and the
// per-thread error code FPDF_GetLastError reports.
//
// One base context is made at library set-up with lock callbacks; every
// thread works on its own clone of it, made on first use and kept in a
// thread-local slot.
#ifndef VY_ENGINE_CONTEXT_H
#define VY_ENGINE_CONTEXT_H

extern "C" {
#include <mupdf/fitz.h>
}

#include "fpdfview.h"

#include <atomic>

namespace vy {

namespace detail {

// What a thread keeps of the engine lock and its context, in one plain
// record of static thread storage: an engine call reads it several times,
// and here each access is one load (initial-exec: the engine is loaded
// with the program), not a call. Only context.cpp changes it.
struct ThreadState
{
    // How often this thread holds the engine lock exclusively.
    int exclusive;
    // The document whose lock this thread holds (with the engine lock
    // shared), and how often.
    int documentDepth;
    FPDF_DOCUMENT document;
    // This thread's context and the library generation it was made in.
    fz_context *ctx;
    unsigned generation;
};
extern __thread ThreadState t_thread __attribute__((tls_model("initial-exec")));
// Raised when the library ends: contexts of an earlier one are gone.
extern std::atomic<unsigned> g_generation;

// Makes this thread's context (ctx() when it has none of this generation).
fz_context *newContext();

// Drops what the calling thread keeps for drawing text: the glyphs of its
// context's glyph cache (with their references to the fonts) and its own
// FreeType faces and library (glyph_faces.h). Both fill again on use.
void releaseThreadCaches();

// The bytes of glyphs the calling thread's glyph cache holds, and the
// FreeType faces it has of its own (for tests).
void threadCacheSizes(size_t &glyphBytes, int &faces);

} // namespace detail

// This thread's MuPDF context (a clone of the library's base context,
// made on first use). Null when the library is not initialised or the
// context cannot be made.
inline fz_context *ctx()
{
    const detail::ThreadState &t = detail::t_thread;
    if (t.ctx && t.generation == detail::g_generation.load())
        return t.ctx;
    return detail::newContext();
}

// The per-thread code FPDF_GetLastError reports.
void setLastError(unsigned long code);

// The engine lock has two modes. Held exclusively (recursive), it keeps
// every other thread out of the engine: every entry takes it so, unless it
// works on one document's pages only. Such an entry holds a DocumentLock
// instead: the engine lock shared with the other document holders, plus
// that document's own lock, so that threads work on different documents
// at once (MuPDF allows one thread per document, each with its own
// context). An exclusive request waits for the shared holders to leave and
// keeps new ones out meanwhile. Lock order: the engine lock, the document's
// lock, the shared-state lock, then MuPDF's own locks.

// Holds the engine lock exclusively for its lifetime; on a thread that
// holds a document lock (a call made from inside a document's work, such
// as a callback) it holds the shared-state lock instead. Only entry()
// (entry.h) takes it: never keep one alive across a protected block
// (guarded.h).
// A thread that holds the engine lock already (as the application's do,
// through VyEngine_Lock) only counts one more.
class EngineLock
{
public:
    EngineLock()
    {
        detail::ThreadState &t = detail::t_thread;
        if (t.exclusive > 0)
            ++t.exclusive;
        else
            take();
    }
    ~EngineLock()
    {
        if (m_mode == Mode::Nested)
            --detail::t_thread.exclusive;
        else
            release();
    }
    EngineLock(const EngineLock &) = delete;
    EngineLock &operator=(const EngineLock &) = delete;

private:
    enum class Mode { Nested, Engine, SharedState };
    void take();
    void release();

    Mode m_mode = Mode::Nested;
};

// Holds the engine lock shared and the document's own lock for its
// lifetime. Within the exclusive lock it adds nothing. A document lock of
// another document on a thread that holds one already cannot be taken
// (held() is false): two threads could wait for each other's document.
// Given a page, the page's document is read under the shared lock (closing
// a document with open pages holds the exclusive lock and takes its pages'
// document; one without them closes under its own lock).
// For a document with a form environment it holds the shared-state lock
// too (scripts and form callbacks may run on the way).
class DocumentLock
{
public:
    explicit DocumentLock(FPDF_DOCUMENT doc);
    explicit DocumentLock(FPDF_PAGE page);
    ~DocumentLock();
    DocumentLock(const DocumentLock &) = delete;
    DocumentLock &operator=(const DocumentLock &) = delete;
    bool held() const { return m_held; }

private:
    void take(FPDF_DOCUMENT doc, FPDF_PAGE page);

    FPDF_DOCUMENT m_doc = nullptr;
    bool m_engine = false;
    bool m_locked = false;
    bool m_sharedState = false;
    bool m_held = false;
};

// This thread works on one document beside other threads (it holds a
// DocumentLock and not the engine lock exclusively).
bool inDocumentWork();

// Serialises, among the threads holding document locks, work that reaches
// engine-wide state (annotation appearances and their generators, reports
// of unsupported features, calls made from inside a document's work).
// Within the exclusive lock, and on threads holding no lock, it does
// nothing.
class SharedStateLock
{
public:
    SharedStateLock();
    ~SharedStateLock();
    SharedStateLock(const SharedStateLock &) = delete;
    SharedStateLock &operator=(const SharedStateLock &) = delete;

private:
    bool m_locked = false;
};

} // namespace vy

#endif
