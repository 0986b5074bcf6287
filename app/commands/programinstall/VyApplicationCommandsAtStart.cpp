// Linked into the program itself (not into the commands library), so that the
// application commands and the saving tools are installed before main() runs
// and the main widget finds them when it registers its commands.

#include "VyApplicationCommands.h"

namespace {

const bool installed = [] {
    VyApplicationCommands::install();
    return true;
}();

} // namespace
