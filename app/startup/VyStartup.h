#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class VyInstanceHandOver;
class VySettings;
class VySplashScreen;

// The start-up sequence run behind the splash screen and the shutdown
// sequence after the main window has closed. Runs inside a VyApplication,
// whose services it sets up in order.
class VyStartup : public QObject
{
    Q_OBJECT

public:
    // Engine start and stop, set by the program entry (the engine library)
    // or by a test. Without a start function the engine counts as failed.
    struct EngineHooks
    {
        std::function<bool()> start;
        std::function<void()> stop;
    };
    static EngineHooks &engineHooks();

    // p_nativeArguments: the command line as started, dash options included;
    // they are what a second start hands over.
    explicit VyStartup(const QStringList &p_nativeArguments, QObject *p_parent = nullptr);
    ~VyStartup() override;

    // False when another instance runs (the arguments are handed over to it
    // and the splash screen is never shown) or the engine cannot start.
    bool initialize(VySplashScreen *p_splash, const std::function<void()> &p_splashShown = {});
    // Stops the engine, then releases the application's stores (the settings
    // store writes its file) and the hand-over block.
    void shutdown();

    // The application's settings store while it exists.
    VySettings *settings() const;
    VyInstanceHandOver *handOver() const;

private:
    QStringList m_nativeArguments;
    VyInstanceHandOver *m_handOver = nullptr;
    bool m_engineStarted = false;
};
