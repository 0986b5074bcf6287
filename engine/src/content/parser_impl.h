// What the content parser's files share: the operand and graphics-state
// stacks, the records the parser keeps so that objects drawn alike share
// them, and the parser itself. Only the parser's files include this; the
// rest of the engine calls parseHolder (content/parser.h).
#ifndef VY_CONTENT_PARSER_IMPL_H
#define VY_CONTENT_PARSER_IMPL_H

#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/image_object.h"
#include "content/page_holder.h"
#include "content/path_object.h"
#include "content/shading_object.h"
#include "content/text_object.h"
#include "core/guarded.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <cstring>
#include <unordered_map>

namespace vy {
namespace content {
namespace parsing {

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
const size_t kMaxOperands = 64;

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

    // The operands read since the last operator: the first opCount
    // slots. Slots stay for the next operator, so that reading a number
    // or a name builds no operand.
    std::vector<Operand> ops;
    size_t opCount = 0;
    GState cur;
    std::unordered_map<DeviceColorKey, std::shared_ptr<const ColorState>, DeviceColorHash> deviceColors;
    std::unordered_map<StateKey, std::shared_ptr<const GraphicsState>, StateKeyHash> states;
    // The record currentState() gave last, in states (null when none).
    const std::shared_ptr<const GraphicsState> *lastState = nullptr;
    // In front of the two maps, for content that goes back and forth
    // between a few colours: records of states by their parts' addresses,
    // and colour states by the state a device colour operator changed
    // (only one from deviceColors, which never changes and stays while
    // the parser does) and the colour it set. Both hold entries of the
    // maps, checked on use.
    static constexpr size_t kSlotBits = 8;
    static size_t slotOf(uint64_t h) { return size_t((h * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)); }
    static uint64_t addressOf(const void *p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }
    std::array<const std::shared_ptr<const GraphicsState> *, size_t(1) << kSlotBits> stateSlots {};
    struct ColorStep
    {
        const ColorState *from = nullptr;
        bool fill = false;
        uint8_t space = 0;
        float comps[4] = {0, 0, 0, 0};
        const std::shared_ptr<const ColorState> *to = nullptr;
    };
    std::array<ColorStep, size_t(1) << kSlotBits> colorSteps {};
    const ColorState *sharedColor = nullptr; // cur.color when it came from deviceColors
    std::vector<GState> stack;
    std::vector<MarkList> markStack;
    fz_matrix tm = fz_identity, tlm = fz_identity;
    Path curPath;
    int pendingClip = 0;
    // What the last form drawn left unfinished (its holder's openPath and
    // openClip): the renderer adds the path to the next painting, and the
    // clip then applies from there on in the drawer's own state.
    Path inheritedPath;
    int inheritedClip = 0;
    // What each form drawn so far leaves open (its path and clip), by its
    // stream object: a form drawn many times is read once.
    std::map<pdf_obj *, std::pair<Path, int>> formOpenEnds;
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
    void clearOps()
    {
        for (size_t i = 0; i < opCount; ++i)
            if (ops[i].obj)
                ops[i].obj.reset();
        opCount = 0;
    }
    // The slot of the next operand; past kMaxOperands the oldest goes.
    Operand &nextOp(Operand::Kind kind)
    {
        if (opCount >= ops.size() || opCount >= kMaxOperands)
            makeRoom();
        Operand &o = ops[opCount++];
        if (o.obj)
            o.obj.reset();
        o.kind = kind;
        return o;
    }
    void makeRoom();
    void pushNum(float v) { nextOp(Operand::Num).num = v; }
    void pushName(const char *s, size_t len) { nextOp(Operand::Name).str.assign(s, len); }
    void pushString(const char *s, size_t len) { nextOp(Operand::Str).str.assign(s, len); }
    void pushObj(ObjRef obj) { nextOp(Operand::Obj).obj = std::move(obj); }
    void pushOther() { nextOp(Operand::Other); }
    // Operand i counted from the top (0 = last pushed).
    const Operand *top(size_t i) const { return i < opCount ? &ops[opCount - 1 - i] : nullptr; }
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
    // Notes that the stream being read holds an element; most often it is
    // noted already.
    void element()
    {
        if (streamIndex != prevStream || !pending.endsWith(streamIndex))
            noteElement();
    }
    void noteElement()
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
        if (pending.size() == 1 && pending.back() == c) {
            // The common case: drawn in the stream being read alone.
            o->streamSet.clear();
            o->streamSet.insert(c);
        } else {
            if (pending.empty()) {
                pending.insert(c);
            } else {
                int s = std::max(0, *pending.begin());
                for (int i = s; i <= c; ++i)
                    pending.insert(i);
            }
            o->streamSet = pending;
        }
        o->contentStream = c;
        const std::shared_ptr<const GraphicsState> &state = currentState();
        if (o->state() != state)
            o->setState(state);
        newObjects.push_back(o.get());
        pending.clear();
        holder->append(std::move(o));
        ++createdInStep;
    }
    // Sets a part of the line state. The record is shared with the objects
    // drawn so far and the saved states: it is copied only for a value that
    // differs (content often sets the same width before every path).
    template<typename T>
    void setLine(T LineState::*p_part, T p_value)
    {
        if (!((*cur.line).*p_part == p_value))
            ownState(cur.line).*p_part = std::move(p_value);
    }
    // Sets the dash pattern from an array of numbers (none: solid).
    void setDash(pdf_obj *p_array, float p_phase)
    {
        std::vector<float> dash;
        const int n = pdf_array_len(ctx, p_array);
        for (int i = 0; i < n; ++i) {
            float f = 0;
            guarded(ctx, [&] { f = pdf_array_get_real(ctx, p_array, i); });
            dash.push_back(f);
        }
        setLine(&LineState::dash, std::move(dash));
        setLine(&LineState::phase, p_phase);
    }
    // The record of the graphics state in force: the one made for an
    // earlier object in the same state, or a new one. The parts it keeps
    // alive keep their addresses unique while it is known.
    const std::shared_ptr<const GraphicsState> &currentState()
    {
        const MarkList &marks = markStack.back();
        auto same = [&](const GraphicsState &s) {
            return s.color == cur.color && s.line == cur.line && s.general == cur.general && s.clip == cur.clip
                   && s.marks == marks;
        };
        if (lastState && same(**lastState))
            return *lastState;
        const size_t slot = slotOf(addressOf(cur.color.get()) ^ (addressOf(cur.line.get()) << 1)
                                   ^ (addressOf(cur.general.get()) << 2) ^ (addressOf(cur.clip.get()) << 3));
        if (stateSlots[slot] && same(**stateSlots[slot])) {
            lastState = stateSlots[slot];
            return *lastState;
        }
        StateKey key {{cur.color.get(), cur.line.get(), cur.general.get(), cur.clip.get()}, marks};
        auto it = states.find(key);
        if (it != states.end()) {
            lastState = stateSlots[slot] = &it->second;
            return *lastState;
        }
        auto made = std::make_shared<GraphicsState>();
        made->color = cur.color;
        made->line = cur.line;
        made->general = cur.general;
        made->clip = cur.clip;
        made->marks = marks;
        if (states.size() >= kMaxSharedStates) {
            states.clear();
            stateSlots.fill(nullptr);
        }
        lastState = stateSlots[slot] = &states.emplace(std::move(key), std::move(made)).first->second;
        return *lastState;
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
    ObjRef textArray(fz_stream *stm, pdf_lexbuf *lb, fz_buffer *buf);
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
    void textOperator(const char *kw);
    void beginText();
    void endText();
    void beginMarkedContent();
    void beginMarkedContentWithProperties();
    void endMarkedContent();
    // Opens a marked-content sequence: the objects inside carry the mark.
    void beginMark(std::shared_ptr<MarkItem> item);
};

} // namespace parsing
} // namespace content
} // namespace vy

#endif
