// Rewrites a document script so that it cannot run without end: every loop
// condition and every function body first calls the run's check function,
// which throws once the run's time is up (and on every later call, so a
// catch cannot keep the script going).
#ifndef VY_JS_INSTRUMENT_H
#define VY_JS_INSTRUMENT_H

#include <string>

namespace vy {
namespace js {

// The name of the check function the rewritten code calls.
extern const char *const kTickName;

// The rewritten script, or false with a message when the script uses
// something the check cannot cover (a "with" statement). Identifiers that
// would shadow the check function are renamed.
bool instrumentScript(const std::string &source, std::string &out, std::string &error);

} // namespace js
} // namespace vy

#endif
