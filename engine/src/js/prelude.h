// The script set-up every document's script state gets before any document
// script runs: the product's names on the app object, the run-time check
// the rewritten scripts call, the host calls ("vy:" menu items) behind
// app.beep, app.response, submitForm, mailForm, pageNum and path, and eval
// and Function rewriting their code first.
#ifndef VY_JS_PRELUDE_H
#define VY_JS_PRELUDE_H

#include <string>

namespace vy {
namespace js {

// The product title scripts read as app.viewerType.
extern const char *const kViewerType;

// The set-up script; token is the secret the host passes to re-arm the
// run-time check (scripts cannot read it).
std::string preludeScript(const std::string &token);

// A script string literal of text (UTF-8), and the text of one as the
// script engine prints it (quoted, with escapes); false for anything else.
std::string quoted(const std::string &text);
bool unquoted(const std::string &literal, std::string &text);

} // namespace js
} // namespace vy

#endif
