#include "VyApplicationCommands.h"
#include "VyMainWindowEntry.h"
#include "VyMainWindowViewServices.h"
#include "VyTWAINLibrary.h"
#include "startup/VyMain.h"
#include "startup/VyProgramEntry.h"

int main(int argc, char *argv[])
{
    VyProgramEntry::installHooks();
    // The scanner library is created behind the splash screen (it opens no
    // device) and any open scanner session is closed at shutdown.
    VyStartup::libraryHooks().startScanner = []() { VyTWAINLibrary::instance(); };
    VyStartup::libraryHooks().closeScanner = []() { VyTWAINLibrary::instance()->closeSession(); };
    // The main widget in the main window, with the application commands it registers.
    VyMainWindowEntry::installHooks();
    VyMainWindowViewServices::install();
    VyApplicationCommands::install();
    VyMain vyMain;
    return vyMain.run(argc, argv);
}
