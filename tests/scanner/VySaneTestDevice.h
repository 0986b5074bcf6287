#pragma once

// A private SANE configuration that offers only SANE's "test" backend (its
// virtual frontend-tester devices), so tests never reach a real scanner.
// SANE_CONFIG_DIR names the folder alone, without a trailing colon, so the
// system's configuration is not searched.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <sane/sane.h>

#include <dlfcn.h>

class VySaneTestDevice
{
public:
    VySaneTestDevice()
    {
        qputenv("SANE_CONFIG_DIR", m_dir.path().toLocal8Bit());
        // The test backend's reader thread leaves a little memory behind at
        // the end of a scan. The backend stays loaded after sane_exit, so that
        // the sanitizer build's leak report names it (tests/lsan.supp
        // suppresses it there).
        if (VY_SANE_TEST_BACKEND[0] != '\0')
            dlopen(VY_SANE_TEST_BACKEND, RTLD_NOW | RTLD_NODELETE);
    }

    QString configFolder() const { return m_dir.path(); }

    // Writes dll.conf and test.conf: the test backend's defaults, 25 dpi,
    // with the given settings in place of the defaults.
    void configure(const QMap<QString, QString> &p_settings = {}) const
    {
        QMap<QString, QString> settings = {
                {"number_of_devices", "1"},
                {"mode", "Gray"},
                {"depth", "8"},
                {"hand-scanner", "false"},
                {"three-pass", "false"},
                {"three-pass-order", "RGB"},
                {"resolution_min", "1.0"},
                {"resolution_max", "1200.0"},
                {"resolution_quant", "1.0"},
                {"resolution", "25.0"},
                {"test-picture", "\"Grid\""},
                {"invert-endianess", "false"},
                {"read-limit", "false"},
                {"read-limit-size", "1"},
                {"read-delay", "false"},
                {"read-delay-duration", "1000"},
                {"read-status-code", "\"Default\""},
                {"fuzzy-parameters", "false"},
                {"ppl-loss", "0"},
                {"non-blocking", "false"},
                {"select-fd", "false"},
                {"enable-test-options", "false"},
                {"geometry_min", "0.0"},
                {"geometry_max", "200.0"},
                {"geometry_quant", "1.0"},
                {"tl_x", "0.0"},
                {"tl_y", "0.0"},
                {"br_x", "80.0"},
                {"br_y", "100.0"},
        };
        for (auto it = p_settings.cbegin(); it != p_settings.cend(); ++it)
            settings[it.key()] = it.value();
        QByteArray text;
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            text += it.key().toUtf8() + ' ' + it.value().toUtf8() + '\n';
        write(QStringLiteral("dll.conf"), "test\n");
        write(QStringLiteral("test.conf"), text);
    }

    // A configuration that loads no backend at all: no device. (The test
    // backend itself cannot be told to offer none.)
    void configureWithoutDevices() const { write(QStringLiteral("dll.conf"), QByteArray()); }

    // Whether SANE offers the test backend's device here.
    static bool available()
    {
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
            return false;
        const SANE_Device **list = nullptr;
        const bool found = sane_get_devices(&list, SANE_TRUE) == SANE_STATUS_GOOD && list && list[0];
        sane_exit();
        return found;
    }

private:
    void write(const QString &p_name, const QByteArray &p_text) const
    {
        QFile file(QDir(m_dir.path()).filePath(p_name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(p_text);
    }

    QTemporaryDir m_dir;
};
