// This thread's MuPDF context, the process-wide engine lock and the
// per-thread error code FPDF_GetLastError reports.
//
// One base context is made at library set-up with lock callbacks; every
// thread works on its own clone of it, made on first use and kept in a
// thread-local slot. Lock order: the engine lock, then MuPDF's own locks.
#ifndef VY_ENGINE_CONTEXT_H
#define VY_ENGINE_CONTEXT_H

extern "C" {
#include <mupdf/fitz.h>
}

namespace vy {

// This thread's MuPDF context (a clone of the library's base context,
// made on first use). Null when the library is not initialised or the
// context cannot be made.
fz_context *ctx();

// The per-thread code FPDF_GetLastError reports.
void setLastError(unsigned long code);

// Holds the engine lock for its lifetime. Only entry() (entry.h) takes it:
// never keep one alive across a protected block (guarded.h).
class EngineLock
{
public:
    EngineLock();
    ~EngineLock();
    EngineLock(const EngineLock &) = delete;
    EngineLock &operator=(const EngineLock &) = delete;
};

} // namespace vy

#endif
