// Protected blocks: the one way C++ code of the engine calls MuPDF.
//
// A MuPDF error is a longjmp to the innermost fz_try. Every MuPDF call that
// may throw therefore runs inside a block (a lambda) given to guarded() or
// checked(), which wrap it in fz_try/fz_catch. Rules for the block:
// - It calls MuPDF and assigns plain values, or hands the references MuPDF
//   returns to scoped wrappers declared outside the block (scoped.h:
//   `buf.reset(fz_new_buffer(...))`). It declares no object with a
//   destructor itself (no std::string, no container, no lock, no scoped
//   wrapper): a longjmp out of the block would skip that destructor.
// - It never grows a std::string, vector or set declared outside either
//   when a MuPDF call may follow; copy MuPDF's results out after the block.
//   Should a C++ exception still be thrown inside (an allocation failing),
//   it is caught before it reaches MuPDF's frame, the block ends normally
//   and the exception is rethrown after it; it never crosses a MuPDF frame.
// - No return, break or goto leaves fz_try: the block is a lambda, so a
//   `return` only ends the lambda.
// - Values it assigns live in the caller's frame, not in the frame that
//   calls setjmp (a function calling setjmp is never inlined), so they need
//   no fz_var.
// Callbacks MuPDF calls into our code catch every C++ exception themselves.
#ifndef VY_ENGINE_GUARDED_H
#define VY_ENGINE_GUARDED_H

extern "C" {
#include <mupdf/fitz.h>
}

#include <exception>

namespace vy {

// A MuPDF error that ended an engine call: checked() throws it, the entry
// wrapper (entry.h) turns it into the function's fallback result.
class EngineError : public std::exception
{
public:
    EngineError(int code, const char *message) noexcept;
    const char *what() const noexcept override { return m_message; }
    int code() const noexcept { return m_code; }

private:
    int m_code;
    char m_message[160];
};

namespace detail {

// What a protected block reported: a MuPDF error code (0 for none) with
// its message, and a C++ exception thrown inside the block.
struct BlockResult
{
    int code = 0;
    const char *message = "";
    std::exception_ptr cpp;
};

// The single fz_try of the engine's C++ code.
template<typename F>
void runProtected(fz_context *ctx, F &f, BlockResult &out) noexcept
{
    fz_try(ctx)
    {
        try {
            f();
        } catch (...) {
            out.cpp = std::current_exception();
        }
    }
    fz_catch(ctx)
    {
        out.code = fz_caught(ctx) != FZ_ERROR_NONE ? fz_caught(ctx) : FZ_ERROR_GENERIC;
        out.message = fz_caught_message(ctx);
    }
}

// Runs f in a protected block; a C++ exception thrown inside is rethrown
// once the block has ended.
template<typename F>
BlockResult runBlock(fz_context *ctx, F &f)
{
    BlockResult r;
    runProtected(ctx, f, r);
    if (r.cpp)
        std::rethrow_exception(r.cpp);
    return r;
}

} // namespace detail

// Runs f in a protected block; a MuPDF error is tolerated: false.
template<typename F>
bool guarded(fz_context *ctx, F &&f)
{
    return detail::runBlock(ctx, f).code == 0;
}

// Runs f in a protected block; a MuPDF error ends the engine call: throws
// EngineError (after the block has ended).
template<typename F>
void checked(fz_context *ctx, F &&f)
{
    const detail::BlockResult r = detail::runBlock(ctx, f);
    if (r.code)
        throw EngineError(r.code, r.message);
}

} // namespace vy

#endif
