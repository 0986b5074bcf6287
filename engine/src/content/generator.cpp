// The content generator's stream selection: which streams of a page to
// rewrite, their openings and closings, and putting the rewritten streams
// into the page; and rewriting a form XObject whole.
#include "content/generator.h"

#include "content/content_manager.h"
#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/number_writer.h"
#include "content/page_holder.h"
#include "core/guarded.h"

#include <algorithm>
#include <functional>

namespace vy {
namespace content {

// Keeps the sequences both lists share from the start, closes the other open ones from the
// innermost out, then opens the rest of want. With A, B open and A, C wanted, one EMC closes B and
// C is opened.
void Generator::processMarks(std::string &buf, const MarkList &want, MarkList &open)
{
    size_t same = 0;
    while (same < want.size() && same < open.size() && want[same] == open[same])
        ++same;
    for (size_t i = open.size(); i > same; --i)
        buf += "EMC\n";
    for (size_t i = same; i < want.size(); ++i) {
        const MarkItem &m = *want[i];
        appendName(buf, m.name);
        if (!m.propName.empty()) {
            buf += ' ';
            appendName(buf, m.propName);
            buf += " BDC\n";
        } else if (m.params) {
            buf += ' ';
            MemoryRef s;
            size_t len = 0;
            pdf_obj *p = m.params.get();
            // BDC takes two operands, so when the dictionary cannot be printed s stays empty and
            // an empty dictionary is written in its place.
            guarded(ctx, [&] { s.reset(pdf_sprint_obj(ctx, nullptr, 0, &len, p, 1, 0)); });
            if (s)
                buf.append(s.get(), len);
            else
                buf += "<<>>";
            buf += " BDC\n";
        } else {
            buf += " BMC\n";
        }
    }
    open = want;
}

// One WrittenState runs through the whole loop, so each object writes only what differs from the
// one before it. A page passes over unchanged objects; a form writes them all, because its stream
// is replaced whole.
bool Generator::processPageObjects(std::string &buf)
{
    bool any = false;
    bool page = holder->isPage();
    WrittenState written(page);
    for (auto &o : holder->objects) {
        if (page && !o->dirty)
            continue;
        processPageObject(buf, o.get(), written);
        any = true;
    }
    closeStream(buf, written);
    return any;
}

// updateContentStreams() reads this as the request to remove a stream, so it looks at both the
// text still pending and the text already moved.
bool StreamText::empty() const
{
    return pending.empty() && (!data || !data.get()->len);
}

void StreamText::flush(fz_context *ctx, size_t min)
{
    // A failure is final: later calls move nothing, so a stream with a block missing never gets
    // further blocks. With min 0 any pending text is moved.
    if (failed || pending.size() < min || pending.empty())
        return;
    const bool moved = guarded(ctx, [&] {
        // The buffer is made with the first block. With 70,000 bytes pending and 200,000 expected
        // it starts at 200,000, so later blocks find room.
        if (!data)
            data.reset(fz_new_buffer(ctx, std::max(pending.size(), expected)));
        fz_append_data(ctx, data.get(), pending.data(), pending.size());
    });
    if (!moved) {
        failed = true;
        return;
    }
    pending.clear();
}

// Returns the new text by stream number, with -1 for the stream still to be added. An entry left
// empty means that the stream is to go. The result must be passed to updateContentStreams(), since
// the dirty streams are already forgotten here and the objects' stream sets already changed.
std::map<int, StreamText> Generator::generateModifiedStreams()
{
    PageHolder *page = holder->isPage() ? static_cast<PageHolder *>(holder) : nullptr;
    std::map<int, StreamText> result;
    // 1. The default graphics resource.
    defaultGraphicsName();
    // 2-3. Affected streams: those of the changed objects (the holder
    // keeps a list of them), and with RegenerateForms those of form objects
    // whose form was changed inside.
    const Holder::StreamIndex &index = holder->streamIndex();
    std::set<int> D;
    // Changed objects come in runs of one stream: such a run adds its
    // stream once.
    bool lastInOne = false;
    int lastStream = 0;
    auto affect = [&](PageObject *o) {
        const bool inOne = o->streamSet.size() == 1 && *o->streamSet.begin() == o->contentStream;
        if (inOne && lastInOne && o->contentStream == lastStream)
            return;
        lastInOne = inOne;
        lastStream = o->contentStream;
        D.insert(o->contentStream);
        D.insert(o->streamSet.begin(), o->streamSet.end());
    };
    holder->forEachListedDirty([&](PageObject *o) {
        if (o->dirty && o->owner == holder)
            affect(o);
    });
    if (regenerateForms) {
        for (PageObject *o : index.forms) {
            auto *f = static_cast<FormObject *>(o);
            if (!f->dirty && f->form && f->form->hasModifiedContent(true))
                affect(f);
        }
    }
    D.insert(holder->dirtyStreams.begin(), holder->dirtyStreams.end());
    holder->dirtyStreams.clear();
    // Besides saving work, this guards the step below that reads the largest element of D, which
    // needs a set that is not empty.
    if (D.empty())
        return result;
    // 4. Streams grouped with the affected ones. Objects in one stream join
    // nothing, so the groups come from the objects spanning streams alone.
    std::vector<const StreamSet *> spanning;
    for (PageObject *o : index.spanning)
        if (o->streamSet.size() > 1)
            spanning.push_back(&o->streamSet);
    // An object spanning streams is written back into one of them, so the others must be rewritten
    // without it. Streams are joined by union-find: the sets {1,2} and {2,3} give 1, 2 and 3 the
    // root 1, so a change in stream 3 alone puts all three into D.
    if (!spanning.empty()) {
        std::map<int, int> parent;
        std::function<int(int)> find = [&](int x) {
            auto it = parent.find(x);
            if (it == parent.end()) {
                parent[x] = x;
                return x;
            }
            if (it->second == x)
                return x;
            int r = find(it->second);
            parent[x] = r;
            return r;
        };
        for (const StreamSet *st : spanning) {
            int root = find(*st->begin());
            for (int e : *st) {
                int r = find(e);
                if (r != root)
                    parent[r] = root;
            }
        }
        std::set<int> roots;
        for (int d : D)
            if (parent.count(d))
                roots.insert(find(d));
        // find() inserts only unknown streams and each key here is known, so parent does not grow
        // while it is walked.
        for (auto &kv : parent)
            if (roots.count(find(kv.first)))
                D.insert(kv.first);
    }
    // 5. Streams that no object lives in any more.
    std::set<int> E;
    for (int d : D)
        if (!index.count.count(d))
            E.insert(d);
    // 6. The stream a new object goes to.
    int n = -1;
    // The new stream will get the number n, after the existing ones. It starts with the CTM the
    // last stream leaves and must leave the same, so that matrix is recorded as both its first and
    // its last.
    if (D.count(-1)) {
        ContentManager cm(ctx, holder);
        n = cm.count();
        if (page) {
            fz_matrix m = page->ctmAfter(n - 1);
            page->setFirstCTM(n, m);
            page->setLastCTM(n, m);
        }
    }
    // 7.
    if (page)
        for (int e : E)
            page->removeCTMOfStream(e);
    // 8. Openings.
    int maxIndex = *D.rbegin();
    // Slots are shifted by one so that stream -1 has slot 0: a largest index of 4 gives six slots,
    // for -1 to 4. A null slot marks a stream that is not written. The pointers stay valid because
    // map entries do not move.
    std::vector<StreamText *> bufferOf((size_t)std::max(maxIndex, -1) + 2, nullptr);
    std::vector<WrittenState> written(bufferOf.size(), WrittenState(true));
    for (int d : D) {
        StreamText &text = result[d];
        std::string &buf = text.pending;
        if (E.count(d) || d < -1)
            continue;
        bufferOf[(size_t)d + 1] = &text;
        if (d >= 0 && (size_t)d < holder->streamBytes.size())
            text.expected = holder->streamBytes[(size_t)d];
        if (page) {
            // The recorded first CTM misses what streams without q, Q or
            // cm pass on; the CTM the previous streams leave is exact.
            fz_matrix f = d == -1 ? page->firstCTMOf(n) : page->ctmBefore(d);
            // Undoing the CTM in force lets the objects be written from the identity. A matrix 2 0
            // 0 2 10 20 is undone by 0.5 0 0 0.5 -5 -10.
            if (!isIdentity(f)) {
                // A singular matrix has no inverse: the identity stands in.
                float det = f.a * f.d - f.b * f.c;
                appendMatrix(buf, det == 0 ? fz_identity : fz_invert_matrix(f));
                buf += " cm\n";
            }
        }
        // Comes after the undoing "cm", so the closing "Q" returns to the undone CTM and not to
        // the one the stream began with.
        buf += "q\n";
        processDefaultGraphics(buf);
    }
    // 9. Objects, found through the index: only the objects of rewritten
    // streams are visited.
    for (size_t i = 0; i < index.streamOf.size() && i < holder->objects.size(); ++i) {
        int st = index.streamOf[i];
        if (st < -1 || (size_t)st + 1 >= bufferOf.size())
            continue;
        StreamText *text = bufferOf[(size_t)st + 1];
        if (!text)
            continue;
        PageObject *o = holder->objects[i].get();
        processPageObject(text->pending, o, written[(size_t)st + 1]);
        text->flush(ctx, 64 * 1024);
        // The object now lies wholly in st. One that had {2,3} and is written into 2 keeps {2};
        // stream 3 was joined to D above and is rewritten without it.
        if (o->streamSet.size() != 1 || *o->streamSet.begin() != st)
            o->streamSet = {st};
    }
    // 10. Closings.
    for (int d : D) {
        StreamText &text = result[d];
        std::string &buf = text.pending;
        if (E.count(d) || d < -1) {
            buf.clear();
            continue;
        }
        // The group's own "q" and the open marks must end before the "Q" that matches the stream's
        // opening.
        closeStream(buf, written[(size_t)d + 1]);
        buf += "Q\n";
        if (page) {
            fz_matrix l = d == -1 ? page->lastCTMOf(n) : page->ctmAfter(d);
            // After "Q" the CTM is back at the undone one, so writing l alone gives the following
            // streams the CTM they were parsed with.
            if (!isIdentity(l)) {
                appendMatrix(buf, l);
                buf += " cm\n";
            }
        }
    }
    return result;
}

// Replaces and adds streams first and removes last, so that the numbers in the map stay valid
// throughout the loop. Only then are the objects and the recorded CTMs renumbered.
void Generator::updateContentStreams(std::map<int, StreamText> &streams)
{
    if (streams.empty())
        return;
    ContentManager cm(ctx, holder);
    for (auto &kv : streams) {
        StreamText &text = kv.second;
        text.flush(ctx);
        if (text.failed)
            continue; // the stream keeps its old content, as when writing it fails
        if (text.data) // the stream keeps the buffer: without the room it grew into
            guarded(ctx, [&] { fz_trim_buffer(ctx, text.data.get()); });
        // Keeps the size for the next rewrite, which takes it as the expected room; a stream about
        // to be removed counts 0.
        if (kv.first >= 0 && (size_t)kv.first < holder->streamBytes.size())
            holder->streamBytes[(size_t)kv.first] = text.data ? text.data.get()->len : 0;
        if (kv.first == -1) {
            // Objects waiting under -1 learn their real stream number here, before removals, so
            // the renumbering below covers them as well.
            int i = cm.add(text.data.get());
            for (auto &o : holder->objects)
                if (o->contentStream == -1) {
                    o->contentStream = i;
                    o->streamSet = {i};
                }
            continue;
        }
        if (!text.empty())
            cm.set(kv.first, text.data.get());
        else
            cm.scheduleRemoval(kv.first);
    }
    holder->clearDirtyList();
    bool gone = false;
    std::map<int, int> mapping = cm.executeRemovals(&gone);
    if (!mapping.empty() || gone)
        holder->droppedStreams = true;
    if (!mapping.empty() || gone || streams.count(-1)) {
        holder->invalidateStreamIndex(); // objects moved between streams
        // Sizes are stored by stream number, which may no longer match. While the list is empty,
        // new buffers start at the size of their first block.
        holder->streamBytes.clear();
    }
    if (!mapping.empty()) {
        for (auto &o : holder->objects) {
            auto it = mapping.find(o->contentStream);
            if (it != mapping.end())
                o->contentStream = it->second;
            if (o->streamSet.empty())
                continue;
            // Built apart from the old set, since renumbering in place could mix old and new
            // numbers. With 2 becoming 1 and 3 becoming 2, the set {0,3} turns into {0,2}.
            StreamSet s;
            for (int e : o->streamSet) {
                auto m = mapping.find(e);
                s.insert(m != mapping.end() ? m->second : e);
            }
            o->streamSet.swap(s);
        }
        if (holder->isPage())
            static_cast<PageHolder *>(holder)->renumberCTM(mapping);
    }
}

void generatePageContent(fz_context *ctx, PageHolder *page, bool regenerateForms)
{
    Generator g(ctx, page, regenerateForms);
    std::map<int, StreamText> streams = g.generateModifiedStreams();
    g.updateContentStreams(streams);
}

void generateFormContent(fz_context *ctx, FormHolder *form, bool regenerateForms)
{
    // Forms drawing forms are rewritten to a bounded depth.
    static thread_local int depth = 0;
    // Calls entered at depth 0 to 32 go on, which makes 33 nested levels; a form deeper than that
    // keeps its stream and its change marks. The return comes before the counter is raised, so
    // nothing has to be undone.
    if (depth > 32)
        return;
    struct Nesting
    {
        Nesting() { ++depth; }
        ~Nesting() { --depth; }
    } nesting;
    Generator g(ctx, form, regenerateForms, depth);
    std::string buf;
    fz_matrix matrix = fz_identity;
    pdf_obj *dict = form->dict.get();
    guarded(ctx, [&] { matrix = pdf_dict_get_matrix(ctx, dict, PDF_NAME(Matrix)); });
    // A degenerate matrix has no usable inverse, so nothing is written for it. If reading the
    // matrix fails, the identity set above also leads to no "cm".
    if (!isIdentity(matrix) && !isDegenerate(matrix)) {
        appendMatrix(buf, fz_invert_matrix(matrix));
        buf += " cm\n";
    }
    g.processPageObjects(buf);
    g.processOpenPath(buf);
    form->dirtyStreams.clear();
    BufferRef data;
    guarded(ctx, [&] {
        data.reset(contentStreamBuffer(ctx, form->doc, buf));
        // The 0 tells MuPDF that the data is not compressed, so the dictionary's old Filter entry
        // is dropped.
        pdf_update_stream(ctx, form->doc, form->dict.get(), data.get(), 0);
    });
    form->loaded = streamStateOf(ctx, form->dict.get());
    for (auto &o : form->objects) {
        // A form has a single stream, so each object, new ones included, now belongs to stream 0.
        // The index made from the former numbers is dropped below for that reason.
        o->contentStream = 0;
        o->streamSet = {0};
    }
    form->clearDirtyList();
    form->invalidateStreamIndex();
}

} // namespace content
} // namespace vy
