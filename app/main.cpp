#include "VyApplicationCommands.h"
#include "VyMainWindowEntry.h"
#include "startup/VyMain.h"
#include "startup/VyProgramEntry.h"

int main(int argc, char *argv[])
{
    VyProgramEntry::installHooks();
    // The main widget in the main window, with the application commands it registers.
    VyMainWindowEntry::installHooks();
    VyApplicationCommands::install();
    VyMain vyMain;
    return vyMain.run(argc, argv);
}
