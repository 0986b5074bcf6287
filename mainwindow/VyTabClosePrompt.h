#pragma once

#include <QList>

class QWidget;
class VyCommandManager;
class VyDocumentView;

// The answers to "may this tab close?" asked by a document group before it
// closes a tab.
struct VyTabCloseDecision
{
    bool canCloseThisTab = true;
    bool canContinueCloseOtherTabs = true;
};

// What happens before a document tab closes for good: the view is detached
// and, for a modified PDF document, the user is asked whether to save it.
// Yes saves through command 204 (206 for a document whose file is held open
// directly, which can only be saved under another name) of p_rootManager;
// the tab closes only when the document was really saved. No closes it
// without saving; Cancel keeps it and stops closing further tabs.
namespace VyTabClosePrompt {

VyTabCloseDecision beforeTabClose(QWidget *p_dialogParent, VyCommandManager *p_rootManager, VyDocumentView *p_view,
                                  bool p_isTabViewDeleted);

// What happens before several tabs close at once (closing the window, "Close
// all tabs"): every view of p_views is detached and every modified document
// is asked about, in turn, before any tab goes. True when all may close
// (saved, or answered No); Cancel, or a save that did not happen, attaches
// every view again and returns false, and no tab closes.
bool askBeforeClosing(QWidget *p_dialogParent, VyCommandManager *p_rootManager, const QList<VyDocumentView *> &p_views);

} // namespace VyTabClosePrompt
