#include "VyAppCommandHost.h"

#include "VyMainWidgetCommandHost.h"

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

void VyAppCommandHost::showSettingsDialog() { }

VyAppCommandHost *VyAppCommandHost::forContext(VyCommandContext *p_context)
{
    if (!p_context)
        return nullptr;
    if (auto *host = dynamic_cast<VyAppCommandHost *>(p_context))
        return host;
    return VyMainWidgetCommandHost::forContext(p_context);
}
