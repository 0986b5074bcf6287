/*
 * Implements the page-object model: objects such as text, paths, images, shadings and forms share
 * immutable state blocks, and a holder owns them and tracks what must be written back. An edit
 * takes a private copy of a state block through a mutable accessor, changes it, recomputes bounds
 * and calls markDirty, which reports to the owning holder. The holder keeps its list of dirty
 * objects, its set of dirty streams and a cached stream index in step as objects are inserted and
 * taken out. PageHolder adds the transformation matrix in force at the start and end of each
 * content stream. MuPDF references are released through the calling thread's context.
 */
#include "content_model.h"

#include "../core/guarded.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vy {
namespace content {

const char *const kBlendNames[16] = {"Normal",     "Multiply",   "Screen",    "Overlay",   "Darken",     "Lighten",
                                     "ColorDodge", "ColorBurn",  "HardLight", "SoftLight", "Difference", "Exclusion",
                                     "Hue",        "Saturation", "Color",     "Luminosity"};
const char *const kIntentNames[4] = {"RelativeColorimetric", "AbsoluteColorimetric", "Saturation", "Perceptual"};

// ---- ObjRef -------------------------------------------------------------------

ObjRef::ObjRef(pdf_obj *o) : m_obj(o ? pdf_keep_obj(threadContext(), o) : nullptr) { }

// The copy takes a reference of its own, so each ObjRef drops exactly the one it holds.
ObjRef::ObjRef(const ObjRef &other) : m_obj(other.m_obj ? pdf_keep_obj(threadContext(), other.m_obj) : nullptr) { }

ObjRef &ObjRef::operator=(const ObjRef &other)
{
    if (this != &other)
        reset(other.m_obj);
    return *this;
}

// Takes over the other's reference without touching its count. The source is left null, so its
// destructor drops nothing.
ObjRef &ObjRef::operator=(ObjRef &&other) noexcept
{
    if (this != &other) {
        if (m_obj)
            pdf_drop_obj(threadContext(), m_obj);
        m_obj = other.m_obj;
        other.m_obj = nullptr;
    }
    return *this;
}

ObjRef::~ObjRef()
{
    // Without a context (the library was shut down first) the reference is
    // left rather than released through nothing.
    fz_context *ctx = m_obj ? threadContext() : nullptr;
    if (ctx)
        pdf_drop_obj(ctx, m_obj);
}

// Adds a reference rather than adopting the caller's. The new object is kept before the old one is
// dropped: resetting to the object already held goes from one reference to two and back, instead
// of reaching zero and freeing it midway.
void ObjRef::reset(pdf_obj *o)
{
    fz_context *ctx = threadContext();
    pdf_obj *old = m_obj;
    m_obj = o ? pdf_keep_obj(ctx, o) : nullptr;
    if (old)
        pdf_drop_obj(ctx, old);
}

// ---- Path -----------------------------------------------------------------------

bool Path::rectAt(size_t i, float *x, float *y, float *w, float *h) const
{
    // A rectangle takes five points, a start and four lines of which only the last closes. Corner
    // 10,20 with size 30 by 40 is stored as 10,20 then 40,20 then 40,60 then 10,60 and again
    // 10,20. The outputs are assigned before the final check, so use them only when the result is
    // true.
    if (i + 4 >= pts.size() || !pts[i].rectStart || pts[i].close)
        return false;
    for (size_t k = 1; k <= 4; ++k)
        if (pts[i + k].kind != PathPoint::Line || (k < 4 && pts[i + k].close))
            return false;
    if (!pts[i + 4].close)
        return false;
    const PathPoint &p0 = pts[i], &p1 = pts[i + 1], &p2 = pts[i + 2], &p3 = pts[i + 3], &p4 = pts[i + 4];
    // The order "re" draws: right along the bottom edge, up, back, down.
    if (p1.y != p0.y || p2.x != p1.x || p3.y != p2.y || p3.x != p0.x || p4.x != p0.x || p4.y != p0.y)
        return false;
    *x = p0.x;
    *y = p0.y;
    *w = p1.x - p0.x;
    *h = p2.y - p0.y;
    // Written back as corner plus size, the figure must come out the same.
    return *x + *w == p1.x && *y + *h == p2.y;
}

fz_rect Path::bounds() const
{
    fz_rect r = fz_empty_rect;
    for (const PathPoint &p : pts)
        r = fz_include_point_in_rect(r, fz_make_point(p.x, p.y));
    return r;
}

// Rewrites the points in place. Any bounds computed from them earlier are stale afterwards.
void Path::transform(const fz_matrix &m)
{
    for (PathPoint &p : pts) {
        fz_point q = fz_transform_point_xy(p.x, p.y, m);
        p.x = q.x;
        p.y = q.y;
    }
}

// ---- Font -----------------------------------------------------------------------

Font::~Font()
{
    fz_context *ctx = desc ? threadContext() : nullptr;
    if (ctx)
        pdf_drop_font(ctx, desc);
}

float Font::width(uint32_t code) const
{
    if (!desc)
        return 0;
    fz_context *ctx = threadContext();
    // The encoding CMap turns a character code into a CID; without one the code itself is the CID.
    // A code with no mapping gives a negative number and is measured as CID 0.
    int cid = desc->encoding ? pdf_lookup_cmap(desc->encoding, code) : (int)code;
    if (cid < 0)
        cid = 0;
    // In vertical writing the result is the vertical displacement, normally negative. Both
    // branches give thousandths of the text size, which layout() scales.
    if (desc->wmode)
        return (float)pdf_lookup_vmtx(ctx, desc, cid).w;
    return (float)pdf_lookup_hmtx(ctx, desc, cid).w;
}

// ---- Page objects ---------------------------------------------------------------

// One default-constructed state of each kind, shared by every new object
// until it changes its own copy.
template<typename State>
static const std::shared_ptr<const State> &sharedDefault()
{
    // The static pointer itself counts as one user. As soon as an object shares the default the
    // count is at least two, so makeOwn() copies it and the default never changes.
    static const std::shared_ptr<const State> s = std::make_shared<State>();
    return s;
}

PageObject::PageObject(Type t)
    : color(sharedDefault<ColorState>()), line(sharedDefault<LineState>()), general(sharedDefault<GeneralState>()),
      clip(sharedDefault<ClipPath>()), m_type(t)
{ }

PageObject::~PageObject() = default;

// Copy on write: a block with one user is edited in place, a shared one is copied first, and a
// null pointer gets a default block. Don't hold the returned reference across copyStateFrom() or
// clone(), because the block may then be shared and a write would change both objects.
template<typename T>
static T &makeOwn(std::shared_ptr<const T> &p)
{
    if (!p || p.use_count() > 1)
        p = std::make_shared<T>(p ? *p : T());
    return const_cast<T &>(*p);
}

// An object without an owner only keeps the flag; insertAt() reports it once a holder takes it in.
void PageObject::markDirty()
{
    dirty = true;
    if (owner)
        owner->noteDirty(this);
}

// Like the other mutable accessors here, this doesn't mark the object dirty; the caller does that
// after the change.
ColorState &PageObject::mutableColor()
{
    return makeOwn(color);
}
LineState &PageObject::mutableLine()
{
    return makeOwn(line);
}
GeneralState &PageObject::mutableGeneral()
{
    return makeOwn(general);
}
TextState &TextObject::mutableText()
{
    return makeOwn(text);
}

// Shares the state blocks instead of duplicating them. Matrix, owner, dirty flag and stream
// assignment are not copied, while the bounds are, so they fit only if the copy gets the same
// matrix.
void PageObject::copyStateFrom(const PageObject &o)
{
    color = o.color;
    line = o.line;
    general = o.general;
    clip = o.clip;
    marks = o.marks;
    bounds = o.bounds;
}

// An image fills the unit square of its own space. A matrix scaling by 200 and 100 and moving by
// 50,50 gives the box 50,50 to 250,150.
static fz_rect unitSquareBounds(const fz_matrix &m)
{
    return fz_transform_rect(fz_make_rect(0, 0, 1, 1), m);
}

void PathObject::updateBounds()
{
    if (path.pts.empty()) {
        bounds = fz_empty_rect;
        return;
    }
    // The stroke reaches half the line width beyond the path and is added before the matrix, so it
    // scales too: 0 to 10 with width 2 becomes -1 to 11, and at scale 3 that is -3 to 33.
    fz_rect r = path.bounds();
    if (stroke) {
        float hw = line->width / 2;
        r.x0 -= hw;
        r.y0 -= hw;
        r.x1 += hw;
        r.y1 += hw;
    }
    bounds = fz_transform_rect(r, matrix);
}

void PathObject::transform(const fz_matrix &m)
{
    // The object's own matrix applies first, then m. An object moved by 10 and then scaled by 2
    // ends up at 20; the reverse order would leave it at 10.
    matrix = fz_concat(matrix, m);
    updateBounds();
    markDirty();
}

// Positions and advance are copied along with the codes, so the clone needs no layout() until its
// text or state changes.
std::unique_ptr<TextObject> TextObject::clone() const
{
    auto t = std::make_unique<TextObject>();
    t->copyStateFrom(*this);
    t->text = text;
    t->matrix = matrix;
    t->codes = codes;
    t->codeLen = codeLen;
    t->kerning = kerning;
    t->charPos = charPos;
    t->advance = advance;
    return t;
}

// Walks the codes with a pen position x, recording where each entry starts and finally the total
// advance. Run it before updateBounds() after changing codes, kerning or text state, since the box
// is built from the advance.
void TextObject::layout()
{
    charPos.assign(codes.size(), 0);
    float x = 0;
    const TextState &ts = *text;
    for (size_t i = 0; i < codes.size(); ++i) {
        charPos[i] = x;
        // This entry is a kerning adjustment, not a character. A positive value moves the pen
        // back: 1000 at size 12 takes off 12. It still gets a position, so charPos stays parallel
        // to codes.
        if (codes[i] == kInvalid) {
            x -= kerning[i] / 1000 * ts.size;
            continue;
        }
        // Horizontal advance, or for vertical writing the (negative)
        // vertical displacement: either way along the writing direction.
        float w = ts.font ? ts.font->width(codes[i]) : 0;
        // A width of 500 at size 12 with character spacing 1 moves the pen by 7.
        x += w / 1000 * ts.size + ts.charSpace;
        // Word spacing belongs to the single-byte code 32 only; a two-byte code of value 32 gets
        // none. A missing length counts as one byte.
        if (codes[i] == 32 && (i >= codeLen.size() || codeLen[i] == 1))
            x += ts.wordSpace;
    }
    advance = x;
}

void TextObject::updateBounds()
{
    float asc = 1000, desc = -200;
    if (text->font && text->font->desc) {
        asc = text->font->desc->ascent ? text->font->desc->ascent : 1000;
        desc = text->font->desc->descent ? text->font->desc->descent : -200;
    }
    float s = text->size;
    // The advance can be negative, hence the min and max. With advance 30, size 10, ascent 800 and
    // descent -200 the box is 0,-2 to 30,8; a negative size turns it upside down, which the swap
    // below corrects.
    fz_rect r = fz_make_rect(std::min(0.f, advance), desc * s / 1000, std::max(0.f, advance), asc * s / 1000);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    bounds = fz_transform_rect(r, matrix);
}

void TextObject::transform(const fz_matrix &m)
{
    matrix = fz_concat(matrix, m);
    updateBounds();
    markDirty();
}

ImageObject::~ImageObject()
{
    fz_context *ctx = image ? threadContext() : nullptr;
    if (ctx)
        fz_drop_image(ctx, image);
}

void ImageObject::updateBounds()
{
    bounds = unitSquareBounds(matrix);
}

void ImageObject::transform(const fz_matrix &m)
{
    matrix = fz_concat(matrix, m);
    updateBounds();
    markDirty();
}

void ShadingObject::updateBounds()
{
    // The box is already in the holder's space, because transform() applies m to it directly, so
    // the matrix is not applied here. An empty box falls back to the first clip path.
    bounds = box;
    if (fz_is_empty_rect(bounds) && !clip->paths.empty())
        bounds = clip->paths.front().path.bounds();
}

void ShadingObject::transform(const fz_matrix &m)
{
    matrix = fz_concat(matrix, m);
    box = fz_transform_rect(box, m);
    updateBounds();
    markDirty();
}

FormObject::FormObject() : PageObject(Form) { }
FormObject::~FormObject() = default;

void FormObject::updateBounds()
{
    fz_rect r = fz_unit_rect;
    if (stream) {
        fz_context *ctx = threadContext();
        // Each read has its own guard: if one throws, its default stays and the other still
        // counts. The box goes through the form's Matrix first, then through the object's.
        guarded(ctx, [&] { r = pdf_dict_get_rect(ctx, stream.get(), PDF_NAME(BBox)); });
        fz_matrix fm = fz_identity;
        guarded(ctx, [&] { fm = pdf_dict_get_matrix(ctx, stream.get(), PDF_NAME(Matrix)); });
        r = fz_transform_rect(r, fm);
    }
    bounds = fz_transform_rect(r, matrix);
}

void FormObject::transform(const fz_matrix &m)
{
    matrix = fz_concat(matrix, m);
    updateBounds();
    markDirty();
}

// ---- GraphicsData ordering ------------------------------------------------------

static int cmpFloat(float a, float b)
{
    // NaN sorts after every number and equals itself. With a plain comparison it would seem equal
    // to everything, and the ordering would no longer be consistent.
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool GraphicsData::operator<(const GraphicsData &o) const
{
    int c;
    if ((c = cmpFloat(fillAlpha, o.fillAlpha)))
        return c < 0;
    if ((c = cmpFloat(strokeAlpha, o.strokeAlpha)))
        return c < 0;
    if (blend != o.blend)
        return blend < o.blend;
    if ((c = cmpFloat(miter, o.miter)))
        return c < 0;
    // Comparing lengths first lets the loop below index both arrays.
    if (dash.size() != o.dash.size())
        return dash.size() < o.dash.size();
    for (size_t i = 0; i < dash.size(); ++i)
        if ((c = cmpFloat(dash[i], o.dash[i])))
            return c < 0;
    if ((c = cmpFloat(phase, o.phase)))
        return c < 0;
    if (softMask != o.softMask)
        return softMask < o.softMask;
    if (alphaIsShape != o.alphaIsShape)
        return alphaIsShape < o.alphaIsShape;
    if (intent != o.intent)
        return intent < o.intent;
    if ((c = cmpFloat(flatness, o.flatness)))
        return c < 0;
    if ((c = cmpFloat(smoothness, o.smoothness)))
        return c < 0;
    if (fillOverprint != o.fillOverprint)
        return fillOverprint < o.fillOverprint;
    if (strokeOverprint != o.strokeOverprint)
        return strokeOverprint < o.strokeOverprint;
    if (overprintMode != o.overprintMode)
        return overprintMode < o.overprintMode;
    return strokeAdjust < o.strokeAdjust;
}

// ---- Holders --------------------------------------------------------------------

Holder::Holder(pdf_document *d, pdf_obj *dictObj, pdf_obj *res) : doc(d), dict(dictObj), resources(res) { }

Holder::~Holder() = default;

int Holder::indexOf(const PageObject *o) const
{
    if (!o)
        return -1;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == o)
            return (int)i;
    return -1;
}

// Resets the listing flags together with the list; the dirty flag of each object is left as it is.
void Holder::clearDirtyList()
{
    for (PageObject *o : dirtyList)
        o->listedDirty = false;
    dirtyList.clear();
}

// Built on demand and reused until marked invalid. Code that changes an object's contentStream or
// streamSet must invalidate it, as assignStreamToInserted() does.
const Holder::StreamIndex &Holder::streamIndex()
{
    if (m_index.valid)
        return m_index;
    m_index = StreamIndex();
    m_index.streamOf.reserve(objects.size());
    for (auto &o : objects) {
        m_index.streamOf.push_back(o->contentStream);
        ++m_index.count[o->contentStream];
        if (o->streamSet.size() > 1)
            m_index.spanning.push_back(o.get());
        if (o->type() == PageObject::Form)
            m_index.forms.push_back(o.get());
    }
    m_index.valid = true;
    return m_index;
}

void Holder::insertAt(size_t index, std::unique_ptr<PageObject> o)
{
    o->owner = this;
    m_index.valid = false;
    // This must come before the move, which empties o. The pointer noted stays good because moving
    // a unique_ptr doesn't move the object.
    if (o->dirty)
        noteDirty(o.get());
    if (index >= objects.size())
        objects.push_back(std::move(o));
    else
        objects.insert(objects.begin() + (ptrdiff_t)index, std::move(o));
}

std::unique_ptr<PageObject> Holder::take(PageObject *o)
{
    int i = indexOf(o);
    if (i < 0)
        return nullptr;
    std::unique_ptr<PageObject> p = std::move(objects[(size_t)i]);
    objects.erase(objects.begin() + i);
    m_index.valid = false;
    // The caller may destroy the object, and a leftover entry would have clearDirtyList() write
    // through a dangling pointer.
    if (p->listedDirty) {
        dirtyList.erase(std::remove(dirtyList.begin(), dirtyList.end(), p.get()), dirtyList.end());
        p->listedDirty = false;
    }
    // The stream that drew the object must be rewritten without it, and no remaining object need
    // be dirty to show that.
    if (p->contentStream >= 0)
        dirtyStreams.insert(p->contentStream);
    p->owner = nullptr;
    return p;
}

// Call this after insertion, as it looks at the neighbours. The next object's stream wins, so an
// object placed between streams 0 and 1 joins 1. The last object joins the previous one's stream,
// or gets -1, meaning none yet, if it is alone or createNewStream is set.
void Holder::assignStreamToInserted(PageObject *o, bool createNewStream)
{
    m_index.valid = false;
    int p = indexOf(o);
    if (p < 0 || isForm()) {
        o->contentStream = -1;
        o->streamSet = {-1};
        return;
    }
    if (!isPage())
        return;
    int n = (int)objects.size();
    int s;
    if (p < n - 1)
        s = objects[(size_t)p + 1]->contentStream;
    else if (n == 1 || createNewStream)
        s = -1;
    else
        s = objects[(size_t)p - 1]->contentStream;
    o->contentStream = s;
    o->streamSet = {s};
}

bool Holder::hasModifiedContent(bool recursive) const
{
    if (!dirtyStreams.empty())
        return true;
    for (const auto &o : objects) {
        if (o->dirty)
            return true;
        if (recursive && o->type() == PageObject::Form) {
            auto *f = static_cast<FormObject *>(o.get());
            if (f->form && f->form->hasModifiedContent(true))
                return true;
        }
    }
    return false;
}

// Objects naming {0}, {0,1} and {2} give the groups {0,1} and {2}.
std::vector<std::set<int>> Holder::streamGroups() const
{
    // Union-find over the stream indices the objects name: every object's
    // set joins its streams. Streams are few, objects many, so this stays
    // linear in the objects and allocates only per stream.
    std::map<int, int> slot; // stream index -> node
    std::vector<int> parent;
    std::vector<int> streamOf;
    auto find = [&](int x) {
        while (parent[(size_t)x] != x) {
            parent[(size_t)x] = parent[(size_t)parent[(size_t)x]];
            x = parent[(size_t)x];
        }
        return x;
    };
    auto node = [&](int stream) {
        auto it = slot.find(stream);
        if (it != slot.end())
            return it->second;
        int n = (int)parent.size();
        parent.push_back(n);
        streamOf.push_back(stream);
        slot.emplace(stream, n);
        return n;
    };
    bool emptySet = false;
    // INT32_MIN means there is no single stream to compare with, as at the start and after an
    // object spanning several.
    int lastFirst = INT32_MIN;
    for (const auto &o : objects) {
        const std::set<int> &s = o->streamSet;
        if (s.empty()) {
            emptySet = true;
            continue;
        }
        auto it = s.begin();
        if (s.size() == 1 && *it == lastFirst)
            continue; // the common case: same single stream as the last object
        lastFirst = *it;
        int root = find(node(*it));
        for (++it; it != s.end(); ++it) {
            int r = find(node(*it));
            if (r != root)
                parent[(size_t)r] = root;
        }
        lastFirst = s.size() == 1 ? lastFirst : INT32_MIN;
    }
    std::map<int, std::set<int>> byRoot;
    for (size_t i = 0; i < parent.size(); ++i)
        byRoot[find((int)i)].insert(streamOf[i]);
    std::vector<std::set<int>> out;
    for (auto &kv : byRoot)
        out.push_back(std::move(kv.second));
    // Objects that name no stream are represented by one empty group at the end.
    if (emptySet)
        out.emplace_back();
    return out;
}

fz_matrix PageHolder::firstCTMOf(int i) const
{
    auto it = firstCTM.find(i);
    return (i < 0 || it == firstCTM.end()) ? fz_identity : it->second;
}

fz_matrix PageHolder::lastCTMOf(int i) const
{
    auto it = lastCTM.find(i);
    return (i < 0 || it == lastCTM.end()) ? fz_identity : it->second;
}

// Finds the nearest earlier stream with a recorded end matrix. With entries for 0 and 3, asking
// for 2 or 3 gives that of 0, and asking for 0 gives identity.
fz_matrix PageHolder::ctmBefore(int i) const
{
    auto it = lastCTM.lower_bound(i);
    if (it == lastCTM.begin())
        return fz_identity;
    --it;
    return it->first >= 0 ? it->second : fz_identity;
}

// A stream with no entry of its own leaves the matrix as it found it, whereas lastCTMOf() would
// answer identity.
fz_matrix PageHolder::ctmAfter(int i) const
{
    auto it = lastCTM.find(i);
    return it != lastCTM.end() ? it->second : ctmBefore(i);
}

void PageHolder::removeCTMOfStream(int i)
{
    if (i < 0 || !firstCTM.count(i) || !lastCTM.count(i))
        return;
    // The nearest earlier stream inherits the removed one's end matrix, so ctmBefore() gives later
    // streams the same answer as before. This works on old indices, so it belongs before
    // renumberCTM().
    for (int j = i - 1; j >= 0; --j) {
        if (firstCTM.count(j) && lastCTM.count(j)) {
            lastCTM[j] = lastCTM[i];
            break;
        }
    }
    firstCTM.erase(i);
    lastCTM.erase(i);
}

// Entries whose stream is not in the mapping are dropped. An empty mapping therefore clears both
// maps, and executeRemovals() also returns one when nothing was removed, so check for that before
// calling.
void PageHolder::renumberCTM(const std::map<int, int> &mapping)
{
    auto move = [&](std::map<int, fz_matrix> &m) {
        // A fresh map keeps moved entries from overwriting ones not yet read, as could happen when
        // 1 becomes 0 and 2 becomes 1.
        std::map<int, fz_matrix> out;
        for (const auto &kv : m) {
            auto it = mapping.find(kv.first);
            if (it != mapping.end())
                out[it->second] = kv.second;
        }
        m.swap(out);
    };
    move(firstCTM);
    move(lastCTM);
}

} // namespace content
} // namespace vy
