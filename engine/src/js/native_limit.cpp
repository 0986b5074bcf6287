// The engine's js_regexec in place of MuJS's. The library (Debian's shared
// MuJS 1.3.2) calls its matcher through its symbol table, so this definition
// takes its place for every regular expression use of the library
// (RegExp.prototype.exec and test, String.prototype.match, replace, search
// and split); the library's own matcher, found behind it, does the work.
//
// Outside a run it is called as it is. Inside one, a one-shot timer of the
// calling thread is set to the run's deadline before the call and cleared
// after it; its signal, when it comes while the library's matcher runs,
// jumps back out of it. The matcher only reads the compiled program and
// the text and writes the match record on its own stack frames and the
// caller's record: it takes no lock, allocates nothing and calls nothing
// but string compares, so leaving it at any instruction leaves nothing
// half done. The jump lands before the call; the library gets -1, its
// result for a match that could not be completed, and raises an error in
// the script. A signal outside the matcher does nothing.
#include "js/native_limit.h"

#include <csetjmp>
#include <csignal>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

extern "C" {
struct Reprog;
struct Resub;
}

namespace vy {
namespace js {

namespace {

using Regexec = int (*)(Reprog *, const char *, Resub *, int);

// What the signal handler reads: plain thread-local words of the initial
// model, read without a call that could allocate.
__thread volatile sig_atomic_t tMatching __attribute__((tls_model("initial-exec"))) = 0;
__thread sigjmp_buf *tEscape __attribute__((tls_model("initial-exec"))) = nullptr;

struct ThreadLimit
{
    bool active = false;
    bool stopped = false;
    NativeClock::time_point deadline;
    timer_t timer {};
    bool hasTimer = false;

    ~ThreadLimit()
    {
        if (hasTimer)
            timer_delete(timer);
    }
};

thread_local ThreadLimit tLimit;

int limitSignal()
{
    return SIGRTMIN + 5;
}

void onLimitSignal(int)
{
    if (tMatching) {
        tMatching = 0;
        siglongjmp(*tEscape, 1);
    }
}

// The handler, installed once; false when the signal has another one.
bool handlerInstalled()
{
    static const bool installed = [] {
        struct sigaction old
        {
        };
        if (sigaction(limitSignal(), nullptr, &old) != 0 || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN))
            return false;
        struct sigaction action
        {
        };
        action.sa_handler = onLimitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        return sigaction(limitSignal(), &action, nullptr) == 0;
    }();
    return installed;
}

bool threadTimer(ThreadLimit &limit)
{
    if (limit.hasTimer)
        return true;
    if (!handlerInstalled())
        return false;
    struct sigevent event
    {
    };
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = limitSignal();
    event._sigev_un._tid = gettid();
    limit.hasTimer = timer_create(CLOCK_MONOTONIC, &event, &limit.timer) == 0;
    return limit.hasTimer;
}

void setTimer(timer_t timer, NativeClock::duration after)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(after).count();
    struct itimerspec spec
    {
    };
    spec.it_value.tv_sec = time_t(ns / 1000000000);
    spec.it_value.tv_nsec = long(ns % 1000000000);
    timer_settime(timer, 0, &spec, nullptr);
}

Regexec libraryMatcher()
{
    static const Regexec matcher = reinterpret_cast<Regexec>(dlsym(RTLD_NEXT, "js_regexec"));
    return matcher;
}

int limitedMatch(ThreadLimit &limit, Regexec matcher, Reprog *prog, const char *text, Resub *sub, int flags)
{
    const NativeClock::duration left = limit.deadline - NativeClock::now();
    if (left <= NativeClock::duration::zero()) {
        limit.stopped = true;
        return -1;
    }
    // Without the timer the match cannot be stopped: it is not started.
    if (!threadTimer(limit)) {
        limit.stopped = true;
        return -1;
    }
    sigjmp_buf escape;
    volatile int result = -1;
    if (sigsetjmp(escape, 1) == 0) {
        tEscape = &escape;
        setTimer(limit.timer, left);
        tMatching = 1;
        result = matcher(prog, text, sub, flags);
        tMatching = 0;
    } else {
        limit.stopped = true;
    }
    setTimer(limit.timer, NativeClock::duration::zero());
    tEscape = nullptr;
    return result;
}

} // namespace

void limitNativeWork(NativeClock::time_point deadline)
{
    tLimit.active = true;
    tLimit.stopped = false;
    tLimit.deadline = deadline;
}

void extendNativeLimit(NativeClock::duration by)
{
    if (tLimit.active)
        tLimit.deadline += by;
}

bool nativeWorkStopped()
{
    return tLimit.active && tLimit.stopped;
}

bool endNativeLimit()
{
    const bool stopped = tLimit.stopped;
    tLimit.active = false;
    tLimit.stopped = false;
    return stopped;
}

} // namespace js
} // namespace vy

extern "C" __attribute__((visibility("default"))) int js_regexec(Reprog *prog, const char *text, Resub *sub, int flags)
{
    const vy::js::Regexec matcher = vy::js::libraryMatcher();
    if (!matcher)
        return -1;
    vy::js::ThreadLimit &limit = vy::js::tLimit;
    if (!limit.active)
        return matcher(prog, text, sub, flags);
    return vy::js::limitedMatch(limit, matcher, prog, text, sub, flags);
}
