/*
 * Holds the one installed factory and makes a redaction object from it on each request.
 */
#include "VyPDFTextBoxRedactionInterface.h"

namespace {

VyPDFTextBoxRedactionInterface::Factory &redactionFactory()
{
    static VyPDFTextBoxRedactionInterface::Factory factory;
    return factory;
}

} // namespace

VyPDFTextBoxRedactionInterface::~VyPDFTextBoxRedactionInterface() = default;

void VyPDFTextBoxRedactionInterface::setFactory(const Factory &p_factory)
{
    redactionFactory() = p_factory;
}

std::unique_ptr<VyPDFTextBoxRedactionInterface> VyPDFTextBoxRedactionInterface::create()
{
    // An unset std::function tests false; calling it would throw std::bad_function_call.
    return redactionFactory() ? redactionFactory()() : nullptr;
}
