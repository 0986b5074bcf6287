/*
 * Colours JavaScript one line at a time in a single scan from left to right. Each token is
 * recognised by its first characters, formatted and skipped whole, so quotes or slashes inside it
 * are not read again. Two things are carried along: the block state, which takes an open block
 * comment or template string into the next line, and regExpAllowed, which tells from the token
 * before whether a slash divides or opens a regular expression.
 */
#include "VyJavaScriptHighlighter.h"

#include <QSet>

namespace {

const QSet<QString> &keywords()
{
    // Built on the first call and shared by all highlighters after that.
    static const QSet<QString> words = {
            QStringLiteral("break"),    QStringLiteral("case"),     QStringLiteral("catch"),
            QStringLiteral("class"),    QStringLiteral("const"),    QStringLiteral("continue"),
            QStringLiteral("debugger"), QStringLiteral("default"),  QStringLiteral("delete"),
            QStringLiteral("do"),       QStringLiteral("else"),     QStringLiteral("export"),
            QStringLiteral("extends"),  QStringLiteral("false"),    QStringLiteral("finally"),
            QStringLiteral("for"),      QStringLiteral("function"), QStringLiteral("if"),
            QStringLiteral("import"),   QStringLiteral("in"),       QStringLiteral("instanceof"),
            QStringLiteral("let"),      QStringLiteral("new"),      QStringLiteral("null"),
            QStringLiteral("return"),   QStringLiteral("super"),    QStringLiteral("switch"),
            QStringLiteral("this"),     QStringLiteral("throw"),    QStringLiteral("true"),
            QStringLiteral("try"),      QStringLiteral("typeof"),   QStringLiteral("undefined"),
            QStringLiteral("var"),      QStringLiteral("void"),     QStringLiteral("while"),
            QStringLiteral("with"),     QStringLiteral("yield"),    QStringLiteral("async"),
            QStringLiteral("await"),    QStringLiteral("of"),       QStringLiteral("static"),
            QStringLiteral("get"),      QStringLiteral("set"),      QStringLiteral("NaN"),
            QStringLiteral("Infinity"),
    };
    return words;
}

// Keywords after which a slash starts a regular expression.
bool allowsRegExpAfterWord(const QString &p_word)
{
    // These words expect an operand next, so in "return /x/" the slash cannot divide. Any other
    // word, as in "width / 2", counts as a value.
    return p_word == QLatin1String("return") || p_word == QLatin1String("typeof") || p_word == QLatin1String("case")
           || p_word == QLatin1String("in") || p_word == QLatin1String("of") || p_word == QLatin1String("delete")
           || p_word == QLatin1String("void") || p_word == QLatin1String("throw") || p_word == QLatin1String("new")
           || p_word == QLatin1String("yield") || p_word == QLatin1String("await");
}

bool isIdentifierStart(QChar p_c)
{
    return p_c.isLetter() || p_c == QLatin1Char('_') || p_c == QLatin1Char('$');
}

bool isIdentifierPart(QChar p_c)
{
    return isIdentifierStart(p_c) || p_c.isDigit();
}

QTextCharFormat makeFormat(const QColor &p_color, bool p_bold = false, bool p_italic = false)
{
    QTextCharFormat f;
    f.setForeground(p_color);
    if (p_bold)
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(p_italic);
    return f;
}

} // namespace

VyJavaScriptHighlighter::VyJavaScriptHighlighter(QTextDocument *p_document) : QSyntaxHighlighter(p_document)
{
    m_formats[Keyword] = makeFormat(QColor(0, 0, 160), true);
    m_formats[Number] = makeFormat(QColor(160, 80, 0));
    m_formats[String] = makeFormat(QColor(0, 128, 0));
    m_formats[Template] = makeFormat(QColor(0, 128, 96));
    m_formats[RegExp] = makeFormat(QColor(160, 0, 96));
    m_formats[Comment] = makeFormat(QColor(128, 128, 128), false, true);
}

void VyJavaScriptHighlighter::highlightBlock(const QString &p_text)
{
    const int n = p_text.size();
    int i = 0;
    // Qt gives -1 when there is no previous block or it has no state yet; both count as Normal.
    int state = previousBlockState() < 0 ? Normal : previousBlockState();
    // A slash starts a regular expression at the start of an expression:
    // at the line's start, after an operator or an opening bracket.
    bool regExpAllowed = true;

    // Ends an open block comment or template string carried in.
    const auto continueOpen = [&](int p_from) {
        // Returns the index after the closing mark, or n when there is none; the state then stays
        // open and the next line carries on.
        if (state == InBlockComment) {
            const int end = p_text.indexOf(QLatin1String("*/"), p_from);
            const int stop = end < 0 ? n : end + 2;
            setFormat(p_from, stop - p_from, m_formats[Comment]);
            if (end >= 0)
                state = Normal;
            return stop;
        }
        int j = p_from;
        while (j < n && p_text[j] != QLatin1Char('`')) {
            // Skips the escaped character, so an escaped backtick does not close the string. A
            // backslash at the line's end takes j to n + 1, which is why stop is capped at n.
            if (p_text[j] == QLatin1Char('\\'))
                ++j;
            ++j;
        }
        const int stop = qMin(n, j + 1);
        setFormat(p_from, stop - p_from, m_formats[Template]);
        if (j < n)
            state = Normal;
        return stop;
    };

    // If the line closes nothing, i becomes n, the loop below does not run and the open state is
    // passed on.
    if (state != Normal) {
        i = continueOpen(0);
        regExpAllowed = false;
    }
    while (i < n) {
        const QChar c = p_text[i];
        // Spaces leave regExpAllowed alone: in "a / b" the slash is still judged by the "a".
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? p_text[i + 1] : QChar();
        // Both comment forms must be tested before the regular expression, which also starts with
        // a slash.
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            setFormat(i, n - i, m_formats[Comment]);
            break;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            state = InBlockComment;
            const int start = i;
            i = continueOpen(i + 2);
            setFormat(start, 2, m_formats[Comment]);
            continue;
        }
        if (c == QLatin1Char('`')) {
            state = InTemplate;
            const int start = i;
            i = continueOpen(i + 1);
            setFormat(start, 1, m_formats[Template]);
            regExpAllowed = false;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            // A string without its closing quote is coloured to the line's end, but no state is
            // set, so the next line starts as Normal.
            while (j < n && p_text[j] != c) {
                if (p_text[j] == QLatin1Char('\\'))
                    ++j;
                ++j;
            }
            const int stop = qMin(n, j + 1);
            setFormat(i, stop - i, m_formats[String]);
            i = stop;
            regExpAllowed = false;
            continue;
        }
        if (c == QLatin1Char('/') && regExpAllowed) {
            int j = i + 1;
            // A slash inside brackets does not end the expression: in "/[/]/" the one at index 2
            // is passed over and the one at index 4 closes it.
            bool inClass = false;
            while (j < n) {
                const QChar d = p_text[j];
                if (d == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (d == QLatin1Char('['))
                    inClass = true;
                else if (d == QLatin1Char(']'))
                    inClass = false;
                else if (d == QLatin1Char('/') && !inClass)
                    break;
                ++j;
            }
            // j stops short of n only at a closing slash. The letters behind it are flags, as in
            // "/a/gi".
            if (j < n) {
                ++j;
                while (j < n && p_text[j].isLetter())
                    ++j;
                setFormat(i, j - i, m_formats[RegExp]);
                i = j;
                regExpAllowed = false;
                continue;
            }
            // No closing slash on the line: a division.
        }
        if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            int j = i + 1;
            // A sign belongs to the number only right after an e: "1e-5" is one token, while "1-2"
            // stops at the minus. Letters are taken in for forms such as "0xFF" and "10n".
            while (j < n
                   && (p_text[j].isLetterOrNumber() || p_text[j] == QLatin1Char('.') || p_text[j] == '_'
                       || ((p_text[j] == '+' || p_text[j] == '-') && (p_text[j - 1] == 'e' || p_text[j - 1] == 'E'))))
                ++j;
            setFormat(i, j - i, m_formats[Number]);
            i = j;
            regExpAllowed = false;
            continue;
        }
        if (isIdentifierStart(c)) {
            int j = i + 1;
            while (j < n && isIdentifierPart(p_text[j]))
                ++j;
            const QString word = p_text.mid(i, j - i);
            if (keywords().contains(word))
                setFormat(i, j - i, m_formats[Keyword]);
            // Set for plain identifiers as well, which makes a following slash a division.
            regExpAllowed = allowsRegExpAfterWord(word);
            i = j;
            continue;
        }
        // After a closing bracket a slash divides, as in "(a + b) / 2"; after any other sign an
        // operand is expected.
        regExpAllowed = !(c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'));
        ++i;
    }
    setCurrentBlockState(state);
}
