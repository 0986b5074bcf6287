// VyPDFSign: signs PDF files and reads and checks their signatures. Run by
// the main program with a command and its options; the result is the exit
// status (VyPDFSignExitCodes.h).
#include "VyFileNameCodec.h"
#include "VyPDFSignCommandLine.h"
#include "VyPDFSignExitCodes.h"
#include "VyPDFSignTool.h"

#include "fpdfview.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

int main(int argc, char *argv[])
{
    // The tool ends with the program that started it: a check or a signing
    // nobody waits for any more is not left running.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication application(argc, argv);
    vyInstallFileNameCodec();
    QStringList arguments = application.arguments();
    arguments.removeFirst();
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    VyPDFSignCommandLine commandLine;
    const int parsed = commandLine.parse(arguments, &input);
    if (parsed != VyPDFSignExit::Success)
        return parsed;
    FPDF_InitLibrary();
    const int result = VyPDFSignTool(commandLine).run();
    FPDF_DestroyLibrary();
    return result;
}
