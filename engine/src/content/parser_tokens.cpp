// Reading a content stream into operands and operators: the common tokens
// straight from the data, the rest through MuPDF's lexer.
#include "content/parser_impl.h"

#include "content/number_reader.h"
#include "core/limits.h"

namespace vy {
namespace content {
namespace parsing {

namespace {

const int kStepLimit = 100;
const int kCancelCheckTokens = 4096;

// The common tokens of content read straight from the data: plain numbers,
// names and operators, as MuPDF's lexer reads them. Everything else
// (strings, arrays, dictionaries, names with escapes, odd numbers) is left
// to that lexer.
struct QuickToken
{
    enum Kind { End, Int, Real, Name, Keyword, Constant, Other };
    Kind kind = Other;
    float num = 0;
    char text[128];
    size_t len = 0;
};

// The classes of bytes the tokenizer tells apart, by table: white space,
// delimiters, and '#' (which makes a name MuPDF's lexer's to read).
enum ByteClass : uint8_t { kWhite = 1, kDelim = 2, kHash = 4 };

struct ByteClasses
{
    uint8_t of[256] = {};
    constexpr ByteClasses()
    {
        for (unsigned char c : {0, 9, 10, 12, 13, 32})
            of[c] = kWhite;
        for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
            of[c] = kDelim;
        of[(unsigned char)'#'] = kHash;
    }
};
constexpr ByteClasses kClasses;

inline bool isWhite(unsigned char c)
{
    return kClasses.of[c] & kWhite;
}

inline bool isDelim(unsigned char c)
{
    return kClasses.of[c] & kDelim;
}

// Skips white space and comments from *pos, then reads a token there when
// it is one of the common ones (*pos moves past it); Other leaves *pos at
// the token for MuPDF's lexer.
QuickToken::Kind quickToken(const unsigned char *d, size_t n, size_t *pos, QuickToken *t)
{
    size_t p = *pos;
    for (;;) {
        while (p < n && isWhite(d[p]))
            ++p;
        if (p < n && d[p] == '%') {
            while (p < n && d[p] != '\n' && d[p] != '\r')
                ++p;
            continue;
        }
        break;
    }
    *pos = p;
    if (p >= n)
        return t->kind = QuickToken::End;
    const unsigned char c = d[p];
    size_t e = p;
    auto ends = [&](size_t at) { return at >= n || (kClasses.of[d[at]] & (kWhite | kDelim)); };
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        // [-]digits[.digits] or [-].digits; the lexer treats other forms
        // (several signs, several dots, long integer parts) its own way.
        if (c == '-')
            ++e;
        size_t digits = 0, dot = 0;
        bool real = false;
        ShortDecimal number; // read on the way
        while (e < n && d[e] >= '0' && d[e] <= '9')
            number.digit(char(d[e]), false), ++e, ++digits;
        const size_t intDigits = digits;
        if (e < n && d[e] == '.') {
            real = true;
            dot = e;
            ++e;
            while (e < n && d[e] >= '0' && d[e] <= '9')
                number.digit(char(d[e]), true), ++e, ++digits;
        }
        if (!digits || !ends(e) || e - p >= sizeof t->text)
            return t->kind = QuickToken::Other;
        if (!real) {
            if (intDigits > 9)
                return t->kind = QuickToken::Other;
            int v = 0;
            for (size_t i = c == '-' ? p + 1 : p; i < e; ++i)
                v = v * 10 + (d[i] - '0');
            t->num = float(c == '-' ? -v : v);
            *pos = e;
            return t->kind = QuickToken::Int;
        }
        if (dot - p >= 10)
            return t->kind = QuickToken::Other;
        if (number.exact) {
            t->num = number.value(c == '-');
        } else {
            std::memcpy(t->text, d + p, e - p);
            t->text[e - p] = 0;
            t->num = fz_atof(t->text);
        }
        *pos = e;
        return t->kind = QuickToken::Real;
    }
    const bool name = c == '/';
    if (name)
        ++e;
    else if (isDelim(c) || c == '+')
        return t->kind = QuickToken::Other;
    const size_t start = e;
    while (e < n && !kClasses.of[d[e]])
        ++e;
    if (e < n && d[e] == '#')
        return t->kind = QuickToken::Other;
    const size_t len = e - start;
    if (len >= sizeof t->text)
        return t->kind = QuickToken::Other;
    std::memcpy(t->text, d + start, len);
    t->text[len] = 0;
    t->len = len;
    *pos = e;
    if (name)
        return t->kind = QuickToken::Name;
    if ((len == 4 || len == 5) && (t->text[0] == 't' || t->text[0] == 'f' || t->text[0] == 'n')
        && (!std::strcmp(t->text, "true") || !std::strcmp(t->text, "false") || !std::strcmp(t->text, "null")))
        return t->kind = QuickToken::Constant;
    return t->kind = QuickToken::Keyword;
}

} // namespace

void Parser::makeRoom()
{
    if (opCount >= kMaxOperands) {
        std::rotate(ops.begin(), ops.begin() + 1, ops.begin() + ptrdiff_t(opCount));
        --opCount;
    }
    if (opCount == ops.size())
        ops.emplace_back();
}

// An array inside a text object, read as the renderer reads the operand
// of TJ there: numbers and strings up to "]". Anything else in it (an
// operator, a name, an array) is a syntax error that drops the whole
// array, and the rest of it up to the next "]" is passed over, so nothing
// of it is drawn; "Tw" or "Tc" right after a number still set that
// spacing first. Null for an array dropped or cut short by the data's end.
ObjRef Parser::textArray(fz_stream *stm, pdf_lexbuf *lb, fz_buffer *buf)
{
    ObjRef arr;
    pdf_document *d = doc;
    // One protected block reads the array up to its end or the first
    // token that has no place in it (its kind in stop).
    pdf_token stop = PDF_TOK_EOF;
    float last = 0;
    bool lastIsNumber = false;
    const bool read = guarded(ctx, [&] {
        arr.reset(pdf_new_array(ctx, d, 4));
        pdf_obj *a = arr.get();
        for (;;) {
            const pdf_token tok = pdf_lex(ctx, stm, lb);
            if (tok == PDF_TOK_INT || tok == PDF_TOK_REAL) {
                last = tok == PDF_TOK_INT ? float(lb->i) : lb->f;
                lastIsNumber = true;
                if (tok == PDF_TOK_INT)
                    pdf_array_push_int(ctx, a, lb->i);
                else
                    pdf_array_push_real(ctx, a, lb->f);
            } else if (tok == PDF_TOK_STRING) {
                lastIsNumber = false;
                pdf_array_push_string(ctx, a, lb->scratch, lb->len);
            } else {
                stop = tok;
                return;
            }
        }
    });
    if (read && stop == PDF_TOK_CLOSE_ARRAY)
        return arr;
    if (read && stop == PDF_TOK_KEYWORD && lastIsNumber && lb->scratch[0] == 'T'
        && (lb->scratch[1] == 'w' || lb->scratch[1] == 'c') && lb->scratch[2] == 0) {
        const char kw[3] = {'T', lb->scratch[1], 0};
        clearOps();
        pushNum(last);
        op(kw, stm, buf);
    }
    clearOps();
    // The rest of a broken array, up to its "]", is passed over.
    if (read && stop != PDF_TOK_EOF)
        guarded(ctx, [&] {
            for (pdf_token tok = PDF_TOK_EOF;
                 (tok = pdf_lex(ctx, stm, lb)) != PDF_TOK_CLOSE_ARRAY && tok != PDF_TOK_EOF;) { }
        });
    return ObjRef();
}

void Parser::parseStream(fz_buffer *buf)
{
    StreamRef stream;
    if (!guarded(ctx, [&] { stream.reset(fz_open_buffer(ctx, buf)); }))
        return;
    fz_stream *stm = stream.get();
    pdf_lexbuf lb;
    pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
    pdf_document *d = doc;
    int errors = 0;
    unsigned char *data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buf, &data);
    size_t pos = 0; // where the next token starts, or after white space before it
    QuickToken quick;
    for (int tokens = 1;; ++tokens) {
        if (createdInStep >= kStepLimit)
            mergeLinks();
        if (tokens % kCancelCheckTokens == 0 && vy::cancelled()) {
            stopped = true;
            break;
        }
        const QuickToken::Kind kind = quickToken(data, size, &pos, &quick);
        if (kind == QuickToken::End)
            break;
        if (kind != QuickToken::Other) {
            element();
            switch (kind) {
            case QuickToken::Int:
            case QuickToken::Real:
                pushNum(quick.num);
                break;
            case QuickToken::Name:
                pushName(quick.text, quick.len);
                break;
            case QuickToken::Constant:
                pushOther();
                break;
            default: {
                // An inline image is read from the stream, right after "BI".
                const bool inlineImage = !std::strcmp(quick.text, "BI");
                if (inlineImage && !guarded(ctx, [&] { fz_seek(ctx, stm, int64_t(pos), SEEK_SET); }))
                    goto done;
                op(quick.text, stm, buf);
                if (inlineImage)
                    pos = size_t(fz_tell(ctx, stm));
                break;
            }
            }
            continue;
        }
        pdf_token tok = PDF_TOK_EOF;
        // The position in a buffer stream: no MuPDF error can come of it.
        const int64_t before = int64_t(pos);
        if (!guarded(ctx, [&] {
                fz_seek(ctx, stm, before, SEEK_SET);
                tok = pdf_lex(ctx, stm, &lb);
            }))
            break; // a broken filter or lexer error ends this stream
        if (tok == PDF_TOK_EOF)
            break;
        element();
        switch (tok) {
        case PDF_TOK_INT:
            pushNum((float)lb.i);
            break;
        case PDF_TOK_REAL:
            pushNum(lb.f);
            break;
        case PDF_TOK_NAME:
            pushName(lb.scratch, std::strlen(lb.scratch));
            break;
        case PDF_TOK_STRING:
            pushString(lb.scratch, lb.len);
            break;
        case PDF_TOK_OPEN_ARRAY:
        case PDF_TOK_OPEN_DICT: {
            ObjRef obj;
            bool isArray = tok == PDF_TOK_OPEN_ARRAY;
            if (isArray && tDepth > 0) {
                obj = textArray(stm, &lb, buf);
                if (obj)
                    pushObj(std::move(obj));
                break;
            }
            if (guarded(ctx, [&] {
                    obj.reset(isArray ? pdf_parse_array(ctx, d, stm, &lb) : pdf_parse_dict(ctx, d, stm, &lb));
                })) {
                pushObj(std::move(obj));
            } else {
                clearOps();
            }
            break;
        }
        case PDF_TOK_TRUE:
        case PDF_TOK_FALSE:
        case PDF_TOK_NULL:
            pushOther();
            break;
        case PDF_TOK_KEYWORD:
            op(lb.scratch, stm, buf);
            break;
        case PDF_TOK_ERROR: {
            const int64_t after = fz_tell(ctx, stm);
            if (after <= before || ++errors > 10000)
                goto done;
            clearOps();
            break;
        }
        default:
            // Tokens that have no meaning in content ("obj", "R", braces ...)
            clearOps();
            break;
        }
        pos = size_t(fz_tell(ctx, stm));
    }
done:
    pdf_lexbuf_fin(ctx, &lb);
}

} // namespace parsing
} // namespace content
} // namespace vy
