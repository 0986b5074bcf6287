// Looking up, counting and listing named destinations.
#include "nav/named_dests.h"

#include "core/entry.h"
#include "core/strings.h"

#include "vypdf_nav.h"

#include <cstring>
#include <string>

namespace vy {
namespace nav {

namespace {

// Compares raw bytes without decoding text, so the same name in two encodings counts as two names.
// It serves both string keys of the name tree and name keys of the dictionary. The size test keeps
// memcmp from being called for empty names, whose data pointer may be null.
bool sameBytes(fz_context *ctx, pdf_obj *key, const char *data, size_t size)
{
    const Bytes k = bytesOf(ctx, key);
    return k.found && k.size == size && (size == 0 || std::memcmp(k.data, data, size) == 0);
}

} // namespace

pdf_obj *destsNameTree(fz_context *ctx, pdf_document *doc)
{
    return pdf_dict_getp(ctx, catalogOf(ctx, doc), "Names/Dests");
}

pdf_obj *destsDict(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *d = pdf_dict_get(ctx, catalogOf(ctx, doc), PDF_NAME(Dests));
    // The result may still be an indirect reference; the pdf_dict_ calls made on it resolve that
    // themselves.
    return pdf_is_dict(ctx, d) ? d : nullptr;
}

pdf_obj *destArrayOfValue(fz_context *ctx, pdf_obj *value)
{
    value = pdf_resolve_indirect(ctx, value);
    // Only one level is unwrapped: a dictionary whose "D" is again a dictionary gives null. The
    // array returned is borrowed, not a new reference.
    if (pdf_is_dict(ctx, value))
        value = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, value, PDF_NAME(D)));
    return pdf_is_array(ctx, value) ? value : nullptr;
}

namespace {

// The value of the name in the "Dests" name tree, or null.
pdf_obj *nameTreeValue(fz_context *ctx, pdf_document *doc, const char *data, size_t size)
{
    pdf_obj *found = nullptr;
    // Each lookup needs a fresh walker, because its set of seen nodes and its budget carry over
    // and a second walk would stop at the root.
    NameTreeWalk walker {ctx};
    // Tests entry after entry without using the tree's Limits, so badly sorted trees still work,
    // but a miss costs a full walk. Of duplicate names the first in tree order wins.
    walker.walk(destsNameTree(ctx, doc), 0, [&](pdf_obj *key, pdf_obj *value) {
        if (!sameBytes(ctx, key, data, size))
            return false;
        found = value;
        return true;
    });
    return found;
}

// The value of the name in the catalog's "Dests" dictionary, or null.
pdf_obj *destsDictValue(fz_context *ctx, pdf_document *doc, const char *data, size_t size)
{
    pdf_obj *dests = destsDict(ctx, doc);
    const int n = dests ? pdf_dict_len(ctx, dests) : 0;
    // Scans the keys because data comes with a length and need not end in a zero byte, as a lookup
    // by C string would require.
    for (int i = 0; i < n; ++i)
        if (sameBytes(ctx, pdf_dict_get_key(ctx, dests, i), data, size))
            return pdf_dict_get_val(ctx, dests, i);
    return nullptr;
}

} // namespace

pdf_obj *lookupNamedDest(fz_context *ctx, pdf_document *doc, const char *data, size_t size)
{
    pdf_obj *found = nameTreeValue(ctx, doc, data, size);
    // The dictionary is asked only when the tree lacks the name. A name the tree holds with an
    // unusable value gives null, even if the dictionary has a good one.
    if (!found)
        found = destsDictValue(ctx, doc, data, size);
    return found ? destArrayOfValue(ctx, found) : nullptr;
}

pdf_obj *newNamedDestRef(fz_context *ctx, pdf_document *doc, const char *data, size_t size)
{
    // A name object cannot hold a zero byte.
    const bool asName = doc && size > 0 && !std::memchr(data, 0, size) && !nameTreeValue(ctx, doc, data, size)
                        && destsDictValue(ctx, doc, data, size);
    // The copy into a std::string supplies the closing zero byte that pdf_new_name needs.
    if (asName)
        return pdf_new_name(ctx, std::string(data, size).c_str());
    return pdf_new_string(ctx, size ? data : "", size);
}

} // namespace nav
} // namespace vy

using namespace vy::nav;

extern "C" {

FPDF_DEST FPDF_GetNamedDestByName(FPDF_DOCUMENT document, FPDF_BYTESTRING name)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_DEST {
        if (!document || !document->pdf || !name)
            return nullptr;
        pdf_obj *dest = nullptr;
        // The name is measured with strlen, so a destination whose name contains a zero byte
        // cannot be found through this call.
        vy::checked(ctx, [&] { dest = lookupNamedDest(ctx, document->pdf, name, std::strlen(name)); });
        return handleOf<FPDF_DEST>(dest);
    });
}

FPDF_DWORD FPDF_CountNamedDests(FPDF_DOCUMENT document)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> FPDF_DWORD {
        if (!document || !document->pdf)
            return 0;
        // Counts entries, not usable destinations: those without a destination array are included,
        // and a name present in both sources counts twice. FPDF_GetNamedDest numbers entries the
        // same way, so its indexes run from 0 to this count minus 1.
        FPDF_DWORD count = 0;
        vy::checked(ctx, [&] {
            NameTreeWalk walker {ctx};
            walker.walk(destsNameTree(ctx, document->pdf), 0, [&](pdf_obj *, pdf_obj *) {
                ++count;
                return false;
            });
            if (pdf_obj *dests = destsDict(ctx, document->pdf))
                count += (FPDF_DWORD)pdf_dict_len(ctx, dests);
        });
        return count;
    });
}

FPDF_DEST FPDF_GetNamedDest(FPDF_DOCUMENT document, int index, void *buffer, long *buflen)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_DEST {
        if (!document || !document->pdf || !buflen || index < 0)
            return nullptr;
        pdf_obj *dest = nullptr;
        Bytes name;
        vy::checked(ctx, [&] {
            int seen = 0;
            pdf_obj *value = nullptr;
            pdf_obj *key = nullptr;
            NameTreeWalk walker {ctx};
            walker.walk(destsNameTree(ctx, document->pdf), 0, [&](pdf_obj *k, pdf_obj *v) {
                if (seen++ != index)
                    return false;
                key = k;
                value = v;
                return true;
            });
            if (!key) {
                pdf_obj *dests = destsDict(ctx, document->pdf);
                // When the walk ends without a hit, seen holds the number of tree entries, and the
                // rest of the index points into the dictionary. With 3 tree entries, index 4
                // becomes dictionary position 1.
                const int at = index - seen;
                if (dests && at < pdf_dict_len(ctx, dests)) {
                    key = pdf_dict_get_key(ctx, dests, at);
                    value = pdf_dict_get_val(ctx, dests, at);
                }
            }
            if (key) {
                dest = destArrayOfValue(ctx, value);
                name = bytesOf(ctx, key);
            }
        });
        // An index within the count can still end here, when its value has no destination array;
        // *buflen is then left as it was. Loops over all indexes must expect such gaps.
        if (!dest)
            return nullptr;
        std::string utf16 = vy::utf8ToUtf16le(vy::pdfTextToUtf8(toString(name)));
        utf16.append(2, '\0');
        // The length is in bytes and includes the two-byte terminator: "Ab" needs 6. A null buffer
        // only asks for the length, and one that is too small gets nothing written and *buflen set
        // to -1; the destination is returned in all these cases.
        const long len = (long)utf16.size();
        if (!buffer) {
            *buflen = len;
        } else if (len <= *buflen) {
            std::memcpy(buffer, utf16.data(), utf16.size());
            *buflen = len;
        } else {
            *buflen = -1;
        }
        return handleOf<FPDF_DEST>(dest);
    });
}

int VyPDF_VisitNamedDests(FPDF_DOCUMENT document, VYPDF_NAMEDDEST_VISITOR visit, void *user)
{
    return vy::entry(-1, [&](fz_context *ctx) -> int {
        if (!document || !document->pdf || !visit)
            return -1;
        int visited = 0;
        bool stopped = false;
        // False (go on) for an entry without destination array.
        auto offer = [&](pdf_obj *key, pdf_obj *value) {
            if (!destArrayOfValue(ctx, value))
                return false;
            const std::string name = vy::pdfTextToUtf8(toString(bytesOf(ctx, key)));
            ++visited;
            // The name is passed with its length and lives only during the call, so a visitor that
            // keeps it must copy it. The entry at which the visitor stops is already counted.
            stopped = visit(user, name.data(), (unsigned long)name.size()) != 0;
            return stopped;
        };
        vy::checked(ctx, [&] {
            NameTreeWalk walker {ctx};
            walker.walk(destsNameTree(ctx, document->pdf), 0, offer);
            // The flag carries a stop from the tree walk over to the dictionary, which would
            // otherwise still be offered.
            pdf_obj *dests = stopped ? nullptr : destsDict(ctx, document->pdf);
            const int n = dests ? pdf_dict_len(ctx, dests) : 0;
            for (int i = 0; i < n && !stopped; ++i)
                offer(pdf_dict_get_key(ctx, dests, i), pdf_dict_get_val(ctx, dests, i));
        });
        return visited;
    });
}

} // extern "C"
