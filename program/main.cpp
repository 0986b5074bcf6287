/*
 * Hands the process arguments to VyMain and returns its exit code.
 */
#include "startup/VyMain.h"

int main(int argc, char *argv[])
{
    VyMain program;
    return program.run(argc, argv);
}
