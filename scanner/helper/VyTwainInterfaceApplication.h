#pragma once

#include <QApplication>
#include <QList>
#include <QString>

class QTranslator;

// A translation found at start-up: the program's texts and Qt's own for one
// language.
struct VyLanguageEntry
{
    QString code; // "de"
    QString languageName; // in English
    QString nativeLanguageName; // in the language itself
    QTranslator *texts = nullptr;
    bool textsLoaded = false;
    QTranslator *qtTexts = nullptr;
    bool qtTextsLoaded = false;
};

// The application object of the scanner helper program.
class VyTwainInterfaceApplication : public QApplication
{
    Q_OBJECT
public:
    // The name of the helper's instance lock.
    static const char *const InstanceName;

    VyTwainInterfaceApplication(int &p_argc, char **p_argv);

    // False when another helper runs; otherwise takes the instance lock,
    // sets the look and the language and creates the scanner library.
    bool initialize(const QString &p_languageCode);
    void loadTranslations(const QString &p_languageCode);

    QString temporaryFolder() const { return m_temporaryFolder; }
    const QList<VyLanguageEntry> &languages() const { return m_languages; }
    // The chosen entry of languages(), -1 when none.
    int chosenLanguage() const { return m_chosenLanguage; }

private:
    QString m_temporaryFolder;
    QList<VyLanguageEntry> m_languages;
    int m_chosenLanguage = -1;
};
