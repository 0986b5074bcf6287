/*
 * Serves web links by language code, and the fixed product texts, from values built into the
 * program. The current language comes from the application object, and a language without its own
 * set gets the default links.
 */
#include "VyProductLinks.h"

#include "VyApplication.h"

VyProductLinks &VyProductLinks::instance()
{
    static VyProductLinks links;
    return links;
}

VyProductLinks::VyProductLinks()
{
    m_default.developerSite = QStringLiteral("https://pdfquillmark.example/developers/");
    m_default.publisherSite = QStringLiteral("https://pdfquillmark.example/publisher/");
    m_default.faqPage = QStringLiteral("https://pdfquillmark.example/en/faq/");
    m_default.productSite = QStringLiteral("https://pdfquillmark.example/en/");

    // Starts as a copy, so the German set keeps the default developer and publisher links; the
    // defaults must be filled in before this line.
    LinkSet german = m_default;
    german.faqPage = QStringLiteral("https://pdfquillmark.example/de/faq/");
    german.productSite = QStringLiteral("https://pdfquillmark.example/de/");
    m_byLanguage.insert(QStringLiteral("de"), german);
}

const VyProductLinks::LinkSet &VyProductLinks::defaultLinks() const
{
    return m_default;
}

VyProductLinks::LinkSet VyProductLinks::linksForLanguage(const QString &p_languageCode) const
{
    // The code must match exactly: "de" finds the German set, while an empty code or "de_AT" gets
    // the default one.
    return m_byLanguage.value(p_languageCode, m_default);
}

VyProductLinks::LinkSet VyProductLinks::linksForCurrentLanguage() const
{
    return linksForLanguage(VyProductInfo::currentLanguageCode());
}

namespace VyProductInfo {

QString productTitle()
{
    return QStringLiteral("PDF Quillmark Pro");
}

QString versionNumber()
{
    return QStringLiteral("1.1.004");
}

QString architectureText()
{
    return QStringLiteral(" (64 Bit)");
}

QString distributorName()
{
    return QStringLiteral("The PDF Quillmark Pro authors");
}

QString rightsNotice()
{
    return QStringLiteral("\u00A9 The PDF Quillmark Pro authors. Licensed under the AGPL-3.0-or-later.");
}

QString currentLanguageCode()
{
    // Without an application object the code is empty, which leads linksForCurrentLanguage to the
    // default set.
    if (const VyApplication *app = VyApplication::instance())
        return app->languageCode();
    return QString();
}

} // namespace VyProductInfo
