#pragma once

class VyProgressReportInterface;

// The libraries started behind the splash screen, in this order: the
// engine, the fonts, the scanner; VyStartup::shutdown stops them the other
// way round. This class is the program's own set: it starts and stops the
// engine library, the font layer and the scanner library. A test hands
// VyMain a subclass with stand-ins.
class VyStartupLibraries
{
public:
    virtual ~VyStartupLibraries();

    // False when the engine cannot start; the program then ends.
    virtual bool startEngine();
    virtual void stopEngine();
    // Builds the font database, reporting progress through the reporter.
    virtual void startFonts(VyProgressReportInterface *p_progress);
    virtual void stopFonts();
    // Creates the scanner library; opens no scanner session.
    virtual void startScanner();
    // Closes an open scanner source.
    virtual void closeScanner();
};
