/*
 * Keeps a page's or form's object list in step with its record of changes and streams. Insertion
 * and removal pass ownership of an object, set its owner pointer and invalidate the cached stream
 * index, which is rebuilt when next asked for. An inserted object gets its stream in a separate
 * call afterwards, since that call reads its neighbours in the list. A change shows on the object
 * itself or, after a removal, in the set of dirty streams.
 */
#include "content/holder.h"

#include "content/form_holder.h"
#include "content/form_object.h"

#include <algorithm>
#include <climits>

namespace vy {
namespace content {

Holder::Holder(pdf_document *d, pdf_obj *dictObj, pdf_obj *res)
    : doc(d), dict(ObjRef::keep(dictObj)), resources(ObjRef::keep(res))
{ }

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

void Holder::clearDirtyList()
{
    // The flags go first, while the list and the overflow mark still tell where to find them; a
    // flag left set would make noteDirty() ignore the object's next change.
    forEachListedDirty([](PageObject *o) { o->listedDirty = false; });
    dirtyList.clear();
    dirtyListOverflow = false;
}

const Holder::StreamIndex &Holder::streamIndex()
{
    if (m_index.valid)
        return m_index;
    m_index = StreamIndex();
    m_index.streamOf.reserve(objects.size());
    // Objects come in runs of one stream: counted by run.
    int runStream = 0, run = 0;
    for (auto &o : objects) {
        m_index.streamOf.push_back(o->contentStream);
        // For streams 0, 0, 1, 0 the runs add 2 and later 1 to stream 0, so a stream that comes
        // back still totals 3.
        if (o->contentStream != runStream || !run) {
            if (run)
                m_index.count[runStream] += run;
            runStream = o->contentStream;
            run = 0;
        }
        ++run;
        if (o->streamSet.size() > 1)
            m_index.spanning.push_back(o.get());
        if (o->type() == PageObject::Form)
            m_index.forms.push_back(o.get());
    }
    // The last run has no following object to close it.
    if (run)
        m_index.count[runStream] += run;
    m_index.valid = true;
    return m_index;
}

void Holder::insertAt(size_t index, std::unique_ptr<PageObject> o)
{
    o->owner = this;
    m_index.valid = false;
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
    // The caller may destroy the object, so no pointer to it may stay in the list. After an
    // overflow the list is empty and only the flag counts.
    if (p->listedDirty) {
        if (!dirtyListOverflow)
            dirtyList.erase(std::remove(dirtyList.begin(), dirtyList.end(), p.get()), dirtyList.end());
        p->listedDirty = false;
    }
    // With the object gone from the list, this entry is what lets hasModifiedContent() see the
    // removal.
    if (p->contentStream >= 0)
        dirtyStreams.insert(p->contentStream);
    p->owner = nullptr;
    return p;
}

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
    // The following object's stream wins; createNewStream matters only at the end of the list.
    // Inserted between objects of streams 0 and 1, the object joins 1.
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

// Sets {0}, {1, 2} and {2, 3} give the groups {0} and {1, 2, 3}, as stream 2 links the last two.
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
    int lastFirst = INT32_MIN;
    for (const auto &o : objects) {
        const StreamSet &s = o->streamSet;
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
    // Groups come out by root node, numbered as streams are first met, not by stream number.
    std::map<int, std::set<int>> byRoot;
    for (size_t i = 0; i < parent.size(); ++i)
        byRoot[find((int)i)].insert(streamOf[i]);
    std::vector<std::set<int>> out;
    for (auto &kv : byRoot)
        out.push_back(std::move(kv.second));
    // However many objects name no stream, they add one empty group, at the end.
    if (emptySet)
        out.emplace_back();
    return out;
}

} // namespace content
} // namespace vy
