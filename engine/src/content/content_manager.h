// The "Contents" of a page (one stream or an array of streams): counting,
// appending, replacing and removing streams.
#ifndef VY_CONTENT_CONTENT_MANAGER_H
#define VY_CONTENT_CONTENT_MANAGER_H

#include "content/holder.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vy {
namespace content {

// A new buffer holding a copy of a content stream's data for doc. In an
// encrypted document it is never empty: MuPDF writes an encrypted stream
// of no bytes with the length its encryption would give but without the
// data, so readers must repair the file; a lone line feed draws the same.
// Throws MuPDF errors.
fz_buffer *contentStreamBuffer(fz_context *ctx, pdf_document *doc, const std::string &data);
// The same for data already in a buffer (null for none): a new reference
// to it when it holds any bytes.
fz_buffer *contentStreamBuffer(fz_context *ctx, pdf_document *doc, fz_buffer *data);

// The pages that list each content stream, kept while a document is in a
// batch of page rewrites (VyPDFDoc_BeginContentBatch): made in one walk of
// the pages at the first replacement and again after a page-tree change,
// so that replacing the streams of every page does not walk every page for
// each one.
struct ContentStreamUsers
{
    int depth = 0;
    bool built = false;
    // A page could not be read: every stream counts as shared.
    bool failed = false;
    std::uint64_t treeRevision = 0;
    // Stream object number to the indices of the pages listing it.
    std::unordered_map<int, std::vector<int>> pages;
};

class ContentManager
{
public:
    ContentManager(fz_context *ctx, Holder *holder);

    int count();
    // Appends a stream; returns its index or -1.
    int add(fz_buffer *data);
    // Replaces the data of stream i. A direct stream, and a stream used
    // elsewhere too (a form XObject, or another page's content, which see
    // other resources), becomes a new stream of this page's own.
    void set(int i, fz_buffer *data);
    void scheduleRemoval(int i) { m_removals.insert(i); }
    // Removes the scheduled streams; returns the old-to-new index mapping
    // of the streams that remain (empty when nothing was removed or
    // "Contents" was a single stream).
    std::map<int, int> executeRemovals(bool *contentsGone);

private:
    fz_context *m_ctx;
    pdf_document *m_doc;
    pdf_obj *m_dict;
    std::set<int> m_removals;
};

} // namespace content
} // namespace vy

#endif
