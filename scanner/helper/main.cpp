/*
 * Runs the helper and returns its status to the system.
 */
#include "VyTwainInterfaceMain.h"

int main(int argc, char *argv[])
{
    VyTwainInterfaceMain program;
    return program.exec(argc, argv);
}
