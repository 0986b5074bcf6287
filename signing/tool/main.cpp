// VyPDFSign: signs PDF files and reads and checks their signatures. Run by
// the main program with a command and its options; the result is the exit
// status (VyPDFSignExitCodes.h).
#include "VyPDFSignCommandLine.h"
#include "VyPDFSignExitCodes.h"
#include "VyPDFSignTool.h"

#include "fpdfview.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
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
