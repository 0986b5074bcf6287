// The colour operators: colour spaces, colours and the device colour
// shortcuts.
#include "content/parser_impl.h"

namespace vy {
namespace content {
namespace parsing {

namespace {

// True for a colour that its space, components and RGB value describe in full. A colour with a
// pattern or a colour space object is refused, because DeviceColorKey has no place for either and
// two different colours would compare equal.
bool isDeviceColor(const Color &c)
{
    return (c.space == Color::None || c.space == Color::Gray || c.space == Color::RGB || c.space == Color::CMYK)
           && !c.csObj && !c.pattern && c.n >= 0 && c.n <= 4 && c.comps.size() == size_t(c.n);
}

// Bounds the map of shared states; once it is full, new colours are still set, just not shared.
const size_t kMaxSharedColors = 4096;
fz_colorspace *deviceSpace(fz_context *ctx, Color::Space s)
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

} // namespace

// Works out the RGB form of c from its components. With no colour space, too few components or a
// failed conversion, hasRgb stays false and the components are kept as they are.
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

// Sets a device colour through two lookups, so that equal colours share one ColorState. The
// colorSteps slot answers for a repeated step from the same state by pointer and operands;
// deviceColors answers by value. Only when both miss is a state built and its RGB converted.
void Parser::setDeviceColor(bool fill, Color::Space space, int n)
{
    ColorStep step;
    step.from = cur.color.get();
    step.fill = fill;
    step.space = uint8_t(space);
    for (int i = 0; i < n; ++i)
        step.comps[i] = arg((size_t)i);
    ColorStep *slot = nullptr;
    // Slots serve only steps that start from a state the map handed out: the map holds on to that
    // state, so its address keeps standing for the same colours.
    if (step.from == sharedColor) {
        uint64_t h = addressOf(step.from) ^ (uint64_t(fill) << 1) ^ (uint64_t(space) << 2);
        for (float c : step.comps) {
            uint32_t bits;
            std::memcpy(&bits, &c, sizeof bits);
            h = (h ^ bits) * 0x100000001B3ull;
        }
        slot = &colorSteps[slotOf(h)];
        // Different steps can land in one slot, so the whole step is compared; a mismatch goes on
        // to the map, and the slot is then overwritten.
        if (slot->to && slot->from == step.from && slot->fill == fill && slot->space == step.space
            && std::memcmp(slot->comps, step.comps, sizeof step.comps) == 0) {
            cur.color = *slot->to;
            sharedColor = cur.color.get();
            return;
        }
    }
    // The state the map gives for the colour, noted in the slot.
    auto take = [&](const std::shared_ptr<const ColorState> &shared) {
        sharedColor = shared.get();
        if (slot) {
            // This points at the map's own entry, not at a copy, so entries must stay in place for
            // as long as slots refer to them.
            step.to = &shared;
            *slot = step;
        }
    };
    DeviceColorKey key;
    // A ColorState holds both colours, so the one not being set belongs in the key: a red fill
    // with a black stroke and a red fill with a blue stroke are two states.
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
            take(it->second);
            return;
        }
    }
    // The state may be shared with objects already made or with the map, so it is made separate
    // before it is written.
    ColorState &cs = ownState(cur.color);
    Color &c = fill ? cs.fill : cs.stroke;
    c = Color();
    c.space = space;
    c.n = n;
    c.comps.resize((size_t)n);
    for (int i = 0; i < n; ++i)
        c.comps[(size_t)i] = arg((size_t)i);
    fillRgb(c, deviceSpace(ctx, space));
    // The map now shares the state just built, so a later change to cur.color must go through
    // ownState() again.
    if (shareable && deviceColors.size() < kMaxSharedColors)
        take(deviceColors.emplace(key, cur.color).first->second);
}

// Selects a colour space and its starting colour: zeros, but 0 0 0 1 (black) for CMYK. The new
// colour is built aside and installed at the end, so a space that is unknown or fails to load
// leaves the current colour as it was.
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
        // A resource may merely name a device space. It is then treated like the operator's own
        // device names, with no csObj, which keeps the colour shareable in setDeviceColor().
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
                // An array may give a base space as its second element, as in [/Pattern
                // /DeviceRGB]; n is then 3, the number of components an uncoloured pattern needs
                // with its name.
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
            // Other four-component CMYK spaces, such as ICC-based ones, also start at black. An
            // indexed space has a single component, an index, and starts at 0.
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

// Sets the colour within the space already chosen, which decides how the operands are read: a
// pattern name with optional numbers before it, or plain components.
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
        // Only a tiling pattern (type 1) with paint type 2 takes its colour from the operands; a
        // shading pattern (type 2) counts as coloured whatever its PaintType says.
        c.patternColored = !(ptype == 1 && paint == 2);
        c.comps.clear();
        size_t n = 0;
        // Counts the numbers directly below the name, from the top of the stack down. For "0.2 0.4
        // 0.6 /P1" n becomes 3, and reading num(3), num(2), num(1) restores the written order.
        while (n + 1 < opCount && top(n + 1)->kind == Operand::Num)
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
    // The colour keeps only the space's object, so the space is loaded again for the conversion.
    // If that fails, fillRgb() gets null and the components stand without an RGB value.
    if (c.space == Color::Other) {
        ColorspaceRef cspace;
        pdf_obj *o = c.csObj.get();
        guarded(ctx, [&] { cspace.reset(pdf_load_colorspace(ctx, pdf_resolve_indirect_chain(ctx, o))); });
        fillRgb(c, cspace.get());
    } else {
        fillRgb(c, deviceSpace(ctx, c.space));
    }
}

} // namespace parsing
} // namespace content
} // namespace vy
