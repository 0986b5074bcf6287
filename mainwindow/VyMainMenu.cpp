/*
 * Builds the main menu from one static table. The constructor walks s_entries from top to bottom
 * and turns each row into a separator, a submenu or a command action; rows meant for a submenu go
 * into the one opened last. The recently used and document info menus come from a VyMainMenuPages
 * object, to which most of the other methods pass their work. That object is made only when there
 * is a main widget, so those methods test for it first.
 */
#include "VyMainMenu.h"

#include "VyAction.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VyMainMenuPages.h"
#include "VyMainWidget.h"
#include "VyMenu.h"

#include <QCoreApplication>
#include <QKeySequence>

namespace {

// The table holds untranslated source texts; they go through here while a menu is being
// constructed, so each new menu takes the language set at that time.
QString trMenu(const char *p_text)
{
    return QCoreApplication::translate("VyMainMenu", p_text);
}

// One row of the menu table. Which fields are read depends on place: a separator uses none of the
// others, a submenu row uses text, icon and description, and a command row uses them all.
struct Entry
{
    // TopSubmenu opens a new, empty menu for the rows after it, while RecentlySubmenu takes over
    // the ready one from the pages object. Top puts a command directly into the main menu.
    enum Place { Top, InSubmenu, TopSubmenu, RecentlySubmenu, Separator };
    Place place;
    const char *text;
    const char *icon;
    // Command passed to createAction. Separators and submenu rows carry -1, which is never used
    // because the constructor handles them before it gets that far.
    int id;
    QKeySequence::StandardKey standardKey; // UnknownKey: none or the text below
    const char *shortcutText; // translatable, native format
    // May be null in a submenu row, as for "Recently"; no What's This text is set then.
    const char *description;
    // Read for command rows only; it is handed to setQuickAccess together with the text "File".
    const char *quickAccessText;
};

// The order of the rows is the order in the menu, and an InSubmenu row belongs to the nearest
// submenu row above it: "Import TXT" lands in "Open". Top rows do not end a submenu, so an
// InSubmenu row put between "Save" and "Save as" would land in the "Recently" menu.
const Entry s_entries[] = {
        {Entry::TopSubmenu, "New", ":img/mainmenu/new.svg", -1, QKeySequence::UnknownKey, nullptr,
         "Create a new document in various ways.", nullptr},
        {Entry::InSubmenu, "Empty Document", ":img/mainmenu/new_empty.svg", VyCommandId::NewEmptyDocumentAsk,
         QKeySequence::New, nullptr, "Create a new empty document.", "New empty document"},
        {Entry::InSubmenu, "From Image(s)", ":img/menu/convert_imgs2pdf.svg", VyCommandId::NewDocumentFromImages,
         QKeySequence::UnknownKey, nullptr, "Create a new document containing one or multiple images or scans.",
         "New document from images(s)"},
        {Entry::InSubmenu, "From Scanned Image(s)", ":img/menu/convert_scans2pdf.svg", VyCommandId::NewDocumentFromScan,
         QKeySequence::UnknownKey, nullptr, "Create a new document from one or multiple scanned pages/images.",
         "New document from scan(s)"},
        {Entry::TopSubmenu, "Open", ":img/mainmenu/open.svg", -1, QKeySequence::UnknownKey, nullptr,
         "Open PDF file or import from various formats.", nullptr},
        {Entry::InSubmenu, "PDF(s)", ":img/mainmenu/open.svg", VyCommandId::OpenPDFDocumentsAsk, QKeySequence::Open,
         nullptr, "Open a single or multiple PDF files.", "Open document"},
        {Entry::InSubmenu, "Import DOCX (MS Word)", ":img/menu/convert_docx2pdf.svg", VyCommandId::ImportDOCX,
         QKeySequence::UnknownKey, nullptr, "Import a MS Word file (*.docx) into a new PDF document.", "Import DOCX"},
        {Entry::InSubmenu, "Import RTF (MS Wordpad / Rich text)", ":img/menu/convert_rtf2pdf.svg", 1501,
         QKeySequence::UnknownKey, nullptr, "Import a MS Wordpad file (*.rtf) into a new PDF document.", "Import RTF"},
        {Entry::InSubmenu, "Import TXT (Text)", ":img/menu/convert_txt2pdf.svg", VyCommandId::ImportTXT,
         QKeySequence::UnknownKey, nullptr, "Import a text file (*.txt) into a new PDF document.", "Import TXT"},
        {Entry::RecentlySubmenu, "Recently", ":img/mainmenu/recently.svg", -1, QKeySequence::UnknownKey, nullptr,
         nullptr, nullptr},
        {Entry::Top, "Save", ":img/mainmenu/save.svg", VyCommandId::SavePDFDocument, QKeySequence::Save, nullptr,
         "Save the current document.", "Save document"},
        {Entry::TopSubmenu, "Save as", ":img/mainmenu/save_as.svg", -1, QKeySequence::UnknownKey, nullptr,
         "Save the current document as a new file or export to various formats.", nullptr},
        {Entry::InSubmenu, "PDF", ":img/mainmenu/pdf.svg", VyCommandId::SavePDFDocumentAs, QKeySequence::SaveAs,
         nullptr, "Save the current document as a new PDF file (*.pdf).", "Save document as"},
        {Entry::InSubmenu, "PDF with reduced size", ":img/menu/edit_size_reduce.svg",
         VyCommandId::SavePDFDocumentAsReduced, QKeySequence::UnknownKey, nullptr,
         "Save the current document as a PDF file with reduced size.", "Save with reduced size"},
        {Entry::InSubmenu, "DOCX (MS Word)", ":img/menu/convert_pdf2docx.svg", VyCommandId::ExportDOCX,
         QKeySequence::UnknownKey, nullptr, "Export the current document as a MS Word file (*.docx).", "Save as DOCX"},
        {Entry::InSubmenu, "RTF (MS Wordpad / Rich text)", ":img/menu/convert_pdf2rtf.svg", 1401,
         QKeySequence::UnknownKey, nullptr, "Export the current document as a MS Wordpad file (*.rtf).", "Save as RTF"},
        {Entry::InSubmenu, "TXT (Text)", ":img/menu/convert_pdf2txt.svg", VyCommandId::ExportTXT,
         QKeySequence::UnknownKey, nullptr, "Export the current document as a text file (*.txt).", "Save as TXT"},
        {Entry::InSubmenu, "XLS (MS Excel)", ":img/menu/convert_pdf2xls.svg", VyCommandId::ExportXLS,
         QKeySequence::UnknownKey, nullptr, "Export the current document as a MS Excel file (*.xls).", "Save as XLS"},
        {Entry::InSubmenu, "Images", ":img/menu/convert_pdf2imgs.svg", VyCommandId::ExportPageImages,
         QKeySequence::UnknownKey, nullptr,
         "Export the current document as image files. Each page is rendered to a single image.", "Save as images"},
        {Entry::InSubmenu, "Extract images", ":img/menu/convert_pdf_extract_imgs.svg",
         VyCommandId::ExportExtractedImages, QKeySequence::UnknownKey, nullptr,
         "Extract all images of the current document and save them individually.", "Extract images"},
        {Entry::Top, "Print", ":img/mainmenu/print.svg", VyCommandId::PrintPDFDocuments, QKeySequence::Print, nullptr,
         "Print the current document. Settings can be changed in a dialog before the final output.", ""},
        {Entry::Top, "Close", ":img/mainmenu/close.svg", VyCommandId::CloseDocuments, QKeySequence::UnknownKey,
         "Ctrl+W", "Close the current document.", "Close document"},
        {Entry::Separator, nullptr, nullptr, -1, QKeySequence::UnknownKey, nullptr, nullptr, nullptr},
        {Entry::Top, "Settings", ":img/mainmenu/settings.svg", VyCommandId::EditSettings, QKeySequence::Preferences,
         nullptr, "Customize your preferences.", ""},
        {Entry::Separator, nullptr, nullptr, -1, QKeySequence::UnknownKey, nullptr, nullptr, nullptr},
        {Entry::Top, "Quit", ":img/mainmenu/quit.svg", VyCommandId::Quit, QKeySequence::UnknownKey, "Ctrl+Q",
         "Exit the application.", ""},
};

} // namespace

// Without a main widget there is no command manager, and the menu stays empty.
VyMainMenu::VyMainMenu(QWidget *p_parent, VyMainWidget *p_mainWidget)
    : VyRibbonMainMenu(p_parent), m_mainWidget(p_mainWidget)
{
    if (!m_mainWidget)
        return;
    // Needed before the loop, because the "Recently" row asks it for its menu.
    m_pages = new VyMainMenuPages(this, m_mainWidget);
    VyCommandManager *manager = m_mainWidget->commandManager();
    // The submenu opened last; it carries over from one row to the next and receives the InSubmenu
    // rows.
    VyMenu *submenu = nullptr;
    for (const Entry &entry : s_entries) {
        if (entry.place == Entry::Separator) {
            addSeparator();
            continue;
        }
        if (entry.place == Entry::TopSubmenu || entry.place == Entry::RecentlySubmenu) {
            auto *action = new QAction(loadIcon(QLatin1String(entry.icon)), trMenu(entry.text), this);
            if (entry.description)
                action->setWhatsThis(trMenu(entry.description));
            applyActionTooltipTable(action);
            if (entry.place == Entry::RecentlySubmenu) {
                // Set after the general tooltip call, so that this text is the one that remains.
                action->setToolTip(trMenu("Recently used documents"));
                submenu = m_pages->recentlyMenu();
                // Kept so that selectRecentlyPage can find the button of this action later.
                m_recentlyAction = action;
            } else {
                submenu = new VyMenu(this);
            }
            addMenuAction(action);
            // A new submenu is still empty when it is attached; the following rows fill it.
            action->setMenu(submenu);
            continue;
        }
        VyCommandAction *action =
                manager->createAction(entry.id, loadIcon(QLatin1String(entry.icon)), trMenu(entry.text), false, 0);
        // Rows with neither kind of shortcut, such as "Import DOCX", skip this block altogether.
        if (entry.standardKey != QKeySequence::UnknownKey || entry.shortcutText) {
            // A text wins over a standard key. It is translated first and then read in native
            // format, so a translation may use local key names: "Close" has UnknownKey and
            // "Ctrl+W" and takes the text. A standard key such as Save resolves to the binding of
            // the platform.
            action->setShortcut(entry.shortcutText
                                        ? QKeySequence::fromString(trMenu(entry.shortcutText), QKeySequence::NativeText)
                                        : QKeySequence(entry.standardKey));
            // Lets the keys work from whichever window of the application is active; the default
            // context would tie them to the window the action belongs to.
            action->setShortcutContext(Qt::ApplicationShortcut);
            action->setDispatchShortcut(true);
        }
        action->setWhatsThis(trMenu(entry.description));
        setActionTooltip(action);
        action->setQuickAccess(true, trMenu("File"), trMenu(entry.quickAccessText));
        if (entry.place == Entry::InSubmenu && submenu) {
            // addAction does not take ownership, so the action is also made a child of the submenu
            // and is deleted with it.
            submenu->addAction(action);
            action->setParent(submenu);
        } else {
            addMenuAction(action);
        }
    }
    // The document info menu has no row in the table; this call is the only place where the menu
    // is given it.
    setDefaultSubmenu(m_pages->documentInfoMenu());
}

VyMainMenu::~VyMainMenu() = default;

// Null if the menu was built without a main widget, so callers have to check the result.
VyMenu *VyMainMenu::recentlyMenu() const
{
    return m_pages ? m_pages->recentlyMenu() : nullptr;
}

VyMenu *VyMainMenu::documentInfoMenu() const
{
    return m_pages ? m_pages->documentInfoMenu() : nullptr;
}

// Selects the "Recently" button from code, as if to open that page. It does nothing if the
// constructor returned early and no such action exists.
void VyMainMenu::selectRecentlyPage()
{
    if (m_recentlyAction)
        selectButtonOfAction(m_recentlyAction);
}

// Link clicks are handled by the pages object; without one they are dropped.
void VyMainMenu::onSubmenuCustomLabelLinkActivated(const QString &p_linkUrl)
{
    if (m_pages)
        m_pages->onSubmenuCustomLabelLinkActivated(p_linkUrl);
}
