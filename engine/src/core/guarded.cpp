/*
 * Copies a MuPDF error's message into the exception, cutting it at 159 characters.
 */
#include "core/guarded.h"

#include <cstdio>

namespace vy {

EngineError::EngineError(int code, const char *message) noexcept : m_code(code)
{
    std::snprintf(m_message, sizeof m_message, "%s", message && *message ? message : "MuPDF error");
}

} // namespace vy
