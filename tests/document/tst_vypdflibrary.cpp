/*
 * Checks the process-wide library object: its two block counts, its reports of unsupported
 * features, its engine lock and its message pump. The render and pump blocks are counts shared by
 * the whole program, raised and lowered by guards or by direct calls, so init() brings them to 0
 * before each test. The counter tests run without initialize(), whereas the engine lock exists
 * only between initialize() and shutdown(). Tests that need the lock therefore start the library
 * themselves and shut it down again before they end.
 */
#include "VyPDFLibrary.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

class TstVyPDFLibrary : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and data row. The counts live in the singleton,
    // so a test that stops early could otherwise leave a block behind for the next one.
    void init()
    {
        // Every test starts with both counts at 0.
        auto *lib = VyPDFLibrary::instance();
        // One call lifts one level only, hence the loop.
        while (lib->isRenderingBlocked())
            lib->unblockRendering();
        while (lib->isPlatformPumpBlocked())
            lib->unblockPlatformPump();
    }

    void nestedBlockersKeepBlockingUntilOuterEnds()
    {
        auto *lib = VyPDFLibrary::instance();
        {
            // The guards raise the counts when constructed and lower them when their scope ends,
            // so after the inner scope the counts go from 2 to 1 and the block stays.
            VyPDFRenderBlocker outerRender;
            VyPDFPlatformPumpBlocker outerPump;
            {
                VyPDFRenderBlocker innerRender;
                VyPDFPlatformPumpBlocker innerPump;
                QVERIFY(lib->isRenderingBlocked());
                QVERIFY(lib->isPlatformPumpBlocked());
            }
            QVERIFY(lib->isRenderingBlocked());
            QVERIFY(lib->isPlatformPumpBlocked());
        }
        QVERIFY(!lib->isRenderingBlocked());
        QVERIFY(!lib->isPlatformPumpBlocked());
    }

    void blockerDestroyedAtZeroKeepsZero()
    {
        auto *lib = VyPDFLibrary::instance();
        {
            VyPDFRenderBlocker render;
            VyPDFPlatformPumpBlocker pump;
            // Someone (the print thread) lifted the block meanwhile.
            lib->unblockRendering();
            lib->unblockPlatformPump();
            QVERIFY(!lib->isRenderingBlocked());
            QVERIFY(!lib->isPlatformPumpBlocked());
        }
        // Destroying the guards at 0 must not drive the counts negative ...
        QVERIFY(!lib->isRenderingBlocked());
        QVERIFY(!lib->isPlatformPumpBlocked());
        // An extra unblock at 0 must be ignored as well; a count of -1 would let the next guard
        // bring it merely to 0 and block nothing.
        lib->unblockRendering();
        lib->unblockPlatformPump();
        // ... so a single later blocker blocks again, and one unblock lifts it.
        {
            VyPDFRenderBlocker render;
            VyPDFPlatformPumpBlocker pump;
            QVERIFY(lib->isRenderingBlocked());
            QVERIFY(lib->isPlatformPumpBlocked());
            // Rendering is lifted by hand and the pump by its guard, so both ways down to 0 are
            // covered, and the render guard ends at 0 once more.
            lib->unblockRendering();
            QVERIFY(!lib->isRenderingBlocked());
        }
        QVERIFY(!lib->isRenderingBlocked());
        QVERIFY(!lib->isPlatformPumpBlocked());
    }

    void printThreadUnblockAndRestore()
    {
        auto *lib = VyPDFLibrary::instance();
        VyPDFRenderBlocker outer;
        VyPDFRenderBlocker inner;
        // Counts the levels lifted, so that exactly as many can be put back.
        int unblocked = 0;
        while (lib->isRenderingBlocked()) {
            lib->unblockRendering();
            ++unblocked;
        }
        QCOMPARE(unblocked, 2);
        // Restoring both levels leaves the two guards something to lower: the count goes 2, 0, 2
        // and back to 0 when they end.
        for (int i = 0; i < unblocked; ++i)
            lib->blockRendering();
        QVERIFY(lib->isRenderingBlocked());
    }

    void counterIsSafeAcrossThreads()
    {
        auto *lib = VyPDFLibrary::instance();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([lib] {
                // Four threads make 80,000 balanced pairs in all. If an increment or decrement
                // were lost between threads, the count would not end at 0.
                for (int i = 0; i < 20000; ++i) {
                    lib->blockRendering();
                    lib->unblockRendering();
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        QVERIFY(!lib->isRenderingBlocked());
        lib->blockRendering();
        lib->unblockRendering();
        QVERIFY(!lib->isRenderingBlocked());
    }

    void unsupportedFeature_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("known");
        QTest::newRow("xfa") << 1 << "XFA form" << true;
        QTest::newRow("collection") << 2 << "Portfolios packages / Portable collection" << true;
        QTest::newRow("email form") << 8 << "Shared form (Email)" << true;
        // 9 and 10 lie inside the range of known codes but have no feature of their own; like 18
        // and -1 they are still reported, marked as not known.
        QTest::newRow("gap 9") << 9 << "Unknown" << false;
        QTest::newRow("gap 10") << 10 << "Unknown" << false;
        QTest::newRow("3d") << 11 << "3D annotation" << true;
        QTest::newRow("signature") << 17 << "Digital signature annotation" << true;
        QTest::newRow("above range") << 18 << "Unknown" << false;
        QTest::newRow("negative") << -1 << "Unknown" << false;
    }

    void unsupportedFeature()
    {
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(bool, known);
        auto *lib = VyPDFLibrary::instance();
        QSignalSpy spy(lib, &VyPDFLibrary::sUnsupportedFeatureReported);
        lib->reportUnsupportedFeature(code);
        // The spy records during the emit, so the signal must have come before
        // reportUnsupportedFeature() returned.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), code);
        QCOMPARE(spy.at(0).at(1).toString(), description);
        QCOMPARE(spy.at(0).at(2).toBool(), known);
    }

    void lockerOnMissingLockDoesNothing()
    {
        auto *lib = VyPDFLibrary::instance();
        // Makes the lock absent whichever test ran before; shutdown() is also called here when
        // nothing was initialized.
        lib->shutdown();
        QVERIFY(!lib->engineLock());
        {
            // Both modes must cope with a null engineLock(), for code that runs before the library
            // starts or after it has ended.
            VyPDFEngineLocker locker;
            const VyPDFEngineLocker shared(VyPDFEngineLocker::Shared);
        }
        QVERIFY(lib->initialize());
        QVERIFY(lib->engineLock());
        {
            // Recursive: an operation holding the lock may call another locked one.
            const std::lock_guard<VyPDFLibraryLock> outer(*lib->engineLock());
            const std::lock_guard<VyPDFLibraryLock> inner(*lib->engineLock());
        }
        lib->shutdown();
        QVERIFY(!lib->engineLock());
        {
            VyPDFEngineLocker locker;
        }
    }

    void libraryLockModes_data()
    {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<bool>("otherMayShare");
        // What this thread holds; whether another thread takes the lock
        // shared meanwhile. Nobody else takes it whole meanwhile.
        QTest::newRow("held shared") << false << true;
        QTest::newRow("held whole") << true << false;
    }

    void libraryLockModes()
    {
        QFETCH(bool, exclusive);
        QFETCH(bool, otherMayShare);
        auto *lib = VyPDFLibrary::instance();
        QVERIFY(lib->initialize());
        // Valid only until shutdown(), after which engineLock() gives null.
        VyPDFLibraryLock *lock = lib->engineLock();
        // An optional lets the hold end in the middle of the test through reset(), before the last
        // thread tries the lock.
        std::optional<VyPDFEngineLocker> held;
        held.emplace(exclusive ? VyPDFEngineLocker::Whole : VyPDFEngineLocker::Shared);
        // Taken again in either mode on this thread without waiting; lock()
        // within a shared hold serialises with the other shared holders'
        // such requests instead of waiting for them.
        {
            const VyPDFEngineLocker again(VyPDFEngineLocker::Shared);
            const std::lock_guard<VyPDFLibraryLock> inner(*lock);
        }
        // Each flag starts at the value that would fail the test or mean "did not happen", so a
        // thread that did not do its part is noticed.
        bool sharedElsewhere = false, wholeElsewhere = true;
        std::thread other([&] {
            // Only tries: lock() would wait for this thread's hold while this thread waits in
            // join().
            wholeElsewhere = lock->tryLock();
            if (wholeElsewhere)
                lock->unlock();
            if (otherMayShare) {
                // Would wait for ever if shared holders excluded each other.
                const VyPDFEngineLocker locker(VyPDFEngineLocker::Shared);
                sharedElsewhere = true;
            }
        });
        // Joined before any check, because a failing check returns from the function and
        // destroying a joinable std::thread ends the program.
        other.join();
        QVERIFY(!wholeElsewhere);
        QCOMPARE(sharedElsewhere, otherMayShare);
        held.reset();
        // With the hold gone, another thread must get the whole lock at once, so nothing of the
        // nested holds was left behind.
        std::thread free([&] {
            wholeElsewhere = lock->tryLock();
            if (wholeElsewhere)
                lock->unlock();
        });
        free.join();
        QVERIFY(wholeElsewhere);
        lib->shutdown();
    }

    void pumpNeverWaitsForTheEngineLock()
    {
        auto *lib = VyPDFLibrary::instance();
        QVERIFY(lib->initialize());
        std::atomic<bool> held {false};
        std::atomic<bool> release {false};
        std::thread renderer([&] {
            VyPDFEngineLocker locker;
            held = true;
            while (!release)
                std::this_thread::yield();
        });
        // Waits until the other thread really has the lock; otherwise the pump might run before it
        // was taken and prove nothing.
        while (!held)
            std::this_thread::yield();
        // Returns at once although another thread holds the engine lock.
        lib->pumpPlatformMessages();
        // Released only after the pump has returned: a pump that waited for the lock would hang
        // here instead of passing by chance.
        release = true;
        renderer.join();
        lib->pumpPlatformMessages();
        lib->shutdown();
    }

    void pumpDoesNothingWhileBlocked()
    {
        auto *lib = VyPDFLibrary::instance();
        VyPDFPlatformPumpBlocker pump;
        lib->pumpPlatformMessages();
        QVERIFY(lib->isPlatformPumpBlocked());
    }
};

// Runs with a QCoreApplication, as nothing here needs a window system.
QTEST_GUILESS_MAIN(TstVyPDFLibrary)
#include "tst_vypdflibrary.moc"
