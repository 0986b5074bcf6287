#include "VyStartupLibraries.h"

#include "VyPDFLibrary.h"

VyStartupLibraries::~VyStartupLibraries() = default;

bool VyStartupLibraries::startEngine()
{
    return VyPDFLibrary::instance()->initialize();
}

void VyStartupLibraries::stopEngine()
{
    VyPDFLibrary::instance()->shutdown();
}

void VyStartupLibraries::startFonts(VyProgressReportInterface *) { }

void VyStartupLibraries::stopFonts() { }

void VyStartupLibraries::startScanner() { }

void VyStartupLibraries::closeScanner() { }
