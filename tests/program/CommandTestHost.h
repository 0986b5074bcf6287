/*
 * Lets application commands run without a real window. Commands reach TestHost through its base
 * interfaces; it changes its tab list and current view as asked, and notes calls that do nothing
 * else here, such as raising the window, in public fields that a test can read afterwards. The
 * views share the host's root command manager. Once a view is in the tab list the host owns it and
 * deletes it on closing or in the destructor.
 */
#pragma once

// A stand-in main widget for the application commands: it keeps its
// document views in one tab list and closes tabs like a document group does,
// last to first, through the tab-close prompt.

#include "commands/VyAppCommandHost.h"
#include "VyCommand.h"
#include "VyCommandManager.h"
#include "VyDocumentView.h"
#include "VyPDFDocument.h"
#include "VyTabClosePrompt.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

class TestDocumentView : public VyDocumentView
{
    Q_OBJECT
public:
    TestDocumentView(VyDocument *p_document, VyCommandManager *p_parentManager)
        : VyDocumentView(nullptr, p_document, p_parentManager)
    { }
    VyPDFDocument *pdf() const { return qobject_cast<VyPDFDocument *>(document()); }
    // The flags are ignored. The file name wins, then the document's own name; without a PDF
    // document the title is empty.
    QString title(bool, bool, bool) override
    {
        const QString path = pdf() ? pdf()->filePath() : QString();
        return path.isEmpty() ? (pdf() ? pdf()->name() : QString()) : QFileInfo(path).fileName();
    }
    void attach() override { ++attached; }
    void detach() override { ++detached; }
    int attached = 0;
    int detached = 0;
};

class TestHost : public VyCommandContext, public VyAppCommandHost
{
public:
    VyCommandManager root;
    QList<TestDocumentView *> tabs;
    // Does not own the view; closeDocuments() moves it on before that view is deleted.
    TestDocumentView *current = nullptr;
    QStringList history;
    QList<bool> raised;
    int tabTextUpdates = 0;
    int openedCalls = 0;
    QList<int> closeModes;
    QList<bool> closeWindowCalls;
    QList<QPair<VyDocumentView *, void *>> destinations;
    bool refuseAdding = false;

    // Runs before the members are destroyed, so root still exists while the views are deleted.
    ~TestHost() override { qDeleteAll(tabs); }

    // Sets up a tab directly: refuseAdding is not asked and openedCalls does not rise.
    TestDocumentView *addDocument(VyPDFDocument *p_document)
    {
        auto *view = new TestDocumentView(p_document, &root);
        tabs.append(view);
        current = view;
        return view;
    }

    QWidget *dialogParent() override { return nullptr; }
    VyDocumentView *currentDocumentView() override { return current; }
    // Leaves out p_except, so that a document does not count as a second copy of itself.
    bool isDocumentOpen(const QString &p_path, const VyDocument *p_except) override
    {
        for (TestDocumentView *view : tabs) {
            if (view->document() != p_except && view->pdf() && view->pdf()->refersToFile(p_path))
                return true;
        }
        return false;
    }
    VyDocumentView *findDocumentViewByPath(const QString &p_path) override
    {
        for (TestDocumentView *view : tabs) {
            if (view->pdf() && view->pdf()->refersToFile(p_path))
                return view;
        }
        return nullptr;
    }
    void setCurrentDocumentView(VyDocumentView *p_view) override { current = static_cast<TestDocumentView *>(p_view); }
    // The new view is not in tabs yet, so the host will not delete it until addDocumentView() has
    // accepted it.
    VyDocumentView *createDocumentView(VyPDFDocument *p_document) override
    {
        return new TestDocumentView(p_document, &root);
    }
    bool addDocumentView(VyDocumentView *p_view) override
    {
        // Refuses before anything changes, so tabs and current stay as they were and the host does
        // not take the view.
        if (refuseAdding)
            return false;
        tabs.append(static_cast<TestDocumentView *>(p_view));
        current = tabs.last();
        return true;
    }
    void documentOpened(VyDocumentView *) override { ++openedCalls; }
    void applyDestinationAction(VyDocumentView *p_view, void *p_action) override
    {
        destinations.append({p_view, p_action});
    }
    void clearViewSelections(VyDocumentView *) override { }
    void raiseMainWindow(bool p_force) override { raised.append(p_force); }
    void updateDocumentTabTexts() override { ++tabTextUpdates; }
    void closeDocuments(int p_mode) override
    {
        closeModes.append(p_mode);
        // Going from the end, removing tab i does not shift the tabs still to be visited.
        for (int i = tabs.size() - 1; i >= 0; --i) {
            TestDocumentView *view = tabs.at(i);
            if ((p_mode == 0 && view != current) || (p_mode == 2 && view == current))
                continue;
            const VyTabCloseDecision decision = VyTabClosePrompt::beforeTabClose(nullptr, &root, view, true);
            if (decision.canCloseThisTab) {
                tabs.removeAt(i);
                if (current == view)
                    current = tabs.isEmpty() ? nullptr : tabs.last();
                delete view;
            }
            // Ends the round at once; tabs closed before this one stay closed.
            if (!decision.canContinueCloseOtherTabs)
                break;
        }
    }
    // Mode 1 filters out no tab, so each is offered for closing until the prompt ends the round.
    void closeMainWindow(bool p_quitting) override
    {
        closeWindowCalls.append(p_quitting);
        closeDocuments(1);
    }
    void addToDocumentHistory(const QString &p_path) override { history.append(p_path); }
};
