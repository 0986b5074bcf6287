// The script runner: starting MuPDF's script state with the prelude, runs
// with their time limit, field events, the calculation pass, format
// scripts, and the host calls scripts make (document events).
#include "js/runtime.h"

#include "core/scoped.h"
#include "core/strings.h"
#include "formfill/actions.h"
#include "formfill/filler.h"
#include "forms/field_model.h"
#include "forms/fill_ap.h"
#include "forms/form_handle.h"
#include "js/hooks.h"
#include "js/instrument.h"
#include "js/native_limit.h"
#include "js/prelude.h"
#include "js/timers.h"
#include "formfill/submission.h"

extern "C" {
#include <mupdf/pdf.h>
}

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <unordered_map>

// Runs the document's scripts under one time limit per outermost run and carries their effects
// back to the form. runScript rewrites the code, gets the script state from started, arms the
// limit and publishes its Run in tRun; until it ends, MuPDF's callbacks and wrapped calls find the
// run there, and nested scripts share its deadline. onDocumentEvent passes script requests to the
// host, with hostCall serving the prelude's own. Field changes gather in the run, and followUp
// redraws and recalculates once tRun is cleared. A Session outlasts its runs and keeps the stop
// after a timeout.
extern "C" void __real_pdf_js_execute(pdf_js *js, const char *name, const char *code, char **result);

namespace vy {
namespace js {

using Clock = std::chrono::steady_clock;
using forms::Node;

// State of one form's scripts across runs, made on first use by session and dropped by endSession;
// a new one starts with scripts on again.
struct Session
{
    bool stopped = false; // a run hit the time limit: no more scripts
    bool calculating = false;
    // The look and calculation after a run that set fields is under way:
    // runs inside it start no more of their own.
    bool followingUp = false;
};

namespace {

// One run of scripts started by the runner (nested scripts join it).
struct Run
{
    FPDF_FORMHANDLE form = nullptr;
    const Pdf *pdf = nullptr;
    pdf_js *js = nullptr;
    Clock::time_point start;
    Clock::duration paused {};
    int dialogs = 0;
    std::vector<pdf_obj *> changed;
    // How many of the changes a calculation inside the run (calculateNow)
    // has already taken in.
    size_t calculated = 0;
};

// The outermost run on this thread, or null. The Run lives on runScript's stack, so the pointer
// must be cleared before that frame ends, also when an exception leaves it.
thread_local Run *tRun = nullptr;
int gRunLimitMs = kRunLimitMs;
thread_local bool tHideDocumentScripts = false;

// The prelude's token of each script state.
std::map<pdf_js *, std::string> &tokens()
{
    static std::map<pdf_js *, std::string> map;
    return map;
}

// Must stay word for word the text the prelude throws: runScript looks for it in the script's
// outcome to recognise a timeout.
const char *const kTimeLimitMessage = "The script ran longer than the time limit and was stopped.";

Session &session(FPDF_FORMHANDLE form)
{
    if (!form->scripts)
        form->scripts = std::make_shared<Session>();
    return *form->scripts;
}

std::string newToken()
{
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char buf[12];
        std::snprintf(buf, sizeof buf, "%08x", unsigned(device()));
        token += buf;
    }
    return token;
}

// Runs host code in the script state (not rewritten, not gated); the
// result as the script engine prints it.
std::string hostExecute(fz_context *ctx, pdf_js *js, const std::string &code)
{
    // result stays null when the call yields nothing, which gives an empty string. The text is
    // copied before fz_free, because the buffer comes from MuPDF's allocator.
    char *result = nullptr;
    guarded(ctx, [&] { __real_pdf_js_execute(js, "host", code.c_str(), &result); });
    std::string out = result ? result : "";
    fz_free(ctx, result);
    return out;
}

// Sets the script-side deadline ms from now. A value of 0 instead marks the time as used up, so
// the next check in the running script throws. The state must already have its token in tokens,
// since the prelude ignores a call with another one.
void arm(fz_context *ctx, pdf_js *js, long ms)
{
    hostExecute(ctx, js, "__vy_arm__(" + quoted(tokens()[js]) + "," + std::to_string(ms) + ")");
}

// Borrows the string's own bytes, so w must outlive the host call; that is why callers keep the
// converted texts in named locals.
FPDF_WIDESTRING wideArg(const std::string &w)
{
    return reinterpret_cast<FPDF_WIDESTRING>(w.data());
}

IPDF_JSPLATFORM *platform(FPDF_FORMHANDLE form)
{
    return form && form->info ? form->info->m_pJsPlatform : nullptr;
}

// A dialog of the host: its time does not count; past the allowed number
// the run ends.
template<typename F>
bool dialog(Run &run, F &&show)
{
    // Counts before comparing: with a limit of 3 the third dialog is still shown and the fourth is
    // refused. Arming with 0 makes the script's next check throw.
    if (++run.dialogs > kRunDialogs) {
        arm(run.pdf->ctx(), run.js, 0);
        return false;
    }
    const Clock::time_point before = Clock::now();
    show();
    const Clock::duration spent = Clock::now() - before;
    run.paused += spent;
    // Three clocks have to move together: paused for the verdict after the run, the native
    // deadline for regular expressions, and the prelude's deadline for the check. Leaving one out
    // would charge the user's reading time to the script.
    extendNativeLimit(spent);
    const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
    hostExecute(run.pdf->ctx(), run.js, "__vy_extend__(" + quoted(tokens()[run.js]) + "," + std::to_string(ms) + ")");
    return true;
}

// Asks the prelude for argument i of the host call in progress, counted from 0 after the call's
// name. Missing, undefined and null arguments come back as empty text.
std::string argument(Run &run, int i)
{
    std::string text;
    unquoted(hostExecute(run.pdf->ctx(), run.js, "__vy_arg__(" + std::to_string(i) + ")"), text);
    return text;
}

// literal is put into script source as it stands, so text has to go through quoted first; numbers
// can go in plain. With no answer, the prelude's call returns null.
void answer(Run &run, const std::string &literal)
{
    hostExecute(run.pdf->ctx(), run.js, "__vy_ret__(" + literal + ")");
}

// The "vy:" menu items of the prelude.
void hostCall(Run &run, const std::string &name)
{
    FPDF_FORMHANDLE form = run.form;
    IPDF_JSPLATFORM *p = platform(form);
    const Pdf &pdf = *run.pdf;
    // Comes before the platform test because it needs no host callback: eval and Function rely on
    // it. A script that cannot be rewritten gets no answer, and the prelude turns that null into
    // an error.
    if (name == "instrument") {
        std::string code, error;
        if (instrumentScript(argument(run, 0), code, error))
            answer(run, quoted(code));
    } else if (!p) {
        return;
    } else if (name == "beep") {
        if (p->app_beep)
            p->app_beep(p, std::atoi(argument(run, 0).c_str()));
    } else if (name == "response") {
        if (!p->app_response)
            return;
        const std::string question = utf8ToWideString(argument(run, 0)), title = utf8ToWideString(argument(run, 1)),
                          preset = utf8ToWideString(argument(run, 2)), label = utf8ToWideString(argument(run, 4));
        const bool password = argument(run, 3) == "1";
        std::string buffer(8192, '\0');
        int length = -1;
        if (!dialog(run, [&] {
                length = p->app_response(p, wideArg(question), wideArg(title), wideArg(preset), wideArg(label),
                                         password, &buffer[0], int(buffer.size()));
            }))
            return;
        // The length counts bytes of UTF-16 text and is capped at the buffer: a host reporting
        // 10000 has 8192 read.
        if (length >= 0)
            answer(run, quoted(utf16leToUtf8(buffer.data(), size_t(std::min<int>(length, int(buffer.size()))))));
    } else if (name == "submit") {
        formfill::submit(form, pdf, argument(run, 0), formfill::formatNamed(argument(run, 1)),
                         formfill::formFields(pdf));
    } else if (name == "mailForm") {
        formfill::mailForm(form, pdf, argument(run, 0) == "1", argument(run, 1), argument(run, 2), argument(run, 3),
                           argument(run, 4), argument(run, 5));
    } else if (name == "setTimer") {
        const int id = startTimer(form, argument(run, 0), std::strtod(argument(run, 1).c_str(), nullptr),
                                  argument(run, 2) == "1");
        answer(run, std::to_string(id));
    } else if (name == "clearTimer") {
        stopTimer(form, std::atoi(argument(run, 0).c_str()));
    } else if (name == "browse") {
        // Only a text field that selects a file may ask for one; the user
        // chooses it in the host's dialog.
        if (!p->Field_browse)
            return;
        const std::string fieldName = argument(run, 0);
        bool fileSelect = false;
        for (const formfill::FormField &f : formfill::formFields(pdf))
            if (f.name == fieldName)
                fileSelect = forms::fieldKind(pdf, f.field.dict) == VyPDFFieldType_TextField
                             && (forms::fieldFlags(pdf, f.field.dict) & forms::FlagFileSelect);
        if (!fileSelect)
            return;
        std::string path(size_t(1) << 16, '\0');
        int length = 0;
        if (!dialog(run, [&] { length = p->Field_browse(p, &path[0], int(path.size())); }))
            return;
        if (length <= 0 || size_t(length) > path.size())
            return;
        // Cuts at the first zero byte, so a length that counts a terminator does no harm: 4 for
        // abc and its zero gives abc.
        path.resize(strnlen(path.data(), size_t(length)));
        answer(run, quoted(path));
    } else if (name == "pageNum") {
        int index = 0;
        if (form->info->version >= 2 && form->info->FFI_GetCurrentPageIndex)
            index = form->info->FFI_GetCurrentPageIndex(form->info, form->document);
        answer(run, std::to_string(index));
    } else if (name == "setPageNum") {
        const int index = std::atoi(argument(run, 0).c_str());
        int count = 0;
        guarded(pdf.ctx(), [&] { count = pdf_count_pages(pdf.ctx(), pdf.doc()); });
        if (p->Doc_gotoPage && index >= 0 && index < count)
            p->Doc_gotoPage(p, index);
    } else if (name == "path") {
        if (!p->Doc_getFilePath)
            return;
        // Two calls: the first, without a buffer, asks for the size, the second fills it. Sizes of
        // 0 or less and above 65536 leave the script without a path.
        const int needed = p->Doc_getFilePath(p, nullptr, 0);
        if (needed <= 0 || needed > (1 << 16))
            return;
        std::string path(size_t(needed), '\0');
        p->Doc_getFilePath(p, &path[0], needed);
        path.resize(strnlen(path.data(), path.size()));
        // The file name only: scripts learn nothing of the folders.
        const size_t slash = path.find_last_of("/\\");
        answer(run, quoted(slash == std::string::npos ? path : path.substr(slash + 1)));
    }
}

// Takes the text before the first colon in lower case, so MAILTO:x passes and file:x does not. The
// cast matters because tolower is undefined for negative char values.
bool webOrMail(const std::string &url)
{
    std::string scheme;
    for (char c : url) {
        if (c == ':')
            break;
        scheme += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

void onDocumentEvent(fz_context *ctx, pdf_document *, pdf_doc_event *evt, void *) noexcept
{
    Run *run = tRun;
    if (!run || !evt)
        return;
    // MuPDF's C frames call this, so an exception must not leave it; noexcept would end the
    // process if one did.
    try {
        // A match the limit stopped ends the run: the script's check fails
        // from now on, and it reaches the host no more.
        if (nativeWorkStopped()) {
            arm(ctx, run->js, 0);
            return;
        }
        IPDF_JSPLATFORM *p = platform(run->form);
        FPDF_FORMFILLINFO *info = run->form->info;
        switch (evt->type) {
        case PDF_DOCUMENT_EVENT_ALERT: {
            pdf_alert_event *alert = pdf_access_alert_event(ctx, evt);
            if (!p || !p->app_alert || !alert)
                return;
            const std::string message = utf8ToWideString(alert->message ? alert->message : ""),
                              title = utf8ToWideString(alert->title ? alert->title : "");
            dialog(*run, [&] {
                alert->button_pressed =
                        p->app_alert(p, wideArg(message), wideArg(title), alert->button_group_type, alert->icon_type);
            });
            break;
        }
        case PDF_DOCUMENT_EVENT_PRINT:
            // A script's print always shows the print dialog.
            if (p && p->Doc_print)
                p->Doc_print(p, 1, 0, -1, 0, 0, 0, 0, 1);
            break;
        case PDF_DOCUMENT_EVENT_LAUNCH_URL: {
            pdf_launch_url_event *launch = pdf_access_launch_url_event(ctx, evt);
            // Only web and mail addresses: never files or programs.
            if (launch && launch->url && webOrMail(launch->url) && info && info->FFI_DoURIAction)
                info->FFI_DoURIAction(info, launch->url);
            break;
        }
        case PDF_DOCUMENT_EVENT_MAIL_DOC: {
            pdf_mail_doc_event *mail = pdf_access_mail_doc_event(ctx, evt);
            if (!p || !p->Doc_mail || !mail)
                return;
            auto text = [](const char *s) { return utf8ToWideString(s ? s : ""); };
            const std::string to = text(mail->to), subject = text(mail->subject), cc = text(mail->cc),
                              bcc = text(mail->bcc), message = text(mail->message);
            p->Doc_mail(p, nullptr, 0, mail->ask_user, wideArg(to), wideArg(subject), wideArg(cc), wideArg(bcc),
                        wideArg(message));
            break;
        }
        case PDF_DOCUMENT_EVENT_EXEC_MENU_ITEM: {
            const char *item = pdf_access_exec_menu_item_event(ctx, evt);
            if (item && std::strncmp(item, "vy:", 3) == 0)
                hostCall(*run, item + 3);
            break;
        }
        default:
            break;
        }
    } catch (...) { }
}

// The document's script state with the prelude, started now if needed;
// null when it cannot be.
pdf_js *started(const Pdf &pdf)
{
    fz_context *ctx = pdf.ctx();
    pdf_document *doc = pdf.doc();
    // A state without a token has not been through the prelude and lacks the check the rewritten
    // code calls, so it is not used.
    if (doc->js)
        return tokens().count(doc->js) ? doc->js : nullptr;
    // MuPDF would run the document-level scripts at once: they are hidden
    // from it and run through the runner instead.
    tHideDocumentScripts = true;
    guarded(ctx, [&] { pdf_enable_js(ctx, doc); });
    tHideDocumentScripts = false;
    if (!doc->js)
        return nullptr;
    pdf_js *js = doc->js;
    guarded(ctx, [&] { pdf_set_doc_event_callback(ctx, doc, onDocumentEvent, nullptr, nullptr); });
    const std::string token = newToken();
    tokens()[js] = token;
    // A set-up that went through yields undefined; other text, also an empty one, counts as
    // failure. The state is then taken down again, so that a later call starts afresh instead of
    // finding a half-prepared one.
    if (hostExecute(ctx, js, preludeScript(token)) != "undefined") {
        tokens().erase(js);
        guarded(ctx, [&] { pdf_disable_js(ctx, doc); });
        return nullptr;
    }
    // Every field shares one prototype: one field hands it to the prelude.
    const std::vector<formfill::FormField> fields = formfill::formFields(pdf);
    if (!fields.empty())
        hostExecute(ctx, js, "__vy_field__(this.getField(" + quoted(fields.front().name) + "))");
    return js;
}

Node nodeOf(const Pdf &pdf, pdf_obj *dict)
{
    int num = 0;
    guarded(pdf.ctx(), [&] { num = pdf_to_num(pdf.ctx(), dict); });
    return Node {dict, num};
}

// A widget of the field (the field itself when it is one).
Node widgetOf(const Pdf &pdf, pdf_obj *field)
{
    pdf_obj *dict = field;
    // Follows the first kid at each level; the cap of 32 ends the walk when Kids form a circle. A
    // node without kids gives an empty Node, which callers skip.
    for (int depth = 0; depth < 32 && pdf.isDict(dict) && !forms::isWidget(pdf, dict); ++depth) {
        pdf_obj *kids = pdf.get(dict, "Kids");
        if (!pdf.isArray(kids) || pdf.len(kids) == 0)
            return {};
        dict = pdf.at(kids, 0);
    }
    return pdf.isDict(dict) ? nodeOf(pdf, dict) : Node {};
}

std::string currentValue(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *v = forms::inherited(pdf, widget, "V");
    if (pdf.isArray(v))
        v = pdf.at(v, 0);
    return forms::valueText(pdf, v);
}

void timedOut(FPDF_FORMHANDLE form)
{
    Session &s = session(form);
    if (s.stopped)
        return;
    // Set before the alert: a host that calls back in while it is open finds scripts already off.
    s.stopped = true;
    stopTimers(form);
    IPDF_JSPLATFORM *p = platform(form);
    if (p && p->app_alert) {
        const std::string message = utf8ToWideString(std::string(kTimeLimitMessage)
                                                     + "\nScripts of this document stay off until it is opened again.");
        const std::string title = utf8ToWideString("Script stopped");
        p->app_alert(p, wideArg(message), wideArg(title), 0, 1);
    }
}

// Rebuilds the look of fields scripts changed; with format, as their
// format scripts show them.
void refreshChanged(FPDF_FORMHANDLE form, const Pdf &pdf, const std::vector<pdf_obj *> &changed, bool format)
{
    std::set<pdf_obj *> done;
    for (pdf_obj *field : changed) {
        if (!done.insert(field).second)
            continue;
        const Node widget = widgetOf(pdf, field);
        if (!widget)
            continue;
        formfill::refreshField(form, pdf, widget);
        if (format)
            showFormatted(form, pdf, widget.dict);
    }
}

// After a run that set fields: their look, and (as for a typed value) one
// calculation pass. Changes made by calculate scripts start no pass of
// their own, and scripts run by this follow-up start no further one, so
// scripts setting each other cannot loop.
void followUp(FPDF_FORMHANDLE form, const Pdf &pdf, const Run &run)
{
    if (run.changed.empty())
        return;
    Session &s = session(form);
    // Runs started by the follow-up are outermost runs again, as tRun is already null, and so end
    // up here themselves. They redraw the plain look only; formatting or calculating would start
    // more scripts.
    if (s.followingUp) {
        refreshChanged(form, pdf, run.changed, false);
        return;
    }
    s.followingUp = true;
    struct Done
    {
        Session &s;
        ~Done() { s.followingUp = false; }
    } done {s};
    refreshChanged(form, pdf, run.changed, true);
    // With 3 changes of which calculateNow took in 2, a pass still has to run; with all 3 taken in
    // it is skipped.
    if (run.changed.size() > run.calculated)
        calculate(form, pdf);
}

} // namespace

void setRunLimitForTesting(int ms)
{
    gRunLimitMs = ms > 0 ? ms : kRunLimitMs;
}

bool permitted(FPDF_FORMHANDLE form)
{
    return form && !session(form).stopped && platform(form) && formfill::scriptsAllowed(form);
}

// Returns whether the script was executed, not whether it succeeded; its verdict is in event->rc.
// On false the event is left untouched, and the field event callers go on as if there were no
// script. A call made while a run is under way joins that run: it gets no new limit, and its
// changes are recorded in the outer Run. Pass ask as false only after permitted has said yes.
bool runScript(FPDF_FORMHANDLE form, const Pdf &pdf, const std::string &name, const std::string &code,
               FieldEvent *event, bool ask)
{
    if (!form || session(form).stopped || !platform(form) || forms::isXfa(pdf))
        return false;
    if (ask && !formfill::scriptsAllowed(form))
        return false;
    std::string rewritten, error;
    if (!instrumentScript(code, rewritten, error))
        return false;
    pdf_js *js = started(pdf);
    if (!js)
        return false;
    fz_context *ctx = pdf.ctx();

    Run run;
    const bool top = tRun == nullptr;
    if (top) {
        run.form = form;
        run.pdf = &pdf;
        run.js = js;
        run.start = Clock::now();
        // tRun must be set before the script runs, since callbacks and wrappers look it up. Two
        // limits start here: the prelude's check for rewritten code and the native one for regular
        // expressions.
        tRun = &run;
        arm(ctx, js, gRunLimitMs);
        limitNativeWork(run.start + std::chrono::milliseconds(gRunLimitMs));
    }
    // Covers an exit by exception; the normal path clears the run by hand further down, because
    // followUp has to run without it.
    struct Restore
    {
        bool top;
        ~Restore()
        {
            if (top) {
                tRun = nullptr;
                endNativeLimit();
            }
        }
    } restore {top};

    pdf_keystroke_event keys {};
    if (event) {
        keys.value = event->value.c_str();
        keys.change = event->change.c_str();
        keys.selStart = event->selStart;
        keys.selEnd = event->selEnd;
        keys.willCommit = event->willCommit;
        guarded(ctx, [&] {
            if (event->keystroke)
                pdf_js_event_init_keystroke(js, event->target, &keys);
            else
                pdf_js_event_init(js, event->target, keys.value, event->willCommit);
        });
    }
    char *result = nullptr;
    guarded(ctx, [&] { __real_pdf_js_execute(js, name.c_str(), rewritten.c_str(), &result); });
    const std::string outcome = result ? result : "";
    fz_free(ctx, result);

    if (event) {
        char *value = nullptr;
        // Starts as accepted, so a result that cannot be read does not reject the user's input.
        int rc = 1;
        guarded(ctx, [&] {
            if (event->keystroke) {
                rc = pdf_js_event_result_keystroke(js, &keys);
            } else {
                rc = pdf_js_event_result(js);
                value = pdf_js_event_value(js);
            }
        });
        event->rc = rc != 0;
        // A refused keystroke keeps the caller's change and value; the script's versions are taken
        // only when it accepts.
        if (event->keystroke && rc) {
            event->change = keys.newChange ? keys.newChange : "";
            event->value = keys.newValue ? keys.newValue : "";
        } else if (value) {
            event->value = value;
        }
        fz_free(ctx, keys.newChange);
        fz_free(ctx, keys.newValue);
        fz_free(ctx, value);
    }

    if (top) {
        tRun = nullptr;
        restore.top = false;
        // A stopped regular expression match ended the run at its limit.
        const bool nativeStopped = endNativeLimit();
        const auto running = Clock::now() - run.start - run.paused;
        // The message alone does not prove a timeout, as a script can throw the same text itself.
        // With a limit of 1000 ms it counts only after 500 ms outside dialogs. A run ended before
        // that by too many dialogs therefore stops without turning the document's scripts off.
        if (nativeStopped
            || (outcome.find(kTimeLimitMessage) != std::string::npos
                && running >= std::chrono::milliseconds(gRunLimitMs / 2)))
            timedOut(form);
        // Also after a timeout: fields already set still need their look, while the stopped
        // session keeps format and calculate scripts from running.
        followUp(form, pdf, run);
    }
    return true;
}

std::string fieldScript(const Pdf &pdf, pdf_obj *widget, const char *key)
{
    pdf_obj *dict = widget;
    // The nearest AA with the key decides: once found, a parent's script is not looked at, even
    // when the entry is no JavaScript action and the result is empty. The cap ends circular Parent
    // chains.
    for (int depth = 0; depth < 32 && pdf.isDict(dict); ++depth) {
        pdf_obj *aa = pdf.get(dict, "AA");
        if (pdf.isDict(aa) && pdf.has(aa, key)) {
            std::string code;
            actionScript(pdf, pdf.get(aa, key), code);
            return code;
        }
        dict = pdf.get(dict, "Parent");
    }
    return {};
}

// Returns true for a JavaScript action even when its code is empty, so callers that mind must test
// the text too; on false code is left as it was.
bool actionScript(const Pdf &pdf, pdf_obj *action, std::string &code)
{
    if (!pdf.isDict(action) || pdf.bytes(pdf.get(action, "S")) != "JavaScript")
        return false;
    code = forms::valueText(pdf, pdf.get(action, "JS"));
    return true;
}

void runDocumentScripts(FPDF_FORMHANDLE form, const Pdf &pdf)
{
    fz_context *ctx = pdf.ctx();
    ObjRef tree;
    checked(ctx, [&] { tree.reset(pdf_load_name_tree(ctx, pdf.doc(), PDF_NAME(JavaScript))); });
    const int n = pdf.dictLen(tree.get());
    for (int i = 0; i < n; ++i) {
        pdf_obj *action = nullptr;
        guarded(ctx, [&] { action = pdf_dict_get_val(ctx, tree.get(), i); });
        std::string code;
        if (actionScript(pdf, action, code) && !code.empty())
            runScript(form, pdf, "document " + pdf.keyAt(tree.get(), i), code, nullptr);
    }
}

bool keystroke(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget, const std::string &value, std::string &change,
               int selStart, int selEnd)
{
    const std::string code = fieldScript(pdf, widget, "K");
    if (code.empty())
        return true;
    FieldEvent event;
    event.target = widget;
    event.value = value;
    event.keystroke = true;
    event.change = change;
    event.selStart = selStart;
    event.selEnd = selEnd;
    if (!runScript(form, pdf, "keystroke", code, &event))
        return true;
    if (event.rc)
        change = event.change;
    return event.rc;
}

void askBeforeKeystrokes(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget)
{
    if (!form || session(form).stopped || !platform(form) || forms::isXfa(pdf) || fieldScript(pdf, widget, "K").empty())
        return;
    formfill::scriptsAllowed(form);
}

// The keystroke script runs first, with willCommit set, then the validate script may refuse or
// replace the value. value changes only when validate runs and accepts; a script that could not
// run lets the value through.
bool commitAccepts(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget, std::string &value)
{
    const std::string keys = fieldScript(pdf, widget, "K");
    if (!keys.empty()) {
        FieldEvent event;
        event.target = widget;
        event.value = value;
        event.keystroke = true;
        event.willCommit = true;
        if (runScript(form, pdf, "keystroke", keys, &event) && !event.rc)
            return false;
    }
    const std::string validate = fieldScript(pdf, widget, "V");
    if (!validate.empty()) {
        FieldEvent event;
        event.target = widget;
        event.value = value;
        if (runScript(form, pdf, "validate", validate, &event)) {
            if (!event.rc)
                return false;
            value = event.value;
        }
    }
    return true;
}

void valueChanged(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget)
{
    calculate(form, pdf);
    showFormatted(form, pdf, widget);
}

void calculate(FPDF_FORMHANDLE form, const Pdf &pdf)
{
    if (!form)
        return;
    Session &s = session(form);
    // calculating is tested because a calculate script that sets a field can ask for another pass;
    // without it the passes would nest.
    if (s.calculating || s.stopped)
        return;
    // CO lists the fields in the order to calculate them. Each result is written at once, so a
    // total listed after its subtotals sees their new values.
    pdf_obj *order = pdf.get(pdf.acroForm(), "CO");
    const int n = pdf.isArray(order) ? std::min(pdf.len(order), 100000) : 0;
    if (n == 0)
        return;
    s.calculating = true;
    struct Done
    {
        Session &s;
        ~Done()
        {
            s.calculating = false;
            // A pass inside a run (calculateNow) takes in its changes so far.
            if (tRun)
                tRun->calculated = tRun->changed.size();
        }
    } done {s};
    bool asked = false;
    std::set<pdf_obj *> seen;
    // The widgets of every field by full name, made once for the pass (a
    // search per calculated field would walk the whole form each time).
    std::unordered_map<std::string, std::vector<Node>> controlsByName;
    // The map is filled at the first changed value, so a pass that changes nothing does not walk
    // the form. A field with no name gets an empty list, not the controls of other nameless
    // fields.
    auto controlsOf = [&](const Node &widget) {
        if (controlsByName.empty())
            for (const Node &w : forms::formWidgets(pdf))
                controlsByName[forms::fullName(pdf, w.dict)].push_back(w);
        const std::string name = forms::fullName(pdf, widget.dict);
        const auto found = controlsByName.find(name);
        return name.empty() || found == controlsByName.end() ? std::vector<Node>() : found->second;
    };
    for (int i = 0; i < n; ++i) {
        pdf_obj *field = pdf.at(order, i);
        if (!pdf.isDict(field) || !seen.insert(field).second)
            continue;
        const std::string code = fieldScript(pdf, field, "C");
        if (code.empty())
            continue;
        // The host is asked once per pass, at the first calculate script.
        if (!asked) {
            asked = true;
            if (!permitted(form))
                return;
        }
        const Node widget = widgetOf(pdf, field);
        if (!widget)
            continue;
        FieldEvent event;
        event.target = widget.dict;
        // The script starts from the present value, so one that leaves it alone compares equal
        // below and writes nothing.
        event.value = currentValue(pdf, widget.dict);
        const std::string before = event.value;
        if (!runScript(form, pdf, "calculate", code, &event, false) || !event.rc || event.value == before)
            continue;
        const Node holder = forms::findFieldHolder(pdf, widget, "V", true, true);
        if (!holder)
            continue;
        forms::writeValueText(pdf, holder.dict, "V", event.value);
        formfill::refreshControls(form, pdf, widget, controlsOf(widget));
        showFormatted(form, pdf, widget.dict);
    }
}

// Puts the formatted text into V for as long as the looks are built, then puts the old entry back:
// a field holding 1234.5 can show 1,234.50 while its value stays 1234.5. The looks must be rebuilt
// between the two writes, as resetWidgetAppearance is handed the widget and not the text.
void showFormatted(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget)
{
    const std::string code = fieldScript(pdf, widget, "F");
    if (code.empty())
        return;
    FieldEvent event;
    event.target = widget;
    event.value = currentValue(pdf, widget);
    const std::string value = event.value;
    if (!runScript(form, pdf, "format", code, &event) || !event.rc || event.value == value)
        return;
    // The widgets show the formatted text; the value stays as it is.
    pdf_obj *holder = widget;
    // Climbs to the dictionary that holds V, which may be a parent of the widget. When none has
    // it, the text goes on the widget itself and is deleted again at the end.
    for (int depth = 0; depth < 32 && pdf.isDict(holder) && !pdf.has(holder, "V"); ++depth)
        holder = pdf.get(holder, "Parent");
    if (!pdf.isDict(holder))
        holder = widget;
    // Keeps a reference of its own, because putText replaces the entry and could otherwise free
    // the old value.
    ObjRef original;
    if (pdf_obj *v = pdf.getRaw(holder, "V"))
        original = ObjRef::keep(v);
    pdf.putText(holder, "V", event.value);
    std::vector<Node> controls = forms::fieldControls(pdf, widget);
    if (controls.empty())
        controls.push_back(nodeOf(pdf, widget));
    for (const Node &c : controls) {
        forms::resetWidgetAppearance(pdf, c);
        formfill::invalidate(form, pdf, c.dict);
    }
    if (original)
        pdf.put(holder, "V", original.get());
    else
        pdf.del(holder, "V");
}

bool runUnderWay()
{
    return tRun != nullptr;
}

void endSession(FPDF_FORMHANDLE form)
{
    if (!form)
        return;
    stopTimers(form);
    form->scripts.reset();
}

namespace detail {

bool hidingDocumentScripts()
{
    return tHideDocumentScripts;
}

// Joins the run in progress and its deadline. Without a run, or for another script state, it
// refuses and nothing is executed, so MuPDF cannot start scripts by itself.
bool nestedExecute(pdf_js *js, const char *name, const char *code, char **result)
{
    Run *run = tRun;
    if (!run || run->js != js || !code)
        return false;
    std::string rewritten, error;
    if (!instrumentScript(code, rewritten, error))
        return false;
    fz_context *ctx = run->pdf->ctx();
    guarded(ctx, [&] { __real_pdf_js_execute(js, name, rewritten.c_str(), result); });
    return true;
}

void noteChanged(pdf_obj *field)
{
    if (tRun && field)
        tRun->changed.push_back(field);
}

// Works inside the current run, so its scripts spend that run's time; the pass then marks the
// changes so far as taken in. Without a run nothing happens.
void calculateNow()
{
    if (tRun)
        calculate(tRun->form, *tRun->pdf);
}

} // namespace detail

} // namespace js
} // namespace vy
