/*
 * Reads groups of texts from JSON files into a hash of hashes and looks them up with a fallback.
 * load() can be called for several files in turn; where two define the same text, the later one
 * wins.
 */
#include "VyTextsStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

VyTextsStore::VyTextsStore() : m_language(QStringLiteral("en")) { }

bool VyTextsStore::load(const QString &p_filePath)
{
    QFile file(p_filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Decoding and encoding again replaces invalid UTF-8 sequences, so a stray byte inside a text
    // does not make the parser reject the whole file.
    const QByteArray bytes = QString::fromUtf8(file.readAll()).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;

    const QJsonObject top = document.object();
    for (auto group = top.constBegin(); group != top.constEnd(); ++group) {
        if (!group.value().isObject())
            continue;
        const QJsonObject members = group.value().toObject();
        for (auto member = members.constBegin(); member != members.constEnd(); ++member) {
            // The group is created by operator[] only here, so one without string members never
            // enters the table.
            if (member.value().isString())
                m_table[group.key()].insert(member.key(), member.value().toString());
        }
    }
    return true;
}

QString VyTextsStore::text(const QString &p_group, const QString &p_key, const QString &p_fallback) const
{
    const auto group = m_table.constFind(p_group);
    if (group == m_table.constEnd())
        return p_fallback;
    return group->value(p_key, p_fallback);
}

bool VyTextsStore::contains(const QString &p_group, const QString &p_key) const
{
    const auto group = m_table.constFind(p_group);
    return group != m_table.constEnd() && group->contains(p_key);
}
