// Linked into the test programs of the thread-sanitizer build only (VY_TSAN).
// Qt 5.15 from Debian is not built with ThreadSanitizer, so the locking of a
// QMutex inside Qt is invisible to it and every access the mutex guards looks
// like a race. These definitions take the place of Qt's for the calls our
// code makes: each runs Qt's own function and tells ThreadSanitizer that the
// lock was taken (acquire) or is about to be given up (release); a wait on a
// QWaitCondition gives the mutex up and takes it again.

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

namespace {

template<typename Function>
Function qtFunction(const char *p_symbol)
{
    void *address = dlsym(RTLD_NEXT, p_symbol);
    if (!address)
        qFatal("VyTsanQtMutex: %s not found", p_symbol);
    return reinterpret_cast<Function>(address);
}

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto qtLock = qtFunction<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    qtLock(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int p_timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto qtTryLock = qtFunction<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = qtTryLock(this, p_timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto qtUnlock = qtFunction<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    qtUnlock(this);
}

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto qtLockInternal = qtFunction<void (*)(QBasicMutex *)>("_ZN11QBasicMutex12lockInternalEv");
    qtLockInternal(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int p_timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto qtLockInternal = qtFunction<bool (*)(QBasicMutex *, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = qtLockInternal(this, p_timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    static const auto qtUnlockInternal = qtFunction<void (*)(QBasicMutex *)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    qtUnlockInternal(this);
}

bool QWaitCondition::wait(QMutex *p_mutex, QDeadlineTimer p_deadline)
{
    static const auto qtWait = qtFunction<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>(
            "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(p_mutex);
    const bool woken = qtWait(this, p_mutex, p_deadline);
    __tsan_acquire(p_mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *p_mutex, unsigned long p_time)
{
    static const auto qtWait =
            qtFunction<bool (*)(QWaitCondition *, QMutex *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(p_mutex);
    const bool woken = qtWait(this, p_mutex, p_time);
    __tsan_acquire(p_mutex);
    return woken;
}
