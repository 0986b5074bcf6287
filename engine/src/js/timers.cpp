// Script timers: the host's timer ids mapped to the environment and script
// they run. The map is touched only under the engine lock (host calls of
// scripts, the tick's entry, the environment's end).
#include "js/timers.h"

#include "core/entry.h"
#include "formfill/environment.h"
#include "js/runtime.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <map>
#include <vector>

namespace vy {
namespace js {

namespace {

struct Timer
{
    FPDF_FORMHANDLE form = nullptr;
    std::string code;
    bool repeat = false;
};

std::map<int, Timer> &timers()
{
    static std::map<int, Timer> map;
    return map;
}

void kill(FPDF_FORMHANDLE form, int id)
{
    timers().erase(id);
    if (form->info && form->info->FFI_KillTimer)
        form->info->FFI_KillTimer(form->info, id);
}

void onTick(int id)
{
    vy::entry([&](fz_context *ctx) {
        const auto found = timers().find(id);
        if (found == timers().end() || runUnderWay())
            return;
        const Timer timer = found->second;
        FPDF_FORMHANDLE form = timer.form;
        if (!timer.repeat)
            kill(form, id);
        if (!form->document || !form->document->pdf)
            return;
        const forms::Pdf pdf(ctx, form->document);
        // A refused tick ends its timer: the user is not asked again at
        // every interval.
        if (!permitted(form)) {
            stopTimer(form, id);
            return;
        }
        runScript(form, pdf, "timer", timer.code, nullptr, false);
    });
}

} // namespace

int startTimer(FPDF_FORMHANDLE form, const std::string &code, double ms, bool repeat)
{
    FPDF_FORMFILLINFO *info = form ? form->info : nullptr;
    if (!info || !info->FFI_SetTimer || !info->FFI_KillTimer)
        return 0;
    const auto count =
            std::count_if(timers().begin(), timers().end(), [form](const auto &t) { return t.second.form == form; });
    if (count >= kMaxTimers)
        return 0;
    const int elapse = std::isfinite(ms) ? int(std::clamp(ms, 0.0, double(INT_MAX))) : 0;
    const int id = info->FFI_SetTimer(info, elapse, onTick);
    if (id <= 0)
        return 0;
    // An id the host gave out twice cannot tell its timers apart.
    if (timers().count(id)) {
        info->FFI_KillTimer(info, id);
        return 0;
    }
    timers()[id] = Timer {form, code, repeat};
    return id;
}

void stopTimer(FPDF_FORMHANDLE form, int id)
{
    const auto found = timers().find(id);
    if (form && found != timers().end() && found->second.form == form)
        kill(form, id);
}

void stopTimers(FPDF_FORMHANDLE form)
{
    std::vector<int> ids;
    for (const auto &t : timers())
        if (t.second.form == form)
            ids.push_back(t.first);
    for (int id : ids)
        kill(form, id);
}

} // namespace js
} // namespace vy
