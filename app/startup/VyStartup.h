#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class VyInstanceHandOver;
class VySettings;
class VySplashScreen;

// The start-up sequence run behind the splash screen and the shutdown
// sequence after the main window has closed.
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
    // Stops the engine, then deletes the settings store (which writes it) and
    // the hand-over block.
    void shutdown();

    VySettings *settings() const;
    VyInstanceHandOver *handOver() const;
    QString appDataFolder() const;
    QString documentsFolder() const;

private:
    void setUpFolders();

    QStringList m_nativeArguments;
    VyInstanceHandOver *m_handOver = nullptr;
    VySettings *m_settings = nullptr;
    QString m_appDataFolder;
    QString m_documentsFolder;
    bool m_engineStarted = false;
};
