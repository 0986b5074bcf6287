/*
 * Prepares the helper's process before any scanning. initialize first checks for another instance,
 * then sets the style, the temporary folder and the language, and creates the library object.
 * loadTranslations records one entry for each matching language file, picks one through a chain of
 * fallbacks and installs whichever of its two translators could be loaded.
 */
#include "VyTwainInterfaceApplication.h"

#include "VyHelpers.h"
#include "VyTWAINLibrary.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTranslator>

// Two helpers recognise each other by this text, so it has to be the same in both.
const char *const VyTwainInterfaceApplication::InstanceName = "VyTwainInterfacea8d3f2c4-61be-4e0a-b57d-0e9c3f18d246";

namespace {

// The folder of that name in the working folder, else beside the program.
QString dataFolder(const QString &p_name)
{
    // A folder in the working folder wins. The fallback is returned without a check, so the result
    // may name a folder that does not exist.
    const QString inWorkingFolder = QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + p_name);
    if (QDir(inWorkingFolder).exists())
        return inWorkingFolder;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + p_name);
}

} // namespace

VyTwainInterfaceApplication::VyTwainInterfaceApplication(int &p_argc, char **p_argv) : QApplication(p_argc, p_argv) { }

bool VyTwainInterfaceApplication::initialize(const QString &p_languageCode)
{
    // Comes first so that a second helper leaves before it has set up anything.
    if (isAnotherInstanceRunning(QString::fromLatin1(InstanceName)))
        return false;
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        setStyle(style);
    m_temporaryFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    loadTranslations(p_languageCode);
    VyTWAINLibrary::instance();
    return true;
}

void VyTwainInterfaceApplication::loadTranslations(const QString &p_languageCode)
{
    m_chosenLanguage = -1;
    const QString languageFolder = dataFolder(QStringLiteral("language"));
    const QString translationsFolder = dataFolder(QStringLiteral("translations"));
    // canonicalFilePath gives an empty text for a missing folder, which the loop below uses to
    // skip loading from it.
    const QString languagePath = QFileInfo(languageFolder).canonicalFilePath();
    const QString translationsPath = QFileInfo(translationsFolder).canonicalFilePath();

    const QStringList files =
            QDir(languageFolder).entryList({QStringLiteral("twain_texts_*.qm")}, QDir::Files, QDir::Unsorted);
    for (const QString &file : files) {
        VyLanguageEntry entry;
        // The code is what follows the last underscore: "twain_texts_de.qm" becomes
        // "twain_texts_de" and then "de".
        const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
        entry.code = base.mid(base.lastIndexOf(QLatin1Char('_')) + 1);
        const QLocale locale(entry.code);
        entry.languageName = QLocale::languageToString(locale.language());
        entry.nativeLanguageName = locale.nativeLanguageName();
        entry.texts = new QTranslator(this);
        // A file that fails to load still gets its entry, and the flag keeps its translator from
        // being installed later. The application is the parent of both translators and deletes
        // them.
        entry.textsLoaded = !languagePath.isEmpty() && entry.texts->load(file, languagePath);
        entry.qtTexts = new QTranslator(this);
        entry.qtTextsLoaded = !translationsPath.isEmpty()
                              && entry.qtTexts->load(QStringLiteral("qt_%1.qm").arg(entry.code), translationsPath);
        m_languages.append(entry);
    }

    const auto find = [this](const QString &p_code) {
        for (int i = 0; i < m_languages.size(); ++i)
            if (m_languages.at(i).code == p_code)
                return i;
        return -1;
    };
    // The order of choice is the requested code, the system language, English, then the first
    // entry found. Codes must match exactly, including case.
    int chosen = p_languageCode.isEmpty() ? -1 : find(p_languageCode);
    if (chosen < 0) {
        // A system name such as "de_DE" is cut to "de"; one without an underscore, such as "C",
        // gives no language and falls through to English.
        const QString system = QLocale::system().name();
        const int underscore = system.indexOf(QLatin1Char('_'));
        const QString systemLanguage = underscore < 0 ? QString() : system.left(underscore);
        if (!systemLanguage.isEmpty())
            chosen = find(systemLanguage);
    }
    if (chosen < 0)
        chosen = find(QStringLiteral("en"));
    if (chosen < 0 && !m_languages.isEmpty())
        chosen = 0;
    if (chosen < 0)
        return;
    m_chosenLanguage = chosen;
    const VyLanguageEntry &entry = m_languages.at(chosen);
    // Qt searches the translator installed last first, so its own texts are asked before the
    // program's.
    if (entry.textsLoaded)
        installTranslator(entry.texts);
    if (entry.qtTextsLoaded)
        installTranslator(entry.qtTexts);
    QLocale::setDefault(QLocale(entry.code));
}
