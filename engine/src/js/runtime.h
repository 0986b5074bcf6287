// The script runner of a form environment. Document scripts run in MuJS
// through MuPDF's script state, and only through this runner:
// - nothing runs without the host's permission (FFI_VyIsJavaScriptAllowed,
//   asked before every script, once per calculation pass, before every
//   format script), without a script platform, or in an XFA document;
// - the script state starts only once scripts are allowed, with the
//   prelude (prelude.h) and without running the document-level scripts at
//   once: they run through the runner like any other;
// - every script is rewritten (instrument.h) so that a run ends with an
//   error after 2 s of running time (time in the host's dialogs does not
//   count; a sixth dialog in one run ends it too); the user is told once
//   and the document's scripts stay off for the rest of the session;
// - scripts MuPDF itself would start (a field's validate script when a
//   script sets a value, calculateNow) go through the same check, and
//   outside a run nothing of MuPDF's runs a script (linkwraps.cpp).
//
// Every function runs under the entry wrapper and may throw EngineError.
#ifndef VY_JS_RUNTIME_H
#define VY_JS_RUNTIME_H

#include "formfill/environment.h"

#include <string>

namespace vy {
namespace js {

using forms::Pdf;

// The limit of one run's script time, in milliseconds.
constexpr int kRunLimitMs = 2000;
// Tests shorten the limit (0: back to kRunLimitMs).
void setRunLimitForTesting(int ms);

// Dialogs one run may show; the next one ends the run.
constexpr int kRunDialogs = 5;

// The state of one form environment's scripts (held by the handle).
struct Session;

// What a field event starts with and what the script left in it.
struct FieldEvent
{
    pdf_obj *target = nullptr; // the field (or widget) the script is about
    std::string value; // UTF-8
    bool willCommit = false;
    bool keystroke = false; // with change and selection
    std::string change;
    int selStart = 0, selEnd = 0;
    // Results.
    bool rc = true;
};

// Whether a script may run now: scripts not stopped, a script platform,
// and the host's answer (asked on every call).
bool permitted(FPDF_FORMHANDLE form);

// Runs one script; false when it did not run (not permitted when ask is
// set, the script cannot be run, or an earlier run hit the time limit).
// With an event, the script sees it and the results are read back.
bool runScript(FPDF_FORMHANDLE form, const Pdf &pdf, const std::string &name, const std::string &code,
               FieldEvent *event, bool ask = true);

// The JavaScript of a field's additional action key ("K", "V", "C", "F"),
// looked up from the widget through its parents; empty for none.
std::string fieldScript(const Pdf &pdf, pdf_obj *widget, const char *key);
// The script of a JavaScript action dictionary; false for other actions.
bool actionScript(const Pdf &pdf, pdf_obj *action, std::string &code);

// The document-level scripts (the catalog's JavaScript name tree), each
// as one run.
void runDocumentScripts(FPDF_FORMHANDLE form, const Pdf &pdf);

// A keystroke into the focused field: false when the script refused it;
// change may be replaced by the script's.
bool keystroke(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget, const std::string &value, std::string &change,
               int selStart, int selEnd);
// A field taking the focus whose keystrokes run a script: the host is
// asked for the scripts' permission now, before the first key (a question
// that opened at a key would take the keys typed after it).
void askBeforeKeystrokes(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget);
// A value about to be committed: the keystroke script with willCommit,
// then the validate script; false when either refused. value may be
// replaced by the validate script's.
bool commitAccepts(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget, std::string &value);
// After a field's value changed: the calculation pass in the form's order
// and the field's format script.
void valueChanged(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget);
// The calculation pass alone (also what calculateNow does).
void calculate(FPDF_FORMHANDLE form, const Pdf &pdf);
// Shows the field's value as its format script formats it (the value
// itself stays): the field's widgets get appearances of the formatted text.
void showFormatted(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget);

// Whether a run of scripts is under way on this thread.
bool runUnderWay();

// Ends the handle's script state and its timers (the document's stays for other handles).
void endSession(FPDF_FORMHANDLE form);

} // namespace js
} // namespace vy

#endif
