#pragma once

#include <QString>

#include <functional>

class QWidget;
class VyPDFDocumentView;

// Asks before a document's action leaves the reader's control. Kinds are the
// engine's action kinds (VYPDF_ACTION_GOTO to VYPDF_ACTION_RESETFORM).
//
// Documents cannot be trusted: an answer is remembered per target (the file
// or address) for the open document, never per kind of action; launching a
// file is never allowed for good, and only http, https and mailto addresses
// may be; every question shows the scheme and the full address or path.
namespace VyPDFActionSecurityCheck {

enum Answer { Deny = 0, AllowOnce = 1, AllowForTarget = 2 };

// Shows the question; mayRemember tells whether "Always allow" is offered.
using Prompt = std::function<int(QWidget *parent, int kind, const QString &text, bool mayRemember)>;

// The prompt in use; replace it to answer without a user.
Prompt &prompt();
void resetPrompt();

// The question's text for the kind and its detail.
QString questionText(int kind, const QString &detail);
// Whether an address may be opened without asking each time.
bool isWebAddress(const QString &uri);

bool check(QWidget *parent, int kind, const QString &detail, VyPDFDocumentView *view);

} // namespace VyPDFActionSecurityCheck
