#include "VyStartup.h"

#include "VyInstanceHandOver.h"
#include "VySettings.h"
#include "VySplashScreen.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Creates the last component of p_folder inside its existing parent.
void createLastComponent(const QString &p_folder)
{
    if (p_folder.isEmpty() || QFileInfo::exists(p_folder))
        return;
    const QFileInfo info(p_folder);
    QDir(info.absolutePath()).mkdir(info.fileName());
}

} // namespace

VyStartup::EngineHooks &VyStartup::engineHooks()
{
    static EngineHooks hooks;
    return hooks;
}

VyStartup::VyStartup(const QStringList &p_nativeArguments, QObject *p_parent)
    : QObject(p_parent)
    , m_nativeArguments(p_nativeArguments)
{
}

VyStartup::~VyStartup()
{
    delete m_settings;
}

VySettings *VyStartup::settings() const
{
    return m_settings;
}

VyInstanceHandOver *VyStartup::handOver() const
{
    return m_handOver;
}

QString VyStartup::appDataFolder() const
{
    return m_appDataFolder;
}

QString VyStartup::documentsFolder() const
{
    return m_documentsFolder;
}

void VyStartup::setUpFolders()
{
    m_appDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString baseName = m_appDataFolder.mid(m_appDataFolder.lastIndexOf(QRegExp(QStringLiteral("[/\\\\]"))) + 1);
    const int dot = baseName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        baseName.truncate(dot);
    m_documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
                        + baseName;
    createLastComponent(m_appDataFolder);
    createLastComponent(m_documentsFolder);
}

bool VyStartup::initialize(VySplashScreen *p_splash, const std::function<void()> &p_splashShown)
{
    m_handOver = new VyInstanceHandOver(QString(), QString(), this);
    if (m_handOver->isAnotherInstanceRunning()) {
        m_handOver->handOver(m_nativeArguments);
        return false;
    }

    if (p_splash) {
        p_splash->show();
        if (p_splashShown)
            p_splashShown();
        QApplication::processEvents();
    }

    // Without a block this instance simply takes no hand-overs.
    m_handOver->createBlock();

    // The program's own look where the platform offers it, else Fusion.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("windowsvista")))
        QApplication::setStyle(style);
    else if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    setUpFolders();
    m_settings = new VySettings(m_appDataFolder + QStringLiteral("/settings.json"));

    if (p_splash)
        p_splash->updateTexts();

    if (p_splash) {
        p_splash->showLoadingMessage(tr("Loading libraries ..."));
        QApplication::processEvents();
    }
    const EngineHooks &hooks = engineHooks();
    const bool engineStarted = hooks.start && hooks.start();
    if (!engineStarted)
        return false;
    m_engineStarted = true;

    if (p_splash) {
        p_splash->showLoadingMessage(tr("Loading scanner interface ..."));
        QApplication::processEvents();
    }

    m_handOver->startPolling();
    return true;
}

void VyStartup::shutdown()
{
    if (m_engineStarted) {
        const EngineHooks &hooks = engineHooks();
        if (hooks.stop)
            hooks.stop();
        m_engineStarted = false;
    }
    delete m_settings;
    m_settings = nullptr;
    // The block and its timer go; the instance lock stays with the hand-over
    // object until this object is destroyed at the very end of the run.
    if (m_handOver)
        m_handOver->closeBlock();
}
