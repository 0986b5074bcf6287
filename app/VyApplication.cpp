/*
 * Holds the process-wide services of the program in one QApplication subclass. At start-up the
 * folders come first, because the settings path is built from them; the settings in turn feed the
 * language choice, the user name and the document history. Template stores and sounds are created
 * only on first use. The object also filters the application's events, so that a key pressed in
 * the main window reaches the main widget's shortcuts before Qt matches its own. The static
 * helpers near the end hold the parsing and selection rules and work on their parameters alone.
 */
#include "VyApplication.h"

#include "VyKeySequences.h"
#include "VyMainWidgetInterface.h"
#include "VySettings.h"

#include <QAudioDeviceInfo>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLocale>
#include <QPrinter>
#include <QScreen>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace {

// The order must match the Sound enum, whose values index this table. A sound added to the enum
// without a path here would leave a null entry, which playSound() turns into an empty name and
// passes over silently.
const char *const kSoundResources[VyApplication::SoundCount] = {
        ":sound/beeps/default.wav", ":sound/beeps/error.wav",    ":sound/beeps/warning.wav",
        ":sound/beeps/info.wav",    ":sound/beeps/question.wav", ":sound/snapshot.wav",
};

const QString kHistoryKey = QStringLiteral("doc_history/list");

QString joinPath(const QString &p_folder, const QString &p_name)
{
    // cleanPath() collapses doubled separators and resolves "..", so "/tmp/" and "a.pdf" give
    // "/tmp/a.pdf". An empty folder gives a path at the root, such as "/settings.json", which is
    // why setUpFolders() has to run before the member folders are used.
    return QDir::cleanPath(p_folder + QDir::separator() + p_name);
}

QString accountName()
{
    // getpwuid() returns null when the user id has no account entry. The entry lies in static
    // storage that a later call may overwrite, so the name is copied at once.
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString();
}

} // namespace

VyApplication::VyApplication(int &p_argc, char **p_argv) : QApplication(p_argc, p_argv)
{
    // A filter on the application object sees the events of every object in the main thread, which
    // lets eventFilter() catch keys whichever widget has the focus.
    installEventFilter(this);
}

VyApplication::~VyApplication()
{
    // Harmless after an explicit releaseServices(): the pointers are null by then and
    // setSettings(nullptr) returns early.
    releaseServices();
    // The translators are deleted here, while the QApplication base still exists, because a
    // QTranslator removes itself from the application in its destructor. The sound effects need no
    // such step, being children of this object.
    qDeleteAll(m_languages);
    m_languages.clear();
}

VyApplication *VyApplication::instance()
{
    return qobject_cast<VyApplication *>(QCoreApplication::instance());
}

// ---------------------------------------------------------------- start-up

void VyApplication::setUpFolders()
{
    m_appDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Takes the text after the last separator of either kind; with none, both searches give -1 and
    // the whole string is kept. Cutting at the last dot then turns a folder ending in
    // "/Viewer.App" into "Viewer", the name of the documents subfolder.
    QString lastComponent = m_appDataFolder.mid(
            qMax(m_appDataFolder.lastIndexOf(QLatin1Char('/')), m_appDataFolder.lastIndexOf(QLatin1Char('\\'))) + 1);
    const int dot = lastComponent.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        lastComponent.truncate(dot);
    m_documentsFolder =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QDir::separator() + lastComponent;
    m_tempFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(m_appDataFolder);
    QDir().mkpath(m_documentsFolder);
}

VySettings *VyApplication::openSettings()
{
    setSettings(new VySettings(appDataFilePath(QStringLiteral("settings.json"))));
    return m_settings;
}

void VyApplication::setSettings(VySettings *p_settings)
{
    // Passing the current store again must do nothing, since the delete below would otherwise
    // leave m_settings pointing to a destroyed object.
    if (m_settings == p_settings)
        return;
    delete m_settings;
    m_settings = p_settings;
}

void VyApplication::loadTexts()
{
    m_textsStore.load(applicationDirFilePath(QStringLiteral("texts.json")));
}

void VyApplication::loadLanguages()
{
    // A new list replaces an earlier one; its translators leave the
    // application as they are deleted.
    m_currentLanguage = -1;
    qDeleteAll(m_languages);
    m_languages.clear();
    // A folder in the working directory takes precedence over the one beside the program. The two
    // folders are decided separately, so each may come from a different place.
    const QString languageFolder = QDir(currentDirFilePath(QStringLiteral("language"))).exists()
                                           ? currentDirFilePath(QStringLiteral("language"))
                                           : applicationDirFilePath(QStringLiteral("language"));
    const QString translationsFolder = QDir(currentDirFilePath(QStringLiteral("translations"))).exists()
                                               ? currentDirFilePath(QStringLiteral("translations"))
                                               : applicationDirFilePath(QStringLiteral("translations"));
    // canonicalFilePath() is empty for a folder that does not exist. The load calls below are
    // skipped in that case, as a relative file name with no directory would be looked up from the
    // working directory.
    const QString languageDir = QFileInfo(languageFolder).canonicalFilePath();
    const QString translationsDir = QFileInfo(translationsFolder).canonicalFilePath();

    const QStringList files =
            QDir(languageFolder).entryList({QStringLiteral("texts_*.qm")}, QDir::Files, QDir::Unsorted);
    QStringList codes;
    for (const QString &file : files) {
        auto *entry = new LanguageEntry;
        entry->code = languageCodeOfFile(file);
        const QLocale locale(entry->code);
        entry->languageName = QLocale::languageToString(locale.language());
        entry->nativeName = locale.nativeLanguageName();
        // An entry whose files fail to load still joins the list; the two flags record what can be
        // installed later.
        entry->textsLoaded = !languageDir.isEmpty() && entry->textsTranslator.load(file, languageDir);
        entry->qtLoaded = !translationsDir.isEmpty()
                          && entry->qtTranslator.load(QStringLiteral("qt_%1.qm").arg(entry->code), translationsDir);
        m_languages.append(entry);
        // codes grows in step with m_languages, so the index that chooseLanguage() returns is
        // valid in both lists.
        codes.append(entry->code);
    }

    // Without a settings store the stored code is empty and the system locale decides.
    const QString stored = m_settings ? m_settings->value(QStringLiteral("language/code")).toString() : QString();
    m_currentLanguage = chooseLanguage(codes, stored, QLocale::system().name());
    if (m_currentLanguage < 0)
        return;
    LanguageEntry *entry = m_languages.at(m_currentLanguage);
    if (entry->textsLoaded)
        installTranslator(&entry->textsTranslator);
    // Qt searches translators in reverse order of installation, so the Qt texts are consulted
    // before the program's own.
    if (entry->qtLoaded)
        installTranslator(&entry->qtTranslator);
    QLocale::setDefault(QLocale(entry->code));
    m_textsStore.setLanguage(entry->code);
    // Writing the choice back makes it the stored code of the next start. A language found through
    // the system locale therefore stays in use even if that locale changes, as long as its file is
    // present.
    if (m_settings)
        m_settings->setValue(QStringLiteral("language/code"), entry->code);
}

void VyApplication::buildCursors(const QString &p_folder)
{
    const QFileInfoList files =
            QDir(p_folder).entryInfoList({QStringLiteral("*.svg"), QStringLiteral("*.SVG")},
                                         QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        if (file.suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) != 0)
            continue;
        const QPair<QString, QPoint> nameAndHotSpot = cursorNameAndHotSpot(file.completeBaseName());
        const QPixmap pixmap = QIcon(file.filePath()).pixmap(32, 32, QIcon::Normal, QIcon::Off);
        // A hot spot of (-1, -1) makes QCursor use the centre of the pixmap. Files that yield the
        // same name share one key, so the one read last replaces the others.
        m_cursors.insert(nameAndHotSpot.first, QCursor(pixmap, nameAndHotSpot.second.x(), nameAndHotSpot.second.y()));
    }
}

void VyApplication::setUpDpiFactors()
{
    const QScreen *screen = primaryScreen();
    // With no screen both factors keep their initial value of 1.0.
    if (!screen)
        return;
    const QPair<double, double> factors = dpiFactors(screen->physicalDotsPerInch());
    m_dpiScale = factors.first;
    m_inverseDpiScale = factors.second;
}

void VyApplication::releaseServices()
{
    // The factories stay installed, so asking for a template store after this point would create a
    // new one.
    m_signTemplateList.reset();
    m_stampTemplateManager.reset();
    m_watermarkTemplateManager.reset();
    setSettings(nullptr);
}

// ---------------------------------------------------------------- paths

QString VyApplication::appDataFilePath(const QString &p_name) const
{
    return joinPath(m_appDataFolder, p_name);
}

QString VyApplication::tempFilePath(const QString &p_name) const
{
    return joinPath(m_tempFolder, p_name);
}

QString VyApplication::currentDirFilePath(const QString &p_name)
{
    return joinPath(QDir::currentPath(), p_name);
}

QString VyApplication::applicationDirFilePath(const QString &p_name)
{
    return joinPath(QCoreApplication::applicationDirPath(), p_name);
}

QIcon VyApplication::applicationFileIcon()
{
    return QFileIconProvider().icon(QFileInfo(QCoreApplication::applicationFilePath()));
}

// ---------------------------------------------------------------- user, sounds, cursors, languages

QString VyApplication::systemUserName()
{
    QString result = qEnvironmentVariable("USER");
    if (result.isEmpty())
        result = qEnvironmentVariable("USERNAME");
    if (result.isEmpty())
        result = accountName();
    return result;
}

QString VyApplication::userName() const
{
    QString result;
    if (m_settings) {
        // Zero, which is also what a missing value converts to, selects the system name. A custom
        // name left empty ends as "unknown" and does not fall back to the system name.
        if (m_settings->value(QStringLiteral("user/username_type")).toInt() != 0) {
            result = m_settings->value(QStringLiteral("user/custom_username")).toString();
        } else {
            result = systemUserName();
        }
    }
    if (result.isEmpty())
        result = tr("unknown");
    return result;
}

void VyApplication::playSound(int p_index)
{
    if (p_index < 0 || p_index >= SoundCount)
        return;
    // Without the resource or an audio device nothing plays; that is not an error.
    const QString resource = QString::fromLatin1(kSoundResources[p_index]);
    if (!QFile::exists(resource) || QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty())
        return;
    // Each effect is created on its first use and kept for later calls. Prefixing "qrc" turns the
    // resource path ":sound/snapshot.wav" into the URL "qrc:sound/snapshot.wav".
    if (!m_sounds[p_index]) {
        m_sounds[p_index] = new QSoundEffect(this);
        m_sounds[p_index]->setSource(QUrl(QStringLiteral("qrc") + resource));
    }
    m_sounds[p_index]->play();
}

QCursor VyApplication::cursor(const QString &p_name) const
{
    return m_cursors.value(p_name, QCursor(Qt::ArrowCursor));
}

QString VyApplication::languageCode() const
{
    return m_currentLanguage >= 0 && m_currentLanguage < m_languages.size() ? m_languages.at(m_currentLanguage)->code
                                                                            : QString();
}

// ---------------------------------------------------------------- document history

QStringList VyApplication::documentHistory() const
{
    return m_settings ? parseDocumentHistory(m_settings->value(kHistoryKey).toString()) : QStringList();
}

void VyApplication::storeDocumentHistory(const QStringList &p_paths)
{
    // Does not test m_settings; both callers return early when there is no store.
    m_settings->setValue(kHistoryKey, formatDocumentHistory(p_paths));
}

void VyApplication::addToDocumentHistory(const QString &p_path)
{
    if (!m_settings || p_path.isEmpty())
        return;
    const QString path = documentHistoryPath(p_path);
    QStringList paths = documentHistory();
    // Entries stored before they were kept in one form name the file too.
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [&path](const QString &p_entry) { return documentHistoryPath(p_entry) == path; }),
                paths.end());
    // A document opened again moves to the front instead of appearing twice. removeDuplicates()
    // keeps the first of equal entries, and the loop then drops the oldest ones beyond the limit:
    // a 21st document pushes out the last.
    paths.prepend(path);
    paths.removeDuplicates();
    while (paths.size() > MaxDocumentHistory)
        paths.removeLast();
    storeDocumentHistory(paths);
}

void VyApplication::removeFromDocumentHistory(const QString &p_path)
{
    if (!m_settings)
        return;
    QStringList paths = documentHistory();
    paths.removeDuplicates();
    // Removes the path both as given and in its normal form, so that an entry stored in either
    // spelling goes. Other spellings of the same file stay.
    paths.removeAll(p_path);
    paths.removeAll(documentHistoryPath(p_path));
    storeDocumentHistory(paths);
}

QString VyApplication::documentHistoryPath(const QString &p_path)
{
    const QFileInfo info(p_path);
    const QString canonical = info.canonicalFilePath();
    // A file that no longer exists has no canonical path, so its absolute path is only tidied:
    // "/docs/../a.pdf" becomes "/a.pdf", with links left unresolved.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void VyApplication::clearDocumentHistory()
{
    if (m_settings)
        m_settings->setValue(kHistoryKey, QStringLiteral(""));
}

// The history is stored as paths joined by "|", which every reader of the
// setting understands. A path that holds "|" cannot be stored that way; when
// one is in the list, the whole list is stored as a JSON array of strings
// instead (a "|"-joined list never starts with "[" then, as no path does).
QStringList VyApplication::parseDocumentHistory(const QString &p_stored)
{
    if (p_stored.trimmed().startsWith(QLatin1Char('['))) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(p_stored.toUtf8(), &error);
        const QJsonArray array = document.array();
        const bool allStrings =
                std::all_of(array.begin(), array.end(), [](const QJsonValue &p_value) { return p_value.isString(); });
        // An unparsable text yields an empty array, for which all_of() is true, so the error and
        // the array type are tested as well. Text that fails any test is split at "|" like a plain
        // list, while a valid "[]" gives an empty history.
        if (error.error == QJsonParseError::NoError && document.isArray() && allStrings) {
            QStringList paths;
            for (const QJsonValue &value : array) {
                if (!value.toString().isEmpty())
                    paths.append(value.toString());
            }
            return paths;
        }
    }
    return p_stored.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

QString VyApplication::formatDocumentHistory(const QStringList &p_paths)
{
    QStringList paths = p_paths;
    // Empty entries are dropped because the reader skips them in either form.
    paths.removeAll(QString());
    // Only the first path can make the joined text start with "[", and it is trimmed because the
    // reader trims too. For example, "/a.pdf" and "/b.pdf" are stored as /a.pdf|/b.pdf, but
    // "/a|b.pdf" alone is stored as ["/a|b.pdf"].
    const bool needsArray = std::any_of(paths.cbegin(), paths.cend(),
                                        [](const QString &p_path) { return p_path.contains(QLatin1Char('|')); })
                            || (!paths.isEmpty() && paths.first().trimmed().startsWith(QLatin1Char('[')));
    if (!needsArray)
        return paths.isEmpty() ? QStringLiteral("") : paths.join(QLatin1Char('|'));
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact));
}

// ---------------------------------------------------------------- services of higher layers

VyPDFSignTemplateList *VyApplication::signTemplateList()
{
    // A factory that returns null is asked again at the next request. The returned pointer stays
    // owned by this object and is valid until releaseServices().
    if (!m_signTemplateList && m_signTemplateListFactory)
        m_signTemplateList = m_signTemplateListFactory();
    return m_signTemplateList.get();
}

VyPDFStampTemplateManager *VyApplication::stampTemplateManager()
{
    if (!m_stampTemplateManager && m_stampTemplateManagerFactory)
        m_stampTemplateManager = m_stampTemplateManagerFactory();
    return m_stampTemplateManager.get();
}

VyPDFWatermarkTemplateManager *VyApplication::watermarkTemplateManager()
{
    if (!m_watermarkTemplateManager && m_watermarkTemplateManagerFactory)
        m_watermarkTemplateManager = m_watermarkTemplateManagerFactory();
    return m_watermarkTemplateManager.get();
}

void VyApplication::setSignTemplateListFactory(std::function<std::shared_ptr<VyPDFSignTemplateList>()> p_factory)
{
    // A store that already exists is kept; a new factory matters only once there is none.
    m_signTemplateListFactory = std::move(p_factory);
}

void VyApplication::setStampTemplateManagerFactory(
        std::function<std::shared_ptr<VyPDFStampTemplateManager>()> p_factory)
{
    m_stampTemplateManagerFactory = std::move(p_factory);
}

void VyApplication::setWatermarkTemplateManagerFactory(
        std::function<std::shared_ptr<VyPDFWatermarkTemplateManager>()> p_factory)
{
    m_watermarkTemplateManagerFactory = std::move(p_factory);
}

QPair<QWidget *, QWidget *> VyApplication::findMainWindow() const
{
    const QWidgetList windows = topLevelWidgets();
    for (QWidget *window : windows) {
        const QList<QWidget *> children = window->findChildren<QWidget *>();
        for (QWidget *child : children) {
            // The interface is reached by a cast across from QWidget. Comparing mainWindow() with
            // the window skips a main widget that names a different window as its own.
            auto *mainWidget = dynamic_cast<VyMainWidgetInterface *>(child);
            if (mainWidget && mainWidget->mainWindow() == window)
                return qMakePair(window, child);
        }
    }
    return qMakePair<QWidget *, QWidget *>(nullptr, nullptr);
}

QWidget *VyApplication::mainWidget() const
{
    return findMainWindow().second;
}

// Routes shortcut-override key events of the main window to the command
// actions, before the framework handles the key.
bool VyApplication::eventFilter(QObject *p_watched, QEvent *p_event)
{
    if (p_event->type() != QEvent::ShortcutOverride)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(p_event);
    // A held key repeats its event; ignoring repeats runs a command once per key press.
    if (keyEvent->isAutoRepeat())
        return false;

    const QPair<QWidget *, QWidget *> main = findMainWindow();
    if (!main.first || !main.second || !main.first->windowHandle())
        return false;
    // The event reaches the focus widget of the main window, or the window
    // itself while nothing in it has the focus (right after start-up, say);
    // sent to the native window, it is passed on to one of them.
    // Each event is looked at once: at the focus widget, not again on its
    // way up to the window.
    QWidget *focus = focusWidget();
    // While a dialog has the focus this is false, and events sent to the dialog's widgets do not
    // match the main window either, so its keys never run main-window commands.
    const bool focusInMainWindow = focus && focus->window() == main.first;
    const bool fromMainWindow = p_watched == (focusInMainWindow ? focus : main.first);
    if (!fromMainWindow)
        return false;

    // Cannot be null here, since findMainWindow() returns only widgets that passed this same cast.
    auto *mainWidget = dynamic_cast<VyMainWidgetInterface *>(main.second);
    const QList<QKeySequence> candidates = keySequencesForKeyEvent(keyEvent);
    for (const QKeySequence &sequence : candidates) {
        if (sequence.toString().isEmpty())
            continue;
        // The first candidate that triggers something ends the search, so the order of the
        // sequences decides between several matches.
        if (mainWidget->triggerShortcut(sequence)) {
            // An accepted ShortcutOverride tells Qt to skip its own shortcut matching, which keeps
            // the same key from also firing a QAction or QShortcut.
            keyEvent->accept();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- pure helpers

QPair<QString, QPoint> VyApplication::cursorNameAndHotSpot(const QString &p_baseName)
{
    const QPoint none(-1, -1);
    const int first = p_baseName.indexOf(QLatin1Char('_'));
    // Fewer than two underscores means the whole base name is the cursor name, so "open_hand"
    // stays as it is. "hand_8_4" gives "hand" with (8, 4), and "hand_8_x" gives "hand" with no hot
    // spot.
    if (first < 0)
        return qMakePair(p_baseName, none);
    const QString rest = p_baseName.mid(first + 1);
    const int second = rest.indexOf(QLatin1Char('_'));
    if (second < 0)
        return qMakePair(p_baseName, none);
    const QString name = p_baseName.left(first);
    bool okX = false;
    bool okY = false;
    const int x = rest.left(second).toInt(&okX, 10);
    const int y = rest.mid(second + 1).toInt(&okY, 10);
    return qMakePair(name, okX && okY ? QPoint(x, y) : none);
}

QString VyApplication::languageCodeOfFile(const QString &p_fileName)
{
    QString code = p_fileName;
    const int dot = code.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        code.truncate(dot);
    // "texts_de.qm" gives "de". Without an underscore the search returns -1 and the whole name
    // before the dot is used.
    return code.mid(code.lastIndexOf(QLatin1Char('_')) + 1);
}

int VyApplication::chooseLanguage(const QStringList &p_codes, const QString &p_storedCode,
                                  const QString &p_systemLocale)
{
    // The stored code wins if a file for it exists, then the language part of the system locale
    // ("de_DE" gives "de"), then English, then the first file found. A locale without an
    // underscore, such as "C", goes straight to English.
    if (!p_storedCode.isEmpty()) {
        const int index = p_codes.indexOf(p_storedCode);
        if (index >= 0)
            return index;
    }
    const int underscore = p_systemLocale.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        const int index = p_codes.indexOf(p_systemLocale.left(underscore));
        if (index >= 0)
            return index;
    }
    const int english = p_codes.indexOf(QStringLiteral("en"));
    if (english >= 0)
        return english;
    return p_codes.isEmpty() ? -1 : 0;
}

QPair<double, double> VyApplication::dpiFactors(double p_physicalDpi)
{
    // The bounds keep an implausible screen report from producing extreme factors or a division by
    // zero. 144 dpi gives 2.0 and 0.5; a reported 0 counts as 72 and gives 1.0 for both.
    const double dpi = qBound(72.0, p_physicalDpi, 500.0);
    return qMakePair(dpi / 72.0, 72.0 / dpi);
}

VyMainWidgetInterface::~VyMainWidgetInterface() = default;
