/*
 * Holds the preferences in a map that is checked against the schema whenever it is loaded. Loading
 * replaces the whole map with the file's content, decodes byte arrays, then fills gaps, swaps
 * unusable values for defaults and clamps numbers to their limits. Changes restart a single-shot
 * timer whose timeout writes the file, and the destructor writes once more. A store without a path
 * has no timer and never touches the disk. The free functions at the end read from the
 * application's store, or from a shared store of defaults.
 */
#include "VySettings.h"

#include "VyApplication.h"
#include "VySettingsSchema.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

bool isNumber(int p_type)
{
    switch (p_type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isStringLike(int p_type)
{
    return p_type == QMetaType::QString || p_type == QMetaType::QByteArray;
}

// Whether p_value can stand for a value of p_type without losing its meaning:
// numbers for numbers (an int must fit), text that reads as a number, bools
// as bools or numbers, and strings for strings. Lists, objects and nulls are
// never usable.
bool isUsableAs(const QVariant &p_value, int p_type)
{
    // An exact type match is accepted before any other test, so the rejection of lists and maps
    // below concerns entries of a different type.
    const int type = p_value.userType();
    if (type == p_type)
        return true;
    if (type == QMetaType::QVariantList || type == QMetaType::QVariantMap || type == QMetaType::QStringList
        || type == QMetaType::QVariantHash || type == QMetaType::Nullptr)
        return false;

    switch (p_type) {
    case QMetaType::Bool:
        if (isNumber(type))
            return true;
        if (isStringLike(type)) {
            const QString text = p_value.toString().trimmed().toLower();
            return text == QLatin1String("true") || text == QLatin1String("false") || text == QLatin1String("1")
                   || text == QLatin1String("0");
        }
        return false;
    case QMetaType::Int:
    case QMetaType::Double: {
        // Bools do not count as numbers here, so a JSON true for an int entry is unusable, and so
        // is 3000000000, which exceeds the int range. The text "12" is accepted.
        bool ok = isNumber(type);
        double number = 0.0;
        if (ok) {
            number = p_value.toDouble();
        } else if (isStringLike(type)) {
            number = p_value.toString().trimmed().toDouble(&ok);
        }
        if (!ok || !std::isfinite(number))
            return false;
        if (p_type == QMetaType::Int)
            return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
        return true;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return isStringLike(type) || isNumber(type) || type == QMetaType::Bool;
    default:
        return p_value.canConvert(p_type);
    }
}

bool sharesFlags(const VySettingsSchemaEntry &p_entry, int p_mask)
{
    // Mask 6 matches entries with flag 2 or 4 but not one with flag 1 alone; an entry without
    // flags is reached only by -1.
    return p_mask == -1 || (p_entry.flags & p_mask) != 0;
}

} // namespace

VySettings::VySettings(const QString &p_filePath) : m_filePath(p_filePath)
{
    // The defaults go in while there is no timer yet, so filling them schedules no save.
    for (const VySettingsSchemaEntry &entry : vySettingsSchema())
        setValue(entry.key, entry.defaultValue);
    if (!m_filePath.isEmpty()) {
        m_saveTimer = new QTimer(this);
        m_saveTimer->setSingleShot(true);
        m_saveTimer->setTimerType(Qt::VeryCoarseTimer);
        connect(m_saveTimer, &QTimer::timeout, this, &VySettings::save);
    }
    // A missing or unusable file is rewritten with the defaults.
    if (!load() && m_saveTimer)
        scheduleSave();
}

VySettings::VySettings()
{
    validate();
}

// The QObject base is built anew because it cannot be copied. With no path and no timer, changes
// to the copy stay in memory and the save in its destructor returns at once.
VySettings::VySettings(const VySettings &p_other) : QObject(), m_values(p_other.m_values) { }

VySettings::~VySettings()
{
    // The timer goes first, so no timeout can call save during destruction; the final save then
    // runs whether or not one was pending.
    if (m_saveTimer) {
        m_saveTimer->disconnect(this);
        m_saveTimer->stop();
        delete m_saveTimer;
        m_saveTimer = nullptr;
    }
    save();
}

QVariant VySettings::value(const QString &p_key) const
{
    // An unknown key gives an invalid QVariant, which the readers below answer with the schema's
    // default.
    return m_values.value(p_key);
}

bool VySettings::contains(const QString &p_key) const
{
    return m_values.contains(p_key);
}

void VySettings::setValue(const QString &p_key, const QVariant &p_value)
{
    const auto it = m_values.find(p_key);
    // An equal value neither restarts the timer nor changes the stored type: an int 5 set over a
    // 64-bit 5 from the file leaves the 64-bit one.
    if (it != m_values.end() && *it == p_value)
        return;
    m_values.insert(p_key, p_value);
    scheduleSave();
}

// Unlike setValue, also replaces a value that merely compares equal (a null
// read from the file compares equal to an empty byte array); such a swap does
// not change what the file holds, so it schedules no save.
void VySettings::replaceValue(const QString &p_key, const QVariant &p_value)
{
    const auto it = m_values.find(p_key);
    const bool equal = it != m_values.end() && *it == p_value;
    m_values.insert(p_key, p_value);
    if (!equal)
        scheduleSave();
}

bool VySettings::isSavePending() const
{
    return m_saveTimer && m_saveTimer->isActive();
}

void VySettings::scheduleSave()
{
    if (!m_saveTimer)
        return;
    // Each change restarts the full delay, so changes at 0 and 6 seconds lead to one write at
    // about 16 seconds.
    m_saveTimer->stop();
    m_saveTimer->start(SaveDelayMs);
}

QString VySettings::damagedFilePath(const QString &p_filePath, int p_number)
{
    const QString first = p_filePath + QStringLiteral(".bad");
    return p_number <= 1 ? first : first + QLatin1Char('.') + QString::number(p_number);
}

QString VySettings::freeDamagedFilePath() const
{
    // Copies of earlier starts stay: the first free name is taken.
    for (int number = 1;; ++number) {
        const QString path = damagedFilePath(m_filePath, number);
        // QFileInfo::exists follows links and reports a dangling one as absent, so links are
        // tested separately to keep their names from being taken.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

QString VySettings::takeDamageNotice()
{
    QString notice;
    // The swap empties the member, so a second call returns an empty text.
    notice.swap(m_damageNotice);
    return notice;
}

void VySettings::noteDamage(const QString &p_reason, const QString &p_keptAs)
{
    if (p_keptAs.isEmpty())
        qWarning().noquote() << "Settings file" << m_filePath << p_reason << "- no copy could be kept";
    else
        qWarning().noquote() << "Settings file" << m_filePath << p_reason << "- kept as" << p_keptAs;
    const QString used = tr("The settings file \"%1\" could not be used as it was (%2): the settings it could not give "
                            "are back at their defaults.")
                                 .arg(QDir::toNativeSeparators(m_filePath), p_reason);
    // Only the latest notice is held; a new one replaces a notice not yet taken.
    m_damageNotice = p_keptAs.isEmpty()
                             ? used
                             : used + QLatin1Char(' ')
                                       + tr("Its content was kept as \"%1\".").arg(QDir::toNativeSeparators(p_keptAs));
}

void VySettings::keepDamagedFile(const QByteArray &p_contents, const QString &p_reason)
{
    const QString target = freeDamagedFilePath();
    QSaveFile copy(target);
    // The copy counts as kept only when opening, writing every byte and committing all succeed.
    // Otherwise the empty path makes noteDamage report that no copy exists.
    const bool kept = copy.open(QIODevice::WriteOnly) && copy.write(p_contents) == p_contents.size() && copy.commit();
    noteDamage(p_reason, kept ? target : QString());
}

bool VySettings::load()
{
    if (m_filePath.isEmpty())
        return false;

    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A missing file is the normal first start and leaves no notice. One that exists but
        // cannot be opened has no readable bytes to copy, so it is renamed instead.
        if (file.exists()) {
            // Unreadable: move it aside rather than overwrite it later.
            const QString target = freeDamagedFilePath();
            const QString reason = tr("it is unreadable: %1").arg(file.errorString());
            noteDamage(reason, QFile::rename(m_filePath, target) ? target : QString());
        }
        return false;
    }
    const QByteArray contents = file.readAll();
    file.close();

    QJsonParseError error;
    // The detour through QString turns malformed UTF-8 into replacement characters, so a stray
    // byte inside a string does not make the parser reject the whole file.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(contents).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // A blank file holds nothing worth keeping, so it is only logged; the false result still
        // makes the constructor schedule a rewrite.
        if (contents.trimmed().isEmpty())
            qWarning().noquote() << "Settings file" << m_filePath << "is empty - using the defaults";
        else
            keepDamagedFile(contents, tr("it is not valid JSON: %1").arg(error.errorString()));
        return false;
    }
    // For a top-level array, say, loading goes on: object() is then empty, validation fills in
    // every default and load returns true.
    if (!document.isObject())
        keepDamagedFile(contents, tr("it does not hold a JSON object"));

    // This drops the defaults set by the constructor; validateValues must follow to bring back
    // keys the file lacks. Keys outside the schema stay as read.
    m_values = document.object().toVariantMap();
    // Byte arrays are kept as Base64 text: JSON strings hold text only.
    for (const VySettingsSchemaEntry &entry : vySettingsSchema()) {
        const auto it = m_values.find(entry.key);
        if (entry.type != QMetaType::QByteArray || it == m_values.end() || it->userType() != QMetaType::QString)
            continue;
        const QByteArray text = it->toString().toLatin1();
        // Text that is not valid Base64 is taken as the bytes themselves, in UTF-8.
        const QByteArray::FromBase64Result bytes =
                QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        *it = bytes ? bytes.decoded : it->toString().toUtf8();
    }
    const int replaced = validateValues();
    if (replaced > 0 && document.isObject())
        keepDamagedFile(contents, tr("it held %n value(s) of the wrong type", nullptr, replaced));
    return true;
}

void VySettings::validate()
{
    validateValues();
}

// Repairs the map against the schema; returns how many values that were
// present (neither missing nor null) had to be replaced because they are not
// of a usable type.
int VySettings::validateValues()
{
    int replaced = 0;
    for (const VySettingsSchemaEntry &entry : vySettingsSchema()) {
        const QVariant current = m_values.value(entry.key);
        // Missing and null values get their default without being counted, so a file that merely
        // lacks newer keys is not treated as damaged.
        const bool absent = !current.isValid() || current.isNull() || current.userType() == QMetaType::Nullptr;
        if (absent || !isUsableAs(current, entry.type)) {
            if (!absent) {
                qWarning().noquote() << "Setting" << entry.key << "has a value of the wrong type:" << current;
                ++replaced;
            }
            replaceValue(entry.key, entry.defaultValue);
            continue;
        }
        // An out-of-range number moves to the nearest limit, not to the default: with a minimum of
        // 1, a stored 0 becomes 1. This is not counted as a replacement, and text within the
        // limits stays text.
        if (entry.type == QMetaType::Int || entry.type == QMetaType::Double) {
            // Text that reads as a number counts with that number.
            const double value =
                    isNumber(current.userType()) ? current.toDouble() : current.toString().trimmed().toDouble();
            if (entry.minimum.isValid() && value < entry.minimum.toDouble())
                setValue(entry.key, entry.minimum);
            if (entry.maximum.isValid() && value > entry.maximum.toDouble())
                setValue(entry.key, entry.maximum);
        }
    }
    return replaced;
}

bool VySettings::save()
{
    if (m_filePath.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the previous settings file in place.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Encoding works on a copy, so the live map keeps its byte arrays; load reverses the Base64
    // step.
    QVariantMap stored = m_values;
    for (QVariant &value : stored) {
        if (value.userType() == QMetaType::QByteArray)
            value = QString::fromLatin1(value.toByteArray().toBase64());
    }
    const QByteArray bytes = QJsonDocument::fromVariant(QVariant(stored)).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void VySettings::restoreDefaults(int p_mask)
{
    // Keys outside the schema have no default and keep their values.
    for (const VySettingsSchemaEntry &entry : vySettingsSchema()) {
        if (sharesFlags(entry, p_mask))
            setValue(entry.key, entry.defaultValue);
    }
    // Starts the delay even when every value already equalled its default.
    scheduleSave();
}

bool VySettings::equals(const VySettings *p_other, int p_mask) const
{
    if (!p_other)
        return false;
    if (p_mask == -1)
        return m_values == p_other->m_values;
    // With a mask, only schema keys are compared, so differences in other keys do not count.
    for (const VySettingsSchemaEntry &entry : vySettingsSchema()) {
        if (!sharesFlags(entry, p_mask))
            continue;
        const auto mine = m_values.constFind(entry.key);
        const auto theirs = p_other->m_values.constFind(entry.key);
        if (mine == m_values.constEnd() || theirs == p_other->m_values.constEnd() || *mine != *theirs)
            return false;
    }
    return true;
}

VySettings *vyAppSettings()
{
    if (VyApplication *app = VyApplication::instance())
        if (app->settings())
            return app->settings();
    // Created only when no application store is available, then shared by later callers and kept
    // until the process ends. Values set on it stay in memory.
    static VySettings *defaults = new VySettings();
    return defaults;
}

int vySettingInt(const QString &p_key)
{
    bool ok = false;
    // Reading through double accepts 64-bit integers, fractions and numeric text alike; 2.6 gives
    // 3. A missing key fails the conversion and falls through to the schema.
    const int value = qRound(vyAppSettings()->value(p_key).toDouble(&ok));
    if (ok)
        return value;
    const VySettingsSchemaEntry *entry = vySettingsSchemaEntry(p_key);
    return entry ? entry->defaultValue.toInt() : 0;
}

bool vySettingBool(const QString &p_key)
{
    const QVariant value = vyAppSettings()->value(p_key);
    // The validity test sends a missing key to the schema default instead of reading it as false.
    if (value.isValid() && value.canConvert<bool>())
        return value.toBool();
    const VySettingsSchemaEntry *entry = vySettingsSchemaEntry(p_key);
    return entry && entry->defaultValue.toBool();
}
