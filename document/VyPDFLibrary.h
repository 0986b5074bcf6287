#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>

#include <fpdf_ext.h>

#include <memory>

// The one process-wide object that starts, guards and stops the PDF engine.
//
// Every call sequence into the engine holds the engine lock:
//     QMutexLocker locker(VyPDFLibrary::instance()->engineLock());
// The lock is recursive. Before initialize() and after shutdown() the lock
// pointer is null and such a locker does nothing.
//
// The render and pump block counters are raised by the scope guards
// VyPDFRenderBlocker and VyPDFPlatformPumpBlocker, which modal loops hold so
// that no page is rendered and no script task runs while they are open. The
// counters are atomic: the print thread changes the render count too.
class VyPDFLibrary : public QObject
{
    Q_OBJECT

public:
    static VyPDFLibrary *instance();

    QRecursiveMutex *engineLock() const;

    bool initialize();
    void shutdown();
    bool isInitialized() const;

    bool isRenderingBlocked() const;
    void blockRendering();
    void unblockRendering();

    bool isPlatformPumpBlocked() const;
    void blockPlatformPump();
    void unblockPlatformPump();

    // Description and known flag of an engine unsupported-feature code.
    static QString unsupportedFeatureDescription(int p_featureType, bool *p_isKnownFeature = nullptr);
    void reportUnsupportedFeature(int p_featureType);

signals:
    void sUnsupportedFeatureReported(int p_featureType, QString p_featureDescription, bool p_isKnownFeature);

public slots:
    void pumpPlatformMessages();
    // A modal loop of the user interface started or ended (the program
    // connects the widget kit's announcements): while any runs, rendering
    // and the platform pump are blocked, as by one VyPDFRenderBlocker and one
    // VyPDFPlatformPumpBlocker created in this order.
    void onModalLoopStarted();
    void onModalLoopEnded();

private:
    VyPDFLibrary();
    ~VyPDFLibrary() override;
    Q_DISABLE_COPY(VyPDFLibrary)

    static constexpr int MaxPumpTasksPerTick = 10000;

    bool initializeEngineData();
    bool runPendingPlatformTask();
    static void decrementToZero(QAtomicInt &p_counter);
    static void unsupportedFeatureHandler(UNSUPPORT_INFO *p_info, int p_featureType);

    UNSUPPORT_INFO m_unsupportedInfo;

    QTimer m_pumpTimer;
    std::unique_ptr<QRecursiveMutex> m_engineLock;
    QAtomicInt m_renderBlockCount {0};
    QAtomicInt m_pumpBlockCount {0};
    bool m_initialized = false;
};

// Holds the engine lock for its lifetime: the library's recursive lock (when
// it exists) and then the engine's own lock, always in this order. Use it
// around every sequence of engine calls; a plain QMutexLocker on
// VyPDFLibrary::engineLock serialises with it as well.
class VyPDFEngineLocker
{
public:
    VyPDFEngineLocker();
    ~VyPDFEngineLocker();
    Q_DISABLE_COPY(VyPDFEngineLocker)

private:
    QRecursiveMutex *m_lock;
};

// Blocks page rendering for its lifetime.
class VyPDFRenderBlocker
{
public:
    VyPDFRenderBlocker();
    ~VyPDFRenderBlocker();
    Q_DISABLE_COPY(VyPDFRenderBlocker)
};

// Blocks the platform message pump for its lifetime.
class VyPDFPlatformPumpBlocker
{
public:
    VyPDFPlatformPumpBlocker();
    ~VyPDFPlatformPumpBlocker();
    Q_DISABLE_COPY(VyPDFPlatformPumpBlocker)
};
