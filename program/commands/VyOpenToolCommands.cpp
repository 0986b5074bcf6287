/*
 * Opens the program's tools, dialogs and help page as commands. Each doExecute() starts with
 * beginBody(), which checks the record and context and supplies the host; it then passes the
 * host's dialog parent to a tool or lets the host show the dialog itself. The result reflects only
 * those checks: once they pass, Done is returned whatever the user does in the window.
 */
#include "VyOpenToolCommands.h"

#include "VyCommandId.h"
#include "VyCustomTitlebarWindow.h"
#include "VyPDFDigitalSignWidget.h"
#include "VyPDFFileSizeReducerWidget.h"
#include "VyPDFSplitterMergerWidget.h"
#include "VyProductLinks.h"
#include "VyUserPrompts.h"
#include "startup/VyAboutWidget.h"

#include <QDesktopServices>
#include <QUrl>

namespace R = VyCommandResultCode;

VyOpenPDFSplitMergeToolCommand::VyOpenPDFSplitMergeToolCommand(VyCommandContext *p_context)
    : VyAppCommand(VyCommandId::OpenPDFSplitMergeTool, p_context)
{ }

int VyOpenPDFSplitMergeToolCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    VyPDFSplitterMergerWidget::openModal(host->dialogParent());
    return R::Done;
}

VyOpenPDFFileSizeReduceToolCommand::VyOpenPDFFileSizeReduceToolCommand(VyCommandContext *p_context)
    : VyAppCommand(VyCommandId::OpenPDFFileSizeReduceTool, p_context)
{ }

int VyOpenPDFFileSizeReduceToolCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    VyPDFFileSizeReducerWidget::openModal(host->dialogParent());
    return R::Done;
}

// The mode serves twice: it shifts the command id, so mode 1 gives 1600 + 1 = 1601, and
// doExecute() passes it on unchanged to choose the kind of signing.
VyDigitalSignPDFCommand::VyDigitalSignPDFCommand(VyCommandContext *p_context, int p_mode)
    : VyAppCommand(VyCommandId::DigitalSignPDF + p_mode, p_context), m_mode(p_mode)
{ }

int VyDigitalSignPDFCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    VyPDFDigitalSignWidget::showModal(host->dialogParent(), m_mode);
    return R::Done;
}

VyOpenHelpWebsiteCommand::VyOpenHelpWebsiteCommand(VyCommandContext *p_context)
    : VyAppCommand(VyCommandId::OpenHelpWebsite, p_context)
{ }

QUrl VyOpenHelpWebsiteCommand::helpUrl()
{
    // Looked up on each call instead of being stored, so the address follows the language in force
    // at that moment. TolerantMode lets QUrl correct small mistakes such as unescaped spaces.
    return QUrl(VyProductLinks::instance().linksForCurrentLanguage().faqPage, QUrl::TolerantMode);
}

int VyOpenHelpWebsiteCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    // Without a web browser the desktop opens nothing: the user gets the
    // address to open elsewhere.
    const QUrl url = helpUrl();
    // A true result means only that the desktop accepted the request, not that the page has
    // loaded. The message is a substitute for the browser, so the command returns Done in both
    // cases.
    if (!QDesktopServices::openUrl(url))
        VyUserPrompts::message(host->dialogParent(), tr("Help"),
                               tr("No web browser could be opened to show the help.") + QLatin1Char('\n')
                                       + tr("The help is found at: %1").arg(url.toString()),
                               VyMessageBox::Ok, VyMessageBox::Information);
    return R::Done;
}

VyOpenAboutDialogCommand::VyOpenAboutDialogCommand(VyCommandContext *p_context)
    : VyAppCommand(VyCommandId::OpenAboutDialog, p_context)
{ }

int VyOpenAboutDialogCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    VyCustomTitlebarWindow *window = newModalToolWindow(host->dialogParent(), tr("About"));
    window->setCentralWidget(new VyAboutWidget);
    // The window is shown without waiting and centred afterwards; the command ends while it is
    // still open.
    window->show();
    centerOnScreen(window);
    return R::Done;
}

VyEditSettingsCommand::VyEditSettingsCommand(VyCommandContext *p_context)
    : VyAppCommand(VyCommandId::EditSettings, p_context)
{ }

int VyEditSettingsCommand::doExecute()
{
    Arguments *arguments = nullptr;
    VyAppCommandHost *host = nullptr;
    const int check = beginBody(arguments, host);
    if (check != R::Done)
        return check;
    // No dialog parent is passed here: the host runs the whole settings sequence, and this command
    // has nothing to apply afterwards.
    host->showSettingsDialog();
    return R::Done;
}
