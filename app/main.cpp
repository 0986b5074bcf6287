#include "VyPDFLibrary.h"
#include "startup/VyMain.h"
#include "startup/VyStartup.h"

int main(int argc, char *argv[])
{
    VyStartup::engineHooks().start = []() { return VyPDFLibrary::instance()->initialize(); };
    VyStartup::engineHooks().stop = []() { VyPDFLibrary::instance()->shutdown(); };
    VyMain vyMain;
    return vyMain.run(argc, argv);
}
