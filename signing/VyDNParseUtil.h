#pragma once

#include <QList>
#include <QObject>
#include <QString>

// A distinguished name given as one text, split into its attributes at
// every comma (no escaping or quoting), each "key=value" trimmed; pieces
// without "=" or with an empty key are dropped. Also the readable names of
// the attribute types.
class VyDNParseUtil : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QString key;
        qint32 type = 25;
        QString value;
    };

    explicit VyDNParseUtil(const QString &p_text);

    const QList<Entry> &entries() const { return m_entries; }

    // The type of a key (a short name, any case, or an object identifier);
    // 25 for none.
    static qint32 attributeType(const QString &p_key);
    // The readable name of a type; empty for 25 and numbers outside 0..24.
    static QString attributeTypeName(qint32 p_type);

private:
    QList<Entry> m_entries;
};
