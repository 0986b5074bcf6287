#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class VyInstanceHandOver;
class VySettings;
class VySplashScreen;
class VyStartupLibraries;

// The start-up sequence run behind the splash screen and the shutdown
// sequence after the main window has closed. Runs inside a VyApplication,
// whose services it sets up in order.
class VyStartup : public QObject
{
    Q_OBJECT

public:
    // p_nativeArguments: the command line as started, dash options included;
    // they are what a second start hands over. p_libraries (not owned) are
    // started in initialize and stopped in shutdown.
    VyStartup(const QStringList &p_nativeArguments, VyStartupLibraries *p_libraries, QObject *p_parent = nullptr);
    ~VyStartup() override;

    // False when another instance runs (the arguments are handed over to it
    // and the splash screen is never shown) or the engine cannot start.
    // While the program runs, the widget kit's modal loops hold the engine
    // library's render and pump blockers.
    bool initialize(VySplashScreen *p_splash);
    // Whether initialize handed the arguments over to a running instance,
    // which then has them: this start has done its work.
    bool handedOver() const { return m_handedOver; }
    // Closes the scanner, stops the fonts and the engine, then releases the
    // application's stores (the settings store writes its file) and the
    // hand-over block.
    void shutdown();

    // The application's settings store while it exists.
    VySettings *settings() const;
    VyInstanceHandOver *handOver() const;

signals:
    // The splash screen has just been shown.
    void sSplashShown();

private:
    void connectModalLoops(bool p_on);

    QStringList m_nativeArguments;
    VyStartupLibraries *m_libraries;
    VyInstanceHandOver *m_handOver = nullptr;
    bool m_librariesStarted = false;
    bool m_handedOver = false;
};
