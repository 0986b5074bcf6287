#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <fpdf_ext.h>

#include <condition_variable>
#include <memory>
#include <mutex>

// The library lock: every sequence of engine calls holds it exclusively
// (VyPDFEngineLocker; recursive), which keeps every other thread out. A
// thread that only finds, loads, measures and records pages of a document
// (a view's render worker) holds it shared instead
// (VyPDFEngineLocker::Shared), beside other such threads: the engine then
// serialises those calls per document with the document's own lock, and
// the document model guards its page list with a lock per document. An
// exclusive request waits for the shared holders to leave and keeps new
// ones out meanwhile; a thread holding it shared takes it shared again
// without waiting. On a thread that holds it only shared, lock() cannot
// wait for the other shared holders (they may wait for this thread): it
// serialises with the other such requests instead. Standard mutexes
// underneath, so ThreadSanitizer follows the ordering it gives.
class VyPDFLibraryLock
{
public:
    void lock();
    bool tryLock();
    bool try_lock() { return tryLock(); }
    void unlock();
    void lockShared();
    void unlockShared();
    // This thread holds the lock shared and not exclusively.
    static bool heldSharedOnly();

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_exclusive = false;
    int m_shared = 0;
    int m_waitingExclusive = 0;
    int m_waitingShared = 0;
    // Exclusive requests of threads that hold the lock only shared.
    std::recursive_mutex m_withinShared;
};

// The one process-wide object that starts, guards and stops the PDF engine.
//
// Every call sequence into the engine holds the library lock
// (VyPDFEngineLocker), or, only to find, load, measure and record pages,
// holds it shared (VyPDFEngineLocker::Shared). Before initialize() and after
// shutdown() the lock pointer is null and such lockers do nothing.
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

    VyPDFLibraryLock *engineLock() const;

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
    std::unique_ptr<VyPDFLibraryLock> m_engineLock;
    QAtomicInt m_renderBlockCount {0};
    QAtomicInt m_pumpBlockCount {0};
    bool m_initialized = false;
};

// Holds the engine lock for its lifetime. Whole (the default): the library
// lock exclusively (when it exists) and then the engine's own lock, always
// in this order; use it around every sequence of engine calls (a
// std::lock_guard on VyPDFLibrary::engineLock serialises with it as well).
// Shared: the library lock shared (within a whole hold it adds nothing);
// under it a thread may only find pages (VyPDFDocument::page), load,
// measure and record them (VyPDFPage::displayList without a form
// environment): the engine takes the document's own lock for each of those
// calls. Whole on a thread that holds the lock only shared, it serialises
// with the other such requests and leaves the engine's own lock to the
// engine calls: waiting for that lock there would wait for the other
// shared holders, which may be waiting for this thread.
class VyPDFEngineLocker
{
public:
    enum Mode { Whole, Shared };
    explicit VyPDFEngineLocker(Mode p_mode = Whole);
    ~VyPDFEngineLocker();
    Q_DISABLE_COPY(VyPDFEngineLocker)

private:
    VyPDFLibraryLock *m_lock;
    Mode m_mode;
    bool m_engine = false;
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
