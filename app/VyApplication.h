#pragma once

#include "VyTextsStore.h"

#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>
#include <memory>

class QKeyEvent;
class QPrinter;
class QSoundEffect;
class VySettings;
class VyStyleSheetLoader;
class VyPDFSignTemplateList;
class VyPDFStampTemplateManager;
class VyPDFWatermarkTemplateManager;

// The program's application object and the home of its process-wide
// services: folders and file paths, the settings store, the user name,
// sounds, named cursors, languages and translations, the texts store, DPI
// factors, the document history, the printer kept between print dialogs, the
// template stores, the style-sheet loader, the main-window lookup and the
// routing of the main window's shortcuts.
//
// The services that belong to higher layers (style-sheet loader, template
// stores) are plugged in by those layers at start-up through the set...()
// functions; the main widget is found through VyMainWidgetInterface. This
// library depends on none of them.
class VyApplication : public QApplication
{
    Q_OBJECT

public:
    struct LanguageEntry
    {
        QString code;
        QString languageName;
        QString nativeName;
        QTranslator textsTranslator;
        QTranslator qtTranslator;
        bool textsLoaded = false;
        bool qtLoaded = false;
    };

    // Sound indices for playSound.
    enum Sound {
        SoundDefault = 0,
        SoundError,
        SoundWarning,
        SoundInformation,
        SoundQuestion,
        SoundSnapshot,
        SoundCount
    };

    static constexpr int MaxDocumentHistory = 20;

    VyApplication(int &p_argc, char **p_argv);
    ~VyApplication() override;

    // The running application object, or null when the framework's
    // application is not a VyApplication.
    static VyApplication *instance();

    // --- Start-up steps (each may be called once, in this order) ---
    // Application data, documents and temporary folders; creates the first two.
    void setUpFolders();
    // Creates the settings store on "settings.json" in the application data folder.
    VySettings *openSettings();
    // Texts from "texts.json" in the program's folder.
    void loadTexts();
    // Translation files from the "language" and "translations" folders; chooses
    // and installs one language.
    void loadLanguages();
    // Cursors from the SVG files of p_folder.
    void buildCursors(const QString &p_folder = QStringLiteral(":img/cursors/"));
    // DPI factors from the primary screen.
    void setUpDpiFactors();
    // Deletes the template stores (which write their files when modified)
    // and then the settings store (which writes the settings).
    void releaseServices();

    // --- Folders and file paths ---
    QString appDataFolder() const { return m_appDataFolder; }
    QString documentsFolder() const { return m_documentsFolder; }
    QString tempFolder() const { return m_tempFolder; }
    QString appDataFilePath(const QString &p_name) const;
    QString tempFilePath(const QString &p_name) const;
    static QString currentDirFilePath(const QString &p_name);
    static QString applicationDirFilePath(const QString &p_name);
    static QIcon applicationFileIcon();

    // --- Settings, user, texts ---
    VySettings *settings() const { return m_settings; }
    // Replaces the settings store; the application owns and deletes it.
    void setSettings(VySettings *p_settings);
    QString userName() const;
    // The account's name: USER, else USERNAME, else the system's account entry.
    static QString systemUserName();
    VyTextsStore &textsStore() { return m_textsStore; }
    const VyTextsStore &textsStore() const { return m_textsStore; }

    // --- Sounds, cursors, languages, DPI ---
    void playSound(int p_index);
    QCursor cursor(const QString &p_name) const;
    QString languageCode() const;
    const QList<LanguageEntry *> &languages() const { return m_languages; }
    double dpiScale() const { return m_dpiScale; }
    double inverseDpiScale() const { return m_inverseDpiScale; }

    // --- Recently used documents, newest first ---
    QStringList documentHistory() const;
    void addToDocumentHistory(const QString &p_path);
    void removeFromDocumentHistory(const QString &p_path);
    void clearDocumentHistory();

    // --- Printer kept between print dialogs ---
    QSharedPointer<QPrinter> printer() const { return m_printer; }
    void setPrinter(const QSharedPointer<QPrinter> &p_printer) { m_printer = p_printer; }

    // --- Services of higher layers ---
    const VyStyleSheetLoader *styleSheetLoader() const { return m_styleSheetLoader.get(); }
    void setStyleSheetLoader(std::shared_ptr<VyStyleSheetLoader> p_loader) { m_styleSheetLoader = std::move(p_loader); }

    // The template stores are created on their first request by the factory
    // their subsystem installs; null while none is installed.
    VyPDFSignTemplateList *signTemplateList();
    VyPDFStampTemplateManager *stampTemplateManager();
    VyPDFWatermarkTemplateManager *watermarkTemplateManager();
    void setSignTemplateListFactory(std::function<std::shared_ptr<VyPDFSignTemplateList>()> p_factory);
    void setStampTemplateManagerFactory(std::function<std::shared_ptr<VyPDFStampTemplateManager>()> p_factory);
    void setWatermarkTemplateManagerFactory(std::function<std::shared_ptr<VyPDFWatermarkTemplateManager>()> p_factory);

    // The first top-level window, in the framework's order, that shows a
    // main widget (VyMainWidgetInterface::mainWindow is that window), with
    // that widget; both null when there is none.
    QPair<QWidget *, QWidget *> findMainWindow() const;
    QWidget *mainWidget() const;

    bool eventFilter(QObject *p_watched, QEvent *p_event) override;

    // --- Pure helpers, exposed for their callers and tests ---
    // The stored history text as a list (both the current form and the older
    // "|"-separated one are read).
    static QStringList parseDocumentHistory(const QString &p_stored);
    static QString formatDocumentHistory(const QStringList &p_paths);
    // The form a path takes in the history: absolute, links resolved for a
    // file that exists, so that one file has one entry wherever it was named
    // from.
    static QString documentHistoryPath(const QString &p_path);
    // Name and hot spot from a cursor file's base name ("name_x_y"); the hot
    // spot is (-1, -1) when there is none.
    static QPair<QString, QPoint> cursorNameAndHotSpot(const QString &p_baseName);
    // The language code of a "texts_<code>.qm" file name.
    static QString languageCodeOfFile(const QString &p_fileName);
    // Index of the language to choose among p_codes; -1 when none.
    static int chooseLanguage(const QStringList &p_codes, const QString &p_storedCode, const QString &p_systemLocale);
    // DPI factor and inverse factor for a screen's physical dots per inch.
    static QPair<double, double> dpiFactors(double p_physicalDpi);

private:
    void storeDocumentHistory(const QStringList &p_paths);

    QString m_appDataFolder;
    QString m_documentsFolder;
    QString m_tempFolder;
    VyTextsStore m_textsStore;
    std::shared_ptr<VyStyleSheetLoader> m_styleSheetLoader;
    VySettings *m_settings = nullptr;
    QList<LanguageEntry *> m_languages;
    int m_currentLanguage = -1;
    QHash<QString, QCursor> m_cursors;
    double m_dpiScale = 1.0;
    double m_inverseDpiScale = 1.0;
    QSharedPointer<QPrinter> m_printer;
    QSoundEffect *m_sounds[SoundCount] = {};

    std::function<std::shared_ptr<VyPDFSignTemplateList>()> m_signTemplateListFactory;
    std::function<std::shared_ptr<VyPDFStampTemplateManager>()> m_stampTemplateManagerFactory;
    std::function<std::shared_ptr<VyPDFWatermarkTemplateManager>()> m_watermarkTemplateManagerFactory;
    std::shared_ptr<VyPDFSignTemplateList> m_signTemplateList;
    std::shared_ptr<VyPDFStampTemplateManager> m_stampTemplateManager;
    std::shared_ptr<VyPDFWatermarkTemplateManager> m_watermarkTemplateManager;
};
