#pragma once

#include <QString>

class QWidget;
class VyPDFDocumentView;

// The user's answer to a permission question.
struct VyPDFSecurityAnswer
{
    bool allow = false;
    // 0: not remembered; 1: until the document is closed; 2: for good.
    int remember = 0;
    // For good only: the answer holds for every kind of action.
    bool forAllKinds = false;
};

// The questions themselves. The view asks through the installed prompts
// (the forms library installs its prompt forms at start-up); without any,
// a message box asks.
class VyPDFSecurityPrompts
{
public:
    virtual ~VyPDFSecurityPrompts() = default;
    // The question before an action: the kind's description with its
    // target. mayRememberAllow is false for actions asked every time (an
    // allow is not kept for them). False when the question was cancelled.
    virtual bool askAction(QWidget *p_parent, int p_kind, const QString &p_description, bool p_mayRememberAllow,
                           VyPDFSecurityAnswer &p_answer) = 0;
    // The question before a document's script runs.
    virtual bool askJavaScript(QWidget *p_parent, VyPDFSecurityAnswer &p_answer) = 0;
};

// Asks before a document's action leaves the reader's control, and before
// its scripts run. Kinds are the engine's action kinds (VYPDF_ACTION_GOTO to
// VYPDF_ACTION_RESETFORM).
//
// Documents cannot be trusted: an answer is remembered per target (the file
// or address) for the open document, never per kind of action; launching a
// file, or an address that is not http, https or mailto, is asked every
// time and never allowed for good; every question shows the scheme and the
// full address or path.
namespace VyPDFActionSecurityCheck {

// The prompts in use (null: the message box); the caller keeps ownership.
void setPrompts(VyPDFSecurityPrompts *p_prompts);
VyPDFSecurityPrompts *prompts();

// The description of an action of the kind with its detail (path, address
// or task name).
QString descriptionText(int kind, const QString &detail);
// Whether an address may be opened without asking each time.
bool isWebAddress(const QString &uri);

// Whether the action may run: never when the kind's setting says "Never
// allow"; else the view's remembered answer for the target, the kind's
// setting, else the question.
bool check(QWidget *parent, int kind, const QString &detail, VyPDFDocumentView *view);
// Whether the document's scripts may run: never when "security/javascript"
// says "Never allow"; else the view's remembered answer, the setting, else
// the question.
bool checkJavaScript(QWidget *parent, VyPDFDocumentView *view);

} // namespace VyPDFActionSecurityCheck
