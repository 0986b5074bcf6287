#pragma once

#include "VyAppCommandHost.h"

class QUrl;

// The application commands that open a tool, a dialog or the help page over
// the main window. Each refuses an argument record of another type
// (WrongArguments) and a context that is not the main widget
// (WrongContext), and otherwise returns Done.

// Command 1200: the split and merge tool; returns when it has closed.
class VyOpenPDFSplitMergeToolCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    explicit VyOpenPDFSplitMergeToolCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

// Commands 1600 (with a certificate) and 1601 (with a time stamp): the
// dialog that signs a PDF file digitally (VyPDFDigitalSignWidget, mode 0 or
// 1); returns when it has closed. No open document changes.
class VyDigitalSignPDFCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    VyDigitalSignPDFCommand(VyCommandContext *p_context, int p_mode);

protected:
    int doExecute() override;

private:
    int m_mode;
};

// Command 1300: the file size reducer; returns when it has closed.
class VyOpenPDFFileSizeReduceToolCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    explicit VyOpenPDFFileSizeReduceToolCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

// Command 900: the help page of the current language in the desktop's web
// browser; when no browser can be started, a message gives the address.
class VyOpenHelpWebsiteCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    explicit VyOpenHelpWebsiteCommand(VyCommandContext *p_context);

    // The page it opens.
    static QUrl helpUrl();

protected:
    int doExecute() override;
};

// Command 1000: shows the about window (application-modal, deleted when
// closed) and returns at once.
class VyOpenAboutDialogCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    explicit VyOpenAboutDialogCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};

// Command 500: the settings dialog (application-modal); returns when it has
// closed and the open views have read their settings again.
class VyEditSettingsCommand : public VyAppCommand
{
    Q_OBJECT

public:
    struct Arguments : VyCommandArguments
    {
    };

    explicit VyEditSettingsCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};
