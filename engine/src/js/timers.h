// Script timers (app.setTimeOut, app.setInterval) through the host's timer
// callbacks of the form environment. Each tick runs its script through the
// runner as a run of its own: with the host's permission asked first (a
// refusal ends the timer) and under the time limit. A tick while another
// run is under way is dropped.
// The timers of an environment end with its scripts (the time limit, the
// environment's end).
#ifndef VY_JS_TIMERS_H
#define VY_JS_TIMERS_H

#include "fpdf_formfill.h"

#include <string>

namespace vy {
namespace js {

// Timers one environment may have at once.
constexpr int kMaxTimers = 64;

// Starts a timer running code after ms (again every ms with repeat); its
// id, 0 when the host has no timers or the environment has too many.
int startTimer(FPDF_FORMHANDLE form, const std::string &code, double ms, bool repeat);
// Ends a timer of the environment (ids of others are ignored).
void stopTimer(FPDF_FORMHANDLE form, int id);
// Ends every timer of the environment.
void stopTimers(FPDF_FORMHANDLE form);

} // namespace js
} // namespace vy

#endif
