/*
 * Decides whether an action or a script of a PDF document may run. A refusal in the settings is
 * looked at first, then the answer the view kept for the open document, then an allowance in the
 * settings; only if none of these settles it is the user asked. The question goes through a
 * replaceable prompts object, and its answer is used once, kept in the view or written to the
 * settings. In settings and view alike, 1 allows and 2 refuses.
 */
#include "VyPDFActionSecurityCheck.h"

#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFViewEnv.h"

#include "VyMessageBox.h"
#include "VySettings.h"

#include <QCoreApplication>
#include <QUrl>

#include <vypdf_nav.h>

namespace VyPDFActionSecurityCheck {

namespace {

const char *const Context = "VyPDFActionSecurityCheck";

QString tr(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// The kinds that an answer for all kinds is spread over. Each needs a key in settingsKey(),
// because the loop in check() passes the result on without a null test.
const int ActionKinds[] = {VYPDF_ACTION_URI,  VYPDF_ACTION_LAUNCH,     VYPDF_ACTION_NAMED,
                           VYPDF_ACTION_GOTO, VYPDF_ACTION_REMOTEGOTO, VYPDF_ACTION_RESETFORM};

// Null for an unknown kind, which check() turns into a refusal before it reads any setting.
const char *settingsKey(int kind)
{
    switch (kind) {
    case VYPDF_ACTION_GOTO:
        return "security/goto_action";
    case VYPDF_ACTION_REMOTEGOTO:
        return "security/remote_goto_action";
    case VYPDF_ACTION_URI:
        return "security/uri_action";
    case VYPDF_ACTION_LAUNCH:
        return "security/launch_action";
    case VYPDF_ACTION_NAMED:
        return "security/named_action";
    case VYPDF_ACTION_RESETFORM:
        return "security/reset_form_action";
    default:
        return nullptr;
    }
}

const char *const JavaScriptKey = "security/javascript";

// The question as a message box: Allow, Always allow (while the document
// is open) or Cancel.
class MessageBoxPrompts : public VyPDFSecurityPrompts
{
public:
    bool askAction(QWidget *p_parent, int, const QString &p_description, bool p_mayRememberAllow,
                   VyPDFSecurityAnswer &p_answer) override
    {
        return ask(p_parent,
                   tr("An action was triggered by the current PDF document.") + QStringLiteral("\n\n") + p_description
                           + QStringLiteral("\n\n") + tr("Do you want to allow the action to be executed?"),
                   p_mayRememberAllow, p_answer);
    }
    bool askJavaScript(QWidget *p_parent, VyPDFSecurityAnswer &p_answer) override
    {
        return ask(p_parent,
                   tr("JavaScript is about to be executed for the current PDF document.") + QStringLiteral("\n\n")
                           + tr("Do you want to allow the script execution?"),
                   true, p_answer);
    }

private:
    // The answer is filled in only when an allowing button was pressed. This box never reports a
    // remembered refusal, and it remembers at most until the document is closed: Always allow
    // gives remember 1, Allow gives 0.
    static bool ask(QWidget *p_parent, const QString &p_text, bool p_mayRemember, VyPDFSecurityAnswer &p_answer)
    {
        int buttons = VyMessageBox::Allow | VyMessageBox::Cancel;
        if (p_mayRemember)
            buttons |= VyMessageBox::AlwaysAllow;
        const int pressed = VyMessageBox::exec(p_parent ? p_parent->window() : nullptr, tr("Warning"), p_text, buttons,
                                               VyMessageBox::Warning);
        // Cancel and any other result end as a cancelled question, with p_answer left at its
        // defaults.
        if (pressed != VyMessageBox::Allow && pressed != VyMessageBox::AlwaysAllow)
            return false;
        p_answer.allow = true;
        p_answer.remember = pressed == VyMessageBox::AlwaysAllow ? 1 : 0;
        return true;
    }
};

// Hands out a reference to the static pointer, so that setPrompts() can assign through it; null
// until prompts are installed.
VyPDFSecurityPrompts *&installed()
{
    static VyPDFSecurityPrompts *current = nullptr;
    return current;
}

// Asks through the prompts in use while rendering and the engine's pump
// wait; false when cancelled.
template<typename F>
bool ask(F &&question)
{
    static MessageBoxPrompts messageBox;
    // Both blockers are locals, so they last until the question has returned and are then
    // destroyed in reverse order.
    VyPDFRenderBlocker renderBlocker;
    VyPDFPlatformPumpBlocker pumpBlocker;
    // Looked up for each question, so newly installed prompts take effect with the next one.
    VyPDFSecurityPrompts *p = installed() ? installed() : &messageBox;
    return question(p);
}

void writeSetting(const char *key, int value)
{
    // Without a settings object the answer is not stored, but it still holds for the current call.
    if (VySettings *settings = vyAppSettings())
        settings->setValue(QLatin1String(key), value);
}

} // namespace

void setPrompts(VyPDFSecurityPrompts *p_prompts)
{
    installed() = p_prompts;
}

VyPDFSecurityPrompts *prompts()
{
    return installed();
}

// Only the scheme decides. An address without one, such as "page.html", does not count as a web
// address, so check() does not accept a stored allowance for it.
bool isWebAddress(const QString &uri)
{
    const QString scheme = QUrl(uri).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

QString descriptionText(int kind, const QString &detail)
{
    switch (kind) {
    case VYPDF_ACTION_GOTO:
        return tr("This action will jump to a location in this document.");
    case VYPDF_ACTION_REMOTEGOTO:
        return tr("This action will jump to a location in another PDF document:") + QStringLiteral("\n\n") + detail;
    case VYPDF_ACTION_URI: {
        const QString scheme = QUrl(detail).scheme();
        return tr("This action will open the following website in your browser:") + QStringLiteral("\n\n") + detail
               + QStringLiteral("\n\n") + tr("Scheme: %1").arg(scheme.isEmpty() ? tr("(none)") : scheme);
    }
    case VYPDF_ACTION_LAUNCH:
        return tr("This action will open/launch the following file:") + QStringLiteral("\n\n") + detail;
    case VYPDF_ACTION_NAMED:
        return tr("This action will perform the following named application task:") + QStringLiteral("\n\n") + detail;
    case VYPDF_ACTION_RESETFORM:
        return tr("This action will reset certain form field. Data may get lost.");
    default:
        return QString();
    }
}

bool check(QWidget *parent, int kind, const QString &detail, VyPDFDocumentView *view)
{
    const char *key = settingsKey(kind);
    // An unknown kind is refused without a question.
    if (!key)
        return false;
    // Launching a file, or an address that is not a web or mail address,
    // is asked every time: only refusals of them are kept.
    const bool askAlways = kind == VYPDF_ACTION_LAUNCH || (kind == VYPDF_ACTION_URI && !isWebAddress(detail));
    // "Never allow" in the settings wins over an answer kept for the open
    // document, so that a stricter setting acts at once.
    const int configured = vySettingInt(QLatin1String(key));
    if (configured == 2)
        return false;
    // Without a view there is no kept answer, which 0 stands for.
    const int remembered = view ? view->actionTargetDecision(kind, detail) : 0;
    // A kept refusal always holds, while a kept allowance counts only for actions that need not be
    // asked every time. For a launch, 2 returns false here but 1 goes on to the question.
    if (remembered == 2 || (remembered == 1 && !askAlways))
        return remembered == 1;
    if (configured == 1 && !askAlways)
        return true;
    VyPDFSecurityAnswer answer;
    // Cancelling refuses this one time and stores nothing, so the next trigger asks again.
    if (!ask([&](VyPDFSecurityPrompts *p) {
            return p->askAction(parent, kind, descriptionText(kind, detail), !askAlways, answer);
        }))
        return false;
    const int value = answer.allow ? 1 : 2;
    // Returns before the storing steps, so an allowance for these actions is used once whatever
    // the prompts put in remember. A refusal goes on and can be kept.
    if (answer.allow && askAlways)
        return true;
    // Kept under both kind and detail: another address or path gets its own question.
    if (answer.remember == 1 && view)
        view->setActionTargetDecision(kind, detail, value);
    if (answer.remember == 2) {
        // Allowing a web address for good and for all kinds writes 1 to five keys and leaves the
        // launch key as it was; refusing in the same way writes 2 to all six.
        for (int k : ActionKinds) {
            // Launching files is never allowed for good.
            if ((k == kind || answer.forAllKinds) && !(answer.allow && k == VYPDF_ACTION_LAUNCH))
                writeSetting(settingsKey(k), value);
        }
    }
    return answer.allow;
}

bool checkJavaScript(QWidget *parent, VyPDFDocumentView *view)
{
    const int configured = vySettingInt(QLatin1String(JavaScriptKey));
    if (configured == 2)
        return false;
    const int remembered = view ? view->javaScriptSecurityDecision() : 0;
    // Scripts have no case that is asked every time, so a kept answer settles the matter either
    // way.
    if (remembered != 0)
        return remembered == 1;
    if (configured == 1)
        return true;
    VyPDFSecurityAnswer answer;
    if (!ask([&](VyPDFSecurityPrompts *p) { return p->askJavaScript(parent, answer); }))
        return false;
    const int value = answer.allow ? 1 : 2;
    // The answer is kept for the document as a whole, with no target. With remember 0, or 1
    // without a view, it applies to this call only.
    if (answer.remember == 1 && view)
        view->setJavaScriptSecurityDecision(value);
    else if (answer.remember == 2)
        writeSetting(JavaScriptKey, value);
    return answer.allow;
}

} // namespace VyPDFActionSecurityCheck
