/*
 * Owns the one installed text layout and lends it out as a plain pointer.
 */
#include "VyPDFTextLayoutInterface.h"

namespace {

std::unique_ptr<VyPDFTextLayoutInterface> &installedLayout()
{
    static std::unique_ptr<VyPDFTextLayoutInterface> layout;
    return layout;
}

} // namespace

VyPDFTextLayoutInterface::~VyPDFTextLayoutInterface() = default;

VyPDFTextLayoutInterface *VyPDFTextLayoutInterface::installed()
{
    return installedLayout().get();
}

void VyPDFTextLayoutInterface::install(std::unique_ptr<VyPDFTextLayoutInterface> p_layout)
{
    // The layout before is destroyed here, so pointers from installed() must not be kept across
    // it.
    installedLayout() = std::move(p_layout);
}
