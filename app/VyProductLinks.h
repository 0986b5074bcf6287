#pragma once

#include <QMap>
#include <QString>

// The web links of the program: one default set and per-language sets.
// Built on first use and kept until the process ends.
class VyProductLinks
{
public:
    struct LinkSet
    {
        QString developerSite;
        QString publisherSite;
        QString faqPage;
        QString productSite;
    };

    static VyProductLinks &instance();

    const LinkSet &defaultLinks() const;
    // The set stored for p_languageCode, else the default set.
    LinkSet linksForLanguage(const QString &p_languageCode) const;
    // The set for the application's current language.
    LinkSet linksForCurrentLanguage() const;

private:
    VyProductLinks();

    LinkSet m_default;
    QMap<QString, LinkSet> m_byLanguage;
};

// Texts shared by the about dialog and the splash screen.
namespace VyProductInfo {
QString productTitle();
QString versionNumber(); // "1.1.004"
QString architectureText(); // " (64 Bit)"
QString distributorName();
QString rightsNotice();
// The current language code of the application, empty when none is chosen.
QString currentLanguageCode();
} // namespace VyProductInfo
