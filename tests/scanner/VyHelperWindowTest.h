#pragma once

// For tests that drive the scanner helper program's window on the X server
// with keys typed by xdotool, scanning from SANE's test backend.

#include "VySaneTestDevice.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace VyHelperWindowTest {

const int WaitMs = 30000;

// Configures p_device with its defaults and finds xdotool (p_xdotool); why
// such a test cannot run here, or empty.
inline QString prepare(VySaneTestDevice &p_device, QString &p_xdotool)
{
    p_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (p_xdotool.isEmpty())
        return QStringLiteral("xdotool is not installed");
    p_device.configure();
    if (!VySaneTestDevice::available())
        return QStringLiteral("SANE's test backend is not installed");
    return QString();
}

// Runs xdotool with the arguments; its output, empty when it took longer
// than WaitMs.
inline QString xdotool(const QString &p_xdotool, const QStringList &p_args)
{
    QProcess process;
    process.start(p_xdotool, p_args);
    if (!process.waitForFinished(WaitMs)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace VyHelperWindowTest
