#include "VyApplicationCommands.h"
#include "VyMainWindowEntry.h"
#include "VyMainWindowViewServices.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFTextLayout.h"
#include "startup/VyMain.h"
#include "startup/VyProgramEntry.h"

int main(int argc, char *argv[])
{
    VyProgramEntry::installHooks();
    // The main widget in the main window, with the application commands it registers.
    VyMainWindowEntry::installHooks();
    VyMainWindowViewServices::install();
    VyApplicationCommands::install();
    // The document model lays out and writes its document-wide texts through
    // the text layer.
    VyPDFTextLayout::install();
    // Every document view gets its tools, interactables and comment pop-ups.
    VyPDFDocumentViewInteraction::install();
    VyMain vyMain;
    return vyMain.run(argc, argv);
}
