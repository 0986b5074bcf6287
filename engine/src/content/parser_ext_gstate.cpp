// The "gs" operator: a named ExtGState's entries applied to the graphics
// state.
#include "content/parser_impl.h"

namespace vy {
namespace content {
namespace parsing {

// Reads the entries of a named ExtGState dictionary in one pass and then writes the ones present
// into the current graphics state; absent entries leave their setting as it was. Line entries go
// through setLine and setDash, the general ones into a private copy of cur.general, and a font
// into cur.text. Objects already drawn share the older records, so changes must go through
// ownState or setLine and never into a shared record. An unknown name changes nothing.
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
    // All lookups share one guarded call, so an error in any of them drops the whole dictionary
    // before a setting has changed.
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
    if (v.lw)
        setLine(&LineState::width, pdf_to_real(ctx, v.lw));
    if (v.lc)
        setLine(&LineState::cap, pdf_to_int(ctx, v.lc));
    if (v.lj)
        setLine(&LineState::join, pdf_to_int(ctx, v.lj));
    if (v.ml)
        setLine(&LineState::miter, pdf_to_real(ctx, v.ml));
    // D holds a pair, the dash array and its phase: [[3 2] 1] gives dashes 3 and 2 with phase 1.
    // If the array can't be read, arr stays null and setDash makes the line solid.
    if (v.d) {
        pdf_obj *arr = nullptr;
        float phase = 0;
        guarded(ctx, [&] {
            arr = pdf_array_get(ctx, v.d, 0);
            phase = pdf_array_get_real(ctx, v.d, 1);
        });
        setDash(arr, phase);
    }
    // The reference is used down to the end, so cur.general must not be replaced or shared again
    // in between.
    GeneralState &g = ownState(cur.general);
    if (v.ri) {
        const char *s = pdf_to_name(ctx, v.ri);
        for (int i = 0; i < 4; ++i)
            if (!strcmp(s, kIntentNames[i]))
                g.intent = i;
    }
    // OP alone sets both flags, while op, when present, decides the fill: OP true with op false
    // gives stroke true and fill false.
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
        // In an array the first known name wins, and setting i to n ends the outer loop. With no
        // known name the blend mode stays as it was, whereas a single unknown name resets it to 0.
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
    // Anything but a dictionary, such as the name None, removes the mask. The matrix is kept as it
    // is now, since a later "cm" must not move the mask.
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
            // This font came from the dictionary and not from a Font resource, so the earlier
            // resource name no longer fits it.
            t.fontResName.clear();
            t.size = size;
        }
    }
}

} // namespace parsing
} // namespace content
} // namespace vy
