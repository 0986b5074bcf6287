// The content generator's object writers: each page object written as the
// operators that draw it with its graphics state.
#include "content/generator.h"

#include "content/font.h"
#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/image_object.h"
#include "content/number_writer.h"
#include "content/parser.h"
#include "content/path_object.h"
#include "content/shading_object.h"
#include "content/text_object.h"
#include "core/guarded.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>

namespace vy {
namespace content {

namespace {

// Paths of many points keep the text they were last written as: a move of
// one (a freehand drawing of a hundred thousand points) changes only its
// matrix, and writing its points again would be most of the rewrite. The
// few most recent are kept, found by their points, whatever object or
// document they belong to.
constexpr size_t kRememberedFrom = 4096;
constexpr size_t kRememberedCount = 4;
constexpr size_t kRememberedPoints = size_t(1) << 21; // all kept together, about 27 bytes each

struct WrittenPoints
{
    PointList pts;
    std::string text;
};

std::mutex g_writtenLock;
std::list<std::shared_ptr<const WrittenPoints>> g_written; // the latest first
size_t g_writtenPoints = 0;

bool samePoints(const PointList &a, const PointList &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const PathPoint &p = a[i], &q = b[i];
        // Compared as stored bits: -0 and 0 are written differently.
        if (std::memcmp(&p.x, &q.x, sizeof p.x) != 0 || std::memcmp(&p.y, &q.y, sizeof p.y) != 0 || p.kind != q.kind
            || p.close != q.close || p.rectStart != q.rectStart)
            return false;
    }
    return true;
}

} // namespace

void Generator::processColor(std::string &buf, PageObject *o, bool fill)
{
    const Color &c = fill ? o->color()->fill : o->color()->stroke;
    if (c.space == Color::None)
        return;
    const char *cs = fill ? "cs" : "CS";
    const char *scn = fill ? "scn" : "SCN";
    auto comps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            appendNumber(buf, c.comps[(size_t)i]);
            buf += ' ';
        }
    };
    if (c.space == Color::Pattern) {
        if (c.pattern && (c.patternType == 2 || c.patternColored)) {
            buf += "/Pattern ";
            buf += cs;
            buf += ' ';
            appendName(buf, realizeResource(c.pattern.get(), "Pattern"));
            buf += ' ';
            buf += scn;
            buf += ' ';
            return;
        }
        if (c.pattern && c.csObj && c.n > 0 && (int)c.comps.size() >= c.n) {
            appendName(buf, realizeResource(c.csObj.get(), "ColorSpace"));
            buf += ' ';
            buf += cs;
            buf += ' ';
            comps(c.n);
            appendName(buf, realizeResource(c.pattern.get(), "Pattern"));
            buf += ' ';
            buf += scn;
            buf += ' ';
            return;
        }
    } else {
        int n = 0;
        const char *op = nullptr;
        switch (c.space) {
        case Color::RGB:
            n = 3, op = fill ? "rg" : "RG";
            break;
        case Color::CMYK:
            n = 4, op = fill ? "k" : "K";
            break;
        case Color::Gray:
            n = 1, op = fill ? "g" : "G";
            break;
        default:
            if (c.csObj) {
                appendName(buf, realizeResource(c.csObj.get(), "ColorSpace"));
                buf += ' ';
                buf += cs;
                buf += ' ';
                n = c.n;
                op = scn;
            }
            break;
        }
        if (op && n > 0 && (int)c.comps.size() >= n) {
            comps(n);
            buf += op;
            buf += ' ';
            return;
        }
    }
    if (c.hasRgb) {
        for (int i = 0; i < 3; ++i) {
            // Values pass through 0..255 as the conversion gives them.
            int v = (int)std::lround(std::clamp(c.rgb[i], 0.f, 1.f) * 255);
            appendNumber(buf, v / 255.f);
            buf += ' ';
        }
        buf += fill ? "rg " : "RG ";
    }
}

const std::pair<std::string, std::string> &Generator::colorText(PageObject *o)
{
    const ColorState *state = o->color().get();
    auto known = m_colorText.find(state);
    if (known != m_colorText.end())
        return known->second;
    std::pair<std::string, std::string> text;
    processColor(text.first, o, true);
    processColor(text.second, o, false);
    // Device colours name no resource: their text is the state's alone.
    auto device = [](const Color &c) {
        return c.space == Color::None || c.space == Color::Gray || c.space == Color::RGB || c.space == Color::CMYK;
    };
    if (device(state->fill) && device(state->stroke) && m_colorText.size() < kMaxColorTexts)
        return m_colorText.emplace(state, std::move(text)).first->second;
    m_colorScratch = std::move(text);
    return m_colorScratch;
}

void WrittenState::reset()
{
    group = false;
    clip = nullptr;
    // A page's streams start with "0 0 0 RG 0 0 0 rg" (processDefaultGraphics).
    fill = page ? "0 0 0 rg " : "";
    stroke = page ? "0 0 0 RG " : "";
    widthSet = capSet = joinSet = false;
    width = 1;
    cap = join = 0;
    graphics = GraphicsData();
    textKnown = false;
    lastColor = lastLine = lastGeneral = nullptr;
}

static bool sameClip(const ClipPath *a, const ClipPath *b)
{
    return a == b || (a->paths.empty() && a->texts.empty() && b->paths.empty() && b->texts.empty());
}

void Generator::closeGroup(std::string &buf, WrittenState &w)
{
    if (w.group)
        buf += "Q\n";
    w.reset();
}

void Generator::openGroup(std::string &buf, PageObject *o, WrittenState &w)
{
    buf += "q ";
    w.group = true;
    w.clip = o->clip().get();
    for (const ClipPath::Entry &e : o->clip()->paths) {
        processPathPoints(buf, e.path);
        if (e.rule == 1)
            buf += " W ";
        else if (e.rule == 2)
            buf += " W* ";
        buf += "n ";
    }
    // Clipping text, one BT ... ET per group as it was read, invisible.
    for (const auto &group : o->clip()->texts) {
        std::string text;
        for (const auto &t : group) {
            std::string one;
            if (textBody(one, t.get(), 7, fz_identity, nullptr, false))
                text += one + ' ';
        }
        // The tag tells the parser that this text only clips, so reading
        // the stream back gives no extra objects.
        if (!text.empty())
            buf += "/" + std::string(kTextClipTag) + " BMC BT " + text + "ET EMC ";
    }
    buf.back() = '\n';
}

bool Generator::ownExtGState(const PageObject *o)
{
    return bool(o->general()->softMask);
}

void Generator::processGraphics(std::string &buf, PageObject *o, WrittenState &w)
{
    static const GraphicsData def;
    const std::string *fill = nullptr, *stroke = nullptr;
    auto colors = [&] {
        if (!fill) {
            const auto &text = colorText(o);
            fill = &text.first;
            stroke = &text.second;
        }
    };
    const LineState &l = *o->line();
    // The ExtGState values the object needs, taken when first asked for:
    // also when the object shares its state with the object before, since
    // closing the group (below) takes back what that object set. An
    // object setting its ExtGState itself needs the base values around it.
    GraphicsData g;
    bool graphicsDone = false;
    auto graphics = [&]() -> const GraphicsData & {
        if (!graphicsDone) {
            g = ownExtGState(o) ? def : graphicsDataOf(o);
            graphicsDone = true;
        }
        return g;
    };
    // What cannot be written as a change closes the group first: other
    // marked content or clipping, and in a form a value the form inherits
    // (which only "Q" brings back).
    bool close = !(o->marks() == w.marks) || (w.group && !sameClip(w.clip, o->clip().get()));
    if (!close && !w.page && w.group) {
        if (o->color().get() != w.lastColor) {
            colors();
            close = (fill->empty() && !w.fill.empty()) || (stroke->empty() && !w.stroke.empty());
        }
        if (o->line().get() != w.lastLine || o->general().get() != w.lastGeneral)
            close = close || (l.width == 1 && w.widthSet) || (l.cap == 0 && w.capSet) || (l.join == 0 && w.joinSet)
                    || (!(graphics() == w.graphics) && !(w.graphics == def));
    }
    if (close)
        closeGroup(buf, w);
    if (!(o->marks() == w.marks))
        processMarks(buf, o->marks(), w.marks);
    if (!w.group)
        openGroup(buf, o, w);
    const bool newColor = o->color().get() != w.lastColor;
    const bool newLineOrGeneral = o->line().get() != w.lastLine || o->general().get() != w.lastGeneral;
    if (newColor) {
        colors();
        static const std::string pageFill = "0 0 0 rg ", pageStroke = "0 0 0 RG ", none;
        const std::string &f = !fill->empty() ? *fill : w.page ? pageFill : none;
        const std::string &s = !stroke->empty() ? *stroke : w.page ? pageStroke : none;
        if (f != w.fill) {
            buf += f;
            w.fill = f;
        }
        if (s != w.stroke) {
            buf += s;
            w.stroke = s;
        }
        w.lastColor = o->color().get();
    }
    if (newLineOrGeneral) {
        if (l.width != 1 ? (!w.widthSet || w.width != l.width) : w.widthSet) {
            appendNumber(buf, l.width);
            buf += " w ";
            w.widthSet = l.width != 1;
            w.width = l.width;
        }
        if (l.cap != 0 ? (!w.capSet || w.cap != l.cap) : w.capSet) {
            appendInt(buf, l.cap);
            buf += " J ";
            w.capSet = l.cap != 0;
            w.cap = l.cap;
        }
        if (l.join != 0 ? (!w.joinSet || w.join != l.join) : w.joinSet) {
            appendInt(buf, l.join);
            buf += " j ";
            w.joinSet = l.join != 0;
            w.join = l.join;
        }
        if (!(graphics() == w.graphics)) {
            // ExtGStates hold the values that differ from the base ones:
            // the base comes back first (a form's group was closed above).
            if (!(w.graphics == def)) {
                appendName(buf, defaultGraphicsName());
                buf += " gs ";
            }
            const std::string name = g == def ? std::string() : extGStateName(g);
            if (!name.empty()) {
                appendName(buf, name);
                buf += " gs ";
            }
            w.graphics = name.empty() ? def : g;
        }
        w.lastLine = o->line().get();
        w.lastGeneral = o->general().get();
    }
}

void Generator::closeStream(std::string &buf, WrittenState &w)
{
    closeGroup(buf, w);
    for (size_t i = 0; i < w.marks.size(); ++i)
        buf += "EMC\n";
    w.marks.clear();
}

void Generator::processOpenPath(std::string &buf)
{
    if (holder->openPath.pts.empty())
        return;
    processPathPoints(buf, holder->openPath);
    if (holder->openClip == 1)
        buf += " W";
    else if (holder->openClip == 2)
        buf += " W*";
    buf += '\n';
}

void Generator::processPathPoints(std::string &buf, const Path &path)
{
    const auto &pts = path.pts;
    if (!m_numbers)
        m_numbers = std::make_unique<NumberTexts>();
    NumberTexts &numbers = *m_numbers;
    auto point = [&](size_t i) {
        char text[2 * kMaxNumberText + 1];
        char *p = numbers.write(text, pts[i].x);
        *p++ = ' ';
        p = numbers.write(p, pts[i].y);
        buf.append(text, size_t(p - text));
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i > 0)
            buf += ' ';
        float x, y, w, h;
        if (path.rectAt(i, &x, &y, &w, &h)) {
            char text[4 * (kMaxNumberText + 1) + 3];
            char *p = text;
            for (float v : {x, y, w, h}) {
                p = numbers.write(p, v);
                *p++ = ' ';
            }
            std::memcpy(p, "re", 2);
            buf.append(text, size_t(p + 2 - text));
            i += 4;
            continue;
        }
        point(i);
        if (pts[i].kind == PathPoint::Move) {
            buf += " m";
        } else if (pts[i].kind == PathPoint::Line) {
            buf += " l";
        } else {
            if (i + 2 >= pts.size() || pts[i + 1].kind != PathPoint::Bezier || pts[i + 2].kind != PathPoint::Bezier) {
                buf += " h";
                break;
            }
            buf += ' ';
            point(i + 1);
            buf += ' ';
            point(i + 2);
            buf += " c";
            i += 2;
        }
        if (pts[i].close)
            buf += " h";
    }
}

void Generator::processRememberedPathPoints(std::string &buf, const Path &path)
{
    std::shared_ptr<const WrittenPoints> found;
    {
        std::lock_guard<std::mutex> lock(g_writtenLock);
        for (auto it = g_written.begin(); it != g_written.end(); ++it) {
            if (samePoints((*it)->pts, path.pts)) {
                found = *it;
                g_written.splice(g_written.begin(), g_written, it);
                break;
            }
        }
    }
    if (found) {
        buf += found->text;
        return;
    }
    auto written = std::make_shared<WrittenPoints>();
    written->pts = path.pts;
    processPathPoints(written->text, path);
    buf += written->text;
    std::lock_guard<std::mutex> lock(g_writtenLock);
    g_writtenPoints += written->pts.size();
    g_written.push_front(std::move(written));
    while (g_written.size() > kRememberedCount || g_writtenPoints > kRememberedPoints) {
        g_writtenPoints -= g_written.back()->pts.size();
        g_written.pop_back();
    }
}

void Generator::processStateAndMatrix(std::string &buf, PageObject *o, const fz_matrix &matrix)
{
    const GeneralState &g = *o->general();
    const fz_matrix &mask = g.softMaskCtm;
    if (g.softMask && !isDegenerate(mask)) {
        if (!isIdentity(mask)) {
            appendMatrix(buf, mask);
            buf += " cm ";
        }
        processExtGState(buf, o);
        const fz_matrix rest = fz_concat(matrix, fz_invert_matrix(mask));
        if (!isIdentity(rest)) {
            appendMatrix(buf, rest);
            buf += " cm ";
        }
        return;
    }
    if (!isIdentity(matrix)) {
        appendMatrix(buf, matrix);
        buf += " cm ";
    }
    if (ownExtGState(o))
        processExtGState(buf, o);
}

bool Generator::openBody(std::string &buf, PageObject *o, const fz_matrix &matrix)
{
    if (isIdentity(matrix) && !ownExtGState(o))
        return false;
    buf += "q ";
    processStateAndMatrix(buf, o, matrix);
    return true;
}

void Generator::paintResource(std::string &buf, PageObject *o, pdf_obj *resource, const char *type, const char *op)
{
    // The name first: finding it may not write into buf.
    const std::string name = realizeResource(resource, type);
    const bool own = openBody(buf, o, o->matrix);
    appendName(buf, name);
    buf += op;
    buf += own ? " Q\n" : "\n";
}

void Generator::processPath(std::string &buf, PathObject *o)
{
    const bool own = openBody(buf, o, o->matrix);
    const size_t points = o->path.pts.size();
    if (points >= kRememberedFrom && points <= kRememberedPoints)
        processRememberedPathPoints(buf, o->path);
    else
        processPathPoints(buf, o->path);
    if (o->fillMode == 2)
        buf += o->stroke ? " B" : " f";
    else if (o->fillMode == 1)
        buf += o->stroke ? " B*" : " f*";
    else
        buf += o->stroke ? " S" : " n";
    buf += own ? " Q\n" : "\n";
}

void Generator::processImage(std::string &buf, ImageObject *o)
{
    if (isDegenerate(o->matrix))
        return;
    if (o->isInline) {
        // Inline images are written back as they were read.
        if (o->inlineData.empty())
            return;
        const bool own = openBody(buf, o, o->matrix);
        buf += o->inlineData;
        buf += own ? " Q\n" : "\n";
        return;
    }
    if (!o->stream)
        return;
    if (!pdf_is_indirect(ctx, o->stream.get())) {
        ObjRef ref;
        guarded(ctx, [&] { ref.reset(pdf_add_object(ctx, doc, o->stream.get())); });
        if (!ref)
            return;
        o->stream = std::move(ref);
        o->image.reset();
    }
    paintResource(buf, o, o->stream.get(), "XObject", " Do");
}

void Generator::processForm(std::string &buf, FormObject *o)
{
    if (isDegenerate(o->matrix) || !o->form || !o->stream)
        return;
    bool regen = regenerateForms && depth < 32;
    if (regen && !o->form->parsed && !loadForm(ctx, o->form.get()))
        regen = false;
    // A form read only in part is left as it is.
    regen = regen && !o->form->truncated;
    // So is a form that something else rewrote since these objects were
    // read, when they hold no change of their own: writing them would put
    // the old content back over the newer.
    if (regen && o->form->loaded.known && !o->form->hasModifiedContent(true)
        && streamStateOf(ctx, o->form->dict.get()) != o->form->loaded)
        regen = false;
    paintResource(buf, o, o->stream.get(), "XObject", " Do");
    if (regen)
        generateFormContent(ctx, o->form.get(), true);
}

void Generator::processShading(std::string &buf, ShadingObject *o)
{
    if (isDegenerate(o->matrix) || !o->shading)
        return;
    paintResource(buf, o, o->shading.get(), "Shading", " sh");
}

// The text matrix to write for a text object drawn under the CTM ctm:
// its matrix without the CTM, and for vertical writing without the
// horizontal scaling, which "Tz" then gives (it narrows the glyphs but not
// the offset that places them on the writing line).
static fz_matrix textMatrixUnder(const TextObject *o, const fz_matrix &ctm)
{
    fz_matrix m = o->matrix;
    const float scale = o->text->horzScale;
    if (o->vertical() && scale != 1 && scale != 0)
        m = fz_concat(fz_scale(1 / scale, 1), m);
    if (!isIdentity(ctm) && !isDegenerate(ctm))
        m = fz_concat(m, fz_invert_matrix(ctm));
    return m;
}

bool Generator::textBody(std::string &buf, const TextObject *o, int mode, const fz_matrix &ctm, WrittenState *w,
                         bool note)
{
    std::string fname;
    if (!fontName(o, &fname))
        return false;
    const TextState &ts = *o->text;
    appendMatrix(buf, textMatrixUnder(o, ctm));
    buf += " Tm ";
    const bool scaled = o->vertical() && ts.horzScale != 1 && ts.horzScale != 0;
    if (scaled) {
        appendNumber(buf, ts.horzScale * 100);
        buf += " Tz ";
    }
    mode = mode >= 0 && mode <= 7 ? mode : 0;
    const bool known = w && w->textKnown;
    if (!known || w->font != fname || w->size != ts.size) {
        appendName(buf, fname);
        buf += ' ';
        appendNumber(buf, ts.size);
        buf += " Tf ";
    }
    if (!known || w->charSpace != ts.charSpace) {
        appendNumber(buf, ts.charSpace);
        buf += " Tc ";
    }
    if (!known || w->wordSpace != ts.wordSpace) {
        appendNumber(buf, ts.wordSpace);
        buf += " Tw ";
    }
    if (!known || w->renderMode != mode) {
        appendInt(buf, mode);
        buf += " Tr ";
    }
    if (w && note) {
        w->textKnown = true;
        w->font = fname;
        w->size = ts.size;
        w->charSpace = ts.charSpace;
        w->wordSpace = ts.wordSpace;
        w->renderMode = mode;
    }
    bool type0 = ts.font && ts.font->subtype == "Type0";
    auto encode = [&](size_t i, std::string &bytes) {
        int len = i < o->codeLen.size() && o->codeLen[i] ? o->codeLen[i] : (type0 ? 2 : 1);
        for (int k = len - 1; k >= 0; --k)
            bytes += (char)((o->codes[i] >> (8 * k)) & 0xFF);
    };
    bool kerned = false;
    for (size_t i = 1; i < o->codes.size(); ++i) {
        if (o->codes[i] == TextObject::kInvalid) {
            float k = i < o->kerning.size() ? o->kerning[i] : 0;
            if (k != 0 || std::isnan(k))
                kerned = true;
        }
    }
    std::string bytes;
    if (kerned) {
        buf += '[';
        for (size_t i = 0; i < o->codes.size(); ++i) {
            if (o->codes[i] != TextObject::kInvalid) {
                encode(i, bytes);
                continue;
            }
            float k = i < o->kerning.size() ? o->kerning[i] : 0;
            if (i == 0 || k == 0 || std::isnan(k))
                continue;
            if (!bytes.empty()) {
                buf += ' ';
                appendString(buf, bytes);
                bytes.clear();
            }
            buf += ' ';
            appendNumber(buf, k);
        }
        if (!bytes.empty()) {
            buf += ' ';
            appendString(buf, bytes);
        }
        buf += " ] TJ";
    } else {
        for (size_t i = 0; i < o->codes.size(); ++i)
            if (o->codes[i] != TextObject::kInvalid)
                encode(i, bytes);
        appendString(buf, bytes);
        buf += " Tj";
    }
    if (scaled)
        buf += " 100 Tz";
    return true;
}

void Generator::processText(std::string &buf, TextObject *o, WrittenState &w)
{
    // Decided before anything is written: a text whose font can be neither
    // named nor typed writes nothing.
    std::string fname;
    if (!fontName(o, &fname))
        return;
    processGraphics(buf, o, w);
    // Outlines are stroked with the line width in the space the text was
    // shown in: that CTM is written, the text matrix made relative to it.
    const fz_matrix ctm = o->strokes() ? o->ctm : fz_identity;
    const bool own = openBody(buf, o, ctm);
    buf += "BT ";
    // Text state set inside the object's own "q" ends with it.
    textBody(buf, o, o->text->renderMode, ctm, &w, !own);
    buf += own ? " ET Q\n" : " ET\n";
}

void Generator::processPageObject(std::string &buf, PageObject *o, WrittenState &w)
{
    switch (o->type()) {
    case PageObject::Image:
        if (!isDegenerate(o->matrix)) {
            processGraphics(buf, o, w);
            processImage(buf, static_cast<ImageObject *>(o));
        }
        break;
    case PageObject::Form:
        processGraphics(buf, o, w);
        processForm(buf, static_cast<FormObject *>(o));
        break;
    case PageObject::PathObj:
        processGraphics(buf, o, w);
        processPath(buf, static_cast<PathObject *>(o));
        break;
    case PageObject::Text:
        processText(buf, static_cast<TextObject *>(o), w);
        break;
    case PageObject::Shading:
        processGraphics(buf, o, w);
        processShading(buf, static_cast<ShadingObject *>(o));
        break;
    default:
        break;
    }
    o->dirty = false;
}

} // namespace content
} // namespace vy
