#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;
class QSharedMemory;
class QTimer;

// Keeps one running instance of the program per user and hands the
// arguments of a later start over to it.
//
// The instance lock is a QLockFile in the user's private runtime folder; the
// lock of an instance that crashed is taken over. The hand-over block is a
// 64 KiB shared-memory segment whose key is derived from the user id and a
// random value kept in the same private folder, so another account can
// neither predict the key (and block it) nor write into the block (Qt creates
// the segment for its owner only).
//
// Block layout: byte 0 is the busy flag (0 free, 1 holds arguments not yet
// taken), followed by records of a 32-bit little-endian length and that many
// UTF-8 bytes; the list ends at the first length below 1.
class VyInstanceHandOver : public QObject
{
    Q_OBJECT

public:
    static constexpr int BlockSize = 65536;

    // The product title followed by the instance GUID.
    static QString instanceName();
    // Key of the hand-over block of the given user.
    static QString blockKey(const QString &p_userId, const QByteArray &p_salt);
    // The numeric id of the user running this process.
    static QString currentUserId();
    // The user's private runtime folder (created when missing).
    static QString defaultRuntimeFolder();

    // Writes the arguments into a block of p_size bytes: zeroes bytes 1 to the
    // end, sets the busy byte and writes the records, dropping empty
    // arguments and every argument from the first one that does not fit.
    static void writeRecords(char *p_data, int p_size, const QStringList &p_arguments);
    // Reads the records after the busy byte, never past p_size bytes.
    static QStringList readRecords(const char *p_data, int p_size);
    // The positional arguments of a handed-over list: the first entry is the
    // program, dash options are ignored.
    static QStringList positionalArguments(const QStringList &p_arguments);

    // p_runtimeFolder empty: the user's runtime folder. p_userId empty: the
    // current user.
    explicit VyInstanceHandOver(const QString &p_runtimeFolder = QString(), const QString &p_userId = QString(),
                                QObject *p_parent = nullptr);
    ~VyInstanceHandOver() override;

    // Takes the instance lock. Returns true when another live instance holds
    // it; false when this process now holds it (until it ends or this object
    // is destroyed). A lock left behind by a dead process is taken over.
    bool isAnotherInstanceRunning();
    bool holdsInstanceLock() const;

    // First instance: creates (or reuses) the block, zeroes it and creates
    // the poll timer (100 ms, not started). False when no usable block could
    // be had; this instance then takes no hand-overs.
    bool createBlock();
    bool hasBlock() const;
    void startPolling();
    // Stops polling and detaches the block; the instance lock is kept.
    void closeBlock();
    QTimer *pollTimer() const;

    // Second start: writes the arguments into the running instance's block.
    // Waits up to p_attachAttempts × p_attachRetryMs for the block to exist
    // and up to p_busyTimeoutMs for the block to become free, sleeping in
    // short steps. True when the arguments were written.
    bool handOver(const QStringList &p_arguments, int p_attachAttempts = 241, int p_attachRetryMs = 250,
                  int p_busyTimeoutMs = 10000);

    // Called before the block is read; while it returns false the arguments
    // stay in the block (for instance while there is no main window yet).
    void setReadyCheck(std::function<bool()> p_readyCheck);

    // The block key this object uses; empty before the salt is known.
    QString key() const;

public slots:
    // Takes handed-over arguments out of the block, frees the block and only
    // then emits sArgumentsReceived, so that a receiver may run modal dialogs
    // without holding up later starts.
    void poll();

signals:
    // The full handed-over list: the program path first, then every argument.
    void sArgumentsReceived(const QStringList &p_arguments);

private:
    QString lockFilePath() const;
    QString saltFilePath() const;
    QByteArray readSalt() const;
    bool ensureSalt();

    QString m_runtimeFolder;
    QString m_userId;
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
    QSharedMemory *m_block = nullptr;
    QTimer *m_pollTimer = nullptr;
    std::function<bool()> m_readyCheck;
};
