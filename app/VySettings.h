#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class QTimer;

// The user's preferences: a flat map from slash-separated keys to values,
// kept in a JSON file. Every key of the settings schema always holds a usable
// value; values keep the variant type they were read with (JSON numbers come
// back as 64-bit integers or doubles), so readers convert what they get. Changes are written 10
// seconds after the last one and once more when the store is destroyed.
//
// A file that cannot be used as it is (not JSON, not an object, a value of the
// wrong type, unreadable) is kept next to it as "settings.json.bad" before it
// is replaced (earlier copies stay, the next is "settings.json.bad.2" and so
// on), a warning is logged and a notice is kept for the window to show.
class VySettings : public QObject
{
    Q_OBJECT

public:
    static constexpr int SaveDelayMs = 10000;

    // A store backed by p_filePath: defaults first, then the file laid over them.
    explicit VySettings(const QString &p_filePath);
    // A store holding only the schema's defaults, without a file.
    VySettings();
    // A working copy of p_other's values, without a file; never written.
    VySettings(const VySettings &p_other);
    ~VySettings() override;

    QVariant value(const QString &p_key) const;
    bool contains(const QString &p_key) const;
    void setValue(const QString &p_key, const QVariant &p_value);

    bool load();
    bool save();
    void validate();

    // Resets every schema key whose flags share a bit with p_mask (-1: all).
    void restoreDefaults(int p_mask);
    // With p_mask -1: exactly the same keys and values. Otherwise every
    // schema key whose flags share a bit with p_mask is present in both and
    // equal.
    bool equals(const VySettings *p_other, int p_mask) const;

    QString filePath() const { return m_filePath; }
    const QMap<QString, QVariant> &values() const { return m_values; }
    bool isSavePending() const;

    // The name the p_number-th kept copy of a damaged settings file has
    // ("settings.json.bad", then "settings.json.bad.2", ...).
    static QString damagedFilePath(const QString &p_filePath, int p_number = 1);
    // What the user is to be told once about a file that could not be used
    // as it was (what happened, where its content was kept); empty when the
    // file was fine or the notice was taken already.
    QString takeDamageNotice();

private:
    void scheduleSave();
    void replaceValue(const QString &p_key, const QVariant &p_value);
    void keepDamagedFile(const QByteArray &p_contents, const QString &p_reason);
    QString freeDamagedFilePath() const;
    void noteDamage(const QString &p_reason, const QString &p_keptAs);
    int validateValues();

    QMap<QString, QVariant> m_values;
    QString m_filePath;
    QTimer *m_saveTimer = nullptr;
    QString m_damageNotice;
};

// The running application's settings store; without one (a test or a tool
// that opened no store) a store that holds the schema's defaults.
VySettings *vyAppSettings();
// The value of a key as an int or a bool; a value that is not one gives the
// key's default from the schema (false or 0 for a key outside it).
int vySettingInt(const QString &p_key);
bool vySettingBool(const QString &p_key);
