// The parsed objects of form XObjects, kept once per document: every use
// of a form (each page, form or appearance drawing it) gets a copy of its
// own of one parse, instead of parsing the form's content again. A parse
// is used again only while the form's data, its dictionary and its
// resources are what they were when it was made.
#ifndef VY_CONTENT_FORM_CACHE_H
#define VY_CONTENT_FORM_CACHE_H

#include "content/holder.h"
#include "core/document.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vy {
namespace content {

class FormHolder;

// The state of a form's stream: its object (kept, so that its address
// names it while this lives), where its data lies in the file or, for
// data written since opening, a hash of that data.
struct StreamState
{
    ObjRef object;
    std::int64_t offset = 0;
    bool inMemory = false;
    size_t length = 0;
    std::uint64_t hash = 0;
    bool known = false; // false: the stream could not be read

    bool operator==(const StreamState &o) const
    {
        return known && o.known && object.get() == o.object.get() && offset == o.offset && inMemory == o.inMemory
               && length == o.length && hash == o.hash;
    }
    bool operator!=(const StreamState &o) const { return !(*this == o); }
};

// The state of the stream a holder's dictionary names now. Throws nothing.
StreamState streamStateOf(fz_context *ctx, pdf_obj *stream);

class FormCache
{
public:
    FormCache() = default;
    ~FormCache();
    FormCache(const FormCache &) = delete;
    FormCache &operator=(const FormCache &) = delete;

    // Fills the holder's objects: a copy of the document's parse of the
    // form when one is current, else a parse. False when this thread's
    // cancel token stopped the parse (the holder stays unparsed).
    bool load(fz_context *ctx, FormHolder *form);
    // The holder is going away.
    void forget(FormHolder *form);

    // The form contents parsed for this document's uses so far.
    int parses() const { return m_parses; }

    // Whether the form's decoded content ends with "W" or "W*" (before any
    // closing "Q" and "EMC"): a clip set for a path it leaves unpainted.
    // Known once per state of the form's stream: the data is decoded here
    // only when neither a parse of the form nor an earlier question read
    // it since.
    bool endsWithClip(fz_context *ctx, pdf_obj *form);
    // A parse read the form's whole decoded data.
    void noteEnding(fz_context *ctx, pdf_obj *form, fz_buffer *data);
    // The form streams decoded by endsWithClip so far.
    int endingReads() const { return m_endingReads; }

    // A parse is kept by the form's object number and its resources (a
    // form without resources of its own is parsed for each use).
    struct Key
    {
        int num = 0;
        pdf_obj *resources = nullptr;
        bool operator<(const Key &o) const
        {
            return num != o.num ? num < o.num : std::less<pdf_obj *>()(resources, o.resources);
        }
    };

private:
    // What a parse read: the form's stream, and its dictionary and
    // resources as far as the parser looks into them (dictionaries by
    // their text, indirect objects by identity).
    struct Stamp
    {
        StreamState stream;
        std::uint64_t hash = 0;
        size_t length = 0;
        std::vector<ObjRef> objects;
        ObjRef resources;
        bool operator==(const Stamp &o) const;
    };
    struct Entry
    {
        Stamp stamp;
        // The uses filled at this stamp that are alive.
        std::vector<FormHolder *> users;
        int uses = 0; // uses filled at this stamp
        // Objects kept for further uses: a copy made once a second use
        // appeared, or the objects of the last use to go.
        std::unique_ptr<Holder> kept;
        size_t keptObjects = 0;
        std::uint64_t lastUse = 0;
    };

    bool stampOf(fz_context *ctx, FormHolder *form, Stamp &out);
    // Whether form holds the objects of entry's stamp, unchanged.
    static bool isClean(const Entry &entry, const FormHolder &form);
    void keep(fz_context *ctx, Entry &entry, const Holder &from);
    // Makes room for n more kept objects by dropping the least recently
    // used kept objects of other entries; false when that cannot be done.
    bool makeRoom(size_t n, const Entry *except);
    void dropKept(Entry &entry);

    // What endsWithClip found, by the stream's object number.
    struct Ending
    {
        StreamState stream;
        bool clip = false;
    };
    std::unordered_map<int, Ending> m_endings;
    int m_endingReads = 0;

    std::map<Key, Entry> m_entries;
    size_t m_keptObjects = 0;
    std::uint64_t m_tick = 0;
    int m_parses = 0;
};

// Fills a form holder's objects through its document's cache (a plain
// parse for a holder of no open document). False when cancelled.
bool loadForm(fz_context *ctx, FormHolder *form);

// The form contents parsed for a document's uses so far (0 for none).
int formParseCount(FPDF_DOCUMENT doc);

// FormCache::endsWithClip through the document's cache (the data decoded
// for this question alone for a form of no open document).
bool formEndsWithClip(fz_context *ctx, pdf_document *doc, pdf_obj *form);
// FormCache::noteEnding through the document's cache, if any.
void noteFormEnding(fz_context *ctx, pdf_document *doc, pdf_obj *form, fz_buffer *data);
// The form streams a document's cache decoded for their ending (0 for
// none).
int formEndingReadCount(FPDF_DOCUMENT doc);

} // namespace content
} // namespace vy

#endif
