#include "startup/VyMain.h"
#include "startup/VyProgramEntry.h"

int main(int argc, char *argv[])
{
    VyProgramEntry::installHooks();
    VyMain vyMain;
    return vyMain.run(argc, argv);
}
