/*
 * Holds the one installed factory and passes it the page and ranges of each request.
 */
#include "VyPDFTextReconstructionInterface.h"

namespace {

VyPDFTextReconstructionInterface::Factory &reconstructionFactory()
{
    // Made on first use, so a factory can be set even while statics of other source files are
    // being initialised.
    static VyPDFTextReconstructionInterface::Factory factory;
    return factory;
}

} // namespace

VyPDFTextReconstructionInterface::~VyPDFTextReconstructionInterface() = default;

void VyPDFTextReconstructionInterface::setFactory(const Factory &p_factory)
{
    reconstructionFactory() = p_factory;
}

std::unique_ptr<VyPDFTextReconstructionInterface> VyPDFTextReconstructionInterface::create(VyPDFPage *p_page,
                                                                                           const Ranges &p_ranges)
{
    return reconstructionFactory() ? reconstructionFactory()(p_page, p_ranges) : nullptr;
}
