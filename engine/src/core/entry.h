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
// documentEntry() runs a body that works on one document's pages under that
// document's lock instead of the exclusive engine lock.
// A MuPDF error (checked(), guarded.h) or any C++ exception leaving the body
// ends the call with the fallback: the function's documented failure result
// (0, -1, null, an error code). Nothing crosses the C boundary. Set
// VY_ENGINE_WARNINGS to see such failures on standard error.
#ifndef VY_ENGINE_ENTRY_H
#define VY_ENGINE_ENTRY_H

#include "core/context.h"
#include "core/guarded.h"

#include <cstddef>
#include <type_traits>

namespace vy {

enum class Needs { Context, Lock, Nothing, Unlocked };

namespace detail {

// Reports a failed engine call when VY_ENGINE_WARNINGS is set.
void noteEntryFailure(const char *what) noexcept;

template<Needs N, typename F>
using EntryResult = typename std::conditional_t<N == Needs::Nothing, std::invoke_result<F>,
                                                std::invoke_result<F, fz_context *>>::type;

// Runs the body with this thread's context under a lock held already;
// false when it could not run.
template<Needs N, typename F, typename Done>
bool runWithContext(F &body, Done &&done)
{
    fz_context *ctx = vy::ctx();
    if (N != Needs::Lock && !ctx)
        return false;
    done([&] { return body(ctx); });
    return true;
}

// Runs the body with what N asks for: with a document (documentEntry)
// under that document's lock, else under the exclusive engine lock; false
// when it could not run.
template<Needs N, typename F, typename Done, typename Of>
bool runEntry(F &body, Done &&done, Of of)
{
    if constexpr (N == Needs::Nothing) {
        done(body);
        return true;
    } else if constexpr (N == Needs::Unlocked) {
        return runWithContext<N>(body, done);
    } else if constexpr (!std::is_same_v<Of, std::nullptr_t>) {
        DocumentLock lock(of);
        if (!lock.held()) {
            noteEntryFailure("a call on another document from inside a document's work");
            return false;
        }
        return runWithContext<N>(body, done);
    } else {
        EngineLock lock;
        return runWithContext<N>(body, done);
    }
}

// Runs the body under what N asks for; a MuPDF error or C++ exception
// leaving it is noted and swallowed. Returns false when the body did not
// run to its end.
template<Needs N, typename F, typename Done, typename Of>
bool runCaught(F &body, Done &&done, Of of) noexcept
{
    try {
        return runEntry<N>(body, done, of);
    } catch (const std::exception &e) {
        noteEntryFailure(e.what());
    } catch (...) {
        noteEntryFailure("unknown exception");
    }
    return false;
}

template<Needs N, typename D, typename F, typename Of>
EntryResult<N, F> runWithResult(D fallback, F &body, Of of) noexcept
{
    using R = EntryResult<N, F>;
    R result = R(fallback);
    if (!runCaught<N>(
                body, [&](auto &&run) { result = run(); }, of))
        result = R(fallback);
    return result;
}

} // namespace detail

// A function with a result: the body's result, or fallback on failure.
template<Needs N = Needs::Context, typename D, typename F>
detail::EntryResult<N, F> entry(D fallback, F &&body) noexcept
{
    return detail::runWithResult<N>(fallback, body, nullptr);
}

// A function without a result.
template<Needs N = Needs::Context, typename F>
void entry(F &&body) noexcept
{
    detail::runCaught<N>(
            body, [](auto &&run) { run(); }, nullptr);
}

// Entries that work on the pages of one document only (loading, closing,
// measuring and recording pages; opening a document and closing one
// without open pages), given as the document or as one of its pages:
// they hold that document's own lock with the engine lock shared
// (context.h), so that other threads work on other documents meanwhile.
// Their bodies reach nothing of other documents or of the engine as a
// whole without a SharedStateLock. N is Context or Lock.
template<Needs N = Needs::Context, typename Of, typename D, typename F>
detail::EntryResult<N, F> documentEntry(Of of, D fallback, F &&body) noexcept
{
    static_assert(N == Needs::Context || N == Needs::Lock, "a document entry holds a lock");
    return detail::runWithResult<N>(fallback, body, of);
}

template<Needs N = Needs::Context, typename Of, typename F>
void documentEntry(Of of, F &&body) noexcept
{
    static_assert(N == Needs::Context || N == Needs::Lock, "a document entry holds a lock");
    detail::runCaught<N>(
            body, [](auto &&run) { run(); }, of);
}

} // namespace vy

#endif
