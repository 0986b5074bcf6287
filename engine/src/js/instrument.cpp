// The script rewriter: a tokenizer for the script language (comments,
// strings, regular expressions, identifiers, numbers, punctuation) and the
// insertions at loop conditions and function bodies.
#include "js/instrument.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace vy {
namespace js {

// Rewrites a script so that its function bodies and the conditions of while and for loops call
// this name, and so that eval goes to a replacement. Tokenizer splits the source into tokens that
// hold only positions. instrumentScript first walks the tokens and collects insertions, eval
// positions and renames, or refuses the script. It then copies the source once, applying the three
// lists by position, which works only because each is in ascending order.
const char *const kTickName = "__vy_tick__";

namespace {

enum class Kind { Ident, Number, String, Regex, Punct };

struct Token
{
    Kind kind;
    // The range is half open, so end - start is the length. The text stays in the source string,
    // which must outlive the tokens' use.
    size_t start, end;
};

bool identStart(unsigned char c)
{
    // A backslash counts because identifiers may contain Unicode escapes, and bytes from 0x80 up
    // keep UTF-8 letters within one token.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c == '\\' || c >= 0x80;
}

bool identPart(unsigned char c)
{
    return identStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

class Tokenizer
{
public:
    explicit Tokenizer(const std::string &s) : m_s(s) { }

    // Blanks and comments give no token, so the last token is always the last meaningful one,
    // which regexAllowed depends on. Comments are tested before regular expressions, as both begin
    // with a slash. Unclosed text ends at the end of the source instead of failing.
    std::vector<Token> run()
    {
        std::vector<Token> out;
        size_t i = 0;
        const size_t n = m_s.size();
        while (i < n) {
            const unsigned char c = static_cast<unsigned char>(m_s[i]);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++i;
            } else if (c == '/' && i + 1 < n && m_s[i + 1] == '/') {
                while (i < n && m_s[i] != '\n' && m_s[i] != '\r')
                    ++i;
            } else if (c == '/' && i + 1 < n && m_s[i + 1] == '*') {
                const size_t close = m_s.find("*/", i + 2);
                i = close == std::string::npos ? n : close + 2;
            } else if (c == '"' || c == '\'') {
                const size_t start = i++;
                while (i < n && m_s[i] != char(c) && m_s[i] != '\n') {
                    // Skips the character after a backslash too, so an escaped quote does not end
                    // the string and an escaped line feed continues it.
                    if (m_s[i] == '\\')
                        ++i;
                    ++i;
                }
                // A backslash at the very end moves i past n; the limit brings it back.
                i = std::min(n, i + 1);
                out.push_back({Kind::String, start, i});
            } else if (c == '/' && regexAllowed(out)) {
                const size_t start = i++;
                bool inClass = false;
                while (i < n && m_s[i] != '\n') {
                    if (m_s[i] == '\\') {
                        i += 2;
                        continue;
                    }
                    // Inside a class a slash is an ordinary character: /[/]x/g is one token, flags
                    // included.
                    if (m_s[i] == '[')
                        inClass = true;
                    else if (m_s[i] == ']')
                        inClass = false;
                    else if (m_s[i] == '/' && !inClass)
                        break;
                    ++i;
                }
                i = std::min(n, i + 1);
                while (i < n && identPart(static_cast<unsigned char>(m_s[i])))
                    ++i;
                out.push_back({Kind::Regex, start, i});
            } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(m_s[i + 1])))) {
                const size_t start = i++;
                while (i < n) {
                    const unsigned char d = static_cast<unsigned char>(m_s[i]);
                    // A sign belongs to the number only after an exponent letter, and not in
                    // hexadecimal: 1e+5 is one token, while 0xe+5 is three.
                    const bool exponentSign =
                            (d == '+' || d == '-') && (m_s[i - 1] == 'e' || m_s[i - 1] == 'E')
                            && !(m_s.size() > start + 1 && (m_s[start + 1] == 'x' || m_s[start + 1] == 'X'));
                    if (!identPart(d) && d != '.' && !exponentSign)
                        break;
                    ++i;
                }
                out.push_back({Kind::Number, start, i});
            } else if (identStart(c)) {
                const size_t start = i++;
                while (i < n && identPart(static_cast<unsigned char>(m_s[i])))
                    ++i;
                out.push_back({Kind::Ident, start, i});
            } else {
                // Punctuation is split into single characters, so "==" gives two tokens and one
                // character is enough for every comparison later.
                out.push_back({Kind::Punct, i, i + 1});
                ++i;
            }
        }
        return out;
    }

private:
    // Tells a regular expression from a division by the token before the slash. After a closing
    // bracket, a number, a string or an ordinary name it is a division, as in "a / b"; after other
    // punctuation, or a keyword such as return, it starts an expression.
    bool regexAllowed(const std::vector<Token> &tokens) const
    {
        if (tokens.empty())
            return true;
        const Token &t = tokens.back();
        switch (t.kind) {
        case Kind::Punct: {
            const char p = m_s[t.start];
            return p != ')' && p != ']' && p != '}';
        }
        case Kind::Ident: {
            static const char *const keywords[] = {"return", "typeof", "instanceof", "in", "new", "delete",
                                                   "void",   "throw",  "case",       "do", "else"};
            const std::string word = m_s.substr(t.start, t.end - t.start);
            return std::any_of(std::begin(keywords), std::end(keywords), [&](const char *k) { return word == k; });
        }
        default:
            return false;
        }
    }

    const std::string &m_s;
};

} // namespace

// On refusal only error is set and out keeps its former content; on success error is not touched.
bool instrumentScript(const std::string &source, std::string &out, std::string &error)
{
    const std::vector<Token> tokens = Tokenizer(source).run();
    auto word = [&](size_t i) { return source.substr(tokens[i].start, tokens[i].end - tokens[i].start); };
    auto punct = [&](size_t i, char p) {
        return i < tokens.size() && tokens[i].kind == Kind::Punct && source[tokens[i].start] == p;
    };
    // The index of the token closing the bracket opened at i, or the end.
    auto closing = [&](size_t i) {
        // The three kinds of bracket share one depth; whether opening and closing kinds agree is
        // not checked.
        int depth = 0;
        for (size_t k = i; k < tokens.size(); ++k) {
            if (tokens[k].kind != Kind::Punct)
                continue;
            const char p = source[tokens[k].start];
            if (p == '(' || p == '[' || p == '{')
                ++depth;
            else if ((p == ')' || p == ']' || p == '}') && --depth == 0)
                return k;
        }
        return tokens.size();
    };

    const std::string tick = std::string(kTickName) + "()";
    std::map<size_t, std::string> inserts; // position in source -> text
    std::vector<std::pair<size_t, size_t>> renames;
    std::vector<size_t> evals;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Kind::Ident)
            continue;
        const std::string w = word(i);
        const bool member = i > 0 && punct(i - 1, '.');
        // Done before the member test, so property names with this prefix are renamed as well and
        // stay consistent across the script.
        if (w.compare(0, 5, "__vy_") == 0) {
            renames.emplace_back(tokens[i].start, tokens[i].end);
            continue;
        }
        // After a dot, words like eval or function are property names and stay as written.
        if (member)
            continue;
        if (w == "eval") {
            // The script engine's direct eval would run the code as it is.
            evals.push_back(tokens[i].start);
            continue;
        }
        if (w == "with" && punct(i + 1, '(')) {
            error = "scripts with a \"with\" statement are not run";
            return false;
        }
        if (w == "function") {
            size_t k = i + 1;
            if (k < tokens.size() && tokens[k].kind == Kind::Ident)
                ++k;
            if (!punct(k, '('))
                continue;
            // For an unclosed parameter list this lies past the last token; punct checks the range
            // and nothing is inserted. Otherwise "function f(a){b}" becomes "function
            // f(a){__vy_tick__();b}".
            const size_t body = closing(k) + 1;
            if (punct(body, '{'))
                inserts[tokens[body].end] += tick + ";";
        } else if (w == "while" && punct(i + 1, '(')) {
            // The comma operator drops the call's value, so the condition keeps its own: while(x)
            // becomes while(__vy_tick__(),x). The while at the end of a do loop is covered by the
            // same test.
            inserts[tokens[i + 1].end] += tick + ",";
        } else if (w == "for" && punct(i + 1, '(')) {
            const size_t end = closing(i + 1);
            // Depth keeps semicolons inside a nested function or bracket of the initialiser from
            // being taken for the end of the first clause.
            int depth = 0;
            for (size_t k = i + 2; k < end; ++k) {
                if (tokens[k].kind != Kind::Punct)
                    continue;
                const char p = source[tokens[k].start];
                if (p == '(' || p == '[' || p == '{')
                    ++depth;
                else if (p == ')' || p == ']' || p == '}')
                    --depth;
                else if (p == ';' && depth == 0) {
                    // for(i=0;i<3;i++) becomes for(i=0;__vy_tick__(),i<3;i++). With an empty
                    // condition, as in for(;;), a comma would have no right side, so the call
                    // stands alone and its value decides whether the loop goes on.
                    inserts[tokens[k].end] += punct(k + 1, ';') ? tick : tick + ",";
                    break;
                }
            }
        }
    }

    out.clear();
    // An estimate: one insertion is 14 characters at most, and out grows by itself if the eval
    // replacements need more.
    out.reserve(source.size() + inserts.size() * 16);
    auto renameAt = renames.begin();
    auto evalAt = evals.begin();
    auto insertAt = inserts.begin();
    size_t pos = 0;
    // Goes on past the last character because an insertion may belong at the very end, when the
    // source stops right after a function's opening brace.
    while (pos < source.size() || insertAt != inserts.end()) {
        // Insertions come before replacements at the same position: while(eval(x)) becomes
        // while(__vy_tick__(),__vy_eval__(x)). The other way round, pos would jump over the
        // insertion, and it and all later ones would be lost.
        if (insertAt != inserts.end() && insertAt->first == pos) {
            out += insertAt->second;
            ++insertAt;
            continue;
        }
        if (pos >= source.size())
            break;
        if (evalAt != evals.end() && *evalAt == pos) {
            out += "__vy_eval__";
            pos += 4;
            ++evalAt;
            continue;
        }
        if (renameAt != renames.end() && renameAt->first == pos) {
            // Only the five characters of the prefix are replaced, by as many; the rest of the
            // name is copied as usual, so __vy_tick__ becomes __vx_tick__.
            out += "__vx_";
            pos += 5;
            ++renameAt;
            continue;
        }
        out += source[pos++];
    }
    return true;
}

} // namespace js
} // namespace vy
