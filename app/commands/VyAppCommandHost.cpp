/*
 * Supplies do-nothing defaults for the optional host functions and finds the host that belongs to
 * a command context.
 */
#include "VyAppCommandHost.h"

#include "VyCommand.h"

namespace {

VyAppCommandHost::Resolver &resolver()
{
    static VyAppCommandHost::Resolver current = nullptr;
    return current;
}

} // namespace

VyAppCommandHost::~VyAppCommandHost() = default;

QWidget *VyAppCommandHost::magnifyWindow()
{
    return nullptr;
}

void VyAppCommandHost::setMagnifyWindowVisible(bool) { }

QString VyAppCommandHost::mainSearchText()
{
    return QString();
}

void VyAppCommandHost::focusMainSearch() { }

void VyAppCommandHost::clearAndFocusMainSearch() { }

// A context that is itself a host wins; otherwise the resolver registered through setResolver() is
// asked. Without a resolver the result is null, so callers must check it.
VyAppCommandHost *VyAppCommandHost::forContext(VyCommandContext *p_context)
{
    if (!p_context)
        return nullptr;
    if (auto *host = dynamic_cast<VyAppCommandHost *>(p_context))
        return host;
    return resolver() ? resolver()(p_context) : nullptr;
}

void VyAppCommandHost::setResolver(Resolver p_resolver)
{
    resolver() = p_resolver;
}
