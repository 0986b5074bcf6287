/*
 * Holds one process-wide factory in a function-local static, built on first use; create() calls it
 * for a view or returns null without one.
 */
#include "VyPDFViewSidePanels.h"

namespace {
VyPDFViewSidePanels::Factory &factory()
{
    static VyPDFViewSidePanels::Factory f;
    return f;
}
} // namespace

VyPDFViewSidePanels::~VyPDFViewSidePanels() = default;

void VyPDFViewSidePanels::setFactory(const Factory &p_factory)
{
    factory() = p_factory;
}

std::unique_ptr<VyPDFViewSidePanels> VyPDFViewSidePanels::create(VyPDFDocumentView *p_view)
{
    return factory() ? factory()(p_view) : nullptr;
}
