/*
 * Keeps at most one scanner open for the process and pairs each successful SANE start with its
 * end. openSession starts SANE, lets selectSource settle on a device name, opens that device and
 * keeps the session. endSession undoes this in reverse order and is also the cleanup for an
 * opening that fails halfway, which is why m_saneStarted is tracked apart from m_session.
 */
#include "VyTWAINLibrary.h"

#include "VyMessageBox.h"
#include "VyTWAINSession.h"

#include <QStringList>

#include <algorithm>

#include <sane/sane.h>

namespace {

struct Device
{
    QString name;
    QString title; // vendor and model
};

// The devices SANE knows now; false when it cannot list them.
bool listDevices(QList<Device> *p_devices)
{
    // SANE owns this array, which ends with a null pointer and stays valid only until the next
    // sane_get_devices or sane_exit. The texts are therefore copied into QStrings. SANE_FALSE asks
    // for network devices as well as local ones.
    const SANE_Device **list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return false;
    for (int i = 0; list[i]; ++i) {
        const QString name = QString::fromUtf8(list[i]->name);
        if (name.isEmpty())
            continue;
        // An empty vendor or model leaves a stray space that trimmed() removes; when both are
        // empty, the device name serves as the title.
        const QString title = QStringLiteral("%1 %2")
                                      .arg(QString::fromUtf8(list[i]->vendor), QString::fromUtf8(list[i]->model))
                                      .trimmed();
        p_devices->append({name, title.isEmpty() ? name : title});
    }
    return true;
}

// Lets callers pass null when they don't need the reason.
void setError(int *p_error, int p_code)
{
    if (p_error)
        *p_error = p_code;
}

} // namespace

VyTWAINLibrary *VyTWAINLibrary::instance()
{
    // Built on the first call and kept until the process ends.
    static VyTWAINLibrary library;
    return &library;
}

QString VyTWAINLibrary::errorMessage(int p_error)
{
    switch (p_error) {
    case SessionHeld:
        return tr("Internal error.(1)");
    case DriverNotInstalled:
        return tr("Scanner driver is not installed.");
    case InitializeFailed:
        return tr("Initializing scanner driver failed.");
    case NoDevice:
        return tr("No scanner device available.");
    case SelectionFailed:
        return tr("Scanner device selection failed.");
    case SelectionCancelled:
        return QString();
    case OpenFailed:
        return tr("Initializing scanner device failed.");
    default:
        return tr("Internal error.(2)");
    }
}

QString VyTWAINLibrary::selectSource(int *p_error, QWidget *p_choiceParent)
{
    // SANE must be running before this point, since the devices are listed at once; openSession
    // sees to that.
    setError(p_error, NoError);
    QList<Device> devices;
    if (!listDevices(&devices) || devices.isEmpty()) {
        setError(p_error, NoDevice);
        return QString();
    }
    // A single device is taken without asking.
    if (devices.size() == 1)
        return devices.first().name;

    QStringList choices;
    for (const Device &device : qAsConst(devices))
        choices << QStringLiteral("%1 (%2)").arg(device.title, device.name);
    const VyMessageChoiceResult chosen = VyMessageChoiceBox::exec(
            p_choiceParent ? p_choiceParent->window() : nullptr, tr("Select a device"),
            tr("Please select the device you want to use for scanning."), choices, 0, Qt::AutoText, true);
    if (chosen.cancelled) {
        setError(p_error, SelectionCancelled);
        return QString();
    }
    // Guards the at() below: with three devices only the rows 0 to 2 pass, and -1 counts as a
    // failed selection.
    if (chosen.index < 0 || chosen.index >= devices.size()) {
        setError(p_error, SelectionFailed);
        return QString();
    }
    // The device may have gone while the user chose.
    const QString name = devices.at(chosen.index).name;
    QList<Device> now;
    const bool present = listDevices(&now) && std::any_of(now.cbegin(), now.cend(), [&name](const Device &p_d) {
                             return p_d.name == name;
                         });
    if (!present) {
        setError(p_error, SelectionFailed);
        return QString();
    }
    return name;
}

QSharedPointer<VyTWAINSession> VyTWAINLibrary::openSession(int *p_error, QWidget *p_choiceParent)
{
    // The session already open is left untouched; the caller gets only the error code.
    if (m_session) {
        setError(p_error, SessionHeld);
        return {};
    }
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) {
        setError(p_error, InitializeFailed);
        return {};
    }
    // Set before a device is chosen, so that endSession also calls sane_exit on the failure paths
    // below.
    m_saneStarted = true;

    int error = NoError;
    const QString name = selectSource(&error, p_choiceParent);
    if (error != NoError || name.isEmpty()) {
        endSession();
        setError(p_error, error != NoError ? error : SelectionFailed);
        return {};
    }
    // The name stands in as the title if the second listing fails or no longer contains the
    // device.
    QString title = name;
    QList<Device> devices;
    if (listDevices(&devices))
        for (const Device &device : qAsConst(devices))
            if (device.name == name)
                title = device.title;

    SANE_Handle handle = nullptr;
    if (sane_open(name.toUtf8().constData(), &handle) != SANE_STATUS_GOOD || !handle) {
        endSession();
        setError(p_error, OpenFailed);
        return {};
    }
    m_session = QSharedPointer<VyTWAINSession>(new VyTWAINSession(handle, name, title));
    setError(p_error, NoError);
    return m_session;
}

void VyTWAINLibrary::closeSession()
{
    if (!m_session)
        return;
    endSession();
}

void VyTWAINLibrary::endSession()
{
    // The device has to be closed before sane_exit, which ends all use of SANE handles. A caller
    // still holding the shared pointer keeps the session object, but its handle must not be used
    // after this.
    if (m_saneStarted && m_session && m_session->source())
        sane_close(m_session->source());
    m_session.clear();
    // Clearing the flag makes a repeated call do nothing, so cleanup may run twice.
    if (m_saneStarted) {
        sane_exit();
        m_saneStarted = false;
    }
}
