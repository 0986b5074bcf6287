/*
 * Prints failed calls to stderr; the environment is read once, so setting VY_ENGINE_WARNINGS after
 * the first failure has no effect.
 */
#include "core/entry.h"

#include <cstdio>
#include <cstdlib>

namespace vy {
namespace detail {

void noteEntryFailure(const char *what) noexcept
{
    static const bool show = std::getenv("VY_ENGINE_WARNINGS") != nullptr;
    if (show)
        std::fprintf(stderr, "engine call failed: %s\n", what ? what : "");
}

} // namespace detail
} // namespace vy
