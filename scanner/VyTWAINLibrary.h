#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class QWidget;
class VyTWAINSession;

// The process's access to scanners, over SANE. One instance per process;
// creating it touches no device. A session is the one open scanner: opening
// one starts SANE, lets the user pick a device when there are several and
// opens it; releasing it closes the device and ends SANE again.
class VyTWAINLibrary : public QObject
{
    Q_OBJECT
public:
    // Error codes of openSession.
    enum Error {
        NoError = 0,
        SessionHeld = 1, // a session is open already
        DriverNotInstalled = 2, // no scanner access on the machine (cannot occur with SANE linked in)
        InitializeFailed = 3, // SANE could not be started
        NoDevice = 4, // no scanner found
        SelectionFailed = 5, // the chosen device is gone, or no row was chosen
        SelectionCancelled = 6, // the user closed the device choice
        OpenFailed = 7, // the chosen device could not be opened
    };

    static VyTWAINLibrary *instance();

    // Opens a session, or answers null with the reason in p_error. The
    // device choice (shown only when there are several) covers
    // p_choiceParent's window, or stands alone without one.
    QSharedPointer<VyTWAINSession> openSession(int *p_error, QWidget *p_choiceParent = nullptr);
    // The name of the device to open, empty on failure (codes 4, 5, 6).
    QString selectSource(int *p_error, QWidget *p_choiceParent = nullptr);
    // Releases the session: nothing when none is held.
    void closeSession();
    // Releases whatever is held: the device, then SANE itself.
    void endSession();

    QSharedPointer<VyTWAINSession> session() const { return m_session; }
    // The message callers show for an openSession error code (none for a
    // cancelled choice; an internal error for unknown codes).
    static QString errorMessage(int p_error);

private:
    VyTWAINLibrary() = default;

    QSharedPointer<VyTWAINSession> m_session;
    bool m_saneStarted = false;
};
