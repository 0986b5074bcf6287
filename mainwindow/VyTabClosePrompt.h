#pragma once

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

} // namespace VyTabClosePrompt
