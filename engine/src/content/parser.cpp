#include "content/parser.h"

#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/image_object.h"
#include "content/number_reader.h"
#include "content/page_holder.h"
#include "content/path_object.h"
#include "content/shading_object.h"
#include "content/text_object.h"
#include "core/guarded.h"
#include "core/limits.h"

#include <algorithm>
#include <cstdint>

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace vy {
namespace content {

namespace {

struct Operand
{
    enum Kind : uint8_t { Num, Name, Str, Obj, Other };
    Kind kind = Other;
    float num = 0;
    std::string str;
    ObjRef obj;
};

struct GState
{
    fz_matrix ctm = fz_identity;
    std::shared_ptr<const ColorState> color;
    std::shared_ptr<const LineState> line;
    std::shared_ptr<const GeneralState> general;
    std::shared_ptr<const ClipPath> clip;
    std::shared_ptr<const TextState> text;
};

// A device colour operator ("g", "rg", "k" and their stroking forms)
// applied to a colour state whose other half is a device colour too: the
// parser keeps the states such operators made, so that objects drawn in
// the same colours share one state and the colour is converted once.
struct DeviceColorKey
{
    uint8_t fill = 0; // which half the operator sets
    uint8_t space = 0, n = 0; // the colour set
    uint8_t otherSpace = 0, otherN = 0, otherHasRgb = 0; // the half kept
    float comps[4] = {0, 0, 0, 0};
    float otherComps[4] = {0, 0, 0, 0};
    float otherRgb[3] = {0, 0, 0};
    bool operator==(const DeviceColorKey &o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

struct DeviceColorHash
{
    size_t operator()(const DeviceColorKey &k) const
    {
        static_assert(sizeof k % sizeof(uint32_t) == 0, "the key is hashed by words");
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof k; i += sizeof(uint32_t)) {
            uint32_t word;
            std::memcpy(&word, reinterpret_cast<const unsigned char *>(&k) + i, sizeof word);
            h = (h ^ word) * 1099511628211ull;
        }
        return size_t(h ^ (h >> 29));
    }
};

bool isDeviceColor(const Color &c)
{
    return (c.space == Color::None || c.space == Color::Gray || c.space == Color::RGB || c.space == Color::CMYK)
           && !c.csObj && !c.pattern && c.n >= 0 && c.n <= 4 && c.comps.size() == size_t(c.n);
}

const size_t kMaxSharedColors = 4096;

// The parts of a graphics state record, by identity: the parser keeps the
// records it made, so that objects drawn in the same state share one.
struct StateKey
{
    const void *parts[4];
    MarkList marks;
    bool operator==(const StateKey &o) const { return std::equal(parts, parts + 4, o.parts) && marks == o.marks; }
};

struct StateKeyHash
{
    size_t operator()(const StateKey &k) const
    {
        size_t h = 0;
        for (const void *p : k.parts)
            h = h * 31 + std::hash<const void *>()(p);
        for (const auto &m : k.marks)
            h = h * 31 + std::hash<const void *>()(m.get());
        return h;
    }
};

const size_t kMaxSharedStates = 4096;
const int kStepLimit = 100;
const int kCancelCheckTokens = 4096;

// The decoded data of a content stream, at most bound bytes (0: no bound);
// *cut tells whether more followed. A read error ends the data where it
// occurs, as it ends drawing. Throws MuPDF errors (allocation, cancel).
fz_buffer *readContent(fz_context *ctx, pdf_obj *stream, size_t bound, bool *cut)
{
    if (!bound)
        return pdf_load_stream(ctx, stream);
    fz_stream *stm = pdf_open_stream(ctx, stream);
    fz_buffer *buf = nullptr;
    fz_var(buf);
    fz_try(ctx)
    {
        buf = fz_new_buffer(ctx, 4096);
        for (;;) {
            if (buf->len >= bound) {
                *cut = fz_peek_byte(ctx, stm) != EOF;
                break;
            }
            if (vy::cancelled())
                fz_throw(ctx, FZ_ERROR_ABORT, "reading cancelled");
            if (buf->cap - buf->len < 4096)
                fz_grow_buffer(ctx, buf);
            const size_t want = std::min(buf->cap - buf->len, bound - buf->len);
            size_t n = 0;
            fz_var(n);
            fz_try(ctx)
            {
                n = fz_read(ctx, stm, buf->data + buf->len, want);
            }
            fz_catch(ctx)
            {
                if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                    fz_rethrow(ctx);
                n = 0;
            }
            if (n == 0)
                break;
            buf->len += n;
        }
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, buf);
        fz_rethrow(ctx);
    }
    return buf;
}
const size_t kMaxOperands = 64;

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

inline bool isWhite(unsigned char c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

inline bool isDelim(unsigned char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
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
    auto ends = [&](size_t at) { return at >= n || isWhite(d[at]) || isDelim(d[at]); };
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        // [-]digits[.digits] or [-].digits; the lexer treats other forms
        // (several signs, several dots, long integer parts) its own way.
        if (c == '-')
            ++e;
        size_t digits = 0, dot = 0;
        bool real = false;
        while (e < n && d[e] >= '0' && d[e] <= '9')
            ++e, ++digits;
        const size_t intDigits = digits;
        if (e < n && d[e] == '.') {
            real = true;
            dot = e;
            ++e;
            while (e < n && d[e] >= '0' && d[e] <= '9')
                ++e, ++digits;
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
        if (!readShortDecimal(reinterpret_cast<const char *>(d + p), e - p, &t->num)) {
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
    while (!ends(e)) {
        if (d[e] == '#')
            return t->kind = QuickToken::Other;
        ++e;
    }
    const size_t len = e - start;
    if (len >= sizeof t->text)
        return t->kind = QuickToken::Other;
    std::memcpy(t->text, d + start, len);
    t->text[len] = 0;
    t->len = len;
    *pos = e;
    if (name)
        return t->kind = QuickToken::Name;
    if (!std::strcmp(t->text, "true") || !std::strcmp(t->text, "false") || !std::strcmp(t->text, "null"))
        return t->kind = QuickToken::Constant;
    return t->kind = QuickToken::Keyword;
}

class Parser
{
public:
    Parser(fz_context *c, Holder *h) : ctx(c), holder(h), doc(h->doc)
    {
        res = holder->resources.get();
        auto color = std::make_shared<ColorState>();
        if (!holder->isForm()) {
            // A page starts black on black; a form inherits what its user set,
            // so its colours stay unset until it sets them.
            color->fill.space = color->stroke.space = Color::Gray;
            color->fill.n = color->stroke.n = 1;
            color->fill.comps = color->stroke.comps = {0};
            color->fill.hasRgb = color->stroke.hasRgb = true;
        }
        cur.color = color;
        cur.line = std::make_shared<LineState>();
        cur.general = std::make_shared<GeneralState>();
        cur.clip = std::make_shared<ClipPath>();
        cur.text = std::make_shared<TextState>();
        markStack.emplace_back();
        if (holder->isForm()) {
            // A form's objects carry its Matrix.
            pdf_obj *d = holder->dict.get();
            fz_matrix m = fz_identity;
            guarded(ctx, [&] { m = pdf_dict_get_matrix(ctx, d, PDF_NAME(Matrix)); });
            cur.ctm = m;
        }
    }
    ~Parser() { clearOps(); }

    // False when cancelled part way.
    bool run();

private:
    fz_context *ctx;
    Holder *holder;
    pdf_document *doc;
    pdf_obj *res;

    std::vector<Operand> ops;
    GState cur;
    std::unordered_map<DeviceColorKey, std::shared_ptr<const ColorState>, DeviceColorHash> deviceColors;
    std::unordered_map<StateKey, std::shared_ptr<const GraphicsState>, StateKeyHash> states;
    std::shared_ptr<const GraphicsState> lastState;
    std::vector<GState> stack;
    std::vector<MarkList> markStack;
    fz_matrix tm = fz_identity, tlm = fz_identity;
    Path curPath;
    int pendingClip = 0;
    std::vector<std::shared_ptr<const TextObject>> textClips;
    int clipOnlyDepth = 0; // inside the writer's own clipping-text sequence

    int streamIndex = 0;
    int prevStream = -1;
    StreamSet pending;
    std::vector<PageObject *> newObjects;
    int createdInStep = 0;
    bool stopped = false; // cancelled
    int gDepth = 0, tDepth = 0, mDepth = 0;
    std::vector<std::pair<int, int>> links;
    std::map<int, fz_matrix> firstCTM, lastCTM;

    // ---- operands
    void clearOps() { ops.clear(); }
    void pushOp(Operand &&o)
    {
        if (ops.size() >= kMaxOperands)
            ops.erase(ops.begin());
        ops.push_back(std::move(o));
    }
    // Operand i counted from the top (0 = last pushed).
    const Operand *top(size_t i) const { return i < ops.size() ? &ops[ops.size() - 1 - i] : nullptr; }
    float num(size_t i) const
    {
        const Operand *o = top(i);
        return o && o->kind == Operand::Num ? o->num : 0.f;
    }
    std::string name(size_t i) const
    {
        const Operand *o = top(i);
        return o && o->kind == Operand::Name ? o->str : std::string();
    }
    // Number operand i of the operator, counted in the order they were
    // written: an operator takes its numbers from the first one on, extra
    // ones are ignored and missing ones read 0, as the renderer reads them.
    float arg(size_t i) const { return i < numCount ? numbers[i] : 0.f; }
    static const size_t kMaxNumbers = 32;
    float numbers[kMaxNumbers];
    size_t numCount = 0;

    // ---- tracking
    void element()
    {
        if (streamIndex != prevStream) {
            if (prevStream >= 0 && streamIndex >= 0 && prevStream < streamIndex
                && (gDepth > 0 || tDepth > 0 || mDepth > 0))
                links.emplace_back(prevStream, streamIndex);
            prevStream = streamIndex;
        }
        // Indices come in rising order: the last one is most often there.
        if (pending.empty() || pending.back() != streamIndex)
            pending.insert(streamIndex);
    }
    void recordCTM()
    {
        if (streamIndex < 0)
            return;
        lastCTM[streamIndex] = cur.ctm;
        firstCTM[streamIndex + 1] = cur.ctm;
    }
    void addObject(std::unique_ptr<PageObject> o)
    {
        int c = streamIndex;
        if (pending.empty()) {
            pending.insert(c);
        } else {
            int s = std::max(0, *pending.begin());
            for (int i = s; i <= c; ++i)
                pending.insert(i);
        }
        o->streamSet = pending;
        o->contentStream = c;
        o->setState(currentState());
        o->updateBounds();
        newObjects.push_back(o.get());
        pending.clear();
        holder->append(std::move(o));
        ++createdInStep;
    }
    // The record of the graphics state in force: the one made for an
    // earlier object in the same state, or a new one. The parts it keeps
    // alive keep their addresses unique while it is known.
    std::shared_ptr<const GraphicsState> currentState()
    {
        const MarkList &marks = markStack.back();
        auto same = [&](const GraphicsState &s) {
            return s.color == cur.color && s.line == cur.line && s.general == cur.general && s.clip == cur.clip
                   && s.marks == marks;
        };
        if (lastState && same(*lastState))
            return lastState;
        StateKey key {{cur.color.get(), cur.line.get(), cur.general.get(), cur.clip.get()}, marks};
        auto it = states.find(key);
        if (it != states.end()) {
            lastState = it->second;
            return lastState;
        }
        auto made = std::make_shared<GraphicsState>();
        made->color = cur.color;
        made->line = cur.line;
        made->general = cur.general;
        made->clip = cur.clip;
        made->marks = marks;
        if (states.size() >= kMaxSharedStates)
            states.clear();
        states.emplace(std::move(key), made);
        lastState = made;
        return lastState;
    }
    // Opens a marked-content sequence: the objects inside carry the mark.
    void beginMark(std::shared_ptr<MarkItem> item)
    {
        MarkList l = markStack.back();
        l.push_back(std::move(item));
        markStack.push_back(std::move(l));
        ++mDepth;
    }
    void mergeLinks()
    {
        if (!links.empty()) {
            for (PageObject *o : newObjects) {
                StreamSet &s = o->streamSet;
                bool again = true;
                while (again) {
                    again = false;
                    for (int e : s) {
                        bool added = false;
                        for (const auto &l : links) {
                            if (e == l.first && !s.contains(l.second))
                                added |= s.insert(l.second);
                            else if (e == l.second && !s.contains(l.first))
                                added |= s.insert(l.first);
                        }
                        if (added) {
                            again = true;
                            break;
                        }
                    }
                }
            }
        }
        newObjects.clear();
        createdInStep = 0;
    }

    // ---- resources
    pdf_obj *resource(const char *type, const std::string &key)
    {
        pdf_obj *out = nullptr;
        pdf_obj *r = res;
        const char *k = key.c_str();
        guarded(ctx, [&] { out = pdf_dict_gets(ctx, pdf_dict_gets(ctx, r, type), k); });
        return out;
    }

    void parseStream(fz_buffer *buf);
    void op(const char *kw, fz_stream *stm, fz_buffer *buf);
    void setColorSpace(bool fill);
    void setColor(bool fill, bool withPattern);
    void setDeviceColor(bool fill, Color::Space space, int n);
    void fillRgb(Color &c, fz_colorspace *cs);
    void applyExtGState(const std::string &key);
    void paintPath(int fillMode, bool stroke, bool close);
    void showText(const unsigned char *s, size_t len);
    void finishText(std::unique_ptr<TextObject> t, const fz_matrix &after);
    fz_matrix penAfterString(fz_matrix m, const unsigned char *p, const unsigned char *e) const;
    fz_matrix penAfterSpace(const fz_matrix &m, float adjust) const;
    void showTextArray(pdf_obj *arr);
    void doXObject(const std::string &key);
    void doShading(const std::string &key);
    void inlineImage(fz_stream *stm, fz_buffer *buf);
    void endText();
};

// ---- colours ----------------------------------------------------------------

void Parser::fillRgb(Color &c, fz_colorspace *cs)
{
    c.hasRgb = false;
    if (!cs || (int)c.comps.size() < fz_colorspace_n(ctx, cs))
        return;
    float out[3] = {0, 0, 0};
    const float *in = c.comps.data();
    if (guarded(ctx,
                [&] { fz_convert_color(ctx, cs, in, fz_device_rgb(ctx), out, nullptr, fz_default_color_params); })) {
        c.hasRgb = true;
        for (int i = 0; i < 3; ++i)
            c.rgb[i] = out[i];
    }
}

static fz_colorspace *deviceSpace(fz_context *ctx, Color::Space s)
{
    switch (s) {
    case Color::Gray:
        return fz_device_gray(ctx);
    case Color::RGB:
        return fz_device_rgb(ctx);
    case Color::CMYK:
        return fz_device_cmyk(ctx);
    default:
        return nullptr;
    }
}

void Parser::setDeviceColor(bool fill, Color::Space space, int n)
{
    DeviceColorKey key;
    const Color &other = fill ? cur.color->stroke : cur.color->fill;
    const bool shareable = isDeviceColor(other);
    if (shareable) {
        // Padding bytes take part in the comparison: they start zeroed.
        std::memset(static_cast<void *>(&key), 0, sizeof key);
        key.fill = fill;
        key.space = uint8_t(space);
        key.n = uint8_t(n);
        for (int i = 0; i < n; ++i)
            key.comps[i] = arg((size_t)i);
        key.otherSpace = uint8_t(other.space);
        key.otherN = uint8_t(other.n);
        key.otherHasRgb = other.hasRgb;
        std::copy(other.comps.begin(), other.comps.end(), key.otherComps);
        std::copy(other.rgb, other.rgb + 3, key.otherRgb);
        auto it = deviceColors.find(key);
        if (it != deviceColors.end()) {
            cur.color = it->second;
            return;
        }
    }
    ColorState &cs = ownState(cur.color);
    Color &c = fill ? cs.fill : cs.stroke;
    c = Color();
    c.space = space;
    c.n = n;
    c.comps.resize((size_t)n);
    for (int i = 0; i < n; ++i)
        c.comps[(size_t)i] = arg((size_t)i);
    fillRgb(c, deviceSpace(ctx, space));
    if (shareable && deviceColors.size() < kMaxSharedColors)
        deviceColors.emplace(key, cur.color);
}

void Parser::setColorSpace(bool fill)
{
    std::string nm = name(0);
    Color c;
    if (nm == "DeviceGray" || nm == "G") {
        c.space = Color::Gray, c.n = 1, c.comps = {0};
    } else if (nm == "DeviceRGB" || nm == "RGB") {
        c.space = Color::RGB, c.n = 3, c.comps = {0, 0, 0};
    } else if (nm == "DeviceCMYK" || nm == "CMYK") {
        c.space = Color::CMYK, c.n = 4, c.comps = {0, 0, 0, 1};
    } else if (nm == "Pattern") {
        c.space = Color::Pattern;
    } else {
        pdf_obj *csRef = resource("ColorSpace", nm);
        if (!csRef)
            return; // unknown colour space: the operator has no effect
        pdf_obj *resolved = nullptr;
        int isName = 0, isPattern = 0;
        guarded(ctx, [&] {
            resolved = pdf_resolve_indirect_chain(ctx, csRef);
            isName = pdf_is_name(ctx, resolved);
            isPattern =
                    pdf_is_array(ctx, resolved) && pdf_name_eq(ctx, pdf_array_get(ctx, resolved, 0), PDF_NAME(Pattern));
            if (!pdf_is_array(ctx, resolved) && pdf_name_eq(ctx, resolved, PDF_NAME(Pattern)))
                isPattern = 1;
        });
        if (isName && !isPattern) {
            const char *s = pdf_to_name(ctx, resolved);
            if (!strcmp(s, "DeviceGray"))
                c.space = Color::Gray, c.n = 1, c.comps = {0};
            else if (!strcmp(s, "DeviceRGB"))
                c.space = Color::RGB, c.n = 3, c.comps = {0, 0, 0};
            else if (!strcmp(s, "DeviceCMYK"))
                c.space = Color::CMYK, c.n = 4, c.comps = {0, 0, 0, 1};
            else
                return;
        } else if (isPattern) {
            c.space = Color::Pattern;
            c.csObj = ObjRef::keep(csRef);
            ColorspaceRef base;
            guarded(ctx, [&] {
                pdf_obj *b = pdf_is_array(ctx, resolved) ? pdf_array_get(ctx, resolved, 1) : nullptr;
                if (b)
                    base.reset(pdf_load_colorspace(ctx, b));
            });
            if (base)
                c.n = fz_colorspace_n(ctx, base.get());
        } else {
            ColorspaceRef cspace;
            guarded(ctx, [&] { cspace.reset(pdf_load_colorspace(ctx, resolved)); });
            if (!cspace)
                return;
            c.space = Color::Other;
            c.csObj = ObjRef::keep(csRef);
            c.n = fz_colorspace_n(ctx, cspace.get());
            c.comps.assign((size_t)c.n, 0.f);
            if (fz_colorspace_is_indexed(ctx, cspace.get()) == 0
                && fz_colorspace_type(ctx, cspace.get()) == FZ_COLORSPACE_CMYK && c.n == 4)
                c.comps[3] = 1;
            fillRgb(c, cspace.get());
        }
    }
    if (c.space == Color::Gray || c.space == Color::RGB || c.space == Color::CMYK)
        fillRgb(c, deviceSpace(ctx, c.space));
    ColorState &st = ownState(cur.color);
    (fill ? st.fill : st.stroke) = std::move(c);
}

void Parser::setColor(bool fill, bool withPattern)
{
    ColorState &st = ownState(cur.color);
    Color &c = fill ? st.fill : st.stroke;
    if (c.space == Color::None)
        c.space = Color::Gray, c.n = 1; // colour without a colour space: gray, as readers take it
    if (c.space == Color::Pattern) {
        if (!withPattern)
            return;
        std::string pn = name(0);
        pdf_obj *pat = resource("Pattern", pn);
        if (!pat)
            return;
        int ptype = 0, paint = 1;
        guarded(ctx, [&] {
            ptype = pdf_dict_get_int(ctx, pat, PDF_NAME(PatternType));
            paint = pdf_dict_get_int(ctx, pat, PDF_NAME(PaintType));
        });
        c.pattern = ObjRef::keep(pat);
        c.patternType = ptype;
        c.patternColored = !(ptype == 1 && paint == 2);
        c.comps.clear();
        size_t n = 0;
        while (n + 1 < ops.size() && top(n + 1)->kind == Operand::Num)
            ++n;
        for (size_t i = 0; i < n; ++i)
            c.comps.push_back(num(n - i));
        c.hasRgb = false;
        if (!c.patternColored && c.n > 0 && (int)c.comps.size() >= c.n) {
            // Fallback colour of an uncoloured pattern: its base colour.
            ColorspaceRef base;
            pdf_obj *arr = c.csObj.get();
            guarded(ctx, [&] {
                base.reset(pdf_load_colorspace(ctx, pdf_array_get(ctx, pdf_resolve_indirect_chain(ctx, arr), 1)));
            });
            if (base)
                fillRgb(c, base.get());
        }
        return;
    }
    // The space's components from the first number on.
    c.comps.assign((size_t)std::max(c.n, 0), 0.f);
    for (size_t i = 0; i < c.comps.size(); ++i)
        c.comps[i] = arg(i);
    if (c.space == Color::Other) {
        ColorspaceRef cspace;
        pdf_obj *o = c.csObj.get();
        guarded(ctx, [&] { cspace.reset(pdf_load_colorspace(ctx, pdf_resolve_indirect_chain(ctx, o))); });
        fillRgb(c, cspace.get());
    } else {
        fillRgb(c, deviceSpace(ctx, c.space));
    }
}

// ---- ExtGState --------------------------------------------------------------

void Parser::applyExtGState(const std::string &key)
{
    pdf_obj *gs = resource("ExtGState", key);
    if (!gs)
        return;
    struct Vals
    {
        pdf_obj *lw, *lc, *lj, *ml, *d, *ri, *op, *opl, *opm, *fl, *sm, *sa, *bm, *smask, *ca, *cal, *ais, *font;
    } v;
    memset(&v, 0, sizeof v);
    if (!guarded(ctx, [&] {
            pdf_obj *g = pdf_resolve_indirect_chain(ctx, gs);
            v.lw = pdf_dict_get(ctx, g, PDF_NAME(LW));
            v.lc = pdf_dict_get(ctx, g, PDF_NAME(LC));
            v.lj = pdf_dict_get(ctx, g, PDF_NAME(LJ));
            v.ml = pdf_dict_get(ctx, g, PDF_NAME(ML));
            v.d = pdf_dict_get(ctx, g, PDF_NAME(D));
            v.ri = pdf_dict_get(ctx, g, PDF_NAME(RI));
            v.op = pdf_dict_get(ctx, g, PDF_NAME(OP));
            v.opl = pdf_dict_get(ctx, g, PDF_NAME(op));
            v.opm = pdf_dict_get(ctx, g, PDF_NAME(OPM));
            v.fl = pdf_dict_get(ctx, g, PDF_NAME(FL));
            v.sm = pdf_dict_gets(ctx, g, "SM");
            v.sa = pdf_dict_gets(ctx, g, "SA");
            v.bm = pdf_dict_get(ctx, g, PDF_NAME(BM));
            v.smask = pdf_dict_get(ctx, g, PDF_NAME(SMask));
            v.ca = pdf_dict_get(ctx, g, PDF_NAME(CA));
            v.cal = pdf_dict_get(ctx, g, PDF_NAME(ca));
            v.ais = pdf_dict_gets(ctx, g, "AIS");
            v.font = pdf_dict_get(ctx, g, PDF_NAME(Font));
        }))
        return;
    if (v.lw || v.lc || v.lj || v.ml || v.d) {
        LineState &l = ownState(cur.line);
        if (v.lw)
            l.width = pdf_to_real(ctx, v.lw);
        if (v.lc)
            l.cap = pdf_to_int(ctx, v.lc);
        if (v.lj)
            l.join = pdf_to_int(ctx, v.lj);
        if (v.ml)
            l.miter = pdf_to_real(ctx, v.ml);
        if (v.d) {
            pdf_obj *arr = nullptr;
            float phase = 0;
            guarded(ctx, [&] {
                arr = pdf_array_get(ctx, v.d, 0);
                phase = pdf_array_get_real(ctx, v.d, 1);
            });
            l.dash.clear();
            int n = pdf_array_len(ctx, arr);
            for (int i = 0; i < n; ++i) {
                float f = 0;
                guarded(ctx, [&] { f = pdf_array_get_real(ctx, arr, i); });
                l.dash.push_back(f);
            }
            l.phase = phase;
        }
    }
    GeneralState &g = ownState(cur.general);
    if (v.ri) {
        const char *s = pdf_to_name(ctx, v.ri);
        for (int i = 0; i < 4; ++i)
            if (!strcmp(s, kIntentNames[i]))
                g.intent = i;
    }
    if (v.op) {
        g.strokeOverprint = pdf_to_bool(ctx, v.op);
        if (!v.opl)
            g.fillOverprint = g.strokeOverprint;
    }
    if (v.opl)
        g.fillOverprint = pdf_to_bool(ctx, v.opl);
    if (v.opm)
        g.overprintMode = pdf_to_int(ctx, v.opm);
    if (v.fl)
        g.flatness = pdf_to_real(ctx, v.fl);
    if (v.sm)
        g.smoothness = pdf_to_real(ctx, v.sm);
    if (v.sa)
        g.strokeAdjust = pdf_to_bool(ctx, v.sa);
    if (v.bm) {
        pdf_obj *b = v.bm;
        if (pdf_is_array(ctx, b)) {
            int n = pdf_array_len(ctx, b);
            for (int i = 0; i < n; ++i) {
                pdf_obj *e = nullptr;
                guarded(ctx, [&] { e = pdf_array_get(ctx, b, i); });
                const char *s = pdf_to_name(ctx, e);
                for (int k = 0; k < 16; ++k)
                    if (!strcmp(s, kBlendNames[k])) {
                        g.blend = k;
                        i = n;
                        break;
                    }
            }
        } else {
            const char *s = pdf_to_name(ctx, b);
            g.blend = 0;
            for (int k = 0; k < 16; ++k)
                if (!strcmp(s, kBlendNames[k]))
                    g.blend = k;
            if (!strcmp(s, "Compatible"))
                g.blend = 0;
        }
    }
    if (v.smask) {
        int isDict = 0;
        guarded(ctx, [&] { isDict = pdf_is_dict(ctx, v.smask); });
        g.softMask = isDict ? ObjRef::keep(v.smask) : ObjRef();
        g.softMaskCtm = cur.ctm;
    }
    if (v.ca)
        g.strokeAlpha = pdf_to_real(ctx, v.ca);
    if (v.cal)
        g.fillAlpha = pdf_to_real(ctx, v.cal);
    if (v.ais)
        g.alphaIsShape = pdf_to_bool(ctx, v.ais);
    if (v.font) {
        pdf_obj *f = nullptr;
        float size = 0;
        guarded(ctx, [&] {
            f = pdf_array_get(ctx, v.font, 0);
            size = pdf_array_get_real(ctx, v.font, 1);
        });
        if (f) {
            TextState &t = ownState(cur.text);
            t.font = loadFont(ctx, holder, f);
            t.fontResName.clear();
            t.size = size;
        }
    }
}

// ---- text ------------------------------------------------------------------------

// Appends the character codes of a string as the current font encodes them.
static void appendCodes(TextObject *t, const TextState &ts, const unsigned char *p, const unsigned char *e)
{
    pdf_cmap *enc = ts.font && ts.font->desc ? ts.font->desc.get()->encoding : nullptr;
    while (p < e) {
        unsigned int cpt = 0;
        int n = 1;
        if (enc) {
            n = pdf_decode_cmap(enc, const_cast<unsigned char *>(p), const_cast<unsigned char *>(e), &cpt);
            if (n <= 0)
                n = 1;
        } else {
            cpt = *p;
        }
        t->codes.push_back(cpt);
        t->codeLen.push_back((uint8_t)n);
        t->kerning.push_back(0);
        p += n;
    }
}

void Parser::finishText(std::unique_ptr<TextObject> t, const fz_matrix &after)
{
    const TextState &ts = *cur.text;
    fz_matrix trm = fz_concat(fz_make_matrix(ts.horzScale, 0, 0, 1, 0, ts.rise), tm);
    t->matrix = fz_concat(trm, cur.ctm);
    t->ctm = cur.ctm;
    t->layout();
    if (clipOnlyDepth > 0) {
        t->setState(currentState());
        textClips.push_back(std::shared_ptr<const TextObject>(std::move(t)));
    } else {
        if (ts.renderMode >= 4 && ts.renderMode <= 7)
            textClips.push_back(std::shared_ptr<const TextObject>(t->clone()));
        addObject(std::move(t));
    }
    tm = after;
}

// The pen moves glyph by glyph with the renderer's own steps and rounding,
// so that the next text starts exactly where the renderer's pen stands
// (summed widths drift over long chains of small moves). Codes the font
// cannot map draw nothing and do not move the pen; without a font nothing
// moves.
fz_matrix Parser::penAfterString(fz_matrix m, const unsigned char *p, const unsigned char *e) const
{
    const TextState &ts = *cur.text;
    pdf_font_desc *d = ts.font && ts.font->desc ? ts.font->desc.get() : nullptr;
    if (!d || !d->encoding)
        return m;
    while (p < e) {
        unsigned int cpt = 0;
        int n = pdf_decode_cmap(d->encoding, const_cast<unsigned char *>(p), const_cast<unsigned char *>(e), &cpt);
        if (n <= 0)
            n = 1;
        p += n;
        const int cid = pdf_lookup_cmap(d->encoding, cpt);
        if (cid >= 0) {
            if (d->wmode) {
                const float w1 = pdf_lookup_vmtx(ctx, d, cid).w * 0.001f;
                m = fz_pre_translate(m, 0, w1 * ts.size + ts.charSpace);
            } else {
                const float w0 = pdf_lookup_hmtx(ctx, d, cid).w * 0.001f;
                m = fz_pre_translate(m, (w0 * ts.size + ts.charSpace) * ts.horzScale, 0);
            }
        }
        if (cpt == 32 && n == 1)
            m = penAfterSpace(m, ts.wordSpace);
    }
    return m;
}

fz_matrix Parser::penAfterSpace(const fz_matrix &m, float adjust) const
{
    const TextState &ts = *cur.text;
    if (!ts.font || !ts.font->desc)
        return m;
    return ts.font->desc.get()->wmode ? fz_pre_translate(m, 0, adjust) : fz_pre_translate(m, adjust * ts.horzScale, 0);
}

void Parser::showText(const unsigned char *s, size_t len)
{
    if (!len)
        return;
    auto t = std::make_unique<TextObject>();
    t->text = cur.text;
    appendCodes(t.get(), *cur.text, s, s + len);
    finishText(std::move(t), penAfterString(tm, s, s + len));
}

void Parser::showTextArray(pdf_obj *arr)
{
    const TextState &ts = *cur.text;
    int n = pdf_array_len(ctx, arr);
    // Gather the whole array into one text object with kerning entries, as
    // long as it holds any string; leading numbers move the pen before it.
    auto t = std::make_unique<TextObject>();
    t->text = cur.text;
    fz_matrix pen = tm;
    float pendingKern = 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        pdf_obj *item = nullptr;
        guarded(ctx, [&] { item = pdf_array_get(ctx, arr, i); });
        if (!pdf_is_string(ctx, item)) {
            const float k = pdf_to_real(ctx, item);
            pen = penAfterSpace(pen, -k * ts.size * 0.001f);
            if (!any)
                tm = pen;
            else if (pdf_is_number(ctx, item))
                pendingKern += k;
            continue;
        }
        const unsigned char *p = (const unsigned char *)pdf_to_str_buf(ctx, item);
        const unsigned char *e = p + pdf_to_str_len(ctx, item);
        pen = penAfterString(pen, p, e);
        if (p == e)
            continue;
        if (any && pendingKern != 0) {
            t->codes.push_back(TextObject::kInvalid);
            t->codeLen.push_back(0);
            t->kerning.push_back(pendingKern);
        }
        pendingKern = 0;
        any = true;
        appendCodes(t.get(), ts, p, e);
    }
    if (!any) {
        tm = pen;
        return;
    }
    finishText(std::move(t), pen);
}

void Parser::endText()
{
    tDepth = 0;
    if (!textClips.empty()) {
        ownState(cur.clip).texts.push_back(std::move(textClips));
        textClips.clear();
    }
}

// ---- paths --------------------------------------------------------------------

void Parser::paintPath(int fillMode, bool stroke, bool close)
{
    if (close && !curPath.pts.empty())
        curPath.pts.back().close = true;
    if (!curPath.pts.empty() && (fillMode || stroke)) {
        auto p = std::make_unique<PathObject>();
        p->path = curPath;
        p->matrix = cur.ctm;
        p->fillMode = fillMode;
        p->stroke = stroke;
        addObject(std::move(p));
    }
    if (pendingClip && !curPath.pts.empty()) {
        ClipPath &c = ownState(cur.clip);
        ClipPath::Entry e;
        e.path = curPath;
        e.path.transform(cur.ctm);
        e.rule = pendingClip;
        c.paths.push_back(std::move(e));
    }
    pendingClip = 0;
    curPath.pts.clear();
}

// ---- XObjects, shadings, inline images --------------------------------------------

void Parser::doXObject(const std::string &key)
{
    pdf_obj *x = resource("XObject", key);
    if (!x)
        return;
    pdf_obj *sub = nullptr;
    int isStream = 0;
    guarded(ctx, [&] {
        isStream = pdf_is_stream(ctx, x);
        sub = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
    });
    if (!isStream)
        return;
    if (pdf_name_eq(ctx, sub, PDF_NAME(Image))) {
        auto img = std::make_unique<ImageObject>();
        img->stream = ObjRef::keep(x);
        img->matrix = cur.ctm;
        addObject(std::move(img));
    } else if (pdf_name_eq(ctx, sub, PDF_NAME(Form))) {
        auto f = std::make_unique<FormObject>();
        f->stream = ObjRef::keep(x);
        f->matrix = cur.ctm;
        pdf_obj *fres = nullptr;
        guarded(ctx, [&] { fres = pdf_dict_get(ctx, x, PDF_NAME(Resources)); });
        f->form = std::make_unique<FormHolder>(doc, x, fres ? fres : res);
        f->form->fontCache = holder->fontCache;
        addObject(std::move(f));
    }
}

void Parser::doShading(const std::string &key)
{
    pdf_obj *sh = resource("Shading", key);
    if (!sh)
        return;
    auto s = std::make_unique<ShadingObject>();
    s->shading = ObjRef::keep(sh);
    s->matrix = cur.ctm;
    fz_rect box = fz_infinite_rect;
    for (const auto &e : cur.clip->paths)
        box = fz_intersect_rect(box, e.path.bounds());
    if (fz_is_infinite_rect(box)) {
        pdf_obj *bb = nullptr;
        guarded(ctx, [&] { bb = pdf_dict_get(ctx, sh, PDF_NAME(BBox)); });
        box = bb ? fz_transform_rect(pdf_to_rect(ctx, bb), cur.ctm) : fz_empty_rect;
    }
    s->box = box;
    addObject(std::move(s));
}

void Parser::inlineImage(fz_stream *stm, fz_buffer *buf)
{
    // "BI" was just read; the dictionary runs to "ID", the data to "EI".
    int64_t start = 0;
    ObjRef dict;
    ImageRef image;
    int64_t end = 0;
    pdf_lexbuf lb;
    pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
    pdf_document *d = doc;
    pdf_obj *r = res;
    bool ok = guarded(ctx, [&] {
        start = fz_tell(ctx, stm) - 2;
        dict.reset(pdf_parse_dict(ctx, d, stm, &lb));
        int ch = fz_read_byte(ctx, stm);
        if (ch == '\r' && fz_peek_byte(ctx, stm) == '\n')
            fz_read_byte(ctx, stm);
        image.reset(pdf_load_inline_image(ctx, d, r, dict.get(), stm));
        ch = fz_read_byte(ctx, stm);
        while (ch != 'E' && ch != EOF)
            ch = fz_read_byte(ctx, stm);
        if (ch == 'E') {
            ch = fz_read_byte(ctx, stm);
            if (ch != 'I')
                fz_unread_byte(ctx, stm);
        }
        end = fz_tell(ctx, stm);
    });
    pdf_lexbuf_fin(ctx, &lb);
    if (!ok || !dict || end <= start || start < 0)
        return;
    unsigned char *data = nullptr;
    size_t total = fz_buffer_storage(ctx, buf, &data);
    if ((size_t)end > total)
        end = (int64_t)total;
    auto img = std::make_unique<ImageObject>();
    img->isInline = true;
    img->inlineData.assign((const char *)data + start, (size_t)(end - start));
    img->inlineDict = std::move(dict);
    img->image = std::move(image);
    img->matrix = cur.ctm;
    addObject(std::move(img));
}

// ---- operators ----------------------------------------------------------------

void Parser::op(const char *kw, fz_stream *stm, fz_buffer *buf)
{
    auto is = [kw](const char *s) { return !strcmp(kw, s); };
    numCount = 0;
    for (const Operand &o : ops)
        if (o.kind == Operand::Num && numCount < kMaxNumbers)
            numbers[numCount++] = o.num;
    switch (kw[0]) {
    case 'q':
        if (is("q")) {
            stack.push_back(cur);
            ++gDepth;
            recordCTM();
            pending.clear();
        }
        break;
    case 'Q':
        if (is("Q") && !stack.empty()) {
            GState keep = stack.back();
            stack.pop_back();
            cur = std::move(keep);
            --gDepth;
            recordCTM();
            pending.clear();
        }
        break;
    case 'c':
        if (is("cm")) {
            if (ops.size() >= 6) {
                fz_matrix m = fz_make_matrix(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
                cur.ctm = fz_concat(m, cur.ctm);
            }
            recordCTM();
        } else if (is("c")) {
            for (int i = 0; i < 3; ++i) {
                PathPoint p;
                p.x = arg((size_t)i * 2);
                p.y = arg((size_t)i * 2 + 1);
                p.kind = PathPoint::Bezier;
                curPath.pts.push_back(p);
            }
        } else if (is("cs")) {
            setColorSpace(true);
        }
        break;
    case 'w':
        if (is("w"))
            ownState(cur.line).width = arg(0);
        break;
    case 'J':
        if (is("J"))
            ownState(cur.line).cap = (int)arg(0);
        break;
    case 'j':
        if (is("j"))
            ownState(cur.line).join = (int)arg(0);
        break;
    case 'M':
        if (is("M"))
            ownState(cur.line).miter = arg(0);
        else if (is("MP")) { }
        break;
    case 'd':
        if (is("d")) {
            const Operand *a = top(1);
            LineState &l = ownState(cur.line);
            l.dash.clear();
            if (a && a->kind == Operand::Obj) {
                int len = pdf_array_len(ctx, a->obj.get());
                for (int i = 0; i < len; ++i) {
                    float f = 0;
                    pdf_obj *arr = a->obj.get();
                    guarded(ctx, [&] { f = pdf_array_get_real(ctx, arr, i); });
                    l.dash.push_back(f);
                }
            }
            l.phase = arg(0);
        } else if (is("d0") || is("d1")) {
        }
        break;
    case 'r':
        if (is("re")) {
            curPath.appendRect(arg(0), arg(1), arg(2), arg(3));
        } else if (is("rg")) {
            setDeviceColor(true, Color::RGB, 3);
        } else if (is("ri")) {
            std::string nm = name(0);
            for (int i = 0; i < 4; ++i)
                if (nm == kIntentNames[i])
                    ownState(cur.general).intent = i;
        }
        break;
    case 'i':
        if (is("i"))
            ownState(cur.general).flatness = arg(0);
        break;
    case 'g':
        if (is("gs"))
            applyExtGState(name(0));
        else if (is("g"))
            setDeviceColor(true, Color::Gray, 1);
        break;
    case 'G':
        if (is("G"))
            setDeviceColor(false, Color::Gray, 1);
        break;
    case 'R':
        if (is("RG"))
            setDeviceColor(false, Color::RGB, 3);
        break;
    case 'k':
        if (is("k"))
            setDeviceColor(true, Color::CMYK, 4);
        break;
    case 'K':
        if (is("K"))
            setDeviceColor(false, Color::CMYK, 4);
        break;
    case 'C':
        if (is("CS"))
            setColorSpace(false);
        break;
    case 's':
        if (is("sc"))
            setColor(true, false);
        else if (is("scn"))
            setColor(true, true);
        else if (is("s"))
            paintPath(0, true, true);
        else if (is("sh"))
            doShading(name(0));
        break;
    case 'S':
        if (is("SC"))
            setColor(false, false);
        else if (is("SCN"))
            setColor(false, true);
        else if (is("S"))
            paintPath(0, true, false);
        break;
    case 'm':
        if (is("m")) {
            PathPoint p;
            p.x = arg(0), p.y = arg(1), p.kind = PathPoint::Move;
            // A move right after a move replaces it.
            if (!curPath.pts.empty() && curPath.pts.back().kind == PathPoint::Move)
                curPath.pts.back() = p;
            else
                curPath.pts.push_back(p);
        }
        break;
    case 'l':
        if (is("l")) {
            PathPoint p;
            p.x = arg(0), p.y = arg(1), p.kind = PathPoint::Line;
            curPath.pts.push_back(p);
        }
        break;
    case 'v':
        if (is("v")) {
            PathPoint p;
            p.kind = PathPoint::Bezier;
            if (!curPath.pts.empty())
                p.x = curPath.pts.back().x, p.y = curPath.pts.back().y;
            curPath.pts.push_back(p);
            p.x = arg(0), p.y = arg(1);
            curPath.pts.push_back(p);
            p.x = arg(2), p.y = arg(3);
            curPath.pts.push_back(p);
        }
        break;
    case 'y':
        if (is("y")) {
            PathPoint p;
            p.kind = PathPoint::Bezier;
            p.x = arg(0), p.y = arg(1);
            curPath.pts.push_back(p);
            p.x = arg(2), p.y = arg(3);
            curPath.pts.push_back(p);
            curPath.pts.push_back(p);
        }
        break;
    case 'h':
        if (is("h") && !curPath.pts.empty())
            curPath.pts.back().close = true;
        break;
    case 'f':
        if (is("f"))
            paintPath(2, false, false);
        else if (is("f*"))
            paintPath(1, false, false);
        break;
    case 'F':
        if (is("F"))
            paintPath(2, false, false);
        break;
    case 'B':
        if (is("B"))
            paintPath(2, true, false);
        else if (is("B*"))
            paintPath(1, true, false);
        else if (is("BT")) {
            ++tDepth;
            tm = tlm = fz_identity;
        } else if (is("BMC") && (clipOnlyDepth > 0 || name(0) == kTextClipTag)) {
            ++clipOnlyDepth;
        } else if (is("BMC")) {
            auto item = std::make_shared<MarkItem>();
            item->name = name(0);
            beginMark(std::move(item));
        } else if (is("BDC")) {
            const Operand *p = top(0);
            std::shared_ptr<MarkItem> item;
            if (p && p->kind == Operand::Name) {
                pdf_obj *prop = resource("Properties", p->str);
                if (prop) {
                    item = std::make_shared<MarkItem>();
                    item->params = ObjRef::keep(prop);
                    item->propName = p->str;
                }
            } else if (p && p->kind == Operand::Obj && pdf_is_dict(ctx, p->obj.get())) {
                item = std::make_shared<MarkItem>();
                item->params = p->obj;
            }
            if (item) {
                item->name = name(1);
                beginMark(std::move(item));
            }
        } else if (is("BI")) {
            inlineImage(stm, buf);
        } else if (is("BX")) {
        }
        break;
    case 'b':
        if (is("b"))
            paintPath(2, true, true);
        else if (is("b*"))
            paintPath(1, true, true);
        break;
    case 'n':
        if (is("n"))
            paintPath(0, false, false);
        break;
    case 'W':
        if (is("W"))
            pendingClip = 1;
        else if (is("W*"))
            pendingClip = 2;
        break;
    case 'E':
        if (is("ET"))
            endText();
        else if (is("EMC") && clipOnlyDepth > 0) {
            --clipOnlyDepth;
        } else if (is("EMC")) {
            if (markStack.size() > 1) {
                markStack.pop_back();
                --mDepth;
            }
        }
        break;
    case 'T':
        if (is("Tc"))
            ownState(cur.text).charSpace = arg(0);
        else if (is("Tw"))
            ownState(cur.text).wordSpace = arg(0);
        else if (is("Tz"))
            ownState(cur.text).horzScale = arg(0) / 100;
        else if (is("TL"))
            ownState(cur.text).leading = arg(0);
        else if (is("Ts"))
            ownState(cur.text).rise = arg(0);
        else if (is("Tr"))
            ownState(cur.text).renderMode = (int)arg(0);
        else if (is("Tf")) {
            std::string fn = name(1);
            pdf_obj *f = resource("Font", fn);
            TextState &t = ownState(cur.text);
            t.size = arg(0);
            t.fontResName = fn;
            t.font = f ? loadFont(ctx, holder, f) : nullptr;
            if (!t.font)
                t.font = standInFont(ctx, holder);
        } else if (is("Td")) {
            tlm = fz_pre_translate(tlm, arg(0), arg(1));
            tm = tlm;
        } else if (is("TD")) {
            ownState(cur.text).leading = -arg(1);
            tlm = fz_pre_translate(tlm, arg(0), arg(1));
            tm = tlm;
        } else if (is("Tm")) {
            tlm = tm = fz_make_matrix(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
        } else if (is("T*")) {
            tlm = fz_pre_translate(tlm, 0, -cur.text->leading);
            tm = tlm;
        } else if (is("Tj")) {
            const Operand *s = top(0);
            if (s && s->kind == Operand::Str)
                showText((const unsigned char *)s->str.data(), s->str.size());
        } else if (is("TJ")) {
            const Operand *s = top(0);
            if (s && s->kind == Operand::Obj && pdf_is_array(ctx, s->obj.get()))
                showTextArray(s->obj.get());
        }
        break;
    case '\'':
        if (is("'")) {
            tlm = fz_pre_translate(tlm, 0, -cur.text->leading);
            tm = tlm;
            const Operand *s = top(0);
            if (s && s->kind == Operand::Str)
                showText((const unsigned char *)s->str.data(), s->str.size());
        }
        break;
    case '"':
        if (is("\"")) {
            TextState &t = ownState(cur.text);
            t.wordSpace = arg(0);
            t.charSpace = arg(1);
            tlm = fz_pre_translate(tlm, 0, -cur.text->leading);
            tm = tlm;
            const Operand *s = top(0);
            if (s && s->kind == Operand::Str)
                showText((const unsigned char *)s->str.data(), s->str.size());
        }
        break;
    case 'D':
        if (is("Do"))
            doXObject(name(0));
        else if (is("DP")) { }
        break;
    default:
        break;
    }
    clearOps();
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
            Operand o;
            switch (kind) {
            case QuickToken::Int:
            case QuickToken::Real:
                o.kind = Operand::Num, o.num = quick.num;
                pushOp(std::move(o));
                break;
            case QuickToken::Name:
                o.kind = Operand::Name, o.str.assign(quick.text, quick.len);
                pushOp(std::move(o));
                break;
            case QuickToken::Constant:
                o.kind = Operand::Other;
                pushOp(std::move(o));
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
        Operand o;
        switch (tok) {
        case PDF_TOK_INT:
            o.kind = Operand::Num, o.num = (float)lb.i;
            pushOp(std::move(o));
            break;
        case PDF_TOK_REAL:
            o.kind = Operand::Num, o.num = lb.f;
            pushOp(std::move(o));
            break;
        case PDF_TOK_NAME:
            o.kind = Operand::Name, o.str.assign(lb.scratch);
            pushOp(std::move(o));
            break;
        case PDF_TOK_STRING:
            o.kind = Operand::Str, o.str.assign(lb.scratch, lb.len);
            pushOp(std::move(o));
            break;
        case PDF_TOK_OPEN_ARRAY:
        case PDF_TOK_OPEN_DICT: {
            ObjRef obj;
            bool isArray = tok == PDF_TOK_OPEN_ARRAY;
            if (guarded(ctx, [&] {
                    obj.reset(isArray ? pdf_parse_array(ctx, d, stm, &lb) : pdf_parse_dict(ctx, d, stm, &lb));
                })) {
                o.kind = Operand::Obj, o.obj = std::move(obj);
                pushOp(std::move(o));
            } else {
                clearOps();
            }
            break;
        }
        case PDF_TOK_TRUE:
        case PDF_TOK_FALSE:
        case PDF_TOK_NULL:
            o.kind = Operand::Other;
            pushOp(std::move(o));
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

bool Parser::run()
{
    // The streams: a page's "Contents" (one stream or an array), or the
    // form stream itself.
    std::vector<pdf_obj *> streams;
    pdf_obj *dict = holder->dict.get();
    int count = 0;
    pdf_obj *contents = nullptr;
    if (holder->isPage()) {
        guarded(ctx, [&] {
            contents = pdf_dict_get(ctx, dict, PDF_NAME(Contents));
            count = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : (contents ? 1 : 0);
        });
        for (int i = 0; i < count; ++i) {
            pdf_obj *s = contents;
            if (pdf_is_array(ctx, contents))
                guarded(ctx, [&] { s = pdf_array_get(ctx, contents, i); });
            streams.push_back(s);
        }
    } else {
        streams.push_back(dict);
    }
    // A form's stream given as the object itself rather than a reference
    // (an annotation's appearance) is read through a reference to it:
    // MuPDF finds a stream's data only through its number.
    ObjRef formRef;
    if (holder->isForm() && dict && !pdf_is_indirect(ctx, dict)) {
        guarded(ctx, [&] {
            const int num = pdf_obj_parent_num(ctx, dict);
            if (num > 0 && pdf_obj_num_is_stream(ctx, doc, num))
                formRef.reset(pdf_new_indirect(ctx, doc, num, 0));
        });
        if (formRef)
            streams.back() = formRef.get();
    }
    const size_t bound = size_t(std::min<std::uint64_t>(memoryLimits().contentBytes, SIZE_MAX));
    holder->streamBytes.assign(streams.size(), 0);
    for (size_t i = 0; i < streams.size() && !stopped; ++i) {
        streamIndex = (int)i;
        BufferRef buf;
        pdf_obj *s = streams[i];
        bool cut = false;
        guarded(ctx, [&] {
            if (pdf_is_stream(ctx, s))
                buf.reset(readContent(ctx, s, bound, &cut));
        });
        holder->truncated = holder->truncated || cut;
        if (buf)
            holder->streamBytes[i] = buf.get()->len;
        stopped = stopped || vy::cancelled();
        if (buf && !stopped)
            parseStream(buf.get());
    }
    if (stopped)
        return false;
    if (!streams.empty()) {
        // The end of the data belongs to the last stream.
        streamIndex = (int)streams.size() - 1;
        element();
    }
    mergeLinks();
    if (holder->isPage()) {
        for (const auto &kv : lastCTM)
            if (!firstCTM.count(kv.first))
                firstCTM[kv.first] = fz_identity;
        for (auto it = firstCTM.begin(); it != firstCTM.end();) {
            if (!lastCTM.count(it->first))
                it = firstCTM.erase(it);
            else
                ++it;
        }
        auto *page = static_cast<PageHolder *>(holder);
        page->firstCTM = firstCTM;
        page->lastCTM = lastCTM;
    }
    return true;
}

} // namespace

bool parseHolder(fz_context *ctx, Holder *holder)
{
    bool complete = false;
    {
        Parser p(ctx, holder);
        complete = p.run();
    }
    if (!complete) {
        holder->objects.clear();
        holder->dirtyList.clear();
        holder->dirtyListOverflow = false;
        holder->invalidateStreamIndex();
        return false;
    }
    holder->streamIndex(); // while the objects are fresh in memory
    if (holder->isForm())
        static_cast<FormHolder *>(holder)->parsed = true;
    return true;
}

} // namespace content
} // namespace vy
