#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class VyInstanceHandOver;
class VySettings;
class VySplashScreen;
class VyProgressReportInterface;

// The start-up sequence run behind the splash screen and the shutdown
// sequence after the main window has closed. Runs inside a VyApplication,
// whose services it sets up in order.
class VyStartup : public QObject
{
    Q_OBJECT

public:
    // The libraries started behind the splash screen and stopped at
    // shutdown, set by the program entry or by a test. Without an engine
    // start the engine counts as failed; the font and scanner members may be
    // left empty.
    struct LibraryHooks
    {
        std::function<bool()> startEngine;
        std::function<void()> stopEngine;
        // Builds the font database, reporting progress through the reporter.
        std::function<void(VyProgressReportInterface *p_progress)> startFonts;
        std::function<void()> stopFonts;
        // Creates the scanner library; opens no scanner session.
        std::function<void()> startScanner;
        // Closes an open scanner source.
        std::function<void()> closeScanner;
    };
    static LibraryHooks &libraryHooks();

    // p_nativeArguments: the command line as started, dash options included;
    // they are what a second start hands over.
    explicit VyStartup(const QStringList &p_nativeArguments, QObject *p_parent = nullptr);
    ~VyStartup() override;

    // False when another instance runs (the arguments are handed over to it
    // and the splash screen is never shown) or the engine cannot start.
    bool initialize(VySplashScreen *p_splash, const std::function<void()> &p_splashShown = {});
    // Closes the scanner, stops the fonts and the engine, then releases the
    // application's stores (the settings store writes its file) and the
    // hand-over block.
    void shutdown();

    // The application's settings store while it exists.
    VySettings *settings() const;
    VyInstanceHandOver *handOver() const;

private:
    QStringList m_nativeArguments;
    VyInstanceHandOver *m_handOver = nullptr;
    bool m_librariesStarted = false;
};
