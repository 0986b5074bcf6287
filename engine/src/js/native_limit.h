// The time limit of a script run inside the script engine's own native
// work. The rewritten scripts check the time only in loops and function
// bodies; one call of the library's regular expression matcher can take
// exponential time (backtracking on "/(a+)+$/"), so the engine stands in
// for the library's matcher (native_limit.cpp): while a run's limit is set
// on the calling thread, a match still going at the deadline is stopped
// and reported to the library as a failed match, which it raises as an
// error in the script. Every later match of the run fails at once.
#ifndef VY_JS_NATIVE_LIMIT_H
#define VY_JS_NATIVE_LIMIT_H

#include <chrono>

namespace vy {
namespace js {

using NativeClock = std::chrono::steady_clock;

// Sets the calling thread's deadline for the library's native work (a run
// starts).
void limitNativeWork(NativeClock::time_point deadline);
// Moves the deadline on (time spent in the host's dialogs).
void extendNativeLimit(NativeClock::duration by);
// Whether the limit stopped native work of the current run.
bool nativeWorkStopped();
// Clears the deadline; whether the limit stopped native work since it was
// set.
bool endNativeLimit();

} // namespace js
} // namespace vy

#endif
