/*
 * Splits a distinguished name into entries of key, type number and value, in the order of the
 * text, and turns type numbers into readable names. A type number is simply the row of one shared
 * table: attributeType searches the table for a key, and attributeTypeName reads the same row
 * back. Both therefore depend on the order of the rows.
 */
#include "VyDNParseUtil.h"

#include <QStringList>

namespace {

// One row of the table: the accepted short names, the object identifier in dotted form, and the
// untranslated readable name.
struct AttributeType
{
    QStringList shortNames;
    const char *oid;
    const char *name;
};

const QList<AttributeType> &types()
{
    // The position of a row is its type number, from 0 for CN to 24 for UID, so inserting or
    // moving rows renumbers the types. A row added at the end would become 25, the number that
    // attributeType and Entry use for an unknown key, so those would have to change with it.
    static const QList<AttributeType> table {
            {{"CN"}, "2.5.4.3", QT_TRANSLATE_NOOP("VyDNParseUtil", "Common name")},
            {{"EMAILADDRESS", "EMAIL", "E"}, "1.2.840.113549.1.9.1", QT_TRANSLATE_NOOP("VyDNParseUtil", "E-Mail")},
            {{"SERIALNUMBER"}, "2.5.4.5", QT_TRANSLATE_NOOP("VyDNParseUtil", "Serial nr.")},
            {{"O"}, "2.5.4.10", QT_TRANSLATE_NOOP("VyDNParseUtil", "Organisiation")},
            {{"OU"}, "2.5.4.11", QT_TRANSLATE_NOOP("VyDNParseUtil", "Organisational unit")},
            {{"C"}, "2.5.4.6", QT_TRANSLATE_NOOP("VyDNParseUtil", "Country")},
            {{"ST", "S"}, "2.5.4.8", QT_TRANSLATE_NOOP("VyDNParseUtil", "State / Province")},
            {{"L"}, "2.5.4.7", QT_TRANSLATE_NOOP("VyDNParseUtil", "Locality / City")},
            {{"DESCRIPTION"}, "2.5.4.13", QT_TRANSLATE_NOOP("VyDNParseUtil", "Description")},
            {{"DNQUALIFIER"}, "2.5.4.46", QT_TRANSLATE_NOOP("VyDNParseUtil", "DN Qualifier")},
            {{"DC"}, "0.9.2342.19200300.100.1.25", QT_TRANSLATE_NOOP("VyDNParseUtil", "Domain component")},
            {{"GENERATIONQUALIFIER"}, "2.5.4.44", QT_TRANSLATE_NOOP("VyDNParseUtil", "Generation qualifier")},
            {{"GIVENNAME", "G", "GN"}, "2.5.4.42", QT_TRANSLATE_NOOP("VyDNParseUtil", "Given name")},
            {{"INITIALS"}, "2.5.4.43", QT_TRANSLATE_NOOP("VyDNParseUtil", "Initials")},
            {{"MAIL"}, "0.9.2342.19200300.100.1.3", QT_TRANSLATE_NOOP("VyDNParseUtil", "Mail")},
            {{"NAME"}, "2.5.4.41", QT_TRANSLATE_NOOP("VyDNParseUtil", "Name")},
            {{"POSTALADDRESS"}, "2.5.4.16", QT_TRANSLATE_NOOP("VyDNParseUtil", "Postal address")},
            {{"POSTALCODE"}, "2.5.4.17", QT_TRANSLATE_NOOP("VyDNParseUtil", "Postal code")},
            {{"POSTOFFICEBOX"}, "2.5.4.18", QT_TRANSLATE_NOOP("VyDNParseUtil", "Post office box")},
            {{"STREET"}, "2.5.4.9", QT_TRANSLATE_NOOP("VyDNParseUtil", "Street")},
            {{"SN"}, "2.5.4.4", QT_TRANSLATE_NOOP("VyDNParseUtil", "Surname")},
            {{"TELEPHONENUMBER"}, "2.5.4.20", QT_TRANSLATE_NOOP("VyDNParseUtil", "Telephone")},
            {{"TITLE", "T"}, "2.5.4.12", QT_TRANSLATE_NOOP("VyDNParseUtil", "Title")},
            {{"UNIQUEIDENTIFIER"}, "0.9.2342.19200300.100.1.44", QT_TRANSLATE_NOOP("VyDNParseUtil", "Unique ID")},
            {{"UID"}, "0.9.2342.19200300.100.1.1", QT_TRANSLATE_NOOP("VyDNParseUtil", "User ID")},
    };
    return table;
}

} // namespace

VyDNParseUtil::VyDNParseUtil(const QString &p_text)
{
    // For "CN=Test, x, O=a=b" this gives CN with "Test" (type 0), drops "x", and gives O with
    // "a=b" (type 3), because only the first equals sign divides a piece.
    for (const QString &piece : p_text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        Entry entry;
        entry.key = piece.left(equals).trimmed();
        if (entry.key.isEmpty())
            continue;
        // An empty value is kept: "L=" becomes an entry with the key L and no value. Keys of
        // unknown type are kept too.
        entry.value = piece.mid(equals + 1).trimmed();
        entry.type = attributeType(entry.key);
        m_entries.append(entry);
    }
}

qint32 VyDNParseUtil::attributeType(const QString &p_key)
{
    const QList<AttributeType> &table = types();
    for (int i = 0; i < table.size(); ++i) {
        if (p_key == QLatin1String(table.at(i).oid))
            return i;
        for (const QString &name : table.at(i).shortNames)
            if (p_key.compare(name, Qt::CaseInsensitive) == 0)
                return i;
    }
    return 25;
}

QString VyDNParseUtil::attributeTypeName(qint32 p_type)
{
    // The unknown type 25 equals the table's size, so it ends here with an empty text.
    if (p_type < 0 || p_type >= types().size())
        return QString();
    // The context given in the table's QT_TRANSLATE_NOOP entries has to be this class's name,
    // because tr() looks texts up under it.
    return tr(types().at(p_type).name);
}
