// The prelude script and the string literals passed between host and
// scripts.
#include "js/prelude.h"

#include "core/strings.h"
#include "js/instrument.h"

#include <cstdio>

namespace vy {
namespace js {

// Builds the set-up script as text and converts strings to and from script literals. preludeScript
// wraps the fixed body in a function and calls it at once, so the token reaches the body as a
// parameter and not as a global. In the script, a host call puts its arguments in a shared array,
// fires a "vy:" menu item and returns what the host left in result; the host reads and answers
// through small script calls while that menu item is being handled. quoted and unquoted carry the
// strings across.
const char *const kViewerType = "PDF Quillmark Pro";

namespace {

// The body of the set-up function; it receives the global object, the
// token, the check function's name and the product title.
const char *const kPrelude = R"JS(
var now = Date.now, Err = Error, realEval = global.__vy_raw_eval__, defProp = Object.defineProperty, menu = app.execMenuItem;
var deadline = 0, count = 0, expired = true, args = [], result = null;
function limitReached() {
    expired = true;
    throw new Err("The script ran longer than the time limit and was stopped.");
}
function tick() {
    if (expired)
        limitReached();
    if ((++count & 255) === 0 && now() > deadline)
        limitReached();
    return true;
}
function fixed(object, name, value) {
    defProp(object, name, {value: value, writable: false, enumerable: false, configurable: false});
}
fixed(global, tickName, tick);
fixed(global, "__vy_arm__", function (t, ms) {
    if (t !== token)
        return;
    if (ms > 0) {
        deadline = now() + ms;
        expired = false;
    } else {
        expired = true;
    }
    count = 0;
});
fixed(global, "__vy_extend__", function (t, ms) {
    if (t === token && !expired)
        deadline += ms;
});
// The engine's natives that walk a whole array (or make one per piece of a
// string) cannot be stopped inside: they take arrays of at most maxLength
// elements (a larger one is refused as the engine refuses its own too large
// arrays), and on every call with a long array they check the time.
var maxLength = 262144, Range = RangeError, ArrayProto = Array.prototype, toObject = Object, smaller = Math.min;
var FunctionProto = Function.prototype, applyOf = FunctionProto.call.bind(FunctionProto.apply);
var callOf = FunctionProto.call.bind(FunctionProto.call);
function walked(length) {
    if (length > 4096) {
        if (expired || now() > deadline)
            limitReached();
        if (length > maxLength)
            throw new Range("array too large");
    }
}
function bounded(proto, name, length) {
    var real = proto[name];
    if (typeof real !== "function")
        return;
    defProp(proto, name, {value: function () {
        walked(length(this, arguments));
        return applyOf(real, this, arguments);
    }, writable: true, enumerable: false, configurable: true});
}
function ownLength(object) {
    return object === null || object === undefined ? 0 : toObject(object).length >>> 0;
}
["concat", "join", "toString", "toLocaleString", "reverse", "sort", "slice", "splice", "indexOf", "lastIndexOf",
 "every", "some", "forEach", "map", "filter", "reduce", "reduceRight", "shift", "unshift"].forEach(function (name) {
    bounded(ArrayProto, name, ownLength);
});
bounded(FunctionProto, "apply", function (self, args) { return ownLength(args[1]); });
var realSplit = String.prototype.split;
defProp(String.prototype, "split", {value: function (separator, limit) {
    var pieces = callOf(realSplit, this, separator, limit === undefined ? maxLength + 1 : smaller(limit >>> 0, maxLength + 1));
    walked(pieces.length);
    return pieces;
}, writable: true, enumerable: false, configurable: true});
fixed(global, "__vy_arg__", function (i) {
    return i < args.length && args[i] !== undefined && args[i] !== null ? String(args[i]) : "";
});
fixed(global, "__vy_argc__", function () { return args.length; });
fixed(global, "__vy_ret__", function (v) { result = v; });
function call(name) {
    args = Array.prototype.slice.call(arguments, 1);
    result = null;
    menu("vy:" + name);
    args = [];
    return result;
}
function named(first, keys, list) {
    if (list.length === 1 && first !== null && typeof first === "object") {
        var out = [];
        for (var i = 0; i < keys.length; ++i)
            out.push(first[keys[i]]);
        return out;
    }
    return Array.prototype.slice.call(list, 0);
}
fixed(app, "viewerType", viewerType);
fixed(app, "viewerVariation", "Full");
fixed(app, "beep", function (nType) { call("beep", nType === undefined ? 0 : nType); });
fixed(app, "response", function (cQuestion) {
    var a = named(cQuestion, ["cQuestion", "cTitle", "cDefault", "bPassword", "cLabel"], arguments);
    return call("response", a[0], a[1], a[2], a[3] ? 1 : 0, a[4]);
});
function timer(repeat) {
    return function (cExpr) {
        var a = named(cExpr, ["cExpr", "nMilliseconds"], arguments);
        var id = Number(call("setTimer", a[0], a[1], repeat));
        var t = {};
        if (id > 0)
            fixed(t, "__vy_timer__", id);
        return t;
    };
}
function clearTimer(t) {
    if (t !== null && typeof t === "object" && t.__vy_timer__)
        call("clearTimer", t.__vy_timer__);
}
fixed(app, "setTimeOut", timer(0));
fixed(app, "setInterval", timer(1));
fixed(app, "clearTimeOut", clearTimer);
fixed(app, "clearInterval", clearTimer);
// Fields get browseForFileToSubmit on their prototype (the host hands the
// first field of the document over once the state starts).
function browse() {
    var path = call("browse", this.name);
    if (path)
        this.value = path;
}
fixed(global, "__vy_field__", function (field) {
    var proto = field ? Object.getPrototypeOf(field) : null;
    if (proto && !Object.prototype.hasOwnProperty.call(proto, "browseForFileToSubmit"))
        fixed(proto, "browseForFileToSubmit", browse);
});
fixed(global, "submitForm", function (cURL) {
    var a = named(cURL, ["cURL", "bFDF", "bEmpty", "aFields", "bGet", "bAnnotations", "bXML", "bIncrChanges",
                         "bPDF", "bCanonical", "bExclNonUserAnnots", "bExclFKey", "cPassword", "bEmbedForm",
                         "oJavaScript", "cSubmitAs"], arguments);
    var as = a[15] ? String(a[15]).toUpperCase() : (a[8] ? "PDF" : (a[6] ? "XFDF" : (a[1] === false ? "HTML" : "FDF")));
    call("submit", a[0], as);
});
fixed(global, "mailForm", function (bUI) {
    var a = named(bUI, ["bUI", "cTo", "cCc", "cBcc", "cSubject", "cMsg"], arguments);
    call("mailForm", a[0] === undefined || a[0] ? 1 : 0, a[1], a[2], a[3], a[4], a[5]);
});
defProp(global, "pageNum", {
    get: function () { return Number(call("pageNum")); },
    set: function (n) { call("setPageNum", n); },
    enumerable: false, configurable: false
});
defProp(global, "path", {
    get: function () { return call("path"); },
    enumerable: false, configurable: false
});
function instrument(source) {
    var code = call("instrument", String(source));
    if (code === null)
        throw new Err("This script cannot be run.");
    return code;
}
var wrappedEval = function (source) {
    if (typeof source !== "string")
        return source;
    return realEval(instrument(source));
};
var WrappedFunction = function () {
    var n = arguments.length, params = [];
    for (var i = 0; i + 1 < n; ++i)
        params.push(String(arguments[i]));
    var body = n ? String(arguments[n - 1]) : "";
    return realEval(instrument("(function anonymous(" + params.join(",") + "\n) {\n" + body + "\n})"));
};
WrappedFunction.prototype = Function.prototype;
fixed(Function.prototype, "constructor", WrappedFunction);
fixed(global, "eval", wrappedEval);
fixed(global, "__vy_eval__", wrappedEval);
fixed(global, "Function", WrappedFunction);
)JS";

} // namespace

// Joins two statements. The first defines the raw eval outside the set-up function, where neither
// the token nor another local of the body is in scope for the code it evaluates. The second runs
// the body and must come second, because the body reads __vy_raw_eval__ as it starts. The set-up
// function returns nothing, so the script as a whole yields "undefined", the text the runner
// compares with to tell that the set-up went through.
std::string preludeScript(const std::string &token)
{
    // Code evaluated by eval sees the scope it is evaluated in: this one
    // holds nothing but the code (the rewriter renames every identifier
    // of the script that starts with "__vy_").
    return "Object.defineProperty(this, \"__vy_raw_eval__\", {value: function (__vy_code) { return eval(__vy_code); }, "
           "writable: false, enumerable: false, configurable: false});\n"
           "(function (global, token, tickName, viewerType) {"
           + std::string(kPrelude) + "})(this, " + quoted(token) + ", " + quoted(kTickName) + ", " + quoted(kViewerType)
           + ");";
}

// Goes byte by byte, so UTF-8 sequences pass through unchanged and only ASCII characters are
// escaped, then makes a second pass for two separators that are three bytes long. The result is
// spliced into script source: a quote or line break left bare would end the literal early and turn
// the rest of the text into code.
std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        // The backslash needs an escape as much as the quote does: at the end of the text it would
        // otherwise swallow the closing quote.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    // Line and paragraph separators end a line inside a literal.
    for (const char *sep : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        // The search goes on from the same offset after a replacement; the six characters put
        // there hold no separator bytes, so it moves on to the next one. The two separators differ
        // only in their last byte, which picks the escape.
        for (size_t at = out.find(sep); at != std::string::npos; at = out.find(sep, at))
            out.replace(at, 3, sep[2] == '\xA8' ? "\\u2028" : "\\u2029");
    }
    return out + "\"";
}

// Walks from just after the opening quote to just before the closing one, undoing the escapes. On
// false, text holds what was decoded before the bad escape, or nothing when the quotes are
// missing.
bool unquoted(const std::string &literal, std::string &text)
{
    text.clear();
    // Printed values that are not strings, such as undefined or 12, have no quotes and are refused
    // here; the size test keeps a lone quote from counting as both ends.
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"')
        return false;
    unsigned long pendingHigh = 0;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        const char c = literal[i];
        // No byte of a multi-byte UTF-8 sequence equals the backslash, so comparing single bytes
        // cannot split a character.
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i + 1 >= literal.size() + 1)
            return false;
        const char e = literal[i];
        switch (e) {
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'b':
            text += '\b';
            break;
        case 'f':
            text += '\f';
            break;
        case 'u': {
            if (i + 4 >= literal.size())
                return false;
            unsigned long v = 0;
            for (int k = 1; k <= 4; ++k) {
                const int h = hexDigitValue(literal[i + size_t(k)]);
                if (h < 0)
                    return false;
                // Each digit shifts the earlier ones by four bits: 00e9 gives 0, 0, 14 and then
                // 233.
                v = v * 16 + unsigned(h);
            }
            i += 4;
            // A high half writes nothing by itself; continue goes on to the next character with
            // pendingHigh still set.
            if (v >= 0xD800 && v < 0xDC00) {
                pendingHigh = v;
                continue;
            }
            if (v >= 0xDC00 && v < 0xE000 && pendingHigh) {
                v = 0x10000 + ((pendingHigh - 0xD800) << 10) + (v - 0xDC00);
            }
            pendingHigh = 0;
            vy::appendUtf8(text, unsigned(v));
            break;
        }
        default:
            // Covers the escapes that stand for themselves, such as the quote and the backslash.
            text += e;
            break;
        }
    }
    return true;
}

} // namespace js
} // namespace vy
