/*
 * Lets a later start find the running instance and pass its arguments to it. A lock file in a
 * private runtime folder decides who is first; the holder keeps a salt file there, and user id and
 * salt give the key of a shared memory block. The running side calls isAnotherInstanceRunning(),
 * createBlock() and startPolling(), the later one handOver(). Byte 0 of the block is the shared
 * state: 0 means free, 1 means filled. Both sides access the data under the block's own lock, and
 * poll() frees it again after reading.
 */
#include "VyInstanceHandOver.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const char s_instanceName[] = "PDF Quillmark Pro5c1e7a90-3b2d-4f61-9e8a-27d4b6c0f713";
constexpr int s_pollIntervalMs = 100;
constexpr int s_busyRetrySleepMs = 5;
// Must stay a multiple of 4, as the salt is filled in quint32 units. It is stored as 32 hex
// characters.
constexpr int s_saltBytes = 16;

// The folder belongs to this user and nobody else may write into it.
bool isPrivateFolder(const QString &p_folder)
{
    const QFileInfo info(p_folder);
    if (!info.isDir())
        return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::getuid())
        return false;
#endif
    // On Unix, modes 0700 and 0755 pass, while 0775 and 0777 fail.
    return !(info.permissions() & (QFile::WriteGroup | QFile::WriteOther));
}

} // namespace

QString VyInstanceHandOver::instanceName()
{
    return QString::fromLatin1(s_instanceName);
}

QString VyInstanceHandOver::blockKey(const QString &p_userId, const QByteArray &p_salt)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(p_userId.toUtf8());
    // The separator keeps the two parts apart: "ab" with "c" and "a" with "bc" give different
    // keys.
    hash.addData("\n", 1);
    hash.addData(p_salt);
    // Half of the 64 hex digits are kept. Both processes must derive the same key, so a change
    // here stops them from finding each other's block.
    return instanceName() + QStringLiteral("_shared_") + QString::fromLatin1(hash.result().toHex().left(32));
}

QString VyInstanceHandOver::currentUserId()
{
#ifdef Q_OS_UNIX
    return QString::number(static_cast<qulonglong>(::getuid()));
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString VyInstanceHandOver::defaultRuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The user id in the name gives each user a folder of their own below the shared temp folder.
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/runtime-") + currentUserId();
    return folder;
}

// Byte 0 is the busy flag; after it each record is a 4-byte little-endian length and the bytes.
// "/a.pdf" has its length at 1 to 4 and its text at 5 to 10, so the next record starts at 11.
void VyInstanceHandOver::writeRecords(char *p_data, int p_size, const QStringList &p_arguments)
{
    if (!p_data || p_size < 1)
        return;
    // The zeros behind the last record read as length 0, which ends the reading.
    std::memset(p_data + 1, 0, static_cast<size_t>(p_size - 1));
    p_data[0] = 1;
    qint64 offset = 1;
    for (const QString &argument : p_arguments) {
        // The system's bytes of the argument (a file name need not be text).
        const QByteArray bytes = QFile::encodeName(argument);
        // An empty argument would be written as length 0 and hide the records after it.
        if (bytes.isEmpty())
            continue;
        // The first argument that does not fit ends the writing: it and the later ones are
        // dropped, never cut short.
        if (offset + 4 + bytes.size() > p_size)
            break;
        qToLittleEndian<qint32>(bytes.size(), p_data + offset);
        std::memcpy(p_data + offset + 4, bytes.constData(), static_cast<size_t>(bytes.size()));
        offset += 4 + bytes.size();
    }
}

QStringList VyInstanceHandOver::readRecords(const char *p_data, int p_size)
{
    QStringList arguments;
    if (!p_data)
        return arguments;
    qint64 offset = 1;
    while (p_size - offset >= 4) {
        const qint32 length = qFromLittleEndian<qint32>(p_data + offset);
        // The length comes from another process, so it is checked before use. With size 20 and
        // offset 1, the largest accepted length is 15. Comparing against the rest avoids an
        // overflowing sum.
        if (length < 1 || length > p_size - offset - 4)
            break;
        arguments.append(QFile::decodeName(QByteArray(p_data + offset + 4, length)));
        offset += 4 + length;
    }
    return arguments;
}

QStringList VyInstanceHandOver::positionalArguments(const QStringList &p_arguments)
{
    // The parser expects the program name as first element and skips it, so an empty list cannot
    // be passed on.
    if (p_arguments.isEmpty())
        return {};
    // parse() is used because process() would end the program on an unknown option; its result is
    // ignored for the same reason.
    QCommandLineParser parser;
    // Options are not defined, so every dash option is ignored.
    parser.parse(p_arguments);
    return parser.positionalArguments();
}

// In folder "/docs/in", the list prog, -x, ../b.pdf, --, -c.pdf becomes prog, -x, /docs/b.pdf, --,
// /docs/in/-c.pdf.
QStringList VyInstanceHandOver::withAbsolutePaths(const QStringList &p_arguments, const QString &p_folder)
{
    QStringList result;
    const QDir folder(p_folder);
    bool optionsEnded = false;
    for (int i = 0; i < p_arguments.size(); ++i) {
        const QString &argument = p_arguments.at(i);
        // Read as the receiver's parser reads them: "--" ends the options.
        const bool option = !optionsEnded && argument.startsWith(QLatin1Char('-'));
        if (option && argument == QLatin1String("--"))
            optionsEnded = true;
        // The program name at index 0 is kept as it is. "--" is too, since option was computed
        // before optionsEnded changed.
        if (i == 0 || option || argument.isEmpty() || QDir::isAbsolutePath(argument))
            result.append(argument);
        else
            result.append(QDir::cleanPath(folder.absoluteFilePath(argument)));
    }
    return result;
}

VyInstanceHandOver::VyInstanceHandOver(const QString &p_runtimeFolder, const QString &p_userId, QObject *p_parent)
    : QObject(p_parent), m_runtimeFolder(p_runtimeFolder.isEmpty() ? defaultRuntimeFolder() : p_runtimeFolder),
      m_userId(p_userId.isEmpty() ? currentUserId() : p_userId)
{ }

VyInstanceHandOver::~VyInstanceHandOver()
{
    // The block goes before the lock, so the next holder of the lock does not meet this instance's
    // block.
    closeBlock();
    if (m_lock && m_locked)
        m_lock->unlock();
}

QString VyInstanceHandOver::lockFilePath() const
{
    return m_runtimeFolder + QLatin1Char('/') + instanceName() + QStringLiteral(".lock");
}

QString VyInstanceHandOver::saltFilePath() const
{
    return m_runtimeFolder + QLatin1Char('/') + instanceName() + QStringLiteral(".key");
}

QByteArray VyInstanceHandOver::readSalt() const
{
    QFile file(saltFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(256).trimmed();
    // Content below 32 characters counts as no salt: ensureSalt() then writes a new one, and
    // handOver() waits.
    return salt.size() >= 2 * s_saltBytes ? salt : QByteArray();
}

// An existing salt is reused, so the key stays the same from one run to the next. m_key is set
// only on success.
bool VyInstanceHandOver::ensureSalt()
{
    QByteArray salt = readSalt();
    if (salt.isEmpty()) {
        QByteArray random(s_saltBytes, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()),
                                              s_saltBytes / sizeof(quint32));
        salt = random.toHex();
        // QSaveFile puts the file in place on commit, so a starting instance cannot read a
        // half-written salt.
        QSaveFile file(saltFilePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(salt) != salt.size() || !file.commit())
            return false;
        QFile::setPermissions(saltFilePath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    m_key = blockKey(m_userId, salt);
    return true;
}

QString VyInstanceHandOver::key() const
{
    return m_key;
}

// True only if another process holds the lock. False also covers a check that could not be made;
// holdsInstanceLock() tells the two apart.
bool VyInstanceHandOver::isAnotherInstanceRunning()
{
    if (m_locked)
        return false;
    // The result is not needed, as the folder test below also fails for a missing folder.
    QDir().mkpath(m_runtimeFolder);
    if (!isPrivateFolder(m_runtimeFolder)) {
        // A folder others can write to could hold a planted lock or key:
        // start without the single-instance check and without a block.
        qWarning("Runtime folder %s is not private; no single-instance check", qPrintable(m_runtimeFolder));
        return false;
    }
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a lock whose process has ended is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_locked = true;
        // A failure is not reported here; m_key stays empty and createBlock() tries again.
        ensureSalt();
        return false;
    }
    // A folder that cannot hold the lock does not keep the program from
    // starting; it only loses the single-instance check.
    return m_lock->error() == QLockFile::LockFailedError;
}

bool VyInstanceHandOver::holdsInstanceLock() const
{
    return m_locked;
}

bool VyInstanceHandOver::createBlock()
{
    if (m_block)
        return true;
    // Without a key, only the holder of the lock may create the salt.
    if (m_key.isEmpty() && (!m_locked || !ensureSalt()))
        return false;
    m_block = new QSharedMemory(m_key, this);
    // Creating fails if a block with this key exists, for example one left by a crash on Unix;
    // that one is then attached and reused.
    const bool ok = m_block->create(BlockSize, QSharedMemory::ReadWrite) || m_block->attach(QSharedMemory::ReadWrite);
    if (!ok || m_block->size() < BlockSize) {
        closeBlock();
        return false;
    }
    // A reused block may still hold old records or a set busy byte.
    if (m_block->lock()) {
        if (void *data = m_block->data())
            std::memset(data, 0, BlockSize);
        m_block->unlock();
    }
    // The timer is only prepared here; nothing is received until startPolling().
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(s_pollIntervalMs);
    m_pollTimer->setTimerType(Qt::CoarseTimer);
    connect(m_pollTimer, &QTimer::timeout, this, &VyInstanceHandOver::poll);
    return true;
}

bool VyInstanceHandOver::hasBlock() const
{
    return m_block != nullptr;
}

void VyInstanceHandOver::startPolling()
{
    if (m_pollTimer)
        m_pollTimer->start();
}

QTimer *VyInstanceHandOver::pollTimer() const
{
    return m_pollTimer;
}

void VyInstanceHandOver::closeBlock()
{
    // The timer goes first, as it polls the block. Both pointers are reset, so a second call does
    // nothing and createBlock() can run again.
    delete m_pollTimer;
    m_pollTimer = nullptr;
    if (m_block) {
        m_block->detach();
        delete m_block;
        m_block = nullptr;
    }
}

void VyInstanceHandOver::setReadyCheck(std::function<bool()> p_readyCheck)
{
    m_readyCheck = std::move(p_readyCheck);
}

// True means that the arguments are in the block, not that they have been read. With 3 attempts
// and a retry time of 100 ms, attaching sleeps at most twice, 200 ms in all.
bool VyInstanceHandOver::handOver(const QStringList &p_arguments, int p_attachAttempts, int p_attachRetryMs,
                                  int p_busyTimeoutMs)
{
    if (!isPrivateFolder(m_runtimeFolder))
        return false;
    QSharedMemory segment;
    bool attached = false;
    for (int attempt = 0; attempt < p_attachAttempts; ++attempt) {
        // Read anew in each attempt, since the running instance may write the salt in the
        // meantime.
        const QByteArray salt = readSalt();
        if (!salt.isEmpty()) {
            segment.setKey(blockKey(m_userId, salt));
            if (segment.attach(QSharedMemory::ReadWrite)) {
                attached = true;
                break;
            }
            // Only a missing block is worth waiting for; other errors end the attempts at once.
            if (segment.error() != QSharedMemory::NotFound)
                break;
        }
        // The running instance may still be starting: its block appears later.
        if (attempt + 1 < p_attachAttempts)
            QThread::msleep(static_cast<unsigned long>(p_attachRetryMs));
    }
    if (!attached)
        return false;

    // The running instance reads relative paths against its own folder.
    const QStringList arguments = withAbsolutePaths(p_arguments, QDir::currentPath());
    bool written = false;
    if (segment.size() >= BlockSize) {
        // The time limit is checked after an attempt, so even 0 ms gives one try.
        QDeadlineTimer deadline(p_busyTimeoutMs);
        forever
        {
            if (segment.lock()) {
                char *data = static_cast<char *>(segment.data());
                // A filled block is left alone, so an earlier hand-over is not overwritten.
                if (data && data[0] == 0) {
                    writeRecords(data, BlockSize, arguments);
                    written = true;
                }
                segment.unlock();
            }
            if (written || deadline.hasExpired())
                break;
            // The running instance has not taken an earlier hand-over yet.
            QThread::msleep(s_busyRetrySleepMs);
        }
    }
    segment.detach();
    return written;
}

void VyInstanceHandOver::poll()
{
    // While the ready check says no, the block stays filled and later starts run into their busy
    // timeout.
    if (!m_block || (m_readyCheck && !m_readyCheck()))
        return;
    if (!m_block->lock())
        return;
    QStringList arguments;
    bool taken = false;
    char *data = static_cast<char *>(m_block->data());
    if (data && data[0] != 0) {
        // A busy byte other than 1 is garbage; clearing it keeps the block
        // usable for later starts.
        if (data[0] == 1) {
            arguments = readRecords(data, BlockSize);
            // Set even if no record could be read; the signal then carries an empty list.
            taken = true;
        }
        std::memset(data, 0, BlockSize);
    }
    // Unlocked before the signal is emitted, so slow receivers do not hold up other starts.
    m_block->unlock();
    if (taken)
        emit sArgumentsReceived(arguments);
}
