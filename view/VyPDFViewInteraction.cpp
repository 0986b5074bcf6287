/*
 * Keeps the registered factory in a function-local static, built on first use; create() calls it,
 * or returns null while none is set.
 */
#include "VyPDFViewInteraction.h"

namespace {
VyPDFViewInteraction::Factory &factory()
{
    static VyPDFViewInteraction::Factory f;
    return f;
}
} // namespace

VyPDFViewInteraction::~VyPDFViewInteraction() = default;

void VyPDFViewInteraction::setFactory(const Factory &p_factory)
{
    factory() = p_factory;
}

std::unique_ptr<VyPDFViewInteraction> VyPDFViewInteraction::create(VyPDFDocumentView *p_view)
{
    return factory() ? factory()(p_view) : nullptr;
}
