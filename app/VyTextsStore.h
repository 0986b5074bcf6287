#pragma once

#include <QHash>
#include <QString>

// A two-level table of texts read from "texts.json" files, kept together
// with a language code. A file is a JSON object of groups; each group is an
// object of named strings. Loading adds to the table and never removes.
class VyTextsStore
{
public:
    using Group = QHash<QString, QString>;

    VyTextsStore();

    // Adds the texts of the file to the table; a missing or unreadable file,
    // invalid JSON or a top level that is not an object change nothing.
    // Returns whether the file was read.
    bool load(const QString &p_filePath);

    // The text under the two keys, or p_fallback when there is none.
    QString text(const QString &p_group, const QString &p_key, const QString &p_fallback = QString()) const;
    bool contains(const QString &p_group, const QString &p_key) const;

    const QHash<QString, Group> &table() const { return m_table; }

    QString language() const { return m_language; }
    void setLanguage(const QString &p_language) { m_language = p_language; }

private:
    QHash<QString, Group> m_table;
    QString m_language;
};
