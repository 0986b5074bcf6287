#pragma once

#include "VyCommand.h"

#include <QString>

class QWidget;
class VyCommandContext;
class VyDocument;
class VyDocumentView;
class VyPDFDocument;

// What the application commands need of the main widget they run in: its
// document views, its window, its tab closing, the magnifier and the main
// search field. The
// commands reach it through forContext(), so that they work on any context
// that offers these services (tests run them on a context of their own).
class VyAppCommandHost
{
public:
    virtual ~VyAppCommandHost();

    // The window dialogs and messages are shown over.
    virtual QWidget *dialogParent() = 0;
    virtual VyDocumentView *currentDocumentView() = 0;
    // True when a document other than p_except shows the file p_path.
    virtual bool isDocumentOpen(const QString &p_path, const VyDocument *p_except) = 0;
    virtual VyDocumentView *findDocumentViewByPath(const QString &p_path) = 0;
    // Makes the view current in every document group.
    virtual void setCurrentDocumentView(VyDocumentView *p_view) = 0;
    // A new PDF document view of p_document, without parent, under the main
    // command manager; it owns the document.
    virtual VyDocumentView *createDocumentView(VyPDFDocument *p_document) = 0;
    // Adds the view as a tab; false when it was not added (the caller keeps it).
    virtual bool addDocumentView(VyDocumentView *p_view) = 0;
    // Called once after a view was added for a newly opened or created document.
    virtual void documentOpened(VyDocumentView *p_view) = 0;
    // Applies an engine go-to action to the view's current single view.
    virtual void applyDestinationAction(VyDocumentView *p_view, void *p_action) = 0;
    // Clears the view's selections and repaints it before its document is saved or printed.
    virtual void clearViewSelections(VyDocumentView *p_view) = 0;
    virtual void raiseMainWindow(bool p_force) = 0;
    virtual void updateDocumentTabTexts() = 0;
    // 0 the active tab, 1 all tabs, 2 all tabs but the active one.
    virtual void closeDocuments(int p_mode) = 0;
    virtual void closeMainWindow(bool p_quitting) = 0;
    virtual void addToDocumentHistory(const QString &p_path) = 0;

    // The floating magnifier window, null while none is open; showing it
    // opens one, hiding it closes it. Without a magnifier nothing happens.
    virtual QWidget *magnifyWindow();
    virtual void setMagnifyWindowVisible(bool p_visible);
    // The ribbon's main search field: its text (empty without one), focusing
    // it with its text selected, and clearing and focusing it.
    virtual QString mainSearchText();
    virtual void focusMainSearch();
    virtual void clearAndFocusMainSearch();
    // The settings dialog, modal; the open views read their settings again
    // once it has closed. Nothing without a settings dialog.
    virtual void showSettingsDialog();

    // The host of a command context: the context itself when it is a host,
    // the main widget's host when it is a VyMainWidget, else null.
    static VyAppCommandHost *forContext(VyCommandContext *p_context);
};

// Base of the commands that run against a VyAppCommandHost.
class VyAppCommand : public VyCommand
{
public:
    using VyCommand::VyCommand;

protected:
    // The checks every body starts with: WrongArguments for a record that is
    // not an A, WrongContext without a host; Done otherwise. A command
    // without a record of its own passes NoArguments.
    struct NoArguments : VyCommandArguments
    {
    };
    // Opens a new document in a tab of the host: Done, or Failed with the
    // document deleted (with p_refusedText shown when the host refuses the
    // view and the text is not empty).
    static int openInNewTab(VyAppCommandHost *p_host, VyPDFDocument *p_document,
                            const QString &p_refusedText = QString());
    template<class A>
    int beginBody(A *&p_arguments, VyAppCommandHost *&p_host) const
    {
        p_host = nullptr;
        if (!argumentsAs(p_arguments))
            return VyCommandResultCode::WrongArguments;
        p_host = VyAppCommandHost::forContext(context());
        return p_host ? VyCommandResultCode::Done : VyCommandResultCode::WrongContext;
    }
};
