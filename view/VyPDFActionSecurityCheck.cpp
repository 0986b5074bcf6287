#include "VyPDFActionSecurityCheck.h"

#include "VyPDFDocumentView.h"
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

int defaultPrompt(QWidget *parent, int, const QString &text, bool mayRemember)
{
    int buttons = VyMessageBox::Allow | VyMessageBox::Cancel;
    if (mayRemember)
        buttons |= VyMessageBox::AlwaysAllow;
    const int pressed = VyMessageBox::exec(parent ? parent->window() : nullptr, tr("Warning"), text, buttons,
                                           VyMessageBox::Warning);
    if (pressed == VyMessageBox::AlwaysAllow)
        return AllowForTarget;
    return pressed == VyMessageBox::Allow ? AllowOnce : Deny;
}

} // namespace

Prompt &prompt()
{
    static Prompt current = defaultPrompt;
    return current;
}

void resetPrompt()
{
    prompt() = defaultPrompt;
}

bool isWebAddress(const QString &uri)
{
    const QString scheme = QUrl(uri).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

QString questionText(int kind, const QString &detail)
{
    QString text = tr("An action was triggered by the current PDF document.") + QStringLiteral("\n\n");
    switch (kind) {
    case VYPDF_ACTION_GOTO:
        text += tr("This action will jump to a location in this document.");
        break;
    case VYPDF_ACTION_REMOTEGOTO:
        text += tr("This action will jump to a location in another PDF document:") + QStringLiteral("\n\n") + detail;
        break;
    case VYPDF_ACTION_URI: {
        const QString scheme = QUrl(detail).scheme();
        text += tr("This action will open the following website in your browser:") + QStringLiteral("\n\n") + detail
                + QStringLiteral("\n\n") + tr("Scheme: %1").arg(scheme.isEmpty() ? tr("(none)") : scheme);
        break;
    }
    case VYPDF_ACTION_LAUNCH:
        text += tr("This action will open/launch the following file:") + QStringLiteral("\n\n") + detail;
        break;
    case VYPDF_ACTION_NAMED:
        text += tr("This action will perform the following named application task:") + QStringLiteral("\n\n") + detail;
        break;
    case VYPDF_ACTION_RESETFORM:
        text += tr("This action will reset certain form field. Data may get lost.");
        break;
    default:
        break;
    }
    return text + QStringLiteral("\n\n") + tr("Do you want to allow the action to be executed?");
}

bool check(QWidget *parent, int kind, const QString &detail, VyPDFDocumentView *view)
{
    const char *key = settingsKey(kind);
    if (!key)
        return false;
    // Launching a file, or an address that is not a web or mail address,
    // is asked every time.
    const bool askAlways = kind == VYPDF_ACTION_LAUNCH || (kind == VYPDF_ACTION_URI && !isWebAddress(detail));
    if (view && !askAlways) {
        const int remembered = view->actionTargetDecision(kind, detail);
        if (remembered != 0)
            return remembered == 1;
    }
    const int configured = vySettingInt(QLatin1String(key));
    if (configured == 2)
        return false;
    if (configured == 1 && !askAlways)
        return true;
    const int answer = prompt()(parent, kind, questionText(kind, detail), !askAlways);
    if (answer == AllowForTarget && view && !askAlways)
        view->setActionTargetDecision(kind, detail, 1);
    return answer == AllowOnce || answer == AllowForTarget;
}

} // namespace VyPDFActionSecurityCheck
