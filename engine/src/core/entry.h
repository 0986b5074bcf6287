// The entry wrapper: every exported C function of the engine is one call of
// vy::entry(), and this is the one error path of the engine.
//
//     FPDF_BOOL FPDFPath_Close(FPDF_PAGEOBJECT path)
//     {
//         return vy::entry(0, [&](fz_context *ctx) -> FPDF_BOOL { ... });
//     }
//
// What the body may rely on is chosen by Needs:
// - Needs::Context (the default): the engine lock is held and ctx is this
//   thread's MuPDF context; without a context (library not initialised) the
//   body does not run and the fallback is returned.
// - Needs::Lock: the engine lock is held; ctx may be null. For functions that
//   must work without a context (closing handles frees their memory even
//   after the library ended) or that only touch engine-wide state.
// - Needs::Nothing: neither lock nor context; the body takes no argument.
//   For functions that touch no document (bitmaps, library set-up, the lock
//   functions themselves).
// - Needs::Unlocked: this thread's context, without the engine lock. For
//   work on immutable data that belongs to no document (drawing a recorded
//   display list), which any number of threads may do at once.
// A MuPDF error (checked(), guarded.h) or any C++ exception leaving the body
// ends the call with the fallback: the function's documented failure result
// (0, -1, null, an error code). Nothing crosses the C boundary. Set
// VY_ENGINE_WARNINGS to see such failures on standard error.
#ifndef VY_ENGINE_ENTRY_H
#define VY_ENGINE_ENTRY_H

#include "core/context.h"
#include "core/guarded.h"

#include <type_traits>

namespace vy {

enum class Needs { Context, Lock, Nothing, Unlocked };

namespace detail {

// Reports a failed engine call when VY_ENGINE_WARNINGS is set.
void noteEntryFailure(const char *what) noexcept;

template<Needs N, typename F>
using EntryResult = typename std::conditional_t<N == Needs::Nothing, std::invoke_result<F>,
                                                std::invoke_result<F, fz_context *>>::type;

// Runs the body with what N asks for; returns false when it could not run.
template<Needs N, typename F, typename Done>
bool runEntry(F &body, Done &&done)
{
    if constexpr (N == Needs::Nothing) {
        done(body);
        return true;
    } else if constexpr (N == Needs::Unlocked) {
        fz_context *ctx = vy::ctx();
        if (!ctx)
            return false;
        done([&] { return body(ctx); });
        return true;
    } else {
        EngineLock lock;
        fz_context *ctx = vy::ctx();
        if (N == Needs::Context && !ctx)
            return false;
        done([&] { return body(ctx); });
        return true;
    }
}

} // namespace detail

// A function with a result: the body's result, or fallback on failure.
template<Needs N = Needs::Context, typename D, typename F>
detail::EntryResult<N, F> entry(D fallback, F &&body) noexcept
{
    using R = detail::EntryResult<N, F>;
    R result = R(fallback);
    try {
        detail::runEntry<N>(body, [&](auto &&run) { result = run(); });
    } catch (const std::exception &e) {
        detail::noteEntryFailure(e.what());
        result = R(fallback);
    } catch (...) {
        detail::noteEntryFailure("unknown exception");
        result = R(fallback);
    }
    return result;
}

// A function without a result.
template<Needs N = Needs::Context, typename F>
void entry(F &&body) noexcept
{
    try {
        detail::runEntry<N>(body, [](auto &&run) { run(); });
    } catch (const std::exception &e) {
        detail::noteEntryFailure(e.what());
    } catch (...) {
        detail::noteEntryFailure("unknown exception");
    }
}

} // namespace vy

#endif
