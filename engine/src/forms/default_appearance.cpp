// Default appearance strings and the AcroForm's DA and resources.
#include "forms/default_appearance.h"

#include "core/strings.h"

#include "annot/ap_writer.h"
#include "forms/field_model.h"
#include "forms/widget_resources.h"

#include <cstdlib>
#include <vector>

namespace vy {
namespace forms {

// Reads and writes default appearance strings and gives an AcroForm its default one. A string is
// cut into tokens, parseDefaultAppearance() takes font, size and colour from the operands in front
// of each known operator, and buildDefaultAppearance() puts the result together again in one fixed
// order. fieldDAString() picks the string that applies to a field, and ensureAcroFormResources()
// writes the form-level default and then has the resources installed in DR. This font name stands
// in wherever a string names no font.
const char *const kDefaultFieldFont = "VyPDF_Fo_0";

Color rgb255(int r, int g, int b)
{
    Color c;
    // Type 2 marks three components, matching what parseDefaultAppearance() sets for "rg"; 1 goes
    // with "g" and 3 with "k". Components run from 0 to 1, so 51 becomes 0.2.
    c.type = 2;
    c.c[0] = r / 255.0f;
    c.c[1] = g / 255.0f;
    c.c[2] = b / 255.0f;
    return c;
}

Color defaultFieldTextColor()
{
    return rgb255(45, 51, 66);
}

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
}

// The tokens of a content string: names keep their slash, strings and
// other delimited tokens stand as one token each.
std::vector<std::string> tokens(const std::string &s)
{
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = s.size();
    // Each branch moves i forward by at least one character, which is what ends the loop on
    // malformed input.
    while (i < n) {
        const char c = s[i];
        if (isWhite(c)) {
            // White space only separates tokens. A NUL byte counts as white space too, so it
            // cannot end up inside a name or number.
            ++i;
        } else if (c == '%') {
            while (i < n && s[i] != '\r' && s[i] != '\n')
                ++i;
        } else if (c == '(') {
            const size_t start = i++;
            int depth = 1;
            while (i < n && depth > 0) {
                // The character after a backslash is skipped unread, so an escaped parenthesis
                // does not change the depth. In "(a\)b)" the string ends at the last parenthesis.
                // A string that is never closed runs to the end of the input.
                if (s[i] == '\\')
                    ++i;
                else if (s[i] == '(')
                    ++depth;
                else if (s[i] == ')')
                    --depth;
                ++i;
            }
            out.push_back(s.substr(start, i - start));
        } else if (c == '<' && i + 1 < n && s[i + 1] == '<') {
            out.emplace_back("<<");
            i += 2;
        } else if (c == '>' && i + 1 < n && s[i + 1] == '>') {
            out.emplace_back(">>");
            i += 2;
        } else if (c == '<') {
            const size_t start = i;
            while (i < n && s[i] != '>')
                ++i;
            // The closing ">" belongs to the token; without one the token takes the rest of the
            // input.
            i = i < n ? i + 1 : n;
            out.push_back(s.substr(start, i - start));
        } else if (c == '/') {
            const size_t start = i++;
            while (i < n && !isWhite(s[i]) && !isDelimiter(s[i]))
                ++i;
            out.push_back(s.substr(start, i - start));
        } else if (isDelimiter(c)) {
            out.emplace_back(1, c);
            ++i;
        } else {
            const size_t start = i;
            while (i < n && !isWhite(s[i]) && !isDelimiter(s[i]))
                ++i;
            out.push_back(s.substr(start, i - start));
        }
    }
    return out;
}

float number(const std::string &token)
{
    return std::strtof(token.c_str(), nullptr);
}

// A name token's bytes: no slash, #xx decoded.
std::string decodeName(const std::string &token)
{
    std::string out;
    const size_t start = !token.empty() && token[0] == '/' ? 1 : 0;
    for (size_t i = start; i < token.size(); ++i) {
        // A "#" counts as an escape only with two hex digits behind it: "A#20B" gives "A B", while
        // "A#2" keeps its "#" as it stands.
        if (token[i] == '#' && i + 2 < token.size() && vy::hexDigitValue(token[i + 1]) >= 0
            && vy::hexDigitValue(token[i + 2]) >= 0) {
            out.push_back(char(vy::hexDigitValue(token[i + 1]) * 16 + vy::hexDigitValue(token[i + 2])));
            i += 2;
        } else {
            out.push_back(token[i]);
        }
    }
    return out;
}

void appendColor(std::string &out, const Color &c)
{
    annot::Content content;
    content.color(c, false);
    out += content.str();
}

} // namespace

DefaultAppearance parseDefaultAppearance(const std::string &da)
{
    DefaultAppearance result;
    const std::vector<std::string> t = tokens(da);
    // Later operators overwrite earlier ones, so the last complete one wins. An operator with too
    // few tokens before it is passed over and leaves the earlier values alone.
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string &op = t[i];
        if (op == "Tf" && i >= 2) {
            result.hasFont = true;
            result.font = decodeName(t[i - 2]);
            result.size = number(t[i - 1]);
        } else if ((op == "g" && i >= 1) || (op == "rg" && i >= 3) || (op == "k" && i >= 4)) {
            // The operands are the n tokens just before the operator. For "0.2 0.4 0.6 rg" the
            // operator is at i = 3 and n is 3, so tokens 0, 1 and 2 are read in order.
            const int n = op == "g" ? 1 : op == "rg" ? 3 : 4;
            Color c;
            c.type = n == 1 ? 1 : n == 3 ? 2 : 3;
            for (int k = 0; k < n; ++k)
                c.c[k] = number(t[i - size_t(n) + size_t(k)]);
            result.color = c;
        }
    }
    return result;
}

std::string nameToken(const std::string &name)
{
    static const char *const hex = "0123456789ABCDEF";
    std::string out = "/";
    // The loop variable is unsigned so that bytes from 0x80 up compare above 0x7E and index the
    // hex table correctly. "A B" becomes "/A#20B", which decodeName() turns back into "A B".
    for (unsigned char c : name) {
        if (c < 0x21 || c > 0x7E || c == '#' || isDelimiter(char(c))) {
            out.push_back('#');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

std::string buildDefaultAppearance(const std::string &da, float size, const Color &defaultColor,
                                   const std::string &defaultFont)
{
    const DefaultAppearance current = parseDefaultAppearance(da);
    // Type 0 means that the string set no colour. Only font and colour survive from da: its own
    // size is replaced by the argument, and other operators are dropped.
    const Color color = current.color.type ? current.color : defaultColor;
    const std::string font = current.hasFont && !current.font.empty() ? current.font : defaultFont;
    std::string out = nameToken(font) + " ";
    annot::appendNumber(out, size);
    out += " Tf ";
    appendColor(out, color);
    return out;
}

std::string defaultFieldDA()
{
    return buildDefaultAppearance(std::string(), 0, defaultFieldTextColor(), kDefaultFieldFont);
}

bool ensureAcroFormResources(const Pdf &pdf)
{
    pdf_obj *form = pdf.acroForm();
    // Checked before anything is written, so a refused document stays unchanged.
    if (!form || isXfa(pdf))
        return false;
    // The form's own DA is the look of every field without one: it stays.
    // New fields carry a DA of their own.
    if (!pdf.isString(pdf.get(form, "DA")))
        pdf.putBytes(form, "DA", defaultFieldDA());
    pdf_obj *dr = pdf.ensureDict(form, "DR");
    return installWidgetResources(pdf, dr);
}

std::string fieldDAString(const Pdf &pdf, pdf_obj *widget)
{
    // The search stops at the nearest level that has a DA of whatever type. If that value is not a
    // string, the lookup goes on to the AcroForm and not to higher ancestors.
    pdf_obj *da = inherited(pdf, widget, "DA");
    if (pdf.isString(da))
        return pdf.bytes(da);
    pdf_obj *form = pdf.acroForm();
    da = form ? pdf.get(form, "DA") : nullptr;
    if (pdf.isString(da))
        return pdf.bytes(da);
    return defaultFieldDA();
}

} // namespace forms
} // namespace vy
