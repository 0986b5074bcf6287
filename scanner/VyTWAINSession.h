#pragma once

#include <QObject>
#include <QString>

#include <sane/sane.h>

// An open scanner: the handle of the device that VyTWAINLibrary::openSession
// chose and opened. The library closes it; the session only carries it.
class VyTWAINSession : public QObject
{
    Q_OBJECT
public:
    VyTWAINSession(SANE_Handle p_source, const QString &p_deviceName, const QString &p_deviceTitle);

    SANE_Handle source() const { return m_source; }
    // The device's name, by which it was opened ("test:0").
    QString deviceName() const { return m_deviceName; }
    // Vendor and model, for people.
    QString deviceTitle() const { return m_deviceTitle; }

private:
    SANE_Handle m_source;
    QString m_deviceName;
    QString m_deviceTitle;
};
