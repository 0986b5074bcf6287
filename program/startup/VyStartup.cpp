#include "VyStartup.h"

#include "VyApplication.h"
#include "VyInstanceHandOver.h"
#include "VySettings.h"
#include "VySplashScreen.h"
#include "VyStartupLibraries.h"

#include "VyModalLoop.h"
#include "VyPDFLibrary.h"
#include "VyQPDFInvocation.h"
#include "VyRunLeftovers.h"

#include <QStyle>
#include <QStyleFactory>

VyStartup::VyStartup(const QStringList &p_nativeArguments, VyStartupLibraries *p_libraries, QObject *p_parent)
    : QObject(p_parent), m_nativeArguments(p_nativeArguments), m_libraries(p_libraries)
{ }

VyStartup::~VyStartup() = default;

void VyStartup::connectModalLoops(bool p_on)
{
    VyModalLoopNotifier *loops = VyModalLoopNotifier::instance();
    VyPDFLibrary *library = VyPDFLibrary::instance();
    if (p_on) {
        connect(loops, &VyModalLoopNotifier::sModalLoopStarted, library, &VyPDFLibrary::onModalLoopStarted,
                Qt::UniqueConnection);
        connect(loops, &VyModalLoopNotifier::sModalLoopEnded, library, &VyPDFLibrary::onModalLoopEnded,
                Qt::UniqueConnection);
    } else {
        disconnect(loops, nullptr, library, nullptr);
    }
}

VySettings *VyStartup::settings() const
{
    VyApplication *app = VyApplication::instance();
    return app ? app->settings() : nullptr;
}

VyInstanceHandOver *VyStartup::handOver() const
{
    return m_handOver;
}

bool VyStartup::initialize(VySplashScreen *p_splash)
{
    VyApplication *app = VyApplication::instance();
    Q_ASSERT(app);
    m_handOver = new VyInstanceHandOver(QString(), QString(), this);
    if (m_handOver->isAnotherInstanceRunning()) {
        m_handedOver = m_handOver->handOver(m_nativeArguments);
        return false;
    }

    if (p_splash) {
        p_splash->show();
        emit sSplashShown();
        VyApplication::processEvents();
    }

    // Without a block this instance simply takes no hand-overs.
    m_handOver->createBlock();
    // The user's only instance: argument files that a run killed during a
    // qpdf run of an earlier version left behind go.
    VyQPDFInvocation::removeArgumentFileLeftovers();

    // The program's own look where the platform offers it, else Fusion.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("windowsvista")))
        VyApplication::setStyle(style);
    else if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        VyApplication::setStyle(fusion);

    app->setUpFolders();
    // What crashed or killed runs of this user left (backup copies,
    // temporary files and folders) goes before any document opens, so that
    // a document opened again gets its old backup name.
    VyRunLeftovers::start(app->appDataFilePath(QStringLiteral("runs")));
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
    connectModalLoops(true);
    if (!m_libraries->startEngine()) {
        connectModalLoops(false);
        return false;
    }
    m_librariesStarted = true;

    // The dots follow the font scan once it takes longer than 200 ms.
    VySplashProgressReporting fontProgress(p_splash, tr("Loading fonts"));
    m_libraries->startFonts(&fontProgress);

    if (p_splash) {
        p_splash->showLoadingMessage(tr("Loading scanner interface ..."));
        VyApplication::processEvents();
    }
    m_libraries->startScanner();

    m_handOver->startPolling();
    return true;
}

void VyStartup::shutdown()
{
    if (m_librariesStarted) {
        m_libraries->closeScanner();
        m_libraries->stopFonts();
        m_libraries->stopEngine();
        connectModalLoops(false);
        m_librariesStarted = false;
    }
    // Template stores first, then the settings store, which writes its file.
    if (VyApplication *app = VyApplication::instance())
        app->releaseServices();
    // The block and its timer go; the instance lock stays with the hand-over
    // object until this object is destroyed at the very end of the run.
    if (m_handOver)
        m_handOver->closeBlock();
    VyRunLeftovers::stop();
}
