/*
 * Turns the tool's arguments into a command, option values and flags, steered by a table of what
 * each command requires and allows. parse checks the whole command line first and reads secrets
 * from the input only when it is in order; has, text and bytes then answer from what was stored.
 * An object is meant for one parse, since values of an earlier call would count as repeated
 * options.
 */
#include "VyPDFSignCommandLine.h"

#include "VyPDFSignExitCodes.h"

#include <QIODevice>

namespace {

struct CommandOptions
{
    const char *command;
    QStringList required;
    QStringList allowed;
};

// Each row holds the command, its required options and its allowed ones. A required option must
// stand in both lists, because parse refuses what is not allowed before it looks for what is
// missing.
const QList<CommandOptions> &commands()
{
    static const QStringList properties {"-sn", "-sl", "-sr", "-sc"};
    static const QStringList tsa {"-tsa", "-tsau", "-tsap"};
    static const QList<CommandOptions> table {
            {"test_load", {"-if"}, {"-if", "-ip"}},
            {"check_pkcs12", {"-ksf", "-ksp"}, {"-ksf", "-ksp", "-iwcu"}},
            {"sign_add_pkcs12",
             {"-if", "-of", "-ksf", "-ksp"},
             QStringList {"-if", "-ip", "-of", "-ksf", "-ksp", "-iwcu"} + properties + tsa},
            {"sign_add_ts", {"-if", "-of", "-tsa"}, QStringList {"-if", "-ip", "-of"} + properties + tsa},
            {"sign_info_verify", {"-if", "-of"}, {"-if", "-ip", "-of", "-cb"}},
    };
    return table;
}

bool isFlag(const QString &p_option)
{
    return p_option == "-iwcu" || p_option == "-cb";
}

} // namespace

VyPDFSignCommandLine::~VyPDFSignCommandLine()
{
    // Secret values are overwritten before the hash releases them.
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        if (isSecretOption(it.key()))
            it.value().fill('\0');
}

bool VyPDFSignCommandLine::isSecretOption(const QString &p_option)
{
    return p_option == "-ip" || p_option == "-ksp" || p_option == "-tsap";
}

int VyPDFSignCommandLine::parse(const QStringList &p_arguments, QIODevice *p_input)
{
    if (p_arguments.isEmpty())
        return VyPDFSignExit::InvalidCommandLine;
    m_command = p_arguments.first();
    const CommandOptions *options = nullptr;
    for (const CommandOptions &c : commands())
        if (m_command == QLatin1String(c.command))
            options = &c;
    if (!options)
        return VyPDFSignExit::UnknownCommand;

    QStringList secrets;
    for (int i = 1; i < p_arguments.size(); ++i) {
        const QString option = p_arguments.at(i);
        // An option given twice is refused, so a later value cannot silently replace an earlier
        // one.
        if (!options->allowed.contains(option) || m_values.contains(option) || m_flags.contains(option))
            return VyPDFSignExit::InvalidCommandLine;
        if (isFlag(option)) {
            m_flags.insert(option);
            continue;
        }
        if (i + 1 >= p_arguments.size())
            return VyPDFSignExit::MissingArguments;
        // The next argument is taken as the value whatever it looks like: in "-if -of" the value
        // of -if is "-of".
        const QString value = p_arguments.at(++i);
        if (isSecretOption(option)) {
            // A secret never travels on the command line.
            if (value != QLatin1String("-"))
                return VyPDFSignExit::InvalidCommandLine;
            secrets.append(option);
        }
        // For a secret this stores the "-" as a placeholder, so the checks below can test for its
        // presence before any input is read.
        m_values.insert(option, value.toUtf8());
        // A file name may hold bytes that UTF-8 cannot carry: the text as
        // given is kept.
        if (!isSecretOption(option))
            m_texts.insert(option, value);
    }
    for (const QString &option : options->required)
        if (!m_values.contains(option))
            return VyPDFSignExit::MissingArguments;
    // The two options are given together or not at all, and only with -tsa.
    if (m_values.contains("-tsau") != m_values.contains("-tsap"))
        return VyPDFSignExit::MissingArguments;
    if (m_values.contains("-tsau") && !m_values.contains("-tsa"))
        return VyPDFSignExit::InvalidCommandLine;

    if (!secrets.isEmpty()) {
        QByteArray input = p_input ? p_input->readAll() : QByteArray();
        int from = 0;
        for (const QString &option : secrets) {
            // With the input "ab", NUL, "cd", NUL and two secrets, the first ends at 2 and gives
            // "ab"; the search goes on from 3, ends at 5 and gives "cd". A NUL at once gives an
            // empty secret.
            const int end = input.indexOf('\0', from);
            if (end < 0) {
                input.fill('\0');
                return VyPDFSignExit::MissingArguments;
            }
            m_values.insert(option, input.mid(from, end - from));
            from = end + 1;
        }
        input.fill('\0');
    }
    return VyPDFSignExit::Success;
}

bool VyPDFSignCommandLine::has(const QString &p_option) const
{
    return m_values.contains(p_option) || m_flags.contains(p_option);
}

QString VyPDFSignCommandLine::text(const QString &p_option) const
{
    const auto given = m_texts.constFind(p_option);
    return given != m_texts.cend() ? *given : QString::fromUtf8(m_values.value(p_option));
}

QByteArray VyPDFSignCommandLine::bytes(const QString &p_option) const
{
    return m_values.value(p_option);
}
