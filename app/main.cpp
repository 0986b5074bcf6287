#include "VyApplicationCommands.h"
#include "VyMainWindowEntry.h"
#include "VyMainWindowViewServices.h"
#include "startup/VyMain.h"
#include "startup/VyProgramEntry.h"

int main(int argc, char *argv[])
{
    VyProgramEntry::installHooks();
    // The main widget in the main window, with the application commands it registers.
    VyMainWindowEntry::installHooks();
    VyMainWindowViewServices::install();
    VyApplicationCommands::install();
    VyMain vyMain;
    return vyMain.run(argc, argv);
}
