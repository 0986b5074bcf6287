#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class QIODevice;

// The signing tool's command line: the command, options with values and
// flags. The secret options carry "-" on the command line; their values are
// read from standard input (UTF-8, each followed by a NUL byte, in the
// order the options were given).
class VyPDFSignCommandLine
{
public:
    ~VyPDFSignCommandLine();

    // Reads the arguments (without the program name) and, when a secret
    // option is among them, the secrets from p_input. Returns a result code
    // of the tool: 0, or 2 (invalid), 3 (missing arguments), 4 (unknown
    // command).
    int parse(const QStringList &p_arguments, QIODevice *p_input);

    QString command() const { return m_command; }
    bool has(const QString &p_option) const;
    // The value as text (as given on the command line; a secret UTF-8
    // decoded) and as bytes (UTF-8); empty when absent.
    QString text(const QString &p_option) const;
    QByteArray bytes(const QString &p_option) const;

    // True for the options whose values travel on standard input.
    static bool isSecretOption(const QString &p_option);

private:
    QString m_command;
    QHash<QString, QByteArray> m_values;
    // The values given on the command line, as given.
    QHash<QString, QString> m_texts;
    QSet<QString> m_flags;
};
