#include "VyStartup.h"

#include "VyApplication.h"
#include "VyInstanceHandOver.h"
#include "VySettings.h"
#include "VySplashScreen.h"

#include <QStyle>
#include <QStyleFactory>

VyStartup::LibraryHooks &VyStartup::libraryHooks()
{
    static LibraryHooks hooks;
    return hooks;
}

VyStartup::VyStartup(const QStringList &p_nativeArguments, QObject *p_parent)
    : QObject(p_parent), m_nativeArguments(p_nativeArguments)
{ }

VyStartup::~VyStartup() = default;

VySettings *VyStartup::settings() const
{
    VyApplication *app = VyApplication::instance();
    return app ? app->settings() : nullptr;
}

VyInstanceHandOver *VyStartup::handOver() const
{
    return m_handOver;
}

bool VyStartup::initialize(VySplashScreen *p_splash, const std::function<void()> &p_splashShown)
{
    VyApplication *app = VyApplication::instance();
    Q_ASSERT(app);
    m_handOver = new VyInstanceHandOver(QString(), QString(), this);
    if (m_handOver->isAnotherInstanceRunning()) {
        m_handOver->handOver(m_nativeArguments);
        return false;
    }

    if (p_splash) {
        p_splash->show();
        if (p_splashShown)
            p_splashShown();
        VyApplication::processEvents();
    }

    // Without a block this instance simply takes no hand-overs.
    m_handOver->createBlock();

    // The program's own look where the platform offers it, else Fusion.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("windowsvista")))
        VyApplication::setStyle(style);
    else if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        VyApplication::setStyle(fusion);

    app->setUpFolders();
    app->openSettings();
    app->loadTexts();
    app->loadLanguages();
    if (p_splash)
        p_splash->updateTexts();
    app->buildCursors();
    app->setUpDpiFactors();

    if (p_splash) {
        p_splash->showLoadingMessage(tr("Loading libraries ..."));
        VyApplication::processEvents();
    }
    const LibraryHooks &hooks = libraryHooks();
    const bool engineStarted = hooks.startEngine && hooks.startEngine();
    if (!engineStarted)
        return false;
    m_librariesStarted = true;

    // The dots follow the font scan once it takes longer than 200 ms.
    VySplashProgressReporting fontProgress(p_splash, tr("Loading fonts"));
    if (hooks.startFonts)
        hooks.startFonts(&fontProgress);

    if (p_splash) {
        p_splash->showLoadingMessage(tr("Loading scanner interface ..."));
        VyApplication::processEvents();
    }
    if (hooks.startScanner)
        hooks.startScanner();

    m_handOver->startPolling();
    return true;
}

void VyStartup::shutdown()
{
    if (m_librariesStarted) {
        const LibraryHooks &hooks = libraryHooks();
        if (hooks.closeScanner)
            hooks.closeScanner();
        if (hooks.stopFonts)
            hooks.stopFonts();
        if (hooks.stopEngine)
            hooks.stopEngine();
        m_librariesStarted = false;
    }
    // Template stores first, then the settings store, which writes its file.
    if (VyApplication *app = VyApplication::instance())
        app->releaseServices();
    // The block and its timer go; the instance lock stays with the hand-over
    // object until this object is destroyed at the very end of the run.
    if (m_handOver)
        m_handOver->closeBlock();
}
