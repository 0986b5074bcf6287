/*
 * Forwards each start or stop call to a library singleton: the PDF engine, the font layer or the
 * scanner library. It keeps no state of its own, so only the caller's order of calls keeps them in
 * step.
 */
#include "VyStartupLibraries.h"

#include "VyFTLibrary.h"
#include "VyPDFLibrary.h"
#include "VyTWAINLibrary.h"

VyStartupLibraries::~VyStartupLibraries() = default;

bool VyStartupLibraries::startEngine()
{
    return VyPDFLibrary::instance()->initialize();
}

void VyStartupLibraries::stopEngine()
{
    VyPDFLibrary::instance()->shutdown();
}

void VyStartupLibraries::startFonts(VyProgressReportInterface *p_progress)
{
    VyFTLibrary::instance()->init(p_progress);
}

void VyStartupLibraries::stopFonts()
{
    VyFTLibrary::instance()->shutdown();
}

void VyStartupLibraries::startScanner()
{
    // Creating the scanner library opens no device.
    VyTWAINLibrary::instance();
}

void VyStartupLibraries::closeScanner()
{
    VyTWAINLibrary::instance()->closeSession();
}
