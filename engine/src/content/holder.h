// Object holders: a page or a form XObject with the list of page objects
// its content was parsed into, the changed objects, the stream each object
// came from and the resources the writer made for it.
#ifndef VY_CONTENT_HOLDER_H
#define VY_CONTENT_HOLDER_H

#include "content/font.h"
#include "content/page_object.h"
#include "content/resource_keys.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vy {
namespace content {

class Holder
{
public:
    Holder(pdf_document *doc, pdf_obj *dict, pdf_obj *resources);
    virtual ~Holder();
    virtual bool isPage() const { return false; }
    virtual bool isForm() const { return false; }

    pdf_document *doc;
    // The content was longer than the bound on reading it (limits.h): the
    // objects hold only its beginning.
    bool truncated = false;
    ObjRef dict; // page dictionary or form stream
    ObjRef resources;
    std::vector<std::unique_ptr<PageObject>> objects;
    std::set<int> dirtyStreams;
    // The decoded length of each content stream when the content was read:
    // a guide to the room a rewritten stream needs, nothing more.
    std::vector<size_t> streamBytes;
    // What a form's content leaves unfinished for whatever its drawer
    // paints next (the renderer keeps both across the form's end): a path
    // built but not painted, and the clipping a W (1) or W* (2) set for it,
    // 0 for none. The points are as the operators gave them; the CTM of the
    // painting operator that takes them over applies.
    Path openPath;
    int openClip = 0;
    // Content streams were taken out of the holder's Contents: the stream
    // objects, with what they showed, still exist until a save leaves them
    // out.
    bool droppedStreams = false;
    std::map<GraphicsData, std::string> graphicsMap;
    std::map<FontData, std::string> fontMap;
    // The fonts by font dictionary, shared by every holder of the document
    // (fonts keep what they learned of their codes from page to page).
    using FontCache = std::map<pdf_obj *, std::shared_ptr<Font>>;
    std::shared_ptr<FontCache> fontCache = std::make_shared<FontCache>();

    // Changed objects, as markDirty() reported them: a list while few are
    // marked, so the writer need not visit the others; once they are many
    // (dirtyListOverflow) the objects' own listedDirty flags alone, as a
    // list of nearly every object would cost memory and save no time.
    std::vector<PageObject *> dirtyList;
    bool dirtyListOverflow = false;
    void noteDirty(PageObject *o)
    {
        if (o->listedDirty)
            return;
        o->listedDirty = true;
        if (dirtyListOverflow)
            return;
        if (dirtyList.size() >= objects.size() / 16 + 64) {
            std::vector<PageObject *>().swap(dirtyList);
            dirtyListOverflow = true;
            return;
        }
        dirtyList.push_back(o);
    }
    // Calls f for every object marked changed since the list was cleared.
    template<class F>
    void forEachListedDirty(F f) const
    {
        if (!dirtyListOverflow) {
            for (PageObject *o : dirtyList)
                f(o);
            return;
        }
        for (const auto &o : objects)
            if (o->listedDirty)
                f(o.get());
    }
    void clearDirtyList();

    // Which stream each object is in, how many objects each stream holds,
    // the objects spanning several streams and the form objects: kept while
    // no object moves between streams, rebuilt otherwise.
    struct StreamIndex
    {
        bool valid = false;
        std::vector<int> streamOf; // by list position
        std::map<int, int> count;
        std::vector<PageObject *> spanning;
        std::vector<PageObject *> forms;
    };
    const StreamIndex &streamIndex();
    void invalidateStreamIndex() { m_index.valid = false; }

    int indexOf(const PageObject *o) const;
    void insertAt(size_t index, std::unique_ptr<PageObject> o);
    void append(std::unique_ptr<PageObject> o) { insertAt(objects.size(), std::move(o)); }
    std::unique_ptr<PageObject> take(PageObject *o); // PDFium's RemovePageObject
    void assignStreamToInserted(PageObject *o, bool createNewStream);
    bool hasModifiedContent(bool recursive) const;
    std::vector<std::set<int>> streamGroups() const;

private:
    StreamIndex m_index;
};

} // namespace content
} // namespace vy

#endif
