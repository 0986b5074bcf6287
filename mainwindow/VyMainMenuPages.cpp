/*
 * Builds two menu pages anew whenever they are about to show, and opens files on behalf of the
 * recently used list. The information page runs in two steps: readDocumentInfo collects raw values
 * from the view's document, then documentInfoHtml turns them into the HTML of a single label
 * action. A click on a recent entry goes through openRecentFile to openOrImport, which picks a
 * command by the path's suffix. Links in the label come back as plain strings to
 * onSubmenuCustomLabelLinkActivated. Changes to the history are followed by a refresh of the
 * landing page, which lists recent files too.
 */
#include "VyMainMenuPages.h"

#include "VyAction.h"
#include "VyAppCommandArguments.h"
#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyDocumentView.h"
#include "VyHelpers.h"
#include "VyLandingPageWidget.h"
#include "VyLengthUnits.h"
#include "VyMainWidget.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"

#include <fpdf_doc.h>
#include <fpdf_formfill.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSize>
#include <QToolButton>

namespace {

// Texts of the main menu are translated in the context "VyMainMenu".
QString trMenu(const char *p_text)
{
    return QCoreApplication::translate("VyMainMenu", p_text);
}

// Dynamic property that marks an action as a "headline" or a "label" instead of an ordinary entry.
const char s_customType[] = "custom_type";

// A text of the document's information dictionary; empty when absent.
QString engineMetaText(FPDF_DOCUMENT p_document, const char *p_tag)
{
    if (!p_document)
        return QString();
    // One lock covers the length query and the read, so the buffer is filled under the same lock
    // that measured it.
    VyPDFEngineLocker locker;
    // Called without a buffer, PDFium returns the size in bytes, terminator included. A missing or
    // empty entry therefore gives at most 2, the bare terminator.
    const unsigned long length = FPDF_GetMetaText(p_document, p_tag, nullptr, 0);
    if (length <= 2)
        return QString();
    QByteArray buffer(static_cast<int>(length), '\0');
    // The size counts bytes of UTF-16: "Test" needs 10 bytes, and 10 / 2 - 1 leaves the 4
    // characters passed to fromUtf16.
    FPDF_GetMetaText(p_document, p_tag, buffer.data(), length);
    // UTF-16LE with a terminating null character.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()), static_cast<int>(length / 2) - 1);
}

} // namespace

VyMainMenuPages::VyMainMenuPages(QWidget *p_menuParent, VyMainWidget *p_mainWidget)
    : QObject(p_menuParent), m_mainWidget(p_mainWidget), m_recentlyMenu(new VyMenu(p_menuParent)),
      m_documentInfoMenu(new VyMenu(p_menuParent))
{
    // The menus start empty and are filled on aboutToShow, so they reflect the history and the
    // current document at the moment of opening.
    connect(m_recentlyMenu, &QMenu::aboutToShow, this, &VyMainMenuPages::onRecentlyMenuAboutToShow);
    connect(m_documentInfoMenu, &QMenu::aboutToShow, this, &VyMainMenuPages::onDefaultSubMenuAboutToShow);
}

int VyMainMenuPages::importCommandId(const QString &p_path)
{
    static const struct
    {
        const char *suffix;
        int id;
    } imports[] = {
            {".docx", VyCommandId::ImportDOCX}, {".rtf", VyCommandId::ImportRTF}, {".txt", VyCommandId::ImportTXT}};
    // The dot belongs to the suffix: "Notes.TXT" gives ImportTXT, while a file named "mytxt" falls
    // through to -1. Callers test for >= 0, so an added command id must not be negative.
    for (const auto &entry : imports) {
        if (p_path.endsWith(QLatin1String(entry.suffix), Qt::CaseInsensitive))
            return entry.id;
    }
    return -1;
}

int VyMainMenuPages::openOrImport(VyCommandManager *p_manager, const QString &p_path)
{
    if (!p_manager)
        return VyCommandResultCode::NoSuchCommand;
    // An import takes a single path, the open command a list, hence the two argument types. A path
    // without an import suffix is left to the open command, whatever its kind.
    const int importId = importCommandId(p_path);
    if (importId >= 0) {
        VyImportPDFDocumentArguments arguments;
        arguments.filePath = p_path;
        return p_manager->executeCommand(importId, &arguments, nullptr);
    }
    VyOpenPDFDocumentsArguments arguments;
    arguments.filePaths = QStringList {p_path};
    return p_manager->executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr);
}

bool VyMainMenuPages::openRecentFile(VyMainWidget *p_mainWidget, const QString &p_path)
{
    if (!p_mainWidget)
        return false;
    // Result code 0 means the file was opened. The false returned here says that the history is
    // unchanged, not that opening failed.
    if (openOrImport(p_mainWidget->commandManager(), p_path) == 0)
        return false;
    const int answer =
            VyMessageBox::exec(p_mainWidget->window(), QString(),
                               trMenu("Open recently used file failed.\nDo you want to remove the entry from list?"),
                               VyMessageBox::Yes | VyMessageBox::No, VyMessageBox::Question);
    if (answer != VyMessageBox::Yes)
        return false;
    // The entry leaves the history before the landing page is refreshed; the other way round the
    // page could still list it.
    if (VyApplication *app = VyApplication::instance())
        app->removeFromDocumentHistory(p_path);
    if (VyLandingPageWidget *landingPage = p_mainWidget->landingPage())
        landingPage->refreshLastFiles();
    return true;
}

QString VyMainMenuPages::pageSizeText(double p_widthPt, double p_heightPt, int p_unit)
{
    // Four decimals at most, trailing zeros dropped ("21,59", "215,9").
    auto number = [p_unit](double p_value) {
        // Sizes arrive in points, 72 to the inch. A page of 612 x 792 points shown in millimetres
        // gives "215,9" and "279,4".
        return formatNumberDecimalComma(convertLength(p_value, VyLengthUnitPoint, p_unit), 4);
    };
    const QString unit = lengthUnitName(p_unit);
    return QStringLiteral("%1 %2 x %3 %4").arg(number(p_widthPt), unit, number(p_heightPt), unit);
}

QString VyMainMenuPages::dateText(const QString &p_pdfDate)
{
    QDateTime dateTime;
    // A text that does not parse is shown unchanged, so an unusual date stays visible instead of
    // turning into an empty row.
    if (parsePdfDateString(p_pdfDate, dateTime))
        return dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return p_pdfDate;
}

QString VyMainMenuPages::documentInfoHtml(const VyDocumentInfo &p_info)
{
    // Every value comes from the document or its file name: it is escaped so
    // that a crafted title adds neither markup nor links.
    auto value = [](const QString &p_text) {
        return p_text.isEmpty() ? QStringLiteral("---") : p_text.toHtmlEscaped();
    };
    auto row = [&value](const char *p_label, const QString &p_text) {
        // Both values go into one arg() call, which replaces the places in a single pass. With
        // chained calls a "%2" inside a title would be taken for a place of its own.
        return QStringLiteral("<tr><td></td><td>%1:</td><td>%2</td></tr>").arg(trMenu(p_label), value(p_text));
    };
    auto wrapRow = [&value](const char *p_label, const QString &p_text) {
        return QStringLiteral("<tr><td></td><td>%1:</td><td style=\"word-wrap: break-word\">%2</td></tr>")
                .arg(trMenu(p_label), value(p_text));
    };
    auto section = [](const char *p_name) {
        return QStringLiteral("<tr><td colspan=\"3\">%1:</td></tr>").arg(trMenu(p_name));
    };
    const QString empty = QStringLiteral("<tr></tr>");

    QString formText = trMenu("no");
    if (p_info.formKind == 1)
        formText = trMenu("yes (Acroform)");
    else if (p_info.formKind == 2)
        formText = trMenu("yes (XFA)");

    // A mode outside 0 to 2 leaves this empty, and value() then shows "---".
    QString planned;
    switch (p_info.plannedSecurityMode) {
    case 0:
        planned = trMenu("Keep unchanged");
        break;
    case 1:
        planned = trMenu("Remove");
        break;
    case 2:
        planned = trMenu("Set new password");
        break;
    default:
        break;
    }

    static const char *const metaLabels[5] = {"Title", "Author", "Subject", "Keywords", "Creator"};
    QString html = QStringLiteral("<table width=\"320\">") + empty;
    html += section("General");
    html += row("File", p_info.file);
    html += wrapRow("Directory", p_info.directory);
    html += row("Read only", p_info.readOnly ? trMenu("yes") : trMenu("no"));
    html += row("Count pages", QString::number(p_info.pageCount));
    html += row("Page size", p_info.pageSize);
    html += row("Form fields", formText);
    html += empty + section("Meta data");
    // The labels are matched to metaText by index alone, so metaLabels here and metaTags in
    // readDocumentInfo must keep the same order and length.
    for (int i = 0; i < 5; ++i)
        html += wrapRow(metaLabels[i], p_info.metaText[i]);
    html += wrapRow("Created", dateText(p_info.created));
    html += wrapRow("Modified", dateText(p_info.modified));
    html += empty + section("Security");
    html += row("Mode", p_info.passwordProtected ? trMenu("Password protection") : trMenu("No protection"));
    // Written out instead of using row(), which would escape the link's markup. The href must
    // equal the string compared in onSubmenuCustomLabelLinkActivated.
    html += QStringLiteral("<tr><td></td><td>%1:</td><td>%2&nbsp;&nbsp;&nbsp;<a href=\"edit-planned-security\">"
                           "[&nbsp;%3&nbsp;]</a></td></tr>")
                    .arg(trMenu("Planned"), value(planned), trMenu("edit"));
    html += empty + QStringLiteral("</table>");
    return html;
}

bool VyMainMenuPages::readDocumentInfo(VyDocumentView *p_view, VyDocumentInfo &p_info)
{
    auto *document = p_view ? qobject_cast<VyPDFDocument *>(p_view->document()) : nullptr;
    if (!document)
        return false;
    // Reset once a document is certain: on a false return the caller's structure is untouched, and
    // on success no value of an earlier read survives.
    p_info = VyDocumentInfo();
    p_info.file = p_view->title(false, false, false);
    QString baseName, suffix;
    splitPath(document->filePath(), &p_info.directory, &baseName, &suffix);
    p_info.readOnly = document->isOpenedDirectly();
    p_info.pageCount = document->pageCount();
    double width = 0.0, height = 0.0;
    // Page index 0 stands for the whole document. If its size cannot be read, the text stays empty
    // and the page shows "---".
    if (document->pageSize(0, width, height)) {
        p_info.pageSize = pageSizeText(width, height, vyUserLengthUnit());
    }
    static const char *const metaTags[5] = {"Title", "Author", "Subject", "Keywords", "Creator"};
    for (int i = 0; i < 5; ++i)
        p_info.metaText[i] = engineMetaText(document->handle(), metaTags[i]);
    // Both dates are kept as stored; dateText converts them when the page is built.
    p_info.created = engineMetaText(document->handle(), "CreationDate");
    {
        // The kind of form, read from the catalog until the document carries
        // a form-fill environment to ask.
        VyPDFEngineLocker locker;
        // The block ends this lock before the next engineMetaText call takes its own.
        const int formType = FPDF_GetFormType(document->handle());
        // PDFium numbers both XFA kinds from FORMTYPE_XFA_FULL upwards, so the comparison covers
        // full and foreground XFA. No form and an unknown type give 0.
        p_info.formKind = formType == FORMTYPE_ACRO_FORM ? 1 : formType >= FORMTYPE_XFA_FULL ? 2 : 0;
    }
    p_info.modified = engineMetaText(document->handle(), "ModDate");
    p_info.passwordProtected = !document->password().isEmpty();
    p_info.plannedSecurityMode = document->plannedSecurity().mode;
    return true;
}

void VyMainMenuPages::clearMenu(QMenu *p_menu)
{
    // Deletes the actions of the previous build, which the menu owns.
    p_menu->clear();
}

QAction *VyMainMenuPages::addHeadline(QMenu *p_menu, const QString &p_text)
{
    QAction *headline = p_menu->addAction(p_text);
    headline->setProperty(s_customType, QStringLiteral("headline"));
    p_menu->addSeparator();
    return headline;
}

QAction *VyMainMenuPages::addNonePlaceholder(QMenu *p_menu, const QString &p_toolTip)
{
    QAction *none = p_menu->addAction(trMenu("--- None ---"));
    none->setProperty("use_fixed_height", 32);
    // Disabled, so the placeholder cannot be triggered like a real entry; the tooltip tells why
    // the list is empty.
    none->setEnabled(false);
    none->setToolTip(p_toolTip);
    return none;
}

void VyMainMenuPages::refreshLandingPage()
{
    if (m_mainWidget && m_mainWidget->landingPage())
        m_mainWidget->landingPage()->refreshLastFiles();
}

void VyMainMenuPages::onRecentlyMenuAboutToShow()
{
    clearMenu(m_recentlyMenu);
    addHeadline(m_recentlyMenu, trMenu("Recently used documents:"));

    // A temporary button supplies the font by which the paths are shortened to a width of 290.
    const QFont font = QToolButton().font();
    VyApplication *app = VyApplication::instance();
    const QStringList paths = app ? app->documentHistory() : QStringList();
    int number = 0;
    for (const QString &path : paths) {
        const QString shown = elideText(path, 290, font, true, QString(), 0);
        // The path is filled in last, so a percent sign followed by a digit in a file name is not
        // replaced by a later arg().
        const QString text = QStringLiteral("%1. %2").arg(++number).arg(shown);
        QAction *action =
                m_recentlyMenu->addAction(loadIcon(QStringLiteral(":img/mainmenu/recent_document.svg")), text);
        action->setIconText(text);
        action->setProperty("custom_icon_size", QSize(17, 17));
        action->setProperty("use_fixed_height", 21);
        action->setToolTip(path);
        // The shown text is numbered and may be shortened, so the full path travels as the
        // action's data to onRecentlyMenuActionTriggered.
        action->setData(path);
        connect(action, &QAction::triggered, this, &VyMainMenuPages::onRecentlyMenuActionTriggered);
    }
    // With an empty history the page ends at the placeholder and offers no "Delete all".
    if (paths.isEmpty()) {
        addNonePlaceholder(m_recentlyMenu, trMenu("The list of recently used files is empty."));
        return;
    }
    m_recentlyMenu->addSeparator();
    QAction *deleteAll = m_recentlyMenu->addAction(trMenu("Delete all"));
    deleteAll->setToolTip(trMenu("Delete all recently used file entries from list."));
    connect(deleteAll, &QAction::triggered, this, &VyMainMenuPages::onRecentlyMenuDeleteAllActionTriggered);
}

void VyMainMenuPages::onRecentlyMenuActionTriggered()
{
    // The clicked entry is known through sender(), so this slot does nothing when called directly
    // instead of by an action's signal.
    auto *action = qobject_cast<QAction *>(sender());
    if (action)
        openRecentFile(m_mainWidget, action->data().toString());
}

void VyMainMenuPages::onRecentlyMenuDeleteAllActionTriggered()
{
    if (VyApplication *app = VyApplication::instance())
        app->clearDocumentHistory();
    refreshLandingPage();
}

void VyMainMenuPages::onDefaultSubMenuAboutToShow()
{
    clearMenu(m_documentInfoMenu);
    addHeadline(m_documentInfoMenu, trMenu("Current document:"));

    VyDocumentInfo info;
    VyDocumentView *view = m_mainWidget ? m_mainWidget->currentDocumentView() : nullptr;
    // Without a current view, or with a view whose document is not a PDF, the placeholder takes
    // the place of the table.
    if (!readDocumentInfo(view, info)) {
        addNonePlaceholder(m_documentInfoMenu, trMenu("There is no opened document at the moment."));
        return;
    }
    QAction *label = m_documentInfoMenu->addAction(documentInfoHtml(info));
    label->setProperty(s_customType, QStringLiteral("label"));
    label->setProperty("custom_label_word_wrap", true);
    // Lets the label report clicks on its link, without which the "edit" entry of the security row
    // would do nothing.
    label->setProperty("custom_label_allow_url_event", true);
}

void VyMainMenuPages::onSubmenuCustomLabelLinkActivated(const QString &p_link)
{
    if (p_link != QLatin1String("edit-planned-security") || !m_mainWidget)
        return;
    // The command goes to the manager of the current view, not to that of the main widget, since
    // it concerns that one document.
    if (VyDocumentView *view = m_mainWidget->currentDocumentView())
        view->commandManager()->executeCommand(VyCommandId::EditPlannedSecurity, nullptr, nullptr);
}
