/*
 * Runs the dictionary-level subtype lookup under checked() and turns optional UTF-16LE input into
 * UTF-8, null text giving an empty string.
 */
#include "annot/api_support.h"

#include "core/strings.h"

namespace vy {
namespace annot {

int subtypeOf(fz_context *ctx, const Annot &a)
{
    int subtype = 0;
    checked(ctx, [&] { subtype = subtypeOf(ctx, a.dict); });
    return subtype;
}

std::string textArgument(const void *text, unsigned long byteLength)
{
    return text ? utf16leToUtf8(text, byteLength) : std::string();
}

} // namespace annot
} // namespace vy
