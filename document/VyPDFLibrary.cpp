#include "VyPDFLibrary.h"

#include "VyPDFRenderPool.h"

#include <fpdfview.h>
#include <vypdf_engine.h>

VyPDFLibrary *VyPDFLibrary::instance()
{
    static VyPDFLibrary s_instance;
    return &s_instance;
}

VyPDFLibrary::VyPDFLibrary() : QObject(nullptr)
{
    m_unsupportedInfo.version = 1;
    m_unsupportedInfo.FSDK_UnSupport_Handler = &VyPDFLibrary::unsupportedFeatureHandler;
    m_pumpTimer.setInterval(0);
    m_pumpTimer.setSingleShot(false);
    connect(&m_pumpTimer, &QTimer::timeout, this, &VyPDFLibrary::pumpPlatformMessages);
}

VyPDFLibrary::~VyPDFLibrary()
{
    m_pumpTimer.stop();
}

namespace {

// How often this thread holds the library lock exclusively, shared, shared
// within its exclusive hold, and exclusively within its shared hold.
thread_local int t_exclusive = 0;
thread_local int t_shared = 0;
thread_local int t_sharedWithin = 0;
thread_local int t_exclusiveWithin = 0;

} // namespace

void VyPDFLibraryLock::lock()
{
    if (t_exclusive > 0) {
        ++t_exclusive;
        return;
    }
    if (t_shared > 0) {
        m_withinShared.lock();
        ++t_exclusiveWithin;
        return;
    }
    std::unique_lock<std::mutex> g(m_mutex);
    ++m_waitingExclusive;
    m_free.wait(g, [this] { return !m_exclusive && m_shared == 0; });
    --m_waitingExclusive;
    m_exclusive = true;
    t_exclusive = 1;
}

bool VyPDFLibraryLock::tryLock()
{
    if (t_exclusive > 0) {
        ++t_exclusive;
        return true;
    }
    if (t_shared > 0) {
        if (!m_withinShared.try_lock())
            return false;
        ++t_exclusiveWithin;
        return true;
    }
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_exclusive || m_shared > 0)
        return false;
    m_exclusive = true;
    t_exclusive = 1;
    return true;
}

void VyPDFLibraryLock::unlock()
{
    if (t_exclusive == 0 && t_exclusiveWithin > 0) {
        --t_exclusiveWithin;
        m_withinShared.unlock();
        return;
    }
    if (t_exclusive <= 0 || --t_exclusive > 0)
        return;
    std::lock_guard<std::mutex> g(m_mutex);
    m_exclusive = false;
    // Wake only when someone waits: most releases have nobody to wake.
    if (m_waitingExclusive > 0 || m_waitingShared > 0)
        m_free.notify_all();
}

void VyPDFLibraryLock::lockShared()
{
    if (t_exclusive > 0) {
        ++t_sharedWithin;
        return;
    }
    if (t_shared > 0) {
        ++t_shared;
        return;
    }
    std::unique_lock<std::mutex> g(m_mutex);
    if (m_exclusive || m_waitingExclusive > 0) {
        ++m_waitingShared;
        m_free.wait(g, [this] { return !m_exclusive && m_waitingExclusive == 0; });
        --m_waitingShared;
    }
    ++m_shared;
    t_shared = 1;
}

void VyPDFLibraryLock::unlockShared()
{
    if (t_sharedWithin > 0) {
        --t_sharedWithin;
        return;
    }
    if (t_shared <= 0 || --t_shared > 0)
        return;
    std::lock_guard<std::mutex> g(m_mutex);
    if (--m_shared == 0 && m_waitingExclusive > 0)
        m_free.notify_all();
}

bool VyPDFLibraryLock::heldSharedOnly()
{
    return t_shared > 0 && t_exclusive == 0;
}

VyPDFLibraryLock *VyPDFLibrary::engineLock() const
{
    return m_engineLock.get();
}

bool VyPDFLibrary::isInitialized() const
{
    return m_initialized;
}

bool VyPDFLibrary::initialize()
{
    if (m_initialized)
        return true;
    if (!m_engineLock)
        m_engineLock = std::make_unique<VyPDFLibraryLock>();
    const std::lock_guard<VyPDFLibraryLock> locker(*m_engineLock);

    if (!initializeEngineData())
        return false;

    // Scripts run synchronously inside engine calls, so the platform never
    // queues a task: the pump timer stays idle instead of waking the event
    // loop on every idle pass. A platform that queues tasks starts it.

    FPDF_LIBRARY_CONFIG config {};
    config.version = 3;
    config.m_pUserFontPaths = nullptr;
    config.m_pIsolate = nullptr;
    config.m_v8EmbedderSlot = 0;
    config.m_pPlatform = nullptr;
    {
        VyPDFEngineLocker engineLocker;
        // The memory one page may take: the engine's cache of decoded images
        // and fonts, the largest image decoded for drawing (a 16000 x 16000
        // scan; beyond it an image is left out and reported, not decoded)
        // and the content read into a page's objects.
        VyPDF_SetMemoryLimits(256ull << 20, 256ull * 1000 * 1000, 512ull << 20);
        FPDF_InitLibraryWithConfig(&config);
        FSDK_SetUnSpObjProcessHandler(&m_unsupportedInfo);
    }
    m_initialized = true;
    return true;
}

void VyPDFLibrary::unsupportedFeatureHandler(UNSUPPORT_INFO *p_info, int p_featureType)
{
    Q_UNUSED(p_info)
    // Called from inside the engine: nothing may escape into it.
    try {
        instance()->reportUnsupportedFeature(p_featureType);
    } catch (...) { }
}

bool VyPDFLibrary::initializeEngineData()
{
    // The engine needs no start-up data files; nothing to look up.
    return true;
}

void VyPDFLibrary::shutdown()
{
    if (m_engineLock)
        m_engineLock->lock();
    // Drawings on the pool use the engine's contexts without its lock; with
    // the lock held no new one is recorded. The workers end, each dropping
    // its own context, before the library drops the rest.
    VyPDFRenderPool::instance()->endWorkers();
    if (m_initialized) {
        VyPDFEngineLocker engineLocker;
        FSDK_SetUnSpObjProcessHandler(nullptr);
        FPDF_DestroyLibrary();
    }
    m_pumpTimer.stop();
    m_initialized = false;
    if (m_engineLock) {
        m_engineLock->unlock();
        m_engineLock.reset();
    }
}

bool VyPDFLibrary::isRenderingBlocked() const
{
    return m_renderBlockCount.loadAcquire() > 0;
}

void VyPDFLibrary::blockRendering()
{
    m_renderBlockCount.ref();
}

void VyPDFLibrary::unblockRendering()
{
    decrementToZero(m_renderBlockCount);
}

bool VyPDFLibrary::isPlatformPumpBlocked() const
{
    return m_pumpBlockCount.loadAcquire() > 0;
}

void VyPDFLibrary::blockPlatformPump()
{
    m_pumpBlockCount.ref();
}

void VyPDFLibrary::unblockPlatformPump()
{
    decrementToZero(m_pumpBlockCount);
}

void VyPDFLibrary::decrementToZero(QAtomicInt &p_counter)
{
    int current = p_counter.loadAcquire();
    while (current > 0 && !p_counter.testAndSetOrdered(current, current - 1, current)) { }
}

void VyPDFLibrary::pumpPlatformMessages()
{
    if (isPlatformPumpBlocked())
        return;
    // Platform tasks run under the engine lock. When another thread holds
    // it, this tick is skipped rather than stalling the GUI thread; the next
    // tick comes when the event loop is idle again.
    VyPDFLibraryLock *lock = engineLock();
    if (lock && !lock->try_lock())
        return;
    if (VyEngine_TryLock()) {
        int ran = 0;
        while (ran <= MaxPumpTasksPerTick && runPendingPlatformTask())
            ++ran;
        VyEngine_Unlock();
    }
    if (lock)
        lock->unlock();
}

bool VyPDFLibrary::runPendingPlatformTask()
{
    // The script engine runs its work synchronously inside engine calls, so
    // the platform never has a queued task.
    return false;
}

QString VyPDFLibrary::unsupportedFeatureDescription(int p_featureType, bool *p_isKnownFeature)
{
    const char *text = nullptr;
    switch (p_featureType) {
    case 1:
        text = QT_TR_NOOP("XFA form");
        break;
    case 2:
        text = QT_TR_NOOP("Portfolios packages / Portable collection");
        break;
    case 3:
        text = QT_TR_NOOP("Document attachment");
        break;
    case 4:
        text = QT_TR_NOOP("Rights management / Security");
        break;
    case 5:
        text = QT_TR_NOOP("Shared review");
        break;
    case 6:
        text = QT_TR_NOOP("Shared form (Acrobat)");
        break;
    case 7:
        text = QT_TR_NOOP("Shared form (Filesystem)");
        break;
    case 8:
        text = QT_TR_NOOP("Shared form (Email)");
        break;
    case 11:
        text = QT_TR_NOOP("3D annotation");
        break;
    case 12:
        text = QT_TR_NOOP("Movie annotation");
        break;
    case 13:
        text = QT_TR_NOOP("Sound annotation");
        break;
    case 14:
        text = QT_TR_NOOP("Screen media annotation");
        break;
    case 15:
        text = QT_TR_NOOP("Screen rich media annotation");
        break;
    case 16:
        text = QT_TR_NOOP("Annotation attachment");
        break;
    case 17:
        text = QT_TR_NOOP("Digital signature annotation");
        break;
    default:
        break;
    }
    if (p_isKnownFeature)
        *p_isKnownFeature = text != nullptr;
    return tr(text ? text : QT_TR_NOOP("Unknown"));
}

void VyPDFLibrary::reportUnsupportedFeature(int p_featureType)
{
    bool known = false;
    const QString description = unsupportedFeatureDescription(p_featureType, &known);
    emit sUnsupportedFeatureReported(p_featureType, description, known);
}

void VyPDFLibrary::onModalLoopStarted()
{
    blockRendering();
    blockPlatformPump();
}

void VyPDFLibrary::onModalLoopEnded()
{
    unblockPlatformPump();
    unblockRendering();
}

VyPDFEngineLocker::VyPDFEngineLocker(Mode p_mode) : m_lock(VyPDFLibrary::instance()->engineLock()), m_mode(p_mode)
{
    if (m_mode == Shared) {
        if (m_lock)
            m_lock->lockShared();
        return;
    }
    m_engine = !m_lock || !VyPDFLibraryLock::heldSharedOnly();
    if (m_lock)
        m_lock->lock();
    if (m_engine)
        VyEngine_Lock();
}

VyPDFEngineLocker::~VyPDFEngineLocker()
{
    if (m_mode == Shared) {
        if (m_lock)
            m_lock->unlockShared();
        return;
    }
    if (m_engine)
        VyEngine_Unlock();
    if (m_lock)
        m_lock->unlock();
}

VyPDFRenderBlocker::VyPDFRenderBlocker()
{
    VyPDFLibrary::instance()->blockRendering();
}

VyPDFRenderBlocker::~VyPDFRenderBlocker()
{
    VyPDFLibrary::instance()->unblockRendering();
}

VyPDFPlatformPumpBlocker::VyPDFPlatformPumpBlocker()
{
    VyPDFLibrary::instance()->blockPlatformPump();
}

VyPDFPlatformPumpBlocker::~VyPDFPlatformPumpBlocker()
{
    VyPDFLibrary::instance()->unblockPlatformPump();
}
