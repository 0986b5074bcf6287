#include "content/form_cache.h"

#include "content/api_support.h"
#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/image_object.h"
#include "content/parser.h"
#include "content/path_object.h"
#include "content/shading_object.h"
#include "content/text_object.h"
#include "core/document_registry.h"
#include "core/guarded.h"
#include "core/xref_slots.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vy {
namespace content {

namespace {

// Bounds on what the stamp of a parse records: beyond them the form is
// parsed for each use as it comes.
constexpr size_t kMaxObjects = 4096;
constexpr size_t kMaxText = size_t(1) << 20;
// The objects kept for forms no use holds at the moment, at most (some
// 200 bytes each).
constexpr size_t kMaxKeptObjects = 100000;

std::uint64_t hashOf(const void *data, size_t len)
{
    return std::hash<std::string_view>()(std::string_view(static_cast<const char *>(data), len));
}

// What a parse reads of a form's dictionary and resources: the text of
// the dictionary, of the resources, of each kind of resource and of each
// resource (direct parts whole, references as their numbers), and the
// indirect objects among them. Deeper objects (a font's descriptor, a soft
// mask's group) are not looked at by the parser, or only through objects
// it keeps for the whole document.
class ResourceWalk
{
public:
    explicit ResourceWalk(fz_context *ctx) : m_ctx(ctx) { }

    // False when MuPDF failed or the walk went beyond its bounds.
    bool addResources(pdf_obj *resources)
    {
        std::vector<pdf_obj *> kinds, entries;
        if (!add(resources) || !values(resources, kinds))
            return false;
        for (pdf_obj *kind : kinds) {
            entries.clear();
            if (!add(kind) || !values(kind, entries))
                return false;
            for (pdf_obj *entry : entries)
                if (!add(entry))
                    return false;
        }
        return true;
    }

    bool add(pdf_obj *o)
    {
        fz_context *ctx = m_ctx;
        int num = 0, stream = 0;
        pdf_obj *value = nullptr;
        MemoryRef printed;
        size_t len = 0;
        if (!guarded(ctx, [&] {
                num = pdf_is_indirect(ctx, o) ? pdf_to_num(ctx, o) : 0;
                value = pdf_resolve_indirect_chain(ctx, o);
                stream = pdf_is_stream(ctx, o);
                printed.reset(pdf_sprint_obj(ctx, nullptr, 0, &len, value, 1, 0));
            }))
            return false;
        text += '#';
        text += std::to_string(num);
        text += stream ? 's' : 'o';
        if (printed)
            text.append(printed.get(), len);
        if (num > 0)
            objects.push_back(ObjRef::keep(value));
        return text.size() <= kMaxText && objects.size() <= kMaxObjects;
    }

    std::string text;
    std::vector<ObjRef> objects;

private:
    // The values of a dictionary (none for anything else).
    bool values(pdf_obj *o, std::vector<pdf_obj *> &out)
    {
        fz_context *ctx = m_ctx;
        int n = 0;
        if (!guarded(ctx, [&] { n = pdf_is_dict(ctx, o) ? pdf_dict_len(ctx, o) : 0; }))
            return false;
        out.assign(size_t(std::max(n, 0)), nullptr);
        return guarded(ctx, [&] {
            for (int i = 0; i < n; ++i)
                out[size_t(i)] = pdf_dict_get_val(ctx, o, i);
        });
    }

    fz_context *m_ctx;
};

// Copies of the objects of one holder into another. Graphics-state
// records shared between objects are shared between the copies too; the
// records and their parts are copied on write (graphics_state.h), except
// the content marks, which can be edited in place and so are copied here,
// each once, keeping which objects share one sequence.
class ObjectCopier
{
public:
    ObjectCopier(fz_context *ctx, Holder *target) : m_ctx(ctx), m_target(target) { }

    std::unique_ptr<PageObject> copy(const PageObject &o)
    {
        std::unique_ptr<PageObject> out;
        switch (o.type()) {
        case PageObject::Text:
            out = static_cast<const TextObject &>(o).clone();
            break;
        case PageObject::PathObj: {
            const auto &src = static_cast<const PathObject &>(o);
            auto p = std::make_unique<PathObject>();
            p->path = src.path;
            p->fillMode = src.fillMode;
            p->stroke = src.stroke;
            out = std::move(p);
            break;
        }
        case PageObject::Image: {
            const auto &src = static_cast<const ImageObject &>(o);
            auto img = std::make_unique<ImageObject>();
            img->stream = src.stream;
            img->isInline = src.isInline;
            img->inlineData = src.inlineData;
            img->inlineDict = ownCopy(src.inlineDict);
            img->image = src.image;
            out = std::move(img);
            break;
        }
        case PageObject::Shading: {
            const auto &src = static_cast<const ShadingObject &>(o);
            auto s = std::make_unique<ShadingObject>();
            s->shading = src.shading;
            s->box = src.box;
            out = std::move(s);
            break;
        }
        case PageObject::Form: {
            const auto &src = static_cast<const FormObject &>(o);
            auto f = std::make_unique<FormObject>();
            f->stream = src.stream;
            if (src.form) {
                // A form inside is read on its own when asked for.
                f->form = std::make_unique<FormHolder>(src.form->doc, src.form->dict.get(), src.form->resources.get());
                f->form->fontCache = m_target->fontCache;
            }
            out = std::move(f);
            break;
        }
        default:
            return nullptr;
        }
        out->setState(state(o.state()));
        out->matrix = o.matrix;
        out->contentStream = o.contentStream;
        out->streamSet = o.streamSet;
        out->dirty = o.dirty;
        return out;
    }

private:
    // A parameter dictionary read from the content is the copy's own; one
    // named in the resources is shared, as by every use that reads it.
    ObjRef ownCopy(const ObjRef &o)
    {
        if (!o)
            return o;
        ObjRef out;
        fz_context *ctx = m_ctx;
        int direct = 0;
        guarded(ctx, [&] {
            direct = !pdf_is_indirect(ctx, o.get());
            if (direct)
                out.reset(pdf_deep_copy_obj(ctx, o.get()));
        });
        return direct && out ? out : o;
    }

    std::shared_ptr<MarkItem> mark(const std::shared_ptr<MarkItem> &m)
    {
        if (!m)
            return m;
        auto it = m_marks.find(m.get());
        if (it != m_marks.end())
            return it->second;
        auto c = std::make_shared<MarkItem>(*m);
        if (c->propName.empty())
            c->params = ownCopy(m->params);
        m_marks.emplace(m.get(), c);
        return c;
    }

    std::shared_ptr<const GraphicsState> state(const std::shared_ptr<const GraphicsState> &s)
    {
        if (!s || s->marks.empty())
            return s;
        auto it = m_states.find(s.get());
        if (it != m_states.end())
            return it->second;
        auto c = std::make_shared<GraphicsState>(*s);
        for (auto &m : c->marks)
            m = mark(m);
        std::shared_ptr<const GraphicsState> out = std::move(c);
        m_states.emplace(s.get(), out);
        return out;
    }

    fz_context *m_ctx;
    Holder *m_target;
    std::unordered_map<const MarkItem *, std::shared_ptr<MarkItem>> m_marks;
    std::unordered_map<const GraphicsState *, std::shared_ptr<const GraphicsState>> m_states;
};

// Gives target copies of the objects of from, with what the holder knows
// of its content. Throws only C++ exceptions (allocation failures).
void copyObjects(fz_context *ctx, const Holder &from, Holder &target)
{
    ObjectCopier copier(ctx, &target);
    target.objects.reserve(from.objects.size());
    for (const auto &o : from.objects)
        if (auto c = copier.copy(*o))
            target.append(std::move(c));
    target.truncated = from.truncated;
    target.streamBytes = from.streamBytes;
    target.openPath = from.openPath;
    target.openClip = from.openClip;
    target.streamIndex();
}

// Parses the form for this use alone and notes the stream it was read
// from. False when cancelled.
bool parseAlone(fz_context *ctx, FormHolder *form)
{
    if (!parseHolder(ctx, form))
        return false;
    form->loaded = streamStateOf(ctx, form->dict.get());
    return true;
}

// An empty holder for a form's kept objects, reading as form does.
std::unique_ptr<Holder> keptHolderFor(const Holder &form)
{
    auto kept = std::make_unique<Holder>(form.doc, form.dict.get(), form.resources.get());
    kept->fontCache = form.fontCache;
    kept->truncated = form.truncated;
    kept->streamBytes = form.streamBytes;
    kept->openPath = form.openPath;
    kept->openClip = form.openClip;
    return kept;
}

// Whether content ends with "W" or "W*", closing "Q" and "EMC" aside.
bool endsWithClipOperator(const unsigned char *bytes, size_t end)
{
    auto white = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; };
    for (;;) {
        while (end > 0 && white(bytes[end - 1]))
            --end;
        size_t start = end;
        while (start > 0 && !white(bytes[start - 1]))
            --start;
        const std::string_view token(reinterpret_cast<const char *>(bytes) + start, end - start);
        if (token == "Q" || token == "EMC") {
            end = start;
            continue;
        }
        return token == "W" || token == "W*";
    }
}

bool decodedEndsWithClip(fz_context *ctx, pdf_obj *form)
{
    BufferRef data;
    if (!guarded(ctx, [&] { data.reset(pdf_load_stream(ctx, form)); }) || !data)
        return false;
    unsigned char *bytes = nullptr;
    const size_t len = fz_buffer_storage(ctx, data.get(), &bytes);
    return endsWithClipOperator(bytes, len);
}

// The object number of a stream's state (0 for none).
int streamNumber(fz_context *ctx, const StreamState &s)
{
    int num = 0;
    if (s.known)
        guarded(ctx, [&] { num = pdf_obj_parent_num(ctx, s.object.get()); });
    return num;
}

} // namespace

StreamState streamStateOf(fz_context *ctx, pdf_obj *stream)
{
    StreamState s;
    guarded(ctx, [&] {
        pdf_obj *value = pdf_resolve_indirect_chain(ctx, stream);
        pdf_document *doc = pdf_get_bound_document(ctx, value);
        const int num = pdf_is_indirect(ctx, stream) ? pdf_to_num(ctx, stream) : pdf_obj_parent_num(ctx, value);
        if (!doc || !isLiveObject(ctx, doc, num) || !pdf_obj_num_is_stream(ctx, doc, num))
            return;
        pdf_xref_entry *e = pdf_get_xref_entry(ctx, doc, num);
        if (!e)
            return;
        s.object.reset(pdf_keep_obj(ctx, value));
        s.offset = e->stm_ofs;
        if (e->stm_buf) {
            unsigned char *data = nullptr;
            s.inMemory = true;
            s.length = fz_buffer_storage(ctx, e->stm_buf, &data);
            s.hash = hashOf(data, s.length);
        }
        s.known = true;
    });
    return s;
}

bool FormCache::Stamp::operator==(const Stamp &o) const
{
    if (stream != o.stream || hash != o.hash || length != o.length || resources.get() != o.resources.get()
        || objects.size() != o.objects.size())
        return false;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() != o.objects[i].get())
            return false;
    return true;
}

FormCache::~FormCache()
{
    // Holders outliving the cache find it gone (their weak reference).
    m_entries.clear();
}

bool FormCache::stampOf(fz_context *ctx, FormHolder *form, Stamp &out)
{
    out.stream = streamStateOf(ctx, form->dict.get());
    if (!out.stream.known)
        return false;
    ResourceWalk walk(ctx);
    if (!walk.add(out.stream.object.get()) || (form->resources && !walk.addResources(form->resources.get())))
        return false;
    out.hash = hashOf(walk.text.data(), walk.text.size());
    out.length = walk.text.size();
    out.objects = std::move(walk.objects);
    out.resources = form->resources;
    return true;
}

bool FormCache::isClean(const Entry &entry, const FormHolder &form)
{
    return form.parsed && !form.hasModifiedContent(false) && !form.droppedStreams
           && form.resources.get() == entry.stamp.resources.get() && form.loaded == entry.stamp.stream;
}

bool FormCache::makeRoom(size_t n, const Entry *except)
{
    if (n > kMaxKeptObjects)
        return false;
    while (m_keptObjects + n > kMaxKeptObjects) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (&it->second != except && it->second.kept
                && (oldest == m_entries.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == m_entries.end())
            return false;
        dropKept(oldest->second);
        if (oldest->second.users.empty())
            m_entries.erase(oldest);
    }
    return true;
}

void FormCache::keep(fz_context *ctx, Entry &entry, const Holder &from)
{
    const size_t n = from.objects.size();
    if (entry.kept || !makeRoom(n, &entry))
        return;
    std::unique_ptr<Holder> kept = keptHolderFor(from);
    copyObjects(ctx, from, *kept);
    entry.kept = std::move(kept);
    entry.keptObjects = n;
    m_keptObjects += n;
}

void FormCache::dropKept(Entry &entry)
{
    // Kept objects hold no parsed forms (see forget()): dropping them
    // reaches no other entry.
    m_keptObjects -= entry.keptObjects;
    entry.keptObjects = 0;
    entry.kept.reset();
}

bool FormCache::load(fz_context *ctx, FormHolder *form)
{
    int num = 0;
    pdf_obj *own = nullptr;
    pdf_obj *dict = form->dict.get();
    guarded(ctx, [&] {
        num = pdf_is_indirect(ctx, dict) ? pdf_to_num(ctx, dict) : 0;
        own = pdf_dict_get(ctx, dict, PDF_NAME(Resources));
    });
    // A form without resources of its own reads its user's (a page's, at
    // times listing every resource of the document): checking them at each
    // use could cost more than the parse.
    Stamp stamp;
    if (num <= 0 || !own || own != form->resources.get() || !stampOf(ctx, form, stamp)) {
        // Nothing to key a parse by: read for this use alone.
        ++m_parses;
        return parseAlone(ctx, form);
    }
    const Key key {num, form->resources.get()};
    Entry &entry = m_entries[key];
    entry.lastUse = ++m_tick;
    if (!(entry.stamp == stamp)) {
        // Made from other data, or new: the uses filled before are out of
        // date and no source of copies.
        dropKept(entry);
        entry.users.clear();
        entry.uses = 0;
        entry.stamp = std::move(stamp);
    }
    const Holder *source = entry.kept.get();
    if (!source) {
        // A use filled at this stamp that has not changed its objects: the
        // form has more than one use, so a copy stays for the next.
        for (FormHolder *user : entry.users) {
            if (user != form && isClean(entry, *user)) {
                keep(ctx, entry, *user);
                source = entry.kept ? entry.kept.get() : user;
                break;
            }
        }
    }
    form->objects.clear();
    if (source) {
        copyObjects(ctx, *source, *form);
    } else {
        ++m_parses;
        if (!parseHolder(ctx, form)) {
            if (entry.users.empty() && !entry.kept)
                m_entries.erase(key);
            return false;
        }
        if (entry.uses > 0)
            keep(ctx, entry, *form);
    }
    ++entry.uses;
    form->parsed = true;
    form->loaded = entry.stamp.stream;
    if (std::find(entry.users.begin(), entry.users.end(), form) == entry.users.end())
        entry.users.push_back(form);
    form->cacheKey = key;
    return true;
}

bool FormCache::endsWithClip(fz_context *ctx, pdf_obj *form)
{
    StreamState state = streamStateOf(ctx, form);
    const int num = streamNumber(ctx, state);
    if (num <= 0) {
        ++m_endingReads;
        return decodedEndsWithClip(ctx, form);
    }
    auto it = m_endings.find(num);
    if (it != m_endings.end() && it->second.stream == state)
        return it->second.clip;
    ++m_endingReads;
    Ending &e = m_endings[num];
    e.clip = decodedEndsWithClip(ctx, form);
    e.stream = std::move(state);
    return e.clip;
}

void FormCache::noteEnding(fz_context *ctx, pdf_obj *form, fz_buffer *data)
{
    StreamState state = streamStateOf(ctx, form);
    const int num = streamNumber(ctx, state);
    if (num <= 0 || !data)
        return;
    unsigned char *bytes = nullptr;
    const size_t len = fz_buffer_storage(ctx, data, &bytes);
    Ending &e = m_endings[num];
    e.clip = endsWithClipOperator(bytes, len);
    e.stream = std::move(state);
}

void FormCache::forget(FormHolder *form)
{
    // Parsed forms inside the objects taken over, given up once the
    // entries are settled (their holders leave the cache in turn).
    std::vector<std::unique_ptr<FormHolder>> inner;
    const auto it = m_entries.find(form->cacheKey);
    if (it == m_entries.end())
        return;
    Entry &entry = it->second;
    auto &users = entry.users;
    users.erase(std::remove(users.begin(), users.end(), form), users.end());
    // The last use to go leaves its objects for the next, when unchanged.
    if (users.empty() && !entry.kept && isClean(entry, *form) && makeRoom(form->objects.size(), &entry)) {
        std::unique_ptr<Holder> kept = keptHolderFor(*form);
        kept->objects = std::move(form->objects);
        form->objects.clear();
        form->invalidateStreamIndex();
        for (auto &o : kept->objects) {
            o->owner = kept.get();
            if (o->type() != PageObject::Form)
                continue;
            auto *f = static_cast<FormObject *>(o.get());
            if (f->form && f->form->parsed) {
                auto fresh = std::make_unique<FormHolder>(f->form->doc, f->form->dict.get(), f->form->resources.get());
                fresh->fontCache = f->form->fontCache;
                inner.push_back(std::exchange(f->form, std::move(fresh)));
            }
        }
        entry.keptObjects = kept->objects.size();
        m_keptObjects += entry.keptObjects;
        entry.kept = std::move(kept);
    }
    if (users.empty() && !entry.kept)
        m_entries.erase(it);
}

FormHolder::~FormHolder()
{
    if (auto c = cache.lock())
        c->forget(this);
}

bool loadForm(fz_context *ctx, FormHolder *form)
{
    FPDF_DOCUMENT doc = form ? documentOf(form->doc) : nullptr;
    std::shared_ptr<FormCache> cache = doc ? formCache(doc) : nullptr;
    if (!cache)
        return parseAlone(ctx, form);
    form->cache = cache;
    return cache->load(ctx, form);
}

int formParseCount(FPDF_DOCUMENT doc)
{
    std::shared_ptr<FormCache> cache = doc ? formCache(doc) : nullptr;
    return cache ? cache->parses() : 0;
}

bool formEndsWithClip(fz_context *ctx, pdf_document *doc, pdf_obj *form)
{
    FPDF_DOCUMENT handle = documentOf(doc);
    std::shared_ptr<FormCache> cache = handle ? formCache(handle) : nullptr;
    return cache ? cache->endsWithClip(ctx, form) : decodedEndsWithClip(ctx, form);
}

void noteFormEnding(fz_context *ctx, pdf_document *doc, pdf_obj *form, fz_buffer *data)
{
    FPDF_DOCUMENT handle = documentOf(doc);
    if (std::shared_ptr<FormCache> cache = handle ? formCache(handle) : nullptr)
        cache->noteEnding(ctx, form, data);
}

int formEndingReadCount(FPDF_DOCUMENT doc)
{
    std::shared_ptr<FormCache> cache = doc ? formCache(doc) : nullptr;
    return cache ? cache->endingReads() : 0;
}

} // namespace content
} // namespace vy
