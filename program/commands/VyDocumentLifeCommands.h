#pragma once

#include "VyAppCommandHost.h"

#include <QSizeF>
#include <QString>

#include <functional>

class QWidget;

// Commands 0 (a new A4 document of one page) and 1 (ask for its name, page
// size and page count first), run in the main widget.
// Commands 10 and 11: a new document from images and scans, through the
// images-and-scans dialog (11 starts a scan as soon as it shows); the
// document opens in a new tab.
class VyNewDocumentFromImagesCommand : public VyAppCommand
{
    Q_OBJECT

public:
    VyNewDocumentFromImagesCommand(VyCommandContext *p_context, bool p_scan);

protected:
    int doExecute() override;

private:
    bool m_scan;
};

class VyNewEmptyDocumentCommand : public VyAppCommand
{
    Q_OBJECT

public:
    class Arguments : public VyCommandArguments
    {
    public:
        // Points; replaces the default A4 size when valid.
        QSizeF pageSize;
    };

    // The answer of the new-pages dialog in its create mode.
    struct PagesDialogAnswer
    {
        bool accepted = false;
        QString name;
        QSizeF pageSize;
        int pageCount = 0;
    };
    // Shows the new-pages dialog (the program sets the page panels' dialog
    // once they exist; tests set their own); without one, command 1 has
    // nothing to ask with and fails.
    using PagesDialog = std::function<PagesDialogAnswer(QWidget *p_parent, const QString &p_name,
                                                        const QSizeF &p_pageSize, int p_pageCount)>;
    static void setPagesDialog(const PagesDialog &p_dialog);

    VyNewEmptyDocumentCommand(VyCommandContext *p_context, bool p_ask);

    bool mode() const { return m_mode; }

protected:
    int doExecute() override;

private:
    const bool m_mode;
};

// Commands 300 (close the active tab), 301 (all tabs) and 302 (all tabs but
// the active one) of the active document group.
class VyCloseDocumentsCommand : public VyAppCommand
{
    Q_OBJECT

public:
    VyCloseDocumentsCommand(VyCommandContext *p_context, int p_mode);

    int mode() const { return m_mode; }

protected:
    int doExecute() override;

private:
    const int m_mode;
};

// Command 600: closes the main window, which offers every modified
// document for saving first; cancelling that keeps the program running.
class VyQuitCommand : public VyAppCommand
{
    Q_OBJECT

public:
    explicit VyQuitCommand(VyCommandContext *p_context);

protected:
    int doExecute() override;
};
