/*
 * Holds one printer pointer for the whole program, null until install sets it and replaced by each
 * later call.
 */
#include "VyPDFScriptPrinter.h"

namespace {

VyPDFScriptPrinter *&current()
{
    static VyPDFScriptPrinter *printer = nullptr;
    return printer;
}

} // namespace

void VyPDFScriptPrinter::install(VyPDFScriptPrinter *p_printer)
{
    current() = p_printer;
}

VyPDFScriptPrinter *VyPDFScriptPrinter::installed()
{
    return current();
}
