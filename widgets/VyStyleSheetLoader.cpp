/*
 * Composes a style sheet from a file by pasting in the sheets it includes and then replacing
 * @name@ markers with constants defined on lines of the form @name=value;. Included sheets are
 * expanded recursively but left unsubstituted, so definitions from all of them are collected and
 * applied once, on the outermost text. The free function at the end is a shortcut with both steps
 * switched on.
 */
#include "VyStyleSheetLoader.h"

#include "VyApplication.h"
#include "VyResources.h"

#include <QFile>
#include <QHash>
#include <QStringList>

namespace {

// Parses the text after "#include": a space, further spaces, then a quoted path.
bool parseInclude(const QString &line, QString *path)
{
    // Skips the 8 characters of the directive. Anything after the closing quote is ignored.
    const QString rest = line.mid(8);
    if (rest.isEmpty() || rest.at(0) != QLatin1Char(' '))
        return false;
    int i = 1;
    while (i < rest.size() && rest.at(i) == QLatin1Char(' '))
        ++i;
    if (i >= rest.size() || rest.at(i) != QLatin1Char('"'))
        return false;
    const int close = rest.indexOf(QLatin1Char('"'), i + 1);
    if (close < 0)
        return false;
    *path = rest.mid(i + 1, close - i - 1);
    return true;
}

// Digits are allowed except in first place; a space is not a name character, so "@a =1;" is
// rejected.
bool isNameChar(QChar c, bool first)
{
    const ushort u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '-')
        return true;
    return !first && u >= '0' && u <= '9';
}

// Parses "@name=value;" (line already trimmed, starting with the at sign).
bool parseDefinition(const QString &line, QString *name, QString *value)
{
    int i = 1;
    QString n;
    while (i < line.size() && line.at(i) != QLatin1Char('=')) {
        if (!isNameChar(line.at(i), n.isEmpty()))
            return false;
        n += line.at(i++);
    }
    QString v;
    // "@edge=2px; rest" gives edge and 2px. A missing semicolon takes the rest of the line, and a
    // missing equals sign gives an empty value.
    if (i < line.size()) {
        const int end = line.indexOf(QLatin1Char(';'), i + 1);
        v = end < 0 ? line.mid(i + 1) : line.mid(i + 1, end - i - 1);
    }
    n = n.trimmed();
    if (n.isEmpty())
        return false;
    *name = n;
    *value = v.trimmed();
    return true;
}

} // namespace

QString VyStyleSheetLoader::loadStyleSheet(const QString &path, bool resolveIncludes, bool substituteConstants) const
{
    vyInitResources();
    QSet<QString> loading;
    return load(path, resolveIncludes, substituteConstants, loading);
}

QString VyStyleSheetLoader::load(const QString &path, bool resolveIncludes, bool substituteConstants,
                                 QSet<QString> &loading) const
{
    // A sheet that includes itself, directly or through others, contributes
    // nothing the second time.
    if (loading.contains(path))
        return QString();
    QFile file(path);
    // An unreadable sheet yields no text, so a missing include does not stop the rest from
    // loading.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    loading.insert(path);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    QString composed;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (resolveIncludes && trimmed.startsWith(QLatin1String("#include"), Qt::CaseInsensitive)) {
            QString includePath;
            // Substitution is off here, which keeps definition lines in the pasted text for the
            // outer call to collect.
            if (parseInclude(trimmed, &includePath))
                composed += load(includePath, true, false, loading) + QLatin1Char('\n');
            // A malformed include line is dropped as well.
            continue;
        }
        composed += line + QLatin1Char('\n');
    }
    // The path is blocked only while it is being expanded, so two sheets may both include the same
    // third one; just cycles are cut.
    loading.remove(path);

    QString result;
    QHash<QString, QString> constants;
    const QStringList composedLines = composed.split(QLatin1Char('\n'));
    for (const QString &line : composedLines) {
        if (substituteConstants && line.trimmed().startsWith(QLatin1Char('@'))) {
            QString name, value;
            if (parseDefinition(line.trimmed(), &name, &value))
                constants.insert(name, value);
            continue;
        }
        result += line + QLatin1Char('\n');
    }
    // Runs after all lines are read, so a marker may stand above its definition. Markers without a
    // definition stay in the text.
    if (substituteConstants) {
        for (auto it = constants.cbegin(); it != constants.cend(); ++it)
            result.replace(QStringLiteral("@%1@").arg(it.key()), it.value());
    }
    return result;
}

QString loadStyleSheet(const QString &path)
{
    // The application's loader when one is installed; the loader keeps no
    // state, so a local one gives the same text otherwise.
    if (auto *app = qobject_cast<VyApplication *>(QCoreApplication::instance()))
        if (const VyStyleSheetLoader *loader = app->styleSheetLoader())
            return loader->loadStyleSheet(path, true, true);
    return VyStyleSheetLoader().loadStyleSheet(path, true, true);
}
